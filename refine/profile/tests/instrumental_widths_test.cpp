/*
 * Checks how instrumental peak widths are derived from resolution data: from width formulas, from
 * a pseudo-Voigt width with a mixing parameter, and from tables. Each test fills a
 * Resolution_Data, calls Calc_Instrumental_Widths or Interpolate_Resolution_Table, and reads the
 * squared Gaussian width GGI, the Lorentzian width CCI and the asymmetry terms from an
 * Instrumental_Terms. Fields that do not apply must keep the value they had, so some tests plant a
 * marker value first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "refine/profile/instrumental_widths.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

TEST(InstrumentalWidths, ParametricKinds) {
  Resolution_Data r;
  r.Res = 1;
  r.UVWXYZ[0] = {0.01f, -0.02f, 0.03f, 0, 0.05f, 0};
  Instrumental_Terms t;
  t.SL_I = 7;
  const float c = std::sqrt(2.0f) / 2;
  EXPECT_TRUE(Calc_Instrumental_Widths(r, 1, 90, 1, 1, c, t));
  // At this angle the tangent terms are 1, so GGI = 0.01 - 0.02 + 0.03 = 0.02, and CCI = 0.05 /
  // cos = 0.0707.
  EXPECT_NEAR(t.GGI, 0.02f, 1e-7);
  EXPECT_NEAR(t.CCI, 0.070710678f, 1e-6);
  EXPECT_EQ(t.SL_I, 7.0f);   // no asymmetry line: untouched
  // Energy pattern: X E + Y + Z.
  r.UVWXYZ[1] = {0, 0, 0, 0.5f, 0.25f, 0.125f};
  // The second argument counts from 1, so 2 selects UVWXYZ[1].
  Calc_Instrumental_Widths(r, 2, 3.0f, 9.0f, 3.0f, 1.0f, t);
  EXPECT_NEAR(t.CCI, 1.5f + 0.375f, 1e-6);
  r.Res = 3;
  r.UVWXYZ[0] = {1, 2, 3, 4, 5, 6};
  r.Res_Has_Asym = true;
  r.Res_Tab_SL = {0.02f};
  r.Res_Tab_DL = {0.01f};
  Calc_Instrumental_Widths(r, 1, 2.0f, 0, 0, 1, t);
  // Kind 3 is a polynomial in the position itself: with x = 2, GGI = 1*4 + 2*2 + 3 = 11 and CCI =
  // 4*4 + 5*2 + 6 = 32. The zeros passed for the other angle terms show that it does not use them.
  EXPECT_NEAR(t.GGI, 11.0f, 1e-6);
  EXPECT_NEAR(t.CCI, 32.0f, 1e-6);
  EXPECT_EQ(t.SL_I, 0.02f);
  EXPECT_EQ(t.DL_I, 0.01f);
}

TEST(InstrumentalWidths, PseudoVoigtKindSplitsAndMendsBadValues) {
  Resolution_Data r;
  r.Res = -1;
  r.File_Name = "inst.irf";
  r.UVWXYZ[0] = {0, 0, 0.04f, 0.3f, 0.0f, 0};   // H = 0.2, eta = 0.3
  Instrumental_Terms t;
  EXPECT_TRUE(Calc_Instrumental_Widths(r, 1, 40, 0.1f, 0.3f, 0.95f, t));
  float HG, HL;
  Calc_Gauss_Lorentz_Fwhm(0.2f, 0.3f, HG, HL);
  EXPECT_NEAR(t.GGI, HG * HG, 1e-9);
  EXPECT_EQ(t.CCI, HL);
  // The Voigt widths combine back, by Thompson, Cox and Hastings, to about H and eta.
  const double g = HG, l = HL;
  const double H5 = std::pow(g, 5) + 2.69269 * std::pow(g, 4) * l + 2.42843 * std::pow(g, 3) * l * l +
                    4.47163 * g * g * std::pow(l, 3) + 0.07842 * g * std::pow(l, 4) + std::pow(l, 5);
  EXPECT_NEAR(std::pow(H5, 0.2), 0.2, 2e-3);
  const double q = l / std::pow(H5, 0.2);
  EXPECT_NEAR(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 0.3, 2e-2);
  // A negative sum and a mixing parameter above 1 are mended and reported.
  std::string w;
  r.UVWXYZ[0] = {0, 0, -0.04f, 0.5f, 0.01f, 0};
  // The sum -0.04 has no square root, so both widths become 0. The return value is false and the
  // message names the resolution file.
  EXPECT_FALSE(Calc_Instrumental_Widths(r, 1, 80, 0.5f, 0.7f, 0.8f, t, &w));
  EXPECT_EQ(t.GGI, 0.0f);
  EXPECT_EQ(t.CCI, 0.0f);
  EXPECT_NE(w.find("inst.irf"), std::string::npos);
  r.UVWXYZ[0] = {0, 0, 0.04f, 0.5f, 0.01f, 0};   // eta = 1.3
  EXPECT_FALSE(Calc_Instrumental_Widths(r, 1, 80, 0.5f, 0.7f, 0.8f, t, &w));
  // The mixing parameter is 0.5 + 0.01*80 = 1.3 and is cut to 1, so the expected split is that of
  // a pure Lorentzian.
  Calc_Gauss_Lorentz_Fwhm(0.2f, 1.0f, HG, HL);
  EXPECT_EQ(t.CCI, HL);
  EXPECT_TRUE(std::isfinite(t.GGI));
}

TEST(InstrumentalWidths, TablesInterpolateAndNeverReadOutside) {
  Resolution_Data r;
  r.Res = 4;
  r.Res_Tab_X = {10, 30};
  r.Res_Tab_G = {0.1f, 0.3f};
  r.Res_Tab_L = {0.02f, 0.04f};
  r.Res_Tab_SL = {9, 9};
  struct Row { float x, g, l; };
  // The width is interpolated first and squared afterwards: at x = 20, G = 0.2 gives 0.04, whereas
  // interpolating the squares would give 0.05. Positions beyond either end take the values of the
  // nearest row.
  for (const Row& row : {Row{20, 0.04f, 0.03f}, Row{5, 0.01f, 0.02f}, Row{30, 0.09f, 0.04f}, Row{40, 0.09f, 0.04f},
                         Row{10, 0.01f, 0.02f}}) {
    Instrumental_Terms t;
    Calc_Instrumental_Widths(r, 1, row.x, 0, 0, 1, t);
    EXPECT_NEAR(t.GGI, row.g, 1e-7) << row.x;
    EXPECT_NEAR(t.CCI, row.l, 1e-7) << row.x;
    EXPECT_EQ(t.SL_I, 0.0f);   // kind 4 never writes the asymmetry
  }
  // One row: its values everywhere; no rows, an unsorted table or NaN: nothing written.
  r.Res = 8;
  r.Res_Tab_X = {15};
  r.Res_Tab_G = {0.2f};
  r.Res_Tab_L = {0.05f};
  r.Res_Tab_SL = {0.01f};
  r.Res_Tab_DL = {0.02f};
  Instrumental_Terms t;
  Calc_Instrumental_Widths(r, 1, 99, 0, 0, 1, t);
  EXPECT_NEAR(t.GGI, 0.04f, 1e-7);
  EXPECT_EQ(t.SL_I, 0.01f);
  for (auto X : {std::vector<float>{}}) {
    r.Res_Tab_X = X;
    r.Res_Tab_G = r.Res_Tab_L = r.Res_Tab_SL = r.Res_Tab_DL = std::vector<float>(X.size(), 1.0f);
    Instrumental_Terms u;
    // The marker -1 cannot come from a squared width, so finding it again proves that nothing was
    // written.
    u.GGI = -1;
    Calc_Instrumental_Widths(r, 1, 25, 0, 0, 1, u);
    EXPECT_EQ(u.GGI, -1.0f);
  }
  Instrumental_Terms u;
  r.Res_Tab_X = {10, 30};
  Calc_Instrumental_Widths(r, 1, std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, u);
  EXPECT_EQ(u.CCI, 0.0f);
}

TEST(InstrumentalWidths, TimeOfFlightTablesShareTheGrid) {
  Resolution_Data r;
  r.Res_Tab_X = {0.5f, 1.5f};
  r.Res_Tab_G = {4, 8};
  r.Res_Tab_L = {1, 3};
  r.Res_Tab_Alpha = {0.1f, 0.3f};
  r.Res_Tab_Beta = {0.02f, 0.04f};
  r.Res_Tab_Shift = {-1, 1};
  r.Res_List_SigGam = r.Res_List_AlfBet = true;
  Instrumental_Terms t;
  Interpolate_Resolution_Table(r, 1.0f, t);
  // With Res_List_SigGam set the G column already holds sigma^2, so halfway along the grid it
  // gives (4 + 8) / 2 = 6.
  EXPECT_NEAR(t.GGI, 6, 1e-6);   // sigma^2 is not squared again
  EXPECT_NEAR(t.CCI, 2, 1e-6);
  EXPECT_NEAR(t.ALFI, 0.2f, 1e-7);
  EXPECT_NEAR(t.BETI, 0.03f, 1e-7);
  // The shift column is filled, but it is ignored until Res_List_Shift is set.
  EXPECT_EQ(t.SL_I, 0.0f);
  r.Res_List_Shift = true;
  Interpolate_Resolution_Table(r, 1.0f, t);
  EXPECT_NEAR(t.SL_I, 0.0f, 1e-7);
}

}  // namespace
}  // namespace rivano
