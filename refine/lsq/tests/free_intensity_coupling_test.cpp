#include "refine/lsq/free_intensity_coupling.h"

#include <gtest/gtest.h>

#include <cmath>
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
// equations; nothing to couple leaves the equations as they were.
TEST(Free_Intensity_Coupling, DependentColumnsAndParametersAndNothingToCouple) {
  const Fixture f;
  std::vector<Free_Intensity_Column> twice = f.columns;
  twice.push_back(f.columns[1]);
  Normal_Equations one = f.Plain(), two = f.Plain();
  ASSERT_TRUE(Couple_Free_Intensities(one, f.rows, f.weight, f.residual, f.columns));
  ASSERT_TRUE(Couple_Free_Intensities(two, f.rows, f.weight, f.residual, twice));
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
  EXPECT_FALSE(Couple_Free_Intensities(none, f.rows, f.weight, f.residual, {}));
  EXPECT_FALSE(Couple_Free_Intensities(none, std::vector<float>(3), f.weight, f.residual, f.columns));
  EXPECT_EQ(none.RJAC, f.Plain().RJAC);
}

}  // namespace
}  // namespace rivano
