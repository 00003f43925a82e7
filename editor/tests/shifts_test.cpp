// The hkl-shifts dialog driven by scripted events on the perovskite example: the three
// shift models, the refused OKs that store nothing, and the labels of the Laue classes.
#include "editor/tests/editor_test_support.h"

#include "editor/refinement/refinement_dialogs.h"
#include "editor/shell/resources.h"
#include "platform/kit/backend.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace cardel::test {
namespace {

class Shifts : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  // Opens perovskite, opens the dialog of phase 1 in pattern 1, runs the script, leaves the
  // Refinement dialog with OK, saves and exits.
  std::string Edit(const std::string& script) {
    EXPECT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                         "push 181 1030\npush 263 1383\n" + script + "push 104 1\nmenu 40008\nmenu 40005\n"),
              0);
    return Slurp(Work("perovskite.pcr"));
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
  static float V(int slot) { return M().Phase_Pattern_Parameters.V(1, slot, 1); }
  static float C(int slot) { return M().Phase_Pattern_Parameters.C(1, slot, 1); }
};

TEST_F(Shifts, AnAxisVectorIsStoredAsMinusOneAndTheFileRefines) {
  const std::string plain = Edit("push 199 1\n");
  EXPECT_EQ(M().Phases[0].Sol, 0);
  Edit("field 199 1386 1\ncell 199 1259 1 1 0.01\ncell 199 1259 2 1 1\ncell 130 1260 1 1 0\ncell 130 1260 2 1 0\n"
       "cell 130 1260 3 1 1\npush 199 1\n");
  EXPECT_EQ(M().Phases[0].Sol, 1);
  EXPECT_EQ(rivano::Profile_Of(1).ModS, -1);
  EXPECT_FLOAT_EQ(rivano::Profile_Of(1).Shift_Axis[2], 1.0f);
  EXPECT_FLOAT_EQ(V(38), 0.01f);
  EXPECT_GE(C(38), 11.0f);   // numbered
  EXPECT_FLOAT_EQ(C(39), 0.0f);
  // Read back: the dialog left alone gives what a plain save gives, and the run takes it.
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(saved, plain);
  EXPECT_EQ(Edit("push 199 1\n"), saved);
  std::string out;
  EXPECT_EQ(Refine("perovskite", &out), 0) << out;
  // A cosine axis (ModS 1) is not turned into a sine one by an OK.
  std::string text = saved;
  const std::string line = "   0.01000   0.00000   0.00000      -1\n";
  ASSERT_NE(text.find(line), std::string::npos);
  text.replace(text.find(line), line.size(), "   0.01000   0.00000   0.00000       1\n");
  Put(Work("perovskite.pcr"), text);
  const std::string cosine = Edit("push 199 2\n");
  EXPECT_EQ(Edit("push 199 1\n"), cosine);
  EXPECT_EQ(rivano::Profile_Of(1).ModS, 1);
}

TEST_F(Shifts, RulesNeedTwoCompleteRowsAndARefusedOkStoresNothing) {
  Edit("field 199 1386 1\ntab 199 1204 207\n"
       "cell 207 1277 1 1 1\ncell 207 1277 2 1 0\ncell 207 1277 3 1 0\ncell 207 1277 4 1 2\ncell 207 1277 5 1 1\n"
       "cell 207 1277 6 1 0.05\ncell 207 1277 7 1 1\npush 199 1\nbox ok\n"
       "cell 207 1277 1 2 0\ncell 207 1277 2 2 1\ncell 207 1277 3 2 0\ncell 207 1277 4 2 2\ncell 207 1277 5 2 1\n"
       "cell 207 1277 6 2 0.03\n"
       // Row 3 is incomplete: the list ends before it.
       "cell 207 1277 1 3 1\ncell 207 1277 6 3 0.07\npush 199 1\n");
  EXPECT_TRUE(Saw("Insufficient number of relations"));
  EXPECT_EQ(M().Phases[0].Sol, 1);
  EXPECT_EQ(rivano::Profile_Of(1).ModS, -2);
  EXPECT_EQ(rivano::Profile_Of(1).Shift_Conditions[1], (std::array<int, 5>{0, 1, 0, 2, 1}));
  EXPECT_FLOAT_EQ(V(64), 0.05f);
  EXPECT_GE(C(64), 11.0f);
  EXPECT_FLOAT_EQ(V(65), 0.03f);
  EXPECT_FLOAT_EQ(C(65), 0.0f);
  EXPECT_FLOAT_EQ(V(66), 0.0f);
  // The rules come back on their page and a plain OK keeps them.
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_EQ(Edit("push 199 1\n"), saved);
  EXPECT_EQ(rivano::Profile_Of(1).ModS, -2);
}

TEST_F(Shifts, ARefusedOkLeavesSolAndTheShiftsAsTheyWere) {
  // The first pass refuses (an unreadable Shf2), the Cancel after it keeps the model.
  Edit("field 199 1386 1\ncell 199 1259 1 1 0.5\ncell 199 1259 3 1 x\npush 199 1\nbox ok\npush 199 2\n");
  EXPECT_TRUE(Saw("Some cells are undefined"));
  EXPECT_EQ(M().Phases[0].Sol, 0);
  EXPECT_FLOAT_EQ(V(38), 0.0f);
}

TEST_F(Shifts, ACubicClassStoresItsThreeCoefficientsAndAnotherClassItsCode) {
  Edit("field 199 1386 1\ntab 199 1204 261\nfield 261 1284 14\ncell 261 1412 1 1 0.1\ncell 261 1412 2 1 1\n"
       "cell 261 1412 3 1 0.2\ncell 261 1412 5 1 0.3\npush 199 1\n");
  EXPECT_EQ(rivano::Profile_Of(1).ModS, 113);
  EXPECT_FLOAT_EQ(V(64), 0.1f);
  EXPECT_GE(C(64), 11.0f);
  EXPECT_FLOAT_EQ(V(70), 0.2f);
  EXPECT_FLOAT_EQ(V(71), 0.3f);
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_EQ(Edit("push 199 1\n"), saved);
  // The engine reads the saved file and runs to its end. The shift refined from this start
  // drives Biso of Ti past the width of its field: a run whose model no control file can
  // hold fails for that reason, and for no other.
  std::string out;
  const int status = Refine("perovskite", &out);
  EXPECT_NE(out.find("=> Normal end"), std::string::npos) << out;
  if (status != 0)
    EXPECT_NE(out.find("=> The refined model cannot be written as a control file that reads back"), std::string::npos)
        << out;
  // 4/mmm shares the labels of 4/m and stores its own code with positions 1, 2, 7 to 10;
  // chosen after the cubic class, its fourth pair of cells takes values again.
  Edit("field 261 1284 6\ncell 261 1412 1 1 0.4\ncell 261 1412 3 1 0.5\ncell 261 1412 5 1 0.6\ncell 261 1412 7 1 0.7\n"
       "cell 261 1412 9 1 0.8\ncell 261 1412 11 1 0.9\npush 199 1\n");
  EXPECT_EQ(rivano::Profile_Of(1).ModS, 105);
  EXPECT_FLOAT_EQ(V(65), 0.5f);
  EXPECT_FLOAT_EQ(V(70), 0.6f);
  EXPECT_FLOAT_EQ(V(73), 0.9f);
}

TEST_F(Shifts, RefineAllAndFixAllTickTheBoxesOfTheShiftsAndOfThePageShown) {
  Edit("field 199 1386 1\ntab 199 1204 261\nfield 261 1284 5\n" + std::string("cell 261 1412 1 1 0.1\ncell 261 1412 3 1 0.2\n") +
       "push 199 1342\npush 199 1\nbox ok\ncell 261 1412 5 1 0\ncell 261 1412 7 1 0\ncell 261 1412 9 1 0\n"
       "cell 261 1412 11 1 0\npush 199 1\n");
  // The cells left empty at first were neither ticked nor stored: OK refused them.
  EXPECT_TRUE(Saw("Some Cells are undefined"));
  EXPECT_EQ(rivano::Profile_Of(1).ModS, 104);
  for (int slot : {38, 39, 40, 64, 65}) EXPECT_GE(C(slot), 11.0f) << slot;
  EXPECT_FLOAT_EQ(C(70), 0.0f);
  Edit("push 199 1343\npush 199 1\n");
  for (int slot : {38, 39, 40, 64, 65, 70}) EXPECT_FLOAT_EQ(C(slot), 0.0f) << slot;
}

TEST_F(Shifts, WithNoModelPageTheModelIsKeptByAPlainOk) {
  // Sol = 1 with ModS = 0: the tab control is disabled and OK keeps ModS (the page cannot
  // be filled, so it is not read): the dialog left alone gives what a plain save gives.
  Edit("field 199 1386 1\ncell 130 1260 1 1 0\ncell 130 1260 2 1 0\ncell 130 1260 3 1 1\npush 199 1\n");
  std::string text = Slurp(Work("perovskite.pcr"));
  const std::string mods_line = "   0.00000   0.00000   0.00000      -1\n";
  const std::string axis_line = "  0.0000  0.0000  1.0000             Shift-cos(1) or Shift-sin(-1) axis\n";
  ASSERT_NE(text.find(mods_line), std::string::npos);
  ASSERT_NE(text.find(axis_line), std::string::npos);
  text.replace(text.find(mods_line), mods_line.size(), "   0.00000   0.00000   0.00000       0\n");
  text.erase(text.find(axis_line), axis_line.size());
  Put(Work("perovskite.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  const std::string plain = Slurp(Work("perovskite.pcr"));
  EXPECT_EQ(Edit("push 199 1\n"), plain);
  EXPECT_EQ(rivano::Profile_Of(1).ModS, 0);
  EXPECT_EQ(M().Phases[0].Sol, 1);
}

TEST(Shift_Labels, EachLaueClassGetsItsColumnsAndTheCubicPairIsReadOnly) {
  kit::headless::Use();
  Register_Resources();
  struct Case {
    int mods;
    std::size_t columns;
    std::vector<std::string> first_labels;
  } cases[] = {{101, 42, {"D2_200", "D2_020", "D2_002", "D2_011"}},
               {-102, 26, {"D2_200", "D2_020", "D2_002", "D2_110"}},
               {103, 18, {"D2_200", "D2_020", "D2_002", "D4_400"}},
               {105, 12, {"D2_200", "D2_002", "D4_400", "D4_004"}},
               {107, 12, {"D2_200", "D2_002", "D4_400", "D4_004"}},
               {112, 10, {"D2_200", "D2_002", "D4_400", "D4_004"}},
               {114, 8, {"D2_200", "D4_400", "D4_220", " "}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mods);
    kit::WDialogLoad(199);
    kit::WDialogSelect(261);
    Label_Shift_Coefficients(c.mods);
    std::vector<std::string> rows, cols;
    ASSERT_TRUE(kit::Grid_Labels(261, 1412, rows, cols));
    ASSERT_EQ(cols.size(), c.columns);
    for (std::size_t i = 0; i < c.first_labels.size(); ++i) EXPECT_EQ(cols[2 * i], c.first_labels[i]);
    int state = 0, fg = 0, bg = 0;
    ASSERT_TRUE(kit::Grid_Cell_Look(261, 1412, static_cast<int>(c.columns) - 1, 1, state, fg, bg));
    EXPECT_EQ(state == kit::Field_Read_Only, c.mods == 114);
    kit::WDialogUnload(199);
  }
  // A code outside the table leaves the grid alone.
  kit::WDialogLoad(199);
  kit::WDialogSelect(261);
  Label_Shift_Coefficients(105);
  Label_Shift_Coefficients(7);
  std::vector<std::string> rows, cols;
  ASSERT_TRUE(kit::Grid_Labels(261, 1412, rows, cols));
  EXPECT_EQ(cols.size(), 12u);
  kit::WDialogUnload(199);
}

}  // namespace
}  // namespace cardel::test
