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

}  // namespace
}  // namespace rivano
