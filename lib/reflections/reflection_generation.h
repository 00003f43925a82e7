// Reflection generation: the reflections of a phase between two limits of
// sin(theta)/lambda (s), without systematic absences, reduced to the reciprocal asymmetric
// unit of the Laue class or kept over the whole sphere, and the reflection list of a
// magnetic space group with its nuclear and magnetic kinds.
//
// The index box holds the sphere of radius 2 s_max: H = nint(2 a s_max + 1), and K, L
// likewise. The asymmetric-unit generators scan the part of the box that holds the unit
// of the group's Laue class (a half-space or less; the whole box for rhombohedral axes).
#pragma once

#include <array>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// value1 and value2 in either order. The caller's array size is the cap: generation stops
// silently when it is reached (n then equals the cap). Entries are reset first.
void Generate_Reflections(const Cell_Type& cell, const Space_Group_Type& group, bool friedel, float value1,
                          float value2, int& n, std::vector<Reflection_Entry_Type>& entries);
// The same reflections, at most max_ref of them, into entries resized to the number n
// generated (no array of the cap's size is made and cleared first).
void Generate_Reflections(const Cell_Type& cell, const Space_Group_Type& group, bool friedel, float value1,
                          float value2, int max_ref, int& n, std::vector<Reflection_Entry_Type>& entries);
// mode 'r' or 'R': the values are d spacings (s = 1/(2d)); any other letter: s values.
// Sorted by increasing s unless keep_order is given and true.
void Generate_Reflections_Sorted(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                                 float value1, float value2, char mode, int& n,
                                 std::vector<Reflection_Entry_Type>& entries, const bool* keep_order = nullptr);
// As above into Reflection_Type records; only Hkl, Mult and SinTh_Lda of entries 1..n change.
void Generate_Reflections_Sorted_Ext(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                                     float value1, float value2, char mode, int& n,
                                     std::vector<Reflection_Type>& refs, const bool* keep_order = nullptr);
// Into a list sized to the result (at most max_ref reflections; a negative max_ref is 0).
void Generate_Reflection_List(const Cell_Type& cell, const Space_Group_Type& group, bool friedel,
                              float value1, float value2, char mode, int max_ref, Reflection_List_Type& list,
                              const bool* keep_order = nullptr);

// Whole sphere, s_min <= s <= s_max (never swapped), no reduction. order: loop nesting by
// index number, order[2] outermost (default {3,2,1}: h outermost); limits: h_min, k_min,
// l_min, h_max, k_max, l_max. An order that is not a permutation of 1, 2, 3 sets the module
// error and generates nothing.
void Generate_Reflections_Full(const Cell_Type& cell, const Space_Group_Type& group, float s_min, float s_max,
                               int& n, std::vector<Reflection_Entry_Type>& entries,
                               const std::array<int, 3>* order = nullptr, const std::array<int, 6>* limits = nullptr);
void Generate_Reflection_List_Full(const Cell_Type& cell, const Space_Group_Type& group, float s_min,
                                   float s_max, int& n, Reflection_List_Type& list,
                                   const std::array<int, 3>* order = nullptr,
                                   const std::array<int, 6>* limits = nullptr);

// ---- magnetic reflections

// True when magnetic scattering of h is systematically absent in the magnetic group.
bool Is_Magnetic_Hkl_Absent(const Vec3i& hkl, const Magnetic_Space_Group_Type& group);
// One entry per class of equivalents with 0 < s <= s_max that is not absent for both kinds
// of scattering, in increasing s; entries is replaced.
void Generate_Magnetic_Reflections(const Cell_Type& cell, const Magnetic_Space_Group_Type& group, float s_max,
                                   int& n, std::vector<Reflection_Entry_Type>& entries);

}  // namespace gemlat
