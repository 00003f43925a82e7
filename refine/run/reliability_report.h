// The reliability factors of one powder pattern after a cycle: a block for all non-excluded
// points and one for the points with Bragg contributions, to the listing (unit 7) and the
// summary (unit 8) as asked, lines to the screen, and, when Rpa is positive, six records
// to the run-parameters file (unit 2). The conventional expected R-factors and Chi2 of
// both sets are computed here and kept with the pattern's statistics.
#pragma once

#include <string>
#include <vector>

namespace rivano {

struct Reliability_Report_Context {
  int NCY = 1;
  int npar = 0;
  int NPATT = 1;
  float Condition = 0.0f;   // the condition value kept by the cycle driver
  int Rpa = 0;
};

// kinds: the 4-character refinement-kind text of every pattern ("L.S." or "M.L."), at [p-1].
void Write_Reliability_Factors(int p, bool listing, bool summary, int cycle,
                               const std::vector<std::string>& kinds, const Reliability_Report_Context& ctx);

}  // namespace rivano
