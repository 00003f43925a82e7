// The phases of a pattern of integrated intensities that its intensity pass evaluates, and the
// Chi2 of their agreement, which the global Chi2 of the cycles takes.
#pragma once

#include "refine/lsq/pattern_cycle.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

// Whether phase p is evaluated by the intensity pass of integrated-intensity pattern n: |Irf| 4
// and contributing to it (every phase in a simulation).
bool Intensity_Phase(const Pcr_Model& pm, int p, int n);

// The Chi2 of every phase of an integrated-intensity pattern, as its last evaluation left
// them.
float Integrated_Phases_Chi2(const Cycle_Pattern& p);

}  // namespace rivano
