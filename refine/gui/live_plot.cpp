#include "refine/gui/live_plot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"
#include "platform/text/fixed_text.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/run_cycles.h"
#include "refine/output/profile_file.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivanow {
namespace {

struct Plot_State {
  int window = -1;
  int bitmap = 0;
  bool ready = false;   // the range has been set up once
  bool reset = false;   // the next use sets it up again
  // The drawing between cycles: the first picture of a run is drawn at once, a later one
  // when the time since the last picture is at least kDrawShare times what that picture
  // took; a cycle's picture left out is drawn when the run ends.
  bool drawn_in_run = false;
  bool pending = false;
  int pending_cycle = 0;
  std::chrono::steady_clock::time_point last_end{};
  double last_cost = 0;   // seconds
  std::function<void(int)> observer;
  int chosen_pattern = 0;   // the user's choice (0: the control file's plot pattern)
  int last_cycle = 0;       // the cycle of the data kept
  // A run of several patterns keeps the picture data of each, so that another pattern can
  // be shown when the run has ended.
  std::vector<Plot_Data> patterns;
  Plot_Data data;
  Plot_Range range;
  // Work arrays of a drawing, kept from one cycle to the next.
  std::vector<std::uint32_t> index;
  std::vector<double> xg, px, py;
  std::vector<int> column, rows;
};
Plot_State& P() {
  static Plot_State s;
  return s;
}

// Plot area of the window (fractions) and the plot units inside it.
constexpr double kLo = 0.15, kHi = 0.85;
// The pictures between cycles take at most about a fiftieth of the run's time.
constexpr double kDrawShare = 49.0;

// Draws the picture of the data kept and tells the observer.
void Draw_Kept(int cycle) {
  Plot_State& s = P();
  const auto start = std::chrono::steady_clock::now();
  Draw_Plot(s.data, s.range);
  s.last_end = std::chrono::steady_clock::now();
  s.last_cost = std::chrono::duration<double>(s.last_end - start).count();
  s.drawn_in_run = true;
  s.pending = false;
  if (s.observer) s.observer(cycle);
}

void Plot_Units_Of(const Plot_Range& r, double& x1, double& y1, double& x2, double& y2) {
  x1 = r.Xmin;
  x2 = r.Xmax;
  y1 = r.Ymin - 3.0 * r.Margin;
  y2 = r.Ymax + r.Margin;
}

void Open_Plot_Window() {
  Plot_State& s = P();
  if (s.window >= 0 && kit::Window_Exists(s.window)) return;
  kit::Window_Spec w;
  w.title = "Rivano Program: pattern";
  w.width = std::max(200, kit::Window_Query(0).width * 2 / 3);
  w.height = std::max(150, kit::Window_Query(0).height * 2 / 3);
  kit::WindowOpenChild(s.window, w);
  kit::WindowSelect(0);
}

// Copies the bitmap into the plot window; the window that was current stays current.
void Put_Bitmap() {
  Plot_State& s = P();
  const int was = kit::Current_Window();
  kit::WindowSelect(s.window);
  kit::IGrSelect(kit::Target_Window, s.window);
  kit::WBitmapPut(s.bitmap);
  kit::WindowSelect(was);
}

}  // namespace

int Plot_Window() { return P().window; }
void Forget_Plot_Window() {
  P().window = -1;
  P().bitmap = 0;
}
int Plot_Bitmap() { return P().bitmap; }
bool Plot_Exists() { return P().window >= 0 && kit::Window_Exists(P().window); }
const Plot_Data& Last_Plot_Data() { return P().data; }
const Plot_Range& Current_Plot_Range() { return P().range; }
void Reset_Live_Plot() {
  Finish_Live_Plot();
  P().reset = true;
  P().drawn_in_run = false;
}

void Start_Live_Plot_Run() { P().drawn_in_run = false; }

void Clear_Live_Plot() {
  Plot_State& s = P();
  s.pending = false;
  if (s.window >= 0 && kit::Window_Exists(s.window)) kit::WindowCloseChild(s.window);
  if (s.bitmap > 0 && kit::Bitmap_Exists(s.bitmap)) kit::WBitmapDestroy(s.bitmap);
  s.window = -1;
  s.bitmap = 0;
  s.data = Plot_Data{};
  s.patterns.clear();
  s.reset = true;
  s.drawn_in_run = false;
  kit::WindowSelect(0);
}

void Finish_Live_Plot() {
  Plot_State& s = P();
  if (s.pending && !s.data.X.empty()) Draw_Kept(s.pending_cycle);
  s.pending = false;
}

void Set_Live_Plot_Observer(std::function<void(int cycle)> observer) { P().observer = std::move(observer); }

Plot_Range Locate_Plot_Range(const Plot_Data& d) {
  Plot_Range r;
  const std::size_t n = std::min({d.X.size(), d.Yobs.size()});
  if (n == 0) return r;
  if (d.Integrated) {
    const auto [lo, hi] = std::minmax_element(d.X.begin(), d.X.begin() + static_cast<std::ptrdiff_t>(n));
    r.Xmin = *lo - 0.02f;
    r.Xmax = *hi + 0.02f;
    r.Ymin = 0;
    r.Ymax = std::max(-1e10f, *std::max_element(d.Yobs.begin(), d.Yobs.begin() + static_cast<std::ptrdiff_t>(n)));
    r.Margin = r.Ymax > r.Ymin ? 0.08f * (r.Ymax - r.Ymin) : 1.0f;
    return r;
  }
  float xmin = 1e10f, xmax = -1e10f, ymin = 1e10f, ymax = -1e10f;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = d.X[i];
    if (x < d.Range_Min || x > d.Range_Max) continue;
    xmin = std::min(xmin, x);
    xmax = std::max(xmax, x);
    ymin = std::min(ymin, d.Yobs[i]);
  }
  if (xmax < xmin) return r;   // no point inside the refinement range
  ymin = std::max(ymin, 0.0f);
  for (const auto& e : d.Excluded) {
    if (xmin >= e[0]) xmin = std::max(xmin, e[1]);
    if (e[0] <= xmax && xmax <= e[1]) xmax = e[0];
  }
  xmax = std::min(xmax, d.Range_Max);
  xmin = std::max(xmin, d.Range_Min);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = d.X[i];
    if (x < d.Range_Min || x > d.Range_Max) continue;
    bool excluded = false;
    for (const auto& e : d.Excluded) excluded = excluded || (x >= e[0] && x <= e[1]);
    if (!excluded) ymax = std::max(ymax, d.Yobs[i]);
  }
  if (xmax <= xmin) {
    // Excluded regions cover everything: the points' own extent.
    xmin = d.X.front();
    xmax = std::max(d.X.back(), xmin + 1.0f);
  }
  if (ymax < ymin) ymax = ymin;
  r.Xmin = xmin;
  r.Xmax = xmax;
  r.Ymin = ymin;
  r.Ymax = ymax;
  r.Margin = ymax > ymin ? 0.08f * (ymax - ymin) : 1.0f;
  return r;
}

std::string Cycle_Caption(int cycle, float chi2, float temperature, const std::string& data_file) {
  std::string c;
  if (temperature > 1e-6f) c = "Temperature: " + fortio::Format("(F8.2)", temperature) + "    ";
  c += "Cycle:" + fortio::Format("(I3)", cycle) + "     Chi2:" + fortio::Format("(G10.3)", chi2) + "  " + data_file;
  return std::string(ftext::Trim(c));
}

namespace {

// The plot window, opened when it is not, and a bitmap of its size to draw into (another
// size needs a new one); false when either cannot be had.
bool Window_And_Bitmap(int& w, int& h) {
  Plot_State& s = P();
  Open_Plot_Window();
  if (s.window < 0) return false;
  kit::Target_Size(kit::Target_Window, s.window, w, h);
  if (w <= 0 || h <= 0) return false;
  int bw = 0, bh = 0;
  if (s.bitmap > 0) kit::Target_Size(kit::Target_Bitmap, s.bitmap, bw, bh);
  if (bw != w || bh != h) {
    if (s.bitmap > 0 && kit::Bitmap_Exists(s.bitmap)) kit::WBitmapDestroy(s.bitmap);
    kit::WBitmapCreate(s.bitmap, w, h);
  }
  return s.bitmap > 0;
}

// One picture drawn twice: into the bitmap, the saved picture that an expose puts back, and
// the same into the window, where the kit shows it whole when the window is painted next
// (between two cycles, or in the menu loop): putting the bitmap would turn it into pixels at
// every cycle. Each time on a white target with the whole of it as area and units.
template <class Paint>
void Paint_Bitmap_And_Window(const Paint& paint) {
  Plot_State& s = P();
  const int was = kit::Current_Window();
  for (const auto& [kind, id] : {std::pair{kit::Target_Bitmap, s.bitmap}, std::pair{kit::Target_Window, s.window}}) {
    if (kind == kit::Target_Window) kit::WindowSelect(s.window);
    kit::IGrSelect(kind, id);
    kit::IGrBackground(0xFFFFFF);
    kit::IGrClear();
    kit::IGrArea(0, 0, 1, 1);
    kit::IGrUnits(0, 0, 1, 1);
    paint();
  }
  kit::WindowSelect(was);
}

// The plot window before any pattern has been calculated: it says so, and how to get one,
// instead of standing empty.
void Draw_No_Pattern() {
  int w = 0, h = 0;
  if (!Window_And_Bitmap(w, h)) return;
  Paint_Bitmap_And_Window([] {
    kit::IGrColourN(0);
    kit::WGrTextFont(0, 0, 0.012, 0.036);
    kit::IGrCharJustify(kit::Justify_Centre);
    kit::IGrCharOut(0.5, 0.55, kNo_Pattern_Yet);
    kit::IGrCharOut(0.5, 0.45, "Load runs a control file: the pattern of its cycles is drawn here.");
    kit::IGrCharJustify(kit::Justify_Left);
  });
}

}  // namespace

void Draw_Plot(const Plot_Data& d, const Plot_Range& r) {
  Plot_State& s = P();
  int w = 0, h = 0;
  const bool drawable = Window_And_Bitmap(w, h);
  if (s.window < 0) return;
  if (&d != &s.data) s.data = d;
  s.range = r;
  if (!drawable) return;
  Paint_Bitmap_And_Window([&] {
    double ux1, uy1, ux2, uy2;
    Plot_Units_Of(r, ux1, uy1, ux2, uy2);
    kit::IPgArea(kLo, kLo, kHi, kHi);
    kit::IPgScale(kit::Scale_Linear, kit::Scale_Linear);
    kit::IPgUnits(ux1, uy1, ux2, uy2);
    // The small font sets the size of the markers.
    kit::WGrTextFont(0, 0, 0.004, 0.005);
    const std::size_t n = std::min({s.data.X.size(), s.data.Yobs.size(), s.data.Ycalc.size()});
    const double base = r.Ymin - 2.0 * r.Margin;
    // The points inside the x range and their pixel column, once for every curve.
    std::vector<std::uint32_t>& idx = s.index;
    std::vector<double>& xs = s.xg;
    std::vector<int>& col = s.column;
    idx.clear();
    xs.clear();
    col.clear();
    const double cx = (kHi - kLo) * w / (ux2 - ux1), c0 = kLo * w;
    for (std::size_t i = 0; i < n; ++i) {
      const float x = s.data.X[i];
      if (!(x >= r.Xmin && x <= r.Xmax)) continue;
      idx.push_back(static_cast<std::uint32_t>(i));
      xs.push_back(x);
      col.push_back(static_cast<int>(c0 + (x - ux1) * cx + 0.5));
    }
    const std::size_t m = idx.size();
    std::vector<double>& px = s.px;
    std::vector<double>& py = s.py;
    // A data set drawn as markers: the points in plot units. Of the points of one pixel
    // column only one per pixel row is given (the others would draw the same marker again).
    const double ry = (kHi - kLo) * h / (uy2 - uy1);
    std::vector<int>& rows = s.rows;
    auto markers = [&](int colour, auto value) {
      px.clear();
      py.clear();
      int column = -1 << 30;
      for (std::size_t k = 0; k < m; ++k) {
        const double v = value(idx[k]);
        const int row = static_cast<int>(std::floor((v - uy1) * ry + 0.5));
        if (col[k] != column) {
          column = col[k];
          rows.clear();
        } else if (std::find(rows.begin(), rows.end(), row) != rows.end()) {
          continue;
        }
        rows.push_back(row);
        px.push_back(xs[k]);
        py.push_back(v);
      }
      kit::IPgNewPlot(kit::Pg_Markers, 1, static_cast<int>(px.size()));
      kit::IPgStyle(1, -1, kit::Fill_Solid, colour, colour);
      kit::IPgMarker(1, kit::Marker_Square);
      kit::IPgXYPairs(px, py, 1);
    };
    // A data set drawn as a line. Of the points that fall into one pixel column it keeps the
    // first, the lowest, the highest and the last, in their order: the line covers the same
    // pixels with a fraction of the points (a long pattern has many points per column).
    auto line = [&](int colour, auto value) {
      px.clear();
      py.clear();
      std::size_t k = 0;
      while (k < m) {
        std::size_t e = k + 1;
        while (e < m && col[e] == col[k]) ++e;
        if (e - k <= 4) {
          for (std::size_t j = k; j < e; ++j) {
            px.push_back(xs[j]);
            py.push_back(value(idx[j]));
          }
        } else {
          std::size_t lo = k, hi = k;
          double ylo = value(idx[k]), yhi = ylo;
          for (std::size_t j = k + 1; j < e; ++j) {
            const double v = value(idx[j]);
            if (v < ylo) {
              ylo = v;
              lo = j;
            }
            if (v > yhi) {
              yhi = v;
              hi = j;
            }
          }
          const std::size_t keep[4] = {k, std::min(lo, hi), std::max(lo, hi), e - 1};
          for (int q = 0; q < 4; ++q) {
            if (q > 0 && keep[q] == keep[q - 1]) continue;
            px.push_back(xs[keep[q]]);
            py.push_back(value(idx[keep[q]]));
          }
        }
        k = e;
      }
      kit::IPgNewPlot(kit::Pg_Line, 1, static_cast<int>(px.size()));
      kit::IPgStyle(1, 0, kit::Fill_Outline, colour, colour);
      kit::IPgMarker(1, kit::Marker_None);
      kit::IPgXYPairs(px, py, 1);
    };
    const auto obs = [&](std::size_t i) { return static_cast<double>(s.data.Yobs[i]); };
    const auto calc = [&](std::size_t i) { return static_cast<double>(s.data.Ycalc[i]); };
    const auto diff = [&](std::size_t i) { return static_cast<double>(s.data.Yobs[i] - s.data.Ycalc[i]) + base; };
    // Observed points in red; the calculated profile in black and the difference below it in
    // blue (markers too for integrated intensities).
    markers(255, obs);
    if (s.data.Integrated) {
      markers(0, calc);
      markers(0xFF0000, diff);
    } else {
      line(0, calc);
      line(0xFF0000, diff);
    }
    // One row of ticks per phase, below the pattern.
    const double unit = r.Margin / std::max(s.data.Phases + 1, 4);
    kit::IGrColourN(32768);
    for (const Plot_Data::Tick& t : s.data.Ticks) {
      if (!(t.Position > r.Xmin && t.Position < r.Xmax)) continue;
      kit::IPgJoin(t.Position, r.Ymin - t.Phase * unit, t.Position, r.Ymin - (t.Phase + 2) * unit);
    }
    // Excluded regions blanked over the whole height of the plot.
    kit::IGrColourN(0xFFFFFF);
    kit::IGrFillPattern(kit::Fill_Solid);
    for (const auto& e : s.data.Excluded) {
      const double lo = std::max<double>(r.Xmin, e[0]), hi = std::min<double>(r.Xmax, e[1]);
      if (!(hi > lo)) continue;
      double gx1, gy1, gx2, gy2;
      kit::Plot_To_Units(lo, uy1, gx1, gy1);
      kit::Plot_To_Units(hi, uy2, gx2, gy2);
      kit::IGrRectangle(gx1, gy1, gx2, gy2);
    }
    kit::IGrFillPattern(kit::Fill_Outline);
    // Axes with ticks and numbers (the x axis at the foot of the plot), titles and caption.
    // The kit's characters of the titles' size (0.0133 by 0.04 of the area) leave the y
    // title no room beside the numbers in a window of the plot's size: three quarters of it.
    kit::IGrColourN(0);
    kit::WGrTextFont(0, 0, 0.01, 0.03);
    kit::IPgXAxisAt(uy1);
    kit::IPgXScale("TN");
    kit::IPgYScale("TN");
    kit::IPgXLabel(s.data.X_Title, 'R');
    kit::IPgYLabel(s.data.Y_Title, "C9");
    kit::IPgTitle(s.data.Caption, 'R');
  });
}

int Live_Plot_Patterns() {
  return std::clamp(rivano::Pcr_Model_State().Head.NPATT, 1, rivano::lim::NPATT);
}

int Live_Plot_Pattern() {
  const int chosen = P().chosen_pattern;
  const int plotted = chosen > 0 ? chosen : rivano::Restraints_Tail().Tail.Plot_Pattern;
  return std::clamp(plotted, 1, Live_Plot_Patterns());
}

bool Choose_Live_Plot_Pattern(int pattern) {
  Plot_State& s = P();
  s.chosen_pattern = std::max(pattern, 0);
  const int n = Live_Plot_Pattern();
  if (n < 1 || n > static_cast<int>(s.patterns.size()) || s.patterns[static_cast<std::size_t>(n - 1)].X.empty()) return false;
  s.data = s.patterns[static_cast<std::size_t>(n - 1)];
  s.range = Locate_Plot_Range(s.data);
  if (Plot_Exists() || s.last_cycle > 0) Draw_Kept(s.last_cycle);
  return true;
}

Plot_Data Live_Plot_Data_Of(rivano::Profile_Pattern p, const Live_Plot_Inputs& in) {
  Plot_Data d;
  d.X = std::move(p.X);
  d.Yobs = std::move(p.Yobs);
  d.Ycalc = std::move(p.Ycal);
  d.Integrated = (in.Cry > 0 || in.Integrated_Pattern) && in.Ipr >= 0;
  // Between cycles the calculated array holds the Bragg part only; the picture shows it
  // with the background (none for integrated data), and every redraw reuses the picture's
  // own data, whatever the end of the run does to the arrays.
  const bool no_background = d.Integrated || (in.Ipr < 0 && in.Cry != 0) || in.Calculated_Whole;
  if (!no_background)
    for (std::size_t i = 0; i < d.Ycalc.size() && i < p.Back.size(); ++i) d.Ycalc[i] += p.Back[i];
  d.Phases = static_cast<int>(p.Phases.size());
  if (!d.Integrated) {
    d.Excluded = p.Excluded;
    d.Range_Min = std::min(p.Thmin, p.Thmax);
    d.Range_Max = std::max(p.Thmin, p.Thmax);
  }
  if (!(in.Ipr < 0 && in.Cry != 0)) {
    d.Ticks.reserve(p.Refl.size());
    for (const rivano::Profile_Reflection& refl : p.Refl) {
      int h = 0, k = 0, l = 0, type = 0, phase = 1;
      rivano::Unpack_Profile_Code(refl.Code, h, k, l, type, phase);
      d.Ticks.push_back({rivano::Profile_Tick_Position(p, refl), std::max(phase, 1)});
    }
  }
  if (d.Integrated) {
    d.X_Title = "sin(Theta)/Lambda";
  } else if (p.Uni == 1) {
    d.X_Title = "TOF (usec)";
  } else if (p.Uni == 2) {
    d.X_Title = "Energy (KeV)";
    d.Y_Title = " ";
  }
  if (in.Cry == 3)
    d.Caption = std::string(ftext::Trim("Function evaluations: " + fortio::Format("(I10)", in.Cycle) +
                                        std::string(11, ' ') + in.Data_File));
  else
    d.Caption = Cycle_Caption(in.Cycle, in.Chi2, in.Temperature, in.Data_File);
  return d;
}

namespace {

// The picture data of pattern n as the cycle left it (whole: as the end of the run left it).
Plot_Data Pattern_Plot_Data(int n, int cycle, bool whole = false) {
  const auto& head = rivano::Pcr_Model_State().Head;
  const int nph = std::clamp(head.Nph, 0, rivano::NPHT);
  int nref = 0;
  for (int k = 1; k <= nph; ++k) nref += std::max(rivano::Reflection_Count()(k, n), 0);
  rivano::Profile_Pattern p = rivano::Gather_Profile_Pattern(n, nref, true);
  // A background read from a file keeps its table in BK through the cycles: the cycle
  // fitted that table transformed with its coefficients.
  const rivano::Point_Background file = rivano::Stored_Cycle_Background(n);
  if (file.Transformed && p.Back.size() == p.X.size()) {
    std::vector<float> back(p.Back.size());
    for (std::size_t i = 0; i < back.size(); ++i)
      back[i] = rivano::Get_Background_At_Point(file, p.X, p.Back, static_cast<int>(i) + 1);
    p.Back = std::move(back);
  }
  Live_Plot_Inputs in;
  in.Cycle = cycle;
  in.Calculated_Whole = whole;
  in.Cry = head.Cry;
  in.Ipr = head.Pat[static_cast<std::size_t>(n - 1)].Ipr;
  in.Integrated_Pattern = head.Pat[static_cast<std::size_t>(n - 1)].Int;
  in.Temperature = rivano::Pattern_Readers()(n).TSAMP;
  in.Chi2 = rivano::Pattern_Stats(n).A.Chi2;
  const auto& files = head.Files[static_cast<std::size_t>(n - 1)];
  const std::string data_file = std::string(ftext::Trim(files.Data_Name));
  std::string ext(ftext::Trim(files.Data_Ext));
  // A pattern named without an extension is read from its .dat file.
  if (ext.empty() && !data_file.empty()) ext = ".dat";
  in.Data_File = data_file + ext;
  return Live_Plot_Data_Of(std::move(p), in);
}

// The picture data of every pattern of the run kept, the plotted one's shown next.
void Keep_Pattern_Pictures(int cycle, bool whole) {
  Plot_State& s = P();
  const int n = Live_Plot_Pattern();
  const int npatt = Live_Plot_Patterns();
  Plot_Data d = Pattern_Plot_Data(n, cycle, whole);
  if (npatt > 1) {
    s.patterns.resize(static_cast<std::size_t>(npatt));
    for (int q = 1; q <= npatt; ++q)
      s.patterns[static_cast<std::size_t>(q - 1)] = q == n ? d : Pattern_Plot_Data(q, cycle, whole);
  } else {
    s.patterns.clear();
  }
  s.last_cycle = cycle;
  if (!s.ready || s.reset) {
    s.range = Locate_Plot_Range(d);
    s.ready = true;
    s.reset = false;
  }
  s.data = std::move(d);
}

}  // namespace

void Picture_Finished_Run() {
  Plot_State& s = P();
  if (s.drawn_in_run || rivano::Pcr_Model_State().Head.Cry != 0) return;
  Keep_Pattern_Pictures(std::max(1, rivano::Last_Cycle_Summary().Cycles_Done), true);
  if (!s.data.X.empty()) Draw_Kept(s.last_cycle);
}

void Update_Live_Plot(int cycle) {
  Plot_State& s = P();
  Keep_Pattern_Pictures(cycle, false);
  if (cycle < 1 || s.data.X.empty()) return;
  const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - s.last_end).count();
  if (!s.drawn_in_run || since >= kDrawShare * s.last_cost) {
    Draw_Kept(cycle);
  } else {
    s.pending = true;
    s.pending_cycle = cycle;
  }
}

void Zoom_Plot(double gx1, double gy1, double gx2, double gy2) {
  Plot_State& s = P();
  if (s.data.X.empty()) return;   // nothing calculated yet: the window keeps saying so
  double ux1, uy1, ux2, uy2;
  Plot_Units_Of(s.range, ux1, uy1, ux2, uy2);
  auto to_x = [&](double g) { return ux1 + (g - kLo) * (ux2 - ux1) / (kHi - kLo); };
  auto to_y = [&](double g) { return uy1 + (g - kLo) * (uy2 - uy1) / (kHi - kLo); };
  const double x1 = to_x(gx1), x2 = to_x(gx2), y1 = to_y(gy1), y2 = to_y(gy2);
  Plot_Range r;
  r.Xmin = static_cast<float>(std::min(x1, x2));
  r.Xmax = static_cast<float>(std::max(x1, x2));
  r.Ymin = static_cast<float>(std::min(y1, y2));
  r.Ymax = static_cast<float>(std::max(y1, y2));
  r.Margin = r.Ymax > r.Ymin ? 0.08f * (r.Ymax - r.Ymin) : 1.0f;
  if (!(r.Xmax > r.Xmin)) return;
  Draw_Plot(s.data, r);
}

void Reset_Plot_Zoom() {
  Plot_State& s = P();
  if (s.data.X.empty()) return;
  Draw_Plot(s.data, Locate_Plot_Range(s.data));
}

void Close_Plot_Window() {
  Plot_State& s = P();
  if (s.window >= 0 && kit::Window_Exists(s.window)) kit::WindowCloseChild(s.window);
  if (s.bitmap > 0 && kit::Bitmap_Exists(s.bitmap)) kit::WBitmapDestroy(s.bitmap);
  s.window = -1;
  s.bitmap = 0;
  kit::WindowSelect(0);
}

void Show_Plot_Window() {
  Plot_State& s = P();
  const bool open = Plot_Exists();
  if (!s.data.X.empty()) Draw_Plot(s.data, s.range);
  else Draw_No_Pattern();
  if (open && Plot_Exists()) kit::Window_To_Front(s.window);   // open behind another: before it
}

void Redraw_Plot() {
  Plot_State& s = P();
  if (!s.data.X.empty()) Draw_Plot(s.data, s.range);
  else if (Plot_Exists()) Draw_No_Pattern();
}

void Repaint_Plot() {
  Plot_State& s = P();
  if (!Plot_Exists() || s.bitmap <= 0 || !kit::Bitmap_Exists(s.bitmap)) return;
  Put_Bitmap();
}

}  // namespace rivanow
