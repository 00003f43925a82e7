// Rotation numbers, moment texts and Seitz texts of the standard rotation lists, and the
// occupancy factor of a site.
#include <gtest/gtest.h>

#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/standard_rotations.h"
#include "lib/symmetry/sym_operators.h"

namespace {

using gemlat::Mat3i;

TEST(RotationNumbers, CubicAndHexagonalLists) {
  // This global selects the rotation list that is searched, so it is set here rather than
  // inherited from an earlier test.
  gemlat::Hexagonal_Setting = false;
  std::string text, seitz;
  const Mat3i identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Mat3i two_z = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  const Mat3i mirror_z = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  EXPECT_EQ(gemlat::Get_Rotation_Number(identity, text), 1);
  EXPECT_EQ(text, "( Mx, My, Mz)      ");
  EXPECT_EQ(gemlat::Get_Rotation_Number(two_z, text), 2);
  EXPECT_EQ(text, "(-Mx,-My, Mz)      ");
  gemlat::Get_Rotation_Seitz_Text(two_z, seitz);
  // The text is blank-padded to a fixed width: 21 characters plus 9 blanks make the 30 checked
  // below for the mirror.
  EXPECT_EQ(seitz, "  2 ( 0, 0, z) ->  h4" + std::string(9, ' '));
  gemlat::Get_Rotation_Seitz_Text(mirror_z, seitz);
  EXPECT_EQ(seitz.substr(0, 14), "  m ( x, y, 0)");
  EXPECT_EQ(seitz.size(), 30u);
  EXPECT_FALSE(gemlat::Symmetry_Error);
  // A hexagonal 6-fold axis is in no cubic list.
  const Mat3i six = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  // A rotation missing from the current list gives number 0 and raises the error flag.
  EXPECT_EQ(gemlat::Get_Rotation_Number(six, text), 0);
  EXPECT_TRUE(gemlat::Symmetry_Error);
  EXPECT_NE(gemlat::Symmetry_Error_Message.find("P m -3 m or P 6/m m m"), std::string::npos);
  gemlat::Hexagonal_Setting = true;
  // Nothing resets the flag in between, so the successful lookup itself must clear it.
  EXPECT_GT(gemlat::Get_Rotation_Number(six, text), 0);
  EXPECT_FALSE(gemlat::Symmetry_Error);
  // EXPECT failures do not end the test, so later tests get the cubic setting back even then.
  gemlat::Hexagonal_Setting = false;
}

TEST(RotationNumbers, SiteOccupancyFactor) {
  gemlat::Space_Group_Type spg;
  gemlat::Set_SpaceGroup("P n m a", spg);
  ASSERT_EQ(spg.Multiplicity, 8);
  EXPECT_FLOAT_EQ(gemlat::Get_Site_Multiplicity_Ext({0.1f, 0.2f, 0.3f}, spg), 1.0f);
  // The mirror x,-y+1/2,z maps y = 0.25 onto itself, leaving 4 distinct positions out of 8, hence
  // 0.5.
  EXPECT_FLOAT_EQ(gemlat::Get_Site_Multiplicity_Ext({0.1f, 0.25f, 0.3f}, spg), 0.5f);
  // Here the inversion at the origin halves the orbit instead.
  EXPECT_FLOAT_EQ(gemlat::Get_Site_Multiplicity_Ext({0.0f, 0.0f, 0.0f}, spg), 0.5f);
}

}  // namespace
