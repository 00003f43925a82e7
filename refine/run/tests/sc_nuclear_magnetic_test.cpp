// Single-crystal observations of a phase with a nuclear and a magnetic part on the same
// reflections (Jbt 10 without propagation vector): F^2 against the profile road's, the
// magnetic part kept apart, the nuclear part left out of a reflection kept only for its
// magnetic part, domains on these reflections, derivatives against central differences,
// and flipping ratios of such a phase.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sfac/model_strf.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sxtal/flipping_ratio_simulation.h"
#include "refine/sxtal/sc_phase_walk.h"
#include "refine/sxtal/sc_structure_factor.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

constexpr int kPar = 6;

class Sc_Nuclear_Magnetic_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_nucmag");
    Reset_Sc_Strf_Refusals();
  }
  float Sc_F2(int i, std::vector<float>* deriv = nullptr, float start = -1.0f) {
    return sxtal_test::Sc_F2(i, kPar, deriv, 2, start);
  }
  struct Parts {
    double nuclear = 0, magnetic = 0, profile = 0;
  };
  // The nuclear and the magnetic member on the model's views, and the profile road's sum.
  Parts Reference(int i, const Mag_Domain* dom = nullptr) {
    Strf_Phase_Views v;
    Strf_Phase_Model m;
    Strf_Phase_Model_From_Model(1, 1, v, m);
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, Sc_Phase_Terms_Of(1, 1));
    const std::array<double, 3> H{r.H[0], r.H[1], r.H[2]};
    Parts p;
    p.nuclear = Calc_Strf_Nuclear(*m.Nuclear, H, r.S2, 0, 0, {}).fc2;
    p.magnetic = Calc_Strf_Magnetic(*m.Magnetic, H, r.S2, 0, dom, {}).fc2;
    const Strf_Reflection sr = sxtal_test::Profile_Road_Reflection(i, r);
    p.profile = Calc_Reflection_Strf(m, sr, Strf_Road::Refinement, {}, false).fc2;
    return p;
  }
};

TEST_F(Sc_Nuclear_Magnetic_Test, FundamentalsAddTheMagneticPartToTheNuclear) {
  ASSERT_EQ(Integrated_Intensities()(1, 1).Phase_Reflection_Count, 5);
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    const Parts p = Reference(i);
    ASSERT_GT(p.magnetic, 0.0);
    ASSERT_GT(p.nuclear, 0.0);
    const float f2 = Sc_F2(i);
    EXPECT_FLOAT_EQ(f2, static_cast<float>(p.profile)) << k;
    EXPECT_NEAR(f2, p.nuclear + p.magnetic, 1e-5 * f2);
    EXPECT_NEAR(Sc_Magnetic_Part(1, i), p.magnetic, 1e-5 * p.magnetic);
  }
}

// A reflection kept only for its magnetic part (a negative use code, no half-wavelength
// code) has no nuclear part; with a use code 0 and a companion code it has one again.
TEST_F(Sc_Nuclear_Magnetic_Test, NuclearPartOnlyForUsedReflections) {
  const int i = Max() - 1;
  const Parts p = Reference(i);
  auto& iww = Dims().Arrays.Pattern_Arrays.IWW;
  A().ICOD(i, 1) = -1;
  iww(i, 1) = 0;
  EXPECT_NEAR(Sc_F2(i), p.magnetic, 1e-5 * p.magnetic);
  A().ICOD(i, 1) = 0;
  iww(i, 1) = 1;
  EXPECT_NEAR(Sc_F2(i), p.nuclear + p.magnetic, 1e-5 * (p.nuclear + p.magnetic));
}

TEST_F(Sc_Nuclear_Magnetic_Test, DerivativesAgainstCentralDifferences) {
  auto& ap = M().Atom_Parameters;
  for (int k = 0; k < 5; ++k) {
    const int i = Max() - k;
    std::vector<float> d;
    Sc_F2(i, &d);
    int checked = 0;
    for (int s = 1; s <= NAT_P; ++s) {
      const int n = ap.N(1, s);
      if (n < 1) continue;
      ++checked;
      const float h = 1e-3f;
      const double num = sxtal_test::Central_Difference(ap.V(1, s), h, [&] { return Sc_F2(i); });
      EXPECT_NEAR(d[static_cast<std::size_t>(n - 1)], num, 3e-3 * std::max(1.0, std::fabs(num))) << s << " " << k;
    }
    EXPECT_EQ(checked, 4);
  }
}

// Domains on fundamental reflections: the nuclear part once, the magnetic part weighted by
// the populations, and the population of the first of two domains with its derivative.
TEST_F(Sc_Nuclear_Magnetic_Test, DomainsOnFundamentals) {
  const int i = Max() - 2;
  Magnetic_Domain_Set& s = M().Domain_Sets[0];
  s = Magnetic_Domain_Set{};
  Magnetic_Domain a, b;
  a.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  b.rotation = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  a.population = {0.7f, 0.0f};
  b.population = {0.3f, 0.0f};
  a.number = {6.0f, 0.0f};
  s.domains = {a, b};
  M().Phases[0].Domain_Set_Of_Phase = 1;
  Mag_Domain da, db;
  da.Has_Matrix = db.Has_Matrix = true;
  db.Matrix = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  const Parts pa = Reference(i, &da), pb = Reference(i, &db);
  std::vector<float> d;
  const double want = pa.nuclear + 0.7 * pa.magnetic + 0.3 * pb.magnetic;
  EXPECT_NEAR(Sc_F2(i, &d), want, 1e-5 * want);
  EXPECT_NEAR(d[5], pa.magnetic - pb.magnetic, 1e-5 * want);
}

// Flipping ratios of this phase: its magnetic atom has a tabulated form factor, not a
// density model, so the magnetic structure factor is 0 and every ratio 1 (I+ = I-); the
// phase is not refused.
TEST_F(Sc_Nuclear_Magnetic_Test, FlippingRatiosWithoutDensityModelsAreOne) {
  Integrated_Intensities()(1, 1).Itypdata = 2;
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(Sc_F2(Max() - k, nullptr, 1.25f), 1.0f) << k;
    EXPECT_EQ(Sc_Magnetic_Part(1, Max() - k), 0.0f);
  }
  EXPECT_FALSE(Sc_Strf_Refused(1));
}

// A simulation of flipping ratios: every observed ratio becomes the calculated one, so the
// phase's ratio is 1 when every observation passes the threshold.
TEST_F(Sc_Nuclear_Magnetic_Test, SimulationReplacesTheObservedRatios) {
  M().Head.Cry = 4;
  Integrated_Intensities()(1, 1).Itypdata = 2;
  for (int k = 0; k < 5; ++k) A().FF(Max() - k, 1) = 1.0f + 0.1f * static_cast<float>(k);
  std::array<float, NPHT> r{};
  Simulate_Flipping_Ratios(1, r, 1);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(A().FOBS(Max() - k, 1), A().FF(Max() - k, 1));
    EXPECT_EQ(A().CORR(Max() - k, 1), 1.0f);
  }
  EXPECT_FLOAT_EQ(r[0], 1.0f);
}

}  // namespace
}  // namespace rivano
