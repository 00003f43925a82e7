// The value(deviation) texts of the summary against the rule computed by
// scripts/make-value-deviation-table in single precision: deviations from 0.0001 to 1e4 in
// every layout of the summary, each with all its digits (a deviation of 1 or more of a B was
// written (999), the cap of the report, and one too long for its columns as asterisks).
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "refine/lsq/report_common.h"

namespace {

TEST(Value_With_Deviation, MatchesTheReferenceTable) {
  std::ifstream in(std::string(RVS_SOURCE_DIR) + "/refine/lsq/tests/data/value_deviation_table.txt");
  ASSERT_TRUE(in) << "table missing";
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t bar = line.find('|');
    ASSERT_NE(bar, std::string::npos) << line;
    std::istringstream fields(line.substr(0, bar));
    double value = 0, deviation = 0;
    int w = 0, d = 0, columns = 0;
    ASSERT_TRUE(fields >> value >> deviation >> w >> d >> columns) << line;
    EXPECT_EQ(rivano::Value_With_Deviation(static_cast<float>(value), static_cast<float>(deviation), w, d, columns),
              line.substr(bar + 1))
        << line;
    ++rows;
  }
  EXPECT_GT(rows, 700);
}

// What the table cannot hold: a deviation that is no number.
TEST(Value_With_Deviation, DeviationThatIsNoNumber) {
  EXPECT_EQ(rivano::Value_With_Deviation(1.5f, std::numeric_limits<float>::quiet_NaN(), 6, 3, 3), " 1.500(NaN)");
}

}  // namespace
