// Magnetic form factors of atoms with a density model: the multipolar expansion with
// Slater-type radial functions (MULT), the spherical <j> expansion (MPOL), and the dispatch
// by keyword through which the structure factors evaluate the aspherical models.
//
// s2 is (sin theta/lambda)^2; u is the direction of the scattering vector in the atom's local
// frame (Local_Direction_Through). Derivative arrays are optional; when given, element i
// receives the derivative with respect to atom value i (see aspherical_atoms.h).
#pragma once

#include <cstddef>
#include <vector>

#include "lib/math/math_types.h"
#include "refine/spin/aspherical_atoms.h"

namespace rivano {

// The MULT expansion F = sum over the two spherical terms of P <j0> + 4 pi sum_l i^l <j_l>
// sum_m P(l,m) d_lm(u), before the factor of the magnetic scattering length. Terms whose
// exponent is not positive contribute nothing.
void Calc_Slater_Multipoles(int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                            Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);

// The MPOL form factor 0.269542 (c0 <j0> + c2 <j2> + c4 <j4> + c6 <j6>), the weights in values
// 19..22 and the <j> expansions from entry `entry` of the pattern's species table; f_im = 0.
// The derivative of a weight is given only when the weight is refined.
void Calc_Magnetic_Jn_Integrals(int pattern, int entry, int atom, float s2, float& f_re, float& f_im,
                                Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);

// The aspherical form factor of the atom by its keyword (DIPO, QUAD, HXAP, DISP, MULT), in
// 1e-12 cm. f_re and f_im come in with the caller's start values, which an atom without a
// model (OCTU and any other keyword) keeps, scaled like a result. After a model, the
// derivatives of values 19..32 that are not refined are cleared.
void Calc_Multipole_Terms(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                          Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);
// The same for an atom decoded once (Density_Model_Of) for many directions.
void Calc_Multipole_Terms(int pattern, const Density_Model_Atom& atom, float s2, const gemlat::Vec3f& u, float& f_re,
                          float& f_im, Ff_Derivatives* df_re = nullptr, Ff_Derivatives* df_im = nullptr);

// The terms of one decoded atom at one s2 (values alone) for the local directions met so far:
// operators that bring a reflection to the same direction, bit for bit, share them. A MULT
// atom whose every term in use is spherical has the same terms in every direction: once
// they are formed, they serve any direction (Direction_Free), which need not be formed.
class Direction_Terms_Memo {
 public:
  void Reserve(std::size_t n) { seen_.reserve(n); }
  void Clear() {
    seen_.clear();
    free_ = false;
  }
  // Calc_Multipole_Terms(pattern, atom, s2, u, f_re, f_im), or the values it gave for u before.
  void Terms(int pattern, const Density_Model_Atom& atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im);
  // True when the terms formed do not depend on the direction; Free_Terms gives them.
  bool Direction_Free() const { return free_; }
  void Free_Terms(float& f_re, float& f_im) const {
    f_re = seen_.front().re;
    f_im = seen_.front().im;
  }

 private:
  struct Entry {
    gemlat::Vec3f u;
    float re, im;
  };
  std::vector<Entry> seen_;
  bool free_ = false;
};

}  // namespace rivano
