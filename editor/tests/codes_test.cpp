// Refinement codes in grids: building and splitting codewords, their states over the
// whole model, the counts counted once per dialog fill, and the grid cells.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/codes/coded_cells.h"
#include "platform/kit/backend.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {
namespace {

class Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    rivano::Enter_Editor_Model_Build();
    rivano::Init_Pcr_Defaults();
    rivano::Pcr_Model& m = rivano::Pcr_Model_State();
    m.Head.NPATT = 1;
    m.Head.Nph = 1;
    // Clear every code of the fresh model, then place our own.
    for (auto& c : m.Pattern_Global_Parameters.Code) c = 0;
    for (auto& c : m.Phase_Pattern_Parameters.Code) c = 0;
    for (auto& c : m.Atom_Parameters.Code) c = 0;
    m.Phases[0].Nat = 2;
  }
  static rivano::Pcr_Model& M() { return rivano::Pcr_Model_State(); }
};

TEST_F(Codes, CodewordsAreBuiltAndSplitExactly) {
  EXPECT_FLOAT_EQ(Make_Refinement_Code(2, 0.0f), 20.0f);
  EXPECT_FLOAT_EQ(Make_Refinement_Code(2, -0.5f), -20.5f);
  EXPECT_FLOAT_EQ(Make_Refinement_Code(0, 1.0f), 1.0f);
  struct Case {
    float c;
    int n;
    float m;
  };
  for (const Case& k : {Case{-21.0f, 2, -1.0f}, Case{20.5f, 2, 0.5f}, Case{0.0f, 0, 0.0f}, Case{1.0f, 0, 1.0f},
                        Case{19.6f, 2, 9.6f}}) {
    SCOPED_TRACE(k.c);
    const Split_Code s = Split_Refinement_Code(k.c);
    EXPECT_EQ(s.n, k.n);
    EXPECT_NEAR(s.m, k.m, 1e-5);
  }
}

TEST_F(Codes, StatesCountEveryFamilyAndTheTableGivesTheScansAnswers) {
  // Number 3 once in an atom; number 2 in a phase parameter and a pattern parameter; a 9.5
  // (tested as number 1, scanned as number 0) and a 19.6 (tested as 2, scanned as 1).
  M().Atom_Parameters.C(2, 1) = 31.0f;
  M().Phase_Pattern_Parameters.C(1, 1, 1) = 21.0f;
  M().Pattern_Global_Parameters.C(1, 1) = -20.5f;
  M().Pattern_Global_Parameters.C(2, 1) = 9.5f;
  M().Pattern_Global_Parameters.C(3, 1) = 19.6f;
  const Code_Count_Table table;
  struct Case {
    float c;
    const char* state;
    int shared;
  };
  const Case cases[] = {
      {0.0005f, "fixed", -1}, {-1.0f, "refin", -1}, {1.0005f, "refin", -1}, {5.0f, "refin", -1},
      {31.0f, "refin", 0},    // only itself has number 3
      {21.0f, "refco", 1},    // number 2 is shared by 21.0 and -20.5
      {20.0f, "refco", 1},    // multiplier 0: refined, number 2
      {9.5f, "refin", 0},     // number 1: only 19.6 scans as 1
      {19.6f, "refco", 1},    // tested as 2
      {41.0f, "refin", -1},   // number 4 occurs nowhere
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.c);
    EXPECT_EQ(Get_Code_State(k.c), k.state);
    EXPECT_EQ(Get_Code_State(k.c, &table), k.state);
    EXPECT_EQ(Count_Shared_Codes(k.c), k.shared);
    EXPECT_EQ(Count_Shared_Codes(k.c, &table), k.shared);
  }
  // A second codeword with number 3 makes 31.0 constrained.
  M().Atom_Parameters.C(1, 2) = 32.0f;
  EXPECT_EQ(Get_Code_State(31.0f), "refco");
  // Atoms beyond the phases' atoms are no part of the model.
  M().Atom_Parameters.C(5, 3) = 41.0f;
  EXPECT_EQ(Get_Code_State(41.0f), "refin");
  EXPECT_EQ(Count_Shared_Codes(41.0f), -1);
}

TEST_F(Codes, GridCellsShowTheStateAndBoxesGiveCodes) {
  using namespace kit;
  headless::Use();
  Kit_Init();
  static const std::vector<Dialog_Resource> d = {
      {.id = 900,
       .rows = {{.id = 10, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Real, .format = "(f10.5)"}, {.kind = Col_Check_Box}},
                 .rows = 3}}}};
  Register_Dialogs(d);
  WDialogLoad(900);
  M().Pattern_Global_Parameters.C(1, 1) = 21.0f;
  M().Pattern_Global_Parameters.C(2, 1) = 22.0f;
  Put_Grid_Cell_Coded(10, 1, 1, 0.123456, Get_Code_State(21.0f), "(f10.5)");
  Put_Grid_Cell_Coded(10, 1, 2, 1.5, Get_Code_State(0.0f), "(f10.5)");
  Put_Grid_Cell_Coded(10, 1, 3, 2.5, Get_Code_State(1.0f), "(f10.5)");
  int state = 0, fg = 0, bg = 0, box = 0;
  const struct {
    int row, fg, box;
  } shown[] = {{1, 0x0000FF, 1}, {2, 0x000000, 0}, {3, 0xFF0000, 1}};
  for (const auto& s : shown) {
    ASSERT_TRUE(Grid_Cell_Look(900, 10, 1, s.row, state, fg, bg));
    EXPECT_EQ(fg, s.fg);
    WGridGetCellCheckBox(10, 2, s.row, box);
    EXPECT_EQ(box, s.box);
  }
  std::string text;
  WGridGetCellString(10, 1, 1, text);
  EXPECT_EQ(text, "0.12346");
  // Boxes into codes: ticked keeps a numbered code, makes a zero code 1; unticked gives 0.
  float code = -21.0f;
  Get_Grid_Code_CheckBox(10, 2, 1, code);
  EXPECT_FLOAT_EQ(code, -21.0f);
  code = 0.0f;
  Get_Grid_Code_CheckBox(10, 2, 1, code);
  EXPECT_FLOAT_EQ(code, 1.0f);
  code = 31.0f;
  Get_Grid_Code_CheckBox(10, 2, 2, code);
  EXPECT_FLOAT_EQ(code, 0.0f);
  // An unedited cell keeps the model's value whole; an edited one gives the number typed.
  bool ok = true;
  EXPECT_FLOAT_EQ(Cell_Real_Unless_Unchanged(10, 1, 1, 0.123456f, "(f10.5)", ok), 0.123456f);
  WGridPutCellString(10, 1, 1, "0.5");
  EXPECT_FLOAT_EQ(Cell_Real_Unless_Unchanged(10, 1, 1, 0.123456f, "(f10.5)", ok), 0.5f);
  EXPECT_TRUE(ok);
  WGridPutCellString(10, 1, 1, "");
  Cell_Real_Unless_Unchanged(10, 1, 1, 0.123456f, "(f10.5)", ok);
  EXPECT_FALSE(ok);

  // A click on a box recolours the value beside it; a move between cells or a click on a
  // value does nothing.
  Win_Message e;
  e.value1 = 10;
  e.column_left = e.column_entered = 2;
  e.row_left = e.row_entered = 2;
  WGridPutCellCheckBox(10, 2, 2, 1);
  Code_Cells().Current_Code = 0;
  Update_Grid_Code_Cell(e, 10, 2, "(f10.5)");
  Grid_Cell_Look(900, 10, 1, 2, state, fg, bg);
  EXPECT_EQ(fg, 0xFF0000);
  WGridPutCellCheckBox(10, 2, 3, 0);
  e.row_left = 2;
  e.row_entered = 3;
  Update_Grid_Code_Cell(e, 10, 2, "(f10.5)");
  Grid_Cell_Look(900, 10, 1, 3, state, fg, bg);
  EXPECT_EQ(fg, 0xFF0000);   // unchanged: the event moved between cells

  // By the code alone: a code under 0.001 is "fixed" (black, box cleared), any other
  // "refin" (blue, box ticked) whether or not another parameter shares its number; the
  // value with its format either way.
  const struct {
    float code;
    const char* state;
    int fg, box;
  } by_code[] = {{0.0f, "fixed", 0x000000, 0}, {0.0009f, "fixed", 0x000000, 0}, {21.0f, "refin", 0xFF0000, 1},
                 {-0.5f, "refin", 0xFF0000, 1}};
  for (const auto& c : by_code) {
    Put_Grid_Cell_By_Code(10, 1, 1, 2.25, c.code, "(f10.5)");
    EXPECT_EQ(Code_Cells().Current_State, c.state) << c.code;
    Grid_Cell_Look(900, 10, 1, 1, state, fg, bg);
    EXPECT_EQ(fg, c.fg) << c.code;
    WGridGetCellCheckBox(10, 2, 1, box);
    EXPECT_EQ(box, c.box) << c.code;
    WGridGetCellString(10, 1, 1, text);
    EXPECT_EQ(text, "2.25000") << c.code;
  }
}

TEST_F(Codes, NameListsHoldOneNamePerNumberedCode) {
  M().Pattern_Global_Parameters.C(1, 1) = 11.0f;
  M().Atom_Parameters.C(1, 1) = 21.0f;
  M().Atoms[0].Label = "Ca";
  EXPECT_EQ(Build_Parameter_Name_List("GL"), (std::vector<std::string>{"Zero_pat1"}));
  EXPECT_EQ(Build_Parameter_Name_List("xl"), (std::vector<std::string>{"X_Ca_ph1"}));
  EXPECT_TRUE(Build_Parameter_Name_List("nv").empty());
  EXPECT_TRUE(Build_Parameter_Name_List("zz").empty());
}

}  // namespace
}  // namespace cardel
