// Geometry_3D: module state, products, 3x3 inverses, rotations, coordinate conversions and
// the Jacobi diagonalisation.
#include "lib/math/geometry_3d.h"

#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// Holds the error flag, message and tolerance shared by the geometry routines, and computes
// products, inverses, rotations, coordinate changes and eigenvectors for three-dimensional data.
// File-local templates carry the cross, tensor and adjugate formulas, and the typed public
// functions forward to them, so a change in a template reaches several number types at once.
// Invert_Matrix3 and Diagonalize_Symm3x3 clear the error state on entry, so a caller has to read
// the flag before calling either again. The conversions to cylindrical and spherical coordinates
// only read the tolerance and report nothing when an angle is undefined.
bool Math3D_Error = false;
std::string Math3D_Error_Message(Math3D_Error_Message_Length, ' ');
// An absolute limit, not scaled to the data: the cylindrical conversions compare it with lengths,
// the spherical ones with angles in radians.
float Math3D_Tolerance = 1.0E-5f;

void Reset_Math3D_Error() {
  Math3D_Error = false;
  Math3D_Error_Message.assign(Math3D_Error_Message_Length, ' ');
}
void Set_Math3D_Tolerance(float eps) { Math3D_Tolerance = eps; }
void Set_Math3D_Tolerance_Default() { Math3D_Tolerance = 1.0E-5f; }
// Only the latest message survives, because the whole text is replaced; the flag stays set until
// it is reset.
void Set_Math3D_Error(std::string_view msg) {
  Math3D_Error = true;
  Math3D_Error_Message = ftext::Fixed(msg, Math3D_Error_Message_Length);
}

namespace {
// Operand order fixes the sign: Cross(b, a) is the negative of Cross(a, b). Complex components are
// multiplied without conjugation.
template <class T>
Vec3<T> Cross(const Vec3<T>& a, const Vec3<T>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
template <class T>
Mat3<T> Cross_Matrix(const Vec3<T>& a) {
  // The zero start supplies the diagonal, which is not written below. With a = (0,0,1) and x =
  // (1,0,0), m x is (0,-1,0); the transpose would give a cross x instead.
  Mat3<T> m{};
  m[0][1] = a[2];
  m[0][2] = -a[1];
  m[1][0] = -a[2];
  m[1][2] = a[0];
  m[2][0] = a[1];
  m[2][1] = -a[0];
  return m;
}
template <class T>
Mat3<T> Tensor(const Vec3<T>& a, const Vec3<T>& b) {
  Mat3<T> m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[i] * b[j];
  return m;
}
// Adjugate (transposed cofactors) and the determinant expanded along the first row.
template <class T>
Mat3<T> Adjugate(const Mat3<T>& a, T& det) {
  Mat3<T> c;   // c[i][j]: signed cofactor of a(i,j)
  c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  c[0][1] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]);
  c[0][2] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  c[1][0] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]);
  c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  c[1][2] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]);
  c[2][0] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  c[2][1] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]);
  c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  // Reuses the first row of cofactors. The adjugate is returned undivided because the callers
  // apply different singularity limits to det.
  det = a[0][0] * c[0][0] + a[0][1] * c[0][1] + a[0][2] * c[0][2];
  Mat3<T> adj;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) adj[i][j] = c[j][i];
  return adj;
}
// Leading blanks are not skipped, so "deg" selects degrees while " deg" is read as radians.
bool Degrees(std::string_view mode) { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }
constexpr double kToRad = 0.017453292519943295;
constexpr double kToDeg = 57.29577951308232;
}  // namespace

Vec3cdp Cross_Product_cdp(const Vec3cdp& a, const Vec3cdp& b) { return Cross(a, b); }
Vec3csp Cross_Product_csp(const Vec3csp& a, const Vec3csp& b) { return Cross(a, b); }
Vec3d Cross_Product_dp(const Vec3d& a, const Vec3d& b) { return Cross(a, b); }
Vec3i Cross_Product_I(const Vec3i& a, const Vec3i& b) { return Cross(a, b); }
Vec3f Cross_Product_sp(const Vec3f& a, const Vec3f& b) { return Cross(a, b); }

// Evaluates a . (b cross c): 1 for the three unit axes in order, negative for a left-handed
// triple, zero for coplanar vectors. The int products and their sum have to stay in range.
int Triple_Product_I(const Vec3i& a, const Vec3i& b, const Vec3i& c) {
  return (b[1] * c[2] - c[1] * b[2]) * a[0] + (b[2] * c[0] - c[2] * b[0]) * a[1] +
         (b[0] * c[1] - c[0] * b[1]) * a[2];
}
float Triple_Product_sp(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  return (b[1] * c[2] - c[1] * b[2]) * a[0] + (b[2] * c[0] - c[2] * b[0]) * a[1] +
         (b[0] * c[1] - c[0] * b[1]) * a[2];
}

Mat3cdp Get_Cross_Matrix_cdp(const Vec3cdp& a) { return Cross_Matrix(a); }
Mat3csp Get_Cross_Matrix_csp(const Vec3csp& a) { return Cross_Matrix(a); }
Mat3d Get_Cross_Matrix_dp(const Vec3d& a) { return Cross_Matrix(a); }
Mat3i Get_Cross_Matrix_I(const Vec3i& a) { return Cross_Matrix(a); }
Mat3f Get_Cross_Matrix_sp(const Vec3f& a) { return Cross_Matrix(a); }

Mat3cdp Tensor_Product_cdp(const Vec3cdp& a, const Vec3cdp& b) { return Tensor(a, b); }
Mat3csp Tensor_Product_csp(const Vec3csp& a, const Vec3csp& b) { return Tensor(a, b); }
Mat3d Tensor_Product_dp(const Vec3d& a, const Vec3d& b) { return Tensor(a, b); }
Mat3i Tensor_Product_I(const Vec3i& a, const Vec3i& b) { return Tensor(a, b); }
Mat3f Tensor_Product_sp(const Vec3f& a, const Vec3f& b) { return Tensor(a, b); }

int Determinant3_I(const Mat3i& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[2][1] * a[1][2]) +
         a[1][0] * (a[2][1] * a[0][2] - a[2][2] * a[0][1]) +
         a[2][0] * (a[1][2] * a[0][1] - a[1][1] * a[0][2]);
}
// Expands along the first column, whereas Adjugate expands along the first row, so the two float
// results can differ by rounding.
float Determinant3_sp(const Mat3f& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[2][1] * a[1][2]) +
         a[1][0] * (a[2][1] * a[0][2] - a[2][2] * a[0][1]) +
         a[2][0] * (a[1][2] * a[0][1] - a[1][1] * a[0][2]);
}

Mat3f Get_Inverse_Matrix3(const Mat3f& a) {
  float det;
  Mat3f adj = Adjugate(a, det);
  Mat3f r{};
  // Written as a greater-than test so that a NaN determinant also skips the division and leaves
  // the zeros in r.
  if (std::fabs(det) > 1.17549435E-38f)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = adj[i][j] / det;
  return r;
}
Mat3d Get_Inverse_Matrix3_dp(const Mat3d& a) {
  double det;
  Mat3d adj = Adjugate(a, det);
  Mat3d r{};
  if (std::fabs(det) > 2.2250738585072014E-308)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i][j] = adj[i][j] / det;
  return r;
}

void Invert_Matrix3(const Mat3f& a, Mat3f& b, int& ifail) {
  ifail = 0;
  Reset_Math3D_Error();
  float det;
  // The adjugate is a separate copy, complete before b is written, so a and b may be the same
  // matrix.
  Mat3f adj = Adjugate(a, det);
  // This limit is far above the one in Get_Inverse_Matrix3: a diagonal matrix of 1.0E-7 entries
  // has det 1.0E-21 and is rejected here but inverted there.
  if (std::fabs(det) < 1.0E-20f) {
    b = adj;
    ifail = 1;
    Set_Math3D_Error("Singular Matrix: inversion imposible");
    return;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = adj[i][j] / det;
}

// Positive angles turn y towards z: (0,1,0) rotated by 90 becomes (0,0,1).
Vec3f Rotate_Vector_X(const Vec3f& p, float angle) {
  const float c = Cosd_sp(angle), s = Sind_sp(angle);
  return {p[0], c * p[1] - s * p[2], s * p[1] + c * p[2]};
}
// Positive angles turn z towards x, hence the sine signs opposite to the X rotation: (0,0,1)
// rotated by 90 becomes (1,0,0).
Vec3f Rotate_Vector_Y(const Vec3f& p, float angle) {
  const float c = Cosd_sp(angle), s = Sind_sp(angle);
  return {c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2]};
}
Vec3f Rotate_Vector_Z(const Vec3f& p, float angle) {
  const float c = Cosd_sp(angle), s = Sind_sp(angle);
  return {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
}

// Takes the ordinary Euclidean length of a p, so a has to turn p into Cartesian components; a
// metric tensor would not give a length here.
float Calc_Transformed_Length(const Mat3f& a, const Vec3f& p) {
  float w[3];
  for (int i = 0; i < 3; ++i) w[i] = a[i][0] * p[0] + a[i][1] * p[1] + a[i][2] * p[2];
  return std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
}

// Each sweep visits the three off-diagonal pairs and applies a transformation that zeroes one of
// them. A later pair can refill an earlier zero, so sweeps repeat until the diagonal stops
// growing. The same transformations accumulate in v.
void Diagonalize_Symm3x3(const Mat3f& a, Vec3f& e, Mat3f& v) {
  Reset_Math3D_Error();
  // Work on the full symmetric matrix built from the upper triangle of a.
  Mat3f w;
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) w[i][j] = w[j][i] = a[i][j];
  v = Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Orthogonal transformations preserve the sum of squares of all entries, so the diagonal part
  // grows as the off-diagonal part vanishes. b holds that part before a sweep, h after it.
  float b = w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
  static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    for (const auto& pq : pairs) {
      const int p = pq[0], q = pq[1];
      const float diff = w[p][p] - w[q][q];
      float c, s;
      // Equal diagonal entries need a 45 degree angle, and this branch also avoids dividing by a
      // zero diff. Diagonal 2, 2 with off-diagonal 1 becomes 3 and 1.
      if (std::fabs(diff) <= 1.0E-7f) {
        c = s = 0.70710677f;
      } else if (std::fabs(w[p][q]) <= 1.0E-7f) {
        w[p][q] = w[q][p] = 0.0f;
        continue;
      } else {
        const float t = 2.0f * w[p][q] * std::fabs(diff) / diff;
        const float r = std::sqrt(diff * diff + t * t);
        // Half-angle formulas for the angle that cancels w[p][q]. Diagonal 4, 1 with off-diagonal
        // 2 gives diff 3, t 4, r 5, c 0.894 and s 0.447, and the new diagonal is 5, 0.
        c = std::sqrt((std::fabs(diff) / r + 1.0f) * 0.5f);
        s = t / (r * 2.0f * c);
      }
      // V = V R
      for (int k = 0; k < 3; ++k) {
        // Both old values are saved because each new column needs both. The transformation has
        // determinant -1, so the columns of v stay orthonormal but may form a left-handed set.
        const float vp = v[k][p], vq = v[k][q];
        v[k][p] = c * vp + s * vq;
        v[k][q] = s * vp - c * vq;
      }
      // W = R^T W R, R(p,p) = c, R(q,p) = R(p,q) = s, R(q,q) = -c
      const float wpp = w[p][p], wqq = w[q][q], wpq = w[p][q];
      // The index that is neither p nor q: the pair 0, 2 gives 1.
      const int k = 3 - p - q;
      const float wpk = w[p][k], wqk = w[q][k];
      w[p][p] = c * c * wpp + 2.0f * c * s * wpq + s * s * wqq;
      w[q][q] = s * s * wpp - 2.0f * c * s * wpq + c * c * wqq;
      w[p][q] = w[q][p] = 0.0f;
      w[p][k] = w[k][p] = c * wpk + s * wqk;
      w[q][k] = w[k][q] = s * wpk - c * wqk;
    }
    const float h = w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
    // A relative test on the growth of the diagonal; a slight drop caused by rounding also counts
    // as converged.
    if (1.0f - b / h <= 1.0E-7f) {
      e = {w[0][0], w[1][1], w[2][2]};
      return;
    }
    b = h;
  }
  e = {w[0][0], w[1][1], w[2][2]};
  Set_Math3D_Error(" Convergence not reached in diagonalization ");
}

Vec3f Get_Cartesian_From_Cylindrical(float rho, float phi, float z, std::string_view mode) {
  if (Degrees(mode)) phi = static_cast<float>(static_cast<double>(phi) * kToRad);
  return {rho * std::cos(phi), rho * std::sin(phi), z};
}
Vec3d Get_Cartesian_From_Cylindrical_dp(double rho, double phi, double z, std::string_view mode) {
  if (Degrees(mode)) phi *= kToRad;
  return {rho * std::cos(phi), rho * std::sin(phi), z};
}
void Get_Cylindrical_Coordinates(const Vec3f& xyz, float& rho, float& phi, float& z,
                                 std::string_view mode) {
  const float eps = Math3D_Tolerance;
  z = xyz[2];
  rho = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]);
  // The azimuth is undefined on the z axis, so it is set to 0 there while rho keeps its small
  // value. Elsewhere atan2 covers the full circle: (-1,0,0) gives 180 degrees.
  phi = (std::fabs(xyz[0]) > eps || std::fabs(xyz[1]) > eps) ? std::atan2(xyz[1], xyz[0]) : 0.0f;
  if (Degrees(mode)) phi = static_cast<float>(static_cast<double>(phi) * kToDeg);
}
void Get_Cylindrical_Coordinates_dp(const Vec3d& xyz, double& rho, double& phi, double& z,
                                    std::string_view mode) {
  const double eps = Math3D_Tolerance;
  z = xyz[2];
  rho = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]);
  phi = (std::fabs(xyz[0]) > eps || std::fabs(xyz[1]) > eps) ? std::atan2(xyz[1], xyz[0]) : 0.0;
  if (Degrees(mode)) phi *= kToDeg;
}
Vec3f Get_Cartesian_From_Spherical(float r, float theta, float phi, std::string_view mode) {
  if (Degrees(mode)) {
    theta = static_cast<float>(static_cast<double>(theta) * kToRad);
    phi = static_cast<float>(static_cast<double>(phi) * kToRad);
  }
  // theta is measured from the positive z axis and phi from x towards y, so r = 2, theta = 90
  // degrees, phi = 0 lands on (2,0,0) up to rounding.
  return {r * std::cos(phi) * std::sin(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(theta)};
}
Vec3d Get_Cartesian_From_Spherical_dp(double r, double theta, double phi, std::string_view mode) {
  if (Degrees(mode)) {
    theta *= kToRad;
    phi *= kToRad;
  }
  return {r * std::cos(phi) * std::sin(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(theta)};
}
void Get_Spherical_Coordinates(const Vec3f& xyz, float& r, float& theta, float& phi,
                               std::string_view mode) {
  const float eps = Math3D_Tolerance;
  const float x = xyz[0], y = xyz[1], z = xyz[2];
  r = std::sqrt(z * z + (y * y + x * x));
  if (r > 0.0f) {
    float c = z / r;
    // Rounding can push z / r just past 1 in magnitude, where acos would return NaN.
    if (std::fabs(c) > 1.0f) c = c > 0.0f ? 1.0f : -1.0f;
    theta = std::acos(c);
    const float pi = static_cast<float>(3.141592653589793);
    if (std::fabs(theta) < eps || std::fabs(theta - pi) < eps)
      phi = 0.0f;
    else
      phi = std::atan2(y, x);
  } else {
    theta = phi = 0.0f;
  }
  // Conversion comes last because the pole test above compares theta with the tolerance in
  // radians.
  if (Degrees(mode)) {
    theta = static_cast<float>(static_cast<double>(theta) * kToDeg);
    phi = static_cast<float>(static_cast<double>(phi) * kToDeg);
  }
}
void Get_Spherical_Coordinates_dp(const Vec3d& xyz, double& r, double& theta, double& phi,
                                  std::string_view mode) {
  const double eps = Math3D_Tolerance;
  const double x = xyz[0], y = xyz[1], z = xyz[2];
  r = std::sqrt(z * z + (y * y + x * x));
  if (r > 0.0) {
    double c = z / r;
    if (std::fabs(c) > 1.0) c = c > 0.0 ? 1.0 : -1.0;
    theta = std::acos(c);
    const double pi = 3.141592653589793;
    phi = (std::fabs(theta) < eps || std::fabs(theta - pi) < eps) ? 0.0 : std::atan2(y, x);
  } else {
    theta = phi = 0.0;
  }
  if (Degrees(mode)) {
    theta *= kToDeg;
    phi *= kToDeg;
  }
}

}  // namespace gemlat
