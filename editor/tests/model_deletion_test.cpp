// Patterns and phases deleted from a file of four patterns and five phases (the magnetic
// example): the Patterns and Phases dialogs driven by scripts, the file saved, read back
// and refined. Everything the model holds of a later pattern or phase moves down with it,
// and nothing of the deleted one stays behind in the slot that takes its place.
#include "editor/tests/editor_test_support.h"

#include <string>
#include <vector>

#include "refine/pcr/atom_lines.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/restraints_tail.h"

namespace cardel::test {
namespace {

class Model_Deletion : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("magnetic");
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
  // Runs the script on the example, saves and exits; then opens the saved file again, so
  // that the model holds what the file reads. The saved text.
  std::string Edit_Save_And_Read_Back(const std::string& script) {
    EXPECT_EQ(Run_Editor({Work("magnetic.pcr").string()}, script + "menu 40008\nmenu 40005\n"), 0);
    const std::string saved = Slurp(Work("magnetic.pcr"));
    EXPECT_EQ(Run_Editor({Work("magnetic.pcr").string()}, "menu 40005\n"), 0);
    return saved;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

TEST_F(Model_Deletion, APatternLeavesWithAllItHoldsAndTheLaterPatternsMoveDown) {
  // Pattern 2 (Cu Ka1, Anm -1) of four; pattern 4 reads a Fourier-filtered background.
  const std::string saved = Edit_Save_And_Read_Back("push 181 1004\npush 107 1140\npush 107 1139\npush 107 1\n");
  EXPECT_TRUE(Saw("put 107 1035 \"Pattern: 2/3\""));
  const rivano::Run_Header& h = M().Head;
  ASSERT_EQ(h.NPATT, 3);
  const std::vector<std::string> files = {"magnetic_neutron", "magnetic_170", "magnetic_180"};
  const int anm[] = {0, 1, 2};
  const float lambda[] = {1.594f, 1.70f, 1.80f};
  for (int q = 1; q <= 3; ++q) {
    SCOPED_TRACE("pattern " + std::to_string(q));
    const auto k = static_cast<std::size_t>(q - 1);
    EXPECT_EQ(h.Files[k].Data_Name.substr(0, files[k].size()), files[k]);
    EXPECT_EQ(h.Pat[k].Anm, anm[k]);
    EXPECT_FLOAT_EQ(h.Inst[k].Lambda[0], lambda[k]);
  }
  // The third pattern is the former fourth: its background and its window.
  EXPECT_EQ(h.Pat[2].Nba, 2);
  EXPECT_EQ(h.Pat[2].Background_Sign, -1);
  EXPECT_FLOAT_EQ(h.Inst[2].Fourier_Window, 100.0f);
  EXPECT_FLOAT_EQ(M().Pattern_Global_Parameters.V(rivano::global_slot::Background, 2), 140.0f);
  // The perovskite's values in the second pattern are those it had in the third (U, V, W
  // and the scale), its W still refined; Si contributes to the second pattern only, the
  // mode phase (Cu only) to none.
  rivano::Phase_Pattern_Parameter_Array& pp = M().Phase_Pattern_Parameters;
  EXPECT_FLOAT_EQ(pp.V(1, 1, 2), 0.0009f);
  EXPECT_FLOAT_EQ(pp.V(1, 3, 2), 0.012f);
  EXPECT_FLOAT_EQ(pp.V(1, 5, 2), 0.007f);
  EXPECT_GT(pp.C(1, 5, 2), 10.0f);
  EXPECT_EQ(M().Phases[3].Phase_Contribution[0], 0);
  EXPECT_EQ(M().Phases[3].Phase_Contribution[1], 1);
  EXPECT_EQ(M().Phases[3].Phase_Contribution[2], 0);
  for (int q = 0; q < 3; ++q) EXPECT_EQ(M().Phases[4].Phase_Contribution[static_cast<std::size_t>(q)], 0);
  // The deleted pattern's six parameters are gone and the others numbered without a gap.
  EXPECT_NE(saved.find("      42    !Number of refined parameters"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("magnetic_cu"), std::string::npos);
  std::string screen;
  ASSERT_EQ(Refine("magnetic", &screen), 0) << screen;
  EXPECT_NE(screen.find("Reading intensity file of pattern  3  magnetic_180.dat"), std::string::npos) << screen;
}

// The last pattern deleted leaves no gap in the numbers either: the joint example without
// its pattern 2 refines.
TEST_F(Model_Deletion, TheLastPatternDeletedLeavesNoGapInTheNumbers) {
  Copy_Example("joint");
  ASSERT_EQ(Run_Editor({Work("joint.pcr").string()}, "push 181 1004\npush 107 1141\npush 107 1139\npush 107 1\n"
                                                     "menu 40009\nfile " + Work("one.pcr").string() + "\nmenu 40005\n"),
            0);
  const std::string one = Slurp(Work("one.pcr"));
  EXPECT_NE(one.find("      26    !Number of refined parameters"), std::string::npos) << one;
  std::string screen;
  EXPECT_EQ(Refine("one", &screen), 0) << screen;
  EXPECT_EQ(screen.find("Hole"), std::string::npos) << screen;
}

TEST_F(Model_Deletion, APhaseLeavesWithItsAtomsCommandsAndSymmetry) {
  // Phase 3 of five: the Fe moments with two MAGDOM commands, its operators given one by
  // one; Si (no atoms) and the mode phase (three atoms) move down.
  const std::string saved = Edit_Save_And_Read_Back("push 181 1005\npush 101 1140\npush 101 1140\npush 101 1139\npush 101 1\n");
  const rivano::Pcr_Model& m = M();
  ASSERT_EQ(m.Head.Nph, 4);
  EXPECT_EQ(m.Phases[1].Phase_Name.substr(0, 4), "MnF2");
  EXPECT_EQ(m.Phases[2].Phase_Name.substr(0, 11), "Si standard");
  EXPECT_EQ(m.Phases[3].Phase_Name.substr(0, 26), "CaTiO3 second perovskite, ");
  EXPECT_EQ(saved.find("MAGDOM"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Fe moments"), std::string::npos);
  EXPECT_TRUE(rivano::Commands_Of(3).Command_Lines.empty());
  EXPECT_EQ(rivano::Symmetry_Of(3).Nsym_Read, 0);
  EXPECT_EQ(m.Phases[2].Space_Group_Symbol.substr(0, 8), "F d -3 m");
  // The atoms: four of the perovskite, two of MnF2, then the mode phase's three.
  EXPECT_EQ(m.Atom_Offset(4), 6);
  const std::vector<std::string> labels = {"Ca", "Ti", "O1"};
  for (std::size_t a = 0; a < labels.size(); ++a) EXPECT_EQ(m.Atoms[6 + a].Label.substr(0, labels[a].size()), labels[a]);
  EXPECT_EQ(rivano::Modes_Of(4).Vectors.size(), 3u);
  EXPECT_EQ(rivano::Modes_Of(4).N_amplitudes, 2);
  EXPECT_EQ(m.Phases[3].Phase_Contribution[1], 1);
  EXPECT_NE(saved.find("      45    !Number of refined parameters"), std::string::npos) << saved;
  std::string screen;
  EXPECT_EQ(Refine("magnetic", &screen), 0) << screen;
}

TEST_F(Model_Deletion, APhaseAddedAfterADeletionStartsAsANewFilesPhase) {
  // Phases 5 and 4 deleted (each the last), then phase 1: the slot behind the last phase
  // holds a copy of the Fe phase, whose commands the phase added there must not take. (The
  // new phase is given a space group and a cell, without which the file would not be saved.)
  ASSERT_EQ(Run_Editor({Work("magnetic.pcr").string()},
                       "push 181 1005\npush 101 1141\npush 101 1139\npush 101 1139\npush 101 1136\npush 101 1139\n"
                       "push 101 1138\npush 101 1\nmenu 40005\nbox no\n"),
            0);
  M().Phases[2].Space_Group_Symbol = "P 1";
  for (int q = 0; q < M().Head.NPATT; ++q) M().Phases[2].Constrained_Cell[static_cast<std::size_t>(q)] = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f};
  ASSERT_TRUE(Save_Control_File()) << kit::headless::Transcript();
  const std::string saved = Slurp(Work("magnetic.pcr"));
  ASSERT_EQ(M().Head.Nph, 3);
  EXPECT_EQ(M().Phases[1].Phase_Name.substr(0, 10), "Fe moments");
  EXPECT_EQ(M().Phases[2].Phase_Name, "Phase 3");
  EXPECT_EQ(Count(saved, "\nMAGDOM"), 2) << saved;
  const std::size_t added = saved.find("\nPhase 3\n");
  ASSERT_NE(added, std::string::npos) << saved;
  EXPECT_EQ(saved.find("COMMANDS", added), std::string::npos) << saved.substr(added);
  EXPECT_EQ(rivano::Commands_Of(2).Command_Lines.size(), 2u);
  EXPECT_TRUE(rivano::Commands_Of(3).Command_Lines.empty());
  EXPECT_TRUE(rivano::Symmetry_Of(3).Symmetry_Text.empty());
}

// A file of four phases whose SASH atoms (phases 1 and 3) and aspherical atoms (phases 2
// and 4) each hold a record of their own: whichever phase leaves, the others keep theirs,
// and the atoms name them by their new numbers in the saved file.
TEST_F(Model_Deletion, EachPhaseKeepsItsOwnSashRecordsAndLocalFrames) {
  struct Case {
    const char* script;   // in the Phases dialog
    std::vector<std::string> phases;
    // Per phase left: the kind of its SASH record and the angle of its frame ("" and 0
    // when it has none), and the number its record atom's Spc holds.
    std::vector<std::string> sash;
    std::vector<float> angle;
    std::vector<int> spc;
  };
  const std::vector<Case> cases = {
      {"push 101 1139\n", {"Ni multipoles", "Nickel oxide", "Oxygen p"}, {"", "ylmp", ""}, {30, 0, 45}, {1, 1, 2}},
      {"push 101 1140\npush 101 1139\n", {"CaTiO3", "Nickel oxide", "Oxygen p"}, {"klj", "ylmp", ""}, {0, 0, 45}, {1, 2, 1}},
      {"push 101 1140\npush 101 1140\npush 101 1139\n", {"CaTiO3", "Ni multipoles", "Oxygen p"}, {"klj", "", ""}, {0, 30, 45}, {1, 1, 2}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const fs::path file = Work("records" + std::to_string(++n) + ".pcr");
    fs::copy_file(fs::path(RVS_SOURCE_DIR) / "editor/tests/data/phase_records.pcr", file);
    ASSERT_EQ(Run_Editor({file.string()}, std::string("push 181 1005\n") + c.script + "push 101 1\nmenu 40008\nmenu 40005\n"), 0);
    const std::string saved = Slurp(file);
    // The records stand in the saved file under the phases that keep them.
    const bool calcium = c.phases[0] == "CaTiO3", multipoles = c.phases[1] == "Ni multipoles";
    EXPECT_EQ(Count(saved, "\nklj  3"), calcium ? 1 : 0) << saved;
    EXPECT_EQ(Count(saved, "\nylmp  2"), c.phases[1] == "Nickel oxide" ? 1 : 0) << saved;
    EXPECT_EQ(Count(saved, "\n 30.0000    0.0000  0.0000  1.0000"), multipoles || !calcium ? 1 : 0) << saved;
    EXPECT_EQ(Count(saved, "\n 45.0000    1.0000  1.0000  0.0000"), 1) << saved;
    ASSERT_EQ(Run_Editor({file.string()}, "menu 40005\n"), 0);
    rivano::Pcr_Model& m = M();
    ASSERT_EQ(m.Head.Nph, 3) << saved;
    const rivano::Atom_Section_State& st = rivano::Atom_Section_Data();
    for (int p = 1; p <= 3; ++p) {
      SCOPED_TRACE("phase " + std::to_string(p));
      const auto k = static_cast<std::size_t>(p - 1);
      EXPECT_EQ(m.Phases[k].Phase_Name.substr(0, c.phases[k].size()), c.phases[k]);
      const rivano::Phase_Record& ph = m.Phases[k];
      int spc = 0;
      for (int i = 1; i <= ph.Nat; ++i) {
        const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(m.Atom_Offset(p) + i - 1)];
        if (rivano::Atom_Takes_Sash_Record(p, a) || rivano::Atom_Takes_Local_Frame(p, a)) spc = a.Spc;
      }
      EXPECT_EQ(spc, c.spc[k]);
      if (c.sash[k].empty()) {
        EXPECT_TRUE(st.Sash[k].empty());
      } else {
        ASSERT_EQ(st.Sash[k].size(), 1u);
        EXPECT_EQ(st.Sash[k][0].Kind, c.sash[k]);
      }
      if (c.angle[k] == 0) {
        EXPECT_TRUE(st.Frames[k].empty());
      } else {
        ASSERT_EQ(st.Frames[k].size(), 1u);
        EXPECT_FLOAT_EQ(st.Frames[k][0].Angle, c.angle[k]);
      }
    }
  }
}

}  // namespace
}  // namespace cardel::test
