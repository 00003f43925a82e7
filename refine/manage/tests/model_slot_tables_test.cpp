/*
 * Fills the process-wide model with values that carry their own pattern, phase or atom number,
 * removes one pattern or phase, and reads the rows again to see which number each now holds. The
 * removal finds the tables through the slot-table registry, so the fixture registers them before a
 * test runs, and a table missing from the registry shows up as a row that stayed behind. The
 * model, the dynamic arrays and the message sink outlive a test, which is why the teardown puts
 * them back. The last test clears part of the registry and registers again.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/slot_tables.h"
#include "refine/manage/pattern_management.h"
#include "refine/pcr/model_slot_tables.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/resolution_file.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/symmetry_constraints.h"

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
  // The sink goes last: sink_ dies with the fixture, so the global pointer to it must not survive
  // the test, while the resets before it can still write their lines somewhere.
  void TearDown() override {
    rivano::Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    Pcr_Model& m = rivano::Pcr_Model_State();
    m.Head.NPATT = 1;
    m.Head.Nph = 1;
    for (auto& f : m.Head.Files) f = rivano::Pattern_Files{};
    rivano::Init_Phase_Pattern_Defaults();
    rivano::Reset_Phase_Symmetry();
    rivano::Reset_Phase_Commands();
    rivano::Reset_Mode_Blocks();
    rivano::Reset_Atom_Sections();
    rivano::Reset_Restraints_Tail();
    rivano::Reset_Phase_Pattern_Lines();
    rivano::Reset_Resolution_Files();
    rivano::Dlim() = {};
    rivano::Set_Message_Sink(nullptr);
  }
  rivano::Capture_Sink sink_;
};

TEST_F(Model_Slot_Tables, PatternRowsMoveTogether) {
  Pcr_Model& m = rivano::Pcr_Model_State();
  // The count is set before the defaults because they size the parameter blocks for the run's
  // patterns, and the loop below writes up to pattern 3.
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
    m.Head.Inst[static_cast<std::size_t>(q - 1)].Lambda[0] = static_cast<float>(q);
    m.Phases[2].Pp[static_cast<std::size_t>(q - 1)].Ph_Shift = q;
    rivano::Profile_Of(2).Pp[static_cast<std::size_t>(q - 1)].N_Int_steps = 40 + q;
    rivano::Dlim()[1][static_cast<std::size_t>(q - 1)] = static_cast<float>(q);
    rivano::Restraints_Tail().Tail.Plot_Range[static_cast<std::size_t>(q - 1)] = {static_cast<float>(q), 0.0f};
    rivano::Resolution_Files().Pat[static_cast<std::size_t>(q - 1)].File_Name = "irf" + std::to_string(q);
    rivano::Commands_Of(1).Hkl_File_Name[static_cast<std::size_t>(q - 1)] = "hkl" + std::to_string(q);
  }
  // Deleting pattern 1 lowers a plotted pattern above it by one, so 3 becomes 2.
  rivano::Restraints_Tail().Tail.Plot_Pattern = 3;
  // Three pattern columns make the arrays hold pattern 1, so Delete_Pattern goes through
  // Decrease_Patterns before it moves the fixed tables.
  Dims().Dimension_Limits = {3, 10, 10, 10, 10};
  rivano::Allocate_Dynamic_Arrays();
  rivano::Delete_Pattern(1);
  for (int q = 1; q <= 3; ++q) {
    // Rows 2 and 3 move to 1 and 2, and the last used row keeps its content: slots 1, 2, 3 now
    // hold the values of patterns 2, 3, 3.
    const int was = q == 3 ? 3 : q + 1;
    auto& h = m.Head.Pat[static_cast<std::size_t>(q - 1)];
    EXPECT_EQ(h.Anm, was);
    EXPECT_EQ(h.Int, was == 3);
    EXPECT_EQ(h.Job, 10 + was);
    EXPECT_EQ(m.Head.Files[static_cast<std::size_t>(q - 1)].Data_Name, "data" + std::to_string(was));
    EXPECT_EQ(m.Phases[1].Irf[static_cast<std::size_t>(q - 1)], 20 + was);
    EXPECT_EQ(m.Phase_Pattern_Parameters.V(2, 1800, q), static_cast<float>(was));
    EXPECT_EQ(m.Pattern_Global_Parameters.N(300, q), 30 + was);
    EXPECT_EQ(m.Head.Inst[static_cast<std::size_t>(q - 1)].Lambda[0], static_cast<float>(was));
    EXPECT_EQ(m.Phases[2].Pp[static_cast<std::size_t>(q - 1)].Ph_Shift, was);
    EXPECT_EQ(rivano::Profile_Of(2).Pp[static_cast<std::size_t>(q - 1)].N_Int_steps, 40 + was);
    EXPECT_EQ(rivano::Dlim()[1][static_cast<std::size_t>(q - 1)], static_cast<float>(was));
    EXPECT_EQ(rivano::Restraints_Tail().Tail.Plot_Range[static_cast<std::size_t>(q - 1)][0], static_cast<float>(was));
    EXPECT_EQ(rivano::Resolution_Files().Pat[static_cast<std::size_t>(q - 1)].File_Name, "irf" + std::to_string(was));
    EXPECT_EQ(std::as_const(rivano::Commands_Of(1).Hkl_File_Name)[static_cast<std::size_t>(q - 1)], "hkl" + std::to_string(was));
  }
  // The plotted pattern is the one it was; the arrays hold one pattern fewer, and so does
  // their count.
  EXPECT_EQ(rivano::Restraints_Tail().Tail.Plot_Pattern, 2);
  EXPECT_EQ(Dims().Dimension_Limits.Num_Patterns, 2);
  // The model's own count is left at 3, since lowering it is the caller's part.
  EXPECT_EQ(m.Head.NPATT, 3);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.TXV.Extent(1), 2);
  EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(Model_Slot_Tables, PhaseAndItsAtomsLeave) {
  Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Init_Phase_Pattern_Defaults();
  // Atoms lie phase after phase: rows 1-2 belong to phase 1, rows 3-5 to phase 2 and row 6 to
  // phase 3.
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
  // Phase 3 is marked in stores that are kept apart from the phase record. The accessors taking a
  // phase number count from 1, while the plain arrays count from 0, so index 2 is phase 3 as well.
  rivano::Symmetry_Of(3).Nsym_Read = 7;
  rivano::Commands_Of(3).Command_Lines = {"MAG_ONLY"};
  rivano::Modes_Of(3).N_amplitudes = 5;
  rivano::Atom_Section_Data().Transform[2].T = {0.5f, 0.0f, 0.0f};
  m.Cell_Limit_Table[2].Given[0] = true;
  rivano::Restraints_Of(3).Distances.resize(2);
  rivano::Dlim()[2][0] = 1.5f;
  rivano::Profile_Of(3).Strain_Model = 7;
  // Delete_Phase refuses a phase above Nph, so the count must cover the three phases before the
  // call.
  m.Head.Nph = 3;
  rivano::Delete_Phase(2);
  // Everything of phase 3 is phase 2's now.
  EXPECT_EQ(rivano::Symmetry_Of(2).Nsym_Read, 7);
  EXPECT_EQ(rivano::Commands_Of(2).Command_Lines, std::vector<std::string>{"MAG_ONLY"});
  EXPECT_EQ(rivano::Modes_Of(2).N_amplitudes, 5);
  EXPECT_EQ(rivano::Atom_Section_Data().Transform[1].T[0], 0.5f);
  EXPECT_TRUE(m.Cell_Limit_Table[1].Given[0]);
  EXPECT_EQ(rivano::Restraints_Of(2).Distances.size(), 2u);
  EXPECT_EQ(rivano::Dlim()[1][0], 1.5f);
  EXPECT_EQ(rivano::Profile_Of(2).Strain_Model, 7);
  EXPECT_EQ(m.Phases[1].Jbt, 103);
  EXPECT_EQ(m.Phases[1].Nat, 1);
  EXPECT_EQ(m.Phase_Pattern_Parameters.V(2, 7, 1), 3.0f);
  EXPECT_EQ(m.Atoms[1].Label, "P1A2");
  // The three atoms of phase 2 leave a gap of 3, so row 6 drops to row 3; its label and its
  // parameter value 6 have to arrive together.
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
  // The names are taken before anything is cleared, as the list that must come back. Comparing
  // whole lists also catches a table registered twice or in another order.
  const auto pattern = Slot_Table_Names(Slot_Kind::Pattern), phase = Slot_Table_Names(Slot_Kind::Phase),
             atom = Slot_Table_Names(Slot_Kind::Atom);
  // An empty list would make the comparisons at the end pass without proving anything.
  ASSERT_FALSE(pattern.empty());
  ASSERT_FALSE(phase.empty());
  ASSERT_FALSE(atom.empty());
  // The pattern tables stay registered, so one pass covers both cases: a kind that must not grow
  // and two kinds that must be filled again.
  for (Slot_Kind k : {Slot_Kind::Phase, Slot_Kind::Atom}) rivano::Clear_Slot_Tables(k);
  rivano::Register_Model_Slot_Tables();
  rivano::Register_Model_Slot_Tables();
  EXPECT_EQ(Slot_Table_Names(Slot_Kind::Pattern), pattern);
  EXPECT_EQ(Slot_Table_Names(Slot_Kind::Phase), phase);
  EXPECT_EQ(Slot_Table_Names(Slot_Kind::Atom), atom);
}

}  // namespace
