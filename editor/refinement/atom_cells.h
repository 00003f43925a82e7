// The cells the atoms dialogs have in common: the value-and-box column pairs, the row
// headers, the coded cells of an atom's parameters (filled, marked refined or fixed, read
// back on OK), and the label and type of an atom.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "platform/kit/kit.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

// A real column and its refine box for each name.
std::vector<kit::Grid_Column> Value_Box_Columns(const std::vector<std::string>& names, const char* format);

// "Atom #  7" (the word, then the number in three places).
std::string Numbered_Row_Header(const char* word, int i);
inline std::string Atom_Row_Header(int i) { return Numbered_Row_Header("Atom #", i); }

// The text without its leading and trailing blanks.
std::string Trim_Blanks(std::string s);

// Slot `slot` of atom row `atom_row` of the model into a coded cell.
void Put_Atom_Parameter(int grid, int col, int row, int atom_row, int slot, const Code_Count_Table& counts,
                        const char* format);

// Colours a value cell as refined or fixed ("refin", "fixed") and sets its box; false,
// with the kit's error left set, when the cell holds no number.
bool Mark_Value_Cell(int grid, int col, int row, const char* state);

// A value cell read on OK. An atom the phase had keeps its value unless the cell was
// changed; a new atom's cell must read as a number (a finite one with `finite`).
float Read_Atom_Value(int grid, int col, int row, bool known, float was, bool finite, const char* format, bool& ok);

// The atom's label and type into columns 1 and 2 of a row, with its magnetic rotation and
// propagation-vector numbers in columns 3 and 4 where the grid has them.
void Put_Atom_Names(int grid, int row, const rivano::Atom_Record& a, bool magnetic);
// The label (six characters) and type (four) of a row; false when either is blank.
bool Read_Atom_Names(int grid, int row, std::string& label, std::string& type);

// The value-and-box cells of one row, kept while the rows are laid out again.
using Kept_Value_Boxes = std::vector<std::pair<std::string, int>>;
Kept_Value_Boxes Keep_Value_Boxes(int grid, int row, int ncols);
void Restore_Value_Boxes(int grid, int row, const Kept_Value_Boxes& cells, int ncols);

}  // namespace cardel
