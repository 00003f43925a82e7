/*
 * Turns mouse messages over the 2D plot into a position readout, a zoom by dragged rectangle and
 * the display of reflections near the pointer. A left press starts a drag, moves redraw its
 * rectangle, and the release either zooms or counts as a click; these steps share one static drag
 * state, so they must arrive in that order. Pointer positions come in graphics units and are
 * converted to plot units before they are compared with axis limits or stored as the view window.
 */
#include "plot/mouse.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/graphics.h"
#include "platform/text/fixed_text.h"
#include "plot/graphics.h"
#include "plot/highlights.h"
#include "plot/plot_state.h"

namespace grafel {

namespace {

// flag is 1 from the left press to its release. sx, sy hold the pressed corner and cx, cy the
// opposite corner as last drawn, which must be kept exactly because the rectangle is erased by
// drawing it again.
struct Drag {
  int flag = 0;
  double sx = 0, sy = 0, cx = 0, cy = 0;   // graphics units
  bool inside = false;
};
Drag& D() {
  static Drag d;
  return d;
}

// Returns a 1-based point number, or 0 when there are no points; x must ascend over its first n
// values. Values outside the range give the nearest end. With x = 10, 20, 30, both v = 20 and v =
// 25 give 2.
int Locate_Real_N(const std::vector<float>& x, int n, float v) {
  if (n <= 0) return 0;
  if (v <= x[0]) return 1;
  if (v >= x[static_cast<std::size_t>(n - 1)]) return n;
  const auto it = std::upper_bound(x.begin(), x.begin() + n, v);
  return static_cast<int>(it - x.begin());
}

std::string Trimmed(const std::string& s) { return std::string(ftext::Trim(s)); }

void Rubber_Band(double x1, double y1, double x2, double y2) {
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrRectangle(x1, y1, x2, y2);
}

}  // namespace

void Units_To_Plot_Point(double gx, double gy, double& x, double& y) {
  kit::IGrSelect(kit::Target_Window, 0);
  Window_Units();
  kit::Units_To_Plot(gx, gy, x, y);
}

void MouseMovement_Plot2D(int kind, const kit::Win_Message& msg) {
  Window_State& w = Win();
  Drag& d = D();
  double x = 0, y = 0;
  Units_To_Plot_Point(msg.gx, msg.gy, x, y);
  if (kind == kit::Msg_Mouse_Move) {
    if (w.AxisXmin <= x && x <= w.AxisXmax && w.AxisYmin <= y && y <= w.AxisYmax && Profiles().nperfiles >= 1) {
      const auto& p = Profile(1);
      // The point number refers to profile 1, whichever profile is active; the smaller of npts and
      // the vector's size keeps the search inside the stored points.
      const int n = Locate_Real_N(p.x, std::min<int>(p.npts, static_cast<int>(p.x.size())), static_cast<float>(x));
      d.inside = true;
      kit::WStatusBarText(2, " N= " + Trimmed(kit::IntegerToString(n, "(I6)")));
      kit::WStatusBarText(3, " X= " + Trimmed(kit::Real_To_String(x, "(f12.4)")));
      kit::WStatusBarText(4, " Y= " + Trimmed(kit::Real_To_String(y, "(f12.1)")));
    } else {
      d.inside = false;
      for (int part : {2, 3, 4}) kit::WStatusBarText(part, " ");
    }
    if (d.flag == 1) {
      kit::IGrPlotMode(kit::Plot_Xor);
      kit::IGrColour("Yellow");
      // In exclusive-or mode the first call removes the old rectangle and the second draws the new
      // one, leaving the plot beneath intact.
      Rubber_Band(d.sx, d.sy, d.cx, d.cy);
      Rubber_Band(d.sx, d.sy, msg.gx, msg.gy);
      d.cx = msg.gx;
      d.cy = msg.gy;
      return;
    }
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
          // FoundRefl counts reflections from 1, the label vector from 0.
          f.FoundLabels[static_cast<std::size_t>(i)] = r.refl_label[static_cast<std::size_t>(f.FoundRefl[static_cast<std::size_t>(i)] - 1)];
          texts.push_back(f.FoundLabels[static_cast<std::size_t>(i)]);
          width = std::max(width, static_cast<int>(Trimmed(texts.back()).size()));
        }
        Plot_Restore_Bitmap();
        Draw_Selected_Prf_Ticks(n, list);
        Draw_Cursor_Info_Box(x, y, n, width, texts);
      }
    }
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    d.flag = 1;
    d.sx = d.cx = msg.gx;
    d.sy = d.cy = msg.gy;
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrColour("Yellow");
    Rubber_Band(d.sx, d.sy, d.cx, d.cy);
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    if (Mode_Is("calculation")) {
      // A margin of 5% of the data height goes above and below: data from 0 to 1000 gives a view
      // from -50 to 1050.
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
  if (kind == kit::Msg_Mouse_Up && msg.value1 == 1 && d.flag == 1) {
    d.flag = 0;
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    kit::IGrPlotMode(kit::Plot_Xor);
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
    // Only the x distance, in plot units, separates a zoom from a click, so a tall but very narrow
    // drag is still a click.
    if (std::abs(x1 - x2) > 0.002) {
      w.ViewXmin = static_cast<float>(std::min(x1, x2));
      w.ViewXmax = static_cast<float>(std::max(x1, x2));
      double lo = std::min(y1, y2), hi = std::max(y1, y2);
      if (log) {   // the view window keeps intensities; the log axis shows their logarithms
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
    // On a log plot the axis limits are logarithms while the view holds intensities, so copying
    // them would mix the two; the Y view stays as it was.
    if (!log) {
      w.ViewYmin = w.AxisYmin;
      w.ViewYmax = w.AxisYmax;
    }
    if (Mode_Is("single") || Mode_Starts("multi")) {
      if (!Prefs().Live_Reflections) {
        Plot_Restore_Bitmap();
      } else if (Profiles().prf_loaded && State().ShowReflections) {
        const Found_Reflections& f = Found();
        Show_Pointed_Reflections(f.NFoundRefl, std::vector<int>(f.FoundRefl.begin(), f.FoundRefl.begin() + f.NFoundRefl));
      } else {
        Plot_Refresh();
      }
    } else {
      Plot_Refresh();
    }
  }
}

}  // namespace grafel
