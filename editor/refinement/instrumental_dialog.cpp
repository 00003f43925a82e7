// The instrumental parameters of one pattern: zero shift, the two calibration or sample
// terms, the wavelength (or the detector bank's angle) and, for time-of-flight patterns
// calibrated across the epithermal/thermal crossover, the five thermal terms. The dialog
// is cut to half its height unless the crossover grid applies, and its group caption
// names the kind of pattern.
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

enum : int { kInstrumental = 131 };
enum : int { kGroup = 1345, kGrid = 1415, kCrossGroup = 1050, kCrossGrid = 1416, kRefineAll = 1342, kFixAll = 1343 };
const char* const kCrossCaption = "Epithermal/thermal crossover calibration (T.O.F.)";

// Turns each name into two columns, a value and its refine box, so values fall in the odd columns
// and boxes in the even ones.
std::vector<Grid_Column> Pairs(std::initializer_list<const char*> names, const char* format) {
  return Coded_Columns(std::vector<std::string>(names.begin(), names.end()), format);
}

}  // namespace

void Register_Instrumental_Dialogs() {
  Add_Dialogs({{.id = kInstrumental,
                .caption = "Instrumental Parameters",
                .rows = {{.id = kGroup, .kind = Ctl_Group_Box, .caption = "2Theta/T.O.F. / Energy"},
                         {.id = kGrid, .kind = Ctl_Grid, .columns = Pairs({"Zero", "Displacement", "Transparency", "Wavelength"}, "(f11.6)"), .rows = 1},
                         {.id = kCrossGroup, .kind = Ctl_Group_Box, .caption = kCrossCaption},
                         {.id = kCrossGrid, .kind = Ctl_Grid,
                          .columns = Pairs({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"}, "(f14.6)"),
                          .rows = 1},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}},
                .width = 300, .height = 140}});
  Add_Uses({{kInstrumental, kGroup, Ctl_Group_Box}, {kInstrumental, kGrid, Ctl_Grid}, {kInstrumental, kCrossGrid, Ctl_Grid},
            {kInstrumental, kRefineAll, Ctl_Push_Button}, {kInstrumental, kFixAll, Ctl_Push_Button}});
}

// Builds a list of cells for the kind of pattern and then drives filling, marking and storing from
// that one list. Pattern q counts from 1 and must exist. The handlers keep references to the
// pattern's records, which have to stay in place until the dialog ends.
void Show_Instrumental_Parameters_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  auto& g = m.Pattern_Global_Parameters;
  WDialogLoad(kInstrumental);
  char t[16];
  std::snprintf(t, sizeof t, "%1d ", q % 10);
  WDialogTitle("Instrumental Parameters Refinement: Pattern " + std::string(t));
  WDialogHeight(70);
  // The crossover terms apply only when Uni is 1 and Npr is 10. A Uni other than 0, 1 or 2 leaves
  // all four false.
  const bool cw = pat.Uni == 0, tof = pat.Uni == 1, energy = pat.Uni == 2, cross = tof && pat.Npr == 10;
  const char* format = cw ? "(f11.6)" : "(f10.4)";
  // One editable value: column is its value column, and its refine box is in column + 1.
  struct Cell {
    int grid, column, slot;   // slot 0: the bank angle (no code)
    const char* format;
  };
  std::vector<Cell> cells;
  if (cw) {
    WDialogGroupCaption(kGroup, "2_Theta");
    // The wavelength is in slot 9, not 4, because slots 4 to 8 hold the thermal terms of the
    // crossover grid.
    cells = {{kGrid, 1, 1, format}, {kGrid, 3, 2, format}, {kGrid, 5, 3, format}, {kGrid, 7, 9, format}};
  } else if (tof || energy) {
    const char* labels[4] = {"Zero", tof ? "Dtt1" : "Energy Pos.1", tof ? "Dtt2" : "Energy Pos.2", "2Theta(º)"};
    if (cross) {
      labels[0] = "Zero-epithermal";
      labels[1] = "Dtt1-epithermal";
      labels[2] = "Dtt2 (not used)";
    }
    WDialogGroupCaption(kGroup, cross ? kCrossCaption : tof ? "T.O.F. (TOF vs D_Spacing -> quadratic)" : "Energy");
    for (int k = 0; k < 4; ++k) WGridLabelColumn(kGrid, 2 * k + 1, labels[k]);
    cells = {{kGrid, 1, 1, format}, {kGrid, 3, 2, format}, {kGrid, 5, 3, format}, {kGrid, 7, 0, format}};
    // The bank angle has no code, so the box beside it takes no input.
    WGridStateCell(kGrid, 8, 1, Field_Read_Only);
    if (cross) {
      WDialogHeight(140);
      // The five terms run k = 0 to 4: columns 1, 3, 5, 7, 9 and slots 4 to 8.
      for (int k = 0; k < 5; ++k) cells.push_back({kCrossGrid, 2 * k + 1, 4 + k, "(f14.6)"});
    }
  } else {
    // For an unknown kind the cell list stays empty as well. The handlers test this grid's state,
    // so the buttons do nothing and OK is accepted without storing.
    WDialogFieldState(kGrid, Field_Disabled);
  }
  if (!cross) WDialogFieldState(kCrossGrid, Field_Disabled);
  const Code_Count_Table counts;
  // Returns a reference so that the same lookup serves reading and storing. Slot 0 leads to the
  // bank angle in the instrument record, every other slot to the global parameters of pattern q.
  auto value_of = [&](const Cell& c) -> float& { return c.slot == 0 ? in.Bank_Two_Theta : g.V(c.slot, q); };
  for (const Cell& c : cells) {
    const float code = c.slot == 0 ? 0.0f : g.C(c.slot, q);
    Put_Grid_Cell_Coded(c.grid, c.column, 1, value_of(c), Get_Code_State(code, &counts), c.format);
  }
  // Changes colour and box but leaves the number in the cell alone. Cells that hold no readable
  // number are passed over; the flag is cleared before each read so that one failure does not skip
  // the cells after it.
  auto mark = [&](const char* state) {
    for (const Cell& c : cells) {
      Kit_Clear_Error();
      double v = 0;
      WGridGetCellReal(c.grid, c.column, 1, v);
      if (Kit_Error() != Err_None) continue;
      WGridColourCell(c.grid, c.column, 1, State_Colour(state), -1);
      WGridPutCellCheckBox(c.grid, c.column + 1, 1, std::string_view(state) == "fixed" ? 0 : 1);
    }
  };
  Dialog_Events ev;
  ev.button = [&](int, int b) {
    if (Field_State(kGrid) != Field_Enabled) return;
    if (b == kRefineAll) mark("refin");
    else if (b == kFixAll) mark("fixed");
  };
  ev.field = [&](const Win_Message& msg) { Update_Grid_Code_Cell(msg, msg.value1, 2, format); };
  ev.ok = [&]() {
    if (Field_State(kGrid) != Field_Enabled) return true;
    bool ok = true;
    // Values and codes are gathered first, so an unreadable cell refuses OK with the model
    // untouched. Entry i matches cells[i]; for the bank angle the code entry stays 0 and is never
    // stored.
    std::vector<float> v(cells.size()), c(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      v[i] = Cell_Real_Unless_Unchanged(cells[i].grid, cells[i].column, 1, value_of(cells[i]), cells[i].format, ok);
      if (cells[i].slot > 0) {
        c[i] = g.C(cells[i].slot, q);
        Get_Grid_Code_CheckBox(cells[i].grid, cells[i].column + 1, 1, c[i]);
      }
    }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kInstrumental);
      return false;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      value_of(cells[i]) = v[i];
      if (cells[i].slot > 0) g.C(cells[i].slot, q) = c[i];
    }
    return true;
  };
  Run_Dialog(kInstrumental, cw ? "dialog_refpatinstrum.htm" : "dialog_refpatinstrum2.htm", ev);
}

}  // namespace cardel
