// Pattern and phase management on the model of a control file: one more pattern column with
// every column kept, a pattern copied into the next slot (its tables and arrays), a phase
// copied after the last phase with its atoms, a phase removed with its COMMANDS settings;
// refusals at the limits and for numbers outside the model; allocation failures (through the
// allocation limit) that change nothing and say so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/slot_tables.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/model_slot_tables.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/reflections/integrated_intensities.h"

namespace rivano {
namespace {

class Pattern_Management : public ::testing::Test {
 protected:
  void SetUp() override {
    Set_Message_Sink(&sink_);
    Register_Model_Slot_Tables();
    Pcr_Model& m = Pcr_Model_State();
    m.Head.NPATT = 3;
    Init_Phase_Pattern_Defaults();
  }
  void TearDown() override {
    Set_Allocation_Limit(0);
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Pcr_Model& m = Pcr_Model_State();
    m.Head.NPATT = 1;
    m.Head.Nph = 1;
    for (auto& f : m.Head.Files) f = Pattern_Files{};
    Init_Phase_Pattern_Defaults();
    Reset_Phase_Commands();
    Set_Message_Sink(nullptr);
  }
  // Three patterns of 20 points and 10 reflections, every column holding its pattern.
  void Three_Patterns() {
    Dims().Dimension_Limits = {3, 20, 10, 10, 10};
    Allocate_Dynamic_Arrays();
    auto& a = Dims().Arrays;
    for (int q = 1; q <= 3; ++q) {
      for (int i = 1; i <= 20; ++i) a.Pattern_Arrays.TXV(i, q) = static_cast<float>(100 * q + i);
      for (int i = 1; i <= 10; ++i) {
        for (int j = 1; j <= 6; ++j) a.Reflection_Arrays.REFS(i, j, q) = static_cast<float>(1000 * q + 10 * i + j);
        a.Reflection_Arrays.extraSXinfo(i, q).Set("text " + std::to_string(q));
      }
    }
  }
  static void Expect_Column(int column, int was) {
    auto& a = Dims().Arrays;
    for (int i = 1; i <= 20; ++i) ASSERT_EQ(a.Pattern_Arrays.TXV(i, column), static_cast<float>(100 * was + i));
    for (int i = 1; i <= 10; ++i) {
      for (int j = 1; j <= 6; ++j) ASSERT_EQ(a.Reflection_Arrays.REFS(i, j, column), static_cast<float>(1000 * was + 10 * i + j));
      ASSERT_EQ(std::string(a.Reflection_Arrays.extraSXinfo(i, column).View()).substr(0, 6), "text " + std::to_string(was));
    }
  }
  Capture_Sink sink_;
};

// The increase keeps columns 1 to 3 whole (REFS slabs, whole text records) and gives the
// total of a four-pattern run but for the weighting records, which keep their three slots;
// the count is the caller's.
TEST_F(Pattern_Management, IncreaseKeepsEveryColumn) {
  Dims().Dimension_Limits = {4, 20, 10, 10, 10};
  Allocate_Dynamic_Arrays();
  const std::int64_t four = Dims().Array_Memory_Total;
  Deallocate_Dynamic_Arrays();
  Three_Patterns();
  ASSERT_TRUE(Increase_Patterns());
  EXPECT_EQ(Dims().Dimension_Limits.Num_Patterns, 3);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(1), 4);
  EXPECT_EQ(Dims().Arrays.Reflection_Arrays.REFS.Extent(2), 4);
  for (int q = 1; q <= 3; ++q) Expect_Column(q, q);
  EXPECT_EQ(Dims().Array_Memory_Total, four - 25);   // one weighting record fewer
  EXPECT_TRUE(sink_.lines.empty());
}

// At NPATT patterns the increase and the copy are refused; when the larger arrays cannot be
// had every array keeps its columns, the total stays, and the copy writes nothing into the
// new slot of the tables.
TEST_F(Pattern_Management, RefusalsAndFailuresChangeNothing) {
  Three_Patterns();
  const std::int64_t total = Dims().Array_Memory_Total;
  Dims().Dimension_Limits.Num_Patterns = NPATT;
  EXPECT_FALSE(Increase_Patterns());
  EXPECT_FALSE(Copy_Pattern(1));
  Dims().Dimension_Limits.Num_Patterns = 3;
  EXPECT_FALSE(Copy_Pattern(0));
  EXPECT_FALSE(Copy_Pattern(4));
  const std::vector<std::string> said = {
      " => Error increasing the number of Patterns. You have the maximum possible!",
      " => Error copying the Pattern. You already have the maximum number of patterns allowed!",
      " => Error copying the Pattern. Pattern 0 does not exist!", " => Error copying the Pattern. Pattern 4 does not exist!"};
  EXPECT_EQ(sink_.lines, said);
  sink_.lines.clear();
  Pcr_Model& m = Pcr_Model_State();
  m.Head.Pat[1].Job = 7;
  const int slot4 = m.Head.Pat[3].Job;
  Set_Allocation_Limit(4 * 20 * 4 - 1);   // TXV of four patterns does not fit
  EXPECT_FALSE(Copy_Pattern(2));
  Set_Allocation_Limit(0);
  EXPECT_EQ(sink_.lines, std::vector<std::string>{" => Error Allocating the incremented Pattern Arrays"});
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(1), 3);
  for (int q = 1; q <= 3; ++q) Expect_Column(q, q);
  EXPECT_EQ(Dims().Array_Memory_Total, total);
  EXPECT_EQ(m.Head.Pat[3].Job, slot4);
}

// The copy of pattern 2 goes to slot 4: its header, file names, phase codes, refinable
// values and every array column; what it does not carry (the bookkeeping of integrated
// intensities) starts from its defaults; the count is still 3.
TEST_F(Pattern_Management, CopyPatternIntoTheNextSlot) {
  Three_Patterns();
  Pcr_Model& m = Pcr_Model_State();
  m.Head.Pat[1].Job = 7;
  m.Head.Files[1].Data_Name = "second";
  m.Phases[0].Irf[1] = 4;
  m.Phase_Pattern_Parameters.V(1, 13, 2) = 2.5f;
  m.Pattern_Global_Parameters.N(41, 2) = 9;
  Integrated_Intensities()(1, 4).Nobs = 5;   // left by an earlier model
  ASSERT_TRUE(Copy_Pattern(2));
  EXPECT_EQ(Integrated_Intensities()(1, 4).Nobs, 0);
  EXPECT_EQ(Dims().Dimension_Limits.Num_Patterns, 3);
  EXPECT_EQ(m.Head.Pat[3].Job, 7);
  EXPECT_EQ(m.Head.Files[3].Data_Name, "second");
  EXPECT_EQ(m.Phases[0].Irf[3], 4);
  EXPECT_EQ(m.Phase_Pattern_Parameters.V(1, 13, 4), 2.5f);
  EXPECT_EQ(m.Pattern_Global_Parameters.N(41, 4), 9);
  Expect_Column(4, 2);
  for (int q = 1; q <= 3; ++q) Expect_Column(q, q);
}

// Three phases of 3, 2 and 4 atoms: the copy of phase 2 is row 4 with 2 atoms, atoms 10 and 11
// are the former 4 and 5, its COMMANDS block goes with it; at 16 phases, above the atom
// limit and for a phase outside 1 .. Nph the copy is refused.
TEST_F(Pattern_Management, CopyPhaseAfterTheLast) {
  Pcr_Model& m = Pcr_Model_State();
  const int nat[3] = {3, 2, 4};
  int atom = 0;
  for (int p = 1; p <= 3; ++p) {
    m.Phases[static_cast<std::size_t>(p - 1)].Nat = nat[p - 1];
    m.Phases[static_cast<std::size_t>(p - 1)].Phase_Name = "phase " + std::to_string(p);
    for (int j = 1; j <= nat[p - 1]; ++j) {
      ++atom;
      m.Atoms[static_cast<std::size_t>(atom - 1)].Label = "P" + std::to_string(p) + "A" + std::to_string(j);
      m.Atom_Parameters.N(atom, 1) = atom;
    }
  }
  Commands_Of(2).Command_Lines = {"MAG_ONLY"};
  Commands_Of(2).Mag_Only = true;
  m.Head.Nph = 3;
  ASSERT_TRUE(Copy_Phase(2));
  EXPECT_EQ(m.Head.Nph, 3);
  EXPECT_EQ(m.Phases[3].Nat, 2);
  EXPECT_EQ(m.Phases[3].Phase_Name, "phase 2");
  EXPECT_EQ(m.Atoms[9].Label, "P2A1");
  EXPECT_EQ(m.Atoms[10].Label, "P2A2");
  EXPECT_EQ(m.Atom_Parameters.N(11, 1), 5);   // the parameter numbers as they were
  EXPECT_TRUE(Commands_Of(4).Mag_Only);
  EXPECT_EQ(Commands_Of(4).Command_Lines, std::vector<std::string>{"MAG_ONLY"});
  EXPECT_TRUE(sink_.lines.empty());

  EXPECT_FALSE(Copy_Phase(0));
  EXPECT_FALSE(Copy_Phase(4));
  m.Phases[1].Nat = NATS.Value();
  EXPECT_FALSE(Copy_Phase(2));
  m.Head.Nph = NPHT;
  EXPECT_FALSE(Copy_Phase(1));
  const std::vector<std::string> said = {
      " => Error copying the Phase. Phase 0 does not exist!", " => Error copying the Phase. Phase 4 does not exist!",
      " => Error copying the Phase. The maximum number of atoms allowed was superada!",
      " => Error copying the Phase. You already have the maximum number of phases allowed!"};
  EXPECT_EQ(sink_.lines, said);
}

// Deleting phase 1 moves phase 2 down with its COMMANDS lines and the settings their
// keywords gave (MAG_ONLY, NN_GRID, MAG_MERGE, SAVE_MAG_STRF); a phase outside 1 .. Nph is
// refused and nothing moves.
TEST_F(Pattern_Management, DeletePhaseMovesItsCommandSettings) {
  Pcr_Model& m = Pcr_Model_State();
  m.Phases[0].Nat = 1;
  m.Phases[1].Nat = 1;
  m.Phases[1].Phase_Name = "second";
  Phase_Commands& c = Commands_Of(2);
  c.Command_Lines = {"MAG_ONLY", "NN_GRID 10 12 14", "MAG_MERGE", "SAVE_MAG_STRF"};
  c.Mag_Only = c.Mag_Merge = c.Save_Mag_Strf = true;
  c.Density_Grid = {10, 12, 14};
  m.Head.Nph = 2;
  EXPECT_FALSE(Delete_Phase(3));
  EXPECT_FALSE(Delete_Phase(0));
  EXPECT_EQ(m.Phases[0].Nat, 1);
  EXPECT_FALSE(Commands_Of(1).Mag_Only);
  ASSERT_TRUE(Delete_Phase(1));
  EXPECT_EQ(m.Phases[0].Phase_Name, "second");
  const Phase_Commands& moved = Commands_Of(1);
  EXPECT_TRUE(moved.Mag_Only);
  EXPECT_TRUE(moved.Mag_Merge);
  EXPECT_TRUE(moved.Save_Mag_Strf);
  EXPECT_EQ(moved.Density_Grid, (std::array<int, 3>{10, 12, 14}));
  EXPECT_EQ(moved.Command_Lines.size(), 4u);
  EXPECT_EQ(sink_.lines, (std::vector<std::string>{" => Error deleting Phase. Phase 3 does not exist!",
                                                   " => Error deleting Phase. Phase 0 does not exist!"}));
}

}  // namespace
}  // namespace rivano
