// The search methods a control file can choose instead of least squares (|Cry| = 3:
// simulated annealing, |Cry| = 2: Monte Carlo search), on pattern `pattern`.
#pragma once

namespace rivano {

void Run_Simulated_Annealing(int pattern, int nre);
void Run_Montecarlo_Search(int pattern);

}  // namespace rivano
