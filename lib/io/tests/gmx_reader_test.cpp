/*
 * Feeds short in-memory texts to the job reader, the structure reader and the single-item readers,
 * and compares the filled records, the error flag and the exact message with expected values. Line
 * ranges are counted from 1 and include both ends. The outcome of a read is left in shared state,
 * Structure_IO_Error with its message, or FindFMT_Error_Code for job lines, so each check has to
 * follow its own call before another read replaces it. Several tests reuse one set of records over
 * several reads on purpose, which makes the order of their steps matter.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/gmx_reader.h"
#include "lib/io/job_info.h"
#include "lib/io/structure_io.h"
#include "lib/io/tests/io_test_support.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"

namespace gemlat {
namespace {

using io_test::Lines;
using io_test::N;
using io_test::Msg;
using io_test::T;


Job_Info_Type Job(const std::string& text) {
  const auto l = Lines(text);
  Job_Info_Type job;
  Get_Job_Info(l, 1, N(l), job);
  return job;
}

TEST(JobInfo, DefaultsWithoutJobLines) {
  const Job_Info_Type job = Job("Cell 5 5 5 90 90 90\n");
  EXPECT_EQ(T(job.Title), " General Job: Gemlat");
  EXPECT_EQ(job.Num_Phases, 1);
  EXPECT_EQ(job.Num_Patterns, 1);
  EXPECT_EQ(job.Num_Commands, 0);
  // With no phase line the phase takes the job's title, brought to a width of 128 before the
  // comparison because the two fields need not be equally long.
  EXPECT_EQ(job.Phase_Name[0], ftext::Fixed(job.Title, 128));
  EXPECT_EQ(T(job.Pattern_Kind[0]), "XRAY_2THE");
  EXPECT_FLOAT_EQ(job.Lambda[0][1], 1.5405f);
  EXPECT_FLOAT_EQ(job.Range_2Theta[0][1], 120.0f);
  // The upper limit of 120 degrees is 2 theta, so theta is 60 degrees, or pi/3: sin(60) / 1.5405 =
  // 0.562. Q is 4 pi times that, about 7.06.
  EXPECT_NEAR(job.Range_Stl[0][1], std::sin(M_PI / 3) / 1.5405, 1e-6);
  EXPECT_NEAR(job.Range_Q[0][1], 4 * M_PI * job.Range_Stl[0][1], 1e-5);
  // By Bragg's law d is 1 / (2 sin(theta)/lambda), so the largest d belongs to the lowest angle
  // and becomes infinite when that angle is zero.
  EXPECT_TRUE(std::isinf(job.Range_D[0][1]));
}

TEST(JobInfo, PatternsPhasesAndCommands) {
  const Job_Info_Type job = Job(
      "Title Quartz at 300 K\n"
      "NPATT 3\n"
      "  PHASE_1  Quartz low\n"
      "PATT_1 NEUT_2THE 1.594 0 0 5 160\n"
      "PATT_2 XRAY_2THE 1.5406 1.5444 0.5 80 20\n"
      "PATT_3 NEUT_TOF 7400 0 1000 5000 0\n"
      "PATT_4 NEUT_TOF 0 0 20000 1000 0\n"
      "PATT_5 XRAY_ENER 0 0 0 0 0\n"
      "CMDL_1 run -v Quartz\n");
  // The title comes back in upper case, while the phase name and the command line below keep their
  // case.
  EXPECT_EQ(T(job.Title), "QUARTZ AT 300 K");
  EXPECT_EQ(job.Num_Patterns, 5);   // the PATT_ lines count, not NPATT
  EXPECT_EQ(job.Num_Phases, 1);
  // The indent of the line is dropped before the columns are counted: PHASE_1 then fills columns 1
  // to 7, and the two blanks after it stay part of the name.
  EXPECT_EQ(T(job.Phase_Name[0]), "  Quartz low");   // columns 8 on
  ASSERT_EQ(job.Num_Commands, 1);
  EXPECT_EQ(T(job.Command_Line[0]), "run -v Quartz");

  // PATT_1 gives 0 as its second wavelength, which is replaced by the first, 1.594; the ratio of 0
  // stays as it is.
  EXPECT_FLOAT_EQ(job.Lambda[0][0], 1.594f);
  EXPECT_FLOAT_EQ(job.Lambda[0][1], 1.594f);
  EXPECT_FLOAT_EQ(job.Lambda_Ratio[0], 0.0f);
  EXPECT_FLOAT_EQ(job.Range_2Theta[0][0], 5.0f);
  EXPECT_FLOAT_EQ(job.Range_2Theta[0][1], 160.0f);

  EXPECT_FLOAT_EQ(job.Lambda_Ratio[1], 0.5f);
  // The line gives 80 and 20. The upper limit becomes 120, the same value a job without pattern
  // lines has.
  EXPECT_FLOAT_EQ(job.Range_2Theta[1][1], 120.0f);   // minimum above maximum

  EXPECT_EQ(T(job.Pattern_Kind[2]), "NEUT_TOF");
  // For time of flight, d is the time divided by the first number of the line: 1000 / 7400 = 0.135
  // and 5000 / 7400 = 0.676.
  EXPECT_FLOAT_EQ(job.Range_D[2][0], 1000.0f / 7400.0f);
  EXPECT_FLOAT_EQ(job.Range_D[2][1], 5000.0f / 7400.0f);
  // sin(theta)/lambda is 1 / (2d), so the limits change places: the longest time gives the lower
  // one, 7400 / (2 * 5000) = 0.74, and the shortest the upper one, 7400 / (2 * 1000) = 3.7.
  EXPECT_NEAR(job.Range_Stl[2][0], 0.74f, 1e-6);
  EXPECT_NEAR(job.Range_Stl[2][1], 3.7f, 1e-5);

  // PATT_4 gives 0 as the divisor, which is replaced by 1000 so that d can be computed. Its upper
  // time, 1000, lies below the lower one, 20000, and comes back as 40000.
  EXPECT_FLOAT_EQ(job.Dtt1[3], 1000.0f);
  EXPECT_FLOAT_EQ(job.Range_Tof[3][1], 40000.0f);

  // PATT_5 is all zeros. The first constant gets a default, the upper energy stays 0, and the d
  // limits are still expected to be finite although no energy was given to divide by.
  EXPECT_FLOAT_EQ(job.Dtt1[4], 12.4f);
  EXPECT_FLOAT_EQ(job.Range_Energy[4][1], 0.0f);
  EXPECT_FLOAT_EQ(job.Range_D[4][0], 6.2f);
  EXPECT_FLOAT_EQ(job.Range_D[4][1], 1240.0f);
}

TEST(JobInfo, NpattAloneAndBadPatternLine) {
  EXPECT_EQ(Job("NPATT 3\n").Num_Patterns, 1);
  // The x stands where the second wavelength belongs. The count is still 2, so the PATT_ lines are
  // counted apart from the reading of their values, and the phase name stays blank although its
  // line comes first.
  const Job_Info_Type job = Job("PHASE_1 A\nPATT_1 XRAY_2THE 1.54 x 0 5 100\nPATT_2 XRAY_2THE 1.54\n");
  EXPECT_NE(FindFMT_Error_Code, 0);
  EXPECT_EQ(job.Num_Patterns, 2);
  EXPECT_EQ(T(job.Pattern_Kind[0]), "");      // reading stopped at the first pattern
  EXPECT_EQ(T(job.Phase_Name[0]), "");
}

const char* kTwoPhases =
    "TITLE before the phases\n"                      // 1
    "PATT_1 NEUT_2THE 2.4 0 0 5 150\n"               // 2
    "Phase_1 Iron\n"                                 // 3
    "! a title with the word cell in a comment\n"    // 4
    "Cell 2.8665(2) 2.8665(2) 2.8665(2) 90 90 90 ! cubic\n"
    "Spgr I m -3 m\n"                                // 6
    "Gen x,y,-z\n"                                   // 7 (ignored: a symbol is given)
    "Atom Fe1 Fe 0 0 0 0.35\n"                       // 8
    "  u_ij 0.01 0.01 0.01 0 0 0\n"                  // 9
    "Atom Fe2 FE 0.25 0.25 0.25\n"                   // 10 (site of multiplicity 12 of 96)
    "  ATOM Fe3 Fe 0.1 0.1 0.1\n"                    // 11 counted, not read
    "Phase_2 Spinel\n"                               // 12
    "cell 8.4 8.4 8.4 90 90 90\n"                    // 13
    "gen -x,-y,z\n"
    "gen -x,y,-z\n"
    "gen z,x,y\n";

TEST(GmxReader, TwoPhasesCellGroupAtoms) {
  const auto l = Lines(kTwoPhases);
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Job_Info_Type job;
  Read_GMX_Structure(l, N(l), cell, spg, atoms, std::nullopt, 1, &job);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(cell.Lengths[0], 2.8665f);
  // The figure in brackets counts units of the last decimal given: 2.8665(2) means 2.8665 with a
  // deviation of 0.0002.
  EXPECT_FLOAT_EQ(cell.Lengths_Std[2], 0.0002f);
  // No frame was passed (std::nullopt), which gives 'A'; the second read below passes 'C' and gets
  // it back.
  EXPECT_EQ(cell.Cartesian_Frame, 'A');
  EXPECT_EQ(spg.SG_Number, 229);
  // N_Atoms counts the entries that were filled, while the vector also has room for the indented
  // ATOM line. Loops over atoms must therefore end at N_Atoms, not at size().
  ASSERT_EQ(atoms.N_Atoms, 2);
  EXPECT_EQ(atoms.Atoms.size(), 3u);   // allocated for three ATOM lines
  const Atom_Type& fe1 = atoms.Atoms[0];
  EXPECT_EQ(fe1.Mult, 2);
  EXPECT_FLOAT_EQ(fe1.Biso, 0.35f);
  // The atom line ends after the 0.35, so the occupancy is taken as full and scaled by site
  // multiplicity over the group's 96 operators: 2 / 96.
  EXPECT_FLOAT_EQ(fe1.Occ, 2.0f / 96.0f);
  // The u_ij values are converted to beta when the structure is completed. In a cubic cell a* is
  // 1/a, so U11 = 0.01 becomes 0.1974 / 8.217 = 0.0240.
  EXPECT_EQ(fe1.U_Type, "beta");
  // beta11 = 2 pi^2 U11 a*^2
  EXPECT_NEAR(fe1.U[0], 2 * M_PI * M_PI * 0.01 / (2.8665 * 2.8665), 1e-6);
  const Atom_Type& fe2 = atoms.Atoms[1];
  // The position 1/4,1/4,1/4 has 8 equivalents in this group, which gives the default occupancy 8
  // / 96 below.
  EXPECT_EQ(fe2.Mult, 8);
  EXPECT_FLOAT_EQ(fe2.Occ, 8.0f / 96.0f);
  // the job covers the block only: phase_1 to phase_2, the title before it is not seen
  EXPECT_EQ(job.Num_Phases, 2);
  EXPECT_EQ(T(job.Title), " General Job: Gemlat");

  // The same records are filled again, so the atom count must fall from 2 to 0 for a block without
  // atom lines.
  Read_GMX_Structure(l, N(l), cell, spg, atoms, 'C', 2);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(cell.Cartesian_Frame, 'C');
  EXPECT_EQ(spg.Multiplicity, 12);   // -x,-y,z; -x,y,-z; z,x,y give the group 23
  EXPECT_EQ(atoms.N_Atoms, 0);
}

TEST(GmxReader, Failures) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  // The message is compared whole, with its leading blank. The first case asks for phase 2 of a
  // text without phase lines: the range shrinks to the last line, and the cell line is outside it.
  struct Case {
    const char* text;
    int phase;
    const char* message;
  } cases[] = {
      {"Cell 5 5 5 90 90 90\nSpgr P 1\n", 2, " Bad Cell Parameters..."},
      {"Title my cell\nSpgr P 1\n", 1, " Bad Cell Parameters..."},   // a title is no cell line
      {"Cell 5 5 5 90 90 90 90\nSpgr P 1\n", 1, " Bad Cell Parameters..."},
      // an angle of 1E99 was taken for infinity, and the cell had no volume
      {"Cell 5 5 5 90 90 1E99\nSpgr P 1\n", 1, " Bad Cell Parameters... value 6 ('1E99') is not a finite number"},
      {"Cell 5 5 5 90 1E 90\nSpgr P 1\n", 1, " Bad Cell Parameters... value 5 ('1E') is not a number"},
      // the whole word is named (it was cut to '4.59')
      {"Cell 4.5937, 4.5937, 2.9587, 90, 90, 90\nSpgr P 1\n", 1,
       " Bad Cell Parameters... value 1 ('4.5937,') is not a number"},
      {"Cell\t5.0\t5.12345678(12)x 5 90 90 90\nSpgr P 1\n", 1,
       " Bad Cell Parameters... value 2 ('5.12345678(12)x') is not a number"},
      {"Cell 5 5 5 90 90 90\nAtom C1 C 0 0 0\n", 1, " Problems reading the Space Group symbol/number"},
      // a lone CR before the occupancy ends the atom line there: the occupancy was lost
      {"Cell 5 5 5 90 90 90\nSpgr P 1\nAtom O1 O 0.3 0.3 0\n 0.5\nAtom C2 C 0 0 0\n", 1,
       " => Line 4 (atom O1): values and no keyword ('0.5'): a line end (a lone CR) inside the atom line"},
      {"Cell 5 5 5 90 90 90\nSpgr P 1\nAtom C1 C 0 0 0\nAtom C2 C 0 0\n", 1,
       " => Line 4 (atom C2): x, y and z must follow the species"},
  };
  // The cases share the records, and the checks after the loop look at the atoms left by the last
  // one. A new case has to go before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto l = Lines(c.text);
    Read_GMX_Structure(l, N(l), cell, spg, atoms, std::nullopt, c.phase);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), c.message);
  }
  // the last atom line failing: the atoms read stay, without completion
  EXPECT_EQ(atoms.N_Atoms, 1);
  // C1 would have multiplicity 1 in P 1. The 0 shows that multiplicities are set in a step after
  // the atom lines, which a failing line prevents.
  EXPECT_EQ(atoms.Atoms[0].Mult, 0);
  // a symbol or operators that give no group: refused, no atoms, the reason said (the line
  // of a damaged operator named)
  for (const char* text : {"Cell 5 5 5 90 90 90\nSpgr Q 9 9\nAtom C1 C 0 0 0 1 1\n",
                           "Cell 5 5 5 90 90 90\nSymm x,y\nAtom C1 C 0 0 0 1 1\n"}) {
    SCOPED_TRACE(text);
    const auto l = Lines(text);
    Read_GMX_Structure(l, N(l), cell, spg, atoms);
    EXPECT_TRUE(Structure_IO_Error);
    // A bad symbol must give this prefix followed by a reason, so the bare message of a missing
    // symbol does not pass. A bad operator is reported with its text and line number instead.
    EXPECT_TRUE(Msg().rfind(" Problems reading the Space Group symbol/number: ", 0) == 0 ||
                Msg() == " => The operator 'x,y' of line 2 cannot be read: it holds 2 components, not 3")
        << Msg();
    // The loop above left one atom, so 0 here means that the count is reset when the group fails.
    EXPECT_EQ(atoms.N_Atoms, 0);
  }
  // a block of generators and no atom leaves the error clear
  const auto l = Lines("cell 4 4 4 90 90 90\ngen -x,-y,-z\n");
  Read_GMX_Structure(l, N(l), cell, spg, atoms);
  // The flag was still true from the failures above, so a successful read has to clear it. The
  // identity and the inversion make the two operators.
  EXPECT_FALSE(Structure_IO_Error);
  EXPECT_EQ(spg.Multiplicity, 2);
  // more than 192 symmetry lines are refused
  std::string many = "cell 4 4 4 90 90 90\n";
  // All 200 lines are the identity, a single distinct operator, so the limit applies to the number
  // of lines and not to the size of the resulting group.
  for (int i = 0; i < 200; ++i) many += "symm x,y,z\n";
  const auto lm = Lines(many);
  Read_GMX_Structure(lm, N(lm), cell, spg, atoms);
  EXPECT_TRUE(Structure_IO_Error);
}

// A keyword is the first word of its line: the words of a title, a comment or an atom's
// label that a look-up would find inside the line change nothing. Each file holds, before
// its structure lines, lines that hold the keywords elsewhere.
TEST(GmxReader, KeywordsOnlyAsTheFirstWord) {
  const std::string rutile =
      "Cell 4.5937 4.5937 2.9587 90 90 90\n"
      "Spgr P 42/m n m\n"
      "Atom Ti1 Ti4+ 0 0 0 0.4\n"
      "Atom O1 O2- 0.3048 0.3048 0 0.5\n";
  const char* before[] = {
      "TITLE rutile supercell\n",
      "Title  a cell of rutile, spgr 136, spacegroup P 42/m n m, generators and symm lines\n",
      "TITLE gen symm atom wave rngsl trans subg mole\n",
      "# cell 1 2 3 90 90 90 and Spgr P 1 in a comment\n",
      "  # a comment: symm x,y,z\n",
      "Atom cell Ti4+ 0 0 0 0.4\nAtom spgr O2- 0.3048 0.3048 0 0.5\n",   // labels
      "Atom Spaceg Ti4+ 0 0 0 0.4\nAtom Gen1 O2- 0.3048 0.3048 0 0.5\n",
      "NPATT 1 cell\nPATT_1 XRAY_2THE 1.5406 1.5444 0.5 10 120  spgr\n",
  };
  // Fresh records are declared in each pass; values left from an earlier pass could otherwise
  // satisfy the checks.
  for (const char* b : before) {
    SCOPED_TRACE(b);
    const auto l = Lines(std::string(b) + rutile);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_GMX_Structure(l, N(l), cell, spg, atoms);
    ASSERT_FALSE(Structure_IO_Error) << Msg();
    EXPECT_FLOAT_EQ(cell.Lengths[0], 4.5937f);
    EXPECT_FLOAT_EQ(cell.Lengths[2], 2.9587f);
    EXPECT_EQ(spg.SG_Number, 136);
    // The entries that begin with Atom put two more atoms before the two of the rutile text, and
    // these must be read as atoms in spite of their labels.
    EXPECT_EQ(atoms.N_Atoms, std::string(b).starts_with("Atom") ? 4 : 2);
  }
  // a longer word that begins with the keyword is still the keyword
  const auto lw = Lines("Title wavelength cellpar\nCellpar 5 6 7 90 91 92\nSpacegroup P -1\n");
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_GMX_Structure(lw, N(lw), cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(cell.Angles[2], 92.0f);
  EXPECT_EQ(spg.SG_Number, 2);

  // the item readers: every keyword in a title and a comment first, the item after them
  const auto li = Lines(
      "TITLE cell wave rngsl subg spgr spaceg trans of a test\n"
      "# wave 2.0 rngsl 0.3 trans 2 0 0 0 2 0 0 0 2 0 0 0\n"
      "Atom trans1 Ti4+ 0 0 0\n"
      "Wavelength 1.2\n"
      "rngsl 0.8\n"
      "subgroup P 1 21 1\n"
      "spgr P 21/c\n"
      "trans 1 0 0 0 1 0 0 0 1 0.5 0 0\n"
      "Cell 5.4 5.4 5.4 90 90 90\n");
  std::array<float, 6> c6{};
  Read_GMX_Cell_Params(li, 1, N(li), c6);
  EXPECT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(c6[0], 5.4f);
  float l1 = 0, l2 = 0, r = 0, s1 = 0, s2 = 0;
  Read_GMX_Wavelengths(li, 1, N(li), l1, l2, r);
  EXPECT_FLOAT_EQ(l1, 1.2f);
  EXPECT_FLOAT_EQ(r, 0.0f);
  Read_GMX_Stl_Range(li, 1, N(li), s1, s2);
  EXPECT_FLOAT_EQ(s2, 0.8f);
  std::string sym(20, ' ');
  Read_GMX_Spgr(li, 1, N(li), sym);
  EXPECT_EQ(T(sym), "P 21/c");
  const bool sub = true;
  // Passing the pointer makes the reader look for the subgroup line instead of the space group
  // line.
  Read_GMX_Spgr(li, 1, N(li), sym, &sub);
  EXPECT_EQ(T(sym), "P 1 21 1");
  Mat3f m{};
  Vec3f o{};
  Read_GMX_Transformation(li, 1, N(li), m, o);
  EXPECT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  // with the items gone, the title and the comment give none of them
  const auto lt = Lines("TITLE cell 1 2 3 90 90 90 wave 2 rngsl 0.3 spgr P 1 trans 2 0 0 0 2 0 0 0 2 0 0 0\n");
  Read_GMX_Cell_Params(lt, 1, N(lt), c6);
  EXPECT_EQ(Msg(), " Bad Cell Parameters...");
  // With nothing found, the wavelength and the range fall back to 1.54056 and 1.0, whereas the
  // cell, the symbol and the transformation have no default and report a message.
  Read_GMX_Wavelengths(lt, 1, N(lt), l1, l2, r);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  Read_GMX_Stl_Range(lt, 1, N(lt), s1, s2);
  EXPECT_FLOAT_EQ(s2, 1.0f);
  Read_GMX_Spgr(lt, 1, N(lt), sym);
  EXPECT_EQ(Msg(), " Problems reading the Space Group symbol/number");
  Read_GMX_Transformation(lt, 1, N(lt), m, o);
  EXPECT_EQ(Msg(), " Bad matrix/origin setting...");
}

TEST(GmxReader, SiteMultiplicityOfFarCoordinates) {
  // a position far outside the cell is the same site: its count stays within the group
  const auto l = Lines("Cell 4 4 4 90 90 90\nSpgr P m -3 m\nAtom A1 Fe 65536 0.5 0.5\nAtom A2 Fe 1e30 0 0\n");
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_GMX_Structure(l, N(l), cell, spg, atoms);
  ASSERT_EQ(atoms.N_Atoms, 2);
  // Whole cell lengths drop out: 65536, 0.5, 0.5 is the site 0, 1/2, 1/2 with 3 equivalents. A
  // float as large as 1e30 has no fractional part, so the second atom sits at the origin, with
  // multiplicity 1.
  EXPECT_EQ(atoms.Atoms[0].Mult, 3);
  EXPECT_EQ(atoms.Atoms[1].Mult, 1);
}

TEST(GmxReader, PhaseRanges) {
  std::string text;
  // The two phase lines are numbered 10 and 40 but asked for as 1 and 2 below: the order of the
  // lines counts, not the number in the name.
  for (int i = 1; i <= 50; ++i) text += (i == 10 || i == 40 ? "phase_" + std::to_string(i) : "x") + "\n";
  const auto l = Lines(text);
  int first = 0, last = 0;
  Get_Gmx_Phase_Range(l, N(l), 1, first, last);
  EXPECT_EQ(first, 10);
  // The range ends on the line that opens the next phase, not before it; the last phase ends with
  // the text.
  EXPECT_EQ(last, 40);
  Get_Gmx_Phase_Range(l, N(l), 2, first, last);
  EXPECT_EQ(first, 40);
  EXPECT_EQ(last, 50);
  // Numbers below 1 and numbers above the two phases present all give a range of one line, the
  // last of the text.
  for (int phase : {3, 0, 21, -5, 1000}) {
    Get_Gmx_Phase_Range(l, N(l), phase, first, last);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(last, 50);
  }
  // more phase_ lines than the table holds are not a fault
  std::string many;
  for (int i = 0; i < 30; ++i) many += "phase_\n";
  const auto lm = Lines(many);
  Get_Gmx_Phase_Range(lm, N(lm), 20, first, last);
  EXPECT_EQ(first, 20);
  EXPECT_EQ(last, 21);
}

TEST(GmxReader, ItemReaders) {
  const auto l = Lines(
      "! cell in a comment\n"
      "cell 5.4 5.4 5.4 90 90 90\n"
      "wave 1.2\n"
      "rngsl 0.8\n"
      "subg P 1 21 1\n"
      "spgr P 21/c\n"
      "# trans 2 0 0\n"
      "trans 1 0 0 0 1 0 0 0 1 0.5 0 0\n");
  std::array<float, 6> c6{};
  Read_GMX_Cell_Params(l, 1, N(l), c6);
  EXPECT_FALSE(Structure_IO_Error);
  EXPECT_FLOAT_EQ(c6[0], 5.4f);
  float l1, l2, r, s1, s2;
  Read_GMX_Wavelengths(l, 1, N(l), l1, l2, r);
  EXPECT_FLOAT_EQ(l1, 1.2f);
  // A single wavelength is used for both, with ratio 0. Two wavelengths without a ratio, as in the
  // next text, get 0.5.
  EXPECT_FLOAT_EQ(l2, 1.2f);
  EXPECT_FLOAT_EQ(r, 0.0f);
  const auto l2l = Lines("wave 1.54056 1.54439");
  Read_GMX_Wavelengths(l2l, 1, 1, l1, l2, r);
  EXPECT_FLOAT_EQ(r, 0.5f);
  // A first line above the last is an empty range, which gives the default wavelength.
  Read_GMX_Wavelengths(l2l, 2, 1, l1, l2, r);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  Read_GMX_Stl_Range(l, 1, N(l), s1, s2);
  // A single value is the upper limit, and the lower one becomes 0.
  EXPECT_FLOAT_EQ(s1, 0.0f);
  EXPECT_FLOAT_EQ(s2, 0.8f);
  // a word that is no number among the values was the end of them: 1,54 gave 1 and 1
  const auto bad = Lines("wave 1,54056 1,54439 0.5\nrngsl 0.1 1E\n");
  Read_GMX_Wavelengths(bad, 1, N(bad), l1, l2, r);
  EXPECT_TRUE(Structure_IO_Error);
  // rfind with position 0 can match at the start alone, so this tests the prefix and leaves the
  // details after it open.
  EXPECT_EQ(Msg().rfind(" Bad WAVE values: ", 0), 0u) << Msg();
  Read_GMX_Stl_Range(bad, 1, N(bad), s1, s2);
  EXPECT_EQ(Msg().rfind(" Bad RNGSL values: ", 0), 0u) << Msg();
  std::string sym(20, ' ');
  Read_GMX_Spgr(l, 1, N(l), sym);
  EXPECT_EQ(T(sym), "P 21/c");
  // False gives the subgroup symbol just as true does in the test above: it is the presence of the
  // pointer that counts, not the value behind it.
  const bool sub = false;
  Read_GMX_Spgr(l, 1, N(l), sym, &sub);
  EXPECT_EQ(T(sym), "P 1 21 1");
  Read_GMX_Spgr(l, 1, 3, sym);
  EXPECT_EQ(Msg(), " Problems reading the Space Group symbol/number");
  Mat3f m{};
  Vec3f o{};
  Read_GMX_Transformation(l, 1, N(l), m, o);
  EXPECT_FALSE(Structure_IO_Error);
  EXPECT_FLOAT_EQ(m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(m[0][1], 0.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  const auto lt = Lines("trans a-b,a+b,c;1/2,0,0\ntrans 1 2 3\n");
  Read_GMX_Transformation(lt, 1, 1, m, o);
  EXPECT_FALSE(Structure_IO_Error) << Msg();
  // The first new axis, a-b, fills the first row: 1, -1, 0. The part after the semicolon is the
  // origin, with 1/2 read as a fraction.
  EXPECT_FLOAT_EQ(m[0][1], -1.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  Read_GMX_Transformation(lt, 2, 2, m, o);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(Msg().substr(0, 38), " Bad matrix/origin setting in string: ");
  Read_GMX_Transformation(lt, 3, 3, m, o);
  EXPECT_EQ(Msg(), " Bad matrix/origin setting...");

  std::string line = "cellpar 5 6 7 90 91 92";
  Read_Cell_Line(line, c6);
  EXPECT_FALSE(Structure_IO_Error);
  EXPECT_FLOAT_EQ(c6[5], 92.0f);
  // The keyword needs its four letters, in either case, and may be longer, as cellpar is. A wrong
  // keyword and a missing sixth value have different messages.
  line = "cel 5 6 7 90 91 92";
  Read_Cell_Line(line, c6);
  EXPECT_EQ(Msg(), " Error reading the CELL keyword");
  line = "CELL 5 6 7 90 91";
  Read_Cell_Line(line, c6);
  EXPECT_EQ(Msg(), " Error reading the Cell Parameters");
}

}  // namespace
}  // namespace gemlat
