// The editor's settings file: any text gives settings within their limits (at most ten
// tools, menu texts of at most 20 characters, a refinement program), and the file written
// from them reads back to the same text.
#include "editor/frame/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cardel::Cardel_Settings s;
  cardel::Parse_Cardel_Settings(fuzz::Text(data, size), s);
  FUZZ_CHECK(s.Tool_Count >= 0 && s.Tool_Count <= cardel::Max_User_Tools);
  for (int k = 0; k < s.Tool_Count; ++k) FUZZ_CHECK(s.Tools[static_cast<std::size_t>(k)].Menu_Text.size() <= 20);
  FUZZ_CHECK(!s.Refinement_Program.empty());
  // Values holding line ends or leading "!" do not survive a file of lines; the others do.
  const std::string text = cardel::Cardel_Settings_Text(s);
  cardel::Cardel_Settings back;
  cardel::Parse_Cardel_Settings(text, back);
  FUZZ_CHECK(back.Tool_Count == s.Tool_Count);
  FUZZ_CHECK(cardel::Cardel_Settings_Text(back) == text);
  return 0;
}
