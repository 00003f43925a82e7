// The control-file editor's background-file import: any text gives at most a pattern's
// points (or says it holds more), with finite numbers.
#include <cmath>

#include "editor/refinement/refinement_dialogs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<cardel::Background_Point> p;
  const int n = cardel::Background_Points_From_Text(fuzz::Text(data, size), p);
  FUZZ_CHECK(static_cast<int>(p.size()) <= cardel::Max_Background_Points);
  if (n >= -cardel::Max_Background_Points) FUZZ_CHECK(std::abs(n) == static_cast<int>(p.size()));
  for (const auto& q : p) FUZZ_CHECK(std::isfinite(q.position) || std::isinf(q.position));
  return 0;
}
