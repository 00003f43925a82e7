// Completion of a magnetic group given as a flat list of operators (as a magnetic CIF
// lists them): centring and anti-centring vectors, magnetic type, centre, reduced set.
#pragma once

#include <span>

#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

// Failures through Mag_Error.
void Complete_Magnetic_Group(Magnetic_Space_Group_Type& group);

// v is integral (index 0), or differs from centring vector i (1-based, index = i) by an
// integral vector.
bool Is_Centring_Vector(const Vec3f& v, std::span<const Vec3f> centring, int n, int& index);

}  // namespace gemlat
