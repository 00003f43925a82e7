// The magnetic space-group database: reading magnetic_data.txt, and reading it once and
// building all 1651 groups from the loaded tables. RIVANO names the suite folder (the
// build folder, which holds Docs/magnetic_data.txt, when it is not set).
#include <benchmark/benchmark.h>

#include <string>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "platform/os/os.h"

namespace {

bool Locate() {
  if (!osys::Get_Env("RIVANO")) osys::Set_Env("RIVANO", osys::Current_Directory() + "/..");
  return true;
}

void BM_Read_Magnetic_Database(benchmark::State& state) {
  Locate();
  for (auto _ : state) {
    gemlat::Read_Magnetic_Database();
    if (gemlat::Mag_Db_Error) state.SkipWithError("database not found");
  }
  gemlat::Free_Magnetic_Database();
}
BENCHMARK(BM_Read_Magnetic_Database)->Unit(benchmark::kMillisecond);

void BM_Read_And_Build_All_Groups(benchmark::State& state) {
  Locate();
  gemlat::Magnetic_Space_Group_Type g;
  for (auto _ : state) {
    gemlat::Free_Magnetic_Database();
    for (int n = 1; n <= gemlat::Mag_Db_Num_Groups; ++n) {
      gemlat::Set_Shubnikov_Group(std::to_string(n), "", g, nullptr, nullptr, true);
      benchmark::DoNotOptimize(g.Multip);
    }
    if (gemlat::Mag_Error) state.SkipWithError("database not found");
  }
  gemlat::Free_Magnetic_Database();
}
BENCHMARK(BM_Read_And_Build_All_Groups)->Unit(benchmark::kMillisecond);

}  // namespace
