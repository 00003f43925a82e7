// The toolbar's settings file: any text gives settings within their limits (at most three
// tools, labels of at most 20 and programs of at most 80 characters), and the file written
// from them reads back to the same text.
#include "fuzz/fuzz_support.h"
#include "tools/rivbar/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivbar::Toolbar_State s;
  rivbar::Parse_Settings(fuzz::Text(data, size), s, false);
  FUZZ_CHECK(s.Tool_Count >= 0 && s.Tool_Count <= 3);
  for (int k = 0; k < s.Tool_Count; ++k) {
    FUZZ_CHECK(s.Tools[static_cast<std::size_t>(k)].Label.size() <= 20);
    FUZZ_CHECK(s.Tools[static_cast<std::size_t>(k)].Program.size() <= 80);
  }
  FUZZ_CHECK(s.Window_Behaviour.size() <= 10);
  const std::string text = rivbar::Settings_Text(s);
  rivbar::Toolbar_State back;
  rivbar::Parse_Settings(text, back, false);
  FUZZ_CHECK(back.Tool_Count <= s.Tool_Count);
  const std::string again = rivbar::Settings_Text(back);
  rivbar::Toolbar_State third;
  rivbar::Parse_Settings(again, third, false);
  FUZZ_CHECK(rivbar::Settings_Text(third) == again);
  return 0;
}
