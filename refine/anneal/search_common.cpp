/*
 * Provides the steps that surround a search: refusing unsuitable phases, seeding the random
 * numbers, finding a phase's reflections and summing their observed values. The refusal is worked
 * out as a text first, and a separate function stops the run with it. Phase_Reflection_Block gives
 * the index range from which a caller forms the limits for Observed_Sum. The cycle counter is one
 * static value shared by all callers.
 */
#include "refine/anneal/search_common.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "refine/anneal/anneal_cost.h"
#include "refine/anneal/anneal_listings.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/base/run_clock.h"
#include "refine/pcr/run_files.h"

namespace rivano {

int Seed_Search_Random() {
  const std::array<int, 8> seed = Restraints_Tail().Tail.Seed_Random;
  // The seed actually used is kept apart from the one asked for, because a first element of 0
  // leaves the choice to the clock and the listing must still show a number.
  const int used = Init_Random_Seed(seed);
  // The seed goes into the listings, so that a search can be repeated; a simulated
  // annealing takes it back as its Seed_Random.
  const bool annealing = Pcr_Model_State().Head.Cry == 3;
  if (seed[0] != 0)
    Search_All(fortio::Format("(A,I11)", " => Random numbers seeded with Seed_Random =", used));
  else if (annealing)
    Search_All(fortio::Format("(A,I11,A)", " => Seed_Random 0: random numbers seeded from the clock with", used,
                              " (give it as Seed_Random to repeat this search)"));
  else
    Search_All(fortio::Format("(A,I11)", " => Random numbers seeded from the clock with", used));
  return used;
}

// Finds the block by subtracting the counts of the phases before it. With 1000 places, 200
// reflections in phase 1 and 50 in phase 2, phase 2 gets Top = 800 and Bottom = 751. The counts of
// the earlier phases must therefore be final.
Phase_Block Phase_Reflection_Block(int pattern, int phase) {
  Phase_Block b;
  const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  // The default block runs from 1 to 0, so loops over it do nothing.
  if (!a.IREFS.Allocated() || pattern > a.IREFS.Extent(1)) return b;
  const int max_reflt = static_cast<int>(std::min<std::int64_t>(Dims().Dimension_Limits.MaxREFLX, a.IREFS.Extent(0)));
  int before = 0;
  for (int j = 1; j < phase; ++j) before += Integrated_Intensities()(j, pattern).Phase_Reflection_Count;
  b.Count = std::max(Integrated_Intensities()(phase, pattern).Phase_Reflection_Count, 0);
  b.Top = std::max(max_reflt - before, 0);
  b.Bottom = std::max(b.Top - b.Count + 1, 1);
  // Counted again because Bottom stops at 1: with Top = 30 and 50 reflections expected, the block
  // is 1..30 and Count becomes 30.
  b.Count = std::max(b.Top - b.Bottom + 1, 0);
  return b;
}

float Observed_Sum(int pattern, int phase, int first, int last) {
  const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const float rmub = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)].Pp[static_cast<std::size_t>(pattern - 1)].RMu[1];
  double s = 0;
  for (int i = last; i >= first; --i) {
    const float f = a.FOBS(i, pattern);
    // The threshold is the one Score_Range uses for its differences, so both sides of the factor
    // rest on the same test; zero and negative values add nothing to the sum.
    if (f >= rmub * a.SIGM(i, pattern) && f > 0) s += f;
  }
  return static_cast<float>(s);
}

std::string Search_Refusal(int pattern, bool annealing) {
  const Pcr_Model& m = Pcr_Model_State();
  const std::string kind = annealing ? " Simulated annealing" : " Monte Carlo search";
  bool any = false;
  for (int o = 1; o <= std::clamp(m.Head.Nph, 0, NPHT); ++o) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(o - 1)];
    // A phase of a job code the search cannot score is refused whatever its reflections
    // (a profile-matching phase reads no integrated intensities and would be passed over).
    std::string why;
    if (annealing) {
      why = Anneal_Cost_Refusal(pattern, o);
    } else {
      const int a = std::abs(ph.Jbt);
      if (!(ph.Jbt == 0 || a == 1 || a == 5 || a == 10))
        why = " Searches are available for job codes 0, +-1, +-5 and +-10 only: phase refused";
    }
    if (!why.empty())
      return kind + " of phase " + std::to_string(o) + " (Jbt " + std::to_string(ph.Jbt) + "):" + why;
    // Reached only by phases that were not refused, so a refusal of one phase is reported in
    // preference to the message that there is nothing to search.
    any = any || std::abs(ph.Irf[static_cast<std::size_t>(pattern - 1)]) == 4;
  }
  if (!any) return kind + ": no phase has integrated intensities to search (Irf 4)";
  return {};
}

void Stop_On_Search_Refusal(int pattern, bool annealing) {
  const std::string why = Search_Refusal(pattern, annealing);
  if (!why.empty()) Show_Stop_Warning_Box(why, true);
}

int& Search_Cycle_Number() {
  // Returned by reference: callers set and raise it directly, and it keeps its value between
  // phases until one of them does.
  static int n = 0;
  return n;
}

bool Search_Cost_Is_Chi2() { return Restraints_Tail().Tail.Accept_Negative; }

}  // namespace rivano
