/*
 * Helpers over the cycles' shared records: parameter names and message lines for reports, and two
 * tests for runs that only calculate.
 */
#include "refine/rules/cycle_model.h"

#include <cstdlib>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

std::string Parameter_Name(const Cycle_Model& m, int k) {
  // k is tested before the cast, which would turn a negative number into a huge index.
  return k >= 1 && static_cast<std::size_t>(k) <= m.NAMPAR.size() ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(k - 1)])
                                                                   : std::string();
}

void Say(const Cycle_Model& m, const std::string& line) {
  // A unit of 0 or below skips the listing only.
  if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
  Write_Screen_Line(line);
}

bool Cycles_End_After_First_Pass(const std::vector<Cycle_Pattern>& patterns) {
  if (patterns.empty()) return false;
  // Job -3 counts as 3; -4 goes on like 4.
  const int job = std::abs(patterns.front().Job);
  return job >= 2 && job != 4;
}

bool Calculation_Only(const Cycle_Model& m, int npar) { return npar == 0 && m.Conv_By_Shifts; }

}  // namespace rivano
