/*
 * Runs the least-squares cycles over all patterns. In a cycle each refined pattern gets its peaks,
 * its table of contributing reflections and its profile, which also fills the normal equations;
 * powder patterns go through Calc_Pattern_Cycle and integrated intensities through
 * Calc_Integrated_Pattern_Cycle. Run_Refinement_Cycles then forms Chi2, retries a step that raised
 * it, adds restraints, solves, and hands the shifts to the caller's callbacks before testing
 * convergence. Peaks, table and sums live in the Cycle_Pattern records between cycles, and the
 * reflection, peak and window arrays must stay in the same order because the table refers to
 * positions in them.
 */
#include "refine/lsq/cycle_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/parallel_passes.h"
#include "refine/pcr/pcr_model.h"
#include "refine/sxtal/laue_intensities.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/flipping_ratio_simulation.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/sc_structure_factor.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

namespace {

// The reflections (with their peaks and windows) in ascending order of position, equal
// positions keeping their order.
template <class R, class K>
void Order_Reflections(std::vector<R>& refl, std::vector<K>& peaks, std::vector<Window_Reflection>& w) {
  // perm[j] is the old place of the reflection that moves to place j. The elements are moved out,
  // so perm must name each old place once.
  const std::vector<int> perm = Order_By_Position(w);
  const std::size_t n = perm.size();
  std::vector<R> r2(n);
  std::vector<K> k2(n);
  std::vector<Window_Reflection> w2(n);
  for (std::size_t j = 0; j < n; ++j) {
    const auto o = static_cast<std::size_t>(perm[j]);
    r2[j] = std::move(refl[o]);
    k2[j] = std::move(peaks[o]);
    w2[j] = w[o];
  }
  refl = std::move(r2);
  peaks = std::move(k2);
  w = std::move(w2);
}

// Peaks are recomputed on each call, but the order and the table are rebuilt only on request or
// when the table does not match the number of points. Otherwise the windows of an earlier call
// stay in use with the new peak values.
void Cw_Peaks_And_Table(Cycle_Pattern& p, bool order, bool with_deriv, int threads, int listing_unit) {
  const std::size_t nref = p.Refl.size();
  Calc_Cw_Peaks(p, with_deriv, threads, listing_unit);
  if (!order && p.Table.First.size() == p.x.size()) return;
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Cw_Peak& pk = p.Peaks[j];
    // Phase numbers are 1-based and are not range-checked on this route, unlike in the optimised
    // modes; a reflection must name an existing phase.
    const int npr = p.Phases[static_cast<std::size_t>(p.Refl[j].Phase - 1)].Npr;
    // A reflection out of reach has no window.
    w[j] = {pk.Computed ? pk.T_B : -1.0e30f, pk.H, npr == 11 ? pk.HL : pk.H, p.Refl[j].Phase};
  }
  // The window entries are permuted together with the reflections and peaks, so that the table
  // built below indexes all three alike. With a single phase the list keeps the order it came in.
  if (p.Phases.size() > 1) Order_Reflections(p.Refl, p.Peaks, w);
  std::vector<Window_Phase> wp(p.Phases.size());
  // Phase shifts reach the window calculation only when the phase has them switched on; otherwise
  // zeros are passed, whatever the slots hold.
  for (std::size_t k = 0; k < wp.size(); ++k) {
    const Cw_Phase& ph = p.Phases[k];
    wp[k] = {ph.Npr, ph.Ph_Shift ? ph[Cw_Slot::Zero_ph].value : 0.0f,
             ph.Ph_Shift ? ph[Cw_Slot::SyCos_ph].value : 0.0f,
             ph.Ph_Shift ? ph[Cw_Slot::SySin_ph].value : 0.0f};
  }
  // A copy is completed with the current zero and shift values, so the windows follow the refined
  // parameters while the pattern's stored settings stay as they are.
  Window_Pattern win = p.Windows;
  win.Uni = 0;
  win.Wdt = p.Pat.Wdt;
  win.Zero = p.Pat.Zero.value;
  win.SyCos = p.Pat.SyCos.value;
  win.SySin = p.Pat.SySin.value;
  p.Table = Order_Contributing_Reflections(win, wp, w, p.x);
}

// The peaks of a pattern in an optimised calculation mode by the mode's own routines; the
// general peak records are filled from them for the window table and the stored results.
void Mode_Peaks_And_Table(Cycle_Pattern& p, int npar, bool order, bool with_deriv, int listing_unit) {
  Mode_Records& m = p.Mode;
  const bool basic = m.Road == Cw_Mode_Road::Basic;
  const std::size_t nref = p.Refl.size();
  // A parameter count of 0 is what tells the mode's routines that this pass needs no derivatives.
  m.Pat.NPAR = with_deriv ? npar : 0;
  m.Point.Job = p.Job;
  m.Peaks.resize(nref);
  const std::size_t nph = m.Phases.size();
  for (std::size_t j = 0; j < nref; ++j) {
    const Cw_Reflection& r = p.Refl[j];
    Peak_Output& out = m.Peaks[j];
    // The peak records are reused from one cycle to the next, so a negative width seen earlier
    // must not be reported again.
    out.HG_Negative = out.HL_Negative = false;
    const auto pi = static_cast<std::size_t>(r.Phase - 1);
    // A reflection without a valid phase is marked as not computed and skipped, which gives it no
    // window below and keeps the phase index inside the arrays.
    if (r.Phase < 1 || pi >= nph) {
      out.Computed = false;
      continue;
    }
    const Pv_Reflection v = Mode_Reflection_From_Cw(r, m);
    const Strf_Function& strf = pi < m.Strf.size() ? m.Strf[pi] : Strf_Function{};
    if (basic)
      Calc_Peaks_Cm_Basic(m.Pat, m.Phases[pi], v, strf, out);
    else
      Calc_Peaks_Cm_Pv(m.Pat, m.Phases[pi], v, strf, out);
    // One peak is enough to raise a pattern's flag. The flags are never lowered here;
    // Calc_Pattern_Cycle clears them before each pass.
    if (out.HG_Negative) p.Width_Flags.hg_flag = -1;
    if (out.HL_Negative) p.Width_Flags.hl_flag = -1;
    if (listing_unit > 0)
      for (const std::string& line : out.Listing) units::Write(listing_unit, "(A)", line);
  }
  if (order || p.Table.First.size() != p.x.size()) {
    std::vector<Window_Reflection> w(nref);
    for (std::size_t j = 0; j < nref; ++j) {
      const Peak_Output& pk = m.Peaks[j];
      w[j] = {pk.Computed ? pk.Two_Theta : -1.0e30f, pk.Fwhm, pk.Fwhm, p.Refl[j].Phase};
    }
    // The mode's own peaks are permuted here, not p.Peaks, because the general records are rebuilt
    // from them further down in the new order.
    if (nph > 1) Order_Reflections(p.Refl, m.Peaks, w);
    std::vector<Window_Phase> wp(nph);
    for (std::size_t k = 0; k < nph; ++k) wp[k].Npr = m.Phases[k].Npr;
    Window_Pattern win = p.Windows;
    win.Uni = 0;
    win.Wdt = m.Point.Wdt;
    win.Zero = m.Point.Zero;
    win.SyCos = m.Point.SyCos;
    win.SySin = m.Point.SySin;
    p.Table = Order_Contributing_Reflections(win, wp, w, p.x);
  }
  // What the parameters act on, after the order is settled.
  m.Classes.resize(nph);
  for (std::size_t k = 0; k < nph; ++k)
    m.Classes[k] = basic ? Basic_Width_Classes(m.Pat, m.Phases[k]) : Pv_Width_Classes(m.Pat, m.Phases[k]);
  // These lists are indexed by the place of the reflection, so they are emptied and refilled after
  // the sort. An empty list means that the classes of the phase apply.
  m.Own_Classes.assign(nref, {});
  if (!basic)
    for (std::size_t j = 0; j < nref; ++j) {
      const Cw_Reflection& r = p.Refl[j];
      const auto pi = static_cast<std::size_t>(r.Phase - 1);
      // A special reflection gets classes worked out from its own values, since its width may
      // depend on other parameters than the rest of its phase.
      if (r.Special && r.Phase >= 1 && pi < nph) {
        const Pv_Reflection v = Mode_Reflection_From_Cw(r, m);
        m.Own_Classes[j] = Pv_Width_Classes(m.Pat, m.Phases[pi], &v);
      }
    }
  // The general records of the peaks, for the stored results.
  p.Peaks.assign(nref, Cw_Peak{});
  for (std::size_t j = 0; j < nref; ++j) {
    const Peak_Output& pk = m.Peaks[j];
    Cw_Peak& c = p.Peaks[j];
    c.Computed = pk.Computed;
    if (!pk.Computed) continue;
    c.T_B = pk.Two_Theta;
    c.H = pk.Fwhm;
    c.HG = pk.HG;
    c.HL = pk.HL;
    c.Eta = pk.Eta;
    c.d = pk.d;
    c.Tan_Th = pk.Tan_Theta;
    c.Tan_2Th = pk.Tan_2Theta;
    c.Hss = pk.HSS;
    // The correction is folded into the stored intensity, so readers of the general record must
    // not multiply by it again.
    c.FF = pk.FF * pk.CORR;
    // The modes take the intensity factor of the reflection list (REFS 3) for the peak, as
    // their profile does (the R-factor partition reads it here).
    const auto e = static_cast<std::size_t>(std::max(p.Refl[j].Entry, 0));
    // A negative entry number is read as 0, and an entry beyond the list falls back to the
    // multiplicity of the reflection. Calc_Mode_Point makes the same choice, and the two must
    // agree for the partition to match the profile.
    c.Intensity_Factor = e < m.L.size() ? m.L[e] : p.Refl[j].Multiplicity;
  }
}

void Tof_Peaks_And_Table(Cycle_Pattern& p, bool order, bool with_deriv, int listing_unit) {
  const std::size_t nref = p.Tof_Refl.size();
  p.Tof.Job = p.Job;
  p.Tof_Peaks.resize(nref);
  // The warnings of all peaks collect in a local record that starts fresh, then replace the
  // pattern's flags and counts after the loop.
  Tof_Cycle_Flags flags;
  for (std::size_t j = 0; j < nref; ++j)
    Calc_Peaks_Tof(static_cast<int>(j), p.Tof_Refl[j], p.Tof, p.Tof_Phases, p.Intensity, p.Tof_Factor,
                   with_deriv, p.Tof_Peaks[j], flags, listing_unit);
  p.Width_Flags = {flags.hg_flag, flags.hl_flag, 0};
  p.Other_Shape = flags.Other_Shape;
  p.No_Structure_Factor = flags.No_Structure_Factor;
  if (!order && p.Table.First.size() == p.x.size()) return;
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Tof_Peak& pk = p.Tof_Peaks[j];
    // Time-of-flight windows also receive the d-spacing and the two exponentials, because the peak
    // is asymmetric and its tails depend on them as well as on the width.
    w[j] = {pk.Computed ? pk.T0 : -1.0e30f, pk.H, pk.H, p.Tof_Refl[j].Phase, pk.d, pk.Alpha, pk.Beta};
  }
  if (p.Tof_Phases.size() > 1) Order_Reflections(p.Tof_Refl, p.Tof_Peaks, w);
  std::vector<Window_Phase> wp(p.Tof_Phases.size());
  for (std::size_t k = 0; k < wp.size(); ++k) wp[k].Npr = p.Tof_Phases[k].Npr;
  Window_Pattern win = p.Windows;
  win.Uni = 1;
  win.Wdt = p.Tof.Wdt;
  win.Zero = p.Tof.Zero.value;
  win.Tof_Zero = p.Tof.Res_Zero;
  win.Dtt2 = p.Tof.Dtt2.value;
  p.Table = Order_Contributing_Reflections(win, wp, w, p.x);
}

// Follows the time-of-flight route with energy peaks. It shares Tof_Refl, Intensity and Tof_Factor
// with that route, so a sort here reorders Tof_Refl and must carry Energy_Peaks along.
void Energy_Peaks_And_Table(Cycle_Pattern& p, bool order, bool with_deriv, int listing_unit) {
  const std::size_t nref = p.Tof_Refl.size();
  p.Energy.Job = p.Job;
  p.Energy.Number = p.Number;
  p.Energy_Peaks.resize(nref);
  Energy_Cycle_Flags flags;
  for (std::size_t j = 0; j < nref; ++j)
    Calc_Peaks_Energy(static_cast<int>(j), p.Tof_Refl[j], p.Energy, p.Energy_Phases, p.Intensity,
                      p.Tof_Factor, with_deriv, p.Energy_Peaks[j], flags, listing_unit);
  p.Width_Flags = {flags.hg_flag, flags.hl_flag, 0};
  p.Other_Shape = flags.Other_Shape;
  p.No_Structure_Factor = flags.No_Structure_Factor;
  if (!order && p.Table.First.size() == p.x.size()) return;
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Energy_Peak& pk = p.Energy_Peaks[j];
    w[j] = {pk.Computed ? pk.E0 : -1.0e30f, pk.H, pk.H, p.Tof_Refl[j].Phase, pk.d};
  }
  if (p.Energy_Phases.size() > 1) Order_Reflections(p.Tof_Refl, p.Energy_Peaks, w);
  std::vector<Window_Phase> wp(p.Energy_Phases.size());
  for (std::size_t k = 0; k < wp.size(); ++k) wp[k].Npr = p.Energy_Phases[k].Npr;
  Window_Pattern win = p.Windows;
  win.Uni = 2;
  win.Wdt = p.Energy.Wdt;
  win.Zero = p.Energy.Zero.value;
  win.StE2 = p.Energy.StE2.value;
  p.Table = Order_Contributing_Reflections(win, wp, w, p.x);
}

}  // namespace

// The Bragg intensity at point i of a pattern in an optimised mode.
float Calc_Mode_Point(const Cycle_Pattern& p, std::size_t i, std::vector<Pv_Profile_Reflection>& buf,
                      std::span<float> deriv) {
  const Mode_Records& m = p.Mode;
  buf.clear();
  // First and Last are 0-based places with Last included. A point that no peak reaches has Last
  // below First, and the loop then leaves the buffer empty.
  const int first = p.Table.First[i], last = p.Table.Last[i];
  for (int j = std::max(first, 0); j <= last && static_cast<std::size_t>(j) < p.Refl.size(); ++j) {
    const auto jj = static_cast<std::size_t>(j);
    const Cw_Reflection& r = p.Refl[jj];
    const auto pi = static_cast<std::size_t>(r.Phase - 1);
    if (r.Phase < 1 || pi >= m.Phases.size() || jj >= m.Peaks.size()) continue;
    Pv_Profile_Reflection rr;
    // The buffer holds pointers into the pattern's peaks and phases, so it is valid only while
    // those vectors are not resized; it is refilled for each point.
    rr.Peak = &m.Peaks[jj];
    rr.Phase = &m.Phases[pi];
    // Classes of the reflection itself take precedence over those of its phase.
    rr.Classes = jj < m.Own_Classes.size() && !m.Own_Classes[jj].empty() ? m.Own_Classes[jj] : m.Classes[pi];
    const auto e = static_cast<std::size_t>(std::max(r.Entry, 0));
    rr.L = e < m.L.size() ? m.L[e] : r.Multiplicity;
    rr.SL_I = r.SL_I;
    rr.DL_I = r.DL_I;
    buf.push_back(rr);
  }
  if (m.Road == Cw_Mode_Road::Basic) return Calc_Profile_Cm_Basic(p.x[i], m.Point, buf, deriv);
  return Calc_Profile_Cm_Pv(p.x[i], m.Point, buf, deriv);
}

// Chooses the route by data kind, prepares peaks and table, and wraps the matching profile
// function so that Profile_Points can treat all kinds alike. Failures are not returned: the caller
// must look at Table.Status and at the error of the shape module afterwards, before using S or the
// normal equations.
void Calc_Pattern_Cycle(Cycle_Pattern& p, int npar, bool order, bool derivatives,
                        Normal_Equations* ne, int threads, int listing_unit) {
  const bool measured = std::abs(p.Job) < 2;
  // Derivatives are worked out only if they can be used, that is for a measured pattern with at
  // least one parameter and equations to add to. Otherwise the pass yields the calculated profile
  // alone.
  const bool with_deriv = derivatives && measured && npar > 0 && ne != nullptr;
  p.Width_Flags = {};
  p.Other_Shape = p.No_Structure_Factor = 0;
  // The count at point i (0-based) with its derivatives (deriv empty: none).
  std::function<float(std::size_t, std::span<float>)> profile;
  if (p.Uni == 1) {
    Tof_Peaks_And_Table(p, order, with_deriv, listing_unit);
    profile = [&p](std::size_t i, std::span<float> d) {
      return Calc_Profile_Tof(p.x[i], p.Table.First[i], p.Table.Last[i], p.Tof, p.Tof_Phases, p.Tof_Peaks,
                              p.Tof_Refl, d);
    };
  } else if (p.Uni == 2) {
    Energy_Peaks_And_Table(p, order, with_deriv, listing_unit);
    profile = [&p](std::size_t i, std::span<float> d) {
      return Calc_Profile_Energy(p.x[i], p.Table.First[i], p.Table.Last[i], p.Energy, p.Energy_Phases,
                                 p.Energy_Peaks, p.Tof_Refl, d);
    };
  } else if (p.Mode.Road != Cw_Mode_Road::General) {
    Mode_Peaks_And_Table(p, npar, order, with_deriv, listing_unit);
    profile = [&p](std::size_t i, std::span<float> d) {
      // Each thread that evaluates points keeps its own buffer, so parallel points do not
      // overwrite one another and the storage is not allocated again for each point.
      thread_local std::vector<Pv_Profile_Reflection> buf;
      return Calc_Mode_Point(p, i, buf, d);
    };
  } else {
    Cw_Peaks_And_Table(p, order, with_deriv, threads, listing_unit);
    p.No_Structure_Factor = p.Width_Flags.No_Structure_Factor;
    profile = [&p](std::size_t i, std::span<float> d) {
      return Calc_Profile_Cw(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl,
                             p.Peaks, d).yc;
    };
  }
  // Counts the computed peaks whose width had to be limited, by the field that the route in use
  // fills; each true condition adds 1. The cycle driver sums these counts over its profile-based
  // patterns.
  p.Clamped_Widths = 0;
  if (p.Uni == 1) {
    for (const Tof_Peak& pk : p.Tof_Peaks) p.Clamped_Widths += pk.Computed && pk.Sigma2_Clamped;
  } else if (p.Uni == 2) {
    for (const Energy_Peak& pk : p.Energy_Peaks) p.Clamped_Widths += pk.Computed && pk.HG_Clamped;
  } else if (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General) {
    for (const Peak_Output& pk : p.Mode.Peaks) p.Clamped_Widths += pk.Computed && pk.HG_Negative;
  } else if (p.Uni == 0) {
    for (const Cw_Peak& pk : p.Peaks) p.Clamped_Widths += pk.Computed && pk.HG_Clamped;
  }
  if (p.Other_Shape > 0 || p.No_Structure_Factor > 0) {
    const std::string line = fortio::Format(
        "(A,I3,2(A,I6))", " WARNING, reflections left without profile or intensity in pattern:", p.Number,
        " Shape:", p.Other_Shape, " Job:", p.No_Structure_Factor);
    Write_Screen_Line(line);
    if (listing_unit > 0) units::Write(listing_unit, "(A)", line);
  }
  const std::size_t npts = p.x.size();
  // Profile and sums are cleared before the table is checked, so a pattern without a usable table
  // shows zeros and not the results of the previous cycle.
  p.yc.assign(npts, 0.0f);
  p.Npts_Calc = p.Npts_Bragg = 0;
  p.S = 0.0;
  p.Rejected_Weights = 0;
  if (p.Table.Status != 0) return;
  // Without observations (a pattern only calculated) nothing is fitted.
  const bool observed = measured && p.y.size() == npts && p.var.size() == npts;
  Profile_Points(p, npar, observed, with_deriv, profile, ne, threads);
  // After a shape error the sums are incomplete, so the warning about rejected points is skipped
  // and the caller handles the error.
  if (Peak_Shapes().Error) return;
  if (p.Rejected_Weights > 0) {
    const std::string line = fortio::Format("(A,I3,A,I8)", " WARNING, points with infinite weight left out in pattern:",
                                            p.Number, " Points:", p.Rejected_Weights);
    Write_Screen_Line(line);
    if (listing_unit > 0) units::Write(listing_unit, "(A)", line);
  }
}

namespace {

// The phases of an integrated-intensity pattern that the intensity pass evaluates: |Irf| 4
// and contributing to it (every phase in a simulation).
bool Intensity_Phase(const Pcr_Model& pm, int p, int n) {
  const Phase_Record& ph = pm.Phases[static_cast<std::size_t>(p - 1)];
  // In a simulation the type and the contribution of the phase are not consulted.
  if (pm.Head.Cry == 4) return true;
  return std::abs(ph.Irf[static_cast<std::size_t>(n - 1)]) == 4 &&
         ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] != 0;
}

// W_PAT times the Chi2 of every phase of an integrated-intensity pattern, as its last
// evaluation left them.
float Integrated_Chi2(const Cycle_Pattern& p) {
  const Pcr_Model& pm = Pcr_Model_State();
  float sum = 0.0f;
  for (int q = 1; q <= std::clamp(pm.Head.Nph, 0, NPHT); ++q)
    if (Intensity_Phase(pm, q, p.Number)) sum += Sc_Chi2_Intens(q, p.Number);
  return p.W_PAT * sum;
}

// Adds W_PAT S / dof over the refined patterns. The parameters are shared out evenly by integer
// division: 25 parameters in 2 patterns count as 12 each, so 1012 points leave 1000 degrees of
// freedom, and S = 2500 with unit weight adds 2.5. It reads the sums of the latest pass and
// computes no profile.
float Global_Chi2(Cycle_Model& m, Cycle_Outcome& out, int cycle, int end_code) {
  float chi2 = 0.0f;
  out.Weighted_Residual_Total = 0.0;
  const int per = m.NPATT > 0 ? m.npar / m.NPATT : m.npar;
  for (Cycle_Pattern& p : *m.Patterns) {
    if (!p.Refined) continue;
    if (p.Integrated) {
      // The intensity pass weighted its observations with W_PAT already.
      chi2 += Integrated_Chi2(p);
      out.Weighted_Residual_Total += p.S;
      continue;
    }
    if (m.Pattern_Agreement) m.Pattern_Agreement(p, cycle, end_code);
    int dof = p.Npts_Bragg - per;
    if (dof <= 0) {
      const std::string line = fortio::Format(
          "(A,I3,A,I8,A,I6)", " WARNING, no degrees of freedom left in pattern:", p.Number,
          " Points:", p.Npts_Bragg, " Parameters:", per);
      Write_Screen_Line(line);
      if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
      // One degree of freedom stands in when there are no more points than parameters, which keeps
      // Chi2 finite and positive instead of dividing by zero or flipping its sign.
      dof = 1;
    }
    chi2 += p.W_PAT * static_cast<float>(p.S) / static_cast<float>(dof);
    out.Weighted_Residual_Total += p.W_PAT * p.S;
  }
  if (m.Chi2) *m.Chi2 = chi2;
  if (m.Weighted_Residual) *m.Weighted_Residual = out.Weighted_Residual_Total;
  return chi2;
}

}  // namespace

// Gives the same sum as Global_Chi2 from the stored pass results, but without calling the
// agreement routine, printing warnings or changing any state. The two formulas must be changed
// together.
float Patterns_Chi2(const std::vector<Cycle_Pattern>& patterns, int npar, int NPATT) {
  float chi2 = 0.0f;
  const int per = NPATT > 0 ? npar / NPATT : npar;
  for (const Cycle_Pattern& p : patterns) {
    if (!p.Refined) continue;
    if (p.Integrated) {
      chi2 += Integrated_Chi2(p);
      continue;
    }
    const int dof = std::max(p.Npts_Bragg - per, 1);
    chi2 += p.W_PAT * static_cast<float>(p.S) / static_cast<float>(dof);
  }
  return chi2;
}

// Runs the intensity pass of one integrated pattern and then the agreement factors of its phases.
// It returns false only when the pass stopped, and in that case S and Npts_Bragg still hold their
// earlier values.
bool Calc_Integrated_Pattern_Cycle(Cycle_Pattern& p, int npar, Normal_Equations* ne, int threads, int cycle) {
  const bool laue = p.Uni == 10;
  const Pcr_Model& sim = Pcr_Model_State();
  if (sim.Head.Cry == 4 && !laue) {
    // A simulation: every phase's calculated values, no equations.
    bool flipping = false;
    // Looks for a flipping-ratio phase just to decide on the screen message; the simulation below
    // runs either way.
    for (int q = 1; q <= std::clamp(sim.Head.Nph, 0, NPHT); ++q)
      flipping = flipping || (std::abs(sim.Phases[static_cast<std::size_t>(q - 1)].Jbt) == 10 &&
                              Integrated_Intensities()(q, p.Number).Itypdata == 2);
    if (!flipping) Write_Screen_Line(" Simulation of single crystal intensities");
    std::array<float, NPHT> ratio{};
    Simulate_Flipping_Ratios(p.Number, ratio, cycle);
    // Nothing is fitted in a simulation, so the pattern must not carry a residual or points from
    // an earlier pass into the totals.
    p.S = 0.0;
    p.Npts_Bragg = 0;
    for (int q = 1; q <= std::clamp(sim.Head.Nph, 0, NPHT); ++q) Calc_Sc_R_Factors(p.Number, q, 2, cycle);
    return true;
  }
  // Two independent choices give four routines: Laue or other single-crystal data, each with or
  // without twin domains.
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

// Each cycle evaluates the model at the current values, so its Chi2 judges the shifts of the cycle
// before. Shifts go out through Write_Cycle_Results, and convergence is tested after that.
// Abnormal ends return at once with Abnormal_End set, whereas convergence, a user stop or the last
// cycle lead to the normal ending.
Cycle_Outcome Run_Refinement_Cycles(Cycle_Model& m) {
  Cycle_Outcome out;
  const int npar = std::max(m.npar, 0);
  // Nothing of an earlier run's single-crystal agreement rescales this run's variances.
  Reset_Sc_Chi2_Intens();
  // Nor do its refusals and once-per-run warnings carry over.
  Reset_Sc_Strf_Refusals();
  const int threads = m.Threads > 0 ? m.Threads : Accumulation_Threads();
  std::vector<float> prev_shift(static_cast<std::size_t>(npar), 0.0f);
  // These huge starting values mean that no cycle has been done yet; the convergence tests below
  // rely on them in the first cycle.
  float chi2_first = 1.0e38f, chi2_prev = 1.0e38f;
  int end_code = 0;
  // The equations are built directly in the outcome, so the caller finds those of the last cycle
  // there on each way out.
  Normal_Equations& ne = out.Last;
  // Step control: the solution of the cycle whose shifts the last report applied (before the
  // damping), and the Chi2 at the values before them.
  const bool step_control = m.Save_Values && m.Restore_Values && m.Apply_Shifts && npar > 0;
  Normal_Equations applied;
  bool have_applied = false;
  float chi2_before = 0.0f;
  // The profile pass of every refined pattern with the normal equations of the cycle; false
  // on a failure that ends the cycles (reported here).
  auto profile_pass = [&](int c) {
    // The pass starts from empty equations, which lets a retry call it again within the same cycle
    // without counting any observation twice.
    ne.Clear(npar);
    Write_Screen_Line("Calculation of Yi for all points + Normal Matrix & Vector...");
    out.Clamped_Widths = 0;
    for (Cycle_Pattern& p : *m.Patterns) {
      if (!p.Refined) continue;
      if (p.Integrated) {
        if (!Calc_Integrated_Pattern_Cycle(p, npar, &ne, threads, c)) return false;
        continue;
      }
      // Order and windows are settled in the first cycle and kept afterwards, unless Ias is 1,
      // which rebuilds them in each cycle.
      Calc_Pattern_Cycle(p, npar, c == 1 || m.Ias == 1, true, &ne, threads, m.Listing_Unit);
      if (p.Table.Status != 0) {
        Report_Contribution_Failure(p.Table, p.Number, p.Uni == 1 ? p.Tof.Wdt : p.Uni == 2 ? p.Energy.Wdt : p.Pat.Wdt,
                                    p.Windows.MaxOVERL, m.Listing_Unit);
        return false;
      }
      if (Peak_Shapes().Error) {
        if (!Peak_Shapes().Error_Listing.empty() && m.Listing_Unit > 0)
          units::Write_Record(m.Listing_Unit, Peak_Shapes().Error_Listing);
        Show_Stop_Warning_Box(Peak_Shapes().Error_Message, true);
        return false;
      }
      out.Clamped_Widths += p.Clamped_Widths;
      const bool g = p.Width_Flags.hg_flag != 0, l = p.Width_Flags.hl_flag != 0;
      if (g) Write_Screen_Line(fortio::Format("(A,I3)", " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:", p.Number));
      if (l) Write_Screen_Line(fortio::Format("(A,I3)", " W A R N I N G: negative LORENTZIAN FWHM somewhere in pattern:", p.Number));
      if (g || l) Write_Screen_Line(" The program continue ... but check FWHM parameters next run!");
    }
    // The coupling is called after the loop because it needs the contributions of all patterns in
    // the equations.
    if (m.Free_Intensity_Coupling && npar >= 1) m.Free_Intensity_Coupling(ne);
    return true;
  };
  for (int c = 1; c <= m.NCY; ++c) {
    out.Cycle_No = c;
    out.Cycles_Run = c;
    Write_Screen_Line("   ");
    Write_Screen_Line(fortio::Format("(A,I4)", " ===================>>> CYCLE:", c));
    if (m.Prepare) m.Prepare(c);
    if (!profile_pass(c)) {
      out.Abnormal_End = 1;
      return out;
    }
    if (!m.Patterns->empty()) {
      const int job = std::abs(m.Patterns->front().Job);
      // The job of the first pattern decides for the run: with such a job the single profile pass
      // is all that is wanted, and the loop ends before Chi2 or any solution.
      if (job >= 2 && job != 4) break;
    }
    if (npar >= 1) Write_Screen_Line(" Solving L.S. equations...");
    float chi2 = Global_Chi2(m, out, c, 0);
    // Step control: the shifts of the previous cycle raised Chi2. They are undone and the
    // solution of that cycle is applied again halved, up to Max_Retries times, each time
    // computing this cycle anew. The retried step is the solution itself, without the damping
    // of oscillating shifts: halving some of its components and not others can leave a
    // direction along which Chi2 does not fall, while the whole Gauss-Newton step, made short
    // enough, lowers Chi2 wherever the derivatives hold. (A Marquardt factor on the diagonal
    // would need the matrix of that cycle kept and solved again for every retry; halving needs
    // no new solution.) When no retry lowers Chi2 the smallest step is kept, and the run says
    // at its end that Chi2 rose.
    bool rose = false;
    // In the first cycle no shifts have been applied yet, so there is nothing to undo.
    if (step_control && have_applied && Chi2_Above(chi2, chi2_before)) {
      float factor = 1.0f;
      for (int retry = 1; retry <= m.Max_Retries && Chi2_Above(chi2, chi2_before); ++retry) {
        factor *= 0.5f;
        const std::string line =
            fortio::Format("(A,I4,A,G12.5,A,G12.5,A,I4,A,F9.6,A,I2,A,I2,A)", " => Cycle", c, ": Chi2 rose from ", chi2_before,
                           " to ", chi2, " with the shifts of cycle", c - 1, ": they are undone and applied times",
                           factor, " (retry", retry, " of", m.Max_Retries, ")");
        if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
        Write_Screen_Line(line);
        // The values go back to those before the step first; otherwise the reduced shifts would be
        // added on top of the full ones.
        m.Restore_Values();
        // Each retry scales the untouched solution, not the previous retry's copy. With three
        // retries the steps are 0.5, 0.25 and 0.125 of the solution; scaling a copy again would
        // shrink them much faster.
        Normal_Equations scaled = applied;
        for (float& v : scaled.VX) v *= factor;
        m.Apply_Shifts(c - 1, scaled);
        ++out.Retries;
        if (m.Prepare) m.Prepare(c);
        // The pass rebuilds the normal equations at the retried values, so the solution further
        // down belongs to the step that was kept.
        if (!profile_pass(c)) {
          out.Abnormal_End = 1;
          return out;
        }
        chi2 = Global_Chi2(m, out, c, 0);
      }
      // The shifts accepted are now those of the smaller step.
      for (int k = 0; k < npar; ++k)
        prev_shift[static_cast<std::size_t>(k)] = applied.VX[static_cast<std::size_t>(k)] * factor;
      rose = Chi2_Above(chi2, chi2_before);
      if (rose) {
        const std::string line = fortio::Format("(A,I4,A,G12.5,A)", " => Cycle", c, ": no smaller step lowered Chi2 (",
                                                chi2, "): the smallest one is kept");
        if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
        Write_Screen_Line(line);
      }
    }
    out.Chi2_Rose = rose;
    out.Chi2_Current = chi2;
    if (c == 1) {
      if (out.Chi2_Initial < 1.0e-4f) out.Chi2_Initial = chi2;
      // The first cycle is the reference for the divergence test: with a first Chi2 of 2, a later
      // one above 10000 ends the run before another solution is attempted.
      chi2_first = chi2;
    } else if (chi2 > 5000.0f * chi2_first) {
      if (m.Listing_Unit > 0) {
        units::Write(m.Listing_Unit, "(A,I3,/,A,/,A)", " ==> Strong DIVERGENCE!!, at cycle no.:", c,
                     "  -> Please, fix some parameters in order to determine the origin of divergence",
                     "  -> Check wrong box constraints, 0-initial values, etc");
        units::Write(m.Listing_Unit, "(A,G14.3)", " => Chi2_Previous: ", chi2_first);
        units::Write(m.Listing_Unit, "(A,G14.3)", " => Chi2__Current: ", chi2);
      }
      Write_Screen_Line(fortio::Format("(A,I3)", "==> Strong DIVERGENCE!!, at cycle no.:", c));
      Write_Screen_Line("==> Please, fix some parameters in order to determine the origin of divergence");
      Write_Screen_Line("==> Check wrong box constraints, 0-initial values, etc");
      Show_Stop_Warning_Box("Unrecoverable divergence!! ", false);
      Write_Screen_Line("WARNING: Abnormal end, final calculations and writing...");
      out.Abnormal_End = 1;
      return out;
    }
    // Soft restraints go into the equations before the linear ones, and the dump for Mat 3 sits
    // between them to show the state at that point. Moving any of these calls changes what is
    // printed or solved.
    if (m.Restraints && m.Restraints->Has_Soft()) Apply_Soft_Restraints(*m.Restraints, ne, chi2);
    if (m.Soft_Restraints) m.Soft_Restraints(ne, chi2);
    if (m.Mat == 3) Dump_Normal_Equations(ne, 1, c, m.Listing_Unit);
    if (m.Restraints) Apply_Linear_Restraints(*m.Restraints, ne, chi2);
    if (m.Linear_Restraints) m.Linear_Restraints(ne, chi2);
    if (m.Mat == 2 || m.Mat == 3) Dump_Normal_Equations(ne, m.Mat, c, m.Listing_Unit);
    if (npar >= 1) {
      // The diagonal check and the solver both come after this, since they expect the complete
      // matrix. A zero from the check means that no singular diagonal was found; any other result
      // is the 1-based parameter number.
      Symmetrise(ne);
      if (const int k = First_Singular_Diagonal(ne)) {
        Report_Singular_Diagonal(k, static_cast<std::size_t>(k) <= m.NAMPAR.size() ? m.NAMPAR[static_cast<std::size_t>(k - 1)] : std::string(),
                                 m.Listing_Unit);
        out.Abnormal_End = 1;
        return out;
      }
      if (!Solve_Normal_Equations(ne, out.Cond_Number)) {
        out.Abnormal_End = 1;
        return out;
      }
      if (m.Condition) *m.Condition = out.Cond_Number;
      Scale_Covariance(ne, chi2);
      // The copy is taken after scaling but before damping, because a retry in the next cycle
      // halves the undamped solution.
      if (step_control) applied = ne;
      Damp_Oscillating_Shifts(ne.VX, prev_shift);
    }
    Write_Screen_Line(fortio::Format("(A,I4)", " Writing results for cycle", c));
    if (step_control) {
      // Values must be saved before the report below, which applies the shifts; saved later, a
      // restore would bring back the very step it should undo.
      m.Save_Values();
      have_applied = true;
      chi2_before = chi2;
    }
    if (m.Write_Cycle_Results) m.Write_Cycle_Results(c, 0, ne);
    out.Shifts_Applied = true;
    // In this mode Chi2 has to fall in each cycle, and an unchanged Chi2 also ends the run. The
    // first cycle passes because it is compared with 1e38.
    if (m.Conv_By_Shifts && m.Dum == 2) {
      if (chi2_prev - chi2 > 0.0f) {
        chi2_prev = chi2;
      } else {
        Write_Screen_Line(fortio::Format("(A,I4)", " STOP at cycle", c));
        Write_Screen_Line(" because of divergence");
        Show_Stop_Warning_Box(" STOP because of divergence", true);
        out.Abnormal_End = 1;
        return out;
      }
    }
    // The largest shift against eps times its deviation (the first such parameter on ties).
    int kmax = 0;
    float rmax = 0.0f;
    for (int k = 1; k <= npar; ++k) {
      // For a shift of 0.002, a variance of 0.0001 and Eps 0.1, the limit is 0.1 x 0.01 = 0.001
      // and the ratio 2, so the cycle has not settled. The floor of 1e-7 prevents division by zero
      // for a parameter without variance.
      const float r = ne.VX[static_cast<std::size_t>(k - 1)] /
                      std::max(1.0e-7f, m.Eps * std::sqrt(std::abs(ne.A(k, k))));
      if (kmax == 0 || std::abs(r) > std::abs(rmax)) {
        kmax = k;
        rmax = r;
      }
    }
    // With no parameters the ratio stays 0 and counts as settled, so the name lookup below is not
    // reached with kmax 0.
    const bool shifts_settled = std::abs(rmax) <= 1.0f;
    if (!shifts_settled) {
      const std::string name = static_cast<std::size_t>(kmax) <= m.NAMPAR.size() ? Trim(m.NAMPAR[static_cast<std::size_t>(kmax - 1)]) : std::string();
      Write_Screen_Line(fortio::Format("(A,A,A,F8.2,A)", " Conv. not yet reached -> [Max] Shift(", name,
                                       ")/(eps*Sigma)=", rmax, " abs> 1"));
    }
    bool converged = false;
    if (m.Conv_By_Shifts) {
      // Small shifts are convergence only where this cycle did not raise Chi2.
      converged = shifts_settled && !rose;
    } else {
      // Free intensities move without a parameter: the fit has settled when Chi2 and the
      // shifts both have. A cycle that refines nothing and changes no free intensity leaves
      // Chi2 as it is because nothing can change it: that is no convergence (said once; the
      // cycles run to their number).
      const bool stuck = npar == 0 && (!m.Free_Intensities_Changed || m.Free_Intensities_Changed() == 0);
      if (stuck && !out.Nothing_To_Change) {
        const std::string line =
            fortio::Format("(A,I4,A)", " => Cycle", c,
                           ": nothing is refined and no free intensity moved: Chi2 cannot change, there is no convergence to reach");
        Write_Screen_Line(line);
        if (m.Listing_Unit > 0) units::Write(m.Listing_Unit, "(A)", line);
      }
      out.Nothing_To_Change = stuck;
      const bool chi2_settled = !(std::abs(chi2_prev - chi2) > 0.001f) && !rose;
      // The message is held back while chi2_prev still has its starting value. That value also
      // keeps Chi2 from counting as settled in the first cycle, so this kind of convergence takes
      // at least two cycles.
      if (!stuck && shifts_settled && !chi2_settled && chi2_prev < 1.0e37f)
        Write_Screen_Line(fortio::Format("(A,G12.5,A)", " Conv. not yet reached -> Chi2 changed by", chi2 - chi2_prev,
                                         " abs> 0.001"));
      converged = !stuck && chi2_settled && shifts_settled;
      chi2_prev = chi2;
    }
    if (converged) {
      end_code = 123;
      // This cycle's shifts have already gone out with the first report, so they are cleared
      // before the second one, which would otherwise apply them again.
      std::fill(ne.VX.begin(), ne.VX.end(), 0.0f);
      // Cycle_No jumps to the planned number as if all cycles had run, while Cycles_Run keeps the
      // true count.
      out.Cycle_No = m.NCY;
      out.Converged = true;
      out.Shifts_Applied = false;
      // No new profile is computed; the call repeats the sum with the end code so that the
      // agreement routine knows this is the last time.
      out.Chi2_Current = Global_Chi2(m, out, c, end_code);
      if (m.Write_Cycle_Results) m.Write_Cycle_Results(c, end_code, ne);
      if (m.At_Convergence) m.At_Convergence(c);
      break;
    }
    if (m.Between_Cycles) {
      // The callback receives a copy of the cycle number and asks for a stop by raising it above
      // NCY. The loop counter itself cannot be changed this way.
      int asked = c;
      m.Between_Cycles(asked);
      if (asked > m.NCY) {
        Write_Screen_Line(fortio::Format("(A,I4)", " Termination forced by user at cycle", c));
        Write_Screen_Line(" The program proceeds with final calculations");
        break;
      }
    }
  }
  Write_Screen_Line("Normal end, final calculations and writing...");
  return out;
}

}  // namespace rivano
