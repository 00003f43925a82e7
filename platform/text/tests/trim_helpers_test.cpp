// The trimming and case helpers against the forms the programs wrote out for themselves
// before they took these: for each helper, every old form gives the same text on a table
// of inputs with blanks, tabs, carriage returns and NULs at either end and inside.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace {

using namespace std::string_literals;

const std::vector<std::string> kInputs = {
    "", " ", "    ", "\t", " \t ", "\r", " \r", "\r ", "\0"s, " \0 "s, "\0\0"s,
    "ab", " ab", "ab ", "  a b  ", "a  b", "\tab", "ab\t", "\tab\t", " \tab \t\r", "\rab", "ab\r",
    "ab\r\n", "ab\n", "\t \r", "ab\0"s, "ab \0 \0"s, "\0ab"s, " \0ab"s, "ab\0 "s, "x", " x ", "\xC3\xA9 "};

using Form = std::function<std::string(std::string_view)>;

void Expect_Same(const char* helper, const Form& platform, const std::vector<Form>& old_forms) {
  for (std::size_t f = 0; f < old_forms.size(); ++f)
    for (const std::string& in : kInputs)
      EXPECT_EQ(platform(in), old_forms[f](in)) << helper << ", old form " << f << ", input \""
                                                << testing::PrintToString(in) << "\"";
}

TEST(TrimHelpers, TrailingBlanks) {
  Expect_Same("Trimmed", [](std::string_view s) { return ftext::Trimmed(s); },
              {[](std::string_view s) { return std::string(ftext::Trim(s)); },
               [](std::string_view s) {
                 const std::size_t b = s.find_last_not_of(' ');
                 return b == std::string_view::npos ? std::string() : std::string(s.substr(0, b + 1));
               },
               [](std::string_view s) { return std::string(s.substr(0, ftext::Len_Trim(s))); },
               [](std::string_view v) {
                 std::string s(v);
                 while (!s.empty() && s.back() == ' ') s.pop_back();
                 return s;
               }});
  // The view and the copy hold the same characters.
  for (const std::string& in : kInputs) EXPECT_EQ(ftext::Trimmed(in), std::string(ftext::Trim(in)));
}

TEST(TrimHelpers, LeadingBlanks) {
  Expect_Same("Trimmed_Left", [](std::string_view s) { return ftext::Trimmed_Left(s); },
              {[](std::string_view s) {
                const std::size_t a = s.find_first_not_of(' ');
                return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
              }});
  for (const std::string& in : kInputs) EXPECT_EQ(ftext::Trimmed_Left(in), std::string(ftext::Trim_Left(in)));
  EXPECT_EQ(ftext::Trim_Left("  ab  "), "ab  ");
}

TEST(TrimHelpers, BothEndsBlanks) {
  Expect_Same("Trimmed_Both", [](std::string_view s) { return ftext::Trimmed_Both(s); },
              {[](std::string_view s) {
                 const std::size_t b = s.find_first_not_of(' ');
                 if (b == std::string_view::npos) return std::string();
                 return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
               },
               [](std::string_view s) {
                 s = ftext::Trim(s);
                 const std::size_t a = s.find_first_not_of(' ');
                 return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
               },
               [](std::string_view s) {
                 std::size_t b = 0, e = s.size();
                 while (b < e && s[b] == ' ') ++b;
                 while (e > b && s[e - 1] == ' ') --e;
                 return std::string(s.substr(b, e - b));
               },
               [](std::string_view s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }});
  for (const std::string& in : kInputs) EXPECT_EQ(ftext::Trimmed_Both(in), std::string(ftext::Trim_Both(in)));
  EXPECT_EQ(ftext::Trim_Both("  a b  "), "a b");
}

TEST(TrimHelpers, TrailingBlanksAndNuls) {
  Expect_Same("Trimmed_Nul", [](std::string_view s) { return ftext::Trimmed_Nul(s); },
              {[](std::string_view v) {
                 std::string s(v);
                 while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
                 return s;
               },
               [](std::string_view s) {
                 const std::size_t e = s.find_last_not_of(" \0"s);
                 return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
               }});
  EXPECT_EQ(ftext::Trimmed_Nul("ab \0 \0"s), "ab");
  EXPECT_EQ(ftext::Trimmed_Nul("\0ab"s), "\0ab"s);   // a leading NUL stays
}

TEST(TrimHelpers, BlanksAndTabs) {
  Expect_Same("Trimmed_Both_Tabs", [](std::string_view s) { return ftext::Trimmed_Both_Tabs(s); },
              {[](std::string_view s) {
                 const std::size_t b = s.find_first_not_of(" \t");
                 if (b == std::string_view::npos) return std::string();
                 return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
               },
               [](std::string_view s) {
                 std::size_t a = 0, b = s.size();
                 while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
                 while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
                 return std::string(s.substr(a, b - a));
               }});
  Expect_Same("Trimmed_Both_Tabs_Cr", [](std::string_view s) { return ftext::Trimmed_Both_Tabs_Cr(s); },
              {[](std::string_view s) {
                const std::size_t b = s.find_first_not_of(" \t\r");
                if (b == std::string_view::npos) return std::string();
                return std::string(s.substr(b, s.find_last_not_of(" \t\r") - b + 1));
              }});
  // A line's text: leading blanks and tabs, trailing blanks, tabs and CRs; in either order.
  Expect_Same("Trimmed_Line", [](std::string_view s) { return ftext::Trimmed_Line(s); },
              {[](std::string_view s) {
                 const std::size_t b = s.find_first_not_of(" \t");
                 if (b == std::string_view::npos) return std::string();
                 const std::size_t e = s.find_last_not_of(" \t\r");
                 return e == std::string_view::npos || e < b ? std::string() : std::string(s.substr(b, e - b + 1));
               },
               [](std::string_view s) {
                 std::string t(s);
                 while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
                 std::size_t a = 0;
                 while (a < t.size() && (t[a] == ' ' || t[a] == '\t')) ++a;
                 return t.substr(a);
               }});
  EXPECT_EQ(ftext::Trimmed_Line("\t \rab \t\r"), "\rab");   // a CR after the leading blanks stays
  EXPECT_EQ(ftext::Trimmed_Both_Tabs_Cr("\t \rab \t\r"), "ab");
  EXPECT_EQ(ftext::Trimmed_Both_Tabs("ab\r"), "ab\r");
}

// The case helpers change the 26 ASCII letters only: the same as the C library in the "C"
// locale (the programs never set another) for every byte value.
TEST(TrimHelpers, CaseAsTheCLibraryInTheCLocale) {
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  std::string up = all, low = all;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(ftext::Upper(all), up);
  EXPECT_EQ(ftext::Lower(all), low);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(ftext::Upper(static_cast<char>(c)), static_cast<char>(std::toupper(c))) << c;
    EXPECT_EQ(ftext::Lower(static_cast<char>(c)), static_cast<char>(std::tolower(c))) << c;
  }
  EXPECT_EQ(ftext::Upper(""), "");
  EXPECT_EQ(ftext::Upper("a\0b"s), "A\0B"s);
}

// A stream's lines by Get_Line are the lines Text_Lines makes of its text (the units' rule:
// LF, CR LF, a lone CR; a run of CRs before an LF one end), on every text of the endings and
// a few characters, and after them the stream fails as after std::getline.
TEST(LineText, GetLineSplitsAsTextLines) {
  const std::string pieces[] = {"a", "bc", "\n", "\r", "\r\n", "\r\r\n", "\r\r", " "};
  std::vector<std::string> texts = {""};
  for (int round = 0; round < 4; ++round) {
    std::vector<std::string> next;
    for (const std::string& t : texts)
      for (const std::string& p : pieces) next.push_back(t + p);
    texts.insert(texts.end(), next.begin(), next.end());
  }
  for (const std::string& t : texts) {
    std::istringstream in(t);
    std::vector<std::string> got;
    for (std::string l; ftext::Get_Line(in, l);) got.push_back(l);
    EXPECT_EQ(got, ftext::Text_Lines(t)) << ftext::Visible(t);
    EXPECT_TRUE(in.fail());
  }
}

}  // namespace
