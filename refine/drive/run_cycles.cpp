// The least-squares cycles of a run: the cycle records are built from the model that the
// set-up prepared, the cycle driver runs them with the cycle report applying the shifts,
// and the calculated profiles go back into the run's arrays for the end of the run.
#include "refine/drive/run_cycles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <tuple>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/dims_state.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/output/correlation_report.h"
#include "refine/lsq/base_windows.h"
#include "refine/lsq/bragg_r_factors.h"
#include "refine/drive/cycle_driver.h"
#include "refine/rules/claims.h"
#include "refine/rules/objective.h"
#include "refine/rules/step_judge.h"
#include "refine/lsq/cycle_results.h"
#include "refine/lsq/free_intensity_coupling.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/lsq/magnetic_shifts.h"
#include "refine/lsq/phase_contributions.h"
#include "refine/lsq/restraint_report.h"
#include "refine/lsq/report_common.h"
#include "refine/lsq/restraints.h"
#include "refine/output/end_of_run.h"
#include "refine/lsq/shift_application.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/run_files.h"
#include "refine/model/integrated_phase_parameters.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/model/atom_sites.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/final_structure_factors.h"
#include "refine/drive/trial_writes.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/run/phase_scattering.h"
#include "refine/run/reliability_report.h"
#include "refine/model/stop_request.h"
#include "refine/sxtal/laue_corrections.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sfac/model_strf.h"
#include "refine/sxtal/sc_r_factors.h"

namespace rivano {

Cycle_Summary& Last_Cycle_Summary() {
  static Cycle_Summary s;
  return s;
}

namespace {

// The lines a safeguard shows in a cycle's report: they are shown again by a shorter step
// of the same shifts only where they differ.
bool Is_Warning_Line(std::string_view line) {
  return line.find("arning") != std::string_view::npos || line.find("ARNING") != std::string_view::npos;
}

// Passes every line on to the sink it wraps and keeps the warnings among them.
class Warning_Keeping_Sink : public Forwarding_Sink {
 public:
  explicit Warning_Keeping_Sink(Message_Sink& inner) : Forwarding_Sink(inner) {}
  std::set<std::string> Warnings;
  void Screen_Line(std::string_view text) override {
    if (Is_Warning_Line(text)) Warnings.emplace(text);
    inner_.Screen_Line(text);
  }
};

// The atoms of rigid bodies have their positions once a pass has built them (the control
// file holds none): their sites are those positions' for the report and the files of the
// end of the run.
void Refresh_Rigid_Body_Sites() {
  const Pcr_Model& md = Pcr_Model_State();
  for (int k = 1; k <= std::clamp(md.Head.Nph, 0, lim::NPHT); ++k) {
    if (std::abs(md.Phases[static_cast<std::size_t>(k - 1)].Jbt) != 4) continue;
    const int first = md.Atom_Offset(k) + 1;
    for (int g = first; g < first + md.Phases[static_cast<std::size_t>(k - 1)].Nat && g <= lim::NATS; ++g)
      Store_Site_Multiplicity(k, g, 0, false);
  }
}

// A pattern or a phase whose calculated values the cycles cannot form would leave the run
// refining the rest as if it were not there, and end as a success: it stops the run instead,
// saying what is missing.
void Refuse_What_The_Cycles_Cannot_Compute(const Cycle_Run& run) {
  const Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  for (const Cycle_Pattern_Data& d : run.Data) {
    const int q = d.Pattern;
    if (q < 1 || q > NPATT || pcr::Files(q).Flag != 1) continue;
    if (!d.Built) {
      Show_Stop_Warning_Box(fortio::Format("(A,I3,A)", " => Pattern", q,
                                           ": refinement against integrated intensities is not available in this program"),
                            true);
      return;
    }
    if (d.Integrated) continue;   // every job code has its single-crystal structure factor
    for (int p = 1; p <= nph; ++p) {
      const auto k = static_cast<std::size_t>(p - 1);
      const Phase_Record& ph = m.Phases[k];
      const int jbt = std::abs(ph.Jbt);
      if (ph.Phase_Inactive || ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] == 0 || ph.Nat <= 0 ||
          jbt == 2 || jbt == 3)
        continue;
      const bool computed = (k < d.Has_Strf.size() && d.Has_Strf[k]) || (k < d.Dispatched.size() && d.Dispatched[k]);
      if (!computed) {
        Show_Stop_Warning_Box(fortio::Format("(A,I3,A,I4,A)", " => Phase", p, " (Jbt =", ph.Jbt,
                                             "): its structure factor is not available in this program"),
                              true);
        return;
      }
    }
  }
}

// The record of the cycle report for an integrated-intensity pattern: no points, and the
// phases that its intensity pass evaluates, which go to their own R-factors.
Rf_Pattern Integrated_R_Pattern(const Cycle_Pattern& c) {
  const Pcr_Model& m = Pcr_Model_State();
  Rf_Pattern p;
  p.Number = c.Number;
  p.Active = c.Refined;
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  p.Phases.resize(static_cast<std::size_t>(nph));
  for (int k = 1; k <= nph; ++k) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(k - 1)];
    Rf_Phase& o = p.Phases[static_cast<std::size_t>(k - 1)];
    o.Irf = ph.Irf[static_cast<std::size_t>(c.Number - 1)];
    o.Jbt = ph.Jbt;
    // Only the intensity phases are reported: a phase of the pattern with another Irf has
    // no profile here.
    o.In_Pattern = std::abs(o.Irf) == 4 && ph.Phase_Contribution[static_cast<std::size_t>(c.Number - 1)] != 0;
  }
  return p;
}

// Convergence is judged by the shifts, except when a profile-matching phase keeps its scale
// fixed: its free intensities then move without a parameter, and the change of Chi2 decides
// with the shifts.
bool Converge_By_Shifts() {
  Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  const int npatt = std::clamp(m.Head.NPATT, 1, NPATT);
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3) continue;
    for (int q = 1; q <= npatt; ++q)
      if (ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0 &&
          m.Phase_Pattern_Parameters.N(p, phase_slot::Scale, q) == 0)
        return false;
  }
  return true;
}

// The points of a pattern as the statistics read them, from its record after the profile
// pass; index holds the first contributing reflection of each point (0: none), and bk the
// background of a background read from a file, transformed as the cycles take it.
Pattern_Points Points_Of(const Cycle_Pattern& p, std::vector<int>& index, std::vector<float>& bk, int npar) {
  const Run_Header& h = Pcr_Model_State().Head;
  const std::size_t n = p.x.size();
  index.assign(n, 0);
  for (std::size_t i = 0; i < n && i < p.Table.First.size(); ++i)
    if (p.Table.Has(static_cast<int>(i))) index[i] = p.Table.First[i] + 1;
  Pattern_Points pts;
  pts.x = p.x;
  pts.yo = p.y;
  pts.yb = p.yc;
  pts.var = p.var;
  if (p.Background.Transformed) {
    bk.resize(p.bk.size());
    for (std::size_t i = 0; i < bk.size(); ++i) bk[i] = Get_Background_At_Point(p.Background, p.x, p.bk, static_cast<int>(i) + 1);
    pts.bk = bk;
  } else {
    pts.bk = p.bk;
  }
  pts.refl = index;
  pts.No_Bragg_Index = 0;
  for (const auto& [lo, hi] : p.Windows.Excluded) pts.Excluded.push_back({lo, hi});
  pts.Equal_Step = p.Windows.Constant_Step;
  pts.First_X = p.Windows.Thmin;
  pts.Step = p.Windows.Step;
  pts.NCY = h.NCY;
  pts.npar = npar;
  pts.NPATT = std::clamp(h.NPATT, 1, NPATT);
  return pts;
}

// The report blocks of the cycles that read the patterns' records, for the time of the cycles.
// What the cycle driver and the cycle report leave for the report blocks of a cycle.
struct Cycle_Values {
  float Condition = 0.0f;
  double Residual = 0.0;
  Cycle_Shift_Pass Pass;
  Restraint_Model Restraints;
  // The report of a cycle takes the free intensities that its R-factor pass extracted into
  // the model for the next cycle (the quiet re-application of halved shifts does not: its
  // records hold the profile of the cycle being retried), counting those that changed.
  bool Keep_Free_Intensities = false;
  int Free_Intensities_Changed = 0;
  // Likewise the Fourier-filtered background (Nba -2) takes the residual of a cycle only in
  // the cycle's own report: the profile of a retried cycle is that of the step being undone.
  bool Filter_Background = false;
};

// The R-factor pass of the run's patterns from their last profile, with the partition of free
// intensities made up to `passes` times; when `keep`, the intensities it extracted go into the
// model. Returns how many changed there.
int Bragg_R_Factors_Of_Run(const Cycle_Run& run, bool listing, int cycle, int passes, bool keep) {
  std::vector<Rf_Pattern> patterns;
  for (std::size_t k = 0; k < run.Patterns.size(); ++k) {
    const Cycle_Pattern& p = run.Patterns[k];
    if (p.Refined) patterns.push_back(p.Integrated ? Integrated_R_Pattern(p) : Bragg_R_Pattern(p, run.Data[k].Corr));
  }
  Rf_Run r;
  r.Patterns = &patterns;
  r.Cry = Pcr_Model_State().Head.Cry;
  r.Listing_Unit = 7;
  r.Partition_Passes = passes;
  // Laue patterns are reported by their own evaluation (the same block).
  r.Calc_Sc_R_Factors = [](int n, int p, int mode, int pass_on) {
    if (pcr::Pat(n).Uni == 10)
      Calc_Laue_R_Factors(n, p, mode, pass_on);
    else
      Calc_Sc_R_Factors(n, p, mode, pass_on);
  };
  Calc_Bragg_R_Factors(r, listing, cycle);
  return keep ? Store_Free_Intensities(run, patterns) : 0;
}

// Whether the cycles' reports make the partition of free intensities: some profile-matching
// phase keeps a fixed scale, and the report computes R-factors (not with Opt 1 when the last
// phase has atoms).
bool Free_Intensities_Extracted() {
  if (Converge_By_Shifts()) return false;
  const Pcr_Model& md = Pcr_Model_State();
  const int nph = std::clamp(md.Head.Nph, 0, NPHT);
  bool last_table = false;
  for (int j = 1; j <= nph; ++j) {
    const Phase_Record& ph = md.Phases[static_cast<std::size_t>(j - 1)];
    if (!ph.Phase_Inactive) last_table = std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3;
  }
  return !(md.Head.Opt != 0 && last_table);
}

// The free-intensity columns of a pattern of the run from its last profile, with the
// R-factor record they belong to; false when the profile cannot give them.
bool Free_Columns_Of(const Cycle_Run& run, std::size_t k, Rf_Pattern& record, std::vector<Free_Intensity_Column>& columns,
                     bool unit = false) {
  std::vector<Rf_Pattern> patterns{Bragg_R_Pattern(run.Patterns[k], run.Data[k].Corr)};
  Rf_Run r;
  r.Patterns = &patterns;
  r.Cry = Pcr_Model_State().Head.Cry;
  r.Listing_Unit = 0;
  r.Columns = &columns;
  r.Unit_Columns = unit;
  if (!Calc_Bragg_R_Factors(r, false, 0)) return false;
  record = std::move(patterns.front());
  return true;
}

// The free intensities of the reflections as the run starts (the estimates of a phase without
// atoms, the squared structure factors of one with atoms, those of a reflection file), by
// pattern, phase, indices and propagation vector: the shares of reflections at one position.
using Start_Key = std::tuple<int, int, int, int, int, int>;
using Start_Intensities = std::map<Start_Key, float>;

// What forming the free intensities before a cycle found (Cycle_Model::Free_Intensity_Check)
// and how many it changed.
struct Free_Intensity_Outcome {
  Cycle_Model::Free_Intensity_Check Check;
  int Changed = 0;
};

// The free intensities for a cycle: the non-negative least-squares intensities of the profile
// of the current values (everything else held), which the coupling of the free intensities
// into the cycle's equations takes them to be. A cycle's shifts move the peaks: intensities
// that belong to the peaks before the shifts fit worse than the shifts do, and a partition of
// the observed counts, made again and again, reaches the least-squares shares only over many
// cycles where peaks overlap (each partition moves them part of the way). Reflections whose
// peaks stand at one position (within Coincident_Step of the pattern's step) cannot be told
// apart by the pattern: they share their intensity in the ratio they start with, equal for a
// phase without atoms and generated reflections, that of the start's intensities otherwise. The
// profile of the values with the intensities it replaced is computed first (the residuals of
// the solution); nothing is written on the screen or in the listing.
constexpr double Coincident_Step = 0.01;

// The columns of a pattern's free intensities by position: those of one phase whose
// reflections (the first of each column) stand within Coincident_Step of the pattern's step of
// the first of their group; each group in the order of position.
std::vector<std::vector<std::size_t>> Coincident_Groups(const Rf_Pattern& record, const std::vector<Free_Intensity_Column>& columns) {
  std::vector<int> phase(columns.size(), 0);
  std::vector<float> M(columns.size(), 0.0f);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].Reflections.empty() || columns[c].Reflections.front() >= record.Refl.size()) continue;
    const Rf_Reflection& r = record.Refl[columns[c].Reflections.front()];
    int ph = 0, component = 0;
    std::array<int, 3> hkl{};
    Decode_Irefs(r.IREFS, ph, component, hkl);
    if (ph < 1 || static_cast<std::size_t>(ph) > record.Phases.size()) continue;
    phase[c] = ph;
    M[c] = Corrected_Position(record, record.Phases[static_cast<std::size_t>(ph - 1)], r).M;
  }
  const std::size_t n = record.TXV.size();
  const double step = n >= 2 ? std::abs(static_cast<double>(record.TXV[n - 1]) - record.TXV[0]) / static_cast<double>(n - 1) : 0.0;
  std::vector<std::size_t> by_position(columns.size());
  std::iota(by_position.begin(), by_position.end(), 0);
  std::stable_sort(by_position.begin(), by_position.end(),
                   [&](std::size_t a, std::size_t b) { return std::make_pair(phase[a], M[a]) < std::make_pair(phase[b], M[b]); });
  std::vector<std::vector<std::size_t>> groups;
  for (const std::size_t c : by_position) {
    if (!groups.empty()) {
      const std::size_t head = groups.back().front();
      if (phase[c] == phase[head] && phase[c] > 0 && std::abs(static_cast<double>(M[c]) - M[head]) <= Coincident_Step * step) {
        groups.back().push_back(c);
        continue;
      }
    }
    groups.push_back({c});
  }
  return groups;
}

Free_Intensity_Outcome Solve_Free_Intensities_Of_Run(Cycle_Run& run, Start_Intensities& start, bool& start_taken) {
  Free_Intensity_Outcome outcome;
  const Pcr_Model& md = Pcr_Model_State();
  const Reflection_Arrays_Type& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated()) return outcome;
  double before = 0.0, after = 0.0;
  bool optimal = true, solved = false;
  for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
    Cycle_Pattern& p = run.Patterns[k];
    if (!p.Refined || p.Integrated) continue;
    p.Keep_Rows = true;
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, Run_Threads(), 0);
    if (p.Row_Weight.empty() || p.Row_Residual.size() != p.Row_Weight.size()) continue;
    Rf_Pattern record;
    std::vector<Free_Intensity_Column> unit;
    if (!Free_Columns_Of(run, k, record, unit, true) || unit.empty()) continue;
    const std::size_t npts = p.Row_Weight.size();
    // Each column's reflection, phase and current intensity (its reflections share it).
    struct Column_Of {
      int phase = 0;
      Start_Key key{};
      float ff = 0.0f;
    };
    std::vector<Column_Of> of(unit.size());
    for (std::size_t c = 0; c < unit.size(); ++c) {
      if (unit[c].Reflections.empty() || unit[c].Reflections.front() >= record.Refl.size()) continue;
      const Rf_Reflection& r = record.Refl[unit[c].Reflections.front()];
      int phase = 0, component = 0;
      std::array<int, 3> hkl{};
      Decode_Irefs(r.IREFS, phase, component, hkl);
      if (phase < 1 || static_cast<std::size_t>(phase) > record.Phases.size()) continue;
      of[c].phase = phase;
      of[c].key = {p.Number, phase, hkl[0], hkl[1], hkl[2], r.IHKL};
      // The intensity the profile was computed with: the model's (the optimised calculation
      // modes hold theirs apart from the peak records).
      const int e = Free_Intensity_Entry(run, k, unit[c].Reflections.front());
      of[c].ff = e >= 1 && e <= ra.FF.Extent(0) && run.Data[k].Pattern <= ra.FF.Extent(1) ? ra.FF(e, run.Data[k].Pattern) : r.FF;
    }
    if (!start_taken)
      for (const Column_Of& o : of)
        if (o.phase > 0) start.emplace(o.key, o.ff);
    // The counts the free intensities are to give: the residual with their own counts added.
    std::vector<double> target(npts, 0.0);
    for (std::size_t i = 0; i < npts; ++i) target[i] = p.Row_Residual[i];
    for (std::size_t c = 0; c < unit.size(); ++c)
      for (std::size_t e = 0; e < unit[c].At.size() && e < unit[c].Counts.size(); ++e) {
        const int i = unit[c].At[e];
        if (i >= 1 && static_cast<std::size_t>(i) <= npts)
          target[static_cast<std::size_t>(i - 1)] += static_cast<double>(unit[c].Counts[e]) * of[c].ff;
      }
    // The groups of columns of one phase at one position, each column with its share.
    const std::vector<std::vector<std::size_t>> groups = Coincident_Groups(record, unit);
    std::vector<double> share(unit.size(), 1.0);
    for (const std::vector<std::size_t>& g : groups) {
      if (g.size() < 2 || of[g.front()].phase < 1) continue;
      const Phase_Record& ph = md.Phases[static_cast<std::size_t>(of[g.front()].phase - 1)];
      const bool equal = ph.Nat == 0 && ph.Irf[static_cast<std::size_t>(p.Number - 1)] == 0;
      double sum = 0.0;
      for (const std::size_t c : g) {
        const auto it = start.find(of[c].key);
        share[c] = it != start.end() ? std::max(0.0, static_cast<double>(it->second)) : 0.0;
        sum += share[c];
      }
      if (equal || !(sum > 0.0))
        for (const std::size_t c : g) share[c] = 1.0;
    }
    std::vector<Free_Intensity_Column> merged;
    std::vector<double> current;
    for (const std::vector<std::size_t>& g : groups) {
      Free_Intensity_Column col;
      col.Pattern = unit[g.front()].Pattern;
      double held = 0.0, shares = 0.0;
      for (const std::size_t c : g) {
        for (std::size_t e = 0; e < unit[c].At.size() && e < unit[c].Counts.size(); ++e) {
          col.At.push_back(unit[c].At[e]);
          col.Counts.push_back(static_cast<float>(share[c] * unit[c].Counts[e]));
        }
        held += of[c].ff;
        shares += share[c];
      }
      merged.push_back(std::move(col));
      current.push_back(shares > 0.0 ? held / shares : 0.0);
    }
    const Free_Intensity_Solution sol = Nonnegative_Free_Intensities(p.Row_Weight, target, merged, current);
    solved = true;
    optimal = optimal && sol.Optimal;
    // The weighted residual sums over the points of the free intensities, with the
    // intensities held and with the solution.
    std::vector<double> model(npts, 0.0);
    for (std::size_t g = 0; g < merged.size(); ++g)
      for (std::size_t e = 0; e < merged[g].At.size(); ++e) {
        const int i = merged[g].At[e];
        if (i >= 1 && static_cast<std::size_t>(i) <= npts)
          model[static_cast<std::size_t>(i - 1)] += static_cast<double>(merged[g].Counts[e]) * sol.Value[g];
      }
    for (std::size_t i = 0; i < npts; ++i) {
      const double w = p.Row_Weight[i];
      if (!(w > 0.0)) continue;
      before += w * static_cast<double>(p.Row_Residual[i]) * p.Row_Residual[i];
      after += w * (target[i] - model[i]) * (target[i] - model[i]);
    }
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (const std::size_t c : groups[g]) {
        const auto f = static_cast<float>(share[c] * sol.Value[g]);
        for (const std::size_t j : unit[c].Reflections)
          if (j < record.Refl.size()) record.Refl[j].FF = f;
      }
    outcome.Changed += Store_Free_Intensities(run, {record});
  }
  start_taken = true;
  if (outcome.Changed > 0) Refresh_Held_Intensities(run);
  outcome.Check.Solved = solved;
  outcome.Check.Optimal = optimal;
  outcome.Check.Gain = before > 0.0 ? std::max(0.0, before - after) / before : 0.0;
  return outcome;
}

// What the coupling of a pattern's free intensities in a cycle leaves for their deviations:
// its rows, weights and columns, and the reflection entries of each column.
struct Coupled_Intensities {
  int Pattern = 0;
  std::size_t Record = 0;          // the pattern's place among the run's cycle records
  // Weight: the points' weights of the observations, without the pattern's weight in the
  // equations (the variances of the counts are their inverses).
  std::vector<float> Rows, Weight;
  std::vector<Free_Intensity_Column> Columns;
  std::vector<std::vector<int>> Entries;
};

// The free intensities of every pattern coupled into the normal equations of the cycle, from
// the rows its profile pass kept and the columns of its last profile; coupled receives what
// their deviations need.
void Couple_Run_Free_Intensities(Cycle_Run& run, Normal_Equations& ne, std::vector<Coupled_Intensities>& coupled) {
  coupled.clear();
  for (Cycle_Pattern& p : run.Patterns) p.Coupled_Intensities = 0;
  for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
    Cycle_Pattern& p = run.Patterns[k];
    if (!p.Refined || p.Integrated || p.Rows.empty()) continue;
    Rf_Pattern record;
    Coupled_Intensities c;
    std::vector<Free_Intensity_Column> columns;
    if (!Free_Columns_Of(run, k, record, columns)) continue;
    // Reflections at one position keep the ratio of their intensities: one column each group,
    // the fraction by which they move the same for all.
    for (const std::vector<std::size_t>& g : Coincident_Groups(record, columns)) {
      Free_Intensity_Column col = columns[g.front()];
      for (std::size_t m = 1; m < g.size(); ++m) {
        const Free_Intensity_Column& o = columns[g[m]];
        col.At.insert(col.At.end(), o.At.begin(), o.At.end());
        col.Counts.insert(col.Counts.end(), o.Counts.begin(), o.Counts.end());
        col.Reflections.insert(col.Reflections.end(), o.Reflections.begin(), o.Reflections.end());
      }
      c.Columns.push_back(std::move(col));
    }
    // The pattern's part of the matrix takes what its coupling changes.
    std::vector<float> before;
    if (!p.Normal_Part.empty()) before = ne.RJAC;
    if (!Couple_Free_Intensities(ne, p.Rows, p.Row_Weight, p.Row_Residual, c.Columns, &p.Coupled_Intensities)) continue;
    if (p.Normal_Part.size() == ne.RJAC.size() && before.size() == ne.RJAC.size())
      for (std::size_t e = 0; e < before.size(); ++e) p.Normal_Part[e] += ne.RJAC[e] - before[e];
    c.Pattern = run.Data[k].Pattern;
    c.Record = k;
    c.Rows = p.Rows;
    c.Weight = p.Row_Weight;
    if (p.Weight_Factor != 1.0f && p.Weight_Factor > 0.0f)
      for (float& w : c.Weight) w /= p.Weight_Factor;
    for (const Free_Intensity_Column& col : c.Columns) {
      std::vector<int> e;
      for (const std::size_t j : col.Reflections) e.push_back(Free_Intensity_Entry(run, k, j));
      c.Entries.push_back(std::move(e));
    }
    coupled.push_back(std::move(c));
  }
}

// The variances of the free intensities from the last cycle's coupling and the covariance of
// its parameters (the solved equations, scaled by max(chi2, 1)), by pattern and entry. Where
// the patterns weigh unlike, the counts of each pattern have the scale of its own variances.
void Store_Free_Intensity_Variances(const std::vector<Coupled_Intensities>& coupled, const Normal_Equations& cov, float chi2,
                                    const std::vector<Cycle_Pattern>& patterns, int npar, int npatt) {
  auto& store = End_Of_Run().Free_Intensity_Variance;
  const bool unlike = Unlike_Weights(patterns);
  for (const Coupled_Intensities& c : coupled) {
    if (c.Pattern < 1 || c.Pattern > NPATT) continue;
    const float scale =
        unlike && c.Record < patterns.size() ? static_cast<float>(Own_Variance_Scale(patterns[c.Record], npar, npatt)) : chi2;
    Free_Intensity_Terms terms;
    if (!Free_Intensity_Share_Terms(c.Rows, c.Weight, c.Columns, cov.npar, terms)) continue;
    std::vector<double>& v = store[static_cast<std::size_t>(c.Pattern - 1)];
    for (std::size_t col = 0; col < c.Entries.size(); ++col) {
      const double var = Free_Intensity_Variance(terms, col, cov, scale);
      for (const int e : c.Entries[col]) {
        if (e < 1) continue;
        if (v.size() < static_cast<std::size_t>(e)) v.resize(static_cast<std::size_t>(e), 0.0);
        v[static_cast<std::size_t>(e - 1)] = var;
      }
    }
  }
}

// The reflection lists of the patterns generated again at the current values (cycle 0: the
// final ones), the records of the cycles built anew when a list changed (every_phase: the lists
// of every phase, Generate_Reflection_List_Again). The deviations of
// the free intensities that the last coupling left go with their reflections to the new
// entries. True when a list changed.
bool Generate_Lists_Again(Cycle_Run& run, int npar, int cycle, bool calculation, bool every_phase = false) {
  bool changed = false;
  for (const Cycle_Pattern_Data& d : run.Data) {
    if (!d.Built || d.Integrated) continue;
    const Reflection_List_Change c = Generate_Reflection_List_Again(d.Pattern, cycle, every_phase);
    if (!c.Rebuilt) continue;
    changed = true;
    std::vector<double>& v = End_Of_Run().Free_Intensity_Variance[static_cast<std::size_t>(d.Pattern - 1)];
    if (v.empty()) continue;
    std::vector<double> moved;
    for (std::size_t e = 0; e < c.New_Entry.size() && e < v.size(); ++e) {
      const int to = c.New_Entry[e];
      if (to < 1) continue;
      if (moved.size() < static_cast<std::size_t>(to)) moved.resize(static_cast<std::size_t>(to), 0.0);
      moved[static_cast<std::size_t>(to - 1)] = v[e];
    }
    v = std::move(moved);
  }
  if (!changed) return false;
  Build_Cycle_Run(run, npar);
  for (Cycle_Pattern_Data& d : run.Data) d.Keep_Final_Strf = calculation;
  return true;
}

class Report_Hooks {
 public:
  Report_Hooks(Cycle_Run& run, Cycle_Values& cv) {
    const float& condition = cv.Condition;
    Cycle_Report_Hooks_Type& k = Cycle_Report_Hooks();
    saved_ = k;
    const int npar = run.npar;
    // A phase of integrated intensities counts the reflections of its file.
    k.Reflection_Count = [](int phase, int pattern) {
      return Integrated_Intensity_Phase(phase, pattern) ? Integrated_Intensities()(phase, pattern).Phase_Reflection_Count
                                                        : Reflection_Count()(phase, pattern);
    };
    k.Site_Multiplicity = [](int g) {
      return g >= 1 && g <= lim::NATS ? Atom_Site_Data().Mult[static_cast<std::size_t>(g - 1)] : 0;
    };
    k.Pattern_Statistics = [&run, npar](int q) {
      if (q < 1 || q > static_cast<int>(run.Patterns.size())) return;
      const Cycle_Pattern& p = run.Patterns[static_cast<std::size_t>(q - 1)];
      if (!p.Refined || p.Integrated || p.y.size() != p.x.size()) return;
      std::vector<int> index;
      std::vector<float> bk;
      Calc_Pattern_Statistics(q, Points_Of(p, index, bk, npar));
    };
    k.Reliability_Factors = [npar, &condition](int q, bool listing, bool final, int cycle, const std::string&) {
      const Run_Header& h = Pcr_Model_State().Head;
      Reliability_Report_Context ctx;
      ctx.NCY = h.NCY;
      ctx.npar = npar;
      ctx.NPATT = std::clamp(h.NPATT, 1, NPATT);
      ctx.Condition = condition;
      ctx.Rpa = h.Rpa;
      std::vector<std::string> kinds;
      for (int n = 1; n <= ctx.NPATT; ++n) kinds.push_back(Rfactor_Label(n));
      Write_Reliability_Factors(q, listing, final, cycle, kinds, ctx);
    };
    k.Bragg_R_Factors = [&run, &cv](bool listing, int cycle) {
      const int changed = Bragg_R_Factors_Of_Run(run, listing, cycle, Free_Intensity_Passes, cv.Keep_Free_Intensities);
      if (cv.Keep_Free_Intensities) cv.Free_Intensities_Changed += changed;
    };
    // The background of a pattern with Nba -2: the residual of the cycle, Fourier filtered,
    // is added to the point background, which the next cycle starts from.
    k.Fourier_Filter_Background = [&run, &cv](int q, int capacity) {
      if (!cv.Filter_Background) return;
      for (Cycle_Pattern& c : run.Patterns) {
        if (c.Number != q || !c.Refined || c.yc.size() != c.x.size() || c.bk.size() != c.x.size()) continue;
        Rf_Pattern p = Bragg_R_Pattern(c);
        const float window = Pcr_Model_State().Head.Inst[static_cast<std::size_t>(q - 1)].Fourier_Window;
        if (!Fourier_Filter_Background(p, window, capacity) || p.BK.size() != c.bk.size()) return;
        c.bk = p.BK;
        auto& pa = Dims().Arrays.Pattern_Arrays;
        if (pa.BK.Allocated() && q <= pa.BK.Extent(1))
          for (std::size_t i = 0; i < c.bk.size() && static_cast<std::int64_t>(i) < pa.BK.Extent(0); ++i)
            pa.BK(static_cast<int>(i) + 1, q) = c.bk[i];
      }
    };
    // The restraint blocks, from what the restraint step of the cycle computed.
    auto soft = [&cv](const Phase_Report_Frame& f, bool distances) {
      const auto pi = static_cast<std::size_t>(f.Phase - 1);
      const Restraint_Model& r = cv.Restraints;
      if (pi >= r.Phases.size() || pi >= r.Results.size() || !r.Phases[pi].Restraints) return;
      const Phase_Record& ph = Pcr_Model_State().Phases[pi];
      if (distances)
        Write_Distance_Restraints(Distance_Report_Block(ph.Dis, *r.Phases[pi].Restraints, r.Results[pi]), Pcr_Model_State().Head.Chi2_Current,
                                  static_cast<float>(cv.Residual), f.Switch);
      else
        Write_Angle_Restraints(Angle_Report_Block(ph.Ang, *r.Phases[pi].Restraints, r.Results[pi]), Pcr_Model_State().Head.Chi2_Current,
                               static_cast<float>(cv.Residual), f.Switch);
    };
    k.Distance_Restraints = [soft](const Phase_Report_Frame& f) { soft(f, true); };
    k.Angle_Restraints = [soft](const Phase_Report_Frame& f) { soft(f, false); };
    k.Linear_Restraints = [&cv](const Report_Switches& sw) {
      if (!cv.Restraints.Linear) return;
      Write_Linear_Restraints(Linear_Report_Lines(*cv.Restraints.Linear, cv.Pass), cv.Restraints.Linear_Restraint_Sum,
                              Pcr_Model_State().Head.Chi2_Current, static_cast<float>(cv.Residual), sw);
    };
    // The sums of the moment restraints of a magnetic phase, beside its moment table.
    Magnetic_Report_Hooks& mh = Magnetic_Hooks();
    saved_magnetic_ = mh;
    mh.Moment_Restraints = [&cv](int phase, const Report_Switches& sw) {
      const auto pi = static_cast<std::size_t>(phase - 1);
      const Restraint_Model& r = cv.Restraints;
      if (pi >= r.Results.size()) return;
      const Restraint_Statistics& st = r.Results[pi].Moments;
      Write_Moment_Restraints({st.N, st.Mean_Weighted, st.Rms}, Pcr_Model_State().Head.Chi2_Current,
                              static_cast<float>(cv.Residual), sw);
    };
  }
  ~Report_Hooks() {
    Cycle_Report_Hooks() = saved_;
    Magnetic_Hooks() = saved_magnetic_;
  }
  Report_Hooks(const Report_Hooks&) = delete;
  Report_Hooks& operator=(const Report_Hooks&) = delete;

 private:
  Cycle_Report_Hooks_Type saved_;
  Magnetic_Report_Hooks saved_magnetic_;
};

}  // namespace

namespace {

// The March-Dollase values whose texture factor passes what the single-precision sums of a
// cycle hold: a G1 (or the r of a multi-axial direction) g gives a reflection along its
// direction g^-3 times the mean intensity, and a derivative of 3 g^-4. As "NAME of VALUE (the
// texture factor reaches F)", joined; empty where none does.
std::string Overflowing_Textures(const std::vector<std::string>& names) {
  Pcr_Model& md = Pcr_Model_State();
  auto& pp = md.Phase_Pattern_Parameters;
  std::string t;
  auto add = [&](int phase, int s, int q, const std::string& what) {
    const float g = pp.V(phase, s, q);
    if (!(g > 0.0f) || !(1.0f / (g * g * g) > 1.0e9f)) return;
    const int k = std::abs(pp.N(phase, s, q));
    const std::string name = k >= 1 && static_cast<std::size_t>(k) <= names.size()
                                 ? ftext::Trimmed_Both(names[static_cast<std::size_t>(k - 1)])
                                 : what + " of phase " + std::to_string(phase) + " in pattern " + std::to_string(q);
    t += (t.empty() ? "" : ", ") + name + " of " + ftext::Trimmed_Both(fortio::Format("(ES9.2)", g)) + " (the texture factor of a reflection along its direction " +
         ftext::Trimmed_Both(fortio::Format("(ES10.2)", 1.0f / (g * g * g))) + " times the mean)";
  };
  for (int phase = 1; phase <= std::clamp(md.Head.Nph, 0, lim::NPHT); ++phase)
    for (int q = 1; q <= std::clamp(md.Head.NPATT, 0, lim::NPATT) && q <= pp.patterns; ++q) {
      const int nor = md.Head.Pat[static_cast<std::size_t>(q - 1)].Nor;
      if (nor == 1) add(phase, phase_slot::Pref1, q, "Pref1");
      if (nor == 2 || nor == 3)
        for (int i = 1; i <= std::clamp(Profile_Of(phase).Pp[static_cast<std::size_t>(q - 1)].naxes, 0, 5); ++i)
          add(phase, phase_slot::Multi_Axial_Base + 2 * i, q, "MD-r of axis " + std::to_string(i));
    }
  return t;
}

// A cycle whose Chi2 or shifts are not finite numbers (the model has run off to NaN or an
// overflow) ends the run before its shifts reach the model: the listing keeps the cycles
// before it, and no file is written from a model that holds no numbers. A texture whose
// factor overflows the sums is named as the cause.
void Stop_On_Non_Finite_Cycle(int cycle, const Normal_Equations& ne, const std::vector<std::string>& names) {
  std::string what;
  if (!std::isfinite(Pcr_Model_State().Head.Chi2_Current)) {
    what = "its Chi2 is not a finite number";
  } else {
    for (std::size_t k = 0; k < ne.VX.size() && what.empty(); ++k) {
      if (std::isfinite(ne.VX[k])) continue;
      what = "the shift of parameter " + std::to_string(k + 1) + (k < names.size() ? " (" + names[k] + ")" : std::string()) +
             " is not a finite number";
    }
  }
  if (what.empty()) return;
  const std::string texture = Overflowing_Textures(names);
  if (!texture.empty() && std::isfinite(Pcr_Model_State().Head.Chi2_Current))
    what = "its shifts are not finite numbers: the sums of its normal equations overflow with " + texture +
           "; start it nearer 1, or fix it for the first cycles";
  else if (!texture.empty())
    what += ": the sums overflow with " + texture + "; start it nearer 1, or fix it for the first cycles";
  const std::string line = " => The refinement stops at cycle " + std::to_string(cycle) + ": " + what +
                           (cycle > 1 ? "; the listing holds the cycles before it" : std::string());
  Show_Stop_Warning_Box(line, true);
}

// The results block of a run: the summary (unit 8) and the run-parameter records (unit 2)
// that a final report writes. A final report that follows another in one run (the closing
// report of values the run went back to, or kept part of the last step of) replaces the
// block of the one before: the run has one results block, with the values it writes to its
// control file.
class Results_Block {
 public:
  // Before a final report: the place of the first, to which a later one goes back.
  void Begin() {
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
      const int u = kUnits[i];
      if (!units::Inquire_Unit(u).opened) continue;
      if (mark_[i] >= 0 && mark_[i] <= units::Record_Mark(u))
        units::Cut_Back_To(u, mark_[i]);
      else
        mark_[i] = units::Record_Mark(u);
    }
  }

 private:
  static constexpr std::array<int, 2> kUnits{8, 2};
  std::array<std::int64_t, 2> mark_{-1, -1};
};

// The report of the cycle that reached convergence, held until the end of the run has judged
// the converged step: where the final pass undoes it, the closing report of the values the run
// goes back to takes its place, in the listing and on the screen, and the run has one closing
// report, that of the values it writes. The screen lines from that report to the judgement are
// held (the screen cannot take a line back) and shown then, in their order; in the listing and
// in a log file of the screen the report is cut out where it stands.
class Closing_Report_Hold {
 public:
  Closing_Report_Hold() = default;
  Closing_Report_Hold(const Closing_Report_Hold&) = delete;
  Closing_Report_Hold& operator=(const Closing_Report_Hold&) = delete;
  ~Closing_Report_Hold() { Release(); }

  // Before the report: where it begins.
  void Begin(int listing) {
    if (state_ != State::Idle) return;
    state_ = State::Writing;
    listing_ = listing;
    screen_unit_ = Message_Unit;
    listing_from_ = Mark(listing_);
    if (screen_unit_ == units::STDOUT_UNIT) {
      sink_ = std::make_unique<Holding_Sink>(Current_Message_Sink());
      was_ = Set_Message_Sink(sink_.get());
    } else {
      screen_from_ = Mark(screen_unit_);
    }
  }
  // After any report: the end of the one held.
  void Report_Written() {
    if (state_ != State::Writing) return;
    state_ = State::Held;
    listing_to_ = Mark(listing_);
    if (sink_) lines_from_ = 0, lines_to_ = sink_->Lines.size();
    else screen_to_ = Mark(screen_unit_);
  }
  // Before a closing report that replaces the one held: that one is taken out.
  bool Replaced() {
    if (state_ != State::Held) return false;
    state_ = State::Replaced;
    if (listing_from_ >= 0 && listing_to_ >= listing_from_) units::Cut_Out(listing_, listing_from_, listing_to_);
    if (sink_) {
      if (sink_->Holding && lines_to_ <= sink_->Lines.size())
        sink_->Lines.erase(sink_->Lines.begin() + static_cast<std::ptrdiff_t>(lines_from_),
                           sink_->Lines.begin() + static_cast<std::ptrdiff_t>(lines_to_));
    } else if (screen_unit_ != listing_ && screen_from_ >= 0 && screen_to_ >= screen_from_) {
      units::Cut_Out(screen_unit_, screen_from_, screen_to_);
    }
    return true;
  }
  bool Held() const { return state_ == State::Held; }
  // The end of the run is known: the lines held are shown.
  void Release() {
    if (state_ == State::Idle || state_ == State::Done) return;
    state_ = State::Done;
    if (!sink_) return;
    Set_Message_Sink(was_);
    sink_->Show();
    sink_.reset();
  }

 private:
  enum class State { Idle, Writing, Held, Replaced, Done };
  static std::int64_t Mark(int unit) { return unit > 0 && units::Inquire_Unit(unit).opened ? units::Record_Mark(unit) : -1; }
  State state_ = State::Idle;
  int listing_ = 0, screen_unit_ = units::STDOUT_UNIT;
  std::int64_t listing_from_ = -1, listing_to_ = -1, screen_from_ = -1, screen_to_ = -1;
  std::size_t lines_from_ = 0, lines_to_ = 0;
  std::unique_ptr<Holding_Sink> sink_;
  Message_Sink* was_ = nullptr;
};

// The solution a report is given: that of the cycles, without the deviations and correlations
// of the parameters of the null directions they found.
Normal_Equations Reported_Solution(const Normal_Equations& ne, const std::vector<Null_Direction>& nulls) {
  Normal_Equations shown = ne;
  Clear_Undetermined(shown, nulls);
  return shown;
}

// The reflection lists of the patterns (every per-reflection array, the free intensities among
// them, and the entry counts), with the codes of their reflections: kept with the values a step
// starts from and given back with them. The intensities formed at the values of a step that ran
// off (a profile that overflowed) are no intensities of the values before it (the forming at
// those values adds the counts of the intensities it starts from to the residual, and would
// carry their overflow into its own), and a list generated again at those values (profile
// matching with a refined cell) is not theirs.
struct Kept_Lists {
  std::vector<Pattern_Reflections_Copy> Patterns;
  std::vector<std::vector<std::int64_t>> Codes;
  std::vector<std::vector<float>> FF;
};

std::vector<std::int64_t> Codes_Of_Pattern(const Reflection_Arrays_Type& a, int q) {
  std::vector<std::int64_t> codes;
  int n = 0;
  for (int p = 1; p <= NPHT; ++p) n += std::max(Reflection_Count()(p, q), 0);
  n = static_cast<int>(std::min<std::int64_t>(n, a.IREFS.Extent(0)));
  for (int e = 1; e <= n; ++e) codes.push_back(a.IREFS(e, q));
  return codes;
}

Kept_Lists Keep_Lists() {
  Kept_Lists k;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.IREFS.Allocated()) return k;
  const int npatt = static_cast<int>(std::min<std::int64_t>(std::clamp(Pcr_Model_State().Head.NPATT, 1, NPATT), a.IREFS.Extent(1)));
  for (int q = 1; q <= npatt; ++q) {
    k.Patterns.push_back(Copy_Pattern_Reflections(a, q));
    k.Codes.push_back(Codes_Of_Pattern(a, q));
    std::vector<float> ff;
    for (std::size_t e = 1; e <= k.Codes.back().size() && a.FF.Allocated() && static_cast<std::int64_t>(e) <= a.FF.Extent(0) &&
                            q <= a.FF.Extent(1);
         ++e)
      ff.push_back(a.FF(static_cast<std::int64_t>(e), q));
    k.FF.push_back(std::move(ff));
  }
  return k;
}

// A list that is still the one kept gets its intensities back; one generated again since is
// put back whole. True when one was: the records of the cycles are then to be built anew.
bool Give_Back_Lists(const Kept_Lists& k) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.IREFS.Allocated()) return false;
  bool other = false;
  for (std::size_t i = 0; i < k.Patterns.size() && i < k.Codes.size() && i < k.FF.size(); ++i) {
    const int q = static_cast<int>(i) + 1;
    if (q > a.IREFS.Extent(1)) break;
    if (Codes_Of_Pattern(a, q) != k.Codes[i]) {
      Restore_Pattern_Reflections(a, k.Patterns[i]);
      other = true;
      continue;
    }
    for (std::size_t e = 0; e < k.FF[i].size(); ++e) a.FF(static_cast<std::int64_t>(e) + 1, q) = k.FF[i][e];
  }
  return other;
}

// The current value of every refined parameter, VALX(k) at [k - 1].
std::vector<float> Refined_Values(int npar) {
  std::vector<float> v(static_cast<std::size_t>(std::max(npar, 0)), 0.0f);
  const auto& rp = Dims().Arrays.Refinable_Parameters;
  if (!rp.VALX.Allocated()) return v;
  for (int k = 1; k <= npar && k < rp.VALX.Extent(0); ++k) v[static_cast<std::size_t>(k - 1)] = rp.VALX(k);
  return v;
}

// The values that the run goes on from after the retries of the step of `cycle` (the report
// of that cycle, above in the listing, shows the whole step): each refined parameter before
// the step, after the whole step and as kept, factor being the part of the step kept (0: the
// values before it).
void List_Kept_Values(int unit, int cycle, float factor, const std::vector<std::string>& names,
                      const std::vector<float>& before, const std::vector<float>& whole, const std::vector<float>& kept) {
  if (unit <= 0) return;
  if (factor > 0.0f)
    units::Write(unit, "(/,A,I4,A,F9.6,A,I4,A)", " => The values kept: those of cycle", cycle, " with its shifts times", factor,
                 " (the report of cycle", cycle, " above lists the whole step)");
  else
    units::Write(unit, "(/,A,I4,A,I4,A)", " => The values kept: those before the shifts of cycle", cycle,
                 " (the report of cycle", cycle, " above lists the whole step)");
  units::Write(unit, "(A)", "      No.  Name                       before step          whole step                kept");
  for (std::size_t k = 0; k < kept.size(); ++k)
    units::Write(unit, "(I9,2X,A20,3G20.8)", static_cast<int>(k + 1),
                 k < names.size() ? ftext::Fixed(names[k], 20) : std::string(20, ' '), k < before.size() ? before[k] : 0.0f,
                 k < whole.size() ? whole[k] : 0.0f, kept[k]);
  units::Write_Record(unit, "");
}

// The parameters the last solution held at bounds of their values, named for the end of the
// run.
void Note_Held_At_Bounds(Cycle_Summary& s, const Cycle_Outcome& out, const std::vector<std::string>& names) {
  s.Held_At_Bounds.clear();
  for (const Value_At_Bound& b : out.Held_At_Bounds)
    if (b.Parameter >= 1 && static_cast<std::size_t>(b.Parameter) <= names.size())
      s.Held_At_Bounds.push_back({ftext::Trimmed_Both(names[static_cast<std::size_t>(b.Parameter - 1)]), b.Bound});
}

}  // namespace

void Run_Refinement_Cycles(int& Abnormal_End, int npar) {
  Abnormal_End = 0;
  Run_Header& h = Pcr_Model_State().Head;
  Cycle_Run run;
  // The single-crystal agreement of an earlier run is not this run's.
  Reset_Sc_R_Factors();
  Reset_Laue_Corrections();
  Count_Sc_Npar_Phases();
  Build_Cycle_Run(run, npar);
  Refuse_What_The_Cycles_Cannot_Compute(run);
  // What the magnetic block of the report reads of the set-up; no moment of an earlier run.
  Set_Magnetic_Flags_From_Model();
  Reset_Magnetisation_Store();
  // A calculation moves nothing: the model of every pass is the one the run ends with.
  const bool calculation = npar == 0 || Cycles_End_After_First_Pass(run.Patterns);
  for (Cycle_Pattern_Data& d : run.Data) d.Keep_Final_Strf = calculation;

  Cycle_Model m;
  m.npar = npar;
  m.NCY = h.NCY;
  m.Eps = h.Eps;
  m.Ias = h.Ias;
  m.Unrelaxed_Shifts = h.R_at == 1.0f && h.R_an == 1.0f && h.R_pr == 1.0f && h.R_gl == 1.0f;
  m.Dum = h.Dum;
  m.Mat = h.Mat;
  m.NPATT = std::clamp(h.NPATT, 1, NPATT);
  m.Conv_By_Shifts = Converge_By_Shifts();
  m.Listing_Unit = 7;
  m.Cry = h.Cry;
  m.One_Pattern_Form = h.Single_Pattern_Layout;
  m.Headings.push_back(fortio::Format("(A,A,2X,A)", "Control file *.pcr: ", ftext::Trimmed_Both(Run_File_Code())));
  for (int q = 1; q <= m.NPATT; ++q) {
    const Pattern_Files& f = pcr::Files(q);
    if (f.Flag == 1)
      m.Headings.push_back(fortio::Format("(A,I3,2X,A)", "Pattern: ", q,
                                          ftext::Trimmed_Both(f.Data_Name) + ftext::Trimmed_Both(f.Data_Ext)));
  }
  Refinable_Parameters_Type& rp = Dims().Arrays.Refinable_Parameters;
  m.NAMPAR.resize(static_cast<std::size_t>(std::max(npar, 0)));
  if (rp.NAMPAR.Allocated())
    for (int k = 1; k <= npar && k <= rp.NAMPAR.Extent(0); ++k)
      m.NAMPAR[static_cast<std::size_t>(k - 1)] = std::string(ftext::Trim(rp.NAMPAR(k).View()));
  m.Patterns = &run.Patterns;
  m.Refined_Values = [npar] { return Refined_Values(npar); };
  // The restraints of the model, from the current values of each cycle.
  Cycle_Values cv;
  cv.Restraints = Restraint_Model_From_Pcr(npar);
  m.Restraints = &cv.Restraints;
  // The free intensities are the least-squares ones of the profile before every cycle (the
  // first too: a phase without atoms starts from estimates, one with atoms from its squared
  // structure factors, which share the intensity of reflections at one position).
  const bool free_intensities = !Converge_By_Shifts(), extracted = Free_Intensities_Extracted();
  Start_Intensities start;
  bool start_taken = false;
  Free_Intensity_Outcome formed;
  // The cycle whose set-up of the oriented form-factor objects the listing holds (a retry of
  // a cycle computes it again without a new set-up).
  int objects_set_up = 0;
  m.Prepare = [&run, &cv, &start, &start_taken, &formed, &objects_set_up, npar, free_intensities, extracted, calculation](int cycle) {
    Rigid_Bodies().Cycle = cycle;   // the rigid-body listings are written once per cycle
    if (cycle != objects_set_up) {
      Write_Object_Form_Factor_Setup(7);
      objects_set_up = cycle;
    }
    // A refined cell that moved reflections of a profile-matching phase across the ends of
    // the pattern: the list made anew, its records built as at the first cycle.
    bool fresh = cycle == 1;
    if (cycle > 1) {
      if (Generate_Lists_Again(run, npar, cycle, calculation))
        fresh = true;
      else
        Refresh_Cycle_Run(run);
      cv.Restraints = Restraint_Model_From_Pcr(npar);
    }
    for (Cycle_Pattern& p : run.Patterns) p.Keep_Rows = free_intensities && !p.Integrated;
    formed = Free_Intensity_Outcome{};
    if (extracted) {
      formed = Solve_Free_Intensities_Of_Run(run, start, start_taken);
      // The optimised calculation modes hold the intensity factors of the reflection list,
      // which a cycle's results replace by those of the cycle's peaks, the factors of the
      // intensities' columns: before the first cycle (and the first after a list was made
      // anew) the solution is formed again on them.
      bool modes = false;
      for (const Cycle_Pattern& p : run.Patterns) modes = modes || (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General);
      if (fresh && modes) {
        const int changed = formed.Changed;
        Store_Cycle_Results(run);
        Refresh_Cycle_Run(run);
        formed = Solve_Free_Intensities_Of_Run(run, start, start_taken);
        formed.Changed += changed;
      }
    }
  };
  // The report reads the calculated profiles from the run's arrays too.
  // Whether any cycle applied shifts (the model may then have moved).
  bool moved = false;
  // The refined values before the last report's shifts and after them, for the listing of
  // the values kept after retries.
  std::vector<float> values_before, values_whole;
  Results_Block results;
  // The warnings shown with the shifts of a cycle: its report's, and those of shorter steps of
  // the same shifts, each shown once.
  std::pair<int, std::set<std::string>> shown_warnings{-1, {}};
  // The report of a convergence that the end of the run may replace.
  Closing_Report_Hold held_report;
  m.Convergence_Report_Begins = [&held_report, &m] { held_report.Begin(m.Listing_Unit); };
  m.Write_Cycle_Results = [&run, &cv, &moved, &m, &values_whole, &results, &shown_warnings, &held_report, extracted,
                           npar](int cycle, int end_code, const Normal_Equations& ne) {
    Stop_On_Non_Finite_Cycle(cycle, ne, m.NAMPAR);
    moved = true;
    // A closing report after the convergence's gives the values the run ends with in its place.
    if (end_code == Converged_Report || end_code == Kept_Values_Report) held_report.Replaced();
    if (Cycle_Report_Switches(cycle, end_code).Final) results.Begin();
    Store_Cycle_Results(run);
    cv.Pass = Cycle_Shift_Pass{};
    // The intensities formed before the cycle stay: the R-factor partition of the report
    // only reports. A closing report, after the final pass, changes neither the intensities
    // nor the filtered background that pass computed the profile written with.
    const bool closing = end_code == Kept_Values_Report;
    cv.Keep_Free_Intensities = !extracted && !closing;
    cv.Filter_Background = !closing;
    cv.Free_Intensities_Changed = 0;
    Refresh_Rigid_Body_Sites();
    Warning_Keeping_Sink keep(Current_Message_Sink());
    Message_Sink* was = Set_Message_Sink(&keep);
    Write_Cycle_Results(cycle, end_code, Reported_Solution(ne, m.Null_Directions), cv.Pass);
    Set_Message_Sink(was);
    shown_warnings = {cycle, std::move(keep.Warnings)};
    values_whole = Refined_Values(npar);
    cv.Keep_Free_Intensities = false;
    cv.Filter_Background = false;
    if (pcr::Pat(1).Ls2 == 5) Write_Cycle_Viewer_Files();
    held_report.Report_Written();
  };
  // Step control: the model's values before a report moves them, and the shifts applied again
  // (scaled) by the same pass as the report's, with its listing, summary and screen lines
  // left out; the warnings of its safeguards still reach the screen.
  // (The model is large: the copy lives on the heap.)
  // The free intensities coupled to the parameters in the cycle whose values are kept go
  // with them: their variances are those of that cycle's solution.
  std::unique_ptr<Pcr_Model> saved;
  std::vector<Coupled_Intensities> coupled, coupled_saved;
  // The reflection lists and their free intensities go back with the values (profile matching).
  Kept_Lists lists_saved, lists_best;
  auto give_back = [&run, npar, calculation](const Kept_Lists& k) {
    if (!Give_Back_Lists(k)) return;
    Build_Cycle_Run(run, npar);
    for (Cycle_Pattern_Data& d : run.Data) d.Keep_Final_Strf = calculation;
  };
  m.Save_Values = [&saved, &values_before, &coupled, &coupled_saved, &lists_saved, npar, free_intensities] {
    if (!saved) saved = std::make_unique<Pcr_Model>(Pcr_Model_State());
    else *saved = Pcr_Model_State();
    values_before = Refined_Values(npar);
    coupled_saved = coupled;
    if (free_intensities) lists_saved = Keep_Lists();
  };
  m.Restore_Values = [&saved, &coupled, &coupled_saved, &values_before] {
    if (saved) Pcr_Model_State() = *saved;
    coupled = coupled_saved;
    // The values of the parameters go back with the model, until a report sets them again.
    auto& valx = Dims().Arrays.Refinable_Parameters.VALX;
    if (valx.Allocated())
      for (std::size_t k = 1; k <= values_before.size() && static_cast<std::int64_t>(k) < valx.Extent(0); ++k)
        valx(static_cast<int>(k)) = values_before[k - 1];
  };
  std::unique_ptr<Pcr_Model> best;
  std::vector<Coupled_Intensities> coupled_best;
  std::vector<float> values_best;
  m.Restore_Intensities = [&lists_saved, &give_back, free_intensities] {
    if (free_intensities) give_back(lists_saved);
  };
  m.Keep_Best_Values = [&best, &coupled, &coupled_best, &values_best, &lists_best, npar, free_intensities] {
    if (!best) best = std::make_unique<Pcr_Model>(Pcr_Model_State());
    else *best = Pcr_Model_State();
    coupled_best = coupled;
    values_best = Refined_Values(npar);
    if (free_intensities) lists_best = Keep_Lists();
  };
  m.Swap_Best_Values = [&best, &coupled, &coupled_best, &values_best, &lists_best, &give_back, npar, free_intensities] {
    if (!best) return;
    Pcr_Model now = Pcr_Model_State();
    Pcr_Model_State() = *best;
    *best = std::move(now);
    std::swap(coupled, coupled_best);
    if (free_intensities) {
      Kept_Lists current = Keep_Lists();
      give_back(lists_best);
      lists_best = std::move(current);
    }
    std::vector<float> values_now = Refined_Values(npar);
    auto& valx = Dims().Arrays.Refinable_Parameters.VALX;
    if (valx.Allocated())
      for (std::size_t k = 1; k <= values_best.size() && static_cast<std::int64_t>(k) < valx.Extent(0); ++k)
        valx(static_cast<int>(k)) = values_best[k - 1];
    values_best = std::move(values_now);
  };
  m.At_Best_Values = [&best, &values_best, npar] { return best && Refined_Values(npar) == values_best; };
  m.Restore_Best_Values = [&best, &coupled, &coupled_best, &lists_best, &give_back, free_intensities] {
    if (best) Pcr_Model_State() = *best;
    coupled = coupled_best;
    if (free_intensities) give_back(lists_best);
  };
  m.List_Kept_Values = [&m, &values_before, &values_whole, npar](int cycle, float factor) {
    List_Kept_Values(m.Listing_Unit, cycle, factor, m.NAMPAR, values_before, values_whole,
                     factor > 0.0f ? Refined_Values(npar) : values_before);
  };
  m.Apply_Shifts = [&cv, &m, &shown_warnings](int cycle, const Normal_Equations& ne) {
    Run_Header& head = Pcr_Model_State().Head;
    const int sho = head.Sho, ncy = head.NCY;
    head.Sho = 1;
    // Nor is it the final report when it moves the values of the last cycle (the final pass
    // judges its shifts): the closing report follows.
    head.NCY = std::max(ncy, cycle + 1);
    // The screen lines are caught whether the screen is the sink or a log unit.
    Capture_Sink quiet;
    Message_Sink* was = Set_Message_Sink(&quiet);
    const int unit = Message_Unit;
    Message_Unit = units::STDOUT_UNIT;
    cv.Pass = Cycle_Shift_Pass{};
    Write_Cycle_Results(cycle, 0, Reported_Solution(ne, m.Null_Directions), cv.Pass);
    Message_Unit = unit;
    Set_Message_Sink(was);
    head.Sho = sho;
    head.NCY = ncy;
    if (shown_warnings.first != cycle) shown_warnings = {cycle, {}};
    for (const std::string& line : quiet.lines) {
      if (!Is_Warning_Line(line) || !shown_warnings.second.insert(line).second) continue;
      if (unit == units::STDOUT_UNIT)
        Current_Message_Sink().Screen_Line(line);
      else
        units::Write_Record(unit, line);
    }
  };
  m.Between_Cycles = Run_Between_Cycles;
  m.Values_At_Bounds = [npar] { return Values_At_Bounds(npar); };
  m.Width_Edges = [&run, &m, npar](const Normal_Equations& ne) {
    return Width_Edges_Crossed(run.Patterns, ne, Pcr_Model_State().Head.R_pr, npar, &m.Width_Memory);
  };
  m.Note_Widths = [&run, &m](float step) { Note_Width_Squares(run.Patterns, m.Width_Memory, step); };
  // The probe of the clamped squares at a claim tries a step from the values the claim is made
  // at, and goes back to them exactly where it does not keep it. A profile matching forms its
  // free intensities anew with every pass: it is not probed.
  // What the trial writes stays only where it is kept: a warning of a safeguard that a trial
  // undone met (a width term clamped, its multiplier halved) tells of nothing that happened.
  std::unique_ptr<Pcr_Model> tried_from;
  Cycle_Shift_Pass pass_before;
  Trial_Writes trial_writes;
  std::pair<int, std::set<std::string>> warnings_before;
  if (!free_intensities && !calculation) {
    m.Shallow_Clamps = [&run, npar] { return Shallow_Clamps(run.Patterns, Pcr_Model_State().Head.R_pr, npar); };
    m.Try_Values = [&run, &m, &cv, &tried_from, &pass_before, &trial_writes, &warnings_before, &shown_warnings](
                       int cycle, const Normal_Equations& step) {
      if (!tried_from) {
        tried_from = std::make_unique<Pcr_Model>(Pcr_Model_State());
        pass_before = cv.Pass;
        warnings_before = shown_warnings;
        trial_writes.Begin();
      }
      m.Apply_Shifts(cycle, step);
      Refresh_Cycle_Run(run);
    };
    m.Undo_Try = [&cv, &tried_from, &pass_before, &trial_writes, &warnings_before, &shown_warnings](bool back) {
      if (tried_from && back) {
        Pcr_Model_State() = *tried_from;
        cv.Pass = pass_before;
        shown_warnings = warnings_before;
      }
      trial_writes.End(tried_from && back);
      tried_from.reset();
    };
  }
  m.Raise_Widths = [&run, &m, npar](int cycle, const Normal_Equations& last, bool narrow) {
    std::vector<float> lift = Widthless_Lift(run.Patterns, Pcr_Model_State().Head.R_pr, npar, narrow);
    if (lift.empty() || last.npar != npar) return std::vector<float>{};
    Normal_Equations step = last;
    step.VX = lift;
    m.Apply_Shifts(cycle, step);
    Refresh_Cycle_Run(run);
    return lift;
  };
  if (!calculation)
    m.Build_Again = [&run, npar](int cycle) { return Generate_Lists_Again(run, npar, cycle, false, true); };
  m.Free_Intensities_Changed = [&cv, &formed] { return cv.Free_Intensities_Changed + formed.Changed; };
  if (extracted) m.Free_Intensity_Optimum = [&formed] { return formed.Check; };
  for (auto& v : End_Of_Run().Free_Intensity_Variance) v.clear();
  if (free_intensities)
    m.Free_Intensity_Coupling = [&run, &coupled](Normal_Equations& ne) { Couple_Run_Free_Intensities(run, ne, coupled); };
  m.At_Convergence = [](int cycle) {
    if (Between_Cycles().Update_Live_Plot) Between_Cycles().Update_Live_Plot(cycle);
  };
  m.Pattern_Agreement = [npar](const Cycle_Pattern& p, int cycle, int end_code) {
    if (p.y.size() != p.x.size()) return;
    std::vector<int> index;
    std::vector<float> bk;
    Calc_Scor_Factor(p.Number, cycle, end_code, Points_Of(p, index, bk, npar));
  };
  m.Condition = &cv.Condition;
  // The cycle's global Chi2 is the run's current one, which the cycle report shows.
  m.Chi2 = &h.Chi2_Current;
  m.Weighted_Residual = &cv.Residual;

  Report_Hooks hooks(run, cv);
  Cycle_Outcome out = Run_Cycle_Loop(m);
  Abnormal_End = out.Abnormal_End;
  {
    // For the correlation report, without the parameters of the null directions.
    const Normal_Equations last = Reported_Solution(out.Last, m.Null_Directions);
    Final_Solution() = {last.npar, last.RJAC, last.VX, m.Null_Directions};
  }
  // The last cycle's intensities refined together with its parameters.
  if (out.Abnormal_End == 0 && npar > 0 && out.Last.npar == npar)
    Store_Free_Intensity_Variances(coupled, out.Last, out.Covariance_Chi2, run.Patterns, m.npar, m.NPATT);
  h.Chi2_Current = out.Chi2_Current;
  Cycle_Summary& s = Last_Cycle_Summary();
  s.Chi2_Initial = out.Chi2_Initial;
  s.Chi2_Final = out.Chi2_Current;
  s.Cycles_Done = out.Cycles_Run;
  s.Abnormal_End = out.Abnormal_End;
  s.Stop_Reason = out.Stop_Reason;
  s.Converged = out.Converged;
  s.Retries = out.Retries;
  s.Chi2_Rising = out.Chi2_Rose;
  s.Chi2_Last_Cycle = out.Chi2_Current;
  s.Clamped_Widths = out.Clamped_Widths;
  // A run whose claim did not stand for peaks narrower than a step names them at its end.
  s.Narrow_Widths = out.Refused_For_Narrow_Peaks && !out.Converged ? Narrow_Peaks_Text(run.Patterns) : std::string();
  // The final profile is that of the values after the last shifts: one more pass without
  // derivatives, so that the outputs show the model they write. A run that applied no shift
  // (a calculation) has that profile already: nothing it depends on has moved since.
  s.Final_Profile = Abnormal_End == 0 && moved;
  s.Unsettled.clear();
  s.Profile_Matching = free_intensities;
  if (free_intensities && Abnormal_End == 0 && !out.Converged && out.Cycles_Run > 0)
    s.Unsettled = out.Unsettled.empty() ? std::string("the cycles ended before the test of convergence was met") : out.Unsettled;
  // Parameters that swung around a point over the last cycles: the run ends at its best state
  // and says so, naming them (no cycle more would settle them). A run that went back to the
  // values before a failed step has its swing where a test of convergence met there was denied
  // by it.
  const Swing swing = Abnormal_End == 0 && !out.Converged && (!out.Back_To_Best || out.Swing_At_Convergence) &&
                              out.Held_List.empty() && out.Level_Unsettled.empty()
                          ? Find_Swing(out, Swing_Window, m.Chi2_Tolerance)
                          : Swing{};
  auto final_pass = [&] {
    // The last shifts may have moved reflections across the ends of a pattern too.
    Generate_Lists_Again(run, npar, 0, calculation);
    Refresh_Cycle_Run(run);
    for (Cycle_Pattern_Data& d : run.Data) d.Keep_Final_Strf = true;
    // The free intensities of the final values: the least-squares ones of their profile.
    if (extracted) {
      for (Cycle_Pattern& p : run.Patterns) p.Keep_Rows = !p.Integrated;
      Solve_Free_Intensities_Of_Run(run, start, start_taken);
    }
    for (Cycle_Pattern& p : run.Patterns) {
      if (!p.Refined) continue;
      if (p.Integrated)
        Calc_Integrated_Pattern_Cycle(p, 0, nullptr, Run_Threads(), out.Cycles_Run + 1);
      else
        Calc_Pattern_Cycle(p, 0, true, false, nullptr, Run_Threads(), 0);
    }
  };
  if (s.Final_Profile) {
    // The final pass and its retries are judged on the windows of the last cycle's pass, as a
    // step of the cycles is.
    Keep_Base_Windows(run.Patterns);
    final_pass();
    // The last shifts were applied without a cycle to judge them: the final values must not
    // fit worse than the last cycle did.
    if (out.Shifts_Applied && npar > 0 && out.Cycles_Run > 0) {
      // Compared by the weighted sum of squares beyond its rounding: the final pass finds the
      // reflections reaching each point again, which can change the divisor of the Chi2.
      if (out.Last.npar == npar) {
        const int retries = Judge_Last_Step(m, out, run.Patterns, final_pass, swing.Found);
        s.Retries += retries;
        if (retries > 0) s.Chi2_Final = s.Chi2_Last_Cycle = h.Chi2_Current;
        s.Converged = out.Converged;
      } else if (Objective_Rose(Patterns_Objective(run.Patterns), Cycle_Objective{out.Objective, out.Objective_Rounding}))
        s.Chi2_Rising = true;
    }
    // The converged cycle's report applied its shifts too, which no cycle computed with: the
    // values written must not fit worse than those whose convergence the report gave (a step
    // within Eps times the deviations can still cross a kink of the sum).
    if (out.Converged && npar > 0 && out.Cycles_Run > 0 && out.Converged_Step.npar == npar && m.Save_Values) {
      const int retries = Judge_Last_Step(m, out, run.Patterns, final_pass, false, true);
      s.Retries += retries;
      if (retries > 0) s.Chi2_Final = s.Chi2_Last_Cycle = h.Chi2_Current;
    }
  }
  held_report.Release();
  // A run whose end fits worse than the best values it had ends at those.
  if (s.Final_Profile && npar > 0 && Abnormal_End == 0 &&
      End_At_Lowest_Values(m, out, run.Patterns, final_pass, swing.Found)) {
    s.Ended_At_Lowest = true;
    s.Lowest_Cycle = out.Lowest_Cycle;
    s.Chi2_Final = s.Chi2_Last_Cycle = h.Chi2_Current;
    s.Chi2_Rising = false;
    End_Where_The_Step_Failed(out);
  }
  // Cycles that ended before their last without a closing report (the other values settled
  // with a parameter held, a finish request) get one, and so do cycles whose last report moved
  // the values (its agreement is that of the profile before its shifts): the summary gives
  // the values written, with the agreement of the final pass.
  if (s.Final_Profile && npar > 0 && Abnormal_End == 0 && (!out.Final_Report || out.Shifts_Applied) &&
      out.Last.npar == npar) {
    Close_On_Final_Pass(m, out, run.Patterns, out.Last, out.Cycles_Run, Kept_Values_Report);
    s.Chi2_Final = s.Chi2_Last_Cycle = h.Chi2_Current;
  }
  // A refinement whose cycles ran out (their number, a finish request) before the shifts
  // settled, with no other end to tell: what the test of its last solution found.
  if (!free_intensities && Abnormal_End == 0 && npar > 0 && s.Final_Profile && !out.Converged && out.Cycles_Run > 0 &&
      !out.Back_To_Best && out.Held_List.empty() && out.Level_Unsettled.empty() && out.Last.npar == npar) {
    int k = 0;
    const float r = Largest_Shift_In_Eps(out.Last, m.Eps, k);
    if (r > 1.0f)
      s.Unsettled = fortio::Format("(A,A,A,F10.2,A)", "the shift of ",
                                   k >= 1 && static_cast<std::size_t>(k) <= m.NAMPAR.size()
                                       ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(k - 1)])
                                       : std::string(),
                                   " was", r, " times eps times its deviation");
    else if (!s.Chi2_Rising && out.Probe_Kept_At > 0 && out.Probe_Kept_At == out.Cycles_Run)
      s.Unsettled = End_Before_A_Cycle_On_What_Was_Built(out);
    else if (!s.Chi2_Rising)
      // Shifts small enough, and still no convergence: the claim was denied at the values the
      // last cycle reached (their reflections built again gave another sum, or a bound of the
      // widths stopped a step the equations wanted), and no cycle was left to go on.
      s.Unsettled = "the cycles ended before the test of convergence was met at the values they reached";
  }
  // A profile matching that ended without convergence whose end needs no more cycles says so
  // no longer: what its last cycle's test found unsettled (the intensities read or left by
  // the cycle before, a Chi2 change it could not measure yet) the final pass has settled.
  if (!s.Unsettled.empty() && s.Final_Profile && npar > 0 && End_Stands_At_Minimum(out, run.Patterns, m.Chi2_Tolerance))
    s.Unsettled.clear();
  if (!out.Not_A_Minimum.empty() && !out.Converged) s.Unsettled = out.Not_A_Minimum;
  // The last cycle met the test on what its claim then built anew (a reflection list that
  // changed, widths raised), and the run ends with nothing else to say: no cycle was left to go
  // on from it.
  if (Abnormal_End == 0 && npar > 0 && !out.Converged && out.Cycles_Run > 0 && s.Unsettled.empty())
    s.Unsettled = End_Before_A_Cycle_On_What_Was_Built(out);
  s.Back_To_Best = out.Back_To_Best;
  s.Held = out.Held;
  Note_Held_At_Bounds(s, out, m.NAMPAR);
  s.Widths_At_Edges.clear();
  if (Abnormal_End == 0)
    for (const Widths_At_Edge& w : Widths_Held_At_Edges(run.Patterns, out.Width_Edges_Bound))
      s.Widths_At_Edges.push_back({w.Pattern, w.Phase, w.Uni, w.Reflections});
  s.Refined = npar;
  s.Held_List.clear();
  for (const Cycle_Outcome::Held_Parameter& hp : out.Held_List)
    s.Held_List.push_back({hp.k >= 1 && static_cast<std::size_t>(hp.k) <= m.NAMPAR.size()
                               ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(hp.k - 1)])
                               : std::string(),
                           hp.Since, hp.Failed_Cycle, hp.Shift, hp.Factor, hp.Rise});
  // The cycles held a parameter and ran out (a hold made at the last cycle, the others still
  // moving): the shifts of the last solution tell whether the others settled with it held.
  s.Held_Unsettled.clear();
  if (Abnormal_End == 0 && !out.Converged && !out.Held_Settled && !s.Held_List.empty() && s.Final_Profile &&
      out.Last.npar == npar) {
    int k = 0;
    const float r = Largest_Shift_In_Eps(out.Last, m.Eps, k);
    if (r > 1.0f)
      s.Held_Unsettled = fortio::Format("(A,A,A,F10.2,A)", "the shift of ",
                                        k >= 1 && static_cast<std::size_t>(k) <= m.NAMPAR.size()
                                            ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(k - 1)])
                                            : std::string(),
                                        " was", r, " times eps times its deviation");
  }
  s.Level_Unsettled = out.Converged ? std::string() : out.Level_Unsettled;
  s.Swinging.clear();
  s.At_Swing_Centre = false;
  if (swing.Found && Abnormal_End == 0) {
    for (std::size_t i = 0; i < swing.Parameters.size(); ++i) {
      const int k = swing.Parameters[i];
      s.Swinging.push_back({k >= 1 && static_cast<std::size_t>(k) <= m.NAMPAR.size()
                                ? ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(k - 1)])
                                : std::string(),
                            swing.Amplitude[i]});
    }
    s.Swing_Cycles = Swing_Window;
    s.Best_State_Cycle = s.Ended_At_Lowest ? s.Lowest_Cycle : out.Cycles_Run;
    s.At_Swing_Centre = out.At_Swing_Centre && !s.Ended_At_Lowest;
    // The swing is what stopped the cycles: no other cycle would settle it.
    s.Unsettled.clear();
  }
  if (out.Back_To_Best) {
    s.Best_Cycle = out.Best_Cycle;
    s.Best_Step = out.Best_Step;
    s.Best_Parameter.clear();
    if (out.Best_Parameter >= 1 && static_cast<std::size_t>(out.Best_Parameter) <= m.NAMPAR.size())
      s.Best_Parameter = ftext::Trimmed_Both(m.NAMPAR[static_cast<std::size_t>(out.Best_Parameter - 1)]);
    // What the test of convergence of the cycle kept found unsettled is no reason to go on:
    // the run ends where no step lowers the sum, and says so.
    s.Unsettled.clear();
  }
  s.Chi2_All_Points = All_Points_Chi2(Patterns_Objective(run.Patterns).Value, run.Patterns, npar, m.NPATT);
  s.At_Lowest = !out.Has_Best || !Objective_Rose(Patterns_Objective(run.Patterns), out.Lowest);
  Store_Cycle_Results(run);
  Store_Final_Structure_Factors(run);
  // A calculation reports no cycle: its rigid bodies take their sites from the final pass.
  Refresh_Rigid_Body_Sites();
}

}  // namespace rivano
