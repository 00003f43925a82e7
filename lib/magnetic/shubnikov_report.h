// Report of a Shubnikov group read from a symbol with primes.
#pragma once

#include "lib/magnetic/magnetic_structure_types.h"

namespace gemlat {

void Write_Shubnikov_Group_Info(const Shubnikov_Group_Type& group, int lun = 6);

}  // namespace gemlat
