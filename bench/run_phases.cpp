// Where the time of a whole refinement goes: reading the control file and the data, setting
// the run up, the least-squares cycles, and the end of the run (listing, summary, profile file,
// rewritten control file). Each example of examples/ runs in a scratch folder exactly as the
// console program runs it; the counters give the seconds of each stage and the share of the
// run spent outside the cycles. The rutile example is also run on a pattern of 10,001 points
// (the same range with a step of 0.012) for the time of one cycle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/refinement_run.h"

#ifndef RVS_SOURCE_DIR
#define RVS_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

struct Example {
  std::string folder, code;
  std::vector<std::string> files;
};

const std::vector<Example>& Examples() {
  static const std::vector<Example> e = {
      {"rutile", "rutile", {"rutile.pcr", "rutile.dat"}},
      {"perovskite", "perovskite", {"perovskite.pcr", "perovskite.dat"}},
      {"joint", "joint", {"joint.pcr", "joint_xray.dat", "joint_neutron.dat"}},
  };
  return e;
}

using bench_run::Quiet_Sink;

// The rutile pattern on 10,001 points: the observed counts of the example interpolated onto the
// finer step (the refinement only needs a pattern of that size with the example's peaks).
void Write_Fine_Rutile(const fs::path& dir) {
  std::ifstream in(dir / "rutile.dat");
  std::string head;
  std::getline(in, head);
  std::istringstream hs(head);
  double t0 = 0, step = 0, t1 = 0;
  hs >> t0 >> step >> t1;
  std::vector<double> y;
  for (double v; in >> v;) y.push_back(v);
  const int n = 10001;
  const double fine = (t1 - t0) / (n - 1);
  std::ofstream out(dir / "rutile.dat", std::ios::trunc);
  out << t0 << ' ' << fine << ' ' << t1 << '\n';
  for (int i = 0; i < n; ++i) {
    const double u = i * fine / step;
    const auto j = static_cast<std::size_t>(std::min<double>(std::floor(u), static_cast<double>(y.size() - 2)));
    const double f = u - static_cast<double>(j);
    out << std::lround(y[j] * (1 - f) + y[j + 1] * f) << (i % 10 == 9 ? '\n' : ' ');
  }
  out << '\n';
  // The step of the control file's pattern line follows the data.
}

void Run_Example(benchmark::State& state, const Example& ex, bool fine) {
  const fs::path src = fs::path(RVS_SOURCE_DIR) / "examples" / ex.folder;
  const fs::path dir = fs::temp_directory_path() / ("rvs-bench-" + ex.code + (fine ? "-fine" : ""));
  Quiet_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const fs::path home = fs::current_path();
  double read = 0, setup = 0, cycles = 0, finish = 0, total = 0;
  int runs = 0, ncycles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& f : ex.files) fs::copy_file(src / f, dir / f);
    if (fine) Write_Fine_Rutile(dir);
    fs::current_path(dir);
    bench_run::Name_Run(ex.code);
    state.ResumeTiming();

    const bench_run::Stage_Times t = bench_run::Run_Refinement();
    read += t.read;
    setup += t.setup;
    cycles += t.cycles;
    finish += t.finish;
    total += t.total;
    ncycles += t.ncycles;
    ++runs;
    state.PauseTiming();
    fs::current_path(home);
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  rivano::Set_Message_Sink(nullptr);
  state.counters["read_s"] = read / runs;
  state.counters["setup_s"] = setup / runs;
  state.counters["cycles_s"] = cycles / runs;
  state.counters["finish_s"] = finish / runs;
  state.counters["per_cycle_s"] = ncycles > 0 ? cycles / ncycles : 0.0;
  state.counters["outside_pct"] = total > 0 ? 100.0 * (total - cycles) / total : 0.0;
}

void Register() {
  for (const Example& ex : Examples())
    benchmark::RegisterBenchmark(("Run/" + ex.code).c_str(), [&ex](benchmark::State& s) { Run_Example(s, ex, false); })
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Run/rutile_10001", [](benchmark::State& s) { Run_Example(s, Examples()[0], true); })
      ->Unit(benchmark::kMillisecond);
}

const int registered = (Register(), 0);

}  // namespace
