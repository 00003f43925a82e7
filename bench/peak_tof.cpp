// Time-of-flight peak shapes evaluated over one peak, as the profile calculation does.
#include <array>

#include <benchmark/benchmark.h>

#include "lib/peaks/tof_peak_shapes.h"

namespace {

// Times two time-of-flight peak functions over 400 points from -100 to 99.5, and the complementary
// error function alone. The argument 0 or 1 sets the library's shared Lorentzian switch, which
// both peak benchmarks put back to false at the end so that later ones do not inherit it.
void BM_Back_To_Back_Gauss(benchmark::State& state) {
  gemlat::Use_Lorentzian = state.range(0) != 0;
  std::array<float, 6> d{};
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = -200; i < 200; ++i) {
      float v;
      gemlat::Calc_Back_To_Back_Gauss(0.5f * i, 0.3f, 0.05f, 8.0f, 0.4f, v, d);
      // Adding the value and a derivative to the sum keeps both results in use.
      sum += v + d[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 400);
  gemlat::Use_Lorentzian = false;
}
BENCHMARK(BM_Back_To_Back_Gauss)->Arg(0)->Arg(1);

void BM_Ikeda_Carpenter_Gauss(benchmark::State& state) {
  gemlat::Use_Lorentzian = state.range(0) != 0;
  std::array<float, 7> d{};
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = -200; i < 200; ++i) {
      float v;
      gemlat::Calc_Ikeda_Carpenter_Gauss(0.5f * i, 1.0f, 0.2f, 0.03f, 6.0f, 0.3f, 40.0f, 1.5f, v, d);
      sum += v + d[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 400);
  gemlat::Use_Lorentzian = false;
}
BENCHMARK(BM_Ikeda_Carpenter_Gauss)->Arg(0)->Arg(1);

void BM_Erfc(benchmark::State& state) {
  for (auto _ : state) {
    double s = 0.0;
    // Covers -5 to 4.99, both signs of the argument.
    for (int i = 0; i < 1000; ++i) s += gemlat::Calc_Erfc_DP(-5.0 + 0.01 * i);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Erfc);

}  // namespace
