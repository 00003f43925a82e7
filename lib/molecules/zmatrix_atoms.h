// One atom between its Z-matrix triple (distance to N1, bond angle atom-N1-N2, torsion
// atom-N1-N2-N3, degrees) and its Cartesian position, given the positions of N1, N2, N3.
// The torsion follows the library's convention (the sign opposite to the IUPAC one): the
// atom at torsion t, seen from N1 towards N2, stands t degrees clockwise from N3.
#pragma once

#include "lib/math/math_types.h"

namespace gemlat {

// Places the atom. N1, N2 must be apart and N1, N2, N3 off one line (not tested). A
// torsion beyond +-180 is not reduced: 270 places as 90.
void Zmatrix_Atom_to_Cartesian(const Vec3f& zmat, Vec3f& atom, const Vec3f& n1, const Vec3f& n2,
                               const Vec3f& n3);

// Measures the atom: distance, bond angle (0 to 180) and torsion (above -179.999, at most
// 180: a torsion within 0.001 of -180 is stored as 180). An atom on N1, or N2 on N1,
// gives a bond angle of 0.
void Cartesian_Atom_to_Zmatrix(Vec3f& zmat, const Vec3f& atom, const Vec3f& n1, const Vec3f& n2,
                               const Vec3f& n3);

}  // namespace gemlat
