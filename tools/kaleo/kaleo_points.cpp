/*
 * Turns cells, observed reflections, electron-diffraction planes and angle sets into Cartesian
 * points of reciprocal space, all kept in the shared state St. Calc_Plane_B_Matrix supplies the
 * frame, and the cell-based builders multiply reflection indices by it. Computed nodes go to
 * Plot_Reflections and Plot_Points; observed reflections, planes and angle sets go to the space
 * arrays, which are cleared and resized before each refill, so one source replaces another. The
 * optional matrix m turns the space points only. Update_Cell_Frames has to run before
 * Set_Generation_Orientation, which combines the axes and the inverse matrix it leaves in St.
 */
#include "tools/kaleo/kaleo_points.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/geometry/rotations.h"
#include "lib/instrument/sxtal_geometry.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/reflections/reflections.h"
#include "tools/kaleo/kaleo_input.h"

namespace kaleo {

Vec3f Mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}
Mat3f Mul(const Mat3f& a, const Mat3f& b) {
  Mat3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
      r[i][j] = s;
    }
  return r;
}

namespace {

Vec3f Column(const Mat3f& m, int j) { return {m[0][j], m[1][j], m[2][j]}; }
float Norm(const Vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
Mat3f Columns(const Vec3f& a, const Vec3f& b, const Vec3f& c) {
  Mat3f m{};
  for (int i = 0; i < 3; ++i) {
    m[i][0] = a[i];
    m[i][1] = b[i];
    m[i][2] = c[i];
  }
  return m;
}
// Limits_XYZ holds the three lower bounds first, then the three upper ones; a point on a bound
// counts as inside.
bool In_Limits(const Vec3f& p) {
  const auto& L = St.Limits_XYZ;
  return L[0] <= p[0] && p[0] <= L[3] && L[1] <= p[1] && p[1] <= L[4] && L[2] <= p[2] && p[2] <= L[5];
}
// Clears the rows as well as sizing them. N_Space_Points is not touched here: the builders set it
// once their rows are filled.
void Size_Space_Arrays(int rows) {
  St.Space_Points.assign(rows, std::array<float, 5>{});
  St.Point_In_Limits.assign(rows, 0);
  St.Space_Hkl.assign(rows, Vec3i{});
  St.N_Space_Rows = rows;
}

void Too_Many_Nodes() {
  Error_Message("Too many reciprocal-lattice nodes within d_min = " + std::to_string(St.D_Min) +
                " angstrom: raise d_min");
  St.Read_Error = true;
}

}  // namespace

// Finds the matrix b that takes indices to Cartesian coordinates, with h1 along x, h2 in the xy
// plane and a third vector on the positive z side. h1 and h2 must be non-zero and not parallel,
// since their lengths and the sine between them are divisors. For a cubic cell with a* = 0.1, h1 =
// (1,0,0) and h2 = (0,1,0) give h3 = (0,0,1) and b = 0.1 times the identity.
void Calc_Plane_B_Matrix(const Vec3f& h1, const Vec3f& h2, const gemlat::Cell_Type& cell, Mat3f& b) {
  const Mat3f& g = cell.GR;
  b = Mat3f{};
  const float l1 = gemlat::Metric_Norm_R(h1, g), l2 = gemlat::Metric_Norm_R(h2, g);
  const float c12 = gemlat::Metric_Scalar_R(h1, h2, g) / (l1 * l2);
  // Rounding can push c12 squared just above 1, which would make the root NaN; hence the cap.
  const float s12 = std::sqrt(1.0f - std::min(1.0f, c12 * c12));
  const Vec3f u1{l1, 0, 0}, u2{l2 * c12, l2 * s12, 0};
  // A side effect of each call: the spot size follows the h1 of the latest call.
  St.Spot_Size = 0.7f * l1;
  static const float cand[16][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1},  {1, 1, 0},   {1, 0, 1},  {0, 1, 1},
                                    {-1, 1, 0}, {-1, 0, 1}, {0, -1, 1}, {1, 1, 1},   {-1, 1, 1}, {1, -1, 1},
                                    {1, 1, -1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  Vec3f h3{};
  float t = 0;
  bool found = false;
  for (const auto& c : cand) {
    const Vec3f cv{c[0], c[1], c[2]};
    t = gemlat::Triple_Product_sp(h1, h2, cv);
    // For integer indices the triple product is a whole number, so 0.1 separates coplanar (0) from
    // independent (1 or more) despite rounding.
    if (t > 0.1f) {
      h3 = cv;
      found = true;
      break;
    }
    if (-t > 0.1f) {
      // A left-handed candidate is negated, so that h1, h2, h3 stay right-handed and agree with
      // the positive z of u3. t keeps its old sign, which is why fabs is taken below.
      h3 = {-cv[0], -cv[1], -cv[2]};
      found = true;
      break;
    }
  }
  if (!found) h3 = {1, -1, -1};
  const float l3 = gemlat::Metric_Norm_R(h3, g);
  const float c13 = gemlat::Metric_Scalar_R(h1, h3, g) / (l1 * l3);
  // The volume spanned by the three vectors, |t| times the reciprocal cell volume, divided by the
  // area of h1 and h2 and by l3: the cosine between h3 and the plane normal.
  const float cz = std::fabs(t) * std::sqrt(gemlat::Determinant3_sp(g)) / (s12 * l1 * l2 * l3);
  // The y component keeps its sign, (c23 - c12 c13) / s12: its positive root alone would
  // mirror the third vector of a cell whose c* leans against b*, and the frame would hold
  // another lattice.
  const float c23 = gemlat::Metric_Scalar_R(h2, h3, g) / (l2 * l3);
  const Vec3f u3{l3 * c13, l3 * (c23 - c12 * c13) / s12, l3 * cz};
  Mat3f h{}, u{};
  for (int j = 0; j < 3; ++j) {
    h[0][j] = h1[j];
    h[1][j] = h2[j];
    h[2][j] = h3[j];
    u[0][j] = u1[j];
    u[1][j] = u2[j];
    u[2][j] = u3[j];
  }
  // With the index vectors as rows of h and their Cartesian images as rows of u, b times each
  // index vector must give its image, so the transpose of b is hinv times u. The swapped
  // subscripts in the loop do that transposition.
  const Mat3f hinv = gemlat::Get_Inverse_Matrix3(h);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += hinv[j][k] * u[k][i];
      b[i][j] = s;
    }
}

void Update_Cell_Frames() {
  Mat3f b1 = St.Orient_B;
  for (int i = 0; i < St.N_Cells && i < 3; ++i) {
    Mat3f b{};
    Calc_Plane_B_Matrix({1, 0, 0}, {0, 1, 0}, St.Cells[i], b);
    Cell_Frame& f = St.Lattice_Axes[i];
    f.v[0] = {0, 0, 0};
    // The columns of b are the images of a*, b* and c*; v[0] is the origin they start from.
    f.v[1] = Column(b, 0);
    f.v[2] = Column(b, 1);
    f.v[3] = Column(b, 2);
    if (i == 0) b1 = b;
  }
  // Stores the inverse for the first cell, not the matrix itself; Set_Generation_Orientation
  // relies on that.
  St.Orient_B = gemlat::Get_Inverse_Matrix3(b1);
  St.Free_Axes = St.Lattice_Axes;
}

// Current axes times the inverse of the first cell's matrix: the transformation from the initial
// frame to the present one. It is the identity while Lattice_Axes is still as Update_Cell_Frames
// left it.
void Set_Generation_Orientation() {
  const Cell_Frame& f = St.Lattice_Axes[0];
  St.Orient_A = Mul(Columns(f.v[1], f.v[2], f.v[3]), St.Orient_B);
}

void Build_Plane_Nodes(const Vec3f& u1, const Vec3f& u2, float d_min) {
  Mat3f b{};
  Calc_Plane_B_Matrix(u1, u2, St.Cells[0], b);
  const float q = 1.0f / d_min;
  const float l1 = gemlat::Metric_Norm_R(u1, St.Cells[0].GR), l2 = gemlat::Metric_Norm_R(u2, St.Cells[0].GR);
  const long long p1 = Nint(q / l1), p2 = Nint(q / l2);
  // The loops below run from -(p+1) to p+1, which is 2p+3 values: with d_min = 1 and l1 = 0.1, p1
  // is 10 and a takes 23 values. This size must change together with the loop bounds. A double
  // lets a huge product be compared with Max_Nodes before it is narrowed to int.
  const double c = (2.0 * p2 + 3) * (2.0 * p1 + 3);
  if (!(d_min > 0) || !(l1 > 0) || !(l2 > 0) || c <= 0) {
    Error_Message("Number of estimated reflections was zero!");
    St.Read_Error = true;
    return;
  }
  if (c > Max_Nodes) return Too_Many_Nodes();
  St.Read_Error = false;
  gemlat::Reset_Reflection_List(St.Plot_Reflections, static_cast<int>(c));
  St.Plot_Points.assign(static_cast<std::size_t>(c), Vec3f{});
  int n = 0;
  for (long long a = -(p1 + 1); a <= p1 + 1; ++a)
    for (long long bb = -(p2 + 1); bb <= p2 + 1; ++bb) {
      // The origin has zero length and therefore no d spacing.
      if (a == 0 && bb == 0) continue;
      Vec3f h{};
      for (int i = 0; i < 3; ++i) h[i] = static_cast<float>(a) * u1[i] + static_cast<float>(bb) * u2[i];
      const float l = gemlat::Metric_Norm_R(h, St.Cells[0].GR);
      if (1.0f / l < d_min) continue;
      gemlat::Reflection_Type& e = St.Plot_Reflections.Reflections[n];
      e.Hkl = {Nint(h[0]), Nint(h[1]), Nint(h[2])};
      // In this list the field receives the spacing d = 1/l.
      e.SinTh_Lda = 1.0f / l;
      St.Plot_Points[n] = Mul(b, h);
      ++n;
    }
  // The arrays were sized for the whole index box; only the first n entries are valid.
  St.Plot_Reflections.Num_Reflections = n;
}

// Fills the plot list with the nodes of the first cell down to St.D_Min, then the space arrays
// with the observed reflections. Both use the same b, so they coincide until m turns the observed
// points.
void Build_Lattice_Points(const Mat3f* m) {
  Mat3f b{};
  Calc_Plane_B_Matrix({1, 0, 0}, {0, 1, 0}, St.Cells[0], b);
  const float q = 1.0f / St.D_Min;
  const Mat3f& g = St.Cells[0].GR;
  const float la = gemlat::Metric_Norm_R(Vec3f{1, 0, 0}, g), lb = gemlat::Metric_Norm_R(Vec3f{0, 1, 0}, g),
              lc = gemlat::Metric_Norm_R(Vec3f{0, 0, 1}, g);
  const long long ma = Nint(q / la), mb = Nint(q / lb), mc = Nint(q / lc);
  const double c = (2.0 * mb + 3) * (2.0 * ma + 3) * (2.0 * mc + 3);
  if (!(la > 0) || !(lb > 0) || !(lc > 0) || c <= 0) {
    Error_Message("Number of estimated reflections was zero!");
    St.Read_Error = true;
    return;
  }
  if (c > Max_Nodes) return Too_Many_Nodes();
  St.Read_Error = false;
  gemlat::Reset_Reflection_List(St.Plot_Reflections, static_cast<int>(c));
  St.Plot_Points.assign(static_cast<std::size_t>(c), Vec3f{});
  int n = 0;
  for (long long h = -(ma + 1); h <= ma + 1; ++h)
    for (long long k = -(mb + 1); k <= mb + 1; ++k)
      for (long long l = -(mc + 1); l <= mc + 1; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const Vec3f v{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
        const float len = gemlat::Metric_Norm_R(v, g);
        if (1.0f / len < St.D_Min) continue;
        gemlat::Reflection_Type& e = St.Plot_Reflections.Reflections[n];
        e.Hkl = {static_cast<int>(h), static_cast<int>(k), static_cast<int>(l)};
        e.SinTh_Lda = len;
        St.Plot_Points[n] = Mul(b, v);
        ++n;
      }
  St.Plot_Reflections.Num_Reflections = n;
  const int kk = St.Obs_Reflections.Num_Reflections;
  // Without observed reflections the space arrays keep their previous content.
  if (kk == 0) return;
  Size_Space_Arrays(kk);
  for (int j = 0; j < kk; ++j) {
    const gemlat::Reflection_Type& e = St.Obs_Reflections.Reflections[j];
    St.Space_Hkl[j] = e.Hkl;
    const Vec3f p = Mul(b, Vec3f{static_cast<float>(e.Hkl[0]), static_cast<float>(e.Hkl[1]),
                                 static_cast<float>(e.Hkl[2])});
    auto& row = St.Space_Points[j];
    row[0] = p[0];
    row[1] = p[1];
    row[2] = p[2];
    // d = 1 / (2 sin(theta)/lambda)
    row[4] = 1.0f / (2.0f * e.SinTh_Lda);
    St.Point_In_Limits[j] = 1;
    // Column 3 carries the value selected by Intensity_Kind: Fobs for 0, Fc for 1, Aux_Real
    // otherwise.
    row[3] = St.Intensity_Kind == 0 ? e.Fobs : St.Intensity_Kind == 1 ? e.Fc : e.Aux_Real;
    if (m) {
      const Vec3f t = Mul(*m, p);
      row[0] = t[0];
      row[1] = t[1];
      row[2] = t[2];
    }
  }
  St.N_Space_Points = kk;
}

// Takes the index range of the observed reflections on each axis and starts each layer at the
// lowest index, but not below 0: a range of -3 to 5 starts at 0, one of 2 to 6 at 2. The fourth
// entry stays 0, and an empty list gives zeros throughout.
void Set_Layer_Bounds() {
  St.Layer = {0, 0, 0, 0};
  St.Layer_Min[3] = St.Layer_Max[3] = 0;
  const int n = St.Obs_Reflections.Num_Reflections;
  if (n <= 0) {
    for (int d = 0; d < 3; ++d) St.Layer_Min[d] = St.Layer_Max[d] = 0;
    return;
  }
  for (int d = 0; d < 3; ++d) {
    int lo = St.Obs_Reflections.Reflections[0].Hkl[d], hi = lo;
    for (int i = 1; i < n; ++i) {
      lo = std::min(lo, St.Obs_Reflections.Reflections[i].Hkl[d]);
      hi = std::max(hi, St.Obs_Reflections.Reflections[i].Hkl[d]);
    }
    St.Layer_Min[d] = lo;
    St.Layer_Max[d] = hi;
    St.Layer[d] = std::max(lo, 0);
  }
}

void Build_ED_Plane_Points(float d_min, const Mat3f* m) {
  const float q = 1.0f / d_min, q2 = q * q;
  double cap_estimate = 0;
  // Node numbers count from 1, so 0 means that the plane has no such node, as for a hidden plane
  // or a basis vector longer than 1/d_min.
  for (ED_Plane_Type& p : St.ED_Planes) p.Node_U1 = p.Node_U2 = 0;
  const int np = std::min(St.N_ED_Planes, Max_ED_Planes);
  for (int k = 0; k < np; ++k) {
    const ED_Plane_Type& p = St.ED_Planes[k];
    if (!p.Visible || !(p.U1_Module > 0) || !(p.U2_Module > 0)) continue;
    cap_estimate += (2.0 * Nint(q / p.U1_Module) + 3) * (2.0 * Nint(q / p.U2_Module) + 3);
  }
  // Clamped before the conversion, so that an enormous estimate still fits the integer and is
  // still seen as too many.
  long long cap = static_cast<long long>(std::min(cap_estimate, double(Max_Nodes) + 1));
  if (cap > Max_Nodes) {
    Too_Many_Nodes();
    // With no rows allowed, the first node found sets full and ends the loops, leaving zero
    // points.
    cap = 0;
  }
  Size_Space_Arrays(static_cast<int>(cap));
  int n = 0;
  bool full = false;
  for (int k = 0; k < np && !full; ++k) {
    ED_Plane_Type& p = St.ED_Planes[k];
    if (!p.Visible || !(p.U1_Module > 0) || !(p.U2_Module > 0)) continue;
    // The same box as in the estimate above: for 1/d_min = 1 and a module of 0.3, m1 is 4, giving
    // the 9 values of 2*3+3. The two formulas and the skip conditions must stay in step, or cap no
    // longer covers the nodes.
    const int m1 = Nint(q / p.U1_Module) + 1, m2 = Nint(q / p.U2_Module) + 1;
    const float c = gemlat::Cosd_sp(p.Angle_U1_U2), s = gemlat::Sind_sp(p.Angle_U1_U2);
    const Mat3f r = gemlat::Calc_Rotation_Matrix_X(p.Ref_Angle, "D");
    for (int a = -m1; a <= m1 && !full; ++a)
      for (int b = -m2; b <= m2; ++b) {
        if (a == 0 && b == 0) continue;
        // In the plane's own frame U1 lies along x. The turn about x by Ref_Angle then tilts the
        // plane while U1 stays on the axis common to all planes.
        const float x = a * p.U1_Module + b * p.U2_Module * c, y = b * p.U2_Module * s;
        if (x * x + y * y > q2) continue;
        if (n + 1 > cap) {
          full = true;
          break;
        }
        ++n;
        if (a == 1 && b == 0) p.Node_U1 = n;
        if (a == 0 && b == 1) p.Node_U2 = n;
        const Vec3f v = Mul(r, Vec3f{x, y, 0});
        auto& row = St.Space_Points[n - 1];
        row[0] = v[0];
        row[1] = v[1];
        row[2] = v[2];
        // Tested before m is applied, so the limits refer to the unturned frame.
        St.Point_In_Limits[n - 1] = In_Limits(v);
        // Marks the plane by its position in the list: nodes of the third plane get 30, even if an
        // earlier plane is hidden.
        row[3] = 10.0f * (k + 1);
        row[4] = 1.0f / std::sqrt(x * x + y * y);
      }
  }
  if (m)
    for (int i = 0; i < n; ++i) {
      auto& row = St.Space_Points[i];
      const Vec3f v = Mul(*m, Vec3f{row[0], row[1], row[2]});
      row[0] = v[0];
      row[1] = v[1];
      row[2] = v[2];
    }
  St.N_Space_Points = n;
  char buf[64];
  std::snprintf(buf, sizeof buf, " => D_min=%8.3f   N_refobs=%6d", d_min, n);
  Console_Line(buf);
}

// Computes the scattering vector of each angle set, writes it back to columns 7 to 9 of the set,
// then copies it to the space arrays. s0 is the incident beam, along y.
void Angles_To_Space_Points(const Mat3f* m) {
  const float lambda = St.Wavelength, dist = St.Det_Sample_Dist;
  const Vec3f s0{0, 1, 0};
  const int n = std::min<int>(St.N_Angle_Sets, static_cast<int>(St.Angle_Sets.size()));
  for (int r = 0; r < n; ++r) {
    auto& f = St.Angle_Sets[r];
    Vec3f z{f[7], f[8], f[9]};
    auto turn_back = [&](const Vec3f& q) {
      const Mat3f g = Mul(Mul(gemlat::Calc_Rotation_Matrix_Z(f[2], "D"), gemlat::Calc_Rotation_Matrix_Y(f[3], "D")),
                          gemlat::Calc_Rotation_Matrix_Z(f[4], "D"));
      Vec3f out{};
      // Multiplies by the transpose of g, which for a rotation is its inverse, so the sample
      // rotation is undone.
      for (int i = 0; i < 3; ++i) out[i] = g[0][i] * q[0] + g[1][i] * q[1] + g[2][i] * q[2];
      return out;
    };
    switch (St.Diff_Geometry) {
      case 0: {
        // The beam is deflected by twice f[2]. With f[2] = 30 and lambda = 1 the difference s - s0
        // has length 1, hence d = 1.
        const Vec3f s = Mul(gemlat::Calc_Rotation_Matrix_Z(2 * f[2], "D"), s0);
        z = turn_back({(s[0] - s0[0]) / lambda, (s[1] - s0[1]) / lambda, (s[2] - s0[2]) / lambda});
        break;
      }
      case 1:
        gemlat::Calc_Z1_From_Angles(lambda, f[0], f[2], f[3], f[4], z);
        break;
      case 2: {
        // The direction from the sample to the detector spot: offsets f[5] and f[6] at distance
        // dist, normalised and then turned by the detector angle f[0].
        const Vec3f d{f[5], dist, f[6]};
        const float nd = Norm(d);
        const Vec3f s = Mul(gemlat::Calc_Rotation_Matrix_Z(f[0], "D"), Vec3f{d[0] / nd, d[1] / nd, d[2] / nd});
        z = turn_back({(s[0] - s0[0]) / lambda, (s[1] - s0[1]) / lambda, (s[2] - s0[2]) / lambda});
        break;
      }
      case 3:
        gemlat::Calc_Z1_Normal_Beam(lambda, f[0], f[2], f[1], z);
        break;
      case 4:
      case 5: {
        const Vec3f d{f[5], dist, f[6]};
        const float nd = Norm(d);
        const Vec3f s = Mul(Mul(gemlat::Calc_Rotation_Matrix_Z(f[0], "D"), gemlat::Calc_Rotation_Matrix_Z(f[1], "D")),
                            Vec3f{d[0] / nd, d[1] / nd, d[2] / nd});
        // No sample rotation is undone here, so the vector stays in the frame of the beam.
        z = {(s[0] - s0[0]) / lambda, (s[1] - s0[1]) / lambda, (s[2] - s0[2]) / lambda};
        break;
      }
      // Other geometries keep the vector already held in columns 7 to 9.
      default:
        break;
    }
    f[7] = z[0];
    f[8] = z[1];
    f[9] = z[2];
  }
  Size_Space_Arrays(n);
  for (int r = 0; r < n; ++r) {
    const auto& f = St.Angle_Sets[r];
    const Vec3f v{f[7], f[8], f[9]};
    auto& row = St.Space_Points[r];
    row[0] = v[0];
    row[1] = v[1];
    row[2] = v[2];
    row[3] = 100.0f;
    St.Point_In_Limits[r] = In_Limits(v);
    row[4] = 1.0f / Norm(v);
    if (m) {
      const Vec3f t = Mul(*m, v);
      row[0] = t[0];
      row[1] = t[1];
      row[2] = t[2];
    }
  }
  St.N_Space_Points = n;
}

}  // namespace kaleo
