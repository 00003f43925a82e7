// The run set-up between the control-file reader and the refinement: scattering tables,
// observed patterns, reflection lists, the report of the run conditions. Its results
// reach the later stages through the model's state; a refinement-code fault leaves a
// positive error code of the control-file reader.
#pragma once

namespace rivano {

void Setup_Run_Conditions();

// The least-squares cycles of the run, on the state the set-up prepared: Abnormal_End
// becomes 1 when they end abnormally (singular matrix, divergence).
void Run_Refinement_Cycles(int& Abnormal_End, int npar);

}  // namespace rivano
