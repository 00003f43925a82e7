// The sample terms of the reflections in the cycles: a tetragonal phase with a quartic
// strain, a harmonic size model and Laue-class peak shifts read from a control file widens
// and moves its peaks as the models say, and the profile's derivatives with respect to the
// strain, size and shift coefficients match central differences of the profile. The shift
// record, which each model packs its own way, lands on the terms its coefficients occupy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/profile/cw_profile.h"
#include "refine/run/cycle_microstructure.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/run_cycles.h"
#include "refine/run/run_setup.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Put_Flat_Pattern;

class Cycle_Microstructure_Test : public cycle_test::Cycle_Test {
 protected:
  void TearDown() override {
    Commands_Of(1).Layer_Axis = 0;
    Cycle_Test::TearDown();
  }
  void Set_Up_Run(const std::string& code) {
    Put_Flat_Pattern(code + ".dat", 20.0f, 0.02f, 80.0f);
    Cycle_Test::Set_Up_Run(code);
  }
};

// The model value of the parameter numbered k (the first slot it drives).
float& Parameter_Value(int k) {
  Pcr_Model& m = Pcr_Model_State();
  for (Refinable_Block* b : {static_cast<Refinable_Block*>(&m.Atom_Parameters),
                             static_cast<Refinable_Block*>(&m.Phase_Pattern_Parameters),
                             static_cast<Refinable_Block*>(&m.Pattern_Global_Parameters)})
    for (std::size_t i = 0; i < b->Number.size(); ++i)
      if (b->Number[i] == k) return b->Value[i];
  static float none = 0.0f;
  ADD_FAILURE() << "no parameter " << k;
  return none;
}

std::vector<float> Profile(Cycle_Run& run) {
  Refresh_Cycle_Run(run);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  std::vector<float> y(p.x.size());
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = p.yc[i] + p.bk[i];
  return y;
}

// What the models of the fixture give for reflection h k l, computed here from the formulas:
// the strain term DST^2, the size term F and the shift (degrees).
struct Expected_Terms {
  double S = 0, FS = 0, dT = 0;
};
Expected_Terms Fixture_Terms(int h, int k, int l, double a, double c, double lambda) {
  const double H = h, K = k, L = l, h2 = H * H, k2 = K * K, l2 = L * L;
  const double M = (h2 + k2) / (a * a) + l2 / (c * c);
  Expected_Terms e;
  // Str 1, 4/mmm: S_400 (h^4 + k^4), S_004 l^4, S_220 h^2 k^2, S_202 (h^2 + k^2) l^2.
  const double quartic = 0.8 * (h2 * h2 + k2 * k2) + 0.5 * l2 * l2 + 0.3 * h2 * k2 + 0.4 * (h2 + k2) * l2;
  e.S = 1.8203743e-4 * quartic / (M * M);
  // Harmonics of 4/m on the unit scattering vector: Y00, Y20, Y40, Y44+.
  const double x = H / a / std::sqrt(M), y = K / a / std::sqrt(M), z = L / c / std::sqrt(M);
  const double P2 = (3 * z * z - 1) / 2, P4 = (35 * z * z * z * z - 30 * z * z + 3) / 8;
  const double C4 = x * x * x * x - 6 * x * x * y * y + y * y * y * y;
  e.FS = 0.036475625 * lambda * (0.08 + 0.03 * P2 - 0.02 * P4 + 0.02 * C4);
  // ModS 105: D2_200 (h^2 + k^2), D2_002 l^2, D4_400 (h^4 + k^4), D4_004 l^4, D4_220 h^2 k^2,
  // D4_202 (h^2 + k^2) l^2, times 0.02 tan(theta) / M.
  const double s2 = M * lambda * lambda / 4;
  const double t = std::sqrt(s2 / (1 - s2));
  const double form = 0.05 * (h2 + k2) - 0.03 * l2 + 0.002 * (h2 * h2 + k2 * k2) - 0.001 * l2 * l2 + 0.001 * h2 * k2 +
                      0.0015 * (h2 + k2) * l2;
  e.dT = 0.02 * t / M * form;
  return e;
}

TEST_F(Cycle_Microstructure_Test, PeaksWidenAndMoveAsTheStrainSizeAndShiftModelsSay) {
  Set_Up_Run("rutile_micro");
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  ASSERT_GT(p.Refl.size(), 10u);
  const Cw_Phase& ph = p.Phases[0];
  EXPECT_TRUE(ph.Shift_Model);
  EXPECT_TRUE(ph.Size_Active);
  EXPECT_EQ(ph.Axial_Size, 0);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);

  const double a = 4.5937, c = 2.9587, xi = 0.3;
  int checked = 0;
  for (std::size_t j = 0; j < p.Refl.size(); ++j) {
    const Cw_Reflection& r = p.Refl[j];
    const Cw_Peak& pk = p.Peaks[j];
    if (!pk.Computed) continue;
    const double lambda = r.K == 2 ? 1.54439 : 1.54056;
    const Expected_Terms e = Fixture_Terms(r.h, r.k, r.l, a, c, lambda);
    SCOPED_TRACE(testing::Message() << r.h << " " << r.k << " " << r.l << " K " << r.K);
    EXPECT_NEAR(r.Micro.S, e.S, 1e-4 * e.S + 1e-9);
    EXPECT_NEAR(r.Micro.FS, e.FS, 1e-4 * std::abs(e.FS) + 1e-8);
    EXPECT_NEAR(r.Micro.dT, e.dT, 1e-4 * std::abs(e.dT) + 1e-7);
    // The position is 2theta plus the shift; the widths take the strain through xi and the
    // size through the Lorentzian width.
    const double s2 = ((r.h * r.h + r.k * r.k) / (a * a) + r.l * r.l / (c * c)) * lambda * lambda / 4;
    const double th = std::asin(std::sqrt(s2)), t = std::tan(th), co = std::cos(th);
    EXPECT_NEAR(pk.T_B, 2 * th * 180 / M_PI + e.dT, 2e-4);
    const double hg2 = (0.012 + (1 - xi) * (1 - xi) * e.S) * t * t - 0.008 * t + 0.0045;
    EXPECT_NEAR(pk.HG, std::sqrt(hg2), 1e-5);
    const double hl = (0.012 + xi * std::sqrt(e.S)) * t + (0.003 + e.FS) / co;
    EXPECT_NEAR(pk.HL, hl, 1e-5);
    EXPECT_NEAR(pk.Hss, std::sqrt(e.S), 1e-6);
    ++checked;
  }
  EXPECT_GT(checked, 10);

  // Without the models the same reflections sit at 2theta with the instrumental widths.
  Pcr_Model& m = Pcr_Model_State();
  for (int s : {18, 19, 20, 21, 33, 51, 52, 53, 54, 64, 65, 70, 71, 72, 73})
    m.Phase_Pattern_Parameters.V(1, s, 1) = 0.0f;
  Refresh_Cycle_Run(run);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  for (std::size_t j = 0; j < p.Refl.size(); ++j) {
    const Cw_Reflection& r = p.Refl[j];
    if (!p.Peaks[j].Computed) continue;
    EXPECT_EQ(r.Micro.S, 0.0f);
    EXPECT_EQ(r.Micro.FS, 0.0f);
    EXPECT_EQ(r.Micro.dT, 0.0f);
  }
}

// The peak data of every reflection of the pattern (no profile: the layer widths are far
// beyond any window).
void Compute_Peaks(Cycle_Pattern& p) {
  p.Peaks.assign(p.Refl.size(), Cw_Peak{});
  Cw_Cycle_Flags flags;
  for (std::size_t j = 0; j < p.Refl.size(); ++j)
    Calc_Peaks_Cw(static_cast<int>(j), p.Refl[j], p.Pat, p.Phases, p.Intensity, p.Angle_Factor, false, p.Peaks[j],
                  flags, 0);
}

TEST_F(Cycle_Microstructure_Test, LayeredPhaseWidensAllButTheReflectionsAlongItsAxis) {
  Set_Up_Run("rutile_micro");
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  Cycle_Pattern& p = run.Patterns[0];
  Compute_Peaks(p);
  const std::vector<Cw_Peak> plain = p.Peaks;

  Commands_Of(1).Layer_Axis = 3;
  Refresh_Cycle_Run(run);
  ASSERT_EQ(p.Phases[0].Axial_Size, 3);
  EXPECT_NEAR(p.Phases[0].Recip_Axes[2], 1.0 / 2.9587, 1e-5);
  Compute_Peaks(p);
  bool saw_00l = false, saw_other = false;
  const double a = 4.5937, c = 2.9587;
  for (std::size_t j = 0; j < p.Refl.size(); ++j) {
    const Cw_Reflection& r = p.Refl[j];
    if (!p.Peaks[j].Computed) continue;
    SCOPED_TRACE(testing::Message() << r.h << " " << r.k << " " << r.l);
    const float hg0 = plain[j].HG, hg = p.Peaks[j].HG;
    if (r.h == 0 && r.k == 0) {
      saw_00l = true;
      EXPECT_EQ(hg, hg0);
      continue;
    }
    saw_other = true;
    // Gs = lambda (360/pi) l c*^2 / |d*| / cos(theta), added in squares.
    const double lambda = r.K == 2 ? 1.54439 : 1.54056;
    const double M = (r.h * r.h + r.k * r.k) / (a * a) + r.l * r.l / (c * c);
    const double co = std::sqrt(1 - M * lambda * lambda / 4);
    const double gs = lambda * (360 / M_PI) * r.l / (c * c) / std::sqrt(M) / co;
    const double want = static_cast<double>(hg0) * hg0 + gs * gs;
    EXPECT_NEAR(static_cast<double>(hg) * hg, want, 1e-5 * want);
    EXPECT_EQ(p.Peaks[j].T_B, plain[j].T_B);
  }
  EXPECT_TRUE(saw_00l);
  EXPECT_TRUE(saw_other);
}

// The profile's derivatives with respect to every refined parameter of the control file
// just read (npar of them) against central differences of the profile through the model.
void Check_Profile_Derivatives(int npar) {
  ASSERT_EQ(pcr::H().Refined_Parameter_Count, npar);
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  Normal_Equations ne;
  ne.Clear(npar);
  Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);

  // Points on the peaks and their flanks, away from the edges of the peaks' windows: a width
  // parameter moves an edge, and the tail it cuts there would show in the differences.
  float top = 0.0f;
  for (float v : p.yc) top = std::max(top, v);
  auto near_an_edge = [&](float x) {
    for (const Cw_Peak& pk : p.Peaks)
      if (pk.Computed && pk.H > 0.0f && std::abs(std::abs(x - pk.T_B) / pk.H - p.Pat.Wdt) < 0.1f * p.Pat.Wdt)
        return true;
    return false;
  };
  std::vector<std::size_t> points;
  for (std::size_t i = 0; i < p.x.size(); i += 5)
    if (p.Table.Has(static_cast<int>(i)) && p.yc[i] > 1.0e-3f * top && !near_an_edge(p.x[i])) points.push_back(i);
  ASSERT_GT(points.size(), 20u);
  std::vector<std::vector<float>> analytic(points.size(), std::vector<float>(static_cast<std::size_t>(npar), 0.0f));
  for (std::size_t j = 0; j < points.size(); ++j) {
    const std::size_t i = points[j];
    Calc_Profile_Cw(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl, p.Peaks,
                    analytic[j]);
  }
  float ymax = 0.0f;
  for (std::size_t i : points) ymax = std::max(ymax, p.yc[i] + p.bk[i]);

  for (int k = 1; k <= npar; ++k) {
    SCOPED_TRACE(testing::Message() << "parameter " << k);
    float slope = 0.0f;
    for (const auto& d : analytic) slope = std::max(slope, std::abs(d[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "no derivative";
    float& v = Parameter_Value(k);
    // A step that moves the profile by about 3 % of its top: the positions are single
    // precision, so a smaller move of a peak is lost in their rounding. The strain terms
    // (slots 18-33) enter through the square root of the strain term: their step stays below
    // half their value. The differences at h and h/2 are extrapolated, so that the curvature
    // of the profile drops out.
    auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
    bool strain = false;
    for (int s = 18; s <= 33; ++s) strain = strain || pp.N(1, s, 1) == k;
    float h = 0.03f * ymax / slope;
    if (strain) h = std::min(h, 0.5f * std::abs(v));
    const float v0 = v;
    auto difference = [&](float step) {
      v = v0 + step;
      const std::vector<float> up = Profile(run);
      v = v0 - step;
      const std::vector<float> dn = Profile(run);
      v = v0;
      std::vector<double> d(points.size());
      for (std::size_t j = 0; j < points.size(); ++j)
        d[j] = (static_cast<double>(up[points[j]]) - dn[points[j]]) / (2.0 * static_cast<double>(step));
      return d;
    };
    const std::vector<double> d1 = difference(h), d2 = difference(0.5f * h);
    double worst = 0.0, scale = 0.0;
    for (std::size_t j = 0; j < points.size(); ++j) {
      const double num = (4.0 * d2[j] - d1[j]) / 3.0;
      scale = std::max(scale, std::abs(num));
      worst = std::max(worst, std::abs(num - analytic[j][static_cast<std::size_t>(k - 1)]));
    }
    EXPECT_GT(scale, 0.0) << "moves nothing";
    EXPECT_LT(worst, 5.0e-3 * scale);
  }
}

TEST_F(Cycle_Microstructure_Test, ProfileDerivativesOfQuarticStrainHarmonicSizeAndLaueShiftsMatchDifferences) {
  // 1 scale; 2-5 S_400 S_004 S_220 S_202; 6 xi; 7-10 size Y00 Y20 Y40 Y44+; 11-12 D2_200
  // D2_002; 13-16 D4_400 D4_004 D4_220 D4_202.
  Set_Up_Run("rutile_micro");
  Check_Profile_Derivatives(16);
}

TEST_F(Cycle_Microstructure_Test, ProfileDerivativesOfHarmonicStrainSelectiveSizeAndAxialShiftMatchDifferences) {
  // 1 scale; 2-6 strain Y00 Y20 Y40 Y60 Y66+; 7 xi; 8-9 the sizes of l even and l odd;
  // 10 Shift1 along c.
  Set_Up_Run("zincite_micro");
  Check_Profile_Derivatives(10);
}

TEST_F(Cycle_Microstructure_Test, SelectiveSizesAndTheShiftAlongAnAxisFollowTheIndices) {
  Set_Up_Run("zincite_micro");
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  const Cycle_Pattern& p = run.Patterns[0];
  ASSERT_GT(p.Refl.size(), 10u);
  const double a = 3.2498, c = 5.2066;
  bool even = false, odd = false;
  for (const Cw_Reflection& r : p.Refl) {
    SCOPED_TRACE(testing::Message() << r.h << " " << r.k << " " << r.l);
    const double lambda = r.K == 2 ? 1.54439 : 1.54056;
    // l even takes the first size, l odd the second.
    const double q = r.l % 2 == 0 ? 0.05 : 0.02;
    (r.l % 2 == 0 ? even : odd) = true;
    EXPECT_NEAR(r.Micro.FS, 0.036475625 * lambda * q, 1e-7);
    EXPECT_NEAR(r.Micro.dFS[r.l % 2 == 0 ? 0 : 1], 0.036475625 * lambda, 1e-7);
    // Shift1 times the cosine of the angle between the scattering vector and c.
    const double M = 4.0 * (r.h * r.h + r.h * r.k + r.k * r.k) / (3.0 * a * a) + r.l * r.l / (c * c);
    const double cosine = std::abs(r.l) / c / std::sqrt(M);
    EXPECT_NEAR(r.Micro.dT, 0.02 * cosine, 2e-6);
    EXPECT_NEAR(r.Micro.ddT[0], cosine, 1e-4);
    EXPECT_GT(r.Micro.S, 0.0f);
  }
  EXPECT_TRUE(even);
  EXPECT_TRUE(odd);
}

// ---------------------------------------------------------------- the shift record

// A tetragonal-looking phase with a general metric, so that every index enters.
Cw_Phase Test_Phase() {
  Cw_Phase ph;
  ph.Npr = 7;
  ph[Cw_Slot::Cell_A] = {0.047f, 0, 1};
  ph[Cw_Slot::Cell_B] = {0.052f, 0, 1};
  ph[Cw_Slot::Cell_C] = {0.11f, 0, 1};
  ph[Cw_Slot::Cell_D] = {0.004f, 0, 1};
  ph[Cw_Slot::Cell_E] = {-0.006f, 0, 1};
  ph[Cw_Slot::Cell_F] = {0.003f, 0, 1};
  return ph;
}

// The shift with the coefficient of term i of ph.Shift moved by e (Shift1 for 0, Ti for 2 + i;
// terms 1 and 2 drive nothing).
double Shift_With(Microstructure_Models m, std::size_t i, double e, const Cw_Phase& ph, const Cw_Reflection& r) {
  if (i == 0) m.Shift.Shift1 += static_cast<float>(e);
  if (i >= 3) m.Shift.T[i - 3] += static_cast<float>(e);
  return Reflection_Microstructure(m, true, ph, r, 1.54056f, 0.7f).dT;
}

TEST(Cycle_Microstructure, EveryShiftModelsRecordLandsOnTheTermsItsCoefficientsOccupy) {
  struct Case {
    int mods;
    std::vector<std::array<int, 5>> conditions;
  };
  const std::vector<Case> cases = {
      {1, {}}, {-1, {}}, {2, {}},
      // Selective: h odd (condition 1) and l = 2n + 1 (condition 2), the second reached.
      {-3, {{0, 0, 1, 2, 1}, {1, 0, 0, 2, 1}, {0, 1, 0, 3, 0}}},
      {101, {}}, {102, {}}, {-102, {}}, {103, {}}, {104, {}}, {105, {}}, {106, {}}, {107, {}},
      {108, {}}, {112, {}}, {113, {}}, {114, {}}};
  const Cw_Phase ph = Test_Phase();
  Cw_Reflection r;
  r.h = 3;
  r.k = -2;
  r.l = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ModS " << c.mods);
    Microstructure_Models m;
    m.Shift.ModS = c.mods;
    m.Shift.Uni = 0;
    m.Shift.Lambda = {1.54056f, 1.54439f};
    m.Shift.Shift1 = 0.2f;
    m.Shift.Shift_Axis_Vector = {0.0f, 1.0f, 1.0f};
    m.Shift.Shift_Axis_Length2 = 0.052f + 0.11f + 0.004f;
    m.Shift.Conditions = c.conditions;
    for (std::size_t i = 0; i < 21; ++i) m.Shift.T[i] = 0.01f * static_cast<float>(i + 1);
    const Cw_Microstructure mi = Reflection_Microstructure(m, true, ph, r, 1.54056f, 0.7f);
    ASSERT_NE(mi.dT, 0.0f);
    int driven = 0;
    for (std::size_t i = 0; i < mi.ddT.size(); ++i) {
      const double e = 0.1;   // the shift is linear in its coefficients
      const double num = (Shift_With(m, i, e, ph, r) - Shift_With(m, i, -e, ph, r)) / (2 * e);
      EXPECT_NEAR(mi.ddT[i], num, 1e-3 * std::abs(num) + 1e-5) << "term " << i;
      if (mi.ddT[i] != 0.0f) ++driven;
    }
    EXPECT_GT(driven, 0);
  }

  // No shift model: nothing, whatever the coefficients.
  Microstructure_Models m;
  m.Shift.ModS = 105;
  m.Shift.T.fill(1.0f);
  const Cw_Microstructure none = Reflection_Microstructure(m, false, ph, r, 1.54056f, 0.0f);
  EXPECT_EQ(none.dT, 0.0f);
  for (float d : none.ddT) EXPECT_EQ(d, 0.0f);
}

TEST(Cycle_Microstructure, UnreachableReflectionGetsNoTerms) {
  const Cw_Phase ph = Test_Phase();
  Microstructure_Models m;
  m.Strain.Str = 1;
  m.Strain.Strain_Model = 13;
  m.Strain.P[0] = 1.0f;
  m.Shift.ModS = 103;
  m.Shift.T.fill(1.0f);
  Cw_Reflection r;
  r.h = 12;
  r.k = 0;
  r.l = 0;   // 1/d^2 = 6.8: sin^2(theta) > 1 at 1.54 A
  const Cw_Microstructure mi = Reflection_Microstructure(m, true, ph, r, 1.54056f, 0.0f);
  EXPECT_EQ(mi.S, 0.0f);
  EXPECT_EQ(mi.dT, 0.0f);
  r.h = 2;
  EXPECT_GT(Reflection_Microstructure(m, true, ph, r, 1.54056f, 0.0f).S, 0.0f);
}

TEST(Cycle_Microstructure, SatelliteTakesItsPropagationVectorIntoTheModels) {
  Cw_Phase ph = Test_Phase();
  ph.Kvec.push_back({Refined_Term{0.5f, 0, 1}, Refined_Term{0.0f, 0, 1}, Refined_Term{0.0f, 0, 1}});
  Microstructure_Models m;
  m.Strain.Str = 1;
  m.Strain.Strain_Model = 13;   // m3m: h^4 + k^4 + l^4
  m.Strain.P[0] = 1.0f;
  m.Size.Size_Model = 8;        // satellites only
  m.Size.Q[0] = 0.1f;
  m.Size.Lambda = {1.54056f, 1.54056f};
  Cw_Reflection main_r;
  main_r.h = 1;
  main_r.k = 1;
  main_r.l = 0;
  Cw_Reflection sat = main_r;
  sat.Kvec = 1;
  const Cw_Microstructure a = Reflection_Microstructure(m, false, ph, main_r, 1.54056f, 0.0f);
  const Cw_Microstructure b = Reflection_Microstructure(m, false, ph, sat, 1.54056f, 0.0f);
  EXPECT_EQ(a.FS, 0.0f);
  EXPECT_NEAR(b.FS, 0.036475625 * 1.54056 * 0.1, 1e-7);
  EXPECT_NEAR(b.dFS[0], 0.036475625 * 1.54056, 1e-7);
  // 1.5 1 0: DST^2 = c0 (1.5^4 + 1) / M^2 with M of the shifted vector.
  const double M = 0.047 * 2.25 + 0.052 + 0.003 * 1.5;
  EXPECT_NEAR(b.S, 1.8203743e-4 * (1.5 * 1.5 * 1.5 * 1.5 + 1) / (M * M), 1e-4 * b.S);
  EXPECT_NEAR(b.dS[0], b.S, 1e-6 * b.S);
}

// In time of flight every reflection is reached, however short its d: the shift takes d as its
// abscissa term (the pattern's nominal wavelength of 1 would leave a reflection of d below
// 0.5 without any sample term).
TEST(Reflection_Microstructure, ShortReflectionsOfTimeOfFlightGetTheirShift) {
  Microstructure_Models m;
  m.Shift.ModS = -2;
  m.Shift.Conditions = {{0, 0, 0, 1, 1}};   // every reflection
  m.Shift.T[0] = 0.3f;
  m.Shift.Uni = 1;
  m.Shift.Dtt1 = 5000.0f;
  Cw_Phase ph;
  for (Cw_Slot c : {Cw_Slot::Cell_A, Cw_Slot::Cell_B, Cw_Slot::Cell_C}) ph[c].value = 1.0f;   // a = 1
  Cw_Reflection r;
  r.h = 3;   // d = 1/3
  const Cw_Microstructure mi = Reflection_Microstructure(m, true, ph, r, 1.0f, 0.0f);
  EXPECT_NEAR(mi.dT, -0.01 * (1.0 / 3.0) * 5000.0 / 9.0 * 0.3, 1e-4);
  // In 2theta the same reflection is beyond the wavelength and gets nothing.
  m.Shift.Uni = 0;
  EXPECT_EQ(Reflection_Microstructure(m, true, ph, r, 1.0f, 0.0f).dT, 0.0f);
}

}  // namespace
}  // namespace rivano
