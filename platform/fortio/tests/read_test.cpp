// Formatted and list-directed input: expected values are what the GNU Fortran run time
// reads from the same text, where the suite's rule for numbers (number_rule.h) takes the
// text; what the rule refuses and the run time takes is refused with a message naming it.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"

namespace {

using fortio::Chars;
using fortio::Read;
using fortio::Read_List;
using fortio::Read_List_Fortran;
using fortio::Status;
using fortio::String_Source;
using fortio::Targets;

float F(const char* text, const char* fmt) {
  float x = -999.0f;
  Status st = Read(text, fmt, x);
  EXPECT_TRUE(st.ok()) << text << " " << fmt << ": " << st.message;
  return x;
}
int I(const char* text, const char* fmt) {
  int i = -999;
  Status st = Read(text, fmt, i);
  EXPECT_TRUE(st.ok()) << text << " " << fmt << ": " << st.message;
  return i;
}

TEST(ReadFormat, RealsWithImpliedDecimalsExponentsAndBlanks) {
  EXPECT_FLOAT_EQ(F("1234", "(F5.2)"), 12.34f);
  EXPECT_FLOAT_EQ(F("1.5E3", "(F5.2)"), 1500.0f);
  EXPECT_FLOAT_EQ(F("15D3 ", "(F5.0)"), 15000.0f);
  EXPECT_FLOAT_EQ(F("1.5D3", "(F5.2)"), 1500.0f);
  EXPECT_FLOAT_EQ(F("     ", "(F5.2)"), 0.0f);
  EXPECT_FLOAT_EQ(F("1 2  ", "(BZ,F5.2)"), 102.0f);
  EXPECT_FLOAT_EQ(F("12   ", "(E5.1)"), 1.2f);
  EXPECT_FLOAT_EQ(F("1.5D +3", "(BZ,F7.2)"), 1500.0f);
  EXPECT_FLOAT_EQ(F("123", "(2PF5.2)"), 0.0123f);
  EXPECT_FLOAT_EQ(F("1.5", "(2PF5.2)"), 0.015f);
  EXPECT_FLOAT_EQ(F("1.5e1", "(2PF5.2)"), 15.0f);
  EXPECT_FLOAT_EQ(F("-.5", "(F3.0)"), -0.5f);
  EXPECT_FLOAT_EQ(F("15", "(F3.4)"), 1.5e-3f);
  EXPECT_FLOAT_EQ(F(" 3.4028235e38", "(F14.0)"), 3.4028235e38f);
  double d = 0;
  ASSERT_TRUE(Read("0.1", "(F5.2)", d).ok());
  EXPECT_EQ(d, 0.1);   // rounded once, to double
  float x = 0, y = 0;
  for (const char* fmt : {"(2E7.2)", "(2G7.2)", "(2ES7.2)", "(2D7.2)"}) {
    ASSERT_TRUE(Read("  1.5  -2.5e1", fmt, x, y).ok());
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, -25.0f);
  }
  std::complex<double> z;
  ASSERT_TRUE(Read(" 1.5 -2.25", "(2F5.0)", z).ok());
  EXPECT_EQ(z, std::complex<double>(1.5, -2.25));
}

// Fields the Fortran run time takes and the rule refuses: a sign or a point alone (read as
// 0), a blank inside the number (two numbers joined, or one split), a tab (one column where
// it stands for several), a comma (which in a file would end the field and shift the next),
// an exponent without its letter or with Q, NaN, an infinity and a value beyond the
// variable. Each names its columns and its text.
TEST(ReadFormat, FieldsTheRuleRefuses) {
  struct Case {
    const char* text;
    const char* fmt;
    bool integer;
    int width;
    const char* why;
  };
  for (const Case& c : std::vector<Case>{
           {"-  ", "(F3.1)", false, 3, "is no number"},
           {"  +.", "(F4.1)", false, 4, "is no number"},
           {"-.E1", "(F4.1)", false, 4, "is no number"},
           {"   E5", "(F5.1)", false, 5, "is no number"},
           {"  --1", "(F5.1)", false, 5, "is no number"},
           {"1 2  ", "(F5.2)", false, 5, "holds a blank inside its number"},
           {"1 . 5", "(F5.2)", false, 5, "holds a blank inside its number"},
           {"1.5e 3", "(F6.2)", false, 6, "holds a blank inside its number"},
           {" 1.5\t", "(F5.2)", false, 5, "holds a tab"},
           {"\t 1.5", "(F5.2)", false, 5, "holds a tab"},
           {"  1,5", "(F5.2)", false, 5, "is no number"},
           {"1.5+3", "(F5.2)", false, 5, "is no number"},
           {"1.5-03", "(F6.0)", false, 6, "is no number"},
           {"  1.5q3", "(F7.2)", false, 7, "is no number"},
           {"  Inf", "(F5.2)", false, 5, "is no finite number"},
           {"  NaN", "(F5.2)", false, 5, "is no finite number"},
           {"1e400", "(F5.0)", false, 5, "is too large for a 4-byte real"},
           {" 1e39", "(F5.0)", false, 5, "is too large for a 4-byte real"},
           {"15D3 ", "(F5.2)", false, 5, "has an exponent but no point"},
           {"  1e39", "(F6.2)", false, 6, "is too large for a 4-byte real"},
           {" 1 2 ", "(I5)", true, 5, "holds a blank inside its number"},
           {"  \t12", "(I5)", true, 5, "holds a tab"},
           {"  1,2", "(I5)", true, 5, "is no number"},
       }) {
    float x = 7.0f;
    int i = 7;
    String_Source src{std::string(c.text)};
    src.As_File();   // as from a file, where a comma would end the field
    Targets t;
    if (c.integer) t.Add(i);
    else t.Add(x);
    const Status st = fortio::Read_Records(src, c.fmt, t.view());
    EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_VALUE) << c.text;
    const std::string first = c.integer ? "Bad value during integer read\n" : "Bad value during floating point read\n";
    EXPECT_EQ(st.message.substr(0, first.size()), first) << c.text;
    EXPECT_NE(st.message.find(c.why), std::string::npos) << c.text << ": " << st.message;
    EXPECT_EQ(st.column, 1) << c.text;
    EXPECT_EQ(st.width, c.width) << c.text;
    EXPECT_EQ(x, 7.0f) << c.text;
    EXPECT_EQ(i, 7) << c.text;
  }
  // The field's columns in its record: the third field of (3F5.1).
  float a = 0, b = 0, c = 0;
  const Status st = Read("  1.0  2.0  1,5", "(3F5.1)", a, b, c);
  EXPECT_EQ(st.column, 11);
  EXPECT_EQ(st.width, 5);
  EXPECT_EQ(fortio::Refusal_Detail(st), "columns 11-15, '  1,5', is no number");
}

// A format that names BN reads the blanks inside a number as nothing, as the run time reads
// them (the fixed columns whose layout says so); the rule's tokens stay what they are.
TEST(ReadFormat, BlanksInsideANumberWhereTheFormatNamesBN) {
  EXPECT_FLOAT_EQ(F("1 2  ", "(BN,F5.2)"), 0.12f);
  EXPECT_FLOAT_EQ(F("1 . 5", "(BN,F5.2)"), 1.5f);
  EXPECT_FLOAT_EQ(F("1.5e 3", "(BN,F6.2)"), 1500.0f);
  EXPECT_FLOAT_EQ(F("- 2.5", "(BN,F5.1)"), -2.5f);
  EXPECT_FLOAT_EQ(F(" 1 2 3", "(BN,F6.0)"), 123.0f);
  EXPECT_EQ(I(" 1 2 ", "(BN,I5)"), 12);
  EXPECT_EQ(I("- 1 2", "(BN,I5)"), -12);
  float x = 7.0f;
  int i = 7;
  for (const char* text : {" 1 E ", "  - .", "1 , 5", " N a N"}) {
    EXPECT_EQ(Read(text, "(BN,F5.1)", x).iostat, Status::IOSTAT_BAD_VALUE) << text;
    EXPECT_EQ(x, 7.0f) << text;
  }
  EXPECT_EQ(Read(" 1\t2", "(BN,I4)", i).iostat, Status::IOSTAT_BAD_VALUE);
  // Without BN the blank inside stays a fault, and BZ after BN makes blanks zeros again.
  EXPECT_EQ(Read("1 2  ", "(F5.2)", x).iostat, Status::IOSTAT_BAD_VALUE);
  EXPECT_FLOAT_EQ(F("1 2  ", "(BN,BZ,F5.2)"), 102.0f);
}

TEST(ReadFormat, IntegersAndLogicals) {
  EXPECT_EQ(I(" 1 2 ", "(BZ,I5)"), 1020);
  EXPECT_EQ(I("     ", "(I5)"), 0);
  EXPECT_EQ(I("  -12", "(I5)"), -12);
  EXPECT_EQ(I("+12  ", "(I5)"), 12);
  EXPECT_EQ(I("12", "(G5.0)"), 12);
  int i = 0, j = 0;
  ASSERT_TRUE(Read("101ff", "(B3,Z2)", i, j).ok());
  EXPECT_EQ(i, 5);
  EXPECT_EQ(j, 255);
  bool l = false;
  for (auto [text, fmt, want] : std::vector<std::tuple<const char*, const char*, bool>>{
           {".TRUE.", "(L6)", true}, {"  .f", "(L4)", false}, {"tx", "(L2)", true}}) {
    ASSERT_TRUE(Read(text, fmt, l).ok()) << text;
    EXPECT_EQ(l, want) << text;
  }
  long long big = 0;
  ASSERT_TRUE(Read("99999999999", "(I11)", big).ok());
  EXPECT_EQ(big, 99999999999LL);
}

// B, O and Z read the bits of the variable, as the writer shows them: what (Z8) writes
// for -1 reads back as -1.
TEST(ReadFormat, BinaryOctalHexReadTheBitPattern) {
  struct C {
    const char* text;
    const char* fmt;
    int want;
  };
  for (const C& c : std::vector<C>{{"FFFFFFFF", "(Z8)", -1},
                                   {"80000000", "(Z8)", INT32_MIN},
                                   {"7FFFFFFF", "(Z8)", INT32_MAX},
                                   {"37777777777", "(O11)", -1},
                                   {"11111111111111111111111111111111", "(B32)", -1},
                                   {"10000000000000000000000000000001", "(B32)", INT32_MIN + 1}}) {
    EXPECT_EQ(I(c.text, c.fmt), c.want) << c.text << " " << c.fmt;
  }
  for (int v : {-1, INT32_MIN, -123456, 42}) {
    for (const char* fmt : {"(Z8)", "(O11)", "(B32)"}) {
      std::string text = fortio::Format(fmt, v);
      EXPECT_EQ(I(text.c_str(), fmt), v) << text << " " << fmt;
    }
  }
  short h = 0;
  ASSERT_TRUE(Read("FFFF", "(Z4)", h).ok());
  EXPECT_EQ(h, -1);
  long long big = 0;
  ASSERT_TRUE(Read("FFFFFFFF", "(Z8)", big).ok());
  EXPECT_EQ(big, 0xFFFFFFFFLL);
  ASSERT_TRUE(Read("FFFFFFFFFFFFFFFF", "(Z16)", big).ok());
  EXPECT_EQ(big, -1);
  // A bit beyond the variable's width is still an overflow.
  int i = 7;
  for (const char* text : {"100000000", "FFFFFFFFFFFFFFFF"}) {
    Status st = Read(text, "(Z16)", i);
    EXPECT_EQ(st.message, "Value overflowed during integer read") << text;
    EXPECT_EQ(i, 7);
  }
  EXPECT_FALSE(Read("1FFFF", "(Z5)", h).ok());
}

TEST(ReadFormat, CharactersCutAndPad) {
  std::string c5(5, ' '), c3(3, ' ');
  ASSERT_TRUE(Read("abcdefg", "(A7)", c5).ok());
  EXPECT_EQ(c5, "cdefg");
  ASSERT_TRUE(Read("abc", "(A3)", c5).ok());
  EXPECT_EQ(c5, "abc  ");
  ASSERT_TRUE(Read("abcdefg", "(A)", c3).ok());
  EXPECT_EQ(c3, "abc");
  ASSERT_TRUE(Read("ab", "(A)", c3).ok());
  EXPECT_EQ(c3, "ab ");
  std::string a, b;
  ASSERT_TRUE(Read("ab", "(2A1)", Chars{a, 3}, Chars{b, 5}).ok());
  EXPECT_EQ(a, "a  ");
  EXPECT_EQ(b, "b    ");
  std::string whole;
  ASSERT_TRUE(Read("key = value", "(5X,A)", whole).ok());
  EXPECT_EQ(whole, " value");
}

TEST(ReadFormat, PositioningRecordsAndReversion) {
  int i = 0, j = 0;
  ASSERT_TRUE(Read("12345678", "(I2,2X,I2)", i, j).ok());
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(12, 56));
  ASSERT_TRUE(Read("12345678", "(T5,I2,TL4,I2)", i, j).ok());
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(56, 34));
  ASSERT_TRUE(Read("12345678", "(I2,TR2,I2)", i, j).ok());
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(12, 56));
  ASSERT_TRUE(Read("12", "(I2,I5)", i, j).ok());   // short record: blanks
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(12, 0));

  const std::vector<std::string> recs = {"1 2 3", "4 5 6", "7 8 9"};
  auto read = [&](const char* fmt, std::vector<int>& v) {
    String_Source src(recs);
    Targets t;
    t.Add(v);
    return fortio::Read_Records(src, fmt, t.view());
  };
  std::vector<int> two(2, -1), six(6, -1), three(3, -1);
  ASSERT_TRUE(read("(I2,/,I2)", two).ok());
  EXPECT_EQ(two, (std::vector<int>{1, 4}));
  ASSERT_TRUE(read("(2I2)", six).ok());
  EXPECT_EQ(six, (std::vector<int>{1, 2, 4, 5, 7, 8}));
  std::fill(six.begin(), six.end(), -1);
  ASSERT_TRUE(read("(I2,2(I2))", six).ok());
  EXPECT_EQ(six, (std::vector<int>{1, 2, 3, 4, 5, 7}));
  two = {-1, -1};
  Status st = read("(I2,/,/,/,I2)", two);
  EXPECT_EQ(st.iostat, Status::IOSTAT_END);
  EXPECT_EQ(st.message, "End of file");
  EXPECT_EQ(two, (std::vector<int>{1, -1}));
  ASSERT_TRUE(read("(I2,I2,T1,I2)", three).ok());
  EXPECT_EQ(three, (std::vector<int>{1, 2, 1}));
  String_Source empty(std::vector<std::string>{});
  Targets t(i);
  EXPECT_TRUE(fortio::Read_Records(empty, "(I5)", t.view()).end_of_file());
}

// In a file the run time lets a comma end a numeric field ("1,2,3" read with (3I5) gives 1,
// 2 and 3): the rule refuses it, as a decimal comma would shift every field after it. A
// comma still ends a logical field there.
TEST(ReadFormat, CommaEndsOnlyLogicalFieldsInFiles) {
  std::vector<int> v(3, -1);
  for (const char* rec : {"12,34567", "1,2,3"}) {
    String_Source src(std::vector<std::string>{rec});
    src.As_File();
    Targets t;
    t.Add(v);
    EXPECT_EQ(fortio::Read_Records(src, "(3I5)", t.view()).iostat, Status::IOSTAT_BAD_VALUE) << rec;
  }
  {
    bool p = false, q = false;
    String_Source src(std::vector<std::string>{"T,F"});
    src.As_File();
    Targets t(p, q);
    ASSERT_TRUE(fortio::Read_Records(src, "(2L5)", t.view()).ok());
    EXPECT_TRUE(p);
    EXPECT_FALSE(q);
  }
  int i = 0, j = 0;
  EXPECT_EQ(Read("1,2", "(2I5)", i, j).iostat, Status::IOSTAT_BAD_VALUE);   // internal read
  std::string c(4, ' ');
  String_Source src(std::vector<std::string>{"ab,cd"});
  src.As_File();
  Targets t(c);
  ASSERT_TRUE(fortio::Read_Records(src, "(A4)", t.view()).ok());
  EXPECT_EQ(c, "ab,c");   // not for characters
}

TEST(ReadFormat, BadTextGivesError) {
  struct E {
    const char* text;
    const char* fmt;
    int iostat;
    const char* message;
  };
  for (const E& c : std::vector<E>{
           {"1e5", "(I3)", Status::IOSTAT_BAD_VALUE, "Bad value during integer read"},
           {"1.5", "(I3)", Status::IOSTAT_BAD_VALUE, "Bad value during integer read"},
           {"- ", "(I2)", Status::IOSTAT_BAD_VALUE, "Bad value during integer read"},
           {"1,2", "(2I5)", Status::IOSTAT_BAD_VALUE, "Bad value during integer read"},
           {"  5", "(B3)", Status::IOSTAT_BAD_VALUE, "Bad value during integer read"},
           {"99999999999", "(I11)", 5011, "Value overflowed during integer read"},
       }) {
    int i = 7;
    Status st = Read(c.text, c.fmt, i);
    EXPECT_EQ(st.iostat, c.iostat) << c.text;
    EXPECT_EQ(st.message.substr(0, st.message.find('\n')), c.message) << c.text;   // the run time's line first
    EXPECT_EQ(i, 7) << c.text;
  }
  for (const char* text : {"abc", "1.2.3", "1.5E"}) {
    float x = 7;
    Status st = Read(text, "(F5.2)", x);
    EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_VALUE) << text;
    EXPECT_EQ(st.message.substr(0, st.message.find('\n')), "Bad value during floating point read");
    EXPECT_EQ(x, 7.0f);
  }
  bool l = true;
  for (const char* text : {"x", "   "}) {
    Status st = Read(text, "(L3)", l);
    EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_VALUE);
    EXPECT_EQ(st.message, "Bad value on logical read");
  }
  float x = 0;
  Status st = Read("abc", "(I3)", x);
  EXPECT_EQ(st.iostat, Status::IOSTAT_WRONG_TYPE);
  EXPECT_EQ(st.message, "Expected INTEGER for item 1 in formatted transfer, got REAL");
  st = Read("abc", "(I3", x);
  EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_FORMAT);
  int i = 0;
  EXPECT_EQ(Read("123", "(1X,'x',I2)", i).message, "Constant string in input format");
  EXPECT_EQ(Read("123", "(I0)", i).message, "Zero width in format descriptor");
}

// The list-directed input of the Fortran run time, which text typed in its way is read with
// (Read_List_Fortran, a source's Fortran_List()).
TEST(ReadList, SeparatorsNullsRepeatsAndSlash) {
  auto ints = [](const char* text, std::vector<int>& a) {
    std::fill(a.begin(), a.end(), -1);
    Targets t;
    t.Add(a);
    String_Source src(text);
    src.As_Fortran_List();
    return fortio::Read_List_Records(src, t.view());
  };
  std::vector<int> a(6);
  Status st = ints("1 2,3,,5", a);
  EXPECT_EQ(st.iostat, Status::IOSTAT_END);
  EXPECT_EQ(a, (std::vector<int>{1, 2, 3, -1, 5, -1}));
  ASSERT_TRUE(ints("1 2 / 4", a).ok());
  EXPECT_EQ(a, (std::vector<int>{1, 2, -1, -1, -1, -1}));
  ASSERT_TRUE(ints("3*7 2* 9", a).ok());
  EXPECT_EQ(a, (std::vector<int>{7, 7, 7, -1, -1, 9}));
  ASSERT_TRUE(ints("1, , 3 ,  ,,6", a).ok());
  EXPECT_EQ(a, (std::vector<int>{1, -1, 3, -1, -1, 6}));
  ASSERT_TRUE(ints(",2 3 4 5 6 7", a).ok());
  EXPECT_EQ(a, (std::vector<int>{-1, 2, 3, 4, 5, 6}));

  int i = 5, j = 6, k = 0;
  ASSERT_TRUE(Read_List_Fortran("2*", i, j).ok());
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(5, 6));
  ASSERT_TRUE(Read_List_Fortran("+5 -0 1/", i, j, k).ok());
  EXPECT_EQ(std::make_tuple(i, j, k), std::make_tuple(5, 0, 1));
}

TEST(ReadList, StringsLogicalsRealsAndComplex) {
  std::string c(8, ' '), c2(8, ' ');
  const char* text = "'it''s' \"a\"\"b\" plain, c3";
  ASSERT_TRUE(Read_List_Fortran(text, c, c2).ok());
  EXPECT_EQ(c, "it's    ");
  EXPECT_EQ(c2, "a\"b     ");
  ASSERT_TRUE(Read_List_Fortran(text, c, c2, c, c2).ok());
  EXPECT_EQ(c, "plain   ");
  EXPECT_EQ(c2, "c3      ");
  ASSERT_TRUE(Read_List_Fortran("abcdefghijk,x", c, c2).ok());
  EXPECT_EQ(c, "abcdefgh");
  EXPECT_EQ(c2, "x       ");
  ASSERT_TRUE(Read_List_Fortran("2*ab", c, c2).ok());
  EXPECT_EQ(c, "ab      ");
  EXPECT_EQ(c2, "ab      ");
  std::string any;
  ASSERT_TRUE(Read_List_Fortran("'a b c' next", any).ok());
  EXPECT_EQ(any, "a b c");

  bool l = false, l2 = true;
  ASSERT_TRUE(Read_List_Fortran(".true. F .t fred tx", l, l2).ok());
  EXPECT_TRUE(l);
  EXPECT_FALSE(l2);

  std::complex<float> z;
  ASSERT_TRUE(Read_List_Fortran("(1.5, -2) (3,4)", z).ok());
  EXPECT_EQ(z, std::complex<float>(1.5f, -2.0f));

  float x = 0, y = 0;
  double dx = 0;
  int i = 0;
  ASSERT_TRUE(Read_List_Fortran("1.5e3 2d-1 -.5 3 1+2", x, dx, y, i).ok());
  EXPECT_EQ(x, 1500.0f);
  EXPECT_EQ(dx, 0.2);
  EXPECT_EQ(y, -0.5f);
  EXPECT_EQ(i, 3);
  ASSERT_TRUE(Read_List_Fortran("1.5e3 2d-1 -.5 3 1+2", x, dx, y, x, y).ok());
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 100.0f);
  ASSERT_TRUE(Read_List_Fortran("inf nan 1e400", x, y, dx).ok());
  EXPECT_TRUE(std::isinf(x));
  EXPECT_TRUE(std::isnan(y));
  EXPECT_TRUE(std::isinf(dx));
}

TEST(ReadList, ValuesSpanRecords) {
  const std::vector<std::string> recs = {"1 2", "3", "4 5 6"};
  std::vector<int> a(6, -1);
  {
    String_Source src(recs);
    Targets t;
    t.Add(std::span<int>(a.data(), 4));
    ASSERT_TRUE(fortio::Read_List_Records(src, t.view()).ok());
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4, -1, -1}));
  }
  {
    String_Source src(recs);
    Targets t;
    t.Add(a);
    ASSERT_TRUE(fortio::Read_List_Records(src, t.view()).ok());
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  }
  {
    std::string s;
    std::complex<double> z;
    String_Source src(std::vector<std::string>{"'first", "second' (1,", "2)"});
    src.As_Fortran_List();
    Targets t(s, z);
    ASSERT_TRUE(fortio::Read_List_Records(src, t.view()).ok());
    EXPECT_EQ(s, "firstsecond");
    EXPECT_EQ(z, std::complex<double>(1, 2));
  }
}

TEST(ReadList, ErrorsAndEndOfFile) {
  int i = 7;
  float x = 7;
  bool l = true;
  Status st = Read_List_Fortran("1.5", i);
  EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_VALUE);
  EXPECT_EQ(st.message, "Bad integer for item 1 in list input");
  EXPECT_EQ(i, 7);
  EXPECT_EQ(Read_List_Fortran("12abc", i).message, "Bad integer for item 1 in list input");
  EXPECT_EQ(Read_List_Fortran("abc", x).message, "Bad real number in item 1 of list input");
  EXPECT_EQ(Read_List_Fortran("abc", l).message, "Bad logical value while reading item 1");
  EXPECT_EQ(Read_List_Fortran("1 abc", i, i).message, "Bad integer for item 2 in list input");
  st = Read_List_Fortran("99999999999", i);
  EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_VALUE);
  EXPECT_EQ(st.message, "Integer overflow while reading item 1");
  int j = 0, k = 0;
  st = Read_List_Fortran("1 2", i, j, k);
  EXPECT_EQ(st.iostat, Status::IOSTAT_END);
  EXPECT_EQ(st.message, "End of file");
  EXPECT_EQ(std::make_pair(i, j), std::make_pair(1, 2));
  EXPECT_TRUE(Read_List_Fortran("   ", i).end_of_file());
  std::string s;
  ASSERT_TRUE(Read_List_Fortran("'never closed", s).ok());   // the end of the file closes the string
  EXPECT_EQ(s, "never closed");
  EXPECT_EQ(Read_List_Fortran("0*5", i).iostat, Status::IOSTAT_BAD_VALUE);
}

// The list-directed input of the suite's files: the list syntax of the run time (blanks,
// tabs, commas and record ends part the values, r*value, nulls, a slash), each number one
// token of the rule. NaN, an infinity, a value beyond the variable and whatever float()
// refuses is refused naming the item and its text; the carriage returns that end a record
// are blanks, one inside it is not.
TEST(ReadList, NumbersByTheRule) {
  float x = 0, y = 0, z = 0;
  double d = 0;
  int i = 0;
  ASSERT_TRUE(Read_List("1.5e3\t-.5 \t 2D-1  +7 ", x, y, d, i).ok());
  EXPECT_EQ(x, 1500.0f);
  EXPECT_EQ(y, -0.5f);
  EXPECT_EQ(d, 0.2);
  EXPECT_EQ(i, 7);
  ASSERT_TRUE(Read_List("1. .5 1e-50\r\r", x, y, z).ok());
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 0.5f);
  EXPECT_EQ(z, 0.0f);   // below the smallest real: the zero of the precision, as float() rounds
  ASSERT_TRUE(Read_List("1e300", d).ok());
  EXPECT_EQ(d, 1e300);
  struct Case {
    const char* text;
    const char* item;   // the item refused, as the message shows it
    const char* why;
  };
  for (const Case& c : std::vector<Case>{
           {"1 1E", "'1E'", "is no number"},
           {"1 1.e", "'1.e'", "is no number"},
           {"1 1E-", "'1E-'", "is no number"},
           {"1 1e39", "'1e39'", "is too large for a 4-byte real"},
           {"1 nan", "'nan'", "is no finite number"},
           {"1 -Inf", "'-Inf'", "is no finite number"},
           {"1 -.", "'-.'", "is no number"},
           {"1 +.", "'+.'", "is no number"},
           {"1 E5", "'E5'", "is no number"},
           {"1 --1", "'--1'", "is no number"},
           {"1 1.2.3", "'1.2.3'", "is no number"},
           {"1 0x10", "'0x10'", "is no number"},
           {"1 -", "'-'", "is no number"},
           {"1 1+5", "'1+5'", "is no number"},
           {"1 1q5", "'1q5'", "is no number"},
           {"1 1_0", "'1_0'", "is no number"},
           {"1 1;5", "'1;5'", "is no number: a semicolon parts no values (blanks or commas do)"},
           {"1 2*1E", "'1E'", "is no number"},
           {"1 2\r3", "'2<CR>3'", "is no number"},
       }) {
    x = y = 7.0f;
    const Status st = Read_List(c.text, x, y);
    EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_VALUE) << c.text;
    EXPECT_EQ(st.message, std::string("Bad real number in item 2 of list input\n") + c.item + " " + c.why) << c.text;
    EXPECT_EQ(fortio::Refusal_Detail(st), std::string(c.item) + " " + c.why) << c.text;
    EXPECT_EQ(x, 1.0f) << c.text;
    EXPECT_EQ(y, 7.0f) << c.text;
  }
  // Whole numbers: digits and a sign only, within the variable.
  for (const char* text : {"1.0", "1e3", "--1", "0x10", "1.2"}) {
    i = 7;
    EXPECT_EQ(Read_List(text, i).iostat, Status::IOSTAT_BAD_VALUE) << text;
    EXPECT_EQ(i, 7) << text;
  }
  EXPECT_EQ(Read_List("99999999999", i).message,
            "Bad integer for item 1 in list input\n'99999999999' is too large for an integer");
  // The list syntax: a decimal comma is two values, a null keeps its variable, a repeat
  // count and a slash as the run time takes them.
  struct Form {
    const char* text;
    std::vector<float> values;   // three reals, each 7 before the read
    int iostat = 0;
  };
  for (const Form& f : std::vector<Form>{
           {"1,5", {1, 5, 7}, Status::IOSTAT_END},
           {"1, 5 ,2", {1, 5, 2}},
           {"1,,2", {1, 7, 2}},
           {",2,", {7, 2, 7}, Status::IOSTAT_END},
           {"2*0.5 3", {0.5f, 0.5f, 3}},
           {"2* 3", {7, 7, 3}},
           {"1 2/ 3", {1, 2, 7}},
           {"1 / 3", {1, 7, 7}},
           {"3*1.5e1", {15, 15, 15}},
           {"1\t,\t2 3", {1, 2, 3}},
           // The run time counts up to 200000000 a repeat; a larger count is refused.
           {"200000000*1.5", {1.5f, 1.5f, 1.5f}},
           {"200000001*1.5", {7, 7, 7}, Status::IOSTAT_BAD_VALUE},
           {"1 99999999999999999999*2", {1, 7, 7}, Status::IOSTAT_BAD_VALUE},
           {"1 2 2147483648*", {1, 2, 7}, Status::IOSTAT_BAD_VALUE},
       }) {
    std::vector<float> v(3, 7.0f);
    Targets t;
    t.Add(v);
    String_Source src(f.text);
    EXPECT_EQ(fortio::Read_List_Records(src, t.view()).iostat, f.iostat) << f.text;
    EXPECT_EQ(v, f.values) << f.text;
  }
  EXPECT_EQ(Read_List("3 99999999999999999999*2", x, y).message, "Repeat count overflow in item 2 of list input");
  // Words for character variables end at a comma too; quoted strings as they stand; too few
  // values is the end.
  std::string w(6, ' ');
  ASSERT_TRUE(Read_List("WAVE,1 2", fortio::Chars{w, 6}).ok());
  EXPECT_EQ(w, "WAVE  ");
  ASSERT_TRUE(Read_List("'a,b/c' 2", fortio::Chars{w, 6}, i).ok());
  EXPECT_EQ(w, "a,b/c ");
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(Read_List("1.5", x, y).end_of_file());
}

// What a reader that passes over the rest of a line counts on it: the numbers a list read
// finds, a repeat count counted out, a null counted where a number follows it, up to a
// slash or a word.
TEST(ReadList, CountsTheNumbersOfALine) {
  struct Case {
    const char* text;
    std::size_t numbers;
    bool digit_comma;
  };
  for (const Case& c : std::vector<Case>{
           {"", 0, false},
           {"1.5 2.5 3.5", 3, false},
           {"0,0120 -0,0040 0,0030", 6, true},
           {"1,,3", 3, false},
           {",5", 2, false},
           {"1, 2, 3,", 3, false},
           {"1 2 3 ,, 2*", 3, false},
           {"6001*200.0", 6001, false},
           {"3* 4", 4, false},
           {",0 7", 3, false},   // a number after a null the read took is one more
           {"1 2 / 3 4", 2, false},
           {"1.0 2.0 ! three values", 2, false},
           {"1.0 2.0 refine", 2, false},
           {"1E 2", 0, false},
           {"'a' 2", 0, false},
           {"1\t2\r", 2, false},
           {"1 200000001*2", 1, false},
       }) {
    EXPECT_EQ(fortio::Count_List_Numbers(c.text), c.numbers) << c.text;
    EXPECT_EQ(fortio::Has_Digit_Comma(c.text), c.digit_comma) << c.text;
  }
  // The words a list read takes, for readers that look at them.
  const fortio::List_Words_Type w = fortio::List_Words("2*4.5 ,, 3* 'a b',x / 7");
  EXPECT_EQ(w.words, (std::vector<std::string>{"4.5", "4.5", "", "", "", "", "'a b'", "x"}));
  EXPECT_TRUE(w.slash);
  EXPECT_EQ(fortio::List_Words("200000000*1", 3).words, (std::vector<std::string>{"1", "1", "1"}));
  EXPECT_EQ(fortio::Extra_Values_Note("a.irf", 7, 9, 6, true),
            "line 7 of a.irf holds 9 values where 6 are read: is a decimal comma meant?");
  EXPECT_EQ(fortio::Extra_Values_Note("a.bac", 3, 3, 2, false), "line 3 of a.bac holds 3 values where 2 are read: the rest is not used");
  // What a read of three values leaves of its line: a text after them, or the values of a
  // repeat count that runs past them (the text after the last value taken is then empty, and
  // a slash after it ends the line's values). A null is a value where a number follows it
  // on the line, whether the read took it or not; nulls that end the line are nothing.
  for (const auto& c : std::initializer_list<std::pair<const char*, const char*>>{
           {"1 2 3", ""},
           {"1 2 3 4", "line 5 of a.hkl holds 4 values where 3 are read: the rest is not used"},
           {"1 4*2", "line 5 of a.hkl holds 5 values where 3 are read: the rest is not used"},
           {"1 2 2*3", "line 5 of a.hkl holds 4 values where 3 are read: the rest is not used"},
           {"1 2 2*3 7", "line 5 of a.hkl holds 5 values where 3 are read: the rest is not used"},
           {"1 2 3*", ""},
           {"1 2 2*3 / 8", "line 5 of a.hkl holds 4 values where 3 are read: the rest is not used"},
           {"1 2 3* 4", "line 5 of a.hkl holds 6 values where 3 are read: the rest is not used"},
           {"1,,3 4", "line 5 of a.hkl holds 4 values where 3 are read: the rest is not used"},
           {"1 2 3 2*", ""},
           {"1 2 3 ,,", ""},
           {"1 2 3 2* 7", "line 5 of a.hkl holds 6 values where 3 are read: the rest is not used"},
           {"1 2 2*", ""},
           {"1 2* 5", "line 5 of a.hkl holds 4 values where 3 are read: the rest is not used"},
       }) {
    std::array<float, 3> v{};
    Targets t;
    t.Add(v);
    String_Source src(c.first);
    src.As_File();
    fortio::List_Rest rest;
    ASSERT_TRUE(fortio::Read_List_Records(src, t.view(), rest).ok()) << c.first;
    EXPECT_EQ(fortio::List_Rest_Note("a.hkl", 5, rest), c.second) << c.first;
  }
}

// The rule against Python's float() on the suite's table of tokens (tests/data/number_tokens.txt,
// written by scripts/make-number-tokens): what float() refuses is no number, what it reads as

// A read of a line whose variables hold no value to keep: each must take one, and a null, a
// slash or the end of the line before the last is refused naming the variable; a read whose
// variables hold values tells which of them it left as they were.
TEST(ReadList, TheVariablesALineLeavesWithoutAValue) {
  struct Case {
    const char* text;
    int iostat;             // of the read of a value for each of four reals
    const char* why;        // List_Failure_Why of that read
    std::vector<bool> given;  // of the read that keeps values
    const char* missing;    // No_Value_Why of the first variable it left
  };
  const int no_value = Status::IOSTAT_NO_VALUE;
  for (const Case& c : std::vector<Case>{
           {"1 2 3 4", 0, "", {true, true, true, true}, ""},
           {"1,2,3,4 / 5", 0, "", {true, true, true, true}, ""},
           {",2,3,4", no_value, "value 1 is a null", {false, true, true, true}, "value 1 is a null"},
           {"1 2 2* ", no_value, "value 3 is a null", {true, true, false, false}, "value 3 is a null"},
           {"1 2 3 /", no_value, "a slash ends the values before value 4", {true, true, true, false},
            "a slash ends the values before value 4"},
           {"1 2 3", Status::IOSTAT_END, "it ends before value 4", {true, true, true, false}, "it ends before value 4"},
           {"1 2 x 4", Status::IOSTAT_BAD_VALUE, "'x' is no number", {true, true, false, false}, ""},
       }) {
    SCOPED_TRACE(c.text);
    std::array<float, 4> v{9, 9, 9, 9};
    Targets t;
    t.Add(v);
    String_Source each(c.text);
    each.As_File();
    const Status st = fortio::Read_List_Each_Records(each, t.view());
    EXPECT_EQ(st.iostat, c.iostat);
    EXPECT_EQ(st.ok() ? std::string() : fortio::List_Failure_Why(st), c.why);
    v = {9, 9, 9, 9};
    String_Source keep(c.text);
    keep.As_File();
    fortio::List_Rest rest;
    fortio::List_Given g;
    fortio::Read_List_Records(keep, t.view(), rest, g);
    EXPECT_EQ(g.given, c.given);
    for (std::size_t k = 0; k < 4; ++k)
      if (!g.given[k] && c.iostat != Status::IOSTAT_BAD_VALUE) EXPECT_EQ(v[k], 9.0f) << k;
    if (*c.missing) EXPECT_EQ(fortio::No_Value_Why(g, g.First_Missing()), c.missing);
  }
  float a = 0, b = 0;
  EXPECT_EQ(fortio::Read_List_Each("1.5,2.5", a, b).iostat, 0);
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(1.5f, 2.5f));
  fortio::List_Given g;
  g.given = {true, false};
  g.stop = 2;
  EXPECT_EQ(fortio::No_Value_Why(g, 1, "gamma"), "value 2 (gamma) is a null");
}
// NaN or an infinity is no finite number, and a finite value beyond a 4-byte real is too large
// for one and read to float()'s value in 8 bytes.
TEST(NumberRule, TheTokensOfTheTableAsFloatReadsThem) {
  std::ifstream in(std::string(RVS_SOURCE_DIR) + "/tests/data/number_tokens.txt");
  int tokens = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
    std::string token = line.substr(0, t1);
    const std::string python = line.substr(t1 + 1, t2 - t1 - 1), real4 = line.substr(t2 + 1);
    if (token == "\\t") token = "\t";
    ++tokens;
    double v4 = 0, v8 = 0;
    const fortio::Number_Verdict single = fortio::Read_Real_Token(token, true, v4);
    const fortio::Number_Verdict wide = fortio::Read_Real_Token(token, false, v8);
    if (python == "error") {
      EXPECT_EQ(single, fortio::Number_Verdict::Not_A_Number) << token;
      EXPECT_EQ(wide, fortio::Number_Verdict::Not_A_Number) << token;
    } else if (python == "nan" || python == "inf" || python == "-inf") {
      EXPECT_EQ(single, fortio::Number_Verdict::Not_Finite) << token;
      EXPECT_EQ(wide, fortio::Number_Verdict::Not_Finite) << token;
    } else {
      EXPECT_EQ(single, real4 == "yes" ? fortio::Number_Verdict::Number : fortio::Number_Verdict::Too_Large) << token;
      EXPECT_EQ(wide, fortio::Number_Verdict::Number) << token;
      EXPECT_EQ(v8, std::strtod(python.c_str(), nullptr)) << token;
    }
  }
  EXPECT_EQ(tokens, 15);
  // Beyond the table: what float() takes that the rule refuses (underscores, blanks around
  // a token are the reader's), and the D exponent the rule adds.
  double v = 0;
  for (const char* t : {"1_0", " 1", "1 ", "", "+", "1e", ".e1", "1e+-1"})
    EXPECT_EQ(fortio::Read_Real_Token(t, true, v), fortio::Number_Verdict::Not_A_Number) << t;
  ASSERT_EQ(fortio::Read_Real_Token("-1.5d+2", true, v), fortio::Number_Verdict::Number);
  EXPECT_EQ(v, -150.0);
  std::int64_t i = 0;
  EXPECT_EQ(fortio::Read_Integer_Token("2147483648", i), fortio::Number_Verdict::Too_Large);
  EXPECT_EQ(fortio::Read_Integer_Token("2147483648", i, 8), fortio::Number_Verdict::Number);
  EXPECT_EQ(fortio::Read_Integer_Token("+12", i), fortio::Number_Verdict::Number);
  EXPECT_EQ(i, 12);
}

}  // namespace
