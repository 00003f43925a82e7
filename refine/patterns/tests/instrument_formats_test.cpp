// The instrument formats with parameter blocks, monitors and standard deviations (INSTR 3
// to 8) and the synchrotron formats (INSTR 4 and -4).
#include <gtest/gtest.h>

#include <cmath>

#include "patterns_test_support.h"
#include "platform/text/fixed_text.h"

namespace patterns_test {
namespace {

using fortio::Format;
using rivano::Pcr_Model_State;

const char* const Intensity_Error = "Error on Intensity file, check your instr parameter!";


// Lines of (divisor, intensity) pairs, ten a line, with the given pair format.
std::string Pair_Lines(const std::vector<std::pair<int, float>>& pairs, const char* pair_fmt) {
  std::string out;
  for (std::size_t i = 0; i < pairs.size(); i += 10) {
    for (std::size_t j = i; j < std::min(pairs.size(), i + 10); ++j)
      out += Format(pair_fmt, pairs[j].first, pairs[j].second);
    out += "\n";
  }
  return out;
}

// An INSTR 3 file of npts points: point i has divisor 1 and intensity 10*i, except the
// points the test sets.
std::string Run_File(int npts, std::vector<std::pair<int, float>> pairs = {}) {
  for (int i = static_cast<int>(pairs.size()) + 1; i <= npts; ++i) pairs.emplace_back(1, 10.0f * i);
  std::string t = "    3\n";
  t += " " + ftext::Fixed("R7B corundum", 18) + ftext::Fixed("12-MAR-86", 10) + "room temperature scan\n";
  t += "  4  8123\n";
  //                      P1     P2   THMIN   P4  P5  P6  P7  P8 STEP  P10  P11 TSAMP
  t += Format("(F13.3,F9.3,1X,10(F8.3,1X))", 1.5f, 2.5f, 10.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 0.1f, 11.0f,
              12.0f, 295.5f) + "\n";
  t += Format("(I4,A)", npts, " second title") + "\n";
  t += Pair_Lines(pairs, "(I2,F8.0)");
  t += "         7\n";
  return t;
}

TEST_F(Patterns_Test, RunFileReadsEveryPointAndItsClosingLine) {
  Pcr_Model_State().Head.Rpa = 1;
  ASSERT_EQ(units::Open(2, "run.rpa"), 0);
  ASSERT_EQ(units::Open(8, "run.sum"), 0);
  // 13 points need two data lines; the closing integer comes after both.
  One_File(3, Run_File(13, {{0, 250.0f}, {5, 0.0f}}));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 13);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
  EXPECT_FLOAT_EQ(P().STEP, 0.1f);
  EXPECT_NEAR(P().THMAX, 11.2f, 1e-5f);
  EXPECT_FLOAT_EQ(P().TSAMP, 295.5f);
  EXPECT_EQ(P().Numor, 8123);
  EXPECT_EQ(rivano::Pattern_Readers().Bank_Number, 7);
  EXPECT_EQ(IWW(1), 1);
  EXPECT_FLOAT_EQ(VAR(1), 250.0f);
  EXPECT_FLOAT_EQ(Y(2), 1.0f);
  EXPECT_FLOAT_EQ(VAR(2), 0.2f);
  EXPECT_FLOAT_EQ(Y(13), 130.0f);
  EXPECT_NEAR(TXV(13), 11.2f, 1e-5f);
  const std::string out = Listing();
  EXPECT_NE(out.find(" => Number of data lines:     2"), std::string::npos);
  EXPECT_NE(out.find("R7B corundum       12-MAR-86  room temperature scan"), std::string::npos);
  EXPECT_NE(out.find(" -> Numor & Tsample:   8123295.5000"), std::string::npos);
  units::Close(2);
  units::Close(8);
  EXPECT_EQ(units_test::Slurp("run.rpa"),
            "DATT     8123   1      295.50  11.000  12.000   4.000   5.000   6.000   7.000   8.000 second title\n");
  EXPECT_EQ(units_test::Slurp("run.sum"), " => Numor & Tsample:   8123  295.50\n");
}

TEST_F(Patterns_Test, SummedMonitorsDropTheLastFullLineBeforeTheMarker) {
  std::vector<std::pair<int, float>> pairs;
  for (int i = 1; i <= 40; ++i) pairs.emplace_back(1, 100.0f);
  pairs[2] = {0, 0.0f};
  pairs[3] = {4, 100.0f};
  std::vector<std::pair<int, float>> marker(10, {0, -1000.0f});
  const std::string head = "H64 summed scan TSAMP 4.2\n" + std::string(16, ' ') + "   0.050\n  12.000\n";
  One_File(6, head + " 1000000  500000\n" + Pair_Lines(pairs, "(I2,F6.0)") + Pair_Lines(marker, "(I2,F6.0)"));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 30);   // four lines before the marker, the fourth not counted
  EXPECT_FLOAT_EQ(P().TSAMP, 4.2f);
  EXPECT_FLOAT_EQ(P().Variance_Scale, 2.0f);
  EXPECT_FLOAT_EQ(VAR(1), 200.0f);
  EXPECT_EQ(IWW(3), 1);
  EXPECT_FLOAT_EQ(Y(3), 1.0f);
  EXPECT_FLOAT_EQ(VAR(3), 2.0f);
  EXPECT_FLOAT_EQ(VAR(4), 50.0f);
  EXPECT_NEAR(P().THMAX, 12.0f + 29 * 0.05f, 1e-4f);
  EXPECT_NE(Listing().find("   -> Monitors: 1000000. 500000."), std::string::npos);

  // A second monitor below 1 leaves the variances of counting statistics.
  One_File(6, head + " 1000000       0\n" + Pair_Lines(pairs, "(I2,F6.0)") + Pair_Lines(marker, "(I2,F6.0)"));
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(P().Variance_Scale, 1.0f);
  EXPECT_FLOAT_EQ(VAR(1), 100.0f);
}

TEST_F(Patterns_Test, TwoAxisSigmasFromFileOrFromMonitors) {
  Pcr_Model_State().Head.Rpa = 1;
  ASSERT_EQ(units::Open(2, "run.rpa"), 0);
  const std::string head = "H63 scan\nsecond\nthird\n  ! a comment\n!another\n";
  One_File(5, head + "4 150.0 149.5 0 100000 50000\n10.0 0.5 11.5\n10 20 30 40\n");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 4);
  EXPECT_FLOAT_EQ(P().TSAMP, 150.0f);
  EXPECT_FLOAT_EQ(P().Variance_Scale, 2.0f);
  EXPECT_FLOAT_EQ(VAR(3), 60.0f);
  EXPECT_FLOAT_EQ(TXV(4), 11.5f);
  std::string out = Listing();
  EXPECT_NE(out.find("   ->   ! a comment"), std::string::npos);
  EXPECT_NE(out.find("SQRT(Yi*Cnorm/Monitor)"), std::string::npos);
  units::Close(2);
  EXPECT_EQ(units_test::Slurp("run.rpa"), "DATT        0   0      150.00\n");

  One_File(5, head + "4 150.0 149.5 0 100000 0.5\n10.0 0.5 11.5\n10 20 30 40\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(P().Variance_Scale, 1.0f);
  EXPECT_FLOAT_EQ(VAR(3), 30.0f);
  EXPECT_NE(Listing().find("assumed SQRT(Yi) "), std::string::npos);

  // Standard deviations: a zero intensity and a zero sigma are floored.
  One_File(5, head + "3 150.0 149.5 1 0 0\n10.0 0.5 11.0\n0 20 40\n0 2 4\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(Y(1), 1.0e-4f);
  EXPECT_FLOAT_EQ(VAR(1), 1.0f);
  EXPECT_FLOAT_EQ(VAR(3), 16.0f);
  EXPECT_NEAR(P().Variance_Scale, (1.0e4f + 0.2f + 0.4f) / 3, 1e-2f);
}

// n triplets (x, y, sigma) = (10 + 0.05 i, 200, 10) five a line.
std::string Triplets(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += Format("(F7.2,1X,F8.1,1X,F5.1)", 10.0f + 0.05f * i, 200.0f, 10.0f);
    if (i % 5 == 4 || i == n - 1) out += "\n";
  }
  return out;
}

TEST_F(Patterns_Test, TripletsKeepHalfTheSquaredSigma) {
  One_File(7, "   12 300.0 R52L triplets\n" + Triplets(12));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 12);
  EXPECT_EQ(P().Constant_Step_Flag, 0);
  EXPECT_FLOAT_EQ(P().TSAMP, 300.0f);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
  EXPECT_NEAR(P().STEP, 0.05f, 1e-5f);
  EXPECT_FLOAT_EQ(P().THMAX, 10.55f);
  EXPECT_FLOAT_EQ(VAR(7), 50.0f);
  EXPECT_FLOAT_EQ(P().Variance_Scale, 0.25f);
}

// The DMC/HRPT file of the range, with its intensities and (unless cut) its sigmas.
std::string Dmc_File(float thmax, int count, bool sigmas = true) {
  std::string t = "DMC run TSAMP 1.5\nsecond line\n10.0 0.1 " + Format("(F6.2)", thmax) + "\n";
  std::string y, s;
  for (int i = 1; i <= count; ++i) {
    y += Format("(F8.0)", 100.0f * i);
    s += Format("(F8.0)", 5.0f);
    if (i % 10 == 0 || i == count) {
      y += "\n";
      s += "\n";
    }
  }
  return t + y + (sigmas ? s : "");
}

TEST_F(Patterns_Test, DmcHrptCountsPointsWithItsOwnBias) {
  One_File(8, Dmc_File(11.9f, 20));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 20);
  EXPECT_FLOAT_EQ(P().TSAMP, 1.5f);
  EXPECT_FLOAT_EQ(VAR(20), 25.0f);
  EXPECT_FLOAT_EQ(Y(20), 2000.0f);
  EXPECT_NEAR(TXV(20), 11.9f, 1e-5f);
  float sum = 0;
  for (int i = 1; i <= 20; ++i) sum += 25.0f / (100.0f * i);
  EXPECT_NEAR(P().Variance_Scale, sum / 20, 1e-6f);
  One_File(8, Dmc_File(11.85f, 19));
  EXPECT_EQ(Read(), Intensity_Error);   // 19 points
}

// INSTR 4: n points, intensity 100 + i, sigma 10.0 (written as 100 with one implied decimal).
std::string Blocked_File(int n, int zero_y = 0, int zero_sigma = 0) {
  std::string t = "! synchrotron scan\n   ! second comment\n5.0 0.01 " + Format("(F8.3)", 5.0f + 0.01f * (n - 1)) + "\n";
  for (int b = 0; b < (n + 9) / 10; ++b) {
    std::string y, s;
    for (int j = 1; j <= 10; ++j) {
      const int i = b * 10 + j;
      y += Format("(F8.0)", i == zero_y ? 0.0f : 100.0f + i);
      s += Format("(I8)", i == zero_sigma ? 0 : 100);
    }
    t += y + "\n" + s + "\n";
  }
  return t;
}

TEST_F(Patterns_Test, BlockedSigmasFloorsAndBlockCount) {
  One_File(4, Blocked_File(25, 7, 9));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 25);
  EXPECT_FLOAT_EQ(Y(7), 106.0f);   // the intensity of point 6
  EXPECT_FLOAT_EQ(VAR(9), 1.0f);
  EXPECT_FLOAT_EQ(VAR(1), 100.0f);
  EXPECT_FLOAT_EQ(Y(25), 125.0f);
  EXPECT_NEAR(TXV(25), 5.24f, 1e-5f);
  // A multiple of ten points needs no block beyond its points.
  One_File(4, Blocked_File(20));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 20);
  // The first point has no neighbour: a zero intensity there takes the counting floor
  // instead of dividing the variance scale by zero.
  One_File(4, Blocked_File(20, 1, 1));
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(Y(1), 1.0f);
  EXPECT_FLOAT_EQ(VAR(1), 1.0f);
  EXPECT_TRUE(std::isfinite(P().Variance_Scale));
}

// INSTR -4 files: a point line of each layout with counts c and monitor m.
std::string Point_Line(const std::string& code, float c, float m) {
  if (code == "AUG86") return std::string(51, ' ') + Format("(F10.0,1X,F10.0)", m, c) + "\n";
  return std::string(24, ' ') + Format("(F7.0,1X,F7.0)", c, m) + "\n";
}
struct Segment {
  float x0, step, x1, t, m0, b;
  std::vector<std::pair<float, float>> points;   // (c, m)
};
std::string Raw_File(const std::string& code, float m_norm, const std::vector<Segment>& segs) {
  std::string t = code + "  raw synchrotron scan\n" + Format("(I8,F8.0,F10.0)", static_cast<int>(segs.size()), m_norm, 1.0f) + "\n";
  for (const Segment& s : segs) {
    t += Format("(3F8.3,3F8.1)", s.x0, s.step, s.x1, s.t, s.m0, s.b) + "\n";
    for (const auto& [c, m] : s.points) t += Point_Line(code, c, m);
  }
  return t;
}

TEST_F(Patterns_Test, RawSegmentsNormaliseWithDeadTime) {
  // c = 1000, t = 1, m = 10000, M0 = 10000: the dead-time corrected rate and its variance.
  One_File(-4, Raw_File("OCT85", 10000.0f, {{10.0f, 0.5f, 11.0f, 1.0f, 0.0f, 0.0f,
                                              {{1000.0f, 10000.0f}, {0.0f, 10000.0f}, {2000.0f, 10000.0f}}}}));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_NEAR(Y(1), 1002.47f, 0.01f);
  EXPECT_NEAR(VAR(1), 1004.94f, 0.01f);
  EXPECT_FLOAT_EQ(Y(2), 1.0f);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 11.0f);
  EXPECT_TRUE(std::isfinite(P().Variance_Scale));
  EXPECT_NE(Listing().find("raw synchrotron scan"), std::string::npos);
  // A normalised intensity of 0.005 is raised to 1.
  One_File(-4, Raw_File("FEB86", 1.0f, {{10.0f, 0.5f, 10.5f, 1.0f, 0.0f, 0.0f, {{5, 1000}, {5000, 1000}}}}));
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(Y(1), 1.0f);
  EXPECT_NEAR(Y(2), 5.0f / (1.0f - 2.4621e-6f * 5000.0f), 1e-4f);

  // Two segments in the later layout: the second starts at the first one's last point,
  // whose line it repeats and which is not counted twice.
  One_File(-4, Raw_File("AUG86", 100.0f,
                        {{10.0f, 0.5f, 11.0f, 2.0f, 0.0f, 0.0f, {{200, 100}, {400, 100}, {600, 100}}},
                         {11.0f, 0.5f, 12.0f, 2.0f, 0.0f, 0.0f, {{600, 100}, {800, 100}, {1000, 100}}}}));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 5);
  EXPECT_FLOAT_EQ(P().THMAX, 12.0f);
  EXPECT_NEAR(Y(4), 400.0f / (1.0f - 2.4621e-6f * 400.0f), 1e-3f);
  EXPECT_NEAR(Y(5), 500.0f / (1.0f - 2.4621e-6f * 500.0f), 1e-3f);
  EXPECT_FLOAT_EQ(TXV(5), 12.0f);
}

TEST_F(Patterns_Test, InstrumentFormatsRefuseBrokenFiles) {
  const std::string dmc_cut = Dmc_File(11.9f, 20, false);
  const std::string run13 = Run_File(13);
  const std::string trip = "   12 300.0 R52L triplets\n" + Triplets(12);
  const Segment one{10.0f, 0.5f, 11.0f, 1.0f, 0.0f, 0.0f, {{1000, 10000}, {1000, 10000}, {1000, 10000}}};
  const std::string raw_one = Raw_File("OCT85", 10000.0f, {one});
  const auto seg_with = [&](float t, float m0, float c) {
    Segment s = one;
    s.t = t;
    s.m0 = m0;
    s.points[1].first = c;
    return s;
  };
  std::vector<std::pair<int, float>> forty(40, {1, 100.0f});
  const std::string h64 = "H64\n" + std::string(16, ' ') + "   0.050\n  12.000\n    1000    1000\n";
  const std::string h64_marker = Pair_Lines({{0, -1000.0f}}, "(I2,F6.0)");
  const std::vector<Refusal> cases = {
      {"run file without its closing line", 3, run13.substr(0, run13.rfind("         7")), Intensity_Error},
      {"run file cut in its data", 3, run13.substr(0, run13.find(" second title") + 30), Intensity_Error},
      {"run file with one point", 3, Run_File(1), Intensity_Error},
      {"run file with too many points", 3, Run_File(601), "Too many points"},
      {"summed file with an unreadable temperature", 6, "H64 TSAMP hot\n" + h64.substr(4), Intensity_Error},
      {"summed file without its marker", 6, h64 + Pair_Lines(forty, "(I2,F6.0)"), Intensity_Error},
      {"summed file with the marker on line 2", 6, h64 + Pair_Lines({{1, 5.0f}}, "(I2,F6.0)") + h64_marker,
       Intensity_Error},
      {"summed file with a zero step", 6, "H64\n\n  12.000\n    1000    1000\n" + Pair_Lines(forty, "(I2,F6.0)"),
       Intensity_Error},
      {"summed file with more points than the arrays", 6,
       h64 + Pair_Lines(std::vector<std::pair<int, float>>(700, {1, 5.0f}), "(I2,F6.0)"), "Too many points"},
      {"two-axis without the range", 5, "a\nb\nc\n4 1 1 0 0 0\n", Intensity_Error},
      {"two-axis with a zero step", 5, "a\nb\nc\n4 1 1 0 0 0\n10 0 10\n1 2 3 4\n", Intensity_Error},
      {"two-axis with one point", 5, "a\nb\nc\n1 1 1 0 0 0\n10 1 10\n1\n", Intensity_Error},
      {"two-axis with too many points", 5, "a\nb\nc\n601 1 1 0 0 0\n10 1 10\n1\n", "Too many points"},
      {"two-axis missing sigmas", 5, "a\nb\nc\n4 1 1 1 0 0\n10 1 13\n1 2 3 4\n1 2\n", Intensity_Error},
      {"triplets ending early", 7, trip.substr(0, trip.rfind('\n', trip.size() - 2) + 1), Intensity_Error},
      {"triplets with one point", 7, "    1 300.0 t\n" + Triplets(1), Intensity_Error},
      {"triplets with too many points", 7, "  601 300.0 t\n" + Triplets(5), "Too many points"},
      {"triplets with a text header", 7, "twelve\n" + Triplets(12), Intensity_Error},
      {"DMC without sigmas", 8, dmc_cut, Intensity_Error},
      {"DMC cut in its intensities", 8, dmc_cut.substr(0, dmc_cut.size() - 20), Intensity_Error},
      {"DMC with a zero step", 8, "t\nt\n10 0 20\n", Intensity_Error},
      {"DMC with too many points", 8, "t\nt\n10 0.01 20\n", "Too many points"},
      {"DMC with an unreadable temperature", 8, "t TSAMP x\nt\n10 0.1 20\n", Intensity_Error},
      {"blocked file cut", 4, Blocked_File(25).substr(0, 200), Intensity_Error},
      {"blocked file of comments", 4, "! a\n! b\n", Intensity_Error},
      {"blocked file with a zero step", 4, "5 0 6\n", Intensity_Error},
      {"blocked file with one point", 4, "5 1 5\n", Intensity_Error},
      {"blocked file with too many points", 4, "0 0.001 10\n", "Too many points"},
      {"raw file with an unknown date code", -4, Raw_File("JAN87", 10000.0f, {one}), Intensity_Error},
      {"raw file without segments", -4, Raw_File("OCT85", 10000.0f, {}), Intensity_Error},
      {"raw file cut in a segment", -4, raw_one.substr(0, raw_one.rfind('\n', raw_one.size() - 2) + 1), Intensity_Error},
      {"raw file with a zero step", -4, Raw_File("OCT85", 1.0f, {{1, 0, 2, 1, 0, 0, {}}}), Intensity_Error},
      {"raw file with too many points", -4, Raw_File("OCT85", 1.0f, {{0, 0.01f, 10, 1, 0, 0, {}}}),
       "Too many points"},
      {"raw file with a zero counting time", -4, Raw_File("OCT85", 1.0f, {seg_with(0, 0, 1000)}),
       "Zero time in *.DAT"},
      {"raw file with the monitor at its offset", -4, Raw_File("OCT85", 1.0f, {seg_with(1, 10000, 1000)}),
       "Monitor count equal to its offset in *.DAT"},
      {"raw file beyond the dead time", -4, Raw_File("OCT85", 1.0f, {seg_with(1, 0, 9.0e5f)}),
       "Count rate beyond the dead-time correction in *.DAT"},
      {"raw file with a zero normalising monitor", -4, Raw_File("OCT85", 0.0f, {one}),
       "Zero normalising monitor in *.DAT"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.boxes.clear();
    // Points an earlier pattern left must not pass for this file's data.
    for (int i = 1; i <= Max_Points; ++i) A().Y(i, 1) = 77.0f;
    One_File(c.ins, c.text);
    EXPECT_EQ(Read(), c.box);
  }
  // The date code is named in the listing before the stop.
  EXPECT_NE(Listing().find("     When was this data taken. OCT85,FEB86 or AUG86 ?"), std::string::npos);
}

// A tab among the fixed columns of a record is one column where it stands for several: the
// fields after it are read from other columns (a blank made of it joins two numbers). The
// header lines and data records read in fixed columns refuse it, naming the file, the line
// and the column, as the blocks of fixed fields do.
TEST_F(Patterns_Test, TabsAmongTheFixedColumnsAreRefused) {
  const std::string run13 = Run_File(13);
  const auto tab_at = [](std::string text, int line, std::size_t column) {
    std::size_t at = 0;
    for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
    text.insert(column > 0 ? at + column - 1 : text.find('\n', at), "\t");   // 0: at the line's end
    return text;
  };
  const Segment one{10.0f, 0.5f, 11.0f, 1.0f, 0.0f, 0.0f, {{1000, 10000}, {1000, 10000}, {1000, 10000}}};
  const std::string raw_one = Raw_File("OCT85", 10000.0f, {one});
  const struct {
    const char* name;
    int ins;
    std::string text;
    int line;
    int column;
  } cases[] = {
      {"run file parameter line", 3, tab_at(run13, 4, 1), 4, 1},
      {"run file pair line", 3, tab_at(run13, 6, 9), 6, 9},
      {"raw file segment line", -4, tab_at(raw_one, 3, 9), 3, 9},
      {"raw file point line", -4, tab_at(raw_one, 4, 1), 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.lines.clear();
    One_File(c.ins, c.text);
    EXPECT_EQ(Read(), Intensity_Error);
    const std::string why = " => The data file data.dat holds a tab at line " + std::to_string(c.line) + ", column " +
                            std::to_string(c.column) + ", among the fixed columns of its format: the fields after it "
                            "would be read from other columns; write blanks instead";
    EXPECT_NE(std::find(sink_.lines.begin(), sink_.lines.end(), why), sink_.lines.end())
        << ::testing::PrintToString(sink_.lines);
  }
  // a tab after the last field changes nothing
  One_File(3, tab_at(run13, 6, 0));
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 13);
}

}  // namespace
}  // namespace patterns_test
