// Orbits and stabilisers of points under a magnetic space group, and the symmetry
// constraints on the magnetic moment at a site as refinement codes.
#pragma once

#include <optional>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

// The distinct images of point (position 1 the point itself, unreduced); ptr receives the
// number (1-based) of the operator that gave each position.
void Get_Magnetic_Orbit_Positions(const Vec3f& point, const Magnetic_Space_Group_Type& group, int& mult,
                                  std::vector<Vec3f>& positions, std::vector<int>* ptr = nullptr);
// The same, with the moment carried to each position.
void Get_Magnetic_Orbit(const Vec3f& point, const Vec3f& moment, const Magnetic_Space_Group_Type& group, int& mult,
                        std::vector<Vec3f>& positions, std::vector<Vec3f>& moments, std::vector<int>* ptr = nullptr);
// Operators (1-based numbers, the identity first) that leave point in place, each with its
// lattice translation (components -1, 0 or 1).
void Get_Magnetic_Stabilizer(const Vec3f& point, const Magnetic_Space_Group_Type& group, int& order,
                             std::vector<int>& ops, std::vector<Vec3f>& translations);

// The stabiliser of a site, when the caller has it.
struct Magnetic_Stabilizer {
  int order = 0;
  std::vector<int> ops;              // 1-based operator numbers
  std::vector<Vec3f> translations;
};

// Adjusts the moment and its codes (±(10 p + |m|)) to the constraints of the site
// symmetry; np is the running count of refined parameters. With lun the working is listed.
void Get_Magnetic_Site_Codes(const Vec3f& point, Vec3f& moment, const Magnetic_Space_Group_Type& group, int& np,
                             Vec3f& codes, const Magnetic_Stabilizer* stabilizer = nullptr, const int* lun = nullptr);

}  // namespace gemlat
