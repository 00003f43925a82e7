// Single-crystal observations of a nuclear phase read from an intensity file of ours: the
// walk's reflections, the structure factor against the profile road's and its derivatives
// against central differences through the model, and the flipping-ratio simulation with
// the set-up's rescaling of a far-off starting scale.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/run/final_checks.h"
#include "refine/sfac/model_strf.h"
#include "refine/sxtal/flipping_ratio_simulation.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

class Sc_Nuclear_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_perovskite");
  }
  // F^2 of slot i from the dispatcher, with the derivatives of npar parameters.
  float Sc_F2(int i, std::vector<float>* deriv = nullptr, int npar = 3) { return sxtal_test::Sc_F2(i, npar, deriv, 1); }
};

// The six observations sit at the top of the arrays in file order; the walk decodes their
// indices, and s^2 from the phase's metric terms is the reader's (sin(theta)/lambda)^2.
// F^2 is the nuclear structure factor of the same view the profile cycles use.
TEST_F(Sc_Nuclear_Test, ObservationsGiveTheProfileRoadsStructureFactor) {
  const Sc_Block b = Sc_Phase_Block(1, 1);
  EXPECT_EQ(b.Last, Max());
  EXPECT_EQ(b.First, Max() - 5);
  EXPECT_EQ(b.Total, 6);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
  EXPECT_FALSE(t.Half_Wavelength);
  EXPECT_FLOAT_EQ(t.Lambda, 0.84f);
  Strf_Phase view;
  Strf_Phase_From_Model(1, 1, view);
  const int want[6][3] = {{1, 1, 1}, {0, 2, 0}, {2, 0, 0}, {1, 2, 1}, {0, 0, 2}, {1, 3, 1}};
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, t);
    EXPECT_EQ(r.hkl, (std::array<int, 3>{want[k][0], want[k][1], want[k][2]}));
    const float s = A().REFS(i, 4, 1);
    EXPECT_NEAR(r.S2, s * s, 1e-6f * s * s);
    const Strf_Result ref = Calc_Strf_Nuclear(view, {double(r.H[0]), double(r.H[1]), double(r.H[2])}, r.S2, 0, 0, {});
    EXPECT_FLOAT_EQ(Sc_F2(i), static_cast<float>(ref.fc2)) << k;
    EXPECT_FLOAT_EQ(A().ASFA(i, 1), static_cast<float>(ref.ASFA));
  }
}

// x of Ca (parameter 1) and its B (parameter 2) against central differences of F^2 through
// the model; the scale (parameter 3) does not enter F^2.
TEST_F(Sc_Nuclear_Test, DerivativesAgainstCentralDifferences) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    std::vector<float> d;
    Sc_F2(i, &d);
    EXPECT_EQ(d[2], 0.0f);
    for (const auto& [slot, par, h] : {std::tuple{1, 0, 1e-4f}, std::tuple{4, 1, 1e-2f}}) {
      const double num = sxtal_test::Central_Difference(ap.V(1, slot), h, [&] { return Sc_F2(i); });
      EXPECT_NEAR(d[static_cast<std::size_t>(par)], num, 2e-3 * std::max(1.0, std::fabs(num))) << k << " slot " << slot;
    }
  }
}

// The set-up simulated the pattern before the cycles: the ratio of the summed observed to
// the summed calculated intensities (scale 2, no extinction), and since it is far from 1
// the refined scale was multiplied by it.
TEST_F(Sc_Nuclear_Test, SetUpRatioRescalesTheRefinedScale) {
  double so = 0, sc = 0;
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    EXPECT_FLOAT_EQ(A().CORR(i, 1), 1.0f);
    so += A().FOBS(i, 1);
    sc += 2.0 * A().FF(i, 1);
  }
  const float x = Phase_Flip_Factors()[0];
  EXPECT_NEAR(x, so / sc, 1e-5 * so / sc);
  ASSERT_GT(std::fabs(x - 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1), 2.0f * x);
  // Again with the scale now held: the ratio is 1.
  std::array<float, NPHT> r{};
  r.fill(-7.0f);
  Simulate_Flipping_Ratios(1, r);
  EXPECT_NEAR(r[0], 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(r[1], -7.0f);   // a phase not treated keeps its entry
}

// What the observation test does with the observed values: rejected observations, clusters
// of negative values closed by the next observation where the data are groups (iPow 1),
// negative values left out where they are single reflections (iPow 0), and a phase with
// nothing used.
TEST_F(Sc_Nuclear_Test, ObservationTestOfTheSimulation) {
  Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1) = 1.0f;
  std::array<float, NPHT> r{};
  Simulate_Flipping_Ratios(1, r);
  std::vector<float> fo, ff;
  for (int k = 0; k < 6; ++k) {
    fo.push_back(A().FOBS(Max() - k, 1));
    ff.push_back(A().FF(Max() - k, 1));
  }
  struct Case {
    const char* what;
    std::array<float, 6> fobs;   // 0: as read
    double so, sc;
    int ipow = 1;
  };
  const double all_o = fo[0] + fo[1] + fo[2] + fo[3] + fo[4] + fo[5];
  const double all_c = ff[0] + ff[1] + ff[2] + ff[3] + ff[4] + ff[5];
  const std::vector<Case> cases = {
      // Every observation below Rmub * sigma: nothing used, ratio 0.
      {"all below the threshold", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0, 0},
      // Equal to Rmub * sigma is used (sigma 4 of the first).
      {"at the threshold", {4.0f, 0, 0, 0, 0, 0}, 4.0 + all_o - fo[0], all_c},
      // Slots 2 and 3 negative: a cluster closed by slot 4, counted once with the sum.
      {"a cluster", {0, -1.0f, -1.0f, 0, 0, 0}, all_o - fo[1] - fo[2], all_c},
      // A rejected observation drops the cluster before it.
      {"a cluster dropped", {0, -1.0f, 0.5f, 0, 0, 0}, all_o - fo[1] - fo[2], all_c - ff[1] - ff[2]},
      // A cluster that reaches the end of the block is dropped.
      {"an open cluster", {0, 0, 0, 0, 0, -1.0f}, all_o - fo[5], all_c - ff[5]},
      // Single reflections: the negative values are left out, slot 4 stands alone.
      {"no cluster of single reflections", {0, -1.0f, -1.0f, 0, 0, 0}, all_o - fo[1] - fo[2], all_c - ff[1] - ff[2], 0},
  };
  for (const Case& c : cases) {
    Integrated_Intensities()(1, 1).iPow = c.ipow;
    for (int k = 0; k < 6; ++k) A().FOBS(Max() - k, 1) = c.fobs[static_cast<std::size_t>(k)] != 0 ? c.fobs[static_cast<std::size_t>(k)] : fo[static_cast<std::size_t>(k)];
    Simulate_Flipping_Ratios(1, r);
    const double want = c.sc > 0 ? c.so / c.sc : 0.0;
    EXPECT_NEAR(r[0], want, 1e-5 * std::max(1.0, want)) << c.what;
  }
}

// With the half-wavelength term active (kappa > 1e-4) every observation with a companion
// code gets the reflection 2H below the blocks of the pattern, in walk order, with its own
// F^2 and correction; the ratio takes only the observations' own values.
TEST_F(Sc_Nuclear_Test, HalfWavelengthCompanionsAreFilledButLeftOut) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 1, 1) = 1.0f;
  pp.V(1, 35, 1) = 0.5f;
  auto& iww = Dims().Arrays.Pattern_Arrays.IWW;
  for (int k = 0; k < 6; ++k) iww(Max() - k, 1) = k == 2 ? 0 : 1;   // the third has none
  std::array<float, NPHT> r{};
  Simulate_Flipping_Ratios(1, r);
  Strf_Phase view;
  Strf_Phase_From_Model(1, 1, view);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
  ASSERT_TRUE(t.Half_Wavelength);
  double so = 0, sc = 0;
  int companion = 0;
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    so += A().FOBS(i, 1);
    sc += A().FF(i, 1);
    if (k == 2) continue;
    ++companion;
    const int j = Max() - 6 - companion;
    const Sc_Reflection c = Sc_Companion_Of(Sc_Reflection_Of(1, i, 1, t), t);
    const Strf_Result ref = Calc_Strf_Nuclear(view, {double(c.H[0]), double(c.H[1]), double(c.H[2])}, c.S2, 0, 0, {});
    EXPECT_FLOAT_EQ(A().FF(j, 1), static_cast<float>(ref.fc2)) << k;
    EXPECT_FLOAT_EQ(A().CORR(j, 1), 1.0f);
    // The observation's own values are kept at its slot.
    const Sc_Reflection o = Sc_Reflection_Of(1, i, 1, t);
    const Strf_Result own = Calc_Strf_Nuclear(view, {double(o.H[0]), double(o.H[1]), double(o.H[2])}, o.S2, 0, 0, {});
    EXPECT_FLOAT_EQ(A().ASFA(i, 1), static_cast<float>(own.ASFA)) << k;
  }
  EXPECT_EQ(A().FF(Max() - 6 - 6, 1), 0.0f);   // five companions only
  EXPECT_NEAR(r[0], so / sc, 1e-5 * so / sc);
}

// Observations without a use code: FF 0 and CORR 1; the listing leaves them out, and so does
// the ratio, with the cluster of a group that one would close.
TEST_F(Sc_Nuclear_Test, ObservationWithoutUseCode) {
  Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1) = 1.0f;
  Integrated_Intensities()(1, 1).iPow = 1;
  A().ICOD(Max() - 2, 1) = 0;
  A().FOBS(Max() - 1, 1) = -1.0f;
  A().CORR(Max() - 2, 1) = 7.0f;
  std::array<float, NPHT> r{};
  Simulate_Flipping_Ratios(1, r);
  EXPECT_EQ(A().FF(Max() - 2, 1), 0.0f);
  EXPECT_EQ(A().CORR(Max() - 2, 1), 1.0f);
  double so = 0, sc = 0;
  for (int k = 0; k < 6; ++k) {
    if (k == 1 || k == 2) continue;
    so += A().FOBS(Max() - k, 1);
    sc += A().FF(Max() - k, 1);
  }
  EXPECT_NEAR(r[0], so / sc, 1e-5 * so / sc);
}

// The isotropic extinction model corrects each observation (y = 1/sqrt(1 + g x) with
// x = 0.001 lambda^3 F^2 / sin(2 theta)), the ratio takes the corrected values, and a
// negative parameter is raised to 1e-5 in the model.
TEST_F(Sc_Nuclear_Test, ExtinctionCorrectsTheCalculatedValues) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 1, 1) = 1.0f;
  pp.V(1, 13, 1) = 0.5f;
  Profile_Of(1).Ext_Model = 1;
  std::array<float, NPHT> r{};
  Simulate_Flipping_Ratios(1, r);
  double so = 0, sc = 0;
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    const float st = A().REFS(i, 4, 1) * 0.84f;
    const float x = 0.001f * 0.84f * 0.84f * 0.84f * A().FF(i, 1) / std::sin(2.0f * std::asin(st));
    EXPECT_NEAR(A().CORR(i, 1), 1.0f / std::sqrt(1.0f + 0.5f * x), 1e-5f) << k;
    EXPECT_LT(A().CORR(i, 1), 1.0f);
    so += A().FOBS(i, 1);
    sc += A().FF(i, 1) * A().CORR(i, 1);
  }
  EXPECT_NEAR(r[0], so / sc, 1e-5 * so / sc);
  pp.V(1, 13, 1) = -0.5f;
  Simulate_Flipping_Ratios(1, r);
  EXPECT_FLOAT_EQ(pp.V(1, 13, 1), 1.0e-5f);
}

}  // namespace
}  // namespace rivano
