// Fixed-structure phases, parameter limits, search conditions, parameter names and
// the list of refined parameters; ends with the end-of-preliminaries line.
#pragma once

namespace rivano {

// The last stage of the preliminary calculations: writes the limits read (and the internal
// limits they become on the cell terms), the search conditions of a Monte Carlo or
// simulated-annealing run and the list of the refined parameters with their start values
// to the listing, then shows " => End of preliminary calculations !".
void Setup_Parameter_Limits();

// Turns the limits given on direct cell parameters into limits on the refined cell terms
// (slots 6-11 of a phase in a pattern: g*11, g*22, g*33, 2g*23, 2g*13, 2g*12). Every phase
// of every pattern in use is examined; the direct limits of each phase are kept in
// Cell_Limit_Table for the control-file writer. The new low limit is the smaller of the two
// values from the low and the high cell, the new high limit the larger. changed tells
// whether any limit was a cell limit.
void Convert_Cell_Limits(bool& changed);

}  // namespace rivano
