// The density-model form factors: MULT and MPOL against radial integrals computed
// independently, the orbital models against angular coefficients of their densities
// integrated numerically ((2L+1) Int |y|^2 P_L(cos gamma) dOmega), their limits, and every
// derivative they return against central differences of the value.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/reflections/harmonics.h"
#include "refine/spin/aspherical_atoms.h"
#include "refine/spin/multipole_form_factors.h"
#include "refine/spin/orbital_form_factors.h"
#include "refine/spin/tests/spin_test_support.h"

namespace rivano {
namespace {

using spin_test::Spin_Test;
using spin_test::Stopped;

// The direction the aspherical models take for reflection h through the operator r.
gemlat::Vec3f Local_Scattering_Direction(const gemlat::Vec3f& h, const gemlat::Mat3i& r, const gemlat::Cell_Type& cell,
                                         const gemlat::Mat3f& frame) {
  return Local_Direction_Through(Local_Direction_Base(h, cell, frame), r, cell);
}

constexpr float kP = Magnetic_Length_Factor;
constexpr float kPi = 3.14159265f;

struct Ff {
  float re = 0, im = 0;
};

Ff Terms(int atom, float s2, const gemlat::Vec3f& u, Ff_Derivatives* dre = nullptr, Ff_Derivatives* dim = nullptr) {
  Ff f;
  Calc_Multipole_Terms(1, atom, s2, u, f.re, f.im, dre, dim);
  return f;
}

// Every derivative element of the dispatcher against a central difference of the value, for
// the slots of the model (all refined).
void Check_Derivatives(int atom, float s2, const gemlat::Vec3f& u, int first, int last, const char* what) {
  SCOPED_TRACE(what);
  Ff_Derivatives dre{}, dim{};
  const Ff f0 = Terms(atom, s2, u, &dre, &dim);
  Atom_Parameter_Array& ap = Pcr_Model_State().Atom_Parameters;
  for (int s = first; s <= last; ++s) {
    const float v = ap.V(atom, s);
    const float h = std::max(std::fabs(v), 0.5f) * 2e-3f;
    ap.V(atom, s) = v + h;
    const Ff up = Terms(atom, s2, u);
    ap.V(atom, s) = v - h;
    const Ff down = Terms(atom, s2, u);
    ap.V(atom, s) = v;
    const float tol = 2e-3f * (std::fabs(f0.re) + std::fabs(f0.im)) / std::max(std::fabs(v), 0.5f) + 1e-4f;
    EXPECT_NEAR(dre[static_cast<std::size_t>(s - 1)], (up.re - down.re) / (2 * h), tol) << "real part, slot " << s;
    EXPECT_NEAR(dim[static_cast<std::size_t>(s - 1)], (up.im - down.im) / (2 * h), tol) << "imaginary part, slot " << s;
  }
}

const gemlat::Vec3f kZ{0, 0, 1}, kX{1, 0, 0};
const gemlat::Vec3f kSkew{0.26726124f, 0.53452248f, 0.80178373f};   // (1, 2, 3) normalised

// ----- MULT -----

// Slater radial integrals zeta^(n+3)/(n+2)! Int r^(n+2) e^(-zeta r) j_l(kr) dr, n = 4,
// exponent 3.0 bohr^-1, at s = 0.3 (numerical quadrature).
constexpr double kMultJ0 = -0.030946772662681945, kMultJ1 = 0.0838242021511679, kMultJ2 = 0.14869773701745598;

TEST_F(Spin_Test, MultSphericalTermIsTheRadialIntegralInEveryDirection) {
  Make_Atom(1, "MULT", {4, 4, 4, 4, 4, 4});
  Set_Values(1, 19, {0.8f, 3.0f});
  for (const gemlat::Vec3f& u : {kZ, kX, kSkew}) {
    const Ff f = Terms(1, 0.09f, u);
    EXPECT_NEAR(f.re, kP * 0.8 * kMultJ0, 2e-6);
    EXPECT_EQ(f.im, 0.0f);
  }
  EXPECT_NEAR(Terms(1, 0.0f, kSkew).re, kP * 0.8f, 1e-6f);   // <j0>(0) = 1
}

// A dipole alone gives an imaginary form factor, 4 pi <j1> d10(u) with d10 = cos(theta)/pi;
// a quadrupole alone a real one of the opposite sign to <j2> d20(u).
TEST_F(Spin_Test, MultDipoleImaginaryQuadrupoleOppositeSign) {
  Make_Atom(1, "MULT", {4, 4, 4, 4, 4, 4});
  Set_Values(1, 24, {1.0f, 0.0f, 3.0f});   // A(10+), A(11+), Zed(1)
  Ff f = Terms(1, 0.09f, kZ);
  EXPECT_EQ(f.re, 0.0f);
  EXPECT_NEAR(f.im, kP * 4.0 * kMultJ1, 2e-6);
  EXPECT_NEAR(Terms(1, 0.09f, kX).im, 0.0f, 1e-7f);
  Set_Values(1, 24, {0.0f, 0.0f, 0.0f});
  Set_Values(1, 29, {1.0f, 0.0f, 0.0f, 3.0f});   // A(20+), A(21+), A(22+), Zed(2)
  f = Terms(1, 0.09f, kSkew);
  EXPECT_EQ(f.im, 0.0f);
  const float d20 = gemlat::Calc_Real_Spher_Harm_Parity(2, 0, 1, kSkew);
  EXPECT_NEAR(f.re, -kP * 4 * kPi * kMultJ2 * d20, 2e-6);
}

TEST_F(Spin_Test, MultTermWithoutPositiveExponentIsLeftOut) {
  Make_Atom(1, "MULT", {4, 4, 4, 4, 4, 4});
  Refine_All(1);
  Set_Values(1, 19, {0.5f, 0.0f, 0.8f, 3.0f});   // first term exponent 0, second term alive
  Set_Values(1, 24, {1.0f, 0.0f, -2.0f});        // a dipole with a negative exponent
  Ff_Derivatives dre{}, dim{};
  const Ff f = Terms(1, 0.09f, kZ, &dre, &dim);
  EXPECT_NEAR(f.re, kP * 0.8 * kMultJ0, 2e-6);
  EXPECT_EQ(f.im, 0.0f);
  for (int s : {19, 20, 23, 24, 25, 26}) {
    EXPECT_EQ(dre[static_cast<std::size_t>(s - 1)], 0.0f) << s;
    EXPECT_EQ(dim[static_cast<std::size_t>(s - 1)], 0.0f) << s;
  }
  EXPECT_NE(dre[21 - 1], 0.0f);
  // A hexadecapole with radial power 2 (order above n + 1): no value and no derivative.
  Reset_Atom_Sections();
  Make_Atom(1, "MULT", {4, 4, 4, 4, 4, 2});
  for (int s = 19; s <= 50; ++s) AP().V(1, s) = 0.0f;
  Set_Values(1, 41, {0.3f, 0.2f, 0.1f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 3.0f});
  const Ff g = Terms(1, 0.09f, kSkew, &dre, &dim);
  EXPECT_EQ(g.re, 0.0f);
  EXPECT_EQ(dre[50 - 1], 0.0f);
}

// Radial powers at the ends of the integer range leave their terms out (no overflow, no
// endless power loop); the other terms are computed.
TEST_F(Spin_Test, MultExtremeRadialPowers) {
  Make_Atom(1, "MULT", {INT_MIN, 4, INT_MAX, 4, 4, 4});
  Set_Values(1, 19, {0.5f, 3.0f, 0.8f, 3.0f, 0.0f, 1.0f, 0.0f, 3.0f});
  const Ff f = Terms(1, 0.09f, kZ);
  EXPECT_NEAR(f.re, kP * 0.8 * kMultJ0, 2e-6);
  EXPECT_EQ(f.im, 0.0f);
  EXPECT_TRUE(Radial_Range_Error);
}

// An atom decoded once keeps the radial parts of its MULT terms for the next direction at the
// same s2: a sequence of directions, s2 and derivative requests through one record gives the
// bits of a fresh evaluation each time (values and every derivative element).
TEST_F(Spin_Test, MultDecodedOnceGivesTheBitsOfFreshEvaluations) {
  Make_Atom(1, "MULT", {2, 4, 3, 4, 5, 6});
  Refine_All(1);
  for (int s = 19; s <= 50; ++s) AP().V(1, s) = 0.05f * static_cast<float>((s * 7) % 11) - 0.2f;
  for (int z : {20, 22, 26, 32, 40, 50}) AP().V(1, z) = 2.0f + 0.2f * static_cast<float>(z % 5);
  const Density_Model_Atom once = Density_Model_Of(1);
  ASSERT_EQ(once.Model, Form_Factor_Model::Mult);
  struct Step {
    float s2;
    gemlat::Vec3f u;
    bool re, im;
  };
  const Step steps[] = {{0.12f, kSkew, false, false}, {0.12f, kZ, false, false}, {0.12f, kX, true, true},
                        {0.12f, kSkew, true, false},  {0.2f, kSkew, true, false}, {0.2f, kZ, false, true},
                        {0.2f, kX, false, false},     {0.0f, kZ, false, false},   {0.12f, kSkew, false, false}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.s2);
    Ff_Derivatives kept_re{}, kept_im{}, fresh_re{}, fresh_im{};
    Ff kept, fresh;
    Calc_Multipole_Terms(1, once, st.s2, st.u, kept.re, kept.im, st.re ? &kept_re : nullptr, st.im ? &kept_im : nullptr);
    Calc_Multipole_Terms(1, 1, st.s2, st.u, fresh.re, fresh.im, st.re ? &fresh_re : nullptr,
                         st.im ? &fresh_im : nullptr);
    EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0);
    EXPECT_EQ(std::memcmp(kept_re.data(), fresh_re.data(), sizeof kept_re), 0);
    EXPECT_EQ(std::memcmp(kept_im.data(), fresh_im.data(), sizeof kept_im), 0);
  }
}

// The memo of the directions met gives the bits of a fresh evaluation for every direction,
// and takes the terms of a MULT atom whose terms in use are all spherical as free of the
// direction (any other model or a term of higher order in use keeps it per direction).
TEST_F(Spin_Test, DirectionMemoGivesTheBitsOfFreshTerms) {
  const float nan = std::nanf("");
  const std::vector<gemlat::Vec3f> dirs{kSkew, kZ, kX, kSkew, {-0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
                                        {0.6f, -0.8f, 0.0f}, {0, 0, 0}, {nan, 0.0f, 0.0f}, kX,
                                        {0.48f, 0.6f, 0.64f}, {-0.48f, 0.6f, -0.64f}};
  struct Case {
    const char* name;
    const char* keyword;
    std::array<int, 6> radial;
    std::vector<std::pair<int, float>> values;
    bool free;
  };
  const std::vector<Case> cases{
      {"spherical", "MULT", {4, 4, 4, 4, 4, 4}, {{19, 0.8f}, {20, 3.0f}, {21, 0.3f}, {22, 5.5f}}, true},
      {"first_spherical_alone", "MULT", {4, 2, 4, 4, 4, 4}, {{19, 0.5f}, {20, 2.5f}}, true},
      {"no_term", "MULT", {4, 4, 4, 4, 4, 4}, {{19, 0.5f}}, true},
      {"dipole", "MULT", {4, 4, 4, 4, 4, 4}, {{19, 0.8f}, {20, 3.0f}, {24, 1.0f}, {26, 3.0f}}, false},
      {"dipole_without_exponent", "MULT", {4, 4, 4, 4, 4, 4}, {{19, 0.8f}, {20, 3.0f}, {24, 1.0f}, {26, -1.0f}}, true},
      {"dipole_left_out", "MULT", {4, 4, -2, 4, 4, 4}, {{19, 0.8f}, {20, 3.0f}, {24, 1.0f}, {26, 3.0f}}, true},
      {"hexadecapole", "MULT", {4, 4, 4, 4, 4, 4}, {{19, 0.8f}, {20, 3.0f}, {41, 0.4f}, {45, 0.2f}, {50, 2.0f}}, false},
      {"orbital", "DIPO", {0, -2, 0, 0, 0, 0}, {{19, 0.6f}, {20, 0.3f}, {21, 0.4f}, {22, 30.0f}, {25, 3.2f}}, false},
  };
  int atom = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++atom;
    Make_Atom(atom, c.keyword, c.radial);
    for (auto [slot, v] : c.values) AP().V(atom, slot) = v;
    const Density_Model_Atom model = Density_Model_Of(atom);
    Direction_Terms_Memo memo;
    for (float s2 : {0.12f, 0.0f, 0.31f, -0.0f}) {
      memo.Clear();
      EXPECT_FALSE(memo.Direction_Free());
      for (const gemlat::Vec3f& u : dirs) {
        Ff kept, fresh;
        if (memo.Direction_Free()) memo.Free_Terms(kept.re, kept.im);
        else memo.Terms(1, model, s2, u, kept.re, kept.im);
        Calc_Multipole_Terms(1, atom, s2, u, fresh.re, fresh.im);
        ASSERT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0) << s2 << " " << u[0] << " " << u[1] << " " << u[2];
      }
      EXPECT_EQ(memo.Direction_Free(), c.free) << s2;
    }
  }
}

TEST_F(Spin_Test, MultDerivativesOfEveryPopulationAndExponent) {
  Make_Atom(1, "MULT", {2, 4, 3, 4, 5, 6});
  Refine_All(1);
  std::vector<float> v;
  for (int s = 19; s <= 50; ++s) v.push_back(0.1f + 0.03f * static_cast<float>((s * 7) % 11) - 0.15f);
  for (int s = 19; s <= 50; ++s) AP().V(1, s) = v[static_cast<std::size_t>(s - 19)];
  for (int z : {20, 22, 26, 32, 40, 50}) AP().V(1, z) = 2.0f + 0.2f * static_cast<float>(z % 5);
  Check_Derivatives(1, 0.12f, kSkew, 19, 50, "MULT");
}

// ----- MPOL -----

TEST_F(Spin_Test, MpolExpansionOfTheTabulatedIntegrals) {
  Make_Atom(1, "MPOL");
  // Fe3+ <j0> and <j2> of the library tables; no <j4>, <j6>.
  Set_Table_Entry({0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f,
                   1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f});
  Set_Values(1, 19, {1.0f, 0.4f, 0.7f, 0.2f});
  AP().N(1, 19) = 5;
  AP().N(1, 21) = 6;
  Ff_Derivatives dre{}, dim{};
  dim.fill(3.0f);
  Ff f;
  Calc_Magnetic_Jn_Integrals(1, 1, 1, 0.0625f, f.re, f.im, &dre, &dim);
  EXPECT_NEAR(f.re, kP * (0.6106064235837846 + 0.4 * 0.13580070073771566), 1e-6);
  EXPECT_EQ(f.im, 0.0f);
  EXPECT_EQ(dim, Ff_Derivatives{});
  EXPECT_NEAR(dre[18], kP * 0.6106064235837846, 1e-6);
  EXPECT_EQ(dre[19], 0.0f);   // c2 not refined
  EXPECT_EQ(dre[20], 0.0f);   // c4 refined, <j4> absent
  EXPECT_EQ(dre[21], 0.0f);
  Calc_Magnetic_Jn_Integrals(1, 1, 1, 0.0f, f.re, f.im);
  EXPECT_NEAR(f.re, kP * (0.3972f + 0.6295f - 0.0314f + 0.0044f), 1e-6f);
}

// ----- dispatch -----

TEST_F(Spin_Test, DispatchKeepsTheStartOfAnAtomWithoutModel) {
  Make_Atom(1, "OCTU");
  Ff_Derivatives dre{}, dim{};
  dre.fill(1.0f);
  float re = 2.0f, im = -1.0f;
  Calc_Multipole_Terms(1, 1, 0.1f, kZ, re, im, &dre, &dim);
  EXPECT_FLOAT_EQ(re, 2.0f * kP);
  EXPECT_FLOAT_EQ(im, -kP);
  EXPECT_EQ(dre, Ff_Derivatives{});
}

// After a model the derivatives of the unrefined values 19..32 are cleared; those of 33..50
// stay whatever their codes.
TEST_F(Spin_Test, DispatchClearsUnrefinedDerivativesUpToSlot32) {
  Make_Atom(1, "MULT", {4, 4, 4, 4, 4, 4});
  for (int s = 19; s <= 50; ++s) AP().V(1, s) = 0.3f;
  for (int z : {20, 22, 26, 32, 40, 50}) AP().V(1, z) = 3.0f;
  AP().N(1, 27) = 1;   // A(22-) refined, nothing else
  Ff_Derivatives dre{}, dim{};
  const Ff f = Terms(1, 0.1f, kSkew, &dre, &dim);
  float re = 0, im = 0;
  Calc_Slater_Multipoles(1, 0.1f, kSkew, re, im);
  EXPECT_NEAR(f.re, kP * re, 1e-7f);
  EXPECT_NEAR(f.im, kP * im, 1e-7f);
  for (int s = 19; s <= 32; ++s) {
    if (s == 27) continue;
    EXPECT_EQ(dre[static_cast<std::size_t>(s - 1)], 0.0f) << s;
    EXPECT_EQ(dim[static_cast<std::size_t>(s - 1)], 0.0f) << s;
  }
  EXPECT_NE(dre[26], 0.0f);
  EXPECT_NE(dim[33 - 1], 0.0f);   // A(33-), not refined, kept
  EXPECT_NE(dre[41 - 1], 0.0f);
  // Without arrays only the form factor changes.
  const Ff g = Terms(1, 0.1f, kSkew);
  EXPECT_EQ(g.re, f.re);
  EXPECT_EQ(g.im, f.im);
}

// ----- p, d and f orbitals -----

// The Gaunt coefficients behind the orbital densities: orthonormality and the values of the
// p and d orbitals written out in full.
TEST(Orbital_Gaunt, KnownCoefficients) {
  for (int l = 1; l <= 3; ++l)
    for (int a = 0; a <= 2 * l; ++a)
      for (int b = 0; b <= 2 * l; ++b)
        EXPECT_NEAR(Orbital_Gaunt(l, a, b, 0, 0), a == b ? 0.28209479f : 0.0f, 1e-7f) << l << a << b;
  // p harmonics 0 = 11+, 1 = 11-, 2 = 10; order-2 harmonics 0 = 22+, 1 = 22-, 2 = 21+, 3 = 21-, 4 = 20.
  EXPECT_NEAR(Orbital_Gaunt(1, 0, 0, 2, 4), -0.12615664f, 1e-7f);
  EXPECT_NEAR(Orbital_Gaunt(1, 1, 1, 2, 4), -0.12615664f, 1e-7f);
  EXPECT_NEAR(Orbital_Gaunt(1, 2, 2, 2, 4), 0.2523133f, 1e-7f);
  EXPECT_NEAR(Orbital_Gaunt(1, 0, 0, 2, 0), 0.2185097f, 1e-7f);
  EXPECT_NEAR(Orbital_Gaunt(1, 1, 1, 2, 0), -0.2185097f, 1e-7f);
  EXPECT_NEAR(2 * Orbital_Gaunt(1, 0, 2, 2, 2), 0.4370194f, 1e-7f);
  EXPECT_NEAR(2 * Orbital_Gaunt(1, 1, 2, 2, 3), 0.4370194f, 1e-7f);
  EXPECT_NEAR(2 * Orbital_Gaunt(1, 0, 1, 2, 1), 0.4370194f, 1e-7f);
  EXPECT_NEAR(Orbital_Gaunt(2, 0, 0, 4, 0), 0.23841363f, 1e-7f);
  EXPECT_NEAR(Orbital_Gaunt(2, 1, 1, 4, 0), -0.23841363f, 1e-7f);
  EXPECT_EQ(Orbital_Gaunt(1, 0, 0, 1, 0), 0.0f);
  EXPECT_EQ(Orbital_Gaunt(4, 0, 0, 0, 0), 0.0f);
}

struct Orbital_Kind {
  const char* keyword;
  int l;
};
constexpr Orbital_Kind kOrbitals[] = {{"DIPO", 1}, {"QUAD", 2}, {"HXAP", 3}};

// Slot of amplitude a (0 = the first harmonic, which has no phase) and of its phase.
int Amp_Slot(int a) { return a == 0 ? 20 : 21 + 2 * (a - 1); }
int Phase_Slot(int a) { return 22 + 2 * (a - 1); }
int Zeff_Slot(int l) { return 18 + 4 * l + 3; }

// A single harmonic with the tabulated radial model: F = Occ sum_L i^L c_L(u) <j_L>, the c_L
// of the density integrated numerically, <j_L> = 0.7, 0.3, 0.2, 0.1 from the table.
TEST_F(Spin_Test, SingleHarmonicOrbitalsAlongAndAcrossTheirAxes) {
  std::array<float, 28> entry{};
  entry[6] = 0.7f;
  entry[13] = 1.2f;
  entry[20] = 0.8f;
  entry[27] = 0.4f;
  Set_Table_Entry(entry);
  const std::array<double, 4> jl{0.7, 0.3, 0.2, 0.1};
  struct Case {
    const char* keyword;
    int l, harmonic;
    gemlat::Vec3f u;
    std::vector<double> c;   // c_0, c_2, ...
  } cases[] = {
      {"DIPO", 1, 2, kZ, {1.0, 2.0}},
      {"DIPO", 1, 2, kX, {1.0, -1.0}},
      {"DIPO", 1, 2, kSkew, {1.0, 0.9285714}},
      {"QUAD", 2, 4, kZ, {1.0, 1.4285714, 2.5714286}},           // d(z^2)
      {"QUAD", 2, 4, kX, {1.0, -0.7142857, 0.9642857}},
      {"QUAD", 2, 0, {0.70710678f, 0.70710678f, 0}, {1.0, 0.7142857, -1.7142857}},   // d(x^2-y^2)
      {"QUAD", 2, 3, kSkew, {1.0, 0.5612245, 1.1938776}},         // d(yz)
      {"HXAP", 3, 6, kZ, {1.0, 1.3333333, 1.6363636, 3.030303}},  // f(z^3)
      {"HXAP", 3, 0, kX, {1.0, 0.8333333, 0.3068182, 2.2348485}},
      {"HXAP", 3, 3, kSkew, {1.0, 0.0, 0.4772727, -0.0997217}},
  };
  int atom = 0;
  for (const Case& c : cases) {
    ++atom;
    SCOPED_TRACE(std::string(c.keyword) + " harmonic " + std::to_string(c.harmonic));
    Make_Atom(atom, c.keyword, {3, c.l});   // radial model l: tabulated
    Scattering_Species_Table().Magnetic_Species[static_cast<std::size_t>(atom - 1)][0] = -1;
    AP().V(atom, 19) = 0.9f;
    AP().V(atom, Amp_Slot(c.harmonic)) = 1.0f;
    double expected = 0;
    for (std::size_t q = 0; q < c.c.size(); ++q) expected += (q % 2 == 0 ? 1 : -1) * c.c[q] * jl[q];
    const Ff f = Terms(atom, 0.25f, c.u);
    EXPECT_NEAR(f.re, kP * 0.9 * expected, 2e-6);
    EXPECT_EQ(f.im, 0.0f);
  }
}

// At s = 0 a normalised orbital gives Occ for the Slater and the hydrogen-like models, and
// scaling every amplitude changes nothing.
TEST_F(Spin_Test, OrbitalNormalisationAndScaleInvariance) {
  int atom = 0;
  for (const Orbital_Kind& k : kOrbitals)
    for (int model : {-1, -3, k.l + 1, k.l + 2}) {
      ++atom;
      SCOPED_TRACE(std::string(k.keyword) + " model " + std::to_string(model));
      Make_Atom(atom, k.keyword, {0, model});
      AP().V(atom, 19) = 1.3f;
      for (int a = 0; a <= 2 * k.l; ++a) {
        AP().V(atom, Amp_Slot(a)) = 0.2f + 0.1f * static_cast<float>(a);
        if (a > 0) AP().V(atom, Phase_Slot(a)) = 17.0f * static_cast<float>(a);
      }
      AP().V(atom, Zeff_Slot(k.l)) = 4.0f;
      EXPECT_NEAR(Terms(atom, 0.0f, kSkew).re, kP * 1.3f, 2e-5f);
      const Ff f = Terms(atom, 0.2f, kSkew);
      for (int a = 0; a <= 2 * k.l; ++a) AP().V(atom, Amp_Slot(a)) *= 3.0f;
      EXPECT_NEAR(Terms(atom, 0.2f, kSkew).re, f.re, 2e-6f);
    }
}

// Phases are left reduced modulo 360 with their sign, and give the same form factor.
TEST_F(Spin_Test, OrbitalPhasesReducedModulo360) {
  Make_Atom(1, "QUAD", {0, -2});
  Set_Values(1, 19, {1.0f, 0.5f, 0.3f, 370.0f, 0.4f, -370.0f, 0.2f, 10.0f, 0.6f, 0.0f, 5.0f});
  const Ff f = Terms(1, 0.1f, kSkew);
  EXPECT_FLOAT_EQ(AP().V(1, 22), 10.0f);
  EXPECT_FLOAT_EQ(AP().V(1, 24), -10.0f);
  Set_Values(1, 22, {10.0f, 0.4f, -10.0f});
  const Ff g = Terms(1, 0.1f, kSkew);
  EXPECT_NEAR(f.re, g.re, 1e-6f);
}

TEST_F(Spin_Test, OrbitalWithZeroNormReportsAndGivesNothing) {
  for (const char* keyword : {"HXAP", "DISP"}) {
    screen = Capture_Sink{};
    Reset_Atom_Sections();
    Make_Atom(1, keyword, {2, 2, -1});
    for (int s = 20; s <= 33; ++s) AP().V(1, s) = 0.0f;
    AP().V(1, 19) = 1.0f;
    Refine_All(1);
    Ff_Derivatives dre{}, dim{};
    dre.fill(1.0f);
    dim.fill(1.0f);
    const Ff f = Terms(1, 0.1f, kZ, &dre, &dim);
    EXPECT_EQ(f.re, 0.0f);
    EXPECT_EQ(f.im, 0.0f);
    EXPECT_EQ(dre, Ff_Derivatives{});
    EXPECT_EQ(dim, Ff_Derivatives{});
    ASSERT_EQ(screen.error_boxes.size(), 1u) << keyword;
    EXPECT_EQ(screen.error_boxes[0], "Error Message|Zero norm of an orbital, nothing is calculated");
    bool framed = false;
    for (const auto& l : screen.lines) framed = framed || l == "**** ERROR: Zero norm of an orbital, nothing is calculated";
    EXPECT_TRUE(framed);
  }
}

// Every derivative of the three orbitals and three radial models, and the amplitude
// derivatives orthogonal to the amplitude vector.
TEST_F(Spin_Test, OrbitalDerivativesAgreeWithCentralDifferences) {
  std::array<float, 28> entry{};
  for (std::size_t q = 0; q < 4; ++q) {
    entry[7 * q] = 0.5f;
    entry[7 * q + 1] = 3.0f + static_cast<float>(q);
    entry[7 * q + 6] = 0.2f;
  }
  Set_Table_Entry(entry);
  int atom = 0;
  for (const Orbital_Kind& k : kOrbitals)
    for (int model : {-2, 0, k.l + 1}) {
      ++atom;
      const std::string what = std::string(k.keyword) + " model " + std::to_string(model);
      Make_Atom(atom, k.keyword, {0, model});
      Scattering_Species_Table().Magnetic_Species[static_cast<std::size_t>(atom - 1)][0] = -1;
      Refine_All(atom);
      AP().V(atom, 19) = 0.8f;
      for (int a = 0; a <= 2 * k.l; ++a) {
        AP().V(atom, Amp_Slot(a)) = 0.3f + 0.11f * static_cast<float>((a * 5) % 7) - 0.2f * static_cast<float>(a % 2);
        if (a > 0) AP().V(atom, Phase_Slot(a)) = 23.0f * static_cast<float>(a) - 40.0f;
      }
      AP().V(atom, Zeff_Slot(k.l)) = 3.5f;
      Check_Derivatives(atom, 0.15f, kSkew, 19, Zeff_Slot(k.l), what.c_str());
      Ff_Derivatives dre{}, dim{};
      Terms(atom, 0.15f, kSkew, &dre, &dim);
      float dot = 0;
      for (int a = 0; a <= 2 * k.l; ++a) dot += AP().V(atom, Amp_Slot(a)) * dre[static_cast<std::size_t>(Amp_Slot(a) - 1)];
      EXPECT_NEAR(dot, 0.0f, 1e-6f) << what;
      EXPECT_EQ(dim, Ff_Derivatives{}) << what;
    }
}

// ----- sp hybrid -----

// Sp hybrid of equal s and p(z) weights along z: F_im = sqrt(3) Occ <j1>, <j1> of the
// hydrogen-like n = 2 functions integrated numerically.
TEST_F(Spin_Test, SpHybridCrossTermAlongItsAxis) {
  Make_Atom(1, "DISP", {2, 2, 0});
  Set_Values(1, 19, {0.7f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 3.0f, 2.5f});
  const Ff f = Terms(1, 0.09f, kZ);
  EXPECT_NEAR(f.im, kP * 0.7 * std::sqrt(3.0) * -0.08436643853232409, 2e-6);
  EXPECT_NEAR(Terms(1, 0.09f, kX).im, 0.0f, 1e-7f);
}

TEST_F(Spin_Test, SpHybridLimits) {
  Make_Atom(1, "DISP", {2, 3, -1});
  Make_Atom(2, "DIPO", {0, -2});
  const float pz = 3.2f, zs = 2.1f;
  // A(00+) = 0: no imaginary part, the real part of the p orbital with the same radial function.
  Set_Values(1, 19, {0.6f, 0.3f, 0.4f, 30.0f, 0.5f, -20.0f, 0.0f, 0.0f, pz, zs});
  Set_Values(2, 19, {0.6f, 0.3f, 0.4f, 30.0f, 0.5f, -20.0f, pz});
  Ff f = Terms(1, 0.2f, kSkew);
  EXPECT_EQ(f.im, 0.0f);
  EXPECT_NEAR(f.re, Terms(2, 0.2f, kSkew).re, 1e-6f);
  Refine_All(1);
  Ff_Derivatives dre{}, dim{};
  Terms(1, 0.2f, kSkew, &dre, &dim);
  EXPECT_NE(dim[25 - 1], 0.0f);   // the derivative in A(00+) is not zero
  // Only A(00+): Occ <j0> of the s function.
  Set_Values(1, 20, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 45.0f});
  f = Terms(1, 0.2f, kSkew);
  std::array<float, 1> js{}, djs{};
  Calc_Slater_Jn_Integrals(3, 0, zs, 4 * kPi * std::sqrt(0.2f), js, djs);
  EXPECT_NEAR(f.re, kP * 0.6f * js[0], 1e-6f);
  EXPECT_EQ(f.im, 0.0f);
  // A general hybrid: Phi(00+) + 180 and -u change the sign of the imaginary part only.
  Set_Values(1, 20, {0.3f, 0.4f, 30.0f, 0.5f, -20.0f, 0.6f, 15.0f});
  f = Terms(1, 0.2f, kSkew);
  ASSERT_GT(std::fabs(f.im), 1e-4f);
  const gemlat::Vec3f minus{-kSkew[0], -kSkew[1], -kSkew[2]};
  Ff g = Terms(1, 0.2f, minus);
  EXPECT_NEAR(g.re, f.re, 1e-6f);
  EXPECT_NEAR(g.im, -f.im, 1e-6f);
  AP().V(1, 26) = 195.0f;
  g = Terms(1, 0.2f, kSkew);
  EXPECT_NEAR(g.re, f.re, 1e-6f);
  EXPECT_NEAR(g.im, -f.im, 1e-6f);
}

TEST_F(Spin_Test, SpHybridDerivativesAgreeWithCentralDifferences) {
  for (int model : {-1, 0}) {
    Reset_Atom_Sections();
    Make_Atom(1, "DISP", {2, 2, model});
    Refine_All(1);
    Set_Values(1, 19, {0.7f, 0.3f, -0.4f, 30.0f, 0.5f, -20.0f, 0.6f, 15.0f, 3.2f, 2.6f});
    Check_Derivatives(1, 0.15f, kSkew, 19, 28, model < 0 ? "Slater" : "hydrogen-like");
  }
}

// The hydrogen-like hybrid with ns = 1: the s-s term is valid, the cross term stops.
TEST_F(Spin_Test, SpHybridHydrogenLikeWithNsOneStops) {
  Make_Atom(1, "DISP", {2, 1, 0});
  Set_Values(1, 19, {0.7f, 0.3f, -0.4f, 30.0f, 0.5f, -20.0f, 0.6f, 15.0f, 3.2f, 2.6f});
  EXPECT_THROW(Terms(1, 0.15f, kSkew), Stopped);
  EXPECT_EQ(Last_Box(), "Invalid n in hydrogen-like radial function");
  EXPECT_EQ(screen.boxes.size(), 1u);
}

// ----- local direction -----

TEST(Local_Direction, ThroughOperatorAndFrame) {
  gemlat::Cell_Type cell{};
  gemlat::Set_Cell_From_Params({5.0f, 5.0f, 7.0f}, {90.0f, 90.0f, 120.0f}, cell);
  const gemlat::Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const gemlat::Mat3f unit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const gemlat::Vec3f h{1, 2, 0};
  const gemlat::Vec3f u0 = Local_Scattering_Direction(h, one, cell, unit);
  const float len = std::sqrt(u0[0] * u0[0] + u0[1] * u0[1] + u0[2] * u0[2]);
  EXPECT_NEAR(len, 1.0f, 1e-6f);
  EXPECT_NEAR(u0[2], 0.0f, 1e-7f);
  // The threefold axis along c turns the direction by 120 degrees about z.
  const gemlat::Mat3i three{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
  const gemlat::Vec3f u3 = Local_Scattering_Direction(h, three, cell, unit);
  EXPECT_NEAR(u3[0], u0[0] * -0.5f - u0[1] * 0.8660254f, 1e-6f);
  EXPECT_NEAR(u3[1], u0[0] * 0.8660254f + u0[1] * -0.5f, 1e-6f);
  // The frame acts before the operator: a frame swapping x and z sends u0 off the plane.
  const gemlat::Mat3f swap{{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}};
  const gemlat::Vec3f us = Local_Scattering_Direction(h, one, cell, swap);
  EXPECT_NEAR(us[2], u0[0], 1e-6f);
  EXPECT_NEAR(us[0], 0.0f, 1e-6f);
}

}  // namespace
}  // namespace rivano
