// Finish_Refinement_Run turns the state a finished run left into files (the refined control
// file, the point and profile files, the refined-parameter list of the listing, the
// sequential summary, the exchange files) in one fixed order. The run driver calls it once
// per run, after filling the run values of End_Of_Run() that only it knows.
#pragma once

namespace rivano {

// nphase_slots: phase slots of the weight-fraction work arrays (the driver passes 16).
void Finish_Refinement_Run(int& nphase_slots);

}  // namespace rivano
