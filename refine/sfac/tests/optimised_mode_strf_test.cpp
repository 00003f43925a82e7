#include <gtest/gtest.h>

#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/sfac/optimised_mode_strf.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sfac/structure_factor_store.h"

namespace rivano {
namespace {

class OptimisedModeStrf : public ::testing::Test {
 protected:
  void SetUp() override {
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Dimension_Limits.MaxPOINT = 300;
    Dims().Dimension_Limits.MaxREFLX = 200;
    Dims().Dimension_Limits.Num_Patterns = 2;
    Allocate_Dynamic_Arrays();
    Allocate_Magnetic_Parts();
    nuc.Ops.resize(1);
    Strf_Species b;
    b.Dfp = 5.0;
    nuc.Species = {b};
    Strf_Atom a;
    a.Species = 1;
    a.Slot[0] = 0.1;
    a.Slot[1] = 0.05;
    a.Slot[4] = 1;
    a.Number[0] = 2;
    a.Multiplier[0] = 0.5;
    Strf_Atom a0 = a;   // a second atom at the origin, so that the intensity moves with x
    a0.Slot[0] = a0.Slot[1] = 0;
    a0.Number = {};
    nuc.Atoms = {a, a0};
    mag.Ops.resize(1);
    mag.Moment_Rot = {M3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
    mag.Matrix_Code = {{1}};
    mag.Matrix_Phase = {{0.0}};
    mag.Cell = {4, 4, 6, 90, 90, 90};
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
    model.Nuclear = &nuc;
    model.Magnetic = &mag;
    pat.Lambda = {1.5406f, 1.5444f};
    pat.NPAR = 4;
    ph.Npr = 7;
    ph.W = {0.01f, 0};
    ph.Y = {0.02f, 0};
    ph.Scale = {1.0f, 0};
    const float A = 1 / 16.0f, C = 1 / 36.0f;
    ph.Cell = {Refined_Value{A, 0}, {A, 0}, {C, 0}, {0, 0}, {0, 0}, {0, 0}};
    r.iref = 3;
    r.hkl = {1, 0, 1};
  }
  void TearDown() override {
    Release_Magnetic_Parts();
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
  }
  // The peak by the optimised mode and the same reflection by the family's road.
  void Compare(const Strf_Phase_Codes& codes) {
    model.Codes = codes;
    ph.Description = {codes.Jbt, codes.Isy, codes.Hel, codes.MagMat, codes.Nvk, {}};
    Peak_Output out;
    Calc_Peaks_Cm_Pv(pat, ph, r, Model_Strf_Function(model, 1), out);
    ASSERT_TRUE(out.Computed);
    Strf_Reflection sr;
    sr.Ipat = 1;
    sr.Iref = 3;
    sr.Hkl = {1, 0, 1};
    sr.Hkl_Int = {1, 0, 1};
    const float s = 1 / 16.0f + 1 / 36.0f;
    sr.Ss = s / 4;
    std::vector<float> d(4, 0.0f);
    const Reflection_Strf_Result x = Calc_Reflection_Strf(model, sr, Strf_Road::Refinement, d, false);
    ASSERT_TRUE(x.Computed);
    EXPECT_FLOAT_EQ(out.FF, static_cast<float>(x.fc2));
    EXPECT_EQ(out.Has_Magnetic, x.Job.Keep_Magnetic_Part);
    EXPECT_FLOAT_EQ(out.Magnetic, static_cast<float>(x.Magnetic_Part));
    // The derivatives of the whole job once: the magnetic member adds none of its own.
    ASSERT_NE(d[1], 0.0f);
    EXPECT_FLOAT_EQ(out.DERSTO[1], d[1]);
    // And the run's arrays hold what the family stores.
    EXPECT_FLOAT_EQ(Dims().Arrays.Reflection_Arrays.FF(3, 1), static_cast<float>(x.fc2));
  }
  Strf_Phase nuc;
  Strf_Mag_Phase mag;
  Strf_Phase_Model model;
  Pv_Pattern pat;
  Pv_Phase ph;
  Pv_Reflection r;
};

TEST_F(OptimisedModeStrf, PeaksTakeTheFamilysJob) {
  Compare({0});                       // independent atoms
  mag.Jbt = 10;
  Compare({-10, 0, 0, 1, 0});         // nuclear plus the moments' part, two members
  Compare({10, 0, 2});                // a magnetic space group: both parts in one member
  Compare({1});                       // moments alone
}

}  // namespace
}  // namespace rivano
