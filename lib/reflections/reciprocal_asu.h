// Reciprocal asymmetric unit of the Laue classes: the rule routines (one per crystal family),
// the reduction of a reflection or its Friedel mate to the unit, the representative of a
// reflection, and the unit written in words.
//
// The trigonal and hexagonal rules are written for hexagonal axes. Groups of the
// rhombohedral lattice described on rhombohedral axes are reduced on the equivalent
// hexagonal (obverse) indices H = h - k, K = k - l, L = h + k + l and answered on their own
// axes, so their lists hold one reflection of every set as on hexagonal axes.
// (0,0,0) is the answer "not in the unit".
#pragma once

#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

Vec3i Get_Asu_Hkl(const Vec3i& hkl, const Space_Group_Type& group);
Vec3i Get_Hkl_Representative(const Vec3i& hkl, const Space_Group_Type& group);

Vec3i Get_Asu_Hkl_Triclinic(const Vec3i& hkl);
// Unique axis "a", "b" or "c" (leading blanks skipped, case ignored); absent or blank is b.
Vec3i Get_Asu_Hkl_Monoclinic(const Vec3i& hkl, const std::string_view* axis = nullptr);
inline Vec3i Get_Asu_Hkl_Monoclinic(const Vec3i& hkl, std::string_view axis) {
  return Get_Asu_Hkl_Monoclinic(hkl, &axis);
}
Vec3i Get_Asu_Hkl_Orthorhombic(const Vec3i& hkl);
Vec3i Get_Asu_Hkl_Tetragonal(const Vec3i& hkl, std::string_view laue);   // "4/m", "4/mmm"
Vec3i Get_Asu_Hkl_Trigonal(const Vec3i& hkl, std::string_view laue);     // "-3", "-3m", "-31m"
Vec3i Get_Asu_Hkl_Hexagonal(const Vec3i& hkl, std::string_view laue);    // "6/m", "6/mmm"
Vec3i Get_Asu_Hkl_Cubic(const Vec3i& hkl, std::string_view laue);        // "m-3", "m-3m"

// Writes " => Reciprocal Asymmetric Unit " and the unit in words on the unit (default 6).
// An unknown Laue symbol sets the module error " SpaceGroup Laue Wrong" and writes nothing.
void Write_Asu_Hkl(const Space_Group_Type& group, int unit = 6);

// ---- used by the generators: the rule of a group resolved once.
enum class Asu_Rule { None, Triclinic, Mono_A, Mono_B, Mono_C, Ortho, Tetra_4m, Tetra_4mmm,
                      Trig_3, Trig_3m1, Trig_31m, Hexa_6m, Hexa_6mmm, Cubic_m3, Cubic_m3m };
struct Asu_Context {
  Asu_Rule rule = Asu_Rule::None;
  bool rhombohedral_axes = false;   // trigonal group on rhombohedral axes
};
Asu_Context Resolve_Asu_Rule(const Space_Group_Type& group);

// The rules themselves, inline so that a loop over many indices with one rule can have it
// worked into its body.
namespace asu_detail {

// Friedel choice: h itself when its first non-zero index in the order (i0, i1, i2) is
// positive, -h when it is negative, (0,0,0) for (0,0,0).
inline Vec3i Friedel_Choice(const Vec3i& h, int i0, int i1, int i2) {
  const int a = h[i0], b = h[i1], c = h[i2];
  const int lead = a != 0 ? a : b != 0 ? b : c;   // the first index that is not 0
  if (lead > 0) return h;
  if (lead < 0) return {-h[0], -h[1], -h[2]};
  return {0, 0, 0};
}

inline Vec3i Accept(const Vec3i& c, bool ok) { return ok ? c : Vec3i{0, 0, 0}; }

// The rules on indices of the group's own axes (hexagonal axes for the trigonal rules).
inline Vec3i Rule(const Vec3i& v, Asu_Rule rule) {
  switch (rule) {
    case Asu_Rule::Triclinic:
      return Friedel_Choice(v, 2, 0, 1);
    case Asu_Rule::Mono_B: {
      const Vec3i c = Friedel_Choice(v, 2, 1, 0);
      return Accept(c, c[1] >= 0 && c[2] >= 0 && (c[2] != 0 || c[0] >= 0));
    }
    case Asu_Rule::Mono_C: {
      const Vec3i c = Friedel_Choice(v, 2, 1, 0);
      return Accept(c, c[1] >= 0 && c[2] >= 0 && (c[1] != 0 || c[0] >= 0));
    }
    case Asu_Rule::Mono_A: {
      // 2-fold along a: {(h,k,l), (h,-k,-l)} and their opposites. h >= 0 and l >= 0, and
      // k >= 0 on the plane l = 0: one member of every set, inside h >= 0, l >= 0.
      const Vec3i c = Friedel_Choice(v, 0, 2, 1);
      return Accept(c, c[0] >= 0 && c[2] >= 0 && (c[2] != 0 || c[1] >= 0));
    }
    case Asu_Rule::Ortho: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, c[0] >= 0 && c[1] >= 0 && c[2] >= 0);
    }
    case Asu_Rule::Tetra_4m: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, c[2] >= 0 && ((c[0] == 0 && c[1] >= 0) || (c[0] > 0 && c[1] > 0)));
    }
    case Asu_Rule::Tetra_4mmm:
    case Asu_Rule::Hexa_6mmm: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, c[0] >= c[1] && c[1] >= 0 && c[2] >= 0);
    }
    case Asu_Rule::Trig_3: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      const bool ok = (c[2] > 0 && ((c[0] == 0 && c[1] == 0) || c[0] + c[1] > 0)) ||
                      (c[2] == 0 && c[0] > 0 && c[1] >= 0);
      return Accept(c, ok);
    }
    case Asu_Rule::Trig_3m1: {
      // Mirrors h = 0, k = 0 and h = -k: the sector h, k >= 0 with l > 0 holds one member of
      // every set; on l = 0 (opposites and the 2-folds join) the half with h >= k.
      const Vec3i c = Friedel_Choice(v, 2, 0, 1);
      return Accept(c, c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && (c[2] > 0 || c[0] >= c[1]));
    }
    case Asu_Rule::Trig_31m: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, (c[0] >= c[1] && c[1] > 0) || (c[1] == 0 && c[0] >= 0 && c[2] >= 0));
    }
    case Asu_Rule::Hexa_6m: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, c[2] >= 0 && ((c[0] > 0 && c[1] > 0) || (c[0] == 0 && c[1] >= 0)));
    }
    case Asu_Rule::Cubic_m3: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, c[2] >= 0 && ((c[0] > c[2] && c[1] > c[2]) || (c[1] == c[2] && c[0] >= c[2])));
    }
    case Asu_Rule::Cubic_m3m: {
      const Vec3i c = Friedel_Choice(v, 0, 1, 2);
      return Accept(c, c[0] >= c[1] && c[1] >= c[2] && c[2] >= 0);
    }
    case Asu_Rule::None:
      break;
  }
  return {0, 0, 0};
}

}  // namespace asu_detail
Vec3i Apply_Asu_Rule(const Vec3i& hkl, const Asu_Context& ctx);

}  // namespace gemlat
