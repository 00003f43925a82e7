/*
 * Moves atom data between editor grids and the shared Pcr_Model state, where each refinable
 * parameter is a value plus a code, shown as a value cell with a tick box in the next column. Put
 * functions fill grid rows from the model. Reading goes the other way in two stages:
 * Atom_Values::Read gathers cells into a list, and Store later writes that list to the model. The
 * remaining helpers translate menu entries, build columns and row headers, and save or restore
 * cell contents.
 */
#include "editor/refinement/atom_cells.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/kit/message_windows.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/parameter_slots.h"

namespace cardel {

using namespace kit;


std::string Numbered_Row_Header(const char* word, int i) {
  // The remainder keeps a non-negative number within three digits, so 1000 shows as 0. A long word
  // is cut to fit the buffer.
  char b[40];
  std::snprintf(b, sizeof b, "%s%3d", word, i % 1000);
  return b;
}

void Put_Atom_Parameter(int grid, int col, int row, int atom_row, int slot, const Code_Count_Table& counts,
                        const char* format) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  Put_Grid_Cell_Coded(grid, col, row, m.Atom_Parameters.V(atom_row, slot),
                      Get_Code_State(m.Atom_Parameters.C(atom_row, slot), &counts), format);
}

bool Mark_Value_Cell(int grid, int col, int row, const char* state) {
  // Cleared first so that an error left by an earlier call is not taken for a failed read of this
  // cell.
  Kit_Clear_Error();
  double v = 0;
  WGridGetCellReal(grid, col, row, v);
  if (Kit_Error() != Err_None) return false;
  WGridColourCell(grid, col, row, State_Colour(state), -1);
  // Only the state "fixed" unticks the box; every other state ticks it. The state must not be
  // null.
  WGridPutCellCheckBox(grid, col + 1, row, std::string_view(state) == "fixed" ? 0 : 1);
  return true;
}

float Read_Atom_Value(int grid, int col, int row, bool known, float was, const char* format, bool& ok) {
  if (known) return Cell_Real_Unless_Unchanged(grid, col, row, was, format, ok);
  std::string t;
  WGridGetCellString(grid, col, row, t);
  double d = 0;
  // A failed parse only ever lowers the flag, so one flag can collect the result of many reads.
  if (!Parse_Real(t, d)) ok = false;
  return static_cast<float>(d);
}

// The model is only read here, so a caller can drop the whole row if ok ends up false. An atom not
// yet known starts from code 0.
void Atom_Values::Read(int grid, int col, int row, int atom_row, bool known, int slot, const char* format, bool& ok) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  float c = known ? m.Atom_Parameters.C(atom_row, slot) : 0.0f;
  const float v = Read_Atom_Value(grid, col, row, known, known ? m.Atom_Parameters.V(atom_row, slot) : 0.0f, format, ok);
  Get_Grid_Code_CheckBox(grid, col + 1, row, c);
  values.push_back({slot, v, c});
}

void Atom_Values::Store(int atom_row) const {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  for (const Value& x : values) {
    m.Atom_Parameters.V(atom_row, x.slot) = x.v;
    m.Atom_Parameters.C(atom_row, x.slot) = x.c;
  }
}

void Put_Atom_Names(int grid, int row, const rivano::Atom_Record& a, bool magnetic) {
  WGridPutCellString(grid, 1, row, a.Label);
  WGridPutCellString(grid, 2, row, a.Type);
  if (!magnetic) return;
  WGridPutCellInteger(grid, 3, row, a.Mag);
  WGridPutCellInteger(grid, 4, row, a.Vek);
}

bool Read_Atom_Names(int grid, int row, std::string& label, std::string& type) {
  WGridGetCellString(grid, 1, row, label);
  WGridGetCellString(grid, 2, row, type);
  // Trimming comes before cutting, so leading blanks do not use up the 6 or 4 characters kept.
  label = ftext::Trimmed_Both(label).substr(0, 6);
  type = ftext::Trimmed_Both(type).substr(0, 4);
  return !label.empty() && !type.empty();
}

// Returns 0 for a type that has no menu entry, such as 1 or 3.
int Nuclear_Menu_Entry(int nt) {
  switch (nt) {
    case 0: return 1;
    case 2: return 2;
    case 4: return 3;
    case -2: return 4;
    default: return 0;
  }
}

int Nuclear_Menu_Nt(int entry, int old) {
  switch (entry) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 4;
    case 4: return -2;
    // Keeps a type the menu cannot express: 3 shows as entry 0 and comes back as 3.
    default: return old;
  }
}

// With the counts below, entry 2 covers 13 to 18 and any other entry 19 to 32.
int Nuclear_Extra_First(int entry) { return entry == 2 ? 13 : 19; }
int Nuclear_Extra_Count(int entry) { return entry == 2 ? 6 : 14; }

std::vector<Grid_Column> Magnetic_Atom_Columns(const char* format) {
  std::vector<Grid_Column> atom = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_String, .caption = "Ntyp"},
                                   {.kind = Col_Integer_Spinner, .caption = "Mag. Rot.", .lo = 0, .hi = 48},
                                   {.kind = Col_Integer_Spinner, .caption = "Prog. Vec.", .lo = 0, .hi = 50}};
  for (const Grid_Column& c : Coded_Columns({"X", "Y", "Z", "B", "Occ"}, format)) atom.push_back(c);
  return atom;
}

// Returns -1 when the field cannot be read, otherwise the count limited to max_rows, which must
// not be negative. With a limit of 300, typing 500 gives 300.
int Typed_Atom_Count(int count_field, int max_rows, std::initializer_list<int> grids) {
  int n = 0;
  WDialogGetInteger(count_field, n);
  if (Kit_Error() != Err_None) return -1;
  n = std::clamp(n, 0, max_rows);
  if (n == 0)
    for (int g : grids) WDialogFieldState(g, Field_Disabled);
  return n;
}

void Put_Magnetic_Atom_Row(int grid, int i, int atom_row, const Code_Count_Table& counts, const char* format) {
  // atom_row counts from 1 while Atoms is indexed from 0; i is the grid row and may differ from
  // it.
  const rivano::Atom_Record& a = rivano::Pcr_Model_State().Atoms[static_cast<std::size_t>(atom_row - 1)];
  WGridLabelRow(grid, i, Atom_Row_Header(i));
  Put_Atom_Names(grid, i, a, true);
  for (int s = rivano::atom_slot::X; s <= rivano::atom_slot::Occ; ++s)
    Put_Atom_Parameter(grid, 3 + 2 * s, i, atom_row, s, counts, format);
  // Types 0 to 5 select options 1 to 6; for others the cell is left untouched.
  if (a.N_t >= 0 && a.N_t <= 5) WGridPutCellOption(grid, 15, i, a.N_t + 1);
}

bool Refuse_In_Dialog(int dialog, const std::string& text) {
  gemlat::Error_Message(text);
  WDialogSelect(dialog);
  // Always false, so a caller can refuse input and return in one statement.
  return false;
}

// Text goes in first at the value column's index and the tick in second at the box's index. With
// ncols 4, texts land in elements 0 and 2, ticks in 1 and 3. ncols must be even, or the last box
// would index past the end.
Kept_Value_Boxes Keep_Value_Boxes(int grid, int row, int ncols) {
  Kept_Value_Boxes cells(static_cast<std::size_t>(ncols));
  for (int c = 1; c <= ncols; c += 2) {
    WGridGetCellString(grid, c, row, cells[static_cast<std::size_t>(c - 1)].first);
    WGridGetCellCheckBox(grid, c + 1, row, cells[static_cast<std::size_t>(c)].second);
  }
  return cells;
}

// Needs the same ncols as the saving call, or a smaller even one. Values return as text, so they
// are not reformatted through a number.
void Restore_Value_Boxes(int grid, int row, const Kept_Value_Boxes& cells, int ncols) {
  for (int c = 1; c <= ncols; c += 2) {
    WGridPutCellString(grid, c, row, cells[static_cast<std::size_t>(c - 1)].first);
    WGridPutCellCheckBox(grid, c + 1, row, cells[static_cast<std::size_t>(c)].second);
  }
}

}  // namespace cardel
