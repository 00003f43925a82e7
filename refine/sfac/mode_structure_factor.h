// Structure factors of phases described by symmetry modes: a reference structure plus
// polarisation vectors whose amplitudes are refined instead of the coordinates (and, for
// the magnetic variant, magnetic polarisation vectors acting on the moments).
//
// The positions (and moments) are built from the amplitudes once per cycle by the
// preparation, which also keeps, per atom and coordinate, the short list of amplitudes
// that move it; the per-reflection routine then carries the coordinate derivatives over
// to those amplitudes.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

// One line of the V_MODES block: vector (Vx, Vy, Vz) of atom Atm times Coeff, driven by
// amplitude Nm (1-based). In a magnetic block V holds (Mx, My, Mz), in muB per unit cell
// length.
struct Strf_Mode_Vector {
  int Nm = 0;
  std::string Atm;
  std::string Irrep;
  double Coeff = 1;
  std::array<double, 3> V{};
};

// An amplitude of the A_MODES block with its refinement code.
struct Mode_Amplitude {
  double Value = 0;
  int Number = 0;        // refined-parameter number, 0 when fixed
  double Multiplier = 1;
};

// dx/dA: the amplitudes (0-based) that move one coordinate, in increasing order.
using Mode_Derivative_List = std::vector<std::pair<int, double>>;

struct Strf_Mode_Phase {
  Strf_Phase Base;                     // reference positions in slots 1..3
  std::vector<std::string> Labels;     // per atom, as on the atom lines
  std::vector<Strf_Mode_Vector> Vectors;
  std::vector<Mode_Amplitude> Amplitudes;

  // Filled by Prepare_Mode_Positions.
  bool Mode_Positions_Current = false;
  Strf_Phase Built;                    // Base with the mode-built positions
  std::vector<std::array<Mode_Derivative_List, 3>> Position_Derivs;   // per atom, per x y z
  int Ignored_Vectors = 0;             // vectors whose Nm is not an amplitude of the phase
};

// The once-per-cycle build of the positions and their amplitude derivatives.
void Prepare_Mode_Positions(Strf_Mode_Phase& ph);

// The structure factor of the mode-built structure (as Calc_Strf_Nuclear) with DERIV(n) +=
// m * d fc2 / d parameter for the refined slots and amplitudes; a coordinate refined on its
// own passes nothing to the amplitudes. Builds the positions first when they are not
// current.
Strf_Result Calc_Strf_Modes(Strf_Mode_Phase& ph, const std::array<double, 3>& hkl, double ss,
                            double asfa, double bsfa, std::span<float> deriv);

// Structural and magnetic modes of a phase described by a magnetic space group.
struct Strf_Mode_Magnetic_Phase {
  Strf_Mag_Phase Base;                 // reference positions and moments in the slots
  std::vector<std::string> Labels;
  std::vector<Strf_Mode_Vector> Vectors;     // structural, amplitudes 1..N_amplitudes
  std::vector<Strf_Mode_Vector> Mag_Vectors; // magnetic, amplitudes N_amplitudes + Nm
  std::vector<Mode_Amplitude> Amplitudes;       // structural
  std::vector<Mode_Amplitude> Mag_Amplitudes;   // magnetic

  bool Current = false;                 // positions and moments built
  Strf_Mag_Phase Built;
  std::vector<std::array<Mode_Derivative_List, 3>> Position_Derivs;
  std::vector<std::array<Mode_Derivative_List, 3>> Moment_Derivs;   // over Mag_Amplitudes
  int Ignored_Vectors = 0;
};

void Prepare_Mode_Magnetic(Strf_Mode_Magnetic_Phase& ph);

Nuc_Mag_Result Calc_Strf_Modes_Magnetic(Strf_Mode_Magnetic_Phase& ph, const std::array<double, 3>& hkl,
                                        double ss, int class_code, const Mag_Domain* dom,
                                        std::span<float> deriv);

}  // namespace rivano
