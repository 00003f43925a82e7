// Percolation of a mobile ion: one level of a 50 x 50 x 50 energy map (mesh, node merge,
// components, placement), and the little-group irreps of a cubic group.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/little_group_irreps.h"
#include "tools/valorac/percolation.h"

namespace {

// Makes a periodic energy map with a channel along z and times one percolation analysis of it; a
// second benchmark times the irreps of a little group. The channel axis is at x = y = 0.5, where
// the energy rises from 0 at z = 0 to 3 at z = 0.5. At x = y = z = 0 it is 8.
gemlat::Array3<float> Channel(int n) {
  const double pi = 3.14159265358979323846;
  gemlat::Array3<float> e(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const double x = double(i) / n, y = double(j) / n, z = double(k) / n;
        e(i, j, k) = static_cast<float>(2 * (2 - std::cos(2 * pi * (x - .5)) - std::cos(2 * pi * (y - .5))) +
                                        1.5 * (1 - std::cos(2 * pi * z)) + 0.3 * std::sin(6 * pi * x) * std::sin(4 * pi * z));
      }
  return e;
}

void BM_Percolation_50_One_Level(benchmark::State& state) {
  const gemlat::Array3<float> e = Channel(50);
  for (auto _ : state) {
    // Set back to -1 in each iteration, so no result carries over.
    std::array<float, 3> perc{-1, -1, -1};
    valorac::PERCOL_ANALYSIS(e, 0, 4.7f, 4.7f, 1, perc);
    benchmark::DoNotOptimize(perc);
  }
  // Taken from the analysis run last.
  state.counters["nodes"] = valorac::Percol_Last.Total;
}
BENCHMARK(BM_Percolation_50_One_Level)->Unit(benchmark::kMillisecond);

void BM_Little_Group_Fm3m_Gamma(benchmark::State& state) {
  units::Set_Output_Sink(2, [](std::string_view, bool) {});
  // The symbol is passed as a fixed-width text of 20 characters.
  const std::string sym = ftext::Fixed("F m -3 m", 20);
  for (auto _ : state) {
    bool ok = modana::Calc_Little_Group_Irreps(2, {0, 0, 0}, 1, "GM   ", sym, 0, false);
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_Little_Group_Fm3m_Gamma)->Unit(benchmark::kMillisecond);

}  // namespace
