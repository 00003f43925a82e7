// The observed amplitudes of the Fourier files of integrated intensities (monochromatic and
// Laue): Fc times sqrt(o / G), and an observation at or below zero written as zero.
#include <gtest/gtest.h>

#include <cmath>

#include "refine/sxtal/sc_factor_sums.h"

namespace rivano::sc_sums {
namespace {

// An observation of 0 was once written as a perfect match (r = 1: Fo = Fc) with the
// smallest deviation of the file (0.001 Fo).
TEST(Observed_Amplitude, ZeroObservationIsZero) {
  const struct {
    double Fc, o, sigma, G, Fo, s;
  } cases[] = {
      {10.0, 400.0, 20.0, 100.0, 20.0, 20.0 * 20.0 / 800.0},   // r = 2, half the relative deviation
      {10.0, 100.0, 1e-6, 100.0, 10.0, 0.01},                  // the floor 0.001 Fo
      {0.9629, 0.0, 3.82, 118.0, 0.0, 0.9629 * std::sqrt(3.82 / 118.0)},   // an observation of 0
      {0.9629, -5.0, 3.82, 118.0, 0.0, 0.9629 * std::sqrt(3.82 / 118.0)},  // below 0
      {5.0, 0.0, 0.0, 118.0, 0.0, 0.005},                      // no deviation: the floor of Fc
      {5.0, 30.0, 3.0, 0.0, 5.0, 5.0 * 3.0 / 60.0},            // no calculated intensity: r = 1
  };
  for (const auto& c : cases) {
    const Sc_Amplitude a = Sc_Observed_Amplitude(c.Fc, c.o, c.sigma, c.G);
    EXPECT_NEAR(a.Fo, c.Fo, 1e-12) << c.o << " " << c.G;
    EXPECT_NEAR(a.Sigma, c.s, 1e-12) << c.o << " " << c.G;
  }
}

}  // namespace
}  // namespace rivano::sc_sums
