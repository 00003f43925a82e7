// Orientation of molecules: the rotation matrix of a molecule's orientation angles, the
// reordering that brings three reference atoms to the head of a molecule, and the
// re-expression of a Cartesian molecule in the frame those three atoms fix.
#pragma once

#include <optional>
#include <string_view>

#include "lib/molecules/molecule_types.h"

namespace gemlat {

// Rz(phi) . Ry(theta) . Rz(chi) of the three angles (degrees). With rot_type starting
// with "E" (upper case only) the angles are Euler angles (alp, bet, gam) and the product
// is taken of (alp + 90, bet, gam - 90); any other first character reads them as polar
// angles (PHI, THE, CHI). The matrix takes the molecule's axes to the crystal's axes.
void Calc_Molecule_Rotation_Matrix(std::string_view rot_type, float ang1, float ang2, float ang3,
                                   Mat3f& mat);

// Moves the atoms origin_atom, x_axis_atom and xy_plane_atom (defaults 1, 2, 3) to
// positions 1, 2 and 3, every other atom keeping its order; with Connectivity_Set the
// Conn entries of every atom follow the moves. Clears the error state on entry. The
// result goes to new_molecule when given (emptied on entry), else back into molecule.
// Fails on two equal reference numbers, on a reference number outside 1..N_Atoms (a
// default number beyond a short molecule names no atom and moves nothing), and, with
// new_molecule given, on a molecule without atoms.
void Fix_Reference(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                   std::optional<int> origin_atom = std::nullopt,
                   std::optional<int> x_axis_atom = std::nullopt,
                   std::optional<int> xy_plane_atom = std::nullopt);

// Brings the three reference atoms to the head (Fix_Reference), puts the first at the
// origin, the second on +x and the third in the xy plane with y > 0. frame_matrix, when
// given, receives the new axes as its columns (old coordinates = frame . new ones, plus
// the origin atom's old position). Needs three atoms that are neither coincident nor on
// one line; the coordinates are taken as Cartesian whatever Coordinates_Type says.
void Fix_Orient_Cartesian(Molecule_Type& molecule, Molecule_Type* new_molecule = nullptr,
                          std::optional<int> origin_atom = std::nullopt,
                          std::optional<int> x_axis_atom = std::nullopt,
                          std::optional<int> xy_plane_atom = std::nullopt,
                          Mat3f* frame_matrix = nullptr);

}  // namespace gemlat
