// Bar, polar and pie charts, legends, the print-options dialog and IStringToReal.
#include "platform/kit/charts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"

namespace kit {

namespace {

// Settings that outlive a single chart call: IPgUnitsPolar, IPgLegendArea and the print dialog
// write them, later calls read them. The legend corners are fractions of the drawing area, kept so
// that lx1 <= lx2 and ly1 <= ly2.
struct Chart_State {
  double radius_max = 1;
  bool legend_set = false;
  double lx1 = 0.85, ly1 = 0.5, lx2 = 0.95, ly2 = 0.85;
  std::string print_file;
};
// The one shared instance, built on first use, so it does not depend on the order in which statics
// are initialised.
Chart_State& C() {
  static Chart_State s;
  return s;
}

// Swaps the byte order: callers give red in the low byte, primitives hold it in the high one. Pure
// red 255 becomes 0xFF0000; bits above the low 24 are dropped.
std::uint32_t Rgb(int colour) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

void Text_At(Point2 at, std::string_view text, int justify) {
  Primitive t = Styled_Primitive(Prim_Kind::Text);
  t.filled = true;
  t.points = {at};
  t.text = std::string(text);
  t.justify = justify;
  Record_Primitive(std::move(t));
}

// Records the fill first and its black outline second, so the edge follows the area in the
// recorded order. pts must hold at least one point, because the outline is closed by repeating the
// first one.
void Filled(std::vector<Point2> pts, std::uint32_t fill) {
  Primitive p = Styled_Primitive(Prim_Kind::Polygon);
  p.filled = true;
  p.colour = fill;
  p.points = pts;
  Record_Primitive(std::move(p));
  Primitive e = Styled_Primitive(Prim_Kind::Polyline);
  e.filled = false;
  e.colour = 0;
  e.line_type = 0;
  e.points = std::move(pts);
  e.points.push_back(e.points.front());
  Record_Primitive(std::move(e));
}

struct Polar_Frame {
  double cx = 0, cy = 0, radius = 1;
};
// Derives the polar circle from the current plot frame; false, with f untouched, when there is no
// plot map. Nothing is cached, so a changed frame or font takes effect at the next call.
bool Frame_Of(Polar_Frame& f) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return false;
  f.cx = (m.left + m.right) / 2;
  f.cy = (m.top + m.bottom) / 2;
  // room beyond the outer ring for the angle numbers
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  const double half = std::min(std::abs(m.right - m.left), std::abs(m.bottom - m.top)) / 2;
  // The margin is given up when it would take 40% or more of the half side. With half = 100 a cell
  // height of 10 gives radius 84, but a height of 30 would leave 52, so the full 100 is used. The
  // floor of 1 keeps the radius positive.
  f.radius = std::max(1.0, half - 1.6 * h > 0.6 * half ? half - 1.6 * h : half);
  return true;
}

}  // namespace

// ---- bars
void IPgBarChart(std::span<const double> values, int set, int sets, int points, int colour) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  // sets must be at least 1 before the next line, since std::clamp needs its lower bound not to
  // exceed the upper one, and before the division that gives the bar width.
  sets = std::max(sets, 1);
  set = std::clamp(set, 1, sets);
  // A points smaller than the data is raised to the number of values, so the last bars still fall
  // inside the frame.
  points = std::max<int>(points, static_cast<int>(values.size()));
  if (points < 1) return;
  const double left = std::min(m.left, m.right), right = std::max(m.left, m.right);
  const double top = std::min(m.top, m.bottom), bottom = std::max(m.top, m.bottom);
  const double cell = (right - left) / points;
  // The bars share 80% of a cell, leaving 10% free at each side. In a 400 pixel frame with 4
  // points and 2 sets, a cell is 100 and a bar 40 wide; the second value of set 2 starts at 100 +
  // 10 + 40 = 150 from the left.
  const double width = 0.8 * cell / sets;
  double base = m.Pixel(m.u1, 0.0).y;
  // Zero may have no finite pixel, as on a logarithmic axis; the bars then stand on the bottom
  // edge.
  if (!std::isfinite(base)) base = bottom;
  base = std::clamp(base, top, bottom);
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) continue;
    double y = m.Pixel(m.u1, values[i]).y;
    if (!std::isfinite(y)) continue;
    y = std::clamp(y, top, bottom);
    const double x0 = left + cell * static_cast<double>(i) + 0.1 * cell + width * (set - 1);
    // Drops bars without height: a value at the base, or one beyond the same frame edge that the
    // base was clamped to.
    if (y == base) continue;
    Filled({{x0, base}, {x0 + width, base}, {x0 + width, y}, {x0, y}}, Rgb(colour));
  }
}

// ---- polar
void IPgUnitsPolar(double radius_max) {
  // The stored radius stays positive and finite, which the divisions by it in Polar_Pixel and
  // IPgPolarAxes rely on.
  C().radius_max = (std::isfinite(radius_max) && radius_max > 0) ? radius_max : 1;
}
double Polar_Radius_Max() { return C().radius_max; }

bool Polar_Pixel(double r, double degrees, Point2& p) {
  Polar_Frame f;
  if (!Frame_Of(f)) return false;
  // Pixel rows grow downwards, so the sine is subtracted to turn anticlockwise. With centre (200,
  // 200), pixel radius 100 and largest radius 10, the point r = 5 at 90 degrees lands on (200,
  // 150). An r beyond the largest radius is not clamped.
  const double a = degrees * M_PI / 180, s = r / C().radius_max * f.radius;
  p = {f.cx + s * std::cos(a), f.cy - s * std::sin(a)};
  return true;
}

void IPgPolarAxes(std::string_view options) {
  Polar_Frame f;
  if (!Frame_Of(f)) return;
  // Option letters match in either case, but c itself must be passed as a capital.
  auto has = [&](char c) {
    for (char o : options)
      if (std::toupper(static_cast<unsigned char>(o)) == c) return true;
    return false;
  };
  const double rmax = C().radius_max;
  std::vector<Pg_Tick> ticks = Pg_Ticks(0, rmax, Scale_Linear);
  const double step = ticks.size() >= 2 ? ticks[1].value - ticks[0].value : rmax;
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  // rings at the ticks and at the outer radius
  std::vector<double> rings;
  for (auto& t : ticks)
    if (t.value > 0 && t.value < rmax * (1 - 1e-9)) rings.push_back(t.value);
  // The outer ring is always added here; the loop above leaves out a tick within rounding of rmax,
  // which would otherwise draw that ring twice, and the tick at 0, which has no ring.
  rings.push_back(rmax);
  for (double r : rings) {
    Primitive e = Styled_Primitive(Prim_Kind::Ellipse);
    e.filled = false;
    e.points = {{f.cx, f.cy}};
    e.rx = e.ry = r / rmax * f.radius;
    Record_Primitive(std::move(e));
  }
  // Points are taken in pairs, one pair per segment. The axis ticks join the same list, so spokes
  // and ticks form a single primitive that has to be recorded after both loops.
  Primitive spokes = Styled_Primitive(Prim_Kind::Segments);
  spokes.filled = false;
  spokes.line_type = 0;
  for (int k = 0; k < 12; ++k) {
    const double a = k * 30 * M_PI / 180;
    spokes.points.push_back({f.cx, f.cy});
    spokes.points.push_back({f.cx + f.radius * std::cos(a), f.cy - f.radius * std::sin(a)});
  }
  const double tick = std::max(3.0, 0.5 * h);
  if (has('T'))
    for (auto& t : ticks) {
      const double x = f.cx + t.value / rmax * f.radius;
      spokes.points.push_back({x, f.cy});
      spokes.points.push_back({x, f.cy + tick});
    }
  Record_Primitive(std::move(spokes));
  if (!has('N')) return;
  // every k-th radius number, so that neighbours do not run into each other
  std::size_t widest = 1;
  for (auto& t : ticks) widest = std::max(widest, Pg_Number(t.value, step).size());
  // Estimated width of the widest number, 6 pixels a character scaled by the rounded font height,
  // plus one cell height as a gap. Two characters at h = 8 need 2 * 6 * 1 + 8 = 20 pixels; with
  // ticks 15 pixels apart, ceil(20 / 15) = 2 writes every second number.
  const double text_width = static_cast<double>(widest) * 6.0 * std::max(1.0, std::round(h / 8.0)) + h;
  const double spacing = ticks.size() >= 2 ? (ticks[1].value - ticks[0].value) / rmax * f.radius : f.radius;
  const std::size_t every = spacing > 0 ? std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(text_width / spacing))) : 1;
  for (std::size_t i = 0; i < ticks.size(); i += every)
    Text_At({f.cx + ticks[i].value / rmax * f.radius, f.cy + tick + 1.2 * h}, Pg_Number(ticks[i].value, step),
            Justify_Centre);
  for (int k = 0; k < 12; ++k) {
    const double a = k * 30 * M_PI / 180, d = f.radius + 1.2 * h;
    Text_At({f.cx + d * std::cos(a), f.cy - d * std::sin(a) + 0.45 * h}, std::to_string(k * 30),
            Justify_Centre);
  }
}

void IPgPolarMarkers(std::span<const double> r, std::span<const double> degrees, int marker,
                     int colour, bool filled) {
  if (marker < Marker_Circle || marker > Marker_Cross) return;
  Polar_Frame f;
  if (!Frame_Of(f)) return;
  Primitive p = Styled_Primitive(Prim_Kind::Markers);
  p.colour = Rgb(colour);
  p.marker = marker;
  p.filled = filled;
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  p.rx = std::max(1.0, w / 2);
  // Arrays of unequal length are read up to the shorter one.
  const std::size_t n = std::min(r.size(), degrees.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isfinite(r[i]) || !std::isfinite(degrees[i])) continue;
    Point2 q;
    // The result needs no test, because Frame_Of has just succeeded for the same frame. A negative
    // r lands on the opposite side of the centre.
    Polar_Pixel(r[i], degrees[i], q);
    // points beyond the outer ring are not shown
    if (std::hypot(q.x - f.cx, q.y - f.cy) > f.radius + 0.5) continue;
    p.points.push_back(q);
  }
  if (!p.points.empty()) Record_Primitive(std::move(p));
}

// ---- pies
std::vector<Pie_Slice> Pie_Slices(std::span<const double> values, double start) {
  double total = 0;
  for (double v : values)
    if (std::isfinite(v) && v > 0) total += v;
  std::vector<Pie_Slice> out;
  out.reserve(values.size());
  double at = start;
  for (double v : values) {
    const double part = (total > 0 && std::isfinite(v) && v > 0) ? v / total * 360 : 0;
    out.push_back({at, at + part});
    at += part;
  }
  return out;
}

void IPgPieChart(std::span<const double> values, std::span<const int> colours, double start) {
  Polar_Frame f;
  if (!Frame_Of(f)) return;
  const std::vector<Pie_Slice> slices = Pie_Slices(values, start);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    const double span = slices[i].to - slices[i].from;
    if (span <= 0) continue;
    std::vector<Point2> pts = {{f.cx, f.cy}};
    // The arc becomes chords of at most 2 degrees: a 90 degree slice takes 45 steps, hence 46 arc
    // points after the centre.
    const int steps = std::max(2, static_cast<int>(std::ceil(span / 2)));
    for (int k = 0; k <= steps; ++k) {
      const double a = (slices[i].from + span * k / steps) * M_PI / 180;
      pts.push_back({f.cx + f.radius * std::cos(a), f.cy - f.radius * std::sin(a)});
    }
    // Colours repeat when there are fewer than slices, and skipped slices still use up their turn.
    // Without colours the slices are black.
    const int c = colours.empty() ? 0 : colours[i % colours.size()];
    Filled(std::move(pts), Rgb(c));
  }
  Primitive e = Styled_Primitive(Prim_Kind::Ellipse);
  e.filled = false;
  e.colour = 0;
  e.points = {{f.cx, f.cy}};
  e.rx = e.ry = f.radius;
  Record_Primitive(std::move(e));
}

// ---- legends
void IPgLegendArea(double x1, double y1, double x2, double y2) {
  Chart_State& c = C();
  c.legend_set = true;
  // The corners may come in either order.
  c.lx1 = std::min(x1, x2);
  c.lx2 = std::max(x1, x2);
  c.ly1 = std::min(y1, y2);
  c.ly2 = std::max(y1, y2);
}

// Turns the area's fractions into user units and then pixels, and lays out rows downwards from the
// top until one no longer fits.
void IPgLegend(std::span<const Legend_Entry> entries) {
  double ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;
  Get_Units(ux1, uy1, ux2, uy2);
  const Chart_State& c = C();
  Point2 a, b;
  if (!Target_Pixel(ux1 + c.lx1 * (ux2 - ux1), uy1 + c.ly2 * (uy2 - uy1), a) ||
      !Target_Pixel(ux1 + c.lx2 * (ux2 - ux1), uy1 + c.ly1 * (uy2 - uy1), b))
    return;
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  const double step = 1.5 * h, len = 3 * std::max(w, 0.6 * h);
  // Sorting the pixels keeps the layout upright even when the user units run backwards.
  const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y), left = std::min(a.x, b.x);
  const std::uint32_t text_colour = Styled_Primitive(Prim_Kind::Text).colour;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double y = top + step * (static_cast<double>(i) + 0.5);
    // The first row that would cross the bottom ends the legend. With h = 10 and an area from 100
    // to 150, row centres are 107.5, 122.5 and 137.5; a fourth at 152.5 is left out.
    if (y + 0.5 * h > bottom) break;
    const Legend_Entry& e = entries[i];
    if (e.kind == Key_Box) {
      Filled({{left, y - 0.4 * h}, {left + len, y - 0.4 * h}, {left + len, y + 0.4 * h}, {left, y + 0.4 * h}},
             Rgb(e.colour));
    } else {
      if (e.line_style >= 0) {
        Primitive l = Styled_Primitive(Prim_Kind::Polyline);
        l.filled = false;
        l.colour = Rgb(e.colour);
        l.line_type = std::clamp(e.line_style, 0, 4);
        l.points = {{left, y}, {left + len, y}};
        Record_Primitive(std::move(l));
      }
      // Drawn after the line and at its middle; an entry may have a line, a marker, both or
      // neither.
      if (e.marker >= Marker_Circle && e.marker <= Marker_Cross) {
        Primitive k = Styled_Primitive(Prim_Kind::Markers);
        k.colour = Rgb(e.marker_colour);
        k.marker = e.marker;
        k.filled = true;
        k.rx = std::max(1.0, w / 2);
        k.points = {{left + len / 2, y}};
        Record_Primitive(std::move(k));
      }
    }
    Primitive t = Styled_Primitive(Prim_Kind::Text);
    t.filled = true;
    t.colour = text_colour;
    t.points = {{left + len + 0.6 * h, y + 0.4 * h}};
    t.text = e.name;
    t.justify = Justify_Left;
    Record_Primitive(std::move(t));
  }
}

// ---- print options
bool WPrintOptionsDialog() {
  std::string name;
  WSelectFile("PostScript Files|*.ps|", Sel_Save, name, "Print to PostScript File");
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (Exit_Button() != Exit_Ok || name.empty()) {
    // Cancelling also forgets a file name chosen earlier and not yet taken.
    C().print_file.clear();
    return false;
  }
  C().print_file = name;
  return true;
}
std::string Take_Print_File() {
  std::string f = std::move(C().print_file);
  // A moved-from string has unspecified contents, so it is cleared explicitly; otherwise the name
  // might be handed out twice.
  C().print_file.clear();
  return f;
}

// ---- numbers
int IStringToReal(std::string_view text, double& value) {
  // Set before the first return, so each failure leaves 0.
  value = 0;
  std::size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
  if (a == std::string_view::npos) return Err_Bad_Real;
  std::string s(text.substr(a, b - a + 1));
  for (char& ch : s)
    if (ch == 'd' || ch == 'D') ch = 'E';
  // digits are required: strtod would also take "inf", "nan" and hexadecimal forms
  bool digit = false;
  for (char ch : s) {
    if (std::isdigit(static_cast<unsigned char>(ch))) digit = true;
    else if (!std::strchr("+-.eE", ch)) return Err_Bad_Real;
  }
  if (!digit) return Err_Bad_Real;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Rejects what the character test lets through: "1e+" stops strtod early, and "1e999" overflows
  // to infinity. "1.5D3" arrives here as 1.5E3 and gives 1500.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return Err_Bad_Real;
  value = v;
  return Err_None;
}
// Parses as double first, then refuses magnitudes above the largest finite float: "1e39" is a
// valid double but returns Err_Bad_Real with value 0 here.
int IStringToReal(std::string_view text, float& value) {
  double d = 0;
  const int e = IStringToReal(text, d);
  value = (e == Err_None && std::abs(d) <= 3.4028234663852886e38) ? static_cast<float>(d) : 0.0f;
  return (e == Err_None && std::abs(d) > 3.4028234663852886e38) ? Err_Bad_Real : e;
}

// Besides the polar radius and legend area, this drops a print file name that is still waiting to
// be taken.
void Charts_Reset() { C() = Chart_State{}; }

}  // namespace kit
