// The evaluation of one single-crystal pattern (not Laue data) without the least-squares
// equations: every observation's calculated value as the cycles form it (structure factor,
// scale of its set, extinction, half-wavelength companions), and per phase the ratio of
// the summed observed values to the summed calculated ones. The run set-up rescales far-off
// starting scales by these ratios; a simulation run uses it for flipping ratios, whose
// observed values it replaces by the calculated ones.
#pragma once

#include <array>

#include "refine/dims/dimension_limits.h"

namespace rivano {

// Treats every phase p with |Irf(p, n)| = 4 (every phase in a simulation run, Cry 4):
// FF and CORR of its observations and of their companions are filled, and ratio[p - 1]
// becomes sum(observed) / sum(calculated) over the used observations (a cluster counts
// once), 0 when the calculated sum is not positive. Entries of phases not treated are left
// alone. cycle is the current cycle (0 before the cycles); in the first cycle the phases
// with magnetic domains write their records to the magnetic-domain file.
void Simulate_Flipping_Ratios(int n, std::array<float, NPHT>& ratio, int cycle = 0);

}  // namespace rivano
