// The integrated-intensity pass of a least-squares cycle for a single-crystal pattern (every
// kind but Laue data): the calculated value of each observation (F^2 times the scale of its
// scale set and its extinction correction, plus the half-wavelength contribution of 2H, or a
// flipping ratio as the dispatcher returns it), its derivatives by the refined parameters,
// and its contribution to the normal equations of the cycle, in the same single precision as
// the powder points.
//
// The observations are gathered in the order of the walk and added afterwards on the run's
// threads, each thread owning a set of rows of the normal matrix, so the equations are
// bitwise the same whatever the thread count.
//
// The twinned variant scales an observation by the overall scale times the volume fraction
// of its twin domain; the fractions are refinable and the last domain takes what the others
// leave.
#pragma once

#include "refine/lsq/normal_equations.h"

namespace rivano {

// What one pass leaves beside the normal equations: the weighted sum of squared residuals
// of the used observations and their number.
struct Sc_Intensity_Pass {
  double Weighted_Residual = 0.0;
  int Used = 0;
  bool Stopped = false;   // the half-wavelength companions found no room (the stop box said so)
};

// The pass for pattern n with npar refined parameters. ne null (or npar < 1): the values
// FF and CORR are computed and nothing is added. cycle is the current cycle (1 writes the
// magnetic-domain records).
Sc_Intensity_Pass Calc_Sc_Intensities(int n, int npar, Normal_Equations* ne, int threads, int cycle);
Sc_Intensity_Pass Calc_Sc_Intensities_Domains(int n, int npar, Normal_Equations* ne, int threads, int cycle);

// The chi-square of the last evaluation of phase p in pattern n: with RMuc above 0.9 (and
// this value above 0.1) the variances of the next pass are multiplied by it. Every run starts
// from 0.
float& Sc_Chi2_Intens(int p, int n);
void Reset_Sc_Chi2_Intens();

// The variance of an observation o with sigma s and calculated value g under weighting
// scheme iwg of pattern n (the coefficients a..f of the pattern's WGHT record for scheme 3,
// x = sin(theta)/lambda), and the factor q of the weight: w = q * RMua * W_PAT / V.
struct Sc_Variance {
  float V = 1.0f;
  float q = 1.0f;
};
Sc_Variance Sc_Observation_Variance(int iwg, int n, float o, float sigma, float g, float x, double mean_variance);

}  // namespace rivano
