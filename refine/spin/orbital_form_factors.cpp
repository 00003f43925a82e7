/*
 * Computes the magnetic form factor of an atom whose density is one p, d or f orbital, or an s-p
 * mixture, in direction u. Amplitudes and phases come from the shared atom parameters; the
 * amplitudes are normalised, turned into density coefficients through a table of Gaunt integrals,
 * and summed with radial integrals and harmonics of u. The same pass forms the derivatives, first
 * by the normalised amplitudes and then by the stored ones. Evaluation also writes to the model:
 * phases are reduced modulo 360 in place. Results lack the magnetic scattering length, which
 * Calc_Multipole_Terms multiplies in afterwards.
 */
#include "refine/spin/orbital_form_factors.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lib/reflections/harmonics.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/radial_functions.h"

namespace rivano {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFourPi = 12.566370614359172f;
constexpr float kDegree = static_cast<float>(kPi / 180.0);
constexpr float kY00 = 0.2820948f;     // y00 = 1/(2 sqrt(pi))
constexpr float kHalfG1 = 0.56418955f; // twice the Gaunt coefficient of y00 y1m y1m

bool Valid_Atom(int atom) { return atom >= 1 && atom <= lim::NATS; }

// Modulus of the scattering vector, 4 pi sin(theta)/lambda, from s2 = (sin theta/lambda)^2; s2 =
// 0.25 gives 6.283. A slightly negative s2 counts as 0, so the root cannot become NaN.
float K_Of(float s2) { return kFourPi * std::sqrt(std::max(s2, 0.0f)); }

// Harmonic h of order l in the parameter order: (m, type), type +1 cosine (and m = 0), -1 sine.
struct Harmonic {
  int m, type;
};
// The order runs from m = l down to 0, cosine before sine. For l = 2, h = 0..4 gives (2,+), (2,-),
// (1,+), (1,-), (0,+). Amplitudes, Gaunt indices and the harmonics of u all rely on this one
// order.
Harmonic Harmonic_Of(int l, int h) {
  if (h == 2 * l) return {0, 1};
  return {l - h / 2, h % 2 == 0 ? 1 : -1};
}

// The real harmonic of order l in double precision at (cos theta, phi), in the convention of
// the library's real harmonics (orthonormal, Condon-Shortley phase).
double Real_Harmonic(int l, int h, double x, double phi) {
  const Harmonic q = Harmonic_Of(l, h);
  const int m = q.m;
  double f = 1.0;
  // For l = 2, m = 1 the product is 2 * 3 = 6 = 3!/1!; for m = 0 the loop is empty and f stays 1.
  for (int i = l - m + 1; i <= l + m; ++i) f *= i;   // (l+m)!/(l-m)!
  // std::assoc_legendre leaves out the Condon-Shortley factor (-1)^m, so it is put in here.
  // Without it the odd-m harmonics would differ in sign from the library's, which are later
  // evaluated at u.
  const double plm = (m % 2 == 0 ? 1.0 : -1.0) * std::assoc_legendre(static_cast<unsigned>(l), static_cast<unsigned>(m), x);
  if (m == 0) return std::sqrt((2 * l + 1) / (4.0 * kPi)) * plm;
  const double norm = std::sqrt((2 * l + 1) / (2.0 * kPi * f));
  return norm * plm * (q.type > 0 ? std::cos(m * phi) : std::sin(m * phi));
}

// Gaunt[l-1][a][b][L/2][h], computed once by a product quadrature that is exact for these
// integrands (16 Gauss-Legendre nodes in cos theta, 32 equal steps in phi).
struct Gaunt_Table {
  // Sized for the f case: 7 orbitals, L/2 up to 3 and 2L + 1 = 13 harmonics at L = 6. Entries
  // beyond the range of a smaller l stay 0.
  std::array<std::array<std::array<std::array<std::array<float, 13>, 4>, 7>, 7>, 3> g{};
  // Exactness holds because the largest integrand, l = 3 with L = 6, has degree 3 + 3 + 6 = 12.
  // Sixteen Gauss-Legendre nodes integrate polynomials up to degree 31, and 32 equal steps in phi
  // integrate frequencies up to 31.
  Gaunt_Table() {
    constexpr int nt = 16, nf = 32;
    std::array<double, nt> x{}, w{};
    for (int i = 0; i < nt; ++i) {
      // Starting guess for the i-th root of the Legendre polynomial P16, close enough for Newton's
      // method to settle on that root and not on a neighbour.
      double z = std::cos(kPi * (i + 0.75) / (nt + 0.5));
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = z;
        // Three-term recurrence: afterwards p1 is P16(z) and p0 is P15(z), which together give the
        // derivative dp.
        for (int k = 2; k <= nt; ++k) {
          const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        const double dp = nt * (z * p1 - p0) / (z * z - 1.0);
        const double dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-15) {
          x[static_cast<std::size_t>(i)] = z;
          w[static_cast<std::size_t>(i)] = 2.0 / ((1.0 - z * z) * dp * dp);
          break;
        }
      }
    }
    for (int l = 1; l <= 3; ++l)
      for (int a = 0; a <= 2 * l; ++a)
        for (int b = 0; b <= 2 * l; ++b)
          for (int L = 0; L <= 2 * l; L += 2)
            for (int h = 0; h <= 2 * L; ++h) {
              double sum = 0.0;
              for (int i = 0; i < nt; ++i)
                for (int j = 0; j < nf; ++j) {
                  const double phi = 2.0 * kPi * j / nf;
                  const double xi = x[static_cast<std::size_t>(i)];
                  sum += w[static_cast<std::size_t>(i)] * Real_Harmonic(l, a, xi, phi) * Real_Harmonic(l, b, xi, phi) *
                         Real_Harmonic(L, h, xi, phi);
                }
              sum *= 2.0 * kPi / nf;
              // Integrals that vanish by symmetry come out as rounding noise. An exact 0 lets
              // Density_Coefficients skip them with a plain comparison.
              if (std::fabs(sum) < 1e-12) sum = 0.0;
              g[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]
               [static_cast<std::size_t>(L / 2)][static_cast<std::size_t>(h)] = static_cast<float>(sum);
            }
  }
};

// Built on the first call and kept for the life of the program; initialisation of a function-local
// static is thread-safe.
const Gaunt_Table& Gaunts() {
  static const Gaunt_Table table;
  return table;
}

// The same as Orbital_Gaunt without checks.
float G(int l, int a, int b, int L, int h) {
  return Gaunts().g[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]
                   [static_cast<std::size_t>(L / 2)][static_cast<std::size_t>(h)];
}

// Reports only: the caller has to clear its derivatives and return. Nothing limits repetition, so
// the message appears at each evaluation with a zero norm.
void Zero_Norm() {
  static const char* text = "Zero norm of an orbital, nothing is calculated";
  Show_Error_Box(text);
  Message_Sink& s = Current_Message_Sink();
  s.Screen_Line("****");
  s.Screen_Line(std::string("**** ERROR: ") + text);
  s.Screen_Line("****");
  s.Screen_Line(" ");
}

void Clear(Ff_Derivatives* d) {
  if (d) d->fill(0.0f);
}

// Zeroes the factor; false, with the derivatives cleared, for an atom outside the list.
bool Start_Factor(int atom, float& f_re, float& f_im, Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  f_re = f_im = 0.0f;
  if (Valid_Atom(atom)) return true;
  Clear(df_re);
  Clear(df_im);
  return false;
}

// Slots count from 1 as in the atom parameters, array elements from 0. The slot is not
// range-checked.
float& At(Ff_Derivatives& d, int slot) { return d[static_cast<std::size_t>(slot - 1)]; }

// Reduces the phase of a slot modulo 360 in place (the remainder keeps its sign) and returns
// it in radians.
float Reduce_Phase(Atom_Parameter_Array& ap, int atom, int slot) {
  float& v = ap.V(atom, slot);
  v = std::fmod(v, 360.0f);
  return v * kDegree;
}

// The coefficients P_LM of the density of the normalised orbital sum_a c_a y_a, c_a = a_a
// e^(i phi_a), and their derivatives with respect to the normalised amplitudes and to the
// phases (per degree).
struct Orbital_Density {
  // [L/2][h]
  std::array<std::array<float, 13>, 4> p{};
  // Indexed [L/2][h][amplitude].
  std::array<std::array<std::array<float, 7>, 13>, 4> dp_da{}, dp_dphi{};
};

// Expects normalised amplitudes and phases in radians. At L = 0 orthonormality leaves only the
// squares: amplitudes (0.6, 0.8, 0) give (0.36 + 0.64) * 0.2820948, which is y00.
void Density_Coefficients(int l, int no, const float* a, const float* phi, Orbital_Density& d) {
  d = Orbital_Density{};
  for (int L = 0; L <= 2 * l; L += 2) {
    const auto q = static_cast<std::size_t>(L / 2);
    for (int h = 0; h <= 2 * L; ++h) {
      const auto hh = static_cast<std::size_t>(h);
      for (int i = 0; i < no; ++i)
        for (int j = i; j < no; ++j) {
          const float g = G(l, i, j, L, h);
          if (g == 0.0f) continue;
          // The loop visits each pair once with i <= j, so an unequal pair stands for both (i, j)
          // and (j, i) and counts double.
          const float w = (i == j ? 1.0f : 2.0f) * g;
          const float c = std::cos(phi[i] - phi[j]), s = std::sin(phi[i] - phi[j]);
          d.p[q][hh] += w * a[i] * a[j] * c;
          // For i == j this line and the next add to the same element, giving the 2 w a_i of a
          // square.
          d.dp_da[q][hh][static_cast<std::size_t>(i)] += w * a[j] * c;
          d.dp_da[q][hh][static_cast<std::size_t>(j)] += w * a[i] * c;
          // The cosine depends on the phase difference, hence opposite signs for i and j. The
          // factor kDegree turns a derivative per radian into one per degree, the unit of the
          // stored phases.
          d.dp_dphi[q][hh][static_cast<std::size_t>(i)] -= w * a[i] * a[j] * s * kDegree;
          d.dp_dphi[q][hh][static_cast<std::size_t>(j)] += w * a[i] * a[j] * s * kDegree;
        }
    }
  }
}

// The species table marks a magnetic entry by a negative number, so -3 gives entry 3. INT_MIN has
// no positive counterpart in int and is mapped to 0, as is a pattern or atom out of range.
int Magnetic_Entry(int pattern, int atom) {
  if (pattern < 1 || pattern > NPATT || !Valid_Atom(atom)) return 0;
  const int m = Scattering_Species_Table().Magnetic_Species[static_cast<std::size_t>(atom - 1)][static_cast<std::size_t>(pattern - 1)];
  return m == INT_MIN ? 0 : -m;
}

// The radial integrals <j0>, <j2>, ..., <j_2l> of an orbital atom by its radial model.
void Orbital_Radial(int pattern, int atom, int l, int model, float zeff, float s2, std::span<float> jl,
                    std::span<float> djl) {
  // The sign and size of model choose the radial function. For a d orbital (l = 2), -4 gives the
  // Slater form with 4, 0 to 2 the tabulated expansion, and 3 or more the hydrogen form, whose
  // principal number must exceed l.
  const float k = K_Of(s2);
  if (model < 0) {
    Calc_Slater_Jn_Integrals(model == INT_MIN ? INT_MAX : -model, 2 * l, zeff, k, jl, djl);
  } else if (model <= l) {
    Calc_Tabulated_Jn_Integrals(pattern, Magnetic_Entry(pattern, atom), s2, jl, djl);
  } else {
    Calc_Hydrogen_Jn_Integrals(model, l, 2 * l, zeff, k, jl, djl);
  }
}

// On success only the slots of this orbital are written in df_re and nothing in df_im, so both
// arrays must arrive zeroed, as Calc_Multipole_Terms does. A failure clears them here.
void Orbital_Form_Factor(int l, int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                         Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  if (!Start_Factor(atom, f_re, f_im, df_re, df_im)) return;
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  const int no = 2 * l + 1;
  // Amplitudes and phases alternate after slot 20, and the exponent follows the last phase: slot
  // 25 for p, 29 for d, 33 for f.
  const int zeff_slot = 18 + 4 * l + 3;
  auto amp_slot = [](int a) { return a == 0 ? 20 : 21 + 2 * (a - 1); };
  auto phase_slot = [](int a) { return 22 + 2 * (a - 1); };

  std::array<float, 7> A{}, phi{};
  for (int a = 0; a < no; ++a) {
    A[static_cast<std::size_t>(a)] = ap.V(atom, amp_slot(a));
    // The first amplitude has no phase: only phase differences enter the density, so one phase can
    // be fixed at 0.
    if (a > 0) phi[static_cast<std::size_t>(a)] = Reduce_Phase(ap, atom, phase_slot(a));
  }
  float norm2 = 0.0f;
  for (int a = 0; a < no; ++a) norm2 += A[static_cast<std::size_t>(a)] * A[static_cast<std::size_t>(a)];
  const float norm = std::sqrt(norm2);
  // Guards the divisions by norm below. The factor keeps the zero set by Start_Factor.
  if (norm <= 0.00001f) {
    Zero_Norm();
    Clear(df_re);
    Clear(df_im);
    return;
  }
  std::array<float, 7> an{};
  // Only the ratios of the amplitudes shape the density; its size is carried by occ alone.
  for (int a = 0; a < no; ++a) an[static_cast<std::size_t>(a)] = A[static_cast<std::size_t>(a)] / norm;

  Orbital_Density d;
  Density_Coefficients(l, no, an.data(), phi.data(), d);

  const float occ = ap.V(atom, atom_slot::Form_Factor);
  const float zeff = ap.V(atom, zeff_slot);
  const int model = Radial_Integers(atom)[1];
  std::array<float, 4> jl{}, djl{};
  Orbital_Radial(pattern, atom, l, model, zeff, s2, std::span<float>(jl.data(), static_cast<std::size_t>(l + 1)),
                 std::span<float>(djl.data(), static_cast<std::size_t>(l + 1)));

  // Harmonics of u, once per (L, h); y00 for L = 0.
  std::array<std::array<float, 13>, 4> y{};
  y[0][0] = kY00;
  for (int L = 2; L <= 2 * l; L += 2)
    for (int h = 0; h <= 2 * L; ++h) {
      const Harmonic q = Harmonic_Of(L, h);
      y[static_cast<std::size_t>(L / 2)][static_cast<std::size_t>(h)] = gemlat::Calc_Real_Spher_Harm(L, q.m, q.type, u);
    }

  float sum = 0.0f, dzeff = 0.0f;
  std::array<float, 7> g{}, gphi{};
  for (int L = 0; L <= 2 * l; L += 2) {
    const auto q = static_cast<std::size_t>(L / 2);
    // The factor i^L is real for even L: +1, -1, +1, -1 for L = 0, 2, 4, 6. That is why f_im is 0
    // for a single orbital.
    const float il = (L / 2) % 2 == 0 ? 1.0f : -1.0f;
    float yl = 0.0f;
    for (int h = 0; h <= 2 * L; ++h) yl += d.p[q][static_cast<std::size_t>(h)] * y[q][static_cast<std::size_t>(h)];
    sum += il * jl[q] * yl;
    dzeff += il * djl[q] * yl;
    for (int a = 0; a < no; ++a) {
      float ga = 0.0f, gp = 0.0f;
      for (int h = 0; h <= 2 * L; ++h) {
        ga += d.dp_da[q][static_cast<std::size_t>(h)][static_cast<std::size_t>(a)] * y[q][static_cast<std::size_t>(h)];
        gp += d.dp_dphi[q][static_cast<std::size_t>(h)][static_cast<std::size_t>(a)] * y[q][static_cast<std::size_t>(h)];
      }
      g[static_cast<std::size_t>(a)] += il * jl[q] * ga;
      gphi[static_cast<std::size_t>(a)] += il * jl[q] * gp;
    }
  }
  // Since 4 pi y00^2 = 1, the L = 0 term is occ * <j0>; with <j0> = 1 and the higher integrals 0
  // the factor equals occ.
  const float scale = kFourPi * occ;
  f_re = scale * sum;
  f_im = 0.0f;
  if (df_re) {
    Ff_Derivatives& dr = *df_re;
    // Formed from the sum and not as f_re / occ, so it also holds for occ = 0.
    At(dr, 19) = kFourPi * sum;
    for (int b = 0; b < no; ++b) {
      float v = 0.0f;
      for (int a = 0; a < no; ++a) {
        // Derivative of normalised amplitude a by stored amplitude b. For stored values (3, 4, 0)
        // the norm is 5: raising the first changes the normalised ones by (1 - 0.36) / 5 = 0.128
        // and -0.48 / 5 = -0.096.
        const float jab = ((a == b ? 1.0f : 0.0f) - an[static_cast<std::size_t>(a)] * an[static_cast<std::size_t>(b)]) / norm;
        v += jab * g[static_cast<std::size_t>(a)];
      }
      At(dr, amp_slot(b)) = scale * v;
      if (b > 0) At(dr, phase_slot(b)) = scale * gphi[static_cast<std::size_t>(b)];
    }
    At(dr, zeff_slot) = scale * dzeff;
  }
}

}  // namespace

// Gives -1 when the atom is not a single orbital or its radial model needs no table. The choice of
// model must match the middle branch of Orbital_Radial.
int Orbital_Table_Entry(int pattern, int atom) {
  const Form_Factor_Model kind = Form_Factor_Model_Of(atom);
  const int l = kind == Form_Factor_Model::Dipo   ? 1
                : kind == Form_Factor_Model::Quad ? 2
                : kind == Form_Factor_Model::Hxap ? 3
                                                  : 0;
  if (l == 0) return -1;
  const int model = Radial_Integers(atom)[1];
  return model >= 0 && model <= l ? std::max(Magnetic_Entry(pattern, atom), 0) : -1;
}

// Indices out of range give 0, the same value as an integral that vanishes by symmetry.
float Orbital_Gaunt(int l, int a, int b, int L, int h) {
  if (l < 1 || l > 3 || a < 0 || a > 2 * l || b < 0 || b > 2 * l || L < 0 || L > 2 * l || L % 2 != 0 || h < 0 ||
      h > 2 * L)
    return 0.0f;
  return G(l, a, b, L, h);
}

void Calc_P_Orbital_Form_Factor(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  Orbital_Form_Factor(1, pattern, atom, s2, u, f_re, f_im, df_re, df_im);
}
void Calc_D_Orbital_Form_Factor(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  Orbital_Form_Factor(2, pattern, atom, s2, u, f_re, f_im, df_re, df_im);
}
void Calc_F_Orbital_Form_Factor(int pattern, int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  Orbital_Form_Factor(3, pattern, atom, s2, u, f_re, f_im, df_re, df_im);
}

// The p-p and s-s densities have even orders and form f_re; the s-p product has order 1, whose
// factor i puts it in f_im. All four amplitudes share one norm, so s and p divide a single
// occupation.
void Calc_Sp_Orbital_Form_Factor(int atom, float s2, const gemlat::Vec3f& u, float& f_re, float& f_im,
                                 Ff_Derivatives* df_re, Ff_Derivatives* df_im) {
  if (!Start_Factor(atom, f_re, f_im, df_re, df_im)) return;
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  // Amplitudes 0..3: A(11+), A(11-), A(10+), A(00+); phases of 1..3.
  static constexpr std::array<int, 4> amp_slot{20, 21, 23, 25};
  // The 0 is a placeholder, not a slot: the first amplitude has no phase, and the loops skip it
  // with a > 0.
  static constexpr std::array<int, 4> phase_slot{0, 22, 24, 26};
  std::array<float, 4> A{}, phi{};
  for (std::size_t a = 0; a < 4; ++a) {
    A[a] = ap.V(atom, amp_slot[a]);
    if (a > 0) phi[a] = Reduce_Phase(ap, atom, phase_slot[a]);
  }
  const float norm = std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2] + A[3] * A[3]);
  if (norm <= 0.00001f) {
    Zero_Norm();
    Clear(df_re);
    Clear(df_im);
    return;
  }
  std::array<float, 4> an{};
  for (std::size_t a = 0; a < 4; ++a) an[a] = A[a] / norm;
  // Converts amplitude derivatives in place, from the normalised to the stored amplitudes. The old
  // values are copied to g first because each new one needs all four. It must run once per array,
  // after the amplitude slots are filled.
  auto jacobian = [&](Ff_Derivatives& d) {
    std::array<float, 4> g{};
    for (std::size_t a = 0; a < 4; ++a) g[a] = At(d, amp_slot[a]);
    for (std::size_t b = 0; b < 4; ++b) {
      float v = 0.0f;
      for (std::size_t a = 0; a < 4; ++a) v += ((a == b ? 1.0f : 0.0f) - an[a] * an[b]) / norm * g[a];
      At(d, amp_slot[b]) = v;
    }
  };

  const float occ = ap.V(atom, atom_slot::Form_Factor);
  const float zp = ap.V(atom, atom_slot::Form_Factor + 8), zs = ap.V(atom, atom_slot::Form_Factor + 9);
  const std::array<int, 6> ri = Radial_Integers(atom);
  auto magnitude = [](int v) { return v == INT_MIN ? INT_MAX : std::abs(v); };
  // Only the sign of model matters here: negative takes the Slater functions, otherwise the
  // hydrogen ones. There is no tabulated branch.
  const int np = magnitude(ri[0]), ns = magnitude(ri[1]), model = ri[2];
  const float k = K_Of(s2);

  // p-p part: the density of the p orbital with the first three normalised amplitudes.
  Orbital_Density d;
  Density_Coefficients(1, 3, an.data(), phi.data(), d);
  std::array<float, 2> jp{}, djp{};
  if (model < 0) Calc_Slater_Jn_Integrals(np, 2, zp, k, jp, djp);
  else Calc_Hydrogen_Jn_Integrals(np, 1, 2, zp, k, jp, djp);
  std::array<float, 5> y2{};
  for (int h = 0; h < 5; ++h) {
    const Harmonic q = Harmonic_Of(2, h);
    y2[static_cast<std::size_t>(h)] = gemlat::Calc_Real_Spher_Harm(2, q.m, q.type, u);
  }
  const float p00 = (an[0] * an[0] + an[1] * an[1] + an[2] * an[2]) * 0.28209478f;
  float s2sum = 0.0f;
  for (std::size_t h = 0; h < 5; ++h) s2sum += d.p[1][h] * y2[h];
  // The minus sign is i^2 for the L = 2 term.
  float re = jp[0] * p00 * kY00 - jp[1] * s2sum;
  Ff_Derivatives dre{};
  for (std::size_t a = 0; a < 3; ++a) {
    float ga = 0.0f, gp = 0.0f;
    for (std::size_t h = 0; h < 5; ++h) {
      ga += d.dp_da[1][h][a] * y2[h];
      gp += d.dp_dphi[1][h][a] * y2[h];
    }
    At(dre, amp_slot[a]) = jp[0] * 2.0f * an[a] * 0.28209478f * kY00 - jp[1] * ga;
    if (a > 0) At(dre, phase_slot[a]) = -jp[1] * gp;
  }
  At(dre, 27) = djp[0] * p00 * kY00 - djp[1] * s2sum;

  // s-s part.
  std::array<float, 1> js{}, djs{};
  if (model < 0) Calc_Slater_Jn_Integrals(ns, 0, zs, k, js, djs);
  else Calc_Hydrogen_Jn_Integrals(ns, 0, 0, zs, k, js, djs);
  re += js[0] * an[3] * an[3] * 0.28209478f * kY00;
  At(dre, amp_slot[3]) = js[0] * 2.0f * an[3] * 0.28209478f * kY00;
  At(dre, 28) = djs[0] * an[3] * an[3] * 0.28209478f * kY00;

  const float scale = kFourPi * occ;
  f_re = scale * re;
  if (df_re) {
    Ff_Derivatives& dr = *df_re;
    // Slot 26, the phase of the s amplitude, is copied as 0: that phase does not enter the real
    // part.
    for (int i = 20; i <= 28; ++i) At(dr, i) = scale * At(dre, i);
    At(dr, 19) = kFourPi * re;
    jacobian(dr);
  }

  // s-p cross term (order 1): the imaginary part.
  float j1 = 0.0f, dj1p = 0.0f, dj1s = 0.0f;
  if (model < 0) {
    Calc_Sp_Slater_J1_Integral(ns, np, zs, zp, k, j1, dj1p, dj1s);
  } else {
    std::array<float, 1> v{};
    std::array<float, 2> dv{};
    // The exponents go in as zp, zs, the reverse of the Slater call above; the derivatives come
    // back in that same order.
    Calc_Sp_Hydrogen_J1_Integral(ns, zp, zs, k, v, dv);
    j1 = v[0];
    dj1p = dv[0];
    dj1s = dv[1];
  }
  const float y11c = gemlat::Calc_Real_Spher_Harm(1, 1, 1, u);
  const float y11s = gemlat::Calc_Real_Spher_Harm(1, 1, -1, u);
  const float y10 = gemlat::Calc_Real_Spher_Harm(1, 0, 1, u);
  // Same order as the first three amplitudes, so index a pairs each p amplitude with its own
  // harmonic.
  const std::array<float, 3> yp{y11c, y11s, y10};
  // cos and sin of (phi_a - phi(00+)) for the three p harmonics (phi of A(11+) is 0).
  std::array<float, 3> c{}, s{};
  for (std::size_t a = 0; a < 3; ++a) {
    c[a] = std::cos(phi[a] - phi[3]);
    s[a] = std::sin(phi[a] - phi[3]);
  }
  float sum1 = 0.0f;
  for (std::size_t a = 0; a < 3; ++a) sum1 += kHalfG1 * an[3] * an[a] * c[a] * yp[a];
  f_im = scale * j1 * sum1;
  if (df_im) {
    Ff_Derivatives& di = *df_im;
    At(di, 19) = kFourPi * j1 * sum1;
    float d00 = 0.0f, dphi00 = 0.0f;
    for (std::size_t a = 0; a < 3; ++a) {
      At(di, amp_slot[a]) = scale * j1 * kHalfG1 * an[3] * c[a] * yp[a];
      if (a > 0) At(di, phase_slot[a]) = -scale * j1 * kHalfG1 * an[3] * an[a] * s[a] * yp[a] * kDegree;
      d00 += kHalfG1 * an[a] * c[a] * yp[a];
      // The s phase is subtracted in every difference, so its derivative sums over the three p
      // terms with a plus sign, opposite to the p phases.
      dphi00 += kHalfG1 * an[3] * an[a] * s[a] * yp[a] * kDegree;
    }
    At(di, amp_slot[3]) = scale * j1 * d00;
    At(di, phase_slot[3]) = scale * j1 * dphi00;
    At(di, 27) = scale * dj1p * sum1;
    At(di, 28) = scale * dj1s * sum1;
    jacobian(di);
  }
}

}  // namespace rivano
