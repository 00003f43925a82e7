// Reading a CIF of about 1 MB: a structure block with an atom loop of 12000 sites and
// their anisotropic loop, from the file (lines read, block found, cell, group, atoms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lib/io/structure_files.h"

namespace {

// Writes a synthetic CIF to a fixed path and times its reading into a cell, a space group and an
// atom list. The text is generated outside the timed loop, while each pass opens and parses the
// file anew into fresh objects, so nothing carries over from one pass to the next.
std::string Big_Cif() {
  // The static initialiser writes the file once per process, however often the library re-enters
  // the benchmark. The stream closes when the lambda returns, so the file is complete before its
  // path is used.
  static const std::string path = [] {
    std::string p = "/tmp/rivano_bench_1mb.cif";
    std::ofstream f(p);
    // The first block holds text only; the cell and atoms are in the second, so the reader has to
    // get past data_global.
    f << "data_global\n_publ_section_title\n;\nA large test block\n;\n"
         "data_big\n_cell_length_a 25.4321(12)\n_cell_length_b 30.123(3)\n_cell_length_c 40.5(1)\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 101.25(2)\n_cell_angle_gamma 90\n"
         "_symmetry_space_group_name_H-M 'P 1 21/c 1'\n"
         "loop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'-x,y+1/2,-z+1/2'\n'-x,-y,-z'\n'x,-y-1/2,z-1/2'\n\n"
         "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_adp_type\n_atom_site_occupancy\n";
    char buf[160];
    const int n = 12000;
    for (int i = 0; i < n; ++i) {
      // For i = 9 the row is "C10 C 0.09278(1) 0.10112(3) 0.10843(5) 0.01(2) Uani 1".
      std::snprintf(buf, sizeof buf, "C%d C %.5f(%d) %.5f(%d) %.5f(%d) 0.0%d(%d) Uani 1\n", i + 1,
                    (i % 97) / 97.0, i % 9 + 1, (i % 89) / 89.0, i % 7 + 1, (i % 83) / 83.0, i % 5 + 1,
                    i % 9 + 1, i % 4 + 1);
      f << buf;
    }
    f << "\nloop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
         "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
    // Every fourth site gets a row, 3000 in all, with the labels C1, C5, C9 matching those of the
    // atom loop.
    for (int i = 0; i < n; i += 4) {
      std::snprintf(buf, sizeof buf, "C%d 0.011(1) 0.012(1) 0.013(1) 0.001(1) -0.002(1) 0.003(1)\n", i + 1);
      f << buf;
    }
    return p;
  }();
  return path;
}

void BM_Read_Cif_1MB(benchmark::State& state) {
  const std::string p = Big_Cif();
  // Opening at the end makes tellg() return the file size.
  std::ifstream in(p, std::ios::ate);
  state.counters["bytes"] = static_cast<double>(in.tellg());
  for (auto _ : state) {
    gemlat::Cell_Type cell;
    gemlat::Space_Group_Type spg;
    gemlat::Atom_List_Type atoms;
    gemlat::Read_Structure_File(p, cell, spg, atoms, "cif");
    // The count must equal n in Big_Cif, so a partly read loop is reported as an error.
    if (gemlat::Structure_IO_Error || atoms.N_Atoms != 12000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(atoms.Atoms.data());
  }
}
BENCHMARK(BM_Read_Cif_1MB)->Unit(benchmark::kMillisecond);

}  // namespace
