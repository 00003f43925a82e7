// The ISIS multi-bank time-of-flight format.
#include <gtest/gtest.h>

#include <cmath>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

const std::string Three_Banks =
    "Silicon standard  T=  10.5K\n"
    "Instrument: HRPD\n"
    "Run number : HRPD 12345\n"
    "comment line\n"
    "BANK 1 3 3 SLOG\n"
    "1000 5 1\n1010 7 1\n1030 9 1\n"
    "BANK 2 3 3 SLOG\n"
    "2000 1 0.1\n0 0 0\n2020 2 0.1\n2040 4 0.1\n"
    "BANK 3\n"
    "# comment\n3000 1 0\n3010 2 0\n";

void Three_Patterns(Patterns_Test& t, const std::string& file, int ins = 14) {
  units_test::Put_File("banks.dat", file);
  for (int n = 1; n <= 3; ++n) t.Pattern(n, ins, "banks", ".dat");
}

TEST_F(Patterns_Test, MultibankFileIsReadBankAfterBank) {
  Three_Patterns(*this, Three_Banks);
  ASSERT_EQ(Read(1), "");
  EXPECT_FLOAT_EQ(P(1).TSAMP, 10.5f);
  EXPECT_EQ(P(1).Numor, 12345);
  EXPECT_EQ(P(1).NPTS, 3);
  EXPECT_FLOAT_EQ(Y(1), 5000.0f);
  EXPECT_FLOAT_EQ(Y(3), 9000.0f);
  EXPECT_FLOAT_EQ(VAR(2), 1.0e6f);
  EXPECT_EQ(IWW(1), 1);
  EXPECT_FLOAT_EQ(P(1).STEP, 15.0f);
  EXPECT_EQ(P(1).Constant_Step_Flag, 0);
  EXPECT_NE(Listing().find("    Maximum R-expected:      13.9122"), std::string::npos);

  // The line of zeros inside bank 2 is passed over; the bank goes on to its end.
  ASSERT_EQ(Read(2), "");
  EXPECT_EQ(P(2).NPTS, 3);
  EXPECT_FLOAT_EQ(P(2).THMAX, 2040.0f);
  EXPECT_FLOAT_EQ(Y(3, 2), 4000.0f);
  EXPECT_FLOAT_EQ(VAR(3, 2), 10000.0f);

  // Bank 3 has no sigmas: variances are the intensities.
  ASSERT_EQ(Read(3), "");
  EXPECT_EQ(P(3).NPTS, 2);
  EXPECT_FLOAT_EQ(VAR(2, 3), 2000.0f);
  const std::string listing = Listing();
  EXPECT_NE(listing.find("    Warning! Problem reading variances!"), std::string::npos);
  EXPECT_EQ(listing.find(" -> Format ISIS multi-bank"), listing.rfind(" -> Format ISIS multi-bank"));
  EXPECT_FALSE(units::Inquire_Unit(4).opened);
}

TEST_F(Patterns_Test, MultibankRalfBinsAndTheFlagOfTheNextFile) {
  const std::string ralf = "title\nfac_y 1000.0\nBANK 1 3 3 RALF\n1000 5 1\n1010 7 1\n1030 9 1\n";
  One_File(-14, ralf);
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 2);
  EXPECT_FLOAT_EQ(Y(1), 500.0f);
  EXPECT_FLOAT_EQ(Y(2), 350.0f);
  EXPECT_FLOAT_EQ(VAR(1), 1.0e4f);
  EXPECT_FLOAT_EQ(VAR(2), 2500.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 1010.0f);
  EXPECT_FLOAT_EQ(P().STEP, 30.0f);
  EXPECT_NE(Listing().find("    Maximum R-expected:      16.4399"), std::string::npos);

  // A later file without RALF is read as plain data; fac_y 1.0 leaves intensities as read.
  One_File(14, "title\nfac_y 1.0\nBANK 1 3 3 SLOG\n1000 5 1\n1010 7 1\n1030 9 1\n");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_FLOAT_EQ(Y(1), 5.0f);
  EXPECT_EQ(IWW(3), 9);
}

TEST_F(Patterns_Test, MultibankRefusals) {
  std::string many = "t\nBANK 1\n";
  for (int i = 0; i <= Max_Points; ++i) many += std::to_string(1000 + i) + " 5 1\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Error in the multi-bank time-of-flight file: end of file before the first BANK line"},
      {"title\nno bank\n", "Error in the multi-bank time-of-flight file: end of file before the first BANK line"},
      {"title\nBANK 1\n1000 5 1\n", "Error in the multi-bank time-of-flight file: a bank needs at least two points"},
      {"title\nBANK 1 RALF\n1000 5 1\n1010 5 1\n",
       "Error in the multi-bank time-of-flight file: a bank needs at least two points"},
      {"title\nBANK 1\n1000 5 1\n1000x 5 1\n", "Program interrupted"},
      {many, "Too many points"},
  };
  for (const auto& [text, box] : cases) {
    SCOPED_TRACE(box);
    sink_.boxes.clear();
    One_File(14, text);
    EXPECT_EQ(Read(), box);
  }
  // A pattern past the last bank of its file stops instead of keeping the previous bank.
  Three_Patterns(*this, "t\nBANK 1\n1000 5 1\n1010 6 1\n");
  ASSERT_EQ(Read(1), "");
  EXPECT_EQ(Read(2), "Error in the multi-bank time-of-flight file: a bank needs at least two points");
}

// A value of a bank's line that is no number, or a line of two values, was passed over with
// its point ("1010 1E 1", "1010 6", "1010 6 1e39" left the bank one point short); each stops
// the run naming the line and the value. A tab parts the values as a blank does.
TEST_F(Patterns_Test, MultibankLinesByTheRuleForNumbers) {
  const struct {
    const char* line;
    const char* says;   // the detail of the stop, or empty: read as "1010 6 1"
  } cases[] = {
      {"1010\t6\t1", ""},
      {"1010 6", "('1010 6') is no point x, y, sigma: it holds fewer than three values"},
      {"1010 1E 1", "('1010 1E 1') is no point x, y, sigma: '1E' is no number"},
      {"1010 6 1.e", "('1010 6 1.e') is no point x, y, sigma: '1.e' is no number"},
      {"1010 6 1e39", "('1010 6 1e39') is no point x, y, sigma: '1e39' is too large for a 4-byte real"},
      {"1010 6,5 1", "'1010 6,5 1'"},
      {"1010 nan 1", "'1010 nan 1'"},
      {"1010 -. 1", "'1010 -. 1'"},
      {"1010 0x10 1", "'1010 0x10 1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    sink_.boxes.clear();
    sink_.lines.clear();
    One_File(14, std::string("title\nBANK 1\n1000 5 1\n") + c.line + "\n1020 7 1\n");
    const std::string box = Read();
    if (*c.says == 0) {
      ASSERT_EQ(box, "");
      EXPECT_EQ(P().NPTS, 3);
      EXPECT_FLOAT_EQ(Y(2), 6000.0f);   // fac_y 1000 by default
      continue;
    }
    EXPECT_NE(box, "");
    bool named = false;
    for (const std::string& l : sink_.lines) named = named || l.find(c.says) != std::string::npos;
    bool line4 = false;
    for (const std::string& l : sink_.lines)
      line4 = line4 || l.find("Line 4 of the data file data.dat") != std::string::npos ||
              l.find("input file at line:      4 !") != std::string::npos;
    EXPECT_TRUE(named && line4) << ::testing::PrintToString(sink_.lines);
  }
}

}  // namespace
}  // namespace patterns_test
