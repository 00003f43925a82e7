// The structure factor of a displacively modulated structure, summed over a commensurate
// supercell of the average cell: every atom is displaced in every cell by its harmonic
// waves, and the sums are normalised per cell. Main reflections and satellites (h plus a
// propagation vector) are computed alike.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

inline constexpr int Max_Waves = 6;
// The largest supercell the routine sums over; larger ones are refused with a message.
inline constexpr long Max_Supercell_Cells = 20000;

struct Modulation_Waves {
  int N_Waves = 0;                           // 0..6, slots 19 + 7(w-1) .. 25 + 7(w-1)
  std::array<int, Max_Waves> Kvec{};         // propagation vector of each wave (1-based)
  std::array<int, Max_Waves> Set{};          // displacement-matrix set of each wave (1-based)
};

struct Strf_Modulated_Phase {
  Strf_Phase Base;                 // operators, atoms, species, Cen, Irf, Jtyp, ...
  std::vector<Modulation_Waves> Waves;   // per atom
  std::vector<std::array<double, 3>> Kvectors;
  std::vector<int> Kvec_Magnetic;  // per vector: non-zero for a magnetic vector
  bool Minus_K_Added = false;
  // Per set d (index d-1) and operator s: the displacement-matrix code and phase (cycles).
  std::vector<std::vector<int>> Displacement_Code;
  std::vector<std::vector<double>> Displacement_Phase;
  std::array<double, 3> Cell{1, 1, 1};   // a, b, c

  bool Moments_Prepared = false;   // refined MagPh (slot 12) folded for the cycle
  bool Refusal_Reported = false;   // a refused supercell was announced (once per phase)
};

struct Supercell {
  int N[3] = {1, 1, 1};
  bool Ok = true;
  std::string Message;   // why the supercell was refused
};

// The supercell multipliers: least common multiples of the denominators of the vectors'
// components (magnetic vectors and integer components excluded). Components are taken
// modulo 1; a component without a fraction m/l (l <= 1000) within 0.001, or a supercell
// of more than Max_Supercell_Cells cells, is refused with a message.
Supercell Calc_Supercell_Multipliers(const Strf_Modulated_Phase& ph);

// The displacement (fractional) of atom j under operator s (0-based) in cell t.
std::array<double, 3> Calc_Modulated_Displacement(const Strf_Modulated_Phase& ph, int j, int s,
                                                  const std::array<int, 3>& t);

struct Modulated_Result {
  Strf_Result F;       // A, B, fc2 (no symmetry factor), ASFA, BSFA, FHASEN
  Supercell Cells;
};

// dslot (Atoms.size() * 64 or empty) receives d fc2 / d slot of every atom.
Modulated_Result Calc_Strf_Modulated(Strf_Modulated_Phase& ph, const std::array<double, 3>& hkl,
                                     double ss, double asfa, double bsfa, std::span<double> dslot);

}  // namespace rivano
