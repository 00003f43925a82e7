// Generators of the 230 space groups in their standard settings (unique axis b and cell
// choice 1 for the monoclinic groups, origin choice 2, hexagonal axes for the rhombohedral
// groups): one 120-character row per group, the short Hermann-Mauguin symbol in characters
// 1-10, ":" in 11, then the generator list: the centring translations, the rotation
// generators and, for the centrosymmetric groups, the inversion "-x,-y,-z", separated by
// ";". The operators generated with the lattice translations form exactly the group of
// that setting of the settings table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/tables/spgr_tables_error.h"

namespace gemlat {

constexpr int kSpgr_Generators_Row_Len = 120;

// Row of group n is Spgr_Generators_Table[n - 1].
extern std::vector<std::string> Spgr_Generators_Table;

// Writes the 230 rows, each blank-padded to 120 characters.
void Fill_Spgr_Generators_Table();

// The generator list (characters 12-120 of the row; its first character is the blank
// after the colon) of the group given by number or by short symbol (case-blind, with the
// table's single blanks between its parts). `generators` keeps its length when it has one
// (cut or blank-padded); an empty text receives all 109 characters. Failure (a number
// outside 1..230, an unknown symbol, a blank text) sets Spgr_Tables_Error with
// " Error in the symbol or number of the space group".
void Get_Spgr_Generators(std::string_view symbol, std::string& generators);

namespace spgr_generators_detail {
extern const char* const kGenerator_Rows[kNum_Space_Groups];
}  // namespace spgr_generators_detail

}  // namespace gemlat
