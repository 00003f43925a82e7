// TLS displacement tensors of rigid groups: the Cartesian U of an atom from its group's T,
// L and S (Schomaker-Trueblood), U* and the betas of the crystal axes, and the derivatives
// of the displacement exponent with respect to the 21 parameters of a TLS block.
//
// Conventions, for any cell: N = Phase_Orth_Cr takes Cartesian coordinates to fractional
// ones (x = N.c + origin). Then U* = N.U.N^T, beta = 2 pi^2 U*, and the exponent of a
// reflection h' is X = -2 pi^2 h'^T.U*.h' = -2 pi^2 n^T.U.n with n = N^T.h'. The trace of S
// is fixed by storing S22 = -(S11 + S33): S22 is the dependent element.
#pragma once

#include <array>

#include "lib/math/math_types.h"

namespace rivano {

// The 21 parameters of a block in their order: T11 T22 T33 T12 T13 T23, L11 L22 L33 L12 L13
// L23, S11 S22 S33 S12 S13 S23 S21 S31 S32 (L in radians squared, S in radians times A).
using Tls_Block = std::array<double, 21>;

// U = T + A.L.A^T + A.S + S^T.A^T, A = [[0, z, -y], [-z, 0, x], [y, -x, 0]], for the atom at
// Cartesian (x, y, z) from the TLS centre. S22 is taken as -(S11 + S33) whatever the block
// holds there.
gemlat::Mat3d Tls_Displacement(const Tls_Block& p, const gemlat::Vec3d& xyz);

// U* = N.U.N^T for a Cartesian U; the six betas 11 22 33 12 13 23 = 2 pi^2 U*.
gemlat::Mat3d Cartesian_U_To_U_Star(const gemlat::Mat3d& u, const gemlat::Mat3f& orth_cr);
std::array<double, 6> Cartesian_U_To_Betas(const gemlat::Mat3d& u, const gemlat::Mat3f& orth_cr);

// The derivatives d of the exponent X = -2 pi^2 n^T.U.n (n = N^T.h') with respect to the 21
// parameters of the block, in block order, for the atom's TLS vector (x, y, z). S22 is
// dependent: its entry is 0, and S11, S33 carry dX/dS11 - dX/dS22 and dX/dS33 - dX/dS22.
void Calc_Tls_Derivatives(const gemlat::Vec3d& h, const gemlat::Mat3f& orth_cr, double x, double y, double z,
                          std::array<double, 21>& d);

}  // namespace rivano
