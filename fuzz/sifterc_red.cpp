// The .red control file of sifterc with its TWIN block.
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "tools/sifterc/sifterc.h"

// Runs the reader once over the input and checks the options and the twin law only when it returns
// 0. A return of 1 leaves both unchecked, and what the reader prints stays in a local stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 256);
  sifterc::Reduction_Options opt;
  sifterc::Twin_Law twin;
  std::ostringstream screen;
  const int error = sifterc::Read_Red_Lines(lines, opt, twin, screen);
  FUZZ_CHECK(error == 0 || error == 1);
  if (error == 0) {
    FUZZ_CHECK(opt.hkl_type >= 0 && opt.hkl_type <= 9);
    FUZZ_CHECK(twin.n_domains >= 0 && twin.n_domains <= sifterc::Max_Domains);
    FUZZ_CHECK(opt.spgr.size() <= 20 && opt.title.size() <= 132);
  }
  return 0;
}
