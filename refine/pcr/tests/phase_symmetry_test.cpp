#include <string>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "lib/symmetry/standard_rotations.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/group_identification.h"
#include "lib/reflections/reflections.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/tests/phase_block_support.h"

namespace rivano {
namespace {

using testing::kHead;
using testing::kPatternBlock;
using testing::Msg;
using testing::Phase;

class PhaseSymmetry : public testing::Phase_Block_Test {
 protected:
  static const Phase_Symmetry& S() { return Symmetry_Of(1); }
  static const Phase_Record& P() { return Pcr_Model_State().Phases[0]; }
};

TEST(RotationTable, SignedEntries) {
  const gemlat::Mat3i zxy{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};
  const gemlat::Mat3i minus_y_xmy{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
  const gemlat::Mat3i two{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Rotation_Table_Number(zxy, 1, 36), 5);
  EXPECT_EQ(Rotation_Table_Number(zxy, 25, 36), 0);
  EXPECT_EQ(Rotation_Table_Number(minus_y_xmy, 25, 36), 26);
  gemlat::Mat3i inv{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  EXPECT_EQ(Rotation_Table_Number(inv, 1, 24), -1);
  EXPECT_EQ(Rotation_Table_Number(two, 1, 36), 0);
}

// Numeric operators of a magnetic phase: a moment matrix equal to minus a table entry, one
// that is found only among the hexagonal entries of the whole table, and one with an
// element 2, which no entry holds.
TEST_F(PhaseSymmetry, NumericOperatorsWithMagneticMatrices) {
  const std::string block =
      "!Nsym Cen Laue MagMat\n   3   1   1   1\n"
      "  1 0 0 0.0   0 1 0 0.0   0 0 1 0.0\n -1 0 0 0 -1 0 0 0 -1 0.0\n"
      " -1 0 0 0.5   0 -1 0 0.0   0 0 1 0.5\n  0 -1 0 1 -1 0 0 0 1 0.25\n"
      "  1 0 0 0.0   0 -1 0 0.5   0 0 1 0.0\n  2 0 0 0 1 0 0 0 1 0.0\n";
  const std::string first = Round_Trip(kHead + Phase("Mag", 0, 1, 0, "P 1", "", 1) + block);
  const Phase_Symmetry& s = S();
  ASSERT_EQ(s.Ops.size(), 3u);
  EXPECT_EQ(P().Nsym, 3);
  EXPECT_EQ(s.Ops[0].Magnetic_Rotation[0], -1);
  EXPECT_EQ(s.Ops[1].Rotation, 2);
  EXPECT_EQ(s.Ops[1].Magnetic_Rotation[0], 26);
  EXPECT_FLOAT_EQ(s.Ops[1].Magnetic_Phase[0], 0.25f);
  EXPECT_EQ(s.Ops[2].Magnetic_Rotation[0], 0);
  EXPECT_TRUE(s.Operators_Complete);
  int warned = 0;
  for (const auto& l : sink_.lines) warned += l.find("Try to re-write your S.O.") != std::string::npos;
  EXPECT_EQ(warned, 2);   // once for each reading
  EXPECT_NE(first.find("   3   1   1   1\n!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
                       "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph\n"
                       "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
                       "  -1   0   0   0  -1   0   0   0  -1    0.000000\n"),
            std::string::npos)
      << first;
  // The matrix that is no table entry is written as read.
  EXPECT_NE(first.find("   2   0   0   0   1   0   0   0   1    0.000000\n"), std::string::npos);
}

// Shubnikov operators: two words with the time inversion after the last comma, the mx
// form, and the numeric form of a first operator kept for a later u,v,w.
TEST_F(PhaseSymmetry, ShubnikovOperators) {
  const std::string block =
      "   4   1   3   0\n"
      "SHUB x,y,z +1\n"
      "SHUB x,-y,z+1/2,-1\n"
      "SHUB -x,y,z -1 ! comment\n"
      "SHUB -x,-y,z+1/2 -u,-v,w\n";
  const std::string first = Round_Trip(kHead + Phase("Shub", 0, 1, 0, "P 1", "", 2) + block);
  const Phase_Symmetry& s = S();
  ASSERT_EQ(s.Ops.size(), 4u);
  EXPECT_EQ(s.MagMat, 1);
  EXPECT_EQ(s.Ops[0].Magnetic_Rotation[0], 1);
  // x,-y,z is minus entry 3; with theta -1 and det -1 the moment matrix is the same.
  EXPECT_EQ(s.Ops[1].Rotation, -3);
  EXPECT_EQ(s.Ops[1].Magnetic_Rotation[0], -3);
  // -x,y,z with theta -1: minus (minus entry 4) times det -1.
  EXPECT_EQ(s.Ops[2].Magnetic_Rotation[0], -4);
  EXPECT_FLOAT_EQ(s.Ops[1].Tr[2], 0.5f);
  // -x,-y,z+1/2 -u,-v,w: the numeric form is in force, so "-u,-v,w" gives theta 1.
  EXPECT_EQ(s.Ops[3].Magnetic_Rotation[0], 2);
  EXPECT_NE(first.find("!\nSHUB x,y,z +1\nSHUB x,-y,z+1/2,-1\nSHUB -x,y,z -1 ! comment\nSHUB -x,-y,z+1/2 -u,-v,w\n!\n"),
            std::string::npos)
      << first;
}

TEST_F(PhaseSymmetry, MxFormAndTextBlocks) {
  // The mx form is read as u,v,w.
  Round_Trip(kHead + Phase("Shub", 0, 1, 0, "P 1", "", 2) + "   2   1   3   0\nSHUB x,y,z mx,my,mz\nSHUB -x,y,-z mx,-my,mz\n");
  EXPECT_EQ(S().Ops[1].Magnetic_Rotation[0], -3);
  // A text block of a phase that is not magnetic: written back verbatim.
  const std::string block = "   2   1   2   0\n!\nSYMM x,y,z\nSYMM -x,y+1/2,-z\n!\n";
  const std::string first = Round_Trip(kHead + Phase("Text", 0, 0, 0, "P 1", "", 3) + block);
  EXPECT_NE(first.find("!Nsym Cen Laue MagMat\n   2   1   2   0\n!\nSYMM x,y,z\nSYMM -x,y+1/2,-z\n!\n"), std::string::npos);
  EXPECT_EQ(P().Space_Group.Multiplicity, 2);
  EXPECT_TRUE(S().Operators_Complete);
  EXPECT_EQ(P().Symmetry_Source, 2);
  // Generators.
  Round_Trip(kHead + Phase("Gen", 0, 0, 0, "P 1", "", 3) + "   2   1   2   0\nGEN  x,y,z\nGEN  -x,y+1/2,-z\n");
  EXPECT_EQ(P().Space_Group.Multiplicity, 2);
}

// Generators give the phase the group they generate, as the whole list of its operators does:
// the sums over the kept operators take every one (GEN -x,-y,z kept -x,-y,z alone, without the
// identity, and the intensities were a quarter of those of the list), and the list is held to
// the rules of a list given whole (R -3 c on rhombohedral axes under 'R -3 c'). The block is
// written back as read.
TEST_F(PhaseSymmetry, GeneratorsGiveTheGroupTheyGenerate) {
  const struct {
    const char* symbol;
    const char* generators;
    const char* list;
  } cases[] = {
      {"P 1", "   1   1   2   0\nGEN  -x,-y,z\n", "   2   1   2   0\nSYMM x,y,z\nSYMM -x,-y,z\n"},
      {"P 1", "   2   2   4   0\nGEN  -y,x,z\nGEN  x+1/2,y+1/2,z+1/2\n",
       "   8   2   4   0\nSYMM x,y,z\nSYMM -y,x,z\nSYMM -x,-y,z\nSYMM y,-x,z\nSYMM x+1/2,y+1/2,z+1/2\n"
       "SYMM -y+1/2,x+1/2,z+1/2\nSYMM -x+1/2,-y+1/2,z+1/2\nSYMM y+1/2,-x+1/2,z+1/2\n"},
      {"R -3 c", "   2   2   7   0\nGEN  z,x,y\nGEN  -y+1/2,-x+1/2,-z+1/2\n",
       "   6   2   7   0\nSYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\nSYMM -y+1/2,-x+1/2,-z+1/2\nSYMM -x+1/2,-z+1/2,-y+1/2\n"
       "SYMM -z+1/2,-y+1/2,-x+1/2\n"},
  };
  const auto kept = [&] {
    std::set<std::string> t;
    for (const Phase_Operator& o : S().Ops) t.insert(ftext::Trimmed(gemlat::Get_Symop_Text(o.Rot, {o.Tr[0], o.Tr[1], o.Tr[2]})));
    return t;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.generators);
    const std::string first = Round_Trip(kHead + Phase("Gen", 0, 0, 0, c.symbol, "", 3) + c.generators);
    EXPECT_NE(first.find(std::string(c.generators).substr(std::string(c.generators).find("GEN"))), std::string::npos) << first;
    const std::set<std::string> from_generators = kept();
    const int multiplicity = P().Space_Group.Multiplicity;
    const float factor = S().Centring_Factor;
    ASSERT_EQ(Read_Text(kHead + Phase("List", 0, 0, 0, c.symbol, "", 3) + c.list + kPatternBlock), 0) << Msg(1) << Msg(2);
    EXPECT_EQ(from_generators, kept());
    EXPECT_EQ(S().Ops.front().Rot, (gemlat::Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
    EXPECT_EQ(multiplicity, P().Space_Group.Multiplicity);
    EXPECT_EQ(factor, S().Centring_Factor);
  }
  // Generators of more operators than a group holds: the builder's words whole (they were cut
  // at the width of a screen line).
  EXPECT_EQ(Read_Text(kHead + Phase("Gen", 0, 0, 0, "P 1", "", 3) +
                      "   6   1   1   0\nGEN  z,x,y\nGEN  y,x,z\nGEN  -x,-y,-z\nGEN  x+1/3,y,z\nGEN  x,y+1/3,z\n"
                      "GEN  x,y,z+1/3\n" + kPatternBlock),
            100);
  EXPECT_NE((Msg(1) + Msg(2)).find("The operators generate more than 192 operators (8 rotations, 27 lattice points)"),
            std::string::npos)
      << Msg(1) << Msg(2);
}

// A phase given by its operators: the group of the phase (for the site multiplicities and
// the exported files) is the whole group, the operators given times the centre (Cen 2) and
// the centring of the symbol's lattice, named by the table setting they make; the
// structure factors keep the operators as given, and the file is written back as read.
TEST_F(PhaseSymmetry, WholeGroupOfGivenOperators) {
  struct Case {
    const char* symbol;
    const char* block;
    int given, whole;
    const char* named;
  };
  const Case cases[] = {
      {"P -3 m 1", "   6   2   9   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM -y,-x,z\nSYMM -x+y,y,z\nSYMM x,x-y,z\n",
       6, 12, "P -3 M 1"},
      {"P -3 m 1",
       "  12   1   9   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM -y,-x,z\nSYMM -x+y,y,z\nSYMM x,x-y,z\n"
       "SYMM -x,-y,-z\nSYMM y,-x+y,-z\nSYMM x-y,x,-z\nSYMM y,x,-z\nSYMM x-y,-y,-z\nSYMM -x,-x+y,-z\n",
       12, 12, "P -3 M 1"},
      {"P 42/m n m",
       "   8   2   5   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -y+1/2,x+1/2,z+1/2\nSYMM y+1/2,-x+1/2,z+1/2\n"
       "SYMM -x+1/2,y+1/2,-z+1/2\nSYMM x+1/2,-y+1/2,-z+1/2\nSYMM y,x,-z\nSYMM -y,-x,-z\n",
       8, 16, "P 42/M N M"},
      // Centred: the operators of one coset of the centring.
      {"I m m m", "   4   2   3   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\nSYMM x,-y,-z\n", 4, 16, "I M M M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol + std::string(" ") + std::to_string(c.given));
    const std::string first = Round_Trip(kHead + Phase("Ops", 0, 0, 0, c.symbol, "", 3) + c.block);
    const std::string ops = std::string(c.block).substr(std::string(c.block).find("SYMM"));
    EXPECT_NE(first.find(ops), std::string::npos) << first;
    EXPECT_EQ(static_cast<int>(S().Ops.size()), c.given);
    const gemlat::Space_Group_Type& g = P().Space_Group;
    ASSERT_EQ(g.Multiplicity, c.whole);
    gemlat::Space_Group_Type probe = g;
    gemlat::Identify_Group_From_Operators(probe);
    EXPECT_EQ(ftext::Trim(probe.HM_Symbol), c.named);
    // The operators given come first, in their order.
    std::istringstream lines(c.block);
    int k = 0;
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("SYMM ", 0) == 0) {
        const gemlat::Sym_Oper_Type o = gemlat::Read_Symop(l.substr(5));
        EXPECT_EQ(g.Operators[static_cast<std::size_t>(k)].Rot, o.Rot) << l;
        ++k;
      }
    EXPECT_EQ(k, c.given);
  }
  // The site of I at 1/3 2/3 z counts its image through the centre.
  EXPECT_EQ(gemlat::Get_Site_Multiplicity({1.0f / 3, 2.0f / 3, 0.246f}, [&] {
              Round_Trip(kHead + Phase("Ops", 0, 0, 0, "P -3 m 1", "", 3) + cases[0].block);
              return P().Space_Group;
            }()),
            2);
}

// A list that repeats its own operators, alone, times a centring translation of the
// symbol's lattice or (Cen 2) times the centre, keeps each of them once: the structure
// factors sum the kept list times the centring and the centre. The group is the same, and
// the file is written back as read. The rhombohedral setting of a trigonal group is
// primitive, whatever its first letter; a magnetic phase keeps its list as given.
// Translations typed as decimals within 0.005 of a 24th are those 24ths, and the reading
// names the lines (P 31 by z+0.33 and z+0.67 was completed to five operators); a decimal no
// 24th is that near is read as typed, and the reading names its line too.
TEST_F(PhaseSymmetry, DecimalTwelfthsAreReadAsTwelfths) {
  Round_Trip(kHead + Phase("Ops", 0, 0, 0, "P 31", "", 3) +
             "   3   1   8   0\nSYMM x,y,z\nSYMM -y,x-y,z+0.33\nSYMM -x+y,-x,z+0.667\n");
  EXPECT_EQ(P().Space_Group.Multiplicity, 3);
  EXPECT_EQ(S().Ops.size(), 3u);
  EXPECT_TRUE(S().Operators_Added.empty());
  ASSERT_EQ(S().Operator_Notes.size(), 2u);
  const std::regex rounded("The operator of line ([0-9]+) of .*\\.pcr \\((.*)\\) has a translation within 0.005 of a 24th: it is read as (.*)");
  std::smatch m0, m1;
  ASSERT_TRUE(std::regex_match(S().Operator_Notes[0], m0, rounded)) << S().Operator_Notes[0];
  ASSERT_TRUE(std::regex_match(S().Operator_Notes[1], m1, rounded)) << S().Operator_Notes[1];
  EXPECT_EQ(m0[2].str(), "-y,x-y,z+0.33");
  EXPECT_EQ(m0[3].str(), "-y,x-y,z+1/3");
  EXPECT_EQ(std::stoi(m1[1].str()), std::stoi(m0[1].str()) + 1);
  EXPECT_FLOAT_EQ(S().Ops[1].Tr[2], 1.0f / 3);
  Round_Trip(kHead + Phase("Ops", 0, 0, 0, "P 2", "", 3) + "   2   1   2   0\nSYMM x,y,z\nSYMM -x+0.0625,-y,z\n");
  ASSERT_EQ(S().Operator_Notes.size(), 1u);
  EXPECT_NE(S().Operator_Notes[0].find("(-x+0.0625,-y,z) has a decimal translation that no 24th is within 0.005 of: it is read as typed"),
            std::string::npos)
      << S().Operator_Notes[0];
}

TEST_F(PhaseSymmetry, RepeatedOperatorsAreKeptOnce) {
  struct Case {
    const char* what;
    int jbt;
    const char* symbol;
    const char* block;
    int kept, left_out, whole;
    float factor;
  };
  const Case cases[] = {
      {"centring copies", 0, "I m m m",
       "   8   2   3   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM x+1/2,y+1/2,z+1/2\nSYMM -x,y,-z\nSYMM x,-y,-z\n"
       "SYMM -x+1/2,-y+1/2,z+1/2\nSYMM -x+1/2,y+1/2,-z+1/2\nSYMM x+1/2,-y+1/2,-z+1/2\n",
       4, 4, 16, 4.0f},
      {"products with the centre", 0, "I m m m",
       "   8   2   3   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\nSYMM x,-y,-z\nSYMM -x,-y,-z\nSYMM x,y,-z\n"
       "SYMM x,-y,z\nSYMM -x,y,z\n",
       4, 4, 16, 4.0f},
      {"the centre's products times the centring", 0, "I m m m",
       "   5   2   3   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\nSYMM x,-y,-z\nSYMM -x+1/2,-y+1/2,-z+1/2\n", 4, 1, 16,
       4.0f},
      {"a line given twice", 0, "P 1 2 1", "   3   1   2   0\nSYMM x,y,z\nSYMM -x,y,-z\nSYMM -x,y,-z\n", 2, 1, 2, 1.0f},
      {"the centre without Cen 2", 0, "P -1", "   2   1   1   0\nSYMM x,y,z\nSYMM -x,-y,-z\n", 2, 0, 2, 1.0f},
      {"rhombohedral axes", 0, "R -3 m:R",
       "   6   2   7   0\nSYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\nSYMM -y,-x,-z\nSYMM -x,-z,-y\nSYMM -z,-y,-x\n", 6, 0, 12,
       2.0f},
      {"hexagonal axes", 0, "R -3 m",
       "   6   2   9   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM y,x,-z\nSYMM x-y,-y,-z\nSYMM -x,-x+y,-z\n", 6, 0,
       36, 6.0f},
      // The hexagonal rotations have no entry in the table of a Laue number of another system:
      // told apart by their matrices, not by the missing entry (7 operators were kept, two
      // rotations taken for copies of each other and F2 summed over the wrong ones).
      {"hexagonal axes, the whole list under Laue 0", 0, "R 3",
       "   9   1   0   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM x+2/3,y+1/3,z+1/3\n"
       "SYMM -y+2/3,x-y+1/3,z+1/3\nSYMM -x+y+2/3,-x+1/3,z+1/3\nSYMM x+1/3,y+2/3,z+2/3\nSYMM -y+1/3,x-y+2/3,z+2/3\n"
       "SYMM -x+y+1/3,-x+2/3,z+2/3\n",
       3, 6, 9, 3.0f},
      {"a magnetic phase", 1, "P -1",
       "   2   2   1   1\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,-y,-z\nMSYM -u,-v,-w,0.0\n", 2, 0, 2, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = Round_Trip(kHead + Phase("Ops", 0, c.jbt, 0, c.symbol, "", 3) + c.block);
    const std::string ops = std::string(c.block).substr(std::string(c.block).find("SYMM"));
    EXPECT_NE(first.find(ops), std::string::npos) << first;
    EXPECT_EQ(static_cast<int>(S().Ops.size()), c.kept);
    EXPECT_EQ(P().Nsym, c.kept);
    EXPECT_EQ(S().Repeats_Left_Out, c.left_out);
    EXPECT_FLOAT_EQ(S().Centring_Factor, c.factor);
    if (c.whole > 0) EXPECT_EQ(P().Space_Group.Multiplicity, c.whole);
  }
  // A translation that no lattice letter gives is refused with the line of its operator, as
  // it is read (x+1/5 was taken for x+1/6, and named so).
  EXPECT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, "P 4", "", 3) +
                      "   5   1   4   0\nSYMM x,y,z\nSYMM -y,x,z\nSYMM -x,-y,z\nSYMM y,-x,z\nSYMM x+1/5,y,z\n" + kPatternBlock),
            100);
  EXPECT_EQ(Msg(1), " The operators of phase  1 hold the centring translation (0.2,0,0): no lattice letter gives it");
  EXPECT_EQ(Msg(2), " => The lattice of the symbol 'P 4' lacks it: give the symbol of the group the operators make");
  EXPECT_EQ(Msg(3), " => The operator x+1/5,y,z does not fit the others");
  EXPECT_EQ(Msg(4), " => Please check your input file at line:     19 !");
}

// Operators read in the group they make, whatever the symbol typed: another setting on
// hexagonal axes, the rhombohedral axes of a group typed with the centring of its hexagonal
// axes (at its origin or another), another unique axis; a symbol that builds the operators' group stays; the
// operators of a group no symbol builds (R -3 c:R with its origin moved, P 4 with its origin
// moved by an eighth) keep the symbol and generate from their own group, and under a symbol
// whose lattice lacks their centring (R 3 with its origin moved under P 3; B 1 2/m 1 under
// P 1 2/m 1) are read under their own lattice letter; a centring of the operators and
// another of the symbol (A under C, B under C) give the group of the operators, never the F
// both would make (C 1 2 1 with x,y+1/2,z+1/2 was refused as of the lattice F, the list of
// B 1 2/m 1 under C 1 2/m 1 read as F 1 2/m 1); a list without a product is completed.
TEST_F(PhaseSymmetry, OperatorsAreReadInTheGroupTheyMake) {
  using R = Operator_Group_Reading;
  const char* const b2m = "   4   1   2   0\nSYMM x,y,z\nSYMM -x,y,-z\nSYMM -x,-y,-z\nSYMM x+1/2,-y,z+1/2\n";
  struct Case {
    const char* what;
    const char* typed;
    const char* block;
    const char* symbol;   // the phase's symbol once read
    R reading;
    int laue, kept, whole;
    const char* added;
    bool own = false;              // reflections from the operators' own group
    const char* moved = "";        // the tabulated setting at another origin
    gemlat::Vec3f origin{};
  } const cases[] = {
      {"P -3 1 c under P -3 c 1", "P -3 c 1",
       "   6   2   9   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM -y,-x,-z+1/2\nSYMM -x+y,y,-z+1/2\nSYMM x,x-y,-z+1/2\n",
       "P -3 1 c", R::Other_Symbol, 10, 6, 12, nullptr},
      {"rhombohedral axes under R -3 m", "R -3 m",
       "   6   2   9   0\nSYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\nSYMM -y,-x,-z\nSYMM -x,-z,-y\nSYMM -z,-y,-x\n", "R -3 m:R",
       R::Lattice_Dropped, 7, 6, 12, nullptr},
      // Acentric: the 3-fold along [111] turns the R centring into thirds of c, which no
      // lattice letter gives, where the operators alone are R 3:R.
      {"rhombohedral axes under R 3", "R 3", "   3   1   8   0\nSYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\n", "R 3:R",
       R::Lattice_Dropped, 6, 3, 3, nullptr},
      {"hexagonal axes under R -3 m", "R -3 m",
       "   6   2   9   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM y,x,-z\nSYMM x-y,-y,-z\nSYMM -x,-x+y,-z\n", "R -3 m",
       R::As_Symbol, 9, 6, 36, nullptr},
      {"unique axis c under P 1 2/m 1", "P 1 2/m 1", "   2   2   2   0\nSYMM x,y,z\nSYMM -x,-y,z\n", "P 1 1 2/m",
       R::Other_Symbol, 2, 2, 4, nullptr},
      {"origin moved", "R -3 c:R",
       "  12   1   7   0\nSYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\nSYMM -y,-x,-z\nSYMM -z,-y,-x\nSYMM -x,-z,-y\n"
       "SYMM -x+1/2,-y+1/2,-z+1/2\nSYMM -z+1/2,-x+1/2,-y+1/2\nSYMM -y+1/2,-z+1/2,-x+1/2\nSYMM y+1/2,x+1/2,z+1/2\n"
       "SYMM z+1/2,y+1/2,x+1/2\nSYMM x+1/2,z+1/2,y+1/2\n",
       "R -3 c:R", R::Own_Group, 7, 12, 12, nullptr, true, "R -3 c:R", {0.25f, 0.25f, 0.25f}},
      {"origin moved by an eighth", "P 4", "   4   1   4   0\nSYMM x,y,z\nSYMM -y+1/8,x-1/8,z\nSYMM -x+1/4,-y,z\nSYMM y+1/8,-x+1/8,z\n",
       "P 4", R::Own_Group, 4, 4, 4, nullptr, true, "P 4", {0.125f, 0.0f, 0.0f}},
      {"R 3 moved under P 3", "P 3",
       "   9   1   8   0\nSYMM x,y,z\nSYMM -y+5/12,x-y+1/12,z\nSYMM -x+y+1/3,-x+5/12,z\nSYMM x+2/3,y+1/3,z+1/3\n"
       "SYMM -y+1/12,x-y+5/12,z+1/3\nSYMM -x+y,-x+3/4,z+1/3\nSYMM x+1/3,y+2/3,z+2/3\nSYMM -y+3/4,x-y+3/4,z+2/3\n"
       "SYMM -x+y+2/3,-x+1/12,z+2/3\n",
       "R 3", R::Own_Lattice, 8, 3, 9, nullptr, true, "R 3", {0.25f, 1.0f / 6, 0.0f}},
      // The same with the origin moved by (1/6,3/8,1/24): their group alone is R 3:R (R 3 m:R)
      // at another origin, any point of the 3-fold through it.
      {"rhombohedral axes moved under R 3", "R 3", "   3   1   8   0\nSYMM x,y,z\nSYMM z+1/8,x+5/24,y+2/3\nSYMM y+19/24,z+1/3,x+7/8\n",
       "R 3:R", R::Lattice_Dropped, 6, 3, 3, nullptr, true, "R 3:R", {11.0f / 36, 37.0f / 72, 13.0f / 72}},
      {"rhombohedral axes moved under R 3 m", "R 3 m",
       "   6   1   9   0\nSYMM x,y,z\nSYMM z+1/8,x+5/24,y+2/3\nSYMM y+19/24,z+1/3,x+7/8\nSYMM y+19/24,x+5/24,z\n"
       "SYMM x,z+1/3,y+2/3\nSYMM z+1/8,y,x+7/8\n",
       "R 3 m:R", R::Lattice_Dropped, 7, 6, 6, nullptr, true, "R 3 m:R", {11.0f / 36, 37.0f / 72, 13.0f / 72}},
      // Centric, the centre off the origin: with the centring of R -3 they make no group.
      {"rhombohedral axes moved under R -3", "R -3",
       "   6   1   6   0\nSYMM x,y,z\nSYMM z+1/8,x+5/24,y+2/3\nSYMM y+19/24,z+1/3,x+7/8\nSYMM -x+1/3,-y+3/4,-z+1/12\n"
       "SYMM -z+5/24,-x+13/24,-y+5/12\nSYMM -y+13/24,-z+5/12,-x+5/24\n",
       "R -3:R", R::Lattice_Dropped, 6, 6, 6, nullptr, true, "R -3:R", {1.0f / 6, 3.0f / 8, 1.0f / 24}},
      {"B 1 2/m 1 under P 1 2/m 1", "P 1 2/m 1", b2m, "B 1 2/m 1", R::Own_Lattice, 2, 4, 8, nullptr, true},
      {"B 1 2/m 1 under C 1 2/m 1", "C 1 2/m 1", b2m, "B 1 2/m 1", R::Lattice_Disagrees, 2, 4, 8, nullptr, true},
      {"A centring under C 1 2 1", "C 1 2 1", "   3   1   2   0\nSYMM x,y,z\nSYMM -x,y,-z\nSYMM x,y+1/2,z+1/2\n", "A 1 2 1",
       R::Lattice_Disagrees, 2, 2, 4, "-x,y+1/2,-z+1/2"},
      {"a product missing", "P 2/m 2/m 2/m", "   3   2   3   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\n", "P 2/m 2/m 2/m",
       R::As_Symbol, 3, 4, 8, "x,-y,-z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, c.typed, "", 3) + c.block + testing::Pattern_Block_For(c.block)), 0)
        << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
    EXPECT_EQ(ftext::Trimmed(P().Space_Group_Symbol), c.symbol);
    EXPECT_EQ(S().Group_Reading, c.reading);
    EXPECT_EQ(S().Symbol_Given, c.reading == R::As_Symbol || c.reading == R::Own_Group ? "" : c.typed);
    EXPECT_EQ(S().Laue, c.laue);
    EXPECT_EQ(static_cast<int>(S().Ops.size()), c.kept);
    EXPECT_EQ(P().Space_Group.Multiplicity, c.whole);
    EXPECT_EQ(S().Operators_Added, c.added ? std::vector<std::string>{c.added} : std::vector<std::string>{});
    EXPECT_EQ(S().Own_Group, c.own);
    EXPECT_EQ(S().Origin_Setting, c.moved);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(S().Origin[i], c.origin[i], 1e-5f) << i;
  }
  // Where the two centrings disagree, each is named with the line that shows it.
  ASSERT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, "C 1 2/m 1", "", 3) + b2m + kPatternBlock), 0);
  EXPECT_EQ(gemlat::Translation_Decimal_Text(S().Operators_Centring), "(0.5,0,0.5)");
  EXPECT_EQ(gemlat::Translation_Decimal_Text(S().Symbol_Centring), "(0.5,0.5,0)");
  EXPECT_EQ(S().Operators_Centring_Line, 18);
  EXPECT_EQ(S().Symbol_Line, 13);
}

// A group that no symbol builds is read with its own Laue class, whose reflections and cell
// constraints are those of its axes in the tabulated settings: a 4-fold along a (P 4 with
// x,-z,y), or a lone 2-fold along [110], is refused naming the element and its line (it was
// read with the 4/m of c, the cell made 6.3 6.3 4.1). Operators that are no isometry of the
// cell are refused naming the operator and its line; a monoclinic group of no tabulated
// setting has the angles its 2-fold fixes held, as a setting's are.
TEST_F(PhaseSymmetry, OperatorsOffTheTabulatedAxesOrNoIsometryOfTheCellAreRefused) {
  const struct {
    const char* what;
    const char* typed;
    const char* block;
    const char* element;
    const char* laue;
    int line;
  } refused[] = {
      {"a 4-fold along a", "P 4", "   4   1   4   0\nSYMM x,y,z\nSYMM x,-z,y\nSYMM x,-y,-z\nSYMM x,z,-y\n", "4+ x,0,0 (x,-z,y)",
       "4/m", 16},
      {"the same, the centre at the origin", "P 4/m", "   4   2   4   0\nSYMM x,y,z\nSYMM x,-y,-z\nSYMM x,z,-y\nSYMM x,-z,y\n",
       "4- x,0,0 (x,z,-y)", "4/m", 17},
      {"a 2-fold along [110]", "P 1 2 1", "   2   1   2   0\nSYMM x,y,z\nSYMM y,x,-z\n", "2 x,x,0 (y,x,-z)", "2/m", 16},
      {"the same as a generator", "P 1", "   1   1   2   0\nGEN  y,x,-z\n", "2 x,x,0 (y,x,-z)", "2/m", 15},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, c.typed, "", 3) + c.block + kPatternBlock), 100);
    EXPECT_EQ(Msg(1), std::string(" The operators of phase  1 hold the element ") + c.element);
    EXPECT_EQ(Msg(2), std::string(" => No tabulated setting of the Laue class ") + c.laue +
                          " has that axis: give the operators and the cell in the axes of one");
    EXPECT_EQ(Msg(3), " => Please check your input file at line: " + fortio::Format("(I6)", c.line) + " !");
  }
  // P 1 21/m 1 with its origin at (1/4,0,1/4), which no tabulated setting names: alpha and
  // gamma are held at 90, as a setting's are (the code on alpha was kept, and alpha refined).
  const std::string moved = "   4   1   2   0\nSYMM x,y,z\nSYMM -x+1/2,y+1/2,-z+1/2\nSYMM -x+1/2,-y,-z+1/2\nSYMM x,-y+1/2,z\n";
  ASSERT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, "P 1 21/m 1", "", 3) + moved +
                      " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n 5 6 7 90 100 90\n"
                      " 0 0 0 31 21 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n"),
            0)
      << Msg(1);
  EXPECT_TRUE(S().Own_Group);
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  EXPECT_EQ(pp.C(1, 6 + 3, 1), 0.0f);   // alpha held at 90
  EXPECT_EQ(pp.C(1, 6 + 4, 1), 21.0f);  // beta refined
}

// The operators of a phase, given on the file or built from its symbol, are checked against
// the cell as the file gives it: a cell they do not keep is refused, naming the operator, the
// values the cell line gives and those the Laue class of the group holds, and the line of the
// operator (of the symbol). Those values were made to fit the class without a word and the
// check ran on the cell made to fit (P 4 with b 5.3 was run as 5.0 5.0 4.0, P 6 with gamma 90
// with 120, P 1 1 2 with beta 99.2 with 90).
TEST_F(PhaseSymmetry, CellsTheOperatorsDoNotKeepAreRefused) {
  const struct {
    const char* what;
    const char* symbol;
    const char* block;   // the operators (Isy 3)
    const char* cell;
    const char* op;      // the operator named, given on the file and of the group of the symbol
    const char* group_op;
    const char* given;
    const char* laue;
    const char* held;
  } cases[] = {
      {"P 4, b unlike a", "P 4", "   4   1   4   0\nSYMM x,y,z\nSYMM -y,x,z\nSYMM -x,-y,z\nSYMM y,-x,z\n", " 5.0 5.3 4.0 90 90 90",
       "-y,x,z", "-y,x,z", "b 5.3000", "4/m", "b 5.0000"},
      {"P 3, gamma 90", "P 3", "   3   1   8   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\n", " 5 5 7 90 90 90",
       "-y,x-y,z", "-y,x-y,z", "gamma 90.0000", "-3", "gamma 120.0000"},
      {"P 6, gamma 90", "P 6", "   6   1  11   0\nSYMM x,y,z\nSYMM x-y,x,z\nSYMM -y,x-y,z\nSYMM -x,-y,z\nSYMM -x+y,-x,z\nSYMM y,-x+y,z\n",
       " 5 5 7 90 90 90", "x-y,x,z", "x-y,x,z", "gamma 90.0000", "6/m", "gamma 120.0000"},
      {"P 1 2 1, alpha 80", "P 1 2 1", "   2   1   2   0\nSYMM x,y,z\nSYMM -x,y,-z\n", " 5 6 7 80 100 90", "-x,y,-z", "-x,y,-z",
       "alpha 80.0000", "2/m", "alpha 90.0000"},
      {"P 1 1 2 in the cell of ZrO2", "P 1 1 2", "   2   1   2   0\nSYMM x,y,z\nSYMM -x,-y,z\n",
       " 5.1505 5.2116 5.3173 90 99.23 90", "-x,-y,z", "-x,-y,z", "beta 99.2300", "2/m", "beta 90.0000"},
      {"R 3:R, c unlike a", "R 3:R", "   3   1   6   0\nSYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\n", " 5.5 5.5 5.6 60 60 60", "z,x,y",
       "z,x,y", "c 5.6000", "-3 R", "c 5.5000"},
      {"P m m m, gamma 91", "P m m m", "   4   2   3   0\nSYMM x,y,z\nSYMM -x,-y,z\nSYMM -x,y,-z\nSYMM x,-y,-z\n",
       " 5 6 7 90 90 91", "-x,y,-z", "x,-y,-z", "gamma 91.0000", "mmm", "gamma 90.0000"},
  };
  for (const auto& c : cases)
    for (const bool by_symbol : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (by_symbol ? ", by its symbol" : ", by its operators"));
      const std::string block = by_symbol ? std::string() : c.block;
      EXPECT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, c.symbol, "", by_symbol ? 0 : 3) + block + testing::Pattern_Block(c.cell)),
                100);
      const int symbol_line = 13;
      const int cell_line = symbol_line + static_cast<int>(std::count(block.begin(), block.end(), '\n')) + 5;
      EXPECT_EQ(Msg(1), std::string(" The operator ") + (by_symbol ? c.group_op : c.op) +
                            (by_symbol ? std::string(" of the group '") + c.symbol + "'" : std::string()) +
                            " of phase  1 is no isometry of its cell in pattern  1");
      EXPECT_EQ(Msg(3), fortio::Format("(A,I6,A)", " => The cell line (line", cell_line, ") gives ") + c.given);
      EXPECT_EQ(Msg(4), std::string(" => The Laue class ") + c.laue + " of the operators holds " + c.held);
      // The line of the operator named, that of the symbol for a group by its symbol.
      const std::string ops = c.block;
      const std::string before = ops.substr(0, ops.find(std::string("SYMM ") + c.op + "\n"));
      const int op_line = symbol_line + 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
      EXPECT_EQ(Msg(5), fortio::Format("(A,I6,A)", " => Please check your input file at line: ", by_symbol ? symbol_line : op_line,
                                       " !"));
    }
  // A cell the operators keep within the rounding of its values is run in the cell of the
  // class, and the closing lines name each value written otherwise than the file gave it.
  const struct {
    const char* symbol;
    const char* cell;
    std::array<float, 6> run;
    const char* note;
  } rounded[] = {
      {"P 4", " 5.00002 5.0 4.0 90 90 90", {5.00002f, 5.00002f, 4.0f, 90.0f, 90.0f, 90.0f},
       " => b of phase 1 is written 5.000020 (the file gave 5.000000): the Laue class 4/m of the phase holds it equal to a"},
      {"P 6", " 5 5 7 90 90 119.995", {5.0f, 5.0f, 7.0f, 90.0f, 90.0f, 120.0f},
       " => gamma of phase 1 is written 120.000000 (the file gave 119.995000): the Laue class 6/m of the phase holds it at "
       "120 degrees"},
      {"R 3:R", " 5.5 5.5 5.5 60.0 60.004 59.998", {5.5f, 5.5f, 5.5f, 60.0f, 60.0f, 60.0f},
       " => beta of phase 1 is written 60.000000 (the file gave 60.004000): the Laue class -3 R of the phase holds it equal to "
       "alpha"},
      // Values written to two decimals, one unit of the last off (they were refused from 0.006
      // degree and 1e-4 of a length on).
      {"P 42/m n m", " 4.5955 4.5955 2.96 90 90 89.99", {4.5955f, 4.5955f, 2.96f, 90.0f, 90.0f, 90.0f},
       " => gamma of phase 1 is written 90.000000 (the file gave 89.990000): the Laue class 4/mmm of the phase holds it at 90 "
       "degrees"},
      {"P n m a", " 8.48 5.4 6.96 90.01 90 90", {8.48f, 5.4f, 6.96f, 90.0f, 90.0f, 90.0f},
       " => alpha of phase 1 is written 90.000000 (the file gave 90.010000): the Laue class mmm of the phase holds it at 90 "
       "degrees"},
      {"P 63/m m c", " 3.2 3.2 5.2 90 90 119.99", {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f},
       " => gamma of phase 1 is written 120.000000 (the file gave 119.990000): the Laue class 6/mmm of the phase holds it at "
       "120 degrees"},
      {"P -3 m 1", " 3.2 3.2 5.2 90 90 120.01", {3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.0f},
       " => gamma of phase 1 is written 120.000000 (the file gave 120.010000): the Laue class -3m1 of the phase holds it at "
       "120 degrees"},
      {"P 4", " 4.5937 4.5941 2.96 90 90 90", {4.5937f, 4.5937f, 2.96f, 90.0f, 90.0f, 90.0f},
       " => b of phase 1 is written 4.593700 (the file gave 4.594100): the Laue class 4/m of the phase holds it equal to a"},
  };
  for (const auto& c : rounded) {
    SCOPED_TRACE(c.symbol);
    ASSERT_EQ(Read_Text(kHead + Phase("Sym", 0, 0, 0, c.symbol) + testing::Pattern_Block(c.cell)), 0) << Msg(1) << Msg(3);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(P().Constrained_Cell[0][k], c.run[k]) << k;
    std::vector<std::string> notes;
    for (const std::string& n : Written_Notes(kHead + Phase("Sym", 0, 0, 0, c.symbol) + testing::Pattern_Block(c.cell)))
      if (n.find("of the phase holds it") != std::string::npos) notes.push_back(n);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0], c.note);
    EXPECT_EQ(notes.size(), c.symbol == std::string("R 3:R") ? 2u : 1u);
  }
  // Two units of the second decimal of an angle off are refused, and lengths 2 parts in 10^3
  // apart.
  for (const char* cell : {" 4.5955 4.5955 2.96 90 90 89.98", " 4.59 4.60 2.96 90 90 90"}) {
    SCOPED_TRACE(cell);
    EXPECT_EQ(Read_Text(kHead + Phase("Sym", 0, 0, 0, "P 42/m n m") + testing::Pattern_Block(cell)), 100);
    EXPECT_NE(Msg(1).find(" is no isometry of its cell in pattern  1"), std::string::npos) << Msg(1);
  }
  // A magnetic phase keeps its operators as given (its reflections are those of its symbol):
  // y,x,-z in a cell of unequal a and b is refused, though the Laue class changes nothing.
  EXPECT_EQ(Read_Text(kHead + Phase("Mag", 0, 1, 0, "P 1 2 1", "", 3) +
                      "   2   1   2   1\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM y,x,-z\nMSYM v,u,-w,0.0\n" +
                      testing::Pattern_Block(" 5 6 7 90 90 90")),
            100);
  EXPECT_EQ(Msg(1), " The operator y,x,-z of phase  1 is no isometry of its cell in pattern  1");
  EXPECT_EQ(Msg(2), " Cell:     5.0000    6.0000    7.0000   90.0000   90.0000   90.0000");
  EXPECT_EQ(Msg(3), " => The cell is that of line    23");
  EXPECT_EQ(Msg(4), " => Please check your input file at line:     17 !");
}

// A list that gives the identity after other operators is read with it first: the group
// record and the sums over the kept operators take their first operator for it (P 4 at
// another origin listed from -x+1/4,-y,z on gave 0 1 1 a multiplicity of 6).
TEST_F(PhaseSymmetry, TheIdentityComesFirst) {
  ASSERT_EQ(Read_Text(kHead + Phase("Ops", 0, 0, 0, "P 4", "", 3) +
                          "   4   1   4   0\nSYMM -x+1/4,-y,z\nSYMM -y+1/8,x-1/8,z\nSYMM x,y,z\nSYMM y+1/8,-x+1/8,z\n" +
                          kPatternBlock),
            0)
      << Msg(1);
  const gemlat::Mat3i one{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ASSERT_EQ(S().Ops.size(), 4u);
  EXPECT_EQ(S().Ops[0].Rot, one);
  EXPECT_EQ(S().Ops[1].Rot, (gemlat::Mat3i{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(P().Space_Group.Operators[0].Rot, one);
  EXPECT_EQ(gemlat::Get_Hkl_Multiplicity({0, 1, 1}, P().Space_Group, true), 8);
}

TEST_F(PhaseSymmetry, BasisFunctionsOfComplexRepresentations) {
  std::string block = "  2  1  1 -2  3\n  0 1 0\n";
  for (const char* op : {"SYMM x,y,z", "SYMM -x,-y,z"}) {
    block += std::string(op) + "\n";
    for (int r = 0; r < 2; ++r) {
      block += "BASR 1 0 0  0 1 0  0 0 1\n";
      block += "BASI 0 0 " + std::to_string(r + 1) + "  0 0 0  0 0 0\n";
    }
  }
  const std::string first = Round_Trip(kHead + Phase("Irreps", 0, 1, 0, "P 1", "", -2) + block);
  const Phase_Symmetry& s = S();
  EXPECT_EQ(s.Ireps, -2);
  EXPECT_EQ(s.N_Bas, 3);
  EXPECT_EQ(s.Ci_Indicators[1], 1);
  ASSERT_EQ(s.Ops.size(), 2u);
  ASSERT_EQ(s.Ops[1].Basis_Imaginary.size(), 2u);
  EXPECT_FLOAT_EQ(s.Ops[1].Basis_Imaginary[1][0][2], 2.0f);
  EXPECT_FLOAT_EQ(s.Ops[0].Basis_Real[0][2][2], 1.0f);
  EXPECT_NE(first.find("! Nsym   Cen  Laue Ireps N_Bas\n     2     1     1    -2     3\n"
                       "! Real(0)-Imaginary(1) indicator for Ci\n  0  1  0\n"),
            std::string::npos)
      << first;
}

// A magnetic phase given by its symbol: time reversal per operator and for the centre.
TEST_F(PhaseSymmetry, TimeReversalLine) {
  const std::string text = kHead + Phase("TR", 0, 10, 0, "P m m m             Mag") + " 1 -1 1 -1 -1\n";
  const std::string first = Round_Trip(text);
  const Phase_Symmetry& s = S();
  EXPECT_EQ(P().Nsym, 4);
  ASSERT_EQ(s.Ops.size(), 8u);
  EXPECT_EQ(s.Time_Reversal_Count, 5);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(s.Ops[static_cast<std::size_t>(j)].Magnetic_Rotation[0], s.Time_Reversal[static_cast<std::size_t>(j)] * s.Ops[static_cast<std::size_t>(j)].Rotation);
    EXPECT_EQ(s.Ops[static_cast<std::size_t>(j + 4)].Magnetic_Rotation[0], -s.Ops[static_cast<std::size_t>(j)].Magnetic_Rotation[0]);
  }
  EXPECT_NE(first.find("P m m m              Magnetic symmetry below\n! Time Reversal Operations on Crystal Space Group\n"
                       "  1 -1  1 -1 -1\n"),
            std::string::npos)
      << first;
}

// The operators times a time-reversed centre at the origin are {-R|-t}: their translations
// are those of the operators negated (I 41/a m d in its centric origin has quarter ones).
TEST_F(PhaseSymmetry, TimeReversedCentreNegatesTheTranslations) {
  Round_Trip(kHead + Phase("TR", 0, 10, 0, "I 41/a m d:2        Mag") + " 1 -1 1 -1 1 -1 1 -1 -1\n");
  const Phase_Symmetry& s = S();
  const int nsym = P().Nsym;
  ASSERT_EQ(nsym, 8);
  ASSERT_EQ(s.Ops.size(), 16u);
  bool quarter = false;
  for (int j = 0; j < nsym; ++j) {
    const Phase_Operator& o = s.Ops[static_cast<std::size_t>(j)];
    const Phase_Operator& c = s.Ops[static_cast<std::size_t>(j + nsym)];
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(c.Rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)],
                  -o.Rot[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
      const float t = o.Tr[static_cast<std::size_t>(i)];
      const float sum = c.Tr[static_cast<std::size_t>(i)] + t;
      EXPECT_NEAR(sum - std::round(sum), 0.0f, 1e-6f) << "operator " << j + 1;
      quarter = quarter || (std::abs(4.0f * t - std::round(4.0f * t)) < 1e-6f && std::abs(2.0f * t - std::round(2.0f * t)) > 0.1f);
    }
  }
  EXPECT_TRUE(quarter);
}

// A phase given by its Shubnikov group (Isy 2) has the cell its operators' Laue class holds, as
// a group by its symbol: b of MnF2 typed 4.8773 for a 4.877 is run and written 4.877 and
// named (a and b were refined apart, and the report named no class); 4.9 is refused with the
// values the line gives and those the class holds.
TEST_F(PhaseSymmetry, AShubnikovGroupHoldsTheCellOfItsLaueClass) {
  const std::string group = kHead + Phase("MnF2", 0, 10, 0, "P4_2'/mnm'  number: 136.499  <--Magnetic Space Group", "", 2) +
                            "Parent Space Group: P 42/m n m  IT_number:  136\nTransform from Parent: a,b,c;0,0,0\n"
                            "N_Clat\n8 2 0 0\nOP1  x,y,z,+1\nOP2  -x,-y,z,+1\nOP3  -y+1/2,x+1/2,z+1/2,-1\n"
                            "OP4  y+1/2,-x+1/2,z+1/2,-1\nOP5  -x+1/2,y+1/2,-z+1/2,+1\nOP6  x+1/2,-y+1/2,-z+1/2,+1\n"
                            "OP7  y,x,-z,-1\nOP8  -y,-x,-z,-1\n!Atom Typ\n";
  ASSERT_EQ(Read_Text(group + testing::Pattern_Block(" 4.877 4.8773 3.312 90 90 90")), 0) << Msg(1) << Msg(3);
  EXPECT_EQ(P().Laue, 5);
  EXPECT_EQ(ftext::Trimmed(P().Space_Group.Laue_Class), "4/mmm");
  EXPECT_FLOAT_EQ(P().Constrained_Cell[0][1], 4.877f);
  std::vector<std::string> notes;
  for (const std::string& n : Written_Notes(group + testing::Pattern_Block(" 4.877 4.8773 3.312 90 90 90")))
    if (n.find("of the phase holds it") != std::string::npos) notes.push_back(n);
  EXPECT_EQ(notes, std::vector<std::string>{" => b of phase 1 is written 4.877000 (the file gave 4.877300): the Laue class "
                                            "4/mmm of the phase holds it equal to a"});
  EXPECT_EQ(Read_Text(group + testing::Pattern_Block(" 4.877 4.9 3.312 90 90 90")), 100);
  EXPECT_EQ(Msg(1), " The operator -y+1/2,x+1/2,z+1/2 of phase  1 is no isometry of its cell in pattern  1");
  EXPECT_EQ(Msg(3), " => The cell line (line    31) gives b 4.9000");
  EXPECT_EQ(Msg(4), " => The Laue class 4/mmm of the operators holds b 4.8770");
}

// A Shubnikov group given as text, up to the atom heading; the space group is its parent.
TEST_F(PhaseSymmetry, MagneticGroupText) {
  const std::string text = kHead + Phase("Shubnikov", 0, 10, 0, "P2'  number: 3.3  <--Magnetic Space Group", "", 2) +
                           "N_Clat\n2 1 0 0\nOP x,y,z,+1\nOP -x,y,-z,-1\n!Atom Typ\n";
  const std::string first = Round_Trip(text);
  EXPECT_TRUE(P().Magnetic_Group_Given);
  EXPECT_EQ(S().Symmetry_Text.size(), 5u);
  EXPECT_EQ(S().Magnetic_Group.Multip, 2);
  EXPECT_EQ(P().Space_Group.Multiplicity, 2);
  EXPECT_EQ(P().Nsym, S().Magnetic_Group.Num_Ops);
  EXPECT_NE(first.find("P2'  number: 3.3  <--Magnetic Space Group\nN_Clat\n2 1 0 0\nOP x,y,z,+1\nOP -x,y,-z,-1\n!Atom"),
            std::string::npos)
      << first;
  // Without the heading the text runs to the end of the file.
  EXPECT_EQ(Read_Text(kHead + Phase("Shubnikov", 0, 10, 0, "P2'  number: 3.3", "", 2) + "N_Clat\n"), 100);
  EXPECT_EQ(Msg(1), "Error trying to read Shubnikov Group information");
}

// Hall symbols longer than the 15 columns the symbol field leaves them come back whole.
TEST_F(PhaseSymmetry, LongHallSymbols) {
  for (const char* hall : {"-C 2yc (x+z,y,-x+z)", "-P 2ac 2n (z,x,y)"}) {
    const std::string first = Round_Trip(kHead + Phase("Hall", 0, 0, 0, std::string("HALL ") + hall));
    EXPECT_EQ(P().Space_Group_Symbol, hall);
    EXPECT_EQ(P().Symmetry_Source, 1);
    EXPECT_EQ(P().Space_Group.Multiplicity, 8);
    EXPECT_NE(first.find(std::string("HALL ") + hall + "\n"), std::string::npos) << first;
  }
}

TEST_F(PhaseSymmetry, FaultsOfTheBlock) {
  struct Case {
    int jbt, isy;
    std::string symbol, block, message;
  } cases[] = {
      {1, 1, "P 1", "   1   1   1   9\n", " Too many magnetic rotation matrices in phase  1"},
      {15, 1, "P 1", "   1   1   1   9   0\n", " Too many atomic shifts rotation matrices in phase  1"},
      {1, 1, "P 1", " 385 1 1 0\n", " Number of symmetry operators (Nsym) of phase 1:385"},
      {1, -2, "P 1", " 1 1 1 1 13\n", " Number of basis functions (N_Bas) of phase 1:13"},
      {1, -2, "P 1", " 1 1 1 10 1\n 0\nSYMM x,y,z\n", " Too many irreducible representations. Phase:   1"},
      {1, 2, "P 1", " 1 1 1 0\nSHUB\n", " Error in Shubnikov operator: SHUB, for phase:  1"},
      {1, 2, "P 1", " 1 1 1 0\nSHUB x,y,z,q\n", " Error Reading the time inversion part of the operator: SHUB x,y,z,q  for phase:  1"},
      {1, -2, "P 1", " 1 1 1 1 2\n 0 0\nSYMM x,y,z\nBASR 1 0 0 1\n", " Error Reading BASR! ...less Basis Functions than asked. Phase:  1"},
      {10, 0, "P m m m             Mag", " 1 1 0 1 1\n",
       " Error Reading time reversal symbols! ...please provide +1 or -1 for the first  5 symmetry operators"},
      {0, 3, "P 1", " 1 1 1 0\nSYMM x,y,q\n", ""},
  };
  for (const Case& c : cases) {
    const int code = Read_Text(kHead + Phase("F", 0, c.jbt, 0, c.symbol, "", c.isy) + c.block);
    EXPECT_EQ(code, 100) << c.block;
    if (!c.message.empty()) {
      EXPECT_EQ(Msg(1), c.message) << c.block;
    }
    EXPECT_NE(testing::Last_Msg().find("line:"), std::string::npos) << c.block;
  }
}

// A reset gives new records whether or not they were reached since the last one: a reset
// that finds them untouched leaves them, one that finds them written rebuilds them, and a
// write after a skipped reset is still undone by the next one.
TEST(PhaseSymmetryReset, NewRecordsTouchedOrNot) {
  auto scribble = [] {
    Phase_Symmetry& s = Symmetry_Of(3);
    s.Cen = 2;
    s.Laue = 7;
    s.Ops.resize(4);
    s.Operator_Text = {"x,y,z", "-x,-y,-z"};
    s.Symmetry_Text.push_back("P n m a");
    s.Time_Reversal[0] = -1;
    s.Centring_Factor = 2.0f;
    s.Operators_Complete = true;
    Symmetry_Of(lim::NPHT).Nsym_Read = 9;
  };
  auto expect_fresh = [](const char* where) {
    const Phase_Symmetry fresh{};
    for (int p : {1, 3, lim::NPHT}) {
      const Phase_Symmetry& s = Symmetry_Of(p);
      EXPECT_EQ(s.Cen, fresh.Cen) << where << p;
      EXPECT_EQ(s.Laue, fresh.Laue) << where << p;
      EXPECT_EQ(s.Nsym_Read, fresh.Nsym_Read) << where << p;
      EXPECT_TRUE(s.Ops.empty()) << where << p;
      EXPECT_TRUE(s.Operator_Text.empty()) << where << p;
      EXPECT_TRUE(s.Symmetry_Text.empty()) << where << p;
      EXPECT_EQ(s.Time_Reversal, fresh.Time_Reversal) << where << p;
      EXPECT_EQ(s.Centring_Factor, fresh.Centring_Factor) << where << p;
      EXPECT_EQ(s.Operators_Complete, fresh.Operators_Complete) << where << p;
    }
  };
  Reset_Phase_Symmetry();
  Reset_Phase_Symmetry();   // nothing reached since: left as it is
  expect_fresh("after resets of untouched records ");
  scribble();
  Reset_Phase_Symmetry();
  expect_fresh("after a reset of written records ");
  Reset_Phase_Symmetry();
  scribble();   // written after a reset that found nothing to do
  Reset_Phase_Symmetry();
  expect_fresh("after a write that followed a skipped reset ");
}

}  // namespace
}  // namespace rivano
