// Loading a full-size irreps table: 10294 blocks of 12 operators with 6 x 6 matrices (the operator pool nearly full),
// written here in the layout of PIR_data.txt (the same file as make_pir_blocks.py
// --synthetic makes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tools/irreps/pir_tables.h"

namespace {

std::string Synthetic_Dir() {
  static const std::string dir = [] {
    const std::string d = (std::filesystem::temp_directory_path() / "rvs-bench-pir").string() + "/";
    std::filesystem::create_directories(d);
    std::ofstream f(d + "PIR_data.txt");
    f << "Synthetic irreps tables\n(for the loading benchmark only)\n-\n";
    std::mt19937 rng(7);
    const char* vals[] = {"0", "1", "-1", "0.5", "-0.5", "0.86603", "-0.86603"};
    char b[128];
    for (int n = 1; n <= modanaw::PIR_MAX_IRREPS; ++n) {
      std::snprintf(b, sizeof b, "%5d%4d \"%-10s\" \"%-8s\"%3d%3d%3d%3d%3d\n", n, 0, "P1", "SYN", 6, 1, 1, 1, 12);
      f << b << "  0  0  0  1  0  0  0  0  0  0  0  0  0  0  0  0\n";
      for (int j = 0; j < 12; ++j) {
        f << "   1   0   0   0   0   1   0   0   0   0   1   0   0   0   0   1\n";
        for (int e = 0; e < 36; ++e) f << ' ' << vals[rng() % 7];
        f << '\n';
      }
    }
    return d;
  }();
  return dir;
}

void BM_Load_Full_Size_Irreps_Table(benchmark::State& state) {
  const std::string dir = Synthetic_Dir();
  std::string msg;
  for (auto _ : state) {
    const bool ok = modanaw::pir_data_read(&dir, msg);
    if (!ok) state.SkipWithError(msg.c_str());
  }
  state.counters["matrix_entries"] = modanaw::Pir().mat_used;
}
BENCHMARK(BM_Load_Full_Size_Irreps_Table)->Unit(benchmark::kMillisecond);

}  // namespace
