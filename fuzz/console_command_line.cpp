// The console program's command lines. Line 1: the words of a normal run (joined as the
// program joins its arguments, one word per blank-separated piece); line 2: the argument
// line of the sequential mode.
#include "fuzz/fuzz_support.h"
#include "refine/console/console_program.h"
#include "refine/console/console_sequential.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 2);
  if (!lines.empty()) {
    std::vector<std::string> args;
    std::size_t start = 0;
    const std::string& l = lines[0];
    while (start < l.size()) {
      const std::size_t b = l.find('\t', start);
      args.push_back(l.substr(start, b == std::string::npos ? std::string::npos : b - start));
      if (b == std::string::npos) break;
      start = b + 1;
    }
    const std::string joined = rivanoc::Join_Arguments(args);
    FUZZ_CHECK(joined.size() <= 256);
    const rivanoc::Run_Codes c = rivanoc::Split_Command_Line(joined);
    FUZZ_CHECK(c.Data_Extension.size() <= 6);
    FUZZ_CHECK(c.Data_Extension.empty() || c.Data_Extension[0] == '.');
    FUZZ_CHECK(c.Control_Code.size() <= joined.size() && c.Data_Code.size() <= joined.size());
  }
  if (lines.size() > 1) {
    rivanoc::Sequential_Settings s;
    std::string rest;
    if (rivanoc::Parse_Sequential_Line(lines[1], s, rest)) {
      FUZZ_CHECK(!s.Control_Code.empty());
      FUZZ_CHECK(s.Data_Extension.size() <= 6 && !s.Data_Extension.empty());
      for (int w : {0, 3, 8}) (void)rivanoc::Sequential_Data_Code(s, s.First, w);
    }
  }
  return 0;
}
