// Single-crystal observations of a phase on a magnetic space group (nuclear and magnetic
// parts in one call), read from an intensity file of ours: F^2 against the profile road's
// with the magnetic part kept apart, magnetic domains weighting the magnetic part, and the
// derivatives against central differences, with and without domains.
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

// Length of the derivative vector. It has to reach the highest parameter number in use, which is
// the 10 given to the domain population below.
constexpr int kPar = 10;

class Sc_Magnetic_Group_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_group");
    Reset_Sc_Strf_Refusals();
  }
  float Sc_F2(int i, std::vector<float>* deriv = nullptr) { return sxtal_test::Sc_F2(i, kPar, deriv); }
  // Evaluates entry i directly for one given domain, or for none when dom is null, bypassing the
  // domain set of the model. The tests use it as the reference for what Sc_F2 combines.
  Nuc_Mag_Result Member(int i, const Mag_Domain* dom) {
    Strf_Phase_Views v;
    Strf_Phase_Model m;
    Strf_Phase_Model_From_Model(1, 1, v, m);
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, Sc_Phase_Terms_Of(1, 1));
    return Calc_Strf_Nuclear_Magnetic(*m.Magnetic, {r.H[0], r.H[1], r.H[2]}, r.S2,
                                      Dims().Arrays.Reflection_Arrays.IHKL(i, 1), dom, {});
  }
  // Compares the derivatives from one Sc_F2 call with central differences for each refined slot of
  // both atoms. Just one slot is shifted at a time, so the comparison holds as long as no
  // parameter number drives two slots.
  void Check_Derivatives(int i) {
    std::vector<float> d;
    const double f2 = Sc_F2(i, &d);
    // Allowance for rounding noise divided by the step: F^2 = 1000 gives 4 * 6e-8 * 1000 / 1e-3 =
    // 0.24. The check rescales it by 1e-3 / h, so a step of 1e-4 allows ten times as much.
    const double rounding = 4.0 * 6e-8 * f2 / 1e-3;   // F^2 is single precision
    auto& ap = M().Atom_Parameters;
    for (int g = 1; g <= 2; ++g)
      for (int s = 1; s <= NAT_P; ++s) {
        const int n = ap.N(g, s);
        if (n < 1) continue;
        const float h = s >= 13 ? 1e-4f : 1e-3f;
        // A shift of parameter n moves the slot by its multiplier times the shift.
        const double num = ap.C(g, s) * sxtal_test::Central_Difference(ap.V(g, s), h, [&] { return Sc_F2(i); });
        EXPECT_NEAR(d[static_cast<std::size_t>(n - 1)], num, 3e-3 * std::max(1.0, std::fabs(num)) + rounding * 1e-3 / h)
            << "atom " << g << " slot " << s << " entry " << i;
      }
  }
};

TEST_F(Sc_Magnetic_Group_Test, ObservationsGiveTheProfileRoadsValue) {
  ASSERT_EQ(Integrated_Intensities()(1, 1).Phase_Reflection_Count, 6);
  Strf_Phase_Views v;
  Strf_Phase_Model m;
  Strf_Phase_Model_From_Model(1, 1, v, m);
  ASSERT_NE(m.Magnetic, nullptr);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(1, 1);
  int with_magnetic = 0;
  // The six observations occupy the last entries of the reflection arrays, so the walk goes down
  // from Max().
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    const Sc_Reflection r = Sc_Reflection_Of(1, i, 1, t);
    const Strf_Reflection sr = sxtal_test::Profile_Road_Reflection(i, r, Dims().Arrays.Reflection_Arrays.IHKL(i, 1));
    const Reflection_Strf_Result ref = Calc_Reflection_Strf(m, sr, Strf_Road::Refinement, {}, false);
    ASSERT_TRUE(ref.Computed);
    const float f2 = Sc_F2(i);
    EXPECT_FLOAT_EQ(f2, static_cast<float>(ref.fc2)) << k;
    const Nuc_Mag_Result nm = Member(i, nullptr);
    // The tolerance scales with the total F^2, because the magnetic part can be close to zero.
    EXPECT_NEAR(Sc_Magnetic_Part(1, i), nm.fc2_mag, 1e-5 * f2) << k;
    if (nm.fc2_mag > 1e-3 * f2) ++with_magnetic;
  }
  // Guards against an empty check: with no magnetic contribution the comparisons above could pass
  // while showing nothing about that part.
  EXPECT_GT(with_magnetic, 1);
  EXPECT_FALSE(Sc_Strf_Refused(1));
}

TEST_F(Sc_Magnetic_Group_Test, DomainsWeightTheMagneticPart) {
  Magnetic_Domain_Set& s = M().Domain_Sets[0];
  s = Magnetic_Domain_Set{};
  Magnetic_Domain a, b;
  a.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Swaps the first two axes and reverses the third. The matrix equals its transpose, so the flat
  // copy in db.Matrix reads the same by rows or by columns.
  b.rotation = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
  a.population = {0.65f, 0.0f};
  b.population = {0.35f, 0.0f};
  // Domain a alone carries a parameter number; b has none, yet its population follows as one minus
  // that of a.
  a.number = {10.0f, 0.0f};
  s.domains = {a, b};
  M().Phases[0].Domain_Set_Of_Phase = 1;
  Mag_Domain da, db;
  da.Has_Matrix = db.Has_Matrix = true;
  db.Matrix = {0, 1, 0, 1, 0, 0, 0, 0, -1};
  int differing = 0;
  for (int k = 0; k < 6; ++k) {
    const int i = Max() - k;
    const Nuc_Mag_Result A = Member(i, &da), B = Member(i, &db);
    if (std::fabs(A.fc2_mag - B.fc2_mag) > 1e-3 * A.fc2_nuc) ++differing;
    std::vector<float> d;
    // The nuclear part is the same for both domains and enters once; the populations weight the
    // magnetic parts only.
    const double want = A.fc2_nuc + 0.65 * A.fc2_mag + 0.35 * B.fc2_mag;
    EXPECT_NEAR(Sc_F2(i, &d), want, 1e-5 * want) << k;
    // Parameter 10 sits at index 9. Raising the population of a lowers that of b equally, hence
    // the difference of the two magnetic parts. Check_Derivatives covers atom slots only, so this
    // entry is tested here.
    EXPECT_NEAR(d[9], A.fc2_mag - B.fc2_mag, 1e-5 * want) << k;
    Check_Derivatives(i);
  }
  // If both domains gave equal magnetic parts, swapped weights would go unnoticed.
  EXPECT_GT(differing, 1);
}

TEST_F(Sc_Magnetic_Group_Test, DerivativesAgainstCentralDifferences) {
  for (int k = 0; k < 6; ++k) Check_Derivatives(Max() - k);
}

}  // namespace
}  // namespace rivano
