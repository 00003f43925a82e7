// The report blocks of a cycle, as the cycle report writes them from what its shift pass
// left in the model.
#include "refine/lsq/cycle_results.h"

#include <gtest/gtest.h>

#include "refine/lsq/tests/model_run_test.h"

#include <sstream>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/cycle_results.h"
#include "refine/lsq/magnetic_derived.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/tests/report_test_util.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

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
    Start_Small_Run();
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
  // The report of a cycle with the default report blocks: the last cycle of the run
  // (final) or one before it, with or without the run-parameter records.
  void Report_Cycle(bool final, bool records) {
    Cycle_Report_Hooks() = Cycle_Report_Hooks_Type{};
    H().NCY = final ? 1 : 2;
    H().Rpa = records ? 1 : 0;
    Write_Cycle_Results(1, 0, ne_);
  }
  void Solution(int k, float var, float vx) {
    ne_.A(k, k) = var;
    ne_.VX[static_cast<std::size_t>(k - 1)] = vx;
  }
  Capture_Sink sink_;
  Normal_Equations ne_;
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
  Report_Cycle(false, false);
  EXPECT_FLOAT_EQ(ap.V(1, 13), 0.012f);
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
  Report_Cycle(true, true);
  auto l = Listing();
  const int globals = Index_Of(l, " ==> GLOBAL PARAMETERS FOR PATTERN#  1");
  ASSERT_GT(globals, 0);
  EXPECT_EQ(Index_Of(l, " => Refined wavelength:   1.541600  0.001000  0.000100"), globals + 4);   // after the zero point
  EXPECT_GT(Index_Of(l, " => Background Polynomial Parameters ==>"), globals);
  EXPECT_GT(Index_Of(l, " => Cos( theta)-shift parameter :   0.0000  0.0000  0.0000"), globals);
  EXPECT_GT(in.Lambda[1], in.Lambda[0]);   // the doublet is kept
  EXPECT_NE(Index_Of(Records(), "LAMB    1.54160   0.00010"), -1);
}

TEST_F(Report_Blocks_Test, ProfileBlocksOfAPowderPhase) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 1, 1) = 0.5f;
  pp.C(1, 1, 1) = 1.0f;
  pp.N(1, 1, 1) = 1;
  Solution(1, 0.0625f, 0.25f);
  Profile_Of(1).ModS = 113;
  Report_Cycle(true, true);
  auto l = Listing();
  EXPECT_TRUE(Contains(l, " => Overall scale factor:      0.750000000     0.250000000     0.250000000"));
  EXPECT_TRUE(Contains(l, " => Additional Shift Parameters"));
  auto s = Summary();
  EXPECT_TRUE(Contains(s, " => Cell parameters      :"));
  EXPECT_TRUE(Contains(s, " => overall scale factor :      0.750000000     0.250000000"));
  const int cell = Index_Starting(Records(), "CELL");
  ASSERT_NE(cell, -1);
  EXPECT_EQ(Index_Starting(Records(), "SCAL"), cell + 3);
}

TEST_F(Report_Blocks_Test, IntegratedIntensityPhaseGetsTheScaleBlock) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Pp[0].Jtyp = 4;
  Profile_Of(1).Pp[0].Num_ScaleFact = 1;
  Report_Cycle(true, true);
  EXPECT_TRUE(Contains(Listing(), " => Scale factors ( 1: 6): "));
  EXPECT_TRUE(Contains(Summary(), " ==> OVERALL PARAMETERS:"));
  EXPECT_EQ(Index_Starting(Records(), "CELL"), -1);   // no profile records for such a phase
}

TEST_F(Report_Blocks_Test, BackgroundTransformResetIsReported) {
  // Nba = 1 (a file background transformed): a refined c driven beyond 0.1 returns to 0 and
  // is listed with the 0.9999 deviation; an unrefined c of 0.15 stays.
  Pattern_Header& pat = H().Pat[0];
  pat.Nba = 1;
  pat.Background_Sign = 1;
  auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
  pg.V(16, 1) = 0.05f;
  pg.C(16, 1) = 1.0f;
  pg.N(16, 1) = 1;
  pg.V(17, 1) = 0.15f;
  Solution(1, 1e-4f, 0.1f);
  Report_Cycle(false, false);
  auto l = Listing();
  const int h = Index_Of(l, " => Background transforming coefficients ==>");
  ASSERT_GT(h, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(h + 3)], "                  0.000000        0.100000        0.999900");
  EXPECT_EQ(l[static_cast<std::size_t>(h + 4)], "                  0.150000        0.000000        0.000000");
}

TEST_F(Report_Blocks_Test, ModeMomentsAndDisplacedPositionsFromTheModel) {
  // Phase 1: displacive modes, named magph1; phase 2: magnetic modes (Jbt -6).
  H().Nph = 2;
  Mode_Blocks().Mode_Phase_Flag = true;
  Phase_Record& p1 = Pcr_Model_State().Phases[0];
  p1.Jbt = 6;
  p1.Phase_Name = "BaTiO3 magph1";
  Phase_Record& p2 = Pcr_Model_State().Phases[1];
  p2.Jbt = -6;
  p2.Nat = 1;
  gemlat::Set_Cell_From_Params({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, p2.Cell, 'A');
  Pcr_Model_State().Atoms[0].Label = "Ti1";
  Pcr_Model_State().Atoms[1].Label = "Fe1";
  Pcr_Model_State().Atoms[1].N_t = 1;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(1, 3) = 0.5f;
  ap.V(2, 5) = 0.5f;
  Modes_Of(1).Vectors.push_back({1, "Ti1", "GM4-", 1.0f, {0.0f, 0.0f, 0.1f}});
  Modes_Of(1).N_amplitudes = 1;
  Modes_Of(2).Magnetic_Vectors.push_back({1, "Fe1", "mGM1", 1.0f, {0.0f, 0.0f, 1.0f}});
  Modes_Of(2).N_amplitudes = 1;
  Modes_Of(2).N_magnetic_amplitudes = 1;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 98, 1) = 0.2f;
  pp.V(2, 99, 1) = 1.5f;   // the magnetic amplitude, after the one nuclear amplitude
  pp.C(2, 99, 1) = 2.0f;
  pp.N(2, 99, 1) = 1;
  ne_.A(1, 1) = 0.01f;

  const auto store = Write_Mode_Moments_Of_Phase(2, ne_, {true, false, false});
  ASSERT_EQ(store.size(), 1u);
  EXPECT_FLOAT_EQ(store[0].M[2], 6.0f);
  EXPECT_NEAR(store[0].Sigma[2], 0.8f, 1e-6f);   // sqrt(2^2 x 0.01) x 4
  EXPECT_FLOAT_EQ(store[0].Occupancy, 0.5f);

  const auto moved = Displaced_Positions_For_Phase(2);
  std::array<float, 3> p{};
  ASSERT_TRUE(Displaced_Position_Of(moved, "Ti1", p));
  EXPECT_FLOAT_EQ(p[2], 0.52f);
  p1.Phase_Name = "BaTiO3 magph1b";
  EXPECT_TRUE(Displaced_Positions_For_Phase(2).empty());
  Mode_Blocks().Mode_Phase_Flag = false;
  p1.Phase_Name = "BaTiO3 magph1";
  EXPECT_TRUE(Displaced_Positions_For_Phase(2).empty());
}

TEST_F(Report_Blocks_Test, CycleReportWritesTheAtomTables) {
  // The default hooks of the cycle report reach the atom blocks: heads and lines in the
  // listing, heads after the reflection counts in the summary, ATOM records.
  Cycle_Report_Hooks() = Cycle_Report_Hooks_Type{};
  H().NCY = 1;
  H().Rpa = 1;
  Pcr_Model_State().Atoms[0].N_t = 0;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(1, 1) = 0.25f;
  ap.C(1, 1) = 1.0f;
  ap.N(1, 1) = 1;
  Solution(1, 1e-6f, 0.001f);
  Write_Cycle_Results(1, 0, ne_);
  auto l = Listing();
  const int head = Index_Of(l, " => New parameters, shifts, and standard deviations");
  ASSERT_GT(head, 0);
  const int atom = Index_Starting(l, " Mn1      0.25100 0.00100 0.00100");
  EXPECT_GT(atom, head);
  auto s = Summary();
  const int counts = Index_Starting(s, " =>  No. of reflections for pattern#:");
  const int table = Index_Of(s, " ==> ATOM PARAMETERS:");
  ASSERT_GT(counts, 0);
  EXPECT_GT(table, counts);
  EXPECT_NE(Index_Starting(s, " Mn1     0.25100("), -1);
  EXPECT_NE(Index_Starting(Records(), "ATOM Mn1      0.25100"), -1);
}

}  // namespace
}  // namespace rivano
