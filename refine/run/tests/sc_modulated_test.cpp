// Single-crystal observations of a displacively modulated phase read from an intensity
// file of ours: main reflections and satellites against the profile road's structure
// factor, and their derivatives (positions, B, wave amplitudes and phase) against central
// differences through the model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

constexpr int kPar = 9;

class Sc_Modulated_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_modulated");
  }
  float Sc_F2(int i, std::vector<float>* deriv = nullptr) { return sxtal_test::Sc_F2(i, kPar, deriv); }
};

TEST_F(Sc_Modulated_Test, MainReflectionsAndSatellitesGiveTheProfileRoadsValue) {
  ASSERT_EQ(Integrated_Intensities()(1, 1).Phase_Reflection_Count, 5);
  Strf_Phase_Views v;
  Strf_Phase_Model m;
  Strf_Phase_Model_From_Model(1, 1, v, m);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, t);
    EXPECT_EQ(r.Ivk, k < 2 ? 0 : 1);
    const Strf_Reflection sr = sxtal_test::Profile_Road_Reflection(i, r, r.Ivk);
    const Reflection_Strf_Result ref = Calc_Reflection_Strf(m, sr, Strf_Road::Refinement, {}, false);
    ASSERT_TRUE(ref.Computed);
    const float f2 = Sc_F2(i);
    EXPECT_GT(f2, 0.0f);
    EXPECT_FLOAT_EQ(f2, static_cast<float>(ref.fc2)) << k;
  }
}

TEST_F(Sc_Modulated_Test, DerivativesAgainstCentralDifferences) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  const int nat = Pcr_Model_State().Phases[0].Nat;
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    std::vector<float> d;
    const double f2 = Sc_F2(i, &d);
    // F^2 is single precision: its rounding in the difference quotient.
    const double rounding = 4.0 * 6e-8 * f2 / 5e-3;
    int checked = 0;
    for (int g = 1; g <= nat; ++g)
      for (int s = 1; s <= NAT_P; ++s) {
        const int n = ap.N(g, s);
        if (n < 1) continue;
        ++checked;
        const float h = 5e-3f;
        const double num = sxtal_test::Central_Difference(ap.V(g, s), h, [&] { return Sc_F2(i); });
        EXPECT_NEAR(d[static_cast<std::size_t>(n - 1)], num, 3e-3 * std::max(1.0, std::fabs(num)) + rounding)
            << "atom " << g << " slot " << s << " reflection " << k;
      }
    EXPECT_EQ(checked, 8);
  }
}

}  // namespace
}  // namespace rivano
