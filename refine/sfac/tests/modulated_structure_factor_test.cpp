/*
 * Checks the structure factor of a phase with displacement waves: how many average cells a
 * supercell needs to hold whole periods, the sum over that supercell, and the derivatives by atom
 * slot. Modulated() builds the small model that the later tests share, and each test changes its
 * own copy. The sum is held against an explicit supercell passed to Calc_Strf_Nuclear and against
 * stored literals, the derivatives against central differences of fc2. Reflections are indexed on
 * the average cell, so satellites have fractional indices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/sfac/form_factors.h"
#include "refine/sfac/modulated_structure_factor.h"

namespace rivano {
namespace {

using cd = std::complex<double>;

TEST(ModulatedStructure, SupercellMultipliers) {
  // The multipliers come per axis as the least common multiple of the denominators over the
  // vectors in use: 1/4 and 1/6 along a give 12. A component need not be an exact fraction, as
  // 0.3334 counts as 1/3. With the -k vectors added, the second half of the list is left out, so
  // 1/2 and 1/4 give 2 and not 4.
  struct Case {
    std::vector<std::array<double, 3>> k;
    std::vector<int> magnetic;
    bool minus;
    std::array<int, 3> n;
  } cases[] = {
      {{{0.5, 0, 1.0 / 3}}, {}, false, {2, 1, 3}},
      {{{1, 0, -2}}, {}, false, {1, 1, 1}},
      {{{0.5, 0.5, 0}}, {1}, false, {1, 1, 1}},             // a magnetic vector adds nothing
      {{{0.25, 0, 0}, {1.0 / 6, 0, 0}}, {}, false, {12, 1, 1}},
      {{{1.0 / 3, 0, 0}, {2.0 / 3, 0, 0}}, {}, false, {3, 1, 1}},
      {{{0.3334, -0.5, 0}}, {}, false, {3, 2, 1}},
      {{{0.5, 0, 0}, {0.25, 0, 0}}, {}, true, {2, 1, 1}},    // second half: the -k vectors
      {{{1.5, 0, 2.25}}, {}, false, {2, 1, 4}},              // components above 1: modulo 1
  };
  for (const Case& c : cases) {
    Strf_Modulated_Phase ph;
    ph.Kvectors = c.k;
    ph.Kvec_Magnetic = c.magnetic;
    ph.Minus_K_Added = c.minus;
    const Supercell s = Calc_Supercell_Multipliers(ph);
    ASSERT_TRUE(s.Ok) << s.Message;
    EXPECT_EQ(s.N[0], c.n[0]);
    EXPECT_EQ(s.N[1], c.n[1]);
    EXPECT_EQ(s.N[2], c.n[2]);
  }
  // A supercell beyond the bound (or a vector with no value) is refused, not summed.
  Strf_Modulated_Phase big;
  // The components lie near 1/997 and 1/991, so a cell holding whole periods along both axes would
  // have nearly a million average cells.
  big.Kvectors = {{0.001003, 0.001009, 0.0}};
  const Supercell s = Calc_Supercell_Multipliers(big);
  EXPECT_FALSE(s.Ok);
  EXPECT_FALSE(s.Message.empty());
  big.Kvectors = {{std::nan(""), 0, 0}};
  EXPECT_FALSE(Calc_Supercell_Multipliers(big).Ok);
  // One atom and one operator make sure that the zero intensity below comes from the refusal and
  // not from empty lists.
  big.Base.Atoms.resize(1);
  big.Base.Ops.resize(1);
  // The phase then scatters nothing, and the refusal is announced once, not per reflection.
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  EXPECT_EQ(Calc_Strf_Modulated(big, {1, 0, 0}, 0.1, 0, 0, {}).F.fc2, 0.0);
  EXPECT_EQ(Calc_Strf_Modulated(big, {2, 0, 0}, 0.2, 0, 0, {}).F.fc2, 0.0);
  // The sink is a local object, so it is unhooked before the assertion below, which leaves the
  // test early when it fails.
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_NE(sink.lines[0].find("not commensurate"), std::string::npos) << sink.lines[0];
}

// Two operators (1 and a twofold axis along b) with one displacement-matrix set, two
// atoms with waves on the vector (1/2, 0, 1/3) and an atom without waves.
Strf_Modulated_Phase Modulated() {
  Strf_Modulated_Phase m;
  Strf_Phase& ph = m.Base;
  ph.Ops.resize(2);
  ph.Ops[1].R = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  ph.Ops[1].t = {0, 0.5, 0};
  Strf_Species a, b;
  a.Dfp = 5.2;
  b.Dfp = 3.1;
  b.Dfpp = 0.4;
  ph.Species = {a, b};
  m.Cell = {4.1, 5.3, 6.2};
  m.Kvectors = {{0.5, 0, 1.0 / 3}};
  // Code and phase have one entry per operator within the set; the second operator has another
  // code and a phase of 0.1, so the two images of an atom are displaced differently.
  m.Displacement_Code = {{1, 3}};
  m.Displacement_Phase = {{0.0, 0.1}};
  const double pos[3][3] = {{0.12, 0.21, 0.33}, {0.57, 0.08, 0.74}, {0.31, 0.66, 0.45}};
  for (int j = 0; j < 3; ++j) {
    Strf_Atom at;
    at.Species = j == 1 ? 2 : 1;
    at.N_t = 2;
    for (int k = 0; k < 3; ++k) at.Slot[static_cast<std::size_t>(k)] = pos[j][k];
    at.Slot[3] = 0.3 + 0.1 * j;
    at.Slot[4] = 1 - 0.2 * j;
    at.Slot[12] = 0.004;
    at.Slot[13] = 0.003;
    at.Slot[14] = 0.002;
    at.Slot[16] = 0.0005;
    ph.Atoms.push_back(at);
    Modulation_Waves w;
    if (j < 2) {
      w.N_Waves = j == 0 ? 2 : 1;
      w.Kvec = {1, 1};
      w.Set = {1, 1};
    }
    // An entry goes in for the third atom too, with no waves set, because Waves runs parallel to
    // the atom list.
    m.Waves.push_back(w);
  }
  auto& s0 = ph.Atoms[0].Slot;
  // A wave takes seven consecutive slots from index 18 on. The two waves of the first atom fill
  // indices 18 to 31, the single wave of the second fills 18 to 24.
  const double wave0[14] = {0.12, -0.05, 0.08, 0.03, 0.1, -0.06, 0.15, 0.02, 0.04, -0.03, 0.05, 0.0, 0.07, -0.2};
  for (int i = 0; i < 14; ++i) s0[static_cast<std::size_t>(18 + i)] = wave0[i];
  auto& s1 = ph.Atoms[1].Slot;
  const double wave1[7] = {-0.08, 0.06, 0.1, 0.05, -0.04, 0.02, 0.33};
  for (int i = 0; i < 7; ++i) s1[static_cast<std::size_t>(18 + i)] = wave1[i];
  return m;
}

TEST(ModulatedStructure, EqualsTheExplicitSupercell) {
  Strf_Modulated_Phase m = Modulated();
  // The anisotropic terms refer to the indices of the average cell and turn with the operator. The
  // supercell below has one operator and larger indices, so copied terms would mean something else
  // there; they are cleared in both models.
  for (auto& a : m.Base.Atoms) std::fill(a.Slot.begin() + 12, a.Slot.begin() + 18, 0.0);
  m.Base.Derivatives = false;
  // The supercell structure: every atom image of every cell, one operator, positions in
  // supercell fractions.
  Strf_Phase sup;
  sup.Ops.resize(1);
  sup.Species = m.Base.Species;
  const int N[3] = {2, 1, 3};
  for (std::size_t j = 0; j < m.Base.Atoms.size(); ++j)
    for (int s = 0; s < 2; ++s)
      for (int t1 = 0; t1 < N[0]; ++t1)
        for (int t2 = 0; t2 < N[1]; ++t2)
          for (int t3 = 0; t3 < N[2]; ++t3) {
            const Strf_Atom& at = m.Base.Atoms[j];
            const auto& o = m.Base.Ops[static_cast<std::size_t>(s)];
            // The displacement belongs to one atom, operator and cell, and is in fractions of the
            // average cell. It is added after the operator has acted, together with the cell's
            // translation.
            const std::array<double, 3> u = Calc_Modulated_Displacement(m, static_cast<int>(j), s, {t1, t2, t3});
            Strf_Atom img = at;
            const int t[3] = {t1, t2, t3};
            for (int i = 0; i < 3; ++i) {
              double x = o.t[i] + t[i] + u[i];
              for (int c = 0; c < 3; ++c) x += o.R[i][c] * at.Slot[static_cast<std::size_t>(c)];
              // Dividing the position by N and multiplying the index by N leaves the phase h.x as
              // it was. Index 1.5 along a becomes 3 and 1 + 1/3 along c becomes 4, so the
              // satellite is an ordinary reflection of the supercell.
              img.Slot[static_cast<std::size_t>(i)] = x / N[i];
            }
            sup.Atoms.push_back(img);
          }
  sup.Derivatives = false;
  // The first reflection is (1,2,1) + k, the second a main reflection, the third (0,1,1) - k.
  for (const auto& h : {std::array<double, 3>{1.5, 2, 1 + 1.0 / 3}, std::array<double, 3>{1, 1, 2},
                        std::array<double, 3>{-0.5, 1, 2.0 / 3}}) {
    const double ss = 0.08;
    const Modulated_Result r = Calc_Strf_Modulated(m, h, ss, 0, 0, {});
    const Strf_Result e = Calc_Strf_Nuclear(sup, {h[0] * N[0], h[1] * N[1], h[2] * N[2]}, ss, 0, 0, {});
    // The supercell has 2 x 1 x 3 = 6 average cells and the modulated sum is per average cell,
    // hence 6 for the amplitude and 36 for the intensity.
    EXPECT_NEAR(r.F.A, e.A / 6, 1e-10);
    EXPECT_NEAR(r.F.B, e.B / 6, 1e-10);
    EXPECT_NEAR(r.F.fc2, e.fc2 / 36, 1e-9);
  }
  // Without amplitudes: main reflections as for independent atoms, satellites zero.
  for (auto& a : m.Base.Atoms) std::fill(a.Slot.begin() + 18, a.Slot.begin() + 60, 0.0);
  EXPECT_NEAR(Calc_Strf_Modulated(m, {1, 1, 2}, 0.08, 0, 0, {}).F.fc2,
              Calc_Strf_Nuclear(m.Base, {1, 1, 2}, 0.08, 0, 0, {}).fc2, 1e-9);
  EXPECT_NEAR(Calc_Strf_Modulated(m, {1.5, 1, 2 + 1.0 / 3}, 0.08, 0, 0, {}).F.fc2, 0.0, 1e-12);
}

// The same modulated model against values computed independently for its explicit
// supercell (every displaced atom image in P 1 on the 2 x 1 x 3 cell, constant amplitudes
// with f'' on the second species), per average cell, kept as literals.
TEST(ModulatedStructure, MatchesIndependentSupercellValues) {
  Strf_Modulated_Phase m = Modulated();
  for (auto& a : m.Base.Atoms) std::fill(a.Slot.begin() + 12, a.Slot.begin() + 18, 0.0);
  m.Base.Derivatives = false;
  struct Reference {
    std::array<double, 3> h;
    double ss, A, B;
  };
  // The first two rows are h and -h. With f'' on the second species they are not conjugates (B is
  // 1.6427 against -1.5172), so a wrong sign of f'' shows up here.
  const Reference refs[] = {
      {{1.5, 2, 1.3333333333333333}, 0.0806241127592, 0.9292228543, 1.642708812},
      {{-1.5, -2, -1.3333333333333333}, 0.0806241127592, 0.9262801868, -1.517166342},
      {{1, 1, 2}, 0.0497866324988, 13.56303303, -4.325622577},
      {{-0.5, 1, 0.6666666666666666}, 0.0155084969584, 0.03005268777, -0.5014953143},
  };
  for (const Reference& r : refs) {
    // The phase factor's 2 pi = 6.2831855 is good to a few parts in 10^8.
    const Modulated_Result res = Calc_Strf_Modulated(m, r.h, r.ss, 0, 0, {});
    // Relative to |F| but not below 1e-5: the third row has |F| = 14.24 and a tolerance of 1.4e-4,
    // the last one 0.50 and 1e-5.
    const double tol = 1e-5 * std::max(1.0, std::hypot(r.A, r.B));
    EXPECT_NEAR(res.F.A, r.A, tol) << r.h[0] << " " << r.h[1] << " " << r.h[2];
    EXPECT_NEAR(res.F.B, r.B, tol) << r.h[0] << " " << r.h[1] << " " << r.h[2];
  }
}

// One setting of the derivative test. The name ends up in the name of the generated test, so it
// may hold letters, digits and underscores but no spaces.
struct Mod_Case {
  std::string name;
  int cen, irf;
  bool object = false;
};

class ModulatedDerivatives : public ::testing::TestWithParam<Mod_Case> {};

TEST_P(ModulatedDerivatives, AgreeWithCentralDifferences) {
  const Mod_Case& c = GetParam();
  Strf_Modulated_Phase m = Modulated();
  m.Base.Cen = c.cen;
  m.Base.Irf = c.irf;
  m.Base.Atoms[2].Slot[4] = 0.0;   // zero occupancy keeps its derivative
  if (c.object) {
    // The third atom an ellipsoid (no waves): its shape slots through the form factor.
    Strf_Atom& e = m.Base.Atoms[2];
    // A negative species sends the atom to the form factor of the phase. The occupancy set to zero
    // above is raised again, as the shape derivatives scale with it and would otherwise vanish.
    e.Species = -1;
    e.Slot[4] = 0.8;
    const double shape[13] = {1.0, 1.6, 2.1, 1.3, 0, 0, 0, 0.4, 1.1, -0.7, 0.9, -0.3, 0.5};
    for (int i = 0; i < 13; ++i) e.Slot[static_cast<std::size_t>(18 + i)] = shape[i];
    Strf_Form_Factors model;
    model.Atoms = {{"", 0, 0}, {"", 0, 0}, {"ELLI", 1, 0}};
    m.Base.Form_Factor = Make_Form_Factor(m.Base, model);
  }
  const std::array<double, 3> h{1.5, 2, 1 + 1.0 / 3};
  const double ss = 0.09, A0 = 1.2, B0 = -0.7;
  std::vector<double> d(m.Base.Atoms.size() * Atom_Slots);
  const Modulated_Result r = Calc_Strf_Modulated(m, h, ss, A0, B0, d);
  // For a nearly extinct reflection the derivatives would be close to zero too, and the comparison
  // would pass without testing much.
  ASSERT_GT(r.F.fc2, 1e-4);
  // Slots are counted from 1 here, as in the failure message; sp turns them into array indices.
  std::vector<int> slots{1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
  for (int p = 19; p <= 32; ++p) slots.push_back(p);
  if (c.object) slots.insert(slots.end(), {26, 27, 28, 29, 30, 31});
  for (std::size_t j = 0; j < m.Base.Atoms.size(); ++j)
    for (int p : slots) {
      const auto sp = static_cast<std::size_t>(p - 1);
      const double x = m.Base.Atoms[j].Slot[sp], st = 1e-6;
      // Puts the old value back after each evaluation, so a slot is varied with the others at
      // their model values. The empty derivative argument asks for the value alone.
      auto at = [&](double v) {
        const double keep = m.Base.Atoms[j].Slot[sp];
        m.Base.Atoms[j].Slot[sp] = v;   // in place: the form factor reads this phase's slots
        const double f = Calc_Strf_Modulated(m, h, ss, A0, B0, {}).F.fc2;
        m.Base.Atoms[j].Slot[sp] = keep;
        return f;
      };
      const double num = (at(x + st) - at(x - st)) / (2 * st);
      EXPECT_NEAR(d[j * Atom_Slots + sp], num, 1e-6 * std::max(1.0, std::abs(num))) << "atom " << j + 1 << " slot " << p;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModulatedDerivatives,
                         ::testing::Values(Mod_Case{"acentric", 1, 0}, Mod_Case{"centric_partner", 2, 0},
                                           Mod_Case{"single_crystal", 1, 4}, Mod_Case{"fixed_part", 1, 3},
                                           Mod_Case{"object_atom", 1, 0, true}),
                         [](const ::testing::TestParamInfo<Mod_Case>& i) { return i.param.name; });

}  // namespace
}  // namespace rivano
