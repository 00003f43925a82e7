// Printed reports: the "Information on Space Group:" block, the special Wyckoff positions,
// the "Information on Magnetic Space Group:" block and the one-operator listing line.
#pragma once

#include <string>
#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Short form: the reduced operators two per line; full form (full true): centring vectors,
// every operator with its symmetry element, and the special Wyckoff positions.
void Write_SpaceGroup_Info(const Space_Group_Type& spg, int lun = 6, bool full = false);
// The orbits of a record, the last one first with the highest letter; sort lists them by
// their number of positions.
void Write_Wyckoff_Info(const Wyckoff_Info_Type& wyckoff, std::string_view symbol, int lun = 6,
                        bool sort = false);
void Write_Magnetic_SpaceGroup_Info(const Magnetic_Space_Group_Type& mgp, int lun = 6,
                                    bool full = false);

}  // namespace gemlat
