// A magnetic space group carried to another setting.
#pragma once

#include <string_view>

#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

// group_out = group_in in the setting "basis;origin" (for instance "2a,b,c;0,0,1/2"),
// given relative to group_in's setting. Failures through Mag_Error.
void Set_Magnetic_Space_Group(std::string_view setting, const Magnetic_Space_Group_Type& group_in,
                              Magnetic_Space_Group_Type& group_out);

}  // namespace gemlat
