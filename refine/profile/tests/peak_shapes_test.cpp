/*
 * Checks the peak shape functions against closed-form maxima, unit area, numerical derivatives and
 * direct calls of the library routines they wrap. The shape number, the pattern and t, the squared
 * distance from the peak in units of the width, go in as arguments. Signed distance, widths and
 * asymmetry terms travel through one global work record, which also receives the slope. Inputs
 * therefore have to be written before a call, and the slope read before the next one.
 */
#include "refine/profile/peak_shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

#include "lib/peaks/axial_peak_shapes.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "refine/base/message_sink.h"

namespace rivano {
namespace {

// Pattern and phase differ, so exchanging the two indices of a parameter table reaches another
// cell.
constexpr int kPattern = 2;
constexpr int kPhase = 3;

// Resets the global shape state before each test and selects the phase whose parameters the calls
// use. Tests may leave widths, errors or tables behind without affecting one another.
class PeakShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Peak_Shapes();
    Peak_Shapes().Profile_Work.Current_Phase = kPhase;
  }
  Peak_Shape_State& S() { return Peak_Shapes(); }
  Profile_Work_Type& W() { return Peak_Shapes().Profile_Work; }
  void Set_Eta(float eta) { S().Shape_Eta(kPhase, kPattern) = eta; }

  // Omega at distance delta from the peak for a shape of width H (Pearson VII normalised
  // for the current m first).
  float Omega(int npr, float delta, float H) {
    // The squared argument loses the sign of the distance, so Delta has to carry it.
    W().Delta = delta;
    W().Fwhm = H;
    if (npr == 6) {
      // Shape 6 reads a norm stored in the state for the current m; without this call it would use
      // the norm of an earlier m.
      EXPECT_TRUE(Calc_Pearson7_Norm(kPattern));
    }
    // Only shape 11 right of the peak uses the right-hand width, so its caller must set Fwhm_Right
    // first. Delta 0 counts as the left side.
    const float u = delta / (delta <= 0.0f || npr != 11 ? H : W().Fwhm_Right);
    return Calc_Profile_Value(kPattern, npr, u * u);
  }

  // Simpson integral of Omega over +-range*H.
  double Area(int npr, float H, float range) {
    // Simpson's rule needs an even number of intervals. With H = 0.25 and range 200 the step is
    // 100 / 40000 = 0.0025, a hundredth of the width.
    const int n = 40000;
    const double h = 2.0 * range * H / n;
    double sum = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double x = -range * H + i * h;
      const double wgt = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
      // Both sides get the same width here, so this helper cannot integrate a split peak with
      // unequal halves.
      if (npr == 11) W().Fwhm_Right = H;
      sum += wgt * Omega(npr, static_cast<float>(x), H);
    }
    return sum * h / 3.0;
  }
};

struct Shape_Case {
  int npr;
  float shape;   // eta, or m for Pearson VII
  // A negative value means that no maximum is given and the check of it is skipped.
  double peak;   // Omega * H at t = 0
  double area_tol;
};

// Peak maxima, unit area and the logarithmic slope against a central difference in t.
TEST_F(PeakShapes, ClosedFormShapesHavePeakAreaAndSlope) {
  const Shape_Case cases[] = {
      {0, 0.0f, 0.93943727, 1e-4},
      {1, 0.0f, 0.63661975, 2.5e-3},  // +-200 H leaves 0.16 % of a Lorentzian outside
      {2, 0.0f, 0.81944966, 1e-4},
      {3, 0.0f, 0.76642096, 1e-4},
      {5, 0.3f, 0.7 * 0.93943727 + 0.3 * 0.63661975, 1e-3},
      {6, 1.0f, 0.63661975, 2.5e-3},
      {6, 1.37f, -1.0, 1e-3},
      {6, 3.27f, -1.0, 1e-4},
      {11, 0.4f, -1.0, 1.5e-3},
  };
  const float H = 0.25f;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "npr " << c.npr << " shape " << c.shape);
    Set_Eta(c.shape);
    S().Shape_Eta_Right(kPhase, kPattern) = c.shape;
    W().Fwhm_Right = H;
    if (c.peak > 0) {
      EXPECT_NEAR(Omega(c.npr, 0.0f, H) * H, c.peak, 2e-6);
    }
    EXPECT_NEAR(Area(c.npr, H, 200.0f), 1.0, c.area_tol);
    for (float u : {0.1f, 0.6f, 1.3f, 3.0f}) {
      // The step keeps t - dt positive: the smallest u, 0.1, gives t = 0.01 and dt = 0.0011.
      const float t = u * u, dt = 1e-2f * t + 1e-3f;
      W().Delta = u * H;
      W().Fwhm = H;
      // For shape 6 this relies on the norm left by the Area call above, made with the same m.
      const float om = Calc_Profile_Value(kPattern, c.npr, t);
      // Copied at once, because the two calls below write the slope again.
      const float slope = W().Dlog_Dt;
      const double lp = std::log(Calc_Profile_Value(kPattern, c.npr, t + dt));
      const double lm = std::log(Calc_Profile_Value(kPattern, c.npr, t - dt));
      EXPECT_GT(om, 0.0f);
      // Dlog_Dt is minus d(ln Omega)/dt, hence positive where the peak falls off.
      EXPECT_NEAR(slope, -(lp - lm) / (2.0 * dt), 2e-3 * std::abs(slope) + 1e-4) << "u " << u;
    }
  }
}

// The value without the slope is the value with it, to the bit, for the shapes that take
// the short way and for those passed through.
TEST_F(PeakShapes, ValueAloneIsTheValueWithItsSlope) {
  const float H = 0.3f;
  for (int npr : {0, 1, 2, 3, 5, 6, 11})
    for (float eta : {0.0f, 0.3f, 1.0f, 1.37f})
      for (float u : {0.0f, 0.1f, 0.6f, 1.3f, 3.0f, 12.0f}) {
        // 0 and 0.3 lie below the smallest exponent the normalisation accepts, 0.6, so Omega's own
        // check would fail.
        if (npr == 6 && eta < 1.0f) continue;
        Set_Eta(eta);
        S().Shape_Eta_Right(kPhase, kPattern) = eta;
        W().Fwhm_Right = H;
        // Omega must run first: it leaves Delta, Fwhm and, for shape 6, the norm that the call for
        // the value alone reads.
        const float with_slope = Omega(npr, u * H, H);
        const float alone = Calc_Profile_Value_Only(kPattern, npr, u * u);
        // Comparing bit patterns also tells 0 from -0, which a float comparison would treat as
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(with_slope))
            << "npr " << npr << " eta " << eta << " u " << u;
      }
  // The axial asymmetry takes its lengths, point and peak from the work record.
  for (int npr : {7, 12})
    for (bool asym : {true, false})
      for (float x : {29.2f, 29.9f, 30.0f, 30.3f}) {
        Set_Eta(0.4f);
        W().Fwhm = H;
        W().Asym_SL = 0.04f;
        W().Asym_DL = 0.012f;
        W().Peak_Pos = 30.0f;
        W().X_Point = x;
        W().Asym_Flag = asym;
        W().Dl_Zero_Flag = false;
        W().Delta = x - 30.0f;
        const float u = W().Delta / H;
        const float with_slope = Calc_Profile_Value(kPattern, npr, u * u);
        const float alone = Calc_Profile_Value_Only(kPattern, npr, u * u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(with_slope))
            << "npr " << npr << " asym " << asym << " x " << x;
      }
}

TEST_F(PeakShapes, GammaRatioTableMatchesGivenValuesAndItsDerivative) {
  const auto& r = P7_Gamma_Ratio();
  const auto& d = P7_Gamma_Ratio_Deriv();
  // Entry j is at m = 0.58 + 0.02 j.
  EXPECT_NEAR(r[0], 0.156535f, 2e-6);   // m = 0.60
  // At m = 1 the ratio Gamma(m) / Gamma(m - 1/2) is 1 / sqrt(pi) = 0.56419. Array index 20 is
  // entry 21, as entries count from 1.
  EXPECT_NEAR(r[20], 0.564190f, 2e-6);  // m = 1.00
  EXPECT_NEAR(r[50], 0.939207f, 2e-6);  // m = 1.60
  EXPECT_NEAR(d[0], 1.3906f, 1e-4);
  EXPECT_NEAR(d[50], 0.5164f, 1e-4);
  // d[j - 1] is entry j, and r[j] and r[j - 2] are its neighbours, 0.04 apart in m. The last pass
  // reads r[51], so the table needs at least 52 entries.
  for (int j = 2; j <= 51; ++j)
    EXPECT_NEAR(d[j - 1], (r[j] - r[j - 2]) / 0.04f, 2e-3f * d[j - 1]) << "j " << j;
}

TEST_F(PeakShapes, PearsonNormalisationAndItsMDerivative) {
  // The recurrence (m = 3.27, two steps) and the table interpolation agree with the exact
  // ratio to the interpolation error; P7_Dlnorm is d(ln P7_Norm)/dm. (Differences are not
  // taken across m = 1.6, 2.6, ..., where table and recurrence meet and ln P7_Norm steps by
  // about 1e-4.)
  for (float m : {0.6f, 0.731f, 1.0f, 1.59f, 1.67f, 2.45f, 3.27f, 7.9f}) {
    SCOPED_TRACE(m);
    Set_Eta(m);
    ASSERT_TRUE(Calc_Pearson7_Norm(kPattern));
    const double s = std::sqrt(std::pow(2.0, 1.0 / m) - 1.0);
    // For m = 1 this gives 2 * 0.56419 * 1 / 1.77245 = 0.63662, the Lorentzian maximum used in the
    // cases above. The difference of logarithms stands for the ratio of the gamma functions.
    const double exact = 2.0 * std::exp(std::lgamma(m) - std::lgamma(m - 0.5)) * s / std::sqrt(M_PI);
    EXPECT_NEAR(S().P7_Norm(kPhase, kPattern), exact, 5e-4 * exact);
    // Taken before the norm is recalculated at m + dm and m - dm.
    const float dlnorm = S().P7_Dlnorm(kPhase, kPattern);
    const float dm = 1e-3f;
    Set_Eta(m + dm);
    Calc_Pearson7_Norm(kPattern);
    const double np = std::log(S().P7_Norm(kPhase, kPattern));
    Set_Eta(m - dm);
    // At m = 0.6 the lower point, 0.599, would be refused, so only the norm itself is checked
    // there.
    if (m - dm >= 0.6f) {
      Calc_Pearson7_Norm(kPattern);
      const double nm = std::log(S().P7_Norm(kPhase, kPattern));
      EXPECT_NEAR(dlnorm, (np - nm) / (2 * dm), 2e-3 + 2e-3 * std::abs(dlnorm));
    }
  }
}

TEST_F(PeakShapes, PearsonExponentBelowLimitIsAnError) {
  Set_Eta(0.6f);
  EXPECT_TRUE(Calc_Pearson7_Norm(kPattern));
  EXPECT_FALSE(S().Error);
  for (float m : {0.59f, -3.0f, NAN, INFINITY}) {
    // Cleared on each pass, so that every m has to raise the error itself.
    S().Error = false;
    Set_Eta(m);
    EXPECT_FALSE(Calc_Pearson7_Norm(kPattern));
    EXPECT_TRUE(S().Error);
    EXPECT_EQ(S().Error_Message, " Pearson VII M-value unacceptable!");
  }
  Set_Eta(0.59f);
  Calc_Pearson7_Norm(kPattern);
  // Comparing the whole string after the earlier refusals shows that the listing holds the latest
  // text and does not accumulate.
  EXPECT_EQ(S().Error_Listing,
            "\n\n => Unacceptable M value in calculating Pearson VII function  0.59\n\n");
}

TEST_F(PeakShapes, IllegalShapeCodeIsAnError) {
  // These are the nearest codes outside the valid range 0 to 13.
  for (int npr : {14, -1}) {
    S().Error = false;
    W().Fwhm = 1.0f;
    EXPECT_EQ(Calc_Profile_Value(kPattern, npr, 0.5f), 0.0f);
    EXPECT_TRUE(S().Error);
    EXPECT_EQ(S().Error_Message, " Illegal profile function request");
  }
}

TEST_F(PeakShapes, TripledPseudoVoigt) {
  Set_Eta(0.35f);
  const float H = 0.3f;
  W().Triple_X = 0.0f;
  W().Triple_Y = 0.0f;
  W().Triple_Sep = 0.2f;
  // With both satellite fractions zero the separation must have no effect, although it is set to
  // 0.2.
  for (float d : {-0.4f, 0.0f, 0.13f}) EXPECT_FLOAT_EQ(Omega(4, d, H), Omega(5, d, H));
  // The X satellite sits at T - S, the Y satellite at T + S; the whole has unit area.
  W().Triple_X = 0.2f;
  W().Triple_Y = 0.1f;
  const float S0 = W().Triple_Sep;
  const float v0 = Pseudo_Voigt_Value(0.35f, 0.0f);
  const float vs = Pseudo_Voigt_Value(0.35f, (S0 / H) * (S0 / H));
  const float vss = Pseudo_Voigt_Value(0.35f, (2 * S0 / H) * (2 * S0 / H));
  // At -S the X satellite is at its maximum with weight 0.2, the main peak is S away with weight 1
  // - 0.2 - 0.1 = 0.7, and the Y satellite is 2S away with weight 0.1. The factor H turns Omega
  // into the width-free value.
  EXPECT_NEAR(Omega(4, -S0, H) * H, 0.2f * v0 + 0.7f * vs + 0.1f * vss, 1e-6);
  EXPECT_NEAR(Area(4, H, 200.0f), 1.0, 1e-3);
}

TEST_F(PeakShapes, SplitPseudoVoigt) {
  const float H = 0.2f;
  W().Fwhm_Right = H;
  for (float eta : {0.0f, 0.5f, 1.0f}) {
    Set_Eta(eta);
    S().Shape_Eta_Right(kPhase, kPattern) = eta;
    EXPECT_FLOAT_EQ(Omega(11, -0.17f, H), Omega(11, 0.17f, H));
    // With equal halves, shape 11 matches shape 5 at eta 0 and 1 but not in between, so one cannot
    // replace the other.
    if (eta == 0.5f)
      EXPECT_GT(std::abs(Omega(11, 0.0f, H) - Omega(5, 0.0f, H)), 1e-3f);
    else
      EXPECT_NEAR(Omega(11, 0.1f, H), Omega(5, 0.1f, H), 2e-6f * Omega(5, 0.1f, H) / H);
  }
  // Two sides of their own: each half keeps its own width and eta, the whole unit area.
  Set_Eta(0.2f);
  S().Shape_Eta_Right(kPhase, kPattern) = 0.7f;
  const float Hr = 0.35f;
  double sum = 0.0;
  const int n = 40000;
  // A step of 0.01 puts 20 points on the narrower width. The sum is written out because Area would
  // overwrite the right-hand width with H.
  const double h = 400.0 / n;
  for (int i = 0; i <= n; ++i) {
    const float x = static_cast<float>(-200.0 + i * h);
    W().Delta = x;
    W().Fwhm = H;
    W().Fwhm_Right = Hr;
    const float u = x / (x <= 0.0f ? H : Hr);
    sum += (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0)) * Calc_Profile_Value(kPattern, 11, u * u);
  }
  EXPECT_NEAR(sum * h / 3.0, 1.0, 3e-3);
}

TEST_F(PeakShapes, NumericalProfileInterpolatesBothVariables) {
  auto& s = S();
  s.Shp_Nu = 4;
  s.Shp_Nv = 2;
  const float u[] = {-2.0f, 0.0f, 1.0f, 3.0f};
  for (int i = 0; i < 4; ++i) s.Shp_U[i] = u[i];
  s.Shp_V[0] = 10.0f;
  s.Shp_V[1] = 30.0f;
  const float col1[] = {0.1f, 1.0f, 0.5f, 0.2f}, col2[] = {0.3f, 2.0f, 1.0f, 0.4f};
  for (int i = 0; i < 4; ++i) {
    s.Shp_Table[i] = col1[i];
    // Columns are Shape_Table_U apart, however few points Shp_Nu says are in use.
    s.Shp_Table[Shape_Table_U + i] = col2[i];
  }
  W().Fwhm = 0.5f;
  auto om = [&](float uu, float v) {
    // The sign of u reaches the function through Delta; the squared argument could not tell -3
    // from 3.
    W().Delta = uu * 0.5f;
    return Calc_Profile_Value(kPattern, 8, uu * uu, v);
  };
  // Half way in both: a = 1.5 at u = 0, b = 0.75 at u = 1.
  EXPECT_NEAR(om(0.5f, 20.0f), (1.5f + 0.75f) / 2 / 0.5f, 1e-6);
  // By the chain rule the slope is -(dOmega/du) / (2 u Omega): the drop from 1.5 to 0.75 over one
  // unit of u, divided by 2 * 0.5 * 1.125, gives 0.667.
  EXPECT_NEAR(W().Dlog_Dt, 0.75f / (2 * 0.5f * 1.125f), 1e-6);
  // The first interval rises by 0.45 per unit of u, so u = -3 gives 0.1 - 0.45 = -0.35 before
  // division by the width. The negative result is not cut off at zero.
  EXPECT_NEAR(om(-3.0f, 10.0f), (0.1f - 0.45f) / 0.5f, 1e-6);  // first interval extended
  // The last tabulated u already counts as outside: the result is 0 although the table holds 0.2
  // there.
  EXPECT_EQ(om(3.0f, 10.0f), 0.0f);
  EXPECT_EQ(W().Dlog_Dt, 0.0f);
  EXPECT_EQ(om(5.0f, 10.0f), 0.0f);
  EXPECT_NEAR(om(0.0f, 50.0f), 2.0f / 0.5f, 1e-6);  // beyond the last column: the last one
  s.Shp_Nv = 1;
  // With a single column v has no influence: (1.0 + 0.5) / 2 = 0.75, divided by the width 0.5.
  EXPECT_NEAR(om(0.5f, 20.0f), 0.75f / 0.5f, 1e-6);
}

TEST_F(PeakShapes, AxialAndTimeOfFlightShapesPassThrough) {
  W().Asym_SL = 0.02f;
  W().Asym_DL = 0.015f;
  W().Asym_Flag = true;
  W().Peak_Pos = 20.0f;
  W().X_Point = 19.85f;
  W().Fwhm = 0.12f;
  Set_Eta(0.4f);
  for (int npr : {7, 12}) {
    float dT, dH, dE, dS, dD, v;
    gemlat::Calc_PV_Axial_Asymmetry(0.4f, 0.12f, 0.02f, 0.015f, 19.85f, 20.0f, dT, dH, dE, dS, dD, v,
                                    true, false);
    // The argument 1.0 does not match the real distance, for which t is 1.5625, so equality shows
    // that point and peak come from the work record.
    EXPECT_EQ(Calc_Profile_Value(kPattern, npr, 1.0f), v);
    EXPECT_EQ(W().dOm_dT, dT);
    EXPECT_EQ(W().dOm_dSL, dS);
    // These shapes deliver their derivatives in separate fields such as dOm_dT and leave the
    // logarithmic slope at zero.
    EXPECT_EQ(W().Dlog_Dt, 0.0f);
  }
  W().Asym_Flag = false;
  W().Delta = W().X_Point - W().Peak_Pos;
  const float t = (W().Delta / 0.12f) * (W().Delta / 0.12f);
  EXPECT_NEAR(Calc_Profile_Value(kPattern, 12, t), Calc_Profile_Value(kPattern, 5, t), 1e-4);

  W().Delta = -15.0f;
  W().Tof_Alpha = 0.05f;
  W().Tof_Beta = 0.03f;
  W().Tof_Hg = 40.0f;
  W().Tof_Eta = 0.2f;
  W().Tof_Kappa = 0.5f;
  W().Tof_D = 1.6f;
  // This array counts patterns from 0, while Shape_Eta takes the pattern number itself.
  S().Tof_Lambda_Factor[kPattern - 1] = 2.0f;
  float v;
  gemlat::Calc_Back_To_Back_Gauss(-15.0f, 0.05f, 0.03f, 40.0f, 0.2f, v);
  // Shapes 9 and 10 give the same value, and both take the distance from Delta, not from the 0
  // passed as t.
  EXPECT_EQ(Calc_Profile_Value(kPattern, 9, 0.0f), v);
  EXPECT_EQ(Calc_Profile_Value(kPattern, 10, 0.0f), v);
  gemlat::Calc_Ikeda_Carpenter_Gauss(-15.0f, 1.6f, 0.05f, 0.03f, 40.0f, 0.2f, 0.5f, 2.0f, v);
  EXPECT_EQ(Calc_Profile_Value(kPattern, 13, 0.0f), v);
}

TEST_F(PeakShapes, GaussLorentzWidthsAndTheClampAboveOne) {
  struct { float eta, HG, HL; } cases[] = {{0.0f, 1.0028f, 0.0017f}, {0.5f, 0.7375f, 0.4359f},
                                           {0.99f, 0.1108f, 0.9823f}};
  for (const auto& c : cases) {
    float HG, HL;
    Calc_Gauss_Lorentz_Fwhm(1.0f, c.eta, HG, HL);
    EXPECT_NEAR(HG, c.HG, 1e-4) << c.eta;
    EXPECT_NEAR(HL, c.HL, 1e-4) << c.eta;
  }
  EXPECT_EQ(S().Gauss_Lorentz_Clamps, 0);

  Capture_Sink sink;
  Message_Sink* old = Set_Message_Sink(&sink);
  float g1, l1;
  // Reference widths at exactly eta = 1, which is not counted as a clamp: the total below is 3,
  // from the loop alone.
  Calc_Gauss_Lorentz_Fwhm(0.8f, 1.0f, g1, l1);
  for (float eta : {1.0001f, 1.3f, 4.0f}) {
    float HG, HL;
    Calc_Gauss_Lorentz_Fwhm(0.8f, eta, HG, HL);
    // The widths continue those at eta = 1 instead of jumping to a pure Gaussian.
    EXPECT_EQ(HG, g1);
    EXPECT_EQ(HL, l1);
    EXPECT_GE(HG, 0.0f);
    EXPECT_NEAR(HL, 0.8f, 0.01f);
  }
  // Restored before the assertions, since a failing ASSERT leaves the test and the global pointer
  // would outlive the local sink.
  Set_Message_Sink(old);
  EXPECT_EQ(S().Gauss_Lorentz_Clamps, 3);
  // Three clamps are counted but only the first is reported.
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_NE(sink.lines[0].find("WARNING"), std::string::npos);
}

}  // namespace
}  // namespace rivano
