// The atoms of a modulated phase (|Jbt| 15): positions and isotropic factors of every atom,
// the Fourier components of the magnetic atoms' moments, the betas of the anisotropic
// atoms, and the displacement waves of each atom (one row per wave: the seven values of
// the wave, the wave it depends on and its propagation vector). An atom holds at most six
// waves (slots 19 to 60). What was typed in a further row stays with its atom (and wave)
// when the rows are laid out again.
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/atom_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

// Registers and runs a dialog with one atom grid and three further grids whose rows follow from
// it: an atom's menu entry and wave count decide which rows it gets there. The layout step
// rebuilds those rows after a change, filling a row from what was typed earlier, else from the
// model, else leaving it blank. The buttons set the state of value cells in bulk. OK walks the
// further grids in the same atom order as the layout step, reads everything into temporary rows,
// and writes to the model only after the checks and the resize have passed.
enum : int { kDialog = 189 };
enum : int { kCount = 1356, kAtomGrid = 1365, kMagGrid = 1366, kBetaGrid = 1367, kWaveGrid = 1368, kRefinePositions = 1269,
             kRefineBiso = 1509, kRefineBaniso = 1510, kFixAll = 1343 };
constexpr int kMaxRows = 500;
constexpr int kMaxWaves = rivano::kMaxModulationLines;   // 6: wave 6 ends at slot 60
const char* const kFormat = "(f10.5)";

std::vector<Grid_Column> Pairs(const std::vector<std::string>& names) { return Coded_Columns(names, kFormat); }
// Menu entry e (1..6) of N_t = e - 1.
bool Magnetic(int entry) { return entry == 2 || entry == 4; }
// Entry 4 (Mag + Aniso) passes both this test and Magnetic, so such an atom has a row in both
// further grids; entries 1, 5 and 6 pass neither and get no row in them.
bool Beta(int entry) { return entry == 3 || entry == 4; }
// First parameter slot of wave k, counted from 1: wave 1 starts at 19, wave 2 at 26 and wave 6 at
// 54, seven slots each. The layout and OK both take their slots from here, so a cell is stored
// where it was read from.
int Wave_First(int k) { return 19 + 7 * (k - 1); }

}  // namespace

std::string Too_Many_Waves_Message(int atom) {
  return "Atom #" + std::to_string(atom) + ": at most " + std::to_string(kMaxWaves) + " displacement waves per atom";
}

void Register_Modulated_Atom_Dialogs() {
  // The grid calls below use fixed column numbers: five pairs of value and code box in columns 5
  // to 14, the menu in 15 and the wave count in 16. The two columns appended here must therefore
  // stay behind the shared ones, in this order.
  std::vector<Grid_Column> atom = Magnetic_Atom_Columns(kFormat);
  atom.push_back({.kind = Col_Menu, .caption = "Therm. Fact.",
                  .items = {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"}});
  // The spinner takes more than an atom holds, so that a count too large is told on OK.
  atom.push_back({.kind = Col_Integer_Spinner, .caption = "Ndvk", .lo = 0, .hi = 99});
  std::vector<std::string> beta = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) beta.push_back("F" + std::to_string(k));
  std::vector<Grid_Column> wave = Pairs({"Dx", "Dy", "Dz", "Dxi", "Dyi", "Dzi", "DPhas"});
  // Dep and Dvek are plain integers without a code box. They close the wave grid as the single
  // columns 15 and 16, after seven pairs in 1 to 14, which is why the loops over cells treat
  // columns above 14 apart.
  wave.push_back({.kind = Col_Integer_Spinner, .caption = "Dep", .lo = 0, .hi = 100});
  wave.push_back({.kind = Col_Integer_Spinner, .caption = "Dvek", .lo = 0, .hi = 100});
  Add_Dialogs({{.id = kDialog,
                .caption = "Atoms Information",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "List of Atoms"},
                         {.id = 1007, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom},
                         {.id = kMagGrid, .kind = Ctl_Grid, .columns = Pairs({"RX/RM", "RY/RPHI", "RZ/RTHET", "IX/IM", "IY/IPHI", "IZ/ITHET", "MPhase"})},
                         {.id = kBetaGrid, .kind = Ctl_Grid, .columns = Pairs(beta)},
                         {.id = kWaveGrid, .kind = Ctl_Grid, .columns = wave},
                         {.id = kRefinePositions, .kind = Ctl_Push_Button, .caption = "Refine Positions"},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kRefineBaniso, .kind = Ctl_Push_Button, .caption = "Refine B_aniso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kDialog, kCount, Ctl_Integer_Spinner}, {kDialog, kAtomGrid, Ctl_Grid}, {kDialog, kMagGrid, Ctl_Grid},
            {kDialog, kBetaGrid, Ctl_Grid}, {kDialog, kWaveGrid, Ctl_Grid}, {kDialog, kRefinePositions, Ctl_Push_Button},
            {kDialog, kRefineBiso, Ctl_Push_Button}, {kDialog, kRefineBaniso, Ctl_Push_Button},
            {kDialog, kFixAll, Ctl_Push_Button}});
}

// The phase number f counts from 1 and must name an existing phase, since it indexes Phases
// directly. The lambdas below share this function's locals by reference, among them the row count,
// the lists of further rows and the typed text.
void Show_Modulated_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  // Atom i of this phase, counted from 1, is parameter row offset + i and element offset + i - 1
  // of Atoms. With offset 3, atom 2 is parameter row 5 and element 4.
  const int offset = m.Atom_Offset(f);
  // The atom count at opening. It stays fixed while the spinner changes, so i <= nat0 tells an
  // atom that the model already holds from a row added in the dialog.
  const int nat0 = ph.Nat;
  WDialogLoad(kDialog);
  WDialogTitle(Phase_Pattern_Title("Atoms Information: ", f, 0));
  WDialogColour(kCount, -1, 65535);
  WDialogRangeInteger(kCount, 0, kMaxRows);
  WDialogPutInteger(kCount, nat0);
  {
    // The sign of Jbt picks the component headings, Cartesian or modulus and angles. Six headings
    // go to the value columns 1, 3, 5, 7, 9 and 11; column 13 keeps the MPhase caption given at
    // registration.
    const std::vector<std::string> h = ph.Jbt >= 1
                                           ? std::vector<std::string>{"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"}
                                           : std::vector<std::string>{"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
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
  // Turns the text of the wave count into a number of rows. Text that is no number, a negative or
  // a fraction such as 2.5 gives 0. The cut to 99 comes before the conversion, because a huge
  // double does not fit an int; a typed 8 then shows six rows.
  auto waves_of = [&](int i) {
    int n = 0;
    std::string t;
    WGridGetCellString(kAtomGrid, 16, i, t);
    double d = 0;
    if (!Parse_Real(t, d) || d < 0 || d != std::floor(d)) return 0;
    n = static_cast<int>(std::min(d, 99.0));
    return std::min(n, kMaxWaves);   // rows shown; a larger count is refused on OK
  };
  // What was typed in a further row, by grid, atom and wave (0 for the magnetic and beta
  // rows).
  using Key = std::tuple<int, int, int>;
  // Entries are overwritten but not erased while the dialog is open. An atom switched from
  // Magnetic to Isotropic and back therefore finds its moment cells as they were typed. The grid
  // number in the key keeps the moment and beta rows of one atom apart.
  std::map<Key, std::vector<std::string>> kept;
  std::vector<int> mag_atoms, beta_atoms;
  std::vector<std::pair<int, int>> wave_rows;   // (atom, wave)
  // Even columns up to 14 are code boxes and are kept as the text of their number; the rest are
  // kept as typed, even when they do not parse. The limit of 14 matters for the wave grid, whose
  // column 16 is even but holds Dvek.
  auto keep_grid = [&](int grid, int row, const Key& key, int ncols) {
    std::vector<std::string> cells(static_cast<std::size_t>(ncols));
    for (int c = 1; c <= ncols; ++c) {
      const bool box = c % 2 == 0 && c <= 14;
      if (box) {
        int v = 0;
        WGridGetCellCheckBox(grid, c, row, v);
        cells[static_cast<std::size_t>(c - 1)] = std::to_string(v);
      } else {
        WGridGetCellString(grid, c, row, cells[static_cast<std::size_t>(c - 1)]);
      }
    }
    kept[key] = cells;
  };
  auto keep = [&]() {
    for (std::size_t k = 0; k < mag_atoms.size(); ++k) keep_grid(kMagGrid, static_cast<int>(k) + 1, {kMagGrid, mag_atoms[k], 0}, 14);
    for (std::size_t k = 0; k < beta_atoms.size(); ++k) keep_grid(kBetaGrid, static_cast<int>(k) + 1, {kBetaGrid, beta_atoms[k], 0}, 12);
    for (std::size_t k = 0; k < wave_rows.size(); ++k)
      keep_grid(kWaveGrid, static_cast<int>(k) + 1, {kWaveGrid, wave_rows[k].first, wave_rows[k].second}, 16);
  };
  // Expects cells that were just cleared, since an empty kept text is skipped. It returns true
  // whenever the row was kept, even if blank, so a value the user deleted is not filled again from
  // the model.
  auto restore = [&](int grid, int row, const Key& key, int ncols) {
    auto it = kept.find(key);
    if (it == kept.end()) return false;
    for (int c = 1; c <= ncols; ++c) {
      const std::string& v = it->second[static_cast<std::size_t>(c - 1)];
      if (c % 2 == 0 && c <= 14) WGridPutCellCheckBox(grid, c, row, v == "1" ? 1 : 0);
      else if (!v.empty()) WGridPutCellString(grid, c, row, v);
    }
    return true;
  };
  // Must save the cells before the lists are cleared, because the lists are what tells which atom
  // and wave each grid row belongs to. The count handler saves by itself before it touches the
  // atom grid and so passes false.
  auto layout = [&](bool keep_first) {
    if (keep_first) keep();
    mag_atoms.clear();
    beta_atoms.clear();
    wave_rows.clear();
    for (int i = 1; i <= rows; ++i) {
      const int e = entry_of(i);
      if (Magnetic(e)) mag_atoms.push_back(i);
      if (Beta(e)) beta_atoms.push_back(i);
      for (int k = 1; k <= waves_of(i); ++k) wave_rows.push_back({i, k});
    }
    WDialogFieldState(kMagGrid, mag_atoms.empty() ? Field_Disabled : Field_Enabled);
    if (!mag_atoms.empty()) {
      WGridRows(kMagGrid, static_cast<int>(mag_atoms.size()));
      for (std::size_t k = 0; k < mag_atoms.size(); ++k) {
        const int row = static_cast<int>(k) + 1, i = mag_atoms[k];
        WGridLabelRow(kMagGrid, row, "Atom #" + std::to_string(i));
        for (int c = 1; c <= 14; ++c) WGridClearCell(kMagGrid, c, row);
        // Typed cells win over the model. An atom beyond nat0 with nothing typed stays blank,
        // since row offset + i may belong to a later phase until OK has resized this one. The
        // seven values use slots 6 to 12.
        if (!restore(kMagGrid, row, {kMagGrid, i, 0}, 14) && i <= nat0)
          for (int s = 0; s < 7; ++s) put(kMagGrid, 2 * s + 1, row, offset + i, 6 + s);
      }
    }
    WDialogFieldState(kBetaGrid, beta_atoms.empty() ? Field_Disabled : Field_Enabled);
    if (!beta_atoms.empty()) {
      static const char* b[6] = {"B11", "B22", "B33", "B12", "B13", "B23"};
      for (int k = 0; k < 6; ++k) WGridLabelColumn(kBetaGrid, 2 * k + 1, b[k]);
      WGridLabelColumn(kBetaGrid, 13, " ");
      WGridRows(kBetaGrid, static_cast<int>(beta_atoms.size()));
      for (std::size_t k = 0; k < beta_atoms.size(); ++k) {
        const int row = static_cast<int>(k) + 1, i = beta_atoms[k];
        WGridLabelRow(kBetaGrid, row, "Atom #" + std::to_string(i));
        // Six betas: the columns after them (the form-factor template) stay read-only.
        for (int c = 1; c <= 28; ++c) {
          WGridClearCell(kBetaGrid, c, row);
          WGridStateCell(kBetaGrid, c, row, c <= 12 ? Field_Enabled : Field_Read_Only);
        }
        if (!restore(kBetaGrid, row, {kBetaGrid, i, 0}, 12) && i <= nat0)
          for (int s = 0; s < 6; ++s) put(kBetaGrid, 2 * s + 1, row, offset + i, 13 + s);
      }
    }
    WDialogFieldState(kWaveGrid, wave_rows.empty() ? Field_Disabled : Field_Enabled);
    if (!wave_rows.empty()) {
      WGridRows(kWaveGrid, static_cast<int>(wave_rows.size()));
      for (std::size_t k = 0; k < wave_rows.size(); ++k) {
        const int row = static_cast<int>(k) + 1, i = wave_rows[k].first, w = wave_rows[k].second;
        WGridLabelRow(kWaveGrid, row, "Atom #" + std::to_string(i));
        for (int c = 1; c <= 16; ++c) WGridClearCell(kWaveGrid, c, row);
        if (restore(kWaveGrid, row, {kWaveGrid, i, w}, 16)) continue;
        // The atom test has to come first: for an added atom the index on the right could reach
        // another phase's record. A wave beyond the stored Nki is new and stays blank until the
        // user fills it.
        if (i > nat0 || w > m.Atoms[static_cast<std::size_t>(offset + i - 1)].Nki) continue;
        const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(offset + i - 1)];
        for (int s = 0; s < 7; ++s) put(kWaveGrid, 2 * s + 1, row, offset + i, Wave_First(w) + s);
        WGridPutCellInteger(kWaveGrid, 15, row, a.Dep[static_cast<std::size_t>(w - 1)]);
        WGridPutCellInteger(kWaveGrid, 16, row, a.Dvek[static_cast<std::size_t>(w - 1)]);
      }
    }
  };
  // With no atoms there is nothing to lay out, and all four grids stay closed until a count is
  // typed; the count handler then opens the atom grid and the layout step opens the others as
  // needed.
  if (nat0 == 0) {
    for (int g : {kAtomGrid, kMagGrid, kBetaGrid, kWaveGrid}) WDialogFieldState(g, Field_Disabled);
  } else {
    WGridRows(kAtomGrid, nat0);
    for (int i = 1; i <= nat0; ++i) {
      Put_Magnetic_Atom_Row(kAtomGrid, i, offset + i, counts, kFormat);
      WGridPutCellInteger(kAtomGrid, 16, i, m.Atoms[static_cast<std::size_t>(offset + i - 1)].Nki);
    }
    layout(false);
  }
  auto mark = [&](int grid, int col, int row, const char* state) { Mark_Value_Cell(grid, col, row, state); };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kCount) {
      const int n = Typed_Atom_Count(kCount, kMaxRows, {kAtomGrid, kMagGrid, kBetaGrid, kWaveGrid});
      if (n <= 0) return;
      keep();
      WDialogFieldState(kAtomGrid, Field_Enabled);
      const int before = Grid_Rows(kAtomGrid);
      WGridRows(kAtomGrid, n);
      // Added rows start as entry 1 (Isotropic) with no waves, so the layout that follows gives
      // them no further rows. When the count shrinks this loop does not run.
      for (int i = before + 1; i <= n; ++i) {
        WGridLabelRow(kAtomGrid, i, Atom_Row_Header(i));
        WGridPutCellOption(kAtomGrid, 15, i, 1);
        WGridPutCellInteger(kAtomGrid, 16, i, 0);
      }
      rows = n;
      layout(false);
      return;
    }
    // Both entering and leaving are tested, so the further rows are laid out again whichever way
    // the cursor passes the menu or the wave count. Other cells go on to the code box update.
    if (msg.value1 == kAtomGrid && (msg.column_entered == 15 || msg.column_entered == 16 || msg.column_left == 15 ||
                                    msg.column_left == 16)) {
      layout(true);
      return;
    }
    Update_Grid_Code_Cell(msg, msg.value1, 2, kFormat);
  };
  // Value cells sit in odd columns: positions in 5, 7 and 9, B in 11, occupancy in 13. The further
  // grids are touched only while enabled, since a disabled one can still hold rows from an earlier
  // layout.
  ev.button = [&](int, int b) {
    const int n = std::min(rows, Grid_Rows(kAtomGrid));
    for (int i = 1; i <= n; ++i) {
      if (b == kRefinePositions) for (int c : {5, 7, 9}) mark(kAtomGrid, c, i, "refin");
      if (b == kRefineBiso) mark(kAtomGrid, 11, i, "refin");
      if (b == kFixAll) for (int c = 5; c <= 13; c += 2) mark(kAtomGrid, c, i, "fixed");
    }
    if (b == kFixAll && Field_State(kMagGrid) == Field_Enabled)
      for (int r = 1; r <= Grid_Rows(kMagGrid); ++r) for (int c = 1; c <= 13; c += 2) mark(kMagGrid, c, r, "fixed");
    if ((b == kFixAll || b == kRefineBaniso) && Field_State(kBetaGrid) == Field_Enabled)
      for (int r = 1; r <= Grid_Rows(kBetaGrid); ++r)
        for (int c = 1; c <= 11; c += 2) mark(kBetaGrid, c, r, b == kFixAll ? "fixed" : "refin");
    if (b == kFixAll && Field_State(kWaveGrid) == Field_Enabled)
      for (int r = 1; r <= Grid_Rows(kWaveGrid); ++r) for (int c = 1; c <= 13; c += 2) mark(kWaveGrid, c, r, "fixed");
  };
  ev.ok = [&]() {
    int n = 0;
    WDialogGetInteger(kCount, n);
    // A count above the rows that the atom grid really has is cut to them, so the loop reads
    // existing rows only. With a count of 0 the grid is not asked at all.
    n = std::clamp(n, 0, n == 0 ? 0 : std::min(kMaxRows, Grid_Rows(kAtomGrid)));
    struct Row {
      std::string label, type;
      int mag = 0, vek = 0, nt = 0, nki = 0;
      std::array<int, 6> dep{}, dvek{};
      Atom_Values values;
    };
    // Holds the whole phase as read, so that a refusal halfway through leaves the model untouched.
    std::vector<Row> out(static_cast<std::size_t>(n));
    bool ok = true;
    auto read = [&](Row& row, int grid, int col, int grid_row, int r, bool known, int slot) {
      row.values.Read(grid, col, grid_row, r, known, slot, kFormat, ok);
    };
    // These counters find an atom's further rows without a lookup, relying on the atom order of
    // the layout. If atoms 2 and 5 are magnetic, they meet mag_row at 1 and 2. The wave counter
    // runs on across atoms in the same way.
    std::size_t mag_row = 0, beta_row = 0, wave_row = 0;
    for (int i = 1; i <= n && ok; ++i) {
      Row& row = out[static_cast<std::size_t>(i - 1)];
      const int r = offset + i;
      const bool known = i <= nat0;
      const rivano::Atom_Record* old = known ? &m.Atoms[static_cast<std::size_t>(r - 1)] : nullptr;
      if (!Read_Atom_Names(kAtomGrid, i, row.label, row.type)) ok = false;
      Kit_Clear_Error();
      WGridGetCellInteger(kAtomGrid, 3, i, row.mag);
      WGridGetCellInteger(kAtomGrid, 4, i, row.vek);
      WGridGetCellInteger(kAtomGrid, 16, i, row.nki);
      if (Kit_Error() != Err_None) ok = false;
      if (!ok) break;
      // The spinner allows up to 99, so the count is checked here, before it is used to index dep
      // and dvek, which hold six entries each.
      if (row.nki < 0 || row.nki > kMaxWaves) return Refuse_In_Dialog(kDialog, Too_Many_Waves_Message(i));
      const int e = entry_of(i);
      // Entry 4 gives N_t 3. With no entry chosen (0) a stored atom keeps its N_t and an added one
      // gets 0.
      row.nt = e >= 1 ? e - 1 : (old ? old->N_t : 0);
      // The wave loop below overwrites only the first nki entries; those behind keep the stored
      // values.
      if (old) row.dep = old->Dep, row.dvek = old->Dvek;
      for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s)
        read(row, kAtomGrid, 3 + 2 * s, i, r, known, s);
      if (Magnetic(e)) {
        ++mag_row;
        if (static_cast<int>(mag_row) > Grid_Rows(kMagGrid) || Field_State(kMagGrid) == Field_Disabled) ok = false;
        else for (int s = 0; s < 7; ++s) read(row, kMagGrid, 2 * s + 1, static_cast<int>(mag_row), r, known, 6 + s);
      }
      if (Beta(e)) {
        ++beta_row;
        if (static_cast<int>(beta_row) > Grid_Rows(kBetaGrid) || Field_State(kBetaGrid) == Field_Disabled) ok = false;
        else for (int s = 0; s < 6; ++s) read(row, kBetaGrid, 2 * s + 1, static_cast<int>(beta_row), r, known, 13 + s);
      }
      for (int w = 1; w <= row.nki && ok; ++w) {
        ++wave_row;
        const int g = static_cast<int>(wave_row);
        if (g > Grid_Rows(kWaveGrid) || Field_State(kWaveGrid) == Field_Disabled) {
          ok = false;
          break;
        }
        // The test of known also guards old, which is null for an added atom. If a stored atom
        // goes from two waves to three, waves 1 and 2 are read as known and wave 3 as new.
        const bool known_wave = known && w <= old->Nki;
        for (int s = 0; s < 7; ++s) read(row, kWaveGrid, 2 * s + 1, g, r, known_wave, Wave_First(w) + s);
        Kit_Clear_Error();
        WGridGetCellInteger(kWaveGrid, 15, g, row.dep[static_cast<std::size_t>(w - 1)]);
        WGridGetCellInteger(kWaveGrid, 16, g, row.dvek[static_cast<std::size_t>(w - 1)]);
        if (Kit_Error() != Err_None) ok = false;
      }
    }
    if (!ok) return Refuse_In_Dialog(kDialog, "Some Cells are undefined");
    // The resize moves the atoms of later phases, so it has to come before the loop that stores:
    // with more atoms than before, rows up to offset + n would otherwise still be those of the
    // next phase.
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
      a.Nki = row.nki;
      a.Dep = row.dep;
      a.Dvek = row.dvek;
      row.values.Store(r);
    }
    return true;
  };
  // The handlers refer to locals of this function, so they may be called only while it is running.
  Run_Dialog(kDialog, "dialog_refphaatm6.htm", ev);
}

}  // namespace cardel
