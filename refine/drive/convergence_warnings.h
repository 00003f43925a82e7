// The warnings of the end of a refinement that did not end at a sound minimum: Chi2 rising
// over the last cycles, reflections whose Gaussian width was fixed (HG^2 < 0) in the last
// cycle, and refined displacement factors or occupancies outside their physical range.
// Each goes to the screen, to standard error, and to the end of the listing and the summary
// file, after the run's final results.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "refine/drive/run_cycles.h"

namespace rivano {

// Where a run ended, as its closing lines tell it: one verdict of a run's end, chosen from its
// state in this order, so that no two closing lines contradict each other (a run that went back
// to the values before a failed step is not said to have Chi2 rising, one that converged is not
// said to have stopped short of a minimum).
enum class Run_End_Verdict {
  Held,              // parameters held: no convergence, each named
  Swing,             // parameters swing around a point: the run ends at its best state
  Converged,         // the report said "Convergence reached"
  Back_To_Best,      // no shorter step lowered Chi2: the run ends at the values before it
  Level_Unsettled,   // Dum 2: Chi2 stopped decreasing before the shifts settled
  Unsettled,         // the cycles ran out before the test of convergence was met
  Chi2_Rising,       // the last cycles raised Chi2
  Ended,             // nothing to say of where it ended (a calculation, say)
};
Run_End_Verdict Closing_Verdict(const Cycle_Summary& s);

// The closing lines of that verdict (with the end at the values of its best cycle, which every
// verdict of a run that did not settle may have besides).
std::vector<std::string> Closing_Lines(const Cycle_Summary& s);

// The warning lines for the cycles' summary and the current model (no output): the closing
// lines, then the warnings of clamped widths and of displacement factors and occupancies
// outside their range.
std::vector<std::string> Convergence_Warning_Lines(const Cycle_Summary& s);

// Writes them on the screen, on standard error (where it is not the screen) and at the end of
// the units summary_unit and listing_unit (each skipped when not positive).
void Write_Convergence_Warnings(const Cycle_Summary& s, int summary_unit, int listing_unit);

}  // namespace rivano
