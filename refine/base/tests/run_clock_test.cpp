#include "refine/base/run_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace rivano {
namespace {

// The digit-by-digit texts against the formatted writes, over the values at the edges of
// every field and past them (negative, one digit too many), where the writes star a field.
TEST(Run_Clock, Date_Time_Texts_Match_The_Formatted_Writes) {
  const std::array<int, 8> cases[] = {
      {2026, 12, 29, 60, 12, 40, 5, 7},   {0, 0, 0, 0, 0, 0, 0, 0},        {9999, 99, 99, -720, 99, 99, 99, 999},
      {1, 1, 1, 0, 1, 1, 1, 1},           {10000, 1, 1, 0, 0, 0, 0, 0},    {2026, 100, 1, 0, 0, 0, 0, 0},
      {2026, 1, 100, 0, 0, 0, 0, 0},      {2026, 1, 1, 0, 100, 0, 0, 0},   {2026, 1, 1, 0, 0, 100, 0, 0},
      {2026, 1, 1, 0, 0, 0, 100, 0},      {2026, 1, 1, 0, 0, 0, 0, 1000},  {-1, 1, 1, 0, 0, 0, 0, 0},
      {2026, -1, 1, 0, 0, 0, 0, 0},       {2026, 1, 1, 0, -5, 0, 0, 0},    {2026, 1, 1, 0, 0, 0, 0, -1},
      {2147483647, 1, 1, 0, 0, 0, 0, 0},  {-2147483647 - 1, 1, 1, 0, 0, 0, 0, 0},
  };
  for (const auto& v : cases) {
    std::string d1, t1, x1, d2, t2, x2;
    Date_Time_Texts(v, d1, t1, x1);
    Date_Time_Texts_Formatted(v, d2, t2, x2);
    const std::string at = std::to_string(v[0]) + "/" + std::to_string(v[1]) + "/" + std::to_string(v[2]) + " " +
                           std::to_string(v[4]) + ":" + std::to_string(v[5]) + ":" + std::to_string(v[6]) + "." +
                           std::to_string(v[7]);
    EXPECT_EQ(d1, d2) << at;
    EXPECT_EQ(t1, t2) << at;
    EXPECT_EQ(x1, x2) << at;
    EXPECT_EQ(x1.size(), 70u) << at;
  }
  std::string d, t, x;
  Date_Time_Texts({2026, 3, 4, 0, 5, 6, 7, 8}, d, t, x);
  EXPECT_EQ(d, "20260304  ");
  EXPECT_EQ(t, "050607.008");
  EXPECT_EQ(x, std::string("    Date: 04/03/2026  Time: 05:06:07.008").append(30, ' '));
}

// The texts of a clock reading agree with the values it leaves behind.
TEST(Run_Clock, Get_Date_Time_Text_Writes_The_Values_Read) {
  std::string d, t;
  Get_Date_Time_Text(d, t);
  std::string d2, t2, x2;
  Date_Time_Texts_Formatted(Date_Time_Values, d2, t2, x2);
  EXPECT_EQ(d, d2);
  EXPECT_EQ(t, t2);
  EXPECT_EQ(Date_Time_Text, x2);
}

}  // namespace
}  // namespace rivano
