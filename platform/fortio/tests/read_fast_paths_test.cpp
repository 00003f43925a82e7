// The short ways of the input conversions against the general ones: a real with few digits
// and a small exponent against the correctly rounded conversion of its text, and the
// list-directed read into an array of reals against the read through one target per
// element.
#include <charconv>
#include <complex>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fortio/fortio.h"
#include "platform/fortio/input.h"
#include "platform/fortio/read_plan.h"

namespace {

using fortio::Status;
using fortio::String_Source;
using fortio::Targets;
using fortio::detail::Parse_Real;
using fortio::detail::Parse_Result;

// The value of a text in Fortran form by the correctly rounded conversion of the C++
// library: sign and exponent letter rewritten in its syntax. False when the value is out
// of the type's range (the general way then gives infinity or zero, untouched by the
// short way).
template <class T>
bool Reference(const std::string& text, T& out) {
  std::string t = text;
  bool neg = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    neg = t[0] == '-';
    t.erase(0, 1);
  }
  for (char& c : t)
    if (c == 'D' || c == 'd' || c == 'Q' || c == 'q' || c == 'E') c = 'e';
  T v{};
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec == std::errc::result_out_of_range) return false;
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << text;
  out = neg ? -v : v;
  return true;
}

template <class T>
std::uint64_t Bits(T v) {
  if constexpr (sizeof(T) == 4) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  } else {
    std::uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
  }
}

void Expect_Same(const std::string& text) {
  double d = 0.0;
  float rf = 0.0f;
  double rd = 0.0;
  ASSERT_EQ(Parse_Real(text, 0, 0, false, true, d), Parse_Result::Ok) << text;
  if (Reference(text, rf)) {
    EXPECT_EQ(Bits(static_cast<float>(d)), Bits(rf)) << text << " single";
  }
  ASSERT_EQ(Parse_Real(text, 0, 0, false, false, d), Parse_Result::Ok) << text;
  if (Reference(text, rd)) {
    EXPECT_EQ(Bits(d), Bits(rd)) << text << " double";
  }
}

TEST(ReadFastPaths, RealsGiveTheCorrectlyRoundedValueOfTheirText) {
  // At and around the limits of the short way: 7 and 8 digits in single precision (2^24 =
  // 16777216), 15 and 16 in double, exponents 10/11 and 22/23, trailing zeros, halfway
  // cases, signs, exponent letters and forms without digits before or after the point.
  for (const char* t :
       {"0", "219", "-219", "+219", "1", "9999999", "16777216", "16777217", "33554431", "1234567.0",
        "1234567.000", "12345678", "0.1", "0.2", "0.3", ".5", "5.", "-0.0", "0.0000001", "1e-10",
        "1e-11", "9999999e10", "9999999e11", "1.5D3", "1.5d-3", "1.5Q2", "2.5E+04", "3.4028235e38",
        "3.4028236e38", "1.17549435e-38", "1e-45", "7e-46", "0.000001234567", "123456789012345",
        "1234567890123456", "9007199254740993", "1e22", "1e23", "4.35e-22", "4.35e-23",
        "0.30000001192092896", "8388608.5", "8388609.5", "16777218.9", "1000000000000", "5e-324",
        "1.7976931348623157e308", "100000000000000000000000", "0.000000000000000000000001"})
    Expect_Same(t);
}

TEST(ReadFastPaths, RandomRealsGiveTheCorrectlyRoundedValueOfTheirText) {
  std::mt19937 gen(20261219);
  std::uniform_int_distribution<int> ndig(1, 18), digit(0, 9), expo(-30, 30), pick(0, 9);
  const char letters[] = {'E', 'e', 'D', 'd', 'Q'};
  for (int n = 0; n < 200000; ++n) {
    std::string t;
    const int sign = pick(gen);
    if (sign == 0) t += '-';
    else if (sign == 1) t += '+';
    const int nd = ndig(gen);
    const int point = std::uniform_int_distribution<int>(-1, nd)(gen);   // -1: no point
    for (int i = 0; i < nd; ++i) {
      if (i == point) t += '.';
      t += static_cast<char>('0' + digit(gen));
    }
    if (point == nd) t += '.';
    if (pick(gen) < 6) {
      t += letters[pick(gen) % 5];
      t += std::to_string(expo(gen));
    }
    Expect_Same(t);
    if (HasFailure()) return;
  }
}

// Reads `text` (records split at '\n') into n reals both ways: same values, same status.
void Expect_Same_List(const std::string& text, int n) {
  std::vector<std::string> recs;
  std::size_t a = 0;
  for (;;) {
    const std::size_t b = text.find('\n', a);
    recs.push_back(text.substr(a, b == std::string::npos ? std::string::npos : b - a));
    if (b == std::string::npos) break;
    a = b + 1;
  }
  // By the rule of the suite's files and as the Fortran run time reads it.
  for (const bool fortran : {false, true}) {
    SCOPED_TRACE(fortran ? "Fortran list input" : "by the rule");
    std::vector<float> x(static_cast<std::size_t>(n), -7.0f), y(static_cast<std::size_t>(n), -7.0f);
    Targets t;
    for (float& v : x) t.Add(v);
    String_Source s1(recs), s2(recs);
    s1.As_Fortran_List(fortran);
    s2.As_Fortran_List(fortran);
    const Status st1 = fortio::Read_List_Records(s1, t.view());
    const Status st2 = fortio::Read_List_Records(s2, std::span<float>(y));
    EXPECT_EQ(st1.iostat, st2.iostat) << text;
    EXPECT_EQ(st1.message, st2.message) << text;
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(Bits(x[static_cast<std::size_t>(i)]), Bits(y[static_cast<std::size_t>(i)])) << text << " item " << i + 1;
    // Into an array that grows with the items read: the same values (0 for a null item),
    // as many as were read before the records or a slash ended the read.
    String_Source s3(recs);
    s3.As_Fortran_List(fortran);
    std::vector<float> z;
    const Status st3 = fortio::Read_List_Records(s3, z, static_cast<std::size_t>(n));
    EXPECT_EQ(st3.iostat, st2.iostat) << text;
    EXPECT_LE(z.size(), static_cast<std::size_t>(n)) << text;
    if (st2.ok() && text.find('/') == std::string::npos) EXPECT_EQ(z.size(), static_cast<std::size_t>(n)) << text;
    for (std::size_t i = 0; i < z.size(); ++i)
      if (y[i] != -7.0f) EXPECT_EQ(Bits(z[i]), Bits(y[i])) << text << " grown item " << i + 1;
  }
}

TEST(ReadFastPaths, ListReadIntoAnArrayOfRealsIsTheReadThroughTargets) {
  const struct {
    const char* text;
    int n;
  } cases[] = {
      {"1 2 3 4", 4},
      {"  219   235\n217 238\n\n243", 5},
      {"1,2,,4", 4},            // null value keeps the variable
      {"3*1.5 2*", 6},          // repeats, and repeated nulls
      {"1 2 / 3 4", 4},         // a slash ends the read
      {"1 2", 4},               // end of file
      {"1 x 3", 3},             // bad real: item number in the message
      {"1 'a' 3", 3},           // quoted text for a real
      {"1 (1,2) 3", 3},         // a complex for a real
      {"0*1 2", 2},             // zero repeat count
      {"1.5e3 -2d-2 +.5 7.", 4},
      {"1e40 1e-50 16777217", 3},
      {"1;2;3", 3},
      {"1\t2\r", 2},
      {"1 2 3 4 5", 3},         // values left over in the record
  };
  for (const auto& c : cases) Expect_Same_List(c.text, c.n);
}

// Files of counts: whole numbers of every width around the 7 digits read at once, with
// signs and leading zeros, next to what must go the general way (a point, an exponent, a
// repeat count, a comma, a slash, a letter, a ninth digit). The array read gives what one
// target per element gives, bit for bit, with the same status.
TEST(ReadFastPaths, ListReadOfCountsIsTheReadThroughTargets) {
  const char* cases[] = {
      "0 -0 +0 0000000 00000000", "9999999 -9999999 +9999999 10000000 16777217 99999999",
      "0000219\t-000219\r 219", "219. 219.5 219e1 219d0 2*219 219* 219,220 219/ 220",
      "219x 220 221", "+ - 5", "-+5 6", "1234567\n7654321", "12,,13 ;14 15;"};
  for (const char* c : cases) Expect_Same_List(c, 8);

  std::mt19937 gen(20261219);
  std::uniform_int_distribution<int> pick(0, 99);
  const char* tails[] = {".", ".5", "e2", "*", ",", "/", "x", "0"};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int items = 1 + pick(gen) % 16;
    for (int i = 0; i < items; ++i) {
      const int sep = pick(gen);
      if (sep < 70) text += std::string(1 + pick(gen) % 9, ' ');
      else if (sep < 78) text += '\t';
      else if (sep < 86) text += '\n';
      else if (sep < 90) text += "\r\n ";
      else if (sep < 95) text += ",";
      else text += " ";
      const int sign = pick(gen);
      if (sign < 10) text += '-';
      else if (sign < 14) text += '+';
      const int digits = pick(gen) % 10;   // 0 to 9 digits
      for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + pick(gen) % 10);
      if (pick(gen) < 8) text += tails[pick(gen) % 8];
    }
    const int n = 1 + pick(gen) % (items + 3);
    Expect_Same_List(text, n);
    if (::testing::Test::HasFailure()) return;
  }
}

// The reals read from records of numbers with every kind of separation (blanks, tabs,
// commas, semicolons, record ends, null values, repeat counts, a closing slash) are the
// conversions of the values the same read gives as texts.
TEST(ReadFastPaths, ListReadRealsAreTheConversionsOfTheValuesReadAsTexts) {
  std::mt19937 gen(1219);
  std::uniform_int_distribution<int> pick(0, 99);
  const char* numbers[] = {"219", "-3.5", "+.25", "7.", "1.5e3", "2D-2", "16777217", "0.1", "-0",
                           "12345678901234567890", "1e-40", "3.4e39"};
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> recs(1);
    const int items = 1 + pick(gen) % 12;
    int values = 0;
    for (int i = 0; i < items; ++i) {
      std::string& r = recs.back();
      const int sep = pick(gen);
      if (sep < 50) r += std::string(1 + pick(gen) % 3, ' ');
      else if (sep < 60) r += '\t';
      else if (sep < 75) r += ", ";
      else if (sep < 80) r += ";";
      else if (sep < 90) recs.emplace_back(pick(gen) % 2 ? "  " : "");
      else recs.back() += " ,,";   // a null value between
      const int kind = pick(gen);
      if (kind < 8) recs.back() += std::to_string(1 + pick(gen) % 3) + "*" + numbers[pick(gen) % 12];
      else if (kind < 10) recs.back() += "2*";
      else recs.back() += numbers[pick(gen) % 12];
      values += 3;
    }
    if (pick(gen) < 10) recs.back() += " / 99";
    const std::size_t n = static_cast<std::size_t>(pick(gen) % (values + 2) + 1);
    std::vector<float> reals(n, -7.0f);
    std::vector<std::string> texts(n, "unset");
    Targets tt;
    for (std::string& t : texts) tt.Add(fortio::Chars{t, 0});
    String_Source s1(recs), s2(recs);
    s1.As_Fortran_List();
    s2.As_Fortran_List();
    const Status a = fortio::Read_List_Records(s1, std::span<float>(reals));
    const Status b = fortio::Read_List_Records(s2, tt.view());
    std::string all;
    for (const auto& r : recs) all += r + "|";
    ASSERT_EQ(a.iostat, b.iostat) << all << " " << a.message << " / " << b.message;
    for (std::size_t i = 0; i < n; ++i) {
      float expect = -7.0f;
      if (texts[i] != "unset") {
        double d = 0.0;
        ASSERT_EQ(Parse_Real(texts[i], 0, 0, false, true, d), Parse_Result::Ok) << all;
        expect = static_cast<float>(d);
      }
      ASSERT_EQ(Bits(reals[i]), Bits(expect)) << all << " item " << i + 1;
    }
  }
}

}  // namespace

// An integer field of plain digits is read without squeezing it; every other field (blanks
// inside, BZ blanks after the digits, a sign alone, a tab, 19 digits or more, a value too
// large for the variable) takes the general way. Each case against the value or error the
// general way gives (which refuses a tab and, under BN, a blank inside the number).
TEST(ReadFastPaths, IntegerFieldsReadAsTheirSqueezedText) {
  struct Case {
    const char* record;
    const char* format;
    int iostat;   // 0: read, with value
    long long value;
  };
  const Case cases[] = {
      {"  42", "(I4)", 0, 42},
      {" -42", "(I4)", 0, -42},
      {" +42", "(I4)", 0, 42},
      {"  -0", "(I4)", 0, 0},
      {"0042", "(I4)", 0, 42},
      {"\t 7 ", "(I4)", Status::IOSTAT_BAD_VALUE, 0},
      {"42  ", "(I4)", 0, 42},          // BN: the blanks after the digits are nothing
      {"42  ", "(BZ,I4)", 0, 4200},     // BZ: they are zeros
      {" 4 2", "(I4)", Status::IOSTAT_BAD_VALUE, 0},
      {" 4 2", "(BZ,I4)", 0, 402},
      {"    ", "(I4)", 0, 0},
      {"   -", "(I4)", Status::IOSTAT_BAD_VALUE, 0},
      {"  4x", "(I4)", Status::IOSTAT_BAD_VALUE, 0},
      {"12,5", "(I4)", Status::IOSTAT_BAD_VALUE, 0},   // an internal read: the comma is in the field
      {" 2147483647", "(I11)", 0, 2147483647LL},
      {" 2147483648", "(I11)", 5011, 0},
      {"-2147483648", "(I11)", 0, -2147483648LL},
      {"  999999999999999999", "(I20)", 5011, 0},   // 18 digits, too large for the int
      {" 9999999999999999999", "(I20)", 5011, 0},   // 19 digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " " + c.format);
    int i = -777;
    const Status st = fortio::Read(c.record, c.format, i);
    EXPECT_EQ(st.iostat, c.iostat);
    if (c.iostat == 0) EXPECT_EQ(i, c.value);
  }
  // The 64-bit variable takes the 18 and 19 digits the int cannot hold.
  long long big = 0;
  ASSERT_TRUE(fortio::Read(" -999999999999999999", "(I20)", big).ok());
  EXPECT_EQ(big, -999999999999999999LL);
  ASSERT_TRUE(fortio::Read(" 9223372036854775807", "(I20)", big).ok());
  EXPECT_EQ(big, 9223372036854775807LL);
  EXPECT_EQ(fortio::Read(" 9223372036854775808", "(I20)", big).iostat, 5011);
}

// The reader keeps its record and field buffers from one read to the next: a read of a
// short record after a long one sees none of the long one's characters, a field with
// blanks inside is zero-filled (BZ) whatever came before it, and a read made from inside a
// record source (which finds the buffers in use) reads its own record.
TEST(Read_Buffers, NothingOfAnEarlierReadReachesTheNext) {
  int i = 0, j = 0;
  float x = 0;
  std::string a;
  ASSERT_TRUE(fortio::Read("12345678  9.25 some long text after the numbers", "(I8,F6.2,A)", i, x, a).ok());
  EXPECT_EQ(i, 12345678);
  EXPECT_FLOAT_EQ(x, 9.25f);
  a.clear();
  ASSERT_TRUE(fortio::Read(" 7", "(I8,F6.2,A)", i, x, a).ok());
  EXPECT_EQ(i, 7);
  EXPECT_EQ(x, 0.0f);   // past the record: a blank field
  EXPECT_EQ(a, "");
  ASSERT_TRUE(fortio::Read(" 1 0 3 5", "(BZ,I4,F4.1)", i, x).ok());
  EXPECT_EQ(i, 100);
  EXPECT_FLOAT_EQ(x, 30.5f);
  ASSERT_TRUE(fortio::Read(" 1 2 3 5", "(BZ,I4,F4.1)", i, x).ok());
  EXPECT_EQ(i, 102);
  EXPECT_FLOAT_EQ(x, 30.5f);
  ASSERT_TRUE(fortio::Read("  42", "(I4)", j).ok());
  EXPECT_EQ(j, 42);

  // A source whose records are made by another read.
  struct Nested final : fortio::Record_Source {
    int made = 0;
    bool Next(std::string& record) override {
      if (made++ > 0) return false;
      int inner = 0;
      EXPECT_TRUE(fortio::Read("   5", "(I4)", inner).ok());
      EXPECT_EQ(inner, 5);
      record = "  314  2.5";
      return true;
    }
  } nested;
  Targets t(i, x);
  ASSERT_TRUE(fortio::Read_Records(nested, "(I5,F5.1)", t.view()).ok());
  EXPECT_EQ(i, 314);
  EXPECT_FLOAT_EQ(x, 2.5f);
}

namespace {

// The field as the general way hands it to the conversion: leading blanks dropped, the
// others removed (BN) or made zeros (BZ, but for a blank right after an exponent letter).
std::string Squeezed(std::string_view f, bool blank_zero) {
  std::size_t b = 0;
  while (b < f.size() && (f[b] == ' ' || f[b] == '\t')) ++b;
  std::string out;
  for (std::size_t k = b; k < f.size(); ++k) {
    const char c = f[k];
    if (c == ' ' || c == '\t') {
      if (blank_zero && !(!out.empty() && std::strchr("EeDdQq", out.back()))) out += '0';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// A real field taken straight from the record gives the value the general conversion of
// its squeezed text gives, bit for bit, in either precision, with implied decimals, a scale
// factor and under BN or BZ; the fields it does not take (an exponent, blanks inside, BZ
// blanks after the number, a sign or a point alone, two points, a letter, a comma, 20
// digits, a value beyond the short exact conversion) are left to the general way.
TEST(ReadFastPaths, PlainRealFieldsAreTheGeneralConversion) {
  const char* fields[] = {
      "   219.50", "  -219.50", "  +219.50", "    0.0000", "   -0.000", "       -0.", "      .25",
      "       7.", "      123", "     -123", "  0000012", "219.5    ", "  219.5  ", "\t  1.25\t",
      "  1 2.5  ", " 12.5E+03", "   12.5-3", "   1.5d2 ", "     -   ", "      .  ", "     -.  ",
      "  1.2.3  ", "   12x   ", "   12,5  ", "          ", "", "12345678901234567890",
      "1234567890123456789", "  99999999", "  16777217", "0.000000000000000000000001234",
      "123456789012345.6", " 3.4028236e38", "  1e-50", "+", "-", "   +.5", "-00000000000000000000001.5"};
  struct Setting {
    int implied, scale;
    bool blank_zero;
  };
  // Scale factors near the ends of the exact powers of ten too (-9P on 123000 is 123000e9,
  // which the general way takes as 123e12).
  const Setting settings[] = {{0, 0, false}, {2, 0, false}, {4, 0, true},  {0, 2, false},  {3, -1, false},
                              {0, 0, true},  {0, -9, false}, {0, -10, false}, {1, -12, false}, {0, 10, false}};
  constexpr std::size_t kSettings = sizeof settings / sizeof settings[0];
  int fast = 0;
  for (const char* f : fields) {
    for (const Setting& s : settings) {
      for (bool single : {true, false}) {
        SCOPED_TRACE(std::string("'") + f + "' d=" + std::to_string(s.implied) + " P=" + std::to_string(s.scale) +
                     (s.blank_zero ? " BZ" : " BN") + (single ? " single" : " double"));
        double plain = -7.0;
        if (!fortio::detail::Parse_Plain_Real(f, s.implied, s.scale, s.blank_zero, single, plain)) {
          EXPECT_EQ(plain, -7.0);   // untouched
          continue;
        }
        ++fast;
        const std::string sq = Squeezed(f, s.blank_zero);
        double general = 0.0;
        if (!sq.empty()) {
          ASSERT_EQ(Parse_Real(sq, s.implied, s.scale, true, single, general), Parse_Result::Ok);
        }
        EXPECT_EQ(Bits(plain), Bits(general));
      }
    }
  }
  EXPECT_GT(fast, 100);   // the table reaches the short way too

  // Random fields of the usual shapes, in the widths of the usual formats.
  std::mt19937 gen(59);
  std::uniform_int_distribution<int> pick(0, 99);
  for (int round = 0; round < 100000; ++round) {
    std::string f(static_cast<std::size_t>(pick(gen) % 4), ' ');
    if (pick(gen) < 20) f += pick(gen) < 50 ? '-' : '+';
    const int digits = pick(gen) % 19;
    const int point = pick(gen) % (digits + 2) - 1;
    for (int i = 0; i < digits; ++i) {
      if (i == point) f += '.';
      f += static_cast<char>('0' + (pick(gen) < 15 ? 0 : pick(gen) % 10));
    }
    f += std::string(static_cast<std::size_t>(pick(gen) % 3), ' ');
    const Setting& s = settings[static_cast<std::size_t>(pick(gen)) % kSettings];
    const bool single = pick(gen) < 50;
    double plain = 0.0;
    if (!fortio::detail::Parse_Plain_Real(f, s.implied, s.scale, s.blank_zero, single, plain)) continue;
    double general = 0.0;
    const std::string sq = Squeezed(f, s.blank_zero);
    if (!sq.empty()) {
      ASSERT_EQ(Parse_Real(sq, s.implied, s.scale, true, single, general), Parse_Result::Ok) << f;
    }
    ASSERT_EQ(Bits(plain), Bits(general)) << "'" << f << "'";
  }
}

namespace {

// The values a read leaves in its variables, as text (reals by their bits).
struct Vars {
  int i[4] = {-1, -1, -1, -1};
  float f[4] = {-1, -1, -1, -1};
  double d = -1;
  std::string a = "xyz";
  bool l = false;
  std::complex<float> z{-1, -1};
  long long ll = -1;
  short sh = -1;
  std::string Show() const {
    std::string s;
    for (int v : i) s += std::to_string(v) + " ";
    for (float v : f) s += std::to_string(Bits(v)) + " ";
    return s + std::to_string(Bits(d)) + " [" + a + "] " + (l ? "T " : "F ") + std::to_string(Bits(z.real())) + " " +
           std::to_string(Bits(z.imag())) + " " + std::to_string(ll) + " " + std::to_string(sh);
  }
};

}  // namespace

// A plan made once for a format reads as Read_Records reads, record for record: the same
// values, the same status and message, with items in the first pass (the list of steps) or
// beyond it (reversion), a '/' that wants a record of the source, a literal, a colon,
// positionings, scale and blank control, a mismatch of type, a zero width, complex items,
// a format that is no format or repeats without end, commas ending fields or not.
TEST(ReadFastPaths, ReadPlanReadsAsReadRecords) {
  const char* formats[] = {
      "(3i4,2f10.2,i4,3f8.4)", "(3I4,2F10.2,I4,3F8.4,3F8.4)", "(I4,F8.3)", "(2(I3,1X),F6.1)",
      "(I2,T1,I2,TR1,F4.1,TL3,F3.0)", "(BZ,I4,F6.2,BN,I4)", "(2P,F8.2,-1P,F8.2,I3)", "(I4/F8.2)",
      "(I4,:,'x')", "(I4,'x',I4)", "(F8.2,I4)", "(I4,I0,F4.1)", "(A4,I3,L2,F5.1)", "(2F6.2,E10.3,D10.3,G8.2)",
      "(I4,F8.2,/)", "(I3", "(B4,O4,Z4)", "(100000(1X),I3)", "(3(1X))", "(F6.1,A)", "(I4,F6.1,2(I2,F4.1))", "(I12,I6,F7.2,I3)"};
  const char* records[] = {
      "   1   2   3   1234.56     12.30   1  0.1234  -.5000 12.0000",
      "  12  -3  44  1,2,3,4,5", "", "12", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16",
      "  4x  219.5   1e3  -  ", "TRUE 1234 5.25 FALSE", " 999999999999  1.0", "\t 12\t3.5 ", "1234567890123456789012345",
      " 99999999999 40000    1.5  7", "   -12345678-32768   2.25  9"};
  for (const char* fmt : formats) {
    const fortio::Read_Plan plan(fmt);
    for (const char* rec : records) {
      for (int shape = 0; shape < 7; ++shape) {
        for (bool comma : {true, false}) {
          SCOPED_TRACE(std::string(fmt) + " '" + rec + "' shape " + std::to_string(shape) + (comma ? " file" : ""));
          Vars a, b;
          auto targets = [&](Vars& v) {
            Targets t;
            switch (shape) {
              case 0: t.Add(v.i[0]).Add(v.i[1]).Add(v.i[2]).Add(v.f[0]).Add(v.f[1]).Add(v.i[3]).Add(v.f[2]).Add(v.f[3]).Add(v.d); break;
              case 1: t.Add(v.i[0]).Add(v.f[0]); break;
              case 2: t.Add(v.i[0]).Add(v.i[1]).Add(v.f[0]).Add(v.f[1]); break;
              case 3: t.Add(v.a).Add(v.i[0]).Add(v.l).Add(v.f[0]); break;
              case 4: t.Add(v.z).Add(v.f[0]).Add(v.i[0]); break;
              case 5: t.Add(v.ll).Add(v.sh).Add(v.d).Add(v.i[0]); break;   // 64- and 16-bit integers
              default: for (int k = 0; k < 4; ++k) t.Add(v.i[k]).Add(v.f[k]); break;
            }
            return t;
          };
          Targets ta = targets(a), tb = targets(b);
          const std::vector<std::string> recs = {rec, " 77  8.5", "  9"};
          String_Source all(recs);
          all.As_File(comma);
          const Status general = fortio::Read_Records(all, fmt, ta.view());
          String_Source more(std::vector<std::string>(recs.begin() + 1, recs.end()));
          const Status planned = plan.Read(rec, tb.view(), comma, &more);
          EXPECT_EQ(general.iostat, planned.iostat);
          EXPECT_EQ(general.message, planned.message);
          EXPECT_EQ(a.Show(), b.Show());
          // Without a source for further records, a read that wants one ends as at the end of a file.
          Vars c;
          Targets tc = targets(c);
          String_Source one{std::string_view(rec)};
          one.As_File(comma);
          const Status general_one = fortio::Read_Records(one, fmt, tc.view());
          Vars e;
          Targets te = targets(e);
          const Status planned_one = plan.Read(rec, te.view(), comma);
          EXPECT_EQ(general_one.iostat, planned_one.iostat);
          EXPECT_EQ(general_one.message, planned_one.message);
          EXPECT_EQ(c.Show(), e.Show());
          if (!comma) {
            // The internal read of the record as it stands, without a copy of it.
            Vars g;
            Targets tg = targets(g);
            const Status internal = fortio::Read_Internal(rec, fmt, tg.view());
            EXPECT_EQ(general_one.iostat, internal.iostat);
            EXPECT_EQ(general_one.message, internal.message);
            EXPECT_EQ(c.Show(), g.Show());
          }
        }
      }
    }
  }
}
