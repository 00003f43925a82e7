// The charts of the generic plot: polyline and scatter, histogram, polar and pie charts,
// built from the kit's presentation graphics with the plotting preferences' fonts, colours
// and curve styles.
#include <algorithm>
#include <cmath>

#include "platform/kit/charts.h"
#include "platform/kit/graphics.h"
#include "platform/kit/presentation.h"
#include "platform/text/fixed_text.h"
#include "plot/generic/generic_plot.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

// Draws the generic plot from the one shared data set, with the chart chosen by its five-letter
// type. A chart clears the window and sets the plot area first, then the units, then the title or
// axes, the data and last the legend. That order matters, because the kit keeps area, units,
// colour, font and line width as current state that later calls use. Curve styles come from the
// profile preferences, so curve 0 takes the style of profile 1.
void Font(const Text_Style& t) {
  kit::WGrTextFont(100 + std::clamp(t.font, 1, 4), Style_Flags(t.style), Get_Font_Width(t.size),
                   Get_Font_Height(t.size));
}
const Profile_Style& Slot(int n) { return Style_Of_Profile(n + 1); }   // n 0-based
// Types up to 1 give 0, which the charts use for no marker, and 2 gives the circle. From 3 on the
// code is 219 plus the type, held at type 8: 5 gives 224, and both 8 and 12 give 227.
int Marker_Code(int type) { return type <= 1 ? 0 : type == 2 ? kit::Marker_Circle : 219 + std::min(type, 8); }

// Equal, infinite or NaN limits are replaced outright by 0 and 1, so the kit is not given an axis
// of zero or undefined length. Limits of 7 and 7 become 0 and 1, not a range around 7.
void Widen(float& a, float& b) {
  if (!(std::isfinite(a) && std::isfinite(b)) || a == b) {
    a = 0;
    b = 1;
  }
}

// Curves lie one after another, Max_Points slots apart whatever their own length. With Max_Points
// 100, point 5 of curve 2 is at 205. The count must lie between 0 and Max_Points, or the copy runs
// into the next curve.
std::vector<double> Column(const std::vector<float>& v, const Generic_Plot_Type& g, int n, int count) {
  std::vector<double> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(n) * g.Max_Points + i];
  return out;
}

bool Any_Legend(const Generic_Plot_Type& g) {
  for (int n = 0; n < g.Drawable_Curves(); ++n)
    if (g.Legend_On[static_cast<std::size_t>(n)]) return true;
  return false;
}

void Title_Text(const Generic_Plot_Type& g) {
  const Preferences& pr = Prefs();
  // Positions 2, 3 and 4 pick L, C and R from the string; another value means no title. The range
  // test also guards the index.
  if (pr.Title_Text.position >= 2 && pr.Title_Text.position <= 4) {
    kit::IGrColourN(pr.Title_Text.colour);
    Font(pr.Title_Text);
    kit::IPgTitle(ftext::Trimmed_Both(g.Title), "LCR"[pr.Title_Text.position - 2]);
  }
}

// The units must be set before this call, since the frame is drawn from the limits read back from
// the kit. The axes cross at x1 and y1, the lower ends of the ranges.
void Frame_And_Axes(const Generic_Plot_Type& g, float x1, float y1) {
  const Preferences& pr = Prefs();
  Title_Text(g);
  kit::IGrLineWidth(2);
  kit::IGrColourN(0);
  double a = 0, b = 0, c = 0, d = 0;
  kit::IPgAxisLimits(a, b, c, d);
  kit::IPgJoin(a, b, c, b);
  kit::IPgJoin(c, b, c, d);
  kit::IPgJoin(c, d, a, d);
  kit::IPgJoin(a, d, a, b);
  kit::IGrLineWidth(1);
  kit::IPgXScaleAngle(0);
  kit::IPgYScaleAngle(0);
  kit::IGrColourN(pr.Scale_X.colour);
  Font(pr.Scale_X);
  kit::IPgXAxisAt(y1);
  kit::IPgXScale("NT");
  kit::IGrColourN(pr.Scale_Y.colour);
  Font(pr.Scale_Y);
  kit::IPgYAxisAt(x1);
  kit::IPgYScale("NT");
  if (pr.Label_X.position >= 2 && pr.Label_X.position <= 4) {
    kit::IGrColourN(pr.Label_X.colour);
    Font(pr.Label_X);
    kit::IPgXLabel(ftext::Trimmed_Both(g.Legend_X), "LCR"[pr.Label_X.position - 2]);
  }
  if (pr.Label_Y.position >= 2 && pr.Label_Y.position <= 10) {
    // The table is indexed by the position itself, so the two empty strings only fill places 0 and
    // 1, which the test above keeps out. Position 5 gives CV.
    static const char* const codes[11] = {"", "", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
    kit::IGrColourN(pr.Label_Y.colour);
    Font(pr.Label_Y);
    kit::IPgYLabel(ftext::Trimmed_Both(g.Legend_Y), codes[pr.Label_Y.position]);
  }
}

void Legend(const Generic_Plot_Type& g, bool boxes) {
  // One curve with its legend switched on is enough to show the legend, and it then lists all
  // drawable curves, not just the marked ones.
  if (!Any_Legend(g)) return;
  std::vector<kit::Legend_Entry> e;
  for (int n = 0; n < g.Drawable_Curves(); ++n) {
    const Profile_Style& st = Slot(n);
    kit::Legend_Entry le;
    le.name = ftext::Trimmed_Both(g.Curve_Name[static_cast<std::size_t>(n)]);
    le.kind = boxes ? kit::Key_Box : kit::Key_Line;
    le.colour = st.Line_Colour;
    const bool markers = g.Marker_On[static_cast<std::size_t>(n)] || g.Scatter_On[static_cast<std::size_t>(n)] ||
                         g.Plot_Type == "polar";
    // The style -1 stands for no line. Scatter curves and the polar chart show markers alone, and
    // the key has to match what is drawn.
    le.line_style = (g.Scatter_On[static_cast<std::size_t>(n)] || g.Plot_Type == "polar") ? -1 : st.Line_Style;
    le.marker = markers ? Marker_Code(st.Marker_Type) : 0;
    le.marker_colour = st.Marker_Colour;
    e.push_back(std::move(le));
  }
  kit::IGrColourN(Prefs().Legend.colour);
  Font(Prefs().Legend);
  kit::IPgLegendArea(0.85, 0.5, 0.95, 0.85);
  kit::IPgLegend(e);
}

// The area is widened to the full window before clearing, since a smaller area left by an earlier
// drawing could otherwise limit what is wiped. The corners given are fractions of the window.
void Start(double x1, double y1, double x2, double y2) {
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrAreaClear();
  kit::IPgArea(x1, y1, x2, y2);
}

}  // namespace

void XY_Chart_Limits(float& x1, float& x2, float& y1, float& y2) {
  const Generic_Plot_Type& g = Generic_Plot();
  // The start values are inverted, so the first finite point replaces both ends. A NaN fails the
  // comparisons inside min and max and is passed over.
  x1 = y1 = 3.4e38f;
  x2 = y2 = -3.4e38f;
  bool err = false;
  float smax = 0;
  for (int n = 0; n < g.Drawable_Curves(); ++n) {
    err = err || g.Errbar_On[static_cast<std::size_t>(n)];
    for (int i = 0; i < g.Drawable_Points(n); ++i) {
      x1 = std::min(x1, g.Xv(i, n));
      x2 = std::max(x2, g.Xv(i, n));
      y1 = std::min(y1, g.Yv(i, n));
      y2 = std::max(y2, g.Yv(i, n));
    }
  }
  if (err)
    for (float s : g.Sigma) smax = std::max(smax, std::abs(s));
  // The limits are still inverted when no point was seen. They collapse to 0 here and Widen then
  // makes them 0 to 1.
  if (x1 > x2) x1 = x2 = 0;
  if (y1 > y2) y1 = y2 = 0;
  Widen(x1, x2);
  Widen(y1, y2);
  // The margin is the largest sigma in the whole table, also from curves without bars. Values from
  // 10 to 50 with a largest sigma of 4 give 6 to 54. It is added after Widen, so a replaced range
  // gets it too.
  if (err) {
    y1 -= smax;
    y2 += smax;
  }
}

void Histogram_Limits(float& x1, float& x2, float& y1, float& y2) {
  const Generic_Plot_Type& g = Generic_Plot();
  x1 = 3.4e38f;
  x2 = -3.4e38f;
  // Starting at 0 keeps the base line of positive bars in view; negative values pull the limit
  // lower.
  y1 = 0;
  y2 = -3.4e38f;
  // Whole columns are scanned, not just the points in use, so the zeros behind a shorter curve
  // count as well. The bars are drawn from the same slots.
  const std::size_t used = static_cast<std::size_t>(g.Drawable_Curves()) * g.Max_Points;
  for (std::size_t i = 0; i < used && i < g.X.size(); ++i) {
    x1 = std::min(x1, g.X[i]);
    x2 = std::max(x2, g.X[i]);
    y1 = std::min(y1, g.Y[i]);
    y2 = std::max(y2, g.Y[i]);
  }
  if (x1 > x2) x1 = x2 = 0;
  if (y2 < y1) y2 = y1;
  Widen(x1, x2);
  Widen(y1, y2);
}

void Draw_XY_Chart() {
  const Generic_Plot_Type& g = Generic_Plot();
  float x1, x2, y1, y2;
  XY_Chart_Limits(x1, x2, y1, y2);
  const int nc = g.Drawable_Curves();
  Start(0.15, 0.15, 0.85, 0.85);
  kit::IPgUnits(x1, y1, x2, y2);
  kit::IPgNewPlot(kit::Pg_Line, std::max(nc, 1));
  Frame_And_Axes(g, x1, y1);
  for (int n = 0; n < nc; ++n) {
    const std::size_t k = static_cast<std::size_t>(n);
    const Profile_Style& st = Slot(n);
    const int np = g.Drawable_Points(n);
    const std::vector<double> x = Column(g.X, g, n, np), y = Column(g.Y, g, n, np);
    const bool markers = g.Marker_On[k] || g.Scatter_On[k];
    kit::IGrLineWidth(std::max(1, st.Line_Pitch));
    kit::IGrColourN(st.Line_Colour);
    Font(Prefs().Scale_X);
    // Each curve opens a plot of its own with one data set, which is why the style and marker
    // calls below always address set 1. Curves can so differ in length.
    kit::IPgNewPlot(kit::Pg_Line, 1);
    kit::IPgStyle(1, g.Scatter_On[k] ? -1 : st.Line_Style, kit::Fill_Solid, st.Line_Colour, st.Marker_Colour);
    kit::IPgMarker(1, markers ? Marker_Code(st.Marker_Type) : 0);
    if (!g.Scatter_On[k]) kit::IPgXYPairs(x, y, 1);
    if (markers) {
      // The markers go on in a second pass, on top of the line. A scatter curve skipped the line
      // pass and gets its points here alone.
      kit::IPgNewPlot(kit::Pg_Markers, 1);
      kit::IPgStyle(1, -1, kit::Fill_Solid, st.Line_Colour, st.Marker_Colour);
      kit::IPgMarker(1, Marker_Code(st.Marker_Type));
      kit::IPgXYPairs(x, y, 1);
    }
    if (g.Errbar_On[k]) {
      std::vector<double> lo(x.size()), hi(x.size());
      for (int i = 0; i < np; ++i) {
        const double s = g.Sv(i, n);
        // The bar is sigma long in total, half on either side: a value of 10 with sigma 4 runs
        // from 8 to 12.
        lo[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)] - s / 2;
        hi[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i)] + s / 2;
      }
      kit::IPgErrorBars(x, lo, hi);
    }
  }
  // Puts the width back so that the last curve's thickness does not carry over into the legend.
  kit::IGrLineWidth(1);
  Legend(g, false);
}

void Draw_Histogram_Chart() {
  const Generic_Plot_Type& g = Generic_Plot();
  float x1, x2, y1, y2;
  Histogram_Limits(x1, x2, y1, y2);
  const int nc = g.Drawable_Curves();
  Start(0.15, 0.15, 0.85, 0.85);
  kit::IPgUnits(x1, y1, x2, y2);
  Frame_And_Axes(g, x1, y1);
  // X serves for the axis limits only; the bars are placed by slot number. Full columns are passed
  // so that all curves have the same number of slots.
  for (int n = 0; n < nc; ++n)
    kit::IPgBarChart(Column(g.Y, g, n, g.Max_Points), n + 1, nc, g.Max_Points, Slot(n).Line_Colour);
  Legend(g, true);
}

void Draw_Polar_Chart() {
  const Generic_Plot_Type& g = Generic_Plot();
  const int nc = g.Drawable_Curves();
  float rmax = 0;
  const std::size_t used = static_cast<std::size_t>(nc) * g.Max_Points;
  // X holds the radius here, as its largest value sets the polar units, and Y is passed as the
  // second coordinate.
  for (std::size_t i = 0; i < used && i < g.X.size(); ++i) rmax = std::max(rmax, g.X[i]);
  Start(0.1, 0.1, 0.8, 0.8);
  Title_Text(g);
  kit::IPgUnitsPolar(rmax);
  kit::IGrColourN(Prefs().Label_X.colour);
  Font(Prefs().Scale_X);
  kit::IPgPolarAxes("NT");
  for (int n = 0; n < nc; ++n) {
    const Profile_Style& st = Slot(n);
    const int np = g.Drawable_Points(n);
    kit::IPgPolarMarkers(Column(g.X, g, n, np), Column(g.Y, g, n, np), Marker_Code(st.Marker_Type),
                         st.Marker_Colour);
  }
  Legend(g, false);
}

void Draw_Pie_Chart() {
  const Generic_Plot_Type& g = Generic_Plot();
  Start(0.2, 0.2, 0.8, 0.8);
  Title_Text(g);
  if (g.Drawable_Curves() < 1) return;
  // Only curve 0 is drawn, one slice per point. The cap is needed because the slice labels are
  // looked up in Curve_Name, which has one place per possible curve.
  const int np = std::min(g.Drawable_Points(0), Max_Generic_Curves);
  std::vector<int> colours;
  for (int i = 0; i < 12; ++i) colours.push_back(Slot(i).Line_Colour);
  kit::IPgPieChart(Column(g.Y, g, 0, np), colours, 90);
  if (!Any_Legend(g)) return;
  std::vector<kit::Legend_Entry> e;
  for (int i = 0; i < np; ++i) {
    kit::Legend_Entry le;
    le.name = ftext::Trimmed_Both(g.Curve_Name[static_cast<std::size_t>(i)]);
    le.kind = kit::Key_Box;
    le.colour = Slot(i).Line_Colour;
    e.push_back(std::move(le));
  }
  kit::IGrColourN(Prefs().Legend.colour);
  Font(Prefs().Legend);
  kit::IPgLegendArea(0.82, 0.2, 0.98, 0.85);
  kit::IPgLegend(e);
}

void Draw_Generic_Plot() {
  const std::string& k = Generic_Plot().Plot_Type;
  // Leaving before a chart starts also means the window is not cleared, so the earlier picture
  // stays. An unknown type has the same effect.
  if (Generic_Plot().Drawable_Curves() < 1) return;
  if (k == "polyl" || k == "scatt") Draw_XY_Chart();
  else if (k == "histo") Draw_Histogram_Chart();
  else if (k == "polar") Draw_Polar_Chart();
  else if (k == "piech") Draw_Pie_Chart();
}

void Draw_Generic_Title_Screen() {
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrAreaClear();
  kit::IGrColourN(65536 * 255);
  kit::IGrCharJustify(kit::Justify_Centre);
  std::string name = Cfg().Prog_Name.substr(0, 30);
  kit::WGrTextFont(101, 1, 0.05, 0.07);
  kit::IGrCharOut(0.5, 0.6, ftext::Trimmed_Both(name));
  kit::WGrTextFont(101, 3, 0.02, 0.04);
  kit::IGrCharOut(0.5, 0.5, "Generic Graphics Mode");
  kit::WGrTextFont(101, 1, 0.015, 0.03);
  kit::IGrCharOut(0.5, 0.2, ftext::Trimmed_Both(Cfg().Prog_Version) + "  " + ftext::Trimmed_Both(Cfg().Prog_Date));
  // The centred justification and the title font are current kit state, so they are put back for
  // text drawn later.
  kit::WGrTextFont(101, 0, 0.015, 0.03);
  kit::IGrCharJustify(kit::Justify_Left);
}

}  // namespace grafel
