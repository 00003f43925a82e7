// The Symmetry dialog on phases whose operators are given one by one: the Fe phase of the
// magnetic example (Jbt 1, Isy -1: two operators, each with a magnetic matrix), driven by
// scripted events; what OK stores is read back by the control-file reader.
#include "editor/tests/editor_test_support.h"

#include "editor/phases/phases_dialog.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace cardel::test {
namespace {

rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }

class Symmetry_Operators : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("magnetic");
    ASSERT_EQ(Run_Editor({Work("magnetic.pcr").string()}, "menu 40005\n"), 0);
    ASSERT_EQ(M().Phases[2].Isy, -1);
  }
  // Saves the model as work/sym.pcr and reads it back.
  void Save_And_Reopen() {
    std::string text;
    ASSERT_TRUE(Compose_Model_Text(text));
    Put(Work("sym.pcr"), text);
    ASSERT_EQ(Run_Editor({Work("sym.pcr").string()}, "menu 40005\n"), 0);
    ASSERT_TRUE(M().Read_Complete) << text;
  }
  static const std::vector<std::string>& Lines() { return rivano::Symmetry_Of(3).Symmetry_Text; }
};

TEST_F(Symmetry_Operators, AnOkLeftAloneKeepsTheLinesAndAnEditedPhaseIsStored) {
  std::string before;
  ASSERT_TRUE(Compose_Model_Text(before));
  kit::headless::Set_Script("push 148 1\n");
  Show_Symmetry_Dialog(3, 1);
  std::string after;
  ASSERT_TRUE(Compose_Model_Text(after));
  EXPECT_EQ(after, before);
  // The second operator's matrix gets the phase 0.5: the grids were filled from the lines.
  kit::headless::Set_Script("cell 149 1241 3 2 0.5\npush 148 1\n");
  Show_Symmetry_Dialog(3, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w,0.000", "SYMM -x,-y,-z", "MSYM u,v,w,0.500"}));
  Save_And_Reopen();
  ASSERT_EQ(rivano::Symmetry_Of(3).Ops.size(), 2u);
  EXPECT_FLOAT_EQ(rivano::Symmetry_Of(3).Ops[1].Magnetic_Phase[0], 0.5f);
}

TEST_F(Symmetry_Operators, FourOperatorsWithTheirMatricesGiveEightLines) {
  kit::headless::Set_Script(
      "field 145 1234 4\ncell 145 1237 2 2 -x,y+1/2,-z\ncell 145 1237 5 2 x,-y+1/2,z\nfield 145 1235 2\n"
      "cell 149 1241 2 3 -u,v,-w\ncell 149 1241 3 3 0\ncell 149 1241 2 4 u,-v,w\ncell 149 1241 3 4 0\n"
      "push 148 1\n");
  Show_Symmetry_Dialog(3, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w,0.000", "SYMM -x,-y,-z", "MSYM u,v,w,0.000",
                                               "SYMM -x,y+1/2,-z", "MSYM -u,v,-w,0.000", "SYMM x,-y+1/2,z",
                                               "MSYM u,-v,w,0.000"}));
  EXPECT_EQ(rivano::Symmetry_Of(3).Nsym_Read, 4);
  EXPECT_EQ(rivano::Symmetry_Of(3).Laue, 2);
  Save_And_Reopen();
  EXPECT_EQ(M().Phases[2].Space_Group.Multiplicity, 4);
  ASSERT_EQ(rivano::Symmetry_Of(3).Ops.size(), 4u);
  EXPECT_EQ(rivano::Symmetry_Of(3).Ops[2].Magnetic_Rotation[0], rivano::Rotation_Table_Number({{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 1, 36));
}

TEST_F(Symmetry_Operators, AnOperatorOrMatrixThatDoesNotReadStoresNothing) {
  const std::vector<std::string> before = Lines();
  kit::headless::Set_Script("cell 145 1237 2 1 x,y\npush 148 1\nbox ok\ncell 145 1237 2 1 x,y,z\n"
                            "cell 149 1241 2 1 \npush 148 1\nbox ok\npush 148 2\n");
  Show_Symmetry_Dialog(3, 1);
  EXPECT_TRUE(Saw("Symmetry Operators undefined"));
  EXPECT_EQ(Lines(), before);
}

TEST_F(Symmetry_Operators, ComplexBasisFunctionsGiveTwoPairsOfLinesPerOperator) {
  std::string s = "field 148 1236 3\nfield 150 1251 1\nfield 150 1250 2\nfield 150 1252 1\n";
  for (int r = 1; r <= 8; ++r) s += "cell 150 1243 2 " + std::to_string(r) + " " + std::to_string(r) + " 0 0\n";
  kit::headless::Set_Script(s + "push 148 1\n");
  Show_Symmetry_Dialog(3, 1);
  EXPECT_EQ(M().Phases[2].Isy, -2);
  EXPECT_EQ(rivano::Symmetry_Of(3).Ireps, -2);
  EXPECT_EQ(rivano::Symmetry_Of(3).N_Bas, 1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "BASI 2 0 0", "BASR 3 0 0", "BASI 4 0 0",
                                               "SYMM -x,-y,-z", "BASR 5 0 0", "BASI 6 0 0", "BASR 7 0 0", "BASI 8 0 0"}));
  Save_And_Reopen();
  EXPECT_EQ(M().Phases[2].Isy, -2);
  ASSERT_EQ(rivano::Symmetry_Of(3).Ops.size(), 2u);
  ASSERT_EQ(rivano::Symmetry_Of(3).Ops[1].Basis_Imaginary.size(), 2u);
  EXPECT_FLOAT_EQ(rivano::Symmetry_Of(3).Ops[1].Basis_Imaginary[1][0][0], 8.0f);
}

TEST_F(Symmetry_Operators, AModulatedPhaseWritesItsDisplacementMatrixBeforeTheMagneticOne) {
  kit::headless::Set_Script("field 149 1249 1\ncell 149 1242 2 1 u,v,w\ncell 149 1242 3 1 0\ncell 149 1242 2 2 -u,-v,-w\n"
                            "cell 149 1242 3 2 0.25\npush 148 1\n");
  Show_Symmetry_Dialog(3, 15);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"SYMM x,y,z", "DSYM u,v,w,0.000", "MSYM u,v,w,0.000", "SYMM -x,-y,-z",
                                               "DSYM -u,-v,-w,0.250", "MSYM u,v,w,0.000"}));
  EXPECT_EQ(rivano::Symmetry_Of(3).DepMat, 1);
}

TEST_F(Symmetry_Operators, BackToTheSymbolDropsTheLines) {
  kit::headless::Set_Script("field 148 1236 1\npush 148 1\n");
  Show_Symmetry_Dialog(3, 1);
  EXPECT_EQ(M().Phases[2].Isy, 0);
  EXPECT_TRUE(Lines().empty());
  Save_And_Reopen();
  EXPECT_EQ(M().Phases[2].Isy, 0);
  EXPECT_EQ(M().Phases[2].Space_Group.Multiplicity, 2);
}

}  // namespace
}  // namespace cardel::test

namespace cardel::test {
namespace {

// The time reversal of the operators of a magnetic phase given by its symbol: the perovskite
// phase (P n m a, four operators kept and the inversion) made a nuclear and magnetic one.
class Symmetry_Time_Reversal : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
    ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
    rivano::Phase_Record& ph = M().Phases[0];
    ph.Jbt = 10;
    ph.Magnetic_Symmetry_Below = 1;
    rivano::Phase_Symmetry& s = rivano::Symmetry_Of(1);
    ASSERT_EQ(ph.Nsym, 4);
    ASSERT_EQ(s.Cen, 2);
    s.Time_Reversal = {};
    for (int k = 0; k < 5; ++k) s.Time_Reversal[static_cast<std::size_t>(k)] = k == 1 || k == 4 ? -1 : 1;
    s.Time_Reversal_Count = 5;
  }
  static std::vector<int> Signs() {
    const rivano::Phase_Symmetry& s = rivano::Symmetry_Of(1);
    return std::vector<int>(s.Time_Reversal.begin(), s.Time_Reversal.begin() + s.Time_Reversal_Count);
  }
};

TEST_F(Symmetry_Time_Reversal, TheBoxesOfTheKeptOperatorsAndTheInversionAreStored) {
  // Left alone: the same signs; the identity reversed and the inversion kept: stored.
  kit::headless::Set_Script("push 148 1\n");
  Show_Symmetry_Dialog(1, 10);
  EXPECT_EQ(Signs(), (std::vector<int>{1, -1, 1, 1, -1}));
  kit::headless::Set_Script("cell 145 1237 3 1 1\nfield 145 1248 0\npush 148 1\n");
  Show_Symmetry_Dialog(1, 10);
  EXPECT_EQ(Signs(), (std::vector<int>{-1, -1, 1, 1, 1}));
  // Another group: every sign +1 for its operators and its inversion.
  kit::headless::Set_Script("field 148 1233 P 21/c\npush 148 1\n");
  Show_Symmetry_Dialog(1, 10);
  EXPECT_EQ(Signs(), (std::vector<int>{1, 1, 1}));
}

}  // namespace
}  // namespace cardel::test
