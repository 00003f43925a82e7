#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "refine/run/tests/stage_test_support.h"
#include "refine/run/variance_corrections.h"

namespace rivano {
namespace {

class Variance_Corrections_Test : public stage_test::Stage_Test {
 protected:
  // Seven table lines x = 10, 20, ... 70 with c = 1..7 (c^2 = 1, 4, 9, ...), code S 0.
  static std::string Table(int lines = 7, float fact = 1.0f, int code = 0) {
    std::string t = "my header\n" + std::to_string(code) + " " + std::to_string(fact) + "\n";
    for (int k = 1; k <= lines; ++k) t += std::to_string(10 * k) + " " + std::to_string(k) + "\n";
    return t;
  }
  // The points of the test, then points far above every table up to ten in all (the
  // table is read up to as many lines as the pattern has points).
  void Points(std::vector<float> x, float var = 100.0f) {
    while (x.size() < 10) x.push_back(2000.0f);
    auto& pa = Dims().Arrays.Pattern_Arrays;
    for (std::size_t i = 0; i < x.size(); ++i) {
      pa.TXV(static_cast<int>(i) + 1, 1) = x[i];
      pa.VAR(static_cast<int>(i) + 1, 1) = var;
    }
    npts = static_cast<int>(x.size());
  }
  float Var(int i) { return Dims().Arrays.Pattern_Arrays.VAR(i, 1); }
  // Column k (from 0) of the check file test_var.xy.
  std::vector<float> Column(const std::string& file, int k) {
    std::vector<float> v;
    for (const std::string& l : File_Lines(file)) {
      float c[4] = {0, 0, 0, 0};
      fortio::Read_List(l, c[0], c[1], c[2]);
      v.push_back(c[k]);
    }
    return v;
  }
  int npts = 0;
  void SetUp() override {
    Stage_Test::SetUp();
    pcr::Files(1).Data_Name = "pat1";
    pcr::Pat(1).Job = 0;
  }
};

TEST_F(Variance_Corrections_Test, InterpolatesTheSquaresInsideTheTable) {
  units_test::Put_File("corr_var.wgt", Table(7, 2.0f));
  Points({15, 25, 60, 65, 5});
  Read_Variance_Corrections(1, npts);
  // corr at 15 = (1+4)/2, at 25 = (4+9)/2, at 60 = 36; 65 and 5 are outside [10, 60].
  EXPECT_FLOAT_EQ(Var(1), 100 - 2 * 2.5f);
  EXPECT_FLOAT_EQ(Var(2), 100 - 2 * 6.5f);
  EXPECT_FLOAT_EQ(Var(3), 100 - 2 * 36.0f);
  EXPECT_FLOAT_EQ(Var(4), 100);
  EXPECT_FLOAT_EQ(Var(5), 100);
  EXPECT_EQ(File_Lines("test_var.xy").size(), 10u);
  EXPECT_EQ(File_Lines("test_var2.xy").size(), 3u);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => File for modifying variances => corr_var.wgt"));
  EXPECT_TRUE(Has(out, " => Header: my header"));
  EXPECT_TRUE(Has(out, "    Multiplier factor:     2.0000"));
  EXPECT_TRUE(Has(out, "    Scattering variable: 2Theta "));
}

// The points may come in any order: decreasing abscissae are corrected in every interval.
TEST_F(Variance_Corrections_Test, DecreasingAbscissaeAreCorrectedEverywhere) {
  units_test::Put_File("corr_var.wgt", Table());
  Points({55, 45, 35, 25, 15});
  Read_Variance_Corrections(1, npts);
  const float want[] = {30.5f, 20.5f, 12.5f, 6.5f, 2.5f};   // (c_j^2 + c_{j+1}^2) / 2
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(Var(i), 100 - want[i - 1]) << i;
}

TEST_F(Variance_Corrections_Test, CompanionFileOfThePatternComesFirst) {
  units_test::Put_File("corr_var.wgt", Table(7, 1.0f));
  units_test::Put_File("pat1.wgt", Table(7, 3.0f));
  Points({15});
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 100 - 3 * 2.5f);
  EXPECT_TRUE(Has(Records(7), " => File for modifying variances => pat1.wgt"));
}

TEST_F(Variance_Corrections_Test, SixLinesAreEnoughFiveAreNot) {
  units_test::Put_File("corr_var.wgt", Table(6));
  Points({15, 25});
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 97.5f);

  units_test::Put_File("corr_var.wgt", Table(5));
  Points({15, 25});
  std::remove("test_var.xy");
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 100.0f);
  EXPECT_FALSE(units::File_Exists("test_var.xy"));
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => WARNING: too small number of points in file => corr_var.wgt"));
  EXPECT_TRUE(Has(out, " => WARNING: corrected variances are not used!"));
}

TEST_F(Variance_Corrections_Test, FileProblemsAreWarnings) {
  Points({15});
  Read_Variance_Corrections(1, npts);
  EXPECT_TRUE(Has(Records(7), " => WARNING: File corr_var.wgt, for correcting variances, not found!"));
  units_test::Put_File("corr_var.wgt", "header\nnot numbers\n1 1\n");
  Read_Variance_Corrections(1, npts);
  EXPECT_TRUE(Has(Records(7), " => WARNING: error reading file => corr_var.wgt"));
  // A file that ends before its head line: the screen and the listing say where, and the
  // variances stay as read.
  for (const auto& [text, where] : {std::pair<std::string, std::string>{"", "the file corr_var.wgt is empty"},
                                    {"header\n", "the file corr_var.wgt ends after its line 1"}}) {
    units_test::Put_File("corr_var.wgt", text);
    screen.lines.clear();
    Read_Variance_Corrections(1, npts);
    const std::string says = " => WARNING: " + where +
                             ": the code of the scattering variable and the multiplier are not given: the variances are not "
                             "corrected";
    EXPECT_TRUE(Has(screen.lines, says)) << ::testing::PrintToString(screen.lines);
    EXPECT_TRUE(Has(Records(7), says));
    EXPECT_FLOAT_EQ(Var(1), 100.0f);
  }
  // A bad line ends the table and is counted: five good lines and the bad one make six.
  units_test::Put_File("corr_var.wgt", Table(5) + "x y\n70 7\n");
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 97.5f);
}

// A line longer than the units read ended the table there without a word (a table of its
// first lines used, or too few of them): the listing names it and the variances stay as
// read, in the header lines as in the table.
TEST_F(Variance_Corrections_Test, ALineLongerThanTheUnitsReadIsNamed) {
  const std::string huge(1048580, ' ');
  const std::string table = Table(7);
  const std::size_t third = table.find('\n', table.find('\n', table.find('\n') + 1) + 1) + 1;
  for (const auto& [text, line] : {std::pair<std::string, int>{table.substr(0, third) + huge + "\n" + table.substr(third), 4},
                                   {table + huge + "\n", 10},
                                   {huge + "\n" + table, 1}}) {
    SCOPED_TRACE(line);
    Clear(7);
    units_test::Put_File("corr_var.wgt", text);
    Points({15, 25});
    Read_Variance_Corrections(1, npts);
    EXPECT_FLOAT_EQ(Var(1), 100);
    const auto out = Records(7);
    EXPECT_TRUE(Has(out, " => WARNING: Line " + std::to_string(line) +
                             " of the file corr_var.wgt cannot be read: a line is longer than 1048576 characters"));
    EXPECT_TRUE(Has(out, " => WARNING: corrected variances are not used!"));
  }
}

TEST_F(Variance_Corrections_Test, OtherAbscissaKindsGetNoCorrection) {
  units_test::Put_File("corr_var.wgt", Table());
  pcr::Pat(1).Uni = 3;
  Points({15, 25});
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 100.0f);
  EXPECT_EQ(File_Lines("test_var.xy").size(), 10u);
  EXPECT_TRUE(File_Lines("test_var2.xy").empty());
}

TEST_F(Variance_Corrections_Test, SignOfTheTableValueDoesNotMatter) {
  std::string t = "h\n0 1.0\n";
  for (int k = 1; k <= 7; ++k) t += std::to_string(10 * k) + (k % 2 ? " -2\n" : " 2\n");
  units_test::Put_File("corr_var.wgt", t);
  Points({15, 33});
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 96.0f);
  EXPECT_FLOAT_EQ(Var(2), 96.0f);
}

// s = 1/d of a 2theta pattern: v = 2 sin(theta) / lambda.
TEST_F(Variance_Corrections_Test, ReciprocalSpacingVariable) {
  std::string t = "h\n2 1.0\n";
  for (int k = 0; k < 7; ++k) t += std::to_string(0.1 * k) + " " + std::to_string(k) + "\n";
  units_test::Put_File("corr_var.wgt", t);
  pcr::Inst(1).Lambda[0] = 1.5406f;
  Points({30.0f});
  Read_Variance_Corrections(1, npts);
  const double v = 2.0 * std::sin(15.0 * 3.14159265358979 / 180.0) / 1.5406;   // 0.336
  const int j = static_cast<int>(v / 0.1);
  const double c0 = j * j, c1 = (j + 1) * (j + 1);
  EXPECT_NEAR(Var(1), 100 - (c0 + (v - 0.1 * j) / 0.1 * (c1 - c0)), 1e-3);
}

// A correction larger than the variance would leave a negative variance: the point keeps
// its statistical variance and the listing says how many did.
TEST_F(Variance_Corrections_Test, NonPositiveResultKeepsTheVariance) {
  units_test::Put_File("corr_var.wgt", Table(7, 10.0f));
  Points({55, 15});
  Read_Variance_Corrections(1, npts);
  EXPECT_FLOAT_EQ(Var(1), 100.0f);          // 100 - 10 * 30.5 < 0
  EXPECT_FLOAT_EQ(Var(2), 75.0f);
  EXPECT_TRUE(Has(Records(7), " => WARNING:       1 points where Var - fact * corr <= 0 keep their variance"));
}

}  // namespace
}  // namespace rivano
