// Structure factors with derivatives of every atom parameter: 2,000 reflections, 50 atoms,
// 48 operators, on one thread and on several.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace {

// Both the nuclear and the magnetic benchmark start from this phase. Its 50 atoms number their 11
// slots consecutively from 1 to 550, a total that BM_Strf_Nuclear repeats as np, so a change to
// the atoms or the slot list must be made there too.
rivano::Strf_Phase Big_Phase() {
  rivano::Strf_Phase ph;
  ph.Ops.resize(48);
  for (int s = 0; s < 48; ++s) {
    auto& o = ph.Ops[static_cast<std::size_t>(s)];
    // Signed permutation matrices: a cubic-like set of 48 rotations.
    static const int perm[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 0}};
    const int* p = perm[s % 6];
    // sg runs from 0 to 7, so every sign pattern meets every permutation. For s = 13 the
    // permutation is {1, 2, 0} and sg = 2 negates row 1, with translation (0.25, 0, 0).
    const int sg = s / 6;
    o.R = {};
    for (int r = 0; r < 3; ++r) o.R[r][p[r]] = ((sg >> r) & 1) ? -1 : 1;
    o.t = {0.25 * (s % 2), 0.5 * (s % 3 == 0), 0.0};
  }
  ph.K = 1;
  ph.K2 = 1;
  rivano::Strf_Species sp;
  sp.Coeff = {6.0, 20.0, 3.0, 5.0, 2.0, 0.5, 1.0, 50.0, 0.2};
  sp.Dfpp = 0.3;
  ph.Species = {sp};
  int n = 1;
  for (int j = 0; j < 50; ++j) {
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
      // Atom j receives 11j + 1 to 11j + 11, so the last atom holds 540 to 550.
      a.Number[static_cast<std::size_t>(p)] = n++;
      a.Multiplier[static_cast<std::size_t>(p)] = 1.0;
    }
    ph.Atoms.push_back(a);
  }
  return ph;
}

// One thread, four, and every core of the machine.
void Thread_Counts(benchmark::internal::Benchmark* b) {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  b->Arg(1)->Arg(4);
  // Avoids registering the same thread count twice on a machine with one or four cores.
  if (all != 1 && all != 4) b->Arg(all);
}

void BM_Strf_Nuclear(benchmark::State& state) {
  const rivano::Strf_Phase ph = Big_Phase();
  const int threads = static_cast<int>(state.range(0));
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  for (int i = 0; i < 2000; ++i) {
    h.push_back({double(i % 13), double(i % 11 - 5), double(i % 7 + 1)});
    ss.push_back(0.01 + 0.0004 * i);
  }
  const int np = 50 * 11;
  std::vector<rivano::Strf_Result> out(h.size());
  // Every reflection has its own 550 derivatives, 1,100,000 floats in all, so that threads can
  // work on different reflections. Clearing them is timed as well.
  std::vector<float> deriv(h.size() * np);
  for (auto _ : state) {
    std::fill(deriv.begin(), deriv.end(), 0.0f);
    rivano::Calc_Strf_Nuclear_List(ph, h, ss, out, deriv, np, threads);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Strf_Nuclear)->Apply(Thread_Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The magnetic structure factor with the derivatives of every atom slot: 2,000 satellites,
// 50 magnetic atoms, 48 operators with their magnetic matrices.
void BM_Strf_Magnetic(benchmark::State& state) {
  // Only the operators and the atom slots are taken from the nuclear phase; the species and the
  // cell are set here.
  const rivano::Strf_Phase nuc = Big_Phase();
  rivano::Strf_Mag_Phase ph;
  ph.Ops = nuc.Ops;
  ph.Nsym = 48;
  ph.Cell = {7.1, 7.3, 7.7, 90, 92, 90};
  ph.Orth_Cr = {{{1 / 7.1, 0, 0}, {0, 1 / 7.3, 0}, {0, 0, 1 / 7.7}}};
  ph.Matrix_Code = {std::vector<int>(48)};
  ph.Matrix_Phase = {std::vector<double>(48, 0.0)};
  // Codes run through 1, -2, 3 and so on to -24, then repeat from s = 24. As 24 is even, the
  // second half has the same signs as the first. No code is 0.
  for (int s = 0; s < 48; ++s) ph.Matrix_Code[0][static_cast<std::size_t>(s)] = (s % 2 ? -1 : 1) * (1 + s % 24);
  ph.Nvk = 1;
  ph.K_Equiv = {0};
  rivano::Strf_Species j0;
  j0.Coeff = {0.4, 14.0, 0.6, 5.0, -0.02, 1.5, 0.02, 0, 0};
  ph.Species = {j0};
  for (const rivano::Strf_Atom& a : nuc.Atoms) {
    rivano::Mag_Atom m;
    // The nuclear slots are copied first and the moment values written over them; in the other
    // order the copy would wipe them out.
    m.Slot = a.Slot;
    m.Slot[5] = 1.5;
    m.Slot[6] = -0.5;
    m.Slot[7] = 0.8;
    m.Slot[9] = 0.3;
    ph.Atoms.push_back(m);
  }
  // Comes after the operators, codes, species and atoms are filled in, and stays outside the timed
  // loop. The list call below passes the same moment kind.
  rivano::Prepare_Magnetic_Phase(ph, rivano::Moment_Kind::Components);
  const int threads = static_cast<int>(state.range(0));
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  std::vector<int> nu(2000, 1);
  for (int i = 0; i < 2000; ++i) {
    // The half added to h puts the satellites midway between integer positions.
    h.push_back({0.5 + i % 13, double(i % 11 - 5), double(i % 7 + 1)});
    ss.push_back(0.01 + 0.0004 * i);
  }
  std::vector<rivano::Mag_Result> out(h.size());
  // Room for every slot of every atom at each reflection, whether or not a parameter number is
  // attached.
  std::vector<double> dslot(h.size() * ph.Atoms.size() * rivano::Atom_Slots);
  for (auto _ : state) {
    rivano::Magnetic_Strf_List(ph, rivano::Moment_Kind::Components, h, ss, nu, out, dslot, threads);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Strf_Magnetic)->Apply(Thread_Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A random P 1 structure of mixed C, N, O, S and Fe (X-ray form factors, isotropic B), the
// calculation of a pattern without derivatives: 1,000 atoms x 10,000 reflections, and
// 10,000 atoms x 100,000 reflections. The
// counter gives the nanoseconds per atom-reflection (one operator), the figure to set beside
// a direct summation elsewhere (cctbx's structure_factors(algorithm="direct")).
rivano::Strf_Phase P1_Phase(int atoms) {
  rivano::Strf_Phase ph;
  ph.Ops.resize(1);
  ph.K = 1;
  ph.K2 = 1;
  // Goes with the empty derivative array and the parameter count of 0 that BM_Strf_P1_Calculation
  // passes.
  ph.Derivatives = false;
  // Cromer-Mann coefficients of C, N, O, S, Fe (International Tables).
  const double cm[5][9] = {
      {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156},
      {12.2126, 0.0057, 3.1322, 9.8933, 2.0125, 28.9975, 1.1663, 0.5826, -11.529},
      {3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508},
      {6.9053, 1.4679, 5.2034, 22.2151, 1.4379, 0.2536, 1.5863, 56.172, 0.8669},
      {11.7695, 4.7611, 7.3573, 0.3072, 3.5222, 15.3535, 2.3045, 76.8805, 1.0369}};
  for (const auto& c : cm) {
    rivano::Strf_Species sp;
    for (int k = 0; k < 9; ++k) sp.Coeff[static_cast<std::size_t>(k)] = c[k];
    ph.Species.push_back(sp);
  }
  unsigned seed = 29u;
  auto rnd = [&seed] {
    // The unsigned product wraps, the shift keeps the upper 24 of 32 bits, and dividing by 2^24
    // gives a value from 0 up to but not including 1.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (int j = 0; j < atoms; ++j) {
    rivano::Strf_Atom a;
    // Species follow the order of the table above, counted from 1: atoms 0 to 4 take 1 to 5, and
    // atom 5 takes 1 again.
    a.Species = 1 + j % 5;
    // Separate statements fix the order of the draws, so the same structure comes out each time.
    a.Slot[0] = rnd();
    a.Slot[1] = rnd();
    a.Slot[2] = rnd();
    a.Slot[3] = 0.5 + rnd();
    a.Slot[4] = 1.0;
    ph.Atoms.push_back(a);
  }
  return ph;
}

// The arguments are threads, atoms and reflections, in the order P1_Sizes lists them.
void BM_Strf_P1_Calculation(benchmark::State& state) {
  const int atoms = static_cast<int>(state.range(1)), nref = static_cast<int>(state.range(2));
  const rivano::Strf_Phase ph = P1_Phase(atoms);
  const int threads = static_cast<int>(state.range(0));
  // Reflections of a 21 x 23 x 25 A cell in shells of indices, up to nref.
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  const double a = 21.0, b = 23.0, c = 25.0;
  // Each n adds the surface of a larger cube of indices, and the size test in every loop stops all
  // four at nref. A complete shell 1 gives 13 reflections; 10,000 are reached within shell 14.
  for (int n = 1; static_cast<int>(h.size()) < nref; ++n)
    for (int i = -n; i <= n && static_cast<int>(h.size()) < nref; ++i)
      for (int k = -n; k <= n && static_cast<int>(h.size()) < nref; ++k)
        for (int l = 0; l <= n && static_cast<int>(h.size()) < nref; ++l) {
          // Keeps only the surface of the cube, so triples from smaller shells aren't added again.
          if (std::max({std::abs(i), std::abs(k), l}) != n) continue;
          // With l never negative, this leaves one of each pair of opposite reflections in the l =
          // 0 plane: (-1, 1, 0) stays and (1, -1, 0) goes.
          if (l == 0 && (k < 0 || (k == 0 && i < 0))) continue;
          h.push_back({double(i), double(k), double(l)});
          // For a cell with right angles this is 1 / (4 d^2), the square of sin(theta)/lambda: (1,
          // 0, 0) gives 0.25 / 441, about 0.00057.
          ss.push_back(0.25 * (i * i / (a * a) + k * k / (b * b) + l * l / (c * c)));
        }
  std::vector<rivano::Strf_Result> out(h.size());
  double seconds = 0.0;
  for (auto _ : state) {
    // Timed by hand because the counter below needs the seconds as a number.
    const auto t0 = std::chrono::steady_clock::now();
    rivano::Calc_Strf_Nuclear_List(ph, h, ss, out, {}, 0, threads);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(out.data());
  }
  // 1,000 atoms by 10,000 reflections make 10^7 pairs, so 0.05 s would show as 5 ns. It is elapsed
  // time and therefore falls as threads are added.
  state.counters["ns_per_atom_reflection"] =
      1e9 * seconds / (static_cast<double>(state.iterations()) * atoms * static_cast<double>(h.size()));
}
void P1_Sizes(benchmark::internal::Benchmark* b) {
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int t : {1, 4, all}) b->Args({t, 1000, 10000});
  // A protein-size model: 10,000 atoms x 100,000 reflections.
  for (int t : {1, all}) b->Args({t, 10000, 100000});
}
BENCHMARK(BM_Strf_P1_Calculation)->Apply(P1_Sizes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
