// The further parameters of a phase in a pattern: their number, their names and, for the
// pattern, each value with its refine box.
#include <cstdio>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace cardel {

namespace {

using namespace kit;

// Registers and runs the dialog for the further parameters of phase f as seen from pattern q.
// Their number and names are kept once per phase, while each value and its code belong to the
// phase and the pattern together. OK gathers names, values and codes from the grid first and
// changes the model only when all values have read well.
enum : int { kFurther = 172 };
enum : int { kCount = 1274, kGrid = 1350, kRefineAll = 1342, kFixAll = 1343 };
constexpr int kMaxFurther = 100;
// The names as the control file holds them (the reader takes nine characters).
constexpr std::size_t kNameLength = 9;
const char* const kFormat = "(f10.4)";

// The number is padded on the right to three places, so labels keep one width: both 7 and 100 take
// three characters after the sign.
std::string Row_Label(int k) {
  char b[24];
  std::snprintf(b, sizeof b, "Parameter #%-3d", k % 1000);
  return b;
}

}  // namespace

void Register_Further_Dialogs() {
  Add_Dialogs({{.id = kFurther,
                .caption = "Rigid Body Parameters",
                .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "Number of Parameters:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .caption = "0", .lo = 0, .hi = kMaxFurther},
                         {.id = kGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_String, .caption = "Name"}, {.kind = Col_Real, .caption = "Coefficients", .format = kFormat},
                                      Refine_Box_Column()}},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kFurther, kCount, Ctl_Integer_Spinner}, {kFurther, kGrid, Ctl_Grid}, {kFurther, kRefineAll, Ctl_Push_Button},
            {kFurther, kFixAll, Ctl_Push_Button}});
}

// Both f and q are needed to reach a value, but a count or name changed here holds for the phase
// in its other patterns too.
void Show_Further_Parameters_Dialog(int f, int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  rivano::Phase_Profile_Record& pr = rivano::Profile_Of(f);
  auto& pp = m.Phase_Pattern_Parameters;
  WDialogLoad(kFurther);
  WDialogColour(kCount, -1, 65535);
  WDialogRangeInteger(kCount, 0, kMaxFurther);
  WDialogTitle(Phase_Pattern_Title("Further Parameters: ", f, q));
  // The clamped count sets how many rows are filled and, at OK, which rows are treated as already
  // known.
  const int n0 = std::clamp(ph.Furth, 0, kMaxFurther);
  const Code_Count_Table counts;
  if (n0 > 0) {
    WDialogPutInteger(kCount, n0);
    WGridRows(kGrid, n0);
    for (int k = 1; k <= n0; ++k) {
      WGridLabelRow(kGrid, k, Row_Label(k));
      // The list of names may be shorter than the count; rows beyond its end start with a blank
      // name.
      WGridPutCellString(kGrid, 1, k, k <= static_cast<int>(pr.Further_Names.size()) ? pr.Further_Names[static_cast<std::size_t>(k - 1)] : "");
      Put_Grid_Cell_Coded(kGrid, 2, k, pp.V(f, rivano::phase_slot::Further_Base + k, q),
                          Get_Code_State(pp.C(f, rivano::phase_slot::Further_Base + k, q), &counts), kFormat);
    }
  } else {
    // The grid opens disabled when there are no parameters, and typing a count above 0 enables it.
    WDialogFieldState(kGrid, Field_Disabled);
  }
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kGrid) {
      Update_Grid_Code_Cell(msg, kGrid, 3, kFormat);
    } else if (msg.value1 == kCount) {
      int n = 0;
      WDialogGetInteger(kCount, n);
      if (Kit_Error() != Err_None) return;
      n = std::clamp(n, 0, kMaxFurther);
      WDialogFieldState(kGrid, n ? Field_Enabled : Field_Disabled);
      if (n) {
        // Only the row count and the labels change here. Values in added rows are left for the
        // user to enter, and OK refuses a row whose value does not parse.
        WGridRows(kGrid, n);
        for (int k = 1; k <= n; ++k) WGridLabelRow(kGrid, k, Row_Label(k));
      }
    }
  };
  ev.button = [&](int, int b) {
    if (b != kRefineAll && b != kFixAll) return;
    for (int k = 1; k <= Grid_Rows(kGrid); ++k) {
      // Cleared for every row, as an error left by one unreadable value would otherwise make the
      // following rows be skipped as well.
      Kit_Clear_Error();
      double v = 0;
      WGridGetCellReal(kGrid, 2, k, v);
      if (Kit_Error() != Err_None) continue;
      WGridColourCell(kGrid, 2, k, State_Colour(b == kRefineAll ? "refin" : "fixed"), -1);
      WGridPutCellCheckBox(kGrid, 3, k, b == kRefineAll ? 1 : 0);
    }
  };
  ev.ok = [&]() {
    int n = 0;
    WDialogGetInteger(kCount, n);
    n = std::clamp(n, 0, kMaxFurther);
    // Keeps the last slot, 97 + n, within the MPAR parameters of a phase. If MPAR were 150, a
    // count of 80 would be cut to 53.
    if (97 + n > rivano::lim::MPAR) n = rivano::lim::MPAR - 97;
    n = std::min(n, n == 0 ? 0 : Grid_Rows(kGrid));
    std::vector<std::string> names(static_cast<std::size_t>(n));
    std::vector<float> values(static_cast<std::size_t>(n)), codes(static_cast<std::size_t>(n));
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      std::string name;
      WGridGetCellString(kGrid, 1, k, name);
      // Blanks are trimmed before the cut, so leading spaces do not use up the nine characters: "
      // Rotation_X" becomes "Rotation_".
      names[static_cast<std::size_t>(k - 1)] = ftext::Trimmed_Both(name).substr(0, kNameLength);
      const bool known = k <= n0;
      float v = known ? pp.V(f, rivano::phase_slot::Further_Base + k, q) : 0.0f;
      if (known) {
        // An unedited cell keeps the stored value in full instead of the four decimals displayed.
        v = Cell_Real_Unless_Unchanged(kGrid, 2, k, v, kFormat, ok);
      } else {
        std::string t;
        WGridGetCellString(kGrid, 2, k, t);
        double d = 0;
        // A new row has no old value to fall back on, so its text must parse as a number or the
        // whole OK is refused.
        if (!Parse_Real(t, d)) ok = false;
        v = static_cast<float>(d);
      }
      // The box modifies the code it is given: the stored one for a known row, 0 for a new one.
      float c = known ? pp.C(f, rivano::phase_slot::Further_Base + k, q) : 0.0f;
      Get_Grid_Code_CheckBox(kGrid, 3, k, c);
      values[static_cast<std::size_t>(k - 1)] = v;
      codes[static_cast<std::size_t>(k - 1)] = c;
    }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kFurther);
      return false;
    }
    // Nothing above this point has written to the model, so a refused OK leaves phase and pattern
    // as they were. The count and the last slot are set together because both follow from n.
    ph.Furth = n;
    ph.Last_Further_Slot = 97 + n;
    pr.Further_Names = names;
    for (int k = 1; k <= n; ++k) {
      // Values and codes are written for pattern q alone; those of the phase in other patterns are
      // not touched.
      pp.V(f, rivano::phase_slot::Further_Base + k, q) = values[static_cast<std::size_t>(k - 1)];
      pp.C(f, rivano::phase_slot::Further_Base + k, q) = codes[static_cast<std::size_t>(k - 1)];
    }
    return true;
  };
  Run_Dialog(kFurther, "dialog_refphapatfurther.htm", ev);
}

}  // namespace cardel
