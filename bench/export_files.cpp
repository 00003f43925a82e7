// The exchange files of the end of a run on large inputs: the powder CIF block of a
// 70,000-point pattern with 3,000 reflections, and the P1 magnetic CIF of a cubic phase of
// 10 magnetic atoms in a (4, 4, 4) magnetic cell, and the IGOR file of that pattern. Lines are formed in memory (the writing
// itself is one record copy per line).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/export/p1_magnetic_cif.h"
#include "refine/export/powder_cif.h"
#include "refine/output/igor_file.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace {

using namespace rivano;

// Fills the program's shared state with synthetic results and times the functions that turn it
// into lines of text. The two powder benchmarks call this function for the pattern and reflection
// arrays, pass the matching sizes or pattern number to the exporter, and release the arrays
// afterwards. The magnetic benchmark sets up phase 1, its symmetry operators and its atoms
// directly. As all of them write to the same model, each resets the header and phase defaults
// before setting its own values.
void Large_Pattern(int npts, int nref) {
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Dimension_Limits.MaxPOINT = npts;
  Dims().Dimension_Limits.MaxREFLX = nref;
  Dims().Dimension_Limits.MaxPARAM = 10;
  Dims().Dimension_Limits.MaxOVERL = 10;
  Allocate_Dynamic_Arrays();
  Pcr_Model_State().Head = Run_Header{};
  Init_Phase_Pattern_Defaults();
  pcr::Files(1).Data_Name = "large";
  pcr::Pat(1).Job = 1;
  auto& obs = Pattern_Readers()(1);
  obs.NPTS = npts;
  obs.THMIN = 5.0f;
  obs.STEP = 0.002f;
  obs.THMAX = 5.0f + 0.002f * static_cast<float>(npts - 1);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= npts; ++i) {
    pa.TXV(i, 1) = 5.0f + 0.002f * static_cast<float>(i - 1);
    pa.Y(i, 1) = 1000.0f + static_cast<float>(i % 977);
    pa.VAR(i, 1) = pa.Y(i, 1);
    pa.YC(i, 1) = 990.0f + static_cast<float>(i % 961);
    pa.BK(i, 1) = 900.0f;
  }
  Reflection_Count() = Reflection_Counts{};
  Reflection_Count()(1, 1) = nref;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  for (int k = 1; k <= nref; ++k) {
    Reflection_Code_Fields f;
    f.h = k % 20;
    f.k = (k / 20) % 20;
    f.l = k % 7;
    f.phase = 1;
    f.wavelength = 1;
    Encode_Reflection_Code(f, ra.IREFS(k, 1));
    ra.REFS(k, 2, 1) = 5.0f + 140.0f * static_cast<float>(k) / static_cast<float>(nref);
    ra.REFS(k, 4, 1) = 1.0f + 0.001f * static_cast<float>(k);
    ra.MLT(k, 1) = 8;
    ra.FOBS(k, 1) = 100.0f;
    ra.FF(k, 1) = 99.0f;
  }
}

void BM_Powder_Cif_Block(benchmark::State& state) {
  Large_Pattern(70000, 3000);
  std::size_t lines = 0;
  for (auto _ : state) {
    const std::vector<std::string> l = Powder_Cif_Lines(1);
    lines = l.size();
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  Deallocate_Dynamic_Arrays();
}
BENCHMARK(BM_Powder_Cif_Block)->Unit(benchmark::kMillisecond);

void BM_Igor_File(benchmark::State& state) {
  Large_Pattern(70000, 3000);
  // Set after Large_Pattern, which replaces the whole header and would undo it.
  Pcr_Model_State().Head.Nph = 1;
  std::size_t lines = 0;
  for (auto _ : state) {
    // The ranges 1 to 3000 and 1 to 70000 repeat the sizes given to Large_Pattern and must follow
    // them. The fixed date and time keep the text the same from run to run.
    const std::vector<std::string> l = Igor_File_Lines(1, 3000, 1, 70000, "27/12/2026", "12:00:00.0");
    lines = l.size();
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
  Deallocate_Dynamic_Arrays();
}
BENCHMARK(BM_Igor_File)->Unit(benchmark::kMillisecond);

void BM_P1_Mcif_Cubic(benchmark::State& state) {
  Pcr_Model_State().Head = Run_Header{};
  Init_Phase_Pattern_Defaults();
  auto& ph = Pcr_Model_State().Phases[0];
  ph.Phase_Name = "cubic";
  ph.Space_Group_Symbol = "F m -3 m";
  ph.Jbt = 1;
  ph.Nat = 10;
  ph.Nvk = 1;
  // A quarter along each axis repeats after four cells, which gives the (4, 4, 4) magnetic cell.
  ph.Propagation_Vectors = {{0.25f, 0.25f, 0.25f}};
  // The same cell is stored twice, as plain numbers here and as a derived cell on the next line;
  // the two must agree.
  ph.Constrained_Cell[0] = {8.0f, 8.0f, 8.0f, 90.0f, 90.0f, 90.0f};
  gemlat::Set_Cell_From_Params({8.0f, 8.0f, 8.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell);
  auto& sy = Symmetry_Of(1);
  sy.Cen = 2;
  // The library may enter this function more than once, and the operators are appended, so a list
  // left from an earlier call would double.
  sy.Ops.clear();
  // The 24 proper rotations of the cube as operators (each with the identity moment set).
  for (int perm = 0; perm < 6; ++perm)
    for (int signs = 0; signs < 4; ++signs) {
      static const int P[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
      Phase_Operator op;
      const int s0 = (signs & 1) ? -1 : 1, s1 = (signs & 2) ? -1 : 1;
      const int odd = perm >= 3 ? -1 : 1;
      // The third sign is chosen to make the determinant +1. For perm = 3 and signs = 0 the axes x
      // and y are swapped, an odd permutation, so s2 = -1 and the operator is (y, x, -z).
      const int s2 = s0 * s1 * odd;
      const int s[3] = {s0, s1, s2};
      // Puts a single non-zero element in each row, at the column the permutation names.
      for (int r = 0; r < 3; ++r) op.Rot[r][P[perm][r]] = s[r];
      sy.Ops.push_back(op);
    }
  auto& ap = Pcr_Model_State().Atom_Parameters;
  for (int i = 1; i <= 10; ++i) {
    auto& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    a.Label = "Mn" + std::to_string(i);
    a.Type = "MMN2";
    a.N_t = 1;
    // Unequal steps along the axes keep the atoms apart and off the special positions with equal
    // coordinates; atom 10 lies at (0.13, 0.31, 0.47).
    ap.V(i, 1) = 0.013f * static_cast<float>(i);
    ap.V(i, 2) = 0.031f * static_cast<float>(i);
    ap.V(i, 3) = 0.047f * static_cast<float>(i);
    ap.V(i, 6) = 1.0f;
    ap.V(i, 8) = 2.0f;
  }
  std::size_t lines = 0;
  for (auto _ : state) {
    const std::vector<std::string> l = P1_Mcif_Lines(1, 0);
    lines = l.size();
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_P1_Mcif_Cubic)->Unit(benchmark::kMillisecond);

}  // namespace
