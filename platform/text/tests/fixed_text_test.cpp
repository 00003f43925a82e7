/*
 * Pins down the edge cases of the fixed-field functions: cutting and padding, overlapping sources,
 * empty text, bytes that are not blanks, and 1-based positions. Expected values are written out,
 * except for the trimmed length, which is also checked over a sweep of field lengths.
 */
#include "platform/text/fixed_text.h"

#include <gtest/gtest.h>

using namespace ftext;

TEST(FixedText, AssignCutsAndPadsToTheFieldLength) {
  std::string field(5, 'x');
  Assign(field, "ab");
  EXPECT_EQ(field, "ab   ");
  Assign(field, "abcdefgh");
  EXPECT_EQ(field, "abcde");
  Assign(field, field.substr(2));   // aliasing source
  EXPECT_EQ(field, "cde  ");
  // Views of the field itself, overlapping its start and its end.
  std::string own = "abcdefgh";
  // A string_view shares own's storage, where std::string's substr makes a copy, so source and
  // destination truly overlap here.
  Assign(own, std::string_view(own).substr(3));
  EXPECT_EQ(own, "defgh   ");
  own = "abcdefgh";
  Assign(own, std::string_view(own).substr(0, 3));
  EXPECT_EQ(own, "abc     ");
  own = "abcdefgh";
  Assign(own, std::string_view(own));
  EXPECT_EQ(own, "abcdefgh");
  std::string empty;
  Assign(empty, "abc");
  EXPECT_EQ(empty, "");
  EXPECT_EQ(Fixed("abc", 0), "");
  EXPECT_EQ(Fixed("abc", 6), "abc   ");
}

TEST(FixedText, TrimmedLengthCountsOnlySpacesAsBlanks) {
  EXPECT_EQ(Len_Trim("ab  "), 2u);
  EXPECT_EQ(Len_Trim("    "), 0u);
  EXPECT_EQ(Len_Trim(""), 0u);
  EXPECT_EQ(Len_Trim("ab\t"), 3u);   // a tab is an ordinary character
  // Every length and every place of the last non-blank around the eight-at-a-time scan,
  // with NULs and tabs as ordinary characters.
  for (std::size_t len = 0; len <= 40; ++len)
    for (std::size_t last = 0; last <= len; ++last)
      for (char c : {'x', '\0', '\t'}) {
        // The field is blank but for c at position last and, when last is above 1, an 'a' in
        // front; last is thus the expected length, and 0 leaves the field all blank.
        std::string t(len, ' ');
        if (last > 0) t[last - 1] = c;
        if (last > 1) t[0] = 'a';
        ASSERT_EQ(Len_Trim(t), last) << len << " " << last;
      }
  EXPECT_EQ(Trim(" a b  "), " a b");
}

TEST(FixedText, ComparisonPadsTheShorterOperand) {
  EXPECT_TRUE(Equal("abc", "abc   "));
  EXPECT_TRUE(Equal("", "   "));
  EXPECT_FALSE(Equal("abc", "abcd"));
  EXPECT_LT(Compare("ab", "ab!"), 0);   // '!' sorts after the padding blank
  // 0x1f lies below the blank, 0x20, so the shorter operand is the greater one here.
  EXPECT_GT(Compare("ab", "ab\x1f"), 0);
}

TEST(FixedText, AdjustKeepsTheLength) {
  EXPECT_EQ(Adjustl("  ab "), "ab   ");
  EXPECT_EQ(Adjustr(" ab  "), "   ab");
  EXPECT_EQ(Adjustl(""), "");
}

TEST(FixedText, CaseChangesOnlyAsciiLetters) {
  // The byte 0xE9 is outside ASCII and must come through unchanged.
  EXPECT_EQ(Upper("aZ9_\xe9x"), "AZ9_\xe9X");
  EXPECT_EQ(Lower("AbC-1"), "abc-1");
}

TEST(FixedText, IndexScanVerifyAreOneBased) {
  EXPECT_EQ(Index("abcabc", "bc"), 2u);
  EXPECT_EQ(Index("abcabc", "bc", true), 5u);
  EXPECT_EQ(Index("abc", "x"), 0u);
  EXPECT_EQ(Index("abc", ""), 1u);
  // An empty sub searched from the back is found just past the end: 3 + 1.
  EXPECT_EQ(Index("abc", "", true), 4u);
  EXPECT_EQ(Scan("a,b;c", ",;"), 2u);
  EXPECT_EQ(Scan("a,b;c", ",;", true), 4u);
  EXPECT_EQ(Verify("   x ", " "), 4u);
  EXPECT_EQ(Verify("   ", " "), 0u);
  // Going back, the three blanks are in the set and passed over, which leaves the x at 1.
  EXPECT_EQ(Verify("x   ", " ", true), 1u);
}

TEST(FixedText, SubstringClipsToTheText) {
  EXPECT_EQ(Sub("abcdef", 2, 4), "bcd");
  // The end lies before the start, so the range is empty.
  EXPECT_EQ(Sub("abcdef", 4, 3), "");
  EXPECT_EQ(Sub("abc", 2, 10), "bc");
  // Position 0 is raised to 1, so the range is 1 to 1.
  EXPECT_EQ(Sub("abc", 0, 1), "a");
}
