// Generating the reflection list of a phase in a powder pattern: a 20 A orthorhombic cell
// (P n m a) to d = 0.7 A in a 2theta pattern at 0.7 A, with Thompson-Cox-Hastings widths;
// and the magnetic satellites (H +- k, k = (1/2, 0, 1/2)) of a 10 A triclinic cell to
// d = 0.7 A, each tested against those accepted before it.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "refine/dims/dims_state.h"
#include "refine/reflections/reflection_list_generation.h"
#include "refine/pcr/reflection_sort.h"

namespace {

// A 2theta pattern at 0.7 A from 2 to 120 degrees, the phase to d = 0.7 A in the given group
// and cell, its list generated again at every iteration.
void Time_Generation(benchmark::State& state, int npr, const char* group, const std::array<float, 3>& lengths,
                     const std::array<float, 3>& angles, const std::vector<std::array<float, 3>>& k) {
  static const bool ready = [] {
    rivano::Dimension_Limits_Type& lim = rivano::Dims().Dimension_Limits;
    lim.MaxPOINT = 10;
    lim.MaxREFLX = 40000;
    lim.MaxPARAM = lim.MaxOVERL = 10;
    lim.Num_Patterns = 1;
    rivano::Allocate_Dynamic_Arrays();
    return true;
  }();
  (void)ready;
  rivano::Generation_Setup g;
  g.Pattern.Uni = 0;
  g.Pattern.Xmin = 2.0f;
  g.Pattern.Step = 0.01f;
  g.Pattern.Xmax = 120.0f;
  g.Pattern.Lambda = {0.7f, 0.0f};
  g.Pattern.UVW[0] = {0.01f, -0.005f, 0.003f};
  g.Phase.Npr = npr;
  g.Phase.Dmin_User = 0.7f;
  g.Phase.P[1] = 1.0f;
  if (!k.empty()) {
    g.Phase.Irf = -1;   // the satellites only
    g.Phase.K = k;
  }
  gemlat::Set_SpaceGroup(group, g.Phase.Group);
  gemlat::Set_Cell_From_Params(lengths, angles, g.Phase.Cell);
  int n = 0;
  for (auto _ : state) {
    rivano::Reflection_Count() = rivano::Reflection_Counts{};
    rivano::Generate_Reflections_Laue(g, 1, 40000, 1);
    n = rivano::Reflection_Count()(1, 1);
    benchmark::DoNotOptimize(n);
  }
  state.counters["reflections"] = n;
}

void BM_Generate_Reflections_Laue(benchmark::State& state) {
  Time_Generation(state, 7, "P n m a", {20.0f, 19.0f, 21.0f}, {90.0f, 90.0f, 90.0f}, {});
}
BENCHMARK(BM_Generate_Reflections_Laue)->Unit(benchmark::kMillisecond);

void BM_Generate_Satellites_Laue(benchmark::State& state) {
  Time_Generation(state, 5, "P -1", {10.0f, 10.5f, 11.0f}, {91.0f, 95.0f, 89.0f}, {{0.5f, 0.0f, 0.5f}});
}
BENCHMARK(BM_Generate_Satellites_Laue)->Unit(benchmark::kMillisecond);

}  // namespace
