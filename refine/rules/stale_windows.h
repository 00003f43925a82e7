// The reflections reaching each point of a powder pattern are found at the first cycle and, with
// Ias 1, again at every cycle. Without it (Ias 0) the table of the first cycle stays while the
// cycles move the peaks: a peak whose window has moved past the points the table gives it is
// calculated at none of them, and the sum that the test of convergence sees is that of peaks
// cut short. Table_Left_Behind measures that after a pass: the weighted sum of squares with
// every reflection calculated at each point of its window, against the pass's own.
#pragma once

#include <vector>

#include "refine/rules/objective.h"

namespace rivano {

struct Table_Left_Behind {
  Cycle_Objective Own;          // the pass's own sum
  Cycle_Objective Found_Again;  // the sum with every peak calculated throughout its window
  int Points = 0;               // points where a peak's window reaches beyond the table
  // Whether the two lie apart by more than `tolerance` of the sum beyond their rounding: the
  // table no longer holds the peaks.
  bool Stale(float tolerance) const;
};

// What the table of the last pass of every refined powder pattern (constant wavelength or
// energy, whose windows have an edge) leaves out of the peaks' windows.
Table_Left_Behind Windows_Beyond_The_Table(const std::vector<Cycle_Pattern>& patterns);

}  // namespace rivano
