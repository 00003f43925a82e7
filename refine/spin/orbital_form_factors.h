// Form factors of one-orbital magnetisation densities: a p, d or f orbital (DIPO, QUAD,
// HXAP) and an sp hybrid (DISP), each a complex combination of real spherical harmonics with
// refinable amplitudes and phases (degrees) times a radial function chosen by the atom's
// radial model: negative a Slater function of power -model (DISP: powers np, ns), from 0 to l
// the tabulated <j> expansions of the atom's magnetic species (not for DISP), above l a
// hydrogen-like function of principal number model (DISP: np, ns).
//
// Only the normalised amplitudes enter. Each call leaves the atom's phases reduced modulo
// 360 (keeping their sign). All amplitudes zero: an error message, zero form factor and zero
// derivatives; the run goes on. The results are before the factor of the magnetic
// scattering length; the dispatcher applies it.
#pragma once

#include "lib/math/math_types.h"
#include "refine/spin/aspherical_atoms.h"

namespace rivano {

// Values 19.. of the atom: Occ, the first amplitude (phase 0), then (amplitude, phase) pairs
// of the remaining harmonics from m = l down to 0, cosine type before sine type, and Zeff.
void Calc_P_Orbital_Form_Factor(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);
void Calc_D_Orbital_Form_Factor(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);
void Calc_F_Orbital_Form_Factor(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);

// Values 19..28: Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), A(00+), Phi(00+), Zeff(p),
// Zeff(s). The s-p cross term gives the imaginary part.
void Calc_Sp_Orbital_Form_Factor(int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                 Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);

// The entry of the pattern's species table that the tabulated radial model of a p, d or f
// orbital atom reads (minus the atom's magnetic species for the pattern, which may name no
// entry); -1 when the atom has no such orbital or its radial model is not the tabulated one.
int Orbital_Table_Entry(int pattern, int atom);

// The real Gaunt coefficient Int y_a y_b y_LM dOmega of two harmonics a, b of order l (1..3,
// indexed in the parameter order above: 0 = (l,l,+), 1 = (l,l,-), ..., 2l = (l,0)) and the
// harmonic h of the even order L (0..2l, indexed the same way).
float Orbital_Gaunt(int l, int a, int b, int L, int h);

}  // namespace rivano
