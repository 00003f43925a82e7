// Box limits on the shifts of a cycle: a value of a parameter that has a limits line stays
// inside [VLIM1, VLIM2]; the first value of a parameter met in the cycle settles its shift
// (clipped at a limit when needed) and every later value tied to it moves by that settled
// shift times its own multiplier. Each clipping is an event of the cycle, listed by
// Write_Out_Of_Limits_Warning.
//
// NUMPAR, VLIM1, VLIM2, IANA and SHF are the run's dynamic arrays (refine/dims). The event
// list is kept here, apart from the boundary-condition flags that the limits lines carry.
#pragma once

#include <vector>

namespace rivano {

// IANA(k) = 0 for k = 1..npar and an empty event list: the start of a cycle's shifts.
void Begin_Limited_Shifts(int npar);

// Moves value by shift within the box of parameter k (1 <= k <= npar), n the cycle's
// out-of-limit count. SHF(k) holds the settled shift per unit multiplier: the first value's
// applied shift divided by its multiplier, so that a tied value with multiplier m moves by
// m times the parameter's shift (and not by the first multiplier times m).
void Apply_Limited_Shift(float& value, float shift, float multiplier, int k, int& n);

// The events of the cycle in visiting order: +k set to its upper limit, -k to its lower.
const std::vector<int>& Out_Of_Limit_Events();

// The warning block on the listing (unit 7) and, when final, on the summary (unit 8).
void Write_Out_Of_Limits_Warning(bool final, int n, int npar);

}  // namespace rivano
