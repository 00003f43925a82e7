/*
 * Carries atom positions into another unit cell and sorts them into orbits of a space group.
 * Get_Points_In_New_Cell lists the distinct points of the new cell, and Set_Orbit_Tags can then
 * number their orbits. Get_Similar_Atom_List goes further: it transforms whole orbits, adds
 * old-cell translations when the new cell is larger, splits the result with Tag_Orbits and returns
 * one atom per orbit with its multiplicity and occupancy. Positions are reduced into the cell
 * before they are compared, and both routes need an invertible matrix.
 */
#include "lib/geometry/setting_transform.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// The clamp keeps the value within what int can hold before rounding; halves go away from zero, so
// 2.5 gives 3.
int Nint(float x) { return static_cast<int>(std::lround(std::clamp(x, -1.0e6f, 1.0e6f))); }

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

Vec3f Mat_Vec(const Mat3f& m, const Vec3f& v) {
  Vec3f r;
  for (int i = 0; i < 3; ++i) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return r;
}

// The field width follows the number so that no blank gets into a label: 7 gives "7" and 42 gives
// "42".
std::string Number_Text(int n) {
  if (n < 10) return fortio::Format("(i1)", n);
  if (n < 100) return fortio::Format("(i2)", n);
  return fortio::Format("(i3)", n);
}

// Numbers the orbits of the first count positions in tags.
void Tag_Orbits(const Space_Group_Type& spg, int count, const std::vector<Vec3f>& pos, std::vector<int32_t>& tag) {
  std::fill(tag.begin(), tag.end(), 0);
  int norb = 0;
  const int nops = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operators.size()));
  // The first untagged position opens an orbit, and whatever its operator images reach, up to a
  // lattice vector, joins it. Numbers therefore rise in order of first appearance, as in 1, 2, 1,
  // 3, which Get_Similar_Atom_List depends on. The operators must form the full group up to
  // centring, because images of later members are not followed.
  for (int k = 0; k < count; ++k) {
    if (tag[k] != 0) continue;
    tag[k] = ++norb;
    for (int s = 0; s < nops; ++s) {
      const Vec3f y = Reduce_Modulo_Lattice(Apply_Symop(spg.Operators[s], pos[k]));
      for (int kk = 0; kk < count; ++kk)
        if (tag[kk] == 0 && Is_Lattice_Vector(Sub(pos[kk], y), spg.Lattice_Letter)) tag[kk] = norb;
    }
  }
}

}  // namespace

void Get_Points_In_New_Cell(const Mat3f& m, const Vec3f& origin, const Point_Set_Type& points_in,
                            Point_Set_Type& points_out, int& ifail) {
  ifail = 0;
  Mat3f mi;
  Invert_Matrix3(m, mi, ifail);
  // A singular matrix leaves points_out as it was.
  if (ifail != 0) return;
  int lo[3], hi[3];
  // Rows of m are the new axes in terms of the old, so column c holds their components along old
  // axis c, and the sums are the corners of the new cell. For a column (1, -1, 0) the range is -1
  // to 1; it spans at least 0 to 1.
  for (int c = 0; c < 3; ++c) {
    const float p = m[0][c], q = m[1][c], r = m[2][c];
    lo[c] = 1000;
    hi[c] = -1000;
    for (const float v : {p, q, r, p + q, p + r, q + r, p + q + r}) {
      if (v < static_cast<float>(lo[c])) lo[c] = Nint(std::min(v, 0.0f));
      if (v > static_cast<float>(hi[c])) hi[c] = Nint(std::max(v, 1.0f));
    }
  }
  int count = 0;
  const int n = std::min<int>({points_in.Count, static_cast<int>(points_in.Position.size()),
                               static_cast<int>(points_in.Label.size())});
  for (int i = 0; i < n; ++i)
    for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
      for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
        for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
          const Vec3f d{points_in.Position[i][0] + t1 - origin[0], points_in.Position[i][1] + t2 - origin[1],
                        points_in.Position[i][2] + t3 - origin[2]};
          Vec3f xn;
          // Multiplies by the transposed inverse, because the new axes are rows of m.
          for (int c = 0; c < 3; ++c) xn[c] = d[0] * mi[0][c] + d[1] * mi[1][c] + d[2] * mi[2][c];
          xn = Reduce_Modulo_Lattice(xn);
          bool present = false;
          // Only whole-cell differences count as equal here, so points related by a centring
          // vector are kept apart.
          for (int j = count - 1; j >= 0 && !present; --j)
            present = Is_Lattice_Vector(Sub(points_out.Position[j], xn), "P");
          if (present) continue;
          ++count;
          // The arrays grow but are not shrunk, so entries beyond Count may be left from an
          // earlier call. Reused tags also keep their old values until Set_Orbit_Tags runs.
          if (static_cast<int>(points_out.Position.size()) < count) points_out.Position.resize(count);
          if (static_cast<int>(points_out.Label.size()) < count) points_out.Label.resize(count, std::string(12, ' '));
          if (static_cast<int>(points_out.Tag.size()) < count) points_out.Tag.resize(count, 0);
          points_out.Position[count - 1] = xn;
          // The suffix is the running count over all input points, not per atom: if the third
          // point kept comes from Fe1, it is Fe1_3.
          points_out.Label[count - 1] =
              ftext::Fixed(std::string(ftext::Trim(points_in.Label[i])) + "_" + Number_Text(count), 12);
        }
  points_out.Count = count;
}

void Set_Orbit_Tags(const Space_Group_Type& spg, Point_Set_Type& points) {
  const int n = std::min<int>({points.Count, static_cast<int>(points.Position.size()), static_cast<int>(points.Tag.size())});
  std::fill(points.Tag.begin(), points.Tag.end(), 0);
  Tag_Orbits(spg, n, points.Position, points.Tag);
}

void Get_Similar_Atom_List(const Space_Group_Type& spg, const Atom_Orbit_List_Type& orbits, const Mat3f& m,
                           const Vec3f& origin, Atom_List_Type& a, std::optional<std::string_view> mode, bool debug) {
  // Emptied first, so the early returns for a singular matrix or a bad size leave no atoms behind.
  a = Atom_List_Type();
  Mat3f t = m;
  const bool it = mode && mode->size() >= 2 && (mode->substr(0, 2) == "it" || mode->substr(0, 2) == "IT");
  // The rest of the routine wants the new axes as columns of t, so that old = t * new + origin.
  // Without the "it" mode they are taken to be rows of m and are transposed.
  if (!it)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
  Mat3f ti;
  int ifail = 0;
  Invert_Matrix3(t, ti, ifail);
  if (ifail != 0) {
    Set_Geometry_Error("Inversion Matrix Failed on: Change_Setting_SG");
    return;
  }
  constexpr int kDebug_Unit = 93;
  bool dbg = false;
  if (debug) {
    // A debug file that cannot be opened only turns the listing off; the calculation goes on.
    dbg = units::Open(kDebug_Unit, "similar_debug.lis", {.status = "replace", .action = "write"}) == 0;
    if (dbg) {
      units::Write_Record(kDebug_Unit, "  Debugging SIMILAR calculations  ");
      units::Write(kDebug_Unit, "(a,/)", "  ============================== ");
    }
  }
  auto close_debug = [&] {
    if (dbg) units::Close(kDebug_Unit);
  };
  // The ratio of new to old cell volume. Above 1, one old cell no longer fills the new one, so
  // shifted copies are needed. Doubling the first axis gives w = (1, 1, 1) and seven translations,
  // the zero one being left out.
  const float det = std::fabs(Determinant3_sp(t));
  std::vector<Vec3f> lat;
  if (det > 1.0001f) {
    int w[3];
    for (int c = 0; c < 3; ++c) {
      const float big = std::max({std::fabs(t[0][c]), std::fabs(t[1][c]), std::fabs(t[2][c])});
      w[c] = std::max(Nint(big) - 1, 1);
    }
    for (int i = 0; i <= w[0]; ++i)
      for (int j = 0; j <= w[1]; ++j)
        for (int k = 0; k <= w[2]; ++k)
          if (i || j || k) lat.push_back({static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
  }
  const int nentries = std::min<int>(orbits.N_Atoms, static_cast<int>(orbits.Orbits.size()));
  int mmax = 0;
  for (int e = 0; e < nentries; ++e) mmax = std::max(mmax, orbits.Orbits[e].Mult);
  // Upper limit on positions per entry: a largest multiplicity of 8 and a ratio of 2 allow 32. The
  // product with the entry count is formed in 64 bits so that the size test itself cannot
  // overflow.
  const int nmax = static_cast<int>(2.0f * static_cast<float>(mmax) * det);
  const long long ntot = static_cast<long long>(nentries) * nmax;
  if (ntot <= 0 || ntot > 50000000LL) {
    Set_Geometry_Error(" Error allocating PL for " + fortio::Format("(i8)", nmax) + " values");
    close_debug();
    return;
  }
  struct Out { std::string label; Vec3f x; };
  std::vector<Out> work;
  std::vector<Vec3f> pl;
  std::vector<int32_t> tag;
  auto debug_line = [&](int np, const std::string& base, const Vec3f& old, const Vec3f& now) {
    if (dbg)
      units::Write(kDebug_Unit, "(i4,2(a,3f8.4),a)", np, "  Atom: " + ftext::Fixed(base, 12) + " at (", old,
                   ") trasform to (", now, ")");
  };
  const char* letters = "?abcdefghijklmnopqrstuvwxyz";
  for (int e = 0; e < nentries; ++e) {
    const Atom_Orbit_Type& o = orbits.Orbits[e];
    const int mult = std::min<int>(o.Mult, static_cast<int>(std::min(o.Labels.size(), o.Xyz.size())));
    std::string base = mult > 0 ? std::string(ftext::Trim(o.Labels[0])) : std::string();
    // An orbit label such as Fe1_1 goes back to the atom name Fe1.
    const std::size_t us = base.find('_');
    if (us != std::string::npos) base = base.substr(0, us);
    base = ftext::Fixed(base, 12);
    pl.clear();
    for (int j = 0; j < mult; ++j) {
      const Vec3f x = Mat_Vec(ti, Sub(o.Xyz[j], origin));
      pl.push_back(x);
      debug_line(static_cast<int>(pl.size()), base, o.Xyz[j], x);
      pl.back() = Reduce_Modulo_Lattice(x);
    }
    if (det > 1.0f && mult > 0 && !lat.empty()) {
      bool full = false;
      for (int j = 0; j < mult && !full; ++j)
        for (const Vec3f& l : lat) {
          const Vec3f y = Reduce_Modulo_Lattice(
              Mat_Vec(ti, Vec3f{o.Xyz[j][0] + l[0] - origin[0], o.Xyz[j][1] + l[1] - origin[1],
                                o.Xyz[j][2] + l[2] - origin[2]}));
          bool seen = false;
          for (const Vec3f& q : pl)
            seen = seen || std::fabs(q[0] - y[0]) + std::fabs(q[1] - y[1]) + std::fabs(q[2] - y[2]) < 0.002f;
          if (seen) continue;
          pl.push_back(y);
          debug_line(static_cast<int>(pl.size()), base, o.Xyz[j], y);
          // The list starts below nmax, since the ratio exceeds 1 here, and grows by one, so the
          // equality test cannot be stepped over.
          if (static_cast<int>(pl.size()) == nmax) {
            full = true;
            break;
          }
        }
    }
    const int np = static_cast<int>(pl.size());
    work.push_back({base, np > 0 ? pl[0] : Vec3f{}});
    tag.assign(np, 0);
    Tag_Orbits(spg, np, pl, tag);
    // pl[0] has already stood for orbit 1. As tags rise in order of first appearance, the test is
    // true just at the first member of each further orbit, giving Fe1, Fe1a, Fe1b. The letters
    // start again at a after z, and the "?" at index 0 is not used.
    int orb = 1, cc = 1;
    for (int k = 1; k < np; ++k) {
      if (orb < tag[k]) {
        work.push_back({std::string(ftext::Trim(base)) + letters[cc], pl[k]});
        ++cc;
        ++orb;
        if (cc > 26) cc = 1;
      }
    }
  }
  int status = 0;
  Allocate_Atom_List(static_cast<int>(work.size()), a, &status);
  if (status != 0) {
    if (dbg) units::Write(kDebug_Unit, "(a,i4,a)", "  Error on Allocate_Atom_List for ", static_cast<int>(work.size()), " atoms");
    close_debug();
    return;
  }
  for (std::size_t k = 0; k < work.size(); ++k) {
    Atom_Type& at = a.Atoms[k];
    at.Label = ftext::Fixed(work[k].label, 20);
    at.X = work[k].x;
    int mult = 0;
    std::vector<Vec3f> orb;
    Get_Orbit(at.X, spg, mult, orb);
    at.Mult = mult;
    // Occupancy here is the site's share of the general multiplicity: 4 positions in a group of 16
    // give 0.25. It is computed from the symmetry, not carried over from the input orbits.
    at.Occ = spg.Multiplicity > 0 ? static_cast<float>(mult) / static_cast<float>(spg.Multiplicity) : 0.0f;
  }
  close_debug();
}

}  // namespace gemlat
