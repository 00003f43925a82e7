// Radial functions of the orbital density models and their Bessel transforms: the even-order
// integrals <j_L>(k) = Int R(r)^2 j_L(k r) r^2 dr of a normalised Slater-type, hydrogen-like
// or tabulated radial density, with their derivatives with respect to the exponent, and the
// order-1 integral of the product of an s and a p radial function (sp hybrids).
//
// k is the length of the scattering vector in 1/Angstrom (4 pi sin(theta)/lambda). Result
// arrays are the caller's: element i holds the order L = 2i (jl[0] = <j0>, jl[1] = <j2>, ...);
// every element of them is set to zero first. The routines keep no state.
//
// Factorials come from Factorial_I (0 above 12!), which bounds the exponents: Slater n <= 5,
// hydrogen-like n + l <= 12, hydrogen-like cross term n <= 11, Slater cross term ns, np <= 5.
// Outside that range the results stay zero and Radial_Range_Error is raised with a message.
// Invalid hydrogen-like input (n <= l, a charge not positive) ends the run through the stop
// box.
#pragma once

#include <span>
#include <string>

namespace rivano {

inline constexpr float Bohr_Radius = 0.52917725f;   // Angstrom

// Raised (never cleared here) when a radial power lies outside the range of the factorials.
extern bool Radial_Range_Error;
extern std::string Radial_Range_Error_Message;
void Reset_Radial_Range_Error();
// Raises the error with its message; safe from the tasks of a pass on several threads (the
// flag and message are read after the pass).
void Raise_Radial_Range_Error(const char* what);

// R(r) = N r^n exp(-zeta r), zeta in 1/Angstrom; orders 0, 2, ..., lmax; djl = d/dzeta.
void Calc_Slater_Jn_Integrals(int n, int lmax, float zeta, float k, std::span<float> jl, std::span<float> djl);

// Hydrogen-like (n, l) with effective charge zeff; djl = d/dzeff.
void Calc_Hydrogen_Jn_Integrals(int n, int l, int lmax, float zeff, float k, std::span<float> jl,
                                std::span<float> djl);

// The expansions of entry `entry` of the pattern's species table at s2 = (sin theta/lambda)^2:
// <j0>, <j2>, <j4>, <j6> as far as jl reaches; djl stays zero. An entry outside the table
// gives zeros.
void Calc_Tabulated_Jn_Integrals(int pattern, int entry, float s2, std::span<float> jl, std::span<float> djl);
// True when entry `entry` exists in the pattern's species table.
bool Tabulated_Entry_Exists(int pattern, int entry);

// <j1> of the s-p cross density of two hydrogen-like functions with the same n (s: l = 0,
// charge zeff_s; p: l = 1, charge zeff_p): j1[0]; dj1[0] = d/dzeff_p, dj1[1] = d/dzeff_s.
void Calc_Sp_Hydrogen_J1_Integral(int n, float zeff_p, float zeff_s, float k, std::span<float> j1,
                                  std::span<float> dj1);

// <j1> of the s-p cross density of r^ns exp(-zeta_s r) and r^np exp(-zeta_p r), with its
// derivatives with respect to zeta_p and zeta_s.
void Calc_Sp_Slater_J1_Integral(int ns, int np, float zeta_s, float zeta_p, float k, float& j1, float& dj1_dzp,
                                float& dj1_dzs);

}  // namespace rivano
