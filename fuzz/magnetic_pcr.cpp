// The Shubnikov-group lines of a control file's magnetic phase (explicit layout), then
// the group report and the moment constraints at a site.
#include "fuzz/fuzz_units.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_sites.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "lib/symmetry/space_group_report.h"
#include "platform/os/os.h"

using namespace gemlat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  // The static initialiser runs on the first call only and comes before the read, so the variable
  // already points at the "none" folder when the group lines are parsed.
  static const bool no_database = [] { return osys::Set_Env("RIVANO", fuzz::Scratch_Dir() + "/none"); }();
  (void)no_database;
  auto lines = fuzz::Lines(fuzz::Text(data, size), 200);
  // The reader gets a 1-based inclusive range, which without lines would be 1 to 0.
  if (lines.empty()) return 0;
  Reset_Magnetic_Error();
  Magnetic_Space_Group_Type g;
  Read_Magnetic_Group_Pcr(lines, 1, static_cast<int>(lines.size()), g, "pcr");
  // A group without operators ends the run even when no error is set; past this point both
  // operator lists must hold Multip entries.
  if (Mag_Error || g.Multip == 0) return 0;
  FUZZ_CHECK(g.Sym_Ops.size() == static_cast<std::size_t>(g.Multip));
  FUZZ_CHECK(g.Msym_Ops.size() == static_cast<std::size_t>(g.Multip));
  FUZZ_CHECK(static_cast<int>(g.Latt.size()) == g.Num_Lat);
  Write_Magnetic_SpaceGroup_Info(g, 6, true);
  Vec3f moment{1, 2, 3}, codes{1, 1, 1};
  int np = 0;
  Get_Magnetic_Site_Codes({0.1f, 0.2f, 0.3f}, moment, g, np, codes);
  return 0;
}
