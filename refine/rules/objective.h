// The measures by which the cycles judge a step and report a fit: the weighted sum of squares
// of a pass with its rounding, the Chi2 forms made from it, and the size of a solution's step
// against the deviations.
#pragma once

#include <vector>

#include "refine/rules/cycle_model.h"

namespace rivano {

// The largest |VX(k)| / (Eps sqrt|A(k,k)|) of a solution (the test of convergence by the shifts:
// at most 1 is convergence), and its parameter's number k (0 with no parameter).
float Largest_Shift_In_Eps(const Normal_Equations& ne, float eps, int& k);

// The largest shift of a solution in units of its deviation (|VX(k)| / sqrt|A(k,k)|, the
// first such parameter on ties), and that parameter's number (0 with no parameter).
float Largest_Shift_In_Deviations(const Normal_Equations& ne, int& k);

// What the normal equations minimise, after a profile pass: the sum over the refined patterns
// of W_PAT S, S the pattern's weighted sum of squared residuals over every point fitted (an
// integrated-intensity pattern's counted by W_PAT as in the global Chi2), with the rounding of
// that sum (three times the spread that the single-precision counts give it, and a part in
// 1e-7 of it for the sum itself). The step control and the convergence test compare it, not
// the global Chi2: that Chi2 divides by the points with Bragg contributions, whose number
// changes when the reflections reaching each point are found again (every pass that forms
// free intensities, the final pass), and a change of it is no change of the fit.
Cycle_Objective Patterns_Objective(const std::vector<Cycle_Pattern>& patterns);

// Whether now (judged on the base windows) lies above before by more than the rounding of the
// two.
bool Objective_Rose(const Cycle_Objective& now, const Cycle_Objective& before);

// The sum of `now` that Objective_Rose compares with before's: the sum on the base's windows,
// or the pass's own where that ran away (beyond twice before's, or not finite).
double Compared_Sum(const Cycle_Objective& now, const Cycle_Objective& before);

// The global Chi2 of the patterns after a profile pass, sum over the refined patterns of
// W_PAT S / (Npts_Bragg - npar div NPATT), with no report.
float Patterns_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT);

// The Chi2 by which the inverse normal matrix becomes the covariance of the parameters: the
// reduced Chi2 of the points the least squares fitted, sum over the refined patterns of
// W_PAT S / (N - npar div NPATT - m), N the points whose weighted residuals S sums (every
// point outside the excluded regions with a finite weight) and m the free intensities of
// profile matching that the cycle fitted with the parameters (Coupled_Intensities): a perfect
// model with the right variances then gives 1 whatever the share of the intensities among
// the degrees of freedom. The global Chi2 divides S by the points
// with Bragg contributions alone; where the background alone reaches many points (the gaps
// between the peaks of a time-of-flight pattern at long times, the low angles below the
// first reflection) that Chi2 is larger than the variance of the observations, and the
// deviations scaled by it would be too large by its square root. An integrated-intensity
// pattern gives the Chi2 of its phases, as in the global Chi2.
float Covariance_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT);

// The Chi2 of every point fitted that a weighted sum of squares of the patterns gives (a
// Patterns_Objective of a pass): the sum over the degrees of freedom of the points fitted (less
// the parameters per pattern). Two passes of one run compare as their sums do: their points
// are the same, where the global Chi2 divides by the points with Bragg contributions, which a
// pass that finds the reflections of each point again changes (and the free intensities fitted
// with the parameters, whose number changes as they are formed anew, are not counted).
float All_Points_Chi2(double sum, const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT);

// Whether the refined patterns weigh unlike in the normal equations (their W_PAT not all
// equal): the covariance is then the spread of the weighted estimate, formed from each
// pattern's part of the normal matrix (Normal_Part) and the scale of its own variances.
bool Unlike_Weights(const std::vector<Cycle_Pattern>& patterns);

// The scale of a pattern's own variances: its reduced Chi2 over the points fitted, as in
// Covariance_Chi2 but without W_PAT, at least 1; for an integrated-intensity pattern the Chi2
// of its phases (at least 1).
double Own_Variance_Scale(const Cycle_Pattern& p, int npar, int NPATT);
// The global Chi2 of the refined patterns after the profile pass of cycle `cycle` (end code
// 123 on convergence), each powder pattern's agreement handed to the model's hook: into
// *m.Chi2 and *m.Weighted_Residual where given, with the outcome's weighted residual total and
// the Chi2 its covariance is scaled by. A pattern left without degrees of freedom is warned of.
float Global_Chi2(Cycle_Model& m, Cycle_Outcome& out, int cycle, int end_code);

}  // namespace rivano
