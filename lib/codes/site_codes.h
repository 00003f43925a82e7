// Integer refinement codes of an atom on a special position: the six anisotropic
// components (11, 22, 33, 12, 13, 23) brought to the form the site's stabiliser demands.
#pragma once

#include <array>
#include <string>

#include "lib/math/math_types.h"
#include "lib/symmetry/site_constraints.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// A component whose code is below 1 and whose multiplier is above 0.01 in size gets a new
// code from numcode (raised once per new code, components in order). The components are
// then tied, scaled or zeroed as the site demands: on return the multipliers are the
// constraint factors (1, 0.5, -1 or 0), each tied component holds the code of the one it
// follows and a zeroed component code 0. A component that was not selected and is free
// keeps code 0. letters, when given, receives the six constraint letters ("abcdef" for
// no constraint) and beta_tot the summed test tensor. The stabiliser is computed from x
// when not given.
void get_atombet_ctr(const Vec3f& x, std::array<float, 6>& betas, const Space_Group_Type& spg,
                     int& numcode, std::array<int32_t, 6>& codes, std::array<float, 6>& mults,
                     const Site_Stabilizer* stabilizer = nullptr, std::string* letters = nullptr,
                     std::array<std::array<double, 3>, 3>* beta_tot = nullptr);

}  // namespace gemlat

namespace gemlat {

// Integer codes of an atom's three coordinates: an uncoded component with a multiplier
// above 0.001 in size gets the next number from numcode; then each coordinate fixed by
// the site gets code 0 and multiplier 0, each coordinate tied to a free one that one's
// code and the ratio as multiplier, and a free one keeps its code and multiplier.
void Get_atompos_ctr(const Vec3f& x, const Space_Group_Type& spg, int& numcode,
                     std::array<int32_t, 3>& codes, Vec3f& mults,
                     const Site_Stabilizer* stabilizer = nullptr);

}  // namespace gemlat
