// The Restraints dialog: range limits of refined parameters, linear restraints among them,
// and the soft distance, angle and moment restraints of every phase (the phase spinner
// turns the three pages to another phase; what was typed for a phase is kept meanwhile).
// OK checks every page before it stores any.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/restraints/constraints.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "editor/restraints/restraints_dialogs.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"

namespace cardel {

namespace {

using namespace kit;

// Every control id is matched to its page: `kPhase` and `kPhaseName` appear on the distance, angle
// and moment pages alike, so a call on them reaches the copy on whichever page was selected last.
enum : int { kRestraints = 139, kLimitsPage = 294, kLinearPage = 296, kDistPage = 297, kAnglePage = 311, kMomentPage = 312 };
enum : int {
  kTabs = 1508, kLimitCount = 1214, kLimitGrid = 1215, kLinearCount = 1371, kLinearGrid = 1427, kPhase = 1507,
  kPhaseName = 1254, kDistCount = 1256, kDistGrid = 1320, kAngleCount = 1257, kAngleGrid = 1319, kMomentCount = 1258,
  kMomentGrid = 1261,
};
// Caps the rows of the limits, distance, angle and moment grids. The linear page has its own cap,
// `N_LINC`.
constexpr int kMaxRows = 100;

// The position in this list is what the menu cells hold, counted from 1: entry 1 is blank, entries
// 2 and 27 are headings, 3 to 26 are the 24 non-hexagonal operators and 28 to 39 the 12 hexagonal
// ones. Adding, removing or moving a line shifts these positions, so `Entry_Of_Code` and
// `Code_Of_Entry` must change with it.
const std::vector<std::string>& Rotations() {
  static const std::vector<std::string> r = {
      " ", "Non-Hexagonal Frames", "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)",
      "(-z,-x, y)", "(-z, x,-y)", "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)", "( y, x,-z)", "(-y,-x,-z)",
      "( y,-x, z)", "(-y, x, z)", "( x, z,-y)", "(-x, z, y)", "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)",
      "(-z, y, x)", "(-z,-y,-x)", "Hexagonal Frames", "( x,    y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x   ,   -y, z)",
      "(   y,-x+y, z)", "( x-y, x  , z)", "(    y, x  ,-z)", "( x-y,   -y,-z)", "(-x   ,-x+y,-z)", "(   -y,-x   ,-z)",
      "(-x+y,   y,-z)", "( x   , x-y,-z)"};
  return r;
}
// Menu entry of a rotation code and back (0: no rotation).
int Entry_Of_Code(int code) {
  // The sign is dropped here because the callers show it in the separate "C" check box. Code -7
  // gives entry 9, "(-z,-x, y)", with the box ticked; code 25 gives entry 28, one further along
  // because the hexagonal heading sits between.
  const int a = std::abs(code);
  if (a >= 1 && a <= 24) return a + 2;
  if (a >= 25 && a <= 36) return a + 3;
  return 1;
}
// The blank entry and both headings give 0, which `read_phase` refuses, so a heading can't be
// stored as an operator. Entry 28 gives 25, the inverse of `Entry_Of_Code`; the result is never
// negative, and the caller puts the sign back from the check box.
int Code_Of_Entry(int entry) {
  if (entry >= 3 && entry <= 26) return entry - 2;
  if (entry >= 28 && entry <= 39) return entry - 3;
  return 0;
}

std::string Translation_Text(const std::array<float, 3>& t, int width, int decimals) {
  std::string s;
  char b[32];
  for (float v : t) {
    std::snprintf(b, sizeof b, "%*.*f", width, decimals, static_cast<double>(v));
    s += b;
  }
  return ftext::Trimmed_Both(s);
}
// Blank text counts as a zero translation, not as an error. Otherwise exactly three numbers
// separated by white space are needed: "0.5 0 0.5" is taken, "0.5 0.5" is refused. The numbers are
// collected in `v` first, so `t` keeps its old value when the text is refused.
bool Parse_Translation(const std::string& text, std::array<float, 3>& t) {
  if (ftext::Trimmed_Both(text).empty()) {
    t = {0, 0, 0};
    return true;
  }
  std::istringstream in(text);
  std::vector<double> v;
  for (std::string w; in >> w;) {
    double d = 0;
    if (!Parse_Real(w, d)) return false;
    v.push_back(d);
  }
  if (v.size() != 3) return false;
  for (int i = 0; i < 3; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(v[static_cast<std::size_t>(i)]);
  return true;
}

// After the four fixed columns each coefficient takes a pair: coefficient k is in column 3 + 2k
// and its variable in 4 + 2k, so k = 1 uses columns 5 and 6 and k = 10 uses 23 and 24. Filling,
// locking and reading the grid all repeat this arithmetic.
std::vector<Grid_Column> Linear_Columns(const std::vector<std::string>& menu) {
  std::vector<Grid_Column> c = {{.kind = Col_String, .caption = "Name"}, {.kind = Col_Integer_Spinner, .caption = "N. Coeff", .lo = 0, .hi = 10},
                                {.kind = Col_Real, .caption = "Value", .format = "(f10.5)"}, {.kind = Col_Real, .caption = "Sigma", .format = "(f10.5)"}};
  for (int k = 1; k <= 10; ++k) {
    c.push_back({.kind = Col_Real, .caption = "Coeff " + std::to_string(k), .format = "(f10.5)"});
    c.push_back({.kind = Col_Menu, .caption = "Variable " + std::to_string(k), .items = menu});
  }
  return c;
}

// The column order is fixed by the code that fills and reads the grid by number: 1 variable, 2
// low, 3 high, 4 step, 5 BP.
std::vector<Grid_Column> Limit_Columns(const std::vector<std::string>& menu) {
  return {{.kind = Col_Menu, .caption = "Variable", .items = menu}, {.kind = Col_Real, .caption = "Low Limit", .format = "(f10.5)"},
          {.kind = Col_Real, .caption = "High Limit", .format = "(f10.5)"}, {.kind = Col_Real, .caption = "Step", .format = "(f10.5)"},
          {.kind = Col_Check_Box, .caption = "BP"}};
}

}  // namespace

// The variable menus are registered with just a blank entry, because the parameter names depend on
// the model; `Show_Restraints_Dialog` sets the columns again with the real menu each time it runs.
// The phase spinner's upper bound of 16 is likewise narrowed later, to the number of phases
// present.
void Register_Restraints_Dialogs() {
  // Builds the rows shared by the three phase pages; just the count control, its caption and the
  // grid differ. Giving the spinner the same id on each page lets `fill_phase` update all three in
  // one loop.
  auto phase_rows = [](int count_id, const char* count_caption, int grid, std::vector<Grid_Column> cols) {
    return std::vector<Control_Row>{{.id = 1001, .kind = Ctl_Label, .caption = "Phase:"},
                                    {.id = kPhase, .kind = Ctl_Integer_Spinner, .lo = 1, .hi = 16, .value = 1},
                                    {.id = kPhaseName, .kind = Ctl_Label, .caption = ""},
                                    {.id = 1002, .kind = Ctl_Label, .caption = count_caption},
                                    {.id = count_id, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                                    {.id = grid, .kind = Ctl_Grid, .columns = std::move(cols)}};
  };
  Add_Dialogs({
      {.id = kRestraints,
       .caption = "Restraints Information",
       .rows = {{.id = kTabs, .kind = Ctl_Tab, .pages = {kLimitsPage, kLinearPage, kDistPage, kAnglePage, kMomentPage}},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
      {.id = kLimitsPage,
       .caption = "Range Limits  Relations",
       .rows = {{.id = 1003, .kind = Ctl_Label, .caption = "Number of  Range Limiting relations:"},
                {.id = kLimitCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                {.id = kLimitGrid, .kind = Ctl_Grid,
                 .columns = Limit_Columns({" "})}}},
      {.id = kLinearPage,
       .caption = "Linear Restraints Relations",
       .rows = {{.id = 1004, .kind = Ctl_Label, .caption = "Number of linear restrains:"},
                {.id = kLinearCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = rivano::lim::N_LINC},
                {.id = kLinearGrid, .kind = Ctl_Grid, .columns = Linear_Columns({" "})}}},
      {.id = kDistPage,
       .caption = "Atoms distance restraints",
       .rows = phase_rows(kDistCount, "Number of Distance Restraints:", kDistGrid,
                          {{.kind = Col_String, .caption = "Atom #1"}, {.kind = Col_String, .caption = "Atom #2"},
                           {.kind = Col_Menu, .caption = "Rotation Part #2", .items = Rotations()}, {.kind = Col_Check_Box, .caption = "C"},
                           {.kind = Col_String, .caption = "Translation #2"}, {.kind = Col_Real, .caption = "Distance", .format = "(f8.4)"},
                           {.kind = Col_Real, .caption = "Sigma", .format = "(f8.4)"}})},
      {.id = kAnglePage,
       .caption = "Atoms angle restraints",
       .rows = phase_rows(kAngleCount, "Number of Angle Restraints:", kAngleGrid,
                          {{.kind = Col_String, .caption = "Atom #1"}, {.kind = Col_String, .caption = "Atom #2"},
                           {.kind = Col_String, .caption = "Atom #3"},
                           {.kind = Col_Menu, .caption = "Rotation Part #2", .items = Rotations()}, {.kind = Col_Check_Box, .caption = "C"},
                           {.kind = Col_Menu, .caption = "Rotation Part #3", .items = Rotations()}, {.kind = Col_Check_Box, .caption = "C"},
                           {.kind = Col_String, .caption = "Translation #2"}, {.kind = Col_String, .caption = "Translation #3"},
                           {.kind = Col_Real, .caption = "Angle", .format = "(f8.4)"}, {.kind = Col_Real, .caption = "Sigma", .format = "(f8.4)"}})},
      {.id = kMomentPage,
       .caption = "Magnetic moments restraints",
       .rows = phase_rows(kMomentCount, "Number of Magnetic Moment Restraints:", kMomentGrid,
                          {{.kind = Col_String, .caption = "Atom"}, {.kind = Col_Real, .caption = "Moment", .format = "(f8.5)"},
                           {.kind = Col_Real, .caption = "Sigma", .format = "(f8.5)"}})},
  });
  Add_Uses({{kRestraints, kTabs, Ctl_Tab}, {kLimitsPage, kLimitCount, Ctl_Integer_Spinner}, {kLimitsPage, kLimitGrid, Ctl_Grid}, {kLinearPage, kLinearCount, Ctl_Integer_Spinner},
            {kLinearPage, kLinearGrid, Ctl_Grid}, {kDistPage, kPhase, Ctl_Integer_Spinner}, {kDistPage, kDistCount, Ctl_Integer_Spinner},
            {kDistPage, kDistGrid, Ctl_Grid}, {kAnglePage, kAngleCount, Ctl_Integer_Spinner}, {kAnglePage, kAngleGrid, Ctl_Grid},
            {kMomentPage, kMomentCount, Ctl_Integer_Spinner}, {kMomentPage, kMomentGrid, Ctl_Grid}});
}

// Fills the pages from the model, runs the dialog and writes back in the `ok` handler. The
// handlers are lambdas that capture this function's locals by reference, so `work`, `numbers`,
// `ili0` and `phase` carry the dialog's state and must outlive `Run_Dialog`.
void Show_Restraints_Dialog() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  rivano::Run_Tail& tail = rivano::Restraints_Tail().Tail;
  // The clamp keeps later indexing by phase within `NPHT` and turns a negative count into no
  // phases at all.
  const int nph = std::clamp(h.Nph, 0, rivano::lim::NPHT);
  // The parameter menu: a blank entry, then one name per parameter number (the first item
  // that holds it).
  std::vector<std::string> menu = {" "};
  // `numbers` runs parallel to `menu`: the two must grow together, since a chosen entry e is
  // turned into a parameter number by `numbers[e - 1]`. The leading 0 stands beside the blank
  // entry.
  std::vector<int> numbers = {0};
  for (const Coded_Item& it : All_Coded_Items()) {
    // The parameter number is the whole part of the code's magnitude divided by ten: 121.0 and
    // -121.0 both give 12. Codes below 10 in magnitude give 0 and are left out of the menu.
    const int n = static_cast<int>(std::fabs(*it.code) / 10.0f);
    if (n <= 0 || std::find(numbers.begin(), numbers.end(), n) != numbers.end()) continue;
    menu.push_back(it.name);
    numbers.push_back(n);
  }
  // Turns a parameter number into a menu entry counted from 1. With `numbers` = {0, 7, 12}, number
  // 12 gives entry 3, while 5 is not listed and gives 1, the blank entry. Callers therefore read 1
  // as "no item holds this number".
  auto entry_of_number = [&](int n) {
    for (std::size_t i = 1; i < numbers.size(); ++i)
      if (numbers[i] == n) return static_cast<int>(i) + 1;
    return 1;
  };
  // Working copies of every phase's restraints: the pages show one phase at a time.
  std::vector<rivano::Phase_Restraints> work(static_cast<std::size_t>(nph));
  // Phase p lives at index p - 1. Page turns change just these copies; `Restraints_Of` receives
  // them back in `ok`, once every check has passed.
  for (int p = 1; p <= nph; ++p) work[static_cast<std::size_t>(p - 1)] = rivano::Restraints_Of(p);
  WDialogLoad(kRestraints);
  // Range limits: one row per limits line, the parameter chosen by name from the menu,
  // its limits, the step (negative: the parameter starts from a random value in a
  // simulated-annealing run) and the boundary condition.
  auto& par = rivano::Dims().Arrays.Refinable_Parameters;
  const int maxp = rivano::Dims().Dimension_Limits.MaxPARAM;
  // The limits page works only when all of these arrays are allocated. Otherwise the count is held
  // at 0 with its spinner disabled, and `ok` leaves `Nre` and the arrays untouched.
  const bool limits_held = par.ILI.Allocated() && par.VLIM1.Allocated() && par.VLIM2.Allocated() && par.DVX.Allocated() &&
                           par.VX.Allocated() && par.JPOUT.Allocated() && par.NAMPAR.Allocated() && par.NUMPAR.Allocated();
  const int nre0 = limits_held ? std::clamp(h.Nre, 0, maxp) : 0;
  const int max_limits = limits_held ? std::min(kMaxRows, maxp) : 0;
  // Remembers which parameter each row named on opening, indexed from 1 with slot 0 unused. On OK
  // it tells a row that still names the same parameter from one turned to another.
  std::vector<int> ili0(static_cast<std::size_t>(nre0) + 1, 0);
  WDialogSelect(kLimitsPage);
  WDialogColour(kLimitCount, -1, 65535);
  WDialogRangeInteger(kLimitCount, 0, max_limits);
  const std::vector<Grid_Column> limit_cols = Limit_Columns(menu);
  WGridColumns(kLimitGrid, limit_cols);
  auto limit_rows = [&](int n) {
    // The old row count has to be taken before `WGridRows` changes it. Going from 3 rows to 5 sets
    // just rows 4 and 5 to the blank variable, so choices already made in rows 1 to 3 are not
    // reset.
    const int before = Grid_Rows(kLimitGrid);
    WGridRows(kLimitGrid, n);
    for (int l = 1; l <= n; ++l) WGridLabelRow(kLimitGrid, l, "Relation #" + std::to_string(l));
    for (int l = before + 1; l <= n; ++l) WGridPutCellOption(kLimitGrid, 1, l, 1);
  };
  WDialogPutInteger(kLimitCount, nre0);
  if (!limits_held) WDialogFieldState(kLimitCount, Field_Disabled);
  if (nre0 == 0) {
    WDialogFieldState(kLimitGrid, Field_Disabled);
  } else {
    rivano::Refresh_Cell_Parameter_Limits();
    limit_rows(nre0);
    for (int l = 1; l <= nre0; ++l) {
      const int n = par.ILI(l);
      ili0[static_cast<std::size_t>(l)] = n;
      // A number outside 1 to `maxp` can't index the limit arrays, so the row's cells are not
      // filled; its number is already noted in `ili0`.
      if (n < 1 || n > maxp) continue;
      WGridPutCellOption(kLimitGrid, 1, l, entry_of_number(n));
      // Two kinds of index meet here: `VLIM1` and `VLIM2` are indexed by parameter number, while
      // `ILI`, `DVX`, `VX` and `JPOUT` are indexed by the row of the relation. If row 2 limits
      // parameter 12, its low limit is `VLIM1(12)` and its step `DVX(2)`.
      WGridPutCellReal(kLimitGrid, 2, l, par.VLIM1(n), "(f10.5)");
      WGridPutCellReal(kLimitGrid, 3, l, par.VLIM2(n), "(f10.5)");
      // The random start has no column of its own: `VX` above 0.01 is shown as a minus sign on the
      // step. A `DVX` of 0.5 with `VX` 1 appears as -0.5, and OK splits it again.
      WGridPutCellReal(kLimitGrid, 4, l, par.VX(l) > 0.01f ? -par.DVX(l) : par.DVX(l), "(f10.5)");
      WGridPutCellCheckBox(kLimitGrid, 5, l, par.JPOUT(l) != 0 ? 1 : 0);
    }
  }
  // Linear restraints.
  WDialogSelect(kLinearPage);
  WDialogColour(kLinearCount, -1, 65535);
  const std::vector<Grid_Column> linear_cols = Linear_Columns(menu);
  WGridColumns(kLinearGrid, linear_cols);
  auto linear_rows = [&](int n) {
    WGridRows(kLinearGrid, n);
    for (int r = 1; r <= n; ++r) WGridLabelRow(kLinearGrid, r, "Relation #" + std::to_string(r));
  };
  const int nli = static_cast<int>(tail.Linear.size());
  WDialogPutInteger(kLinearCount, nli);
  if (nli == 0) {
    WDialogFieldState(kLinearGrid, Field_Disabled);
  } else {
    linear_rows(nli);
    for (int r = 1; r <= nli; ++r) {
      const rivano::Linear_Restraint& l = tail.Linear[static_cast<std::size_t>(r - 1)];
      WGridPutCellString(kLinearGrid, 1, r, ftext::Trimmed_Both(l.Identifier));
      WGridPutCellInteger(kLinearGrid, 2, r, static_cast<int>(l.Coefficients.size()));
      WGridPutCellReal(kLinearGrid, 3, r, l.Value, "(f10.5)");
      WGridPutCellReal(kLinearGrid, 4, r, l.Sigma, "(f10.5)");
      for (int k = 1; k <= 10; ++k) {
        // Pairs beyond the row's coefficient count are made read-only, so what can be typed
        // matches column 2. The field handler redraws this boundary when the count is edited.
        if (k <= static_cast<int>(l.Coefficients.size())) {
          WGridPutCellReal(kLinearGrid, 3 + 2 * k, r, l.Coefficients[static_cast<std::size_t>(k - 1)], "(f10.5)");
          WGridPutCellOption(kLinearGrid, 4 + 2 * k, r, entry_of_number(l.Parameters[static_cast<std::size_t>(k - 1)]));
        } else {
          WGridStateCell(kLinearGrid, 3 + 2 * k, r, Field_Read_Only);
          WGridStateCell(kLinearGrid, 4 + 2 * k, r, Field_Read_Only);
        }
      }
    }
  }
  // The phase pages.
  int phase = nph >= 1 ? 1 : 0;
  // Shows the working copy of phase p on all three pages, whichever tab is in front. It changes
  // the selected dialog several times and ends on the main one, which callers can rely on.
  auto fill_phase = [&](int p) {
    const rivano::Phase_Restraints& r = work[static_cast<std::size_t>(p - 1)];
    const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    // `Jbt` of 1 or 5, with either sign, makes the phase magnetic. This decides which tab is open,
    // moments or angles, and in `ok` which of the two counts is stored.
    const bool magnetic = std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5;
    for (int page : {kDistPage, kAnglePage, kMomentPage}) {
      WDialogSelect(page);
      WDialogRangeInteger(kPhase, 1, std::max(nph, 1));
      WDialogPutInteger(kPhase, p);
      WDialogColour(kPhase, -1, 65535);
      WDialogPutString(kPhaseName, ftext::Trimmed_Both(ph.Phase_Name));
      WDialogColour(kPhaseName, 0xFF0000, -1);
    }
    WDialogSelect(kDistPage);
    const int nd = static_cast<int>(r.Distances.size());
    WDialogPutInteger(kDistCount, nd);
    WDialogFieldState(kDistGrid, nd > 0 ? Field_Enabled : Field_Disabled);
    if (nd > 0) WGridRows(kDistGrid, nd);
    for (int i = 1; i <= nd; ++i) {
      const rivano::Distance_Restraint& d = r.Distances[static_cast<std::size_t>(i - 1)];
      WGridPutCellString(kDistGrid, 1, i, ftext::Trimmed_Both(d.Labels[0]));
      WGridPutCellString(kDistGrid, 2, i, ftext::Trimmed_Both(d.Labels[1]));
      WGridPutCellOption(kDistGrid, 3, i, Entry_Of_Code(d.Operator));
      WGridPutCellCheckBox(kDistGrid, 4, i, d.Operator < 0 ? 1 : 0);
      WGridPutCellString(kDistGrid, 5, i, Translation_Text(d.Translation, 9, 4));
      WGridPutCellReal(kDistGrid, 6, i, d.Distance, "(f8.4)");
      WGridPutCellReal(kDistGrid, 7, i, d.Sigma, "(f8.4)");
    }
    // The tab control belongs to the main dialog, so that dialog must be selected before the tab
    // states are set, and the angle page selected again before its cells are filled.
    WDialogSelect(kRestraints);
    WDialogTabState(kTabs, kAnglePage, magnetic ? 0 : 1);
    WDialogTabState(kTabs, kMomentPage, magnetic ? 1 : 0);
    WDialogSelect(kAnglePage);
    const int na = static_cast<int>(r.Angles.size());
    WDialogPutInteger(kAngleCount, na);
    WDialogFieldState(kAngleGrid, na > 0 ? Field_Enabled : Field_Disabled);
    if (na > 0) WGridRows(kAngleGrid, na);
    for (int i = 1; i <= na; ++i) {
      const rivano::Angle_Restraint& a = r.Angles[static_cast<std::size_t>(i - 1)];
      for (int k = 0; k < 3; ++k)
        WGridPutCellString(kAngleGrid, k + 1, i, ftext::Trimmed_Both(a.Labels[static_cast<std::size_t>(k)]));
      // The two operators belong to atoms 2 and 3. For k = 0 the operator, its sign and its
      // translation go to columns 4, 5 and 8; for k = 1 to columns 6, 7 and 9.
      for (int k = 0; k < 2; ++k) {
        WGridPutCellOption(kAngleGrid, 4 + 2 * k, i, Entry_Of_Code(a.Operators[static_cast<std::size_t>(k)]));
        WGridPutCellCheckBox(kAngleGrid, 5 + 2 * k, i, a.Operators[static_cast<std::size_t>(k)] < 0 ? 1 : 0);
        WGridPutCellString(kAngleGrid, 8 + k, i, Translation_Text(a.Translations[static_cast<std::size_t>(k)], 11, 5));
      }
      WGridPutCellReal(kAngleGrid, 10, i, a.Angle, "(f8.4)");
      WGridPutCellReal(kAngleGrid, 11, i, a.Sigma, "(f8.4)");
    }
    WDialogSelect(kMomentPage);
    const int nm = static_cast<int>(r.Moments.size());
    WDialogPutInteger(kMomentCount, nm);
    WDialogFieldState(kMomentGrid, nm > 0 ? Field_Enabled : Field_Disabled);
    if (nm > 0) WGridRows(kMomentGrid, nm);
    for (int i = 1; i <= nm; ++i) {
      const rivano::Moment_Restraint& mo = r.Moments[static_cast<std::size_t>(i - 1)];
      WGridPutCellString(kMomentGrid, 1, i, ftext::Trimmed_Both(mo.Label));
      WGridPutCellReal(kMomentGrid, 2, i, mo.Moment, "(f8.5)");
      WGridPutCellReal(kMomentGrid, 3, i, mo.Sigma, "(f8.5)");
    }
    WDialogSelect(kRestraints);
  };
  // Reads the phase pages into the working copy of phase p; false with the message shown.
  auto read_phase = [&](int p) -> bool {
    rivano::Phase_Restraints r = work[static_cast<std::size_t>(p - 1)];
    auto fail = [&](const std::string& text) {
      gemlat::Info_Message(text);
      WDialogSelect(kRestraints);
      return false;
    };
    // Clearing the kit's error state first ties the test below to this one cell. `v` is assigned
    // just on success.
    auto real = [&](int grid, int col, int row, float& v) {
      Kit_Clear_Error();
      double d = 0;
      WGridGetCellReal(grid, col, row, d);
      if (Kit_Error() != Err_None) return false;
      v = static_cast<float>(d);
      return true;
    };
    WDialogSelect(kDistPage);
    int nd = 0;
    WDialogGetInteger(kDistCount, nd);
    // The count is also held to the rows the grid really has, so no cell is read past its end.
    nd = std::clamp(nd, 0, std::min(kMaxRows, Grid_Rows(kDistGrid)));
    std::vector<rivano::Distance_Restraint> dist(static_cast<std::size_t>(nd));
    for (int i = 1; i <= nd; ++i) {
      rivano::Distance_Restraint& d = dist[static_cast<std::size_t>(i - 1)];
      // Starting from the record that stood in this position keeps whatever the grid has no column
      // for. The match is by position, not by atom labels.
      if (i <= static_cast<int>(r.Distances.size())) d = r.Distances[static_cast<std::size_t>(i - 1)];
      std::string a, b, t;
      WGridGetCellString(kDistGrid, 1, i, a);
      WGridGetCellString(kDistGrid, 2, i, b);
      // Labels are cut to four characters after trimming, without a message.
      d.Labels = {ftext::Trimmed_Both(a).substr(0, 4), ftext::Trimmed_Both(b).substr(0, 4)};
      int entry = 0, c = 0;
      WGridGetCellMenu(kDistGrid, 3, i, entry);
      WGridGetCellCheckBox(kDistGrid, 4, i, c);
      const int code = Code_Of_Entry(entry);
      // A row needs a real operator: blank and heading entries both give 0. The check comes before
      // the sign is applied, because 0 could not carry the state of the "C" box.
      if (code == 0) return fail("Option no valid");
      d.Operator = c ? -code : code;
      WGridGetCellString(kDistGrid, 5, i, t);
      if (!Parse_Translation(t, d.Translation)) return fail("Three reals are expected");
      if (!real(kDistGrid, 6, i, d.Distance) || !real(kDistGrid, 7, i, d.Sigma)) return fail("Fields undefined");
    }
    WDialogSelect(kAnglePage);
    int na = 0;
    WDialogGetInteger(kAngleCount, na);
    na = std::clamp(na, 0, std::min(kMaxRows, Grid_Rows(kAngleGrid)));
    std::vector<rivano::Angle_Restraint> ang(static_cast<std::size_t>(na));
    for (int i = 1; i <= na; ++i) {
      rivano::Angle_Restraint& g = ang[static_cast<std::size_t>(i - 1)];
      if (i <= static_cast<int>(r.Angles.size())) g = r.Angles[static_cast<std::size_t>(i - 1)];
      for (int k = 0; k < 3; ++k) {
        std::string s;
        WGridGetCellString(kAngleGrid, k + 1, i, s);
        g.Labels[static_cast<std::size_t>(k)] = ftext::Trimmed_Both(s).substr(0, 4);
      }
      for (int k = 0; k < 2; ++k) {
        int entry = 0, c = 0;
        WGridGetCellMenu(kAngleGrid, 4 + 2 * k, i, entry);
        WGridGetCellCheckBox(kAngleGrid, 5 + 2 * k, i, c);
        const int code = Code_Of_Entry(entry);
        if (code == 0) return fail("Option no valid");
        g.Operators[static_cast<std::size_t>(k)] = c ? -code : code;
        std::string t;
        WGridGetCellString(kAngleGrid, 8 + k, i, t);
        if (!Parse_Translation(t, g.Translations[static_cast<std::size_t>(k)])) return fail("Three reals are expected");
      }
      if (!real(kAngleGrid, 10, i, g.Angle) || !real(kAngleGrid, 11, i, g.Sigma)) return fail("Fields undefined");
    }
    WDialogSelect(kMomentPage);
    int nm = 0;
    WDialogGetInteger(kMomentCount, nm);
    nm = std::clamp(nm, 0, std::min(kMaxRows, Grid_Rows(kMomentGrid)));
    std::vector<rivano::Moment_Restraint> mom(static_cast<std::size_t>(nm));
    for (int i = 1; i <= nm; ++i) {
      rivano::Moment_Restraint& mo = mom[static_cast<std::size_t>(i - 1)];
      std::string s;
      WGridGetCellString(kMomentGrid, 1, i, s);
      // A moment restraint's label is cut to two characters, unlike the four kept for distances
      // and angles.
      mo.Label = ftext::Trimmed_Both(s).substr(0, 2);
      if (!real(kMomentGrid, 2, i, mo.Moment) || !real(kMomentGrid, 3, i, mo.Sigma)) return fail("Fields undefined");
    }
    // From here nothing can fail, so the lists are exchanged together. Copying `r` from `work` at
    // the start carries over members other than these three.
    r.Distances = dist;
    r.Angles = ang;
    r.Moments = mom;
    work[static_cast<std::size_t>(p - 1)] = r;
    WDialogSelect(kRestraints);
    return true;
  };
  if (phase == 0) {
    for (int page : {kDistPage, kAnglePage, kMomentPage}) WDialogTabState(kTabs, page, 0);
  } else {
    fill_phase(phase);
  }
  WDialogSelect(kRestraints);

  Dialog_Events ev;
  // The changed control sits on a page, so `msg.win` is selected before its value is read; for the
  // phase spinner this also picks the right one of the three copies. Each branch that runs to the
  // end returns to the main dialog.
  ev.field = [&](const Win_Message& msg) {
    WDialogSelect(msg.win);
    int n = 0;
    if (msg.value1 == kLimitCount) {
      // Rows are added or dropped at the end; the others keep what they show.
      WDialogGetInteger(kLimitCount, n);
      n = std::clamp(n, 0, max_limits);
      if (n == 0) WDialogFieldState(kLimitGrid, Field_Disabled);
      else {
        WDialogFieldState(kLimitGrid, Field_Enabled);
        limit_rows(n);
      }
    } else if (msg.value1 == kLinearCount) {
      WDialogGetInteger(kLinearCount, n);
      n = std::clamp(n, 0, rivano::lim::N_LINC);
      if (n == 0) WDialogFieldState(kLinearGrid, Field_Disabled);
      else {
        WDialogFieldState(kLinearGrid, Field_Enabled);
        linear_rows(n);
      }
    } else if (msg.value1 == kDistCount || msg.value1 == kAngleCount || msg.value1 == kMomentCount) {
      const int grid = msg.value1 == kDistCount ? kDistGrid : msg.value1 == kAngleCount ? kAngleGrid : kMomentGrid;
      WDialogGetInteger(msg.value1, n);
      n = std::clamp(n, 0, kMaxRows);
      if (n == 0) WDialogFieldState(grid, Field_Disabled);
      else {
        WDialogFieldState(grid, Field_Enabled);
        WGridRows(grid, n);
      }
    } else if (msg.value1 == kPhase && phase >= 1) {
      WDialogGetInteger(kPhase, n);
      // Rejects numbers that would index outside `work`, and skips the turn when the phase is
      // already shown.
      if (n < 1 || n > nph || n == phase) return;
      // The phase shown is kept, then the pages turn to the phase chosen.
      if (!read_phase(phase)) {
        WDialogSelect(msg.win);
        WDialogPutInteger(kPhase, phase);
        return;
      }
      phase = n;
      fill_phase(phase);
    } else if (msg.value1 == kLinearGrid && msg.column_entered == 2) {
      // A count of 3 opens columns 5 to 10 of that row and makes 11 to 24 read-only. The contents
      // of the closed cells are not cleared here; OK reads just the first k pairs.
      int k = 0;
      WGridGetCellInteger(kLinearGrid, 2, msg.row_entered, k);
      for (int j = 1; j <= 10; ++j) {
        WGridStateCell(kLinearGrid, 3 + 2 * j, msg.row_entered, j <= k ? Field_Enabled : Field_Read_Only);
        WGridStateCell(kLinearGrid, 4 + 2 * j, msg.row_entered, j <= k ? Field_Enabled : Field_Read_Only);
      }
    }
    WDialogSelect(kRestraints);
  };
  // Runs in two stages: limits, linear restraints and the shown phase are read and checked into
  // locals and `work`, then everything is stored. Each refusal returns before the storing stage,
  // so the model never receives part of the input.
  ev.ok = [&]() {
    // Range limits, read whole first.
    struct Limit {
      int number = 0;
      float low = 0, high = 0, step = 0;
      bool random = false;
      int bp = 0;
    };
    std::vector<Limit> limits;
    {
      WDialogSelect(kLimitsPage);
      int nre = 0;
      Kit_Clear_Error();
      WDialogGetInteger(kLimitCount, nre);
      auto undefined = [&]() {
        gemlat::Info_Message("There are some fields undefined");
        WDialogSelect(kRestraints);
        return false;
      };
      if (Kit_Error() != Err_None || nre < 0 || nre > std::max(max_limits, 0)) return undefined();
      // A count without usable rows behind it is refused instead of being cut down, unlike on the
      // other pages.
      if (nre > 0 && (nre > Grid_Rows(kLimitGrid) || Field_State(kLimitGrid) == Field_Disabled)) return undefined();
      bool ok = true;
      for (int l = 1; l <= nre && ok; ++l) {
        Limit& lim = limits.emplace_back();
        const bool old = l <= nre0;
        const int was = old ? ili0[static_cast<std::size_t>(l)] : 0;
        int e = 0;
        WGridGetCellMenu(kLimitGrid, 1, l, e);
        // Entry 1 is the blank, so a usable choice starts at 2. A row left blank is still accepted
        // when its original number is valid but missing from the menu: it could only be shown as
        // blank, and so keeps that number.
        if (e >= 2 && e <= static_cast<int>(numbers.size())) lim.number = numbers[static_cast<std::size_t>(e - 1)];
        else if (old && was >= 1 && was <= maxp && entry_of_number(was) == 1) lim.number = was;   // a number no item holds now
        if (lim.number < 1 || lim.number > maxp) {
          ok = false;
          break;
        }
        // Stored limits are a valid starting point just while the row names the same parameter,
        // since they belong to the parameter. If row 1 moves from parameter 7 to 12, the limits of
        // 7 must not be carried over.
        const bool same = old && lim.number == was;
        lim.low = same ? Cell_Real_Unless_Unchanged(kLimitGrid, 2, l, par.VLIM1(was), "(f10.5)", ok) : 0.0f;
        lim.high = same ? Cell_Real_Unless_Unchanged(kLimitGrid, 3, l, par.VLIM2(was), "(f10.5)", ok) : 0.0f;
        // The step belongs to the row, not the parameter, and is rebuilt with its sign exactly as
        // the grid was filled, so that the cell is compared with what was shown.
        const float step0 = old ? (par.VX(l) > 0.01f ? -par.DVX(l) : par.DVX(l)) : 0.0f;
        float step = old ? Cell_Real_Unless_Unchanged(kLimitGrid, 4, l, step0, "(f10.5)", ok) : 0.0f;
        // New rows and rows turned to another parameter have low, high and step all read from the
        // cell text, replacing the values set above. Text that isn't a finite number refuses the
        // whole page.
        for (int c = 2; c <= 4 && !same; ++c) {
          std::string t;
          double d = 0;
          WGridGetCellString(kLimitGrid, c, l, t);
          if (!Parse_Real(t, d) || !std::isfinite(d)) {
            ok = false;
            break;
          }
          (c == 2 ? lim.low : c == 3 ? lim.high : step) = static_cast<float>(d);
        }
        // A typed -0.5 becomes a step of 0.5 with a random start; the sign must be tested before
        // `fabs` removes it.
        lim.random = step < 0.0f;
        lim.step = std::fabs(step);
        WGridGetCellCheckBox(kLimitGrid, 5, l, lim.bp);
      }
      if (!ok) return undefined();
    }
    // Linear restraints, read whole next.
    WDialogSelect(kLinearPage);
    int n = 0;
    WDialogGetInteger(kLinearCount, n);
    if (n < 0 || n > rivano::lim::N_LINC) {
      gemlat::Info_Message("At most " + std::to_string(rivano::lim::N_LINC) + " linear restraints");
      WDialogSelect(kRestraints);
      return false;
    }
    n = std::min(n, Grid_Rows(kLinearGrid));
    std::vector<rivano::Linear_Restraint> linear(static_cast<std::size_t>(n));
    // The error state is cleared once before the loop and tested once after it, so a failed read
    // in any row stops the whole set.
    Kit_Clear_Error();
    for (int r = 1; r <= n; ++r) {
      rivano::Linear_Restraint& l = linear[static_cast<std::size_t>(r - 1)];
      std::string id;
      WGridGetCellString(kLinearGrid, 1, r, id);
      l.Identifier = ftext::Trimmed_Both(id).substr(0, 8);
      int k = 0;
      double v = 0, s = 0;
      WGridGetCellInteger(kLinearGrid, 2, r, k);
      WGridGetCellReal(kLinearGrid, 3, r, v);
      WGridGetCellReal(kLinearGrid, 4, r, s);
      l.Value = static_cast<float>(v);
      l.Sigma = static_cast<float>(s);
      k = std::clamp(k, 0, 10);
      // A coefficient and its parameter number are added together, so both lists keep equal
      // length; the fill code relies on this when it indexes `Parameters` by the coefficient
      // count.
      for (int j = 1; j <= k; ++j) {
        double c = 0;
        int e = 0;
        WGridGetCellReal(kLinearGrid, 3 + 2 * j, r, c);
        WGridGetCellMenu(kLinearGrid, 4 + 2 * j, r, e);
        // Here a blank variable is always refused, including one that was blank because its number
        // is missing from the menu; the limits page alone keeps such numbers.
        if (e < 2 || e > static_cast<int>(numbers.size())) {
          gemlat::Info_Message("There are some fields undefined");
          WDialogSelect(kRestraints);
          return false;
        }
        l.Coefficients.push_back(static_cast<float>(c));
        l.Parameters.push_back(numbers[static_cast<std::size_t>(e - 1)]);
      }
    }
    if (Kit_Error() != Err_None) {
      gemlat::Info_Message("There are some fields undefined");
      WDialogSelect(kRestraints);
      return false;
    }
    // Only the phase on show still needs reading, since a page turn has already saved the others.
    // It has to come before the first store, as it can still refuse.
    if (phase >= 1 && !read_phase(phase)) return false;
    // Everything read: stored.
    if (limits_held) {
      h.Nre = static_cast<int>(limits.size());
      // Limits go in by parameter number, the rest by row, as when the grid was filled. If two
      // rows name the same parameter, the later row's limits stand for both.
      for (int l = 1; l <= h.Nre; ++l) {
        const Limit& lim = limits[static_cast<std::size_t>(l - 1)];
        const int p = lim.number;
        par.ILI(l) = p;
        par.VLIM1(p) = lim.low;
        par.VLIM2(p) = lim.high;
        par.DVX(l) = lim.step;
        par.VX(l) = lim.random ? 1.0f : 0.0f;
        par.JPOUT(l) = lim.bp;
        par.NUMPAR(p) = 1;
        // An existing name is kept; an empty one is taken from the menu. A number not on the menu
        // yields the blank entry and stays unnamed.
        if (ftext::Trimmed_Both(std::string(par.NAMPAR(p).View())).empty())
          par.NAMPAR(p).Set(ftext::Trimmed_Both(menu[static_cast<std::size_t>(entry_of_number(p) - 1)]));
        // A limit on a cell parameter is kept in the direct form the writer takes it from.
        for (int ph = 1; ph <= nph; ++ph) {
          rivano::Cell_Limits& cl = m.Cell_Limit_Table[static_cast<std::size_t>(ph - 1)];
          // Each pattern's six cell codes are decoded as for the menu, so a code of 121.0 matches
          // p = 12. Just constants already marked `Given` are updated; this loop marks no new
          // ones.
          for (int q = 1; q <= std::min(h.NPATT, m.Phase_Pattern_Parameters.patterns); ++q)
            for (int k = 0; k < 6; ++k)
              if (cl.Given[static_cast<std::size_t>(k)] &&
                  static_cast<int>(std::fabs(m.Phase_Pattern_Parameters.C(ph, rivano::phase_slot::Cell + k, q)) /
                                   10.0f) == p)
                cl.Limit[static_cast<std::size_t>(k)] = {lim.low, lim.high};
        }
      }
    }
    tail.Linear = linear;
    h.NLI = static_cast<int>(linear.size());
    for (int p = 1; p <= nph; ++p) {
      rivano::Restraints_Of(p) = work[static_cast<std::size_t>(p - 1)];
      rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
      // The counts in the phase record must follow the stored lists. Only one of `Mom` and `Ang`
      // is set, according to the phase type; the other keeps its value, though both lists are
      // written back.
      ph.Dis = static_cast<int>(work[static_cast<std::size_t>(p - 1)].Distances.size());
      const bool magnetic = std::abs(ph.Jbt) == 1 || std::abs(ph.Jbt) == 5;
      if (magnetic) ph.Mom = static_cast<int>(work[static_cast<std::size_t>(p - 1)].Moments.size());
      else ph.Ang = static_cast<int>(work[static_cast<std::size_t>(p - 1)].Angles.size());
    }
    return true;
  };
  Run_Dialog(kRestraints, "dialog_restraints.htm", ev);
}

}  // namespace cardel
