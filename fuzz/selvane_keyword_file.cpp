// The keyword input file of Selvane: the input bytes as the file. A file that is taken
// leaves a known crystal system and a Y/N centring answer; a refused one says why.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "tools/selvane/selection_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  selvane::Selection_Settings s;
  s.input_file = fuzz::Scratch_File("job.gmx", fuzz::Text(data, size));
  std::string message;
  bool notice = false;
  const bool ok = selvane::Read_Selection_Input(s, message, notice);
  FUZZ_CHECK(ok || !message.empty());
  if (ok) {
    FUZZ_CHECK(std::string("MOTRHC").find(s.crys_sys) != std::string::npos);
    FUZZ_CHECK(s.cent == 'Y' || s.cent == 'N');
    FUZZ_CHECK(s.hkl_file.find('/') == std::string::npos);
  }
  return 0;
}
