// The atoms of a purely magnetic phase (|Jbt| 1): per atom the position, B and occupancy,
// the magnetic rotation and propagation-vector numbers, the Fourier components of the
// moment with its phase, and the diagonal thermal terms or, for phases given by basis
// functions, the basis-function coefficients.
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

enum : int { kMagneticAtoms = 178 };
enum : int { kCount = 1356, kAtomGrid = 1357, kMomentGrid = 1358, kOtherGrid = 1272, kOtherLabel = 1397, kMomentLabel = 1406,
             kRefinePositions = 1269, kRefineBiso = 1509, kFixAll = 1343 };
// Limits the spinner, the typed count and the rows accepted on OK.
constexpr int kMaxRows = 500;
const char* const kFormat = "(f10.5)";

std::vector<Grid_Column> Pairs(std::initializer_list<const char*> names) {
  return Coded_Columns(std::vector<std::string>(names.begin(), names.end()), kFormat);
}

// Ties the value column of a grid to the atom parameter slot it shows. One list of these drives
// the filling, Fix All and the reading on OK, so a cell added to the list takes part in all three.
// The refine box is the column to the right of the value.
struct Slot_Cell {
  int grid, column, slot;
};

}  // namespace

// The moment grid gets 7 value and box pairs, 14 columns, and the other grid 10 pairs, 20 columns.
// Show_Magnetic_Atoms_Dialog addresses them by number, so the order of the names matters.
void Register_Magnetic_Atom_Dialogs() {
  const std::vector<Grid_Column> atom = Magnetic_Atom_Columns(kFormat);
  Add_Dialogs({{.id = kMagneticAtoms,
                .caption = "Atoms Information",
                .rows = {{.id = 1355, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom},
                         {.id = kMomentLabel, .kind = Ctl_Label, .caption = "Magnetic Parameters"},
                         {.id = kMomentGrid, .kind = Ctl_Grid, .columns = Pairs({"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"})},
                         {.id = kOtherLabel, .kind = Ctl_Label, .caption = "Other Parameters"},
                         {.id = kOtherGrid, .kind = Ctl_Grid, .columns = Pairs({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "MPhase"})},
                         {.id = kRefinePositions, .kind = Ctl_Push_Button, .caption = "Refine Positions"},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kMagneticAtoms, kCount, Ctl_Integer_Spinner}, {kMagneticAtoms, kAtomGrid, Ctl_Grid}, {kMagneticAtoms, kMomentGrid, Ctl_Grid},
            {kMagneticAtoms, kOtherGrid, Ctl_Grid}, {kMagneticAtoms, kOtherLabel, Ctl_Label}, {kMagneticAtoms, kMomentLabel, Ctl_Label},
            {kMagneticAtoms, kRefinePositions, Ctl_Push_Button}, {kMagneticAtoms, kRefineBiso, Ctl_Push_Button},
            {kMagneticAtoms, kFixAll, Ctl_Push_Button}});
}

// Builds the cell list for the kind of phase, fills the grids from it and installs handlers that
// use the same list. Row i stands for atom offset + i, which is index offset + i - 1 in the model:
// with offset 4, row 1 is Atoms[4].
void Show_Magnetic_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  const int offset = m.Atom_Offset(f);
  const int nat0 = ph.Nat;
  const bool basis = ph.Isy == -2;
  WDialogLoad(kMagneticAtoms);
  WDialogTitle(Phase_Pattern_Title("Atoms Information: ", f, 0));
  WDialogColour(kCount, -1, 65535);
  WDialogPutInteger(kCount, nat0);
  // The coded cells of one row.
  std::vector<Slot_Cell> cells;
  // Columns 1 to 4 hold the names and the two integers, so the first coded value is in column 5.
  // With X as slot 1, 3 + 2s gives 5, 7 and 9 for the positions, 11 for B and 13 for the
  // occupancy.
  for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s) cells.push_back({kAtomGrid, 3 + 2 * s, s});
  if (basis) {
    WDialogFieldState(kMomentGrid, Field_Disabled);
    WDialogPutString(kOtherLabel, "Basis Functions Coefficients");
    WDialogPutString(kMomentLabel, "");
    // Slots 6 to 11 fill columns 1 to 11 and slots 13 to 15 fill columns 13 to 17. Slot 12, the
    // phase, lies between them in the model but is shown last, in column 19.
    for (int k = 0; k < 6; ++k) cells.push_back({kOtherGrid, 2 * k + 1, 6 + k});
    for (int k = 0; k < 3; ++k) cells.push_back({kOtherGrid, 13 + 2 * k, 13 + k});
    cells.push_back({kOtherGrid, 19, 12});
  } else {
    for (int k = 0; k < 6; ++k) cells.push_back({kMomentGrid, 2 * k + 1, 6 + k});
    cells.push_back({kMomentGrid, 13, 12});
    // Only the captions change here; the columns still show slots 6 to 11.
    if (ph.Jbt == -1) {
      const char* names[6] = {"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]"};
      for (int k = 0; k < 6; ++k) WGridLabelColumn(kMomentGrid, 2 * k + 1, names[k]);
    }
    // Slots 13 to 15, which are the last three coefficients of a basis-function phase, are the
    // diagonal thermal terms here and move to columns 1, 3 and 5.
    const char* b[3] = {"B11", "B22", "B33"};
    for (int k = 0; k < 3; ++k) {
      WGridLabelColumn(kOtherGrid, 2 * k + 1, b[k]);
      cells.push_back({kOtherGrid, 2 * k + 1, 13 + k});
    }
    for (int c = 7; c <= 20; ++c) WGridLabelColumn(kOtherGrid, c, "");
  }
  // A basis-function phase leaves out the moment grid, so a new count neither sizes nor enables
  // it.
  const std::vector<int> grids = basis ? std::vector<int>{kAtomGrid, kOtherGrid} : std::vector<int>{kAtomGrid, kMomentGrid, kOtherGrid};
  auto set_rows = [&](int n) {
    for (int g : grids) {
      WGridRows(g, n);
      for (int i = 1; i <= n; ++i) WGridLabelRow(g, i, Atom_Row_Header(i));
    }
    // The 14 columns after the thermal terms have no slot here. Their state is set cell by cell,
    // so it has to be applied again whenever the rows change.
    if (!basis)
      for (int i = 1; i <= n; ++i)
        for (int c = 7; c <= 20; ++c) WGridStateCell(kOtherGrid, c, i, Field_Read_Only);
  };
  const Code_Count_Table counts;
  if (nat0 == 0) {
    for (int g : {kAtomGrid, kMomentGrid, kOtherGrid}) WDialogFieldState(g, Field_Disabled);
  } else {
    set_rows(nat0);
    for (int i = 1; i <= nat0; ++i) {
      const int r = offset + i;
      const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      Put_Atom_Names(kAtomGrid, i, a, true);
      for (const Slot_Cell& c : cells)
        Put_Atom_Parameter(c.grid, c.column, i, r, c.slot, counts, kFormat);
    }
  }
  auto mark = [&](int grid, int col, int row, const char* state) { Mark_Value_Cell(grid, col, row, state); };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kCount) {
      const int n = Typed_Atom_Count(kCount, kMaxRows, {kAtomGrid, kMomentGrid, kOtherGrid});
      if (n <= 0) return;
      // The grids may be disabled because the phase opened without atoms, so they are enabled
      // before the rows are laid out.
      for (int g : grids) WDialogFieldState(g, Field_Enabled);
      set_rows(n);
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, kFormat);
  };
  ev.button = [&](int, int b) {
    const int n = Grid_Rows(kAtomGrid);
    for (int i = 1; i <= n; ++i) {
      // These are the columns that 3 + 2s gives for X, Y and Z.
      if (b == kRefinePositions) for (int c : {5, 7, 9}) mark(kAtomGrid, c, i, "refin");
      if (b == kRefineBiso) mark(kAtomGrid, 11, i, "refin");
      if (b == kFixAll)
        for (const Slot_Cell& c : cells)
          if (Field_State(c.grid) == Field_Enabled) mark(c.grid, c.column, i, "fixed");
    }
  };
  // Rows are read into a local list and the model is written only after they all pass and the
  // resize succeeds.
  ev.ok = [&]() {
    int n = 0;
    WDialogGetInteger(kCount, n);
    // A count of 0 is taken without asking the grid; other counts are held to the rows that exist.
    n = std::clamp(n, 0, std::min(kMaxRows, n == 0 ? 0 : Grid_Rows(kAtomGrid)));
    struct Row {
      std::string label, type;
      int mag = 0, vek = 0;
      Atom_Values values;
    };
    std::vector<Row> rows(static_cast<std::size_t>(n));
    bool ok = true;
    for (int i = 1; i <= n && ok; ++i) {
      Row& row = rows[static_cast<std::size_t>(i - 1)];
      // Rows beyond the opening count have no atom of this phase yet, so the flag tells Read
      // whether r names a stored atom of the phase.
      const bool known = i <= nat0;
      const int r = offset + i;
      if (!Read_Atom_Names(kAtomGrid, i, row.label, row.type)) ok = false;
      // One clear and one test cover both integer reads.
      Kit_Clear_Error();
      WGridGetCellInteger(kAtomGrid, 3, i, row.mag);
      WGridGetCellInteger(kAtomGrid, 4, i, row.vek);
      if (Kit_Error() != Err_None) ok = false;
      for (const Slot_Cell& c : cells) row.values.Read(c.grid, c.column, i, r, known, c.slot, kFormat, ok);
    }
    if (!ok) return Refuse_In_Dialog(kMagneticAtoms, "Some Cells are undefined");
    // The resize comes after the reading, which relies on the old atom positions, and before the
    // storing, which needs room for n atoms.
    if (!Resize_Phase_Atoms_In_Dialog(f, n, kMagneticAtoms)) return false;
    for (int i = 1; i <= n; ++i) {
      const Row& row = rows[static_cast<std::size_t>(i - 1)];
      const int r = offset + i;
      // The reference is taken after the resize, since one taken earlier could point into storage
      // that has moved. Fields the dialog does not show are not touched.
      rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      a.Label = row.label;
      a.Type = row.type;
      a.Mag = row.mag;
      a.Vek = row.vek;
      row.values.Store(r);
    }
    return true;
  };
  Run_Dialog(kMagneticAtoms, "dialog_refphaatm2.htm", ev);
}

}  // namespace cardel
