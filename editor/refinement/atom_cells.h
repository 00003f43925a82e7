// The cells the atoms dialogs have in common: the value-and-box column pairs, the row
// headers, the coded cells of an atom's parameters (filled, marked refined or fixed, read
// back on OK), and the label and type of an atom.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

// "Atom #  7" (the word, then the number in three places).
std::string Numbered_Row_Header(const char* word, int i);
inline std::string Atom_Row_Header(int i) { return Numbered_Row_Header("Atom #", i); }

// Slot `slot` of atom row `atom_row` of the model into a coded cell.
void Put_Atom_Parameter(int grid, int col, int row, int atom_row, int slot, const Code_Count_Table& counts,
                        const char* format);

// Colours a value cell as refined or fixed ("refin", "fixed") and sets its box; false,
// with the kit's error left set, when the cell holds no number.
bool Mark_Value_Cell(int grid, int col, int row, const char* state);

// A value cell read on OK. An atom the phase had keeps its value unless the cell was
// changed; a new atom's cell must read as a (finite) number.
float Read_Atom_Value(int grid, int col, int row, bool known, float was, const char* format, bool& ok);

// The coded values of an atom read on OK, kept until every row has read well and then
// stored into the model.
struct Atom_Values {
  struct Value {
    int slot;
    float v, c;
  };
  std::vector<Value> values;
  // The value cell `col` and its box (col + 1) as slot `slot` of atom row `atom_row`, as
  // Read_Atom_Value reads it.
  void Read(int grid, int col, int row, int atom_row, bool known, int slot, const char* format, bool& ok);
  void Set(int slot, float v, float c) { values.push_back({slot, v, c}); }
  void Store(int atom_row) const;
};

// The atom's label and type into columns 1 and 2 of a row, with its magnetic rotation and
// propagation-vector numbers in columns 3 and 4 where the grid has them.
void Put_Atom_Names(int grid, int row, const rivano::Atom_Record& a, bool magnetic);
// The label (six characters) and type (four) of a row; false when either is blank.
bool Read_Atom_Names(int grid, int row, std::string& label, std::string& type);

// The menu of the thermal-factor column of a nuclear atom ("Isotropic", "Anisotropic",
// "SpecFormFactor", "BIso -> BAniso"): the entry of an N_t (0 when the menu does not offer
// it) and the N_t of an entry (a kind the menu does not offer stays `old`); the first slot
// and the count of the values an entry puts in the second grid (betas or form factor).
int Nuclear_Menu_Entry(int nt);
int Nuclear_Menu_Nt(int entry, int old);
int Nuclear_Extra_First(int entry);
int Nuclear_Extra_Count(int entry);

// The columns an atom of a magnetic phase starts with: label, type, magnetic rotation and
// propagation vector, then position, B and occupancy with their boxes.
std::vector<kit::Grid_Column> Magnetic_Atom_Columns(const char* format);

// The atom count typed in a count field, within 0 to max_rows; -1 when it does not read. At
// 0 the atom grids are disabled.
int Typed_Atom_Count(int count_field, int max_rows, std::initializer_list<int> grids);

// Row i of the atom grid of a magnetic phase from atom row `atom_row` of the model: header,
// label, type, rotation and vector numbers, position, B and occupancy, and the entry of the
// thermal-factor menu in column 15 (N_t + 1).
void Put_Magnetic_Atom_Row(int grid, int i, int atom_row, const Code_Count_Table& counts, const char* format);

// Tells what is wrong, brings the dialog back and refuses its OK (false).
bool Refuse_In_Dialog(int dialog, const std::string& text);

// The value-and-box cells of one row, kept while the rows are laid out again.
using Kept_Value_Boxes = std::vector<std::pair<std::string, int>>;
Kept_Value_Boxes Keep_Value_Boxes(int grid, int row, int ncols);
void Restore_Value_Boxes(int grid, int row, const Kept_Value_Boxes& cells, int ncols);

}  // namespace cardel
