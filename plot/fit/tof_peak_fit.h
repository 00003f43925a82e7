// The time-of-flight peak fit: back-to-back exponentials convoluted with a Gaussian (or a
// pseudo-Voigt when eta is in use) on a linearly interpolated background, the Gaussian
// variance of a peak following its d-spacing through Sig-2, Sig-1 and Sig-0. It writes the
// listing root_pf.out and the peak file of the fitted values.
#pragma once

#include <string>

#include "lib/optim/lsq_types.h"
#include "lib/patterns/diffraction_patterns.h"
#include "plot/fit/cw_peak_fit.h"

namespace grafel {

// The parameter vector from the set-up (globals, background, active peaks), with names.
void Fill_TOF_Fit_Vector();
void Set_TOF_Parameter_Names(int nbac, int nact);

// The model at time of flight x on the vector vs; with der the derivative slots (par_aux).
// Point 1 starts an evaluation (widths and the pseudo-Voigt switch).
void Calc_TOF_Profile_Point(int i, float x, float& y, gemlat::LSQ_State_Vector_Type& vs, bool der = false);

// Runs the fit of the set-up's range on the pattern whose file is file_name; error 1 when it
// cannot run (the message shown).
void Run_TOF_Peak_Fit(const std::string& file_name, gemlat::Diffraction_Pattern_Type& pattern, int& error,
                      const CW_Fit_Hooks& hooks = Default_CW_Fit_Hooks());

}  // namespace grafel
