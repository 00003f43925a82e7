// The refinement: the Jacobian of the model G(r) against central differences for every
// kind of parameter, the set-up of the keyword file, and the free status of shared codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <sstream>
#include <vector>

#include "lib/codes/refinement_vectors.h"
#include "platform/text/fixed_text.h"
#include "tools/pairan/distance_sharpening.h"
#include "tools/pairan/model_gr.h"
#include "tools/pairan/refinement.h"
#include "tools/pairan/restraints.h"
#include "tools/pairan/tests/pairan_test_support.h"

namespace {

using namespace pairan;

class Refinement : public pairan_test::Pairan_Fixture {
 protected:
  // Reads the keyword file, puts every pattern on its grid with unit sigmas and sets up the
  // refinement.
  void Prepare(const std::string& code, const std::string& text) {
    ASSERT_TRUE(Load(code, text)) << screen_;
    for (auto& p : Patterns) {
      Grid(p, p.RMin, p.DR, p.RMax);
      p.G_Obs.assign(p.R.size(), 0.0f);
      p.G_Calc.assign(p.R.size(), 0.0f);
      p.Sigma.assign(p.R.size(), 1.0f);
      p.Sum_Abs_G = 1.0f;
    }
    if (std::any_of(Sharp_Active.begin(), Sharp_Active.end(), [](bool b) { return b; }))
      Set_Distance_Sharpening(Sharp_Dist_Mode, pairan_test::Test_Dir() + "/" + code, Write_Sharp_List);
    bool refine = false;
    std::string error;
    ASSERT_TRUE(Setup_Refinement(refine, error, -1)) << error;
    ASSERT_TRUE(refine);
    Best_Chi2 = 1.0e35f;
  }
  std::vector<float> All_G() {
    Calc_Gr_And_Derivatives();
    std::vector<float> g;
    for (const auto& p : Patterns) g.insert(g.end(), p.G_Calc.begin(), p.G_Calc.begin() + p.NPoints);
    return g;
  }
  // Every column against (G(v + h) - G(v - h)) / 2h, the values written back as a fit does.
  void Check_Columns(double rel) {
    const int n = gemlat::Ref_Count;
    ASSERT_GT(n, 0);
    ASSERT_TRUE(Apply_Refined_Vector("v"));
    gemlat::Matrix<float> J(static_cast<std::size_t>(Total_Points()), static_cast<std::size_t>(n), -7.0f);
    Calc_Gr_And_Derivatives(&J);
    for (int c = 0; c < n; ++c) {
      const float v0 = gemlat::Ref_Values[static_cast<std::size_t>(c)];
      const float h = 1.0e-3f * std::max(std::fabs(v0), 0.05f);
      gemlat::Ref_Values[static_cast<std::size_t>(c)] = v0 + h;
      Apply_Refined_Vector("v");
      const std::vector<float> gp = All_G();
      gemlat::Ref_Values[static_cast<std::size_t>(c)] = v0 - h;
      Apply_Refined_Vector("v");
      const std::vector<float> gm = All_G();
      gemlat::Ref_Values[static_cast<std::size_t>(c)] = v0;
      Apply_Refined_Vector("v");
      double jmax = 0.0;
      for (std::size_t k = 0; k < gp.size(); ++k) jmax = std::max(jmax, std::fabs(static_cast<double>(J(k, static_cast<std::size_t>(c)))));
      EXPECT_GT(jmax, 1e-3) << "column " << c + 1 << " " << gemlat::Ref_Names[static_cast<std::size_t>(c)];
      double worst = 0.0;
      std::size_t at = 0;
      for (std::size_t k = 0; k < gp.size(); ++k) {
        const double fd = (static_cast<double>(gp[k]) - gm[k]) / (2.0 * h);
        const double e = std::fabs(fd - J(k, static_cast<std::size_t>(c)));
        if (e > worst) worst = e, at = k;
      }
      EXPECT_LE(worst, rel * jmax + 2e-2) << "column " << c + 1 << " " << gemlat::Ref_Names[static_cast<std::size_t>(c)]
                                          << " row " << at + 1 << " J " << J(at, static_cast<std::size_t>(c)) << " max " << jmax;
    }
  }
};

const char* kTwoPhases =
    "PATTERN_1 1.0\n"
    "PDF_RANGE 1.0 0.02 9.0\nSCALE_FACTOR 0.9\nDAMP 0.04\nBROAD 0.03\nQMAX 25\n"
    "GVARY Scalef Qdamp Qbroad\n"
    "PATTERN_2 3.0\n"
    "PDF_RANGE 1.5 0.025 8.0\nSCALE_FACTOR 1.1\nDAMP 0.03\n"
    "GVARY Scalef Qdamp\n"
    "PHASE_A 0.6\n"
    "Cell 5.1 5.9 6.3 90 90 90\nSpgr P 21 21 21\n"
    "Atom Fe1 Fe 0.11 0.23 0.37 0.5 1.0\n"
    "Atom O1 O 0.31 0.07 0.19 0.8 0.9\n"
    "DELTAS 0.3 0.1\nSPHSIZE 5 30.0\n"
    "GVARY xfract\nGVARY delta1\nGVARY delta2\nGVARY cell\nGVARY Size\n"
    "VARY xyz Fe1\nVARY biso Fe1 O1\nVARY occ O1\n"
    "PHASE_B 0.4\n"
    "Cell 4.2 4.6 5.0 80 85 95\nSpgr P -1\n"
    "Atom Ni1 Ni 0.12 0.27 0.33 0.6 1.0\n"
    "U_ij 0.010 0.012 0.014 0.002 0.001 0.003\n"
    "Atom O2 O 0.41 0.15 0.22 0.9 1.0\n"
    "U_ij 0.015 0.011 0.013 -0.002 0.001 0.002\n"
    "SHARPF 0.7\nMODEL_SHARPF exponent all_dist\n"
    "GVARY cell\nGVARY Sharpf\nGVARY delta2\n"
    "VARY xyz Ni1\nVARY bani Ni1 O2\n";

TEST_F(Refinement, EveryColumnIsTheCentralDifferenceOfTheModel) {
  Prepare("two", kTwoPhases);
  ASSERT_EQ(gemlat::Ref_Count, 41) << screen_;
  Check_Columns(3e-3);
}

// A cell length named alone in a cubic, tetragonal or hexagonal phase moves the lengths the
// system ties to it (b, and c of a cubic cell): its column is the derivative of all of them,
// as the library's "cell" word gives it by sharing the code (and not twice then).
TEST_F(Refinement, ATiedCellLengthCarriesTheDerivativesOfTheLengthsThatFollowIt) {
  const std::string tail = "DAMP 0.03\nlsq_conditions\nend\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"cubic, a named", "PDF_RANGE 1.5 0.02 8.0\n" + tail + "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                         "Atom Ni1 Ni 0 0 0 0.40 1.0\nGVARY Scalef_01 Cell-a_01\nVARY biso Ni1\n"},
      {"cubic, the cell word", "PDF_RANGE 1.5 0.02 8.0\n" + tail + "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                               "Atom Ni1 Ni 0 0 0 0.40 1.0\nGVARY cell\n"},
      {"tetragonal", "PDF_RANGE 1.5 0.02 8.0\n" + tail + "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                     "Atom Ti1 Ti 0 0 0 0.40 0.125\nAtom O1 O 0.3048 0.3048 0 0.60 0.25\n"
                     "GVARY Cell-a_01 Cell-c_01\nVARY biso Ti1\n"},
      {"hexagonal", "PDF_RANGE 1.5 0.02 8.0\n" + tail + "Cell 3.209 3.209 5.211 90 90 120\nSpgr P 63/m m c\n"
                    "Atom Mg1 Mg 0.33333333 0.66666667 0.25 0.90 0.5\nU_ij 0.011 0.011 0.013 0.0055 0 0\n"
                    "GVARY Cell-a_01\nGVARY Cell-c_01\n"},
      // rhombohedral axes: b and c move with a, beta and gamma with alpha
      {"rhombohedral, the cell word", "PDF_RANGE 2.0 0.02 8.0\n" + tail + "Cell 4.745877 4.745877 4.745877 57.23266 "
                                      "57.23266 57.23266\nSpgr R -3 m:R\nAtom Bi1 Bi 0.2339 0.2339 0.2339 0.50 1.0\n"
                                      "GVARY cell\n"},
      {"rhombohedral, a and alpha named", "PDF_RANGE 2.0 0.02 8.0\n" + tail + "Cell 4.745877 4.745877 4.745877 "
                                          "57.23266 57.23266 57.23266\nSpgr -P 3* 2\n"
                                          "Atom Bi1 Bi 0.2339 0.2339 0.2339 0.50 1.0\nGVARY Cell-a_01 Cell-alpha_01\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare("tied", c.text);
    Check_Columns(3e-3);
  }
}

}  // namespace

namespace {

using namespace pairan;

// Codes shared by fields of different kinds (EQUAL) and by two phases: every holder adds
// its multiplier times its own derivative to the column, and the listing flags the first
// holder of each kind free.
TEST_F(Refinement, SharedCodesSumTheDerivativesOfAllTheirHolders) {
  const std::string text =
      "PATTERN_1 1.0\nPDF_RANGE 1.0 0.02 8.0\nDAMP 0.03\n"
      "PHASE_A 0.5\nCell 5.1 5.9 6.3 90 90 90\nSpgr P 21 21 21\n"
      "Atom Fe1 Fe 0.11 0.23 0.37 0.5 1.0\nAtom O1 O 0.31 0.07 0.19 0.8 0.9\n"
      "GVARY delta1\nVARY biso Fe1\nVARY occ O1\nEQUAL B_Fe1 Occ_O1 0.5\nVARY X_Fe1\nEQUAL X_Fe1 Y_O1 -1.0\n"
      "PHASE_B 0.5\nCell 4.2 4.6 5.0 80 85 95\nSpgr P -1\n"
      "Atom Ni1 Ni 0.12 0.27 0.33 0.6 1.0\nAtom O2 O 0.41 0.15 0.22 0.9 1.0\n"
      "GVARY delta1\n";
  Prepare("shared", text);
  // The occupancy of O1 and the Biso of Fe1 are one parameter.
  const auto& a = Asym_Atoms[0].Atoms;
  ASSERT_NE(a[0].Biso_Code, 0) << screen_;
  EXPECT_EQ(a[1].Occ_Code, a[0].Biso_Code);
  ASSERT_NE(a[0].X_Code[0], 0);
  EXPECT_EQ(a[1].X_Code[1], a[0].X_Code[0]);
  // Phase B's delta1 takes phase A's code, as a shared code of two phases.
  auto& d1a = NonAtomic_Params.Par[static_cast<std::size_t>(Phase_Param(0, 2))];
  auto& d1b = NonAtomic_Params.Par[static_cast<std::size_t>(Phase_Param(1, 2))];
  ASSERT_NE(d1a.Code, 0);
  ASSERT_NE(d1b.Code, 0);
  gemlat::Delete_Refinable_Parameter(d1b.Code);
  d1b.Code = d1a.Code;
  d1b.Multiplier = 2.0f;
  Phases[1].Delta1 = 2.0f * Phases[0].Delta1;
  List_Model_Parameters(-1);
  EXPECT_TRUE(NonAtomic_Free[static_cast<std::size_t>(Phase_Param(0, 2))]);
  EXPECT_FALSE(NonAtomic_Free[static_cast<std::size_t>(Phase_Param(1, 2))]);
  // Different kinds are not compared: both the Biso and the occupancy flags stay set.
  EXPECT_TRUE(Atom_Free[0][0][1]);
  EXPECT_TRUE(Atom_Free[0][1][0]);
  Check_Columns(3e-3);
}

// A code the vectors do not hold: the write-back refuses it, leaves the model as it was
// and says so.
TEST_F(Refinement, AWrongCodeStopsTheWriteBackWithTheLibraryMessage) {
  Prepare("wrong", "PDF_RANGE 1.0 0.02 6.0\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
                   "Atom Ni1 Ni 0 0 0 0.4 1.0\nlsq_conditions\nend\nVARY biso Ni1\n");
  ASSERT_EQ(gemlat::Ref_Count, 1);
  EXPECT_TRUE(Model_Codes_Valid());
  Asym_Atoms[0].Atoms[0].Occ_Code = 2;
  Asym_Atoms[0].Atoms[0].Occ_Mult = 1.0f;
  gemlat::Ref_Values[0] = 0.9f;
  EXPECT_FALSE(Model_Codes_Valid());
  EXPECT_FALSE(Apply_Refined_Vector("v"));
  EXPECT_EQ(Asym_Atoms[0].Atoms[0].Biso, 0.4f);
  EXPECT_NE(screen_.find(" => Number of Refinable parameters is wrong"), std::string::npos);
  // The fit function stops the fit instead of going on with a half-written model.
  std::vector<float> x{0.9f}, f(static_cast<std::size_t>(Total_Points()));
  gemlat::Matrix<float> J;
  int iflag = 1;
  Pdf_Fit_Function(Total_Points(), 1, x, f, J, iflag);
  EXPECT_EQ(iflag, -1);
  EXPECT_EQ(Asym_Atoms[0].Atoms[0].Biso, 0.4f);
}

}  // namespace

namespace {

using namespace pairan;

const char* kNickel = "PDF_RANGE 1.0 0.02 6.0\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.4 1.0\n";

class Setup : public pairan_test::Pairan_Fixture {
 protected:
  // Set-up of kNickel followed by text; false with the message in error_.
  bool Run_Setup(const std::string& code, const std::string& text) {
    EXPECT_TRUE(Load(code, std::string(kNickel) + text)) << screen_;
    return Setup_Refinement(refine_, error_, -1);
  }
  bool refine_ = false;
  std::string error_;
};

TEST_F(Setup, TheLsqConditionsBlock) {
  struct Case {
    const char* text;
    bool refine, box;
    int corrmax, maxfun;
    float tol;
  } cases[] = {
      {"VARY biso Ni1\n", false, false, 50, 200, 1e-5f},
      {"  LSQ_Conditions\n  MAXFUN 5000\nEND\n", true, false, 50, 5000, 1e-5f},
      {"lsq_conditions\n corrmax 30 tol 0.1\n maxfun 7000\n maxcyc 6000\nend\n", true, false, 30, 6000, 1e-5f},
      {"lsq_conditions\n boxp 50\n tol 0.001\nend\n", true, true, 50, 200, 1e-3f},
      {"lsq_conditions\n boxp 300\nend\n", true, false, 50, 200, 1e-5f},
      {"lsq_conditions\n boxp -5\nend\n", true, false, 50, 200, 1e-5f},
      // Six lines at most: the seventh is not part of the block.
      {"lsq_conditions\n!\n!\n!\n!\n!\n!\n maxfun 9000\n", true, false, 50, 200, 1e-5f},
      // A block on the last lines of the file, without its end line.
      {"GVARY Scalef\nlsq_conditions\n maxfun 4000", true, false, 50, 4000, 1e-5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(Run_Setup("lsq", c.text)) << error_;
    EXPECT_EQ(refine_, c.refine);
    EXPECT_EQ(Lsq_Conditions.constr, c.box);
    EXPECT_EQ(Lsq_Conditions.corrmax, c.corrmax);
    EXPECT_EQ(Lsq_Conditions.ncyc, c.maxfun);
    EXPECT_FLOAT_EQ(Lsq_Conditions.tol, c.tol);
  }
}

TEST_F(Setup, RefusalsNameWhatTheyRefuse) {
  EXPECT_FALSE(Run_Setup("bad_tol", "lsq_conditions\n tol abc\nend\n"));
  EXPECT_EQ(error_.rfind("Wrong value in the lsq_conditions block, line read as: tol abc (line ", 0), 0u) << error_;
  EXPECT_NE(error_.find(": 'abc' is no number)"), std::string::npos) << error_;
  // A repeat count stands for the value; a null gives none, and is named.
  EXPECT_TRUE(Run_Setup("star_tol", "lsq_conditions\n tol 1*0.0001\nend\n")) << error_;
  EXPECT_FLOAT_EQ(Lsq_Conditions.tol, 0.0001f);
  EXPECT_FALSE(Run_Setup("null_tol", "lsq_conditions\n tol ,\nend\n"));
  EXPECT_NE(error_.find("it ends before value 1)"), std::string::npos) << error_;
  EXPECT_FALSE(Run_Setup("bad_max", "lsq_conditions\n maxfun 1.5e3\nend\n"));
  EXPECT_EQ(error_.rfind("Wrong value in the lsq_conditions block, line read as: maxfun 1.5e3 (line ", 0), 0u) << error_;
  EXPECT_FALSE(Run_Setup("bad_nan", "lsq_conditions\n boxp nan\nend\n"));
  // A sharpening factor of 0 would give pairs of no width.
  EXPECT_FALSE(Run_Setup("zero_sharp", "SHARPF 0\nMODEL_SHARPF factor all_dist\n"));
  EXPECT_EQ(error_, "The sharpening factor of phase 1 is zero: its pairs would have no width");
  // An isotropic atom without a positive B, or a cell without atoms: refused before any
  // Gaussian of no width or any division by the number of atoms.
  ASSERT_TRUE(Load("zero_b", kNickel)) << screen_;
  Asym_Atoms[0].Atoms[0].Biso = 0.0f;
  EXPECT_FALSE(Setup_Refinement(refine_, error_, -1));
  EXPECT_EQ(error_, "Atom Ni1 of phase 1 has no positive Biso: its pairs would have no width");
  ASSERT_TRUE(Load("no_cell_atoms", kNickel)) << screen_;
  Cell_Atoms[0].N_Atoms = 0;
  EXPECT_FALSE(Setup_Refinement(refine_, error_, -1));
  EXPECT_EQ(error_, "Phase 1 has no atoms in its cell: its G(r) cannot be refined");
  // 50 VARY lines are kept; a 51st stops the run like a 51st GVARY line.
  std::string vary;
  for (int i = 0; i < 50; ++i) vary += "VARY biso Ni1\n";
  ASSERT_TRUE(Run_Setup("vary50", vary)) << error_;
  EXPECT_EQ(VARY_Lines.size(), 50u);
  try {
    Run_Setup("vary51", vary + "VARY biso Ni1\n");
    ADD_FAILURE() << "no stop";
  } catch (const pairan_test::Stopped& s) {
    EXPECT_NE(s.status, 0);
  }
  EXPECT_NE(screen_.find(" => ERROR! Too many (>50) VARY lines!"), std::string::npos);
}

// A GVARY word that names no parameter is named, on the screen and in the listing, and the
// right names after it are refined, also in the pattern block of a run of two patterns.
TEST_F(Setup, AMisspeltGvaryNameIsNamedAndTheOthersAreRefined) {
  auto code_of = [](int idx) { return NonAtomic_Params.Par[static_cast<std::size_t>(idx)].Code; };
  units::Open_Options opt;
  opt.status = "replace";
  opt.action = "write";
  ASSERT_TRUE(Load("misspelt", std::string(kNickel) + "GVARY Scalef_01 Qdampp_01 delta2_01\n")) << screen_;
  const std::string listing = pairan_test::Test_Dir() + "/misspelt_listing.out";
  units::Open(11, listing, opt);
  ASSERT_TRUE(Setup_Refinement(refine_, error_, 11)) << error_;
  units::Close(11);
  EXPECT_NE(screen_.find(" => NonAtomic label not found for Qdampp_01\n"), std::string::npos) << screen_;
  EXPECT_NE(pairan_test::Read_Text(listing).find(" => NonAtomic label not found for Qdampp_01\n"), std::string::npos);
  EXPECT_NE(code_of(Pattern_Param(0, 1)), 0);
  EXPECT_EQ(code_of(Pattern_Param(0, 2)), 0);
  EXPECT_NE(code_of(Phase_Param(0, 3)), 0);
  EXPECT_EQ(gemlat::Ref_Count, 2);

  screen_.clear();
  const std::string phase = "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.4 1.0\n";
  ASSERT_TRUE(Load("misspelt2", "PATTERN_1\nPDF_RANGE 1 0.02 5\nGVARY Scalf Qdamp\nPATTERN_2\nPDF_RANGE 1 0.02 5\n"
                                "GVARY Scalef\nPHASE_A 0.3\n" + phase + "PHASE_B 0.7\n" + phase + "GVARY delta2\n"))
      << screen_;
  ASSERT_TRUE(Setup_Refinement(refine_, error_, -1)) << error_;
  EXPECT_NE(screen_.find(" => NonAtomic label not found for Scalf\n"), std::string::npos) << screen_;
  EXPECT_EQ(screen_.find("not found for Scalef"), std::string::npos) << screen_;
  EXPECT_EQ(code_of(Pattern_Param(0, 1)), 0);
  EXPECT_NE(code_of(Pattern_Param(0, 2)), 0);
  EXPECT_NE(code_of(Pattern_Param(1, 1)), 0);
  EXPECT_NE(code_of(Phase_Param(1, 3)), 0);
  EXPECT_EQ(gemlat::Ref_Count, 3);
}

// A cell entry named alone that the crystal system sets moves nothing: it is not refined,
// and the screen says why; the later parameters close up. b sharing a's code (the "cell"
// word) is a's own.
TEST_F(Setup, CellEntriesTheSystemSetsAreNotRefined) {
  const std::string rutile = "PDF_RANGE 1.0 0.02 6.0\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                             "Atom Ti1 Ti 0 0 0 0.4 0.125\nAtom O1 O 0.3048 0.3048 0 0.6 0.25\n";
  auto code_of = [](int k) { return NonAtomic_Params.Par[static_cast<std::size_t>(Phase_Param(0, k))].Code; };
  ASSERT_TRUE(Load("tied_named", rutile + "GVARY Cell-b_01 Scalef_01 Cell-gamma_01 Cell-c_01\nVARY biso Ti1\n")) << screen_;
  ASSERT_TRUE(Setup_Refinement(refine_, error_, -1)) << error_;
  EXPECT_NE(screen_.find(" => Cell-b_01 is not refined: the Tetragonal cell takes b from Cell-a_01\n"), std::string::npos)
      << screen_;
  EXPECT_NE(screen_.find(" => Cell-gamma_01 is not refined: the Tetragonal cell fixes gamma at 90 degrees\n"),
            std::string::npos);
  EXPECT_EQ(code_of(5), 0);
  EXPECT_EQ(code_of(9), 0);
  EXPECT_EQ(NonAtomic_Params.Par[static_cast<std::size_t>(Pattern_Param(0, 1))].Code, 1);
  EXPECT_EQ(code_of(6), 2);
  EXPECT_EQ(Asym_Atoms[0].Atoms[0].Biso_Code, 3);
  EXPECT_EQ(gemlat::Ref_Count, 3);
  EXPECT_EQ(ftext::Trimmed_Both(gemlat::Ref_Names[2]), "B_Ti1");

  screen_.clear();
  ASSERT_TRUE(Load("tied_word", rutile + "GVARY cell\n")) << screen_;
  ASSERT_TRUE(Setup_Refinement(refine_, error_, -1)) << error_;
  EXPECT_EQ(screen_.find("is not refined"), std::string::npos) << screen_;
  EXPECT_EQ(code_of(5), code_of(4));
  EXPECT_EQ(gemlat::Ref_Count, 2);
}

// Every crystal system and setting: the six cell entries moved as a refinement may move
// them, the write-back ties the cell by the axes of the group. The tied cell keeps the
// metric of the group (R^T G R = G for every operator, a test independent of the rule), and
// the entries the system leaves free keep their values.
TEST_F(Setup, TheTiedCellKeepsTheMetricOfTheGroup) {
  const std::array<float, 6> hex{3.209f, 3.209f, 5.211f, 90.0f, 90.0f, 120.0f};
  const std::array<float, 6> rho{4.745877f, 4.745877f, 4.745877f, 57.23266f, 57.23266f, 57.23266f};
  struct Case {
    const char* symbol;
    std::array<float, 6> cell;
    std::vector<int> free;   // the entries that keep their move
  } cases[] = {
      {"P -1", {4.2f, 4.6f, 5.0f, 80.0f, 85.0f, 95.0f}, {0, 1, 2, 3, 4, 5}},
      {"P 1 2/m 1", {4.2f, 4.6f, 5.0f, 90.0f, 100.0f, 90.0f}, {0, 1, 2, 4}},
      {"P 1 1 2/m", {4.2f, 4.6f, 5.0f, 90.0f, 90.0f, 100.0f}, {0, 1, 2, 5}},
      {"P 2/m 1 1", {4.2f, 4.6f, 5.0f, 100.0f, 90.0f, 90.0f}, {0, 1, 2, 3}},
      {"P m m m", {4.2f, 4.6f, 5.0f, 90.0f, 90.0f, 90.0f}, {0, 1, 2}},
      {"P 4/m m m", {4.2f, 4.2f, 5.0f, 90.0f, 90.0f, 90.0f}, {0, 2}},
      {"P -3 m 1", hex, {0, 2}},
      {"R -3 m", {4.5461f, 4.5461f, 11.862f, 90.0f, 90.0f, 120.0f}, {0, 2}},
      {"R -3 m:R", rho, {0, 3}},
      {"-P 3* 2", rho, {0, 3}},
      {"R 3 :R", rho, {0, 3}},
      {"P 63/m m c", hex, {0, 2}},
      {"F m -3 m", {3.524f, 3.524f, 3.524f, 90.0f, 90.0f, 90.0f}, {0}},
  };
  const float move[6] = {0.011f, 0.023f, 0.037f, 0.13f, 0.29f, 0.41f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    std::ostringstream text;
    text << "PDF_RANGE 1.0 0.05 4.0\nCell";
    for (float v : c.cell) text << " " << v;
    text << "\nSpgr " << c.symbol << "\nAtom X1 Ni 0.11 0.23 0.37 0.5 1.0\n";
    ASSERT_TRUE(Load("tie", text.str())) << screen_;
    Build_NonAtomic_Parameter_List(3 * NPatt + 11 * NPhase);
    for (int k = 0; k < 6; ++k) NonAtomic_Params.Par[static_cast<std::size_t>(Phase_Param(0, 4 + k))].Value += move[k];
    Update_Phase_Cell(1);
    const gemlat::Cell_Type& cell = Cells[0];
    for (int k : c.free) {
      const float want = c.cell[static_cast<std::size_t>(k)] + move[k];
      EXPECT_NEAR(k < 3 ? cell.Lengths[static_cast<std::size_t>(k)] : cell.Angles[static_cast<std::size_t>(k - 3)], want,
                  1e-4f) << "entry " << k;
    }
    const auto& G = cell.GD;
    for (const auto& op : Space_Groups[0].Operators) {
      double worst = 0.0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double g = 0.0;
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) g += op.Rot[p][i] * static_cast<double>(G[p][q]) * op.Rot[q][j];
          worst = std::max(worst, std::fabs(g - G[i][j]));
        }
      EXPECT_LT(worst, 2e-4) << "an operator changes the metric of the cell " << cell.Lengths[0] << " " << cell.Lengths[1]
                             << " " << cell.Lengths[2] << " " << cell.Angles[0] << " " << cell.Angles[1] << " "
                             << cell.Angles[2];
    }
  }
}

TEST_F(Setup, TheNonAtomicListOfTwoPatternsAndTwoPhases) {
  const std::string phase = "Cell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.4 1.0\n";
  ASSERT_TRUE(Load("list", "PATTERN_1\nPDF_RANGE 1 0.02 5\nPATTERN_2\nPDF_RANGE 1 0.02 5\nPHASE_A 0.3\n" + phase +
                               "PHASE_B 0.7\n" + phase))
      << screen_;
  ASSERT_TRUE(Setup_Refinement(refine_, error_, -1)) << error_;
  ASSERT_EQ(NonAtomic_Params.NPar, 28);
  EXPECT_EQ(NonAtomic_Params.Par[6].Name, "xfract_01           ");
  EXPECT_EQ(NonAtomic_Params.Par[17].Name, "xfract_02           ");
  EXPECT_NEAR(NonAtomic_Params.Par[17].Value, 1.0f - NonAtomic_Params.Par[6].Value, 1e-6f);
  EXPECT_EQ(NonAtomic_Params.Par[26].Name, "Size_02             ");
  EXPECT_EQ(NonAtomic_Params.Par[27].Name, "Sharpf_02           ");
}

// The Qmax filter against numpy.fft on 2n - 1 points, the components from K on cleared
// (K = ceil(Qmax (2n-1) dr / 2 pi)); K = 1 clears everything, K > n nothing.
TEST(Termination_Filter, MatchesTheTransformCutAtQmax) {
  const std::vector<double> y = {1, 3, -2, 0.5, 4, -1, 2, 0.25};
  struct Case {
    float qmax;
    std::vector<double> want;
  } cases[] = {
      {10.0f, {0.6201599, 0.8579149, 1.036665, 1.125503, 1.109067, 0.9902002, 0.7894549, 0.5415421}},
      {2.0f, {0, 0, 0, 0, 0, 0, 0, 0}},
      {40.0f, y},
  };
  for (const Case& c : cases) {
    std::vector<double> v = y;
    Termination_Filter(v, c.qmax, 0.1f);
    for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], c.want[k], 2e-6) << c.qmax << " " << k;
  }
  std::vector<double> one = {2.5};
  Termination_Filter(one, 2.0f, 0.1f);   // K = 1 on a grid of one point
  EXPECT_EQ(one[0], 0.0);
}

}  // namespace

namespace {

using namespace pairan;

// Each phase's rows are the restraints it stored, not its count of lines: a line may hold
// several, and the keyword file's own DFIX lines come on top of the restraint file's.
TEST_F(Setup, RestraintRowsFollowTheRestraintsEachPhaseStored) {
  const std::string r1 = pairan_test::Write_Text("p1.rst", "DFIX 1.5 0.01 C1 C2 C2 C3\nAFIX 110 0.5 C1 C2 C3\n");
  const std::string r2 = pairan_test::Write_Text("p2.rst", "DFIX 1.4 0.01 C1 C2\n");
  const std::string mol = "Cell 10 10 10 90 90 90\nSpgr P 1\nAtom C1 C 0.10 0.10 0.10 1.0 1.0\n"
                          "Atom C2 C 0.25 0.10 0.10 1.0 1.0\nAtom C3 C 0.30 0.22 0.10 1.0 1.0\n";
  ASSERT_TRUE(Load("rows", "PATTERN_1\nPDF_RANGE 1 0.02 5\nPHASE_1 0.5\n" + mol + "RESTR_FILE " + r1 +
                               "\nDFIX 2.5 0.02 C1 C3\nPHASE_2 0.5\n" + mol + "RESTR_FILE " + r2 + "\n"))
      << screen_;
  ASSERT_TRUE(Setup_Refinement(refine_, error_, -1)) << error_;
  EXPECT_EQ(Dist_Stored[0], 3);
  EXPECT_EQ(Angle_Stored[0], 1);
  EXPECT_EQ(Dist_Stored[1], 1);
  EXPECT_EQ(Dist_First[1], 3);
  EXPECT_EQ(Restraint_Rows(), 5);
  ASSERT_EQ(Dist_Restraints.size(), 4u);
  EXPECT_FLOAT_EQ(Dist_Restraints[3].Obs, 1.4f);
  // The phase's distance restraints switched off: its rows go, the next phase keeps its own.
  NoRest_Dist[0] = true;
  EXPECT_EQ(Restraint_Rows(), 2);
}

}  // namespace

namespace {

using namespace pairan;

// The basic model against the full one where they must agree (one pattern, one phase, no
// sharpening, no size envelope): they differ only by the tails beyond 2.12 widths and
// the pairs just outside the grid.
TEST_F(Refinement, TheBasicModelMatchesTheFullOneWithoutSharpeningOrSize) {
  Prepare("basic", "PDF_RANGE 1.0 0.01 7.0\nDAMP 0.03\nBROAD 0.02\nDELTAS 0.2 0.1\n"
                   "Cell 5.1 5.9 6.3 90 90 90\nSpgr P 21 21 21\n"
                   "Atom Fe1 Fe 0.11 0.23 0.37 0.5 1.0\nAtom O1 O 0.31 0.07 0.19 0.8 0.9\n"
                   "lsq_conditions\nend\nGVARY Scalef\nGVARY cell\nGVARY delta1\nVARY xyz Fe1\nVARY biso O1\n");
  const int n = gemlat::Ref_Count;
  ASSERT_EQ(n, 9) << screen_;
  ASSERT_TRUE(Apply_Refined_Vector("v"));
  const int np = Total_Points();
  gemlat::Matrix<float> full(static_cast<std::size_t>(np), static_cast<std::size_t>(n));
  Calc_Gr_And_Derivatives(&full);
  const std::vector<float> g_full = Patterns[0].G_Calc;
  gemlat::NonAtomic_Parameter_List_Type basic;
  basic.NPar = 12;
  basic.Par.assign(NonAtomic_Params.Par.begin(), NonAtomic_Params.Par.begin() + 12);
  gemlat::Matrix<float> jb(static_cast<std::size_t>(np), static_cast<std::size_t>(n));
  Calc_Gr_And_Derivatives_Basic(basic, &jb);
  double gmax = 0.0;
  for (int k = 0; k < np; ++k) gmax = std::max(gmax, std::fabs(static_cast<double>(g_full[static_cast<std::size_t>(k)])));
  for (int k = 0; k < np; ++k)
    EXPECT_NEAR(Patterns[0].G_Calc[static_cast<std::size_t>(k)], g_full[static_cast<std::size_t>(k)], 1e-4 * gmax) << k;
  for (int c = 0; c < n; ++c) {
    double jmax = 0.0;
    for (int k = 0; k < np; ++k) jmax = std::max(jmax, std::fabs(static_cast<double>(full(static_cast<std::size_t>(k), static_cast<std::size_t>(c)))));
    // The end points differ by design: the full model adds the tails of pairs beyond the
    // grid to them.
    for (int k = 1; k + 1 < np; ++k)
      ASSERT_NEAR(jb(static_cast<std::size_t>(k), static_cast<std::size_t>(c)), full(static_cast<std::size_t>(k), static_cast<std::size_t>(c)),
                  1e-3 * jmax)
          << gemlat::Ref_Names[static_cast<std::size_t>(c)] << " " << k;
  }
  // A size envelope or sharpening has no part in the basic model.
  Phases[0].Diameter = 20.0f;
  Calc_Gr_And_Derivatives_Basic(basic);
  for (int k = 0; k < np; ++k)
    EXPECT_NEAR(Patterns[0].G_Calc[static_cast<std::size_t>(k)], g_full[static_cast<std::size_t>(k)], 1e-4 * gmax) << k;
}

}  // namespace

namespace {

using namespace pairan;

TEST_F(Setup, TheConditionsReportAndTheModelListing) {
  ASSERT_TRUE(Load("report", std::string(kNickel) + "lsq_conditions\n boxp 20\n corrmax 30\nend\nGVARY Scalef\nGVARY cell\n"
                                                  "VARY biso Ni1\n"))
      << screen_;
  const std::string file = pairan_test::Test_Dir() + "/report_listing.txt";
  units::Open_Options opt;
  opt.status = "replace";
  opt.action = "write";
  ASSERT_EQ(units::Open(44, file, opt), 0);
  ASSERT_TRUE(Setup_Refinement(refine_, error_, 44)) << error_;
  units::Close(44);
  std::vector<std::string> got;
  std::istringstream in(pairan_test::Read_Text(file));
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    got.push_back(l);
  }
  const std::vector<std::string> want = {
      "",
      " => CONDITIONS of refinement:",
      "      Number of free parameters:   3",
      "      Output correlations higher than   30%",
      "      Tolerance for convergence:  0.10000E-04",
      "      Number of cycles/function evaluations:    400",
      "      Box constraints applied for a percentage +/-  20.0 of the initial values",
      "",
      " => GVARY instructions read (Non-atomic parameters):   2",
      "       gvary scalef",
      "       gvary cell",
      "",
      " => Non-atomic refinable Parameters:    14",
      "",
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier   Order in Model",
      " =============================================================================================================================",
      "    Scalef_01    1        Scalef_01     1.0000        0.0000        0.0000        0.0000         0         1.000        1",
      "    Cell-a_01    2        Cell-a_01     3.5240        0.0000        0.0000        0.0000         0         1.000        7",
      "    Cell-b_01    2        Cell-a_01     3.5240        0.0000        0.0000        0.0000         0         1.000        7",
      "    Cell-c_01    2        Cell-a_01     3.5240        0.0000        0.0000        0.0000         0         1.000        7",
      "",
      " => VARY instructions read (Atomic parameters):   1",
      "       vary biso ni1",
      "",
      " => Refinable Parameters:     3",
      "",
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom",
      " ===========================================================================================================================",
      "    B_Ni1        3        B_Ni1         0.4000        0.0000        0.0000        0.0000         0         1.000        1",
      "",
      " -----------------------------------------------------------------------",
      " LIST OF ALL PARAMETERS OF THE MODEL TOGETHER WITH CODES AND FREE STATUS",
      " -----------------------------------------------------------------------",
      "",
      "    N   Parameter Name          Value      L-code Multiplier   Free",
      "    1   Scalef_01               1.0000        1    1.0000      T",
      "    2   Qdamp_01                0.0000        0    0.0000      F",
      "    3   Qbroad_01               0.0000        0    0.0000      F",
      "    4   xfract_01               1.0000        0    0.0000      F",
      "    5   delta1_01               0.0000        0    0.0000      F",
      "    6   delta2_01               0.0000        0    0.0000      F",
      "    7   Cell-a_01               3.5240        2    1.0000      T",
      "    8   Cell-b_01               3.5240        2    1.0000      F",
      "    9   Cell-c_01               3.5240        2    1.0000      F",
      "   10   Cell-alpha_01           90.000        0    0.0000      F",
      "   11   Cell-beta_01            90.000        0    0.0000      F",
      "   12   Cell-gamma_01           90.000        0    0.0000      F",
      "   13   Size_01                 0.0000        0    0.0000      F",
      "   14   Sharpf_01               1.0000        0    0.0000      F",
      "",
      " => Model and type of Sharpening: Factor  Intra_Dist",
      "",
      "",
      " => PHASE #001",
      "",
      "       Label        ScattFact          X           Y           Z         Biso         Occ         U(11)       U(22)       U(33)       U(12)       U(13)       U(23)",
      "    1  Ni1                 Ni      0.000000    0.000000    0.000000    0.400000     0.02083     0.00507     0.00507     0.00507    -0.00000    -0.00000    -0.00000",
      "                                         0           0           0           3           0           0           0           0           0           0           0",
      "                                         F           F           F           T           F           F           F           F           F           F           F"
  };
  EXPECT_EQ(got, want);
}

}  // namespace

namespace {

using namespace pairan;

// Residuals weighted by the pattern weight over sigma, R-F of a pattern without signal
// taken as 0 (no division by its zero sum), a trial no better than the best taken back.
TEST_F(Refinement, TheFitFunctionRowsAndItsAcceptance) {
  Prepare("fitfn", std::string(kNickel) + "lsq_conditions\nend\nGVARY Scalef\n");
  PDF_Pattern& p = Patterns[0];
  ASSERT_EQ(gemlat::Ref_Count, 1);
  p.Sum_Abs_G = 0.0f;
  const int m = Total_Points();
  std::vector<float> x{1.0f}, f(static_cast<std::size_t>(m));
  gemlat::Matrix<float> J;
  int iflag = 1;
  Pdf_Fit_Function(m, 1, x, f, J, iflag);
  EXPECT_EQ(iflag, 1);
  EXPECT_EQ(Last_RF, 0.0f);
  EXPECT_TRUE(std::isfinite(Last_Chi2));
  EXPECT_EQ(Lsq_Conditions.nfev, 1);
  EXPECT_NE(screen_.find("    Iteration:   1  R-F(Sum(|Gobs-Gcal|)/Sum|Gobs|):    0.000  Chi2="), std::string::npos) << screen_;
  for (int k = 0; k < m; ++k) ASSERT_FLOAT_EQ(f[static_cast<std::size_t>(k)], -p.G_Calc[static_cast<std::size_t>(k)]);
  // A worse trial: the model and the vector return to the best values.
  x[0] = 3.0f;
  Pdf_Fit_Function(m, 1, x, f, J, iflag);
  EXPECT_EQ(Lsq_Conditions.nfev, 1);
  EXPECT_FLOAT_EQ(gemlat::Ref_Values[0], 1.0f);
  EXPECT_FLOAT_EQ(Patterns[0].Scale, 1.0f);
  // The Jacobian rows: minus the model's over sigma.
  iflag = 2;
  Pdf_Fit_Function(m, 1, x, f, J, iflag);
  ASSERT_EQ(J.rows(), static_cast<std::size_t>(m));
  Calc_Gr_And_Derivatives();
  for (int k = 0; k < m; k += 37) EXPECT_NEAR(J(static_cast<std::size_t>(k), 0), -Patterns[0].G_Calc[static_cast<std::size_t>(k)], 1e-4f);
  EXPECT_EQ(Lsq_Conditions.njev, 1);
}

}  // namespace
