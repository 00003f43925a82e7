// The plotting program's preferences reader and recent-files list on any text: the reader
// either succeeds or names the line that failed; the list keeps five entries of at most 200
// characters.
#include "fuzz/fuzz_support.h"
#include "plot/io/recent_files.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  grafel::Set_Default_Preferences();
  bool failed = false;
  std::string msg;
  grafel::Read_Preferences_Text(text, failed, msg);
  FUZZ_CHECK(!failed || msg.rfind("Error reading", 0) == 0);
  // what was read writes out as 59 lines again
  const std::string again = grafel::Preferences_Text();
  std::size_t lines = 0;
  for (char c : again) lines += c == '\n';
  FUZZ_CHECK(lines == 59);
  grafel::Recent_List list = {"-", "-", "-", "-", "-"};
  grafel::Parse_Recent_Files(list, text);
  for (const std::string& e : list) FUZZ_CHECK(e.size() <= 200);
  grafel::Add_Recent_File(list, text.substr(0, 300));
  FUZZ_CHECK(list[0].size() <= 200);
  return 0;
}
