#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

std::string Msg() { return std::string(ftext::Trim(Strings_Error_Message)); }

TEST(Getnum, ReadsNumbersAsRealsAndIntegers) {
  std::array<float, 6> r;
  std::array<int, 6> i;
  int n = -1;
  GETNUM("1.5e-3 -2 .25 7.", r, i, n);
  ASSERT_EQ(n, 4);
  EXPECT_FALSE(Strings_Error);
  EXPECT_FLOAT_EQ(r[0], 0.0015f);
  EXPECT_EQ(r[1], -2.0f);
  EXPECT_EQ(r[2], 0.25f);
  EXPECT_EQ(r[3], 7.0f);
  EXPECT_EQ(i[0], 1);
  EXPECT_EQ(i[1], -2);
  EXPECT_EQ(i[2], 0);
  EXPECT_EQ(i[3], 7);
  EXPECT_EQ(r[4], 0.0f);   // the rest is cleared

  struct Case {
    const char* line;
    int count;
    float first;
    const char* message;
  } cases[] = {
      {"12,5", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      // a plus sign before the number or its exponent, as SHELX and CIF files write them
      {"+3", 1, 3, ""},
      {"1E+3", 1, 1000, ""},
      {"+.25 -1.5E+2", 2, 0.25f, ""},
      {"+", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1+2", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"+-3", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1E+-3", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1-2", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1E2.5", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"3 x", 1, 3, "The variable cannot be computed as a number in GETNUM"},
      // no digit in the mantissa: no number (it was read as 0)
      {"-", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {".", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"-.", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"-.E1", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"E", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"E5", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"0.5 -. 3", 1, 0.5f, "The variable cannot be computed as a number in GETNUM"},
      {"-.5 5. -0", 3, -0.5f, ""},
      // an exponent without its digits is no number (1E, 1.e and 1E- were read as 1), a D
      // exponent is an E one, a tab parts two numbers as a blank does
      {"1E", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1.e", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1E-", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"2 1E+", 1, 2, "The variable cannot be computed as a number in GETNUM"},
      {"1D3 2d-1", 2, 1000, ""},
      {"1.5\t2", 2, 1.5f, ""},
      {"--1", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"0x10", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"1,5", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      // NaN, the infinities and values beyond a 4-byte real are refused; a power of ten
      // beyond one alone is not (0.001E41 is 1E38)
      {"NaN", 0, 0, "The variable is no finite number in GETNUM"},
      {"-inf", 0, 0, "The variable is no finite number in GETNUM"},
      {"1e39", 0, 0, "The variable is too large for a 4-byte real in GETNUM"},
      {"-3.5E38", 0, 0, "The variable is too large for a 4-byte real in GETNUM"},
      {"0.001E41", 1, 1e38f, ""},
      {"2.5E2", 1, 250, ""},
      {"-12.75", 1, -12.75f, ""},
      {"   ", 0, 0, ""},
      // a second decimal point is refused rather than read as 1.23
      {"1.2.3", 0, 0, "The variable cannot be computed as a number in GETNUM"},
      {"5 1.2.3", 1, 5, "The variable cannot be computed as a number in GETNUM"},
  };
  for (const auto& c : cases) {
    GETNUM(c.line, r, i, n);
    EXPECT_EQ(n, c.count) << c.line;
    EXPECT_EQ(r[0], c.first) << c.line;
    EXPECT_EQ(Strings_Error, *c.message != 0) << c.line;
    EXPECT_EQ(Msg(), c.message) << c.line;
  }
  // the message keeps its trailing blank
  GETNUM("x", r, i, n);
  EXPECT_EQ(Strings_Error_Message.substr(0, 54), "The variable cannot be computed as a number in GETNUM ");
}

// A value reads as the 4-byte real nearest to the number written, however it is spelled:
// formed digit by digit, 0.3048, 3.048E-1 and 30.48E-2 were three different reals.
TEST(Getnum, ReadsEachSpellingOfAValueToTheNearestReal) {
  const struct {
    const char* line;
    double value;
  } spellings[] = {
      {"0.3048 3.048E-1 3.048D-1 3048E-4 30.48E-2 +.3048 304.8e-3", 0.3048},
      {"0.1 1E-1 .1 10E-2 0.1000000000000000055511151231257827", 0.1},
      {"123456.789 1.23456789E5 123456789E-3", 123456.789},
      {"-0.1882 -1.882E-1 -18.82e-2", -0.1882},
      {"3.4028234E38 34028234E31", 3.4028234e38},
      {"1.17549435E-38 1.17549435E-38", 1.17549435e-38},
  };
  std::array<float, 8> r;
  std::array<int, 8> i;
  int n = 0;
  for (const auto& s : spellings) {
    GETNUM(s.line, r, i, n);
    ASSERT_FALSE(Strings_Error) << s.line << ": " << Msg();
    for (int k = 0; k < n; ++k) EXPECT_EQ(r[k], static_cast<float>(s.value)) << s.line << " #" << k + 1;
  }
  // the integer part is the digits before the point or the exponent
  GETNUM("3048E-4 30.48E-2 -2.9", r, i, n);
  EXPECT_EQ(i[0], 3048);
  EXPECT_EQ(i[1], 30);
  EXPECT_EQ(i[2], -2);
}

TEST(Getnum, ShortArraysCountEveryNumberWithoutOverrun) {
  std::array<float, 3> r{9, 9, 9};
  std::array<int, 3> i{9, 9, 9};
  int n = 0;
  GETNUM("1 2 3 4", std::span<float>(r.data(), 1), std::span<int>(i.data(), 1), n);
  EXPECT_EQ(n, 4);
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(r[1], 9.0f);
  EXPECT_EQ(i[1], 9);
  // an integer part beyond 32 bits is held at the limit
  GETNUM("123456789012 -99999999999", r, i, n);
  EXPECT_EQ(i[0], std::numeric_limits<int>::max());
  EXPECT_EQ(i[1], std::numeric_limits<int>::min());
  EXPECT_NEAR(r[0], 1.23456789012e11f, 1e5f);
}

TEST(ValuesSigma, ReadsValuesWithDeviations) {
  std::array<float, 5> v, s;
  int n = 0;
  Get_Values_Sigma("5.4321(12) 90 -0.25(3) ! comment", v, s, n);
  ASSERT_EQ(n, 3);
  EXPECT_FALSE(Strings_Error);
  EXPECT_FLOAT_EQ(v[0], 5.4321f);
  EXPECT_FLOAT_EQ(s[0], 0.0012f);
  EXPECT_EQ(v[1], 90.0f);
  EXPECT_EQ(s[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], -0.25f);
  EXPECT_FLOAT_EQ(s[2], 0.03f);

  Get_Values_Sigma("1.234(5) -0.0562(13) 12(3) 12.3 # note", v, s, n);
  ASSERT_EQ(n, 4);
  EXPECT_FLOAT_EQ(s[0], 0.005f);
  EXPECT_FLOAT_EQ(s[1], 0.0013f);
  EXPECT_FLOAT_EQ(v[2], 12.0f);
  EXPECT_FLOAT_EQ(s[2], 3.0f);
  EXPECT_FLOAT_EQ(v[3], 12.3f);
  EXPECT_EQ(s[3], 0.0f);

  // an exponent scales the deviation as it scales the value
  Get_Values_Sigma("1.5E3(2) 2.25e-2(4) 15E2(3)", v, s, n);
  ASSERT_EQ(n, 3);
  EXPECT_FLOAT_EQ(v[0], 1500.0f);
  EXPECT_FLOAT_EQ(s[0], 200.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0225f);
  EXPECT_FLOAT_EQ(s[1], 0.0004f);
  EXPECT_FLOAT_EQ(v[2], 1500.0f);
  EXPECT_FLOAT_EQ(s[2], 300.0f);
  // ... written with plus signs too
  Get_Values_Sigma("+1.5E+3(2) +.18820(3)", v, s, n);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(v[0], 1500.0f);
  EXPECT_FLOAT_EQ(s[0], 200.0f);
  EXPECT_FLOAT_EQ(v[1], 0.1882f);
  EXPECT_FLOAT_EQ(s[1], 0.00003f);
}

TEST(ValuesSigma, Failures) {
  std::array<float, 3> v, s;
  int n = 0;
  struct Case {
    const char* line;
    int count;
    const char* message;
  } cases[] = {
      {"1.2(3", 0, "Wrong format using Standard values"},
      {"1.2)3", 0, "Wrong format using Standard values"},
      {"1.2)(3", 0, "Wrong format using Standard values"},
      {"1.2()", 1, "Bad format"},
      {"1 x", 1, "Bad format"},
      {"abc(1)", 0, "Bad format"},
      {"    ", 0, "Blank line"},
      {"# note", 0, ""},
  };
  for (const auto& c : cases) {
    Get_Values_Sigma(c.line, v, s, n);
    EXPECT_EQ(n, c.count) << c.line;
    EXPECT_EQ(Msg(), c.message) << c.line;
    EXPECT_EQ(Strings_Error, *c.message != 0) << c.line;
  }
  // The deviation is digits, and the closing parenthesis ends the word (it gave 0 for x, and
  // what followed the parenthesis was passed over).
  for (const char* line : {"1.2(x)", "1.2(3)4", "1.2(1.5)", "1.2(-3)", "1.2(3)(4)"}) {
    Get_Values_Sigma(line, v, s, n);
    EXPECT_EQ(n, 1) << line;
    EXPECT_FLOAT_EQ(v[0], 1.2f) << line;
    EXPECT_EQ(s[0], 0.0f) << line;
    EXPECT_EQ(Msg(), "Bad format") << line;
  }
  // The value itself by the rule: 1E(2) is no value; a tab parts two of them.
  Get_Values_Sigma("1E(2)", v, s, n);
  EXPECT_EQ(Msg(), "Bad format");
  Get_Values_Sigma("1.5(2)\t2.5(3)", v, s, n);
  EXPECT_FALSE(Strings_Error);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(s[1], 0.3f);
  // more numbers than the arrays: all counted, none written beyond
  std::array<float, 2> v2{7, 7}, s2{7, 7};
  Get_Values_Sigma("1(1) 2(2)", std::span<float>(v2.data(), 1), std::span<float>(s2.data(), 1), n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(v2[1], 7.0f);
  EXPECT_EQ(s2[1], 7.0f);
}

TEST(FormatValueSigma, Examples) {
  struct Case {
    float value, sigma;
    const char* text;
  } cases[] = {
      {1.23456f, 0.0023f, " 1.235(2)"},  {1.23456f, 0.0016f, " 1.2346(16)"},
      {-0.5f, 0.05f, "-0.50(5)"},        {1234.4f, 12.0f, " 1234(12)"},
      {2.5f, 0.0f, " 2.50000"},          {2.5f, 1.0e-8f, " 2.50000"},
      {1.0f, 2.6f, " 1(3)"},             {1.0f, 0.19f, " 1.00(19)"},
      {5.4321f, 0.0012f, " 5.4321(12)"}, {0.0f, 0.095f, " 0.00(10)"},
      // a negative deviation is its magnitude (it used to loop for ever)
      {1.23456f, -0.0023f, " 1.235(2)"},
      // without a deviation a negative value keeps the digits of its magnitude (the sign
      // took one of the eight columns: -0.0017 for -0.00166)
      {-0.00166f, 0.0f, "-0.00166"},     {0.00166f, 0.0f, " 0.00166"},
      {-0.12f, 0.0f, "-0.12000"},        {-3.14159f, 0.0f, "-3.14159"},
      {-12345.678f, 0.0f, "-12345.7"},   {-0.0004f, 0.0f, "-0.00040"},
  };
  for (const auto& c : cases) {
    std::string t(20, ' ');
    Format_Value_Sigma(c.value, c.sigma, t);
    EXPECT_EQ(t, ftext::Fixed(c.text, 20)) << c.value << " " << c.sigma;
  }
  std::string t;
  Format_Value_Sigma(1.23456f, 0.0016f, t);
  EXPECT_EQ(t, " 1.2346(16)");
  // a short variable cuts the digits of the deviation
  t.assign(9, ' ');
  Format_Value_Sigma(1.23456f, 0.0016f, t);
  EXPECT_EQ(t, " 1.234(1)");
}

TEST(FormatValueSigma, NotANumberOrInfinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::string t(20, ' ');
  Format_Value_Sigma(nan, 0.1f, t);
  EXPECT_EQ(ftext::Trim(t), " NaN");
  Format_Value_Sigma(1.5f, nan, t);
  EXPECT_EQ(ftext::Trim(t), " 1.50000(NaN)");
  Format_Value_Sigma(1.5f, inf, t);
  EXPECT_EQ(ftext::Trim(t), " 1.50000(INF)");
  Format_Value_Sigma(-inf, 1.0f, t);
  EXPECT_EQ(ftext::Trim(t), " INF");
  Format_Value_Sigma(1.0f, 3.0e20f, t);   // a huge deviation: its digits, cut to the room left
  EXPECT_EQ(ftext::Trim(t), " (30000000601226320)");   // the digits of the single-precision value
}

// The exact form is for a file a run reads again: whatever the deviation, the value reads back
// as itself, or to its fifth decimal, in a text never cut, and the deviation as itself to the
// last decimal written; one that would leave no blank in the field is left out.
TEST(FormatValueSigma, ExactFormReadsBackAsTheValue) {
  struct Case {
    float value, sigma;
    const char* free_text;    // without a field
    const char* field_text;   // in a field of 14
  } cases[] = {
      {0.235f, 1.44815f, " 0.235(1448)", " 0.235(1448)"},   // rounded at its deviation it was 0.2(14)
      {0.23499998f, 1.44815f, " 0.23500(144815)", " 0.23500"},
      {0.1f, 2.3650158e16f, " 0.1", " 0.1"},                // it was 0(23650157958..., cut in its field
      {0.9999479f, 0.0003f, " 0.99995(30)", " 0.99995(30)"},
      {0.25f, 0.0016f, " 0.2500(16)", " 0.2500(16)"},       // the rounded form reads back: kept
      {-0.0562f, 0.0013f, "-0.0562(13)", "-0.0562(13)"},
      {0.23456123f, 0.00012f, " 0.23456(12)", " 0.23456(12)"},
      {1.234f, 0.05f, " 1.234(50)", " 1.234(50)"},
      {0.0208333f, 0.0f, " 0.0208333", " 0.0208333"},
      {0.0f, 3.0e20f, " 0", " 0"},
      {1234.5678f, 250.0f, " 1234.5677(2500000)", " 1234.5677"},
  };
  for (const Case& c : cases) {
    for (std::size_t len : {std::size_t{0}, std::size_t{14}}) {
      std::string t(len, ' ');
      Format_Value_Sigma_Exact(c.value, c.sigma, t);
      EXPECT_EQ(ftext::Trim(t), len == 0 ? c.free_text : c.field_text);
      std::array<float, 2> v{}, s{};
      int n = 0;
      Get_Values_Sigma(t, v, s, n);
      ASSERT_EQ(n, 1) << t;
      EXPECT_NEAR(v[0], c.value, 0.5e-5f * std::max(1.0f, std::abs(c.value))) << t;
      const std::string w(ftext::Trim(ftext::Adjustl(t)));
      const std::size_t dot = w.find('.'), open = w.find('(');
      if (open == std::string::npos) {
        EXPECT_EQ(s[0], 0.0f) << t;
        continue;
      }
      const int decimals = dot == std::string::npos ? 0 : static_cast<int>(open - dot - 1);
      EXPECT_NEAR(s[0], c.sigma, 0.5 * std::pow(10.0, -decimals) + 1e-6 * c.sigma) << t;
    }
  }
}

TEST(RealToText, Widths) {
  EXPECT_EQ(Real_To_Text(3.14159f, 8), ftext::Fixed(" 3.14159", 40));
  EXPECT_EQ(Real_To_Text(-3.14159f, 8), ftext::Fixed(" -3.1416", 40));
  EXPECT_EQ(Real_To_Text(12345.678f, 8), ftext::Fixed(" 12345.7", 40));
  EXPECT_EQ(Real_To_Text(1.0e8f, 8), ftext::Fixed("0.10E+09", 40));
  EXPECT_EQ(Real_To_Text(std::nanf(""), 8), ftext::Fixed("     NaN", 40));
  EXPECT_EQ(Real_To_Text(-std::numeric_limits<float>::infinity(), 5), ftext::Fixed("  INF", 40));
}

TEST(RealToSignedFraction, Examples) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {{0.5f, "+1/2"},   {1.5f, "+3/2"},      {-2.0f, "-2"},       {0.0f, "0"},
               {0.1234f, "+0.123"}, {-0.1234f, "-0.1234"}, {-0.75f, "-3/4"}, {5.0f / 3.0f, "+5/3"},
               {150.0f, "+**"},  {-150.0f, "***"},     {1.0f / 12.0f, "+0.083"}};
  for (const auto& c : cases) {
    std::string t(10, 'x');
    Real_To_Signed_Fraction(c.x, t);
    EXPECT_EQ(t, ftext::Fixed(c.text, 10)) << c.x;
  }
}

TEST(NumColFromNumFmt, Columns) {
  struct Case {
    const char* fmt;
    int ncol;
  } cases[] = {{"(3F12.5,2X,I5)", 43}, {"(f10.4)", 10}, {"( 10i5 , e15.6 )", 65}, {"(2(F8.3),I4)", 4}};
  for (const auto& c : cases) {
    Reset_Strings_Error();
    int n = -1;
    NumCol_from_NumFmt(c.fmt, n);
    EXPECT_EQ(n, c.ncol) << c.fmt;
    EXPECT_FALSE(Strings_Error) << c.fmt;
  }
  for (const char* bad : {"(A10,F8.3)", "(2(F8.3))", "()", "(T10)",
                          // more columns than an int counts
                          "(F999999999,F999999999,F999999999)",
                          "(9F99999999,9F99999999,9F99999999)"}) {
    Reset_Strings_Error();
    int n = -1;
    NumCol_from_NumFmt(bad, n);
    EXPECT_EQ(n, 0) << bad;
    EXPECT_TRUE(Strings_Error) << bad;
    EXPECT_EQ(Msg(), "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
  }
}

}  // namespace
}  // namespace gemlat
