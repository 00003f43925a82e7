/*
 * Checks the factors that scale a reflection's intensity, such as preferred orientation,
 * absorption, extinction, microabsorption and the wavelength ratio, for constant-wavelength,
 * time-of-flight and energy-dispersive data. Reflection and Orthorhombic build matching inputs for
 * one cell, and Correction sends them to the routine for the chosen kind. Analytic derivatives are
 * compared with central differences over a table of cases, while further tests cover multipliers,
 * limits, switches between models and illegal settings. The last test replaces the global message
 * sink and stop hook and must put both back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "refine/base/message_sink.h"
#include "refine/profile/intensity_corrections.h"

namespace rivano {
namespace {

// Thrown by the stop hook, so that a fatal stop unwinds into EXPECT_THROW instead of ending the
// test program.
struct Stopped {};

// An orthorhombic phase (a = 5, b = 6, c = 7) with the mmm rotations.
PO_Reflection Reflection(float h, float k, float l, float lambda = 1.54f) {
  PO_Reflection r;
  r.M = {};
  r.M[0][0] = 1 / 25.0f;
  r.M[1][1] = 1 / 36.0f;
  r.M[2][2] = 1 / 49.0f;
  r.H = {h, k, l};
  // Q is 1/d^2, S2 is (sin theta / lambda)^2 and Sin2 is sin^2 theta. For (1, 0, 0), Q = 0.04, so
  // d = 5, S2 = 0.01 and, with the default wavelength, Sin2 = 0.0237. The wavelength enters Sin2
  // only.
  r.Q = h * h * r.M[0][0] + k * k * r.M[1][1] + l * l * r.M[2][2];
  r.S2 = r.Q / 4;
  r.Sin2 = r.S2 * lambda * lambda;
  r.D = 1 / std::sqrt(r.Q);
  r.FF = 150.0f;
  return r;
}

PO_Settings Orthorhombic() {
  PO_Settings s;
  for (int a : {1, -1})
    for (int b : {1, -1}) {
      Rotation_Matrix R{};
      R[0][0] = a;
      R[1][1] = b;
      // Taking the third sign as a*b keeps the determinant at +1, so these four are the proper
      // rotations: the identity and the three twofold axes.
      R[2][2] = a * b;
      s.Rotations.push_back(R);
    }
  for (int i = 0; i < 4; ++i) {
    // R is a copy because push_back may reallocate the vector and would leave a reference
    // dangling. Negating the first four adds the inversion partners and completes the eight
    // operations of mmm.
    Rotation_Matrix R = s.Rotations[static_cast<std::size_t>(i)];
    for (auto& row : R)
      for (int& v : row) v = -v;
    s.Rotations.push_back(R);
  }
  // Four reduced operations times two for the centre account for the eight matrices.
  s.Reduced_Ops = 4;
  s.Centro = 2;
  for (auto& ax : s.Axes) ax.Norm = ax.P[2] * ax.P[2] / 49.0f;
  return s;
}

// Norm is the squared length of the axis in the same metric as the reflection's M, and must be
// recomputed whenever P changes. For (1, 1, 0) it is 1/25 + 1/36 = 0.0678.
void Set_Axis(PO_Settings& s, int i, std::array<float, 3> p, float r, float f) {
  PO_Axis& ax = s.Axes[static_cast<std::size_t>(i)];
  ax.P = p;
  ax.Norm = p[0] * p[0] / 25.0f + p[1] * p[1] / 36.0f + p[2] * p[2] / 49.0f;
  ax.r = r;
  ax.f = f;
}

enum class K { Cw1, Cw2, Tof, Energy };

// Calls the routine for one kind on an intensity of 1. With d null the derivatives are switched
// off, and the scratch vector only satisfies the reference parameter. The factor is returned.
float Correction(const PO_Settings& s, K kind, const PO_Reflection& r, std::vector<float>* d) {
  float corr = 0, inten = 1;
  std::vector<float> scratch(12, 0.0f);
  std::vector<float>& dv = d ? *d : scratch;
  switch (kind) {
    case K::Cw1: Calc_PO_Cw(s, 1, r, corr, inten, dv, d != nullptr); break;
    case K::Cw2: Calc_PO_Cw(s, 2, r, corr, inten, dv, d != nullptr); break;
    case K::Tof: Calc_PO_Tof(s, r, corr, inten, dv, d != nullptr); break;
    case K::Energy: Calc_PO_Energy(s, r, corr, inten, dv, d != nullptr); break;
  }
  // The intensity started at 1, so it must now equal the factor. This shows that the routine
  // multiplies the intensity as well as reporting the factor.
  EXPECT_FLOAT_EQ(corr, inten);
  return corr;
}

// Every refined parameter's derivative against a central difference of C. Parameter n
// is reached through the pointer at entry n-1; entry 12 is a derivative accumulated before
// the call, which must come back multiplied by C.
struct Deriv_Case {
  std::string name;
  K kind;
  std::function<void(PO_Settings&)> setup;
  // The pointers lead into the settings passed in, so they are valid only for that object while it
  // lives. The function also assigns the parameter numbers, so it must run before the derivatives
  // are computed.
  std::function<std::vector<float*>(PO_Settings&)> params;
  PO_Reflection r;
  float step = 0;   // finite-difference step; 0: from the value
};

class PO_Derivatives : public ::testing::TestWithParam<Deriv_Case> {};

TEST_P(PO_Derivatives, MatchCentralDifferences) {
  const Deriv_Case& c = GetParam();
  PO_Settings s = Orthorhombic();
  c.setup(s);
  std::vector<float*> ps = c.params(s);
  std::vector<float> d(12, 0.0f);
  // The cases refine at most six values, so entry 12 belongs to none of them and can stand for an
  // earlier derivative.
  d[11] = 1.0f;
  const float C = Correction(s, c.kind, c.r, &d);
  EXPECT_NEAR(d[11], C, 1e-6f * std::fabs(C)) << c.name;
  for (std::size_t n = 0; n < ps.size(); ++n) {
    float& v = *ps[n];
    const float v0 = v;
    // The step is 0.5 per cent of the value but at least 1e-3: 0.004 for a value of 0.8, and 0.2
    // for the extinction value of 40. The lower bound also serves parameters that are zero.
    const float h = c.step > 0 ? c.step : std::max(1e-3f, std::fabs(v0) * 5e-3f);
    v = v0 + h;
    const float up = Correction(s, c.kind, c.r, nullptr);
    v = v0 - h;
    const float dn = Correction(s, c.kind, c.r, nullptr);
    // v refers into the settings, so the value is put back before the next parameter is shifted.
    v = v0;
    const float num = (up - dn) / (2 * h);
    // The part proportional to C keeps the test meaningful where the derivative is close to zero
    // and a relative tolerance would shrink to nothing.
    EXPECT_NEAR(d[n], num, 2e-3f * std::fabs(num) + 2e-4f * std::fabs(C))
        << c.name << " parameter " << n + 1;
  }
}

// Gives the n-th listed value parameter number n.
std::vector<float*> Number(std::vector<std::pair<float*, int*>> v) {
  std::vector<float*> out;
  int n = 1;
  for (auto& [val, num] : v) {
    *num = n++;
    out.push_back(val);
  }
  return out;
}

const std::array<float, 10> kCoefficients{0.35f, 0.04f, 0.3f, 0.05f, -0.01f, 0.001f,
                                          0.25f, 0.8f, 1.3f, 0.02f};

std::vector<Deriv_Case> Deriv_Cases() {
  std::vector<Deriv_Case> v;
  v.push_back({"cw model 0 with B", K::Cw1,
               [](PO_Settings& s) {
                 Set_Axis(s, 0, {1, 1, 0}, 1, 0);
                 s.Pref1.Value = 0.3f;
                 s.Pref2.Value = 0.2f;
                 s.Bover.Value = 0.5f;
               },
               [](PO_Settings& s) {
                 return Number({{&s.Pref1.Value, &s.Pref1.Number}, {&s.Pref2.Value, &s.Pref2.Number},
                                {&s.Bover.Value, &s.Bover.Number}});
               },
               Reflection(1, 2, 3)});
  v.push_back({"cw March-Dollase over equivalents", K::Cw1,
               [](PO_Settings& s) {
                 Set_Axis(s, 0, {1, 0, 1}, 1, 0);
                 s.Pref1.Value = 0.8f;
                 s.Pref2.Value = 0.1f;
                 s.NORI = 1;
               },
               [](PO_Settings& s) {
                 return Number({{&s.Pref1.Value, &s.Pref1.Number}, {&s.Pref2.Value, &s.Pref2.Number}});
               },
               Reflection(2, 1, 3)});
  v.push_back({"cw two-axis model 2 with microabsorption", K::Cw1,
               [](PO_Settings& s) {
                 s.NORI = 2;
                 s.naxes = 2;
                 Set_Axis(s, 0, {0, 0, 1}, 0.8f, 0.6f);
                 Set_Axis(s, 1, {1, 1, 0}, 1.2f, 0.5f);
                 s.MORE = 1;
                 s.P0_mabs.Value = 0.05f;
                 s.Cp_mabs.Value = 0.3f;
                 s.Tau_mabs.Value = 0.2f;
               },
               [](PO_Settings& s) {
                 return Number({{&s.Axes[0].r, &s.Axes[0].r_Number}, {&s.Axes[0].f, &s.Axes[0].f_Number},
                                {&s.Axes[1].r, &s.Axes[1].r_Number},
                                {&s.P0_mabs.Value, &s.P0_mabs.Number},
                                {&s.Cp_mabs.Value, &s.Cp_mabs.Number},
                                {&s.Tau_mabs.Value, &s.Tau_mabs.Number}});
               },
               Reflection(1, 2, 2)});
  v.push_back({"cw model 3 azimuthal average", K::Cw1,
               [](PO_Settings& s) {
                 s.NORI = 3;
                 s.naxes = 1;
                 s.N_Int_steps = 8;
                 Set_Axis(s, 0, {0, 1, 1}, 0.9f, 0);
               },
               [](PO_Settings& s) { return Number({{&s.Axes[0].r, &s.Axes[0].r_Number}}); },
               Reflection(1, 1, 2)});
  v.push_back({"cw second wavelength ratio", K::Cw2,
               [](PO_Settings& s) { s.Wavelength_Factor = {1.0f, 0.5f}; },
               [](PO_Settings& s) {
                 // The value and its number live in different members: the factor of the second
                 // wavelength is shifted, while the number is that of Lambda_rat.
                 return Number({{&s.Wavelength_Factor[1], &s.Lambda_rat.Number}});
               },
               Reflection(1, 1, 1)});
  for (int model = 1; model <= 4; ++model)
    for (float a1 : {0.00005f, 0.3f, 1.0f}) {
      Deriv_Case c{"tof absorption " + std::to_string(model) + " at " + std::to_string(a1), K::Tof,
                   [model, a1](PO_Settings& s) {
                     s.Iabscor = model;
                     s.Tof_2SinTh = 1.8f;
                     s.ABSCOR1.Value = a1;
                     s.ABSCOR2.Value = model == 1 ? a1 / 4 : 0;
                     s.Absorption_Coefficients = kCoefficients;
                   },
                   [model](PO_Settings& s) {
                     if (model == 1)
                       return Number({{&s.ABSCOR1.Value, &s.ABSCOR1.Number},
                                      {&s.ABSCOR2.Value, &s.ABSCOR2.Number}});
                     return Number({{&s.ABSCOR1.Value, &s.ABSCOR1.Number}});
                   },
                   Reflection(1, 1, 1)};
      // For this reflection d = 3.37, so the wavelength is 1.8 d = 6.06. Looking at ABSCOR1 alone,
      // a step of 1e-4 takes the product with the wavelength up to about 0.0009, still under
      // 0.001. The usual step of 1e-3 would reach 0.0064 and mix the two branches in one
      // difference.
      if (a1 < 1e-3f) c.step = 1e-4f;   // stay on the series side of E = 0.001
      v.push_back(c);
    }
  for (float ext : {0.5f, 40.0f})
    v.push_back({"tof extinction " + std::to_string(ext), K::Tof,
                 [ext](PO_Settings& s) {
                   s.Tof_2SinTh = 1.2f;
                   s.Extinc.Value = ext;
                   s.Volume = 210.0f;
                 },
                 [](PO_Settings& s) {
                   return Number({{&s.Extinc.Value, &s.Extinc.Number}, {&s.Bover.Value, &s.Bover.Number}});
                 },
                 Reflection(1, 0, 0)});
  v.push_back({"energy March-Dollase", K::Energy,
               [](PO_Settings& s) {
                 s.NORI = 1;
                 Set_Axis(s, 0, {1, 0, 0}, 1, 0);
                 s.Pref1.Value = 1.3f;
                 s.Bover.Value = 0.7f;
               },
               [](PO_Settings& s) {
                 return Number({{&s.Pref1.Value, &s.Pref1.Number}, {&s.Bover.Value, &s.Bover.Number}});
               },
               Reflection(2, 1, 1)});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, PO_Derivatives, ::testing::ValuesIn(Deriv_Cases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, while the case names contain spaces, dots and hyphens. After
                           // the replacement they must still differ from each other.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// A shift of parameter n moves the value by the multiplier of its code times the shift: each
// derivative carries that multiplier.
TEST(PO_Corrections, DerivativesCarryTheMultiplierOfTheirCode) {
  PO_Settings s = Orthorhombic();
  s.NORI = 2;
  s.naxes = 2;
  Set_Axis(s, 0, {0, 0, 1}, 0.8f, 0.6f);
  Set_Axis(s, 1, {1, 1, 0}, 1.2f, 0.5f);
  s.MORE = 1;
  s.P0_mabs.Value = 0.05f;
  s.Cp_mabs.Value = 0.3f;
  s.Tau_mabs.Value = 0.2f;
  s.Bover.Value = 0.4f;
  s.Axes[0].r_Number = 1;
  s.Axes[0].f_Number = 2;
  s.P0_mabs.Number = 3;
  s.Cp_mabs.Number = 4;
  s.Bover.Number = 5;
  const PO_Reflection r = Reflection(1, 2, 2);
  // Two separate vectors are needed because a routine scales whatever the vector already holds, so
  // reusing one would mix the runs.
  std::vector<float> d1(5, 0.0f), d2(5, 0.0f);
  Correction(s, K::Cw1, r, &d1);
  s.Axes[0].r_Mult = -0.5f;
  s.Axes[0].f_Mult = 2.0f;
  s.P0_mabs.Multiplier = 0.25f;
  s.Cp_mabs.Multiplier = -1.0f;
  s.Bover.Multiplier = 3.0f;
  Correction(s, K::Cw1, r, &d2);
  const float m[5] = {-0.5f, 2.0f, 0.25f, -1.0f, 3.0f};
  for (int i = 0; i < 5; ++i) {
    // Without this check a derivative of zero would satisfy the multiplier test for any
    // multiplier.
    EXPECT_NE(d1[static_cast<std::size_t>(i)], 0.0f) << i + 1;
    EXPECT_FLOAT_EQ(d2[static_cast<std::size_t>(i)], m[i] * d1[static_cast<std::size_t>(i)]) << i + 1;
  }
}

TEST(PO_Corrections, FirstWavelengthHasNoRatioDerivative) {
  PO_Settings s = Orthorhombic();
  s.Wavelength_Factor = {1.0f, 0.5f};
  s.Lambda_rat.Number = 1;
  std::vector<float> d(2, 0.0f);
  EXPECT_FLOAT_EQ(Correction(s, K::Cw1, Reflection(1, 1, 0), &d), 1.0f);
  EXPECT_EQ(d[0], 0.0f);
  // The vector can be used again because its entry came back as 0, and scaling that by 0.5 adds
  // nothing.
  EXPECT_FLOAT_EQ(Correction(s, K::Cw2, Reflection(1, 1, 0), &d), 0.5f);
  EXPECT_FLOAT_EQ(d[0], 1.0f);   // B/L = 0.5/0.5
}

// With none of its own values refined, a correction still scales the derivatives that the
// intensity brought with it (those of the structure factor), since it scales the intensity.
TEST(PO_Corrections, EarlierDerivativesAreScaledWithNothingOfTheirOwnRefined) {
  PO_Settings s = Orthorhombic();
  s.Wavelength_Factor = {1.0f, 0.5f};
  s.Bover.Value = 0.4f;
  for (K kind : {K::Cw1, K::Cw2, K::Tof, K::Energy}) {
    std::vector<float> d{2.0f};
    const float C = Correction(s, kind, Reflection(2, 1, 1), &d);
    // Bover brings the factor below 1 for each kind; at a factor of 1, derivatives left unscaled
    // would go unnoticed.
    EXPECT_LT(C, 1.0f);
    EXPECT_FLOAT_EQ(d[0], 2.0f * C) << static_cast<int>(kind);
  }
}

TEST(PO_Corrections, MarchDollaseLimits) {
  // A single equivalent (the identity) parallel and perpendicular to the axis.
  PO_Settings s;
  s.NORI = 1;
  s.Pref1.Value = 0.7f;
  Set_Axis(s, 0, {0, 0, 1}, 1, 0);
  // The March-Dollase factor is (G^2 cos^2 + sin^2 / G)^(-3/2). Along the axis it is G^-3, which
  // is 2.915 for G = 0.7; at right angles it is G^(3/2), which is 0.586.
  EXPECT_NEAR(Correction(s, K::Cw1, Reflection(0, 0, 2), nullptr), std::pow(0.7f, -3.0f), 1e-4f);
  EXPECT_NEAR(Correction(s, K::Cw1, Reflection(2, 0, 0), nullptr), std::pow(0.7f, 1.5f), 1e-5f);
  // Energy dispersive never averages: centric and acentric phases agree.
  PO_Settings c = Orthorhombic();
  c.NORI = 1;
  c.Pref1.Value = 0.7f;
  Set_Axis(c, 0, {1, 0, 1}, 1, 0);
  // The two phases differ only in the symmetry counts, so equal factors show that these counts
  // play no part for this kind.
  PO_Settings a = c;
  a.Centro = 0;
  a.Reduced_Ops = 2;
  EXPECT_FLOAT_EQ(Correction(c, K::Energy, Reflection(1, 2, 3), nullptr),
                  Correction(a, K::Energy, Reflection(1, 2, 3), nullptr));
}

TEST(PO_Corrections, ModelSwitchesAndDefaults) {
  PO_Settings s = Orthorhombic();
  // No texture parameters: factor 1 in models 0 and 1.
  for (int m : {0, 1}) {
    s.NORI = m;
    EXPECT_FLOAT_EQ(Correction(s, K::Cw1, Reflection(1, 2, 3), nullptr), 1.0f);
  }
  // Model 2: one axis takes the whole fraction; no axes give no intensity (and no NaN).
  s.NORI = 2;
  s.naxes = 1;
  Set_Axis(s, 0, {0, 0, 1}, 0.8f, 0.25f);
  PO_Settings one = s;
  // The same axis with f = 1 instead of 0.25 must give the same factor, so the fraction of a lone
  // axis has no influence.
  one.Axes[0].f = 1.0f;
  EXPECT_FLOAT_EQ(Correction(s, K::Cw1, Reflection(1, 0, 1), nullptr),
                  Correction(one, K::Cw1, Reflection(1, 0, 1), nullptr));
  s.naxes = 0;
  // The axis keeps a refined number although naxes is 0, so the derivative path runs too and must
  // also give 0.
  s.Axes[0].r_Number = 1;
  std::vector<float> d(1, 0.0f);
  EXPECT_EQ(Correction(s, K::Cw1, Reflection(1, 0, 1), &d), 0.0f);
  EXPECT_EQ(d[0], 0.0f);
  // Microabsorption is an X-ray, reflection-geometry factor.
  PO_Settings m = Orthorhombic();
  m.MORE = 1;
  m.P0_mabs.Value = 0.2f;
  // P0 = 0.2 alone leaves 1 - 0.2 = 0.8.
  EXPECT_FLOAT_EQ(Correction(m, K::Cw1, Reflection(1, 1, 1), nullptr), 0.8f);
  m.Job = 1;
  EXPECT_FLOAT_EQ(Correction(m, K::Cw1, Reflection(1, 1, 1), nullptr), 1.0f);
  // Job goes back to 0 so that the next check depends on Ilo alone.
  m.Job = 0;
  m.Ilo = 2;
  EXPECT_FLOAT_EQ(Correction(m, K::Cw1, Reflection(1, 1, 1), nullptr), 1.0f);
}

TEST(PO_Corrections, TimeOfFlightSwitchesAgree) {
  PO_Settings s = Orthorhombic();
  s.Tof_2SinTh = 1.0f;
  s.Iabscor = 1;
  PO_Reflection r = Reflection(1, 0, 0);   // d = 5, lambda = 5
  // With the wavelength at 5 the product is 0.0009999 here and 0.0010001 below, just either side
  // of the change from the series at 0.001. A jump between the two branches would show as more
  // than 1e-5.
  s.ABSCOR1.Value = 0.001f / 5.0f * 0.9999f;
  const float below = Correction(s, K::Tof, r, nullptr);
  s.ABSCOR1.Value = 0.001f / 5.0f * 1.0001f;
  EXPECT_NEAR(Correction(s, K::Tof, r, nullptr), below, 1e-5f);
  // Extinction on both sides of x = 1.
  PO_Settings e = Orthorhombic();
  e.Tof_2SinTh = 1.0f;
  e.Volume = 5.0f;
  PO_Reflection f = Reflection(1, 0, 0);
  f.FF = 1.0f;   // x = Extinc
  e.Extinc.Value = 0.9999f;
  const float lo = Correction(e, K::Tof, f, nullptr);
  e.Extinc.Value = 1.0001f;
  // The series and the asymptotic form meet to about 3 per cent.
  EXPECT_NEAR(Correction(e, K::Tof, f, nullptr), lo, 0.03f * lo);
}

// One illegal setting, with the exact message text expected, including its leading space.
struct Stop_Case {
  K kind;
  int nori;
  float g1;
  const char* box;
};

TEST(PO_Corrections, IllegalModelsStop) {
  // What is legal depends on the kind: model 3 works for constant wavelength but stops for the
  // other two, and model 2 stops for energy-dispersive data only.
  const Stop_Case cases[] = {
      {K::Cw1, 4, 1, " Illegal value of NORI"},
      {K::Cw1, -1, 1, " Illegal value of NORI"},
      {K::Tof, 3, 1, " Illegal value of NORI for TOF"},
      {K::Tof, 5, 1, " Illegal value of NORI"},
      {K::Energy, 2, 1, " P.Orient. Model not available"},
      {K::Energy, 3, 1, " Illegal value of NORI"},
      {K::Tof, 1, -0.5f, " March-Dollase parameter G1 must be positive"},
      {K::Cw1, 1, 0.0f, " March-Dollase parameter G1 must be positive"},
  };
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  // The hook must throw rather than return, since a return would let the routine carry on with a
  // setting it has rejected.
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  for (const auto& c : cases) {
    PO_Settings s = Orthorhombic();
    s.NORI = c.nori;
    s.Pref1.Value = c.g1;
    s.Pref1.Number = 1;   // a refined G1 of 0 is still a March-Dollase factor
    Set_Axis(s, 0, {0, 0, 1}, 1, 0);
    // Emptied for each case, so that a size of 1 means exactly one message from this stop.
    sink.boxes.clear();
    EXPECT_THROW(Correction(s, c.kind, Reflection(1, 1, 1), nullptr), Stopped) << c.box;
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0], c.box);
  }
  PO_Settings s = Orthorhombic();
  s.NORI = 3;
  s.naxes = 1;
  // Model 3 is legal here, but an azimuthal average over zero steps is not and has to stop as
  // well.
  s.N_Int_steps = 0;
  EXPECT_THROW(Correction(s, K::Cw1, Reflection(1, 1, 1), nullptr), Stopped);
  // Both are global. The sink is a local object, so leaving its address registered would give
  // later tests a dangling pointer.
  osys::Set_Stop_Hook(nullptr);
  Set_Message_Sink(nullptr);
}

}  // namespace
}  // namespace rivano
