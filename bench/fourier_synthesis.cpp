// The Fourier-map engine's synthesis on a 128^3 grid: the transform alone, and the whole
// map (symmetry expansion of 20,000 reflections in P 21/c, transform, statistics).
// Reference on the same machine: numpy.fft.ifftn of a 128^3 complex64 grid, 0.09 s.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/reflections/fourier_transforms.h"
#include "lib/symmetry/space_groups.h"
#include "tools/fourier/fourier_state.h"

namespace {

void BM_Calc_FFT_3D_128(benchmark::State& state) {
  const int n = 128;
  std::vector<gemlat::Complex_F> grid(static_cast<std::size_t>(n) * n * n);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (auto& c : grid) c = {u(rng), u(rng)};
  for (auto _ : state) {
    int status = 0;
    gemlat::Calc_FFT_3D(grid, n, n, n, -1, status);
    benchmark::DoNotOptimize(grid.data());
  }
}
BENCHMARK(BM_Calc_FFT_3D_128)->Unit(benchmark::kMillisecond);

void BM_Fourier_Map_128(benchmark::State& state) {
  fourier::Init_Fourier_State();
  fourier::Fourier_State& s = fourier::State();
  gemlat::Set_Cell_From_Params({30.0f, 31.0f, 32.0f}, {90.0f, 101.0f, 90.0f}, s.Cell);
  gemlat::Set_SpaceGroup("P 1 21/c 1", s.SpG);
  s.Synthesis_Type = 2;
  s.Grid_N = {128, 128, 128};
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> h(-40, 40);
  std::uniform_real_distribution<float> f(1.0f, 100.0f), p(0.0f, 360.0f);
  for (int r = 0; r < 20000; ++r) {
    fourier::Fourier_Reflection x;
    x.H = {h(rng), h(rng), h(rng) < 0 ? -h(rng) : h(rng)};
    x.Fobs = x.Fcalc = f(rng);
    x.Phase = p(rng);
    x.S = 0.1f;
    s.Refl_List.push_back(x);
  }
  s.Smin = 0.0f;
  s.Smax = 1.0f;
  for (auto _ : state) {
    fourier::Calc_Fourier_Map();
    benchmark::DoNotOptimize(s.Rho_Max);
  }
}
BENCHMARK(BM_Fourier_Map_128)->Unit(benchmark::kMillisecond);

}  // namespace
