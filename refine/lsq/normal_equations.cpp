#include "refine/lsq/normal_equations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"

namespace rivano {

void Normal_Equations::Clear(int n) {
  npar = std::max(n, 0);
  const auto m = static_cast<std::size_t>(npar);
  RJAC.assign(m * m, 0.0f);
  VX.assign(m, 0.0f);
}

void Add_Observation_Sparse(Normal_Equations& ne, float wg, std::span<const int> index,
                            std::span<const float> value, float r) {
  const auto np = static_cast<std::size_t>(ne.npar);
  const std::size_t m = std::min(index.size(), value.size());
  for (std::size_t a = 0; a < m; ++a) {
    const int v = index[a];
    if (v < 1 || v > ne.npar) continue;
    const float L = wg * value[a];
    ne.VX[static_cast<std::size_t>(v - 1)] += r * L;
    float* row = ne.RJAC.data() + static_cast<std::size_t>(v - 1) * np;
    for (std::size_t b = a; b < m; ++b) {
      const int k = index[b];
      if (k >= 1 && k <= ne.npar) row[k - 1] += L * value[b];
    }
  }
}

void Observation_Batch::clear() {
  start.assign(1, 0);
  index.clear();
  value.clear();
  wg.clear();
  residual.clear();
  gapless.clear();
}

void Observation_Batch::Add_Dense(float w_g, std::span<const float> d, float r) {
  const std::size_t from = index.size();
  for (std::size_t k = 0; k < d.size(); ++k) {
    if (d[k] != 0.0f) {
      index.push_back(static_cast<int>(k + 1));
      value.push_back(d[k]);
    }
  }
  // Ascending indices without a gap span exactly as many parameters as there are entries.
  const std::size_t n = index.size() - from;
  gapless.push_back(n > 0 && static_cast<std::size_t>(index.back() - index[from]) + 1 == n);
  start.push_back(index.size());
  wg.push_back(w_g);
  residual.push_back(r);
}

namespace {

// The entries of observation [s, e) are the parameters k0, k0 + 1, ... with no gap (the
// usual case: a point's dense derivative vector without zeros) and all in range.
bool Contiguous(const Observation_Batch& b, std::size_t i, std::size_t s, std::size_t e, int npar) {
  if (e <= s || b.index[s] < 1 || b.index[e - 1] > npar) return false;
  return b.gapless[i] != 0;
}

// row[j] += L * v[j], j < n: one multiply and one add per element as in the general loop
// (no contraction), so the sums are the same whichever loop forms them. GCC's default cost
// model at -O2 leaves this loop scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define RIVANO_VECTORISE __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define RIVANO_VECTORISE
#endif
RIVANO_VECTORISE void Add_Row(float* __restrict row, const float* __restrict v, float L, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) row[j] += L * v[j];
}

// Rows v with first <= v < last. A thread owns a block of whole rows, so that two threads
// share at most the cache line where their blocks meet; the terms of the vector go to vx
// (vx[v - first] for VX(v)), the thread's own copy of its part of VX: the elements of VX
// are a few cache lines in all, and threads adding to neighbouring elements point by point
// would pass those lines to and fro at every point.
void Accumulate_Rows(Normal_Equations& ne, const Observation_Batch& b, int first, int last, float* vx) {
  const auto np = static_cast<std::size_t>(ne.npar);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::size_t s = b.start[i], e = b.start[i + 1];
    const float wg = b.wg[i], r = b.residual[i];
    if (Contiguous(b, i, s, e, ne.npar)) {
      const int v0 = b.index[s];
      const int from = std::max(first, v0), to = std::min(last, v0 + static_cast<int>(e - s));
      for (int v = from; v < to; ++v) {
        const std::size_t a = s + static_cast<std::size_t>(v - v0);
        const float L = wg * b.value[a];
        vx[v - first] += r * L;
        float* row = ne.RJAC.data() + static_cast<std::size_t>(v - 1) * np;
        Add_Row(row + (v - 1), b.value.data() + a, L, e - a);
      }
      continue;
    }
    for (std::size_t a = s; a < e; ++a) {
      const int v = b.index[a];
      if (v < first || v >= last || v > ne.npar) continue;
      const float L = wg * b.value[a];
      vx[v - first] += r * L;
      float* row = ne.RJAC.data() + static_cast<std::size_t>(v - 1) * np;
      for (std::size_t c = a; c < e; ++c) {
        const int k = b.index[c];
        if (k >= 1 && k <= ne.npar) row[k - 1] += L * b.value[c];
      }
    }
  }
}

}  // namespace

void Accumulate_Batch(Normal_Equations& ne, const Observation_Batch& batch, int threads) {
  const Observation_Batch* one = &batch;
  Accumulate_Batches(ne, std::span<const Observation_Batch* const>(&one, 1), threads);
}

void Accumulate_Batches(Normal_Equations& ne, std::span<const Observation_Batch* const> batches, int threads) {
  std::size_t total_obs = 0;
  for (const Observation_Batch* b : batches) total_obs += b->size();
  if (total_obs == 0 || ne.npar < 1) return;
  auto rows = [&](int first, int last) {
    if (last <= first) return;
    const auto f = static_cast<std::ptrdiff_t>(first - 1), l = static_cast<std::ptrdiff_t>(last - 1);
    std::vector<float> vx(ne.VX.begin() + f, ne.VX.begin() + l);
    for (const Observation_Batch* b : batches) Accumulate_Rows(ne, *b, first, last, vx.data());
    std::copy(vx.begin(), vx.end(), ne.VX.begin() + f);
  };
  // A thread owns at least 8 rows: below that the threads cost more than they save.
  threads = std::clamp(threads, 1, std::max(1, ne.npar / 8));
  if (threads == 1) {
    rows(1, ne.npar + 1);
    return;
  }
  // Blocks of rows of about equal work: row v of the upper triangle has npar - v + 1 terms.
  const double total = 0.5 * ne.npar * (ne.npar + 1.0);
  std::vector<int> bound(static_cast<std::size_t>(threads) + 1, ne.npar + 1);
  bound[0] = 1;
  double done = 0.0;
  int t = 1;
  for (int v = 1; v <= ne.npar && t < threads; ++v) {
    done += ne.npar - v + 1;
    if (done >= total * t / threads) bound[static_cast<std::size_t>(t++)] = v + 1;
  }
  Run_Pool().Run(threads, [&](int k, int) {
    rows(bound[static_cast<std::size_t>(k)], bound[static_cast<std::size_t>(k) + 1]);
  }, threads);
}

void Symmetrise(Normal_Equations& ne) {
  for (int k = 1; k <= ne.npar; ++k)
    for (int kk = k + 1; kk <= ne.npar; ++kk) ne.A(kk, k) = ne.A(k, kk);
}

int First_Singular_Diagonal(const Normal_Equations& ne) {
  for (int k = 1; k <= ne.npar; ++k)
    if (ne.A(k, k) < 1.0e-30f) return k;
  return 0;
}

void Report_Singular_Diagonal(int k, const std::string& name, int unit) {
  const std::string nm = ftext::Trimmed_Both(name);
  units::Write(unit, "(A,I5,A,A)", " ==> Singular matrix!!, problem with parameter no.:", k,
               " ->", nm);
  Write_Screen_Line(" ==> Singular matrix!!, problem with " + nm + " no.:" +
                    fortio::Format("(I12)", k));
  Show_Stop_Warning_Box(" Singular Matrix!! ", false);
}

namespace {

// The pivoted Cholesky factorisation of the matrix of ne scaled to a unit diagonal: the order of
// the pivots, their values, the rows of the factor (in pivot order, row i of parameter order[i]
// holding its first i + 1 entries) and where the pivots fell below the tolerance (the rest of
// the order are the parameters that the ones before determine).
struct Scaled_Factor {
  std::vector<int> Order;          // parameter numbers, 1-based
  std::vector<double> Pivot;       // the pivot of each step taken
  std::vector<std::vector<double>> L;
  std::size_t Rank = 0;
  bool Indefinite = false;
};

Scaled_Factor Factor_Scaled(const Normal_Equations& ne, double tolerance) {
  Scaled_Factor f;
  std::vector<int> used;
  std::vector<double> s;
  for (int k = 1; k <= ne.npar; ++k)
    if (ne.A(k, k) > 0.0f && std::isfinite(ne.A(k, k))) {
      used.push_back(k);
      s.push_back(1.0 / std::sqrt(static_cast<double>(ne.A(k, k))));
    }
  const std::size_t n = used.size();
  std::vector<double> M(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      M[i * n + j] = static_cast<double>(ne.A(used[i], used[j])) * s[i] * s[j];
  // Remaining indices into `used`, and the factor's columns so far for each of them.
  std::vector<std::size_t> rest(n);
  for (std::size_t i = 0; i < n; ++i) rest[i] = i;
  std::vector<std::vector<double>> col(n);
  while (!rest.empty()) {
    // The largest remaining diagonal, the first on ties.
    std::size_t best = 0;
    for (std::size_t r = 1; r < rest.size(); ++r)
      if (M[rest[r] * n + rest[r]] > M[rest[best] * n + rest[best]]) best = r;
    const std::size_t p = rest[best];
    const double d = M[p * n + p];
    if (!(d >= tolerance)) {
      // What is left is a null space only where all of it is the rounding: a part with an entry
      // beyond (a negative curvature: the coupled free intensities of profile matching can make
      // the matrix indefinite) is no null direction, and the matrix is taken for one of full rank.
      for (const std::size_t i : rest)
        for (const std::size_t j : rest) f.Indefinite = f.Indefinite || !(std::abs(M[i * n + j]) < tolerance);
      break;
    }
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(best));
    const double root = std::sqrt(d);
    f.Order.push_back(used[p]);
    f.Pivot.push_back(d);
    col[p].push_back(root);
    for (const std::size_t i : rest) col[i].push_back(M[i * n + p] / root);
    for (const std::size_t i : rest)
      for (const std::size_t j : rest) M[i * n + j] -= col[i].back() * col[j].back();
  }
  f.Rank = f.Order.size();
  for (const std::size_t i : rest) {
    f.Order.push_back(used[i]);
    f.Pivot.push_back(M[i * n + i]);
  }
  // The factor's rows in pivot order (the entries of the independent columns).
  f.L.resize(f.Order.size());
  for (std::size_t r = 0; r < f.Order.size(); ++r) {
    const auto at = static_cast<std::size_t>(std::find(used.begin(), used.end(), f.Order[r]) - used.begin());
    f.L[r] = col[at];
  }
  return f;
}

}  // namespace

std::vector<Null_Direction> Find_Null_Directions(const Normal_Equations& ne, double tolerance) {
  std::vector<Null_Direction> out;
  const Scaled_Factor f = Factor_Scaled(ne, tolerance);
  if (f.Indefinite) return out;
  const std::size_t b = f.Rank;
  for (std::size_t r = b; r < f.Order.size(); ++r) {
    // The null vector of the dependent parameter: v = (-x, 1) with C_BB x = C_Bj. The factor
    // gives C_BB = L L^T and C_Bj = L l_j (l_j the dependent row's entries), so L^T x = l_j.
    const std::vector<double>& lj = f.L[r];
    std::vector<double> x(b, 0.0);
    for (std::size_t i = b; i-- > 0;) {
      double v = i < lj.size() ? lj[i] : 0.0;
      for (std::size_t k = i + 1; k < b; ++k) v -= f.L[k][i] * x[k];
      x[i] = v / f.L[i][i];
    }
    double largest = 1.0;
    for (const double v : x) largest = std::max(largest, std::abs(v));
    Null_Direction d;
    d.Parameters.push_back(f.Order[r]);
    for (std::size_t i = 0; i < b; ++i)
      if (std::abs(x[i]) >= 0.05 * largest) d.Parameters.push_back(f.Order[i]);
    std::sort(d.Parameters.begin(), d.Parameters.end());
    out.push_back(std::move(d));
  }
  return out;
}

std::string Null_Direction_Names(const std::vector<std::string>& names, const Null_Direction& d) {
  std::string t;
  for (std::size_t i = 0; i < d.Parameters.size(); ++i) {
    const int k = d.Parameters[i];
    std::string name = k >= 1 && static_cast<std::size_t>(k) <= names.size() ? ftext::Trimmed_Both(names[static_cast<std::size_t>(k - 1)])
                                                                              : std::string();
    if (name.empty()) name = "parameter " + std::to_string(k);
    t += (i == 0 ? "" : i + 1 == d.Parameters.size() ? " and " : ", ") + name;
  }
  return t;
}

void Clear_Undetermined(Normal_Equations& ne, const std::vector<Null_Direction>& nulls) {
  for (const Null_Direction& d : nulls)
    for (const int k : d.Parameters) {
      if (k < 1 || k > ne.npar || ne.RJAC.size() < static_cast<std::size_t>(ne.npar) * static_cast<std::size_t>(ne.npar)) continue;
      for (int j = 1; j <= ne.npar; ++j) ne.A(k, j) = ne.A(j, k) = 0.0f;
    }
}

double Smallest_Scaled_Pivot(const Normal_Equations& ne) {
  const Scaled_Factor f = Factor_Scaled(ne, 0.0);
  double smallest = 1.0;
  for (const double p : f.Pivot) smallest = std::min(smallest, p);
  return smallest;
}

bool Solve_Normal_Equations(Normal_Equations& ne, float& cond) {
  const int n = ne.npar;
  if (n < 1) {
    cond = 0.0f;
    return true;
  }
  if (n == 1) {
    ne.A(1, 1) = 1.0f / ne.A(1, 1);
    cond = 1.0f;
    ne.VX[0] = ne.A(1, 1) * ne.VX[0];
    return true;
  }
  const auto un = static_cast<std::size_t>(n);
  std::vector<double> M(un * un), b(un), s(un);
  std::vector<int> perm(un);
  auto m = [&](int i, int j) -> double& { return M[static_cast<std::size_t>(i - 1) * un + static_cast<std::size_t>(j - 1)]; };
  for (int i = 1; i <= n; ++i) {
    b[static_cast<std::size_t>(i - 1)] = ne.VX[static_cast<std::size_t>(i - 1)];
    perm[static_cast<std::size_t>(i - 1)] = i;
    for (int j = 1; j <= n; ++j) m(i, j) = ne.A(i, j);
  }
  float norm_a = 0.0f;
  for (int i = 1; i <= n; ++i) {
    double big = 0.0, sum = 0.0;
    for (int j = 1; j <= n; ++j) {
      big = std::max(big, std::abs(m(i, j)));
      sum += std::abs(m(i, j));
    }
    norm_a = std::max(norm_a, static_cast<float>(sum));
    s[static_cast<std::size_t>(i - 1)] = big;
    b[static_cast<std::size_t>(i - 1)] /= big;
    for (int j = 1; j <= n; ++j) m(i, j) /= big;
  }
  for (int k = 1; k <= n; ++k) {
    if (k < n) {
      int best = k;
      float big = 0.0f;
      for (int i = k; i <= n; ++i) {
        const float a = static_cast<float>(std::abs(m(perm[static_cast<std::size_t>(i - 1)], k)));
        if (a > big) {
          big = a;
          best = i;
        }
      }
      std::swap(perm[static_cast<std::size_t>(k - 1)], perm[static_cast<std::size_t>(best - 1)]);
    }
    const int q = perm[static_cast<std::size_t>(k - 1)];
    const double p = m(q, k);
    if (std::abs(p) < 1.0e-40) {
      units::Write(7, "(A)", " ==> Singular matrix!!, fix some parameters!");
      Write_Screen_Line(" Singular matrix!!, fix some parameters!");
      Show_Stop_Warning_Box(" Singular Matrix!! ", true);
      return false;
    }
    const double ip = 1.0 / p;
    m(q, k) = ip;
    b[static_cast<std::size_t>(q - 1)] /= p;
    for (int j = 1; j <= n; ++j)
      if (j != k) m(q, j) *= ip;
    for (int i = 1; i <= n; ++i) {
      if (i == k) continue;
      const int r = perm[static_cast<std::size_t>(i - 1)];
      const double f = m(r, k);
      b[static_cast<std::size_t>(r - 1)] -= f * b[static_cast<std::size_t>(q - 1)];
      m(r, k) = -f * m(q, k);
      for (int j = 1; j <= n; ++j)
        if (j != k) m(r, j) -= f * m(q, j);
    }
  }
  for (int i = 1; i <= n; ++i) {
    const int pi = perm[static_cast<std::size_t>(i - 1)];
    ne.VX[static_cast<std::size_t>(i - 1)] = static_cast<float>(b[static_cast<std::size_t>(pi - 1)]);
    for (int j = 1; j <= n; ++j) {
      const int pj = perm[static_cast<std::size_t>(j - 1)];
      ne.A(i, pj) = static_cast<float>(m(pi, j) / s[static_cast<std::size_t>(pj - 1)]);
    }
  }
  float norm_inv = 0.0f;
  for (int i = 1; i <= n; ++i) {
    float sum = 0.0f;
    for (int j = 1; j <= n; ++j) sum += std::abs(ne.A(i, j));
    norm_inv = std::max(norm_inv, sum);
  }
  cond = norm_a * norm_inv;
  return true;
}

void Scale_Covariance(Normal_Equations& ne, float chi2) {
  const float f = std::max(chi2, 1.0f);
  for (float& a : ne.RJAC) a *= f;
}

void Sandwich_Covariance(Normal_Equations& ne, float chi2, std::span<const Covariance_Part> parts) {
  const int n = ne.npar;
  if (n < 1) return;
  const auto N = static_cast<std::size_t>(n);
  const double rest = std::max(chi2, 1.0f);
  // M - rest H = sum_p (Factor_p - rest) P_p, symmetric from the parts' upper triangles.
  std::vector<double> d(N * N, 0.0);
  for (const Covariance_Part& part : parts) {
    if (part.Part == nullptr || part.Part->size() != N * N) continue;
    const double f = part.Factor - rest;
    if (f == 0.0) continue;
    for (std::size_t k = 0; k < N; ++k)
      for (std::size_t l = k; l < N; ++l) {
        const double v = f * static_cast<double>((*part.Part)[k * N + l]);
        d[k * N + l] += v;
        if (l != k) d[l * N + k] += v;
      }
  }
  // H^-1 M H^-1 = rest H^-1 + H^-1 (M - rest H) H^-1.
  std::vector<double> h(N * N);
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t l = 0; l < N; ++l)
      h[k * N + l] = 0.5 * (static_cast<double>(ne.RJAC[k * N + l]) + static_cast<double>(ne.RJAC[l * N + k]));
  std::vector<double> t(N * N, 0.0);   // (M - rest H) H^-1
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t m = 0; m < N; ++m) {
      const double a = d[k * N + m];
      if (a == 0.0) continue;
      for (std::size_t l = 0; l < N; ++l) t[k * N + l] += a * h[m * N + l];
    }
  for (std::size_t k = 0; k < N; ++k)
    for (std::size_t l = k; l < N; ++l) {
      double c = rest * h[k * N + l];
      for (std::size_t m = 0; m < N; ++m) c += h[k * N + m] * t[m * N + l];
      ne.RJAC[k * N + l] = ne.RJAC[l * N + k] = static_cast<float>(c);
    }
}

void Damp_Oscillating_Shifts(std::span<float> vx, std::span<float> prev_shift) {
  const std::size_t n = std::min(vx.size(), prev_shift.size());
  for (std::size_t k = 0; k < n; ++k) {
    // A parameter that has not moved yet has no direction to oscillate about: its first shift
    // is taken whole, whatever its sign. Halving only the negative first shifts would turn the
    // Gauss-Newton step of a start where most values must decrease into no descent direction.
    if (prev_shift[k] == 0.0f) {
      prev_shift[k] = vx[k];
      continue;
    }
    const bool sn = vx[k] >= 0.0f, sp = prev_shift[k] >= 0.0f;
    if (sn != sp && std::abs(vx[k]) >= 0.75f * std::abs(prev_shift[k]))
      vx[k] = 0.5f * vx[k];
    else
      prev_shift[k] = vx[k];
  }
}

void Dump_Normal_Equations(const Normal_Equations& ne, int kind, int cycle, int unit) {
  const int n = ne.npar;
  if (kind == 2) {
    units::Write(unit, "(/,A,I5,/)", " => Diagonal of LSQ matrix before inversion at cycle:", cycle);
    fortio::Items items;
    for (int k = 1; k <= n; ++k) {
      items.Add(k);
      items.Add(":");
      items.Add(ne.A(k, k));
    }
    if (n > 0) units::Write_Items(unit, "(8(I3,A,G9.2))", items.view());
    return;
  }
  const char* head = kind == 1
                         ? " => LSQ matrix and vector before applying restraints and inversion at cycle:"
                         : " => LSQ matrix and vector before inversion at cycle:";
  units::Write(unit, "(/,A,I5,/)", head, cycle);
  if (kind == 1) units::Write(6, "(/,A,I5,/)", head, cycle);
  // The row layout carries the count in its characters 2 to 4.
  std::string layout = "(   g10.3,g14.3)";
  const std::string cnt = fortio::Format("(I3)", n);
  layout.replace(1, 3, cnt.substr(0, 3));
  for (int k = 1; k <= n; ++k) {
    fortio::Items items;
    for (int j = 1; j <= n; ++j) items.Add(ne.A(k, j));
    items.Add(ne.VX[static_cast<std::size_t>(k - 1)]);
    units::Write_Items(unit, layout, items.view());
  }
}

int Accumulation_Threads() { return Run_Threads(); }

}  // namespace rivano
