#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/run/atomic_masses.h"
#include "refine/run/phase_report.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

class Phase_Report_Test : public stage_test::Stage_Test {
 protected:
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[0];
  void SetUp() override {
    Stage_Test::SetUp();
    Reset_Phase_Symmetry();
    pcr::H().Nph = 1;
    pcr::Pat(1).Job = 0;
    pcr::Pat(1).Npr = 7;
    ph.Phase_Name = "Test phase";
    ph.Space_Group_Symbol = "P n m a";
    gemlat::Set_SpaceGroup("P n m a", ph.Space_Group);
    ph.Pp[0].Npr = 7;
    ph.Pp[0].Jtyp = 0;
  }
  void Atom(const char* label, const char* type, float x, float y, float z, float occ) {
    const int a = ++ph.Nat;
    Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
    at.Label = label;
    at.Type = type;
    m.Atom_Parameters.V(a, 1) = x;
    m.Atom_Parameters.V(a, 2) = y;
    m.Atom_Parameters.V(a, 3) = z;
    m.Atom_Parameters.V(a, 5) = occ;
  }
};

TEST_F(Phase_Report_Test, PatternLinesOnlyForContributedPatterns) {
  pcr::H().NPATT = 2;
  pcr::Pat(2).Job = 1;
  pcr::Pat(2).Npr = 5;
  ph.Phase_Contribution[1] = 1;   // pattern 2 only
  ph.Pp[1].Npr = 7;
  ph.Pp[1].Jtyp = 1;
  Write_Phase_Report(1);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Phase  No.  1      Test phase"));
  EXPECT_FALSE(Has(out, " =>-------> Pattern#  1"));
  EXPECT_TRUE(Has(out, " =>-------> Pattern#  2"));
  EXPECT_TRUE(Has(out, " => The   7th profile function was selected for phase no.   1"));
  EXPECT_FALSE(Has(out, " => Different job for phase:"));
  EXPECT_TRUE(Has(out, " => Symmetry information on space group: P n m a"));

  ph.Pp[1].Npr = 5;
  Clear(7);
  Write_Phase_Report(1);
  EXPECT_FALSE(Has(Records(7), "th profile function was selected"));
}

TEST_F(Phase_Report_Test, SiteMultiplicitiesAndOccupationNumbers) {
  Atom("O1", "O", 0.1f, 0.2f, 0.3f, 0.7f);     // general position of P n m a, M = 8
  Atom("Fe1", "FE", 0.1f, 0.25f, 0.3f, 0.4f);  // mirror plane, 4c
  ph.Phase_Contribution[0] = 1;
  Write_Phase_Report(1);
  const Site_Occupation_State& so = Site_Occupations();
  EXPECT_EQ(so.Mult[0], 8);
  EXPECT_NEAR(so.Occupation[0], 0.7f, 1e-6f);
  EXPECT_EQ(so.Mult[1], 4);
  EXPECT_NEAR(so.Occupation[1], 0.8f, 1e-6f);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Initial parameters ==>"));
  EXPECT_TRUE(Has(out, " O1     O                  0.10000   0.20000   0.30000   0.00000   0.70000           0    0    0    8"));
  EXPECT_TRUE(Has(out, " Fe1    FE                 0.10000   0.25000   0.30000   0.00000   0.40000           0    0    0    4"));
  EXPECT_TRUE(Has(out, " => Number of atoms:     2"));
  EXPECT_GT(Covalent_Radii()[1], 0.0f);
}

}  // namespace
}  // namespace rivano
