// Carrying point sets and structures into another cell setting. The setting is given by
// a matrix M whose row r holds the r-th new basis vector in old components, and the new
// origin o in old fractional coordinates: a point x has new coordinates (M^T)^-1 (x - o).
#pragma once

#include <optional>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/geometry/geometry_state.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/atoms_in_cell.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Every point of the new cell, reduced and without duplicates, labelled after its source
// with a running number; ifail 1 (points_out untouched) when M cannot be inverted. The
// arrays of points_out grow as needed.
void Get_Points_In_New_Cell(const Mat3f& m, const Vec3f& origin, const Point_Set_Type& points_in,
                            Point_Set_Type& points_out, int& ifail);

// Tags numbering the orbits of the points under the group, in the order of their first point.
void Set_Orbit_Tags(const Space_Group_Type& spg, Point_Set_Type& points);

// The asymmetric unit in the new setting under the group spg: each old atom split into
// the orbits of the new group (labels Base, Basea, Baseb ...), each with its multiplicity
// and occupancy. mode "it"/"IT": M holds the new basis vectors in its columns. debug: write
// "similar_debug.lis".
void Get_Similar_Atom_List(const Space_Group_Type& spg, const Atom_Orbit_List_Type& orbits, const Mat3f& m,
                           const Vec3f& origin, Atom_List_Type& a, std::optional<std::string_view> mode = std::nullopt,
                           bool debug = false);

}  // namespace gemlat
