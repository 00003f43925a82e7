/*
 * Checks the constant-wavelength peak code against hand-written formulas, central differences and
 * a second set of routines. Fixtures build a pattern, a phase and one reflection with known
 * numbers; a peak routine turns them into a Peak_Output, whose DERSTO holds one derivative entry
 * per parameter number, and a profile routine then turns that peak into a count at one angle plus
 * the point's derivatives. Parameter numbers count from 1, so number n is read at index n - 1
 * throughout. The derivative tests copy a fixture, move one value up and down, rerun the chain and
 * compare the slope with the analytic entry. The same pattern serves the pseudo-Voigt mode and the
 * basic modes, and the last test sets both against the general routines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "refine/profile/basic_peaks.h"
#include "refine/profile/cw_profile.h"
#include "refine/profile/peak_positions.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

using M = Strf_Member;

// Table test of the choice of structure-factor members. Each row gives a description and a vector
// index, then the expected main member, the expected second magnetic member and whether the plan
// is held.
TEST(PvStrfMembers, EveryDescriptionGetsItsMembers) {
  struct Case {
    int Jbt, Isy, Hel, MagMat, Nvk, ivk;
    // main and magnetic are separate calls: the row 10, 0, 0, 1, 0, 0 plans Nuclear and then
    // Magnetic, while Nuclear_Magnetic covers both parts in one call and leaves magnetic at None.
    Strf_Member main, magnetic;
    // Held tells apart two plans that both have None as main: types -2 and 3 are held, type 7 is
    // not. Rows that leave the field out expect false.
    bool held = false;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, M::Nuclear, M::None},
      {4, 0, 0, 0, 0, 0, M::Rigid_Body, M::None},
      {-1, 0, 2, 0, 1, 1, M::Magnetic_Helix, M::None},
      {1, -2, 0, 0, 1, 1, M::Magnetic_Basis, M::None},
      {-1, 0, 0, 1, 1, 1, M::Magnetic, M::None},
      {5, 0, 0, 0, 1, 1, M::Magnetic_Cone, M::None},
      {-2, 0, 0, 0, 0, 0, M::None, M::None, true},
      {3, 0, 0, 0, 0, 0, M::None, M::None, true},
      {10, 0, 0, 1, 0, 0, M::Nuclear, M::Magnetic},
      {-10, -2, 0, 1, 0, 0, M::Nuclear, M::Magnetic_Basis},
      {10, 0, 0, 1, 1, 0, M::Nuclear, M::None},   // with vectors: only the nuclear part
      {10, 0, 2, 1, 1, 1, M::Magnetic_Helix, M::None},
      {10, 0, 0, 1, 1, 1, M::Magnetic, M::None},
      // A magnetic space group: both parts in one call, whatever the class code.
      {10, 2, 0, 1, 0, 0, M::Nuclear_Magnetic, M::None},
      {-10, 2, 0, 1, 0, 2, M::Nuclear_Magnetic, M::None},
      {15, 0, 0, 1, 2, 1, M::Modulated, M::Magnetic},
      {15, 0, 0, 1, 2, 2, M::Modulated, M::None},
      {15, 0, 0, 0, 2, 1, M::Modulated, M::None},
      {15, 0, 0, 1, 2, 9, M::Modulated, M::None},
      {6, 0, 0, 0, 0, 0, M::Modes, M::None},
      {-6, 0, 0, 0, 0, 0, M::Modes_Magnetic, M::None},
      {7, 0, 0, 0, 0, 0, M::None, M::None},
  };
  for (const Case& c : cases) {
    Strf_Description d{c.Jbt, c.Isy, c.Hel, c.MagMat, c.Nvk, {1, 0}};
    // ivk goes in beside the description because one phase yields different plans for its
    // reflections: type 15 with two vectors and a magnetic part plans a second Magnetic member for
    // ivk 1 but none for ivk 2 or 9.
    const Strf_Plan p = Select_Strf_Members(d, c.ivk);
    EXPECT_EQ(p.main, c.main) << c.Jbt << " " << c.Isy << " " << c.ivk;
    EXPECT_EQ(p.magnetic, c.magnetic) << c.Jbt << " " << c.Isy << " " << c.ivk;
    EXPECT_EQ(p.Held, c.held) << c.Jbt;
  }
}

// A tetragonal phase a = 4, c = 6 with strain, size and axial shift, on a 2theta pattern.
struct Fixture {
  // The pattern holds the wavelengths and the numbers of the instrumental parameters. The values
  // of Zero, SyCos and SySin live in the profile pattern of the point fixtures, so a test that
  // moves one of them must change it there.
  Pv_Pattern pat;
  Pv_Phase ph;
  Pv_Reflection r;
  // Grows by one entry per member call and is not emptied by Run, so a test that looks at index 0
  // after an earlier run has to clear it first.
  std::vector<Strf_Call> calls;
  Strf_Function strf = [this](const Strf_Call& c, float& f, float& fm, std::span<float>) {
    calls.push_back(c);
    // 100 and 7 differ so that the sums show which parts were used: 200 is two calls that each
    // gave 100, and 107 is one joint call that added both results.
    f = 100;
    fm = 7;
  };
  // Gives each refined value a number of its own from 1 to 39, so an entry written to the wrong
  // slot shows up as a mismatch. In the braces the value comes first, then the number, then the
  // multiplier where one is given.
  Fixture() {
    pat.Lambda = {1.5406f, 1.5444f};
    pat.AsyLim = 60;
    // One more than the highest number used here; slot 40 is left for Shape1, which the basic
    // fixture fills.
    pat.NPAR = 40;
    ph.Scale = {0.5f, 1};
    ph.U = {0.01f, 2};
    ph.V = {-0.005f, 3};
    ph.W = {0.004f, 4};
    ph.GauSiz = {0.001f, 5};
    ph.X = {0.01f, 6};
    ph.Y = {0.02f, 7};
    ph.Xi = {0.3f, 8};
    ph.S_L = {0.02f, 9};
    ph.D_L = {0.01f, 10};
    for (int i = 0; i < 4; ++i) ph.Asy[i] = {0.01f, 11 + i};
    // Coefficients of the quadratic form for 1/d^2, here 1/a^2 and 1/c^2. They must agree with the
    // 4, 4, 6 cell handed to the strain model below.
    const float a = 1 / 16.0f, c = 1 / 36.0f;
    ph.Cell = {Refined_Value{a, 15}, {a, 16}, {c, 17}, {0, 18}, {0, 19}, {0, 20}};
    gemlat::Set_Cell_From_Params({4, 4, 6}, {90, 90, 90}, ph.Strain.Cell, 'A');
    ph.Strain.Str = 0;
    ph.Strain.Strain_Model = 2;
    ph.Strain.P[0] = 30;
    ph.Strain_Number[0] = 21;
    ph.Str = 2;
    ph.Size.Str = 2;
    ph.Size.Uni = 0;
    ph.Size.Lambda = pat.Lambda;
    ph.Size.Q = {0.01f, 0.01f, 0.02f, 0.003f, 0, 0};
    for (int i = 0; i < 6; ++i) ph.Size_Number[i] = 22 + i;
    // The shift is switched by two fields, one in the phase and one in its Shift block. Tests that
    // want no shift clear both together.
    ph.ModS = 1;
    ph.Shift.ModS = 1;
    ph.Shift.Shift1 = 0.05f;
    ph.Shift.Shift_Axis_Vector = {0, 0, 1};
    // Squared length of the axis 0 0 1 in the reciprocal metric, which is c itself; a different
    // axis or cell needs a new value here.
    ph.Shift.Shift_Axis_Length2 = c;
    ph.Shift_Number[0] = 28;
    // One propagation vector, (0.1, 0, 0.2). The last component carries the multiplier -0.5, so
    // the derivative tests meet a factor that differs from 1 in both size and sign.
    ph.Kvec = {{Kvec_Component{0.1f, 29, 1}, {0, 0, 1}, {0.2f, 30, -0.5f}}};
    pat.Zero_Number = 31;
    pat.SyCos_Number = 32;
    pat.SySin_Number = 33;
    pat.Lambda_Number = 34;
    r.hkl = {1, 1, 2};
    r.GGI = 0.0004f;
    r.CCI = 0.003f;
    // Turns on the reflection's own corrections in Corr. With it false the expected widths contain
    // none of the five values.
    r.Spec_Ref = true;
    r.Corr = {Refined_Value{0.0002f, 35}, {0.001f, 36}, {0.5f, 37}, {0.0003f, 38}, {0.0004f, 39}};
  }
  // Recomputes the peak from the current fields into a fresh output, so a test can change any
  // field and simply run again.
  Peak_Output Run() {
    Peak_Output out;
    Calc_Peaks_Cm_Pv(pat, ph, r, strf, out);
    return out;
  }
};

// Rebuilds position, widths and intensity from closed formulas for the reflection 1 1 2, then
// tries the two cases in which the routine cannot use its input as it stands.
TEST(PvPeaks, PositionWidthsAndIntensity) {
  Fixture f;
  f.ph.ModS = f.ph.Shift.ModS = 0;
  f.r.Spec_Ref = false;
  f.ph.Xi.Value = 1;   // the strain all Lorentzian
  const Peak_Output o = f.Run();
  ASSERT_TRUE(o.Computed);
  // s is 1/d^2 = 1/16 + 1/16 + 4/36 = 0.2361, so d is about 2.058 and, with the first wavelength,
  // 2theta about 43.96 degrees. That lies below the asymmetry limit of 60, as Asym_Corrected
  // confirms further down.
  const double s = 2 / 16.0 + 4 / 36.0, d = 1 / std::sqrt(s);
  const double th = std::asin(1.5406 / (2 * d)), t = std::tan(th), c = std::cos(th);
  EXPECT_NEAR(o.d, d, 1e-6);
  EXPECT_NEAR(o.Two_Theta, 2 * th * 180 / M_PI, 1e-4);
  EXPECT_NEAR(o.Tan_2Theta, std::tan(2 * th), 1e-5);
  // W + GGI + GauSiz/cos^2 + (V + U t) t. With t about 0.404 this is 0.0044 + 0.00116 - 0.00039 =
  // 0.00517, a Gaussian width near 0.072 degrees. The strain is missing here because Xi = 1 sends
  // all of it to the Lorentzian part.
  const double hg2 = 0.004 + 0.0004 + 0.001 / (c * c) + (-0.005 + 0.01 * t) * t;
  EXPECT_NEAR(o.HG * o.HG, hg2, 1e-7);
  float dst2 = 0;
  Metric_Matrix G{{{1 / 16.0f, 0, 0}, {0, 1 / 16.0f, 0}, {0, 0, 1 / 36.0f}}};
  // Strain and size terms come from the library's own functions, so this test checks how the peak
  // routine combines them, not the terms themselves. Both take s and the metric of the same
  // reflection.
  STRAIN(f.ph.Strain, 1, 1, 1, 2, dst2, static_cast<float>(s), G);
  float fs = 0;
  Calc_Size_Broadening(f.ph.Size, 1, 1, 1, 2, fs, static_cast<float>(s), G);
  EXPECT_GT(dst2, 0);
  // CCI stands alone, Y and the size term go with 1/cos(theta), and X and the strain width go with
  // tan(theta).
  EXPECT_NEAR(o.HL, 0.003 + (0.02 + fs) / c + (0.01 + std::sqrt(dst2)) * t, 1e-6);
  EXPECT_NEAR(o.HSS, std::sqrt(dst2), 1e-7);
  float H, eta;
  Calc_TCH_Fwhm_Eta(o.HG, o.HL, H, eta);
  EXPECT_EQ(o.Fwhm, H);
  EXPECT_EQ(o.Eta, eta);
  EXPECT_EQ(o.FF, 100.0f);
  EXPECT_EQ(o.CORR, 1.0f);
  EXPECT_TRUE(o.Asym_Corrected);
  EXPECT_FALSE(o.Has_Magnetic);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].member, M::Nuclear);
  // The structure factor is handed (sin(theta)/lambda)^2, which is 1/(4 d^2), and not 1/d^2.
  EXPECT_NEAR(f.calls[0].ss, s / 4, 1e-7);

  // Beyond the wavelength's limit nothing is computed; a negative Gaussian width is fixed.
  f.r.hkl = {9, 9, 9};
  // For 9 9 9, s is 12.375 and sin(theta) would be about 2.7, so no angle exists and the caller
  // has to look at Computed before using the rest.
  EXPECT_FALSE(f.Run().Computed);
  f.r.hkl = {1, 1, 2};
  f.ph.W.Value = -1;
  const Peak_Output n = f.Run();
  // W = -1 outweighs the other terms and makes HG^2 negative. The run goes on with a tiny positive
  // width, and the flag and one listing line tell the caller about it.
  EXPECT_TRUE(n.HG_Negative);
  EXPECT_EQ(n.HG, 1.0e-10f);
  ASSERT_EQ(n.Listing.size(), 1u);
  // Only the fixed text before the angle is compared, so the test does not hang on how the number
  // is printed.
  EXPECT_EQ(n.Listing[0].substr(0, 37), " => Square of FWHM(G) < 0 at 2theta: ");
  EXPECT_NE(n.Listing[0].find(" for phase no.   1 -> Fixing to HG=1.0e-10"), std::string::npos) << n.Listing[0];
}

// Follows one reflection through different phase descriptions and reads from d and FF which
// position and which structure-factor parts were used.
TEST(PvPeaks, SatellitesAndMagneticParts) {
  Fixture f;
  f.ph.ModS = f.ph.Shift.ModS = 0;
  f.ph.Description = {10, 0, 0, 1, 0, {}};
  f.r.ivk = 0;
  const Peak_Output main = f.Run();
  // Two members are called, Nuclear and Magnetic, and each returns 100; FF is their sum.
  EXPECT_TRUE(main.Has_Magnetic);
  EXPECT_EQ(main.Magnetic, 100.0f);   // the magnetic member's intensity factor
  EXPECT_EQ(main.FF, 200.0f);
  // A satellite is placed with h + k in the metric.
  f.ph.Description = {1, 0, 0, 1, 1, {1}};
  f.r.ivk = 1;
  // Drops the calls recorded by the earlier run so that index 0 below is the satellite's call.
  f.calls.clear();
  const Peak_Output sat = f.Run();
  // With k = (0.1, 0, 0.2) the indices 1 1 2 become 1.1, 1, 2.2.
  const double s = 1.1 * 1.1 / 16 + 1 / 16.0 + 2.2 * 2.2 / 36;
  EXPECT_NEAR(sat.d, 1 / std::sqrt(s), 1e-6);
  // The call carries the shifted indices and the integer ones side by side: 1.1 in hkl and still 1
  // in ihkl.
  EXPECT_FLOAT_EQ(f.calls[0].hkl[0], 1.1f);
  EXPECT_EQ(f.calls[0].ihkl[0], 1);
  // In a magnetic space group the reflection's code is a class, never a vector.
  f.ph.Description = {10, 2, 0, 1, 0, {}};
  f.r.ivk = 1;
  // ivk is 1 as for the satellite, yet d must match the main reflection, which shows that k was
  // not added. The single joint call gives 100 + 7.
  const Peak_Output joint = f.Run();
  EXPECT_NEAR(joint.d, main.d, 1e-7);
  EXPECT_EQ(joint.FF, 107.0f);
  EXPECT_EQ(joint.Magnetic, 7.0f);
  EXPECT_TRUE(joint.Has_Magnetic);
  // Symmetry modes get their structure factor.
  f.ph.Description = {-6, 0, 0, 0, 0, {}};
  f.r.ivk = 0;
  // Modes_Magnetic adds the magnetic result to the nuclear one, while plain Modes below leaves the
  // 7 out.
  EXPECT_EQ(f.Run().FF, 107.0f);
  f.ph.Description = {6, 0, 0, 0, 0, {}};
  EXPECT_EQ(f.Run().FF, 100.0f);
}

// Each stored entry is I times the derivative of the quantity its parameter moves: 2theta
// (cell coefficients and propagation-vector components at twice that), HG^2, HL, or for X
// the coefficient of tan(theta) in HL; the strain entry is I (t/2) dDST^2/dP, that is
// I dHG^2/dP / (2t) with xi = 0. Checked against central differences of the quantity.
TEST(PvPeaks, StoredDerivativesAgreeWithCentralDifferences) {
  // The peak quantity through which a parameter acts; it selects what the central difference is
  // taken of.
  enum Q { TwoTheta, HG2, HL };
  using Ref = std::function<float&(Fixture&)>;
  // value returns a reference into whichever fixture it is given, so one function reads the start
  // value and also moves the copies.
  struct Case {
    const char* what;
    int number;
    Ref value;
    Q quantity;
    std::function<double(const Peak_Output&)> scale;   // entry / I = scale * d quantity / d p
  };
  auto one = [](const Peak_Output&) { return 1.0; };
  auto two = [](const Peak_Output&) { return 2.0; };
  const Case cases[] = {
      {"Cell_A", 15, [](Fixture& f) -> float& { return f.ph.Cell[0].Value; }, TwoTheta, two},
      {"Cell_C", 17, [](Fixture& f) -> float& { return f.ph.Cell[2].Value; }, TwoTheta, two},
      {"Cell_D", 18, [](Fixture& f) -> float& { return f.ph.Cell[3].Value; }, TwoTheta, two},
      {"Cell_F", 20, [](Fixture& f) -> float& { return f.ph.Cell[5].Value; }, TwoTheta, two},
      {"kx", 29, [](Fixture& f) -> float& { return f.ph.Kvec[0][0].Value; }, TwoTheta, two},
      {"kz (multiplier -0.5)", 30, [](Fixture& f) -> float& { return f.ph.Kvec[0][2].Value; }, TwoTheta,
       [](const Peak_Output&) { return -1.0; }},
      {"Lambda", 34, [](Fixture& f) -> float& { return f.pat.Lambda[0]; }, TwoTheta, one},
      {"Shift1", 28, [](Fixture& f) -> float& { return f.ph.Shift.Shift1; }, TwoTheta, one},
      {"Shft_ref", 37, [](Fixture& f) -> float& { return f.r.Corr[2].Value; }, TwoTheta, one},
      {"U", 2, [](Fixture& f) -> float& { return f.ph.U.Value; }, HG2, one},
      {"V", 3, [](Fixture& f) -> float& { return f.ph.V.Value; }, HG2, one},
      {"W", 4, [](Fixture& f) -> float& { return f.ph.W.Value; }, HG2, one},
      {"GauSiz", 5, [](Fixture& f) -> float& { return f.ph.GauSiz.Value; }, HG2, one},
      {"DHG2_ref", 35, [](Fixture& f) -> float& { return f.r.Corr[0].Value; }, HG2, one},
      {"DUS1_ref", 38, [](Fixture& f) -> float& { return f.r.Corr[3].Value; }, HG2, one},
      {"P1", 21, [](Fixture& f) -> float& { return f.ph.Strain.P[0]; }, HG2,
       [](const Peak_Output& o) { return 1 / (2 * o.Tan_Theta); }},
      {"Y", 7, [](Fixture& f) -> float& { return f.ph.Y.Value; }, HL, one},
      {"Xi", 8, [](Fixture& f) -> float& { return f.ph.Xi.Value; }, HL, one},
      {"X", 6, [](Fixture& f) -> float& { return f.ph.X.Value; }, HL,
       [](const Peak_Output& o) { return 1 / o.Tan_Theta; }},
      {"Q1", 22, [](Fixture& f) -> float& { return f.ph.Size.Q[0]; }, HL, one},
      {"Q4", 25, [](Fixture& f) -> float& { return f.ph.Size.Q[3]; }, HL, one},
      {"DHLo_ref", 36, [](Fixture& f) -> float& { return f.r.Corr[1].Value; }, HL, one},
      {"DYG2_ref", 39, [](Fixture& f) -> float& { return f.r.Corr[4].Value; }, HL, one},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.ph.Description = {1, 0, 0, 1, 1, {1}};
    f.r.ivk = 1;
    if (c.number == 21) f.ph.Xi.Value = 0;   // the strain all Gaussian
    if (c.number != 28) f.ph.ModS = f.ph.Shift.ModS = 0;   // the shift's own cell terms are not stored
    const Peak_Output o = f.Run();
    ASSERT_TRUE(o.Computed) << c.what;
    auto quantity = [&](const Peak_Output& x) {
      // The peak stores HG, but the width parameters act linearly on its square, so the square is
      // what gets differenced. Widening to double first keeps float rounding out of the small
      // difference.
      return c.quantity == TwoTheta ? double(x.Two_Theta) : c.quantity == HG2 ? double(x.HG) * x.HG : double(x.HL);
    };
    const float p = c.value(f);
    // One per cent of the value, with a floor for parameters that start at zero: U = 0.01 and
    // Cell_D = 0 both get 1e-4, while P1 = 30 gets 0.3.
    const float h = std::max(std::fabs(p), 1e-2f) * 1e-2f;
    Fixture up = f, down = f;
    c.value(up) = p + h;
    c.value(down) = p - h;
    // Divides by the distance between the two float values really used, since rounding can make p
    // + h and p - h differ from the ideal step of 2h.
    const double slope = (quantity(up.Run()) - quantity(down.Run())) / (double(p + h) - double(p - h));
    const double want = o.FF * c.scale(o) * slope;
    const double got = o.DERSTO[static_cast<std::size_t>(c.number - 1)];
    EXPECT_NEAR(got, want, 2e-3 * std::fabs(want) + 1e-6) << c.what;
    // Without this an entry that was never written would pass wherever the slope is also close to
    // zero.
    EXPECT_NE(got, 0.0) << c.what;
  }
  // Position parameters of the profile and the intensity parameters.
  Fixture f;
  // With Displacement set, the SyCos entry follows cos(2theta). The point tests leave the flag
  // alone and there the count moves with cos(theta).
  f.pat.Displacement = true;
  f.ph.ModS = f.ph.Shift.ModS = 0;
  f.r.Spec_Ref = false;
  const Peak_Output o = f.Run();
  const double th = o.Two_Theta * M_PI / 360;
  EXPECT_EQ(o.DERSTO[30], o.FF);                                   // Zero
  EXPECT_NEAR(o.DERSTO[31], o.FF * std::cos(2 * th), 1e-3);        // SyCos: displacement
  EXPECT_EQ(o.DERSTO[0], o.FF / 0.5f);                             // Scale
  EXPECT_EQ(o.DERSTO[10], -o.FF / o.Tan_Theta);                    // Asy1
  EXPECT_EQ(o.DERSTO[13], -o.FF / o.Tan_2Theta);                   // Asy4
  EXPECT_EQ(o.DERSTO[8], o.FF);                                    // S_L
  // The peak near 44 degrees is now above the limit, so the Berar-Baldinozzi and the
  // axial-divergence slots both have to stay at zero.
  f.pat.AsyLim = 10;   // beyond the asymmetry limit: no asymmetry entries
  const Peak_Output far = f.Run();
  EXPECT_EQ(far.DERSTO[10], 0.0f);
  EXPECT_EQ(far.DERSTO[8], 0.0f);
}


// The point's derivatives, through the stored entries and the chain rule of the TCH profile
// with axial divergence and the Berar-Baldinozzi factor, against central differences of the
// calculated intensity itself.
struct Point_Fixture {
  // Adds to the base fixture what a count needs: a satellite description, larger asymmetry values
  // and the instrumental shifts in pp.
  Fixture f;
  Pv_Profile_Pattern pp;
  Point_Fixture() {
    f.ph.Description = {1, 0, 0, 1, 1, {1}};
    f.r.ivk = 1;
    f.ph.Asy = {Refined_Value{0.05f, 11}, {0.02f, 12}, {0.03f, 13}, {0.01f, 14}};
    pp.Zero = 0.01f;
    pp.SyCos = 0.02f;
    pp.SySin = -0.01f;
    pp.AsyLim = 60;
  }
  // Runs the whole chain from parameters to count at a fixed x: peak, width classes, one
  // reflection, sum. Nothing is kept between calls, so a change in f or pp reaches the count by
  // every path it has.
  float Yc(float x, std::vector<float>* deriv = nullptr) {
    const Peak_Output pk = f.Run();
    const std::vector<Width_Factor> classes = Pv_Width_Classes(f.pat, f.ph, &f.r);
    // rr stores the addresses of pk and of the phase, so both must stay alive until the profile
    // call returns.
    const Pv_Profile_Reflection rr{&pk, &f.ph, classes, 2.5f, 0.001f, 0.002f};
    // One slot per parameter, zeroed for each point, so what is read back belongs to this x alone.
    std::vector<float> d(static_cast<std::size_t>(f.pat.NPAR), 0.0f);
    const float y = Calc_Profile_Cm_Pv(x, pp, std::span<const Pv_Profile_Reflection>(&rr, 1), d);
    if (deriv) *deriv = d;
    return y;
  }
};

// A shift of parameter n moves a value by the multiplier of its code times the shift: the
// stored entry and the point's derivative of every kind of parameter carry that multiplier.
TEST(PvPeaks, EntriesCarryTheMultiplierOfTheirCode) {
  using Set = std::function<void(Point_Fixture&, float)>;
  // set changes the multiplier and leaves value and number as they are, so the peak itself does
  // not move.
  struct Case {
    const char* what;
    int number;
    Set set;
  };
  const Case cases[] = {
      {"U", 2, [](Point_Fixture& p, float m) { p.f.ph.U.Multiplier = m; }},
      {"X", 6, [](Point_Fixture& p, float m) { p.f.ph.X.Multiplier = m; }},
      {"Y", 7, [](Point_Fixture& p, float m) { p.f.ph.Y.Multiplier = m; }},
      {"Asy1", 11, [](Point_Fixture& p, float m) { p.f.ph.Asy[0].Multiplier = m; }},
      {"Cell_A", 15, [](Point_Fixture& p, float m) { p.f.ph.Cell[0].Multiplier = m; }},
      {"P1", 21, [](Point_Fixture& p, float m) { p.f.ph.Strain_Number[0].Multiplier = m; }},
      {"Q1", 22, [](Point_Fixture& p, float m) { p.f.ph.Size_Number[0].Multiplier = m; }},
      {"Shift1", 28, [](Point_Fixture& p, float m) { p.f.ph.Shift_Number[0].Multiplier = m; }},
      {"kx", 29, [](Point_Fixture& p, float m) { p.f.ph.Kvec[0][0].Multiplier = m; }},
      {"Zero", 31, [](Point_Fixture& p, float m) { p.f.pat.Zero_Number.Multiplier = m; }},
      {"DHLo_ref", 36, [](Point_Fixture& p, float m) { p.f.r.Corr[1].Multiplier = m; }},
  };
  for (const Case& c : cases) {
    // Keeps the axial shift on, unlike most tests here, because the Shift1 case needs a nonzero
    // entry.
    Point_Fixture a;
    const Peak_Output pk = a.f.Run();
    // A little off the maximum, where the count responds to a shift of the peak; near the top that
    // slope goes through zero and would test nothing.
    const float x = pk.Two_Theta + 0.2f * pk.Fwhm;
    std::vector<float> d1, d2;
    a.Yc(x, &d1);
    Point_Fixture b = a;
    // -0.5 checks sign and size in one go: an entry that ignored the multiplier, or took its
    // absolute value, would fail.
    c.set(b, -0.5f);
    b.Yc(x, &d2);
    const auto n = static_cast<std::size_t>(c.number - 1);
    // Zero times -0.5 is still zero, so the two comparisons that follow mean something only if the
    // entry is not empty.
    EXPECT_NE(pk.DERSTO[n], 0.0f) << c.what;
    EXPECT_FLOAT_EQ(b.f.Run().DERSTO[n], -0.5f * pk.DERSTO[n]) << c.what;
    EXPECT_NEAR(d2[n], -0.5f * d1[n], 1e-6f * std::fabs(d1[n])) << c.what;
  }
}

// The cell, propagation-vector and wavelength entries hold the derivative of the position
// only (the widths and the asymmetry factor also move with the angle); their cases keep the
// widths and the asymmetry fixed. The axial-divergence lengths take the derivatives of the
// quadrature profile, whose number of points changes with the lengths: good to about ten
// per cent, over steps small enough to keep one number of points.
TEST(PvProfile, PointDerivativesAgreeWithCentralDifferences) {
  using Ref = std::function<float&(Point_Fixture&)>;
  // Selects how a case is prepared and judged: Position freezes the widths, Axial allows a wider
  // tolerance, and Shifted keeps the axial shift that the other kinds switch off.
  enum Kind { Width, Position, Axial, Shifted };
  // A step of 0 asks for one relative to the value; cases that move the peak give an absolute step
  // instead.
  struct Case {
    const char* what;
    int number;
    Kind kind;
    Ref value;
    float step = 0;   // the positions move the peak by about 1e-3 degrees, well within its width
  };
  const Case cases[] = {
      {"Scale", 1, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Scale.Value; }},
      {"U", 2, Width, [](Point_Fixture& p) -> float& { return p.f.ph.U.Value; }},
      {"V", 3, Width, [](Point_Fixture& p) -> float& { return p.f.ph.V.Value; }},
      {"W", 4, Width, [](Point_Fixture& p) -> float& { return p.f.ph.W.Value; }},
      {"GauSiz", 5, Width, [](Point_Fixture& p) -> float& { return p.f.ph.GauSiz.Value; }},
      {"X", 6, Width, [](Point_Fixture& p) -> float& { return p.f.ph.X.Value; }},
      {"Y", 7, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Y.Value; }},
      {"Xi", 8, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Xi.Value; }},
      {"Asy1", 11, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Asy[0].Value; }},
      {"Asy2", 12, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Asy[1].Value; }},
      {"Asy3", 13, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Asy[2].Value; }},
      {"Asy4", 14, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Asy[3].Value; }},
      {"P1", 21, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Strain.P[0]; }},
      {"Q1", 22, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Size.Q[0]; }},
      {"DHG2_ref", 35, Width, [](Point_Fixture& p) -> float& { return p.f.r.Corr[0].Value; }},
      {"DHLo_ref", 36, Width, [](Point_Fixture& p) -> float& { return p.f.r.Corr[1].Value; }},
      {"Shft_ref", 37, Width, [](Point_Fixture& p) -> float& { return p.f.r.Corr[2].Value; }},
      {"DUS1_ref", 38, Width, [](Point_Fixture& p) -> float& { return p.f.r.Corr[3].Value; }},
      {"DYG2_ref", 39, Width, [](Point_Fixture& p) -> float& { return p.f.r.Corr[4].Value; }},
      {"Q4", 25, Width, [](Point_Fixture& p) -> float& { return p.f.ph.Size.Q[3]; }},
      {"Zero", 31, Width, [](Point_Fixture& p) -> float& { return p.pp.Zero; }, 1e-3f},
      {"SyCos", 32, Width, [](Point_Fixture& p) -> float& { return p.pp.SyCos; }, 1e-3f},
      {"SySin", 33, Width, [](Point_Fixture& p) -> float& { return p.pp.SySin; }, 1e-3f},
      {"Shift1", 28, Shifted, [](Point_Fixture& p) -> float& { return p.f.ph.Shift.Shift1; }, 1e-3f},
      {"Cell_A", 15, Position, [](Point_Fixture& p) -> float& { return p.f.ph.Cell[0].Value; }, 1e-5f},
      {"Cell_C", 17, Position, [](Point_Fixture& p) -> float& { return p.f.ph.Cell[2].Value; }, 2e-6f},
      {"kx", 29, Position, [](Point_Fixture& p) -> float& { return p.f.ph.Kvec[0][0].Value; }, 1e-4f},
      {"Lambda", 34, Position, [](Point_Fixture& p) -> float& { return p.f.pat.Lambda[0]; }, 3e-5f},
      {"S_L", 9, Axial, [](Point_Fixture& p) -> float& { return p.f.ph.S_L.Value; }, 1e-4f},
      {"D_L", 10, Axial, [](Point_Fixture& p) -> float& { return p.f.ph.D_L.Value; }, 1e-4f},
  };
  // One point on each flank, because asymmetry and position derivatives behave differently on the
  // two sides.
  for (float offset : {-0.6f, 0.35f}) {
    for (const Case& c : cases) {
      Point_Fixture base;
      if (c.kind != Shifted) base.f.ph.ModS = base.f.ph.Shift.ModS = 0;
      base.f.pat.Zero_Number = 31;
      // Leaves only width terms that do not depend on the angle: W + GGI = 0.0044 for HG^2 and CCI
      // = 0.003 for HL. Moving the cell, the vector or the wavelength then changes nothing but the
      // position, which is all that these entries describe.
      if (c.kind == Position) {
        Pv_Phase& ph = base.f.ph;
        ph.U.Value = ph.V.Value = ph.GauSiz.Value = ph.X.Value = ph.Y.Value = ph.Xi.Value = 0;
        ph.Strain.P[0] = 0;
        ph.Size.Q = {};
        ph.Asy = {};
        ph.S_L.Value = ph.D_L.Value = 0;
        base.f.r.Spec_Ref = false;
      }
      const Peak_Output pk = base.f.Run();
      // x is fixed from the unmoved peak and reused for both copies. If it followed the moved
      // peak, the effect of a shift would cancel.
      const float x = pk.Two_Theta + offset * pk.Fwhm;
      std::vector<float> d;
      const float y0 = base.Yc(x, &d);
      // Outside the summed range count and derivatives are both zero and would agree trivially.
      ASSERT_GT(y0, 0);
      Point_Fixture up = base, down = base;
      const float p = c.value(base);
      // The relative step is 0.2 per cent with a floor, so W = 0.004 moves by 2e-5 and P1 = 30 by
      // 0.06.
      const float h = c.step > 0 ? c.step : std::max(std::fabs(p), 1e-2f) * (c.kind == Axial ? 5e-2f : 2e-3f);
      c.value(up) = p + h;
      c.value(down) = p - h;
      const double want = (double(up.Yc(x)) - double(down.Yc(x))) / (double(p + h) - double(p - h));
      // The share of y0 covers parameters whose true derivative at this x is almost zero, where a
      // purely relative bound could not be met in float.
      const double tol = (c.kind == Axial ? 0.12 : 1e-2) * std::fabs(want) + 1e-3 * y0;
      EXPECT_NEAR(d[static_cast<std::size_t>(c.number - 1)], want, tol) << c.what << " at " << offset
;
    }
  }
}

// Two ways to get no derivatives: a point too far from the peak, and a job type that returns only
// the count.
TEST(PvProfile, RangeCutAndNoDerivativesForProfileMatchingJobs) {
  Point_Fixture p;
  const Peak_Output pk = p.f.Run();
  // The peak's centre in the pattern is 2theta + Zero + SySin sin(2theta) + SyCos cos(theta). The
  // last term divides by 360 because it takes half of 2theta.
  const float pos = pk.Two_Theta + 0.01f + (-0.01f) * std::sin(pk.Two_Theta * 3.14159265f / 180) +
                    0.02f * std::cos(pk.Two_Theta * 3.14159265f / 360);
  // The range is measured in FWHM on either side of the shifted centre, so 2.9 widths away still
  // counts and 3.1 does not.
  p.pp.Wdt = 3;
  std::vector<float> d;
  EXPECT_GT(p.Yc(pos + 2.9f * pk.Fwhm, &d), 0.0f);
  EXPECT_EQ(p.Yc(pos + 3.1f * pk.Fwhm, &d), 0.0f);
  for (float v : d) EXPECT_EQ(v, 0.0f);
  // The count at the centre must stay positive, so the zeros checked next come from the job type
  // and not from the range.
  p.pp.Job = 2;
  EXPECT_GT(p.Yc(pos, &d), 0.0f);
  for (float v : d) EXPECT_EQ(v, 0.0f);
}


// The basic modes: the same point derivatives against central differences, for the three
// shapes they serve.
struct Basic_Fixture {
  // Counterpart of the point fixture for shapes 5, 7 and 12. It keeps the main reflection instead
  // of a satellite and turns the reflection's own corrections off.
  Fixture f;
  Pv_Profile_Pattern pp;
  explicit Basic_Fixture(int npr) {
    f.ph.Npr = npr;
    f.ph.Shape1 = {0.3f, 40};
    // X means different things: for shape 7 it is the tan(theta) coefficient of HL, for shape 5 it
    // moves the mixing by X times 2theta. At 43.96 degrees 0.004 adds about 0.18 to that mixing.
    f.ph.X.Value = npr == 7 ? 0.01f : 0.004f;
    f.ph.Asy = {Refined_Value{0.05f, 11}, {0.02f, 12}, {0.03f, 13}, {0.01f, 14}};
    f.r.Spec_Ref = false;
    pp.Zero = 0.01f;
    pp.SyCos = 0.02f;
    pp.SySin = -0.01f;
    pp.AsyLim = 60;
  }
  Peak_Output Peak() {
    Peak_Output out;
    Calc_Peaks_Cm_Basic(f.pat, f.ph, f.r, f.strf, out);
    return out;
  }
  // Same chain as in the pseudo-Voigt fixture but with the basic routines; the width classes here
  // depend on pattern and phase only, not on the reflection.
  float Yc(float x, std::vector<float>* deriv = nullptr) {
    const Peak_Output pk = Peak();
    const std::vector<Width_Factor> classes = Basic_Width_Classes(f.pat, f.ph);
    const Pv_Profile_Reflection rr{&pk, &f.ph, classes, 2.5f, 0.001f, 0.002f};
    std::vector<float> d(static_cast<std::size_t>(f.pat.NPAR), 0.0f);
    const float y = Calc_Profile_Cm_Basic(x, pp, std::span<const Pv_Profile_Reflection>(&rr, 1), d);
    if (deriv) *deriv = d;
    return y;
  }
};

// Checks the widths of shapes 5 and 7 by formula, then separate second-wavelength widths, then a
// negative Lorentzian width.
TEST(BasicPeaks, WidthsOfTheThreeShapes) {
  Basic_Fixture b5(5), b7(7);
  const Peak_Output p5 = b5.Peak(), p7 = b7.Peak();
  ASSERT_TRUE(p5.Computed && p7.Computed);
  const double s = 2 / 16.0 + 4 / 36.0, th = std::asin(1.5406 * std::sqrt(s) / 2), t = std::tan(th);
  // Strain and size terms do not appear in the expected widths, although the base fixture sets
  // them: the basic modes leave them out.
  const double hg2 = 0.004 + 0.0004 + 0.001 / std::pow(std::cos(th), 2) + (-0.005 + 0.01 * t) * t;
  EXPECT_NEAR(p5.HG * p5.HG, hg2, 1e-7);
  // Shape 5 takes its FWHM straight from HG, whereas shape 7 combines HG and HL through the TCH
  // formula.
  EXPECT_EQ(p5.Fwhm, p5.HG);
  EXPECT_NEAR(p7.HL, 0.01 * t + 0.003 + 0.02 / std::cos(th), 1e-6);
  float H, eta;
  Calc_TCH_Fwhm_Eta(p7.HG, p7.HL, H, eta);
  EXPECT_FLOAT_EQ(p7.Fwhm, H);
  EXPECT_EQ(p5.DERSTO[5], static_cast<float>(p5.FF * p5.Two_Theta));   // X moves the mixing with 2theta
  EXPECT_EQ(p5.DERSTO[39], p5.FF);                 // Shape1
  // A Lambda2 reflection with widths of its own.
  b5.f.pat.Lambda2_Widths = true;
  b5.f.ph.U2 = {0.02f, 36};
  // Marks the reflection as one of the second wavelength. Its derivative then has to land in the
  // slot of U2, number 36, and leave the slot of U, number 2, at zero.
  b5.f.r.kk = 2;
  b5.f.ph.PO.Wavelength_Factor = {1.0f, 0.5f};   // the second wavelength's intensity ratio
  const Peak_Output l2 = b5.Peak();
  ASSERT_TRUE(l2.Computed);
  // DERSTO is as long as NPAR; the assertion stops the test before index 35 is read from a shorter
  // vector.
  ASSERT_EQ(l2.DERSTO.size(), 40u);
  EXPECT_NE(l2.DERSTO[35], 0.0f);
  EXPECT_EQ(l2.DERSTO[1], 0.0f);
  // A negative Lorentzian width is fixed and reported.
  b7.f.ph.Y.Value = -1;
  const Peak_Output neg = b7.Peak();
  EXPECT_TRUE(neg.HL_Negative);
  EXPECT_EQ(neg.HL, 1.0e-10f);
  ASSERT_EQ(neg.Listing.size(), 1u);
  EXPECT_EQ(neg.Listing[0].substr(0, 34), " => Lorentzian FWHM <0 at 2theta: ");
}

TEST(BasicPeaks, PointDerivativesAgreeWithCentralDifferences) {
  using Ref = std::function<float&(Basic_Fixture&)>;
  // shapes lists where a parameter takes part: Y only for shape 7, Shape1 only for 5 and 12. The
  // axial lengths ask for a looser tol, as in the pseudo-Voigt test.
  struct Case {
    const char* what;
    int number;
    std::vector<int> shapes;
    Ref value;
    float step = 0;
    float tol = 1e-2f;
  };
  const Case cases[] = {
      {"Scale", 1, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.Scale.Value; }},
      {"U", 2, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.U.Value; }},
      {"V", 3, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.V.Value; }},
      {"W", 4, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.W.Value; }},
      {"GauSiz", 5, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.GauSiz.Value; }},
      {"X", 6, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.X.Value; }},
      {"Y", 7, {7}, [](Basic_Fixture& b) -> float& { return b.f.ph.Y.Value; }},
      {"Shape1", 40, {5, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.Shape1.Value; }},
      {"Asy1", 11, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.Asy[0].Value; }},
      {"Asy2", 12, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.Asy[1].Value; }},
      {"Asy3", 13, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.Asy[2].Value; }},
      {"Asy4", 14, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.Asy[3].Value; }},
      {"Zero", 31, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.pp.Zero; }, 1e-3f},
      {"SyCos", 32, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.pp.SyCos; }, 1e-3f},
      {"SySin", 33, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.pp.SySin; }, 1e-3f},
      {"S_L", 9, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.S_L.Value; }, 1e-4f, 0.12f},
      {"D_L", 10, {5, 7, 12}, [](Basic_Fixture& b) -> float& { return b.f.ph.D_L.Value; }, 1e-4f, 0.12f},
  };
  for (int npr : {5, 7, 12})
    for (float offset : {-0.6f, 0.35f})
      for (const Case& c : cases) {
        // A parameter that a shape does not use has no derivative to compare, so the case is
        // skipped for it.
        if (std::find(c.shapes.begin(), c.shapes.end(), npr) == c.shapes.end()) continue;
        Basic_Fixture base(npr);
        const Peak_Output pk = base.Peak();
        const float x = pk.Two_Theta + offset * pk.Fwhm;
        std::vector<float> d;
        const float y0 = base.Yc(x, &d);
        ASSERT_GT(y0, 0);
        Basic_Fixture up = base, down = base;
        const float p = c.value(base);
        const float h = c.step > 0 ? c.step : std::max(std::fabs(p), 1e-2f) * 2e-3f;
        c.value(up) = p + h;
        c.value(down) = p - h;
        const double want = (double(up.Yc(x)) - double(down.Yc(x))) / (double(p + h) - double(p - h));
        EXPECT_NEAR(d[static_cast<std::size_t>(c.number - 1)], want, c.tol * std::fabs(want) + 1e-3 * y0)
            << c.what << " shape " << npr << " at " << offset;
      }
}

// The optimised modes: a Gaussian width fixed at 1.0e-10 (HG^2 < 0) gives U, V and W no
// derivative (the count does not move with them), in the pseudo-Voigt and the basic TCH paths.
TEST(PvProfile, ClampedGaussianWidthGivesUVWNoDerivative) {
  // Generic over the fixture: base needs Run_Peak, Yc and the member f, and must be copyable. The
  // two local structs further down supply the common name.
  auto check = [](auto& base, const char* mode) {
    const Peak_Output pk = base.Run_Peak();
    ASSERT_TRUE(pk.Computed) << mode;
    ASSERT_TRUE(pk.HG_Negative) << mode;
    for (float offset : {-0.6f, 0.35f}) {
      const float x = pk.Two_Theta + offset * pk.Fwhm;
      std::vector<float> d;
      const float y0 = base.Yc(x, &d);
      ASSERT_GT(y0, 0) << mode;
      for (int n : {2, 3, 4}) {
        auto up = base, down = base;
        float& v_up = n == 2 ? up.f.ph.U.Value : n == 3 ? up.f.ph.V.Value : up.f.ph.W.Value;
        float& v_down = n == 2 ? down.f.ph.U.Value : n == 3 ? down.f.ph.V.Value : down.f.ph.W.Value;
        // Small against W = -1, so the moved copies still have HG^2 < 0 and stay at the fixed
        // width; a step that crossed zero would make the count jump.
        const float h = 1e-3f;
        v_up += h;
        v_down -= h;
        const double want = (double(up.Yc(x)) - double(down.Yc(x))) / (2.0 * h);
        EXPECT_NEAR(want, 0.0, 1e-3 * y0) << mode << " parameter " << n;
        // Exactly zero, not merely small: HG = 1.0e-10 must not let a large leftover from the
        // chain rule through.
        EXPECT_EQ(d[static_cast<std::size_t>(n - 1)], 0.0f) << mode << " parameter " << n;
      }
    }
  };
  struct Pv : Point_Fixture {
    Peak_Output Run_Peak() { return f.Run(); }
  } pv;
  pv.f.ph.W.Value = -1.0f;
  check(pv, "pseudo-Voigt mode");
  struct Basic : Basic_Fixture {
    // Shape 7 still has its Lorentzian width when HG is fixed. Shape 5, whose FWHM is HG itself,
    // would shrink to a peak 1.0e-10 degrees wide.
    Basic() : Basic_Fixture(7) {}
    Peak_Output Run_Peak() { return Peak(); }
  } basic;
  basic.f.ph.W.Value = -1.0f;
  check(basic, "basic mode");
}

TEST(BasicPeaks, EntriesCarryTheMultiplierOfTheirCode) {
  using Set = std::function<void(Basic_Fixture&, float)>;
  // Basic-mode version of the multiplier test, with the shapes for which each parameter has an
  // entry.
  struct Case {
    const char* what;
    int number;
    std::vector<int> shapes;
    Set set;
  };
  const Case cases[] = {
      {"U", 2, {5, 7, 12}, [](Basic_Fixture& b, float m) { b.f.ph.U.Multiplier = m; }},
      {"GauSiz", 5, {5, 7, 12}, [](Basic_Fixture& b, float m) { b.f.ph.GauSiz.Multiplier = m; }},
      {"X", 6, {5, 7, 12}, [](Basic_Fixture& b, float m) { b.f.ph.X.Multiplier = m; }},
      {"Y", 7, {7}, [](Basic_Fixture& b, float m) { b.f.ph.Y.Multiplier = m; }},
      {"Shape1", 40, {5, 12}, [](Basic_Fixture& b, float m) { b.f.ph.Shape1.Multiplier = m; }},
      {"Asy2", 12, {5, 7, 12}, [](Basic_Fixture& b, float m) { b.f.ph.Asy[1].Multiplier = m; }},
      {"Cell_C", 17, {5, 7, 12}, [](Basic_Fixture& b, float m) { b.f.ph.Cell[2].Multiplier = m; }},
      {"SySin", 33, {5, 7, 12}, [](Basic_Fixture& b, float m) { b.f.pat.SySin_Number.Multiplier = m; }},
  };
  for (int npr : {5, 7, 12})
    for (const Case& c : cases) {
      if (std::find(c.shapes.begin(), c.shapes.end(), npr) == c.shapes.end()) continue;
      Basic_Fixture a(npr);
      const Peak_Output pk = a.Peak();
      const float x = pk.Two_Theta - 0.3f * pk.Fwhm;
      std::vector<float> d1, d2;
      a.Yc(x, &d1);
      Basic_Fixture b = a;
      // Only the multiplier changes, so both runs see the same peak at the same x and the
      // derivatives must differ by exactly this factor, apart from rounding.
      c.set(b, 2.5f);
      b.Yc(x, &d2);
      const auto n = static_cast<std::size_t>(c.number - 1);
      EXPECT_NE(pk.DERSTO[n], 0.0f) << c.what << " shape " << npr;
      EXPECT_FLOAT_EQ(b.Peak().DERSTO[n], 2.5f * pk.DERSTO[n]) << c.what << " shape " << npr;
      EXPECT_NEAR(d2[n], 2.5f * d1[n], 1e-6f * std::fabs(d1[n])) << c.what << " shape " << npr;
    }
}

// The cell coefficients and the wavelength act on the count through the position alone:
// their point derivatives are the zero shift's times the change of 2theta.
TEST(BasicPeaks, CellAndWavelengthActThroughThePosition) {
  using Ref = std::function<float&(Basic_Fixture&)>;
  const std::pair<int, Ref> params[] = {
      {15, [](Basic_Fixture& b) -> float& { return b.f.ph.Cell[0].Value; }},
      {17, [](Basic_Fixture& b) -> float& { return b.f.ph.Cell[2].Value; }},
      {34, [](Basic_Fixture& b) -> float& { return b.f.pat.Lambda[0]; }},
  };
  for (int npr : {5, 7, 12})
    for (const auto& [number, value] : params) {
      Basic_Fixture base(npr);
      // Off the centre again, so the zero-shift derivative that serves as reference below is not
      // close to zero.
      const float x = base.Peak().Two_Theta + 0.3f * base.Peak().Fwhm;
      std::vector<float> d;
      base.Yc(x, &d);
      Basic_Fixture up = base, down = base;
      const float p = value(base), h = std::fabs(p) * 1e-3f;
      value(up) = p + h;
      value(down) = p - h;
      // Only the peaks are recomputed here, not the counts, so the width changes that also come
      // with the angle do not enter the slope.
      const double dT = (double(up.Peak().Two_Theta) - double(down.Peak().Two_Theta)) / (double(p + h) - double(p - h));
      const double want = double(d[30]) * dT;   // Zero is parameter 31
      EXPECT_NEAR(d[static_cast<std::size_t>(number - 1)], want, 2e-3 * std::fabs(want) + 1e-6)
          << "parameter " << number << " shape " << npr;
    }
}

// The optimised modes and the general constant-wavelength routines give one peak and one
// profile: the same reflection (with strain, size and instrumental terms in the pseudo-Voigt
// mode, without them in the basic modes) placed and summed by both.
void Compare_With_General_Routines(int npr, bool basic) {
  // Adds shape and mode to each failure message, since one function serves four comparisons.
  SCOPED_TRACE(testing::Message() << "shape " << npr << (basic ? " basic" : " pseudo-Voigt"));
  // The shape state of a run's start: an error an earlier caller left would stop the general
  // routines at the first point.
  Reset_Peak_Shapes();
  Fixture f;
  f.ph.Npr = npr;
  f.ph.ModS = f.ph.Shift.ModS = 0;
  // The general reflection below is built from the integer indices alone, so the optimised side
  // must not carry a vector either.
  f.ph.Kvec.clear();
  f.r.Spec_Ref = false;
  f.ph.Asy = {Refined_Value{0.05f, 11}, {0.02f, 12}, {0.03f, 13}, {0.01f, 14}};
  f.ph.Shape1 = {0.3f, 40};
  if (basic) f.ph.Xi.Value = 0;   // the general routines add xi H to the mixing of shapes 5 and 12
  Peak_Output pk;
  if (basic)
    Calc_Peaks_Cm_Basic(f.pat, f.ph, f.r, f.strf, pk);
  else
    Calc_Peaks_Cm_Pv(f.pat, f.ph, f.r, f.strf, pk);
  ASSERT_TRUE(pk.Computed);
  Pv_Profile_Pattern pp;
  pp.Zero = 0.01f;
  pp.SyCos = 0.02f;
  pp.SySin = -0.01f;
  pp.AsyLim = f.pat.AsyLim;
  const float L = 2.5f, SL_I = 0.001f, DL_I = 0.002f;
  const std::vector<Width_Factor> classes =
      basic ? Basic_Width_Classes(f.pat, f.ph) : Pv_Width_Classes(f.pat, f.ph, &f.r);
  const Pv_Profile_Reflection rr{&pk, &f.ph, classes, L, SL_I, DL_I};

  const std::array<float, 3> h{float(f.r.hkl[0]), float(f.r.hkl[1]), float(f.r.hkl[2])};
  // Yields the s and the metric M that the strain and size functions need, taken from the same
  // cell coefficients as the peak.
  peak_detail::Reflection_Angle a;
  ASSERT_TRUE(peak_detail::Angle_Of(f.ph.Cell, h, f.pat.Lambda[0], a));
  Cw_Reflection cr;
  cr.h = f.r.hkl[0];
  cr.k = f.r.hkl[1];
  cr.l = f.r.hkl[2];
  cr.GGI = f.r.GGI;
  cr.CCI = f.r.CCI;
  cr.SL_I = SL_I;
  cr.DL_I = DL_I;
  // The general routine expects the strain and size terms ready in the reflection. In the basic
  // modes they keep their defaults, to match the optimised side that ignores them.
  if (!basic) {
    STRAIN(f.ph.Strain, 1, h[0], h[1], h[2], cr.Micro.S, a.s, a.M);
    Calc_Size_Broadening(f.ph.Size, 1, h[0], h[1], h[2], cr.Micro.FS, a.s, a.M);
  }
  std::vector<Cw_Phase> phases(1);
  Cw_Phase& cp = phases[0];
  cp.Npr = npr;
  cp.Size_Active = !basic;
  // Copies values with number 0 and multiplier 1, because only positions, widths and counts are
  // compared and no derivatives.
  auto put = [&](Cw_Slot s, const Refined_Value& v) { cp[s] = {v.Value, 0, 1.0f}; };
  put(Cw_Slot::Scale, f.ph.Scale);
  put(Cw_Slot::U, f.ph.U);
  put(Cw_Slot::V, f.ph.V);
  put(Cw_Slot::W, f.ph.W);
  put(Cw_Slot::GauSiz, f.ph.GauSiz);
  put(Cw_Slot::X, f.ph.X);
  put(Cw_Slot::Y, f.ph.Y);
  put(Cw_Slot::Xi, f.ph.Xi);
  put(Cw_Slot::Shape1, f.ph.Shape1);
  put(Cw_Slot::SL, f.ph.S_L);
  put(Cw_Slot::DL, f.ph.D_L);
  // Relies on Asy1 to Asy4, and on the next line the six cell slots, being consecutive enumerators
  // in the same order as the arrays. Reordering the enum would mix the parameters up without an
  // error.
  for (int i = 0; i < 4; ++i) put(static_cast<Cw_Slot>(static_cast<int>(Cw_Slot::Asy1) + i), f.ph.Asy[i]);
  for (int i = 0; i < 6; ++i) put(static_cast<Cw_Slot>(static_cast<int>(Cw_Slot::Cell_A) + i), f.ph.Cell[i]);
  Cw_Pattern cpat;
  cpat.Lambda1 = f.pat.Lambda[0];
  cpat.Lambda2 = f.pat.Lambda[1];
  cpat.AsyLim = f.pat.AsyLim;
  cpat.Wdt = pp.Wdt;
  cpat.Zero.value = pp.Zero;
  cpat.SyCos.value = pp.SyCos;
  cpat.SySin.value = pp.SySin;
  // Hands the general routine the intensity already found by the optimised one, so a difference in
  // the counts can come only from position, width or shape.
  const Cw_Intensity_Function inten = [&](int, const Cw_Reflection&, float, std::vector<std::pair<int, float>>&) {
    return pk.FF * pk.CORR;
  };
  const Cw_Angle_Factor factor = [&](const Cw_Reflection&, float, float, float) { return L; };
  std::vector<Cw_Reflection> refl{cr};
  std::vector<Cw_Peak> peaks(1);
  Cw_Cycle_Flags flags;
  Calc_Peaks_Cw(0, cr, cpat, phases, inten, factor, false, peaks[0], flags, 0);
  ASSERT_TRUE(peaks[0].Computed);
  // The two place the peak within a unit in the last place (2 atan(t) 57.29578 against
  // 114.59155 theta); the quadrature of the axial-divergence profile turns that into a few
  // parts in 10^4 of the count.
  EXPECT_NEAR(peaks[0].T_B, pk.Two_Theta, 1e-5f);
  EXPECT_NEAR(peaks[0].HG, pk.HG, 1e-6f);
  EXPECT_NEAR(peaks[0].H, pk.Fwhm, 1e-6f);
  // HL and Eta are compared for shape 7, where they are combined into the FWHM; shape 5 has its
  // width from HG alone.
  if (npr == 7) {
    EXPECT_NEAR(peaks[0].HL, pk.HL, 1e-6f);
    EXPECT_NEAR(peaks[0].Eta, pk.Eta, 1e-6f);
  }
  for (float z : {-2.5f, -0.8f, -0.2f, 0.0f, 0.3f, 1.1f, 3.0f}) {
    // z counts widths from 2theta + Zero and leaves out the small SyCos and SySin shifts. That
    // does no harm, since both sides are evaluated at the same x.
    const float x = pk.Two_Theta + pp.Zero + z * pk.Fwhm;
    const auto one = std::span<const Pv_Profile_Reflection>(&rr, 1);
    // The empty last argument asks for the count without derivatives.
    const float y_opt = basic ? Calc_Profile_Cm_Basic(x, pp, one, {}) : Calc_Profile_Cm_Pv(x, pp, one, {});
    const float y_cw = Calc_Profile_Cw(x, 0, 0, 1, cpat, phases, refl, peaks, {}).yc;
    ASSERT_GT(y_opt, 0.0f) << z;
    EXPECT_NEAR(y_cw, y_opt, 5e-4f * y_opt) << "at " << z << " FWHM";
  }
}

// The pseudo-Voigt mode is compared for shape 7, the basic modes for all three of their shapes.
TEST(PvProfile, TheGeneralRoutinesGiveTheSameProfile) {
  Compare_With_General_Routines(7, false);
  for (int npr : {5, 7, 12}) Compare_With_General_Routines(npr, true);
}

}  // namespace
}  // namespace rivano
