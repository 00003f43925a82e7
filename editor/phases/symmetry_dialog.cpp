// The symmetry of a phase: its space-group symbol, from which the operators are built and
// listed (Isy 0), or operators given one by one (Isy -1) with the rotation matrices that
// act on magnetic moments and atomic displacements, or operators with the basis functions
// of the irreducible representations (Isy -2). The operator lists are kept as the lines
// the control file has for them; OK builds the group from the operators typed and stores
// nothing when an operator, a matrix or a basis line does not read. Phases whose operators
// are given as numeric matrices or as a Shubnikov group keep them as written: their list
// is shown, not edited, here.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/phases/phases_dialog.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace cardel {

namespace {

using namespace kit;

// The main dialog and its three tab pages are separate windows, each with its own controls. The
// window of a control has to be selected before the control is used, hence the many WDialogSelect
// calls below.
enum : int { kSymmetryDialog = 148, kOperatorsPage = 145, kMagneticPage = 149, kIrrepsPage = 150 };
enum : int {
  kIsy = 1236, kSymbol = 1233, kAutomatic = 1246, kPages = 1216, kLaue = 1235, kCentro = 1238, kCount = 1234, kGrid = 1237,
  kInversionTR = 1248, kMagCount = 1240, kMagGrid = 1241, kDispCount = 1249, kDispGrid = 1242, kBasisCount = 1251,
  kBasisGrid = 1244, kIrrepCount = 1250, kComplex = 1252, kIrrepGrid = 1243,
};
// This also bounds the index into Ci_Indicators and ci, so it must not be larger than
// kMaxBasisFunctions.
constexpr int kMaxBasis = 9;

// The sign is dropped, so the spherical variants count as well: -10 is magnetic, 2 and -2 are not.
bool Magnetic_Kind(int jbt) {
  const int a = std::abs(jbt);
  return a == 1 || a == 5 || a == 10 || a == 15;
}
// The keyword of a symmetry line (its first four letters, upper case) and its text (from
// the first blank on).
std::string Keyword(const std::string& line) { return ftext::Upper(ftext::Trimmed_Both(line).substr(0, 4)); }
// "SYMM  -x,y,-z" gives "-x,y,-z"; a line with a keyword and nothing after it gives an empty text.
std::string Line_Text(const std::string& line) {
  const std::string t = ftext::Trimmed_Both(line);
  const std::size_t b = t.find(' ');
  return b == std::string::npos ? std::string() : ftext::Trimmed_Both(t.substr(b));
}
// A matrix text "u,v,w,0.5" split into the rotation (up to the last comma) and the phase.
void Split_Matrix(const std::string& text, std::string& rot, double& phase) {
  // The rotation has commas of its own, so the last one is the one that parts off the phase:
  // "u,v,w,0.5" gives "u,v,w" and 0.5.
  const std::size_t c = text.rfind(',');
  rot = c == std::string::npos ? text : ftext::Trimmed_Both(text.substr(0, c));
  phase = 0;
  if (c != std::string::npos) {
    float p = 0;
    // A phase that does not read stays 0.
    if (fortio::Read_List(text.substr(c + 1), p).ok()) phase = p;
  }
}
// Three decimals, without the padding of the format: 0.25 gives "0.250".
std::string Phase_Text(double phase) {
  return ftext::Trimmed_Both(fortio::Format("(F6.3)", static_cast<float>(phase)));
}

}  // namespace

void Register_Symmetry_Dialogs() {
  const std::vector<Grid_Column> matrix_cols = {{.kind = Col_Integer, .caption = "Num"},
                                                {.kind = Col_String, .caption = "Rotation"},
                                                {.kind = Col_Real, .caption = "Phase", .format = "(f8.3)"}};
  std::vector<Grid_Column> disp_cols = matrix_cols;
  disp_cols[1].caption = "Displacement";
  Add_Dialogs({
      {.id = kSymmetryDialog,
       .caption = "Symmetry Information",
       .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Space Group Properties"},
                {.id = 1012, .kind = Ctl_Label, .caption = "Symmetry Operators:"},
                {.id = kIsy, .kind = Ctl_Menu,
                 .items = {"Generated automatically from the symbol", "User defined",
                           "Basis functions of the irreducible representations of the propagation vector group"},
                 .value = 1},
                {.id = 1007, .kind = Ctl_Label, .caption = "Spacegroup:"},
                {.id = kSymbol, .kind = Ctl_Edit, .rows = 20},
                {.id = kAutomatic, .kind = Ctl_Push_Button, .caption = "Symm.Op. Automatic"},
                {.id = kPages, .kind = Ctl_Tab, .pages = {kOperatorsPage, kMagneticPage, kIrrepsPage}},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
      {.id = kOperatorsPage,
       .caption = "Symmetry operators",
       .rows = {{.id = 1011, .kind = Ctl_Label, .caption = "Laue Class:"},
                {.id = kLaue, .kind = Ctl_Menu,
                 .items = {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m3", "m3m"}},
                {.id = kCentro, .kind = Ctl_Check_Box, .caption = "Centrosymmetric Case"},
                {.id = 1010, .kind = Ctl_Label, .caption = "Number of Symmetry Operators:"},
                {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = rivano::kMaxPhaseOperators},
                {.id = kGrid, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Integer, .caption = "Num"}, {.kind = Col_String, .caption = "Symmetry"},
                             {.kind = Col_Check_Box, .caption = "TR"}, {.kind = Col_Integer, .caption = "Num"},
                             {.kind = Col_String, .caption = "Symmetry"}, {.kind = Col_Check_Box, .caption = "TR"}}},
                {.id = 1057, .kind = Ctl_Label, .caption = "TR: Time Reversal"},
                {.id = kInversionTR, .kind = Ctl_Check_Box, .caption = "Time Reversal for Inversion operator"}}},
      {.id = kMagneticPage,
       .caption = "Magnetic/Displacement Operators",
       .rows = {{.id = 1013, .kind = Ctl_Label, .caption = "Number of Magnetic Rotation Matrices for each symmetry operator:"},
                {.id = kMagCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = rivano::kMaxOperatorMatrices},
                {.id = kMagGrid, .kind = Ctl_Grid, .columns = matrix_cols},
                {.id = 1014, .kind = Ctl_Label, .caption = "Number of Atomic Displacement rotation matrices for each symmetry operator:"},
                {.id = kDispCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = rivano::kMaxOperatorMatrices},
                {.id = kDispGrid, .kind = Ctl_Grid, .columns = disp_cols}}},
      {.id = kIrrepsPage,
       .caption = "Irreducible representations",
       .rows = {{.id = 1016, .kind = Ctl_Label, .caption = "Number of Atomic basis functions:"},
                {.id = kBasisCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxBasis},
                {.id = kBasisGrid, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Integer, .caption = "Num"},
                             {.kind = Col_Menu, .caption = "Coefficient Ci Type", .items = {"Coefficient Ci Type", "Real", "Imaginary"}}}},
                {.id = 1017, .kind = Ctl_Label, .caption = "Number of Irreducible Representations:"},
                {.id = kIrrepCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = rivano::kMaxRepresentations},
                {.id = kComplex, .kind = Ctl_Check_Box, .caption = "Complex basis functions"},
                {.id = kIrrepGrid, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Integer, .caption = "Num"}, {.kind = Col_String, .caption = "Expression"}}}}},
  });
  // The controls on the tab pages are listed under the id of their page, not under
  // kSymmetryDialog; a control moved to another page needs its entry here changed too.
  Add_Uses({{kSymmetryDialog, kIsy, Ctl_Menu}, {kSymmetryDialog, kSymbol, Ctl_Edit}, {kSymmetryDialog, kAutomatic, Ctl_Push_Button},
            {kSymmetryDialog, kPages, Ctl_Tab}, {kOperatorsPage, kLaue, Ctl_Menu}, {kOperatorsPage, kCentro, Ctl_Check_Box},
            {kOperatorsPage, kCount, Ctl_Integer_Spinner}, {kOperatorsPage, kGrid, Ctl_Grid},
            {kOperatorsPage, kInversionTR, Ctl_Check_Box}, {kMagneticPage, kMagCount, Ctl_Integer_Spinner},
            {kMagneticPage, kMagGrid, Ctl_Grid}, {kMagneticPage, kDispCount, Ctl_Integer_Spinner},
            {kMagneticPage, kDispGrid, Ctl_Grid}, {kIrrepsPage, kBasisCount, Ctl_Integer_Spinner},
            {kIrrepsPage, kBasisGrid, Ctl_Grid}, {kIrrepsPage, kIrrepCount, Ctl_Integer_Spinner},
            {kIrrepsPage, kComplex, Ctl_Check_Box}, {kIrrepsPage, kIrrepGrid, Ctl_Grid}});
}

// Works in three stages: the model is shown through fill, the events resize and refill the grids,
// and ok reads the windows back. f must be at least 1. The kind comes from the caller as jbt,
// since ph.Jbt may still hold the one from before the user's choice.
void Show_Symmetry_Dialog(int f, int jbt) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  rivano::Phase_Symmetry& sym = rivano::Symmetry_Of(f);
  // A jbt of 15 or -15 is both magnetic and modulated, so such a phase can have magnetic and
  // displacement matrices together.
  const bool magnetic = Magnetic_Kind(jbt), modulated = std::abs(jbt) == 15;
  // Operators as numeric matrices (Isy 1) or a Shubnikov group (Isy 2) are shown only.
  const bool editable = (ph.Isy == 0 || ph.Isy == -1 || ph.Isy == -2) && !ph.Magnetic_Group_Given;
  WDialogLoad(kSymmetryDialog);
  WDialogTitle(Phase_Pattern_Title("Symmetry Information: ", f, 0));
  WDialogColour(kSymbol, -1, 65535);
  WDialogPutString(kSymbol, ftext::Trimmed_Both(ph.Space_Group_Symbol));
  // The symbol as it was on opening. ok compares with it to tell a changed symbol from one left
  // alone, and list uses it to know whether the phase's own operators belong to the symbol listed.
  const std::string kept = ftext::Trimmed_Both(ph.Space_Group_Symbol);
  // Option 1 also stands for the kinds that are shown only, as the menu has no entry for them; the
  // next line then locks it.
  WDialogPutOption(kIsy, ph.Isy == -1 ? 2 : ph.Isy == -2 ? 3 : 1);
  if (!editable) WDialogFieldState(kIsy, Field_Read_Only);
  for (auto [page, id] : {std::pair{kOperatorsPage, kCount}, {kMagneticPage, kMagCount}, {kMagneticPage, kDispCount},
                          {kIrrepsPage, kIrrepCount}, {kIrrepsPage, kBasisCount}}) {
    WDialogSelect(page);
    WDialogColour(id, -1, 65535);
  }
  WDialogSelect(kSymmetryDialog);
  // Working counts: they size the grids while the dialog runs.
  int nsym = ph.Isy != 0 ? sym.Nsym_Read : 0;
  // MagMat can be negative: ok stores the signed number of representations in it for a phase with
  // basis functions. As a count of matrices that has to become 0.
  int magmat = std::max(sym.MagMat, 0), depmat = sym.DepMat;
  // The sign carries the type: a negative number means complex basis functions, with imaginary
  // lines beside the real ones.
  int ireps = ph.Isy == -2 ? sym.Ireps : 0;
  // Set by a field event or the automatic button and never reset, so a value changed and then put
  // back still counts as touched.
  bool touched = false;
  // Time reversal of the operators of a magnetic phase given by its symbol: one box per
  // operator the phase keeps (the listed operator equal to it), and one for the inversion.
  const bool time_reversal = editable && (std::abs(jbt) == 10 || std::abs(jbt) == 15) && ph.Magnetic_Symmetry_Below == 1;
  // The smaller of the two counts, so that an index below kept_ops is valid in sym.Ops.
  const int kept_ops = std::min<int>(ph.Nsym, static_cast<int>(sym.Ops.size()));
  // Listed indexes count from 0, and -1 means that no listed operator equals the kept one.
  std::vector<int> tr_cell(static_cast<std::size_t>(std::max(kept_ops, 0)), -1);   // listed index of kept op k
  // True only while the time-reversal boxes on screen stand for the phase's own operators. ok must
  // not read them otherwise.
  bool tr_shown = false;
  auto tab = [&](int page, bool on) {
    WDialogSelect(kSymmetryDialog);
    WDialogTabState(kPages, page, on ? 1 : 0);
  };
  // Two operators share a row, odd numbers in columns 1 to 3 and even ones in 4 to 6. Operator 5
  // is in row 3 from column 1, operator 6 in row 3 from column 4; so n = 5 needs (5 + 1) / 2 = 3
  // rows.
  auto operator_rows = [&](int n) {
    WDialogSelect(kOperatorsPage);
    if (n < 1) {
      WDialogFieldState(kGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kGrid, Field_Enabled);
    WGridRows(kGrid, (n + 1) / 2);
    for (int k = 1; k <= n; ++k) WGridPutCellInteger(kGrid, k % 2 == 1 ? 1 : 4, (k + 1) / 2, k);
    // The cells of an odd count's missing partner take nothing.
    const int last = (n + 1) / 2;
    for (int c = 4; c <= 6; ++c) WGridStateCell(kGrid, c, last, n % 2 == 1 ? Field_Read_Only : Field_Enabled);
    // Has to follow the loop above, which may just have enabled columns 4 and 6 of the last row;
    // the numbers and the time-reversal boxes take no input here.
    for (int r = 1; r <= last; ++r)
      for (int c : {1, 3, 4, 6}) WGridStateCell(kGrid, c, r, Field_Read_Only);
  };
  auto matrix_rows = [&](int grid, int count) {
    WDialogSelect(kMagneticPage);
    if (count < 1 || nsym < 1) {
      WDialogFieldState(grid, Field_Disabled);
      return;
    }
    WDialogFieldState(grid, Field_Enabled);
    // The matrices of one operator stand together, so matrix d of operator k is in row (k - 1) *
    // count + d. With 4 operators and 2 matrices each there are 8 rows, and the second matrix of
    // operator 3 is in row 6. ok reads the grid by the same rule.
    WGridRows(grid, nsym * count);
    for (int r = 1; r <= nsym * count; ++r) {
      WGridPutCellInteger(grid, 1, r, r);
      WGridStateCell(grid, 1, r, Field_Read_Only);
    }
  };
  auto irrep_rows = [&]() {
    WDialogSelect(kIrrepsPage);
    // Each pair of operator and representation has a real and an imaginary row, also when the
    // functions are real, so that the row numbers do not depend on the type. 4 operators and 2
    // representations give 16 rows.
    const int n = 2 * nsym * std::abs(ireps);
    if (n < 1) {
      WDialogFieldState(kIrrepGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kIrrepGrid, Field_Enabled);
    WGridRows(kIrrepGrid, n);
    for (int r = 1; r <= n; ++r) {
      WGridLabelRow(kIrrepGrid, r, r % 2 == 1 ? "Real" : "Imag");
      WGridPutCellInteger(kIrrepGrid, 1, r, (r + 1) / 2);
      WGridStateCell(kIrrepGrid, 1, r, Field_Read_Only);
      // Real basis functions have no imaginary lines.
      WGridStateCell(kIrrepGrid, 2, r, r % 2 == 0 && ireps > 0 ? Field_Read_Only : Field_Enabled);
    }
  };
  auto basis_rows = [&](int n) {
    WDialogSelect(kIrrepsPage);
    if (n < 1) {
      WDialogFieldState(kBasisGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kBasisGrid, Field_Enabled);
    // Taken before the grid is resized, to tell new rows from those the user has already set.
    const int before = Grid_Rows(kBasisGrid);
    WGridRows(kBasisGrid, n);
    for (int j = 1; j <= n; ++j) {
      WGridPutCellInteger(kBasisGrid, 1, j, j);
      WGridStateCell(kBasisGrid, 1, j, Field_Read_Only);
      // New rows start as "Real", which is option 2; option 1 is only the heading text, and ok
      // refuses it.
      if (j > before) WGridPutCellOption(kBasisGrid, 2, j, 2);
    }
  };
  // The operators of the symbol, two to a row, read-only.
  auto list = [&](const std::string& symbol) -> bool {
    // Returns false when the symbol gives no group; the grid is then left with one disabled row
    // and nsym keeps its value. On success nsym becomes the full number of operators listed.
    WDialogSelect(kOperatorsPage);
    for (int id : {kLaue, kCentro, kCount}) WDialogFieldState(id, Field_Read_Only);
    gemlat::Space_Group_Type spg;
    // Set_SpaceGroup reports through this shared flag, so it is cleared first to keep an earlier
    // failure from being taken for this one.
    gemlat::Symmetry_Error = false;
    gemlat::Set_SpaceGroup(symbol, spg);
    if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
      WGridRows(kGrid, 1);
      WDialogFieldState(kGrid, Field_Disabled);
      WDialogSelect(kSymmetryDialog);
      return false;
    }
    WDialogFieldState(kGrid, Field_Read_Only);
    WDialogPutInteger(kCount, spg.Multiplicity);
    WDialogPutCheckBox(kCentro, (spg.Centred == 2 || spg.Centred == 0) ? 1 : 0);
    const int laue = gemlat::Get_Laue_Number(ftext::Trimmed_Both(spg.Laue_Class));
    // The menu has 14 entries, while the number can be higher: 15 goes to entry 13 and 16 to entry
    // 14.
    if (laue >= 1) WDialogPutOption(kLaue, laue < 15 ? laue : laue - 2);
    const int rows = (spg.Multiplicity + 1) / 2;
    WGridRows(kGrid, rows);
    for (int k = 0; k < spg.Multiplicity && k < static_cast<int>(spg.Operator_Texts.size()); ++k) {
      // k counts from 0 here: k = 4 goes to row 3, column 1, and k = 5 to row 3, column 4, the
      // same places operator_rows gives to operators 5 and 6.
      const int row = k / 2 + 1, col = (k % 2) * 3 + 1;
      WGridPutCellInteger(kGrid, col, row, k + 1);
      WGridPutCellString(kGrid, col + 1, row, ftext::Trimmed_Both(spg.Operator_Texts[static_cast<std::size_t>(k)]));
    }
    nsym = spg.Multiplicity;
    tr_shown = false;
    // The stored time reversals belong to the operators of the symbol the phase came with. For
    // another symbol the boxes would have nothing to show, so they stay closed; a change of case
    // alone is no other symbol.
    if (time_reversal && ftext::Upper(symbol) == ftext::Upper(kept)) {
      // The boxes of the operators the phase keeps take input; the others stay read-only.
      WDialogFieldState(kGrid, Field_Enabled);
      for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 6; ++c) WGridStateCell(kGrid, c, r, Field_Read_Only);
      for (int k = 0; k < kept_ops; ++k) {
        const rivano::Phase_Operator& op = sym.Ops[static_cast<std::size_t>(k)];
        for (int i = 0; i < spg.Multiplicity && i < static_cast<int>(spg.Operators.size()); ++i) {
          const auto& g = spg.Operators[static_cast<std::size_t>(i)];
          // The kept operators may be fewer than those listed and in another order, so they are
          // matched by content: equal rotation, and each translation within 0.0001.
          bool same = g.Rot == op.Rot;
          for (int x = 0; x < 3 && same; ++x) same = std::fabs(g.Tr[static_cast<std::size_t>(x)] - op.Tr[static_cast<std::size_t>(x)]) < 1e-4f;
          if (!same) continue;
          tr_cell[static_cast<std::size_t>(k)] = i;
          // The box is the third cell of the operator's half row: i = 4 gives row 3, column 3, and
          // i = 5 gives row 3, column 6.
          const int row = i / 2 + 1, col = (i % 2) * 3 + 3;
          WGridStateCell(kGrid, col, row, Field_Enabled);
          // A value of -1 means reversed. An operator past the stored count has no value yet and
          // shows an empty box.
          WGridPutCellCheckBox(kGrid, col, row, k < sym.Time_Reversal_Count && sym.Time_Reversal[static_cast<std::size_t>(k)] == -1 ? 1 : 0);
          break;
        }
      }
      // The inversion is not among the kept operators; its value comes right after theirs. With 4
      // kept operators, theirs are at indexes 0 to 3 and that of the inversion is at 4.
      const bool centre = sym.Cen != 1;
      WDialogFieldState(kInversionTR, centre ? Field_Enabled : Field_Disabled);
      WDialogPutCheckBox(kInversionTR, centre && kept_ops < sym.Time_Reversal_Count &&
                                               sym.Time_Reversal[static_cast<std::size_t>(kept_ops)] == -1 ? 1 : 0);
      tr_shown = true;
    } else {
      WDialogFieldState(kInversionTR, Field_Disabled);
    }
    WDialogSelect(kSymmetryDialog);
    return true;
  };
  // Fills the pages for the kind isy: from the model's lines when from_model, else the
  // operators shown so far stay in the grid for the user to edit.
  auto fill = [&](int isy, bool from_model) {
    // Also runs when the user changes the kind. Both extra tabs are closed first and opened again
    // only where the kind needs them, so no page of the former kind stays open.
    WDialogSelect(kSymmetryDialog);
    WDialogFieldState(kAutomatic, isy == 0 && editable ? Field_Enabled : Field_Disabled);
    tab(kMagneticPage, false);
    tab(kIrrepsPage, false);
    if (isy == 0) {
      std::string s;
      WDialogGetString(kSymbol, s);
      // An empty symbol is not looked up, so opening a phase without one raises no error.
      if (!ftext::Trimmed_Both(s).empty()) list(ftext::Trimmed_Both(s));
      return;
    }
    WDialogSelect(kOperatorsPage);
    for (int id : {kLaue, kCentro, kCount}) WDialogFieldState(id, editable ? Field_Enabled : Field_Read_Only);
    WDialogPutInteger(kCount, nsym);
    if (from_model) {
      WDialogPutCheckBox(kCentro, sym.Cen == 2 ? 1 : 0);
      if (sym.Laue >= 1 && sym.Laue <= 14) WDialogPutOption(kLaue, sym.Laue);
    }
    operator_rows(nsym);
    // operator_rows enables the grid, so the lock for operators that are only shown has to come
    // after it.
    if (!editable) WDialogFieldState(kGrid, Field_Read_Only);
    // For a magnetic phase with isy -2 the basis functions take the place of the matrices, so the
    // two pages are not open together. A jbt of 10 with isy -1 opens the matrices, one of 0 opens
    // neither. ok repeats these conditions and must stay in step with them.
    const bool matrices = editable && !(magnetic && isy == -2) && (magnetic || modulated);
    const bool basis = editable && isy == -2 && magnetic;
    if (matrices) {
      tab(kMagneticPage, true);
      WDialogSelect(kMagneticPage);
      WDialogFieldState(kMagCount, magnetic ? Field_Enabled : Field_Disabled);
      WDialogFieldState(kDispCount, modulated ? Field_Enabled : Field_Disabled);
      WDialogPutInteger(kMagCount, magnetic ? magmat : 0);
      WDialogPutInteger(kDispCount, modulated ? depmat : 0);
      matrix_rows(kMagGrid, magnetic ? magmat : 0);
      matrix_rows(kDispGrid, modulated ? depmat : 0);
    }
    if (basis) {
      tab(kIrrepsPage, true);
      WDialogSelect(kIrrepsPage);
      const int nbas = from_model ? std::clamp(sym.N_Bas, 0, kMaxBasis) : 0;
      WDialogPutInteger(kBasisCount, nbas);
      basis_rows(nbas);
      // An indicator of 1 is "Imaginary", option 3; other values show as "Real", option 2. ok
      // turns the options back into 1 and 0.
      for (int j = 1; j <= nbas; ++j) WGridPutCellOption(kBasisGrid, 2, j, sym.Ci_Indicators[static_cast<std::size_t>(j - 1)] == 1 ? 3 : 2);
      WDialogPutInteger(kIrrepCount, std::abs(ireps));
      WDialogPutCheckBox(kComplex, ireps < 0 ? 1 : 0);
      irrep_rows();
    }
    // After a change of kind the operators in the grid are kept for editing; the model's lines
    // would overwrite them.
    if (!from_model) return;
    // The model's lines into the grids.
    int op = 0, mag = 0, disp = 0, basr = 0, basi = 0;
    // The lines are placed by order of appearance, with one counter for each keyword, so the lines
    // of an operator need no number of their own.
    for (const std::string& line : sym.Symmetry_Text) {
      const std::string key = Keyword(line), text = Line_Text(line);
      if (key == "SYMM") {
        ++op;
        // The line is counted but has no cell, since the grid was sized for nsym operators.
        if (op > nsym) continue;
        WDialogSelect(kOperatorsPage);
        WGridPutCellString(kGrid, op % 2 == 1 ? 2 : 5, (op + 1) / 2, text.substr(0, 80));
      } else if ((key == "MSYM" && matrices) || (key == "DSYM" && matrices)) {
        const int grid = key == "MSYM" ? kMagGrid : kDispGrid;
        int& row = key == "MSYM" ? mag : disp;
        ++row;
        WDialogSelect(kMagneticPage);
        if (row > Grid_Rows(grid)) continue;
        std::string rot;
        double phase = 0;
        Split_Matrix(text, rot, phase);
        WGridPutCellString(grid, 2, row, rot);
        WGridPutCellReal(grid, 3, row, phase, "(f8.3)");
      } else if ((key == "BASR" || key == "BASI") && basis) {
        // Real lines go to odd rows and imaginary ones to even rows: the third BASR goes to row 5
        // and the third BASI to row 6.
        const int row = key == "BASR" ? 2 * ++basr - 1 : 2 * ++basi;
        WDialogSelect(kIrrepsPage);
        if (row <= Grid_Rows(kIrrepGrid)) WGridPutCellString(kIrrepGrid, 2, row, text.substr(0, 120));
      }
    }
    WDialogSelect(kSymmetryDialog);
  };
  fill(ph.Isy, true);
  WDialogSelect(kSymmetryDialog);

  // Turns the menu option back into Isy, the reverse of the choice made on opening. It leaves the
  // main dialog selected, so a caller must select its page again afterwards.
  auto current_isy = [&]() {
    int o = 1;
    WDialogSelect(kSymmetryDialog);
    WDialogGetMenu(kIsy, o);
    return o == 2 ? -1 : o == 3 ? -2 : 0;
  };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    touched = true;
    WDialogSelect(msg.win);
    int n = 0;
    if (msg.win == kSymmetryDialog && msg.value1 == kIsy) {
      const int isy = current_isy();
      if (isy != 0) {
        // The operators listed so far stay in the grid, now to be edited.
        WDialogSelect(kOperatorsPage);
        // The count on the page becomes the working count, so a list generated from the symbol is
        // the start of the user's own. At least one operator is kept, to leave a row to type in.
        WDialogGetInteger(kCount, nsym);
        if (nsym < 1) nsym = 1;
        // The basis functions start as real, so fill leaves the complex box empty.
        if (isy == -2) ireps = std::abs(ireps);
      }
      fill(isy, false);
    } else if (msg.value1 == kCount) {
      WDialogGetInteger(kCount, n);
      // nsym has to be set first, because the matrix and basis grids take their number of rows
      // from it.
      nsym = std::max(n, 0);
      operator_rows(nsym);
      matrix_rows(kMagGrid, magmat);
      matrix_rows(kDispGrid, depmat);
      irrep_rows();
    } else if (msg.value1 == kMagCount || msg.value1 == kDispCount) {
      WDialogGetInteger(msg.value1, n);
      (msg.value1 == kMagCount ? magmat : depmat) = std::max(n, 0);
      matrix_rows(msg.value1 == kMagCount ? kMagGrid : kDispGrid, std::max(n, 0));
    } else if (msg.value1 == kBasisCount) {
      WDialogGetInteger(kBasisCount, n);
      basis_rows(n);
    } else if (msg.value1 == kIrrepCount || msg.value1 == kComplex) {
      int count = 0, complex = 0;
      WDialogGetInteger(kIrrepCount, count);
      WDialogGetCheckBox(kComplex, complex);
      // Count and box together make the signed number: 2 with the box ticked gives -2, which opens
      // the imaginary rows.
      ireps = complex ? -std::abs(count) : std::abs(count);
      irrep_rows();
    }
    WDialogSelect(kSymmetryDialog);
  };
  ev.button = [&](int, int b) {
    if (b != kAutomatic) return;
    touched = true;
    std::string s;
    WDialogGetString(kSymbol, s);
    if (!list(ftext::Trimmed_Both(s))) {
      gemlat::Error_Message(ftext::Trimmed_Both(gemlat::Symmetry_Error_Message).empty()
                                ? "The symbol " + ftext::Trimmed_Both(s) + " gives no space group"
                                : ftext::Trimmed_Both(gemlat::Symmetry_Error_Message));
      WDialogSelect(kSymmetryDialog);
    }
  };
  // Reads the windows in one pass. A phase left alone, or with only another symbol or time
  // reversal, is settled first; then the change to a generated group; last, the operators typed
  // one by one. These are collected in local variables and stored only after the last check.
  ev.ok = [&]() {
    // Returns false itself, so a check can show its message and leave ok in one statement. The
    // main dialog is selected again because checks also fail while a page is current.
    auto refuse = [&](const std::string& text, bool info) {
      if (info) gemlat::Info_Message(text);
      else gemlat::Error_Message(text);
      WDialogSelect(kSymmetryDialog);
      return false;
    };
    WDialogSelect(kSymmetryDialog);
    std::string s;
    WDialogGetString(kSymbol, s);
    // Cut to the 20 characters that the symbol field is set up for.
    s = ftext::Trimmed_Both(s).substr(0, 20);
    // The space group of the symbol; false when it gives none, and the refusal that says why.
    auto group_of = [&](gemlat::Space_Group_Type& spg) {
      gemlat::Symmetry_Error = false;
      gemlat::Set_SpaceGroup(s, spg);
      return !gemlat::Symmetry_Error && spg.Multiplicity >= 1;
    };
    auto refuse_symbol = [&]() {
      return refuse(ftext::Trimmed_Both(gemlat::Symmetry_Error_Message).empty()
                        ? "The symbol " + s + " gives no space group"
                        : ftext::Trimmed_Both(gemlat::Symmetry_Error_Message),
                    false);
    };
    const int isy = editable ? current_isy() : ph.Isy;
    // A group generated from its symbol always comes here when its kind is unchanged, even if
    // touched, because its operator list is not typed input. For the other kinds a touched field
    // leads to a full reading of the grids.
    if (isy == ph.Isy && (isy == 0 || !touched)) {
      // Left alone: nothing changes (the lines keep the digits the file has).
      if (s == kept) {
        if (isy == 0 && tr_shown && touched) {
          WDialogSelect(kOperatorsPage);
          // One value for each kept operator, and one more for the inversion when Cen is not 1: 4
          // operators with a centre give 5. The limit is checked before the first value is
          // written.
          const int n = kept_ops + (sym.Cen != 1 ? 1 : 0);
          if (n > rivano::kMaxTimeReversal) return refuse("Too many operators for their time reversal", false);
          for (int k = 0; k < kept_ops; ++k) {
            int box = 0;
            const int i = tr_cell[static_cast<std::size_t>(k)];
            // A kept operator without a listed cell leaves box at 0 and so is stored as 1, not
            // reversed.
            if (i >= 0) WGridGetCellCheckBox(kGrid, (i % 2) * 3 + 3, i / 2 + 1, box);
            sym.Time_Reversal[static_cast<std::size_t>(k)] = box ? -1 : 1;
          }
          if (sym.Cen != 1) {
            int box = 0;
            WDialogGetCheckBox(kInversionTR, box);
            sym.Time_Reversal[static_cast<std::size_t>(kept_ops)] = box ? -1 : 1;
          }
          sym.Time_Reversal_Count = n;
        }
        return true;
      }
      if (isy == 0) {
        gemlat::Space_Group_Type spg;
        if (!group_of(spg)) return refuse_symbol();
      }
      ph.Space_Group_Symbol = s;
      // Irf is cleared for jbt 2 and -2 only when the symbol really differs; writing "p n m a" for
      // "P n m a" leaves it as it is.
      if (ftext::Upper(s) != ftext::Upper(kept) && std::abs(jbt) == 2) ph.Irf.fill(0);
      if (time_reversal) {
        // A new group: every operator, and the inversion of a centrosymmetric one, keeps
        // its moment (+1) until the user says otherwise.
        gemlat::Space_Group_Type spg;
        gemlat::Symmetry_Error = false;
        gemlat::Set_SpaceGroup(s, spg);
        const int lattice = std::max(spg.Num_Lattice, 1);
        const bool centro = spg.Centred == 2;
        // Counts the operators without lattice translations and without the inversion, then adds
        // one place for the inversion. For C 2/m, 8 operators with 2 lattice points and a centre
        // give 8 / 2 / 2 + 1 = 3. The max above keeps the divisor from being 0.
        const int n = spg.Multiplicity / lattice / (centro ? 2 : 1) + (centro ? 1 : 0);
        sym.Time_Reversal.fill(0);
        for (int k = 0; k < std::min(n, rivano::kMaxTimeReversal); ++k) sym.Time_Reversal[static_cast<std::size_t>(k)] = 1;
        sym.Time_Reversal_Count = std::min(n, rivano::kMaxTimeReversal);
      }
      return true;
    }
    // The kind has changed to a generated group, so what belonged to typed operators goes: the
    // lines, the operator texts and the counts of matrices and basis functions. The symbol is
    // checked first, so a refusal leaves the phase as it was.
    if (isy == 0) {
      gemlat::Space_Group_Type spg;
      if (!group_of(spg)) return refuse_symbol();
      ph.Space_Group_Symbol = s;
      ph.Isy = 0;
      ph.Space_Group = spg;
      ph.Nsym = spg.Multiplicity;
      ph.Symmetry_Source = 0;
      sym.Symmetry_Text.clear();
      sym.Operator_Text.clear();
      sym.Nsym_Read = 0;
      sym.MagMat = sym.DepMat = sym.Ireps = sym.N_Bas = 0;
      // Centred values 0 and 1 both give Cen 1; only 2 is carried over as a centre.
      sym.Cen = spg.Centred < 2 ? 1 : spg.Centred;
      if (ftext::Upper(s) != ftext::Upper(kept) && std::abs(jbt) == 2) ph.Irf.fill(0);
      return true;
    }
    // Operators given one by one: everything is read and checked before it is stored.
    const std::string undefined = "Symmetry Operators undefined";
    WDialogSelect(kOperatorsPage);
    Kit_Clear_Error();
    int n = 0, laue = 0, centro = 0;
    WDialogGetInteger(kCount, n);
    WDialogGetMenu(kLaue, laue);
    WDialogGetCheckBox(kCentro, centro);
    // The grid must hold all n operators: n = 5 needs 3 rows. A disabled grid means that no
    // operator list is shown, so the count alone is not enough.
    if (Kit_Error() != Err_None || n < 1 || n > rivano::kMaxPhaseOperators || laue < 1 || laue > 14 ||
        (n + 1) / 2 > Grid_Rows(kGrid) || Field_State(kGrid) == Field_Disabled)
      return refuse(undefined, true);
    int mm = 0, dm = 0, ir = 0, nbas = 0;
    std::array<int, rivano::kMaxBasisFunctions> ci{};
    const bool matrices = !(magnetic && isy == -2) && (magnetic || modulated);
    const bool basis = isy == -2 && magnetic;
    if (matrices) {
      WDialogSelect(kMagneticPage);
      if (magnetic) WDialogGetInteger(kMagCount, mm);
      if (modulated) WDialogGetInteger(kDispCount, dm);
      if (mm < 0 || dm < 0 || mm > rivano::kMaxOperatorMatrices || dm > rivano::kMaxOperatorMatrices) return refuse(undefined, true);
      // Each operator needs all its matrices: 4 operators with 2 each need 8 rows. The check keeps
      // the reading below inside the grid.
      if ((mm > 0 && Grid_Rows(kMagGrid) < n * mm) || (dm > 0 && Grid_Rows(kDispGrid) < n * dm)) return refuse(undefined, true);
    }
    if (basis) {
      WDialogSelect(kIrrepsPage);
      int count = 0, complex = 0;
      WDialogGetInteger(kIrrepCount, count);
      WDialogGetCheckBox(kComplex, complex);
      WDialogGetInteger(kBasisCount, nbas);
      ir = complex ? -std::abs(count) : std::abs(count);
      if (nbas < 0 || nbas > kMaxBasis || (nbas > 0 && Grid_Rows(kBasisGrid) < nbas)) return refuse(undefined, true);
      if (ir != 0 && Grid_Rows(kIrrepGrid) < 2 * n * std::abs(ir)) return refuse(undefined, true);
      for (int j = 1; j <= nbas; ++j) {
        int e = 0;
        WGridGetCellMenu(kBasisGrid, 2, j, e);
        if (e != 2 && e != 3) return refuse(undefined, true);
        ci[static_cast<std::size_t>(j - 1)] = e == 3 ? 1 : 0;
      }
      long long earlier = 0;
      for (int p = 1; p < f; ++p) earlier += std::abs(rivano::Symmetry_Of(p).MagMat);
      if (earlier + std::abs(ir) > rivano::kMaxRepresentations)
        return refuse("The irreducible representations of all phases cannot be more than " +
                          std::to_string(rivano::kMaxRepresentations),
                      false);
    }
    // lines are the control file's lines in the order its reader takes them, texts the operators
    // alone, from which the group is built.
    std::vector<std::string> lines, texts;
    std::vector<rivano::Phase_Operator> ops;
    auto matrix_line = [&](const char* key, int grid, int row, std::vector<gemlat::Mat3i>& mats, std::vector<float>& phases,
                           std::vector<int>& numbers) {
      // Reads one grid row and adds the matrix, its phase and its table number to the operator's
      // three lists, which so stay equal in length, and the line to lines. On false none of them
      // has grown.
      WDialogSelect(kMagneticPage);
      std::string rot;
      double phase = 0;
      WGridGetCellString(grid, 2, row, rot);
      rot = ftext::Trimmed_Both(rot);
      Kit_Clear_Error();
      WGridGetCellReal(grid, 3, row, phase);
      if (rot.empty() || Kit_Error() != Err_None) return false;
      // The text is put together in the form Split_Matrix takes apart: "u,v,w" with phase 0.25
      // gives "u,v,w,0.250".
      const std::string text = rot + "," + Phase_Text(phase);
      gemlat::Mat3i r{};
      int iphase = 0;
      gemlat::Symmetry_Error = false;
      gemlat::Read_Msym_Text(text, r, iphase, true);
      if (gemlat::Symmetry_Error) return false;
      mats.push_back(r);
      phases.push_back(static_cast<float>(phase));
      numbers.push_back(rivano::Rotation_Table_Number(r, 1, 36));
      lines.push_back(std::string(key) + " " + text);
      return true;
    };
    for (int k = 1; k <= n; ++k) {
      WDialogSelect(kOperatorsPage);
      std::string text;
      WGridGetCellString(kGrid, k % 2 == 1 ? 2 : 5, (k + 1) / 2, text);
      text = ftext::Trimmed_Both(text);
      if (text.empty()) return refuse(undefined, true);
      // [operator text: cardel-symmetry]
      rivano::Phase_Operator op;
      gemlat::Sym_Oper_Type read;
      std::vector<std::string> notes;
      std::string error;
      if (!gemlat::Read_Operator_Text(text, "", 0, read, notes, error)) return refuse("Operator " + std::to_string(k) + ": " + error, false);
      op.Rot = read.Rot;
      const gemlat::Vec3f t = read.Tr;
      op.Tr = {t[0], t[1], t[2]};
      // Laue numbers 8 to 12, from "-3" to "6/mmm", look the rotation up in entries 25 to 36 and
      // the others in 1 to 24. The two classes marked R, 6 and 7, therefore use the first range.
      op.Rotation = rivano::Rotation_Table_Number(op.Rot, laue >= 8 && laue <= 12 ? 25 : 1, laue >= 8 && laue <= 12 ? 36 : 24);
      texts.push_back(text);
      lines.push_back("SYMM " + text);
      // The reader takes an operator's displacement matrices before its magnetic ones.
      for (int d = 1; d <= dm; ++d)
        if (!matrix_line("DSYM", kDispGrid, (k - 1) * dm + d, op.Displacement, op.Displacement_Phase, op.Displacement_Rotation))
          return refuse(undefined, true);
      for (int d = 1; d <= mm; ++d)
        if (!matrix_line("MSYM", kMagGrid, (k - 1) * mm + d, op.Magnetic, op.Magnetic_Phase, op.Magnetic_Rotation))
          return refuse(undefined, true);
      // The row follows the layout of irrep_rows. For operator 2, with 2 representations, the
      // first is pair (2 - 1) * 2 + 1 = 3, so its real part is in row 5 and its imaginary part in
      // row 6. Real functions read only the first of these.
      for (int r = 1; r <= std::abs(ir); ++r) {
        WDialogSelect(kIrrepsPage);
        for (int part = 0; part < (ir < 0 ? 2 : 1); ++part) {
          std::string b;
          WGridGetCellString(kIrrepGrid, 2, 2 * ((k - 1) * std::abs(ir) + r) - 1 + part, b);
          b = ftext::Trimmed_Both(b);
          // Three numbers for each basis function, and room for one function even when the count
          // is 0, so a line is read in that case too.
          std::vector<float> v(static_cast<std::size_t>(3 * std::max(nbas, 1)));
          fortio::String_Source src(b);
          if (b.empty() || !fortio::Read_List_Records(src, std::span<float>(v)).ok()) return refuse(undefined, true);
          std::vector<std::array<float, 3>> vecs(static_cast<std::size_t>(std::max(nbas, 1)));
          // The flat list is cut into threes: v[4] becomes the second component of the second
          // vector.
          for (std::size_t q = 0; q < v.size(); ++q) vecs[q / 3][q % 3] = v[q];
          (part == 0 ? op.Basis_Real : op.Basis_Imaginary).push_back(vecs);
          // The line keeps the text as typed, so its digits are not changed by the reading.
          lines.push_back(std::string(part == 0 ? "BASR " : "BASI ") + b);
        }
      }
      ops.push_back(std::move(op));
    }
    // The operators alone (with the centre at the origin) make a group of a lattice letter,
    // as the refinement program's reader wants of them.
    // [operator text: cardel-symmetry]
    if (!matrices && !basis) {
      // A copy, because the inversion added for the test must not get into texts, which is stored
      // as the operators the user typed.
      std::vector<std::string> with_centre = texts;
      if (centro) with_centre.push_back("-x,-y,-z");
      gemlat::Space_Group_Type probe;
      std::vector<std::string> notes;
      std::string error;
      if (gemlat::Build_Operator_Group(with_centre, {}, "", gemlat::Operator_List_Kind::Whole_List, false, probe, notes, error,
                                       centro ? 1 : 0) != gemlat::Operator_List_Verdict::Group)
        return refuse(error, false);
    }
    gemlat::Space_Group_Type spg;
    gemlat::Symmetry_Error = false;
    // The group comes from the typed operators in texts; the symbol is passed along with them.
    gemlat::Set_SpaceGroup(s, spg, texts, n, "FIX");
    if (gemlat::Symmetry_Error || spg.Multiplicity < 1)
      return refuse(ftext::Trimmed_Both(gemlat::Symmetry_Error_Message).empty() ? "The operators give no space group"
                                                                 : ftext::Trimmed_Both(gemlat::Symmetry_Error_Message),
                    false);
    // Everything read: stored.
    ph.Space_Group_Symbol = s;
    ph.Isy = isy;
    ph.Symmetry_Source = 2;
    ph.Space_Group = spg;
    ph.Table_Setting = ftext::Trimmed_Both(spg.Table_Setting);
    // The number of operators typed, not the multiplicity of the group built from them; the branch
    // for a generated group stores the multiplicity.
    ph.Nsym = n;
    sym.Nsym_Read = n;
    sym.Cen = centro ? 2 : 1;
    sym.Laue = laue;
    // For a phase with basis functions this is the signed number of representations, the same
    // value as Ireps, otherwise the count of magnetic matrices. Code that reads MagMat has to
    // allow for a negative value.
    sym.MagMat = basis ? ir : mm;
    sym.DepMat = dm;
    sym.Ireps = basis ? ir : 0;
    sym.N_Bas = basis ? nbas : 0;
    sym.Ci_Indicators = ci;
    sym.Symmetry_Text = lines;
    sym.Operator_Text = texts;
    sym.Ops = std::move(ops);
    sym.Operators_Complete = true;
    if (ftext::Upper(s) != ftext::Upper(kept) && std::abs(jbt) == 2) ph.Irf.fill(0);
    return true;
  };
  // The handlers hold references to the locals of this function, so they must not be kept or
  // called after it returns.
  Run_Dialog(kSymmetryDialog, "dialog_phasymmetry.htm", ev);
}

}  // namespace cardel
