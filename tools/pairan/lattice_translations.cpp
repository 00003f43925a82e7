#include "tools/pairan/lattice_translations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "lib/math/general_maths.h"
#include "tools/pairan/pair_histogram.h"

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

float Pair_Window_Margin(float diagonal, float rhigh) { return std::min(diagonal, std::max(rhigh, 5.0f)); }

Pair_Reach Pair_Vector_Reach(const gemlat::Atom_List_Type& asym, const gemlat::Atom_List_Type& cell_atoms,
                             const float sc[3], float r) {
  Pair_Reach p;
  p.r = r;
  const int na = std::min<int>(asym.N_Atoms, static_cast<int>(asym.Atoms.size()));
  const int nc = std::min<int>(cell_atoms.N_Atoms, static_cast<int>(cell_atoms.Atoms.size()));
  if (na <= 0 || nc <= 0) return p;
  for (int k = 0; k < 3; ++k) {
    float amin = std::numeric_limits<float>::max(), amax = -amin, cmin = amin, cmax = -amin;
    for (int i = 0; i < na; ++i) {
      const float x = asym.Atoms[static_cast<std::size_t>(i)].X[k] / sc[k];
      amin = std::min(amin, x);
      amax = std::max(amax, x);
    }
    for (int j = 0; j < nc; ++j) {
      const float x = cell_atoms.Atoms[static_cast<std::size_t>(j)].X[k];
      cmin = std::min(cmin, x);
      cmax = std::max(cmax, x);
    }
    p.lo[static_cast<std::size_t>(k)] = cmin - amax;
    p.hi[static_cast<std::size_t>(k)] = cmax - amin;
  }
  return p;
}

void Calc_Lattice_Translations(const gemlat::Cell_Type& cell, float rlow, float rhigh, int& n,
                               std::vector<Translation>& t, float* diag, const Pair_Reach* reach) {
  const float dmax = Longest_Cell_Diagonal(cell);
  const float rhi = rhigh + dmax;
  const float rlo = (rlow - dmax > 0.1f) ? rlow - dmax : 0.1f;
  const float rlo2 = rlo * rlo, rhi2 = rhi * rhi;
  const int na = Nint(rhi / cell.Lengths[0]) + 2;
  const int nb = Nint(rhi / cell.Lengths[1]) + 2;
  const int nc = Nint(rhi / cell.Lengths[2]) + 2;
  // The box of the search; a reach narrows it to the translations t whose pair vectors
  // t + d can lie within its distance: |t_k + d_k| <= r a*_k, d_k within [lo_k, hi_k]
  // (a tolerance of a hundredth of a cell keeps the rounding of the limits out).
  int from[3] = {-na, -nb, -nc}, to[3] = {na, nb, nc};
  if (reach)
    for (int k = 0; k < 3; ++k) {
      const double span = static_cast<double>(reach->r) * cell.Recip_Lengths[k] + 0.01;
      const double lo = std::ceil(-span - reach->hi[static_cast<std::size_t>(k)]);
      const double hi = std::floor(span - reach->lo[static_cast<std::size_t>(k)]);
      if (std::isfinite(lo)) from[k] = static_cast<int>(std::max<double>(from[k], lo));
      if (std::isfinite(hi)) to[k] = static_cast<int>(std::min<double>(to[k], hi));
    }
  std::vector<Translation> cand{{0.0f, 0.0f, 0.0f}};
  std::vector<float> len2{0.0f};
  // A pair calculation takes at most kMax_Pair_Translation of them: the search stops one
  // beyond, so that an r range far longer than the cell (each tenfold a thousand times the
  // translations) is refused at once instead of filling the memory first.
  const std::size_t most = static_cast<std::size_t>(kMax_Pair_Translation) + 1;
  bool full = false;
  for (int i = from[0]; i <= to[0] && !full; ++i)
    for (int j = from[1]; j <= to[1] && !full; ++j)
      for (int k = from[2]; k <= to[2]; ++k) {
        const float fi = static_cast<float>(i), fj = static_cast<float>(j),
                    fk = static_cast<float>(k);
        const float r2 = Squared_Length(cell, fi, fj, fk);
        if (r2 >= rlo2 && r2 <= rhi2) {
          cand.push_back({fi, fj, fk});
          len2.push_back(r2);
          if (cand.size() > most) {
            full = true;
            break;
          }
        }
      }
  if (full) {
    // The count the caller refuses: the lattice points of the shell, estimated from its volume.
    const double shell = 4.0 * M_PI / 3.0 *
                         (static_cast<double>(rhi) * rhi * rhi - static_cast<double>(rlo) * rlo * rlo) /
                         std::max(static_cast<double>(cell.Direct_Volume), 1.0e-6);
    t.assign(1, Translation{0.0f, 0.0f, 0.0f});
    n = static_cast<int>(std::clamp(shell, static_cast<double>(most), 2.0e9));
    if (diag) *diag = dmax;
    return;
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
