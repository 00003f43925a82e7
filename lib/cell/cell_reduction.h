// Changes of basis of a cell and its Niggli reduction.
//
// Transformation matrices are in the row convention: row i holds the coefficients of the
// i-th new basis vector on a, b, c, and the new metric tensor is M.GD.M^T (Transform_Cell
// also takes the column convention through its option "IT"). Every cell built here goes
// through Set_Cell_From_Params (no frame code, no deviations); failures are reported
// through the metrics error state (Metrics_Error, Metrics_Error_Message).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "lib/cell/cell_types.h"

namespace gemlat {

// Row 1: A = a.a, B = b.b, C = c.c; row 2: D = b.c, E = a.c, F = a.b.
using Niggli_Matrix = std::array<std::array<float, 3>, 2>;
// A/C, B/C, 2D/C, 2E/C, 2F/C of the reduced cell.
using Niggli_Vector = std::array<float, 5>;

// New cell from the transformed metric. A singular matrix (|det| < 1e-6) is reported and
// leaves new_cell as it was.
void Transform_Cell(const Cell_Type& cell, const Mat3f& matrix, Cell_Type& new_cell,
                    std::string_view option = {});

// Primitive cell of a cell centred as the first non-blank letter of `centring` says
// (A, B, C, I, R obverse on hexagonal axes, F; any case); any other letter copies the cell
// and gives the identity.
void Get_Primitive_Cell(std::string_view centring, const Cell_Type& centred, Cell_Type& primitive,
                        Mat3f& matrix);

// First integer matrix (entries -2..2, determinant +1, column-major search order) that
// turns `cell` into `target` within `tolerance` (sum of the absolute differences of the six
// parameters, angstrom and degrees; default 0.3).
void Get_Transformation_Matrix(const Cell_Type& cell, const Cell_Type& target, Mat3f& matrix,
                               bool& found, std::optional<float> tolerance = std::nullopt);

// Reduction core. The matrix from the starting to the reduced cell is produced only when
// the reduced-cell argument is given too.
void Niggli_Cell_NiggliMat(Niggli_Matrix& n_mat, Niggli_Vector* n_vec = nullptr,
                           Cell_Type* reduced = nullptr, Mat3f* matrix = nullptr);

// params: a, b, c, alpha, beta, gamma; replaced by the reduced ones on success.
void Niggli_Cell_From_Params(std::array<float, 6>& params, Niggli_Vector* n_vec = nullptr,
                             Cell_Type* reduced = nullptr, Mat3f* matrix = nullptr);
// Without a reduced-cell argument the six values are replaced by the reduced ones.
void Niggli_Cell_From_Lengths_Angles(float& a, float& b, float& c, float& alpha, float& beta,
                                     float& gamma, Niggli_Vector* n_vec = nullptr,
                                     Cell_Type* reduced = nullptr, Mat3f* matrix = nullptr);
// Without a reduced-cell argument the cell itself is replaced by the reduced one.
void Niggli_Cell_From_Cell(Cell_Type& cell, Niggli_Vector* n_vec = nullptr,
                           Cell_Type* reduced = nullptr, Mat3f* matrix = nullptr);
// From three Cartesian basis vectors.
void Niggli_Cell_From_Vectors(const Vec3f& a, const Vec3f& b, const Vec3f& c,
                              Niggli_Vector* n_vec = nullptr, Cell_Type* reduced = nullptr,
                              Mat3f* matrix = nullptr);

}  // namespace gemlat
