#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

#include <gtest/gtest.h>

namespace gemlat {
namespace {

TEST(SpaceGroupTypes, InitialRecordIsBlankWithNulWyckoffTexts) {
  Space_Group_Type g;
  EXPECT_EQ(g.HM_Symbol, std::string(20, ' '));
  EXPECT_EQ(g.Setting_Type.size(), 90u);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_TRUE(g.Operators.empty());
  EXPECT_EQ(g.Wyckoff.Orbits[25].Positions[47], std::string(40, '\0'));
  EXPECT_EQ(g.Wyckoff.Orbits[0].Site, std::string(6, '\0'));
  Magnetic_Space_Group_Type m;
  EXPECT_EQ(m.BNS_Symbol.size(), 34u);
}

}  // namespace
}  // namespace gemlat
