// The group display and the listings of the space-group symmetry calculator: the operator
// count the radio buttons choose, the setting and centring text, the operators with their
// symmetry elements, the special Wyckoff positions, the reflection conditions and the orbit
// of an atom. Texts are lines ended by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gyrane {

// Operators shown for radio index 1 "Full List", 2 "Reduced set", 3 "No centring" (0 for
// any other index).
int Operator_Count(const gemlat::Space_Group_Type& g, int radio_index);
// "Setting: ..." and the centring vectors after the first.
std::string Setting_Text(const gemlat::Space_Group_Type& g);
std::string Symmetry_Operators_Listing(const gemlat::Space_Group_Type& g, int n);
// Empty when the group has no special orbits.
std::string Wyckoff_Positions_Listing(const gemlat::Space_Group_Type& g);
std::string Reflection_Conditions_Listing(const gemlat::Space_Group_Type& g);
std::string Orbit_Listing(const std::vector<gemlat::Vec3f>& positions);

// The generators of a typed line: texts separated by ";" (a blank after a ";" begins the
// next text), at most ten of sixty characters; the text after the tenth is left out.
std::vector<std::string> Split_Generators(std::string_view line);

}  // namespace gyrane
