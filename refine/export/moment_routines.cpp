/*
 * Converts magnetic moments from spherical angles to crystal components, applies 3 x 3 operators
 * to vectors and tests intervals. The functions keep no state, and the matrix ones read elements
 * through At, so they depend on the column order of Moment_Matrix.
 */
#include "refine/export/moment_routines.h"

#include <cmath>

#include "lib/math/general_maths.h"

namespace rivano {

namespace {
inline float At(const Moment_Matrix& r, int i, int j) { return r[static_cast<std::size_t>(i + 3 * j)]; }
}  // namespace

bool In_Interval(float x, float lower, float upper) { return lower <= x && x <= upper; }

void Spherical_To_Crystal_Moment(float m, float phi, float theta, float gamma, Moment_Vector& out) {
  const float st = gemlat::Sind_sp(theta);
  const float cp = gemlat::Cosd_sp(phi), sp = gemlat::Sind_sp(phi);
  const float sg = gemlat::Sind_sp(gamma), cg = gemlat::Cosd_sp(gamma);
  if (sg == 0.0f || !std::isfinite(sg)) {
    out = {m * st * cp, m * st * sp, m * gemlat::Cosd_sp(theta)};
    return;
  }
  // For m = 1, phi = theta = 90 and gamma = 120 this gives about 0.577 along a and 1.155 along b.
  out[0] = m * st * cp - m * st * sp * cg / sg;
  out[1] = m * st * sp / sg;
  out[2] = m * gemlat::Cosd_sp(theta);
}

void Get_Moment_From_Spherical(float m, float phi, float theta, const Moment_Matrix& r, const Moment_Vector& s,
                               Moment_Vector& out) {
  const float st = gemlat::Sind_sp(theta);
  const Moment_Vector v = {m * st * gemlat::Cosd_sp(phi), m * st * gemlat::Sind_sp(phi), m * gemlat::Cosd_sp(theta)};
  // The result is built in a local, so out may be the same object as s.
  Moment_Vector o{};
  for (int i = 0; i < 3; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j) sum += At(r, i, j) * v[static_cast<std::size_t>(j)];
    o[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(i)] * sum;
  }
  out = o;
}

void Apply_Symmetry_Operator(const Moment_Matrix& r, const Moment_Vector& x, Moment_Vector& out,
                             const Moment_Vector& t, int n) {
  Moment_Vector o{};
  for (int i = 0; i < 3; ++i) {
    float sum = 0.0f;
    for (int j = 0; j < 3; ++j) sum += At(r, i, j) * x[static_cast<std::size_t>(j)];
    // With n = 0 the translation is not read into the sum at all.
    o[static_cast<std::size_t>(i)] = n == 0 ? sum : sum + static_cast<float>(n) * t[static_cast<std::size_t>(i)];
  }
  out = o;
}

void Transform_Relative_Position(const Moment_Matrix& m, const Moment_Vector& o, Moment_Vector& x) {
  // The differences are taken before x is overwritten; summing over the row index i is what
  // applies the transpose.
  const Moment_Vector d = {x[0] - o[0], x[1] - o[1], x[2] - o[2]};
  for (int j = 0; j < 3; ++j) {
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) sum += At(m, i, j) * d[static_cast<std::size_t>(i)];
    x[static_cast<std::size_t>(j)] = sum;
  }
}

}  // namespace rivano
