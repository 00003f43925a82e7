/*
 * Fills pattern 1 with values computed from the point number and compares the listing lines, by
 * index, with text built from the same formulas. Points starts the run and sets NPTS and the
 * arrays, so it comes before each first request for lines. Group formats one point, and an
 * expected row is the Groups of its points joined left to right.
 */
#include "refine/output/pattern_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {
namespace {

class Listing_Test : public Model_Run_Test {
 protected:
  Listing_Test() : Model_Run_Test("rvs_listing_") {}
  void Points(int npts, float x0 = 10.0f, float step = 0.05f) {
    Start_Small_Run(300);
    Pattern_Readers()(1).NPTS = npts;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    for (int i = 1; i <= npts; ++i) {
      pa.TXV(i, 1) = x0 + step * static_cast<float>(i - 1);
      pa.Y(i, 1) = static_cast<float>(100 + i);
      pa.YC(i, 1) = static_cast<float>(99 + i);
      pa.VAR(i, 1) = static_cast<float>(100 + i);
    }
  }
  // Repeats the float arithmetic of Points so both sides round alike; one group is 1 + 7 + 3 x 8 =
  // 32 characters, the width of one heading column.
  static std::string Group(int i, float x0 = 10.0f, float step = 0.05f) {
    return fortio::Format("(1X,F7.3,3F8.0)", x0 + step * static_cast<float>(i - 1), static_cast<float>(100 + i),
                          static_cast<float>(99 + i), static_cast<float>(100 + i));
  }
};

const std::string Heading = "1 " + std::string("2THETA   YOBS    YCALC VARIANCE ") + "2THETA   YOBS    YCALC VARIANCE " +
                            "2THETA   YOBS    YCALC VARIANCE " + "2THETA   YOBS    YCALC VARIANCE ";

// Pages of 240 points: the layouts of 50, 70, 120, 240 and 300 points.
TEST_F(Listing_Test, PagesOfFourColumns) {
  struct Case {
    int npts;
    std::size_t lines;
    std::vector<std::pair<std::size_t, std::vector<int>>> rows;   // line index and its points
  };
  // Points run down columns of 60, so with 70 points number 70 is row 10 of column 2, at index 2 +
  // 9 = 11. Short columns still leave 62 lines.
  const Case cases[] = {
      {50, 62, {{2, {1}}, {51, {50}}, {52, {}}, {61, {}}}},
      {70, 62, {{2, {1, 61}}, {11, {10, 70}}, {12, {11}}, {61, {60}}}},
      {120, 62, {{2, {1, 61}}, {61, {60, 120}}}},
      {240, 62, {{1, {1, 61, 121, 181}}, {60, {60, 120, 180, 240}}, {61, {}}}},
      {300, 124, {{1, {1, 61, 121, 181}}, {61, {}}, {62, {}}, {64, {241}}, {123, {300}}}},
  };
  for (const Case& c : cases) {
    Points(c.npts);
    const auto l = Pattern_Listing_Lines(1);
    ASSERT_EQ(l.size(), c.lines) << c.npts;
    // A page of 240 points has its heading first and a blank line last; a shorter page has the
    // blank first, which moves its rows down by one.
    EXPECT_EQ(l[c.npts >= 240 ? 0 : 1], Heading) << c.npts;
    for (const auto& [at, points] : c.rows) {
      std::string want;
      for (int i : points) want += Group(i);
      EXPECT_EQ(l[at], want) << c.npts << " line " << at;
    }
  }
}

TEST_F(Listing_Test, TimeOfFlightAndEnergy) {
  // Floats hold whole numbers of this size exactly, so the second x is exactly 1000000.
  Points(2, 999999.0f, 1.0f);
  pcr::Pat(1).Uni = 1;
  auto l = Pattern_Listing_Lines(1);
  EXPECT_EQ(l[1].substr(0, 40), "1 T.O.F.   YOBS    YCALC VARIANCE T.O.F.");
  EXPECT_EQ(l[2].substr(0, 8), " 999999.");
  EXPECT_EQ(l[3].substr(0, 8), " *******");   // 1000000 does not fit F7.0
  pcr::Pat(1).Uni = 2;
  l = Pattern_Listing_Lines(1);
  EXPECT_EQ(l[1].substr(0, 8), "1 Energy");
  Write_Pattern_Listing(1);
}

}  // namespace
}  // namespace rivano
