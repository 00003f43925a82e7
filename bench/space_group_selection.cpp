// Screening every orthorhombic setting against a list of 5,000 single-crystal reflections
// with the conditions of Pnma (one press of Run in Selvane, listing included).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "lib/tables/spgr_settings_table.h"
#include "tools/selvane/selection_run.h"

namespace {

// The first two tests carry the zone conditions. The axial tests are special cases of them: (3, 0,
// 0) already stops at the l == 0 line, and (0, 3, 0) and (0, 0, 3) at the h == 0 line.
bool Pnma_Absent(int h, int k, int l) {
  if (h == 0 && (k + l) % 2 != 0) return true;
  if (l == 0 && h % 2 != 0) return true;
  if (k == 0 && l == 0 && h % 2 != 0) return true;
  if (h == 0 && l == 0 && k % 2 != 0) return true;
  if (h == 0 && k == 0 && l % 2 != 0) return true;
  return false;
}

void BM_Select_Orthorhombic_5000(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_selvane_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  // The list is opened and passed on by bare name, so the current folder must be the scratch
  // folder until the runs are over.
  fs::current_path(dir);
  {
    // The enclosing block closes the stream, so the list is fully on disk before the first
    // selection reads it.
    std::ofstream f("list.hkl");
    int n = 0;
    // The count is tested in all three loops, so they end together. Each h gives 1600 reflections
    // (1599 for h = 0), and the list ends at (3, 5, 0).
    for (int h = 0; h < 40 && n < 5000; ++h)
      for (int k = 0; k < 40 && n < 5000; ++k)
        for (int l = 0; l < 40 && n < 5000; ++l) {
          if (h + k + l == 0) continue;
          float v = Pnma_Absent(h, k, l) ? 0.0f : 100.0f + static_cast<float>((7 * h + 13 * k + 3 * l) % 900);
          char line[64];
          std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, v, 0.01f * v + 0.5f);
          f << line;
          ++n;
        }
  }
  gemlat::Load_Spgr_Settings_Table();
  int accepted = 0;
  for (auto _ : state) {
    selvane::Selection_Settings s;
    s.code = "bench";
    s.hkl_file = "list.hkl";
    s.crys_sys = 'O';
    selvane::Run_Result r = selvane::Select_Space_Groups(s);
    accepted = r.n_acc;
    benchmark::DoNotOptimize(r);
  }
  state.counters["accepted"] = accepted;
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(BM_Select_Orthorhombic_5000)->Unit(benchmark::kMillisecond);

}  // namespace
