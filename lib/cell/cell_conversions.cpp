/*
 * Carries vectors, displacement tensors and error estimates through the quantities already stored
 * in a Cell_Type, which is read and not changed. Conversions to and from beta share the factor F,
 * so each pair undoes the other apart from rounding; Biso goes through the rows of Orth_Cr_cel
 * instead. Nothing is recomputed for the cell here, so its lengths, angles, metric tensors and
 * matrices must agree before a call, because some routines combine several of them.
 */
#include "lib/cell/cell_conversions.h"

#include <cmath>

#include "lib/cell/cell_maths.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace cell_maths;

namespace {

constexpr float kEight_Pi2 = 78.95683f;
constexpr float kTwo_Pi2 = 19.739208f;
// kI[k] and kJ[k] turn tensor position k into its row and column: k = 4 gives (0, 2), the 13
// component. Reordering one table without the other mixes up the off-diagonal terms.
constexpr int kI[6] = {0, 1, 2, 0, 0, 1};
constexpr int kJ[6] = {0, 1, 2, 1, 2, 2};

// f_ij: GR(i,i) on the diagonal, a*_i a*_j off it.
float F(const Cell_Type& c, int k) {
  // GR(i,i) is the square of a*_i, so both branches amount to a*_i a*_j. No reciprocal cosine
  // enters the off-diagonal factors.
  const int i = kI[k], j = kJ[k];
  return i == j ? c.GR[i][i] : c.Recip_Lengths[i] * c.Recip_Lengths[j];
}

}  // namespace

Vec3f Get_Cartesian_Vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell) {
  // Trimming lets a blank-padded mode match. Case is not folded, so "Bl" matches no test and falls
  // through to the null vector.
  const std::string_view m = ftext::Trim(mode);
  if (m == "D" || m == "d") return Mat_Vec(cell.Cr_Orth_cel, v);
  // GR first turns reciprocal components into direct ones, which Cr_Orth_cel can then take; the
  // BLD branch does the reverse with GD before BL_M.
  if (m == "R" || m == "r") return Mat_Vec(cell.Cr_Orth_cel, Mat_Vec(cell.GR, v));
  if (m == "BL" || m == "bl") return Mat_Vec(cell.BL_M, v);
  if (m == "BLD" || m == "bld") return Mat_Vec(cell.BL_M, Mat_Vec(cell.GD, v));
  return Vec3f{};
}

Vec3f Get_Cartesian_Unit_Vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell) {
  Vec3f r = Get_Cartesian_Vector(mode, v, cell);
  const float len = Norm(r);
  // The test keeps a null vector, including the one an unknown mode gives, from being divided by
  // zero.
  if (len > 0.0f)
    for (float& x : r) x /= len;
  return r;
}

Tensor6 Convert_B_To_Beta(const Tensor6& b, const Cell_Type& cell) {
  Tensor6 r;
  // The factor 0.25 follows from beta = 2 pi^2 U a*_i a*_j and B = 8 pi^2 U. With a* = 0.1 and B11
  // = 2, beta11 = 0.25 * 2 * 0.01 = 0.005.
  for (int k = 0; k < 6; ++k) r[k] = 0.25f * b[k] * F(cell, k);
  return r;
}

Tensor6 Convert_Beta_To_B(const Tensor6& beta, const Cell_Type& cell) {
  Tensor6 r;
  // The division needs non-zero reciprocal lengths and GR diagonal, as it does in
  // Convert_Beta_To_U.
  for (int k = 0; k < 6; ++k) r[k] = 4.0f * beta[k] / F(cell, k);
  return r;
}

Tensor6 Convert_U_To_Beta(const Tensor6& u, const Cell_Type& cell) {
  Tensor6 r;
  for (int k = 0; k < 6; ++k) r[k] = kTwo_Pi2 * u[k] * F(cell, k);
  return r;
}

Tensor6 Convert_Beta_To_U(const Tensor6& beta, const Cell_Type& cell) {
  Tensor6 r;
  for (int k = 0; k < 6; ++k) r[k] = beta[k] / (kTwo_Pi2 * F(cell, k));
  return r;
}

Tensor6 Convert_B_To_U(const Tensor6& b) {
  Tensor6 r;
  for (int k = 0; k < 6; ++k) r[k] = b[k] / kEight_Pi2;
  return r;
}

Tensor6 Convert_U_To_B(const Tensor6& u) {
  Tensor6 r;
  for (int k = 0; k < 6; ++k) r[k] = kEight_Pi2 * u[k];
  return r;
}

Tensor6 Convert_Biso_To_Beta(float biso, const Cell_Type& cell) {
  Tensor6 r;
  const float q = biso / 4.0f;
  for (int k = 0; k < 6; ++k) {
    // Rows i and j of Orth_Cr_cel are the reciprocal axes in Cartesian components, so their dot
    // product is the full GR(i,j), cosine included. In an oblique cell an isotropic B therefore
    // gives non-zero off-diagonal betas, which Convert_B_To_Beta would not produce from (B, B, B,
    // 0, 0, 0).
    const auto& ri = cell.Orth_Cr_cel[kI[k]];
    const auto& rj = cell.Orth_Cr_cel[kJ[k]];
    r[k] = q * (ri[0] * rj[0] + ri[1] * rj[1] + ri[2] * rj[2]);
  }
  return r;
}

float Calc_Ueq_From_U(const Cell_Type& cell, const Tensor6& u) {
  const Vec3f& l = cell.Lengths;
  const Vec3f& r = cell.Recip_Lengths;
  const float ca = Cosd_sp(cell.Angles[0]), cb = Cosd_sp(cell.Angles[1]), cg = Cosd_sp(cell.Angles[2]);
  // Sums U_ij a*_i a*_j (a_i . a_j), counting each off-diagonal term twice. The 12, 13 and 23
  // terms pair with gamma, beta and alpha in that order. In an orthogonal cell each a_i a*_i is 1,
  // so diagonal values 0.01, 0.02, 0.03 give 0.02.
  const float s = u[0] * l[0] * l[0] * r[0] * r[0] + u[1] * l[1] * l[1] * r[1] * r[1] +
                  u[2] * l[2] * l[2] * r[2] * r[2] + 2.0f * u[3] * l[0] * l[1] * r[0] * r[1] * cg +
                  2.0f * u[4] * l[0] * l[2] * r[0] * r[2] * cb +
                  2.0f * u[5] * l[1] * l[2] * r[1] * r[2] * ca;
  return 0.33333334f * s;
}

Mat3f Get_Rotation_Matrix_Axis(const Vec3f& axis, float angle, const Cell_Type* cell) {
  // The cell serves only to bring the axis to Cartesian components; the returned matrix acts on
  // Cartesian vectors in either case.
  Vec3f u = cell ? Mat_Vec(cell->Cr_Orth_cel, axis) : axis;
  const float len = Norm(u);
  // The limit is the smallest normal float, below which the axis has no usable direction and z
  // replaces it.
  if (len < 1.1754944e-38f) {
    u = {0.0f, 0.0f, 1.0f};
  } else {
    for (float& x : u) x /= len;
  }
  const float c = Cosd_sp(angle), s = Sind_sp(angle), t = 1.0f - c;
  Mat3f m;
  m[0] = {t * u[0] * u[0] + c, t * u[0] * u[1] - s * u[2], t * u[0] * u[2] + s * u[1]};
  m[1] = {t * u[0] * u[1] + s * u[2], t * u[1] * u[1] + c, t * u[1] * u[2] - s * u[0]};
  m[2] = {t * u[0] * u[2] - s * u[1], t * u[1] * u[2] + s * u[0], t * u[2] * u[2] + c};
  return m;
}

float Get_Volume_Sigma(const Cell_Type& cell) {
  const Vec3f& l = cell.Lengths;
  const Vec3f& sl = cell.Lengths_Std;
  const float to_rad = 0.017453292519943295f;
  const Vec3f sa{cell.Angles_Std[0] * to_rad, cell.Angles_Std[1] * to_rad, cell.Angles_Std[2] * to_rad};
  // Absolute values stop deviations of opposite sign from cancelling and passing for a cell
  // without errors.
  const float sum_l = std::fabs(sl[0]) + std::fabs(sl[1]) + std::fabs(sl[2]);
  const float sum_a = std::fabs(cell.Angles_Std[0]) + std::fabs(cell.Angles_Std[1]) + std::fabs(cell.Angles_Std[2]);
  if (sum_l < 1.0e-5f && sum_a < 1.0e-5f) return 0.0f;
  // Relative variances add because the volume is proportional to each length, so no length may be
  // zero. With 0.001 relative error on each length and exact angles, the result is about 0.00173
  // times the volume.
  float s = (sl[0] / l[0]) * (sl[0] / l[0]) + (sl[1] / l[1]) * (sl[1] / l[1]) + (sl[2] / l[2]) * (sl[2] / l[2]);
  if (sum_a > 1.0e-5f) {
    const float ca = Cosd_sp(cell.Angles[0]), cb = Cosd_sp(cell.Angles[1]), cg = Cosd_sp(cell.Angles[2]);
    const float s1 = Sind_sp(cell.Angles[0]), s2 = Sind_sp(cell.Angles[1]), s3 = Sind_sp(cell.Angles[2]);
    // q is (V / abc)^2, so the relative change of V per radian of alpha is sin(alpha) * d1 / q,
    // and likewise for the other angles. This is why the angle deviations were converted to
    // radians.
    const float q = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    const float d1 = ca - cb * cg, d2 = cb - ca * cg, d3 = cg - ca * cb;
    s += (sa[0] * sa[0] * s1 * s1 * d1 * d1 + sa[1] * sa[1] * s2 * s2 * d2 * d2 +
          sa[2] * sa[2] * s3 * s3 * d3 * d3) / (q * q);
  }
  return cell.Direct_Volume * std::sqrt(s);
}

void Get_Cr_Orth_Derivatives(const Cell_Type& cell, Cr_Orth_Derivatives& d, std::optional<char> frame) {
  // Only entries that depend on a parameter are assigned below, so the others must start at zero.
  for (auto& m : d) m = Mat3f{};
  const float a = cell.Lengths[0], b = cell.Lengths[1], c = cell.Lengths[2];
  const float ca = Cosd_sp(cell.Angles[0]), cb = Cosd_sp(cell.Angles[1]), cg = Cosd_sp(cell.Angles[2]);
  const float sa = Sind_sp(cell.Angles[0]), sb = Sind_sp(cell.Angles[1]), sg = Sind_sp(cell.Angles[2]);
  enum { A, B, C, AL, BE, GA };
  // No frame, or any letter other than A or a, selects the second branch, where z lies along c.
  if (frame && (*frame == 'A' || *frame == 'a')) {
    // g and t are the y and z components of a unit vector along c. The angles must form a real
    // cell, since t is a square root that is also divided by.
    const float g = (ca - cb * cg) / sg;
    const float t = std::sqrt(sb * sb - g * g);
    d[A][0][0] = 1.0f;
    d[B][0][1] = cg;
    d[B][1][1] = sg;
    d[C][0][2] = cb;
    d[C][1][2] = g;
    d[C][2][2] = t;
    // gp holds the derivative of g for one angle at a time and is reassigned before each group;
    // the derivative of t follows from t^2 = sb^2 - g^2.
    float gp = -sa / sg;
    d[AL][1][2] = c * gp;
    d[AL][2][2] = -c * g * gp / t;
    gp = sb * cg / sg;
    d[BE][0][2] = -c * sb;
    d[BE][1][2] = c * gp;
    d[BE][2][2] = c * (sb * cb - g * gp) / t;
    gp = (cb - ca * cg) / (sg * sg);
    d[GA][0][1] = -b * sg;
    d[GA][1][1] = b * cg;
    d[GA][1][2] = c * gp;
    d[GA][2][2] = -c * g * gp / t;
  } else {
    // Here h and t are the y and x components of a unit vector along a, and hp plays the part of
    // gp.
    const float h = (cg - ca * cb) / sa;
    const float t = std::sqrt(sb * sb - h * h);
    d[A][0][0] = t;
    d[A][1][0] = h;
    d[A][2][0] = cb;
    d[B][1][1] = sa;
    d[B][2][1] = ca;
    d[C][2][2] = 1.0f;
    float hp = (cb - ca * cg) / (sa * sa);
    d[AL][0][0] = -a * h * hp / t;
    d[AL][1][0] = a * hp;
    d[AL][1][1] = b * ca;
    d[AL][2][1] = -b * sa;
    hp = ca * sb / sa;
    d[BE][0][0] = a * (sb * cb - h * hp) / t;
    d[BE][1][0] = a * hp;
    d[BE][2][0] = -a * sb;
    hp = -sg / sa;
    d[GA][0][0] = -a * h * hp / t;
    d[GA][1][0] = a * hp;
  }
}

}  // namespace gemlat
