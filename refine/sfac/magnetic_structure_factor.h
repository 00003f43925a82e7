// Magnetic structure factors of phases described by propagation vectors: moments given as
// components or as modulus and angles and turned by magnetic matrices (Calc_Strf_Magnetic),
// helices given in real space (Calc_Strf_Magnetic_Helix), basis functions of irreducible
// representations (Calc_Strf_Magnetic_Basis) and cones (Calc_Strf_Magnetic_Cone).
//
// As for the nuclear structure factor, the routines work on a prepared view of one phase.
// The per-cycle part (moments from the slots, folded magnetic phases, the cone axis) is
// done by one serial call, Prepare_Magnetic_Phase; the per-reflection routines then only
// read the phase and may run on several threads at once.
#pragma once

#include <array>
#include <complex>
#include <span>
#include <vector>

#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

inline constexpr double Magnetic_Scattering_Constant = 0.26954200863838196;   // 1e-12 cm per muB
inline constexpr double Deg_To_Rad_Strf = 0.017453292;

using C3 = std::array<std::complex<double>, 3>;
using M3 = std::array<std::array<double, 3>, 3>;

// Entry c (1..36) of the table of proper rotations that magnetic matrices index; a
// negative code is the negated entry. Codes outside +-1..36 give the zero matrix.
M3 Proper_Rotation_Matrix(int code);

// The product a b of two 3x3 matrices.
M3 Matrix_Product(const M3& a, const M3& b);

struct Mag_Atom {
  std::array<double, Atom_Slots> Slot{};        // slot p at index p-1
  std::array<int, Atom_Slots> Number{};         // refined-parameter number, 0 when fixed
  std::array<double, Atom_Slots> Multiplier{};  // the shift of the slot is m * shift(n)
  int Mag = 1;          // magnetic-matrix set (1..MagMat), or basis-function set
  int Vek = 0;          // 0 every vector; > 0 that vector; < 0 the vector and its partner
  int N_t = 1;          // 0 and 2: no moment
  int Species = 1;      // magnetic species (1-based); outside the list the atom has no moment
  int Nuclear_Species = 0;   // nuclear species of a magnetic-space-group phase; outside the
                             // list the atom has no nuclear amplitude

  // Filled by Prepare_Magnetic_Phase: the Fourier coefficient R + iI (muB, components
  // along the unit vectors of a, b, c) and its derivatives with respect to slots 6..11.
  std::array<double, 3> R{}, I{};
  std::array<std::array<double, 3>, 6> dR{}, dI{};
};

// How the moments of a phase are given.
enum class Moment_Kind { Components, Spherical, Helix };

struct Strf_Mag_Phase {
  int Jbt = 1;
  int Hel = 0;
  int Isy = 0;
  std::vector<Strf_Operator> Ops;  // operator 1 the identity; 2 Nsym of them when the
                                   // centre carries time reversal in a Jbt +-10/15 phase
  int Nsym = 1;
  int Cen = 1;
  int MagMat = 1;
  // Per set m (index m-1) and operator s (index s-1): the signed Proper_Rotation_Matrix
  // code and the phase Ph (cycles) of the magnetic operator.
  std::vector<std::vector<int>> Matrix_Code;
  std::vector<std::vector<double>> Matrix_Phase;
  int Nvk = 0;
  bool Minus_K_Added = false;
  std::vector<int> K_Equiv;          // per vector (index nu-1): non-zero when k ~ -k
  int Centre_Time_Reversal = 1;      // Time_Reversal_Sign of the centre (entry Nsym + 1)
  double K = 1;                      // Symmetry_Factor
  int K2 = 1;                        // Symmetry_Factor_Sq
  std::array<double, 6> Cell{1, 1, 1, 90, 90, 90};   // a b c alpha beta gamma
  M3 Orth_Cr{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};      // Cartesian to crystallographic
  int Nsc = 0;                       // < 0: species 1..|Nsc| may be tabulated
  std::vector<Strf_Species> Species; // Coeff[0..6] = A a B b C c D of <j0>
  std::vector<Mag_Atom> Atoms;
  bool Derivatives = true;           // refined parameters, |Cry| < 2, not Structure_Fixed

  // Basis functions (Isy = -2): N_Bas vectors per set and operator, real and imaginary
  // parts; index [set-1][operator-1][u-1].
  int N_Bas = 0;
  std::vector<int> Coef_Imag_Flag;   // per u: 1 when Cu multiplies as a pure imaginary
  std::vector<std::vector<std::vector<std::array<double, 3>>>> BASR, BASI;

  // Cone (Jbt +-5): axis in crystallographic components and its derivatives per degree
  // of PhCon and ThCon (slots 9 and 10 of the first atom). Filled by the preparation.
  std::array<double, 3> Cone_Axis{}, dCone_Phi{}, dCone_Theta{};

  // Phases described by a magnetic space group (Jbt +-10 with Isy 2): every operator of
  // the group in Ops, its moment rotation S (time inversion included) in Moment_Rot, the
  // nuclear species and codes. Nuclear is the nuclear view built by the preparation.
  std::vector<M3> Moment_Rot;
  bool Mag_Only = false;
  std::vector<Strf_Species> Nuclear_Species;
  int Irf = 0, Int_Data_Type = 0;
  bool Want_Phase = false;
  Strf_Phase Nuclear;
  int Unknown_Nuclear_Species = 0;   // atoms whose nuclear species is not in the list

  bool Moments_Prepared = false;
};

// Optional arguments of the magnetic routines.
struct Mag_Domain {
  bool Chirality_Switch = false;
  bool Has_Matrix = false;
  std::array<int, 9> Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};   // column order: D(r,c) = [r + 3c]
  bool Has_Shift = false;                                 // used only with the matrix
  std::array<double, 3> Shift{};
  char Mode = 'N';                                        // 'T': D acts on the indices
};

struct Mag_Result {
  double fc2 = 0;
  C3 Mhv{};   // K times the structure-factor vector along the unit vectors of a, b, c
};

// The per-cycle step: folds refined magnetic phases to their fractional part (in the
// phase's atoms) and builds the Fourier coefficients of the given kind, or the cone axis.
void Prepare_Magnetic_Phase(Strf_Mag_Phase& ph, Moment_Kind kind);

// The Fourier coefficient R of an atom from slots 6..8 read as modulus and angles in
// degrees (Rm, Rphi, Rtheta), with its derivatives dR[0..2].
void Spherical_Moment(const Strf_Mag_Phase& ph, Mag_Atom& at);

// The magnetic form factor <j0> (or the table value) of species e at s^2.
double Magnetic_Form_Factor(const Strf_Mag_Phase& ph, int e, double ss);

// The magnetic structure factor of reflection hkl (indices plus propagation vector) of
// vector number nu. Prepares the phase first when its moments are not prepared. dslot,
// when of size Atoms.size() * 64, receives d fc2 / d slot of every atom (no multipliers).
Mag_Result Calc_Strf_Magnetic(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl, double ss,
                              int nu, const Mag_Domain* dom, std::span<double> dslot);
Mag_Result Calc_Strf_Magnetic_Helix(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                    double ss, int nu, const Mag_Domain* dom,
                                    std::span<double> dslot);
Mag_Result Calc_Strf_Magnetic_Basis(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                    double ss, int nu, const Mag_Domain* dom,
                                    std::span<double> dslot, std::span<const double> form_factors = {});
// The cone: hkl_int are the indices of the fundamental the reflection belongs to.
Mag_Result Calc_Strf_Magnetic_Cone(Strf_Mag_Phase& ph, const std::array<int, 3>& hkl_int,
                                   const std::array<double, 3>& hkl, double ss, int nu,
                                   std::span<double> dslot);

// A phase described by a magnetic space group: the nuclear part (reflection class code 0
// or 2, not Mag_Only) and the magnetic part (code non-zero) in one call, with the
// derivatives of their sum. No symmetry factor multiplies either part (the group's
// operators cover the cell); Mhv is K times the magnetic vector.
struct Nuc_Mag_Result {
  double fc2_nuc = 0, fc2_mag = 0;
  bool Nuclear_Formed = false;
  Strf_Result Nuc;   // A, B, ASFA = A, BSFA = B and the phase of the nuclear part
  C3 Mhv{};
};
Nuc_Mag_Result Calc_Strf_Nuclear_Magnetic(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                          double ss, int class_code, const Mag_Domain* dom,
                                          std::span<double> dslot);

// The same on a phase whose moments are prepared (read only; safe on several threads).
// form_factors, when not empty, gives the magnetic form factor of every atom (the
// annealing table) in place of <j0>.
Mag_Result Magnetic_Strf_Prepared(const Strf_Mag_Phase& ph, Moment_Kind kind,
                                  const std::array<double, 3>& hkl, double ss, int nu,
                                  const Mag_Domain* dom, std::span<double> dslot,
                                  std::span<const double> form_factors = {});

// The annealing and simulation variants: the same values without derivatives, with the
// form factors of the annealing table (one per atom). The operators and Fourier factor
// are those of the refinement, so the two roads give one intensity for one model.
Mag_Result Calc_Strf_Magnetic_Anneal(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl, double ss,
                                     int nu, const Mag_Domain* dom, std::span<const double> form_factors);
Mag_Result Calc_Strf_Magnetic_Basis_Anneal(Strf_Mag_Phase& ph, const std::array<double, 3>& hkl,
                                           double ss, int nu, const Mag_Domain* dom,
                                           std::span<const double> form_factors);

// Many reflections of a prepared phase on `threads` threads (1: in the calling thread);
// each result, and its derivative row (d fc2 / d slot, Atoms.size() * 64 per reflection,
// when dslot is not empty), is that of one call, whatever the thread count.
void Magnetic_Strf_List(const Strf_Mag_Phase& ph, Moment_Kind kind,
                        std::span<const std::array<double, 3>> hkl, std::span<const double> ss,
                        std::span<const int> nu, std::span<Mag_Result> out, std::span<double> dslot,
                        int threads);

// DERIV(n) += m * d/d slot for every refined slot 1..last of the atoms, the multiplier
// with its value; numbers beyond deriv are skipped.
template <class AtomT>
void Add_Slot_Derivatives(std::span<const AtomT> atoms, std::span<const double> dslot, int last,
                          std::span<float> deriv) {
  if (dslot.size() != atoms.size() * Atom_Slots) return;
  for (std::size_t j = 0; j < atoms.size(); ++j) {
    for (int p = 0; p < last && p < Atom_Slots; ++p) {
      const auto sp = static_cast<std::size_t>(p);
      const int n = atoms[j].Number[sp];
      if (n <= 0 || static_cast<std::size_t>(n) > deriv.size()) continue;
      deriv[static_cast<std::size_t>(n - 1)] +=
          static_cast<float>(atoms[j].Multiplier[sp] * dslot[j * Atom_Slots + sp]);
    }
  }
}

}  // namespace rivano
