// One least-squares cycle of a single-crystal refinement on one thread and on all cores: a
// model of ours written by the benchmark (P n m a, 8 operators, 40 atoms in general
// positions of which 37 refine x, y, z and B, two scale sets: 150 parameters) against
// 20,000 integrated intensities, run in a scratch folder as the console program runs it with
// one cycle. The counters give the seconds of the cycle (the structure factors and their
// derivatives of every observation, the normal matrix, its solution, the report) and of the
// whole run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/refinement_run.h"
#include "refine/base/thread_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAtoms = 40, kRefinedAtoms = 37, kObservations = 20000;
constexpr double kA = 14.0, kB = 16.0, kC = 18.0;

std::string Line(const char* fmt, auto... v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, v...);
  return buf;
}

// The control file and the observations (every hkl with no zero index, by increasing
// sin(theta)/lambda, in two scale sets by the parity of h + k + l).
void Write_Case(const fs::path& dir, int ncy) {
  std::ofstream dim(dir / "rivano.dim");
  dim << "MaxPOINT  = 70000     ! Maximum number of data points per pattern\n"
         "MaxREFLX  = 25000     ! Maximum number of reflections\n"
         "MaxPARAM  = 300       ! Maximum number of refinable parameters\n"
         "MaxOVERL  = 2000      ! Maximum number of overlapping reflections\n";
  std::ofstream pcr(dir / "sxbench.pcr");
  pcr << "COMM Single-crystal benchmark: 40 atoms in P n m a, 20000 intensities\n"
         "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
         "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0\n"
         "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
         "   0   0   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
         "!NCY  Eps  R_at  R_an  R_pr  R_gl\n"
      << Line("%3d", ncy)
      << ""
         "  0.10  1.00  1.00  1.00  1.00\n"
         "150    !Number of refined parameters\n"
         "!-------\n"
         "Benchmark phase\n";
  pcr << Line("%4d   0   0 0.0 0.0 0.0   0   4   0   0   0         0.000   0   0   1\n", kAtoms);
  pcr << "   0   0   0   0   0   0  1.0000  1.0000 -10.0000  0.0000    0      0      0      0\n";
  pcr << "P n m a\n";
  const char* el[4] = {"O", "C", "N", "Fe"};
  int code = 0;
  for (int a = 0; a < kAtoms; ++a) {
    const double x = std::fmod(0.1137 * (a + 1) + 0.031, 1.0), y = std::fmod(0.0729 * (a + 3) + 0.011, 1.0);
    const double z = std::fmod(0.1913 * (a + 2) + 0.057, 1.0);
    pcr << Line("A%-4d %-4s %8.5f %8.5f %8.5f %7.4f 1.0000 0 0 0 0\n", a + 1, el[a % 4], x, y, z, 0.5 + 0.01 * a);
    if (a < kRefinedAtoms) {
      pcr << Line("   %6.2f %6.2f %6.2f %6.2f   0.00\n", 10.0 * (code + 1) + 1, 10.0 * (code + 2) + 1,
                  10.0 * (code + 3) + 1, 10.0 * (code + 4) + 1);
      code += 4;
    } else {
      pcr << "     0.00   0.00   0.00   0.00   0.00\n";
    }
  }
  pcr << " 100.0 90.0 0.0 0.0 0.0 0.0 2\n";
  pcr << Line(" %6.2f %6.2f 0.0 0.0 0.0 0.0\n", 10.0 * (code + 1) + 1, 10.0 * (code + 2) + 1);
  pcr << " 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0\n 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
  pcr << Line(" %.4f %.4f %.4f 90 90 90\n", kA, kB, kC);
  pcr << " 0.0 0.0 0.0 0 0 0\n 0.0 0.0 0.0 0.0 0.0\n 0.0 0.0 0.0 0.0 0.0\n";
  std::vector<std::tuple<double, int, int, int>> hkl;
  for (int h = -30; h <= 30; ++h)
    for (int k = -30; k <= 30; ++k)
      for (int l = -30; l <= 30; ++l) {
        if (h == 0 || k == 0 || l == 0) continue;
        const double s2 = h * h / (kA * kA) + k * k / (kB * kB) + l * l / (kC * kC);
        if (s2 < 1.4) hkl.emplace_back(s2, h, k, l);
      }
  std::sort(hkl.begin(), hkl.end());
  std::ofstream in(dir / "sxbench.int");
  in << "Benchmark intensities\n(3i4,2f10.2,i4,3f8.4)\n  0.8400  0  0\n";
  for (int i = 0; i < kObservations && i < static_cast<int>(hkl.size()); ++i) {
    const auto& [s2, h, k, l] = hkl[static_cast<std::size_t>(i)];
    in << Line("%4d%4d%4d%10.2f%10.2f%4d  0.0000  0.0000  0.0000\n", h, k, l, 100.0 + (i % 37), 5.0,
               (h + k + l) % 2 == 0 ? 1 : 2);
  }
}

// The cycles stage of a run of two cycles less that of a run of one: one cycle, without the
// passes that every run makes once (the final evaluation after the last shifts).
void BM_Single_Crystal_Cycle(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  rivano::Set_Run_Threads(threads);
  const fs::path dir = fs::temp_directory_path() / ("rvs-bench-sxtal-" + std::to_string(threads));
  bench_run::Quiet_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const fs::path home = fs::current_path();
  double one = 0, two = 0, total = 0;
  int runs = 0;
  for (auto _ : state) {
    for (int ncy : {1, 2}) {
      state.PauseTiming();
      fs::remove_all(dir);
      fs::create_directories(dir);
      Write_Case(dir, ncy);
      fs::current_path(dir);
      bench_run::Name_Run("sxbench");
      state.ResumeTiming();
      const bench_run::Stage_Times t = bench_run::Run_Refinement();
      (ncy == 1 ? one : two) += t.cycles;
      if (ncy == 1) total += t.total;
      state.PauseTiming();
      fs::current_path(home);
      state.ResumeTiming();
    }
    ++runs;
  }
  fs::remove_all(dir);
  rivano::Set_Message_Sink(nullptr);
  rivano::Set_Run_Threads(0);
  state.counters["per_cycle_s"] = runs > 0 ? (two - one) / runs : 0.0;
  state.counters["run_s"] = runs > 0 ? total / runs : 0.0;
}

const int kCores = static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 1);
BENCHMARK(BM_Single_Crystal_Cycle)->Arg(1)->Arg(kCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
