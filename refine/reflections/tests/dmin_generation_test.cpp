/*
 * Runs Generate_Reflections_Dmin on small cells and reads the result back from the shared
 * reflection arrays and counts. A generated list is stored twice: upward from the first free
 * place, and mirrored downward from the top of the arrays. The tests follow both copies through
 * one phase, a second phase and arrays too small for the list, and check the satellites of a
 * propagation vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "refine/reflections/dmin_generation.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

using reflections_test::Cell;
using reflections_test::Group;

class Dmin : public reflections_test::Reflections_Test {
 protected:
  Dmin() : Reflections_Test(400) {}
  void SetUp() override {
    Reflections_Test::SetUp();
    Reset_Integrated_Intensities();
    s.Xmin = 5.0f;
    s.Xmax = 60.0f;
    s.Lambda = 1.0f;
    s.Group = Group("P m m m");
    s.Cell = Cell(4.0f, 5.0f, 6.0f);
  }
  Dmin_Setup s;
};

TEST_F(Dmin, ListsTheRangeAndCopiesItToTheTop) {
  Generate_Reflections_Dmin(s, 400, 1);
  const int n = Reflection_Count()(1, 1);
  ASSERT_GT(n, 10);
  EXPECT_EQ(Integrated_Intensities()(1, 1).Phase_Reflection_Count, n);
  EXPECT_EQ(Integrated_Intensities()(1, 1).Nobs, n);
  // Half of Xmax in radians: sin(30 degrees) = 0.5, which at wavelength 1 means a smallest d of 1.
  const float smax = std::sin(30.0f / 57.29578f);
  for (int i = 1; i <= n; ++i) {
    EXPECT_LE(A().REFS(i, 1, 1), smax + 1e-6f);
    EXPECT_NEAR(A().REFS(i, 2, 1), 2 * std::asin(A().REFS(i, 1, 1)) * 57.29578f, 1e-3f);
    EXPECT_FLOAT_EQ(A().GAM(i, 1), 1.0f);
    if (i > 1) {
      EXPECT_GE(A().REFS(i, 2, 1), A().REFS(i - 1, 2, 1));
    }
    // Reflection 1 is mirrored at place 400 and reflection 2 at 399, so the top copy runs in the
    // opposite order.
    const int top = 400 - i + 1;
    EXPECT_EQ(A().IREFS(top, 1), A().IREFS(i, 1));
    EXPECT_EQ(A().ICOD(top, 1), 1);
    EXPECT_FLOAT_EQ(A().SIGM(top, 1), 0.1f);
  }
  EXPECT_TRUE(Listing_Has(" => The final number of reflections is: "));
}

TEST_F(Dmin, SatellitesOfZeroIndexReflectionsAndTheOrientationTerm) {
  s.Group = Group("P 1");
  s.K = {{0.5f, 0.0f, 0.0f}};
  s.UB = std::array<std::array<float, 3>, 3>{{{0.25f, 0, 0}, {0, 0.2f, 0}, {0, 0, 1.0f / 6}}};
  Generate_Reflections_Dmin(s, 400, 1);
  std::set<std::tuple<int, int, int>> bases;
  for (int i = 1; i <= Reflection_Count()(1, 1); ++i) {
    const auto f = Code(i, 1);
    bases.insert({f.h, f.k, f.l});
    EXPECT_GE(A().GAM(i, 1), 0.0f);
    EXPECT_LE(A().GAM(i, 1), 1.0f);
  }
  // -H + k is made only for reflections with a zero index: both signs of such a base
  // appear, never both of a base without one.
  int zero_pairs = 0;
  for (const auto& [h, k, l] : bases) {
    const bool both = bases.count({-h, -k, -l}) == 1;
    // (0 0 0) is its own negative and would pass as a pair, so it is not counted.
    if (h != 0 && k != 0 && l != 0) EXPECT_FALSE(both) << h << " " << k << " " << l;
    else if (both && (h || k || l)) ++zero_pairs;
  }
  EXPECT_GT(zero_pairs, 0);
  // (0 0 0) + k has d = 8, so sin(theta) = 1/16 and 2theta is about 7.2 degrees, above Xmin.
  EXPECT_TRUE(bases.count({0, 0, 0}));     // the origin satellite
}

TEST_F(Dmin, PhasesKeepTheirEntriesAndPhase16KeepsItsCode) {
  Generate_Reflections_Dmin(s, 400, 1);
  const int n1 = Reflection_Count()(1, 1);
  const Reflection_Code first = A().IREFS(1, 1), first_top = A().IREFS(400, 1);
  s.Cell = Cell(3.0f, 3.0f, 3.0f);
  Generate_Reflections_Dmin(s, 400, 16);
  const int n16 = Reflection_Count()(16, 1);
  ASSERT_GT(n16, 0);
  EXPECT_EQ(A().IREFS(1, 1), first);
  EXPECT_EQ(A().IREFS(400, 1), first_top);
  for (int i = n1 + 1; i <= n1 + n16; ++i) {
    EXPECT_GT(A().IREFS(i, 1), 0);
    EXPECT_EQ(Code(i, 1).phase, 16);
  }
  // Phase 1 holds places 400 - n1 + 1 to 400, so the top copy of phase 16 starts just below them.
  EXPECT_EQ(Code(400 - n1, 1).phase, 16);
  // Every phase together stays below half of the arrays.
  Reflection_Count() = Reflection_Counts{};
  Reset_Integrated_Intensities();
  // Twenty places have to hold both copies: below half means at most 9 entries, 18 places in all.
  Generate_Reflections_Dmin(s, 20, 1);
  EXPECT_LE(Reflection_Count()(1, 1), 9);
  EXPECT_TRUE(Listing_Has("the list of reflections is cut"));
}

}  // namespace
}  // namespace rivano
