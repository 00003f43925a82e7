#include <gtest/gtest.h>

#include "lib/tables/chemical_tables.h"
#include "refine/run/calculation_modes.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Run_Setup_Test : public Setup_Test {};

// With no pattern and no phase every stage runs through to the calculation modes, and the
// tables loaded at the start are released again at the end.
TEST_F(Run_Setup_Test, EmptyRunGoesThroughToTheEnd) {
  pcr::H().NPATT = 0;
  Setup_Run_Conditions();
  EXPECT_TRUE(Has(screen.lines, "End of preliminary calculations !"));
  EXPECT_FALSE(gemlat::Element_Table_Allocated());
  EXPECT_TRUE(screen.boxes.empty());
}

}  // namespace
}  // namespace rivano
