/*
 * Checks the nuclear structure factor: scattering amplitudes, the sum over atoms and operators,
 * the Friedel average, and the derivatives by slot and by refined parameter. Acentric() supplies
 * the phase that most tests alter, and Direct_F sums the definition in complex arithmetic as the
 * reference for the values; derivatives are compared with central differences of fc2. A second
 * group of tests compares bit patterns or exact values, because the value-only pass, the two-s^2
 * call and the threaded list must reproduce the plain calculation exactly and not just closely.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "refine/base/thread_pool.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {
namespace {

using cd = std::complex<double>;

constexpr double Pi_Test() { return 3.141592653589793; }

// P 21 21 21: x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; x+1/2,-y+1/2,-z.
std::vector<Strf_Operator> P212121() {
  std::vector<Strf_Operator> ops(4);
  // R is indexed by row and then column and acts on the position before t is added: this operator
  // takes (0.11, 0.23, 0.37) to (0.39, -0.23, 0.87).
  ops[1].R = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  ops[1].t = {0.5, 0, 0.5};
  ops[2].R = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  ops[2].t = {0, 0.5, 0.5};
  ops[3].R = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  ops[3].t = {0.5, 0.5, 0};
  return ops;
}

// The coefficients are four pairs a, b followed by the constant c. The fixed a values add up to
// 3.5, so Z equals the amplitude at s^2 = 0 before f' is added: 8 + 3.5 + 0.4 = 11.9 for the first
// species. The electron conversion takes the difference Z - f and relies on this match.
Strf_Species Xray(double a1, double b1, double c, double fp, double fpp) {
  Strf_Species s;
  s.Coeff = {a1, b1, 2.0, 9.0, 1.0, 30.0, 0.5, 1.0, c};
  s.Z = a1 + 3.5 + c;
  s.Dfp = fp;
  s.Dfpp = fpp;
  return s;
}

// Species counts from 1; 0 stands for unit amplitude and a negative number for the phase's form
// factor. The anisotropic terms at indices 12 to 17 are filled with nonzero values for any atom
// made here, so tests that want isotropic atoms have to clear them.
Strf_Atom Atom(int species, double x, double y, double z, double b, double occ) {
  Strf_Atom a;
  a.Species = species;
  a.Slot[0] = x;
  a.Slot[1] = y;
  a.Slot[2] = z;
  a.Slot[3] = b;
  a.Slot[4] = occ;
  a.N_t = 2;
  a.Slot[12] = 0.004;
  a.Slot[13] = 0.006;
  a.Slot[14] = 0.003;
  a.Slot[15] = 0.001;
  a.Slot[16] = -0.0008;
  a.Slot[17] = 0.0005;
  return a;
}

// An acentric phase with anomalous scattering and anisotropic atoms.
Strf_Phase Acentric() {
  Strf_Phase ph;
  ph.Ops = P212121();
  // K multiplies amplitudes and K2 intensities, so K2 has to stay the square of K.
  ph.K = 2;
  ph.K2 = 4;
  ph.Species = {Xray(8.0, 12.0, 0.4, 0.3, 0.9), Xray(4.0, 20.0, 0.2, -0.1, 0.05)};
  ph.Atoms = {Atom(1, 0.11, 0.23, 0.37, 0.6, 1.0), Atom(2, 0.41, 0.07, 0.81, 1.1, 0.5),
              Atom(2, 0.73, 0.62, 0.19, 0.9, 0.75)};
  return ph;
}

// The definition, summed directly over atoms and operators in complex arithmetic.
cd Direct_F(const Strf_Phase& ph, std::array<double, 3> h, double ss) {
  cd F = 0;
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    const Strf_Atom& at = ph.Atoms[j];
    double f, fpp;
    // The amplitude comes from the tested library, so this reference says nothing about it;
    // AmplitudeKinds and NeutronAmplitudesAsTheFullSum check it separately.
    Scattering_Amplitude(ph, at, ss, f, fpp);
    const cd amp = at.Slot[4] * std::exp(-ss * at.Slot[3]) * cd(f, fpp);
    cd sum = 0;
    std::vector<int> range;
    // A range applies when both ends are nonzero. Operator 1 is then taken in any case, followed
    // by In + 1 to Fin: In = 2 and Fin = 4 give operators 1, 3 and 4. Nothing here stops at the
    // end of the operator list, so a caller must keep Fin within it.
    if (at.In != 0 && at.Fin != 0) {
      if (at.Fin >= at.In) {
        range.push_back(0);
        for (int s = at.In + 1; s <= at.Fin; ++s) range.push_back(s - 1);
      }
    } else {
      for (std::size_t s = 0; s < ph.Ops.size(); ++s) range.push_back(static_cast<int>(s));
    }
    for (int s : range) {
      const auto& o = ph.Ops[static_cast<std::size_t>(s)];
      std::array<double, 3> r{};
      // h.(Rx) equals (hR).x, so the index is rotated once and then serves the phase, the
      // anisotropic factor and the form factor alike.
      for (int c = 0; c < 3; ++c) r[c] = h[0] * o.R[0][c] + h[1] * o.R[1][c] + h[2] * o.R[2][c];
      const double* b = &at.Slot[12];
      // The cross terms occur twice in the symmetric quadratic form, hence the factor 2.
      const double q = b[0] * r[0] * r[0] + b[1] * r[1] * r[1] + b[2] * r[2] * r[2] +
                       2 * (b[3] * r[0] * r[1] + b[4] * r[0] * r[2] + b[5] * r[1] * r[2]);
      // Uses the library's own value of 2 pi. With a more exact one the sums would drift apart by
      // more than the 1e-12 that the tests allow.
      const double phi = Two_Pi_Strf * (r[0] * at.Slot[0] + r[1] * at.Slot[1] + r[2] * at.Slot[2] +
                                        h[0] * o.t[0] + h[1] * o.t[1] + h[2] * o.t[2]);
      // Left as constructed for ordinary atoms, g has to stand for the factor 1. The null pointers
      // ask for the value without derivatives.
      Form_Factor_Value g;
      if (at.Species < 0 && ph.Form_Factor) g = ph.Form_Factor(static_cast<int>(j), r, ss, nullptr, nullptr);
      const double T = std::exp(-q);
      // In a centric phase only the cosine is summed, since the sine terms of an atom and its
      // inverted partner cancel.
      sum += T * cd(g.re, g.im) * (ph.Cen == 1 ? std::polar(1.0, phi) : cd(std::cos(phi), 0));
    }
    F += amp * sum;
  }
  return F;
}

TEST(NuclearStructureFactor, MatchesDirectSumAndFriedelAverage) {
  Strf_Phase ph = Acentric();
  ph.Derivatives = false;
  const std::array<double, 3> h{2, 1, 3}, mh{-2, -1, -3};
  const double ss = 0.12;
  const cd Fp = Direct_F(ph, h, ss), Fm = Direct_F(ph, mh, ss);
  // Without a clear gap between |F(h)|^2 and |F(-h)|^2 the checks below could not tell the average
  // from either single value.
  ASSERT_GT(std::abs(std::norm(Fp) - std::norm(Fm)), 1e-3);   // f'' breaks Friedel's law
  Strf_Result r = Calc_Strf_Nuclear(ph, h, ss, 0, 0, {});
  EXPECT_NEAR(r.A, Fp.real(), 1e-12);
  EXPECT_NEAR(r.B, Fp.imag(), 1e-12);
  // A and B come without the factor K = 2, while ASFA includes it; fc2 includes K2 = 4.
  EXPECT_NEAR(r.ASFA, 2 * Fp.real(), 1e-12);
  EXPECT_NEAR(r.fc2, 4 * 0.5 * (std::norm(Fp) + std::norm(Fm)), 1e-10);
  EXPECT_NEAR(Calc_Strf_Nuclear(ph, mh, ss, 0, 0, {}).fc2, r.fc2, 1e-10);

  // Single-crystal F^2 (Irf 4, Int_Data_Type 0) sees |F(h)|^2 itself.
  ph.Irf = 4;
  EXPECT_NEAR(Calc_Strf_Nuclear(ph, h, ss, 0, 0, {}).fc2, 4 * std::norm(Fp), 1e-10);
  EXPECT_NEAR(Calc_Strf_Nuclear(ph, mh, ss, 0, 0, {}).fc2, 4 * std::norm(Fm), 1e-10);
}

TEST(NuclearStructureFactor, CentricPhaseHasNoImaginaryPartAndPhaseZeroOrPi) {
  Strf_Phase ph = Acentric();
  ph.Cen = 2;
  ph.Want_Phase = true;
  // With f'' left in, the amplitudes would be complex and B would not vanish even though the
  // cosine sum is real.
  for (auto& s : ph.Species) s.Dfpp = 0;
  for (const auto& h : {std::array<double, 3>{1, 0, 2}, {2, 3, 1}, {0, 4, 1}}) {
    Strf_Result r = Calc_Strf_Nuclear(ph, h, 0.1, 0, 0, {});
    EXPECT_EQ(r.B, 0.0);
    EXPECT_NEAR(r.fc2, 4 * r.A * r.A, 1e-10);
    ASSERT_TRUE(r.Phase_Set);
    // The expected pi is the eight-digit value, about 5e-8 above the true one. At a tolerance of
    // 1e-12 a full-precision pi in its place would fail.
    EXPECT_NEAR(r.FHASEN, r.A < 0 ? 3.1415927 : 0.0, 1e-12);
  }
}

TEST(NuclearStructureFactor, OperatorRangeAndEmptyPhase) {
  Strf_Phase ph = Acentric();
  ph.Derivatives = false;
  // With a single atom left, a zero result can come only from its operator range.
  ph.Atoms.resize(1);
  ph.Atoms[0].In = 2;
  ph.Atoms[0].Fin = 4;   // operators 1, 3, 4
  const std::array<double, 3> h{1, 2, 3};
  Strf_Result r = Calc_Strf_Nuclear(ph, h, 0.08, 0, 0, {});
  cd F = Direct_F(ph, h, 0.08);
  EXPECT_NEAR(r.A, F.real(), 1e-12);
  EXPECT_NEAR(r.B, F.imag(), 1e-12);
  ph.Atoms[0].In = 4;
  ph.Atoms[0].Fin = 2;   // Fin < In: nothing
  EXPECT_EQ(Calc_Strf_Nuclear(ph, h, 0.08, 0, 0, {}).fc2, 0.0);
  ph.Atoms[0].In = 1;
  ph.Atoms[0].Fin = 99;  // beyond the operator list: stops at its end, as 1 .. Nsym
  const double beyond = Calc_Strf_Nuclear(ph, h, 0.08, 0, 0, {}).fc2;
  // A zero end switches the range off, so the whole operator list is used. The range 1 to 99
  // visits the same operators in the same order, which is why exact equality can be asked for.
  ph.Atoms[0].Fin = 0;
  EXPECT_EQ(beyond, Calc_Strf_Nuclear(ph, h, 0.08, 0, 0, {}).fc2);
  ph.Atoms.clear();
  EXPECT_EQ(Calc_Strf_Nuclear(ph, h, 0.08, 0, 0, {}).fc2, 0.0);
}

TEST(NuclearStructureFactor, RockSaltNeutronF111) {
  // Na at the F-centred positions of the origin, Cl shifted by 1/2: F(111) = 4 (b_Na - b_Cl).
  Strf_Phase ph;
  ph.Ops.resize(1);
  ph.Derivatives = false;
  // These species have no Gaussian terms, so the amplitude is the value in Dfp alone.
  ph.Species.resize(2);
  ph.Species[0].Dfp = 3.63;
  ph.Species[1].Dfp = 9.577;
  const double c[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (const auto& p : c) {
    ph.Atoms.push_back(Atom(1, p[0], p[1], p[2], 0, 1));
    // The shift by 1/2 along x gives a phase of pi for (1,1,1) and 2 pi for (2,0,0). The second
    // species therefore counts negatively in the first, 4 (3.63 - 9.577) = -23.788, and positively
    // in the second, 4 (3.63 + 9.577) = 52.828.
    ph.Atoms.push_back(Atom(2, p[0] + 0.5, p[1], p[2], 0, 1));
  }
  // Atom() sets anisotropic terms, which would damp the (2,0,0) sum below the plain total of the
  // lengths.
  for (auto& a : ph.Atoms) std::fill(a.Slot.begin() + 12, a.Slot.begin() + 18, 0.0);
  Strf_Result r = Calc_Strf_Nuclear(ph, {1, 1, 1}, 0.0, 0, 0, {});
  EXPECT_NEAR(r.A, -23.788, 1e-6);
  EXPECT_NEAR(r.B, 0.0, 1e-4);   // sin(pi) with the 2 pi of the phase factor
  EXPECT_NEAR(Calc_Strf_Nuclear(ph, {2, 0, 0}, 0.0, 0, 0, {}).A, 4 * (3.63 + 9.577), 1e-6);
}

TEST(NuclearStructureFactor, AmplitudeKinds) {
  Strf_Phase ph;
  ph.Species = {Xray(8.0, 12.0, 0.4, 0.3, 0.9)};
  Strf_Atom at = Atom(1, 0, 0, 0, 0, 1);
  const double ss = 0.05;
  double fx, fpp;
  Scattering_Amplitude(ph, at, ss, fx, fpp);
  const auto& c = ph.Species[0].Coeff;
  EXPECT_NEAR(fx, c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) +
                      c[6] * std::exp(-c[7] * ss) + c[8] + 0.3, 1e-12);
  ph.Jtyp = -4;
  double fe;
  Scattering_Amplitude(ph, at, ss, fe, fpp);
  // The X-ray amplitude that enters the conversion already contains f' = 0.3. The imaginary part
  // f'' passes through unconverted.
  EXPECT_NEAR(fe, 0.023934 * (ph.Species[0].Z - fx) / ss, 1e-12);
  EXPECT_EQ(fpp, 0.9);
  // A tabulated species is interpolated at 2000 s, held at its ends, and not converted.
  ph.Nsc = -1;
  ph.Species[0].Table = {{100.0, 5.0}, {300.0, 3.0}, {500.0, 2.0}};
  double ft;
  // s is the root of the argument: 0.0225 gives s = 0.15 and hits the table point at 300, 0.04
  // gives x = 400, halfway between 3 and 2. f' = 0.3 is added on top, although Jtyp still asks for
  // electrons.
  Scattering_Amplitude(ph, at, 0.0225, ft, fpp);   // x = 300
  EXPECT_NEAR(ft, 3.0 + 0.3, 1e-12);
  Scattering_Amplitude(ph, at, 0.04, ft, fpp);     // x = 400
  EXPECT_NEAR(ft, 2.5 + 0.3, 1e-12);
  Scattering_Amplitude(ph, at, 1.0, ft, fpp);      // beyond the last point
  EXPECT_NEAR(ft, 2.0 + 0.3, 1e-12);
  // x = 0 lies below the first table point at 100, so its value 5 is held.
  Scattering_Amplitude(ph, at, 0.0, ft, fpp);
  EXPECT_NEAR(ft, 5.0 + 0.3, 1e-12);
  at.Species = 0;
  Scattering_Amplitude(ph, at, ss, ft, fpp);
  EXPECT_EQ(ft, 1.0);
  EXPECT_EQ(fpp, 0.0);
}

// A neutron species (no Gaussian terms) gives its length plus f' bit for bit as the
// full sum of terms does, signed zeros included; a species with any Gaussian coefficient
// other than +0 (a -0 among them), or a reflection at an s^2 that is not finite, takes the
// sum itself.
TEST(NuclearStructureFactor, NeutronAmplitudesAsTheFullSum) {
  // The reference keeps the order of the terms, since another order of summation could change the
  // last bits or the sign of a zero.
  auto full = [](const Strf_Species& sp, double ss) {
    const auto& c = sp.Coeff;
    return c[0] * std::exp(-c[1] * ss) + c[2] * std::exp(-c[3] * ss) + c[4] * std::exp(-c[5] * ss) +
           c[6] * std::exp(-c[7] * ss) + c[8] + sp.Dfp;
  };
  // Equality of doubles takes +0 and -0 as the same, so the bit patterns are compared.
  auto bits = [](double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
  };
  struct Case {
    std::array<double, 9> coeff;
    double dfp;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // In the row where length and f' are both -0, the empty Gaussian terms first add up to +0, and
  // +0 plus -0 stays +0. Adding just the length and f' would give -0, so a shortcut must reproduce
  // the sign of the long sum.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0.4903}, 0.0},     // Ca
      {{0, 0, 0, 0, 0, 0, 0, 0, -0.3438}, 0.0},    // Ti
      {{0, 0, 0, 0, 0, 0, 0, 0, -0.0}, -0.0},      // a length of -0
      {{0, 0, 0, 0, 0, 0, 0, 0, 0.0}, -0.0},
      {{-0.0, 0, 0, 0, 0, 0, 0, 0, 0.58}, 0.0},    // -0 * 1 keeps its sign in the sum
      {{0, -0.0, 0, 0, 0, 0, 0, 0, 0.58}, 0.1},
      {{0, 2.0, 0, 0, 0, 0, 0, 0, 0.58}, 0.0},     // 0 * exp(-2 s^2)
      {{0, -800.0, 0, 0, 0, 0, 0, 0, 0.58}, 0.0},  // 0 * inf at a large s^2
      {{2.0, 12.0, 0.4, 0.3, 0, 0, 0, 0, 0.9}, 0.0},
  };
  // At an infinite s^2 the zero exponents give 0 * inf, which is NaN, so the sum is NaN in each
  // row. The row with -800 gets there at 1.5 already: exp(1200) overflows and is multiplied by 0,
  // while at 0.05 exp(40) is finite and the term is 0.
  for (double ss : {0.0, 0.05, 1.5, inf}) {
    for (const Case& k : cases) {
      Strf_Phase ph;
      Strf_Species sp;
      sp.Coeff = k.coeff;
      sp.Dfp = k.dfp;
      ph.Species = {sp};
      const Strf_Atom at = Atom(1, 0, 0, 0, 0, 1);
      double f = 0, fpp = 0;
      Scattering_Amplitude(ph, at, ss, f, fpp);
      const double want = full(sp, ss);
      // The bits of a NaN are not fixed, so it is enough that both results are NaN.
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(f)) << ss << " " << k.coeff[8];
      else EXPECT_EQ(bits(f), bits(want)) << ss << " " << k.coeff[8] << " " << f << " " << want;
    }
  }
}

// A form factor that is odd in h' (a spherical-harmonic-like term): g = p19 + i p20 h'_3 / 4.
Form_Factor_Value Odd_Form_Factor(const Strf_Phase* ph, int atom, const std::array<double, 3>& h,
                                  std::array<double, Atom_Slots>* dr, std::array<double, Atom_Slots>* di) {
  // Writes one entry in each derivative array, when the array is wanted, and leaves the other
  // entries as they came.
  const auto& s = ph->Atoms[static_cast<std::size_t>(atom)].Slot;
  if (dr) (*dr)[18] = 1.0;
  if (di) (*di)[19] = h[2] / 4;
  // h is the index after rotation by the operator. With slots 0.8 and 0.3 and a third index of 3,
  // the identity gives 0.8 + 0.225i, while an operator that reverses z gives 0.8 - 0.225i; one
  // value per atom for all operators would be wrong.
  return {s[18], s[19] * h[2] / 4};
}

// One setting of the derivative test: fixed adds a constant part to F, odd_ff hands the third atom
// to the form factor above, and zero_occ empties the second atom.
struct Deriv_Case {
  std::string name;
  int Cen;
  int Irf;
  bool fixed;
  bool odd_ff;
  bool zero_occ;
};

class NuclearDerivatives : public ::testing::TestWithParam<Deriv_Case> {};

// Every slot derivative against a central difference of fc2.
TEST_P(NuclearDerivatives, AgreeWithCentralDifferences) {
  const Deriv_Case& c = GetParam();
  Strf_Phase ph = Acentric();
  ph.Cen = c.Cen;
  ph.Irf = c.Irf;
  // The atom no longer adds to F, yet fc2 still changes with its occupancy. An atom skipped for
  // being empty would wrongly report a zero derivative.
  if (c.zero_occ) ph.Atoms[1].Slot[4] = 0.0;
  if (c.odd_ff) {
    ph.Atoms[2].Species = -1;
    ph.Atoms[2].Slot[18] = 0.8;
    ph.Atoms[2].Slot[19] = 0.3;
    ph.Form_Factor = [&ph](int atom, const std::array<double, 3>& h, double,
                           std::array<double, Atom_Slots>* dr, std::array<double, Atom_Slots>* di) {
      return Odd_Form_Factor(&ph, atom, h, dr, di);
    };
  }
  const double A0 = c.fixed ? 3.5 : 0.0, B0 = c.fixed ? -1.25 : 0.0;
  const std::array<double, 3> h{2, 1, 3};
  const double ss = 0.11;
  std::vector<double> d(ph.Atoms.size() * Atom_Slots);
  Strf_Result r = Calc_Strf_Nuclear_Slots(ph, h, ss, A0, B0, d);
  if (c.fixed) {
    EXPECT_EQ(r.ASFA, A0);   // the stored fixed part is kept
    // The fixed part is given on the scale that includes K, so it is divided by K before joining
    // the sum: 3.5 becomes 1.75.
    cd F = Direct_F(ph, h, ss) + cd(A0, B0) / ph.K;
    EXPECT_NEAR(r.A, F.real(), 1e-12);
    EXPECT_NEAR(r.B, F.imag(), 1e-12);
  }
  if (c.odd_ff && c.Irf == 0) {
    // With an odd form factor F(-h) is not the conjugate: the average uses both.
    const cd Fp = Direct_F(ph, h, ss), Fm = Direct_F(ph, {-h[0], -h[1], -h[2]}, ss);
    // The factor 2 is K2 = 4 times the 1/2 of the average over h and -h.
    EXPECT_NEAR(r.fc2, 2.0 * (std::norm(Fp) + std::norm(Fm)), 1e-9);
  }
  std::vector<int> slots{1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
  if (c.odd_ff) slots.insert(slots.end(), {19, 20});
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
    for (int p : slots) {
      if (p >= 19 && ph.Atoms[j].Species >= 0) continue;
      // A copied phase brings along a form factor that still reads the slots of ph. It is bound to
      // q again below; otherwise a step in slot 19 or 20 would leave fc2 unchanged and the
      // numerical derivative would be zero.
      Strf_Phase q = ph;
      q.Derivatives = false;
      if (c.odd_ff)
        q.Form_Factor = [&q](int atom, const std::array<double, 3>& hh, double,
                             std::array<double, Atom_Slots>* dr, std::array<double, Atom_Slots>* di) {
          return Odd_Form_Factor(&q, atom, hh, dr, di);
        };
      const double e = 1e-6;
      double& v = q.Atoms[j].Slot[static_cast<std::size_t>(p - 1)];
      const double v0 = v;
      // v refers to the slot inside q, so both evaluations see the step. The analytic array d was
      // filled before from the unchanged ph.
      v = v0 + e;
      const double up = Calc_Strf_Nuclear(q, h, ss, A0, B0, {}).fc2;
      v = v0 - e;
      const double dn = Calc_Strf_Nuclear(q, h, ss, A0, B0, {}).fc2;
      const double num = (up - dn) / (2 * e);
      const double ana = d[j * Atom_Slots + static_cast<std::size_t>(p - 1)];
      EXPECT_NEAR(ana, num, 1e-5 * (1 + std::abs(num))) << c.name << " atom " << j + 1 << " slot " << p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NuclearDerivatives,
    ::testing::Values(Deriv_Case{"friedel", 1, 0, false, false, false},
                      Deriv_Case{"single_crystal", 1, 4, false, false, false},
                      Deriv_Case{"centric", 2, 0, false, false, false},
                      Deriv_Case{"fixed_part", 1, 3, true, false, false},
                      Deriv_Case{"fixed_part_exact", 1, -4, true, false, false},
                      Deriv_Case{"odd_form_factor", 1, 0, false, true, false},
                      Deriv_Case{"odd_form_factor_exact", 1, 4, false, true, false},
                      Deriv_Case{"zero_occupancy", 1, 0, false, false, true}),
    [](const auto& info) { return info.param.name; });

std::uint64_t Bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// The cosine alone gives the bits of the cosine of the pair sin, cos of one argument (the
// value-only sums of a centric phase rely on it).
TEST(NuclearStructureFactor, CosineAloneIsTheCosineOfThePair) {
  // A fixed start value gives the same arguments in each run, so a failure can be repeated.
  std::uint64_t state = 88172645463325252ULL;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<double> args{0.0, -0.0, 1e-300, -5e-324, 0x1p-27, 0x1p-26, Pi_Test(), 2 * Pi_Test(), 1e8, -1e15};
  for (int i = 0; i < 100000; ++i) {
    // The top 53 bits scaled by 2^-53 give a number from 0 up to but not including 1. Odd i then
    // spans 40 turns to either side and even i 1000, which covers small and large argument
    // reduction.
    const double u = static_cast<double>(next() >> 11) * 0x1p-53;
    args.push_back(Two_Pi_Strf * (u - 0.5) * (i % 2 ? 80.0 : 2000.0));
  }
  for (double x : args) {
    // Reading x through a volatile keeps the first cosine a call of its own, whereas cos(y) and
    // sin(y) on one plain argument may be merged into a joint evaluation. Storing the sine in keep
    // prevents it from being dropped as unused.
    volatile double vx = x;
    const double c_alone = std::cos(vx);
    const double y = x;
    const double c = std::cos(y), s = std::sin(y);
    volatile double keep = s;
    (void)keep;
    ASSERT_EQ(Bits(c_alone), Bits(c)) << x;
  }
}

// The value alone (no derivatives wanted) gives the bits of the pass with derivatives, for
// centric and acentric phases, operator ranges and special positions, isotropic and
// anisotropic atoms, the amplitude kinds and model form factors, fixed parts and the phase,
// over reflections with zeros of both signs; and the values at two s^2 at once give the bits
// of the value at each.
TEST(NuclearStructureFactor, ValueAloneGivesTheBitsOfTheDerivativePass) {
  struct Case {
    std::string name;
    int Cen = 1;
    bool iso = false;       // no anisotropic terms
    bool ranges = false;    // operator ranges and an atom at the origin
    int amplitudes = 0;     // 0 X-ray, 1 neutron, 2 tabulated, 3 electron
    bool model_ff = false;
    int Irf = 0;
    bool signed_zeros = false;
  };
  const std::vector<Case> cases{
      {"acentric", 1, false, false, 0, false, 0, false},
      {"centric", 2, false, false, 0, false, 0, false},
      {"centric_isotropic_neutron", 2, true, false, 1, false, 4, false},
      {"acentric_isotropic_neutron", 1, true, false, 1, false, 0, false},
      {"centric_ranges", 2, true, true, 1, false, 0, false},
      {"acentric_ranges", 1, false, true, 0, false, 4, false},
      {"tabulated", 2, false, false, 2, false, 0, false},
      {"electron", 1, false, false, 3, false, 0, false},
      {"model_form_factor", 1, false, false, 0, true, 0, false},
      {"model_form_factor_centric", 2, false, false, 0, true, 0, false},
      {"fixed_part", 1, false, false, 0, false, 3, false},
      {"fixed_part_exact", 2, false, false, 1, false, -4, false},
      {"signed_zeros_centric", 2, true, true, 1, false, 4, true},
      {"signed_zeros_acentric", 1, true, true, 0, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strf_Phase ph = Acentric();
    ph.Cen = c.Cen;
    ph.Irf = c.Irf;
    ph.Want_Phase = true;
    if (c.iso)
      for (auto& a : ph.Atoms) std::fill(a.Slot.begin() + 12, a.Slot.begin() + 18, 0.0);
    if (c.ranges) {
      ph.Atoms[0].In = 2;
      ph.Atoms[0].Fin = 3;   // operators 1 and 3
      ph.Atoms[1].In = 1;
      ph.Atoms[1].Fin = 1;   // the identity alone
      ph.Atoms[2].In = 3;
      ph.Atoms[2].Fin = 9;   // 1 and 4 (beyond the list: up to its end)
      Strf_Atom origin = Atom(1, 0.0, 0.5, -0.0, 0.3, 0.25);
      std::fill(origin.Slot.begin() + 12, origin.Slot.begin() + 18, 0.0);
      ph.Atoms.push_back(origin);
      Strf_Atom none = Atom(2, 0.3, 0.1, 0.2, 0.3, 1.0);
      none.In = 4;
      none.Fin = 2;          // no operator
      ph.Atoms.push_back(none);
      // Ranges at and beyond the list's end, negative ones and one end alone.
      const std::array<std::array<int, 2>, 6> more{{{5, 7}, {4, 4}, {3, 3}, {-3, 2}, {-5, -1}, {0, 3}}};
      for (const auto& r : more) {
        // The lowest bit is 0 or 1 for negative numbers too, so the species stays 1 or 2. A
        // remainder would give -1 for -3 and turn the atom into species 0.
        Strf_Atom a = Atom(1 + (r[0] & 1), 0.17 * r[0], 0.05 * r[1], 0.31, 0.4, 0.5);
        a.In = r[0];
        a.Fin = r[1];
        ph.Atoms.push_back(a);
      }
    }
    if (c.amplitudes == 1) {
      // A fresh species has no Gaussian terms and no f'', which leads to the short path for
      // neutron lengths.
      for (auto& sp : ph.Species) sp = Strf_Species{};
      ph.Species[0].Dfp = 0.4903;
      ph.Species[1].Dfp = -0.3438;
    } else if (c.amplitudes == 2) {
      ph.Nsc = -2;
      ph.Species[0].Table = {{100.0, 5.0}, {300.0, 3.0}, {500.0, 2.0}};
      ph.Species[1].Table = {{0.0, 2.0}, {800.0, 0.5}};
    } else if (c.amplitudes == 3) {
      ph.Jtyp = 4;
    }
    if (c.signed_zeros) {
      ph.Atoms[0].Slot[4] = -0.0;   // an occupancy of -0
      ph.Atoms[1].Slot[0] = -0.0;
      ph.Atoms[2].Slot[3] = -0.0;
      ph.Species[0].Dfpp = -0.0;
      ph.Species[1].Dfpp = 0.0;
      ph.Atoms.push_back(Atom(0, 0.0, 0.0, 0.0, 0.0, 1.0));   // f = 1 at the origin
    }
    if (c.model_ff) {
      ph.Atoms[2].Species = -1;
      ph.Atoms[2].Slot[18] = 0.8;
      ph.Atoms[2].Slot[19] = 0.3;
    }
    ph.Form_Factor = [&ph](int atom, const std::array<double, 3>& h, double, std::array<double, Atom_Slots>* dr,
                           std::array<double, Atom_Slots>* di) { return Odd_Form_Factor(&ph, atom, h, dr, di); };
    if (!c.model_ff) ph.Form_Factor = nullptr;
    std::vector<float> deriv(8, 0.0f);
    int n = 0;
    for (int h = -3; h <= 3; ++h)
      for (int k = -2; k <= 2; ++k)
        for (int l = -4; l <= 4; ++l) {
          std::array<double, 3> hkl{double(h), double(k), double(l)};
          // Zeros turn negative where h + k + l is odd, so a reflection such as (0,0,1) has -0 in
          // its first two indices and (0,0,2) has +0.
          if (c.signed_zeros)
            for (double& v : hkl)
              if (v == 0.0 && (h + k + l) % 2 != 0) v = -0.0;
          // With signed zeros, the reflections with h = k = 0 get s^2 = 0 of either sign whatever
          // l is.
          const double ss = c.signed_zeros && h == 0 && k == 0 ? (l % 2 ? -0.0 : 0.0) : 0.004 * (h * h + k * k + l * l);
          const double asfa = c.Irf == 3 || c.Irf == -4 ? 0.5 * h - 0.25 * l : 0.0;
          const double bsfa = c.Irf == 3 || c.Irf == -4 ? (k == 0 ? -0.0 : 0.125 * k) : 0.0;
          ph.Derivatives = true;
          const Strf_Result g = Calc_Strf_Nuclear(ph, hkl, ss, asfa, bsfa, deriv);
          // There are two ways to ask for the value alone: an empty derivative array, as here, or
          // the Derivatives flag off with an array passed, as for w. Both must match g.
          const Strf_Result v = Calc_Strf_Nuclear(ph, hkl, ss, asfa, bsfa, {});
          ph.Derivatives = false;
          const Strf_Result w = Calc_Strf_Nuclear(ph, hkl, ss, asfa, bsfa, deriv);
          // A failed ASSERT inside the lambda ends the lambda and not the test, so the loop goes
          // on to the next comparison; the indices in the message tell which reflection failed.
          auto same = [&](const Strf_Result& r, const Strf_Result& e) {
            ASSERT_EQ(Bits(r.A), Bits(e.A)) << h << " " << k << " " << l;
            ASSERT_EQ(Bits(r.B), Bits(e.B)) << h << " " << k << " " << l;
            ASSERT_EQ(Bits(r.fc2), Bits(e.fc2)) << h << " " << k << " " << l;
            ASSERT_EQ(Bits(r.ASFA), Bits(e.ASFA));
            ASSERT_EQ(Bits(r.BSFA), Bits(e.BSFA));
            ASSERT_EQ(Bits(r.FHASEN), Bits(e.FHASEN));
            ASSERT_EQ(r.Phase_Set, e.Phase_Set);
          };
          same(v, g);
          same(w, g);
          // The second s^2 a little off the first (as the end of a run takes it from the
          // reflection's d), further off, and the two the same.
          for (const double ss2 : {ss * (1.0 + 0x1p-40), ss + 0.013, ss}) {
            // The two-value call takes no fixed part, so the single calls it is compared with get
            // zeros instead of asfa and bsfa. The flag is off from here, so these are value-only
            // passes.
            const std::array<Strf_Result, 2> two = Calc_Strf_Nuclear_Two(ph, hkl, ss, ss2);
            same(two[0], Calc_Strf_Nuclear(ph, hkl, ss, 0.0, 0.0, {}));
            same(two[1], Calc_Strf_Nuclear(ph, hkl, ss2, 0.0, 0.0, {}));
          }
          ++n;
        }
    // 7 x 5 x 9 indices.
    EXPECT_EQ(n, 315);
  }
}

TEST(NuclearStructureFactor, DerivativeCarriesTheMultiplier) {
  // Parameter 1 moves beta11 and beta12 = beta11 / 2 together, parameter 2 the occupancy
  // of a half-occupied site with multiplier 0.5, parameter 3 x with multiplier -1.
  Strf_Phase ph = Acentric();
  Strf_Atom& a = ph.Atoms[0];
  // Number holds the parameter counted from 1, and 0 means not refined. A parameter collects
  // multiplier times slot derivative over its slots, so deriv[0] is the derivative for beta11 plus
  // half of that for beta12.
  a.Number[12] = 1; a.Multiplier[12] = 1.0;
  a.Number[15] = 1; a.Multiplier[15] = 0.5;
  a.Number[4] = 2;  a.Multiplier[4] = 0.5;
  a.Number[0] = 3;  a.Multiplier[0] = -1.0;
  const std::array<double, 3> h{1, 2, 2};
  const double ss = 0.09;
  std::vector<float> deriv(3, 0.0f);
  Calc_Strf_Nuclear(ph, h, ss, 0, 0, deriv);
  struct Move { int param; std::vector<std::pair<int, double>> slots; };
  // The slots are counted from 1 here: 13 and 16 are the indices 12 and 15 set above.
  const std::vector<Move> moves{{1, {{13, 1.0}, {16, 0.5}}}, {2, {{5, 0.5}}}, {3, {{1, -1.0}}}};
  for (const Move& m : moves) {
    auto at = [&](double e) {
      Strf_Phase q = ph;
      q.Derivatives = false;
      // A parameter step e moves a slot by its multiplier times e, which is how the numerical
      // derivative comes to contain the multiplier as well.
      for (auto [p, mult] : m.slots) q.Atoms[0].Slot[static_cast<std::size_t>(p - 1)] += mult * e;
      return Calc_Strf_Nuclear(q, h, ss, 0, 0, {}).fc2;
    };
    const double e = 1e-6, num = (at(e) - at(-e)) / (2 * e);
    EXPECT_NEAR(deriv[static_cast<std::size_t>(m.param - 1)], num, 1e-4 * (1 + std::abs(num))) << m.param;
  }
  // No refined parameters: nothing is written.
  for (auto& at : ph.Atoms) at.Number.fill(0);
  // The value 7 would be lost if the call cleared the array before adding to it.
  std::vector<float> untouched(3, 7.0f);
  Calc_Strf_Nuclear(ph, h, ss, 0, 0, untouched);
  EXPECT_EQ(untouched, std::vector<float>(3, 7.0f));
}

TEST(NuclearStructureFactor, ThreadsGiveTheSameBitsAsOne) {
  Strf_Phase ph = Acentric();
  // The three atoms share their parameter numbers, so an entry of the derivative row is a sum of
  // three contributions, and a changed order of addition could show in the last bits.
  for (auto& a : ph.Atoms)
    for (int p = 0; p < 18; ++p)
      if (p < 5 || p >= 12) { a.Number[p] = 1 + p; a.Multiplier[p] = 1; }
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  for (int i = 0; i < 60; ++i) {
    h.push_back({double(i % 5), double(i % 7 - 3), double(i % 4 + 1)});
    ss.push_back(0.01 + 0.003 * i);
  }
  // The highest slot index refined is 17, with parameter number 18, so a row needs 18 entries;
  // numbers 6 to 12 stay unused and zero.
  const int np = 18;
  std::vector<Strf_Result> r1(h.size());
  std::vector<float> d1(h.size() * np, 0.f);
  // The single-threaded run is the reference. Row i of the derivative array belongs to reflection
  // i, so results have a fixed place whichever thread computes them.
  Calc_Strf_Nuclear_List(ph, h, ss, r1, d1, np, 1);
  // 60 reflections divide evenly among 2 and 4 threads but not among 7, which brings in shares of
  // unequal size.
  for (int threads : {2, 4, 7}) {
    SCOPED_TRACE(threads);
    Set_Run_Threads(threads);   // the run's pool with that many threads
    std::vector<Strf_Result> rn(h.size());
    std::vector<float> dn(h.size() * np, 0.f);
    Calc_Strf_Nuclear_List(ph, h, ss, rn, dn, np, threads);
    for (std::size_t i = 0; i < h.size(); ++i) {
      EXPECT_EQ(r1[i].fc2, rn[i].fc2);
      EXPECT_EQ(r1[i].A, rn[i].A);
      EXPECT_EQ(r1[i].B, rn[i].B);
    }
    EXPECT_EQ(d1, dn);
  }
  // The pool belongs to the whole run, so the setting is put back for the tests that follow.
  Set_Run_Threads(0);
}

}  // namespace
}  // namespace rivano
