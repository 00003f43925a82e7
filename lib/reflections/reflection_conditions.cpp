/*
 * Decides which catalogued reflection conditions a space group obeys and prints the matching
 * catalogue lines. The integral, glide-plane and screw-axis listings each turn free indices into
 * reflections that break a condition, and Holds accepts the condition when the group makes them
 * all absent. The glide listing first filters its conditions by crystal system; the screw listing
 * also searches the symmetry operators for an axis that explains the condition. Lines leave
 * through a Sink, which either writes to a unit or collects them in memory. Condition lines read a
 * shared text table, so it has to be filled before a listing runs.
 */
#include "lib/reflections/reflection_conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

#include "lib/reflections/reflections.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

std::array<std::string, NUM_REFLECTION_CONDITIONS> Reflection_Condition_Texts;
// Set by Ensure_Loaded once the table is filled. Load_Reflection_Condition_Texts does not touch
// it, so after a direct call the next Ensure_Loaded fills the table again with the same texts.
bool Reflection_Condition_Texts_Loaded = false;

void Load_Reflection_Condition_Texts() {
  // The position of a text is its condition number less one. The rule order in Integral, the
  // numbers in Glide and the offset in Screw_Axis_Of all rely on it, so a line put in or moved
  // here shifts them all.
  static const char* const texts[NUM_REFLECTION_CONDITIONS] = {
    "(h k l)    h+k=2n : xy0 centred face (C)",
    "(h k l)    k+l=2n : 0yz centred face (A)",
    "(h k l)    h+l=2n : x0z centred face (B)",
    "(h k l)  h+k+l=2n : body centred (I)",
    "(h k l)  h,k,l same parity: all-face centred (F)",
    "(h k l) -h+k+l=3n : rhombohedrally centred (R)",
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)",
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)",
  };
  for (int i = 0; i < NUM_REFLECTION_CONDITIONS; ++i) Reflection_Condition_Texts[i] = ftext::Fixed(texts[i], 80);
}

namespace {

using Sink = std::function<void(const std::string&)>;

void Ensure_Loaded() {
  if (!Reflection_Condition_Texts_Loaded) {
    Load_Reflection_Condition_Texts();
    Reflection_Condition_Texts_Loaded = true;
  }
}

// Compared with 0 and not with 1 because the remainder takes the sign of x: -3 % 2 is -1, which is
// still odd.
bool Odd(int x) { return x % 2 != 0; }
bool Not_Multiple(int x, int n) { return x % n != 0; }

// All probes of a zone or row: the free indices run over -6..6; the map turns them into
// the reflection and tells whether it breaks the condition.
using Probe = std::function<bool(int a, int b, int c, Vec3i& hkl)>;

// Counts the reflections the probe reports as breaking the condition and how many of those the
// group makes absent. One breaking reflection that is present is enough to refute the condition.
bool Holds(const Space_Group_Type& g, int free, const Probe& probe) {
  int total = 0, absent = 0;
  // An index that is not free gets the range 0..0, so its loop runs once. Two free indices give 13
  // * 13 = 169 probes, three give 2197.
  const int nb = free >= 2 ? 6 : 0, nc = free >= 3 ? 6 : 0;
  for (int a = -6; a <= 6; ++a)
    for (int b = -nb; b <= nb; ++b)
      for (int c = -nc; c <= nc; ++c) {
        Vec3i h;
        if (!probe(a, b, c, h)) continue;
        // The origin is kept out of both counts, whatever the probe says of it.
        if (h == Vec3i{0, 0, 0}) continue;
        ++total;
        if (Is_Hkl_Absent(h, g)) ++absent;
      }
  // Without total > 0, a probe that never reports a breaking reflection would pass as 0 == 0 and
  // list a condition that was not tested.
  return total > 0 && absent == total;
}

// Compares only as many leading characters as the name has, so trailing blanks in the stored
// system do not matter. The case of the letters does.
bool System_Is(const Space_Group_Type& g, const char* name) {
  const std::string n(name);
  return ftext::Fixed(g.CrystalSys, n.size()) == n;
}
bool Mono_Ortho_Tetra_Cubic(const Space_Group_Type& g) {
  return System_Is(g, "Monoclinic") || System_Is(g, "Orthorhombic") || System_Is(g, "Tetragonal") ||
         System_Is(g, "Cubic");
}
bool Ortho_Cubic(const Space_Group_Type& g) { return System_Is(g, "Orthorhombic") || System_Is(g, "Cubic"); }
bool Tetra_Cubic(const Space_Group_Type& g) { return System_Is(g, "Tetragonal") || System_Is(g, "Cubic"); }
bool Hexagonal_Family(const Space_Group_Type& g) { return !g.Bravais_Symbol.empty() && g.Bravais_Symbol[0] == 'h'; }
// Cutting to three characters lets 6/mmm pass along with 6/m, so both hexagonal Laue classes are
// accepted, while the trigonal ones are not.
bool Laue_6m(const Space_Group_Type& g) { return ftext::Fixed(g.Laue_Class, 3) == "6/m"; }

// Puts out four lines: a blank one, the title, the underline and a blank one. The underline length
// is given by the caller, so a changed title needs its number changed too.
void Heading(const Sink& out, const char* literal, int dashes) {
  out("  ");
  out(std::string(" ") + literal);
  out(" " + std::string(dashes, '-'));
  out("  ");
}

// k counts from 1, as in the catalogue. The width of 2 keeps the texts aligned: condition 7 starts
// with \"# 7: \" and condition 12 with \"#12: \".
void Condition_Line(const Sink& out, int k) {
  char num[8];
  std::snprintf(num, sizeof num, "%2d", k);
  out("     #" + std::string(num) + ": " + Reflection_Condition_Texts[k - 1]);
}

// Tries all six centring conditions on general reflections, whatever the crystal system. Several
// can hold together: an F lattice lists 1, 2, 3 and 5, since an odd h+k, k+l or h+l already means
// mixed parity.
void Integral(const Space_Group_Type& g, const Sink& out) {
  Heading(out, " >>> Integral reflections conditions for centred lattices:", 58);
  // Each rule returns true for a reflection that breaks its condition. The rule at index k belongs
  // to condition k + 1, so the order must follow the first six texts.
  const std::function<bool(const Vec3i&)> rules[6] = {
      [](const Vec3i& h) { return Odd(h[0] + h[1]); },
      [](const Vec3i& h) { return Odd(h[1] + h[2]); },
      [](const Vec3i& h) { return Odd(h[0] + h[2]); },
      [](const Vec3i& h) { return Odd(h[0] + h[1] + h[2]); },
      [](const Vec3i& h) {
        // Both parities have to be tested: (2 0 0) is all even and (1 1 1) all odd, so neither
        // breaks the condition, while (1 0 0) is mixed and does.
        const bool all_even = !Odd(h[0]) && !Odd(h[1]) && !Odd(h[2]);
        const bool all_odd = Odd(h[0]) && Odd(h[1]) && Odd(h[2]);
        return !all_even && !all_odd;
      },
      [](const Vec3i& h) { return Not_Multiple(-h[0] + h[1] + h[2], 3); }};
  bool any = false;
  for (int k = 0; k < 6; ++k) {
    const auto& rule = rules[k];
    if (Holds(g, 3, [&rule](int a, int b, int c, Vec3i& h) {
          h = {a, b, c};
          return rule(h);
        })) {
      Condition_Line(out, k + 1);
      any = true;
    }
  }
  if (!any) out("      =====>>> no general reflection condition");
}

// One zonal condition: map builds the reflection from the two free indices, breaks is applied to
// that reflection and not to the free indices, and guard tells for which groups the condition is
// tried.
struct Zonal {
  int number;
  std::function<Vec3i(int, int)> map;
  std::function<bool(const Vec3i&)> breaks;
  std::function<bool(const Space_Group_Type&)> guard;
};

// Goes through the zones in table order, which is also the order of printing, and leaves each
// verdict to Holds with two free indices.
void Glide(const Space_Group_Type& g, const Sink& out) {
  Heading(out, " >>> Zonal reflections conditions for glide planes:", 51);
  auto always = [](const Space_Group_Type&) { return true; };
  auto okl = [](int a, int b) { return Vec3i{0, a, b}; };
  auto h0l = [](int a, int b) { return Vec3i{a, 0, b}; };
  auto hk0 = [](int a, int b) { return Vec3i{a, b, 0}; };
  auto hhl = [](int a, int b) { return Vec3i{a, a, b}; };
  auto hml = [](int a, int b) { return Vec3i{a, -a, b}; };
  auto hkk = [](int a, int b) { return Vec3i{a, b, b}; };
  auto hkmk = [](int a, int b) { return Vec3i{a, b, -b}; };
  auto hkh = [](int a, int b) { return Vec3i{a, b, a}; };
  // The first index is -a, so condition 39 uses -2 * h[0] to get back 2a: a = 1, b = 2 gives (-1 2
  // 1), and 2 + 2 = 4 satisfies it.
  auto mhkh = [](int a, int b) { return Vec3i{-a, b, a}; };
  auto K = [](const Vec3i& h) { return Odd(h[1]); };
  auto L = [](const Vec3i& h) { return Odd(h[2]); };
  auto H = [](const Vec3i& h) { return Odd(h[0]); };
  // Entries 19-24 drop the redundant third index of the four-index texts, -(h+k): (h -h 0 l)
  // becomes (h -h l). Some zones occur twice under different guards, so a tetragonal group with
  // l=2n on (h h l) prints both 28 and 25. A 4n rule also implies the 2n rule on the same sum: if
  // condition 10 holds, so does 9, because an odd k+l is no multiple of 4.
  const std::vector<Zonal> zones = {
      {7, okl, K, Mono_Ortho_Tetra_Cubic},
      {8, okl, L, Mono_Ortho_Tetra_Cubic},
      {9, okl, [](const Vec3i& h) { return Odd(h[1] + h[2]); }, Mono_Ortho_Tetra_Cubic},
      {10, okl, [](const Vec3i& h) { return Not_Multiple(h[1] + h[2], 4); }, Ortho_Cubic},
      {11, h0l, H, Mono_Ortho_Tetra_Cubic},
      {12, h0l, L, Mono_Ortho_Tetra_Cubic},
      {13, h0l, [](const Vec3i& h) { return Odd(h[0] + h[2]); }, Mono_Ortho_Tetra_Cubic},
      {14, h0l, [](const Vec3i& h) { return Not_Multiple(h[0] + h[2], 4); }, Ortho_Cubic},
      {15, hk0, H, Mono_Ortho_Tetra_Cubic},
      {16, hk0, K, Mono_Ortho_Tetra_Cubic},
      {17, hk0, [](const Vec3i& h) { return Odd(h[0] + h[1]); }, Mono_Ortho_Tetra_Cubic},
      {18, hk0, [](const Vec3i& h) { return Not_Multiple(h[0] + h[1], 4); }, Ortho_Cubic},
      {19, hml, L, Hexagonal_Family},
      {20, okl, L, Hexagonal_Family},
      {21, [](int a, int b) { return Vec3i{-a, 0, b}; }, L, Hexagonal_Family},
      {22, hhl, L, Hexagonal_Family},
      {23, [](int a, int b) { return Vec3i{-2 * a, a, b}; }, L, Hexagonal_Family},
      {24, [](int a, int b) { return Vec3i{a, -2 * a, b}; }, L, Hexagonal_Family},
      {25, hhl, L, always},
      {26, hkk, H, always},
      {27, hkh, K, always},
      {28, hhl, L, Tetra_Cubic},
      {29, hhl, [](const Vec3i& h) { return Not_Multiple(2 * h[0] + h[2], 4); }, Tetra_Cubic},
      {30, hml, L, Tetra_Cubic},
      {31, hml, [](const Vec3i& h) { return Not_Multiple(2 * h[0] + h[2], 4); }, Tetra_Cubic},
      {32, hkk, H, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {33, hkk, [](const Vec3i& h) { return Not_Multiple(2 * h[1] + h[0], 4); }, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {34, hkmk, H, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {35, hkmk, [](const Vec3i& h) { return Not_Multiple(2 * h[1] + h[0], 4); }, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {36, hkh, K, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {37, hkh, [](const Vec3i& h) { return Not_Multiple(2 * h[0] + h[1], 4); }, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {38, mhkh, K, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
      {39, mhkh, [](const Vec3i& h) { return Not_Multiple(-2 * h[0] + h[1], 4); }, [](const Space_Group_Type& s) { return System_Is(s, "Cubic"); }},
  };
  bool any = false;
  for (const Zonal& z : zones) {
    if (!z.guard(g)) continue;
    const auto& map = z.map;
    const auto& breaks = z.breaks;
    if (Holds(g, 2, [&](int a, int b, int, Vec3i& h) {
          h = map(a, b);
          return breaks(h);
        })) {
      Condition_Line(out, z.number);
      any = true;
    }
  }
  if (!any) out("      =====>>> no zonal reflection condition");
}

// Integer arithmetic keeps the result exact, so the test for a proper rotation can compare with 1.
// The handedness test uses only the sign.
int Det(const Mat3i& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

// Whether the group has a screw axis n_m along cell axis `axis` (0 a, 1 b, 2 c): a proper
// rotation by +360/n degrees about that axis (in any operator, centring copies included)
// whose intrinsic translation, the sum of t, R t, ..., R^(n-1) t over n, is m/n along it.
// A mirror or glide plane that holds the axis leaves it in place too, but is no rotation.
bool Has_Screw_Axis(const Space_Group_Type& g, int axis, int n, int m) {
  // The smaller of the two counts bounds the loop, so a Multiplicity larger than the operator list
  // cannot lead past its end.
  const int count = std::min<int>(g.Multiplicity, static_cast<int>(g.Operators.size()));
  for (int k = 0; k < count; ++k) {
    const Sym_Oper_Type& o = g.Operators[k];
    bool fixed = true;   // R leaves the axis where it is
    // Column `axis` of R is the image of that axis, so it has to be the unit vector itself. A
    // twofold axis along b, diag(-1, 1, -1), passes for axis 1 and fails for axis 2, where the
    // entry is -1.
    for (int i = 0; i < 3; ++i) fixed = fixed && o.Rot[i][axis] == (i == axis ? 1 : 0);
    if (!fixed || Det(o.Rot) != 1) continue;
    // The inverse of a 4_1 rotation carries the translation 3/4, so without a test of the sense a
    // 4_1 axis would also be reported as 4_3. A twofold rotation must skip the test: it takes u to
    // -u along with at most a part along the axis, the determinant is 0, and every 2_1 would be
    // refused.
    if (n > 2) {
      // The sense: e, u and R u right-handed for u the next cell axis (the cell axes are).
      const int a2 = (axis + 1) % 3;
      // The columns are e, u and R u. For a fourfold rotation about c that takes a to b they are
      // c, a, b with determinant +1; its inverse takes a to -b and gives -1.
      Mat3i c{};
      for (int i = 0; i < 3; ++i) {
        c[i][0] = i == axis ? 1 : 0;
        c[i][1] = i == a2 ? 1 : 0;
        c[i][2] = o.Rot[i][a2];
      }
      // A determinant of 0 is refused as well: the identity and twofold rotations end here when a
      // higher order is asked for.
      if (Det(c) <= 0) continue;
    }
    // The order of the rotation, and the translation of its n-th power.
    Mat3i p = o.Rot;
    Vec3f tau = o.Tr;
    int order = 1;
    const Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Multiplies by R until the identity is reached. The limit ends the loop for a matrix that
    // does not get there; order is then 7 and matches none of the orders in the screw table.
    while (p != one && order < 7) {
      Vec3f next{};
      // One step of tau = t + R tau. It goes into a separate vector because each component still
      // needs all the old ones. For 4_1 along c with t = 1/4, the component along c grows 1/4,
      // 1/2, 3/4, 1.
      for (int i = 0; i < 3; ++i) next[i] = o.Tr[i] + o.Rot[i][0] * tau[0] + o.Rot[i][1] * tau[1] + o.Rot[i][2] * tau[2];
      tau = next;
      Mat3i q{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q[i][j] = o.Rot[i][0] * p[0][j] + o.Rot[i][1] * p[1][j] + o.Rot[i][2] * p[2][j];
      p = q;
      ++order;
    }
    // The order has to be exactly n. A sixfold operator does not count as the 2_1 or 3_1 found
    // among its powers; those are matched through their own operators.
    if (order != n) continue;
    const float want = static_cast<float>(m) / static_cast<float>(n);
    float f = tau[axis] / static_cast<float>(n) - want;
    // Whole cell translations are taken off, so a 4_3 stored with t = -1/4 still matches: -0.25 -
    // 0.75 = -1, which rounds away to 0. A plain twofold axis keeps a remainder of one half and is
    // refused.
    f -= std::round(f);
    if (std::fabs(f) < 1.0e-3f) return true;
  }
  return false;
}

// The screw axis of each serial condition 40-58: the cell axis, the order n and the
// translation m/n; the modulus of its row condition is the denominator of m/n.
struct Screw_Of_Condition {
  int axis, n, m;
};
// Takes conditions 40 to 58 only; the 19 rows follow the catalogue order, so 52 reads row 12, the
// 6_3 axis along c.
Screw_Of_Condition Screw_Axis_Of(int condition) {
  static const Screw_Of_Condition table[] = {
      {0, 2, 1}, {0, 4, 2}, {0, 4, 1}, {0, 4, 3}, {1, 2, 1}, {1, 4, 2}, {1, 4, 1}, {1, 4, 3}, {2, 2, 1}, {2, 4, 2},
      {2, 4, 1}, {2, 4, 3}, {2, 6, 3}, {2, 3, 1}, {2, 3, 2}, {2, 6, 2}, {2, 6, 4}, {2, 6, 1}, {2, 6, 5}};
  return table[condition - 40];
}
// Reduces m/n before taking the denominator: 4_2 gives 4 / 2 = 2, 6_4 gives 6 / 2 = 3 and 4_3
// stays at 4.
int Row_Modulus(const Screw_Of_Condition& a) { return a.n / std::gcd(a.n, a.m); }

void Screw(const Space_Group_Type& g, const Sink& out) {
  Heading(out, " >>> Serial reflections conditions for screw axes:", 51);
  bool any = false;
  auto row = [&](int axis, int n) {   // (h,0,0), (0,k,0) or (0,0,l) with the index not a multiple of n
    return Holds(g, 1, [axis, n](int a, int, int, Vec3i& h) {
      h = {0, 0, 0};
      h[axis] = a;
      return Not_Multiple(a, n);
    });
  };
  // A row condition is written with the screw axes of the group that cause it: first those
  // of the conditions of its crystal system, else any screw axis of that translation along
  // the row (the 2_1 that 6_1 cubed is). A condition the group has without such an axis
  // (the 00l of P 1 21/c 1, from its c glide; the centring) is said to come from those.
  auto emit = [&](std::initializer_list<int> numbers) {
    // Becomes true once a line naming a screw axis is printed, and so turns off both fallbacks
    // below.
    bool axis = false;
    for (int k : numbers) {
      const Screw_Of_Condition a = Screw_Axis_Of(k);
      if (!Has_Screw_Axis(g, a.axis, a.n, a.m)) continue;
      Condition_Line(out, k);
      axis = true;
    }
    // The first number stands for the whole list: it sets the row and modulus of the wider search
    // and the text of the last resort. The list must therefore not be empty, and its members must
    // share row and modulus.
    const Screw_Of_Condition first = Screw_Axis_Of(*numbers.begin());
    // Runs only while no axis has been named and stops at the first match. In P 61 the row l=2n
    // asks for 52, finds no 6_3, and prints 48 for the 2_1 axis.
    for (int k = 40; k <= 58 && !axis; ++k) {
      const Screw_Of_Condition a = Screw_Axis_Of(k);
      if (a.axis != first.axis || Row_Modulus(a) != Row_Modulus(first) || !Has_Screw_Axis(g, a.axis, a.n, a.m)) continue;
      Condition_Line(out, k);
      axis = true;
    }
    if (!axis) {
      const int k = *numbers.begin();
      // Only the part up to the colon, such as \"(0 0 l)      l=2n :\", is kept, because the rest
      // would name a screw axis the group does not have.
      const std::string& text = Reflection_Condition_Texts[k - 1];
      char num[8];
      std::snprintf(num, sizeof num, "%2d", k);
      out("     #" + std::string(num) + ": " +
          ftext::Fixed(text.substr(0, text.find(':') + 1) + " no screw axis: from the glide planes or the centring", 80));
    }
    // Set for the last resort too: the condition holds even where no screw axis causes it, so the
    // closing \"no serial\" line must not appear.
    any = true;
  };
  const bool cubic = System_Is(g, "Cubic");
  // The crystal system is tested before the row, so the index loop is skipped for groups the
  // condition does not concern. Cubic groups may have fourfold axes along a, hence the extra 4_2
  // candidate.
  if (Mono_Ortho_Tetra_Cubic(g) && row(0, 2)) cubic ? emit({40, 41}) : emit({40});
  if (cubic && row(0, 4)) emit({42, 43});
  if (Mono_Ortho_Tetra_Cubic(g) && row(1, 2)) cubic ? emit({44, 45}) : emit({44});
  if (cubic && row(1, 4)) emit({46, 47});
  // A row with l=4n passes here as well, since odd l is absent in it. P 41 therefore prints 48,
  // its squared axis being 2_1, and then 50 from the modulus 4 test.
  if (Mono_Ortho_Tetra_Cubic(g) && row(2, 2)) {
    if (cubic) emit({48, 49});
    else if (System_Is(g, "Tetragonal")) emit({49});
    else emit({48});
  }
  if (Tetra_Cubic(g) && row(2, 4)) emit({50, 51});
  if (Hexagonal_Family(g)) {
    if (row(2, 2)) emit({52});
    if (row(2, 3)) {
      // Sixfold axes are offered only for the 6/m and 6/mmm classes; other groups of the family
      // are matched with 3_1 and 3_2 alone.
      if (Laue_6m(g)) emit({53, 54, 55, 56});
      else emit({53, 54});
    }
    if (Laue_6m(g) && row(2, 6)) emit({57, 58});
  }
  if (!any) out("      =====>>> no serial reflection condition");
}

void All_Listings(const Space_Group_Type& g, const Sink& out) {
  Integral(g, out);
  Glide(g, out);
  Screw(g, out);
}

Sink Unit_Sink(int unit) {
  return [unit](const std::string& line) { units::Write_Record(unit, line); };
}

}  // namespace

void List_Reflection_Conditions(const Space_Group_Type& group, std::optional<int> unit) {
  // Comes before the test of the unit, so a call without a unit still fills the text table.
  Ensure_Loaded();
  if (!unit) return;
  All_Listings(group, Unit_Sink(*unit));
}

void Write_Integral_Conditions(const Space_Group_Type& group, std::optional<int> unit) {
  if (unit) Integral(group, Unit_Sink(*unit));
}
void Write_Glide_Plane_Conditions(const Space_Group_Type& group, std::optional<int> unit) {
  if (unit) Glide(group, Unit_Sink(*unit));
}
void Write_Screw_Axis_Conditions(const Space_Group_Type& group, std::optional<int> unit) {
  if (unit) Screw(group, Unit_Sink(*unit));
}

void Write_Reflection_Conditions(const Space_Group_Type& group, int& count, std::vector<std::string>& lines) {
  count = 0;
  // Blanks each element but keeps its length, which decides below how a line is stored. Elements
  // beyond the last stored line stay blank this way.
  for (std::string& l : lines) l.assign(l.size(), ' ');
  Ensure_Loaded();
  // The listings are collected in memory, line by line as a file would hold them.
  std::vector<std::string> produced;
  // The probes and listings run in full even if the array is short; only the copying below stops
  // early.
  All_Listings(group, [&produced](const std::string& line) { produced.push_back(line); });
  for (const std::string& line : produced) {
    if (count >= static_cast<int>(lines.size())) break;
    // A line is held to 132 characters before the padding is trimmed. The blank lines around
    // headings become empty texts here, yet they still take an element and count.
    const std::string text(ftext::Trim(ftext::Fixed(line, 132)));
    std::string& slot = lines[count];
    // An element of length 0 is still empty after the blanking, while a sized one holds blanks, so
    // this test tells the two ways of storing apart.
    if (slot.empty())
      slot = text;
    else
      ftext::Assign(slot, text);
    ++count;
  }
}

}  // namespace gemlat
