// The thread count of a run from outside text (the value of RIVANO_THREADS): any bytes give
// 0 or a count from 1 to 256, never undefined arithmetic.
#include "fuzz/fuzz_support.h"
#include "refine/base/thread_pool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::Text(data, size));
  const int n = rivano::Thread_Count_From_Text(text.c_str());
  FUZZ_CHECK(n >= 0 && n <= 256);
  return 0;
}
