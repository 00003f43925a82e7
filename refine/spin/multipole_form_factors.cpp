#include "refine/spin/multipole_form_factors.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/math/general_maths.h"
#include "lib/reflections/harmonics.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/spin/orbital_form_factors.h"
#include "refine/spin/radial_functions.h"

namespace rivano {

namespace {

constexpr float kFourPi = 12.566370614359172f;

bool Valid_Atom(int atom) { return atom >= 1 && atom <= lim::NATS; }

float K_Of(float s2) { return kFourPi * std::sqrt(std::max(s2, 0.0f)); }

void Clear(Ff_Derivatives* d, int first, int last) {
  if (!d) return;
  for (int i = first; i <= last; ++i) (*d)[static_cast<std::size_t>(i - 1)] = 0.0f;
}

// One term of the MULT expansion: order l, radial power, slot of its exponent, slot of its
// first population (m = -l), the part it adds to and its sign (the phase factor i^l).
struct Multipole_Term {
  int l, power_index, zeta_slot, first_slot;
  bool imaginary;
  float sign;
};

}  // namespace

namespace {

constexpr std::array<Multipole_Term, 6> kSlaterTerms{{
    {4, 5, 50, 41, false, 1.0f},
    {3, 4, 40, 33, true, -1.0f},
    {2, 3, 32, 27, false, -1.0f},
    {1, 2, 26, 23, true, 1.0f},
    {0, 1, 22, 21, false, 1.0f},   // second spherical term
    {0, 0, 20, 19, false, 1.0f},   // first spherical term
}};

// The radial parts of the MULT terms of the atom at s2, which every direction shares: the
// integral j of each term and, with the derivatives of its part (`d_re`, `d_im`), the
// derivative jp of j by the exponent. A term left out is not Used.
void Slater_Radial_Parts(int atom, const std::array<int, 6>& powers, float s2, bool d_re, bool d_im,
                         Slater_Radial_Terms& r) {
  r.Used.fill(false);
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  const float k = K_Of(s2);
  for (std::size_t q = 0; q < kSlaterTerms.size(); ++q) {
    const Multipole_Term& t = kSlaterTerms[q];
    const float zeta = ap.V(atom, t.zeta_slot) / Bohr_Radius;
    if (!(zeta > 0.0f)) continue;
    const int n = powers[static_cast<std::size_t>(t.power_index)];
    if (n < -1) continue;   // no integral of the family: the term is zero
    if (n > 10) {
      Raise_Radial_Range_Error(" Multipole radial power n above 10: the term is left out");
      continue;
    }
    double zn = 1.0;
    for (int i = 0; i < n + 3; ++i) zn *= zeta;
    zn /= gemlat::Factorial_I(n + 2);
    const double j = zn * gemlat::Calc_Slater_Bessel_Integral(n, t.l, zeta, k);
    const bool d = t.imaginary ? d_im : d_re;
    // The derivative of j by the exponent, asked for only with the derivatives; an order above
    // n + 1 contributes nothing, and so its exponent has no derivative.
    const double jp = !d || t.l > n + 1 ? 0.0
                                        : (n + 3.0) / zeta * j - zn * gemlat::Calc_Slater_Bessel_Integral(n + 1, t.l, zeta, k);
    r.Used[q] = true;
    r.J[q] = j;
    r.Jp[q] = jp;
  }
}

// The MULT expansion of the atom in direction u from the radial parts of its terms.
void Slater_Multipoles(int atom, const Slater_Radial_Terms& r, const gemlat::Vec3f& u, float& f_re, float& f_im,
                       Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  Clear(df_re, 19, 50);
  Clear(df_im, 19, 50);
  f_re = f_im = 0.0f;
  if (!Valid_Atom(atom)) return;
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  double re = 0.0, im = 0.0;
  for (std::size_t q = 0; q < kSlaterTerms.size(); ++q) {
    if (!r.Used[q]) continue;
    const Multipole_Term& t = kSlaterTerms[q];
    const double j = r.J[q], jp = r.Jp[q];
    Ff_Derivatives* d = t.imaginary ? df_im : df_re;
    double y = 0.0;
    for (int m = -t.l; m <= t.l; ++m) {
      const int slot = t.first_slot + m + t.l;
      const float h = gemlat::Calc_Real_Spher_Harm_Parity(t.l, std::abs(m), m < 0 ? -1 : 1, u);
      y += static_cast<double>(ap.V(atom, slot)) * h;
      if (d) (*d)[static_cast<std::size_t>(slot - 1)] = static_cast<float>(t.sign * h * j);
    }
    (t.imaginary ? im : re) += t.sign * j * y;
    if (d) (*d)[static_cast<std::size_t>(t.zeta_slot - 1)] = static_cast<float>(t.sign * y * jp / Bohr_Radius);
  }
  f_re = static_cast<float>(re * kFourPi);
  f_im = static_cast<float>(im * kFourPi);
  for (Ff_Derivatives* d : {df_re, df_im})
    if (d)
      for (int i = 19; i <= 50; ++i) (*d)[static_cast<std::size_t>(i - 1)] *= kFourPi;
}

}  // namespace

void Calc_Slater_Multipoles(int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                            Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  Slater_Radial_Terms r;
  if (Valid_Atom(atom)) Slater_Radial_Parts(atom, Radial_Integers(atom), s2, df_re != nullptr, df_im != nullptr, r);
  Slater_Multipoles(atom, r, u, f_re, f_im, df_re, df_im);
}

void Calc_Magnetic_Jn_Integrals(int pattern, int entry, int atom, float s2, float& f_re, float& f_im,
                                Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  f_re = f_im = 0.0f;
  if (df_re) df_re->fill(0.0f);
  if (df_im) df_im->fill(0.0f);
  if (!Valid_Atom(atom)) return;
  std::array<float, 4> jl{}, djl{};
  Calc_Tabulated_Jn_Integrals(pattern, entry, s2, jl, djl);
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  float sum = 0.0f;
  for (int q = 0; q < 4; ++q) sum += ap.V(atom, atom_slot::Form_Factor + q) * jl[static_cast<std::size_t>(q)];
  f_re = Magnetic_Length_Factor * sum;
  if (df_re)
    for (int q = 0; q < 4; ++q)
      if (ap.N(atom, atom_slot::Form_Factor + q) != 0)
        (*df_re)[static_cast<std::size_t>(18 + q)] = Magnetic_Length_Factor * jl[static_cast<std::size_t>(q)];
}

void Calc_Multipole_Terms(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                          Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  Calc_Multipole_Terms(pattern, Density_Model_Of(atom), s2, u, f_re, f_im, df_re, df_im);
}

void Calc_Multipole_Terms(int pattern, const Density_Model_Atom& a, float s2, const gemlat::Vec3f& u, float& f_re,
                          float& f_im, Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  if (df_re) df_re->fill(0.0f);
  if (df_im) df_im->fill(0.0f);
  const int atom = a.Atom;
  bool model = true;
  switch (a.Model) {
    case Form_Factor_Model::Dipo: Calc_P_Orbital_Form_Factor(pattern, atom, s2, u, f_re, f_im, df_re, df_im); break;
    case Form_Factor_Model::Quad: Calc_D_Orbital_Form_Factor(pattern, atom, s2, u, f_re, f_im, df_re, df_im); break;
    case Form_Factor_Model::Hxap: Calc_F_Orbital_Form_Factor(pattern, atom, s2, u, f_re, f_im, df_re, df_im); break;
    case Form_Factor_Model::Disp: Calc_Sp_Orbital_Form_Factor(atom, s2, u, f_re, f_im, df_re, df_im); break;
    case Form_Factor_Model::Mult: {
      // The radial parts are kept for the next direction at the same s2 and derivatives.
      Slater_Radial_Terms& r = a.Slater;
      const int key = (df_re ? 1 : 0) | (df_im ? 2 : 0);
      if (r.Key != key || std::memcmp(&r.S2, &s2, sizeof s2) != 0) {
        if (Valid_Atom(atom)) Slater_Radial_Parts(atom, a.Radial, s2, df_re != nullptr, df_im != nullptr, r);
        r.Key = key;
        r.S2 = s2;
      }
      Slater_Multipoles(atom, r, u, f_re, f_im, df_re, df_im);
      break;
    }
    default: model = false; break;
  }
  if (model && (df_re || df_im)) {
    Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
    for (int i = atom_slot::Form_Factor; i <= atom_slot::Form_Factor_Base + 14; ++i)
      if (ap.N(atom, i) == 0) {
        if (df_re) (*df_re)[static_cast<std::size_t>(i - 1)] = 0.0f;
        if (df_im) (*df_im)[static_cast<std::size_t>(i - 1)] = 0.0f;
      }
  }
  f_re *= Magnetic_Length_Factor;
  f_im *= Magnetic_Length_Factor;
  for (Ff_Derivatives* d : {df_re, df_im})
    if (d)
      for (float& x : *d) x *= Magnetic_Length_Factor;
}

namespace {

// True when the MULT terms of the atom just formed at s2 (values alone) are spherical ones
// only: their harmonic is a constant, and nothing else of the expansion reads the direction.
bool Spherical_Terms_Only(const Density_Model_Atom& a, float s2) {
  if (a.Model != Form_Factor_Model::Mult) return false;
  const Slater_Radial_Terms& r = a.Slater;
  if (r.Key != 0 || std::memcmp(&r.S2, &s2, sizeof s2) != 0) return false;
  for (std::size_t q = 0; q < kSlaterTerms.size(); ++q)
    if (r.Used[q] && kSlaterTerms[q].l != 0) return false;
  return true;
}

}  // namespace

void Direction_Terms_Memo::Terms(int pattern, const Density_Model_Atom& atom, float s2, const gemlat::Vec3f& u,
                                 float& f_re, float& f_im) {
  if (free_) {
    Free_Terms(f_re, f_im);
    return;
  }
  for (const Entry& e : seen_)
    if (std::memcmp(e.u.data(), u.data(), sizeof(float) * 3) == 0) {
      f_re = e.re;
      f_im = e.im;
      return;
    }
  Calc_Multipole_Terms(pattern, atom, s2, u, f_re, f_im);
  seen_.push_back({u, f_re, f_im});
  if (seen_.size() == 1) free_ = Spherical_Terms_Only(atom, s2);
}

}  // namespace rivano
