// The model G(r) of a refinement and its Jacobian: two phases of 100 atoms each (P 1 cells
// of 12 A), 40 free parameters (scale, fraction, both cells, delta2 of both phases and the
// positions of eight atoms), on one pattern of 2,001 points. The Jacobian is meant to cost
// at most four G(r) evaluations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/codes/refinement_vectors.h"
#include "lib/math/math_types.h"
#include "platform/units/units.h"
#include "tools/pairan/gmx_input.h"
#include "tools/pairan/model_gr.h"
#include "tools/pairan/pair_tables.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/refinement.h"

namespace {

// Writes a two-phase input file, reads it through pairan's own input code and sets up the
// refinement, then times the model alone and the model with its Jacobian. The phases differ in
// their tag and random seed. All of this lives in pairan's shared data, so the model is built
// once, on first use, and both benchmarks work on it. Each of them skips if the build failed.
std::string Phase_Text(char tag, std::uint64_t seed) {
  std::string t = std::string("PHASE_") + tag + " 0.5\nCell 12 12.2 12.4 90 90 90\nSpgr P 1\n";
  char buf[128];
  for (int i = 0; i < 100; ++i) {
    // Jittered 5 x 5 x 4 lattice.
    auto u = [&seed]() {
      // A 64-bit congruential generator that relies on unsigned wrap-around. The top 53 bits
      // divided by 2^53 give a number from 0 up to but not including 1, the same in each run.
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    // Atom i = 37 sits at lattice place 2, 2, 1, so x lies between 0.40 and 0.46 and z between
    // 0.25 and 0.325. The jitter is below a third of a step, so atoms cannot meet.
    const double x = ((i % 5) + 0.3 * u()) / 5.0, y = (((i / 5) % 5) + 0.3 * u()) / 5.0, z = ((i / 25) + 0.3 * u()) / 4.0;
    std::snprintf(buf, sizeof buf, "Atom %c%d %s %.5f %.5f %.5f 0.6 1.0\n", tag, i + 1, i % 2 ? "O" : "Fe", x, y, z);
    t += buf;
  }
  t += "GVARY cell\nGVARY delta2\n";
  // Frees the positions of the first four atoms, 12 parameters for each phase.
  for (int i = 1; i <= 4; ++i) t += std::string("VARY xyz ") + tag + std::to_string(i) + "\n";
  return t;
}

struct Model {
  Model() {
    const auto dir = std::filesystem::temp_directory_path() / "bench_pairan_model";
    std::filesystem::create_directories(dir);
    const std::string code = (dir / "two").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read below.
    std::ofstream(code + ".gmx") << "PATTERN_1\nPDF_RANGE 0.5 0.01 20.5\nDAMP 0.02\nGVARY Scalef\n"
                                 << Phase_Text('A', 3) << "GVARY xfract\n"
                                 << Phase_Text('B', 5) << "lsq_conditions\nend\n";
    // An empty sink drops what the set-up would print among the benchmark results.
    units::Set_Output_Sink(units::STDOUT_UNIT, [](std::string_view, bool) {});
    units::Open_Options opt;
    opt.status = "replace";
    opt.action = "write";
    units::Open(pairan::Lun_Out, code + "_pdf.out", opt);
    bool ok = false;
    pairan::Read_GMX_Input(code, "GMX", ok);
    if (ok) ok = pairan::Set_Pair_Tables();
    for (auto& p : pairan::Patterns) {
      // There is no data file, so the grid is filled by hand: 0.5 + 0.01 x 2000 = 20.5, the end of
      // PDF_RANGE. Zero observations with unit sigmas complete the pattern before the refinement
      // is set up.
      p.NPoints = 2001;
      p.R.resize(2001);
      for (int k = 0; k < 2001; ++k) p.R[static_cast<std::size_t>(k)] = p.RMin + 0.01f * static_cast<float>(k);
      p.G_Obs.assign(2001, 0.0f);
      p.Sigma.assign(2001, 1.0f);
    }
    bool refine = false;
    std::string error;
    ok = ok && pairan::Setup_Refinement(refine, error, -1);
    // 24 coordinates, 12 cell parameters, two delta2, the scale and the fraction make 40. Another
    // count would not fit the Jacobian's columns.
    valid = ok && gemlat::Ref_Count == 40;
  }
  bool valid = false;
};

Model& The_Model() {
  static Model m;
  return m;
}

void BM_Model_G(benchmark::State& state) {
  if (!The_Model().valid) return state.SkipWithError("model not built");
  for (auto _ : state) {
    pairan::Calc_Gr_And_Derivatives();
    benchmark::DoNotOptimize(pairan::Patterns[0].G_Calc.data());
  }
  state.counters["Gaussians"] = static_cast<double>(pairan::N_Gauss);
}
BENCHMARK(BM_Model_G)->Unit(benchmark::kMillisecond);

void BM_Model_Jacobian(benchmark::State& state) {
  if (!The_Model().valid) return state.SkipWithError("model not built");
  // One row for each point and one column for each free parameter, allocated outside the timed
  // loop.
  gemlat::Matrix<float> J(2001, 40);
  for (auto _ : state) {
    pairan::Calc_Gr_And_Derivatives(&J);
    benchmark::DoNotOptimize(J.data());
  }
}
BENCHMARK(BM_Model_Jacobian)->Unit(benchmark::kMillisecond);

}  // namespace
