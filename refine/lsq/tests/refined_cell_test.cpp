// The cell line of the control file is written from Constrained_Cell: after a cycle it
// holds the cell of the refined 1/d^2 coefficients, so the file written at the end of a run
// carries the refined cell, not the starting one.
#include <gtest/gtest.h>

#include "refine/lsq/tests/model_run_test.h"

#include <array>
#include <cmath>
#include <sstream>

#include "lib/cell/cell_types.h"
#include "platform/units/tests/temp_dir.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/shift_application.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

class Refined_Cell_Test : public units_test::Temp_Dir_Test {
 public:
  Refined_Cell_Test() : Temp_Dir_Test("rvs_refined_cell_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    Set_Message_Sink(&sink_);
    Start_Small_Run();
    Pcr_Model_State().Head.Refined_Parameter_Count = 2;
    Pcr_Model_State().Phases[0].Phase_Contribution[0] = 1;
    ne_.Clear(2);
    ASSERT_EQ(units::Open(7, "run.out"), 0);
  }
  void TearDown() override {
    units::Close(7);
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Array_Memory_Total = Static_Array_Memory;
    Set_Message_Sink(nullptr);
    Temp_Dir_Test::TearDown();
  }
  // Slots 6-11 of phase 1, pattern 1 from a cell, each with multiplier 1 and number k[i].
  static void Terms_Of(const std::array<float, 6>& c, const std::array<int, 6>& k) {
    gemlat::Cell_Type cell;
    gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, 'A');
    const std::array<float, 6> t{cell.GR[0][0],        cell.GR[1][1],        cell.GR[2][2],
                                 2.0f * cell.GR[1][2], 2.0f * cell.GR[0][2], 2.0f * cell.GR[0][1]};
    auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
    for (int i = 0; i < 6; ++i) {
      pp.V(1, 6 + i, 1) = t[static_cast<std::size_t>(i)];
      pp.C(1, 6 + i, 1) = k[static_cast<std::size_t>(i)] ? 1.0f : 0.0f;
      pp.N(1, 6 + i, 1) = k[static_cast<std::size_t>(i)];
    }
    Pcr_Model_State().Phases[0].Constrained_Cell[0] = c;
  }
  static std::array<float, 6>& Cell() { return Pcr_Model_State().Phases[0].Constrained_Cell[0]; }
  void Cycle() {
    Begin_Cycle_Shifts(pass_, ne_);
    pass_.npar = 2;
    Shift_Profile_Parameters(pass_, 1, 1, prof_);
  }

  Capture_Sink sink_;
  Normal_Equations ne_;
  Cycle_Shift_Pass pass_;
  Profile_Shifts prof_;
};

TEST_F(Refined_Cell_Test, TheCellFollowsTheRefinedTerms) {
  // Cubic: a, b and c share parameter 1; the angles are fixed.
  Terms_Of({5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}, {1, 1, 1, 0, 0, 0});
  const float target = 1.0f / (5.1f * 5.1f);
  ne_.A(1, 1) = 1e-6f;
  ne_.VX[0] = target - 1.0f / 25.0f;
  Cycle();
  EXPECT_NEAR(Cell()[0], 5.1f, 2e-5f);
  EXPECT_NEAR(Cell()[2], 5.1f, 2e-5f);
  EXPECT_EQ(Cell()[3], 90.0f);   // fixed angles keep their values exactly
  EXPECT_EQ(Cell()[5], 90.0f);
}

TEST_F(Refined_Cell_Test, TriclinicCellFromItsTerms) {
  const std::array<float, 6> start{4.1f, 5.3f, 6.2f, 81.0f, 97.5f, 103.2f};
  Terms_Of(start, {1, 1, 2, 1, 1, 1});
  ne_.A(1, 1) = ne_.A(2, 2) = 1e-6f;
  // Numbered but not moved: the cell stays the one read, bit for bit.
  Cycle();
  EXPECT_EQ(Cell(), start);
  // C moves alone: the cell is the inverse of the new terms.
  ne_.VX[1] = 0.002f;
  Cycle();
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  std::array<float, 6> t{};
  for (int i = 0; i < 6; ++i) t[static_cast<std::size_t>(i)] = pp.V(1, 6 + i, 1);
  std::array<float, 6> want{};
  ASSERT_TRUE(Cell_From_Reciprocal_Terms(t, want));
  EXPECT_EQ(Cell(), want);
  EXPECT_LT(Cell()[2], start[2] - 0.05f);
  EXPECT_NE(Cell()[3], start[3]);
}

TEST(Reciprocal_Terms, BackToTheCell) {
  const std::array<std::array<float, 6>, 3> cells{{{4.1f, 5.3f, 6.2f, 81.0f, 97.5f, 103.2f},
                                                   {3.2f, 3.2f, 5.1f, 90.0f, 90.0f, 120.0f},
                                                   {7.0f, 8.0f, 9.0f, 90.0f, 110.0f, 90.0f}}};
  for (const auto& c : cells) {
    gemlat::Cell_Type cell;
    gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, 'A');
    const std::array<float, 6> t{cell.GR[0][0],        cell.GR[1][1],        cell.GR[2][2],
                                 2.0f * cell.GR[1][2], 2.0f * cell.GR[0][2], 2.0f * cell.GR[0][1]};
    std::array<float, 6> back{};
    ASSERT_TRUE(Cell_From_Reciprocal_Terms(t, back));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)], 2e-5f);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(back[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)], 2e-3f);
  }
  std::array<float, 6> keep{1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(Cell_From_Reciprocal_Terms({0, 1, 1, 0, 0, 0}, keep));
  EXPECT_FALSE(Cell_From_Reciprocal_Terms({1, 1, 1, 4, 0, 0}, keep));   // not positive definite
  EXPECT_EQ(keep, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace rivano

#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

class Refined_Cell_File_Test : public testing::Pcr_Dir_Test {};

// Read, decode, one cycle of shifts, write: the written cell line carries the refined cell.
TEST_F(Refined_Cell_File_Test, TheWrittenFileCarriesTheRefinedCell) {
  testing::Put_File("a.dat", "");
  Pcr_Context().Data_Name = "a";
  Pcr_Context().Data_Ext = ".dat";
  const std::string text =
      "COMM refined cell\n"
      " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
      " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
      " 1 0.1 1 1 1 1 10 0.02 120\n"
      " 2\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
      "Silicon\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nF d -3 m\n"
      " 1.0 0.0 0.5 0 0 0 0\n 11.0 0 0 0 0 0\n 0.01 -0.01 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
      " 5.0 5.0 5.0 90 90 90\n 21.0 21.0 21.0 0 0 0\n 1 0 0 0 0 0\n 0 0 0 0 0 0\n";
  ASSERT_EQ(Read_Text(text), 0) << testing::Msg(1) << "\n" << testing::Msg(2);
  Decode_Refinement_Codes();
  ASSERT_TRUE(Codes_Decoded);
  Normal_Equations ne;
  ne.Clear(2);
  ne.A(1, 1) = ne.A(2, 2) = 1e-6f;
  ne.VX[1] = 1.0f / (5.1f * 5.1f) - 1.0f / 25.0f;   // parameter 2: the A term of the cubic cell
  Cycle_Shift_Pass pass;
  Begin_Cycle_Shifts(pass, ne);
  Profile_Shifts shifts;
  Shift_Profile_Parameters(pass, 1, 1, shifts);
  const std::string written = Text();
  const std::size_t at = written.find("#Cell Info\n");
  ASSERT_NE(at, std::string::npos) << written;
  std::istringstream line(written.substr(at + 11));
  std::array<float, 6> cell{};
  for (float& v : cell) line >> v;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cell[static_cast<std::size_t>(i)], 5.1f, 2e-5f) << written;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(cell[static_cast<std::size_t>(i)], 90.0f);
  EXPECT_NE(written.find("   21.00000   21.00000   21.00000    0.00000"), std::string::npos) << written;
}

}  // namespace
}  // namespace rivano
