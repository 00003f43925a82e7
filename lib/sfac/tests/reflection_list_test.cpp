// The tables of a reflection list: set-up and its readiness, scattering factors per
// radiation, the sums and their partial updates, threads.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/sfac/phase_kernels.h"
#include "lib/sfac/single_reflection.h"
#include "lib/sfac/structure_factors.h"
#include "lib/sfac/tests/sfac_test_support.h"

namespace gemlat {
namespace {

using testing::Atoms;
using testing::Group;
using testing::Reflections;

Atom_List_Type Rutile() {
  return Atoms({{"Ti", "Ti", "Ti", {0, 0, 0}, 0.125f, 0.42f}, {"O", "O", "O", {0.3048f, 0.3048f, 0}, 0.25f, 0.55f}});
}
Reflection_List_Type Rutile_Refs(int n) {
  std::vector<testing::Ref_Case> c;
  const int hkl[][3] = {{1, 1, 0}, {1, 0, 1}, {2, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 1, 0}, {0, 0, 2}, {2, 2, 0}};
  for (int i = 0; i < n; ++i) {
    const auto& h = hkl[i % 8];
    const float s = 0.5f * std::sqrt((h[0] * h[0] + h[1] * h[1]) / (4.5937f * 4.5937f) + h[2] * h[2] / (2.9587f * 2.9587f));
    c.push_back({h[0], h[1], h[2], s, 0, 0});
  }
  return Reflections(c);
}

// A group given as a fixed list of all its operators (the FIX form of Set_SpaceGroup, as a
// job file's Symm lines give it: the centre and the centring copies among the list) is
// summed once: the list and the single-reflection sums give the amplitudes of its symbol.
// The centre and the centring counted again gave 2 F for P 42/m n m and 4 F for I 4/m m m.
TEST(ReflectionTables, AFixedListOfAllTheOperatorsIsSummedOnce) {
  const Atom_List_Type atoms = Rutile();
  for (const char* symbol : {"P 42/m n m", "I 4/m m m"}) {
    SCOPED_TRACE(symbol);
    const Space_Group_Type g = Group(symbol);
    std::vector<std::string> texts(g.Operator_Texts.begin(), g.Operator_Texts.begin() + g.Multiplicity);
    Space_Group_Type fixed;
    Set_SpaceGroup(" ", fixed, texts, static_cast<int>(texts.size()), "FIX");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Message;
    ASSERT_EQ(fixed.Multiplicity, g.Multiplicity);
    Reflection_List_Type by_symbol = Rutile_Refs(8), by_list = Rutile_Refs(8);
    Calc_Structure_Factors_Reflist(atoms, g, by_symbol, "XRA", 1.54f);
    Calc_Structure_Factors_Reflist(atoms, fixed, by_list, "XRA", 1.54f);
    Setup_Structure_Factor_Tables(atoms, "XRA", 1.54f);
    for (std::size_t k = 0; k < 8; ++k) {
      const Reflection_Type& r = by_symbol.Reflections[k];
      // The sums by the symbol stand for the centring by a factor: a reflection the lattice
      // forbids (1 1 1 of I) is none of the list's.
      if (g.Num_Lattice > 1 && (r.Hkl[0] + r.Hkl[1] + r.Hkl[2]) % 2 != 0) continue;
      EXPECT_NEAR(by_list.Reflections[k].Fc, r.Fc, 1e-4f * std::max(1.0f, r.Fc)) << k;
      float f2s = 0, f2l = 0;
      Calc_Structure_Factor_Hkl("P", "X", r.Hkl, r.SinTh_Lda * r.SinTh_Lda, atoms, g, f2s);
      Calc_Structure_Factor_Hkl("P", "X", r.Hkl, r.SinTh_Lda * r.SinTh_Lda, atoms, fixed, f2l);
      EXPECT_NEAR(f2l, f2s, 1e-4f * std::max(1.0f, f2s)) << k;
    }
  }
}

// A failed set-up, or a list of other sizes, never leaves the sums on tables made for
// something else.
TEST(ReflectionTables, ReadinessFollowsTheLastSetUp) {
  const Space_Group_Type g = Group("P 42/m n m");
  Atom_List_Type atoms = Rutile();
  Reflection_List_Type refs = Rutile_Refs(3);
  Setup_Reflection_SF_Tables(refs, atoms, g);
  ASSERT_FALSE(SF_Error);
  EXPECT_TRUE(SF_Tables_Ready);
  EXPECT_EQ(SF_Table_Sizes, (std::array<int, 3>{2, 3, g.Num_Reduced_Ops}));

  // A species without data: the set-up fails and the tables are not ready.
  Atom_List_Type bad = atoms;
  bad.Atoms[1].Sfac_Symbol = "Fe3+";
  Setup_Reflection_SF_Tables(refs, bad, g);
  EXPECT_TRUE(SF_Error);
  EXPECT_EQ(SF_Error_Message, "The Species fe3+ was not found");
  EXPECT_FALSE(SF_Tables_Ready);
  // The driver sets up again for the good list by itself.
  Calc_Structure_Factors_Reflist(atoms, g, refs);
  EXPECT_FALSE(SF_Error);
  EXPECT_TRUE(SF_Tables_Ready);
  const float f110 = refs.Reflections[0].Fc;
  EXPECT_NEAR(f110, 37.544555f, 2e-3f);

  // A longer list after a set-up for three reflections: the driver sets up for it.
  Reflection_List_Type longer = Rutile_Refs(8);
  Calc_Structure_Factors_Reflist(atoms, g, longer);
  EXPECT_EQ(SF_Table_Sizes[1], 8);
  EXPECT_EQ(AF0.n2, 8);
  EXPECT_EQ(longer.Reflections[0].Fc, f110);
  EXPECT_NEAR(longer.Reflections[6].Fc, 36.935869f, 2e-3f);

  // The single-reflection set-up never makes the list tables ready.
  Setup_Reflection_SF_Tables(refs, bad, g);
  Setup_Structure_Factor_Tables(atoms);
  EXPECT_FALSE(SF_Tables_Ready);

  // Empty lists: tables of extent zero, no error.
  Reflection_List_Type none;
  Atom_List_Type no_atoms;
  Setup_Reflection_SF_Tables(none, no_atoms, g);
  EXPECT_FALSE(SF_Error);
  EXPECT_EQ(AF0.v.size(), 0u);
  Reflection_List_Type two = Rutile_Refs(2);
  Calc_Structure_Factors_Reflist(no_atoms, g, two);
  EXPECT_EQ(two.Reflections[0].Fc, 0.0f);
  EXPECT_EQ(two.Reflections[0].Phase, 0.0f);
}

TEST(ReflectionTables, SetUpModes) {
  const Space_Group_Type g = Group("P 42/m n m");
  const Atom_List_Type atoms = Rutile();
  // " nuc" is the neutron mode; "neutron" (NEU) allocates and builds nothing.
  Setup_Structure_Factor_Tables(atoms, " nuc");
  EXPECT_NEAR(AFP[0], -0.3438f, 1e-6f);
  EXPECT_NEAR(AFP[1], 0.5803f, 1e-6f);
  Setup_Structure_Factor_Tables(atoms, "neutron");
  EXPECT_EQ(AFP, std::vector<float>(2, 0.0f));
  EXPECT_FALSE(SF_Error);
  // The list set-up takes NEU as neutrons; the driver knows only NUC.
  Reflection_List_Type refs = Rutile_Refs(2);
  Setup_Reflection_SF_Tables(refs, atoms, g, "NEU");
  EXPECT_NEAR(AFP[0], 2 * -0.3438f, 1e-6f) << "centrosymmetric at the origin: twice";
  refs.Reflections[0].Fc = -1;
  Calc_Structure_Factors_Reflist(atoms, g, refs, "NEU");
  EXPECT_EQ(refs.Reflections[0].Fc, -1.0f) << "no structure factors for NEU";
  // "xra" in lower case builds X-ray tables but writes no structure factors.
  Setup_Reflection_SF_Tables(refs, atoms, g, "xra");
  EXPECT_GT(AF0(1, 1), 10.0f);
  Calc_Structure_Factors_Reflist(atoms, g, refs, "xra");
  EXPECT_EQ(refs.Reflections[0].Fc, -1.0f);
  // A centrosymmetric group: no sine sums, phases 0 or 180.
  Calc_Structure_Factors_Reflist(atoms, g, refs, "XRA");
  for (float b : Bj.v) EXPECT_EQ(b, 0.0f);
  for (const auto& r : refs.Reflections) EXPECT_TRUE(r.Phase == 0.0f || r.Phase == 180.0f) << r.Phase;
}

TEST(ReflectionTables, SpeciesAnodesAndCentringFactors) {
  // FE+3 and Fe+3 are one species (the key is in lower case).
  const Atom_List_Type fe = Atoms({{"Fe1", "Fe", "FE+3", {0.1f, 0.2f, 0.3f}, 1.0f, 0.3f},
                                   {"Fe2", "Fe", "Fe+3", {0.3f, 0.1f, 0.2f}, 1.0f, 0.3f},
                                   {"O1", "O", "O-2", {0.2f, 0.3f, 0.1f}, 1.0f, 0.3f},
                                   {"O2", "O", "O", {0.4f, 0.3f, 0.1f}, 1.0f, 0.3f}});
  Setup_Structure_Factor_Tables(fe, "XRA", 0.71f);
  ASSERT_FALSE(SF_Error) << SF_Error_Message;
  EXPECT_EQ(Num_Species, 3);
  EXPECT_EQ(Atom_Species_Index, (std::vector<int>{1, 1, 2, 3}));
  // O-2 and O: two species of one element, both with oxygen's terms at Mo.
  EXPECT_EQ(AFP[2], AFP[3]);
  EXPECT_EQ(AFPP[2], 0.006f);
  Setup_Structure_Factor_Tables(fe, "XRA");
  for (float v : AFP) EXPECT_EQ(v, 0.0f);

  struct Line_Case {
    float lambda;
    int line;
  } lines[] = {{1.5406f, 2}, {1.7f, 2}, {0.71f, 3}, {2.29f, 0}, {0.5f, 4},
               {(2.28988f + 1.93631f) / 2, 0}, {5000.0f, -1}};
  for (const Line_Case& c : lines) EXPECT_EQ(Nearest_Anode_Line(c.lambda), c.line) << c.lambda;

  // I 4/m m m: X-rays f0 + f' and f'' four times, electrons without f'', neutrons four
  // times the length.
  const Space_Group_Type i4 = Group("I 4/m m m");
  const Space_Group_Type p1 = Group("P 1");
  const Atom_List_Type one = Atoms({{"Fe", "Fe", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f, 0.3f}});
  Reflection_List_Type r = Reflections({{1, 0, 1, 0.15f, 0, 0}});
  for (const char* mode : {"XRA", "ELE", "NUC"}) {
    Setup_Reflection_SF_Tables(r, one, p1, mode, 1.54f);
    const float af0 = AF0(1, 1), afp = AFP[0], afpp = AFPP[0];
    Setup_Reflection_SF_Tables(r, one, i4, mode, 1.54f);
    SCOPED_TRACE(mode);
    EXPECT_FLOAT_EQ(AF0(1, 1), 4 * af0);
    if (mode[0] == 'N') {
      EXPECT_FLOAT_EQ(AFP[0], 4 * afp);
    } else {
      EXPECT_FLOAT_EQ(AFP[0], afp);
    }
    EXPECT_FLOAT_EQ(AFPP[0], mode[0] == 'X' ? 4 * afpp : 0.0f);
  }
  // An element without a length stops the neutron table with its message.
  const Atom_List_Type unknown = Atoms({{"X", "Xx", "Xx", {0, 0, 0}, 1, 0}});
  Setup_Structure_Factor_Tables(unknown, "NUC");
  EXPECT_TRUE(SF_Error);
  EXPECT_EQ(SF_Error_Message, "The Fermi Length of Species XX   was not found");
}

// A structure of 40 atoms in P 21 21 21 with anisotropic atoms.
Atom_List_Type Random_Atoms(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const char* el[] = {"Fe", "O", "Si", "Na"};
  Atom_List_Type a;
  a.Allocated = true;
  for (int j = 0; j < n; ++j) {
    Atom_Type t = testing::Make_Atom({"A", el[j % 4], el[j % 4], {u(rng), u(rng), u(rng)}, 0.5f + 0.5f * u(rng), u(rng)});
    if (j % 3 == 0) {
      t.Th_Type = "aniso";
      t.U = {0.003f * u(rng), 0.004f * u(rng), 0.005f * u(rng), 0.0005f * u(rng), 0.0f, -0.0004f * u(rng)};
    }
    a.Atoms.push_back(t);
  }
  a.N_Atoms = n;
  return a;
}

Reflection_List_Type Many_Refs() {
  std::vector<testing::Ref_Case> c;
  for (int h = 0; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l)
        if (h || k || l) c.push_back({h, k, l, 0.5f * std::sqrt(h * h / 100.0f + k * k / 121.0f + l * l / 144.0f), 0, 0});
  return Reflections(c);
}

TEST(ReflectionTables, UpdatesEqualAFullCalculation) {
  const Space_Group_Type g = Group("P 21 21 21");
  Atom_List_Type atoms = Random_Atoms(12, 7);
  Reflection_List_Type refs = Many_Refs();
  Setup_Reflection_SF_Tables(refs, atoms, g, "XRA", 1.54f);
  Calc_Structure_Factors_Reflist(atoms, g, refs, "XRA", 1.54f);
  // Move an anisotropic atom and change the occupancy and B of another.
  atoms.Atoms[3].X = {0.31f, 0.72f, 0.05f};
  atoms.Atoms[3].U[1] = 0.006f;
  atoms.Atoms[4].Occ = 0.3f;
  atoms.Atoms[4].Biso = 1.7f;
  Reflection_List_Type updated = refs;
  Update_Structure_Factors(updated, atoms, g, {4}, 1, " co");
  Update_Structure_Factors(updated, atoms, g, {5}, 1, "thermal");
  Reflection_List_Type full = refs;
  Calc_Structure_Factors_Reflist(atoms, g, full, "XRA", 1.54f);
  for (std::size_t i = 0; i < full.Reflections.size(); ++i) {
    EXPECT_EQ(updated.Reflections[i].F_Real, full.Reflections[i].F_Real) << i;
    EXPECT_EQ(updated.Reflections[i].F_Imag, full.Reflections[i].F_Imag) << i;
  }
  // "XY" changes no table but sums; "xra" and "XRAYS" sum nothing.
  Reflection_List_Type again = full;
  for (auto& r : again.Reflections) r.Fc = -1;
  Update_Structure_Factors(again, atoms, g, {1}, 1, "XY", std::string_view("xra"));
  Update_Structure_Factors(again, atoms, g, {1}, 1, "XY", std::string_view("XRAYS"));
  EXPECT_EQ(again.Reflections[0].Fc, -1.0f);
  Update_Structure_Factors(again, atoms, g, {1}, 1, "XY");
  EXPECT_EQ(again.Reflections[0].Fc, full.Reflections[0].Fc);
  // An atom number outside the list is skipped.
  Update_Structure_Factors(again, atoms, g, {0, 99}, 2);
  EXPECT_EQ(again.Reflections[5].Fc, full.Reflections[5].Fc);
}

TEST(ReflectionTables, ThreadsGiveTheBitsOfOneThread) {
  const Space_Group_Type g = Group("P 21 21 21");
  const Atom_List_Type atoms = Random_Atoms(30, 11);
  for (const char* mode : {"XRA", "ELE", "NUC"}) {
    Reflection_List_Type one = Many_Refs(), four = Many_Refs();
    Set_SF_Threads(1);
    Setup_Reflection_SF_Tables(one, atoms, g, mode, 1.54f);
    Calc_Structure_Factors_Reflist(atoms, g, one, mode, 1.54f);
    Set_SF_Threads(4);
    Setup_Reflection_SF_Tables(four, atoms, g, mode, 1.54f);
    Calc_Structure_Factors_Reflist(atoms, g, four, mode, 1.54f);
    Set_SF_Threads(1);
    for (std::size_t i = 0; i < one.Reflections.size(); ++i) {
      const Reflection_Type &a = one.Reflections[i], &b = four.Reflections[i];
      ASSERT_TRUE(a.F_Real == b.F_Real && a.F_Imag == b.F_Imag && a.Fc == b.Fc && a.Phase == b.Phase)
          << mode << " " << i;
    }
  }
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// The phase kernel runs over every atom before the phases beyond its range are taken
// again: for those (huge, infinite, not a number, as an atom far outside its cell gives)
// it must compute without a fault, and the second pass gives the library's values.
TEST(PhaseKernels, PhasesBeyondTheRangeAreTakenAgain) {
  for (const float phi : {3.0e5f, -6.87195e10f, 1.0e30f, INFINITY, -INFINITY, NAN}) {
    SCOPED_TRACE(phi);
    float s = 0, c = 0;
    sfac_kernels::Sin_Cos(phi, s, c);
    EXPECT_TRUE(sfac_kernels::Outside(phi));
    sfac_kernels::Sin_Cos_Any(phi, s, c);
    const float ls = std::sin(phi), lc = std::cos(phi);
    EXPECT_TRUE(s == ls || (std::isnan(s) && std::isnan(ls)));
    EXPECT_TRUE(c == lc || (std::isnan(c) && std::isnan(lc)));
  }
  // inside the range the kernel stands
  float s = 0, c = 0;
  sfac_kernels::Sin_Cos(12345.678f, s, c);
  EXPECT_NEAR(s, std::sin(static_cast<double>(12345.678f)), 1e-6);
  EXPECT_NEAR(c, std::cos(static_cast<double>(12345.678f)), 1e-6);
}

}  // namespace
}  // namespace gemlat
