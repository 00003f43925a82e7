// The hkl-dependent peak shifts of a phase in a pattern: whether shift parameters are in
// use, Shift1-Shift3, and the shift model with its data (an axis vector, rules on the
// Bragg positions, or the general formulation of a Laue class).
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kShifts = 199, kAxisPage = 130, kRulesPage = 207, kLauePage = 261 };
enum : int {
  kInUse = 1386, kShiftGrid = 1259, kTabs = 1204, kAxisGrid = 1260, kRuleGrid = 1277, kLaueList = 1284,
  kLaueGrid = 1412, kRefineAll = 1342, kFixAll = 1343
};
// ModS holds minus the number of rules, so this limit also sets the lowest rules code, -10. It has
// to match the ten rows of Shift_Conditions that OK copies and stores.
constexpr int kMaxRules = 10;
const char* const kShiftFormat = "(f10.5)";
const char* const kAxisFormat = "(f8.4)";
const char* const kTermFormat = "(f12.5)";

// The general formulation by Laue class: the item's text, its ModS code, the labels of the
// value columns and the coefficient positions (slot 63 + position) they hold, in order.
struct Laue_Shift_Class {
  const char* text;
  // Also the value stored in the profile record when the class is chosen. The codes of the two
  // monoclinic settings differ only in sign: 102 for 1 2/m 1 and -102 for 1 1 2/m.
  int mods;
  // One label for each value column. The cubic lists end in a blank fourth label that has no
  // position, so this list can be one longer than positions.
  std::vector<const char*> labels;
  // Entry i belongs to value column 2 * i + 1. For mmm the fourth label, D4_400, has position 7,
  // so its value sits in grid column 7 and in slot 63 + 7 = 70.
  std::vector<int> positions;
};
// Built on the first call and kept for the life of the program, so pointers and references to its
// entries stay valid. The order matters: the menu is filled from this table and a menu item is the
// entry's index plus one, so inserting a class in the middle renumbers the items after it.
const std::vector<Laue_Shift_Class>& Laue_Classes() {
  static const std::vector<const char*> l_1 = {"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110", "D4_400",
                                               "D4_040", "D4_004", "D4_220", "D4_202", "D4_022", "D4_211", "D4_121",
                                               "D4_112", "D4_310", "D4_301", "D4_130", "D4_103", "D4_013", "D4_031"};
  static const std::vector<const char*> l_mb = {"D2_200", "D2_020", "D2_002", "D2_101", "D4_400", "D4_040", "D4_004",
                                                "D4_220", "D4_202", "D4_022", "D4_121", "D4_301", "D4_103"};
  static const std::vector<const char*> l_mc = {"D2_200", "D2_020", "D2_002", "D2_110", "D4_400", "D4_040", "D4_004",
                                                "D4_220", "D4_202", "D4_022", "D4_112", "D4_310", "D4_130"};
  static const std::vector<const char*> l_o = {"D2_200", "D2_020", "D2_002", "D4_400", "D4_040",
                                               "D4_004", "D4_220", "D4_202", "D4_022"};
  static const std::vector<const char*> l_t = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_220", "D4_202"};
  static const std::vector<const char*> l_r = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_112", "D4_211"};
  static const std::vector<const char*> l_h = {"D2_200", "D2_002", "D4_400", "D4_004", "D4_112"};
  static const std::vector<const char*> l_c = {"D2_200", "D4_400", "D4_220", " "};
  auto seq = [](int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
  };
  // Positions 4 to 6, which hold D2_011, D2_101 and D2_110 in class -1, have no label for mmm, so
  // its D4 terms start at 7 as they do there.
  static const std::vector<int> p_o = {1, 2, 3, 7, 8, 9, 10, 11, 12};
  static const std::vector<int> p_t = {1, 2, 7, 8, 9, 10};
  static const std::vector<int> p_h = {1, 2, 7, 8, 9};
  static const std::vector<int> p_c = {1, 7, 8};
  static const std::vector<Laue_Shift_Class> t = {
      {"-1", 101, l_1, seq(1, 21)},     {"1 2/m 1", 102, l_mb, seq(1, 13)}, {"1 1 2/m", -102, l_mc, seq(1, 13)},
      {"mmm", 103, l_o, p_o},           {"4/m", 104, l_t, p_t},             {"4/mmm", 105, l_t, p_t},
      {"-3R", 106, l_r, p_t},           {"-3mR", 107, l_r, p_t},            {"-3H", 108, l_h, p_h},
      {"-3m1", 109, l_h, p_h},          {"-31m", 110, l_h, p_h},            {"6/m", 111, l_h, p_h},
      {"6/mmm", 112, l_h, p_h},         {"m3", 113, l_c, p_c},              {"m3m", 114, l_c, p_c}};
  return t;
}

// Returns null for a code that is no Laue class, such as the axis codes 1 and -1 or the rules
// codes -2 to -10. The dialog uses that to tell the general formulation from the other models.
const Laue_Shift_Class* Class_Of(int mods) {
  for (const Laue_Shift_Class& c : Laue_Classes())
    if (c.mods == mods) return &c;
  return nullptr;
}
int Item_Of(int mods) {
  const auto& t = Laue_Classes();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].mods == mods) return static_cast<int>(i) + 1;
  return 0;
}

// Lays out one rule per row: the integers n1 to n5 in columns 1 to 5, the shift in column 6 and
// its refine box in column 7. The handlers below address these columns by number, so a change here
// has to be made there too.
std::vector<Grid_Column> Rule_Columns() {
  std::vector<Grid_Column> c;
  for (int k = 1; k <= 5; ++k)
    c.push_back({.kind = Col_Integer_Spinner, .caption = "n" + std::to_string(k), .lo = -999, .hi = 999});
  c.push_back({.kind = Col_Real, .caption = "Shift", .format = kTermFormat});
  c.push_back(Refine_Box_Column());
  return c;
}

}  // namespace

// Lays out the Laue grid anew for one class, both when the dialog opens and when the user picks
// another menu item. It selects no dialog itself, so the Laue page has to be the current one. An
// unknown code leaves the grid as it is.
void Label_Shift_Coefficients(int mods) {
  const Laue_Shift_Class* c = Class_Of(mods);
  if (!c) return;
  // Each label takes a value column and a box column: 9 labels give 18 columns for mmm, 4 give 8
  // for the cubic classes.
  const int columns = 2 * static_cast<int>(c->labels.size());
  std::vector<Grid_Column> cols;
  for (const Grid_Column& g : Coded_Columns(std::vector<std::string>(c->labels.begin(), c->labels.end()), kTermFormat))
    cols.push_back(g);
  // The cubic classes have three coefficients: their fourth pair stays blank and read-only.
  if (static_cast<int>(c->positions.size()) * 2 != columns) {
    cols[cols.size() - 2].kind = Col_String;
    cols.back().kind = Col_String;
  }
  WGridColumns(kLaueGrid, cols);
  WGridRows(kLaueGrid, 1);
  WGridLabelRow(kLaueGrid, 1, "Coefficients");
  // A class chosen after a cubic one takes values in every pair (the cells keep their state
  // across a new layout).
  const bool short_class = static_cast<int>(c->positions.size()) * 2 != columns;
  for (int k = 1; k <= columns; ++k)
    WGridStateCell(kLaueGrid, k, 1, short_class && k >= columns - 1 ? Field_Read_Only : Field_Enabled);
}

// The menu items are taken from Laue_Classes in table order, which keeps item numbers and table
// indexes in step. The Laue grid is declared without columns because they depend on the class;
// Label_Shift_Coefficients sets them later.
void Register_Hkl_Shifts_Dialogs() {
  std::vector<std::string> items;
  for (const Laue_Shift_Class& c : Laue_Classes()) items.emplace_back(c.text);
  const std::vector<Grid_Column> shift_cols = Coded_Columns({"Shf1", "Shf2", "Shf3"}, kShiftFormat);
  Add_Dialogs({{.id = kShifts,
                .caption = "Shift Parameters",
                .rows = {{.id = kInUse, .kind = Ctl_Check_Box, .caption = "Shift Parameters in use"},
                         {.id = 1050, .kind = Ctl_Group_Box, .caption = "hkl-dependent shift parameters"},
                         {.id = kShiftGrid, .kind = Ctl_Grid, .columns = shift_cols, .rows = 1},
                         {.id = kTabs, .kind = Ctl_Tab, .pages = {kAxisPage, kRulesPage, kLauePage}},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
               {.id = kAxisPage,
                .caption = "Shift Axis Vector",
                .rows = {{.id = kAxisGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_Real, .caption = "Sh1", .format = kAxisFormat},
                                      {.kind = Col_Real, .caption = "Sh2", .format = kAxisFormat},
                                      {.kind = Col_Real, .caption = "Sh3", .format = kAxisFormat}},
                          .rows = 1}}},
               {.id = kRulesPage,
                .caption = "Rules for Shifts on Bragg Pos.",
                .rows = {{.id = kRuleGrid, .kind = Ctl_Grid, .columns = Rule_Columns(), .rows = kMaxRules},
                         {.id = 1011, .kind = Ctl_Label, .caption = "n1 H+ n2 K+ n3 L=n4 N + n5"}}},
               {.id = kLauePage,
                .caption = "General Shift Formulation",
                .rows = {{.id = 1010, .kind = Ctl_Label, .caption = "Laue Class:"},
                         {.id = kLaueList, .kind = Ctl_Menu, .items = items, .value = 1},
                         {.id = kLaueGrid, .kind = Ctl_Grid, .rows = 1}}}});
  Add_Uses({{kShifts, kInUse, Ctl_Check_Box}, {kShifts, kShiftGrid, Ctl_Grid}, {kShifts, kTabs, Ctl_Tab},
            {kShifts, kRefineAll, Ctl_Push_Button}, {kShifts, kFixAll, Ctl_Push_Button}, {kAxisPage, kAxisGrid, Ctl_Grid},
            {kRulesPage, kRuleGrid, Ctl_Grid}, {kLauePage, kLaueList, Ctl_Menu}, {kLauePage, kLaueGrid, Ctl_Grid}});
}

// Fills the controls from the model, then hands the button, field and OK handlers to Run_Dialog;
// of these, only OK writes to the model. Phase f and pattern q count from 1, so f must name an
// existing phase. The handlers hold references into the model, so the phase records must stay in
// place while the dialog is open.
void Show_Hkl_Shifts_Dialog(int f, int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  rivano::Phase_Profile_Record& pr = rivano::Profile_Of(f);
  auto& pp = m.Phase_Pattern_Parameters;
  WDialogLoad(kShifts);
  WDialogTitle(Phase_Pattern_Title("HKL Shifts: ", f, q));
  for (int r = 1; r <= kMaxRules; ++r) {
    WDialogSelect(kRulesPage);
    WGridLabelRow(kRuleGrid, r, "#" + std::to_string(r));
  }
  WDialogSelect(kAxisPage);
  WGridLabelRow(kAxisGrid, 1, "Parameters");
  WDialogSelect(kShifts);
  WGridLabelRow(kShiftGrid, 1, "Coefficients");
  const Code_Count_Table counts;
  // The tab control belongs to the parent dialog, so that is selected first. The page is left
  // selected, so the grid calls after show_page reach its fields.
  auto show_page = [](int page) {
    WDialogSelect(kShifts);
    WDialogSetTab(kTabs, page);
    WDialogSelect(page);
  };
  // The controls that the tick of 1386 switches on and off, the shown page's among them.
  auto switch_controls = [&](bool on) {
    const int state = on ? Field_Enabled : Field_Disabled;
    WDialogSelect(kShifts);
    const int shown = Dialog_Current_Tab(kTabs);
    WDialogFieldState(kShiftGrid, state);
    WDialogFieldState(kTabs, state);
    for (int p : {kAxisPage, kRulesPage, kLauePage}) WDialogTabState(kTabs, p, on ? 1 : 0);
    if (shown == kAxisPage || shown == kRulesPage || shown == kLauePage) {
      WDialogSelect(shown);
      if (shown == kAxisPage) WDialogFieldState(kAxisGrid, state);
      if (shown == kRulesPage) WDialogFieldState(kRuleGrid, state);
      if (shown == kLauePage) {
        WDialogFieldState(kLaueList, state);
        WDialogFieldState(kLaueGrid, state);
      }
    }
    WDialogSelect(kShifts);
  };
  const int mods = pr.ModS;
  {
    // With Sol = 0 the model's values are shown too, in disabled controls: ticking the box
    // then starts from them rather than from empty cells.
    if (ph.Sol != 0) WDialogPutCheckBox(kInUse, 1);
    for (int k = 1; k <= 3; ++k)
      Put_Grid_Cell_Coded(kShiftGrid, 2 * k - 1, 1, pp.V(f, rivano::phase_slot::Shift - 1 + k, q),
                          Get_Code_State(pp.C(f, rivano::phase_slot::Shift - 1 + k, q), &counts), kShiftFormat);
    // ModS alone decides the page: 1 or -1 is the axis vector, -2 to -10 are that many rules, and
    // a code in the Laue table is the general formulation. The ranges do not overlap, since the
    // only negative Laue code is -102.
    if (mods == 1 || mods == -1) {
      show_page(kAxisPage);
      for (int k = 0; k < 3; ++k) WGridPutCellReal(kAxisGrid, k + 1, 1, pr.Shift_Axis[static_cast<std::size_t>(k)], kAxisFormat);
    } else if (mods <= -2 && mods >= -kMaxRules) {
      show_page(kRulesPage);
      for (int r = 1; r <= -mods; ++r) {
        for (int k = 0; k < 5; ++k)
          WGridPutCellInteger(kRuleGrid, k + 1, r, pr.Shift_Conditions[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(k)]);
        Put_Grid_Cell_Coded(kRuleGrid, 6, r, pp.V(f, rivano::phase_slot::Peak_Shift_Base + r, q),
                            Get_Code_State(pp.C(f, rivano::phase_slot::Peak_Shift_Base + r, q), &counts), kTermFormat);
      }
    } else if (const Laue_Shift_Class* c = Class_Of(mods)) {
      show_page(kLauePage);
      WDialogPutOption(kLaueList, Item_Of(mods));
      Label_Shift_Coefficients(mods);
      for (std::size_t i = 0; i < c->positions.size(); ++i) {
        const int s = 63 + c->positions[i];
        Put_Grid_Cell_Coded(kLaueGrid, 2 * static_cast<int>(i) + 1, 1, pp.V(f, s, q), Get_Code_State(pp.C(f, s, q), &counts), kTermFormat);
      }
    } else {
      // No model page applies: the model and its data stay as they are unless the user
      // switches the controls on again.
      show_page(kAxisPage);
      // The tabs and the axis grid are disabled even when Sol is set. OK looks at the state of the
      // axis grid, so an untouched dialog keeps ModS.
      WDialogSelect(kShifts);
      WDialogFieldState(kTabs, Field_Disabled);
      WDialogSelect(kAxisPage);
      WDialogFieldState(kAxisGrid, Field_Disabled);
    }
    // This comes after the filling because switch_controls asks which page is in front, and
    // show_page has only just settled that.
    if (ph.Sol == 0) switch_controls(false);
  }
  WDialogSelect(kShifts);

  Dialog_Events ev;
  // Writes a cell back with its own number and a new state. A cell that cannot be read as a number
  // is left alone. The error flag is cleared before the read so that an earlier failure is not
  // taken for this one, and again afterwards so that it does not leak into later checks.
  auto recolour = [&](int grid, int column, int row, const char* state, const char* format) {
    Kit_Clear_Error();
    double v = 0;
    WGridGetCellReal(grid, column, row, v);
    if (Kit_Error() != Err_None) {
      Kit_Clear_Error();
      return;
    }
    Put_Grid_Cell_Coded(grid, column, row, v, state, format);
  };
  // Sets the state of the shift grid and of the page in front only. The axis page has no part here
  // because its columns carry no refine boxes. Nothing reaches the model until OK.
  ev.button = [&](int, int b) {
    if (b != kRefineAll && b != kFixAll) return;
    const char* state = b == kRefineAll ? "refin" : "fixed";
    WDialogSelect(kShifts);
    if (Field_State(kShiftGrid) == Field_Enabled)
      for (int k = 1; k <= 3; ++k) recolour(kShiftGrid, 2 * k - 1, 1, state, kShiftFormat);
    int on = 0;
    WDialogGetCheckBox(kInUse, on);
    const int shown = Dialog_Current_Tab(kTabs);
    if (on && shown == kRulesPage) {
      WDialogSelect(kRulesPage);
      for (int r = 1; r <= kMaxRules; ++r) recolour(kRuleGrid, 6, r, state, kTermFormat);
    } else if (on && shown == kLauePage) {
      WDialogSelect(kLauePage);
      int item = 0;
      WDialogGetMenu(kLaueList, item);
      if (item >= 1 && item <= static_cast<int>(Laue_Classes().size()))
        for (std::size_t i = 0; i < Laue_Classes()[static_cast<std::size_t>(item - 1)].positions.size(); ++i)
          recolour(kLaueGrid, 2 * static_cast<int>(i) + 1, 1, state, kTermFormat);
    }
    WDialogSelect(kShifts);
  };
  // Messages are told apart by dialog as well as by field, since the grids on the pages report
  // under the page's own id. The parent is selected again at the end, whichever branch ran.
  ev.field = [&](const Win_Message& msg) {
    if (msg.win == kShifts && msg.value1 == kInUse && msg.value2 == kInUse) {
      int on = 0;
      WDialogGetCheckBox(kInUse, on);
      switch_controls(on != 0);
    } else if (msg.win == kShifts && msg.value1 == kShiftGrid && msg.value2 == kShiftGrid) {
      Update_Grid_Code_Cell(msg, kShiftGrid, 2, kShiftFormat);
    } else if (msg.win == kRulesPage && msg.value1 == msg.value2) {
      Update_Grid_Code_Cell(msg, kRuleGrid, 7, kTermFormat);
    } else if (msg.win == kLauePage && msg.value1 == kLaueList) {
      int item = 0;
      WDialogGetMenu(kLaueList, item);
      // Only the layout follows the new class; no coefficients are loaded from the model at this
      // point.
      if (item >= 1 && item <= static_cast<int>(Laue_Classes().size()))
        Label_Shift_Coefficients(Laue_Classes()[static_cast<std::size_t>(item - 1)].mods);
    } else if (msg.win == kLauePage && msg.value1 == kLaueGrid) {
      Update_Grid_Code_Cell(msg, kLaueGrid, 2, kTermFormat);
    }
    WDialogSelect(kShifts);
  };
  ev.ok = [&]() {
    // Everything is read before anything is stored: a refused OK leaves the model as it was.
    WDialogSelect(kShifts);
    int on = 0;
    WDialogGetCheckBox(kInUse, on);
    // Switching the shifts off clears only the flag: values, codes, ModS and the rules stay in the
    // model and are shown again when the dialog is next opened.
    if (!on) {
      ph.Sol = 0;
      return true;
    }
    auto refuse = [](const char* text) {
      gemlat::Error_Message(text);
      WDialogSelect(kShifts);
      return false;
    };
    bool ok = true;
    std::array<float, 3> shift{}, shift_code{};
    for (int k = 1; k <= 3; ++k) {
      shift[static_cast<std::size_t>(k - 1)] = Cell_Real_Unless_Unchanged(
          kShiftGrid, 2 * k - 1, 1, pp.V(f, rivano::phase_slot::Shift - 1 + k, q), kShiftFormat, ok);
      shift_code[static_cast<std::size_t>(k - 1)] = pp.C(f, rivano::phase_slot::Shift - 1 + k, q);
      Get_Grid_Code_CheckBox(kShiftGrid, 2 * k, 1, shift_code[static_cast<std::size_t>(k - 1)]);
    }
    if (!ok) return refuse("Some cells are undefined");
    // The page in front decides which model is stored. Filling in the rules and then turning to
    // the axis page before OK stores an axis model, and the typed rules are dropped.
    const int shown = Dialog_Current_Tab(kTabs);
    int new_mods = pr.ModS;
    std::array<float, 4> axis = pr.Shift_Axis;
    std::array<std::array<int, 5>, 10> rules = pr.Shift_Conditions;
    struct Slot {
      int slot;
      float value, code;
    };
    // Rules and Laue coefficients use the same slots from 64 up: rule 1 and D2_200 are both slot
    // 64. Storing one model therefore replaces values of the other.
    std::vector<Slot> slots;
    if (shown == kAxisPage) {
      WDialogSelect(kAxisPage);
      // A disabled grid is the case where no model page applied, and ModS then keeps its value.
      if (Field_State(kAxisGrid) == Field_Enabled) {
        // A new axis model is the sine form; a cosine one (1) stays what it is.
        new_mods = pr.ModS == 1 ? 1 : -1;
        for (int k = 0; k < 3; ++k)
          axis[static_cast<std::size_t>(k)] =
              Cell_Real_Unless_Unchanged(kAxisGrid, k + 1, 1, pr.Shift_Axis[static_cast<std::size_t>(k)], kAxisFormat, ok);
        if (!ok) return refuse("Some cells are undefined in axis vector");
      }
    } else if (shown == kRulesPage) {
      WDialogSelect(kRulesPage);
      int n = 0;
      // Rows are taken from the top until the first one that lacks a number. With rows 1, 2 and 4
      // filled, n ends at 2, so row 4 is ignored and ModS becomes -2.
      for (int r = 1; r <= kMaxRules; ++r) {
        std::array<int, 5> row{};
        bool complete = true;
        for (int k = 0; k < 5 && complete; ++k) {
          Kit_Clear_Error();
          WGridGetCellInteger(kRuleGrid, k + 1, r, row[static_cast<std::size_t>(k)]);
          complete = Kit_Error() == Err_None;
        }
        bool row_ok = true;
        const float v =
            complete ? Cell_Real_Unless_Unchanged(kRuleGrid, 6, r, pp.V(f, rivano::phase_slot::Peak_Shift_Base + r, q),
                                                  kTermFormat, row_ok)
                     : 0.0f;
        Kit_Clear_Error();
        if (!complete || !row_ok) break;
        float code = pp.C(f, rivano::phase_slot::Peak_Shift_Base + r, q);
        Get_Grid_Code_CheckBox(kRuleGrid, 7, r, code);
        rules[static_cast<std::size_t>(r - 1)] = row;
        slots.push_back({63 + r, v, code});
        n = r;
      }
      // A single rule would give ModS = -1, which is the code of the axis model, so at least two
      // are needed.
      if (n < 2) return refuse("Insufficient number of relations");
      new_mods = -n;
    } else if (shown == kLauePage) {
      WDialogSelect(kLauePage);
      int item = 0;
      WDialogGetMenu(kLaueList, item);
      if (item >= 1 && item <= static_cast<int>(Laue_Classes().size())) {
        const Laue_Shift_Class& c = Laue_Classes()[static_cast<std::size_t>(item - 1)];
        new_mods = c.mods;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
          const int s = 63 + c.positions[i];
          const float v = Cell_Real_Unless_Unchanged(kLaueGrid, 2 * static_cast<int>(i) + 1, 1, pp.V(f, s, q), kTermFormat, ok);
          float code = pp.C(f, s, q);
          Get_Grid_Code_CheckBox(kLaueGrid, 2 * static_cast<int>(i) + 2, 1, code);
          slots.push_back({s, v, code});
        }
        if (!ok) return refuse("Some Cells are undefined");
      }
    }
    Kit_Clear_Error();
    ph.Sol = 1;
    // Sol stands on the phase's More line: a phase without one gets it, else the saved
    // file would hold the shift block without the flag that announces it.
    if (ph.More == 0) ph.More = 1;
    for (int k = 1; k <= 3; ++k) {
      pp.V(f, rivano::phase_slot::Shift - 1 + k, q) = shift[static_cast<std::size_t>(k - 1)];
      pp.C(f, rivano::phase_slot::Shift - 1 + k, q) = shift_code[static_cast<std::size_t>(k - 1)];
    }
    pr.ModS = new_mods;
    pr.Shift_Axis = axis;
    pr.Shift_Conditions = rules;
    for (const Slot& s : slots) {
      pp.V(f, s.slot, q) = s.value;
      pp.C(f, s.slot, q) = s.code;
    }
    return true;
  };
  Run_Dialog(kShifts, "dialog_refphapatshifts.htm", ev);
  WDialogSelect(104);
}

}  // namespace cardel
