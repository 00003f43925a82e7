// Conversions between the magnetic space-group and magnetic structure records, and small
// magnetic computations.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <string_view>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/magnetic/magnetic_structure_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// The structure description whose operators are those of the group: mode "MC" (the
// magnetic cell) or "CC" (the crystal cell with propagation vectors). Failures through
// Mag_Error.
void Set_Magnetic_Structure_From_Group(const Magnetic_Space_Group_Type& group, std::string_view mode,
                                       Magnetic_Structure_Type& structure);
// Prepares the group record only (reset and Init_Magnetic_Space_Group).
void Set_Magnetic_Group_From_Structure(const Magnetic_Structure_Type& structure, Magnetic_Space_Group_Type& group);

using Complex3 = std::array<std::complex<float>, 3>;
// exp(2 pi i Phase) Rot v.
Complex3 Apply_Magnetic_Symop(const Magnetic_Symop_Type& op, const Complex3& v);
// "MFE3", "JCE3" ... for Fe3+, Ce3+ (6 characters, blank-padded).
std::string Get_Magnetic_Form_Label(std::string_view ion);
// Number (1-based) of the ion label (upper case, 4 characters) in the first magnetic
// form-factor table, which is loaded when needed; 0 when it is not there.
int Magnetic_Form_Factor_Index(std::string_view label);
// Moments induced by the field (tesla) along direction through each atom's susceptibility.
void Calc_Induced_Moments(const Cell_Type& cell, const Space_Group_Type& group, float field, const Vec3f& direction,
                          Magnetic_Atom_List_Type& atoms, const int* unit = nullptr);

}  // namespace gemlat
