#include "refine/lsq/pattern_cycle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/base_windows.h"
#include "refine/lsq/parallel_passes.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

namespace {

// The reflections (with their peaks and windows) in ascending order of position, equal
// positions keeping their order.
template <class R, class K>
void Order_Reflections(std::vector<R>& refl, std::vector<K>& peaks, std::vector<Window_Reflection>& w) {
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

// A table kept from an earlier cycle (Ias 0) no longer holds the peaks where a reflection whose
// Gaussian square was clamped when the table was built has come out of its clamp with a width
// more than this many times the one its window was given: the widths of a start whose Gaussian
// squares crossed zero grow several times over on the way, and their peaks cut at the narrow
// windows of the first cycle would stay so to the end of the cycles. (A peak that moves away
// from its window, or widens otherwise, is found at a claim, Claim_Stands.)
constexpr float Window_Growth = 2.0f;

// Whether the windows the table of p was built with (Table_Windows) leave the peaks of w behind
// (wdt: the pattern's multiple of the width that a window spans on either side).
bool Windows_Outgrown(const Cycle_Pattern& p, std::span<const Window_Reflection> w, float wdt) {
  if (p.Table_Windows.size() != w.size() || !(wdt > 0.0f) || p.x.size() < 2) return false;
  // Where reflections have no width at all (their peaks missing from the profile), the table
  // is found again when the run gives them a width (Widthless_Lift), and at every cycle after.
  for (const Window_Reflection& r : w)
    if (r.T > -1.0e29f && !(std::max(r.H, r.H_Right) > No_Width)) return false;
  // A window narrower than the step between points reaches at most the point nearest its peak.
  const float step = std::abs(p.x.back() - p.x.front()) / static_cast<float>(p.x.size() - 1);
  for (std::size_t j = 0; j < w.size(); ++j) {
    const Window_Reflection& was = p.Table_Windows[j];
    const Window_Reflection& now = w[j];
    if (was.T < -1.0e29f || now.T < -1.0e29f || !was.Clamped || now.Clamped) continue;
    const float reach = std::max(wdt * std::max(was.H, was.H_Right), step);
    if (!(reach > 0.0f)) continue;
    if (wdt * std::max(now.H, now.H_Right) > Window_Growth * reach) return true;
  }
  return false;
}

// Whether the cycle's pass orders the reflections reaching each point: asked, no table yet, or
// (listing_unit > 0: the cycles' own pass, which says so) the peaks outgrew the windows of
// the table kept.
bool Orders(const Cycle_Pattern& p, bool order, std::span<const Window_Reflection> w, float wdt, int listing_unit) {
  if (order || p.Table.First.size() != p.x.size()) return true;
  if (listing_unit <= 0 || !Windows_Outgrown(p, w, wdt)) return false;
  Write_Screen_Values(" The peaks outgrew the windows of the reflections reaching each point in pattern:", p.Number, 0.0f, 1);
  return true;
}

// The table of the reflections reaching each point, from the reflections in their order. In
// the cycles' pass (a listing unit) the ordering says so on the screen, checks the usage of
// the asymmetry and preferred-orientation parameters and writes the listings of the
// pattern's flags; other passes check nothing and list nothing.
void Build_Table(Cycle_Pattern& p, Window_Pattern win, std::span<const Window_Phase> wp,
                 std::span<const Window_Reflection> w, int listing_unit) {
  if (listing_unit <= 0) {
    win.Asy1_Refined = false;
    win.PO_Unusable.clear();
  } else {
    Write_Screen_Values(" Ordering reflections contributing to each point for pattern:", p.Number, 0.0f, 1);
  }
  p.Table = Order_Contributing_Reflections(win, wp, w, p.x);
  p.Table_Windows.assign(w.begin(), w.end());
  if (listing_unit <= 0) return;
  if (p.Ls3 != 0 && !w.empty() && p.Reflection_Listing) p.Reflection_Listing(p, listing_unit);
  if (p.Ls2 == 1) Write_Point_Listing(win, p.Background, p.Table, p.x, p.y, p.var, p.bk, listing_unit);
}

void Cw_Peaks_And_Table(Cycle_Pattern& p, bool order, bool with_deriv, int threads, int listing_unit) {
  const std::size_t nref = p.Refl.size();
  Calc_Cw_Peaks(p, with_deriv, threads, listing_unit);
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Cw_Peak& pk = p.Peaks[j];
    const int npr = p.Phases[static_cast<std::size_t>(p.Refl[j].Phase - 1)].Npr;
    // A reflection out of reach has no window.
    w[j] = {pk.Computed ? static_cast<float>(pk.T_B) : -1.0e30f, pk.H, npr == 11 ? pk.HL : pk.H, p.Refl[j].Phase};
    w[j].Clamped = pk.HG_Clamped;
  }
  if (!Orders(p, order, w, p.Pat.Wdt, listing_unit)) return;
  if (p.Phases.size() > 1) Order_Reflections(p.Refl, p.Peaks, w);
  std::vector<Window_Phase> wp(p.Phases.size());
  for (std::size_t k = 0; k < wp.size(); ++k) {
    const Cw_Phase& ph = p.Phases[k];
    wp[k] = {ph.Npr, ph.Ph_Shift ? ph[Cw_Slot::Zero_ph].value : 0.0f,
             ph.Ph_Shift ? ph[Cw_Slot::SyCos_ph].value : 0.0f,
             ph.Ph_Shift ? ph[Cw_Slot::SySin_ph].value : 0.0f};
  }
  Window_Pattern win = p.Windows;
  win.Uni = 0;
  win.Wdt = p.Pat.Wdt;
  win.Zero = p.Pat.Zero.value;
  win.SyCos = p.Pat.SyCos.value;
  win.SySin = p.Pat.SySin.value;
  Build_Table(p, win, wp, w, listing_unit);
}

// The intensity factor L of each reflection that the optimised modes take in this pass: the
// factor of the reflection list (made at the set-up's cell, wavelength and shifts) times the
// angle factor at the peak's position of the pass over the one at its position in the first
// pass, as the general road's factor, which it computes at the reflection's angle.
void Take_Mode_Intensity_Factors(Cycle_Pattern& p) {
  Mode_Records& m = p.Mode;
  if (!p.Angle_Factor) return;
  for (std::size_t j = 0; j < p.Refl.size() && j < m.Peaks.size(); ++j) {
    Cw_Reflection& r = p.Refl[j];
    const Peak_Output& pk = m.Peaks[j];
    const auto e = static_cast<std::size_t>(std::max(r.Entry, 0));
    if (!pk.Computed || e < 1 || e >= m.L.size() || !(pk.d > 0.0f)) continue;
    const float lambda = r.K == 2 ? p.Pat.Lambda2 : p.Pat.Lambda1;
    const float sin_th = lambda / (2.0f * pk.d);
    if (!(sin_th > 0.0f && sin_th < 1.0f)) continue;
    const float f = p.Angle_Factor(r, sin_th, std::sqrt(1.0f - sin_th * sin_th), static_cast<float>(pk.Two_Theta));
    if (!(f > 0.0f) || !std::isfinite(f)) continue;
    if (!(r.List_Angle_Factor > 0.0f)) {
      r.List_Factor = m.L[e];
      r.List_Angle_Factor = f;
    }
    m.L[e] = r.List_Factor * (f / r.List_Angle_Factor);
  }
}

// The peaks of a pattern in an optimised calculation mode by the mode's own routines; the
// general peak records are filled from them for the window table and the stored results.
void Mode_Peaks_And_Table(Cycle_Pattern& p, int npar, bool order, bool with_deriv, int listing_unit) {
  Mode_Records& m = p.Mode;
  const bool basic = m.Road == Cw_Mode_Road::Basic;
  const std::size_t nref = p.Refl.size();
  m.Pat.NPAR = with_deriv ? npar : 0;
  m.Point.Job = p.Job;
  m.Peaks.resize(nref);
  const std::size_t nph = m.Phases.size();
  for (std::size_t j = 0; j < nref; ++j) {
    const Cw_Reflection& r = p.Refl[j];
    Peak_Output& out = m.Peaks[j];
    out.HG_Negative = out.HL_Negative = false;
    const auto pi = static_cast<std::size_t>(r.Phase - 1);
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
    if (out.HG_Negative) p.Width_Flags.hg_flag = -1;
    if (out.HL_Negative) p.Width_Flags.hl_flag = -1;
    if (listing_unit > 0)
      for (const std::string& line : out.Listing) units::Write(listing_unit, "(A)", line);
  }
  Take_Mode_Intensity_Factors(p);
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Peak_Output& pk = m.Peaks[j];
    w[j] = {pk.Computed ? static_cast<float>(pk.Two_Theta) : -1.0e30f, pk.Fwhm, pk.Fwhm, p.Refl[j].Phase};
    w[j].Clamped = pk.HG_Negative;
  }
  if (Orders(p, order, w, m.Point.Wdt, listing_unit)) {
    if (nph > 1) Order_Reflections(p.Refl, m.Peaks, w);
    std::vector<Window_Phase> wp(nph);
    for (std::size_t k = 0; k < nph; ++k) wp[k].Npr = m.Phases[k].Npr;
    Window_Pattern win = p.Windows;
    win.Uni = 0;
    win.Wdt = m.Point.Wdt;
    win.Zero = m.Point.Zero;
    win.SyCos = m.Point.SyCos;
    win.SySin = m.Point.SySin;
    Build_Table(p, win, wp, w, listing_unit);
  }
  // What the parameters act on, after the order is settled.
  m.Classes.resize(nph);
  for (std::size_t k = 0; k < nph; ++k)
    m.Classes[k] = basic ? Basic_Width_Classes(m.Pat, m.Phases[k]) : Pv_Width_Classes(m.Pat, m.Phases[k]);
  m.Own_Classes.assign(nref, {});
  if (!basic)
    for (std::size_t j = 0; j < nref; ++j) {
      const Cw_Reflection& r = p.Refl[j];
      const auto pi = static_cast<std::size_t>(r.Phase - 1);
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
    c.FF = pk.FF * pk.CORR;
    // The modes take the intensity factor of the reflection list (REFS 3) for the peak, as
    // their profile does (the R-factor partition reads it here).
    const auto e = static_cast<std::size_t>(std::max(p.Refl[j].Entry, 0));
    c.Intensity_Factor = e < m.L.size() ? m.L[e] : p.Refl[j].Multiplicity;
  }
}

void Tof_Peaks_And_Table(Cycle_Pattern& p, bool order, bool with_deriv, int listing_unit) {
  const std::size_t nref = p.Tof_Refl.size();
  p.Tof.Job = p.Job;
  p.Tof_Peaks.resize(nref);
  Tof_Cycle_Flags flags;
  for (std::size_t j = 0; j < nref; ++j)
    Calc_Peaks_Tof(static_cast<int>(j), p.Tof_Refl[j], p.Tof, p.Tof_Phases, p.Intensity, p.Tof_Factor,
                   with_deriv, p.Tof_Peaks[j], flags, listing_unit);
  p.Width_Flags = {flags.hg_flag, flags.hl_flag, 0};
  p.Other_Shape = flags.Other_Shape;
  p.No_Structure_Factor = flags.No_Structure_Factor;
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Tof_Peak& pk = p.Tof_Peaks[j];
    w[j] = {pk.Computed ? static_cast<float>(pk.T0) : -1.0e30f, pk.H, pk.H, p.Tof_Refl[j].Phase, pk.d, pk.Alpha, pk.Beta, pk.Sigma2_Clamped};
  }
  if (!Orders(p, order, w, p.Tof.Wdt, listing_unit)) return;
  if (p.Tof_Phases.size() > 1) Order_Reflections(p.Tof_Refl, p.Tof_Peaks, w);
  std::vector<Window_Phase> wp(p.Tof_Phases.size());
  for (std::size_t k = 0; k < wp.size(); ++k) wp[k].Npr = p.Tof_Phases[k].Npr;
  Window_Pattern win = p.Windows;
  win.Uni = 1;
  win.Wdt = p.Tof.Wdt;
  win.Zero = p.Tof.Zero.value;
  win.Tof_Zero = p.Tof.Res_Zero;
  win.Dtt2 = p.Tof.Dtt2.value;
  Build_Table(p, win, wp, w, listing_unit);
}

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
  std::vector<Window_Reflection> w(nref);
  for (std::size_t j = 0; j < nref; ++j) {
    const Energy_Peak& pk = p.Energy_Peaks[j];
    w[j] = {pk.Computed ? static_cast<float>(pk.E0) : -1.0e30f, pk.H, pk.H, p.Tof_Refl[j].Phase, pk.d};
    w[j].Clamped = pk.HG_Clamped;
  }
  if (!Orders(p, order, w, p.Energy.Wdt, listing_unit)) return;
  if (p.Energy_Phases.size() > 1) Order_Reflections(p.Tof_Refl, p.Energy_Peaks, w);
  std::vector<Window_Phase> wp(p.Energy_Phases.size());
  for (std::size_t k = 0; k < wp.size(); ++k) wp[k].Npr = p.Energy_Phases[k].Npr;
  Window_Pattern win = p.Windows;
  win.Uni = 2;
  win.Wdt = p.Energy.Wdt;
  win.Zero = p.Energy.Zero.value;
  win.StE2 = p.Energy.StE2.value;
  Build_Table(p, win, wp, w, listing_unit);
}

}  // namespace

namespace {

// Reflection j of a pattern in an optimised mode as its profile takes it; false for one of no
// phase of the pattern.
bool Mode_Profile_Reflection(const Cycle_Pattern& p, std::size_t jj, Pv_Profile_Reflection& rr) {
  const Mode_Records& m = p.Mode;
  const Cw_Reflection& r = p.Refl[jj];
  const auto pi = static_cast<std::size_t>(r.Phase - 1);
  if (r.Phase < 1 || pi >= m.Phases.size() || jj >= m.Peaks.size()) return false;
  rr.Peak = &m.Peaks[jj];
  rr.Phase = &m.Phases[pi];
  rr.Classes = jj < m.Own_Classes.size() && !m.Own_Classes[jj].empty() ? m.Own_Classes[jj] : m.Classes[pi];
  const auto e = static_cast<std::size_t>(std::max(r.Entry, 0));
  rr.L = e < m.L.size() ? m.L[e] : r.Multiplicity;
  rr.SL_I = r.SL_I;
  rr.DL_I = r.DL_I;
  return true;
}

float Mode_Profile(const Mode_Records& m, float x, const Pv_Profile_Pattern& point,
                   std::span<const Pv_Profile_Reflection> buf, std::span<float> deriv) {
  if (m.Road == Cw_Mode_Road::Basic) return Calc_Profile_Cm_Basic(x, point, buf, deriv);
  return Calc_Profile_Cm_Pv(x, point, buf, deriv);
}

}  // namespace

Window_Hooks Pattern_Window_Hooks(const Cycle_Pattern& p) {
  constexpr float kOpen = std::numeric_limits<float>::infinity();   // a window without an edge
  Window_Hooks h;
  const auto b_ = [](int b) { return static_cast<std::size_t>(b); };
  if (p.Uni == 1) {
    h.Reaches = [&p, b_](std::size_t, int b) { return p.Tof_Peaks[b_(b)].Computed; };
    h.Alone = [&p](std::size_t i, int b) {
      return Calc_Profile_Tof(p.x[i], b, b, p.Tof, p.Tof_Phases, p.Tof_Peaks, p.Tof_Refl, {});
    };
  } else if (p.Uni == 2) {
    Energy_Pattern open = p.Energy;
    open.Wdt = kOpen;
    h.Extent = [&p, b_](int b) { return Energy_Window_Extent(p.Energy, p.Energy_Peaks[b_(b)]); };
    h.Reaches = [&p, b_](std::size_t i, int b) { return Energy_Peak_Reaches(p.x[i], p.Energy, p.Energy_Peaks[b_(b)]); };
    h.Alone = [&p, open](std::size_t i, int b) {
      return Calc_Profile_Energy(p.x[i], b, b, open, p.Energy_Phases, p.Energy_Peaks, p.Tof_Refl, {});
    };
  } else if (p.Mode.Road != Cw_Mode_Road::General) {
    Pv_Profile_Pattern open = p.Mode.Point;
    open.Wdt = kOpen;
    h.Extent = [&p, b_](int b) {
      Pv_Profile_Reflection rr;
      if (!Mode_Profile_Reflection(p, b_(b), rr)) return std::pair<double, double>{1.0, 0.0};
      return Mode_Window_Extent(p.Mode.Point, *rr.Peak);
    };
    h.Reaches = [&p, b_](std::size_t i, int b) {
      Pv_Profile_Reflection rr;
      return Mode_Profile_Reflection(p, b_(b), rr) && rr.Peak->Computed && Mode_Peak_Reaches(p.x[i], p.Mode.Point, *rr.Peak);
    };
    h.Alone = [&p, open, b_](std::size_t i, int b) {
      Pv_Profile_Reflection rr;
      if (!Mode_Profile_Reflection(p, b_(b), rr)) return 0.0f;
      return Mode_Profile(p.Mode, p.x[i], open, std::span<const Pv_Profile_Reflection>(&rr, 1), {});
    };
  } else {
    Cw_Pattern open = p.Pat;
    open.Wdt = kOpen;
    h.Extent = [&p, b_](int b) {
      const Cw_Reflection& r = p.Refl[b_(b)];
      return Cw_Window_Extent(p.Pat, p.Phases[static_cast<std::size_t>(r.Phase - 1)], p.Peaks[b_(b)]);
    };
    h.Reaches = [&p, b_](std::size_t i, int b) {
      const Cw_Reflection& r = p.Refl[b_(b)];
      return Cw_Peak_Reaches(p.x[i], p.Pat, p.Phases[static_cast<std::size_t>(r.Phase - 1)], p.Peaks[b_(b)]);
    };
    h.Alone = [&p, open](std::size_t i, int b) {
      return Calc_Profile_Cw_Value(p.x[i], b, b, p.Number, open, p.Phases, p.Refl, p.Peaks).yc;
    };
  }
  return h;
}

// The Bragg intensity at point i of a pattern in an optimised mode.
float Calc_Mode_Point(const Cycle_Pattern& p, std::size_t i, std::vector<Pv_Profile_Reflection>& buf,
                      std::span<float> deriv) {
  buf.clear();
  const int first = p.Table.First[i], last = p.Table.Last[i];
  for (int j = std::max(first, 0); j <= last && static_cast<std::size_t>(j) < p.Refl.size(); ++j) {
    Pv_Profile_Reflection rr;
    if (Mode_Profile_Reflection(p, static_cast<std::size_t>(j), rr)) buf.push_back(rr);
  }
  return Mode_Profile(p.Mode, p.x[i], p.Mode.Point, buf, deriv);
}

void Calc_Pattern_Cycle(Cycle_Pattern& p, int npar, bool order, bool derivatives,
                        Normal_Equations* ne, int threads, int listing_unit) {
  const bool measured = std::abs(p.Job) < 2;
  const bool with_deriv = derivatives && measured && npar > 0 && ne != nullptr;
  p.Peak_Derivatives = with_deriv;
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
      thread_local std::vector<Pv_Profile_Reflection> buf;
      return Calc_Mode_Point(p, i, buf, d);
    };
  } else {
    Cw_Peaks_And_Table(p, order, with_deriv, threads, listing_unit);
    p.No_Structure_Factor = p.Width_Flags.No_Structure_Factor;
    if (with_deriv)
      profile = [&p](std::size_t i, std::span<float> d) {
        return Calc_Profile_Cw(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl,
                               p.Peaks, d).yc;
      };
    else   // the profile pass asks no derivatives of any point
      profile = [&p](std::size_t i, std::span<float>) {
        return Calc_Profile_Cw_Value(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl,
                                     p.Peaks).yc;
      };
  }
  p.Clamped_Widths = 0;
  p.Widthless = 0;
  auto clamped = [&p](bool computed, bool clamp, float whole) {
    p.Clamped_Widths += computed && clamp;
    p.Widthless += computed && clamp && !(whole > No_Width);
  };
  if (p.Uni == 1) {
    for (const Tof_Peak& pk : p.Tof_Peaks) clamped(pk.Computed, pk.Sigma2_Clamped, pk.H);
  } else if (p.Uni == 2) {
    for (const Energy_Peak& pk : p.Energy_Peaks) clamped(pk.Computed, pk.HG_Clamped, pk.H);
  } else if (p.Uni == 0 && p.Mode.Road != Cw_Mode_Road::General) {
    for (const Peak_Output& pk : p.Mode.Peaks) clamped(pk.Computed, pk.HG_Negative, pk.Fwhm);
  } else if (p.Uni == 0) {
    for (const Cw_Peak& pk : p.Peaks) clamped(pk.Computed, pk.HG_Clamped, pk.H);
  }
  if (p.Other_Shape > 0 || p.No_Structure_Factor > 0) {
    const std::string line = fortio::Format(
        "(A,I3,2(A,I6))", " WARNING, reflections left without profile or intensity in pattern:", p.Number,
        " Shape:", p.Other_Shape, " Job:", p.No_Structure_Factor);
    Write_Screen_Line(line);
    if (listing_unit > 0) units::Write(listing_unit, "(A)", line);
  }
  const std::size_t npts = p.x.size();
  p.yc.assign(npts, 0.0f);
  p.Npts_Calc = p.Npts_Bragg = 0;
  p.S = 0.0;
  p.S_Rounding2 = 0.0;
  p.S_Base_Windows = 0.0;
  p.Has_Base_Windows = false;
  p.Rejected_Weights = 0;
  if (p.Table.Status != 0) return;
  // Without observations (a pattern only calculated) nothing is fitted.
  const bool observed = measured && p.y.size() == npts && p.var.size() == npts;
  Profile_Points(p, npar, observed, with_deriv, profile, ne, threads);
  if (Peak_Shapes().Error) return;
  Judge_Base_Windows(p, observed, Pattern_Window_Hooks(p));
  if (p.Rejected_Weights > 0) {
    const std::string line = fortio::Format("(A,I3,A,I8)", " WARNING, points with infinite weight left out in pattern:",
                                            p.Number, " Points:", p.Rejected_Weights);
    Write_Screen_Line(line);
    if (listing_unit > 0) units::Write(listing_unit, "(A)", line);
  }
}

}  // namespace rivano
