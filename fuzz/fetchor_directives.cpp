// The directives of Fetchor: the input bytes as a directive file, each command parsed in
// turn with the settings kept between commands as a run keeps them.
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "tools/fetchor/fetchor_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fetchor::Directive_File file(fuzz::Lines(fuzz::Text(data, size), 64));
  fetchor::Retrieval_Settings s;
  std::string command;
  int commands = 0;
  while (file.Next(command) && commands < 64) {
    ++commands;
    std::ostringstream console;
    if (fetchor::Parse_Directives(command, s, console)) {
      FUZZ_CHECK(s.n_blocks >= 1 && s.n_blocks <= 5);
      FUZZ_CHECK(s.step >= 1);
      for (int b = 0; b < s.n_blocks; ++b) FUZZ_CHECK(s.block_first[b] >= 1 && s.block_first[b] <= s.block_last[b]);
      FUZZ_CHECK(!s.code.empty() && s.code.size() <= 40);
    }
  }
  FUZZ_CHECK(file.Processed_Lines() >= commands);
  return 0;
}
