#include <gtest/gtest.h>

#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "refine/patterns/pattern_state.h"
#include "refine/run/calculation_modes.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Run_Setup_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    Reset_Pattern_Readers();
    gemlat::FindFMT_Error_Code = 0;
  }
  void TearDown() override {
    gemlat::FindFMT_Error_Code = 0;
    Setup_Test::TearDown();
  }
};

// With no pattern and no phase every stage runs through to the calculation modes, and the
// tables loaded at the start are released again at the end.
TEST_F(Run_Setup_Test, EmptyRunGoesThroughToTheEnd) {
  pcr::H().NPATT = 0;
  Setup_Run_Conditions();
  EXPECT_TRUE(Has(screen.lines, "End of preliminary calculations !"));
  EXPECT_FALSE(gemlat::Element_Table_Allocated());
  EXPECT_TRUE(screen.boxes.empty());
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => No optimization for routine tasks"));
}

TEST_F(Run_Setup_Test, CalculatedPatternEndsAfterThePreliminaries) {
  pcr::Pat(1).Job = 2;
  pcr::Inst(1).Thmax = 20.0f;   // a calculated grid of 951 points
  Setup_Run_Conditions();
  EXPECT_TRUE(Has(screen.lines, "End of preliminary calculations !"));
  EXPECT_FALSE(Has(Records(7), "optimization"));
  EXPECT_TRUE(gemlat::Element_Table_Allocated());
}

}  // namespace
}  // namespace rivano
