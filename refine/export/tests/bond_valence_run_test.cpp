#include "refine/export/bond_valence_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/symmetry/space_groups.h"
#include "refine/export/tests/export_test_support.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

// Rock salt NaCl in F m -3 m, with bond-valence sums asked for.
class Bvs_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    H().Nph = 3;
    auto& ph = Ph(3);
    ph.Phase_Name = "NaCl";
    ph.Space_Group_Symbol = "F m -3 m";
    gemlat::Set_SpaceGroup("F m -3 m", ph.Space_Group);
    ph.Nat = 2;
    ph.Jdi = 3;
    ph.Max_dst = 3.2f;
    ph.Max_ang = 3.0f;
    ph.Bvs_Request = "BVS";
    ph.N_cations = 1;
    ph.N_anions = 1;
    ph.Tolerance = 20.0f;
    ph.Cation_Names = {"NA+1"};
    ph.Anion_Names = {"CL-1"};
    Set_Cell(3, {5.64f, 5.64f, 5.64f, 90.0f, 90.0f, 90.0f});
    Set_Atom(1, "Na1abc", "NA", {0.0f, 0.0f, 0.0f});   // a six-character label
    Set_Atom(2, "Cl1", "CL", {0.5f, 0.5f, 0.5f});
    At(1).Spc = 1;
    At(2).Spc = 2;
    P(1, 4) = 1.0f;
    P(2, 4) = 1.0f;
    // Phases 1 and 2 have no atoms: phase 3's atoms are the first of the list.
  }
};

TEST_F(Bvs_Test, StructureFileListingAndTolerance) {
  const auto g = Bond_Valence_Gmx_Lines(3);
  EXPECT_EQ(g[3], "Cell   5.64000 5.64000 5.64000 90.0000 90.0000 90.0000");
  EXPECT_EQ(g[5], "SpGR  F m -3 m");
  // The label and the species stay apart.
  EXPECT_EQ(g[8].substr(0, 17), "Atom Na1abc NA+1 ");
  EXPECT_NE(std::find(g.begin(), g.end(), "DISTANCE "), g.end());
  gemlat::Set_Math_Tolerance(0.01f);
  Write_Bond_Valence_Gmx(3);
  EXPECT_FLOAT_EQ(gemlat::Math_Tolerance, 0.01f);   // given back as it was found
  gemlat::Set_Math_Tolerance_Default();
  ASSERT_TRUE(std::filesystem::exists("job_3.gmx"));
  const auto dis = Lines_Of("job_3.dis");
  ASSERT_GT(dis.size(), 20u);
  EXPECT_NE(std::find(dis.begin(), dis.end(), "                      ====== PROGRAM VALORAC ======"), dis.end());
  bool sum = false;
  for (const auto& l : dis) sum = sum || l.find("Na1abc") != std::string::npos;
  EXPECT_TRUE(sum);
  EXPECT_TRUE(std::filesystem::exists("GMLT_Restraints_3.tpcr"));
}

TEST_F(Bvs_Test, UnreadableStructureStopsTheRunOfThePhaseOnly) {
  Ph(3).Jbt = 6;   // the mode writer owns the file: none here to read back
  Write_Bond_Valence_Gmx(3);
  units::Close(7);
  bool said = false;
  for (const auto& l : Lines_Of("run.out")) said = said || l.find("PROGRAM VALORAC finished in error!") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_FALSE(std::filesystem::exists("job_3.dis"));
}

// A species of the bond-valence list without charge ends the run of the phase in the
// listing; the distance CIF, opened before (Rpa -1), held nothing and was left empty.
TEST_F(Bvs_Test, FailedBondValenceSetUpLeavesNoEmptyDistanceCif) {
  H().Rpa = -1;
  Ph(3).Cation_Names = {"NA"};   // no charge
  Write_Bond_Valence_Gmx(3);
  const auto dis = Lines_Of("job_3.dis");
  EXPECT_NE(std::find(dis.begin(), dis.end(), " => PROGRAM VALORAC finished in error!"), dis.end());
  EXPECT_NE(std::find(dis.begin(), dis.end(), " => No distances calculated: job_3_dis.cif is not written"), dis.end());
  EXPECT_FALSE(std::filesystem::exists("job_3_dis.cif"));
  // With the charges the CIF has its loops, in a data block of their own (without it gemmi
  // refused the file: "expected block header"; with it gemmi reads the bond loop).
  Ph(3).Cation_Names = {"NA+1"};
  Write_Bond_Valence_Gmx(3);
  ASSERT_TRUE(std::filesystem::exists("job_3_dis.cif"));
  const auto cif = Lines_Of("job_3_dis.cif");
  ASSERT_GT(cif.size(), 10u);
  EXPECT_EQ(cif[0], "data_job_3_dis");
  EXPECT_NE(std::find(cif.begin(), cif.end(), "   _geom_bond_distance"), cif.end());
}

// The bond valences of the run: Fe and Mg sharing a site of two positions equivalent by the
// group (P 4/m m m, 2f: 1/2 0 0 and 0 1/2 0), two O5 at 2.05 A and two O6 at 2.758 A, the O6
// within Fe's reach only (a tolerance of 30 %). Mg given at either position has the site's bonds (at 0 1/2 0 it had
// two, and a sum 0.762 for 0.875): the sums of the listing are the same.
TEST_F(Bvs_Test, ASiteIsSharedAtAnyOfItsEquivalentPositions) {
  auto& ph = Ph(3);
  ph.Phase_Name = "FeMgO";
  ph.Space_Group_Symbol = "P 4/m m m";
  gemlat::Set_SpaceGroup("P 4/m m m", ph.Space_Group);
  ph.Nat = 4;
  ph.N_cations = 2;
  ph.Cation_Names = {"FE+2", "MG+2"};
  ph.Anion_Names = {"O-2"};
  ph.Max_dst = 3.0f;
  ph.Tolerance = 30.0f;   // the O6 within (0.76 + 1.40) x 1.3 of Fe, beyond Mg's (0.72 + 1.40) x 1.3
  Set_Cell(3, {4.10f, 4.10f, 5.516f, 90.0f, 90.0f, 90.0f});
  Set_Atom(1, "Fe4", "FE", {0.5f, 0.0f, 0.0f});
  Set_Atom(3, "O5", "O", {0.0f, 0.0f, 0.0f});
  Set_Atom(4, "O6", "O", {0.5f, 0.0f, 0.5f});
  At(1).Spc = 1;
  At(2).Spc = 2;
  At(3).Spc = 3;
  At(4).Spc = 3;
  for (int i = 1; i <= 4; ++i) P(i, 4) = 0.5f;
  // The share of the general position of 16: half of the 2f site, the whole of 1a and 1b.
  P(1, 5) = 0.0625f;
  auto bond_valences = [&](std::array<float, 3> mg) {
    Set_Atom(2, "Mg4", "MG", mg);
    P(2, 4) = 0.5f;
    P(2, 5) = 0.0625f;
    P(3, 5) = 0.0625f;
    P(4, 5) = 0.125f;
    Write_Bond_Valence_Gmx(3);
    const auto dis = Lines_Of("job_3.dis");
    const auto from = std::find(dis.begin(), dis.end(), "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}");
    EXPECT_NE(from, dis.end());
    return std::vector<std::string>(from, dis.end());
  };
  const std::vector<std::string> at_x = bond_valences({0.5f, 0.0f, 0.0f}), at_y = bond_valences({0.0f, 0.5f, 0.0f});
  EXPECT_EQ(at_x, at_y);
  auto has = [&](const std::string& l) { return std::find(at_y.begin(), at_y.end(), l) != at_y.end(); };
  EXPECT_TRUE(has(" Coordination number:     4      Eff.Coor. number:  4.00  for atom: Mg4 "));
  EXPECT_TRUE(has("                                         Sums:    0.875(  0)"));
}

}  // namespace
}  // namespace rivano
