// The binary space-group record read from outside bytes, then reported in full.
#include "fuzz/fuzz_units.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

// Decodes the input as one record and, if the reader accepts it, checks its counts against the
// containers or limits they must fit before the report is written in both forms.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  gemlat::Reset_Symmetry_State();
  gemlat::Space_Group_Type g;
  bool ok = false;
  fuzz::Read_Stream(31, fuzz::Text(data, size), [&](int u) { gemlat::Read_SpaceGroup_Binary(g, u, ok); });
  if (!ok) return 0;
  // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
  FUZZ_CHECK(g.Multiplicity >= 0 && static_cast<std::size_t>(g.Multiplicity) <= g.Operators.size());
  FUZZ_CHECK(static_cast<std::size_t>(g.Multiplicity) <= g.Operator_Texts.size());
  FUZZ_CHECK(g.Num_Lattice >= 0 && static_cast<std::size_t>(g.Num_Lattice) <= g.Lattice_Vectors.size());
  FUZZ_CHECK(g.Wyckoff.Num_Orbits >= 0 && g.Wyckoff.Num_Orbits <= gemlat::Max_Wyckoff_Orbits);
  // Reached only after Num_Orbits has passed its bound; with no orbits nothing is checked here.
  for (int k = 0; k < g.Wyckoff.Num_Orbits; ++k) {
    const auto& o = g.Wyckoff.Orbits[static_cast<std::size_t>(k)];
    FUZZ_CHECK(o.Num_Positions >= 0 && o.Num_Positions <= gemlat::Max_Wyckoff_Positions);
  }
  gemlat::Write_SpaceGroup_Info(g, 6, true);
  gemlat::Write_SpaceGroup_Info(g, 6, false);
  return 0;
}
