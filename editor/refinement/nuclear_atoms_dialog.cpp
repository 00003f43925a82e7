// The atoms of a nuclear phase (|Jbt| 0 or 2): one row per atom with its label, type,
// position, isotropic B and occupancy with their refine boxes, the kind of thermal factor
// and the bond-valence species; a second grid holds the anisotropic betas or the
// form-factor coefficients of the atoms that have them.
#include <cmath>
#include <map>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/atom_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

// Registers and runs a dialog in which the atom grid drives two others: one for betas or
// form-factor coefficients, and one with three rows for each SASH atom. The menu and type cells of
// an atom decide its rows there, and typed cells are kept by atom number across relayouts. OK
// reads all three grids into temporary records, then resizes the phase and stores them. The
// resize, also offered to other dialogs, moves the atoms of later phases, because all phases share
// one run of atom rows.
enum : int { kAtomsDialog = 174 };
enum : int {
  kCount = 1356, kAtomGrid = 1353, kAnisoGrid = 1354, kSashGrid = 1355, kRefinePositions = 1269, kRefineBiso = 1509,
  kRefineBaniso = 1510, kFixAll = 1343,
};
constexpr int kMaxRows = 500;
const char* const kFormat = "(f10.5)";
const char* const kSashFormat = "(f8.4)";



// The code below addresses these columns by number: kind 1, matrix entries 3 to 5, count 6, index
// name 7 and indices from 8. It also takes 19 as the last column, which supposes kMaxSashTerms is
// 12; a change of that limit has to be carried into the loops and the kept-cell arrays.
std::vector<Grid_Column> Sash_Columns() {
  std::vector<Grid_Column> c = {{.kind = Col_Menu, .caption = "SASH-Type", .items = {"Spherical", "Cubic"}},
                                {.kind = Col_String, .caption = "Matrix"}};
  for (const char* j : {"j=1", "j=2", "j=3"}) c.push_back({.kind = Col_Real, .caption = j, .format = kSashFormat});
  c.push_back({.kind = Col_Integer_Spinner, .caption = "N. Coeff.", .lo = 1, .hi = rivano::kMaxSashTerms});
  c.push_back({.kind = Col_String, .caption = "Indices"});
  for (int k = 1; k <= rivano::kMaxSashTerms; ++k) c.push_back({.kind = Col_Integer, .caption = "#" + std::to_string(k)});
  return c;
}

// Blanks around the type are ignored but case counts, so "sash" is not taken as a SASH type.
bool Is_Sash(const std::string& type) { return ftext::Trimmed_Both(type) == "SASH"; }
// Tells which stored atoms own a SASH record. OK repeats the same condition on the values just
// read, and the two must agree: records are matched to atoms by order alone, so one atom counted
// differently would shift all later ones.
bool Takes_Sash_Record(const rivano::Atom_Record& a) {
  return Is_Sash(a.Type) && (a.N_t == 4 || a.N_t == 5 || a.N_t == -4 || a.N_t == -5);
}

}  // namespace

// The limit holds for the atoms of all phases together, and is the smaller of 830 and the model's
// own NATS: with NATS at 500 it is 500, with 2000 it is 830.
int Editor_Atom_Limit() { return std::min(830, rivano::lim::NATS.Value()); }

// Changes the atom count of one phase while keeping the rows of all phases contiguous. A refusal
// returns false before anything is changed. With phases of 3, 4 and 5 atoms, growing the second to
// 6 moves rows 8 to 12 to 10 to 14 and clears rows 8 and 9.
bool Resize_Phase_Atoms(int phase, int n) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, rivano::lim::NPHT);
  if (phase < 1 || phase > nph || n < 0) return false;
  int total = 0;
  for (int p = 1; p <= nph; ++p) total += m.Phases[static_cast<std::size_t>(p - 1)].Nat;
  const int old = m.Phases[static_cast<std::size_t>(phase - 1)].Nat;
  const int delta = n - old;
  if (total + delta > Editor_Atom_Limit()) return false;
  if (delta == 0) return true;
  const int offset = m.Atom_Offset(phase);
  const int first_after = offset + old + 1;   // first row of the later phases
  const int last = total;                     // last row in use
  // An atom lives in two places, its record and its row of slots in V, C and N. Both must move
  // together, or values and codes would end up with another atom's label.
  auto copy_row = [&](int from, int to) {
    m.Atoms[static_cast<std::size_t>(to - 1)] = m.Atoms[static_cast<std::size_t>(from - 1)];
    for (int s = 1; s <= rivano::lim::NAT_P; ++s) {
      m.Atom_Parameters.V(to, s) = m.Atom_Parameters.V(from, s);
      m.Atom_Parameters.C(to, s) = m.Atom_Parameters.C(from, s);
      m.Atom_Parameters.N(to, s) = m.Atom_Parameters.N(from, s);
    }
  };
  auto clear_row = [&](int r) {
    m.Atoms[static_cast<std::size_t>(r - 1)] = rivano::Atom_Record{};
    for (int s = 1; s <= rivano::lim::NAT_P; ++s) {
      m.Atom_Parameters.V(r, s) = 0;
      m.Atom_Parameters.C(r, s) = 0;
      m.Atom_Parameters.N(r, s) = 0;
    }
  };
  if (delta > 0) {
    // Runs from the last row down, because the target lies above the source: going upwards, row 8
    // copied to row 10 would destroy row 10 before it had been moved itself.
    for (int r = last; r >= first_after; --r) copy_row(r, r + delta);
    for (int r = offset + old + 1; r <= offset + n; ++r) clear_row(r);
  } else {
    // Here delta is negative and the target lies below the source, so the copy runs upwards.
    // Shrinking 4 atoms to 2 in the example of 3, 4 and 5 moves rows 8 to 12 to 6 to 10, and the
    // next loop clears the freed rows 11 and 12.
    for (int r = first_after; r <= last; ++r) copy_row(r, r + delta);
    for (int r = last + delta + 1; r <= last; ++r) clear_row(r);
  }
  m.Phases[static_cast<std::size_t>(phase - 1)].Nat = n;
  return true;
}

// Puts the refusal into words for the OK handlers, which return false in turn and store nothing.
bool Resize_Phase_Atoms_In_Dialog(int phase, int n, int dialog) {
  if (Resize_Phase_Atoms(phase, n)) return true;
  return Refuse_In_Dialog(dialog, "The atoms of all phases cannot be more than " + std::to_string(Editor_Atom_Limit()));
}

void Register_Atom_Dialogs() {
  // Fixes the column numbers used throughout: label 1, type 2, pairs of value and code box from 3
  // to 12, menu 13 and species 14. Slot s of the atom is therefore in column 2 * s + 1, for
  // example B, slot 4, in column 9.
  std::vector<Grid_Column> atom_cols = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_String, .caption = "Ntyp"}};
  for (const Grid_Column& c : Coded_Columns({"X", "Y", "Z", "B", "Occ"}, kFormat)) atom_cols.push_back(c);
  atom_cols.push_back({.kind = Col_Menu, .caption = "Therm. Fact.", .items = {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}});
  atom_cols.push_back({.kind = Col_Integer_Spinner, .caption = "Species", .lo = 0, .hi = 20});
  // The first six headings carry two names because the same columns show either betas or
  // coefficients, depending on the atom's menu entry. The fourteen pairs make the 28 columns that
  // the layout goes through.
  std::vector<std::string> extra = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) extra.push_back("F" + std::to_string(k));
  const std::vector<Grid_Column> extra_cols = Coded_Columns(extra, kFormat);
  Add_Dialogs({{.id = kAtomsDialog,
                .caption = "Atoms Information",
                .rows = {{.id = 1357, .kind = Ctl_Label, .caption = "Number of Atoms:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRows},
                         {.id = kAtomGrid, .kind = Ctl_Grid, .columns = atom_cols},
                         {.id = 1352, .kind = Ctl_Label, .caption = "Anisotropic Thermal Factors / Form Factors"},
                         {.id = kAnisoGrid, .kind = Ctl_Grid, .columns = extra_cols},
                         {.id = 1011, .kind = Ctl_Label, .caption = "Special Form Factors"},
                         {.id = kSashGrid, .kind = Ctl_Grid, .columns = Sash_Columns()},
                         {.id = kRefinePositions, .kind = Ctl_Push_Button, .caption = "Refine Positions"},
                         {.id = kRefineBiso, .kind = Ctl_Push_Button, .caption = "Refine B_iso"},
                         {.id = kRefineBaniso, .kind = Ctl_Push_Button, .caption = "Refine B_aniso"},
                         {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  Add_Uses({{kAtomsDialog, kCount, Ctl_Integer_Spinner}, {kAtomsDialog, kAtomGrid, Ctl_Grid},
            {kAtomsDialog, kAnisoGrid, Ctl_Grid}, {kAtomsDialog, kSashGrid, Ctl_Grid},
            {kAtomsDialog, kRefinePositions, Ctl_Push_Button}, {kAtomsDialog, kRefineBiso, Ctl_Push_Button},
            {kAtomsDialog, kRefineBaniso, Ctl_Push_Button}, {kAtomsDialog, kFixAll, Ctl_Push_Button}});
}

void Show_Nuclear_Atoms_Dialog(int f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(f - 1)];
  const int offset = m.Atom_Offset(f);
  const int nat0 = ph.Nat;
  // The search at position 0 accepts only a request that begins with BVS. The flag opens the
  // species column, and OK reads that column only when it is set.
  const bool bvs = (ph.Jdi == 3 || ph.Jdi == 4) && ftext::Trimmed_Both(ph.Bvs_Request).rfind("BVS", 0) == 0;
  WDialogLoad(kAtomsDialog);
  WDialogTitle(Phase_Pattern_Title("Atoms Information: ", f, 0));
  WDialogColour(kCount, -1, 65535);
  WDialogRangeInteger(kCount, 0, kMaxRows);
  WDialogPutInteger(kCount, nat0);
  // A disabled SASH grid also serves as the sign that it holds nothing to save or read, so it has
  // to start that way.
  WDialogFieldState(kSashGrid, Field_Disabled);
  // The codes' counts once for the whole fill.
  const Code_Count_Table counts;
  auto put_coded = [&](int grid, int col, int row, int atom_row, int slot) {
    Put_Atom_Parameter(grid, col, row, atom_row, slot, counts, kFormat);
  };
  int rows = nat0;
  auto fill_atom_row = [&](int i) {
    WGridLabelRow(kAtomGrid, i, Atom_Row_Header(i));
    WGridStateCell(kAtomGrid, 14, i, bvs ? Field_Enabled : Field_Read_Only);
    if (i > nat0) return;
    const int r = offset + i;
    const rivano::Atom_Record& a = m.Atoms[static_cast<std::size_t>(r - 1)];
    Put_Atom_Names(kAtomGrid, i, a, false);
    for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s) put_coded(kAtomGrid, 2 * s + 1, i, r, s);
    // An N_t that the menu does not offer leaves the menu unset. The entry then reads as 0, and OK
    // hands it on together with the stored N_t.
    const int e = Nuclear_Menu_Entry(a.N_t);
    if (e > 0) WGridPutCellOption(kAtomGrid, 13, i, e);
    // The isotropic B and its code box, columns 9 and 10, are closed for an anisotropic atom. The
    // field handler repeats this when the menu column is entered or left.
    if (e == 2) {
      WGridStateCell(kAtomGrid, 9, i, Field_Read_Only);
      WGridStateCell(kAtomGrid, 10, i, Field_Read_Only);
    }
    WGridPutCellInteger(kAtomGrid, 14, i, a.Spc);
  };
  // The atoms of the second grid (rows of the atom grid with entry 2 or 3) and where their
  // cells came from: what the user typed survives a relayout.
  std::map<int, Kept_Value_Boxes> extra_cells;
  std::vector<int> extra_atoms;
  auto save_extra = [&]() {
    for (std::size_t k = 0; k < extra_atoms.size(); ++k)
      extra_cells[extra_atoms[k]] = Keep_Value_Boxes(kAnisoGrid, static_cast<int>(k) + 1, 28);
  };
  auto entry_of_row = [&](int i) {
    int e = 0;
    WGridGetCellMenu(kAtomGrid, 13, i, e);
    return e;
  };
  // Saving comes first, while extra_atoms still describes the rows in the grid. Taking a new list
  // before that would file the cells under the wrong atoms.
  auto layout_extra = [&]() {
    save_extra();
    std::vector<int> atoms;
    for (int i = 1; i <= rows; ++i)
      if (int e = entry_of_row(i); e == 2 || e == 3) atoms.push_back(i);
    extra_atoms = atoms;
    if (atoms.empty()) {
      WDialogFieldState(kAnisoGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kAnisoGrid, Field_Enabled);
    WGridRows(kAnisoGrid, static_cast<int>(atoms.size()));
    for (std::size_t k = 0; k < atoms.size(); ++k) {
      const int i = atoms[k], row = static_cast<int>(k) + 1, e = entry_of_row(i);
      WGridLabelRow(kAnisoGrid, row, Atom_Row_Header(i));
      for (int c = 1; c <= 28; ++c) {
        WGridClearCell(kAnisoGrid, c, row);
        // The menu entry decides how many pairs are open, and the remaining columns up to 28 are
        // closed. The same count limits what is restored or filled below, so closed cells stay
        // empty.
        WGridStateCell(kAnisoGrid, c, row, c <= 2 * Nuclear_Extra_Count(e) ? Field_Enabled : Field_Read_Only);
      }
      auto kept = extra_cells.find(i);
      // Cells kept from an earlier layout take precedence over the model. An added atom with
      // nothing kept stays blank.
      if (kept != extra_cells.end()) {
        Restore_Value_Boxes(kAnisoGrid, row, kept->second, 2 * Nuclear_Extra_Count(e));
      } else if (i <= nat0) {
        for (int k2 = 0; k2 < Nuclear_Extra_Count(e); ++k2) put_coded(kAnisoGrid, 2 * k2 + 1, row, offset + i, Nuclear_Extra_First(e) + k2);
      }
    }
  };

  // The SASH grid: three rows for each SASH atom with a form factor (entry 3), in atom
  // order; what was typed stays with its atom when the rows are laid out again.
  // The phase's own records pair with its SASH atoms in atom order.
  auto& own_sash = rivano::Atom_Section_Data().Sash[static_cast<std::size_t>(f - 1)];
  std::map<int, rivano::Sash_Record> old_sash;   // by atom number within the phase
  {
    // If atoms 2 and 5 take records, the first record goes to 2 and the second to 5. Should the
    // list run out early, the remaining atoms have no entry here and their blocks start blank.
    std::size_t at = 0;
    for (int i = 1; i <= nat0; ++i)
      if (Takes_Sash_Record(m.Atoms[static_cast<std::size_t>(offset + i - 1)]) && at < own_sash.size())
        old_sash[i] = own_sash[at++];
  }
  std::vector<int> sash_atoms;
  std::map<int, std::vector<std::string>> sash_cells;
  auto type_of_row = [&](int i) {
    std::string t;
    WGridGetCellString(kAtomGrid, 2, i, t);
    return ftext::Trimmed_Both(t);
  };
  // Gives 0 when no kind has been picked; OK refuses that, while the cell states treat it like the
  // spherical kind.
  auto sash_menu = [&](int row) {
    int e = 0;
    WGridGetCellMenu(kSashGrid, 1, row, e);
    return e;
  };
  // Text that is no number or a fraction gives 0, so no index cells open. Other values are clamped
  // to the allowed range before the conversion to int: -3 gives 0 and 50 gives the maximum.
  auto sash_count = [&](int row) {
    std::string t;
    WGridGetCellString(kSashGrid, 6, row, t);
    double d = 0;
    if (!Parse_Real(t, d) || d != std::floor(d)) return 0;
    return static_cast<int>(std::clamp(d, 0.0, static_cast<double>(rivano::kMaxSashTerms)));
  };
  // Which cells of an atom's three rows take input: the kind and count on the first row,
  // the matrix on all three, the indices of the terms in use ("l"; "m" or "j"; "m" for
  // spherical harmonics only).
  auto sash_states = [&](int row0) {
    const int kind = sash_menu(row0), n = sash_count(row0);
    const bool ylmp = kind != 2;
    for (int r = 0; r < 3; ++r) {
      const int row = row0 + r;
      // The menu takes input on the first row only, so a chosen kind is copied down to the other
      // two for display. With nothing chosen they are left alone.
      if (r > 0 && kind > 0) WGridPutCellOption(kSashGrid, 1, row, kind);
      WGridStateCell(kSashGrid, 1, row, r == 0 ? Field_Enabled : Field_Read_Only);
      WGridStateCell(kSashGrid, 2, row, Field_Read_Only);
      for (int c = 3; c <= 5; ++c) WGridStateCell(kSashGrid, c, row, Field_Enabled);
      WGridStateCell(kSashGrid, 6, row, r == 0 ? Field_Enabled : Field_Read_Only);
      WGridStateCell(kSashGrid, 7, row, Field_Read_Only);
      WGridPutCellString(kSashGrid, 7, row, r == 0 ? "l" : r == 1 ? (ylmp ? "m" : "j") : (ylmp ? "m" : ""));
      // Column c holds term c - 7, so a count of 3 opens columns 8, 9 and 10. The third row opens
      // only for spherical harmonics, since the cubic kind has two indices per term.
      for (int c = 8; c <= 19; ++c)
        WGridStateCell(kSashGrid, c, row, c - 7 <= n && (r < 2 || ylmp) ? Field_Enabled : Field_Read_Only);
    }
  };
  // Does nothing while the grid is disabled, and stops at the first block that does not fit into
  // the grid's rows. It has to run before sash_atoms changes, as the position in that list is what
  // names the atom of a block.
  auto save_sash = [&]() {
    if (Field_State(kSashGrid) == Field_Disabled) return;
    for (std::size_t k = 0; k < sash_atoms.size(); ++k) {
      const int row0 = 3 * static_cast<int>(k) + 1;
      if (row0 + 2 > Grid_Rows(kSashGrid)) break;
      // Three rows of 19 cells, stored one after the other: row r, counted from 0, and column c
      // are at 19 * r + c - 1, so column 6 of the second row is at 24. The kind is kept as its
      // entry number.
      std::vector<std::string> cells(57);
      for (int r = 0; r < 3; ++r)
        for (int c = 1; c <= 19; ++c) {
          std::string& t = cells[static_cast<std::size_t>(19 * r + c - 1)];
          if (c == 1) t = std::to_string(sash_menu(row0 + r));
          else WGridGetCellString(kSashGrid, c, row0 + r, t);
        }
      sash_cells[sash_atoms[k]] = cells;
    }
  };
  auto layout_sash = [&]() {
    save_sash();
    sash_atoms.clear();
    // An atom needs both the form-factor entry 3 and the SASH type to get a block, which is why a
    // change in either column leads here.
    for (int i = 1; i <= rows; ++i)
      if (entry_of_row(i) == 3 && Is_Sash(type_of_row(i))) sash_atoms.push_back(i);
    if (sash_atoms.empty()) {
      WDialogFieldState(kSashGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kSashGrid, Field_Enabled);
    WGridRows(kSashGrid, 3 * static_cast<int>(sash_atoms.size()));
    for (std::size_t k = 0; k < sash_atoms.size(); ++k) {
      const int i = sash_atoms[k], row0 = 3 * static_cast<int>(k) + 1;
      for (int r = 0; r < 3; ++r) {
        WGridLabelRow(kSashGrid, row0 + r, r == 0 ? Atom_Row_Header(i) : std::string());
        for (int c = 1; c <= 19; ++c) WGridClearCell(kSashGrid, c, row0 + r);
      }
      if (auto kept = sash_cells.find(i); kept != sash_cells.end()) {
        for (int r = 0; r < 3; ++r)
          for (int c = 1; c <= 19; ++c) {
            const std::string& t = kept->second[static_cast<std::size_t>(19 * r + c - 1)];
            if (c == 1) {
              // A kept "0" means that no kind was chosen, so the cleared menu is left as it is.
              // The text was written by std::to_string, so stoi can read it.
              if (t != "0") WGridPutCellOption(kSashGrid, 1, row0 + r, std::stoi(t));
            } else if (!t.empty()) {
              WGridPutCellString(kSashGrid, c, row0 + r, t);
            }
          }
      } else if (auto old = old_sash.find(i); old != old_sash.end()) {
        const rivano::Sash_Record& rec = old->second;
        const bool ylmp = rec.Kind != "klj";
        WGridPutCellOption(kSashGrid, 1, row0, ylmp ? 1 : 2);
        WGridPutCellInteger(kSashGrid, 6, row0, rec.N);
        for (int r = 0; r < 3; ++r) {
          for (int j = 0; j < 3; ++j)
            WGridPutCellReal(kSashGrid, 3 + j, row0 + r, rec.Frame[static_cast<std::size_t>(3 * r + j)], kSashFormat);
          // A cubic record uses two indices per term; the third row gets its matrix entries but no
          // indices.
          if (r == 2 && !ylmp) continue;
          for (int t = 0; t < std::min(rec.N, rivano::kMaxSashTerms); ++t)
            WGridPutCellInteger(kSashGrid, 8 + t, row0 + r, rec.Terms[static_cast<std::size_t>(t)][static_cast<std::size_t>(r)]);
        }
      }
      // Comes after the fill because the cell states are worked out from the kind and the count
      // now in the first row.
      sash_states(row0);
    }
  };
  if (nat0 == 0) {
    WDialogFieldState(kAtomGrid, Field_Disabled);
    WDialogFieldState(kAnisoGrid, Field_Disabled);
  } else {
    // The atom rows must be filled before the two layouts, which take their lists from the menu
    // and type cells of this grid.
    WGridRows(kAtomGrid, nat0);
    for (int i = 1; i <= nat0; ++i) fill_atom_row(i);
    layout_extra();
    extra_cells.clear();
    layout_sash();
  }

  auto mark = [&](int grid, int col, int row, const char* state) { Mark_Value_Cell(grid, col, row, state); };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kCount) {
      const int n = Typed_Atom_Count(kCount, kMaxRows, {kAtomGrid, kAnisoGrid, kSashGrid});
      if (n <= 0) return;
      // The typed values are saved before the atom grid is resized, while the second grid still
      // matches the list of its atoms.
      save_extra();
      WDialogFieldState(kAtomGrid, Field_Enabled);
      const int before = Grid_Rows(kAtomGrid);
      WGridRows(kAtomGrid, n);
      // Added rows get entry 1, so they ask for no row in the other grids until the user picks
      // another kind. Their species cell is open only for a bond-valence phase.
      for (int i = before + 1; i <= n; ++i) {
        WGridLabelRow(kAtomGrid, i, Atom_Row_Header(i));
        WGridStateCell(kAtomGrid, 14, i, bvs ? Field_Enabled : Field_Read_Only);
        WGridPutCellOption(kAtomGrid, 13, i, 1);
      }
      rows = n;
      layout_extra();
      layout_sash();
      return;
    }
    if (msg.value1 == kAtomGrid) {
      // Typing SASH as the type, or replacing it, adds or removes a block, so the third grid is
      // laid out again when the cursor enters or leaves this column.
      if (msg.column_entered == 2 || msg.column_left == 2) layout_sash();
      if (msg.column_entered == 13 || msg.column_left == 13) {
        // The event does not have to tell which row changed: all rows are set again from their own
        // menu entries, and both further grids are then rebuilt.
        for (int i = 1; i <= rows; ++i) {
          const bool aniso = entry_of_row(i) == 2;
          WGridStateCell(kAtomGrid, 9, i, aniso ? Field_Read_Only : Field_Enabled);
          WGridStateCell(kAtomGrid, 10, i, aniso ? Field_Read_Only : Field_Enabled);
        }
        layout_extra();
        layout_sash();
        return;
      }
      Update_Grid_Code_Cell(msg, kAtomGrid, 2, kFormat);
    } else if (msg.value1 == kAnisoGrid) {
      Update_Grid_Code_Cell(msg, kAnisoGrid, 2, kFormat);
    } else if (msg.value1 == kSashGrid) {
      // A new kind or count of terms opens or closes the index cells of its atom.
      if (msg.column_entered == 1 || msg.column_entered == 6) sash_states(3 * ((msg.row_entered - 1) / 3) + 1);
    }
  };
  ev.button = [&](int, int b) {
    int n = 0;
    WDialogGetInteger(kCount, n);
    n = std::min(n, Grid_Rows(kAtomGrid));
    if (b == kRefinePositions) {
      for (int i = 1; i <= n; ++i)
        for (int c : {3, 5, 7}) mark(kAtomGrid, c, i, "refin");
    } else if (b == kRefineBiso) {
      for (int i = 1; i <= n; ++i)
        if (int e = entry_of_row(i); e == 1 || e == 4) mark(kAtomGrid, 9, i, "refin");
    } else if (b == kRefineBaniso) {
      // A disabled grid can still hold rows of an earlier layout, so nothing is marked in it.
      // Otherwise only the open value cells of each atom are marked, which includes the
      // coefficients of atoms with entry 3.
      if (Field_State(kAnisoGrid) != Field_Enabled) return;
      for (std::size_t k = 0; k < extra_atoms.size(); ++k)
        for (int c = 1; c <= 2 * Nuclear_Extra_Count(entry_of_row(extra_atoms[k])); c += 2)
          mark(kAnisoGrid, c, static_cast<int>(k) + 1, "refin");
    } else if (b == kFixAll) {
      // The odd columns 3 to 11 are the three coordinates, B and the occupancy.
      for (int i = 1; i <= n; ++i)
        for (int c = 3; c <= 11; c += 2) mark(kAtomGrid, c, i, "fixed");
      if (Field_State(kAnisoGrid) == Field_Enabled)
        for (std::size_t k = 0; k < extra_atoms.size(); ++k)
          for (int c = 1; c <= 27; c += 2) mark(kAnisoGrid, c, static_cast<int>(k) + 1, "fixed");
    }
  };
  ev.ok = [&]() {
    Kit_Clear_Error();
    int n = 0;
    WDialogGetInteger(kCount, n);
    // A count that cannot be read or lies outside 0 to 500 refuses OK at once, before it is used
    // as the size of the vector below.
    if (Kit_Error() != Err_None || n < 0 || n > kMaxRows) return Refuse_In_Dialog(kAtomsDialog, "Some cells are undefined (II)");
    n = std::min(n, Grid_Rows(kAtomGrid));
    // Every row is read and checked before anything is stored: a bad cell stores nothing.
    struct Row {
      std::string label, type;
      Atom_Values values;
      int nt = 0, spc = 0;
    };
    std::vector<Row> read(static_cast<std::size_t>(n));
    bool ok = true;
    // Counts the rows of the second grid in step with the atoms of entry 2 or 3, the order in
    // which the layout wrote them. If atoms 1 and 4 qualify, they are read from rows 1 and 2.
    std::size_t extra_row = 0;
    for (int i = 1; i <= n && ok; ++i) {
      Row& r = read[static_cast<std::size_t>(i - 1)];
      const int mr = offset + i;
      const bool old = i <= nat0;
      const rivano::Atom_Record blank{};
      // An added atom is read against an empty record, because the model row at its number may
      // belong to the next phase at this point.
      const rivano::Atom_Record& a = old ? m.Atoms[static_cast<std::size_t>(mr - 1)] : blank;
      if (!Read_Atom_Names(kAtomGrid, i, r.label, r.type)) ok = false;
      const int e = entry_of_row(i);
      r.nt = Nuclear_Menu_Nt(e, a.N_t);
      auto read_slot = [&](int grid, int col, int row, int slot) {
        r.values.Read(grid, col, row, mr, old, slot, kFormat, ok);
      };
      for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s) {
        // An anisotropic atom's isotropic B is not shown for editing: it stays as it was.
        if (s == 4 && e == 2) continue;
        read_slot(kAtomGrid, 2 * s + 1, i, s);
      }
      // The stored species number stays unless the phase shows the column for editing; an added
      // atom starts from the blank record's value.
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
        // Fewer rows than atoms that need one means that the second grid does not match the menus,
        // so OK is refused rather than reading past its end.
        if (static_cast<int>(extra_row) > Grid_Rows(kAnisoGrid)) {
          ok = false;
          break;
        }
        for (int k = 0; k < Nuclear_Extra_Count(e); ++k)
          read_slot(kAnisoGrid, 2 * k + 1, static_cast<int>(extra_row), Nuclear_Extra_First(e) + k);
      }
    }
    if (!ok) return Refuse_In_Dialog(kAtomsDialog, "Some cells are undefined (II)");
    // The SASH records of the phase, one per SASH atom with a form factor, in atom order:
    // those of the grid as read, the others (a kind the menu does not offer) as they were.
    std::vector<rivano::Sash_Record> sash;
    {
      // Counts only atoms with entry 3, since the others have no block in the grid. It must not
      // advance for an atom whose record is carried over, or later atoms would read the wrong
      // block.
      int block = 0;
      for (int i = 1; i <= n && ok; ++i) {
        const Row& r = read[static_cast<std::size_t>(i - 1)];
        const bool takes = Is_Sash(r.type) && (r.nt == 4 || r.nt == 5 || r.nt == -4 || r.nt == -5);
        if (!takes) continue;
        // An atom that needs a record but has no block gets its old one. Where there is none, a
        // record with one term and the unit matrix stands in, so that the list still has one
        // record per such atom.
        if (entry_of_row(i) != 3) {
          auto old = old_sash.find(i);
          rivano::Sash_Record fresh;
          fresh.Kind = "ylmp";
          fresh.N = 1;
          fresh.Frame = {1, 0, 0, 0, 1, 0, 0, 0, 1};
          sash.push_back(old != old_sash.end() ? old->second : fresh);
          continue;
        }
        // The first block starts at row 1, the second at row 4 and the third at row 7; the counter
        // advances after use.
        const int row0 = 3 * block++ + 1;
        if (Field_State(kSashGrid) == Field_Disabled || row0 + 2 > Grid_Rows(kSashGrid)) {
          ok = false;
          break;
        }
        auto old = old_sash.find(i);
        rivano::Sash_Record rec;
        const int kind = sash_menu(row0);
        Kit_Clear_Error();
        WGridGetCellInteger(kSashGrid, 6, row0, rec.N);
        // The count is checked before the loops below use it as a bound on the Terms array. An
        // unset kind, entry 0, is refused as well.
        if (kind < 1 || Kit_Error() != Err_None || rec.N < 1 || rec.N > rivano::kMaxSashTerms) {
          ok = false;
          break;
        }
        rec.Kind = kind == 2 ? "klj" : "ylmp";
        for (int q = 0; q < 3 && ok; ++q)
          for (int j = 0; j < 3 && ok; ++j) {
            float& x = rec.Frame[static_cast<std::size_t>(3 * q + j)];
            // An atom with a stored record passes the old matrix entry and the display format
            // along with the cell. One without has nothing to compare with, so its text must parse
            // to a finite number.
            if (old != old_sash.end()) {
              x = Cell_Real_Unless_Unchanged(kSashGrid, 3 + j, row0 + q, old->second.Frame[static_cast<std::size_t>(3 * q + j)],
                                             kSashFormat, ok);
            } else {
              std::string t;
              double d = 0;
              WGridGetCellString(kSashGrid, 3 + j, row0 + q, t);
              if (!Parse_Real(t, d) || !std::isfinite(d)) ok = false;
              x = static_cast<float>(d);
            }
          }
        // The cubic kind reads two rows of indices and leaves the third index of each term at its
        // initial value; the spherical kind reads all three.
        for (int q = 0; q < (kind == 2 ? 2 : 3) && ok; ++q)
          for (int t = 0; t < rec.N; ++t) {
            Kit_Clear_Error();
            WGridGetCellInteger(kSashGrid, 8 + t, row0 + q, rec.Terms[static_cast<std::size_t>(t)][static_cast<std::size_t>(q)]);
            if (Kit_Error() != Err_None) ok = false;
          }
        sash.push_back(rec);
      }
    }
    if (!ok) return Refuse_In_Dialog(kAtomsDialog, "Some cells are undefined (III)");
    // The limit counts the records of all phases, so this phase's old ones are taken out and the
    // new ones added: 10 in total with 2 old and 3 new gives 11.
    const int sash_total = rivano::Sash_Record_Count() - static_cast<int>(own_sash.size()) + static_cast<int>(sash.size());
    if (sash_total > rivano::kMaxSashRecords) {
      return Refuse_In_Dialog(kAtomsDialog, "The SASH form factors of all phases cannot be more than " + std::to_string(rivano::kMaxSashRecords));
    }
    // Comes after all checks on the cells and before anything is stored. If the atom limit refuses
    // the new count, neither the records nor the atoms have been touched; once it succeeds, rows
    // offset + 1 to offset + n belong to this phase.
    if (!Resize_Phase_Atoms_In_Dialog(f, n, kAtomsDialog)) return false;
    // The phase's records take the place of its old ones.
    own_sash = sash;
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
    // The atoms that hold a record name it by its number, here and in the later phases.
    rivano::Number_Atom_Records(m.Head.Nph);
    return true;
  };
  // The handlers hold references to locals of this function, so they may be called only while it
  // is running.
  Run_Dialog(kAtomsDialog, "dialog_refphaatm1.htm", ev);
}

}  // namespace cardel
