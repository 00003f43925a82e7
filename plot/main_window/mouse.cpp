/*
 * Turns mouse messages over the plot into zooming, clicks on lists and reflections, contour
 * ranges, turning of 3D views, panning and the marking of excluded regions. Each kind of drag
 * keeps its state in a function-local static between messages: a press starts it and asks for the
 * button-up message, moves update it, and the release ends it. Zoom and band drags remember
 * graphics units and convert them to plot units at the release, while panning works in plot units.
 * Rubber bands, spectral lines and the hatched band are drawn in exclusive-or mode, so they must
 * be redrawn at exactly the remembered place to vanish.
 */
#include "plot/main_window/mouse.h"

#include "plot/main_window/calc_mode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lib/math/general_maths.h"
#include "plot/ops/profile_list.h"

#include "platform/kit/graphics.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/contour_map.h"
#include "plot/main_window/excluded_dialogs.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/view3d_plots.h"
#include "platform/os/stop.h"
#include "plot/drawing/highlights.h"
#include "plot/ops/hkl_generator.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {

// flag is 1 from the left press to its release. sx, sy is the corner where the drag began; cx, cy
// is the corner drawn last, which must match the screen or the next erasure leaves traces.
struct Drag {
  int flag = 0;
  double sx = 0, sy = 0, cx = 0, cy = 0;   // graphics units
  bool inside = false;
};
Drag& D() {
  static Drag d;
  return d;
}

// Gives the 1-based number of the last point not above v, clamped to 1..n, or 0 for an empty list;
// x must ascend. With 10, 20, 30 both 20 and 25 give 2, 5 gives 1 and 99 gives 3. It is not the
// nearest point: 29 also gives 2.
int Locate_Real_N(const std::vector<float>& x, int n, float v) {
  if (n <= 0) return 0;
  if (v <= x[0]) return 1;
  if (v >= x[static_cast<std::size_t>(n - 1)]) return n;
  const auto it = std::upper_bound(x.begin(), x.begin() + n, v);
  return static_cast<int>(it - x.begin());
}

// Sets only the fill pattern; colour and plot mode are up to the caller, which decides whether the
// rectangle is exclusive-or or permanent.
void Rubber_Band(double x1, double y1, double x2, double y2) {
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrRectangle(x1, y1, x2, y2);
}

// The ticked spectral lines through the graphics point (gx, gy), in exclusive-or mode: a
// second call at the same point removes them. Line 1 is the pointer's own 2theta; the others
// are where the same d-spacing falls with their wavelengths.
void Spectral_Lines_At(double gx, double gy) {
  const Calc_Mode_State& c = Calc_State();
  if (Profiles().nperfiles < 1) return;
  double x = 0, y = 0;
  kit::Units_To_Plot(gx, gy, x, y);
  double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
  // The axis limits make each line span the full height of the plot.
  kit::IPgAxisLimits(ax1, ay1, ax2, ay2);
  const auto& p = Profile(1);
  const float l1 = Lambda1(p);
  const std::array<float, 4> lambda = {l1, Lambda2(p), c.Lambda_Kbeta, 1.4763f};
  static const char* const colour[4] = {"Yellow", "Magenta", "Green", "Cyan"};
  for (std::size_t k = 0; k < 4; ++k) {
    if (c.SpectralLineShown[k] != 1) continue;
    const double at = k == 0 ? x : TwoTheta_Other_Lambda(static_cast<float>(x), l1, lambda[k]);
    kit::IGrColour(colour[k]);
    kit::IPgJoin(at, ay1, at, ay2);
  }
}

// The limits are sorted first, so an axis that runs from high to low works too.
bool Inside_Axis_X(double gx, double gy) {
  double x = 0, y = 0;
  kit::Units_To_Plot(gx, gy, x, y);
  double ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
  kit::IPgAxisLimits(ax1, ay1, ax2, ay2);
  return std::min(ax1, ax2) <= x && x <= std::max(ax1, ax2);
}

}  // namespace

// By Bragg's law equal d-spacing means that sin(theta)/lambda is equal, with theta half of the
// angle t in degrees. For t = 60, lambda1 = 2 and lambdak = 1, sin 30 = 0.5 becomes 0.25, and the
// result is about 28.96.
float TwoTheta_Other_Lambda(float t, float lambda1, float lambdak) {
  if (lambda1 == 0.0f) return t;   // no first wavelength: the line stays at the pointer
  return 2.0f * gemlat::Asind(gemlat::Sind(t / 2.0f) * lambdak / lambda1);
}

void Units_To_Plot_Point(double gx, double gy, double& x, double& y) {
  // The conversion depends on the current target and units, which other drawing may have changed,
  // so both are set again before it.
  kit::IGrSelect(kit::Target_Window, 0);
  Window_Units();
  kit::Units_To_Plot(gx, gy, x, y);
}

// Handles the 2D plots: a left drag zooms, a short left click acts by mode, the right button
// restores the full view, and moves feed the status bar and the reflection highlights.
void MouseMovement_Plot2D(int kind, const kit::Win_Message& msg) {
  Window_State& w = Win();
  Drag& d = D();
  double x = 0, y = 0;
  Units_To_Plot_Point(msg.gx, msg.gy, x, y);
  if (kind == kit::Msg_Mouse_Move) {
    if (w.AxisXmin <= x && x <= w.AxisXmax && w.AxisYmin <= y && y <= w.AxisYmax && Profiles().nperfiles >= 1) {
      const auto& p = Profile(1);
      // The point count is limited to the real size of x, so the search cannot run past the array.
      const int n = Locate_Real_N(p.x, std::min<int>(p.npts, static_cast<int>(p.x.size())), static_cast<float>(x));
      d.inside = true;
      kit::WStatusBarText(2, " N= " + ftext::Trimmed(kit::IntegerToString(n, "(I6)")));
      kit::WStatusBarText(3, " X= " + ftext::Trimmed(kit::Real_To_String(x, "(f12.4)")));
      kit::WStatusBarText(4, " Y= " + ftext::Trimmed(kit::Real_To_String(y, "(f12.1)")));
    } else {
      d.inside = false;
      for (int part : {2, 3, 4}) kit::WStatusBarText(part, " ");
    }
    // During a drag the function returns before the reflection search, whose bitmap restore would
    // wipe the rubber band and upset the exclusive-or pairs.
    if (d.flag == 1) {
      kit::IGrPlotMode(kit::Plot_Xor);
      if (Calc_State().SpectralLinesOn) {
        // outside the x axis the lines stay where they are
        if (!Inside_Axis_X(msg.gx, msg.gy)) return;
        // The first call removes the lines drawn at the last position, the second draws them at
        // the new one. The early return above skips both and leaves cx, cy unchanged, so the
        // pairing holds.
        Spectral_Lines_At(d.cx, d.cy);
        Spectral_Lines_At(msg.gx, msg.gy);
      } else {
        kit::IGrColour("Yellow");
        Rubber_Band(d.sx, d.sy, d.cx, d.cy);
        Rubber_Band(d.sx, d.sy, msg.gx, msg.gy);
      }
      d.cx = msg.gx;
      d.cy = msg.gy;
      return;
    }
    // Three conditions gate the live search: the preference, a loaded refinement profile and
    // visible reflections. The search reports through erase that the highlight must go and through
    // changed that another set was found.
    if (Prefs().Live_Reflections && Profiles().prf_loaded && State().ShowReflections) {
      bool changed = false, erase = false;
      int n = 0;
      std::vector<int> list;
      Search_PRF_Refl(x, y, changed, erase, n, list);
      if (erase) {
        Plot_Restore_Bitmap();
      } else if (changed && n > 0) {
        Found_Reflections& f = Found();
        const Prf_Record& r = Record(Profiles().ProfilePRFactive);
        std::vector<std::string> texts;
        int width = 0;
        for (int i = 0; i < n; ++i) {
          // FoundRefl holds 1-based reflection numbers, hence the -1. The labels are also kept in
          // the shared record of found reflections, not just in the local texts.
          f.FoundLabels[static_cast<std::size_t>(i)] = r.refl_label[static_cast<std::size_t>(f.FoundRefl[static_cast<std::size_t>(i)] - 1)];
          texts.push_back(f.FoundLabels[static_cast<std::size_t>(i)]);
          width = std::max(width, static_cast<int>(ftext::Trimmed(texts.back()).size()));
        }
        // The saved picture comes back first, so the previous ticks and info box vanish before the
        // new ones are drawn.
        Plot_Restore_Bitmap();
        Draw_Selected_Prf_Ticks(n, list);
        Draw_Cursor_Info_Box(x, y, n, width, texts);
      }
    }
    // The HKL generator's reflections, while their sticks are shown.
    const HKLGen_Model& g = HKLGen();
    // Uses the smaller of the stated count and the entries really held, so a count that is ahead
    // of the list does no harm in the test below.
    const int generated = std::min<int>(g.HKLGen_Nref, static_cast<int>(g.HKLGen_Refl.size()));
    if (Mode_Is("calculation") && State().CalcMode == 4 && generated > 0) {
      bool changed = false, erase = false;
      int n = 0;
      std::vector<int> list;
      Search_HKLGen_Refl(x, y, changed, erase, n, list);
      if (erase) {
        Plot_Restore_Bitmap();
      } else if (changed && n > 0) {
        Found_Reflections& f = Found();
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) {
          const std::string& label = g.HKLGen_Refl[static_cast<std::size_t>(f.FoundRefl[static_cast<std::size_t>(i)] - 1)].label;
          f.FoundLabels[static_cast<std::size_t>(i)] = ftext::Fixed(ftext::Fixed(label, 30), 80);
          texts.push_back(f.FoundLabels[static_cast<std::size_t>(i)]);
        }
        Plot_Restore_Bitmap();
        Draw_Selected_HKLGen_Ticks(n, list);
        Draw_Cursor_Info_Box(x, y, n, 14, texts);
      }
    }
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    // Button-up messages are switched on just for the drag and off again at the release.
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    d.flag = 1;
    // Start and last corner begin equal. The empty rectangle, or the spectral lines, drawn now
    // give the first move something to erase.
    d.sx = d.cx = msg.gx;
    d.sy = d.cy = msg.gy;
    kit::IGrPlotMode(kit::Plot_Xor);
    if (Calc_State().SpectralLinesOn) {
      Spectral_Lines_At(d.cx, d.cy);
    } else {
      kit::IGrColour("Yellow");
      Rubber_Band(d.sx, d.sy, d.cx, d.cy);
    }
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    if (Mode_Is("calculation")) {
      // The calculation mode sets the full data range itself, with a margin of 5 percent of the y
      // span: data from 0 to 1000 show as -50 to 1050. The other modes rebuild the plot instead.
      const float r = 0.05f * (w.DataYmax - w.DataYmin);
      w.ViewXmin = w.DataXmin;
      w.ViewXmax = w.DataXmax;
      w.ViewYmin = w.DataYmin - r;
      w.ViewYmax = w.DataYmax + r;
      Plot_Refresh();
    } else {
      Plot_ReMake();
    }
    return;
  }
  // The flag test ignores a release whose press was not taken by this handler.
  if (kind == kit::Msg_Mouse_Up && msg.value1 == 1 && d.flag == 1) {
    d.flag = 0;
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    kit::IGrPlotMode(kit::Plot_Xor);
    if (Calc_State().SpectralLinesOn) {   // the lines go; they never zoom
      Spectral_Lines_At(d.cx, d.cy);
      kit::IGrPlotMode(kit::Plot_Normal);
      return;
    }
    // Removes the exclusive-or rectangle at its last corner; the final one is then drawn in normal
    // mode and stays until the plot is redrawn or restored.
    Rubber_Band(d.sx, d.sy, d.cx, d.cy);
    kit::IGrPlotMode(kit::Plot_Normal);
    kit::IGrColour("Yellow");
    Rubber_Band(d.sx, d.sy, msg.gx, msg.gy);
    d.cx = msg.gx;
    d.cy = msg.gy;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Units_To_Plot_Point(d.sx, d.sy, x1, y1);
    Units_To_Plot_Point(d.cx, d.cy, x2, y2);
    const bool log = Mode_Is("multi_log");
    // Only the x extent separates a zoom from a click: a drag of at most 0.002 plot units in x
    // counts as a click, however tall it is.
    if (std::abs(x1 - x2) > 0.002) {
      w.ViewXmin = static_cast<float>(std::min(x1, x2));
      w.ViewXmax = static_cast<float>(std::max(x1, x2));
      double lo = std::min(y1, y2), hi = std::max(y1, y2);
      if (log) {   // the view window keeps intensities; the log axis shows their logarithms
        // The exponential undoes the natural logarithm of the axis: a corner at 4.605 becomes an
        // intensity of about 100.
        lo = std::exp(lo);
        hi = std::exp(hi);
      }
      w.ViewYmin = static_cast<float>(lo);
      w.ViewYmax = static_cast<float>(hi);
      Plot_Refresh();
      return;
    }
    // A click: the picture comes back without the rectangle; with live reflections the
    // ones found at the last move go into the clipboard log.
    w.ViewXmin = w.AxisXmin;
    w.ViewXmax = w.AxisXmax;
    // On the logarithmic plot the axis limits are logarithms while the view keeps intensities, so
    // they must not be copied into it.
    if (!log) {
      w.ViewYmin = w.AxisYmin;
      w.ViewYmax = w.AxisYmax;
    }
    if (Mode_Is("single") || Mode_Starts("multi")) {
      if (Mode_Is("multi")) {
        // the pattern nearest the click in y, among those whose x range holds it
        int k = 0;
        double best = 1e30;
        for (int i = 1; i <= Profiles().nperfiles; ++i) {
          const auto& p = Profile(i);
          // Patterns that do not reach the clicked x are left out, since the clamped search would
          // otherwise compare the click with their end point.
          if (!(p.xmin <= x2 && x2 <= p.xmax)) continue;
          const int j = Locate_Real_N(p.x, std::min<int>(p.npts, static_cast<int>(p.x.size())), static_cast<float>(x2));
          if (j <= 0) continue;
          const double dist = std::abs(p.y[static_cast<std::size_t>(j - 1)] - y2);
          if (dist < best) {
            best = dist;
            k = i;
          }
        }
        // k is still 0 here when no pattern covers the clicked x.
        kit::WStatusBarText(2, "Pointed Pattern " + kit::IntegerToString(k, "(I4)"));
      }
      if (!Prefs().Live_Reflections) {
        Plot_Restore_Bitmap();
      } else if (Profiles().prf_loaded && State().ShowReflections) {
        const Found_Reflections& f = Found();
        // Only the first NFoundRefl entries belong to the last search, so just those are passed
        // on.
        Show_Pointed_Reflections(f.NFoundRefl, std::vector<int>(f.FoundRefl.begin(), f.FoundRefl.begin() + f.NFoundRefl));
      } else {
        Plot_Refresh();
      }
    } else {
      if (Mode_Is("calculation") && w.AxisXmin <= x2 && x2 <= w.AxisXmax && w.AxisYmin <= y2 && y2 <= w.AxisYmax)
        Calculation_Click(static_cast<float>(x2), static_cast<float>(y2));
      // The full redraw removes the rectangle and shows what the click changed in the lists.
      Plot_Refresh();
    }
  }
}

namespace {
// Same roles as in Drag, but separate, so the contour map and the 2D plots do not share a
// half-finished drag.
struct Contour_Drag {
  int flag = 0;
  double sx = 0, sy = 0, cx = 0, cy = 0;
};
Contour_Drag& CD() {
  static Contour_Drag d;
  return d;
}
// x and y hold the pointer position of the last message in graphics units; turning needs only the
// direction from there.
struct Turn {
  bool on = false;
  double x = 0, y = 0;
};
Turn& T3() {
  static Turn t;
  return t;
}
void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
}  // namespace

// Turns a temperature range into 1-based pattern numbers, for series whose temperatures rise or
// fall steadily; the first and last one decide which.
void Temperature_Pattern_Range(double t1, double t2, int& first, int& last) {
  const int n = Profiles().nperfiles;
  std::vector<float> t;
  for (int k = 1; k <= n; ++k) t.push_back(Profile(k).tsample);
  const double lo = std::min(t1, t2), hi = std::max(t1, t2);
  const bool falling = n >= 2 && t[static_cast<std::size_t>(n - 1)] < t[0];
  if (!falling) {
    first = Locate_Real_N(t, n, static_cast<float>(lo));
    last = Locate_Real_N(t, n, static_cast<float>(hi));
  } else {
    // The search needs ascending values, so a falling series is searched backwards and the numbers
    // are mirrored. For 300, 200, 100 and a range of 150 to 250, jlo is 1 and jhi is 2, which
    // gives patterns 2 to 3.
    std::vector<float> r(t.rbegin(), t.rend());
    const int jlo = Locate_Real_N(r, n, static_cast<float>(lo)), jhi = Locate_Real_N(r, n, static_cast<float>(hi));
    first = n + 1 - jhi;
    last = n + 1 - jlo;
  }
  if (first < 2) first = 1;
  if (last <= 0) last = n;
}

// Handles the contour map, where x is the profile axis and y runs over the patterns. A left drag
// selects an x range and a pattern range together; the right button goes back to the full data.
void MouseMovement_graph2dcontour(int kind, const kit::Win_Message& msg) {
  Window_State& w = Win();
  Contour_Drag& d = CD();
  const int n = Profiles().nperfiles;
  const bool log = Mode_Is("graph2dcontour_log");
  if (kind == kit::Msg_Mouse_Move) {
    double p = 0, q = 0;
    Units_To_Plot_Point(msg.gx, msg.gy, p, q);
    if (w.AxisXmin <= p && p <= w.AxisXmax && 1 <= q && q <= n) {
      kit::WStatusBarText(3, " X= " + ftext::Trimmed(kit::Real_To_String(p, "(F12.4)")));
      kit::WStatusBarText(4, " Pattern: " + std::string(ftext::Trim(kit::IntegerToString(static_cast<int>(q + 0.5), "(I3)"))));
    } else {
      kit::WStatusBarText(3, " ");
      kit::WStatusBarText(4, " ");
    }
    if (d.flag == 1) {
      kit::IGrPlotMode(kit::Plot_Xor);
      kit::IGrColour("Yellow");
      Rubber_Band(d.sx, d.sy, d.cx, d.cy);
      Rubber_Band(d.sx, d.sy, msg.gx, msg.gy);
      d.cx = msg.gx;
      d.cy = msg.gy;
    }
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    d.flag = 1;
    kit::IGrSelect(kit::Target_Window, 0);
    Window_Units();
    kit::IGrLineWidth(2);
    kit::IGrColour("Yellow");
    d.sx = d.cx = msg.gx;
    d.sy = d.cy = msg.gy;
    kit::IGrPlotMode(kit::Plot_Xor);
    Rubber_Band(d.sx, d.sy, d.cx, d.cy);
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    if (!Mode_Starts("graph2dcontour"))
      osys::Stop_Program("Fault : /grafo_graphics/MouseMovement_graph2dcontour/013", osys::Stop_Kind::Fatal);
    // Refreshes the data range before it is used, as the whole grid is rebuilt from DataXmin to
    // DataXmax over patterns 1 to n.
    Calc_Data_X_Range();
    bool error = true;
    std::string m;
    Build_Contour_Grid(w.DataXmin, w.DataXmax, 1, n, error, m, log);
    if (error) {
      // A failed rebuild leaves the view window as it was.
      Error_Box("ERROR: " + ftext::Trimmed(m));
      plot_graph2dcontour(w.ViewXmin, w.ViewXmax, 1, n);
      return;
    }
    w.ViewXmin = w.DataXmin;
    w.ViewXmax = w.DataXmax;
    w.FirstShownProfile = 1;
    w.LastShownProfile = n;
    plot_graph2dcontour(w.ViewXmin, w.ViewXmax, 1, n);
    return;
  }
  if (kind == kit::Msg_Mouse_Up && msg.value1 == 1 && d.flag == 1) {
    d.flag = 0;
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    Rubber_Band(d.sx, d.sy, d.cx, d.cy);
    kit::IGrPlotMode(kit::Plot_Normal);
    Rubber_Band(d.sx, d.sy, msg.gx, msg.gy);
    d.cx = msg.gx;
    d.cy = msg.gy;
    kit::IGrLineWidth(1);
    double x1 = 0, q1 = 0, x2 = 0, q2 = 0;
    Units_To_Plot_Point(d.sx, d.sy, x1, q1);
    Units_To_Plot_Point(d.cx, d.cy, x2, q2);
    w.ViewXmin = static_cast<float>(std::min(x1, x2));
    w.ViewXmax = static_cast<float>(std::max(x1, x2));
    int first = 1, last = n;
    // The axis caption tells what y means. With pattern numbers the corners are rounded, so 2.4
    // and 5.7 select patterns 2 to 6; otherwise they are taken as temperatures.
    if (Grid().caption.find("Patt") != std::string::npos) {
      first = static_cast<int>(std::min(q1, q2) + 0.5);
      last = static_cast<int>(std::max(q1, q2) + 0.5);
    } else {
      Temperature_Pattern_Range(q1, q2, first, last);
    }
    // Too narrow a drag counts as a click: the axis range and the current contour patterns are
    // drawn again without building a grid.
    if (std::abs(x1 - x2) <= 0.02) {
      w.ViewXmin = w.AxisXmin;
      w.ViewXmax = w.AxisXmax;
      plot_graph2dcontour(w.ViewXmin, w.ViewXmax, Contour_First(), Contour_Last());
      return;
    }
    if (first < 2) first = 1;
    // A drag may end outside the axes, so the x range and the pattern numbers are cut back to what
    // exists before the grid is built.
    w.ViewXmin = std::max(w.AxisXmin, w.ViewXmin);
    w.ViewXmax = std::min(w.AxisXmax, w.ViewXmax);
    if (last > n) last = n;
    bool error = true;
    std::string m;
    Build_Contour_Grid(w.ViewXmin, w.ViewXmax, first, last, error, m, log);
    if (error) {
      Error_Box(("ERROR: " + ftext::Trimmed(m)).substr(0, 107));
      // After a failed build the x range returns to the axis limits and the patterns to those of
      // the contour map, so the redraw below does not use the refused selection.
      w.ViewXmin = w.AxisXmin;
      w.ViewXmax = w.AxisXmax;
      first = Contour_First();
      last = Contour_Last();
    }
    w.FirstShownProfile = first;
    w.LastShownProfile = last;
    plot_graph2dcontour(w.ViewXmin, w.ViewXmax, first, last);
  }
}

// While a button is held, each move message turns the view by one step, whatever the distance
// moved. Rotation steps stop at -180 and 180, elevation steps at 0 and 45.
void MouseMovement_graph3d(int kind, const kit::Win_Message& msg) {
  Turn& t = T3();
  View_Angles& a = Angles();
  if (kind == kit::Msg_Mouse_Down) {
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    t.on = true;
    t.x = msg.gx;
    t.y = msg.gy;
    return;
  }
  if (kind == kit::Msg_Mouse_Up) {
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    t.on = false;
    return;
  }
  if (kind != kit::Msg_Mouse_Move || !t.on) return;
  if (msg.gx > t.x) {
    if (a.rotation < 180) a.rotation += 1;
  } else if (a.rotation > -180) {
    a.rotation -= 1;
  }
  if (msg.gy > t.y) {
    if (a.elevation < 45) a.elevation += 1;
  } else if (a.elevation > 0) {
    a.elevation -= 1;
  }
  // the numbers as the example shows them: " Rotation : 30.00"
  auto number = [](double v) {
    const std::string t = ftext::Trimmed(kit::Real_To_String(v, "(F8.2)"));
    // Drops leading blanks. For an all-blank text the search returns npos, which min turns into
    // the size, so the result is empty and substr does not throw.
    return t.substr(std::min(t.find_first_not_of(' '), t.size()));
  };
  kit::WStatusBarText(3, " Rotation : " + number(a.rotation));
  kit::WStatusBarText(4, " Elevation : " + number(a.elevation));
  t.x = msg.gx;
  t.y = msg.gy;
  const Window_State& w = Win();
  if (Mode_Is("graph3d")) plot_graph3d(Profiles().nperfiles, w.DataXmin, w.DataXmax, w.DataYmin, w.DataYmax, a.rotation, a.elevation);
  else if (Mode_Is("graph3dsurf")) plot_graph3dsurf(a.rotation, a.elevation);
}

namespace {
// Unlike the zoom drags, x and y are plot units here, because panning shifts the view limits
// directly.
struct Pan {
  bool on = false;
  double x = 0, y = 0;
};
Pan& P2() {
  static Pan p;
  return p;
}
// Only the horizontal ends are kept, in graphics units; the height of the band is fixed in
// Draw_Band.
struct Band {
  int on = 0;
  double start = 0, end = 0;
};
Band& B2() {
  static Band b;
  return b;
}
// The borders themselves count as outside.
bool Inside_View(double p, double q) {
  const Window_State& w = Win();
  return w.ViewXmin < p && p < w.ViewXmax && w.ViewYmin < q && q < w.ViewYmax;
}
// Gives the graphics x for a band end. Inside the axis it is the pointer's own g; beyond it a
// substitute is used. With an axis from 10 to 100, p = 50 keeps g, p = 5 gives 180 and p = 120
// gives 1020, while a negative p goes to the place of x = 0.
double Band_End(double p, double q, double g) {
  const Window_State& w = Win();
  double e = g;
  if (p < 0) {
    kit::IGrSelect(kit::Target_Window, 0);
    Window_Units();
    double gx = 0, gy = 0;
    kit::Plot_To_Units(0, q, gx, gy);
    e = gx;
  } else if (p < w.AxisXmin) {
    e = 180;
  }
  if (p > w.AxisXmax) e = 1020;
  return e;
}
// A second call with the same ends removes the band, so callers must keep the ends they drew until
// they have erased it.
void Draw_Band(double a, double b) {
  kit::IGrSelect(kit::Target_Window, 0);
  Window_Units();
  kit::IGrColour("Yellow");
  kit::IGrPlotMode(kit::Plot_Xor);
  kit::IGrFillPattern(kit::Fill_Hatched, 3, 1);
  kit::IGrRectangle(a, 120, b, 680);
}
}  // namespace

bool Insert_Excluded_Region(double a, double b, std::string& message) {
  Profile_List& l = Profiles();
  // All profiles are checked before the first one is changed, so a full profile makes the call
  // fail with no region added anywhere.
  for (int k = 1; k <= l.nperfiles; ++k) {
    Prf_Record& r = Record(k);
    if (r.nexcl >= Max_Excluded) {
      message = "Profile No " + ftext::Trimmed(r.prf_file) + "has too much number of Excluded Regions";
      return false;
    }
  }
  for (int k = 1; k <= l.nperfiles; ++k) {
    Prf_Record& r = Record(k);
    r.excl_low[static_cast<std::size_t>(r.nexcl)] = static_cast<float>(std::min(a, b));
    r.excl_high[static_cast<std::size_t>(r.nexcl)] = static_cast<float>(std::max(a, b));
    ++r.nexcl;
  }
  return true;
}

// Pans the view while the left button is held; the right button leaves the move mode and switches
// the two menu commands back.
void MouseMovement_DragPlot(int kind, const kit::Win_Message& msg) {
  Pan& d = P2();
  double p = 0, q = 0;
  Units_To_Plot_Point(msg.gx, msg.gy, p, q);
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    if (!Inside_View(p, q)) return;
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    d.on = true;
    d.x = p;
    d.y = q;
  } else if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    State().MoveMode = 0;
    kit::WCursorShape(0);
    if (kit::Command_Exists(40113)) kit::WMenuSetState(40113, kit::Menu_Enabled, 0);
    if (kit::Command_Exists(40105)) kit::WMenuSetState(40105, kit::Menu_Enabled, 1);
  } else if (kind == kit::Msg_Mouse_Up) {
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    d.on = false;
  } else if (kind == kit::Msg_Mouse_Move) {
    if (Inside_View(p, q) && d.on) {
      Window_State& w = Win();
      // Half the pointer's step is applied, with opposite sign, so the curve follows the pointer.
      // From 50 to 54 dx is -2, and a view of 10 to 100 becomes 8 to 98 with its width kept.
      const float dx = static_cast<float>((d.x - p) / 2), dy = static_cast<float>((d.y - q) / 2);
      w.ViewXmin += dx;
      w.ViewXmax += dx;
      w.ViewYmin += dy;
      w.ViewYmax += dy;
      if (Mode_Is("single") || Mode_Starts("multi")) Plot_Refresh();
      else osys::Stop_Program("Fault /grafo_win_root/MouseMovement_DragPlot/026 operation not permitted", osys::Stop_Kind::Fatal);
    }
    d.x = p;
    d.y = q;
  }
}

// Marks an x range with a hatched band. The release stores it as an excluded region, and the right
// button ends the mode without storing anything.
void MouseMovement_SelExclReg(int kind, const kit::Win_Message& msg) {
  Band& b = B2();
  Window_State& w = Win();
  double p = 0, q = 0;
  Units_To_Plot_Point(msg.gx, msg.gy, p, q);
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    b.on = 1;
    // The band starts with no width, which gives the first move a band to erase.
    b.start = b.end = Band_End(p, q, msg.gx);
    Draw_Band(b.start, b.end);
  } else if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    b.on = 0;
    kit::WMenuSetState(40110, kit::Menu_Enabled, 1);
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    State().MoveMode = 0;
    kit::IGrPlotMode(kit::Plot_Normal);
  } else if (kind == kit::Msg_Mouse_Move) {
    if (w.AxisXmin <= p && p <= w.AxisXmax && w.AxisYmin <= q && q <= w.AxisYmax) {
      kit::WStatusBarText(3, " X= " + ftext::Trimmed(kit::Real_To_String(p, "(f12.4)")));
      kit::WStatusBarText(4, " Y= " + ftext::Trimmed(kit::Real_To_String(q, "(f12.1)")));
    } else {
      kit::WStatusBarText(3, " ");
      kit::WStatusBarText(4, " ");
    }
    if (b.on == 1) {
      // Erase, update, draw: the first call needs the old end, so b.end may change only between
      // the two.
      Draw_Band(b.start, b.end);
      b.end = Band_End(p, q, msg.gx);
      Draw_Band(b.start, b.end);
    }
  } else if (kind == kit::Msg_Mouse_Up && msg.value1 == 1 && b.on == 1) {
    b.on = 0;
    kit::WMenuSetState(40110, kit::Menu_Enabled, 1);
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    State().MoveMode = 0;
    kit::IGrFillPattern(kit::Fill_Outline);
    kit::IGrPlotMode(kit::Plot_Normal);
    double a = 0, c = 0, y = 0;
    // Only x matters here. The 400 is merely a height within the band, and the converted y is not
    // used.
    Units_To_Plot_Point(b.start, 400, a, y);
    Units_To_Plot_Point(b.end, 400, c, y);
    std::string m;
    // A single profile takes the region at once; otherwise the dialog asks which profiles should
    // get it.
    if (Profiles().nperfiles == 1) {
      if (!Insert_Excluded_Region(a, c, m)) kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error");
    } else {
      bool failed = false;
      Insert_Excluded_Region_Dialog(static_cast<float>(a), static_cast<float>(c), failed, m);
      if (failed && ftext::Trimmed(m) != "Cancelled")
        kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, ftext::Trimmed(m), "Error");
    }
    // The redraw follows a cancel or an error too, because the band is still on the screen.
    if (Mode_Is("single") || Mode_Starts("multi")) {
      if (Prefs().Excluded_At_Sides_Ignored) Plot_ReMake();
      else Plot_Refresh();
    } else {
      osys::Stop_Program("Fault /grafo_win_root/MouseMovement_SelExclReg/028 mode invalid for this subroutine",
                         osys::Stop_Kind::Fatal);
    }
  }
}

}  // namespace grafel
