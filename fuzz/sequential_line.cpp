// The sequential mode's argument line in both forms (the windowed program's, and the
// console's with its closing-prompt answer), and the data-file names of its numbers.
#include "fuzz/fuzz_support.h"
#include "refine/drive/sequential_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const std::string& line : fuzz::Lines(fuzz::Text(data, size), 8)) {
    for (bool console : {false, true}) {
      rivano::Sequential_Settings s;
      std::string rest;
      if (!rivano::Parse_Sequential_Line(line, s, rest, console)) {
        FUZZ_CHECK(rest.size() <= line.size());
        continue;
      }
      FUZZ_CHECK(!s.Control_Code.empty());
      FUZZ_CHECK(s.Data_Extension.size() <= 6);
      FUZZ_CHECK(s.Data_Extension[0] == '.');
      FUZZ_CHECK(s.Temperature_File_Given || s.Temperature_File.empty());
      for (int n : {s.First, s.Last}) {
        int d = 0;
        const std::string f = rivano::Integer_Width_Format(n, &d);
        FUZZ_CHECK(d >= 1 && d <= 11);
        FUZZ_CHECK(rivano::Sequential_Data_Code(s, n, 0) == s.Data_Template + std::to_string(n));
        if (n >= 0 && n < 100000000)
          FUZZ_CHECK(rivano::Sequential_Data_Code(s, n, 8).size() == s.Data_Template.size() + 8);
      }
    }
  }
  return 0;
}
