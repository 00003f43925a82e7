// Reflection-condition listings of a space group: the integral conditions of centred
// lattices, the zonal conditions of glide planes and the serial conditions of screw axes,
// found by testing, for each condition of a fixed catalogue of 58, the reflections of a
// small index box (-6..6) that break it: a condition holds when all of them are absent.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "lib/symmetry/space_group_types.h"

namespace gemlat {

constexpr int NUM_REFLECTION_CONDITIONS = 58;

// Condition k is Reflection_Condition_Texts[k-1], 80 characters.
extern std::array<std::string, NUM_REFLECTION_CONDITIONS> Reflection_Condition_Texts;
extern bool Reflection_Condition_Texts_Loaded;
void Load_Reflection_Condition_Texts();

// The three listings on the unit (nothing without a unit).
void List_Reflection_Conditions(const Space_Group_Type& group, std::optional<int> unit = std::nullopt);
void Write_Integral_Conditions(const Space_Group_Type& group, std::optional<int> unit = std::nullopt);
void Write_Glide_Plane_Conditions(const Space_Group_Type& group, std::optional<int> unit = std::nullopt);
void Write_Screw_Axis_Conditions(const Space_Group_Type& group, std::optional<int> unit = std::nullopt);

// The same listings returned as lines, without trailing blanks, each stored cut or
// blank-padded to its element's length (an element of length 0 takes the whole line).
// count is the number of lines stored; the elements after it are blank. When the array is
// full the remaining lines are dropped.
void Write_Reflection_Conditions(const Space_Group_Type& group, int& count, std::vector<std::string>& lines);

}  // namespace gemlat
