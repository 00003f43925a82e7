#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/tests/patterns_test_support.h"
#include "platform/fortio/fortio.h"

namespace gemlat {
namespace {

using testing_patterns::Read;
using testing_patterns::Read_Unit;
using testing_patterns::Trim;

// ------------------------------------------------------------------ instrument counts
std::string Cell_Count_File(int n, bool tail) {
  std::string s = "line1\nSample A  \nrun 7\n";
  s += fortio::Format("(F13.0,10X,F8.3,45X,4F9.3)", 12345.0f, 10.0f, 0.1f, 300.0f, 0.0f, 295.0f) + "\n";
  s += fortio::Format("(I4)", n) + "\n";
  for (int i = 0; i < n; ++i) {
    s += fortio::Format("(I2,F8.0)", i == 0 ? 0 : 4, 100.0f);
    if (i % 10 == 9 || i + 1 == n) s += "\n";
  }
  if (tail) s += "end\n";
  return s;
}

TEST(PatternCountReaders, CellCounts) {
  Diffraction_Pattern_Type p = Read("r.dat", Cell_Count_File(12, true), "R7B");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(Trim(p.title), "Sample A run 7");
  EXPECT_EQ(p.monitor, 12345.0f);
  EXPECT_FLOAT_EQ(p.step, 0.1f);
  EXPECT_EQ(p.tsetting, 300.0f);
  EXPECT_EQ(p.tsample, 295.0f);
  EXPECT_EQ(p.sigma[0], 100.0f);
  EXPECT_EQ(p.sigma[1], 25.0f);
  EXPECT_FLOAT_EQ(p.xmax, 10.0f + 11 * 0.1f);
  EXPECT_EQ(Trim(p.format_label), "  3  - R7B");
  Read("r.dat", Cell_Count_File(12, false), "R52");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file, check your instr parameter!");
  Read("r.dat", Cell_Count_File(0, true), "R52");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file, Number of points negative or zero!");
}

TEST(PatternCountReaders, InstrumentFormat) {
  auto file = [](int v, float mn, float m, const std::string& sig) {
    return "Title\nline 2\nline 3\n! c1\n   ! c2\n3 295.0 300.0 " + std::to_string(v) + " " +
           fortio::Format("(2F12.1)", mn, m) + "\n10.0 0.5 11.0\n10 20 30\n" + sig;
  };
  Diffraction_Pattern_Type a = Read("h.dat", file(1, 0, 0, "0.0005 2.0 3\n"), "H63");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(a.sigma[0], 1.0f);
  EXPECT_EQ(a.sigma[1], 4.0f);
  EXPECT_EQ(a.tsample, 295.0f);
  Diffraction_Pattern_Type b = Read("h.dat", file(0, 1.0e6f, 5.0e5f, ""), "H63");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(b.sigma[2], 60.0f);
  EXPECT_EQ(b.monitor, 1.0e6f);
  Diffraction_Pattern_Type c = Read("h.dat", file(0, 1.0f, 5.0e5f, ""), "H63");
  EXPECT_EQ(c.sigma[2], 30.0f);
  Read("h.dat", "T\n2\n3\n! only\n! comments\n", "H63");
  EXPECT_EQ(Err_Patterns_Mess.substr(0, 55), " Error in Intensity file, check your instr parameter!  ");   // ends in a blank
}

TEST(PatternCountReaders, RangeBlocks) {
  auto file = [](float x1, int n, bool sig) {
    std::string s = "Title\nsecond\n10.0 0.1 " + fortio::Format("(F6.1)", x1) + "\n";
    for (int i = 0; i < n; ++i) s += fortio::Format("(F8.0)", 16.0f) + (i % 10 == 9 || i + 1 == n ? "\n" : "");
    if (sig)
      for (int i = 0; i < n; ++i) s += fortio::Format("(F8.0)", 3.0f) + (i % 10 == 9 || i + 1 == n ? "\n" : "");
    return s;
  };
  Diffraction_Pattern_Type a = Read("d.dat", file(11.9f, 20, false), "DMC");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(a.npts, 20);
  EXPECT_EQ(a.sigma[19], 16.0f);   // sqrt(y) squared
  Diffraction_Pattern_Type b = Read("d.dat", file(11.9f, 20, true), "HRPT");
  EXPECT_EQ(b.sigma[0], 9.0f);
  // Thirteen intensities for the twenty points of the range: refused, not seven zeros.
  Read("d.dat", file(11.9f, 13, false), "DMC");
  EXPECT_NE(Err_Patterns_Mess.find("d.dat holds 13 intensities, but its header gives 20 points"), std::string::npos)
      << Err_Patterns_Mess;
  Read("d.dat", file(11.8f, 19, false), "DMC");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Number of points too low! check your instr parameter!");
}

TEST(PatternCountReaders, TimeVariable) {
  const std::string head = "Title\n2\n3\n4\n10.0 1.0 11.0\n";
  Diffraction_Pattern_Type p =
      Read("t.dat", head + fortio::Format("(2(F6.0,F10.0))", 1.0f, 10.0f, 3.0f, 30.0f) + "\n", "TIMEVARIABLE");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.y[0], 20.0f);
  EXPECT_EQ(p.y[1], 20.0f);
  EXPECT_EQ(p.sigma[1], 20.0f);
  EXPECT_EQ(p.ymax, 20.0f);
  Diffraction_Pattern_Type q =
      Read("t.dat", head + fortio::Format("(2(F6.0,F10.0))", 1.0f, 10.0f, 0.0f, 30.0f) + "\n", "TIMEVARIABLE");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Zero time in *.DAT");
  EXPECT_EQ(q.x[0], 10.0f);
  EXPECT_EQ(q.x[1], 0.0f);
}

// Every reader of the instrument count formats holds to one rule for the variance of a
// point: its deviation squared when the file gives one, else |y| (times the monitor factor,
// over the cells summed into it); a variance below 1e-6 (a zero count, a deviation of 0) is
// 1, that of a count of one. The points: y = -4 (a count after a background was taken off),
// 0, and 9, with deviations 2, 0 and 3 where the format has them. Before, a negative count
// got NaN (DMC, HRPT without deviations), -8 (H63 without deviations) or -4 (variable
// counting times), and a zero count a variance of 0.
TEST(PatternCountReaders, EveryReaderGivesEveryCountAPositiveVariance) {
  const std::vector<float> y{-4.0f, 0.0f, 9.0f};
  auto pairs = [&](const char* fmt, const std::vector<int>& cells, int per_line) {
    std::string t;
    for (std::size_t i = 0; i < y.size(); ++i)
      t += fortio::Format(fmt, cells[i], y[i]) + ((i + 1) % per_line == 0 || i + 1 == y.size() ? "\n" : "");
    return t;
  };
  auto blocks = [](const std::vector<float>& v) {   // twenty values, ten 8-column fields a line
    std::string t;
    for (int i = 0; i < 20; ++i)
      t += fortio::Format("(F8.1)", i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] : 16.0f) +
           (i % 10 == 9 ? "\n" : "");
    return t;
  };
  const std::string cell_head = "line1\nSample A\nrun 7\n" +
                                fortio::Format("(F13.0,10X,F8.3,45X,4F9.3)", 12345.0f, 10.0f, 0.1f, 300.0f, 0.0f, 295.0f) +
                                "\n   3\n";
  const std::string h63 = "Title\nline 2\nline 3\n3 295.0 300.0 ";
  std::string marker = "Code six\n" + std::string(16, ' ') + fortio::Format("(F8.3)", 0.05f) + "\n" +
                       fortio::Format("(F8.3)", 5.0f) + "\n" + fortio::Format("(2F8.0)", 200.0f, 100.0f) + "\n";
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; i < 10; ++i) {
      const float v = l == 2 && i == 0 ? -1000.0f : l == 0 && i < 3 ? y[static_cast<std::size_t>(i)] : 40.0f;
      marker += fortio::Format("(I2,F6.0)", 2, v);
    }
    marker += "\n";
  }
  struct Case {
    const char* format;
    std::string text;
    std::vector<float> variance;   // of the first three points
  } cases[] = {
      {"R7B", cell_head + pairs("(I2,F8.0)", {2, 1, 3}, 10) + "end\n", {2.0f, 1.0f, 3.0f}},
      {"H63", h63 + "0 1000000.0 500000.0\n10.0 0.5 11.0\n-4 0 9\n", {8.0f, 1.0f, 18.0f}},
      {"H63", h63 + "1 0 0\n10.0 0.5 11.0\n-4 0 9\n2 0 3\n", {4.0f, 1.0f, 9.0f}},
      {"DMC", "Title\nsecond\n10.0 0.1 11.9\n" + blocks(y), {4.0f, 1.0f, 9.0f}},
      {"HRPT", "Title\nsecond\n10.0 0.1 11.9\n" + blocks(y) + blocks({2.0f, 0.0f, 3.0f}), {4.0f, 1.0f, 9.0f}},
      {"TIMEVARIABLE", "Title\n2\n3\n4\n10.0 1.0 12.0\n" +
                           fortio::Format("(3(F6.0,F10.0))", 1.0f, y[0], 1.0f, y[1], 1.0f, y[2]) + "\n",
       {4.0f, 1.0f, 9.0f}},
      {"R7A", marker, {4.0f, 1.0f, 9.0f}},   // M = 2R, two cells
      {"OLDR7A", "10 0.1 10.2\n" + pairs("(I2,F6.0)", {2, 1, 3}, 10), {2.0f, 1.0f, 3.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + "\n" + c.text);
    const Diffraction_Pattern_Type p = Read("v.dat", c.text, c.format);
    ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
    ASSERT_GE(p.npts, 3);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(p.y[i], y[i]) << "point " << i + 1;
      EXPECT_EQ(p.sigma[i], c.variance[i]) << "point " << i + 1;
    }
    for (int i = 0; i < p.npts; ++i) EXPECT_TRUE(p.sigma[static_cast<std::size_t>(i)] > 0.0f) << "point " << i + 1;
  }
}

std::string Marker_File(float M, float R, int marker_line) {
  std::string s = "Code six\n" + std::string(16, ' ') + fortio::Format("(F8.3)", 0.05f) + "\n" +
                  fortio::Format("(F8.3)", 5.0f) + "\n" + fortio::Format("(2F8.0)", M, R) + "\n";
  for (int l = 1; l <= marker_line; ++l) {
    for (int i = 0; i < 10; ++i)
      s += fortio::Format("(I2,F6.0)", i == 0 ? 0 : 2, l == marker_line && i == 0 ? -1000.0f : 40.0f);
    s += "\n";
  }
  return s;
}

// A tab among the fixed columns of a header line or of a data record is one column where it
// stands for several: the fields after it are read from other columns. Refused, naming the
// file, the line and the column; a tab at the end of a line changes nothing.
TEST(PatternCountReaders, TabsAmongTheFixedColumnsAreRefused) {
  const std::string run_head = "line1\nSample A  \nrun 7\n" +
                               fortio::Format("(F13.0,10X,F8.3,45X,4F9.3)", 12345.0f, 10.0f, 0.1f, 300.0f, 0.0f, 295.0f) +
                               "\n  12\n";
  std::string nls = "! title\n10 0.1 11.4\n";
  for (int b = 0; b < 2; ++b) {
    for (int i = 0; i < (b ? 5 : 10); ++i) nls += fortio::Format("(F8.1)", 4.0f);
    nls += "\n";
    for (int i = 0; i < (b ? 5 : 10); ++i) nls += fortio::Format("(F8.1)", 2.0f);
    nls += "\n";
  }
  const auto tab_at = [](std::string text, int line, std::size_t column) {
    std::size_t at = 0;
    for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
    text.insert(column > 0 ? at + column - 1 : text.find('\n', at), "\t");   // 0: at the line's end
    return text;
  };
  const struct {
    const char* name;
    const char* format;
    std::string text;
    int line, column;
  } cases[] = {
      {"run file, its monitor line", "R7B", tab_at(run_head, 4, 14), 4, 14},
      {"marker counts, the step line", "R7A", tab_at(Marker_File(200, 100, 3), 2, 1), 2, 1},
      {"marker counts, the monitor line", "R7A", tab_at(Marker_File(200, 100, 3), 4, 9), 4, 9},
      {"marker counts, a record of pairs", "R7A", tab_at(Marker_File(200, 100, 3), 5, 9), 5, 9},
      {"sigma blocks, a line of deviations", "NLS", tab_at(nls, 4, 17), 4, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read("t.dat", c.text, c.format);
    EXPECT_TRUE(Err_Patterns);
    EXPECT_EQ(std::string(Trim(Err_Patterns_Mess)),
              " Error in Intensity file: line " + std::to_string(c.line) + " of t.dat holds a tab at column " +
                  std::to_string(c.column) + ", among the fixed columns of its format");
  }
  const Diffraction_Pattern_Type p = Read("t.dat", tab_at(Marker_File(200, 100, 3), 5, 0), "R7A");
  EXPECT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 10);
}

// A count the header gives (a range and a step, or a number of points) sizes nothing the
// rest of the file cannot hold: a tiny file announcing millions of points is refused with
// the file named, before anything is allocated for them.
TEST(PatternCountReaders, HeaderCountsBeyondTheFileAreRefused) {
  const struct {
    const char* format;
    std::string text;
  } cases[] = {
      {"DMC", "title\nline2\n0 0.00001 100\n"},
      {"R7AOLD", "0 0.00002 100\n 1  10\n"},
      {"GSAS", "title\nBANK 1 9000000 900000 CONST 1000.0 2.0 0 0 STD\n 1   10. 2   20.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Diffraction_Pattern_Type p = Read("big.dat", c.text, c.format);
    EXPECT_TRUE(Err_Patterns);
    EXPECT_EQ(Trim(Err_Patterns_Mess).rfind(" The header announces ", 0), 0u) << Err_Patterns_Mess;
    EXPECT_EQ(p.y.size(), 0u);
  }
}

// Values in free form may stand for many (a repeat count 1000001*5), so their count is not
// bounded by the bytes of the file: the arrays grow with the values read, and a header that
// announces more points than the file gives is refused with nothing sized from it.
TEST(PatternCountReaders, FreeFormatCountsGrowWithTheValuesRead) {
  const struct {
    const char* format;
    std::string text;
    const char* message;
  } cases[] = {
      {"H63", "Title\nline 2\nline 3\n9000000 295.0 300.0 1 0 0\n10.0 0.5 11.0\n10 20 30\n1 2 3\n",
       " Error in Intensity file: the data file big.dat holds 6 intensities, but its header gives 9000000 points"},
      {"FREE", "title\n0 0.0001 100\n1 2 3\n",
       " Error in Intensity file, Number of intensities values is wrong!! big.dat holds 3, but its header gives 1000001 "
       "points"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Diffraction_Pattern_Type p = Read("big.dat", c.text, c.format);
    EXPECT_TRUE(Err_Patterns);
    EXPECT_EQ(Trim(Err_Patterns_Mess), c.message);
    EXPECT_EQ(p.y.size(), 0u);
  }
  std::string many = "title\n0 0.0001 100\n1 1 1";
  for (int k = 0; k < 999997; ++k) many += k % 20 == 0 ? "\n5" : " 5";
  Diffraction_Pattern_Type p = Read("many.dat", many + " 0\n", "FREE");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  ASSERT_EQ(p.npts, 1000001);
  EXPECT_EQ(p.y[2], 1.0f);
  EXPECT_EQ(p.y[3], 5.0f);
  EXPECT_EQ(p.y[1000000], 0.0f);
  // A repeat count stands for its values, as the list-directed read takes it.
  p = Read("many.dat", "title\n0 0.0001 100\n3*1 999997*5 0\n", "FREE");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  ASSERT_EQ(p.npts, 1000001);
  EXPECT_EQ(p.y[2], 1.0f);
  EXPECT_EQ(p.y[999999], 5.0f);
  EXPECT_EQ(p.y[1000000], 0.0f);
  p = Read("many.dat", "Title\nline 2\nline 3\n4 295.0 300.0 1 0 0\n10.0 0.5 11.5\n4*10\n2*2 2*3\n", "H63");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.y[3], 10.0f);
  EXPECT_EQ(p.sigma[3], 9.0f);
  // One value more or fewer than the header gives, on the last line or a line of its own;
  // a further BANK line after the points is not the pattern's.
  const std::string h63 = "Title\nline 2\nline 3\n4 295.0 300.0 1 0 0\n10.0 0.5 11.5\n";
  const std::string free = "title\n10.0 1.0 21.0\n";   // 12 points
  const struct {
    const char* format;
    std::string text;
    const char* message;   // nullptr: read
  } more_or_fewer[] = {
      {"H63", h63 + "1 2 3 4 5\n1 1 1 1\n", "holds 5 intensities, but its header gives 4 points"},
      {"H63", h63 + "1 2 3 4\n1 1 1\n", "holds 3 standard deviations, but its header gives 4 points"},
      {"H63", h63 + "1 2 3 4\n1 1 1 1\n7\n", "holds 5 standard deviations, but its header gives 4 points"},
      {"H63", h63 + "1 2 3 4\n1 1 1 1\n! end\n\n", nullptr},
      {"FREE", free + "1 2 3 4 5 6\n7 8 9 10 11 12 13\n", "holds 13, but its header gives 12 points"},
      {"FREE", free + "1 2 3 4 5 6\n7 8 9 10 11 12\n13\n", "holds 13, but its header gives 12 points"},
      {"FREE", free + "1 2 3 4 5 6\n7 8 9 10 11\n", "holds 11, but its header gives 12 points"},
      {"FREE", free + "1 2 3 4 5 6\n7 8 9 10 11 12\n", nullptr},
      {"FREE", "BANK 1 12" + std::string(37, ' ') + " 10.0 1.0\n1 2 3 4 5 6\n7 8 9 10 11 12\nBANK 2 2" +
                   std::string(38, ' ') + " 30.0 1.0\n1 2\n",
       nullptr},
  };
  for (const auto& c : more_or_fewer) {
    SCOPED_TRACE(c.text);
    Read("m.dat", c.text, c.format);
    if (!c.message) {
      EXPECT_FALSE(Err_Patterns) << Err_Patterns_Mess;
      continue;
    }
    EXPECT_NE(Err_Patterns_Mess.find(std::string("m.dat ") + c.message), std::string::npos) << Err_Patterns_Mess;
  }
}

TEST(PatternCountReaders, MarkerAndOldCellCounts) {
  Diffraction_Pattern_Type p = Read("m.dat", Marker_File(200, 100, 3), "R7A");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  // room for the lines of 180 degrees that the file can hold (its bytes left), not 3600
  EXPECT_LT(p.x.size(), 3600u);
  EXPECT_EQ(p.npts, 10);
  EXPECT_EQ(p.sigma[0], 80.0f);   // n 0 is 1, M = 2R
  EXPECT_EQ(p.sigma[1], 40.0f);
  Diffraction_Pattern_Type q = Read("m.dat", Marker_File(200, 0, 2), "H64");
  EXPECT_EQ(q.npts, 0);
  EXPECT_EQ(q.ymin, std::numeric_limits<float>::max());
  EXPECT_TRUE(Err_Patterns);   // no point is no pattern
  Diffraction_Pattern_Type f = Read("m.dat", Marker_File(200, 0, 1), "5K7");
  EXPECT_EQ(f.npts, 0);   // a marker on the first line keeps no point
  EXPECT_TRUE(Err_Patterns);
  Diffraction_Pattern_Type r = Read("m.dat", Marker_File(200, 0, 3), "R8B");
  EXPECT_EQ(r.sigma[1], 20.0f);   // R = 0: |y|/n
  std::string old = "10, 0.1\n 20\n";
  for (int i = 0; i < 101; ++i) old += fortio::Format("(I2,F6.0)", 2, 8.0f) + (i % 10 == 9 || i == 100 ? "\n" : "");
  Diffraction_Pattern_Type o = Read("o.dat", old, "OLDR7A");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(o.npts, 101);
  EXPECT_EQ(o.sigma[100], 4.0f);
  EXPECT_EQ(Trim(o.title), " No title: data format -> old R7A");
  EXPECT_EQ(Trim(o.format_label), "  1  - OLDR7A");
}

// The points a file holds are its points: a count its header gives (a number of points, or
// a range and a step) that disagrees with them, one value more or fewer, a line short of its
// last field (which the fixed formats would read as zeros) or a line of values after the
// data, is refused naming the file and both numbers.
TEST(PatternCountReaders, CountsThatDisagreeWithThePointsAreRefused) {
  const auto pairs = [](int n, const char* fmt) {
    std::string s;
    for (int i = 0; i < n; ++i) s += fortio::Format(fmt, 1, 100.0f + i) + (i % 10 == 9 || i + 1 == n ? "\n" : "");
    return s;
  };
  const auto values = [](int n, float v) {
    std::string s;
    for (int i = 0; i < n; ++i) s += fortio::Format("(F8.0)", v) + (i % 10 == 9 || i + 1 == n ? "\n" : "");
    return s;
  };
  const auto times = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += fortio::Format("(F6.0,F10.0)", 2.0f, 100.0f + i) + (i % 5 == 4 || i + 1 == n ? "\n" : "");
    return s;
  };
  const std::string run_head = "line1\nSample A  \nrun 7\n" +
                               fortio::Format("(F13.0,10X,F8.3,45X,4F9.3)", 12345.0f, 10.0f, 0.1f, 300.0f, 0.0f, 295.0f) +
                               "\n  12\n";
  const std::string dmc_head = "Title\nsecond\n10.0 0.1 12.4\n";   // 25 points
  const std::string time_head = "Title\n2\n3\n4\n10.0 1.0 21.0\n";  // 12 points
  const std::string old_head = "10, 0.1\n 11.1\n";                    // 12 points
  const std::string gsas = "T\nBANK 1 12 2 CONST 1000 5 0 0 STD\n";
  // Blocks of ten: a line of intensities, a line of deviations; y_last values on the last
  // intensity line and s_last on the last deviation line, blocks of them.
  const auto nls = [](int blocks, int y_last, int s_last) {
    std::string t = "! title\n10 0.1 11.4\n";   // 15 points
    for (int b = 0; b < blocks; ++b) {
      const int ny = b + 1 == blocks ? y_last : 10, ns = b + 1 == blocks ? s_last : 10;
      for (int i = 0; i < ny; ++i) t += fortio::Format("(F8.1)", 4.0f);
      t += "\n";
      for (int i = 0; i < ns; ++i) t += fortio::Format("(F8.1)", 2.0f);
      t += "\n";
    }
    return t;
  };
  const struct {
    const char* name;
    const char* format;
    std::string text;
    int npts;              // the points read when accepted
    const char* message;   // the end of the message when refused
  } cases[] = {
      {"run file", "R7B", run_head + pairs(12, "(I2,F8.0)") + "end\n", 12, nullptr},
      {"run file, one pair fewer", "R7B", run_head + pairs(11, "(I2,F8.0)") + "end\n", 0,
       "holds 11 points, but its header gives 12 points"},
      {"run file, a line of pairs more", "R7B", run_head + pairs(20, "(I2,F8.0)") + "end\n", 0,
       "holds 20 points, but its header gives 12 points"},
      {"run file, a line of pairs for its closing line", "R7B", run_head + pairs(12, "(I2,F8.0)") + pairs(10, "(I2,F8.0)"),
       0, "holds 22 points, but its header gives 12 points"},
      {"run file, values after its closing line", "R7B", run_head + pairs(12, "(I2,F8.0)") + "end\n 1    100.\n", 0,
       "holds 13 points, but its header gives 12 points"},
      {"DMC with deviations", "DMC", dmc_head + values(25, 16.0f) + values(25, 3.0f), 25, nullptr},
      {"DMC without deviations", "DMC", dmc_head + values(25, 16.0f) + "\n", 25, nullptr},
      {"DMC, one intensity more", "DMC", dmc_head + values(26, 16.0f), 0,
       "holds 26 intensities, but its header gives 25 points"},
      {"DMC, one deviation fewer", "DMC", dmc_head + values(25, 16.0f) + values(24, 3.0f), 0,
       "holds 24 standard deviations, but its header gives 25 points"},
      {"DMC, one deviation more", "DMC", dmc_head + values(25, 16.0f) + values(26, 3.0f), 0,
       "holds 26 standard deviations, but its header gives 25 points"},
      {"variable time", "TIMEVARIABLE", time_head + times(12), 12, nullptr},
      {"variable time, one pair fewer", "TIMEVARIABLE", time_head + times(11), 0,
       "holds 11 points, but its header gives 12 points"},
      {"variable time, one pair more", "TIMEVARIABLE", time_head + times(13), 0,
       "holds 13 points, but its header gives 12 points"},
      {"old two-axis", "OLDR7A", old_head + pairs(12, "(I2,F6.0)") + "\n", 12, nullptr},
      {"old two-axis, one pair more on a line of its own", "OLDR7A", old_head + pairs(12, "(I2,F6.0)") + " 1  77.\n",
       0, "holds 13 points, but its header gives 12 points"},
      {"old two-axis, one pair fewer", "OLDR7A", old_head + pairs(11, "(I2,F6.0)"), 0,
       "holds 11 points, but its header gives 12 points"},
      {"sigma blocks", "NLS", nls(2, 5, 5), 15, nullptr},
      {"sigma blocks, the last block padded to ten", "NLS", nls(2, 10, 10), 15, nullptr},
      {"sigma blocks, one deviation fewer", "NLS", nls(2, 5, 4), 0,
       "holds 14 standard deviations, but its header gives 15 points"},
      {"sigma blocks, eleven intensities on the last line", "NLS", nls(2, 11, 5), 0,
       "holds 21 intensities, but its header gives 15 points"},
      {"sigma blocks, a block past the last", "NLS", nls(3, 5, 5), 0, "holds 25 values, but its header gives 15 points"},
      {"sigma blocks, a block short", "NLS", nls(1, 10, 10), 0, "holds 10 intensities, but its header gives 15 points"},
      {"GSAS", "GSAS", gsas + pairs(12, "(I2,F6.0)"), 12, nullptr},
      {"GSAS, one pair fewer", "GSAS", gsas + pairs(11, "(I2,F6.0)"), 0,
       "d.dat ends at line 4: it holds 11 points, but its BANK line gives 12"},
      {"GSAS, a blank record", "GSAS", gsas + pairs(10, "(I2,F6.0)") + "\n" + pairs(2, "(I2,F6.0)"), 0,
       "d.dat ends at line 4: it holds 10 points, but its BANK line gives 12"},
      {"GSAS, the file ends", "GSAS", gsas + pairs(10, "(I2,F6.0)"), 0,
       "d.dat ends after line 3: it holds 10 points, but its BANK line gives 12"},
      {"GSAS, the next bank", "GSAS", gsas + pairs(10, "(I2,F6.0)") + "BANK 2 2 1 CONST 1 1 0 0 STD\n 1   1. 1   2.\n", 0,
       "d.dat ends at line 4: it holds 10 points, but its BANK line gives 12"},
      // the last record padded to its ten pairs: GSAS reads NCHAN of them
      {"GSAS, the last record padded", "GSAS", gsas + pairs(20, "(I2,F6.0)"), 12, nullptr},
      // a record after the block (the last one written twice): NCHAN points, with a warning
      {"GSAS, a record of pairs more", "GSAS", gsas + pairs(30, "(I2,F6.0)"), 12, nullptr},
      // a record written twice inside the block would move the points after it
      {"GSAS, a record written twice", "GSAS", gsas + pairs(10, "(I2,F6.0)") + pairs(12, "(I2,F6.0)"), 0,
       "d.dat holds 3 records in a block whose BANK line gives 2: line 4 repeats line 3"},
      {"GSAS, a further bank", "GSAS", gsas + pairs(12, "(I2,F6.0)") + "BANK 2 2 1 CONST 1 1 0 0 STD\n 1   1. 1   2.\n", 12,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Diffraction_Pattern_Type p = Read("d.dat", c.text, c.format);
    if (c.npts > 0) {
      ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
      EXPECT_EQ(p.npts, c.npts);
      EXPECT_EQ(Patterns_Warning, std::string(c.name) == "GSAS, a record of pairs more"
                                      ? "the GSAS-file d.dat holds 1 line after the 12 points (NCHAN) of its data "
                                        "block, not read: line 5"
                                      : "");
      continue;
    }
    EXPECT_TRUE(Err_Patterns);
    const std::string m(Trim(Err_Patterns_Mess));
    EXPECT_TRUE(m.size() >= std::string(c.message).size() && m.substr(m.size() - std::string(c.message).size()) == c.message)
        << m;
    EXPECT_NE(m.find("d.dat"), std::string::npos) << m;
  }
  // Ten points a data line up to the end marker, and nothing after it.
  std::string m = Marker_File(200, 100, 3);
  m.insert(m.find('\n', m.find('\n', m.find('\n', m.find('\n') + 1) + 1) + 1) + 1, " 1  40.\n");
  Read("m.dat", m, "R7A");
  EXPECT_NE(Err_Patterns_Mess.find("m.dat has 1 points on its data line 1, not 10"), std::string::npos) << Err_Patterns_Mess;
  Read("m.dat", Marker_File(200, 100, 3) + " 1  40.\n", "R7A");
  EXPECT_NE(Err_Patterns_Mess.find("m.dat holds values after its end marker"), std::string::npos) << Err_Patterns_Mess;
}

// ------------------------------------------------------------------ UXD
// A count that is no number is refused, naming the file and the line, as the refinement
// program refuses it. A field is read in free form for one count: a field that holds two
// values (a decimal comma "7,68" for 7.68, "7 68" between two separators) gives its first,
// and the reader's warning names the line and its counts. A tab parts counts as a blank
// does; a line longer than 132 columns keeps its last count; a header value in list form
// ("_STEPSIZE=0.02,") reads, and one that does not leaves the field as it was, said so.
TEST(PatternUXD, CountSplitByASeparatorIsRefused) {
  const std::string head = "_2THETA=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=6\n_COUNTS\n";
  Read("u.uxd", head + "100 200 300\n400 1E 500\n", "SOCABIM");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error on Socabim UXD Intensity file: line 6 of u.uxd holds '1E', which is no number");
  const struct {
    std::string body;
    std::vector<float> y;
    const char* warning;
  } cases[] = {
      {"100 200 300\n400 7,68 500\n", {100, 200, 300, 400, 7, 500},
       "line 6 of u.uxd holds 4 values where 3 are read: is a decimal comma meant?"},
      {"100;200;300\n400;7 68;500\n", {100, 200, 300, 400, 7, 500}, "line 6 of u.uxd holds 4 values where 3 are read: the rest is not used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Diffraction_Pattern_Type p = Read("u.uxd", head + c.body, "SOCABIM");
    ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
    EXPECT_EQ(std::vector<float>(p.y.begin(), p.y.begin() + p.npts), c.y);
    EXPECT_EQ(Patterns_Warning, c.warning);
  }
  Diffraction_Pattern_Type h = Read("u.uxd", "_2THETA=10.0,\n_STEPSIZE=0.02,\n_STEPTIME=2.0,\n_STEPCOUNT=3\n_CPS\n50 100 150\n", "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_FLOAT_EQ(h.xmin, 10.0f);
  EXPECT_FLOAT_EQ(h.step, 0.02f);
  EXPECT_FLOAT_EQ(h.sigma[0], 25.0f);
  EXPECT_EQ(Patterns_Warning, "");
  h = Read("u.uxd", "_2THETA=10.0\n_STEPSIZE=x\n_STEPCOUNT=3\n_COUNTS\n50 100 150\n", "SOCABIM");
  EXPECT_EQ(Patterns_Warning, "line 2 of u.uxd: the value of _STEPSIZE cannot be read ('x'): it stays 0.00000");
  Diffraction_Pattern_Type t = Read("u.uxd", head + "100\t200\t300\n400\t 500\t600\n", "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(t.npts, 6);
  EXPECT_EQ(t.y[4], 500.0f);
  std::string longer;
  for (int i = 1; i <= 40; ++i) longer += "    " + std::to_string(1000 + i);
  Diffraction_Pattern_Type p = Read("u.uxd", "_2THETA=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=40\n_COUNTS\n" + longer + "\n", "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  ASSERT_EQ(p.npts, 40);
  EXPECT_EQ(p.y[39], 1040.0f);
}

TEST(PatternUXD, SectionsAndSeparators) {
  const std::string head = "_2THETA=10.0\n_STEPSIZE=0.02\n_STEPTIME=2.0\n_STEPCOUNT=3\n";
  Diffraction_Pattern_Type p = Read("u.uxd", head + "_CPS\n50 100 150\n", "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 3);
  EXPECT_EQ(p.sigma[2], 75.0f);
  EXPECT_FLOAT_EQ(p.x[2], 10.04f);
  EXPECT_FLOAT_EQ(p.xmax, 10.04f);
  std::string body;
  for (int i = 0; i < 100; ++i) body += std::to_string(i) + "\n";
  Diffraction_Pattern_Type q = Read("u.uxd", "_2THETA=10\n_STEPSIZE=0.02\n_COUNTS\n" + body, "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(q.x.size(), 100u);   // sized to the points read, not to the 160-degree ceiling
  EXPECT_EQ(q.npts, 100);
  // a count the file states must be the points it holds
  Read("u.uxd", head + "_CPS\n50 100\n", "SOCABIM");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error on Socabim UXD Intensity file: _STEPCOUNT=3, but the file holds 2 intensities, ending at the end of "
            "the file: u.uxd");
  Diffraction_Pattern_Type r = Read("u.uxd", head.substr(0, 28) + "_2THETACOUNTS\n10.0;5\n10.02;6\n10.04;7\n", "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(r.npts, 3);
  EXPECT_EQ(r.y[2], 7.0f);
  EXPECT_EQ(r.sigma[2], 7.0f);
  Diffraction_Pattern_Type s = Read("u.uxd", head.substr(0, 28) + "_COUNTS\n1;2;3\n4;5;6\n7;8\nend of data\n9\n", "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(s.npts, 8);
  EXPECT_EQ(s.y[7], 8.0f);
  // More intensities than announced: the capacity is kept and the file is reported.
  Diffraction_Pattern_Type t = Read("u.uxd", head + "_COUNTS\n1 2 3 4 5\n", "SOCABIM");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(t.npts, 3);
  Read("u.uxd", "_STEPCOUNT=0\n_COUNTS\n1\n", "SOCABIM");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file, Number of points negative or zero!");
  Read("u.uxd", "_2THETA=10\n", "SOCABIM");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error on Socabim UXD Intensity file, check your mode parameter!");
  Read("u.uxd", head + "_COUNTS\n\n", "SOCABIM");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error on Socabim UXD Intensity file, check your instr parameter!");
}

TEST(PatternUXD, MeasuredFileAgreesWithIndependentReader) {
  // xyconv (libxy-bin): 2374 points from 3.000 to 40.000 degrees, counts summing to 918372.
  Diffraction_Pattern_Type p;
  Read_Diffraction_Pattern(std::string(RVS_TEST_DATA) + "/BT86_.UXD", p, "SOCABIM");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 2374);
  EXPECT_FLOAT_EQ(p.x[0], 3.0f);
  EXPECT_NEAR(p.x[p.npts - 1], 40.0f, 2.0e-3f);   // the pattern takes start + (i-1) step
  double sum = 0;
  for (int i = 0; i < p.npts; ++i) sum += p.y[i];
  EXPECT_EQ(sum, 918372.0);
  EXPECT_EQ(p.y[0], 187.0f);
  EXPECT_FLOAT_EQ(p.conversion[0], 1.5406f);
  EXPECT_FLOAT_EQ(p.conversion[2], 0.5f);
}

// ------------------------------------------------------------------ PANalytical
TEST(PatternPanalytical, CsvJcpUdf) {
  const std::string csv =
      "Title 1,My scan\nK-Alpha1 wavelength,1.5406\nData angle range,10,12\nScan step size,1\nNo. of points,3\n"
      "[Scan points]\nAngle,Intensity\n10,100\n11,200\n12,150\n";
  // The points are those of the lines: a count that disagrees with them is refused.
  const std::string five = std::string(csv).replace(csv.find("points,3"), 8, "points,5");
  Read("s.csv", five, "PANALYTICAL");
  EXPECT_EQ(Err_Patterns_Mess.substr(0, 60), " CSV-DATA file: No. of points 5, but the file holds 3 points");
  Read("s.csv", csv + "13,x\n", "PANALYTICAL");
  EXPECT_EQ(Err_Patterns_Mess.substr(0, 62), " Error reading a profile CSV-DATA file: s.csv: line 11 is no p");
  Diffraction_Pattern_Type c = Read("s.csv", csv, "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(c.title.substr(0, 8), ",My scan");
  EXPECT_EQ(c.npts, 3);
  EXPECT_EQ(c.y[1], 200.0f);
  EXPECT_EQ(c.sigma[2], 150.0f);
  EXPECT_FLOAT_EQ(c.conversion[0], 1.5406f);
  EXPECT_EQ(c.xmax, 12.0f);
  Read("s.csv", "No. of points,0\n[Scan points]\nA\n", "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in (Csv)Intensity file, Number of points negative or zero!");
  Read("s.csv", "Title 1,x\n", "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error reading a profile CSV-DATA file: end of file");

  std::string jcp = "JCP title\n## FIRSTX= 10\n## LASTX= 10.55\n## LASTX=99\n## DELTAX= 0.05\n## NPOINTS= 12\n## XYDATA= X++<Y..Y>\n";
  for (int l = 0; l < 3; ++l) {
    jcp += fortio::Format("(F9.3,1X,5F11.3)", 10.0f + 0.25f * l, 1.f + l, 2.f, 3.f, 4.f, 5.f) + "\n";
  }
  Diffraction_Pattern_Type j = Read("s.jcp", jcp + "## END=\n", "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(j.npts, 12);
  EXPECT_FLOAT_EQ(j.xmax, 10.55f);
  EXPECT_FLOAT_EQ(j.x[5], 10.25f);
  EXPECT_FLOAT_EQ(j.x[6], 10.30f);
  EXPECT_EQ(j.y[10], 3.0f);
  Read("s.jcp", jcp, "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error reading a profile JCP-DATA file: end of file");
  Read("s.jcp", "t\n## END=\n", "PANALYTICAL");
  EXPECT_TRUE(Err_Patterns);
  // A count line after the data block: it must agree with the records and with the count
  // before them. The values of the last record beyond the count are no points.
  const std::string one = fortio::Format("(F9.3,1X,5F11.3)", 10.0f, 1.f, 2.f, 3.f, 0.f, 0.f) + "\n";
  j = Read("s.jcp", "t\n## XYDATA= X++<Y..Y>\n" + one + "## NPOINTS= 3\n## END=\n", "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(j.npts, 3);
  EXPECT_EQ(j.sigma[2], 3.0f);
  const struct {
    std::string text;
    const char* message;
  } refused[] = {
      {"t\n## NPOINTS= 3\n## XYDATA= X++<Y..Y>\n" + one + "## NPOINTS= 4\n## END=\n",
       " JCP-DATA file: ## NPOINTS= 3 and ## NPOINTS= 4 disagree: "},
      {"t\n## XYDATA= X++<Y..Y>\n" + one + one + "## NPOINTS= 50000000\n## END=\n",
       " JCP-DATA file: ## NPOINTS= 50000000, but its data block holds 10 values in 2 records: "},
      {"t\n## NPOINTS= 4\n## XYDATA= X++<Y..Y>\n" + one + one + "## END=\n",
       " JCP-DATA file: ## NPOINTS= 4, but its data block holds 10 values in 2 records: "},
      {"t\n## XYDATA= X++<Y..Y>\n" + one + "## END=\n", " Error reading a profile JCP-DATA file: no ## NPOINTS= in "},
      {"t\n## NPOINTS= 3\n## XYDATA= X++<Y..Y>\n   10.000      1.000  x\n## END=\n",
       " Error reading a profile JCP-DATA file: s.jcp, line 4, columns 22-32, ' x', is no number, is no data record"},
      {"t\n## NPOINTS= 3\n## XYDATA= X++<Y..Y>\n   10.000       1.000       7\t68       3.000\n## END=\n",
       " Error reading a profile JCP-DATA file: s.jcp, line 4 holds a tab in column 30, inside its fixed columns"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    Read("s.jcp", c.text, "PANALYTICAL");
    EXPECT_TRUE(Err_Patterns);
    EXPECT_EQ(Err_Patterns_Mess.substr(0, std::string(c.message).size()), c.message);
  }

  std::string udf = "UDF title\nLabdaAlpha1,           1.5406,/\nDataAngleRange,5.0,80.0,/\nScanStepSize, 0.02,/\nRawScan\n";
  Diffraction_Pattern_Type u0 = Read("s.udf", udf, "PANALYTICAL");
  // int(3750 + 1.2) points and no intensity: refused before anything is allocated for them
  EXPECT_EQ(u0.x.size(), 0u);
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess).substr(0, 82),
            " UDF-DATA file: the header's range and step give 3751 points, but its data records");
  std::string udf20 = "UDF title\nDataAngleRange,10.0,10.38,/\nScanStepSize,0.02,/\nRawScan\n";
  for (int l = 0; l < 3; ++l) {
    const int cnt = l < 2 ? 8 : 4;
    for (int k = 0; k < cnt; ++k) udf20 += fortio::Format("(F8.0)", 10.0f * (8 * l + k)) + (k + 1 < cnt ? "," : "");
    udf20 += "\n";
  }
  Diffraction_Pattern_Type u = Read("s.UDF", udf20, "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(u.npts, 20);
  EXPECT_EQ(u.y[19], 190.0f);
  EXPECT_TRUE(u.constant_step);
  EXPECT_FLOAT_EQ(u.x[19], 10.38f);
}

TEST(PatternPanalytical, Xrdml) {
  const std::string head =
      "<xrdMeasurement>\n<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>\n"
      "<kBeta unit=\"Angstrom\">1.39</kBeta>\n<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n"
      "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n<endPosition>12</endPosition>\n"
      "</positions>\n";
  Diffraction_Pattern_Type p = Read("s.xrdml",
                                    head + "<intensities unit=\"counts\">1 2 3</intensities>\n<intensities unit=\"counts\">10 20 30</intensities>\n</xrdMeasurement>\n",
                                    "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 3);
  EXPECT_EQ(p.y[2], 33.0f);
  EXPECT_EQ(p.sigma[1], 22.0f);
  EXPECT_EQ(p.step, 1.0f);
  EXPECT_FLOAT_EQ(p.conversion[3], 1.39f);
  // A later scan of more counts than the first: refused, not cut to the first's.
  Read("s.xrdml", head + "<intensities unit=\"counts\">1 2 3</intensities>\n<intensities unit=\"counts\">1 2 3 4</intensities>\n"
       "</xrdMeasurement>\n", "PANALYTICAL");
  EXPECT_NE(Err_Patterns_Mess.find("scan 2 of "), std::string::npos) << Err_Patterns_Mess;
  EXPECT_NE(Err_Patterns_Mess.find("s.xrdml holds more counts than the 3 of the first scan"), std::string::npos);
  Read("s.xrdml", head + "<intensities unit=\"counts\">1 2 3</intensities>\n<intensities unit=\"counts\">1 2</intensities>\n"
       "</xrdMeasurement>\n", "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error reading a profile XRDML-DATA file: end of file while trying to read \"counts\": "
                                     "scan 2 (line 11) holds 2 of the 3 counts");
  // Counts over two lines are the element's text, as XML reads it: all three are read.
  p = Read("s.xrdml", head + "<intensities unit=\"counts\">1 2 3</intensities>\n<intensities unit=\"counts\">1 2\n3</intensities>\n"
           "</xrdMeasurement>\n", "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.y[2], 6.0f);
  Read("s.xrdml", head + "<intensities unit=\"counts\">1 2 3</intensities>\n<intensities unit=\"counts\">1 1.2.3 3</intensities>\n"
       "</xrdMeasurement>\n", "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error reading a profile XRDML-DATA file: end of file while trying to read \"counts\": "
                                     "scan 2 (line 11) holds '1.2.3', which is no count");
  Read("s.xrdml", head + "</xrdMeasurement>\n", "PANALYTICAL");
  EXPECT_TRUE(Err_Patterns);
  Read("s.xrdml", "<xrdMeasurement>\n</xrdMeasurement>\n", "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error reading a profile XRDML-DATA file: end of file while trying to read Wavelength (s.xrdml: no four "
            "wavelength lines)");
  // An attribute written with an internal entity or a character reference is the attribute
  // XML reads (Python's parser takes axis="&ax;" for 2Theta): it was not found.
  std::string entity = "<!DOCTYPE xrdMeasurement [<!ENTITY ax \"2Theta\">]>\n" + head +
                       "<intensities unit=\"&#99;ounts\">1 2 3</intensities>\n</xrdMeasurement>\n";
  entity.replace(entity.find("axis=\"2Theta\""), 13, "axis=\"&ax;\"");
  p = Read("s.xrdml", entity, "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 3);
  EXPECT_EQ(p.y[2], 3.0f);
  EXPECT_FLOAT_EQ(p.xmax, 12.0f);
  // Cut inside its data, its closing tags lost: refused, not read as if whole.
  const std::string whole = head + "<intensities unit=\"counts\">1 2 3 4 5 6</intensities>\n</xrdMeasurement>\n";
  Read("s.xrdml", whole.substr(0, whole.find("4 5")), "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " XRDML-DATA file s.xrdml is not well-formed XML: line 10, column 34: the file ends "
                                     "inside <intensities> opened at line 10: the file may be cut");
}

// Values and counts written with comments, CDATA sections, character references or
// entities of the internal subset are the text XML gives for them (Python's XML parser
// reads the same from each); an entity that refers to itself or blows the file up is refused.
TEST(PatternPanalytical, XrdmlValuesAreReadAsXmlGivesThem) {
  const auto file = [](const std::string& subset, const std::string& start, const std::string& counts) {
    return (subset.empty() ? std::string() : "<!DOCTYPE xrdMeasurement [" + subset + "]>\n") +
           "<xrdMeasurement>\n<kAlpha1 unit=\"Angstrom\">1.5<!-- Cu -->4</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>\n"
           "<kBeta unit=\"Angstrom\">1.39</kBeta>\n<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n"
           "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>" + start + "</startPosition>\n<endPosition>14</endPosition>\n"
           "</positions>\n<intensities unit=\"counts\">" + counts + "</intensities>\n</xrdMeasurement>\n";
  };
  const struct {
    std::string subset, start, counts;
  } read[] = {
      {"", "10", "5 6 <!-- a comment -->7 8 9"},
      {"", "1<![CDATA[0]]>", "5 6 <![CDATA[7 8]]> 9"},
      {"", "&#49;0", "5&#32;6 &#55; &#x38;&#x20;9"},
      {"", "10", "5\t6\t7\n8\n<!-- over\nlines -->9"},
      {"<!ENTITY mid \"6 7 8\"><!ENTITY ten '1&#48;'>", "&ten;", "5 &mid; 9"},
  };
  for (const auto& c : read) {
    SCOPED_TRACE(c.counts);
    const Diffraction_Pattern_Type p = Read("s.xrdml", file(c.subset, c.start, c.counts), "PANALYTICAL");
    ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
    ASSERT_EQ(p.npts, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p.y[i], 5.0f + static_cast<float>(i));
    EXPECT_FLOAT_EQ(p.x[0], 10.0f);
    EXPECT_FLOAT_EQ(p.step, 1.0f);
    EXPECT_FLOAT_EQ(p.conversion[0], 1.54f);
  }
  std::string laughs = "<!ENTITY l0 \"1 \">";
  for (int k = 1; k <= 9; ++k) {
    laughs += "<!ENTITY l" + std::to_string(k) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(k - 1) + ";";
    laughs += "\">";
  }
  const struct {
    std::string subset, counts, said;
  } refused[] = {
      {"<!ENTITY a \"6 &a;\">", "5 &a;", "line 11, column 30: the entity &a; refers to itself"},
      {laughs, "&l9;", "line 11, column 28: the entity &l9; would expand the file over a hundredfold, past 8 MiB"},
  };
  for (const auto& c : refused) {
    Read("s.xrdml", file(c.subset, "10", c.counts), "PANALYTICAL");
    EXPECT_EQ(Trim(Err_Patterns_Mess), " XRDML-DATA file s.xrdml is not well-formed XML: " + c.said);
  }
  Read("s.xrdml", file("", "10", "5 6 <b>7</b> 8 9"), "PANALYTICAL");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error reading a profile XRDML-DATA file: scan 1 (line 10) of s.xrdml holds the element <b> among its counts");
}

TEST(PatternPanalytical, MeasuredXrdmlAgreesWithIndependentReader) {
  // xyconv (libxy-bin): 196 points from 30.05 to 41.75 degrees, counts summing to 1814.
  Diffraction_Pattern_Type p;
  Read_Diffraction_Pattern(std::string(RVS_TEST_DATA) + "/empyrean.xrdml", p, "PANALYTICAL");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 196);
  EXPECT_FLOAT_EQ(p.x[0], 30.05f);
  EXPECT_NEAR(p.x[195], 41.75f, 1e-4f);
  double sum = 0;
  for (int i = 0; i < p.npts; ++i) sum += p.y[i];
  EXPECT_EQ(sum, 1814.0);
  EXPECT_EQ(p.y[0], 8.0f);
  EXPECT_FLOAT_EQ(p.conversion[0], 1.540598f);
}

}  // namespace
}  // namespace gemlat
