// The operator-text readers on each line: "x,y,z" operators (read, written and read
// again), moment operators, symmetry codes, and the product of two consecutive lines.
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"

namespace {

long long Det(const gemlat::Mat3i& r) {
  return 1LL * r[0][0] * (1LL * r[1][1] * r[2][2] - 1LL * r[1][2] * r[2][1]) -
         1LL * r[0][1] * (1LL * r[1][0] * r[2][2] - 1LL * r[1][2] * r[2][0]) +
         1LL * r[0][2] * (1LL * r[1][0] * r[2][1] - 1LL * r[1][1] * r[2][0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  auto lines = fuzz::Lines(fuzz::Text(data, size), 8);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    gemlat::Reset_Symmetry_State();
    gemlat::Mat3i rot{};
    gemlat::Vec3f tr{};
    gemlat::Read_Symop_Text(line, 1, rot, &tr, true);
    if (!gemlat::Symmetry_Error) {
      // An operator of a space group: its rotation has determinant +1 or -1, and its
      // text reads back as the same rotation.
      long long d = Det(rot);
      FUZZ_CHECK_MSG(d == 1 || d == -1, line);
      // (A translation too large for the text's number fields comes out as asterisks.)
      bool small = true;
      for (float t : tr) small = small && std::fabs(t) < 1000.0f;
      if (small) {
        std::string text = gemlat::Get_Symop_Text(rot, tr);
        gemlat::Mat3i again{};
        gemlat::Vec3f tr2{};
        gemlat::Read_Symop_Text(text, 1, again, &tr2, true);
        FUZZ_CHECK_MSG(!gemlat::Symmetry_Error && again == rot, line + " -> " + text);
      }
    }
    gemlat::Reset_Symmetry_State();
    gemlat::Sym_Oper_Type op = gemlat::Read_Symop(line, false);
    (void)op;
    gemlat::Reset_Symmetry_State();
    gemlat::Mat3i mrot{};
    int phase = 0;
    gemlat::Read_Msym_Text(line, mrot, phase, true);
    int n = 0;
    gemlat::Vec3f t{};
    gemlat::Reset_Symmetry_State();
    gemlat::Read_Symmetry_Code(line, n, t);
    if (k + 1 < lines.size()) {
      gemlat::Reset_Symmetry_State();
      std::string product = gemlat::Get_Symop_Product_Text(line, lines[k + 1]);
      (void)product;
    }
  }
  return 0;
}
