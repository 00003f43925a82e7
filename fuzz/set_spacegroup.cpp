// The space-group setter in every mode. Line 1: the mode ("HMS", "ITC", "HAL", "GEN",
// "FIX", or "-" for none), optionally followed by "hall" (the H-M symbol built from its
// Hall symbol); line 2: the symbol or number; further lines: the operator texts. After a
// success the full report, the Wyckoff report and orbit texts are written (of fixed
// representatives and of the operator lines read as representatives).
#include <sstream>

#include "fuzz/fuzz_units.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

namespace {

int Det(const gemlat::Mat3i& r) {
  long long d = 0;
  d += 1LL * r[0][0] * (1LL * r[1][1] * r[2][2] - 1LL * r[1][2] * r[2][1]);
  d -= 1LL * r[0][1] * (1LL * r[1][0] * r[2][2] - 1LL * r[1][2] * r[2][0]);
  d += 1LL * r[0][2] * (1LL * r[1][0] * r[2][1] - 1LL * r[1][1] * r[2][0]);
  return d > 1 ? 2 : d < -1 ? -2 : static_cast<int>(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  auto lines = fuzz::Lines(fuzz::Text(data, size), 200);
  if (lines.size() < 2) return 0;
  std::istringstream words(lines[0]);
  std::string mode, flag;
  words >> mode >> flag;
  const bool hall_flag = flag == "hall";
  std::vector<std::string> gens(lines.begin() + 2, lines.end());
  const int ngen = static_cast<int>(gens.size());

  gemlat::Reset_Symmetry_State();
  gemlat::Space_Group_Type g;
  gemlat::Set_SpaceGroup(lines[1], g, gens, ngen > 0 ? &ngen : nullptr,
                         mode.empty() || mode == "-" ? nullptr : mode.c_str(), hall_flag);
  if (gemlat::Symmetry_Error) return 0;

  // What every user of the record relies on.
  FUZZ_CHECK(g.Multiplicity >= 1 && g.Multiplicity <= 192);
  FUZZ_CHECK(static_cast<std::size_t>(g.Multiplicity) <= g.Operators.size());
  FUZZ_CHECK(static_cast<std::size_t>(g.Multiplicity) <= g.Operator_Texts.size());
  FUZZ_CHECK(g.Num_Lattice >= 1 && static_cast<std::size_t>(g.Num_Lattice) <= g.Lattice_Vectors.size());
  FUZZ_CHECK(g.Multiplicity % g.Num_Lattice == 0);
  FUZZ_CHECK(g.Num_Reduced_Ops >= 1 && g.Num_Reduced_Ops <= g.Multiplicity);
  for (int k = 0; k < g.Multiplicity; ++k) {
    int d = Det(g.Operators[static_cast<std::size_t>(k)].Rot);
    FUZZ_CHECK_MSG(d == 1 || d == -1, "operator " + std::to_string(k + 1) + " of " + lines[1]);
  }
  FUZZ_CHECK(g.Wyckoff.Num_Orbits >= 0 && g.Wyckoff.Num_Orbits <= gemlat::Max_Wyckoff_Orbits);

  gemlat::Write_SpaceGroup_Info(g, 6, true);
  gemlat::Write_Wyckoff_Info(g.Wyckoff, g.HM_Symbol, 6, true);
  // fixed representatives, and the operator lines read as representatives as well
  std::vector<std::string> positions = {"x,y,z", "0,0,0", "x,x,0", "1/4,1/4,1/4", "x,-x,1/2"};
  for (std::size_t k = 0; k < gens.size() && k < 8; ++k) positions.push_back(gens[k]);
  for (const std::string& pos : positions) {
    int n = -1;
    std::vector<std::string> texts;
    gemlat::Get_Wyckoff_Orbit_Texts(g, pos, n, texts);
    FUZZ_CHECK(n >= 0 && static_cast<std::size_t>(n) == texts.size() && n <= g.Multiplicity / g.Num_Lattice);
    for (const std::string& t : texts) FUZZ_CHECK(t.size() == 40);
  }
  return 0;
}
