/*
 * Runs Write_Phase_Profile_Block for phase 1 and checks the records it puts on unit 7, together
 * with the state it leaves behind: cell volumes, frames, atom rotation matrices and corrected
 * parameters. The fixture gives the phase a cubic cell of edge 5 and three patterns, of which it
 * contributes to the first and third. Tests set parameter values through V and their refinement
 * codes through C, with the pattern as the last index counted from 1. Those that loop over cases
 * clear unit 7 in each round, because the fixture is set up only once per test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/model/phase_profile_report.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

// Codes_Decoded and the atom sections outlive a single test, so the fixture saves the first and
// resets the second on both sides of each test. While the flag is false, the tests see codes such
// as 71 printed as they were entered.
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
    // The table has to be sized for all three patterns before a test writes to an element whose
    // last index is 3.
    m.Phase_Pattern_Parameters.Size_For(3);
    Phase_Record& ph = m.Phases[0];
    // Leaving out the middle pattern makes the pattern number differ from the count of blocks
    // written, so a mix-up of the two would show.
    ph.Phase_Contribution = {1, 0, 1};
    gemlat::Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, ph.Cell);
    ph.Space_Group.Laue_Class = "m-3m ";
    // The constrained cell is kept per pattern, apart from the cell of the phase, and is filled
    // for each of the three.
    for (int q = 0; q < 3; ++q) ph.Constrained_Cell[q] = {5, 5, 5, 90, 90, 90};
  }
  void TearDown() override {
    Reset_Atom_Sections();
    Codes_Decoded = saved_decoded;
    Setup_Test::TearDown();
  }
  // Counts records that contain s, not occurrences: a record holding it twice adds one.
  static int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& l : v) n += l.find(s) != std::string::npos;
    return n;
  }
};

// Blocks for patterns 1 and 3 only, the Laue-class line in each, the cell metrics once.
TEST_F(Phase_Profile_Report_Test, OneBlockPerContributedPattern) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // The two values belong to different patterns: the scale factor is parameter 1 of pattern 1 and
  // U is parameter 3 of pattern 3. Finding both texts shows that each block reads its own column.
  pp.V(1, 1, 1) = 0.0125f;
  pp.V(1, 3, 3) = 0.02f;
  Write_Phase_Profile_Block(1);
  const auto out = Records(7);
  EXPECT_EQ(Count(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:"), 2);
  EXPECT_TRUE(Has(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:  1"));
  EXPECT_TRUE(Has(out, " =>-------> PROFILE PARAMETERS FOR PATTERN:  3"));
  EXPECT_FALSE(Has(out, "PATTERN:  2"));
  EXPECT_EQ(Count(out, " => Cell constraints according to Laue symmetry: m-3m"), 2);
  // The scale prints with a zero before the point and the digits after it, so 0.0125 becomes
  // 0.125000E-01.
  EXPECT_TRUE(Has(out, " => Overall scale factor:   0.125000E-01"));
  EXPECT_TRUE(Has(out, " => Halfwidth U,V,W:      0.02000     0.00000     0.00000"));
  EXPECT_TRUE(Has(out, " => Direct cell parameters:    5.0000   5.0000   5.0000  90.0000  90.0000  90.0000"));
  // The volume is available for each contributed pattern after the block is written: 5 * 5 * 5 =
  // 125.
  EXPECT_NEAR(Phase_Cell_Volume(1, 1), 125.0f, 1e-3f);
  EXPECT_NEAR(Phase_Cell_Volume(1, 3), 125.0f, 1e-3f);
  const auto& f = Phase_Frames(1);
  EXPECT_EQ(f.Cr_Orth, Pcr_Model_State().Phases[0].Cell.Cr_Orth_cel);
  // The indices are swapped because the frame holds this matrix transposed.
  EXPECT_EQ(f.Orth_Cr_T[0][1], Pcr_Model_State().Phases[0].Cell.Orth_Cr_cel[1][0]);
}

// A refined March-Dollase parameter of exactly 1 moves to 0.999; a fixed one stays.
TEST_F(Phase_Profile_Report_Test, RefinedMarchDollaseLeavesOne) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pcr::Pat(1).Nor = 1;
  pcr::Pat(3).Nor = 1;
  pp.V(1, 12, 1) = 1.0f;
  // Only the code separates the two patterns: 71 marks the parameter of pattern 1 as refined,
  // while the one of pattern 3 keeps code zero. The new value is stored back in V before its line
  // is written, which is why the listing shows 0.9990.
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
  // Frames is indexed from zero, so entry 0 belongs to atom 1, whose matrix is later asked for
  // with Local_Frame_Matrix(1).
  Atom_Section_Data().Frames[0].push_back(fr);
  Write_Phase_Profile_Block(1);
  const gemlat::Mat3f& r = Local_Frame_Matrix(1);
  const gemlat::Mat3f want = gemlat::Get_Rotation_Matrix_Axis({0, 0, 1}, -30.0f, &m.Phases[0].Cell);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], want[i][j], 1e-6f);
  // The cosine, about 0.866, is the same for 30 and -30 degrees, so this checks only the size of
  // the angle. The sense of the rotation is checked by the comparison of all nine elements above.
  EXPECT_NEAR(r[0][0], std::cos(30.0 * M_PI / 180.0), 1e-5);
  const auto out = Records(7);
  // The phase contributes to two patterns, yet the matrix is listed once.
  EXPECT_EQ(Count(out, " => Rotation matrix to local cartesian axis for atom: Fe1     MULT"), 1);
}

// Index of the first record holding s (-1 when none).
int Index(const std::vector<std::string>& v, const std::string& s) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].find(s) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// A time-of-flight pattern gets the TOF main lines between two blank lines instead of the
// angle-dispersive ones, profile function 10 the thermal line after them, and the block
// goes on in order: codewords, size model, shift model, Laue-class line.
TEST_F(Phase_Profile_Report_Test, TimeOfFlightLinesAndBlockOrder) {
  auto& m = Pcr_Model_State();
  auto& pp = m.Phase_Pattern_Parameters;
  m.Phases[0].Phase_Contribution = {1, 0, 0};
  pcr::Pat(1).Uni = 1;
  // The profile function is set in the record the phase keeps for this pattern, where Pp counts
  // from zero, unlike the last index of V.
  m.Phases[0].Pp[0].Npr = 10;
  pp.V(1, 17, 1) = 0.25f;
  // The meaning of a parameter number depends on the kind of pattern and the profile function: 46
  // prints as Gam-2 here, but as Ur for the split function 11 in the next test.
  pp.V(1, 46, 1) = 1.5f;
  pp.V(1, 60, 1) = 0.125f;
  Profile_Of(1).Size_Model = 2;
  Write_Phase_Profile_Block(1);
  const auto out = Records(7);
  EXPECT_FALSE(Has(out, " => Halfwidth U,V,W:"));
  const int first = Index(out, " => Overall scale factor: ");
  // The index must be above zero, not just found, because the record before it is read next.
  ASSERT_GT(first, 0);
  EXPECT_EQ(out[static_cast<std::size_t>(first - 1)], "");
  const std::vector<std::string> labels = {
      " => T.O.F. Extinction parameter:   0.2500",
      " => Overall temperature factor: ",
      " => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ",
      " => T.O.F. <Unused> Xt,Yt parameters: ",
      " => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ",
      " => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0:      1.50000",
      " => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ",
      " => Direct cell parameters: ",
      " => Preferred orientation parameters: ",
      " => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ",
      " => Strain parameters s2,s1,s0: "};
  // Looking for the label at position 0 only makes this a prefix test. Labels that end before the
  // numbers leave the values unchecked, while those for extinction and Gam-2 include theirs.
  for (std::size_t k = 0; k < labels.size(); ++k)
    EXPECT_EQ(out[static_cast<std::size_t>(first) + 1 + k].rfind(labels[k], 0), 0u) << labels[k];
  EXPECT_EQ(out[static_cast<std::size_t>(first) + 1 + labels.size()], "");
  const int thermal = Index(out, " => Thermal alpha0t,beta0t,alpha1t,beta1t (");
  // With 11 labels after the scale line, the closing blank record is at first + 12 and the thermal
  // line at first + 13. A line added to or dropped from the block shifts both.
  EXPECT_EQ(thermal, first + 1 + static_cast<int>(labels.size()) + 1);
  EXPECT_TRUE(Has(out, "):     0.12500"));
  const int codes = Index(out, " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#");
  const int size = Index(out, " => The   2th model for size is used");
  const int laue = Index(out, " => Cell constraints according to Laue symmetry: ");
  // The thermal index is known to be positive here, so a later line that is missing, with index
  // -1, fails its comparison instead of passing as early.
  EXPECT_LT(thermal, codes);
  EXPECT_LT(codes, size);
  EXPECT_EQ(out[static_cast<std::size_t>(size) + 1], " => Only 00L reflections are broadened by size");
  EXPECT_LT(size, laue);
}

// The further lines chosen by the profile function, and the second-wavelength widths.
TEST_F(Phase_Profile_Report_Test, FurtherShapeLinesByProfileFunction) {
  struct Case {
    int npr, uni, ratio_sign;
    std::vector<std::string> present, absent;
  };
  // The parameter values are the same in every case, so only the function, Uni and the ratio sign
  // choose the lines. Parameters 41 and 42 (0.5 and 0.25) print as left and right Par for function
  // 11, as S_L and D_L for 12 and 7, and as plain shape parameters for 4. Function 7 drops its
  // lines when Uni is 1, while 12 keeps them.
  const std::vector<Case> cases = {
      {11, 0, 0,
       {" => Split pV right halfwidth parameters Ur,Vr,Wr:    0.01000", " => Split pV right EtaR0 and Xr parameters: ",
        " => Left and right Par (FWHM ~ Par/tanT):   0.50000   0.25000"},
       {" => U2,V2,W2", "S_L", " => Further shape parameters :"}},
      {4, 0, 1, {" => U2,V2,W2 for lambda(2) :   0.20000", " => Further shape parameters :   0.50000   0.25000"},
       {"S_L", "Split pV"}},
      {12, 1, 0,
       {" => Further shape parameters (S_L and D_L):   0.50000   0.25000", "    S_L is source width/detector distance",
        "    D_L is detector width/detector distance"},
       {" => Further shape parameters :"}},
      {7, 0, 0, {" => Further shape parameters (S_L and D_L):"}, {}},
      {7, 1, 0, {}, {"S_L", " => Further shape parameters"}},
      {5, 0, 0, {}, {"S_L", " => Further shape parameters", "Split pV", " => U2,V2,W2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Npr " + std::to_string(c.npr) + " Uni " + std::to_string(c.uni));
    // Without this, lines from an earlier case would satisfy the present checks and break the
    // absent ones. The varied fields are likewise set afresh in every round, since they persist.
    Clear(7);
    auto& m = Pcr_Model_State();
    auto& pp = m.Phase_Pattern_Parameters;
    m.Phases[0].Phase_Contribution = {1, 0, 0};
    m.Phases[0].Pp[0].Npr = c.npr;
    pcr::Pat(1).Uni = c.uni;
    pcr::Inst(1).Ratio_Sign = c.ratio_sign;
    pp.V(1, 41, 1) = 0.5f;
    pp.V(1, 42, 1) = 0.25f;
    pp.V(1, 43, 1) = 0.2f;
    pp.V(1, 46, 1) = 0.01f;
    Write_Phase_Profile_Block(1);
    const auto out = Records(7);
    for (const auto& s : c.present) EXPECT_TRUE(Has(out, s)) << s;
    for (const auto& s : c.absent) EXPECT_FALSE(Has(out, s)) << s;
  }
}

// Profile function 7 moves a negative X or Y to 0.001 with two screen lines, also on a
// time-of-flight pattern where its S_L and D_L lines are not written.
TEST_F(Phase_Profile_Report_Test, NegativeXOrYOfFunctionSevenIsFixed) {
  auto& m = Pcr_Model_State();
  auto& pp = m.Phase_Pattern_Parameters;
  m.Phases[0].Pp[0].Npr = 7;
  m.Phases[0].Pp[2].Npr = 7;
  pcr::Pat(1).Uni = 1;
  // X and Y are judged separately: X at -0.2 is replaced, while Y at 0.3 stays. Pattern 3 has the
  // same function with both values positive, so the two messages must appear once and not twice.
  pp.V(1, 15, 1) = -0.2f;
  pp.V(1, 16, 1) = 0.3f;
  pp.V(1, 15, 3) = 0.1f;
  pp.V(1, 16, 3) = 0.2f;
  Write_Phase_Profile_Block(1);
  EXPECT_FLOAT_EQ(pp.V(1, 15, 1), 0.001f);
  EXPECT_FLOAT_EQ(pp.V(1, 16, 1), 0.3f);
  EXPECT_FLOAT_EQ(pp.V(1, 15, 3), 0.1f);
  EXPECT_EQ(Count(screen.lines, "Input X and/or Y parameters negative!"), 1);
  EXPECT_EQ(Count(screen.lines, "(value fixed at 0.001)"), 1);
  const auto out = Records(7);
  EXPECT_EQ(Count(out, "S_L and D_L"), 1);   // pattern 3 only (2theta)
}

// Nor 2: the multi-axial table with one line per axis (hkl, MD-r and fraction with codes).
TEST_F(Phase_Profile_Report_Test, MultiAxialPreferredOrientationTable) {
  auto& m = Pcr_Model_State();
  auto& pp = m.Phase_Pattern_Parameters;
  m.Phases[0].Phase_Contribution = {1, 0, 0};
  pcr::Pat(1).Nor = 2;
  auto& pq = Profile_Of(1).Pp[0];
  pq.naxes = 2;
  pq.N_Int_steps = 0;
  pq.Pref_hkl[0] = {0, 0, 1, 1};
  pq.Pref_hkl[1] = {1, 1, 0, 2};
  // The parameters run in pairs from 85: MD-r and fraction of axis 1 in 85 and 86, those of axis 2
  // in 87 and 88. Each has its own code, and only the first is given one here.
  pp.V(1, 85, 1) = 0.9f;
  pp.C(1, 85, 1) = 81.0f;
  pp.V(1, 86, 1) = 0.6f;
  pp.V(1, 87, 1) = 1.1f;
  pp.V(1, 88, 1) = 0.4f;
  Write_Phase_Profile_Block(1);
  const auto out = Records(7);
  const int head = Index(out, " =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
  ASSERT_GE(head, 0);
  EXPECT_EQ(out[static_cast<std::size_t>(head) + 1], "     2     0");
  EXPECT_EQ(out[static_cast<std::size_t>(head) + 2], "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
  // Whole records are compared, so the column widths are fixed as well. The fourth number of
  // Pref_hkl does not appear in the row.
  EXPECT_EQ(out[static_cast<std::size_t>(head) + 3], "  0.00  0.00  1.00      0.9000   81.000      0.6000    0.000");
  EXPECT_EQ(out[static_cast<std::size_t>(head) + 4], "  1.00  1.00  0.00      1.1000    0.000      0.4000    0.000");
}

// The size and strain lines by Str and the two models.
TEST_F(Phase_Profile_Report_Test, SizeAndStrainModelLines) {
  struct Case {
    const char* name;
    int str, size, strain;
    std::vector<std::string> present, absent;
  };
  // Str decides which models are reported: 0 gives both, 1 gives size without strain, and 2 gives
  // neither, even though models are set. A model number of 0 gives no model line.
  const std::vector<Case> cases = {
      {"trigonal -3m table for -16, no strain for Str 1", 1, -16, 7,
       {" => The -16th model for size is used", " => Coefficients of Spherical Harmonics for anisotropic size ",
        "    broadening for a trigonal lattice (hexagonal setting)",
        "    Y00        Y20         Y40        Y43-        Y60       Y63", "       Y66+",
        "   0.500000   0.000000   0.000000   0.000000   0.000000   0.000000", "   0.250000",
        "    71.0000     0.0000"},
       {"model for strain", "Trigonal Anisotropic", "Microstrain axis"}},
      {"-10: the model line only", 0, -10, 0, {" => The -10th model for size is used"},
       {"Broadening of Bragg", "hkl-conditions", "Coefficients of"}},
      {"two hkl conditions", 0, -3, 0,
       {" =>  Broadening of Bragg reflections according to the expressions: ",
        " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ",
        "  1.00 H +   0.00 K +   0.00 L =   2.00 n +/-   1.00 ;    Size-param:     0.50000  Code:     71.000"
        "  Additional condition:  1  0  0",
        "  0.00 H +   1.00 K +   0.00 L =   2.00 n +/-   0.00 ;    Size-param:     0.00000  Code:      0.000"
        "  Additional condition:  0  0  0"},
       {"Coefficients of"}},
      {"cubic harmonics", 0, 17, 0,
       {" => Cubic Anisotropic Broadening using Cubic Harmonics up",
        " => Coefficients of Cubic Harmonics for anisotropic size ", "    K00        K41         K61        K62         K81 ",
        "   0.500000   0.000000   0.000000   0.000000   0.000000"},
       {"Spherical Harmonics"}},
      {"uniaxial strain with its axis", 0, 0, 7,
       {" => The  7th model for strain is used", " => Uniaxial strain along a direction [S1,S2,S3] ",
        " => Microstrain axis:   0.0000  0.0000  1.0000"},
       {"model for size"}},
      {"Str 2: nothing", 2, -16, 7, {}, {"model for size", "model for strain", "Coefficients of"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear(7);
    auto& m = Pcr_Model_State();
    auto& pp = m.Phase_Pattern_Parameters;
    m.Phases[0].Phase_Contribution = {1, 0, 0};
    m.Phases[0].Str = c.str;
    Phase_Profile_Record& pr = Profile_Of(1);
    pr.Size_Model = c.size;
    pr.Strain_Model = c.strain;
    pr.Strain_Axis = {0, 0, 1, 1};
    // The first four numbers are the factors of H, K, L and n, and the fifth is the offset: here H
    // = 2n +/- 1, which selects odd H. The s triple prints as the additional condition.
    pr.Size_Conditions[0].n = {1, 0, 0, 2, 1};
    pr.Size_Conditions[0].s = {1, 0, 0};
    pr.Size_Conditions[1].n = {0, 1, 0, 2, 0};
    // Size coefficients start at parameter 51. The trigonal table prints six in its first row, so
    // the seventh, Y66+, comes from 57 and stands in the second row.
    pp.V(1, 51, 1) = 0.5f;
    pp.C(1, 51, 1) = 71.0f;
    pp.V(1, 57, 1) = 0.25f;   // the second row of the -16 table
    Write_Phase_Profile_Block(1);
    const auto out = Records(7);
    for (const auto& s : c.present) EXPECT_TRUE(Has(out, s)) << s;
    for (const auto& s : c.absent) EXPECT_FALSE(Has(out, s)) << s;
  }
}

}  // namespace
}  // namespace rivano
