// Chemical formulas with groups and multipliers (amounts merged per symbol compared with
// periodictable's atom counts), and the program's number readers and text helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "tools/pairan/chem_formula.h"
#include "tools/pairan/text_utils.h"

namespace {

using namespace pairan;

// Captures what is written to the standard output unit, so that a test can compare messages. The
// sink holds this object's address, so the object must stay in place while installed; a second
// Screen takes the output over from the first.
struct Screen {
  std::string text;
  Screen() {
    units::Set_Output_Sink(units::STDOUT_UNIT, [this](std::string_view t, bool adv) {
      text += std::string(t);
      if (adv) text += '\n';
    });
  }
  // An empty sink replaces the lambda, which would otherwise write into a destroyed string.
  ~Screen() { units::Set_Output_Sink(units::STDOUT_UNIT, {}); }
};

// Compares the raw list, which keeps repeats in reading order, and the totals per symbol. H2O(OH)2
// lists H, O, O, H, so n is 4 while only 2 symbols are distinct; merged, H is 2 + 2 = 4 and O is 1
// + 2 = 3.
TEST(ChemicalFormula, ListsInOrderAndMergedTotalsMatchReference) {
  struct Case {
    const char* formula;
    std::vector<std::string> symbols;
    std::vector<float> amounts;
    int distinct;
    std::map<std::string, double> merged;  // periodictable's atom counts
  };
  const std::vector<Case> cases = {
      {"SiO2", {"Si", "O"}, {1, 2}, 2, {{"Si", 1}, {"O", 2}}},
      {"Ca3(PO4)2", {"Ca", "P", "O"}, {3, 2, 8}, 3, {{"Ca", 3}, {"P", 2}, {"O", 8}}},
      {"(CH3)2", {"C", "H"}, {2, 6}, 2, {{"C", 2}, {"H", 6}}},
      {"H2O(OH)2", {"H", "O", "O", "H"}, {2, 1, 2, 2}, 2, {{"H", 4}, {"O", 3}}},
      {"Fe0.5Ni0.5", {"Fe", "Ni"}, {0.5f, 0.5f}, 2, {{"Fe", 0.5}, {"Ni", 0.5}}},
      {"NaCl", {"Na", "Cl"}, {1, 1}, 2, {{"Na", 1}, {"Cl", 1}}},
      {"CO", {"C", "O"}, {1, 1}, 2, {{"C", 1}, {"O", 1}}},
      // Every digit of an amount is kept (a cut to six characters made 0.3333).
      {"C0.33333H2", {"C", "H"}, {0.33333f, 2}, 2, {{"C", 0.33333}, {"H", 2}}},
      // The formula the reader builds from the atoms when none is given, and groups.
      {"Si4.000O8.000", {"Si", "O"}, {4, 8}, 2, {{"Si", 4}, {"O", 8}}},
      {"Ca(OH)2", {"Ca", "O", "H"}, {1, 2, 2}, 3, {{"Ca", 1}, {"O", 2}, {"H", 2}}},
      {"Fe(FeO2)", {"Fe", "Fe", "O"}, {1, 1, 2}, 2, {{"Fe", 2}, {"O", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    std::vector<std::string> s;
    std::vector<float> a;
    int n = -1, d = -1;
    ASSERT_TRUE(Parse_Chemical_Formula(c.formula, 20, s, a, &n, &d));
    EXPECT_EQ(s, c.symbols);
    ASSERT_EQ(a.size(), c.amounts.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_FLOAT_EQ(a[i], c.amounts[i]);
    EXPECT_EQ(n, static_cast<int>(c.symbols.size()));
    EXPECT_EQ(d, c.distinct);
    std::map<std::string, double> merged;
    for (std::size_t i = 0; i < s.size(); ++i) merged[s[i]] += a[i];
    ASSERT_EQ(merged.size(), c.merged.size());
    for (const auto& [k, v] : c.merged) EXPECT_NEAR(merged[k], v, 1e-6) << k;
  }
}

// Runs each faulty formula twice: first with the message going to the screen, then with a string
// to receive it. A failed parse has to empty the lists, filled beforehand with old values, and
// zero both counts.
TEST(ChemicalFormula, FaultsGiveMessageAndClearTheCounts) {
  struct Case {
    const char* formula;
    int capacity;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"A(B)(C)(D)", 3, " Formula is too long! Limited to   3 elements"},
      {"Ca3(PO4)2x", 20, "is not a number"},
      {"Ni1..2", 20, "is not a number"},
      // A symbol begins with a capital: lower case, a blank between elements, a sign.
      {"h2o", 20, " Something wrong here! Cannot read the formula: h2o"},
      {"Si O2", 20, " Something wrong here! Cannot read the formula: Si O2"},
      {"(Ca-2)", 20, " Something wrong here! Cannot read the formula: (Ca-2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    Screen screen;
    std::vector<std::string> s = {"old"};
    std::vector<float> a = {9};
    int n = 7, d = 7;
    EXPECT_FALSE(Parse_Chemical_Formula(c.formula, c.capacity, s, a, &n, &d));
    EXPECT_NE(screen.text.find(c.message), std::string::npos) << screen.text;
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(n, 0);  // a stale count from an earlier formula is not left behind
    EXPECT_EQ(d, 0);
    // The keyword reader takes the message to stop with it: then nothing is on the screen.
    Screen quiet;
    // quiet has replaced screen as the sink, so its empty text proves that the second call printed
    // nothing.
    std::string message;
    EXPECT_FALSE(Parse_Chemical_Formula(c.formula, c.capacity, s, a, &n, &d, &message));
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(quiet.text, "");
  }
}

// Without parentheses, a formula longer than the capacity is cut and still succeeds, whereas
// A(B)(C)(D) with room for 3 is refused in the test above.
TEST(ChemicalFormula, GroupsAreCutAtTheCapacity) {
  std::vector<std::string> s;
  std::vector<float> a;
  int n = 0;
  ASSERT_TRUE(Parse_Chemical_Formula("HHeLiBeB", 3, s, a, &n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(s, (std::vector<std::string>{"H", "He", "Li"}));
  std::string simple = "Fe2O3";
  ASSERT_TRUE(Parse_Simple_Formula(simple, 20, s, a, n));
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(a[1], 3.0f);
}

// The integer readers accept real notation and round, with halves going away from zero. The 4- and
// 8-byte readers differ where the range decides: 1.0e10 is too large for 32 bits but fits 64, and
// -2^63 is the lowest 64-bit value while +2^63 is one too many.
TEST(NumberReading, CodesAndRounding) {
  struct Case {
    const char* text;
    int code4;
    std::int32_t int4;
    int code8;
    std::int64_t int8;
  };
  const std::vector<Case> cases = {
      {"2.5", 0, 3, 0, 3},
      {"-2.5", 0, -3, 0, -3},
      {"1.0e10", kReadOutOfRange, 0, 0, 10000000000LL},
      {"12E", kReadBadExponent, 0, kReadBadExponent, 0},
      {"9.223372036854775807e18", kReadOutOfRange, 0, kReadOutOfRange, 0},  // rounds to 2^63
      {"-9.223372036854775808e18", kReadOutOfRange, 0, 0, INT64_MIN},
      {"nan", kReadNotNumber, 0, kReadNotNumber, 0},
      {"inf", kReadNotNumber, 0, kReadNotNumber, 0},
      {"1e999", kReadOutOfRange, 0, kReadOutOfRange, 0},
      {"abc", kReadNotNumber, 0, kReadNotNumber, 0},
      {"   ", kReadNotNumber, 0, kReadNotNumber, 0},
      {"0x10", kReadNotNumber, 0, kReadNotNumber, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t i4 = 0;
    std::int64_t i8 = 0;
    int code = -1;
    Read_Int4_Value(c.text, i4, code);
    EXPECT_EQ(code, c.code4);
    if (code == 0) {
      EXPECT_EQ(i4, c.int4);
    }
    Read_Int8_Value(c.text, i8, code);
    EXPECT_EQ(code, c.code8);
    if (code == 0) {
      EXPECT_EQ(i8, c.int8);
    }
  }
  double v = 0;
  int code = -1;
  Read_Real8_Value("12E3", v, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(v, 12000.0);
  // The Fortran exponent letter d is accepted like e.
  Read_Real8_Value("1.5d2", v, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(v, 150.0);
  float f = 0;
  // 4e38 would fit a double but exceeds the largest float, about 3.4e38.
  Read_Real4_Value("4e38", f, code);
  EXPECT_EQ(code, kReadOutOfRange);
}

TEST(TextHelpers, SqueezeShiftZerosAndSplitting) {
  // The tab and blanks between the words become one blank, and the control character is dropped
  // with the blanks at the ends.
  std::string t = "  one\t   two\x01 ";
  Squeeze_Blanks(t);
  EXPECT_EQ(t, "one two");
  t = " a b\tc ";
  Remove_Blanks(t);
  EXPECT_EQ(t, "abc");
  t = "  Fe2+ (x_1) O ";
  Keep_Letters(t);
  EXPECT_EQ(t, "FexO");
  t = "ABCDE";
  // A negative shift moves left. The length stays 5, with blanks filling the freed places; a shift
  // past the length leaves only blanks.
  Shift_Text(t, -2);
  EXPECT_EQ(t, "CDE  ");
  t = "ABCDE";
  Shift_Text(t, 2);
  EXPECT_EQ(t, "  ABC");
  t = "ABCDE";
  Shift_Text(t, 9);
  EXPECT_EQ(t, "     ");
  // One digit stays after the point, an exponent is preserved, and 100 keeps its zeros because it
  // has no point.
  for (auto [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"1.500", "1.5"}, {"10.000", "10.0"}, {"2.500E+02", "2.5E+02"}, {"100", "100"}}) {
    std::string z = in;
    Trim_Trailing_Zeros(z);
    EXPECT_EQ(z, out) << in;
  }
  std::vector<std::string> w(2);
  int n = 0;
  Split_Words_At("Ca3(PO4)2", "()", w, n);
  EXPECT_EQ(n, 3);  // all counted, two stored
  EXPECT_EQ(w[0], "Ca3");
  EXPECT_EQ(w[1], "PO4");
  w.assign(3, "x");
  // The backslash makes the first parenthesis part of the word and is itself removed. The x placed
  // in each slot beforehand shows that unused slots are blanked.
  Split_Words_At("a\\(b(c", "()", w, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(w[0], "a(b");
  EXPECT_EQ(w[1], "c");
  EXPECT_EQ(w[2], "");
}

TEST(TextHelpers, InsertDeleteCaseAndDelimiters) {
  std::string t = "ABCDEF";
  // Positions count from 1, and trailing blanks of the insert are ignored. The text keeps its 6
  // characters, so E and F fall off the end.
  Insert_Text(t, "xy  ", 3);
  EXPECT_EQ(t, "ABxyCD");
  t = "a--b--c";
  Delete_First_Substring(t, "--");
  EXPECT_EQ(t, "ab--c");
  Delete_All_Substrings(t, "--");
  EXPECT_EQ(t, "abc");
  t = "a  b";
  Delete_All_Substrings(t, "  ");  // blanks only: nothing removed, and the call returns
  EXPECT_EQ(t, "a  b");
  std::string r;
  Upper_Outside_Quotes("set 'abc' x \"q\" y", r);
  EXPECT_EQ(r, "SET 'abc' X \"q\" Y");
  Lower_Outside_Quotes("SET 'ABC' X", r);
  EXPECT_EQ(r, "set 'ABC' x");
  int m = -1;
  // The search runs forward from an opening delimiter and backward from a closing one, skipping
  // nested pairs: from 2 it passes the pair at 4 and 6 and ends at 8.
  Find_Matching_Delimiter("a(b(c)d)e", 2, m);
  EXPECT_EQ(m, 8);
  Find_Matching_Delimiter("a(b(c)d)e", 6, m);
  EXPECT_EQ(m, 4);
  Screen screen;
  // The three calls fail in turn on an unclosed parenthesis, a letter and a position past the end;
  // m keeps its -1 through them.
  m = -1;
  Find_Matching_Delimiter("a(b(c)d", 2, m);
  Find_Matching_Delimiter("abc", 2, m);
  Find_Matching_Delimiter("abc", 40, m);
  EXPECT_EQ(m, -1);
  EXPECT_NE(screen.text.find("( has no matching delimiter"), std::string::npos);
  EXPECT_NE(screen.text.find("b is not a valid delimiter"), std::string::npos);
}

// Edit descriptors written as gfortran writes them (values taken from a gfortran program).
TEST(TextHelpers, FormattedValuesAndNamedRecords) {
  // Formatted values come back without the padding of their width, so F10.4 gives 6 characters
  // here.
  std::string t;
  EXPECT_TRUE(Format_Real8(3.14159265, t, "F10.4"));
  EXPECT_EQ(t, "3.1416");
  EXPECT_TRUE(Format_Real8(1234.5, t, "ES12.4"));
  EXPECT_EQ(t, "1.2345E+03");
  EXPECT_TRUE(Format_Real4(0.5f, t, "G12.5"));
  EXPECT_EQ(t, "0.50000");
  // Twelve digits do not fit a width of 8, so the field is filled with asterisks as in Fortran.
  EXPECT_TRUE(Format_Int8(123456789012LL, t, "I8"));
  EXPECT_EQ(t, "********");
  EXPECT_TRUE(Format_Int4(7, t, "I6.3"));
  EXPECT_EQ(t, "007");
  // A descriptor that does not parse gives a blank text, not a failed run.
  EXPECT_FALSE(Format_Real8(1.0, t, "F10.4("));
  EXPECT_EQ(t, "");
  EXPECT_FALSE(Format_Real8(1.0, t, std::string(90, 'X')));
  Screen screen;
  // Named records also drop the blanks after the name and surplus zeros of the value: 2.500 is
  // written as 2.5.
  Write_Named_Real4(units::STDOUT_UNIT, "scale  ", 2.5f, "F8.3");
  Write_Named_Int4(units::STDOUT_UNIT, "cycles", 12, "I5");
  Write_Named_Real8(units::STDOUT_UNIT, "big", 2.5e2, "ES12.3");
  Write_Named_Int8(units::STDOUT_UNIT, "pairs", 123456789012LL, "I14");
  EXPECT_EQ(screen.text, " scale = 2.5\n cycles = 12\n big = 2.5E+02\n pairs = 123456789012\n");
}

TEST(TextHelpers, DataLinesSkipCommentsAndBlanks) {
  const std::string path = testing::TempDir() + "pairan_data_lines.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Only one line carries data; the others are empty, blank or comments, one of them indented.
    std::fputs("! heading\n\n   \t\n  ! indented comment\n  1.0 2.0 ! values\n!last\n", f);
    std::fclose(f);
  }
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  ASSERT_EQ(units::Open(41, path, opt), 0);
  std::string line;
  int code = -9;
  Read_Data_Line(41, line, code);
  EXPECT_EQ(code, 0);
  // The line comes back whole, with its leading blanks and trailing comment.
  EXPECT_EQ(line, "  1.0 2.0 ! values");
  Read_Data_Line(41, line, code);
  EXPECT_NE(code, 0);  // only a comment left: the end of the file
  // Closing comes first because some platforms refuse to delete an open file.
  units::Close(41);
  std::remove(path.c_str());
}

}  // namespace

