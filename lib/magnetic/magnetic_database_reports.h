// Reports of one group of the magnetic space-group database (the tables must be loaded).
#pragma once

#include <string>

#include "lib/math/math_types.h"

namespace gemlat {

// The full description of group g: numbers, symbols, operators, lattice translations and
// Wyckoff positions in the BNS and OG descriptions; with M and p (both) the positions
// transformed to that setting (direct false: M and p are the inverse transformation).
// kind "BNS" or "OG" chooses the description of a type-4 group. Without unit the report
// goes to the standard output with several items per line.
void write_magnetic_data(int g, const int* unit = nullptr, const Mat3f* M = nullptr, const Vec3f* p = nullptr,
                         const bool* direct = nullptr, const std::string* kind = nullptr);
// A short labelled listing of group g.
void Write_Magnetic_Group_Summary(int g, int unit);
// The same items, one free-format record each.
void Dump_Magnetic_Group(int g, int unit);

}  // namespace gemlat
