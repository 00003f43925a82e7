// Pseudo-Voigt with axial-divergence asymmetry over the points of one peak, as the profile
// calculation evaluates it (the peak geometry is cached after the first point).
#include <vector>

#include <benchmark/benchmark.h>

#include "lib/peaks/axial_peak_shapes.h"

namespace {

void BM_PV_Axial_Asymmetry(benchmark::State& state) {
  if (!gemlat::Gauss_Legendre_Ready) gemlat::Init_Gauss_Legendre_Tables();
  const float tth0 = static_cast<float>(state.range(0));
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = -100; i < 100; ++i) {
      float a, b, c, d, e, v;
      gemlat::Calc_PV_Axial_Asymmetry(0.3f, 0.1f, 0.03f, 0.02f, tth0 + 0.005f * i, tth0, a, b,
                                      c, d, e, v, true, false);
      sum += v + d;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
// low angles have long tails and the large rules; 60 degrees a short one
BENCHMARK(BM_PV_Axial_Asymmetry)->Arg(10)->Arg(30)->Arg(60);

void BM_PV_Axial_Asymmetry_Array(benchmark::State& state) {
  std::vector<float> x(200), y(200);
  for (int i = 0; i < 200; ++i) x[i] = 29.5f + 0.005f * i;
  for (auto _ : state) {
    gemlat::Calc_PV_Axial_Asymmetry_Array(x, y, 30.0f, 0.3f, 0.1f, 0.03f, 0.02f);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PV_Axial_Asymmetry_Array);

void BM_PVoigt(benchmark::State& state) {
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = -100; i < 100; ++i) {
      float a, b, c, v;
      gemlat::Calc_PVoigt_Peak(30.0f + 0.005f * i, 30.0f, 0.3f, 0.1f, a, b, c, v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_PVoigt);

}  // namespace
