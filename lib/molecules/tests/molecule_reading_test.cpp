/*
 * Feeds small text blocks to the molecule and free-atom readers and checks the stored values, the
 * position they stop at and the error text. Blocks go in either as an array of lines with 1-based
 * first and last numbers, or through a unit, since the two routes differ in some messages and in
 * how a torsion is kept. Success and failure come back through the shared Molecules_Error and
 * Molecules_Error_Message, so each result has to be checked before the next read replaces it. The
 * last test feeds randomly damaged blocks and checks bounds instead of values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/molecule_reading.h"
#include "lib/molecules/tests/molecule_test_support.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using test::Trimmed_Message;

// A scratch file holding the lines, rewound, on a free unit.
class Scratch {
 public:
  // EXPECT_EQ is used because the fatal ASSERT form cannot stand in a constructor; after a failed
  // open the writes below still run. The rewind at the end matters: without it a reader would
  // start behind the last record written.
  explicit Scratch(const std::vector<std::string>& lines) {
    unit_ = units::Free_Unit(40, 99);
    units::Open_Options o;
    o.status = "scratch";
    EXPECT_EQ(units::Open(unit_, "", o), 0) << units::Last_Message();
    for (const auto& l : lines) units::Write_Record(unit_, l);
    units::Rewind(unit_);
  }
  ~Scratch() { units::Close(unit_); }
  int unit() const { return unit_; }
  // Gives the record after the point where a reader stopped. Every non-zero read status becomes
  // "<eof>", so a test can compare strings without looking at the status.
  std::string Next() {
    std::string r;
    return units::Read_Record(unit_, r) == 0 ? r : "<eof>";
  }

 private:
  int unit_ = -1;
};

const std::vector<std::string> kMolex = {
    "Title line, passed over",
    "MOLEX 3 \"my water\" cartesian   ! a comment",
    "! centre, angles, kind, tensors",
    "  0.25 0.5 0.125   10 20 30  euler TLS",
    "  1 0 0  0 11 0",
    "0.1 0.2 0.3 0.01 0.02 0.03",
    "1 1 1 0 0 0",
    "0.4 0.5 0.6 0.04 0.05 0.06",
    "0 0 0 2 2 2",
    "1 2 3 4 5 6 7 8 9",
    "0 0 0 0 0 0 0 0 3",
    "O1   O  0.0 0.0 0.0",
    "! between atoms",
    "H1   H  0.96 0.0 0.0 1 0 0 0.8 0.9 vary",
    "  1 0 0 2 3",
    "H2   H  -0.24 0.93 0.0 1 2 0",
    "after the block"};

TEST(ReadMolecule, MolexBlockFromLinesAndFromFile) {
  for (bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file" : "lines");
    Molecule_Type m;
    // A stale error is planted so that the later ASSERT_FALSE also proves that a successful read
    // clears it.
    Set_Molecules_Error("earlier");
    int first = 1;
    std::string after;
    if (from_file) {
      Scratch f(kMolex);
      Read_Molecule_From_File(f.unit(), m);
      // The record has to be fetched inside this branch, because the scratch unit is closed when f
      // goes out of scope.
      after = f.Next();
    } else {
      Read_Molecule_From_Lines(kMolex, first, static_cast<int>(kMolex.size()), m);
      EXPECT_EQ(first, 16);  // the last atom line
    }
    ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
    if (from_file) {
      // Reading a block must not swallow the record behind it, or a following block in the same
      // file would lose its header.
      EXPECT_EQ(after, "after the block");
    }
    EXPECT_EQ(m.N_Atoms, 3);
    EXPECT_EQ(std::string(ftext::Trim(m.Molecule_Name)), "my water");
    EXPECT_EQ(m.Molecule_Name.size(), 80u);
    EXPECT_EQ(m.Coordinates_Type, "C");
    EXPECT_EQ(m.TypeAngles, "E");
    EXPECT_EQ(m.TypeThermal, "TLS");
    EXPECT_TRUE(m.Crystal_Info);
    EXPECT_TRUE(m.Euler_Matrix_Set);
    Mat3f e;
    Calc_Molecule_Rotation_Matrix("E", 10, 20, 30, e);
    // Exact comparison works here because the expected matrix comes from the same function with
    // the same angles 10, 20, 30 that the block holds.
    EXPECT_EQ(m.Euler_Matrix, e);
    EXPECT_EQ(m.Centre, (Vec3f{0.25f, 0.5f, 0.125f}));
    // The codes line "1 0 0  0 11 0" is split in half: the first three belong to the centre, the
    // last three to the orientation.
    EXPECT_EQ(m.Orient_Codes, (Vec3f{0, 11, 0}));
    EXPECT_EQ(m.T_Tensor[5], 0.03f);
    EXPECT_EQ(m.L_Codes[4], 2.0f);
    // The nine S numbers fill the tensor row by row: 1 2 3, then 4 5 6, then 7 8 9, so row 1,
    // column 0 holds 4.
    EXPECT_EQ(m.S_Tensor[1][0], 4.0f);
    EXPECT_EQ(m.S_Codes[2][2], 3.0f);
    EXPECT_EQ(m.Atom_Label[1], "H1                  ");
    EXPECT_EQ(m.Atom_Species[1], "H   ");
    // O1 ends after its coordinates, so it shows the defaults for molecule atoms: Biso 0.5 and Occ
    // 1.0.
    EXPECT_EQ(m.Biso[0], 0.5f);
    EXPECT_EQ(m.Occ[0], 1.0f);
    // H1 carries "1 0 0 0.8 0.9" behind its coordinates: three connectivity numbers come first,
    // then Biso, then Occ. Its codes line "1 0 0 2 3" runs the same way without connectivity,
    // hence Biso code 2 and Occ code 3 below.
    EXPECT_FLOAT_EQ(m.Biso[1], 0.8f);
    EXPECT_FLOAT_EQ(m.Occ[1], 0.9f);
    EXPECT_EQ(m.Coord_Codes[1], (Vec3f{1, 0, 0}));
    EXPECT_EQ(m.Biso_Codes[1], 2.0f);
    EXPECT_EQ(m.Occ_Codes[1], 3.0f);
    EXPECT_EQ(m.Conn[2], (Vec3i{1, 2, 0}));
    EXPECT_TRUE(m.Connectivity_Set);
    EXPECT_EQ(m.Coord_Param[1], Vec3i{});  // the readers never set parameter numbers
  }
}

TEST(ReadMolecule, HeadersAndKinds) {
  // Several rows are meant to be read in pairs. "my water" without quotes adds a word and the
  // header is refused, while kMolex quotes it. "E T S" fails on the angles line because the
  // tensors must be one word, whereas "E ..S" gets as far as tensor S. An angle word such as "X"
  // is stored as polar.
  struct Case {
    std::vector<std::string> lines;
    const char* message;  // empty: success
    const char* type;
    const char* kind;
  } cases[] = {
      {{"mole 1 water cartesian", "O 0 0 0"}, "", "C", ""},
      {{"MOLECULE 1 water frac", "O 0 0 0"}, "", "F", ""},
      {{"MOLEX 1 w s", "0 0 0 1 2 3 polar LS", "0 0 0 0 0 0", "O 0 0 0"}, "", "S", "P"},
      {{"MOLEX 1 w Z", "0 0 0 1 2 3 X T", "0 0 0 0 0 0", "1 2 3 4 5 6", "0 0 0 0 0 0", "O 0 0 0"}, "", "Z", "P"},
      {{"MOLE 1 my water C", "O 0 0 0"},
       "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ", "", ""},
      {{"MOLE 0 water C"}, "Error reading the number of atoms in a molecule: MOLE 0 water C", "", ""},
      {{"MOLE three water C"}, "Error reading the number of atoms in a molecule: MOLE three water C", "", ""},
      {{"MOLE 2000000000 water C", "O 0 0 0"},
       "Error reading the number of atoms in a molecule: MOLE 2000000000 water C", "", ""},
      {{"MOLE 1 water x", "O 0 0 0"}, "Coordinates Type for Molecule Unknown! ", "", ""},
      {{"nothing here"}, "Not found Molecule", "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E"}, "Error reading the position and angles of the molecule: w", "", ""},
      {{"MOLEX 1 w C", "0 0 0(1) 1 2 3 E T"}, "Error reading the position and angles of the molecule: w", "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E T", "0 0 0 0 0"},
       "Error reading the position and angles of the molecule: w", "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E T", "0 0 0 0 0 0", "1 2 3"}, "Error reading the tensor T of the molecule: w, line 4 ('1 2 3')",
       "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E T", "0 0 0 0 0 0", "1 2 3 4 5 6", ""},
       "Error reading the codes of tensor T of the molecule: w, line 5 ('')", "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E T S", "0 0 0 0 0 0", "1 2 3 4 5 6"},
       "Error reading the position and angles of the molecule: w", "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E ..S", "0 0 0 0 0 0", "1 2 3 4 5 6"},
       "Error reading the tensor S of the molecule: w, line 4 ('1 2 3 4 5 6')", "", ""},
      {{"MOLEX 1 w C", "0 0 0 1 2 3 E T", "0 0 0 0 0 0"}, "Error reading Molecule information! ", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Molecule_Type m;
    int first = 1;
    Read_Molecule_From_Lines(c.lines, first, static_cast<int>(c.lines.size()), m);
    if (*c.message) {
      // Both sides are stripped of trailing blanks, so blanks at the end of a table entry carry no
      // meaning.
      EXPECT_EQ(Trimmed_Message(), std::string(ftext::Trim(c.message)));
      continue;
    }
    ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
    EXPECT_EQ(m.Coordinates_Type, c.type);
    // An empty kind in the table stands for a single blank, which is what a plain MOLE header
    // leaves, having no line of angles.
    EXPECT_EQ(m.TypeAngles, *c.kind ? c.kind : " ");
  }
  // The file reader's own texts.
  Scratch none({"no block"});
  // One molecule and one error state serve both failures, so the second text has to replace the
  // first.
  Molecule_Type m;
  Read_Molecule_From_File(none.unit(), m);
  EXPECT_EQ(Trimmed_Message(), "Molecule not found in file!");
  Scratch five({"MOLE 1 my water C"});
  Read_Molecule_From_File(five.unit(), m);
  EXPECT_EQ(Trimmed_Message(), "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file!");
}

// Each row varies the second atom of a two-atom molecule. In Cartesian type odd connectivity such
// as 2 (the atom itself) or -1 is kept and only clears Connectivity_Set; in Z type it is an error.
// A Z atom 2 with no connectivity gets {1, 0, 0}. Nine numbers after the species are one too many,
// as three coordinates, three connections, Biso and Occ make eight.
TEST(ReadMolecule, AtomLines) {
  struct Case {
    const char* type;
    std::vector<std::string> atoms;
    const char* message;
    Vec3f x2;     // coordinates of atom 2
    Vec3i c2;     // its connectivity
    bool conn_set;
  } cases[] = {
      {"C", {"C1 C 1 1 1", "C2 C 1.0 2.0 3.0"}, "", {1, 2, 3}, {0, 0, 0}, true},
      // A word that is no number is an error, not the atom at the origin with default values.
      {"C", {"C1 C 1 1 1", "C2 C 0.1(2) 0.2 0.3"},
       "Error reading the atoms in the molecule: w, line 3 ('C2 C 0.1(2) 0.2 0.3'): '0.1(2)' is no number", {}, {}, true},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 0 0 0 nan 1"},
       "Error reading the atoms in the molecule: w, line 3 ('C2 C 1 2 3 0 0 0 nan 1'): 'nan' is no finite number", {}, {}, true},
      {"Z", {"C1 C", "C2 C nan"}, "Error reading the atoms in the molecule: w, line 3 ('C2 C nan'): 'nan' is no finite number", {}, {}, true},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 0 0 0 2.0 x"},
       "Error reading the atoms in the molecule: w, line 3 ('C2 C 1 2 3 0 0 0 2.0 x'): 'x' is no number", {}, {}, true},
      {"C", {"C1 C 1 1 1", ""}, "", {0, 0, 0}, {0, 0, 0}, true},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 2 0 0"}, "", {1, 2, 3}, {2, 0, 0}, false},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 -1 0 0"}, "", {1, 2, 3}, {-1, 0, 0}, false},
      {"Z", {"C1 C", "C2 C 1.5"}, "", {1.5f, 0, 0}, {1, 0, 0}, true},
      {"Z", {"C1 C", "C2 C 1.5 0 0 -1 0 0"}, "The Z-matrix connectivity is wrong: 1.5 0 0 -1 0 0", {}, {}, true},
      {"Z", {"C1 C", "C2 C 1.5 0 0 2"}, "The Z-matrix connectivity is wrong: 1.5 0 0 2", {}, {}, true},
      {"C", {"C1 C 1 1 1", "C2 C VARY"}, "Error reading Molecule information (II)! ", {}, {}, true},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 VARY", "1 1"},
       "Error reading the refinement codes of atoms in the molecule: w", {}, {}, true},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 VARY"}, "Error reading the refinement codes of atoms in the molecule: w",
       {}, {}, true},
      {"C", {"C1 C 1 1 1", "C2 C 1 2 3 0 0 0 1 1 1"},
       "Error reading the atoms in the molecule: w, line 3 ('C2 C 1 2 3 0 0 0 1 1 1')", {}, {}, true},
      {"C", {"C1 C 1 1 1"}, "Error reading Molecule information! ", {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atoms.back());
    std::vector<std::string> lines = {std::string("MOLE 2 w ") + c.type};
    lines.insert(lines.end(), c.atoms.begin(), c.atoms.end());
    Molecule_Type m;
    int first = 1;
    Read_Molecule_From_Lines(lines, first, static_cast<int>(lines.size()), m);
    if (*c.message) {
      EXPECT_EQ(Trimmed_Message(), std::string(ftext::Trim(c.message)));
      EXPECT_EQ(m.N_Atoms, 2);  // set up, partly filled, unusable
      continue;
    }
    ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
    EXPECT_EQ(m.Atom_Coords[1], c.x2);
    EXPECT_EQ(m.Conn[1], c.c2);
    EXPECT_EQ(m.Connectivity_Set, c.conn_set);
  }
}

TEST(ReadMolecule, TorsionRangeAndLineIndices) {
  const std::vector<std::string> lines = {"MOLE 4 z Z", "A C", "B C 1.5", "C C 1.4 110 0 1 2",
                                          "D C 1.4 110 200 3 2 1", "MOLE 1 next C", "X C 0 0 0"};
  for (float torsion : {200.0f, 540.0f, -200.0f}) {
    std::vector<std::string> l = lines;
    // 200, 540 and -200 are exact in single precision and in the six decimals written by
    // to_string, so the equality checks below need no tolerance.
    l[4] = "D C 1.4 110 " + std::to_string(torsion) + " 3 2 1";
    Molecule_Type m;
    int first = 1;
    Read_Molecule_From_Lines(l, first, 7, m);
    EXPECT_EQ(m.Atom_Coords[3][2], torsion);  // kept as written
    EXPECT_EQ(first, 5);
    // The caller has to step past that line itself: ++first gives 6, the header of the second
    // block.
    Read_Molecule_From_Lines(l, ++first, 7, m);  // the next block
    EXPECT_EQ(std::string(ftext::Trim(m.Molecule_Name)), "next");
    Scratch f(l);
    Read_Molecule_From_File(f.unit(), m);
    // Unlike the line reader, the file reader folds the torsion into the range above -180 up to
    // 180: 200 - 360 = -160, 540 - 360 = 180 and -200 + 360 = 160.
    EXPECT_EQ(m.Atom_Coords[3][2], torsion == 200 ? -160.0f : torsion == 540 ? 180.0f : 160.0f);
  }
  Molecule_Type m;
  int first = 5;
  // A range that starts at 5 and ends at 3 is empty: nothing is found and first ends at last + 1,
  // which is 4.
  Read_Molecule_From_Lines(lines, first, 3, m);
  EXPECT_EQ(Trimmed_Message(), "Not found Molecule");
  EXPECT_EQ(first, 4);
  // The header on the line `first` itself is found; a count larger than the lines left
  // is refused before anything is sized.
  first = 6;
  Read_Molecule_From_Lines(lines, first, 7, m);
  EXPECT_FALSE(Molecules_Error);
  // Lines running out in the middle of the atoms; the atoms before keep their values.
  first = 1;
  Read_Molecule_From_Lines(lines, first, 4, m);
  EXPECT_EQ(Trimmed_Message(), "Error reading Molecule information!");
  EXPECT_EQ(first, 5);
  EXPECT_EQ(m.N_Atoms, 4);
  EXPECT_EQ(m.Atom_Coords[1][0], 1.5f);
  // A last beyond the array reads no further than the array.
  const std::vector<std::string> short_lines = {"x", "MOLE 2 w C", "A C 0 0 0"};
  first = 1;
  Read_Molecule_From_Lines(short_lines, first, 99, m);
  EXPECT_EQ(Trimmed_Message(), "Error reading Molecule information!");
}

TEST(ReadFreeAtoms, ListAndErrors) {
  Scratch f({"title", "ATOMS 3", "OXYGEN12 O 0.1 0.2 0.3 1.5 0.8", "Fe1 Fe3+ 0.5 0.5 0.5 vary ! comment",
             "! skipped before a codes line", "1 1 1 2 3", "Na1 Na 0.7 0.8"});
  // The vector starts at size 1 and the count at -1, so the checks for 3 show that the reader sets
  // both.
  std::vector<Atom_Type> atoms(1);
  int n = -1;
  Set_Molecules_Error("earlier");
  Read_Free_Atoms_From_File(f.unit(), atoms, n);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  EXPECT_EQ(n, 3);
  ASSERT_EQ(atoms.size(), 3u);
  // The digits of "OXYGEN12" do not reach the label, and in the same way "Fe3+" is stored as "Fe"
  // below.
  EXPECT_EQ(atoms[0].Label, "OXYGEN              ");
  EXPECT_EQ(atoms[0].Biso, 1.5f);
  EXPECT_EQ(atoms[0].Occ, 0.8f);
  EXPECT_EQ(atoms[1].Chem_Symbol, "Fe");
  // A free atom without further numbers gets Biso 0, not the 0.5 given to atoms inside a molecule.
  EXPECT_EQ(atoms[1].Biso, 0.0f);
  EXPECT_EQ(atoms[1].Occ, 1.0f);
  // "vary" takes its codes from the next line that is not a comment: three for the position, then
  // 2 for Biso and 3 for Occ.
  EXPECT_EQ(atoms[1].X_Mult, (Vec3f{1, 1, 1}));
  EXPECT_EQ(atoms[1].Occ_Mult, 3.0f);
  EXPECT_EQ(atoms[2].X, Vec3f{});  // two numbers: at the origin
  EXPECT_EQ(atoms[2].Occ, 1.0f);

  struct Case {
    std::vector<std::string> lines;
    const char* message;
    int count;
  } cases[] = {
      {{"ATOM 0"}, "", 0},
      {{"nothing"}, "Atoms Information not found in file! ", 0},
      {{"ATOM 2 3"}, "Number of Free atoms not found in file! ", 0},
      {{"ATOM 2", "A O 0 0 0"}, "Free atoms Information was incomplete ", 2},
      {{"ATOM 1", "A O 0 0 0 VARY"}, "Error reading the refinement codes of free atoms ", 1},
      {{"ATOM 1", "A O 0 0 0 VARY", "1 1"}, "Error reading the refinement codes of free atoms  ", 1},
      {{"ATOM 2000000000", "A O 0 0 0"}, "Free atoms Information was incomplete ", 2000000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0]);
    Scratch s(c.lines);
    std::vector<Atom_Type> a;
    Read_Free_Atoms_From_File(s.unit(), a, n);
    // The count is what the header states, even when the list is incomplete: "ATOM 2" with one
    // atom line reports 2 together with an error.
    EXPECT_EQ(n, c.count);
    EXPECT_EQ(Molecules_Error, *c.message != 0);
    if (*c.message) {
      EXPECT_EQ(Molecules_Error_Message, ftext::Fixed(c.message, 150));
    }
    // Storage must follow the atoms present and not the count claimed: 2000000000 announced with
    // one line behind it may leave at most one atom.
    EXPECT_LE(a.size(), 1u);
  }
}

// A line longer than the units read ended a block there as if the file ended: "Error
// reading Molecule information!" or, between the blocks, no word at all. Both readers give
// the line and the file instead.
TEST(ReadMolecule, ALineLongerThanTheUnitsReadIsNamed) {
  const std::string path = ::testing::TempDir() + "long_line.gmx";
  // One "!" and 1048580 blanks make 1048581 characters, 5 above the limit named in the message.
  // Read whole, the line would count as a comment and be skipped.
  const std::string huge = "!" + std::string(1048580, ' ');
  const struct {
    std::vector<std::string> lines;
    bool molecule;
  } cases[] = {{{"title", "MOLE 2 w C", "A C 0 0 0", huge, "B C 1 0 0"}, true},
               {{"title", huge, "MOLE 2 w C", "A C 0 0 0", "B C 1 0 0"}, true},
               {{"title", "ATOMS 2", "O1 O 0.1 0.2 0.3", huge, "O2 O 0.5 0.5 0.5"}, false}};
  for (const auto& c : cases) {
    {
      // The inner block closes the stream, and so flushes it, before the unit opens the same path.
      // Binary mode keeps each line end a single "\n".
      std::ofstream out(path, std::ios::binary);
      for (const auto& l : c.lines) out << l << "\n";
    }
    // The expected number is the 1-based position of the long line: 4, 2 and 4 for the three
    // cases.
    const int line = static_cast<int>(std::find(c.lines.begin(), c.lines.end(), huge) - c.lines.begin()) + 1;
    SCOPED_TRACE(line);
    const int unit = units::Free_Unit(40, 99);
    ASSERT_EQ(units::Open(unit, path, {.status = "old", .action = "read"}), 0);
    // Clears the result of the previous case, so the flag checked below can only come from this
    // read.
    Reset_Molecules_Error();
    if (c.molecule) {
      Molecule_Type m;
      Read_Molecule_From_File(unit, m);
    } else {
      std::vector<Atom_Type> atoms;
      int n = 0;
      Read_Free_Atoms_From_File(unit, atoms, n);
    }
    units::Close(unit);
    EXPECT_TRUE(Molecules_Error);
    EXPECT_EQ(Trimmed_Message(), "Line " + std::to_string(line) + " of the file " + path +
                                     " cannot be read: a line is longer than 1048576 characters");
  }
  std::remove(path.c_str());
}

// Mutated blocks (bit flips, cuts, repeated and dropped lines, huge numbers): every call
// returns, with a molecule or an error, and never reads beyond the lines it was given.
TEST(ReadMolecule, SurvivesMutatedInput) {
  // The fixed seed gives the same edits on each run, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto rnd = [&seed](uint32_t n) {
    // The unsigned product wraps modulo 2^32. The low bits of such a generator repeat after short
    // periods, so the next line drops eight of them; it also answers 0 for n = 0 instead of
    // dividing by it.
    seed = seed * 1664525u + 1013904223u;
    return n ? (seed >> 8) % n : 0u;
  };
  // Values at the edges of the number types: -2147483649 is one below the smallest 32-bit integer,
  // 2147483647 is the largest, 1e38 fits a float and 1e39 does not.
  const char* huge[] = {"99999999999", "-2147483649", "1e38", "1e39", "nan", "-0", "2147483647"};
  int successes = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::string> l = kMolex;
    const int edits = 1 + static_cast<int>(rnd(4));
    for (int e = 0; e < edits && !l.empty(); ++e) {
      const std::size_t k = rnd(static_cast<uint32_t>(l.size()));
      switch (rnd(6)) {
        case 0:
          if (!l[k].empty()) l[k][rnd(static_cast<uint32_t>(l[k].size()))] ^= static_cast<char>(1u << rnd(8));
          break;
        case 1: l[k] = l[k].substr(0, rnd(static_cast<uint32_t>(l[k].size()) + 1)); break;
        case 2: l.insert(l.begin() + static_cast<long>(k), l[k]); break;
        case 3: l.erase(l.begin() + static_cast<long>(k)); break;
        case 4: l[k] += std::string(" ") + huge[rnd(7)]; break;
        // Putting the number behind the first blank shifts the later words by one, so that "MOLEX
        // 3 ..." becomes "MOLEX 99999999999 3 ..." and the atom count itself is hit.
        default: {
          const std::size_t p = l[k].find(' ');
          if (p != std::string::npos) l[k].insert(p + 1, std::string(huge[rnd(7)]) + " ");
        }
      }
    }
    Molecule_Type m;
    int first = 1 + static_cast<int>(rnd(2));
    Read_Molecule_From_Lines(l, first, static_cast<int>(l.size()), m);
    // One past the last line is the furthest that first may move, as when the lines run out.
    EXPECT_LE(first, static_cast<int>(l.size()) + 1);
    if (!Molecules_Error) {
      ++successes;
      ASSERT_TRUE(Molecule_Arrays_Hold(m, m.N_Atoms));
    }
    // Every 40th round, 50 of the 2000, also sends the damaged lines through a unit, to the
    // molecule reader and then to the free-atom reader.
    if (round % 40 == 0) {
      Scratch f(l);
      Read_Molecule_From_File(f.unit(), m);
      std::vector<Atom_Type> atoms;
      int n = 0;
      Scratch g(l);
      Read_Free_Atoms_From_File(g.unit(), atoms, n);
      EXPECT_LE(atoms.size(), l.size());
    }
  }
  // Keeps the test meaningful: if nearly all rounds ended in an error, the check on the arrays
  // above would hardly ever run.
  EXPECT_GT(successes, 100);
}

}  // namespace
}  // namespace gemlat
