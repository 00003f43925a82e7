/*
 * Draws the main window: it keeps the shared window state, works out the data and view limits, and
 * paints the one- and many-pattern graphs and the title screen. Plot_ReMake recomputes limits and
 * mode after a change of the loaded patterns and ends in Plot_Refresh, which picks the drawing
 * routine for the current mode. The 2D graph and the title screen draw into a bitmap made by
 * New_Picture, which Put_Picture then copies to the window. With a hard copy open, both helpers
 * step aside and the same drawing calls go to it. Pattern numbers count from 1 throughout.
 */
#include "plot/drawing/graphics.h"

#include "plot/drawing/calc_overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/contour_map.h"
#include "plot/drawing/view3d_plots.h"
#include "plot/drawing/highlights.h"
#include "plot/ops/detection.h"
#include "plot/ops/hkl_generator.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

// The single window state; other drawing files read and change it through this reference, so a
// limit set in one place holds for the next drawing.
Window_State& Win() {
  static Window_State w;
  return w;
}

// Text sizes are thousandths and the height is twice the width: size 10 gives 0.010 by 0.020.
float Get_Font_Width(int size) { return static_cast<float>(size) / 1000.0f; }
float Get_Font_Height(int size) { return 2.0f * static_cast<float>(size) / 1000.0f; }
// Turns a style number from 1 to 9 into the kit's flag bits: style 6 gives 3, which is flags 1 and
// 2 together. Numbers outside the range take the nearest end.
int Style_Flags(int index) {
  static const int flags[9] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
  return flags[std::clamp(index, 1, 9) - 1];
}

namespace {

// Stored fonts 1 to 4 become the kit's fonts 101 to 104.
void Font(const Text_Style& t) {
  kit::WGrTextFont(100 + std::clamp(t.font, 1, 4), Style_Flags(t.style), Get_Font_Width(t.size),
                   Get_Font_Height(t.size));
}

// A new off-screen picture of the root window's size, selected for drawing.
bool New_Picture() {
  Window_State& w = Win();
  // A hard copy that is open receives the drawing itself.
  if (kit::Hardcopy_Open()) return true;
  Forget_Highlights();
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
  // The old bitmap is freed before its handle is lost, and the handle is zeroed so that nothing
  // refers to a freed picture if the new one fails.
  if (w.PlotBitmap > 0) kit::WBitmapDestroy(w.PlotBitmap);
  w.PlotBitmap = 0;
  int width = 0, height = 0;
  kit::Target_Size(kit::Target_Window, 0, width, height);
  // A minimised window draws at the default size, so the picture is never empty.
  if (width < 1 || height < 1) {
    width = Prefs().Width;
    height = Prefs().Height;
  }
  kit::WBitmapCreate(w.PlotBitmap, width, height);
  if (w.PlotBitmap <= 0) {
    w.PlotBitmap = 0;
    // The callers return at once on false, so nothing is drawn to the window by mistake.
    return false;
  }
  // From here on the drawing calls go to the bitmap, until Put_Picture selects the window again.
  kit::IGrSelect(kit::Target_Bitmap, w.PlotBitmap);
  return true;
}
// The counterpart of New_Picture. For a hard copy there is nothing to copy, and the window's units
// are left as they are.
void Put_Picture() {
  if (kit::Hardcopy_Open()) return;
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
  if (Win().PlotBitmap > 0) kit::WBitmapPut(Win().PlotBitmap, 0, 0);
  // the calculation mode's lists are drawn on the window only, over the picture
  if (State().PlotMode == "calculation") Draw_Calculation_Overlay();
  // Must come last: the overlay leaves units of the whole window, while later work on the window
  // needs those of the graph.
  Window_Units();
}

}  // namespace

// Gives the selected target the frame and axis scale of the last graph, so that positions convert
// to data values.
void Window_Units() {
  const Window_State& w = Win();
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
  // Limits without extent would make an impossible scale, so the former plot units then stay.
  if (w.AxisXmax != w.AxisXmin && w.AxisYmax != w.AxisYmin) kit::IPgUnits(w.AxisXmin, w.AxisYmin, w.AxisXmax, w.AxisYmax);
}

namespace {

// Type 1 and below give 0, type 2 the kit's circle, and higher types follow on from 222 for type
// 3.
int Marker_Number(int type) { return type <= 1 ? 0 : type == 2 ? kit::Marker_Circle : 219 + type; }

// Both ends of a region belong to it.
bool In_Region(const Prf_Record& r, float x) {
  for (int j = 0; j < r.nexcl; ++j)
    if (r.excl_low[static_cast<std::size_t>(j)] <= x && x <= r.excl_high[static_cast<std::size_t>(j)]) return true;
  return false;
}

// A view of zero height or width (flat data, a drag without extent) is widened so that
// units can be set.
void Widen(float& a, float& b) {
  if (!(std::isfinite(a) && std::isfinite(b))) {
    a = 0;
    b = 1;
  }
  if (b < a) std::swap(a, b);
  // The test is relative to the size of the values. Flat data at 100 become 95 to 105; flat data
  // at 5 get the minimum margin of 1 and become 4 to 6.
  if (b - a <= std::max(std::abs(a), std::abs(b)) * 1e-6f) {
    const float m = std::max(1.0f, std::abs(a) * 0.05f);
    a -= m;
    b += m;
  }
}

// Converts to the double values handed to the kit, taking at most n and never more than the vector
// holds.
std::vector<double> D(const std::vector<float>& v, std::size_t n) {
  std::vector<double> out(std::min(n, v.size()));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = v[i];
  return out;
}

// Adds what the active profile file holds beyond the measured points: calculated curve,
// difference, background and reflection ticks, each under its own switch. plot_graph2d calls it
// after the measured curves and passes its widened limits.
void Profile_File_Curves(int n, float x1, float x2, float y1, float y2) {
  Window_State& w = Win();
  Profile_List& l = Profiles();
  Plot_State& s = State();
  const Preferences& pr = Prefs();
  const int k = l.ProfilePRFactive;
  // An active number outside 1 to n would index a missing profile, so the program stops instead.
  if (k < 1) osys::Stop_Program("Fault /grafo_graphics/plot_graph2d/034", osys::Stop_Kind::Fatal);
  if (k > n) osys::Stop_Program("Fault /grafo_graphics/plot_graph2d/035", osys::Stop_Kind::Fatal);
  const Diffraction_Pattern_Type& p = Profile(k);
  const Prf_Record& r = Record(k);
  const bool mono = Profile_Kind(r) == "MONO";
  bool magnetic = false;
  // One label with "Mag." is enough, so the loop ends at the first.
  for (int i = 0; i < r.nrefl && !magnetic; ++i)
    magnetic = r.refl_label[static_cast<std::size_t>(i)].find("Mag.") != std::string::npos;
  const std::size_t npts = static_cast<std::size_t>(std::max(p.npts, 0));
  const std::vector<double> x = D(p.x, npts);
  // The style, and the marker where there is one, are set after IPgNewPlot and before the points
  // are handed over. MONO profiles appear as markers, others as a line.
  auto curve = [&](const std::vector<double>& y, const Curve_Style& c) {
    if (mono) {
      kit::WGrTextFont(101, 0, Get_Font_Width(c.marker_size), Get_Font_Height(c.marker_size));
      kit::IPgNewPlot(kit::Pg_Markers, 1, static_cast<int>(npts));
      kit::IPgStyle(1, c.line_style, c.marker_type <= 1 ? kit::Fill_Outline : kit::Fill_Solid, c.colour, c.colour);
      kit::IGrLineWidth(1);
      kit::IPgMarker(1, Marker_Number(c.marker_type));
    } else {
      kit::IGrLineWidth(c.pitch);
      kit::IPgNewPlot(kit::Pg_Line, 1, static_cast<int>(npts));
      kit::WGrTextFont(101, 0, 0.008, 0.01);
      kit::IPgStyle(1, c.line_style, kit::Fill_Solid, c.colour, c.colour);
    }
    kit::IPgXYPairs(x, y);
  };
  if (s.ShowYcalc) curve(D(p.ycalc, npts), pr.Ycalc);
  if (s.ShowYdiff) {
    // Measured and calculated values may differ in number; the shortest list sets the length.
    std::vector<double> d(std::min({npts, p.y.size(), p.ycalc.size()}));
    for (std::size_t i = 0; i < d.size(); ++i) {
      // The curve is shifted so that a zero difference lies at TickBandBase: with a base of -140,
      // a difference of 20 is drawn at -120. Inside excluded regions a non-MONO profile shows
      // zero.
      double v = static_cast<double>(p.y[i]) - p.ycalc[i];
      if (!mono && In_Region(r, p.x[i])) v = 0;
      d[i] = w.TickBandBase + v;
    }
    curve(d, pr.Ydif);
  }
  if (s.ShowBackground) {
    // The background has no style of its own here and borrows that of the difference curve.
    Curve_Style b = pr.Ydif;
    kit::WGrTextFont(101, 0, Get_Font_Width(b.marker_size), Get_Font_Height(b.marker_size));
    kit::IPgNewPlot(kit::Pg_Markers, 1, static_cast<int>(npts));
    kit::IPgStyle(1, b.line_style, kit::Fill_Solid, b.colour, b.colour);
    kit::IPgMarker(1, Marker_Number(b.marker_type));
    kit::IPgXYPairs(x, D(p.background, npts));
  }
  // Reflection ticks, one row per phase, grouped by colour.
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
  kit::IPgUnits(x1, y1, x2, y2);
  kit::IGrLineWidth(pr.Reflections_Pitch);
  // Leaves the axis units and line width set above, which is harmless to plot_graph2d because it
  // sets its own next.
  if (!s.ShowReflections || r.nphases < 1) return;
  static const int distance[20] = {RGB(0, 255, 0),   RGB(255, 0, 0),    RGB(0, 0, 255),   RGB(255, 255, 0),
                                   RGB(255, 0, 255), RGB(0, 255, 255),  RGB(0, 0, 0),     RGB(31, 131, 184),
                                   RGB(0, 0, 191),   RGB(234, 234, 0),  RGB(255, 62, 62), RGB(255, 0, 0),
                                   RGB(249, 87, 9),  RGB(206, 86, 0),   RGB(28, 209, 67), RGB(179, 21, 0),
                                   RGB(7, 178, 1),   RGB(41, 130, 0),   RGB(75, 46, 10),  RGB(246, 90, 1)};
  const bool dist =
      ftext::Trimmed_Both(p.scattering_variable) == "Distance" && p.legend_x.find("ixel") == std::string::npos;
  struct Group {
    int colour;
    std::vector<double> x, lo, hi;
  };
  std::vector<Group> groups;
  for (int i = 0; i < r.nrefl; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    // The phase is also the index of a tick row, so it is held within 1 to 16; phases beyond the
    // laid-out rows are skipped.
    const int ph = std::clamp(r.refl_phase[u], 1, 16);
    if (ph > w.NTickRows) continue;
    int colour = pr.Reflections_Colour;
    if (dist) {
      // The code picks the colour in a cycle of 20: 25 gives entry 5, and 20 gives 0, which is
      // raised to 1.
      int c = r.refl_code[u] % 20;
      if (c < 1) c = 1;
      colour = distance[c - 1];
    } else if (magnetic) {
      const std::string& lab = r.refl_label[u];
      // "Nuc.+Mag." also contains "Mag.", so the longer text must be tested first.
      if (lab.find("Nuc.+Mag.") != std::string::npos) colour = RGB(0, 0, 255);
      else if (lab.find("Mag.") != std::string::npos) colour = RGB(255, 0, 0);
    }
    // Ticks of one colour are collected into one group, so that each colour needs a single drawing
    // call.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& q) { return q.colour == colour; });
    if (g == groups.end()) {
      groups.push_back({colour, {}, {}, {}});
      // The insertion may move the vector's storage, so the position is taken again and not kept
      // from the search.
      g = groups.end() - 1;
    }
    g->x.push_back(r.refl_pos[u]);
    // A tick is an error bar without a point, running from the bottom to the top of its phase's
    // row within the band.
    g->lo.push_back(w.TickBandBase + w.TickBottom[static_cast<std::size_t>(ph)]);
    g->hi.push_back(w.TickBandBase + w.TickTop[static_cast<std::size_t>(ph)]);
  }
  for (const Group& g : groups) {
    kit::IGrColourN(g.colour);
    kit::IPgErrorBars(g.x, g.lo, g.hi);
  }
}

}  // namespace

// Splits height h into 8 * n + 20 equal units. There are 10 units above the first row, each tick
// is 7 units tall, and 1 unit separates the rows. With n = 2 and h = 36, row 1 runs from 26 down
// to 19 and row 2 from 18 to 11. The heights count from the base of the band, so a caller adds
// TickBandBase.
void Layout_Tick_Rows(float h) {
  Window_State& w = Win();
  const int n = std::clamp(w.NTickRows, 0, 16);
  if (n < 1) return;
  w.TickUnit = h / static_cast<float>(8 * n + 20);
  for (int i = 1; i <= n; ++i) {
    w.TickTop[static_cast<std::size_t>(i)] = h - static_cast<float>(8 * (i - 1) + 10) * w.TickUnit;
    w.TickBottom[static_cast<std::size_t>(i)] = h - static_cast<float>(8 * (i - 1) + 17) * w.TickUnit;
  }
}

// Draws patterns 1 to n within the given limits, back to front: background, curves, axes and
// captions, profile file curves, border, legend. With log set, the y limits must already be
// logarithms, because only the intensities are converted here.
void plot_graph2d(int n, float x1, float x2, float y1, float y2, bool log) {
  Window_State& w = Win();
  Profile_List& l = Profiles();
  Plot_State& s = State();
  const Preferences& pr = Prefs();
  if (!New_Picture()) return;
  // Widened before they are stored, so that Window_Units later uses the same limits as the
  // drawing.
  Widen(x1, x2);
  Widen(y1, y2);
  w.AxisXmin = x1;
  w.AxisXmax = x2;
  w.AxisYmin = y1;
  w.AxisYmax = y2;
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
  kit::IPgScale(kit::Scale_Linear, kit::Scale_Linear);
  kit::IGrBackground(pr.Graph2D_Background);
  kit::IGrClear();
  kit::IGrColourN(pr.Graph2D_Foreground);
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrRectangle(180, 120, 1020, 680);
  kit::IPgUnits(x1, y1, x2, y2);
  for (int k = 1; k <= n; ++k) {
    if (!s.ProfileVisible[static_cast<std::size_t>(k)]) continue;
    const Profile_Style& st = Style_Of_Profile(k);
    const Diffraction_Pattern_Type& p = Profile(k);
    const Prf_Record& r = Record(k);
    // The smallest of the three counts makes every index below npts valid for both x and y.
    const std::size_t npts = std::min({static_cast<std::size_t>(std::max(p.npts, 0)), p.x.size(), p.y.size()});
    kit::WGrTextFont(101, 0, Get_Font_Width(st.Marker_Size), Get_Font_Height(st.Marker_Size));
    const std::vector<double> x = D(p.x, npts);
    std::vector<double> y = D(p.y, npts);
    // Intensities of 1 or less are shown as 0, so zero and negative counts never reach the
    // logarithm.
    if (log)
      for (double& v : y) v = v > 1 ? std::log(v) : 0.0;
    const int fill = st.Marker_Type <= 1 ? 0 : kit::Fill_Solid;
    kit::IPgNewPlot(kit::Pg_Markers, 1, static_cast<int>(npts));
    kit::IPgStyle(1, st.Line_Style, fill, st.Line_Colour, st.Marker_Colour);
    kit::IGrLineWidth(1);
    kit::IPgMarker(1, Marker_Number(st.Marker_Type));
    kit::IPgXYPairs(x, y);
    const bool mono = Profile_Kind(r) == "MONO";
    // MONO patterns get bars of one sigma either way, if there is a sigma for each point.
    if (mono && p.sigma.size() >= npts) {
      std::vector<double> lo(npts), hi(npts);
      for (std::size_t i = 0; i < npts; ++i) {
        lo[i] = static_cast<double>(p.y[i]) - p.sigma[i];
        hi[i] = static_cast<double>(p.y[i]) + p.sigma[i];
      }
      kit::IGrColourN(st.Line_Colour);
      kit::IPgErrorBars(x, lo, hi);
    }
    // A negative line style means markers without a joining line.
    if (!mono && st.Line_Style >= 0) {
      kit::IPgNewPlot(kit::Pg_Line, 1, static_cast<int>(npts));
      kit::IPgStyle(1, st.Line_Style, fill, st.Line_Colour, st.Marker_Colour);
      kit::IGrLineWidth(st.Line_Pitch);
      kit::IPgXYPairs(x, y);
    }
    // A calculated curve shorter than the data is not drawn at all.
    if (s.ProfileHasYcalc[static_cast<std::size_t>(k)] && p.ycalc.size() >= npts) {
      kit::IGrLineWidth(pr.Ycalc.pitch);
      kit::IPgNewPlot(kit::Pg_Line, 1, static_cast<int>(npts));
      kit::WGrTextFont(101, 0, 0.008, 0.01);
      kit::IPgStyle(1, pr.Ycalc.line_style, kit::Fill_Solid, pr.Ycalc.colour, pr.Ycalc.colour);
      std::vector<double> yc = D(p.ycalc, npts);
      if (log)
        for (double& v : yc) v = v > 1 ? std::log(v) : 0.0;
      kit::IPgXYPairs(x, yc);
    }
    // Draws the points of excluded regions a second time in their own colour, over the curve
    // already there.
    if (pr.Show_Excluded && r.nexcl > 0 && npts > 0) {
      for (int j = 0; j < r.nexcl; ++j) {
        const float a = r.excl_low[static_cast<std::size_t>(j)], b = r.excl_high[static_cast<std::size_t>(j)];
        // Skips a region that is reversed, outside the view or outside the data; reading the first
        // and last x needs the npts > 0 test above.
        if (!(a <= b && a < x2 && x1 < b && a <= p.x[npts - 1] && p.x[0] <= b)) continue;
        // The starting values are out of order on purpose, so a region holding no point fails the
        // test after the loop. Between the first and last point found, the whole stretch is
        // redrawn, which relies on x being sorted.
        std::size_t i1 = npts, i2 = 0;
        for (std::size_t i = 0; i < npts; ++i)
          if (a <= p.x[i] && p.x[i] <= b) {
            i1 = std::min(i1, i);
            i2 = i;
          }
        if (i1 >= npts || i2 <= i1) continue;   // fewer than two points inside
        // The end of an iterator range is not included, hence the + 1 to keep point i2.
        const std::vector<double> ex(x.begin() + static_cast<long>(i1), x.begin() + static_cast<long>(i2) + 1);
        const std::vector<double> ey(p.y.begin() + static_cast<long>(i1), p.y.begin() + static_cast<long>(i2) + 1);
        kit::IPgNewPlot(kit::Pg_Markers, 1, static_cast<int>(ex.size()));
        kit::IPgStyle(1, 0, fill, pr.Excluded_Colour, pr.Excluded_Colour);
        kit::IGrLineWidth(1);
        kit::IPgMarker(1, Marker_Number(st.Marker_Type));
        kit::IPgXYPairs(ex, ey);
        if (!mono && st.Line_Style >= 0) {
          kit::IPgNewPlot(kit::Pg_Line, 1, static_cast<int>(ex.size()));
          kit::IPgStyle(1, st.Line_Style, fill, pr.Excluded_Colour, pr.Excluded_Colour);
          kit::IGrLineWidth(st.Line_Pitch);
          kit::IPgXYPairs(ex, ey);
        }
      }
    }
  }
  kit::IGrLineWidth(1);
  // Title.
  kit::IGrColourN(pr.Title_Text.colour);
  Font(pr.Title_Text);
  // The title is offered by the last pattern and cut before "CELL:", so "Sample CELL: 5.4" becomes
  // "Sample".
  std::string candidate = n >= 1 ? ftext::Trimmed_Both(Profile(n).title) : std::string();
  if (const std::size_t c = candidate.find("CELL:"); c != std::string::npos)
    candidate = ftext::Trimmed_Both(candidate.substr(0, c));
  if (pr.Title_Text.position >= 2 && pr.Title_Text.position <= 4) {
    const char j = "LCR"[pr.Title_Text.position - 2];
    std::string title;
    // Several patterns share the multi title, cut to 50 characters. A single one uses the title
    // from the preferences if it has at least 5 characters, otherwise the pattern's own.
    if (n >= 2) title = pr.Title_Multi.substr(0, 50);
    else title = ftext::Trimmed_Both(pr.Title_Single).size() >= 5 ? ftext::Trimmed_Both(pr.Title_Single) : candidate;
    kit::IPgTitle(title, j);
  }
  // Vertical axis.
  kit::IGrLineWidth(1);
  kit::IPgYScaleAngle(0);
  kit::IGrColourN(pr.Scale_Y.colour);
  Font(pr.Scale_Y);
  kit::IPgYAxisAt(x1);
  kit::IPgYScale("TN");
  // The band under the data would carry negative numbers on the scale. The height of y = 0 is
  // found in window units and the scale below it is painted over left of the frame: for gy = 300
  // from 108 to 270.
  if (l.prf_loaded && pr.Hide_Negative) {
    double gx = 0, gy = 0;
    kit::Plot_To_Units(0, 0, gx, gy);
    if (gy > 120) {
      kit::IGrColourN(pr.Graph2D_Background);
      kit::IGrFillPattern(kit::Fill_Solid);
      kit::IGrRectangle(0, 0.9 * 120, 180, 0.9 * gy);
    }
  }
  // Horizontal axis.
  kit::IPgXScaleAngle(0);
  kit::IGrColourN(pr.Scale_X.colour);
  Font(pr.Scale_X);
  // Drawn after the covering rectangle, so that the rectangle cannot hide the numbers of this
  // axis.
  kit::IPgXAxisAt(y1);
  kit::IPgXScale("TN");
  // Captions.
  if (pr.Label_Y.position != 1) {
    // The first pattern's legend replaces the shared caption, which therefore stays changed after
    // this drawing, except with a profile file loaded.
    if (n >= 1 && !ftext::Trimmed_Both(Profile(1).legend_y).empty() && !l.prf_loaded)
      Xspace_Now().Yaxis_Caption = ftext::Trimmed_Both(Profile(1).legend_y);
    kit::IGrColourN(pr.Label_Y.colour);
    Font(pr.Label_Y);
    static const char* const codes[11] = {"", "", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
    // Position 1 means no caption; other values are held within 2 to 10, the entries that have a
    // code.
    kit::IPgYLabel(ftext::Trimmed_Both(Xspace_Now().Yaxis_Caption), codes[std::clamp(pr.Label_Y.position, 2, 10)]);
  }
  if (pr.Label_X.position >= 2 && pr.Label_X.position <= 4) {
    kit::IGrColourN(pr.Label_X.colour);
    Font(pr.Label_X);
    kit::IPgXLabel(ftext::Trimmed_Both(Xspace_Now().Xaxis_Caption), "LCR"[pr.Label_X.position - 2]);
  }
  if (l.prf_loaded) Profile_File_Curves(n, x1, x2, y1, y2);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  // The cross meets at (600, 400), the middle of the frame from 180 to 1020 and 120 to 680.
  if (s.ViewTargetAtCentre) {
    kit::IGrLineWidth(1);
    kit::IGrFillPattern(kit::Fill_Outline);
    kit::IGrColourN(0);
    kit::IGrJoin(600, 120, 600, 680);
    kit::IGrJoin(180, 400, 1020, 400);
    kit::IGrRectangle(500, 320, 700, 480);
    kit::IGrRectangle(400, 240, 800, 560);
  }
  kit::IGrLineWidth(2);
  kit::IGrColourN(0);
  kit::IGrFillPattern(kit::Fill_Outline);
  // The border follows the curves so that they do not cover it.
  kit::IGrRectangle(180, 120, 1020, 680);
  kit::IGrLineWidth(1);
  // The limit of 32 keeps the list inside the frame: the last name lies at (0.8 - 0.62) * 800 =
  // 144, just above the bottom at 120.
  if (pr.Legend.position >= 2 && pr.Legend.position <= 4 && l.nperfiles <= 32) {
    Font(pr.Legend);
    // The first two places lie inside the frame at its left and right; 1044 is to the right of the
    // border at 1020.
    const double lx = pr.Legend.position == 2 ? 216 : pr.Legend.position == 3 ? 840 : 1044;
    for (int i = 1; i <= n; ++i) {
      const Profile_Style& st = Style_Of_Profile(i);
      // The first name is at 640 and each next one 16 lower.
      const double ly = (0.8 - 0.02 * (i - 1)) * 800;
      kit::IPgNewPlot(kit::Pg_Markers);
      kit::IPgStyle(1, 0, kit::Fill_Solid, st.Line_Colour, st.Marker_Colour);
      kit::IPgMarker(1, Marker_Number(st.Marker_Type));
      // the sample in the profile's colours, the name in the legend's (a yellow name is not
      // read on the light frame)
      kit::IGrColourN(pr.Legend.colour);
      kit::IPgKeySingle(1, lx, ly, ftext::Trimmed_Both(Record(i).prf_file));
    }
  }
  Put_Picture();
}

// Shown when no pattern is loaded. It leaves the view and axis limits alone and goes through the
// same picture steps as a graph.
void Draw_Title_Screen() {
  if (!New_Picture()) return;
  const Config& c = Cfg();
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1200, 800);
  kit::IGrBackground(c.Title_Background);
  kit::IGrClear();
  kit::IGrColourN(c.Title_Foreground);
  kit::IGrCharJustify(kit::Justify_Centre);
  kit::WGrTextFont(101, 1, 0.05, 0.07);
  kit::IGrCharOut(600, 480, ftext::Trimmed_Both(c.Prog_Name));
  kit::WGrTextFont(101, 3, 0.02, 0.04);
  kit::IGrCharOut(600, 400, c.About_Line1);
  kit::IGrCharOut(600, 360, c.About_Line2);
  kit::WGrTextFont(101, 1, 0.015, 0.03);
  kit::IGrCharOut(600, 160, ftext::Trimmed_Both(c.Prog_Version) + "  " + ftext::Trimmed_Both(c.Prog_Date));
  kit::WGrTextFont(101, 0, 0.015, 0.03);
  // Justification is a setting of the kit, so it goes back to left for the text drawn next.
  kit::IGrCharJustify(kit::Justify_Left);
  Put_Picture();
}

// Opens no picture of its own: the label lands on the target selected at the time, and the units
// stay those of the whole window.
void Draw_Version_Label() {
  const Config& c = Cfg();
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1200, 800);
  kit::IGrColour("Blue");
  kit::IGrCharJustify(kit::Justify_Right);
  kit::WGrTextFont(101, 0, 0.006, 0.015);
  kit::IGrCharOut(1188, 16, ftext::Trimmed_Both(c.Prog_Name) + " " + ftext::Trimmed_Both(c.Prog_Version));
  kit::IGrCharJustify(kit::Justify_Left);
}

// Works out everything that depends on the loaded patterns: limits, margins, tick rows, active
// profile file, menu states and mode. The view is reset to the full data, so a zoom is lost;
// Plot_Refresh alone redraws and keeps it.
void Plot_ReMake() {
  Plot_State& s = State();
  Profile_List& l = Profiles();
  Window_State& w = Win();
  // Only these modes may be remade here; a contour, 3D or calculation mode stops the program, so a
  // caller must leave it first.
  if (!Mode_Is("none") && !Mode_Is("single") && !Mode_Starts("multi"))
    osys::Stop_Program("Fault /grafo_graphics/Plot_ReMake/02 mode invalid por this subroutine", osys::Stop_Kind::Fatal);
  if (l.nperfiles == 0) {
    Draw_Title_Screen();
    return;
  }
  kit::WindowSelect(0);
  const int n = l.nperfiles;
  // Starting from the opposite extremes lets the first pattern set both limits.
  w.DataXmin = std::numeric_limits<float>::max();
  w.DataXmax = -std::numeric_limits<float>::max();
  for (int k = 1; k <= n; ++k) {
    const auto& p = Profile(k);
    if (p.x.empty()) continue;
    w.DataXmin = std::min(w.DataXmin, p.x.front());
    // npts may not match the vector, so the last point is looked up within its real size.
    w.DataXmax = std::max(w.DataXmax, p.x[static_cast<std::size_t>(std::clamp(p.npts, 1, static_cast<int>(p.x.size()))) - 1]);
  }
  // Pulls the limits in past excluded regions at either end: data from 0 to 100 with regions 0 to
  // 10 and 95 to 100 give 10 to 95. With several patterns the widest remaining range counts.
  if (Prefs().Excluded_At_Sides_Ignored) {
    float lo_all = std::numeric_limits<float>::max(), hi_all = -std::numeric_limits<float>::max();
    for (int k = 1; k <= n; ++k) {
      const auto& p = Profile(k);
      const auto& r = Record(k);
      float lo = p.xmin, hi = p.xmax;
      for (int j = 0; j < r.nexcl; ++j)
        if (r.excl_low[static_cast<std::size_t>(j)] <= 0 || lo >= r.excl_low[static_cast<std::size_t>(j)])
          lo = std::max(lo, r.excl_high[static_cast<std::size_t>(j)]);
      for (int j = 0; j < r.nexcl; ++j)
        if (r.excl_high[static_cast<std::size_t>(j)] >= hi) hi = std::min(hi, r.excl_low[static_cast<std::size_t>(j)]);
      lo_all = std::min(lo_all, lo);
      hi_all = std::max(hi_all, hi);
    }
    // If the exclusions leave no width, the full range stays.
    if (hi_all > lo_all) {
      w.DataXmin = lo_all;
      w.DataXmax = hi_all;
    }
  }
  w.ViewXmin = w.DataXmin;
  w.ViewXmax = w.DataXmax;
  w.DataYmin = std::numeric_limits<float>::max();
  w.DataYmax = -std::numeric_limits<float>::max();
  for (int k = 1; k <= n; ++k) {
    w.DataYmin = std::min(w.DataYmin, Profile(k).ymin);
    w.DataYmax = std::max(w.DataYmax, Profile(k).ymax);
  }
  // The margins are shares of the data height. For intensities from 0 to 1000 the view runs from
  // -50 to 1050, the tick band is 140 high with its base at -140, and YPrfMin is -200.
  const float r = w.DataYmax - w.DataYmin;
  w.ViewYmax = w.DataYmax + 0.05f * r;
  w.ViewYmin = w.DataYmin - 0.05f * r;
  w.TickBandHeight = 0.14f * r;
  w.TickBandBase = w.DataYmin - 0.14f * r;
  w.YPrfMin = w.DataYmin - 0.2f * r;
  w.FirstShownProfile = 1;
  w.LastShownProfile = n;
  kit::WMenuSetState(40016, kit::Menu_Enabled, 1);
  l.prf_loaded = false;
  // The first pattern of kind PRF or MONO becomes the active one whose extra curves are drawn;
  // later ones are not looked at.
  for (int k = 1; k <= n; ++k) {
    const std::string kind = Profile_Kind(Record(k));
    if (kind == "PRF" || kind == "MONO") {
      l.ProfilePRFactive = k;
      l.prf_loaded = true;
      break;
    }
  }
  // Needs the active number found just above. The view is lowered to make room for the difference
  // curve and ticks, and the phases of that file set the number of rows.
  if (l.prf_loaded) {
    w.ViewYmin = w.YPrfMin;
    w.NTickRows = std::clamp(Record(l.ProfilePRFactive).nphases, 0, 16);
    if (w.NTickRows > 0) Layout_Tick_Rows(w.TickBandHeight);
  }
  // The patterns are mixed as soon as one differs from the first in its scattering variable; both
  // of the menu entries below then go off.
  s.MixedXvariable = false;
  const std::string x1 = ftext::Trimmed_Both(Profile(1).scattering_variable);
  for (int k = 2; k <= n; ++k)
    if (ftext::Trimmed_Both(Profile(k).scattering_variable) != x1) s.MixedXvariable = true;
  Xspace_Now().Mixed_Scat_Var = s.MixedXvariable;
  if (s.MixedXvariable) {
    kit::WMenuSetState(40042, kit::Menu_Enabled, 0);
    kit::WMenuSetState(40043, kit::Menu_Enabled, 0);
  } else {
    kit::WMenuSetState(40042, kit::Menu_Enabled, x1 == "2theta" ? 1 : 0);
    kit::WMenuSetState(40043, kit::Menu_Enabled, x1 == "TOF" ? 1 : 0);
  }
  if (n == 1) {
    Set_PlotMode_Calculation(0);
    Set_PlotMode_Single();
    if (l.prf_loaded)
      for (int i : {40024, 40095, 40099, 40154, 40215}) kit::WMenuSetState(i, kit::Menu_Enabled, 0);
  } else {
    // The argument is read from the mode before the call changes anything, so a log display stays
    // log after a reload.
    Set_PlotMode_Multi(Mode_Is("multi_log"));
  }
  Plot_Refresh();
}

// Redraws from the limits as they stand and changes no view limit, so it suits a zoom or a changed
// setting. An unknown mode draws nothing.
void Plot_Refresh() {
  Window_State& w = Win();
  const int n = Profiles().nperfiles;
  const std::string& m = State().PlotMode;
  if (m == "none" || n == 0) {
    Draw_Title_Screen();
  } else if (m == "single" || m == "multi" || m == "calculation") {
    plot_graph2d(n, w.ViewXmin, w.ViewXmax, w.ViewYmin, w.ViewYmax);
  } else if (m == "multi_log") {
    // The view window stays in intensities; the log graph shows 0 to ln of its top.
    const float top = w.ViewYmax > 1 ? std::log(w.ViewYmax) : 1.0f;
    plot_graph2d(n, w.ViewXmin, w.ViewXmax, 0, top, true);
  } else if (m == "graph2dcontour" || m == "graph2dcontour_log") {
    // Draws the grid built earlier; changed patterns or limits need Build_Contour_Grid first.
    plot_graph2dcontour(w.ViewXmin, w.ViewXmax, w.FirstShownProfile, w.LastShownProfile);
  } else if (m == "graph3d") {
    // The 3D graph takes the data limits and so ignores a zoom made in 2D.
    plot_graph3d(n, w.DataXmin, w.DataXmax, w.DataYmin, w.DataYmax, Angles().rotation, Angles().elevation);
  } else if (m == "graph3dsurf") {
    plot_graph3dsurf(Angles().rotation, Angles().elevation);
  }
}

// Copies the stored picture again without redrawing the graph, which also wipes marks drawn on the
// window alone.
void Plot_Restore_Bitmap() { Put_Picture(); }

// Fits the y view to the points inside the current x view, over all loaded patterns, including
// those switched off.
void Autoscale_Y_Limits() {
  Window_State& w = Win();
  Profile_List& l = Profiles();
  // Starting from the opposite limits lets any point inside the view pull them apart.
  float top = w.DataYmin, bottom = w.DataYmax;
  for (int k = 1; k <= l.nperfiles; ++k) {
    const auto& p = Profile(k);
    for (std::size_t i = 0; i < p.x.size() && i < p.y.size(); ++i)
      if (w.ViewXmin < p.x[i] && p.x[i] < w.ViewXmax) {
        top = std::max(top, p.y[i]);
        bottom = std::min(bottom, p.y[i]);
      }
  }
  // With no point in view, or all at one height, there is no range to scale to and the view stays
  // as it was.
  if (bottom >= top) return;
  const float r = top - bottom;
  w.ViewYmax = top + 0.05f * r;
  const float m = bottom - 0.05f * r;
  if (!l.prf_loaded) {
    w.ViewYmin = m;
    return;
  }
  // The band is sized from the view including its margins. For data from 0 to 1000, m is -50 and R
  // is 1100, so the base lies at -204 and YPrfMin at -270.
  const float R = w.ViewYmax - m;
  w.TickBandBase = m - 0.14f * R;
  w.YPrfMin = m - 0.2f * R;
  // Uses the same 0.14 * R as the base, so the top of the band meets the lower margin m exactly.
  if (w.NTickRows > 0) Layout_Tick_Rows(0.14f * R);
  // The bottom goes only as low as needed: the whole band for the difference curve, the foot of
  // the last tick row for reflections alone, or just the margin.
  if (State().ShowYdiff) w.ViewYmin = w.YPrfMin;
  else if (State().ShowReflections && w.NTickRows > 0)
    w.ViewYmin = w.TickBandBase + w.TickBottom[static_cast<std::size_t>(w.NTickRows)];
  else w.ViewYmin = m;
}

}  // namespace grafel
