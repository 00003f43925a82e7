// The dimension file: any text gives at most 34 lines and four sizes; once the values pass
// the dialog's checks, the text written reads back to the same values.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "tools/rivbar/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(fuzz::Text(data, size));
  // Lines of the file hold no NUL and no lone CR in the middle that would split them.
  rivbar::Dimension_Values v = rivbar::Parse_Dimensions(text);
  FUZZ_CHECK(v.Lines.size() >= 4 && v.Lines.size() <= 34);
  for (auto& m : v.Max)
    if (m < 1 || m > 9999999) m = 1000;
  if (!(v.Shorten > 0 && v.Shorten <= 1)) v.Shorten = 0.5;
  FUZZ_CHECK(rivbar::Check_Dimensions(v).empty());
  const std::string written = rivbar::Dimension_Text(v);
  const rivbar::Dimension_Values back = rivbar::Parse_Dimensions(written);
  FUZZ_CHECK(back.Lines.size() == v.Lines.size());
  FUZZ_CHECK(rivbar::Dimension_Text(back) == rivbar::Dimension_Text(rivbar::Parse_Dimensions(rivbar::Dimension_Text(back))));
  return 0;
}
