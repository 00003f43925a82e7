/*
 * Checks how Set_Cell_From_Params turns three lengths and three angles into volumes, a reciprocal
 * cell, metric tensors and axis matrices, using hand-worked cells and, for a triclinic one,
 * identities between the results. Failure is read from the shared Metrics_Error and
 * Metrics_Error_Message, so a check of them has to follow the call it is about before another call
 * replaces their state. The functions that take bare arrays are held to the values the setter
 * stored.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/cell/cell_maths.h"
#include "lib/cell/cell_types.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// The tolerance is absolute, so callers scale it to the entries: 1e-5 for entries near 25, 1e-7
// for entries near 0.04.
void Expect_Mat_Near(const Mat3f& a, const Mat3f& b, float tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

Mat3f Diag(float d) {
  Mat3f m{};
  m[0][0] = m[1][1] = m[2][2] = d;
  return m;
}

TEST(CellSetter, CubicCellFrameA) {
  Cell_Type c;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c, 'A');
  EXPECT_FALSE(Metrics_Error);
  // A cube of edge 5 has volume 125 and reciprocal volume 1/125 = 0.008; GD then holds 5 * 5 = 25
  // on its diagonal and GR 1/25 = 0.04.
  EXPECT_NEAR(c.Direct_Volume, 125.0f, 1e-4);
  EXPECT_NEAR(c.Recip_Volume, 0.008f, 1e-8);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.Recip_Lengths[i], 0.2f, 1e-7);
    EXPECT_NEAR(c.Recip_Angles[i], 90.0f, 1e-5);
  }
  Expect_Mat_Near(c.GD, Diag(25), 1e-5f);
  Expect_Mat_Near(c.GR, Diag(0.04f), 1e-7f);
  Expect_Mat_Near(c.Cr_Orth_cel, Diag(5), 1e-5f);
  Expect_Mat_Near(c.Orth_Cr_cel, Diag(0.2f), 1e-7f);
  // The expected 0.2 is 1/5, so BL_M carries no factor of 2 pi.
  Expect_Mat_Near(c.BL_M, Diag(0.2f), 1e-7f);
  Expect_Mat_Near(c.BL_Minv, Diag(5), 1e-5f);
  EXPECT_EQ(c.Cartesian_Frame, 'A');
}

TEST(CellSetter, SmallAnglesStandForNinety) {
  Cell_Type c0, c1;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c0, 'A');
  Set_Cell_From_Params({5, 5, 5}, {0, 0, 0}, c1, 'A');
  EXPECT_FALSE(Metrics_Error);
  // Exact equality, without a tolerance: zero angles must go through the same arithmetic as angles
  // given as 90.
  EXPECT_EQ(c1.Angles, c0.Angles);
  EXPECT_EQ(c1.GD, c0.GD);
  EXPECT_EQ(c1.Cr_Orth_cel, c0.Cr_Orth_cel);
  EXPECT_EQ(c1.Direct_Volume, c0.Direct_Volume);

  Cell_Type c2;
  // -3 is replaced by 90 while 2.0e-5 is kept, so the cut-off lies below 2.0e-5 degrees.
  Set_Cell_From_Params({5, 5, 5}, {-3, 90, 2.0e-5f}, c2, 'A');
  EXPECT_EQ(c2.Angles[0], 90.0f);
  EXPECT_EQ(c2.Angles[2], 2.0e-5f);
}

TEST(CellSetter, TriclinicCellBothFrames) {
  Cell_Type a, c;
  Set_Cell_From_Params({5.1f, 7.3f, 9.2f}, {81, 97, 104}, a, 'a');
  EXPECT_FALSE(Metrics_Error);
  Set_Cell_From_Params({5.1f, 7.3f, 9.2f}, {81, 97, 104}, c);
  EXPECT_FALSE(Metrics_Error);
  EXPECT_NEAR(a.Direct_Volume, 326.986f, 2e-3);
  EXPECT_NEAR(c.Direct_Volume, 326.986f, 2e-3);
  EXPECT_EQ(a.Cartesian_Frame, 'a');
  EXPECT_EQ(c.Cartesian_Frame, 'C');
  // The determinant is compared with its sign, so the axes must also come out right-handed.
  EXPECT_NEAR(cell_maths::Determinant3(a.Cr_Orth_cel), a.Direct_Volume, 2e-3);
  EXPECT_NEAR(cell_maths::Determinant3(c.Cr_Orth_cel), c.Direct_Volume, 2e-3);
  // The Busing-Levy matrix does not depend on the frame.
  Expect_Mat_Near(a.BL_M, c.BL_M, 1e-6f);
  // Asserted for the 'C' cell only; the other cell is tied to it through the equality of the two
  // BL_M matrices.
  Expect_Mat_Near(c.BL_M, cell_maths::Transpose(c.Orth_Cr_cel), 1e-7f);
  // GD = C^T C, GR = GD^-1, V * 1/V = 1.
  for (const Cell_Type* cell : {&a, &c}) {
    // A rotation of the Cartesian axes cancels in C^T C, so both frames must give back the same
    // GD.
    Mat3f gd = cell_maths::Mat_Mul(cell_maths::Transpose(cell->Cr_Orth_cel), cell->Cr_Orth_cel);
    Expect_Mat_Near(gd, cell->GD, 1e-3f);
    Mat3f id = cell_maths::Mat_Mul(cell->GD, cell->GR);
    Expect_Mat_Near(id, Diag(1), 1e-5f);
    EXPECT_NEAR(cell->Direct_Volume * cell->Recip_Volume, 1.0f, 1e-6);
  }
  // Reference values (numpy, double precision).
  EXPECT_NEAR(a.Recip_Lengths[0], 0.2028623f, 2e-6);
  EXPECT_NEAR(a.Recip_Angles[2], 76.8601f, 2e-3);
}

TEST(CellSetter, StandardDeviationsNeedBothArrays) {
  Cell_Type c;
  c.Param_Codes = {1, 2, 3, 4, 5, 6};
  Vec3f sl{0.01f, 0.02f, 0.03f}, sa{0.1f, 0.2f, 0.3f};
  Set_Cell_From_Params({5, 6, 7}, {90, 100, 90}, c, 'A', &sl, &sa);
  EXPECT_EQ(c.Lengths_Std, sl);
  EXPECT_EQ(c.Angles_Std, sa);
  EXPECT_EQ(c.Param_Codes[5], 6);  // kept when deviations are given
  // One null pointer is enough to drop both sets of deviations and to zero the parameter codes set
  // earlier.
  Set_Cell_From_Params({5, 6, 7}, {90, 100, 90}, c, 'A', &sl, nullptr);
  EXPECT_EQ(c.Lengths_Std, Vec3f{});
  EXPECT_EQ(c.Angles_Std, Vec3f{});
  for (int k : c.Param_Codes) EXPECT_EQ(k, 0);
}

TEST(CellSetter, BadCellsAreReported) {
  struct Case {
    Vec3f len, ang;
  };
  const Case bad[] = {
      {{0, 5, 5}, {90, 90, 90}},      // zero length: singular matrix
      {{5, 5, 5}, {180, 90, 90}},     // a sine of zero
      {{5, 5, 5}, {90, 180, 90}},
      {{5, 5, 5}, {90, 90, 180}},
      {{5, 5, 5}, {90, 90, 200}},
      {{5, 5, 5}, {90, NAN, 90}},
  };
  for (const auto& b : bad) {
    Cell_Type c;
    Set_Cell_From_Params(b.len, b.ang, c, 'A');
    EXPECT_TRUE(Metrics_Error) << b.len[0] << " " << b.ang[0] << " " << b.ang[1] << " " << b.ang[2];
    EXPECT_EQ(Metrics_Error_Message, ftext::Fixed(" Bad cell parameters ", 150));
    EXPECT_TRUE(std::isfinite(c.GD[0][0]));  // the derived matrices were not touched
  }
  // A good set after a failed one clears the error.
  Cell_Type c;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c, 'A');
  EXPECT_FALSE(Metrics_Error);
  EXPECT_EQ(Metrics_Error_Message, std::string(150, ' '));
}

TEST(CellSetter, FailureKeepsPreviousMetrics) {
  Cell_Type c;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c, 'A');
  Mat3f gd = c.GD, bl = c.BL_M;
  // The new lengths are stored although the call fails, while GD and BL_M still describe the cube
  // of edge 5. Metrics_Error therefore has to be checked before the record is used.
  Set_Cell_From_Params({0, 6, 7}, {90, 90, 90}, c, 'A');
  EXPECT_TRUE(Metrics_Error);
  EXPECT_EQ(c.Lengths, (Vec3f{0, 6, 7}));
  EXPECT_EQ(c.GD, gd);
  EXPECT_EQ(c.BL_M, bl);
}

TEST(CellSetter, BareArrayCalculations) {
  Vec3f len{5.1f, 7.3f, 9.2f}, ang{81, 97, 104};
  Cell_Type c;
  Set_Cell_From_Params(len, ang, c, 'A');
  Mat3f m;
  Calc_Cr_Orth_Matrix(len, ang, m, 'A');
  EXPECT_EQ(m, c.Cr_Orth_cel);
  EXPECT_EQ(Calc_Metric_Tensor(len, ang), c.GD);
  Vec3f rl, ra;
  float v, rv;
  Calc_Reciprocal_Cell(len, ang, rl, ra, v, rv);
  EXPECT_EQ(rl, c.Recip_Lengths);
  EXPECT_EQ(ra, c.Recip_Angles);
  EXPECT_EQ(v, c.Direct_Volume);
  float vol, sv;
  Calc_Volume_And_Sigma(len, ang, {0, 0, 0}, {0, 0, 0}, vol, sv);
  EXPECT_NEAR(vol, 326.986f, 2e-3);
  EXPECT_EQ(sv, 0.0f);
  // With right angles V = 4 * 5 * 6 = 120 and only a uncertain, the deviation is V * sigma(a) / a
  // = 120 * 0.01 / 4 = 0.3.
  Calc_Volume_And_Sigma({4, 5, 6}, {90, 90, 90}, {0.01f, 0, 0}, {0, 0, 0}, vol, sv);
  EXPECT_NEAR(sv, 120.0f * 0.01f / 4.0f, 1e-5);
  // An angle deviation on a 90-degree angle contributes nothing to first order.
  Calc_Volume_And_Sigma({4, 5, 6}, {90, 90, 90}, {0, 0, 0}, {0.5f, 0, 0}, vol, sv);
  // The derivative of V by alpha contains cos(alpha) - cos(beta) * cos(gamma), which is zero here;
  // the tolerance leaves room for rounding in the cosines.
  EXPECT_NEAR(sv, 0.0f, 1e-4);
}

}  // namespace
}  // namespace gemlat
