// The cell metrics report of the symmetry calculators: direct and reciprocal parameters,
// volumes, metric tensors, the Cartesian frame and the Busing-Levy matrices, as the text
// the calculators show (lines ended by CR LF).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/cell_types.h"

namespace symcalc {

// Longest text a calculator shows; a longer listing is cut.
inline constexpr std::size_t Max_Output_Text = 65500;

// The report, replacing whatever the text held.
std::string Cell_Metrics_Report(const gemlat::Cell_Type& cell);

// The cell of the typed axes and angles (three values each). Returns the library's metrics
// error text when it refuses them (the cell is then left as it was), else nothing.
std::optional<std::string> Cell_From_Typed_Parameters(const std::vector<float>& axes, const std::vector<float>& angles,
                                       gemlat::Cell_Type& cell);
// The cell taken to a setting ("a,b,c;0,0,0" form, blanks already removed). The standard
// setting leaves it as it is; a setting that does not read, or a transformation the library
// refuses, leaves it as it is too and returns the error text; else nothing.
std::optional<std::string> Cell_In_Setting(std::string_view setting, gemlat::Cell_Type& cell);

}  // namespace symcalc
