// The engine walks a pattern upwards in abscissa. A pattern given from its high end (a
// negative step, X,Y lines from the top) is read as the same pattern in increasing order;
// abscissae that go back somewhere and forward elsewhere are refused, naming the point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

// X,Y,sigma lines of the points (x, y), y's sigma its square root's stand-in 1.
std::string Xy_File(const std::vector<float>& xs, const std::string& inter = "INTER 1.0 1.0 0 0.0") {
  std::string t = "XYDATA\n" + inter + "\nheading\na\nb\nc\n";
  for (std::size_t i = 0; i < xs.size(); ++i)
    t += fortio::Format("(F10.4,F10.1,F8.2)", xs[i], 100.0f + static_cast<float>(i), 1.0f) + "\n";
  return t;
}

std::vector<float> Ramp(float first, float step, int count) {
  std::vector<float> v;
  for (int i = 0; i < count; ++i) v.push_back(first + step * static_cast<float>(i));
  return v;
}

TEST_F(Patterns_Test, PatternsGivenFromTheTopAreReadInIncreasingOrder) {
  std::vector<float> down = Ramp(20.0f, -0.5f, 21);
  std::vector<float> back = Ramp(10.0f, 0.5f, 21);
  std::swap(back[8], back[12]);
  std::vector<float> repeat = Ramp(10.0f, 0.5f, 21);
  repeat.insert(repeat.begin() + 10, repeat[7]);
  struct Case {
    const char* name;
    int ins;
    std::string file;
    const char* box;          // empty: read
    float first, last, step;  // of the pattern read
    float y_first;            // the count at its first point
  } cases[] = {
      {"free format, upwards", 0, "10.0 0.5 20.0\n" + Free_Values(21, 100.0f, 1.0f), "", 10.0f, 20.0f, 0.5f, 100.0f},
      {"free format, downwards", 0, "20.0 -0.5 10.0\n" + Free_Values(21, 100.0f, 1.0f), "", 10.0f, 20.0f, 0.5f, 120.0f},
      {"X,Y, upwards", 10, Xy_File(Ramp(10.0f, 0.5f, 21)), "", 10.0f, 20.0f, 0.5f, 100.0f},
      {"X,Y, downwards", 10, Xy_File(down), "", 10.0f, 20.0f, 0.5f, 120.0f},
      {"X,Y, downwards, interpolated", 10, Xy_File(down, "INTER 1.0 1.0 1 0.25"), "", 10.0f, 20.0f, 0.25f, 120.0f},
      {"X,Y, equal neighbours", 10, Xy_File({10.0f, 10.5f, 10.5f, 11.0f}), "", 10.0f, 11.0f, 1.0f / 3.0f, 100.0f},
      {"X,Y, two points exchanged", 10, Xy_File(back),
       "Error on Intensity file, check your instr parameter!", 0, 0, 0, 0},
      {"X,Y, a stretch repeated", 10, Xy_File(repeat),
       "Error on Intensity file, check your instr parameter!", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    One_File(c.ins, c.file);
    EXPECT_EQ(Read(), c.box);
    if (*c.box != '\0') {
      bool named = false;
      for (const std::string& l : sink_.lines)
        named = named || l.find("do not run in one direction: point ") != std::string::npos;
      EXPECT_TRUE(named);
      continue;
    }
    EXPECT_FLOAT_EQ(P().THMIN, c.first);
    EXPECT_FLOAT_EQ(P().THMAX, c.last);
    EXPECT_NEAR(P().STEP, c.step, 1e-5f);
    EXPECT_FLOAT_EQ(TXV(1), c.first);
    // An interpolated pattern keeps the abscissae as read (21 of them) in TXV.
    const int read_points = c.step == 0.25f ? 21 : P().NPTS;
    EXPECT_FLOAT_EQ(TXV(read_points), c.last);
    EXPECT_NEAR(Y(1), c.y_first, 1e-3f);
    EXPECT_NEAR(VAR(1), c.ins == 0 ? c.y_first : 1.0f, 1e-3f);
    for (int i = 2; i <= read_points; ++i) ASSERT_GE(TXV(i), TXV(i - 1)) << i;
    const bool reversed = c.y_first != 100.0f;
    EXPECT_EQ(Listing().find("run downwards") != std::string::npos, reversed);
  }
}

}  // namespace
}  // namespace patterns_test
