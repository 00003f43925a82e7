// The split of a numor file selection on any text: never a name holding a NUL or a blank
// end, and every path is the folder, a separator and a picked name.
#include "fuzz/fuzz_support.h"
#include "plot/io/numor_loading.h"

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
  return 0;
}
