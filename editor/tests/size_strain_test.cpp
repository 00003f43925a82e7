// The size and strain dialog driven by scripted events on the perovskite example: the
// formulations with their strain and size models, the refused OKs that store nothing, and
// the labels of the Laue classes.
#include "editor/tests/editor_test_support.h"

#include "editor/refinement/refinement_dialogs.h"
#include "editor/shell/resources.h"
#include "platform/kit/backend.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace cardel::test {
namespace {

// A test fills the dialog by script, lets Edit save the control file, then checks the returned
// text and the global model the run left behind. SetUp copies the example once per test, so a
// second Edit in the same test starts from the file the first one saved. The round-trip checks
// rest on this: an OK in the untouched dialog must give back the same bytes.
class Size_Strain : public Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Copy_Example("perovskite");
  }
  // Opens the size and strain dialog, runs the script, then leaves the Refinement dialog with OK,
  // saves and exits. The script has to close dialog 198 itself, with "push 198 1" for OK or "push
  // 198 2" for Cancel, because the event that follows it is meant for dialog 104.
  std::string Edit(const std::string& script) {
    // EXPECT and not ASSERT: a fatal gtest assertion returns void and does not compile in a
    // function that returns a string.
    EXPECT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                         "push 181 1030\npush 263 1346\n" + script + "push 104 1\nmenu 40008\nmenu 40005\n"),
              0);
    return Slurp(Work("perovskite.pcr"));
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
  static float V(int slot) { return M().Phase_Pattern_Parameters.V(1, slot, 1); }
  // The refinement code that goes with V of the same slot: 0 for a parameter that is not refined,
  // 11 or more once its box is ticked.
  static float C(int slot) { return M().Phase_Pattern_Parameters.C(1, slot, 1); }
  // Builds one "cell" event per pair of column and value, all in the same row. The page comes last
  // here but first in the event: Cells(1398, 1, {{1, "0.1"}}, 244) gives "cell 244 1398 1 1 0.1".
  static std::string Cells(int grid, int row, std::initializer_list<std::pair<int, const char*>> cells, int page) {
    std::string s;
    for (const auto& [c, v] : cells)
      s += "cell " + std::to_string(page) + " " + std::to_string(grid) + " " + std::to_string(c) + " " + std::to_string(row) + " " + v + "\n";
    return s;
  }
};

TEST_F(Size_Strain, AdditionalStrainAndSizeRulesReachTheFileAndTheRefinementRunsIt) {
  const std::string plain = Edit("push 198 1\n");
  // In grid 1398 a value column is followed by its tick column, so columns 1, 3, 5, 7 and 9 fill
  // slots 21 to 25, and the 1 in column 2 ticks slot 21. In grid 1387 columns 1 to 5 hold the
  // integers of a rule and column 6 its value. The third row lacks columns 2 to 5, so the list of
  // rules ends before it.
  Edit("field 210 1310 3\n" + Cells(1398, 1, {{1, "0.1"}, {2, "1"}, {3, "0.2"}, {5, "0.3"}, {7, "0.4"}, {9, "0.5"}}, 244) +
       "field 134 1255 3\n" + Cells(1387, 1, {{1, "1"}, {2, "0"}, {3, "0"}, {4, "2"}, {5, "1"}, {6, "0.01"}}, 265) +
       Cells(1387, 2, {{1, "0"}, {2, "0"}, {3, "1"}, {4, "2"}, {5, "0"}, {6, "0.02"}}, 265) +
       Cells(1387, 3, {{1, "1"}, {6, "0.03"}}, 265) + "push 198 1\n");
  const rivano::Phase_Profile_Record& pr = rivano::Profile_Of(1);
  EXPECT_EQ(M().Phases[0].Str, 0);
  EXPECT_EQ(pr.Strain_Model, 9);
  EXPECT_FLOAT_EQ(V(21), 0.1f);
  EXPECT_GE(C(21), 11.0f);   // numbered
  EXPECT_FLOAT_EQ(V(25), 0.5f);
  // Minus the number of complete rules: two rows count, the third does not, and its 0.03 never
  // reaches slot 53.
  EXPECT_EQ(pr.Size_Model, -2);
  EXPECT_FLOAT_EQ(pr.Size_Conditions[1].n[2], 1.0f);
  EXPECT_FLOAT_EQ(V(52), 0.02f);
  EXPECT_FLOAT_EQ(C(52), 0.0f);
  EXPECT_FLOAT_EQ(V(53), 0.0f);
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(saved, plain);
  // Read back and left alone: the same bytes; and the refinement takes the file.
  EXPECT_EQ(Edit("push 198 1\n"), saved);
  std::string out;
  EXPECT_EQ(Refine("perovskite", &out), 0) << out;
}

// The pages of the formulations not chosen are disabled: a script cannot turn to the
// quartic-form page (269) of a strain the phase does not have, nor to the size rules' page
// (265) until "Size rules" is chosen, which enables it.
TEST_F(Size_Strain, OnlyThePagesOfTheChosenFormulationsCanBeTurnedTo) {
  Edit("push 198 1\n");
  EXPECT_TRUE(Saw("tab 210 1410 page 269 disabled"));
  EXPECT_FALSE(Saw("tab 210 1410 page 269 enabled"));
  EXPECT_TRUE(Saw("tab 134 1290 page 265 disabled"));
  // Without this the checks below could be met by lines of the first run.
  kit::headless::Clear_Transcript();
  // The Cancel keeps the choice of size rules out of the saved file, so page 265 is disabled again
  // for the second case of the loop.
  Edit("field 134 1255 3\ntab 134 1290 265\npush 198 2\n");   // the page turned to; Cancel
  EXPECT_TRUE(Saw("tab 134 1290 page 265 enabled"));
  for (const auto& [line, reason] : {std::pair{"tab 210 1410 269\n", "page 269 of tab 1410 of dialog 210 is disabled"},
                                     std::pair{"tab 134 1290 265\n", "page 265 of tab 1290 of dialog 134 is disabled"}}) {
    kit::headless::Clear_Transcript();
    try {
      Run_Editor({Work("perovskite.pcr").string()}, std::string("push 181 1030\npush 263 1346\n") + line);
      // Reached only when the page could be turned to; the expected way out is the Blocked
      // exception, whose text must name the page, tab and dialog.
      ADD_FAILURE() << line;
    } catch (const Blocked& b) {
      EXPECT_NE(std::string(b.what()).find(reason), std::string::npos) << b.what();
    }
  }
}

TEST_F(Size_Strain, TheQuarticFormOfACubicClassStoresTwoCoefficientsAndLeavesStr3) {
  Edit("field 198 1413 2\ncell 210 1385 5 1 0.7\nfield 210 1310 4\nfield 269 1392 15\n" +
       Cells(1402, 1, {{1, "0.01"}, {2, "1"}, {3, "0.02"}}, 269) + "push 198 1\n");
  EXPECT_EQ(M().Phases[0].Str, 1);
  // The stored code is not the position in the list: entry 15 gives model 14.
  EXPECT_EQ(rivano::Profile_Of(1).Strain_Model, 14);
  EXPECT_FLOAT_EQ(V(18), 0.01f);
  EXPECT_GE(C(18), 11.0f);   // numbered
  EXPECT_FLOAT_EQ(V(19), 0.02f);
  // The class has two coefficients, from columns 1 and 3. The 0.7 typed into grid 1385 before the
  // quartic form was chosen must not turn up in slot 20.
  EXPECT_FLOAT_EQ(V(20), 0.0f);
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_EQ(Edit("push 198 1\n"), saved);
  EXPECT_EQ(rivano::Profile_Of(1).Strain_Model, 14);
  std::string out;
  EXPECT_EQ(Refine("perovskite", &out), 0) << out;
}

TEST_F(Size_Strain, AHarmonicClassSharingItsCodeIsStoredAndShownAgain) {
  // Class 17 has five harmonics in ten columns, so the values in columns 1, 3, 5, 7 and 9 go to
  // slots 51 to 55.
  Edit("field 134 1255 4\nfield 280 1393 5\n" +
       Cells(1391, 1, {{1, "1.5"}, {3, "0.1"}, {5, "0.2"}, {7, "0.3"}, {9, "0.4"}}, 280) + "push 198 1\n");
  EXPECT_EQ(rivano::Profile_Of(1).Size_Model, 17);
  EXPECT_FLOAT_EQ(V(51), 1.5f);
  // (The harmonics are not refined: a Lorentzian size term needs a profile that has one.)
  EXPECT_FLOAT_EQ(C(51), 0.0f);
  EXPECT_FLOAT_EQ(V(55), 0.4f);
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_EQ(Edit("push 198 1\n"), saved);
  EXPECT_EQ(rivano::Profile_Of(1).Size_Model, 17);
  std::string out;
  EXPECT_EQ(Refine("perovskite", &out), 0) << out;
}

TEST_F(Size_Strain, ARefusedOkStoresNeitherTheFormulationNorTheValuesBeforeIt) {
  // One complete rule is too few: nothing is stored, not even the formulation chosen.
  Edit("field 198 1413 5\nfield 210 1310 2\n" + Cells(1247, 1, {{1, "0"}, {2, "0"}, {3, "1"}}, 169) +
       "field 134 1255 3\n" + Cells(1387, 1, {{1, "1"}, {2, "0"}, {3, "0"}, {4, "2"}, {5, "1"}, {6, "0.01"}}, 265) +
       "push 198 1\nbox ok\npush 198 2\n");
  EXPECT_TRUE(Saw("Incorrect number of rules"));
  EXPECT_EQ(M().Phases[0].Str, 0);
  EXPECT_EQ(rivano::Profile_Of(1).Strain_Model, 0);
  EXPECT_EQ(rivano::Profile_Of(1).Size_Model, 0);
  EXPECT_FLOAT_EQ(V(51), 0.0f);
  // An axial vector with a blank component is refused too.
  Edit("field 210 1310 2\n" + Cells(1247, 1, {{1, "0"}, {3, "1"}}, 169) + "push 198 1\nbox ok\npush 198 2\n");
  EXPECT_TRUE(Saw("Axial vector is undefined"));
  EXPECT_EQ(rivano::Profile_Of(1).Strain_Model, 0);
}

TEST_F(Size_Strain, APlateletVectorIsStoredAsOneAndANeedleOneIsKept) {
  Edit("field 134 1255 2\n" + Cells(1294, 1, {{1, "0"}, {2, "0"}, {3, "1"}}, 205) + "push 198 1\n");
  EXPECT_EQ(rivano::Profile_Of(1).Size_Model, 1);
  EXPECT_FLOAT_EQ(rivano::Profile_Of(1).Size_Axis[2], 1.0f);
  std::string text = Slurp(Work("perovskite.pcr"));
  const std::string line = "   0.000000    1\n";
  ASSERT_NE(text.find(line), std::string::npos);
  // Both strings have the same length, so the sign changes without moving the rest of the file.
  text.replace(text.find(line), line.size(), "   0.000000   -1\n");
  Put(Work("perovskite.pcr"), text);
  // The Cancel run gives the editor's own rendering of the changed file, a fair baseline for the
  // OK run after it.
  const std::string needle = Edit("push 198 2\n");
  EXPECT_EQ(Edit("push 198 1\n"), needle);
  EXPECT_EQ(rivano::Profile_Of(1).Size_Model, -1);
  std::string out;
  EXPECT_EQ(Refine("perovskite", &out), 0) << out;
}

// A phase with the general strain parameters (Str 1 without a Laue class): the page of
// additional parameters is captioned "General Parameters" and shows Str1 to Str12; opened
// on a phase without them the same page has its own caption again.
TEST_F(Size_Strain, TheGeneralStrainParametersHaveTheirOwnTab) {
  std::string text = Slurp(Work("perovskite.pcr"));
  text.replace(text.find("   4   0   0 0.0 0.0 1.0   0   0   0   0   0"), 45, "   4   0   0 0.0 0.0 1.0   0   0   0   1   0");
  const std::string orientation = "     0.00     0.00     0.00     0.00     0.00     0.00\n";
  text.insert(text.find(orientation) + orientation.size(),
              "! 12 General strain parameters:\n  0.1 0.2 0.3 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n"
              "  0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0\n");
  Put(Work("perovskite.pcr"), text);
  std::string caption, shown;
  std::vector<std::string> rows, columns;
  // The caption and labels can be read only while the dialog is open, so the hook picks them up at
  // the "snap" line, in the middle of the script.
  kit::headless::Set_Line_Hook([&](const std::string& line) {
    if (line.rfind("snap", 0) != 0) return false;
    caption = kit::Dialog_Title(244);
    kit::Grid_Labels(244, 1398, rows, columns);
    int v = 0;
    kit::Grid_Cell_Query(244, 1398, 3, 1, shown, v);
    return false;
  });
  Edit("snap dialog 198 strain\npush 198 2\n");
  EXPECT_TRUE(Saw("tab 210 1410 page 244 caption \"General Parameters\"")) << kit::headless::Transcript();
  EXPECT_EQ(caption, "General Parameters");
  // Twelve parameters with a value and a tick column each; Str1 is at index 0 and Str12 at index
  // 22.
  ASSERT_EQ(columns.size(), 24u);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(columns[static_cast<std::size_t>(2 * (k - 1))], "Str" + std::to_string(k));
  // Column 3 is the value of Str2, the 0.2 written into the file above.
  EXPECT_EQ(ftext::Trimmed_Both(shown), "0.20000");
  Copy_Example("perovskite");
  Edit("snap dialog 198 strain\npush 198 2\n");
  // The hook holds references to locals of this test and must be gone before they are.
  kit::headless::Set_Line_Hook(nullptr);
  EXPECT_EQ(caption, "Additional Parameters");
}

// There is no fixture here, so the headless backend and the resources are set up by hand.
TEST(Size_Strain_Labels, EachLaueClassGetsItsColumnsAndItsBlankPairsAreReadOnly) {
  kit::headless::Use();
  Register_Resources();
  struct Case {
    bool strain;
    int code;
    std::size_t columns;
    std::vector<std::string> labels;
    // Counted from 1 over value and tick columns: class 14 has two labelled pairs, so its blank
    // ones start at column 5, while class 12 has three and starts at 7.
    int read_only_from;   // first read-only value column, 0 none
  } cases[] = {{true, 1, 30, {"S_400", "S_040", "S_004", "S_220"}, 0},   {true, -2, 18, {"S_400", "S_040", "S_004", "S_220"}, 0},
               {true, 5, 8, {"S_400", "S_004", "S_220", "S_202"}, 0},    {true, 12, 8, {"S_400", "S_004", "S_112", " "}, 7},
               {true, 14, 8, {"S_400", "S_220", " ", " "}, 5},           {false, 22, 12, {"Y00", "Y20", "Y21+", "Y21-"}, 0},
               {false, 15, 18, {"Y00", "Y22+", "Y22-", "Y20"}, 0},       {false, 17, 10, {"K00", "K41", "K61", "K62"}, 0},
               {false, 21, 16, {"Y00", "Y20", "Y40", "Y44+"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    kit::WDialogLoad(198);
    const int page = c.strain ? 269 : 280, grid = c.strain ? 1402 : 1391;
    kit::WDialogSelect(page);
    if (c.strain) Label_Strain_Coefficients(c.code);
    else Label_Size_Harmonics(c.code);
    std::vector<std::string> rows, cols;
    ASSERT_TRUE(kit::Grid_Labels(page, grid, rows, cols));
    ASSERT_EQ(cols.size(), c.columns);
    // Labels sit on the value columns, hence every second entry.
    for (std::size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(cols[2 * i], c.labels[i]);
    for (int col = 1; col <= static_cast<int>(c.columns); col += 2) {
      int state = 0, fg = 0, bg = 0;
      ASSERT_TRUE(kit::Grid_Cell_Look(page, grid, col, 1, state, fg, bg));
      EXPECT_EQ(state == kit::Field_Read_Only, c.read_only_from > 0 && col >= c.read_only_from) << col;
    }
    kit::WDialogUnload(198);
  }
}

}  // namespace
}  // namespace cardel::test
