#include <gtest/gtest.h>

#include "refine/dims/dims_state.h"
#include <cmath>
#include <vector>

#include "refine/sfac/reflection_strf.h"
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
}

// The whole road of one reflection: the member of the job code, its results in the arrays.
TEST_F(StructureFactorStore, ReflectionRoadStoresEveryResult) {
  Strf_Phase nuc;
  nuc.Ops.resize(1);
  Strf_Species b;
  b.Dfp = 5.0;
  nuc.Species = {b};
  Strf_Atom a;
  a.Species = 1;
  a.Slot = {};
  a.Slot[0] = 0.1;
  a.Slot[4] = 1;
  a.Number[0] = 2;
  a.Multiplier[0] = 0.5;
  Strf_Atom a0 = a;   // a second atom at the origin, so that the intensity moves with x
  a0.Slot[0] = 0;
  a0.Number = {};
  nuc.Atoms = {a, a0};
  Strf_Mag_Phase mag;
  mag.Ops.resize(1);
  mag.Moment_Rot = {M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  mag.Matrix_Code = {{1}};
  mag.Matrix_Phase = {{0.0}};
  mag.Cell = {4, 4, 4, 90, 90, 90};
  Strf_Species j0;
  j0.Coeff = {0, 0, 0, 0, 0, 0, 1, 0, 0};
  mag.Species = {j0};
  mag.Nuclear_Species = {b};
  Mag_Atom ma;
  ma.Slot = a.Slot;
  ma.Slot[6] = 2.0;   // moment along b
  ma.Nuclear_Species = 1;
  ma.Number = a.Number;
  ma.Multiplier = a.Multiplier;
  mag.Atoms = {ma};
  Strf_Phase_Model m;
  m.Nuclear = &nuc;
  m.Magnetic = &mag;
  Strf_Reflection r;
  r.Ipat = 1;
  r.Iref = 3;
  r.Hkl = {1, 0, 0};
  r.Ss = 1.0 / 64;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  std::vector<float> deriv(4, 0.0f);

  m.Codes = {0};
  Reflection_Strf_Result x = Calc_Reflection_Strf(m, r, Strf_Road::Refinement, deriv, true);
  ASSERT_TRUE(x.Computed);
  EXPECT_FLOAT_EQ(ra.FF(3, 1), static_cast<float>(x.fc2));
  EXPECT_FLOAT_EQ(ra.ASFA(3, 1), static_cast<float>(5 + 5 * std::cos(6.2831855 * 0.1)));
  EXPECT_NE(deriv[1], 0.0f);

  // A magnetic-space-group phase: FF the sum, the magnetic part kept apart.
  m.Codes = {10, 0, 2};
  x = Calc_Reflection_Strf(m, r, Strf_Road::Refinement, {}, true);
  r.Ihkl = 2;
  x = Calc_Reflection_Strf(m, r, Strf_Road::Refinement, {}, true);
  ASSERT_TRUE(x.Computed);
  EXPECT_GT(x.Magnetic_Part, 0.0);
  EXPECT_FLOAT_EQ(Magnetic_Part(3, 1), static_cast<float>(x.Magnetic_Part));
  EXPECT_FLOAT_EQ(ra.FF(3, 1), static_cast<float>(x.fc2));
  EXPECT_GT(x.fc2, x.Magnetic_Part);
  EXPECT_NE(ra.Mhv(2, 3), std::complex<float>(0, 0));

  // A fundamental of a +-10 phase without vectors: nuclear plus the moments' part.
  m.Codes = {-10, 0, 0, 1, 0};
  mag.Jbt = 10;
  r.Ihkl = 0;
  x = Calc_Reflection_Strf(m, r, Strf_Road::Refinement, {}, true);
  EXPECT_EQ(x.Job.Second, Strf_Member::Magnetic);
  EXPECT_GT(x.Magnetic_Part, 0.0);

  // Profile matching: FF keeps what it holds.
  ra.FF(4, 1) = 123.0f;
  r.Iref = 4;
  m.Codes = {2};
  EXPECT_FALSE(Calc_Reflection_Strf(m, r, Strf_Road::Refinement, {}, true).Computed);
  EXPECT_EQ(ra.FF(4, 1), 123.0f);
}

// The magnetic members on the reflection road: a shift of parameter n moves a slot by m
// times the shift, so DERIV(n) carries m with its value (beta12 = beta11 / 2, a moment
// component at m = 0.5, x at m = -1), for a member of moments and for a magnetic group.
TEST_F(StructureFactorStore, MagneticDerivativesCarryTheMultiplier) {
  Strf_Mag_Phase mag;
  mag.Ops.resize(1);
  mag.Moment_Rot = {M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  mag.Matrix_Code = {{1}};
  mag.Matrix_Phase = {{0.0}};
  mag.Cell = {4, 4, 4, 90, 90, 90};
  Strf_Species j0, b;
  j0.Coeff = {0, 0, 0, 0, 0, 0, 1, 0, 0};
  b.Dfp = 5.0;
  mag.Species = {j0};
  mag.Nuclear_Species = {b};
  Mag_Atom a;
  a.Nuclear_Species = 1;
  a.Slot[0] = 0.1;
  a.Slot[1] = 0.23;
  a.Slot[2] = 0.37;
  a.Slot[4] = 1;
  a.Slot[5] = 1.5;
  a.Slot[6] = 2.0;
  a.Slot[7] = 0.5;
  a.Slot[12] = 0.004;
  a.Slot[15] = 0.002;
  a.Number[12] = 1; a.Multiplier[12] = 1.0;
  a.Number[15] = 1; a.Multiplier[15] = 0.5;
  a.Number[6] = 2;  a.Multiplier[6] = 0.5;
  a.Number[0] = 3;  a.Multiplier[0] = -1.0;
  Mag_Atom a0 = a;   // a second atom at the origin, with nothing refined
  a0.Slot[0] = a0.Slot[1] = a0.Slot[2] = 0;
  a0.Slot[6] = -1.0;
  a0.Number = {};
  mag.Atoms = {a, a0};
  Strf_Phase_Model m;
  m.Magnetic = &mag;
  Strf_Reflection r;
  r.Hkl = {1, 1, 1};
  r.Ss = 3.0 / 64;
  struct Move { int param; std::vector<std::pair<int, double>> slots; };
  const std::vector<Move> moves{{1, {{13, 1.0}, {16, 0.5}}}, {2, {{7, 0.5}}}, {3, {{1, -1.0}}}};
  // The group's atoms carry their betas whatever N_t says (N_t 1: a moment, no beta line of
  // the independent-atom phases); class code 2: both parts.
  for (const Strf_Phase_Codes& codes : {Strf_Phase_Codes{1}, Strf_Phase_Codes{10, 0, 2}}) {
    m.Codes = codes;
    r.Ihkl = codes.Isy == 2 ? 2 : 0;
    mag.Moments_Prepared = false;
    std::vector<float> deriv(3, 0.0f);
    const Reflection_Strf_Result x = Calc_Reflection_Strf(m, r, Strf_Road::Refinement, deriv, false);
    ASSERT_TRUE(x.Computed);
    for (const Move& mv : moves) {
      auto at = [&](double e) {
        Strf_Mag_Phase q = mag;
        q.Derivatives = false;
        q.Moments_Prepared = false;
        for (auto [p, mult] : mv.slots) q.Atoms[0].Slot[static_cast<std::size_t>(p - 1)] += mult * e;
        Strf_Phase_Model qm = m;
        qm.Magnetic = &q;
        return Calc_Reflection_Strf(qm, r, Strf_Road::Refinement, {}, false).fc2;
      };
      const double e = 1e-6, num = (at(e) - at(-e)) / (2 * e);
      ASSERT_GT(std::abs(num), 1e-3) << mv.param;
      EXPECT_NEAR(deriv[static_cast<std::size_t>(mv.param - 1)], num, 1e-4 * (1 + std::abs(num)))
          << "code " << codes.Jbt << " parameter " << mv.param;
    }
  }
}

}  // namespace
}  // namespace rivano
