// The exact integer paths of the real edits against the general path, whose digits all come
// from std::to_chars: every byte must agree, for the descriptors the programs use and for the
// values where a shortcut goes wrong (ties at the last decimal, carries into a new digit,
// -0.0, overflow to stars, the ends of the range, subnormals, NaN and Inf).
#include <algorithm>
#include <bit>
#include <array>
#include <cctype>
#include <complex>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fortio/edit.h"
#include "platform/fortio/fortio.h"

namespace {

using fortio::detail::Edit_Real;
using fortio::detail::Edit_Real_General;
using fortio::detail::Op;
using fortio::detail::Real_Spec;
using fortio::detail::Sign_Mode;

Real_Spec Edit_Spec(Op op, int w, int d, int e = -1, int scale = 0, int kind = 8, Sign_Mode sign = Sign_Mode::Default) {
  Real_Spec f;
  f.op = op;
  f.w = w;
  f.d = d;
  f.e = e;
  f.scale = scale;
  f.kind = kind;
  f.sign = sign;
  return f;
}

std::string Name(const Real_Spec& f) {
  const char* ops[] = {"I", "B", "O", "Z", "F", "E", "EN", "ES", "D", "G"};
  std::string s = std::to_string(f.scale) + "P" + ops[static_cast<int>(f.op)] + std::to_string(f.w) + "." +
                  std::to_string(f.d);
  if (f.e >= 0) s += "E" + std::to_string(f.e);
  s += f.kind == 4 ? " kind 4" : " kind 8";
  if (f.sign == Sign_Mode::Plus) s += " SP";
  return s;
}

// Compares the two paths on one value; returns false (and reports) on the first difference.
bool Same(double v, const Real_Spec& f) {
  std::string fast = "<", general = "<", e1, e2;
  const bool ok1 = Edit_Real(fast, v, f, &e1);
  const bool ok2 = Edit_Real_General(general, v, f, &e2);
  if (ok1 == ok2 && fast == general && e1 == e2) return true;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  ADD_FAILURE() << Name(f) << " of " << std::hexfloat << v << std::defaultfloat << " (" << v << ", bits " << std::hex
                << bits << std::dec << "): fast '" << fast << "' general '" << general << "'";
  return false;
}

// The descriptors of the programs' reports and files, and the corners of each kind.
std::vector<Real_Spec> Specs() {
  std::vector<Real_Spec> s;
  for (int w : {0, 1, 2, 3, 5, 7, 8, 10, 12, 14, 25})
    for (int d : {0, 1, 2, 3, 4, 5, 6, 8, 10, 17, 19, 22, 24}) {
      if (w != 0 && d >= w && d > 6) continue;
      s.push_back(Edit_Spec(Op::F, w, d));
    }
  s.push_back(Edit_Spec(Op::F, 10, 4, -1, 0, 8, Sign_Mode::Plus));
  s.push_back(Edit_Spec(Op::F, 12, 3, -1, 2));
  s.push_back(Edit_Spec(Op::F, 12, 5, -1, -2));
  s.push_back(Edit_Spec(Op::F, 12, 2, -1, -4));
  for (Op op : {Op::E, Op::ES, Op::D, Op::EN})
    for (int d : {0, 1, 3, 6, 8, 12, 16, 18, 20}) {
      if ((op == Op::E || op == Op::D) && d == 0) continue;
      for (int w : {0, 8, 12, 14, 26}) {
        s.push_back(Edit_Spec(op, w, d));
        s.push_back(Edit_Spec(op, w, d, 3));
      }
    }
  s.push_back(Edit_Spec(Op::E, 12, 3, 2, 1));
  s.push_back(Edit_Spec(Op::E, 12, 4, -1, -2));
  s.push_back(Edit_Spec(Op::E, 14, 5, 4, 3, 8, Sign_Mode::Plus));
  for (int kind : {4, 8})
    for (int d : {0, 1, 3, 4, 5, 6, 8, 17}) {
      s.push_back(Edit_Spec(Op::G, 10, d, -1, 0, kind));
      s.push_back(Edit_Spec(Op::G, 18, d, -1, 0, kind));
      s.push_back(Edit_Spec(Op::G, 14, d, 3, 0, kind));
    }
  s.push_back(Edit_Spec(Op::G, 0, -1, -1, 0, 4));
  s.push_back(Edit_Spec(Op::G, 0, -1, -1, 0, 8));
  s.push_back(Edit_Spec(Op::G, 0, 5));
  return s;
}

std::vector<double> Table_Values() {
  std::vector<double> v = {0.0,
                           1.0,
                           0.5,
                           1.5,
                           2.5,
                           0.125,
                           0.375,
                           0.0625,
                           1.0625,
                           2.675,
                           0.045,
                           9.5,
                           9.9995,
                           99.995,
                           999.9999,
                           999.96,
                           0.99999999,
                           123456.789,
                           3.14159265f,
                           0.1f,
                           1234.5f,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::epsilon(),
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           4503599627370496.0,          // 2^52
                           9007199254740993.0,          // 2^53 + 1 (rounds to 2^53)
                           18446744073709551616.0,      // 2^64
                           1.8446744073709550e19,
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // Powers of ten, their neighbours, and the halfway points just past them.
  for (int k = -30; k <= 30; ++k) {
    const double p = std::pow(10.0, k);
    v.push_back(p);
    v.push_back(std::nextafter(p, 0.0));
    v.push_back(std::nextafter(p, 1e300));
    v.push_back(5.0 * p);
    v.push_back(9.5 * p);
    v.push_back(0.95 * p);
  }
  // Exact ties at the last decimal: n + 0.5 at several scales, and k / 2^j.
  for (int j = 1; j <= 12; ++j)
    for (int k = 1; k < 40; k += 3) v.push_back(std::ldexp(static_cast<double>(k), -j));
  for (int k = 0; k < 20; ++k) v.push_back(k + 0.5);
  // Integers whose last kept significant digit is followed by an exact 5.
  for (double t : {125.0, 4045.0, 12345.0, 9112196500.0, 778189905000000.0, 2.5e15, 1.5e20, 1.2345e22})
    v.push_back(t);
  const std::size_t n = v.size();
  for (std::size_t k = 0; k < n; ++k) v.push_back(-v[k]);
  return v;
}

TEST(EditPaths, TableOfValuesGivesTheSameBytes) {
  const auto specs = Specs();
  const auto values = Table_Values();
  int failures = 0;
  for (const auto& f : specs)
    for (double v : values) {
      if (!Same(v, f) && ++failures > 20) FAIL() << "too many differences";
      if (f.kind == 4 && !Same(static_cast<float>(v), f) && ++failures > 20) FAIL() << "too many differences";
    }
}

// Random values with a fixed seed: any bit pattern, floats, values near the decimals of the
// descriptors (a few digits, as the programs' results are), and short binary fractions,
// whose halves are exact ties.
TEST(EditPaths, RandomValuesGiveTheSameBytes) {
  std::mt19937_64 rng(20261219);
  std::uniform_int_distribution<int> digits(0, 12), scale(-8, 8), shift(1, 30);
  const std::vector<Real_Spec> specs = {
      Edit_Spec(Op::F, 7, 2),     Edit_Spec(Op::F, 8, 3),     Edit_Spec(Op::F, 10, 5),  Edit_Spec(Op::F, 12, 4),
      Edit_Spec(Op::F, 14, 6),    Edit_Spec(Op::F, 0, 3),     Edit_Spec(Op::F, 9, 0),   Edit_Spec(Op::F, 25, 17),
      Edit_Spec(Op::F, 30, 22),   Edit_Spec(Op::E, 12, 3),    Edit_Spec(Op::E, 14, 6, 3), Edit_Spec(Op::ES, 14, 6),
      Edit_Spec(Op::ES, 26, 17),  Edit_Spec(Op::EN, 12, 3),   Edit_Spec(Op::D, 25, 16), Edit_Spec(Op::G, 12, 4, -1, 0, 4),
      Edit_Spec(Op::G, 18, 8, -1, 0, 4), Edit_Spec(Op::G, 14, 6), Edit_Spec(Op::G, 25, 17), Edit_Spec(Op::G, 0, -1)};
  int failures = 0;
  for (int k = 0; k < 20000; ++k) {
    double v = 0;
    switch (k % 4) {
      case 0: {
        std::uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      case 1: {
        std::uint32_t bits = static_cast<std::uint32_t>(rng());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        v = f;
        break;
      }
      case 2:
        v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000000000) - 1000000000) *
            std::pow(10.0, scale(rng) - digits(rng));
        if (k % 8 == 2) v = static_cast<float>(v);
        break;
      default:
        v = std::ldexp(static_cast<double>(static_cast<std::int64_t>(rng() % 200001) - 100000), -shift(rng));
        break;
    }
    for (const auto& f : specs)
      if (!Same(v, f) && ++failures > 20) FAIL() << "too many differences";
  }
}

// The single-precision F edit against the general path: the table's values and random bit
// patterns and short values as floats, under every width and decimal count it takes, and
// with a plus sign (SP) or without (SS).
TEST(EditPaths, FloatFixedFieldsGiveTheSameBytes) {
  std::vector<float> values;
  for (double v : Table_Values()) {
    values.push_back(static_cast<float>(v));
    values.push_back(-static_cast<float>(v));
  }
  // Negative zero and negatives that round to zero; and the values whose scaled integer lies
  // at the edge of 32 bits for some decimal count (the fields of 32-bit digits and the wide
  // ones meet there), with their neighbours.
  for (float v : {-0.0f, -0.04f, -0.05f, -0.0049f, -4.9e-10f})
    values.push_back(v);
  for (int d = 0; d <= 9; ++d) {
    const float edge = static_cast<float>(4294967296.0 / std::pow(10.0, d));
    for (float v : {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, 1e30f)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  std::mt19937_64 rng(4);
  std::uniform_int_distribution<int> digits(0, 9), scale(-6, 6);
  for (int k = 0; k < 6000; ++k) {
    if (k % 2) {
      const auto bits = static_cast<std::uint32_t>(rng());
      float f;
      std::memcpy(&f, &bits, sizeof f);
      values.push_back(f);
    } else {
      values.push_back(static_cast<float>(static_cast<double>(static_cast<std::int64_t>(rng() % 20000001) - 10000000) *
                                          std::pow(10.0, scale(rng) - digits(rng))));
    }
  }
  int failures = 0;
  for (Sign_Mode sign : {Sign_Mode::Default, Sign_Mode::Plus, Sign_Mode::Suppress})
  for (int w : {1, 2, 3, 4, 6, 7, 8, 10, 12, 16, 30})
    for (int d = 0; d <= 9; ++d)
      for (std::size_t j = 0; j < values.size(); ++j) {
        // The sign modes over every fourth value.
        if (sign != Sign_Mode::Default && j % 4 != 0) continue;
        const float v = values[j];
        std::string general = "<", err;
        Edit_Real_General(general, v, Edit_Spec(Op::F, w, d, -1, 0, 4, sign), &err);
        std::string fast(static_cast<std::size_t>(w) + 1, '?');
        fast[0] = '<';
        if (!fortio::detail::Edit_Fixed_Float(fast.data() + 1, v, w, d, false, sign)) {
          // Only NaN, Inf and values of 2^33 and more go the wide way.
          EXPECT_TRUE(!std::isfinite(v) || std::fabs(v) >= 0x1p33f) << v;
          continue;
        }
        if (fast != general && ++failures <= 20)
          ADD_FAILURE() << "F" << w << "." << d << " of " << std::hexfloat << v << std::defaultfloat << " (" << v
                        << "): fast '" << fast << "' general '" << general << "'";
        // A field that holds blanks already gets the same bytes.
        std::string onto(static_cast<std::size_t>(w) + 1, ' ');
        onto[0] = '<';
        if (!fortio::detail::Edit_Fixed_Float(onto.data() + 1, v, w, d, true, sign) ||
            (onto != general && ++failures <= 20))
          ADD_FAILURE() << "F" << w << "." << d << " of " << v << " onto blanks: '" << onto << "' general '" << general
                        << "'";
      }
  EXPECT_EQ(failures, 0);
}

// Iw goes the short way; Iw.1 writes the same field through the general one (a minimum of
// one digit is what every integer has).
TEST(EditPaths, IntegerFieldsGiveTheSameBytes) {
  std::mt19937_64 rng(99);
  std::vector<std::int64_t> values = {0, 1, -1, 9, 10, -10, 99, -99, 100, -100, 99999, -99999, 100000, INT32_MAX, INT32_MIN,
                                      INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (int k = 0; k < 3000; ++k) {
    const auto r = static_cast<std::int64_t>(rng());
    values.push_back(r >> (k % 60));
  }
  for (std::int64_t v : values)
    for (int w : {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 20, 21, 32, 40})
      for (Sign_Mode s : {Sign_Mode::Default, Sign_Mode::Plus}) {
        std::string fast = "<", general = "<";
        fortio::detail::Edit_Integer(fast, v, Op::I, w, -1, s);
        fortio::detail::Edit_Integer(general, v, Op::I, w, 1, s);
        ASSERT_EQ(fast, general) << "I" << w << " of " << v;
      }
}

// Whole records: the fields of a format with repeated groups, blanks between fields and
// literals, written by Write_Records, against the same fields edited one by one through the
// general path and put side by side.
TEST(EditPaths, RecordsAreTheFieldsOfTheGeneralPath) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-2000.0, 20000.0);
  std::vector<float> y(203);
  for (auto& v : y) v = static_cast<float>(u(rng));
  y[5] = -0.0f;
  y[6] = 0.004999f;
  y[7] = 99999.5f;
  y[8] = std::numeric_limits<float>::infinity();
  y[9] = std::numeric_limits<float>::quiet_NaN();
  struct Layout {
    const char* fmt;
    int per_record;
    Real_Spec edit;
    int blanks;   // after each field
  };
  for (const Layout& l : {Layout{"(8(F7.2,1X))", 8, Edit_Spec(Op::F, 7, 2), 1}, Layout{"(10F8.3)", 10, Edit_Spec(Op::F, 8, 3), 0},
                          Layout{"(5(2X,G12.4))", 5, Edit_Spec(Op::G, 12, 4, -1, 0, 4), 0},
                          Layout{"(4(E12.4,3X))", 4, Edit_Spec(Op::E, 12, 4), 3}}) {
    fortio::Items it(y);
    auto recs = fortio::Write_Records(l.fmt, it.view());
    std::vector<std::string> want;
    for (std::size_t k = 0; k < y.size(); ++k) {
      if (k % static_cast<std::size_t>(l.per_record) == 0) want.emplace_back();
      std::string& r = want.back();
      if (std::string(l.fmt).find("2X") != std::string::npos) r += "  ";
      std::string err;
      Edit_Real_General(r, static_cast<float>(y[k]), l.edit, &err);
      // Blanks after the last field of a record are never written.
      if (l.blanks && (k + 1) % static_cast<std::size_t>(l.per_record) != 0 && k + 1 < y.size())
        r.append(static_cast<std::size_t>(l.blanks), ' ');
    }
    EXPECT_EQ(recs, want) << l.fmt;
  }
  // Integers and characters among the reals, a tab position and a literal.
  fortio::Items mixed;
  for (int k = 0; k < 40; ++k) mixed.Add(k * 37 - 500).Add(std::string_view(k % 2 ? "ab" : "xyz")).Add(y[static_cast<std::size_t>(k)]);
  auto recs = fortio::Write_Records("(I6,A3,'|',F9.2,T30,'#')", mixed.view());
  ASSERT_EQ(recs.size(), 40u);
  for (int k = 0; k < 40; ++k) {
    std::string want = fortio::Format("(I6)", k * 37 - 500) + (k % 2 ? " ab" : "xyz") + "|";
    std::string err;
    Edit_Real_General(want, y[static_cast<std::size_t>(k)], Edit_Spec(Op::F, 9, 2, -1, 0, 4), &err);
    want.resize(29, ' ');
    want += '#';
    EXPECT_EQ(recs[static_cast<std::size_t>(k)], want) << k;
  }
}

// A repeated descriptor (6F12.5) against the same descriptors written out one by one: the
// same records and the same status, whatever the items among them (NaN and infinities, which
// take the general editor, complex parts, too few items, one of the wrong type, a field
// after a tab back into the record, a group that reverts).
TEST(EditPaths, RepeatedDescriptorsAreTheirFieldsWrittenOut) {
  auto spelled = [](std::string fmt) {
    // "nX" with n a digit before a data descriptor letter becomes n copies of it.
    std::string out;
    for (std::size_t k = 0; k < fmt.size(); ++k) {
      const bool prev_ok = k == 0 || fmt[k - 1] == '(' || fmt[k - 1] == ',';
      if (prev_ok && std::isdigit(static_cast<unsigned char>(fmt[k])) && k + 1 < fmt.size() &&
          std::strchr("FIEGA", fmt[k + 1]) != nullptr) {
        std::size_t e = k + 1;
        while (e < fmt.size() && fmt[e] != ',' && fmt[e] != ')') ++e;
        const std::string one = fmt.substr(k + 1, e - k - 1);
        for (int r = 0; r < fmt[k] - '0'; ++r) out += (r ? "," : "") + one;
        k = e - 1;
        continue;
      }
      out += fmt[k];
    }
    return out;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* fmt;
    fortio::Items items;
  };
  const std::array<float, 6> m{0.0f, -0.0f, 1.5f, -2.25f, 1e-9f, 123.456f};
  const int hkl[3] = {1, -2, 30};
  std::vector<Case> cases;
  cases.push_back({"(4I4,I6,6F12.5,2X,6F12.5)", fortio::Items(hkl, 0, 7, m, m)});
  cases.push_back({"(3F9.3,A)", fortio::Items(1.0, nan, 2.0, "x")});
  cases.push_back({"(4F9.3)", fortio::Items(inf, -inf, 0.5f, -0.0)});
  cases.push_back({"(4F9.3)", fortio::Items(std::complex<float>(1.5f, -2.0f), std::complex<double>(nan, 3.0))});
  cases.push_back({"(6F9.3)", fortio::Items(1.0, 2.0)});
  cases.push_back({"(6F9.3)", fortio::Items(1.0, 2.0, 3, 4.0)});
  cases.push_back({"(3I5)", fortio::Items(1, 2.0, 3)});
  cases.push_back({"(3I5,5I3)", fortio::Items(1, -20, 300, 4, 5000, 6, 7, -8)});
  cases.push_back({"(2F8.2,TL5,3F8.2)", fortio::Items(1.0, 2.0, 3.0, 4.0, 5.0)});
  cases.push_back({"('x',(3F7.1))", fortio::Items(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0)});
  cases.push_back({"(3G10.3)", fortio::Items(1.0, 2, "ab")});
  cases.push_back({"(3A4)", fortio::Items("a", "abcdef", "abcd")});
  for (const Case& c : cases) {
    const std::string out = spelled(c.fmt);
    ASSERT_NE(out, c.fmt);
    fortio::Status st1, st2;
    const auto a = fortio::Write_Records(c.fmt, c.items.view(), &st1);
    const auto b = fortio::Write_Records(out, c.items.view(), &st2);
    EXPECT_EQ(a, b) << c.fmt << " / " << out;
    EXPECT_EQ(st1.iostat, st2.iostat) << c.fmt;
    EXPECT_EQ(st1.message, st2.message) << c.fmt;
    std::string t1 = "head\n", t2 = "head\n";
    EXPECT_EQ(fortio::Append_Formatted(t1, c.fmt, c.items.view()).iostat, st1.iostat) << c.fmt;
    fortio::Append_Formatted(t2, out, c.items.view());
    EXPECT_EQ(t1, t2) << c.fmt;
  }
}

// The in-place edit of a field at the end of the record and the positioned one (after T)
// leave the same record when an item does not fit its descriptor.
TEST(EditPaths, RecordsAfterAFailedItem) {
  for (const char* fmt : {"(F5.1,I3)", "(F5.1,T6,I3)"}) {
    fortio::Status st;
    fortio::Items it(1.0, 2.0);
    auto recs = fortio::Write_Records(fmt, it.view(), &st);
    EXPECT_EQ(st.iostat, fortio::Status::IOSTAT_WRONG_TYPE) << fmt;
    ASSERT_EQ(recs.size(), 1u) << fmt;
    EXPECT_EQ(recs[0], "  1.0") << fmt;
  }
}

// A whole array at once (Append_Records) against the records of the general path, joined by
// '\n': the plain repeated lists that take the short way, formats next to them that must not
// (a literal, a slash, a scale or sign mode, a tab, two groups, a nested group), and type
// mismatches, whose error leaves the text as it was.
TEST(EditPaths, ArraysAtOnceAreTheRecordsOfTheGeneralPath) {
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> u(-3000.0, 30000.0);
  std::uniform_int_distribution<int> tiny(-99999, 99999);
  std::vector<float> reals(173);
  for (auto& v : reals) v = static_cast<float>(u(rng));
  const float specials[] = {-0.0f, 0.0f, 0.00005f, -0.00004f, 0.12345f, 99.99995f, 1.0e30f, -1.0e-30f,
                            std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min(), 1234567.0f};
  std::copy(std::begin(specials), std::end(specials), reals.begin());
  std::vector<int> ints(173);
  for (auto& v : ints) v = tiny(rng) * (tiny(rng) % 7 == 0 ? 20000 : 1);   // some of 10 digits
  ints[0] = 0;
  ints[1] = std::numeric_limits<int>::min();
  ints[2] = std::numeric_limits<int>::max();
  auto general = [](std::string_view fmt, const fortio::Items& it, fortio::Status& st) {
    std::string text;
    for (const auto& r : fortio::Write_Records(fmt, it.view(), &st)) text += r + "\n";
    return text;
  };
  auto check = [&](std::string_view fmt, auto values) {
    fortio::Items it(values);
    fortio::Status want_st;
    const std::string want = general(fmt, it, want_st);
    std::string text = "kept\n";
    const fortio::Status st = fortio::Append_Records(text, fmt, values);
    EXPECT_EQ(st.iostat, want_st.iostat) << fmt << " " << values.size();
    EXPECT_EQ(st.message, want_st.message) << fmt << " " << values.size();
    EXPECT_EQ(text, st.ok() ? "kept\n" + want : "kept\n") << fmt << " " << values.size();
  };
  const char* real_formats[] = {"(8(F7.4,1X))", "(8(F7.0,1X))", "(10F8.3)", "F6.2", "(1X,3F9.1,2X)", "(2(F5.1,3X))",
                                "(3(2F6.1,2X,E12.4))", "(4(1X,G12.5))", "(2ES11.3,D12.4)", "(F1.0)", "(2(F7.2,0X))",
                                "(F7.2,'|')", "(F7.2,/,F8.3)", "(2P,F8.3)", "(SP,8F7.2)", "(T3,F7.2)",
                                "(2(F7.2),F8.3)", "(2(3(F6.2,1X)))", "(F0.3)", "(A,F7.2)", "(8I10)", "(F7.2"};
  const char* int_formats[] = {"(8I10)", "(24I3)", "(4(I5.3,1X))", "(3Z9,B34)", "(2(1X,I0))", "(I4,'x')",
                               "(G8)", "(F8.2)"};
  for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 17u, 80u, 173u}) {
    const std::span<const float> r(reals.data(), count);
    const std::span<const int> i(ints.data(), count);
    for (const char* f : real_formats) check(f, r);
    for (const char* f : int_formats) check(f, i);
  }
  // Long arrays, beyond the buffers of one record.
  std::vector<float> long_reals(20003);
  for (auto& v : long_reals) v = static_cast<float>(u(rng));
  std::copy(std::begin(specials), std::end(specials), long_reals.begin() + 8191);
  std::vector<int> long_ints(20003);
  for (auto& v : long_ints) v = tiny(rng);
  for (const std::size_t count : {2047u, 2048u, 5001u, 20003u}) {
    for (const char* f : {"(8(F7.4,1X))", "(10F8.3)", "(3(2F6.1,2X,E12.4))"}) check(f, std::span<const float>(long_reals.data(), count));
    for (const char* f : {"(8I10)", "(24I3)"}) check(f, std::span<const int>(long_ints.data(), count));
  }
}


// A statement's records appended to one text (Append_Formatted, what a unit writes to a file,
// and the internal write Format) against Write_Records joined by '\n': every control of the format, reversion, a '$' that
// holds the last record open, errors (which leave the text as it was, even after records
// were made) and lists longer than the items an item list holds in itself. The same
// statements again, in another order, find the record buffer of the thread as the last
// one left it.
TEST(EditPaths, AppendedRecordsAreTheRecordsJoined) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(-5000.0, 5000.0);
  std::vector<float> reals(70);
  for (auto& v : reals) v = static_cast<float>(u(rng));
  reals[3] = -0.0f;
  reals[4] = std::numeric_limits<float>::quiet_NaN();
  reals[5] = 1.0e12f;
  std::vector<int> ints(70);
  for (std::size_t k = 0; k < ints.size(); ++k) ints[k] = static_cast<int>(k * 7919 % 20011) - 10000;
  struct Statement {
    const char* fmt;
    fortio::Items items;
  };
  const std::array<int, 3> hkl{1, -2, 3};
  std::vector<Statement> table = {
      {"(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5)",
       fortio::Items(hkl, 0, 1, reals[0], reals[1], reals[2], reals[3], reals[4], "    *", reals[6], reals[7],
                     std::span<const float>(reals.data() + 10, 6), std::span<const float>(reals.data() + 20, 6))},
      {"(1X,I6,I4,3X,3I4,I6,2F10.6,F12.3,2F11.1,F11.3,F16.4,F10.6,F14.6)",
       fortio::Items(12, 1, 2, 0, -4, 8, reals[8], reals[9], reals[10], reals[11], reals[12], reals[13], reals[14],
                     reals[15], reals[16])},
      {"(/,\"   No.  Code\",\" H   K   L\",/)", fortio::Items()},
      {"(8(F7.2,1X))", fortio::Items(reals)},
      {"(I5,3X,A)", fortio::Items(ints, std::string_view("tail"))},
      {"(I3,T10,F8.2,TL4,'<',TR2,I2)", fortio::Items(7, 2.5, 9)},
      {"(2(I4,:,','))", fortio::Items(1, 2, 3)},
      {"(SP,F8.2,SS,F8.2,S,2P,E12.4,0P,ES11.3,EN12.3,G10.3,G0,L3,Z6,B10,O5,I5.3)",
       fortio::Items(1.5, 2.5, 3.25e-3, -4.0e7, 5.5e4, 0.125, 1.0e-300, true, 255, 5, 64, 7)},
      {"(A,$)", fortio::Items("prompt> ")},
      {"(A,/,$)", fortio::Items("two")},
      {"('x',2(/),'y')", fortio::Items()},
      {"(F5.1,I3)", fortio::Items(1.0, 2.0)},     // a real where an integer is wanted
      {"(I3,/,I3,/,A)", fortio::Items(1, 2, 3)},  // the same after two records
      {"(I3", fortio::Items(1)},                  // no closing parenthesis
      {"(3X)", fortio::Items(1)},                 // no data descriptor
      {"(E12.4E1)", fortio::Items(1.0e30, std::complex<double>(1.0, -2.0))},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < table.size(); ++k) {
      const Statement& s = table[pass == 0 ? k : table.size() - 1 - k];
      fortio::Status want_st;
      bool want_held = false;
      const auto recs = fortio::Write_Records(s.fmt, s.items.view(), &want_st, &want_held);
      std::string want = "kept\n";
      if (want_st.ok()) {
        for (std::size_t r = 0; r < recs.size(); ++r) {
          want += recs[r];
          if (r + 1 < recs.size() || !want_held) want += '\n';
        }
      }
      // An internal write: every record made, failed statement or not, joined by '\n'.
      std::string joined;
      for (std::size_t r = 0; r < recs.size(); ++r) joined += (r ? "\n" : "") + recs[r];
      EXPECT_EQ(fortio::Format_Items(s.fmt, s.items.view()), joined) << s.fmt;
      std::string text = "kept\n";
      bool held = !want_held;
      const fortio::Status st = fortio::Append_Formatted(text, s.fmt, s.items.view(), &held);
      EXPECT_EQ(st.iostat, want_st.iostat) << s.fmt;
      EXPECT_EQ(st.message, want_st.message) << s.fmt;
      EXPECT_EQ(text, want) << s.fmt;
      if (st.ok()) {
        EXPECT_EQ(held, want_held) << s.fmt;
      }
    }
  }
  // A list made at once holds the items added one at a time, in the same order: scalars of
  // every kind, arrays, vectors, spans and nested ranges, within its own room and beyond.
  {
    const std::array<float, 6> six{0.0f, -1.5f, 2.0f, 3.0f, 4.0f, 5.0f};
    const int c3[3] = {4, -5, 6};
    const std::vector<std::vector<double>> nested{{1.0, 2.0}, {}, {3.0}};
    const std::string str = "str";
    for (std::size_t n : {0u, 5u, 40u}) {
      const std::span<const int> part(ints.data(), n);
      const fortio::Items a(c3, 7, 8.5, six, "lit", str, std::string_view("sv"), true, std::complex<float>(1.0f, 2.0f), part,
                            nested, six, 9LL);
      fortio::Items b;
      b.Add(c3).Add(7).Add(8.5).Add(six).Add("lit").Add(str).Add(std::string_view("sv")).Add(true);
      b.Add(std::complex<float>(1.0f, 2.0f)).Add(part).Add(nested).Add(six).Add(9LL);
      ASSERT_EQ(a.view().size(), b.view().size()) << n;
      for (std::size_t k = 0; k < a.view().size(); ++k) {
        const fortio::Item &x = a.view()[k], &y = b.view()[k];
        EXPECT_TRUE(x.kind == y.kind && x.i == y.i && std::bit_cast<std::uint64_t>(x.re) == std::bit_cast<std::uint64_t>(y.re) &&
                    x.im == y.im && x.l == y.l && x.s == y.s)
            << n << " " << k;
      }
      EXPECT_EQ(fortio::Format("(4I3,F5.1,6F5.1,3A4,L2,2F4.1)", c3, 7, 8.5, six, "lit", str, std::string_view("sv"), true,
                               std::complex<float>(1.0f, 2.0f)),
                "  4 -5  6  7  8.5  0.0 -1.5  2.0  3.0  4.0  5.0 lit str  sv T 1.0 2.0");
    }
  }
  // An item list copied keeps its items, in itself or on the heap.
  for (std::size_t n : {3u, 32u, 33u, 200u}) {
    fortio::Items a(std::span<const int>(ints.data(), std::min(n, ints.size())));
    for (std::size_t k = ints.size(); k < n; ++k) a.Add(static_cast<int>(k));
    fortio::Items b(a);
    fortio::Items c;
    c = b;
    c = c;
    ASSERT_EQ(c.view().size(), n);
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(c.view()[k].i, a.view()[k].i) << n << " " << k;
  }
}

// The planned record loop edits runs of F fields of floats and doubles and of I fields on
// its own: its records against the fields of the general editor side by side, for the table
// of values (signs, zeros and -0, ties, carries, stars, NaN and Inf, the ends of the range)
// as floats and as doubles, under several widths, decimals and sign modes.
TEST(EditPaths, PlannedRunsAreTheFieldsOfTheGeneralPath) {
  const auto table = Table_Values();
  struct Layout {
    const char* fmt;
    int w, d;
    Sign_Mode sign;
  };
  const Layout layouts[] = {{"(4F7.2)", 7, 2, Sign_Mode::Default},   {"(4F12.5)", 12, 5, Sign_Mode::Default},
                            {"(4F5.0)", 5, 0, Sign_Mode::Default},   {"(4F20.9)", 20, 9, Sign_Mode::Default},
                            {"(4F16.12)", 16, 12, Sign_Mode::Default}, {"(SP,4F9.3)", 9, 3, Sign_Mode::Plus},
                            {"(SS,4F3.1)", 3, 1, Sign_Mode::Suppress}, {"(4F1.0)", 1, 0, Sign_Mode::Default},
                            // The widths whose zero field is copied whole: no room for the lead
                            // zero, stars, no decimals, and a sign mode that leaves the copy out.
                            {"(4F8.7)", 8, 7, Sign_Mode::Default},     {"(4F9.9)", 9, 9, Sign_Mode::Default},
                            {"(4F14.4)", 14, 4, Sign_Mode::Default},   {"(4F16.0)", 16, 0, Sign_Mode::Default},
                            {"(SS,4F10.3)", 10, 3, Sign_Mode::Suppress}, {"(SP,4F13.4)", 13, 4, Sign_Mode::Plus}};
  for (const Layout& l : layouts)
    for (int kind : {4, 8}) {
      fortio::Items items;
      std::vector<std::string> want;
      for (std::size_t k = 0; k < table.size(); ++k) {
        if (k % 4 == 0) want.emplace_back();
        std::string err;
        if (kind == 4) {
          items.Add(static_cast<float>(table[k]));
          Edit_Real_General(want.back(), static_cast<float>(table[k]), Edit_Spec(Op::F, l.w, l.d, -1, 0, 4, l.sign), &err);
        } else {
          items.Add(table[k]);
          Edit_Real_General(want.back(), table[k], Edit_Spec(Op::F, l.w, l.d, -1, 0, 8, l.sign), &err);
        }
      }
      for (int round = 0; round < 2; ++round)   // walked, then planned
        EXPECT_EQ(fortio::Write_Records(l.fmt, items.view()), want) << l.fmt << " kind " << kind << " round " << round;
    }
}

// A format met again steps through the list of its descriptors written out once; the walk
// through its groups and counts (taken by a format met once, or one whose walk is too long to
// write out) must give the same records, status and held record for every statement:
// groups nested and repeated, reversion to a group or to the start, slashes, colons, tabs,
// literals, scale and sign modes, '$', too few items, a type mismatch, no data descriptor,
// and walks too long for a list.
TEST(EditPaths, PlannedFormatsAreTheirWalk) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::array<float, 6> m{0.0f, -0.0f, 1.5f, -2.25f, 1e-9f, 123.456f};
  const std::array<int, 3> hkl{1, -2, 30};
  std::vector<float> many(300);
  for (std::size_t k = 0; k < many.size(); ++k) many[k] = static_cast<float>(k) * 1.25f - 100.0f;
  std::vector<int> ints(300);
  for (std::size_t k = 0; k < ints.size(); ++k) ints[k] = static_cast<int>(k * 7919 % 20011) - 10000;
  struct Case {
    const char* fmt;
    fortio::Items items;
  };
  const std::vector<Case> cases = {
      {"(4I4,I6,2F13.4,2F14.4,F12.5,A,2F14.5,2X,6F12.5,2X,6F12.5)",
       fortio::Items(hkl, 0, 7, 1.5f, -2.5f, 0.0f, -0.0f, 1e-7f, "    *", 99999.5f, -1e30f, m, m)},
      {"(4I4,I6,2F13.4,F14.4)", fortio::Items(hkl, 0, 7, 1.5f, nan, inf)},
      {"(3I4,2(F8.3,1X),2X,3(I2,':',F6.1))", fortio::Items(hkl, m, ints)},
      {"(1X,A,2X,5(3F8.5,1X))", fortio::Items("abc", many)},
      {"(1X,3(F8.5,'(',I4,') '),2(F6.3,'(',I3,') '),I4)", fortio::Items(1.0, 2, 3.0, 4, 5.0f, 6, 7.0, 8, 9.0, 10, 11)},
      {"(A,I3,(2F7.2))", fortio::Items("x", 5, many)},
      {"(2(I3,/),A)", fortio::Items(1, 2, "end", 4, 5)},
      {"(I3,:,' after',I3)", fortio::Items(1)},
      {"(I3,:,' after',I3)", fortio::Items(1, 2, 3)},
      {"(I3,T10,F8.2,TL4,'<',TR2,I2,T2,A)", fortio::Items(7, 2.5, 9, "tt", 8, 1.0, 2, "u")},
      {"(SP,2F8.2,SS,F8.2,S,2P,E12.4,-1P,F9.3,0P,ES11.3,EN12.3,G10.3,G0,L3,Z6,B10,O5,I5.3,I0)",
       fortio::Items(1.5f, -2.5, 0.0, 3.25e-3, 17.5, -4.0e7, 5.5e4, 0.125, 1.0e-300, true, 255, 5, 64, 7, -12)},
      {"(SP,3F7.2,3I4)", fortio::Items(0.0f, -0.0f, 12.345f, 0, -1, 9999)},
      {"(3F12.5,SP,3F12.5,S,2F12.5,2F8.9,F17.3)",
       fortio::Items(0.0, -0.0, 0.0f, 0.0, 0.0f, -0.0f, 0.0, 0.0f, 0.0, 0.0f, 0.0f, 1.0, 0.0f, 0.0)},
      {"(A,$)", fortio::Items("prompt> ")},
      {"(/,A,/,$)", fortio::Items("two")},
      {"(' ',120('+'),/,/,A,I4)", fortio::Items("title", 12)},
      {"(F5.1,I3)", fortio::Items(1.0, 2.0)},
      {"(3F9.3)", fortio::Items(std::complex<float>(1.5f, -2.0f), std::complex<double>(nan, 3.0), 4.0f)},
      {"(6F9.3)", fortio::Items(1.0, 2.0)},
      {"(6F9.3)", fortio::Items(1.0, 2.0, 3, 4.0)},
      {"(3X)", fortio::Items(1)},
      {"('x',('y'))", fortio::Items(1)},
      {"(I2,('y'))", fortio::Items(1, 2)},
      {"(2(1X,2(I3,A1)),F4.1)", fortio::Items(1, "a", 2, "b", 3, "c", 4, "d", 0.5, 5, "e")},
      {"(0(I3),I4)", fortio::Items(1, 2)},
      {"(3000I2)", fortio::Items(ints)},                       // too many steps for a list
      {"(2(1000(I1)),I3)", fortio::Items(1, 2, 3)},            // the same through its groups
      {"(20(10(I5)))", fortio::Items(ints)},                   // a list of 200 steps
      {"(F12.5,4F12.2,3I4,I5,A)", fortio::Items(0.125f, 1.0f, 2.0f, 3.0f, -4.0f, hkl, 0, "text")},
      {"(A,F10.4,A)", fortio::Items("a", 12.0f, "b", "c", 13.0, "d")},
      {"(I2,3F16.10,2F6.2)", fortio::Items(1, 0.1f, -3.5f, 1e-12f, 1234.5f, -0.004f, 2, 0.5f, 0.25, 0.125f)},
      {"(I1,8F6.2)", fortio::Items(0, -0.0f, 999.995f, -99.995f, 1e9f, 0.005f, 0.015f, -0.005f, 5e-45f)},
      {"(I1,4I3,2I21)", fortio::Items(9, -99, 99, 100, -10, std::numeric_limits<long long>::min(),
                                      std::numeric_limits<long long>::max())},
      {"()", fortio::Items()},
      {"(A)", fortio::Items()},
  };
  for (const Case& c : cases)
    for (int round = 0; round < 3; ++round) {   // the first write walks; the list from the second
      fortio::Status st1, st2;
      bool held1 = false, held2 = false;
      const auto a = fortio::Write_Records(c.fmt, c.items.view(), &st1, &held1);
      const auto b = fortio::detail::Write_Records_Walked(c.fmt, c.items.view(), &st2, &held2);
      EXPECT_EQ(a, b) << c.fmt << " round " << round;
      EXPECT_EQ(st1.iostat, st2.iostat) << c.fmt;
      EXPECT_EQ(st1.message, st2.message) << c.fmt;
      EXPECT_EQ(held1, held2) << c.fmt;
      std::string t1 = "head\n", t2 = "head\n";
      for (std::size_t r = 0; r < b.size(); ++r) t2 += b[r] + (r + 1 < b.size() || !held2 ? "\n" : "");
      EXPECT_EQ(fortio::Append_Formatted(t1, c.fmt, c.items.view()).iostat, st2.iostat) << c.fmt;
      if (st2.ok()) EXPECT_EQ(t1, t2) << c.fmt;
    }
}

}  // namespace
