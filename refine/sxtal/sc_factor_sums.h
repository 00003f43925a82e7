// Small pieces shared by the R-factor evaluations of monochromatic and Laue data.
#pragma once

#include <algorithm>
#include <cmath>

#include "refine/pcr/pcr_access.h"

namespace rivano::sc_sums {

// Phase-pattern parameter s of phase p in pattern n, 0 beyond the model's patterns.
inline float PPV(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, s, n) : 0.0f;
}

// 100 a / b and 100 sqrt(a / b), 0 when b is not positive.
inline float Percent(double a, double b) { return b > 0.0 ? static_cast<float>(100.0 * a / b) : 0.0f; }
inline float Percent_Sqrt(double a, double b) {
  return b > 0.0 ? static_cast<float>(100.0 * std::sqrt(a / b)) : 0.0f;
}

// The deviation of an observed amplitude Fo from that of its observation o (an intensity
// with deviation sigma): half the relative deviation of o; 0 for an observation not above 0.
inline double Sc_Amplitude_Deviation(double Fo, double o, double sigma) {
  return o > 0.0 ? Fo * sigma / (2.0 * o) : 0.0;
}

// The observed amplitude of a reflection of an observation (an intensity o with deviation
// sigma) and its deviation, for the Fourier files: Fc times r = sqrt(o / G), G the calculated
// intensity of the observation (its cluster), r = 1 without one. An observation at or below
// zero gives Fo = 0, never Fc; its deviation is the amplitude of an intensity of one
// deviation, Fc sqrt(sigma / G). The deviation is never below 0.001 Fo.
struct Sc_Amplitude {
  double Fo = 0, Sigma = 0;
};
inline Sc_Amplitude Sc_Observed_Amplitude(double Fc, double o, double sigma, double G) {
  if (G > 0.0 && !(o > 0.0)) {
    const double s = sigma > 0.0 ? Fc * std::sqrt(sigma / G) : 0.0;
    return {0.0, std::max(0.001 * Fc, s)};
  }
  const double Fo = G > 0.0 ? Fc * std::sqrt(o / G) : Fc;
  return {Fo, std::max(0.001 * Fo, Sc_Amplitude_Deviation(Fo, o, sigma))};
}

// The sums of a group of observations: |o - c|, |sqrt o - sqrt |c||, w (o - c)^2 and w o^2.
struct Sums {
  double d = 0, dF = 0, wd2 = 0, wF2 = 0;
};

}  // namespace rivano::sc_sums
