/*
 * Runs the moment listing on a small cubic phase and checks its text, components and sigmas, then
 * repeats it with fifty atoms to see that none is dropped.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "refine/sfac/magnetic_listings.h"

namespace rivano {
namespace {

// Reading stops at the first token that is not a number, so text after the numeric columns is
// ignored.
std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

TEST(MagneticListings, FourierCoefficientsOfSphericalMoments) {
  Strf_Mag_Phase ph;
  ph.Jbt = -1;
  ph.Cell = {5, 5, 5, 90, 90, 90};
  ph.Orth_Cr = M3{{{0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}}};
  Mag_Atom a;
  a.Slot[5] = 3;
  // The two angles of 90 turn the modulus 3 onto b, hence component 1 is expected to be 3 and
  // component 0 to be 0.
  a.Slot[6] = 90;
  a.Slot[7] = 90;
  a.Slot[11] = 0.25;
  // Ties the modulus to svalx[2], the only non-zero entry.
  a.Number[5] = 2;
  a.N_t = 1;
  Mag_Atom b = a;
  b.N_t = 2;   // not a magnetic atom of the listing
  ph.Atoms = {a, b};
  const float svalx[3] = {0, 0, 0.1f};
  const Moment_Fourier_Listing L = Write_Moment_Fourier_Coefficients(ph, {"Fe1", "Fe2"}, svalx);
  ASSERT_EQ(L.Lines.size(), 7u);
  EXPECT_EQ(L.Lines[5].substr(0, 8), "     Fe1");
  const std::vector<double> v = Numbers(L.Lines[5].substr(8));
  EXPECT_NEAR(v[1], 3.0, 1e-4);
  EXPECT_NEAR(v[0], 0.0, 1e-4);
  EXPECT_EQ(v[6], 0.25);
  ASSERT_EQ(L.Components.size(), 1u);
  EXPECT_NEAR(L.Components[0][1], 3.0, 1e-6);
  EXPECT_NEAR(L.Sigmas[0][1], 0.1, 1e-6);   // only the modulus is refined
  EXPECT_NEAR(L.Sigmas[0][0], 0.0, 1e-6);
  // More than 48 magnetic atoms: every one keeps its entry.
  ph.Atoms.assign(50, a);
  ph.Atoms[49].Slot[5] = 4;
  const Moment_Fourier_Listing M = Write_Moment_Fourier_Coefficients(ph, {}, svalx);
  ASSERT_EQ(M.Components.size(), 50u);
  ASSERT_EQ(M.Sigmas.size(), 50u);
  EXPECT_NEAR(M.Components[49][1], 4.0, 1e-6);
  EXPECT_NEAR(M.Components[48][1], 3.0, 1e-6);
}

}  // namespace
}  // namespace rivano
