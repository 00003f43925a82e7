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
    const auto check = [](const fetchor::Retrieval_Settings& r) {
      FUZZ_CHECK(r.n_blocks >= 1 && r.n_blocks <= 5);
      FUZZ_CHECK(r.step >= 1);
      for (int b = 0; b < r.n_blocks; ++b) FUZZ_CHECK(r.block_first[b] >= 1 && r.block_first[b] <= r.block_last[b]);
      FUZZ_CHECK(!r.code.empty() && r.code.size() <= 40);
    };
    if (fetchor::Parse_Directives(command, s, console)) check(s);
    // The same words as the arguments of a command line, each one value.
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string w; words >> w && args.size() < 200;) args.push_back(w);
    fetchor::Retrieval_Settings a;
    if (fetchor::Parse_Directive_Arguments(args, a, console)) check(a);
  }
  FUZZ_CHECK(file.Processed_Lines() >= commands);
  return 0;
}
