// Structure factors of one reflection: |F|^2 with its derivatives from the per-species
// tables, from the tabulated reflection list, or the three amplitudes of a scattering set.
#pragma once

#include <complex>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/math/math_types.h"
#include "lib/sfac/scattering_sets.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// ---- one reflection

// Refinement codes and multipliers of the eleven parameters of an atom, in the order
// x1, x2, x3, occupancy, Biso, beta11, beta22, beta33, beta12, beta13, beta23: the
// atom's X_Code/Occ_Code/Biso_Code/U_Code and their multipliers.
void Calc_Structure_Factor_Hkl(std::string_view mode, std::string_view radiation, const Vec3i& hkl, float s2,
                               const Atom_List_Type& atoms, const Space_Group_Type& group, float& f2,
                               std::vector<float>* derivatives = nullptr, std::complex<float>* f = nullptr);
void Calc_Structure_Factor_Ref(std::string_view mode, std::string_view radiation, int ref_number, float s2,
                               const Atom_List_Type& atoms, const Space_Group_Type& group, float& f2,
                               std::vector<float>* derivatives = nullptr, std::complex<float>* f = nullptr);
void Calc_Structure_Factors_Hkl_Set(const Vec3f& hkl, float s2, const Atom_List_Type& atoms,
                                    const Space_Group_Type& group, const Scattering_Set_Type& set,
                                    std::complex<float>& f_neutron, std::complex<float>& f_xray,
                                    std::complex<float>& f_electron);

}  // namespace gemlat
