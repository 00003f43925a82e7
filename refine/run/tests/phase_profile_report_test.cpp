#include <gtest/gtest.h>

#include <cmath>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/run/phase_profile_report.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Phase_Profile_Report_Test : public Setup_Test {
 protected:
  bool saved_decoded = false;
  void SetUp() override {
    Setup_Test::SetUp();
    saved_decoded = Codes_Decoded;
    Codes_Decoded = false;
    Reset_Atom_Sections();
    auto& m = Pcr_Model_State();
    m.Head.NPATT = 3;
    m.Head.Nph = 1;
    m.Phase_Pattern_Parameters.Size_For(3);
    Phase_Record& ph = m.Phases[0];
    ph.Phase_Contribution = {1, 0, 1};
    gemlat::Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, ph.Cell);
    ph.Space_Group.Laue_Class = "m-3m ";
    for (int q = 0; q < 3; ++q) ph.Constrained_Cell[q] = {5, 5, 5, 90, 90, 90};
  }
  void TearDown() override {
    Reset_Atom_Sections();
    Codes_Decoded = saved_decoded;
    Setup_Test::TearDown();
  }
  static int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& l : v) n += l.find(s) != std::string::npos;
    return n;
  }
};

// Blocks for patterns 1 and 3 only, the Laue-class line in each, the cell metrics once.
TEST_F(Phase_Profile_Report_Test, OneBlockPerContributedPattern) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 1, 1) = 0.0125f;
  pp.V(1, 3, 3) = 0.02f;
  Write_Phase_Profile_Block(1);
  const auto out = Records(7);
  EXPECT_EQ(Count(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:"), 2);
  EXPECT_TRUE(Has(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:  1"));
  EXPECT_TRUE(Has(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:  3"));
  EXPECT_FALSE(Has(out, "PATTERN:  2"));
  EXPECT_EQ(Count(out, " => Cell constraints according to Laue symmetry: m-3m"), 2);
  EXPECT_TRUE(Has(out, " => Overall scale factor:   0.125000E-01"));
  EXPECT_TRUE(Has(out, " => Halfwidth U,V,W:      0.02000     0.00000     0.00000"));
  EXPECT_TRUE(Has(out, " => Direct cell parameters:    5.0000   5.0000   5.0000  90.0000  90.0000  90.0000"));
  EXPECT_NEAR(Phase_Cell_Volume(1, 1), 125.0f, 1e-3f);
  EXPECT_NEAR(Phase_Cell_Volume(1, 3), 125.0f, 1e-3f);
  const auto& f = Phase_Frames(1);
  EXPECT_EQ(f.Cr_Orth, Pcr_Model_State().Phases[0].Cell.Cr_Orth_cel);
  EXPECT_EQ(f.Orth_Cr_T[0][1], Pcr_Model_State().Phases[0].Cell.Orth_Cr_cel[1][0]);
}

// A refined March-Dollase parameter of exactly 1 moves to 0.999; a fixed one stays.
TEST_F(Phase_Profile_Report_Test, RefinedMarchDollaseLeavesOne) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pcr::Pat(1).Nor = 1;
  pcr::Pat(3).Nor = 1;
  pp.V(1, 12, 1) = 1.0f;
  pp.C(1, 12, 1) = 71.0f;
  pp.V(1, 12, 3) = 1.0f;
  Write_Phase_Profile_Block(1);
  EXPECT_FLOAT_EQ(pp.V(1, 12, 1), 0.999f);
  EXPECT_FLOAT_EQ(pp.V(1, 12, 3), 1.0f);
  EXPECT_TRUE(Has(Records(7), " => Preferred orientation parameters:   0.9990  0.0000"));
}

// A multipolar atom with a frame by angle and axis gets the rotation by minus the angle.
TEST_F(Phase_Profile_Report_Test, MultipolarAtomFrameByAngleAndAxis) {
  auto& m = Pcr_Model_State();
  m.Phases[0].Nat = 1;
  m.Atoms[0].Label = "Fe1";
  m.Atoms[0].Type = "MULT";
  m.Atoms[0].Spc = 1;
  Local_Frame_Record fr;
  fr.Angle = 30.0f;
  fr.Axis = {0, 0, 1};
  Atom_Section_Data().Frames.push_back(fr);
  Write_Phase_Profile_Block(1);
  const gemlat::Mat3f& r = Local_Frame_Matrix(1);
  const gemlat::Mat3f want = gemlat::Get_Rotation_Matrix_Axis({0, 0, 1}, -30.0f, &m.Phases[0].Cell);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], want[i][j], 1e-6f);
  EXPECT_NEAR(r[0][0], std::cos(30.0 * M_PI / 180.0), 1e-5);
  const auto out = Records(7);
  EXPECT_EQ(Count(out, " => Rotation matrix to local cartesian axis for atom: Fe1     MULT"), 1);
}

}  // namespace
}  // namespace rivano
