// The magnetic space-group database read from outside text (the whole magnetic_data.txt).
// After a successful read the counts are within the tables, and the reports and the
// group builder run on the groups that hold data.
#include "fuzz/fuzz_units.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_database_reports.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "platform/os/os.h"

using namespace gemlat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const std::string dir = [] {
    osys::Make_Directory(fuzz::Scratch_Dir() + "/Docs");
    osys::Set_Env("RIVANO", fuzz::Scratch_Dir());
    return fuzz::Scratch_Dir() + "/Docs";
  }();
  fuzz::Scratch_File("Docs/magnetic_data.txt", fuzz::Text(data, size));
  Free_Magnetic_Database();
  Read_Magnetic_Database();
  if (Mag_Db_Error) {
    FUZZ_CHECK(!Mag_Db_Loaded);
    return 0;
  }
  FUZZ_CHECK(Mag_Db_Loaded);
  int shown = 0;
  for (int g = 1; g <= Mag_Db_Num_Groups; ++g) {
    const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
    FUZZ_CHECK(e.Op_Count >= 0 && e.Op_Count <= Mag_Db_Max_Ops && e.Bns.Ops.size() >= static_cast<std::size_t>(e.Op_Count));
    FUZZ_CHECK(e.Site_Count >= 0 && e.Site_Count <= Mag_Db_Max_Sites);
    FUZZ_CHECK(e.Bns.Lattice_Count >= 0 && e.Bns.Lattice_Count <= Mag_Db_Max_Lattice);
    if (e.Op_Count == 0 || shown >= 4) continue;
    ++shown;
    const int unit = 6;
    write_magnetic_data(g);
    write_magnetic_data(g, &unit);
    Write_Magnetic_Group_Summary(g, 6);
    Magnetic_Space_Group_Type m;
    Set_Shubnikov_Group(std::to_string(g), "", m, nullptr, nullptr, true);
    if (!Mag_Error) {
      FUZZ_CHECK(m.Sym_Ops.size() == static_cast<std::size_t>(m.Multip));
      FUZZ_CHECK(static_cast<int>(m.aLatt.size()) == m.Num_aLat);
    }
  }
  return 0;
}
