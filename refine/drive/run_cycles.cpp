// The least-squares cycles of a run: the cycle records are built from the model that the
// set-up prepared, the cycle driver runs them with the cycle report applying the shifts,
// and the calculated profiles go back into the run's arrays for the end of the run.
#include "refine/drive/run_cycles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/thread_pool.h"
#include "refine/dims/dims_state.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/output/correlation_report.h"
#include "refine/lsq/bragg_r_factors.h"
#include "refine/drive/cycle_driver.h"
#include "refine/lsq/cycle_results.h"
#include "refine/lsq/free_intensity_coupling.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/lsq/magnetic_shifts.h"
#include "refine/lsq/phase_contributions.h"
#include "refine/lsq/restraint_report.h"
#include "refine/lsq/restraints.h"
#include "refine/output/end_of_run.h"
#include "refine/lsq/shift_application.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/model/atom_sites.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/final_structure_factors.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/run/reliability_report.h"
#include "refine/model/stop_request.h"
#include "refine/sxtal/laue_corrections.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sxtal/sc_r_factors.h"

namespace rivano {

Cycle_Summary& Last_Cycle_Summary() {
  static Cycle_Summary s;
  return s;
}

namespace {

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
          m.Phase_Pattern_Parameters.N(p, 1, q) == 0)
        return false;
  }
  return true;
}

// The points of a pattern as the statistics read them, from its record after the profile
// pass; index holds the first contributing reflection of each point (0: none).
Pattern_Points Points_Of(const Cycle_Pattern& p, std::vector<int>& index, int npar) {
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
  pts.bk = p.bk;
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

// Whether a profile-matching phase with a fixed scale has no atoms: its free intensities start
// from the estimates of the reflection list.
bool Free_Intensities_Estimated() {
  Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  const int npatt = std::clamp(m.Head.NPATT, 1, NPATT);
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (std::abs(ph.Jbt) != 2 || ph.Nat != 0) continue;
    for (int q = 1; q <= npatt; ++q)
      if (ph.Phase_Contribution[static_cast<std::size_t>(q - 1)] != 0 && m.Phase_Pattern_Parameters.N(p, 1, q) == 0)
        return true;
  }
  return false;
}

// The free intensities of the run's patterns (their FF columns), to keep and put back.
std::vector<float> Free_Intensity_Values(const Cycle_Run& run) {
  const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  std::vector<float> v;
  if (!a.FF.Allocated()) return v;
  for (const Cycle_Pattern_Data& d : run.Data)
    if (d.Pattern >= 1 && d.Pattern <= a.FF.Extent(1))
      for (int e = 1; e <= a.FF.Extent(0); ++e) v.push_back(a.FF(e, d.Pattern));
  return v;
}
void Put_Free_Intensity_Values(const Cycle_Run& run, const std::vector<float>& v) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!a.FF.Allocated()) return;
  std::size_t k = 0;
  for (const Cycle_Pattern_Data& d : run.Data)
    if (d.Pattern >= 1 && d.Pattern <= a.FF.Extent(1))
      for (int e = 1; e <= a.FF.Extent(0) && k < v.size(); ++e) a.FF(e, d.Pattern) = v[k++];
}

// The free-intensity columns of a pattern of the run from its last profile, with the
// R-factor record they belong to; false when the profile cannot give them.
bool Free_Columns_Of(const Cycle_Run& run, std::size_t k, Rf_Pattern& record, std::vector<Free_Intensity_Column>& columns) {
  std::vector<Rf_Pattern> patterns{Bragg_R_Pattern(run.Patterns[k], run.Data[k].Corr)};
  Rf_Run r;
  r.Patterns = &patterns;
  r.Cry = Pcr_Model_State().Head.Cry;
  r.Listing_Unit = 0;
  r.Columns = &columns;
  if (!Calc_Bragg_R_Factors(r, false, 0)) return false;
  record = std::move(patterns.front());
  return true;
}

// The free intensities for a cycle, extracted from the profile of its values before its pass
// with derivatives: the least-squares intensities of that profile, which the coupling of the
// free intensities into the cycle's equations takes them to be. The partition of the report
// of the cycle before gave them by the profile that cycle started from; its shifts then moved
// the peaks, and a cycle computed with intensities that belong to the peaks before the shifts
// fits worse than the shifts do (the step control would undo good shifts). Before the first
// cycle they are the starting estimates, from the observed count at each peak's position
// alone: in a dense pattern of broad peaks far from what the observed profile gives (each
// reflection takes the counts of its neighbours and of the background under it), and a
// least-squares cycle against them moves the background, widths and cell to make up for them.
// (The partition itself is no such start: it gives a reflection all the counts under its peak
// wherever the peak stands, and with peaks further from their observed places than their
// widths puts whole intensities where nothing is observed.) No intensity falls below
// Free_Intensity_Floor times their mean (the least squares may make some negative), and they are kept
// only when they fit the observed profile better; nothing is written on the screen or in the
// listing.
void Extract_Free_Intensities(Cycle_Run& run) {
  auto residual = [&run] {
    double s = 0.0;
    bool any = false;
    for (Cycle_Pattern& p : run.Patterns) {
      if (!p.Refined || p.Integrated) continue;
      Calc_Pattern_Cycle(p, 0, true, false, nullptr, Run_Threads(), 0);
      s += static_cast<double>(p.W_PAT) * p.S;
      any = true;
    }
    return any ? s : -1.0;
  };
  const double before = residual();
  if (before < 0.0) return;
  const std::vector<float> kept = Free_Intensity_Values(run);
  if (kept.empty()) return;
  int changed = 0;
  for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
    const Cycle_Pattern& p = run.Patterns[k];
    if (!p.Refined || p.Integrated || p.Row_Weight.empty()) continue;
    Rf_Pattern record;
    std::vector<Free_Intensity_Column> columns;
    std::vector<double> change;
    if (!Free_Columns_Of(run, k, record, columns) || !Solve_Free_Intensities(p.Row_Weight, p.Row_Residual, columns, change))
      continue;
    // The integrated intensity of each column (its first reflection's) after the change; none
    // falls below Free_Intensity_Floor times their mean.
    std::vector<double> K(columns.size(), 0.0);
    double sum = 0.0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].Reflections.empty() || columns[c].Reflections.front() >= record.Refl.size()) continue;
      const Rf_Reflection& r = record.Refl[columns[c].Reflections.front()];
      int phase = 0, component = 0;
      std::array<int, 3> hkl{};
      Decode_Irefs(r.IREFS, phase, component, hkl);
      if (phase < 1 || static_cast<std::size_t>(phase) > record.Phases.size()) continue;
      K[c] = std::abs(static_cast<double>(record.Phases[static_cast<std::size_t>(phase - 1)].Scale) * r.REFS[2] * r.FF * r.CORR);
      sum += std::max(0.0, K[c] * (1.0 + change[c]));
    }
    const double floor = Free_Intensity_Floor * sum / static_cast<double>(columns.size());
    // The reflections of a column share its intensity (a second-wavelength twin its first
    // reflection's, as the partition keeps it): the record may split a twin's counts between
    // its intensity and its factors otherwise than the first reflection's.
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (!(K[c] > 0.0)) continue;
      const auto f = static_cast<float>(std::max(1.0 + change[c], floor / K[c]));
      const float shared = record.Refl[columns[c].Reflections.front()].FF * f;
      for (const std::size_t j : columns[c].Reflections)
        if (j < record.Refl.size()) record.Refl[j].FF = shared;
    }
    changed += Store_Free_Intensities(run, {record});
  }
  if (changed == 0) return;
  Refresh_Held_Intensities(run);
  if (residual() <= before) return;
  Put_Free_Intensity_Values(run, kept);
  Refresh_Held_Intensities(run);
}

// What the coupling of a pattern's free intensities in a cycle leaves for their deviations:
// its rows, weights and columns, and the reflection entries of each column.
struct Coupled_Intensities {
  int Pattern = 0;
  std::vector<float> Rows, Weight;
  std::vector<Free_Intensity_Column> Columns;
  std::vector<std::vector<int>> Entries;
};

// The free intensities of every pattern coupled into the normal equations of the cycle, from
// the rows its profile pass kept and the columns of its last profile; coupled receives what
// their deviations need.
void Couple_Run_Free_Intensities(Cycle_Run& run, Normal_Equations& ne, std::vector<Coupled_Intensities>& coupled) {
  coupled.clear();
  for (std::size_t k = 0; k < run.Patterns.size() && k < run.Data.size(); ++k) {
    const Cycle_Pattern& p = run.Patterns[k];
    if (!p.Refined || p.Integrated || p.Rows.empty()) continue;
    Rf_Pattern record;
    Coupled_Intensities c;
    if (!Free_Columns_Of(run, k, record, c.Columns) ||
        !Couple_Free_Intensities(ne, p.Rows, p.Row_Weight, p.Row_Residual, c.Columns))
      continue;
    c.Pattern = run.Data[k].Pattern;
    c.Rows = p.Rows;
    c.Weight = p.Row_Weight;
    for (const Free_Intensity_Column& col : c.Columns) {
      std::vector<int> e;
      for (const std::size_t j : col.Reflections) e.push_back(Free_Intensity_Entry(run, k, j));
      c.Entries.push_back(std::move(e));
    }
    coupled.push_back(std::move(c));
  }
}

// The variances of the free intensities from the last cycle's coupling and the covariance of
// its parameters (the solved equations, scaled by max(chi2, 1)), by pattern and entry.
void Store_Free_Intensity_Variances(const std::vector<Coupled_Intensities>& coupled, const Normal_Equations& cov, float chi2) {
  auto& store = End_Of_Run().Free_Intensity_Variance;
  for (const Coupled_Intensities& c : coupled) {
    if (c.Pattern < 1 || c.Pattern > NPATT) continue;
    Free_Intensity_Terms terms;
    if (!Free_Intensity_Share_Terms(c.Rows, c.Weight, c.Columns, cov.npar, terms)) continue;
    std::vector<double>& v = store[static_cast<std::size_t>(c.Pattern - 1)];
    for (std::size_t col = 0; col < c.Entries.size(); ++col) {
      const double var = Free_Intensity_Variance(terms, col, cov, chi2);
      for (const int e : c.Entries[col]) {
        if (e < 1) continue;
        if (v.size() < static_cast<std::size_t>(e)) v.resize(static_cast<std::size_t>(e), 0.0);
        v[static_cast<std::size_t>(e - 1)] = var;
      }
    }
  }
}

class Report_Hooks {
 public:
  Report_Hooks(Cycle_Run& run, Cycle_Values& cv) {
    const float& condition = cv.Condition;
    Cycle_Report_Hooks_Type& k = Cycle_Report_Hooks();
    saved_ = k;
    const int npar = run.npar;
    k.Reflection_Count = [](int phase, int pattern) { return Reflection_Count()(phase, pattern); };
    k.Site_Multiplicity = [](int g) {
      return g >= 1 && g <= lim::NATS ? Atom_Site_Data().Mult[static_cast<std::size_t>(g - 1)] : 0;
    };
    k.Pattern_Statistics = [&run, npar](int q) {
      if (q < 1 || q > static_cast<int>(run.Patterns.size())) return;
      const Cycle_Pattern& p = run.Patterns[static_cast<std::size_t>(q - 1)];
      if (!p.Refined || p.Integrated || p.y.size() != p.x.size()) return;
      std::vector<int> index;
      Calc_Pattern_Statistics(q, Points_Of(p, index, npar));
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
    k.Fourier_Filter_Background = [&run](int q, int capacity) {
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

// A cycle whose Chi2 or shifts are not finite numbers (the model has run off to NaN or an
// overflow) ends the run before its shifts reach the model: the listing keeps the cycles
// before it, and no file is written from a model that holds no numbers.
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
  const std::string line = " => The refinement stops at cycle " + std::to_string(cycle) + ": " + what +
                           (cycle > 1 ? "; the listing holds the cycles before it" : std::string());
  Show_Stop_Warning_Box(line, true);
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

  Cycle_Model m;
  m.npar = npar;
  m.NCY = h.NCY;
  m.Eps = h.Eps;
  m.Ias = h.Ias;
  m.Dum = h.Dum;
  m.Mat = h.Mat;
  m.NPATT = std::clamp(h.NPATT, 1, NPATT);
  m.Conv_By_Shifts = Converge_By_Shifts();
  m.Listing_Unit = 7;
  Refinable_Parameters_Type& rp = Dims().Arrays.Refinable_Parameters;
  m.NAMPAR.resize(static_cast<std::size_t>(std::max(npar, 0)));
  if (rp.NAMPAR.Allocated())
    for (int k = 1; k <= npar && k <= rp.NAMPAR.Extent(0); ++k)
      m.NAMPAR[static_cast<std::size_t>(k - 1)] = std::string(ftext::Trim(rp.NAMPAR(k).View()));
  m.Patterns = &run.Patterns;
  // The restraints of the model, from the current values of each cycle.
  Cycle_Values cv;
  cv.Restraints = Restraint_Model_From_Pcr(npar);
  m.Restraints = &cv.Restraints;
  // Free intensities are extracted before every cycle but the first; before the first too when
  // some of them start from the estimates of a phase without atoms (a phase with atoms starts
  // from its structure factors).
  const bool free_intensities = !Converge_By_Shifts(), extracted = Free_Intensities_Extracted();
  const bool estimated = Free_Intensities_Estimated();
  m.Prepare = [&run, &cv, npar, free_intensities, extracted, estimated](int cycle) {
    Rigid_Bodies().Cycle = cycle;   // the rigid-body listings are written once per cycle
    if (cycle > 1) {
      Refresh_Cycle_Run(run);
      cv.Restraints = Restraint_Model_From_Pcr(npar);
    }
    for (Cycle_Pattern& p : run.Patterns) p.Keep_Rows = free_intensities && !p.Integrated;
    if (extracted && (cycle > 1 || estimated)) Extract_Free_Intensities(run);
  };
  // The report reads the calculated profiles from the run's arrays too.
  // Whether any cycle applied shifts (the model may then have moved).
  bool moved = false;
  m.Write_Cycle_Results = [&run, &cv, &moved, &m](int cycle, int end_code, const Normal_Equations& ne) {
    Stop_On_Non_Finite_Cycle(cycle, ne, m.NAMPAR);
    moved = true;
    Store_Cycle_Results(run);
    cv.Pass = Cycle_Shift_Pass{};
    cv.Keep_Free_Intensities = true;
    cv.Free_Intensities_Changed = 0;
    // The atoms of rigid bodies have their positions once the cycle has built them (the
    // control file holds none): their sites are those positions' for the report and the
    // files of the end of the run.
    Pcr_Model& md = Pcr_Model_State();
    for (int k = 1; k <= std::clamp(md.Head.Nph, 0, lim::NPHT); ++k) {
      if (std::abs(md.Phases[static_cast<std::size_t>(k - 1)].Jbt) != 4) continue;
      const int first = md.Atom_Offset(k) + 1;
      for (int g = first; g < first + md.Phases[static_cast<std::size_t>(k - 1)].Nat && g <= lim::NATS; ++g)
        Store_Site_Multiplicity(k, g, 0, false);
    }
    Write_Cycle_Results(cycle, end_code, ne, cv.Pass);
    cv.Keep_Free_Intensities = false;
    if (pcr::Pat(1).Ls2 == 5) Write_Cycle_Viewer_Files();
  };
  // Step control: the model's values before a report moves them, and the shifts applied again
  // (scaled) by the same pass as the report's, with its listing, summary and screen lines
  // left out; the warnings of its safeguards still reach the screen.
  // (The model is large: the copy lives on the heap.)
  std::unique_ptr<Pcr_Model> saved;
  m.Save_Values = [&saved] {
    if (!saved) saved = std::make_unique<Pcr_Model>(Pcr_Model_State());
    else *saved = Pcr_Model_State();
  };
  m.Restore_Values = [&saved] {
    if (saved) Pcr_Model_State() = *saved;
  };
  m.Apply_Shifts = [&cv](int cycle, const Normal_Equations& ne) {
    Run_Header& head = Pcr_Model_State().Head;
    const int sho = head.Sho;
    head.Sho = 1;
    // The screen lines are caught whether the screen is the sink or a log unit.
    Capture_Sink quiet;
    Message_Sink* was = Set_Message_Sink(&quiet);
    const int unit = Message_Unit;
    Message_Unit = units::STDOUT_UNIT;
    cv.Pass = Cycle_Shift_Pass{};
    Write_Cycle_Results(cycle, 0, ne, cv.Pass);
    Message_Unit = unit;
    Set_Message_Sink(was);
    head.Sho = sho;
    for (const std::string& line : quiet.lines) {
      if (line.find("arning") == std::string::npos && line.find("ARNING") == std::string::npos) continue;
      if (unit == units::STDOUT_UNIT)
        Current_Message_Sink().Screen_Line(line);
      else
        units::Write_Record(unit, line);
    }
  };
  m.Between_Cycles = Run_Between_Cycles;
  m.Free_Intensities_Changed = [&cv] { return cv.Free_Intensities_Changed; };
  std::vector<Coupled_Intensities> coupled;
  for (auto& v : End_Of_Run().Free_Intensity_Variance) v.clear();
  if (free_intensities)
    m.Free_Intensity_Coupling = [&run, &coupled](Normal_Equations& ne) { Couple_Run_Free_Intensities(run, ne, coupled); };
  m.At_Convergence = [](int cycle) {
    if (Between_Cycles().Update_Live_Plot) Between_Cycles().Update_Live_Plot(cycle);
  };
  m.Pattern_Agreement = [npar](const Cycle_Pattern& p, int cycle, int end_code) {
    if (p.y.size() != p.x.size()) return;
    std::vector<int> index;
    Calc_Scor_Factor(p.Number, cycle, end_code, Points_Of(p, index, npar));
  };
  m.Condition = &cv.Condition;
  // The cycle's global Chi2 is the run's current one, which the cycle report shows.
  m.Chi2 = &h.Chi2_Current;
  m.Weighted_Residual = &cv.Residual;

  Report_Hooks hooks(run, cv);
  const Cycle_Outcome out = Run_Refinement_Cycles(m);
  Abnormal_End = out.Abnormal_End;
  Final_Solution() = {out.Last.npar, out.Last.RJAC, out.Last.VX};   // for the correlation report
  // The last cycle's intensities refined together with its parameters.
  if (out.Abnormal_End == 0 && npar > 0 && out.Last.npar == npar)
    Store_Free_Intensity_Variances(coupled, out.Last, out.Chi2_Current);
  h.Chi2_Current = out.Chi2_Current;
  Cycle_Summary& s = Last_Cycle_Summary();
  s.Chi2_Initial = out.Chi2_Initial;
  s.Chi2_Final = out.Chi2_Current;
  s.Cycles_Done = out.Cycles_Run;
  s.Abnormal_End = out.Abnormal_End;
  s.Converged = out.Converged;
  s.Retries = out.Retries;
  s.Chi2_Rising = out.Chi2_Rose;
  s.Chi2_Last_Cycle = out.Chi2_Current;
  s.Clamped_Widths = out.Clamped_Widths;
  // The final profile is that of the values after the last shifts: one more pass without
  // derivatives, so that the outputs show the model they write. A run that applied no shift
  // (a calculation) has that profile already: nothing it depends on has moved since.
  s.Final_Profile = Abnormal_End == 0 && moved;
  if (s.Final_Profile) {
    Refresh_Cycle_Run(run);
    for (Cycle_Pattern& p : run.Patterns) {
      if (!p.Refined) continue;
      if (p.Integrated)
        Calc_Integrated_Pattern_Cycle(p, 0, nullptr, Run_Threads(), out.Cycles_Run + 1);
      else
        Calc_Pattern_Cycle(p, 0, true, false, nullptr, Run_Threads(), 0);
    }
    // The last shifts were applied without a cycle to judge them: the final values must not
    // fit worse than the last cycle did.
    if (out.Shifts_Applied && npar > 0 && out.Cycles_Run > 0) {
      const float final_chi2 = Patterns_Chi2(run.Patterns, npar, m.NPATT);
      if (Chi2_Above(final_chi2, out.Chi2_Current)) s.Chi2_Rising = true;
    }
  }
  Store_Cycle_Results(run);
  Store_Final_Structure_Factors(run);
}

}  // namespace rivano
