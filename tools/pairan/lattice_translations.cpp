#include "tools/pairan/lattice_translations.h"

#include <cmath>
#include <span>

#include "lib/math/general_maths.h"

namespace pairan {

std::vector<Translation> Lattice_Translations;
int N_Translations = 0;

namespace {

float Squared_Length(const gemlat::Cell_Type& cell, float i, float j, float k) {
  float s = 0.0f;
  for (int r = 0; r < 3; ++r) {
    const float c = cell.Cr_Orth_cel[r][0] * i + cell.Cr_Orth_cel[r][1] * j +
                    cell.Cr_Orth_cel[r][2] * k;
    s += c * c;
  }
  return s;
}

int Nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace

float Longest_Cell_Diagonal(const gemlat::Cell_Type& cell) {
  static const int diagonals[4][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};
  float dmax = 0.0f;
  for (const auto& d : diagonals) {
    const float len = std::sqrt(Squared_Length(cell, static_cast<float>(d[0]),
                                               static_cast<float>(d[1]),
                                               static_cast<float>(d[2])));
    if (len > dmax) dmax = len;
  }
  return dmax;
}

void Calc_Lattice_Translations(const gemlat::Cell_Type& cell, float rlow, float rhigh, int& n,
                               std::vector<Translation>& t, float* diag) {
  const float dmax = Longest_Cell_Diagonal(cell);
  const float rhi = rhigh + dmax;
  const float rlo = (rlow - dmax > 0.1f) ? rlow - dmax : 0.1f;
  const float rlo2 = rlo * rlo, rhi2 = rhi * rhi;
  const int na = Nint(rhi / cell.Lengths[0]) + 2;
  const int nb = Nint(rhi / cell.Lengths[1]) + 2;
  const int nc = Nint(rhi / cell.Lengths[2]) + 2;
  std::vector<Translation> cand{{0.0f, 0.0f, 0.0f}};
  std::vector<float> len2{0.0f};
  for (int i = -na; i <= na; ++i)
    for (int j = -nb; j <= nb; ++j)
      for (int k = -nc; k <= nc; ++k) {
        const float fi = static_cast<float>(i), fj = static_cast<float>(j),
                    fk = static_cast<float>(k);
        const float r2 = Squared_Length(cell, fi, fj, fk);
        if (r2 >= rlo2 && r2 <= rhi2) {
          cand.push_back({fi, fj, fk});
          len2.push_back(r2);
        }
      }
  const int m = static_cast<int>(cand.size());
  std::vector<int> perm(static_cast<std::size_t>(m));
  gemlat::Sort_Real(std::span<const float>(len2), m, std::span<int>(perm));
  t.clear();
  t.reserve(static_cast<std::size_t>(m));
  for (int p = 0; p < m; ++p) t.push_back(cand[static_cast<std::size_t>(perm[static_cast<std::size_t>(p)] - 1)]);
  n = m;
  if (diag) *diag = dmax;
}

}  // namespace pairan
