#include "refine/rules/claims.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "refine/lsq/base_windows.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"
#include "refine/profile/peak_shapes.h"
#include "refine/rules/objective.h"

namespace rivano {

Swing Find_Swing(const Cycle_Outcome& out, int window, float tolerance) {
  Swing sw;
  const std::size_t n = out.Step_History.size(), w = static_cast<std::size_t>(std::max(window, 3));
  if (n < w || out.Objective_History.size() != n) return sw;
  // The sum no longer falls over the window: its lowest is not below the first beyond the
  // rounding and the tolerance.
  const Cycle_Objective& first = out.Objective_History[n - w];
  double lowest = first.Value;
  for (std::size_t i = n - w; i < n; ++i) lowest = std::min(lowest, out.Objective_History[i].Value);
  if (first.Value - lowest > tolerance * first.Value + 2.0 * first.Rounding) return sw;
  const std::size_t npar = out.Step_History.back().size();
  for (std::size_t k = 0; k < npar; ++k) {
    float sum = 0.0f, size = 0.0f, largest = 0.0f;
    int changes = 0;
    for (std::size_t i = n - w; i < n; ++i) {
      const float v = k < out.Step_History[i].size() ? out.Step_History[i][k] : 0.0f;
      sum += v;
      size += std::abs(v);
      largest = std::max(largest, std::abs(v));
      if (i > n - w && v * out.Step_History[i - 1][k] < 0.0f) ++changes;
    }
    if (largest <= Still_Step || changes < 2 || std::abs(sum) > 0.5f * size) continue;
    sw.Parameters.push_back(static_cast<int>(k) + 1);
    sw.Amplitude.push_back(largest);
  }
  sw.Found = !sw.Parameters.empty();
  return sw;
}

bool Swing_Denies_Convergence(const Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& test) {
  const Swing sw = Find_Swing(out, Swing_Window, m.Chi2_Tolerance);
  if (!sw.Found) return false;
  std::string names;
  float largest = 0.0f;
  for (std::size_t i = 0; i < sw.Parameters.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == sw.Parameters.size() ? " and " : ", ") + Parameter_Name(m, sw.Parameters[i]);
    largest = std::max(largest, sw.Amplitude[i]);
  }
  Say(m, fortio::Format("(A,I4,A,A,A,A,A,I3,A,F6.2,A)", " => Cycle", c, ": ", test, ", but ", names,
                        sw.Parameters.size() == 1 ? " swings around a point over the last" : " swing around a point over the last",
                        Swing_Window, " cycles (by up to", largest,
                        " times the deviation from cycle to cycle): this is a quiet phase of the swing, not convergence"));
  out.Swing_At_Convergence = true;
  return true;
}

namespace {

// The powder patterns computed at the values of their records with the reflections reaching each
// point found again, without derivatives: false when a pass failed (its error is cleared: what
// it could not compute decides nothing).
bool Pass_Found_Again(std::vector<Cycle_Pattern>& patterns, int threads) {
  for (Cycle_Pattern& p : patterns) {
    if (!p.Refined || p.Integrated) continue;
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, threads, 0);
    Peak_Shape_State& ps = Peak_Shapes();
    if (p.Table.Status != 0 || ps.Error) {
      ps.Error = false;
      ps.Error_Message.clear();
      ps.Error_Listing.clear();
      return false;
    }
  }
  return true;
}

}  // namespace

bool Claim_Stands(Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& claim) {
  if (!m.Patterns) return true;
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  const auto pass = [threads](std::vector<Cycle_Pattern>& patterns) { return Pass_Found_Again(patterns, threads); };
  const Cycle_Objective own = Patterns_Objective(*m.Patterns);
  const bool lists = m.Build_Again && m.Build_Again(c);
  // The cycle's pass found the reflections reaching each point itself.
  const bool table_found = m.Ias == 1 || out.Reorder || c <= 1;
  if (!lists && table_found) return true;
  Cycle_Objective again;
  if (lists) {
    if (!pass(*m.Patterns)) return true;
    again = Patterns_Objective(*m.Patterns);
  } else {
    std::vector<Cycle_Pattern> copies = *m.Patterns;
    if (!pass(copies)) return true;
    again = Patterns_Objective(copies);
  }
  const double apart = std::abs(again.Value - own.Value);
  if (!(apart > m.Chi2_Tolerance * own.Value + own.Rounding + again.Rounding)) {
    // The claim stands on the records built anew: the sum it is made at, and the windows the
    // final pass judges the last shifts on, are theirs.
    if (lists) {
      Keep_Base_Windows(*m.Patterns);
      out.Objective = again.Value;
      out.Objective_Rounding = again.Rounding;
    }
    return true;
  }
  const std::string built = lists ? std::string("the reflection lists generated again at these values") +
                                        (table_found ? "" : " and the reflections reaching each point found again")
                                  : fortio::Format("(A,I4,A)", "the reflections reaching each point found again (those of cycle", 1,
                                                   ", Ias 0, the peaks have moved beyond)");
  Say(m, fortio::Format("(A,I4,A,A,A,A,A,G12.5,A,G12.5,A)", " => Cycle", c, ": ", claim, ", but with ", built,
                        " Chi2 over all points is", All_Points_Chi2(again.Value, *m.Patterns, m.npar, m.NPATT), ", not",
                        All_Points_Chi2(own.Value, *m.Patterns, m.npar, m.NPATT),
                        ": they are found again at every cycle from the next on, and the cycles go on"));
  out.Reorder = true;
  out.Has_Best = false;
  return false;
}

void Close_At_Kept_Values(Cycle_Model& m, Cycle_Outcome& out, const Normal_Equations& step, int cycle, int state) {
  Normal_Equations still = step;
  std::fill(still.VX.begin(), still.VX.end(), 0.0f);
  if (m.Write_Cycle_Results) m.Write_Cycle_Results(cycle, state, still);
  out.Final_Report = true;
  out.Last = step;
  out.Shifts_Applied = false;
}

void Note_Back_To_Best(Cycle_Outcome& out, const Normal_Equations& step, int cycle) {
  out.Back_To_Best = true;
  out.Best_Cycle = cycle;
  out.Best_Step = Largest_Shift_In_Deviations(step, out.Best_Parameter);
}

bool End_Stands_At_Minimum(const Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns, float tolerance) {
  int k = 0;
  if (out.Last.npar < 1 || Largest_Shift_In_Deviations(out.Last, k) > Still_Step) return false;
  const Cycle_Objective end = Patterns_Objective(patterns);
  return out.Objective - end.Judged() <= tolerance * end.Value + end.Rounding + out.Objective_Rounding;
}

}  // namespace rivano
