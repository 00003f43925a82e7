// A magnetic CIF file read from outside text; after a success the group's lists match its
// counts and the atoms' form-factor indices are within the table.
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "lib/magnetic/magnetic_cif.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_sites.h"
#include "lib/symmetry/space_group_report.h"

using namespace gemlat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 2000);
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_Lines(lines, "fuzz.mcif", cell, g, atoms);
  if (Mag_Error) return 0;
  FUZZ_CHECK(g.Sym_Ops.size() == static_cast<std::size_t>(g.Multip));
  FUZZ_CHECK(static_cast<int>(g.Latt.size()) == g.Num_Lat);
  FUZZ_CHECK(static_cast<int>(g.aLatt.size()) == g.Num_aLat);
  FUZZ_CHECK(static_cast<int>(g.Kvec.size()) == g.Num_Kvec);
  FUZZ_CHECK(atoms.N_Atoms == static_cast<int>(atoms.Atoms.size()));
  Write_Magnetic_SpaceGroup_Info(g, 6, true);
  for (const auto& a : atoms.Atoms) {
    FUZZ_CHECK(a.Indices[0] >= 0 && a.Indices[0] <= 119);
    // A coordinate or a moment that is no number is refused.
    FUZZ_CHECK(std::isfinite(a.X[0]) && std::isfinite(a.X[1]) && std::isfinite(a.X[2]));
    FUZZ_CHECK(std::isfinite(a.Rk[0][0]) && std::isfinite(a.Rk[0][1]) && std::isfinite(a.Rk[0][2]));
    Vec3f moment = a.Rk[0], codes{1, 1, 1};
    int np = 0;
    Get_Magnetic_Site_Codes(a.X, moment, g, np, codes);
  }
  return 0;
}
