// Two small refinement dialogs: the integrated intensities of a phase in a pattern (cell,
// scale factors, extinction parameters) and the micro-absorption of a pattern (on or off,
// P0, Cp and Tau).
#include <array>
#include <cstdio>
#include <functional>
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

namespace cardel {

namespace {

using namespace kit;

enum : int { kIntensities = 194, kMicro = 132 };
enum : int { kCellGrid = 1267, kScaleGrid = 1359, kExtGrid = 1369, kRefineAll = 1342, kFixAll = 1343, kActive = 1344, kMicroGrid = 1103 };

// Names given by the caller come first and the rest are numbered: six pairs without names are
// labelled 1 to 6, while P0, Cp and Tau for n = 3 get nothing added.
std::vector<Grid_Column> Pairs(int n, const char* format, std::vector<std::string> names = {}) {
  for (int k = static_cast<int>(names.size()) + 1; k <= n; ++k) names.push_back(std::to_string(k));
  return Coded_Columns(names, format);
}

// A coded value in a grid and where the model keeps it.
struct Coded {
  int grid, column;
  // Points into the model, as does code, so the parameter tables must not move while the dialog
  // runs.
  float* value;
  float* code;
  const char* format;
};

// The common loop of a dialog of coded values: refine and fix all, recolouring on a box
// click, and an OK that reads every cell before it stores (extra: what else OK stores).
void Run_Coded_Dialog(int id, const std::string& help, std::vector<Coded>& cells, const std::function<bool()>& grids_on,
                      const std::function<bool(bool& stored_values)>& before, const std::function<void()>& after, bool fill = true) {
  // The caller supplies what differs: grids_on says whether the buttons may act, before runs ahead
  // of the reading on OK and can refuse it, and after runs once the values are stored. With fill
  // false the cells are not written at the start.
  const Code_Count_Table counts;
  if (fill)
    for (const Coded& c : cells) Put_Grid_Cell_Coded(c.grid, c.column, 1, *c.value, Get_Code_State(*c.code, &counts), c.format);
  Dialog_Events ev;
  ev.button = [&](int, int b) {
    if ((b != kRefineAll && b != kFixAll) || !grids_on()) return;
    for (const Coded& c : cells) {
      // Colour and box are changed as a pair and the number is left alone. A cell without a
      // readable number is skipped, and clearing the flag before each read keeps its error from
      // counting against the next cell.
      Kit_Clear_Error();
      double v = 0;
      WGridGetCellReal(c.grid, c.column, 1, v);
      if (Kit_Error() != Err_None) continue;
      WGridColourCell(c.grid, c.column, 1, State_Colour(b == kRefineAll ? "refin" : "fixed"), -1);
      WGridPutCellCheckBox(c.grid, c.column + 1, 1, b == kRefineAll ? 1 : 0);
    }
  };
  ev.field = [&](const Win_Message& msg) {
    // Only the micro-absorption dialog has this check box. Enabling or disabling the grid here is
    // also what makes the two buttons act or not, since that dialog's grids_on reads the grid's
    // state.
    if (msg.value1 == kActive) {
      int on = 0;
      WDialogGetCheckBox(kActive, on);
      WDialogFieldState(kMicroGrid, on ? Field_Enabled : Field_Disabled);
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, cells.empty() ? "(f10.5)" : cells[0].format);
  };
  ev.ok = [&]() {
    bool read_values = true;
    if (!before(read_values)) return false;
    // The way out for an option that is switched off: OK is accepted, nothing is read from the
    // grid and after is not called.
    if (!read_values) return true;
    bool ok = true;
    // Both vectors run parallel to cells and hold the results until all reads have succeeded, so a
    // bad last cell cannot leave the earlier ones stored.
    std::vector<float> v(cells.size()), code(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      v[i] = Cell_Real_Unless_Unchanged(cells[i].grid, cells[i].column, 1, *cells[i].value, cells[i].format, ok);
      code[i] = *cells[i].code;
      Get_Grid_Code_CheckBox(cells[i].grid, cells[i].column + 1, 1, code[i]);
    }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(id);
      return false;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      *cells[i].value = v[i];
      *cells[i].code = code[i];
    }
    after();
    return true;
  };
  Run_Dialog(id, help, ev);
}

}  // namespace

void Register_Intensity_Dialogs() {
  // The cell grid has plain value columns without refine boxes, unlike the other grids here, which
  // is why its six numbers do not go through the list of coded values.
  Add_Dialogs({{.id = kIntensities,
                .caption = "Integrate Intensity",
                .rows = {{.id = 1025, .kind = Ctl_Group_Box, .caption = "Cell Parameters"},
                         {.id = kCellGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_Real, .caption = "a", .format = "(f10.5)"}, {.kind = Col_Real, .caption = "b", .format = "(f10.5)"},
                                      {.kind = Col_Real, .caption = "c", .format = "(f10.5)"}, {.kind = Col_Real, .caption = "alpha", .format = "(f10.2)"},
                                      {.kind = Col_Real, .caption = "beta", .format = "(f10.2)"}, {.kind = Col_Real, .caption = "gamma", .format = "(f10.2)"}},
                          .rows = 1},
                         {.id = 1015, .kind = Ctl_Group_Box, .caption = "Scale Factors"},
                         {.id = kScaleGrid, .kind = Ctl_Grid, .columns = Pairs(6, "(g10.5)"), .rows = 1},
                         {.id = 1017, .kind = Ctl_Group_Box, .caption = "Extinction Parameters"},
                         {.id = kExtGrid, .kind = Ctl_Grid, .columns = Pairs(7, "(g10.5)"), .rows = 1},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
               {.id = kMicro,
                .caption = "Microabsorption (X-Rays)",
                .rows = {{.id = kActive, .kind = Ctl_Check_Box, .caption = "Active Microabsorption option"},
                         {.id = kMicroGrid, .kind = Ctl_Grid, .columns = Pairs(3, "(f10.5)", {"P0", "Cp", "Tau"}), .rows = 1},
                         {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kIntensities, kCellGrid, Ctl_Grid}, {kIntensities, kScaleGrid, Ctl_Grid}, {kIntensities, kExtGrid, Ctl_Grid},
            {kMicro, kActive, Ctl_Check_Box}, {kMicro, kMicroGrid, Ctl_Grid}});
}

// Scale factors and extinction terms go through Run_Coded_Dialog; the six cell parameters are read
// in its before step and stored in its after step. Phase f and pattern q count from 1 and must
// exist.
void Show_Integrated_Intensities_Dialog(int f, int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  auto& pp = m.Phase_Pattern_Parameters;
  auto& cell = m.Phases[static_cast<std::size_t>(f - 1)].Constrained_Cell[static_cast<std::size_t>(q - 1)];
  WDialogLoad(kIntensities);
  WDialogTitle(Phase_Pattern_Title("Integrate Intensities: ", f, q));
  std::vector<std::string> cell_shown(6);
  for (int k = 0; k < 6; ++k) {
    WGridPutCellReal(kCellGrid, k + 1, 1, cell[static_cast<std::size_t>(k)], k < 3 ? "(f10.5)" : "(f10.2)");
    WGridGetCellString(kCellGrid, k + 1, 1, cell_shown[static_cast<std::size_t>(k)]);
  }
  std::vector<Coded> cells;
  const auto& scale_slots = rivano::phase_slot::Scale_Factor_Slots;
  // Scale factor slots are looked up in a table, while the seven extinction slots follow each
  // other from Extinction. The value columns are 1, 3, up to 11 here and up to 13 there.
  for (int k = 0; k < 6; ++k) cells.push_back({kScaleGrid, 2 * k + 1, &pp.V(f, scale_slots[k], q), &pp.C(f, scale_slots[k], q), "(g10.5)"});
  for (int k = 0; k < 7; ++k)
    cells.push_back({kExtGrid, 2 * k + 1, &pp.V(f, rivano::phase_slot::Extinction + k, q),
                     &pp.C(f, rivano::phase_slot::Extinction + k, q), "(g10.5)"});
  // Holds the cell between the two steps. The scale and extinction cells are read after it and can
  // still refuse OK, so writing to the model at once could leave a changed cell behind a refused
  // dialog.
  std::array<float, 6> new_cell = cell;
  Run_Coded_Dialog(
      kIntensities, "dialog_refphapatintensities.htm", cells, [] { return true; },
      [&](bool&) {
        bool ok = true;
        for (int k = 0; k < 6; ++k)
          new_cell[static_cast<std::size_t>(k)] =
              Cell_Real_Unless_Unchanged(kCellGrid, k + 1, 1, cell[static_cast<std::size_t>(k)], k < 3 ? "(f10.5)" : "(f10.2)", ok);
        if (!ok) {
          gemlat::Error_Message("Some fields are undefined");
          WDialogSelect(kIntensities);
        }
        return ok;
      },
      [&] { cell = new_cell; });
}

void Show_Micro_Absorption_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  auto& g = m.Pattern_Global_Parameters;
  // MORE carries this option as its odd part: 1 and 3 mean on, 0 and 2 off. OK adds or subtracts
  // 1, so switching on turns 2 into 3 and switching off turns 3 into 2, and the 2 survives.
  const bool active = in.MORE == 1 || in.MORE == 3;
  WDialogLoad(kMicro);
  char t[16];
  std::snprintf(t, sizeof t, "%1d ", q % 10);
  WDialogTitle("Micro-absorption parameters: Pattern " + std::string(t));
  WDialogPutCheckBox(kActive, active ? 1 : 0);
  std::vector<Coded> cells;
  for (int k = 0; k < 3; ++k)
    cells.push_back({kMicroGrid, 2 * k + 1, &g.V(rivano::global_slot::Microabsorption + k, q),
                     &g.C(rivano::global_slot::Microabsorption + k, q), "(f10.5)"});
  if (!active) WDialogFieldState(kMicroGrid, Field_Disabled);
  Run_Coded_Dialog(
      kMicro, "dialog_refpatmicroabs.htm", cells, [] { return Field_State(kMicroGrid) == Field_Enabled; },
      [&](bool& read_values) {
        int on = 0;
        WDialogGetCheckBox(kActive, on);
        if (!on) {
          // Off: the coefficients and their codes stay as they are.
          if (in.MORE == 1 || in.MORE == 3) in.MORE -= 1;
          // Stops the reading, so a disabled or empty grid cannot cause a refusal when the option
          // is off.
          read_values = false;
        }
        return true;
      },
      [&] {
        // The test keeps MORE from being raised twice when the option was on already.
        if (!(in.MORE == 1 || in.MORE == 3)) in.MORE += 1;
      },
      active);
}

}  // namespace cardel
