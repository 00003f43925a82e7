// Site-symmetry codes: the refinement codes of an atom's fractional coordinates and of its
// anisotropic betas given the form that the site's stabiliser demands, and the betas of an
// isotropic B.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/site_constraints.h"
#include "lib/symmetry/space_group_types.h"

namespace rivano {

// A site stabiliser (identity first), as the symmetry library defines it.
using Site_Stabilizer = gemlat::Site_Stabilizer;

// Replaces the codes of x, y, z of an atom at site x. A multiplier-only code is numbered
// from maximum_lcode first. The free directions are the common null space of R - I over
// the stabiliser: each free coordinate keeps its parameter, each other one follows a free
// coordinate with the coefficient of the site's linear relation, or is fixed (code 0).
// report, when given, receives the code strings ("  a", " -a", " 2a", "a/2", "  0").
void Get_atompos_ctr(const gemlat::Vec3f& x, const gemlat::Space_Group_Type& spg, int& maximum_lcode,
                     gemlat::Vec3f& codes, const Site_Stabilizer* stabilizer = nullptr,
                     std::array<std::string, 3>* report = nullptr);

// Constrains the six betas (beta11, beta22, beta33, beta12, beta13, beta23) and their
// codes at site x from the sum of a test tensor over the stabiliser. Six codes of zero
// leave everything unchanged. report, when given, receives the six-letter code string.
void get_atombet_ctr(const gemlat::Vec3f& x, std::array<float, 6>& betas, const gemlat::Space_Group_Type& spg,
                     int& maximum_lcode, std::array<float, 6>& codes, const Site_Stabilizer* stabilizer = nullptr,
                     std::string* report = nullptr);

// Betas of an isotropic B in the phase's cell, and their codes: beta11 takes the code of
// B and the other five the multiplier-only code 1.0 when B is refined, else all are 0.
void Convert_Biso_To_Betas(int phase, float biso, float biso_code, std::array<float, 6>& betas,
                           std::array<float, 6>& codes);

}  // namespace rivano
