// The flipping ratio of one reflection: a centrosymmetric one-atom case against the
// published form R = (1 + 2 p+ q^2 g + q^2 g^2) / (1 - 2 p- q^2 g + q^2 g^2), g = FM/FN; and
// its derivatives with respect to FM (through the extinction factors too) and to y+, y-,
// y_sf against central differences, the factors taken from the extinction of flipping ratios.
#include <gtest/gtest.h>

#include <cmath>

#include "refine/spin/flipping_extinction.h"
#include "refine/spin/flipping_ratio.h"

namespace rivano {
namespace {

TEST(Flipping_Ratio, CentrosymmetricOneAtomFormula) {
  struct Case {
    float fn, fm, q2, pp, pm;
  } cases[] = {{0.58f, 0.12f, 1.0f, 0.98f, 0.97f}, {0.58f, -0.3f, 0.64f, 0.95f, 0.95f}, {1.2f, 0.05f, 0.3f, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    Flipping_Ratio_Input in;
    in.FN_re = c.fn;
    in.FM_re = c.fm;
    in.Q2 = c.q2;
    in.P_Plus = c.pp;
    in.P_Minus = c.pm;
    const double g = static_cast<double>(c.fm) / c.fn;
    const double expected = (1 + 2 * c.pp * c.q2 * g + c.q2 * g * g) / (1 - 2 * c.pm * c.q2 * g + c.q2 * g * g);
    EXPECT_NEAR(Calc_Flipping_Ratio(in).R, expected, 1e-6 * expected) << c.fm;
  }
  // No magnetic part: R = 1 whatever the polarisations.
  Flipping_Ratio_Input in;
  in.FN_re = 0.7f;
  in.Q2 = 0.8f;
  in.P_Plus = 0.9f;
  in.P_Minus = 0.6f;
  EXPECT_EQ(Calc_Flipping_Ratio(in).R, 1.0);
}

// The ratio with the extinction factors of the reflection, as a function of FM.
double Ratio(Flipping_Ratio_Input in, Flipping_Extinction_Input ext) {
  ext.FN_re = in.FN_re;
  ext.FN_im = in.FN_im;
  ext.FM_re = in.FM_re;
  ext.FM_im = in.FM_im;
  ext.Q2 = in.Q2;
  const Flipping_Extinction_Result y = Calc_Flipping_Extinction(ext);
  in.Y_Plus = y.Y_Plus;
  in.Y_Minus = y.Y_Minus;
  in.Y_Sf = y.Y_Sf;
  in.B = y.B;
  return Calc_Flipping_Ratio(in).R;
}

TEST(Flipping_Ratio, DerivativesAgainstCentralDifferences) {
  for (int model : {0, 1, 4}) {
    SCOPED_TRACE(model);
    Flipping_Ratio_Input in;
    in.FN_re = 3.1f;
    in.FN_im = -0.6f;
    in.FM_re = 1.4f;
    in.FM_im = 0.5f;
    in.Q2 = 0.7f;
    in.P_Plus = 0.97f;
    in.P_Minus = 0.93f;
    in.Extinction = model != 0;
    Flipping_Extinction_Input ext;
    ext.H = {1, -2, 3};
    ext.S2 = 0.09f;
    ext.Lambda = 0.84f;
    ext.Model = model;
    ext.Ext = {0.35f, 0.12f, 0.08f, 0.03f, -0.02f, 0.05f};
    Flipping_Ratio_Input at = in;
    {
      ext.FN_re = in.FN_re;
      ext.FN_im = in.FN_im;
      ext.FM_re = in.FM_re;
      ext.FM_im = in.FM_im;
      ext.Q2 = in.Q2;
      const Flipping_Extinction_Result y = Calc_Flipping_Extinction(ext);
      at.Y_Plus = y.Y_Plus;
      at.Y_Minus = y.Y_Minus;
      at.Y_Sf = y.Y_Sf;
      at.B = y.B;
    }
    const Flipping_Ratio_Result r = Calc_Flipping_Ratio(at);
    const float h = 2e-3f;
    for (int part = 0; part < 2; ++part) {
      Flipping_Ratio_Input up = in, down = in;
      (part == 0 ? up.FM_re : up.FM_im) += h;
      (part == 0 ? down.FM_re : down.FM_im) -= h;
      const double numeric = (Ratio(up, ext) - Ratio(down, ext)) / (2.0 * h);
      EXPECT_NEAR(part == 0 ? r.dR_dFM_re : r.dR_dFM_im, numeric, 2e-3 * std::fabs(numeric) + 1e-5) << part;
    }
    if (model == 0) continue;
    const double analytic[3] = {r.dR_dY_Plus, r.dR_dY_Minus, r.dR_dY_Sf};
    for (int f = 0; f < 3; ++f) {
      Flipping_Ratio_Input up = at, down = at;
      float* pu = f == 0 ? &up.Y_Plus : f == 1 ? &up.Y_Minus : &up.Y_Sf;
      float* pd = f == 0 ? &down.Y_Plus : f == 1 ? &down.Y_Minus : &down.Y_Sf;
      *pu += h;
      *pd -= h;
      const double numeric = (Calc_Flipping_Ratio(up).R - Calc_Flipping_Ratio(down).R) / (2.0 * h);
      EXPECT_NEAR(analytic[f], numeric, 2e-3 * std::fabs(numeric) + 1e-5) << f;
    }
  }
}

}  // namespace
}  // namespace rivano
