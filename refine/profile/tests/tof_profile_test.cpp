/*
 * Checks time-of-flight peaks and their summed count, chiefly by setting analytic derivatives
 * against central differences. Model::Set turns one array of values into a pattern, a phase and
 * three reflections, and runs Calc_Peaks_Tof for each; Count then sums the stored peaks at a point
 * through Calc_Profile_Tof. A changed parameter therefore acts fully only after the peaks are
 * calculated again. The derivative tests build a model at the given values and two shifted ones
 * with Set_Shifted. The later tests edit the phase or pattern of a finished model and call
 * Calc_Peaks_Tof themselves.
 */
#include "refine/profile/tof_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "lib/peaks/tof_peak_shapes.h"
#include "platform/units/units.h"
#include "refine/profile/peak_shapes.h"
#include "refine/profile/tests/shifted_models.h"

namespace rivano {
namespace {

// The refined values of the fixture, numbered 1..NP - 1 in this order.
enum P {
  // A number here serves as the index into Values, as the parameter number in a Refined_Term and,
  // less one, as the index of the derivative: Sig2 = 2 has its derivative in d[1]. Number 0 marks
  // a term that is not refined. S_DHG to S_DelY must stay consecutive, because Set reaches them as
  // S_DHG + i.
  Scale = 1, Sig2, Sig1, Sig0, Gam2, Gam1, Gam0, LStr, Xi, Z1, Alph0, Alph1, Beta0, Beta1,
  Alph0t, Alph1t, Beta0t, Beta1t, Zero, Dtt1, Dtt2, Ztherm, Dtt1t, Dtt2t, Xcross, Wcross, Biso,
  Strain1, Size1, S_DHG, S_DHL, S_Shift, S_DelU, S_DelY, Cell_A, Cell_E, Kx, NP
};
// The names must follow the order of the enumeration; the empty first entry stands for the unused
// number 0.
const char* const kNames[NP] = {"", "Scale", "Sig2", "Sig1", "Sig0", "Gam2", "Gam1", "Gam0", "LStr",
                                "Xi", "Z1", "Alph0", "Alph1", "Beta0", "Beta1", "Alph0t", "Alph1t",
                                "Beta0t", "Beta1t", "Zero", "Dtt1", "Dtt2", "Ztherm", "Dtt1t", "Dtt2t",
                                "Xcross", "Wcross", "Biso", "Strain1", "Size1", "S_DHG", "S_DHL",
                                "S_Shift", "S_DelU", "S_DelY", "Cell_A", "Cell_E", "Kx"};
using Values = std::array<double, NP>;

// A triclinic phase with three reflections near d = 1.9, 1.6 and 1.2 A (the second a
// satellite of a refined propagation vector, the first with its five special values), a
// bank at 2theta = 145 degrees (lambda = 1.907 d).
struct Model {
  Tof_Pattern pat;
  std::vector<Tof_Phase> phases{1};
  std::vector<Tof_Reflection> refl;
  std::vector<Tof_Peak> peaks;
  // The first reflection holds a pointer to this member. A copied Model thus still reads the
  // special values of the model it was copied from, which has to outlive the copy.
  std::array<Refined_Term, 5> special{};
  Tof_Cycle_Flags flags;

  // Everything is rebuilt from q, so nothing from an earlier call or from a direct edit of the
  // phase survives. The shifted models pass false for derivatives, as only their counts and
  // positions are used.
  void Set(const Values& q, int shape, bool derivatives = true) {
    Tof_Phase& ph = phases[0];
    ph = Tof_Phase{};
    ph.Npr = shape;
    ph.Size_Active = true;
    // The values are narrowed to float here, so a step must exceed the float spacing to have an
    // effect: near 6000 that spacing is about 0.0005.
    auto set = [&](Tof_Slot s, int n) { ph[s] = {static_cast<float>(q[n]), n, 1.0f}; };
    set(Tof_Slot::Scale, Scale);
    set(Tof_Slot::Sig2, Sig2);
    set(Tof_Slot::Sig1, Sig1);
    set(Tof_Slot::Sig0, Sig0);
    set(Tof_Slot::Gam2, Gam2);
    set(Tof_Slot::Gam1, Gam1);
    set(Tof_Slot::Gam0, Gam0);
    set(Tof_Slot::LStr, LStr);
    set(Tof_Slot::Xi, Xi);
    set(Tof_Slot::Z1, Z1);
    set(Tof_Slot::Alph0, Alph0);
    set(Tof_Slot::Alph1, Alph1);
    set(Tof_Slot::Beta0, Beta0);
    set(Tof_Slot::Beta1, Beta1);
    set(Tof_Slot::Alph0t, Alph0t);
    set(Tof_Slot::Alph1t, Alph1t);
    set(Tof_Slot::Beta0t, Beta0t);
    set(Tof_Slot::Beta1t, Beta1t);
    set(Tof_Slot::Cell_A, Cell_A);
    set(Tof_Slot::Cell_E, Cell_E);
    // These four coefficients get a value but no parameter number, so only Cell_A and Cell_E are
    // refined.
    ph[Tof_Slot::Cell_B].value = 0.0560f;
    ph[Tof_Slot::Cell_C].value = 0.0575f;
    ph[Tof_Slot::Cell_D].value = 0.0010f;
    ph[Tof_Slot::Cell_F].value = 0.0005f;
    ph.Strain[0] = {static_cast<float>(q[Strain1]), Strain1, 1.0f};
    ph.Size[0] = {static_cast<float>(q[Size1]), Size1, 1.0f};
    // Only the first component is refined; the other two stay at 0 and 0.25.
    ph.Kvec = {{Refined_Term{static_cast<float>(q[Kx]), Kx, 1.0f}, Refined_Term{0.0f, 0, 1.0f},
                Refined_Term{0.25f, 0, 1.0f}}};
    pat = Tof_Pattern{};
    auto g = [&](int n) { return Refined_Term{static_cast<float>(q[n]), n, 1.0f}; };
    pat.Zero = g(Zero);
    pat.Dtt1 = g(Dtt1);
    pat.Dtt2 = g(Dtt2);
    pat.Ztherm = g(Ztherm);
    pat.Dtt1t = g(Dtt1t);
    pat.Dtt2t = g(Dtt2t);
    pat.Xcross = g(Xcross);
    pat.Wcross = g(Wcross);
    pat.Lambda_Factor = 1.907f;
    pat.Res_Zero = 1.5f;
    for (int i = 0; i < 5; ++i) special[static_cast<std::size_t>(i)] = g(S_DHG + i);
    refl.clear();
    const int hkl[3][3] = {{1, 1, 1}, {2, 0, 1}, {2, 2, 0}};
    for (int i = 0; i < 3; ++i) {
      Tof_Reflection r;
      r.h = hkl[i][0];
      r.k = hkl[i][1];
      r.l = hkl[i][2];
      r.Multiplicity = 2.0f + static_cast<float>(i);
      // Only reflection 1 uses the propagation vector, so the derivative with respect to Kx has to
      // be exactly zero for the other two.
      r.Kvec = i == 1 ? 1 : 0;
      if (i == 0) r.Special = &special;
      r.ALFI = 0.002f;
      r.BETI = 0.001f;
      r.SL_I = 0.4f;
      r.GGI = 1.5f;
      r.CCI = 0.05f;
      // Strain and size are linear in their parameter, with rs and rf as the slopes: for Strain1 =
      // 0.8 the three reflections get S = 0.32, 0.56 and 0.8. Deriving them from q in each call
      // lets the shifted models feel a step in Strain1 or Size1.
      const float rs = 0.4f + 0.3f * static_cast<float>(i), rf = 0.8f - 0.2f * static_cast<float>(i);
      r.Micro.S = static_cast<float>(q[Strain1]) * rs;
      r.Micro.dS[0] = rs;
      r.Micro.FS = static_cast<float>(q[Size1]) * rf;
      r.Micro.dFS[0] = rf;
      refl.push_back(r);
    }
    const double biso = q[Biso];
    const Cw_Intensity_Function inten = [biso](int i, const Cw_Reflection&, float s2,
                                               std::vector<std::pair<int, float>>& dI) {
      // The intensity falls as exp(-2 B s2), so its derivative with respect to B is -2 s2 F2,
      // reported under the number Biso.
      const float F2 = (1000.0f + 300.0f * static_cast<float>(i)) * std::exp(-2.0f * static_cast<float>(biso) * s2);
      dI.push_back({Biso, -2.0f * s2 * F2});
      return F2;
    };
    const Tof_Intensity_Factor lorentz = [](const Tof_Reflection& r, float d) {
      return r.Multiplicity * d * d * d * d;
    };
    peaks.assign(refl.size(), Tof_Peak{});
    flags = {};
    for (std::size_t i = 0; i < refl.size(); ++i)
      Calc_Peaks_Tof(static_cast<int>(i), refl[i], pat, phases, inten, lorentz, derivatives, peaks[i], flags, 0);
  }
  // This is the position with any terms the shape adds to T0, so the sampling points are centred
  // on the peak as the count sees it.
  double T(int i) const { return Tof_Peak_Position(peaks[static_cast<std::size_t>(i)], pat, phases[0].Npr); }
  // Both first and last are included, so i, i selects one reflection. The callers hand in d filled
  // with zeros, or an empty span when they want the count alone.
  float Count(float x, std::span<float> d, int first = 0, int last = 2) const {
    return Calc_Profile_Tof(x, first, last, pat, phases, peaks, refl, d);
  }
};

Values Common() {
  // Values not named below stay 0, among them the exponential and thermal terms, which the shape
  // cases add where they need them.
  Values q{};
  q[Scale] = 0.8;
  q[Sig2] = 4.0;
  q[Sig1] = 40.0;
  q[Sig0] = 8.0;
  q[Gam2] = 0.6;
  q[Gam1] = 2.0;
  q[Gam0] = 0.4;
  q[LStr] = 0.3;
  q[Xi] = 0.3;
  q[Z1] = 1.0;
  q[Zero] = 5.0;
  q[Dtt1] = 6000.0;
  q[Dtt2] = -2.0;
  q[Biso] = 0.6;
  q[Strain1] = 0.8;
  q[Size1] = 0.3;
  q[S_DHG] = 3.0;
  q[S_DHL] = 0.2;
  q[S_Shift] = 0.7;
  q[S_DelU] = 2.0;
  q[S_DelY] = 0.1;
  q[Cell_A] = 0.0567;
  q[Cell_E] = -0.0008;
  q[Kx] = 0.12;
  return q;
}

// One shape number with the values that replace or extend those of Common.
struct Shape_Case {
  std::string name;
  int npr;
  std::map<int, double> values;
};

// A step that moves the count by a small fraction of a peak width.
double Step(int k, const Values& q) {
  // The position parameters have fixed steps, since a fraction of 6000 would shift the peak too
  // far: 0.2 in Dtt1 moves a peak at d = 2 A by 0.4 microseconds. The rest move by 0.5 % of their
  // value, 0.2 for Sig1 = 40, or by 1e-4 when the value is 0.
  switch (k) {
    // Positions near 10^4 microseconds carry about 1e-3 in single precision.
    case Zero: case Ztherm: case S_Shift: return 0.5;
    case Dtt1: case Dtt1t: return 0.2;
    case Dtt2: return 0.1;
    case Dtt2t: return 1.0;
    case Xcross: return 0.02;
    case Wcross: return 0.1;
    default: return q[k] != 0.0 ? 0.005 * std::abs(q[k]) : 1e-4;
  }
}

class TofShapeDerivatives : public ::testing::TestWithParam<Shape_Case> {};

// Every analytic derivative of the count against central differences of the count, at
// points on both flanks of every peak. The cell coefficients and the propagation vector
// move the widths and exponentials through d too, which the least squares leave out: they
// are checked below against the position derivative.
TEST_P(TofShapeDerivatives, AgreeWithCentralDifferences) {
  const Shape_Case& c = GetParam();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  // Clear flags show that no width had to be fixed at its limit, so the count varies smoothly with
  // the width terms.
  ASSERT_EQ(m.flags.hg_flag, 0);
  ASSERT_EQ(m.flags.hl_flag, 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(m.peaks[static_cast<std::size_t>(i)].Computed);
  // Six offsets in units of the width H around each of three peaks give 18 points, the same
  // relative places whatever the shape.
  std::vector<float> xs;
  for (int i = 0; i < 3; ++i)
    for (float dx : {-1.6f, -0.7f, -0.2f, 0.3f, 0.9f, 2.2f}) xs.push_back(m.T(i) + dx * m.peaks[static_cast<std::size_t>(i)].H);
  for (float x : xs) {
    std::vector<float> d(NP - 1, 0.0f);
    const float y = m.Count(x, d);
    ASSERT_GT(y, 0.0f);
    for (int k = 1; k < NP; ++k) {
      if (k == Cell_A || k == Cell_E || k == Kx) continue;
      const double h = Step(k, q);
      Model mp, mm;
      // Both shifted models recalculate all their peaks, so the difference holds every path by
      // which the parameter reaches the count.
      profile_tests::Set_Shifted(mp, mm, q, k, h, c.npr);
      const double fd = (static_cast<double>(mp.Count(x, {})) - mm.Count(x, {})) / (2 * h);
      // The first term allows 1 %. The second covers rounding of the float counts, which division
      // by the step enlarges: y = 1000 and h = 0.5 give 0.008. Together with the last term it also
      // keeps the tolerance above zero when the expected slope is 0.
      const double tol = 0.01 * std::abs(fd) + 4e-6 * std::abs(y) / h + 1e-7 * std::abs(y);
      EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol)
          << c.name << ": " << kNames[k] << " at x " << x << " (y " << y << ")";
    }
  }
}

// The cell coefficients and the propagation vector act through the position: their
// derivative is -dy/dx times dT/dp for a reflection alone at the point.
TEST_P(TofShapeDerivatives, CellAndPropagationVectorActThroughThePosition) {
  const Shape_Case& c = GetParam();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  for (int i = 0; i < 3; ++i) {
    // The point lies off the centre because the slope dy/dx vanishes at the top of a peak, where
    // the comparison would say little.
    const float x = m.T(i) + 0.4f * m.peaks[static_cast<std::size_t>(i)].H;
    std::vector<float> d(NP - 1, 0.0f);
    // The range i, i leaves one reflection in the count. With several, each would move by its own
    // dT and a single product could not describe the sum.
    m.Count(x, d, i, i);
    const double hx = 0.5;
    const double dy_dx = (static_cast<double>(m.Count(static_cast<float>(x + hx), {}, i, i)) -
                          m.Count(static_cast<float>(x - hx), {}, i, i)) / (2 * hx);
    for (int k : {Cell_A, Cell_E, Kx}) {
      const double h = k == Kx ? 1e-3 : 2e-5;
      Model mp, mm;
      profile_tests::Set_Shifted(mp, mm, q, k, h, c.npr);
      // The shifted models give the change of position alone; changes of width caused by the same
      // step do not enter dT.
      const double dT = (static_cast<double>(mp.T(i)) - mm.T(i)) / (2 * h);
      // The sign is negative because moving the peak to higher x changes the count as moving the
      // point to lower x does.
      const double want = -dy_dx * dT;
      if (k == Kx && i != 1) {
        EXPECT_EQ(d[static_cast<std::size_t>(k - 1)], 0.0f) << "only the satellite moves with k";
        continue;
      }
      EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], want, 0.01 * std::abs(want) + 1e-3)
          << c.name << " " << kNames[k] << " reflection " << i;
    }
  }
}

// The loop above runs over parameters absent from a case as well; where a shape ignores one, both
// shifted counts agree and the derivative must be zero within the tolerance.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TofShapeDerivatives,
    ::testing::Values(
        Shape_Case{"pseudo_voigt", 7, {}},
        Shape_Case{"back_to_back", 9, {{Alph0, 0.05}, {Alph1, 0.1}, {Beta0, 0.03}, {Beta1, 0.005}}},
        Shape_Case{"crossover", 10,
                   {{Alph0, 8.0}, {Alph1, 3.0}, {Alph0t, 12.0}, {Alph1t, 2.0}, {Beta0, 30.0},
                    {Beta1, 4.0}, {Beta0t, 40.0}, {Beta1t, 5.0}, {Ztherm, 3.0}, {Dtt1t, 6010.0},
                    {Dtt2t, 8.0}, {Xcross, 0.65}, {Wcross, 4.0}}},
        Shape_Case{"ikeda_carpenter", 13, {{Alph0, 2.0}, {Alph1, 3.0}, {Beta0, 30.0}, {Beta1, 10.0}}}),
    [](const auto& info) { return info.param.name; });

// The crossover moves the position from the thermal relation (1/d well below Xcross) to the
// epithermal one (1/d well above it).
TEST(TofPeaks, CrossoverFollowsTheThermalAndEpithermalRelations) {
  Values q = Common();
  q[Ztherm] = 3.0;
  q[Dtt1t] = 6100.0;
  q[Dtt2t] = 8.0;
  // A large Wcross narrows the crossover, so that with Xcross at 2.0 or 0.05 all three reflections
  // follow a single relation.
  q[Wcross] = 60.0;
  // The special shift applies to the first reflection only and would displace it from the plain
  // relation.
  q[S_Shift] = 0.0;
  for (auto [xc, epithermal] : {std::pair{2.0, false}, std::pair{0.05, true}}) {
    q[Xcross] = xc;
    Model m;
    m.Set(q, 10);
    for (int i = 0; i < 3; ++i) {
      const Tof_Peak& pk = m.peaks[static_cast<std::size_t>(i)];
      const float d = pk.d;
      // Te adds Zero = 5 and Res_Zero = 1.5 to the linear term; the small Dtt2 term is left to the
      // tolerance below.
      const float Te = 5.0f + 1.5f + 6000.0f * d, Tt = 3.0f + 6100.0f * d - 8.0f / d;
      const float base = m.refl[static_cast<std::size_t>(i)].Micro.dT;
      // The tolerance is well below the gap between the relations: at d = 2 A, Te = 12006.5 and Tt
      // = 12199 differ by 192.5 microseconds, against about 12 allowed.
      EXPECT_NEAR(pk.T0 - base, epithermal ? Te : Tt, 1e-3f * pk.T0) << "Xcross " << xc << " reflection " << i;
      EXPECT_NEAR(m.T(i), pk.T0, 0.0f) << "shape 10 has no further terms";
    }
  }
}

// Collects what is written to the standard output unit while the object lives. The sink keeps a
// pointer to this object, so the object must stay where it is and the destructor removes the sink
// before lines is destroyed.
struct Captured_Listing {
  std::vector<std::string> lines;
  Captured_Listing() {
    // The text arrives as a view, so it is copied into a string that can be read after the call.
    units::Set_Output_Sink(units::STDOUT_UNIT, [this](std::string_view t, bool) { lines.emplace_back(t); });
  }
  ~Captured_Listing() { units::Set_Output_Sink(units::STDOUT_UNIT, {}); }
};

TEST(TofPeaks, WidthsAtTheirLimits) {
  Values q = Common();
  Model m;
  m.Set(q, 9);
  const Tof_Reflection r = m.refl[2];
  // gamma exactly 0.001: a pure Gaussian.
  Tof_Phase& ph = m.phases[0];
  // ph refers to m.phases[0], so these edits reach the calls below directly; another Set would
  // overwrite them. With these terms and the size and CCI contributions at zero, Gamma equals Gam0
  // alone.
  for (Tof_Slot s : {Tof_Slot::Gam2, Tof_Slot::Gam1, Tof_Slot::LStr, Tof_Slot::Xi}) ph[s].value = 0.0f;
  Tof_Reflection r0 = r;
  r0.Micro.FS = 0.0f;
  r0.CCI = 0.0f;
  ph[Tof_Slot::Gam0].value = 0.001f;
  Tof_Peak pk;
  Tof_Cycle_Flags flags;
  Calc_Peaks_Tof(2, r0, m.pat, m.phases, nullptr, nullptr, false, pk, flags, 0);
  EXPECT_EQ(pk.Gamma, 0.001f);
  EXPECT_EQ(pk.Eta, 0.0f);
  // The factor is sqrt(8 ln 2), the ratio of the full width at half maximum to sigma for a
  // Gaussian.
  EXPECT_FLOAT_EQ(pk.H, 2.35482f * std::sqrt(pk.Sigma2));
  // Just above the limit the Lorentzian share returns, which shows that 0.001 itself still belongs
  // to the Gaussian side.
  ph[Tof_Slot::Gam0].value = 0.0011f;
  Calc_Peaks_Tof(2, r0, m.pat, m.phases, nullptr, nullptr, false, pk, flags, 0);
  EXPECT_GT(pk.Eta, 0.0f);
  EXPECT_EQ(flags.hg_flag, 0);

  // Negative variance and width: fixed, flagged, one line each per reflection.
  Captured_Listing out;
  // Both constants are negative enough to outweigh the positive terms, so the variance and the
  // width each fall below zero.
  ph[Tof_Slot::Sig0].value = -1.0e4f;
  ph[Tof_Slot::Gam0].value = -50.0f;
  Calc_Peaks_Tof(2, r0, m.pat, m.phases, nullptr, nullptr, false, pk, flags, units::STDOUT_UNIT);
  EXPECT_EQ(pk.Sigma2, 1.0e-10f);
  EXPECT_EQ(pk.Gamma, 1.0e-10f);
  EXPECT_EQ(flags.hg_flag, -1);
  EXPECT_EQ(flags.hl_flag, -1);
  // The count is asserted before the lines are indexed.
  ASSERT_EQ(out.lines.size(), 2u);
  // The number field is 8 wide with three decimals: -50.000 fits in the second line, while a
  // variance near -10000 needs more columns and prints as asterisks.
  EXPECT_EQ(out.lines[0].rfind(" => Square of Gaussian-FWHM <0 :********", 0), 0u) << out.lines[0];
  EXPECT_NE(out.lines[0].find(" for phase no.    1 at TOF:"), std::string::npos) << out.lines[0];
  EXPECT_NE(out.lines[0].find(" Fixing to HG=1.0e-10"), std::string::npos);
  EXPECT_EQ(out.lines[1].rfind(" => Lorentzian-FWHM <0 :", 0), 0u) << out.lines[1];
  EXPECT_NE(out.lines[1].find(" -50.000 for phase no.    1"), std::string::npos) << out.lines[1];
  EXPECT_NE(out.lines[1].find(" Fixing to HL=1.0e-10"), std::string::npos);
}

// A variance fixed at 1.0e-10 (sigma^2 < 0) does not move with the terms of sigma^2: their
// derivatives are zero (not the 1/sigma of the square root), as central differences of the
// count show; the Lorentzian terms keep theirs.
TEST(TofPeaks, ClampedVarianceGivesItsTermsNoDerivative) {
  Values q = Common();
  q[Sig0] = -1.0e4;
  Model m;
  m.Set(q, 7);
  for (const Tof_Peak& pk : m.peaks) {
    ASSERT_TRUE(pk.Computed);
    ASSERT_TRUE(pk.Sigma2_Clamped);
    // The Lorentzian width has to stay real, as it alone gives the peaks their breadth once the
    // variance is fixed.
    ASSERT_GT(pk.Gamma, 1.0f);
  }
  for (int i = 0; i < 3; ++i)
    for (float dx : {-0.7f, -0.2f, 0.3f, 0.9f}) {
      const float x = m.T(i) + dx * m.peaks[static_cast<std::size_t>(i)].H;
      std::vector<float> d(NP - 1, 0.0f);
      const float y = m.Count(x, d);
      ASSERT_GT(y, 0.0f);
      for (int k : {Sig2, Sig1, Sig0, Z1, Gam2, Gam1, Gam0, Scale}) {
        // For Sig0 the step is 50, so both shifted models remain far below zero and stay fixed at
        // the same variance.
        const double h = Step(k, q);
        Model mp, mm;
        profile_tests::Set_Shifted(mp, mm, q, k, h, 7);
        const double fd = (static_cast<double>(mp.Count(x, {})) - mm.Count(x, {})) / (2 * h);
        const double tol = 0.01 * std::abs(fd) + 4e-6 * std::abs(y) / h + 1e-7 * std::abs(y);
        EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol) << kNames[k] << " at x " << x;
      }
      // The tolerance above would let a small non-zero derivative through, so these four are also
      // compared with zero exactly.
      for (int k : {Sig2, Sig1, Sig0, Z1}) EXPECT_EQ(d[static_cast<std::size_t>(k - 1)], 0.0f) << kNames[k];
    }
}

TEST(TofPeaks, WithoutDerivativesOrAShapeOrAStructureFactor) {
  Values q = Common();
  q[Alph0] = 0.05;
  q[Beta0] = 0.03;
  Model m;
  m.Set(q, 9);
  const float x = m.T(0);
  std::vector<float> d0(NP - 1, 0.0f);
  const float y0 = m.Count(x, d0);
  // The starting model does have derivatives, so the zeros found below come from the changed
  // settings.
  EXPECT_NE(d0[Scale - 1], 0.0f);

  // Job 2: the same count, no derivatives.
  Model j = m;
  j.pat.Job = -2;
  for (std::size_t i = 0; i < 3; ++i)
    Calc_Peaks_Tof(static_cast<int>(i), j.refl[i], j.pat, j.phases, nullptr, nullptr, true, j.peaks[i], j.flags, 0);
  // Derivatives were requested in the call, yet this job stores none.
  for (const Tof_Peak& pk : j.peaks) EXPECT_TRUE(pk.Stored.empty());
  std::vector<float> dj(NP - 1, 0.0f);
  j.Count(x, dj);
  for (float v : dj) EXPECT_EQ(v, 0.0f);

  // A shape that is not a time-of-flight one: the position is still the current one (not
  // what the reflection held) and the reflection contributes nothing.
  Model o = m;
  o.phases[0].Npr = 5;
  Tof_Peak pk = m.peaks[0];
  // An impossible position is planted so that a match with the original T0 can come only from a
  // new calculation.
  pk.T0 = -1.0f;
  Tof_Cycle_Flags flags;
  Calc_Peaks_Tof(0, o.refl[0], o.pat, o.phases, nullptr, nullptr, true, pk, flags, 0);
  EXPECT_EQ(pk.T0, m.peaks[0].T0);
  EXPECT_FALSE(pk.Computed);
  EXPECT_TRUE(pk.Stored.empty());
  EXPECT_EQ(flags.Other_Shape, 1);
  // Count reads the peaks of the model, so the recalculated peak must be put back first.
  o.peaks[0] = pk;
  std::vector<float> d1(NP - 1, 0.0f);
  EXPECT_LT(o.Count(x, d1, 0, 0), 1e-6f * y0);
  for (float v : d1) EXPECT_EQ(v, 0.0f);

  // Job codes without a structure factor here give no intensity, whatever FF held.
  const int jobs_with[] = {0, 1, -1, 2, -2, 3, -3, 4, 5, -5, 6, -6, 10, -10};
  const int jobs_without[] = {7, 8, 9, -4, -7, -8, -9, 15};
  // The sign matters: 4 carries an intensity and -4 does not.
  for (int jbt : jobs_with) EXPECT_TRUE(Tof_Job_Has_Intensity(jbt)) << jbt;
  for (int jbt : jobs_without) EXPECT_FALSE(Tof_Job_Has_Intensity(jbt)) << jbt;
  Model z = m;
  z.phases[0].Jbt = 7;
  // pk starts as the peak already calculated by m, so the zero FF below shows that an earlier
  // value is cleared.
  pk = m.peaks[0];
  Tof_Cycle_Flags f2;
  Calc_Peaks_Tof(0, z.refl[0], z.pat, z.phases, nullptr, nullptr, true, pk, f2, 0);
  EXPECT_EQ(pk.FF, 0.0f);
  EXPECT_EQ(f2.No_Structure_Factor, 1);

  // An unreachable reflection (no lattice vector) keeps nothing that a point could use.
  Model u = m;
  // For the reflection 1 1 1 the sum of the coefficients is then about -0.886; as 1/d^2 cannot be
  // negative, no d exists.
  u.phases[0][Tof_Slot::Cell_A].value = -1.0f;
  pk = m.peaks[0];
  Calc_Peaks_Tof(0, u.refl[0], u.pat, u.phases, nullptr, nullptr, true, pk, f2, 0);
  EXPECT_FALSE(pk.Computed);
  EXPECT_TRUE(pk.Stored.empty());
}

}  // namespace
}  // namespace rivano
