/*
 * Draws the marks of the calculation mode over a finished graph, choosing by CalcMode between fit
 * range and fit peaks, detected peaks, background points and generated reflections. The data come
 * from shared state that is only read here. Each drawing switches the kit to the axis units of the
 * frame and back to the 1200 by 800 units of the whole window, with the early returns placed
 * before the switch. Put_Picture calls it after copying the picture, so the marks never become
 * part of the stored bitmap.
 */
#include "plot/drawing/calc_overlay.h"

#include <algorithm>
#include <cstddef>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "plot/drawing/graphics.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/ops/detection.h"
#include "plot/ops/hkl_generator.h"
#include "plot/state/mode_state.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

// A flag of the fit tables is on when it is not 0 (the tables keep -1 for on).
bool On(float f) { return f != 0.0f; }

// The larger dot goes first and shows as a rim around the smaller one. The colour is left changed,
// so a line drawn afterwards needs its colour set again.
void Filled_Dot(double x, double y, double r) {
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrColourN(RGB(128, 128, 0));
  kit::IGrEllipse(x, y, 1.2 * r, 0.75);
  kit::IGrColourN(RGB(0, 0, 200));
  kit::IGrEllipse(x, y, r, 0.75);
}
void Line(double x1, double y1, double x2, double y2) {
  kit::IGrMoveTo(x1, y1);
  kit::IGrLineTo(x2, y2);
}
// The fractions match the graph's frame: 180 of 1200 and 120 of 800 are both 0.15, 1020 of 1200
// and 680 of 800 both 0.85.
void Open_Frame(float xmin, float xmax, float ymin, float ymax) {
  kit::IGrArea(0.15, 0.15, 0.85, 0.85);
  kit::IGrUnits(xmin, ymin, xmax, ymax);
}
void Close_Frame() {
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1200, 800);
}

}  // namespace

// Draws nothing once the fit is done or before the low end of the range is set; with only the low
// end set, a single dot appears.
void Draw_Fitting_Overlay(float xmin, float xmax, float ymin, float ymax) {
  if (Calc_State().FitDone) return;
  const Fit_Tables& t = Fit_Table();
  const auto& lo = t.fit_range_low;
  const auto& hi = t.fit_range_high;
  if (!On(lo[2])) return;
  Open_Frame(xmin, xmax, ymin, ymax);
  const double r = 0.003 * (static_cast<double>(xmax) - xmin);
  Filled_Dot(lo[0], lo[1], r);
  if (On(hi[2])) {
    const double dx = static_cast<double>(hi[0]) - lo[0];
    // A range without width would divide by zero; the line is then level at the height of the low
    // end.
    const double s = dx != 0.0 ? (static_cast<double>(hi[1]) - lo[1]) / dx : 0.0;
    const double c = lo[1] - lo[0] * s;
    kit::IGrLineWidth(1);
    const Calculation_Lists& l = Calc_Lists();
    // The lists are used from index 1, and the clamp keeps a bad count inside them.
    const int nb = std::clamp(l.nbkg_points, 0, Max_Peaks);
    for (int i = 1; i <= nb; ++i) Filled_Dot(l.bkg_points[static_cast<std::size_t>(i)][0], l.bkg_points[static_cast<std::size_t>(i)][1], r);
    for (int i = 1; i < nb; ++i) {
      const auto& a = l.bkg_points[static_cast<std::size_t>(i)];
      const auto& b = l.bkg_points[static_cast<std::size_t>(i + 1)];
      Line(a[0], a[1], b[0], b[1]);
    }
    for (int i = 1; i <= Max_Peaks; ++i) {
      const auto& f = t.fit_peaks[static_cast<std::size_t>(i)];
      // The first entry that is off ends the list, so peaks must be stored without gaps.
      if (!On(f[2])) break;
      Filled_Dot(f[0], f[1], r);
      kit::IGrColourN(RGB(0, 0, 255));
      kit::IGrLineWidth(1);
      // Drops from the peak to the straight line between the range ends: from (10, 100) to (20,
      // 200) s is 10 and c is 0, so a peak at 15 ends at 150.
      Line(f[0], f[1], f[0], s * f[0] + c);
      if (On(f[7])) {
        // Mirrors the width point about the peak: a peak at 15 with its point at 16 gets the other
        // end at 14.
        const double x2 = f[3], y2 = f[4], m = 2.0 * f[0] - x2;
        Filled_Dot(x2, y2, r);
        Filled_Dot(m, y2, r);
        kit::IGrColourN(RGB(0, 0, 255));
        Line(x2, y2, m, y2);
      }
    }
  }
  Close_Frame();
}

void Draw_Calculation_Overlay() {
  const Window_State& w = Win();
  const Calculation_Lists& l = Calc_Lists();
  switch (State().CalcMode) {
    case 1: Draw_Fitting_Overlay(w.ViewXmin, w.ViewXmax, w.ViewYmin, w.ViewYmax); break;
    case 2: {
      const int n = std::clamp(l.npeaks, 0, Max_Peaks);
      if (n < 1) return;
      Open_Frame(w.ViewXmin, w.ViewXmax, w.ViewYmin, w.ViewYmax);
      kit::IGrColourN(0);
      kit::IGrLineWidth(2);
      for (int i = 1; i <= n; ++i) {
        const auto& p = l.peak_list[static_cast<std::size_t>(i)];
        Line(p[0], w.ViewYmin, p[0], p[1]);
      }
      kit::IGrLineWidth(1);
      Close_Frame();
      break;
    }
    case 3: {
      const int n = std::clamp(l.nbkg_points, 0, Max_Peaks);
      if (n < 2) return;
      Open_Frame(w.ViewXmin, w.ViewXmax, w.ViewYmin, w.ViewYmax);
      const double r = 0.005 * (static_cast<double>(w.ViewXmax) - w.ViewXmin);
      kit::IGrColourN(RGB(0, 0, 255));
      kit::IGrLineWidth(2);
      for (int i = 2; i <= n; ++i) {
        const auto& a = l.bkg_points[static_cast<std::size_t>(i)];
        const auto& b = l.bkg_points[static_cast<std::size_t>(i - 1)];
        Line(a[0], a[1], b[0], b[1]);
      }
      // The dots follow the lines so that they lie on top of them.
      for (int i = 1; i <= n; ++i) Filled_Dot(l.bkg_points[static_cast<std::size_t>(i)][0], l.bkg_points[static_cast<std::size_t>(i)][1], r);
      kit::IGrLineWidth(1);
      Close_Frame();
      break;
    }
    case 4: {
      const HKLGen_Model& g = HKLGen();
      // The counter and the list are separate, so the smaller one limits the loop.
      const int n = std::min<int>(g.HKLGen_Nref, static_cast<int>(g.HKLGen_Refl.size()));
      if (n < 1) return;
      Open_Frame(w.ViewXmin, w.ViewXmax, w.ViewYmin, w.ViewYmax);
      kit::IGrColourN(RGB(0, 128, 0));
      kit::IGrLineWidth(1);
      for (int i = 0; i < n; ++i) {
        const HKLGen_Marker& m = g.HKLGen_Refl[static_cast<std::size_t>(i)];
        Line(m.position, w.ViewYmin, m.position, m.height);
      }
      Close_Frame();
      break;
    }
    default: break;
  }
}

}  // namespace grafel
