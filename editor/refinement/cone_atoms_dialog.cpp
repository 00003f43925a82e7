// The atoms of a magnetic phase whose moments follow a cone (|Jbt| 5): per atom the
// position, B and occupancy, and the moment, its cone angle and phase with the direction
// (Phi, Theta) of the cone axis.
#include <cmath>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/atom_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/kit.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

// Registers and runs the dialog that edits the atoms of one magnetic phase in two grids, where row
// i of both grids is the same atom. A table of cells links grid columns to parameter slots, and
// filling, Fix All and OK all go through it. OK reads every row into temporary storage, then
// resizes the phase's atoms, and only then stores names and values into the model.
enum : int { kConeAtoms = 183 };
enum : int { kCount = 1356, kAtomGrid = 1360, kMomentGrid = 1440, kRefinePositions = 1269, kRefineBiso = 1509, kFixAll = 1343 };
// Limits the spinner and is applied again wherever the count is read, so that a typed number
// cannot ask for more rows.
constexpr int kMaxRows = 500;
const char* const kFormat = "(f10.5)";

std::vector<Grid_Column> Pairs(std::initializer_list<const char*> names) {
  return Coded_Columns(std::vector<std::string>(names.begin(), names.end()), kFormat);
}

// The value cell of one atom parameter, without its row because the same layout holds for each
// atom. The box belonging to it is in column + 1.
struct Slot_Cell {
  int grid, column, slot;
};

}  // namespace

void Register_Cone_Atom_Dialogs() {
  std::vector<Grid_Column> atom = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_String, .caption = "NTyp"}};
  // The value pairs follow the two text columns, so X is in column 3 and its box in column 4. The
  // column arithmetic and the column numbers used by the buttons depend on this order.
  for (const Grid_Column& c : Pairs({"X", "Y", "Z", "B", "Occ"})) atom.push_back(c);
  Add_Dialogs({{.id = kConeAtoms,
                .caption = "Atoms Information",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "List of Atoms"},
                         {.id = 1007, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom},
                         {.id = kMomentGrid, .kind = Ctl_Grid, .columns = Pairs({"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"})},
                         {.id = kRefinePositions, .kind = Ctl_Push_Button, .caption = "Refine Positions"},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kConeAtoms, kCount, Ctl_Integer_Spinner}, {kConeAtoms, kAtomGrid, Ctl_Grid}, {kConeAtoms, kMomentGrid, Ctl_Grid},
            {kConeAtoms, kRefinePositions, Ctl_Push_Button}, {kConeAtoms, kRefineBiso, Ctl_Push_Button},
            {kConeAtoms, kFixAll, Ctl_Push_Button}});
}

// Phase f counts from 1, and its atom i is row offset + i of the model's common atom list.
void Show_Cone_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  const int offset = m.Atom_Offset(f);
  const int nat0 = ph.Nat;
  WDialogLoad(kConeAtoms);
  WDialogTitle(Phase_Pattern_Title("Atoms Information: ", f, 0));
  WDialogColour(kCount, -1, 65535);
  WDialogPutInteger(kCount, nat0);
  // The coded cells of one row: slots 1-5 in the atom grid, 6-10 in the moment grid.
  std::vector<Slot_Cell> cells;
  // Slot 1 (X) falls in column 3 and slot 5 (occupancy) in column 11. The moment grid has no text
  // columns, so its five slots start at column 1 and end at column 9.
  for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s) cells.push_back({kAtomGrid, 1 + 2 * s, s});
  for (int s = rivano::atom_slot::Moment; s <= rivano::atom_slot::Moment + 4; ++s)
    cells.push_back({kMomentGrid, 2 * (s - rivano::atom_slot::Moment) + 1, s});
  const std::vector<int> grids = {kAtomGrid, kMomentGrid};
  // Both grids get the same number of rows here; giving them different numbers would break the
  // pairing of their rows.
  auto set_rows = [&](int n) {
    for (int g : grids) {
      WGridRows(g, n);
      for (int i = 1; i <= n; ++i) WGridLabelRow(g, i, Atom_Row_Header(i));
    }
  };
  const Code_Count_Table counts;
  if (nat0 == 0) {
    for (int g : grids) WDialogFieldState(g, Field_Disabled);
  } else {
    set_rows(nat0);
    for (int i = 1; i <= nat0; ++i) {
      const int r = offset + i;
      const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      Put_Atom_Names(kAtomGrid, i, a, false);
      for (const Slot_Cell& c : cells)
        Put_Atom_Parameter(c.grid, c.column, i, r, c.slot, counts, kFormat);
    }
  }
  // A cell without a number is skipped, and the error it leaves is cleared so that later calls do
  // not take it for their own.
  auto mark = [&](int grid, int col, int row, const char* state) {
    if (!Mark_Value_Cell(grid, col, row, state)) Kit_Clear_Error();
  };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kCount) {
      int n = 0;
      Kit_Clear_Error();
      WDialogGetInteger(kCount, n);
      if (Kit_Error() != Err_None) return;
      n = std::clamp(n, 0, kMaxRows);
      // A count of 0 only disables the grids and leaves their rows in place; a later count enables
      // them again.
      for (int g : grids) WDialogFieldState(g, n == 0 ? Field_Disabled : Field_Enabled);
      if (n > 0) set_rows(n);
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, kFormat);
  };
  ev.button = [&](int, int b) {
    const int n = Grid_Rows(kAtomGrid);
    for (int i = 1; i <= n; ++i) {
      // Columns 3, 5 and 7 are the values of X, Y and Z, and column 9 below is B; the even columns
      // between them are boxes.
      if (b == kRefinePositions) for (int c : {3, 5, 7}) mark(kAtomGrid, c, i, "refin");
      if (b == kRefineBiso) mark(kAtomGrid, 9, i, "refin");
      if (b == kFixAll)
        for (const Slot_Cell& c : cells) mark(c.grid, c.column, i, "fixed");
    }
  };
  ev.ok = [&]() {
    // Every row is read before any is stored: a refused OK leaves the phase as it was.
    int n = 0;
    WDialogGetInteger(kCount, n);
    // The count is also held to the rows the grid really has, since OK reads each of them.
    n = std::clamp(n, 0, std::min(kMaxRows, n == 0 ? 0 : Grid_Rows(kAtomGrid)));
    struct Row {
      std::string label, type;
      Atom_Values values;
    };
    std::vector<Row> rows(static_cast<std::size_t>(n));
    bool ok = true;
    for (int i = 1; i <= n && ok; ++i) {
      Row& row = rows[static_cast<std::size_t>(i - 1)];
      // The row of a new atom may still belong to the next phase. With offset 10 and 3 atoms, a
      // fourth has r = 14, which is not yet this phase's, so `known` tells the reading not to fall
      // back on the model's value there.
      const bool known = i <= nat0;
      const int r = offset + i;
      if (!Read_Atom_Names(kAtomGrid, i, row.label, row.type)) ok = false;
      for (const Slot_Cell& c : cells) row.values.Read(c.grid, c.column, i, r, known, c.slot, kFormat, ok);
    }
    if (!ok) return Refuse_In_Dialog(kConeAtoms, "Some Cells are undefined");
    // Must come after all reading, which compares with the old rows, and before storing, which
    // needs the phase to have n rows. If the resize is refused, the dialog stays open and nothing
    // has been stored.
    if (!Resize_Phase_Atoms_In_Dialog(f, n, kConeAtoms)) return false;
    for (int i = 1; i <= n; ++i) {
      const Row& row = rows[static_cast<std::size_t>(i - 1)];
      const int r = offset + i;
      // Looked up after the resize, as a reference taken earlier might no longer point at this
      // atom.
      rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      a.Label = row.label;
      a.Type = row.type;
      row.values.Store(r);
    }
    return true;
  };
  Run_Dialog(kConeAtoms, "dialog_refphaatm4.htm", ev);
}

}  // namespace cardel
