// TLS displacement tensors of rigid groups.
#include "refine/rigid/tls_tensors.h"

namespace rivano {

namespace {

constexpr double kPi2 = 9.869604401089358;

using gemlat::Mat3d;

Mat3d Mul(const Mat3d& a, const Mat3d& b) {
  Mat3d r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

Mat3d Transpose(const Mat3d& a) {
  Mat3d r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[j][i];
  return r;
}

Mat3d Symmetric(double m11, double m22, double m33, double m12, double m13, double m23) {
  return {{{m11, m12, m13}, {m12, m22, m23}, {m13, m23, m33}}};
}

// A.v is the cross product v x r, the shift that a small rotation v about the centre gives an atom
// at r = (x, y, z).
Mat3d Skew(double x, double y, double z) { return {{{0, z, -y}, {-z, 0, x}, {y, -x, 0}}}; }

}  // namespace

Mat3d Tls_Displacement(const Tls_Block& p, const gemlat::Vec3d& xyz) {
  const Mat3d t = Symmetric(p[0], p[1], p[2], p[3], p[4], p[5]);
  const Mat3d l = Symmetric(p[6], p[7], p[8], p[9], p[10], p[11]);
  // The off-diagonal elements come as 12 13 23 21 31 32, so row 2 takes p[18] before p[17]. p[13]
  // is never read.
  const Mat3d s{{{p[12], p[15], p[16]}, {p[18], -(p[12] + p[14]), p[17]}, {p[19], p[20], p[14]}}};
  const Mat3d a = Skew(xyz[0], xyz[1], xyz[2]);
  const Mat3d at = Transpose(a);
  // A.S alone is not symmetric; adding its transpose S^T.A^T makes U symmetric.
  const Mat3d alat = Mul(Mul(a, l), at), as = Mul(a, s), stat = Mul(Transpose(s), at);
  Mat3d u{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) u[i][j] = t[i][j] + alat[i][j] + as[i][j] + stat[i][j];
  return u;
}

Mat3d Cartesian_U_To_U_Star(const Mat3d& u, const gemlat::Mat3f& orth_cr) {
  Mat3d n{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) n[i][j] = orth_cr[i][j];
  return Mul(Mul(n, u), Transpose(n));
}

std::array<double, 6> Cartesian_U_To_Betas(const Mat3d& u, const gemlat::Mat3f& orth_cr) {
  const Mat3d s = Cartesian_U_To_U_Star(u, orth_cr);
  const double f = 2.0 * kPi2;
  // The cross terms are not doubled: a sum over the six must count 12, 13 and 23 twice.
  return {f * s[0][0], f * s[1][1], f * s[2][2], f * s[0][1], f * s[0][2], f * s[1][2]};
}

// X is linear in the parameters, so the derivatives need no block values.
void Calc_Tls_Derivatives(const gemlat::Vec3d& h, const gemlat::Mat3f& orth_cr, double x, double y, double z,
                          std::array<double, 21>& d) {
  gemlat::Vec3d n{};
  for (int i = 0; i < 3; ++i) n[i] = orth_cr[0][i] * h[0] + orth_cr[1][i] * h[1] + orth_cr[2][i] * h[2];
  // m = A^T.n turns the L term into m^T.L.m and the two S terms into 2 m^T.S.n. An atom at the
  // centre has m = 0, which leaves only the T slots non-zero.
  const gemlat::Vec3d m{-z * n[1] + y * n[2], z * n[0] - x * n[2], -y * n[0] + x * n[1]};
  const double two = -2.0 * kPi2, four = -4.0 * kPi2;
  // An off-diagonal element stands at both ij and ji, hence the doubled factor: v = (1, 2, 3)
  // gives two * 4 for 22 and four * 2 for 12.
  auto six = [&](const gemlat::Vec3d& v, int at) {
    d[static_cast<std::size_t>(at)] = two * v[0] * v[0];
    d[static_cast<std::size_t>(at + 1)] = two * v[1] * v[1];
    d[static_cast<std::size_t>(at + 2)] = two * v[2] * v[2];
    d[static_cast<std::size_t>(at + 3)] = four * v[0] * v[1];
    d[static_cast<std::size_t>(at + 4)] = four * v[0] * v[2];
    d[static_cast<std::size_t>(at + 5)] = four * v[1] * v[2];
  };
  six(n, 0);
  six(m, 6);
  // S is not symmetric: its row goes with m and its column with n, so S12 and S21 differ.
  auto ds = [&](int i, int j) { return four * m[static_cast<std::size_t>(i)] * n[static_cast<std::size_t>(j)]; };
  d[12] = ds(0, 0) - ds(1, 1);
  // Written so that all 21 slots are set whatever d held before.
  d[13] = 0.0;
  d[14] = ds(2, 2) - ds(1, 1);
  d[15] = ds(0, 1);
  d[16] = ds(0, 2);
  d[17] = ds(1, 2);
  d[18] = ds(1, 0);
  d[19] = ds(2, 0);
  d[20] = ds(2, 1);
}

}  // namespace rivano
