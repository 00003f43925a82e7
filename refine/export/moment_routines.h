// Small single-precision routines of the structure writers and the annealing search:
// interval test, moments from spherical coordinates, an operator applied to a vector and a
// position taken relative to an origin in a new frame. A 3 x 3 matrix is held column by
// column: element (i, j) at [i + 3 j] (0-based i, j).
#pragma once

#include <array>

namespace rivano {

using Moment_Matrix = std::array<float, 9>;
using Moment_Vector = std::array<float, 3>;

// True when lower <= x <= upper (both ends included); false when any value is NaN.
bool In_Interval(float x, float lower, float upper);

// Components along the unit vectors of a, b and c of a moment m (phi, theta in degrees)
// given in the frame with x along a and y in the a-b plane; gamma is the angle a^b. A
// gamma whose sine is zero gives the components of that frame unchanged (no oblique
// correction can be formed).
void Spherical_To_Crystal_Moment(float m, float phi, float theta, float gamma, Moment_Vector& out);

// out(i) = s(i) * sum_j R(i, j) v(j), v = m (sin theta cos phi, sin theta sin phi, cos theta).
void Get_Moment_From_Spherical(float m, float phi, float theta, const Moment_Matrix& r, const Moment_Vector& s,
                               Moment_Vector& out);

// out = R x + n t (n = 1 applies the translation, n = 0 rotates only).
void Apply_Symmetry_Operator(const Moment_Matrix& r, const Moment_Vector& x, Moment_Vector& out,
                             const Moment_Vector& t, int n);

// x = transpose(M) (x - o).
void Transform_Relative_Position(const Moment_Matrix& m, const Moment_Vector& o, Moment_Vector& x);

// A row-major 3 x 3 float matrix (as the cell records hold it) in the column order above.
template <class Rows>
Moment_Matrix Moment_Matrix_From_Rows(const Rows& a) {
  Moment_Matrix r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[static_cast<std::size_t>(i + 3 * j)] = static_cast<float>(a[i][j]);
  return r;
}

}  // namespace rivano
