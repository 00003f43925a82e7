// The number readers of free text on each line: GETNUM, value(sigma), the fraction
// reader, and the keyword readers over all lines. The arrays are small and exactly
// sized, so a write past them is caught.
#include "fuzz/fuzz_support.h"
#include "lib/text/text_utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lines = fuzz::Lines(fuzz::Text(data, size), 16);
  for (const std::string& line : lines) {
    std::vector<float> reals(3), sigmas(3);
    std::vector<int> ints(3);
    int count = -1;
    gemlat::GETNUM(line, reals, ints, count);
    FUZZ_CHECK(count >= 0);
    count = -1;
    gemlat::Get_Values_Sigma(line, reals, sigmas, count);
    FUZZ_CHECK(count >= 0);
    gemlat::Reset_Strings_Error();
    float value = -1;
    gemlat::Read_Fraction_Value(line, value);
    if (gemlat::Strings_Error) FUZZ_CHECK(value == 0.0f);
  }
  if (lines.empty()) return 0;
  // Keyword readers: the first word of the first line is the keyword.
  std::string key = lines[0].substr(0, lines[0].find(' '));
  if (key.empty()) key = "cell";
  const int last = static_cast<int>(lines.size());
  std::vector<float> reals(4), sigmas(4);
  std::vector<int> ints(4);
  int first = 1, count = 0;
  std::string text;
  gemlat::Read_Key_Values(lines, first, last, key, reals, ints, count, '#', &text);
  FUZZ_CHECK(first >= 1 && first <= last);
  first = 1;
  gemlat::Read_Key_Values_Sigma(lines, first, last, key, reals, sigmas, count);
  FUZZ_CHECK(first >= 1 && first <= last);
  first = 1;
  std::string rest(20, ' ');
  gemlat::Read_Key_String(lines, first, last, key, rest);
  FUZZ_CHECK(rest.size() == 20);
  return 0;
}
