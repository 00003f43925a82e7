/*
 * Takes one phase and one pattern through cycles of shifts and checks both the model left behind
 * and the text written. The fixture sets a cubic cell and room for six parameters; Refine ties a
 * slot to a parameter, and Run begins the cycle before it calls Write_Profile_Results. Slots,
 * codes and phase sit in the global model state, so a second Run in a test goes on from what the
 * first one left, and shifts or slots that should differ must be set again. Warnings are read from
 * sink_ or from the listing, whose unit is closed before its file is read.
 */
#include "refine/lsq/profile_results.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {
namespace {

class Profile_Results_Test : public Model_Run_Test {
 public:
  Profile_Results_Test() : Model_Run_Test("rvs_profile_results_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    Reset_Mode_Blocks();
    Reset_Phase_Pattern_Lines();
    // The hooks are global, so a test starts with none installed.
    Profile_Report_Hooks() = Profile_Report_Hooks_Type{};
    H().Refined_Parameter_Count = 6;
    ne_.Clear(6);
    Ph().Phase_Contribution[0] = 1;
    // Must agree with slots 6 to 8, which hold 1/a squared, 1/16 for a = 4: the reported cell
    // shift is counted from this cell, and a mismatch would show up as a shift.
    Ph().Constrained_Cell[0] = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
    for (int s = 6; s <= 8; ++s) Slot(s, 1.0f / 16.0f);   // a cubic cell of 4
  }
  void TearDown() override {
    // The angle test installs a lambda that refers to a local array of that test; it is removed
    // here so that no later call reaches the dead array.
    Profile_Report_Hooks() = Profile_Report_Hooks_Type{};
    Model_Run_Test::TearDown();
  }
  // Phases counts from 0, while phase and pattern in V, C and N count from 1: Phases[0] and V(1,
  // s, 1) belong to the same phase.
  static Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  static float& Slot(int s, float v) { return Pcr_Model_State().Phase_Pattern_Parameters.V(1, s, 1) = v; }
  static float V(int s) { return Pcr_Model_State().Phase_Pattern_Parameters.V(1, s, 1); }
  static float M(int s) { return Pcr_Model_State().Phase_Pattern_Parameters.C(1, s, 1); }
  // The number k counts from 1, so it is used as it is in A but less one in VX. Slots given the
  // same k share one variance and one shift, and the last call decides both.
  void Refine(int s, int k, float m, float var, float vx) {
    auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
    pp.C(1, s, 1) = m;
    pp.N(1, s, 1) = k;
    ne_.A(k, k) = var;
    ne_.VX[static_cast<std::size_t>(k - 1)] = vx;
  }
  // The pass is begun again for each run so that it works from the ne_ set just before, and the
  // report data start empty.
  Profile_Report_Data Run(bool listing = true, bool final = false) {
    Begin_Cycle_Shifts(pass_, ne_);
    Profile_Report_Data d;
    Write_Profile_Results(pass_, 1, 1, listing, final, d);
    return d;
  }

  Normal_Equations ne_;
  Cycle_Shift_Pass pass_;
};

TEST_F(Profile_Results_Test, CellFromTheRefinedMetricWithShiftsRecordsAndVolume) {
  // Since 4.04 is 4 times 1.01 and 1.01 squared is 1.0201, the shift is 1/4.04² - 1/4², about
  // -0.00123, and takes the term from 0.0625 to 0.06127.
  Refine(6, 1, 1.0f, 1.0e-8f, 1.0f / 16.0f * (1.0f / 1.0201f - 1.0f));   // a -> 4.04
  Refine(7, 1, 1.0f, 1.0e-8f, 0.0f);
  Refine(8, 1, 1.0f, 1.0e-8f, 0.0f);
  Refine(1, 2, 1.0f, 0.0004f, 0.0f);   // scale deviation 0.02
  // The calls for slots 7 and 8 share parameter 1 and have overwritten its shift with 0, so it is
  // put back before the run.
  ne_.VX[0] = 1.0f / 16.0f * (1.0f / 1.0201f - 1.0f);
  const Profile_Report_Data d = Run();
  EXPECT_NEAR(d.Cell[0], 4.04f, 1e-4f);
  EXPECT_NEAR(d.Cell[2], 4.04f, 1e-4f);
  EXPECT_EQ(d.Cell[3], 90.0f);
  EXPECT_NEAR(d.Cell_Shift[0], 0.04f, 1e-4f);
  EXPECT_NEAR(Ph().Constrained_Cell[0][1], 4.04f, 1e-4f);   // the previous cell moves on
  // The value recorded for parameter 1 is the cell edge, not the reciprocal term that the
  // equations refine.
  EXPECT_NEAR(Dims().Arrays.Refinable_Parameters.VALX(1), 4.04f, 1e-4f);
  // The deviation of a from the coefficients' covariance, recorded with it.
  EXPECT_GT(d.Cell_Sigma[0], 0.0f);
  EXPECT_FLOAT_EQ(Dims().Arrays.Refinable_Parameters.SVALX(1), d.Cell_Sigma[0]);
  EXPECT_NEAR(Ph().Cell.Lengths[0], 4.04f, 1e-4f);
  const Phase_Volume_Record& v = Phase_Volume(1, 1);
  EXPECT_NEAR(v.V, 4.04f * 4.04f * 4.04f, 1e-2f);
  EXPECT_FLOAT_EQ(v.Scale_Variance, 0.02f * 0.02f);
  // The next cycle with no move: no shift.
  ne_.VX[0] = 0.0f;
  EXPECT_NEAR(Run().Cell_Shift[0], 0.0f, 1e-5f);
}

TEST_F(Profile_Results_Test, AnglesSnapToNinetyAndOneTwentyAndHexagonalRecords) {
  // Brackets the tolerance: an angle about 0.00001 off goes to exactly 90 or 120, while one 0.0001
  // off is kept.
  std::array<float, 6> given{3.0f, 3.0f, 5.0f, 89.99999f, 90.0001f, 120.00001f};
  Profile_Report_Hooks().Cell_Covariances = [&](int, int, std::array<float, 6>& c, std::array<float, 6>& s) {
    c = given;
    s = {0.01f, 0.01f, 0.02f, 0.1f, 0.1f, 0.1f};
  };
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // Slots 6 to 11 get numbers 1 to 6, so the index in VALX and SVALX names the cell value: 2 is b,
  // 3 is c and 6 the last angle.
  for (int i = 0; i < 6; ++i) pp.N(1, 6 + i, 1) = 1 + i;
  Ph().Laue = 10;
  const Profile_Report_Data d = Run();
  EXPECT_EQ(d.Cell[3], 90.0f);
  EXPECT_FLOAT_EQ(d.Cell[4], 90.0001f);
  EXPECT_EQ(d.Cell[5], 120.0f);
  // The hook gave 0.1 for this angle, so the zero is set after the hook has run.
  EXPECT_EQ(d.Cell_Sigma[5], 0.0f);   // hexagonal axes: no angle deviations
  auto& par = Dims().Arrays.Refinable_Parameters;
  EXPECT_FLOAT_EQ(par.VALX(1), 3.0f);
  EXPECT_FLOAT_EQ(par.SVALX(3), 0.02f);
  EXPECT_EQ(par.VALX(2), 0.0f);   // b is not recorded on hexagonal axes
  EXPECT_EQ(par.VALX(6), 0.0f);
}

TEST_F(Profile_Results_Test, MultiAxialValuesAreTakenToTheirBounds) {
  H().Pat[0].Nor = 2;
  Profile_Of(1).Pp[0].naxes = 2;
  // A direction takes two slots, r and then its fraction: 85 and 86, 87 and 88, and 89 and 90 for
  // a third.
  Slot(85, 1.0f);    // r1
  Slot(86, 0.9f);    // fraction 1, driven to 1.4: taken to 1
  Slot(87, 1.0f);
  Slot(88, 0.1f);
  // 0.9 + 0.5 = 1.4 passes 1, so the fraction becomes 1 and its multiplier is halved to 0.5. The
  // last fraction is what remains, 1 - 1 = 0, whatever the 0.1 set above.
  Refine(86, 1, 1.0f, 0.0001f, 0.5f);
  const Profile_Report_Data d = Run();
  ASSERT_EQ(d.Directions.size(), 2u);
  // The report and the last fraction take the value the run goes on with.
  EXPECT_FLOAT_EQ(d.Directions[0].Fraction, 1.0f);
  EXPECT_NEAR(d.Directions[1].Fraction, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(M(86), 0.5f);
  EXPECT_FLOAT_EQ(V(86), 1.0f);
  EXPECT_NEAR(V(88), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(Dims().Arrays.Refinable_Parameters.VALX(1), 1.0f);
  units::Close(7);
  const std::string out = units_test::Slurp("run.out");
  EXPECT_NE(out.find(" =>  March-Dollase multi-axial model for preferred orientation \n"
                     "     Number of Preferred Orientation Directions:     2\n"),
            std::string::npos) << out;
  // The deviation 0.0100 is sqrt(0.0001) times the multiplier 1 that held before the halving.
  EXPECT_NE(out.find("  0.00  0.00  0.00      1.0000   0.0000      1.0000   0.0100\n"
                     "  0.00  0.00  0.00      1.0000   0.0000      0.0000   0.0000\n"),
            std::string::npos) << out;
  ASSERT_EQ(units::Open(7, "run2.out"), 0);
  // Counts the lines, so that a warning given twice fails as well. The leading blank of the wanted
  // text is dropped before the search.
  auto shown = [&](const std::string& w) {
    int found = 0;
    for (const std::string& l : sink_.lines) found += l.find(w.substr(1)) != std::string::npos;
    return found;
  };
  EXPECT_EQ(shown(" WARNING, Multi-axial MD fraction parameter diverging, fixed to 1: Multiplier divided by 2"), 1);
  EXPECT_EQ(shown(" WARNING, Inconsistent Multi-axial MD fraction parameters"), 0);
  // A diverging r is taken to the bound it crossed: 3 from below it, from above its floor of
  // 0.1, where the texture can be computed and held (it needs r above 0).
  for (const auto& [start, shift, want] : {std::tuple{2.9f, 0.2f, 3.0f}, std::tuple{0.3f, -0.4f, 0.1f}}) {
    sink_.lines.clear();
    Slot(85, start);
    // Sets the multiplier back to 1 in each pass, as reaching a bound halves it. 2.9 + 0.2 = 3.1
    // then goes to 3, and 0.3 - 0.4 = -0.1 goes to 0.1.
    Refine(85, 2, 1.0f, 0.0001f, 0.5f);
    Slot(86, 0.6f);
    // Parameter 1 still drives slot 86; with no shift the fraction stays at 0.6 and the last one
    // must come out as 0.4.
    ne_.VX[0] = 0.0f;
    ne_.VX[1] = shift;
    Run();
    EXPECT_FLOAT_EQ(V(85), want);
    EXPECT_FLOAT_EQ(V(88), 0.4f);
    EXPECT_EQ(shown(want > 1.0f ? " WARNING, March-Dollase parameter diverging, fixed to 3: Multiplier divided by 2"
                                : " WARNING, March-Dollase parameter diverging, fixed to 0.1: Multiplier divided by 2"),
              1);
  }
  // Three directions whose first two fractions sum past 1 are all set to 1/3.
  Profile_Of(1).Pp[0].naxes = 3;
  sink_.lines.clear();
  Slot(85, 1.0f);
  // 0.7 + 0.6 = 1.3 would leave -0.3 for the third direction, so the remainder rule cannot be
  // used.
  Slot(86, 0.7f);
  Slot(88, 0.6f);
  Slot(89, 1.0f);
  Slot(90, 0.0f);
  // Slots 85 and 86 are still tied to parameters; with zero shifts the starting values alone cause
  // the warning.
  ne_.VX.assign(ne_.VX.size(), 0.0f);
  Run();
  for (int s : {86, 88, 90}) EXPECT_FLOAT_EQ(V(s), 1.0f / 3.0f);
  EXPECT_EQ(shown(" WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes"), 1);
}

// Slot 98 holds the amplitude and 99 the magnetic one. The bound 0.5 works on the size and keeps
// the sign, so -0.9 becomes -0.5, while 7.0 stays because no magnetic maximum is given. Neither
// slot is tied to a parameter here.
TEST_F(Profile_Results_Test, ModeAmplitudesClampOnPatternOneAndHeaders) {
  Phase_Modes& mo = Modes_Of(1);
  mo.N_amplitudes = 1;
  mo.N_magnetic_amplitudes = 1;
  mo.Max_Given = true;
  mo.Max_Amplitude = 0.5f;
  mo.Max_Magnetic_Given = false;
  Slot(98, -0.9f);
  Slot(99, 7.0f);
  // The final run puts the header in the summary on unit 8 as well as in the listing.
  Run(true, true);
  EXPECT_FLOAT_EQ(V(98), -0.5f);
  EXPECT_FLOAT_EQ(V(99), 7.0f);
  units::Close(7);
  units::Close(8);
  EXPECT_NE(units_test::Slurp("run.out").find("\n ==> PROFILE PARAMETERS FOR PATTERN#  1\n"), std::string::npos);
  EXPECT_NE(units_test::Slurp("run.sum").find("\n ==> PROFILE PARAMETERS FOR PATTERN#  1\n"), std::string::npos);
  ASSERT_EQ(units::Open(7, "run2.out"), 0);
  Ph().Pp[0].Jtyp = 4;
  Run(true, false);
  units::Close(7);
  EXPECT_NE(units_test::Slurp("run2.out").find(" ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1\n"),
            std::string::npos);
}

TEST_F(Profile_Results_Test, PropagationVectorDeviationsCarryTheMultiplier) {
  Ph().Nvk = 1;
  Ph().Propagation_Vectors = {{0.5f, 0.0f, 0.1f}};
  // Vectors carry their own multipliers and numbers beside the slots, so Refine cannot set them.
  // With multiplier -2 the shift 0.01 becomes -0.02 and 0.1 goes to 0.08, while the deviation
  // takes the absolute value, 0.01 times 2.
  Ph().Propagation_Vector_Codes = {{0.0f, 0.0f, -2.0f}};
  Ph().Propagation_Vector_Numbers = {{0, 0, 3}};
  ne_.A(3, 3) = 0.0001f;
  ne_.VX[2] = 0.01f;
  const Profile_Report_Data d = Run();
  ASSERT_EQ(d.Shifts.Vector_Deviation.size(), 1u);
  EXPECT_FLOAT_EQ(d.Shifts.Vector_Deviation[0][2], 0.02f);   // |sqrt(RJAC) m|
  EXPECT_FLOAT_EQ(d.Shifts.Vector_Shift[0][2], -0.02f);
  EXPECT_FLOAT_EQ(Ph().Propagation_Vectors[0][2], 0.08f);
}

TEST_F(Profile_Results_Test, WidthWarningsPrecedeTheHeaderAndScaleWarningsFollowIt) {
  Ph().Pp[0].Npr = 7;
  Slot(15, 0.01f);
  // 0.01 - 0.05 = -0.04, so X falls below 0 through its shift; the scale in the next line is
  // negative from the start.
  Refine(15, 1, 1.0f, 0.0001f, -0.05f);   // X below 0
  Slot(1, -0.5f);                         // a negative scale, refined or not
  Run();
  units::Close(7);
  const std::string out = units_test::Slurp("run.out");
  const std::size_t x = out.find(" WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2");
  const std::size_t head = out.find(" ==> PROFILE PARAMETERS FOR PATTERN#  1");
  const std::size_t scale = out.find(" WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
  // A search without a match gives npos, the largest size_t, so a missing header would still pass
  // the first order check below.
  ASSERT_NE(x, std::string::npos) << out;
  ASSERT_NE(head, std::string::npos) << out;
  ASSERT_NE(scale, std::string::npos) << out;
  EXPECT_LT(x, head);
  EXPECT_LT(head, scale);
  EXPECT_FLOAT_EQ(V(1), 1.0e-10f);
}

TEST_F(Profile_Results_Test, MoreThan24PropagationVectorsAreShiftedAndTheReportKeeps24) {
  Ph().Nvk = 25;
  Ph().Propagation_Vectors.assign(25, {0.0f, 0.0f, 0.5f});
  Ph().Propagation_Vector_Codes.assign(25, {0.0f, 0.0f, 1.0f});
  // The 25 vectors share parameter 4, so one shift must take each third component from 0.5 to
  // 0.51.
  Ph().Propagation_Vector_Numbers.assign(25, {0, 0, 4});
  ne_.A(4, 4) = 0.0001f;
  ne_.VX[3] = 0.01f;
  const Profile_Report_Data d = Run();
  EXPECT_EQ(d.Shifts.Vector_Shift.size(), 25u);
  EXPECT_FLOAT_EQ(Ph().Propagation_Vectors[24][2], 0.51f);   // the 25th moves too
  int warned = 0;
  for (const std::string& l : sink_.lines) warned += l.find("more than 24 propagation vectors") != std::string::npos;
  EXPECT_EQ(warned, 1);
  units::Close(7);
  const std::string out = units_test::Slurp("run.out");
  EXPECT_NE(out.find(" => Propagation Vector 24 [K]="), std::string::npos) << out;
  EXPECT_EQ(out.find(" => Propagation Vector 25 [K]="), std::string::npos) << out;
}

// A phase observed through integrated intensities: Jtyp 4, or a neutron phase (Jtyp 1) of
// integrated intensities (Irf 4, as the reader makes every phase of a single-crystal run
// and of a pattern of integrated intensities), or a run of Cry 4. A second scale below zero
// is a scale of a data set, set to 1E-10, not a width left alone.
TEST_F(Profile_Results_Test, IntegratedIntensityPhaseGetsTheScaleBlockInsteadOfThePowderBlock) {
  // The rows reach the scale block by different ways: Jtyp 4, Irf 4, Irf -4 with Cry 1, and Cry 4
  // with Irf 0.
  const struct {
    int jtyp, irf, cry;
  } cases[] = {{4, 0, 0}, {1, 4, 0}, {1, -4, 1}, {1, 0, 4}};
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.jtyp) + " " + std::to_string(c.irf) + " " + std::to_string(c.cry));
    const std::string name = "run_" + std::to_string(++k) + ".out";
    units::Close(7);
    ASSERT_EQ(units::Open(7, name), 0);
    Ph().Pp[0].Jtyp = c.jtyp;
    Ph().Irf[0] = c.irf;
    H().Cry = c.cry;
    Ph().N_Domains = 2;
    // Both scales are set again in each pass: the previous run left 1E-10 in slot 2, and the last
    // check would then hold without any work done.
    Slot(1, 2.0f);
    Slot(2, -0.5f);
    Run(true, false);
    units::Close(7);
    const std::string out = units_test::Slurp(name);
    EXPECT_NE(out.find(" ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" => Scale factor : "), std::string::npos) << out;
    EXPECT_EQ(out.find(" => Overall scale factor"), std::string::npos) << out;
    EXPECT_FLOAT_EQ(V(2), 1.0e-10f);
  }
  H().Cry = 0;
}

}  // namespace
}  // namespace rivano
