/*
 * Checks the number and exact column text of the records that Write_Reflection_Listing puts on
 * unit 7. The fixture fills 80 reflections of one pattern with values derived from the entry
 * number, so a printed row shows which entry it came from. Each test lists a range of entries and
 * reads the records back.
 */
#include <gtest/gtest.h>

#include "refine/reflections/reflection_code.h"
#include "refine/run/reflection_listing.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Reflection_Listing_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    pcr::H().Nph = 2;
    pcr::Pat(1).Ls1 = 1;
    auto& r = Dims().Arrays.Reflection_Arrays;
    for (int n = 1; n <= 80; ++n) {
      Reflection_Code c = 0;
      ASSERT_TRUE(Encode_Reflection_Code({n % 3, -2, 3, 5, n <= 36 ? 1 : 2}, c));
      r.IREFS(n, 1) = c;
      r.MLT(n, 1) = 8;
      r.REFS(n, 1, 1) = 0.1f;
      // Entry 37 becomes 47.000 and entry 1 becomes 11.000 in the expected rows.
      r.REFS(n, 2, 1) = 10.0f + static_cast<float>(n);
      r.REFS(n, 4, 1) = 2.5f;
    }
  }
  static int Count(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& l : v) n += l.rfind(s, 0) == 0;
    return n;
  }
};

// The numbering is the pattern's: a phase starting at 37 gets its header before 61 only.
TEST_F(Reflection_Listing_Test, HeaderEverySixtyOfThePatternsList) {
  Write_Reflection_Listing(2, 1, 37, 80);
  const auto out = Records(7);
  ASSERT_EQ(out.size(), 44u + 2u);
  EXPECT_EQ(Count(out, "1No.  Code    H   K   L   Mult       Hw     2theta/TOF"), 1);
  // Entries 37 to 60 fill records 0 to 23, so the two header records start at 24.
  EXPECT_EQ(out[24].substr(0, 4), "1No.");
  EXPECT_EQ(out[0], "   37   5      1  -2   3     8       0.100      47.000        0.0000        2.5000        0.0000        0.0000");
}

TEST_F(Reflection_Listing_Test, VariantsAndNothingToList) {
  Pcr_Model_State().Phases[0].Nvk = 1;
  Pcr_Model_State().Phases[0].Pp[0].Npr = 7;
  Dims().Arrays.Reflection_Arrays.IHKL(1, 1) = 1;
  Write_Reflection_Listing(1, 1, 1, 1);
  Write_Reflection_Listing(1, 1, 5, 4);   // no reflections of the phase
  pcr::Pat(1).Ls1 = 0;
  Write_Reflection_Listing(1, 1, 1, 10);
  const auto out = Records(7);
  // Two header records and one row, all from the first call: the range 5 to 4 is empty, and Ls1 of
  // 0 suppresses the last listing.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].substr(0, 32), "1No.  Code    H   K   L  IVK    ");
  EXPECT_EQ(out[2], "    1   5      1  -2   3    1     8       0.100      11.000        0.0000   0.000   0.000   0.000");
}

}  // namespace
}  // namespace rivano
