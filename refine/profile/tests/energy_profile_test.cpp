/*
 * Checks the energy-dispersive count at a point and its derivatives with respect to the refined
 * values, mostly against central differences of the same count. An array of doubles indexed by
 * parameter number feeds the model: Model::Set writes it into a phase, a pattern and three
 * reflections and runs Calc_Peaks_Energy on each reflection, and Count then evaluates the
 * resulting peaks at a chosen energy. The derivative of parameter n comes back in entry n - 1 of
 * the vector given to Count. The state behind Peak_Shapes() is shared, so each test resets it
 * before building a model.
 */
#include "refine/profile/energy_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "refine/profile/peak_shapes.h"
#include "refine/profile/tests/shifted_models.h"

namespace rivano {
namespace {

// The numbers start at 1 because 0 stands for a value that is not refined, as in the third
// component of Kvec below. NP is 19, so a derivative vector holds NP - 1 = 18 entries. kNames
// follows this order and must change with it.
enum P {
  Scale = 1, U, V, W, GauSiz, X, Y, Shape1, Xi, Zero, StE1, StE2, Biso, Strain1, Size1,
  Cell_A, Cell_E, Kx, NP
};
const char* const kNames[NP] = {"", "Scale", "U", "V", "W", "GauSiz", "X", "Y", "Shape1", "Xi",
                                "Zero", "StE1", "StE2", "Biso", "Strain1", "Size1", "Cell_A",
                                "Cell_E", "Kx"};
using Values = std::array<double, NP>;

// A triclinic phase with three reflections (the second a satellite) near 32, 38 and 50 keV
// at StE1 = 60 keV A.
struct Model {
  Energy_Pattern pat;
  std::vector<Energy_Phase> phases{1};
  std::vector<Energy_Reflection> refl;
  std::vector<Energy_Peak> peaks;
  Energy_Cycle_Flags flags;

  // Builds phase, pattern, reflections, peaks and flags afresh, so one Model can be set again with
  // other values and keeps nothing of the last call. The peaks are computed last because they read
  // everything before them. A later edit of the phase or pattern does not reach the stored peak
  // data until Calc_Peaks_Energy runs again, although T and Count do read the pattern at the time
  // of the call.
  void Set(const Values& q, int shape, bool derivatives = true) {
    Energy_Phase& ph = phases[0];
    ph = Energy_Phase{};
    ph.Npr = shape;
    ph.Size_Active = true;
    // Gives a slot its value together with its parameter number n, which is what routes the
    // derivative to entry n - 1.
    auto set = [&](Energy_Slot s, int n) { ph[s] = {static_cast<float>(q[n]), n, 1.0f}; };
    set(Energy_Slot::Scale, Scale);
    set(Energy_Slot::U, U);
    set(Energy_Slot::V, V);
    set(Energy_Slot::W, W);
    set(Energy_Slot::GauSiz, GauSiz);
    set(Energy_Slot::X, X);
    set(Energy_Slot::Y, Y);
    set(Energy_Slot::Shape1, Shape1);
    set(Energy_Slot::Xi, Xi);
    set(Energy_Slot::Cell_A, Cell_A);
    set(Energy_Slot::Cell_E, Cell_E);
    // These cell terms get a value but no parameter number, so only Cell_A and Cell_E are refined.
    ph[Energy_Slot::Cell_B].value = 0.0560f;
    ph[Energy_Slot::Cell_C].value = 0.0575f;
    ph[Energy_Slot::Cell_D].value = 0.0010f;
    ph[Energy_Slot::Cell_F].value = 0.0005f;
    ph.Strain[0] = {static_cast<float>(q[Strain1]), Strain1, 1.0f};
    ph.Size[0] = {static_cast<float>(q[Size1]), Size1, 1.0f};
    ph.Kvec = {{Refined_Term{static_cast<float>(q[Kx]), Kx, 1.0f}, Refined_Term{}, Refined_Term{0.25f, 0, 1.0f}}};
    pat = Energy_Pattern{};
    pat.Wdt = 30.0f;
    pat.Zero = {static_cast<float>(q[Zero]), Zero, 1.0f};
    pat.StE1 = {static_cast<float>(q[StE1]), StE1, 1.0f};
    pat.StE2 = {static_cast<float>(q[StE2]), StE2, 1.0f};
    refl.clear();
    const int hkl[3][3] = {{1, 1, 1}, {2, 0, 1}, {2, 2, 0}};
    for (int i = 0; i < 3; ++i) {
      Energy_Reflection r;
      r.h = hkl[i][0];
      r.k = hkl[i][1];
      r.l = hkl[i][2];
      // Only the middle reflection refers to the propagation vector, so it is the only one that Kx
      // can move.
      r.Kvec = i == 1 ? 1 : 0;
      r.Multiplicity = 2.0f + static_cast<float>(i);
      r.GGI = 0.002f;
      r.CCI = 0.01f;
      const float rs = 0.4f + 0.3f * static_cast<float>(i), rf = 0.8f - 0.2f * static_cast<float>(i);
      // The strain and size terms are linear in their parameter, so the derivative handed over is
      // just the factor rs or rf. For i = 1, rs is 0.7 and rf is 0.6. Value and derivative must
      // use the same factor or the difference tests fail.
      r.Micro.S = static_cast<float>(q[Strain1]) * rs;
      r.Micro.dS[0] = rs;
      r.Micro.FS = static_cast<float>(q[Size1]) * rf;
      r.Micro.dFS[0] = rf;
      refl.push_back(r);
    }
    const double biso = q[Biso];
    const Cw_Intensity_Function inten = [biso](int i, const Cw_Reflection&, float s2,
                                               std::vector<std::pair<int, float>>& dI) {
      // F2 = F0 exp(-2 B s2), so its derivative with respect to B is -2 s2 F2. It is pushed with
      // the number Biso, as the intensity function has to say itself which parameter each
      // derivative belongs to.
      const float F2 = (1000.0f + 300.0f * static_cast<float>(i)) * std::exp(-2.0f * static_cast<float>(biso) * s2);
      dI.push_back({Biso, -2.0f * s2 * F2});
      return F2;
    };
    peaks.assign(refl.size(), Energy_Peak{});
    flags = {};
    for (std::size_t i = 0; i < refl.size(); ++i)
      Calc_Peaks_Energy(static_cast<int>(i), refl[i], pat, phases, inten, nullptr, derivatives, peaks[i], flags, 0);
  }
  double T(int i) const { return Energy_Peak_Position(peaks[static_cast<std::size_t>(i)], pat); }
  // An empty span for d asks for the count alone, as the central differences do; otherwise it
  // needs NP - 1 entries. The range first to last is inclusive, and the default takes in all three
  // peaks.
  float Count(float x, std::span<float> d, int first = 0, int last = 2) const {
    return Calc_Profile_Energy(x, first, last, pat, phases, peaks, refl, d);
  }
};

Values Common() {
  // X, Y, Shape1, Xi and Size1 stay at zero here. The shape cases set those that their profile
  // uses.
  Values q{};
  q[Scale] = 0.8;
  q[U] = 2.0e-5;
  q[V] = 1.0e-4;
  q[W] = 0.01;
  q[GauSiz] = 0.002;
  q[Zero] = 0.05;
  q[StE1] = 60.0;
  q[StE2] = 0.4;
  q[Biso] = 0.6;
  q[Strain1] = 1.0e-5;
  q[Cell_A] = 0.0567;
  q[Cell_E] = -0.0008;
  q[Kx] = 0.12;
  return q;
}

struct Shape_Case {
  std::string name;
  int npr;
  // Overrides of Common(), keyed by parameter number.
  std::map<int, double> values;
  // Extra tolerance in units of the count (the Pearson VII normalisation interpolates a
  // table in m).
  std::map<int, double> loose_abs = {};
};

class EnergyShapeDerivatives : public ::testing::TestWithParam<Shape_Case> {};

// Every analytic derivative of the count against central differences of the count on both
// flanks of every peak (the cell terms through the position, below).
TEST_P(EnergyShapeDerivatives, AgreeWithCentralDifferences) {
  const Shape_Case& c = GetParam();
  Reset_Peak_Shapes();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  for (const Energy_Peak& pk : m.peaks) ASSERT_TRUE(pk.Computed);
  for (int i = 0; i < 3; ++i) {
    // The offsets are in units of the peak's own width H and leave out 0, since at the top of a
    // symmetric peak the derivative with position vanishes and would test little.
    for (float u : {-1.7f, -0.6f, -0.15f, 0.25f, 0.8f, 2.1f}) {
      const float x = m.T(i) + u * m.peaks[static_cast<std::size_t>(i)].H;
      std::vector<float> d(NP - 1, 0.0f);
      const float y = m.Count(x, d);
      ASSERT_FALSE(Peak_Shapes().Error) << Peak_Shapes().Error_Message;
      ASSERT_GT(y, 0.0f);
      for (int k = 1; k < NP; ++k) {
        if (k == Cell_A || k == Cell_E || k == Kx) continue;
        // The step is 0.5 per cent of the value, for example 0.004 for Scale = 0.8. A value of
        // zero has no scale of its own and takes 1e-4. Zero and the two StE terms shift the peak
        // along the energy axis, so they get fixed steps instead.
        const double h = k == Zero ? 2e-3 : k == StE1 ? 2e-3 : k == StE2 ? 5e-3
                         : q[k] != 0.0 ? 0.005 * std::abs(q[k]) : 1e-4;
        Model mp, mm;
        profile_tests::Set_Shifted(mp, mm, q, k, h, c.npr);
        const double fd = (static_cast<double>(mp.Count(x, {})) - mm.Count(x, {})) / (2 * h);
        const auto la = c.loose_abs.find(k);
        // The term divided by h allows for float rounding in the two counts, which the quotient
        // magnifies as the step shrinks. For h = 0.004 it is 0.001 y, but for U, with h = 1e-7, it
        // grows to 40 y.
        const double tol = 0.01 * std::abs(fd) + 4e-6 * std::abs(y) / h + 1e-6 * std::abs(y) +
                           (la != c.loose_abs.end() ? la->second * std::abs(y) : 0.0);
        EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol)
            << c.name << ": " << kNames[k] << " at x " << x << " (y " << y << ")";
      }
    }
  }
}

TEST_P(EnergyShapeDerivatives, CellAndPropagationVectorActThroughThePosition) {
  const Shape_Case& c = GetParam();
  Reset_Peak_Shapes();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  for (int i = 0; i < 3; ++i) {
    const float x = m.T(i) + 0.4f * m.peaks[static_cast<std::size_t>(i)].H;
    std::vector<float> d(NP - 1, 0.0f);
    // Count is limited to reflection i so that the slope below belongs to one peak; with
    // neighbours included, each would need its own shift.
    m.Count(x, d, i, i);
    const double hx = 2e-3;
    const double dy_dx = (static_cast<double>(m.Count(static_cast<float>(x + hx), {}, i, i)) -
                          m.Count(static_cast<float>(x - hx), {}, i, i)) / (2 * hx);
    for (int k : {Cell_A, Cell_E, Kx}) {
      const double h = k == Kx ? 1e-3 : 2e-5;
      Model mp, mm;
      profile_tests::Set_Shifted(mp, mm, q, k, h, c.npr);
      // The profile depends on x minus the peak position T, so dy/dT = -dy/dx, and the chain rule
      // gives -dy/dx times dT/dp. The second factor is itself a central difference, taken from the
      // positions of the two shifted models.
      const double want = -dy_dx * (static_cast<double>(mp.T(i)) - mm.T(i)) / (2 * h);
      // Reflections without a propagation vector must give exactly zero for Kx, not merely a small
      // number.
      if (k == Kx && i != 1) {
        EXPECT_EQ(d[static_cast<std::size_t>(k - 1)], 0.0f);
        continue;
      }
      EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], want, 0.01 * std::abs(want) + 1e-3)
          << c.name << " " << kNames[k] << " reflection " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EnergyShapeDerivatives,
    ::testing::Values(Shape_Case{"gauss", 0, {}}, Shape_Case{"lorentz", 1, {}},
                      Shape_Case{"pseudo_voigt", 5, {{Shape1, 0.3}, {X, 0.004}}},
                      Shape_Case{"pearson7", 6, {{Shape1, 1.7}}, {{Shape1, 0.005}}},
                      Shape_Case{"tch", 7, {{X, 5.0e-4}, {Y, 0.02}, {Xi, 0.3}, {Size1, 0.01}}}),
    [](const auto& info) { return info.param.name; });

TEST(EnergyPeaks, WindowEdgeInactivePhaseAndJobCodes) {
  Reset_Peak_Shapes();
  Values q = Common();
  Model m;
  m.Set(q, 0);
  // t exactly Wdt^2 contributes, just above it does not (a peak at 40 keV of width 0.25).
  {
    // Works on a copy, so the altered window and peak do not reach the later checks. With Zero and
    // StE2 at 0 the peak sits at exactly 40, and (40.5 - 40) / 0.25 = 2 gives t = 4 = Wdt^2. These
    // numbers are exact in binary, which lets nextafter test the very next float outside the
    // window.
    Model e = m;
    e.pat.Wdt = 2.0f;
    e.pat.Zero.value = 0.0f;
    e.pat.StE2.value = 0.0f;
    e.peaks[2].E0 = 40.0f;
    e.peaks[2].H = 0.25f;
    EXPECT_GT(e.Count(40.5f, {}, 2, 2), 0.0f);
    EXPECT_GT(e.Count(39.5f, {}, 2, 2), 0.0f);
    EXPECT_EQ(e.Count(std::nextafter(40.5f, 50.0f), {}, 2, 2), 0.0f);
    EXPECT_EQ(e.Count(std::nextafter(39.5f, 30.0f), {}, 2, 2), 0.0f);
  }

  // StE2 = 0: the peak energy is E0 + Zero.
  q[StE2] = 0.0;
  m.Set(q, 0);
  EXPECT_EQ(m.T(0), m.peaks[0].E0 + 0.05f);
  EXPECT_FLOAT_EQ(m.peaks[0].E0, 60.0f / m.peaks[0].d);

  // A phase not in the pattern: its peak data stay, nothing reaches a point.
  Energy_Peak kept = m.peaks[0];
  m.phases[0].Active = false;
  // The intensity function is null from here on, so these calls rely on paths that do without it.
  Calc_Peaks_Energy(0, m.refl[0], m.pat, m.phases, nullptr, nullptr, true, m.peaks[0], m.flags, 0);
  EXPECT_EQ(m.peaks[0].E0, kept.E0);
  EXPECT_EQ(m.peaks[0].H, kept.H);
  EXPECT_FALSE(m.peaks[0].Computed);
  std::vector<float> d(NP - 1, 0.0f);
  EXPECT_EQ(m.Count(m.T(0), d, 0, 0), 0.0f);
  for (float v : d) EXPECT_EQ(v, 0.0f);
  m.phases[0].Active = true;

  // Job 2: the count without derivatives.
  m.pat.Job = 2;
  // Derivatives are requested here, yet Job 2 must override that and leave Stored empty while the
  // peak still counts as computed.
  Calc_Peaks_Energy(0, m.refl[0], m.pat, m.phases, nullptr, nullptr, true, m.peaks[0], m.flags, 0);
  EXPECT_TRUE(m.peaks[0].Computed);
  EXPECT_TRUE(m.peaks[0].Stored.empty());
  m.pat.Job = 0;

  // Job codes without an energy-dispersive structure factor give no intensity.
  for (int jbt : {0, 4, 2, -2, 3, -3}) EXPECT_TRUE(Energy_Job_Has_Intensity(jbt)) << jbt;
  for (int jbt : {1, -1, 5, 6, -6, 10, -10, 7, -4}) EXPECT_FALSE(Energy_Job_Has_Intensity(jbt)) << jbt;
  m.phases[0].Jbt = 1;
  Energy_Cycle_Flags f;
  Calc_Peaks_Energy(0, m.refl[0], m.pat, m.phases, nullptr, nullptr, true, m.peaks[0], f, 0);
  EXPECT_EQ(m.peaks[0].FF, 0.0f);
  EXPECT_EQ(f.No_Structure_Factor, 1);

  // Shapes the energy profile does not evaluate contribute nothing.
  m.phases[0].Jbt = 0;
  m.phases[0].Npr = 9;
  Calc_Peaks_Energy(0, m.refl[0], m.pat, m.phases, nullptr, nullptr, true, m.peaks[0], f, 0);
  EXPECT_FALSE(m.peaks[0].Computed);
  EXPECT_EQ(f.Other_Shape, 1);
}

TEST(EnergyPeaks, NegativeWidthsAreFixedAndFlagged) {
  Reset_Peak_Shapes();
  Values q = Common();
  q[W] = -1.0;
  q[Y] = -1.0;
  Model m;
  // W and Y of -1 outweigh the positive width terms, so both widths take the floor of 1.0e-10 and
  // each sets its own flag to -1.
  m.Set(q, 7, false);
  EXPECT_EQ(m.peaks[0].HG, 1.0e-10f);
  EXPECT_EQ(m.peaks[0].HL, 1.0e-10f);
  EXPECT_EQ(m.flags.hg_flag, -1);
  EXPECT_EQ(m.flags.hl_flag, -1);
}

// A Gaussian width fixed at 1.0e-10 (HG^2 < 0) gives the terms of HG^2 no derivative, as
// central differences of the count show; the Lorentzian terms keep theirs.
TEST(EnergyPeaks, ClampedGaussianWidthGivesItsTermsNoDerivative) {
  Reset_Peak_Shapes();
  Values q = Common();
  q[W] = -1.0;
  q[X] = 0.002;
  // X and Y keep the Lorentzian width well above zero, so the profile still has a usable shape
  // once the Gaussian part has collapsed.
  q[Y] = 0.3;
  Model m;
  m.Set(q, 7);
  for (const Energy_Peak& pk : m.peaks) {
    ASSERT_TRUE(pk.Computed);
    ASSERT_TRUE(pk.HG_Clamped);
    ASSERT_GT(pk.HL, 0.05f);
  }
  for (int i = 0; i < 3; ++i)
    for (float u : {-0.6f, 0.25f, 0.8f}) {
      const float x = m.T(i) + u * m.peaks[static_cast<std::size_t>(i)].H;
      std::vector<float> d(NP - 1, 0.0f);
      const float y = m.Count(x, d);
      ASSERT_GT(y, 0.0f);
      for (int k : {U, V, W, GauSiz, X, Y, Scale}) {
        // For W = -1 the step is 0.005, so the two models have -0.995 and -1.005. Both stay
        // clamped and the difference shows no effect of W.
        const double h = 0.005 * std::abs(q[k]);
        Model mp, mm;
        profile_tests::Set_Shifted(mp, mm, q, k, h, 7);
        const double fd = (static_cast<double>(mp.Count(x, {})) - mm.Count(x, {})) / (2 * h);
        const double tol = 0.01 * std::abs(fd) + 4e-6 * std::abs(y) / h + 1e-6 * std::abs(y);
        EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol) << kNames[k] << " at x " << x;
      }
      // The tolerance above is wide for small steps and could hide a stray derivative, so the
      // clamped terms are also required to be exactly zero.
      for (int k : {U, V, W, GauSiz}) EXPECT_EQ(d[static_cast<std::size_t>(k - 1)], 0.0f) << kNames[k];
    }
}

}  // namespace
}  // namespace rivano
