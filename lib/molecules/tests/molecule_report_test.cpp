/*
 * Captures the lines that the report writers send to output unit 6 and compares them with expected
 * text, blanks included. The tests share one three-atom molecule and change its flags, letters and
 * codes to see which lines appear. Its middle atom lies far from the others, so the printed centre
 * shows at once whether that atom was counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/molecules/molecule_report.h"
#include "lib/molecules/tests/molecule_test_support.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using test::Make_Molecule;

// Diverts unit 6 into a list while f runs, one entry for each piece of text handed to the sink,
// then puts an empty sink back. The text is copied into strings because a string_view does not own
// its characters.
std::vector<std::string> Capture(const std::function<void()>& f) {
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view text, bool) { lines.emplace_back(text); });
  f();
  units::Set_Output_Sink(6, {});
  return lines;
}

Molecule_Type Report_Molecule(bool in_crystal) {
  Molecule_Type m = Make_Molecule({{"C1", "C", {1, 2, 3}}, {"Z", "ZE", {10, 10, 10}}, {"O1", "O", {2, 4, 6}}});
  // Eight letters and 72 blanks make the 80 characters of the name field; the report is expected
  // to print it without the blanks.
  m.Molecule_Name = std::string("carbonyl") + std::string(72, ' ');
  m.Crystal_Info = in_crystal;
  m.Conn[2] = {1, 2, 0};
  m.Euler_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return m;
}

TEST(MoleculeReport, FreeMolecule) {
  const auto lines = Capture([] { Write_Molecule_Info(Report_Molecule(false)); });
  const std::vector<std::string> expected = {
      "",
      "",
      " =>  MOLECULE of name :  carbonyl",
      "            Type of Molecular description: CARTESIAN COORDINATES",
      "                          Number of atoms:   3",
      "                            Atom    Type        XC          YC          ZC    N1  N2  N3 ",
      "                            C1                    C        1.00000     2.00000     3.00000   0   0   0",
      "                            Z                     ZE      10.00000    10.00000    10.00000   0   0   0",
      "                            O1                    O        2.00000     4.00000     6.00000   1   2   0",
      "",
      "",
      // "ZE" is no dummy in a free molecule: all three atoms count.
      "  => Geometrical centre of molecule ( carbonyl ):   4.33333   5.33333   6.33333",
      "",
      "  => Euler Matrix of molecule ( carbonyl ):",
      "                               1.00000   0.00000   0.00000",
      "                               0.00000   1.00000   0.00000",
      "                               0.00000   0.00000   1.00000"};
  // Comparing the whole list also pins the order of the lines and the empty ones between the
  // sections.
  EXPECT_EQ(lines, expected);
}

TEST(MoleculeReport, CrystalMoleculeLeavesDummiesOutOfTheCentre) {
  Molecule_Type m = Report_Molecule(true);
  m.Centre = {0.5f, 0.25f, 0};
  m.Orient = {90, 0, 0};
  m.TypeAngles = "e";  // lower case: polar label
  // The letters choose the tensors to print: T and S are there, L is not, so no line may mention
  // the L-tensor.
  m.TypeThermal = "T S";
  m.T_Tensor = {1, 2, 3, 4, 5, 6};
  // Row 1, column 2 counted from 0 is S23, the last field of the (S21,S22,S23) line checked below.
  m.S_Codes[1][2] = 7;
  m.Occ_Codes[2] = 0.00002f;
  const auto lines = Capture([&] { Write_Molecule_Info(m); });
  // Matches complete lines, so one shifted column makes a check fail.
  auto has = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); };
  EXPECT_TRUE(has("         Fractional coordinates of centre:     0.50000    0.25000    0.00000"));
  EXPECT_TRUE(has("   Orientation POLAR angles (PHI,THE,CHI):    90.00000    0.00000    0.00000 (radians:  1.57080  0.00000  0.00000)"));
  EXPECT_TRUE(has("       T-tensor (T11,T22,T33,T12,T13,T23):     1.00000    2.00000    3.00000    4.00000    5.00000    6.00000"));
  EXPECT_TRUE(has("     + Refinement codes     (S21,S22,S23):     0.00000    0.00000    0.00000         0.00000    0.00000    7.00000"));
  for (const auto& l : lines) EXPECT_EQ(l.find("L-tensor"), std::string::npos);
  EXPECT_TRUE(has("                            Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "));
  EXPECT_TRUE(has("                            O1                    O        2.00000     4.00000     6.00000   1   2   0     3.00000     0.50000"));
  // Only the atom with a code beyond 1e-5 gets a code line (fourth field at column 89).
  int code_lines = 0;
  for (const auto& l : lines)
    if (l.rfind(std::string(45, ' ') + "0.00000", 0) == 0) {
      ++code_lines;
      // What follows the first 88 characters is the Biso code, still 0, and the Occ code 0.00002
      // set above.
      EXPECT_EQ(l.substr(88), "     0.00000     0.00002");
    }
  EXPECT_EQ(code_lines, 1);
  // The mean of the two atoms counted, not a third of their sum.
  EXPECT_TRUE(has("  => Geometrical centre of molecule ( carbonyl ):   1.50000   3.00000   4.50000"));
  m.TypeAngles = "E";
  // Case matters for these letters: lower-case "tls" prints no tensor, just as "e" gave the polar
  // label above while "E" gives the Euler one.
  m.TypeThermal = "tls";
  const auto again = Capture([&] { Write_Molecule_Info(m); });
  EXPECT_NE(std::find(again.begin(), again.end(),
                      "   Orientation EULER angles (alp,bet,gam):    90.00000    0.00000    0.00000 (radians:  1.57080  0.00000  0.00000)"),
            again.end());
  for (const auto& l : again) EXPECT_EQ(l.find("tensor"), std::string::npos);
}

TEST(MoleculeReport, OtherTypesAndCounts) {
  Molecule_Type m = Report_Molecule(false);
  m.Coordinates_Type = "x";
  // "DU" is a dummy in a free molecule too, unlike "ZE". The centre for type "f" below is
  // therefore the mean of two atoms, 1.5 in x.
  m.Atom_Species[1] = "DU  ";
  auto lines = Capture([&] { Write_Molecule_Info(m); });
  EXPECT_EQ(lines[3], "            Type of Molecular description: UNKNOWN ");
  EXPECT_EQ(lines[5], "                            Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ");
  // With an unknown coordinate type the report leaves out the geometrical centre altogether.
  for (const auto& l : lines) EXPECT_EQ(l.find("Geometrical"), std::string::npos);
  m.Coordinates_Type = "f";
  lines = Capture([&] { Write_Molecule_Info(m); });
  EXPECT_EQ(lines[3], "            Type of Molecular description: FRACTIONAL COORDINATES");
  EXPECT_EQ(lines[11], "  => Geometrical centre of molecule ( carbonyl ):   1.50000   3.00000   4.50000");
  m.Coordinates_Type = "Z";
  m.Molecule_Name = std::string(80, ' ');
  lines = Capture([&] { Write_Molecule_Info(m); });
  EXPECT_EQ(lines[2], " =>  MOLECULE of name :  ");
  EXPECT_EQ(lines[5], "                            Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ");
  Molecule_Type big;
  // 1000 atoms do not fit the three places of the count, so the field is filled with asterisks.
  Init_Molecule_Record(big, 1000);
  big.Coordinates_Type = "S";
  lines = Capture([&] { Write_Molecule_Info(big); });
  EXPECT_EQ(lines[4], "                          Number of atoms: ***");
}

TEST(MoleculeReport, FreeAtomsAndCrystal) {
  std::vector<Atom_Type> atoms(2);
  atoms[0].Label = "ABCDEFGHIJKLMNOPQRST";
  atoms[0].Chem_Symbol = "Fe";
  atoms[0].X = {0.1f, 0.2f, 0.3f};
  atoms[0].Occ = 1;
  atoms[0].Biso = 0.5f;
  // The list holds two atoms but the count passed is 1, so one atom line follows the five heading
  // lines, six in all.
  const auto lines = Capture([&] { Write_Free_Atoms_Info(atoms, 1); });
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], " => Number of Free Atoms:    1");
  EXPECT_EQ(lines[3], "     Atom      Chem        x/a        y/b        z/c       Occ     Biso");
  EXPECT_EQ(lines[4], "    " + std::string(68, '='));
  // The two-letter symbol is written over places 12 and 13 of the label, hiding L and M, and the
  // label is cut after P, its 16th letter.
  EXPECT_EQ(lines[5], "    ABCDEFGHIJKFeNOP     0.1000     0.2000     0.3000     1.0000     0.5000");

  Molecular_Crystal_Type c;
  // Without the two counts the crystal is set up empty: the heading is still printed, but no
  // molecule section.
  Init_Molecular_Crystal(c);
  const auto empty = Capture([&] { Write_Molecular_Crystal_Info(c); });
  EXPECT_EQ(empty[2], "      Molecular Crystal Information  ");
  EXPECT_EQ(empty[3], "      ----------------------------- ");
  for (const auto& l : empty) EXPECT_EQ(l.find("MOLECULE of name"), std::string::npos);
  int nf = 1, nm = 1;
  // Given counts of 1 and 1, the crystal has one free atom and one molecule slot, which the next
  // line fills.
  Init_Molecular_Crystal(c, &nf, &nm);
  c.Mol[0] = Report_Molecule(false);
  const auto full = Capture([&] { Write_Molecular_Crystal_Info(c); });
  EXPECT_NE(std::find(full.begin(), full.end(), " => Number of Free Atoms:    1"), full.end());
  EXPECT_NE(std::find(full.begin(), full.end(), " =>  MOLECULE of name :  carbonyl"), full.end());
}

}  // namespace
}  // namespace gemlat
