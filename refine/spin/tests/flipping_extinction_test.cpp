// Extinction of flipping ratios: the factors of the two spin states and of the spin-flip
// part for the four models, their derivatives with respect to Ext1-Ext6 and to FM against
// central differences, the cases without extinction, and a reflection whose angle cannot be
// formed.
#include <gtest/gtest.h>

#include <cmath>

#include "refine/base/run_error.h"
#include "refine/spin/flipping_extinction.h"

namespace rivano {
namespace {

Flipping_Extinction_Input Base(int model) {
  Flipping_Extinction_Input in;
  in.H = {1, -2, 3};
  in.S2 = 0.09f;
  in.Lambda = 0.84f;
  in.Model = model;
  in.Ext = {0.35f, 0.12f, 0.08f, 0.03f, -0.02f, 0.05f};
  in.Refined = {true, true};
  in.Q2 = 0.7f;
  in.Terms = {1.8f, 0.0f, 0.6f, 0.3f};
  in.FN_re = 3.1f;
  in.FN_im = -0.6f;
  in.FM_re = 1.4f;
  in.FM_im = 0.5f;
  return in;
}

std::array<float, 3> Factors(const Flipping_Extinction_Input& in) {
  const Flipping_Extinction_Result r = Calc_Flipping_Extinction(in);
  return {r.Y_Plus, r.Y_Minus, r.Y_Sf};
}

// Central difference of the three factors with respect to one value of in.
std::array<double, 3> Numeric(const Flipping_Extinction_Input& in, float& value, float h) {
  const float v = value;
  value = v + h;
  const auto up = Factors(in);
  value = v - h;
  const auto down = Factors(in);
  value = v;
  std::array<double, 3> d{};
  for (int c = 0; c < 3; ++c) d[c] = (static_cast<double>(up[c]) - down[c]) / (2.0 * h);
  return d;
}

TEST(Flipping_Extinction, Derivatives_Against_Central_Differences) {
  for (int model : {1, 2, 3, 4}) {
    SCOPED_TRACE(model);
    Flipping_Extinction_Input in = Base(model);
    const Flipping_Extinction_Result r = Calc_Flipping_Extinction(in);
    EXPECT_LT(r.Y_Plus, 1.0f);
    EXPECT_NE(r.Y_Plus, r.Y_Minus);
    const int params = model == 4 ? 6 : model == 1 ? 1 : 2;
    for (int e = 0; e < params; ++e) {
      Flipping_Extinction_Input w = in;
      const auto d = Numeric(w, w.Ext[static_cast<std::size_t>(e)], 1e-3f);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(r.dY[c][e], d[c], 2e-3 * std::fabs(d[c]) + 2e-4) << "Ext" << e + 1 << " channel " << c;
    }
    if (model == 2 || model == 3) continue;   // no structure-factor derivatives
    for (int part = 0; part < 2; ++part) {
      Flipping_Extinction_Input w = in;
      const auto d = Numeric(w, part == 0 ? w.FM_re : w.FM_im, 1e-2f);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(r.B[2 * c + part], d[c], 3e-3 * std::fabs(d[c]) + 2e-5) << "FM part " << part << " channel " << c;
    }
  }
}

TEST(Flipping_Extinction, Cases_Without_Extinction) {
  struct Case {
    const char* name;
    void (*spoil)(Flipping_Extinction_Input&);
  } cases[] = {
      {"reflection 000", [](Flipping_Extinction_Input& in) { in.H = {0.2f, -0.3f, 0.1f}; }},
      {"type of data 2", [](Flipping_Extinction_Input& in) { in.Data_Type = -2; }},
      {"model 0", [](Flipping_Extinction_Input& in) { in.Model = 0; }},
      {"model 5", [](Flipping_Extinction_Input& in) { in.Model = 5; }},
  };
  for (const Case& c : cases) {
    Flipping_Extinction_Input in = Base(1);
    c.spoil(in);
    const Flipping_Extinction_Result r = Calc_Flipping_Extinction(in);
    EXPECT_EQ(r.Y_Plus, 1.0f) << c.name;
    EXPECT_EQ(r.Y_Minus, 1.0f) << c.name;
    EXPECT_EQ(r.Y_Sf, 1.0f) << c.name;
    EXPECT_EQ(r.dY[0][0], 0.0f) << c.name;
    EXPECT_FALSE(r.Warning) << c.name;
  }
  // FM = 0: both spin states alike, no spin-flip part; q^2 = 1: no spin-flip part either.
  Flipping_Extinction_Input in = Base(1);
  in.FM_re = in.FM_im = 0;
  Flipping_Extinction_Result r = Calc_Flipping_Extinction(in);
  EXPECT_EQ(r.Y_Plus, r.Y_Minus);
  EXPECT_EQ(r.Y_Sf, 1.0f);
  in = Base(4);
  in.Q2 = 1.0f;
  EXPECT_EQ(Calc_Flipping_Extinction(in).Y_Sf, 1.0f);
  // Ext1 = 0 in model 1: factors 1 with their slope -x/2.
  in = Base(1);
  in.Ext[0] = 0;
  r = Calc_Flipping_Extinction(in);
  EXPECT_EQ(r.Y_Plus, 1.0f);
  EXPECT_LT(r.dY[0][0], 0.0f);
}

// sin(theta) of 1 or more (or s^2 lambda^2 not positive) leaves no angle: the factors are 1,
// with the extinction warning kept for the end of the run, never infinite or NaN.
TEST(Flipping_Extinction, Impossible_Angles_Give_Factors_One_With_The_Warning) {
  for (int model : {1, 2, 3, 4})
    for (float s2 : {4.0f, 6.0f, 0.0f}) {   // sin(theta) 1, above 1, and 0
      Run_Warning_State() = Run_Warnings{};
      Flipping_Extinction_Input in = Base(model);
      in.Lambda = 0.5f;
      in.S2 = s2;
      const Flipping_Extinction_Result r = Calc_Flipping_Extinction(in);
      EXPECT_EQ(r.Y_Plus, 1.0f) << model << " " << s2;
      EXPECT_EQ(r.Y_Minus, 1.0f);
      EXPECT_EQ(r.Y_Sf, 1.0f);
      EXPECT_EQ(r.B[0], 0.0f);
      EXPECT_TRUE(r.Warning);
      EXPECT_EQ(r.Message,
                " ----> WARNING!: Extinction correction fixed to 1.0 for reflection:     1.00   -2.00    3.00"
                "  Check cell parameters !!!");
      EXPECT_TRUE(Run_Warning_State().Extinction_Warning);
    }
}

}  // namespace
}  // namespace rivano
