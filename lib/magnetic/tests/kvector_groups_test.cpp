// Propagation vectors and their groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/magnetic/kvector_groups.h"
#include "lib/symmetry/space_groups.h"
#include "platform/units/units.h"

using namespace gemlat;

namespace {

// Checks the little group and star of a propagation vector k against results worked out by hand
// for small space groups. Group turns a symbol into a space group, Set_Kvector_Group fills a
// record from it and a vector, and the tests read that record's fields directly. Report catches
// the printed form of the same record line by line, and Has searches it, so data and text are
// checked together. One record is refilled for successive groups, so the expectations after a call
// belong to the latest vector.
Space_Group_Type Group(const char* symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

std::vector<std::string> Report(const Kvector_Group_Type& gk) {
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it has to be taken off unit 6 before this
  // function returns.
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  Write_Kvector_Group_Info(gk);
  units::Set_Output_Sink(6, {});
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& s) {
  for (const auto& l : lines)
    if (l.find(s) != std::string::npos) return true;
  return false;
}

// The difference k1 - k2 must be a reciprocal lattice vector of the given centring, not merely
// integer: (1,1,0) passes for C because h+k = 2 is even, but fails for F, where h, k and l must
// share one parity. An unknown letter such as X gives false even for equal vectors.
TEST(Kvectors, Equivalence) {
  struct Case {
    Vec3f k1, k2;
    const char* latt;
    bool equal;
  } cases[] = {
      {{1, 0, 1}, {0, 0, 0}, "R", true},   {{1, 0, 0}, {0, 0, 0}, "R", false}, {{1, 0, 0}, {0, 0, 0}, " c", false},
      {{1, 1, 0}, {0, 0, 0}, "C", true},   {{1, 1, 1}, {0, 0, 0}, "I", false}, {{2, 0, 0}, {0, 0, 0}, "F", true},
      {{1, 1, 0}, {0, 0, 0}, "F", false},  {{0, 1, 1}, {0, 0, 0}, "A", true},  {{0, 0, 0}, {0, 0, 0}, "X", false},
      {{0.5f, 0, 0}, {0, 0, 0}, "P", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Is_K_Equivalent(c.k1, c.k2, c.latt), c.equal) << c.latt << c.k1[0] << c.k1[1] << c.k1[2];
  EXPECT_TRUE(Is_K_Equiv_Minus_K({0.5f, 0, 0}, "P"));
  // Here 2k = (1,0,0), whose h+k is odd, so it is no reciprocal vector of C; for k = (1/2,1/2,0),
  // 2k = (1,1,0) is one.
  EXPECT_FALSE(Is_K_Equiv_Minus_K({0.5f, 0, 0}, "C"));
  EXPECT_TRUE(Is_K_Equiv_Minus_K({0.5f, 0.5f, 0}, "C"));
  EXPECT_FALSE(Is_K_Equiv_Minus_K({1.0f / 3, 1.0f / 3, 0}, "R"));
}

TEST(Kvectors, LittleGroupAndStar) {
  Kvector_Group_Type gk;
  // k = 0 in P1: nothing sends k to -k.
  Set_Kvector_Group({0, 0, 0}, Group("P 1"), gk);
  // Both flags need an operator that reverses k, so they stay false although 0 equals -0.
  EXPECT_FALSE(gk.K_Equiv_Minus_K);
  EXPECT_FALSE(gk.Minus_K_In_Star);
  EXPECT_EQ(gk.Num_Arms, 1);
  // k = 0 in P 2/m: G(k) is the whole group.
  Set_Kvector_Group({0, 0, 0}, Group("P 1 2/m 1"), gk);
  EXPECT_TRUE(gk.K_Equiv_Minus_K);
  EXPECT_EQ(gk.Num_Gk_Ops, 4);
  EXPECT_EQ(gk.Num_Arms, 1);

  // Acentric P2 (b unique): k = (1/2,0,0) goes to -k under the twofold axis.
  Set_Kvector_Group({0.5f, 0, 0}, Group("P 1 2 1"), gk);
  EXPECT_TRUE(gk.Minus_K_In_Star);
  EXPECT_TRUE(gk.K_Equiv_Minus_K);
  EXPECT_TRUE(Has(Report(gk), " =>  K .. IS .. equivalent to -K, the extended little group is G(k) "));
  // A general vector: neither, and the closing note of the report.
  Set_Kvector_Group({0.1f, 0.2f, 0.3f}, Group("P 1 2 1"), gk);
  // The twofold axis gives (-0.1,0.2,-0.3), a second arm but not -k, which would need y reversed
  // too.
  EXPECT_FALSE(gk.Minus_K_In_Star);
  EXPECT_FALSE(gk.K_Equiv_Minus_K);
  EXPECT_EQ(gk.Num_Arms, 2);
  const auto lines = Report(gk);
  EXPECT_TRUE(Has(lines, " => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) "));
  EXPECT_TRUE(Has(lines, " => The original space group is non-centrosymmetric and K is not equivalent to -K"));
  // The optional last argument is a pointer, so the flag needs a named variable.
  const bool minus = true;
  EXPECT_TRUE(Is_In_K_Star({0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, gk));
  EXPECT_FALSE(Is_In_K_Star({0.1f, 0.2f, 0.3f}, {-0.1f, 0.2f, -0.3f}, gk, &minus));   // not in G(k)

  // Centric P-1 with a general k: -k in the star, the extended group takes the inversion.
  Set_Kvector_Group({0.1f, 0.2f, 0.3f}, Group("P -1"), gk, true);
  EXPECT_TRUE(gk.Minus_K_In_Star);
  EXPECT_FALSE(gk.K_Equiv_Minus_K);
  EXPECT_EQ(gk.Num_Gk_Ops, 1);
  EXPECT_EQ(gk.Num_Arms, 2);
  // Slots count from 0 but operator numbers from 1: the slot just past the single G(k) operator
  // holds the inversion, number 2.
  EXPECT_EQ(gk.Gk_Ops[1], 2);
  const auto centric = Report(gk);
  EXPECT_TRUE(Has(centric, " => Numerals of the extended little group operators:  {  1,  2 }"));
  EXPECT_TRUE(Has(centric, "  Eqv. -K: k_2  = ( -0.1000 -0.2000 -0.3000 )    Op: (  2) -x,-y,-z"));
  Space_Group_Type little;
  Set_Little_Group(gk, little, true);
  // Identity and inversion make up the extended group, while G(k) alone has one operator.
  EXPECT_EQ(little.Multiplicity, 2);
}

}  // namespace
