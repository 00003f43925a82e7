// The free X,Y,sigma format and the Socabim UXD reader.
#include <gtest/gtest.h>

#include <cmath>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

const char* const Uxd_Error = "Error on Socabim UXD Intensity file, check your instr parameter!";

TEST_F(Patterns_Test, XYWithoutHeadingTakesSixCommentLines) {
  One_File(10, "my pattern\nline 2\nline 3\nT: TSAMP 295.0\nline 5\nline 6\n"
               "1.0 10 1\n1.1 20 2\n1.3 40 0\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(P().TSAMP, 295.0f);
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_EQ(P().Constant_Step_Flag, 0);
  EXPECT_FLOAT_EQ(P().THMIN, 1.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 1.3f);
  EXPECT_NEAR(P().STEP, 0.15f, 1e-6f);
  EXPECT_FLOAT_EQ(VAR(2), 4.0f);
  EXPECT_FLOAT_EQ(VAR(3), 1.0f);   // sigma 0: variance 1
  EXPECT_NEAR(P().Variance_Scale, (0.1f + 0.2f + 1.0f / 40.0f) / 3.0f, 1e-6f);
  EXPECT_NE(Listing().find(" -> COMMENT: line 6"), std::string::npos);
}

TEST_F(Patterns_Test, XYHeadingWithScalesTemperatureAndLimits) {
  rivano::Pcr_Model_State().Head.Rpa = 1;
  ASSERT_EQ(units::Open(2, "run.rpa"), 0);
  One_File(10, "XYDATA\r\nINTER 0.001 2.0 0 0.0\r\nTEMP 12.5\r\nh4\r\nh5\r\nh6\r\n"
               "! comment\r\ntext that is no data\r\n"
               "1000 0 0\r\n4000 5 1\r\n0 0 0\r\n5000 10 2\r\n90000 20 3\r\n95000 30 4\r\n");
  P().TOF_Range_Min = 5000.0f;
  P().TOF_Range_Max = 90000.0f;
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 2);
  EXPECT_FLOAT_EQ(TXV(1), 5.0f);
  EXPECT_FLOAT_EQ(TXV(2), 90.0f);
  EXPECT_FLOAT_EQ(Y(1), 20.0f);
  EXPECT_FLOAT_EQ(VAR(1), 16.0f);
  EXPECT_FLOAT_EQ(VAR(2), 36.0f);
  EXPECT_FLOAT_EQ(P().TSAMP, 12.5f);
  EXPECT_EQ(P().Numor, 1);
  units::Close(2);
  EXPECT_EQ(units_test::Slurp("run.rpa"), "DATT        1   1       12.50\n");
  EXPECT_NE(Listing().find(" -> Input X-values multiplied internally by       0.0010"), std::string::npos);
}

TEST_F(Patterns_Test, XYZeroIntensityAndMissingSigmas) {
  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 0 0.5\n11 5 0.5\n12 6 0.5\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(Y(1), 1.0e-5f);
  EXPECT_FLOAT_EQ(VAR(1), 1.0f);
  EXPECT_NEAR(P().Variance_Scale, (1000.0f + 0.25f / 5 + 0.25f / 6) / 3, 1e-3f);
  EXPECT_NE(Listing().find(" => 1 point(s) with a zero count: their variance is taken as 1; point(s) 1 (x = 10.0000)"),
            std::string::npos)
      << Listing();
  const std::size_t before = Listing().size();   // the listing of the next read follows

  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 7 0\n11 5 0\n12 6 0\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(VAR(1), 7.0f);
  EXPECT_FLOAT_EQ(VAR(3), 6.0f);
  EXPECT_FLOAT_EQ(P().Variance_Scale, 1.0f);
  EXPECT_EQ(Listing().find("zero count", before), std::string::npos);

  // Two columns: the variances are the counts, and a zero count has variance 1 (not the
  // floor of its intensity, which would weigh it 100000 times a count of one).
  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 7\n11 0\n12 6\n13 0\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(VAR(1), 7.0f);
  EXPECT_FLOAT_EQ(Y(2), 1.0e-5f);
  EXPECT_FLOAT_EQ(VAR(2), 1.0f);
  EXPECT_FLOAT_EQ(VAR(4), 1.0f);
  EXPECT_NE(Listing().find(" => 2 point(s) with a zero count: their variance is taken as 1; point(s) 2 (x = 11.0000), "
                           "4 (x = 13.0000)"),
            std::string::npos)
      << Listing();
}

// A line of more fields than x, y and sigma keeps the rule of the format (the first three
// are read), and the listing says so once: the first such line, its fields and how many
// such lines there were. A tab inside a count ("7<TAB>68") makes one of them.
TEST_F(Patterns_Test, XYLinesOfMoreFieldsAreNamedOnce) {
  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 700 26\n11 7\t68 27.7\n12 800 28 extra\n13 900 30\n");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 4);
  EXPECT_FLOAT_EQ(Y(2), 7.0f);       // as the format reads it
  EXPECT_FLOAT_EQ(VAR(2), 68.0f * 68.0f);
  EXPECT_FLOAT_EQ(VAR(3), 28.0f * 28.0f);
  const std::string note =
      " => Line 8 of the data file data.dat holds 4 fields, of which the first 3 are read; 2 lines hold more fields "
      "than are read: what follows them is not read";
  const std::string listing = Listing();
  EXPECT_NE(listing.find(note), std::string::npos) << listing;
  EXPECT_EQ(listing.find(" fields than are read"), listing.rfind(" fields than are read"));
  // Lines of three fields: no such line.
  const std::size_t before = listing.size();
  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 700 26\n11 768\t27.7\n12\t800\t28\n");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(Listing().find("more fields than are read", before), std::string::npos);
}

// A data line that cannot be read is named with its file, its line and the cause: a count
// "0x300" said "Error reading a profile DATA file:" and no more in the listing, and a lone CR
// before a sigma (a line of one value after it) was refused as abscissae out of order.
TEST_F(Patterns_Test, XYDamagedLinesAreNamedWithTheirFileAndLine) {
  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 700 26\n11 0x300 27\n12 800 28\n");
  EXPECT_EQ(Read(), "Program interrupted");
  const auto on_screen = [&](const std::string& text) {
    return std::any_of(sink_.lines.begin(), sink_.lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  const std::vector<std::string> expected = {" Error reading a profile DATA file: data.dat",
                                             " FindFMT: invalid character in a numeric field !", " '11 0x300 27'",
                                             " -----^", " => Please check your input file at line:      8 !"};
  for (const std::string& l : expected) {
    EXPECT_TRUE(on_screen(l)) << l << ::testing::PrintToString(sink_.lines);
    EXPECT_NE(Listing().find(l), std::string::npos) << l;
  }
  sink_.lines.clear();
  One_File(10, "XYDATA\nh\nh\nh\nh\nh\n10 700 26\n11 750\r27\n12 800 28\n");
  EXPECT_EQ(Read(), "Error on Intensity file, check your instr parameter!");
  const std::string why = " => Line 9 of the data file data.dat holds one value ('27'): a point gives x, y and sigma, or x and y";
  EXPECT_TRUE(on_screen(why)) << ::testing::PrintToString(sink_.lines);
  EXPECT_NE(Listing().find(why), std::string::npos);
}

TEST_F(Patterns_Test, XYInterpolationOntoAConstantStep) {
  std::string text = "XYDATA\nINTER 1.0 1.0 1 0.05\nh\nh\nh\nh\n";
  const double xs[] = {10.0, 10.12, 10.3, 10.45, 10.61, 10.8, 11.0};
  for (double x : xs) text += fortio::Format("(F8.3,2F10.3)", x, 100.0 + 50.0 * std::sin(3 * x), 2.0) + "\n";
  One_File(10, text);
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().Constant_Step_Flag, 1);
  EXPECT_EQ(P().NPTS, 21);
  EXPECT_FLOAT_EQ(P().STEP, 0.05f);
  EXPECT_NEAR(P().THMAX, 11.0f, 1e-5f);
  // Spline values at the read points give the read intensities back.
  EXPECT_NEAR(Y(1), 100.0 + 50.0 * std::sin(30.0), 1e-3);
  EXPECT_NEAR(Y(21), 100.0 + 50.0 * std::sin(33.0), 1e-3);
  EXPECT_NEAR(VAR(11), 4.0f, 1e-4f);
  // Between them, the natural cubic spline through the read points (scipy's CubicSpline
  // with bc_type='natural' on the same rounded values).
  const std::pair<int, double> spline[] = {{2, 52.6394}, {4, 58.7647}, {7, 75.3330},
                                           {12, 111.5447}, {17, 141.6380}, {20, 148.7085}};
  for (const auto& [i, y] : spline) EXPECT_NEAR(Y(i), y, 2e-3) << i;
  for (int i = 1; i <= 21; ++i) {
    EXPECT_GE(Y(i), 1.0f);
    EXPECT_EQ(A().BK(i, 1), 0.0f);
    EXPECT_EQ(A().YC(i, 1), 0.0f);
  }
  EXPECT_NEAR(TXV(7), 11.0f, 1e-5f);   // the read abscissae stay
}

TEST_F(Patterns_Test, XYRefusals) {
  std::string many;
  for (int i = 0; i <= Max_Points; ++i) many += std::to_string(i + 1) + " 5 1\n";
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"XYDATA\nh\nh\nh\nh\nh\n1.0 2 3\n2.0 abc 2\n", "Program interrupted"},
      {"XYDATA\nINTER x y\nh\nh\nh\nh\n1 2 3\n2 3 4\n", "Program interrupted"},
      {"XYDATA\nh\nh\n", "Error on Intensity file, check your instr parameter!"},
      {"c\nc\nc\nc\nc\nc\n1 5 1\n", "Error on Intensity file, check your instr parameter!"},
      {"c\nc\nc\nc\nc\nc\n" + many, "Too many points"},
      {"XYDATA\nINTER 1 1 1 0.0001\nh\nh\nh\nh\n1 2 3\n2 3 4\n", "Too many points"},
      {"XYDATA\nINTER 1 1 1 0.0\nh\nh\nh\nh\n1 2 3\n2 3 4\n",
       "Error on Intensity file, check your instr parameter!"},
      {"XYDATA\nINTER 1 1 1 0.1\nh\nh\nh\nh\n1 2 3\n1 3 4\n2 3 4\n",
       "X,Y,sigma data cannot be interpolated: the abscissae must increase from point to point"},
  };
  for (const auto& [text, box] : cases) {
    SCOPED_TRACE(text);
    sink_.boxes.clear();
    One_File(10, text);
    EXPECT_EQ(Read(), box);
  }
  EXPECT_FALSE(sink_.lines.empty());
}

TEST_F(Patterns_Test, UxdHeaderAndBlankSeparatedCounts) {
  One_File(9, "; comment\n_START=10.00\n_STEPSIZE=0.02\n_TSAMPLE\n_COUNTS\n100 200 300\n400 0\n");
  // "_TSAMPLE" holds the keyword without a number: the file is refused.
  EXPECT_EQ(Read(), Uxd_Error);
  One_File(9, "; comment\n_START=10.00\n_STEPSIZE=0.02\n_STEPTIME=\n_COUNTS\n100 200 300\n400 0\n\n9\n");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 5);
  EXPECT_FLOAT_EQ(Y(4), 400.0f);
  EXPECT_FLOAT_EQ(VAR(4), 400.0f);
  EXPECT_FLOAT_EQ(VAR(5), 1.0f);        // a zero count
  EXPECT_FLOAT_EQ(VAR(Max_Points), 1.0f);
  EXPECT_NEAR(P().THMAX, 10.08f, 1e-5f);
  EXPECT_NEAR(TXV(3), 10.04f, 1e-5f);
  EXPECT_NE(Listing().find("    _START=10.00"), std::string::npos);
}

TEST_F(Patterns_Test, UxdLayoutsAndSeparators) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<float> y;
  };
  const std::string head = "_START=5\n_STEPSIZE=0.1\n_STEPTIME=2.0\n";
  const std::vector<Case> cases = {
      {"2theta cps, tab", "_2THETACPS\n10.00\t50\n10.10\t60\n", {100, 120}},
      {"cps stay rates", "_CPS\n50 60\n", {50, 60}},
      {"comma counts", "_COUNTS\n1,2,3\n4,5,6\n7,8\n", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"comma 2theta counts", "_2THETACOUNTS\n5.0,1,2\n5.2,3,4\n", {1, 2, 3, 4}},
      {"semicolon, text ends", "_COUNTS = 2\nignored line\n1;2\n3;x\n7;8\n", {1, 2, 3}},
      {"keyword with CR LF", "_2THETACOUNTS\r\n5.0\t11\r\n5.1\t12\r\n", {11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    One_File(9, head + c.body);
    ASSERT_EQ(Read(), "");
    ASSERT_EQ(P().NPTS, static_cast<int>(c.y.size()));
    for (std::size_t i = 0; i < c.y.size(); ++i) EXPECT_FLOAT_EQ(Y(static_cast<int>(i) + 1), c.y[i]);
  }
  // The 2theta column gives the abscissae (here not on the step from _START), a count
  // after it on the same line the next step.
  One_File(9, head + "_2THETACOUNTS\n10.00 50 51\n10.23 60\n10.31 70\n");
  ASSERT_EQ(Read(), "");
  ASSERT_EQ(P().NPTS, 4);
  EXPECT_FLOAT_EQ(TXV(1), 10.0f);
  EXPECT_FLOAT_EQ(TXV(2), 10.1f);
  EXPECT_FLOAT_EQ(TXV(3), 10.23f);
  EXPECT_FLOAT_EQ(TXV(4), 10.31f);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 10.31f);
  EXPECT_EQ(P().Constant_Step_Flag, 0);
  // On the step: a pattern of constant step still.
  One_File(9, head + "_2THETACOUNTS\n7.0 1\n7.1 2\n7.2 3\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(TXV(3), 7.2f);
  EXPECT_EQ(P().Constant_Step_Flag, 1);
  // Without the column: from _START and _STEPSIZE.
  One_File(9, head + "_COUNTS\n1 2 3\n");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(TXV(3), 5.2f);
  EXPECT_EQ(P().Constant_Step_Flag, 1);
}

TEST_F(Patterns_Test, UxdRefusals) {
  std::string many = "_START=1\n_STEPSIZE=0.1\n_COUNTS\n";
  for (int i = 0; i <= Max_Points; ++i) many += "5\n";
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"_START=1\n_STEPSIZE=0.1\n", Uxd_Error},
      {"_START=1\n_STEPSIZE=0.1\n_COUNTS=\n", Uxd_Error},
      {"_START=1\n_STEPSIZE=0.1\n_COUNTS\n", Uxd_Error},
      {"_START=1\n_STEPSIZE=0.1\n_COUNTS\n5\n", Uxd_Error},
      {"_START=1\n_STEPSIZE=0\n_COUNTS\n5 6\n", Uxd_Error},
      {"_STEPSIZE=0.1\n_COUNTS\n5 6\n", Uxd_Error},
      {"_START=one\n_STEPSIZE=0.1\n_COUNTS\n5 6\n", Uxd_Error},
      {"_START=1\n_STEPSIZE=0.1\n_STEPCOUNT=601\n_COUNTS\n5 6\n", "Too many points"},
      {"_START=1\n_STEPSIZE=0.1\n_STEPCOUNT=1e30\n_COUNTS\n5 6\n", "Too many points"},
      {many, "Too many points"},
      {"_START=1\n_STEPSIZE=0.1\n_STEPCOUNT=3\n_COUNTS\n5 6\n", Uxd_Error},
  };
  for (const auto& [text, box] : cases) {
    SCOPED_TRACE(text.substr(0, 60));
    sink_.boxes.clear();
    One_File(9, text);
    EXPECT_EQ(Read(), box);
  }
  // The count the file states must be the points it holds: the file and both numbers.
  EXPECT_EQ(sink_.lines.back(), " => The data file data.dat says _STEPCOUNT=3 (line 3), but holds 2 intensities, the "
                                "counts ending at the end of the file");
  One_File(9, "_START=1\n_STEPSIZE=0.1\n_STEPCOUNT=2\n_COUNTS\n5 6\n");
  EXPECT_EQ(Read(), "");
  // Counts that end on a line of text: the line is named.
  One_File(9, "_START=1\n_STEPSIZE=0.1\n_STEPCOUNT=4\n_COUNTS\n5 6\n7\nend 9x\n10\n");
  EXPECT_EQ(Read(), Uxd_Error);
  EXPECT_EQ(sink_.lines.back(), " => The data file data.dat says _STEPCOUNT=4 (line 3), but holds 3 intensities, the "
                                "counts ending at line 7 ('end 9x')");
  // A damaged count among counts is no end of them: the line and the count are named.
  One_File(9, "_START=1\n_STEPSIZE=0.1\n_STEPCOUNT=4\n_COUNTS\n5 6\n7\n8 9x\n10\n");
  EXPECT_EQ(Read(), Uxd_Error);
  EXPECT_EQ(sink_.lines.back(), " => Line 7 of the data file data.dat ('8 9x'): '9x' is no number");
}

// A count that is no number, or a slash that leaves a count not given, on a line of
// blank-separated counts is refused naming the file and the line. A line is read in free
// form for as many counts as it has items, a field between separators for one: a comma in a
// count makes two values of it ("7,68" for 7.68), of which the first is read, and the run
// tells the line and its counts. A tab parts counts as a blank does ("7<TAB>68" is two
// counts, one more than the file states); a separator at the end of a line reads as before.
TEST_F(Patterns_Test, UxdCountSplitByASeparatorIsRefused) {
  const std::string head = "_START=5\n_STEPSIZE=0.1\n_STEPCOUNT=6\n_COUNTS\n";
  const struct {
    std::string body;
    const char* line;   // the screen line that refuses the file, empty when the file reads
    const char* told = "";   // the note of a file that reads
    float y5 = 500.0f;
  } cases[] = {
      {"100 200 300\n400 7\t68 500\n", " => The data file data.dat says _STEPCOUNT=6 (line 3), but holds 7 intensities, "
                                       "the counts ending at the end of the file"},
      {"100 200 300\n400 500 /\n", " => Line 6 of the data file data.dat ('400 500 /'): '/' is not one count: the items "
                                    "of a line without separators are separated by blanks"},
      {"100 200 300\n400 1E 500\n", " => Line 6 of the data file data.dat ('400 1E 500'): '1E' is no number"},
      {"100 200 300\n400 7,68 500\n", "", " => WARNING: line 6 of data.dat holds 4 values where 3 are read: is a decimal comma meant?",
       7.0f},
      {"100;200;300\n400;7 68;500\n", "", " => WARNING: line 6 of data.dat holds 4 values where 3 are read: the rest is not used",
       7.0f},
      {"100;200;300\n400;500;600,5\n", "", " => WARNING: line 6 of data.dat holds 4 values where 3 are read: is a decimal comma meant?"},
      {"100 200 300\n400 500 600\t\n", ""},
      {"100\t200\t300\n400\t500\t600\t\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    sink_.lines.clear();
    One_File(9, head + c.body);
    if (*c.line == 0) {
      ASSERT_EQ(Read(), "");
      EXPECT_EQ(P().NPTS, 6);
      EXPECT_FLOAT_EQ(Y(5), c.y5);
      if (*c.told) {
        EXPECT_TRUE(Said(sink_, c.told)) << (sink_.lines.empty() ? "" : sink_.lines.back());
      }
      continue;
    }
    EXPECT_EQ(Read(), Uxd_Error);
    ASSERT_FALSE(sink_.lines.empty());
    EXPECT_EQ(sink_.lines.back(), c.line);
  }
}

TEST_F(Patterns_Test, MeasuredUxdFileMatchesAnIndependentReader) {
  rivano::Deallocate_Dynamic_Arrays();
  rivano::Dims().Dimension_Limits.MaxPOINT = 3000;
  rivano::Allocate_Dynamic_Arrays();
  std::filesystem::copy_file(std::string(RVS_TEST_DATA) + "/BT86_.UXD", "BT86_.UXD");
  rivano::Pcr_Model_State().Head.NPATT = 1;
  Pattern(1, 9, "BT86_", ".uxd");   // found as .UXD
  ASSERT_EQ(Read(), "");
  // What xyconv (libxy) reads from the same file.
  EXPECT_EQ(P().NPTS, 2374);
  EXPECT_FLOAT_EQ(P().THMIN, 3.0f);
  EXPECT_NEAR(P().THMAX, 40.0f, 1e-3f);
  EXPECT_NEAR(TXV(2374), 40.0f, 1e-3f);
  // The 2theta column as xyconv gives it, where start + i x step is up to 0.005 off.
  EXPECT_FLOAT_EQ(TXV(2), 3.016f);
  EXPECT_FLOAT_EQ(TXV(3), 3.031f);
  EXPECT_FLOAT_EQ(TXV(2373), 39.98f);
  EXPECT_FLOAT_EQ(TXV(2374), 40.0f);
  double sum = 0.0;
  for (int i = 1; i <= P().NPTS; ++i) sum += Y(i);
  EXPECT_EQ(sum, 918372.0);
  EXPECT_FLOAT_EQ(P().Y_Max, 5774.0f);
  EXPECT_FLOAT_EQ(Y(1), 187.0f);
  EXPECT_FLOAT_EQ(Y(2374), 269.0f);
  EXPECT_EQ(P().Data_File_Extension, ".UXD");
}

}  // namespace
}  // namespace patterns_test
