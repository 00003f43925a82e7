#include "refine/export/mode_structures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/pcr/mode_blocks.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

// Phase 7 (code abc) in P 1 with two atoms and two modes: mode 1 moves O1 along x, mode 2
// (amplitude 0) moves Ti1 along z.
class Mode_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    Pcr_Context().Code = "abc";
    H().Nph = 7;
    auto& ph = Ph(7);
    ph.Phase_Name = "Distorted";
    ph.Jbt = 6;
    ph.Nat = 2;
    ph.Space_Group_Symbol = "P 1";
    gemlat::Set_SpaceGroup("P 1", ph.Space_Group);
    Set_Cell(7, {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f});
    Set_Atom(1, "Ti1", "TI", {0.5f, 0.5f, 0.5f}, "# COLOR red");
    Set_Atom(2, "O1", "O", {0.0f, 0.5f, 0.5f}, "# BOND Ti O 1.5 2.5");
    auto& md = Modes_Of(7);
    md = Phase_Modes{};
    Mode_Vector a, b;
    a.Nm = 1;
    a.Atm = "O1";
    a.Irrep = "GM4-";
    a.Coeff = 1.0f;
    a.V = {0.1f, 0.0f, 0.0f};
    b.Nm = 2;
    b.Atm = "Ti1";
    b.Irrep = "GM5-";
    b.Coeff = 1.0f;
    b.V = {0.0f, 0.0f, 0.1f};
    md.Vectors = {a, b};
    md.N_amplitudes = 2;
    md.Amplitude_Names = {"A1", "A2"};
    auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
    pp.V(7, 98, 1) = 0.5f;
    pp.V(7, 99, 1) = 0.0f;
  }
};

TEST_F(Mode_Test, FilesListingAndFinalPositions) {
  Modes_Of(7).States[0] = 1;    // mode 1: undisplaced atoms with arrows
  Modes_Of(7).States[1] = 0;    // mode 2: displaced atoms
  Write_Mode_Structures(7, 2);
  const auto m1 = Lines_Of("abc_7_mode_1.lmv");
  const auto m2 = Lines_Of("abc_7_mode_2.lmv");
  ASSERT_FALSE(m1.empty());
  EXPECT_EQ(m1[0], "!Title: Structure corresponding to the single mode #  1 with amplitude A1 :   0.50000");
  EXPECT_EQ(m1[1], "SPACEG P 1                 ");
  EXPECT_EQ(m1[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  EXPECT_EQ(m1[4].substr(0, 40), "Atom Ti1    TI  0.50000     0.50000     ");
  EXPECT_NE(m1[4].find("COLOR  1.00 0.00 0.00 1.00"), std::string::npos) << m1[4];
  EXPECT_EQ(m1[5].substr(0, 26), "Atom O1     O   0.00000   ");   // the reference position
  EXPECT_NE(std::find(m1.begin(), m1.end(), "arrow_disp"), m1.end());
  // The arrow of O1: 0.05 along a of 4 A, at a tenth of an angstrom, scaled to 1.2.
  const auto skp = std::find_if(m1.begin(), m1.end(), [](const std::string& s) { return s.rfind("SKP    1   1", 0) == 0 && s.find("2.00000") != std::string::npos; });
  EXPECT_NE(skp, m1.end());
  // Mode 2 has amplitude 0: no arrows asked, and no file breaks on the zero scale.
  ASSERT_FALSE(m2.empty());
  EXPECT_EQ(std::find(m2.begin(), m2.end(), "arrow_disp"), m2.end());
  const auto gmx = Lines_Of("abc_7.gmx");
  ASSERT_GT(gmx.size(), 8u);
  EXPECT_EQ(gmx[1], "Title  GMX-file generated from Rivano for phase: Distorted");
  EXPECT_EQ(gmx[4], "SpGR  P 1");
  EXPECT_NE(std::find(gmx.begin(), gmx.end(), "DISTANCE "), gmx.end());
  // The model now holds the final positions.
  EXPECT_FLOAT_EQ(P(2, 1), 0.05f);
  EXPECT_FLOAT_EQ(P(1, 3), 0.5f);
}

TEST_F(Mode_Test, IrrepsZeroArrowsAndNoDistances) {
  Modes_Of(7).States[0] = 2;
  Pcr_Model_State().Phase_Pattern_Parameters.V(7, 98, 1) = 0.0f;   // no displacement anywhere
  Ph(7).Jdi = 4;
  Write_Mode_Structures(7, 2);
  EXPECT_TRUE(std::filesystem::exists("abc_7_Irrep_GM4-.lmv"));
  const auto v = Lines_Of("abc_7_Irrep_GM5-.lmv");
  ASSERT_FALSE(v.empty());
  // All displacements 0: the arrows keep scale 1, never a scale that is not a number.
  const auto matom = std::find_if(v.begin(), v.end(), [](const std::string& s) { return s.rfind("MATOM", 0) == 0; });
  ASSERT_NE(matom, v.end());
  EXPECT_NE(matom->find("Scale   1.0000"), std::string::npos) << *matom;
  const auto gmx = Lines_Of("abc_7.gmx");
  EXPECT_EQ(std::find(gmx.begin(), gmx.end(), "DISTANCE "), gmx.end());
  units::Close(8);
  bool global = false;
  for (const auto& s : Lines_Of("run.sum")) global = global || s.find("=> Global Amplitude of Representation GM4-") != std::string::npos;
  EXPECT_TRUE(global);
}

// More amplitudes than the structures are written for: no structure is listed or written,
// but the model still gets the final positions, which every later writer takes.
TEST_F(Mode_Test, TooManyAmplitudesStillLeaveTheFinalPositions) {
  Modes_Of(7).N_amplitudes = 1001;
  Write_Mode_Structures(7, 2);
  EXPECT_FALSE(std::filesystem::exists("abc_7.gmx"));
  EXPECT_FLOAT_EQ(P(2, 1), 0.05f);
  EXPECT_FLOAT_EQ(P(1, 3), 0.5f);
}

}  // namespace
}  // namespace rivano
