/*
 * Decides which phases of a pattern count as integrated-intensity phases and adds up the stored
 * Chi2 of those alone.
 */
#include "refine/sxtal/integrated_chi2.h"

#include <algorithm>
#include <cstdlib>

#include "refine/sxtal/sc_intensities.h"

namespace rivano {

bool Intensity_Phase(const Pcr_Model& pm, int p, int n) {
  const Phase_Record& ph = pm.Phases[static_cast<std::size_t>(p - 1)];
  // Tested before Irf and the contribution, so a simulation also takes a phase that contributes
  // nothing.
  if (pm.Head.Cry == 4) return true;
  return std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) == 4 &&
         ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] != 0;
}

float Integrated_Phases_Chi2(const Cycle_Pattern& p) {
  const Pcr_Model& pm = Pcr_Model_State();
  float sum = 0.0f;
  // The clamp keeps q within the phase records whatever Nph holds.
  for (int q = 1; q <= std::clamp(pm.Head.Nph, 0, NPHT); ++q)
    if (Intensity_Phase(pm, q, p.Number)) sum += Sc_Chi2_Intens(q, p.Number);
  return sum;
}

}  // namespace rivano
