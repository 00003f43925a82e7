#include "refine/lsq/shift_application.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/limited_shifts.h"
#include "refine/lsq/magnetic_shifts.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/value_bounds.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/model/propagation_vectors.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {
namespace {

// A run with 10 refinable parameters, one pattern and one phase, the listing on unit 7 and
// the summary on unit 8, the screen captured.
class Shifts_Test : public Model_Run_Test {
 public:
  Shifts_Test() : Model_Run_Test("rvs_shifts_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    H().Refined_Parameter_Count = 4;
    ne_.Clear(4);
  }
  void TearDown() override {
    Model_Run_Test::TearDown();
  }

  static Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }
  // Parameter k with variance factor var and correction vx.
  void Solution(int k, float var, float vx) {
    ne_.A(k, k) = var;
    ne_.VX[static_cast<std::size_t>(k - 1)] = vx;
  }
  void Limit(int k, float lo, float hi) {
    H().Nre = std::max(H().Nre, 1);
    Par().NUMPAR(k) = 1;
    Par().VLIM1(k) = lo;
    Par().VLIM2(k) = hi;
  }
  void Begin() { Begin_Cycle_Shifts(pass_, ne_); }
  std::string Listing() {
    units::Close(7);
    std::string s = units_test::Slurp("run.out");
    units::Open(7, "run.out", units::Open_Options{});
    return s;
  }
  std::string Summary() {
    units::Close(8);
    return units_test::Slurp("run.sum");
  }
  // A global slot of pattern 1.
  static void Global(int s, float value, float m, int k) {
    auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
    pg.V(s, 1) = value;
    pg.C(s, 1) = m;
    pg.N(s, 1) = k;
  }
  static float G(int s) { return Pcr_Model_State().Pattern_Global_Parameters.V(s, 1); }

  Normal_Equations ne_;
  Cycle_Shift_Pass pass_;
  Slot_Shifts<300> globals_;
};

// ---------------------------------------------------------------- box limits

TEST_F(Shifts_Test, BoxLimitsClipTheFirstValueAndTieTheOthersToItsShift) {
  struct Case {
    const char* what;
    bool limited;
    float old1, shift1, m1;   // first value of parameter 1
    float old2, m2;           // a tied value; its own shift would be 0.5 * m2
    float new1, new2;
    std::vector<int> events;
  };
  const std::vector<Case> cases = {
      {"no limits line: each value its own shift", false, 1.0f, 0.5f, 1.0f, 2.0f, -1.0f, 1.5f, 1.5f, {}},
      {"inside the box", true, 1.0f, 0.5f, 1.0f, 2.0f, -1.0f, 1.5f, 1.5f, {}},
      {"exactly on the upper limit is inside", true, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 2.0f, 3.0f, {}},
      {"above: upper limit, tied value dragged", true, 1.0f, 1.5f, 1.0f, 2.0f, -1.0f, 2.0f, 1.0f, {1}},
      {"below: lower limit", true, 1.0f, -1.5f, 1.0f, 2.0f, 1.0f, 0.0f, 1.0f, {-1}},
      // First multiplier 2: the tied value moves by m2 times the parameter's shift
      // (0.5 here), not by 2 * m2 times it.
      {"first multiplier 2", true, 1.0f, 1.0f, 2.0f, 2.0f, 1.0f, 2.0f, 2.5f, {}},
      {"first multiplier 2, clipped", true, 1.0f, 3.0f, 2.0f, 2.0f, 1.0f, 2.0f, 2.5f, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H().Nre = 1;
    Par().NUMPAR(1) = c.limited ? 1 : 0;
    Par().VLIM1(1) = 0.0f;
    Par().VLIM2(1) = 2.0f;
    Begin_Limited_Shifts(4);
    int n = 0;
    float v1 = c.old1, v2 = c.old2;
    Apply_Limited_Shift(v1, c.shift1, c.m1, 1, n);
    Apply_Limited_Shift(v2, c.shift1 / c.m1 * c.m2 * (c.limited ? 99.0f : 1.0f), c.m2, 1, n);
    EXPECT_FLOAT_EQ(v1, c.new1);
    EXPECT_FLOAT_EQ(v2, c.new2);
    EXPECT_EQ(n, static_cast<int>(c.events.size()));
    EXPECT_EQ(Out_Of_Limit_Events(), c.events);
  }
}

TEST_F(Shifts_Test, InvertedBoxAndNotANumber) {
  Limit(1, 3.0f, 1.0f);
  Limit(2, 0.0f, 1.0f);
  Begin_Limited_Shifts(4);
  int n = 0;
  float v = 0.0f;
  Apply_Limited_Shift(v, 0.5f, 1.0f, 1, n);   // below the lower limit: lower limit wins
  EXPECT_EQ(v, 3.0f);
  float w = 0.5f;
  Apply_Limited_Shift(w, std::nanf(""), 1.0f, 2, n);   // compares false: inside
  EXPECT_TRUE(std::isnan(w));
  EXPECT_EQ(Out_Of_Limit_Events(), std::vector<int>{-1});
}

TEST_F(Shifts_Test, OutOfLimitsWarningLines) {
  Limit(12 - 8, 0.0f, 1.5f);   // parameter 4
  Limit(3, -0.25f, 9.0f);
  Begin_Limited_Shifts(4);
  int n = 0;
  float a = 1.0f, b = 0.0f;
  Apply_Limited_Shift(a, 1.0f, 1.0f, 4, n);
  Apply_Limited_Shift(b, -1.0f, 1.0f, 3, n);
  Write_Out_Of_Limits_Warning(false, n, 4);   // listing only
  Write_Out_Of_Limits_Warning(true, n, 4);
  const std::string block =
      "\n => WARNING!! the following parameters have gone out of limits!\n\n"
      "  -> Parameter no.:   4 Fixed to:     1.5000\n"
      "  -> Parameter no.:   3 Fixed to:    -0.2500\n \n";
  EXPECT_EQ(Listing(), block + block);
  EXPECT_EQ(Summary(), block);
}

// ---------------------------------------------------------------- the shift rule

TEST_F(Shifts_Test, ShiftRuleMovesRecordsOnceAndSkipsNegativeMultipliers) {
  H().R_gl = 0.5f;
  Solution(1, 0.04f, 2.0f);
  Solution(2, 0.09f, 1.0f);
  Global(1, 10.0f, -1.0f, 1);   // first visit, negative multiplier: moves, no record
  Global(2, 20.0f, 2.0f, 1);    // first positive multiplier records parameter 1
  Global(3, 30.0f, 1.0f, 1);
  Global(4, 5.0f, -1.0f, 2);    // parameter 2 only with a negative multiplier
  Global(5, 7.0f, 1.0f, 0);     // fixed
  Par().VALX(2) = 123.0f;
  Begin();
  Shift_Pattern_Globals(pass_, 1, globals_);
  EXPECT_FLOAT_EQ(G(1), 9.0f);
  EXPECT_FLOAT_EQ(G(2), 22.0f);
  EXPECT_FLOAT_EQ(G(3), 31.0f);
  EXPECT_FLOAT_EQ(G(4), 4.5f);
  EXPECT_EQ(G(5), 7.0f);
  EXPECT_FLOAT_EQ(globals_.Deviation[1], 0.2f);
  EXPECT_FLOAT_EQ(globals_.Deviation[2], 0.4f);
  EXPECT_FLOAT_EQ(globals_.Shift[2], 2.0f);
  EXPECT_EQ(globals_.Deviation[5], 0.0f);
  EXPECT_EQ(globals_.Shift[5], 0.0f);
  EXPECT_FLOAT_EQ(Par().VALX(1), 22.0f);
  EXPECT_FLOAT_EQ(Par().SVALX(1), 0.4f);
  EXPECT_FLOAT_EQ(pass_.Recorded_Shift[1], 2.0f);
  EXPECT_EQ(Par().VALX(2), 123.0f);
  EXPECT_EQ(pass_.Param_Recorded[2], 0);
  EXPECT_EQ(pass_.Param_Recorded.size(), 11u);   // sized from MaxPARAM
}

TEST_F(Shifts_Test, WavelengthKeepsTheDoubletAndRatio) {
  auto& in = H().Inst[0];
  in.Lambda = {1.5406f, 1.5444f};
  Global(9, 1.5406f, 1.0f, 1);
  Global(13, 0.5f, 1.0f, 2);
  Solution(1, 1e-8f, 0.0010f);
  Solution(2, 1e-6f, 0.0100f);
  Begin();
  Shift_Pattern_Globals(pass_, 1, globals_);
  EXPECT_FLOAT_EQ(in.Lambda[0], 1.5416f);
  EXPECT_FLOAT_EQ(in.Lambda[1], 1.5444f * (1.5416f / 1.5406f));
  EXPECT_GT(in.Lambda[1] - in.Lambda[0], 1e-3f);
  EXPECT_FLOAT_EQ(in.Weight[1], 0.51f);
  // A wavelength driven negative leaves the working values alone.
  Solution(1, 1e-8f, -5.0f);
  Begin();
  Shift_Pattern_Globals(pass_, 1, globals_);
  EXPECT_LT(G(9), 0.0f);
  EXPECT_FLOAT_EQ(in.Lambda[0], 1.5416f);
}

TEST_F(Shifts_Test, MicroabsorptionSafeguards) {
  struct Case {
    float p0, cp, tau;                 // values after the shifts
    float want_p0, want_cp, want_tau;  // after the safeguards
    std::vector<std::string> screen;
    std::array<float, 3> step{0.1f, 0.1f, 0.1f};
  };
  // A term carried out of its range is taken to the bound it crossed (every negative one in
  // the same cycle, told once), and the cycle's list of values holds the bound. The factor
  // SR = 1 - P0 - Cp u(1-u) keeps 1e-3 at every angle: the term whose step lowered it below
  // stops where it leaves SR there (u(1-u) is at most 1/4 while Tau is at most 1/2).
  auto fixed = [](const char* name, const char* v) {
    return std::string(" =>  Warning! Microabsorption parameter ") + name + " fixed to " + v +
           ", where SR = 1 - P0 - Cp u(1-u) falls to 1.E-3 at its lowest !";
  };
  const std::string neg = " =>  Warning! Some microabsorption parameter < 0";
  const std::vector<Case> cases = {
      {1.2f, -0.1f, 0.3f, 0.999f, 0.0f, 0.3f, {fixed("P0", "0.999"), neg}},
      {0.5f, -0.1f, -0.2f, 0.5f, 0.0f, 0.0f, {neg}},
      {-0.3f, 0.1f, 0.2f, 0.0f, 0.1f, 0.2f, {neg}},
      {0.5f, 0.1f, 0.2f, 0.5f, 0.1f, 0.2f, {}},
      // P0 rising to 0.9 with Cp 0.5: at most 0.999 - 0.5/4.
      {0.9f, 0.5f, 0.3f, 0.874f, 0.5f, 0.3f, {fixed("P0", "0.874")}},
      // Cp running away with P0 at 0: at most 0.999 * 4.
      {0.0f, 5.06f, 0.5f, 0.0f, 3.996f, 0.5f, {fixed("Cp", "3.996")}},
      // Tau falling towards 1/2 with P0 + Cp/4 above 0.999: it stops where Cp Tau (1 - Tau) is
      // 0.499 (P0 and Cp fell).
      {0.5f, 2.0f, 0.5f, 0.5f, 2.0f, 0.5223607f, {fixed("Tau", "0.52236")}, {-0.1f, -0.1f, -0.1f}},
  };
  for (const Case& c : cases) {
    sink_.lines.clear();
    H().Inst[0].MORE = 3;
    Global(10, c.p0 - c.step[0], 1.0f, 1);
    Global(11, c.cp - c.step[1], 1.0f, 2);
    Global(12, c.tau - c.step[2], 1.0f, 3);
    for (int k = 1; k <= 3; ++k) Solution(k, 0.0f, c.step[static_cast<std::size_t>(k - 1)]);
    Begin();
    Shift_Pattern_Globals(pass_, 1, globals_);
    EXPECT_NEAR(G(10), c.want_p0, 1e-5f);
    EXPECT_NEAR(G(11), c.want_cp, 1e-5f);
    EXPECT_NEAR(G(12), c.want_tau, 1e-5f);
    EXPECT_GE(Lowest_Microabsorption_Factor(G(10), G(11), G(12)), Microabsorption_SR_Floor * (1.0f - 1e-3f));
    std::vector<std::string> shown;
    for (const auto& l : sink_.lines)
      if (l.find("fixing") == std::string::npos) shown.push_back(l);
    EXPECT_EQ(shown, c.screen);
    auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
    EXPECT_EQ(pg.C(10, 1), std::fabs(c.want_p0 - c.p0) > 1e-6f ? 0.5f : 1.0f);
    EXPECT_EQ(pg.C(11, 1), std::fabs(c.want_cp - c.cp) > 1e-6f ? 0.5f : 1.0f);
    EXPECT_EQ(pg.C(12, 1), std::fabs(c.want_tau - c.tau) > 1e-6f ? 0.5f : 1.0f);
    auto& par = Dims().Arrays.Refinable_Parameters;
    EXPECT_NEAR(par.VALX(1), c.want_p0, 1e-5f);
    EXPECT_NEAR(par.VALX(2), c.want_cp, 1e-5f);
    EXPECT_NEAR(par.VALX(3), c.want_tau, 1e-5f);
    // A term taken to its bound stands at a bound the cycles hold it at.
    for (int s = 10; s <= 12; ++s) {
      const Slot_Bounds b = Global_Slot_Bounds(1, s);
      bool at = false;
      for (int i = 0; i < b.Count; ++i) at |= b.Bound[i].Reached(G(s));
      if (pg.C(s, 1) == 0.5f) { EXPECT_TRUE(at) << s; }
    }
  }
  EXPECT_NE(Listing().find(" ----> Warning! Microabsorption parameter P0 > 0.999 !\n"
                           "       Program is fixing P0 to 0.999, where SR = 1 - P0 - Cp u(1-u) falls to 1.E-3 at its"
                           " lowest (s.d. unreliable)\n"),
            std::string::npos);
}

TEST_F(Shifts_Test, BackgroundTransformAndCalibrationTerms) {
  H().Pat[0].Nba = 1;
  H().Pat[0].Background_Sign = 1;
  Global(16, 0.05f, 1.0f, 1);   // refined c ending at 0.15
  Global(17, 4.0f, 1.0f, 0);    // d out of range but fixed: kept
  Solution(1, 0.0004f, 0.1f);
  Begin();
  Shift_Pattern_Globals(pass_, 1, globals_);
  EXPECT_EQ(G(16), 0.0f);
  EXPECT_EQ(globals_.Deviation[16], 0.9999f);
  EXPECT_FLOAT_EQ(Par().SVALX(1), 0.02f);   // the record keeps the rule's deviation
  EXPECT_EQ(G(17), 4.0f);

  // Time of flight with the thermal terms: the effective values follow the slots.
  H().Pat[0] = Pattern_Header{};
  H().Pat[0].Uni = 1;
  H().Pat[0].Npr = 10;
  auto& in = H().Inst[0];
  in.Dtt1_Total = 7000.5f;
  in.Dtt1t_Total = 300.0f;
  Global(2, 7000.0f, 1.0f, 2);
  Global(5, 290.0f, 1.0f, 3);
  Solution(2, 1.0f, 1.5f);
  Solution(3, 1.0f, -2.0f);
  Begin();
  Shift_Pattern_Globals(pass_, 1, globals_);
  EXPECT_FLOAT_EQ(in.Dtt1_Total, 7002.0f);
  EXPECT_FLOAT_EQ(in.Dtt1t_Total, 298.0f);
}

// ---------------------------------------------------------------- atoms

class Atom_Shifts_Test : public Shifts_Test {
 public:
  void SetUp() override {
    Shifts_Test::SetUp();
    if (HasFatalFailure()) return;
    H().Nph = 1;
    Phase_Record& ph = Pcr_Model_State().Phases[0];
    ph.Nat = 2;
    ph.Jbt = 0;
  }
  static void Slot(int atom, int s, float value, float m, int k) {
    auto& ap = Pcr_Model_State().Atom_Parameters;
    ap.V(atom, s) = value;
    ap.C(atom, s) = m;
    ap.N(atom, s) = k;
  }
  static float V(int atom, int s) { return Pcr_Model_State().Atom_Parameters.V(atom, s); }
  std::vector<Slot_Shifts<64>> atoms_;
};

TEST_F(Atom_Shifts_Test, BetasMoveOnceWhenFormFactorsAreRefined) {
  Pcr_Model_State().Atoms[0].N_t = 5;   // form factor and betas: level 3
  Pcr_Model_State().Atoms[1].N_t = 2;
  ASSERT_EQ(Atom_Parameter_Level(1), 3);
  Slot(1, 13, 0.010f, 1.0f, 1);
  Slot(2, 14, 0.020f, 1.0f, 2);
  Slot(1, 20, 1.0f, 1.0f, 3);
  Solution(1, 1e-6f, 0.001f);
  Solution(2, 1e-6f, 0.002f);
  Solution(3, 1e-2f, 0.5f);
  Begin();
  Shift_Phase_Atoms(pass_, 1, atoms_);
  EXPECT_FLOAT_EQ(V(1, 13), 0.011f);
  EXPECT_FLOAT_EQ(V(2, 14), 0.022f);
  EXPECT_FLOAT_EQ(V(1, 20), 1.5f);
  EXPECT_FLOAT_EQ(atoms_[0].Shift[13], 0.001f);
  EXPECT_FLOAT_EQ(atoms_[0].Deviation[13], 0.001f);
}

TEST_F(Atom_Shifts_Test, FormFactorShiftAboveTenIsRefused) {
  Pcr_Model_State().Atoms[0].N_t = 4;
  Slot(1, 19, 2.0f, 1.0f, 1);
  Slot(1, 20, 2.0f, 1.0f, 2);
  Solution(1, 1.0f, 10.0f);   // exactly 10: applied
  Solution(2, 1.0f, 10.5f);
  Begin();
  Shift_Phase_Atoms(pass_, 1, atoms_);
  EXPECT_FLOAT_EQ(V(1, 19), 12.0f);
  EXPECT_FLOAT_EQ(V(1, 20), 2.0f);
  EXPECT_EQ(atoms_[0].Shift[20], 0.0f);
  EXPECT_EQ(atoms_[0].Deviation[20], 0.0f);
  EXPECT_EQ(Par().SVALX(2), 0.0f);
  EXPECT_EQ(sink_.lines.size(), 2u);
  EXPECT_NE(Listing().find(" ----> Warning! Some form-factor parameter is undergoing a crazy variation!"),
            std::string::npos);
}

TEST_F(Atom_Shifts_Test, PositionDeviationIsReportedWhole) {
  Slot(1, 1, 0.25f, 1.0f, 1);
  Slot(2, 5, 1.0f, 0.5f, 2);
  Slot(2, 13, 0.5f, 1.0f, 3);   // isotropic phase: level 0, slot 13 untouched
  Solution(1, 1.69f, 0.01f);
  Solution(2, 0.01f, 0.2f);
  Solution(3, 1.0f, 1.0f);
  H().R_at = 0.5f;
  Begin();
  Shift_Phase_Atoms(pass_, 1, atoms_);
  ASSERT_EQ(atoms_.size(), 2u);
  EXPECT_FLOAT_EQ(V(1, 1), 0.255f);
  EXPECT_FLOAT_EQ(atoms_[0].Deviation[1], 1.3f);
  EXPECT_FLOAT_EQ(Par().SVALX(1), 1.3f);
  EXPECT_FLOAT_EQ(V(2, 5), 1.05f);
  EXPECT_FLOAT_EQ(atoms_[1].Deviation[5], 0.05f);
  EXPECT_EQ(V(2, 13), 0.5f);
}

TEST_F(Atom_Shifts_Test, MagneticPhaseMovesOnlyTheFirstFiveSlots) {
  Pcr_Model_State().Phases[0].Jbt = 1;
  Slot(1, 5, 1.0f, 1.0f, 1);
  Slot(1, 6, 1.0f, 1.0f, 2);
  Solution(1, 0.0f, 0.5f);
  Solution(2, 0.0f, 0.5f);
  Begin();
  Shift_Phase_Atoms(pass_, 1, atoms_);
  EXPECT_EQ(V(1, 5), 1.5f);
  EXPECT_EQ(V(1, 6), 1.0f);
}

// ---------------------------------------------------------------- profile parameters

class Profile_Shifts_Test : public Atom_Shifts_Test {
 public:
  void SetUp() override {
    Atom_Shifts_Test::SetUp();
    if (HasFatalFailure()) return;
    Pcr_Model_State().Phases[0].Nat = 0;
    Pcr_Model_State().Phases[0].Phase_Contribution[0] = 1;
  }
  static void P(int s, float value, float m, int k) {
    auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
    pp.V(1, s, 1) = value;
    pp.C(1, s, 1) = m;
    pp.N(1, s, 1) = k;
  }
  static float PV(int s) { return Pcr_Model_State().Phase_Pattern_Parameters.V(1, s, 1); }
  static float PC(int s) { return Pcr_Model_State().Phase_Pattern_Parameters.C(1, s, 1); }
  Profile_Shifts prof_;
};

TEST_F(Profile_Shifts_Test, WidthSafeguardsOnTheUnlimitedPathOnly) {
  Pcr_Model_State().Phases[0].Pp[0].Npr = 7;
  P(15, 0.01f, 1.0f, 1);
  P(16, 0.01f, 1.0f, 2);
  Solution(1, 0.0004f, -0.05f);
  Solution(2, 0.0004f, -0.05f);
  Begin();
  Shift_Profile_Parameters(pass_, 1, 1, prof_);
  EXPECT_EQ(PV(15), 0.0001f);
  EXPECT_EQ(PC(15), 0.5f);
  EXPECT_EQ(prof_.Slots.Deviation[15], 1.0f);
  EXPECT_EQ(Par().SVALX(1), 1.0f);
  EXPECT_EQ(Par().VALX(1), 0.0001f);
  EXPECT_EQ(PV(16), 0.0001f);
  EXPECT_NE(Listing().find(" WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"), std::string::npos);

  // With box limits in force the values go through the box and are not corrected.
  P(15, 0.01f, 1.0f, 1);
  P(16, 0.01f, 1.0f, 2);
  Limit(2, -1.0f, 1.0f);
  Begin();
  Shift_Profile_Parameters(pass_, 1, 1, prof_);
  EXPECT_FLOAT_EQ(PV(15), -0.04f);
  EXPECT_FLOAT_EQ(PV(16), -0.04f);
  EXPECT_EQ(PC(16), 1.0f);
}

TEST_F(Profile_Shifts_Test, ScaleAndPreferredOrientationSafeguards) {
  struct Case {
    float scale, pref2, pref1;
    float want_scale, want_pref2, want_pref1;
    int warnings;
  };
  const std::vector<Case> cases = {
      {-1.0f, -0.2f, 0.5f, 1.0e-10f, 0.0f, 0.5f, 3},
      {2.0f, 1.3f, -0.5f, 2.0f, 1.0f, 1.0f, 2},   // March-Dollase below 0 becomes 1
      {2.0f, 0.3f, 0.5f, 2.0f, 0.3f, 0.5f, 0},
  };
  H().Pat[0].Nor = 1;
  for (const Case& c : cases) {
    sink_.lines.clear();
    P(1, c.scale, 1.0f, 0);
    P(13, c.pref2, 1.0f, 0);
    P(12, c.pref1, 1.0f, 0);
    Begin();
    Shift_Profile_Parameters(pass_, 1, 1, prof_);
    EXPECT_EQ(PV(1), c.want_scale);
    EXPECT_EQ(PV(13), c.want_pref2);
    EXPECT_EQ(PV(12), c.want_pref1);
    EXPECT_EQ(static_cast<int>(sink_.lines.size()), c.warnings);
  }
}

// The extinction and the absorption of time of flight that the file gives unrefined: 0 (none)
// stays, and only a negative value is raised to 0.0001 with its warning.
TEST_F(Profile_Shifts_Test, UnrefinedTimeOfFlightExtinctionOfZeroStays) {
  H().Pat[0].Uni = 1;
  H().Inst[0].Iabscor = 4;
  struct Case {
    float value, want;
    int warnings;
  };
  for (const Case& c : {Case{0.0f, 0.0f, 0}, Case{0.00005f, 0.00005f, 0}, Case{-0.5f, 0.0001f, 2}}) {
    SCOPED_TRACE(c.value);
    sink_.lines.clear();
    P(17, c.value, 0.0f, 0);
    P(41, 0.0f, 0.0f, 0);
    Begin();
    Shift_Profile_Parameters(pass_, 1, 1, prof_);
    EXPECT_EQ(PV(17), c.want);
    EXPECT_EQ(PV(41), 0.0f);
    EXPECT_EQ(static_cast<int>(sink_.lines.size()), c.warnings);
  }
  H().Pat[0].Uni = 0;
  H().Inst[0].Iabscor = 0;
}

// The isotropic extinction Ext1 of integrated intensities shifted below its floor of 1.E-5:
// a negative value is said negative, a value of 0 up to the floor is said below the floor.
TEST_F(Profile_Shifts_Test, Ext1BelowItsFloorIsSaidAsItIs) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Pp[0].Npr = 0;
  ph.Pp[0].Jtyp = 4;
  Profile_Of(1).Ext_Model = 1;
  struct Case {
    float shift;
    const char* said;
  };
  for (const Case& c : {Case{-0.5f, "Program is replacing Ext1 = -0.40000 by 1.E-5, the value the isotropic correction uses"},
                        Case{-0.1f, "Program is replacing Ext1 = 0.0000 by 1.E-5, the floor of its refinement"}}) {
    SCOPED_TRACE(c.shift);
    sink_.lines.clear();
    P(13, 0.1f, 1.0f, 1);
    Solution(1, 0.0004f, c.shift);
    Begin();
    Shift_Profile_Parameters(pass_, 1, 1, prof_);
    EXPECT_EQ(PV(13), 1.0e-5f);
    std::string all;
    for (const auto& l : sink_.lines) all += l + "\n";
    EXPECT_NE(all.find(c.said), std::string::npos) << all;
    EXPECT_EQ(all.find("Negative Extinction") != std::string::npos, c.shift < -0.1f) << all;
  }
  ph.Pp[0].Jtyp = 0;
  Profile_Of(1).Ext_Model = 0;
  P(13, 0.0f, 0.0f, 0);
}

// Every bound a safeguard of the profile slots keeps, taken by a shift just short of it and
// just beyond it: the value follows the shift up to the bound and stays at the bound beyond it
// (the two values differ by no more than the two shifts), and a value at its bound stands
// there for the cycle driver, with the sign of the correction that would take it across
// (Values_At_Bounds). Before, X and Y beyond 0 jumped to 0.0001, sigma-1 and gamma-1 of time
// of flight went back to their values before the cycle, and Ext1 was raised from below 0 only.
TEST_F(Profile_Shifts_Test, EveryProfileBoundIsContinuousAndStandsForTheDriver) {
  struct Case {
    const char* name;
    int slot, npr, uni, iabscor;
    bool intensities;
    float bound;
    bool upper;
  };
  const std::vector<Case> cases = {
      {"X", 15, 7, 0, 0, false, 0.0001f, false},
      {"Y", 16, 7, 0, 0, false, 0.0001f, false},
      {"L_Aniso_Strain", 33, 4, 0, 0, false, 0.00001f, false},
      {"gamma-1 of time of flight", 47, 9, 1, 0, false, 0.0f, false},
      {"sigma-1 of time of flight", 4, 9, 1, 0, false, 0.0f, false},
      {"absorption of time of flight", 41, 9, 1, 4, false, 0.0001f, false},
      {"extinction of time of flight", 17, 9, 1, 0, false, 0.0001f, false},
      {"scale", 1, 7, 0, 0, false, 1.0e-10f, false},
      {"preferred-orientation fraction, below", 13, 7, 0, 0, false, 0.0f, false},
      {"preferred-orientation fraction, above", 13, 7, 0, 0, false, 1.0f, true},
      {"Ext1 of integrated intensities", 13, 0, 0, 0, true, 1.0e-5f, false},
      {"scale set of integrated intensities", 2, 0, 0, 0, true, 1.0e-10f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Phase_Record& ph = Pcr_Model_State().Phases[0];
    ph.Pp[0].Npr = c.npr;
    ph.Pp[0].Jtyp = c.intensities ? 4 : 0;
    Profile_Of(1).Ext_Model = c.intensities ? 1 : 0;
    H().Pat[0].Uni = c.uni;
    H().Pat[0].Res = 0;
    H().Inst[0].Iabscor = c.iabscor;
    const float start = c.upper ? c.bound - 0.02f : c.bound + 0.02f, toward = c.upper ? 1.0f : -1.0f;
    // value after a shift of `shift` toward the bound and beyond
    auto after = [&](float shift) {
      P(c.slot, start, 1.0f, 1);
      Solution(1, 0.0004f, toward * shift);
      Begin();
      Shift_Profile_Parameters(pass_, 1, 1, prof_);
      return PV(c.slot);
    };
    for (const float eps : {1.0e-3f, 1.0e-6f}) {
      const float inside = after(0.02f - eps), outside = after(0.02f + eps);
      EXPECT_NEAR(inside, c.bound - toward * eps, 2e-7f);
      EXPECT_EQ(outside, c.bound);
      EXPECT_LE(std::abs(outside - inside), 2.0f * eps + 2e-7f);
      // The multiplier of a value fixed to its bound is halved; Ext1 is replaced by the value
      // the correction uses, its multiplier kept.
      EXPECT_EQ(PC(c.slot), c.slot == 13 && c.intensities ? 1.0f : 0.5f);
    }
    // At the bound, held by the driver when its correction has the sign that crosses.
    P(c.slot, c.bound, 1.0f, 1);
    std::vector<Value_At_Bound> at = Values_At_Bounds(4);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].Parameter, 1);
    EXPECT_EQ(at[0].Crossing, c.upper ? 1 : -1);
    EXPECT_EQ(at[0].Bound, c.bound);
    P(c.slot, c.bound, -1.0f, 1);   // a negative multiplier moves it the other way
    at = Values_At_Bounds(4);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0].Crossing, c.upper ? -1 : 1);
    P(c.slot, start, 1.0f, 1);   // inside its range: free
    EXPECT_TRUE(Values_At_Bounds(4).empty());
    P(c.slot, 0.0f, 0.0f, 0);
  }
}

TEST_F(Profile_Shifts_Test, PropagationVectorDeviationCarriesTheMultiplier) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Propagation_Vectors = {{0.5f, 0.0f, 0.1f}};
  ph.Propagation_Vector_Codes = {{0.0f, 0.0f, 0.5f}};
  ph.Propagation_Vector_Numbers = {{0, 0, 1}};
  Solution(1, 0.0004f, 0.02f);
  Begin();
  Shift_Profile_Parameters(pass_, 1, 1, prof_);
  EXPECT_FLOAT_EQ(ph.Propagation_Vectors[0][2], 0.11f);
  EXPECT_FLOAT_EQ(prof_.Vector_Deviation[0][2], 0.01f);
  EXPECT_EQ(prof_.Vector_Deviation[0][0], 0.0f);
}

// A shift that takes a vector off a half of a lattice vector (or onto one) changes which
// vectors are their own opposites, for the moments' shifts and the structure factors alike.
TEST_F(Profile_Shifts_Test, VectorsOwnOppositesFollowTheShiftedVector) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Space_Group.Lattice_Letter = "P";
  ph.Nvk = 1;
  ph.Propagation_Vector_Codes = {{1.0f, 0.0f, 0.0f}};
  ph.Propagation_Vector_Numbers = {{1, 0, 0}};
  struct Case {
    float from, shift;
    unsigned char before, after;
  };
  for (const Case& c : {Case{0.5f, 0.02f, 1, 0}, Case{0.48f, 0.02f, 0, 1}}) {
    SCOPED_TRACE(c.from);
    ph.Propagation_Vectors = {{c.from, 0.0f, 0.0f}};
    Set_Magnetic_Flags_From_Model();
    EXPECT_EQ(Magnetic_Flags(1).Vector_Self_Opposite, std::vector<unsigned char>{c.before});
    Solution(1, 0.0004f, c.shift);
    Begin();
    Shift_Profile_Parameters(pass_, 1, 1, prof_);
    EXPECT_NEAR(ph.Propagation_Vectors[0][0], c.from + c.shift, 1e-6f);
    EXPECT_EQ(Magnetic_Flags(1).Vector_Self_Opposite, std::vector<unsigned char>{c.after});
    EXPECT_EQ(K_Equiv_Minus_K_Flags(1), std::vector<int>{c.after});
  }
}

// The one vector of a magnetic phase given with a positive Nvk has to be its own opposite
// (the control file refuses it otherwise), so the cycles keep it where it is and say so;
// its deviation is reported. Every other vector moves: one given with Nvk -1 (its opposite
// added), one of a phase that is not magnetic, or one of two.
TEST_F(Profile_Shifts_Test, SingleVectorThatMustBeItsOwnOppositeStays) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Space_Group.Lattice_Letter = "P";
  struct Case {
    const char* name;
    int jbt, nvk;
    char minus_k;
    bool stays;
  };
  const Case cases[] = {
      {"magnetic, Nvk 1", 1, 1, 'N', true},
      {"magnetic, Jbt -1", -1, 1, 'N', true},
      {"magnetic, Nvk -1", 1, 2, 'Y', false},
      {"magnetic, two vectors", 1, 2, 'N', false},
      {"not magnetic", 0, 1, 'N', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ph.Jbt = c.jbt;
    ph.Nvk = c.nvk;
    ph.Minus_K = c.minus_k;
    ph.Propagation_Vectors.assign(static_cast<std::size_t>(c.nvk), {0.5f, 0.0f, 0.5f});
    ph.Propagation_Vector_Codes.assign(static_cast<std::size_t>(c.nvk), {1.0f, 0.0f, 0.0f});
    ph.Propagation_Vector_Numbers.assign(static_cast<std::size_t>(c.nvk), {1, 0, 0});
    Set_Magnetic_Flags_From_Model();
    Solution(1, 0.0004f, 0.02f);
    Begin();
    sink_.lines.clear();
    Shift_Profile_Parameters(pass_, 1, 1, prof_);
    EXPECT_FLOAT_EQ(ph.Propagation_Vectors[0][0], c.stays ? 0.5f : 0.52f);
    EXPECT_FLOAT_EQ(prof_.Vector_Shift[0][0], c.stays ? 0.0f : 0.02f);
    EXPECT_FLOAT_EQ(prof_.Vector_Deviation[0][0], 0.02f);
    EXPECT_EQ(K_Equiv_Minus_K_Flags(1)[0], c.stays ? 1 : 0);
    bool said = false;
    for (const std::string& l : sink_.lines) said |= l.find("must be its own opposite: kept fixed") != std::string::npos;
    EXPECT_EQ(said, c.stays);
  }
}

TEST_F(Profile_Shifts_Test, WholeModelInReportOrder) {
  // Parameter 1 drives an atom, a profile slot and a global slot: the atom, visited first,
  // records it; the box event of parameter 2 (profile) comes before that of 3 (global).
  Pcr_Model_State().Phases[0].Nat = 1;
  Slot(1, 4, 0.5f, 1.0f, 1);
  P(17, 0.3f, 1.0f, 1);
  Global(1, 0.02f, 1.0f, 1);
  P(3, 0.01f, 1.0f, 2);
  Global(2, 0.0f, 1.0f, 3);
  Solution(1, 0.0f, 0.1f);
  Solution(2, 0.0f, 5.0f);
  Solution(3, 0.0f, -5.0f);
  Limit(2, 0.0f, 1.0f);
  Limit(3, -1.0f, 1.0f);
  Begin();
  // The cycle report's order: the atoms of the phase, its profile in the pattern, then the
  // pattern's global parameters.
  std::vector<Slot_Shifts<64>> atoms;
  Slot_Shifts<300> globals;
  Shift_Phase_Atoms(pass_, 1, atoms);
  Shift_Profile_Parameters(pass_, 1, 1, prof_);
  Shift_Pattern_Globals(pass_, 1, globals);
  EXPECT_FLOAT_EQ(Par().VALX(1), 0.6f);
  EXPECT_FLOAT_EQ(PV(17), 0.4f);
  EXPECT_FLOAT_EQ(G(1), 0.12f);
  EXPECT_EQ(Out_Of_Limit_Events(), (std::vector<int>{2, -3}));
  EXPECT_EQ(pass_.n, 2);
  EXPECT_EQ(atoms.size(), 1u);
  EXPECT_FLOAT_EQ(globals.Shift[2], -5.0f);
}

}  // namespace
}  // namespace rivano
