// The cell metrics report of the symmetry calculators: direct and reciprocal parameters,
// volumes, metric tensors, the Cartesian frame and the Busing-Levy matrices, as the text
// the calculators show (lines ended by CR LF).
#pragma once

#include <string>

#include "lib/cell/cell_types.h"

namespace symcalc {

// Longest text a calculator shows; a longer listing is cut.
inline constexpr std::size_t Max_Output_Text = 65500;

// The report, replacing whatever the text held.
std::string Cell_Metrics_Report(const gemlat::Cell_Type& cell);

}  // namespace symcalc
