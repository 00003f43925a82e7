// Position derivatives of group atoms: the Cartesian position of an atom with respect to
// its group's three orientation angles and its own internal coordinates, and the Cartesian
// gradient of a value from its gradient in fractional coordinates.
#pragma once

#include <array>

#include "lib/math/math_types.h"

namespace rivano {

// D(i, k): derivative of Cartesian component i with respect to parameter k.
using Position_Derivatives = std::array<std::array<double, 6>, 3>;

// The derivatives of c = Rz(phi).Ry(theta).v(r, vtheta, vphi + chi), v(r, t, p) =
// r (sin t cos p, sin t sin p, cos t), with respect to (theta, phi, chi, r, vtheta, vphi).
void Calc_Satellite_Position_Derivatives(double theta, double phi, double chi, double r, double vtheta, double vphi,
                                         Position_Derivatives& d);

// The same matrix for atom `row` of a standard, TLS or three-point group `group` from the
// set-up's tables: columns 1-3 the Euler derivatives applied to the atom's internal vector,
// columns 4-6 Group_Euler times the Jacobian of its internal coordinates (kind 0 spherical at
// its spherical coordinates, 1 Cartesian, 2 cylindrical at slots 9 and 10; another kind
// keeps the Jacobian of the previous call). Returns the atom's coordinate kind.
int Calc_Group_Position_Derivatives(int group, int row, Position_Derivatives& d);

}  // namespace rivano
