/*
 * Writes the MEM data and preference files, reads them back and compares chosen lines by their
 * position. The data writer returns a unit that is still open, so the caller appends the
 * reflections and closes it before reading.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/reflections/mem_exports.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

class Mem_Files : public units_test::Temp_Dir_Test {
 protected:
  Mem_Files() : Temp_Dir_Test("rvs_mem_") {}
  std::vector<std::string> Lines(const std::string& file) { return reflections_test::File_Lines(file); }
};

TEST_F(Mem_Files, DataFileHead) {
  Mem_Setup s;
  s.Code = "si  ";
  s.Title = "COMM   Silicon at 10 K   ";
  s.Cell = {5.431f, 5.431f, 3.96f, 90, 90, 90};
  s.Space_Group_Number = 227;
  s.Reflection_Count = 42;
  const int u = Write_Mem_Data_File(s);
  ASSERT_GT(u, 0);
  units::Write_Record(u, "   1   1   1  1.0  0.0  0.1");
  units::Close(u);
  const auto l = Lines("si_dys.mem");
  // 17 lines of head and the one record appended above.
  ASSERT_EQ(l.size(), 18u);
  EXPECT_EQ(l[1], "   Silicon at 10 K");
  EXPECT_EQ(l[3], "   5.43100   5.43100   3.96000  90.00000  90.00000  90.00000");
  // The last three counts follow the cell edges: 5.431 / 216 and 3.96 / 160 are both about 0.025.
  // The 2 is the origin choice of group 227, where 225 has 1.
  EXPECT_EQ(l[10], "  227    2  216  216  160");
  EXPECT_EQ(l[15], "     42");
  EXPECT_EQ(l[16], "#  h   k   l      Fo(R)          Fo(I)        sigma(F)");
  EXPECT_EQ(Mem_Origin_Choice(225), 1);
  // A title without the marker is written whole.
  s.Title = "Plain title  ";
  units::Close(Write_Mem_Data_File(s));
  EXPECT_EQ(Lines("si_dys.mem")[1], "Plain title");
}

TEST_F(Mem_Files, PreferenceFile) {
  Mem_Setup s;
  s.Code = "si";
  s.Job = -1;
  ASSERT_TRUE(Write_Mem_Preferences(s));
  const auto l = Lines("si_dys.prf");
  ASSERT_EQ(l.size(), 75u);
  EXPECT_EQ(l[0], "$PREFERENCES");
  EXPECT_EQ(l[1], " ");
  EXPECT_EQ(l[3], "si_dys.mem");
  EXPECT_EQ(l[7], "si_dys_eps.raw");
  EXPECT_EQ(l[14], " 1");   // neutron data of Job -1
  EXPECT_EQ(l[30], "");
  EXPECT_EQ(l[43], "   0.050");
  EXPECT_EQ(l[62], " 800");
  EXPECT_EQ(l[69], "  1  1  1  1  1  1  1  1");
  EXPECT_EQ(l[74], " 0");
}

}  // namespace
}  // namespace rivano
