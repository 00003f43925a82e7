// Goniometer rotations, scattering vectors and four-circle setting angles.
#include "lib/instrument/sxtal_geometry.h"

#include <cmath>
#include <limits>

#include "lib/instrument/instrument_state.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"

namespace gemlat {

namespace {

// The product is built in a local vector, so a caller may pass the same variable as source and
// destination.
Vec3f Mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
// Multiplies by the transpose of m. For a rotation matrix the transpose is the inverse, which is
// how Unrotate_Chi_Phi undoes rotations without a matrix inversion.
Vec3f Mul_T(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[0][i] * v[0] + m[1][i] * v[1] + m[2][i] * v[2];
  return r;
}
float Norm(const Vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
float Sign_Of(float x) { return x < 0.0f ? -1.0f : 1.0f; }

}  // namespace

// Keeps both ends of the range as they are: 540 becomes 180 and stays there, and -180 stays -180,
// unlike in Wrap_Angle.
float Fold_Angle(float x) {
  // Subtracting 360 from infinity leaves infinity, so without this exit the loop below would not
  // end.
  if (!std::isfinite(x)) return x;
  while (x > 180.0f) x -= 360.0f;
  while (x < -180.0f) x += 360.0f;
  return x;
}

// Works in one step by truncating towards zero, with the half turn added on the side of x's sign.
// For 270, (270 + 180) / 360 truncates to 1 and the result is -90.
float Wrap_Angle(float x) {
  const float s = x < 0.0f ? -180.0f : 180.0f;
  return x - 360.0f * std::trunc((x + s) / 360.0f);
}

// Turns about z in the sense that takes +x to -y at 90 degrees. Phi_Frame_To_Lab uses the same
// matrix for omega, and Unrotate_Omega writes out its transpose, so a sign change here must be
// made there too.
void Make_Phi_Rotation(float a, Mat3f& m) {
  m = Mat3f{};
  const float c = Cosd_sp(a), s = Sind_sp(a);
  m[0][0] = c;
  m[0][1] = s;
  m[1][0] = -s;
  m[1][1] = c;
  m[2][2] = 1.0f;
}

// Turns about y; at 90 degrees +z goes to +x.
void Make_Chi_Rotation(float a, Mat3f& m) {
  m = Mat3f{};
  const float c = Cosd_sp(a), s = Sind_sp(a);
  m[0][0] = c;
  m[0][2] = s;
  m[1][1] = 1.0f;
  m[2][0] = -s;
  m[2][2] = c;
}

// Turns about x; at 90 degrees +y goes to +z. The sign of the sines is the opposite of that in
// Make_Phi_Rotation.
void Make_Psi_Rotation(float a, Mat3f& m) {
  m = Mat3f{};
  const float c = Cosd_sp(a), s = Sind_sp(a);
  m[0][0] = 1.0f;
  m[1][1] = c;
  m[1][2] = -s;
  m[2][1] = s;
  m[2][2] = c;
}

void Rotate_Phi(const Vec3f& v, float phi, Vec3f& out) {
  Mat3f p;
  Make_Phi_Rotation(phi, p);
  out = Mul(p, v);
}

// Phi acts first and chi second; the two do not commute, so the nesting order matters.
void Rotate_Chi_Phi(const Vec3f& v, float chi, float phi, Vec3f& out) {
  Mat3f c, p;
  Make_Chi_Rotation(chi, c);
  Make_Phi_Rotation(phi, p);
  out = Mul(c, Mul(p, v));
}

void Phi_Frame_To_Lab(const Vec3f& v, float omega, float chi, float phi, Vec3f& out) {
  Mat3f o;
  Make_Phi_Rotation(omega, o);
  Vec3f t;
  Rotate_Chi_Phi(v, chi, phi, t);
  out = Mul(o, t);
}

void Unrotate_Omega(const Vec3f& v, float omega, Vec3f& out) {
  const float c = Cosd_sp(omega), s = Sind_sp(omega);
  out = {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

// Undoes Rotate_Chi_Phi by applying the transposes in reverse order, chi before phi.
void Unrotate_Chi_Phi(const Vec3f& v, float chi, float phi, Vec3f& out) {
  Mat3f c, p;
  Make_Chi_Rotation(chi, c);
  Make_Phi_Rotation(phi, p);
  out = Mul_T(p, Mul_T(c, v));
}

// Inverse of Phi_Frame_To_Lab for the same three angles: omega, applied last there, is removed
// first here.
void Lab_To_Phi_Frame(const Vec3f& v, float omega, float chi, float phi, Vec3f& out) {
  Vec3f t;
  Unrotate_Omega(v, omega, t);
  Unrotate_Chi_Phi(t, chi, phi, out);
}

void Normalize_Vector(Vec3f& v, int& ierr) {
  const float q = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Written as a negated comparison so that a NaN sum is refused along with a zero one. The vector
  // is then left unchanged.
  if (!(q > 0.0f)) {
    ierr = -1;
    return;
  }
  const float r = std::sqrt(q);
  for (float& c : v) c /= r;
  ierr = 0;
}

// Builds a right-handed set with p as first axis, the normal of the p, q plane as third, and q
// replaced by its part perpendicular to p. For p = (2,0,0) and q = (1,1,0) the columns are
// (1,0,0), (0,1,0) and (0,0,1).
void Calc_Orthonormal_Triad(Vec3f& p, Vec3f& q, Mat3f& m, int& ierr) {
  Normalize_Vector(p, ierr);
  Vec3f e3 = Cross_Product_sp(p, q);
  Normalize_Vector(e3, ierr);
  Vec3f e2 = Cross_Product_sp(e3, p);
  Normalize_Vector(e2, ierr);
  q = e2;
  // One test of the last code is enough: a zero p, or a q parallel to p, makes e3 zero, which
  // makes e2 zero as well. On failure m is not written, but p may already be normalised.
  if (ierr != 0) {
    q = {0.0f, 0.0f, 0.0f};
    return;
  }
  for (int i = 0; i < 3; ++i) {
    m[i][0] = p[i];
    m[i][1] = e2[i];
    m[i][2] = e3[i];
  }
}

void Calc_Reference_Vector(const Vec3f& v, const Mat3f& m, Vec3f& w, Vec3f& up, int& ierr) {
  if (std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]) < 1.0e-4f) {
    ierr = -1;
    return;
  }
  ierr = 0;
  const Vec3f vc = Cross_Product_sp(v, Vec3f{0.0f, 0.0f, 1.0f});
  // The z axis is the reference unless v is nearly parallel to it, when their cross product
  // vanishes and y is taken instead.
  const Vec3f u = std::fabs(vc[0]) + std::fabs(vc[1]) + std::fabs(vc[2]) > 1.0e-4f ? Vec3f{0.0f, 0.0f, 1.0f}
                                                                                : Vec3f{0.0f, 1.0f, 0.0f};
  w = Mul(m, u);
  up = {0.0f, 0.0f, 1.0f};
}

void Calc_Lab_Scattering_Vector(float wave, float gamma, float nu, Vec3f& z) {
  const float cn = Cosd_sp(nu);
  // Unit vector of the diffracted beam minus that of the incident beam (0,1,0), over the
  // wavelength, which must not be zero. With wave 1, gamma 90 and nu 0 this gives (1,-1,0), whose
  // length 1.414 is 2 sin 45.
  z = {Sind_sp(gamma) * cn / wave, (Cosd_sp(gamma) * cn - 1.0f) / wave, Sind_sp(nu) / wave};
}

void Calc_Z1_Normal_Beam(float wave, float gamma, float omega, float nu, Vec3f& z) {
  Vec3f zl;
  Calc_Lab_Scattering_Vector(wave, gamma, nu, zl);
  Unrotate_Omega(zl, omega, z);
}

void Calc_Z1_From_Angles(float wave, float gamma, float omega, float chi, float phi, Vec3f& z) {
  // The callee takes chi and phi before gamma and omega. As they are floats alike, the compiler
  // would not notice a swap.
  Calc_Z1_From_Angles_Nu(wave, chi, phi, gamma, omega, 0.0f, z);
}

void Calc_Z1_From_Angles_Nu(float wave, float chi, float phi, float gamma, float omega, float nu, Vec3f& z) {
  Vec3f zl;
  Calc_Lab_Scattering_Vector(wave, gamma, nu, zl);
  Lab_To_Phi_Frame(zl, omega, chi, phi, z);
}

// Closed form of the rotations for a detector in the horizontal plane. The angle a is the
// departure of omega from the bisecting position; when it is zero the vector has length ds and
// points along azimuth phi and elevation chi, matching Calc_Chi_Phi_Of_Vector.
void Calc_Z1_From_Four_Circle(float wave, float tth, float omega, float chi, float phi, Vec3f& z) {
  const float th = 0.5f * tth;
  const float ds = 2.0f * Sind_sp(th) / wave;
  const float a = omega - th;
  const float cp = Cosd_sp(phi), sp = Sind_sp(phi), cc = Cosd_sp(chi), sc = Sind_sp(chi);
  const float ca = Cosd_sp(a), sa = Sind_sp(a);
  z = {ds * (cp * cc * ca - sp * sa), ds * (sp * cc * ca + cp * sa), ds * sc * ca};
}

void Calc_D_Theta_From_Z1(float wave, const Vec3f& z, float& d, float& theta, int& ierr) {
  const float l = Norm(z);
  if (!(l > 1.0e-4f)) {
    ierr = 1;
    d = theta = 0.0f;
    return;
  }
  d = 1.0f / l;
  // Bragg's law, sin(theta) = wave / (2 d). With wave 2 and l 0.5, d is 2 and theta 30. Beyond a
  // sine of 1 the code is 2 and d remains valid.
  const float s = wave * 0.5f * l;
  if (std::fabs(s) <= 1.0f) {
    ierr = 0;
    theta = Asind_sp(s);
  } else {
    ierr = 2;
    theta = 0.0f;
  }
}

void Calc_D_Theta_From_Hkl(float wave, const Vec3f& h, const Cell_Type& cell, float& d, float& theta, int& ierr) {
  const float x = h[0] / cell.Lengths[0], y = h[1] / cell.Lengths[1], w = h[2] / cell.Lengths[2];
  const float ca = Cosd_sp(cell.Angles[0]), cb = Cosd_sp(cell.Angles[1]), cg = Cosd_sp(cell.Angles[2]);
  // Square of the volume of a cell with these angles and unit edges; zero means that the three
  // axes lie in a plane, and the division below would fail.
  const float D = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  if (D == 0.0f) {
    ierr = -1;
    d = theta = 0.0f;
    return;
  }
  // q is 1/d squared for a general triclinic cell. For a cubic cell of edge 4 and reflection 2 0
  // 0, x is 0.5, q is 0.25 and d is 2.
  const float q = (x * x * (1.0f - ca * ca) + y * y * (1.0f - cb * cb) + w * w * (1.0f - cg * cg) +
                   2.0f * x * y * (ca * cb - cg) + 2.0f * x * w * (ca * cg - cb) + 2.0f * y * w * (cb * cg - ca)) /
                  D;
  if (!(q > 0.0f)) {
    d = q;
    ierr = 1;
    theta = 0.0f;
    return;
  }
  d = 1.0f / std::sqrt(q);
  const float s = wave / (2.0f * d);
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    theta = 0.0f;
  } else {
    theta = Asind_sp(s);
  }
}

// Upper triangular form: a* lies along x and b* in the xy plane. The reciprocal members must
// already agree with the direct ones, and be free of 2 pi, because the last element is taken
// straight from the direct length.
void Calc_B_Matrix_From_Cell(const Cell_Type& cell, Mat3f& b) {
  const Vec3f& rl = cell.Recip_Lengths;
  const float bs = cell.Recip_Angles[1], gs = cell.Recip_Angles[2];
  b = Mat3f{};
  b[0][0] = rl[0];
  b[0][1] = rl[1] * Cosd_sp(gs);
  b[0][2] = rl[2] * Cosd_sp(bs);
  b[1][1] = rl[1] * Sind_sp(gs);
  b[1][2] = -rl[2] * Sind_sp(bs) * Cosd_sp(cell.Angles[0]);
  b[2][2] = 1.0f / cell.Lengths[2];
}

void Calc_Chi_Phi_Of_Vector(const Vec3f& z, float& chi, float& phi) {
  // On the z axis the azimuth is undefined, so phi is set to 0. A zero vector also ends here, with
  // chi 90.
  if (z[0] == 0.0f && z[1] == 0.0f) {
    phi = 0.0f;
    chi = z[2] < 0.0f ? -90.0f : 90.0f;
    return;
  }
  phi = Atan2d_sp(z[1], z[0]);
  chi = Atan2d_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]));
}

void Calc_Bisecting_Angles(float wave, const Vec3f& z, float& tth, float& omega, float& chi, float& phi, int& ierr) {
  // Chi and phi are written before the length is checked, so the failure branches below clear them
  // again.
  Calc_Chi_Phi_Of_Vector(z, chi, phi);
  const float l = Norm(z);
  if (!(l > 1.0e-4f)) {
    ierr = 1;
    tth = omega = chi = phi = 0.0f;
    return;
  }
  const float s = wave * 0.5f * l;
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    tth = omega = chi = phi = 0.0f;
    return;
  }
  ierr = 0;
  const float th = Asind_sp(s);
  omega = th;
  tth = 2.0f * th;
}

void Calc_Setting_Angles_Hkl(const Vec3f& h, float& tth, float& omega, float& chi, float& phi, int& ierr,
                             const float* wave, const Mat3f* ub, const int* geom) {
  float lambda;
  Mat3f m;
  int code;
  float tmin, tmax, chimax;
  if (wave && ub && geom) {
    lambda = *wave;
    m = *ub;
    code = *geom;
    tmin = 0.0f;
    tmax = 180.0f;
    // This limit matters only above 180, in the last chi adjustment below; 170 therefore switches
    // that step off, and 200 lets chi run up to 200.
    chimax = code == 2 ? 200.0f : 170.0f;
  } else {
    lambda = Current_Wavelength;
    m = Current_UB;
    code = geom ? *geom : Current_Instrm.geom_code;
    const auto& lim = Current_Instrm.ang_limits;
    // Without tabulated limits the range is left open at a full turn either way.
    tmin = lim.size() > 0 ? lim[0][0] : -360.0f;
    tmax = lim.size() > 0 ? lim[0][1] : 360.0f;
    chimax = lim.size() > 2 ? lim[2][1] : 360.0f;
  }
  const Vec3f z = Mul(m, h);
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1]);
  const float s = lambda * 0.5f * Norm(z);
  // Also refuses a NaN sine. No angle is written in this case, whereas the limit test further down
  // returns after tth and omega are set.
  if (!(std::fabs(s) <= 1.0f)) {
    ierr = 1;
    return;
  }
  ierr = 0;
  const float th = Asind_sp(s);
  tth = 2.0f * th;
  omega = th;
  if (tth < tmin || tth > tmax) {
    ierr = 1;
    return;
  }
  if (code == 1 || code == 2) {
    float p = Atan2d_sp(z[1], z[0]);
    float c = Atan2d_sp(z[2], r);
    if (code == 2) {
      // Phi + 180 with 180 - chi describes the same direction, reached with the chi circle on its
      // other side.
      p += 180.0f;
      c = 180.0f - c;
    }
    if (p > 180.0f) p -= 360.0f;
    if (p < -180.0f) p += 360.0f;
    if (c > 180.0f) c -= 360.0f;
    if (c < -180.0f) c += 360.0f;
    // Brings chi back above 180 where the circle allows it. For code 2 with limit 200, an
    // elevation of -10 gives 190, is folded to -170, and as that is below -160 returns to 190.
    if (chimax > 180.0f && c < chimax - 360.0f && c >= -180.0f) c += 360.0f;
    phi = p;
    chi = c;
  } else if (code == 3) {
    chi = -90.0f;
    phi = -Atan2d_sp(z[0], z[1]);
    omega = th + 90.0f - Atan2d_sp(z[2], r);
  } else if (code == 4) {
    // With chi held at 90, phi and omega alone orient the vector. For z along -y, phi is 0 and
    // omega is th - 90.
    chi = 90.0f;
    phi = Atan2d_sp(z[0], -z[1]);
    omega = th + Atan2d_sp(-r, z[2]);
  }
}

void Calc_Angles_Fixed_Nu(float wave, const Vec3f& z, float nu, float& chi, float& phi, float& gamma, float& omega,
                          int& ierr) {
  float chib;
  Calc_Chi_Phi_Of_Vector(z, chib, phi);
  auto zero = [&] { chi = phi = gamma = omega = 0.0f; };
  const float l = Norm(z);
  if (!(l > 1.0e-4f)) {
    ierr = 1;
    zero();
    return;
  }
  const float s = wave * 0.5f * l;
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    zero();
    return;
  }
  ierr = 0;
  const float th = Asind_sp(s);
  const float cn = Cosd_sp(nu);
  if (std::fabs(cn) > 1.0e-4f) {
    // From cos(2 theta) = cos(gamma) cos(nu). A ratio above 1 means that no gamma reaches the
    // reflection at this nu, reported as -2.
    const float cg = Cosd_sp(2.0f * th) / cn;
    if (std::fabs(cg) > 1.0f) {
      ierr = -2;
      zero();
      return;
    }
    gamma = Acosd_sp(cg);
    Vec3f zl;
    Calc_Lab_Scattering_Vector(wave, gamma, nu, zl);
    // Omega turns the horizontal part of the laboratory vector onto x. What elevation it still has
    // is subtracted from the vector's own elevation to give chi; for nu 0 this reduces to omega =
    // theta and chi = chib.
    omega = Atan2d_sp(-zl[1], zl[0]);
    chi = Wrap_Angle(chib - Asind_sp(wave * zl[2] / (2.0f * Sind_sp(th))));
  } else if (th > 44.99f && th < 45.01f) {
    // With the detector along the vertical axis, 2 theta can only be 90, and gamma no longer
    // affects the direction, so it is fixed at 90. The scattering vector is then 45 degrees above
    // or below the horizontal.
    gamma = 90.0f;
    omega = 90.0f;
    chi = Wrap_Angle(chib - 45.0f * (nu < 0.0f ? -1.0f : 1.0f));
  } else {
    ierr = -1;
    zero();
  }
}

void Bisecting_To_Normal_Beam(const std::array<float, 4>& a, std::array<float, 3>& b, int& ierr) {
  const float tth = a[0], chi = a[2], phi = a[3];
  const float t = Sign_Of(tth);
  ierr = 0;
  const float th = 0.5f * tth;
  const float S = Sind_sp(th);
  // b[2] holds sin(nu) until the range test passes, and b[0] likewise holds cos(gamma) further
  // down, so after an error they contain these intermediate values and not angles.
  b[2] = 2.0f * S * Sind_sp(chi);
  if (std::fabs(b[2]) > 1.0f) {
    ierr = 1;
    return;
  }
  const float nu = std::fabs(Asind_sp(b[2])) * Sign_Of(chi);
  b[2] = nu;
  b[0] = Cosd_sp(tth) / Cosd_sp(nu);
  if (std::fabs(b[0]) > 1.0f) {
    ierr = 2;
    return;
  }
  const float gamma = Acosd_sp(b[0]);
  const float sn = Sind_sp(nu);
  const float den = std::sqrt(4.0f * S * S - sn * sn);
  b[0] = gamma * t;
  if (S == 0.0f) {
    // tth = 0: the reflection is on the beam; the limit is nu = 0 and omega = phi.
    b[1] = phi;
    return;
  }
  // A den of zero, as at chi = 90, or NaN from rounding becomes infinity, which the next test
  // turns into code 3.
  const float x = den > 0.0f ? 2.0f * S * S / den : std::numeric_limits<float>::infinity();
  if (std::fabs(x) > 1.0f) {
    ierr = 3;
    return;
  }
  // For tth 60 and chi 30, nu is 30, gamma 54.74, x 0.577, and omega comes out as phi + 35.26.
  b[1] = phi - (Acosd_sp(x) - 90.0f) * t;
}

void Normal_Beam_To_Bisecting(const std::array<float, 3>& a, std::array<float, 4>& b) {
  const float gamma = a[0], omega = a[1], nu = a[2];
  const float t = Sign_Of(gamma);
  // The arccosine gives no sign, so that of gamma is carried over to tth, mirroring the opposite
  // conversion.
  const float tth = Acosd_sp(Cosd_sp(gamma) * Cosd_sp(nu)) * t;
  const float th = 0.5f * tth;
  b[0] = tth;
  b[1] = th;
  const float st = Sind_sp(th), sn = Sind_sp(nu);
  const float den = std::sqrt(4.0f * st * st - sn * sn);
  // Must precede the chi formula, which divides by st.
  if (st == 0.0f) {
    // On the beam (tth = 0): the limits chi = 0 and phi = omega.
    b[2] = 0.0f;
    b[3] = omega;
    return;
  }
  b[2] = std::fabs(Asind_sp(sn / (2.0f * st))) * Sign_Of(nu);
  const float x = den > 0.0f ? 2.0f * st * st / den : std::numeric_limits<float>::infinity();
  b[3] = (Acosd_sp(x) - 90.0f) * t + omega;
}

}  // namespace gemlat
