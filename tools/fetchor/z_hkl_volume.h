// Fetchor: the reciprocal-space volume I(h,k,l) of single-crystal numors of an area
// detector, on a grid the user chooses on the console, written as Z_hkl_<first>_<last>.bin.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "lib/instrument/instrument_state.h"

namespace fetchor {

// Uses the current UB matrix and detector geometry. Returns the name of the file written,
// or an empty name when the console input ended before a box and divisions were accepted
// (nothing is written then).
std::string Build_Z_hkl_Volume(const std::vector<gemlat::SXTAL_Numor_Type>& numors, int n, std::istream& in,
                               std::ostream& console);

}  // namespace fetchor
