// The 36 standard proper rotations (24 of m-3m, 12 of 6/mmm on hexagonal axes) with the
// text tables of the 48 cubic and 24 hexagonal operations, and the services that locate a
// rotation in them.
#pragma once

#include <array>
#include <string>

#include "lib/math/math_types.h"

namespace gemlat {

// Selects the hexagonal lists in the text services; set by Set_SpaceGroup.
extern bool Hexagonal_Setting;

// Entry n (1..36) of the table is Standard_Rotation_Table[n-1].
extern const std::array<Mat3i, 36> Standard_Rotation_Table;

// List texts, indexed by list position - 1 (48 cubic, 24 hexagonal operations).
const std::array<std::string, 48>& Cubic_Xyz_Texts();          // 10 characters
const std::array<std::string, 24>& Hexagonal_Xyz_Texts();      // 14 characters
const std::array<std::string, 48>& Cubic_Symbol_Texts();       // 14 characters
const std::array<std::string, 24>& Hexagonal_Symbol_Texts();
const std::array<std::string, 48>& Cubic_Kovalev_Numbers();    // 3 characters
const std::array<std::string, 24>& Hexagonal_Kovalev_Numbers();
const std::array<std::string, 48>& Cubic_Moment_Texts();       // 19 characters
const std::array<std::string, 24>& Hexagonal_Moment_Texts();
const std::array<std::string, 48>& Cubic_Displacement_Texts(); // 19 characters
const std::array<std::string, 24>& Hexagonal_Displacement_Texts();

// Signed table number of rot among entries n1..n2 (negative: minus the entry); 0 and
// Symmetry_Error when not found.
void Find_Standard_Rotation(const Mat3i& rot, int n1, int n2, int& num);
int Find_Standard_Rotation(const Mat3i& rot, int n1, int n2);
// "  2 ( 0, 0, z)" style symbol of rot in the list chosen by Hexagonal_Setting.
std::string Get_Rotation_Symbol_Text(const Mat3i& rot);
// Symbol, " -> " and the Kovalev number (21 characters).
std::string Get_Rotation_Kovalev_Text(const Mat3i& rot);
// Number of rot in the list of the current setting (1..48 cubic, 1..24 hexagonal), text the
// way it turns the components of a moment, "( Mx, My, Mz)" (19 characters). 0, a blank
// text and Symmetry_Error when rot is in neither list.
int Get_Rotation_Number(const Mat3i& rot, std::string& text);
// The 14-character symbol with its axis, " -> " and the three-character code (h1..h48 or
// h1..h24), in 30 characters; blanks and Symmetry_Error as above.
void Get_Rotation_Seitz_Text(const Mat3i& rot, std::string& text);
// Moment form (19 characters) of rot, searched over the whole table.
std::string Get_Moment_Rotation_Text(const Mat3i& rot);

}  // namespace gemlat
