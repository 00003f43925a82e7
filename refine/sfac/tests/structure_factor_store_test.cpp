#include <gtest/gtest.h>

#include "refine/dims/dims_state.h"
#include "refine/sfac/structure_factor_store.h"

namespace rivano {
namespace {

class StructureFactorStore : public ::testing::Test {
 protected:
  void SetUp() override {
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Dimension_Limits.MaxPOINT = 300;
    Dims().Dimension_Limits.MaxREFLX = 200;
    Dims().Dimension_Limits.Num_Patterns = 2;
    Allocate_Dynamic_Arrays();
    Allocate_Magnetic_Parts();
  }
  void TearDown() override {
    Release_Magnetic_Parts();
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
  }
};

// A pattern of all MaxPOINT points: the background of its last points is measured data,
// which the magnetic parts of the reflections must not touch.
TEST_F(StructureFactorStore, MagneticPartsLeaveTheBackgroundAlone) {
  auto& bk = Dims().Arrays.Pattern_Arrays.BK;
  for (int i = 1; i <= 300; ++i) bk(i, 2) = 100.0f + i;
  for (int r = 1; r <= 200; ++r) ASSERT_TRUE(Store_Intensity(2, r, 10.0 * r, 0.5 * r));
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(bk(i, 2), 100.0f + i);
  EXPECT_EQ(Magnetic_Part(150, 2), 75.0f);
  EXPECT_EQ(Dims().Arrays.Reflection_Arrays.FF(150, 2), 1575.0f);
  EXPECT_EQ(Magnetic_Part(150, 1), 0.0f);
  EXPECT_EQ(Magnetic_Part(201, 2), 0.0f);   // outside: nothing, no crash
  EXPECT_FALSE(Store_Intensity(3, 1, 1, 1));
  EXPECT_FALSE(Store_Intensity(1, 0, 1, 1));
}

TEST_F(StructureFactorStore, FixedContributionAndPhase) {
  auto& a = Dims().Arrays.Reflection_Arrays;
  a.ASFA(5, 1) = 3.5f;
  a.BSFA(5, 1) = -1.0f;
  Strf_Result r;
  r.ASFA = 7;
  r.BSFA = 8;
  r.FHASEN = 1.25;
  r.Phase_Set = true;
  ASSERT_TRUE(Store_Strf_Result(1, 5, r, 3));   // Irf 3: the fixed part stays
  EXPECT_EQ(a.ASFA(5, 1), 3.5f);
  EXPECT_EQ(a.BSFA(5, 1), -1.0f);
  EXPECT_EQ(a.FHASEN(5, 1), 1.25f);
  ASSERT_TRUE(Store_Strf_Result(1, 5, r, 0));
  EXPECT_EQ(a.ASFA(5, 1), 7.0f);
  EXPECT_FALSE(Store_Strf_Result(1, 201, r, 0));
  C3 m{std::complex<double>(1, 2), {3, 0}, {0, -1}};
  ASSERT_TRUE(Store_Magnetic_Vector(7, m));
  EXPECT_EQ(a.Mhv(1, 7), std::complex<float>(1, 2));
  EXPECT_FALSE(Store_Magnetic_Vector(0, m));
  const float d[3] = {1.5f, -2.0f, 0.25f};
  Add_To_DERIV(d);
  Add_To_DERIV(d);
  EXPECT_EQ(Dims().Arrays.Refinable_Parameters.DERIV(2), -4.0f);
}

}  // namespace
}  // namespace rivano
