#include <gtest/gtest.h>

#include <string>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/slot_tables.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/model_slot_tables.h"
#include "refine/pcr/pcr_model.h"

namespace {

using rivano::Dims;
using rivano::Pcr_Model;

// Removing a pattern or a phase from the model that a control file describes: every table
// of the model follows, also the pattern's Anm code and Int flag.
class Model_Slot_Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    rivano::Set_Message_Sink(&sink_);
    rivano::Register_Model_Slot_Tables();
    rivano::Register_Model_Slot_Tables();   // once only
  }
  void TearDown() override {
    rivano::Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    Dims().Num_Phases = 0;
    Pcr_Model& m = rivano::Pcr_Model_State();
    m.Head.NPATT = 1;
    for (auto& f : m.Head.Files) f = rivano::Pattern_Files{};
    rivano::Init_Phase_Pattern_Defaults();
    rivano::Set_Message_Sink(nullptr);
  }
  rivano::Capture_Sink sink_;
};

TEST_F(Model_Slot_Tables, PatternRowsMoveTogether) {
  Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.NPATT = 3;
  rivano::Init_Phase_Pattern_Defaults();
  for (int q = 1; q <= 3; ++q) {
    auto& h = m.Head.Pat[static_cast<std::size_t>(q - 1)];
    h.Anm = q;
    h.Int = q == 3;
    h.Job = 10 + q;
    m.Head.Files[static_cast<std::size_t>(q - 1)].Data_Name = "data" + std::to_string(q);
    m.Phases[1].Irf[static_cast<std::size_t>(q - 1)] = 20 + q;
    m.Phase_Pattern_Parameters.V(2, 1800, q) = static_cast<float>(q);
    m.Pattern_Global_Parameters.N(300, q) = 30 + q;
  }
  Dims().Dimension_Limits = {3, 10, 10, 10, 10};
  rivano::Allocate_Dynamic_Arrays();
  rivano::Delete_Pattern(1);
  for (int q = 1; q <= 3; ++q) {
    const int was = q == 3 ? 3 : q + 1;
    auto& h = m.Head.Pat[static_cast<std::size_t>(q - 1)];
    EXPECT_EQ(h.Anm, was);
    EXPECT_EQ(h.Int, was == 3);
    EXPECT_EQ(h.Job, 10 + was);
    EXPECT_EQ(m.Head.Files[static_cast<std::size_t>(q - 1)].Data_Name, "data" + std::to_string(was));
    EXPECT_EQ(m.Phases[1].Irf[static_cast<std::size_t>(q - 1)], 20 + was);
    EXPECT_EQ(m.Phase_Pattern_Parameters.V(2, 1800, q), static_cast<float>(was));
    EXPECT_EQ(m.Pattern_Global_Parameters.N(300, q), 30 + was);
  }
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(1), 2);
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(Model_Slot_Tables, PhaseAndItsAtomsLeave) {
  Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Init_Phase_Pattern_Defaults();
  const int nat[3] = {2, 3, 1};
  int atom = 0;
  for (int p = 1; p <= 3; ++p) {
    m.Phases[static_cast<std::size_t>(p - 1)].Nat = nat[p - 1];
    m.Phases[static_cast<std::size_t>(p - 1)].Jbt = 100 + p;
    m.Phase_Pattern_Parameters.V(p, 7, 1) = static_cast<float>(p);
    for (int j = 1; j <= nat[p - 1]; ++j) {
      ++atom;
      m.Atoms[static_cast<std::size_t>(atom - 1)].Label = "P" + std::to_string(p) + "A" + std::to_string(j);
      m.Atom_Parameters.V(atom, 64) = static_cast<float>(atom);
    }
  }
  Dims().Num_Phases = 3;
  rivano::Delete_Phase(2);
  EXPECT_EQ(m.Phases[1].Jbt, 103);
  EXPECT_EQ(m.Phases[1].Nat, 1);
  EXPECT_EQ(m.Phase_Pattern_Parameters.V(2, 7, 1), 3.0f);
  EXPECT_EQ(m.Atoms[1].Label, "P1A2");
  EXPECT_EQ(m.Atoms[2].Label, "P3A1");
  EXPECT_EQ(m.Atom_Parameters.V(3, 64), 6.0f);
  EXPECT_EQ(m.Atom_Offset(2), 2);
}

// The registration follows the registry: a second call adds nothing, and the tables of a
// kind that was cleared since (as a test of the compactions does) come back, so that a
// removal after it still moves every table of the model.
TEST_F(Model_Slot_Tables, ClearedKindIsRegisteredAgain) {
  using rivano::Slot_Kind;
  using rivano::Slot_Table_Names;
  const auto pattern = Slot_Table_Names(Slot_Kind::Pattern), phase = Slot_Table_Names(Slot_Kind::Phase),
             atom = Slot_Table_Names(Slot_Kind::Atom);
  ASSERT_FALSE(pattern.empty());
  ASSERT_FALSE(phase.empty());
  ASSERT_FALSE(atom.empty());
  for (Slot_Kind k : {Slot_Kind::Phase, Slot_Kind::Atom}) rivano::Clear_Slot_Tables(k);
  rivano::Register_Model_Slot_Tables();
  rivano::Register_Model_Slot_Tables();
  EXPECT_EQ(Slot_Table_Names(Slot_Kind::Pattern), pattern);
  EXPECT_EQ(Slot_Table_Names(Slot_Kind::Phase), phase);
  EXPECT_EQ(Slot_Table_Names(Slot_Kind::Atom), atom);
}

}  // namespace
