// Symmetry constraints that the point symmetry of a site imposes on a symmetric
// second-rank tensor (local susceptibility, displacement tensor): refinement codes and
// multipliers of its six components (11, 22, 33, 12, 13, 23), read off a test tensor
// symmetrised over the stabiliser of the site.
#pragma once

#include <array>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// codes/mults in and out; parameter_counter is raised for every component that gets a new
// parameter number. The stabiliser (operator numbers from 1, the first the identity) may be
// given with its order; otherwise it is computed. A given order is limited to the entries
// of the array and to 48, and entries that are no operator of the group are skipped.
// Listing on *unit when given.
void Get_Tensor_Symmetry_Codes(const Vec3f& position, std::array<float, 6>& tens_val, const Space_Group_Type& spg,
                               int& parameter_counter, std::array<int, 6>& codes, std::array<float, 6>& mults,
                               const int* order = nullptr, const std::vector<int>* stabiliser = nullptr,
                               const int* unit = nullptr);

}  // namespace gemlat
