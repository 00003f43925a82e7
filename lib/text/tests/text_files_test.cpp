/*
 * Exercises the file routines and the keyword searches of the text library. The file tests share
 * the table of logical units, so the TextFiles fixture resets it before and after each test and
 * removes what Make wrote. The keyword tests work on lines in memory, which Block builds at a
 * fixed length. A search takes its first line counted from 1 and moves it to the line found, so a
 * test sets it back before searching from the top again. Errors are read from the global
 * Strings_Error and Strings_Error_Message after a call.
 */
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

std::string Msg() { return std::string(ftext::Trim(Strings_Error_Message)); }

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override { units::Reset_All(); }
  // Runs after a failed ASSERT as well, so files made before the failure are removed too.
  void TearDown() override {
    units::Reset_All();
    for (const auto& p : made_) std::remove(p.c_str());
  }
  std::string Make(const std::string& name, const std::string& content) {
    const std::string p = ::testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test opens it by its path.
    std::ofstream(p) << content;
    made_.push_back(p);
    return p;
  }
  std::vector<std::string> made_;
};

TEST_F(TextFiles, FreeLogicalUnit) {
  int u = 0;
  Get_Free_Logical_Unit(u);
  EXPECT_EQ(u, 1);
  ASSERT_EQ(units::Open(1, Make("free_unit1.txt", "x\n")), 0);
  ASSERT_EQ(units::Open(2, Make("free_unit2.txt", "x\n")), 0);
  Get_Free_Logical_Unit(u);
  EXPECT_EQ(u, 3);
}

TEST_F(TextFiles, CountAndReadLines) {
  std::string content;
  for (int i = 1; i <= 10; ++i) content += (i == 6 ? "  END of block" : "line " + std::to_string(i)) + "\n";
  const std::string p = Make("ten_lines.txt", content);
  int n = -1;
  Count_File_Lines(p, n);
  EXPECT_EQ(n, 10);
  Count_File_Lines(p, n, "end");
  EXPECT_EQ(n, 5);
  Count_File_Lines(p, n, "End of  ");
  EXPECT_EQ(n, 5);
  Count_File_Lines(p, n, "block");
  EXPECT_EQ(n, 10);
  Count_File_Lines(::testing::TempDir() + "no_such_file.cif", n);
  EXPECT_EQ(n, 0);
  // the file is closed again: unit 1 is free
  int u = 0;
  Get_Free_Logical_Unit(u);
  EXPECT_EQ(u, 1);

  std::vector<std::string> lines(10, std::string(8, ' '));
  Read_File_Lines(p, 10, lines);
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(lines[0], "line 1  ");
  EXPECT_EQ(lines[5], "  END of");
  EXPECT_EQ(lines[9], "line 10 ");
  std::vector<std::string> whole(12);
  Read_File_Lines(p, 12, whole);   // more lines than the file holds: the rest is blank
  EXPECT_EQ(whole[5], "  END of block");
  EXPECT_EQ(whole[11], "");
  Get_Free_Logical_Unit(u);
  EXPECT_EQ(u, 1);
}

TEST_F(TextFiles, ReadMissingFile) {
  std::vector<std::string> lines(2, "keep");
  Read_File_Lines("abc.cif", 2, lines);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Strings_Error_Message.substr(0, 31), "The fileabc.cif does not exist ");
  EXPECT_EQ(lines[0], "keep");
}

std::vector<std::string> Block(std::initializer_list<const char*> l) {
  std::vector<std::string> v;
  for (const char* s : l) v.push_back(ftext::Fixed(s, 60));
  return v;
}

TEST(KeywordSearch, ValuesWithDeviations) {
  const auto lines = Block({"data_x", "_cell_length_a 5.4321(12)", "_cell_length_b 7.0"});
  std::array<float, 4> v, s;
  int n = -1, first = 1;
  // The digits in parentheses count in units of the last decimal: 12 after four decimals is
  // 0.0012.
  Read_Key_Values_Sigma(lines, first, 3, "_cell_length_a", v, s, n);
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(v[0], 5.4321f);
  EXPECT_FLOAT_EQ(s[0], 0.0012f);
  EXPECT_EQ(first, 2);
  first = 1;
  Read_Key_Values_Sigma(lines, first, 3, "_cell_length_c", v, s, n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(first, 1);
  // numbers on the next line: "Blank line", the first line stays
  const auto next = Block({"_cell_length_a", "5.4321(12)"});
  Read_Key_Values_Sigma(next, first, 2, "_cell_length_a", v, s, n);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Msg(), "Blank line");
  EXPECT_EQ(first, 1);
}

TEST(KeywordSearch, ValuesCommentsAndCase) {
  const auto lines = Block({"! cell 1 1 1", "# cell 2 2 2", "  cell 5 5 5 90 90 90", "Title  My Sample",
                            "_symmetry_cell_setting cubic", "cell a 5.0"});
  std::array<float, 8> r;
  std::array<int, 8> i;
  int n = 0, first = 1;
  std::string rest;
  Read_Key_Values(lines, first, 10, "CELL", r, i, n, '#', &rest);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(r[0], 5.0f);
  EXPECT_EQ(i[5], 90);
  EXPECT_EQ(rest, "5 5 5 90 90 90");
  first = 1;
  Read_Key_Values(lines, first, 10, "CELL", r, i, n);   // without '#' the second line matches
  EXPECT_EQ(first, 2);
  EXPECT_EQ(r[0], 2.0f);

  std::string t(20, '?');
  first = 1;
  Read_Key_String(lines, first, 6, "title", t);
  EXPECT_EQ(t, ftext::Fixed("My Sample", 20));
  EXPECT_EQ(first, 4);
  first = 5;
  Read_Key_String(lines, first, 6, "cell", t);
  EXPECT_EQ(ftext::Trim(t), "cubic");
  first = 6;
  // The text returned starts behind the first blank after the start of the keyword, not behind its
  // end, so the a stays in it.
  Read_Key_String(lines, first, 6, "cell a", t);
  EXPECT_EQ(ftext::Trim(t), "a 5.0");
  // a keyword with a trailing blank only matches where a blank follows it
  first = 5;
  Read_Key_String(lines, first, 6, "cell ", t);
  EXPECT_EQ(first, 6);
  // absent keyword: blank text, first line unchanged
  first = 1;
  Read_Key_String(lines, first, 6, "nothing", t);
  EXPECT_EQ(t, std::string(20, ' '));
  EXPECT_EQ(first, 1);
  // the last line is bounded by the array
  first = 6;
  Read_Key_String(lines, first, 100, "cell a", t);
  EXPECT_EQ(first, 6);
  // Read_Key_Values with a bad word: numbers before it kept, first line not moved
  const auto bad = Block({"scale 1.5 2.5 x 3"});
  first = 1;
  Read_Key_Values(bad, first, 1, "scale", r, i, n);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(first, 1);
}

TEST(KeywordSearch, StringValues) {
  const auto lines = Block({"Title  My Sample", "wave 1.5406 1.5444 0.5", "name Fe2O3"});
  // The 9s show that a text without numbers clears the array: r[0] is 0 after the search for name.
  std::array<float, 4> r{9, 9, 9, 9};
  std::array<int, 4> i{9, 9, 9, 9};
  int n = -1, first = 1;
  std::string t;
  Read_Key_String_Values(lines, first, 3, "WAVE", t, r, i, &n);
  EXPECT_EQ(t, "1.5406 1.5444 0.5");
  EXPECT_EQ(n, 3);
  EXPECT_FLOAT_EQ(r[1], 1.5444f);
  first = 1;
  // Emptied, t takes the text at its own length; left at 17 characters it would come back padded.
  t.clear();
  Read_Key_String_Values(lines, first, 3, "name", t, r, i, &n);
  EXPECT_EQ(t, "Fe2O3");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(r[0], 0.0f);
  first = 1;
  t.clear();
  Read_Key_String_Values(lines, first, 3, "title", t);   // without the numbers
  EXPECT_EQ(t, "My Sample");
}

}  // namespace
}  // namespace gemlat
