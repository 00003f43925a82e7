// The microstructure of a phase in a pattern: the formulation of size and strain (Str),
// the strain page (Str1-Str3, the Lorentzian mixing, an axial vector, additional or general
// strain parameters, the quartic form of a Laue class) and the size page (platelets,
// broadening rules, spherical harmonics of a Laue class, generalised size parameters).
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/backend.h"
#include "platform/kit/kit.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace cardel {

namespace {

using namespace kit;

// Edits the microstructure terms of one phase in one pattern through a root dialog with a strain
// page and a size page, each holding tabs of its own. Opening reads Str, Strain_Model and
// Size_Model, which together decide which tabs are on and what the shared parameter slots mean,
// and fills the matching grids. Menu events switch tabs and relabel the class grids from two class
// tables, while the buttons mark the cells on view as refined or fixed. OK reads the chosen pages
// into local copies, refuses when a value is missing, and stores everything at the end. Kit calls
// act on the selected page, so a WDialogSelect has to come before them.
enum : int {
  kMicro = 198, kStrainPage = 210, kSizePage = 134, kAxialPage = 169, kAddPage = 244, kQuarticPage = 269,
  kPlatePage = 205, kRulesPage = 265, kHarmPage = 280, kGenSizePage = 286
};
enum : int {
  kStrList = 1413, kTabs = 1208, kRefineAll = 1342, kFixAll = 1343, kStrGrid = 1385, kXiGrid = 1414, kStrainList = 1310,
  kStrainTabs = 1410, kAxialGrid = 1247, kAddGrid = 1398, kClassList = 1392, kQuarticGrid = 1402, kSizeList = 1255,
  kSizeTabs = 1290, kPlateGrid = 1294, kRuleGrid = 1387, kHarmList = 1393, kHarmGrid = 1391, kGenSizeGrid = 1394
};
// A size model from -2 to -9 stands for that many rules, so this bounds both the rows of the grid
// and the codes accepted. Size_Conditions and the slots from 51 on need room for nine.
constexpr int kMaxSizeRules = 9;
const char* const kStrFormat = "(f10.5)";
const char* const kAxisFormat = "(f8.4)";
const char* const kTermFormat = "(f14.5)";
// The Str value for each item of the formulation menu, in the order of the menu's captions: item
// 4, the quadratic form, is -1 and item 5 is 3.
const int kStrCodes[5] = {0, 1, 2, -1, 3};

// One Laue class of a broadening model. The code is what the phase stores, and count says how many
// labels from the front carry a coefficient; padding labels come after them and take no slot.
struct Laue_Terms {
  const char* text;
  int code;
  std::vector<const char*> labels;   // a blank label: a read-only pair
  int count;
};
// The position in the table is the menu item less one, so a row added or moved shifts the items.
// Codes 7 and 9 are classes here, while under Str 0 the same numbers mean an axial vector and
// additional parameters; a strain code can be read only together with Str.
const std::vector<Laue_Terms>& Strain_Classes() {
  static const std::vector<const char*> l1 = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121",
                                              "S_112", "S_310", "S_301", "S_130", "S_103", "S_013", "S_031"};
  static const std::vector<const char*> lb = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"};
  static const std::vector<const char*> lc = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"};
  static const std::vector<const char*> lo = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"};
  static const std::vector<const char*> lt = {"S_400", "S_004", "S_220", "S_202"};
  static const std::vector<const char*> lr = {"S_400", "S_004", "S_112", "S_211"};
  // Three coefficients and one padding label: the grid gets four pairs with the last one
  // read-only, and only three are loaded or stored.
  static const std::vector<const char*> lh = {"S_400", "S_004", "S_112", " "};
  static const std::vector<const char*> lk = {"S_400", "S_220", " ", " "};
  static const std::vector<Laue_Terms> t = {
      {"-1", 1, l1, 15},   {"1 2/m 1", 2, lb, 9}, {"1 1 2/m", -2, lc, 9}, {"mmm", 3, lo, 6},   {"4/m", 4, lt, 4},
      {"4/mmm", 5, lt, 4}, {"-3R", 6, lr, 4},     {"-3mR", 7, lr, 4},     {"-3", 8, lh, 3},    {"-3m1", 9, lh, 3},
      {"-31m", 10, lh, 3}, {"6/m", 11, lh, 3},    {"6/mmm", 12, lh, 3},   {"m3", 13, lk, 2},   {"m3m", 14, lk, 2}};
  return t;
}
// Classes that share a code share their terms too, as m3 and m3m do with 17, so the stored code
// does not tell them apart.
const std::vector<Laue_Terms>& Size_Classes() {
  static const std::vector<const char*> t1 = {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"};
  static const std::vector<const char*> t2 = {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"};
  static const std::vector<const char*> t3 = {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"};
  static const std::vector<const char*> t4 = {"K00", "K41", "K61", "K62", "K81"};
  static const std::vector<const char*> t6 = {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"};
  static const std::vector<const char*> t7 = {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"};
  static const std::vector<const char*> t9 = {"Y00", "Y20", "Y40", "Y43+", "Y43-"};
  static const std::vector<const char*> t10 = {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"};
  static const std::vector<Laue_Terms> t = {{"-1", 22, t1, 6},    {"2/m", 15, t2, 9},  {"-3mH", 16, t3, 7}, {"m3", 17, t4, 5},
                                            {"m3m", 17, t4, 5},   {"mmm", 18, t6, 6},  {"6/m", 19, t7, 6},  {"6/mmm", 19, t7, 6},
                                            {"-3H", 20, t9, 5},   {"4/m", 21, t10, 8}, {"4/mmm", 21, t10, 8}};
  return t;
}
// The first match wins: in the size table code 17 gives item 4, m3, though item 5 has it as well.
// Without a match the result is null and item is left as it was.
const Laue_Terms* Find_Class(const std::vector<Laue_Terms>& t, int code, int* item = nullptr) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].code == code) {
      if (item) *item = static_cast<int>(i) + 1;
      return &t[i];
    }
  return nullptr;
}
// Menu items count from 1. The blank item that Items puts last lies past the table and gives null,
// which callers take as no class chosen.
const Laue_Terms* Class_Of_Item(const std::vector<Laue_Terms>& t, int item) {
  return item >= 1 && item <= static_cast<int>(t.size()) ? &t[static_cast<std::size_t>(item - 1)] : nullptr;
}
std::vector<std::string> Items(const std::vector<Laue_Terms>& t) {
  std::vector<std::string> v;
  for (const Laue_Terms& c : t) v.emplace_back(c.text);
  v.emplace_back(" ");
  return v;
}

// Value and box columns alternating, labelled by the class; blank labels give read-only pairs.
void Label_Terms(int grid, const Laue_Terms& c) {
  // Term i, counted from 0, has its value in column 2i + 1 and its box in column 2i + 2. Padding
  // terms get two text columns so that this numbering holds for them too.
  std::vector<Grid_Column> cols;
  for (const char* l : c.labels) {
    const bool blank = std::string(l) == " ";
    cols.push_back({.kind = blank ? Col_String : Col_Real, .caption = l, .format = kTermFormat});
    cols.push_back(blank ? Grid_Column{.kind = Col_String} : Refine_Box_Column());
  }
  // The columns come first, then the row and its header, then the cell states, as each step works
  // on what the one before has set up.
  WGridColumns(grid, cols);
  WGridRows(grid, 1);
  WGridLabelRow(grid, 1, "Coefficients");
  for (std::size_t i = 0; i < c.labels.size(); ++i)
    if (std::string(c.labels[i]) == " ") {
      WGridStateCell(grid, 2 * static_cast<int>(i) + 1, 1, Field_Read_Only);
      WGridStateCell(grid, 2 * static_cast<int>(i) + 2, 1, Field_Read_Only);
    }
}

// Both ends are included: 4 to 12 gives nine names, Str4 to Str12.
std::vector<std::string> Numbered(const char* stem, int from, int to) {
  std::vector<std::string> v;
  for (int k = from; k <= to; ++k) v.push_back(stem + std::to_string(k));
  return v;
}
// Gives 0 when the labels cannot be had, which callers treat as a grid with no columns to read or
// mark.
int Columns_Of(int page, int grid) {
  std::vector<std::string> rows, cols;
  return Grid_Labels(page, grid, rows, cols) ? static_cast<int>(cols.size()) : 0;
}
// On page 244: 2 x count columns, "Str4".. for the additional parameters, "Str1".."Str12"
// for the general ones.
void Set_Add_Columns(int count) {
  // Each name takes two columns, so the width alone tells the two layouts apart: 10 for five
  // terms, 24 for twelve. The registered grid has nine names, 18 columns, and matches neither.
  if (Columns_Of(kAddPage, kAddGrid) == 2 * count) return;
  WGridColumns(kAddGrid, Coded_Columns(Numbered("Str", count == 12 ? 1 : 4, count == 12 ? 12 : 3 + count), kTermFormat));
  WGridRows(kAddGrid, 1);
  WGridLabelRow(kAddGrid, 1, "Coefficients");
}

}  // namespace

void Label_Strain_Coefficients(int code) {
  int item = 0;
  // An unknown code leaves the menu and the grid alone. A known one also sets the menu, so that
  // the two agree when the call comes from loading and not from the menu itself.
  const Laue_Terms* c = code == 0 || code == -1 ? nullptr : Find_Class(Strain_Classes(), code, &item);
  if (!c) return;
  WDialogPutOption(kClassList, item);
  Label_Terms(kQuarticGrid, *c);
}

// Relabelling replaces the columns, so a caller that wants stored values in the grid puts them in
// afterwards.
void Label_Size_Harmonics(int code) {
  int item = 0;
  const Laue_Terms* c = Find_Class(Size_Classes(), code, &item);
  if (!c) return;
  WDialogPutOption(kHarmList, item);
  Label_Terms(kHarmGrid, *c);
}

void Register_Size_Strain_Dialogs() {
  // Five whole numbers, then the size in column 6 and its box in column 7. Showing, marking and
  // reading the rules all rely on these positions.
  std::vector<Grid_Column> rule_cols;
  for (int k = 1; k <= 5; ++k) rule_cols.push_back({.kind = Col_Integer_Spinner, .caption = "n" + std::to_string(k), .lo = -999, .hi = 999});
  rule_cols.push_back({.kind = Col_Real, .caption = "Sz", .format = kTermFormat});
  rule_cols.push_back(Refine_Box_Column());
  Add_Dialogs({{.id = kMicro,
                .caption = "Anisotropic Microstructure Information",
                .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "Model:"},
                         {.id = kStrList, .kind = Ctl_Menu,
                          .items = {"Strain/Size parameters according to selected models", "General Strain formulation",
                                    "General Size formulation", "General Size and Strain formulation (Quadratic form)",
                                    "General Size and Strain formulation"},
                          .value = 1},
                         {.id = kTabs, .kind = Ctl_Tab, .pages = {kStrainPage, kSizePage}},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
               {.id = kStrainPage,
                .caption = "Strain",
                .rows = {{.id = 1012, .kind = Ctl_Label, .caption = "Anisotropic strain parameters"},
                         {.id = kStrGrid, .kind = Ctl_Grid, .columns = Coded_Columns({"Str1", "Str2", "Str3"}, kStrFormat), .rows = 1},
                         {.id = 1011, .kind = Ctl_Label, .caption = "Lorentzian strain mixing coefficient"},
                         {.id = kXiGrid, .kind = Ctl_Grid, .columns = Coded_Columns({"XI"}, kTermFormat), .rows = 1},
                         {.id = 1010, .kind = Ctl_Label, .caption = "Model:"},
                         {.id = kStrainList, .kind = Ctl_Menu,
                          .items = {"None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"},
                          .value = 1},
                         {.id = kStrainTabs, .kind = Ctl_Tab, .pages = {kAxialPage, kAddPage, kQuarticPage}}}},
               {.id = kAxialPage,
                .caption = "Axial Vector",
                .rows = {{.id = kAxialGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_Real, .caption = "Ax1", .format = kAxisFormat},
                                      {.kind = Col_Real, .caption = "Ax2", .format = kAxisFormat},
                                      {.kind = Col_Real, .caption = "Ax3", .format = kAxisFormat}},
                          .rows = 1}}},
               {.id = kAddPage,
                .caption = "Additional Parameters",
                .rows = {{.id = kAddGrid, .kind = Ctl_Grid, .columns = Coded_Columns(Numbered("Str", 4, 12), kTermFormat), .rows = 1}}},
               {.id = kQuarticPage,
                .caption = "Broadening model (Quartic form)",
                .rows = {{.id = 1027, .kind = Ctl_Label, .caption = "Laue class:"},
                         {.id = kClassList, .kind = Ctl_Menu, .items = Items(Strain_Classes()), .value = 1},
                         {.id = kQuarticGrid, .kind = Ctl_Grid, .rows = 1}}},
               {.id = kSizePage,
                .caption = "Size",
                .rows = {{.id = 1010, .kind = Ctl_Label, .caption = "Model:"},
                         {.id = kSizeList, .kind = Ctl_Menu,
                          .items = {"None", "Platelets Vector Size", "Rules for Broadening on reflections",
                                    "Anisotropic Lorentzian size broadening (Spherical Harmonic)"},
                          .value = 1},
                         {.id = kSizeTabs, .kind = Ctl_Tab, .pages = {kPlatePage, kRulesPage, kHarmPage, kGenSizePage}}}},
               {.id = kPlatePage,
                .caption = "Platelets Vector",
                .rows = {{.id = kPlateGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_Real, .caption = "V1", .format = kTermFormat},
                                      {.kind = Col_Real, .caption = "V2", .format = kTermFormat},
                                      {.kind = Col_Real, .caption = "V3", .format = kTermFormat}},
                          .rows = 1}}},
               {.id = kRulesPage,
                .caption = "Broadening rules on reflections",
                .rows = {{.id = kRuleGrid, .kind = Ctl_Grid, .columns = rule_cols, .rows = kMaxSizeRules},
                         {.id = 1010, .kind = Ctl_Label, .caption = "n1 H + n2 K + n3 L = n4 N + n5"}}},
               {.id = kHarmPage,
                .caption = "Broadening Size (SH)",
                .rows = {{.id = 1024, .kind = Ctl_Label, .caption = "Laue class:"},
                         {.id = kHarmList, .kind = Ctl_Menu, .items = Items(Size_Classes()), .value = 1},
                         {.id = kHarmGrid, .kind = Ctl_Grid, .rows = 1}}},
               {.id = kGenSizePage,
                .caption = "Generalized Size Parameters",
                .rows = {{.id = kGenSizeGrid, .kind = Ctl_Grid, .columns = Coded_Columns(Numbered("Sz", 1, 6), kTermFormat), .rows = 1}}}});
  Add_Uses({{kMicro, kStrList, Ctl_Menu}, {kMicro, kTabs, Ctl_Tab}, {kMicro, kRefineAll, Ctl_Push_Button},
            {kMicro, kFixAll, Ctl_Push_Button}, {kStrainPage, kStrGrid, Ctl_Grid}, {kStrainPage, kXiGrid, Ctl_Grid},
            {kStrainPage, kStrainList, Ctl_Menu}, {kStrainPage, kStrainTabs, Ctl_Tab}, {kAxialPage, kAxialGrid, Ctl_Grid},
            {kAddPage, kAddGrid, Ctl_Grid}, {kQuarticPage, kClassList, Ctl_Menu}, {kQuarticPage, kQuarticGrid, Ctl_Grid},
            {kSizePage, kSizeList, Ctl_Menu}, {kSizePage, kSizeTabs, Ctl_Tab}, {kPlatePage, kPlateGrid, Ctl_Grid},
            {kRulesPage, kRuleGrid, Ctl_Grid}, {kHarmPage, kHarmList, Ctl_Menu}, {kHarmPage, kHarmGrid, Ctl_Grid},
            {kGenSizePage, kGenSizeGrid, Ctl_Grid}});
}

void Show_Size_Strain_Dialog(int f, int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  // A reference into the model, as is pr below, so nothing may be assigned through either before
  // OK has read every page.
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  rivano::Phase_Profile_Record& pr = rivano::Profile_Of(f);
  auto& pp = m.Phase_Pattern_Parameters;
  const int npr = ph.Pp[static_cast<std::size_t>(q - 1)].Npr;
  const Code_Count_Table counts;
  auto put = [&](int grid, int column, int row, int slot, const char* format) {
    Put_Grid_Cell_Coded(grid, column, row, pp.V(f, slot, q), Get_Code_State(pp.C(f, slot, q), &counts), format);
  };
  // The parent is selected to switch its tab, then the page itself, so that the calls that follow
  // reach the page's own controls.
  auto show = [](int tabs_page, int tabs, int page) {
    WDialogSelect(tabs_page);
    WDialogSetTab(tabs, page);
    WDialogSelect(page);
  };
  WDialogLoad(kMicro);
  WDialogTitle(Phase_Pattern_Title("Size / Strain Information: ", f, q));
  const int str = ph.Str, sm = pr.Strain_Model, sz = pr.Size_Model;
  for (int i = 0; i < 5; ++i)
    if (kStrCodes[i] == str) WDialogPutOption(kStrList, i + 1);

  // The strain page.
  WDialogSelect(kStrainPage);
  WGridLabelRow(kStrGrid, 1, "Coefficients");
  WGridLabelRow(kXiGrid, 1, "Coefficient");
  // Slots 18 to 20 are Str1 to Str3 only in these cases. With Str 1 and a class code they hold the
  // first quartic coefficients, and the grid shows fixed zeros instead.
  const bool str_terms = str == 0 || str == 3 || (str == 1 && sm == 0);
  for (int k = 0; k < 3; ++k) {
    if (str_terms) put(kStrGrid, 2 * k + 1, 1, 18 + k, kStrFormat);
    else Put_Grid_Cell_Coded(kStrGrid, 2 * k + 1, 1, 0.0, "fixed", kStrFormat);
  }
  // The field state set here also records whether the coefficient applies: Refine All, Fix All and
  // OK look at it before they touch the cell for slot 33.
  if ((sm != 0 || str == 1 || str == 3) && npr >= 7) put(kXiGrid, 1, 1, 33, kTermFormat);
  else WDialogFieldState(kXiGrid, Field_Disabled);
  for (int pg : {kAxialPage, kAddPage, kQuarticPage}) WDialogTabState(kStrainTabs, pg, 0);
  WDialogPutOption(kStrainList, 1);
  WDialogSelect(kAxialPage);
  WGridLabelRow(kAxialGrid, 1, "Coefficients");
  const int astr = std::abs(str);
  // Str 2 takes none of the three branches, so the strain menu stays on None with its tabs off.
  if (astr == 0) {
    WDialogSelect(kStrainPage);
    if (sm == 7) {
      WDialogPutOption(kStrainList, 2);
      WDialogTabState(kStrainTabs, kAxialPage, 1);
    } else if (sm >= 9) {
      WDialogPutOption(kStrainList, 3);
      WDialogTabState(kStrainTabs, kAddPage, 1);
    }
    show(kStrainPage, kStrainTabs, sm == 7 || sm < 9 ? kAxialPage : kAddPage);
    WDialogSelect(kAxialPage);
    if (sm == 7)
      for (int k = 0; k < 3; ++k) WGridPutCellReal(kAxialGrid, k + 1, 1, pr.Strain_Axis[static_cast<std::size_t>(k)], kAxisFormat);
    else WDialogFieldState(kAxialGrid, Field_Disabled);
    WDialogSelect(kAddPage);
    // Filled whatever the strain model is, so that choosing the additional parameters later shows
    // the stored values of slots 21 to 25.
    Set_Add_Columns(5);
    for (int k = 0; k < 5; ++k) put(kAddGrid, 2 * k + 1, 1, 21 + k, kTermFormat);
  } else if ((astr == 1 && sm == 0) || str == 3) {
    WDialogSelect(kStrainPage);
    WDialogPutOption(kStrainList, 3);
    WDialogTabCaption(kStrainTabs, kAddPage, "General Parameters");
    WDialogTabState(kStrainTabs, kAddPage, str == 3 ? 0 : 1);
    show(kStrainPage, kStrainTabs, kAddPage);
    // The slots from 21 on now go by the names Str1 to Str12 and reach up to 32.
    Set_Add_Columns(12);
    for (int k = 0; k < 12; ++k) put(kAddGrid, 2 * k + 1, 1, 21 + k, kTermFormat);
  } else if (astr == 1) {
    WDialogSelect(kStrainPage);
    WDialogPutOption(kStrainList, 4);
    WDialogTabState(kStrainTabs, kQuarticPage, 1);
    show(kStrainPage, kStrainTabs, kQuarticPage);
    // Has to come before the values, because it replaces the columns they are put in. The class
    // mmm, code 3, then fills its six terms from slots 18 to 23.
    Label_Strain_Coefficients(sm);
    if (const Laue_Terms* c = Find_Class(Strain_Classes(), sm))
      for (int k = 0; k < c->count; ++k) put(kQuarticGrid, 2 * k + 1, 1, 18 + k, kTermFormat);
  }

  // The size page.
  const bool gen_size = str == -1 || str == 2 || str == 3;
  WDialogSelect(kSizePage);
  for (int pg : {kPlatePage, kRulesPage, kHarmPage, kGenSizePage}) WDialogTabState(kSizeTabs, pg, 0);
  WDialogPutOption(kSizeList, 1);
  if (gen_size) WDialogTabState(kSizeTabs, kGenSizePage, 1);
  // The code's range decides the model: -2 to -9 is that many rules, 1 or -1 a vector, 15 to 22 a
  // class of harmonics. Other codes leave the menu on None.
  if (sz <= -2 && sz >= -kMaxSizeRules) {
    WDialogTabState(kSizeTabs, kRulesPage, 1);
    WDialogPutOption(kSizeList, 3);
  } else if (sz == 1 || sz == -1) {
    WDialogTabState(kSizeTabs, kPlatePage, 1);
    WDialogPutOption(kSizeList, 2);
  } else if (sz >= 15 && sz <= 22) {
    WDialogTabState(kSizeTabs, kHarmPage, 1);
    WDialogPutOption(kSizeList, 4);
  }
  WDialogSelect(kPlatePage);
  WGridLabelRow(kPlateGrid, 1, "Coefficients");
  WDialogSelect(kGenSizePage);
  WGridLabelRow(kGenSizeGrid, 1, "Coefficients");
  if (gen_size) {
    show(kSizePage, kSizeTabs, kGenSizePage);
    for (int k = 0; k < 6; ++k) put(kGenSizeGrid, 2 * k + 1, 1, 51 + k, kTermFormat);
  }
  if (sz <= -2 && sz >= -kMaxSizeRules) {
    show(kSizePage, kSizeTabs, kRulesPage);
    // Three rules are stored as -3, so -sz is the number of rows. Rule r has its numbers in entry
    // r - 1 and its size in slot 50 + r.
    for (int r = 1; r <= -sz; ++r) {
      const auto& n = pr.Size_Conditions[static_cast<std::size_t>(r - 1)].n;
      // The stored numbers are floats and are shown rounded; OK rounds them in the same way before
      // it compares.
      for (int k = 0; k < 5; ++k)
        WGridPutCellInteger(kRuleGrid, k + 1, r, static_cast<int>(std::lround(n[static_cast<std::size_t>(k)])));
      put(kRuleGrid, 6, r, 50 + r, kTermFormat);
    }
  } else if (sz == 1 || sz == -1) {
    show(kSizePage, kSizeTabs, kPlatePage);
    for (int k = 0; k < 3; ++k) WGridPutCellReal(kPlateGrid, k + 1, 1, pr.Size_Axis[static_cast<std::size_t>(k)], kTermFormat);
  } else if (sz >= 15 && sz <= 22) {
    show(kSizePage, kSizeTabs, kHarmPage);
    Label_Size_Harmonics(sz);
    if (const Laue_Terms* c = Find_Class(Size_Classes(), sz))
      for (int k = 0; k < c->count; ++k) put(kHarmGrid, 2 * k + 1, 1, 51 + k, kTermFormat);
  } else {
    show(kSizePage, kSizeTabs, kPlatePage);
    WDialogFieldState(kPlateGrid, Field_Disabled);
  }
  WDialogSelect(kMicro);

  Dialog_Events ev;
  // Writes a cell's own present value back with a new state, so edits not yet stored survive. A
  // cell that is blank or does not read as a number is skipped.
  auto recolour = [&](int page, int grid, int column, const char* state, const char* format, int row = 1) {
    WDialogSelect(page);
    Kit_Clear_Error();
    double v = 0;
    WGridGetCellReal(grid, column, row, v);
    std::string text;
    WGridGetCellString(grid, column, row, text);
    const bool bad = Kit_Error() != Err_None || text.find_first_not_of(' ') == std::string::npos;
    Kit_Clear_Error();
    if (!bad) Put_Grid_Cell_Coded(grid, column, row, v, state, format);
  };
  auto recolour_all = [&](int page, int grid, const char* state) {
    // Values stand in the odd columns, each with its box to the right, so the loop steps by two
    // and ends before the last box.
    for (int c = 1; c < Columns_Of(page, grid); c += 2) recolour(page, grid, c, state, kStrFormat);
  };
  ev.button = [&](int, int b) {
    if (b != kRefineAll && b != kFixAll) return;
    const char* state = b == kRefineAll ? "refin" : "fixed";
    WDialogSelect(kMicro);
    // Only what is on view is marked: on the strain page Str1 to Str3, the mixing coefficient and
    // the open inner tab, on the size page the open inner tab. The other page keeps its states.
    if (Dialog_Current_Tab(kTabs) == kStrainPage) {
      recolour_all(kStrainPage, kStrGrid, state);
      WDialogSelect(kStrainPage);
      if (Field_State(kXiGrid) == Field_Enabled) recolour(kStrainPage, kXiGrid, 1, state, kStrFormat);
      WDialogSelect(kStrainPage);
      const int shown = Dialog_Current_Tab(kStrainTabs);
      if (shown == kAddPage) recolour_all(kAddPage, kAddGrid, state);
      if (shown == kQuarticPage) recolour_all(kQuarticPage, kQuarticGrid, state);
    } else {
      WDialogSelect(kSizePage);
      const int shown = Dialog_Current_Tab(kSizeTabs);
      // Rows without a size are passed over by recolour, so the loop can run over all nine.
      if (shown == kRulesPage)
        for (int r = 1; r <= kMaxSizeRules; ++r) recolour(kRulesPage, kRuleGrid, 6, state, kStrFormat, r);
      if (shown == kHarmPage) recolour_all(kHarmPage, kHarmGrid, state);
      if (shown == kGenSizePage) recolour_all(kGenSizePage, kGenSizeGrid, state);
    }
    WDialogSelect(kMicro);
  };
  auto only_tab = [](int page, int tabs, std::initializer_list<int> pages, int on) {
    // With on = 0 every listed tab goes off and no tab is brought forward, which leaves the caller
    // to pick the page.
    WDialogSelect(page);
    for (int pg : pages) WDialogTabState(tabs, pg, pg == on ? 1 : 0);
    if (on) WDialogSetTab(tabs, on);
  };
  ev.field = [&](const Win_Message& msg) {
    // Every branch below acts only when both values of the message name the same control.
    const bool same = msg.value1 == msg.value2;
    int item = 0;
    if (msg.win == kMicro && msg.value1 == kStrList && same) {
      WDialogGetMenu(kStrList, item);
      WDialogSelect(kSizePage);
      // Items 3, 4 and 5 are Str 2, -1 and 3, the same set as gen_size at opening and the test on
      // new_str in OK. The three have to change together.
      WDialogTabState(kSizeTabs, kGenSizePage, item >= 3 ? 1 : 0);
    } else if (msg.win == kStrainPage && msg.value1 == kStrainList && same) {
      WDialogGetMenu(kStrainList, item);
      // Indexed by menu item, with entry 0 as filler. None shares the axial page, whose grid is
      // then disabled.
      const int pages[5] = {0, kAxialPage, kAxialPage, kAddPage, kQuarticPage};
      if (item < 1 || item > 4) return;
      only_tab(kStrainPage, kStrainTabs, {kAxialPage, kAddPage, kQuarticPage}, item == 1 ? 0 : pages[item]);
      if (item == 1) WDialogSetTab(kStrainTabs, kAxialPage);
      WDialogSelect(pages[item]);
      if (item <= 2) WDialogFieldState(kAxialGrid, item == 2 ? Field_Enabled : Field_Disabled);
      if (item == 3) WDialogFieldState(kAddGrid, Field_Enabled);
      if (item == 4) {
        WDialogFieldState(kClassList, Field_Enabled);
        WDialogFieldState(kQuarticGrid, Field_Enabled);
        int cls = 0;
        WDialogGetMenu(kClassList, cls);
        // The blank class gives null, and the grid then keeps its present columns.
        if (const Laue_Terms* c = Class_Of_Item(Strain_Classes(), cls)) Label_Strain_Coefficients(c->code);
      }
    } else if (msg.win == kQuarticPage && msg.value1 == kClassList && same) {
      WDialogGetMenu(kClassList, item);
      if (const Laue_Terms* c = Class_Of_Item(Strain_Classes(), item)) Label_Strain_Coefficients(c->code);
    } else if (msg.win == kSizePage && msg.value1 == kSizeList && same) {
      WDialogGetMenu(kSizeList, item);
      const int pages[5] = {0, kPlatePage, kPlatePage, kRulesPage, kHarmPage};
      if (item < 1 || item > 4) return;
      WDialogSelect(kSizePage);
      // The generalised size tab is not in this list, as it follows the formulation menu and not
      // this one.
      for (int pg : {kPlatePage, kRulesPage, kHarmPage}) WDialogTabState(kSizeTabs, pg, item > 1 && pg == pages[item] ? 1 : 0);
      WDialogSetTab(kSizeTabs, pages[item]);
      WDialogSelect(pages[item]);
      if (item <= 2) WDialogFieldState(kPlateGrid, item == 2 ? Field_Enabled : Field_Disabled);
      if (item == 3) WDialogFieldState(kRuleGrid, Field_Enabled);
      if (item == 4) {
        WDialogFieldState(kHarmList, Field_Enabled);
        WDialogFieldState(kHarmGrid, Field_Enabled);
        int cls = 0;
        WDialogGetMenu(kHarmList, cls);
        if (const Laue_Terms* c = Class_Of_Item(Size_Classes(), cls)) Label_Size_Harmonics(c->code);
      }
    } else if (msg.win == kHarmPage && msg.value1 == kHarmList && same) {
      WDialogGetMenu(kHarmList, item);
      if (const Laue_Terms* c = Class_Of_Item(Size_Classes(), item)) Label_Size_Harmonics(c->code);
    } else if (same && (msg.value1 == kStrGrid || msg.value1 == kXiGrid || msg.value1 == kAddGrid || msg.value1 == kQuarticGrid ||
                        msg.value1 == kHarmGrid || msg.value1 == kGenSizeGrid)) {
      Update_Grid_Code_Cell(msg, msg.value1, 2, "(f12.5)");
    } else if (same && msg.value1 == kRuleGrid) {
      Update_Grid_Code_Cell(msg, kRuleGrid, 7, "(f12.5)");
    }
    WDialogSelect(kMicro);
  };
  ev.ok = [&]() {
    // Every page is read before anything is stored: a refused OK leaves the model as it was.
    struct Slot {
      int slot;
      float value, code;
    };
    std::vector<Slot> slots;
    bool ok = true;
    // Shows the reason, selects the root dialog again and gives false, so that each check can
    // refuse in a single return.
    auto refuse = [](const char* text) {
      gemlat::Error_Message(text);
      WDialogSelect(kMicro);
      return false;
    };
    auto read = [&](int page, int grid, int column, int slot, const char* format, int row = 1) {
      WDialogSelect(page);
      // The model's value goes in for comparison, so a cell that still shows it keeps all its
      // digits. A failed read shows in ok, which callers test after a whole group of cells.
      const float v = Cell_Real_Unless_Unchanged(grid, column, row, pp.V(f, slot, q), format, ok);
      float code = pp.C(f, slot, q);
      Get_Grid_Code_CheckBox(grid, column + 1, row, code);
      slots.push_back({slot, v, code});
    };
    WDialogSelect(kMicro);
    int item = 0;
    WDialogGetMenu(kStrList, item);
    // Decides below which terms are read and stored, since the formulation may have changed after
    // the pages were filled. An item outside 1 to 5 keeps the old Str.
    const int new_str = item >= 1 && item <= 5 ? kStrCodes[item - 1] : str;
    // Str1-Str3 are held and stored at the end when the formulation has them.
    std::vector<Slot> held;
    WDialogSelect(kStrainPage);
    for (int k = 0; k < 3; ++k) {
      // The grid showed zeros where Str1 to Str3 did not apply, so the comparison there must be
      // with 0 and not with what the slots hold for another model.
      const float shown = str_terms ? pp.V(f, rivano::phase_slot::Strain + k, q) : 0.0f;
      float v = Cell_Real_Unless_Unchanged(kStrGrid, 2 * k + 1, 1, shown, kStrFormat, ok);
      if (str_terms && v == shown) v = pp.V(f, rivano::phase_slot::Strain + k, q);
      float code = str_terms ? pp.C(f, rivano::phase_slot::Strain + k, q) : 0.0f;
      Get_Grid_Code_CheckBox(kStrGrid, 2 * k + 2, 1, code);
      held.push_back({18 + k, v, code});
    }
    if (!ok) return refuse("Undefined Values parameters");
    WDialogSelect(kStrainPage);
    if (Field_State(kXiGrid) == Field_Enabled) {
      read(kStrainPage, kXiGrid, 1, 33, kTermFormat);
      if (!ok) return refuse("Lorentzian Strain mixing is undefined");
    }
    WDialogSelect(kStrainPage);
    WDialogGetMenu(kStrainList, item);
    // Stays as it was if the blank class is chosen, and then no quartic cell is read.
    int new_sm = sm;
    std::array<float, 4> axis = pr.Strain_Axis;
    if (item == 1) {
      new_sm = 0;
    } else if (item == 2) {
      new_sm = 7;
      WDialogSelect(kAxialPage);
      for (int k = 0; k < 3; ++k)
        axis[static_cast<std::size_t>(k)] =
            Cell_Real_Unless_Unchanged(kAxialGrid, k + 1, 1, pr.Strain_Axis[static_cast<std::size_t>(k)], kAxisFormat, ok);
      if (!ok) return refuse("Axial vector is undefined");
    } else if (item == 3) {
      // Code 9 stands for the five additional terms under Str 0. With another Str the same menu
      // item means twelve general terms and a model code of 0.
      new_sm = new_str != 0 ? 0 : 9;
      const int n = new_str != 0 ? 12 : 5;
      // The grid must be wide enough before its cells are read: 10 columns for five terms, 24 for
      // twelve.
      if (Columns_Of(kAddPage, kAddGrid) < 2 * n) return refuse("Additional Strain Parameters are undefined");
      for (int k = 0; k < n; ++k) read(kAddPage, kAddGrid, 2 * k + 1, 21 + k, kTermFormat);
      if (!ok) return refuse("Additional Strain Parameters are undefined");
    } else if (item == 4) {
      WDialogSelect(kQuarticPage);
      int cls = 0;
      WDialogGetMenu(kClassList, cls);
      if (const Laue_Terms* c = Class_Of_Item(Strain_Classes(), cls)) {
        // The class's code is stored, not its menu item. For 4/m, item 5, that is 4, with four
        // coefficients read into slots 18 to 21.
        new_sm = c->code;
        for (int k = 0; k < c->count; ++k) read(kQuarticPage, kQuarticGrid, 2 * k + 1, 18 + k, kTermFormat);
        if (!ok) return refuse("Broadening model was not completely filled");
      }
    }
    // With Str 1 and a class code the condition fails, and the quartic coefficients keep slots 18
    // to 20. Otherwise Str1 to Str3 go there, after the terms read so far, and so have the last
    // word.
    if (new_str == 0 || new_str == 3 || (new_str == 1 && new_sm == 0)) slots.insert(slots.end(), held.begin(), held.end());

    // The size page.
    WDialogSelect(kSizePage);
    WDialogGetMenu(kSizeList, item);
    int new_sz = sz;
    std::array<float, 4> plate = pr.Size_Axis;
    // A copy, because a list that is refused further down must not leave half-changed rules in the
    // model.
    auto rules = pr.Size_Conditions;
    if (item == 1) {
      new_sz = 0;
    } else if (item == 2) {
      // A new vector model is platelets (1); a needle one (-1) stays what it is.
      new_sz = sz == -1 ? -1 : 1;
      WDialogSelect(kPlatePage);
      for (int k = 0; k < 3; ++k)
        plate[static_cast<std::size_t>(k)] =
            Cell_Real_Unless_Unchanged(kPlateGrid, k + 1, 1, pr.Size_Axis[static_cast<std::size_t>(k)], kTermFormat, ok);
      if (!ok) return refuse("Platelets vector is undefined");
    } else if (item == 3) {
      WDialogSelect(kRulesPage);
      int n = 0;
      std::vector<Slot> rule_slots;
      // Rules are taken from the top down to the first row with a missing number or size. With
      // rows 1 to 3 and 5 filled, three rules are kept and row 5 is ignored.
      for (int r = 1; r <= kMaxSizeRules; ++r) {
        std::array<int, 5> row{};
        bool complete = true;
        for (int k = 0; k < 5 && complete; ++k) {
          Kit_Clear_Error();
          WGridGetCellInteger(kRuleGrid, k + 1, r, row[static_cast<std::size_t>(k)]);
          complete = Kit_Error() == Err_None;
        }
        Kit_Clear_Error();
        // Kept apart from ok: a missing size ends the list of rules and does not by itself refuse
        // the dialog.
        bool row_ok = true;
        const float v = complete
                            ? Cell_Real_Unless_Unchanged(kRuleGrid, 6, r, pp.V(f, rivano::phase_slot::Size_Base + r, q),
                                                         kTermFormat, row_ok)
                            : 0.0f;
        if (!complete || !row_ok) break;
        float code = pp.C(f, rivano::phase_slot::Size_Base + r, q);
        Get_Grid_Code_CheckBox(kRuleGrid, 7, r, code);
        // A stored 0.4 is shown as 0 and stays 0.4 unless another number is typed. Rows past the
        // old number of rules had no stored numbers on show, so they take what was typed.
        auto& line = rules[static_cast<std::size_t>(r - 1)];
        // A whole number shown as it was keeps the stored value.
        for (int k = 0; k < 5; ++k)
          if (std::lround(line.n[static_cast<std::size_t>(k)]) != row[static_cast<std::size_t>(k)] || r > -sz)
            line.n[static_cast<std::size_t>(k)] = static_cast<float>(row[static_cast<std::size_t>(k)]);
        rule_slots.push_back({50 + r, v, code});
        n = r;
      }
      // A single rule would be coded as -1, which already means a vector model.
      if (n < 2) return refuse("Incorrect number of rules");
      new_sz = -n;
      slots.insert(slots.end(), rule_slots.begin(), rule_slots.end());
    } else if (item == 4) {
      WDialogSelect(kHarmPage);
      int cls = 0;
      WDialogGetMenu(kHarmList, cls);
      if (const Laue_Terms* c = Class_Of_Item(Size_Classes(), cls)) {
        new_sz = c->code;
        for (int k = 0; k < c->count; ++k) read(kHarmPage, kHarmGrid, 2 * k + 1, 51 + k, kTermFormat);
        if (!ok) return refuse("Broadening Spherical Model are undefined");
      }
    }
    // These entries come last and slots are stored in list order. Where rules or harmonics were
    // read for slots 51 to 56 as well, the generalised terms are the ones that stay.
    if (new_str == -1 || new_str == 2 || new_str == 3) {
      for (int k = 0; k < 6; ++k) read(kGenSizePage, kGenSizeGrid, 2 * k + 1, 51 + k, kTermFormat);
      if (!ok) return refuse("Generalized Size Parameters undefined");
    }
    // No check can refuse from here on, so the model codes change together with the slots whose
    // meaning they set.
    ph.Str = new_str;
    pr.Strain_Model = new_sm;
    pr.Strain_Axis = axis;
    pr.Size_Model = new_sz;
    pr.Size_Axis = plate;
    pr.Size_Conditions = rules;
    for (const Slot& s : slots) {
      pp.V(f, s.slot, q) = s.value;
      pp.C(f, s.slot, q) = s.code;
    }
    return true;
  };
  Run_Dialog(kMicro, "dialog_refphapatmicrostruct.htm", ev);
  // Dialog 104 is selected on every return from the dialog, as nothing here depends on how it was
  // closed.
  WDialogSelect(104);
}

}  // namespace cardel
