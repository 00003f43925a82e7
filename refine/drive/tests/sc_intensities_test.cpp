// The integrated-intensity pass of the cycles on observations of ours: the normal vector
// against central differences of the weighted residual sum it minimises (structure, scale,
// extinction and twin fractions), the same equations on any number of threads, the variance
// of each weighting scheme, the rescaling by the last chi-square, and the walk's clusters and
// rejections.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <span>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

class Sc_Intensities_Test : public Sxtal_Test {
 protected:
  static auto& Pp() { return Pcr_Model_State().Phases[0].Pp[0]; }
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_perovskite");
    Reset_Sc_Chi2_Intens();
    Pp().RMu = {1.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    Reset_Sc_Chi2_Intens();
    Sxtal_Test::TearDown();
  }
  static double S() { return Calc_Sc_Intensities(1, 0, nullptr, 1, 2).Weighted_Residual; }
  static Normal_Equations Equations(int npar, int threads, Sc_Intensity_Pass* pass = nullptr) {
    Normal_Equations ne;
    ne.Clear(npar);
    const Sc_Intensity_Pass p = Calc_Sc_Intensities(1, npar, &ne, threads, 2);
    if (pass) *pass = p;
    return ne;
  }
};

// With weights that do not depend on the calculated values, VX = -1/2 dS/dq for the
// weighted residual sum S: x and B of Ca and the scale.
TEST_F(Sc_Intensities_Test, NormalVectorAgainstCentralDifferences) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  ASSERT_EQ(pp.N(1, 1, 1), 3);
  Sc_Intensity_Pass pass;
  const Normal_Equations ne = Equations(3, 1, &pass);
  EXPECT_EQ(pass.Used, 6);
  EXPECT_NEAR(pass.Weighted_Residual, S(), 1e-6 * S());
  const double d1 = sxtal_test::Central_Difference(ap.V(1, 1), 1e-4f, S);
  const double d2 = sxtal_test::Central_Difference(ap.V(1, 4), 1e-2f, S);
  const double d3 = sxtal_test::Central_Difference(pp.V(1, 1, 1), 1e-3f, S);
  int k = 1;
  for (double d : {d1, d2, d3}) {
    EXPECT_GT(std::fabs(d), 1e-3) << k;
    EXPECT_NEAR(ne.VX[static_cast<std::size_t>(k - 1)], -0.5 * d, 3e-3 * std::max(1.0, std::fabs(d))) << k;
    ++k;
  }
  // The normal matrix is the sum of w D D: positive diagonal.
  for (int u = 1; u <= 3; ++u) EXPECT_GT(ne.A(u, u), 0.0f);
}

// Rows on several threads sum in the order of one thread.
TEST_F(Sc_Intensities_Test, SameEquationsOnAnyNumberOfThreads) {
  const Normal_Equations one = Equations(3, 1);
  for (int threads : {2, 3, 8}) {
    const Normal_Equations many = Equations(3, threads);
    EXPECT_EQ(std::memcmp(one.RJAC.data(), many.RJAC.data(), one.RJAC.size() * sizeof(float)), 0) << threads;
    EXPECT_EQ(std::memcmp(one.VX.data(), many.VX.data(), one.VX.size() * sizeof(float)), 0) << threads;
  }
}

// No parameter: FF and CORR are computed, nothing is added.
TEST_F(Sc_Intensities_Test, NoParameterLeavesTheEquationsAlone) {
  for (int k = 0; k < 6; ++k) A().FF(Max() - k, 1) = -7.0f;
  Normal_Equations ne;
  ne.Clear(0);
  const Sc_Intensity_Pass p = Calc_Sc_Intensities(1, 0, &ne, 1, 2);
  EXPECT_EQ(p.Used, 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_GT(A().FF(Max() - k, 1), 0.0f);
    EXPECT_GT(A().CORR(Max() - k, 1), 0.0f);
  }
}

// The variance of each scheme: 1 the mean variance, 2 sigma^2 + 0.01 ((2G + o)/3)^2 (the same
// factor the evaluated chi-square uses), 3 the SHELX-like scheme, other sigma^2.
TEST_F(Sc_Intensities_Test, VarianceOfEachWeightingScheme) {
  pcr::Files(1).Wght.coeff = {0.1f, 2.0f, 0.5f, 3.0f, 4.0f, 1.0f / 3.0f};
  const float o = 90.0f, s = 3.0f, g = 60.0f, x = 0.4f;
  struct Case {
    int iwg;
    float V, q;
  } cases[] = {
      {0, 9.0f, 1.0f},
      {1, 12.5f, 1.0f},
      {2, 9.0f + 0.01f * 70.0f * 70.0f, 1.0f},
      // P = 90/3 + 2/3 * 60 = 70; V = 9 + 3 + 4 * 0.4 + 7^2 + 2 * 70; q = exp(0.5 * 0.16)
      {3, 9.0f + 3.0f + 1.6f + 49.0f + 140.0f, std::exp(0.08f)},
      {5, 9.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const Sc_Variance v = Sc_Observation_Variance(c.iwg, 1, o, s, g, x, 12.5);
    EXPECT_NEAR(v.V, c.V, 1e-4f * c.V) << c.iwg;
    EXPECT_NEAR(v.q, c.q, 1e-6f) << c.iwg;
  }
  pcr::Files(1).Wght.coeff[2] = -0.5f;
  EXPECT_NEAR(Sc_Observation_Variance(3, 1, o, s, g, x, 0).q, 1.0f - std::exp(-0.08f), 1e-6f);
}

// RMuc above 0.9 rescales the variances by the last chi-square, but only once one has been
// evaluated: before that (0) the weights are the plain ones, not 1e10.
TEST_F(Sc_Intensities_Test, LastChiSquareRescalesOnlyOnceEvaluated) {
  const double plain = S();
  Pp().RMu[2] = 1.0f;
  EXPECT_DOUBLE_EQ(S(), plain);
  Sc_Chi2_Intens(1, 1) = 4.0f;
  EXPECT_NEAR(S(), plain / 4.0, 1e-6 * plain);
  Reset_Sc_Chi2_Intens();
  EXPECT_DOUBLE_EQ(S(), plain);
}

// The walk from the top slot down: an observation below RMub sigma is rejected; a negative
// one is rejected too where the data are single reflections, and where they are groups it
// is a cluster member whose calculated value and derivatives join the next observation's.
TEST_F(Sc_Intensities_Test, ClustersAndRejections) {
  Pp().RMu[1] = 3.0f;
  const int top = Max();
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  std::vector<float> g(6);
  for (int k = 0; k < 6; ++k) g[static_cast<std::size_t>(k)] = A().FF(top - k, 1) * A().CORR(top - k, 1) * 2.0f;
  const float s0 = Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1);
  for (float& v : g) v *= s0 / 2.0f;
  auto residual = [&](int k) {
    const float o = A().FOBS(top - k, 1), s = A().SIGM(top - k, 1);
    return (o - g[static_cast<std::size_t>(k)]) * (o - g[static_cast<std::size_t>(k)]) / (s * s);
  };
  double want_all = 0;
  for (int k = 0; k < 6; ++k) want_all += residual(k);
  EXPECT_NEAR(S(), want_all, 1e-4 * want_all);

  // FOBS equal to RMub sigma is used; just below it is rejected.
  A().FOBS(top - 3, 1) = 3.0f * A().SIGM(top - 3, 1);
  double want = 0;
  for (int k = 0; k < 6; ++k) want += residual(k);
  EXPECT_NEAR(S(), want, 1e-4 * want);
  A().FOBS(top - 3, 1) = std::nextafter(3.0f * A().SIGM(top - 3, 1), 0.0f);
  EXPECT_EQ(Calc_Sc_Intensities(1, 0, nullptr, 1, 2).Used, 5);

  // Slots top-1 and top-2 negative. Single reflections (iPow 0): both are left out, as the
  // listing marks them, and slot top-3 (o = 50) is fitted by itself, not with their values.
  A().FOBS(top - 1, 1) = -1.0f;
  A().FOBS(top - 2, 1) = -1.0f;
  A().FOBS(top - 3, 1) = 50.0f;
  const double s3 = A().SIGM(top - 3, 1) * A().SIGM(top - 3, 1);
  const double alone = (50.0f - g[3]) * (50.0f - g[3]) / s3;
  const Sc_Intensity_Pass single = Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  EXPECT_EQ(single.Used, 4);
  EXPECT_NEAR(single.Weighted_Residual, residual(0) + alone + residual(4) + residual(5),
              1e-4 * single.Weighted_Residual);
  // Groups of reflections (iPow 1): members of the cluster closed by slot top-3.
  Integrated_Intensities()(1, 1).iPow = 1;
  const float gc = g[1] + g[2] + g[3];
  const double cluster = (50.0f - gc) * (50.0f - gc) / s3;
  const Sc_Intensity_Pass q = Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  EXPECT_EQ(q.Used, 4);
  EXPECT_NEAR(q.Weighted_Residual, residual(0) + cluster + residual(4) + residual(5), 1e-4 * q.Weighted_Residual);
  // The cluster's derivatives are the sum of its members': the vector still matches.
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const Normal_Equations ne = Equations(3, 1);
  const double d1 = sxtal_test::Central_Difference(ap.V(1, 1), 1e-4f, S);
  EXPECT_NEAR(ne.VX[0], -0.5 * d1, 3e-3 * std::max(1.0, std::fabs(d1)));
}

// Two twin domains: the scale of an observation is s0 f(d), f(2) = 1 - f(1). The vector by s0
// and by the refined fraction f(1) (parameter 4) against central differences, with
// observations of both domains; a phase without domains is scaled as untwinned; a code above
// the phase's domains is not used.
TEST_F(Sc_Intensities_Test, TwinFractionsAgainstCentralDifferences) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  const int top = Max();
  A().ICOD(top - 1, 1) = 2;
  A().ICOD(top - 4, 1) = 2;
  auto twin_pass = [](int npar, Normal_Equations* ne) { return Calc_Sc_Intensities_Domains(1, npar, ne, 1, 2); };
  auto twin_s = [&] { return twin_pass(0, nullptr).Weighted_Residual; };

  ph.N_Domains = 0;   // as untwinned: code 2 takes the scale of its set (slot 2)
  pp.V(1, 2, 1) = 1.5f;
  const Normal_Equations plain = Equations(3, 1);
  Normal_Equations zero;
  zero.Clear(3);
  twin_pass(3, &zero);
  EXPECT_EQ(std::memcmp(plain.VX.data(), zero.VX.data(), plain.VX.size() * sizeof(float)), 0);
  EXPECT_DOUBLE_EQ(twin_s(), S());

  ph.N_Domains = 2;
  pp.V(1, 2, 1) = 0.3f;
  pp.N(1, 2, 1) = 4;
  Normal_Equations ne;
  ne.Clear(4);
  EXPECT_EQ(twin_pass(4, &ne).Used, 6);
  const double d3 = sxtal_test::Central_Difference(pp.V(1, 1, 1), 1e-3f, twin_s);
  const double d4 = sxtal_test::Central_Difference(pp.V(1, 2, 1), 1e-3f, twin_s);
  EXPECT_GT(std::fabs(d4), 1e-3);
  EXPECT_NEAR(ne.VX[2], -0.5 * d3, 3e-3 * std::max(1.0, std::fabs(d3)));
  EXPECT_NEAR(ne.VX[3], -0.5 * d4, 3e-3 * std::max(1.0, std::fabs(d4)));
  // Calculated value of a domain-2 observation: s0 (1 - f(1)) F^2 CORR.
  twin_pass(0, nullptr);
  const float s0 = pp.V(1, 1, 1);
  const float g = s0 * 0.7f * A().FF(top - 1, 1) * A().CORR(top - 1, 1);
  const float o = A().FOBS(top - 1, 1), sg = A().SIGM(top - 1, 1);
  A().ICOD(top - 1, 1) = 0;   // without a use code the observation is left out
  const double without = twin_s();
  A().ICOD(top - 1, 1) = 2;
  EXPECT_NEAR(twin_s() - without, (o - g) * (o - g) / (sg * sg), 1e-3 * std::fabs(without));

  A().ICOD(top - 2, 1) = 3;
  Capture_Sink sink;
  Message_Sink* before = Set_Message_Sink(&sink);
  EXPECT_EQ(twin_pass(0, nullptr).Used, 5);
  EXPECT_EQ(twin_pass(0, nullptr).Used, 5);
  Set_Message_Sink(before);
  int told = 0;
  for (const std::string& l : sink.lines) told += l.find("above the phase's") != std::string::npos;
  EXPECT_EQ(told, 2);   // once per phase and pass
}

// The half-wavelength term: each contaminated observation has its companion 2H below the
// blocks, the observation keeps its own per-reflection values, and the vector by kappa
// (parameter 4) and by the scale matches central differences.
TEST_F(Sc_Intensities_Test, HalfWavelengthCompanions) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  auto& iww = Dims().Arrays.Pattern_Arrays.IWW;
  ASSERT_TRUE(iww.Allocated());
  const int top = Max();
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  const float asfa = A().ASFA(top - 1, 1);
  const float own = A().FF(top - 1, 1);
  iww(top - 1, 1) = 1;
  iww(top - 4, 1) = 1;
  pp.V(1, 35, 1) = 0.05f;
  pp.N(1, 35, 1) = 4;
  Normal_Equations ne;
  ne.Clear(4);
  Calc_Sc_Intensities(1, 4, &ne, 1, 2);
  EXPECT_EQ(A().ASFA(top - 1, 1), asfa);
  EXPECT_EQ(A().FF(top - 1, 1), own);
  // The first companion is that of slot top-1 (0 2 0): 2H = (0 4 0).
  const int j = Sc_Companion_Slot(6, 1);
  ASSERT_GE(j, 1);
  Sc_Reflection r = Sc_Reflection_Of(1, top - 1, 1, Sc_Phase_Terms_Of(1, 1));
  const Sc_Reflection c = Sc_Companion_Of(r, Sc_Phase_Terms_Of(1, 1));
  EXPECT_EQ(c.hkl, (std::array<int, 3>{0, 4, 0}));
  EXPECT_GT(A().FF(j, 1), 0.0f);
  EXPECT_GT(A().FF(Sc_Companion_Slot(6, 2), 1), 0.0f);
  const double dk = sxtal_test::Central_Difference(pp.V(1, 35, 1), 1e-3f, S);
  const double ds = sxtal_test::Central_Difference(pp.V(1, 1, 1), 1e-3f, S);
  EXPECT_GT(std::fabs(dk), 1e-3);
  EXPECT_NEAR(ne.VX[3], -0.5 * dk, 3e-3 * std::max(1.0, std::fabs(dk)));
  EXPECT_NEAR(ne.VX[2], -0.5 * ds, 3e-3 * std::max(1.0, std::fabs(ds)));
}

// The companions 2H of the half wavelength take their observations' Becker-Coppens terms
// at lambda/2 (the terms the data file's extinction switch has the reader compute): the
// correction of each is the extinction factor computed directly for 2H at lambda/2, as that
// of each observation is for H at lambda, for both models.
TEST_F(Sc_Intensities_Test, CompanionsTakeTheirBeckerCoppensExtinction) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  std::string text;
  {
    std::ifstream in(sxtal_test::Data_Path("sx_perovskite.int"));
    std::stringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  const std::string header = "  0.8400  0  0\n";
  const std::size_t at = text.find(header);
  ASSERT_NE(at, std::string::npos);
  // y of F^2 at wavelength lam for the reflection of s^2, straight from the Becker-Coppens
  // expressions (model 2 Gaussian, 3 Lorentzian mosaic), in double precision.
  const auto direct_y = [](int model, double F, double s2, double lam, double V, double g, double r) {
    const double tth = 2.0 * std::asin(lam * std::sqrt(s2)), s2t = std::sin(tth), c = std::cos(tth);
    const double Q = 2000.0 * lam * lam * lam / (V * V * s2t);
    const double A = model == 2 ? 0.58 + 0.48 * c + 0.24 * c * c : 0.025 + 0.285 * c;
    const double B = model == 2 ? 0.02 - 0.025 * c : (c > 0.0 ? 0.15 - 0.2 * (0.75 - c) * (0.75 - c) : -0.45 * c);
    const double a = 1.5 * g * s2t / lam;
    const double phi = model == 2 ? 1.0 / std::sqrt(1.0 + a * a / (2.0 * r * r)) : 1.0 / (1.0 + a / (1.5 * r));
    const double x = Q * F * a * phi / 1.5;
    return 1.0 / std::sqrt(1.0 + 2.0 * x + A * x * x / (1.0 + B * x));
  };
  for (const int model : {2, 3}) {
    SCOPED_TRACE(model);
    std::ofstream("sx_perovskite.int", std::ios::trunc)
        << text.substr(0, at) << "  0.8400  0  0  0.0  0.0  0  " << model - 1 << "\n" << text.substr(at + header.size());
    ASSERT_NO_FATAL_FAILURE(Read_Control("sx_perovskite", ".int"));
    Setup_Run_Conditions();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
    Pp().RMu = {1.0f, 0.0f, 0.0f};
    Profile_Of(1).Ext_Model = model;
    const float g = 4.0f, r = 1.0f;
    pp.V(1, 13, 1) = g;
    pp.V(1, 14, 1) = r;
    pp.V(1, 35, 1) = 0.05f;
    const int top = Max();
    const std::vector<int> contaminated = {top - 1, top - 3, top - 4};
    for (int i : contaminated) Dims().Arrays.Pattern_Arrays.IWW(i, 1) = 1;
    Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
    const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
    const Sc_Block b = Sc_Phase_Block(1, 1);
    const double V = M().Phases[0].Cell.Direct_Volume, lam = t.Lambda;
    int companion = 0;
    for (int i : contaminated) {
      const Sc_Reflection h = Sc_Reflection_Of(1, i, 1, t), h2 = Sc_Companion_Of(h, t);
      const int j = Sc_Companion_Slot(b.Total, ++companion);
      SCOPED_TRACE(testing::Message() << "companion " << h2.hkl[0] << " " << h2.hkl[1] << " " << h2.hkl[2]);
      ASSERT_GE(j, 1);
      const double own = direct_y(model, A().FF(i, 1), h.S2, lam, V, g, r);
      const double half = direct_y(model, A().FF(j, 1), h2.S2, lam / 2.0, V, g, r);
      EXPECT_NEAR(A().CORR(i, 1), own, 2e-5);
      EXPECT_NEAR(A().CORR(j, 1), half, 2e-5);
      EXPECT_LT(half, 0.95);   // an extinction that shows
    }
  }
}

// Companions that would fall outside the arrays (observations filling every slot) stop the
// run with the stop box instead of writing over the observations.
TEST_F(Sc_Intensities_Test, CompanionsWithoutRoomStop) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Dims().Arrays.Pattern_Arrays.IWW(Max(), 1) = 1;
  pp.V(1, 35, 1) = 0.05f;
  Integrated_Intensities()(1, 1).Phase_Reflection_Count = Max();
  EXPECT_THROW(Calc_Sc_Intensities(1, 0, nullptr, 1, 2), stage_test::Stopped);
  bool said = false;
  for (const std::string& b : screen.boxes) said |= b.find("no room for the half-wavelength reflections") != std::string::npos;
  EXPECT_TRUE(said);
}

// An isotropic extinction parameter (parameter 4): the extinction factor enters the
// calculated value and its derivative matches central differences.
TEST_F(Sc_Intensities_Test, ExtinctionAgainstCentralDifferences) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Profile_Of(1).Ext_Model = 1;
  pp.V(1, 13, 1) = 0.3f;
  pp.N(1, 13, 1) = 4;
  Normal_Equations ne;
  ne.Clear(4);
  Calc_Sc_Intensities(1, 4, &ne, 1, 2);
  EXPECT_LT(A().CORR(Max(), 1), 1.0f);
  const double de = sxtal_test::Central_Difference(pp.V(1, 13, 1), 1e-3f, S);
  EXPECT_GT(std::fabs(de), 1e-3);
  EXPECT_NEAR(ne.VX[3], -0.5 * de, 3e-3 * std::max(1.0, std::fabs(de)));
}

// The extinction terms read once for a walk give every entry what the call that reads them
// afresh gives: corrections, derivatives and a raised isotropic parameter that the later
// entries see, for each model, with satellites counted by effective moments, a
// time-of-flight phase, slots outside the arrays and a phase out of range.
TEST_F(Sc_Intensities_Test, ExtinctionTermsOfAWalkGiveWhatEachCallGives) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);   // every slot's F^2
  const Sc_Block b = Sc_Phase_Block(1, 1);
  ASSERT_GE(b.Last - b.First, 4);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
  struct Case {
    int model;
    std::array<float, 6> ext;
    std::array<int, 6> num;
    bool moments = false;   // Minus_K with effective moments, some entries satellites
    int jtyp = 0;
    int p = 1;
  };
  const Case cases[] = {
      {0, {0.3f}, {4}},
      {1, {0.3f}, {4}},
      {1, {-0.2f}, {4}},   // raised at the first entry, the later ones see 1e-5
      {1, {-0.2f}, {0}},
      {2, {0.2f, 0.1f}, {4, 5}},
      {3, {0.2f, 0.1f}, {5, 4}},
      {4, {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f}, {1, 2, 3, 4, 5, 6}},
      {4, {0.1f, -0.2f, 0.3f, 0.0f, 0.02f, 0.0f}, {0, 2, 0, 4, 0, 6}},
      {1, {0.3f}, {4}, true},
      {4, {0.1f, 0.2f, 0.3f, 0.01f, 0.02f, 0.03f}, {1, 2, 3, 4, 5, 6}, true},
      {1, {0.3f}, {4}, false, -1},
      {2, {0.2f, 0.1f}, {4, 5}, true, -1},
      {1, {-0.2f}, {4}, false, 0, 0},
  };
  const std::vector<float> corr0(A().CORR.Data(), A().CORR.Data() + A().CORR.Elements());
  const std::vector<int> ihkl0(A().IHKL.Data(), A().IHKL.Data() + A().IHKL.Elements());
  std::vector<int> slots;
  for (int i = b.Last; i >= b.First; --i) slots.push_back(i);
  for (int j : {0, -3, b.First - 1, static_cast<int>(A().CORR.Extent(0)) + 1}) slots.push_back(j);
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(k++);
    Profile_Of(1).Ext_Model = c.model;
    for (int q = 0; q < 6; ++q) pp.N(1, 13 + q, 1) = c.num[static_cast<std::size_t>(q)];
    ph.Minus_K = c.moments ? 'Y' : 'N';
    Commands_Of(1).Eff_Moment = c.moments;
    ph.Nvk = c.moments ? -2 : 0;
    ph.Pp[0].Jtyp = c.jtyp;
    auto walk = [&](bool terms) {
      std::copy(corr0.begin(), corr0.end(), A().CORR.Data());
      std::copy(ihkl0.begin(), ihkl0.end(), A().IHKL.Data());
      if (c.moments)
        for (int i = b.Last; i >= b.First; i -= 2) A().IHKL(i, 1) = 1;
      for (int q = 0; q < 6; ++q) pp.V(1, 13 + q, 1) = c.ext[static_cast<std::size_t>(q)];
      std::vector<float> seen;
      Sc_Extinction_Terms e = Sc_Extinction_Terms_Of(1, c.p);
      for (int j : slots) {
        const Sc_Reflection r = Sc_Reflection_Of(1, std::max(j, b.First), 1, t);
        std::vector<float> deriv(8, -7.0f);
        const float lambda = 0.8f + 0.01f * static_cast<float>(j % 7);
        if (terms)
          Sc_Extinction(e, j, r.H, r.S2, lambda, j % 3 == 0 ? std::span<float>() : std::span<float>(deriv));
        else
          Sc_Extinction(1, j, c.p, r.H, r.S2, lambda, j % 3 == 0 ? std::span<float>() : std::span<float>(deriv));
        seen.insert(seen.end(), deriv.begin(), deriv.end());
        seen.push_back(pp.V(1, 13, 1));
      }
      seen.insert(seen.end(), A().CORR.Data(), A().CORR.Data() + A().CORR.Elements());
      return seen;
    };
    const std::vector<float> each = walk(false), once = walk(true);
    ASSERT_EQ(each.size(), once.size());
    EXPECT_EQ(std::memcmp(each.data(), once.data(), each.size() * sizeof(float)), 0);
    if (c.ext[0] < 0.0f && c.model == 1 && c.p == 1) EXPECT_EQ(pp.V(1, 13, 1), 1.0e-5f);
  }
}

// The cycle driver refines a single-crystal pattern through the intensity pass: observations
// made from the model, then the scale, x and B of Ca perturbed, come back to the model's
// values; on several threads the cycles end on bitwise the same values.
TEST_F(Sc_Intensities_Test, CyclesRefineTheObservationsBackToTheirModel) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const int top = Max();
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  const float s0 = pp.V(1, 1, 1);
  for (int k = 0; k < 6; ++k) A().FOBS(top - k, 1) = s0 * A().FF(top - k, 1) * A().CORR(top - k, 1);
  const float x0 = ap.V(1, 1), b0 = ap.V(1, 4);
  float* value[3] = {&ap.V(1, 1), &ap.V(1, 4), &pp.V(1, 1, 1)};

  auto refine = [&](int threads) {
    *value[0] = x0 + 0.004f;
    *value[1] = b0 + 0.15f;
    *value[2] = s0 * 1.2f;
    std::vector<Cycle_Pattern> patterns(1);
    patterns[0].Number = 1;
    patterns[0].Integrated = true;
    Cycle_Model m;
    m.npar = 3;
    m.NCY = 8;
    m.Eps = 0.001f;
    m.Listing_Unit = 0;
    m.Threads = threads;
    m.NAMPAR = {"X_Ca", "B_Ca", "Scale"};
    m.Patterns = &patterns;
    m.Write_Cycle_Results = [&](int, int, const Normal_Equations& ne) {
      for (int k = 0; k < 3; ++k) *value[k] += ne.VX[static_cast<std::size_t>(k)];
    };
    Capture_Sink sink;
    Message_Sink* before = Set_Message_Sink(&sink);
    const Cycle_Outcome out = Run_Cycle_Loop(m);
    Set_Message_Sink(before);
    EXPECT_EQ(out.Abnormal_End, 0);
    return std::array<float, 3>{*value[0], *value[1], *value[2]};
  };
  Sc_Chi2_Intens(1, 1) = 50.0f;   // left by an earlier run: forgotten
  Pp().RMu[2] = 1.0f;
  const std::array<float, 3> one = refine(1);
  EXPECT_LT(Sc_Chi2_Intens(1, 1), 1e-3f);
  EXPECT_NEAR(one[0], x0, 1e-4f);
  EXPECT_NEAR(one[1], b0, 5e-3f);
  EXPECT_NEAR(one[2], s0, 1e-3f * s0);
  const std::array<float, 3> four = refine(4);
  EXPECT_EQ(std::memcmp(one.data(), four.data(), sizeof(one)), 0);
}

}  // namespace
}  // namespace rivano
