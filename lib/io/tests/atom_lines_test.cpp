/*
 * Checks how text becomes line lists, atoms and points, and which message each refused line
 * leaves. The line-list tests write small files through their fixture, while the atom tests pass
 * text directly to the line readers and then to the list readers built on whole ranges. Results
 * are compared as fixed-length, blank-padded strings, or trimmed where the padding does not
 * matter. All of them look at the one module error state, which a file reading does not clear, so
 * the order of calls and resets within a test matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/atom_lines.h"
#include "lib/io/structure_io.h"
#include "lib/io/tests/io_test_support.h"

namespace gemlat {
namespace {

using io_test::Lines;
using io_test::Msg;
using io_test::T;

// Gives the suite its own name; Make and Path, which supply the files used below, come from the
// base.
class LineLists : public io_test::Files {};

TEST_F(LineLists, ReadsCutsAndReplaces) {
  // One line of each kind: ended by CR LF, longer than the 256 characters of a list line, and
  // short with a plain LF.
  const std::string p = Make("three.txt", "first\r\n" + std::string(300, 'x') + "\nthird\n");
  File_Line_List_Type list;
  // The list starts with ten stale lines, so the counts of three below show that the old content
  // is replaced and not added to.
  list.Nlines = 10;
  list.Line.assign(10, std::string(256, 'q'));
  Read_File_Line_List(p, list);
  EXPECT_FALSE(Structure_IO_Error);
  ASSERT_EQ(list.Nlines, 3);
  ASSERT_EQ(list.Line.size(), 3u);
  EXPECT_EQ(list.Line[0], ftext::Fixed("first", 256));   // CR stripped
  EXPECT_EQ(list.Line[1], std::string(300, 'x'));   // a long line is kept whole
  const std::vector<std::string> work = Working_Lines(list);
  ASSERT_EQ(work.size(), 3u);
  // The 132-character working length is a minimum as well: the 300 characters come through uncut.
  EXPECT_EQ(work[1], std::string(300, 'x'));
  EXPECT_EQ(T(work[2]), "third");
}

TEST_F(LineLists, MissingAndEmptyFilesContainNothing) {
  File_Line_List_Type list;
  // A path that does not exist and a file of no bytes must give the same message.
  for (const std::string& p : {Path("no_such_file.txt"), Make("empty.txt", "")}) {
    // Reset in each pass, so the second file has to raise the error itself and cannot pass on the
    // flag left by the first.
    Reset_Structure_IO_Error();
    list.Nlines = 2;
    list.Line.assign(2, "x");
    // Blanks are added to the name, and the expected message holds it without them: the reader
    // trims the name before using it.
    Read_File_Line_List(p + "   ", list);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), "The file " + p + " contains nothing");
    EXPECT_EQ(list.Nlines, 0);
    EXPECT_TRUE(list.Line.empty());
  }
  // a later good read keeps the earlier error
  Read_File_Line_List(Make("one.txt", "a\n"), list);
  EXPECT_EQ(list.Nlines, 1);
  EXPECT_TRUE(Structure_IO_Error);
  Reset_Structure_IO_Error();
  EXPECT_FALSE(Structure_IO_Error);
  // A reset message is 150 blanks, not an empty string, so code that tests for "no message" must
  // trim first.
  EXPECT_EQ(Structure_IO_Message, std::string(150, ' '));
}

TEST(AtomLine, FieldsFromTheLine) {
  struct Case {
    const char* line;
    const char* label;
    const char* chem;
    const char* sfac;
    float charge;
  };
  // The charge is taken from the species when it holds a digit and a sign, in either order: "Fe3+"
  // gives 3, "S+2" gives 2 and "O2-" gives -2 even though the line's own charge field is 0. "Na+"
  // has no digit and gives 0, and "CU" has no charge, so the seventh number, 2, stands. The
  // keyword matches in any case and may begin a longer word, and "Label12" is cut to five
  // characters.
  const Case cases[] = {
      {"ATOM Fe1 Fe3+ 0 0 0", "Fe1", "Fe", "Fe3+", 3.0f},
      {"ATOM O1 O2- 0.1 0.2 0.3 0.5 1.0 0.0 0.0", "O1", "O", "O2-", -2.0f},
      {"ATOM Cu1 CU 0 0 0 0.5 1 0 2", "Cu1", "Cu", "CU", 2.0f},
      {"ATOM Na1 Na+ 0 0 0", "Na1", "Na", "Na+", 0.0f},
      {"atom Label12 C 0 0 0", "Label", "C", "C", 0.0f},
      {"Atomic S1 S+2 0 0 0", "S1", "S", "S+2", 2.0f},
      {"ATOM Mn1 Mn+3 0 0 0", "Mn1", "Mn", "Mn+3", 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Atom_Type a;
    Read_Atom_Line(c.line, a);
    EXPECT_FALSE(Structure_IO_Error) << Msg();
    EXPECT_EQ(T(a.Label), c.label);
    // The label is stored blank-padded to 20 characters, however short it is; T removes the
    // padding for the comparison above.
    EXPECT_EQ(a.Label.size(), 20u);
    EXPECT_EQ(T(a.Chem_Symbol), c.chem);
    EXPECT_EQ(T(a.Sfac_Symbol), c.sfac);
    EXPECT_FLOAT_EQ(a.Charge, c.charge);
  }
}

TEST(AtomLine, NumbersDeviationsAndInfo) {
  Atom_Type a;
  // The numbers after the species are x, y, z, Biso, occupancy, moment and charge. A deviation in
  // brackets counts in the last decimal given: 0.1(2) means 0.2 and 1.25(3) means 0.03. Text after
  // "#" becomes the information.
  Read_Atom_Line("ATOM C1 C 0.1(2) 0.2 0.3 1.25(3) 0.5 2.5 0 # methyl carbon", a);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(a.X[0], 0.1f);
  EXPECT_FLOAT_EQ(a.X_Std[0], 0.2f);
  EXPECT_FLOAT_EQ(a.X[2], 0.3f);
  EXPECT_FLOAT_EQ(a.Biso, 1.25f);
  EXPECT_FLOAT_EQ(a.Biso_Std, 0.03f);
  EXPECT_FLOAT_EQ(a.Occ, 0.5f);
  EXPECT_FLOAT_EQ(a.Moment, 2.5f);
  EXPECT_EQ(a.Info, ftext::Fixed(" methyl carbon", 40));
  // x, y, z only: Biso and occupancy keep their initial zeros; more than ten numbers are
  // read without harm and the extra ones are not used
  Read_Atom_Line("ATOM C2 C 0.5 0.5 0.5", a);
  // The same atom held occupancy 0.5 from the line before, so the zero shows that each reading
  // starts from a fresh atom.
  EXPECT_FLOAT_EQ(a.Occ, 0.0f);
  EXPECT_EQ(T(a.Info), "None");
  Read_Atom_Line("ATOM C3 C 1 2 3 4 5 6 7 8 9 10 11 12 13", a);
  EXPECT_FALSE(Structure_IO_Error);
  // The seventh of the thirteen numbers is the charge; those after it change nothing checked here.
  EXPECT_FLOAT_EQ(a.Charge, 7.0f);
}

TEST(AtomLine, Errors) {
  Atom_Type a;
  Read_Atom_Line("ATOM C1 C 0.1 0.2", a);
  EXPECT_TRUE(Structure_IO_Error);
  // The message carries the label at its full 20 characters, hence the 18 blanks after "C1", and
  // is then padded to 150.
  EXPECT_EQ(Structure_IO_Message, ftext::Fixed("Error reading Coordinates of atom:C1" + std::string(18, ' '), 150));
  Read_Atom_Line("ATOM C1 C", a);
  // No number at all and a word in place of one are told apart: only the second message quotes the
  // word.
  EXPECT_EQ(Msg(), "Error reading parameters of atom:C1");
  Read_Atom_Line("ATOM C1 C abc", a);
  EXPECT_EQ(Msg(), "Error reading parameters of atom:C1: 'abc' is not a number");
  Read_Atom_Line("ATO C1 C 0 0 0", a);
  // The keyword needs all four letters, so "ATO" is refused before the label is looked at.
  EXPECT_EQ(Msg(), " Error reading the ATOM keyword");
  Read_Atom_Line("", a);
  EXPECT_TRUE(Structure_IO_Error);
}

TEST(AtomLine, AnisotropicLine) {
  Atom_Type a;
  Read_Atom_Line("ATOM Fe1 Fe 0 0 0", a);
  // The last argument names the kind of tensor and is what U_Type receives; the six numbers may
  // carry deviations in brackets like those of an atom line.
  Read_Atom_Aniso_Line("u_ij 0.01(1) 0.02 0.03 0 0 0.004", a, "u_ij");
  ASSERT_FALSE(Structure_IO_Error);
  EXPECT_EQ(a.U_Type, "u_ij");
  EXPECT_EQ(a.Th_Type, "aniso");
  EXPECT_FLOAT_EQ(a.U[0], 0.01f);
  EXPECT_FLOAT_EQ(a.U_Std[0], 0.01f);
  EXPECT_FLOAT_EQ(a.U[5], 0.004f);
  Atom_Type b;
  Read_Atom_Line("ATOM Fe2 Fe 0 0 0", b);
  // Exactly six numbers are accepted: five and seven fail alike, and the atom stays isotropic with
  // its U values at zero.
  for (const char* bad : {"B_IJ 1 2 3 4 5", "B_IJ 1 2 3 4 5 6 7"}) {
    Read_Atom_Aniso_Line(bad, b, "b_ij");
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), "  Error reading the anisotropic thermal parameters of atom:Fe2");
    EXPECT_EQ(b.U_Type, "b_ij");   // set before the numbers are read
    EXPECT_EQ(b.Th_Type, "isotr");
    EXPECT_FLOAT_EQ(b.U[0], 0.0f);
  }
}

TEST(AtomLine, ListFromLines) {
  const std::string good =
      "Title line\n"
      "ATOM Fe1 Fe 0 0 0\n"
      "   u_ij 0.01 0.01 0.01 0 0 0\n"
      "  ATOM Fe9 Fe 0 0 0\n"            // indented: not an atom line
      "Atom Mn1 Mn 0.25 0.25 0.25\n"
      "ATOM C1 C 0.1 0.1 0.1\n"
      "Beta 1 2 3 4 5 6\n";
  const auto lines = Lines(good);
  Atom_List_Type list;
  list.Atoms.resize(1);   // too small: the reader grows it
  Read_Atoms_From_Lines(lines, 1, static_cast<int>(lines.size()), list);
  // Of the four lines with the keyword, the indented one does not count, whereas the indented u_ij
  // line is still taken for the atom before it.
  ASSERT_EQ(list.N_Atoms, 3);
  EXPECT_EQ(T(list.Atoms[0].Label), "Fe1");
  EXPECT_EQ(list.Atoms[0].Th_Type, "aniso");
  EXPECT_EQ(list.Atoms[0].U_Type, "u_ij");
  EXPECT_EQ(T(list.Atoms[1].Label), "Mn1");
  EXPECT_EQ(T(list.Atoms[2].Label), "C1");
  EXPECT_EQ(list.Atoms[2].U_Type, "beta");
  EXPECT_FALSE(Structure_IO_Error);

  // a range ending on an atom line still sees the anisotropic line after it
  Read_Atoms_From_Lines(lines, 2, 2, list);
  // Down from three atoms to one, so a second reading into the same list replaces its count.
  ASSERT_EQ(list.N_Atoms, 1);
  EXPECT_EQ(list.Atoms[0].Th_Type, "aniso");

  // The point reader goes over the same text and passes by the u_ij and Beta lines; names are kept
  // at 12 characters.
  Point_List_Type points;
  Read_Point_List_From_Lines(lines, 1, static_cast<int>(lines.size()), points);
  ASSERT_EQ(points.Np, 3);
  EXPECT_EQ(points.Name[1], ftext::Fixed("Mn1", 12));
  EXPECT_FLOAT_EQ(points.Xyz[1][2], 0.25f);
  EXPECT_EQ(points.Tag[2], 0);

  // A line that fails ends the list with its message: the atoms before it stay, none after
  // it is read, and none is lost without a word.
  const struct {
    const char* line;
    const char* message;
    int points;   // anisotropic lines are not looked at for points
  } broken[] = {
      {"ATOM O1 O 0.5 0.5\n", " => Line 2 (atom O1): x, y and z must follow the species", 1},
      {"ATOM O2 O 0.5 0.5 0.5\nBETA 1 2 3 4 5\n", " => Line 3 (atom O2): the BETA line must hold six numbers, not 5", 3},
      {"ATOM O3 O 0.5 1E99 0.5\n", " => Line 2 (atom O3): '1E99' is not a finite number", 1},
      {"ATOM O4 O 0.5 0.5 0.5 1E\n", " => Line 2 (atom O4): '1E' is not a number", 1},
      {"ATOM O5 O 0.5 0.5 0.5\nU_IJ 1 2 3 1E99 5 6\n", " => Line 3 (atom O5): '1E99' is not a finite number", 3},
      // a word that is no number after x y z: the values after it took their defaults
      {"ATOM O6 O 0.5 0.5 0.5 0.4 abc 2\n", " => Line 2 (atom O6): 'abc' is not a number", 1},
      {"ATOM O7 O 0.5 0.5 0.5 1.2.3\n", " => Line 2 (atom O7): '1.2.3' is not a number", 1},
      {"ATOM O8 O 0.5 0.5 0.5 0.4 ++1\n", " => Line 2 (atom O8): '++1' is not a number", 1},
      {"ATOM O9 O 0.5 -. 0.5\n", " => Line 2 (atom O9): '-.' is not a number", 1},
      {"ATOM Oa O 0.5 0.5 0.5\nU_IJ 1 2 3 x 5 6\n", " => Line 3 (atom Oa): 'x' is not a number", 3},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.line);
    // The good C1 line at the end would raise the counts if a reader carried on after the failure.
    const auto l = Lines("ATOM Fe1 Fe 0 0 0\n" + std::string(b.line) + "ATOM C1 C 0.1 0.1 0.1\n");
    Read_Atoms_From_Lines(l, 1, static_cast<int>(l.size()), list);
    // One atom remains even when the fault is in the anisotropic line: the atom it belongs to is
    // left out with it, although its own line was good.
    EXPECT_EQ(list.N_Atoms, 1);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), b.message);
    Point_List_Type p;
    Read_Point_List_From_Lines(l, 1, static_cast<int>(l.size()), p);
    EXPECT_EQ(p.Np, b.points);
  }
}

}  // namespace
}  // namespace gemlat
