// The parameter, constraint, restraint and cost listings, line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/codes/tests/code_test_lines.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/listings.h"
#include "lib/codes/nonatomic_codes.h"
#include "lib/codes/restraints.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using code_tests::Lines;


// Checks the printed tables of parameters, constraints, restraints and costs as whole lines, so a
// shift of one column fails a test. The code readers first fill the global refinement vectors and
// the atom or parameter records, then a writer prints them to a unit number and Listing returns
// the text as lines. The vectors, Constraint_Count and the restraint lists are shared globals, so
// each test sets up the ones it reads before reading any code line.
std::vector<std::string> Listing(const std::function<void(int)>& write) {
  return code_tests::Listing("codes_listing.txt", 41, write);
}

// Labels are padded to 20 characters and N_Atoms is set by hand, so it has to follow the length of
// the label list. The occupancy 0.9 is what the Value column shows later.
Atom_List_Type Two_Atoms() {
  Atom_List_Type atoms;
  for (const char* l : {"Fe1", "O1"}) {
    Atom_Type a;
    a.Label = Fixed_Text(l, 20);
    a.Occ = 0.9f;
    atoms.Atoms.push_back(a);
  }
  atoms.N_Atoms = 2;
  return atoms;
}

// Expected lines were laid out column by column from the layouts, independently of the
// formatted writer.
TEST(Listings, ParametersConstraintsAndRestraints) {
  Space_Group_Type spg;
  Set_SpaceGroup("P -1", spg);
  Atom_List_Type atoms = Two_Atoms();
  Allocate_Refinement_Vectors(5);
  Constraint_Count = 0;
  std::vector<int> d, a, t;
  Allocate_Restraints_Lists({}, d, a, t);
  // The numbers after VARY are lower bound, upper bound and step. EQUAL ties Occ_O1 to the same
  // parameter with factor 0.5, so the listing has one parameter but two rows, both with N.Param 1
  // and owner atom 1. In O1_2.655 the 2 picks the second operator of P -1 and 655 are cell shifts
  // counted from 5, giving -x+1,-y,-z.
  Read_Refinement_Codes(Lines({"VARY Occ_Fe1 0 1 0.05", "EQUAL Occ_Fe1 Occ_O1 0.5",
                               "DFIX 2.0 0.05 Fe1 O1_2.655"}),
                        1, 3, atoms, spg);
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  const auto out = Listing([&](int u) { Write_Refinable_Parameters(atoms, spg, u); });
  const std::vector<std::string> expected = {
      "",
      " => Refinable Parameters:     1",
      "",
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom",
      " " + std::string(123, '='),
      "    Occ_Fe1      1        Occ_Fe1       0.9000        0.0000        1.0000        0.0500         0         1.000        1",
      "    Occ_O1       1        Occ_Fe1       0.9000        0.0000        1.0000        0.0500         0         0.500        1",
      "",
      " => Constraints relations:     1",
      "",
      "       N.Constr     Name      Father    Factor",
      "    " + std::string(45, '='),
      "           1        Occ_O1    Occ_Fe1   0.5000",
      "",
      " => Distance Restraints relations:     1",
      "",
      "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op",
      " " + std::string(63, '='),
      "      1     2.0000     0.050     Fe1      O1: -x+1,-y,-z",
  };
  EXPECT_EQ(out, expected);

  // The calculated distance is set by hand, because the cost is taken from the stored value: (2.0
  // - 2.1) / 0.05 = -2, whose square is 4 before float rounding.
  Dist_Restraints[0].Calc = 2.1f;
  const auto costs = Listing([&](int u) { Write_Restraints_Costs(atoms, u); });
  // The size is asserted first because the lines below are indexed directly.
  ASSERT_EQ(costs.size(), 9u);
  EXPECT_EQ(costs[1], " " + std::string(60, '='));
  EXPECT_EQ(costs[6], "     1    Fe1           O1_2.655           2.00000     2.10000     0.05000    -2.00000");
  EXPECT_EQ(costs[8], "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} =      3.99999");   // float32 sum (numpy)
}

TEST(Listings, NonAtomicAndVectors) {
  Allocate_Refinement_Vectors(3);
  Constraint_Count = 0;
  NonAtomic_Parameter_List_Type list;
  Allocate_NonAtomic_List(list, 7);
  const char* names[] = {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01",
                         "C-beta_01", "C-gamma_01"};
  for (int i = 0; i < 7; ++i) list.Par[static_cast<std::size_t>(i)].Name = Fixed_Text(names[i], 20);
  // With no refinable parameter both writers print nothing at all, not even a title.
  EXPECT_TRUE(Listing([&](int u) { Write_NonAtomic_Refinable_Parameters(list, u); }).empty());
  EXPECT_TRUE(Listing([&](int u) { Write_Refinement_Vectors(u); }).empty());
  // The value has to be set before the reading, because it is copied into the parameter and
  // printed from there in both rows.
  list.Par[1].Value = 3.5f;
  // In the tetragonal system a and b share parameter 1. The vectors therefore hold 2 parameters
  // although the non-atomic title below says 7, so the two numbers are not interchangeable.
  Read_NonAtomic_Refinement_Codes(Lines({"GVARY cell"}), 1, 1, list, "Tetragonal ", 1);
  const auto out = Listing([&](int u) { Write_NonAtomic_Refinable_Parameters(list, u); });
  ASSERT_EQ(out.size(), 8u);
  EXPECT_EQ(out[1], " => Non-atomic refinable Parameters:     7");
  EXPECT_EQ(out[5], "    Cell-a_01    1        Cell-a_01     3.5000        0.0000        0.0000        0.0000         0         1.000        2");
  EXPECT_EQ(out[6], "    Cell-b_01    1        Cell-a_01     3.5000        0.0000        0.0000        0.0000         0         1.000        2");
  const auto vec = Listing([&](int u) { Write_Refinement_Vectors(u); });
  ASSERT_EQ(vec.size(), 5u);
  EXPECT_EQ(vec[1], " => Number of Refinable Parameters:     2");
  EXPECT_EQ(vec[3], "     1     Cell-a_01                  3.50000       0.00000       0.00000       0.00000   0     2");
}

}  // namespace
}  // namespace gemlat
