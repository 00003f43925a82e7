// Cycle_Driver: the loop of least-squares cycles of a run. Each cycle recomputes from the
// current values the peak data of every reflection, the reflections reaching each point,
// the calculated profile with its derivatives and the normal equations of every powder
// pattern; forms the global Chi2; tests divergence; adds the restraints; solves; hands the
// solution to the cycle results (which apply the shifts and report); and tests convergence.
//
// The patterns and the model's hooks are prepared records that the caller fills: the
// driver holds no physics of its own.
#pragma once

#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"
#include "refine/rules/cycle_model.h"

namespace rivano {

// The loop of cycles on the records and hooks of m (Run_Refinement_Cycles of run_cycles.h
// prepares them from the run's state): what it did comes back as the outcome record.
Cycle_Outcome Run_Cycle_Loop(Cycle_Model& m);

// The intensity pass of an integrated-intensity pattern (with derivatives into ne when it is
// given and npar >= 1) and the silent agreement of its phases, whose Chi2 the global Chi2
// takes. False when the pass stopped the run.
bool Calc_Integrated_Pattern_Cycle(Cycle_Pattern& p, int npar, Normal_Equations* ne, int threads, int cycle);

}  // namespace rivano
