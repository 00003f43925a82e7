#include "refine/lsq/free_intensity_coupling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace rivano {

namespace {

// An intensity whose pivot falls below this fraction of its own diagonal is given by the
// earlier ones; a parameter whose reduced diagonal falls below this fraction of its own is
// taken up by the intensities.
constexpr double Dependent_Column = 1.0e-8;
constexpr double Taken_Up_Parameter = 1.0e-4;

// The elimination of the intensities for np parameters (0: none): S = B A^-1 [B' | G'Wr]
// (np rows of np + 1), and u = A^-1 G'Wr by column (in the order of `columns`; 0 for a column
// without points in the equations or left out). When own is given it receives, by column of
// `columns`, sum_i V_i (W_i sum_a Z_ja G_ia)^2 with Z = A^-1 and V = point_variance, and xrow
// the rows of A^-1 B' (np per column). False when there is nothing to eliminate.
bool Eliminate(int np, std::span<const float> rows, std::span<const float> weight, std::span<const float> residual,
               const std::vector<Free_Intensity_Column>& columns, std::vector<double>& S, std::vector<double>& u,
               std::vector<double>* own = nullptr, std::vector<double>* xrow = nullptr,
               std::span<const double> point_variance = {}) {
  const std::size_t npts = weight.size();
  if (np < 0 || columns.empty() || residual.size() != npts || rows.size() != npts * static_cast<std::size_t>(np))
    return false;
  const auto P = static_cast<std::size_t>(np);
  u.assign(columns.size(), 0.0);

  // The columns in the order of their first point, each with its entries at the points in the
  // equations (a point may come twice: a reflection and its second-wavelength twin).
  struct Entry {
    std::size_t point;
    double value;
  };
  std::vector<std::vector<Entry>> col;
  std::vector<std::size_t> given;   // the place of each column in `columns`
  for (const Free_Intensity_Column& c : columns) {
    std::vector<Entry> e;
    for (std::size_t k = 0; k < c.At.size() && k < c.Counts.size(); ++k) {
      if (c.At[k] < 1 || static_cast<std::size_t>(c.At[k]) > npts) continue;
      const auto i = static_cast<std::size_t>(c.At[k] - 1);
      if (weight[i] > 0.0f && c.Counts[k] != 0.0f && std::isfinite(c.Counts[k])) e.push_back({i, c.Counts[k]});
    }
    if (!e.empty()) {
      col.push_back(std::move(e));
      given.push_back(static_cast<std::size_t>(&c - columns.data()));
    }
  }
  const std::size_t nc = col.size();
  if (nc == 0) return false;
  std::vector<std::size_t> lo(nc);
  for (std::size_t j = 0; j < nc; ++j)
    lo[j] = std::min_element(col[j].begin(), col[j].end(), [](const Entry& a, const Entry& b) { return a.point < b.point; })->point;
  std::vector<std::size_t> order(nc);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lo[a] < lo[b]; });

  // The entries by point: (column in the new order, value).
  std::vector<std::size_t> start(npts + 1, 0);
  for (const auto& c : col)
    for (const Entry& e : c) ++start[e.point + 1];
  for (std::size_t i = 0; i < npts; ++i) start[i + 1] += start[i];
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  std::vector<std::pair<std::size_t, double>> at(start[npts]);
  for (std::size_t jn = 0; jn < nc; ++jn)
    for (const Entry& e : col[order[jn]]) at[fill[e.point]++] = {jn, e.value};

  // The envelope: row j of A from the first column that shares a point with it.
  std::vector<std::size_t> first(nc);
  std::iota(first.begin(), first.end(), 0);
  for (std::size_t i = 0; i < npts; ++i) {
    if (start[i] == start[i + 1]) continue;
    std::size_t m = nc;
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) m = std::min(m, at[k].first);
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) first[at[k].first] = std::min(first[at[k].first], m);
  }
  std::vector<std::size_t> off(nc + 1, 0);
  for (std::size_t j = 0; j < nc; ++j) off[j + 1] = off[j] + (j - first[j] + 1);
  std::vector<double> L(off[nc], 0.0);
  auto a = [&](std::size_t j, std::size_t k) -> double& { return L[off[j] + (k - first[j])]; };   // k <= j

  // A = G'WG, and the right-hand sides G'WJ (np per column) and G'Wr.
  const std::size_t nr = P + 1;
  std::vector<double> rhs(nc * nr, 0.0);
  for (std::size_t i = 0; i < npts; ++i) {
    if (start[i] == start[i + 1]) continue;
    const double w = weight[i];
    const float* d = rows.data() + i * P;
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) {
      const auto [j, v] = at[k];
      const double wv = w * v;
      // The entries of a point stand in the order of their columns: those of row j's
      // envelope (columns up to j) come first.
      const std::size_t row = off[j] - first[j];   // L[row + j2] is a(j, j2) (unsigned: may wrap)
      for (std::size_t kk = start[i]; kk < start[i + 1] && at[kk].first <= j; ++kk) L[row + at[kk].first] += wv * at[kk].second;
      double* r = rhs.data() + j * nr;
      for (std::size_t q = 0; q < P; ++q) r[q] += wv * d[q];
      r[P] += wv * residual[i];
    }
  }

  // A = L D L' in the envelope; a dependent column is left out (its row of L and its
  // solution zero).
  std::vector<double> D(nc, 0.0);
  std::vector<char> out(nc, 0);
  for (std::size_t j = 0; j < nc; ++j) {
    const double diag = a(j, j);
    for (std::size_t k = first[j]; k < j; ++k) {
      if (out[k]) {
        a(j, k) = 0.0;
        continue;
      }
      double s = a(j, k);
      for (std::size_t m = std::max(first[j], first[k]); m < k; ++m) s -= a(j, m) * D[m] * a(k, m);
      a(j, k) = s / D[k];
    }
    double d = diag;
    for (std::size_t m = first[j]; m < j; ++m) d -= a(j, m) * a(j, m) * D[m];
    if (!(diag > 0.0) || !(d > Dependent_Column * diag) || !std::isfinite(d)) {
      out[j] = 1;
      for (std::size_t m = first[j]; m < j; ++m) a(j, m) = 0.0;
      D[j] = 1.0;
    } else {
      D[j] = d;
    }
  }
  // X = A^-1 [G'WJ | G'Wr], the right-hand sides kept (B' and G'Wr are needed again).
  std::vector<double> x(rhs);
  for (std::size_t j = 0; j < nc; ++j) {
    double* xj = x.data() + j * nr;
    if (out[j]) {
      std::fill(xj, xj + nr, 0.0);
      continue;
    }
    for (std::size_t k = first[j]; k < j; ++k) {
      const double l = a(j, k);
      if (l == 0.0) continue;
      const double* xk = x.data() + k * nr;
      for (std::size_t q = 0; q < nr; ++q) xj[q] -= l * xk[q];
    }
  }
  for (std::size_t j = 0; j < nc; ++j)
    if (!out[j])
      for (std::size_t q = 0; q < nr; ++q) x[j * nr + q] /= D[j];
  for (std::size_t j = nc; j-- > 0;) {
    if (out[j]) continue;
    const double* xj = x.data() + j * nr;
    for (std::size_t k = first[j]; k < j; ++k) {
      const double l = a(j, k);
      if (l == 0.0) continue;
      double* xk = x.data() + k * nr;
      for (std::size_t q = 0; q < nr; ++q) xk[q] -= l * xj[q];
    }
  }

  for (std::size_t jn = 0; jn < nc; ++jn) u[given[order[jn]]] = x[jn * nr + P];
  if (own && point_variance.size() == npts) {
    // Row j of A^-1 by solving L D L' z = e_j in the envelope (z above j is zero until the
    // backward pass reaches it), then t_i = W_i sum_a z_a G_ia at every point with entries.
    own->assign(columns.size(), 0.0);
    std::vector<double> zr(nc);
    for (std::size_t j = 0; j < nc; ++j) {
      if (out[j]) continue;
      std::fill(zr.begin(), zr.end(), 0.0);
      zr[j] = 1.0;
      for (std::size_t k = j + 1; k < nc; ++k) {
        if (out[k]) continue;
        double s = 0.0;
        for (std::size_t m = std::max(first[k], j); m < k; ++m) s -= a(k, m) * zr[m];
        zr[k] = s;
      }
      for (std::size_t k = j; k < nc; ++k) zr[k] = out[k] ? 0.0 : zr[k] / D[k];
      for (std::size_t k = nc; k-- > 0;) {
        if (out[k] || zr[k] == 0.0) continue;
        for (std::size_t m = first[k]; m < k; ++m) zr[m] -= a(k, m) * zr[k];
      }
      double v = 0.0;
      for (std::size_t i = 0; i < npts; ++i) {
        if (start[i] == start[i + 1]) continue;
        double t = 0.0;
        for (std::size_t k = start[i]; k < start[i + 1]; ++k) t += zr[at[k].first] * at[k].second;
        t *= weight[i];
        v += point_variance[i] * t * t;
      }
      (*own)[given[order[j]]] = v;
    }
  }
  if (xrow) {
    xrow->assign(columns.size() * P, 0.0);
    for (std::size_t jn = 0; jn < nc; ++jn)
      for (std::size_t q = 0; q < P; ++q) (*xrow)[given[order[jn]] * P + q] = x[jn * nr + q];
  }
  // S = B A^-1 B' and s = B A^-1 G'Wr.
  S.assign(P * nr, 0.0);
  for (std::size_t j = 0; j < nc; ++j) {
    if (out[j]) continue;
    const double* b = rhs.data() + j * nr;
    const double* xj = x.data() + j * nr;
    for (std::size_t k = 0; k < P; ++k) {
      if (b[k] == 0.0) continue;
      double* sk = S.data() + k * nr;
      for (std::size_t q = 0; q < nr; ++q) sk[q] += b[k] * xj[q];
    }
  }
  for (double v : S)
    if (!std::isfinite(v)) return false;
  for (double v : u)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

bool Couple_Free_Intensities(Normal_Equations& ne, std::span<const float> rows, std::span<const float> weight,
                             std::span<const float> residual, const std::vector<Free_Intensity_Column>& columns) {
  const int np = ne.npar;
  if (np < 1) return false;
  const auto P = static_cast<std::size_t>(np), nr = P + 1;
  std::vector<double> S, u;
  if (!Eliminate(np, rows, weight, residual, columns, S, u)) return false;
  // A parameter that the intensities take up entirely keeps its own equations.
  std::vector<char> keep(P, 1);
  for (int k = 1; k <= np; ++k) {
    const double d = ne.A(k, k);
    const double reduced = d - S[static_cast<std::size_t>(k - 1) * nr + static_cast<std::size_t>(k - 1)];
    if (!(d > 0.0) || !(reduced > Taken_Up_Parameter * d)) keep[static_cast<std::size_t>(k - 1)] = 0;
  }
  for (int k = 1; k <= np; ++k) {
    const auto k0 = static_cast<std::size_t>(k - 1);
    if (!keep[k0]) continue;
    for (int kk = 1; kk <= np; ++kk) {
      const auto kk0 = static_cast<std::size_t>(kk - 1);
      if (!keep[kk0]) continue;
      ne.A(k, kk) = static_cast<float>(static_cast<double>(ne.A(k, kk)) - S[k0 * nr + kk0]);
    }
    ne.VX[k0] = static_cast<float>(static_cast<double>(ne.VX[k0]) - S[k0 * nr + P]);
  }
  return true;
}

bool Free_Intensity_Share_Terms(std::span<const float> rows, std::span<const float> weight,
                                const std::vector<Free_Intensity_Column>& columns, int np, Free_Intensity_Terms& terms) {
  const std::size_t npts = weight.size();
  if (np < 0 || rows.size() != npts * static_cast<std::size_t>(np)) return false;
  // n_i, summed over the columns in their order; the partition's weights 1 / n_i and the
  // points' variances 1 / w_i.
  std::vector<double> n(npts, 0.0);
  for (const Free_Intensity_Column& c : columns)
    for (std::size_t k = 0; k < c.At.size() && k < c.Counts.size(); ++k)
      if (c.At[k] >= 1 && static_cast<std::size_t>(c.At[k]) <= npts && std::isfinite(c.Counts[k]))
        n[static_cast<std::size_t>(c.At[k] - 1)] += c.Counts[k];
  std::vector<float> share(npts, 0.0f), zero(npts, 0.0f);
  std::vector<double> variance(npts, 0.0);
  for (std::size_t i = 0; i < npts; ++i) {
    if (!(weight[i] > 0.0f) || !(n[i] > 0.0)) continue;
    share[i] = static_cast<float>(1.0 / n[i]);
    variance[i] = 1.0 / static_cast<double>(weight[i]);
  }
  std::vector<double> S, u, own, xrow;
  if (!Eliminate(np, rows, share, zero, columns, S, u, &own, &xrow, variance)) return false;
  terms.npar = np;
  terms.Own = std::move(own);
  // The right-hand side of a parameter is -G' N^-1 d: the rows follow with the other sign.
  for (double& x : xrow) x = -x;
  terms.Rows = std::move(xrow);
  return true;
}

double Free_Intensity_Variance(const Free_Intensity_Terms& terms, std::size_t c, const Normal_Equations& cov, float chi2) {
  const int np = terms.npar;
  const auto P = static_cast<std::size_t>(std::max(np, 0));
  if (c >= terms.Own.size() || !(terms.Own[c] > 0.0) || cov.npar != np || terms.Rows.size() < (c + 1) * P ||
      cov.RJAC.size() < P * P)
    return 0.0;
  const double* x = terms.Rows.data() + c * P;
  double follow = 0.0;
  for (int k = 1; k <= np; ++k) {
    const double xk = x[k - 1];
    if (xk == 0.0) continue;
    double s = 0.0;
    for (int kk = 1; kk <= np; ++kk) s += static_cast<double>(cov.A(k, kk)) * x[kk - 1];
    follow += xk * s;
  }
  const double v = static_cast<double>(std::max(chi2, 1.0f)) * terms.Own[c] + follow;
  return std::isfinite(v) && v > 0.0 ? v : 0.0;
}

bool Solve_Free_Intensities(std::span<const float> weight, std::span<const float> residual,
                            const std::vector<Free_Intensity_Column>& columns, std::vector<double>& change) {
  std::vector<double> S;
  return Eliminate(0, {}, weight, residual, columns, S, change);
}

}  // namespace rivano

