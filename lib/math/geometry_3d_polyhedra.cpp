// Geometry_3D: polyhedron volumes, barycentres, centres of coordination polyhedra and
// planes through points, in single precision.
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"

namespace gemlat {

// Computes volumes of polyhedra, means of point sets, circumcentres or fitted sphere centres, and
// planes through points. The routines that take a point list clear the shared error state, check
// the counts and then do the arithmetic, so a caller reads the flag after each call.
// Get_Plane_From_Points brings its points to Cartesian form, fits them once through Fit_Plane,
// then refits 200 slightly shifted copies to estimate the errors of the coefficients. The shifts
// come from the three values held here, which carry over between calls: repeating a call can
// change the estimated errors but not the plane.
std::array<float, 3> Math3D_Perturbation_State = {32007780.0f, 23717810.0f, 52636368.0f};

namespace {
constexpr float kTinyF = 1.17549435E-38f;

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Norm(const Vec3f& a) { return Euclidean_Norm(3, a); }

// The 3x3 determinant with the given column replaced by b (Cramer's rule).
float Det_Replaced(const Mat3f& m, const Vec3f& b, int col) {
  // Works on a copy so that m can serve for all three columns. With m the identity and b =
  // (4,5,6), column 1 gives 5, the second unknown.
  Mat3f r = m;
  for (int i = 0; i < 3; ++i) r[i][col] = b[i];
  return Determinant3_sp(r);
}
}  // namespace

// Tries every triple of vertices as a face and adds the pyramid from centre to each triple that
// has no vertex beyond its plane. The heights enter as absolute values, so the sum is the volume
// only for a convex polyhedron with centre inside it.
float Calc_Polyhedron_Volume(int n, std::span<const Vec3f> x, const Vec3f& centre) {
  Reset_Math3D_Error();
  if (n < 4) {
    Set_Math3D_Error("The number of vertices for polyhedron volume is less than 4");
    return 0.0f;
  }
  if (x.size() < static_cast<std::size_t>(n)) {
    Set_Math3D_Error("Calc_Polyhedron_Volume: fewer vertices given than their number");
    return 0.0f;
  }
  std::vector<Vec3f> v(n);
  // With centre at the origin, the distance h of a face plane is a plain dot product with one of
  // its vertices.
  for (int i = 0; i < n; ++i) v[i] = Sub(x[i], centre);
  float volume = 0.0f;
  for (int i = 0; i < n - 2; ++i)
    for (int j = i + 1; j < n - 1; ++j)
      for (int k = j + 1; k < n; ++k) {
        const Vec3f N = Cross_Product_sp(Sub(v[j], v[i]), Sub(v[k], v[i]));
        const float len = std::sqrt(Dot(N, N));
        if (!(len > kTinyF)) continue;   // three vertices on one line make no face
        const float area = len / 2.0f;
        const float h = Dot(v[i], N) / len;
        // A plane through the centre spans a pyramid of no volume, and h would have no reliable
        // sign to tell the outer side.
        if (std::fabs(h) < 1.0E-5f) continue;
        float divisor = 3.0f;
        bool face = true;
        for (int m = 0; m < n && face; ++m) {
          if (m == i || m == j || m == k) continue;
          // Multiplying by h makes the result independent of the direction of N: positive means
          // vertex m lies on the centre's side, negative means beyond the plane, so the triple is
          // no face.
          const double t = static_cast<double>(Dot(Sub(v[i], v[m]), N) / len) * static_cast<double>(h);
          if (t < -0.001) face = false;
          else if (std::fabs(t) < 0.001) divisor = 6.0f;
        }
        if (face) volume += area * std::fabs(h) / divisor;
      }
  return volume;
}

void Calc_Baricenter(int n, std::span<const Vec3f> x, Vec3f& bary, std::span<const Vec3f> s, Vec3f* sbary) {
  Reset_Math3D_Error();
  if (sbary) *sbary = {0, 0, 0};
  if (n <= 0) {
    bary = {0, 0, 0};
    Set_Math3D_Error("Number of Points for Baricenter calculations was zero or negative!");
    return;
  }
  if (x.size() < static_cast<std::size_t>(n)) {
    bary = {0, 0, 0};
    Set_Math3D_Error("Calc_Baricenter: fewer points given than their number");
    return;
  }
  const float fn = static_cast<float>(n);
  for (int k = 0; k < 3; ++k) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += x[i][k];
    bary[k] = sum / fn;
  }
  // Deviations are optional: a list shorter than n raises no error and leaves sbary at zero.
  if (!s.empty() && s.size() >= static_cast<std::size_t>(n)) {
    Vec3f m;
    for (int k = 0; k < 3; ++k) {
      float sum = 0.0f;
      for (int i = 0; i < n; ++i) sum += std::fabs(s[i][k]);
      m[k] = sum / fn;
    }
    if (sbary) *sbary = m;
  }
}

void Calc_Polyhedron_Centroid(int n, std::span<const Vec3f> x, Vec3f& centre, Vec3f& bary) {
  Reset_Math3D_Error();
  centre = {0, 0, 0};
  bary = {0, 0, 0};
  if (n < 3) {
    Set_Math3D_Error("Centroid calculation needs 3 vertives as minimum");
    return;
  }
  if (x.size() < static_cast<std::size_t>(n)) {
    Set_Math3D_Error("Calc_Polyhedron_Centroid: fewer vertices given than their number");
    return;
  }
  if (n == 3) {
    // The circumcentre is the point common to three planes: that of the triangle and the
    // perpendicular bisectors of two edges. For (0,0,0), (2,0,0), (0,2,0) these are z = 0, x = 1
    // and y = 1, giving (1,1,0).
    const Vec3f p1 = x[0], p2 = x[1], p3 = x[2];
    const Vec3f e2 = Sub(p2, p1), e3 = Sub(p3, p1);
    const Vec3f N = Cross_Product_sp(e2, e3);
    const float ln = Norm(N);
    if (ln <= 1.0E-4f) {
      Set_Math3D_Error("Imposible to define a Plane with the three given points ");
      return;
    }
    const Vec3f m1 = {N[0] / ln, N[1] / ln, N[2] / ln};
    const float d1 = -Dot(m1, p2);
    const float l2 = Norm(e2), l3 = Norm(e3);
    // Coinciding points already fail the test on N; this one catches a tiny edge beside a long
    // one, such as 5.0E-5 at right angles to 10, whose product 5.0E-4 passes.
    if (l2 <= 1.0E-4f || l3 <= 1.0E-4f) {
      Set_Math3D_Error("Check your points! Seems that two of them are equal");
      return;
    }
    const Vec3f m2 = {e2[0] / l2, e2[1] / l2, e2[2] / l2};
    const Vec3f q2 = {p1[0] + 0.5f * e2[0], p1[1] + 0.5f * e2[1], p1[2] + 0.5f * e2[2]};
    const float d2 = -Dot(m2, q2);
    const Vec3f m3 = {e3[0] / l3, e3[1] / l3, e3[2] / l3};
    const Vec3f q3 = {p1[0] + 0.5f * e3[0], p1[1] + 0.5f * e3[1], p1[2] + 0.5f * e3[2]};
    const float d3 = -Dot(m3, q3);
    const Mat3f A = {m1, m2, m3};
    const float D = Determinant3_sp(A);
    if (std::fabs(D) <= 1.0E-4f) {
      Set_Math3D_Error("Determinant is singular to calculate Centroid point");
      return;
    }
    const Vec3f rhs = {-d1, -d2, -d3};
    for (int k = 0; k < 3; ++k) centre[k] = Det_Replaced(A, rhs, k) / D;
    for (int k = 0; k < 3; ++k) bary[k] = (p1[k] + p2[k] + p3[k]) / 3.0f;
    return;
  }
  // Least-squares sphere: C centre = b with C the scatter matrix about the mean.
  float S1[3] = {0, 0, 0}, S2[3][3] = {{0}}, S3[3] = {0, 0, 0};   // sums of x_k, x_k x_l, x_k |p|^2
  float Sp2 = 0.0f;
  for (int i = 0; i < n; ++i) {
    const Vec3f& p = x[i];
    const float r2 = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    Sp2 += r2;
    for (int k = 0; k < 3; ++k) {
      S1[k] += p[k];
      S3[k] += p[k] * r2;
      for (int l = 0; l < 3; ++l) S2[k][l] += p[k] * p[l];
    }
  }
  const float fn = static_cast<float>(n);
  Mat3f C;
  Vec3f b;
  for (int k = 0; k < 3; ++k) {
    // Setting |p|^2 = 2 centre . p + constant and removing the means leaves this linear system.
    // Six points one unit from (1,0,0) along the axes give C[0][0] = 8 - 36/6 = 2 and b[0] = 0.5 *
    // (16 - 12) = 2, so x = 1.
    for (int l = 0; l < 3; ++l) C[k][l] = S2[k][l] - S1[k] * S1[l] / fn;
    b[k] = 0.5f * (S3[k] - S1[k] * Sp2 / fn);
  }
  const float D = Determinant3_sp(C);
  // Points in one plane make C singular, since a sphere centre could then slide along the normal;
  // both outputs stay zero.
  if (std::fabs(D) <= 1.0E-4f) {
    Set_Math3D_Error("Determinant is singular to calculate Centroid point");
    return;
  }
  for (int k = 0; k < 3; ++k) centre[k] = Det_Replaced(C, b, k) / D;
  for (int k = 0; k < 3; ++k) bary[k] = S1[k] / fn;
}

// Point order fixes the normal's direction: (0,0,2), (1,0,2), (0,1,2) give 0, 0, 1, -2, and
// swapping the last two points flips every sign. A successful call leaves an earlier error flag
// set.
void Get_Plane_From_Three_Points(const Vec3f& p1, const Vec3f& p2, const Vec3f& p3, float& a, float& b, float& c,
                                 float& d) {
  const Vec3f N = Cross_Product_sp(Sub(p2, p1), Sub(p3, p1));
  const float len = std::sqrt(Dot(N, N));
  if (!(len > kTinyF)) {   // three points on one line: no plane
    a = b = c = d = 0.0f;
    Set_Math3D_Error("Imposible to define a Plane with the three given points ");
    return;
  }
  a = N[0] / len;
  b = N[1] / len;
  c = N[2] / len;
  d = -(a * p2[0] + b * p2[1] + c * p2[2]);
}

namespace {

// One fit of a run: unit normal nv and offset d (nv . p = d). False after a failure (the
// error state is then set).
bool Fit_Plane(const std::vector<Vec3f>& P, const std::vector<Vec3f>& Q, Vec3f& nv, float& d) {
  const int n = static_cast<int>(P.size());
  const float tol = Math3D_Tolerance;
  // Three points fix the plane exactly, so the deviations in Q play no part in this branch.
  if (n == 3) {
    const Vec3f N = Cross_Product_sp(Sub(P[1], P[0]), Sub(P[2], P[0]));
    const float len = Norm(N);
    if (!(len > kTinyF)) {
      Set_Math3D_Error("Imposible to define a Plane with the three given points ");
      return false;
    }
    nv = {N[0] / len, N[1] / len, N[2] / len};
    // The triple product equals N . P[0], so this is the signed distance of the plane from the
    // origin.
    d = Triple_Product_sp(P[0], P[1], P[2]) / len;
    return true;
  }
  Reset_Math3D_Error();
  const float fn = static_cast<float>(n);
  Vec3f c = {0, 0, 0};
  for (const auto& p : P)
    for (int k = 0; k < 3; ++k) c[k] += p[k];
  for (int k = 0; k < 3; ++k) c[k] /= fn;
  // Scatter of the points about their mean. The normal sought is its eigenvector with the smallest
  // eigenvalue, the direction in which the points spread least.
  Mat3f K{};
  for (const auto& p : P) {
    const Vec3f q = Sub(p, c);
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) K[k][l] += q[k] * q[l];
  }
  const float xx = K[0][0], xy = K[0][1], xz = K[0][2], yy = K[1][1], yz = K[1][2], zz = K[2][2];
  const float m = kTinyF;
  auto small = [m](float v) { return std::fabs(v) <= m; };
  // A vanishing row means that all points share that coordinate, so the normal is that axis and no
  // eigenvalue is needed.
  if (small(xx) && small(xy) && small(xz)) {
    nv = {1, 0, 0};
  } else if (small(xy) && small(yy) && small(yz)) {
    nv = {0, 1, 0};
  } else if (small(xz) && small(yz) && small(zz)) {
    nv = {0, 0, 1};
  } else {
    // Coefficients of det(K - lambda I) = -lambda^3 + A2 lambda^2 + A1 lambda + A0. A0 near zero
    // means the points are already coplanar, and lambda stays 0.
    const float A2 = xx + yy + zz;
    const float A1 = xy * xy + xz * xz + yz * yz - (xx * yy + xx * zz + yy * zz);
    const float A0 = Determinant3_sp(K);
    float lambda = 0.0f;
    if (!(std::fabs(A0) < tol)) {
      const float D = A1 * A1 - 4.0f * A0 * A2;
      if (D < 0.0f) {
        Set_Math3D_Error("Error in Get_Plane_From_Points Procedure!");
        return false;
      }
      // Starts from the smaller root with the cubic term dropped. Eigenvalues 1, 4, 5 give A2 =
      // 10, A1 = -29, A0 = 20 and a start of 1.13, which the Newton steps bring to 1.
      lambda = (-A1 - std::sqrt(D)) / (2.0f * A2);
      if (std::fabs(lambda) >= tol) {
        // Newton steps on the characteristic polynomial, at most 100 of them.
        for (int it = 0; it < 100; ++it) {
          const float g = ((-lambda + A2) * lambda + A1) * lambda + A0;
          const float dg = (-3.0f * lambda + 2.0f * A2) * lambda + A1;
          if (dg == 0.0f) break;
          lambda -= g / dg;
          if (std::fabs(g) <= tol) break;
        }
      }
    }
    // Perpendicular to the first two rows of K - lambda I, being their cross product with the sign
    // reversed.
    nv = {xz * (yy - lambda) - xy * yz, yz * (xx - lambda) - xy * xz, xy * xy - (xx - lambda) * (yy - lambda)};
    if (!(Norm(nv) > kTinyF)) {
      // The cofactor formula gives no direction here: take the eigenvector of the smallest
      // eigenvalue from the Jacobi diagonalisation.
      Vec3f e;
      Mat3f V;
      Diagonalize_Symm3x3(K, e, V);
      // The columns of V are used even if the diagonalisation stopped unconverged, so its report
      // must not remain as an error of the fit.
      Reset_Math3D_Error();
      int kmin = 0;
      for (int k = 1; k < 3; ++k)
        if (e[k] < e[kmin]) kmin = k;
      nv = {V[0][kmin], V[1][kmin], V[2][kmin]};
    }
  }
  const float ln = Norm(nv);
  for (int k = 0; k < 3; ++k) nv[k] /= ln;

  // Weighted refinement by inverse iteration on the weighted scatter matrix.
  std::vector<float> w(n);
  Vec3f np = nv;
  Vec3f g = c;
  // The weights depend on the normal and the normal on the weights, so both are renewed in each
  // pass. If the passes run out, the last estimate is returned as a success.
  for (int pass = 0; pass < 201; ++pass) {
    // The variance of a point along the normal; a zero variance (zero standard deviations)
    // takes the smallest positive one of the set, or 1 when all are zero.
    std::vector<float> var(n);
    float vmin = 0.0f;
    for (int i = 0; i < n; ++i) {
      const float a = nv[0] * Q[i][0], b = nv[1] * Q[i][1], cc = nv[2] * Q[i][2];
      var[i] = a * a + b * b + cc * cc;
      if (var[i] > 0.0f && (vmin == 0.0f || var[i] < vmin)) vmin = var[i];
    }
    if (vmin == 0.0f) vmin = 1.0f;
    float wsum = 0.0f;
    for (int i = 0; i < n; ++i) {
      w[i] = 1.0f / (var[i] > 0.0f ? var[i] : vmin);
      wsum += w[i];
    }
    const float wmean = wsum / fn;
    float W = 0.0f;
    Vec3f sw = {0, 0, 0};
    Mat3f swxy{};
    for (int i = 0; i < n; ++i) {
      // Scaling the weights to a mean of 1 keeps T on the scale of the coordinates, so the limit
      // on detT does not depend on the size of the deviations.
      w[i] /= wmean;
      W += w[i];
      for (int k = 0; k < 3; ++k) {
        sw[k] += w[i] * P[i][k];
        for (int l = 0; l < 3; ++l) swxy[k][l] += w[i] * P[i][k] * P[i][l];
      }
    }
    for (int k = 0; k < 3; ++k) g[k] = sw[k] / W;
    Mat3f T;
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) T[k][l] = swxy[k][l] - sw[k] * sw[l] / W;
    const float detT = Determinant3_sp(T);
    // T cannot be inverted when the points lie almost exactly in a plane; the current normal is
    // kept and the plane is put through the unweighted mean.
    if (std::fabs(detT) <= tol / 10.0f) {
      d = Dot(nv, c);
      return true;
    }
    const Mat3f Ti = Get_Inverse_Matrix3(T);
    // Multiplying by the inverse favours the direction of least spread: eigenvalues 0.1 and 10
    // scale their components by 10 and 0.1.
    for (int k = 0; k < 3; ++k) np[k] = Ti[k][0] * nv[0] + Ti[k][1] * nv[1] + Ti[k][2] * nv[2];
    const float lp = Norm(np);
    for (int k = 0; k < 3; ++k) np[k] /= lp;
    bool converged = true;
    // Magnitudes are compared so that an overall change of sign does not count as movement.
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(std::fabs(np[k]) - std::fabs(nv[k])) < tol)) converged = false;
    nv = np;
    if (converged) break;
  }
  d = Dot(nv, g);
  return true;
}

// Brings a sum back below 1.0E8. With state values below that limit, a sum stays under 3.0E8, so
// two subtractions are enough.
float Step_Generator(float h) {
  if (h >= 1.0E8f) h -= 1.0E8f;
  if (h >= 1.0E8f) h -= 1.0E8f;
  return h;
}

}  // namespace

void Get_Plane_From_Points(int n, std::span<const Vec3f> x, std::span<const Vec3f> s, std::array<float, 4>& plane,
                           std::array<float, 4>* splane, std::string_view mode, const Mat3f* M) {
  Reset_Math3D_Error();
  plane = {0, 0, 0, 0};
  if (splane) *splane = {0, 0, 0, 0};
  if (n < 3) {
    Set_Math3D_Error("The number of Points is less than 3!");
    return;
  }
  if (x.size() < static_cast<std::size_t>(n) || s.size() < static_cast<std::size_t>(n)) {
    Set_Math3D_Error("Get_Plane_From_Points: fewer points or standard deviations given than their number");
    return;
  }
  std::size_t first = 0;
  while (first < mode.size() && mode[first] == ' ') ++first;
  const char mc = first < mode.size() ? mode[first] : ' ';
  const bool fractional = mc == 'F' || mc == 'f';
  // The matrix is required only for fractional input; in Cartesian mode M is ignored and may be
  // null.
  if (fractional && !M) {
    Set_Math3D_Error("You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
    return;
  }
  std::vector<Vec3f> P(n), Q(n);
  for (int i = 0; i < n; ++i) {
    if (fractional) {
      for (int k = 0; k < 3; ++k) {
        P[i][k] = (*M)[k][0] * x[i][0] + (*M)[k][1] * x[i][1] + (*M)[k][2] * x[i][2];
        // Absolute entries make the contributions add instead of cancelling: a row (5,-1,0) with
        // deviations (0.01,0.02,0) gives 0.07.
        Q[i][k] = std::fabs((*M)[k][0]) * s[i][0] + std::fabs((*M)[k][1]) * s[i][1] + std::fabs((*M)[k][2]) * s[i][2];
      }
    } else {
      P[i] = x[i];
      Q[i] = s[i];
    }
  }
  // Every shift starts from these unshifted points, so shifts do not pile up from run to run.
  const std::vector<Vec3f> P0 = P;
  const float tol = Math3D_Tolerance;
  Vec3f nv0{};
  float d0 = 0.0f;
  float sums[4] = {0, 0, 0, 0};
  for (int run = 0; run <= 200; ++run) {
    Vec3f nv;
    float d;
    // One failed fit, even of a shifted copy, discards the whole result, including the plane
    // already found in run 0.
    if (!Fit_Plane(P, Q, nv, d)) {
      plane = {0, 0, 0, 0};
      if (splane) *splane = {0, 0, 0, 0};
      return;
    }
    if (run == 0) {
      nv0 = nv;
      d0 = d;
    } else {
      const float delta[4] = {std::fabs(nv[0] - nv0[0]), std::fabs(nv[1] - nv0[1]), std::fabs(nv[2] - nv0[2]),
                              std::fabs(d - d0)};
      for (int q = 0; q < 4; ++q)
        if (delta[q] > tol / 10.0f) sums[q] += delta[q] * delta[q];
    }
    if (run == 200) break;
    float& s1 = Math3D_Perturbation_State[0];
    float& s2 = Math3D_Perturbation_State[1];
    float& s3 = Math3D_Perturbation_State[2];
    for (int i = 0; i < n; ++i) {
      // Each new value feeds the next, so the order h1, h2, h3 matters. From the starting state h1
      // is about 1.084E8, reduced to 8.4E6; that is below 5.0E7, so the first x moves down by
      // 0.001 of its deviation.
      float h1 = (s1 + s2) + s3;
      if (s2 < 5.0E7f) h1 += 1357.0f;
      h1 = Step_Generator(h1);
      P[i][0] = h1 < 5.0E7f ? P0[i][0] - 0.001f * Q[i][0] : P0[i][0] + 0.001f * Q[i][0];
      float h2 = (s2 + s3) + h1;
      if (s3 < 5.0E7f) h2 += 1357.0f;
      h2 = Step_Generator(h2);
      P[i][1] = h2 < 5.0E7f ? P0[i][1] - 0.001f * Q[i][1] : P0[i][1] + 0.001f * Q[i][1];
      float h3 = (s3 + h1) + h2;
      if (h1 < 5.0E7f) h3 += 1357.0f;
      h3 = Step_Generator(h3);
      P[i][2] = h3 < 5.0E7f ? P0[i][2] - 0.001f * Q[i][2] : P0[i][2] + 0.001f * Q[i][2];
      s1 = h1;
      s2 = h2;
      s3 = h3;
    }
  }
  // Fit_Plane returns nv . p = d, while the result is expressed as a x + b y + c z + d = 0, hence
  // the minus sign.
  plane = {nv0[0], nv0[1], nv0[2], -d0};
  if (splane)
    for (int q = 0; q < 4; ++q)
      (*splane)[q] = sums[q] > 1.0E-8f ? std::sqrt(sums[q]) * 70.71068f : 0.0f;
}

}  // namespace gemlat
