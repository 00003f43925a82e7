// Formatted and list-directed output: cases whose expected text is what the GNU Fortran
// run time writes for the same format and values.
#include <array>
#include <cmath>
#include <cstring>
#include <complex>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fortio/format_program.h"
#include "platform/fortio/fortio.h"

namespace {

using fortio::Format;
using fortio::Format_List;
using fortio::Items;
using fortio::Status;
using fortio::Write_Records;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of a table: the items are written with fmt, and expected holds the finished records
// joined by line ends, so a format that reverts or has a slash shows its record breaks as \n.
struct Case {
  const char* fmt;
  Items items;
  const char* expected;
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Status st;
    // The status is passed so that a failing format shows its message. A program's first write is
    // walked and later ones may go through its output plan, so a format repeated in a table, such
    // as (F5.2), can test both ways.
    auto recs = Write_Records(c.fmt, c.items.view(), &st);
    std::string out;
    // The line end goes between records, not after the last, so no records and one empty record
    // both give an empty string here.
    for (std::size_t k = 0; k < recs.size(); ++k) out += (k ? "\n" : "") + recs[k];
    EXPECT_TRUE(st.ok()) << c.fmt << ": " << st.message;
    EXPECT_EQ(out, c.expected) << "format " << c.fmt;
  }
}

TEST(WriteFormat, FixedPoint) {
  // A negative value that rounds to zero keeps its sign: -0.001 is -0.00 in five columns, drops
  // the optional leading zero to fit four, and gives asterisks in three. Exact ties go to the even
  // digit (0.125 to 0.12, 0.375 to 0.38, 2.5 to 2.), but 0.35 gives 0.3 because the stored double
  // lies just below it. 2P multiplies by 100 under F.
  Check({
      {"(F5.2)", Items(-0.001), "-0.00"},
      {"(F5.2)", Items(-0.0), "-0.00"},
      {"(F4.2)", Items(-0.001), "-.00"},
      {"(F3.2)", Items(-0.001), "***"},
      {"(F4.3,'|',F5.3,'|',F3.0,'|',F2.0,'|',F1.0)", Items(0.5, 0.5, 0.4, 0.4, 0.4), ".500|0.500| 0.|0.|*"},
      {"(F0.3,'|',F0.3,'|',F0.0,'|',F0.2)", Items(0.5, -0.5, 12.6, -0.001), ".500|-.500|13.|-.00"},
      {"(F0.3,'|',F0.3,'|',F0.3,'|',F0.3)", Items(0.0, 0.0005, -0.0, 5.0), ".000|.001|-.000|5.000"},
      {"(F4.1,'|',F4.1,'|',F5.2,'|',F5.2,'|',F4.0,'|',F4.0)", Items(0.25, 0.35, 0.125, 0.375, 2.5, 3.5),
       " 0.2| 0.3| 0.12| 0.38|  2.|  4."},
      {"(2PF10.3)", Items(1.5), "   150.000"},
      {"(F10.4)", Items(3.14159265f), "    3.1416"},
      {"(F10.4)", Items(-123456.789), "**********"},
      {"(F12.4)", Items(-123456.789), "-123456.7890"},
  });
}

TEST(WriteFormat, NotFinite) {
  // The width chooses the form: Infinity needs 8 columns and -Infinity 9, so -Inf is written in
  // F8.3, and a field too narrow for the short form is asterisks. SP adds a plus that counts
  // towards the width, hence +Inf in F8.3, but NaN takes no sign.
  Check({
      {"(F8.3,'|',F8.3,'|',F9.3,'|',F3.1,'|',F2.1,'|',F4.1,'|',F3.1)",
       Items(kInf, -kInf, -kInf, kInf, kInf, kNaN, -kInf), "Infinity|    -Inf|-Infinity|Inf|**| NaN|***"},
      {"(SP,F8.3,'|',F9.3,'|',F4.1,'|',E10.3,'|',G10.3)", Items(kInf, kInf, kInf, kInf, kNaN),
       "    +Inf|+Infinity|+Inf| +Infinity|       NaN"},
  });
}

TEST(WriteFormat, Exponential) {
  // A three-digit exponent takes the place of the letter when no exponent width is given: 1e100 is
  // 0.1000+101, while 1e-100 is 0.1000E-99 and keeps it. Rounding comes before the exponent is
  // settled, so 999.96 under EN12.1 is 1.0E+03. With 3P, E12.4 has three digits before the point
  // and 4-3+1 = 2 after it; G leaves the scale factor unused while it writes the fixed form.
  Check({
      {"(E12.4,'|',E12.4,'|',E12.4,'|',E12.4E3,'|',E10.3,'|',E9.3)", Items(1e100, 1e-100, 1e300, 1e5, 0.5, 0.5),
       "  0.1000+101|  0.1000E-99|  0.1000+301| 0.1000E+006| 0.500E+00|0.500E+00"},
      {"(ES12.4,'|',EN12.4,'|',EN12.4,'|',EN12.1,'|',D12.4,'|',ES10.3E1)",
       Items(12345.0, 12345.0, 0.00123, 999.96, 1e-3, 1e5),
       "  1.2345E+04| 12.3450E+03|  1.2300E-03|     1.0E+03|  0.1000D-02|  1.000E+5"},
      {"(1PE12.4,'|',-1PE12.4,'|',1PG12.4,'|',1PG12.4,'|',3PE12.4)", Items(1.5, 1.5, 1.5, 1.5e6, 1.5),
       "  1.5000E+00|  0.0150E+02|   1.500    |  1.5000E+06|  150.00E-02"},
      {"(1PE12.3,'|',1PE12.3,'|',E12.3,'|',ES12.3,'|',EN12.3,'|',EN12.3)", Items(0.0, -0.0, -0.0, 0.0, 0.0, 1e-5),
       "   0.000E+00|  -0.000E+00|  -0.000E+00|   0.000E+00|   0.000E+00|  10.000E-06"},
      {"(E0.3,'|',E0.3)", Items(1.5f, 0.0f), "0.150E+1|0.000"},
  });
}

// Exponent widths of 15 digits and more (a fixed buffer once overflowed here).
TEST(WriteFormat, WideExponentFields) {
  // The exponent digits count towards the width: 0.1E+ and 15 digits take 20 columns, so E30.1E15
  // has 10 blanks in front and E9.1E15 can only be asterisks.
  Check({
      {"(E9.1E15)", Items(1.0f), "*********"},
      {"(E9.1E999)", Items(1.0), "*********"},
      {"(G1.1E38)", Items(1.0f), "*"},
      {"(E30.1E15)", Items(1.0f), "          0.1E+000000000000001"},
      {"(ES30.2E20)", Items(-3.5e-300), "   -3.50E-00000000000000000300"},
      {"(G50.1E38)", Items(1.0e30f), "       0.1E+00000000000000000000000000000000000031"},
      {"(EN30.1E15)", Items(12345.0), "         12.3E+000000000000003"},
  });
  std::string wide = Format("(E1010.1E1000)", 2.0);
  // The 1010 columns are 5 blanks, the 5 characters of 0.2E+ and 1000 exponent digits, since 2.0
  // is 0.2 times ten to the first.
  EXPECT_EQ(wide, std::string(5, ' ') + "0.2E+" + std::string(999, '0') + "1");
  // A formatted read into the value followed by the write-back with the same format.
  float x = 0;
  ASSERT_TRUE(fortio::Read("  0.5E+1", "(E8.1E30)", x).ok());
  EXPECT_EQ(x, 5.0f);
  // The same format that read the value cannot write it: 30 exponent digits do not fit in 8
  // columns, so the field is asterisks.
  EXPECT_EQ(Format("(E8.1E30)", x), "********");
}

TEST(WriteFormat, General) {
  // G chooses its form from the rounded value: with three digits 0.09999 becomes 0.100 and stays
  // fixed, while 999.6 becomes 1000 and goes to the exponent form. The fixed form leaves blanks
  // where the exponent would stand, four by default and five for E3. That leaves G6.2 two columns:
  // enough for .0 but not for 1.0. The colon ends the record once the items are used up, so no bar
  // follows the last value.
  Check({
      {"(G10.3,'|',G10.3,'|',G10.3,'|',G12.3E3,'|',G10.3)", Items(0.0, 1.0, 0.09999, 12345.0, 999.6),
       "  0.00    |  1.00    | 0.100    |  0.123E+005| 0.100E+04"},
      {"(G12.3E3,'|',G12.3E3,'|',G12.3E3,'|',G12.3E3,'|',G12.3E3)", Items(0.0, 0.0005, -0.0, 5.0, 1e200),
       "   0.00     |  0.500E-003|  -0.00     |   5.00     |  0.100E+201"},
      {"(G5.1,'|',G5.1,'|',G4.1,'|',G6.2,'|',G6.2)", Items(0.0, 1.0, 0.5, 0.0, 1.0),
       "*****|*****|****|.0    |******"},
      {"(G0,'|',G0,'|',G0,'|',G0,'|',G0,'|',G0.3,'|',G0.3)", Items(1.5f, 1.5, 42, true, "abc", 1.5, 1.5e10),
       "1.50000000|1.5000000000000000|42|T|abc|1.50|0.150E+11"},
      {"(G0,'|',G0,'|',G0,'|',G0)", Items(1e20f, 1e-5, 0.0f, 0.0), "0.100000002E+21|0.10000000000000001E-4|0.00000000|0.0000000000000000"},
      {"(9(G0,:,'|'))", Items(0.5f, 0.1f, -0.5f, 0.0f, 123.0f, 1e-3f, -0.0f, 99999.0f, 1e9f),
       "0.500000000|0.100000001|-0.500000000|0.00000000|123.000000|0.100000005E-2|-0.00000000|99999.0000|0.100000000E+10"},
      {"(9(G0,:,'|'))", Items(0.5, 0.1, -0.5, 0.0, 123.0, 1e-3, -0.0, 1e16, 1e17),
       "0.50000000000000000|0.10000000000000001|-0.50000000000000000|0.0000000000000000|123.00000000000000|"
       "0.10000000000000000E-2|-0.0000000000000000|10000000000000000.|0.10000000000000000E+18"},
      {"(9(G0.3,:,'|'))", Items(0.5, 0.1, -0.5, 0.0, 123.0, 1e-3, -0.0, 1e16, 1e17),
       "0.500|0.100|-0.500|0.00|123.|0.100E-2|-0.00|0.100E+17|0.100E+18"},
      {"(G8.3,'|',G8.3,'|',G8.3)", Items(12, true, "abcdefghij"), "      12|       T|abcdefgh"},
      {"(SP,G0,'|',G0)", Items(1.5f, 0.0f), "+1.50000000|+0.00000000"},
  });
}

TEST(WriteFormat, IntegerLogicalCharacter) {
  // I5.3 asks for at least three digits, and I5.0 writes a zero as blanks. An int of -1 under Z0
  // gives eight digits, not sixteen. A5 pads on the left, while A2 keeps the leftmost characters.
  // The smallest 64-bit integer is there because its magnitude has no positive counterpart in the
  // type.
  Check({
      {"(I5,'|',I5.3,'|',I0,'|',I5.0,'|',I2,'|',SP,I4,SS,I4)", Items(42, 42, -17, 0, 123, 5, 5),
       "   42|  042|-17|     |**|  +5   5"},
      {"(B8,'|',O6,'|',Z4,'|',Z0,'|',B0,'|',Z10.6)", Items(5, 64, 255, -1, 10, 255),
       "     101|   100|  FF|FFFFFFFF|1010|    0000FF"},
      {"(A,'|',A5,'|',A2,'|',L3,'|',L1)", Items("abc", "abc", "abc", true, false), "abc|  abc|ab|  T|F"},
      {"(I0,'|',I0)", Items(std::numeric_limits<std::int64_t>::min(), 2147483647), "-9223372036854775808|2147483647"},
  });
}

TEST(WriteFormat, PositioningAndControl) {
  // Tabs move the column without writing. After [123, T2 puts X over the 1, TR3 leaves a blank
  // before Y, TL2 steps back to put Z on that blank, and 10X carries the closing bracket to column
  // 16. A trailing 5X therefore adds nothing. Reversion restarts at the last group, not at the
  // start, and literals before the next data descriptor are still written when the items run out,
  // hence the final b in b5b.
  Check({
      {"('[',I3,T2,'X',TR3,'Y',TL2,'Z',10X,']')", Items(123), "[X23ZY         ]"},
      {"('[',I3,5X)", Items(1), "[  1"},
      {"(2(I3,:,','))", Items(1, 2, 3), "  1,  2,\n  3"},
      {"(I3,2(I2,'x'))", Items(1, 2, 3, 4, 5, 6, 7), "  1 2x 3x\n 4x 5x\n 6x 7x"},
      {"('a',2('b',I1),'c')", Items(1, 2, 3, 4, 5), "ab1b2c\nb3b4c\nb5b"},
      {"(3I3)", Items(), ""},
      {"(I3,/,I3,2/,I3)", Items(1, 2, 3), "  1\n  2\n\n  3"},
      {"(5Hhello,1X,\"it\"\"s\",' a''b')", Items(), "hello it\"s a'b"},
      {"I3,I4", Items(1, 2), "  1   2"},
      {"(2F6.2)", Items(std::complex<float>(1, 2), std::complex<double>(1, -2)), "  1.00  2.00\n  1.00 -2.00"},
      {"(4(G0,:,'|'))", Items(std::complex<float>(1, 2), std::complex<double>(1, -2)),
       "1.00000000|2.00000000|1.0000000000000000|-2.0000000000000000"},
      {"(1x,3i4)", Items(std::vector<int>{1, 2, 3, 4, 5}), "    1   2   3\n    4   5"},
  });
}

TEST(WriteFormat, ErrorsGiveStatus) {
  struct E {
    const char* fmt;
    Items items;
    int iostat;
    const char* message;
  };
  // The last rows test the limits that keep a write finite. A pass after reversion that uses no
  // item would repeat for ever, so it is an error. Two nested counts of a million are stopped as a
  // runaway walk. With fields of 1000000 characters the limit of 2^28 = 268435456 is passed at
  // item 269 of the 300.
  std::vector<E> cases = {
      {"(I5)", Items(1.5), Status::IOSTAT_WRONG_TYPE, "Expected INTEGER for item 1 in formatted transfer, got REAL"},
      {"(F5.1)", Items(1), Status::IOSTAT_WRONG_TYPE, "Expected REAL for item 1 in formatted transfer, got INTEGER"},
      {"(I5,I5)", Items(1, "a"), Status::IOSTAT_WRONG_TYPE,
       "Expected INTEGER for item 2 in formatted transfer, got CHARACTER"},
      {"(G10.0)", Items(5.0), Status::IOSTAT_WRONG_TYPE, "Scale factor out of range in format specifier 'E' or 'D'"},
      {"(I5", Items(1), Status::IOSTAT_BAD_FORMAT, "Unexpected end of format string"},
      {"(F5)", Items(1.0), Status::IOSTAT_BAD_FORMAT, "Period required in format specifier"},
      {"(I)", Items(1), Status::IOSTAT_BAD_FORMAT, "Nonnegative width required in format"},
      {"('abc)", Items(1), Status::IOSTAT_BAD_FORMAT, "Unterminated character constant in format"},
      {"(Q5)", Items(1), Status::IOSTAT_BAD_FORMAT, "Unexpected element 'Q' in format"},
      {"('x')", Items(1), Status::IOSTAT_BAD_FORMAT, "Insufficient data descriptors in format after reversion"},
      {"(I3,2('x'))", Items(1, 2), Status::IOSTAT_BAD_FORMAT, "Insufficient data descriptors in format after reversion"},
      {"(1000000(1000000(1X)),I2)", Items(1), Status::IOSTAT_BAD_FORMAT, "Format repeats too often without a data item"},
      {"(300(I1000000))", Items(std::vector<int>(300, 1)), Status::IOSTAT_BAD_FORMAT,
       "Output of one write statement too large"},
  };
  for (const E& c : cases) {
    Status st;
    Write_Records(c.fmt, c.items.view(), &st);
    EXPECT_EQ(st.iostat, c.iostat) << c.fmt;
    // Just the first line of the message is compared; when there is no line end, find gives npos
    // and substr takes the whole text.
    EXPECT_EQ(st.message.substr(0, st.message.find('\n')), c.message) << c.fmt;
  }
  std::string msg;
  EXPECT_TRUE(fortio::Check_Format("(1X,3(I4,F10.3),A,/,T20,'x')", &msg)) << msg;
  EXPECT_FALSE(fortio::Check_Format("(I4,F10)", &msg));
  // The message of a failed check also holds a caret, which the table above does not look at.
  EXPECT_NE(msg.find("^"), std::string::npos);
}

TEST(WriteFormat, NoAdvanceAndFormatHelper) {
  bool no_adv = false;
  Items it(5);
  // A null status is allowed. The $ is reached after the item is written, and it sets the flag
  // without changing the record's text.
  auto recs = Write_Records("('Value? ',I2,$)", it.view(), nullptr, &no_adv);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0], "Value?  5");
  EXPECT_TRUE(no_adv);
  EXPECT_EQ(Format("(A,I3/A)", "x", 7, "y"), "x  7\ny");
}

// A C array is written element by element like a std::array; a string literal stays one
// character item.
TEST(WriteFormat, CArraysAreWrittenElementByElement) {
  const float cell[3] = {5.5f, 6.25f, -7.0f};
  const int hkl[3] = {1, -2, 3};
  const std::array<float, 3> same{5.5f, 6.25f, -7.0f};
  EXPECT_EQ(Format("(3F7.3)", cell), Format("(3F7.3)", same));
  EXPECT_EQ(Format("(3F7.3)", cell), "  5.500  6.250 -7.000");
  // The array gives three items, so 3I3 uses them up and the second A gets the string after it.
  EXPECT_EQ(Format("(A,3I3,A)", "h", hkl, "end"), "h  1 -2  3end");
  Items it(cell, hkl);
  EXPECT_EQ(it.view().size(), 6u);
}

TEST(WriteFormat, FormatsBuiltAtRunTimeStayCorrectAndTheCacheBounded) {
  for (int k = 1; k <= 3000; ++k) {
    // The number in the literal makes each of the 3000 texts distinct. The widths run from 1 to
    // 40, so those above 32 also pass through the general integer editor instead of the in-place
    // one.
    std::string fmt = "(I" + std::to_string(k % 40 + 1) + ",'#" + std::to_string(k) + "')";
    std::string want = std::string(static_cast<std::size_t>(k % 40), ' ') + "7#" + std::to_string(k);
    ASSERT_EQ(Format(fmt, 7), want) << fmt;
    ASSERT_LE(fortio::detail::Format_Cache_Size(), fortio::detail::Format_Cache_Limit);
  }
  // The formats met since the cache was last emptied are found again (from other places, so
  // not in the table of the formats met last), and none is parsed a second time.
  const std::size_t held = fortio::detail::Format_Cache_Size();
  ASSERT_GT(held, 0u);
  // The formats still held are taken to be the latest ones: with 10 held, k runs from 2991 to
  // 3000.
  for (int k = 3000 - static_cast<int>(held) + 1; k <= 3000; ++k) {
    // The blanks are cut off again by substr, so the text is the same but begins 0 to 6 characters
    // further into its buffer.
    std::string pad(static_cast<std::size_t>(k % 7), ' ');
    std::string fmt = pad + "(I" + std::to_string(k % 40 + 1) + ",'#" + std::to_string(k) + "')";
    std::string want = std::string(static_cast<std::size_t>(k % 40), ' ') + "7#" + std::to_string(k);
    ASSERT_EQ(Format(std::string_view(fmt).substr(pad.size()), 7), want) << fmt;
  }
  // An unchanged size shows that the loop added no program.
  EXPECT_EQ(fortio::detail::Format_Cache_Size(), held);
  EXPECT_EQ(Format("(I3)", 5), "  5");   // an earlier format after the cache was emptied
}

// The look-up of a format met before goes by where its text lies, but the text decides: a
// buffer reused for another format, one of the same length and a bad text at a place that
// held a good one, and the same text at another place, each get their own program; every
// thread keeps its own formats.
TEST(WriteFormat, FormatLookUpFollowsTheTextNotItsPlace) {
  // The rest of the array is zero, so copying four characters over the text keeps its end at
  // buf[4] and the view stays four long.
  char buf[16] = "(I3)";
  EXPECT_EQ(Format(std::string_view(buf), 5), "  5");
  std::memcpy(buf, "(I5)", 4);
  EXPECT_EQ(Format(std::string_view(buf), 5), "    5");
  std::memcpy(buf, "(F5)", 4);
  Status st;
  Items it(5.0);
  EXPECT_TRUE(Write_Records(std::string_view(buf), it.view(), &st).empty());
  EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_FORMAT);
  // A good format must work again at the place where a bad one has just failed.
  std::memcpy(buf, "(I3)", 4);
  EXPECT_EQ(Format(std::string_view(buf), 5), "  5");
  Items five(5);
  EXPECT_TRUE(Write_Records(std::string_view(buf, 3), five.view(), &st).empty());   // "(I3": a shorter text at the same place
  EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_FORMAT);
  std::memcpy(buf, "(I3,'x')", 8);
  EXPECT_EQ(Format(std::string_view(buf, 8), 5), "  5x");
  const std::string elsewhere = "(I3,'x')";
  EXPECT_EQ(Format(elsewhere, 6), "  6x");
  // The vector has its full size before the threads start, so each writes its own element without
  // a lock and nothing is moved.
  std::vector<std::string> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &got] {
      // Each thread has a width of its own, from 2 to 5, and shares the text (I3) with the others.
      // Its last round has k = 199, so thread 2 leaves three blanks, 2 and 199.
      std::string fmt = "(I" + std::to_string(t + 2) + ")";
      for (int k = 0; k < 200; ++k) got[static_cast<std::size_t>(t)] = Format(fmt, t) + Format("(I3)", k);
    });
  // The joins must come before the results are read.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(got[static_cast<std::size_t>(t)], std::string(static_cast<std::size_t>(t + 1), ' ') + std::to_string(t) + "199");
}

TEST(WriteList, GnuDefaultForms) {
  // A default integer takes 11 columns after the separating blank, 12 in all.
  EXPECT_EQ(Format_List(1, 2, -3), "           1           2          -3");
  EXPECT_EQ(Format_List(1.0f, 2.5f, -3.25e-5f, 1e10f, 123456789.0f, 0.1f, 0.0f),
            "   1.00000000       2.50000000      -3.25000001E-05   1.00000000E+10   123456792.      "
            "0.100000001       0.00000000    ");
  EXPECT_EQ(Format_List(1.0, 2.5, -3.25e-5, 1e10, 123456789.0, 0.1, 0.0, 1e100),
            "   1.0000000000000000        2.5000000000000000       -3.2499999999999997E-005   "
            "10000000000.000000        123456789.00000000       0.10000000000000001        "
            "0.0000000000000000        1.0000000000000000E+100");
  // No blank separates two character items in a row, so ab and cd join, while ef follows an
  // integer and gets one.
  EXPECT_EQ(Format_List(true, false, "ab", "cd", 1, "ef", 2.0f), " T F abcd           1 ef   2.00000000    ");
  // The parts are trimmed, then the whole is set to the right in 2*16+3 = 35 columns for single
  // precision or 2*25+3 = 53 for double. The first text has 23 characters, so 12 blanks and the
  // separator precede it.
  EXPECT_EQ(Format_List(std::complex<float>(1, 2), std::complex<double>(1, -2)),
            "             (1.00000000,2.00000000)              (1.0000000000000000,-2.0000000000000000)");
  EXPECT_EQ(Format_List("x", 1, true, "y"), " x           1 T y");
  EXPECT_EQ(Format_List(-0.0, -0.0f), "  -0.0000000000000000       -0.00000000    ");
  // A value outside the 32-bit range takes 20 columns instead of 11; the choice goes by the value,
  // not by the type it was passed as.
  EXPECT_EQ(Format_List(123456789012LL, -1), "         123456789012          -1");
  // These values lie on both sides of the change of form: 0.1 and 1e16 are still fixed, while a
  // value just below 0.1 and 1e17 take an exponent.
  EXPECT_EQ(Format_List(1e-1, 9.99999999e-2, 1e15, 1e16, 1e17, 1e-300, 1.7976931348623157e308, 1.17549435e-38f),
            "  0.10000000000000001        9.9999999899999997E-002   1000000000000000.0        "
            "10000000000000000.        1.0000000000000000E+017   1.0000000000000000E-300   "
            "1.7976931348623157E+308   1.17549435E-38");
}

}  // namespace

namespace {

// Lines read back by blanks: the usual values keep the columns of Write_Records; a number
// that would run into what precedes it, or overflow, gets the narrowest field that leads it
// by a blank, and what follows moves right.
TEST(WriteFormat, BlankLedRecords) {
  struct Blank_Case {
    const char* fmt;
    Items items;
    const char* expected;
  };
  // A field is edited again one column wider at a time until it is led by a blank. For 1000.0
  // under F8.4 after another number, 8 columns overflow, 9 hold the digits but touch what
  // precedes, and 10 will do. At the start of a record 12345 under I4 needs just 5. I0 and F0.1
  // get one blank put in front, and where 48 wider widths do not help, the first asterisks stay.
  const Blank_Case cases[] = {
      {"(3I4,3F4.1)", Items(1, 0, 0, 1.0f, 0.0f, 0.0f), "   1   0   0 1.0 0.0 0.0"},   // as Write_Records
      {"(3I4,3F4.1)", Items(1, 0, 0, 10.0f, -1.5f, 0.0f), "   1   0   0 10.0 -1.5 0.0"},
      {"(F8.4,F8.4)", Items(-10.0f, 1000.0f), "-10.0000 1000.0000"},   // the first starts the record
      {"(2I4)", Items(12345, -1000), "12345 -1000"},
      {"(1X,F7.4,1X,F7.4)", Items(-0.1234f, -12.5f), " -0.1234 -12.5000"},   // a blank before by the format
      {"(A,F6.3)", Items("W_PAT  ", 1000.0f), "W_PAT  1000.000"},
      {"(A,I3)", Items("n", 100), "n 100"},
      {"(2(F10.5,F8.2),'  Shape')", Items(0.0f, 12345.5f, 0.0f, 0.0f), "   0.00000 12345.50   0.00000    0.00  Shape"},
      {"(G11.4,I4)", Items(12345.5f, 7), " 0.1235E+05   7"},
      {"(E9.2,E9.2)", Items(1.0f, -1.0e-20f), " 0.10E+01 -0.10E-19"},
      {"(I2,T2,I3)", Items(5, 123), " 123"},   // a tab back onto a blank column
      {"(E9.3E1,I2)", Items(1.0e20f, 1), "********* 1"},   // no width holds the exponent
      {"(A,I0,F0.1)", Items("x", 12, 2.5f), "x 12 2.5"},
  };
  for (const Blank_Case& c : cases) {
    Status st;
    const auto recs = fortio::Write_Blank_Led_Records(c.fmt, c.items.view(), &st);
    // This stops the test before recs[0] is used on an empty result.
    ASSERT_EQ(recs.size(), 1u) << c.fmt;
    EXPECT_TRUE(st.ok()) << c.fmt << ": " << st.message;
    EXPECT_EQ(recs[0], c.expected) << c.fmt;
  }
  Status st;
  EXPECT_TRUE(fortio::Write_Blank_Led_Records("(I4", Items(1).view(), &st).empty());
  EXPECT_EQ(st.iostat, Status::IOSTAT_BAD_FORMAT);
  // The wrong type is reported by the first edit of the item, before any widening is tried; the
  // status is set afresh by each call, so the error above does not linger.
  fortio::Write_Blank_Led_Records("(I4)", Items(1.5f).view(), &st);
  EXPECT_EQ(st.iostat, Status::IOSTAT_WRONG_TYPE);
}

}  // namespace
