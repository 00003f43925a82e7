/*
 * Turns a flat list of magnetic operators into a structured group, working in place on the record.
 * The list is sorted and the identity put in slot 0; pure translations are then split by time
 * reversal into centring and anti-centring vectors, and operators that follow from others are
 * flagged. What remains is the reduced set, from which the whole list is built again in a fixed
 * block order. The order of steps matters: later loops skip index 0, and an earlier operator wins
 * over its later equivalents. A failure is reported through the magnetic error state and can leave
 * the record partly changed.
 */
#include "lib/magnetic/magnetic_completion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_support.h"
#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

using namespace magnetic_detail;

// index is 0 both for an integral v and for no match, so test the return value first. With
// centring[0] = (0.5, 0.5, 0), v = (0.5, 0.5, 1) differs by (0, 0, -1) and gives index 1.
bool Is_Centring_Vector(const Vec3f& v, std::span<const Vec3f> centring, int n, int& index) {
  index = 0;
  if (Is_Integer_Vector(std::span<const float>(v))) return true;
  if (n > static_cast<int>(centring.size())) n = static_cast<int>(centring.size());
  for (int i = 0; i < n; ++i) {
    const Vec3f d = Sub(centring[i], v);
    if (Is_Integer_Vector(std::span<const float>(d))) {
      index = i + 1;
      return true;
    }
  }
  return false;
}

namespace {

// Tests for zero itself, not zero modulo the lattice: (1, 0, 0) fails here though
// Is_Integer_Vector accepts it.
bool Zero(const Vec3f& t) { return Abs_Sum(t) < 0.0001f; }

Mat3i Neg(const Mat3i& a) {
  Mat3i r = a;
  for (auto& row : r)
    for (int& x : row) x = -x;
  return r;
}

}  // namespace

void Complete_Magnetic_Group(Magnetic_Space_Group_Type& g) {
  // Capped by the shortest of the four parallel lists, so an index below n is valid in each.
  const int n = std::min<int>(g.Multip, static_cast<int>(std::min({g.Sym_Ops.size(), g.Msym_Ops.size(),
                                                                     g.Symop_Text.size(), g.Msymop_Text.size()})));
  g.Magnetic_Kind = 1;
  if (n < 1) {
    Set_Magnetic_Error("The identity operator is not provided in the mCIF file");
    return;
  }
  // Sort by the size of the translations.
  {
    std::vector<float> key(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) key[i] = Abs_Sum(g.Sym_Ops[i].Tr);
    std::vector<int> idx(static_cast<std::size_t>(n));
    // idx holds 1-based positions, hence the - 1 in perm. All four lists take the same
    // permutation, so that entry i still describes one operator.
    Sort_Real(key, n, idx);
    auto perm = [&](auto& list) {
      auto old = list;
      for (int k = 0; k < n; ++k) list[k] = old[idx[k] - 1];
    };
    perm(g.Sym_Ops);
    perm(g.Msym_Ops);
    perm(g.Symop_Text);
    perm(g.Msymop_Text);
  }
  // Copies dest over i and leaves dest as it was; the caller must have saved or no longer need
  // entry i, and must then fill dest itself.
  auto swap_in = [&](int i, int dest) {
    g.Sym_Ops[i] = g.Sym_Ops[dest];
    g.Msym_Ops[i] = g.Msym_Ops[dest];
    g.Symop_Text[i] = g.Symop_Text[dest];
    g.Msymop_Text[i] = g.Msymop_Text[dest];
  };
  // The identity is the operator 1 without time reversal: in a grey group 1' has the same
  // rotation and translation.
  auto identity = [&](int i) {
    return g.Sym_Ops[i].Rot == Identity3 && Zero(g.Sym_Ops[i].Tr) && g.Msym_Ops[i].Phase > 0.0f;
  };
  if (!identity(0)) {
    int found = -1;
    for (int i = 1; i < n && found < 0; ++i)
      if (identity(i)) found = i;
    if (found < 0) {
      Set_Magnetic_Error("The identity operator is not provided in the mCIF file");
      return;
    }
    swap_in(found, 0);
    g.Sym_Ops[0] = {Identity3, {0, 0, 0}};
    g.Msym_Ops[0] = {Identity3, 1.0f};
    g.Symop_Text[0] = ftext::Fixed("x,y,z", 40);
    g.Msymop_Text[0] = ftext::Fixed("mx,my,mz", 40);
  }
  if (n >= 2) {
    // -1' at the origin goes to slot 1, so it is met before other time-reversed inversions when
    // equivalents are dropped.
    for (int i = 1; i < n; ++i)
      if (g.Sym_Ops[i].Rot == Minus_Identity3 && Zero(g.Sym_Ops[i].Tr) && g.Msym_Ops[i].Phase < 0.0f) {
        swap_in(i, 1);
        g.Sym_Ops[1] = {Minus_Identity3, {0, 0, 0}};
        g.Msym_Ops[1] = {Minus_Identity3, -1.0f};
        g.Symop_Text[1] = ftext::Fixed("-x,-y,-z", 40);
        g.Msymop_Text[1] = ftext::Fixed("-mx,-my,-mz", 40);
        break;
      }
  }
  Reset_Magnetic_Error();

  std::vector<char> red(static_cast<std::size_t>(n), 0);
  std::vector<Vec3f> cen, anti;
  for (int i = 1; i < n; ++i) {
    const int nu = Nint(g.Msym_Ops[i].Phase);
    if (nu < 0) g.Magnetic_Kind = 3;
    // A pure translation goes to one of the two vector lists and out of the reduced set.
    if (g.Sym_Ops[i].Rot == Identity3) {
      (nu == 1 ? cen : anti).push_back(g.Sym_Ops[i].Tr);
      red[i] = 1;
    }
  }
  // The zero vector counts as a lattice translation: one listed centring vector gives Num_Lat = 2.
  g.Num_Lat = static_cast<int>(cen.size()) + 1;
  g.Latt.assign(1, Vec3f{0, 0, 0});
  g.Latt.insert(g.Latt.end(), cen.begin(), cen.end());
  g.Num_aLat = 0;
  g.aLatt.clear();
  // A grey group holds 1' itself: an anti-translation that is a lattice vector.
  const bool grey = std::any_of(anti.begin(), anti.end(),
                                [](const Vec3f& a) { return Is_Integer_Vector(std::span<const float>(a)); });
  if (!anti.empty()) {
    // Overrides the 1 or 3 found so far, since anti-translations decide the type by themselves.
    g.Magnetic_Kind = grey ? 2 : 4;
    g.aLatt = anti;
    g.Num_aLat = static_cast<int>(anti.size());
  }
  const int nc = static_cast<int>(cen.size()), na = static_cast<int>(anti.size());
  std::vector<int> P, Q;
  for (int i = 1; i < n; ++i)
    if (g.Sym_Ops[i].Rot == Minus_Identity3) (Nint(g.Msym_Ops[i].Phase) == 1 ? P : Q).push_back(i);
  int centre = -1;
  bool at_origin = false;
  for (int i : P)
    if (Zero(g.Sym_Ops[i].Tr)) {
      centre = i;
      at_origin = true;
      red[i] = 1;
      break;
    }
  if (centre < 0 && !P.empty()) centre = P[0];
  int idx = 0;
  for (int i : Q)
    if (!Zero(g.Sym_Ops[i].Tr) &&
        (Is_Centring_Vector(g.Sym_Ops[i].Tr, cen, nc, idx) || Is_Centring_Vector(g.Sym_Ops[i].Tr, anti, na, idx)))
      red[i] = 1;
  // In a grey group -1' at the origin is the centre times 1'.
  if (grey && at_origin)
    for (int i : Q)
      if (Zero(g.Sym_Ops[i].Tr)) red[i] = 1;
  // Only the later operator of an equivalent pair is flagged, so one representative survives.
  for (int i = 1; i < n - 1; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (red[j]) continue;
      if (g.Sym_Ops[j].Rot == g.Sym_Ops[i].Rot) {
        const Vec3f d = Sub(g.Sym_Ops[j].Tr, g.Sym_Ops[i].Tr);
        if (Is_Centring_Vector(d, cen, nc, idx) || Is_Centring_Vector(d, anti, na, idx)) {
          red[j] = 1;
          continue;
        }
      }
      if (at_origin && g.Sym_Ops[j].Rot == Neg(g.Sym_Ops[i].Rot)) {
        // The centre times (R, t) is (-R, -t), so j is redundant when the two translations add up
        // to a lattice vector: (0, 0.5, 0.5) twice gives d = (0, -1, -1).
        const Vec3f d = Sub(Sub(g.Sym_Ops[centre].Tr, g.Sym_Ops[j].Tr), g.Sym_Ops[i].Tr);
        const int ni = Nint(g.Msym_Ops[i].Phase), nj = Nint(g.Msym_Ops[j].Phase);
        if (nj == ni ? Is_Centring_Vector(d, cen, nc, idx) : Is_Centring_Vector(d, anti, na, idx)) red[j] = 1;
      }
    }
  std::vector<int> reduced;
  for (int i = 0; i < n; ++i)
    if (!red[i]) reduced.push_back(i);
  const int m = static_cast<int>(reduced.size());
  const int f = at_origin ? 2 : 1;
  // Each reduced operator must appear once per translation and once more per centre at the origin.
  // With one anti-translation, no centring, such a centre and m = 2, this is 2 * 2 * 2 = 8.
  const long long expected = static_cast<long long>(na + 1 + nc) * f * m;
  if (expected != n) {
    Set_Magnetic_Error(" Warning! Multip=" + fortio::Format("(i4)", n) + " Calculated Multip: " +
                       fortio::Format("(i4)", static_cast<int>(std::min<long long>(expected, 99999))));
    return;
  }
  {
    // Only the operators are compacted; the texts no longer match them until the last loop.
    std::vector<Sym_Oper_Type> so;
    std::vector<Magnetic_Symop_Type> mo;
    for (int i : reduced) so.push_back(g.Sym_Ops[i]), mo.push_back(g.Msym_Ops[i]);
    for (int k = 0; k < m; ++k) g.Sym_Ops[k] = so[k], g.Msym_Ops[k] = mo[k];
  }
  g.Num_Ops = m;
  int count = m;
  if (at_origin) {
    g.Centred = 2;
    g.Centre_Text = ftext::Fixed("Centric (-1 at origin)", 80);
    for (int k = 0; k < m; ++k) {
      const Vec3f& t = g.Sym_Ops[k].Tr;
      // The slots up to 2 * m exist because expected equals n. Moments are axial vectors, so
      // inversion leaves the magnetic part unchanged.
      g.Sym_Ops[m + k] = {Neg(g.Sym_Ops[k].Rot), Reduce_Modulo_Lattice(Vec3f{-t[0], -t[1], -t[2]})};
      g.Msym_Ops[m + k] = g.Msym_Ops[k];
    }
    count = 2 * m;
  } else if (centre >= 0) {
    g.Centred = 0;
    g.Centre_Text = ftext::Fixed("Centric (-1 not at origin)", 80);
    const Vec3f& t = g.Sym_Ops[centre].Tr;
    g.Centre_Coord = {0.5f * t[0], 0.5f * t[1], 0.5f * t[2]};
  } else {
    g.Centred = 1;
    g.Centre_Text = ftext::Fixed("Acentric", 80);
  }
  const int C = count;
  int ng = C;
  for (const Vec3f& a : anti)
    for (int k = 0; k < C && ng < n; ++k, ++ng) {
      g.Sym_Ops[ng] = {g.Sym_Ops[k].Rot, Reduce_Modulo_Lattice(Add(g.Sym_Ops[k].Tr, a))};
      // The magnetic rotation already contains the time-reversal sign, so it changes together with
      // Phase.
      g.Msym_Ops[ng] = {Neg(g.Msym_Ops[k].Rot), -g.Msym_Ops[k].Phase};
    }
  for (const Vec3f& c : cen)
    for (int k = 0; k < C && ng < n; ++k, ++ng) {
      g.Sym_Ops[ng] = {g.Sym_Ops[k].Rot, Reduce_Modulo_Lattice(Add(g.Sym_Ops[k].Tr, c))};
      g.Msym_Ops[ng] = g.Msym_Ops[k];
    }
  if (ng != n) {
    Set_Magnetic_Error(" => Problem! the multiplicity " + fortio::Format("(i3)", n) +
                       " has not been recovered, value of ng=" + fortio::Format("(i3)", ng));
    return;
  }
  for (int i = 0; i < n; ++i) Set_Operator_Texts(g, i, true);
}

}  // namespace gemlat
