/*
 * Checks the report of a phase's propagation vectors and of its distance, angle and moment
 * constraints. A test fills the phase record and the constraint lists, calls
 * Write_Propagation_Vectors, and searches unit 7 for the full text, unit 8 for the summary and the
 * screen for messages. The counts in the phase record are set separately from the lists they
 * describe, so the two have to be kept equal.
 */
#include <gtest/gtest.h>

#include "refine/pcr/restraints_tail.h"
#include "refine/model/propagation_vectors.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Propagation_Vectors_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    Restraints_Of(1) = Phase_Restraints{};
    pcr::H().Nph = 1;
  }
  void TearDown() override {
    // The constraints live outside the fixture, so they are emptied after a test as well, before
    // the base class finishes.
    Restraints_Of(1) = Phase_Restraints{};
    Setup_Test::TearDown();
  }
  Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  void Vectors(std::vector<std::array<float, 3>> k, char minus) {
    Ph().Nvk = static_cast<int>(k.size());
    Ph().Propagation_Vectors = k;
    Ph().Propagation_Vector_Codes.assign(k.size(), {0, 0, 0});
    Ph().Minus_K = minus;
    // The lattice decides which vectors are equivalent. With P, a vector equals its opposite when
    // twice the vector has whole components.
    Ph().Space_Group.Lattice_Letter = "P";
  }
  int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& l : v) n += l.find(s) != std::string::npos;
    // Adds 1 for a line that contains the text, however often the text occurs in it.
    return n;
  }
};

TEST_F(Propagation_Vectors_Test, SingleVectorEquivalentToItsOpposite) {
  Vectors({{0.0f, 0.0f, 0.5f}}, 'N');
  Ph().Propagation_Vector_Codes[0] = {0, 0, 21};
  Write_Propagation_Vectors(1);
  // Twice (0, 0, 0.5) is (0, 0, 1), a reciprocal lattice vector, so the flag is 1.
  EXPECT_EQ(K_Equiv_Minus_K_Flags(1), std::vector<int>{1});
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Number of propagation vectors [K] =   1"));
  EXPECT_TRUE(Has(out, " => Vector [K]:   1  0.0000  0.0000  0.5000"));
  EXPECT_TRUE(Has(out, "          Code:   1    0.00    0.00   21.00"));
  EXPECT_FALSE(Has(out, "Not used"));
}

// An augmented list marks the opposites that repeat a vector equivalent to its own opposite.
TEST_F(Propagation_Vectors_Test, AugmentedListMarksRepeatedOpposites) {
  // The second half repeats the first with opposite signs. Entry 3 is marked because twice 0.5 is
  // whole, so it repeats entry 1; entry 4 stays in use because twice 0.3 is 0.6. Three of the four
  // vectors remain effective.
  Vectors({{0.5f, 0, 0}, {0.3f, 0, 0}, {-0.5f, 0, 0}, {-0.3f, 0, 0}}, 'Y');
  Write_Propagation_Vectors(1);
  EXPECT_EQ(K_Equiv_Minus_K_Flags(1), (std::vector<int>{1, 0, 1, 0}));
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => The list of [K] vectors has been augmented with [-K]"));
  EXPECT_TRUE(Has(out, " => Number of propagation vectors [K]+[-K] =   4 -> The effective number may be lower"));
  EXPECT_TRUE(Has(out, " => Vector [K]:   3 -0.5000  0.0000  0.0000 -> Not used (eq. to a previous k-vector)"));
  EXPECT_EQ(Count(out, "Not used"), 1);
}

// Operator numbers of both tables and their signs; a number no table holds is reported,
// never looked up.
TEST_F(Propagation_Vectors_Test, DistanceConstraintOperators) {
  struct Case {
    int op;
    const char* line;
  };
  // Code -3 is entry 3 + 24 = 27 of the cubic table; 26 is entry 26 - 24 = 2 of the hexagonal one,
  // and -26 is 2 + 12 = 14. Code 40 would give 16, beyond the 12 entries open to a positive code.
  const Case cases[] = {
      {-3, "     (27)     ( x,-y, z) + {  0.0000  0.5000  0.0000}"},
      {26, "     ( 2) (  -y, x-y, z) + {  0.0000  0.5000  0.0000}"},
      {-26, "     (14) (   y,-x+y,-z) + {  0.0000  0.5000  0.0000}"},
      {0, "not a valid operator number"},
      {40, "not a valid operator number"},
  };
  Phase_Restraints& r = Restraints_Of(1);
  for (const Case& c : cases) {
    Distance_Restraint d;
    // The labels are padded here but expected without trailing blanks in the report.
    d.Labels = {"Fe1   ", "O2    "};
    d.Operator = c.op;
    d.Translation = {0.0f, 0.5f, 0.0f};
    d.Distance = 2.05f;
    d.Sigma = 0.01f;
    r.Distances.push_back(d);
  }
  Ph().Dis = static_cast<int>(r.Distances.size());
  Write_Propagation_Vectors(1);
  const auto out = Records(7), sum = Records(8);
  for (const Case& c : cases) EXPECT_TRUE(Has(out, c.line)) << c.line;
  EXPECT_TRUE(Has(out, "    Distance between Fe1 and O2 is   2.05000 with standard error:   0.01000"));
  EXPECT_TRUE(Has(sum, " => Constraints on distances for phase  1"));
  // The two constraints with invalid operators are still summarised; the bad number costs them
  // just the operator line.
  EXPECT_EQ(Count(sum, "    Distance between Fe1 and O2"), 5);
  EXPECT_TRUE(Has(sum, "    (See output file *.OUT for symmetry details)"));
  EXPECT_FALSE(Has(sum, "ITnum"));
  EXPECT_EQ(Count(screen.lines, "not a valid operator number"), 2);
}

// The second atom's operator chooses the table of both lines of an angle constraint.
TEST_F(Propagation_Vectors_Test, AngleConstraintUsesTheSecondAtomsTable) {
  Angle_Restraint g;
  g.Labels = {"Mn", "O1", "O2"};
  // 26 selects the hexagonal table, and the third atom's 1 is then looked up there too, although
  // on its own it would be a cubic code.
  g.Operators = {26, 1};
  g.Angle = 120.0f;
  g.Sigma = 0.5f;
  Restraints_Of(1).Angles.push_back(g);
  Ph().Ang = 1;
  Moment_Restraint mr{"Mn", 4.5f, 0.05f};
  Restraints_Of(1).Moments.push_back(mr);
  Ph().Mom = 1;
  Write_Propagation_Vectors(1);
  const auto out = Records(7), sum = Records(8);
  EXPECT_TRUE(Has(out, "    Angle between atoms Mn, O1 and O2 is 120.00000 with standard error:   0.50000"));
  EXPECT_TRUE(Has(out, "     ( 2) (  -y, x-y, z) + {"));
  EXPECT_TRUE(Has(out, "     ( 1) ( x  ,   y, z) + {"));
  EXPECT_TRUE(Has(sum, "    Moment of Mn is    4.500 with standard error:  0.05000"));
  EXPECT_TRUE(Has(out, " => Constraints on magnetic moments for phase  1"));
}

}  // namespace
}  // namespace rivano
