// Pairan's chemical formulas and number readers on arbitrary text: the formula parser with a
// small capacity and the four number readers; the lists never exceed the capacity.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_units.h"
#include "tools/pairan/chem_formula.h"
#include "tools/pairan/text_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The initialiser of a function static runs once per process, so later inputs skip the call.
  static const bool quiet = [] {
    fuzz::Quiet_Output();
    return true;
  }();
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> s;
  std::vector<float> a;
  int n = 0, d = 0;
  for (int cap : {4, 20}) {
    // Short-circuiting leaves a refused text unchecked; after a success with cap 4, n of 5 aborts,
    // as does d above n.
    if (pairan::Parse_Chemical_Formula(text, cap, s, a, &n, &d) &&
        (n > cap || d > n || s.size() != a.size()))
      std::abort();
  }
  // Working on a copy keeps text as the fuzzer gave it for the calls below.
  std::string simple = text;
  pairan::Parse_Simple_Formula(simple, 20, s, a, n);
  double r8 = 0;
  float r4 = 0;
  std::int64_t i8 = 0;
  std::int32_t i4 = 0;
  int code = 0;
  pairan::Read_Real8_Value(text, r8, code);
  pairan::Read_Real4_Value(text, r4, code);
  pairan::Read_Int8_Value(text, i8, code);
  pairan::Read_Int4_Value(text, i4, code);
  std::vector<std::string> w(5);
  pairan::Split_Words_At(text, "() ", w, n);
  std::string up;
  pairan::Upper_Outside_Quotes(text, up);
  int match = 0;
  // For 7 bytes the positions are 1 and 4; for empty input both are 1, where no character stands.
  for (int pos : {1, static_cast<int>(size / 2) + 1}) pairan::Find_Matching_Delimiter(text, pos, match);
  std::string cut = text;
  // The pattern is a prefix of the text: 7 bytes give its first three, a multiple of four gives an
  // empty pattern.
  pairan::Delete_All_Substrings(cut, text.substr(0, size % 4));
  pairan::Insert_Text(cut, text.substr(0, 3), 2);
  std::string formatted;
  pairan::Format_Real8(1.5, formatted, text.substr(0, 40));
  pairan::Format_Int4(-7, formatted, text.substr(0, 40));
  pairan::Trim_Trailing_Zeros(text);
  return 0;
}
