// Atom label numbers and atomic masses of the rigid-body code: the group prefix and number
// of an atom label (RB12 is atom 12 of group RB), and the mass of a chemical symbol from the
// table the centres of mass use.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

// Splits label (the text up to its last non-blank character) at its first decimal digit:
// prefix receives the two characters before it, blank-padded or cut (the first two
// characters of the label when it has no digit), number the integer read, free format, from
// the digit to the end (0 without a digit). Returns false, with number 0, when the text from
// the first digit on does not read as an integer (RB1A, RB1-2).
bool Get_Label_Prefix_Number(std::string_view label, std::string& prefix, int& number);

// The mass of a two-character symbol (a one-letter symbol followed by a blank): symbol is
// cut or blank-padded to two characters and turned to upper case in place; not_found is 0
// when the table has the symbol (mass receives its value) and 1 otherwise (mass unchanged).
void Get_Rigid_Atom_Mass(std::string& symbol, float& mass, int& not_found);

// The chemical symbol of a species code for the mass lookup: its leading letters (at most
// two), blank-padded to two characters, so that O-2 gives "O " and Fe+3 gives "Fe".
std::string Species_Mass_Symbol(std::string_view species);

}  // namespace rivano
