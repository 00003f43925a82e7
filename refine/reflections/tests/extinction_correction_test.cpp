/*
 * Checks the correction factor CORR that Calc_Extinction returns for models 0 to 4, its
 * derivatives and its warnings. Each test starts from the input of Base and changes the few fields
 * it is about. The derivatives are those of F * CORR, not of CORR alone. A warning is returned in
 * the result and also noted in Run_Warning_State, which outlives a call, so the tests that read
 * that state reset it before and after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "refine/base/run_error.h"
#include "refine/reflections/extinction_correction.h"

namespace rivano {
namespace {

// The values give a possible angle, sin(theta) = sqrt(0.09) * 1.5 = 0.45, and H is not the origin,
// so the full correction is computed. The coefficients Ext are left for the test to set.
Extinction_Input Base(int model) {
  Extinction_Input in;
  in.Model = model;
  in.F = 800.0f;
  in.Q = 0.6f;
  in.A = 0.2f;
  in.B = 0.1f;
  in.H = {1.0f, 2.0f, 3.0f};
  in.S2 = 0.09f;
  in.Lambda = 1.5f;
  in.Ext_Number = {1, 2, 3, 4, 5, 6};
  return in;
}

// The first nparams coefficients of Ext are the ones compared: 1 for the isotropic model, 2 for
// Becker-Coppens, 6 for the anisotropic one.
struct Deriv_Case {
  const char* name;
  Extinction_Input in;
  int nparams;
};

// Every refined parameter against a central difference of F * CORR, also with a base factor
// other than 1 (effective moments, time-of-flight correction).
TEST(Extinction, DerivativesMatchCentralDifferences) {
  std::vector<Deriv_Case> cases;
  Extinction_Input iso = Base(1);
  iso.Ext[0] = 0.8f;
  cases.push_back({"isotropic", iso, 1});
  Extinction_Input ani = Base(4);
  ani.Ext = {0.5f, 0.3f, 0.2f, 0.05f, -0.04f, 0.02f};
  ani.Jtyp = 1;
  cases.push_back({"anisotropic", ani, 6});
  for (int model : {2, 3}) {
    Extinction_Input bc = Base(model);
    bc.Ext = {0.7f, 0.4f, 0, 0, 0, 0};
    cases.push_back({model == 2 ? "Becker-Coppens Gaussian" : "Becker-Coppens Lorentzian", bc, 2});
    bc.Jtyp = -1;
    bc.Tof_Correction = 1.3f;
    cases.push_back({model == 2 ? "Gaussian, time of flight" : "Lorentzian, time of flight", bc, 2});
    // The time-of-flight settings are undone here so that the effective moment alone makes the
    // base factor differ from 1. The cases already pushed hold their own copies.
    bc.Jtyp = 0;
    bc.Tof_Correction = 0;
    bc.Satellite = true;
    bc.Effective_Moment_Nvk = 2;
    cases.push_back({model == 2 ? "Gaussian, effective moment" : "Lorentzian, effective moment", bc, 2});
  }
  Extinction_Input iso2 = iso;
  iso2.Satellite = true;
  iso2.Effective_Moment_Nvk = 3;
  cases.push_back({"isotropic, effective moment", iso2, 1});
  for (const auto& c : cases) {
    const Extinction_Result r = Calc_Extinction(c.in);
    EXPECT_LT(r.CORR, 4.0f) << c.name;
    for (int i = 0; i < c.nparams; ++i) {
      Extinction_Input up = c.in, dn = c.in;
      // The step is 0.5% of the coefficient but at least 1e-3: 0.8 gives 4e-3, while 0.05 would
      // give 2.5e-4 and takes 1e-3. CORR is a float, and a smaller step would lose the difference
      // in rounding.
      const float h = std::max(1e-3f, std::fabs(c.in.Ext[static_cast<std::size_t>(i)]) * 5e-3f);
      up.Ext[static_cast<std::size_t>(i)] += h;
      dn.Ext[static_cast<std::size_t>(i)] -= h;
      const double num = (static_cast<double>(Calc_Extinction(up).CORR) - Calc_Extinction(dn).CORR) *
                         c.in.F / (2 * h);
      // The relative part allows for the error of the finite step; the absolute part keeps the
      // tolerance above zero when the derivative is close to 0.
      EXPECT_NEAR(r.Deriv[static_cast<std::size_t>(i)], num, 3e-3 * std::fabs(num) + 1e-3)
          << c.name << " Ext" << i + 1;
    }
  }
}

TEST(Extinction, BaseFactorsAndShortcuts) {
  Extinction_Input in = Base(1);
  in.Ext[0] = 0.5f;
  in.Satellite = true;
  in.Effective_Moment_Nvk = 2;
  in.H = {0, 0, 0};
  EXPECT_FLOAT_EQ(Calc_Extinction(in).CORR, 2.0f);   // the origin: the base factor only
  in.H = {1, 0, 0};
  in.iPow = -2;
  // Satellite is still set, yet the result is Q = 0.6 and not a multiple of it: this shortcut
  // leaves the moment factor out.
  EXPECT_FLOAT_EQ(Calc_Extinction(in).CORR, in.Q);   // powder clusters: the stored factor
  in.iPow = 0;
  // With the satellite factor off and Model 0 below, the time-of-flight correction is the one
  // factor left to see.
  in.Satellite = false;
  in.Jtyp = -1;
  in.Tof_Correction = -0.5f;                        // not applied
  in.Model = 0;
  EXPECT_FLOAT_EQ(Calc_Extinction(in).CORR, 1.0f);
  in.Tof_Correction = 1.25f;
  EXPECT_FLOAT_EQ(Calc_Extinction(in).CORR, 1.25f);
}

TEST(Extinction, IsotropicEdgeValues) {
  Extinction_Input in = Base(1);
  const float st = std::sqrt(in.S2) * in.Lambda;
  // The expected form is CORR = 1 / sqrt(1 + Ext[0] * x). Here sin(2theta) is about 0.804, so x =
  // 2.7 / 0.804, about 3.36.
  const float x = 0.001f * in.Lambda * in.Lambda * in.Lambda * in.F / std::sin(2 * std::asin(st));
  in.Ext[0] = 0.0f;
  Extinction_Result r = Calc_Extinction(in);
  EXPECT_FLOAT_EQ(r.CORR, 1.0f);
  // Slope of the square-root form at Ext[0] = 0, times F: about -0.5 * 800 * 3.36 = -1344.
  EXPECT_NEAR(r.Deriv[0], -0.5f * in.F * x, 1e-3f);
  in.Ext[0] = -2.0f;
  r = Calc_Extinction(in);
  EXPECT_TRUE(r.Ext1_Raised);
  // A coefficient of -2 would put 1 - 6.7 under the root; it is raised to 1e-5 instead. CORR is
  // then about 1.7e-5 below 1, which the tolerance of 1e-6 tells apart from no correction.
  EXPECT_NEAR(r.CORR, 1.0f / std::sqrt(1.0f + 1e-5f * x), 1e-6f);
}

TEST(Extinction, ImpossibleAngleWarnsAndKeepsBaseFactor) {
  for (int model : {1, 2, 3, 4}) {
    Extinction_Input in = Base(model);
    in.Ext = {0.5f, 0.5f, 0.5f, 0, 0, 0};
    in.S2 = 1.0f;   // sin(theta) = 1.5
    in.H = {1, -2, 3};
    const Extinction_Result r = Calc_Extinction(in);
    EXPECT_EQ(r.CORR, 1.0f) << model;
    ASSERT_TRUE(r.Warning) << model;
    EXPECT_EQ(r.Message,
              " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     1.00   -2.00    3.00"
              "  Check cell parameters !!!");
  }
}

// The run keeps the last warning to repeat it at its end; a correction without warning
// leaves it alone.
TEST(Extinction, WarningIsNotedForTheEndOfTheRun) {
  Run_Warning_State() = Run_Warnings{};
  Extinction_Input in = Base(1);
  in.Ext = {0.5f, 0, 0, 0, 0, 0};
  Calc_Extinction(in);
  EXPECT_FALSE(Run_Warning_State().Extinction_Warning);
  in.S2 = 1.0f;
  in.H = {2, 0, 0};
  const Extinction_Result r = Calc_Extinction(in);
  in.S2 = 0.09f;
  // This call gives no warning; the flag and the text checked next must still be those of the call
  // before it.
  Calc_Extinction(in);
  EXPECT_TRUE(Run_Warning_State().Extinction_Warning);
  EXPECT_EQ(Run_Warning_State().Extinction_Warning_Text, r.Message.substr(0, 120));
  Run_Warning_State() = Run_Warnings{};
}

// A pass shows the warning noted in it once; the passes after it that note the same warning,
// or none, say nothing; a pass whose warning names another reflection shows it.
TEST(Extinction, EachPassShowsAWarningOnceOrWhenItChanges) {
  Run_Warning_State() = Run_Warnings{};
  Extinction_Input in = Base(4);
  in.S2 = 1.0f;
  in.H = {2, 0, 0};
  const std::string first = Calc_Extinction(in).Message;
  EXPECT_EQ(Extinction_Warning_Of_Pass(), first);
  Calc_Extinction(in);
  EXPECT_EQ(Extinction_Warning_Of_Pass(), "");
  // No correction was computed since the last pass, so there is nothing to show.
  EXPECT_EQ(Extinction_Warning_Of_Pass(), "");
  in.H = {3, 0, 0};
  const std::string other = Calc_Extinction(in).Message;
  EXPECT_EQ(Extinction_Warning_Of_Pass(), other);
  // Showing a warning in a pass does not clear the flag, which is still needed for the end of the
  // run.
  EXPECT_TRUE(Run_Warning_State().Extinction_Warning);
  Run_Warning_State() = Run_Warnings{};
}

TEST(Extinction, BeckerCoppensWithoutParticleTermIsNoCorrection) {
  for (int model : {2, 3}) {
    Extinction_Input in = Base(model);
    in.Ext = {0.5f, 0.0f, 0, 0, 0, 0};
    const Extinction_Result r = Calc_Extinction(in);
    EXPECT_EQ(r.CORR, 1.0f);
    EXPECT_EQ(r.Deriv[0], 0.0f);
    EXPECT_EQ(r.Deriv[1], 0.0f);
    EXPECT_FALSE(r.Warning);
    // g = 0: no extinction, and a finite derivative for g
    in.Ext = {0.0f, 0.5f, 0, 0, 0, 0};
    const Extinction_Result z = Calc_Extinction(in);
    EXPECT_EQ(z.CORR, 1.0f);
    // A quotient by g would be 0/0 here, so the derivative has to come from the limit. It is
    // negative because raising g from 0 starts to lower CORR from 1.
    EXPECT_TRUE(std::isfinite(z.Deriv[0]));
    EXPECT_LT(z.Deriv[0], 0.0f);
  }
}

}  // namespace
}  // namespace rivano
