// The plotting program's search and loading paths: the background and peak search on a
// pattern of 100,000 points, and opening 200 XY files of 5,000 points into the list.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kit/headless.h"
#include "plot/io/data_files.h"
#include "plot/ops/peak_search.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

// The smooth background falls from about 290 at x = 5 to 200 at x = 100, then rises slightly.
float Counts(float x) {
  float y = 300 - 2 * x + 0.01f * x * x;
  // Adds 42 Lorentzians, from 8.0 to about 118.7, each 1500 high and 0.04 wide at half height:
  // 0.02 from a centre the term is 1500 / 2 = 750. With the benchmark's step of 0.00115, about 35
  // points cover that width.
  for (float c = 8.0f; c < 120.0f; c += 2.7f) y += 1500.0f / (1 + 4 * (x - c) * (x - c) / (0.04f * 0.04f));
  return y + 10.0f * std::sin(97.0f * x);
}

void BM_Peak_Search_100000(benchmark::State& st) {
  Diffraction_Pattern_Type p;
  p.npts = 100000;
  for (int i = 0; i < p.npts; ++i) {
    const float x = 5.0f + 0.00115f * static_cast<float>(i);
    p.x.push_back(x);
    p.y.push_back(Counts(x));
  }
  const std::string dir = "/tmp/";
  for (auto _ : st) {
    Detection_Result r;
    Search_Peaks_And_Background(p, 5.0f, 125.0f, " ", r, "2theta", dir);
    benchmark::DoNotOptimize(r.count);
  }
}
BENCHMARK(BM_Peak_Search_100000)->Unit(benchmark::kMillisecond);

void BM_Open_200_Xy_Files(benchmark::State& st) {
  kit::headless::Use();
  const std::string dir = "/tmp/grafel_bench_xy/";
  std::filesystem::create_directories(dir);
  // The list is the folder without its trailing slash, then a null character and a name for each
  // file.
  std::string list = dir.substr(0, dir.size() - 1);
  for (int f = 0; f < 200; ++f) {
    const std::string name = "p" + std::to_string(f) + ".xy";
    // The stream closes at the end of each turn, so each file is complete before the timed loop
    // opens it.
    std::ofstream out(dir + name);
    out << "Bench pattern\n";
    char line[64];
    for (int i = 0; i < 5000; ++i) {
      std::snprintf(line, sizeof line, "%10.4f %10.1f\n", 10.0 + 0.01 * i, 100.0 + i % 50);
      out << line;
    }
    // The null is built by count because a "\0" literal would be taken as an empty C string.
    list += std::string(1, '\0') + name;
  }
  Recent_List recent{"-", "-", "-", "-", "-"};
  Data_Load_Hooks hooks;
  hooks.error = [](const std::string&) {};
  for (auto _ : st) {
    // Without this reset a pass would start with the 200 patterns of the pass before still
    // counted.
    Profiles().nperfiles = 0;
    Xspace_Now() = Xspace_State{};
    Open_Data_Files(list, recent, hooks);
    benchmark::DoNotOptimize(Profiles().nperfiles);
  }
  Profiles().nperfiles = 0;
}
BENCHMARK(BM_Open_200_Xy_Files)->Unit(benchmark::kMillisecond);

}  // namespace
