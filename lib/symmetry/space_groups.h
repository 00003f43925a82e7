// The space-group setter and the record's services: Set_SpaceGroup builds a complete
// Space_Group_Type from a Hermann-Mauguin symbol, a Hall symbol, a number, generators or a
// complete operator list; the binary stream of the record; the Wyckoff orbit texts; and
// the reset of the module state.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lib/symmetry/space_group_types.h"

namespace gemlat {

extern const std::array<std::string, 8> Bravais_Texts;   // index 1..8 = lattice index
extern const std::array<std::string, 3> Centre_Texts;    // index 0..2 = Centred

// Frees the record's arrays and gives every field its initial value.
void Init_Space_Group(Space_Group_Type& spg);

// Error flag and message, current lattice and Hexagonal_Setting back to their start-up
// values (the tables stay loaded).
void Reset_Symmetry_State();

// Builds spg from the description. gen/ngen: operator texts (generators, or the complete
// list with mode "FIX"); mode: "HMS", "ITC", "HAL", "GEN", "FIX" (first three characters,
// any case); hall_flag: when true a tabulated H-M symbol is built from its Hall symbol.
// Success or failure is read from Symmetry_Error / Symmetry_Error_Message.
void Set_SpaceGroup(std::string_view space_gen, Space_Group_Type& spg,
                    std::span<const std::string> gen = {}, const int* ngen = nullptr,
                    const char* mode = nullptr, bool hall_flag = false);
// Convenience forms.
inline void Set_SpaceGroup(std::string_view space_gen, Space_Group_Type& spg,
                           std::span<const std::string> gen, int ngen, const char* mode) {
  Set_SpaceGroup(space_gen, spg, gen, &ngen, mode, false);
}

// The orbit texts of a special position: Pos first, then its images under operators
// 2..Multiplicity/Num_Lattice that differ by more than a centring translation.
void Get_Wyckoff_Orbit_Texts(const Space_Group_Type& spg, std::string_view pos, int& n,
                             std::vector<std::string>& texts);

// Binary stream of the record on a unit opened for unformatted stream access.
void Write_SpaceGroup_Binary(const Space_Group_Type& spg, int lun);
void Read_SpaceGroup_Binary(Space_Group_Type& spg, int lun, bool& ok);

}  // namespace gemlat
