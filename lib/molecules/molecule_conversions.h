// Conversions of a molecule between its four coordinate descriptions: Cartesian ("C"),
// fractional ("F"), spherical ("S") and Z-matrix ("Z").
//
// Every conversion takes the molecule first and an optional output molecule (emptied on
// entry, before any check; passing the molecule itself as output converts in place), a
// cell where it needs one, then its own options. It checks the input letter and that
// the molecule has atoms (and that its atom arrays hold them), works on a private copy
// and delivers the copy to the output, or back into the molecule when there is none. A
// failure sets Molecules_Error with the routine's message and leaves the molecule as it
// was (Cartesian_to_Zmatrix excepted: its connectivity step may already have renumbered
// and completed the molecule). No conversion clears the error state, but those that
// re-orient a free molecule through Fix_Reference start from a clear one.
//
// Refinement codes are never transformed with the coordinates.
#pragma once

#include <optional>

#include "lib/cell/cell_types.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {

// Crystal molecule (Crystal_Info): every atom becomes E^T . Cr_Orth_cel . (x - Centre),
// E the stored Euler_Matrix when Euler_Matrix_Set, else the matrix of TypeAngles and
// Orient (then stored and marked set). Free molecule: Cr_Orth_cel . x, then re-oriented
// on its atoms 1, 2, 3 (Fix_Orient_Cartesian), which needs three atoms off one line.
void Fractional_to_Cartesian(Molecule_Type& molecule, const Cell_Type& cell,
                             Molecule_Type* output = nullptr);

// (r, theta, phi) -> (r sin theta cos phi, r sin theta sin phi, r cos theta).
void Spherical_to_Cartesian(Molecule_Type& molecule, Molecule_Type* output = nullptr);

// Distance, bond angle and torsion of every atom against its Conn (worked out by
// Connectivity, with dmin and dmax, when Connectivity_Set is false). Atom 1 becomes the
// origin of the new internal frame, atom 2 its +x axis, atom 3 its xy plane. A crystal
// molecule gets the orientation of that frame (Euler_Matrix = E . R, Orient its polar
// angles) and, with a cell, the centre moved to atom 1; without a cell atom 1 must lie
// at the origin already, and its first three atoms must not lie on one line. A reference
// outside 1..N_Atoms is refused like a zero one.
void Cartesian_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* output = nullptr,
                          const Cell_Type* cell = nullptr, std::optional<float> dmin = std::nullopt,
                          std::optional<float> dmax = std::nullopt);

// Spherical_to_Cartesian, then Cartesian_to_Zmatrix (default bond limits).
void Spherical_to_Zmatrix(Molecule_Type& molecule, Molecule_Type* output = nullptr,
                          const Cell_Type* cell = nullptr);

// Atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane, every later atom placed
// from its N1, N2, N3 (an atom with a zero reference keeps its three numbers).
void Zmatrix_to_Cartesian(Molecule_Type& molecule, Molecule_Type* output = nullptr);

// Crystal molecules only: Centre + Orth_Cr_cel . E . x.
void Cartesian_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell,
                             Molecule_Type* output = nullptr);
// (x, y, z) -> (r, theta, phi) about the origin of the molecule's frame, degrees.
void Cartesian_to_Spherical(Molecule_Type& molecule, Molecule_Type* output = nullptr);

// Chains through Cartesian coordinates. Zmatrix_to_Fractional delivers whatever its two
// steps gave (a free molecule comes back Cartesian with the Cartesian_to_Fractional
// error set); the other four test the flag after each step and deliver nothing when it
// is set, replacing the message by their "Intermediate procedure fail (I)/(II)" one.
void Zmatrix_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell,
                           Molecule_Type* output = nullptr);
void Zmatrix_to_Spherical(Molecule_Type& molecule, Molecule_Type* output = nullptr);
void Spherical_to_Fractional(Molecule_Type& molecule, const Cell_Type& cell,
                             Molecule_Type* output = nullptr);
void Fractional_to_Spherical(Molecule_Type& molecule, const Cell_Type& cell,
                             Molecule_Type* output = nullptr);
void Fractional_to_Zmatrix(Molecule_Type& molecule, const Cell_Type& cell,
                           Molecule_Type* output = nullptr);

}  // namespace gemlat
