// The instrument formats 0 to 8 and 11: the points a file holds are the points. A count its
// header (or its format) gives that disagrees with them, one value more or one fewer, is
// refused naming the file and both numbers; a count far beyond the arrays is refused
// before anything is sized from it; what may follow the data (a further bank, the next
// pattern of the file, the closing line of a run file) is kept.
#include <gtest/gtest.h>

#include <algorithm>

#include "patterns_test_support.h"
#include "platform/text/fixed_text.h"

namespace patterns_test {
namespace {

using fortio::Format;

const char* const Intensity_Error = "Error on Intensity file, check your instr parameter!";

// count values v1 v2 ... written with fmt, per_line a line.
std::string Fixed_Values(int count, const char* fmt, int per_line, float first = 100.0f) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += Format(fmt, first + static_cast<float>(i));
    if (i % per_line == per_line - 1 || i == count - 1) out += "\n";
  }
  return out;
}

// count pairs written with fmt (an integer, then a real), per_line a line.
std::string Fixed_Pairs(int count, const char* fmt, int per_line, int divisor = 1) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += Format(fmt, divisor, 100.0f + static_cast<float>(i));
    if (i % per_line == per_line - 1 || i == count - 1) out += "\n";
  }
  return out;
}

// The range line of count points from 10.0 in steps of 0.5.
std::string Range(int count) { return "10.0 0.5 " + Format("(F8.2)", 10.0f + 0.5f * static_cast<float>(count - 1)) + "\n"; }

// A file of each format whose header gives `count` points and whose data hold `points`.
std::string Free_File(int count, int points) { return Range(count) + Free_Values(points, 1.0f, 1.0f); }
std::string Two_Axis_File(int count, int points) { return Range(count) + Fixed_Pairs(points, "(I2,F6.0)", 10); }
std::string Old_R7B_File(int last_line_values) {
  std::string t = "12-JAN-86\nNi powder\n  3  4711\nline three\nline four\n";
  for (int l = 1; l <= 40; ++l) {
    t += l == 1 ? "  5.000" : " 99.999";
    for (int j = 1; j <= (l == 40 ? last_line_values : 10); ++j) t += Format("(F6.0)", static_cast<float>(j));
    t += "\n";
  }
  return t;
}
std::string Run_File(int count, int points) {
  std::string t = "    3\n";
  t += " " + ftext::Fixed("R7B corundum", 18) + ftext::Fixed("12-MAR-86", 10) + "scan\n";
  t += "  4  8123\n";
  t += Format("(F13.3,F9.3,1X,10(F8.3,1X))", 1.5f, 2.5f, 10.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 0.1f, 11.0f, 12.0f,
              295.5f) + "\n";
  t += Format("(I4,A)", count, " second title") + "\n";
  return t + Fixed_Pairs(points, "(I2,F8.0)", 10) + "         7\n";
}
std::string Blocked_File(int count, int y_points, int s_points, int more_on_last_y = 0) {
  std::string t = Range(count);
  const int blocks = (std::max(y_points, s_points) + 9) / 10;
  for (int b = 0; b < blocks; ++b) {
    for (int j = b * 10; j < std::min(y_points, b * 10 + 10); ++j) t += Format("(F8.0)", 100.0f + j);
    if (b + 1 == blocks) t += Fixed_Values(more_on_last_y, "(F8.0)", 100).substr(0, 8 * more_on_last_y);
    t += "\n";
    for (int j = b * 10; j < std::min(s_points, b * 10 + 10); ++j) t += Format("(I8)", 100);
    t += "\n";
  }
  return t;
}
std::string Sigma_File(int count, int y_points, int s_points) {
  // The count of its parameter line, and a range line of its own.
  return "a\nb\nc\n" + std::to_string(count) + " 150 149.5 " + (s_points ? "1" : "0") + " 0 0\n" + Range(25) +
         Free_Values(y_points, 10.0f, 1.0f) + (s_points ? Free_Values(s_points, 2.0f, 0.0f) : "");
}
std::string Triplet_File(int count, int points) {
  std::string t = Format("(I5,A)", count, " 300.0 R52L triplets") + "\n";
  for (int i = 0; i < points; ++i) {
    t += Format("(F7.2,1X,F8.1,1X,F5.1)", 10.0f + 0.05f * static_cast<float>(i), 200.0f, 10.0f);
    if (i % 5 == 4 || i == points - 1) t += "\n";
  }
  return t;
}
std::string Dmc_File(int count, int y_points, int s_points) {
  // DMC counts its points with a bias of 1.005: the range of count points.
  return "DMC run\nsecond line\n" + Range(count) + Fixed_Values(y_points, "(F8.0)", 10) +
         Fixed_Values(s_points, "(F8.0)", 10, 5.0f);
}
std::string Time_File(int count, int points) {
  std::string t = "run TSAMP 4.2\nl2\nl3\nl4\n" + Range(count);
  for (int i = 0; i < points; ++i) {
    t += Format("(F6.0,F10.0)", 2.0f, 100.0f + static_cast<float>(i));
    if (i % 5 == 4 || i == points - 1) t += "\n";
  }
  return t;
}

struct Count_Case {
  const char* name;
  int ins;
  std::string text;
  int npts;              // the points read when the file is accepted (0: refused)
  const char* screen;    // the line naming the file and both counts, when refused
};

TEST_F(Patterns_Test, CountsThatDisagreeWithThePointsAreRefused) {
  const char* big = "1.0 1.0 50000000.0\n1 2 3\n";   // 50000000 points
  const std::vector<Count_Case> cases = {
      {"free format", 0, Free_File(25, 25), 25, nullptr},
      {"free format, one intensity more on its last line", 0, Free_File(25, 26), 0,
       "holds 26 intensities, but its header gives 25 points"},
      {"free format, one intensity more on a line of its own", 0, Free_File(20, 20) + "   7\n", 0,
       "holds 21 intensities, but its header gives 20 points"},
      {"free format, one intensity fewer", 0, Free_File(25, 24), 0,
       "holds 24 intensities, but its header gives 25 points"},
      {"free format, a repeat count", 0, Range(3) + "1 2*0\n", 3, nullptr},
      {"free format, a repeat count past the points", 0, Range(3) + "1 2 3*0\n", 0,
       "holds 5 intensities, but its header gives 3 points"},
      {"free format, nulls after the last intensity", 0, Range(3) + "1 2 3 2*\n", 3, nullptr},
      {"free format, nulls then an intensity past the points", 0, Range(3) + "1 2 3 2* 4\n", 0,
       "holds 6 intensities, but its header gives 3 points"},
      {"free format, a decimal comma", 0, Range(3) + "1 2,5\n3\n", 0,
       "holds 4 intensities, but its header gives 3 points (line 2 holds a comma between digits: is a decimal comma "
       "meant?)"},
      {"free format, a closing comment and blank lines", 0, Free_File(25, 25) + "\n! end of scan\n\n", 25, nullptr},
      {"free format, a count of 50000000", 0, big, 0, nullptr},
      {"free format BANK, a count of 50000000", 0, "BANK 1 50000000" + std::string(31, ' ') + " 10.0 0.5\n1 2\n", 0,
       nullptr},
      {"free format BANK with a further bank", 0,
       "BANK 1 3" + std::string(38, ' ') + " 10.0 0.5\n1 2 3\nBANK 2 2" + std::string(38, ' ') + " 20.0 0.5\n4 5\n", 3,
       nullptr},
      {"free format BANK, one intensity more", 0, "BANK 1 3" + std::string(38, ' ') + " 10.0 0.5\n1 2 3 4\n", 0,
       "holds 4 intensities, but its BANK line gives 3 points"},

      {"two-axis counts", 1, Two_Axis_File(25, 25), 25, nullptr},
      {"two-axis counts, one pair more", 1, Two_Axis_File(25, 26), 0, "holds 26 points, but its header gives 25 points"},
      {"two-axis counts, one pair more after a full line", 1, Two_Axis_File(20, 21), 0,
       "holds 21 points, but its header gives 20 points"},
      {"two-axis counts, one pair fewer", 1, Two_Axis_File(25, 24), 0, "holds 24 points, but its header gives 25 points"},
      {"two-axis counts, a count of 50000000", 1, big, 0, nullptr},

      {"old R7B", 2, Old_R7B_File(10), 400, nullptr},
      {"old R7B, one intensity more", 2, Old_R7B_File(11), 0, "holds 401 intensities, but the format has 400 points"},
      {"old R7B, one intensity fewer", 2, Old_R7B_File(9), 0, "holds 399 intensities, but the format has 400 points"},
      {"old R7B, a line after its forty", 2, Old_R7B_File(10) + " 99.999  1.   2.\n", 0,
       "holds 402 intensities, but the format has 400 points"},

      {"run file", 3, Run_File(25, 25), 25, nullptr},
      {"run file, one pair more", 3, Run_File(25, 26), 0, "holds 26 points, but its header gives 25 points"},
      {"run file, one line of pairs more", 3, Run_File(20, 21), 0, "holds 21 points, but its header gives 20 points"},
      {"run file, one pair fewer", 3, Run_File(25, 24), 0, "holds 24 points, but its header gives 25 points"},
      {"run file, a count of 9999", 3, Run_File(9999, 3), 0, nullptr},

      {"blocked sigmas", 4, Blocked_File(25, 25, 25), 25, nullptr},
      // the format pads its last block to ten values, and adds a block to whole blocks
      {"blocked sigmas, the last block padded", 4, Blocked_File(25, 30, 30), 25, nullptr},
      {"blocked sigmas, whole blocks and the one added", 4, Blocked_File(20, 30, 30), 20, nullptr},
      {"blocked sigmas, eleven intensities on the last line", 4, Blocked_File(25, 25, 25, 6), 0,
       "holds 31 intensities, but its header gives 25 points"},
      {"blocked sigmas, one deviation fewer", 4, Blocked_File(25, 25, 24), 0,
       "holds 24 standard deviations, but its header gives 25 points"},
      {"blocked sigmas, a block past the last", 4, Blocked_File(25, 40, 40), 0,
       "holds 45 values, but its header gives 25 points"},
      {"blocked sigmas, a block past the one added", 4, Blocked_File(20, 40, 40), 0,
       "holds 40 values, but its header gives 20 points"},
      {"blocked sigmas, a count of 50000000", 4, big, 0, nullptr},

      {"two-axis sigmas", 5, Sigma_File(25, 25, 25), 25, nullptr},
      {"two-axis sigmas, no deviations", 5, Sigma_File(25, 25, 0), 25, nullptr},
      {"two-axis sigmas, one intensity more", 5, Sigma_File(25, 26, 0), 0,
       "holds 26 intensities, but its header gives 25 points"},
      {"two-axis sigmas, one deviation more", 5, Sigma_File(25, 25, 26), 0,
       "holds 26 standard deviations, but its header gives 25 points"},
      {"two-axis sigmas, one deviation fewer", 5, Sigma_File(25, 25, 24), 0,
       "holds 24 standard deviations, but its header gives 25 points"},
      {"two-axis sigmas, a count of 50000000", 5, Sigma_File(50000000, 3, 0), 0, nullptr},

      {"triplets", 7, Triplet_File(12, 12), 12, nullptr},
      {"triplets, one more", 7, Triplet_File(12, 13), 0, "holds 13 triplets, but its header gives 12 points"},
      {"triplets, one more after a full line", 7, Triplet_File(10, 11), 0,
       "holds 11 triplets, but its header gives 10 points"},
      {"triplets, one fewer", 7, Triplet_File(12, 11), 0, "holds 11 triplets, but its header gives 12 points"},
      {"triplets, a count of 99999", 7, Triplet_File(99999, 3), 0, nullptr},

      {"DMC", 8, Dmc_File(25, 25, 25), 25, nullptr},
      {"DMC, one intensity more", 8, Dmc_File(25, 26, 25), 0, "holds 26 intensities, but its header gives 25 points"},
      {"DMC, one deviation more", 8, Dmc_File(25, 25, 26), 0,
       "holds 26 standard deviations, but its header gives 25 points"},
      {"DMC, one deviation fewer", 8, Dmc_File(25, 25, 24), 0,
       "holds 24 standard deviations, but its header gives 25 points"},
      {"DMC, a count of 50000000", 8, "t\nt\n" + std::string(big), 0, nullptr},

      {"variable time", 11, Time_File(12, 12), 12, nullptr},
      {"variable time, one pair more", 11, Time_File(12, 13), 0, "holds 13 points, but its header gives 12 points"},
      {"variable time, one pair fewer", 11, Time_File(12, 11), 0, "holds 11 points, but its header gives 12 points"},
      {"variable time, a count of 50000000", 11, "t\nl2\nl3\nl4\n" + std::string(big), 0, nullptr},
  };
  for (const Count_Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.boxes.clear();
    sink_.lines.clear();
    One_File(c.ins, c.text);
    const std::string box = Read();
    if (c.npts > 0) {
      ASSERT_EQ(box, "");
      EXPECT_EQ(P().NPTS, c.npts);
      continue;
    }
    if (!c.screen) {   // beyond the arrays: refused before anything is sized from the count
      EXPECT_EQ(box, "Too many points");
      continue;
    }
    EXPECT_EQ(box, Intensity_Error);
    const std::string want = " => The data file data.dat " + std::string(c.screen);
    EXPECT_TRUE(Said(sink_, want)) << "wanted: " << want << "\nlast screen line: " << (sink_.lines.empty() ? "" : sink_.lines.back());
  }
}

// A count whose square no real holds (1.0e38, beyond about 1.8e19) is refused when the
// pattern is read, naming the file and the point: it was taken, and the run stopped at cycle 1
// on a Chi2 that is no finite number, naming no file. A count below that reads.
TEST_F(Patterns_Test, CountsWhoseSquareNoRealHoldsAreRefused) {
  for (const char* count : {"1.0e38", "-2e19", "1.9e19"}) {
    SCOPED_TRACE(count);
    sink_.boxes.clear();
    sink_.lines.clear();
    One_File(0, Range(3) + "1 " + count + " 3\n");
    EXPECT_EQ(Read(), Intensity_Error);
    EXPECT_TRUE(Said(sink_, " => The data file data.dat: the intensity " +
                                ftext::Trimmed_Both(Format("(ES12.4)", std::strtof(count, nullptr))) +
                                " of point 2 (x = 10.5000) is too large: its square is beyond a 4-byte real"))
        << (sink_.lines.empty() ? "" : sink_.lines.back());
  }
  One_File(0, Range(3) + "1 1.8e19 3\n");
  EXPECT_EQ(Read(), "");
}

// The byte-order mark that begins a file is no character of its first line: the range line
// of the free format reads (it was refused naming line 2).
TEST_F(Patterns_Test, TheByteOrderMarkIsNoPartOfTheFirstLine) {
  One_File(0, "\xEF\xBB\xBF" + Range(3) + "1 2 3\n");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
}

// Values after the data are the next pattern's when it reads the same file, and lost
// otherwise: the summed-monitor format's end marker, a raw file's last segment and a
// two-axis file read by one pattern or by two.
TEST_F(Patterns_Test, WhatFollowsTheDataIsTheNextPatternsOrRefused) {
  const std::string h64 = "H64\n" + std::string(16, ' ') + "   0.050\n  12.000\n    1000    1000\n";
  const std::string marker = Fixed_Pairs(1, "(I2,F6.0)", 10, 0).replace(2, 6, Format("(F6.0)", -1000.0f));
  const std::string data = Fixed_Pairs(40, "(I2,F6.0)", 10);
  One_File(6, h64 + data + marker);
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 30);
  One_File(6, h64 + data + marker + "   1  10.\n");
  EXPECT_EQ(Read(), Intensity_Error);
  EXPECT_TRUE(Said(sink_, " => The data file data.dat holds values after its end marker, at line 10"));
  // a short data line would give zeros for points the file does not hold
  One_File(6, h64 + Fixed_Pairs(35, "(I2,F6.0)", 10) + Fixed_Pairs(10, "(I2,F6.0)", 10) + marker);
  EXPECT_EQ(Read(), Intensity_Error);

  // One point line more after the last segment of a raw file.
  const std::string raw = "OCT85  raw scan\n" + Format("(I8,F8.0,F10.0)", 1, 10000.0f, 1.0f) + "\n" +
                          Format("(3F8.3,3F8.1)", 10.0f, 0.5f, 11.0f, 1.0f, 0.0f, 0.0f) + "\n";
  std::string point = std::string(24, ' ') + Format("(F7.0,1X,F7.0)", 1000.0f, 10000.0f) + "\n";
  One_File(-4, raw + point + point + point);
  ASSERT_EQ(Read(), "");
  One_File(-4, raw + point + point + point + point);
  EXPECT_EQ(Read(), Intensity_Error);
  EXPECT_TRUE(Said(sink_, " => The data file data.dat holds 4 point lines, but its segments give 3 points"));

  // Two patterns of one two-axis file: the second block follows the first.
  units_test::Put_File("two.dat", Two_Axis_File(12, 12) + Two_Axis_File(5, 5));
  Pattern(1, 1, "two", ".dat");
  Pattern(2, 1, "two", ".dat");
  ASSERT_EQ(Read(1), "");
  ASSERT_EQ(Read(2), "");
  EXPECT_EQ(P(1).NPTS, 12);
  EXPECT_EQ(P(2).NPTS, 5);
  EXPECT_FLOAT_EQ(Y(5, 2), 104.0f);
  // Read by one pattern, the second block (its range line too) is values the pattern would
  // drop.
  rivano::Pcr_Model_State().Head.NPATT = 1;
  rivano::Reset_Pattern_Readers();
  EXPECT_EQ(Read(1), Intensity_Error);
  EXPECT_TRUE(Said(sink_, " => The data file two.dat holds 20 points, but its header gives 12 points"))
      << (sink_.lines.empty() ? "" : sink_.lines.back());
}

}  // namespace
}  // namespace patterns_test
