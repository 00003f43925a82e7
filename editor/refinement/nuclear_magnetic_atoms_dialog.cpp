// The atoms of a nuclear and magnetic phase (|Jbt| 10): positions and isotropic factors
// of every atom, the Fourier components of the magnetic atoms' moments, and the betas or
// form-factor coefficients of the atoms that use them. The thermal-factor menu of each
// atom decides which further grid rows it gets; what was typed in a further row stays
// with its atom when the rows are laid out again.
#include <cmath>
#include <map>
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

enum : int { kDialog = 185 };
enum : int { kCount = 1356, kAtomGrid = 1362, kMagGrid = 1363, kAnisoGrid = 1364, kRefinePositions = 1269, kRefineBiso = 1509,
             kRefineBaniso = 1510, kFixAll = 1343 };
constexpr int kMaxRows = 500;
const char* const kFormat = "(f10.5)";

// Each name yields two adjacent grid columns, the value and its code, so seven names give 14
// columns and the value of name k (from 0) sits in column 2 * k + 1.
std::vector<Grid_Column> Pairs(const std::vector<std::string>& names) { return Coded_Columns(names, kFormat); }
// Menu entry e (1..6) of N_t = e - 1 (N_t 5 is "Biso -> BAniso").
bool Magnetic(int entry) { return entry == 2 || entry == 4; }
// Entry 4 passes both this test and Magnetic, so such an atom gets a row in both further grids;
// entries 1 and 6 pass neither.
bool Extra(int entry) { return entry == 3 || entry == 4 || entry == 5; }
// Parameter slots follow on from the moment slots 6 to 12: six betas in 13 to 18, fourteen
// form-factor coefficients in 19 to 32. Entries 3 and 4 use the first range, entry 5 the second.
int Extra_First(int entry) { return entry == 5 ? 19 : 13; }
int Extra_Count(int entry) { return entry == 5 ? 14 : 6; }

}  // namespace

void Register_Nuclear_Magnetic_Dialogs() {
  std::vector<Grid_Column> atom = Magnetic_Atom_Columns(kFormat);
  // The menu and the species spinner must end up as columns 15 and 16 of the atom grid, because
  // the handlers below address them by those numbers. The order of the items fixes the entry
  // numbers that Magnetic and Extra test.
  atom.push_back({.kind = Col_Menu, .caption = "Therm. Fact.",
                  .items = {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"}});
  atom.push_back({.kind = Col_Integer_Spinner, .caption = "Species", .lo = 0, .hi = 20});
  // The first six columns are shared by betas and form-factor coefficients, hence the double
  // captions; layout narrows them once it knows which kinds of atoms are present.
  std::vector<std::string> extra = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) extra.push_back("F" + std::to_string(k));
  Add_Dialogs({{.id = kDialog,
                .caption = "Atoms Information",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "List of Atoms"},
                         {.id = 1007, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom},
                         {.id = kMagGrid, .kind = Ctl_Grid, .columns = Pairs({"RX/RM", "RY/RPHI", "RZ/RTHET", "IX/IM", "IY/IPHI", "IZ/ITHE", "MPhase"})},
                         {.id = kAnisoGrid, .kind = Ctl_Grid, .columns = Pairs(extra)},
                         {.id = kRefinePositions, .kind = Ctl_Push_Button, .caption = "Refine Positions"},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kRefineBaniso, .kind = Ctl_Push_Button, .caption = "Refine B_aniso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kDialog, kCount, Ctl_Integer_Spinner}, {kDialog, kAtomGrid, Ctl_Grid}, {kDialog, kMagGrid, Ctl_Grid}, {kDialog, kAnisoGrid, Ctl_Grid},
            {kDialog, kRefinePositions, Ctl_Push_Button}, {kDialog, kRefineBiso, Ctl_Push_Button},
            {kDialog, kRefineBaniso, Ctl_Push_Button}, {kDialog, kFixAll, Ctl_Push_Button}});
}

// f is the phase number, counted from 1. The grids work as the editing copy: the model's atoms are
// written only in the OK handler.
void Show_Nuclear_Magnetic_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  // Atom i of this phase has the parameter row offset + i, counted from 1, and the record at index
  // offset + i - 1. With an offset of 12, atom 3 is parameter row 15 and Atoms[14].
  const int offset = m.Atom_Offset(f);
  // The count at opening stays fixed while the dialog runs. Atoms numbered above it have no stored
  // values in this phase, so reads from the model are guarded by i <= nat0.
  const int nat0 = ph.Nat;
  WDialogLoad(kDialog);
  WDialogTitle(Phase_Pattern_Title("Atoms Information: ", f, 0));
  WDialogColour(kCount, -1, 65535);
  WDialogPutInteger(kCount, nat0);
  {
    std::vector<std::string> h;
    // The sign of Jbt chooses Cartesian headings; otherwise Isy chooses between plain coefficients
    // and spherical components. Only the six value columns 1, 3, ... 11 are renamed, and MPhase in
    // column 13 keeps its caption.
    if (ph.Jbt >= 1) h = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
    else if (ph.Isy == -2) h = {"C1", "C2", "C3", "C4", "C5", "C6"};
    else h = {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
    for (int k = 0; k < 6; ++k) WGridLabelColumn(kMagGrid, 2 * k + 1, h[static_cast<std::size_t>(k)]);
  }
  const Code_Count_Table counts;
  auto put = [&](int grid, int col, int row, int r, int slot) { Put_Atom_Parameter(grid, col, row, r, slot, counts, kFormat); };
  int rows = nat0;
  auto entry_of = [&](int i) {
    int e = 0;
    WGridGetCellMenu(kAtomGrid, 15, i, e);
    return e;
  };
  // What was typed in a further row, by grid and atom.
  std::map<std::pair<int, int>, Kept_Value_Boxes> kept;
  // Entry k of each list is the atom shown in row k + 1 of its grid. If atoms 2 and 5 are
  // magnetic, they occupy rows 1 and 2 of the moment grid.
  std::vector<int> mag_atoms, extra_atoms;
  // The rows are read through the present lists, so this must run before the lists are rebuilt or
  // the rows change; otherwise values would be filed under the wrong atom.
  auto keep = [&]() {
    for (std::size_t k = 0; k < mag_atoms.size(); ++k)
      kept[{kMagGrid, mag_atoms[k]}] = Keep_Value_Boxes(kMagGrid, static_cast<int>(k) + 1, 14);
    for (std::size_t k = 0; k < extra_atoms.size(); ++k)
      kept[{kAnisoGrid, extra_atoms[k]}] = Keep_Value_Boxes(kAnisoGrid, static_cast<int>(k) + 1, 28);
  };
  // A false result means that nothing was kept for this atom, which tells layout to fall back on
  // the model.
  auto restore = [&](int grid, int row, int atom, int ncols) {
    auto it = kept.find({grid, atom});
    if (it == kept.end()) return false;
    Restore_Value_Boxes(grid, row, it->second, ncols);
    return true;
  };
  // Pass true when there is nothing to save or the caller has already called keep; pass false when
  // the current rows still hold unsaved typing.
  auto layout = [&](bool first) {
    if (!first) keep();
    mag_atoms.clear();
    extra_atoms.clear();
    int forms = 0;
    for (int i = 1; i <= rows; ++i) {
      const int e = entry_of(i);
      if (Magnetic(e)) mag_atoms.push_back(i);
      if (Extra(e)) extra_atoms.push_back(i);
      if (e == 5) ++forms;
    }
    // With no magnetic atom the grid is only disabled and its row count is left alone, so other
    // code must look at the field state before trusting its rows.
    WDialogFieldState(kMagGrid, mag_atoms.empty() ? Field_Disabled : Field_Enabled);
    if (!mag_atoms.empty()) {
      WGridRows(kMagGrid, static_cast<int>(mag_atoms.size()));
      for (std::size_t k = 0; k < mag_atoms.size(); ++k) {
        const int row = static_cast<int>(k) + 1, i = mag_atoms[k];
        WGridLabelRow(kMagGrid, row, "Atom #" + std::to_string(i));
        // Typed values take precedence over the model. The model is consulted only for atoms that
        // existed at opening.
        if (!restore(kMagGrid, row, i, 14) && i <= nat0)
          for (int s = 0; s < 7; ++s) put(kMagGrid, 2 * s + 1, row, offset + i, 6 + s);
      }
    }
    WDialogFieldState(kAnisoGrid, extra_atoms.empty() ? Field_Disabled : Field_Enabled);
    if (!extra_atoms.empty()) {
      WGridRows(kAnisoGrid, static_cast<int>(extra_atoms.size()));
      // Captions depend on the mix: three further rows with one form-factor atom show B11/F1,
      // three form-factor atoms show F1, and none show B11. Column 7 gives k = 3, the fourth name.
      for (int c = 1; c <= 11; c += 2) {
        static const char* b[6] = {"B11", "B22", "B33", "B12", "B13", "B23"};
        static const char* bf[6] = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
        const int k = (c - 1) / 2;
        WGridLabelColumn(kAnisoGrid, c, forms == static_cast<int>(extra_atoms.size()) ? "F" + std::to_string(k + 1) : forms > 0 ? bf[k] : b[k]);
      }
      for (std::size_t k = 0; k < extra_atoms.size(); ++k) {
        const int row = static_cast<int>(k) + 1, i = extra_atoms[k], e = entry_of(i);
        WGridLabelRow(kAnisoGrid, row, "Atom #" + std::to_string(i));
        // A beta atom uses columns 1 to 12 and has 13 to 28 read-only; a form-factor atom has all
        // 28 enabled.
        for (int c = 1; c <= 28; ++c) WGridStateCell(kAnisoGrid, c, row, c <= 2 * Extra_Count(e) ? Field_Enabled : Field_Read_Only);
        if (!restore(kAnisoGrid, row, i, 2 * Extra_Count(e)) && i <= nat0)
          for (int s = 0; s < Extra_Count(e); ++s) put(kAnisoGrid, 2 * s + 1, row, offset + i, Extra_First(e) + s);
      }
    }
  };
  if (nat0 == 0) {
    for (int g : {kAtomGrid, kMagGrid, kAnisoGrid}) WDialogFieldState(g, Field_Disabled);
  } else {
    WGridRows(kAtomGrid, nat0);
    // The atom rows are filled before layout runs, since layout takes each atom's menu entry from
    // the grid and not from the model.
    for (int i = 1; i <= nat0; ++i) {
      Put_Magnetic_Atom_Row(kAtomGrid, i, offset + i, counts, kFormat);
      WGridPutCellInteger(kAtomGrid, 16, i, m.Atoms[static_cast<std::size_t>(offset + i - 1)].Spc);
    }
    layout(true);
  }
  auto mark = [&](int grid, int col, int row, const char* state) { Mark_Value_Cell(grid, col, row, state); };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kCount) {
      const int n = Typed_Atom_Count(kCount, kMaxRows, {kAtomGrid, kMagGrid, kAnisoGrid});
      if (n <= 0) return;
      // Typing is saved before the atom grid is resized and while the lists still match the rows,
      // which is why layout is then called with true.
      keep();
      WDialogFieldState(kAtomGrid, Field_Enabled);
      const int before = Grid_Rows(kAtomGrid);
      WGridRows(kAtomGrid, n);
      // Added rows start as Isotropic and so claim no further row. Going from 3 to 5 atoms sets up
      // rows 4 and 5; when the count shrinks the loop does nothing.
      for (int i = before + 1; i <= n; ++i) {
        WGridLabelRow(kAtomGrid, i, Atom_Row_Header(i));
        WGridPutCellOption(kAtomGrid, 15, i, 1);
      }
      rows = n;
      layout(true);
      return;
    }
    // Both entering and leaving the menu column trigger a new layout, so the further grids follow
    // the menu entries.
    if (msg.value1 == kAtomGrid && (msg.column_entered == 15 || msg.column_left == 15)) {
      layout(false);
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, kFormat);
  };
  ev.button = [&](int, int b) {
    const int n = Grid_Rows(kAtomGrid);
    for (int i = 1; i <= n; ++i) {
      // Marks go on value columns: 5, 7 and 9 for the position, 11 for the isotropic factor, and 5
      // to 13 for the whole set when fixing.
      if (b == kRefinePositions) for (int c : {5, 7, 9}) mark(kAtomGrid, c, i, "refin");
      if (b == kRefineBiso) mark(kAtomGrid, 11, i, "refin");
      if (b == kFixAll) for (int c = 5; c <= 13; c += 2) mark(kAtomGrid, c, i, "fixed");
    }
    // A disabled grid may still have rows from an earlier layout, so the field state is tested
    // first.
    if (b == kFixAll && Field_State(kMagGrid) == Field_Enabled)
      for (int r = 1; r <= Grid_Rows(kMagGrid); ++r) for (int c = 1; c <= 13; c += 2) mark(kMagGrid, c, r, "fixed");
    if ((b == kFixAll || b == kRefineBaniso) && Field_State(kAnisoGrid) == Field_Enabled)
      for (int r = 1; r <= Grid_Rows(kAnisoGrid); ++r)
        for (int c = 1; c <= 27; c += 2) mark(kAnisoGrid, c, r, b == kFixAll ? "fixed" : "refin");
  };
  // Works in two passes: the grids are read into out, and the model is changed only when no cell
  // failed and the resize succeeded. A refusal therefore leaves the atoms as they were.
  ev.ok = [&]() {
    int n = 0;
    WDialogGetInteger(kCount, n);
    // The count is limited to the rows present: a count of 7 with 5 grid rows gives 5. Zero stays
    // zero, whatever rows the grid still holds.
    n = std::clamp(n, 0, n == 0 ? 0 : std::min(kMaxRows, Grid_Rows(kAtomGrid)));
    struct Row {
      std::string label, type;
      int mag = 0, vek = 0, nt = 0, spc = 0;
      Atom_Values values;
    };
    std::vector<Row> out(static_cast<std::size_t>(n));
    bool ok = true;
    auto read = [&](Row& row, int grid, int col, int grid_row, int r, bool known, int slot) {
      row.values.Read(grid, col, grid_row, r, known, slot, kFormat, ok);
    };
    // Further rows carry no atom number that is read back. They are matched by counting magnetic
    // and extra atoms in the same ascending order in which layout placed them.
    std::size_t mag_row = 0, extra_row = 0;
    for (int i = 1; i <= n && ok; ++i) {
      Row& row = out[static_cast<std::size_t>(i - 1)];
      const int r = offset + i;
      const bool known = i <= nat0;
      if (!Read_Atom_Names(kAtomGrid, i, row.label, row.type)) ok = false;
      // Clearing the error first makes the check below answer only for the three integer cells
      // read here.
      Kit_Clear_Error();
      WGridGetCellInteger(kAtomGrid, 3, i, row.mag);
      WGridGetCellInteger(kAtomGrid, 4, i, row.vek);
      WGridGetCellInteger(kAtomGrid, 16, i, row.spc);
      if (Kit_Error() != Err_None) ok = false;
      const int e = entry_of(i);
      // The menu counts from 1 and N_t from 0, so entry 5 is stored as 4. Without a menu entry, an
      // existing atom keeps its N_t and a new one gets 0.
      row.nt = e >= 1 ? e - 1 : (known ? m.Atoms[static_cast<std::size_t>(r - 1)].N_t : 0);
      // Slot s has its value in column 3 + 2 * s, so slot 4 is read from column 11.
      for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s)
        read(row, kAtomGrid, 3 + 2 * s, i, r, known, s);
      if (Magnetic(e)) {
        ++mag_row;
        // Running past the last grid row means the menus and the layout disagree, and OK is
        // refused instead of reading a row that does not exist.
        if (static_cast<int>(mag_row) > Grid_Rows(kMagGrid)) ok = false;
        else for (int s = 0; s < 7; ++s) read(row, kMagGrid, 2 * s + 1, static_cast<int>(mag_row), r, known, 6 + s);
      }
      if (Extra(e)) {
        ++extra_row;
        if (static_cast<int>(extra_row) > Grid_Rows(kAnisoGrid)) ok = false;
        else for (int s = 0; s < Extra_Count(e); ++s) read(row, kAnisoGrid, 2 * s + 1, static_cast<int>(extra_row), r, known, Extra_First(e) + s);
      }
    }
    if (!ok) return Refuse_In_Dialog(kDialog, "Some cells are undefined");
    // The resize comes after reading, which still consults the old records, and before writing,
    // which needs records for the added atoms.
    if (!Resize_Phase_Atoms_In_Dialog(f, n, kDialog)) return false;
    for (int i = 1; i <= n; ++i) {
      const Row& row = out[static_cast<std::size_t>(i - 1)];
      const int r = offset + i;
      rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      a.Label = row.label;
      a.Type = row.type;
      a.Mag = row.mag;
      a.Vek = row.vek;
      a.N_t = row.nt;
      a.Spc = row.spc;
      row.values.Store(r);
    }
    return true;
  };
  // The handlers capture this function's locals by reference, so they may be called only while
  // this call is running.
  Run_Dialog(kDialog, "dialog_refphaatm5.htm", ev);
}

}  // namespace cardel
