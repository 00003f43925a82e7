// The heavy paths of the geometry library: the distance listing with standard deviations
// and the neighbour table of cells of 200, 1,000 and 10,000 atoms to 3.5 A, and the bond-valence energy landscape of a test ion on a
// 100 x 100 x 100 grid, on one thread and on every processor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/neighbour_search.h"
#include "lib/geometry/pair_search.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"

namespace {

using namespace gemlat;

// n atoms on a jittered m x m x m lattice (m^3 >= n) of a cubic P 1 cell of 14 A for 200
// atoms, its volume growing with n (about 2.3 A between atoms, 14 neighbours within 3.5 A).
void Lattice_Atoms(int n, Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms) {
  int m = 1;
  while (m * m * m < n) ++m;
  const float side = 14.0f * static_cast<float>(std::cbrt(n / 200.0));
  Set_Cell_From_Params({side, side, side}, {90.0f, 90.0f, 90.0f}, cell);
  Set_SpaceGroup("P 1", spg);
  Allocate_Atom_List(n, atoms);
  std::uint32_t seed = 12345u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int a = 0; a < n; ++a) {
    Atom_Type& at = atoms.Atoms[a];
    at.Label = ftext::Fixed("A" + std::to_string(a + 1), 20);
    const int i = a % m, j = (a / m) % m, k = a / (m * m);
    const float x = (i + 0.3f * next()) / m;
    const float y = (j + 0.3f * next()) / m;
    const float z = (k + 0.3f * next()) / m;
    at.X = {x, y, z};
    at.X_Std = {0.0005f, 0.0005f, 0.0005f};
  }
}

// The distance listing with standard deviations to 3.5 A (no file written), from the cell
// list (argument 2: 0) or from the search of every pair (1). Against the neighbour list of
// ASE (ase.neighborlist.neighbor_list "ijd" to 3.5 A on the same cells, python3-ase 3.22.1,
// best of 5), measured in one sitting on 27 Dec 2026 (load about 18), at 200 / 1,000 /
// 10,000 atoms: ASE 14.8 / 77.7 / 466 ms; this listing 1.36 / 7.38 / 62.7 ms; the neighbour
// table 0.93 / 4.92 / 52.6 ms; the search of every pair 15.0 ms / 240 ms / (not run).
void BM_Distance_Listing(benchmark::State& state) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Lattice_Atoms(static_cast<int>(state.range(0)), cell, spg, atoms);
  Set_Pair_Search_Mode(state.range(1) != 0 ? Pair_Search_Mode::All_Pairs : Pair_Search_Mode::Automatic);
  for (auto _ : state) {
    Calc_Distance_Angle_Restraints(3.5f, 0.0f, cell, spg, atoms);
    benchmark::DoNotOptimize(Neighbour_Table.Count(1));
  }
  Set_Pair_Search_Mode(Pair_Search_Mode::Automatic);
}
BENCHMARK(BM_Distance_Listing)
    ->Args({200, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({200, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

// The neighbour table (no deviations, no listing) to 3.5 A.
void BM_Neighbour_Table(benchmark::State& state) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Lattice_Atoms(static_cast<int>(state.range(0)), cell, spg, atoms);
  for (auto _ : state) {
    Calc_Neighbour_Table(0, 3.5f, cell, spg, atoms);
    benchmark::DoNotOptimize(Neighbour_Table.Count(1));
  }
}
BENCHMARK(BM_Neighbour_Table)->Arg(200)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Li+ in a spinel-like cubic oxide of 56 atoms per cell.
void BM_BVEL_Map_100(benchmark::State& state) {
  Cell_Type cell;
  Space_Group_Type spg;
  Set_Cell_From_Params({8.24f, 8.24f, 8.24f}, {90, 90, 90}, cell);
  Set_SpaceGroup("F d -3 m:2", spg);
  BVS_Atom_Set_Type a;
  Allocate_BVS_Atom_Set(3, a);
  const char* sym[3] = {"Li", "Mn", "O "};
  const float q[3] = {1, 3.5f, -2};
  const Vec3f x[3] = {{0.125f, 0.125f, 0.125f}, {0.5f, 0.5f, 0.5f}, {0.263f, 0.263f, 0.263f}};
  for (int i = 0; i < 3; ++i) {
    a.Atom[i].Label = ftext::Fixed(sym[i], 20);
    a.Atom[i].Chem_Symbol = sym[i];
    a.Atom[i].Sfac_Symbol = ftext::Fixed(sym[i], 4);
    a.Atom[i].Charge = q[i];
    a.Atom[i].X = x[i];
    a.Atom[i].Mult = Get_Site_Multiplicity(x[i], spg);
    a.Atom[i].Occ = static_cast<float>(a.Atom[i].Mult) / spg.Multiplicity;
  }
  a.Atom[1].Charge = 4.0f;
  Build_Species_Table(a, spg.Multiplicity);
  Set_BVEL_Table(a);
  Set_BV_Map_Threads(static_cast<int>(state.range(0)));
  Array3<float> grid;
  for (auto _ : state) {
    Calc_BVEL_Map(a, spg, cell, "/tmp/bench_bvel", 100, 100, 100, "LI+1", 6.0f, nullptr, nullptr, nullptr, nullptr,
                  nullptr, &grid);
    benchmark::DoNotOptimize(grid.values().data());
  }
  Set_BV_Map_Threads(0);
  state.counters["threads"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_BVEL_Map_100)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
