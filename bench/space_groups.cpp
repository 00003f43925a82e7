// Set_SpaceGroup over all 612 tabulated settings, by Hermann-Mauguin and by Hall symbol.
#include <benchmark/benchmark.h>

#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/spgr_settings_table.h"

namespace {

void BM_SetSpaceGroup_AllSettings_HM(benchmark::State& state) {
  gemlat::Load_Spgr_Settings_Table();
  gemlat::Space_Group_Type g;
  for (auto _ : state) {
    // One iteration is a pass over the whole table, and the same g is refilled for each setting.
    for (const auto& row : gemlat::Spgr_Settings_Table) {
      gemlat::Set_SpaceGroup(row.HM_Symbol, g);
      benchmark::DoNotOptimize(g.Multiplicity);
    }
  }
  // The literal must equal the number of table rows for the reported rate to mean settings per
  // second.
  state.SetItemsProcessed(state.iterations() * 612);
}
BENCHMARK(BM_SetSpaceGroup_AllSettings_HM)->Unit(benchmark::kMillisecond);

void BM_SetSpaceGroup_AllSettings_Hall(benchmark::State& state) {
  gemlat::Load_Spgr_Settings_Table();
  gemlat::Space_Group_Type g;
  for (auto _ : state) {
    for (const auto& row : gemlat::Spgr_Settings_Table) {
      // "HAL" has the symbol taken as a Hall symbol; the two arguments before it are only
      // placeholders needed to reach that position.
      gemlat::Set_SpaceGroup(row.Hall_Symbol, g, {}, nullptr, "HAL");
      benchmark::DoNotOptimize(g.Multiplicity);
    }
  }
  state.SetItemsProcessed(state.iterations() * 612);
}
BENCHMARK(BM_SetSpaceGroup_AllSettings_Hall)->Unit(benchmark::kMillisecond);

}  // namespace
