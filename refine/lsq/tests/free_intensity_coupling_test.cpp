#include "refine/lsq/free_intensity_coupling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace rivano {
namespace {

// A small pattern: 60 points, three overlapping peaks whose counts are the free-intensity
// columns (the third one also reached by a second-wavelength twin at the same points), and
// two parameters with smooth derivatives (a shift-like and a background-like one).
struct Fixture {
  static constexpr int npts = 60, np = 2;
  std::vector<float> rows, weight, residual;
  std::vector<Free_Intensity_Column> columns;
  Fixture() {
    rows.assign(npts * np, 0.0f);
    weight.assign(npts, 0.0f);
    residual.assign(npts, 0.0f);
    const double centre[3] = {18.0, 26.0, 40.0};
    for (int c = 0; c < 3; ++c) {
      Free_Intensity_Column col;
      col.Pattern = 1;
      for (int i = 0; i < npts; ++i) {
        const double z = (i - centre[c]) / 5.0;
        if (std::abs(z) > 3.0) continue;
        col.At.push_back(i + 1);
        col.Counts.push_back(static_cast<float>(100.0 * std::exp(-z * z)));
      }
      if (c == 2)
        for (int i = 30; i < 50; ++i) {
          col.At.push_back(i + 1);
          col.Counts.push_back(static_cast<float>(10.0 * std::exp(-((i - 42.0) / 5.0) * ((i - 42.0) / 5.0))));
        }
      columns.push_back(col);
    }
    for (int i = 0; i < npts; ++i) {
      weight[i] = static_cast<float>(1.0 / (50.0 + i));
      residual[i] = static_cast<float>(3.0 * std::sin(0.3 * i));
      rows[i * np] = static_cast<float>(std::cos(0.2 * i) * 20.0);
      rows[i * np + 1] = 1.0f;
    }
  }
  // The dense column c at point i.
  double G(int i, int c) const {
    double s = 0.0;
    for (std::size_t k = 0; k < columns[c].At.size(); ++k)
      if (columns[c].At[k] == i + 1) s += columns[c].Counts[k];
    return s;
  }
  Normal_Equations Plain() const {
    Normal_Equations ne;
    ne.Clear(np);
    for (int i = 0; i < npts; ++i)
      for (int k = 0; k < np; ++k) {
        ne.VX[k] += weight[i] * rows[i * np + k] * residual[i];
        for (int kk = 0; kk < np; ++kk) ne.A(k + 1, kk + 1) += weight[i] * rows[i * np + k] * rows[i * np + kk];
      }
    return ne;
  }
};

// Solves the small dense system m x = b (Gauss-Jordan, m n x n).
std::vector<double> Dense_Solve(std::vector<std::vector<double>> m, std::vector<double> b) {
  const std::size_t n = b.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::abs(m[r][c]) > std::abs(m[p][c])) p = r;
    std::swap(m[c], m[p]);
    std::swap(b[c], b[p]);
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = m[r][c] / m[c][c];
      for (std::size_t k = c; k < n; ++k) m[r][k] -= f * m[c][k];
      b[r] -= f * b[c];
    }
  }
  for (std::size_t c = 0; c < n; ++c) b[c] /= m[c][c];
  return b;
}

// The parameters' step from the coupled equations is the parameters' part of the joint
// least-squares step of parameters and intensities, and the intensities' own solution that of
// the intensities alone.
TEST(Free_Intensity_Coupling, StepIsThatOfTheJointEquations) {
  const Fixture f;
  const int n = Fixture::np + 3;
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
  std::vector<double> b(n, 0.0);
  for (int i = 0; i < Fixture::npts; ++i) {
    std::vector<double> d(n);
    for (int k = 0; k < Fixture::np; ++k) d[k] = f.rows[i * Fixture::np + k];
    for (int c = 0; c < 3; ++c) d[Fixture::np + c] = f.G(i, c);
    for (int k = 0; k < n; ++k) {
      b[k] += f.weight[i] * d[k] * f.residual[i];
      for (int kk = 0; kk < n; ++kk) m[k][kk] += f.weight[i] * d[k] * d[kk];
    }
  }
  const std::vector<double> joint = Dense_Solve(m, b);

  Normal_Equations ne = f.Plain();
  ASSERT_TRUE(Couple_Free_Intensities(ne, f.rows, f.weight, f.residual, f.columns));
  const std::vector<std::vector<double>> reduced = {{ne.A(1, 1), ne.A(1, 2)}, {ne.A(2, 1), ne.A(2, 2)}};
  const std::vector<double> step = Dense_Solve(reduced, {ne.VX[0], ne.VX[1]});
  for (int k = 0; k < Fixture::np; ++k) EXPECT_NEAR(step[k], joint[k], 1.0e-4 * (1.0 + std::abs(joint[k]))) << k;
  // Coupling lowers the curvature the parameters see.
  const Normal_Equations plain = f.Plain();
  EXPECT_LT(ne.A(1, 1), plain.A(1, 1));

  // The intensities alone, the parameters held.
  std::vector<std::vector<double>> a(3, std::vector<double>(3));
  std::vector<double> c(3);
  for (int j = 0; j < 3; ++j) {
    c[j] = b[Fixture::np + j];
    for (int k = 0; k < 3; ++k) a[j][k] = m[Fixture::np + j][Fixture::np + k];
  }
  const std::vector<double> alone = Dense_Solve(a, c);
  std::vector<double> change;
  ASSERT_TRUE(Solve_Free_Intensities(f.weight, f.residual, f.columns, change));
  ASSERT_EQ(change.size(), 3u);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(change[j], alone[j], 1.0e-6 * (1.0 + std::abs(alone[j]))) << j;
}

// A column that an earlier one already gives (two reflections at one position) is left out:
// the coupling is that of the one column, the second intensity does not move. A parameter the
// intensities take up entirely (the counts of a column as its derivative) keeps its
// equations; nothing to couple leaves the equations as they were. The count of intensities
// coupled is that of the columns eliminated: the repeated one, and one of zero counts (an
// intensity at zero), are not counted.
TEST(Free_Intensity_Coupling, DependentColumnsAndParametersAndNothingToCouple) {
  const Fixture f;
  std::vector<Free_Intensity_Column> twice = f.columns;
  twice.push_back(f.columns[1]);
  Free_Intensity_Column zero = f.columns[0];
  std::fill(zero.Counts.begin(), zero.Counts.end(), 0.0f);
  twice.push_back(zero);
  Normal_Equations one = f.Plain(), two = f.Plain();
  int coupled_one = -1, coupled_two = -1;
  ASSERT_TRUE(Couple_Free_Intensities(one, f.rows, f.weight, f.residual, f.columns, &coupled_one));
  ASSERT_TRUE(Couple_Free_Intensities(two, f.rows, f.weight, f.residual, twice, &coupled_two));
  EXPECT_EQ(coupled_one, 3);
  EXPECT_EQ(coupled_two, 3);
  for (int k = 1; k <= Fixture::np; ++k) {
    EXPECT_NEAR(two.VX[k - 1], one.VX[k - 1], 1.0e-4 * std::abs(one.VX[k - 1]));
    for (int kk = 1; kk <= Fixture::np; ++kk) EXPECT_NEAR(two.A(k, kk), one.A(k, kk), 1.0e-4 * std::abs(one.A(k, k)));
  }
  std::vector<double> change;
  ASSERT_TRUE(Solve_Free_Intensities(f.weight, f.residual, twice, change));
  EXPECT_EQ(change[3], 0.0);

  Fixture g;
  for (int i = 0; i < Fixture::npts; ++i) g.rows[i * Fixture::np + 1] = static_cast<float>(g.G(i, 0) + g.G(i, 1) + g.G(i, 2));
  Normal_Equations taken = g.Plain();
  const Normal_Equations before = taken;
  ASSERT_TRUE(Couple_Free_Intensities(taken, g.rows, g.weight, g.residual, g.columns));
  EXPECT_EQ(taken.A(2, 2), before.A(2, 2));
  EXPECT_EQ(taken.VX[1], before.VX[1]);
  EXPECT_LT(taken.A(1, 1), before.A(1, 1));

  Normal_Equations none = f.Plain();
  int coupled_none = -1;
  EXPECT_FALSE(Couple_Free_Intensities(none, f.rows, f.weight, f.residual, {}, &coupled_none));
  EXPECT_EQ(coupled_none, 0);
  EXPECT_FALSE(Couple_Free_Intensities(none, std::vector<float>(3), f.weight, f.residual, f.columns));
  EXPECT_EQ(none.RJAC, f.Plain().RJAC);
}

// The deviations of the free intensities are those of the partition's fixed point: a chain of
// peaks that overlap only their neighbours and a broad one across four of them, on a
// background, with two background parameters. The partition is run to its end in the test,
// from counts moved point by point and from the background moved by each parameter: central
// differences of the intensities it ends at give the variance from the points' variances and
// the parameters' covariance. An intensity given by another (the same column twice) has none.
TEST(Free_Intensity_Coupling, VariancesAreThoseOfThePartitionsEnd) {
  constexpr int npts = 100, np = 2;
  std::vector<Free_Intensity_Column> columns;
  auto peak = [&](double centre, double width, double height) {
    Free_Intensity_Column col;
    col.Pattern = 1;
    for (int i = 0; i < npts; ++i) {
      const double z = (i - centre) / width;
      if (std::abs(z) > 2.5) continue;
      col.At.push_back(i + 1);
      col.Counts.push_back(static_cast<float>(height * std::exp(-z * z)));
    }
    return col;
  };
  columns.push_back(peak(50.0, 10.0, 30.0));
  for (int c = 0; c < 7; ++c) columns.push_back(peak(10.0 + 12.0 * c, 3.5, 80.0 + 15.0 * c));
  const std::size_t nc = columns.size();
  std::vector<float> rows(npts * np), weight(npts);
  std::vector<double> back(npts);
  for (int i = 0; i < npts; ++i) {
    back[i] = 60.0 + 0.2 * i;
    rows[i * np] = 1.0f;                                   // a flat background
    rows[i * np + 1] = static_cast<float>(i / 100.0);      // a sloping one
  }
  std::vector<double> T(nc, 0.0), y(back);
  for (std::size_t c = 0; c < nc; ++c)
    for (std::size_t k = 0; k < columns[c].At.size(); ++k) {
      T[c] += columns[c].Counts[k];
      y[columns[c].At[k] - 1] += columns[c].Counts[k];
    }
  for (int i = 0; i < npts; ++i) weight[i] = static_cast<float>(1.0 / y[i]);

  // The partition's passes from `start` to their end, with observed counts yy over background bb.
  auto partition = [&](const std::vector<double>& yy, const std::vector<double>& bb, std::vector<double> t) {
    for (int pass = 0; pass < 200000; ++pass) {
      std::vector<double> n(npts, 0.0);
      for (std::size_t c = 0; c < nc; ++c)
        for (std::size_t k = 0; k < columns[c].At.size(); ++k) n[columns[c].At[k] - 1] += t[c] / T[c] * columns[c].Counts[k];
      double change = 0.0;
      std::vector<double> next(nc, 0.0);
      for (std::size_t c = 0; c < nc; ++c) {
        for (std::size_t k = 0; k < columns[c].At.size(); ++k) {
          const int i = columns[c].At[k] - 1;
          next[c] += t[c] / T[c] * columns[c].Counts[k] * (yy[i] - bb[i]) / n[i];
        }
        change = std::max(change, std::abs(next[c] - t[c]) / T[c]);
      }
      t = next;
      if (change < 1.0e-14) break;
    }
    return t;
  };
  ASSERT_NEAR(partition(y, back, T)[3], T[3], 1.0e-9 * T[3]);
  const double h = 0.5;
  std::vector<double> own(nc, 0.0);
  for (int i = 0; i < npts; ++i) {
    std::vector<double> up(y), down(y);
    up[i] += h;
    down[i] -= h;
    const std::vector<double> a = partition(up, back, T), b = partition(down, back, T);
    for (std::size_t c = 0; c < nc; ++c) {
      const double du = (a[c] - b[c]) / (2.0 * h * T[c]);
      own[c] += du * du / weight[i];
    }
  }
  std::vector<std::vector<double>> follow(nc, std::vector<double>(np, 0.0));
  for (int k = 0; k < np; ++k) {
    const double hp = 0.05;
    std::vector<double> up(back), down(back);
    for (int i = 0; i < npts; ++i) {
      up[i] += hp * rows[i * np + k];
      down[i] -= hp * rows[i * np + k];
    }
    const std::vector<double> a = partition(y, up, T), b = partition(y, down, T);
    for (std::size_t c = 0; c < nc; ++c) follow[c][k] = (a[c] - b[c]) / (2.0 * hp * T[c]);
  }

  Free_Intensity_Terms terms;
  ASSERT_TRUE(Free_Intensity_Share_Terms(rows, weight, columns, np, terms));
  // A covariance of the two parameters, as the solved equations hold it.
  Normal_Equations cov;
  cov.Clear(np);
  cov.A(1, 1) = 4.0f;
  cov.A(2, 2) = 30.0f;
  cov.A(1, 2) = cov.A(2, 1) = -9.0f;
  const float chi2 = 1.7f;
  for (std::size_t c = 0; c < nc; ++c) {
    double f = 0.0;
    for (int k = 0; k < np; ++k)
      for (int kk = 0; kk < np; ++kk) f += follow[c][k] * cov.A(k + 1, kk + 1) * follow[c][kk];
    const double expected = chi2 * own[c] + f;
    EXPECT_NEAR(Free_Intensity_Variance(terms, c, cov, chi2), expected, 2.0e-3 * expected) << "column " << c;
    EXPECT_NEAR(terms.Own[c], own[c], 1.0e-3 * own[c]) << "column " << c;
    for (int k = 0; k < np; ++k)
      EXPECT_NEAR(terms.Rows[c * np + k], follow[c][k], 1.0e-3 * std::abs(follow[c][k]) + 1.0e-9) << "column " << c << ", parameter " << k + 1;
  }

  std::vector<Free_Intensity_Column> twice = columns;
  twice.push_back(columns[3]);
  Free_Intensity_Terms t2;
  ASSERT_TRUE(Free_Intensity_Share_Terms(rows, weight, twice, np, t2));
  EXPECT_EQ(Free_Intensity_Variance(t2, twice.size() - 1, cov, chi2), 0.0);
}


// A plain reference: the Lawson-Hanson active-set NNLS on the dense normal equations
// (A x = b, A = G'WG, b = G'Wt), one variable released at a time.
std::vector<double> Lawson_Hanson(const std::vector<std::vector<double>>& A, const std::vector<double>& b) {
  const std::size_t n = b.size();
  std::vector<double> x(n, 0.0);
  std::vector<char> free(n, 0);
  auto gradient = [&](const std::vector<double>& v, std::size_t j) {
    double s = b[j];
    for (std::size_t k = 0; k < n; ++k) s -= A[j][k] * v[k];
    return s;   // the negative gradient
  };
  auto solve_free = [&]() {
    std::vector<std::size_t> f;
    for (std::size_t j = 0; j < n; ++j)
      if (free[j]) f.push_back(j);
    std::vector<std::vector<double>> m(f.size(), std::vector<double>(f.size()));
    std::vector<double> r(f.size());
    for (std::size_t a = 0; a < f.size(); ++a) {
      r[a] = b[f[a]];
      for (std::size_t c = 0; c < f.size(); ++c) m[a][c] = A[f[a]][f[c]];
    }
    std::vector<double> z(n, 0.0);
    if (!f.empty()) {
      const std::vector<double> zf = Dense_Solve(m, r);
      for (std::size_t a = 0; a < f.size(); ++a) z[f[a]] = zf[a];
    }
    return z;
  };
  for (int outer = 0; outer < 10 * static_cast<int>(n); ++outer) {
    std::size_t best = n;
    double wmax = 1.0e-10;
    for (std::size_t j = 0; j < n; ++j)
      if (!free[j] && gradient(x, j) > wmax) {
        wmax = gradient(x, j);
        best = j;
      }
    if (best == n) break;
    free[best] = 1;
    for (;;) {
      const std::vector<double> z = solve_free();
      bool feasible = true;
      for (std::size_t j = 0; j < n; ++j)
        if (free[j] && z[j] <= 0.0) feasible = false;
      if (feasible) {
        x = z;
        break;
      }
      double alpha = 1.0;
      for (std::size_t j = 0; j < n; ++j)
        if (free[j] && z[j] <= 0.0) alpha = std::min(alpha, x[j] / (x[j] - z[j]));
      for (std::size_t j = 0; j < n; ++j) {
        x[j] += alpha * (z[j] - x[j]);
        if (free[j] && x[j] <= 1.0e-14) {
          x[j] = 0.0;
          free[j] = 0;
        }
      }
    }
  }
  return x;
}

// The non-negative least-squares intensities of a pattern of 40 overlapping peaks, a third of
// them absent in the truth and the counts noisy (so that the unconstrained solution makes
// some negative), from several starts: those of the plain reference, to the precision of the
// sums, with the weighted residual no higher; a column given by another (a reflection and its
// copy) keeps nothing and loses nothing.
TEST(Free_Intensity_Coupling, NonNegativeIntensitiesAreTheLeastSquaresOnes) {
  constexpr int npts = 400, nc = 40;
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<Free_Intensity_Column> columns;
  std::vector<float> weight(npts);
  std::vector<double> truth(nc), target(npts, 0.0);
  for (int c = 0; c < nc; ++c) {
    Free_Intensity_Column col;
    col.Pattern = 1;
    const double centre = 10.0 + 9.5 * c + 3.0 * std::sin(c), width = 4.0 + 0.05 * c;
    for (int i = 0; i < npts; ++i) {
      const double z = (i - centre) / width;
      if (std::abs(z) > 4.0) continue;
      col.At.push_back(i + 1);
      col.Counts.push_back(static_cast<float>(std::exp(-z * z)));
    }
    columns.push_back(col);
    truth[c] = c % 3 == 1 ? 0.0 : 200.0 + 50.0 * std::cos(c);
  }
  for (int i = 0; i < npts; ++i) {
    double y = 100.0;
    for (int c = 0; c < nc; ++c)
      for (std::size_t k = 0; k < columns[c].At.size(); ++k)
        if (columns[c].At[k] == i + 1) y += truth[c] * columns[c].Counts[k];
    const double obs = y + std::sqrt(y) * noise(gen);
    weight[i] = static_cast<float>(1.0 / y);
    target[i] = obs - 100.0;
  }
  // The reference on the dense equations.
  std::vector<std::vector<double>> A(nc, std::vector<double>(nc, 0.0));
  std::vector<double> b(nc, 0.0);
  auto G = [&](int i, int c) {
    for (std::size_t k = 0; k < columns[c].At.size(); ++k)
      if (columns[c].At[k] == i + 1) return static_cast<double>(columns[c].Counts[k]);
    return 0.0;
  };
  for (int i = 0; i < npts; ++i)
    for (int c = 0; c < nc; ++c) {
      const double gc = G(i, c);
      if (gc == 0.0) continue;
      b[c] += weight[i] * gc * target[i];
      for (int d = 0; d < nc; ++d) A[c][d] += weight[i] * gc * G(i, d);
    }
  const std::vector<double> ref = Lawson_Hanson(A, b);
  auto residual = [&](const std::vector<double>& v) {
    double s = 0.0;
    for (int i = 0; i < npts; ++i) {
      double m = 0.0;
      for (int c = 0; c < nc; ++c) m += v[c] * G(i, c);
      s += weight[i] * (target[i] - m) * (target[i] - m);
    }
    return s;
  };
  int zeros = 0;
  for (double v : ref) zeros += v == 0.0;
  ASSERT_GE(zeros, 3);   // the bounds matter
  const std::vector<std::vector<double>> starts = {std::vector<double>(nc, 1.0), truth, std::vector<double>(nc, 0.0), ref};
  for (std::size_t s = 0; s < starts.size(); ++s) {
    SCOPED_TRACE("start " + std::to_string(s));
    const Free_Intensity_Solution sol = Nonnegative_Free_Intensities(weight, target, columns, starts[s]);
    ASSERT_TRUE(sol.Optimal);
    ASSERT_EQ(sol.Value.size(), static_cast<std::size_t>(nc));
    for (int c = 0; c < nc; ++c) {
      EXPECT_GE(sol.Value[c], 0.0);
      EXPECT_NEAR(sol.Value[c], ref[c], 1.0e-6 * (1.0 + ref[c])) << "column " << c;
    }
    EXPECT_LE(residual(sol.Value), residual(ref) * (1.0 + 1.0e-12));
  }
  // A copy of a column: the two together take the intensity of one.
  std::vector<Free_Intensity_Column> twice = columns;
  twice.push_back(columns[5]);
  const Free_Intensity_Solution dup = Nonnegative_Free_Intensities(weight, target, twice, std::vector<double>(nc + 1, 1.0));
  ASSERT_TRUE(dup.Optimal);
  EXPECT_NEAR(dup.Value[5] + dup.Value[nc], ref[5], 1.0e-6 * (1.0 + ref[5]));
  // A near copy (its counts off by a part in 1e5, so that the factoring finds it given by
  // the others, where the rounding decides the sign of its gradient) and the weak tail of a
  // peak beyond the points: the exchanges end, and the sum is that of the reference.
  std::vector<Free_Intensity_Column> near = columns;
  Free_Intensity_Column copy = columns[7];
  for (std::size_t k = 0; k < copy.Counts.size(); ++k) copy.Counts[k] *= 1.0f + 1.0e-5f * static_cast<float>(k % 3);
  near.push_back(copy);
  Free_Intensity_Column tail;
  for (int i = npts - 6; i < npts; ++i) {
    tail.At.push_back(i + 1);
    tail.Counts.push_back(static_cast<float>(1.0e-3 * std::exp(-0.5 * (npts + 20 - i))));
  }
  near.push_back(tail);
  const Free_Intensity_Solution ill = Nonnegative_Free_Intensities(weight, target, near, std::vector<double>(nc + 2, 1.0));
  EXPECT_TRUE(ill.Optimal);
  EXPECT_LT(ill.Iterations, 100);
  std::vector<double> v(ill.Value.begin(), ill.Value.begin() + nc);
  v[7] += ill.Value[nc];   // the copy's counts are the column's, to a part in 1e5
  EXPECT_LE(residual(v), residual(ref) * (1.0 + 1.0e-4));
  // Nothing in the equations: nothing to solve, the values kept.
  const Free_Intensity_Solution none = Nonnegative_Free_Intensities(std::vector<float>(npts, 0.0f), target, columns, starts[1]);
  EXPECT_TRUE(none.Optimal);
  EXPECT_EQ(none.Value, truth);
}

}  // namespace
}  // namespace rivano
