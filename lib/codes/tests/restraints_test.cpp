// DFIX, AFIX and TFIX lines and the restraint lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/codes/tests/code_test_lines.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/codes/restraints.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

namespace gemlat {
namespace {

using code_tests::Lines;
using code_tests::Trimmed;

// The position in the list gives the atom number that the expectations use, counted from 1: C1 is
// 1, C2 is 2, O1 is 3 and N1 is 4. Labels are brought to 20 characters with Fixed_Text, and
// N_Atoms is set by hand because it is a separate field from the vector's size.
Atom_List_Type Atoms() {
  Atom_List_Type list;
  for (const char* l : {"C1", "C2", "O1", "N1"}) {
    Atom_Type a;
    a.Label = Fixed_Text(l, 20);
    list.Atoms.push_back(a);
  }
  list.N_Atoms = 4;
  return list;
}


// The restraint lists, their counts and the error flag are globals, so the order of the calls
// matters: allocate, clear the error, then read. Each read appends behind what earlier lines
// stored, which fixes the indices checked below.
TEST(Restraints, CountingAndReading) {
  std::vector<File_Line_List_Type> files = {
      Lines({"AFIX 109.5 0.5 C1 C2 O1 C2 C1 N1", "DFIX 1.54 C1 C2"}),
      Lines({"AFIX 120 C1 C2 O1 C2 O1 N1", "TFIX 60 C1 C2 O1 N1", "DFIX"})};
  std::vector<int> d, a, t;
  Allocate_Restraints_Lists(files, d, a, t);
  // These three vectors hold lines per file, not restraints. The first file's AFIX line carries
  // two atom triplets and still counts 1, and the bare DFIX of the second file counts as well.
  EXPECT_EQ(d, (std::vector<int>{1, 1}));
  EXPECT_EQ(a, (std::vector<int>{1, 1}));
  EXPECT_EQ(t, (std::vector<int>{0, 1}));
  const Atom_List_Type atoms = Atoms();
  Reset_Codes_Error();
  Read_AFIX_Line("109.5 0.5 C1 C2 O1 C2 C1 N1", atoms);
  // No sigma is given here, so the default 0.2 applies, and the lower-case names must find the
  // same atoms as upper-case ones.
  Read_AFIX_Line("120 c1 c2 o1 C2 O1 N1", atoms);
  Read_TFIX_Line("60 C1 C2 O1 N1", atoms);
  Read_DFIX_Line("1.54 C1 C2", atoms);
  // A sigma of zero is replaced by 1.0e-4, as is the negative one on the next line. The two pairs
  // on this line become two restraints that share the value and the sigma.
  Read_DFIX_Line("1.40 0 C1 O1 C2 N1_2.565", atoms);
  Read_DFIX_Line("1.40 -1 C1 O1", atoms);
  // A blank line adds nothing and raises no error.
  Read_DFIX_Line("   ", atoms);
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  // Two AFIX lines with two triplets each give 4 angles. The distances come from 1 + 2 + 1 + 0
  // pairs, which also makes 4.
  EXPECT_EQ(N_Angle_Restraints, 4);
  EXPECT_EQ(N_Torsion_Restraints, 1);
  EXPECT_EQ(N_Dist_Restraints, 4);
  // The second triplet of the first line, C2 C1 N1, becomes the atom numbers 2, 1, 4.
  EXPECT_EQ(Angle_Restraints[1].Atoms, (std::array<int32_t, 3>{2, 1, 4}));
  EXPECT_EQ(Angle_Restraints[2].Sigma, 0.2f);
  EXPECT_EQ(Dist_Restraints[0].Sigma, 0.02f);
  EXPECT_EQ(Dist_Restraints[1].Sigma, 1.0e-4f);
  EXPECT_EQ(Dist_Restraints[1].Sym_Codes[0], "        ");
  // The symmetry code is cut off the atom name with its underscore and filled with blanks to 8
  // characters; an atom without a code gets 8 blanks.
  EXPECT_EQ(Dist_Restraints[2].Sym_Codes[0], "_2.565  ");
  EXPECT_EQ(Dist_Restraints[2].Atoms, (std::array<int32_t, 2>{2, 4}));
  EXPECT_EQ(Dist_Restraints[3].Sigma, 1.0e-4f);
  EXPECT_EQ(Torsion_Restraints[0].Sigma, 0.5f);
  // The one-list form clears what was read and makes room for the restraints it counts
  // (2 angles, 1 torsion, 1 distance).
  Allocate_Restraints_Lists_File(Lines({"AFIX 109.5 0.5 C1 C2 O1 C2 C1 N1", "TFIX 60 C1 C2 O1 N1", "DFIX 1.54 C1 C2"}));
  EXPECT_EQ(N_Angle_Restraints + N_Torsion_Restraints + N_Dist_Restraints, 0);
  EXPECT_TRUE(Angle_Restraints.empty() && Torsion_Restraints.empty() && Dist_Restraints.empty());
  EXPECT_GE(Angle_Restraints.capacity(), 2u);
  EXPECT_GE(Torsion_Restraints.capacity(), 1u);
  EXPECT_GE(Dist_Restraints.capacity(), 1u);
  // Reading after the allocation starts again from an empty list, so the count is 1 and not 5.
  Read_AFIX_Line("120 C1 C2 O1", atoms);
  EXPECT_EQ(N_Angle_Restraints, 1);
}

// A keyword file's own DFIX lines come on top of what the restraint files announced.
TEST(Restraints, UncountedLinesGrowTheLists) {
  std::vector<int> d, a, t;
  // Room is announced for a single distance, while the reading below stores three distances and an
  // angle.
  Allocate_Restraints_Lists({Lines({"DFIX 1.5 C1 C2"})}, d, a, t);
  const Atom_List_Type atoms = Atoms();
  // P 1 holds the identity alone, so operator 1 is the highest one that a symmetry code may name
  // here.
  const Space_Group_Type spg = [] {
    Space_Group_Type g;
    Set_SpaceGroup("P 1", g);
    return g;
  }();
  Allocate_Refinement_Vectors(4);
  Read_Refinement_Codes(Lines({"DFIX 1.5 C1 C2", "DFIX 1.2 C1 O1 C2 O1", "AFIX 100 C1 C2 O1"}),
                        1, 3, const_cast<Atom_List_Type&>(atoms), spg);
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(N_Dist_Restraints, 3);
  EXPECT_EQ(N_Angle_Restraints, 1);
  // The second DFIX line gives the pairs C1 O1 and C2 O1, so the third distance joins atoms 2 and
  // 3.
  EXPECT_EQ(Dist_Restraints[2].Atoms, (std::array<int32_t, 2>{2, 3}));
  // An operator that the group does not have is refused when the line is read.
  Read_Refinement_Codes(Lines({"DFIX 1.5 C1 C2_2"}), 1, 1, const_cast<Atom_List_Type&>(atoms), spg);
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Symmetry operator 2 outside the group in 1.5 C1 C2_2");
  // The refused line adds nothing, and the three distances read before it stay in the list.
  EXPECT_EQ(N_Dist_Restraints, 3);
  // The code is kept in 8 characters, and those are what is checked: here the whole word
  // holds no readable number (operator 1), the 8 characters kept name operator 1234567.
  Read_Refinement_Codes(Lines({"DFIX 1.5 C1 C2_1234567x"}), 1, 1, const_cast<Atom_List_Type&>(atoms), spg);
  EXPECT_TRUE(Codes_Error);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Symmetry operator 1234567 outside the group in 1.5 C1 C2_1234567x");
  EXPECT_EQ(N_Dist_Restraints, 3);
}

struct Error_Case {
  int kind;   // 2 DFIX, 3 AFIX, 4 TFIX
  const char* text;
  // Compared with the message after Trimmed, which leaves leading blanks in place, so the blanks
  // that open some of these texts are part of the expectation.
  const char* message;
};

TEST(Restraints, BadLinesStoreNothing) {
  const Error_Case cases[] = {
      {2, "x C1 C2", "Error in DFIX line: x C1 C2"},
      {3, "ang C1 C2 O1", "Error in AFIX line: ang C1 C2 O1"},
      {3, "1 2 3 C1 C2", "  Some atom names in 1 2 3 C1 C2 not found in the asymmetric unit"},
      {2, "1.5 0.01", "Illegal DFIX command  1.5 0.01"},
      {4, "60", "Illegal TFIX command  60"},
      {2, "1.5 C1 C2 C1_2 O1", " The first atom in DFIX command must belong to the asymmetric unit: 1.5 C1 C2 C1_2 O1"},
      {4, "60 C1_2 C2 O1 N1", " The first atom in TFIX must belong to the asymmetric unit: 60 C1_2 C2 O1 N1"},
      {3, "100 C1 C2", "  Some atom names in 100 C1 C2 not found in the asymmetric unit"},
      {2, "1.5 C1 Zn", "  Some atom names in1.5 C1 Zn not found in the asymmetric unit"},
      {4, "60 C1 C2 O1 N1 C1", "  Some atom names in60 C1 C2 O1 N1 C1 not found in the asymmetric unit"},
  };
  const Atom_List_Type atoms = Atoms();
  for (const Error_Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<int> d, a, t;
    // An allocation without files empties the global lists, so that the zero total below speaks
    // for this case alone.
    Allocate_Restraints_Lists({}, d, a, t);
    Reset_Codes_Error();
    if (c.kind == 2) Read_DFIX_Line(c.text, atoms);
    if (c.kind == 3) Read_AFIX_Line(c.text, atoms);
    if (c.kind == 4) Read_TFIX_Line(c.text, atoms);
    EXPECT_TRUE(Codes_Error);
    EXPECT_EQ(Trimmed(Codes_Error_Message), c.message);
    // A line is stored whole or not at all. In "1.5 C1 C2 C1_2 O1" the first pair is good and the
    // second is refused, yet the total stays 0.
    EXPECT_EQ(N_Dist_Restraints + N_Angle_Restraints + N_Torsion_Restraints, 0);
  }
}

}  // namespace
}  // namespace gemlat
