// Conversions through the matrices of a cell: Cartesian components of direct and
// reciprocal vectors, the three forms of anisotropic displacement parameters (B, beta,
// U), equivalent isotropic U, rotation about an axis, the standard deviation of the cell
// volume and the derivatives of the crystal-to-orthonormal matrix.
//
// Tensors are six values in the order 11, 22, 33, 12, 13, 23; B and U in angstrom^2
// (B = 8 pi^2 U), beta dimensionless.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "lib/cell/cell_types.h"

namespace gemlat {

using Tensor6 = std::array<float, 6>;

// mode "D"/"d": direct components; "R"/"r": reciprocal components; "BL"/"bl": reciprocal
// components in the Busing-Levy frame; "BLD"/"bld": direct components in the Busing-Levy
// frame. Any other mode gives the null vector.
Vec3f Get_Cartesian_Vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell);
// The same, scaled to unit length (a null vector stays null).
Vec3f Get_Cartesian_Unit_Vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell);

Tensor6 Convert_B_To_Beta(const Tensor6& b, const Cell_Type& cell);
Tensor6 Convert_Beta_To_B(const Tensor6& beta, const Cell_Type& cell);
Tensor6 Convert_Beta_To_U(const Tensor6& beta, const Cell_Type& cell);
Tensor6 Convert_U_To_Beta(const Tensor6& u, const Cell_Type& cell);
Tensor6 Convert_B_To_U(const Tensor6& b);
Tensor6 Convert_U_To_B(const Tensor6& u);
Tensor6 Convert_Biso_To_Beta(float biso, const Cell_Type& cell);
float Calc_Ueq_From_U(const Cell_Type& cell, const Tensor6& u);

// Right-handed rotation by `angle` degrees about `axis` (crystal components when a cell is
// given, Cartesian otherwise), acting on column vectors. A null axis rotates about z.
Mat3f Get_Rotation_Matrix_Axis(const Vec3f& axis, float angle, const Cell_Type* cell = nullptr);

float Get_Volume_Sigma(const Cell_Type& cell);

// deriv[k][i][j]: derivative of Cr_Orth_cel[i][j] with respect to parameter k (a, b, c,
// alpha, beta, gamma; angles per radian), in the frame chosen by `frame`.
using Cr_Orth_Derivatives = std::array<Mat3f, 6>;
void Get_Cr_Orth_Derivatives(const Cell_Type& cell, Cr_Orth_Derivatives& deriv,
                             std::optional<char> frame = std::nullopt);

}  // namespace gemlat
