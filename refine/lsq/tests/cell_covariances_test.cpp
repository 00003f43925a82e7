/*
 * Checks the conversion of reciprocal-metric coefficients A..F and their covariance matrix into
 * cell edges, angles and standard deviations. The expected numbers come from a separate
 * double-precision path: Coefficients_Of turns a cell into coefficients, Cell_Of turns them back,
 * and Numeric_Sigma propagates a synthetic Covariance through finite differences of Cell_Of.
 * Get_Cell_From_Covariances overwrites both its arguments, so the tests keep copies of the inputs
 * they still need. Matrices are stored by column, with element (i, j) at i + 6 * j. The last test
 * goes through the shared control-file model and resets it afterwards.
 */
#include "refine/lsq/cell_covariances.h"

#include <gtest/gtest.h>

#include <cmath>

#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// Degrees per radian: dividing by it prepares an angle for cos and sin, multiplying turns an acos
// result back into degrees.
constexpr double kDeg = 180.0 / 3.14159265358979324;
using D6 = std::array<double, 6>;

// Coefficients A..F of a cell (the reciprocal metric: A = a*^2, D = 2 b* c* cos alpha*, ...).
D6 Coefficients_Of(const D6& cell) {
  const double ca = std::cos(cell[3] / kDeg), cb = std::cos(cell[4] / kDeg), cg = std::cos(cell[5] / kDeg);
  const double sa = std::sin(cell[3] / kDeg), sb = std::sin(cell[4] / kDeg), sg = std::sin(cell[5] / kDeg);
  // The cell volume; each reciprocal edge below is the area of the opposite face divided by it.
  // For a cubic cell of edge 5 that gives 25 / 125 = 0.2, hence A = 0.04.
  const double V = cell[0] * cell[1] * cell[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const double as = cell[1] * cell[2] * sa / V, bs = cell[0] * cell[2] * sb / V, cs = cell[0] * cell[1] * sg / V;
  const double cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg), cgs = (ca * cb - cg) / (sa * sb);
  return {as * as, bs * bs, cs * cs, 2 * bs * cs * cas, 2 * as * cs * cbs, 2 * as * bs * cgs};
}

// The reference conversion: invert the reciprocal metric in double precision.
D6 Cell_Of(const D6& p) {
  // D, E and F already carry the factor 2 of the cross terms, so each is halved to fill the two
  // symmetric elements: D joins axes b and c, E joins a and c, F joins a and b.
  const double g[3][3] = {{p[0], p[5] / 2, p[4] / 2}, {p[5] / 2, p[1], p[3] / 2}, {p[4] / 2, p[3] / 2, p[2]}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  double G[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices give the cofactor its sign without a separate (-1)^(i+j). Rows are chosen
      // from j and columns from i, which is the transpose an inverse needs.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      G[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  // The inverse is the direct metric: its diagonal holds squared edges, its other elements the dot
  // products from which the angles follow.
  const double a = std::sqrt(G[0][0]), b = std::sqrt(G[1][1]), c = std::sqrt(G[2][2]);
  return {a, b, c, std::acos(G[1][2] / (b * c)) * kDeg, std::acos(G[0][2] / (a * c)) * kDeg,
          std::acos(G[0][1] / (a * b)) * kDeg};
}

// A covariance with correlations over the refined coefficients (false: row and column 0).
Cell_Matrix Covariance(const D6& p, const std::array<bool, 6>& refined) {
  Cell_Matrix v{};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      if (!refined[static_cast<std::size_t>(i)] || !refined[static_cast<std::size_t>(j)]) continue;
      // Deviations scale with A, not with the coefficient itself, so a coefficient of 0 (an angle
      // of 90) still gets one. They run from 0.2% of A for i = 0 to 0.3% for i = 5.
      const double si = 2e-3 * std::abs(p[0]) * (1 + 0.1 * i), sj = 2e-3 * std::abs(p[0]) * (1 + 0.1 * j);
      // Correlation falls as 0.3 to the power of the index distance: 1 on the diagonal, 0.3 for
      // neighbours, 0.09 two apart.
      v[static_cast<std::size_t>(i + 6 * j)] = static_cast<float>(si * sj * std::pow(0.3, std::abs(i - j)));
    }
  return v;
}

// Standard deviations by propagation through the central-difference Jacobian of Cell_Of.
D6 Numeric_Sigma(const D6& p, const Cell_Matrix& v) {
  double J[6][6];
  for (int k = 0; k < 6; ++k) {
    // The larger of A and the coefficient sets the step, otherwise a zero coefficient would give h
    // = 0 and a division by zero.
    const double h = 1e-7 * std::max(std::abs(p[0]), std::abs(p[static_cast<std::size_t>(k)]));
    D6 a = p, b = p;
    a[static_cast<std::size_t>(k)] += h;
    b[static_cast<std::size_t>(k)] -= h;
    const D6 ca = Cell_Of(a), cb = Cell_Of(b);
    for (int i = 0; i < 6; ++i) J[i][k] = (ca[static_cast<std::size_t>(i)] - cb[static_cast<std::size_t>(i)]) / (2 * h);
  }
  D6 s{};
  for (int i = 0; i < 6; ++i) {
    // The diagonal element i of J v J^T; the clamp below keeps rounding from handing sqrt a small
    // negative number.
    double q = 0;
    for (int k = 0; k < 6; ++k)
      for (int l = 0; l < 6; ++l) q += J[i][k] * v[static_cast<std::size_t>(k + 6 * l)] * J[i][l];
    s[static_cast<std::size_t>(i)] = std::sqrt(std::max(0.0, q));
  }
  return s;
}

TEST(Cell_Covariances, CellAndStandardDeviationsMatchPropagation) {
  struct Case {
    const char* what;
    D6 cell;
    std::array<bool, 6> refined;
  };
  const Case cases[] = {
      {"triclinic", {5.1, 6.3, 7.7, 78.0, 103.5, 111.0}, {true, true, true, true, true, true}},
      {"monoclinic", {5.1, 6.3, 7.7, 90.0, 97.0, 90.0}, {true, true, true, false, true, false}},
      // A refined angle at exactly 90 degrees and one just off it keep their deviations.
      {"monoclinic at 90", {5.1, 6.3, 7.7, 90.0, 90.0, 90.0}, {true, true, true, false, true, false}},
      {"triclinic near 90", {5.1, 6.3, 7.7, 90.00001, 89.99999, 90.0}, {true, true, true, true, true, true}},
      {"orthorhombic", {5.1, 6.3, 7.7, 90.0, 90.0, 90.0}, {true, true, true, false, false, false}},
  };
  for (const Case& cs : cases) {
    // The reference starts from the coefficients after rounding to float, the same numbers the
    // routine receives, so that rounding does not count as a difference.
    const D6 pd = Coefficients_Of(cs.cell);
    std::array<float, 6> p{};
    D6 pf{};
    for (std::size_t i = 0; i < 6; ++i) {
      p[i] = static_cast<float>(pd[i]);
      // The cosine of 90 degrees comes out as a tiny residue in double precision; an unrefined
      // coefficient is set to exactly 0, while a refined one keeps its residue.
      if (!cs.refined[i] && std::abs(p[i]) < 1e-9f) p[i] = 0.0f;
      pf[i] = p[i];
    }
    Cell_Matrix v = Covariance(pf, cs.refined);
    const D6 expect_cell = Cell_Of(pf);
    const D6 expect_sigma = Numeric_Sigma(pf, v);
    Cell_Matrix m = v;
    ASSERT_TRUE(Get_Cell_From_Covariances(m, p, 1.0f)) << cs.what;
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(p[i], expect_cell[i], 2e-5 * std::abs(expect_cell[i])) << cs.what << " value " << i;
      // The absolute 1e-9 is for fixed angles, whose expected deviation is 0 and would leave no
      // tolerance at all.
      EXPECT_NEAR(m[i + 6 * i], expect_sigma[i], 2e-3 * expect_sigma[i] + 1e-9) << cs.what << " sigma " << i;
    }
    if (cs.refined[4]) {
      EXPECT_GT(m[4 + 6 * 4], 1e-3f) << cs.what << ": beta is refined";
    }
    // Off the diagonal the covariances of the coefficients stay; the lower part is never read.
    EXPECT_EQ(m[1 + 6 * 0], v[1 + 6 * 0]);
    // Large numbers in the elements with row above column would spoil the deviations if they were
    // used. The scale of 4 enters as its square root, so the deviations must be exactly twice
    // those in m.
    Cell_Matrix upper = v;
    for (int j = 0; j < 6; ++j)
      for (int i = j + 1; i < 6; ++i) upper[static_cast<std::size_t>(i + 6 * j)] = 1e3f;
    std::array<float, 6> p2{};
    for (std::size_t i = 0; i < 6; ++i) p2[i] = static_cast<float>(pf[i]);
    Get_Cell_From_Covariances(upper, p2, 4.0f);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(upper[i + 6 * i], 2.0f * m[i + 6 * i], 1e-6f * (1 + m[i + 6 * i])) << cs.what;
  }
}

TEST(Cell_Covariances, SymmetricCellsAndFixedCell) {
  // Hexagonal: gamma = 120 from a negative numerator; a and b equal, so a takes b's deviation.
  const D6 hex = Coefficients_Of({3.2, 3.2, 5.1, 90.0, 90.0, 120.0});
  // With gamma* = 60 degrees, F = 2 a* b* cos 60 = A, so the same float is used for A, B and F to
  // keep the symmetry exact.
  std::array<float, 6> p{static_cast<float>(hex[0]), static_cast<float>(hex[0]), static_cast<float>(hex[2]), 0.0f, 0.0f,
                         static_cast<float>(hex[0])};
  D6 pf{};
  for (std::size_t i = 0; i < 6; ++i) pf[i] = p[i];
  const std::array<bool, 6> refined{true, true, true, false, false, true};
  Cell_Matrix m = Covariance(pf, refined);
  const D6 sig = Numeric_Sigma(pf, m);
  Get_Cell_From_Covariances(m, p, 1.0f);
  EXPECT_NEAR(p[5], 120.0f, 1e-4f);
  EXPECT_EQ(p[3], 90.0f);
  EXPECT_EQ(p[4], 90.0f);
  // Covariance gives A and B different deviations, so equality here can only come from b's
  // deviation being used for a; the next check therefore compares with the reference for b.
  EXPECT_EQ(m[0], m[7]);
  EXPECT_NEAR(m[7], sig[1], 2e-3 * sig[1]);

  // Cubic: angles exactly 90 with no deviation.
  const float A = 1.0f / (4.2f * 4.2f);
  std::array<float, 6> cub{A, A, A, 0.0f, 0.0f, 0.0f};
  Cell_Matrix mc = Covariance({A, A, A, 0, 0, 0}, {true, true, true, false, false, false});
  Get_Cell_From_Covariances(mc, cub, 1.0f);
  EXPECT_NEAR(cub[0], 4.2f, 1e-5f);
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(cub[i], 90.0f);
    EXPECT_EQ(mc[i + 6 * i], 0.0f);
  }

  // Not refined: zero matrix, zero deviations, the cell from the current coefficients.
  Normal_Equations ne;
  ne.Clear(3);
  // Ones everywhere would show up in the result if terms with parameter number 0 still read the
  // matrix.
  for (float& x : ne.RJAC) x = 1.0f;
  std::array<Refined_Term, 6> rv{};
  for (std::size_t i = 0; i < 3; ++i) rv[i] = {A, 0, 1.0f};
  Cell_Matrix out{};
  std::array<float, 6> cell{};
  EXPECT_TRUE(Get_Cell_Covariances(rv, ne, out, cell));
  for (float x : out) EXPECT_EQ(x, 0.0f);
  EXPECT_NEAR(cell[2], 4.2f, 1e-5f);
  // Refined through one parameter with multipliers: element (i, j) = m_i m_j RJAC.
  ne.A(2, 2) = 4e-8f;
  rv[0] = {A, 2, 1.0f};
  rv[1] = {A, 2, 1.0f};
  rv[2] = {A, 2, 0.5f};
  Get_Cell_Covariances(rv, ne, out, cell);
  // Both multipliers are 1, giving 4e-8; the next element has 0.5 * 1 * 4e-8 = 2e-8.
  EXPECT_FLOAT_EQ(out[1 + 6 * 0], 4e-8f);
  EXPECT_FLOAT_EQ(out[2 + 6 * 0], 2e-8f);
  EXPECT_GT(out[0], 0.0f);

  // No lattice: nothing divides, everything is 0.
  std::array<float, 6> none{};
  Cell_Matrix z{};
  z[0] = 1.0f;
  EXPECT_FALSE(Get_Cell_From_Covariances(z, none, 1.0f));
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(none[i], 0.0f);
    EXPECT_EQ(z[i + 6 * i], 0.0f);
  }
  // Only element 0 is non-zero, at (2e-3)^2, so the result is sqrt(4 * 4e-6) = 4e-3.
  EXPECT_FLOAT_EQ(Quadratic_Form_Sigma(Covariance({1, 1, 1, 1, 1, 1}, {true, false, false, false, false, false}),
                                       {1, 0, 0, 0, 0, 0}, 4.0f),
                  2.0f * 2e-3f);
}

// From the control-file model: the phase's slots 6-11 in the pattern.
TEST(Cell_Covariances, FromTheControlFileModel) {
  Init_Phase_Pattern_Defaults();
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.Size_For(2);
  const float A = 1.0f / 25.0f;
  // The three coefficients share parameter 1 with multiplier 1, so the cell stays cubic with an
  // edge of 5 and A, B and C are fully correlated.
  for (int s = 6; s <= 8; ++s) {
    pp.V(2, s, 2) = A;
    pp.N(2, s, 2) = 1;
    pp.C(2, s, 2) = 1.0f;
  }
  Normal_Equations ne;
  ne.Clear(1);
  ne.A(1, 1) = 1e-10f;
  Cell_Matrix cov{};
  std::array<float, 6> cell{};
  EXPECT_TRUE(Get_Cell_Covariances(2, cov, cell, 2, ne));
  EXPECT_NEAR(cell[0], 5.0f, 1e-5f);
  EXPECT_NEAR(cell[5], 90.0f, 1e-5f);
  // a = A^(-1/2): sigma(a) = sigma(A) / (2 A^(3/2)).
  EXPECT_NEAR(cov[0], 1e-5f / (2.0f * std::pow(A, 1.5f)), 1e-6f);
  EXPECT_FLOAT_EQ(cov[1], 1e-10f);
  EXPECT_FALSE(Get_Cell_Covariances(3, cov, cell, 2, ne));   // no such pattern: no lattice
  // The model is global; resetting it keeps these slots out of later tests.
  Init_Phase_Pattern_Defaults();
}

}  // namespace
}  // namespace rivano
