// The UB-matrix text of the detector-image window on any bytes, with both line breaks: a
// read either sets the matrix from finite numbers or reports its message.
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "plot/images/ub_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* br : {"\n", "\r\n"}) {
    User_UB = {};
    User_UB_Set = false;
    std::string msg;
    const bool ok = Read_UB_Text(text, br, msg);
    FUZZ_CHECK(ok == User_UB_Set);
    FUZZ_CHECK(ok == msg.empty());
    for (const auto& row : User_UB)
      for (float v : row) FUZZ_CHECK(std::isfinite(v));
  }
  return 0;
}
