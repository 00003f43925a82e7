// Orbits, multiplicities and stabilisers of positions, and the symmetry constraints on the
// anisotropic displacement coefficients of a site.
#pragma once

#include <string_view>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Number of positions of x in the cell. The images are compared with a tolerance of 0.001;
// the caller's maths tolerance is left as it was.
int Get_Site_Multiplicity(const Vec3f& x, const Space_Group_Type& spg);
// Multiplicity of x over the general multiplicity (0 for a group without operators).
float Get_Site_Occupancy(const Vec3f& x, const Space_Group_Type& spg);
// The occupancy factor of the site: the same ratio (1.0 for a general position).
inline float Get_Site_Multiplicity_Ext(const Vec3f& x, const Space_Group_Type& spg) {
  return Get_Site_Occupancy(x, spg);
}
// The orbit of x: every position in the cell, or with conventional one per centring class;
// ptr[i] is the first operator (from 1) giving position i.
void Get_Orbit(const Vec3f& x, const Space_Group_Type& spg, int& mult, std::vector<Vec3f>& orb,
               std::vector<int>* ptr = nullptr, bool conventional = false, bool centre_box = false,
               bool keep_cell = false);
// The orbit of x and its splitting under the operators listed in ops (numbers from 1, ended
// by 0): cls[i] is the class of position i.
void Get_Orbit_Ext(const Vec3f& x, const Space_Group_Type& spg, const std::vector<int>& ops,
                   int& mult, std::vector<Vec3f>& orb, std::vector<int>& cls, bool primitive = false);
// The operators (numbers from 1) that leave x in place, with the lattice translation each needs.
void Get_Stabilizer(const Vec3f& x, const Space_Group_Type& spg, int& order, std::vector<int>& ptr,
                    std::vector<Vec3f>& atr);

// Constraints on beta11, beta22, beta33, beta12, beta13, beta23 from one site-symmetry
// rotation: codes[k] = k+1 free (mults 1) or zero (mults 0); codes[k] = j+1 tied as
// beta_k = mults[k] beta_j. For rotations on hexagonal axes the standard reciprocal-space
// relations are given (beta22 = beta11, beta12 = beta11/2 on a threefold along c, ...).
void Get_Beta_Constraints(const Mat3i& rot, std::array<int, 6>& codes, std::array<float, 6>& mults);
void Get_Beta_Constraints_From_Text(std::string_view text, std::array<int, 6>& codes,
                                    std::array<float, 6>& mults);

}  // namespace gemlat
