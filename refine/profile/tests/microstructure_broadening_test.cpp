/*
 * Checks the strain, size and peak-shift models numerically, without reference files. Symmetry
 * tests expand generator rotations into a full group, map a reflection through each operation and
 * require the same model value for the image. Derivative tests compare the analytic array a model
 * fills with central differences of its own value. The remaining tests pin hand-computed numbers,
 * unit codes, selective hkl conditions and the zero results expected for codes without a model.
 * Each test builds its own model struct, so no state passes between tests, but several tests
 * change one struct step by step and their later checks depend on what earlier lines set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "refine/profile/anisotropic_shift.h"
#include "refine/profile/size_broadening.h"
#include "refine/profile/strain_broadening.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {
namespace {

using Rot = std::array<std::array<int, 3>, 3>;

// Plain matrix product a b. The result must start at zero because the inner loop accumulates into
// it.
Rot Mul(const Rot& a, const Rot& b) {
  Rot c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

// The group the generators and the inversion make.
std::vector<Rot> Close(std::vector<Rot> gens) {
  // Adding the inversion makes each closed group centrosymmetric. Two_y alone, for example, closes
  // to four operations: identity, twofold, inversion and mirror.
  gens.push_back({{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}});
  // The set drops duplicates, and insert().second tells whether a product is new, which is what
  // ends the loop: a pass that adds nothing means the group is closed. Generators must belong to a
  // finite group or the loop would not stop.
  std::set<Rot> g{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  bool grew = true;
  while (grew) {
    grew = false;
    // Iterates over a snapshot, so products found in this pass are multiplied in the next one and
    // not while the set is being walked.
    for (const Rot& a : std::vector<Rot>(g.begin(), g.end()))
      for (const Rot& b : gens)
        if (g.insert(Mul(a, b)).second) grew = true;
  }
  return {g.begin(), g.end()};
}

gemlat::Cell_Type Cell(float a, float b, float c, float al, float be, float ga) {
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({a, b, c}, {al, be, ga}, cell);
  return cell;
}

// Squared length of the index vector in the Cartesian frame, handed to the models as their M
// argument. Components are widened to double before squaring, but the indices and the cell pass
// through float, which limits how closely equivalent reflections can agree.
double M_Of(const gemlat::Cell_Type& cell, const std::array<double, 3>& h) {
  const auto v = gemlat::Get_Cartesian_Vector("R", {float(h[0]), float(h[1]), float(h[2])}, cell);
  return double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2];
}

// Rotations in direct space, acting on indices as h' = h R.
const Rot Three_Hex{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
// The two in-plane twofolds are distinct settings: with the same threefold axis they give classes
// 9 and 10 in Laue_Classes, which must not be swapped.
const Rot Two_110{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};      // y, x, -z
const Rot Two_1m10{{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};   // -y, -x, -z
const Rot Six{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
const Rot Four_z{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
const Rot Two_x{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
const Rot Two_y{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
const Rot Two_z{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
const Rot Three_111{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};

// One symmetry class: the signed model code, rotations that generate its group, a cell whose
// metric obeys them, and the Laue number. The sign matters for model only: 2 and -2 share Laue
// number 2 but have their twofold along b and c.
struct Laue_Case {
  int model;
  std::vector<Rot> gens;
  gemlat::Cell_Type cell;
  int laue;
};

// Each cell must be invariant under its generators, for example a = b for Four_z. Otherwise M_Of
// would differ between equivalent reflections and the comparison would fail for a reason outside
// the model.
std::vector<Laue_Case> Laue_Classes() {
  const auto tri = Cell(4.1f, 5.2f, 6.3f, 81, 97, 104);
  const auto mono_b = Cell(4.1f, 5.2f, 6.3f, 90, 103, 90);
  const auto mono_c = Cell(4.1f, 5.2f, 6.3f, 90, 90, 107);
  const auto ortho = Cell(4.1f, 5.2f, 6.3f, 90, 90, 90);
  const auto tet = Cell(4.1f, 4.1f, 6.3f, 90, 90, 90);
  const auto hex = Cell(4.1f, 4.1f, 6.3f, 90, 90, 120);
  const auto cub = Cell(4.1f, 4.1f, 4.1f, 90, 90, 90);
  return {{1, {}, tri, 1},
          {2, {Two_y}, mono_b, 2},
          {-2, {Two_z}, mono_c, 2},
          {3, {Two_x, Two_y}, ortho, 3},
          {4, {Four_z}, tet, 4},
          {5, {Four_z, Two_x}, tet, 5},
          {6, {Three_Hex}, hex, 6},
          {7, {Three_Hex, Two_110}, hex, 7},
          {8, {Three_Hex}, hex, 8},
          {9, {Three_Hex, Two_110}, hex, 9},
          {10, {Three_Hex, Two_1m10}, hex, 10},
          {11, {Six}, hex, 11},
          {12, {Six, Two_110}, hex, 12},
          {13, {Three_111, Two_z}, cub, 13},
          {14, {Three_111, Four_z}, cub, 14}};
}

// Takes each class through the quartic (1), harmonic (4) and cell-width (2) forms and requires one
// value for the whole set of equivalents.
TEST(StrainBroadening, EveryModelIsTheSameForEquivalentReflections) {
  const std::vector<std::array<double, 3>> hkls{{1, 0, 1}, {2, 1, 3}, {3, -1, 2}, {1, 2, -4}};
  Metric_Matrix GR{};
  for (const Laue_Case& lc : Laue_Classes()) {
    const auto ops = Close(lc.gens);
    for (int str : {1, 4, 2}) {
      // The cell-width model is written for hexagonal axes and for unique axis b.
      if (str == 2 && !((lc.laue >= 6 && lc.laue <= 12) || lc.model == 2)) continue;
      Strain_Model_Data s;
      s.Str = str;
      s.Strain_Model = lc.model;
      s.Laue = lc.laue;
      s.Cell = lc.cell;
      // Distinct non-zero coefficients, 0.30, 0.47, 0.64 and so on, so that an error in one term
      // is not hidden by another term with the same weight.
      for (int i = 0; i < 15; ++i) s.P[i] = 0.3f + 0.17f * i;
      for (const auto& h : hkls) {
        const double ref = Strain_Value(s, h, M_Of(lc.cell, h), GR, nullptr);
        // The tolerance below is relative to ref, and a model returning zero for all reflections
        // would pass the symmetry check without testing anything.
        ASSERT_NE(ref, 0.0);
        for (const Rot& R : ops) {
          std::array<double, 3> e{};
          // Row vector times matrix, as direct-space rotations act on indices. With Three_Hex, 1 0
          // 1 becomes 0 -1 1.
          for (int c = 0; c < 3; ++c) e[c] = h[0] * R[0][c] + h[1] * R[1][c] + h[2] * R[2][c];
          const double v = Strain_Value(s, e, M_Of(lc.cell, e), GR, nullptr);
          EXPECT_NEAR(v, ref, 2e-5 * std::abs(ref))
              << "Str " << str << " class " << lc.model << " hkl " << h[0] << h[1] << h[2] << " -> " << e[0] << e[1] << e[2];
        }
      }
    }
  }
  // The tetragonal special model 9 (no unit factor) on a 4/mmm form.
  Strain_Model_Data s;
  s.Strain_Model = 9;
  s.P = {0.5f, 1.5f, -2.0f, 3.0f};
  // These generators with the inversion close to the 16 operations of 4/mmm. M is fixed at 1.0
  // because equivalent reflections share it.
  for (const Rot& R : Close({Four_z, Two_x})) {
    const std::array<double, 3> h{2, 1, 3};
    std::array<double, 3> e{};
    for (int c = 0; c < 3; ++c) e[c] = h[0] * R[0][c] + h[1] * R[1][c] + h[2] * R[2][c];
    EXPECT_NEAR(Strain_Value(s, e, 1.0, GR, nullptr), Strain_Value(s, h, 1.0, GR, nullptr), 1e-12);
  }
}

TEST(StrainBroadening, TrigonalTermIsInvariantUnderTheThreefoldAxis) {
  // The three index sets are one orbit of Three_Hex: 1 0 1 goes to 0 -1 1 and then to -1 1 1.
  EXPECT_NEAR(Trigonal_Quartic_Term(1, 0, 1), 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(Trigonal_Quartic_Term(0, -1, 1), 2.0 / 3.0, 1e-15);   // the equivalent of 1 0 1
  EXPECT_NEAR(Trigonal_Quartic_Term(-1, 1, 1), 2.0 / 3.0, 1e-15);
}

TEST(StrainBroadening, ChangedTermsAreReportedWhenTheirCoefficientIsSet) {
  struct Case {
    int str, strain_model;
    float s_211;
    int mods;
    float d2_200, d4_211;
    std::vector<std::string> coefficients;
  };
  // Columns follow the arguments of Changed_Term_Warnings after the phase number, then the
  // coefficient names expected in the messages, in order. An empty list means that no warning may
  // appear.
  const Case cases[] = {
      {1, 6, 0.5f, 0, 0, 0, {"S_211"}},
      {1, 7, 0.5f, 107, 0, -2, {"S_211", "D4_211"}},
      {1, 7, 0.0f, 106, 3, 0, {}},          // D2_200 of a trigonal form is unchanged
      {4, 7, 0.5f, 0, 0, 0, {}},            // harmonics: their own terms
      {0, 6, 0.5f, 0, 0, 0, {}},            // special model 6 is not the trigonal form
      {1, 8, 0.5f, 108, 0, 1, {}},          // classes without the term
      {0, 0, 0, 113, 0.1f, 0, {"D2_200"}},
      {0, 0, 0, 114, 0.0f, 0, {}},
  };
  for (const Case& c : cases) {
    const auto w = Changed_Term_Warnings(3, c.str, c.strain_model, c.s_211, c.mods, c.d2_200, c.d4_211);
    // Must be an ASSERT: the loop below indexes coefficients by the position in w, so a longer w
    // would read past its end.
    ASSERT_EQ(w.size(), c.coefficients.size()) << c.str << " " << c.strain_model << " " << c.mods;
    for (std::size_t i = 0; i < w.size(); ++i) {
      // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
      // 3 is the phase number passed in the call.
      EXPECT_EQ(w[i].rfind(" => WARNING, phase 3: ", 0), 0u) << w[i];
      EXPECT_NE(w[i].find(c.coefficients[i]), std::string::npos) << w[i];
    }
  }
}

TEST(StrainBroadening, ValuesAndUnitFactors) {
  Metric_Matrix GR{};
  Strain_Model_Data s;
  s.Str = 1;
  s.Strain_Model = 13;
  s.P[0] = 1;
  s.Cell = Cell(1, 1, 1, 90, 90, 90);
  // With a unit cube, reflection 1 0 0, M = 1 and a first coefficient of 1, the expected value is
  // the bare unit factor.
  EXPECT_NEAR(Strain_Value(s, {1, 0, 0}, 1.0, GR, nullptr), 1.8203743e-4, 1e-12);
  s.Uni = 1;
  s.Dtt1 = 10000;
  // The 1e8 is the square of Dtt1 = 10000, so the expected result is 0.25.
  EXPECT_NEAR(Strain_Value(s, {1, 0, 0}, 1.0, GR, nullptr), 2.5e-9 * 1e8, 1e-12);
  s.Uni = 2;
  s.Dtt1 = 6.2;
  EXPECT_NEAR(Strain_Value(s, {1, 0, 0}, 1.0, GR, nullptr), 6.2e-8, 1e-14);
  s.Uni = 5;
  // A unit code without a factor yields exactly zero instead of an unscaled value.
  EXPECT_EQ(Strain_Value(s, {1, 0, 0}, 1.0, GR, nullptr), 0.0);

  // Codes outside the tables: Str 4 with -1 and Str 0 with 0 give nothing at all.
  std::array<double, Strain_Derivs> d;
  for (auto [str, model] : {std::pair{4, -1}, {0, 0}, {0, 12}}) {
    s.Uni = 0;
    s.Str = str;
    s.Strain_Model = model;
    // Filled with a non-zero marker so that the zeros checked below prove the call cleared the
    // array even though no model applies.
    d.fill(9.0);
    EXPECT_EQ(Strain_Value(s, {1, 2, 3}, 14.0, GR, &d), 0.0);
    for (double x : d) EXPECT_EQ(x, 0.0);
  }
  // Str 1 without a class uses the cell-width model.
  s.Str = 1;
  s.Strain_Model = 0;
  s.P = {0.01f, 0.02f, 0.03f, 0.04f};
  Strain_Model_Data w = s;
  w.Str = 2;
  // Exact equality is intended, since both settings should run the same computation. M = 14 is 1 +
  // 4 + 9 for 1 2 3 in the unit cube still held in s.
  EXPECT_EQ(Strain_Value(s, {1, 2, 3}, 14.0, GR, nullptr), Strain_Value(w, {1, 2, 3}, 14.0, GR, nullptr));
  // Guards the equality above, which two zero results would also satisfy.
  EXPECT_GT(Strain_Value(s, {1, 2, 3}, 14.0, GR, nullptr), 0.0);

  // The float entry point zeroes the derivatives it is given.
  float dst2 = -1;
  std::vector<float> fd(21, 5.0f);
  s.Str = 0;
  s.Strain_Model = 0;
  // dst2 and the derivative vector begin at -1 and 5, so the zeros expected afterwards must have
  // been written by the call. The coefficients in s.P are still non-zero, so the zero comes from
  // the model choice.
  STRAIN(s, 1, 1, 2, 3, dst2, 14.0f, GR, fd);
  EXPECT_EQ(dst2, 0.0f);
  EXPECT_EQ(fd, std::vector<float>(21, 0.0f));
}

TEST(StrainBroadening, MonoclinicBetaWidthIsTheDerivativeOfTheMetric) {
  // Only the width of beta is non-zero: DST^2 = c0 (w dM/dbeta)^2 / M^2 with beta in degrees.
  const float a = 5.1f, b = 6.2f, c = 7.3f, beta = 104.0f;
  Strain_Model_Data s;
  s.Str = 2;
  s.Cell = Cell(a, b, c, 90, beta, 90);
  s.P[3] = 0.05f;
  // Monoclinic 1/d^2 as a function of beta in degrees, written out independently of the code under
  // test so that it can be differentiated numerically.
  auto M_beta = [&](double bd, const std::array<double, 3>& h) {
    const double r = bd * 3.14159265358979323846 / 180, sb = std::sin(r);
    return (h[0] * h[0] / (a * a) + h[2] * h[2] / (c * c) - 2 * h[0] * h[2] * std::cos(r) / (a * c)) / (sb * sb) +
           h[1] * h[1] / (b * b);
  };
  Metric_Matrix GR{};
  // The set mixes signs of h l: 2 0 -3 reverses the cosine cross term relative to 1 1 1, so a
  // wrong sign in the derivative would show.
  for (const auto& h : {std::array<double, 3>{1, 1, 1}, {2, 0, -3}, {1, 3, 2}}) {
    const double M = M_beta(beta, h);
    // Central difference with 1e-4 degree on each side, hence the divisor 2e-4. The slope is per
    // degree, matching the unit of the width in P[3].
    const double dM = (M_beta(beta + 1e-4, h) - M_beta(beta - 1e-4, h)) / 2e-4;
    const double w = double(s.P[3]);
    EXPECT_NEAR(Strain_Value(s, h, M, GR, nullptr), 1.8203743e-4 * (w * dM) * (w * dM) / (M * M),
                1e-7 * 1.8203743e-4 * (w * dM) * (w * dM) / (M * M));
  }
}

// One parameter set for the derivative test. used is the number of leading coefficients the model
// reads; derivatives from that index on must be exactly zero.
struct Deriv_Case {
  std::string name;
  int Str, model, laue;
  std::array<float, 6> cell;
  int used;
};

class StrainDerivatives : public ::testing::TestWithParam<Deriv_Case> {};

// Moves one coefficient at a time up and down, and compares the slope of Strain_Value with the
// derivative it reported at the unmoved point.
TEST_P(StrainDerivatives, AgreeWithCentralDifferences) {
  const Deriv_Case& c = GetParam();
  Strain_Model_Data s;
  s.Str = c.Str;
  s.Strain_Model = c.model;
  s.Laue = c.laue;
  s.Cell = Cell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  s.Axial_Strain_Vector = {0.3f, 0.1f, 1.0f};
  s.Axial_Strain_Length2 = 0.05f;
  // Values run 0.20, -0.19, 0.42, 0.53, 0.14 and so on, giving unequal sizes and one negative
  // coefficient.
  for (int i = 0; i < 15; ++i) s.P[i] = 0.2f + 0.11f * i - (i % 3 == 1 ? 0.5f : 0.0f);
  if (c.Str == 2) for (int i = 4; i < 10; ++i) s.P[i] = 10.0f * i;   // correlation angles
  const std::array<double, 3> h{2, 1, 3};
  const double M = M_Of(s.Cell, h);
  Metric_Matrix GR{};
  // Sets the diagonal and upper triangle only; the lower entries stay zero.
  GR[0][0] = 0.06f; GR[1][1] = 0.03f; GR[2][2] = 0.02f; GR[0][1] = 0.01f; GR[0][2] = 0.004f; GR[1][2] = 0.002f;
  std::array<double, Strain_Derivs> d{};
  const double v = Strain_Value(s, h, M, GR, &d);
  EXPECT_NE(v, 0.0);
  for (int i = 0; i < 15; ++i) {
    const double e = 1e-3;
    Strain_Model_Data q = s;
    const float p0 = s.P[i];
    q.P[i] = p0 + float(e);
    const double up = Strain_Value(q, h, M, GR, nullptr);
    // The coefficients are float, so p0 + 0.001 is rounded. Reading the stored value back gives
    // the step really taken, and the divisor below adds the true upper and lower steps instead of
    // assuming 0.002.
    const double de = double(q.P[i]) - p0;
    q.P[i] = p0 - float(e);
    const double dn = Strain_Value(q, h, M, GR, nullptr);
    const double num = (up - dn) / (de + (p0 - double(q.P[i])));
    // The |v| term keeps the limit sensible when a derivative is close to zero, where a purely
    // relative bound would judge rounding noise.
    EXPECT_NEAR(d[i], num, 1e-4 * (std::abs(num) + std::abs(v) + 1e-12)) << c.name << " P" << i + 1;
    if (i >= c.used) {
      EXPECT_EQ(d[i], 0.0) << c.name << " P" << i + 1;
    }
  }
}

// Cell parameters only: the cells are built when a test runs.
constexpr std::array<float, 6> Tri{4.1f, 5.2f, 6.3f, 81, 97, 104};
constexpr std::array<float, 6> Hex{4.1f, 4.1f, 6.3f, 90, 90, 120};
constexpr std::array<float, 6> Mono{4.1f, 5.2f, 6.3f, 90, 103, 90};

// used varies with form and symmetry: the cell-width model reads 3 coefficients for the hexagonal
// cell and 10 for the monoclinic one, the last six being the correlation angles set in the test
// body. The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Models, StrainDerivatives,
    ::testing::Values(
        Deriv_Case{"quartic_triclinic", 1, 1, 1, Tri, 15}, Deriv_Case{"quartic_trigonal", 1, 7, 7, Hex, 4},
        Deriv_Case{"harmonic_triclinic", 4, 1, 1, Tri, 6}, Deriv_Case{"harmonic_mono_b", 4, 2, 2, Mono, 9},
        Deriv_Case{"harmonic_hex", 4, 7, 7, Hex, 7}, Deriv_Case{"harmonic_m3", 4, 13, 13, std::array<float, 6>{4, 4, 4, 90, 90, 90}, 5},
        Deriv_Case{"special_1", 0, 1, 1, Tri, 1}, Deriv_Case{"special_2", 0, 2, 1, Tri, 1},
        Deriv_Case{"special_3", 0, 3, 1, Tri, 1}, Deriv_Case{"special_4", 0, 4, 1, Tri, 2},
        Deriv_Case{"special_5", 0, 5, 1, Tri, 3}, Deriv_Case{"special_6", 0, 6, 1, Tri, 3},
        Deriv_Case{"special_7", 0, 7, 1, Tri, 1}, Deriv_Case{"special_8", 0, 8, 7, Hex, 3},
        Deriv_Case{"special_9", 0, 9, 1, Tri, 4}, Deriv_Case{"special_10", 0, 10, 1, Tri, 6},
        Deriv_Case{"special_11", 0, 11, 1, Tri, 8}, Deriv_Case{"cell_widths_hex", 2, 0, 7, Hex, 3},
        Deriv_Case{"cell_widths_mono", 2, 0, 2, Mono, 10}),
    [](const auto& info) { return info.param.name; });


// ---- size broadening and anisotropic shifts

Size_Model_Data Size_2Theta(int model) {
  // Baseline for the size tests: two wavelengths, picked by the second argument of Size_Value, and
  // nine distinct coefficients from 0.4 to 1.2.
  Size_Model_Data s;
  s.Size_Model = model;
  s.Lambda = {1.5406f, 1.5444f};
  for (int i = 0; i < 9; ++i) s.Q[i] = 0.4f + 0.1f * i;
  return s;
}

TEST(SizeBroadening, ClassModelsAndSelectiveConditions) {
  Metric_Matrix GR{};
  const double cs = 0.036475625 * double(1.5406f);
  struct Row { int model; std::array<double, 3> h; int ihkl; bool broadened; };
  // Neighbouring rows often change a single input. Model 8 with 1 0 0 turns on when ihkl goes from
  // 0 to 2, and model 14 with 2 3 l turns off when l goes from 1 to 2.
  const std::vector<Row> rows{
      {0, {1, 2, 3}, 0, false},   {-12, {1, 2, 3}, 0, true},   {-12, {0, 0, 2}, 0, true},
      {8, {1, 0, 0}, 0, false},   {8, {1, 0, 0}, 2, true},     {14, {2, 2, 1}, 0, false},
      {14, {2, 3, 1}, 0, true},   {14, {2, 3, 2}, 0, false},   {-14, {1, 1, 2}, 0, true},
      {-14, {1, 1, 1}, 0, false}, {4, {-0.5, 0, 0}, 0, true},  {4, {0.4, 0, 0}, 0, false},
      {9, {-1, 3, 0}, 0, true},   {10, {1, 0, 3}, 0, true},    {10, {1, 0, 2}, 0, false},
      {40, {1, 1, 1}, 0, true},   {-20, {1, 1, 1}, 0, true}};
  for (const Row& r : rows) {
    Size_Model_Data s = Size_2Theta(r.model);
    std::array<double, Strain_Derivs> d{};
    const double F = Size_Value(s, 1, r.h, 1.0, GR, r.ihkl, &d);
    EXPECT_NEAR(F, r.broadened ? cs * double(s.Q[0]) : 0.0, 1e-12) << r.model << " " << r.h[0] << r.h[1] << r.h[2];
    // A broadened value is cs times Q[0], so its derivative is cs itself; an unaffected reflection
    // must report a zero derivative too.
    EXPECT_NEAR(d[0], r.broadened ? cs : 0.0, 1e-12);
  }
  // The second wavelength has its own factor.
  EXPECT_NEAR(Size_Value(Size_2Theta(-12), 2, {1, 1, 1}, 1, GR, 0, nullptr), 0.036475625 * double(1.5444f) * 0.4f, 1e-9);

  // Two conditions: the first (h odd, no sign test) and a catch-all second.
  Size_Model_Data s = Size_2Theta(-2);
  s.Conditions = {{{0, 0, 0}, {1, 0, 0, 2, 1}}, {{0, 0, 0}, {0, 0, 0, 0, 0}}};
  // The five numbers are three multipliers for h k l, a modulus and a remainder. Here v = h = 1
  // leaves 1 modulo 2, so the first condition applies and selects Q[0].
  EXPECT_NEAR(Size_Value(s, 1, {1, 0, 0}, 1, GR, 0, nullptr), cs * double(s.Q[0]), 1e-12);
  // v = 2 is even, so the first condition fails and the catch-all takes over with its own
  // coefficient Q[1].
  EXPECT_NEAR(Size_Value(s, 1, {2, 0, 0}, 1, GR, 0, nullptr), cs * double(s.Q[1]), 1e-12);
  // A modulus of zero only matches v = 0 with m5 = 0: no division happens.
  s.Conditions = {{{0, 0, 0}, {1, 1, 0, 0, 3}}};
  // v = 1 + 2 = 3 equals the last number of the condition, yet with modulus zero that is still no
  // match.
  EXPECT_EQ(Size_Value(s, 1, {1, 2, 0}, 1, GR, 0, nullptr), 0.0);
  // The sign pattern.
  s.Conditions = {{{1, -2, 0}, {0, 0, 0, 0, 0}}};
  // The pattern 1, -2, 0 asks for positive h and negative k and leaves l free. k = -1 satisfies
  // the -2, so the sign counts and not the size.
  EXPECT_NEAR(Size_Value(s, 1, {1, -1, 0}, 1, GR, 0, nullptr), cs * double(s.Q[0]), 1e-12);
  EXPECT_EQ(Size_Value(s, 1, {1, 1, 0}, 1, GR, 0, nullptr), 0.0);

  // Str 3 uses the quadratic form whatever the model, with 2kl, 2hl, 2hk in that order.
  s = Size_2Theta(0);
  s.Str = 3;
  // Three different indices give cross terms 2kl = 12, 2hl = 6 and 2hk = 4, so exchanging two of
  // Q[3] to Q[5] changes the result.
  const double h = 1, k = 2, l = 3, M = 0.5;
  const auto& Q = s.Q;
  EXPECT_NEAR(Size_Value(s, 1, {h, k, l}, M, GR, 0, nullptr),
              cs / M * (Q[0] * h * h + Q[1] * k * k + Q[2] * l * l + 2 * Q[3] * k * l + 2 * Q[4] * h * l + 2 * Q[5] * h * k),
              1e-9);
}

TEST(AnisotropicShift, ModelsAndSelectiveConditions) {
  Metric_Matrix GR{};
  Shift_Model_Data s;
  s.T[0] = 1;
  std::array<double, Strain_Derivs> d{};
  d.fill(3.0);
  EXPECT_EQ(Shift_Value(s, 1, {1, 2, 3}, 0.5, 1.0, GR, 0, &d), 0.0);   // ModS 0
  for (double x : d) EXPECT_EQ(x, 0.0);
  s.ModS = 103;
  // Only T[0] is set, so the sum reduces to h^2 = 4, scaled by 0.02, the angle argument 0.4 and
  // 1/M.
  EXPECT_NEAR(Shift_Value(s, 1, {2, 1, 1}, 0.4, 0.3, GR, 0, nullptr), 0.02 * 0.4 * 4 / 0.3, 1e-12);
  s.Uni = 1;
  s.Dtt1 = 7000;
  EXPECT_LT(Shift_Value(s, 1, {2, 1, 1}, 1.2, 0.3, GR, 0, nullptr), 0.0);   // to smaller times
  // Cubic second order is h^2 + k^2 + l^2 alone (1 2 3 and its equivalent -1 2 3 alike);
  // 104 packs its derivatives.
  s.Uni = 0;
  s.ModS = 113;
  // The 0.01 is 0.02 times the angle argument 0.5, and 14 is 1 + 4 + 9.
  EXPECT_NEAR(Shift_Value(s, 1, {1, 2, 3}, 0.5, 1.0, GR, 0, nullptr), 0.01 * 14, 1e-12);
  EXPECT_NEAR(Shift_Value(s, 1, {-1, 2, 3}, 0.5, 1.0, GR, 0, nullptr), 0.01 * 14, 1e-12);
  s.ModS = 104;
  s.T = {};
  s.T[6] = 1;
  Shift_Value(s, 1, {1, 2, 3}, 0.5, 1.0, GR, 0, &d);
  // Entry 0 is h^2 + k^2 = 5 and entry 2 is h^4 + k^4 = 1 + 16 = 17. Derivatives sit in
  // consecutive slots rather than at the indices of T.
  EXPECT_NEAR(d[0], 0.01 * 5, 1e-12);
  EXPECT_NEAR(d[2], 0.01 * 17, 1e-12);
  EXPECT_EQ(d[6], 0.0);

  // Axis models: along the axis cos = 1.
  s.ModS = 1;
  s.Shift1 = 0.7f;
  s.Shift_Axis_Vector = {0, 0, 1};
  s.Shift_Axis_Length2 = 1.0f / 49;
  GR = {};
  GR[0][0] = 1.0f / 16; GR[1][1] = 1.0f / 16; GR[2][2] = 1.0f / 49;
  // Here cos^2 = (2/49)^2 / ((4/49)(1/49)) = 1, so the full Shift1 is returned. The GR diagonal,
  // axis length and M must describe the same cell for this to hold.
  EXPECT_NEAR(Shift_Value(s, 1, {0, 0, 2}, 0.5, 4.0 / 49, GR, 0, nullptr), 0.7, 1e-6);
  s.ModS = -1;
  EXPECT_NEAR(Shift_Value(s, 1, {0, 0, 2}, 0.5, 4.0 / 49, GR, 0, nullptr), 0.0, 1e-3);

  // Selective: a condition with n4 != n5 and v = 0 ends the search.
  s.ModS = -3;
  s.T = {0.1f, 0.2f, 0.3f};
  s.Conditions = {{1, 0, 0, 2, 1}, {0, 1, 0, 3, 0}, {0, 0, 0, 0, 0}};
  EXPECT_NEAR(Shift_Value(s, 1, {1, 0, 0}, 0.5, 1.0, GR, 0, nullptr), 0.01 * double(0.1f), 1e-12);
  // h = 2 fails the odd-h condition, then k = 0 gives v = 0 in the second. The catch-all third
  // condition is never reached, so T[2] is not used.
  EXPECT_EQ(Shift_Value(s, 1, {2, 0, 0}, 0.5, 1.0, GR, 0, nullptr), 0.0);   // v = 0 in condition 2
  // h is even and k = 3 is a multiple of 3, so the second condition selects T[1].
  EXPECT_NEAR(Shift_Value(s, 1, {2, 3, 0}, 0.5, 1.0, GR, 0, nullptr), 0.01 * double(0.2f), 1e-12);
  s.Conditions = {{1, 1, 0, 0, 5}};   // modulus 0: never applies, never divides
  s.ModS = -2;
  // v = 2 + 3 equals the 5 in the condition, which shows that the zero modulus alone rejects it.
  EXPECT_EQ(Shift_Value(s, 1, {2, 3, 0}, 0.5, 1.0, GR, 0, nullptr), 0.0);
}

TEST(SizeAndShift, HarmonicAndClassFormsAreTheSameForEquivalentReflections) {
  Metric_Matrix GR{};
  const std::vector<std::array<double, 3>> hkls{{1, 0, 1}, {2, 1, 3}, {3, -1, 2}};
  // Size harmonics by their strain class, shift forms by theirs.
  const std::map<int, int> size_of{{2, 15}, {7, 16}, {13, 17}, {3, 18}, {11, 19}, {6, 20}, {4, 21}, {1, 22}};
  for (const Laue_Case& lc : Laue_Classes()) {
    const auto ops = Close(lc.gens);
    Shift_Model_Data sh;
    // The unique-axis-c class keeps its sign, so -2 becomes -102, while the others are offset by
    // 100.
    sh.ModS = lc.model == -2 ? -102 : 100 + lc.model;
    for (int i = 0; i < 21; ++i) sh.T[i] = 0.2f + 0.05f * i;
    // Classes missing from the map fall back to model 30, which the comparison below skips; they
    // still exercise the shift form.
    Size_Model_Data sz = Size_2Theta(size_of.count(lc.model) ? size_of.at(lc.model) : 30);
    sz.Cell = lc.cell;
    for (const auto& h : hkls) {
      const double M = M_Of(lc.cell, h);
      const double s0 = Shift_Value(sh, 1, h, 0.5, M, GR, 0, nullptr), z0 = Size_Value(sz, 1, h, M, GR, 0, nullptr);
      ASSERT_NE(s0, 0.0);
      for (const Rot& R : ops) {
        std::array<double, 3> e{};
        for (int c = 0; c < 3; ++c) e[c] = h[0] * R[0][c] + h[1] * R[1][c] + h[2] * R[2][c];
        const double Me = M_Of(lc.cell, e);
        EXPECT_NEAR(Shift_Value(sh, 1, e, 0.5, Me, GR, 0, nullptr), s0, 2e-5 * std::abs(s0)) << "ModS " << sh.ModS;
        if (sz.Size_Model != 30) {
          // Unlike s0, the size value z0 is not required to be non-zero, so a small absolute
          // allowance is added to the relative one.
          EXPECT_NEAR(Size_Value(sz, 1, e, Me, GR, 0, nullptr), z0, 2e-5 * std::abs(z0) + 1e-9) << "size " << sz.Size_Model;
        }
      }
    }
  }
}

TEST(SizeAndShift, DerivativesAgreeWithCentralDifferences) {
  Metric_Matrix GR{};
  GR[0][0] = 0.06f; GR[1][1] = 0.03f; GR[2][2] = 0.02f; GR[0][1] = 0.01f;
  const std::array<double, 3> h{2, 1, 3};
  const auto tri = Cell(4.1f, 5.2f, 6.3f, 81, 97, 104);
  const double M = M_Of(tri, h);
  // Covers the general form, harmonics, both axis models and a class model. The axis vector and GR
  // are set for all of them, though not all need them.
  for (int model : {30, 22, 15, 17, 1, -1, -12}) {
    Size_Model_Data s = Size_2Theta(model);
    s.Cell = tri;
    s.Size_Axis_Vector = {0.2f, 0.5f, 1.0f};
    s.Size_Axis_Length2 = 0.04f;
    std::array<double, Strain_Derivs> d{};
    Size_Value(s, 1, h, M, GR, 0, &d);
    for (int i = 0; i < 9; ++i) {
      Size_Model_Data q = s;
      q.Q[i] += 0.01f;
      const double up = Size_Value(q, 1, h, M, GR, 0, nullptr), du = double(q.Q[i]);
      q.Q[i] = s.Q[i] - 0.01f;
      const double num = (up - Size_Value(q, 1, h, M, GR, 0, nullptr)) / (du - double(q.Q[i]));
      EXPECT_NEAR(d[i], num, 1e-7 + 1e-6 * std::abs(num)) << "size " << model << " Q" << i + 1;
    }
  }
  for (int mods : {101, 102, -102, 104, 107, 113}) {
    Shift_Model_Data s;
    s.ModS = mods;
    for (int i = 0; i < 21; ++i) s.T[i] = 0.1f * (i + 1);
    std::array<double, Strain_Derivs> d{};
    Shift_Value(s, 1, h, 0.5, M, GR, 0, &d);
    // Packed entry j belongs to the coefficient of term j: second-order terms first.
    int j = 0;
    // i walks the coefficients of T while j walks the packed derivatives, so the two indices drift
    // apart wherever the model leaves a coefficient out.
    for (int i = 0; i < 21; ++i) {
      Shift_Model_Data q = s;
      q.T[i] += 0.01f;
      const double up = Shift_Value(q, 1, h, 0.5, M, GR, 0, nullptr), du = double(q.T[i]);
      q.T[i] = s.T[i] - 0.01f;
      const double num = (up - Shift_Value(q, 1, h, 0.5, M, GR, 0, nullptr)) / (du - double(q.T[i]));
      // A coefficient the model does not read gives identical values up and down, so the
      // difference is exactly zero and j must stay put. All indices of 2 1 3 are non-zero, which
      // keeps plain powers from vanishing.
      if (num == 0.0) continue;
      EXPECT_NEAR(d[j], num, 1e-7 + 1e-6 * std::abs(num)) << "ModS " << mods << " T" << i + 1;
      ++j;
    }
  }
}

}  // namespace
}  // namespace rivano
