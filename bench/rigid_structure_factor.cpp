// The rigid-body structure factor with the derivatives of every group parameter: 2,000
// reflections of a phase of three TLS groups of 20 atoms under 24 operators, beside the
// independent-atom structure factor of 60 atoms under the same operators with the
// derivatives of their 11 position, displacement and occupancy slots. One thread.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/sfac/rigid_structure_factor.h"
#include "refine/model/phase_profile_report.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace {

constexpr int kGroups = 3, kPerGroup = 20, kAtoms = kGroups * kPerGroup, kReflections = 2000;

// The 24 rotations are six axis permutations times four sign patterns. As s / 6 stops at 3, only
// the first two rows can be negated. For s = 7 the permutation is {1, 2, 0} and the sign pattern
// 1, so row 0 holds -1 in column 1, and the translation is (0.25, 0, 0).
std::vector<rivano::Strf_Operator> Operators() {
  std::vector<rivano::Strf_Operator> ops(24);
  static const int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
  for (int s = 0; s < 24; ++s) {
    auto& o = ops[static_cast<std::size_t>(s)];
    const int* p = perm[s % 6];
    const int sg = s / 6;
    o.R = {};
    for (int r = 0; r < 3; ++r) o.R[r][p[r]] = ((sg >> r) & 1) ? -1 : 1;
    o.t = {0.25 * (s % 2), 0.5 * (s % 3 == 0), 0.0};
  }
  return ops;
}

rivano::Strf_Species Carbon() {
  rivano::Strf_Species sp;
  sp.Coeff = {6.0, 20.0, 3.0, 5.0, 2.0, 0.5, 1.0, 50.0, 0.2};
  sp.Dfpp = 0.3;
  return sp;
}

// The three indices cycle with periods 13, 11 and 7, so a triple comes back only after 1001
// reflections. For i = 20 it is (7, 4, 7). The last index is at least 1, which keeps the origin
// out, and ss climbs from 0.01 to 0.8096.
void Reflections(std::vector<std::array<double, 3>>& h, std::vector<double>& ss) {
  for (int i = 0; i < kReflections; ++i) {
    h.push_back({double(i % 13), double(i % 11 - 5), double(i % 7 + 1)});
    ss.push_back(0.01 + 0.0004 * i);
  }
}

// The model: three TLS groups (centre of mass as TLS centre) in a cubic cell of 12 A, every
// group parameter and TLS value refined.
int Rigid_Model() {
  using namespace rivano;
  // The model lives in state shared by the whole process, so it is reset first and the values
  // below are written over the defaults.
  Init_Phase_Pattern_Defaults();
  Reset_Rigid_Body_State();
  Pcr_Model& m = Pcr_Model_State();
  m.Atom_Parameters.Size_For_Atom_Limit();
  m.Head.Cry = 0;
  Codes_Decoded = true;
  Phase_Frame_Matrices& f = Phase_Frames(1);
  f = Phase_Frame_Matrices{};
  for (int i = 0; i < 3; ++i) {
    // The two directions must stay inverse to each other: 12 one way, 1/12 the other.
    f.Cr_Orth[i][i] = 12.0f;
    f.Orth_Cr[i][i] = f.Orth_Cr_T[i][i] = 1.0f / 12.0f;
  }
  auto& ap = m.Atom_Parameters;
  int n = 0;
  // Hands out consecutive parameter numbers from 1, each with multiplier 1. Having no gaps lets
  // the final n serve as the length of the derivative vector.
  auto refine = [&](int row, int slot) {
    ap.N(row, slot) = ++n;
    ap.C(row, slot) = 1.0f;
  };
  for (int g = 0; g < kGroups; ++g)
    for (int k = 1; k <= kPerGroup; ++k) {
      // Parameter rows count from 1 but m.Atoms counts from 0: atom 3 of the second group is row
      // 23 and m.Atoms[22].
      const int row = g * kPerGroup + k;
      Atom_Record& a = m.Atoms[static_cast<std::size_t>(row - 1)];
      a = Atom_Record{};
      a.Label = std::string(1, 'T') + static_cast<char>('A' + g) + std::to_string(k);
      a.Type = "C";
      ap.V(row, 5) = 1.0f;
      ap.V(row, 9) = 1.0f + 0.1f * static_cast<float>(k % 7);
      ap.V(row, 10) = 0.3f + 0.13f * static_cast<float>(k);
      ap.V(row, 11) = 0.7f * static_cast<float>(k);
      // Only the first atom of a group carries the group's own values. Six of them get a number;
      // slot 6 is set but stays fixed.
      if (k == 1) {
        ap.V(row, 6) = 5.01f;
        ap.V(row, 7) = 0.4f + 0.3f * static_cast<float>(g);
        ap.V(row, 8) = 0.9f - 0.2f * static_cast<float>(g);
        ap.V(row, 15) = 0.2f * static_cast<float>(g);
        for (int q = 0; q < 3; ++q) ap.V(row, 12 + q) = 0.1f + 0.27f * static_cast<float>(g + q);
        for (int s : {7, 8, 15, 12, 13, 14}) refine(row, s);
      }
      // Five numbers per atom give 300 for the 60 atoms, beside 18 from the three first atoms.
      for (int s : {4, 5, 9, 10, 11}) refine(row, s);
    }
  auto& pp = m.Phase_Pattern_Parameters;
  for (int g = 0; g < kGroups; ++g)
    for (int t = 0; t < 21; ++t) {
      // Each group owns a block of 21 consecutive slots: 98 to 118, 119 to 139 and 140 to 160.
      const int slot = 98 + 21 * g + t;
      pp.V(1, slot, 1) = t < 3 ? 0.02f : t >= 6 && t < 9 ? 0.001f : 0.0001f;
      // This entry keeps its value but gets no number, so a group adds 20 parameters and not 21.
      // The total returned is 300 + 18 + 60 = 378.
      if (t == 13) continue;
      pp.N(1, slot, 1) = ++n;
      pp.C(1, slot, 1) = 1.0f;
    }
  m.Phases[0].Nat = kAtoms;
  return n;
}

void BM_Rigid_Body_Strf(benchmark::State& state) {
  const int np = Rigid_Model();
  rivano::Strf_Rigid_Phase ph;
  ph.Base.Ops = Operators();
  ph.Base.Species = {Carbon()};
  ph.Base.Atoms.resize(kAtoms);
  // Species numbers count from 1, so 1 selects the only entry of the list.
  for (auto& a : ph.Base.Atoms) a.Species = 1;
  // No model is passed here, only indices and the phase to fill, so Rigid_Model has to run first.
  rivano::Prepare_Rigid_Body_Phase(1, 1, kAtoms, 0, ph);
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  Reflections(h, ss);
  std::vector<float> deriv(static_cast<std::size_t>(np));
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
      // The clearing is inside the timed loop, so its cost for 378 floats per reflection is part
      // of the figure.
      std::fill(deriv.begin(), deriv.end(), 0.0f);
      sum += rivano::Calc_Strf_Rigid_Body(ph, h[i], ss[i], 0, 0, deriv).fc2;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Rigid_Model turned this shared flag on; it is turned off again so that it doesn't carry over
  // into benchmarks run later in the process.
  rivano::Codes_Decoded = false;
}
BENCHMARK(BM_Rigid_Body_Strf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Nuclear_Strf_Same_Count(benchmark::State& state) {
  rivano::Strf_Phase ph;
  ph.Ops = Operators();
  ph.Species = {Carbon()};
  int n = 1;
  for (int j = 0; j < kAtoms; ++j) {
    rivano::Strf_Atom a;
    a.Species = 1;
    a.N_t = 2;
    a.Slot[0] = 0.013 * j;
    a.Slot[1] = 0.029 * j;
    a.Slot[2] = 0.041 * j;
    a.Slot[3] = 0.5;
    a.Slot[4] = 1.0;
    a.Slot[12] = a.Slot[13] = a.Slot[14] = 0.002;
    for (int p : {0, 1, 2, 3, 4, 12, 13, 14, 15, 16, 17}) {
      a.Number[static_cast<std::size_t>(p)] = n++;
      a.Multiplier[static_cast<std::size_t>(p)] = 1.0;
    }
    ph.Atoms.push_back(a);
  }
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  Reflections(h, ss);
  // n was raised after its last use, so it ends at 661 for parameters 1 to 660 and leaves one
  // element more than the highest number.
  std::vector<float> deriv(static_cast<std::size_t>(n));
  for (auto _ : state) {
    double sum = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
      std::fill(deriv.begin(), deriv.end(), 0.0f);
      sum += rivano::Calc_Strf_Nuclear(ph, h[i], ss[i], 0, 0, deriv).fc2;
    }
    // Marks the sum as used, so the compiler can't discard the calculations that feed it.
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Nuclear_Strf_Same_Count)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
