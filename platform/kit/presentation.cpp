// Presentation graphics: data sets, error segments, axes, captions and legend keys, recorded
// as primitives of the selected target in its pixels.
#include "platform/kit/presentation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"

namespace kit {

namespace {

// The style of one data set. A fresh one has a solid black line and no marker, so until IPgMarker
// picks a marker a Pg_Markers plot records nothing for the set.
struct Set_Style {
  int line_style = 0, fill = Fill_Solid;
  std::uint32_t line_colour = 0, marker_colour = 0;
  int marker = Marker_None;
};

// What the IPg calls remember from one to the next. IPgNewPlot replaces only the kind and the
// sets; axis positions, number angles and the number edges stay until they are set again or
// Presentation_Reset runs. sets holds at least one entry, and Style_Of relies on that.
struct Pg_State {
  int kind = Pg_Line;
  std::vector<Set_Style> sets = std::vector<Set_Style>(1);
  bool x_at_set = false, y_at_set = false;
  double x_at = 0, y_at = 0;
  double x_angle = 0, y_angle = 0;
  // Where the last axes' numbers ended (pixels), for the captions beside them.
  bool have_x_numbers = false, have_y_numbers = false;
  // Written by IPgXScale and IPgYScale, read by IPgXLabel and IPgYLabel. Each value counts only
  // while its have_ flag is true, so an axis has to be drawn before its caption if the caption is
  // to clear the numbers.
  double x_numbers_bottom = 0, y_numbers_left = 0;
};
Pg_State& S() {
  static Pg_State s;
  return s;
}

// Swaps the byte order of a colour: callers give red in the lowest byte, primitives take it in the
// highest. For example 255 (pure red) becomes 0xFF0000, and 255 * 65536 (pure blue) becomes
// 0x0000FF.
std::uint32_t Rgb(int colour) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

// Set numbers count from 1, and anything lower means set 1. A number above the current count grows
// the list with default styles, up to 4096 entries; higher numbers share the last entry. Growing
// can move the entries, so a returned reference must not be kept across another call; the drawing
// functions take a copy.
Set_Style& Style_Of(int set) {
  Pg_State& s = S();
  const int i = std::max(set, 1);
  if (static_cast<std::size_t>(i) > s.sets.size()) s.sets.resize(std::min(i, 4096));
  return s.sets[std::min<std::size_t>(i, s.sets.size()) - 1];
}

bool Ok(const Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Liang-Barsky clipping of a segment to the frame; false when nothing is left.
bool Clip(const Plot_Map& m, Point2& a, Point2& b) {
  // Half a pixel of slack on each side keeps data lying exactly on the frame from being lost to
  // rounding. Inside uses the same margin, so lines and markers agree about the edge. The min and
  // max allow for a frame whose sides are given in either order.
  const double xmin = std::min(m.left, m.right) - 0.5, xmax = std::max(m.left, m.right) + 0.5;
  const double ymin = std::min(m.top, m.bottom) - 0.5, ymax = std::max(m.top, m.bottom) + 0.5;
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t0 = 0, t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - xmin, xmax - a.x, a.y - ymin, ymax - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is wholly outside when q is negative, otherwise
    // this side sets no limit. Skipping it also avoids dividing by zero, which a segment of no
    // length would do for all four sides.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means the segment enters across this side, a positive one that it leaves. With
    // xmin 99.5, a.x 50 and b.x 150, p is -100 and q is -49.5, so t0 becomes 0.495 and the new a.x
    // is 99.5.
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  const Point2 a0 = a;
  a = {a0.x + t0 * dx, a0.y + t0 * dy};
  b = {a0.x + t1 * dx, a0.y + t1 * dy};
  return true;
}

bool Inside(const Plot_Map& m, const Point2& p) {
  return p.x >= std::min(m.left, m.right) - 0.5 && p.x <= std::max(m.left, m.right) + 0.5 &&
         p.y >= std::min(m.top, m.bottom) - 0.5 && p.y <= std::max(m.top, m.bottom) + 0.5;
}

// cell: the most a character may take along the line (pixels; 0: the font's).
void Text_At(Point2 at, std::string_view text, int justify, double angle, double cell = 0) {
  Primitive t = Styled_Primitive(Prim_Kind::Text);
  // The cell can only narrow the characters, never widen them; it also applies when the primitive
  // has no positive width of its own.
  if (cell > 0 && (t.char_width <= 0 || cell < t.char_width)) t.char_width = cell;
  t.filled = true;
  t.points = {at};
  t.text = std::string(text);
  t.justify = justify;
  t.angle = angle;
  Record_Primitive(std::move(t));
}

double Char_Height() {
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  return h;
}
// The width of a text as the kit's raster font draws it in the current font's cell
// (h: its height).
double Text_Width(std::string_view text, double h) {
  double w = 0, ch = 0;
  Char_Cell_Pixels(w, ch);
  return static_cast<double>(text.size()) * 6.0 * Raster_Text_Scale(w, h);
}
// Any letter other than L or R, in either case, means centred.
int Justify_Of(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c == 'L' ? Justify_Left : c == 'R' ? Justify_Right : Justify_Centre;
}
// c must be an upper-case letter, since only the characters of options are converted.
bool Has(std::string_view options, char c) {
  for (char o : options)
    if (std::toupper(static_cast<unsigned char>(o)) == c) return true;
  return false;
}

}  // namespace

// Begins a plot with default styles, so IPgStyle and IPgMarker have to follow it, not precede it.
// Any kind but Pg_Markers is taken as a line plot, and the number of sets is held between 1 and
// 4096.
void IPgNewPlot(int kind, int sets, int points) {
  (void)points;
  Pg_State& s = S();
  s.kind = kind == Pg_Markers ? Pg_Markers : Pg_Line;
  s.sets.assign(static_cast<std::size_t>(std::clamp(sets, 1, 4096)), Set_Style{});
}
int Pg_Plot_Kind() { return S().kind; }

void IPgStyle(int set, int line_style, int marker_fill, int line_colour, int marker_colour) {
  Set_Style& st = Style_Of(set);
  // Out-of-range values go to the nearest end: -5 becomes -1 (no line), 9 becomes 4.
  st.line_style = std::clamp(line_style, -1, 4);
  st.fill = marker_fill == Fill_Solid ? Fill_Solid : Fill_Outline;
  st.line_colour = Rgb(line_colour);
  st.marker_colour = Rgb(marker_colour);
}
void IPgMarker(int set, int marker) {
  Style_Of(set).marker = (marker >= Marker_Circle && marker <= Marker_Cross) ? marker : Marker_None;
}

// Draws nothing without a current plot map. When x and y differ in length, the surplus values of
// the longer one are ignored. Markers are gathered into one primitive; a line becomes one polyline
// for each unbroken stretch inside the frame.
void IPgXYPairs(std::span<const double> x, std::span<const double> y, int set) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  const Set_Style st = Style_Of(set);
  const std::size_t n = std::min(x.size(), y.size());
  if (S().kind == Pg_Markers) {
    if (st.marker == Marker_None || n == 0) return;
    Primitive p = Styled_Primitive(Prim_Kind::Markers);
    p.colour = st.marker_colour;
    p.marker = st.marker;
    p.filled = st.fill == Fill_Solid;
    double w = 0, h = 0;
    Char_Cell_Pixels(w, h);
    p.rx = std::max(1.0, w / 2);
    p.points.reserve(n);
    long last_x = -1 << 30, last_y = -1 << 30;
    for (std::size_t i = 0; i < n; ++i) {
      const Point2 q = m.Pixel(x[i], y[i]);
      // A marker is kept or dropped whole by its centre, so one near the edge may reach beyond the
      // frame.
      if (!Ok(q) || !Inside(m, q)) continue;
      // a marker on the pixel of the one before it would draw the same shape again
      const long ix = std::lround(q.x), iy = std::lround(q.y);
      // Only the last recorded marker is compared, which thins out dense neighbouring data; a
      // point that returns to an earlier pixel after others is recorded again.
      if (ix == last_x && iy == last_y) continue;
      last_x = ix;
      last_y = iy;
      p.points.push_back(q);
    }
    if (!p.points.empty()) Record_Primitive(std::move(p));
    return;
  }
  if (st.line_style < 0 || n < 2) return;
  Primitive base = Styled_Primitive(Prim_Kind::Polyline);
  base.colour = st.line_colour;
  base.line_type = st.line_style;
  base.filled = false;
  Primitive run = base;
  // Records the stretch gathered so far and starts an empty one with the same style. The
  // assignment from base is needed after each move, since a moved-from primitive can't be relied
  // on to keep its style.
  auto flush = [&]() {
    if (run.points.size() >= 2) Record_Primitive(std::move(run));
    run = base;
  };
  Point2 prev = m.Pixel(x[0], y[0]);
  for (std::size_t i = 1; i < n; ++i) {
    const Point2 next = m.Pixel(x[i], y[i]);
    Point2 a = prev, b = next;
    // prev moves on before the tests, and keeps the unclipped point, so the next segment starts
    // from the true data point even when this one is dropped.
    prev = next;
    // A point without a finite pixel drops both segments that touch it and leaves a gap in the
    // line instead of joining its neighbours.
    if (!Ok(a) || !Ok(b) || !Clip(m, a, b)) {
      flush();
      continue;
    }
    // If the start isn't the last recorded point, the line has just re-entered the frame or
    // follows a gap, so a new stretch begins here.
    if (run.points.empty() || run.points.back().x != a.x || run.points.back().y != a.y) {
      flush();
      run.points.push_back(a);
    }
    run.points.push_back(b);
    if (b.x != next.x || b.y != next.y) flush();   // left the frame
  }
  flush();
}

void IPgErrorBars(std::span<const double> x, std::span<const double> y1,
                  std::span<const double> y2) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  const std::size_t n = std::min({x.size(), y1.size(), y2.size()});
  Primitive p = Styled_Primitive(Prim_Kind::Segments);
  p.filled = false;
  p.points.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    Point2 a = m.Pixel(x[i], y1[i]), b = m.Pixel(x[i], y2[i]);
    // A bar partly outside the frame keeps its visible part. Both ends are added together or not
    // at all, because the points of a Segments primitive are read in pairs.
    if (!Ok(a) || !Ok(b) || !Clip(m, a, b)) continue;
    p.points.push_back(a);
    p.points.push_back(b);
  }
  if (!p.points.empty()) Record_Primitive(std::move(p));
}

// ---- axes
std::vector<Pg_Tick> Pg_Ticks(double a, double b, int scale) {
  std::vector<Pg_Tick> ticks;
  double lo = std::min(a, b), hi = std::max(a, b);
  // Ends that are equal or not finite give an empty list, which the axis functions draw as a bare
  // line.
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo) return ticks;
  if (scale == Scale_Log) {
    if (lo <= 0) return ticks;
    const int k0 = static_cast<int>(std::floor(std::log10(lo))), k1 = static_cast<int>(std::ceil(std::log10(hi)));
    if (k1 - k0 > 300) return ticks;
    // Beyond 12 decades only the powers of ten get ticks. A range from 20 to 500 gives k from 1 to
    // 3 and the ticks 20 to 90, 100 and 200 to 500, with only 100 major.
    const bool minors = k1 - k0 <= 12;
    for (int k = k0; k <= k1; ++k)
      for (int m = 1; m <= 9; ++m) {
        if (m > 1 && !minors) break;
        const double v = m * std::pow(10.0, k);
        if (v >= lo * (1 - 1e-9) && v <= hi * (1 + 1e-9)) ticks.push_back({v, m == 1});
      }
    return ticks;
  }
  const double span = hi - lo;
  // The power of ten at or below a fifth of the span, so that span / mag lies between 5 and 50 and
  // the first fitting factor gives a round step. For 0 to 23, mag is 1; the factors 1 and 2 give
  // 23 and 11.5 steps, 5 gives 4.6, so the ticks are 0, 5, 10, 15 and 20.
  const double mag = std::pow(10.0, std::floor(std::log10(span / 5)));
  double step = mag;
  for (double f : {1.0, 2.0, 5.0, 10.0}) {
    step = f * mag;
    if (span / step <= 10) break;
  }
  // The small allowance keeps a tick at the end of the range when the division rounds the wrong
  // way: 0.3 / 0.1 comes out just below 3 and would otherwise lose its last tick.
  const double k0 = std::ceil(lo / step - 1e-9), k1 = std::floor(hi / step + 1e-9);
  // Written as a negated comparison so that a NaN count also ends here.
  if (!(k1 - k0 < 1000)) return ticks;
  for (double k = k0; k <= k1; k += 1) {
    // Each value is computed from its whole number k, not by adding up steps, so rounding errors
    // don't build up along the axis. With lo at 0, ceil yields a negative zero, which the next
    // line turns into a plain 0.
    double v = k * step;
    if (std::abs(v) < step * 1e-9) v = 0;
    ticks.push_back({v, true});
  }
  return ticks;
}

std::string Pg_Number(double value, double step) {
  char buf[48];
  const double big = std::max(std::abs(value), std::abs(step));
  int decimals = 0;
  // Decimals needed to show the step: 0.5 gives 1, 0.01 gives 2, and 20 gives a negative count
  // that is raised to 0 below. The allowance stops an exact power of ten from gaining a digit by
  // rounding.
  if (step > 0) decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Fixed decimals while they stay few and the values are not tiny or huge (a narrow range
  // such as 4.593705 .. 4.593710 keeps its digits); else the exponent form with enough
  // mantissa digits that neighbouring ticks read apart.
  if (value != 0 && (big >= 1e6 || (std::abs(step) < 1e-3 && (big < 1e-2 || decimals > 6)))) {
    int digits = 2;
    if (step != 0 && std::isfinite(step))
      digits = std::clamp(static_cast<int>(std::floor(std::log10(big)) - std::floor(std::log10(std::abs(step)))), 2, 9);
    std::snprintf(buf, sizeof buf, "%.*E", digits, value);
    return buf;
  }
  decimals = std::clamp(decimals, 0, 6);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  // A small negative value may round to nothing but zeros, such as -0.3 with no decimals; the sign
  // is dropped so that the text is 0.
  if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
    s.erase(0, 1);
  return s;
}

namespace {

// The number texts of an axis: every major tick, and on a log axis with fewer than two
// decades inside every tick.
std::vector<std::pair<double, std::string>> Axis_Numbers(const std::vector<Pg_Tick>& ticks,
                                                         int scale) {
  std::vector<std::pair<double, std::string>> out;
  int majors = 0;
  for (auto& t : ticks) majors += t.major ? 1 : 0;
  double step = 0;
  if (scale != Scale_Log && ticks.size() >= 2) step = ticks[1].value - ticks[0].value;
  for (auto& t : ticks) {
    if (scale == Scale_Log) {
      if (!t.major && majors >= 2) continue;
      // On a log axis the step is the value's own decade, so 30 is written with step 10 and 0.2
      // with step 0.1. The allowance keeps a power of ten whose logarithm rounds slightly low in
      // its own decade.
      const double e = std::floor(std::log10(t.value) + 1e-9);
      out.push_back({t.value, Pg_Number(t.value, std::pow(10.0, e))});
    } else {
      out.push_back({t.value, Pg_Number(t.value, step)});
    }
  }
  return out;
}

}  // namespace

void IPgXAxisAt(double y) {
  S().x_at = y;
  S().x_at_set = true;
}
void IPgYAxisAt(double x) {
  S().y_at = x;
  S().y_at_set = true;
}
void IPgXScaleAngle(double degrees) { S().x_angle = std::isfinite(degrees) ? degrees : 0; }
void IPgYScaleAngle(double degrees) { S().y_angle = std::isfinite(degrees) ? degrees : 0; }

void IPgXScale(std::string_view options) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  Pg_State& s = S();
  const double h = Char_Height();
  double y = m.bottom;
  if (s.x_at_set) {
    const Point2 q = m.Pixel(m.u1, s.x_at);
    // An axis position outside the range is held at the nearest frame edge; one without a finite
    // pixel leaves the axis at the bottom.
    if (Ok(q)) y = std::clamp(q.y, std::min(m.top, m.bottom), std::max(m.top, m.bottom));
  }
  Primitive line = Styled_Primitive(Prim_Kind::Segments);
  line.filled = false;
  line.line_type = 0;
  // The axis line is the first pair of points and the ticks are added as further pairs, so the
  // whole axis is one primitive. Pixel y grows downwards, so the ticks point down.
  line.points = {{m.left, y}, {m.right, y}};
  const double tick = std::max(3.0, 0.5 * h);
  const std::vector<Pg_Tick> ticks = Pg_Ticks(m.u1, m.u2, m.xscale);
  if (Has(options, 'T'))
    for (auto& t : ticks) {
      const double px = m.Pixel(t.value, m.v1).x;
      if (!std::isfinite(px)) continue;
      line.points.push_back({px, y});
      line.points.push_back({px, y + (t.major ? tick : tick / 2)});
    }
  Record_Primitive(std::move(line));
  // Cleared before the early return, so an axis drawn without numbers doesn't leave the caption
  // placed by an earlier one.
  s.have_x_numbers = false;
  if (!Has(options, 'N')) return;
  const double a = s.x_angle;
  double lowest = y + tick;
  const auto numbers = Axis_Numbers(ticks, m.xscale);
  // Upright numbers share the room between their ticks: each leaves at least a character's
  // width of the narrowest gap free, so that neighbours never run together.
  double cell = 0;
  if (a == 0) {
    double gap = 0;
    std::size_t longest = 1;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      longest = std::max(longest, numbers[i].second.size());
      if (i == 0) continue;
      const double d = std::abs(m.Pixel(numbers[i].first, m.v1).x - m.Pixel(numbers[i - 1].first, m.v1).x);
      if (std::isfinite(d) && d > 0) gap = gap > 0 ? std::min(gap, d) : d;
    }
    const double most = gap * static_cast<double>(longest) / static_cast<double>(longest + 1);
    // With a gap of 40 pixels and 4 characters at most, the text may take 32. If it is wider, each
    // character gets 40 / 5 = 8 pixels, which leaves 8 free between neighbours.
    if (gap > 0 && Text_Width(std::string(longest, '0'), h) > most) cell = gap / static_cast<double>(longest + 1);
  }
  for (auto& [v, text] : numbers) {
    const double px = m.Pixel(v, m.v1).x;
    if (!std::isfinite(px)) continue;
    if (a == 0) {
      Text_At({px, y + tick + 1.2 * h}, text, Justify_Centre, 0, cell);
      lowest = std::max(lowest, y + tick + 1.4 * h);
    } else {
      // turned numbers end at their tick
      Text_At({px + 0.4 * h * std::sin(a * M_PI / 180), y + tick + 0.5 * h}, text, Justify_Right, a);
      // A turned number reaches down by its length times the sine of the angle; the deepest one
      // decides where the caption goes.
      lowest = std::max(lowest, y + tick + 0.5 * h +
                                    Text_Width(text, h) * std::abs(std::sin(a * M_PI / 180)) + 0.5 * h);
    }
  }
  s.have_x_numbers = true;
  s.x_numbers_bottom = lowest;
}

void IPgYScale(std::string_view options) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  Pg_State& s = S();
  const double h = Char_Height();
  double x = m.left;
  if (s.y_at_set) {
    const Point2 q = m.Pixel(s.y_at, m.v1);
    if (Ok(q)) x = std::clamp(q.x, std::min(m.left, m.right), std::max(m.left, m.right));
  }
  Primitive line = Styled_Primitive(Prim_Kind::Segments);
  line.filled = false;
  line.line_type = 0;
  line.points = {{x, m.bottom}, {x, m.top}};
  const double tick = std::max(3.0, 0.5 * h);
  const std::vector<Pg_Tick> ticks = Pg_Ticks(m.v1, m.v2, m.yscale);
  if (Has(options, 'T'))
    for (auto& t : ticks) {
      const double py = m.Pixel(m.u1, t.value).y;
      if (!std::isfinite(py)) continue;
      line.points.push_back({x, py});
      line.points.push_back({x - (t.major ? tick : tick / 2), py});
    }
  Record_Primitive(std::move(line));
  s.have_y_numbers = false;
  if (!Has(options, 'N')) return;
  const double a = s.y_angle;
  double leftmost = x - tick;
  for (auto& [v, text] : Axis_Numbers(ticks, m.yscale)) {
    const double py = m.Pixel(m.u1, v).y;
    if (!std::isfinite(py)) continue;
    const double right = x - tick - 0.4 * h;
    if (a == 0) {
      Text_At({right, py + 0.45 * h}, text, Justify_Right, 0);
      leftmost = std::min(leftmost, right - Text_Width(text, h));
    } else {
      Text_At({right, py}, text, Justify_Right, a);
      // The reach to the left is the text's length times the cosine of the angle, plus one
      // character height for the thickness of the turned line.
      leftmost = std::min(leftmost, right - Text_Width(text, h) * std::abs(std::cos(a * M_PI / 180)) - h);
    }
  }
  s.have_y_numbers = true;
  s.y_numbers_left = leftmost;
}

// ---- captions
void IPgTitle(std::string_view text, char justify) {
  Plot_Map m;
  if (!Current_Plot_Map(m) || text.empty()) return;
  const double h = Char_Height();
  const int j = Justify_Of(justify);
  const double x = j == Justify_Left ? m.left : j == Justify_Right ? m.right : (m.left + m.right) / 2;
  Text_At({x, std::min(m.top, m.bottom) - 0.8 * h}, text, j, 0);
}

void IPgXLabel(std::string_view text, char justify) {
  Plot_Map m;
  if (!Current_Plot_Map(m) || text.empty()) return;
  const Pg_State& s = S();
  const double h = Char_Height();
  // Without numbers the caption keeps a fixed distance from the frame, about the room that upright
  // numbers would take.
  const double below = s.have_x_numbers ? s.x_numbers_bottom : std::max(m.top, m.bottom) + 2.2 * h;
  const int j = Justify_Of(justify);
  const double x = j == Justify_Left ? m.left : j == Justify_Right ? m.right : (m.left + m.right) / 2;
  Text_At({x, below + 1.3 * h}, text, j, 0);
}

void IPgYLabel(std::string_view text, std::string_view code) {
  Plot_Map m;
  if (!Current_Plot_Map(m) || text.empty()) return;
  const Pg_State& s = S();
  const double h = Char_Height();
  // Missing letters count as C and R. Unknown ones act the same way: any other place is centred,
  // any other orientation reads downwards.
  const char place = code.size() > 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))) : 'C';
  const char turn = code.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(code[1]))) : 'R';
  const double top = std::min(m.top, m.bottom), bottom = std::max(m.top, m.bottom);
  const double edge = (s.have_y_numbers ? s.y_numbers_left : std::min(m.left, m.right) - 6 * h) - 0.5 * h;
  if (turn == 'V') {
    // upright letters, one below the other, in a column left of the numbers
    const double step = 1.1 * h, len = step * static_cast<double>(text.size());
    // y0 is the baseline of the first letter, hence the added h. Five letters at h = 10 take 55
    // pixels; at the bottom of a frame ending at 400 their baselines run from 355 to 399.
    double y0 = place == 'T' ? top + h : place == 'B' ? bottom - len + h : (top + bottom - len) / 2 + h;
    for (std::size_t i = 0; i < text.size(); ++i)
      Text_At({edge - 0.5 * h, y0 + step * static_cast<double>(i)}, text.substr(i, 1), Justify_Centre, 0);
    return;
  }
  const double y = place == 'T' ? top : place == 'B' ? bottom : (top + bottom) / 2;
  if (turn == '9') {
    // reads upwards: the letters' tops face left, the baseline at the edge
    const int j = place == 'T' ? Justify_Right : place == 'B' ? Justify_Left : Justify_Centre;
    Text_At({edge, y}, text, j, 90);
  } else {
    // reads downwards: the letters' tops face the axis
    const int j = place == 'T' ? Justify_Left : place == 'B' ? Justify_Right : Justify_Centre;
    Text_At({edge - h, y}, text, j, -90);
  }
}

// Placed through Target_Pixel, not the plot map, so a key can stand outside the frame and isn't
// clipped to it. With w = 8 and h = 16 the line is 28.8 pixels long, the marker sits at 14.4 and
// the text starts at 38.4.
void IPgKeySingle(int set, double x, double y, std::string_view text) {
  Point2 at;
  if (!Target_Pixel(x, y, at)) return;
  const Set_Style st = Style_Of(set);
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  const double len = 3 * std::max(w, 0.6 * h);
  if (st.line_style >= 0) {
    Primitive l = Styled_Primitive(Prim_Kind::Polyline);
    l.filled = false;
    l.colour = st.line_colour;
    l.line_type = st.line_style;
    l.points = {at, {at.x + len, at.y}};
    Record_Primitive(std::move(l));
  }
  if (st.marker != Marker_None) {
    Primitive k = Styled_Primitive(Prim_Kind::Markers);
    k.colour = st.marker_colour;
    k.marker = st.marker;
    k.filled = st.fill == Fill_Solid;
    k.rx = std::max(1.0, w / 2);
    k.points = {{at.x + len / 2, at.y}};
    Record_Primitive(std::move(k));
  }
  if (!text.empty()) Text_At({at.x + len + 0.6 * h, at.y + 0.4 * h}, text, Justify_Left, 0);
}

void Presentation_Reset() { S() = Pg_State{}; }

}  // namespace kit
