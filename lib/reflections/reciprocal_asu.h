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
Vec3i Apply_Asu_Rule(const Vec3i& hkl, const Asu_Context& ctx);

}  // namespace gemlat
