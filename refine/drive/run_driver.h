// Run_Refinement: one refinement of one control file, from the start line to the end line.
//
// Before the call the control file's code (Pcr_Context().Code) and, when known, pattern 1's
// data file are set. The run opens <code>.pcr on unit 1, the listing <code>.out on unit 7
// and the summary <code>.sum on unit 8, writes the banner and the start date, reads the
// control file, sets the run up, runs the method the control file chooses (|Cry| 3
// simulated annealing, 2 Monte Carlo search, anything else the least-squares cycles),
// writes the end-of-run output unless the cycles ended abnormally, reports the time taken
// and the end date, and closes units 7 and 8. Fatal conditions end the program through the
// stop box; the call never returns an error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rivano {

void Run_Refinement(std::optional<int> live_plot = std::nullopt);

}  // namespace rivano
