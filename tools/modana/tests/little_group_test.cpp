#include <gtest/gtest.h>

#include "platform/units/units.h"
#include "tools/modana/little_group_irreps.h"

using namespace modana;

TEST(Smoke, P2m) {
  units::Reset_All();
  units::Open(2, "smoke.mdo", {.status = "replace"});
  std::string sym = "P 2/m";
  ASSERT_TRUE(Calc_Little_Group_Irreps(2, {0.5f, 0, 0}, 0, "Y    ", sym, 1, false, &sym));
  units::Close(2);
  EXPECT_EQ(State().Num_Irreps_k, 4);
}
