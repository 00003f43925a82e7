// Conversion of the operators of a group between the settings of the tabulation
// conventions "IT", "ML", "KO", "BC" and "ZA".
#pragma once

#include <string>
#include <string_view>

#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// Rewrites the operators (and their texts) of spg, given in the setting of convention
// from_code, in the setting of to_code. text_from receives the table text of the last
// transformation read, text_to the operator text of the right-hand transformation.
// Failures (" Blank Option", " Space Group Not Defined...", "Inversion Matrix Failed")
// through Symmetry_Error.
void Change_Setting_Convention(std::string_view from_code, std::string_view to_code,
                               Space_Group_Type& spg, std::string& text_from, std::string& text_to);

}  // namespace gemlat
