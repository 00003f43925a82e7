// The warnings of the end of a refinement that did not end at a sound minimum: Chi2 rising
// over the last cycles, reflections whose Gaussian width was fixed (HG^2 < 0) in the last
// cycle, and refined displacement factors or occupancies outside their physical range.
// Each goes to the screen, to standard error, and to the end of the listing and the summary
// file, after the run's final results.
#pragma once

#include <string>
#include <vector>

#include "refine/drive/run_cycles.h"

namespace rivano {

// The warning lines for the cycles' summary and the current model (no output).
std::vector<std::string> Convergence_Warning_Lines(const Cycle_Summary& s);

// Writes them on the screen, on standard error (where it is not the screen) and at the end of
// the units summary_unit and listing_unit (each skipped when not positive).
void Write_Convergence_Warnings(const Cycle_Summary& s, int summary_unit, int listing_unit);

}  // namespace rivano
