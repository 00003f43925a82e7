// The user-given scattering sets of a pattern: anomalous-dispersion terms with analytical
// coefficients (one row per set), or form factors tabulated against sin(theta)/lambda (a
// block of rows per set). The model holds 16 sets per pattern, and a pattern's sets are
// either analytical or tabulated (the sign of Nsc says which).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/patterns/pattern_slots.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kSets = 122 };
enum : int { kTotal = 1188, kAnalytical = 1189, kACount = 1186, kAGrid = 1193, kTabulated = 1192, kTCount = 1297, kTGrid = 1194 };
// The limit is for both kinds of set together and is tested on OK, as either spinner alone can go
// up to it.
constexpr int kMaxSets = 16;
constexpr int kARows = 60, kTRows = 600, kMaxTable = 58;
const char* const kFormat = "(f12.5)";

// Joins the cells row by row, with a separator after each, so that text moved from one cell to its
// neighbour also changes the result: "1" and "23" differ from "12" and "3".
std::string Grid_Text(int grid, int rows, int cols) {
  std::string t;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      std::string s;
      WGridGetCellString(grid, c, r, s);
      t += s + "\x1f";
    }
  return t;
}

}  // namespace

void Register_Scattering_Dialogs() {
  std::vector<Grid_Column> a = {{.kind = Col_String, .caption = "Symbol"}};
  // The order is fixed by the cell numbers used below: the symbol is column 1, the two dispersion
  // terms 2 and 3, the coefficients 4 to 12. Double captions serve the two expansions, where the
  // shorter one fills seven coefficient cells and the longer one nine.
  for (const char* c : {"Df' / b", "Df\"", "A1 / A", "B1 / a", "A2 / B", "B2 / b", "A3 / C", "B3 / c", "A4 / D", "B4", "C"})
    a.push_back({.kind = Col_Real, .caption = c, .format = kFormat});
  std::vector<Grid_Column> t = {{.kind = Col_String, .caption = "Symbol"}};
  for (const char* c : {"Df'", "Df\"", "Sin_T/L", "Value"}) t.push_back({.kind = Col_Real, .caption = c, .format = kFormat});
  Add_Dialogs({{.id = kSets,
                .caption = "User given Scattering Sets",
                .rows = {{.id = 1010, .kind = Ctl_Label, .caption = "Total Number of Scattering Sets:"},
                         {.id = kTotal, .kind = Ctl_Integer_Edit, .flags = Ctl_Read_Only},
                         {.id = kAnalytical, .kind = Ctl_Check_Box, .caption = "Analytical Function / Df',Df'' + internal exponential expansion coefficients"},
                         {.id = kACount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxSets},
                         {.id = kAGrid, .kind = Ctl_Grid, .columns = a, .rows = kARows},
                         {.id = kTabulated, .kind = Ctl_Check_Box, .caption = "Tabulated Form Factors"},
                         {.id = kTCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxSets},
                         {.id = kTGrid, .kind = Ctl_Grid, .columns = t, .rows = kTRows},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kSets, kTotal, Ctl_Integer_Edit}, {kSets, kAnalytical, Ctl_Check_Box}, {kSets, kACount, Ctl_Integer_Spinner},
            {kSets, kAGrid, Ctl_Grid}, {kSets, kTabulated, Ctl_Check_Box}, {kSets, kTCount, Ctl_Integer_Spinner}, {kSets, kTGrid, Ctl_Grid}});
}

// The pattern number q counts from 1 and must name an existing pattern, as it is used as an index
// without a test. The grids are filled from the model and their text is remembered; the model
// changes when OK has passed all its tests.
void Show_Scattering_Sets_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  const bool neutron = std::abs(pat.Job) == 1 || std::abs(pat.Job) == 3;
  const bool tabulated_pattern = pat.Nsc < 0;
  WDialogLoad(kSets);
  char t[16];
  std::snprintf(t, sizeof t, "Pattern %1d ", q % 10);
  WDialogTitle("User given Scattering Sets: " + std::string(t));
  WDialogColour(kACount, -1, 65535);
  WDialogColour(kTCount, -1, 65535);
  const int n = static_cast<int>(in.Scattering.size());
  WDialogPutInteger(kTotal, n);
  // Here a counts the analytical rows filled so far, while row is the next free row of the
  // tabulated grid, where one set can take many.
  int a = 0, row = 1;
  std::vector<int> analytical_sets;   // model index of each analytical row
  for (int s = 0; s < n; ++s) {
    const rivano::Scattering_Entry& e = in.Scattering[static_cast<std::size_t>(s)];
    // A simple set has no coefficients: a neutron scattering length, or the two dispersion terms
    // alone. It goes to the analytical grid even when the pattern is tabulated.
    const bool simple = (neutron && e.Kind == 0) || e.Kind == 2;
    if (simple || !tabulated_pattern) {
      ++a;
      analytical_sets.push_back(s);
      WGridPutCellString(kAGrid, 1, a, e.Name);
      WGridPutCellReal(kAGrid, 2, a, e.Dfp, kFormat);
      // The cell stays blank for a scattering length because OK tells the kinds apart by the
      // number of filled cells; a 0 here would make it a set of two dispersion terms.
      if (!(neutron && e.Kind == 0)) WGridPutCellReal(kAGrid, 3, a, e.Dfpp, kFormat);
      if (!simple) {
        // Seven values fill the cells 4 to 10 and nine the cells 4 to 12, which gives the 10 or 12
        // filled cells that OK looks for.
        const int values = e.Kind == 1 ? 7 : 9;
        for (int k = 0; k < values; ++k) WGridPutCellReal(kAGrid, 4 + k, a, e.Coeff[static_cast<std::size_t>(k)], kFormat);
      }
    } else {
      // Symbol and dispersion terms stand on the row of the set's first point; the rows below hold
      // points alone, and the next symbol starts the next set.
      WGridPutCellString(kTGrid, 1, row, e.Name);
      WGridPutCellReal(kTGrid, 2, row, e.Dfp, kFormat);
      WGridPutCellReal(kTGrid, 3, row, e.Dfpp, kFormat);
      for (const auto& p : e.Table) {
        if (row > kTRows) break;
        WGridPutCellReal(kTGrid, 4, row, p[0], kFormat);
        WGridPutCellReal(kTGrid, 5, row, p[1], kFormat);
        ++row;
      }
      // A set without points still uses up its row, or the next set would be written over it.
      if (e.Table.empty()) ++row;
    }
  }
  const int tcount = n - a;
  WDialogPutCheckBox(kAnalytical, a > 0 ? 1 : 0);
  WDialogPutCheckBox(kTabulated, tcount > 0 ? 1 : 0);
  if (a == 0) {
    WDialogFieldState(kACount, n == 0 ? Field_Disabled : Field_Enabled);
    WDialogFieldState(kAGrid, Field_Disabled);
  }
  if (tcount == 0) {
    WDialogFieldState(kTCount, n == 0 ? Field_Disabled : Field_Enabled);
    WDialogFieldState(kTGrid, Field_Disabled);
  }
  if (n == 0) {
    // A pattern without sets: the boxes let the user start some.
    WDialogFieldState(kACount, Field_Disabled);
    WDialogFieldState(kTCount, Field_Disabled);
  }
  WDialogPutInteger(kACount, a);
  WDialogPutInteger(kTCount, tcount);
  // Taken from the filled grids, not from the model, so that OK compares like with like. The grids
  // show five decimals: storing an untouched 0.1234567 from its cell would turn it into 0.12346.
  const std::string a_shown = Grid_Text(kAGrid, kARows, 12), t_shown = Grid_Text(kTGrid, kTRows, 5);
  int acount_shown = a, tcount_shown = tcount;
  Dialog_Events ev;
  // A grid can be edited when its box is ticked and its count is above 0, so a change of either
  // control works out both states again.
  ev.field = [&](const Win_Message& msg) {
    int on = 0, k = 0;
    if (msg.value1 == kAnalytical || msg.value1 == kACount) {
      WDialogGetCheckBox(kAnalytical, on);
      WDialogFieldState(kACount, on ? Field_Enabled : Field_Disabled);
      WDialogGetInteger(kACount, k);
      WDialogFieldState(kAGrid, on && k > 0 ? Field_Enabled : Field_Disabled);
    } else if (msg.value1 == kTabulated || msg.value1 == kTCount) {
      WDialogGetCheckBox(kTabulated, on);
      WDialogFieldState(kTCount, on ? Field_Enabled : Field_Disabled);
      WDialogGetInteger(kTCount, k);
      WDialogFieldState(kTGrid, on && k > 0 ? Field_Enabled : Field_Disabled);
    }
  };
  // Builds the new sets in a local list and returns false at the first row that does not fit, with
  // the model still as it was.
  ev.ok = [&]() {
    int na = 0, nt = 0;
    WDialogGetInteger(kACount, na);
    WDialogGetInteger(kTCount, nt);
    na = std::clamp(na, 0, kARows);
    nt = std::clamp(nt, 0, kMaxSets);
    // Nothing edited: the sets stay exactly as they are.
    if (na == acount_shown && nt == tcount_shown && Grid_Text(kAGrid, kARows, 12) == a_shown && Grid_Text(kTGrid, kTRows, 5) == t_shown)
      return true;
    auto fail = [&](const std::string& text) {
      gemlat::Error_Message(text);
      WDialogSelect(kSets);
      return false;
    };
    if (na + nt > kMaxSets) return fail("A pattern holds at most " + std::to_string(kMaxSets) + " scattering sets");
    std::vector<rivano::Scattering_Entry> sets;
    bool coefficients = false;
    // The spinner decides how many rows are read; whatever stands below row na is ignored.
    for (int r = 1; r <= na; ++r) {
      std::string sym;
      WGridGetCellString(kAGrid, 1, r, sym);
      sym = ftext::Trimmed_Both(sym).substr(0, 4);
      std::vector<double> v;
      for (int c = 2; c <= 12; ++c) {
        std::string s;
        WGridGetCellString(kAGrid, c, r, s);
        double d = 0;
        // The first blank or unreadable cell ends the row, so values behind a gap do not count.
        if (ftext::Trimmed_Both(s).empty() || !Parse_Real(s, d)) break;
        v.push_back(d);
      }
      // The symbol counts as one cell: a symbol with two values gives 3. A row without a symbol
      // gives 0 and is refused below.
      const int cells = sym.empty() ? 0 : 1 + static_cast<int>(v.size());
      // Rows are matched by position, not by symbol: row 2 starts as a copy of the second
      // analytical set even if it was renamed.
      rivano::Scattering_Entry e;
      // The row of a set that was there keeps what the grid does not show of it.
      if (r <= static_cast<int>(analytical_sets.size())) e = in.Scattering[static_cast<std::size_t>(analytical_sets[static_cast<std::size_t>(r - 1)])];
      e.Name = sym;
      if (cells == 2) {
        e.Kind = 0;
        e.Dfp = static_cast<float>(v[0]);
        if (!neutron) return fail("Format is incompatible (set " + std::to_string(r) + "): a scattering length needs a neutron pattern");
      } else if (cells == 3) {
        e.Kind = 2;
        e.Dfp = static_cast<float>(v[0]);
        e.Dfpp = static_cast<float>(v[1]);
      } else if (cells == 10 || cells == 12) {
        e.Kind = cells == 10 ? 1 : 0;
        e.Dfp = static_cast<float>(v[0]);
        e.Dfpp = static_cast<float>(v[1]);
        // The copied entry may hold nine coefficients; when the row now gives seven, the last two
        // would otherwise keep their old values.
        e.Coeff = {};
        // The first two values are the dispersion terms, so v[2] goes to Coeff[0].
        for (int k = 2; k < static_cast<int>(v.size()); ++k) e.Coeff[static_cast<std::size_t>(k - 2)] = static_cast<float>(v[static_cast<std::size_t>(k)]);
        coefficients = true;
      } else {
        return fail("Format is incompatible (set " + std::to_string(r) + ")");
      }
      sets.push_back(e);
    }
    // Tabulated sets: a block starts at a row with a symbol.
    int found = 0;
    // The search goes down row by row and passes over rows without a symbol, which also skips the
    // further points of a set already read. It ends once nt symbols are found.
    for (int r = 1; r <= kTRows && found < nt; ++r) {
      std::string sym;
      WGridGetCellString(kTGrid, 1, r, sym);
      if (ftext::Trimmed_Both(sym).empty()) continue;
      ++found;
      rivano::Scattering_Entry e;
      e.Name = ftext::Trimmed_Both(sym).substr(0, 4);
      e.Kind = 0;
      double dfp = 0, dfpp = 0;
      // Clears an earlier error, so that the test below speaks for these two cells.
      Kit_Clear_Error();
      WGridGetCellReal(kTGrid, 2, r, dfp);
      WGridGetCellReal(kTGrid, 3, r, dfpp);
      if (Kit_Error() != Err_None) return fail("Input values are incorrect");
      e.Dfp = static_cast<float>(dfp);
      e.Dfpp = static_cast<float>(dfpp);
      // Starts on the symbol's own row, which holds the first point; the test for k > r keeps that
      // symbol from ending its own block.
      for (int k = r; k <= kTRows; ++k) {
        std::string next;
        WGridGetCellString(kTGrid, 1, k, next);
        if (k > r && !ftext::Trimmed_Both(next).empty()) break;
        std::string xs, fs;
        WGridGetCellString(kTGrid, 4, k, xs);
        WGridGetCellString(kTGrid, 5, k, fs);
        double x = 0, y = 0;
        // A row where either number does not read ends the table, so points behind a blank row are
        // not taken.
        if (!Parse_Real(xs, x) || !Parse_Real(fs, y)) break;
        // Tested before the point is added: 58 points are accepted and the 59th is refused.
        if (static_cast<int>(e.Table.size()) >= kMaxTable) return fail("A tabulated set holds at most " + std::to_string(kMaxTable) + " points");
        e.Table.push_back({static_cast<float>(x), static_cast<float>(y)});
      }
      if (e.Table.empty()) return fail("Input values are incorrect");
      sets.push_back(e);
    }
    // The spinner asked for more sets than the grid has symbols.
    if (found < nt) return fail("Input values are incorrect");
    // The pattern has one sign for all its sets, so expansions and tables exclude each other.
    // Simple sets do not raise the coefficients flag and may stand beside tables.
    if (nt > 0 && coefficients)
      return fail("Analytical coefficients and tabulated form factors cannot be given for one pattern");
    // All tests are passed here. The analytical sets come first in the new list, then the
    // tabulated ones, whatever their order was before.
    in.Scattering = sets;
    in.Extra_Pairs.clear();
    pat.Nsc_Abs = static_cast<int>(sets.size());
    // Two scattering lengths and one table give Nsc_Abs 3 and Nsc -3; without tables the same
    // number stays positive.
    pat.Nsc = nt > 0 ? -pat.Nsc_Abs : pat.Nsc_Abs;
    return true;
  };
  // The handlers refer to local variables of this function, so ev must not be used after it
  // returns.
  Run_Dialog(kSets, "dialog_patscatterform.htm", ev);
}

}  // namespace cardel
