// The report blocks read what one cycle's shift pass left in the model.
#include "refine/lsq/report_blocks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/tests/report_test_util.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/run/message_sink.h"

namespace rivano {
namespace {

using report_test::Contains;
using report_test::Index_Of;
using report_test::Index_Starting;

class Report_Blocks_Test : public report_test::Report_Test {
 public:
  void SetUp() override {
    Report_Test::SetUp();
    Set_Message_Sink(&sink_);
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Dimension_Limits.MaxPOINT = 20;
    Dims().Dimension_Limits.MaxREFLX = 10;
    Dims().Dimension_Limits.MaxPARAM = 10;
    Dims().Dimension_Limits.MaxOVERL = 10;
    Allocate_Dynamic_Arrays();
    Pcr_Model_State().Head = Run_Header{};
    Init_Phase_Pattern_Defaults();
    Reset_Phase_Pattern_Lines();
    Reset_Mode_Blocks();
    H().Refined_Parameter_Count = 4;
    H().Nph = 1;
    ne_.Clear(4);
    Phase_Record& ph = Pcr_Model_State().Phases[0];
    ph.Nat = 1;
    ph.Phase_Contribution[0] = 1;
    Pcr_Model_State().Atoms[0].Label = "Mn1";
    Pcr_Model_State().Atoms[0].Type = "DIPO";
  }
  void TearDown() override {
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Array_Memory_Total = Static_Array_Memory;
    Set_Message_Sink(nullptr);
    Report_Test::TearDown();
  }
  static Run_Header& H() { return Pcr_Model_State().Head; }
  void Solution(int k, float var, float vx) {
    ne_.A(k, k) = var;
    ne_.VX[static_cast<std::size_t>(k - 1)] = vx;
  }
  Capture_Sink sink_;
  Normal_Equations ne_;
  Cycle_Shift_Pass pass_;
  Cycle_Shift_Results res_;
};

TEST_F(Report_Blocks_Test, BetasOfAFormFactorAtomAreReportedWithOneShift) {
  // Level 3 (refined form factor with betas): both the anisotropic and the form-factor
  // blocks show slot 13, moved once by its shift.
  Pcr_Model_State().Atoms[0].N_t = 5;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(1, 13) = 0.010f;
  ap.C(1, 13) = 1.0f;
  ap.N(1, 13) = 1;
  ap.V(1, 19) = 2.0f;
  Solution(1, 1e-6f, 0.002f);
  Begin_Cycle_Shifts(pass_, ne_);
  Apply_Cycle_Shifts(pass_, res_);
  EXPECT_FLOAT_EQ(ap.V(1, 13), 0.012f);
  Write_Atom_Report_Blocks(1, res_.Atoms[0], {true, false, false});
  auto l = Listing();
  // The first numbers of every row of the atom: value, shift and deviation of slot 13.
  int rows = 0;
  for (const auto& x : l) {
    if (x.rfind(" Mn1 ", 0) != 0) continue;
    std::istringstream in(x);
    std::string label, v, sh, d;
    in >> label >> v >> sh >> d;
    if (v == "0.012000" && sh == "0.002000" && d == "0.001000") ++rows;
  }
  // The anisotropic block, the form-factor table and the betas of N_t = 5.
  EXPECT_EQ(rows, 3);
  EXPECT_TRUE(Contains(l, "        Magnetic Moment:     2.0000 (+/-     0.0000) Bohr magnetons"));
}

TEST_F(Report_Blocks_Test, RefinedWavelengthReportedAfterTheDoubletIsScaled) {
  auto& in = H().Inst[0];
  in.Lambda = {1.5406f, 1.5444f};
  auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
  pg.V(9, 1) = 1.5406f;
  pg.C(9, 1) = 1.0f;
  pg.N(9, 1) = 1;
  Solution(1, 1e-8f, 0.001f);
  Begin_Cycle_Shifts(pass_, ne_);
  Apply_Cycle_Shifts(pass_, res_);
  Write_Pattern_Report_Blocks(1, res_.Globals[0], {true, true, true});
  auto l = Listing();
  EXPECT_EQ(l[2], " => Refined wavelength:   1.541600  0.001000  0.000100");
  EXPECT_TRUE(Contains(l, " => Background Polynomial Parameters ==>"));
  EXPECT_TRUE(Contains(l, " => Cos( theta)-shift parameter :   0.0000  0.0000  0.0000"));
  EXPECT_GT(in.Lambda[1], in.Lambda[0]);   // the doublet is kept
  EXPECT_EQ(Records()[1], "LAMB    1.54160   0.00010");
}

TEST_F(Report_Blocks_Test, ProfileBlocksOfAPowderPhase) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 1, 1) = 0.5f;
  pp.C(1, 1, 1) = 1.0f;
  pp.N(1, 1, 1) = 1;
  Solution(1, 0.0625f, 0.25f);
  H().Rpa = 1;
  Profile_Of(1).ModS = 113;
  Begin_Cycle_Shifts(pass_, ne_);
  Apply_Cycle_Shifts(pass_, res_);
  ASSERT_EQ(res_.Profiles.size(), 1u);
  Cell_Report cell;
  cell.Value = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
  Write_Profile_Report_Blocks(1, 1, res_.Profiles[0].Shifts, cell, {true, true, false});
  auto l = Listing();
  EXPECT_EQ(l[1], " => Overall scale factor:      0.750000000     0.250000000     0.250000000");
  EXPECT_TRUE(Contains(l, " => Additional Shift Parameters"));
  auto s = Summary();
  EXPECT_EQ(s[1], " => Cell parameters      :");
  EXPECT_TRUE(Contains(s, " => overall scale factor :      0.750000000     0.250000000"));
  EXPECT_EQ(Records()[0], "CELL    4.00000   4.00000   4.00000  90.00000  90.00000  90.00000");
  EXPECT_EQ(Index_Starting(Records(), "SCAL"), 3);
}

TEST_F(Report_Blocks_Test, IntegratedIntensityPhaseGetsTheScaleBlock) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Pp[0].Jtyp = 4;
  Profile_Of(1).Pp[0].Num_ScaleFact = 1;
  Begin_Cycle_Shifts(pass_, ne_);
  Apply_Cycle_Shifts(pass_, res_);
  Write_Profile_Report_Blocks(1, 1, res_.Profiles[0].Shifts, Cell_Report{}, {true, true, true});
  EXPECT_TRUE(Contains(Listing(), " => Scale factors ( 1: 6): "));
  EXPECT_TRUE(Contains(Summary(), " ==> OVERALL PARAMETERS:"));
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace rivano
