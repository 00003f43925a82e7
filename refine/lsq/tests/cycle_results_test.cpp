/*
 * Runs the end-of-cycle step on a small global model and checks what it writes and what it
 * changes. Each test sets run flags, parameter slots and normal equations, calls
 * Write_Cycle_Results, then inspects the files, the captured screen lines, the recorded hook calls
 * or the shifted parameters. A parameter's value, multiplier and number sit in V, C and N; the
 * number selects its diagonal element in ne_ and its shift in VX. Files are read after the last
 * write to them, because Read closes the unit.
 */
#include "refine/lsq/cycle_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/profile_results.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// Two phases and one pattern; the listing on unit 7, the summary on unit 8, the
// run-parameter file on unit 2, the screen captured.
class Cycle_Results_Test : public Model_Run_Test {
 public:
  Cycle_Results_Test() : Model_Run_Test("rvs_cycle_results_", true) {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    // Hooks are global and the base set-up does not stand in for clearing them here; each test
    // starts with none installed and adds those it observes.
    Cycle_Report_Hooks() = Cycle_Report_Hooks_Type{};
    Profile_Report_Hooks() = Profile_Report_Hooks_Type{};
    Run_Header& h = H();
    h.Nph = 2;
    // Cycle 5 is thereby the last one, so tests passing 5 get the final report and tests passing 1
    // do not.
    h.NCY = 5;
    h.Refined_Parameter_Count = 3;
    h.Chi2_Current = 1.25f;
    // Two different wavelengths make pattern 1 a doublet, which later shows as \"/2\" behind the
    // reflection counts.
    h.Inst[0].Lambda = {1.5406f, 1.5444f};
    for (int j = 0; j < 2; ++j) {
      Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(j)];
      ph.Phase_Contribution[0] = 1;
      ph.Jbt = 0;
      ph.Constrained_Cell[0] = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
    }
    Pcr_Model_State().Phases[0].Phase_Name = "Silicon";
    Pcr_Model_State().Phases[0].Space_Group_Symbol = "F d -3 m";
    Pcr_Model_State().Phases[1].Phase_Name = "Matching";
    Pcr_Model_State().Phases[1].Jbt = 2;
    // Sized for the three refined parameters set above; a test that uses higher numbers must clear
    // it again with a larger size.
    ne_.Clear(3);
  }
  void TearDown() override {
    // The hooks installed by tests capture local variables by reference, so they must not outlive
    // the test body.
    Cycle_Report_Hooks() = Cycle_Report_Hooks_Type{};
    Model_Run_Test::TearDown();
  }
  static std::string Read(int unit, const char* file) {
    // Closing the unit first makes sure buffered text has reached the file before it is read.
    units::Close(unit);
    return units_test::Slurp(file);
  }

  Normal_Equations ne_;
};

// A cycle is final when it is the last one or when the state is 123, as in cycle 2 of the last
// case. The listing is written unless Sho is set on a cycle that is not final; records need both
// Rpa and a final cycle.
TEST_F(Cycle_Results_Test, SwitchesOfTheReport) {
  struct Case {
    int cycle, state, sho, rpa;
    bool final, listing, records;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, 0, false, true, false},   {1, 0, 1, 1, false, false, false}, {5, 0, 1, 0, true, true, false},
      {5, 0, 1, 1, true, true, true},     {2, 123, 1, 1, true, true, true},
  };
  for (const Case& c : cases) {
    H().Sho = c.sho;
    H().Rpa = c.rpa;
    const Report_Switches s = Cycle_Report_Switches(c.cycle, c.state);
    EXPECT_EQ(s.Final, c.final) << c.cycle << " " << c.state;
    EXPECT_EQ(s.Listing, c.listing) << c.cycle << " " << c.state;
    EXPECT_EQ(s.Records, c.records) << c.cycle << " " << c.state;
  }
}

TEST_F(Cycle_Results_Test, ShortOutputCyclesWriteNothingButTheScreen) {
  H().Sho = 1;
  Write_Cycle_Results(1, 0, ne_);
  EXPECT_TRUE(Read(7, "run.out").empty());
  EXPECT_TRUE(Read(8, "run.sum").empty());
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("Global user-weighted Chi2 (Bragg contrib.):"), std::string::npos);
}

TEST_F(Cycle_Results_Test, FinalCycleFrameOfListingSummaryAndRecords) {
  H().Rpa = 1;
  // Different counts for the two phases show in the summary which phase was asked for.
  Cycle_Report_Hooks().Reflection_Count = [](int phase, int) { return phase == 1 ? 42 : 7; };
  std::vector<std::string> calls;
  Cycle_Report_Hooks().Reliability_Factors = [&](int p, bool, bool final, int cycle, const std::string& label) {
    // Packs the arguments into one string: \"R1L.S.F5\" means pattern 1, label L.S., final, cycle
    // 5. The shared vector also fixes the order against the Bragg hook.
    calls.push_back("R" + std::to_string(p) + label + (final ? "F" : "") + std::to_string(cycle));
  };
  Cycle_Report_Hooks().Bragg_R_Factors = [&](bool, int) { calls.push_back("Bragg"); };
  Write_Cycle_Results(5, 0, ne_);
  const std::string out = Read(7, "run.out");
  // A match at position 0 requires the listing to begin with this frame, so nothing may be written
  // ahead of it.
  EXPECT_EQ(out.rfind(" " + std::string(120, '+') + "\n\n => CYCLE No.:    5\n", 0), 0u) << out;
  EXPECT_NE(out.find(" " + std::string(87, '-') + "\n => Phase  1 Name: Silicon"), std::string::npos);
  EXPECT_NE(out.find("\n ==> GLOBAL PARAMETERS FOR PATTERN#  1\n\n"), std::string::npos);
  // The label of the listing as its readers look for it; the screen's spelled out.
  EXPECT_NE(out.find("\n => Global user-weigthed Chi2 (Bragg contrib.):   1.25    \n"), std::string::npos) << out;
  const std::string sum = Read(8, "run.sum");
  EXPECT_EQ(sum.rfind("\n ==> RESULTS OF REFINEMENT:\n\n\n => No. of fitted parameters:    3\n\n", 0), 0u) << sum;
  EXPECT_NE(sum.find("\n" + std::string(78, '-') + "\n => Phase No.  1 Silicon" + std::string(33, ' ') +
                     "F d -3 m            \n" + std::string(78, '-') + "\n\n"),
            std::string::npos) << sum;
  // The doublet of pattern 1 tags the counts with "/2".
  EXPECT_NE(sum.find(" =>  No. of reflections for pattern#:   1:    42/2\n\n"), std::string::npos) << sum;
  EXPECT_NE(sum.find(" =>  No. of reflections for pattern#:   1:     7/2\n\n"), std::string::npos);
  // Records: per phase its frame and its profile records, then per pattern its own.
  const std::string rpa = Read(2, "run.rpa");
  EXPECT_EQ(rpa.rfind("PHAS1 Silicon                       \nSPGR F d -3 m            \nNATM    0\n"
                      "COND    0   0   0   0\nCELL ",
                      0),
            0u) << rpa;
  std::size_t at = 0;
  for (const char* key : {"SCAL ", "PHAS2 Matching                      \nSPGR                     \nNATM    0\n"
                                   "COND    2   0   0   0\nCELL ",
                          "SIZE ", "ZERO ", "BACK "}) {
    // Each search starts just after the previous match, so the keys must appear in this order, not
    // merely somewhere in the file.
    const std::size_t next = rpa.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << "\n" << rpa;
    at = next + 1;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"R1L.S.F5", "Bragg"}));
}

TEST_F(Cycle_Results_Test, ConvergenceLinesAndRFactorLabel) {
  H().Sho = 1;
  H().Dum = 1;
  // Cycle 3 of 5 with Sho set would write no files; state 123 makes it final, and so both files
  // have text.
  Write_Cycle_Results(3, 123, ne_);
  const std::string out = Read(7, "run.out");
  EXPECT_NE(out.find(" =>  Convergence reached at this CYCLE !!!!\n =>  Parameter shifts set to zero\n"),
            std::string::npos);
  EXPECT_FALSE(Read(8, "run.sum").empty());
  // With Dum at 1 the label is M.L.; a file Flag of 0 brings back L.S. although Dum is unchanged.
  EXPECT_EQ(Rfactor_Label(1), "M.L.");
  H().Files[0].Flag = 0;
  EXPECT_EQ(Rfactor_Label(1), "L.S.");
  bool seen = false;
  for (const std::string& l : sink_.lines) seen = seen || l.find("Convergence reached at this CYCLE !!!!: CYCLE No.") != std::string::npos;
  EXPECT_TRUE(seen);
}

TEST_F(Cycle_Results_Test, ExcludedPhaseIsNeitherReportedNorShifted) {
  Pcr_Model& md = Pcr_Model_State();
  md.Phases[0].Phase_Inactive = true;
  md.Phases[0].Nat = 1;
  md.Atoms[0].Label = "Si";
  md.Atom_Parameters.V(1, 1) = 0.125f;
  md.Atom_Parameters.C(1, 1) = 1.0f;
  md.Atom_Parameters.N(1, 1) = 1;
  // These equations would move the coordinate by 0.5 to 0.625 if the phase took part; it must stay
  // at 0.125.
  ne_.A(1, 1) = 0.01f;
  ne_.VX[0] = 0.5f;
  Write_Cycle_Results(5, 0, ne_);
  EXPECT_FLOAT_EQ(md.Atom_Parameters.V(1, 1), 0.125f);
  const std::string out = Read(7, "run.out");
  EXPECT_EQ(out.find("Silicon"), std::string::npos);
  EXPECT_NE(out.find(" => Phase  2 Name: Matching"), std::string::npos);
}

TEST_F(Cycle_Results_Test, BraggRFactorsWithOptAndTheFourierFilter) {
  int bragg = 0;
  Cycle_Report_Hooks().Bragg_R_Factors = [&](bool, int) { ++bragg; };
  std::vector<int> scratch;
  Cycle_Report_Hooks().Fourier_Filter_Background = [&](int, int s) { scratch.push_back(s); };
  // Opt brings in the Bragg factors on cycle 1, which is not the final one.
  H().Opt = true;
  Write_Cycle_Results(1, 0, ne_);
  EXPECT_EQ(bragg, 1);   // the last phase treated matches profiles only
  Pcr_Model_State().Phases[1].Jbt = 0;
  Write_Cycle_Results(1, 0, ne_);
  // The count is unchanged: with Jbt 0 on the last phase, Opt alone does not trigger the call.
  EXPECT_EQ(bragg, 1);
  EXPECT_TRUE(scratch.empty());
  H().Pat[0].Nba = 2;
  H().Pat[0].Background_Sign = -1;
  H().Inst[0].Fourier_Window = 12.5f;
  // The hook's second argument is four times the sum of the rounded window, 13 for 12.5, and the
  // number of observed points.
  Write_Cycle_Results(1, 0, ne_);
  // The window rounded half away from zero, with the pattern's points.
  EXPECT_EQ(scratch, (std::vector<int>{4 * (13 + Observed_Point_Count(1))}));
}

TEST_F(Cycle_Results_Test, ParameterNumbersBeyond1800AreRecorded) {
  // Arrays are sized at allocation, so they are released, the limit is raised and they are
  // allocated again before any number near 2000 is used.
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits.MaxPARAM = 2000;
  Allocate_Dynamic_Arrays();
  H().Refined_Parameter_Count = 2000;
  ne_.Clear(2000);
  Pcr_Model& md = Pcr_Model_State();
  md.Phases[0].Nat = 1;
  md.Atom_Parameters.V(1, 4) = 0.5f;
  md.Atom_Parameters.C(1, 4) = 1.0f;
  md.Atom_Parameters.N(1, 4) = 1990;
  ne_.A(1990, 1990) = 0.0001f;
  // VX counts from 0 while A and the parameter numbers count from 1, so index 1989 belongs to
  // parameter 1990.
  ne_.VX[1989] = 0.25f;
  Cycle_Shift_Pass pass;
  Write_Cycle_Results(1, 0, ne_, pass);
  EXPECT_FLOAT_EQ(md.Atom_Parameters.V(1, 4), 0.75f);
  // Asserted first because the next line indexes element 1990. The value is then 0.5 + 0.25 = 0.75
  // and the deviation sqrt(0.0001) = 0.01.
  ASSERT_GT(pass.Param_Recorded.size(), 1990u);
  EXPECT_EQ(pass.Param_Recorded[1990], 1);
  EXPECT_FLOAT_EQ(Dims().Arrays.Refinable_Parameters.VALX(1990), 0.75f);
  EXPECT_FLOAT_EQ(Dims().Arrays.Refinable_Parameters.SVALX(1990), 0.01f);
}

TEST_F(Cycle_Results_Test, MagneticPhaseGetsItsMomentBlockAndTheAtomBlocksTheirShifts) {
  Pcr_Model& md = Pcr_Model_State();
  Phase_Record& ph = md.Phases[0];
  ph.Jbt = -1;            // spherical moments
  ph.Nat = 1;
  gemlat::Set_Cell_From_Params({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell, 'A');
  md.Atoms[0].Label = "Fe1";
  md.Atoms[0].N_t = 1;
  // The moment in slot 6 follows parameter 1 and x in slot 1 follows parameter 2, so their shifts,
  // 0.5 and 0.1, cannot be confused.
  md.Atom_Parameters.V(1, 6) = 2.0f;
  md.Atom_Parameters.C(1, 6) = 1.0f;
  md.Atom_Parameters.N(1, 6) = 1;
  md.Atom_Parameters.C(1, 1) = 1.0f;   // x, refined with parameter 2
  md.Atom_Parameters.N(1, 1) = 2;
  ne_.A(1, 1) = 0.0004f;
  ne_.VX[0] = 0.5f;
  ne_.A(2, 2) = 0.0001f;
  ne_.VX[1] = 0.1f;
  std::vector<float> x_shift;
  int spherical = -1;
  Cycle_Report_Hooks().Atom_Blocks = [&](const Phase_Report_Frame& f, const std::vector<Slot_Shifts<64>>& a) {
    spherical = f.Spherical;
    // Shift is indexed by slot number, counted from 1, so element 1 is the shift of x.
    for (const auto& s : a) x_shift.push_back(s.Shift[1]);
  };
  Write_Cycle_Results(5, 0, ne_);
  EXPECT_EQ(spherical, 1);
  EXPECT_EQ(x_shift, (std::vector<float>{0.1f}));
  EXPECT_FLOAT_EQ(md.Atom_Parameters.V(1, 6), 2.5f);
  const std::string sum = Read(8, "run.sum");
  EXPECT_NE(sum.find(" ==> MAGNETIC MOMENT PARAMETERS:"), std::string::npos) << sum;
  // The moment is 2.0 + 0.5 = 2.5. Its deviation, sqrt(0.0004) = 0.02, is printed in units of the
  // last decimal, hence 20.
  EXPECT_NE(sum.find(" Fe1       2.500( 20)"), std::string::npos) << sum;
}

}  // namespace
}  // namespace rivano
