// Finish_Refinement_Run turns the state a finished run left into files (the refined control
// file, the point and profile files, the refined-parameter list of the listing, the
// sequential summary, the exchange files) in one fixed order. The run driver calls it once
// per run, after filling the run values of End_Of_Run() that only it knows.
#pragma once

#include "refine/pcr/control_file.h"

namespace rivano {

// nphase_slots: phase slots of the weight-fraction work arrays (the driver passes 16).
// pending: where the refined control file's save is left, its text on the disk but not yet
// over the control file, for the caller to complete (Complete_Control_Save) once the rest of
// its outputs is whole, or to abandon; without it the save is completed at the end here.
void Finish_Refinement_Run(int& nphase_slots, Deferred_Control_Save* pending = nullptr);

}  // namespace rivano
