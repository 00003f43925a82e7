// Pairan's G(r) of a 100-atom molecular cell (ten 10-atom molecules in P 1) to 30 A on a
// 0.01 A grid, with the pair histogram of the pairs list: the whole final calculation of a
// run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/units/units.h"
#include "tools/pairan/gmx_input.h"
#include "tools/pairan/pair_tables.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/phase_pdf.h"

namespace {

// Writes a random molecular cell to a temporary folder, reads it as pairan input, builds the pair
// tables and the r grid, and times the calculation for the single phase. Input, tables and results
// are pairan's shared data, so the steps must keep their order: reset, read, tables, grid,
// calculation. The fixed seed gives the same cell, and so the same work, in each run.
std::string Molecular_Cell() {
  std::string t = "PDF_RANGE 0.5 0.01 30.0\nCell 11.2 11.6 10.4 90 97 90\nSpgr P 1\n";
  std::uint32_t seed = 2024u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  const char* species[] = {"C", "C", "C", "C", "C", "C", "N", "O", "H", "H"};
  for (int m = 0; m < 10; ++m) {
    const float cx = next(), cy = next(), cz = next();
    for (int a = 0; a < 10; ++a) {
      // Each atom lies within 0.06 of its molecule's centre in fractional units, so a coordinate
      // can fall a little outside 0 to 1.
      const float x = cx + 0.12f * (next() - 0.5f), y = cy + 0.12f * (next() - 0.5f),
                  z = cz + 0.12f * (next() - 0.5f);
      t += "Atom " + std::string(species[a]) + std::to_string(m * 10 + a + 1) + " " + species[a] + " " +
           std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 1.5 1.0\n";
    }
  }
  return t;
}

void BM_Compute_Phase_PDF_100_Atoms(benchmark::State& state) {
  // Drops the program's printed output, which would mix with the benchmark's.
  units::Set_Output_Sink(units::STDOUT_UNIT, [](std::string_view, bool) {});
  pairan::Show_Cpu_Times = false;
  const std::string dir = (std::filesystem::temp_directory_path() / "rvs_bench_pairan").string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/mol.gmx") << Molecular_Cell();
  bool ok = false;
  pairan::Reset_PDF_Data();
  pairan::Read_GMX_Input(dir + "/mol", "GMX", ok);
  if (!ok || !pairan::Set_Pair_Tables()) {
    state.SkipWithError("input not read");
    return;
  }
  pairan::PDF_Pattern& pat = pairan::Patterns[0];
  pat.R.resize(static_cast<std::size_t>(pat.NPoints));
  // Each r is computed from its index, so rounding errors do not add up along the grid.
  for (int k = 0; k < pat.NPoints; ++k) pat.R[static_cast<std::size_t>(k)] = pat.RMin + static_cast<float>(k) * pat.DR;
  // Turns on the pair histogram, which is part of the work to be timed.
  pairan::Phases[0].Write_Pairs = true;
  for (auto _ : state) {
    // Phase and pattern are numbered from 1 here, while the vectors above start at 0.
    pairan::Compute_Phase_PDF(1, 1, pat);
    benchmark::DoNotOptimize(pat.G_Calc.data());
  }
  state.counters["pairs"] = pairan::N_Gauss;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Compute_Phase_PDF_100_Atoms)->Unit(benchmark::kMillisecond);

}  // namespace
