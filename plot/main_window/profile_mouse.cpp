/*
 * Turns mouse messages into an offset or a scaling of the selected profiles. The handlers are
 * called once per message and keep their progress between calls in static Gesture objects. An
 * offset is a single drag; a scaling first takes a click that marks a reference line and then a
 * drag that gives the factor. During a drag the arrow is drawn in XOR mode, so drawing it again at
 * the same place removes it. The release ends the mouse mode, asks for confirmation, changes the
 * profiles and redraws the plot.
 */
#include "plot/main_window/profile_mouse.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/kit/graphics.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/main_window/mouse.h"
#include "plot/state/plot_state.h"
#include "plot/main_window/profile_dialogs.h"

namespace grafel {

namespace {

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
bool Confirm(const std::string& m) {
  kit::WMessageBox(kit::Box_Ok_Cancel, kit::Icon_Question, 1, m, "Confirmation");
  return kit::Exit_Button() == kit::Exit_Ok;
}

// The state of one gesture. The start (sx, sy), the end (ex, ey) and guide are in graphics units,
// as the messages deliver them, and are converted to plot values only when needed. positive holds
// the sign of the value where the scaling drag began.
struct Gesture {
  bool inside = false, held = false, pivot_set = false, positive = false;
  double sx = 0, sy = 0, ex = 0, ey = 0, guide = 0;
};
Gesture& Offset_G() {
  static Gesture g;
  return g;
}
// X and Y have separate gestures, so a reference marked for one axis is not taken for the other.
Gesture& Scale_G(bool y) {
  static Gesture gx, gy;
  return y ? gy : gx;
}

// The window and its units are selected first, because the conversion depends on the units in
// force.
void Plot_To_Graphics(double px, double py, double& gx, double& gy) {
  kit::IGrSelect(kit::Target_Window, 0);
  Window_Units();
  kit::Plot_To_Units(px, py, gx, gy);
}

// The read-out of the pointer; the inside flag.
void Read_Out(Gesture& g, const kit::Win_Message& msg, double& x, double& y) {
  const Window_State& w = Win();
  Units_To_Plot_Point(msg.gx, msg.gy, x, y);
  // The inside flag follows the axis limits, and it is kept in the gesture because Scale tests it
  // on later presses and releases, which do not compute it again.
  g.inside = w.AxisXmin <= x && x <= w.AxisXmax && w.AxisYmin <= y && y <= w.AxisYmax;
  if (g.inside) {
    kit::WStatusBarText(3, " X= " + ftext::Trimmed_Both(kit::Real_To_String(x, "(f12.4)")));
    kit::WStatusBarText(4, " Y= " + ftext::Trimmed_Both(kit::Real_To_String(y, "(f12.1)")));
  } else {
    kit::WStatusBarText(3, " ");
    kit::WStatusBarText(4, " ");
  }
}

void Arrow(double x1, double y1, double x2, double y2) {
  kit::IGrMoveTo(x1, y1);
  kit::IGrLineTo(x2, y2);
  const double dx = x2 - x1, dy = y2 - y1, l = std::hypot(dx, dy);
  // An arrow that has just been started has no length. It returns before the division and draws no
  // head.
  if (l < 1e-9) return;
  // The head is 12 units long, or half the arrow if that is shorter: an arrow of length 10 gets a
  // head of 5, with each barb 2.5 to the side.
  const double ux = dx / l, uy = dy / l, h = std::min(12.0, 0.5 * l);
  for (double s : {1.0, -1.0}) {
    kit::IGrMoveTo(x2, y2);
    kit::IGrLineTo(x2 - h * ux - s * 0.5 * h * uy, y2 - h * uy + s * 0.5 * h * ux);
  }
}
// Runs across the drawing at a fixed length in graphics units. Scaling in y uses the horizontal
// line and scaling in x the vertical one.
void Guide(bool horizontal, double at) {
  if (horizontal) {
    kit::IGrMoveTo(180, at);
    kit::IGrLineTo(1020, at);
  } else {
    kit::IGrMoveTo(at, 120);
    kit::IGrLineTo(at, 680);
  }
}

void Finish_Redraw() {
  // The gestures make sense only in these plot modes; finishing one in any other is treated as a
  // fatal error.
  if (Mode_Is("single") || Mode_Is("multi") || Mode_Is("multi_log")) {
    Plot_Refresh();
    return;
  }
  osys::Stop_Program("Fault /grafo_win_root/MouseMovement_OffsetAlign/029 mode invalid for this subroutine",
                     osys::Stop_Kind::Fatal);
}

std::string Selected_Names(const std::vector<int>& sel) {
  std::string m;
  // Both bounds are needed: the selection was stored earlier, and its length need not match the
  // number of profiles loaded now.
  for (int k = 1; k < static_cast<int>(sel.size()) && k <= Profiles().nperfiles; ++k)
    if (sel[static_cast<std::size_t>(k)] == 1) m += ftext::Trimmed_Both(Record(k).prf_file) + "\r";
  return m;
}

// Serves both axes. A press and release without pivot_set marks the reference line; the next press
// starts the drag, the moves pull the arrow, and the release applies the ratio of end to start.
// Pressing at Y = 200 and releasing at Y = 300 gives a factor of 1.5.
void Scale(int kind, const kit::Win_Message& msg, const std::vector<int>& sel, bool in_y) {
  Gesture& g = Scale_G(in_y);
  const Window_State& w = Win();
  const char* A = in_y ? "Y" : "X";
  double x = 0, y = 0;
  if (kind == kit::Msg_Mouse_Move) {
    Read_Out(g, msg, x, y);
    if (!g.inside) kit::WStatusBarText(1, "Warning, out of plotting zone.");
    else if (!g.pivot_set) kit::WStatusBarText(1, std::string("Select pivot reference point to scaling ") + A + ".");
    else kit::WStatusBarText(1, std::string("Select multiply factor to scaling ") + A + ".");
    if (!(g.held && g.pivot_set)) return;
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrColour("Yellow");
    kit::IGrLineWidth(2);
    // This arrow and guide are at the old position and erase the ones on screen. Mode, colour and
    // line width must be the same as when they were drawn, or traces remain.
    Arrow(g.sx, g.sy, g.ex, g.ey);
    kit::IGrLineWidth(1);
    Guide(in_y, g.guide);
    double p = x, q = y;
    g.ex = msg.gx;
    g.ey = msg.gy;
    // Outside the axes the end is held at the edge of the view, along the scaled axis only, and
    // converted back to graphics units.
    if (!g.inside) {
      if (in_y) q = std::clamp(q, static_cast<double>(w.ViewYmin), static_cast<double>(w.ViewYmax));
      else p = std::clamp(p, static_cast<double>(w.ViewXmin), static_cast<double>(w.ViewXmax));
      Plot_To_Graphics(p, q, g.ex, g.ey);
    }
    // v is a reference into p or q, so setting it to 0 below also changes the point that is
    // converted.
    double& v = in_y ? q : p;
    // The end may not cross zero to the other side of the start. It is stopped at 0, which keeps
    // the factor from becoming negative.
    if (g.positive && v <= 0) {
      v = 0;
      Plot_To_Graphics(p, q, g.ex, g.ey);
      kit::WStatusBarText(1, std::string("Warning, ") + A + " final value can't be lower that " + A + " ref selected.");
    } else if (!g.positive && v >= 0) {
      v = 0;
      Plot_To_Graphics(p, q, g.ex, g.ey);
      kit::WStatusBarText(1, std::string("Warning, ") + A + " final value can't be upper that " + A + " ref selected.");
    }
    // The arrow is kept parallel to the scaled axis, whatever the pointer does across it.
    if (in_y) g.ex = g.sx;
    else g.ey = g.sy;
    g.guide = in_y ? g.ey : g.ex;
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrColour("Yellow");
    kit::IGrLineWidth(2);
    Arrow(g.sx, g.sy, g.ex, g.ey);
    kit::IGrLineWidth(1);
    Guide(in_y, g.guide);
    kit::IGrPlotMode(kit::Plot_Normal);
    return;
  }
  // Button 3 abandons the gesture at any stage, including a reference already marked, and leaves
  // the profiles as they are.
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    g.held = false;
    g.pivot_set = false;
    State().MoveMode = 0;
    kit::WStatusBarText(1, " ");
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    kit::IGrPlotMode(kit::Plot_Normal);
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    if (!g.inside) return;
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    g.held = true;
    // Both ends start at the press, so the first move erases exactly what is drawn here.
    g.sx = g.ex = msg.gx;
    g.sy = g.ey = msg.gy;
    if (!g.pivot_set) {
      kit::WStatusBarText(1, std::string("Select multiply factor to scaling ") + A + ".");
      return;
    }
    Units_To_Plot_Point(g.sx, g.sy, x, y);
    g.guide = in_y ? g.sy : g.sx;
    g.positive = (in_y ? y : x) > 0;
    kit::IGrPlotMode(kit::Plot_Normal);
    kit::IGrColourN(0);
    kit::IGrLineType(0);
    kit::IGrLineWidth(1);
    // Drawn first in normal mode and then again in XOR below. The first move takes away only the
    // XOR line, so this one stays to mark where the drag began.
    Guide(in_y, g.guide);
    kit::IGrColour("Yellow");
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrLineWidth(2);
    Arrow(g.sx, g.sy, g.ex, g.ey);
    kit::IGrLineWidth(1);
    Guide(in_y, g.guide);
    kit::IGrPlotMode(kit::Plot_Normal);
    return;
  }
  if (kind != kit::Msg_Mouse_Up || msg.value1 != 1 || !g.inside) return;
  g.held = false;
  if (!g.pivot_set) {
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    g.ex = msg.gx;
    g.ey = msg.gy;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Units_To_Plot_Point(g.sx, g.sy, x1, y1);
    Units_To_Plot_Point(g.ex, g.ey, x2, y2);
    if (std::abs(in_y ? x1 - x2 : y1 - y2) <= 0.02) {
      kit::IGrPlotMode(kit::Plot_Normal);
      kit::IGrColourN(0);
      kit::IGrLineType(1);
      kit::IGrLineWidth(2);
      Guide(in_y, in_y ? g.ey : g.ex);
      kit::IGrLineType(0);
      kit::IGrLineWidth(1);
      // The reference is now marked and MoveMode is left alone, so the next press of button 1
      // begins the drag.
      g.pivot_set = true;
    } else {
      Error_Box(std::string("Error selecting ") + A + " ref. Try again!");
    }
    return;
  }
  // The mode is ended before the checks below, so a refused reference or a declined confirmation
  // also leaves the gesture finished.
  State().MoveMode = 0;
  g.pivot_set = false;
  kit::WStatusBarText(1, " ");
  kit::Message_Enable(kit::Msg_Mouse_Up, false);
  kit::IGrLineType(0);
  kit::IGrLineWidth(1);
  kit::IGrPlotMode(kit::Plot_Normal);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Units_To_Plot_Point(g.sx, g.sy, x1, y1);
  // The end is the one the moves left in the gesture, with its limits applied, and not the raw
  // position of the release.
  Units_To_Plot_Point(g.ex, g.ey, x2, y2);
  const double pivot = in_y ? y1 : x1;
  // the factor is the ratio to the reference: a reference at 0 (within about a pixel of the
  // plot area, as near as a pointer can mark it) gives none
  const double extent = in_y ? static_cast<double>(w.AxisYmax) - w.AxisYmin : static_cast<double>(w.AxisXmax) - w.AxisXmin;
  // With an axis running from 0 to 1000 a reference within 2 of zero is refused. The test for a
  // finite value catches what a comparison alone would let through, such as a NaN.
  if (!std::isfinite(pivot) || std::abs(pivot) <= 0.002 * std::abs(extent)) {
    Error_Box(std::string("The ") + A + " reference is at 0: no scaling factor can be taken from it");
    Finish_Redraw();
    return;
  }
  const float f = static_cast<float>((in_y ? y2 : x2) / pivot);
  const std::string eq = Scaling_Equation(A, f);
  const std::string m = std::string("The following profiles will be scaling at ") + A + " according\rto following equation: " +
                        eq + "\r" + Selected_Names(sel);
  if (Confirm(m)) {
    for (int k = 1; k < static_cast<int>(sel.size()) && k <= Profiles().nperfiles; ++k) {
      if (sel[static_cast<std::size_t>(k)] != 1) continue;
      Diffraction_Pattern_Type& p = Profile(k);
      std::vector<float>& v = in_y ? p.y : p.x;
      // The smaller of the point count and the vector's size bounds the loop, in case the two
      // disagree.
      const int n = std::min<int>(p.npts, static_cast<int>(v.size()));
      for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] *= f;
      if (in_y) {
        p.ymin *= f;
        p.ymax *= f;
      } else {
        p.xmin *= f;
        p.xmax *= f;
        Prf_Record& r = Record(k);
        // Excluded regions are intervals in x, so they are scaled with x and left alone for y.
        for (int j = 0; j < std::clamp(r.nexcl, 0, Max_Excluded); ++j) {
          r.excl_low[static_cast<std::size_t>(j)] *= f;
          r.excl_high[static_cast<std::size_t>(j)] *= f;
        }
      }
    }
  }
  // Needed after a declined confirmation too, to clear the arrow and guide lines from the plot.
  Finish_Redraw();
}

}  // namespace

std::string Scaling_Equation(const char* axis, float f) {
  return std::string(axis) + "' = " + ftext::Trimmed_Both(kit::Real_To_String(f, "(F12.4)")) + axis +
         ftext::Trimmed_Both(kit::Real_To_String(0.0, "(F12.4)"));
}

// One press, drag and release. Dragging from (10, 100) to (12.5, 80) gives dx = 2.5 and dy = -20,
// which are added to the selected profiles.
void MouseMovement_OffsetAlign(int kind, const kit::Win_Message& msg, const std::vector<int>& sel) {
  Gesture& g = Offset_G();
  const Window_State& w = Win();
  double x = 0, y = 0;
  if (kind == kit::Msg_Mouse_Move) {
    Read_Out(g, msg, x, y);
    if (!g.held) return;
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrColour("Yellow");
    kit::IGrLineWidth(2);
    // Erases the arrow at its old end before the end is moved.
    Arrow(g.sx, g.sy, g.ex, g.ey);
    g.ex = msg.gx;
    g.ey = msg.gy;
    // Here both coordinates are held within the view, because an offset can go along both axes at
    // once.
    if (!g.inside)
      Plot_To_Graphics(std::clamp(x, static_cast<double>(w.ViewXmin), static_cast<double>(w.ViewXmax)),
                       std::clamp(y, static_cast<double>(w.ViewYmin), static_cast<double>(w.ViewYmax)), g.ex, g.ey);
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrColour("Yellow");
    kit::IGrLineWidth(2);
    Arrow(g.sx, g.sy, g.ex, g.ey);
    kit::IGrLineWidth(1);
    kit::IGrPlotMode(kit::Plot_Normal);
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
    Units_To_Plot_Point(msg.gx, msg.gy, x, y);
    // Worked out from the press itself, so a drag can begin even if no move was handled before it.
    g.inside = w.AxisXmin <= x && x <= w.AxisXmax && w.AxisYmin <= y && y <= w.AxisYmax;
    if (!g.inside) return;
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    g.held = true;
    g.sx = g.ex = msg.gx;
    g.sy = g.ey = msg.gy;
    kit::IGrColour("Yellow");
    kit::IGrPlotMode(kit::Plot_Xor);
    kit::IGrLineWidth(2);
    Arrow(g.sx, g.sy, g.ex, g.ey);
    kit::IGrPlotMode(kit::Plot_Normal);
    return;
  }
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    g.held = false;
    State().MoveMode = 0;
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    kit::IGrPlotMode(kit::Plot_Normal);
    return;
  }
  // A release outside the axes still counts, unlike in Scale: the last move has already brought
  // the end back into the view.
  if (kind != kit::Msg_Mouse_Up || msg.value1 != 1 || !g.held) return;
  g.held = false;
  State().MoveMode = 0;
  kit::Message_Enable(kit::Msg_Mouse_Up, false);
  kit::IGrLineWidth(1);
  kit::IGrPlotMode(kit::Plot_Normal);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  Units_To_Plot_Point(g.sx, g.sy, x1, y1);
  Units_To_Plot_Point(g.ex, g.ey, x2, y2);
  const float dx = static_cast<float>(x2 - x1), dy = static_cast<float>(y2 - y1);
  const std::string tx = ftext::Trimmed(kit::Real_To_String(dx, "(F8.3)")),
                    ty = ftext::Trimmed(kit::Real_To_String(dy, "(F8.1)"));
  const std::string m =
      "The following profiles will be shift to\rthe relative position: " + tx + " , " + ty + "\r" + Selected_Names(sel);
  // Offset_Profile also moves the stored limits and the excluded regions, so a mouse offset and a
  // typed one have the same effect.
  if (Confirm(m))
    for (int k = 1; k < static_cast<int>(sel.size()) && k <= Profiles().nperfiles; ++k)
      if (sel[static_cast<std::size_t>(k)] == 1) Offset_Profile(k, dx, dy);
  Finish_Redraw();
}

void MouseMovement_ScaleX(int kind, const kit::Win_Message& msg, const std::vector<int>& sel) { Scale(kind, msg, sel, false); }
void MouseMovement_ScaleY(int kind, const kit::Win_Message& msg, const std::vector<int>& sel) { Scale(kind, msg, sel, true); }

}  // namespace grafel
