#include "refine/rules/step_judge.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/base_windows.h"
#include "refine/lsq/report_common.h"
#include "refine/lsq/width_edges.h"
#include "refine/rules/claims.h"
#include "refine/rules/empty_column.h"
#include "refine/rules/objective.h"

namespace rivano {

namespace {

// The weighted sums of squares a rise of Chi2 was judged on, for its message: " (weighted sum of
// squares from before to now, rounding r)", the sums with as many digits as show them apart (7
// at the least), where the Chi2 printed to 5 may read the same.
std::string Sums_Of_A_Rise(double before, double now, double rounding) {
  std::string a, b;
  for (int digits = 7; digits <= 15; ++digits) {
    const std::string g = fortio::Format("(A,I0,A,I0,A)", "(G", digits + 7, ".", digits, ")");
    a = fortio::Format(g, before);
    b = fortio::Format(g, now);
    if (a != b) break;
  }
  return fortio::Format("(A,A,A,A,A,G9.2,A)", " (weighted sum of squares from ", a, " to ", b, ", rounding", rounding, ")");
}

// What a step did to the sum, for the lines that judge it: "Chi2 rose from a to b over all points
// (the sums) with the shifts of cycle c". A sum that is no number rose by no figure, and a Chi2
// beyond single precision from a finite sum is told by the sums: each is said as what it is.
std::string Rise_With_The_Shifts(const std::string& from, const std::string& to, double before, double compared,
                                 double rounding, float compared_chi2, int cycle) {
  if (!std::isfinite(compared))
    return fortio::Format("(A,I4,A,A,A)", "the sum of squares over all points is not a finite number with the shifts of cycle",
                          cycle, " (Chi2 over all points before them", from, ")");
  if (!std::isfinite(compared_chi2))
    return fortio::Format("(A,A,A,A,A,I4)", "Chi2 over all points rose from", from, " beyond what a single-precision figure holds",
                          Sums_Of_A_Rise(before, compared, rounding), " with the shifts of cycle", cycle);
  return fortio::Format("(A,A,A,A,A,A,A,I4)", "Chi2 rose from", from, " to", to, " over all points",
                        Sums_Of_A_Rise(before, compared, rounding), " with the shifts of cycle", cycle);
}

// The Chi2 over all points at the shortest retry of a step, for the line that undoes it.
std::string At_The_Shortest(double sum, float chi2) {
  if (!std::isfinite(sum)) return "the sum of squares over all points not a finite number at the shortest";
  if (!std::isfinite(chi2)) return fortio::Format("(A,G15.7,A)", "a weighted sum of squares of", sum, " over all points at the shortest");
  return fortio::Format("(G12.5,A)", chi2, " over all points at the shortest");
}

// Holds parameter k (1..npar) from cycle `since` on: the step of cycle since - 1 failed at
// every length tried, shift being its shift of k in deviations and rise the weighted sum's rise
// at the shortest retry (factor times the whole step). False when k was held already.
bool Hold_From(Cycle_Outcome& out, Step_Control& s, int k, int since, float shift, float factor, double rise) {
  if (k < 1 || static_cast<std::size_t>(k) > s.hold.size() || s.hold[static_cast<std::size_t>(k - 1)]) return false;
  s.hold[static_cast<std::size_t>(k - 1)] = 1;
  out.Held_List.push_back({k, since, since - 1, shift, factor, rise});
  return true;
}

// The cycle c computed where the previous step's shortest retry (factor times the step) raised
// the weighted sum beyond a kink (a minimum where a derivative vanishes, a model far from linear
// over the shortest step): the run goes back to the values before that step, since cycles that
// went on from the shortest step would go on from a state far above them. From there this cycle
// is computed again with the parameter whose shift was the largest (in deviations) held, so that
// the others go on. Where that step moves no value by a tenth of its deviation, or every
// parameter would be held, the run ends at those values: converged where no parameter is held,
// with the parameters held named otherwise. chi2 and objective become those of the values gone
// back to; rose stays set when the run ends.
Step_Verdict Go_Back_Before_The_Step(Cycle_Model& m, Cycle_Outcome& out, Step_Control& s, int c, int npar,
                                     const std::function<bool(int)>& profile_pass, float factor, float& chi2,
                                     Cycle_Objective& objective, bool& rose, bool before_kept = false) {
  const double rise = Compared_Sum(objective, s.objective_before) - s.objective_before.Value;
  // The first step from values kept over a rise: the run goes back to the values before the step
  // kept, where they are the best it had (that step crossed no kink either).
  const bool to_best = before_kept && c == s.kept_from + 2 && out.Has_Best && m.Restore_Best_Values &&
                       out.Lowest_Cycle == s.kept_from;
  const Normal_Equations& from_step = to_best ? out.Lowest_Solution : s.applied;
  const int from_cycle = to_best ? out.Lowest_Cycle : c - 1;
  if (to_best) {
    Say(m, fortio::Format("(A,I4,A,A,A,I4,A,I4,A,G12.5,A)", " => Cycle", c, ": no shorter step lowered Chi2 (",
                          At_The_Shortest(Compared_Sum(objective, s.objective_before),
                                          All_Points_Chi2(Compared_Sum(objective, s.objective_before), *m.Patterns, npar, m.NPATT)),
                          "): the shifts of cycle", c - 1,
                          " are undone with the step kept before them: the run goes back to the values of cycle", from_cycle,
                          " (Chi2", All_Points_Chi2(out.Lowest.Value, *m.Patterns, npar, m.NPATT), ")"));
    m.Restore_Best_Values();
    if (m.Patterns) Restore_Base_Tables(*m.Patterns);
    // The step kept over a rise is undone as well: none stands now, and the next step from these
    // values may cross a kink of its own.
    s.kept_over_rise = false;
  } else {
    Say(m, fortio::Format("(A,I4,A,A,A,I4,A,G12.5,A)", " => Cycle", c, ": no shorter step lowered Chi2 (",
                          At_The_Shortest(Compared_Sum(objective, s.objective_before),
                                          All_Points_Chi2(Compared_Sum(objective, s.objective_before), *m.Patterns, npar, m.NPATT)),
                          "): the shifts of cycle", c - 1,
                          " are undone: the run goes back to the values before them (Chi2",
                          All_Points_Chi2(s.objective_before.Value, *m.Patterns, npar, m.NPATT), ")"));
    m.Restore_Values();
    if (m.Patterns) Restore_Base_Tables(*m.Patterns);
    if (m.Restore_Intensities) m.Restore_Intensities();
    if (m.List_Kept_Values) m.List_Kept_Values(c - 1, 0.0f);
  }
  // This cycle computed once more at those values, for the closing report and the end of the
  // run; its solution is that of cycle from_cycle, with the deviations of those values.
  if (m.Prepare) m.Prepare(c);
  if (!profile_pass(c)) return Step_Verdict::Pass_Failed;
  Note_Back_To_Best(out, from_step, from_cycle);
  // Where that step moves no value by a tenth of its deviation (and the free intensities
  // formed again at those values are their optimum), what stops the retries is the rounding
  // of the sum: the values stand at the minimum (of the values not held).
  // A sum that is no number at the shortest retry shows no rounding: the retries stopped on it,
  // and nothing is known of the minimum there.
  bool still = out.Best_Step <= Still_Step && std::isfinite(rise);
  if (still && m.Free_Intensity_Optimum) {
    const Cycle_Model::Free_Intensity_Check check = m.Free_Intensity_Optimum();
    still = !check.Solved || (check.Optimal && check.Gain <= m.Chi2_Tolerance);
  }
  // A claim that the values stand at a minimum is made only where what the run built from its
  // start values, built again from these, gives this cycle's sum: otherwise the cycles go on from
  // them, with this cycle computed again on what was built anew.
  if (still && !Claim_Stands(m, out, c,
                             fortio::Format("(A,I4,A,F5.2,A)", "the step from the values of cycle", from_cycle,
                                            " moves no value by more than", out.Best_Step, " times its deviation"))) {
    if (m.Prepare) m.Prepare(c);
    if (!profile_pass(c)) return Step_Verdict::Pass_Failed;
    // This cycle's solution is the first on the lists built anew: the next cycle judges its step.
    out.Lists_Built_Anew = false;
    out.Back_To_Best = false;
    rose = false;
    chi2 = Global_Chi2(m, out, c, 0);
    objective = Patterns_Objective(*m.Patterns);
    return Step_Verdict::Go_On;
  }
  const bool held_before = !out.Held_List.empty();
  // Otherwise the parameter whose shift was the largest is held too, and the cycles go on
  // unless every parameter is held.
  if (!still) Hold_From(out, s, out.Best_Parameter, c, out.Best_Step, factor, rise);
  const bool all_held = std::count(s.hold.begin(), s.hold.end(), 1) >= npar;
  if (!still && !all_held && out.Best_Parameter >= 1) {
    s.failed_step = from_step;
    s.failed_cycle = from_cycle;
    out.Back_To_Best = false;
    rose = false;
    Say(m, fortio::Format("(A,I4,A,A,A,I3,A,I3,A)", " => Cycle", c, ": computed again from those values with ",
                          Parameter_Name(m, out.Best_Parameter), " held (its step raised Chi2 at every length tried;",
                          static_cast<int>(out.Held_List.size()), " of", npar, " parameters held)"));
    chi2 = Global_Chi2(m, out, c, 0);
    objective = Patterns_Objective(*m.Patterns);
    return Step_Verdict::Go_On;
  }
  // The run ends at these values. They have converged where they stand at the minimum and no
  // parameter is held; a held parameter has not converged, nor have values whose last cycles
  // swing around a point (this step is a quiet phase of the swing).
  const bool swinging = still && !held_before &&
                        Swing_Denies_Convergence(m, out, c,
                                                 fortio::Format("(A,I4,A,F5.2,A)", "the step from the values of cycle", from_cycle,
                                                                " moves no value by more than", out.Best_Step,
                                                                " times its deviation"));
  const bool converged = still && !held_before && !swinging;
  out.Held = !out.Held_List.empty();
  const int state = converged ? Converged_Report : Kept_Values_Report;
  out.Chi2_Current = Global_Chi2(m, out, c, state);
  objective = Patterns_Objective(*m.Patterns);
  out.Objective = objective.Value;
  out.Objective_Rounding = objective.Rounding;
  if (converged) {
    Say(m, fortio::Format("(A,I4,A,I4,A,F5.2,A)", " => Cycle", c, ": the values of cycle", from_cycle,
                          " stand at the minimum to the rounding of Chi2 (the step from them moves no value by more than",
                          out.Best_Step, " times its deviation)"));
    out.Converged = true;
    out.Cycle_No = m.NCY;
  } else if (swinging) {
    // Said by Swing_Denies_Convergence; the end of the run names the swing.
  } else if (still) {
    out.Held_Settled = true;
    Say(m, fortio::Format("(A,I4,A,I4,A,I3,A,I3,A,F5.2,A)", " => Cycle", c, ": the values of cycle", from_cycle,
                          " stand at the minimum of those not held (", static_cast<int>(out.Held_List.size()), " of", npar,
                          " parameters held; the step from them moves no value by more than", out.Best_Step,
                          " times its deviation): the cycles end without convergence"));
  } else {
    Say(m, fortio::Format("(A,I4,A,I4,A)", " => Cycle", c, ": every one of the", npar,
                          " parameters has been held: the cycles end without convergence"));
  }
  Close_At_Kept_Values(m, out, from_step, c, state);
  if (converged && m.At_Convergence) m.At_Convergence(c);
  return Step_Verdict::End_Cycles;
}

}  // namespace

void Close_On_Final_Pass(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                         const Normal_Equations& step, int cycle, int state) {
  if (m.Chi2) *m.Chi2 = Patterns_Chi2(patterns, m.npar, m.NPATT);
  if (m.Pattern_Agreement)
    for (const Cycle_Pattern& p : patterns)
      if (p.Refined && !p.Integrated) m.Pattern_Agreement(p, cycle, state);
  // The solution may be the outcome's own last one, which the closing report replaces.
  const Normal_Equations kept = step;
  Close_At_Kept_Values(m, out, kept, cycle, state);
}

bool Release_Holds_After_Lift(Cycle_Outcome& out, Step_Control& s, int c) {
  if (out.Widths_Raised_At != c || out.Held_List.empty()) return false;
  std::fill(s.hold.begin(), s.hold.end(), 0);
  s.step_held = false;
  out.Held_List.clear();
  out.Held = false;
  return true;
}

bool Step_Took_A_Scale_To_Its_Floor(const Cycle_Model& m, const Step_Control& s) {
  const std::string floors = Scales_At_Their_Floor(m);
  return !floors.empty() && floors != s.floors_before;
}

Step_Verdict Judge_Previous_Step(Cycle_Model& m, Cycle_Outcome& out, Step_Control& s, int c, int npar,
                                 std::vector<float>& prev_shift, const std::function<bool(int)>& profile_pass,
                                 float& chi2, Cycle_Objective& objective, bool& rose,
                                 const std::function<bool()>& floored) {
  float factor = 1.0f;
  bool to_floor = floored();
  for (int retry = 1; retry <= m.Max_Retries && (to_floor || Objective_Rose(objective, s.objective_before)); ++retry) {
    factor *= 0.5f;
    const auto [from, to] =
        Compared_Chi2_Texts(All_Points_Chi2(s.objective_before.Value, *m.Patterns, npar, m.NPATT),
                            All_Points_Chi2(Compared_Sum(objective, s.objective_before), *m.Patterns, npar, m.NPATT));
    // A sum that is no number rose by no figure: it is said as what it is.
    const double compared = Compared_Sum(objective, s.objective_before);
    const std::string why =
        to_floor ? fortio::Format("(A,I4,A,A,A)", ": the shifts of cycle", c - 1, " took ", Scales_At_Their_Floor(m),
                                  " to its floor of 1.0E-10, where the phase gives no intensity")
                 : ": " + Rise_With_The_Shifts(from, to, s.objective_before.Value, compared,
                                               objective.Rounding + s.objective_before.Rounding,
                                               All_Points_Chi2(compared, *m.Patterns, npar, m.NPATT), c - 1);
    Say(m, fortio::Format("(A,I4,A,A,F9.6,A,I2,A,I2,A)", " => Cycle", c, why, ": they are undone and applied times", factor,
                          " (retry", retry, " of", m.Max_Retries, ")"));
    m.Restore_Values();
    if (m.Patterns) Restore_Base_Tables(*m.Patterns);
    Normal_Equations scaled = s.applied;
    for (float& v : scaled.VX) v *= factor;
    m.Apply_Shifts(c - 1, scaled);
    ++out.Retries;
    if (m.Prepare) m.Prepare(c);
    if (!profile_pass(c)) return Step_Verdict::Pass_Failed;
    chi2 = Global_Chi2(m, out, c, 0);
    objective = Patterns_Objective(*m.Patterns);
    to_floor = floored();
  }
  // No part of the step tried keeps the scale above its floor: the cycles stop on it.
  if (to_floor) return Step_Verdict::Scale_Floored;
  // The shifts accepted are now those of the smaller step.
  for (int k = 0; k < npar; ++k)
    prev_shift[static_cast<std::size_t>(k)] = s.applied.VX[static_cast<std::size_t>(k)] * factor;
  rose = Objective_Rose(objective, s.objective_before);
  // The rise of the sum that found the step raising it (the pass's own where it ran away, the one
  // on the base's windows otherwise): a fall of the other is no small rise.
  const double rise = Compared_Sum(objective, s.objective_before) - s.objective_before.Value;
  // A kink of the sum is crossed by one step: a step that raises the sum at every length as well,
  // with no step that lowered it since one was kept so, shows a sum rising along the steps from
  // the values reached, and keeping it would walk the run uphill cycle after cycle.
  if (!rose) s.kept_over_rise = false;
  const bool again = rose && s.kept_over_rise;
  if (again && rise <= m.Kink_Rise * s.objective_before.Value)
    Say(m, fortio::Format("(A,I4,A,I4,A)", " => Cycle", c, ": the step of cycle", c - 1,
                          " raised Chi2 at every length tried, as a step kept before it did, with no fall between: the sum"
                          " rises along the steps, no kink is crossed, and it is not kept"));
  if (rose && !again && rise <= m.Kink_Rise * s.objective_before.Value) {
    s.kept_over_rise = true;
    s.kept_from = c - 1;
    Say(m, fortio::Format("(A,I4,A,G12.5,A,G9.2,A)", " => Cycle", c, ": no shorter step lowered Chi2 (",
                          All_Points_Chi2(Compared_Sum(objective, s.objective_before), *m.Patterns, npar, m.NPATT),
                          " over all points at the shortest): that step, which raises the weighted sum of squares by",
                          rise / std::max(s.objective_before.Value, 1.0e-30), " of itself, is kept and the cycles go on from it"));
    if (m.List_Kept_Values) m.List_Kept_Values(c - 1, factor);
    out.Failed_At_Every_Length.push_back(c - 1);
    return Step_Verdict::Go_On;
  }
  if (rose) out.Failed_At_Every_Length.push_back(c - 1);
  if (rose) return Go_Back_Before_The_Step(m, out, s, c, npar, profile_pass, factor, chi2, objective, rose, again);
  if (m.List_Kept_Values) m.List_Kept_Values(c - 1, factor);
  return Step_Verdict::Go_On;
}

Dum2_Verdict Judge_Chi2_Fall(const Cycle_Objective& now, const std::optional<Cycle_Objective>& before) {
  if (!before) return Dum2_Verdict::Fell;
  if (Objective_Rose(now, *before)) return Dum2_Verdict::Rose;
  return before->Value - now.Judged() > now.Rounding + before->Rounding ? Dum2_Verdict::Fell : Dum2_Verdict::Level;
}

void End_Where_Chi2_Stopped_Falling(Cycle_Model& m, Cycle_Outcome& out, const Normal_Equations& ne, int c,
                                    const Cycle_Objective& objective) {
  int k = 0, kd = 0;
  const float in_eps = Largest_Shift_In_Eps(ne, m.Eps, k);
  const float in_deviations = Largest_Shift_In_Deviations(ne, kd);
  Say(m, fortio::Format("(A,I4,A)", " => Cycle", c,
                        ": Chi2 did not decrease beyond its rounding (Dum 2): the cycles end at the values of this cycle"));
  const bool settled = (in_eps <= 1.0f || in_deviations <= Still_Step) && out.Held_List.empty();
  const bool swinging = settled && Swing_Denies_Convergence(m, out, c, "Chi2 stopped decreasing with the shifts settled");
  const bool converged = settled && !swinging;
  const int state = converged ? Converged_Report : Kept_Values_Report;
  out.Chi2_Current = Global_Chi2(m, out, c, state);
  out.Objective = objective.Value;
  out.Objective_Rounding = objective.Rounding;
  out.Held = !out.Held_List.empty();
  if (converged) {
    out.Converged = true;
    out.Cycle_No = m.NCY;
  } else if (!out.Held && !swinging) {
    out.Level_Unsettled = fortio::Format("(A,I4,A,A,A,F10.2,A)", " => WARNING: Chi2 stopped decreasing at cycle", c,
                                         " (Dum 2) before the shifts settled: the run ends there without convergence (the shift of ",
                                         Parameter_Name(m, k), " was", in_eps, " times eps times its deviation)");
  }
  Close_At_Kept_Values(m, out, ne, c, state);
  if (converged && m.At_Convergence) m.At_Convergence(c);
}

bool End_At_Lowest_Values(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                          const std::function<void()>& final_pass, bool any_lower) {
  if (!out.Has_Best || !m.Restore_Best_Values || out.Converged) return false;
  if (m.At_Best_Values && m.At_Best_Values()) return false;
  // The sums compared are those of two passes alike: the final pass of the values reached, and
  // one of the best values (which a cycle computed on the reflections reaching each point, and
  // the windows, of its own time; the final pass finds them again). Without the exchange of the
  // values, the best values' own sum stands for theirs.
  const Cycle_Objective reached = Patterns_Objective(patterns);
  const Cycle_Objective end{reached.Value, reached.Rounding};
  Cycle_Objective best = out.Lowest;
  if (m.Swap_Best_Values) {
    m.Swap_Best_Values();
    final_pass();
    best = Patterns_Objective(patterns);
    best.On_Base = false;
  }
  const bool lower = any_lower ? !std::isfinite(end.Value) || best.Value < end.Value : Objective_Rose(end, best);
  if (!lower) {
    if (m.Swap_Best_Values) {
      m.Swap_Best_Values();
      final_pass();
    }
    return false;
  }
  const std::string line = fortio::Format(
      "(A,I4,A,G12.5,A,G14.7,A,G14.7,A)", " => The run ends at the values of cycle", out.Lowest_Cycle,
      ", the best it had (Chi2 over all points", All_Points_Chi2(best.Value, patterns, m.npar, m.NPATT),
      "): the values it reached gave a weighted sum of squares of", end.Value, " against", best.Value, "");
  if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
  Write_Screen_Line(line);
  if (!(m.Swap_Best_Values)) {
    m.Restore_Best_Values();
    final_pass();
  }
  Close_On_Final_Pass(m, out, patterns, out.Lowest_Solution, out.Cycles_Run, Kept_Values_Report);
  out.Objective = best.Value;
  out.Objective_Rounding = best.Rounding;
  out.Back_To_Best = false;
  // The parameters held after that cycle are free in its values.
  std::erase_if(out.Held_List, [&out](const Cycle_Outcome::Held_Parameter& h) { return h.Since > out.Lowest_Cycle; });
  out.Held = !out.Held_List.empty();
  return true;
}

std::pair<std::string, std::string> Compared_Chi2_Texts(float a, float b) {
  std::string x, y;
  for (int d = 5; d <= 9; ++d) {
    const std::string f = "(G" + std::to_string(d + 8) + "." + std::to_string(d) + ")";
    x = " " + ftext::Trimmed_Both(fortio::Format(f, a));
    y = " " + ftext::Trimmed_Both(fortio::Format(f, b));
    if (x != y) break;
  }
  // A figure that is no number is said so.
  if (!std::isfinite(a)) x = " not a finite number";
  if (!std::isfinite(b)) y = " not a finite number";
  return {x, y};
}

int End_At_The_Centre_Of_The_Swing(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                                   const std::function<void()>& final_pass) {
  if (out.Last.npar < 1 || !m.Restore_Values || !m.Apply_Shifts) return 0;
  const Cycle_Objective whole = Patterns_Objective(patterns);
  const int cycle = out.Cycles_Run;
  Normal_Equations half = out.Last;
  for (float& v : half.VX) v *= 0.5f;
  m.Restore_Values();
  m.Apply_Shifts(cycle, half);
  final_pass();
  const Cycle_Objective centre = Patterns_Objective(patterns);
  if (!(centre.Value < whole.Value)) {
    m.Restore_Values();
    m.Apply_Shifts(cycle, out.Last);
    final_pass();
    return 0;
  }
  const auto [at_centre, at_whole] = Compared_Chi2_Texts(All_Points_Chi2(centre.Value, patterns, m.npar, m.NPATT),
                                                          All_Points_Chi2(whole.Value, patterns, m.npar, m.NPATT));
  const std::string line = fortio::Format(
      "(A,I4,A,A,A,A,A)", " => The final values: the parameters swing around a point, half way along the step of cycle",
      cycle, ", which fits better than the whole step (Chi2 over all points", at_centre, " against", at_whole, "): the run ends there");
  if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
  Write_Screen_Line(line);
  if (m.List_Kept_Values) m.List_Kept_Values(cycle, 0.5f);
  Close_On_Final_Pass(m, out, patterns, out.Last, cycle, Kept_Values_Report);
  out.At_Swing_Centre = true;
  return 1;
}

int Judge_Last_Step(Cycle_Model& m, Cycle_Outcome& out, const std::vector<Cycle_Pattern>& patterns,
                    const std::function<void()>& final_pass, bool swinging, bool converged) {
  const Normal_Equations& applied = converged ? out.Converged_Step : out.Last;
  const Cycle_Objective last{out.Objective, out.Objective_Rounding};
  const int cycle = out.Cycles_Run;
  Cycle_Objective now = Patterns_Objective(patterns);
  // The converged values were claimed at the sum of reflections reaching each point as a rerun
  // of them finds those (the claim found them again where they were kept): the values written
  // are judged on the ones a rerun of them finds, the final pass's own, so that a rerun starts
  // where the claim ended (a step within Eps times the deviations can move windows across
  // points whose tails then count).
  if (converged) now.On_Base = false;
  if (!Objective_Rose(now, last)) return swinging && !converged ? End_At_The_Centre_Of_The_Swing(m, out, patterns, final_pass) : 0;
  int retries = 0;
  float factor = 1.0f;
  auto say = [&m](const std::string& line) {
    if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
    Write_Screen_Line(line);
  };
  for (int retry = 1; !converged && retry <= m.Max_Retries && Objective_Rose(now, last); ++retry) {
    factor *= 0.5f;
    const auto [from, to] = Compared_Chi2_Texts(All_Points_Chi2(last.Value, patterns, m.npar, m.NPATT),
                                                All_Points_Chi2(Compared_Sum(now, last), patterns, m.npar, m.NPATT));
    const double compared = Compared_Sum(now, last);
    say(fortio::Format("(A,A,A,F9.6,A,I2,A,I2,A)", " => The final values: ",
                       Rise_With_The_Shifts(from, to, last.Value, compared, now.Rounding + last.Rounding,
                                            All_Points_Chi2(compared, patterns, m.npar, m.NPATT), cycle),
                       ": they are undone and applied times", factor, " (retry", retry, " of", m.Max_Retries, ")"));
    m.Restore_Values();
    Normal_Equations scaled = applied;
    for (float& v : scaled.VX) v *= factor;
    m.Apply_Shifts(cycle, scaled);
    ++retries;
    final_pass();
    now = Patterns_Objective(patterns);
  }
  const bool back = Objective_Rose(now, last);
  if (converged) {
    // The values of the converged cycle, or a part of its step that does not raise the sum: the
    // convergence's report gives them, with the profile of the final pass.
    if (back) {
      const auto [from, to] = Compared_Chi2_Texts(All_Points_Chi2(last.Value, patterns, m.npar, m.NPATT),
                                                  All_Points_Chi2(Compared_Sum(now, last), patterns, m.npar, m.NPATT));
      const double compared = Compared_Sum(now, last);
      say(fortio::Format("(A,A,A,A,A)", " => The final values: ",
                         Rise_With_The_Shifts(from, to, last.Value, compared, now.Rounding + last.Rounding,
                                              All_Points_Chi2(compared, patterns, m.npar, m.NPATT), cycle),
                         ", which met the test of convergence: they are undone, and the run ends at the values that met it (Chi2",
                         from, ")"));
      m.Restore_Values();
      if (m.Restore_Intensities) m.Restore_Intensities();
      final_pass();
    }
    if (m.List_Kept_Values) m.List_Kept_Values(cycle, back ? 0.0f : factor);
    Close_On_Final_Pass(m, out, patterns, out.Last, cycle, Converged_Report);
    return retries;
  }
  if (back) {
    say(fortio::Format("(A,A,A,I4,A,G12.5,A)", " => The final values: no shorter step lowered Chi2 (",
                       At_The_Shortest(Compared_Sum(now, last), All_Points_Chi2(Compared_Sum(now, last), patterns, m.npar, m.NPATT)),
                       "): the shifts of cycle", cycle,
                       " are undone and the run ends at the values before them, the best it had (Chi2",
                       All_Points_Chi2(last.Value, patterns, m.npar, m.NPATT), ")"));
    m.Restore_Values();
    if (m.Restore_Intensities) m.Restore_Intensities();
    final_pass();
  }
  if (m.List_Kept_Values) m.List_Kept_Values(cycle, back ? 0.0f : factor);
  // Back at values whose step moves none of them by a tenth of its deviation: the rounding
  // of the sum stopped the retries, and the values stand at the minimum (as in a cycle).
  const Normal_Equations step = out.Last;
  bool still = false;
  if (back) {
    Note_Back_To_Best(out, step, cycle);
    // A parameter held has not converged, nor have values that swing around a point (the
    // step from them is a quiet phase of the swing). A sum that is no number at the shortest
    // retry shows no rounding: nothing is known of the minimum there.
    const bool finite = std::isfinite(Compared_Sum(now, last));
    still = finite && out.Best_Step <= Still_Step && out.Held_List.empty() && !swinging;
    if (!finite && out.Best_Step <= Still_Step) {
      out.Back_To_Best = false;
      if (out.Not_A_Minimum.empty())
        out.Not_A_Minimum = "the step of its last cycle made the weighted sum of squares not finite at every length tried"
                            " (the profile overflowed): start the values nearer those of the data";
    }
    // As a claim of the cycles: the lists built again at these values are the ones the cycles
    // ran on (a list that changed is another problem, whose minimum no cycle has sought), and
    // the final pass, which finds the reflections reaching each point again, gives the sum of
    // the cycle.
    const bool other_list = still && m.Build_Again && m.Build_Again(0);
    if (other_list) final_pass();
    now = Patterns_Objective(patterns);
    if (still && (other_list || std::abs(now.Value - last.Value) > m.Chi2_Tolerance * last.Value + now.Rounding + last.Rounding)) {
      still = false;
      const std::string built = other_list ? "the reflection lists generated again at them are others (above), on which"
                                           : "with the reflection lists and the reflections reaching each point built again at them";
      say(fortio::Format("(A,I4,A,A,A,G12.5,A,G12.5,A)", " => The values of cycle", cycle, " do not stand at a minimum: ", built,
                         " Chi2 over all points is", All_Points_Chi2(now.Value, patterns, m.npar, m.NPATT), ", not",
                         All_Points_Chi2(last.Value, patterns, m.npar, m.NPATT), ""));
      out.Back_To_Best = false;
      out.Not_A_Minimum = fortio::Format("(A,A,G12.5,A,G12.5,A)",
                                         other_list ? "the reflection lists generated again at the values it ends with are others,"
                                                      " on which"
                                                    : "with the reflection lists and the reflections reaching each point built"
                                                      " again at the values it ends with",
                                         " Chi2 over all points is", All_Points_Chi2(now.Value, patterns, m.npar, m.NPATT),
                                         ", not", All_Points_Chi2(last.Value, patterns, m.npar, m.NPATT), "");
    }
    // Peaks missing from the fit, their widths clamped with every term refined: no minimum.
    if (still && out.Widthless > 0 && Widthless_Of_Refined_Terms(patterns) > 0) {
      still = false;
      out.Back_To_Best = false;
    }
    // Or narrower than one step of their pattern.
    if (still) {
      const std::string narrow = Narrow_Peaks_Text(patterns);
      if (!narrow.empty()) {
        still = false;
        out.Back_To_Best = false;
        out.Refused_For_Narrow_Peaks = true;
        if (out.Not_A_Minimum.empty())
          out.Not_A_Minimum = narrow + " at the values it ends with, their peaks missing from the fit: start U, V, W nearer the"
                                       " widths of the data";
      }
    }
    // The last cycle's claim found the reflection list changed (or raised the widths): no cycle
    // has sought the minimum of what it built anew, and none is claimed.
    if (still && out.Lists_Built_Anew) {
      still = false;
      out.Back_To_Best = false;
      out.Not_A_Minimum = End_Before_A_Cycle_On_What_Was_Built(out);
    }
    if (still) {
      say(fortio::Format("(A,I4,A,F5.2,A)", " => The values of cycle", cycle,
                         " stand at the minimum to the rounding of Chi2 (the step from them moves no value by more than", out.Best_Step,
                         " times its deviation)"));
      out.Converged = true;
    }
  }
  // The report of the last cycle showed the whole step: the closing report gives the values
  // kept, with the profile of the final pass.
  const int state = still ? Converged_Report : Kept_Values_Report;
  Close_On_Final_Pass(m, out, patterns, step, cycle, state);
  return retries;
}

void End_Where_The_Step_Failed(Cycle_Outcome& out) {
  const std::vector<int>& failed = out.Failed_At_Every_Length;
  if (std::find(failed.begin(), failed.end(), out.Lowest_Cycle) == failed.end()) return;
  Note_Back_To_Best(out, out.Lowest_Solution, out.Lowest_Cycle);
}

}  // namespace rivano
