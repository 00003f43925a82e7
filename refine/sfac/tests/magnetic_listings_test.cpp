#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "refine/sfac/magnetic_listings.h"

namespace rivano {
namespace {

std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

Mstf_Phase Cubic_Phase(bool with_k) {
  Mstf_Phase ph;
  ph.Iph = 2;
  ph.Title = std::string("Magnetic phase of a test") + std::string(140, ' ');
  ph.Abc = {4, 4, 4};
  ph.GR = M3{{{1.0 / 16, 0, 0}, {0, 1.0 / 16, 0}, {0, 0, 1.0 / 16}}};
  ph.Save_Mag_Strf = true;
  if (with_k) ph.Kvectors = {{0.5, 0, 0}};
  return ph;
}

Mstf_Reflection Refl(std::array<int, 3> h, int nu, double tth, double ff, double obs, C3 m = {}) {
  Mstf_Reflection r;
  r.hkl = h;
  r.Phase = 2;
  r.Nu = nu;
  r.Two_Theta = tth;
  r.D = 4.0 / std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2] + 0.0);
  r.FF = ff;
  r.F2_Obs = obs;
  r.Mlt = 6;
  r.Mhv = m;
  return r;
}

TEST(MagneticListings, FileNameAndStructureFactorRecords) {
  EXPECT_EQ(Mstf_File_Name("run 1 ", 3), "run1_ph3.mstf");
  EXPECT_EQ(Mstf_File_Name("run", 12), "run_ph12.mstf");
  Mstf_Phase ph = Cubic_Phase(false);
  Mstf_Pattern pat;
  // A moment along the scattering vector has no interaction vector; one across it keeps
  // its whole value.
  const std::vector<Mstf_Reflection> refl{Refl({1, 0, 0}, 0, 22.2, 5, 5, {std::complex<double>(2, 0.5), 0, 0}),
                                          Refl({1, 0, 0}, 0, 22.2, 5, 5, {0, std::complex<double>(1.5, -1), 0})};
  const std::vector<std::string> recs = Mstf_Records(ph, pat, refl);
  ASSERT_EQ(recs.size(), 7u);
  EXPECT_EQ(recs[3].size(), 191u);
  EXPECT_EQ(recs[4].size(), 205u);
  const std::vector<double> a = Numbers(recs[5]), b = Numbers(recs[6]);
  ASSERT_EQ(a.size(), 20u);
  EXPECT_EQ(a[4], 1.0);    // Qx
  EXPECT_EQ(a[7], 2.0);    // MRx
  EXPECT_EQ(a[10], 0.5);   // MIx
  for (int i = 13; i < 19; ++i) EXPECT_EQ(a[static_cast<std::size_t>(i)], 0.0) << i;
  EXPECT_EQ(b[14], 1.5);   // MpRy
  EXPECT_EQ(b[17], -1.0);  // MpIy
  EXPECT_EQ(a[19], 4.0);
  pat.Ipat = 2;
  EXPECT_TRUE(Mstf_Records(ph, pat, refl).empty());
  pat.Ipat = 1;
  ph.Save_Mag_Strf = false;
  EXPECT_TRUE(Mstf_Records(ph, pat, refl).empty());
}

TEST(MagneticListings, ReflectionListingMergesAndExcludes) {
  const Mstf_Phase ph = Cubic_Phase(true);
  Mstf_Pattern pat;
  pat.Thmin = 5;
  pat.Thmax = 100;
  pat.Excluded = {{40, 45}};
  const std::vector<Mstf_Reflection> refl{
      Refl({1, 0, 0}, 1, 20.0, 100.0, 90.0),      // two satellites at one position, F^2 within 0.1 %:
      Refl({0, 1, 0}, 1, 20.0, 100.05, 95.0),     //   one entry of double multiplicity
      Refl({1, 1, 0}, 1, 30.0, 50.0, 40.0),       // same position, F^2 apart: two lines
      Refl({0, 1, 1}, 1, 30.0, 10.0, 12.0),
      Refl({1, 1, 1}, 1, 42.0, 20.0, 25.0),       // in the excluded region
      Refl({2, 0, 0}, 1, 50.0, 0.0005, 1.0),      // negligible: not listed
  };
  double rf2 = 0;
  const std::vector<std::string> L = Magnetic_Reflection_Listing(ph, pat, refl, &rf2);
  EXPECT_EQ(L[0], "! Phase No:   2 Magnetic phase of a test      ");
  EXPECT_EQ(Numbers(L[1].substr(0, 24))[0], 4.0);
  const double expect = 100 * (std::abs(200.05 - 185) + 10 + 2) / (185 + 40 + 12);
  EXPECT_NEAR(rf2, expect, 1e-9);
  ASSERT_EQ(L.size(), 2u + 2u + 1u + 1u + 4u);
  EXPECT_EQ(L[4], "  1     0.50000   0.00000   0.00000");
  const std::vector<double> first = Numbers(L[6]);
  EXPECT_EQ(first[4], 12.0);   // 2 x 6
  EXPECT_NEAR(first[5], 185.0, 1e-9);
  EXPECT_NE(L[9].find("Excluded from RF2"), std::string::npos);
  EXPECT_EQ(L[6].find("Excluded"), std::string::npos);
}

TEST(MagneticListings, FourierCoefficientsOfSphericalMoments) {
  Strf_Mag_Phase ph;
  ph.Jbt = -1;
  ph.Cell = {5, 5, 5, 90, 90, 90};
  ph.Orth_Cr = M3{{{0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}}};
  Mag_Atom a;
  a.Slot[5] = 3;
  a.Slot[6] = 90;
  a.Slot[7] = 90;
  a.Slot[11] = 0.25;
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
