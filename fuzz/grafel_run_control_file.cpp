// The plotting program's look at a control file before a refinement run (does it name its
// data files itself?) on any bytes: an answer, the same for the same bytes, and no read
// past what the file holds.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "plot/main_window/refinement_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string f = fuzz::Scratch_Dir() + "/run.pcr";
  { std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  const bool a = grafel::Needs_No_Data_File(f);
  FUZZ_CHECK(a == grafel::Needs_No_Data_File(f));
  return 0;
}
