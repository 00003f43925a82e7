// The cone atoms dialog (|Jbt| 5) driven by scripted events on the perovskite atoms.
#include "editor/tests/editor_test_support.h"

#include "editor/refinement/refinement_dialogs.h"
#include "refine/pcr/pcr_model.h"

namespace cardel::test {
namespace {

// Drives the cone atoms dialog by scripts and checks what reaches the model. The setup loads the
// perovskite example through the editor and only then sets Jbt to 5, since the test needs the
// loaded phase; each test queues its script before showing the dialog, which consumes it.
class Cone_Atoms : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
    ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
    rivano::Pcr_Model_State().Phases[0].Jbt = 5;
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

// In grid 1440 the odd columns hold values and the column after each its code box: column 1 is
// slot 6, column 7 slot 9 and column 9 slot 10. The blank cell makes the first OK fail; filling it
// with 45 lets the second through.
TEST_F(Cone_Atoms, TheMomentGridTakesTheConeAndABlankCellStoresNothing) {
  kit::headless::Set_Script(
      "cell 183 1440 1 2 2.5\ncell 183 1440 2 2 1\ncell 183 1440 7 2 30\ncell 183 1440 9 3 \npush 183 1\nbox ok\n"
      "cell 183 1440 9 3 45\npush 183 1\n");
  Show_Cone_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some Cells are undefined"));
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 6), 2.5f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.C(2, 6), 1.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(2, 9), 30.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(3, 10), 45.0f);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 1), 0.01f) << "untouched cells keep their values";
  // A refused OK then Cancel leaves the phase as it was.
  kit::headless::Set_Script("cell 183 1440 1 1 7\ncell 183 1360 3 4 x\npush 183 1\nbox ok\npush 183 2\n");
  // The 7 typed for atom 1 must not reach slot 6, because the "x" in the other grid stops OK
  // before Cancel.
  Show_Cone_Atoms_Dialog(1);
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(1, 6), 0.0f);
}

TEST_F(Cone_Atoms, FixAllClearsEveryCodeAndNewRowsMustBeFilled) {
  kit::headless::Set_Script("push 183 1343\npush 183 1\n");
  Show_Cone_Atoms_Dialog(1);
  for (int g = 1; g <= 4; ++g)
    for (int s = 1; s <= 10; ++s) EXPECT_FLOAT_EQ(M().Atom_Parameters.C(g, s), 0.0f) << g << " " << s;
  // Five atoms: the new row is empty and refused until it is filled.
  std::string fill = "field 183 1356 5\npush 183 1\nbox ok\ncell 183 1360 1 5 Fe\ncell 183 1360 2 5 FE\n";
  // Only the odd value columns are filled; the code boxes between them may stay untouched.
  for (int c = 3; c <= 11; c += 2) fill += "cell 183 1360 " + std::to_string(c) + " 5 0.5\n";
  for (int c = 1; c <= 9; c += 2) fill += "cell 183 1440 " + std::to_string(c) + " 5 1\n";
  kit::headless::Set_Script(fill + "push 183 1\n");
  Show_Cone_Atoms_Dialog(1);
  EXPECT_TRUE(Saw("Some Cells are undefined"));
  EXPECT_EQ(M().Phases[0].Nat, 5);
  EXPECT_EQ(M().Atoms[4].Label, "Fe");
  EXPECT_FLOAT_EQ(M().Atom_Parameters.V(5, 10), 1.0f);
}

}  // namespace
}  // namespace cardel::test
