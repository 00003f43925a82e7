/*
 * Turns a regular grid of z values into contour lines or coloured pixel runs inside the current
 * plot frame. Style, colours, level count and z range sit in one shared state that the setters
 * fill and the drawing functions read when called, so settings must come before the drawing. Lines
 * go from the z range to even levels, through marching squares in plot units, and then to pixels,
 * collected by level. Fills work the other way round: each frame pixel is mapped back to its
 * nearest grid point, whose value picks the colour. Both paths end in Record_Primitive, and they
 * draw nothing without a plot map or with too small a grid.
 */
#include "platform/kit/contour.h"

#include <algorithm>
#include <cmath>

#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"

namespace kit {

namespace {

// The colour table has 64 entries, black until set, and indices into it are capped at 63. z1 and
// z2 count only while z_set is true.
struct Contour_State {
  int sets = 2, flags = Contour_Fine, levels = 10;
  std::vector<std::uint32_t> colours = std::vector<std::uint32_t>(64, 0);
  bool z_set = false;
  double z1 = 0, z2 = 1;
};
Contour_State& C() {
  static Contour_State c;
  return c;
}
std::uint32_t Rgb(int colour) {
  const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
// Blends channel by channel, because mixing the packed number would carry from one channel into
// the next. Black and 0xFF0000 at t = 0.5 give red 127.5, rounded to 128. t outside 0..1 is
// clamped, which IPgConFill relies on.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto ch = [&](int s) {
    const double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
    return std::uint32_t(std::lround(v)) << s;
  };
  return ch(16) | ch(8) | ch(0);
}
// The guard for the grid functions: at least 2 x 2 points, and enough z values that z[j * nx + i]
// stays in bounds. Surplus z values are ignored.
bool Shape_Ok(std::span<const double> x, std::span<const double> y, std::span<const double> z) {
  return x.size() >= 2 && y.size() >= 2 && z.size() >= x.size() * y.size();
}
// A range from IPgUnitsZ wins over the data. Otherwise non-finite values are skipped, and data
// without any finite value gives 0 to 0.
void Z_Range(std::span<const double> z, double& lo, double& hi) {
  if (C().z_set) {
    lo = C().z1;
    hi = C().z2;
    return;
  }
  lo = 1e300;
  hi = -1e300;
  for (double v : z)
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  if (hi < lo) lo = hi = 0;
}
// The levels lie strictly between the ends when hi > lo: 0 to 10 with n = 4 gives 2, 4, 6 and 8.
// Lines at the extremes themselves would be mere points or edges.
std::vector<double> Even_Levels(double lo, double hi, int n) {
  std::vector<double> v;
  for (int k = 1; k <= n; ++k) v.push_back(lo + (hi - lo) * k / (n + 1));
  return v;
}

// Pixel columns and rows of the frame mapped to grid cells (the cell whose midpoints hold
// the pixel centre), -1 outside the grid.
void Pixel_Cells(const Plot_Map& m, std::span<const double> g, bool horizontal, std::vector<int>& cell, int& p0) {
  const double a = horizontal ? std::min(m.left, m.right) : std::min(m.top, m.bottom);
  const double b = horizontal ? std::max(m.left, m.right) : std::max(m.top, m.bottom);
  p0 = static_cast<int>(std::floor(a));
  const int p1 = static_cast<int>(std::ceil(b));
  cell.assign(static_cast<std::size_t>(std::max(0, p1 - p0)), -1);
  // grid values as pixels
  std::vector<double> px(g.size());
  for (std::size_t i = 0; i < g.size(); ++i) {
    const Point2 q = horizontal ? m.Pixel(g[i], m.v1) : m.Pixel(m.u1, g[i]);
    px[i] = horizontal ? q.x : q.y;
  }
  // Pixel positions may fall while the grid values rise, as rows do when y points upwards, so the
  // search and the range test handle both directions.
  const bool rising = px.back() >= px.front();
  for (std::size_t k = 0; k < cell.size(); ++k) {
    const double c = p0 + static_cast<double>(k) + 0.5;
    // p0 is rounded outwards, so an end pixel can have its centre outside the frame: with a = 10.7
    // the first centre is 10.5, and that pixel stays -1.
    if (c < a || c > b) continue;
    // the nearest grid value
    std::size_t lo = 0, hi = px.size() - 1;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      // Keeps c between px[lo] and px[hi] in either direction. For pixels 0, 10, 30 and c = 18.5
      // it ends with 10 and 30, and the nearer one, index 1, is chosen; a tie goes to lo.
      if ((px[mid] <= c) == rising) lo = mid;
      else hi = mid;
    }
    const std::size_t best = std::abs(px[lo] - c) <= std::abs(px[hi] - c) ? lo : hi;
    if ((rising && (c < px.front() || c > px.back())) || (!rising && (c > px.front() || c < px.back()))) continue;
    cell[k] = static_cast<int>(best);
  }
}

// Fills the frame pixel by pixel (in runs of one colour per row) with the colour a function
// gives at grid point (i, j) or, smooth, at the fractional position.
template <class Colour_Of>
void Fill_Runs(std::span<const double> x, std::span<const double> y, Colour_Of colour) {
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  std::vector<int> cx, cy;
  int x0 = 0, y0 = 0;
  Pixel_Cells(m, x, true, cx, x0);
  Pixel_Cells(m, y, false, cy, y0);
  Primitive base = Styled_Primitive(Prim_Kind::Fill_Rect);
  base.filled = true;
  for (std::size_t r = 0; r < cy.size(); ++r) {
    if (cy[r] < 0) continue;
    std::size_t c = 0;
    while (c < cx.size()) {
      if (cx[c] < 0) {
        ++c;
        continue;
      }
      const std::uint32_t col = colour(static_cast<std::size_t>(cx[c]), static_cast<std::size_t>(cy[r]));
      std::size_t e = c + 1;
      while (e < cx.size() && cx[e] >= 0 && colour(static_cast<std::size_t>(cx[e]), static_cast<std::size_t>(cy[r])) == col) ++e;
      Primitive p = base;
      p.colour = col;
      // e is one past the run, so the rectangle ends where the next begins: x0 = 10 with c = 2 and
      // e = 5 covers x from 12 to 15, one pixel row high.
      p.points = {{double(x0 + static_cast<int>(c)), double(y0 + static_cast<int>(r))},
                  {double(x0 + static_cast<int>(e)), double(y0 + static_cast<int>(r) + 1)}};
      Record_Primitive(std::move(p));
      c = e;
    }
  }
}

}  // namespace

void IPgContourStyle(int sets, int flags) {
  C().sets = std::clamp(sets, 1, 64);
  C().flags = flags;
  C().z_set = false;   // a new plot takes its z range from its data unless IPgUnitsZ follows
}
void IPgContourColour(int set, int colour) {
  if (set >= 1 && set <= 64) C().colours[static_cast<std::size_t>(set - 1)] = Rgb(colour);
}
// The ends may come in either order; a non-finite end leaves the previous range in force.
void IPgUnitsZ(double z1, double z2) {
  if (!(std::isfinite(z1) && std::isfinite(z2))) return;
  C().z_set = true;
  C().z1 = std::min(z1, z2);
  C().z2 = std::max(z1, z2);
}
// Also returns 0 to 1 after IPgContourStyle, which drops the given range. Equal ends are widened
// by 1, so callers can divide by z2 - z1.
void Z_Units(double& z1, double& z2) {
  z1 = C().z_set ? C().z1 : 0;
  z2 = C().z_set ? C().z2 : 1;
  if (z2 == z1) z2 = z1 + 1;
}
void IPgContourLevels(int levels) { C().levels = std::clamp(levels, 1, 200); }

// Treats each grid cell on its own and returns loose segments, not joined curves. The level in a
// segment is the index in the caller's levels, whatever order those came in. A cell with a
// non-finite corner is left out, which opens a gap in the lines.
std::vector<Contour_Segment> Contour_Lines(std::span<const double> x, std::span<const double> y,
                                           std::span<const double> z, std::span<const double> levels) {
  std::vector<Contour_Segment> out;
  if (!Shape_Ok(x, y, z) || levels.empty()) return out;
  const std::size_t nx = x.size(), ny = y.size();
  // levels in ascending order with their index, so that each cell visits only the levels
  // between its lowest and highest corner
  std::vector<std::pair<double, int>> sorted;
  for (std::size_t k = 0; k < levels.size(); ++k) sorted.push_back({levels[k], static_cast<int>(k)});
  std::sort(sorted.begin(), sorted.end());
  auto Z = [&](std::size_t i, std::size_t j) { return z[j * nx + i]; };
  for (std::size_t j = 0; j + 1 < ny; ++j)
    for (std::size_t i = 0; i + 1 < nx; ++i) {
      // corners counter-clockwise from the lower left
      const double v[4] = {Z(i, j), Z(i + 1, j), Z(i + 1, j + 1), Z(i, j + 1)};
      if (!(std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]))) continue;
      const double lo = std::min({v[0], v[1], v[2], v[3]}), hi = std::max({v[0], v[1], v[2], v[3]});
      if (!(hi > lo)) continue;
      const double px[4] = {x[i], x[i + 1], x[i + 1], x[i]};
      const double py[4] = {y[j], y[j], y[j + 1], y[j + 1]};
      // Index -1 sorts before any real index, so a level equal to the lowest corner is still
      // included. A level equal to the highest is not, since no corner lies above it.
      auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(lo, -1));
      for (; it != sorted.end() && it->first < hi; ++it) {
        const double L = it->first;
        int code = 0;
        // Bit k is set when corner k is strictly above the level; a corner exactly on it counts as
        // below.
        for (int k = 0; k < 4; ++k)
          if (v[k] > L) code |= 1 << k;
        if (code == 0 || code == 15) continue;
        // Linear interpolation along edge k, from corner k to the next. It is used just for edges
        // whose ends lie on different sides of the level, so the divisor is not 0. Values 2 and 6
        // at level 3 give t = 0.25.
        auto cross = [&](int k, double& cxv, double& cyv) {
          const int a = k, b = (k + 1) % 4;
          const double t = (L - v[a]) / (v[b] - v[a]);
          cxv = px[a] + t * (px[b] - px[a]);
          cyv = py[a] + t * (py[b] - py[a]);
        };
        int edges[4], ne = 0;
        // An edge is crossed when the bits of its two corners differ. Going once round the cell,
        // that happens an even number of times, so ne is 2 or 4 here.
        for (int k = 0; k < 4; ++k)
          if (((code >> k) & 1) != ((code >> ((k + 1) % 4)) & 1)) edges[ne++] = k;
        auto add = [&](int e1, int e2) {
          Contour_Segment sg{};
          cross(e1, sg.x1, sg.y1);
          cross(e2, sg.x2, sg.y2);
          sg.level = it->second;
          out.push_back(sg);
        };
        if (ne == 2) {
          add(edges[0], edges[1]);
        } else if (ne == 4) {
          // a saddle: the mean decides which corners join
          const bool centre_high = (v[0] + v[1] + v[2] + v[3]) / 4 > L;
          // When the centre is on the same side as corner 0, corners 0 and 2 join and the segments
          // cut off 1 and 3; otherwise they cut off 0 and 2. Corners 5, 1, 5, 1 at level 2 have
          // mean 3, so the low corners 1 and 3 are cut off.
          if (centre_high == static_cast<bool>(code & 1)) {
            add(0, 1);
            add(2, 3);
          } else {
            add(3, 0);
            add(1, 2);
          }
        }
      }
    }
  return out;
}

void IPgContour(std::span<const double> x, std::span<const double> y, std::span<const double> z) {
  if (!Shape_Ok(x, y, z)) return;
  Plot_Map m;
  if (!Current_Plot_Map(m)) return;
  double lo = 0, hi = 0;
  Z_Range(z, lo, hi);
  std::vector<double> levels = Even_Levels(lo, hi, C().levels);
  // Compares the whole value, because 2064 contains the bit 16 of Contour_Fine and a bit test
  // would match the fine style as well.
  const bool gross = C().flags == Contour_Gross;
  if (gross) {
    std::vector<double> every;
    // Starts at the second level: ten levels leave the 2nd, 4th, 6th, 8th and 10th.
    for (std::size_t k = 1; k < levels.size(); k += 2) every.push_back(levels[k]);
    levels = every;
  }
  const std::vector<Contour_Segment> segs = Contour_Lines(x, y, z, levels);
  // One primitive per level, so each carries a single colour. The thinned list must be the one
  // given to Contour_Lines, since s.level indexes this vector.
  std::vector<Primitive> by_level(levels.size(), Styled_Primitive(Prim_Kind::Segments));
  for (std::size_t k = 0; k < levels.size(); ++k) {
    by_level[k].filled = false;
    by_level[k].line_type = 0;
    if (gross) by_level[k].line_width = std::max(2.0, by_level[k].line_width);
    // A single level takes the middle colour, which also avoids dividing by 0.
    by_level[k].colour = Mix(C().colours[0], C().colours[1], levels.size() > 1 ? double(k) / (levels.size() - 1) : 0.5);
  }
  for (const Contour_Segment& s : segs) {
    auto& p = by_level[static_cast<std::size_t>(s.level)].points;
    p.push_back(m.Pixel(s.x1, s.y1));
    p.push_back(m.Pixel(s.x2, s.y2));
  }
  for (Primitive& p : by_level)
    if (!p.points.empty()) Record_Primitive(std::move(p));
}

void IPgConFill(std::span<const double> x, std::span<const double> y, std::span<const double> z) {
  if (!Shape_Ok(x, y, z)) return;
  double lo = 0, hi = 0;
  Z_Range(z, lo, hi);
  const int n = std::max(1, C().levels);
  const std::uint32_t a = C().colours[0], b = C().colours[1];
  const std::size_t nx = x.size();
  const bool smooth = C().flags == Contour_Gross;
  const double span = hi > lo ? hi - lo : 1;
  Fill_Runs(x, y, [&](std::size_t i, std::size_t j) {
    const double v = z[j * nx + i];
    double t = (v - lo) / span;
    // n levels bound n + 1 bands. With n = 10, t = 0.5 gives floor(5.5) / 10 = 0.5 and t = 1 gives
    // 10 / 10. The small offset puts a value on a level into the band below and keeps t = 1 in the
    // last band; at t = 0 it gives -0.1, which Mix clamps to 0.
    if (!smooth) t = std::floor(std::clamp(t, 0.0, 1.0) * (n + 1) - 1e-12) / std::max(1, n);
    return Mix(a, b, t);
  });
}

void IPgConFill2(std::span<const double> x, std::span<const double> y, std::span<const double> z,
                 std::span<const double> levels) {
  if (!Shape_Ok(x, y, z) || levels.empty()) return;
  const std::size_t nx = x.size();
  Fill_Runs(x, y, [&](std::size_t i, std::size_t j) {
    const double v = z[j * nx + i];
    // Finds the first level not below v, so levels must ascend. With levels 1, 2, 5 the value 2
    // falls in band 1, while 7 gives 3 and is capped to band 2.
    std::size_t band = static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), v) - levels.begin());
    band = std::min(band, levels.size() - 1);
    return C().colours[std::min<std::size_t>(band, 63)];
  });
}

void IPgConKey(std::span<const std::string> labels) {
  Plot_Map m;
  if (!Current_Plot_Map(m) || labels.empty()) return;
  double w = 0, h = 0;
  Char_Cell_Pixels(w, h);
  const double left = std::max(m.left, m.right) + 1.5 * w;
  const double top = std::min(m.top, m.bottom), bottom = std::max(m.top, m.bottom);
  const double step = (bottom - top) / static_cast<double>(labels.size());
  const std::uint32_t text_colour = Styled_Primitive(Prim_Kind::Text).colour;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Boxes stack upwards from the bottom edge, so the first label, the lowest band, is at the
    // bottom. A frame from 100 to 400 with three labels gives the first box 301 to 399, after the
    // one pixel inset at each end.
    const double y1 = bottom - step * static_cast<double>(i), y0 = y1 - step;
    Primitive box = Styled_Primitive(Prim_Kind::Fill_Rect);
    box.filled = true;
    box.colour = C().colours[std::min<std::size_t>(i, 63)];
    box.points = {{left, y0 + 1}, {left + 2 * w, y1 - 1}};
    Record_Primitive(std::move(box));
    Primitive t = Styled_Primitive(Prim_Kind::Text);
    t.colour = text_colour;
    t.points = {{left + 2.6 * w, (y0 + y1) / 2 + 0.4 * h}};
    t.text = labels[i];
    t.justify = Justify_Left;
    t.angle = 0;
    Record_Primitive(std::move(t));
  }
}

}  // namespace kit
