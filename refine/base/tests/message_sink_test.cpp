/*
 * Checks what Write_Screen_Line hands to a message sink, and the setting of the system tag. Both
 * tests change state that outlives them and put it back themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/base/message_sink.h"

namespace {

TEST(Screen_Line, PrefixAndBlanks) {
  rivano::Capture_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Reading control file", " => Reading control file"},
      {" => Error allocating RJAC", " => Error allocating RJAC"},
      {"=>       WARNING: x", "=>       WARNING: x"},
      {"    Already allocated", " =>     Already allocated"},
      {"(<cr> =run): ", " => (<cr> =run):"},   // trailing blanks are not shown
      {"", "  "},
      {"a=b", "a=b"},
  };
  for (const auto& [in, out] : cases) rivano::Write_Screen_Line(in);
  // Detached before the checks, since a failing ASSERT leaves the test at once and sink is a local
  // object.
  rivano::Set_Message_Sink(nullptr);
  // The sizes must agree before the loop indexes sink.lines by case.
  ASSERT_EQ(sink.lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(sink.lines[i], cases[i].second) << i;
}

TEST(Screen_Line, OsTagIsThisSystems) {
  EXPECT_EQ(rivano::Short_OS_Tag(), "LIN");
  rivano::Set_Short_OS_Tag("WIN");
  EXPECT_EQ(rivano::Short_OS_Tag(), "WIN");
  rivano::Set_Short_OS_Tag("LIN");
}

}  // namespace
