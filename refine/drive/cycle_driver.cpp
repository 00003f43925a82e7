#include "refine/drive/cycle_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/lsq/base_windows.h"
#include "refine/lsq/report_common.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/profile/peak_shapes.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/rules/bounds.h"
#include "refine/rules/claims.h"
#include "refine/rules/empty_column.h"
#include "refine/rules/objective.h"
#include "refine/rules/step_judge.h"
#include "refine/rules/step_line.h"
#include "refine/run/reflection_input.h"
#include "refine/sxtal/flipping_ratio_simulation.h"
#include "refine/sxtal/integrated_chi2.h"
#include "refine/sxtal/laue_intensities.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/sxtal/sc_structure_factor.h"

namespace rivano {

namespace {

// The covariance of a fit whose patterns weigh unlike: the spread of its estimate, each
// pattern's part of the normal matrix (weight g) entering the scores' covariance g times the
// scale of its own variances (Sandwich_Covariance).
void Weighted_Fit_Covariance(Normal_Equations& ne, const std::vector<Cycle_Pattern>& patterns, float chi2, int npar,
                             int NPATT) {
  std::vector<Covariance_Part> parts;
  for (const Cycle_Pattern& p : patterns)
    if (p.Refined && !p.Normal_Part.empty())
      parts.push_back({&p.Normal_Part, static_cast<double>(p.Weight_Factor) * Own_Variance_Scale(p, npar, NPATT)});
  Sandwich_Covariance(ne, chi2, parts);
}

// An abnormal end of the cycles, with its reason for the end of the run.
Cycle_Outcome& Stopped(Cycle_Outcome& out, std::string reason) {
  out.Abnormal_End = 1;
  out.Stop_Reason = std::move(reason);
  return out;
}

// The line of a null direction found at cycle c, on the screen and in the listing.
void Say_Null_Direction(const Cycle_Model& m, int c, const Null_Direction& d) {
  Say(m, fortio::Format("(A,I4,A,A,A)", " => Cycle", c, ": the normal matrix is singular along a combination of ",
                        Null_Direction_Names(m.NAMPAR, d),
                        " (the data fix only the combination): none of them is given a deviation or a correlation"));
}

// The part of itself by which the weighted sum of squares fell in the last cycle below which the
// fit is settling: the lists are then built again ahead of a claim.
constexpr double Settling_Fall = 1.0e-3;

// The correlation of two parameters at and beyond which the matrix is singular along their
// combination in all but its rounding.
constexpr double Singular_Correlation = 0.999;

// The reason of a stop on a failed profile pass (the failure itself is reported by the pass).
std::string Pass_Failure(int c) {
  if (c == 0) return " => The run stops: the calculation of the patterns failed (see above)";
  return fortio::Format("(A,I4,A)", " => The refinement stops at cycle", c, ": the calculation of the patterns failed (see above)");
}

}  // namespace

bool Calc_Integrated_Pattern_Cycle(Cycle_Pattern& p, int npar, Normal_Equations* ne, int threads, int cycle) {
  const bool laue = p.Uni == 10;
  const Pcr_Model& sim = Pcr_Model_State();
  if (sim.Head.Cry == 4 && !laue) {
    // A simulation: every phase's calculated values, no equations.
    bool flipping = false;
    for (int q = 1; q <= std::clamp(sim.Head.Nph, 0, NPHT); ++q)
      flipping = flipping || (std::abs(sim.Phases[static_cast<std::size_t>(q - 1)].Jbt) == 10 &&
                              Integrated_Intensities()(q, p.Number).Itypdata == 2);
    Write_Screen_Line(flipping ? " Simulation of flipping ratios" : " Simulation of single crystal intensities");
    std::array<float, NPHT> ratio{};
    Simulate_Flipping_Ratios(p.Number, ratio, cycle);
    p.S = 0.0;
    p.Npts_Bragg = 0;
    for (int q = 1; q <= std::clamp(sim.Head.Nph, 0, NPHT); ++q) Calc_Sc_R_Factors(p.Number, q, 2, cycle);
    return true;
  }
  // The terms of the reflections that follow from the phase's cell and propagation vectors
  // are those of the values as they stand (a vector refined on another pattern moves).
  if (!laue) Refresh_Integrated_Phase_Terms(p.Number);
  const Sc_Intensity_Pass r = laue ? (p.Twinned ? Calc_Laue_Intensities_Domains(p.Number, npar, ne, threads, cycle)
                                                : Calc_Laue_Intensities(p.Number, npar, ne, threads, cycle))
                              : (p.Twinned ? Calc_Sc_Intensities_Domains(p.Number, npar, ne, threads, cycle)
                                           : Calc_Sc_Intensities(p.Number, npar, ne, threads, cycle));
  if (r.Stopped) return false;
  p.S = r.Weighted_Residual;
  p.Npts_Bragg = r.Used;
  // The phases' agreement of this pass; their Chi2 rescales the next pass's variances.
  const Pcr_Model& pm = Pcr_Model_State();
  for (int q = 1; q <= std::clamp(pm.Head.Nph, 0, NPHT); ++q)
    if (Intensity_Phase(pm, q, p.Number)) {
      if (laue)
        Calc_Laue_R_Factors(p.Number, q, 2, cycle);
      else
        Calc_Sc_R_Factors(p.Number, q, 2, cycle);
    }
  return true;
}

Cycle_Outcome Run_Cycle_Loop(Cycle_Model& m) {
  Cycle_Outcome out;
  Cycle_Of_Pass() = 0;
  const int npar = std::max(m.npar, 0);
  // Nothing of an earlier run's single-crystal agreement rescales this run's variances.
  Reset_Sc_Chi2_Intens();
  // Nor do its refusals and once-per-run warnings carry over.
  Reset_Sc_Strf_Refusals();
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  std::vector<float> prev_shift(static_cast<std::size_t>(npar), 0.0f);
  // The last step, for the length of the next (Step_Line).
  Step_Line line;
  // The multiple of its solution the last step was applied at, and the retries of the run then.
  float last_length = 1.0f;
  int along_retries = 0;
  float chi2_prev = 1.0e38f;
  Cycle_Objective objective_first;
  int end_code = 0;
  Normal_Equations& ne = out.Last;
  const bool step_control = m.Save_Values && m.Restore_Values && m.Apply_Shifts && npar > 0;
  Step_Control sc;
  sc.hold.assign(static_cast<std::size_t>(npar), 0);
  // The previous cycle's weighted sum of squares, for the test of convergence by Chi2.
  double objective_prev = -1.0, objective_prev_rounding = 0.0;
  // With Dum 2: the weighted sum of squares of the previous cycle (none before cycle 1).
  std::optional<Cycle_Objective> dum2_prev;
  // The null directions of the normal matrix said so far (their parameters).
  std::vector<std::vector<int>> said_null;
  // Whether the lists were built again ahead of a claim (below): the values then come to the
  // new list's minimum from next to the old one, and small shifts that fall by a steady ratio
  // are the approach to it, not its end.
  bool built_ahead = false;
  // Whether the last powder pattern of the last profile pass met a negative width.
  bool negative_width = false;
  // The weighted sum of squares of the last cycle's pass (none before cycle 1).
  double objective_last = -1.0;
  // Patterns that weigh unlike keep their parts of the normal matrix for the covariance.
  const bool unlike = npar > 0 && Unlike_Weights(*m.Patterns);
  std::vector<float> before;
  auto part_begin = [&](Cycle_Pattern& p) {
    p.Normal_Part.clear();
    if (unlike) before = ne.RJAC;
  };
  auto part_end = [&](Cycle_Pattern& p) {
    if (!unlike || before.size() != ne.RJAC.size()) return;
    p.Normal_Part.resize(ne.RJAC.size());
    for (std::size_t e = 0; e < before.size(); ++e) p.Normal_Part[e] = ne.RJAC[e] - before[e];
  };
  // The profile pass of every refined pattern with the normal equations of the cycle; false
  // on a failure that ends the cycles (reported here).
  auto profile_pass = [&](int c) {
    ne.Clear(npar);
    // A calculation has no cycles to name.
    const int cycle = Calculation_Only(m, npar) || Cycles_End_After_First_Pass(*m.Patterns) ? 0 : c;
    Cycle_Of_Pass() = cycle;
    if (m.Cry == 0) Write_Screen_Line("Calculation of Yi for all points + Normal Matrix & Vector...");
    out.Clamped_Widths = 0;
    out.Widthless = 0;
    for (Cycle_Pattern& p : *m.Patterns) {
      if (!p.Refined) continue;
      part_begin(p);
      if (p.Integrated) {
        if (m.Cry != 4 && m.One_Pattern_Form)
          Write_Screen_Line(" Calculation of Integrated intensities/Flipping ratios + Normal Matrix & vector...");
        if (!Calc_Integrated_Pattern_Cycle(p, npar, &ne, threads, c)) return false;
        part_end(p);
        continue;
      }
      Write_Screen_Line(fortio::Format("(A,I3)", "Calculation for pattern:", p.Number));
      Calc_Pattern_Cycle(p, npar, c == 1 || m.Ias == 1 || out.Reorder, true, &ne, threads, m.Listing_Unit);
      part_end(p);
      if (p.Table.Status != 0) {
        Report_Contribution_Failure(p.Table, p.Number, p.Uni == 1 ? p.Tof.Wdt : p.Uni == 2 ? p.Energy.Wdt : p.Pat.Wdt,
                                    p.Windows.MaxOVERL, m.Listing_Unit, cycle);
        return false;
      }
      if (Peak_Shapes().Error) {
        if (!Peak_Shapes().Error_Listing.empty() && m.Listing_Unit > 0)
          units::Write_Record(m.Listing_Unit, Peak_Shapes().Error_Listing);
        Show_Stop_Warning_Box(Peak_Shapes().Error_Message, true);
        return false;
      }
      out.Clamped_Widths += p.Clamped_Widths;
      out.Widthless += p.Widthless;
      const bool g = p.Width_Flags.hg_flag != 0, l = p.Width_Flags.hl_flag != 0;
      if (g) Write_Screen_Line(fortio::Format("(A,I3)", " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", p.Number));
      if (l) Write_Screen_Line(fortio::Format("(A,I3)", " W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", p.Number));
      if (g || l) Write_Screen_Line(" The program continue ... but check FWHM parameters next run!");
      negative_width = g || l;
    }
    if (m.Free_Intensity_Coupling && npar >= 1) m.Free_Intensity_Coupling(ne);
    return true;
  };
  for (int c = 1; c <= m.NCY; ++c) {
    out.Cycle_No = c;
    out.Cycles_Run = c;
    Write_Screen_Line("   ");
    Write_Screen_Line(fortio::Format("(A,I4)", " ===================>>> CYCLE:", c));
    Write_Screen_Line("   ");
    for (const std::string& h : m.Headings) Write_Screen_Line(h);
    if (m.Prepare) m.Prepare(c);
    if (c == 1 && m.Refined_Values) out.Start_Values = m.Refined_Values();
    if (!profile_pass(c)) return Stopped(out, Pass_Failure(Cycle_Of_Pass()));
    if (Cycles_End_After_First_Pass(*m.Patterns)) break;
    // The lists were built anew after the last cycle (a claim found them changed): the step that
    // cycle applied was computed on the old ones, and the sums of the cycles before are of another
    // problem. This cycle starts from the values it reached, judged against their sum on the new
    // lists.
    if (out.Lists_Built_Anew) {
      out.Lists_Built_Anew = false;
      sc.kept_over_rise = false;
      // Where the values that step reached give no finite sum on the lists built anew, and the
      // values before it give one, the sum ran off with the step, not with the lists: the step is
      // judged as any other (a sum that is not a finite number lies above every finite one),
      // against the sum of the values before it on the new lists. (Widths raised since the step
      // moved the values beyond it: that start stands as it is.)
      bool judged = false;
      if (step_control && sc.have_applied && out.Widths_Raised_At != c - 1 && !std::isfinite(out.Built_Anew.Value)) {
        m.Restore_Values();
        Restore_Base_Tables(*m.Patterns);
        if (m.Prepare) m.Prepare(c);
        if (!profile_pass(c)) return Stopped(out, Pass_Failure(Cycle_Of_Pass()));
        const Cycle_Objective start = Patterns_Objective(*m.Patterns);
        judged = std::isfinite(start.Value) && std::isfinite(start.Judged());
        if (judged) {
          sc.objective_before = start;
          out.Built_Anew = start;
          const std::string before = ftext::Trimmed_Both(
              fortio::Format("(G12.5)", All_Points_Chi2(start.Value, *m.Patterns, npar, m.NPATT)));
          Say(m, fortio::Format("(A,I4,A,I4,A,A,A)", " => Cycle", c,
                                ": on the reflection list generated again, the values the shifts of cycle", c - 1,
                                " reached give a sum that is not a finite number, and the values before them Chi2 over all points ",
                                before, ": those shifts are judged against that as any step is"));
        }
        // Back to the values the step reached, for its judgement (or, where the values before it
        // give no finite sum either, for the cycles to go on from as before).
        m.Restore_Values();
        Restore_Base_Tables(*m.Patterns);
        m.Apply_Shifts(c - 1, sc.applied);
        if (m.Prepare) m.Prepare(c);
        if (!profile_pass(c)) return Stopped(out, Pass_Failure(Cycle_Of_Pass()));
      }
      if (!judged) sc.have_applied = false;
      if (objective_prev >= 0.0) {
        objective_prev = out.Built_Anew.Value;
        objective_prev_rounding = out.Built_Anew.Rounding;
      }
      if (dum2_prev) dum2_prev = out.Built_Anew;
    }
    if (npar >= 1) Write_Screen_Line(" Solving L.S. equations...");
    // A run that refines nothing: this cycle's report is its closing one.
    const int report_state = Calculation_Only(m, npar) ? Calculated_Report : 0;
    float chi2 = Global_Chi2(m, out, c, report_state);
    Cycle_Objective objective = Patterns_Objective(*m.Patterns);
    // Step control: the shifts of the previous cycle raised the weighted sum of squares beyond
    // its rounding (Judge_Previous_Step).
    bool rose = false;
    auto floored = [&] { return Step_Took_A_Scale_To_Its_Floor(m, sc); };
    // The reach of the free squares: farther after the second and each later cycle in a row
    // whose step a limit of the widths stopped while the sum fell, back to 1 after a step that
    // raised the sum.
    const bool step_rose = step_control && sc.have_applied && Objective_Rose(objective, sc.objective_before);
    if (step_rose) {
      m.Width_Memory.Reach = 1.0f;
      m.Width_Memory.Limited = 0;
    } else if (c > 1) {
      m.Width_Memory.Limited = out.Width_Limits_Held > 0 ? m.Width_Memory.Limited + 1 : 0;
      if (m.Width_Memory.Limited >= 2) m.Width_Memory.Reach *= Reach_Growth;
    }
    // A step that did not raise the sum ends a run of steps kept over a rise of it.
    if (step_control && sc.have_applied && !step_rose) sc.kept_over_rise = false;
    if (step_rose || (step_control && sc.have_applied && floored())) {
      const Step_Verdict v = Judge_Previous_Step(m, out, sc, c, npar, prev_shift, profile_pass, chi2, objective, rose, floored);
      if (v == Step_Verdict::Pass_Failed) return Stopped(out, Pass_Failure(Cycle_Of_Pass()));
      if (v == Step_Verdict::Scale_Floored)
        return Stopped(out, fortio::Format("(A,I4,A,I4,A,A,A,I0,A)", " => The refinement stops at cycle", c, ": the step of cycle",
                                           c - 1, " took ", Scales_At_Their_Floor(m),
                                           " below zero, to its floor of 1.0E-10, and no part of it down to 1/", 1 << m.Max_Retries,
                                           " kept it above: the phase gives no intensity, and nothing of its peaks acts on any point;"
                                           " start the scale nearer its value, or refine the scale and the background alone"
                                           " for the first cycles"));
      if (v == Step_Verdict::End_Cycles) break;
      Release_Holds_After_Lift(out, sc, c);
    }
    out.Objective = objective.Value;
    out.Objective_Rounding = objective.Rounding;
    out.Chi2_Rose = rose;
    out.Chi2_Current = chi2;
    // The divergence is judged as a step is, by the weighted sum of squares over every point fitted
    // (the global Chi2 divides by the points with Bragg contributions, whose number moves with
    // the reflections found reaching them), and said in Chi2 over all points on both sides.
    if (c == 1) {
      if (out.Chi2_Initial < 1.0e-4f) out.Chi2_Initial = chi2;
      objective_first = objective;
    } else if (objective.Value > 5000.0 * objective_first.Value) {
      const float now_all = All_Points_Chi2(objective.Value, *m.Patterns, npar, m.NPATT),
                  first_all = All_Points_Chi2(objective_first.Value, *m.Patterns, npar, m.NPATT);
      if (m.Listing_Unit > 0) {
        units::Write(m.Listing_Unit, "(A,I3,/,A,/,A)", " ==> Strong DIVERGENCE!!, at cycle no.:", c,
                     "  -> Please, fix some parameters in order to determine the origin of divergence",
                     "  -> Check wrong box constraints, 0-initial values, etc");
        units::Write(m.Listing_Unit, "(A,G14.3)", " => Chi2_Previous: ", first_all);
        units::Write(m.Listing_Unit, "(A,G14.3)", " => Chi2__Current: ", now_all);
      }
      Write_Screen_Line(fortio::Format("(A,I3)", "==> Strong DIVERGENCE!!, at cycle no.:", c));
      Write_Screen_Line("==> Please, fix some parameters in order to determine the origin of divergence");
      Write_Screen_Line("==> Check wrong box constraints, 0-initial values, etc");
      Show_Stop_Warning_Box("Unrecoverable divergence!! ", false);
      Write_Screen_Line("WARNING: Abnormal end, final calculations and writing...");
      return Stopped(out, fortio::Format("(A,I4,A,G12.5,A,G12.5,A)", " => The refinement stops at cycle", c,
                                         ": unrecoverable divergence (Chi2 over all points", now_all,
                                         ", above 5000 times that of cycle 1,", first_all, ")"));
    }
    if (m.Restraints && m.Restraints->Has_Soft()) Apply_Soft_Restraints(*m.Restraints, ne, chi2);
    if (m.Mat == 3) Dump_Normal_Equations(ne, 1, c, m.Listing_Unit);
    if (m.Restraints) Apply_Linear_Restraints(*m.Restraints, ne, chi2);
    if (m.Mat == 2 || m.Mat == 3) Dump_Normal_Equations(ne, m.Mat, c, m.Listing_Unit);
    bool holding = false;
    // The equations before their solution, for the probe of the clamped squares at a claim.
    Normal_Equations probe_equations;
    // The free step of the cycle's equations, before the bounds of the widths kept it.
    std::vector<float> free_step;
    if (npar >= 1) {
      Symmetrise(ne);
      holding = Hold_Parameters(ne, sc.hold);
      // Values standing at a bound, and widths that may cross their edges: the equations as
      // they are before the solution, to solve them again with those the step would carry
      // across held there. A value at its bound on which no point depends there (its column
      // empty) is held at it too.
      const std::vector<Value_At_Bound> bounds = m.Values_At_Bounds ? m.Values_At_Bounds() : std::vector<Value_At_Bound>{};
      std::vector<char> hold = sc.hold;
      const std::vector<Value_At_Bound> emptied = Hold_Empty_At_Bounds(ne, bounds, hold);
      if (const int k = First_Singular_Diagonal(ne)) {
        std::string name =
            static_cast<std::size_t>(k) <= m.NAMPAR.size() ? m.NAMPAR[static_cast<std::size_t>(k - 1)] : std::string();
        // A value coded where its profile function has no use for it has no name: the column
        // it was coded in names it, and that is the cause.
        const bool unnamed = ftext::Trimmed_Both(name).empty() && !Unnamed_Parameter(k).empty();
        if (unnamed) name = Unnamed_Parameter(k);
        Report_Singular_Diagonal(k, name, m.Listing_Unit);
        // What emptied its column, when the run did: the parameter itself is then not the cause.
        const std::string cause =
            unnamed ? std::string(": the profile function of the phase has no use for this value; give it the code 0")
                    : Empty_Column_Cause(m, out, k);
        return Stopped(out, fortio::Format("(A,I4,A,A,A,I4,A,A)", " => The refinement stops at cycle", c,
                                           ": Singular matrix!!, problem with ", ftext::Trimmed_Both(name), " (parameter no.", k,
                                           "): no point of the patterns depends on it",
                                           cause.empty() ? std::string("; fix it or refine it later") : cause));
      }
      // Directions along which the matrix is singular to its rounding: the data fix only a
      // combination of their parameters, whose deviations and correlations from the inverse are
      // those of its rounding; the reports give them none (each direction said the first time it
      // is found).
      m.Null_Directions = Find_Null_Directions(ne);
      for (const Null_Direction& d : m.Null_Directions) {
        if (std::find(said_null.begin(), said_null.end(), d.Parameters) != said_null.end()) continue;
        Say_Null_Direction(m, c, d);
        said_null.push_back(d.Parameters);
      }
      if (m.Note_Widths) {
        // The largest shift of the step since the last cycle's pass, in deviations.
        float step = 0.0f;
        if (!out.Step_History.empty())
          for (const float v : out.Step_History.back()) step = std::max(step, std::abs(v));
        m.Note_Widths(step);
      }
      const Normal_Equations unsolved = bounds.empty() && !m.Width_Edges ? Normal_Equations{} : ne;
      // The vector of the equations, for the slope of the step along it.
      const std::vector<float> right_side = ne.VX;
      if (out.Clamped_Widths > 0 && m.Shallow_Clamps) probe_equations = unsolved.npar > 0 ? unsolved : ne;
      bool solved = Solve_Normal_Equations(ne, out.Cond_Number);
      std::vector<Value_At_Bound> at_bounds;
      free_step = ne.VX;
      out.Width_Edges_Bound.clear();
      if (solved && unsolved.npar > 0) {
        solved = Solve_Within_Bounds(ne, unsolved, hold, bounds, m.Width_Edges, at_bounds, out.Width_Edges_Held,
                                     out.Cond_Number, &free_step, &out.Width_Edges_Bound);
        at_bounds.insert(at_bounds.begin(), emptied.begin(), emptied.end());
        Say_Held_At_Bounds(m, c, at_bounds, out.Held_At_Bounds);
      }
      out.Held_At_Bounds = at_bounds;
      out.Width_Limits_Held = static_cast<int>(
          std::count_if(out.Width_Edges_Bound.begin(), out.Width_Edges_Bound.end(), [](const Width_Edge& e) { return !e.At_Edge; }));
      if (!solved) {
        // What the run did to the values, where it left them without effect or carried them
        // far (no column is empty: no width names the parameter).
        const std::string cause = Empty_Column_Cause(m, out, 0);
        return Stopped(out, fortio::Format("(A,I4,A,A)", " => The refinement stops at cycle", c, ": Singular matrix!!",
                                           cause.empty() ? std::string(", fix some parameters!") : cause));
      }
      if (m.Condition) *m.Condition = out.Cond_Number;
      if (unlike)
        Weighted_Fit_Covariance(ne, *m.Patterns, out.Covariance_Chi2, m.npar, m.NPATT);
      else
        Scale_Covariance(ne, out.Covariance_Chi2);
      // Where Gaussian widths are clamped, a step that took the sum farther down than the
      // equations foresaw stopped short of the minimum along it: the next, free like it, goes
      // as far as that minimum (Step_Line).
      if (step_control) {
        const bool restrained =
            m.Restraints && (m.Restraints->Has_Soft() || (m.Restraints->Linear && !m.Restraints->Linear->empty()));
        const bool free = out.Clamped_Widths > 0 && at_bounds.empty() && out.Width_Edges_Bound.empty() && !holding && !restrained;
        float length = 1.0f;
        if (free && sc.have_applied && !rose && out.Retries == line.Retries && c < m.NCY)
          length = Length_From_Last_Step(line, objective.Value);
        // On a flat minimum, steps that keep one direction, each shorter than the last by the
        // same part, creep to where their sequence ends: the step goes there at once (the next
        // cycle's step control undoes it where the sum rose).
        bool along = false;
        if (length == 1.0f && free && sc.have_applied && !rose && out.Retries == along_retries && last_length == 1.0f &&
            c < m.NCY && m.Unrelaxed_Shifts && !out.Step_History.empty()) {
          std::vector<float> now(static_cast<std::size_t>(npar), 0.0f);
          for (int k = 1; k <= npar; ++k) {
            const float sigma = std::sqrt(std::abs(ne.A(k, k)));
            now[static_cast<std::size_t>(k - 1)] = sigma > 0.0f ? ne.VX[static_cast<std::size_t>(k - 1)] / sigma : 0.0f;
          }
          length = Length_Along_The_Steps(now, out.Step_History.back(), sc.objective_before.Value, objective.Judged());
          along = length != 1.0f;
        }
        double slope = 0.0;
        for (std::size_t k = 0; k < right_side.size() && k < ne.VX.size(); ++k)
          slope += static_cast<double>(right_side[k]) * static_cast<double>(ne.VX[k]);
        if (along) {
          for (float& v : ne.VX) v *= length;
          Say(m, fortio::Format("(A,I4,A,F5.2,A)", " => Cycle", c,
                                ": the last two steps ran one way, the second the shorter, on a flat minimum: this step is applied",
                                length,
                                length < Longest_Step ? " times its length, the length it and the steps that would follow it add up to"
                                                      : " times its length, the most a step is lengthened"));
        } else if (length != 1.0f) {
          for (float& v : ne.VX) v *= length;
          Say(m, fortio::Format("(A,I4,A,F5.2,A)", " => Cycle", c,
                                ": the sum fell farther with the last step than the equations foresaw: this step is applied",
                                length,
                                length < Longest_Step ? " times its length, to the minimum of the sum along the last"
                                                      : " times its length, the most a step is lengthened (the sum along the last"
                                                        " did not turn up within that length)"));
        }
        line = free ? Line_Of_Step(objective.Value, slope, length, out.Retries, m.Unrelaxed_Shifts) : Step_Line{};
        last_length = length;
        along_retries = out.Retries;
      }
      if (step_control) sc.applied = ne;
      if (out.Start_Deviations.empty())
        for (int k = 1; k <= npar; ++k) out.Start_Deviations.push_back(std::sqrt(std::abs(ne.A(k, k))));
      // The step of each cycle in deviations, with the sum it was computed at, for the test of
      // a swing at the end of the cycles (Find_Swing).
      std::vector<float> step(static_cast<std::size_t>(npar), 0.0f);
      for (int k = 1; k <= npar; ++k) {
        const float sigma = std::sqrt(std::abs(ne.A(k, k)));
        step[static_cast<std::size_t>(k - 1)] = sigma > 0.0f ? ne.VX[static_cast<std::size_t>(k - 1)] / sigma : 0.0f;
      }
      out.Step_History.push_back(std::move(step));
      out.Objective_History.push_back(objective);
      // A parameter held stays held for the rest of the cycles.
      sc.step_held = holding;
      // The step control shortens the whole step where it went too far; without it the
      // shifts that change sign are damped one by one.
      if (!step_control) Damp_Oscillating_Shifts(ne.VX, prev_shift);
    }
    // Dum 2: the cycles end as soon as the weighted sum of squares no longer falls beyond its
    // rounding. A cycle that left it within its rounding ends them at its values.
    const Dum2_Verdict dum2 = m.Conv_By_Shifts && m.Dum == 2 ? Judge_Chi2_Fall(objective, dum2_prev) : Dum2_Verdict::Fell;
    if (dum2 == Dum2_Verdict::Level &&
        Claim_Stands(m, out, c, "Chi2 did not decrease beyond its rounding (Dum 2)")) {
      End_Where_Chi2_Stopped_Falling(m, out, ne, c, objective);
      break;
    }
    if (m.Conv_By_Shifts && m.Dum == 2) dum2_prev = objective;
    Write_Screen_Line(fortio::Format("(A,I4)", " Writing results for cycle", c));
    // The values before the report's shifts, to undo them (after the last cycle the final
    // pass of the run judges its shifts).
    if (step_control) {
      m.Save_Values();
      Keep_Base_Windows(*m.Patterns);
      if (m.Keep_Best_Values && (!out.Has_Best || objective.Value < out.Lowest.Value)) {
        m.Keep_Best_Values();
        out.Has_Best = true;
        out.Lowest_Cycle = c;
        out.Lowest = objective;
        out.Lowest_Chi2 = chi2;
        out.Lowest_Solution = ne;
      }
      sc.have_applied = true;
      sc.chi2_before = chi2;
      sc.objective_before = objective;
      sc.floors_before = Scales_At_Their_Floor(m);
    }
    if (m.Write_Cycle_Results) m.Write_Cycle_Results(c, report_state, ne);
    out.Shifts_Applied = true;
    out.Final_Report = c == m.NCY;
    if (report_state == Calculated_Report) {
      out.Final_Report = true;
      break;
    }
    if (dum2 == Dum2_Verdict::Rose) {
      Write_Screen_Line(fortio::Format("(A,I4)", " STOP at cycle", c));
      Write_Screen_Line(" because of divergence");
      Show_Stop_Warning_Box(" STOP because of divergence", true);
      return Stopped(out, fortio::Format("(A,I4,A)", " => The refinement stops at cycle", c,
                                         ": STOP because of divergence (Chi2 rose beyond its rounding, Dum 2)"));
    }
    // The largest shift against eps times its deviation (the first such parameter on ties).
    int kmax = 0;
    float rmax = 0.0f;
    for (int k = 1; k <= npar; ++k) {
      const float r = ne.VX[static_cast<std::size_t>(k - 1)] /
                      std::max(1.0e-7f, m.Eps * std::sqrt(std::abs(ne.A(k, k))));
      if (kmax == 0 || std::abs(r) > std::abs(rmax)) {
        kmax = k;
        rmax = r;
      }
    }
    // Where a limit of the step stopped it at a width's bound, small shifts are convergence only
    // where the free step is small too: a bound that binds at a square close to 0 with its whole
    // width moves the sum by nothing the test could tell, one that stops a step the equations
    // want says nothing of the minimum. A square held at its edge is a bound of the minimum
    // itself: the values settled along it are converged. So is a limit on a square that the
    // steps of the last cycles carried across its edge (Width_Edge_Memory::Crossed): the square
    // stands at the kink of the sum at its edge, where the equations of either side foresee a
    // step that the counts of the other side do not follow, and its free step measures that
    // kink, not the way to the minimum.
    const bool off_edges = std::any_of(out.Width_Edges_Bound.begin(), out.Width_Edges_Bound.end(), [&m](const Width_Edge& e) {
      return !e.At_Edge && m.Width_Memory.Crossed.count(e.Key) == 0;
    });
    bool free_settled = true;
    for (int k = 1; k <= npar && off_edges && static_cast<std::size_t>(k) <= free_step.size(); ++k)
      free_settled = free_settled && std::abs(free_step[static_cast<std::size_t>(k - 1)]) <=
                                         std::max(1.0e-7f, m.Eps * std::sqrt(std::abs(ne.A(k, k))));
    // Shifts that fall by a steady ratio from cycle to cycle are small long before the values
    // stop: judged by the change of Chi2, a rerun from the values written takes two cycles at
    // least, and what those would move must be within a tenth of the deviations too. So after
    // the lists were built again ahead of a claim, where the first shifts on the new list are
    // already small.
    int kcreep = 0;
    float tail = 0.0f, rho = 0.0f;
    if (npar >= 1 && (!m.Conv_By_Shifts || built_ahead) && std::abs(rmax) <= 1.0f && free_settled)
      for (int k = 1; k <= npar; ++k) {
        float r = 0.0f;
        const float left = Tail_Of_The_Shifts(out, k, r);
        if (left > Still_Step && left > tail) {
          kcreep = k;
          tail = left;
          rho = r;
        }
      }
    const bool shifts_settled = std::abs(rmax) <= 1.0f && free_settled && kcreep == 0;
    if (std::abs(rmax) > 1.0f) {
      const std::string name = static_cast<std::size_t>(kmax) <= m.NAMPAR.size()
                                   ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(kmax - 1)])
                                   : std::string();
      Write_Screen_Line(fortio::Format("(A,A,A,F8.2,A)", " Conv. not yet reached -> [Max] Shift(", name,
                                       ")/(eps*Sigma)=", rmax, " abs> 1"));
    } else if (!free_settled) {
      // The shifts applied are small, the step the equations want is not: the largest of that.
      int kf = 0;
      float rf = 0.0f;
      for (int k = 1; k <= npar && static_cast<std::size_t>(k) <= free_step.size(); ++k) {
        const float r = free_step[static_cast<std::size_t>(k - 1)] / std::max(1.0e-7f, m.Eps * std::sqrt(std::abs(ne.A(k, k))));
        if (kf == 0 || std::abs(r) > std::abs(rf)) {
          kf = k;
          rf = r;
        }
      }
      Write_Screen_Line(fortio::Format("(A,A,A,F8.2,A)", " Conv. not yet reached -> [Max] Shift(", Parameter_Name(m, kf),
                                       ")/(eps*Sigma)=", rf, " abs> 1 in the step the width limits cut short"));
    } else if (kcreep > 0) {
      Write_Screen_Line(fortio::Format("(A,A,A,F5.2,A,F6.2,A)", " Conv. not yet reached -> the shifts of ",
                                       Parameter_Name(m, kcreep), " fall by", rho, " a cycle: the next two would move it",
                                       tail, " times its deviation"));
    }
    bool converged = false;
    if (m.Conv_By_Shifts) {
      // Small shifts are convergence only where this cycle did not raise Chi2.
      converged = shifts_settled && !rose;
    } else {
      // Free intensities move without a parameter: the fit has settled when the intensities
      // are the least-squares ones of the cycle's profile, and Chi2 and the shifts have
      // settled. A cycle that refines nothing and changes no free intensity (none formed)
      // leaves Chi2 as it is because nothing can change it: that is no convergence (said once;
      // the cycles run to their number).
      Cycle_Model::Free_Intensity_Check check;
      if (m.Free_Intensity_Optimum) check = m.Free_Intensity_Optimum();
      const bool stuck = npar == 0 && !check.Solved && (!m.Free_Intensities_Changed || m.Free_Intensities_Changed() == 0);
      if (stuck && !out.Nothing_To_Change) {
        const std::string line =
            fortio::Format("(A,I4,A)", " => Cycle", c,
                           ": nothing is refined and no free intensity moved: Chi2 cannot change, there is no convergence to reach");
        Write_Screen_Line(line);
        if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
      }
      out.Nothing_To_Change = stuck;
      // The change of the weighted sum of squares, which the number of points with Bragg
      // contributions (the global Chi2's divisor) does not move.
      // A change within the rounding of the two sums is none.
      const double moved_by = objective_prev >= 0.0 ? std::abs(objective_prev - objective.Judged()) : 1.0e37;
      const float change = objective_prev >= 0.0 ? static_cast<float>(moved_by / std::max(objective.Value, 1.0e-30)) : 1.0e37f;
      const bool chi2_settled =
          moved_by <= m.Chi2_Tolerance * objective.Value + objective.Rounding + objective_prev_rounding && !rose;
      const bool intensities_settled =
          !m.Free_Intensity_Optimum || (check.Solved && check.Optimal && check.Gain <= m.Chi2_Tolerance);
      if (!stuck && shifts_settled && !chi2_settled && chi2_prev < 1.0e37f)
        Write_Screen_Line(fortio::Format("(A,G12.5,A,G10.3)", " Conv. not yet reached -> Chi2 changed by", chi2 - chi2_prev,
                                         ", relative abs>", m.Chi2_Tolerance));
      if (!stuck && m.Free_Intensity_Optimum && check.Solved && !intensities_settled)
        Write_Screen_Line(check.Optimal ? fortio::Format("(A,G10.3,A,G10.3)",
                                                         " Conv. not yet reached -> the free intensities lowered the residual by",
                                                         check.Gain, ", relative abs>", m.Chi2_Tolerance)
                                        : std::string(" Conv. not yet reached -> the least-squares free intensities were not reached"));
      converged = !stuck && chi2_settled && shifts_settled && intensities_settled;
      out.Unsettled.clear();
      if (!converged) {
        auto add = [&out](const std::string& t) { out.Unsettled += (out.Unsettled.empty() ? "" : "; ") + t; };
        if (stuck) add("nothing could change Chi2");
        if (!shifts_settled && kcreep > 0) {
          add(fortio::Format("(A,A,A,F5.2,A,F6.2,A)", "the shifts of ", Parameter_Name(m, kcreep), " fell by", rho,
                             " a cycle: the next two would have moved it", tail, " times its deviation"));
        } else if (!shifts_settled) {
          const std::string name = static_cast<std::size_t>(kmax) <= m.NAMPAR.size()
                                       ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(kmax - 1)])
                                       : std::string();
          add(fortio::Format("(A,A,A,F10.2,A)", "the shift of ", name, " was", std::abs(rmax), " times eps times its deviation"));
        }
        if (!stuck && rose) add("Chi2 rose in the last cycle");
        else if (!stuck && !chi2_settled && chi2_prev < 1.0e37f)
          add(fortio::Format("(A,G10.3,A)", "Chi2 changed by", change, " of itself in the last cycle"));
        if (m.Free_Intensity_Optimum && check.Solved && !check.Optimal)
          add("the least-squares free intensities were not reached");
        else if (m.Free_Intensity_Optimum && check.Solved && check.Gain > m.Chi2_Tolerance)
          add(fortio::Format("(A,G10.3,A)", "the free intensities were still moving (forming them lowered the residual by",
                             check.Gain, " of itself)"));
      }
      chi2_prev = chi2;
      objective_prev = objective.Value;
      objective_prev_rounding = objective.Rounding;
    }
    // A test met at values whose reflections were listed, or found reaching each point, for
    // other values: the cycles go on with them built again (Claim_Stands).
    if (converged && !Claim_Stands(m, out, c, "the shifts met the test of convergence")) converged = false;
    // A claim with reflections clamped just beyond the edge of their Gaussian squares, which no
    // step could see lifted: where lifting them lowers the sum, the cycles go on from there.
    if (converged && probe_equations.npar > 0 && Edge_Probe_Lowers(m, out, c, probe_equations, "the shifts met the test of convergence"))
      converged = false;
    // Near the test, with every reflection of some width and the sum all but settled, the lists
    // the claim would build again are built now: a reflection that the refined cell brought into
    // the range is then refined with the rest in the cycles the values still take, where the claim
    // would find it only once the others had settled, and take further cycles for it. Where the
    // matrix is singular along some direction, or a step is held, the deviations say nothing of
    // how near the values are; so where the parameters of directions found singular at earlier
    // cycles are all but singular still, the rounding no longer showing it: two of them
    // correlated to within 1e-3 of one.
    const auto still_singular = [&ne, &said_null]() {
      std::vector<int> near;
      for (const std::vector<int>& d : said_null)
        for (const int k : d)
          if (k >= 1 && k <= ne.npar && std::find(near.begin(), near.end(), k) == near.end()) near.push_back(k);
      for (std::size_t i = 0; i < near.size(); ++i)
        for (std::size_t j = i + 1; j < near.size(); ++j) {
          const double aii = std::abs(ne.A(near[i], near[i])), ajj = std::abs(ne.A(near[j], near[j]));
          if (aii > 0.0 && ajj > 0.0 &&
              std::abs(static_cast<double>(ne.A(near[i], near[j]))) >= Singular_Correlation * std::sqrt(aii * ajj))
            return true;
        }
      return false;
    };
    const double fell_by = objective_last >= 0.0 ? std::abs(objective_last - objective.Value) : 1.0e37;
    objective_last = objective.Value;
    if (!converged && c < m.NCY && !out.Lists_Built_Anew && out.Widthless == 0 && m.Null_Directions.empty() &&
        !still_singular() && !sc.step_held && std::abs(rmax) * m.Eps <= 1.0f &&
        fell_by < Settling_Fall * objective.Value &&
        Lists_Built_Again(m, out, c, "the shifts are within one deviation and Chi2 has all but settled, but"))
      built_ahead = true;
    // Values that swing around a point are the best state the run will claim at its end: where
    // the reflections reaching each point were found for other values, a step that widens the
    // peaks beyond them is turned back as well, and the swing only shows those windows. They
    // are found again, as before any claim, and the swing is judged anew from the next cycle.
    if (!converged && !out.Reorder && m.Ias != 1 && Find_Swing(out, Swing_Window, m.Chi2_Tolerance).Found &&
        !Claim_Stands(m, out, c, "the values swing around a point")) {
      out.Step_History.clear();
      out.Objective_History.clear();
    }
    Release_Holds_After_Lift(out, sc, c);
    // A test met at a quiet phase of a swing: the cycles end, without convergence, and the end of
    // the run takes the best state of the swing.
    if (converged && !sc.step_held && Swing_Denies_Convergence(m, out, c, "the shifts met the test of convergence")) break;
    if (converged && sc.step_held) {
      // The other values have settled with parameters held whose own step fails: the run
      // ends here (the final pass judges these last shifts) without convergence, and says
      // which parameters those are.
      Note_Back_To_Best(out, sc.failed_step, sc.failed_cycle);
      out.Held = true;
      Say(m, fortio::Format("(A,I4,A,I3,A,I3,A,A,A,I4,A)", " => Cycle", c, ": the other values have settled with",
                            static_cast<int>(out.Held_List.size()), " of", npar, " parameters held (the last ",
                            Parameter_Name(m, out.Best_Parameter), ", at its value of cycle", sc.failed_cycle,
                            "): the cycles end without convergence"));
      break;
    }
    if (converged) {
      end_code = 123;
      out.Converged_Step = ne;
      std::fill(ne.VX.begin(), ne.VX.end(), 0.0f);
      out.Cycle_No = m.NCY;
      out.Converged = true;
      out.Shifts_Applied = false;
      if (m.Convergence_Report_Begins) m.Convergence_Report_Begins();
      out.Chi2_Current = Global_Chi2(m, out, c, end_code);
      if (m.Write_Cycle_Results) m.Write_Cycle_Results(c, end_code, ne);
      out.Final_Report = true;
      if (m.At_Convergence) m.At_Convergence(c);
      break;
    }
    if (m.Between_Cycles) {
      int asked = c;
      m.Between_Cycles(asked);
      if (asked > m.NCY) {
        Write_Screen_Line(fortio::Format("(A,I4)", " Termination forced by user at cycle", c));
        Write_Screen_Line(" The program proceeds with final calculations");
        break;
      }
    }
  }
  // The passes after the cycles belong to none.
  Cycle_Of_Pass() = 0;
  if (negative_width) {
    Write_Screen_Line("Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
    Write_Screen_Line("Check the FWHM in the list of reflections given in the OUT file ...");
    Write_Screen_Line("Restart, eventually, with new values of half-width parameters ...");
  }
  Write_Screen_Line("Normal end, final calculations and writing...");
  return out;
}

}  // namespace rivano
