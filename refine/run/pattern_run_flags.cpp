/*
 * Keeps one flag record per pattern in a static array created on first use; n is unchecked and
 * must be 1..NPATT.
 */
#include "refine/run/pattern_run_flags.h"

#include <array>

#include "refine/dims/dimension_limits.h"

namespace rivano {

namespace {
std::array<Pattern_Run_Flags, NPATT>& Table() {
  static std::array<Pattern_Run_Flags, NPATT> t{};
  return t;
}
}  // namespace

Pattern_Run_Flags& Run_Flags(int n) { return Table()[static_cast<std::size_t>(n - 1)]; }

void Reset_Run_Flags() { Table().fill(Pattern_Run_Flags{}); }

}  // namespace rivano
