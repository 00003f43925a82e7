/*
 * Searches small integer vectors of a lattice and classifies its cell parameters. The two-fold
 * axis search works on the Cartesian columns and volume of the cell, the perpendicular basis on
 * its metric tensors and lengths, so the cell must have been filled before either is called. The
 * crystal family needs the lengths and angles alone, and reports failure through the shared
 * metrics error, whereas the basis search uses its ok argument.
 */
#include "lib/cell/lattice_axes.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "lib/cell/cell_maths.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace cell_maths;

void Get_Twofold_Axes(const Cell_Type& cell, float tolerance, Twofold_Axes_List_Type& axes) {
  axes = Twofold_Axes_List_Type{};
  for (int r = 0; r < 3; ++r) {
    axes.Cart_A[r] = cell.Cr_Orth_cel[r][0];
    axes.Cart_B[r] = cell.Cr_Orth_cel[r][1];
    axes.Cart_C[r] = cell.Cr_Orth_cel[r][2];
  }
  const Vec3f &a = axes.Cart_A, &b = axes.Cart_B, &c = axes.Cart_C;
  const float v = cell.Direct_Volume;
  Vec3f as = Cross_Product_sp(b, c), bs = Cross_Product_sp(c, a), cs = Cross_Product_sp(a, b);
  for (int r = 0; r < 3; ++r) {
    as[r] /= v;
    bs[r] /= v;
    cs[r] /= v;
  }
  // A row and its negative are one direction, so the first index need not be negative. Rows such
  // as [0 1 0] and [0 -1 0] both remain; the parallel test below keeps one of them.
  static const int first[3] = {2, 1, 0};
  static const int range[5] = {2, 1, 0, -1, -2};
  std::vector<Vec3i> rows;
  for (int u1 : first)
    for (int u2 : range)
      for (int u3 : range) {
        const Vec3i u{u1, u2, u3};
        if (Is_Co_Prime(u.data(), 3, 2)) rows.push_back(u);
      }

  struct Found {
    Vec3f cart;
    Vec3i row, normal;
    int dot;
    float dev, len;
  };
  std::vector<Found> found;
  // The cross product of two rows is tested for zero by one dot product with this vector. For
  // components from -2 to 2 the result is 0 only for parallel rows; a wider range would need the
  // numbers checked again.
  const Vec3i probe{17, 41, 71};
  bool full = false;
  for (const Vec3i& u : rows) {
    if (full) break;
    for (const Vec3i& h : rows) {
      const int dot = std::abs(u[0] * h[0] + u[1] * h[1] + u[2] * h[2]);
      if (dot != 1 && dot != 2) continue;
      Vec3f uc, hc;
      for (int r = 0; r < 3; ++r) {
        uc[r] = u[0] * a[r] + u[1] * b[r] + u[2] * c[r];
        hc[r] = h[0] * as[r] + h[1] * bs[r] + h[2] * cs[r];
      }
      // The bases are dual, so u.h equals the Cartesian dot product uc.hc. Cross product over dot
      // product is the tangent of the angle between row and normal, and the lengths cancel.
      const float dev = Atand_sp(Norm(Cross_Product_sp(uc, hc)) / static_cast<float>(dot));
      if (!(dev <= tolerance)) continue;
      bool parallel = false;
      for (const Found& f : found) {
        const Vec3i x{u[1] * f.row[2] - u[2] * f.row[1], u[2] * f.row[0] - u[0] * f.row[2],
                      u[0] * f.row[1] - u[1] * f.row[0]};
        if (probe[0] * x[0] + probe[1] * x[1] + probe[2] * x[2] == 0) {
          parallel = true;
          break;
        }
      }
      if (parallel) continue;
      found.push_back({uc, u, h, dot, dev, Norm(uc)});
      if (static_cast<int>(found.size()) == kMax_Twofold_Axes) full = true;
      break;  // the row is listed once, with the first plane that qualified
    }
  }

  std::vector<float> lengths;
  for (const Found& f : found) lengths.push_back(f.len);
  std::vector<int> order;
  Sort_Real(lengths.data(), static_cast<int>(lengths.size()), order);
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Sort_Real numbers its entries from 1, hence the shift.
    const Found& f = found[order[i] - 1];
    axes.Cart_Axis[i] = f.cart;
    axes.Direct_Row[i] = f.row;
    axes.Recip_Normal[i] = f.normal;
    axes.Dot_Index[i] = f.dot;
    axes.Deviation[i] = f.dev;
    axes.Axis_Length[i] = f.len;
  }
  axes.N_Axes = static_cast<int32_t>(found.size());
  axes.Tolerance = tolerance;
}

namespace {

// Nearest integer, halves away from zero.
int Nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace

void Get_Perpendicular_Basis(float limit, Vec3i zone_axis, const Cell_Type& cell, Zone_Basis_Type& basis,
                             bool& ok, bool direct) {
  basis.Zone_Tag = 0;
  basis.Zone_Axis = zone_axis;
  ok = false;
  int m = 0, k = 0;
  // k is the largest component of the zone axis, the first one on a tie. The search runs over the
  // other two indices and solves for this one. A null axis gives m = 0, which leaves nothing to
  // search, and ok stays false.
  for (int i = 0; i < 3; ++i)
    if (std::abs(zone_axis[i]) > m) {
      m = std::abs(zone_axis[i]);
      k = i;
    }
  const int p = k == 0 ? 1 : 0;
  const int q = k == 2 ? 1 : 2;
  Vec3i w = zone_axis;
  if (w[k] < 0)
    for (int& x : w) x = -x;
  const Mat3f& g = direct ? cell.GD : cell.GR;
  const float bound = direct ? limit * limit : 1.0f / (limit * limit);
  const float lp = cell.Lengths[p], lq = cell.Lengths[q];
  // Index range that the length limit allows, cut at 3 * m. In reciprocal space, a limit of 5 and
  // a length of 20 give 5, cut to 3 when m is 1.
  const int np = std::min(3 * m, direct ? Nint(limit / lp + 1.0f) : Nint(lp / limit + 1.0f));
  const int nq = std::min(3 * m, direct ? Nint(limit / lq + 1.0f) : Nint(lq / limit + 1.0f));

  // Start values that the first qualifying vectors replace. The counters c1 and c2, not the
  // vectors, tell whether that happened, so the basis has a meaning only when ok is true.
  Vec3i b1{71, 121, 113}, b2{117, 91, -111};
  float q1 = 100000.0f, q2 = 100000.0f;
  int c1 = 0, c2 = 0;
  for (int i = np; i >= -np; --i)
    for (int j = nq; j >= -nq; --j) {
      if (i == 0 && j == 0) continue;
      // Solves x.w = 0 for x[k] and keeps integer solutions. For w = (1, 1, 2) the pair 1, 1 gives
      // (1, 1, -1), while 1, 0 would need -1/2 and is dropped.
      const int s = -(i * w[p] + j * w[q]);
      if (w[k] == 0 || s % w[k] != 0) continue;
      Vec3i x;
      x[p] = i;
      x[q] = j;
      x[k] = s / w[k];
      float qq = 0.0f;
      for (int r = 0; r < 3; ++r)
        for (int t = 0; t < 3; ++t) qq += static_cast<float>(x[r]) * g[r][t] * static_cast<float>(x[t]);
      if (qq < 1.0e-20f || qq > bound) continue;
      // The former shortest vector becomes the second one unless x is parallel to it. The first
      // find pushes down a start value, which is why c2 rises only when c1 was already positive.
      if (qq < q1) {
        if (!Is_Co_Linear_I(x.data(), b1.data(), 3)) {
          b2 = b1;
          q2 = q1;
          if (c1 > 0) ++c2;
        }
        b1 = x;
        q1 = qq;
        ++c1;
      } else if (qq < q2 && !Is_Co_Linear_I(x.data(), b1.data(), 3)) {
        b2 = x;
        q2 = qq;
        ++c2;
      }
    }
  ok = c1 > 0 && c2 > 0;
  auto normalise = [](Vec3i v) {
    int neg = 0, zero = 0;
    for (int x : v) {
      if (x < 0) ++neg;
      if (x == 0) ++zero;
    }
    // Of x and -x this picks the one with fewer minus signs: (-1, -1, 1) becomes (1, 1, -1) and
    // (0, -1, 0) becomes (0, 1, 0), but (0, -1, 1) stays.
    if (neg >= 2 || (neg == 1 && zero == 2))
      for (int& x : v) x = -x;
    return v;
  };
  basis.Basis_1 = normalise(b1);
  basis.Basis_2 = normalise(b2);
}

void Get_Crystal_Family(const Cell_Type& cell, std::string& family, std::string& symbol, std::string& system) {
  family.assign(family.size(), ' ');
  symbol.assign(symbol.size(), ' ');
  system.assign(system.size(), ' ');
  const float tol = 1.0e-4f;
  auto eq = [tol](float x, float y) { return std::fabs(x - y) <= tol; };
  const float a = cell.Lengths[0], b = cell.Lengths[1], c = cell.Lengths[2];
  const float al = cell.Angles[0], be = cell.Angles[1], ga = cell.Angles[2];
  // Counts the values equal to a, and to alpha, including themselves: 1, 2 or 3.
  const int n_len = 1 + eq(b, a) + eq(c, a);
  const int n_ang = 1 + eq(be, al) + eq(ga, al);
  const char* f = nullptr;
  const char* s = nullptr;
  const char* y = nullptr;
  if (n_ang == 1) {
    f = "Triclinic", s = "a", y = "Triclinic";
  } else if (n_ang == 2) {
    if (eq(be, al)) {
      if (eq(ga, 120.0f)) {
        if (eq(b, a)) f = "Hexagonal", s = "h", y = "Hexagonal";
      } else {
        f = "Monoclinic", s = "m", y = "Monoclinic";
      }
    } else if (eq(al, 90.0f)) {
      f = "Monoclinic", s = "m", y = "Monoclinic";
    }
  } else if (eq(al, 90.0f)) {
    // Two equal lengths mean tetragonal only when they are a and b; with a = c and a different b
    // no family is chosen and the error below is set.
    if (n_len == 1)
      f = "Orthorhombic", s = "o", y = "Orthorhombic";
    else if (n_len == 2 && eq(b, a))
      f = "Tetragonal", s = "t", y = "Tetragonal";
    else if (n_len == 3)
      f = "Cubic", s = "c", y = "Cubic";
  } else if (n_len == 3) {
    // Equal lengths with equal angles other than 90 describe a rhombohedral cell, which belongs to
    // the hexagonal family but the trigonal system.
    f = "Hexagonal", s = "h", y = "Trigonal";
  }
  if (!f) {
    Set_Metrics_Error(" Error obtaining Crystal Familiy");
    return;
  }
  // A text of the caller's length is filled to that length; an empty text takes the name.
  auto put = [](std::string& dst, const char* text) {
    if (dst.empty())
      dst = text;
    else
      ftext::Assign(dst, text);
  };
  put(family, f);
  put(symbol, s);
  put(system, y);
}

}  // namespace gemlat
