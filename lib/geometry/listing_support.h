// Pieces shared by the distance listings of the geometry module: writing records on a
// unit, the translation text, the block that opens the distances of an atom, and the list
// of operators combined with the inversion centre.
#pragma once

#include <string>
#include <string_view>

#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"
#include "platform/units/units.h"

namespace gemlat::listing {

inline void Line(int unit, std::string_view s) { units::Write_Record(unit, s); }

template <class... A>
void Put(int unit, std::string_view fmt, const A&... a) {
  units::Write(unit, fmt, a...);
}

// The 40-character fraction text of a translation.
std::string Triplet_Text(const Vec3f& t);

// Length in angstrom of the fractional vector b - a.
float Cart_Length(const Cell_Type& cell, const Vec3f& a, const Vec3f& b);

// Dashes, "Distances less than" with the limit, the label and the position, dashes, and
// the column head, with the empty lines between them.
void Distance_Header(int unit, float dmax, std::string_view label, const Vec3f& x, std::string_view columns);

// Operators N+1 to 2N, two to a line of 80 characters, at most 12 lines.
void Write_Inversion_Operators(int unit, const Space_Group_Type& spg);

}  // namespace gemlat::listing
