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

// The columns of the free intensities in the order of their first point, their entries by
// point and the envelope of A = G'WG, with A and the right-hand sides G'WJ (np per column) and
// G'Wr assembled.
struct Envelope_Columns {
  std::size_t nc = 0;
  std::vector<std::size_t> given;   // the place of each column (in the new order) in `columns`
  std::vector<std::size_t> start;   // entries of point i at [start[i], start[i + 1])
  std::vector<std::pair<std::size_t, double>> at;   // (column in the new order, value)
  std::vector<std::size_t> first, off;
  std::vector<double> L;            // A by rows of the envelope, a(j, k) at off[j] + k - first[j]
  std::vector<double> rhs;          // nc rows of np + 1
  double& a(std::size_t j, std::size_t k) { return L[off[j] + (k - first[j])]; }   // k <= j
};

// False when no column has a point in the equations.
bool Assemble_Columns(int np, std::span<const float> rows, std::span<const float> weight, std::span<const float> residual,
                      const std::vector<Free_Intensity_Column>& columns, Envelope_Columns& e) {
  const std::size_t npts = weight.size();
  const auto P = static_cast<std::size_t>(np);
  // The columns in the order of their first point, each with its entries at the points in the
  // equations (a point may come twice: a reflection and its second-wavelength twin).
  struct Entry {
    std::size_t point;
    double value;
  };
  std::vector<std::vector<Entry>> col;
  std::vector<std::size_t>& given = e.given;
  for (const Free_Intensity_Column& c : columns) {
    std::vector<Entry> en;
    for (std::size_t k = 0; k < c.At.size() && k < c.Counts.size(); ++k) {
      if (c.At[k] < 1 || static_cast<std::size_t>(c.At[k]) > npts) continue;
      const auto i = static_cast<std::size_t>(c.At[k] - 1);
      if (weight[i] > 0.0f && c.Counts[k] != 0.0f && std::isfinite(c.Counts[k])) en.push_back({i, c.Counts[k]});
    }
    if (!en.empty()) {
      col.push_back(std::move(en));
      given.push_back(static_cast<std::size_t>(&c - columns.data()));
    }
  }
  const std::size_t nc = col.size();
  e.nc = nc;
  if (nc == 0) return false;
  std::vector<std::size_t> lo(nc);
  for (std::size_t j = 0; j < nc; ++j)
    lo[j] = std::min_element(col[j].begin(), col[j].end(), [](const Entry& a, const Entry& b) { return a.point < b.point; })->point;
  std::vector<std::size_t> order(nc);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lo[a] < lo[b]; });
  std::vector<std::size_t> in_order(nc);
  for (std::size_t jn = 0; jn < nc; ++jn) in_order[jn] = given[order[jn]];
  given = std::move(in_order);

  // The entries by point: (column in the new order, value).
  std::vector<std::size_t>& start = e.start;
  start.assign(npts + 1, 0);
  for (const auto& c : col)
    for (const Entry& en : c) ++start[en.point + 1];
  for (std::size_t i = 0; i < npts; ++i) start[i + 1] += start[i];
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  std::vector<std::pair<std::size_t, double>>& at = e.at;
  at.assign(start[npts], {0, 0.0});
  for (std::size_t jn = 0; jn < nc; ++jn)
    for (const Entry& en : col[order[jn]]) at[fill[en.point]++] = {jn, en.value};

  // The envelope: row j of A from the first column that shares a point with it.
  std::vector<std::size_t>& first = e.first;
  first.resize(nc);
  std::iota(first.begin(), first.end(), 0);
  for (std::size_t i = 0; i < npts; ++i) {
    if (start[i] == start[i + 1]) continue;
    std::size_t m = nc;
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) m = std::min(m, at[k].first);
    for (std::size_t k = start[i]; k < start[i + 1]; ++k) first[at[k].first] = std::min(first[at[k].first], m);
  }
  std::vector<std::size_t>& off = e.off;
  off.assign(nc + 1, 0);
  for (std::size_t j = 0; j < nc; ++j) off[j + 1] = off[j] + (j - first[j] + 1);
  std::vector<double>& L = e.L;
  L.assign(off[nc], 0.0);

  // A = G'WG, and the right-hand sides G'WJ (np per column) and G'Wr.
  const std::size_t nr = P + 1;
  std::vector<double>& rhs = e.rhs;
  rhs.assign(nc * nr, 0.0);
  for (std::size_t i = 0; i < npts; ++i) {
    if (start[i] == start[i + 1]) continue;
    const double w = weight[i];
    const float* d = P > 0 ? rows.data() + i * P : nullptr;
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
  return true;
}

// A = L D L' in the envelope of e (its L overwritten), the columns marked in `out` and those
// that the earlier ones give (their pivot below Dependent_Column of their diagonal) left out:
// their rows of L and their solutions zero.
void Factor_Envelope(Envelope_Columns& e, std::vector<double>& D, std::vector<char>& out) {
  const std::size_t nc = e.nc;
  D.assign(nc, 0.0);
  for (std::size_t j = 0; j < nc; ++j) {
    if (out[j]) {
      for (std::size_t m = e.first[j]; m < j; ++m) e.a(j, m) = 0.0;
      D[j] = 1.0;
      continue;
    }
    const double diag = e.a(j, j);
    for (std::size_t k = e.first[j]; k < j; ++k) {
      if (out[k]) {
        e.a(j, k) = 0.0;
        continue;
      }
      double s = e.a(j, k);
      for (std::size_t m = std::max(e.first[j], e.first[k]); m < k; ++m) s -= e.a(j, m) * D[m] * e.a(k, m);
      e.a(j, k) = s / D[k];
    }
    double d = diag;
    for (std::size_t m = e.first[j]; m < j; ++m) d -= e.a(j, m) * e.a(j, m) * D[m];
    if (!(diag > 0.0) || !(d > Dependent_Column * diag) || !std::isfinite(d)) {
      out[j] = 1;
      for (std::size_t m = e.first[j]; m < j; ++m) e.a(j, m) = 0.0;
      D[j] = 1.0;
    } else {
      D[j] = d;
    }
  }
}

// X = A^-1 X in place for nr right-hand sides per column (the factors of Factor_Envelope).
void Solve_Envelope(Envelope_Columns& e, const std::vector<double>& D, const std::vector<char>& out, std::vector<double>& x,
                    std::size_t nr) {
  const std::size_t nc = e.nc;
  for (std::size_t j = 0; j < nc; ++j) {
    double* xj = x.data() + j * nr;
    if (out[j]) {
      std::fill(xj, xj + nr, 0.0);
      continue;
    }
    for (std::size_t k = e.first[j]; k < j; ++k) {
      const double l = e.a(j, k);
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
    for (std::size_t k = e.first[j]; k < j; ++k) {
      const double l = e.a(j, k);
      if (l == 0.0) continue;
      double* xk = x.data() + k * nr;
      for (std::size_t q = 0; q < nr; ++q) xk[q] -= l * xj[q];
    }
  }
}

// The elimination of the intensities for np parameters (0: none): S = B A^-1 [B' | G'Wr]
// (np rows of np + 1), and u = A^-1 G'Wr by column (in the order of `columns`; 0 for a column
// without points in the equations or left out). When own is given it receives, by column of
// `columns`, sum_i V_i (W_i sum_a Z_ja G_ia)^2 with Z = A^-1 and V = point_variance, and xrow
// the rows of A^-1 B' (np per column), and independent the number of columns eliminated (with
// points, not given by others). False when there is nothing to eliminate.
bool Eliminate(int np, std::span<const float> rows, std::span<const float> weight, std::span<const float> residual,
               const std::vector<Free_Intensity_Column>& columns, std::vector<double>& S, std::vector<double>& u,
               std::vector<double>* own = nullptr, std::vector<double>* xrow = nullptr,
               std::span<const double> point_variance = {}, int* independent = nullptr) {
  const std::size_t npts = weight.size();
  if (np < 0 || columns.empty() || residual.size() != npts || rows.size() != npts * static_cast<std::size_t>(np))
    return false;
  const auto P = static_cast<std::size_t>(np);
  u.assign(columns.size(), 0.0);
  Envelope_Columns e;
  if (!Assemble_Columns(np, rows, weight, residual, columns, e)) return false;
  const std::size_t nc = e.nc, nr = P + 1;
  const std::vector<std::size_t>& given = e.given;
  const std::vector<std::size_t>& start = e.start;
  const std::vector<std::pair<std::size_t, double>>& at = e.at;
  const std::vector<std::size_t>& first = e.first;
  const std::vector<double>& rhs = e.rhs;
  auto a = [&e](std::size_t j, std::size_t k) { return e.a(j, k); };

  // A = L D L' in the envelope; a dependent column is left out (its row of L and its
  // solution zero).
  std::vector<double> D;
  std::vector<char> out(nc, 0);
  Factor_Envelope(e, D, out);
  if (independent) *independent = static_cast<int>(std::count(out.begin(), out.end(), 0));
  // X = A^-1 [G'WJ | G'Wr], the right-hand sides kept (B' and G'Wr are needed again).
  std::vector<double> x(rhs);
  Solve_Envelope(e, D, out, x, nr);

  for (std::size_t jn = 0; jn < nc; ++jn) u[given[jn]] = x[jn * nr + P];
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
      (*own)[given[j]] = v;
    }
  }
  if (xrow) {
    xrow->assign(columns.size() * P, 0.0);
    for (std::size_t jn = 0; jn < nc; ++jn)
      for (std::size_t q = 0; q < P; ++q) (*xrow)[given[jn] * P + q] = x[jn * nr + q];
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
                             std::span<const float> residual, const std::vector<Free_Intensity_Column>& columns,
                             int* coupled) {
  if (coupled) *coupled = 0;
  const int np = ne.npar;
  if (np < 1) return false;
  const auto P = static_cast<std::size_t>(np), nr = P + 1;
  std::vector<double> S, u;
  int independent = 0;
  if (!Eliminate(np, rows, weight, residual, columns, S, u, nullptr, nullptr, {}, &independent)) return false;
  if (coupled) *coupled = independent;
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

Free_Intensity_Solution Nonnegative_Free_Intensities(std::span<const float> weight, std::span<const double> target,
                                                     const std::vector<Free_Intensity_Column>& columns,
                                                     const std::vector<double>& current) {
  Free_Intensity_Solution out;
  out.Value.assign(columns.size(), 0.0);
  for (std::size_t c = 0; c < columns.size() && c < current.size(); ++c) out.Value[c] = std::max(current[c], 0.0);
  const std::size_t npts = weight.size();
  if (columns.empty() || target.size() != npts) return out;
  std::vector<float> b(npts);
  for (std::size_t i = 0; i < npts; ++i) b[i] = 0.0f;
  Envelope_Columns e;
  // A = G'WG and G'Wb: the right-hand side is assembled in double from the target below (the
  // assembly takes single-precision residuals).
  if (!Assemble_Columns(0, {}, weight, b, columns, e)) {
    out.Optimal = true;
    return out;
  }
  const std::size_t nc = e.nc;
  std::vector<double> g(nc, 0.0);
  double Sb = 0.0;
  for (std::size_t i = 0; i < npts; ++i) {
    if (e.start[i] == e.start[i + 1] || !(weight[i] > 0.0f)) continue;
    const double wb = static_cast<double>(weight[i]) * target[i];
    Sb += wb * target[i];
    for (std::size_t k = e.start[i]; k < e.start[i + 1]; ++k) g[e.at[k].first] += wb * e.at[k].second;
  }
  const std::vector<double> A0 = e.L;
  std::vector<double> diag(nc);
  for (std::size_t j = 0; j < nc; ++j) diag[j] = A0[e.off[j] + (j - e.first[j])];
  // y = A x - g with A from its envelope.
  auto gradient = [&](const std::vector<double>& x, std::vector<double>& y) {
    y.assign(nc, 0.0);
    for (std::size_t j = 0; j < nc; ++j) {
      const double* row = A0.data() + e.off[j] - e.first[j];
      for (std::size_t k = e.first[j]; k < j; ++k) {
        y[j] += row[k] * x[k];
        y[k] += row[k] * x[j];
      }
      y[j] += row[j] * x[j];
    }
    for (std::size_t j = 0; j < nc; ++j) y[j] -= g[j];
  };
  // An active set on a feasible path (Lawson and Hanson): x >= 0 throughout, the sum never
  // rising. z solves the equations of the free set F, the others held at zero; when z >= 0
  // it is the new x, and the held variables whose gradient is negative (the sum would fall
  // were they raised) are freed, all of them at once unless the last such freeing led
  // nowhere, then only the one of the most negative gradient; otherwise x moves toward z as
  // far as it stays >= 0, and the variables that reach zero are held. A column that the
  // earlier free ones give is held at zero. The start: the current values, those above zero
  // free.
  std::vector<char> bound(nc, 0);
  std::vector<double> x(nc, 0.0), z, y, D;
  for (std::size_t j = 0; j < nc; ++j) {
    x[j] = out.Value[e.given[j]];
    bound[j] = x[j] > 0.0 ? 0 : 1;
  }
  std::vector<char> held;
  const int limit = 100 + 10 * static_cast<int>(nc);
  bool one_at_a_time = false;
  // A gradient that would lower the sum by a part in 1e16 of the target's is none.
  auto lowers = [&](std::size_t j) { return y[j] < 0.0 && y[j] * y[j] > 1.0e-16 * diag[j] * Sb; };
  // A variable freed alone that went back to zero at once (its column all but given by the
  // free ones, where the rounding decides the sign) is not freed again until the free set
  // has changed otherwise.
  std::vector<char> refused(nc, 0), given_by_others(nc, 0);
  std::size_t freed_alone = nc;
  for (int it = 1; it <= limit; ++it) {
    out.Iterations = it;
    held = bound;
    e.L = A0;
    Factor_Envelope(e, D, held);
    z = g;
    Solve_Envelope(e, D, held, z, 1);
    double alpha = 1.0;
    bool blocked = false;
    for (std::size_t j = 0; j < nc; ++j) {
      if (held[j] || z[j] > 0.0) continue;
      blocked = true;
      const double d = x[j] - z[j];
      alpha = std::min(alpha, d > 0.0 ? x[j] / d : 0.0);
    }
    if (blocked) {
      for (std::size_t j = 0; j < nc; ++j) {
        if (held[j]) {
          x[j] = 0.0;
          continue;
        }
        const double was = x[j];
        x[j] += alpha * (z[j] - x[j]);
        // The variables that block the step reach zero (to the rounding of the step).
        if (z[j] <= 0.0 && x[j] <= 1.0e-12 * std::max(was, -z[j])) x[j] = 0.0;
        if (!(x[j] > 0.0)) {
          x[j] = 0.0;
          bound[j] = 1;
        }
      }
      // A freeing that led at once back to the bound: free one at a time from now on.
      if (alpha == 0.0) {
        one_at_a_time = true;
        if (freed_alone < nc && bound[freed_alone]) refused[freed_alone] = 1;
      } else {
        std::fill(refused.begin(), refused.end(), 0);
      }
      freed_alone = nc;
      continue;
    }
    for (std::size_t j = 0; j < nc; ++j) x[j] = held[j] ? 0.0 : z[j];
    // A column that the free ones give stays held: freeing it again changes nothing.
    for (std::size_t j = 0; j < nc; ++j)
      if (held[j] && !bound[j]) bound[j] = given_by_others[j] = 1;
    if (freed_alone < nc && !bound[freed_alone]) std::fill(refused.begin(), refused.end(), 0);
    freed_alone = nc;
    gradient(x, y);
    std::size_t most = nc;
    bool any = false;
    for (std::size_t j = 0; j < nc; ++j) {
      if (!bound[j] || refused[j] || given_by_others[j] || !lowers(j)) continue;
      any = true;
      if (most == nc || y[j] * y[j] / diag[j] > y[most] * y[most] / diag[most]) most = j;
      if (!one_at_a_time) bound[j] = 0;
    }
    if (!any) {
      out.Optimal = true;
      break;
    }
    if (one_at_a_time) {
      bound[most] = 0;
      freed_alone = most;
    }
  }
  for (std::size_t j = 0; j < nc; ++j) out.Value[e.given[j]] = std::max(x[j], 0.0);
  return out;
}

}  // namespace rivano
