/*
 * Draws the contour view and the line plots through the kit's graphics calls. For the contour
 * view, the requested limits are cut out of Image into a window with its z range, then area and
 * units are set, the chosen contour style is drawn, and titles and scales go on top. The line plot
 * takes its values from Scan_Profile or Line_Profile, depending on View_Mode. A false return comes
 * before the first drawing call, so the target keeps its contents.
 */
#include "plot/images/frame_drawing.h"

#include <algorithm>
#include <vector>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/presentation.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/frame_views.h"

namespace grafel {

Contour_Look::Contour_Look() {
  for (int k = 0; k < 20; ++k) {
    // Colours are packed as red + 256 * green + 65536 * blue. Step 0 gives 16711680 (blue), step
    // 19 gives 255 (red), and green peaks midway: step 10 has r = 134, g = 242, b = 121.
    const int r = 255 * k / 19, b = 255 - r, g = 255 - std::abs(2 * r - 255);
    custom[static_cast<std::size_t>(k)] = r + 256 * g + 65536 * b;
  }
}

namespace {

constexpr double Left = 0.15, Bottom = 0.15, Right = 0.85, Top = 0.9;

struct Window_Data {
  Index_Window w;
  std::vector<double> x, y, z;
  double zmin = 0, zmax = 0;
};

// Copies the part of Image inside the limits, with x running fastest in z. Shown_Limits is set
// first, so it changes even when the result is false.
bool Window_Of_Image(float xmin, float xmax, float ymin, float ymax, Window_Data& d) {
  Shown_Limits = {xmin, xmax, ymin, ymax};
  if (Image_NX < 1 || Image_NY < 1 || Image.size() < static_cast<std::size_t>(Image_NX) * Image_NY ||
      static_cast<int>(X_Values.size()) < Image_NX || static_cast<int>(Y_Values.size()) < Image_NY)
    return false;
  d.w = Image_Index_Window(xmin, xmax, ymin, ymax);
  // An empty window must stop here, because the minimum and maximum below are dereferenced.
  if (d.w.nx() < 1 || d.w.ny() < 1) return false;
  for (int i = d.w.i1; i <= d.w.i2; ++i) d.x.push_back(X_Values[static_cast<std::size_t>(i - 1)]);
  for (int j = d.w.j1; j <= d.w.j2; ++j) d.y.push_back(Y_Values[static_cast<std::size_t>(j - 1)]);
  for (int j = d.w.j1; j <= d.w.j2; ++j)
    for (int i = d.w.i1; i <= d.w.i2; ++i) {
      d.z.push_back(Image[static_cast<std::size_t>(j - 1) * Image_NX + (i - 1)]);
    }
  const auto [a, b] = std::minmax_element(d.z.begin(), d.z.end());
  d.zmin = *a;
  d.zmax = *b;
  return true;
}

void Frame_And_Units(float xmin, float xmax, float ymin, float ymax, const Contour_Look& look) {
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(look.background);
  kit::IGrClear();
  kit::IGrColourN(look.foreground);
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrRectangle(Left, Bottom, Right, Top);
  kit::IPgArea(Left, Bottom, Right, Top);
  kit::IPgUnits(xmin, ymin, xmax, ymax);
  kit::WGrTextFont(101, 0, look.char_width, look.char_height);
}

void Titles_And_Scales(const Contour_Look& look) {
  kit::IGrColourN(0);
  if (look.title_pos >= 2 && look.title_pos <= 4) {
    std::string t(ftext::Trim(Plot_Title));
    if (look.log_title) t += " (Log-Scale)";
    kit::IPgTitle(t, "LCR"[look.title_pos - 2]);
  }
  std::string xt = "X-Horizontal PIXEL", yt = "Y-Vertical PIXEL";
  if (Reciprocal_Mode) {
    // The axis viewed along is the one left out: along L the plot shows H against K, along K it
    // shows H against L, along H it shows K against L.
    xt = (View_Along_L || View_Along_K) ? " H-(r.l.u.)" : " K-(r.l.u.)";
    yt = (View_Along_H || View_Along_K) ? " L-(r.l.u.)" : " K-(r.l.u.)";
  }
  if (look.x_title_pos >= 2 && look.x_title_pos <= 4) kit::IPgXLabel(xt, "LCR"[look.x_title_pos - 2]);
  if (look.y_title_pos >= 2 && look.y_title_pos <= 10) {
    // Positions 2..10 form a 3 by 3 table: k / 3 picks the first letter, k % 3 the second. The
    // default 5 gives k = 3 and so "CV".
    const int k = look.y_title_pos - 2;
    const std::string code = {"TCB"[k / 3], "VR9"[k % 3]};
    kit::IPgYLabel(yt, code);
  }
  kit::IPgXScale("TN");
  kit::IPgYScale("TN");
  kit::IGrColourN(0);
  kit::IGrFillPattern(kit::Fill_Outline);
  // The outline is drawn after the contours, which would otherwise paint over the border.
  kit::IGrRectangle(Left, Bottom, Right, Top);
}

}  // namespace

bool Draw_Image_Contour(float xmin, float xmax, float ymin, float ymax, Contour_Look& look) {
  Window_Data d;
  if (!Window_Of_Image(xmin, xmax, ymin, ymax, d)) return false;
  Frame_And_Units(xmin, xmax, ymin, ymax, look);
  kit::IPgUnitsZ(d.zmin, d.zmax);
  // Contouring needs at least two points each way and a z range above zero. Otherwise type 0 is
  // used, which draws just the frame, titles and scales and still returns true.
  const bool grid = d.x.size() >= 2 && d.y.size() >= 2 && d.zmax > d.zmin;
  switch (grid ? look.type_graph : 0) {
    case 1:
    case 2:
      kit::IPgContourStyle(10, look.type_graph == 1 ? kit::Contour_Fine : kit::Contour_Gross);
      kit::IPgContourColour(1, look.min_colour);
      kit::IPgContourColour(2, look.max_colour);
      kit::IPgContourLevels(10);
      kit::IPgContour(d.x, d.y, d.z);
      break;
    case 3:
    case 4:
      kit::IPgContourStyle(2, look.type_graph == 3 ? kit::Contour_Fine : kit::Contour_Gross);
      kit::IPgContourColour(1, look.min_colour);
      kit::IPgContourColour(2, look.max_colour);
      kit::IPgConFill(d.x, d.y, d.z);
      break;
    case 5: {
      // Has to come before the loop, which reads look.levels entries of the 20 custom colours.
      Clamp_Custom_Contour(look.granularity, look.levels);
      kit::IPgContourStyle(look.levels, kit::Contour_Custom);
      for (int k = 1; k <= look.levels; ++k) kit::IPgContourColour(k, look.custom[static_cast<std::size_t>(k - 1)]);
      const auto lv = Custom_Contour_Levels(static_cast<float>(d.zmin), static_cast<float>(d.zmax), look.levels);
      const std::vector<double> levels(lv.begin(), lv.end());
      kit::IPgConFill2(d.x, d.y, d.z, levels);
      kit::IGrColourN(0);
      const auto key = Custom_Contour_Key(look.levels);
      kit::IPgConKey(key);
      break;
    }
    default:
      break;
  }
  Titles_And_Scales(look);
  return true;
}

}  // namespace grafel

namespace grafel {

bool Draw_Section_Plot() {
  std::vector<double> x, y;
  if (View_Mode == 1) {
    const int n = std::min(Frame_Count, static_cast<int>(Scan_Profile.size()));
    if (n < 1) return false;
    for (int f = 1; f <= n; ++f) {
      // Spreads the n values evenly over 1..Frame_Count: 16 values for 31 frames land on 1, 3, 5
      // up to 31. With as many values as frames, x is the frame number.
      x.push_back(n > 1 ? 1.0 + (f - 1) * static_cast<double>(Frame_Count - 1) / (n - 1) : 1.0);
      y.push_back(Scan_Profile[static_cast<std::size_t>(f - 1)]);
    }
  } else {
    // The even entries of Line_Points are the x coordinates of the 50 points; their extremes
    // become the ends of the axis.
    double lo = Line_Points[0], hi = Line_Points[0];
    for (int p = 0; p < 50; ++p) {
      lo = std::min<double>(lo, Line_Points[static_cast<std::size_t>(2 * p)]);
      hi = std::max<double>(hi, Line_Points[static_cast<std::size_t>(2 * p)]);
    }
    for (int p = 0; p < 50; ++p) {
      x.push_back(lo + (hi - lo) * p / 49.0);
      y.push_back(Line_Profile[static_cast<std::size_t>(p)]);
    }
  }
  const auto [a, b] = std::minmax_element(y.begin(), y.end());
  double ylo = 0.9 * *a, yhi = 1.1 * *b;
  if (!(yhi > ylo)) {   // a flat or negative profile still gets a range
    // An all-zero profile arrives with both limits 0 and leaves with -1..1.
    ylo = std::min(ylo, yhi) - 1.0;
    yhi = std::max(ylo, yhi) + 1.0;
  }
  double xlo = x.front(), xhi = x.back();
  // A single frame or a vertical line has no x extent, so the axis is made one unit wide.
  if (!(xhi > xlo)) xhi = xlo + 1.0;
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(16777215);
  kit::IGrClear();
  kit::IPgArea(0.15, 0.15, 0.9, 0.9);
  kit::IPgUnits(xlo, ylo, xhi, yhi);
  kit::WGrTextFont(101, 0, 0.0133, 0.04);
  kit::IPgNewPlot(kit::Pg_Line, 1, static_cast<int>(x.size()));
  kit::IPgStyle(1, 0, 0, 131, 33667);
  kit::IPgXYPairs(x, y, 1);
  kit::IGrColourN(0);
  kit::IPgTitle(View_Mode == 1 ? "Omega Scan" : "Cross Section", 'C');
  kit::IPgXLabel(View_Mode == 1 ? "Frames" : "Pixels", 'C');
  kit::IPgYLabel("Intensity", "CV");
  kit::IPgXScale("NT");
  kit::IPgYScale("NT");
  // Zoom_From_Drag clips x against Shown_Limits, so the omega scan records its frame axis there;
  // the cross section leaves the limits unchanged.
  if (View_Mode == 1) Shown_Limits = {1.0f, static_cast<float>(Frame_Count), static_cast<float>(ylo), static_cast<float>(yhi)};
  return true;
}

}  // namespace grafel
