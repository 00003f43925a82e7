#include "refine/export/p1_magnetic_cif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/model/atom_sites.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

using export_test::After;

// P -1 with the inversion carrying time reversal, one magnetic atom with a moment along a
// and k = (1/2, 0, 0): the magnetic cell is (2a, b, c).
class P1_Mcif_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    auto& ph = Ph(1);
    ph.Phase_Name = "Fe antiferro";
    ph.Space_Group_Symbol = "P -1";
    ph.Jbt = 1;
    ph.Isy = 0;
    ph.Nat = 1;
    ph.Nvk = 1;
    ph.Propagation_Vectors = {{0.5f, 0.0f, 0.0f}};
    Set_Cell(1, {3.0f, 4.0f, 5.0f, 90.0f, 90.0f, 90.0f});
    auto& sy = Symmetry_Of(1);
    sy.Cen = 2;
    Phase_Operator id;
    id.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    sy.Ops = {id};
    sy.Time_Reversal[0] = 1;
    sy.Time_Reversal[1] = -1;
    Set_Atom(1, "Fe", "MFE3", {0.1f, 0.2f, 0.3f}, "", 1);
    P(1, 6) = 2.0f;
    ph.Space_Group.Multiplicity = 2;
    Atom_Site_Data().Mult[0] = 2;
  }
};

TEST_F(P1_Mcif_Test, MultipliersOfThePropagationVectors) {
  struct Case {
    std::vector<std::array<float, 3>> k;
    char minus;
    std::array<int, 3> m;
    bool ok;
  };
  const Case cases[] = {
      {{}, 'N', {1, 1, 1}, true},
      {{{0.5f, 0.0f, 0.5f}}, 'N', {2, 1, 2}, true},
      {{{0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f / 3.0f}}, 'N', {2, 1, 3}, true},
      {{{0.25f, 0.0f, 0.0f}, {-0.25f, 0.0f, 0.0f}}, 'Y', {4, 1, 1}, true},   // -k given: the first half
      {{{0.125f, 1.0f / 7.0f, 0.0f}}, 'N', {8, 7, 1}, true},
      {{{0.1234f, 0.0f, 0.0f}}, 'N', {1, 1, 1}, false},
  };
  // Whatever tolerance an earlier routine left, the test is the same and the tolerance stays.
  gemlat::Set_Math_Tolerance(0.001f);
  for (const Case& c : cases) {
    Ph().Propagation_Vectors = c.k;
    Ph().Nvk = static_cast<int>(c.k.size());
    Ph().Minus_K = c.minus;
    const P1_Cell cell = P1_Magnetic_Cell(1);
    EXPECT_EQ(cell.Commensurate, c.ok) << c.k.size();
    if (c.ok) {
      EXPECT_EQ(cell.M, c.m) << c.k.size();
    }
  }
  EXPECT_FLOAT_EQ(gemlat::Math_Tolerance, 0.001f);
  gemlat::Set_Math_Tolerance_Default();
}

TEST_F(P1_Mcif_Test, TranslationsOfACentredCell) {
  const auto t = P1_Translations('C', {2, 1, 1});
  const std::vector<std::array<float, 3>> expect = {{0, 0, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}, {1.5f, 0.5f, 0}};
  EXPECT_EQ(t, expect);
  EXPECT_EQ(P1_Translations('F', {2, 2, 2}).size(), 32u);
  // 8 x 8 x 8 cells of an F lattice: far beyond the old 900 translations, all kept.
  EXPECT_EQ(P1_Translations('F', {8, 8, 8}).size(), 2048u);
}

// Read back while the writer was built: gemmi 0.5.7 and pymatgen's CifParser find the four
// Fe with moments (2,0,0), (-2,0,0), (-2,0,0), (2,0,0); spglib finds for these positions and
// moments in the (6, 4, 5) cell the magnetic group of UNI number 7 (type IV: the
// anti-translation a/2 with the time-reversed inversion), 4 operations.
TEST_F(P1_Mcif_Test, AtomsAndMomentsOfTheMagneticCell) {
  Pcr_Context().Code = "my job";
  Write_P1_Mcif(1, 0);
  ASSERT_TRUE(std::filesystem::exists("myjob1.mcif"));
  auto l = Lines_Of("myjob1.mcif");
  ASSERT_GT(l.size(), 40u);
  EXPECT_EQ(l[6], "# MagCIF file for: Fe antiferro");
  EXPECT_EQ(l[7].rfind("#   Date: ", 0), 0u);
  EXPECT_NE(std::find(l.begin(), l.end(), "_parent_space_group.name_H-M  \"P -1\""), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_cell_length_a    6.00000"), l.end());
  EXPECT_EQ(After(l, "_magnetic_propagation_vector_kxkykz", 1), std::vector<std::string>{"Kv_1  '1/2,0,0'"});
  // The atom, its inverted partner (moment reversed by the time-reversed inversion), then
  // the copies one cell along a (phase pi), all in the doubled cell.
  EXPECT_EQ(After(l, "_atom_site_occupancy", 4),
            (std::vector<std::string>{"Fe_1      Fe         0.05000       0.20000       0.30000  1.0000",
                                      "Fe_2      Fe         0.95000       0.80000       0.70000  1.0000",
                                      "Fe_3      Fe         0.55000       0.20000       0.30000  1.0000",
                                      "Fe_4      Fe         0.45000       0.80000       0.70000  1.0000"}));
  EXPECT_EQ(After(l, "_atom_site_moment.crystalaxis_z", 5),
            (std::vector<std::string>{"Fe_1           2.00000       0.00000       0.00000",
                                      "Fe_2          -2.00000      -0.00000      -0.00000",
                                      "Fe_3          -2.00000      -0.00000      -0.00000",
                                      "Fe_4           2.00000       0.00000       0.00000", ""}));
}

// Every image of an atom keeps its chemical occupancy: a half occupied Fe (0.5 of a general
// site of P -1) is half occupied in every cell, not written full.
TEST_F(P1_Mcif_Test, ImagesKeepTheChemicalOccupancy) {
  P(1, 5) = 0.5f;
  const auto rows = After(P1_Mcif_Lines(1, 0), "_atom_site_occupancy", 4);
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) EXPECT_EQ(r.substr(r.size() - 8), "  0.5000") << r;
}

// A mixed site: Fe1 and Fe2 at 0.5 each on one position both give every image, each with its
// own occupancy (the reduction once dropped every Fe2 as a copy of Fe1); a first site above
// full (1.05) keeps its value.
TEST_F(P1_Mcif_Test, MixedSiteKeepsEveryAtom) {
  const struct {
    float fe1, fe2;
    const char *occ1, *occ2;
  } cases[] = {{0.5f, 0.5f, "  0.5000", "  0.5000"}, {1.05f, 0.3f, "  1.0500", "  0.3000"}};
  for (const auto& c : cases) {
    Ph().Nat = 2;
    Set_Atom(1, "Fe1", "MFE3", {0.1f, 0.2f, 0.3f}, "", 1);
    Set_Atom(2, "Fe2", "MFE3", {0.1f, 0.2f, 0.3f}, "", 1);
    P(1, 6) = P(2, 6) = 2.0f;
    P(1, 5) = c.fe1;
    P(2, 5) = c.fe2;
    Atom_Site_Data().Mult[1] = 2;
    const auto rows = After(P1_Mcif_Lines(1, 0), "_atom_site_occupancy", 9);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[8], "");
    for (int i = 0; i < 8; ++i) {
      const std::string& r = rows[static_cast<std::size_t>(i)];
      EXPECT_EQ(r.substr(0, 4), i < 4 ? "Fe1_" : "Fe2_") << r;
      EXPECT_EQ(r.substr(r.size() - 8), i < 4 ? c.occ1 : c.occ2) << r;
    }
    // The same four positions for both atoms.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i].substr(8, 48), rows[i + 4].substr(8, 48));
  }
}

TEST_F(P1_Mcif_Test, SharedSitesAndLabels) {
  // An atom at the origin is its own inverse: one row per site, the first copy kept.
  P(1, 1) = P(1, 2) = P(1, 3) = 0.0f;
  auto l = P1_Mcif_Lines(1, 0);
  EXPECT_EQ(After(l, "_atom_site_occupancy", 3)[2], "");
  // Long labels keep their counter within 8 columns and never repeat.
  Ph().Nat = 2;
  P(1, 1) = 0.1f;
  Set_Atom(1, "Mn1abcX", "MMN3", {0.1f, 0.2f, 0.3f}, "", 1);
  Set_Atom(2, "Mn1abcY", "MMN3", {0.3f, 0.1f, 0.2f}, "", 1);
  l = P1_Mcif_Lines(1, 0);
  const auto rows = After(l, "_atom_site_occupancy", 8);
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> labels;
  for (const auto& r : rows) labels.push_back(r.substr(0, 8));
  EXPECT_EQ(labels[0], "Mn1abc_1");
  EXPECT_EQ(labels[3], "Mn1abc_4");
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end());
}

TEST_F(P1_Mcif_Test, IncommensurateVectorIsReported) {
  Ph().Propagation_Vectors = {{0.1234f, 0.0f, 0.0f}};
  Write_P1_Mcif(1, 0);
  EXPECT_FALSE(std::filesystem::exists("job1.mcif"));
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("needs a cell multiplier above 8"), std::string::npos);
}

}  // namespace
}  // namespace rivano
