// The set-up of one refinement run, between the reading of the control file and the
// cycles: scattering tables, refinement codes, observed patterns, backgrounds, phases,
// reflections, parameter list, closing checks and calculation modes, with the report of
// the run conditions on the listing and the summary.
#pragma once

namespace rivano {

// Runs every stage in order. Returns early (leaving the scattering tables loaded) when the
// refinement codes cannot be rebuilt after the phases (the code error stays set for the
// run driver); fatal input errors end the program through the stop box.
void Setup_Run_Conditions();

}  // namespace rivano
