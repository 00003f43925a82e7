// The atoms of a phase made of free atoms and rigid blocks (|Jbt| 4). The model holds a plain
// atom list whose labels tell the blocks apart: an unnumbered label (or number 0) is a free
// atom, number 1 opens a block, any other number adds an atom to the block opened last.
// The dialog shows three grids (free atoms, blocks with centre and orientation, block atoms
// in internal coordinates) and on OK rebuilds the phase's list: free atoms first, then the
// blocks, their atoms labelled by the block name and their number.
#include <algorithm>
#include <cmath>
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
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

// Registers the dialog and edits one phase's atoms in it, leaving the model untouched until OK.
// Opening sorts the phase's model rows into free rows and blocks by their label numbers; these two
// row lists live as long as the dialog and later tie each grid row to its old record by position.
// Field events keep the grid sizes in step with the typed counts, and the buttons change only how
// value cells are marked. OK reads the grids into a separate atom list, copies the old records,
// resizes the phase and then writes the list back, in that order, since resizing moves rows.
enum : int { kRigidAtoms = 167 };
enum : int {
  kFreeCount = 1411, kFreeGrid = 1361, kBlockCount = 1409, kBlockGrid = 1407, kZMatrix = 1311, kBlockAtomGrid = 1408,
  kRefinePositions = 1269, kRefineBiso = 1509, kFixAll = 1343
};
// One bound for the free count, the block count, the atoms of a block and the rows of the
// block-atom grid. Two blocks of 300 atoms therefore get 500 rows together, and OK refuses when it
// comes to row 501.
constexpr int kMaxRows = 500;
// Used both to show a value and, on OK, to tell whether the cell still shows it, so the two uses
// must stay the same. A stored 0.3333333 shown as 0.33333 then keeps its digits.
const char* const kFormat = "(f10.5)";

// Slots of a block row: columns 3, 5, ..., 13 hold the centre (12, 13, 14) and the
// orientation (7, 8, 15).
namespace slot = rivano::atom_slot;
constexpr int kBlockSlots[6] = {slot::Rigid_Origin, slot::Rigid_Origin + 1, slot::Rigid_Origin + 2,
                                slot::Rigid_Theta,  slot::Rigid_Phi,        slot::Rigid_Chi};
// Slots of a block-atom row in the spherical layout: columns 2, 4, ..., 10.
constexpr int kBlockAtomSlots[5] = {slot::Rigid_Internal, slot::Rigid_Internal + 1, slot::Rigid_Internal + 2,
                                    slot::Biso, slot::Occ};

// Appends two columns for each name, the value and its code box, so the order of the names fixes
// the column numbers used elsewhere. After two plain columns, five names take columns 3 to 12,
// with the values in the odd ones.
void Pairs(std::vector<Grid_Column>& c, std::initializer_list<const char*> names) {
  for (const Grid_Column& g : Coded_Columns(std::vector<std::string>(names.begin(), names.end()), kFormat)) c.push_back(g);
}

std::vector<Grid_Column> Free_Columns() {
  std::vector<Grid_Column> c = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_String, .caption = "Ntyp"}};
  Pairs(c, {"X", "Y", "Z", "B", "Occ"});
  return c;
}

// The six coded names must follow the order of kBlockSlots, because cells are matched to slots by
// index alone.
std::vector<Grid_Column> Block_Columns() {
  std::vector<Grid_Column> c = {{.kind = Col_String, .caption = "Name"},
                                {.kind = Col_Integer_Spinner, .caption = "N. Atoms", .lo = 0, .hi = kMaxRows}};
  Pairs(c, {"X", "Y", "Z", "Theta", "Phi", "Chi"});
  return c;
}

std::vector<Grid_Column> Block_Atom_Columns(bool zmatrix) {
  std::vector<Grid_Column> c = {{.kind = Col_String, .caption = "Type"}};
  // The first three value columns are 2, 4 and 6 in both layouts. From column 8 on they differ:
  // whole-number links at 8, 9 and 10 here, B and Occ with their boxes in the spherical layout.
  if (zmatrix) {
    Pairs(c, {"Distance", "Angle", "Torsion"});
    for (const char* n : {"N1", "N2", "N3"}) c.push_back({.kind = Col_Integer, .caption = n});
    return c;
  }
  Pairs(c, {"R", "Theta", "Phi", "B", "Occ"});
  c.push_back({.kind = Col_Integer_Spinner, .caption = "N", .lo = 0, .hi = kMaxRows});
  return c;
}

}  // namespace

int Rigid_Label_Number(std::string_view label) {
  // Padding to six characters lets the tests below index the label without checking its length, so
  // an empty label simply gives 0.
  std::string t(label.substr(0, std::min<std::size_t>(label.size(), 6)));
  t.resize(6, ' ');
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t from = 0, to = 0;
  // The first character is never looked at, and digits count only if they start at the second or
  // third. C12 gives 12, AB3 gives 3 and Fe gives 0.
  if (digit(t[1])) from = 1, to = 4;
  else if (digit(t[2])) from = 2, to = 4;
  else return 0;
  int n = 0;
  for (std::size_t k = from; k < to && digit(t[k]); ++k) n = 10 * n + (t[k] - '0');
  return n;
}

std::string Rigid_Block_Name(std::string_view label) {
  // Meant for the label of a block's first atom, where the number 1 ends the name: CO1 gives CO.
  // Without a 1 the label itself is used, cut to three characters.
  const std::size_t p = label.find('1');
  return ftext::Trimmed_Both(std::string(label.substr(0, p == std::string_view::npos ? label.size() : p))).substr(0, 3);
}

void Register_Rigid_Body_Dialogs() {
  Add_Dialogs({{.id = kRigidAtoms,
                .caption = "Atoms Information",
                .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Free Atoms"},
                         {.id = 1007, .kind = Ctl_Label, .caption = "Number of free Atoms:"},
                         {.id = kFreeCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kFreeGrid, .kind = Ctl_Grid, .columns = Free_Columns()},
                         {.id = 1050, .kind = Ctl_Group_Box, .caption = "Rigid Block Definition"},
                         {.id = 1011, .kind = Ctl_Label, .caption = "Number of rigid blocks:"},
                         {.id = kBlockCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kBlockGrid, .kind = Ctl_Grid, .columns = Block_Columns()},
                         {.id = 1010, .kind = Ctl_Label, .caption = "Internal Coordinates"},
                         {.id = kZMatrix, .kind = Ctl_Check_Box, .caption = "Z Matrix Representation"},
                         {.id = kBlockAtomGrid, .kind = Ctl_Grid, .columns = Block_Atom_Columns(false)},
                         {.id = kRefinePositions, .kind = Ctl_Push_Button, .caption = "Refine Positions"},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kRigidAtoms, kFreeCount, Ctl_Integer_Spinner}, {kRigidAtoms, kFreeGrid, Ctl_Grid},
            {kRigidAtoms, kBlockCount, Ctl_Integer_Spinner}, {kRigidAtoms, kBlockGrid, Ctl_Grid},
            {kRigidAtoms, kZMatrix, Ctl_Check_Box}, {kRigidAtoms, kBlockAtomGrid, Ctl_Grid},
            {kRigidAtoms, kRefinePositions, Ctl_Push_Button}, {kRigidAtoms, kRefineBiso, Ctl_Push_Button},
            {kRigidAtoms, kFixAll, Ctl_Push_Button}});
}

void Show_Rigid_Body_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  // Model rows count from 1 across the phases, so atom i of this phase is row offset + i, while
  // the Atoms vector counts from 0 and needs r - 1.
  const int offset = m.Atom_Offset(f);
  const int nat0 = m.Phases[static_cast<std::size_t>(f - 1)].Nat;
  // The phase as it is: free atoms and the blocks (model rows of each block's atoms).
  std::vector<int> free_rows;
  std::vector<std::vector<int>> blocks;
  for (int i = 1; i <= nat0; ++i) {
    const int r = offset + i;
    const int n = Rigid_Label_Number(m.Atoms[static_cast<std::size_t>(r - 1)].Label);
    // Labels Na, C1, C2, C1, C2 give one free atom and two blocks of two. A number other than 1
    // also opens a block when there is none yet, since blocks.back() needs one.
    if (n == 0) free_rows.push_back(r);
    else if (n == 1 || blocks.empty()) blocks.push_back({r});
    else blocks.back().push_back(r);
  }
  WDialogLoad(kRigidAtoms);
  WDialogTitle(Phase_Pattern_Title("Atoms Information: ", f, 0));
  for (int c : {kFreeCount, kBlockCount}) {
    WDialogColour(c, -1, 65535);
    WDialogRangeInteger(c, 0, kMaxRows);
  }
  bool zmatrix = false;
  const Code_Count_Table counts;
  auto coded = [&](int grid, int col, int row, int r, int slot) {
    Put_Grid_Cell_Coded(grid, col, row, m.Atom_Parameters.V(r, slot), Get_Code_State(m.Atom_Parameters.C(r, slot), &counts), kFormat);
  };
  // Block-atom rows follow the counts typed in the block grid.
  auto block_counts = [&]() {
    std::vector<int> n;
    int nb = 0;
    WDialogGetInteger(kBlockCount, nb);
    nb = std::clamp(nb, 0, Grid_Rows(kBlockGrid));
    for (int b = 1; b <= nb; ++b) {
      int k = 0;
      // Cleared before the read so that the test after it concerns this cell only; an unreadable
      // count is taken as 0.
      Kit_Clear_Error();
      WGridGetCellInteger(kBlockGrid, 2, b, k);
      if (Kit_Error() != Err_None) k = 0;
      n.push_back(std::clamp(k, 0, kMaxRows));
    }
    Kit_Clear_Error();
    return n;
  };
  auto resize_block_atoms = [&]() {
    const std::vector<int> n = block_counts();
    int total = 0;
    for (int k : n) total += k;
    total = std::min(total, kMaxRows);
    WDialogFieldState(kBlockAtomGrid, total > 0 ? Field_Enabled : Field_Disabled);
    // The grid keeps its old rows here, as only its state has changed.
    if (total == 0) return;
    WGridRows(kBlockAtomGrid, total);
    // With counts 2 and 3, rows 1 and 2 get the header of block 1 and rows 3 to 5 that of block 2.
    // OK walks the rows in the same order, so the two must agree.
    int row = 0;
    for (std::size_t b = 0; b < n.size(); ++b)
      for (int k = 1; k <= n[b] && row < total; ++k) WGridLabelRow(kBlockAtomGrid, ++row, Numbered_Row_Header("#", static_cast<int>(b + 1)));
  };
  WDialogPutInteger(kFreeCount, static_cast<int>(free_rows.size()));
  WDialogPutInteger(kBlockCount, static_cast<int>(blocks.size()));
  if (free_rows.empty()) WDialogFieldState(kFreeGrid, Field_Disabled);
  else {
    WGridRows(kFreeGrid, static_cast<int>(free_rows.size()));
    for (std::size_t i = 0; i < free_rows.size(); ++i) {
      const int row = static_cast<int>(i + 1), r = free_rows[i];
      const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      WGridLabelRow(kFreeGrid, row, Numbered_Row_Header("Atom #", row));
      WGridPutCellString(kFreeGrid, 1, row, a.Label);
      WGridPutCellString(kFreeGrid, 2, row, a.Type);
      // Slots 1 to 5 go to columns 3, 5, 7, 9 and 11; the column after each holds its code box.
      for (int s = 1; s <= 5; ++s) coded(kFreeGrid, 1 + 2 * s, row, r, s);
    }
  }
  if (blocks.empty()) {
    for (int c : {kBlockCount, kBlockGrid, kBlockAtomGrid, kZMatrix}) WDialogFieldState(c, Field_Disabled);
  } else {
    WGridRows(kBlockGrid, static_cast<int>(blocks.size()));
    int row = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      // The first atom speaks for its block: name, centre and orientation are shown from its row,
      // and OK compares the edited cells with that same row.
      const int br = static_cast<int>(b + 1), head = blocks[b].front();
      WGridLabelRow(kBlockGrid, br, Numbered_Row_Header("#", br));
      WGridPutCellString(kBlockGrid, 1, br, Rigid_Block_Name(m.Atoms[static_cast<std::size_t>(head - 1)].Label));
      WGridPutCellInteger(kBlockGrid, 2, br, static_cast<int>(blocks[b].size()));
      for (int k = 0; k < 6; ++k) coded(kBlockGrid, 3 + 2 * k, br, head, kBlockSlots[k]);
    }
    // The rows must exist before the loop below fills them, and their number comes from the counts
    // just put into column 2.
    resize_block_atoms();
    for (const std::vector<int>& b : blocks)
      for (int r : b) {
        ++row;
        WGridPutCellString(kBlockAtomGrid, 1, row, m.Atoms[static_cast<std::size_t>(r - 1)].Type);
        for (int k = 0; k < 5; ++k) coded(kBlockAtomGrid, 2 + 2 * k, row, r, kBlockAtomSlots[k]);
      }
  }
  auto mark = [&](int grid, int col, int row, const char* state) {
    // A cell that cannot be marked is passed over and its error cleared, so that it does not
    // disturb later kit calls.
    if (!Mark_Value_Cell(grid, col, row, state)) Kit_Clear_Error();
  };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    const int id = msg.value1;
    if (id == kFreeCount || id == kBlockCount) {
      int n = 0;
      Kit_Clear_Error();
      WDialogGetInteger(id, n);
      if (Kit_Error() != Err_None) return Kit_Clear_Error();
      n = std::clamp(n, 0, kMaxRows);
      const int grid = id == kFreeCount ? kFreeGrid : kBlockGrid;
      WDialogFieldState(grid, n == 0 ? Field_Disabled : Field_Enabled);
      if (n > 0) {
        WGridRows(grid, n);
        for (int i = 1; i <= n; ++i) WGridLabelRow(grid, i, id == kFreeCount ? Numbered_Row_Header("Atom #", i) : Numbered_Row_Header("#", i));
      }
      // A change in the number of blocks also changes which counts are summed, so the atom rows
      // are worked out again.
      if (id == kBlockCount) resize_block_atoms();
      return;
    }
    if (id == kZMatrix) {
      int t = 0;
      WDialogGetCheckBox(kZMatrix, t);
      zmatrix = t != 0;
      const std::vector<Grid_Column> c = Block_Atom_Columns(zmatrix);
      WGridColumns(kBlockAtomGrid, c);
      resize_block_atoms();
      return;
    }
    if (id == kBlockGrid && msg.column_entered == 2) {
      resize_block_atoms();
      return;
    }
    // Code boxes begin at column 3 in the block-atom grid, which has one plain column before its
    // first pair, and at column 4 in the other two, which have two.
    const int first = id == kBlockAtomGrid ? 3 : 4;
    if ((id == kFreeGrid || id == kBlockGrid || id == kBlockAtomGrid) && msg.column_entered >= first)
      Update_Grid_Code_Cell(msg, id, 2, kFormat);
  };
  ev.button = [&](int, int b) {
    const char* state = b == kFixAll ? "fixed" : "refin";
    int nf = 0, nb = 0;
    WDialogGetInteger(kFreeCount, nf);
    WDialogGetInteger(kBlockCount, nb);
    nf = std::clamp(nf, 0, Grid_Rows(kFreeGrid));
    nb = std::clamp(nb, 0, Grid_Rows(kBlockGrid));
    const int na = Grid_Rows(kBlockAtomGrid);
    // Value columns to mark in each grid. A list left empty skips its grid, so Refine B_iso leaves
    // the centre and orientation of the blocks alone.
    std::vector<int> free_cols, block_cols, atom_cols;
    if (b == kRefinePositions) free_cols = {3, 5, 7}, block_cols = {3, 5, 7, 9, 11, 13}, atom_cols = {2, 4, 6};
    if (b == kRefineBiso) free_cols = {9}, atom_cols = zmatrix ? std::vector<int>{2, 4, 6} : std::vector<int>{8};
    if (b == kFixAll) {
      free_cols = {3, 5, 7, 9, 11}, block_cols = {3, 5, 7, 9, 11, 13};
      atom_cols = zmatrix ? std::vector<int>{2, 4, 6} : std::vector<int>{2, 4, 6, 8, 10};
    }
    for (int i = 1; i <= nf; ++i) for (int c : free_cols) mark(kFreeGrid, c, i, state);
    for (int i = 1; i <= nb; ++i) for (int c : block_cols) mark(kBlockGrid, c, i, state);
    for (int i = 1; i <= na; ++i) for (int c : atom_cols) mark(kBlockAtomGrid, c, i, state);
  };
  ev.ok = [&]() {
    // The new list is built aside and stored only when every cell read.
    struct Slot_Value {
      int slot;
      float v, c;
    };
    struct New_Atom {
      std::string label, type;
      int from = 0;   // model row whose further fields (and slots not shown) it keeps
      std::vector<Slot_Value> values;
    };
    std::vector<New_Atom> list;
    bool ok = true;
    // Reads a coded cell; a cell that still shows the model's value keeps the model's value.
    auto cell = [&](int grid, int col, int row, int from, int slot, std::vector<Slot_Value>& out) {
      // Here from is the model row whose value the grid showed, or 0 for a row added in the
      // dialog, which has nothing to compare with and starts from code 0.
      float value = from > 0 ? m.Atom_Parameters.V(from, slot) : 0.0f;
      float code = from > 0 ? m.Atom_Parameters.C(from, slot) : 0.0f;
      if (from > 0) {
        value = Cell_Real_Unless_Unchanged(grid, col, row, value, kFormat, ok);
      } else {
        std::string t;
        WGridGetCellString(grid, col, row, t);
        double d = 0;
        // Text that does not parse, or that parses to infinity or NaN, makes OK refuse.
        if (!Parse_Real(t, d) || !std::isfinite(d)) ok = false;
        value = static_cast<float>(d);
      }
      Get_Grid_Code_CheckBox(grid, col + 1, row, code);
      out.push_back({slot, value, code});
    };
    int nf = 0;
    WDialogGetInteger(kFreeCount, nf);
    nf = std::clamp(nf, 0, nf == 0 ? 0 : Grid_Rows(kFreeGrid));
    for (int i = 1; i <= nf && ok; ++i) {
      New_Atom a;
      // Old atoms are matched by position, not by label, so a renamed atom keeps its hidden
      // fields. Cutting the count from 5 to 3 drops the last two.
      a.from = i <= static_cast<int>(free_rows.size()) ? free_rows[static_cast<std::size_t>(i - 1)] : 0;
      WGridGetCellString(kFreeGrid, 1, i, a.label);
      WGridGetCellString(kFreeGrid, 2, i, a.type);
      a.label = ftext::Trimmed_Both(a.label).substr(0, 6);
      a.type = ftext::Trimmed_Both(a.type).substr(0, 4);
      if (a.label.empty() || a.type.empty()) ok = false;
      for (int s = 1; s <= 5; ++s) cell(kFreeGrid, 1 + 2 * s, i, a.from, s, a.values);
      list.push_back(std::move(a));
    }
    if (!ok) {
      gemlat::Error_Message("Some Cells are undefined in free atoms area");
      WDialogSelect(kRigidAtoms);
      return false;
    }
    const std::vector<int> n = block_counts();
    int atom_row = 0;
    for (std::size_t b = 0; b < n.size() && ok; ++b) {
      const int br = static_cast<int>(b + 1);
      std::string name;
      WGridGetCellString(kBlockGrid, 1, br, name);
      // Trimmed again after the cut, as a blank can end the three characters: "AB C" becomes "AB".
      name = ftext::Trimmed_Both(ftext::Trimmed_Both(name).substr(0, 3));
      if (name.empty()) ok = false;
      const std::vector<int>* old = b < blocks.size() ? &blocks[b] : nullptr;
      for (int k = 1; k <= n[b] && ok; ++k) {
        ++atom_row;
        if (atom_row > Grid_Rows(kBlockAtomGrid)) {
          ok = false;
          break;
        }
        New_Atom a;
        a.from = old && k <= static_cast<int>(old->size()) ? (*old)[static_cast<std::size_t>(k - 1)] : 0;
        const int head = old ? old->front() : 0;
        // Numbers are given afresh from 1 in each block, so CO with three atoms gives CO1, CO2 and
        // CO3 whatever the old labels were.
        a.label = (name + std::to_string(k)).substr(0, 6);
        WGridGetCellString(kBlockAtomGrid, 1, atom_row, a.type);
        a.type = ftext::Trimmed_Both(a.type).substr(0, 4);
        if (a.type.empty()) ok = false;
        for (int s = 0; s < 3; ++s) cell(kBlockAtomGrid, 2 + 2 * s, atom_row, a.from, kBlockAtomSlots[s], a.values);
        if (zmatrix) {
          // The connectivity of the Z matrix stands in slots 6-8.
          for (int s = 0; s < 3; ++s) {
            // Links are read as whole numbers and stored as floats. They have no box, so an old
            // atom keeps its code and a new one gets 0.
            const int link = slot::Zmatrix_Links + s;
            int c = 0;
            Kit_Clear_Error();
            WGridGetCellInteger(kBlockAtomGrid, 8 + s, atom_row, c);
            if (Kit_Error() != Err_None) ok = false;
            a.values.push_back({link, static_cast<float>(c), a.from > 0 ? m.Atom_Parameters.C(a.from, link) : 0.0f});
          }
          Kit_Clear_Error();
        } else {
          for (int s = 3; s < 5; ++s) cell(kBlockAtomGrid, 2 + 2 * s, atom_row, a.from, kBlockAtomSlots[s], a.values);
        }
        // The block's centre and orientation go to every atom of the block, but slots 7 and 8
        // of the further atoms hold their connectivity (N2, N3), which stays.
        for (int s = 0; s < 6; ++s) {
          // In the Z matrix layout the first atom's Theta and Phi come later in the list than its
          // N2 and N3, and so take slots 7 and 8.
          if (k > 1 && (kBlockSlots[s] == 7 || kBlockSlots[s] == 8)) continue;
          // Compared with the block's old first atom, whose values the grid showed, so that an
          // untouched centre reaches every atom of the block unrounded.
          cell(kBlockGrid, 3 + 2 * s, br, head > 0 ? head : a.from, kBlockSlots[s], a.values);
        }
        // The negative row is a marker: further down, abs finds the record to copy, while
        // parameter slots are copied only for a positive row.
        if (a.from == 0) a.from = -head;   // a new atom of an old block takes the block's kind and degrees
        list.push_back(std::move(a));
      }
    }
    if (!ok) {
      gemlat::Error_Message("Some Cells are undefined in rigid blocks area");
      WDialogSelect(kRigidAtoms);
      return false;
    }
    // Copies of the old records first: rows move when the phase is resized.
    std::vector<rivano::Atom_Record> old_atoms;
    std::vector<std::vector<float>> old_v, old_c;
    const int slots = rivano::NAT_P;
    for (const New_Atom& a : list) {
      const int from = std::abs(a.from);
      old_atoms.push_back(from > 0 ? m.Atoms[static_cast<std::size_t>(from - 1)] : rivano::Atom_Record{});
      std::vector<float> v(static_cast<std::size_t>(slots), 0.0f), c(v.size(), 0.0f);
      if (a.from > 0)
        for (int s = 1; s <= slots; ++s) v[static_cast<std::size_t>(s - 1)] = m.Atom_Parameters.V(from, s), c[static_cast<std::size_t>(s - 1)] = m.Atom_Parameters.C(from, s);
      old_v.push_back(std::move(v));
      old_c.push_back(std::move(c));
    }
    // A refusal here comes before the first change to the model, so the user can go on editing the
    // same phase.
    if (!Resize_Phase_Atoms_In_Dialog(f, static_cast<int>(list.size()), kRigidAtoms)) return false;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The offset still holds after the resize, as only the rows of later phases move.
      const int r = offset + static_cast<int>(i + 1);
      rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
      a = old_atoms[i];
      if (list[i].from < 0) a.Comment.clear(), a.N_t = 0;
      a.Label = list[i].label;
      a.Type = list[i].type;
      // Old slots go in first and the cells read go over them. Slots with no column in the current
      // layout, such as B and Occ in the Z matrix one, thus keep their values.
      for (int s = 1; s <= slots; ++s) {
        m.Atom_Parameters.V(r, s) = old_v[i][static_cast<std::size_t>(s - 1)];
        m.Atom_Parameters.C(r, s) = old_c[i][static_cast<std::size_t>(s - 1)];
      }
      for (const Slot_Value& sv : list[i].values) {
        m.Atom_Parameters.V(r, sv.slot) = sv.v;
        m.Atom_Parameters.C(r, sv.slot) = sv.c;
      }
    }
    return true;
  };
  // The handlers hold references to this function's locals, so they must not be called after it
  // returns.
  Run_Dialog(kRigidAtoms, "dialog_refphaatm3.htm", ev);
}

}  // namespace cardel
