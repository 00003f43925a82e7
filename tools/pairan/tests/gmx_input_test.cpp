// The keyword file of a run: pattern and phase keywords, refusals, the phase set-up
// (U from B, occupancies, formula, densities) and the fatal value errors.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/io/structure_io.h"
#include "tools/pairan/refined_gmx.h"
#include "tools/pairan/tests/pairan_test_support.h"

namespace {

using namespace pairan;
using pairan_test::Pairan_Fixture;
using pairan_test::Stopped;

// Face-centred nickel with one atom on a site of multiplicity 4, so a phase holds 4 atoms per
// cell; the counts and densities below start from that. The text ends with a line end, so a test
// can put pattern keywords in front of it and phase keywords after it.
const std::string kPhase =
    "Cell  3.524 3.524 3.524 90 90 90\n"
    "Spgr  F m -3 m\n"
    "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\n";

// Adds nothing to the base fixture, whose Load and screen_ the tests use. Results are read from
// tables of namespace pairan such as Patterns, Phases and Cells, so a check speaks of the latest
// Load and must come before the next one.
class Gmx_Input : public Pairan_Fixture {};

TEST_F(Gmx_Input, PatternKeywordsAndTheirDefaults) {
  struct Case {
    std::string lines;
    float rmin, dr, rmax;
    int npoints;
    float qmax;
    bool termination;
    int radiation;
  } cases[] = {
      {"PDF_RANGE 1.5 0.02 30\n", 1.5f, 0.02f, 30.0f, 1426, 0.0f, false, 0},
      {"PDF_RANGE 1.5 0.02\n", 0.1f, 0.01f, 20.0f, 1991, 0.0f, false, 0},
      {"PDF_RANGE 0 0 0\nQMAX 25\n", 0.1f, 0.01f, 20.0f, 1991, 25.0f, true, 0},
      // From its upper end: the same range, not the default one.
      {"PDF_RANGE 30 0.02 1.5\n", 1.5f, 0.02f, 30.0f, 1426, 0.0f, false, 0},
      {"PDF_RANGE 2.5 0.01 2.5\n", 2.5f, 0.01f, 2.5f, 1, 0.0f, false, 0},
      {"PDF_RANGE 1.5 -0.02 30\n", 0.1f, 0.01f, 20.0f, 1991, 0.0f, false, 0},
      {"  qmax 2.5\n  jobtype neutrons\n", 0.0f, 0.0f, 0.0f, 0, 2.5f, false, 1},
      {"QMAX\nRADIATION xray\n", 0.0f, 0.0f, 0.0f, 0, 0.0f, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_TRUE(Load("keys", c.lines + kPhase)) << screen_;
    // These texts have no PATTERN_ line, yet their keywords land in a first pattern that exists
    // all the same.
    const PDF_Pattern& p = Patterns[0];
    EXPECT_FLOAT_EQ(p.RMin, c.rmin);
    EXPECT_FLOAT_EQ(p.DR, c.dr);
    EXPECT_FLOAT_EQ(p.RMax, c.rmax);
    EXPECT_EQ(p.NPoints, c.npoints);
    EXPECT_FLOAT_EQ(p.QMax, c.qmax);
    EXPECT_EQ(p.Termination, c.termination);
    EXPECT_EQ(p.Radiation, c.radiation);
  }
}

TEST_F(Gmx_Input, PatternWeightsAndPhaseConcentrationsAreNormalised) {
  // PATTERN_1 has no weight and counts as 1.0, so with the 3 of PATTERN_2 the weights become 1/4
  // and 3/4. PDFGETFILE followed only by a comment counts as having no value and takes the default
  // file name, as the bare PDFFORMAT takes its default format. Each keyword belongs to the
  // PATTERN_ line before it.
  const std::string text = "PATTERN_1\nPDFGETFILE ! only a comment\nPATTERN_2 3\nPDFFORMAT\n"
                           "PHASE_NiA 1.0\n" + kPhase + "PHASE_NiB 3.0\n" + kPhase;
  ASSERT_TRUE(Load("weights", text)) << screen_;
  ASSERT_EQ(NPatt, 2);
  ASSERT_EQ(NPhase, 2);
  EXPECT_FLOAT_EQ(Patterns[0].Weight, 0.25f);
  EXPECT_FLOAT_EQ(Patterns[1].Weight, 0.75f);
  EXPECT_EQ(Patterns[0].Data_File, "pdf_pattern.dat");
  EXPECT_EQ(Patterns[1].Data_Format, "pdfgui");
  EXPECT_FLOAT_EQ(Phases[0].Concentration, 0.25f);
  EXPECT_FLOAT_EQ(Phases[1].Concentration, 0.75f);
}

// A phase line without its concentration takes 1.0 and says so, naming the line (it stopped
// the run with "Blank line").
TEST_F(Gmx_Input, APhaseWithoutItsConcentrationTakesOne) {
  for (const char* bare : {"PHASE_", "PHASE_NiA", "PHASE_NiA  ! no value"}) {
    SCOPED_TRACE(bare);
    // Without this the message of the previous form could satisfy the search below.
    screen_.clear();
    ASSERT_TRUE(Load("bare", std::string(bare) + "\n" + kPhase + "PHASE_NiB 3.0\n" + kPhase)) << screen_;
    ASSERT_EQ(NPhase, 2);
    // The concentration taken, 1.0, is normalised with the 3.0 of the second phase: 1 / (1 + 3) =
    // 0.25.
    EXPECT_FLOAT_EQ(Phases[0].Concentration, 0.25f);
    EXPECT_FLOAT_EQ(Phases[1].Concentration, 0.75f);
    // The message quotes the line as written, trailing comment included, and gives its number in
    // the file, here 1 because the phase line opens the text.
    EXPECT_NE(screen_.find(" => Line 1 of " + pairan_test::Test_Dir() + "/bare.gmx (" + std::string(bare) +
                           ") gives no value: the concentration 1.0 is taken"),
              std::string::npos)
        << screen_;
  }
}

// Every keyword whose value is left out or does not read takes the default of its table,
// as before, and now says so, with the line, on the screen and in the listing.
TEST_F(Gmx_Input, DefaultsTakenAreSaid) {
  // A case fills either pattern, which goes before the phase lines, or phase, which goes after
  // them. In the expected text the line is quoted as typed, but the refused word appears in
  // capitals: x is reported as 'X' and 0x10 as '0X10'.
  const struct {
    std::string pattern, phase, said;
  } cases[] = {
      {"PATTERN_1 x\n", "", "(PATTERN_1 x) does not read: the weight 1.0 is taken ('X' is no number)"},
      {"PDF_RANGE 1.5 0.02\n", "", "(PDF_RANGE 1.5 0.02) does not read: the grid 0.1 0.01 20.0 is taken (it ends before value 3)"},
      {"PDF_RANGE ,0.02,12\n", "", "(PDF_RANGE ,0.02,12) does not read: the grid 0.1 0.01 20.0 is taken (value 1 is a null)"},
      {"QMAX\n", "", "(QMAX) gives no value: 0.0 is taken"},
      // a number by the rule only: 0x10 was 16
      {"QMAX 0x10\n", "", "(QMAX 0x10) does not read: 0.0 is taken ('0X10' is no number)"},
      {"MODIF 0.9 1O 0\n", "", "(MODIF 0.9 1O 0) does not read: 0.95 10.0 0.0 is taken ('1O' is no number)"},
      {"GLOBAL_ITERATIONS many\n", "", "(GLOBAL_ITERATIONS many) does not read: 1 is taken"},
      {"", "DNS\n", "(DNS) gives no value: -1.0 (the density of the atoms) is taken"},
      {"", "RCUT 1.5.1\n", "(RCUT 1.5.1) does not read: 0.0 is taken ('1.5.1' is no number)"},
      {"", "SRATIO ?\n", "(SRATIO ?) does not read: 1.0 is taken ('?' is no number)"},
      {"", "SUPCEL 2 2\n", "(SUPCEL 2 2) does not read: the super-cell as it was (1 1 1) is taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    screen_.clear();
    ASSERT_TRUE(Load("said", c.pattern + kPhase + c.phase)) << screen_;
    EXPECT_NE(screen_.find(" => Line "), std::string::npos);
    // The line end in the searched text shows that nothing follows the stated reason on its line.
    EXPECT_NE(screen_.find("said.gmx " + c.said + "\n"), std::string::npos) << screen_;
    // The listing is read back from disk, so text still held in the unit's buffer has to be
    // written out first.
    units::Flush(pairan::Lun_Out);
    EXPECT_NE(pairan_test::Read_Text(pairan_test::Test_Dir() + "/said_pdf.out").find(c.said), std::string::npos);
  }
}

// Two loads: the first gives keywords with values left out or in need of adjustment, the second
// gives the other branch of several of them, such as SUPCEL with its answer and a sharpening model
// that is not known.
TEST_F(Gmx_Input, PhaseKeywords) {
  const std::string text = kPhase +
                           "SPHSIZE 2.4 35\nMODEL_SHARPF exponent intra_dist\nDELTAS 0.5(1) 0.2\n"
                           "NOREST_DIST\nRESTR_FILE\nPAIRFILE\nSUPCEL 2 2 1\n";
  ASSERT_TRUE(Load("phase", text)) << screen_;
  const PDF_Phase_Type& ph = Phases[0];
  // 2.4 comes out as 5 here and 7.6 as 8 in the second load, which is rounding to the nearest
  // integer with 5 as the least value.
  EXPECT_EQ(ph.NSize, 5);
  EXPECT_FLOAT_EQ(ph.Diameter, 35.0f);
  EXPECT_EQ(Sharp_Model[0], "EXPONENT");
  EXPECT_EQ(Sharp_Dist_Mode[0], 2);
  EXPECT_FALSE(Write_Sharp_List);
  EXPECT_FLOAT_EQ(ph.Delta1, 0.5f);
  // The digit in brackets counts in the last decimal place of its value, so 0.5(1) means 0.5 with
  // a sigma of 0.1.
  EXPECT_FLOAT_EQ(ph.Delta1_Sigma, 0.1f);
  EXPECT_FALSE(NoRest_Dist[0]);   // cleared by the later RESTR_FILE
  EXPECT_TRUE(ph.Write_Pairs);
  EXPECT_EQ(ph.Pairs_File, "pdf_pairs.dat");
  EXPECT_EQ(ph.Supercell, (std::array<int, 3>{1, 1, 1}));   // SUPCEL without its answer
  EXPECT_FLOAT_EQ(ph.RCut, 0.0f);   // no broadening given: RCut stays

  ASSERT_TRUE(Load("phase2", kPhase + "SPHSIZE 7.6 40\nMODEL_SHARPF odd\nSUPCEL 2 2 1 Y\n"
                                      "DELTAS 0.5 0\nDNS 8.9\n")) << screen_;
  EXPECT_EQ(Phases[0].NSize, 8);
  // An unknown model name is not refused: the load succeeds with the model Factor and distance
  // mode 4.
  EXPECT_EQ(Sharp_Model[0], "Factor");
  EXPECT_EQ(Sharp_Dist_Mode[0], 4);
  EXPECT_EQ(Phases[0].Supercell, (std::array<int, 3>{2, 2, 1}));
  // The super-cell is really built: 4 atoms x 2 x 2 x 1 = 16, and the cell edge doubles from 3.524
  // to 7.048.
  EXPECT_EQ(Cell_Atoms[0].N_Atoms, 16);
  EXPECT_TRUE(List_Cell_Atoms);
  EXPECT_FLOAT_EQ(Cells[0].Lengths[0], 7.048f);
  EXPECT_FLOAT_EQ(Phases[0].RCut, RMax_All);
  // DNS: number density from the formula's mean mass (Ni 58.693).
  EXPECT_NEAR(Phases[0].Number_Density, 8.9f * 6.0221f / (10.0f * 58.6934f), 1e-4f);
}

// Expected values come from the cell contents. For nickel, 4 x 58.6934 amu in 3.524^3 = 43.763 A^3
// gives 8.908 g/cm3 and 0.0914 atoms per A^3. The formula counts the atoms of the cell as read, so
// SUPCEL leaves it at Ni4.000 too.
TEST_F(Gmx_Input, DensitiesAndFormulaFromTheAtoms) {
  // periodictable: Ni 58.6934, Na 22.98977, Cl 35.453; 1.66054 g/cm3 per amu/A^3.
  struct Case {
    std::string text;
    const char* formula;
    double mass_density;
    double number_density;
  } cases[] = {
      {kPhase, "Ni4.000", 4 * 58.6934 * 1.66054 / std::pow(3.524, 3), 4 / std::pow(3.524, 3)},
      {"Cell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na1 Na 0 0 0 1.0 1.0\n"
       "Atom Cl1 Cl 0.5 0.5 0.5 1.0 1.0\n",
       "Na4.000Cl4.000", 4 * (22.98977 + 35.453) * 1.66054 / std::pow(5.64, 3), 8 / std::pow(5.64, 3)},
      // The super-cell changes neither density.
      {kPhase + "SUPCEL 3 1 2 N\n", "Ni4.000", 4 * 58.6934 * 1.66054 / std::pow(3.524, 3),
       4 / std::pow(3.524, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    screen_.clear();
    ASSERT_TRUE(Load("dens", c.text)) << screen_;
    EXPECT_EQ(Phases[0].Formula, c.formula);
    EXPECT_NEAR(Phases[0].Number_Density, c.number_density, 1e-5 * c.number_density);
    const std::size_t at = screen_.find("Mass Density of the compound is ");
    // Has to stop the test here: npos + 32 wraps round to 31, and the number would then be read
    // from an unrelated place.
    ASSERT_NE(at, std::string::npos);
    // The searched phrase is 32 characters long, so the 9 characters after it hold the printed
    // number. The tolerance is wider than for the number density because this value has been
    // through rounded text.
    EXPECT_NEAR(std::stod(screen_.substr(at + 32, 9)), c.mass_density, 1e-3 * c.mass_density);
  }
}

TEST_F(Gmx_Input, AtomSetUpConvertsBToUAndRescalesOccupancies) {
  const std::string text =
      "Cell 4 4 4 90 90 90\nSpgr P m -3 m\n"
      "Atom A1 Fe 0 0 0 -0.2 0.5\n"
      "Atom B1 Fe 0.5 0.5 0.5 0.5 0.25\n"
      "Atom C1 Fe 0.5 0 0 0.5 1.0\n";
  ASSERT_TRUE(Load("occ", text)) << screen_;
  const auto& a = Asym_Atoms[0].Atoms;
  // B must be positive, so -0.2 is replaced by 0.1 before the conversion. U = B / (8 pi^2) then
  // gives 0.1 / 78.957 = 0.001267 on the diagonal and zero off it.
  EXPECT_FLOAT_EQ(a[0].Biso, 0.1f);
  EXPECT_NE(screen_.find("Atom A1 has a zero or negative Biso -> changed to Biso=0.1"), std::string::npos);
  EXPECT_EQ(a[0].U_Type, "u_ij");
  EXPECT_NEAR(a[0].U[0], 0.1f / (8.0f * 3.14159265f * 3.14159265f), 1e-7f);
  EXPECT_NEAR(a[0].U[3], 0.0f, 1e-9f);
  // A1 (multiplicity 1 in a group of order 48) gets 1/48; the others keep their ratios.
  EXPECT_FLOAT_EQ(a[0].Occ, 1.0f / 48.0f);
  // One factor scales the whole list: A1 goes from 0.5 to 1/48, a factor of 1/24, so B1 becomes
  // 0.25 / 24 = 0.5/48 and C1 becomes 1 / 24 = 2/48.
  EXPECT_FLOAT_EQ(a[1].Occ, 0.5f / 48.0f);
  EXPECT_FLOAT_EQ(a[2].Occ, 2.0f / 48.0f);
}

// These refusals come back as false from Load, unlike the fatal value errors further down, which
// leave it through a Stopped exception.
TEST_F(Gmx_Input, RefusalsEndTheReadingWithTheirMessage) {
  std::string many;
  // Eleven pattern blocks, numbered 0 to 10, are more than one file may hold.
  for (int i = 0; i < 11; ++i) many += "PATTERN_" + std::to_string(i) + "\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {many + kPhase, "Too many patterns in this file"},
      {"RADIATION electrons\n" + kPhase, "Unknown radiation type: electron"},
      {kPhase + "CHEM_FORM NiO\n", "discrepancy in the number of different chemical species"},
      {"Cell 3.5 3.5 3.5 90 90 90\nAtom Ni1 Ni 0 0 0 0.4 1\n", "Error"},
      {"Cell 3.5 3.5 3.5 90 90 90\nSpgr F m -3 m\nAtom Xx1 Qq 0 0 0 0.4 1\n", "mean scattering power"},
      {kPhase + "CHEM_FORM ni2\n", "Something wrong here!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    screen_.clear();
    EXPECT_FALSE(Load("refuse", c.text));
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
  }
  EXPECT_FALSE(Load("empty", ""));
  EXPECT_NE(screen_.find("contains nothing"), std::string::npos);
}

// A cell that breaks the relations of its group's axes is refused, naming the cell, the
// symbol and the relations; one that keeps them (to 1e-4 of a length, 0.01 degree) is read.
// A rhombohedral cell under the symbol of the hexagonal axes was calculated as a
// hexagonal one.
TEST_F(Gmx_Input, ACellThatBreaksTheAxesOfItsGroupIsRefused) {
  // Both strings describe the same lattice: a = 4.5461 and c = 11.862 on hexagonal axes give a
  // rhombohedral edge of sqrt(a^2/3 + c^2/9) = 4.7459. Only the pairing with the symbol's axes
  // decides whether a cell is read.
  const std::string rho = "4.745877 4.745877 4.745877 57.23266 57.23266 57.23266";
  const std::string hex = "4.5461 4.5461 11.862 90 90 120";
  // The cubic cell 3.5240 3.5243 3.5241 is read because its edges differ by at most 0.0003 / 3.524
  // = 0.000085 of a length and 90.005 is within 0.01 degree. P -1 sets no relations, so its cell
  // is read whatever the angles.
  struct Case {
    std::string cell, symbol;
    const char* message;   // empty: the cell is read
  } cases[] = {
      {rho, "R -3 m",
       "Error: the cell of phase 1, 4.74588 4.74588 4.74588 57.2327 57.2327 57.2327, does not fit the space group "
       "R -3 m: its Trigonal cell on hexagonal axes has a = b, alpha = beta = 90, gamma = 120 (the rhombohedral axes "
       "are R -3 m:R)"},
      {hex, "R -3 m:R",
       "Error: the cell of phase 1, 4.54610 4.54610 11.86200 90.0000 90.0000 120.0000, does not fit the space group "
       "R -3 m:R: its Trigonal cell on rhombohedral axes has a = b = c, alpha = beta = gamma (the hexagonal axes are "
       "R -3 m:H)"},
      {hex, "R -3 m", ""},
      {rho, "R -3 m:R", ""},
      {rho, "-P 3* 2", ""},
      {"3.524 3.5 3.524 90 90 90", "F m -3 m", "its Cubic cell has a = b = c, alpha = beta = gamma = 90"},
      {"3.5240 3.5243 3.5241 90 90 90.005", "F m -3 m", ""},
      {"4.59 4.59 2.96 90 90 120", "P 42/m n m", "its Tetragonal cell has a = b, alpha = beta = gamma = 90"},
      {"3.2 3.2 5.2 90 90 90", "P 63/m m c", "its Hexagonal cell has a = b, alpha = beta = 90, gamma = 120"},
      {"4.2 4.6 5.0 95 100 90", "P 1 2/m 1", "its Monoclinic cell has alpha = gamma = 90"},
      {"4.2 4.6 5.0 90 100 90", "P 1 2/m 1", ""},
      {"4.2 4.6 5.0 90 90 91", "P m m m", "its Orthorhombic cell has alpha = beta = gamma = 90"},
      {"4.2 4.6 5.0 80 85 95", "P -1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell + " / " + c.symbol);
    screen_.clear();
    const bool read = Load("axes", "PDF_RANGE 1.0 0.05 4.0\nCell " + c.cell + "\nSpgr " + c.symbol +
                                       "\nAtom X1 Ni 0.11 0.23 0.37 0.5 1.0\n");
    // The message is a char pointer, so it is made a string first; comparing it with "" directly
    // would compare addresses.
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(read) << screen_;
    } else {
      EXPECT_FALSE(read);
      EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    }
  }
}

TEST_F(Gmx_Input, TheStructureReadersErrorStopsThePhase) {
  // A cell line the structure reader cannot read: the phase is not calculated on what the
  // reader left.
  screen_.clear();
  EXPECT_FALSE(Load("bad_cell", "Cell 3.5 abc\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.4 1\n"));
  // The reader reports through this shared flag, and the message for the phase has to follow from
  // it.
  EXPECT_TRUE(gemlat::Structure_IO_Error);
  EXPECT_NE(screen_.find("phase 1"), std::string::npos) << screen_;
}

// The stop arrives as a Stopped exception carrying the exit status, so the test process survives
// it and can go on to the next case.
TEST_F(Gmx_Input, FatalValueErrorsEndTheRunNonZero) {
  struct Case {
    std::string line;
    const char* message;
  } cases[] = {
      {"SCALE_FACTOR\n", "Blank line Line read as: SCALE_FACTOR"},
      {"PHASE_1 abc\n", "Line read as: PHASE_1 abc"},
      {"SPHSIZE 5\n", "The instruction SPHSIZE should be given as: SPHSIZE  n  D Given as: SPHSIZE 5"},
      {"RESTR_FILE no_such_file.rst\n", "Restraint file: no_such_file.rst Not Found!"},
      {"SUPCEL 0 1 1 N\n", "SUPCEL needs three repetitions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    screen_.clear();
    // Stays 0 if Load returns normally, so a case that does not stop the run fails the status
    // check below.
    int status = 0;
    try {
      Load("fatal", c.line + kPhase);
    } catch (const Stopped& s) {
      status = s.status;
    }
    EXPECT_NE(status, 0);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    EXPECT_NE(screen_.find(" => Program terminated! "), std::string::npos);
  }
}

TEST(Pair_Tables, KindsOfThreeAtoms) {
  // This test uses no fixture and fills the shared tables by hand, so it has to clear what earlier
  // tests left in them.
  Reset_PDF_Data();
  NPatt = 2;
  NPhase = 1;
  Patterns.assign(2, PDF_Pattern{});
  Patterns[1].Radiation = 1;
  Phases.assign(1, PDF_Phase_Type{});
  // Three kinds of atom make 3 x 4 / 2 = 6 different pairs, like atoms included. The X-ray mean of
  // 7 is (6 + 8 + 7) / 3 for C, O and N.
  Phases[0].NPairs = 6;
  Phases[0].Mean_Scatt = {7.0f, 6.0f};
  Asym_Atoms.assign(1, gemlat::Atom_List_Type{});
  gemlat::Allocate_Atom_List(3, Asym_Atoms[0]);
  const char* labels[] = {"C1", "O2", "N3"};
  const char* symbols[] = {"C ", "O ", "N "};
  for (int i = 0; i < 3; ++i) {
    Asym_Atoms[0].Atoms[static_cast<std::size_t>(i)].Label = labels[i];
    Asym_Atoms[0].Atoms[static_cast<std::size_t>(i)].Chem_Symbol = symbols[i];
  }
  ASSERT_TRUE(Set_Pair_Tables());
  const Pair_Table_Type& x = Pair_Tables[0][0];
  // Pair numbers start at 1 and run along the upper triangle: C-C 1, C-O 2, C-N 3, O-O 4, O-N 5,
  // N-N 6. The table is symmetric. Names, Factors and Weights start at 0, so pair 2 is found at
  // [1].
  EXPECT_EQ(x.Index, (std::vector<std::vector<int>>{{1, 2, 3}, {2, 4, 5}, {3, 5, 6}}));
  EXPECT_EQ(x.Names[1].substr(0, 5), "C1-O2");
  EXPECT_FLOAT_EQ(x.Factors[1][0], 6.0f);
  EXPECT_FLOAT_EQ(x.Factors[1][1], 8.0f);
  // The weight is the product of the two factors over the squared mean: 6 x 8 / 7^2 = 48/49.
  EXPECT_FLOAT_EQ(x.Weights[1], 48.0f / 49.0f);
  const Pair_Table_Type& n = Pair_Tables[1][0];
  // The numbering of pairs depends only on the atoms and is the same for both patterns; the
  // factors follow the radiation and differ.
  EXPECT_EQ(n.Index, x.Index);
  EXPECT_NE(n.Factors[1][0], x.Factors[1][0]);
  bool ok = true;
  EXPECT_FLOAT_EQ(Scattering_Weight(0, "O1", &ok), 8.0f);
  // The refusal comes back through ok, which is still true from its start, so the call itself has
  // to set it to false.
  Scattering_Weight(2, "O1", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace

namespace {

using namespace pairan;

class Refined_Gmx : public pairan_test::Pairan_Fixture {};

// Covers the round trip: load a file, check the text built from the tables, write it, load it
// again and compare. What is written must therefore be in a form the reader turns into the same
// state.
TEST_F(Refined_Gmx, WrittenBlockByBlockAndReadBack) {
  const std::string text =
      "PATTERN_1\n# a kept remark\nTITLE  X-ray data\nPDF_RANGE 1.126 0.005 12.5\nSCALE_FACTOR 1.2345(12)\n"
      "GVARY scalef delta1\nGVARY delta1\nGVARY model_sharpf\nJUST_CALC\nMODIF 0.9 8 0\n"
      "PATTERN_2 3\nJUST_CALC\nPDF_RANGE 0.1 0.01 20\n"
      "PHASE_NiA 1.0\nTITLE nickel\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
      "Atom Ni1 Ni 0 0 0 0.4 1.0\nSUPCEL 2 2 1 N\nGVARY scalef xfract\nRCUT 2.5\nDEBUG\n";
  ASSERT_TRUE(Load("refined", text)) << screen_;
  const std::string out = Refined_GMX_Text(12.5f);
  // A backward search from position 0 can match only at the start of the text. The creation date
  // that follows varies and is not compared.
  EXPECT_EQ(out.rfind("! Automatic gmx file with refined parameters\n! Created on ", 0), 0u);
  EXPECT_NE(out.find("! => Current Chi2:   12.500    \n"), std::string::npos) << out;
  // The normalised weight is written, not the missing one. As 0.25 and 0.75 add up to 1,
  // normalising them again on reading changes nothing.
  EXPECT_NE(out.find("PATTERN_01    0.25\n# a kept remark\nTITLE  X-ray data\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PDF_RANGE  1.126  0.005  12.5\n"), std::string::npos) << out;   // in full
  EXPECT_NE(out.find("SCALE_FACTOR   1.2345(12)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("gvary scalef\n"), std::string::npos);
  // Of the GVARY words in pattern 1 only scalef is kept; delta1 and model_sharpf are dropped from
  // the whole output.
  EXPECT_EQ(out.find("gvary delta1"), std::string::npos);
  EXPECT_EQ(out.find("gvary model_sharpf"), std::string::npos);
  EXPECT_NE(out.find("PATTERN_02    0.75\n"), std::string::npos);
  EXPECT_EQ(out.find("JUST_CALC\n", out.find("PATTERN_02")), std::string::npos);   // only in pattern 1's block
  EXPECT_NE(out.find("PHASE_01  1.00000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("gvary xfract\n"), std::string::npos);
  EXPECT_NE(out.find("RCUT 2.5\n"), std::string::npos);
  // The cell read, and the SUPCEL line after it: reading the file back builds the same super-cell.
  EXPECT_NE(out.find("3.5240"), std::string::npos);
  // Writing the enlarged edge beside SUPCEL 2 2 1 would enlarge it again on reading, from 7.048 to
  // 14.096.
  EXPECT_EQ(out.find("7.0480"), std::string::npos);
  const std::size_t fit = out.find("! Fit info block\n");
  // Stops here if the block is absent, because a search starting at npos finds nothing and the
  // check that the remark is not repeated would pass without meaning.
  ASSERT_NE(fit, std::string::npos);
  EXPECT_NE(out.find("MODIF 0.9 8 0\n", fit), std::string::npos);
  EXPECT_NE(out.find("DEBUG\n", fit), std::string::npos);
  EXPECT_EQ(out.find("# a kept remark", fit), std::string::npos);
  Write_Refined_GMX(pairan_test::Test_Dir() + "/refined_new.gmx", 12.5f);
  const std::string again = pairan_test::Read_Text(pairan_test::Test_Dir() + "/refined_new.gmx");
  ASSERT_TRUE(Load("refined_new", again)) << screen_ << again;
  EXPECT_FLOAT_EQ(Patterns[0].DR, 0.005f);
  EXPECT_FLOAT_EQ(Patterns[0].RMin, 1.126f);
  // (12.5 - 1.126) / 0.005 = 2274.8, and adding 1.02 and cutting gives 2275 points. The extra 0.02
  // keeps the last point when a whole quotient comes out slightly low in float.
  EXPECT_EQ(Patterns[0].NPoints, static_cast<int>((12.5f - 1.126f) / 0.005f + 1.02f));
  EXPECT_FLOAT_EQ(Patterns[1].Weight, 0.75f);
  EXPECT_FLOAT_EQ(Cells[0].Lengths[0], 7.048f);
  EXPECT_EQ(Cell_Atoms[0].N_Atoms, 16);
}

}  // namespace
