// The console dialogue of the irreps block writer: the input bytes as the answers typed in,
// over the tables of our own. It ends by itself at the end of the answers and leaves
// smb_file.smb whole: a group line, then for each block its head and as many operator
// lines as the head counts.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_units.h"
#include "tools/irreps/pir_irreps_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setenv("RIVANO", RVS_PIR_TABLES, 1);
  std::istringstream answers{std::string(fuzz::Text(data, size))};
  std::ostringstream screen;
  FUZZ_CHECK(modanaw::pir_data_write_irreps_interactive(answers, screen) == 0);
  std::ifstream in("smb_file.smb");
  FUZZ_CHECK(in.good());
  int operators = 0, expected = -1;
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("FULL_GROUP_IR", 0) == 0 || l.rfind("EXTENDED_LITTLE_GROUP", 0) == 0) {
      FUZZ_CHECK(expected < 0 || operators == expected);
      std::istringstream head(l.substr(l.find(' ')));
      head >> expected;
      operators = 0;
    } else if (l.rfind("SG_SYMM: ", 0) == 0) {
      ++operators;
    }
  }
  FUZZ_CHECK(expected < 0 || operators == expected);
  return 0;
}
