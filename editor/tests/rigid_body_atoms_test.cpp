// The rigid-body atoms dialog (|Jbt| 4) driven by scripted events on the rigid example: a
// ring of six carbons (block "C") and a satellite of two oxygens (block "OX").
#include "editor/tests/editor_test_support.h"

#include "editor/refinement/refinement_dialogs.h"
#include "refine/pcr/pcr_model.h"

namespace cardel::test {
namespace {

// Checks the label helpers on their own, then drives dialog 167 by scripts on a copy of the rigid
// example. A test either compares the text saved by a whole editor run, or runs the editor once
// just to load the file and then calls the dialog directly on phase 1. The second way relies on
// M() being global state that outlives Run_Editor, so the load must come first and one dialog
// call's edits carry into the next.
class Rigid_Atoms : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("rigid");
  }
  std::string Edit_And_Save(const std::string& script) {
    EXPECT_EQ(Run_Editor({Work("rigid.pcr").string()}, script + "menu 40008\nmenu 40005\n"), 0);
    return Slurp(Work("rigid.pcr"));
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST(Rigid_Labels, NumberAndBlockName) {
  // A zero is no number, so "C0" keeps its digit; "ABCD1" gives no number either, and its name is
  // cut to three characters.
  struct Case {
    const char* label;
    int number;
    const char* name;
  } cases[] = {{"C1", 1, "C"}, {"C12", 12, "C"}, {"OX1", 1, "OX"}, {"OX2", 2, "OX2"}, {"Ox", 0, "Ox"},
               {"Ti", 0, "Ti"}, {"C0", 0, "C0"}, {"ABCD1", 0, "ABC"}, {"", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Rigid_Label_Number(c.label), c.number);
    EXPECT_EQ(Rigid_Block_Name(c.label), c.name);
  }
}

TEST_F(Rigid_Atoms, OkWithoutChangesSavesWhatAPlainSaveDoesAndTheGridsShowTheBlocks) {
  const std::string plain = Edit_And_Save("");
  // The baseline is a plain save, not the example's own text. This second run opens the file the
  // first one saved, so equality also needs saving to be repeatable.
  EXPECT_EQ(Edit_And_Save("push 181 1030\npush 263 1034\npush 167 1\npush 104 1\n"), plain);
  EXPECT_TRUE(Saw("put 167 1411 0"));
  EXPECT_TRUE(Saw("put 167 1409 2"));
  EXPECT_TRUE(Saw("state 167 1361 0")) << "no free atom: its grid is disabled";
  std::string screen;
  EXPECT_EQ(Refine("rigid", &screen), 0) << screen;
}

TEST_F(Rigid_Atoms, OkStoresTheBlockOnEveryAtomAndABadCellStoresNothing) {
  ASSERT_EQ(Run_Editor({Work("rigid.pcr").string()}, "menu 40005\n"), 0);
  const float p6 = M().Atom_Parameters.V(1, 6);
  // Cells are addressed by column, then row. Column 3 of block row 1 lands in slot 12 of atoms 1
  // to 6, and column 13 of row 2 in slot 15 of atoms 7 and 8.
  kit::headless::Set_Script("cell 167 1407 3 1 0.25\ncell 167 1408 8 3 1.5\ncell 167 1407 13 2 20\npush 167 1\n");
  Show_Rigid_Body_Atoms_Dialog(1);
  ASSERT_EQ(M().Phases[0].Nat, 8);
  for (int r = 1; r <= 6; ++r) EXPECT_FLOAT_EQ(M().Atom_Parameters.V(r, 12), 0.25f) << r;
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(1, 12), 21.0f) << "the code of the centre stays";
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(3, 4), 1.5f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(7, 15), 20.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(8, 15), 20.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 6), p6) << "slots the dialog does not show are kept";
  const float n2 = M().Atom_Parameters.V(2, 7);
  kit::headless::Set_Script("cell 167 1407 9 1 50\npush 167 1\n");
  Show_Rigid_Body_Atoms_Dialog(1);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 7), 50.0f) << "theta of the block on its first atom";
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 7), n2) << "a further atom keeps its connectivity";
  EXPECT_EQ(M().Atoms[6].Label, "OX1");
  // A bad cell in the block-atom grid: the error box, the phase as it was.
  kit::headless::Set_Script("cell 167 1407 3 1 0.3\ncell 167 1408 2 8 x\npush 167 1\nbox ok\npush 167 2\n");
  Show_Rigid_Body_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some Cells are undefined in rigid blocks area"));
  // Still the 0.25 of the first script: the valid 0.3 typed beside the bad cell was not stored
  // either.
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 12), 0.25f);
}

TEST_F(Rigid_Atoms, AFreeAtomAndABiggerBlockRebuildTheList) {
  ASSERT_EQ(Run_Editor({Work("rigid.pcr").string()}, "menu 40005\n"), 0);
  // One free atom in front, a third oxygen in the satellite.
  std::string s = "field 167 1411 1\ncell 167 1361 1 1 H\ncell 167 1361 2 1 H\n";
  for (int c = 3; c <= 11; c += 2) s += "cell 167 1361 " + std::to_string(c) + " 1 0.1\n";
  // Block-atom rows do not count free atoms: six carbons and two oxygens fill rows 1 to 8, so the
  // new oxygen is row 9.
  s += "cell 167 1407 2 2 3\ncell 167 1408 1 9 O\n";
  for (int c = 2; c <= 10; c += 2) s += "cell 167 1408 " + std::to_string(c) + " 9 1\n";
  kit::headless::Set_Script(s + "push 167 1\n");
  Show_Rigid_Body_Atoms_Dialog(1);
  // 1 free atom + 6 carbons + 3 oxygens.
  ASSERT_EQ(M().Phases[0].Nat, 10);
  EXPECT_EQ(M().Atoms[0].Label, "H");
  EXPECT_EQ(M().Atoms[1].Label, "C1");
  EXPECT_EQ(M().Atoms[9].Label, "OX3");
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(10, 9), 1.0f);
  // No chi was typed for the new oxygen; it must come from its block, whose first atom moved from
  // 7 to 8.
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(10, 15), M().Atom_Parameters.V(8, 15)) << "the block's chi";
  // Atoms counts from 0 and Atom_Parameters from 1, so these are again atoms 10 and 8.
  EXPECT_EQ(M().Atoms[9].Vek, M().Atoms[7].Vek) << "the block's degrees flag";
}

}  // namespace
}  // namespace cardel::test
