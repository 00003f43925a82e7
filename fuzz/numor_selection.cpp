// The split of a numor file selection on any text: never a name holding a NUL or a blank
// end, and every path is the folder, a separator and a picked name. The folder scan of the
// numor range dialog on the same bytes taken as file names, one per line: the range it
// finds only ever widens, within six-digit numbers.
#include "fuzz/fuzz_support.h"
#include "plot/io/numor_loading.h"
#include "plot/io/numor_range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Numor_Selection s = Split_Numor_Selection(text);
  FUZZ_CHECK(s.instrument_folder.size() <= text.size());
  FUZZ_CHECK(s.instrument_folder.find('\0') == std::string::npos);
  for (const std::string& n : s.names) {
    FUZZ_CHECK(!n.empty() && n.find('\0') == std::string::npos);
    FUZZ_CHECK(n.back() != ' ');
  }
  const std::vector<std::string> paths = s.Paths();
  FUZZ_CHECK(paths.size() == s.names.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    FUZZ_CHECK(paths[i].size() >= s.names[i].size() && paths[i].compare(paths[i].size() - s.names[i].size(), s.names[i].size(), s.names[i]) == 0);
  std::vector<std::string> names;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      names.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  names.push_back(line);
  int first = 999999, last = 0;
  Scan_Numor_Numbers(names, first, last);
  FUZZ_CHECK(first <= 999999 && last >= 0);
  FUZZ_CHECK(first >= -99999 && last <= 999999);
  return 0;
}
