// Reading a 640 x 256 detector numor of 20 frames (R49), all frames, and binning it onto its
// reciprocal-space grid.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/instrument/sxtal_settings.h"
#include "plot/images/reciprocal_grid.h"

namespace {

// Writes a synthetic R49 numor into the temporary folder and times two steps on it: reading the
// file, and building the reciprocal-space grid from a numor already read. Both benchmarks get the
// path from the same function, which writes the file only when it is absent. A change to the
// layout or the values therefore needs a new file name, or the old file is used again.
std::string Make_R49() {
  const std::string path = (std::filesystem::temp_directory_path() / "rvs_bench_r49_640x256x20_v2").string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream o(path);
  auto marker = [&](char c) { o << std::string(80, c) << '\n'; };
  // Integers go out in fields of eight characters without separators, so a value may have at most
  // eight digits.
  auto counts = [&](std::initializer_list<long long> f) {
    char b[16];
    for (long long v : f) {
      std::snprintf(b, sizeof b, "%8lld", v);
      o << b;
    }
    o << '\n';
  };
  const int np = 640 * 256, nf = 20;
  marker('R');
  counts({42, 0, 0});
  marker('A');
  counts({32, 0});
  o << "R49 24-Jun-15  user      local  \n";
  marker('A');
  counts({80, 0});
  o << std::string(72, ' ') << "omega   \n";
  marker('I');
  counts({31, 0});
  for (int l = 0; l < 4; ++l) {
    // Writes the 31 integers as three lines of ten and one of a single value; the second condition
    // ends the last line.
    for (int k = 0; k < 10 && l * 10 + k < 31; ++k) {
      const int idx = l * 10 + k + 1;
      // Position 7 (counted from 1) holds the 20 frames and position 24 the 163,840 counts of a
      // frame, so both follow nf and np.
      const long long v = idx == 2 ? 2 : idx == 5 ? 4 : idx == 7 ? nf : idx == 24 ? np : 0;
      char b[16];
      std::snprintf(b, sizeof b, "%8lld", v);
      o << b;
    }
    o << '\n';
  }
  marker('F');
  counts({50, 0});
  // Ten lines of five zeros give the 50 values announced above.
  for (int l = 0; l < 10; ++l) o << "  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00  0.00000000E+00\n";
  for (int f = 1; f <= nf; ++f) {
    marker('S');
    counts({f, 0, 0, 0, 0, 0});
    marker('F');
    counts({7, 0});
    {
      char b[128];
      // The fourth value changes with the frame, from 10100 in frame 1 to 12000 in frame 20. With
      // the two on the next line this makes the seven values announced.
      std::snprintf(b, sizeof b, "  1.00000000E+03  5.00000000E+02  7.70000000E+01%16.8E  2.00000000E+04\n", 10000.0 + 100.0 * f);
      o << b;
    }
    o << "  3.00000000E+04  4.00000000E+04\n";
    marker('I');
    counts({np, 0});
    // np is a multiple of 10, so the inner loop ends exactly at the last count.
    for (int i = 0; i < np; i += 10) {
      for (int k = 0; k < 10; ++k) {
        char b[16];
        // The counts run from 0 to 996, and each frame is the one before shifted by a pixel: pixel
        // 0 holds 1 in frame 1 and 2 in frame 2.
        std::snprintf(b, sizeof b, "%8d", (i + k + f) % 997);
        o << b;
      }
      o << '\n';
    }
  }
  return path;
}

void BM_R49_Numor_Read(benchmark::State& state) {
  const std::string path = Make_R49();
  for (auto _ : state) {
    // Closes the file before each read, so that an iteration does not start from what the last one
    // left open.
    gemlat::Close_R49_File();
    gemlat::SXTAL_Numor_Type r;
    gemlat::Read_SXTAL_Numor(path, "R49", r);
    if (gemlat::Numor_Error || r.counts_cols != 20) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.counts.data());
  }
}
BENCHMARK(BM_R49_Numor_Read)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same numor binned onto its reciprocal-space grid.
void BM_R49_Reciprocal_Grid(benchmark::State& state) {
  const std::string path = Make_R49();
  gemlat::Close_R49_File();
  gemlat::SXTAL_Numor_Type r;
  gemlat::Read_SXTAL_Numor(path, "R49", r);
  // Set after the read, which would otherwise have the last word on the angles.
  r.angles[3] = 40.0f;
  const float dist = 500, pix = 0.5f;
  const int nx = 640, ny = 256, flat = 2;
  // The geometry and the UB matrix are shared state of the library and are set before the grid is
  // built; nx and ny match the 640 x 256 pixels of the file.
  gemlat::Set_Detector_Geometry(&dist, &pix, &pix, &nx, &ny, &flat);
  gemlat::Set_Current_UB_Matrix(1.2f, {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}});
  for (auto _ : state) {
    if (!grafel::Build_Reciprocal_Grid(r)) state.SkipWithError("the grid could not be built");
    benchmark::DoNotOptimize(grafel::Grid_HKL.data());
  }
}
BENCHMARK(BM_R49_Reciprocal_Grid)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
