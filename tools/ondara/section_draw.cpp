#include "tools/ondara/section_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/presentation.h"
#include "platform/kit/view3d.h"
#include "platform/os/os.h"
#include "tools/ondara/map_model.h"

namespace ondara {

namespace {

// Cell axes (0 x, 1 y, 2 z) along the horizontal, vertical and depth directions of a view.
std::array<int, 3> View_Axes(int view) {
  switch (view) {
    case 2: return {1, 2, 0};
    case 3: return {2, 0, 1};
    default: return {0, 1, 2};
  }
}
// Rho_Ext at horizontal index i, vertical index j, layer k (0-based) of a view.
float Ext_Value(int view, int i, int j, int k) {
  const auto& r = Map().Rho_Ext;
  switch (view) {
    case 2: return r(k, i, j);
    case 3: return r(j, k, i);
    default: return r(i, j, k);
  }
}
bool Ext_Ready() {
  const Map_State& m = Map();
  return m.Ngrid[0] > 0 && m.Ngrid[1] > 0 && m.Ngrid[2] > 0 && m.Rho_Ext.nx() == m.Ngrid[0] + 1 &&
         m.Rho_Ext.ny() == m.Ngrid[1] + 1 && m.Rho_Ext.nz() == m.Ngrid[2] + 1;
}
void Set_Section_Box() {
  View_State& v = View();
  const Map_State& m = Map();
  const auto ax = View_Axes(v.View_Axis);
  for (int d = 0; d < 3; ++d) {
    const auto a = static_cast<std::size_t>(ax[static_cast<std::size_t>(d)]);
    v.Section_Box[static_cast<std::size_t>(d)] = m.Map_Limits[a][0];
    v.Section_Box[static_cast<std::size_t>(d + 3)] = m.Map_Limits[a][1];
    const int n = std::max(1, m.Ngrid[a]);
    v.Section_Step[static_cast<std::size_t>(d)] = std::fabs(m.Map_Limits[a][1] - m.Map_Limits[a][0]) / static_cast<float>(n);
  }
}
int Grid_Along(int view, int d) { return Map().Ngrid[static_cast<std::size_t>(View_Axes(view)[static_cast<std::size_t>(d)])]; }
// Palette colour (0xRRGGBB) as red + 256 green + 65536 blue.
int Kit_Colour(int palette) {
  const int c = std::max(0, kit::Palette_Colour(palette));
  return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
}
std::string Fixed(double value, int width, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, value);
  return b;
}

}  // namespace

void Draw_Contour_2D(const char* h_title, const char* v_title);
void Draw_Contour_3D(const char* h_title, const char* v_title);
void Draw_Legend();

View_State& View() {
  static View_State v;
  return v;
}

int Level_Palette_Colour(int level) {
  const int j = std::clamp(level, 1, kMax_Levels);
  const int c = Settings().Level_Style[static_cast<std::size_t>(j - 1)].Colour;
  return c > 0 && c < kit::kPalette_Size ? c : 196 + j;
}

int Depth_Layers() { return Grid_Along(View().View_Axis, 2) + 1; }
int& Current_Layer() {
  View_State& v = View();
  return v.View_Axis == 2 ? v.Layer_X : v.View_Axis == 3 ? v.Layer_Y : v.Layer_Z;
}
void Next_Layer() {
  View().Add_Layers = false;
  View().Nlayer_Ranges = 1;
  int& l = Current_Layer();
  l = std::clamp(l + 1, 1, std::max(1, Depth_Layers()));
}
void Previous_Layer() {
  View().Add_Layers = false;
  View().Nlayer_Ranges = 1;
  int& l = Current_Layer();
  l = std::clamp(l - 1, 1, std::max(1, Depth_Layers()));
}
void Cycle_View_Axis() {
  View_State& v = View();
  v.View_Axis = v.View_Axis % 3 + 1;
  v.Add_Layers = false;
  v.Nlayer_Ranges = 1;
  v.Sum_All = true;
  v.Sum_Positive = v.Sum_Negative = false;
}

void Fill_Axis_Section() {
  View_State& v = View();
  Set_Section_Box();
  if (!Ext_Ready()) {
    v.N1 = v.N2 = 0;
    v.Section.clear();
    return;
  }
  const int nh = Grid_Along(v.View_Axis, 0), nv = Grid_Along(v.View_Axis, 1), nd = Grid_Along(v.View_Axis, 2);
  v.N1 = nh + 1;
  v.N2 = nv + 1;
  v.Section.assign(static_cast<std::size_t>(v.N1) * static_cast<std::size_t>(v.N2), 0.0);
  if (!v.Add_Layers) v.Nlayer_Ranges = 1;
  const int ranges = std::clamp(v.Nlayer_Ranges, 1, 2);
  const double dstep = v.Section_Step[2];
  for (int r = 0; r < ranges; ++r) {
    int lo = 0, hi = 0;
    if (!v.Add_Layers) {
      lo = hi = std::clamp(Current_Layer(), 1, nd + 1);
    } else {
      const auto& rr = v.Layer_Range[static_cast<std::size_t>(r)];
      lo = dstep > 0 ? static_cast<int>(std::lround(rr[0] / dstep)) : 1;
      hi = dstep > 0 ? static_cast<int>(std::lround(rr[1] / dstep)) : 1;
      lo = std::clamp(lo, 1, nd);
      hi = std::clamp(hi, 1, nd);
    }
    for (int k = lo; k <= hi; ++k)
      for (int j = 0; j < v.N2; ++j)
        for (int i = 0; i < v.N1; ++i) {
          const float x = Ext_Value(v.View_Axis, i, j, k - 1);
          if (v.Sum_All || (v.Sum_Positive && x >= 0) || (v.Sum_Negative && x < 0))
            v.Section[static_cast<std::size_t>(j) * static_cast<std::size_t>(v.N1) + static_cast<std::size_t>(i)] += x;
        }
  }
}

void Compute_Levels(std::string& note) {
  View_State& v = View();
  const Map_State& m = Map();
  note.clear();
  const bool sigma_ok = std::isfinite(m.Rho_Sigma) && m.Rho_Sigma > 0;
  bool in_sigma = v.Levels_In_Sigma;
  if (in_sigma && !sigma_ok) {
    // a map without spread (or an unreadable sigma) cannot be contoured in sigma units
    in_sigma = false;
    note = "The sigma of the map is zero: levels in density units";
  }
  double lo = 0, hi = 0;
  if (v.User_Level_Limits) {
    lo = in_sigma ? v.Sigma_Level_Min : v.Rho_Level_Min;
    hi = in_sigma ? v.Sigma_Level_Max : v.Rho_Level_Max;
    if (v.Levels_In_Sigma && !in_sigma) {
      lo = v.Sigma_Level_Min;
      hi = v.Sigma_Level_Max;
    }
  } else {
    lo = std::numeric_limits<float>::max();
    hi = -std::numeric_limits<float>::max();
    for (float x : m.Rho.values()) {
      lo = std::min<double>(lo, x);
      hi = std::max<double>(hi, x);
    }
    if (in_sigma) {
      lo /= m.Rho_Sigma;
      hi /= m.Rho_Sigma;
    }
  }
  if (v.Add_Layers && !v.Section.empty()) {
    const auto [a, b] = std::minmax_element(v.Section.begin(), v.Section.end());
    lo = *a;
    hi = *b;
    if (in_sigma) {
      lo /= m.Rho_Sigma;
      hi /= m.Rho_Sigma;
    }
  }
  if (!(std::isfinite(lo) && std::isfinite(hi)) || hi <= lo) {
    // equal (or crossed, or missing) limits would put every level on one value
    if (!(std::isfinite(lo) && std::isfinite(hi))) lo = hi = 0;
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
      const double d = std::max(std::fabs(lo) * 0.1, 1e-3);
      lo -= d;
      hi += d;
      if (note.empty()) note = "The lowest and highest levels are equal: levels spread around that value";
    }
  }
  v.Level_Low = lo;
  v.Level_High = hi;
  const int n = std::clamp(v.Nlevels, 1, kMax_Levels);
  v.Levels.clear();
  v.Level_Label.clear();
  for (int j = 1; j <= n; ++j) {
    const double level = lo + (hi - lo) * j / (n + 1);
    v.Levels.push_back(level);
    std::string label = Fixed(level, 10, 3);
    v.Level_Label.push_back(label.size() > 15 ? label.substr(0, 15) : label);
  }
  // the contours are traced in density units; sigma levels only label them
  if (in_sigma)
    for (double& l : v.Levels) l *= m.Rho_Sigma;
}

bool Draw_Map_Section(int bitmap, std::string& note) {
  View_State& v = View();
  const Map_State& m = Map();
  note.clear();
  if (v.Plot_Mode < 1 || v.Plot_Mode > 3) return false;
  v.Frame_Set = false;
  kit::IGrSelect(kit::Target_Bitmap, bitmap);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(Kit_Colour(0));
  kit::IGrAreaClear();
  Fill_Axis_Section();
  if (v.Section.empty()) {
    kit::IGrSelect(kit::Target_Window, 0);
    return false;
  }
  Compute_Levels(note);
  int W = 0, H = 0;
  kit::Target_Size(kit::Target_Bitmap, bitmap, W, H);
  if (W <= 0 || H <= 0) return false;
  const double avail_h = 0.68 * H;
  const double avail_w = (v.Show_Legend ? 0.68 : 0.75) * W, centre = v.Show_Legend ? 0.45 : 0.5;
  const auto ax = View_Axes(v.View_Axis);
  const double eh = m.Map_Cell.Lengths[static_cast<std::size_t>(ax[0])], ev = m.Map_Cell.Lengths[static_cast<std::size_t>(ax[1])];
  const double dh = std::fabs(v.Section_Box[3] - v.Section_Box[0]), dv = std::fabs(v.Section_Box[4] - v.Section_Box[1]);
  const double s = std::min(avail_w / (eh * dh), avail_h / (ev * dv));
  if (std::isfinite(s) && s > 0) {
    const double fx = dh * 0.5 * eh * s / W, fy = dv * 0.5 * ev * s / H;
    kit::IPgArea(centre - fx, 0.5 - fy, centre + fx, 0.5 + fy);
  }
  static const char* const titles[3][2] = {{"x/a", "y/b"}, {"y/b", "z/c"}, {"z/c", "x/a"}};
  const auto& t = titles[std::clamp(v.View_Axis, 1, 3) - 1];
  if (v.Plot_Mode == 3) {
    Draw_Contour_3D(t[0], t[1]);
  } else {
    Draw_Contour_2D(t[0], t[1]);
  }
  if (v.Show_Legend) Draw_Legend();
  kit::WGrTextFont();
  kit::IGrSelect(kit::Target_Window, 0);
  return true;
}

namespace {

std::vector<double> Section_Axis(double from, double to, double step, int n) {
  std::vector<double> a(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] = from + i * step;
  if (to < from) std::reverse(a.begin(), a.end());
  return a;
}

}  // namespace

void Draw_Contour_3D(const char* h_title, const char* v_title) {
  View_State& v = View();
  // the section seen with its vertical axis across: x runs along v, y along h
  const std::vector<double> hs = Section_Axis(v.Section_Box[0], v.Section_Box[3], v.Section_Step[0], v.N1);
  const std::vector<double> vs = Section_Axis(v.Section_Box[1], v.Section_Box[4], v.Section_Step[1], v.N2);
  kit::IPgUnits(v.Section_Box[1], v.Section_Box[0], v.Section_Box[4], v.Section_Box[3]);
  const int n = static_cast<int>(v.Levels.size());
  const double step = n > 1 ? (v.Levels.back() - v.Levels.front()) / (n - 1) : 1.0;
  kit::IPgUnitsZ(v.Levels.front() - step, v.Levels.back() + step);
  float rot = v.View_Rotation;
  if (!std::isfinite(rot) || rot >= 360 || rot <= -360) rot = 0;
  if (rot < 0) rot += 360;
  kit::IPgRotate(rot);
  kit::IPgElevation(std::clamp(std::isfinite(v.View_Tilt) ? v.View_Tilt : 22.5f, 0.0f, 45.0f));
  kit::IGrColourPalette(120);
  kit::WGrTextFont(0, 0, 0.012, 0.03);
  kit::IPg3DAxes("TN");
  kit::IPg3DLabels(v_title, h_title, "Density");
  const std::vector<kit::Contour_Segment> segs = kit::Contour_Lines(hs, vs, v.Section, v.Levels);
  int current = -1;
  for (const kit::Contour_Segment& sg : segs) {
    if (sg.level != current) {
      current = sg.level;
      const Level_Style_Type& st = Settings().Level_Style[static_cast<std::size_t>(current)];
      kit::IGrColourPalette(Level_Palette_Colour(current + 1));
      kit::IGrLineType(std::max(0, st.Line_Type - 1));
      kit::IGrLineWidth(std::clamp(st.Line_Width, 1, 5));
    }
    const double z = v.Levels[static_cast<std::size_t>(sg.level)];
    const double xs[2] = {sg.y1, sg.y2}, ys[2] = {sg.x1, sg.x2}, zs[2] = {z, z};
    kit::IPg3DCurve(sg.level + 1, xs, ys, zs);
  }
  kit::IGrLineType(0);
  kit::IGrLineWidth(1);
  kit::IGrColourPalette(120);
}

void Draw_Contour_2D(const char* h_title, const char* v_title) {
  View_State& v = View();
  const Map_State& m = Map();
  kit::IPgUnits(v.Section_Box[0], v.Section_Box[1], v.Section_Box[3], v.Section_Box[4]);
  v.Frame_Set = kit::Current_Plot_Map(v.Frame);
  std::vector<double> xs(static_cast<std::size_t>(v.N1)), ys(static_cast<std::size_t>(v.N2));
  for (int i = 0; i < v.N1; ++i) xs[static_cast<std::size_t>(i)] = v.Section_Box[0] + i * static_cast<double>(v.Section_Step[0]);
  for (int j = 0; j < v.N2; ++j) ys[static_cast<std::size_t>(j)] = v.Section_Box[1] + j * static_cast<double>(v.Section_Step[1]);
  if (v.Section_Box[3] < v.Section_Box[0]) std::reverse(xs.begin(), xs.end());
  const int n = static_cast<int>(v.Levels.size());
  kit::IPgContourStyle(n, kit::Contour_Custom);
  for (int j = 0; j < n; ++j) {
    const Level_Style_Type& st = Settings().Level_Style[static_cast<std::size_t>(j)];
    kit::IPgContourColour(j + 1, Kit_Colour(Level_Palette_Colour(j + 1)));
    kit::IPgContourLineStyle(j + 1, st.Line_Type, st.Line_Width);
  }
  if (v.Plot_Mode == 1) kit::IPgContour2(xs, ys, v.Section, v.Levels);
  else kit::IPgConFill2(xs, ys, v.Section, v.Levels);
  // axes, titles and legend in the foreground colour
  kit::IGrColourPalette(120);
  kit::IGrLineType(0);
  kit::IGrLineWidth(1);
  kit::WGrTextFont(0, 0, 0.012, 0.03);
  kit::IPgXScale("TN");
  kit::IPgYScale("TN");
  kit::IPgXLabel(h_title);
  kit::IPgYLabel(v_title, "C9");
  (void)m;
}

void Draw_Legend() {
  View_State& v = View();
  const Map_State& m = Map();
  const int n = static_cast<int>(v.Levels.size());
  {
    std::string title = m.Map_Title.substr(0, std::min<std::size_t>(80, m.Map_Title.size()));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    kit::IPgTitle(title, 'L');
    kit::IGrArea(0, 0, 1, 1);
    kit::IGrUnits(0, 0, 1, 1);
    const double top = 0.9, bottom = 0.1, step = (top - bottom) / std::max(1, n);
    for (int j = 0; j < n; ++j) {
      const double y = bottom + (j + 0.5) * step;
      const Level_Style_Type& st = Settings().Level_Style[static_cast<std::size_t>(j)];
      kit::IGrColourPalette(Level_Palette_Colour(j + 1));
      if (v.Plot_Mode == 2) {
        kit::IGrFillPattern(kit::Fill_Solid);
        kit::IGrRectangle(0.84, y - 0.3 * step, 0.89, y + 0.3 * step);
        kit::IGrFillPattern(kit::Fill_Outline);
      } else {
        kit::IGrLineType(std::max(0, st.Line_Type - 1));
        kit::IGrLineWidth(std::clamp(st.Line_Width, 1, 5));
        kit::IGrJoin(0.84, y, 0.89, y);
        kit::IGrLineType(0);
        kit::IGrLineWidth(1);
      }
      kit::IGrColourPalette(120);
      kit::IGrCharJustify(kit::Justify_Right);
      const std::string& label = v.Level_Label[static_cast<std::size_t>(j)];
      kit::IGrCharOut(0.98, y, label.substr(std::min(label.find_first_not_of(' '), label.size())));
      kit::IGrCharJustify(kit::Justify_Left);
    }
  }
}

std::string Ascii_Section_Text() {
  View_State& v = View();
  const Map_State& m = Map();
  Set_Section_Box();
  std::string title = m.Map_Title;
  title.resize(80, ' ');
  std::string out = title + "\n" + "CELL ";
  for (int i = 0; i < 3; ++i) out += Fixed(m.Map_Cell.Lengths[static_cast<std::size_t>(i)], 12, 5);
  for (int i = 0; i < 3; ++i) out += Fixed(m.Map_Cell.Angles[static_cast<std::size_t>(i)], 12, 5);
  out += "\n";
  if (!Ext_Ready()) return out;
  const int n1 = Grid_Along(v.View_Axis, 0) + 1, n2 = Grid_Along(v.View_Axis, 1) + 1;
  const int k = std::clamp(Current_Layer(), 1, Depth_Layers()) - 1;
  for (int p = 0; p < n1; ++p)
    for (int q = 0; q < n2; ++q) {
      out += Fixed(v.Section_Box[0] + p * static_cast<double>(v.Section_Step[0]), 10, 4);
      out += Fixed(v.Section_Box[1] + q * static_cast<double>(v.Section_Step[1]), 10, 4);
      out += "   " + Fixed(Ext_Value(v.View_Axis, p, q, k), 15, 3) + "\n";
    }
  return out;
}

bool Pointer_Readout(int x, int y, std::string& text) {
  const View_State& v = View();
  const Map_State& m = Map();
  text.clear();
  if (!v.Frame_Set || v.Section.empty() || v.N1 < 2 || v.N2 < 2 || v.Frame.right == v.Frame.left || v.Frame.top == v.Frame.bottom)
    return false;
  const kit::Plot_Map& f = v.Frame;
  const double h = f.u1 + (x - f.left) / (f.right - f.left) * (f.u2 - f.u1);
  const double w = f.v1 + (y - f.bottom) / (f.top - f.bottom) * (f.v2 - f.v1);
  const double h0 = std::min(v.Section_Box[0], v.Section_Box[3]), h1 = std::max(v.Section_Box[0], v.Section_Box[3]);
  const double w0 = std::min(v.Section_Box[1], v.Section_Box[4]), w1 = std::max(v.Section_Box[1], v.Section_Box[4]);
  if (!(h >= h0 && h <= h1 && w >= w0 && w <= w1) || v.Section_Step[0] <= 0 || v.Section_Step[1] <= 0) return false;
  const double fi = std::clamp((h - v.Section_Box[0]) / v.Section_Step[0], 0.0, double(v.N1 - 1));
  const double fj = std::clamp((w - v.Section_Box[1]) / v.Section_Step[1], 0.0, double(v.N2 - 1));
  const int i = std::min(static_cast<int>(fi), v.N1 - 2), j = std::min(static_cast<int>(fj), v.N2 - 2);
  const double ti = fi - i, tj = fj - j;
  auto at = [&](int a, int b) { return v.Section[static_cast<std::size_t>(b) * static_cast<std::size_t>(v.N1) + static_cast<std::size_t>(a)]; };
  const double rho = (at(i, j) * (1 - ti) + at(i + 1, j) * ti) * (1 - tj) + (at(i, j + 1) * (1 - ti) + at(i + 1, j + 1) * ti) * tj;
  const auto ax = View_Axes(v.View_Axis);
  std::array<double, 3> frac{};
  frac[static_cast<std::size_t>(ax[0])] = h;
  frac[static_cast<std::size_t>(ax[1])] = w;
  const auto d = static_cast<std::size_t>(ax[2]);
  frac[d] = m.Map_Limits[d][0] + (std::clamp(Current_Layer(), 1, Depth_Layers()) - 1) * static_cast<double>(m.Grid_Step[d]);
  char b[96];
  std::snprintf(b, sizeof b, "X:%7.3f   Y:%7.3f   Z:%7.3f   Density:%9.3f", frac[0], frac[1], frac[2], rho);
  text = b;
  return true;
}

bool Write_Ascii_Section(const std::string& path, std::string& message) {
  message.clear();
  if (path.empty() || !osys::Write_File_Atomically(path, Ascii_Section_Text())) {
    message = "Opening the Ascii File";
    return false;
  }
  return true;
}

}  // namespace ondara
