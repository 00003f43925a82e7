// The profile pass of a cycle on several threads: the peak data over the reflections and the
// profile with its derivatives over blocks of points give bitwise the values of one thread,
// the normal equations included, and a shape failure stops at the same point.
#include "refine/lsq/parallel_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

// A triclinic-like pattern: many reflections of one pseudo-Voigt phase (or Pearson VII), the
// intensity with derivatives for 30 structural parameters, on 6,001 points.
struct Case {
  Cycle_Pattern p;
  int npar = 0;
  explicit Case(int npr = 5) {
    Cw_Phase ph;
    ph.Npr = npr;
    int n = 0;
    auto set = [&](Cw_Slot s, float v) { ph[s] = {v, ++n, 1.0f}; };
    set(Cw_Slot::Scale, 1.0f);
    set(Cw_Slot::U, 0.02f);
    set(Cw_Slot::V, -0.01f);
    set(Cw_Slot::W, 0.01f);
    set(Cw_Slot::Shape1, npr == 6 ? 0.3f : 0.3f);
    set(Cw_Slot::X, npr == 6 ? 0.2f : 0.001f);
    set(Cw_Slot::Cell_A, 0.0140f);
    set(Cw_Slot::Cell_B, 0.0121f);
    set(Cw_Slot::Cell_C, 0.0112f);
    set(Cw_Slot::Cell_D, 0.0011f);
    p.Phases = {ph};
    p.Pat.Lambda1 = 1.3f;
    p.Pat.Wdt = 8.0f;
    p.Pat.Zero = {0.01f, ++n, 1.0f};
    const int first = n + 1, nstruct = 30;
    npar = n + nstruct;
    for (int h = -9; h <= 9; ++h)
      for (int k = -9; k <= 9; ++k)
        for (int l = 0; l <= 9; ++l) {
          if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
          const float Q = 0.0140f * h * h + 0.0121f * k * k + 0.0112f * l * l + 0.0011f * k * l;
          if (Q * 1.3f * 1.3f / 4.0f >= 0.7f) continue;
          Cw_Reflection r;
          r.h = h;
          r.k = k;
          r.l = l;
          r.Entry = static_cast<int>(p.Refl.size()) + 1;
          r.Multiplicity = 2.0f;
          p.Refl.push_back(r);
        }
    auto q = [](const Cw_Reflection& r) {
      return 0.0140f * r.h * r.h + 0.0121f * r.k * r.k + 0.0112f * r.l * r.l + 0.0011f * r.k * r.l;
    };
    std::stable_sort(p.Refl.begin(), p.Refl.end(), [&q](const Cw_Reflection& a, const Cw_Reflection& b) { return q(a) < q(b); });
    p.Intensity = [first, nstruct](int, const Cw_Reflection& r, float s2, std::vector<std::pair<int, float>>& dI) {
      const float F2 = 100.0f * std::exp(-s2) * (1.5f + std::cos(0.7f * static_cast<float>(r.h * 3 + r.k * 5 + r.l * 7)));
      for (int j = 0; j < nstruct; ++j)
        dI.push_back({first + j, F2 * std::sin(0.1f * static_cast<float>((r.h + 2 * r.k + 3 * r.l) * j + 1))});
      return F2;
    };
    p.Parallel_Peaks = true;
    p.Angle_Factor = [](const Cw_Reflection&, float s, float c, float tt) {
      const float c2 = std::cos(tt / 57.29578f);
      return (1.0f + c2 * c2) / (s * s * c);
    };
    for (int i = 0; i <= 6000; ++i) p.x.push_back(10.0f + 0.015f * static_cast<float>(i));
    p.Windows.Thmin = 10.0f;
    p.Windows.Step = 0.015f;
    p.Windows.MaxOVERL = 100000;
    p.Windows.Excluded = {{40.0f, 41.0f}};
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    p.y = p.yc;
    for (std::size_t i = 0; i < p.y.size(); ++i) p.y[i] = p.y[i] * 1.02f + 30.0f + static_cast<float>(i % 7);
    p.var = p.y;
    p.bk.assign(p.x.size(), 30.0f);
    // One point without variance: its weight is infinite and it is left out.
    p.var[1234] = 0.0f;
  }
};

template <class T>
bool Same_Bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(ParallelPasses, CycleIsBitwiseTheSameAtOneTwoAndSevenThreads) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Reset_Peak_Shapes();
  struct Result {
    Normal_Equations ne;
    std::vector<float> yc, tb, ff;
    std::vector<float> stored;
    double S = 0;
    int calc = 0, bragg = 0, rejected = 0;
  };
  auto run = [](int threads) {
    Set_Run_Threads(threads);   // the pool has the threads the pass asks for
    Case c;
    Result r;
    r.ne.Clear(c.npar);
    Calc_Pattern_Cycle(c.p, c.npar, true, true, &r.ne, threads, 0);
    r.yc = c.p.yc;
    for (const Cw_Peak& pk : c.p.Peaks) {
      r.tb.push_back(pk.T_B);
      r.ff.push_back(pk.FF);
      for (const Stored_Derivative& e : pk.Stored) r.stored.push_back(e.value);
    }
    r.S = c.p.S;
    r.calc = c.p.Npts_Calc;
    r.bragg = c.p.Npts_Bragg;
    r.rejected = c.p.Rejected_Weights;
    return r;
  };
  const Result one = run(1);
  ASSERT_GT(one.tb.size(), 1000u);
  EXPECT_EQ(one.rejected, 1);
  EXPECT_LT(one.calc, 6001);   // the excluded region
  EXPECT_NE(one.ne.A(1, 1), 0.0f);
  for (int threads : {2, 7}) {
    SCOPED_TRACE(threads);
    const Result m = run(threads);
    EXPECT_TRUE(Same_Bits(one.yc, m.yc));
    EXPECT_TRUE(Same_Bits(one.tb, m.tb));
    EXPECT_TRUE(Same_Bits(one.ff, m.ff));
    EXPECT_TRUE(Same_Bits(one.stored, m.stored));
    EXPECT_TRUE(Same_Bits(one.ne.RJAC, m.ne.RJAC));
    EXPECT_TRUE(Same_Bits(one.ne.VX, m.ne.VX));
    EXPECT_EQ(std::memcmp(&one.S, &m.S, sizeof one.S), 0);
    EXPECT_EQ(one.calc, m.calc);
    EXPECT_EQ(one.bragg, m.bragg);
    EXPECT_EQ(one.rejected, m.rejected);
  }
  Set_Run_Threads(0);
  Set_Message_Sink(nullptr);
}

// A Pearson VII exponent that falls below 0.6 at high angles: every thread count stops at the
// same first point, with the same counts, the same message and the profile left there.
TEST(ParallelPasses, ShapeFailureStopsAtTheSamePoint) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  struct Result {
    std::string message;
    std::vector<float> yc;
    int calc = 0, bragg = 0;
    double S = 0;
  };
  auto run = [](int threads) {
    Set_Run_Threads(threads);
    Reset_Peak_Shapes();
    Case c(6);
    Reset_Peak_Shapes();
    Normal_Equations ne;
    ne.Clear(c.npar);
    Calc_Pattern_Cycle(c.p, c.npar, true, true, &ne, threads, 0);
    Result r;
    r.message = Peak_Shapes().Error ? Peak_Shapes().Error_Message : std::string();
    r.yc = c.p.yc;
    r.calc = c.p.Npts_Calc;
    r.bragg = c.p.Npts_Bragg;
    r.S = c.p.S;
    Reset_Peak_Shapes();
    return r;
  };
  const Result one = run(1);
  ASSERT_FALSE(one.message.empty());
  EXPECT_GT(one.calc, 100);
  EXPECT_LT(one.calc, 6001);
  for (int threads : {2, 7}) {
    SCOPED_TRACE(threads);
    const Result m = run(threads);
    EXPECT_EQ(one.message, m.message);
    EXPECT_TRUE(Same_Bits(one.yc, m.yc));
    EXPECT_EQ(one.calc, m.calc);
    EXPECT_EQ(one.bragg, m.bragg);
    EXPECT_EQ(one.S, m.S);
  }
  Set_Run_Threads(0);
  Set_Message_Sink(nullptr);
}

}  // namespace
}  // namespace rivano
