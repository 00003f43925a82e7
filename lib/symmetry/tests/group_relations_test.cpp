/*
 * Checks how operators combine within a group and how groups and settings relate: multiplication
 * tables, equality of groups, inversion of a setting and changes between axis conventions. Groups
 * are built from their symbols, and the results are compared as operator texts or through the
 * global error state that the fixture resets before each test.
 */
#include <gtest/gtest.h>

#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

class Relations : public ::testing::Test {
 protected:
  void SetUp() override { Reset_Symmetry_State(); }
};

TEST_F(Relations, MultiplicationTable) {
  Space_Group_Type g;
  Set_SpaceGroup("P -1", g);
  std::vector<std::vector<int>> t;
  Get_Multiplication_Table(g, t);
  ASSERT_EQ(t.size(), 2u);
  // Entries are operator numbers counted from 1: the inversion times itself gives 1, the identity.
  EXPECT_EQ(t[0], (std::vector<int>{1, 2}));
  EXPECT_EQ(t[1], (std::vector<int>{2, 1}));
  Space_Group_Type c;
  Set_SpaceGroup("C 2/c", c);
  Get_Multiplication_Table(c, t, true);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(static_cast<int>(t.size()), c.Multiplicity);
  Space_Group_Type broken = c;
  // Taking out one operator leaves products without an entry in the list; the multiplicity is
  // lowered too, so the count still fits the list.
  broken.Operators.erase(broken.Operators.begin() + 1);
  broken.Multiplicity -= 1;
  Reset_Symmetry_Error();
  Get_Multiplication_Table(broken, t, true);
  EXPECT_TRUE(Symmetry_Error);
}

TEST_F(Relations, EqualGroupsAndInverseSetting) {
  Space_Group_Type a, b, e;
  Set_SpaceGroup("P 21/c", a);
  Set_SpaceGroup("-P 2ybc", b, {}, nullptr, "HAL");
  EXPECT_TRUE(Equal_Space_Groups(a, b));
  // Two groups that were never set are not equal, not even one to itself.
  EXPECT_FALSE(Equal_Space_Groups(e, e));
  Mat3i ri;
  Vec3f ti;
  Invert_Setting(Read_Symop("z,x,y").Rot, Vec3f{0.25f, 0, 0}, ri, ti);
  EXPECT_EQ(Get_Symop_Text(ri, Vec3f{}), "y,z,x");
  // The new shift is minus the inverse rotation applied to the old one: y,z,x takes (1/4,0,0) to
  // (0,0,1/4), hence -1/4.
  EXPECT_FLOAT_EQ(ti[2], -0.25f);
  Invert_Setting(Mat3i{}, Vec3f{}, ri, ti);
  EXPECT_TRUE(Symmetry_Error);
}

}  // namespace
}  // namespace gemlat

#include "lib/symmetry/convention_changes.h"

namespace gemlat {
namespace {

TEST_F(Relations, ConventionChanges) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1 2 1", g);
  const auto before = g.Operator_Texts;
  std::string tf, tt;
  Change_Setting_Convention("it", "ml", g, tf, tt);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(std::string(ftext::Trim(g.Setting_Type)), "Changed from IT to ML");
  EXPECT_EQ(std::string(ftext::Trim(g.Operator_Texts[1])), "-x,-y,z");   // twofold along b -> along c
  Change_Setting_Convention("ML", "IT", g, tf, tt);
  // Going back must restore the texts exactly, as operators are compared as strings.
  EXPECT_EQ(g.Operator_Texts, before);
  Change_Setting_Convention(" ", "IT", g, tf, tt);
  EXPECT_EQ(std::string(ftext::Trim(Symmetry_Error_Message)), " Blank Option");
  Space_Group_Type none;
  Change_Setting_Convention("IT", "ML", none, tf, tt);
  EXPECT_EQ(std::string(ftext::Trim(Symmetry_Error_Message)), " Space Group Not Defined...");
  // An unknown code ends as a failed matrix inversion, not as a message about the code.
  Change_Setting_Convention("IT", "QQ", g, tf, tt);
  EXPECT_EQ(std::string(ftext::Trim(Symmetry_Error_Message)), "Inversion Matrix Failed");
}

}  // namespace
}  // namespace gemlat
