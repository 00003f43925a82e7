/*
 * Checks the block that lists the hkl-dependent shift model of a phase: its description,
 * parameters and codes, then an axis or a list of conditions, depending on ModS. The tests set the
 * profile record and the parameter array, write the block and look for lines in unit 7. They also
 * follow the count of conditions with zero coefficients, which the block changes only for a model
 * with conditions.
 */
#include <gtest/gtest.h>

#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/model/shift_models.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Shift_Models_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    // This flag is global, so its value is kept here and put back in TearDown. It must be false
    // for the codes to be listed as the words the tests store, such as 151.
    saved_decoded = Codes_Decoded;
    Codes_Decoded = false;   // code words as read
    Profile_Of(1) = Phase_Profile_Record{};
    pcr::H().Nph = 1;
    // A starting value that no test here expects as a count: finding 7 afterwards means the block
    // did not touch it.
    Shift_Zero_Conditions(1) = 7;
  }
  void TearDown() override {
    Profile_Of(1) = Phase_Profile_Record{};
    Codes_Decoded = saved_decoded;
    Setup_Test::TearDown();
  }
  bool saved_decoded = false;
  Phase_Pattern_Parameter_Array& PP() { return Pcr_Model_State().Phase_Pattern_Parameters; }
};

TEST_F(Shift_Models_Test, NoModelWritesNothing) {
  Write_Shift_Model_Block(1, 1);
  EXPECT_TRUE(Records(7).empty());
  EXPECT_EQ(Shift_Zero_Conditions(1), 7);
}

TEST_F(Shift_Models_Test, UniaxialModelWithItsAxis) {
  Profile_Of(1).ModS = -1;
  // The first three numbers are the printed direction; the fourth does not appear in the axis
  // line.
  Profile_Of(1).Shift_Axis = {0, 0, 1, 1};
  PP().V(1, 38, 1) = 0.125f;
  PP().C(1, 38, 1) = 151.0f;
  Write_Shift_Model_Block(1, 1);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => The -1th model for hkl-dependent Shift is used"));
  EXPECT_TRUE(Has(out, " => Uniaxial shifts along a direction [S1,S2,S3] "));
  EXPECT_TRUE(Has(out, " => Shift parameters:    0.12500   0.00000   0.00000"));
  EXPECT_TRUE(Has(out, "              Codes :  151.00000   0.00000   0.00000"));
  EXPECT_TRUE(Has(out, " => Shift-cos(1) or Shift-sin(-1) axis:   0.0000  0.0000  1.0000"));
}

TEST_F(Shift_Models_Test, ModelWithoutDescriptionStillListsItsParameters) {
  Profile_Of(1).ModS = 3;
  Write_Shift_Model_Block(1, 1);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " ==> Sorry, no shift model available!   3"));
  EXPECT_TRUE(Has(out, " => Shift parameters: "));
  EXPECT_FALSE(Has(out, "axis"));
}

TEST_F(Shift_Models_Test, ConditionsAreListedAndZeroCoefficientsCounted) {
  // The size of ModS gives the number of conditions, here four. Each holds the factors of H, K and
  // L, then n and the remainder: {1, 1, 0, 2, 1} is H + K = 2n +/- 1.
  Profile_Of(1).ModS = -4;
  Profile_Of(1).Shift_Conditions[0] = {0, 0, 0, 1, 0};
  Profile_Of(1).Shift_Conditions[1] = {1, 1, 0, 2, 1};
  Profile_Of(1).Shift_Conditions[2] = {0, 0, 0, 3, 1};
  Profile_Of(1).Shift_Conditions[3] = {0, 0, 1, 1, 0};
  // Parameter 65 belongs to the second condition, and its value and code are printed on that line.
  PP().V(1, 65, 1) = 0.5f;
  PP().C(1, 65, 1) = 21.0f;
  Write_Shift_Model_Block(1, 1);
  // The first and third conditions have H, K and L factors all 0. Zero shift values do not count,
  // or the result would be 3.
  EXPECT_EQ(Shift_Zero_Conditions(1), 2);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "     Shift(i) is the refined parameter for reflections with hkl satisfying the "));
  EXPECT_TRUE(Has(out, " => Shift conditions and shift parameters"));
  EXPECT_TRUE(Has(out, "  1H +   1K +   0L =   2n +/-   1 ;    Shift-param:     0.50000  Code:     21.000"));
  int lines = 0;
  for (const auto& l : out) lines += l.find("Shift-param:") != std::string::npos;
  EXPECT_EQ(lines, 4);
}

TEST_F(Shift_Models_Test, GeneralExpressionHasNoConditions) {
  Profile_Of(1).ModS = 105;
  Write_Shift_Model_Block(1, 1);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => The 105th model for hkl-dependent Shift is used"));
  EXPECT_TRUE(Has(out, "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)"));
  EXPECT_TRUE(Has(out, "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable "));
  EXPECT_FALSE(Has(out, "Shift conditions"));
  EXPECT_FALSE(Has(out, "axis:"));
  EXPECT_EQ(Shift_Zero_Conditions(1), 7);
}

}  // namespace
}  // namespace rivano
