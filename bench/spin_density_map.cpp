// The spin-density grid of a 10 A cubic phase: the unique reflections up to
// sin(theta)/lambda = 1 spread over 48 operators onto a 64^3 grid and transformed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "refine/spin/spin_density_map.h"

namespace {

void BM_Spin_Density_Grid(benchmark::State& state) {
  std::vector<rivano::Spin_Map_Operator> ops(48);
  static const int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  for (int s = 0; s < 48; ++s) {
    auto& o = ops[static_cast<std::size_t>(s)];
    const int* p = perm[s % 6];
    // The division binds before the shift, so the sign pattern is s / 6, from 0 to 7. Six
    // permutations times eight patterns give 48 distinct matrices.
    for (int r = 0; r < 3; ++r) o.R[r][p[r]] = ((s / 6 >> r) & 1) ? -1 : 1;
  }
  std::vector<rivano::Spin_Map_Reflection> refl;
  for (int h = 0; h <= 20; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        // 400 is 20 squared, the limit s = 1 computed below: (20, 0, 0) is kept and (20, 1, 0), at
        // 401, is skipped.
        if (h * h + k * k + l * l > 400) continue;
        const float s = std::sqrt(static_cast<float>(h * h + k * k + l * l)) / 20.0f;
        refl.push_back({{h, k, l}, {std::exp(-s), 0.1f * s}});
      }
  const std::array<int, 3> n = rivano::Spin_Map_Grid_Size({10, 10, 10}, {0, 0, 0}, {20, 20, 20});
  for (auto _ : state) {
    const rivano::Spin_Map_Result m = rivano::Spin_Density_Grid(refl, ops, 1000.0f, n);
    benchmark::DoNotOptimize(m.Rho.data());
  }
}
BENCHMARK(BM_Spin_Density_Grid)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
