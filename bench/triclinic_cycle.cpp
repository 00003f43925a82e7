// The cycles of a low-symmetry refinement on one thread and on all cores: the triclinic
// fixture of the console tests (P -1, twelve atoms, neutron, 20,001 points, 2,849
// reflections, 65 parameters), run in a scratch folder as the console program runs it. The
// argument is the thread count of the run's pool; the counters give the seconds of one
// cycle (peak data and structure factors, the profile with its derivatives, the normal
// matrix, its solution and the cycle's report) and of the whole run. The rutile example
// runs the same way for its time on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/refinement_run.h"
#include "refine/base/thread_pool.h"

#ifndef RVS_SOURCE_DIR
#define RVS_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

using bench_run::Quiet_Sink;

void Run_Case(benchmark::State& state, const fs::path& src, const std::string& code, const std::vector<std::string>& files) {
  const int threads = static_cast<int>(state.range(0));
  rivano::Set_Run_Threads(threads);
  const fs::path dir = fs::temp_directory_path() / ("rvs-bench-cycle-" + code + "-" + std::to_string(threads));
  Quiet_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const fs::path home = fs::current_path();
  double cycles = 0, total = 0;
  int ncycles = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const std::string& f : files) fs::copy_file(src / f, dir / f);
    fs::current_path(dir);
    bench_run::Name_Run(code);
    state.ResumeTiming();

    const bench_run::Stage_Times t = bench_run::Run_Refinement();
    cycles += t.cycles;
    total += t.total;
    ncycles += t.ncycles;
    ++runs;
    state.PauseTiming();
    fs::current_path(home);
    state.ResumeTiming();
  }
  fs::remove_all(dir);
  rivano::Set_Message_Sink(nullptr);
  rivano::Set_Run_Threads(0);
  state.counters["per_cycle_s"] = ncycles > 0 ? cycles / ncycles : 0.0;
  state.counters["cycles_s"] = cycles / runs;
  state.counters["run_s"] = total / runs;
}

const int kCores = static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1);

void BM_Triclinic(benchmark::State& s) {
  Run_Case(s, fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "triclinic", "triclinic",
           {"triclinic.pcr", "triclinic.dat"});
}
void BM_Rutile(benchmark::State& s) {
  Run_Case(s, fs::path(RVS_SOURCE_DIR) / "examples" / "rutile", "rutile", {"rutile.pcr", "rutile.dat"});
}

BENCHMARK(BM_Triclinic)->Arg(1)->Arg(8)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Rutile)->Arg(1)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
