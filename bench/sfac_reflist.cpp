// Structure factors of a reflection list (lib/sfac): 100 atoms in P 21 21 21, 20,000
// reflections, X-rays with the anomalous terms of Cu, on one thread and on four (the
// same bits). The tables are set up once; each call refills the temperature-occupancy and
// partial-sum tables and sums.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "lib/cell/cell_types.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "lib/sfac/structure_factors.h"
#include "lib/symmetry/space_groups.h"

namespace {

struct Problem {
  gemlat::Space_Group_Type group;
  gemlat::Atom_List_Type atoms;
  gemlat::Reflection_List_Type refs;
};

Problem& The_Problem() {
  static Problem p = [] {
    Problem q;
    gemlat::Set_SpaceGroup("P 21 21 21", q.group);
    gemlat::Cell_Type cell;
    gemlat::Set_Cell_From_Params({14.2f, 16.3f, 18.1f}, {90, 90, 90}, cell);
    // The sphere that holds about 20,000 reflections, cut to exactly 20,000.
    const float smax = 0.54f;
    int n = gemlat::Estimate_Num_Reflections(smax, cell.Direct_Volume);
    gemlat::Generate_Reflection_List_Full(cell, q.group, 0.0001f, smax, n, q.refs);
    if (q.refs.Num_Reflections < 20000) std::abort();
    q.refs.Num_Reflections = 20000;
    q.refs.Reflections.resize(20000);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    const char* el[] = {"C", "N", "O", "Fe"};
    q.atoms.Allocated = true;
    for (int j = 0; j < 100; ++j) {
      gemlat::Atom_Type a;
      a.Chem_Symbol = std::string(el[j % 4]) + (el[j % 4][1] ? "" : " ");
      a.Sfac_Symbol = (a.Chem_Symbol + "  ").substr(0, 4);
      a.X = {u(rng), u(rng), u(rng)};
      a.Occ = 1;
      a.Biso = 0.5f + u(rng);
      q.atoms.Atoms.push_back(a);
    }
    q.atoms.N_Atoms = 100;
    return q;
  }();
  return p;
}

void BM_Reflist_Xray_Anomalous(benchmark::State& state) {
  Problem& p = The_Problem();
  gemlat::Set_SF_Threads(static_cast<int>(state.range(0)));
  gemlat::Setup_Reflection_SF_Tables(p.refs, p.atoms, p.group, "XRA", 1.5406f);
  if (gemlat::SF_Error) state.SkipWithError(gemlat::SF_Error_Message.c_str());
  for (auto _ : state) {
    gemlat::Calc_Structure_Factors_Reflist(p.atoms, p.group, p.refs, "XRA", 1.5406f);
    benchmark::DoNotOptimize(p.refs.Reflections.data());
  }
  gemlat::Set_SF_Threads(1);
}
BENCHMARK(BM_Reflist_Xray_Anomalous)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The set-up with its per-reflection scattering tables, then the calculation.
void BM_Reflist_Setup_And_Calc(benchmark::State& state) {
  Problem& p = The_Problem();
  for (auto _ : state) {
    gemlat::Setup_Reflection_SF_Tables(p.refs, p.atoms, p.group, "XRA", 1.5406f);
    gemlat::Calc_Structure_Factors_Reflist(p.atoms, p.group, p.refs, "XRA", 1.5406f);
    benchmark::DoNotOptimize(p.refs.Reflections.data());
  }
}
BENCHMARK(BM_Reflist_Setup_And_Calc)->Unit(benchmark::kMillisecond);

}  // namespace
