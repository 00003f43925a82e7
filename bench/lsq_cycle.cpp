// One least-squares cycle of a constant-wavelength pattern: peak data, contributing
// reflections, the profile with its derivatives over blocks of points and the normal matrix
// (threaded by rows) on the run's pool, and its solution. Sizes: 10,000 points, 300
// reflections and 40 parameters; 70,000 points, 3,000 reflections and 300 parameters. The
// argument is the thread count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "refine/base/thread_pool.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/profile/peak_shapes.h"

namespace {

using namespace rivano;

// A pseudo-Voigt phase with ten profile parameters; the others are structural and move
// every reflection's intensity.
struct Case {
  std::vector<Cycle_Pattern> patterns{1};
  int npar = 0;
  Case(int npts, int nref, int np) : npar(np) {
    Cycle_Pattern& p = patterns[0];
    Cw_Phase ph;
    ph.Npr = 5;
    int n = 0;
    auto set = [&](Cw_Slot s, float v) { ph[s] = {v, ++n, 1.0f}; };
    set(Cw_Slot::Scale, 1.0f);
    set(Cw_Slot::U, 0.02f);
    set(Cw_Slot::V, -0.01f);
    set(Cw_Slot::W, 0.01f);
    set(Cw_Slot::Shape1, 0.3f);
    set(Cw_Slot::X, 0.001f);
    set(Cw_Slot::Cell_A, 0.0010f);
    set(Cw_Slot::Cell_B, 0.0011f);
    set(Cw_Slot::Cell_C, 0.0012f);
    p.Phases = {ph};
    p.Pat.Lambda1 = 1.5406f;
    p.Pat.Wdt = 8.0f;
    p.Pat.Zero = {0.0f, ++n, 1.0f};
    const int first_struct = n + 1;
    const int nstruct = np - n;
    // Reflections up to 120 degrees.
    for (int h = 1; static_cast<int>(p.Refl.size()) < nref && h < 200; ++h)
      for (int k = 0; k <= h && static_cast<int>(p.Refl.size()) < nref; ++k)
        for (int l = 0; l <= k && static_cast<int>(p.Refl.size()) < nref; ++l) {
          Cw_Reflection r;
          r.h = h;
          r.k = k;
          r.l = l;
          r.Multiplicity = 8.0f;
          const float Q = 0.0010f * h * h + 0.0011f * k * k + 0.0012f * l * l;
          if (Q * 1.5406f * 1.5406f / 4.0f < 0.75f) p.Refl.push_back(r);
        }
    // The reflection list comes in ascending order of position.
    auto q = [](const Cw_Reflection& r) { return 0.0010f * r.h * r.h + 0.0011f * r.k * r.k + 0.0012f * r.l * r.l; };
    std::stable_sort(p.Refl.begin(), p.Refl.end(), [&q](const Cw_Reflection& a, const Cw_Reflection& b) { return q(a) < q(b); });
    p.Intensity = [first_struct, nstruct](int i, const Cw_Reflection&, float s2,
                                          std::vector<std::pair<int, float>>& dI) {
      float F2 = 100.0f * std::exp(-s2);
      for (int j = 0; j < nstruct; ++j) dI.push_back({first_struct + j, F2 * std::cos(0.1f * static_cast<float>(i * j + 1))});
      return F2;
    };
    // The intensity keeps no state: the peaks may be computed on several threads.
    p.Parallel_Peaks = true;
    p.Angle_Factor = [](const Cw_Reflection&, float s, float c, float tt) {
      const float c2 = std::cos(tt / 57.29578f);
      return (1.0f + c2 * c2) / (s * s * c);
    };
    const float step = 110.0f / static_cast<float>(npts);
    for (int i = 0; i < npts; ++i) p.x.push_back(10.0f + step * static_cast<float>(i));
    p.Windows.Thmin = 10.0f;
    p.Windows.Step = step;
    p.Windows.MaxOVERL = 100000;
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    p.y = p.yc;
    for (float& y : p.y) y = y * 1.01f + 20.0f;
    p.var = p.y;
    p.bk.assign(p.x.size(), 20.0f);
  }
};

void Run(benchmark::State& state, int npts, int nref, int np) {
  Reset_Peak_Shapes();
  Case c(npts, nref, np);
  const int threads = static_cast<int>(state.range(0));
  rivano::Set_Run_Threads(threads);
  Normal_Equations ne;
  for (auto _ : state) {
    ne.Clear(c.npar);
    Calc_Pattern_Cycle(c.patterns[0], c.npar, false, true, &ne, threads, 0);
    Symmetrise(ne);
    float cond = 0.0f;
    if (First_Singular_Diagonal(ne) == 0) Solve_Normal_Equations(ne, cond);
    benchmark::DoNotOptimize(ne.VX.data());
  }
  state.counters["cycles_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Cycle_10k_300_40(benchmark::State& s) { Run(s, 10000, 300, 40); }
void BM_Cycle_70k_3000_300(benchmark::State& s) { Run(s, 70000, 3000, 300); }

const int kCores = static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1);
BENCHMARK(BM_Cycle_10k_300_40)->Arg(1)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cycle_70k_3000_300)->Arg(1)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
