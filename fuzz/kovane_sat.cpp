// The .sat reader of Kovane, and the search on what it accepts, with the grid cut to a few
// points and only for cells whose parent box stays small, so each input runs quickly.
#include <algorithm>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "tools/kovane/kovane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 128);
  kovane::Sat_Run run;
  std::ostringstream screen;
  std::string listing;
  const int error = kovane::Read_Sat_Lines(lines, "fuzz.sat", run, screen, listing);
  FUZZ_CHECK(error == 0 || error == 1);
  if (error != 0) {
    FUZZ_CHECK(listing.empty());
    return 0;
  }
  FUZZ_CHECK(run.n >= 1 && run.n <= kovane::Max_Observations);
  FUZZ_CHECK(static_cast<int>(run.s.size()) == run.n && static_cast<int>(run.e.size()) == run.n);
  const float longest = std::max({run.cell[0], run.cell[1], run.cell[2]});
  if (!(run.s[run.n - 1] * longest < 8.0f)) return 0;
  for (int& d : run.divisions) d = std::clamp(d, 1, 2);
  run.nsol = std::min(run.nsol, 20);
  std::string out;
  const auto result = kovane::Search_Propagation_Vectors(run, screen, out);
  FUZZ_CHECK(result.parents >= 1 && result.parents <= kovane::Max_Parents);
  FUZZ_CHECK(static_cast<int>(result.solutions.size()) == run.nsol);
  for (std::size_t i = 1; i < result.solutions.size(); ++i)
    FUZZ_CHECK(result.solutions[i - 1].r <= result.solutions[i].r);
  return 0;
}
