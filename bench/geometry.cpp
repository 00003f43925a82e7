// The heavy paths of the geometry library: the distance listing with standard deviations
// of a 200-atom cell to 3.5 A, and the bond-valence energy landscape of a test ion on a
// 100 x 100 x 100 grid, on one thread and on every processor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <thread>

#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"

namespace {

using namespace gemlat;

// 200 atoms on a jittered 6 x 6 x 6 lattice of a 14 A cell (about 2.3 A apart).
void Two_Hundred_Atoms(Cell_Type& cell, Space_Group_Type& spg, Atom_List_Type& atoms) {
  Set_Cell_From_Params({14.0f, 14.0f, 14.0f}, {90.0f, 90.0f, 90.0f}, cell);
  Set_SpaceGroup("P 1", spg);
  Allocate_Atom_List(200, atoms);
  std::uint32_t seed = 12345u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int n = 0; n < 200; ++n) {
    Atom_Type& a = atoms.Atoms[n];
    a.Label = ftext::Fixed("A" + std::to_string(n + 1), 20);
    const int i = n % 6, j = (n / 6) % 6, k = n / 36;
    a.X = {(i + 0.3f * next()) / 6.0f, (j + 0.3f * next()) / 6.0f, (k + 0.3f * next()) / 6.0f};
    a.X_Std = {0.0005f, 0.0005f, 0.0005f};
  }
}

void BM_Distance_Listing_200_Atoms(benchmark::State& state) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Two_Hundred_Atoms(cell, spg, atoms);
  for (auto _ : state) {
    Calc_Distance_Angle_Restraints(3.5f, 0.0f, cell, spg, atoms);
    benchmark::DoNotOptimize(Neighbour_Table.Count(1));
  }
}
BENCHMARK(BM_Distance_Listing_200_Atoms)->Unit(benchmark::kMillisecond);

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
