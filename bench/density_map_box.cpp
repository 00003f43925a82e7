// Ondara's display-box copy of a 128^3 map over a box that is offset from the cell and
// spans several cells (every point interpolated).
#include <benchmark/benchmark.h>

#include <cmath>

#include "lib/cell/cell_types.h"
#include "tools/ondara/map_model.h"

namespace {

void BM_Build_Extended_Map_128(benchmark::State& state) {
  ondara::Map_State& m = ondara::Map();
  m = ondara::Map_State{};
  gemlat::Set_Cell_From_Params({10.0f, 11.0f, 12.0f}, {90.0f, 90.0f, 90.0f}, m.Map_Cell);
  m.Ngrid = {128, 128, 128};
  m.Rho = gemlat::Array3<float>(128, 128, 128);
  for (std::size_t k = 0; k < m.Rho.size(); ++k) m.Rho.values()[k] = std::sin(0.001f * static_cast<float>(k));
  m.Map_Limits = {{{-0.37f, 1.81f}, {0.11f, 0.93f}, {-2.5f, -0.2f}}};
  for (int a = 0; a < 3; ++a)
    m.Grid_Step[static_cast<std::size_t>(a)] =
        (m.Map_Limits[static_cast<std::size_t>(a)][1] - m.Map_Limits[static_cast<std::size_t>(a)][0]) / 128.0f;
  for (auto _ : state) {
    ondara::Build_Extended_Map();
    benchmark::DoNotOptimize(m.Rho_Ext.values().data());
  }
}
BENCHMARK(BM_Build_Extended_Map_128)->Unit(benchmark::kMillisecond);

}  // namespace
