// The atoms of a phase refined through the amplitudes of symmetry modes (|Jbt| 6): the
// atoms (positions, isotropic factors, kind of thermal factor and bond-valence species)
// with the betas or form-factor coefficients of the atoms that have them, the phase's
// polarisation vectors of the modes and the mode amplitudes, which are the phase's further
// parameters 98 onwards of the first pattern.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/atom_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kDialog = 115 };
enum : int {
  kCount = 1356, kAtomGrid = 1028, kExtraGrid = 1064, kRefineBiso = 1509, kRefineBaniso = 1510, kFixAll = 1343,
  kVectorCount = 1062, kVectorGrid = 1065, kAmplitudeCount = 1061, kAmplitudeGrid = 1066, kRefineAmplitudes = 1060,
  kFixAmplitudes = 1063,
};
constexpr int kMaxRows = 500;
const char* const kFormat = "(f10.5)";
const char* const kModeFormat = "(f11.6)";


// Text that does not parse, and infinities or NaN, return false and leave v unchanged.
bool Read_Real_Text(const std::string& text, float& v) {
  double d = 0;
  if (!Parse_Real(text, d) || !std::isfinite(d)) return false;
  v = static_cast<float>(d);
  return true;
}

}  // namespace

// The atom grid has the label and type in columns 1 and 2, five value and box pairs in 3 to 12,
// the thermal menu in 13 and the species in 14. The second grid has 14 pairs, 28 columns.
// Show_Mode_Atoms_Dialog uses these numbers directly, so inserting a column here shifts its reads
// and writes.
void Register_Mode_Atom_Dialogs() {
  std::vector<Grid_Column> atom_cols = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_String, .caption = "Ntyp"}};
  for (const Grid_Column& c : Coded_Columns({"X", "Y", "Z", "B", "Occ"}, kFormat)) atom_cols.push_back(c);
  // The entry numbers, counted from 1, steer the rest of the dialog: 2 locks B, and 2 and 3 give
  // the atom a row in the second grid.
  atom_cols.push_back({.kind = Col_Menu, .caption = "Therm. Fact.", .items = {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}});
  atom_cols.push_back({.kind = Col_Integer_Spinner, .caption = "Species", .lo = 0, .hi = 16});
  std::vector<std::string> extra = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) extra.push_back("F" + std::to_string(k));
  const std::vector<Grid_Column> extra_cols = Coded_Columns(extra, kFormat);
  const std::vector<Grid_Column> vector_cols = {
      {.kind = Col_Integer, .caption = "Mode Number"}, {.kind = Col_String, .caption = "Atom Label"},
      {.kind = Col_String, .caption = "Irrep Label"}, {.kind = Col_Real, .caption = "Vx", .format = kModeFormat},
      {.kind = Col_Real, .caption = "Vy", .format = kModeFormat}, {.kind = Col_Real, .caption = "Vz", .format = kModeFormat},
      {.kind = Col_Real, .caption = "Coefficient", .format = kModeFormat}};
  const std::vector<Grid_Column> amplitude_cols = {
      {.kind = Col_String, .caption = "Label Amplitude"}, {.kind = Col_Real, .caption = "Amplitude", .format = kModeFormat},
      Refine_Box_Column(), {.kind = Col_Integer, .caption = "LMV Output"}};
  Add_Dialogs({{.id = kDialog,
                .caption = "Atoms information (Symmetry Modes)",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "List of Atoms"},
                         {.id = 1007, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom_cols},
                         {.id = 1352, .kind = Ctl_Label, .caption = "Anisotropic Thermal Factors / Form Factors"},
                         {.id = kExtraGrid, .kind = Ctl_Grid, .columns = extra_cols},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kRefineBaniso, .kind = Ctl_Push_Button, .caption = "Refine B_aniso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1079, .kind = Ctl_Group_Box, .caption = "Symmetry Modes Information"},
                         {.id = 1012, .kind = Ctl_Label, .caption = "Number of Polarisation Vectors"},
                         {.id = kVectorCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = 9999},
                         {.id = kVectorGrid, .kind = Ctl_Grid, .columns = vector_cols},
                         {.id = 1011, .kind = Ctl_Label, .caption = "Number of Symmetry Modes"},
                         {.id = kAmplitudeCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = rivano::kMaxAmplitudes},
                         {.id = kAmplitudeGrid, .kind = Ctl_Grid, .columns = amplitude_cols},
                         {.id = kRefineAmplitudes, .kind = Ctl_Push_Button, .caption = "Refine Mode Amplitudes"},
                         {.id = kFixAmplitudes, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kDialog, kCount, Ctl_Integer_Spinner}, {kDialog, kAtomGrid, Ctl_Grid}, {kDialog, kExtraGrid, Ctl_Grid},
            {kDialog, kRefineBiso, Ctl_Push_Button}, {kDialog, kRefineBaniso, Ctl_Push_Button},
            {kDialog, kFixAll, Ctl_Push_Button}, {kDialog, kVectorCount, Ctl_Integer_Spinner},
            {kDialog, kVectorGrid, Ctl_Grid}, {kDialog, kAmplitudeCount, Ctl_Integer_Spinner},
            {kDialog, kAmplitudeGrid, Ctl_Grid}, {kDialog, kRefineAmplitudes, Ctl_Push_Button},
            {kDialog, kFixAmplitudes, Ctl_Push_Button}});
}

// Fills four grids from the phase and its modes, then keeps the second grid in step with the
// thermal menu through the lambdas below. Row i of the atom grid is atom offset + i of the model.
// The opening counts nat0, nv0 and na0 stay fixed while the dialog runs, because they decide which
// rows have stored values behind them.
void Show_Mode_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  rivano::Phase_Modes& md = rivano::Modes_Of(f);
  auto& pp = m.Phase_Pattern_Parameters;
  const int offset = m.Atom_Offset(f);
  const int nat0 = ph.Nat;
  const int nv0 = static_cast<int>(md.Vectors.size());
  const int na0 = md.N_amplitudes;
  // The species column can be edited only for Jdi 3 or 4 with a request that starts with BVS once
  // trimmed; rfind with position 0 tests the start of the text only.
  const bool bvs = (ph.Jdi == 3 || ph.Jdi == 4) && ftext::Trimmed_Both(ph.Bvs_Request).rfind("BVS", 0) == 0;
  WDialogLoad(kDialog);
  WDialogTitle(Phase_Pattern_Title("Atoms Information (Symmetry Modes): ", f, 0));
  for (int id : {kCount, kVectorCount, kAmplitudeCount}) WDialogColour(id, -1, 65535);
  WDialogRangeInteger(kCount, 0, kMaxRows);
  WDialogPutInteger(kCount, nat0);
  const Code_Count_Table counts;
  auto put_coded = [&](int grid, int col, int row, int atom_row, int slot) {
    Put_Atom_Parameter(grid, col, row, atom_row, slot, counts, kFormat);
  };
  // Number of atom rows now in use. The count handler updates it before calling layout_extra,
  // which loops over it.
  int rows = nat0;
  auto entry_of_row = [&](int i) {
    int e = 0;
    WGridGetCellMenu(kAtomGrid, 13, i, e);
    return e;
  };
  // Column 9 is B and column 10 its box. Making an atom anisotropic overwrites B with a fixed 0
  // and locks both cells; going back only unlocks them, so the earlier B does not return.
  auto aniso_b = [&](int i, bool aniso) {
    if (aniso) {
      WGridPutCellReal(kAtomGrid, 9, i, 0.0, kFormat);
      WGridColourCell(kAtomGrid, 9, i, State_Colour("fixed"), -1);
      WGridPutCellCheckBox(kAtomGrid, 10, i, 0);
    }
    WGridStateCell(kAtomGrid, 9, i, aniso ? Field_Read_Only : Field_Enabled);
    WGridStateCell(kAtomGrid, 10, i, aniso ? Field_Read_Only : Field_Enabled);
  };
  // The second grid's rows (atoms with entry 2 or 3) and what was typed in them.
  std::map<int, Kept_Value_Boxes> extra_cells;
  // Atom row shown in each row of the second grid. If atoms 2 and 5 have entries 2 or 3, it holds
  // 2 and 5, and atom 5 is in row 2.
  std::vector<int> extra_atoms;
  // This has to run while extra_atoms still describes the rows on screen, or the cells would be
  // filed under the wrong atoms.
  auto save_extra = [&]() {
    for (std::size_t k = 0; k < extra_atoms.size(); ++k)
      extra_cells[extra_atoms[k]] = Keep_Value_Boxes(kExtraGrid, static_cast<int>(k) + 1, 28);
  };
  // Rebuilds the second grid from the menu entries: saves what is on screen, lists the atoms that
  // need a row, then relabels and refills. It is called after changes to the count or the menu,
  // and it expects the menu cells to be set already.
  auto layout_extra = [&]() {
    save_extra();
    std::vector<int> atoms;
    int aniso = 0, forms = 0;
    for (int i = 1; i <= rows; ++i) {
      const int e = entry_of_row(i);
      if (e == 2 || e == 3) atoms.push_back(i);
      // Each comparison adds 0 or 1, which counts the two kinds of atom for the captions below.
      aniso += e == 2;
      forms += e == 3;
    }
    extra_atoms = atoms;
    // The atom list is already empty here, so the next save reads nothing from the disabled grid,
    // while values saved earlier stay in the map.
    if (atoms.empty()) {
      WDialogFieldState(kExtraGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kExtraGrid, Field_Enabled);
    WGridRows(kExtraGrid, static_cast<int>(atoms.size()));
    static const char* b[6] = {"B11", "B22", "B33", "B12", "B13", "B23"};
    for (int k = 1; k <= 14; ++k) {
      char fk[8];
      std::snprintf(fk, sizeof fk, "F%2d", k);
      // Captions follow the mix of atoms. With betas only, column 1 reads B11 and the pairs from
      // the seventh on are blank. With form factors only it reads "F 1". With both it reads
      // "B11/F1", and the later pairs show the F name alone.
      std::string cap = forms == 0 ? (k <= 6 ? b[k - 1] : " ") : aniso == 0 ? std::string(fk)
                        : k <= 6 ? std::string(b[k - 1]) + "/F" + std::to_string(k) : std::string(fk);
      WGridLabelColumn(kExtraGrid, 2 * k - 1, cap);
    }
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      const int i = atoms[k], row = static_cast<int>(k) + 1, e = entry_of_row(i);
      // With betas only, each row opens 12 columns, the six values and their boxes. Otherwise a
      // row opens two columns for each coefficient its own entry takes, and the rest up to 28 are
      // read only.
      const int width = forms == 0 ? 12 : 2 * Nuclear_Extra_Count(e);
      WGridLabelRow(kExtraGrid, row, Atom_Row_Header(i));
      for (int c = 1; c <= 28; ++c) {
        // The row may have belonged to another atom before, so its cells are emptied before this
        // atom's values go in.
        WGridClearCell(kExtraGrid, c, row);
        WGridStateCell(kExtraGrid, c, row, c <= width ? Field_Enabled : Field_Read_Only);
      }
      auto kept = extra_cells.find(i);
      // What was typed in this dialog wins over the model. Stored values serve atoms that existed
      // at the opening and have not been saved yet, and a new atom starts with empty cells.
      if (kept != extra_cells.end()) {
        Restore_Value_Boxes(kExtraGrid, row, kept->second, 2 * Nuclear_Extra_Count(e));
      } else if (i <= nat0) {
        for (int k2 = 0; k2 < Nuclear_Extra_Count(e); ++k2) put_coded(kExtraGrid, 2 * k2 + 1, row, offset + i, Nuclear_Extra_First(e) + k2);
      }
    }
  };
  WDialogFieldState(kExtraGrid, Field_Disabled);
  if (nat0 == 0) {
    WDialogFieldState(kAtomGrid, Field_Disabled);
  } else {
    WGridRows(kAtomGrid, nat0);
    for (int i = 1; i <= nat0; ++i) {
      const int r = offset + i;
      const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      WGridLabelRow(kAtomGrid, i, Atom_Row_Header(i));
      WGridStateCell(kAtomGrid, 14, i, bvs ? Field_Enabled : Field_Read_Only);
      Put_Atom_Names(kAtomGrid, i, a, false);
      // Slots 1 to 5 fall in columns 3, 5, 7, 9 and 11, each with its box to the right.
      for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s) put_coded(kAtomGrid, 2 * s + 1, i, r, s);
      const int e = Nuclear_Menu_Entry(a.N_t);
      // A thermal kind without a menu entry leaves the menu cell unset.
      if (e > 0) WGridPutCellOption(kAtomGrid, 13, i, e);
      // This follows the loop that writes the slots, because it replaces the B just shown.
      if (e == 2) aniso_b(i, true);
      if (bvs) WGridPutCellInteger(kAtomGrid, 14, i, a.Spc);
    }
    // The layout reads the entries back from the menu cells, so it waits until the last row is
    // filled.
    layout_extra();
    extra_cells.clear();
  }
  // Polarisation vectors and amplitudes.
  auto vector_rows = [&](int n) {
    if (n < 1) {
      WDialogFieldState(kVectorGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kVectorGrid, Field_Enabled);
    WGridRows(kVectorGrid, n);
    for (int k = 1; k <= n; ++k) WGridLabelRow(kVectorGrid, k, Numbered_Row_Header("Vector #", k));
  };
  auto amplitude_rows = [&](int n) {
    if (n < 1) {
      WDialogFieldState(kAmplitudeGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kAmplitudeGrid, Field_Enabled);
    WGridRows(kAmplitudeGrid, n);
    for (int k = 1; k <= n; ++k) WGridLabelRow(kAmplitudeGrid, k, Numbered_Row_Header("Mode #", k));
  };
  WDialogPutInteger(kVectorCount, nv0);
  vector_rows(nv0);
  for (int k = 1; k <= nv0; ++k) {
    const rivano::Mode_Vector& v = md.Vectors[static_cast<std::size_t>(k - 1)];
    WGridPutCellInteger(kVectorGrid, 1, k, v.Nm);
    WGridPutCellString(kVectorGrid, 2, k, v.Atm);
    WGridPutCellString(kVectorGrid, 3, k, v.Irrep);
    // The components take columns 4 to 6, and the coefficient follows in column 7.
    for (int c = 0; c < 3; ++c) WGridPutCellReal(kVectorGrid, 4 + c, k, v.V[static_cast<std::size_t>(c)], kModeFormat);
    WGridPutCellReal(kVectorGrid, 7, k, v.Coeff, kModeFormat);
  }
  WDialogPutInteger(kAmplitudeCount, na0);
  amplitude_rows(na0);
  for (int k = 1; k <= na0; ++k) {
    const std::size_t u = static_cast<std::size_t>(k - 1);
    // The name list may be shorter than the amplitude count; such a row shows an empty name, which
    // OK refuses until one is typed.
    WGridPutCellString(kAmplitudeGrid, 1, k, u < md.Amplitude_Names.size() ? md.Amplitude_Names[u] : std::string());
    // Amplitude k, counted from 1, is the parameter at Further_Base + k of pattern 1, for both the
    // value and its code.
    Put_Grid_Cell_Coded(kAmplitudeGrid, 2, k, pp.V(f, rivano::phase_slot::Further_Base + k, 1),
                        Get_Code_State(pp.C(f, rivano::phase_slot::Further_Base + k, 1), &counts), kModeFormat);
    WGridPutCellInteger(kAmplitudeGrid, 4, k, md.States[u]);
  }

  auto mark = [&](int grid, int col, int row, const char* state, const char* format) {
    (void)format;
    Mark_Value_Cell(grid, col, row, state);
  };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kCount) {
      const int n = Typed_Atom_Count(kCount, kMaxRows, {kAtomGrid, kExtraGrid});
      if (n <= 0) return;
      save_extra();
      WDialogFieldState(kAtomGrid, Field_Enabled);
      const int before = Grid_Rows(kAtomGrid);
      WGridRows(kAtomGrid, n);
      // Only added rows get the first menu entry: going from 3 to 5 sets rows 4 and 5. When the
      // count falls the loop does not run.
      for (int i = before + 1; i <= n; ++i) {
        WGridLabelRow(kAtomGrid, i, Atom_Row_Header(i));
        WGridStateCell(kAtomGrid, 14, i, bvs ? Field_Enabled : Field_Read_Only);
        WGridPutCellOption(kAtomGrid, 13, i, 1);
      }
      rows = n;
      layout_extra();
      return;
    }
    if (msg.value1 == kVectorCount || msg.value1 == kAmplitudeCount) {
      int n = 0;
      WDialogGetInteger(msg.value1, n);
      if (Kit_Error() != Err_None) return;
      if (msg.value1 == kVectorCount) vector_rows(n);
      else amplitude_rows(n);
      return;
    }
    if (msg.value1 == kAtomGrid) {
      // Entering or leaving the menu column may mean a new choice, so every atom row is checked
      // again before the second grid is rebuilt.
      if (msg.column_entered == 13 || msg.column_left == 13) {
        for (int i = 1; i <= rows; ++i) aniso_b(i, entry_of_row(i) == 2);
        layout_extra();
        return;
      }
      Update_Grid_Code_Cell(msg, kAtomGrid, 2, kFormat);
    } else if (msg.value1 == kExtraGrid) {
      Update_Grid_Code_Cell(msg, kExtraGrid, 2, kFormat);
    } else if (msg.value1 == kAmplitudeGrid && msg.column_entered == 3) {
      // The amplitude's box is beside it, not in the value-box layout of the atom grids.
      int box = 0;
      WGridGetCellCheckBox(kAmplitudeGrid, 3, msg.row_entered, box);
      Kit_Clear_Error();
      double v = 0;
      WGridGetCellReal(kAmplitudeGrid, 2, msg.row_entered, v);
      // The colour follows the box, but only where the amplitude can be read as a number.
      if (Kit_Error() == Err_None) WGridColourCell(kAmplitudeGrid, 2, msg.row_entered, State_Colour(box ? "refin" : "fixed"), -1);
    }
  };
  ev.button = [&](int, int b) {
    int n = 0;
    WDialogGetInteger(kCount, n);
    n = std::min(n, Grid_Rows(kAtomGrid));
    if (b == kRefineBiso) {
      // Entry 2 has B locked at a fixed 0, so it is passed over, as is entry 3.
      for (int i = 1; i <= n; ++i)
        if (int e = entry_of_row(i); e == 1 || e == 4) mark(kAtomGrid, 9, i, "refin", kFormat);
    } else if (b == kRefineBaniso || b == kFixAll) {
      // Columns 3 to 11 in steps of two are the values of X, Y, Z, B and Occ. The betas and form
      // factors are handled below, in the part shared with the B_aniso button.
      if (b == kFixAll)
        for (int i = 1; i <= n; ++i)
          for (int c = 3; c <= 11; c += 2) mark(kAtomGrid, c, i, "fixed", kFormat);
      // Each row is marked only as far as its own entry has coefficients, and a disabled grid is
      // skipped because its cells belong to no atom.
      if (Field_State(kExtraGrid) == Field_Enabled)
        for (std::size_t k = 0; k < extra_atoms.size(); ++k)
          for (int c = 1; c <= 2 * Nuclear_Extra_Count(entry_of_row(extra_atoms[k])); c += 2)
            mark(kExtraGrid, c, static_cast<int>(k) + 1, b == kFixAll ? "fixed" : "refin", kFormat);
    } else if (b == kRefineAmplitudes || b == kFixAmplitudes) {
      int na = 0;
      WDialogGetInteger(kAmplitudeCount, na);
      na = std::min(na, Grid_Rows(kAmplitudeGrid));
      for (int k = 1; k <= na; ++k) mark(kAmplitudeGrid, 2, k, b == kFixAmplitudes ? "fixed" : "refin", kModeFormat);
    }
  };
  // Reads atoms, then vectors, then amplitudes into local lists, each part with its own refusal
  // text. The atom resize is the last step that can refuse; after it the model is written without
  // further checks, so a refusal never leaves only some of the parts stored.
  ev.ok = [&]() {
    auto refuse = [&](const std::string& text) { return Refuse_In_Dialog(kDialog, text); };
    Kit_Clear_Error();
    int n = 0, nv = 0, na = 0;
    WDialogGetInteger(kCount, n);
    WDialogGetInteger(kVectorCount, nv);
    WDialogGetInteger(kAmplitudeCount, na);
    // One test covers the three counts, since the error was cleared before the first was read.
    if (Kit_Error() != Err_None || n < 0 || n > kMaxRows) return refuse("Some cells are undefined (II)");
    n = n == 0 ? 0 : std::min(n, Grid_Rows(kAtomGrid));
    // Every row of the three parts is read and checked before anything is stored.
    struct Row {
      std::string label, type;
      Atom_Values values;
      int nt = 0, spc = 0;
    };
    std::vector<Row> read(static_cast<std::size_t>(n));
    bool ok = true;
    // Row of the second grid, advanced once for each atom with entry 2 or 3. It matches the layout
    // because layout_extra lists the atoms in the same rising order.
    std::size_t extra_row = 0;
    for (int i = 1; i <= n && ok; ++i) {
      Row& r = read[static_cast<std::size_t>(i - 1)];
      const int mr = offset + i;
      const bool old = i <= nat0;
      const rivano::Atom_Record blank{};
      // A new row has no stored atom, so the blank record supplies its starting thermal kind and
      // species.
      const rivano::Atom_Record& a = old ? m.Atoms[static_cast<std::size_t>(mr - 1)] : blank;
      if (!Read_Atom_Names(kAtomGrid, i, r.label, r.type)) ok = false;
      const int e = entry_of_row(i);
      r.nt = Nuclear_Menu_Nt(e, a.N_t);
      auto read_slot = [&](int grid, int col, int row, int slot) {
        r.values.Read(grid, col, row, mr, old, slot, kFormat, ok);
      };
      for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s) {
        // The locked cells are not read; value and code are both set to 0.
        if (s == rivano::atom_slot::Biso && e == 2) {
          // An anisotropic atom shows B as 0, fixed.
          r.values.Set(rivano::atom_slot::Biso, 0, 0);
          continue;
        }
        read_slot(kAtomGrid, 2 * s + 1, i, s);
      }
      // With the species column locked, the stored species is kept, or the blank record's value
      // for a new atom.
      r.spc = a.Spc;
      if (bvs) {
        int spc = 0;
        Kit_Clear_Error();
        WGridGetCellInteger(kAtomGrid, 14, i, spc);
        if (Kit_Error() != Err_None) ok = false;
        else r.spc = spc;
      }
      if (e == 2 || e == 3) {
        ++extra_row;
        // An atom that needs coefficients but has no usable row in the second grid counts as
        // undefined input.
        if (static_cast<int>(extra_row) > Grid_Rows(kExtraGrid) || Field_State(kExtraGrid) == Field_Disabled) {
          ok = false;
          break;
        }
        for (int k = 0; k < Nuclear_Extra_Count(e); ++k) read_slot(kExtraGrid, 2 * k + 1, static_cast<int>(extra_row), Nuclear_Extra_First(e) + k);
      }
    }
    if (!ok) return refuse("Some cells are undefined (II)");
    // Vectors: the reader of the control file takes no phase without one.
    if (nv < 1) return refuse("A phase of symmetry modes needs at least one polarisation vector");
    if (nv > Grid_Rows(kVectorGrid) || Field_State(kVectorGrid) == Field_Disabled) return refuse("Some cells are undefined (III)");
    std::vector<rivano::Mode_Vector> vectors(static_cast<std::size_t>(nv));
    for (int k = 1; k <= nv && ok; ++k) {
      rivano::Mode_Vector& v = vectors[static_cast<std::size_t>(k - 1)];
      // Points into the stored list, which is not replaced until all the checks have passed.
      const rivano::Mode_Vector* old = k <= nv0 ? &md.Vectors[static_cast<std::size_t>(k - 1)] : nullptr;
      Kit_Clear_Error();
      WGridGetCellInteger(kVectorGrid, 1, k, v.Nm);
      if (Kit_Error() != Err_None) ok = false;
      WGridGetCellString(kVectorGrid, 2, k, v.Atm);
      WGridGetCellString(kVectorGrid, 3, k, v.Irrep);
      // Trimming comes before cutting, so leading blanks do not use up the 6 and 12 characters. An
      // empty atom label is refused, while an empty irrep label is accepted.
      v.Atm = ftext::Trimmed_Both(v.Atm).substr(0, 6);
      v.Irrep = ftext::Trimmed_Both(v.Irrep).substr(0, 12);
      if (v.Atm.empty()) ok = false;
      // Handles the three components and the coefficient alike: c = 3 selects Coeff and reads
      // column 7.
      for (int c = 0; c < 4; ++c) {
        float& x = c < 3 ? v.V[static_cast<std::size_t>(c)] : v.Coeff;
        const float was = old ? (c < 3 ? old->V[static_cast<std::size_t>(c)] : old->Coeff) : 0.0f;
        if (old) {
          x = Cell_Real_Unless_Unchanged(kVectorGrid, 4 + c, k, was, kModeFormat, ok);
        } else {
          std::string t;
          WGridGetCellString(kVectorGrid, 4 + c, k, t);
          if (!Read_Real_Text(t, x)) ok = false;
        }
      }
    }
    if (!ok) return refuse("Some cells are undefined (III)");
    // Amplitudes: the structural ones; the magnetic ones of a -6 phase follow them.
    const int nm = ph.Jbt == -6 ? md.N_magnetic_amplitudes : 0;
    // Structural and magnetic amplitudes share one run of slots, so the limit applies to their
    // sum.
    if (na < 0 || na + nm > rivano::kMaxAmplitudes)
      return refuse("The amplitudes of a phase cannot be more than " + std::to_string(rivano::kMaxAmplitudes));
    // Zero amplitudes are accepted, so the state of the grid matters only when some are expected.
    if (na > 0 && (na > Grid_Rows(kAmplitudeGrid) || Field_State(kAmplitudeGrid) == Field_Disabled))
      return refuse("Some cells are undefined (IV)");
    struct Amplitude {
      std::string name;
      float v = 0, c = 0;
      int state = 0;
    };
    std::vector<Amplitude> amps(static_cast<std::size_t>(na));
    for (int k = 1; k <= na && ok; ++k) {
      Amplitude& a = amps[static_cast<std::size_t>(k - 1)];
      const bool old = k <= na0;
      WGridGetCellString(kAmplitudeGrid, 1, k, a.name);
      a.name = ftext::Trimmed_Both(a.name).substr(0, 14);
      if (a.name.empty()) ok = false;
      // An existing row starts from its stored value and code, which the reads below adjust; a new
      // one starts from 0 for both.
      a.v = old ? pp.V(f, rivano::phase_slot::Further_Base + k, 1) : 0.0f;
      a.c = old ? pp.C(f, rivano::phase_slot::Further_Base + k, 1) : 0.0f;
      if (old) {
        a.v = Cell_Real_Unless_Unchanged(kAmplitudeGrid, 2, k, a.v, kModeFormat, ok);
      } else {
        std::string t;
        WGridGetCellString(kAmplitudeGrid, 2, k, t);
        if (!Read_Real_Text(t, a.v)) ok = false;
      }
      Get_Grid_Code_CheckBox(kAmplitudeGrid, 3, k, a.c);
      Kit_Clear_Error();
      WGridGetCellInteger(kAmplitudeGrid, 4, k, a.state);
      // The state has to be a whole number from -1 to 2.
      if (Kit_Error() != Err_None || a.state < -1 || a.state > 2) ok = false;
    }
    if (!ok) return refuse("Some cells are undefined (IV)");
    // Atom rows were read against the old positions, so the list is resized only now, before the
    // new values are stored.
    if (!Resize_Phase_Atoms_In_Dialog(f, n, kDialog)) return false;
    for (int i = 1; i <= n; ++i) {
      const Row& r = read[static_cast<std::size_t>(i - 1)];
      const int mr = offset + i;
      rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(mr - 1)];
      a.Label = r.label;
      a.Type = r.type;
      a.N_t = r.nt;
      a.Spc = r.spc;
      r.values.Store(mr);
    }
    md.Vectors = vectors;
    md.N_vector_modes = nv;
    // The magnetic amplitudes move with the count of the structural ones.
    std::vector<Amplitude> magnetic(static_cast<std::size_t>(nm));
    // The magnetic amplitudes are copied out first because the structural ones may overwrite them.
    // With na0 = 3, nm = 2 and na = 5 they sit in places 4 and 5, which the structural ones now
    // need, and end up in 6 and 7.
    for (int j = 1; j <= nm; ++j) {
      const std::size_t u = static_cast<std::size_t>(na0 + j - 1);
      magnetic[static_cast<std::size_t>(j - 1)] = {
          u < md.Amplitude_Names.size() ? md.Amplitude_Names[u] : std::string(),
          pp.V(f, rivano::phase_slot::Further_Base + na0 + j, 1),
          pp.C(f, rivano::phase_slot::Further_Base + na0 + j, 1), 0};
    }
    // Clears what a shorter list would leave behind. Going from 5 to 3 with nm = 2 clears places 4
    // to 7; the magnetic pair then goes into 4 and 5, and 6 and 7 stay 0. When the list grows past
    // the old end the loop does nothing.
    for (int k = na + 1; k <= na0 + nm; ++k) {
      pp.V(f, rivano::phase_slot::Further_Base + k, 1) = 0;
      pp.C(f, rivano::phase_slot::Further_Base + k, 1) = 0;
    }
    // This wipes the old names, which is why the magnetic ones were saved above.
    md.Amplitude_Names.assign(static_cast<std::size_t>(na + nm), std::string());
    for (int k = 1; k <= na; ++k) {
      const Amplitude& a = amps[static_cast<std::size_t>(k - 1)];
      pp.V(f, rivano::phase_slot::Further_Base + k, 1) = a.v;
      pp.C(f, rivano::phase_slot::Further_Base + k, 1) = a.c;
      md.Amplitude_Names[static_cast<std::size_t>(k - 1)] = a.name;
      md.States[static_cast<std::size_t>(k - 1)] = a.state;
    }
    // Only structural amplitudes carry a state; the places after them, including those of the
    // magnetic ones, are set to 0.
    for (int k = na; k < rivano::kMaxAmplitudes; ++k) md.States[static_cast<std::size_t>(k)] = 0;
    for (int j = 1; j <= nm; ++j) {
      const Amplitude& a = magnetic[static_cast<std::size_t>(j - 1)];
      pp.V(f, rivano::phase_slot::Further_Base + na + j, 1) = a.v;
      pp.C(f, rivano::phase_slot::Further_Base + na + j, 1) = a.c;
      md.Amplitude_Names[static_cast<std::size_t>(na + j - 1)] = a.name;
    }
    // Stored last, and without the magnetic ones, whereas Furth below counts both.
    md.N_amplitudes = na;
    ph.Furth = na + nm;
    // The parameters start at 98, so the last one is the count plus 97: 3 structural and 2
    // magnetic give 102. With none it is 97, just before the first.
    ph.Last_Further_Slot = ph.Furth + 97;
    return true;
  };
  Run_Dialog(kDialog, "", ev);
}

}  // namespace cardel
