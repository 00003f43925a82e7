// The texts the magnetic symmetry calculator shows: the group summary, the heading of the
// full database description, the family listings, the groups of a crystal system and type,
// the operators with their symmetry elements and the orbit of an atom with its moments.
// Every text is made of lines ended by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "tools/symcalc/symcalc_text.h"

namespace torvane {

// The crystal systems of the group list, in the order of the selection dialog (1..7),
// each one range of sequential numbers of the database.
struct Crystal_System_Range {
  const char* name;
  int first, last;
};
const Crystal_System_Range& System_Range(int index);

// The summary of the current group (its setting and centring vectors); the group fields
// are written by the window.
std::string Magnetic_Group_Summary(const gemlat::Magnetic_Space_Group_Type& g);
// The heading put before the library's report of group number (1..1651).
std::string Full_Information_Heading(int number);
// The BNS (og false) or OG family of a symbol or family number (the database loaded).
std::string Magnetic_Families_Listing(std::string_view symbol, bool og);
// Groups of crystal system 1..7 and type index 1..5 (1 all types, else type index-1).
std::string Magnetic_Groups_Listing(int system, int type_index);
// Operators of the current group with their symmetry elements (time reversal primed).
std::string Magnetic_Operators_Listing(const gemlat::Magnetic_Space_Group_Type& g);
// The equivalent positions and moments of an atom.
std::string Magnetic_Orbit_Listing(const std::vector<gemlat::Vec3f>& positions,
                                   const std::vector<gemlat::Vec3f>& moments);

}  // namespace torvane
