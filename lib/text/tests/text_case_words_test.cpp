/*
 * Checks the text helpers on short literal inputs, from case change and word cutting to substring
 * search, path pieces and set comparison. Many arguments act as fixed-length text, so trailing
 * blanks in the expected values count, unless a check strips them with Trim. Two globals,
 * Strings_Error and Strings_Error_Message, carry failures and outlive a test. Within a test, steps
 * often reuse the same variables, so the value or length left by one call can matter to the next.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

std::string Msg() { return std::string(ftext::Trim(Strings_Error_Message)); }

TEST(TextCase, ConvertsOnlyAsciiLettersAndKeepsLength) {
  EXPECT_EQ(To_Upper_Case("abc xyz"), "ABC XYZ");
  EXPECT_EQ(To_Upper_Case("x1-b   "), "X1-B   ");
  // The characters @ [ ` { stand directly beside the letter ranges in ASCII, so a range test that
  // is off by one would change one of them.
  EXPECT_EQ(To_Lower_Case("AbC\tZ{@[`  "), "abc\tz{@[`  ");
  EXPECT_EQ(To_Upper_Case("\xe9z"), "\xe9Z");
  std::string s = "Mixed Case  ";
  Convert_To_Upper(s);
  EXPECT_EQ(s, "MIXED CASE  ");
  Convert_To_Lower(s);
  EXPECT_EQ(s, "mixed case  ");
  EXPECT_EQ(To_Upper_Case(""), "");
}

TEST(TextBlanks, RemoveBlanksKeepsTabsAndTrimmedLength) {
  // The text has 10 characters, 8 without its trailing blanks; the result keeps those 8: three
  // letters and five blanks of padding.
  EXPECT_EQ(Remove_Blanks("  a b  c  "), "abc     ");
  EXPECT_EQ(Remove_Blanks("a\tb c"), "a\tbc ");
  EXPECT_EQ(Remove_Blanks("    "), "");
}

TEST(TextWords, CutFirstWord) {
  std::string t = "   CELL  5.4 5.4 ";
  // A word string with a length acts as a fixed-length variable: CELL comes back padded to 10. An
  // empty one, like w further down, takes just the word.
  std::string word(10, ' ');
  int rest = -1, wlen = -1;
  Cut_First_Word(t, &rest, &word, &wlen);
  EXPECT_EQ(t, ftext::Fixed("5.4 5.4", 17));
  EXPECT_EQ(word, "CELL      ");
  EXPECT_EQ(wlen, 4);
  // The length of "5.4 5.4", not the 17 characters that the shortened text still occupies.
  EXPECT_EQ(rest, 7);

  // the word fills the whole text
  t = "ABCDEF";
  Cut_First_Word(t, &rest, &word, &wlen);
  EXPECT_EQ(t, "      ");
  EXPECT_EQ(ftext::Trim(word), "ABCDEF");
  EXPECT_EQ(wlen, 6);
  EXPECT_EQ(rest, 0);

  // blank text
  t = "    ";
  Cut_First_Word(t, &rest, &word, &wlen);
  EXPECT_EQ(wlen, 0);
  EXPECT_EQ(word, std::string(10, ' '));

  // a word longer than the word variable: cut, but its length in the text is reported
  t = "LONGWORD rest";
  std::string shortw(3, ' ');
  Cut_First_Word(t, &rest, &shortw, &wlen);
  EXPECT_EQ(shortw, "LON");
  EXPECT_EQ(wlen, 8);
  EXPECT_EQ(ftext::Trim(t), "rest");

  // a tab parts two words as a blank does; a one-character text
  t = "a\tb c";
  std::string w;
  Cut_First_Word(t, nullptr, &w, &wlen);
  EXPECT_EQ(w, "a");
  EXPECT_EQ(ftext::Trim(t), "b c");
  t = "x";
  Cut_First_Word(t, &rest, &w, &wlen);
  EXPECT_EQ(wlen, 1);
  EXPECT_EQ(t, " ");
}

TEST(TextWords, SplitWordsQuoted) {
  std::vector<std::string> words(5);
  int n = 0;
  Split_Words_Quoted("title \"my sample\" 3", words, n);
  ASSERT_EQ(n, 3);
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(words[0], "title");
  EXPECT_EQ(words[1], "my sample");
  EXPECT_EQ(words[2], "3");

  // Emptied again because the first call left lengths behind: an element of length 5 would pad the
  // word "a" with blanks.
  words.assign(5, "");
  Split_Words_Quoted("a \"b", words, n);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Msg(), "Non balanced quotes!");
  // Words completed before the open quote stay valid and counted.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(words[0], "a");

  Split_Words_Quoted("\"\" x y", words, n);
  // An empty quoted pair ends the split at once, without an error, so x and y are not returned.
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Strings_Error);

  words.assign(5, "");
  Split_Words_Quoted("\"ab\"cd", words, n);
  // A closing quote ends its word by itself; no blank is needed before cd.
  ASSERT_EQ(n, 2);
  EXPECT_EQ(words[0], "ab");
  EXPECT_EQ(words[1], "cd");

  // more words than the array holds: error, count one more, nothing written beyond it
  std::vector<std::string> two(3, "");
  // The span covers two of the three elements, so the third shows whether anything is written past
  // its end.
  Split_Words_Quoted("one two three", std::span<std::string>(two.data(), 2), n);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Msg(), "Dimension of DIRE exceeded");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(two[0], "one");
  EXPECT_EQ(two[1], "two");
  EXPECT_EQ(two[2], "");

  // fixed-length elements are cut; a later good call clears the error
  std::vector<std::string> fixed(2, std::string(3, ' '));
  Split_Words_Quoted("abcdef g", fixed, n);
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(fixed[0], "abc");
  EXPECT_EQ(fixed[1], "g  ");
}

TEST(TextPositions, SeparatorsOutsideQuotes) {
  std::array<int, 10> pos{};
  int n = 0;
  Get_Separator_Positions("x,\"a,b\",y", ',', pos, n);
  ASSERT_EQ(n, 2);
  // Positions count from 1: in x,"a,b",y the commas stand at 2, 5 and 8, and the quoted one at 5
  // is left out.
  EXPECT_EQ(pos[0], 2);
  EXPECT_EQ(pos[1], 8);
  // an unclosed quote skips to the end of the trimmed line
  Get_Separator_Positions("a,\"b,c", ',', pos, n);
  EXPECT_EQ(n, 1);
  // the closing quote is reported when the separator is a quote
  Get_Separator_Positions("\"ab\"", '"', pos, n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(pos[0], 4);
  Get_Separator_Positions("   ", ',', pos, n);
  EXPECT_EQ(n, 0);
}

TEST(TextPositions, SubstringPositions) {
  std::array<int, 10> pos{};
  int n = 0;
  // The trailing blank of the searched text is dropped, and matches may overlap: aa is found in
  // aaa at 1 and at 2.
  Get_Substring_Positions("aaa", "aa ", pos, n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 2);
  Get_Substring_Positions("abc  ", "", pos, n);
  // An empty searched text matches at each character of the trimmed line, here three, whereas
  // Count_Substring gives 0 for a blank one.
  EXPECT_EQ(n, 3);
  Get_Substring_Positions("ab", "abc", pos, n);
  EXPECT_EQ(n, 0);
}

TEST(TextPositions, ShortArraysAreNeverOverrun) {
  std::array<int, 4> buf{-7, -7, -7, -7};
  int n = 0;
  Reset_Strings_Error();
  Get_Separator_Positions("a,b,c,d", ',', std::span<int>(buf.data(), 2), n);
  // The count can exceed the room given, here 3 against 2, so a loop over the positions must also
  // be bounded by the array size.
  EXPECT_EQ(n, 3);   // every separator is counted
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[1], 4);
  EXPECT_EQ(buf[2], -7);
  EXPECT_TRUE(Strings_Error);
  // Cleared so that the last check sees the flag of the second call, not the one raised just
  // before.
  Reset_Strings_Error();
  Get_Substring_Positions("xxxx", "x", std::span<int>(buf.data(), 1), n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(buf[1], 4);   // unchanged from before
  EXPECT_TRUE(Strings_Error);
}

TEST(TextSubstrings, Count) {
  struct Case {
    const char* text;
    const char* sub;
    int count;
  } cases[] = {{"banana", "a", 3}, {"banana", "ana", 2}, {"aaa", "aa", 2},
               {"ababab", "aba", 2}, {"abc", "x", 0},     {"abc", "  ", 0},
               {"a a a   ", "a ", 3}};
  for (const auto& c : cases) EXPECT_EQ(Count_Substring(c.text, c.sub), c.count) << c.text << "|" << c.sub;
}

TEST(TextSubstrings, Replace) {
  // Filled with x so that the check for blanks proves that the call clears the warning text.
  std::string w(20, 'x');
  std::string t = ftext::Fixed("a-b-c", 10);
  Replace_Substring(t, "-", "+", w);
  EXPECT_EQ(t, ftext::Fixed("a+b+c", 10));
  EXPECT_EQ(w, std::string(20, ' '));

  t = ftext::Fixed("a-b-c", 10);
  Replace_Substring(t, "b", "bb", w);
  // The inserted bb holds the searched b, yet it is not searched again.
  EXPECT_EQ(t, ftext::Fixed("a-bb-c", 10));

  t = ftext::Fixed("a-b-c", 6);
  Replace_Substring(t, "-", "<=>", w);
  // The full result a<=>b<=>c needs 9 characters; the text keeps its length of 6 and the rest is
  // cut.
  EXPECT_EQ(t, "a<=>b<");

  t = ftext::Fixed("abc", 5);
  Replace_Substring(t, "x", "y", w);
  EXPECT_EQ(t, "abc  ");
  Replace_Substring(t, " ", "y", w);   // a blank searched text changes nothing
  EXPECT_EQ(t, "abc  ");

  // pieces far apart raise the warning, nothing is lost
  std::string longt = "ab" + std::string(1100, 'x') + "ab";
  w.assign(80, ' ');
  Replace_Substring(longt, "ab", "abab", w);
  EXPECT_EQ(ftext::Trim(w), " => Warning! ... string too long to be fetch into the splitted_string");
  EXPECT_EQ(longt.size(), 1104u);
  EXPECT_EQ(longt.substr(0, 6), "ababxx");
}

TEST(TextPieces, BeforeAfterDirectoryExtension) {
  // The result is as long as the trimmed input: 5 characters, a.b and two blanks.
  EXPECT_EQ(Get_Text_Before_Last("a.b.c  ", "."), "a.b  ");
  EXPECT_EQ(Get_Text_Before_Last("abc  ", "x"), "abc");
  std::string r;
  Get_Text_After_Last("path/to/file", "/", r);
  EXPECT_EQ(r, "file");
  r.clear();
  Get_Text_After_Last("a--b--c", "--", r);
  // The result starts one character after the start of the last separator, whatever the
  // separator's length: the last -- begins at 5, so the text from 6 on is returned.
  EXPECT_EQ(r, "-c");
  r.clear();
  Get_Text_After_Last("abc", "x", r);
  EXPECT_EQ(r, "abc");

  // Either slash parts a path, and the last one of both kinds decides. A path without any comes
  // back whole, so the result alone does not tell that there was no directory.
  struct Case {
    const char* path;
    const char* dir;
  } dirs[] = {{"C:\\work\\x.pcr", "C:\\work"}, {"/home/u/x.pcr", "/home/u"},
              {"run/a\\b.dat", "run/a"}, {"x.pcr", "x.pcr"}};
  for (const auto& c : dirs) {
    r.clear();
    Get_Directory_Part(c.path, r);
    EXPECT_EQ(r, c.dir) << c.path;
  }
  std::string fixed(12, '*');
  Get_Directory_Part("/a/b", fixed);
  EXPECT_EQ(fixed, ftext::Fixed("/a", 12));

  r.clear();
  Get_Extension("data.old.dat", r);
  EXPECT_EQ(r, ".dat");
  r.clear();
  Get_Extension("data.old.dat", r, false);
  EXPECT_EQ(r, "dat");
  std::string e(5, 'x');
  Get_Extension("data", e);
  // Without a dot the extension is blank, and the old content is overwritten over the full length.
  EXPECT_EQ(e, "     ");
}

TEST(TextSets, CompareStringSets) {
  std::vector<std::string> a = {"a ", "a "}, b = {"a ", "b "}, c = {"ab", "a "};
  // Each element of the first set is looked up in the second, not the reverse: both "a " of a find
  // the same partner in b, while the "b " of b has none in a.
  EXPECT_TRUE(Compare_String_Sets(a, 2, b, 2));   // duplicates are not paired
  EXPECT_FALSE(Compare_String_Sets(b, 2, a, 2));
  EXPECT_FALSE(Compare_String_Sets(a, 2, b, 1));
  EXPECT_TRUE(Compare_String_Sets(a, 0, b, 0));
  std::vector<std::string> d = {"b ", "a "};
  EXPECT_TRUE(Compare_String_Sets(b, 2, d, 2));
  std::vector<std::string> longer = {"a  ", "b  "};
  // "a " and "a  " count as different here, although they agree once trimmed.
  EXPECT_FALSE(Compare_String_Sets(b, 2, longer, 2));   // element lengths differ
}

}  // namespace
}  // namespace gemlat
