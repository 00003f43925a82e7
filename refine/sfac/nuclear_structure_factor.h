// The structure factor of a phase described by independent atoms: the complex F(h) from
// the atoms and the reduced operator set, the intensity factor a powder pattern sees, and
// its derivatives with respect to every refined atom slot.
//
// The routine works on a prepared view of one phase (Strf_Phase), built once per cycle
// from the control-file model; it holds no state of its own, so reflections may be
// computed on several threads at once, each with its own Strf_Result.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "refine/base/thread_pool.h"   // Run_In_Ranges

namespace rivano {

inline constexpr int Atom_Slots = 64;
inline constexpr double Two_Pi_Strf = 6.2831855;   // the phase factor's 2 pi

// One operator of the reduced set: h' = h R (h a row vector) and translation t.
struct Strf_Operator {
  std::array<std::array<int, 3>, 3> R{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> t{};
};

// The scattering of one species for the pattern.
struct Strf_Species {
  std::array<double, 9> Coeff{};   // A1 B1 A2 B2 A3 B3 A4 B4 C (all zero for neutrons)
  double Z = 0;                    // atomic number, for the electron amplitude
  double Dfp = 0;                  // f' (the scattering length for neutrons)
  double Dfpp = 0;                 // f''
  std::vector<std::array<double, 2>> Table;   // (x, f) with x = 2000 sin(theta)/lambda
};

// The complex form factor g of an atom at a rotated reflection h', with its derivatives
// with respect to the 64 slots when dg_re and dg_im are not null.
struct Form_Factor_Value {
  double re = 1, im = 0;
};
using Form_Factor_Fn = std::function<Form_Factor_Value(
    int atom, const std::array<double, 3>& h_rot, double ss,
    std::array<double, Atom_Slots>* dg_re, std::array<double, Atom_Slots>* dg_im)>;

// (The fields every reflection reads come first: the species, the operator range and the
// first slots then share the atom's first cache lines.)
struct Strf_Atom {
  int Species = 0;     // < 1: f = 1 (a negative index names a form-factor model)
  int In = 0, Fin = 0; // operator range 1, In+1 .. Fin when both are non-zero
  int N_t = 0;         // > 1: the betas and form-factor slots are refinable
  std::array<double, Atom_Slots> Slot{};        // slot p at index p-1
  std::array<int, Atom_Slots> Number{};         // refined-parameter number, 0 when fixed
  std::array<double, Atom_Slots> Multiplier{};  // the shift of the slot is m * shift(n)
};

struct Strf_Phase {
  std::vector<Strf_Operator> Ops;   // the reduced set, operator 1 the identity
  int Cen = 1;                      // 1 acentric, 2 centric at the origin
  double K = 1;                     // Symmetry_Factor
  int K2 = 1;                       // Symmetry_Factor_Sq
  int Irf = 0;                      // 3 or -4: ASFA/BSFA hold a fixed contribution
  int Jtyp = 0;                     // |Jtyp| = 4: electron amplitudes
  int Int_Data_Type = 0;
  int Nsc = 0;                      // < 0: species 1..|Nsc| may be tabulated
  std::vector<Strf_Species> Species;   // species J at index J-1
  std::vector<Strf_Atom> Atoms;
  Form_Factor_Fn Form_Factor;       // for atoms with a negative species index
  bool Derivatives = true;          // refined parameters, |Cry| < 2, not Structure_Fixed
  bool Want_Phase = false;          // Fou non-zero or Rpa -5, -4, -1
};

struct Strf_Result {
  double A = 0, B = 0;       // F(h) without K
  double fc2 = 0;            // K^2 <|F|^2>
  double ASFA = 0, BSFA = 0; // K A, K B (the fixed contribution, unchanged, for Irf 3/-4)
  double FHASEN = 0;         // phase of F(h) in [0, 2 pi), when asked for
  bool Phase_Set = false;
};

// Value of a species table at x: linear between points, the end values outside.
double Interpolate_Scattering_Table(const Strf_Species& sp, double x);

// The real and imaginary scattering amplitudes f, f'' of atom `atom` (0-based) at s^2.
void Scattering_Amplitude(const Strf_Phase& ph, const Strf_Atom& at, double ss, double& f,
                          double& fpp);

// F(h) and the intensity factor of reflection hkl (s^2 = ss) of the phase. asfa and bsfa
// are the stored fixed contribution (read only when Irf is 3 or -4). For every slot with
// a refined-parameter number n, deriv[n-1] receives m * d fc2 / d slot (deriv may be empty
// when no derivatives are wanted; numbers beyond its size are skipped).
Strf_Result Calc_Strf_Nuclear(const Strf_Phase& ph, const std::array<double, 3>& hkl, double ss,
                              double asfa, double bsfa, std::span<float> deriv);

// The same with the derivatives in double precision, d fc2 / d slot of every atom and
// slot (no multipliers applied); dslot.size() must be Atoms.size() * 64 or 0.
Strf_Result Calc_Strf_Nuclear_Slots(const Strf_Phase& ph, const std::array<double, 3>& hkl,
                                    double ss, double asfa, double bsfa,
                                    std::span<double> dslot);

// The values of reflection hkl at two values of s^2, without derivatives and without a fixed
// contribution: each has the bits of Calc_Strf_Nuclear(ph, hkl, ss, 0, 0, {}) at its own s^2.
// In a phase without a form-factor model the atoms' operator sums, which s^2 does not move,
// are formed once for both (the cosines and sines of the phases are most of the work).
std::array<Strf_Result, 2> Calc_Strf_Nuclear_Two(const Strf_Phase& ph, const std::array<double, 3>& hkl,
                                                double ss_a, double ss_b);

// Many reflections at once on `threads` threads (1: in the calling thread); the results
// are those of one call per reflection, in order, whatever the thread count. deriv rows
// are reflection-major, `nparam` per reflection (empty: no derivatives). No fixed
// contribution is added (Irf 3 and -4 need the per-reflection call).
void Calc_Strf_Nuclear_List(const Strf_Phase& ph, std::span<const std::array<double, 3>> hkl,
                            std::span<const double> ss, std::span<Strf_Result> out,
                            std::span<float> deriv, int nparam, int threads);

}  // namespace rivano
