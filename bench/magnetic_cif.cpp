// Reading a magnetic CIF of about 1 MB (operators, 384 atoms with moments, and a long loop
// the reader passes over).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/magnetic/magnetic_cif.h"
#include "lib/magnetic/magnetic_groups.h"

namespace {

// Builds a CIF in memory as a vector of lines and times the reader on it, so making the text is
// not part of the measured time. The text holds a cell, four operators, an atom loop, a moment
// loop and a loop padded up to the wanted size. The lines are made once; each iteration passes
// them to the reader with the same three result objects.
std::vector<std::string> One_Megabyte() {
  std::vector<std::string> l = {"data_bench", "_cell_length_a 10.0", "_cell_length_b 10.0", "_cell_length_c 10.0",
                                "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 90", "",
                                "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
                                "1 x,y,z,+1", "2 -x,-y,z,-1", "3 -x,y,-z,+1", "4 x,-y,-z,-1", "",
                                "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                                "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_U_iso_or_equiv"};
  // The last digits come from i % 10 and i % 7: atom 13 gets x 0.13(2) and y 0.26(3). Positions
  // repeat after 70 atoms, but the labels stay unique.
  for (int i = 0; i < 384; ++i)
    l.push_back("Fe" + std::to_string(i) + " Fe3+ 0.1" + std::to_string(i % 10) + "(2) 0.2" + std::to_string(i % 7) +
                "(3) 0.3(1) 0.005(1)");
  l.insert(l.end(), {"", "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                     "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z"});
  // Uses the labels Fe0 to Fe383 again, so each moment row has its atom in the loop above.
  for (int i = 0; i < 384; ++i) l.push_back("Fe" + std::to_string(i) + " 1.5(1) 0.0 2.0(2)");
  l.insert(l.end(), {"", "loop_", "_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22"});
  std::size_t bytes = 0;
  // The extra 1 stands for the line end, which the strings do not hold.
  for (const auto& s : l) bytes += s.size() + 1;
  // Stops at the first row that brings the total to 1,048,576 bytes or more, so the rows above may
  // change without changing the size much.
  for (int i = 0; bytes < (1u << 20); ++i) {
    l.push_back("O" + std::to_string(i) + " 0.01234(5) 0.02345(6)   # padding rows of a loop the reader skips");
    bytes += l.back().size() + 1;
  }
  return l;
}

void BM_Read_Magnetic_Cif_1MB(benchmark::State& state) {
  const auto lines = One_Megabyte();
  gemlat::Cell_Type cell;
  gemlat::Magnetic_Space_Group_Type g;
  gemlat::Magnetic_Atom_List_Type atoms;
  for (auto _ : state) {
    gemlat::Read_Magnetic_Cif_Lines(lines, "bench", cell, g, atoms);
    if (gemlat::Mag_Error) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(atoms.N_Atoms);
  }
}
BENCHMARK(BM_Read_Magnetic_Cif_1MB)->Unit(benchmark::kMillisecond);

}  // namespace
