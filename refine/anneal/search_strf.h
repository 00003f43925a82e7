// What the searches compute for a trial configuration without derivatives: the table of
// every atom's form factors at every reflection of a phase (kept in the first two columns
// of VAR while a search or a simulation runs), and the squared nuclear structure factor of
// one reflection that reads its form factors from that table.
//
// The table is filled once per phase; the structure factor then reads the atom slots of
// the model at each call, so a move of the model is seen at the next evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

using Metric_Coefficients = std::array<std::array<float, 3>, 3>;   // upper triangle: A..F of 1/d^2

// Entry of atom n (1..nat) at reflection i of the range whose highest index is last.
inline std::int64_t Form_Factor_Entry(int last, int i, int nat, int n) {
  return static_cast<std::int64_t>(last - i) * nat + n;
}

// (sin(theta)/lambda)^2 of the scattering vector H from the 1/d^2 coefficients
// G(1,1) = A, G(2,2) = B, G(3,3) = C, G(2,3) = D, G(1,3) = E, G(1,2) = F.
double Search_Ss(const Metric_Coefficients& G, const std::array<double, 3>& H);

// The scattering vector of reflection i of pattern p: its indices plus, for a satellite,
// the phase's propagation vector. The integer indices go to hkl_int when given.
std::array<double, 3> Search_Scattering_Vector(int pattern, int i, int phase, std::array<int, 3>* hkl_int = nullptr);

// The extinction correction of reflection i of the phase (CORR(i, pattern)), from the FF
// the reflection holds at this moment.
void Search_Extinction(int pattern, int i, int phase, const std::array<double, 3>& H, double ss, double lambda);

// Fills VAR(., 1) with the nuclear (X-ray, electron) form factors, f' included, and
// VAR(., 2) with the magnetic form factors of the atoms that have a magnetic species, for
// the reflections last down to first of the phase, and refreshes their extinction
// correction. When (last - first + 1) * Nat exceeds MaxPOINT the run ends in the stop box.
void Calc_Form_Factor_Table(int pattern, int phase, int atom_offset, int last, int first, const Metric_Coefficients& G);

// The phase's intensity factor times |F(H)|^2 of reflection i, the atoms' form factors
// taken from the table filled with the same last. ph is the phase's structure-factor view
// (operators, centring, Irf, data kind and species for f''); the atom slots are read from
// the model. ASFA and BSFA of the reflection are written, or, for Irf 3 and -4, their
// fixed contribution added. The same sum the refinement forms, without derivatives.
double Calc_Strf_Nuclear_Anneal(const Strf_Phase& ph, int pattern, int last, int i, int atom_offset,
                                const std::array<double, 3>& H, double ss);

// The positions of a symmetry-mode phase's atoms (Jbt 6): each atom's x, y, z plus, for
// every polarisation vector that names the atom's label, its coefficient times the vector
// times the amplitude of its mode (the phase's parameters 98 on of pattern 1). Built once
// per evaluation: the cost clears Built at its start, the first reflection rebuilds them.
struct Mode_Positions {
  bool Built = false;
  std::vector<std::array<double, 3>> X;   // atom n of the phase at index n-1
};
Mode_Positions& Mode_Displaced_Positions(int phase);
void Build_Mode_Positions(int phase, int atom_offset);

// Calc_Strf_Nuclear_Anneal on the mode-displaced positions of the phase (rebuilt first
// when they are not built).
double Calc_Strf_Modes_Anneal(const Strf_Phase& ph, int pattern, int last, int i, int phase, int atom_offset,
                              const std::array<double, 3>& H, double ss);

}  // namespace rivano
