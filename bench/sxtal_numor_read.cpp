// Reading a 2D-detector numor frame by frame: a 640 x 256 detector with 20 frames, the whole
// numor in one call and one frame of it.
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "lib/instrument/sxtal_numors.h"

namespace {

// The numor in the block layout of the instrument, written once per process.
const std::string& Numor_Path() {
  // The initialiser runs on the first call only, so the benchmark that runs first has the file
  // written before its timed loop, and later calls just return the stored path.
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "rvs_bench_r49_640x256x20").string();
    const int nx = 640, ny = 256, frames = 20, n_angles = 2;
    std::FILE* f = std::fopen(p.c_str(), "w");
    auto marker = [&](char c) {
      for (int i = 0; i < 80; ++i) std::fputc(c, f);
      std::fputc('\n', f);
    };
    // A block is its marker line, a line with the count, then the values ten to a line; the second
    // test ends a short last line, so 31 values give three full lines and one of a single value.
    auto ints = [&](const std::vector<long long>& v) {
      marker('I');
      std::fprintf(f, "%8zu%8d\n", v.size(), 0);
      for (std::size_t i = 0; i < v.size(); ++i) std::fprintf(f, (i % 10 == 9 || i + 1 == v.size()) ? "%8lld\n" : "%8lld", v[i]);
    };
    auto reals = [&](const std::vector<double>& v) {
      marker('F');
      std::fprintf(f, "%8zu%8d\n", v.size(), 0);
      for (std::size_t i = 0; i < v.size(); ++i) std::fprintf(f, (i % 5 == 4 || i + 1 == v.size()) ? "%16.8E\n" : "%16.8E", v[i]);
    };
    marker('R');
    std::fprintf(f, "%8d%8d%8d\n", 49001, 0, 0);
    marker('A');
    std::fprintf(f, "%8d%8d\nR49 27-Dec-26 bench\n", 19, 0);
    marker('A');
    // The count announced is the width of the text that follows: 72 + 8 = 80 characters here, 19
    // in the block before.
    std::fprintf(f, "%8d%8d\n%-72s%-8s\n", 80, 0, "benchmark numor", "omega");
    std::vector<long long> iv(31, 0);
    iv[1] = 2;
    iv[4] = n_angles;
    iv[6] = frames;
    iv[23] = static_cast<long long>(nx) * ny;
    ints(iv);
    reals(std::vector<double>(50, 1.0));
    std::vector<long long> c(static_cast<std::size_t>(nx) * ny);
    for (int k = 1; k <= frames; ++k) {
      marker('S');
      std::fprintf(f, "%8d%8d%8d%8d%8d%8d\n", k, 0, 0, 0, 0, 0);
      reals({1000.0, 5000.0, 1.0e6, 1000.0 * k, 0.0});
      // The counts stay within 0 to 999, inside the eight-character field, and differ between
      // frames: the first cell holds 13 in frame 1 and 221 in frame 17.
      for (std::size_t p = 0; p < c.size(); ++p) c[p] = static_cast<long long>((p * 7 + k * 13) % 1000);
      ints(c);
    }
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_Read_R49_Whole(benchmark::State& state) {
  const std::string& p = Numor_Path();
  for (auto _ : state) {
    // A new object for each iteration, so its construction and destruction are timed with the
    // reading.
    gemlat::SXTAL_Numor_Type r;
    gemlat::Read_SXTAL_Numor(p, "R49", r);
    if (gemlat::Numor_Error || r.counts_cols != 20) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.counts.data());
  }
  gemlat::Close_R49_Numor_File();
}
BENCHMARK(BM_Read_R49_Whole)->Unit(benchmark::kMillisecond);

void BM_Read_R49_One_Frame(benchmark::State& state) {
  const std::string& p = Numor_Path();
  // Declared outside the loop, so one object serves all iterations and its construction is not
  // timed.
  gemlat::SXTAL_Numor_Type r;
  const std::vector<int> frame = {17};
  for (auto _ : state) {
    gemlat::Read_SXTAL_Numor(p, "R49", r, nullptr, &frame);
    if (gemlat::Numor_Error) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.counts.data());
  }
  gemlat::Close_R49_Numor_File();
}
BENCHMARK(BM_Read_R49_One_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
