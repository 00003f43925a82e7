// A format without blanks (most are) is parsed without looking for blanks to pass over; the
// same format with blanks between its characters, which the parser passes over, is the
// same program, or fails with the same error.
#include <string>

#include <gtest/gtest.h>

#include "platform/fortio/format_program.h"

namespace {

using fortio::detail::Node;
using fortio::detail::Parse_Format;
using fortio::detail::Program;

// The text with a blank (or a tab) after every character outside character constants
// (none after a quote, so that a doubled quote stays one).
std::string Spaced(const std::string& f, char blank) {
  std::string out;
  char quote = 0;
  for (char c : f) {
    out += c;
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      continue;
    }
    out += blank;
  }
  return out;
}

std::string Shape(const Program& p) {
  std::string s;
  for (const Node& n : p.nodes)
    s += std::to_string(static_cast<int>(n.op)) + ":" + std::to_string(n.repeat) + "," + std::to_string(n.w) + "," +
         std::to_string(n.d) + "," + std::to_string(n.e) + "," + std::to_string(n.m) + "," + std::to_string(n.n) + "," +
         std::to_string(n.link) + "," + n.text + ";";
  return s + " reversion " + std::to_string(p.reversion) + (p.has_data ? " data" : "");
}

TEST(FormatParse, FormatsWithoutBlanksAreTheFormatsSpacedOut) {
  const char* formats[] = {
      "(3i4,2f10.2,i4,3f8.4)", "(f7.0,f8.0,f10.0,i3,tr2,a4)", "(I5.3,B8,O6.2,Z4,G0,G12.4E3,EN12.3,ES10.2E2,D20.11)",
      "(2(I3,1X),F6.1,T10,TL2,TR3,/,2/,:,$)", "(1P,-2P,+3P,SP,SS,S,BN,BZ,L2,A,A12)", "('it''s',\"q\"\"\",I2)",
      "(10(2(F5.1,:)),I3)", "I3,F5.2", "(1000001X)", "(F5)", "(I5", "(Q5)", "(,I3)", "(I3,,I4)", "(0X)",
      "(0(I3))", "(2I3.4)", "(E10)", "(G0.3)", "(L)", "(A0)", "(3:)", "(I3))", "((I3)", "(2T5)", "(-I3)",
      "(F10.2E3)", "(I2,'abc)", "()", "(12345678901)", "('''''')", "('')", "(A,')',I2)", "('a''')",
      "(\"a'b\",'c\"d')", "('a'')"};
  for (const char* f : formats) {
    for (char blank : {' ', '\t'}) {
      const std::string spaced = Spaced(f, blank);
      SCOPED_TRACE(std::string(f) + " / [" + spaced + "]");
      std::string m1, m2;
      const auto a = Parse_Format(f, &m1);
      const auto b = Parse_Format(spaced, &m2);
      ASSERT_EQ(a != nullptr, b != nullptr) << m1 << " / " << m2;
      if (a) {
        EXPECT_EQ(Shape(*a), Shape(*b));
      } else {
        EXPECT_EQ(m1.substr(0, m1.find('\n')), m2.substr(0, m2.find('\n')));   // the same error
      }
    }
  }
}

// Character constants: their texts (doubled quotes stand for one, the other quote is a plain
// character, parentheses inside do not count) or the error, caret included.
TEST(FormatParse, CharacterConstantsAndTheirErrors) {
  struct Case {
    const char* format;
    const char* texts;     // the constants' texts joined by '|', or null on error
    const char* message;   // the whole message on error
  };
  const Case cases[] = {
      {"('abc')", "abc", nullptr},
      {"('it''s',I2,\"q\"\"\")", "it's|q\"", nullptr},
      {"('''')", "'", nullptr},
      {"('')", "", nullptr},
      {"('x''''y''')", "x''y'", nullptr},
      {"(\"a'b\",'c\"d')", "a'b|c\"d", nullptr},
      {"(A,')(',I2)", ")(", nullptr},
      {"'one', 'two'", "one|two", nullptr},
      {" ( ' a b ' , 2HCD ) ", " a b |CD", nullptr},
      {"('abc)", nullptr, "Unterminated character constant in format\n('abc)\n      ^"},
      {"('a'')", nullptr, "Unterminated character constant in format\n('a'')\n      ^"},
      {"(I2,'", nullptr, "Unterminated character constant in format\n(I2,'\n     ^"},
      {"'abc", nullptr, "Unterminated character constant in format\n'abc\n    ^"},
      {"(2'ab')", nullptr, "Unexpected repeat count before a character constant in format\n(2'ab')\n  ^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string message;
    const auto p = Parse_Format(c.format, &message);
    if (!c.texts) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(message, c.message);
      continue;
    }
    ASSERT_NE(p, nullptr) << message;
    std::string texts;
    bool first = true;
    for (const Node& n : p->nodes) {
      if (n.op != fortio::detail::Op::Literal) continue;
      if (!first) texts += '|';
      texts += n.text;
      first = false;
    }
    EXPECT_EQ(texts, c.texts);
  }
}

}  // namespace
