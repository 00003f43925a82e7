// The cubic spline of an observed pattern: the coefficients of 100,000 nodes and the look-up
// of 100,000 points on them (argument 1, as a reader interpolates a pattern onto a constant
// step), and the look-ups alone (argument 0). A look-up is one bisection, so the whole
// interpolation stays well under a second: the time of one iteration is the figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"

namespace {

constexpr int kNodes = 100000;

struct Pattern_Nodes {
  std::vector<float> x, y, y2;
  Pattern_Nodes() : x(kNodes), y(kNodes), y2(kNodes) {
    // Uneven steps about 0.0012 degrees, peaks on a slow background.
    for (int i = 0; i < kNodes; ++i) {
      x[i] = 5.0f + 0.0012f * static_cast<float>(i) + 0.0003f * std::sin(0.7f * static_cast<float>(i));
      y[i] = 300.0f + 200.0f * std::sin(0.01f * static_cast<float>(i)) * std::sin(0.01f * static_cast<float>(i));
    }
  }
};

void BM_Spline_Interpolate_100k(benchmark::State& state) {
  Pattern_Nodes p;
  const bool with_coefficients = state.range(0) != 0;
  gemlat::Calc_Spline_Coeffs(p.x, p.y, kNodes, 9.9e32f, 9.9e32f, p.y2);
  const float step = (p.x[kNodes - 1] - p.x[0]) / static_cast<float>(kNodes - 1);
  double sum = 0.0;
  for (auto _ : state) {
    if (with_coefficients) gemlat::Calc_Spline_Coeffs(p.x, p.y, kNodes, 9.9e32f, 9.9e32f, p.y2);
    for (int i = 0; i < kNodes; ++i) {
      float v = 0.0f;
      gemlat::Spline_Interpolate(p.x, p.y, p.y2, kNodes, p.x[0] + static_cast<float>(i) * step, v);
      sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  if (gemlat::Math_Error) state.SkipWithError("the spline reported an error");
  state.SetItemsProcessed(state.iterations() * kNodes);
}

BENCHMARK(BM_Spline_Interpolate_100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
