// Sablon's pattern of a 4 x 4 x 4 supercell of a 10-atom P 1 cell (640 randomly displaced
// atoms): reflections, structure factors, profile, data file and listing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "lib/symmetry/space_groups.h"
#include "tools/sablon/powder_pattern.h"
#include "tools/sablon/sablon_job.h"

namespace {

// Sets up a ten-atom job in code and times the whole calculation, files included. The job is
// shared state, so it is first replaced by a fresh one, then given the defaults, then its own
// values; another order would lose them. The atoms' x values rise in steps of 0.09, so no two
// coincide. The seed hook returns 99 at each call, which keeps the random displacements
// repeatable. The work runs inside a temporary folder, and the old working folder is restored
// before that one is deleted.
void BM_Sablon_Supercell_Pattern(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "rvs_bench_sablon";
  std::filesystem::create_directories(dir);
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  sablon::Job() = sablon::Sablon_Job{};
  sablon::Set_Default_Conditions();
  sablon::Sablon_Job& j = sablon::Job();
  j.Code = "bench";
  gemlat::Set_Cell_From_Params({6.1f, 6.4f, 5.8f}, {90.0f, 95.0f, 90.0f}, j.Cell);
  gemlat::Set_SpaceGroup("P 1", j.Spg);
  gemlat::Allocate_Atom_List(10, j.Atoms);
  const char* sym[] = {"Fe", "O", "O", "O", "Si", "O", "Mg", "O", "Al", "O"};
  for (int k = 0; k < 10; ++k) {
    gemlat::Atom_Type& a = j.Atoms.Atoms[static_cast<std::size_t>(k)];
    a.Label = std::string(sym[k]) + std::to_string(k + 1);
    a.Chem_Symbol = sym[k];
    a.Sfac_Symbol = sym[k];
    a.X = {0.05f + 0.09f * static_cast<float>(k), 0.13f * static_cast<float>(k % 7), 0.07f * static_cast<float>(k % 5)};
    a.Biso = 0.5f;
    a.Occ = 1.0f;
    a.Mult = 1;
  }
  j.Supercell = true;
  j.N1 = j.N2 = j.N3 = 4;
  j.RandomB = 0.2f;
  sablon::Set_Supercell_Seed_Hook([] { return 99u; });
  for (auto _ : state) {
    std::string message;
    if (sablon::Calculate_Powder_Pattern(message) != 0) state.SkipWithError(message.c_str());
  }
  state.counters["reflections"] = sablon::Calculation().Reflections.Num_Reflections;
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Sablon_Supercell_Pattern)->Unit(benchmark::kMillisecond);

}  // namespace
