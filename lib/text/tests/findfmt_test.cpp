#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/text/findfmt.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

std::string Trim(const std::string& s) { return std::string(ftext::Trim(s)); }

// Analyses a line supplied by the caller (unit 0).
std::string Fmt(const std::string& text, const std::string& pattern, int len = 120) {
  std::string line = ftext::Fixed(text, static_cast<std::size_t>(len));
  std::string fmt(512, ' ');
  FindFMT(0, line, pattern, fmt);
  return Trim(fmt);
}

TEST(FindFMT, FormatsOfGoodLines) {
  Init_FindFMT();
  struct Case {
    const char* line;
    const char* pattern;
    const char* format;
  } cases[] = {
      {"12 Fe1 0.5 -1.25E-2 X", "i5ff", "(i2,tr1,a3,f4.0,f9.0)"},
      {"7", "iif", "(i1,i1,f1.0)"},                          // missing fields read as zero
      {"7", "iia", "(i1,i1,tr1,a10)"},
      {"12-5", "ii", "(i2,i2)"},                             // a sign starts the next field
      {"  1   22  333", "iii", "(i3,i5,i5)"},
      {"1.5E-3 2.d+1 .5 -3.", "ffff", "(f6.0,f6.0,f3.0,f4.0)"},
      {"-.5E1 +.5 0.", "fff", "(f5.0,f4.0,f3.0)"},           // a digit on either side of the point
      {"1 2 3 4 5", "ii", "(i1,i2)"},                        // the rest of the line is ignored
      {"AB", "11", "(a1,a1)"},                               // no separator after one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fmt(c.line, c.pattern), c.format) << c.line << " / " << c.pattern;
    EXPECT_EQ(FindFMT_Error_Code, 0) << c.line;
  }
  EXPECT_EQ(Fmt("x  Name 3", "14i"), "(a1,tr2,a4,i2)");
  EXPECT_EQ(Fmt("12 Fe1 0.5 -1.25E-2 X", "I5FF"), "(i2,tr1,a3,f4.0,f9.0)");   // case of the pattern
  // a character field of width 3 on a longer word takes its first three characters
  EXPECT_EQ(Fmt("ABCDEF 5", "3"), "(a3)");
  // widths of 100 and more are written with all their digits
  EXPECT_EQ(Fmt(std::string(104, ' ') + "5", "i", 120), "(i105)");
  EXPECT_EQ(Fmt("1" + std::string(105, ' ') + "abc", "i3", 200), "(i1,tr105,a3)");
  // a tab that starts a numeric field (not the line) becomes a blank in the line
  std::string line = ftext::Fixed("1\t2", 20), fmt(100, ' ');
  FindFMT(0, line, "ii", fmt);
  EXPECT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(Trim(fmt), "(i1,i2)");
  EXPECT_EQ(Trim(line), "1 2");
}

struct Bad {
  const char* line;
  const char* pattern;
  int code;
  int pointer_column;   // column of the caret in message line 3 (0: no line 3)
};

TEST(FindFMT, FaultyLinesGiveTheirCodeAndPointer) {
  const Bad cases[] = {
      {"1.5", "i", 3, 4},     {"12abc", "i", 7, 5},   {"+-5", "i", 4, 4},
      {"12E3", "i", 5, 5},    {"- 5", "i", 12, 4},    {"1..5", "f", 4, 5},
      {"1 2", "ix", 6, 4},    {"ABCDEF 5", "3i", 10, 6}, {"E5", "f", 11, 4},
      {"5 -E", "if", 11, 6},  {"1.5ee", "f", 4, 7},
      {"1 \t x", "i3", 8, 5},
      // a number without a digit in its mantissa: a sign, a point, a point with an exponent
      {"-.", "f", 12, 4},     {".", "f", 12, 4},      {"-.E1", "f", 12, 5},
      {"1 -", "ii", 12, 5},   {"0.5 . 3", "fff", 12, 7}, {"-.-5", "ff", 12, 4},
  };
  for (const auto& c : cases) {
    Init_FindFMT(26);
    Fmt(c.line, c.pattern);
    EXPECT_EQ(FindFMT_Error_Code, c.code) << c.line << " / " << c.pattern;
    ASSERT_EQ(FindFMT_Messages.Count, 4) << c.line;
    const std::string& l3 = FindFMT_Messages.Lines[2];
    EXPECT_EQ(static_cast<int>(l3.find('^')) + 1, c.pointer_column) << c.line;
    EXPECT_EQ(Trim(FindFMT_Messages.Lines[3]), " => Please check your input file at line:     27 !");
  }
}

TEST(FindFMT, MessageLinesOfTheWorkedExample) {
  Init_FindFMT(26);
  Fmt("12 3x", "ii");
  EXPECT_EQ(FindFMT_Error_Code, 7);
  ASSERT_EQ(FindFMT_Messages.Count, 4);
  EXPECT_EQ(FindFMT_Messages.Lines[0], ftext::Fixed(" FindFMT: invalid character in a numeric field !", 132));
  EXPECT_EQ(FindFMT_Messages.Lines[1], ftext::Fixed(" '12 3x'", 132));
  EXPECT_EQ(FindFMT_Messages.Lines[2], ftext::Fixed(" -----^", 132));
  EXPECT_EQ(FindFMT_Messages.Lines[3],
            ftext::Fixed(" => Please check your input file at line:     27 !", 132));
  for (const auto& l : FindFMT_Messages.Lines) EXPECT_EQ(l.size(), 132u);

  // pointer at the first character: the caret stands in column 4
  Init_FindFMT();
  Fmt("x", "i");
  EXPECT_EQ(FindFMT_Error_Code, 7);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[2]), "   ^----");

  // a blank pattern: no pointer line
  Init_FindFMT(4);
  Fmt("1 2", "  ");
  EXPECT_EQ(FindFMT_Error_Code, 1);
  ASSERT_EQ(FindFMT_Messages.Count, 3);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[0]), " FindFMT: empty format descriptor (0 field) !");
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[1]), " '1 2'");
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[2]), " => Please check your input file at line:      5 !");
}

// What a window shows of the same failure: the file named in place of the reader's name,
// the line, its pointer and the line number as they are; without a file the message alone.
TEST(FindFMT, UserLinesNameTheFile) {
  Init_FindFMT(26);
  Fmt("12 3x", "ii");
  const std::vector<std::string> lines = FindFMT_User_Lines("rutile.pcr");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " rutile.pcr: invalid character in a numeric field !");
  EXPECT_EQ(lines[1], " '12 3x'");
  EXPECT_EQ(lines[2], " -----^");
  EXPECT_EQ(lines[3], " => Please check your input file at line:     27 !");
  EXPECT_EQ(FindFMT_User_Lines("")[0], " invalid character in a numeric field !");
  Init_FindFMT();
  EXPECT_TRUE(FindFMT_User_Lines("rutile.pcr").empty());
}

TEST(FindFMT, MessageTextOfEveryCode) {
  const char* texts[] = {
      "FindFMT: empty format descriptor (0 field) !",
      "FindFMT: data string, read error !",
      "FindFMT: integer field found real !",
      "FindFMT: doubled dot, sign or 'e' character !",
      "FindFMT: invalid character in an integer field !",
      "FindFMT: invalid field in format descriptor !",
      "FindFMT: invalid character in a numeric field !",
      "FindFMT: 0 character in current field !",
      "FindFMT: format string length exceeded !",
      "FindFMT: separator missing !",
      "FindFMT: incomplete E or D format !",
      "FindFMT: incomplete number !",
  };
  EXPECT_EQ(std::string(texts[4]).size(), 48u);
  for (int code = 1; code <= 12; ++code) {
    Init_FindFMT();
    FindFMT_Error_Code = code;
    Compose_FindFMT_Error("ab", 2);
    EXPECT_EQ(FindFMT_Messages.Count, 3);
    EXPECT_EQ(Trim(FindFMT_Messages.Lines[0]), std::string(" ") + texts[code - 1]) << code;
    EXPECT_EQ(Trim(FindFMT_Messages.Lines[2]), " --^");
  }
  Init_FindFMT();
  FindFMT_Error_Code = -105;   // a read failure with status 5
  Compose_FindFMT_Error("", 0);
  EXPECT_EQ(FindFMT_Messages.Count, 2);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[0]), " FindFMT: data line FORTRAN read error nber:   5");
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[1]), " ' '");
  FindFMT_Error_Code = 15;
  Compose_FindFMT_Error("x", 1);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[0]), " FMT decode error number:15");
  // no error, or the end of file: nothing is composed
  Init_FindFMT();
  for (int code : {0, -1}) {
    FindFMT_Error_Code = code;
    Compose_FindFMT_Error("x", 1);
    EXPECT_EQ(FindFMT_Messages.Count, 0);
  }
}

TEST(FindFMT, LongLinesAreQuotedWithoutApostrophes) {
  Init_FindFMT();
  std::string text = std::string(134, '1') + "x";
  Fmt(text, "i", 512);
  EXPECT_EQ(FindFMT_Error_Code, 7);
  EXPECT_EQ(FindFMT_Messages.Lines[1], " " + std::string(131, '1'));
  // the caret would stand beyond column 132: the line is cut
  EXPECT_EQ(FindFMT_Messages.Lines[2].size(), 132u);
  Init_FindFMT();
  text = std::string(128, '1') + "x";
  Fmt(text, "i", 512);
  EXPECT_EQ(FindFMT_Messages.Lines[1], " '" + std::string(128, '1') + "x'");   // 132 columns
  Init_FindFMT();
  text = std::string(140, '1') + "x" + std::string(10, '2');   // 151 characters, caret at 20
  text.replace(19, 1, "x");
  Fmt(text, "i", 512);
  EXPECT_EQ(static_cast<int>(FindFMT_Messages.Lines[2].find('^')) + 1, 21);
}

TEST(FindFMT, EmptyNumericFieldGivesTheCodeAlone) {
  Init_FindFMT();
  Fmt("", "i");
  EXPECT_EQ(FindFMT_Error_Code, 8);
  EXPECT_EQ(FindFMT_Messages.Count, 0);
  Fmt("\t5", "i");
  EXPECT_EQ(FindFMT_Error_Code, 8);
  EXPECT_EQ(FindFMT_Messages.Count, 0);
}

TEST(FindFMT, FormatTextTooShort) {
  Init_FindFMT();
  std::string line = ftext::Fixed("1 2 3", 40), fmt(8, ' ');
  FindFMT(0, line, "iii", fmt);
  EXPECT_EQ(FindFMT_Error_Code, 9);
  EXPECT_EQ(fmt.size(), 8u);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[0]), " FindFMT: format string length exceeded !");
}

class FindFMTFile : public ::testing::Test {
 protected:
  void SetUp() override {
    units::Reset_All();
    path_ = ::testing::TempDir() + "findfmt_test.dat";
  }
  void TearDown() override {
    units::Reset_All();
    std::remove(path_.c_str());
    std::remove(echo_.c_str());
  }
  void Write(const std::string& content) {
    std::ofstream(path_) << content;
    ASSERT_EQ(units::Open(11, path_, {.status = "old", .action = "read"}), 0);
  }
  std::string path_, echo_ = ::testing::TempDir() + "findfmt_echo.dat";
};

TEST_F(FindFMTFile, SkipsCommentsCountsLinesAndEchoes) {
  Write("! comment\n\n# another\n   3  4.5 Name\n 7 x\n");
  ASSERT_EQ(units::Open(12, echo_, {.status = "replace", .action = "write"}), 0);
  Init_FindFMT(10);
  std::string line(120, ' '), fmt(512, ' ');
  FindFMT(11, line, "if5", fmt, 12);
  EXPECT_EQ(FindFMT_Error_Code, 0);
  EXPECT_EQ(Trim(fmt), "(i1,f5.0,tr1,a4)");
  EXPECT_EQ(Trim(line), "3  4.5 Name");   // shifted left
  EXPECT_EQ(FindFMT_Line_Number, 14);
  FindFMT(11, line, "ii", fmt, 12);
  EXPECT_EQ(FindFMT_Error_Code, 7);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[3]), " => Please check your input file at line:     15 !");
  FindFMT(11, line, "ii", fmt);
  EXPECT_EQ(FindFMT_Error_Code, -1);
  ASSERT_EQ(FindFMT_Messages.Count, 5);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[4]), " => Non FATAL End of file !,  logical unit:   11");
  // a further end of file keeps the record at five lines
  FindFMT(11, line, "ii", fmt);
  EXPECT_EQ(FindFMT_Error_Code, -1);
  EXPECT_EQ(FindFMT_Messages.Count, 5);
  units::Close(12);
  std::ifstream in(echo_);
  std::vector<std::string> echoed;
  for (std::string s; std::getline(in, s);) echoed.push_back(s);
  EXPECT_EQ(echoed, (std::vector<std::string>{"! comment", "", "# another", "3  4.5 Name", "7 x"}));
}

TEST_F(FindFMTFile, AdvanceLineCounter) {
  Write("1\n2\n");
  Init_FindFMT();
  std::string line(80, ' '), fmt(80, ' ');
  FindFMT(11, line, "i", fmt);
  Advance_Line_Counter(3);
  FindFMT(11, line, "ix", fmt);
  EXPECT_EQ(FindFMT_Error_Code, 6);
  EXPECT_EQ(Trim(FindFMT_Messages.Lines[3]), " => Please check your input file at line:      5 !");
}

TEST(FindFMT, UnitZeroDoesNotShiftOrSkipComments) {
  Init_FindFMT();
  std::string line = ftext::Fixed("  ! 5", 20), fmt(50, ' ');
  FindFMT(0, line, "i", fmt);
  EXPECT_EQ(FindFMT_Error_Code, 7);
  EXPECT_EQ(line, ftext::Fixed("  ! 5", 20));
  EXPECT_EQ(FindFMT_Line_Number, 1);
}

}  // namespace
}  // namespace gemlat
