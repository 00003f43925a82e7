// Corvex on a .gmx file of any content: the molecule pass with its xyz_frame lines, the
// cell pass, the conversions and the blocks. The run either writes the whole .tpcr or
// leaves no part of it.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "tools/corvex/corvex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out("fuzz.gmx", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::filesystem::remove("fuzz.tpcr");
  std::istringstream none;
  std::ostringstream screen;
  const int status = corvex::Run_Corvex({"fuzz.gmx"}, none, screen);
  FUZZ_CHECK(status == 0 || status == 1);
  FUZZ_CHECK(!std::filesystem::exists("fuzz.tpcr.part"));
  FUZZ_CHECK((status == 0) == std::filesystem::exists("fuzz.tpcr"));
  return 0;
}
