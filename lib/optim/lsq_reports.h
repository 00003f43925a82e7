// Reports of the least-squares library: final reports after a fit, the Marquardt cycle
// listing and fit report, and two small utilities.
#pragma once

#include <span>
#include <string>

#include "lib/optim/lsq_types.h"

namespace gemlat {

// After Levenberg_Marquardt_Der_Tikhonov: values, deviations and names of the caller.
void Write_LSQ_Final_Report(float chi2, int lun, const LSQ_Conditions_Type& c, std::span<const float> v,
                            std::span<const float> sv, std::span<const std::string> names);
// After a fit of a state vector (Levenberg_Marquardt_Der or _Dif).
void Write_LSQ_Final_Report_Model(float chi2, int lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs);

void Write_Marquardt_Cycle(int icyc, int lun, float chi2, const LSQ_State_Vector_Type& vs);
// The closing report of a fit; with xyfile, also "LM_fit.xy" (on a free unit) with the
// observed and calculated values. The agreement factors use the weighted sum of y^2.
void Output_Marquardt_Fit(float chi2, float flambda, int nobs, std::span<const float> x, std::span<const float> y,
                          std::span<const float> yc, std::span<const float> w, int lun, const LSQ_Conditions_Type& c,
                          const LSQ_State_Vector_Type& vs, bool xyfile = false);

float Calc_Weighted_Chi2(int nu, int n, std::span<const float> a, std::span<const float> w, std::span<const float> b);
void Apply_Box_Constraints(std::span<float> x, std::span<float> sa, bool& changed, const LSQ_Conditions_Type& c,
                           const LSQ_State_Vector_Type& vs);

}  // namespace gemlat
