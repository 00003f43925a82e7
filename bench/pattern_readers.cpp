// Reading observed patterns: a 100,000-point X,Y,sigma file, a free-format file of the
// same size and a 10 MB XRDML file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"

namespace {

// Writes a pattern file in each of three formats, points the shared run header at it and times the
// reader. A benchmark makes its text, Prepare stores it and fills in the header, and Run reads it
// repeatedly and checks the number of points. Prepare has to come before Run, as the reader takes
// file name and format from the header.
constexpr int Points = 100000;
#ifndef BENCH_XRDML_COUNTS
// Can be set on the compiler's command line for a file of another size.
#define BENCH_XRDML_COUNTS 1700000
#endif

void Prepare(const std::string& name, const std::string& ext, int ins, const std::string& text) {
  // Runs on the first call only, as the arrays serve all three benchmarks. The limits are set
  // before the allocation; 2,000,000 points leave room for the 1.7 million of the XRDML file.
  static const bool ready = [] {
    rivano::Dimension_Limits_Type& lim = rivano::Dims().Dimension_Limits;
    lim.MaxPOINT = 2000000;
    lim.MaxREFLX = lim.MaxPARAM = lim.MaxOVERL = 10;
    lim.Num_Patterns = 1;
    rivano::Allocate_Dynamic_Arrays();
    return true;
  }();
  (void)ready;
  const std::string path = (std::filesystem::temp_directory_path() / (name + ext)).string();
  std::ofstream(path, std::ios::binary) << text;
  rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
  h.NPATT = 1;
  // Selects the format: 10, 0 and 13 are passed for the three files here.
  h.Pat[0].Ins = ins;
  // The name goes in without its extension, which has its own field.
  h.Files[0].Data_Name = (std::filesystem::temp_directory_path() / name).string();
  h.Files[0].Data_Ext = ext;
}

void Run(benchmark::State& state, int expected) {
  for (auto _ : state) {
    // Clears the readers' state, so that each iteration reads the file anew.
    rivano::Reset_Pattern_Readers();
    int n = 1;
    rivano::Read_Intensity_Data(n);
    if (rivano::Pattern_Readers()(1).NPTS != expected) state.SkipWithError("wrong point count");
  }
}

void BM_Read_XY_Sigma(benchmark::State& state) {
  // Six header lines come before the data.
  std::string text = "XYDATA\nh\nh\nh\nh\nh\n";
  for (int i = 0; i < Points; ++i)
    text += std::to_string(5.0 + 0.001 * i) + " " + std::to_string(100 + i % 37) + " 10.5\n";
  Prepare("rvs_bench_xy", ".xy", 10, text);
  Run(state, Points);
}

void BM_Read_Free_Format(benchmark::State& state) {
  // Start, step and end must agree with the number of counts: (104.999 - 5.0) / 0.001 + 1 =
  // 100,000.
  std::string text = "5.0 0.001 104.999\n";
  for (int i = 0; i < Points; ++i) text += std::to_string(100 + i % 37) + (i % 10 == 9 ? "\n" : " ");
  Prepare("rvs_bench_free", ".dat", 0, text);
  Run(state, Points);
}

void BM_Read_Xrdml(benchmark::State& state) {
  // One scan of counts of up to five digits.
  constexpr int counts = static_cast<int>(BENCH_XRDML_COUNTS);   // 1.7 million counts: 10 MB
  std::string text = "<?xml version=\"1.0\"?>\n<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
                     "<startPosition>5.0</startPosition>\n<endPosition>105.0</endPosition>\n"
                     "<intensities unit=\"counts\">";
  // Counts lie between 1000 and 90999; i = 12 gives 95028 % 90000 + 1000 = 6028. The long long
  // factor is needed, as the product passes 13 x 10^9 for the last counts.
  for (int i = 0; i < counts; ++i) text += std::to_string(1000 + (i * 7919LL) % 90000) + " ";
  text += "</intensities>\n</xrdMeasurement>\n";
  Prepare("rvs_bench_xrdml", ".xrdml", 13, text);
  state.counters["MB"] = static_cast<double>(text.size()) / 1.0e6;
  Run(state, counts);
}

}  // namespace

BENCHMARK(BM_Read_XY_Sigma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Free_Format)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Xrdml)->Unit(benchmark::kMillisecond);
