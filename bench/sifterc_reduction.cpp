// sifterc: reading, ordering and reducing 400000 reflections of a P 1 21/c 1 crystal
// (a = 10, b = 12, c = 14, beta = 100), each unique reflection measured in several of its
// 2/m equivalents. Equivalence and absences are the 2/m and 21/c rules written out.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/sifterc/sifterc.h"

namespace {

std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  lines.reserve(sifterc::Max_Reflections);
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, relying on 32-bit wrap-around: every run
  // gets the same reflections.
  auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
  char buf[96];
  while (lines.size() < static_cast<std::size_t>(sifterc::Max_Reflections)) {
    // The shift drops the low bits, which repeat with short periods, and leaves 24 bits, so the
    // conversion to int can't turn negative before the remainder. h and l span -15 to 15, k spans
    // 0 to 20.
    const int h = int(next() >> 8) % 31 - 15, k = int(next() >> 8) % 21, l = int(next() >> 8) % 31 - 15;
    const int s = (next() >> 9) % 4;
    // Bit 0 flips h and l together and bit 1 flips k, which yields the four 2/m equivalents: (3,
    // 4, -5) with s = 3 becomes (-3, -4, 5).
    const int hh = s & 1 ? -h : h, ll = s & 1 ? -l : l, kk = s & 2 ? -k : k;
    std::snprintf(buf, sizeof buf, "%d %d %d %.2f %.2f", hh, kk, ll, 100.0 + (next() >> 24), 5.0);
    lines.push_back(buf);
  }
  return lines;
}

void BM_Reduce_400000(benchmark::State& state) {
  const auto lines = Lines();
  for (auto _ : state) {
    sifterc::Reduction_Options opt;
    opt.hkl_type = 1;
    opt.cell = {10, 12, 14, 90, 100, 90};
    opt.has_cell = opt.has_wave = true;
    opt.wave = 0.7f;
    std::vector<sifterc::Reflection> list;
    std::ostringstream screen;
    sifterc::Read_Reflection_Lines(lines, opt, list, screen);
    sifterc::Order_By_Two_Theta(list);
    // Equivalent reflections share one key, the larger of the two candidates in lexicographic
    // order. (-3, -4, 5) gives (-3, 4, 5) and (3, 4, -5), and the second wins.
    auto canon = [&](int f) {
      const auto& h = list[f].h;
      const std::array<int, 3> a{int(h[0]), std::abs(int(h[1])), int(h[2])};
      const std::array<int, 3> b{-a[0], a[1], -a[2]};
      return std::max(a, b);
    };
    auto absent = [&](int f) {
      const auto& h = list[f].h;
      // Testing for != 0 also catches negative odd indices, since -3 % 2 is -1. (2, 0, 3) and (0,
      // 3, 0) are absent, (0, 3, 1) is not.
      return (h[1] == 0 && int(h[2]) % 2 != 0) || (h[0] == 0 && h[2] == 0 && int(h[1]) % 2 != 0);
    };
    const auto r = sifterc::Reduce_Equivalents(
        list, opt, absent, [&](int f, int e) { return canon(f) == canon(e); });
    benchmark::DoNotOptimize(r.r_internal);
    state.counters["groups"] = static_cast<double>(r.groups.size());
  }
}
BENCHMARK(BM_Reduce_400000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
