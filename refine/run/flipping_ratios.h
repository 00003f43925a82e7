// The flipping-ratio simulation of a polarised-neutron pattern: the ratio of the observed
// to the calculated flipping ratios of each phase, from which the set-up rescales the
// intensity parameters of integrated-intensity phases.
#pragma once

#include <array>

#include "refine/dims/dimension_limits.h"

namespace rivano {

void Simulate_Flipping_Ratios(int n, std::array<float, NPHT>& factors);

}  // namespace rivano
