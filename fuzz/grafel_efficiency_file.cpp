// The efficiency-file reader on any text, for a few profile lengths: it refuses an index
// outside the points (leaving its arrays alone) or fills n + 1 entries whose divisors and
// shifts are finite.
#include <cmath>

#include "fuzz/fuzz_support.h"
#include "plot/ops/scaling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  for (int n : {0, 1, 5, 40}) {
    std::vector<float> dx = {7.0f}, e = {7.0f};
    std::string msg;
    if (grafel::Read_Efficiency_Text(text, n, dx, e, msg)) {
      FUZZ_CHECK(dx.size() == static_cast<std::size_t>(n) + 1 && e.size() == dx.size());
      for (std::size_t j = 0; j < dx.size(); ++j) FUZZ_CHECK(std::isfinite(dx[j]) && std::isfinite(e[j]));
    } else {
      FUZZ_CHECK(!msg.empty() && dx.size() == 1 && dx[0] == 7.0f);
    }
  }
  return 0;
}
