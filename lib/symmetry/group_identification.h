// The Hall symbol of a group from its operators and the tabulated setting it matches; the
// check of a generator text before a group is generated from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Writes the Hall symbol of spg in its present setting and, when a tabulated setting has
// that symbol (or, failing that, exactly the operators of spg), fills number, symbols,
// Laue class, point group, setting code, "Tabulated Setting" and the asymmetric unit;
// otherwise "Unknown" / "Gen. " / "Non-standard Setting". The settings table must be
// loaded. hall_text, when given, receives the 20-character Hall text built.
void Identify_Group_From_Operators(Space_Group_Type& spg, std::string* hall_text = nullptr);

// The numbers (from 1) of every tabulated setting whose whole operator set is that of spg
// (its Multiplicity operators, translations modulo whole cells), in row order; none for a
// group that no row describes. The settings table must be loaded.
std::vector<int> Tabulated_Settings_Of(const Space_Group_Type& spg);

// The first tabulated setting (its number, from 1) whose operators, with its origin moved to
// origin (coordinates x + origin), are the whole operator set of spg: the group of a setting
// given at another origin (R 3 with x-y+1/2,... for -x+y); 0 when none is. origin is the
// shortest such shift found. The settings table must be loaded.
int Tabulated_Setting_At_Origin(const Space_Group_Type& spg, Vec3f& origin);

// The symbol of tabulated setting row (from 1) as it is typed: the lattice letter, the
// other letters in lower case and the setting after ':' as tabulated ("R -3 c:R",
// "P n n n:1", "P 1 21/c 1"); empty for a row that does not exist.
std::string Tabulated_Setting_Symbol(int row);

// Checks a generator text ("x+1/2,-y,z"): its linear part must be an integer matrix of
// determinant +1 or -1. element, when given, receives the kind of element followed by
// "  [undet. loc.]". Failures through Symmetry_Error.
void Get_Generator_Element_Type(std::string_view gen, bool& valid, std::string* element = nullptr);

}  // namespace gemlat
