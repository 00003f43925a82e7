#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/numerical_profile.h"
#include "refine/pcr/run_files.h"

namespace rivano {
namespace {

struct Stopped {};

class Numerical_Profile_Test : public units_test::Temp_Dir_Test {
 protected:
  Numerical_Profile_Test() : Temp_Dir_Test("rvs_shp_") {}
  Capture_Sink screen;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Reset_Numerical_Profile();
    Reset_Run_Files();
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  }
  void TearDown() override {
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    units::Close(24);
    Reset_Numerical_Profile();
    units_test::Temp_Dir_Test::TearDown();
  }
  // A table of np points and nc columns; the point values spread over two lines.
  static void Shape_File(int np, int nc) {
    std::ofstream f("global.shp");
    f << "numerical shape of our own\n" << np << " " << nc << "\n";
    for (int c = 1; c <= nc; ++c) f << " " << 0.1 * c;
    f << "\n";
    for (int d = 1; d <= np; ++d) {
      f << -1.0 + 0.01 * d;
      for (int c = 1; c <= nc; ++c) f << " " << d + c << (c == nc / 2 ? "\n" : "") << " " << -(d + c);
      f << "\n";
    }
  }
};

// A new run starts from an empty table whatever the last one left, down to its last value.
TEST_F(Numerical_Profile_Test, ResetEmptiesATableThatWasRead) {
  Numerical_Profile_Table& t = Numerical_Profile();
  for (float* last : {&t.Column.back(), &t.X.back(), &t.Value.back().back()[1]}) {
    *last = -0.0f;   // a single sign bit left at the very end
    Reset_Numerical_Profile();
    EXPECT_FALSE(std::signbit(*last));
  }
  t.Read = true;
  t.NP = 3;
  t.NC = 2;
  t.Value[1][1][0] = 7.0f;
  Reset_Numerical_Profile();
  EXPECT_FALSE(t.Read);
  EXPECT_EQ(t.NP, 0);
  EXPECT_EQ(t.NC, 0);
  EXPECT_EQ(t.Value[1][1][0], 0.0f);
}

TEST_F(Numerical_Profile_Test, ReadOnceWithinTheLimits) {
  Shape_File(150, 3);
  Read_Numerical_Profile(1);
  const auto& t = Numerical_Profile();
  ASSERT_TRUE(t.Read);
  EXPECT_EQ(t.NP, 150);
  EXPECT_EQ(t.NC, 3);
  EXPECT_FLOAT_EQ(t.Column[2], 0.3f);
  EXPECT_FLOAT_EQ(t.X[149], 0.5f);
  EXPECT_FLOAT_EQ(t.Value[149][2][0], 153.0f);
  EXPECT_FLOAT_EQ(t.Value[149][2][1], -153.0f);
  EXPECT_FALSE(units::Inquire_Unit(24).opened);

  // A second pattern with Npr 8 does not open the file again.
  std::filesystem::remove("global.shp");
  EXPECT_NO_THROW(Read_Numerical_Profile(2));
  EXPECT_EQ(Numerical_Profile().NP, 150);
}

TEST_F(Numerical_Profile_Test, BadFilesStop) {
  struct Case {
    std::string text;   // empty: no file
    std::string message;
  };
  std::ostringstream big;
  const Case cases[] = {
      {"", "Error opening"},
      {"t\n151 1\n0.5\n", "Too many points in numerical profile!"},
      {"t\n2 26\n", "at most 25 columns"},
      {"t\n2 1\n0.5\n0.1 1 2\n0.2 1\n", "Error reading point   2"},
      {"t\n2.5 1\n", "Error reading the numerical profile file"},
      {"t\n", "Error reading the numerical profile file"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("global.shp");
    if (!c.text.empty()) std::ofstream("global.shp") << c.text;
    screen.boxes.clear();
    EXPECT_THROW(Read_Numerical_Profile(1), Stopped) << c.message;
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].find(c.message), std::string::npos) << screen.boxes[0];
    EXPECT_FALSE(Numerical_Profile().Read);
    EXPECT_FALSE(units::Inquire_Unit(24).opened);
  }
}

// The head and the points are list-directed reads: commas and repeat counts read as blanks
// and values do, a number more on a last line is told, and a value that a null, a slash or
// the end of the file leaves without one stops the run naming the line and the value.
TEST_F(Numerical_Profile_Test, ListFormsAndValuesWithoutOne) {
  std::ofstream("global.shp") << "t\n2,1\n0.5\n-1.0 2*0.1\n1.0,0.1\n0.1 7\n";
  EXPECT_NO_THROW(Read_Numerical_Profile(1));
  const Numerical_Profile_Table& t = Numerical_Profile();
  ASSERT_TRUE(t.Read);
  EXPECT_EQ(t.NP, 2);
  EXPECT_FLOAT_EQ(t.Column[0], 0.5f);
  EXPECT_FLOAT_EQ(t.Value[0][0][1], 0.1f);
  EXPECT_FLOAT_EQ(t.X[1], 1.0f);
  ASSERT_EQ(screen.lines.size(), 1u);
  EXPECT_NE(screen.lines[0].find("line 6 of global.shp"), std::string::npos) << screen.lines[0];
  const struct {
    std::string text, says;
  } cases[] = {
      {"t\n2,,0.5\n", " => line 2 of global.shp: value 2 is a null (the number of points and of columns)"},
      {"t\n2 1 /\n", " => line 2 of global.shp: a slash ends the values before value 3 (the head: the numbers of points and "
                      "columns and a value for each column)"},
      {"t\n2 1\n0.5\n-1.0 0.1 /\n", " => line 4 of global.shp: a slash ends the values before value 3 (point 1)"},
      {"t\n2 1\n0.5\n-1.0 0.1 0.1\n1.0 1*\n", " => line 5 of global.shp: value 2 is a null (point 2)"},
      // The file ending: where, and the value it ends before (not that the last line holds
      // fewer values than a point, when it holds more).
      {"t\n2 1\n0.5\n-1.0 0.1 0.1\n1.0\n", " => the file global.shp ends after its line 5: it ends before value 2 (point 2)"},
      {"t\n2 1\n0.5\n-1.0 0.1 0.1 1.0 0.1 0.1\n",
       " => the file global.shp ends after its line 4: it ends before value 1 (point 2)"},
      {"t\n", " => the file global.shp ends after its line 1: it ends before value 1 (the number of points and of columns)"},
      {"", " => the file global.shp is empty (the title, the number of points and of columns)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reset_Numerical_Profile();
    std::ofstream("global.shp") << c.text;
    screen.lines.clear();
    EXPECT_THROW(Read_Numerical_Profile(1), Stopped);
    EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(), c.says), screen.lines.end())
        << ::testing::PrintToString(screen.lines);
    EXPECT_FALSE(Numerical_Profile().Read);
    EXPECT_FALSE(units::Inquire_Unit(24).opened);
  }
}

}  // namespace
}  // namespace rivano
