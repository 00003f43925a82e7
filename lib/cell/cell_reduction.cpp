/*
 * Changes the basis of a unit cell and reduces cells to Niggli form, working on metric tensors
 * rather than on lengths and angles. The Niggli entry points turn their input into the six
 * products of a Niggli_Matrix and hand it to Reduce, which iterates on those numbers alone. The
 * steps of the reduction are not accumulated into a matrix; when one is asked for, Search_Matrix
 * finds it afterwards by comparing the starting and the reduced cell. Failures travel through the
 * shared metrics error state, and Reduce also returns false so that its callers leave their
 * outputs alone.
 */
#include "lib/cell/cell_reduction.h"

#include <cctype>
#include <cmath>
#include <utility>

#include "lib/cell/cell_maths.h"

namespace gemlat {

using namespace cell_maths;

namespace {

Mat3f Identity() {
  Mat3f m{};
  m[0][0] = m[1][1] = m[2][2] = 1.0f;
  return m;
}

// Lengths and angles from a metric tensor, then the cell.
void Cell_From_Metric(const Mat3f& g, Cell_Type& cell) {
  const float a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
  // Each angle comes from the off-diagonal term of the other two axes: alpha from b.c, beta from
  // a.c, gamma from a.b.
  const Vec3f ang{Acosd_sp(g[1][2] / (b * c)), Acosd_sp(g[0][2] / (a * c)), Acosd_sp(g[0][1] / (a * b))};
  Set_Cell_From_Params({a, b, c}, ang, cell);
}

// Cell from the six values of a Niggli matrix (row 2 given as doubled products).
void Cell_From_Niggli(float A, float B, float C, float xi, float eta, float zeta, Cell_Type& cell) {
  const float a = std::sqrt(A), b = std::sqrt(B), c = std::sqrt(C);
  const Vec3f ang{Acosd_sp(xi / (2.0f * b * c)), Acosd_sp(eta / (2.0f * a * c)),
                  Acosd_sp(zeta / (2.0f * a * b))};
  Set_Cell_From_Params({a, b, c}, ang, cell);
}

float Distance(const Cell_Type& x, const Cell_Type& t) {
  float d = 0.0f;
  for (int i = 0; i < 3; ++i) d += std::fabs(x.Lengths[i] - t.Lengths[i]);
  for (int i = 0; i < 3; ++i) d += std::fabs(x.Angles[i] - t.Angles[i]);
  return d;
}

// The integer-matrix search shared by Get_Transformation_Matrix and the reduction.
// `matrix` receives each candidate of determinant +1 before it is tried.
bool Search_Matrix(const Cell_Type& cell, const Cell_Type& target, float tol, Mat3f& matrix) {
  // Up to 5^9 = 1953125 matrices are visited. On failure `matrix` is left holding the last
  // candidate tried, so callers must go by the return value.
  Mat3i m;
  Cell_Type work;
  // Entries in the order M11, M21, M31, M12, ..., M33; M11 slowest.
  int e[9];
  for (e[0] = -2; e[0] <= 2; ++e[0])
    for (e[1] = -2; e[1] <= 2; ++e[1])
      for (e[2] = -2; e[2] <= 2; ++e[2])
        for (e[3] = -2; e[3] <= 2; ++e[3])
          for (e[4] = -2; e[4] <= 2; ++e[4])
            for (e[5] = -2; e[5] <= 2; ++e[5])
              for (e[6] = -2; e[6] <= 2; ++e[6])
                for (e[7] = -2; e[7] <= 2; ++e[7])
                  for (e[8] = -2; e[8] <= 2; ++e[8]) {
                    // k runs down the columns: k = 5 lands in row 2, column 1.
                    for (int k = 0; k < 9; ++k) m[k % 3][k / 3] = e[k];
                    // The integer determinant is the cheap filter before a whole cell is built; +1
                    // keeps both the volume and the handedness.
                    if (Determinant3_I(m) != 1) continue;
                    for (int i = 0; i < 3; ++i)
                      for (int j = 0; j < 3; ++j) matrix[i][j] = static_cast<float>(m[i][j]);
                    Transform_Cell(cell, matrix, work);
                    if (Distance(work, target) < tol) return true;
                  }
  return false;
}

}  // namespace

void Transform_Cell(const Cell_Type& cell, const Mat3f& matrix, Cell_Type& new_cell, std::string_view option) {
  // Only the first two characters count, and mixed case such as "It" is read as the row
  // convention.
  const bool it = option.size() >= 2 && (option.substr(0, 2) == "IT" || option.substr(0, 2) == "it");
  const Mat3f w = it ? Transpose(matrix) : matrix;
  const float det = Determinant3(w);
  // Written as a negated comparison so that a NaN determinant is rejected as well.
  if (!(std::fabs(det) >= 1.0e-6f)) {
    Set_Metrics_Error(" Singular transformation matrix: the transformed cell has no volume");
    return;
  }
  // Only the metric tensor of `cell` is read, so it must be up to date. A first row of {2, 0, 0}
  // makes g[0][0] four times as large and so doubles a.
  const Mat3f g = Mat_Mul(Mat_Mul(w, cell.GD), Transpose(w));
  Cell_From_Metric(g, new_cell);
}

void Get_Primitive_Cell(std::string_view centring, const Cell_Type& centred, Cell_Type& primitive,
                        Mat3f& matrix) {
  std::size_t k = 0;
  while (k < centring.size() && centring[k] == ' ') ++k;
  // An empty or all-blank string yields a blank here and falls to the default case.
  const char letter = k < centring.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(centring[k]))) : ' ';
  const float h = 0.5f, t1 = 0.33333334f, t2 = 0.6666667f;
  Mat3f m{};
  // The determinants are 1/2 for A, B, C and I, 1/3 for R and 1/4 for F, the share of the centred
  // volume that the primitive cell keeps.
  switch (letter) {
    case 'A': m = Mat3f{{{1, 0, 0}, {0, h, h}, {0, -h, h}}}; break;
    case 'B': m = Mat3f{{{h, 0, h}, {0, 1, 0}, {-h, 0, h}}}; break;
    case 'C': m = Mat3f{{{h, h, 0}, {-h, h, 0}, {0, 0, 1}}}; break;
    case 'I': m = Mat3f{{{1, 0, 0}, {0, 1, 0}, {h, h, h}}}; break;
    case 'R': m = Mat3f{{{t2, t1, t1}, {-t1, t1, t1}, {-t1, -t2, t1}}}; break;
    case 'F': m = Mat3f{{{h, 0, h}, {h, h, 0}, {0, h, h}}}; break;
    default:
      primitive = centred;
      matrix = Identity();
      return;
  }
  // The columns of Cr_Orth_cel are the Cartesian a, b, c, so v[i] is the i-th new basis vector.
  // For F and a cubic edge of 4 the first two are (2,0,2) and (2,2,0): length 2.828, angle 60
  // degrees.
  Vec3f v[3];
  for (int i = 0; i < 3; ++i)
    for (int r = 0; r < 3; ++r)
      v[i][r] = m[i][0] * centred.Cr_Orth_cel[r][0] + m[i][1] * centred.Cr_Orth_cel[r][1] +
                m[i][2] * centred.Cr_Orth_cel[r][2];
  Mat3f g;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = Dot(v[i], v[j]);
  Cell_From_Metric(g, primitive);
  matrix = m;
}

void Get_Transformation_Matrix(const Cell_Type& cell, const Cell_Type& target, Mat3f& matrix, bool& found,
                               std::optional<float> tolerance) {
  found = false;
  found = Search_Matrix(cell, target, tolerance.value_or(0.3f), matrix);
}

namespace {

// The reduction; false when it failed (reported through the error state).
bool Reduce(Niggli_Matrix& n_mat, Niggli_Vector* n_vec, Cell_Type* reduced, Mat3f* matrix) {
  float A = n_mat[0][0], B = n_mat[0][1], C = n_mat[0][2];
  // xi, eta, zeta are the doubled products 2b.c, 2a.c, 2a.b; they are halved again before they go
  // back into n_mat.
  float xi = 2.0f * n_mat[1][0], eta = 2.0f * n_mat[1][1], zeta = 2.0f * n_mat[1][2];
  // The tolerance scales with the cell: for a = b = c = 4 the product is 4096, its sixth root 4
  // and eps 0.0004. Comparisons without it could swap nearly equal values back and forth.
  const float eps = 1.0e-4f * std::pow(A * B * C, 0.16666667f);

  Cell_Type start;
  if (matrix) Cell_From_Niggli(A, B, C, xi, eta, zeta, start);

  // s treats values within eps as zero, while t must give a usable direction and so counts them as
  // +1.
  auto s = [eps](float x) { return std::fabs(x) < eps ? 0.0f : (x < -eps ? -1.0f : 1.0f); };
  auto t = [eps](float x) { return x < -eps ? -1.0f : 1.0f; };

  int passes = 0;
  bool reduced_ok = false;
  while (true) {
    // At most 100 passes run; a step that changes the basis after step 1 restarts the pass,
    // because it can upset the conditions tested earlier.
    if (passes + 1 > 100) break;
    ++passes;
    // 1
    if (A - eps > B || (!(A - eps > B) && !(B - eps > A) && std::fabs(xi) - eps > std::fabs(eta))) {
      std::swap(A, B);
      std::swap(xi, eta);
    }
    // 2
    if (B - eps > C || (!(B - eps > C) && !(C - eps > B) && std::fabs(eta) - eps > std::fabs(zeta))) {
      std::swap(B, C);
      std::swap(eta, zeta);
      // The new B may now be smaller than A, so step 1 has to look again.
      continue;
    }
    // 3
    if (s(xi) * s(eta) * s(zeta) > 0.0f) {
      // Turning an axis round flips two of the three signs, so a positive product can become all
      // positive: (-3, -2, 5) turns into (3, 2, 5).
      xi = std::fabs(xi);
      eta = std::fabs(eta);
      zeta = std::fabs(zeta);
    } else {
      // A negative product, or a value within eps of zero, gives the form with no positive term:
      // (3, 2, -5) turns into (-3, -2, -5).
      xi = -std::fabs(xi);
      eta = -std::fabs(eta);
      zeta = -std::fabs(zeta);
    }
    // 4
    if (std::fabs(xi) - eps > B || (!(B - eps > xi) && !(xi - eps > B) && zeta - eps > 2.0f * eta) ||
        (!(-(B + eps) > xi) && !(xi - eps > -B) && zeta < -eps)) {
      // Replaces c by c - tt b. With B = 4, C = 9, xi = 6, C becomes 7 and xi becomes -2. The new
      // values go through temporaries because the formulas need the old ones.
      const float tt = t(xi);
      const float nc = B + C - tt * xi, neta = eta - tt * zeta, nxi = xi - 2.0f * tt * B;
      C = nc;
      eta = neta;
      xi = nxi;
      continue;
    }
    // 5
    if (std::fabs(eta) - eps > A || (!(A - eps > eta) && !(eta - eps > A) && zeta - eps > 2.0f * xi) ||
        (!(-(A + eps) > eta) && !(eta - eps > -A) && zeta < -eps)) {
      // The same step with a: c becomes c - tt a, which also changes b.c.
      const float tt = t(eta);
      const float nc = A + C - tt * eta, nxi = xi - tt * zeta, neta = eta - 2.0f * tt * A;
      C = nc;
      xi = nxi;
      eta = neta;
      continue;
    }
    // 6
    if (std::fabs(zeta) - eps > A || (!(A - eps > zeta) && !(zeta - eps > A) && eta - eps > 2.0f * xi) ||
        (!(-(A + eps) > zeta) && !(zeta - eps > -A) && eta < -eps)) {
      // Here b becomes b - tt a, so B, xi and zeta change and C stays.
      const float tt = t(zeta);
      const float nb = A + B - tt * zeta, nxi = xi - tt * eta, nzeta = zeta - 2.0f * tt * A;
      B = nb;
      xi = nxi;
      zeta = nzeta;
      continue;
    }
    // 7
    const float S = B + xi + eta + zeta + A;
    if (S < -eps || (std::fabs(S) < eps && 2.0f * (A + eta) + zeta > eps)) {
      // Replaces c by a + b + c, whose squared length is C + S, shorter when S is negative. A = B
      // = 4, C = 5 and three terms of -3 give S = -1, C = 4, xi = eta = 2.
      const float nc = A + B + C + xi + eta + zeta, nxi = 2.0f * B + xi + zeta, neta = 2.0f * A + eta + zeta;
      C = nc;
      xi = nxi;
      eta = neta;
      continue;
    }
    reduced_ok = true;
    break;
  }

  // Written back before the failure tests, so n_mat changes even when false is returned.
  n_mat[0] = {A, B, C};
  n_mat[1] = {xi / 2.0f, eta / 2.0f, zeta / 2.0f};
  if (!reduced_ok) {
    Set_Metrics_Error(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    return false;
  }
  // Also catches NaN, and guards the divisions by C and the square roots that follow.
  if (!(A > 0.0f && B > 0.0f && C > 0.0f) || !std::isfinite(A * B * C)) {
    Set_Metrics_Error(" The reduced cell is degenerate: a squared length is zero or not a number");
    return false;
  }
  if (n_vec) *n_vec = {A / C, B / C, xi / C, eta / C, zeta / C};
  if (!reduced) return true;
  Cell_From_Niggli(A, B, C, xi, eta, zeta, *reduced);
  if (Metrics_Error) return false;
  if (matrix) {
    Mat3f m;
    // The identity stands in when no candidate matches within 0.3, so it does not by itself prove
    // that the cell was already reduced.
    if (!Search_Matrix(start, *reduced, 0.3f, m)) m = Identity();
    *matrix = m;
    // The search builds many trial cells; the reduced cell itself was built without error.
    Reset_Metrics_Error();
  }
  return true;
}

}  // namespace

void Niggli_Cell_NiggliMat(Niggli_Matrix& n_mat, Niggli_Vector* n_vec, Cell_Type* reduced, Mat3f* matrix) {
  Reduce(n_mat, n_vec, reduced, matrix);
}

void Niggli_Cell_From_Params(std::array<float, 6>& p, Niggli_Vector* n_vec, Cell_Type* reduced, Mat3f* matrix) {
  Niggli_Matrix n;
  n[0] = {p[0] * p[0], p[1] * p[1], p[2] * p[2]};
  n[1] = {p[1] * p[2] * Cosd_sp(p[3]), p[2] * p[0] * Cosd_sp(p[4]), p[0] * p[1] * Cosd_sp(p[5])};
  Cell_Type work;
  // A local cell is passed in any case, because Reduce produces the matrix only when it has a cell
  // to fill. On failure p keeps its input values.
  if (!Reduce(n, n_vec, &work, matrix)) return;
  if (reduced) *reduced = work;
  const float a = std::sqrt(n[0][0]), b = std::sqrt(n[0][1]), c = std::sqrt(n[0][2]);
  p = {a, b, c, Acosd_sp(n[1][0] / (b * c)), Acosd_sp(n[1][1] / (a * c)), Acosd_sp(n[1][2] / (a * b))};
}

namespace {

Niggli_Matrix From_Metric(const Mat3f& gd) {
  Niggli_Matrix n;
  n[0] = {gd[0][0], gd[1][1], gd[2][2]};
  // The order b.c, a.c, a.b is the one Reduce expects for row 2.
  n[1] = {gd[1][2], gd[0][2], gd[0][1]};
  return n;
}

}  // namespace

void Niggli_Cell_From_Lengths_Angles(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                                     Niggli_Vector* n_vec, Cell_Type* reduced, Mat3f* matrix) {
  Reset_Metrics_Error();
  // Each angle must stay at least 1 degree below the sum of the other two: 60, 60, 120 fails since
  // 121 > 120.
  if (gamma + 1.0f > alpha + beta || beta + 1.0f > alpha + gamma || alpha + 1.0f > beta + gamma) {
    Set_Metrics_Error(" The provided angles cannot set a unit cell!");
    return;
  }
  Cell_Type work;
  Set_Cell_From_Params({a, b, c}, {alpha, beta, gamma}, work);
  if (Metrics_Error) return;
  Niggli_Matrix n = From_Metric(work.GD);
  if (!Reduce(n, n_vec, &work, matrix)) return;
  if (reduced) {
    *reduced = work;
  } else {
    a = work.Lengths[0];
    b = work.Lengths[1];
    c = work.Lengths[2];
    alpha = work.Angles[0];
    beta = work.Angles[1];
    gamma = work.Angles[2];
  }
}

void Niggli_Cell_From_Cell(Cell_Type& cell, Niggli_Vector* n_vec, Cell_Type* reduced, Mat3f* matrix) {
  Reset_Metrics_Error();
  Cell_Type work = cell;
  // Only GD feeds the reduction, so the cell must have been filled by the setter before.
  Niggli_Matrix n = From_Metric(work.GD);
  if (!Reduce(n, n_vec, &work, matrix)) return;
  if (reduced)
    *reduced = work;
  else
    cell = work;
}

void Niggli_Cell_From_Vectors(const Vec3f& a, const Vec3f& b, const Vec3f& c, Niggli_Vector* n_vec,
                              Cell_Type* reduced, Mat3f* matrix) {
  // The triple product is the cell volume; near zero the vectors lie in one plane and span no
  // cell.
  if (std::fabs(Triple_Product_sp(a, b, c)) < 1.0e-4f) {
    Set_Metrics_Error(" The three input vectors are nor linearly independent!");
    return;
  }
  Niggli_Matrix n;
  n[0] = {Dot(a, a), Dot(b, b), Dot(c, c)};
  n[1] = {Dot(b, c), Dot(a, c), Dot(a, b)};
  Cell_Type work;
  if (!Reduce(n, n_vec, &work, matrix)) return;
  if (reduced) *reduced = work;
}

}  // namespace gemlat
