/*
 * Builds noise-free dispersive patterns from known parameter values, starts the refinement from
 * wrong ones and checks that the cycle loop brings them back. The parameter vector is the shared
 * state: the pattern is refilled from it before a calculation, and the solved shifts are added to
 * it afterwards. Setup has to come first, because it makes the reflections, the grid and the
 * observations and then leaves the vector at the perturbed start. The remaining tests cover a
 * frozen intensity factor, threading, and two conditions that are reported through the message
 * sink.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

// A cubic phase (a = 4.2) measured without noise on a time-of-flight bank (back-to-back
// exponentials, or the crossover shape) or an energy-dispersive detector (TCH pseudo-Voigt);
// refined: scale, B_iso, the cell coefficient, one width, the zero and one shape value. The
// start has the cell long (by 0.1 % for time of flight, about a peak width at the longest
// times; by 0.3 % for energy) and the others off.
enum { kScale = 1, kBiso, kCell, kWidth, kZero, kShape, kNpar = 6 };
// With a cubic cell 1/d^2 = n kA, where n = h^2 + k^2 + l^2; kA is 0.056689 here.
constexpr double kA = 1.0 / (4.2 * 4.2);

struct Refinement {
  int uni = 1;
  int npr = 9;
  // Indexed by parameter number, so element 0 is only a placeholder.
  std::vector<double> v = std::vector<double>(kNpar + 1, 0.0);
  std::vector<Cycle_Pattern> patterns{1};
  Capture_Sink sink;
  bool frozen = false;
  // Mutable because the closure that fills it is made in the const Fill. The insertion takes no
  // lock, so frozen runs keep to one thread.
  mutable std::map<int, float> frozen_factor;

  // Replaces the phases and pattern constants wholesale, so a change made to them from outside
  // lasts only until the next call. The factor closure keeps a pointer to this object, which must
  // therefore stay in place while the pattern is in use.
  void Fill(Cycle_Pattern& p) const {
    auto r = [this](int k) { return Refined_Term{static_cast<float>(v[static_cast<std::size_t>(k)]), k, 1.0f}; };
    p.Uni = uni;
    if (uni == 1) {
      Tof_Phase ph;
      ph.Npr = npr;
      ph[Tof_Slot::Scale] = r(kScale);
      // Three slots carry one parameter number, which keeps the cell cubic while it refines.
      for (Tof_Slot s : {Tof_Slot::Cell_A, Tof_Slot::Cell_B, Tof_Slot::Cell_C}) ph[s] = r(kCell);
      ph[Tof_Slot::Sig1] = r(kWidth);
      ph[Tof_Slot::Sig0].value = 4.0f;
      ph[Tof_Slot::Gam1].value = 1.0f;
      if (npr == 9) {
        ph[Tof_Slot::Alph0] = r(kShape);
        ph[Tof_Slot::Alph1].value = 0.1f;
        ph[Tof_Slot::Beta0].value = 0.03f;
        ph[Tof_Slot::Beta1].value = 0.004f;
      } else {
        ph[Tof_Slot::Alph0] = r(kShape);
        ph[Tof_Slot::Alph1].value = 3.0f;
        ph[Tof_Slot::Alph0t].value = 12.0f;
        ph[Tof_Slot::Alph1t].value = 2.0f;
        ph[Tof_Slot::Beta0].value = 30.0f;
        ph[Tof_Slot::Beta1].value = 4.0f;
        ph[Tof_Slot::Beta0t].value = 40.0f;
        ph[Tof_Slot::Beta1t].value = 5.0f;
      }
      p.Tof_Phases = {ph};
      p.Tof = Tof_Pattern{};
      p.Tof.Zero = r(kZero);
      p.Tof.Dtt1.value = 6000.0f;
      p.Tof.Dtt2.value = -1.5f;
      p.Tof.Ztherm.value = 2.0f;
      p.Tof.Dtt1t.value = 6010.0f;
      p.Tof.Dtt2t.value = 6.0f;
      p.Tof.Xcross.value = 0.6f;
      p.Tof.Wcross.value = 5.0f;
      p.Tof.Wdt = 8.0f;
    } else {
      Energy_Phase ph;
      ph.Npr = 7;
      ph[Energy_Slot::Scale] = r(kScale);
      for (Energy_Slot s : {Energy_Slot::Cell_A, Energy_Slot::Cell_B, Energy_Slot::Cell_C}) ph[s] = r(kCell);
      ph[Energy_Slot::W] = r(kWidth);
      ph[Energy_Slot::U].value = 1.0e-5f;
      ph[Energy_Slot::X] = r(kShape);
      p.Energy_Phases = {ph};
      p.Energy = Energy_Pattern{};
      p.Energy.Zero = r(kZero);
      p.Energy.StE1.value = 60.0f;
      p.Energy.Wdt = 10.0f;
    }
    // Copied into the closure: a new B reaches the intensities only through another Fill.
    const double b = v[kBiso];
    p.Intensity = [b](int, const Cw_Reflection&, float s2, std::vector<std::pair<int, float>>& dI) {
      // F2 = 1000 exp(-2 B s2), and the pair pushed is its derivative by B. For B = 0.8 and s2 =
      // 0.1, F2 is 852.1 and the derivative -170.4.
      const float F2 = 1000.0f * std::exp(-2.0f * static_cast<float>(b) * s2);
      dI.push_back({kBiso, -2.0f * s2 * F2});
      return F2;
    };
    // The time-of-flight Lorentz factor at the current d (or, frozen, at the first d met).
    p.Tof_Factor = [this](const Tof_Reflection& rf, float d) {
      if (uni != 1) return rf.Multiplicity;
      const float f = rf.Multiplicity * d * d * d * d;
      if (!frozen) return f;
      // Indices stay in single digits, so the key is unique: 2 1 0 gives 20100. emplace leaves an
      // existing entry alone, hence the first factor is the one returned from then on.
      const int key = rf.h * 10000 + rf.k * 100 + rf.l;
      return frozen_factor.emplace(key, f).first->second;
    };
  }

  // Calculates the observations at the true values, then moves v to the start. The pattern itself
  // still holds the true values until the next Fill.
  void Setup(int u, int shape, double f = 1.001) {
    uni = u;
    npr = shape;
    Cycle_Pattern& p = patterns[0];
    // Counts the index triples for each n. Reflections of equal n share d and intensity in this
    // model, so they merge into one: n = 9 holds 6 of type 3 0 0 and 24 of type 2 2 1, listed as 2
    // 2 1 with multiplicity 30.
    std::map<int, int> mult;
    for (int h = -7; h <= 7; ++h)
      for (int k = -7; k <= 7; ++k)
        for (int l = -7; l <= 7; ++l)
          if (h * h + k * k + l * l > 0) ++mult[h * h + k * k + l * l];
    // The map runs by growing n and so by falling d, which lets the loop stop at the first short
    // one. The limit of 0.75 means n up to 31, well inside the index range counted above.
    for (const auto& [n, m] : mult) {
      const double d = 1.0 / std::sqrt(n * kA);
      if (d < 0.75) break;
      Tof_Reflection r;
      for (r.h = 0; r.h * r.h <= n; ++r.h)
        for (r.k = 0; r.k <= r.h; ++r.k)
          for (r.l = 0; r.l <= r.k; ++r.l)
            if (r.h * r.h + r.k * r.k + r.l * r.l == n) goto found;
      continue;
    found:
      r.Multiplicity = static_cast<float>(m);
      p.Tof_Refl.push_back(r);
    }
    const float x0 = uni == 1 ? 4800.0f : 22.0f, step = uni == 1 ? 2.0f : 0.01f;
    const float x1 = uni == 1 ? 15500.0f : 78.0f;
    for (float x = x0; x <= x1; x += step) p.x.push_back(x);
    p.Windows.Thmin = x0;
    p.Windows.Step = step;
    v = {0, 1.0, 0.8, kA, uni == 1 ? 40.0 : 0.02, uni == 1 ? 3.0 : 0.01, uni == 1 ? (npr == 9 ? 0.02 : 8.0) : 1.0e-3};
    Fill(p);
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    p.bk.assign(p.x.size(), 10.0f);
    p.y.resize(p.x.size());
    p.var.resize(p.x.size());
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      p.y[i] = p.yc[i] + 10.0f;
      // The background of 10 keeps the variance above zero where no peak contributes.
      p.var[i] = p.y[i];
    }
    // Dividing by f^2 lengthens the cell by f: 1.001 turns 0.056689 into 0.056576, an edge of
    // 4.2042.
    v = {0, 0.8, 0.4, kA / (f * f), uni == 1 ? 50.0 : 0.025, uni == 1 ? 0.0 : 0.0,
         uni == 1 ? (npr == 9 ? 0.03 : 9.0) : 1.5e-3};
  }

  Cycle_Outcome Run(int threads = 1) {
    Set_Message_Sink(&sink);
    Cycle_Model m;
    m.npar = kNpar;
    m.NCY = 30;
    m.Eps = 0.01f;
    m.Threads = threads;
    m.Listing_Unit = 0;
    m.NAMPAR = {"Scale", "Biso", "Cell_A", "Width", "Zero", "Shape"};
    m.Patterns = &patterns;
    // The loop works on the patterns in place; Prepare carries v into them and Write_Cycle_Results
    // carries the shifts back into v.
    m.Prepare = [this](int) { Fill(patterns[0]); };
    m.Write_Cycle_Results = [this](int, int, const Normal_Equations& ne) {
      // VX counts from 0, parameters from 1.
      for (int k = 1; k <= kNpar; ++k) v[static_cast<std::size_t>(k)] += ne.VX[static_cast<std::size_t>(k - 1)];
    };
    Cycle_Outcome out = Run_Cycle_Loop(m);
    Set_Message_Sink(nullptr);
    return out;
  }
};

// truth has to repeat the values Setup generates the data with; both arrays are indexed by
// parameter number.
struct Case {
  const char* name;
  int uni, npr;
  double cell_factor;
  std::array<double, kNpar + 1> truth;
  std::array<double, kNpar + 1> tol;
};

// The instantiation prefix keeps these cases in a suite of their own, so the plain tests below can
// reuse the name.
class DispersiveCycle : public ::testing::TestWithParam<Case> {};

TEST_P(DispersiveCycle, PerturbedCellRefinesBackToTheTrueValues) {
  const Case& c = GetParam();
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(c.uni, c.npr, c.cell_factor);
  // These look at the calculation Setup made, so an unusable pattern stops the test before
  // refining.
  ASSERT_EQ(r.patterns[0].Table.Status, 0);
  ASSERT_GT(r.patterns[0].Npts_Bragg, 1000);
  const Cycle_Outcome out = r.Run();
  EXPECT_EQ(out.Abnormal_End, 0);
  EXPECT_TRUE(out.Converged);
  for (int k = 1; k <= kNpar; ++k)
    EXPECT_NEAR(r.v[static_cast<std::size_t>(k)], c.truth[static_cast<std::size_t>(k)], c.tol[static_cast<std::size_t>(k)])
        << c.name << " parameter " << k;
}

// The cell tolerance of 1e-8 compares with a starting error of about 1.1e-4 for the factor 1.001.
// The names become test names and must be unique, of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DispersiveCycle,
    ::testing::Values(Case{"back_to_back", 1, 9, 1.001, {0, 1.0, 0.8, kA, 40.0, 3.0, 0.02}, {0, 2e-4, 2e-3, 1e-8, 0.05, 0.01, 1e-4}},
                      Case{"crossover", 1, 10, 1.001, {0, 1.0, 0.8, kA, 40.0, 3.0, 8.0}, {0, 2e-4, 2e-3, 1e-8, 0.05, 0.01, 0.02}},
                      Case{"energy", 2, 7, 1.003, {0, 1.0, 0.8, kA, 0.02, 0.01, 1.0e-3}, {0, 2e-4, 2e-3, 1e-8, 1e-5, 1e-4, 1e-5}}),
    [](const auto& info) { return std::string(info.param.name); });

// The intensity factor kept from the starting d leaves the scale off: it must follow the
// cell every cycle.
TEST(DispersiveCycle, FrozenTimeOfFlightFactorLeavesTheScaleOff) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(1, 9);
  // Set after Setup, so the data use the live factor and the first d stored is that of the long
  // cell. Its d^4 is 0.4 % too large, which pulls the scale to about 0.996, beyond the 0.002 asked
  // for.
  r.frozen = true;
  r.Run();
  EXPECT_GT(std::abs(r.v[kScale] - 1.0), 10 * 2e-4) << r.v[kScale];
}

TEST(DispersiveCycle, ThreadedTimeOfFlightCycleIsBitwiseTheSameAsOneThread) {
  Reset_Peak_Shapes();
  Refinement a, b;
  a.Setup(1, 9);
  b.Setup(1, 9);
  a.Run(1);
  b.Run(6);
  // Exact equality: even a different order of summation between threads could show here.
  for (int k = 1; k <= kNpar; ++k) EXPECT_EQ(a.v[static_cast<std::size_t>(k)], b.v[static_cast<std::size_t>(k)]) << k;
}

TEST(DispersiveCycle, ReflectionsWithoutProfileOrIntensityAreReported) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(1, 9);
  r.Fill(r.patterns[0]);
  // Comes after Fill, which would replace the phase. The pattern is calculated directly for the
  // same reason, as Run would fill it again.
  r.patterns[0].Tof_Phases[0].Jbt = 7;
  Set_Message_Sink(&r.sink);
  Calc_Pattern_Cycle(r.patterns[0], 0, true, false, nullptr, 1, 0);
  Set_Message_Sink(nullptr);
  EXPECT_EQ(r.patterns[0].No_Structure_Factor, static_cast<int>(r.patterns[0].Tof_Refl.size()));
  for (float y : r.patterns[0].yc) EXPECT_EQ(y, 0.0f);
  ASSERT_FALSE(r.sink.lines.empty());
  EXPECT_NE(r.sink.lines.back().find("reflections left without profile or intensity in pattern:"), std::string::npos);
}

// Fewer points with reflections than parameters per pattern: the Chi2 has no degrees of
// freedom; the cycle says so and keeps a finite, positive Chi2.
TEST(DispersiveCycle, NoDegreesOfFreedomIsReported) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(2, 7);
  Cycle_Pattern& p = r.patterns[0];
  // Keep five points on the flank of the first peak.
  const float t = Energy_Peak_Position(p.Energy_Peaks[0], p.Energy);
  // Finds the first grid point at or above the peak position, which relies on that peak lying
  // within the grid.
  std::size_t i0 = 0;
  while (p.x[i0] < t) ++i0;
  p.x = std::vector<float>(p.x.begin() + static_cast<long>(i0), p.x.begin() + static_cast<long>(i0 + 5));
  p.y = std::vector<float>(p.y.begin() + static_cast<long>(i0), p.y.begin() + static_cast<long>(i0 + 5));
  p.var = p.y;
  p.bk.assign(5, 10.0f);
  p.Windows.Thmin = p.x[0];
  // The table was built for the full grid and its point indices no longer apply to the five points
  // kept.
  p.Table = {};
  Set_Message_Sink(&r.sink);
  // No Write_Cycle_Results is given, so v stays at the start values.
  Cycle_Model m;
  m.npar = kNpar;
  m.NCY = 1;
  m.Listing_Unit = 0;
  m.Patterns = &r.patterns;
  m.Prepare = [&r](int) { r.Fill(r.patterns[0]); };
  const Cycle_Outcome out = Run_Cycle_Loop(m);
  Set_Message_Sink(nullptr);
  // Five points against six parameters leave -1 degrees of freedom.
  EXPECT_EQ(p.Npts_Bragg, 5);
  EXPECT_TRUE(std::isfinite(out.Chi2_Current));
  EXPECT_GT(out.Chi2_Current, 0.0f);
  bool reported = false;
  for (const auto& l : r.sink.lines) reported |= l.find("no degrees of freedom left in pattern:") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace rivano
