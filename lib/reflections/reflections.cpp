/*
 * Applies the symmetry operators of a space group or magnetic group to reflection indices, to
 * settle absences, equivalence, multiplicity and rotated phases, and derives sin(theta)/lambda and
 * plane normals from the reciprocal metric. Indices are row vectors placed to the left of a
 * rotation; whole indices compare exactly and real ones within 2e-4, with overloads that let the
 * same templates serve both. Multiplicities and lists of equivalents keep the distinct images
 * under the reduced operators, while absence tests run over the full multiplicity, since a further
 * operator can add an absence through its translation. The error flag and message are the only
 * module state.
 */
#include "lib/reflections/reflections.h"

#include <climits>
#include <cstdint>
#include <cmath>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// Write_Reflection_List sets this flag but does not clear it on success, so call
// Reset_Reflections_Error first when the flag is to tell about one call.
bool Reflections_Error = false;
std::string Reflections_Error_Message(150, ' ');

void Reset_Reflections_Error() {
  Reflections_Error = false;
  Reflections_Error_Message.assign(150, ' ');
}

int Nint_F(float x) {
  if (!std::isfinite(x)) return 0;
  // The rounding and both limit tests are done in double because INT_MAX has no exact float value,
  // and the clamps come first because casting an out-of-range value to int is undefined. 2.5 gives
  // 3 and -2.5 gives -3.
  const double r = std::round(static_cast<double>(x));   // halves away from zero
  if (r > INT_MAX) return INT_MAX;
  if (r < INT_MIN) return INT_MIN;
  return static_cast<int>(r);
}

namespace {

// Component j sums over the rows of column j, so this is h R and not R h. For r =
// {{0,-1,0},{1,-1,0},{0,0,1}} and h = (1,0,0) the result is (0,-1,0); the product on the other
// side would give (0,1,0).
inline Vec3i Row_Times(const Vec3i& h, const Mat3i& r) {
  return {h[0] * r[0][0] + h[1] * r[1][0] + h[2] * r[2][0], h[0] * r[0][1] + h[1] * r[1][1] + h[2] * r[2][1],
          h[0] * r[0][2] + h[1] * r[1][2] + h[2] * r[2][2]};
}
inline Vec3f Row_Times(const Vec3f& h, const Mat3i& r) {
  Vec3f k{};
  for (int j = 0; j < 3; ++j)
    k[j] = h[0] * static_cast<float>(r[0][j]) + h[1] * static_cast<float>(r[1][j]) +
           h[2] * static_cast<float>(r[2][j]);
  return k;
}
inline float Dot(const Vec3i& h, const Vec3f& t) {
  return static_cast<float>(h[0]) * t[0] + static_cast<float>(h[1]) * t[1] + static_cast<float>(h[2]) * t[2];
}
inline float Dot(const Vec3f& h, const Vec3f& t) { return h[0] * t[0] + h[1] * t[1] + h[2] * t[2]; }
inline Vec3i Neg(const Vec3i& v) { return {-v[0], -v[1], -v[2]}; }
inline Vec3f Neg(const Vec3f& v) { return {-v[0], -v[1], -v[2]}; }
inline bool Same(const Vec3i& a, const Vec3i& b) { return a == b; }
// Equality within a tolerance is not transitive, so real images are compared with those already
// kept, one by one, and never hashed.
inline bool Same(const Vec3f& a, const Vec3f& b) { return Is_Same_Vector(a, b); }
// The tolerance absorbs translations stored as rounded fractions: 3 x 0.3333 = 0.9999 still counts
// as whole, while 0.5 does not.
inline bool Not_Integer(float x) { return std::fabs(x - static_cast<float>(Nint_F(x))) > 2e-4f; }

// The smaller of the declared count and the stored length, so that loops over the operators cannot
// run past the vector.
int Reduced_Count(const Space_Group_Type& g) {
  return std::min<int>(g.Num_Reduced_Ops, static_cast<int>(g.Operators.size()));
}
int All_Count(const Space_Group_Type& g) {
  return std::min<int>(g.Multiplicity, static_cast<int>(g.Operators.size()));
}

// Distinct images of h under the reduced set, h first; opposites merged when asked.
template <class V>
int Distinct_Images(const V& h, const std::vector<Sym_Oper_Type>& ops, int nops, bool merge_opposites,
                    std::vector<V>* out) {
  // Up to 64 images stay on the stack, so the usual count needs no allocation.
  V local[64];
  std::vector<V> big;
  V* kept = local;
  if (nops > 64) {
    big.resize(nops);
    kept = big.data();
  }
  int c = 1;
  kept[0] = h;
  // Operator 0 is never applied: h itself stands for its image, which requires the identity to
  // come first in the list.
  for (int i = 1; i < nops; ++i) {
    const V v = Row_Times(h, ops[i].Rot);
    bool repeat = false;
    for (int j = 0; j < c && !repeat; ++j)
      repeat = Same(v, kept[j]) || (merge_opposites && Same(v, Neg(kept[j])));
    if (!repeat) kept[c++] = v;
  }
  if (out) out->assign(kept, kept + c);
  return c;
}

// The count of Distinct_Images for whole indices: h and its images, each taken to one
// representative of its pair {v, -v} when opposites merge, are entered in a small hash
// table, and the distinct entries counted. Equality up to sign is an equivalence, so the
// count is that of the list Distinct_Images keeps.
int Count_Distinct_Images(const Vec3i& h, const std::vector<Sym_Oper_Type>& ops, int nops, bool merge_opposites) {
  constexpr int kSlots = 256;   // more than twice the largest reduced set
  // a few images are compared directly
  if (nops <= 1) return 1;
  // Above half the slot count the direct comparison takes over. The table is therefore never more
  // than half full, and the probe below always ends at a match or a free slot.
  if (nops <= 8 || nops > kSlots / 2)
    return Distinct_Images(h, ops, nops, merge_opposites, static_cast<std::vector<Vec3i>*>(nullptr));
  Vec3i slot[kSlots];
  bool used[kSlots] = {};
  int c = 0;
  auto enter = [&](Vec3i v) {
    // The representative has its first non-zero index positive: (-1,2,0) is entered as (1,-2,0),
    // the same entry as its opposite.
    if (merge_opposites && (v[0] < 0 || (v[0] == 0 && (v[1] < 0 || (v[1] == 0 && v[2] < 0))))) v = Neg(v);
    // Unsigned arithmetic lets negative indices and large products wrap without undefined
    // behaviour.
    std::uint32_t k = static_cast<std::uint32_t>(v[0]) * 0x9E3779B1u ^ static_cast<std::uint32_t>(v[1]) * 0x85EBCA77u ^
                      static_cast<std::uint32_t>(v[2]) * 0xC2B2AE3Du;
    // The slot is taken from the low bits, so the high bits are folded into them first. A
    // collision costs only extra probes, because slots are compared by their full indices.
    k ^= k >> 15;
    for (std::uint32_t s = k % kSlots;; s = (s + 1) % kSlots) {
      if (!used[s]) {
        used[s] = true;
        slot[s] = v;
        ++c;
        return;
      }
      if (slot[s] == v) return;
    }
  };
  enter(h);
  for (int i = 1; i < nops; ++i) enter(Row_Times(h, ops[i].Rot));
  return c;
}
int Count_Distinct_Images(const Vec3f& h, const std::vector<Sym_Oper_Type>& ops, int nops, bool merge_opposites) {
  return Distinct_Images(h, ops, nops, merge_opposites, static_cast<std::vector<Vec3f>*>(nullptr));
}

// With Friedel's law or a centre, pairs {v,-v} are counted and doubled; otherwise single images
// are counted. For the identity and a twofold axis along the third direction, (1,0,0) gives one
// pair, hence 2, and also 2 as single images; (0,0,1) gives 2 with the law and 1 without it.
template <class V>
int Multiplicity_Of(const V& h, const Space_Group_Type& g, bool friedel) {
  const int nops = Reduced_Count(g);
  if (nops < 1) return friedel || g.Centred != 1 ? 2 : 1;
  if (friedel || g.Centred != 1) return 2 * Count_Distinct_Images(h, g.Operators, nops, true);
  // Acentric without Friedel's law: the images under the rotations alone.
  return Count_Distinct_Images(h, g.Operators, nops, false);
}

template <class V>
void Equivalents_Of(const V& h, const Space_Group_Type& g, bool friedel, int& n, std::vector<V>& list) {
  const int nops = std::max(Reduced_Count(g), 1);
  // The list never shrinks. It has room for each image and its opposite, and entries from n
  // onwards are zero, so callers must go by n and not by size().
  list.assign(std::max<std::size_t>(list.size(), 2 * static_cast<std::size_t>(nops)), V{});
  std::vector<V> kept;
  std::vector<Sym_Oper_Type> ops(g.Operators.begin(), g.Operators.begin() + Reduced_Count(g));
  // Without operators the identity stands in, so that h is still listed.
  if (ops.empty()) ops.push_back(Sym_Oper_Type{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}});
  if (friedel) {
    const int c = Distinct_Images(h, ops, nops, true, &kept);
    for (int j = 0; j < c; ++j) {
      list[j] = kept[j];
      // The second half mirrors the first: entry c + j is the opposite of entry j.
      list[c + j] = Neg(kept[j]);
    }
    n = 2 * c;
    return;
  }
  int c = Distinct_Images(h, ops, nops, false, &kept);
  if (g.Centred == 2) {
    // The inverted half: the opposites that are not images already.
    const int c0 = c;
    // The bound is the count before the loop, because kept grows inside it. Comparing with the
    // grown list also keeps the added opposites distinct from one another.
    for (int j = 0; j < c0; ++j) {
      const V m = Neg(kept[j]);
      bool repeat = false;
      for (int i = 0; i < c && !repeat; ++i) repeat = Same(m, kept[i]);
      if (!repeat) {
        kept.push_back(m);
        ++c;
      }
    }
  }
  for (int j = 0; j < c; ++j) list[j] = kept[j];
  n = c;
}

// The phase, in degrees from 0 to 360, of the reflection op takes hkl to, from its phase at hkl.
template <class V>
float Rotated_Phase(const V& hkl, float phase, const Sym_Oper_Type& op) {
  // The phase term uses the indices before rotation: (0,0,1) with a translation of 0.5 along the
  // third axis gives 0.5, half a turn.
  const double ht = static_cast<double>(hkl[0]) * op.Tr[0] + static_cast<double>(hkl[1]) * op.Tr[1] +
                    static_cast<double>(hkl[2]) * op.Tr[2];
  return static_cast<float>(std::fmod(static_cast<double>(phase) - 360.0 * ht + 3600.0, 360.0));
}

}  // namespace

namespace {

// Whether op leaves h invariant with a phase term that is not a whole turn. A zero
// translation gives every invariant reflection a zero phase term, so such an operator is
// passed over before its rotation; the rotation is compared a component at a time.
inline bool Makes_Absent(const Vec3i& h, const Sym_Oper_Type& op) {
  // For a twofold screw axis with translation (0,0,0.5), (0,0,3) is unchanged by the rotation and
  // has h.t = 1.5, so it is absent; (0,0,2) has 1.0 and is kept. A pure centring translation works
  // alike, with the identity leaving every h unchanged.
  const Vec3f& t = op.Tr;
  if (t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f) return false;
  const Mat3i& r = op.Rot;
  if (h[0] * r[0][0] + h[1] * r[1][0] + h[2] * r[2][0] != h[0]) return false;
  if (h[0] * r[0][1] + h[1] * r[1][1] + h[2] * r[2][1] != h[1]) return false;
  if (h[0] * r[0][2] + h[1] * r[1][2] + h[2] * r[2][2] != h[2]) return false;
  return Not_Integer(Dot(h, t));
}

}  // namespace

bool Is_Hkl_Absent(const Vec3i& hkl, std::span<const Sym_Oper_Type> ops) {
  for (const Sym_Oper_Type& op : ops)
    if (Makes_Absent(hkl, op)) return true;
  return false;
}

bool Is_Hkl_Absent(const Vec3i& hkl, const Space_Group_Type& group) {
  return Is_Hkl_Absent(hkl, std::span<const Sym_Oper_Type>(group.Operators.data(), All_Count(group)));
}

// Picks the operators that can make a whole-index reflection absent, for the span overload of
// Is_Hkl_Absent. Components of 0, 1 or -1 give a whole h.t for whole h, so dropping those
// operators does not alter the answer. This does not hold for real indices, where h.t can be
// fractional even with a unit translation.
std::vector<Sym_Oper_Type> Absence_Operators(const Space_Group_Type& group) {
  std::vector<Sym_Oper_Type> ops;
  const int n = All_Count(group);
  for (int i = 0; i < n; ++i) {
    const Sym_Oper_Type& op = group.Operators[i];
    bool whole = true;
    for (float t : op.Tr) whole = whole && (t == 0.0f || t == 1.0f || t == -1.0f);
    if (!whole) ops.push_back(op);
  }
  return ops;
}

int Get_Hkl_Multiplicity(const Vec3i& hkl, const Space_Group_Type& group, bool friedel) {
  return Multiplicity_Of(hkl, group, friedel);
}

void Calc_Hkl_Rotated_Phase(const Vec3i& hkl, float phase, const Sym_Oper_Type& op, Vec3i& hkl_rot,
                            float& phase_rot) {
  phase_rot = Rotated_Phase(hkl, phase, op);   // before hkl_rot, which may be hkl itself
  hkl_rot = Row_Times(hkl, op.Rot);
}

void Calc_Real_Hkl_Rotated_Phase(const Vec3f& hkl, float phase, const Sym_Oper_Type& op, Vec3f& hkl_rot,
                                 float& phase_rot) {
  phase_rot = Rotated_Phase(hkl, phase, op);   // before hkl_rot, which may be hkl itself
  hkl_rot = Row_Times(hkl, op.Rot);
}

void Reset_Reflection_List(Reflection_List_Type& list, const int* n) {
  // The list is cleared before *n is read, so n must not point at the list's own Num_Reflections.
  list = Reflection_List_Type{};
  if (!n) return;
  list.Num_Reflections = *n;
  if (*n > 0) list.Reflections.assign(*n, Reflection_Type{});
}

// A null kind gives the X-ray heading without the two leading blank lines. The match is exact:
// only "NUC" and "nuc" select neutrons, and any other spelling, "Nuc" included, gives the X-ray
// heading.
void Write_Reflection_List(const Reflection_List_Type& list, int unit, const std::string_view* kind) {
  if (!kind) {
    units::Write_Record(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    units::Write_Record(unit, "    " + std::string(49, '='));
  } else {
    units::Write_Record(unit, "");
    units::Write_Record(unit, "");
    if (*kind == "NUC" || *kind == "nuc") {
      units::Write_Record(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
      units::Write_Record(unit, "    " + std::string(51, '='));
    } else {
      units::Write_Record(unit, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
      units::Write_Record(unit, "    " + std::string(49, '='));
    }
  }
  units::Write_Record(unit, "");
  units::Write_Record(unit, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
  units::Write_Record(unit, "");
  int n = list.Num_Reflections;
  // A count larger than the storage raises the module error, but the stored records are still
  // printed.
  if (n > static_cast<int>(list.Reflections.size())) {
    n = static_cast<int>(list.Reflections.size());
    Reflections_Error = true;
    ftext::Assign(Reflections_Error_Message, " Reflection list holds fewer reflections than its count");
  }
  for (int i = 0; i < n; ++i) {
    const Reflection_Type& r = list.Reflections[i];
    units::Write(unit, "(3i4,i5,5f12.5)", r.Hkl[0], r.Hkl[1], r.Hkl[2], r.Mult, r.SinTh_Lda, r.Fobs, r.SFobs,
                 r.Fc, r.Fobs - r.Fc);
  }
  units::Write_Record(unit, " ");
  units::Write_Record(unit, " ");
  units::Write(unit, "(a,i6)", " => Number of Reflections: ", list.Num_Reflections);
  Vec3i mx = {INT_MIN, INT_MIN, INT_MIN}, mn = {INT_MAX, INT_MAX, INT_MAX};
  for (const Reflection_Type& r : list.Reflections)
    for (int j = 0; j < 3; ++j) {
      mx[j] = std::max(mx[j], r.Hkl[j]);
      mn[j] = std::min(mn[j], r.Hkl[j]);
    }
  units::Write(unit, "(a,i4,tr3,a,i4,tr3,a,i4)", " => H_max: ", mx[0], " K_max: ", mx[1], " L_max: ", mx[2]);
  units::Write(unit, "(a,i4,tr3,a,i4,tr3,a,i4)", " => H_min: ", mn[0], " K_min: ", mn[1], " L_min: ", mn[2]);
  units::Write_Record(unit, " ");
}

int Estimate_Num_Reflections(float s_max, float volume, const float* s_min, const int* mult) {
  // The reciprocal sphere of radius 2 s has volume 4 pi (2 s)^3 / 3, and times the cell volume
  // that is the number of lattice points inside. The 5 per cent margin is on the outer sphere
  // alone. With s_max = 0.5 and volume 1000, b is 1.05 and the estimate 4398.
  float b = 8.0f * s_max * s_max * s_max * 1.05f;
  if (s_min) b = b - 8.0f * (*s_min) * (*s_min) * (*s_min);
  const double nd = static_cast<double>(b) * 4.0 * M_PI * static_cast<double>(volume) / 3.0;
  int n = 0;
  // Limiting n to half the int range keeps 2 * n below from overflowing; a non-finite estimate
  // leaves 0.
  if (std::isfinite(nd)) n = nd >= INT_MAX / 2 ? INT_MAX / 2 : (nd <= INT_MIN / 2 ? INT_MIN / 2 : static_cast<int>(nd));
  if (mult) return (2 * n) / std::max(*mult, 1);
  return n;
}

bool Is_Real_Hkl_Absent(const Vec3f& hkl, const Space_Group_Type& group) {
  const int n = All_Count(group);
  for (int i = 0; i < n; ++i) {
    const Sym_Oper_Type& op = group.Operators[i];
    if (Is_Same_Vector(Row_Times(hkl, op.Rot), hkl) && Not_Integer(Dot(hkl, op.Tr))) return true;
  }
  return false;
}

// Only the rotation and translation of each operator are read, so this is the ordinary absence
// rule and takes no account of time reversal.
bool Is_Hkl_Absent_In_Mag_Group(const Vec3i& hkl, const Magnetic_Space_Group_Type& group) {
  const int n = std::min<int>(group.Multip, static_cast<int>(group.Sym_Ops.size()));
  for (int i = 0; i < n; ++i) {
    const Sym_Oper_Type& op = group.Sym_Ops[i];
    if (Row_Times(hkl, op.Rot) == hkl && Not_Integer(Dot(hkl, op.Tr))) return true;
  }
  return false;
}

bool Is_Same_Vector(const Vec3f& a, const Vec3f& b) {
  // The test is written as a negated <= so that a NaN component makes the vectors differ.
  for (int j = 0; j < 3; ++j)
    if (!(std::fabs(a[j] - b[j]) <= 2e-4f)) return false;
  return true;
}

bool Is_Same_Hkl(const Vec3i& a, const Vec3i& b) { return a == b; }

namespace {
template <class V>
bool Equivalent(const V& h1, const V& h2, const Space_Group_Type& g, const bool* friedel) {
  // A Centred of 2 doubles the range beyond the reduced set, and 0 counts as 1. Unlike
  // Distinct_Images, the loop applies operator 0 too, so with no operators even h1 = h2 is not
  // equivalent.
  const int n = std::min<int>(std::max(g.Centred, 1) * g.Num_Reduced_Ops, static_cast<int>(g.Operators.size()));
  const bool fr = friedel && *friedel;
  for (int i = 0; i < n; ++i) {
    const V k = Row_Times(h1, g.Operators[i].Rot);
    if (Same(k, h2) || (fr && Same(k, Neg(h2)))) return true;
  }
  return false;
}
}  // namespace

bool Is_Hkl_Equivalent(const Vec3i& h1, const Vec3i& h2, const Space_Group_Type& group, const bool* friedel) {
  return Equivalent(h1, h2, group, friedel);
}

bool Is_Real_Hkl_Equivalent(const Vec3f& h1, const Vec3f& h2, const Space_Group_Type& group,
                            const bool* friedel) {
  return Equivalent(h1, h2, group, friedel);
}

bool Is_Hkl_Equivalent_In_Mag_Group(const Vec3i& h1, const Vec3i& h2, const Magnetic_Space_Group_Type& group) {
  const int n = std::min<int>(group.Num_Ops, static_cast<int>(group.Sym_Ops.size()));
  for (int i = 0; i < n; ++i) {
    const Vec3i k = Row_Times(h1, group.Sym_Ops[i].Rot);
    // Opposites always count as equivalent here; there is no Friedel switch.
    if (k == h2 || k == Neg(h2)) return true;
  }
  return false;
}

bool Is_Odd_Phase_Hkl(const Vec3i& hkl, const std::vector<Vec3f>& vectors, int n) {
  if (n < 2 || vectors.size() < 2) return false;
  // Only the second vector is used. With (0.5,0.5,0.5), (1,0,0) gives x = 1 and true, (1,1,0)
  // gives 2 and false.
  const float x = 2.0f * Dot(hkl, vectors[1]);
  // Compared with 0 and not with 1, because the remainder of a negative odd number is -1.
  return Nint_F(x) % 2 != 0;
}

int Get_Real_Hkl_Multiplicity(const Vec3f& hkl, const Space_Group_Type& group, bool friedel) {
  return Multiplicity_Of(hkl, group, friedel);
}

// Pairs of opposites are counted and doubled, so the result is at least 2.
int Get_Hkl_Multiplicity_In_Mag_Group(const Vec3i& hkl, const Magnetic_Space_Group_Type& group) {
  const int nops = std::min<int>(group.Num_Ops, static_cast<int>(group.Sym_Ops.size()));
  if (nops < 2) return 2;
  return 2 * Distinct_Images(hkl, group.Sym_Ops, nops, true, static_cast<std::vector<Vec3i>*>(nullptr));
}

void Get_Equivalent_Hkl(const Vec3i& hkl, const Space_Group_Type& group, bool friedel, int& n,
                        std::vector<Vec3i>& list) {
  Equivalents_Of(hkl, group, friedel, n, list);
}

void Get_Equivalent_Real_Hkl(const Vec3f& hkl, const Space_Group_Type& group, bool friedel, int& n,
                             std::vector<Vec3f>& list) {
  Equivalents_Of(hkl, group, friedel, n, list);
}

Vec3i Calc_Hkl_Rotated(const Vec3i& hkl, const Mat3i& rot) { return Row_Times(hkl, rot); }
Vec3f Calc_Real_Hkl_Rotated(const Vec3f& hkl, const Mat3i& rot) { return Row_Times(hkl, rot); }

float Calc_SinTh_Lda(const Vec3f& h, const Cell_Type& cell) {
  const Mat3f& g = cell.GR;
  // The quadratic form gives 1/d^2, and half its root is s = 1/(2d). The metric is taken as
  // symmetric: only the upper triangle is read and its terms are doubled. With g[0][0] = 0.01,
  // (2,0,0) has q = 0.04 and s = 0.1.
  const float q = h[0] * h[0] * g[0][0] + h[1] * h[1] * g[1][1] + h[2] * h[2] * g[2][2] +
                  2.0f * h[0] * h[1] * g[0][1] + 2.0f * h[0] * h[2] * g[0][2] + 2.0f * h[1] * h[2] * g[1][2];
  return 0.5f * std::sqrt(q);
}

float Calc_SinTh_Lda_Int(const Vec3i& hkl, const Cell_Type& cell) {
  const Mat3f& g = cell.GR;
  const float h = static_cast<float>(hkl[0]), k = static_cast<float>(hkl[1]), l = static_cast<float>(hkl[2]);
  // The terms are grouped differently from Calc_SinTh_Lda, so the two results may differ in the
  // last bits and should not be compared for exact equality.
  const float q = g[0][0] * h * h + g[1][1] * k * k + g[2][2] * l * l +
                  2.0f * (g[0][1] * h * k + g[0][2] * h * l + g[1][2] * k * l);
  return 0.5f * std::sqrt(q);
}

Vec3f Calc_Unit_Cartesian_Hkl(const Vec3f& h, const Cell_Type& cell) {
  Vec3f u{}, c{};
  // The reciprocal metric turns the indices into components along the direct axes, which is the
  // basis the orthogonalising matrix in the next step works on.
  for (int i = 0; i < 3; ++i) u[i] = cell.GR[i][0] * h[0] + cell.GR[i][1] * h[1] + cell.GR[i][2] * h[2];
  for (int i = 0; i < 3; ++i)
    c[i] = cell.Cr_Orth_cel[i][0] * u[0] + cell.Cr_Orth_cel[i][1] * u[1] + cell.Cr_Orth_cel[i][2] * u[2];
  const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
  // Written so that a NaN length also returns the zero vector instead of being divided by.
  if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f};   // h = 0 has no direction
  return {c[0] / len, c[1] / len, c[2] / len};
}

Vec3f Calc_Unit_Cartesian_Hkl_Int(const Vec3i& h, const Cell_Type& cell) {
  return Calc_Unit_Cartesian_Hkl(
      Vec3f{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])}, cell);
}

}  // namespace gemlat
