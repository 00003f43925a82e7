// The generic graphics window's hot path: a sequential summary of 1,000 runs with 100 refined
// parameters read (the quantity list, then the values of every run) and drawn as a chart of
// 40 curves; the whole should stay well under 200 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/generic/generic_plot.h"
#include "plot/state/plot_state.h"

namespace {

// Generates a sequential summary, writes it to a scratch file and times the way from that file to
// a drawn plot. Each pass reads the lines, hands them to the sequential reader, which works with
// the selection installed beforehand, and draws the resulting global plot into an off-screen
// bitmap. Summary is called once, outside the timed loop.
std::vector<std::string> Summary(int runs, int npar) {
  std::vector<std::string> l;
  char buf[160];
  for (int r = 1; r <= runs; ++r) {
    l.push_back("NEW_REFINEMENT       run" + std::to_string(r));
    l.push_back("NUMPAR   " + std::to_string(npar));
    l.push_back("N_PATT     1");
    l.push_back("NPHASE     1");
    std::snprintf(buf, sizeof buf, "PARVAL %5d  %10.4f%9d", r, 10.0 + r, 1000 + r);
    l.push_back(buf);
    std::snprintf(buf, sizeof buf, "GLOBAL_CHI_2 %17.6G", 1.0 + 0.001 * r);
    l.push_back(buf);
    l.push_back("     1         R_Bragg(%):     4.5000000         3.0000000");
    l.push_back("     1   Unit_Cell_Volume:     62.400000        0.10000000E-01");
    l.push_back("     1    Weight_Fraction:     100.00000         0.0000000");
    // With the nine lines above, a run takes 9 + npar lines: 109 for 100 parameters, so 109,000
    // for 1,000 runs.
    for (int p = 1; p <= npar; ++p) {
      // The value drifts slowly with the run, so curves are not flat: p = 10 and r = 100 give
      // 1.11.
      std::snprintf(buf, sizeof buf, "%6dPar_%-16d%18.8G%18.8G", p, p, 1.0 + 0.01 * p + 0.0001 * r, 0.001 * p);
      l.push_back(buf);
    }
  }
  return l;
}

void BM_Sequential_Summary_Read_And_Drawn(benchmark::State& state) {
  kit::headless::Use();
  kit::Kit_Init();
  grafel::Set_Default_Preferences();
  const std::vector<std::string> lines = Summary(1000, 100);
  grafel::Set_Sequential_Selection([] {
    grafel::Sequential_Quantities& q = grafel::Seq_Quantities();
    // Indices 5 to 44 are 40 quantities, each with error bars; N_Plots below must equal that
    // count.
    for (int k = 5; k < 45; ++k) q.Y_Choice[static_cast<std::size_t>(k)] = q.Errbar[static_cast<std::size_t>(k)] = 1;
    grafel::Generic_Plot().N_Plots = 40;
    return true;
  });
  const std::string file = "/tmp/rvs_bench_series_" + std::to_string(::getpid()) + ".seq";
  {
    // The inner scope closes the stream, so the file is complete before the first read.
    std::ofstream out(file);
    for (const std::string& l : lines) out << l << '\n';
  }
  int bmp = 0;
  kit::WBitmapCreate(bmp, 1000, 600);
  for (auto _ : state) {
    std::vector<std::string> read;
    // The lines are moved into the second reader, so read must not be used after this; a result of
    // 0 means success.
    if (!grafel::Read_Generic_Lines(file, read) || grafel::Read_Sequential_Lines(std::move(read)) != 0)
      state.SkipWithError("read failed");
    kit::IGrSelect(kit::Target_Bitmap, bmp);
    kit::IGrClear();
    grafel::Draw_Generic_Plot();
    benchmark::DoNotOptimize(kit::Target_Display_List(kit::Target_Bitmap, bmp)->items.size());
  }
  // The selection is global and outlives this function, so it is taken out again.
  grafel::Set_Sequential_Selection(nullptr);
  std::remove(file.c_str());
}
BENCHMARK(BM_Sequential_Summary_Read_And_Drawn)->Unit(benchmark::kMillisecond);

}  // namespace
