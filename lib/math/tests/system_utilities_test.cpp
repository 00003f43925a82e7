// Date and time stamp and directory test.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/math/system_utilities.h"
#include "platform/os/os.h"
#include "platform/units/units.h"

using namespace gemlat;

namespace {

// Installs one fixed instant before each test, so the expected stamps can be compared as exact
// text; TearDown swaps in an empty function afterwards, so the fixed clock does not stay
// installed.
struct Clock_Fixture : ::testing::Test {
  void SetUp() override {
    osys::Set_Clock([] { return osys::Date_Time{2026, 3, 7, 9, 5, 4, 21}; });
  }
  void TearDown() override { osys::Set_Clock({}); }
};

TEST_F(Clock_Fixture, TextOnly) {
  std::string t80(80, 'x');
  Write_Date_Time(std::nullopt, &t80);
  // The stamp takes 40 characters, with single digits zero-padded (7 gives 07, 21 ms gives 021);
  // the other 40 must be blanks, with no x left over.
  EXPECT_EQ(t80, "#   Date: 07/03/2026  Time: 09:05:04.021" + std::string(40, ' '));
  // Twenty characters end right after the year: 4 for the prefix, 6 for "Date: " and 10 for the
  // date.
  std::string t20(20, 'x');
  Write_Date_Time(std::nullopt, &t20);
  EXPECT_EQ(t20, "#   Date: 07/03/2026");
}

TEST_F(Clock_Fixture, UnitOnly) {
  std::vector<std::string> out;
  units::Set_Output_Sink(units::STDOUT_UNIT, [&](std::string_view t, bool) { out.emplace_back(t); });
  Write_Date_Time(units::STDOUT_UNIT);
  Write_Date_Time();   // neither: nothing
  // The sink captures the local vector by reference, so it is removed before that vector goes
  // away.
  units::Set_Output_Sink(units::STDOUT_UNIT, {});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], " => Date: 07/03/2026  Time: 09:05:04.021");
  EXPECT_EQ(out[1].size(), 40u);
}

TEST(Directory, Exists) {
  const auto dir = std::filesystem::temp_directory_path() / "rvs_math_dir_test";
  std::filesystem::create_directories(dir);
  const std::string d = dir.string();
  EXPECT_TRUE(Check_Directory_Exists(d));
  EXPECT_TRUE(Check_Directory_Exists(d + "/"));
  EXPECT_TRUE(Check_Directory_Exists(d + "   "));
  EXPECT_FALSE(Check_Directory_Exists("    "));
  EXPECT_FALSE(Check_Directory_Exists(""));
  EXPECT_FALSE(Check_Directory_Exists(d + "/no_such_folder"));
  // a backslash is an ordinary character of a name here, not a separator
  EXPECT_FALSE(Check_Directory_Exists(d + "\\"));
  std::filesystem::remove_all(dir);
}

}  // namespace
