#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/lsq/normal_equations.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

// A cubic phase (a = 4.2) measured from 15 to 82 degrees without noise; refined: scale,
// B_iso, the cell coefficient, W and the zero shift.
enum { kScale = 1, kBiso, kCell, kW, kZero, kNpar = 5 };
constexpr double kA = 1.0 / (4.2 * 4.2);

struct Refinement {
  std::vector<double> v = std::vector<double>(kNpar + 1, 0.0);
  std::vector<Cycle_Pattern> patterns{1};
  bool frozen_lp = false;                  // the intensity factor of the starting angles
  std::map<int, float> lp_cache;
  Capture_Sink sink;

  static float Lp(float s, float c, float tt) {
    const float c2 = std::cos(tt / 57.29578f);
    return (1.0f + c2 * c2) / (s * s * c);
  }

  void Fill(Cycle_Pattern& p) const {
    Cw_Phase ph;
    ph.Npr = 0;
    ph[Cw_Slot::Scale] = {static_cast<float>(v[kScale]), kScale, 1.0f};
    ph[Cw_Slot::W] = {static_cast<float>(v[kW]), kW, 1.0f};
    for (Cw_Slot s : {Cw_Slot::Cell_A, Cw_Slot::Cell_B, Cw_Slot::Cell_C})
      ph[s] = {static_cast<float>(v[kCell]), kCell, 1.0f};
    p.Phases = {ph};
    p.Pat.Lambda1 = 1.5406f;
    p.Pat.Wdt = 10.0f;
    p.Pat.Zero = {static_cast<float>(v[kZero]), kZero, 1.0f};
    const double b = v[kBiso];
    p.Intensity = [b](int, const Cw_Reflection&, float s2, std::vector<std::pair<int, float>>& dI) {
      const float F2 = 1000.0f * std::exp(-2.0f * static_cast<float>(b) * s2 - 10.0f * s2);
      dI.push_back({kBiso, -2.0f * s2 * F2});
      return F2;
    };
  }

  void Setup(bool frozen) {
    frozen_lp = frozen;
    Cycle_Pattern& p = patterns[0];
    std::map<int, int> mult;
    for (int h = -6; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l)
          if (h * h + k * k + l * l > 0) ++mult[h * h + k * k + l * l];
    for (const auto& [n, m] : mult) {
      const double s = std::sqrt(n * kA) * 1.5406 / 2;
      if (s >= std::sin(41.0 / 57.29578)) break;
      int h = 0, k = 0, l = 0;
      for (h = 0; h * h <= n; ++h)
        for (k = 0; k <= h; ++k)
          for (l = 0; l <= k; ++l)
            if (h * h + k * k + l * l == n) goto found;
      continue;
    found:
      Cw_Reflection r;
      r.h = h;
      r.k = k;
      r.l = l;
      r.Multiplicity = static_cast<float>(m);
      p.Refl.push_back(r);
    }
    p.Angle_Factor = [this](const Cw_Reflection& r, float s, float c, float tt) {
      if (!frozen_lp) return Lp(s, c, tt);
      const int key = r.h * 10000 + r.k * 100 + r.l;
      auto it = lp_cache.find(key);
      if (it == lp_cache.end()) it = lp_cache.emplace(key, Lp(s, c, tt)).first;
      return it->second;
    };
    for (float x = 15.0f; x <= 82.0f; x += 0.02f) p.x.push_back(x);
    p.Windows.Thmin = 15.0f;
    p.Windows.Step = 0.02f;
    // The observed pattern from the true values.
    v = {0, 1.0, 0.8, kA, 0.09, 0.0};
    Fill(p);
    const bool f = frozen_lp;
    frozen_lp = false;
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    frozen_lp = f;
    p.bk.assign(p.x.size(), 10.0f);
    p.y.resize(p.x.size());
    p.var.resize(p.x.size());
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      p.y[i] = p.yc[i] + 10.0f;
      p.var[i] = p.y[i];
    }
    // Start: the cell 0.3 % long, the others off.
    v = {0, 0.8, 0.4, kA / (1.003 * 1.003), 0.1, 0.005};
  }

  // The cycles of the refinement on its patterns, each filled from the values before a cycle.
  Cycle_Model Model(int threads) {
    Cycle_Model m;
    m.npar = kNpar;
    m.NCY = 20;
    m.Eps = 0.01f;
    m.Threads = threads;
    m.Listing_Unit = 0;
    m.NPATT = static_cast<int>(patterns.size());
    m.NAMPAR = {"Scale", "Biso", "Cell_A", "W", "Zero"};
    m.Patterns = &patterns;
    m.Prepare = [this](int) {
      for (Cycle_Pattern& p : patterns) Fill(p);
    };
    return m;
  }

  Cycle_Outcome Run(int threads = 1, std::function<void(int&)> between = nullptr) {
    Set_Message_Sink(&sink);
    Cycle_Model m = Model(threads);
    m.Write_Cycle_Results = [this](int, int, const Normal_Equations& ne) {
      for (int k = 1; k <= kNpar; ++k) v[static_cast<std::size_t>(k)] += ne.VX[static_cast<std::size_t>(k - 1)];
    };
    m.Between_Cycles = std::move(between);
    Cycle_Outcome out = Run_Cycle_Loop(m);
    Set_Message_Sink(nullptr);
    return out;
  }
};

TEST(CycleDriver, FinishRequestEndsTheCyclesNormally) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(false);
  int calls = 0;
  const Cycle_Outcome out = r.Run(1, [&](int& cycle) {
    ++calls;
    if (cycle == 2) cycle = 21;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(out.Abnormal_End, 0);
  EXPECT_FALSE(out.Converged);
  EXPECT_EQ(out.Cycle_No, 2);
  EXPECT_EQ(out.Cycles_Run, 2);
  bool forced = false, proceeds = false;
  for (const auto& l : r.sink.lines) {
    forced = forced || l == " =>  Termination forced by user at cycle   2";
    proceeds = proceeds || l == " =>  The program proceeds with final calculations";
  }
  EXPECT_TRUE(forced);
  EXPECT_TRUE(proceeds);
}

// A report that takes the scale a hundred times up at every cycle, with no step control to undo
// it: the second cycle's weighted sum over all points is far beyond 5000 times the first's, and
// the cycles stop there, saying both as Chi2 over all points (the basis of every other line that
// compares sums), not the Chi2 of the points with Bragg contributions.
TEST(CycleDriver, DivergenceIsJudgedOverAllPoints) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(false);
  Set_Message_Sink(&r.sink);
  Cycle_Model m = r.Model(1);
  m.Write_Cycle_Results = [&r](int, int, const Normal_Equations&) { r.v[kScale] *= 100.0; };
  const Cycle_Outcome out = Run_Cycle_Loop(m);
  Set_Message_Sink(nullptr);
  EXPECT_EQ(out.Abnormal_End, 1);
  EXPECT_EQ(out.Cycles_Run, 2);
  ASSERT_FALSE(out.Objective_History.empty());
  const float first = All_Points_Chi2(out.Objective_History.front().Value, r.patterns, kNpar, 1);
  EXPECT_NE(out.Stop_Reason.find("unrecoverable divergence (Chi2 over all points"), std::string::npos) << out.Stop_Reason;
  const std::size_t at = out.Stop_Reason.find("that of cycle 1,");
  ASSERT_NE(at, std::string::npos) << out.Stop_Reason;
  EXPECT_NEAR(std::stod(out.Stop_Reason.substr(at + 16)), first, 1.0e-4 * first) << out.Stop_Reason;
  EXPECT_GT(std::abs(out.Chi2_Initial - first), 1.0e-3 * first) << "the Bragg points' Chi2 is another";
}

TEST(CycleDriver, PerturbedCellRefinesBackToTheTrueScaleAndDisplacement) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(false);
  const Cycle_Outcome out = r.Run();
  EXPECT_EQ(out.Abnormal_End, 0);
  EXPECT_TRUE(out.Converged);
  // Convergence sets the cycle number to NCY; the count of cycles run stays apart.
  EXPECT_GT(out.Cycles_Run, 1);
  EXPECT_LT(out.Cycles_Run, out.Cycle_No);
  EXPECT_NEAR(r.v[kScale], 1.0, 2e-4);
  EXPECT_NEAR(r.v[kBiso], 0.8, 2e-3);
  EXPECT_NEAR(r.v[kCell], kA, 1e-7);
  EXPECT_NEAR(r.v[kW], 0.09, 1e-5);
  EXPECT_NEAR(r.v[kZero], 0.0, 1e-4);
  // The intensity factor kept from the starting angles leaves the scale and B_iso off.
  Reset_Peak_Shapes();
  Refinement f;
  f.Setup(true);
  f.Run();
  EXPECT_GT(std::abs(f.v[kScale] - 1.0), 10 * 2e-4) << f.v[kScale];
  EXPECT_GT(std::abs(f.v[kBiso] - 0.8), 2e-3) << f.v[kBiso];
}

TEST(CycleDriver, ThreadedCycleIsBitwiseTheSameAsOneThread) {
  Reset_Peak_Shapes();
  Refinement a, b;
  a.Setup(false);
  b.Setup(false);
  a.Run(1);
  b.Run(6);
  for (int k = 1; k <= kNpar; ++k) EXPECT_EQ(a.v[static_cast<std::size_t>(k)], b.v[static_cast<std::size_t>(k)]) << k;
}

// Two patterns of the cubic phase, the second with twice the counting variances and its
// counts moved up and down by twice their deviation at alternate points (its reduced Chi2
// near 4), refined together with the weight factors g. The covariance that the last solution
// leaves, against the same equations formed again at the values it was solved at: for
// weights alike, bit for bit the inverse of the summed matrix scaled by the run's reduced
// Chi2; for unlike weights the spread of the estimate, H^-1 (sum_p g_p c_p H_p) H^-1 with H_p
// each pattern's part (its weight included) and c_p its own reduced Chi2 (at least 1), which
// differs from the scaled inverse by more than 10 %.
TEST(CycleDriver, CovarianceOfUnlikeWeightsIsTheSpreadOfTheEstimate) {
  for (const std::array<float, 2> g : {std::array<float, 2>{1.0f, 1.0f}, std::array<float, 2>{1.5f, 0.5f}}) {
    SCOPED_TRACE(g[0]);
    Reset_Peak_Shapes();
    Refinement r;
    r.Setup(false);
    r.patterns.push_back(r.patterns[0]);
    Cycle_Pattern& second = r.patterns[1];
    second.Number = 2;
    for (std::size_t i = 0; i < second.y.size(); ++i) {
      second.var[i] = 2.0f * second.y[i];
      second.y[i] += (i % 2 == 0 ? 2.0f : -2.0f) * std::sqrt(second.var[i]);
    }
    for (int q = 0; q < 2; ++q) {
      r.patterns[static_cast<std::size_t>(q)].Weight_Factor = g[static_cast<std::size_t>(q)];
      r.patterns[static_cast<std::size_t>(q)].W_PAT = g[static_cast<std::size_t>(q)] / 2.0f;
    }
    Set_Message_Sink(&r.sink);
    Cycle_Model m = r.Model(1);
    std::vector<double> at;
    Normal_Equations got;
    m.Write_Cycle_Results = [&](int, int end_code, const Normal_Equations& ne) {
      if (end_code == 0) {
        at = r.v;
        got = ne;
      }
      for (int k = 1; k <= kNpar; ++k) r.v[static_cast<std::size_t>(k)] += ne.VX[static_cast<std::size_t>(k - 1)];
    };
    const Cycle_Outcome out = Run_Cycle_Loop(m);
    ASSERT_EQ(out.Abnormal_End, 0);
    // The equations at the values of the last solution, summed as the cycle sums them and
    // pattern by pattern.
    r.v = at;
    Normal_Equations sum;
    sum.Clear(kNpar);
    std::array<Normal_Equations, 2> part;
    for (int q = 0; q < 2; ++q) {
      Cycle_Pattern& p = r.patterns[static_cast<std::size_t>(q)];
      r.Fill(p);
      Calc_Pattern_Cycle(p, kNpar, false, true, &sum, 1, 0);
      part[static_cast<std::size_t>(q)].Clear(kNpar);
      Calc_Pattern_Cycle(p, kNpar, false, true, &part[static_cast<std::size_t>(q)], 1, 0);
      Symmetrise(part[static_cast<std::size_t>(q)]);
    }
    Set_Message_Sink(nullptr);
    Symmetrise(sum);
    float cond = 0.0f;
    ASSERT_TRUE(Solve_Normal_Equations(sum, cond));
    Scale_Covariance(sum, Covariance_Chi2(r.patterns, kNpar, 2));
    if (g[0] == g[1]) {
      EXPECT_EQ(got.RJAC, sum.RJAC);
      continue;
    }
    // H^-1 M H^-1 in double, H and M from the parts, H^-1 by Gauss-Jordan.
    const int n = kNpar;
    std::vector<std::vector<double>> h(n, std::vector<double>(2 * n, 0.0)), mid(n, std::vector<double>(n, 0.0));
    for (int q = 0; q < 2; ++q) {
      const Cycle_Pattern& p = r.patterns[static_cast<std::size_t>(q)];
      const double c = std::max(p.S / static_cast<double>(p.Npts_Calc - p.Rejected_Weights - kNpar / 2), 1.0);
      if (q == 1) {
        EXPECT_GT(c, 3.0);
      }
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
          const double a = part[static_cast<std::size_t>(q)].A(k + 1, l + 1);
          h[k][l] += a;
          mid[k][l] += g[static_cast<std::size_t>(q)] * c * a;
        }
    }
    for (int k = 0; k < n; ++k) h[k][n + k] = 1.0;
    for (int k = 0; k < n; ++k) {
      int piv = k;
      for (int i = k + 1; i < n; ++i)
        if (std::abs(h[i][k]) > std::abs(h[piv][k])) piv = i;
      std::swap(h[k], h[piv]);
      const double d = h[k][k];
      for (double& x : h[k]) x /= d;
      for (int i = 0; i < n; ++i)
        if (i != k) {
          const double f = h[i][k];
          for (int j = 0; j < 2 * n; ++j) h[i][j] -= f * h[k][j];
        }
    }
    for (int k = 0; k < n; ++k) {
      double c = 0.0;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) c += h[k][n + a] * mid[a][b] * h[b][n + k];
      EXPECT_NEAR(got.A(k + 1, k + 1), c, 2.0e-3 * c) << m.NAMPAR[static_cast<std::size_t>(k)];
      EXPECT_GT(std::abs(got.A(k + 1, k + 1) / sum.A(k + 1, k + 1) - 1.0), 0.1) << m.NAMPAR[static_cast<std::size_t>(k)];
    }
  }
}

TEST(CycleDriver, NoCycleAndSingularMatrix) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(false);
  Cycle_Model m;
  m.npar = kNpar + 1;  // a parameter that no point depends on
  m.NCY = 0;
  m.Listing_Unit = 0;
  m.Patterns = &r.patterns;
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  EXPECT_EQ(Run_Cycle_Loop(m).Abnormal_End, 0);
  m.NCY = 3;
  m.NAMPAR = {"Scale", "Biso", "Cell_A", "W", "Zero", "Unused"};
  m.Prepare = [&r](int) { r.Fill(r.patterns[0]); };
  const Cycle_Outcome out = Run_Cycle_Loop(m);
  Set_Message_Sink(nullptr);
  EXPECT_EQ(out.Abnormal_End, 1);
  bool reported = false;
  for (const auto& l : sink.lines) reported |= l.find("Singular matrix!!, problem with Unused no.:") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST(CycleDriver, PointsWithInfiniteWeightAreLeftOut) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(false);
  r.patterns[0].var[100] = 0.0f;
  r.patterns[0].var[2000] = 0.0f;
  Normal_Equations ne;
  ne.Clear(kNpar);
  r.Fill(r.patterns[0]);
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Calc_Pattern_Cycle(r.patterns[0], kNpar, true, true, &ne, 1, 0);
  Set_Message_Sink(nullptr);
  EXPECT_EQ(r.patterns[0].Rejected_Weights, 2);
  for (float a : ne.RJAC) EXPECT_TRUE(std::isfinite(a));
  ASSERT_FALSE(sink.lines.empty());
  EXPECT_NE(sink.lines.back().find("infinite weight"), std::string::npos);
}

// The model's restraints reach the normal equations between the data and the solution: a
// linear restraint on a parameter that no point depends on makes the matrix regular and
// takes the parameter to its target.
TEST(CycleDriver, RestraintsOfTheModelEnterTheNormalEquations) {
  Reset_Peak_Shapes();
  Refinement r;
  r.Setup(false);
  std::vector<Linear_Restraint> lin(1);
  lin[0].Value = 0.25f;
  lin[0].Sigma = 0.001f;
  lin[0].Coefficients = {1.0f};
  lin[0].Parameters = {kNpar + 1};
  Restraint_Model rm;
  rm.npar = kNpar + 1;
  rm.Linear = &lin;
  double extra = 0.0;
  Cycle_Model m;
  m.npar = kNpar + 1;
  m.NCY = 20;
  m.Eps = 0.01f;
  m.Threads = 1;
  m.Listing_Unit = 0;
  m.NAMPAR = {"Scale", "Biso", "Cell_A", "W", "Zero", "Free"};
  m.Patterns = &r.patterns;
  m.Restraints = &rm;
  m.Prepare = [&](int) {
    r.Fill(r.patterns[0]);
    rm.VALX.assign(static_cast<std::size_t>(kNpar), 0.0f);
    for (int k = 1; k <= kNpar; ++k) rm.VALX[static_cast<std::size_t>(k - 1)] = static_cast<float>(r.v[static_cast<std::size_t>(k)]);
    rm.VALX.push_back(static_cast<float>(extra));
  };
  m.Write_Cycle_Results = [&](int, int, const Normal_Equations& ne) {
    for (int k = 1; k <= kNpar; ++k) r.v[static_cast<std::size_t>(k)] += ne.VX[static_cast<std::size_t>(k - 1)];
    extra += ne.VX[static_cast<std::size_t>(kNpar)];
  };
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  const Cycle_Outcome out = Run_Cycle_Loop(m);
  Set_Message_Sink(nullptr);
  EXPECT_EQ(out.Abnormal_End, 0);
  EXPECT_TRUE(out.Converged);
  EXPECT_NEAR(extra, 0.25, 1e-5);
  EXPECT_NEAR(r.v[kScale], 1.0, 2e-4);
}

// Step control. A report that moves every value by `gain` times its shift overshoots the
// minimum for a gain above 2: each cycle then raises Chi2. The driver undoes those shifts and
// applies the solution again halved (gain 1.25 then), lists the retry, and reaches the true
// model; without the step control the same run never settles.
struct Stepped_Run {
  Refinement r;
  std::vector<double> saved;
  double gain = 2.5;          // of the report
  bool spoil_retries = false;  // a retry triples the scale instead
  int listing = 0;
  float chi2 = 0.0f;
  std::vector<float> chi2_of_cycles;   // the Chi2 of each cycle's report that applied shifts

  Cycle_Outcome Run(bool step_control, int ncy = 20) {
    Set_Message_Sink(&r.sink);
    Cycle_Model m;
    m.npar = kNpar;
    m.NCY = ncy;
    m.Eps = 0.01f;
    m.Threads = 1;
    m.Listing_Unit = listing;
    m.NAMPAR = {"Scale", "Biso", "Cell_A", "W", "Zero"};
    m.Patterns = &r.patterns;
    m.Prepare = [this](int) { r.Fill(r.patterns[0]); };
    m.Chi2 = &chi2;
    m.Write_Cycle_Results = [this](int, int state, const Normal_Equations& ne) {
      if (state == 0) chi2_of_cycles.push_back(chi2);
      for (int k = 1; k <= kNpar; ++k) r.v[static_cast<std::size_t>(k)] += gain * ne.VX[static_cast<std::size_t>(k - 1)];
    };
    if (step_control) {
      m.Save_Values = [this] { saved = r.v; };
      m.Restore_Values = [this] { r.v = saved; };
      m.Apply_Shifts = [this](int, const Normal_Equations& ne) {
        if (spoil_retries) {
          r.v[kScale] *= 3.0;
          return;
        }
        for (int k = 1; k <= kNpar; ++k) r.v[static_cast<std::size_t>(k)] += ne.VX[static_cast<std::size_t>(k - 1)];
      };
    }
    Cycle_Outcome out = Run_Cycle_Loop(m);
    Set_Message_Sink(nullptr);
    return out;
  }
  int Lines_With(const std::string& text) const {
    int n = 0;
    for (const auto& l : r.sink.lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST(CycleDriver, ShiftsThatRaiseChi2AreUndoneAndRetriedHalved) {
  Reset_Peak_Shapes();
  Stepped_Run s;
  s.r.Setup(false);
  const Cycle_Outcome out = s.Run(true, 40);
  EXPECT_EQ(out.Abnormal_End, 0);
  EXPECT_TRUE(out.Converged);
  EXPECT_FALSE(out.Chi2_Rose);
  EXPECT_GT(out.Retries, 0);
  EXPECT_EQ(s.Lines_With("Chi2 rose from"), out.Retries);
  EXPECT_GT(s.Lines_With("they are undone and applied times 0.500000 (retry 1 of 4)"), 0);
  EXPECT_NEAR(s.r.v[kScale], 1.0, 2e-4);
  EXPECT_NEAR(s.r.v[kCell], kA, 1e-7);
  EXPECT_NEAR(s.r.v[kZero], 0.0, 1e-4);

  // The same overshooting report without the step control: no convergence, and the values
  // are not those of the minimum.
  Reset_Peak_Shapes();
  Stepped_Run u;
  u.r.Setup(false);
  const Cycle_Outcome bare = u.Run(false, 40);
  EXPECT_EQ(bare.Retries, 0);
  EXPECT_FALSE(bare.Converged && std::abs(u.r.v[kScale] - 1.0) < 2e-4 && std::abs(u.r.v[kZero]) < 1e-4);
}

// Retries that cannot lower Chi2 (here the retried values are spoilt: the scale is tripled
// whatever the step) end after four, at a cost far beyond a kink: the run goes back to the
// values before the step and computes the cycle again from them with the parameter of the
// largest shift held, then with one more each time a step fails again, and ends at the values
// before the failed step once every parameter would be held. It never goes on from the
// spoilt values, and ends with the Chi2 of the cycle that computed the values it keeps.
TEST(CycleDriver, RetriesThatCannotLowerChi2GoBackAndHoldTheFailingParameters) {
  Reset_Peak_Shapes();
  Stepped_Run s;
  s.r.Setup(false);
  s.spoil_retries = true;
  const Cycle_Outcome out = s.Run(true, 40);
  EXPECT_EQ(out.Abnormal_End, 0);
  EXPECT_FALSE(out.Converged);
  EXPECT_FALSE(out.Shifts_Applied);
  EXPECT_TRUE(out.Back_To_Best);
  EXPECT_GE(out.Retries, 4 * s.Lines_With("no shorter step lowered Chi2"));
  EXPECT_EQ(s.Lines_With(" held (its step raised Chi2 at every length tried;"), kNpar - 1);
  // Each held one is kept, with the cycle it was held from (the last at the cycle the run
  // ends, back before its failed step): the run has not converged.
  ASSERT_EQ(out.Held_List.size(), static_cast<std::size_t>(kNpar));
  EXPECT_EQ(s.Lines_With("every one of the"), 1);
  for (std::size_t i = 1; i < out.Held_List.size(); ++i) EXPECT_GT(out.Held_List[i].Since, out.Held_List[i - 1].Since);
  EXPECT_TRUE(out.Held);
  EXPECT_EQ(s.Lines_With("no shorter step lowered Chi2"), kNpar);
  EXPECT_LT(out.Cycles_Run, 40);
  EXPECT_EQ(s.r.v, s.saved);
  EXPECT_GT(out.Best_Step, 0.0f);
  EXPECT_EQ(s.Lines_With("Convergence reached"), 0);
  ASSERT_FALSE(s.chi2_of_cycles.empty());
  EXPECT_FLOAT_EQ(out.Chi2_Current, s.chi2_of_cycles.back());
}

// Free intensities (profile matching with a fixed scale) move without a parameter, so Chi2
// and the shifts decide together. A report that applies no shift leaves Chi2 where it was
// while the shifts stay large: not convergence. A run that refines nothing converges once
// Chi2 settles while the intensities move, and never when no intensity can move.
TEST(CycleDriver, FreeIntensitiesConvergeWhenChi2AndTheShiftsHaveSettled) {
  struct Case {
    const char* what;
    int npar;
    bool apply;        // the report applies the shifts
    int moved;         // free intensities changed by each report
    bool converged;
    int stuck_lines;   // "nothing is refined" lines
  };
  const Case cases[] = {
      {"a refinement that reaches its minimum", kNpar, true, 40, true, 0},
      {"shifts never applied: Chi2 stays, the shifts do not settle", kNpar, false, 40, false, 0},
      {"nothing refined, intensities moving, Chi2 settles", 0, false, 40, true, 0},
      {"nothing refined and no intensity moving", 0, false, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset_Peak_Shapes();
    Refinement r;
    r.Setup(false);
    Set_Message_Sink(&r.sink);
    Cycle_Model m;
    m.npar = c.npar;
    m.NCY = 20;
    m.Eps = 0.01f;
    m.Threads = 1;
    m.Listing_Unit = 0;
    m.Conv_By_Shifts = false;
    m.NAMPAR = {"Scale", "Biso", "Cell_A", "W", "Zero"};
    m.Patterns = &r.patterns;
    m.Prepare = [&r](int) { r.Fill(r.patterns[0]); };
    m.Write_Cycle_Results = [&](int, int, const Normal_Equations& ne) {
      if (c.apply)
        for (int k = 1; k <= kNpar; ++k) r.v[static_cast<std::size_t>(k)] += ne.VX[static_cast<std::size_t>(k - 1)];
    };
    m.Free_Intensities_Changed = [&c] { return c.moved; };
    const Cycle_Outcome out = Run_Cycle_Loop(m);
    Set_Message_Sink(nullptr);
    EXPECT_EQ(out.Abnormal_End, 0);
    EXPECT_EQ(out.Converged, c.converged);
    EXPECT_EQ(out.Nothing_To_Change, c.stuck_lines > 0);
    int stuck = 0;
    for (const auto& l : r.sink.lines)
      stuck += l.find("nothing is refined and no free intensity moved: Chi2 cannot change") != std::string::npos;
    EXPECT_EQ(stuck, c.stuck_lines);
    if (c.converged && c.apply) {
      EXPECT_NEAR(r.v[kScale], 1.0, 2e-4);
      EXPECT_NEAR(r.v[kCell], kA, 1e-7);
    }
    if (!c.converged) {
      EXPECT_EQ(out.Cycles_Run, m.NCY);
    }
  }
}

}  // namespace
}  // namespace rivano
