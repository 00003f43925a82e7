#include "refine/rules/claims.h"

#include <algorithm>
#include <cmath>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/pattern_cycle.h"
#include "refine/lsq/width_edges.h"
#include "refine/profile/contributing_reflections.h"
#include "refine/profile/peak_shapes.h"
#include "refine/rules/bounds.h"
#include "refine/rules/objective.h"
#include "refine/rules/step_judge.h"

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

// The points of the powder patterns at which the reflections reaching them differ between two
// passes of the same records (their windows moved across a point): how many of their first
// ranges reach each point, the order of the reflections aside.
int Points_With_Other_Windows(const std::vector<Cycle_Pattern>& a, const std::vector<Cycle_Pattern>& b) {
  int points = 0;
  for (std::size_t n = 0; n < a.size() && n < b.size(); ++n) {
    const Contribution_Table &s = a[n].Table, &t = b[n].Table;
    if (!a[n].Refined || a[n].Integrated) continue;
    if (s.First.size() != t.First.size() || s.Last.size() != s.First.size() || t.Last.size() != t.First.size()) {
      points += static_cast<int>(std::max(s.First.size(), t.First.size()));
      continue;
    }
    for (std::size_t i = 0; i < s.First.size(); ++i) {
      const int ns = s.Has(static_cast<int>(i)) ? s.Last[i] - s.First[i] + 1 : 0;
      const int nt = t.Has(static_cast<int>(i)) ? t.Last[i] - t.First[i] + 1 : 0;
      points += ns != nt;
    }
  }
  return points;
}

}  // namespace

bool Lists_Built_Again(Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& what) {
  if (!m.Patterns || !m.Build_Again) return false;
  const Cycle_Objective own = Patterns_Objective(*m.Patterns);
  if (!m.Build_Again(c)) return false;
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  // The records built anew get the profile of these values, as a cycle's would.
  const bool computed = Pass_Found_Again(*m.Patterns, threads);
  std::string on_it;
  out.Lists_Built_Anew = true;
  out.Built_Anew = computed ? Patterns_Objective(*m.Patterns) : own;
  // The steps so far were those of the old problem: a swing, or shifts that fall cycle after
  // cycle, are judged on the new one alone.
  out.Step_History.clear();
  out.Objective_History.clear();
  if (computed) {
    const auto [now, before] = Compared_Chi2_Texts(All_Points_Chi2(out.Built_Anew.Value, *m.Patterns, m.npar, m.NPATT),
                                                   All_Points_Chi2(own.Value, *m.Patterns, m.npar, m.NPATT));
    on_it = " (Chi2 over all points on it" + now + ", on the old one" + before + ")";
  }
  Say(m, fortio::Format("(A,I4,A,A,A,A,A)", " => Cycle", c, ": ", what,
                        " the reflection list generated again at these values is another", on_it,
                        ": the cycles go on with it, and a claim waits for a cycle on an unchanged list"));
  out.Reorder = true;
  out.Has_Best = false;
  return true;
}

bool Claim_Stands(Cycle_Model& m, Cycle_Outcome& out, int c, const std::string& claim) {
  if (!m.Patterns) return true;
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  const auto pass = [threads](std::vector<Cycle_Pattern>& patterns) { return Pass_Found_Again(patterns, threads); };
  const Cycle_Objective own = Patterns_Objective(*m.Patterns);
  // The lists were built anew since the solution of this cycle: no claim is made of it.
  if (out.Lists_Built_Anew) return false;
  // Reflections with no width at all have their peaks missing from the profile, and their widths'
  // terms get no derivative from them: the values settled so stand where no step can bring
  // those peaks back. Once in a run the constant terms of their squares are raised, where a
  // moderate rise gives each a width again (Widthless_Lift), and the cycles go on from there,
  // with every peak in the fit; a claim at values where that cannot be done, or after it was,
  // stands as the cycles found it.
  // Peaks narrower than a step of their pattern, their squares at the edge without crossing it,
  // are as good as missing: their widths are raised so as well.
  const std::string narrow = out.Widthless > 0 || out.Widths_Raised_At != 0 ? std::string() : Narrow_Peaks_Text(*m.Patterns);
  if ((out.Widthless > 0 || !narrow.empty()) && out.Widths_Raised_At == 0 && m.Raise_Widths) {
    const std::vector<float> lift = m.Raise_Widths(c, out.Last, !narrow.empty());
    if (!lift.empty()) {
      out.Widths_Raised_At = c;
      std::string raised;
      for (std::size_t k = 0; k < lift.size(); ++k)
        if (lift[k] != 0.0f) raised += (raised.empty() ? "" : ", ") + Parameter_Name(m, static_cast<int>(k) + 1);
      if (narrow.empty())
        Say(m, fortio::Format("(A,I4,A,A,A,I6,A,A,A)", " => Cycle", c, ": ", claim, ", but", out.Widthless,
                              " reflection(s) have no width (the square of their Gaussian FWHM below 0, nothing else widening"
                              " them), their peaks missing from the fit: ",
                              raised, " raised until every reflection has a width, and the cycles go on"));
      else
        Say(m, fortio::Format("(A,I4,A,A,A,A,A,A,A)", " => Cycle", c, ": ", claim, ", but ", narrow,
                              ", their peaks missing from the fit: ", raised,
                              " raised until every reflection is wider than a step, and the cycles go on"));
      // A new start: the next cycle is judged against the sum at the raised widths, and the
      // steps before them were those of another problem.
      out.Reorder = true;
      out.Lists_Built_Anew = true;
      out.Built_Anew = pass(*m.Patterns) ? Patterns_Objective(*m.Patterns) : own;
      out.Step_History.clear();
      out.Objective_History.clear();
      out.Has_Best = false;
      return false;
    }
  }
  // Reflections still with no width whose squares owe their clamp to no fixed value: the values
  // stand where the equations see none of those peaks, no minimum of the data. Asked last, once
  // neither the list nor the reflections reaching each point have changed the problem at these
  // values: a claim refused here leaves the values as they are.
  const auto stands_with_every_width = [&m, &out, c, &claim]() {
    const int owed = out.Widthless > 0 ? Widthless_Of_Refined_Terms(*m.Patterns) : 0;
    if (owed > 0) {
      if (out.Not_A_Minimum.empty())
        Say(m, fortio::Format("(A,I4,A,A,A,I6,A)", " => Cycle", c, ": ", claim, ", but", owed,
                              " reflection(s) have no width (the square of their Gaussian FWHM below 0, nothing else"
                              " widening them, every term of it refined), their peaks missing from the fit: these values"
                              " stand at no minimum of the data, and no convergence is claimed"));
      out.Not_A_Minimum = fortio::Format("(I0,A)", owed,
                                         " reflection(s) have no width at the values it ends with (the square of their Gaussian"
                                         " FWHM below 0, every term of it refined), their peaks missing from the fit: start U,"
                                         " V, W nearer the widths of the data");
      return false;
    }
    // Peaks narrower than a step of their pattern, whose square sits at its edge without
    // crossing it, are missing from the fit as well.
    const std::string narrow = Narrow_Peaks_Text(*m.Patterns);
    if (narrow.empty()) return true;
    if (out.Not_A_Minimum.empty())
      Say(m, fortio::Format("(A,I4,A,A,A,A,A)", " => Cycle", c, ": ", claim, ", but ", narrow,
                            ", their peaks missing from the fit: these values stand at no minimum of the data, and no"
                            " convergence is claimed"));
    out.Not_A_Minimum = narrow + " at the values it ends with, their peaks missing from the fit: start U, V, W nearer the widths"
                                 " of the data";
    out.Refused_For_Narrow_Peaks = true;
    return false;
  };
  // A list that changed changes the problem: the minimum of the new one is another, whatever the
  // sum at these values. The cycles go on, on the records built anew, and a claim is made only
  // after a cycle on an unchanged list meets its test.
  if (Lists_Built_Again(m, out, c, claim + ", but")) return false;
  // The cycle's pass found the reflections reaching each point itself.
  const bool table_found = m.Ias == 1 || out.Reorder || c <= 1;
  if (table_found) return stands_with_every_width();
  // Those of cycle 1 (Ias 0): found again at these values, where a window moved across a point
  // the problem is another as well (a rerun from these values finds these).
  std::vector<Cycle_Pattern> copies = *m.Patterns;
  if (!pass(copies)) return stands_with_every_width();
  const int moved = Points_With_Other_Windows(*m.Patterns, copies);
  if (moved == 0) return stands_with_every_width();
  const auto [again, before] = Compared_Chi2_Texts(All_Points_Chi2(Patterns_Objective(copies).Value, *m.Patterns, m.npar, m.NPATT),
                                                   All_Points_Chi2(own.Value, *m.Patterns, m.npar, m.NPATT));
  Say(m, fortio::Format("(A,I4,A,A,A)", " => Cycle", c, ": ", claim,
                        ", but the reflections reaching each point found again at these values (those of cycle 1 were kept,"
                        " Ias 0) are others at " +
                            std::to_string(moved) + " points (Chi2 over all points with them" + again + ", with those of cycle 1" +
                            before + "): they are found again at every cycle from the next on, and the cycles go on"));
  out.Reorder = true;
  out.Has_Best = false;
  return false;
}

namespace {

// The step d = d0 + A^-1 C^T l of the equations `inverse` (solved: d0 in VX, A^-1 in the matrix)
// that meets C d = t in least squares, C the rows' changes of their squares and t their Targets;
// empty where the rows move no term.
std::vector<float> Step_To_The_Edges(const Normal_Equations& inverse, const std::vector<Width_Edge>& rows) {
  const int npar = inverse.npar;
  const auto inv = [&inverse](int i, int j) {
    return 0.5 * (static_cast<double>(inverse.A(i, j)) + static_cast<double>(inverse.A(j, i)));
  };
  const std::size_t n = rows.size();
  std::vector<std::vector<double>> along(n, std::vector<double>(static_cast<std::size_t>(npar), 0.0));
  for (std::size_t i = 0; i < n; ++i)
    for (int j = 1; j <= npar; ++j)
      for (const auto& [k, f] : rows[i].Terms) along[i][static_cast<std::size_t>(j - 1)] += inv(j, k) * static_cast<double>(f);
  std::vector<std::vector<double>> g(n, std::vector<double>(n, 0.0));
  std::vector<double> r(n, 0.0);
  double largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    r[i] = rows[i].Target;
    for (const auto& [k, f] : rows[i].Terms) r[i] -= static_cast<double>(f) * inverse.VX[static_cast<std::size_t>(k - 1)];
    for (std::size_t l = 0; l < n; ++l)
      for (const auto& [k, f] : rows[l].Terms) g[i][l] += static_cast<double>(f) * along[i][static_cast<std::size_t>(k - 1)];
    largest = std::max(largest, g[i][i]);
  }
  if (!(largest > 0.0)) return {};
  // The squares move along a few terms only: the rows are solved with a small ridge, which
  // meets them in least squares where there are more rows than terms (Cholesky of G + ridge).
  for (std::size_t i = 0; i < n; ++i) g[i][i] += 1.0e-7 * largest;
  std::vector<std::vector<double>> rhs{std::move(r)};
  if (!Solve_Definite(g, rhs, false)) return {};
  r = std::move(rhs[0]);
  std::vector<float> step(static_cast<std::size_t>(npar), 0.0f);
  for (int j = 1; j <= npar; ++j) {
    double v = inverse.VX[static_cast<std::size_t>(j - 1)];
    for (std::size_t i = 0; i < n; ++i) v += r[i] * along[i][static_cast<std::size_t>(j - 1)];
    step[static_cast<std::size_t>(j - 1)] = static_cast<float>(v);
  }
  return step;
}

// The solution of the equations of a pass with derivatives over the refined powder patterns at
// the values of their records (the reflections reaching each point found again); empty where
// the pass or the solution failed (a failed pass's error is cleared). fall: the fall of the
// weighted sum of squares the equations foresee along it (g.d).
std::vector<float> Step_From_Here(std::vector<Cycle_Pattern>& patterns, int npar, int threads, double& fall) {
  Normal_Equations here;
  here.Clear(npar);
  bool computed = true;
  for (Cycle_Pattern& p : patterns) {
    if (!p.Refined || p.Integrated) continue;
    Calc_Pattern_Cycle(p, npar, true, true, &here, threads, 0);
    if (p.Table.Status != 0 || Peak_Shapes().Error) computed = false;
  }
  Peak_Shape_State& ps = Peak_Shapes();
  if (ps.Error) {
    ps.Error = false;
    ps.Error_Message.clear();
    ps.Error_Listing.clear();
  }
  if (!computed) return {};
  Symmetrise(here);
  const std::vector<float> right_side = here.VX;
  float cond = 0.0f;
  if (First_Singular_Diagonal(here) != 0 || !Solve_Normal_Equations(here, cond)) return {};
  fall = 0.0;
  for (std::size_t k = 0; k < right_side.size() && k < here.VX.size(); ++k)
    fall += static_cast<double>(right_side[k]) * static_cast<double>(here.VX[k]);
  return here.VX;
}

}  // namespace

bool Edge_Probe_Lowers(Cycle_Model& m, Cycle_Outcome& out, int c, const Normal_Equations& unsolved, const std::string& claim) {
  if (!m.Patterns || !m.Shallow_Clamps || !m.Try_Values || !m.Undo_Try || unsolved.npar < 1 || out.Last.npar != unsolved.npar)
    return false;
  const std::vector<Width_Edge> rows = m.Shallow_Clamps();
  if (rows.empty()) return false;
  const int npar = unsolved.npar;
  Normal_Equations inverse = unsolved;
  float cond = 0.0f;
  if (!Solve_Normal_Equations(inverse, cond)) return false;
  Normal_Equations step = out.Last;
  step.VX = Step_To_The_Edges(inverse, rows);
  if (step.VX.empty() || out.Last.VX.size() != step.VX.size()) return false;
  // The equations and the squares are those of the cycle's pass, and the values have moved by
  // the cycle's shifts since: the step to the edges goes from the values of that pass.
  for (std::size_t k = 0; k < step.VX.size(); ++k) step.VX[k] -= out.Last.VX[k];
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  const Cycle_Objective own = Patterns_Objective(*m.Patterns);
  const std::vector<Cycle_Pattern> kept = *m.Patterns;
  // Lifted just above their edges, the squares give their reflections derivatives again: the
  // equations at those values see where the sum goes with them, and their solution is the step
  // tried.
  const std::vector<float> lift = step.VX;
  m.Try_Values(c, step);
  double fall = 0.0;
  const std::vector<float> whole = Step_From_Here(*m.Patterns, npar, threads, fall);
  const Cycle_Objective lifted = Patterns_Objective(*m.Patterns);
  const double tolerance = m.Chi2_Tolerance * own.Value + own.Rounding + lifted.Rounding;
  // The sum the equations at the lifted values foresee at a part t of their step.
  const auto foreseen = [&](float t) { return lifted.Value - (2.0 * t - static_cast<double>(t) * t) * fall; };
  const auto go_back = [&]() {
    m.Undo_Try(true);
    // Assigned one by one: the records of each pattern stay where their closures find them.
    for (std::size_t i = 0; i < kept.size() && i < m.Patterns->size(); ++i) (*m.Patterns)[i] = kept[i];
  };
  // Where the whole step does not lower the sum, a shorter one along it may, as in the cycles:
  // half of it, then a quarter. A length at which the equations foresee no fall below the sum of
  // the claim beyond its tolerance is not tried (nor any shorter one, which foresees less): it
  // would not be kept where they hold, and the probe costs the pass at the lifted values alone.
  Cycle_Objective tried = own;
  float length = 0.0f;
  for (const float t : {1.0f, 0.5f, 0.25f}) {
    if (whole.empty() || !(foreseen(t) < own.Value - tolerance)) break;
    if (t < 1.0f) {
      go_back();
      step.VX = lift;
      m.Try_Values(c, step);
    }
    step.VX = whole;
    for (float& v : step.VX) v *= t;
    m.Try_Values(c, step);
    if (!Pass_Found_Again(*m.Patterns, threads)) continue;
    tried = Patterns_Objective(*m.Patterns);
    if (tried.Judged() < own.Value - (m.Chi2_Tolerance * own.Value + own.Rounding + tried.Rounding)) {
      length = t;
      break;
    }
  }
  if (length == 0.0f) {
    go_back();
    return false;
  }
  m.Undo_Try(false);
  const auto [now, before] = Compared_Chi2_Texts(All_Points_Chi2(tried.Value, *m.Patterns, m.npar, m.NPATT),
                                                 All_Points_Chi2(own.Value, *m.Patterns, m.npar, m.NPATT));
  // At the last cycle no cycle is left to go on from these values: the run ends at them without
  // a claim (End_Before_A_Cycle_On_What_Was_Built).
  const bool last = c >= m.NCY;
  Say(m, fortio::Format("(A,I4,A,A,A,I0,A,A,A,A,A,A,A)", " => Cycle", c, ": ", claim, ", but ", static_cast<int>(rows.size()),
                        " reflection(s) whose square of the Gaussian FWHM lies just below 0, taken above it, lower Chi2"
                        " over all points to", now, " (from", before, ")",
                        length < 1.0f ? fortio::Format("(A,F4.2,A)", " with ", length, " of the step from there") : std::string(),
                        last ? ": no cycle is left to go on from there" : ": the cycles go on from there"));
  if (last) out.Probe_Kept_At = c;
  // The next cycle is judged against the sum at these values; the steps before them, and the
  // best values kept, were judged on the other side of those edges.
  out.Lists_Built_Anew = true;
  out.Built_Anew = tried;
  out.Step_History.clear();
  out.Objective_History.clear();
  out.Has_Best = false;
  return true;
}

std::string End_Before_A_Cycle_On_What_Was_Built(const Cycle_Outcome& out) {
  if (!out.Lists_Built_Anew) return {};
  if (out.Widths_Raised_At > 0 && out.Widths_Raised_At == out.Cycles_Run)
    return "the widths were raised at the last cycle for reflections that had none, and no cycle was left to refine from them";
  if (out.Probe_Kept_At > 0 && out.Probe_Kept_At == out.Cycles_Run)
    return "reflections whose square of the Gaussian FWHM lay just below 0, taken above it at the last cycle, lowered Chi2, and"
           " no cycle was left to refine from there";
  return "the reflection list generated again at the values of the last cycle is another, and no cycle was left to test them on it";
}

float Tail_Of_The_Shifts(const Cycle_Outcome& out, int k, float& rho) {
  rho = 0.0f;
  const std::size_t n = out.Step_History.size(), i = static_cast<std::size_t>(k - 1);
  if (n < 2 || k < 1 || i >= out.Step_History[n - 1].size() || i >= out.Step_History[n - 2].size()) return 0.0f;
  const float now = out.Step_History[n - 1][i], before = out.Step_History[n - 2][i];
  if (!(now * before > 0.0f) || !(std::abs(now) < std::abs(before))) return 0.0f;
  rho = std::abs(now) / std::abs(before);
  return std::abs(now) * (rho + rho * rho);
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
