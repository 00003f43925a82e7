/*
 * Checks the files written for the magnetic domains of a phase, one per domain, with the moments
 * turned by the domain's rotation and the atoms moved only when the set's translations flag is on.
 * The fixture puts one atom and two domains in the shared model, and the tests switch flags of the
 * set to change the result.
 */
#include "refine/export/magnetic_domain_viewer_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "refine/export/structure_viewer_file.h"
#include "refine/export/tests/export_test_support.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

class Domain_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    // Comes first because it sets Nat to 2 and makes atom 1 La; the lines below override both.
    Orthorhombic_Phase();
    Ph().Jbt = 1;
    Ph().Nat = 1;
    Ph().Domain_Set_Of_Phase = 1;
    Set_Atom(1, "Mn", "MMN3", {0.1f, 0.2f, 0.3f}, "# CONN Mn O", 1);
    P(1, 6) = 1.0f;
    P(1, 7) = 2.0f;
    P(1, 8) = 3.0f;
    // Domain_Set_Of_Phase counts from 1, so its value 1 means entry 0 here.
    auto& set = Pcr_Model_State().Domain_Sets[0];
    set = Magnetic_Domain_Set{};
    Magnetic_Domain one, two;
    one.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    two.rotation = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    two.translation = {0.5f, 0.0f, 0.0f};
    set.domains = {one, two};
  }
};

TEST_F(Domain_Test, OneFilePerDomain) {
  Write_Magnetic_Domain_Files(1);
  const auto d1 = Lines_Of("job_ph1_dom1.lmv");
  const auto d2 = Lines_Of("job_ph1_dom2.lmv");
  ASSERT_EQ(d1.size(), 14u);
  EXPECT_EQ(d1[0], "!   FILE for Lumeno: Magnetic Domain # 1");
  EXPECT_EQ(d1[7], "LATTICE P");
  EXPECT_EQ(d1[11], "MATOM Mn      Mn      0.10000  0.20000  0.30000  SCALE 1.0 GROUP ");
  EXPECT_EQ(d1[12].substr(0, 45), "SKP           1  0  1.00000  2.00000  3.00000");
  // (the second integer is the atom's Mag, 0 here) Without the translation flag only the moments turn.
  EXPECT_EQ(d2[11], d1[11]);
  EXPECT_EQ(d2[12].substr(0, 45), "SKP           1  0 -1.00000 -2.00000  3.00000");
  // MAGDOMT domains move the atoms too.
  Pcr_Model_State().Domain_Sets[0].translations = true;
  const auto moved = Magnetic_Domain_Lines(1, 0, 2);
  // The second domain takes x = 0.1 to -0.1 + 0.5 = 0.4 and y = 0.2 to -0.2; the negative
  // coordinate is not brought back into the cell.
  EXPECT_EQ(moved[11], "MATOM Mn      Mn      0.40000 -0.20000  0.30000  SCALE 1.0 GROUP ");
}

TEST_F(Domain_Test, TwinDomainsGetNoFile) {
  // Both domains stay in the set, so the flag alone keeps their files from being written.
  Pcr_Model_State().Domain_Sets[0].twin = true;
  Write_Magnetic_Domain_Files(1);
  EXPECT_FALSE(std::filesystem::exists("job_ph1_dom1.lmv"));
  EXPECT_EQ(Magnetic_Domain_File_Name(3, 12), "job_ph3_dom12.lmv");
}

}  // namespace
}  // namespace rivano
