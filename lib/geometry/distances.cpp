/*
 * Computes distances, angles and dihedral angles from Cartesian, fractional or spherical
 * coordinates, and carries the standard deviations of cell and coordinates through to distances
 * and angles. Fractional differences become Cartesian through the cell matrix Cr_Orth_cel before
 * their length is taken. Calc_Angle_Sigma joins three calls of Calc_Distance_Sigma with
 * Triangle_Angle_Sigma. Angles are in degrees, except in the reductions to pi, which work in
 * radians.
 */
#include "lib/geometry/distances.h"

#include <cmath>

#include "lib/geometry/geometry_state.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

constexpr double kDeg_To_Rad = 0.017453292519943295;
constexpr double kRad_To_Deg = 57.29577951308232;

float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Vec3f& a) { return std::sqrt(Dot(a, a)); }
Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

}  // namespace

// The angle lies between the normals u x v and v x w, and its sign follows their cross product
// along v. For u = (1,0,0), v = (0,0,1) and w = (0,1,0) the result is +90; reversing w gives -90.
float Calc_Dihedral_Angle_Vectors(const Vec3f& u, const Vec3f& v, const Vec3f& w) {
  const Vec3f n1 = Cross_Product_sp(u, v);
  const Vec3f n2 = Cross_Product_sp(v, w);
  const float l1 = Norm(n1), l2 = Norm(n2);
  // Parallel successive vectors leave a normal without direction, so 0 is returned instead of
  // dividing by almost nothing.
  if (l1 < 1.0e-5f || l2 < 1.0e-5f) return 0.0f;
  const float a = Acosd_sp(Dot(n1, n2) / l1 / l2);
  const Vec3f m = Cross_Product_sp(n1, n2);
  return Dot(m, v) < 0.0f ? a : -a;
}

float Calc_Dihedral_Angle(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, const Vec3f& p4) {
  return Calc_Dihedral_Angle_Vectors(Sub(p2, p1), Sub(p3, p2), Sub(p4, p3));
}

namespace {
float Angle_Remainder(float x) {
  // fmod takes the sign of its first argument, so 6 pi is added to keep the remainder positive for
  // x down to -6 pi.
  const long double y = std::fmod(static_cast<long double>(x) + 18.84955592153876L, 6.283185307179586L);
  return static_cast<float>(y);
}
float Shift_Above_Pi(float y) {
  if (static_cast<double>(y) > 3.141592653589793)
    return static_cast<float>(static_cast<double>(y) - 6.283185307179586);
  return y;
}
}  // namespace

// The remainder in [0, 2 pi) is moved to (-pi, pi]: 4.0 becomes -2.283, and -4.0 becomes 2.283.
float Reduce_Angle_Pi(float x) { return Shift_Above_Pi(Angle_Remainder(x)); }

std::vector<float> Reduce_Angles_Pi(std::span<const float> x) {
  std::vector<float> r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = Angle_Remainder(x[i]);
  for (auto& y : r) y = Shift_Above_Pi(y);
  return r;
}

float Calc_Angle_Vectors_Metric(std::span<const float> u, std::span<const float> v,
                                const Matrix<float>* g) {
  const std::size_t n = std::min(u.size(), v.size());
  float uu = 0.0f, vv = 0.0f, uv = 0.0f;
  // The metric is used only if it covers the shorter vector's length; otherwise the axes are taken
  // as orthonormal. With rows (1,-0.5) and (-0.5,1), u = (1,0) and v = (0,1) give 120 degrees.
  if (g != nullptr && g->rows() >= n && g->cols() >= n) {
    for (std::size_t r = 0; r < n; ++r) {
      float gu = 0.0f, gv = 0.0f;
      for (std::size_t c = 0; c < n; ++c) {
        gu += (*g)(r, c) * u[c];
        gv += (*g)(r, c) * v[c];
      }
      uu += u[r] * gu;
      vv += v[r] * gv;
      uv += u[r] * gv;
    }
  } else {
    for (std::size_t r = 0; r < n; ++r) {
      uu += u[r] * u[r];
      vv += v[r] * v[r];
      uv += u[r] * v[r];
    }
  }
  const float lu = std::sqrt(uu), lv = std::sqrt(vv);
  if (lu < 1.0e-5f || lv < 1.0e-5f) return 0.0f;
  return Acosd_sp(uv / lu / lv);
}

float Calc_Angle_Vectors_Metric_Int(std::span<const int> u, std::span<const int> v,
                                    const Matrix<float>* g) {
  std::vector<float> fu(u.begin(), u.end()), fv(v.begin(), v.end());
  return Calc_Angle_Vectors_Metric(fu, fv, g);
}

float Reduce_Coordinate_Modulo_Geom(float x) {
  // Adding 10 makes the truncation work for x down to -10: -0.25 becomes 9.75 and then 0.75.
  const float t = x + 10.0f;
  return t - std::trunc(t);
}

std::vector<float> Reduce_Modulo_Lattice_Geom(std::span<const float> x) {
  std::vector<float> r(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) r[i] = Reduce_Coordinate_Modulo_Geom(x[i]);
  return r;
}

float Calc_Distance_Frac_sp(const Vec3f& x0, const Vec3f& x1, const Cell_Type& cell) {
  return Norm(Mat_Vec(cell.Cr_Orth_cel, Sub(x1, x0)));
}

double Calc_Distance_Frac_dp(const Vec3d& x0, const Vec3d& x1, const Cell_Type& cell) {
  const Vec3d d{x1[0] - x0[0], x1[1] - x0[1], x1[2] - x0[2]};
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    double c = 0.0;
    for (int j = 0; j < 3; ++j) c += static_cast<double>(cell.Cr_Orth_cel[i][j]) * d[j];
    s += c * c;
  }
  return std::sqrt(s);
}

float Calc_Distance_Cart_Sph(const Vec3f& p1, const Vec3f& p2, std::optional<std::string_view> mode) {
  if (!mode || ftext::Equal(*mode, "C") || ftext::Equal(*mode, "c")) return Norm(Sub(p2, p1));
  if (ftext::Equal(*mode, "S") || ftext::Equal(*mode, "s")) {
    // Spherical points are radius, angle from z and azimuth, in degrees. (1,90,0) and (1,90,90)
    // lie 1.414 apart.
    auto cart = [](const Vec3f& p) {
      return Vec3f{p[0] * Sind_sp(p[1]) * Cosd_sp(p[2]), p[0] * Sind_sp(p[1]) * Sind_sp(p[2]),
                   p[0] * Cosd_sp(p[1])};
    };
    return Norm(Sub(cart(p2), cart(p1)));
  }
  return 0.0f;
}

void Calc_Distance_Sigma(const Cell_Type& cell, const Cr_Orth_Derivatives& deriv, const Vec3f& x0,
                         const Vec3f& x1, const Vec3f& s0, const Vec3f& s1, float& dis, float& sdis) {
  const Mat3f& m = cell.Cr_Orth_cel;
  const Vec3f d = Sub(x1, x0);
  const Vec3f dc = Mat_Vec(m, d);
  dis = Norm(dc);
  float t[6];
  // Numerators of the derivatives by the cell parameters, lengths first and then angles; the
  // common divisor dis is applied at the end.
  for (int k = 0; k < 6; ++k) t[k] = Dot(dc, Mat_Vec(deriv[k], d));
  Vec3f g{};
  // Gradient by the fractional coordinates. It has opposite signs for the two points, which
  // squaring removes.
  for (int i = 0; i < 3; ++i) g[i] = m[0][i] * dc[0] + m[1][i] * dc[1] + m[2][i] * dc[2];
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float p = t[k] * cell.Lengths_Std[k];
    sum += p * p;
  }
  double angular = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double p = static_cast<double>(t[k + 3]) * (static_cast<double>(cell.Angles_Std[k]) * kDeg_To_Rad);
    angular += p * p;
  }
  sum = static_cast<float>(sum + angular);
  for (int i = 0; i < 3; ++i) {
    const float p0 = g[i] * s0[i], p1 = g[i] * s1[i];
    sum += p0 * p0 + p1 * p1;
  }
  // Example: with an orthogonal edge of 5, d = (0.4,0,0) and a sigma of 0.001 on x1 alone, sdis is
  // 0.01 / 2 = 0.005. Coinciding points give 0 / 0, so callers test dis first.
  sdis = std::sqrt(sum) / dis;
}

float Triangle_Angle_Sigma(float a, float b, float c, float sa, float sb, float sc, float angle) {
  // Side c lies opposite the angle. Sides 3, 4, 5 with sigmas of 0.01 give a cosine error of
  // 0.00589, or 0.34 degrees at 90.
  const float t1 = sc * c / a / b, t2 = sa / a, t3 = sb / b;
  const float cos_sigma = std::sqrt(t1 * t1 + t2 * t2 + t3 * t3);
  float s = std::fabs(Sind_sp(angle));
  // Near 0 and 180 degrees the sine vanishes; this floor keeps the result finite.
  if (s < 1.0e-3f) s = 1.0e-3f;
  return static_cast<float>(static_cast<double>(cos_sigma / s) * kRad_To_Deg);
}

void Calc_Angle_Sigma(const Cell_Type& cell, const Cr_Orth_Derivatives& deriv, const Vec3f& x0,
                      const Vec3f& x1, const Vec3f& x2, const Vec3f& s0, const Vec3f& s1,
                      const Vec3f& s2, float& ang, float& sang) {
  Reset_Geometry_Error();
  ang = 0.0f;
  sang = 0.0f;
  float a, sa, b, sb, c, sc;
  Calc_Distance_Sigma(cell, deriv, x0, x1, s0, s1, a, sa);
  Calc_Distance_Sigma(cell, deriv, x2, x1, s2, s1, b, sb);
  Calc_Distance_Sigma(cell, deriv, x0, x2, s0, s2, c, sc);
  // x1 is the apex, so c is the side opposite. If any side is zero, both results keep the 0 set
  // above.
  if (a <= 1.0e-4f || b <= 1.0e-4f || c <= 1.0e-4f) {
    Set_Geometry_Error("Some of the distances between atoms are zero! ");
    return;
  }
  const float cosine = (a / b + b / a - c * c / a / b) * 0.5f;
  ang = Acosd_sp(cosine);
  sang = Triangle_Angle_Sigma(a, b, c, sa, sb, sc, ang);
}

}  // namespace gemlat
