// Kovane: a grid of 51^3 trial vectors over about 5000 parent reflections and 20 observed
// satellites (first-order satellites of k = (0.123, 0, 1/2) in a cubic cell of 5 A).
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "tools/kovane/kovane.h"

namespace {

kovane::Sat_Run Grid_Run() {
  std::string text = "CELL 5 5 5 90 90 90\nCWTOL 1.0 0.05\nNO-OUTPUT\nK_RANGE 0 1 0 1 0 1\nK_DIV 50 50 50\n"
                     "D*_LIST 20\n";
  // Parents (h, 0, l), l = 0, 1, with d* rising to about 1.7 A^-1 (the index limit 8).
  int count = 0;
  for (int h = 0; count < 20; ++h)
    for (int l = 0; l <= 1 && count < 20; ++l, ++count) {
      const float u = h - 0.123f, w = l - 0.5f;
      text += std::to_string(std::sqrt(u * u + w * w) / 5.0f) + "\n";
    }
  kovane::Sat_Run run;
  std::ostringstream screen;
  std::string listing;
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  kovane::Read_Sat_Lines(lines, "bench.sat", run, screen, listing);
  return run;
}

void BM_Kovane_Grid_51(benchmark::State& state) {
  const kovane::Sat_Run run = Grid_Run();
  for (auto _ : state) {
    std::ostringstream screen;
    std::string listing;
    const auto result = kovane::Search_Propagation_Vectors(run, screen, listing);
    state.counters["parents"] = result.parents;
    state.counters["points"] = static_cast<double>(result.grid_points);
    benchmark::DoNotOptimize(result.solutions.data());
  }
}
BENCHMARK(BM_Kovane_Grid_51)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
