/*
 * Computes the structure factor of one reflection in three ways: from its indices with the
 * module's species tables, from the tables of a reflection list by number, or from a scattering
 * set for three radiations at once. Each sums, per atom, the cosines and sines over the symmetry
 * operators through Phase_Of and Add_Operator. The first two collect these sums with the atom's
 * factors and leave |F|^2 and its derivatives to Finish; the third multiplies them out in complex
 * form. The module's tables (AFP, AFPP, AF0, HR and others) are shared state that is only read
 * here, so they must be filled beforehand for the same atoms.
 */
#include "lib/sfac/single_reflection.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lib/reflections/reflections.h"
#include "lib/sfac/group_sums.h"
#include "lib/sfac/phase_kernels.h"
#include "lib/sfac/structure_factors.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// The double constant serves the phase, whose product is formed in double precision; the single
// one serves only the derivatives by position.
constexpr double kTwoPi = 6.283185307179586;
constexpr float kTwoPiF = 6.28318530718f;

int Count_Of(int n) { return n < 0 ? 0 : n; }
int Atom_Count(const Atom_List_Type& atoms) {
  return std::min(Count_Of(atoms.N_Atoms), static_cast<int>(atoms.Atoms.size()));
}
// The operators the sums run over and the factor of those left out (group_sums.h).
int Operator_Count(const Space_Group_Type& g) { return sfac_detail::Summed_Operator_Count(g); }

// With the centre at the origin and two lattice points this is 2 * 2 = 4; for a group given as a
// whole list it is 1.
float Centring_Factor(const Space_Group_Type& g) { return sfac_detail::Centre_Factor(g) * sfac_detail::Lattice_Factor(g); }

// The operator sums of one atom: C, S and, when asked, the derivatives of C and S with
// respect to x1, x2, x3 and beta11 .. beta23 (slots 0-2 and 3-8).
struct Atom_Terms {
  // For a centric sum S and dS are never added to and stay exactly 0.
  float C = 0, S = 0;
  std::array<float, 9> dC{}, dS{};
};

// One operator's contribution, given the rotated indices h (reals) and the phase.
inline void Add_Operator(Atom_Terms& t, const Atom_Type& a, float h1, float h2, float h3, float phi, bool centric,
                         bool derivatives) {
  // The anisotropic factor depends on the rotated indices, so it belongs inside the operator sum,
  // unlike the isotropic one in the atom's weight. The values in U enter directly as the betas,
  // cross terms doubled: h = (1,1,0) with b11 = 0.01, b22 = 0.02, b12 = 0.005 gives exp(-0.04).
  float T = 1.0f;
  if (a.Th_Type == "aniso") {
    const auto& b = a.U;
    T = std::exp(-(b[0] * h1 * h1 + b[1] * h2 * h2 + b[2] * h3 * h3 + 2.0f * b[3] * h1 * h2 + 2.0f * b[4] * h1 * h3 +
                   2.0f * b[5] * h2 * h3));
  }
  float sn, cs;
  sfac_kernels::Sin_Cos_Any(phi, sn, cs);
  const float c = T * cs;
  const float s = T * sn;
  t.C += c;
  // With a centre at the origin the sines of x and -x cancel, so they are left out rather than
  // summed to a rounding residue. The sine itself is still needed below, for dC.
  if (!centric) t.S += s;
  if (!derivatives) return;
  const float h[3] = {h1, h2, h3};
  for (int k = 0; k < 3; ++k) {
    // From C = T cos(phi) and S = T sin(phi), with phi growing by 2 pi h[k] per unit of x[k].
    t.dC[static_cast<std::size_t>(k)] += -kTwoPiF * h[k] * s;
    if (!centric) t.dS[static_cast<std::size_t>(k)] += kTwoPiF * h[k] * c;
  }
  // The order 11, 22, 33, 12, 13, 23 must stay that of U in the exponent and of U_Code in Finish.
  // The factor mu is 2 for the cross terms because the exponent holds them doubled.
  const float H[6] = {h1 * h1, h2 * h2, h3 * h3, h1 * h2, h1 * h3, h2 * h3};
  const float mu[6] = {1, 1, 1, 2, 2, 2};
  for (int q = 0; q < 6; ++q) {
    t.dC[static_cast<std::size_t>(3 + q)] += -mu[q] * H[q] * c;
    if (!centric) t.dS[static_cast<std::size_t>(3 + q)] += -mu[q] * H[q] * s;
  }
}

// The phase is not reduced to one turn: h1 = 2, x = 0.25 and ht = 0.5 give a bracket of 1 and a
// phase of 2 pi. Changing the precision of either step would break the agreement with the other
// sums of the module.
inline float Phase_Of(float h1, float h2, float h3, const Vec3f& x, float ht) {
  const float bracket = h1 * x[0] + h2 * x[1] + h3 * x[2] + ht;
  return static_cast<float>(kTwoPi * static_cast<double>(bracket));
}

// The sums over atoms and the derivatives, common to the two members that give |F|^2:
// f and g per atom, w per atom with its occupancy derivative factor e (exp(-B s^2)).
struct Atom_Factors {
  float f, g, w, e;
};

// With f + ig as an atom's scattering factor, the product (f + ig)(C + iS) splits into four real
// sums, A1 and B1 from f, A2 and B2 from g. They are kept apart because the powder case needs them
// singly.
void Finish(bool powder, const Atom_List_Type& atoms, const std::vector<Atom_Factors>& fac,
            const std::vector<Atom_Terms>& terms, float s2, float& f2, std::vector<float>* derivatives,
            std::complex<float>* f) {
  const int n = static_cast<int>(fac.size());
  float A1 = 0, B1 = 0, A2 = 0, B2 = 0;
  for (int j = 0; j < n; ++j) {
    const Atom_Factors& x = fac[static_cast<std::size_t>(j)];
    const Atom_Terms& t = terms[static_cast<std::size_t>(j)];
    A1 += x.f * x.w * t.C;
    B1 += x.f * x.w * t.S;
    A2 += x.g * x.w * t.C;
    B2 += x.g * x.w * t.S;
  }
  const float A = A1 - B2, B = B1 + A2;
  // The powder value is the mean of |F|^2 for h and -h, whose cross terms cancel. With A1 = 3, B1
  // = 1, A2 = 1, B2 = 2 the pair gives 5 and 25, and the sum of squares gives their mean, 15.
  f2 = powder ? A1 * A1 + B1 * B1 + A2 * A2 + B2 * B2 : A * A + B * B;
  // F is that of the reflection itself in either mode, so in the powder case |F|^2 taken from it
  // may differ from f2.
  if (f) *f = {A, B};
  if (!derivatives) return;
  // Chain rule on the line for f2: the arguments are the changes of w C and w S with one
  // parameter, and the four sums must already be complete over all atoms.
  auto dF2 = [&](float dwc, float dws, const Atom_Factors& x) {
    const float dA1 = x.f * dwc, dB1 = x.f * dws, dA2 = x.g * dwc, dB2 = x.g * dws;
    return powder ? 2.0f * (A1 * dA1 + B1 * dB1 + A2 * dA2 + B2 * dB2) : 2.0f * (A * (dA1 - dB2) + B * (dB1 + dA2));
  };
  for (int j = 0; j < n; ++j) {
    const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
    const Atom_Factors& x = fac[static_cast<std::size_t>(j)];
    const Atom_Terms& t = terms[static_cast<std::size_t>(j)];
    // Codes count from 1, and 0 marks a parameter without a derivative. Values are added, so
    // parameters sharing a code combine, and the vector must come in zeroed if it is to hold this
    // reflection alone. Of the multiplier only the sign enters.
    auto add = [&](int code, float mult, float value) {
      // A code beyond the caller's vector has no place: it is left out.
      if (code == 0 || code < 0 || code > static_cast<int>(derivatives->size())) return;
      (*derivatives)[static_cast<std::size_t>(code - 1)] += (mult < 0.0f ? -1.0f : 1.0f) * value;
    };
    for (int k = 0; k < 3; ++k)
      add(a.X_Code[static_cast<std::size_t>(k)], a.X_Mult[static_cast<std::size_t>(k)],
          dF2(x.w * t.dC[static_cast<std::size_t>(k)], x.w * t.dS[static_cast<std::size_t>(k)], x));
    // The weight is Occ * e, so its derivative by occupancy is e; using e instead of w / Occ also
    // works at zero occupancy.
    add(a.Occ_Code, a.Occ_Mult, dF2(x.e * t.C, x.e * t.S, x));
    // The weight holds exp(-B s2), hence the factor -s2.
    add(a.Biso_Code, a.Biso_Mult, dF2(-s2 * x.w * t.C, -s2 * x.w * t.S, x));
    for (int q = 0; q < 6; ++q)
      add(a.U_Code[static_cast<std::size_t>(q)], a.U_Mult[static_cast<std::size_t>(q)],
          dF2(x.w * t.dC[static_cast<std::size_t>(3 + q)], x.w * t.dS[static_cast<std::size_t>(3 + q)], x));
  }
}

// Only the first letter counts, in either case; an empty mode means a single reflection.
bool Powder(std::string_view mode) { return !mode.empty() && To_Upper_Case(mode.substr(0, 1)) == "P"; }

}  // namespace

void Calc_Structure_Factor_Hkl(std::string_view mode, std::string_view radiation, const Vec3i& hkl, float s2,
                               const Atom_List_Type& atoms, const Space_Group_Type& group, float& f2,
                               std::vector<float>* derivatives, std::complex<float>* f) {
  const bool powder = Powder(mode);
  // K goes into both f and g, so F scales with K and f2 and its derivatives with K squared: K = 4
  // makes f2 16 times larger.
  const float K = Centring_Factor(group);
  const int natoms = std::min({Atom_Count(atoms), static_cast<int>(AFP.size()), static_cast<int>(AFPP.size())});
  const int nops = Operator_Count(group);
  // This holds for a whole-list group too: its K is 1, but the inversion partners are in the list
  // and their sines cancel there.
  const bool centric = group.Centred == 2;
  const bool neutrons = ftext::Equal(radiation, "N");
  const bool xrays = ftext::Equal(radiation, "X");
  const bool electrons = ftext::Equal(radiation, "E");
  // Form factors once per species.
  std::vector<float> f0(static_cast<std::size_t>(std::max(Num_Species, 0)), 0.0f);
  if (xrays || electrons)
    for (int n = 0; n < Num_Species && n < static_cast<int>(Species_C.size()); ++n) {
      float v = Species_C[static_cast<std::size_t>(n)];
      for (int m = 0; m < 4; ++m)
        v += Species_A[static_cast<std::size_t>(n)][static_cast<std::size_t>(m)] *
             std::exp(-Species_B[static_cast<std::size_t>(n)][static_cast<std::size_t>(m)] * s2);
      f0[static_cast<std::size_t>(n)] = v;
    }
  std::vector<Atom_Factors> fac(static_cast<std::size_t>(natoms));
  std::vector<Atom_Terms> terms(static_cast<std::size_t>(natoms));
  for (int j = 0; j < natoms; ++j) {
    const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
    float fj = 0.0f;
    if (neutrons) {
      fj = K * AFP[static_cast<std::size_t>(j)];
    } else if (xrays || electrons) {
      const int n = j < static_cast<int>(Atom_Species_Index.size()) ? Atom_Species_Index[static_cast<std::size_t>(j)] : 0;
      // Species numbers count from 1. An atom with none, or one out of range, keeps f = 0, though
      // its AFPP term still enters.
      if (n >= 1 && n <= static_cast<int>(f0.size())) {
        const std::size_t e = static_cast<std::size_t>(n - 1);
        // AFP has two roles: for neutrons it is the whole real part, for X-rays a correction added
        // to the form factor. Electrons do not use it.
        fj = xrays ? K * (f0[e] + AFP[static_cast<std::size_t>(j)])
                   : K * Electron_Form_Factor(Species_Z[e], f0[e], s2, Species_A[e], Species_B[e]);
      }
    }
    const float e = std::exp(-a.Biso * s2);
    // With Occ = 0.5, Biso = 0.5 and s2 = 0.04, e is exp(-0.02), about 0.980, and w about 0.490.
    fac[static_cast<std::size_t>(j)] = {fj, K * AFPP[static_cast<std::size_t>(j)], a.Occ * e, e};
    Atom_Terms& t = terms[static_cast<std::size_t>(j)];
    for (int k = 0; k < nops; ++k) {
      const Sym_Oper_Type& op = group.Operators[static_cast<std::size_t>(k)];
      const Vec3i h = Calc_Hkl_Rotated(hkl, op.Rot);
      // For an operator x' = Rx + t the product h.x' is (hR).x + h.t, so the translation goes with
      // the unrotated indices.
      const float ht = op.Tr[0] * static_cast<float>(hkl[0]) + op.Tr[1] * static_cast<float>(hkl[1]) +
                       op.Tr[2] * static_cast<float>(hkl[2]);
      const float h1 = static_cast<float>(h[0]), h2 = static_cast<float>(h[1]), h3 = static_cast<float>(h[2]);
      Add_Operator(t, a, h1, h2, h3, Phase_Of(h1, h2, h3, a.X, ht), centric, derivatives != nullptr);
    }
  }
  Finish(powder, atoms, fac, terms, s2, f2, derivatives, f);
}

// The rotated indices and translation phases come ready from HR and HTR, and the weight from TOcc
// as tabulated; no centring factor is applied here.
void Calc_Structure_Factor_Ref(std::string_view mode, std::string_view radiation, int ref_number, float s2,
                               const Atom_List_Type& atoms, const Space_Group_Type& group, float& f2,
                               std::vector<float>* derivatives, std::complex<float>* f) {
  const bool powder = Powder(mode);
  const int natoms = std::min({Atom_Count(atoms), AF0.n1, TOcc.n1, static_cast<int>(AFP.size()),
                               static_cast<int>(AFPP.size())});
  const int nops = std::min(Operator_Count(group), HR.n1);
  const bool centric = group.Centred == 2;
  // Cleared before the range test, so a reflection number outside the tables yields 0; the
  // derivatives are then left untouched.
  f2 = 0.0f;
  if (f) *f = {0.0f, 0.0f};
  // A reflection outside the tabulated list has no tables to be read.
  if (ref_number < 1 || ref_number > HR.n2 || ref_number > AF0.n2 || ref_number > TOcc.n2 || HTR.n1 < nops) return;
  // Only a capital N in first place selects AFP; anything else, an empty string included, reads
  // AF0.
  const bool neutrons = !radiation.empty() && radiation[0] == 'N';
  std::vector<Atom_Factors> fac(static_cast<std::size_t>(natoms));
  std::vector<Atom_Terms> terms(static_cast<std::size_t>(natoms));
  // A column holds one reflection with the operators in sequence, so hr[k] and htr[k] belong to
  // the same operator.
  const Vec3i* hr = HR.Column(ref_number);
  const float* htr = HTR.Column(ref_number);
  for (int j = 0; j < natoms; ++j) {
    const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
    const float fj = neutrons ? AFP[static_cast<std::size_t>(j)] : AF0(j + 1, ref_number);
    fac[static_cast<std::size_t>(j)] = {fj, AFPP[static_cast<std::size_t>(j)], TOcc(j + 1, ref_number),
                                        std::exp(-a.Biso * s2)};
    Atom_Terms& t = terms[static_cast<std::size_t>(j)];
    for (int k = 0; k < nops; ++k) {
      const Vec3i& h = hr[k];
      const float h1 = static_cast<float>(h[0]), h2 = static_cast<float>(h[1]), h3 = static_cast<float>(h[2]);
      Add_Operator(t, a, h1, h2, h3, Phase_Of(h1, h2, h3, a.X, htr[k]), centric, derivatives != nullptr);
    }
  }
  Finish(powder, atoms, fac, terms, s2, f2, derivatives, f);
}

// The indices are real numbers, so points between reflections can be asked for; the rotation is
// written out below for that reason.
void Calc_Structure_Factors_Hkl_Set(const Vec3f& hkl, float s2, const Atom_List_Type& atoms,
                                    const Space_Group_Type& group, const Scattering_Set_Type& set,
                                    std::complex<float>& f_neutron, std::complex<float>& f_xray,
                                    std::complex<float>& f_electron) {
  const float K = Centring_Factor(group);
  const int natoms = Atom_Count(atoms), nops = Operator_Count(group);
  const bool centric = group.Centred == 2;
  const int nset = std::min({set.Species_Count, static_cast<int>(set.Br.size()), static_cast<int>(set.Bi.size()),
                             static_cast<int>(set.Dfp.size()), static_cast<int>(set.Dfpp.size()),
                             static_cast<int>(set.Xray_Coefficients.size())});
  f_neutron = f_xray = f_electron = {0.0f, 0.0f};
  for (int j = 0; j < natoms; ++j) {
    const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(j)];
    // The number set by Build_Scattering_Species, which must have run on these atoms with this
    // set.
    const int e = a.Indices[0];
    // An atom without a species of the set scatters nothing.
    if (e < 1 || e > nset) continue;
    const std::size_t s = static_cast<std::size_t>(e - 1);
    const Xray_Form_Type& x = set.Xray_Coefficients[s];
    float f0 = x.c;
    for (int m = 0; m < 4; ++m) f0 += x.a[m] * std::exp(-x.b[m] * s2);
    Atom_Terms t;
    for (int k = 0; k < nops; ++k) {
      const Sym_Oper_Type& op = group.Operators[static_cast<std::size_t>(k)];
      const auto& R = op.Rot;
      // Row vector times matrix, summing over the first index of R. For the rows (0,-1,0),
      // (1,0,0), (0,0,1) the indices (1,2,3) become (2,-1,3).
      const float h1 = hkl[0] * static_cast<float>(R[0][0]) + hkl[1] * static_cast<float>(R[1][0]) +
                       hkl[2] * static_cast<float>(R[2][0]);
      const float h2 = hkl[0] * static_cast<float>(R[0][1]) + hkl[1] * static_cast<float>(R[1][1]) +
                       hkl[2] * static_cast<float>(R[2][1]);
      const float h3 = hkl[0] * static_cast<float>(R[0][2]) + hkl[1] * static_cast<float>(R[1][2]) +
                       hkl[2] * static_cast<float>(R[2][2]);
      const float ht = op.Tr[0] * hkl[0] + op.Tr[1] * hkl[1] + op.Tr[2] * hkl[2];
      Add_Operator(t, a, h1, h2, h3, Phase_Of(h1, h2, h3, a.X, ht), centric, false);
    }
    const float w = a.Occ * std::exp(-a.Biso * s2);
    const std::complex<float> geo(w * t.C, w * t.S);
    // The complex product forms the same A1 - B2 and B1 + A2 as Finish does from its real sums.
    f_neutron += K * std::complex<float>(set.Br[s], set.Bi[s]) * geo;
    f_xray += K * std::complex<float>(f0 + set.Dfp[s], set.Dfpp[s]) * geo;
    // Z - f0 is the numerator of the Mott-Bethe relation. There is no division by s2, so s2 = 0
    // needs no special case, but x.Z must hold the atomic number.
    f_electron += K * std::complex<float>(static_cast<float>(x.Z) - f0, 0.0f) * geo;
  }
}

}  // namespace gemlat
