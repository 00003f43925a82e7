// Writing one million F10.4 fields through the formatter, against snprintf("%10.4f").
// The formatter must stay within twice the time of snprintf.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"

namespace {

// Number of values each benchmark formats per pass. All three draw on one shared vector, built on
// first use, and add up the lengths of the text they produce so that the work cannot be dropped.
// The two fortio cases differ in how many fields share a write call, which separates the cost of a
// call from that of a field.
constexpr std::size_t kFields = 1000000;

const std::vector<double>& Values() {
  static const std::vector<double> v = [] {
    // The fixed seed gives the same values in each run, so times can be compared.
    std::mt19937_64 rng(12345);
    // The range fits the field: -1000.0000 takes exactly the ten characters of F10.4.
    std::uniform_real_distribution<double> u(-1000.0, 1000.0);
    std::vector<double> out(kFields);
    for (auto& x : out) x = u(rng);
    return out;
  }();
  return v;
}

// One write statement, one field, per value: the per-statement cost included.
void BM_Fortio_F10_4_One_Per_Record(benchmark::State& state) {
  const auto& v = Values();
  for (auto _ : state) {
    std::size_t chars = 0;
    for (double x : v) {
      fortio::Item it(x);
      auto recs = fortio::Write_Records("(F10.4)", std::span<const fortio::Item>(&it, 1));
      chars += recs[0].size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFields));
}
BENCHMARK(BM_Fortio_F10_4_One_Per_Record)->Unit(benchmark::kMillisecond);

// Ten fields a record, as a listing writes them.
void BM_Fortio_F10_4_Ten_Per_Record(benchmark::State& state) {
  const auto& v = Values();
  // The items are made before the timed loop, whereas the one-per-record case makes each item
  // inside it.
  std::vector<fortio::Item> items(v.begin(), v.end());
  for (auto _ : state) {
    std::size_t chars = 0;
    // The span takes ten items from k on, so kFields must stay a multiple of 10.
    for (std::size_t k = 0; k < kFields; k += 10) {
      auto recs = fortio::Write_Records("(10F10.4)", std::span<const fortio::Item>(items.data() + k, 10));
      chars += recs[0].size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFields));
}
BENCHMARK(BM_Fortio_F10_4_Ten_Per_Record)->Unit(benchmark::kMillisecond);

void BM_Snprintf_F10_4(benchmark::State& state) {
  const auto& v = Values();
  for (auto _ : state) {
    std::size_t chars = 0;
    char buf[64];
    for (double x : v) {
      int n = std::snprintf(buf, sizeof buf, "%10.4f", x);
      chars += static_cast<std::size_t>(n);
      // The length alone is summed, so this keeps the characters themselves from being optimised
      // away.
      benchmark::DoNotOptimize(buf);
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFields));
}
BENCHMARK(BM_Snprintf_F10_4)->Unit(benchmark::kMillisecond);

}  // namespace
