// Fetchor: numors grouped into output files and the names of the files.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/fetchor/fetchor_output.h"

namespace {

TEST(Grouping, AddingModes) {
  fetchor::Retrieval_Settings s;
  std::vector<int> numbers(12);
  for (int i = 0; i < 12; ++i) numbers[i] = 100 + i;
  std::vector<float> t(12, 300.0f);
  std::ostringstream log;
  // No add: one file a numor.
  auto g = fetchor::Group_Numors(s, numbers, t, log);
  EXPECT_EQ(g.files, 12);
  EXPECT_EQ(g.group[11], 12);
  // Blocks of 5: two files, numors 11 and 12 in none.
  s.add = true;
  s.numors_per_file = 5;
  g = fetchor::Group_Numors(s, numbers, t, log);
  EXPECT_EQ(g.files, 2);
  EXPECT_EQ(g.group[4], 1);
  EXPECT_EQ(g.group[5], 2);
  EXPECT_EQ(g.group[10], 0);
  EXPECT_NE(log.str().find(" => Number of files to be created by adding:      5 numors at a time:     2\n"),
            std::string::npos) << log.str();
  // All in one.
  s.numors_per_file = 0;
  g = fetchor::Group_Numors(s, numbers, t, log);
  EXPECT_EQ(g.files, 1);
  EXPECT_NE(log.str().find(" => All Numors have been added in a single file\n"), std::string::npos);
  // Temperature windows: 10.0 and 10.4 in the first, the window at 11.0 empty, 12.0 the
  // second; 10.5 lies on a boundary and falls into none.
  s.dT = 0.5f;
  std::ostringstream tlog;
  g = fetchor::Group_Numors(s, {1, 2, 3}, {10.0f, 10.4f, 12.0f}, tlog);
  EXPECT_EQ(g.files, 2);
  EXPECT_EQ(g.group, (std::vector<int>{1, 1, 2}));
  EXPECT_TRUE(g.all_selected);
  EXPECT_NE(tlog.str().find("\n => Adding numors by dT range:   0.5000 K\n"), std::string::npos);
  EXPECT_NE(tlog.str().find("      Numor: 000003  Interval:     2 Temperature(K):   12.000\n"), std::string::npos)
      << tlog.str();
  g = fetchor::Group_Numors(s, {1, 2}, {10.0f, 10.5f}, tlog);
  EXPECT_FALSE(g.all_selected);
  EXPECT_EQ(g.group[1], 0);
}

TEST(Names, CodeNumorLabelDetectorAndFormat) {
  fetchor::Retrieval_Settings s;
  s.code = "ymn2";
  fetchor::Numor_Groups one;
  one.group = {1};
  one.files = 1;
  std::string previous;
  const std::vector<int> n = {123456};
  const std::vector<float> t = {300.0f};
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_123456.xys");
  s.add = true;
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_0001.xys");
  s.add = false;
  s.temperature_label = true;
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_123456_300p0K.xys");
  // The same name twice in a command gets a "p".
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_123456_300p0Kp.xys");
  previous.clear();
  s.detector = 7;
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_123456_300p0K_Det_007.xys");
  s.temperature_label = false;
  s.detector = 0;
  s.format_given = true;
  s.format = 0;
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_123456.dat");
  s.format = 3;
  EXPECT_EQ(fetchor::Output_Name(s, 1, n, t, one, previous), "ymn2_123456");
}

}  // namespace
