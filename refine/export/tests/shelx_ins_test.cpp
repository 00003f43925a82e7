#include "refine/export/shelx_ins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/model/atom_sites.h"
#include "refine/model/scattering_tables.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

// Phase 1: C m c m (its 4 operators without the inversion and the centring, C lattice) with a Ca, an anisotropic
// O and a second Ca sharing the species.
class Shelx_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    H().Title = "COMM  Shelx test";
    auto& ph = Ph(1);
    ph.Space_Group_Symbol = "C m c m";
    gemlat::Set_SpaceGroup("C m c m", ph.Space_Group);
    ph.Nsym = 4;
    ph.Nat = 3;
    Symmetry_Of(1).Cen = 2;
    Set_Cell(1, {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f});
    pcr::Inst(1).Lambda[0] = 1.5406f;
    Set_Atom(1, "Ca1", "CA", {0.0f, 0.1f, 0.25f});
    Set_Atom(2, "O1", "O", {0.2f, 0.3f, 0.25f}, "", 2);
    Set_Atom(3, "Ca2", "CA", {0.0f, 0.4f, 0.25f});
    P(1, 4) = 0.7895683f;
    P(1, 5) = 0.25f;    // 4c of 16: fully occupied
    P(2, 5) = 0.5f;
    P(3, 5) = 0.249998f;
    const float beta[6] = {0.004f, 0.003f, 0.002f, 0.0f, 0.0f, 0.0f};
    for (int j = 0; j < 6; ++j) P(2, 13 + j) = beta[j];
    Atom_Site_Data().Mult[0] = 4;
    Reset_Scattering_Species_Counts();
    auto& tab = Scattering_Species_Table();
    tab(1).Name[0] = "CA  ";
    tab(1).Name[1] = "O   ";
    tab.Scattering_Species[0][0] = 1;
    tab.Scattering_Species[1][0] = 2;
    tab.Scattering_Species[2][0] = -1;   // an object atom of species 1
  }
};

// Read back while the writer was built: cctbx (xray.structure.from_shelx) finds C m c m, the
// cell, the three atoms with occupancy 1 (sof 10.25 and 10.5 on sites of 4 and 8 in 16) and
// the U of O1 (0.00324, 0.0038, 0.00365) that adptbx gives from its betas; with HKLF before
// the atoms, as the instruction order once had it, it found no atom at all.
TEST_F(Shelx_Test, InstructionFileOfPhaseOne) {
  const auto l = Shelx_Ins_Lines(1);
  ASSERT_EQ(l.size(), 22u);
  EXPECT_EQ(l[0], "TITL   Shelx test");
  EXPECT_EQ(l[1], "CELL   1.5406    4.0000    5.0000    6.0000   90.0000   90.0000   90.0000");
  // Z from the atoms in the cell (8 Ca, 8 O); a cell that is not refined has no deviations.
  EXPECT_EQ(l[2], "ZERR    8  0.000000  0.000000  0.000000  0.000000  0.000000  0.000000");
  EXPECT_EQ(l[3], "LATT   7");
  EXPECT_EQ(l[4], "SYMM " + ftext::Fixed(Ph().Space_Group.Operator_Texts[1], 50));
  EXPECT_EQ(l[7], "SFAC  Ca  O");
  // Cen x lattice points x operators x occupancy: 4 + 3.99997 for Ca, to the nearest count
  // (it was once cut to 7), 8 for O; a first site of 4 in 16 at occupancy 0.25 is full:
  // scale 1, sof 10.25.
  EXPECT_EQ(l[8], "UNIT    8   8");
  EXPECT_EQ(l[9], "OMIT  ");
  EXPECT_EQ(l[14], "FVAR  1.0");
  EXPECT_EQ(l[15], "Ca1     1      0.00000     0.10000     0.25000    10.25000     0.01000");
  EXPECT_EQ(l[16].substr(0, 10), "O1      2 ");
  EXPECT_EQ(l[16].substr(l[16].size() - 3), " = ");
  EXPECT_EQ(l[17], "               0.00365     0.00000     0.00000     0.00000");
  EXPECT_EQ(l[18].substr(0, 10), "Ca2     1 ");   // an object atom: its species
  // SHELX reads CODE.hkl: the line before HKLF says where the run put the reflections.
  EXPECT_EQ(l[19], "REM  h, k, l, F, sigma(F) for HKLF 3: job.fou (read it as job.hkl)");
  EXPECT_EQ(l[20], "HKLF 3");
  EXPECT_EQ(l.back(), "END  ");
  for (const auto& s : l) EXPECT_NE(s, "NEUT");
}

// A neutron pattern declares neutron scattering before the species.
TEST_F(Shelx_Test, NeutronPatternSaysNeut) {
  Ph().Pp[0].Jtyp = 1;
  const auto l = Shelx_Ins_Lines(1);
  ASSERT_GT(l.size(), 8u);
  EXPECT_EQ(l[7], "NEUT");
  EXPECT_EQ(l[8], "SFAC  Ca  O");
}

TEST(Shelx_Formula_Units, LargestCommonDivisorOfTheCounts) {
  struct Case {
    std::vector<int> counts;
    int z;
  };
  for (const Case& c : {Case{{2, 4}, 2}, Case{{4, 4, 12}, 4}, Case{{3}, 3}, Case{{}, 1}, Case{{0, 6, 9}, 3},
                        Case{{1, 2}, 1}})
    EXPECT_EQ(Formula_Units(c.counts), c.z);
}

// LATT is negative for a group without the centre at the origin, and positive for one given
// with Cen 1 by a list that holds it (the whole list of C m c m: one operator of each pair
// related by the centre is written, as for Cen 2).
TEST_F(Shelx_Test, LatticeIsotropicPhaseAndEmptyPhase) {
  Symmetry_Of(1).Cen = 1;
  Ph().Jbt = 4;   // every atom isotropic
  auto l = Shelx_Ins_Lines(1);
  EXPECT_EQ(l[3], "LATT   7");
  EXPECT_EQ(l[6], "SYMM " + ftext::Fixed(Ph().Space_Group.Operator_Texts[3], 50));
  EXPECT_EQ(l[7], "SFAC  Ca  O");
  gemlat::Set_SpaceGroup("C m c 21", Ph().Space_Group);
  l = Shelx_Ins_Lines(1);
  EXPECT_EQ(l[3], "LATT  -7");
  EXPECT_EQ(l[7], "SFAC  Ca  O");
  for (const auto& s : l) EXPECT_EQ(s.find(" = "), std::string::npos);
  gemlat::Set_SpaceGroup("P 1", Ph().Space_Group);
  Ph().Nat = 0;
  Ph().Nsym = 1;
  l = Shelx_Ins_Lines(1);
  EXPECT_EQ(l[4], "SFAC");
  EXPECT_EQ(l[5], "UNIT ");
  EXPECT_EQ(l.back(), "END  ");
  EXPECT_EQ(l.size(), 15u);
  EXPECT_EQ(l[13], "HKLF 3");
}

// The sofs are the occupancies of the model, whatever the first site holds: a half occupied
// first atom (0.125 on its site of 4 in 16) stays half and the others keep theirs (they were
// scaled by 2 once, the first made full); a first site above full (0.2625, 1.05 of its site)
// divides nothing (the others were divided by 1.05: 4.8 % of max |F| off the run's model in
// cctbx); a site of 1 in 16 at 1/64 is written with the six decimals it needs (10.01563
// reads as 0.25008 of it).
TEST_F(Shelx_Test, SofsAreTheOccupanciesOfTheModel) {
  const struct {
    float first;
    int mult;
    const char *ca1, *o1;
  } cases[] = {{0.125f, 4, "    10.12500 ", "    10.50000 "},
               {0.2625f, 4, "    10.26250 ", "    10.50000 "},
               {0.015625f, 1, "   10.015625 ", "    10.50000 "}};
  for (const auto& c : cases) {
    P(1, 5) = c.first;
    Atom_Site_Data().Mult[0] = c.mult;
    const auto l = Shelx_Ins_Lines(1);
    ASSERT_GT(l.size(), 16u);
    EXPECT_NE(l[15].find(c.ca1), std::string::npos) << c.first << ": " << l[15];
    EXPECT_NE(l[16].find(c.o1), std::string::npos) << c.first << ": " << l[16];
  }
}

TEST_F(Shelx_Test, EmptyFirstSiteAndManySpecies) {
  // An empty first site: sof 10, the others as they are.
  P(1, 5) = 0.0f;
  // Species numbers above 16 have their slots as well.
  auto& tab = Scattering_Species_Table();
  tab(1).Name[19] = "FE  ";
  tab.Scattering_Species[1][0] = 20;
  const auto l = Shelx_Ins_Lines(1);
  EXPECT_EQ(l[7], "SFAC  Ca  Fe");
  EXPECT_NE(l[15].find("    10.00000 "), std::string::npos) << l[15];
  EXPECT_NE(l[16].find("    10.50000 "), std::string::npos) << l[16];
  // Written through the run file of option 17: the code and ".ins".
  Write_Shelx_Ins(1);
  EXPECT_EQ(Lines_Of("job.ins").size(), l.size());
}

}  // namespace
}  // namespace rivano
