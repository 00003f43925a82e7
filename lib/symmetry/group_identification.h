// The Hall symbol of a group from its operators and the tabulated setting it matches; the
// check of a generator text before a group is generated from it.
#pragma once

#include <string>
#include <string_view>

#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Writes the Hall symbol of spg in its present setting and, when a tabulated setting has
// that symbol (or, failing that, exactly the operators of spg), fills number, symbols,
// Laue class, point group, setting code, "Tabulated Setting" and the asymmetric unit;
// otherwise "Unknown" / "Gen. " / "Non-standard Setting". The settings table must be
// loaded. hall_text, when given, receives the 20-character Hall text built.
void Identify_Group_From_Operators(Space_Group_Type& spg, std::string* hall_text = nullptr);

// Checks a generator text ("x+1/2,-y,z"): its linear part must be an integer matrix of
// determinant +1 or -1. element, when given, receives the kind of element followed by
// "  [undet. loc.]". Failures through Symmetry_Error.
void Get_Generator_Element_Type(std::string_view gen, bool& valid, std::string* element = nullptr);

}  // namespace gemlat
