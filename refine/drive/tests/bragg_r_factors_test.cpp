#include "refine/lsq/bragg_r_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

constexpr float kPi = 3.14159265f;

// Unit-area Gaussian and pseudo-Voigt of FWHM H at distance d.
float Gauss(float d, float H) { return 0.93943727f / H * std::exp(-2.7725887f * d * d / (H * H)); }
float Pseudo_Voigt(float d, float H, float eta) {
  return eta * 2.0f / (kPi * H) / (1.0f + 4.0f * d * d / (H * H)) + (1.0f - eta) * Gauss(d, H);
}

struct Peak {
  int phase;
  float pos, H, Q, FF;
  float true_factor = 1.0f;   // the observed intensity is true_factor x the calculated
  int h = 1, k = 0, l = 0, comp = 0, ihkl = 0;
};

// A 2theta pattern from 20 to 40 degrees, background 50, observed = background + the peaks
// with their true intensities, calculated = the peaks with their current intensities.
// Phase 1: Gaussian; phase 2: pseudo-Voigt with eta 0.3.
struct Fixture {
  std::vector<Rf_Pattern> patterns{1};
  Rf_Run run;
  Capture_Sink sink;

  explicit Fixture(const std::vector<Peak>& peaks, int jbt2 = 0) {
    Reset_Peak_Shapes();
    Rf_Pattern& p = patterns[0];
    p.Number = 1;
    p.Wdt = 8.0f;
    p.X0 = 20.0f;
    p.Step = 0.02f;
    for (int i = 0; i <= 1000; ++i) p.TXV.push_back(20.0f + 0.02f * static_cast<float>(i));
    const std::size_t n = p.TXV.size();
    p.BK.assign(n, 50.0f);
    p.YC.assign(n, 0.0f);
    p.Y.assign(n, 50.0f);
    p.MaxREFLX = 100;
    p.KR.assign(n, 1 + 100 * 1);
    p.Phases.resize(2);
    for (auto& ph : p.Phases) {
      ph.In_Pattern = true;
      ph.Scale = 2.0f;
    }
    p.Phases[0].Npr = 0;
    p.Phases[1].Npr = 5;
    p.Phases[1].S0 = 0.3f;
    p.Phases[1].Jbt = jbt2;
    for (const Peak& pk : peaks) {
      Rf_Reflection r;
      r.IREFS = Encode_Irefs(pk.phase, pk.comp, pk.h, pk.k, pk.l);
      r.REFS = {pk.H, pk.pos, pk.Q, 0, 0, 0};
      r.FF = pk.FF;
      r.IHKL = pk.ihkl;
      p.Refl.push_back(r);
      const float K = 2.0f * pk.Q * pk.FF;
      for (std::size_t i = 0; i < n; ++i) {
        const float d = p.TXV[i] - pk.pos;
        if (std::abs(d) > 8.0f * pk.H) continue;
        const float P = pk.phase == 1 ? Gauss(d, pk.H) : Pseudo_Voigt(d, pk.H, 0.3f);
        p.YC[i] += K * P;
        p.Y[i] += pk.true_factor * K * P;
      }
    }
    for (float y : p.Y) p.Ymax_Obs = std::max(p.Ymax_Obs, y);
    run.Patterns = &patterns;
    run.Listing_Unit = 0;
  }
  bool Run(bool listing = false) {
    Set_Message_Sink(&sink);
    const bool ok = Calc_Bragg_R_Factors(run, listing, 7);
    Set_Message_Sink(nullptr);
    return ok;
  }
  Rf_Pattern& P() { return patterns[0]; }
};

TEST(Bragg_R_Factors, IrefsCodeRoundTrip) {
  for (int ph = 1; ph <= 16; ++ph)
    for (int comp : {0, 2, 7}) {
      const int code = Encode_Irefs(ph, comp, -7, 127, -128);
      int p = 0, c = 0;
      std::array<int, 3> hkl{};
      Decode_Irefs(code, p, c, hkl);
      EXPECT_EQ(p, ph);
      EXPECT_EQ(c, comp);
      EXPECT_EQ(hkl, (std::array<int, 3>{-7, 127, -128}));
    }
}

// Isolated peaks: the partition gives each reflection exactly its observed share, so the
// factors follow from the true/calculated ratios; a perfect fit gives 0.
TEST(Bragg_R_Factors, PartitionOfIsolatedPeaks) {
  Fixture f({{1, 24.0f, 0.12f, 3.0f, 100.0f},
             {1, 29.0f, 0.15f, 2.0f, 80.0f, 1.2f},
             {1, 34.0f, 0.18f, 1.5f, 60.0f},
             {2, 26.5f, 0.14f, 2.0f, 50.0f}});
  ASSERT_TRUE(f.Run());
  const float K1 = 2 * 3 * 100.0f, K2 = 2 * 2 * 80.0f, K3 = 2 * 1.5f * 60.0f;
  EXPECT_NEAR(f.P().Phases[0].R_Bragg, 100.0f * 0.2f * K2 / (K1 + 1.2f * K2 + K3), 2e-3f);
  EXPECT_NEAR(f.P().Phases[1].R_Bragg, 0.0f, 1e-3f);
  // Screen: pattern line, then per phase the Bragg and RF factors.
  ASSERT_GE(f.sink.lines.size(), 7u);
  EXPECT_EQ(f.sink.lines[0], " => ---------> Pattern#  1");
  EXPECT_EQ(f.sink.lines[1], " => Phase:  1");
  const float F1 = std::sqrt(100.0f), F2 = std::sqrt(80.0f), F3 = std::sqrt(60.0f);
  const float RF = 100.0f * (std::sqrt(1.2f) - 1.0f) * F2 / (F1 + std::sqrt(1.2f) * F2 + F3);
  float rf_shown = 0;
  ASSERT_EQ(std::sscanf(f.sink.lines[3].c_str(), " =>    RF-factor     :%f", &rf_shown), 1) << f.sink.lines[3];
  EXPECT_NEAR(rf_shown, RF, 2e-3f * RF + 1e-3f);
  // The same pattern on an uneven abscissa (the points found by search) gives the same.
  Fixture g({{1, 24.0f, 0.12f, 3.0f, 100.0f}, {1, 29.0f, 0.15f, 2.0f, 80.0f, 1.2f}, {1, 34.0f, 0.18f, 1.5f, 60.0f}});
  g.P().Constant_Step = false;
  g.Run();
  EXPECT_NEAR(g.P().Phases[0].R_Bragg, f.P().Phases[0].R_Bragg, 1e-4f);
}

TEST(Bragg_R_Factors, ListingLinesAndMagneticPhase) {
  const char* path = "bragg_r_listing.out";
  ASSERT_EQ(units::Open(91, path, units::Open_Options{"replace", "write"}), 0);
  Fixture f({{1, 24.0f, 0.12f, 3.0f, 100.0f}, {2, 30.0f, 0.12f, 3.0f, 100.0f, 1.1f}}, /*jbt2=*/-5);
  f.run.Listing_Unit = 91;
  ASSERT_TRUE(f.Run(true));
  units::Close(91);
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  EXPECT_NE(text.find("\n => ---------> Pattern#  1\n => (R-factors of the model this cycle started from, before its shifts)\n => Phase:  1\n =>    Bragg R-factor:"), std::string::npos) << text;
  EXPECT_NE(text.find(" => Phase:  2\n => Magnetic R-factor:"), std::string::npos) << text;
  EXPECT_EQ(text.find("RF-factor", text.find(" => Phase:  2")), std::string::npos) << text;
  std::remove(path);
  // The magnetic factor is the stored Bragg factor: 100 x 0.1 / 1.1.
  EXPECT_NEAR(f.P().Phases[1].R_Bragg, 100.0f * 0.1f / 1.1f, 2e-3f);
}

// Le Bail update of a constant-scale profile-matching phase: each intensity becomes its
// observed share; a component-2 reflection takes the intensity just given to the nearest
// earlier reflection with the same indices and IHKL; a peak out of range keeps its own.
TEST(Bragg_R_Factors, LeBailUpdate) {
  std::vector<Peak> peaks = {{2, 24.0f, 0.12f, 1.0f, 100.0f, 1.5f, 1, 1, 0, 0, 3},
                             {2, 29.0f, 0.12f, 1.0f, 50.0f, 0.5f, 1, 1, 0, 2, 3},
                             {2, 34.0f, 0.12f, 1.0f, 40.0f, 2.0f, 2, 0, 0, 2, 0},
                             {2, 45.0f, 0.12f, 1.0f, 30.0f}};
  Fixture f(peaks, 2);
  ASSERT_TRUE(f.Run());
  const auto& r = f.P().Refl;
  EXPECT_NEAR(r[0].FF, 150.0f, 0.05f);
  EXPECT_EQ(r[1].FF, r[0].FF);              // inherits, does not take its own 0.5
  EXPECT_NEAR(r[2].FF, 80.0f, 0.05f);       // no earlier twin: its own ratio
  EXPECT_EQ(r[3].FF, 30.0f);                // wholly outside: ratio 1
  // Without the profile-matching code nothing is updated.
  Fixture g(peaks, 0);
  g.Run();
  EXPECT_EQ(g.P().Refl[0].FF, 100.0f);
}

TEST(Bragg_R_Factors, ExcludedRegionsAndVanishingProfile) {
  // The second peak's tail reaches into the region (29.5, 30): with the widening it is left
  // out of the sums, without it only a peak centred inside would be.
  std::vector<Peak> peaks = {{1, 24.0f, 0.12f, 3.0f, 100.0f}, {1, 29.2f, 0.12f, 2.0f, 80.0f, 1.5f}};
  Fixture f(peaks);
  f.P().Excluded = {{29.5f, 30.0f}};
  f.P().Widen = 1.0f;
  f.Run();
  EXPECT_NEAR(f.P().Phases[0].R_Bragg, 0.0f, 1e-3f);
  Fixture g(peaks);
  g.P().Excluded = {{29.5f, 30.0f}};
  g.Run();
  EXPECT_GT(g.P().Phases[0].R_Bragg, 10.0f);
  // Where the calculated profile vanishes the reflection takes its calculated share.
  Fixture h(peaks);
  std::fill(h.P().YC.begin(), h.P().YC.end(), 0.0f);
  h.Run();
  EXPECT_NEAR(h.P().Phases[0].R_Bragg, 0.0f, 1e-3f);
  // Points without reflections are passed over.
  Fixture e(peaks);
  std::fill(e.P().KR.begin(), e.P().KR.end(), 0);
  e.Run();
  EXPECT_NEAR(e.P().Phases[0].R_Bragg, 0.0f, 1e-4f);
}

// Guards: a peak at the last point (no successor abscissa), a zero intensity factor and a
// zero scale (no modulus: left out of the RF-factor with a warning), a phase without
// reflections.
TEST(Bragg_R_Factors, LastPointZeroFactorsAndEmptyPhase) {
  Fixture f({{1, 40.0f, 0.12f, 3.0f, 100.0f, 1.3f}, {1, 30.0f, 0.12f, 0.0f, 100.0f}});
  f.P().Phases[1].In_Pattern = true;
  ASSERT_TRUE(f.Run());
  EXPECT_TRUE(std::isfinite(f.P().Phases[0].R_Bragg));
  EXPECT_GT(f.P().Phases[0].R_Bragg, 0.0f);
  EXPECT_EQ(f.P().Phases[1].R_Bragg, 0.0f);
  bool warned = false, rf_finite = true;
  for (const auto& l : f.sink.lines) {
    warned |= l.find("zero scale or intensity factor in phase:  1") != std::string::npos;
    if (l.find("RF-factor") != std::string::npos) rf_finite &= l.find("NaN") == std::string::npos && l.find("*") == std::string::npos;
  }
  EXPECT_TRUE(warned);
  EXPECT_TRUE(rf_finite);
  Fixture z({{1, 30.0f, 0.12f, 3.0f, 100.0f}});
  z.P().Phases[0].Scale = 0.0f;
  ASSERT_TRUE(z.Run());
  EXPECT_EQ(z.P().Phases[0].R_Bragg, 0.0f);
}

TEST(Bragg_R_Factors, IntegratedIntensityPhasesAndPearsonStop) {
  Fixture f({{1, 24.0f, 0.12f, 3.0f, 100.0f}});
  std::vector<std::array<int, 4>> calls;
  f.run.Calc_Sc_R_Factors = [&](int a, int b, int c, int d) { calls.push_back({a, b, c, d}); };
  f.P().Phases[1].Irf = -4;
  f.Run();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::array<int, 4>{1, 2, 0, 7}));
  calls.clear();
  f.run.Cry = 4;
  f.P().Phases[1].In_Pattern = false;
  f.Run();
  EXPECT_EQ(calls.size(), 2u);

  Fixture p({{1, 24.0f, 0.12f, 3.0f, 100.0f}});
  p.P().Phases[0].Npr = 6;
  p.P().Phases[0].S0 = 0.5f;
  struct Stopped {};
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  Set_Message_Sink(&p.sink);
  EXPECT_THROW(Calc_Bragg_R_Factors(p.run, false, 0), Stopped);
  Set_Message_Sink(nullptr);
  osys::Set_Stop_Hook(nullptr);
  ASSERT_EQ(p.sink.boxes.size(), 1u);
  EXPECT_EQ(p.sink.boxes[0], " Pearson VII M-value unacceptable!");
  Reset_Peak_Shapes();
}

// A pattern of the cycles, through its record: the profile pass gives the calculated
// profile; an observed pattern 10 % stronger in one phase gives that phase's factor
// 100 x 0.1 / 1.1 and leaves the other at 0, with the asymmetry, the phase shifts and the
// pseudo-Voigt of the cycle's own profile.
TEST(Bragg_R_Factors, PatternOfTheCycles) {
  Reset_Peak_Shapes();
  Cycle_Pattern p;
  p.Pat.Lambda1 = 1.5406f;
  p.Pat.Wdt = 10.0f;
  p.Pat.AsyLim = 30.0f;
  p.Pat.Zero = {0.02f, 0, 1.0f};
  Cw_Phase a, b;
  a.Npr = 0;
  a[Cw_Slot::Scale] = {1.0f, 0, 1.0f};
  a[Cw_Slot::W] = {0.02f, 0, 1.0f};
  a[Cw_Slot::Asy1] = {0.05f, 0, 1.0f};
  for (Cw_Slot s : {Cw_Slot::Cell_A, Cw_Slot::Cell_B, Cw_Slot::Cell_C}) a[s] = {1.0f / 17.64f, 0, 1.0f};
  b = a;
  b.Npr = 5;
  b[Cw_Slot::Shape1] = {0.4f, 0, 1.0f};
  b[Cw_Slot::Asy1] = {0.0f, 0, 1.0f};
  b.Ph_Shift = true;
  b[Cw_Slot::Zero_ph] = {0.01f, 0, 1.0f};
  for (Cw_Slot s : {Cw_Slot::Cell_A, Cw_Slot::Cell_B, Cw_Slot::Cell_C}) b[s] = {1.0f / 20.25f, 0, 1.0f};
  p.Phases = {a, b};
  for (int ph = 1; ph <= 2; ++ph)
    for (auto [h, k, l] : {std::array<int, 3>{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}}) {
      Cw_Reflection r;
      r.Phase = ph;
      r.h = h;
      r.k = k;
      r.l = l;
      p.Refl.push_back(r);
    }
  p.Intensity = [](int, const Cw_Reflection& r, float, std::vector<std::pair<int, float>>&) {
    return 50.0f * r.Phase + 10.0f * (r.h * r.h + r.k * r.k + r.l * r.l);
  };
  for (float x = 15.0f; x <= 60.0f; x += 0.02f) p.x.push_back(x);
  p.Windows.Thmin = 15.0f;
  p.Windows.Step = 0.02f;
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  p.bk.assign(p.x.size(), 20.0f);
  p.y.resize(p.x.size());
  // The observed pattern: phase 2 alone, 10 % stronger, on top of the full calculation.
  Cycle_Pattern only2 = p;
  only2.Phases[0].Active = false;
  Calc_Pattern_Cycle(only2, 0, false, false, nullptr, 1, 0);
  for (std::size_t i = 0; i < p.x.size(); ++i) p.y[i] = p.yc[i] + 0.1f * only2.yc[i] + 20.0f;
  std::vector<Rf_Pattern> pats{Bragg_R_Pattern(p)};
  Rf_Run run;
  run.Patterns = &pats;
  run.Listing_Unit = 0;
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  ASSERT_TRUE(Calc_Bragg_R_Factors(run, false, 0));
  Set_Message_Sink(nullptr);
  EXPECT_NEAR(pats[0].Phases[0].R_Bragg, 0.0f, 0.05f);
  EXPECT_NEAR(pats[0].Phases[1].R_Bragg, 100.0f * 0.1f / 1.1f, 0.05f);
}

// The corrected position of each data kind: two overlapping peaks, one observed 20 %
// strong, so that the split of the counts depends on where each peak is placed. The
// factor with the zero and the calibration terms applied by the routine equals the factor
// of the same peaks stored at their corrected positions with no corrections.
TEST(Bragg_R_Factors, CorrectedPositionByDataKind) {
  struct Case {
    const char* what;
    int uni;
    float x0, step, pos1, pos2, H, d1, d2;
  };
  const Case cases[] = {
      {"2theta", 0, 20.0f, 0.01f, 25.0f, 25.15f, 0.1f, 0, 0},
      {"time of flight", 1, 4000.0f, 2.0f, 5000.0f, 5016.0f, 12.0f, 1.2f, 1.25f},
      {"energy", 2, 10.0f, 0.01f, 20.0f, 20.2f, 0.12f, 1.5f, 1.4f},
  };
  for (const Case& cs : cases) {
    auto run_case = [&cs](bool folded) {
      Reset_Peak_Shapes();
      std::vector<Rf_Pattern> pats(1);
      Rf_Pattern& p = pats[0];
      p.Uni = cs.uni;
      p.Wdt = 5.0f;
      p.X0 = cs.x0;
      p.Step = cs.step;
      const float zero = cs.uni == 0 ? 0.05f : (cs.uni == 1 ? 30.0f : 0.1f);
      const float sysin = 0.1f, c1 = cs.uni == 1 ? -12.0f : 0.3f, c2 = cs.uni == 1 ? 8.0f : 0.0f;
      if (!folded) {
        p.Zero = zero;
        p.SySin = sysin;
        p.Calib_1 = c1;
        p.Calib_2 = c2;
      }
      const int n = 1500;
      for (int i = 0; i < n; ++i) p.TXV.push_back(cs.x0 + cs.step * static_cast<float>(i));
      p.BK.assign(n, 10.0f);
      p.YC.assign(n, 0.0f);
      p.Y.assign(n, 10.0f);
      p.MaxREFLX = 10;
      p.KR.assign(n, 1 + 10 * 2);
      p.Phases.resize(1);
      p.Phases[0].In_Pattern = true;
      p.Phases[0].Npr = 0;
      p.Phases[0].Scale = 1.0f;
      const float pos[2] = {cs.pos1, cs.pos2}, d[2] = {cs.d1, cs.d2}, factor[2] = {1.2f, 1.0f};
      for (int j = 0; j < 2; ++j) {
        float M = pos[j] + zero;
        if (cs.uni == 0) M += sysin * std::sin(pos[j] / 57.29578f);
        if (cs.uni == 1) M += c1 * d[j] * d[j] + c2;
        if (cs.uni == 2) M += c1 / (d[j] * d[j]);
        Rf_Reflection r;
        r.IREFS = Encode_Irefs(1, 0, j + 1, 0, 0);
        r.REFS = {cs.H, folded ? M : pos[j], 1.0f, d[j], 0.0f, 0.0f};
        r.FF = 100.0f;
        p.Refl.push_back(r);
        for (int i = 0; i < n; ++i) {
          const float g = 100.0f * Gauss(p.TXV[static_cast<std::size_t>(i)] - M, cs.H);
          p.YC[static_cast<std::size_t>(i)] += g;
          p.Y[static_cast<std::size_t>(i)] += factor[j] * g;
        }
      }
      for (float y : p.Y) p.Ymax_Obs = std::max(p.Ymax_Obs, y);
      Rf_Run run;
      run.Patterns = &pats;
      run.Listing_Unit = 0;
      Capture_Sink sink;
      Set_Message_Sink(&sink);
      EXPECT_TRUE(Calc_Bragg_R_Factors(run, false, 0)) << cs.what;
      Set_Message_Sink(nullptr);
      return p.Phases[0].R_Bragg;
    };
    const float folded = run_case(true), corrected = run_case(false);
    EXPECT_GT(folded, 1.0f) << cs.what;
    EXPECT_NEAR(corrected, folded, 2e-3f * folded) << cs.what;
  }
}

}  // namespace
}  // namespace rivano
