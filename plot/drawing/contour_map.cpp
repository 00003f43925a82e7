/*
 * Turns a series of patterns into a grid of intensities over x and temperature or pattern number,
 * and draws it as a contour map. Calc_Data_X_Range sets the limits, Build_Contour_Grid checks the
 * patterns and fills the shared grid, and plot_graph2dcontour draws whatever that grid holds
 * without building it. A build must therefore come before drawing whenever patterns, limits or the
 * log choice change. A refused build leaves the former grid in place.
 */
#include "plot/drawing/contour_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/state/plot_state.h"

namespace grafel {

namespace {
Contour_Grid g_grid;
// Kept from the last drawing call, before it is known whether a picture could be made.
int g_first = 1, g_last = 1;
void Font(const Text_Style& t) {
  kit::WGrTextFont(100 + std::clamp(t.font, 1, 4), Style_Flags(t.style), Get_Font_Width(t.size), Get_Font_Height(t.size));
}
}  // namespace

const Contour_Grid& Grid() { return g_grid; }
Contour_Grid& Changeable_Grid() { return g_grid; }
int Contour_First() { return g_first; }
int Contour_Last() { return g_last; }

void Calc_Data_X_Range() {
  Window_State& w = Win();
  const int n = Profiles().nperfiles;
  float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
  for (int k = 1; k <= n; ++k) {
    const auto& p = Profile(k);
    if (p.x.empty()) continue;
    // Only the first and last x are read, so each pattern is expected in rising order.
    lo = std::min(lo, p.x.front());
    hi = std::max(hi, p.x.back());
  }
  w.DataXmin = lo;
  w.DataXmax = hi;
  // Moves the ends inwards over excluded regions that touch them: data from 5 to 100 with regions
  // 0 to 10 and 90 to 100 become 10 to 90.
  if (Prefs().Excluded_At_Sides_Ignored) {
    float tlo = std::numeric_limits<float>::max(), thi = -std::numeric_limits<float>::max();
    for (int k = 1; k <= n; ++k) {
      const auto& p = Profile(k);
      const auto& r = Record(k);
      float a = p.xmin, b = p.xmax;
      // The regions are taken once in stored order, so a chain is followed only if it is stored
      // from the outside in: 0 to 10, then 10 to 12, moves the start to 12.
      for (int j = 0; j < r.nexcl; ++j)
        if (r.excl_low[static_cast<std::size_t>(j)] <= 0 || r.excl_low[static_cast<std::size_t>(j)] <= a)
          a = std::max(r.excl_high[static_cast<std::size_t>(j)], a);
      for (int j = 0; j < r.nexcl; ++j)
        if (r.excl_high[static_cast<std::size_t>(j)] >= b) b = std::min(r.excl_low[static_cast<std::size_t>(j)], b);
      tlo = std::min(tlo, a);
      thi = std::max(thi, b);
    }
    // When the exclusions leave nothing, or no pattern is loaded, the limits found above stay.
    if (!(thi < tlo)) {
      w.DataXmin = tlo;
      w.DataXmax = thi;
    }
  }
  w.ViewXmin = w.DataXmin;
  w.ViewXmax = w.DataXmax;
}

void Build_Contour_Grid(float xmin, float xmax, int first, int last, bool& error, std::string& msg, bool log) {
  // Set at the start so that each early return reports failure; only the last line clears it.
  error = true;
  const int n = Profiles().nperfiles;
  const std::string xs = Xspace_Now().Xspace;
  if (xs != "2theta" && xs != "TOF" && xs != "mono" && xs != "Distance" && xs != "Lambda") {
    msg = "Graphic type not permitted in present xspace";
    return;
  }
  // Comparing neighbours is enough: if each pair agrees, all patterns have the size of the first.
  for (int k = 1; k < n; ++k)
    if (Profile(k).x.size() != Profile(k + 1).x.size()) {
      msg = "X Size mismatch data";
      return;
    }
  // The x values must agree exactly, because the grid keeps a single x axis, that of the first
  // pattern. A NaN counts as different.
  if (n >= 2)
    for (int k = 1; k < n; ++k)
      for (std::size_t i = 0; i < Profile(1).x.size(); ++i)
        if (!(Profile(k).x[i] == Profile(k + 1).x[i])) {
          msg = "X-values of different patterns are not equal ";
          return;
        }
  first = std::clamp(first, 1, std::max(n, 1));
  last = std::clamp(last, 1, std::max(n, 1));
  const std::vector<float>& x1 = Profile(1).x;
  const int N = static_cast<int>(x1.size());
  // The strict comparisons below leave out points lying exactly on a limit. If no point qualifies,
  // these starting values give a width too small to pass the test for 10 points.
  int i1 = N, i2 = 1;
  for (int i = 1; i <= N; ++i)
    if (x1[static_cast<std::size_t>(i - 1)] > xmin) {
      i1 = i;
      break;
    }
  for (int i = N; i >= 1; --i)
    if (x1[static_cast<std::size_t>(i - 1)] < xmax) {
      i2 = i;
      break;
    }
  const int nx = i2 - i1 + 1, ny = last - first + 1;
  if (ny < 4) {
    msg = "Data points along Y < 4";
    return;
  }
  if (nx < 10) {
    msg = "Data points along X < 10";
    return;
  }
  // Filled as a local object and moved into place when complete, so a reader never meets a
  // half-built grid.
  Contour_Grid g;
  for (int i = i1; i <= i2; ++i) g.x.push_back(x1[static_cast<std::size_t>(i - 1)]);
  // Temperatures are an axis when they change strictly in one direction, rising or
  // falling, over all loaded patterns.
  bool monotonic = true;
  if (n >= 3) {
    // The first two patterns fix the direction and one equal or reversed pair breaks it: 300, 290,
    // 280 is an axis, while 300, 290, 290 falls back to pattern numbers.
    const bool rising = Profile(2).tsample > Profile(1).tsample;
    for (int k = 2; k <= n; ++k) {
      const float a = Profile(k - 1).tsample, b = Profile(k).tsample;
      if (rising ? !(b > a) : !(b < a)) monotonic = false;
    }
  }
  for (int j = 0; j < ny; ++j) g.y.push_back(monotonic ? Profile(first + j).tsample : first + j);
  g.caption = monotonic ? "Temperature" : "Patterns";
  g.z.resize(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (int j = 0; j < ny; ++j) {
    const auto& y = Profile(first + j).y;
    for (int i = 0; i < nx; ++i) {
      const std::size_t src = static_cast<std::size_t>(i1 - 1 + i);
      // A pattern with fewer intensities than x values is filled up with zeros.
      double v = src < y.size() ? y[src] : 0.0;
      // Values below 1 are raised to 1, so their logarithm is 0 and never negative or undefined.
      if (log) v = std::log(std::max(v, 1.0));
      g.z[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)] = v;
    }
  }
  g_grid = std::move(g);
  error = false;
}

// The limits given here are only stored as axis limits; the drawn extent comes from the grid
// itself.
void plot_graph2dcontour(float xmin, float xmax, int first, int last) {
  Window_State& w = Win();
  Preferences& pr = Prefs();
  w.AxisXmin = xmin;
  w.AxisXmax = xmax;
  g_first = first;
  g_last = last;
  // An open hard copy receives the drawing directly, so the bitmap is neither replaced nor copied
  // to the window at the end.
  if (!kit::Hardcopy_Open()) {
    kit::WindowSelect(0);
    kit::IGrSelect(kit::Target_Window, 0);
    // The old bitmap must go before its handle is overwritten, or nothing could free it any more.
    if (w.PlotBitmap > 0) kit::WBitmapDestroy(w.PlotBitmap);
    int width = 0, height = 0;
    kit::Target_Size(kit::Target_Window, 0, width, height);
    if (width < 1 || height < 1) {
      width = pr.Width;
      height = pr.Height;
    }
    kit::WBitmapCreate(w.PlotBitmap, width, height);
    if (w.PlotBitmap <= 0) {
      // A zero handle keeps the next call from destroying a bitmap that was never made.
      w.PlotBitmap = 0;
      return;
    }
    kit::IGrSelect(kit::Target_Bitmap, w.PlotBitmap);
    Forget_Highlights();
  }
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IPgArea(w.FrameXmin, w.FrameYmin, w.FrameXmax, w.FrameYmax);
  kit::IPgScale(kit::Scale_Linear, kit::Scale_Linear);
  kit::IGrBackground(pr.Contour_Background);
  kit::IGrClear();
  kit::IGrColourN(pr.Contour_Foreground);
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrRectangle(180, 120, 1020, 680);
  const Contour_Grid& g = g_grid;
  // Without a usable grid the map is skipped, but the frame, title and axes are still drawn.
  if (g.x.size() >= 2 && g.y.size() >= 2) {
    const auto [xa, xb] = std::minmax_element(g.x.begin(), g.x.end());
    const auto [ya, yb] = std::minmax_element(g.y.begin(), g.y.end());
    const auto [za, zb] = std::minmax_element(g.z.begin(), g.z.end());
    if (*xb > *xa && *yb > *ya) {
      // Window_Units reads these limits at the end to give the window the scale of the map.
      w.AxisYmin = static_cast<float>(*ya);
      w.AxisYmax = static_cast<float>(*yb);
      kit::IPgUnits(*xa, *ya, *xb, *yb);
      kit::IPgUnitsZ(*za, *zb);
      switch (pr.Contour_Graph_Type) {
        case 1:
        case 2:
          kit::IPgContourStyle(10, pr.Contour_Graph_Type == 1 ? kit::Contour_Fine : kit::Contour_Gross);
          kit::IPgUnitsZ(*za, *zb);
          kit::IPgContourColour(1, pr.Contour_Min_Z_Colour);
          kit::IPgContourColour(2, pr.Contour_Max_Z_Colour);
          kit::IPgContourLevels(pr.Contour_Levels);
          kit::IPgContour(g.x, g.y, g.z);
          break;
        case 3:
        case 4:
          kit::IPgContourStyle(2, pr.Contour_Graph_Type == 3 ? kit::Contour_Fine : kit::Contour_Gross);
          kit::IPgUnitsZ(*za, *zb);
          kit::IPgContourColour(1, pr.Contour_Min_Z_Colour);
          kit::IPgContourColour(2, pr.Contour_Max_Z_Colour);
          kit::IPgContourLevels(pr.Contour_Levels);
          kit::IPgConFill(g.x, g.y, g.z);
          break;
        case 5: {
          pr.Contour_Levels = std::clamp(pr.Contour_Levels, 3, 50);
          // Integer division rounds down to a multiple of 4: 18 becomes 16. Both limited values
          // are written back to the preferences.
          pr.Contour_Granularity = std::clamp(pr.Contour_Granularity, 4, 20) / 4 * 4;
          const int n = pr.Contour_Granularity;
          kit::IPgContourStyle(n, kit::Contour_Custom);
          kit::IPgUnitsZ(*za, *zb);
          for (int i = 1; i <= n; ++i) kit::IPgContourColour(i, pr.Contour_Custom_Colours[static_cast<std::size_t>(i - 1)]);
          kit::IPgContourLevels(pr.Contour_Levels);
          std::vector<double> v;
          // Upper bounds of n equal classes: z from 0 to 80 with n = 4 gives 20, 40, 60 and 80.
          for (int i = 1; i <= n; ++i) v.push_back(*za + (*zb - *za) * i / n);
          kit::IPgConFill2(g.x, g.y, g.z, v);
          std::vector<std::string> labels;
          for (int i = 1; i <= n; ++i)
            labels.push_back(i == 1 ? "1 Min" : i == n ? std::to_string(n) + " Max" : std::to_string(i));
          kit::IGrColourN(pr.Scale_Y.colour);
          // The key is written at 0.8 of the normal width and height for this text size.
          kit::WGrTextFont(100 + std::clamp(pr.Scale_Y.font, 1, 4), Style_Flags(pr.Scale_Y.style),
                           0.8 * pr.Scale_Y.size / 1000.0, 1.6 * pr.Scale_Y.size / 1000.0);
          kit::IPgConKey(labels);
          break;
        }
        default:
          break;
      }
    }
  }
  // Positions 2, 3 and 4 pick L, C and R from the string; any other position means no title.
  if (pr.Title_Text.position >= 2 && pr.Title_Text.position <= 4) {
    kit::IGrColourN(pr.Title_Text.colour);
    Font(pr.Title_Text);
    std::string t = ftext::Trimmed_Both(pr.Contour_Title);
    if (Mode_Is("graph2dcontour_log")) t += " (Log-Scale)";
    kit::IPgTitle(t, "LCR"[pr.Title_Text.position - 2]);
  }
  kit::IGrLineWidth(1);
  kit::IPgXScaleAngle(0);
  kit::IPgYScaleAngle(0);
  kit::IGrColourN(pr.Scale_Y.colour);
  Font(pr.Scale_Y);
  kit::IPgYAxisAt(g.x.empty() ? 0 : *std::min_element(g.x.begin(), g.x.end()));
  kit::IPgYScale("TN");
  kit::IGrColourN(pr.Scale_X.colour);
  Font(pr.Scale_X);
  kit::IPgXAxisAt(g.y.empty() ? 0 : *std::min_element(g.y.begin(), g.y.end()));
  kit::IPgXScale("TN");
  if (pr.Label_X.position >= 2 && pr.Label_X.position <= 4) {
    kit::IGrColourN(pr.Label_X.colour);
    Font(pr.Label_X);
    kit::IPgXLabel(ftext::Trimmed_Both(Xspace_Now().Xaxis_Caption), "LCR"[pr.Label_X.position - 2]);
  }
  if (pr.Label_Y.position >= 2) {
    static const char* const codes[11] = {"", "", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"};
    kit::IGrColourN(pr.Label_Y.colour);
    Font(pr.Label_Y);
    // The caption set by the builder tells whether y holds pattern numbers or temperatures.
    kit::IPgYLabel(g.caption.find("Patt") != std::string::npos ? "Pattern" : "Temperature",
                   codes[std::clamp(pr.Label_Y.position, 2, 10)]);
  }
  // The border below is given in whole-window units, so these must be restored first.
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IGrLineWidth(2);
  kit::IGrColourN(0);
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrRectangle(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
  kit::IGrLineWidth(1);
  if (!kit::Hardcopy_Open()) {
    kit::WindowSelect(0);
    kit::IGrSelect(kit::Target_Window, 0);
    kit::WBitmapPut(w.PlotBitmap, 0, 0);
    Window_Units();
  }
}

}  // namespace grafel
