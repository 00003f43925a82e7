/*
 * Folds determinant sign and time inversion into one factor, then reuses the position-operator
 * formatter and renames its axis letters.
 */
#include "refine/lsq/msym_symbol.h"

#include "lib/symmetry/symop_texts.h"

namespace rivano {

void Get_Msym_Symbol(const gemlat::Sym_Oper_Type& op, int theta, std::string& text) {
  const gemlat::Mat3i& r = op.Rot;
  const int d = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
  // The mirror diag(1,-1,1) has d = -1, so theta = 1 gives s = -1 and the moment matrix
  // diag(-1,1,-1).
  const int s = d >= 0 ? theta : -theta;
  gemlat::Mat3i m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = s * r[i][j];
  std::string symbol = gemlat::Get_Symop_Text(m, gemlat::Vec3f{0.0f, 0.0f, 0.0f});
  for (char& c : symbol) {
    if (c == 'x') c = 'u';
    else if (c == 'y') c = 'v';
    else if (c == 'z') c = 'w';
  }
  if (!text.empty()) symbol.resize(text.size(), ' ');
  text = symbol;
}

}  // namespace rivano
