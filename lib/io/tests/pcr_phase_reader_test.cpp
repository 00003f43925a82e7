/*
 * Reads crystal phases from PCR lines and splits CIF and PCR files into phases, checking the
 * values, the error texts and the line ranges. The reader takes lines already in memory, so tests
 * can alter a copy of the fixture, while the splitters open a file by name. Both report through
 * the shared Structure_IO_Error and Structure_IO_Message, so a reading test clears that state
 * first. Messages and ranges count lines from 1, the vectors from 0.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/pcr_phase_reader.h"
#include "lib/io/phase_splitters.h"
#include "lib/io/structure_io.h"
#include "lib/io/tests/io_test_support.h"

namespace gemlat {
namespace {

using io_test::Lines;
using io_test::N;
using io_test::Msg;
using io_test::T;

// The splitters need the path itself; the reader tests use the lines of the same file.
const std::string kPcr = std::string(RVS_TEST_DATA) + "/two_phases.pcr";

// Returns a new vector at each call, so a test may change lines without touching another test.
std::vector<std::string> Fixture() { return io_test::Fixture("two_phases.pcr"); }

TEST(PcrReader, TwoPhases) {
  const auto l = Fixture();
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Pcr_Structure(l, N(l), cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(cell.Lengths[2], 13.75f);
  EXPECT_FLOAT_EQ(cell.Angles[2], 120.0f);
  EXPECT_EQ(spg.SG_Number, 167);
  ASSERT_EQ(atoms.N_Atoms, 2);
  const Atom_Type& fe = atoms.Atoms[0];
  EXPECT_EQ(T(fe.Label), "Fe1");
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_FLOAT_EQ(fe.X[2], 0.3553f);
  // Site multiplicity 12 over the 36 general positions of group 167 is 0.33333; the reader does
  // not rescale this to 1.
  EXPECT_FLOAT_EQ(fe.Occ, 0.33333f);      // as written
  EXPECT_EQ(fe.Mult, 12);
  EXPECT_EQ(fe.Th_Type, "aniso");
  EXPECT_EQ(fe.U_Type, "beta");
  EXPECT_FLOAT_EQ(fe.U[0], 0.0012f);
  // Index 3 is the fourth number of the betas line, beta12, and beta13 follows it. Here beta12 is
  // half of beta11, as the threefold axis demands.
  EXPECT_FLOAT_EQ(fe.U[3], 0.0006f);
  const Atom_Type& o = atoms.Atoms[1];
  EXPECT_EQ(T(o.Label), "O1");             // the betas line is not an atom
  // The symbol is two characters wide, so a one-letter element keeps its trailing blank.
  EXPECT_EQ(o.Chem_Symbol, "O ");
  EXPECT_EQ(o.Th_Type, "isotr");

  // The same cell, group and list are reused, so the checks below also show that phase 2 replaces
  // what phase 1 left.
  Read_Pcr_Structure(l, N(l), cell, spg, atoms, 'C', 2);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(cell.Lengths[0], 5.431f);
  EXPECT_EQ(spg.SG_Number, 227);
  ASSERT_EQ(atoms.N_Atoms, 2);            // declared two, one listed
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Si");
  EXPECT_EQ(atoms.Atoms[0].Mult, 8);
  EXPECT_EQ(T(atoms.Atoms[1].Label), "");   // the cell line after it is no atom
}

// The lines of the phase read are taken in 132 columns: text beyond them on one of those
// lines is named, on a line of another part of the file it does not matter.
TEST(PcrReader, LinesBeyondTheColumns) {
  // The 140 blanks alone exceed 132 columns, so the character added after them lies outside
  // whatever the line's own length.
  const std::string tail(140, ' ');
  auto l = Fixture();
  l[0] += tail + "x";    // the title line of the file
  l[39] += tail + "y";   // a line of phase 2
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Pcr_Structure(l, N(l), cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(atoms.N_Atoms, 2);
  l[19] += tail + "0.5";   // the Fe1 line of phase 1
  Read_Pcr_Structure(l, N(l), cell, spg, atoms);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(Msg().substr(0, 41), " => Line 20 holds text beyond column 132,");
}

TEST(PcrReader, Failures) {
  const auto good = Fixture();
  // Takes the line number as the messages count it: with(20, ...) replaces index 19 of a copy, so
  // one changed line alone accounts for the error.
  auto with = [&](int line, const std::string& text) {
    auto l = good;
    l[static_cast<std::size_t>(line - 1)] = ftext::Fixed(text, 132);
    return l;
  };
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {with(5, "   0   5   0   0"), " No Phase information was found in this PCR file. Please, check it!"},
      {Lines("title\nno numbers here\n"), " No Phase information was found in this PCR file. Please, check it!"},
      {with(5, "   0   5   3   0   0"), " Locating Phases failed in this PCR. Please, check it!"},
      {with(31, "   5.035000   5.035000  13.750000  90.000000  90.000000 #Cell Info"),
       " => Problems reading Cell Parameters on PCR file"},
      {with(18, "                         <--Space group symbol"), " => Problems reading Space group on PCR file"},
      {with(15, " 9999   0   0 0.0 0.0 1.0   0   0   0   0   0"), " => Problems reading the number of atoms on PCR file"},
      // a number too large for a real is no value, nor a word that is no number (the atom was
      // left out)
      {with(20, "Fe1    FE+3   0.00000  0.00000     1E99  0.30000   0.33333   0   0   2    0 #Iron"),
       " => Problems reading the atom Fe1 on PCR file: its z (line 20, '1E99') is not a finite number"},
      {with(24, "O1     O-2    0.30600  0.00000  0.25000      1,5   0.50000   0   0   0    0"),
       " => Problems reading the atom O1 on PCR file: its Biso (line 24, '1,5') is no number"},
      {with(24, "O1     O-2    0.30600  0.00000  0.25000  0.50000      1E40   0   0   0    0"),
       " => Problems reading the atom O1 on PCR file: its Occ (line 24, '1E40') is not a finite number"},
      {with(22, "   0.00120  0.00120  0.00030  0.00060     1E39  0.00000"),
       " => Problems reading the atom Fe1 on PCR file: its beta13 (line 22, '1E39') is not a finite number"},
      {with(31, "   5.035000   5.035000  13.750000  90.000000  1E99 120.000000   #Cell Info"),
       " => Problems reading Cell Parameters on PCR file: beta of line 31 ('1E99') is not a finite number"},
      {with(31, "   5.035000   5.035000  13.750000  90.000000  90.0  1E   #Cell Info"),
       " => Problems reading Cell Parameters on PCR file: gamma of line 31 ('1E') is no number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    // Each case leaves the error set, and a structure reader stops on an error left by an earlier
    // reading.
    Reset_Structure_IO_Error();
    Read_Pcr_Structure(c.lines, N(c.lines), cell, spg, atoms);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), c.message);
  }
}

// The base class clears the error before the test and afterwards deletes the files named through
// Path or Make.
class Splitters : public io_test::Files {};

TEST_F(Splitters, CifBlocksAndPcrPhases) {
  std::string cif;
  for (int i = 1; i <= 80; ++i)
    cif += i == 2 ? "data_global\n" : i == 10 ? "data_a\n" : i == 30 ? "  data_b b\n" : i == 40 ? "DATA_c\n" : i == 50 ? "data_c\n" : "x\n";
  const std::string p = Make("blocks.cif", cif);
  std::vector<std::string> names(5, std::string(20, ' '));
  std::vector<Line_Range> ranges(5);
  int n = 0;
  Get_Phases_File(p, n, names, ranges);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(n, 3);
  EXPECT_EQ(T(names[0]), "a");
  EXPECT_EQ(T(names[1]), "b b");   // indented, inner blank kept
  EXPECT_EQ(ranges[0], (Line_Range{10, 29}));
  EXPECT_EQ(ranges[1], (Line_Range{30, 49}));
  EXPECT_EQ(ranges[2], (Line_Range{50, 80}));
  // Only the names shrink to one entry; ranges still has five, so the shorter array sets the
  // limit.
  std::vector<std::string> one(1);
  Get_Phases_Cif(p, n, one, ranges);
  EXPECT_EQ(n, 1);   // no more than the caller's arrays hold

  Get_Phases_File(kPcr, n, names, ranges);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(n, 2);
  EXPECT_EQ(T(names[0]), "Iron oxide");
  EXPECT_EQ(ranges[0], (Line_Range{12, 35}));
  EXPECT_EQ(ranges[1], (Line_Range{36, 46}));

  // The first two names fail on the extension alone. Path only builds and registers a name, so
  // missing.pcr is never created.
  struct Bad {
    std::string name;
    std::string message;
  } bad[] = {{"noext", "No extension was found in the name of the file!"},
             {"file.txt", "Extension for this file not valid!"},
             {Path("missing.pcr"), "No lines were readen for " + Path("missing.pcr") + " !!"}};
  // No reset between the cases: each message must replace the one before. The count enters the
  // first case as 2, so the 0 shows that a failure clears it.
  for (const Bad& b : bad) {
    Get_Phases_File(b.name, n, names, ranges);
    EXPECT_EQ(Msg(), b.message);
    EXPECT_EQ(n, 0);
  }
}

}  // namespace
}  // namespace gemlat
