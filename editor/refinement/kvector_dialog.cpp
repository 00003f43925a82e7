// The propagation vectors of a phase: how many, whether each is used with -k, and their
// components with a refine box each.
#include <cstdio>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kVectors = 170 };
enum : int { kCount = 1347, kMinusK = 1348, kGrid = 1349, kRefineAll = 1342, kFixAll = 1343 };
// Caps the spinner, the typed count and the rows read on OK. It counts the vectors shown, so with
// -k the stored list can be twice as long.
constexpr int kMaxVectors = 50;
const char* const kFormat = "(f12.5)";

// The modulo keeps positive numbers to three digits, so the text fits the buffer; 7 gives "Vec #
// 7".
std::string Row_Label(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "Vec #%3d", v % 1000);
  return b;
}

}  // namespace

// Coded_Columns pairs each value with a refine box, so component j (0 to 2) has its value in
// column 2j+1 and its box in column 2j+2. The column sums in Show_Kvector_Dialog depend on this
// order.
void Register_Kvector_Dialogs() {
  Add_Dialogs({{.id = kVectors,
                .caption = "Propagation vectors",
                .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "Number of Propagation vectors:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxVectors},
                         {.id = kMinusK, .kind = Ctl_Check_Box, .caption = "-k is added to the list"},
                         {.id = kGrid, .kind = Ctl_Grid,
                          .columns = Coded_Columns({"X", "Y", "Z"}, kFormat)},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kVectors, kCount, Ctl_Integer_Spinner}, {kVectors, kMinusK, Ctl_Check_Box}, {kVectors, kGrid, Ctl_Grid},
            {kVectors, kRefineAll, Ctl_Push_Button}, {kVectors, kFixAll, Ctl_Push_Button}});
}

// f is the phase number counted from 1. The handlers below capture ph and n0 by reference, and
// only the OK handler writes to the phase.
void Show_Kvector_Dialog(int f) {
  rivano::Phase_Record& ph = rivano::Pcr_Model_State().Phases[static_cast<std::size_t>(f - 1)];
  WDialogLoad(kVectors);
  WDialogColour(kCount, -1, 65535);
  WDialogRangeInteger(kCount, 0, kMaxVectors);
  WDialogTitle(Phase_Pattern_Title("Propagation vectors: ", f, 0));
  const bool minus = ph.Minus_K == 'Y';
  // With -k the list holds each vector and its partner, so only the first half is shown: Nvk 6
  // with 'Y' gives 3 rows. The second bound keeps the loops inside the vector list when Nvk is
  // larger than it.
  const int n0 = std::min(minus ? ph.Nvk / 2 : ph.Nvk, static_cast<int>(ph.Propagation_Vectors.size()));
  const Code_Count_Table counts;
  if (n0 > 0) {
    WDialogPutInteger(kCount, n0);
    WDialogPutCheckBox(kMinusK, minus ? 1 : 0);
    WGridRows(kGrid, n0);
    for (int v = 1; v <= n0; ++v) {
      WGridLabelRow(kGrid, v, Row_Label(v));
      for (int j = 0; j < 3; ++j) {
        // The code list may be shorter than the vector list; a component without a code counts as
        // code 0.
        const float c = v <= static_cast<int>(ph.Propagation_Vector_Codes.size())
                            ? ph.Propagation_Vector_Codes[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j)]
                            : 0.0f;
        Put_Grid_Cell_Coded(kGrid, 2 * j + 1, v, ph.Propagation_Vectors[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j)],
                            Get_Code_State(c, &counts), kFormat);
      }
    }
  } else {
    // Without vectors there is nothing to edit, so both stay disabled until the count handler sees
    // a number above zero.
    WDialogFieldState(kGrid, Field_Disabled);
    WDialogFieldState(kMinusK, Field_Disabled);
  }
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kGrid) {
      Update_Grid_Code_Cell(msg, kGrid, 2, kFormat);
    } else if (msg.value1 == kCount) {
      int n = 0;
      WDialogGetInteger(kCount, n);
      // An unreadable count leaves the rows and field states as they were.
      if (Kit_Error() != Err_None) return;
      n = std::clamp(n, 0, kMaxVectors);
      WDialogFieldState(kGrid, n ? Field_Enabled : Field_Disabled);
      WDialogFieldState(kMinusK, n ? Field_Enabled : Field_Disabled);
      // Going to 0 only disables the grid; its rows are not cut, and OK takes the count from the
      // spinner.
      if (n) {
        WGridRows(kGrid, n);
        for (int v = 1; v <= n; ++v) WGridLabelRow(kGrid, v, Row_Label(v));
      }
    }
  };
  ev.button = [&](int, int b) {
    if ((b != kRefineAll && b != kFixAll) || Field_State(kGrid) != Field_Enabled) return;
    for (int v = 1; v <= Grid_Rows(kGrid); ++v)
      for (int j = 0; j < 3; ++j) {
        // Clearing first ties the error tested below to this one cell. A cell that cannot be read
        // as a number is skipped, with its colour and box unchanged.
        Kit_Clear_Error();
        double x = 0;
        WGridGetCellReal(kGrid, 2 * j + 1, v, x);
        if (Kit_Error() != Err_None) continue;
        WGridColourCell(kGrid, 2 * j + 1, v, State_Colour(b == kRefineAll ? "refin" : "fixed"), -1);
        WGridPutCellCheckBox(kGrid, 2 * j + 2, v, b == kRefineAll ? 1 : 0);
      }
  };
  // Everything is read into local arrays first, so a refusal leaves the phase as it was and the
  // dialog open.
  ev.ok = [&]() {
    int n = 0, with_minus = 0;
    WDialogGetInteger(kCount, n);
    WDialogGetCheckBox(kMinusK, with_minus);
    // The count is also held to the rows the grid really has: a count of 5 over 3 rows reads 3.
    n = std::clamp(n, 0, std::min(kMaxVectors, std::max(Grid_Rows(kGrid), 0)));
    std::vector<std::array<float, 3>> values(static_cast<std::size_t>(n)), codes(static_cast<std::size_t>(n));
    bool ok = true;
    for (int v = 1; v <= n; ++v)
      for (int j = 0; j < 3; ++j) {
        // Rows up to the opening count have a stored value to compare the cell with. Later rows
        // have none, so their text is parsed directly.
        const bool known = v <= n0;
        const float mv = known ? ph.Propagation_Vectors[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j)] : 0.0f;
        float code = known && v <= static_cast<int>(ph.Propagation_Vector_Codes.size())
                         ? ph.Propagation_Vector_Codes[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j)]
                         : 0.0f;
        float value = mv;
        if (known) {
          value = Cell_Real_Unless_Unchanged(kGrid, 2 * j + 1, v, mv, kFormat, ok);
        } else {
          std::string t;
          WGridGetCellString(kGrid, 2 * j + 1, v, t);
          double d = 0;
          if (!Parse_Real(t, d)) ok = false;
          value = static_cast<float>(d);
        }
        Get_Grid_Code_CheckBox(kGrid, 2 * j + 2, v, code);
        values[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j)] = value;
        codes[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j)] = code;
      }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kVectors);
      return false;
    }
    // The model holds the vectors and, with -k, their partners after them (components
    // and codes negated).
    ph.Propagation_Vectors = values;
    ph.Propagation_Vector_Codes = codes;
    // -k is recorded only when there is a vector to negate; an empty list is stored with 'N'.
    ph.Minus_K = with_minus && n > 0 ? 'Y' : 'N';
    if (ph.Minus_K == 'Y')
      for (int v = 0; v < n; ++v) {
        // The copies come from the local arrays, not from the lists being appended to, whose
        // storage may move. A component 0.25 with code 21 gets a partner of -0.25 with code -21.
        std::array<float, 3> a = values[static_cast<std::size_t>(v)], c = codes[static_cast<std::size_t>(v)];
        for (int j = 0; j < 3; ++j) {
          a[static_cast<std::size_t>(j)] = -a[static_cast<std::size_t>(j)];
          c[static_cast<std::size_t>(j)] = -c[static_cast<std::size_t>(j)];
        }
        ph.Propagation_Vectors.push_back(a);
        ph.Propagation_Vector_Codes.push_back(c);
      }
    // Nvk counts the partners too: 3 vectors with -k store 6, which the next opening halves again.
    ph.Nvk = static_cast<int>(ph.Propagation_Vectors.size());
    // OK resets the number triples to zeros, one per stored vector, even if no vector was edited.
    ph.Propagation_Vector_Numbers.assign(static_cast<std::size_t>(ph.Nvk), {0, 0, 0});
    return true;
  };
  Run_Dialog(kVectors, "dialog_refphapropvec.htm", ev);
}

}  // namespace cardel
