#include "platform/kit/view3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "platform/kit/contour.h"
#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"

namespace kit {

namespace {

struct View_State {
  double rotation = 0, elevation = 22;
  std::uint32_t grey[3] = {0x808080, 0xA0A0A0, 0xC0C0C0};
  double x_angle = 0, y_angle = 0;
  bool whole[3] = {false, false, false};   // an axis of counted things: whole numbers only
  int style = 5;
  std::uint32_t lattice = 0, zmin_colour = 0x0000FF, zmax_colour = 0xFF0000;
};
// The glyph box of a text as the raster font draws it: its centre, half its length along the
// baseline and half its height, and the turn of its baseline (cos, sin; y grows downwards).
struct Text_Box {
  Point2 c;
  double hw = 0, hh = 0, ca = 1, sa = 0;
  // half its extent along the unit direction (x, y) of the screen
  double Reach(double x, double y) const { return hw * std::abs(x * ca - y * sa) + hh * std::abs(x * sa + y * ca); }
};
// Two boxes closer than margin: no axis of either separates them (the separating axis test).
bool Overlap(const Text_Box& a, const Text_Box& b, double margin) {
  for (const Text_Box* t : {&a, &b}) {
    const double axes[2][2] = {{t->ca, -t->sa}, {t->sa, t->ca}};
    for (const auto& ax : axes) {
      const double d = std::abs((b.c.x - a.c.x) * ax[0] + (b.c.y - a.c.y) * ax[1]);
      if (d >= a.Reach(ax[0], ax[1]) + b.Reach(ax[0], ax[1]) + margin) return false;
    }
  }
  return true;
}
// The numbers IPg3DAxes drew last, for the captions to keep clear of: each floor axis's
// boxes, the outward direction from its edge and how far they reach along it, and the
// vertical axis's boxes; with the view they were drawn for.
constexpr int kView_Key = 14;
struct Drawn_Numbers {
  bool valid = false;
  double key[kView_Key] = {};
  std::vector<Text_Box> floor[2], vertical;
  Point2 out[2] = {{0, 1}, {0, 1}};
  double reach[2] = {0, 0};
};
Drawn_Numbers& Numbers() {
  static Drawn_Numbers d;
  return d;
}
View_State& V() {
  static View_State v;
  return v;
}
std::uint32_t Rgb(int c) {
  return (std::uint32_t(c & 0xFF) << 16) | (std::uint32_t((c >> 8) & 0xFF) << 8) | std::uint32_t((c >> 16) & 0xFF);
}
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  auto ch = [&](int s) { return std::uint32_t(std::lround(((a >> s) & 255) * (1 - t) + ((b >> s) & 255) * t)) << s; };
  return ch(16) | ch(8) | ch(0);
}
std::uint32_t Shade(std::uint32_t c, double f) {
  f = std::clamp(f, 0.0, 1.0);
  auto ch = [&](int s) { return std::uint32_t(std::lround(((c >> s) & 255) * f)) << s; };
  return ch(16) | ch(8) | ch(0);
}

// Normalised box coordinates in [-1, 1] (z in [0, 1] scaled to half height) and the view.
struct Frame {
  Plot_Map m;
  double z1 = 0, z2 = 1;
  double cr = 1, sr = 0, ce = 1, se = 0;
  double scale = 1, ox = 0, oy = 0;
};
bool Current_Frame(Frame& f) {
  if (!Current_Plot_Map(f.m)) return false;
  Z_Units(f.z1, f.z2);
  // rotation 0 looks at the box from a corner, so that both horizontal axes show
  const double r = (V().rotation + 45) * M_PI / 180, e = V().elevation * M_PI / 180;
  f.cr = std::cos(r);
  f.sr = std::sin(r);
  f.ce = std::cos(e);
  f.se = std::sin(e);
  // fit the eight corners into the frame
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (int i = 0; i < 8; ++i) {
    const double u = (i & 1) ? 1 : -1, v = (i & 2) ? 1 : -1, w = (i & 4) ? 1 : -1;
    const double X = u * f.cr - v * f.sr;
    const double Y = w * 0.7 * f.ce + (u * f.sr + v * f.cr) * f.se;
    xmin = std::min(xmin, X);
    xmax = std::max(xmax, X);
    ymin = std::min(ymin, Y);
    ymax = std::max(ymax, Y);
  }
  const double W = std::abs(f.m.right - f.m.left), H = std::abs(f.m.bottom - f.m.top);
  f.scale = std::min(W / std::max(xmax - xmin, 1e-9), H / std::max(ymax - ymin, 1e-9));
  f.ox = (f.m.left + f.m.right) / 2 - f.scale * (xmin + xmax) / 2;
  f.oy = (f.m.top + f.m.bottom) / 2 + f.scale * (ymin + ymax) / 2;
  return true;
}
double Norm(double v, double a, double b) { return b != a ? 2 * (v - a) / (b - a) - 1 : 0; }
Point2 Project(const Frame& f, double u, double v, double w, double* depth) {
  const double X = u * f.cr - v * f.sr;
  const double Y = w * 0.7 * f.ce + (u * f.sr + v * f.cr) * f.se;
  if (depth) *depth = u * f.sr + v * f.cr;   // larger: farther from the viewer
  return {f.ox + f.scale * X, f.oy - f.scale * Y};
}
Point2 Project_Units(const Frame& f, double x, double y, double z, double* depth) {
  return Project(f, Norm(x, f.m.u1, f.m.u2), Norm(y, f.m.v1, f.m.v2), Norm(z, f.z1, f.z2), depth);
}

void Text(Point2 at, const std::string& s, int justify, double angle) {
  Primitive t = Styled_Primitive(Prim_Kind::Text);
  t.filled = true;
  t.points = {at};
  t.text = s;
  t.justify = justify;
  t.angle = angle;
  Record_Primitive(std::move(t));
}

}  // namespace

void IPgRotate(double degrees) { V().rotation = std::isfinite(degrees) ? degrees : 0; }
void IPgElevation(double degrees) { V().elevation = std::isfinite(degrees) ? std::clamp(degrees, -89.0, 89.0) : 22; }
void IPgGreyShades(int a, int b, int c) {
  V().grey[0] = Rgb(a);
  V().grey[1] = Rgb(b);
  V().grey[2] = Rgb(c);
}
void IPg3DScaleAngles(double x_angle, double y_angle) {
  V().x_angle = x_angle;
  V().y_angle = y_angle;
}
void IPgSurfStyle(int style, int lattice, int lo, int hi) {
  V().style = style;
  V().lattice = Rgb(lattice);
  V().zmin_colour = Rgb(lo);
  V().zmax_colour = Rgb(hi);
}
void View3D_Reset() {
  V() = View_State{};
  Numbers() = Drawn_Numbers{};
}

bool Project3D(double x, double y, double z, Point2& p, double* depth) {
  Frame f;
  if (!Current_Frame(f)) return false;
  p = Project_Units(f, x, y, z, depth);
  return true;
}

void IPg3DWholeNumbers(int axis, bool on) {
  if (axis >= 1 && axis <= 3) V().whole[axis - 1] = on;
}

namespace {
// The vertical edge that carries the numbers of the vertical axis stands at the right of the
// box as seen (else at its left): the numbers and the caption go outside, on that side.
bool Vertical_Edge_At_Right(const Frame& f) {
  const double su = f.sr >= 0 ? 1 : -1, sv = f.cr >= 0 ? 1 : -1;
  return Project(f, su, -sv, 0, nullptr).x >= Project(f, 0, 0, 0, nullptr).x;
}
// The ticks of an axis from a to b; on an axis of whole numbers none falls between two.
std::vector<Pg_Tick> Axis_Ticks(double a, double b, int which) {
  std::vector<Pg_Tick> ticks = Pg_Ticks(a, b, Scale_Linear);
  if (!V().whole[which]) return ticks;
  const double step = ticks.size() >= 2 ? ticks[1].value - ticks[0].value : 0;
  if (step >= 1) return ticks;   // nice steps of 1, 2, 5 ... fall on whole numbers
  ticks.clear();
  for (double v = std::ceil(std::min(a, b) - 1e-9); v <= std::max(a, b) + 1e-9 && ticks.size() < 1000; v += 1)
    ticks.push_back({v, true});
  return ticks;
}
// The numbers of a floor axis stand turned by angle (degrees) at the points of their ticks:
// where neighbours would run into each other, every k-th tick only is numbered (k of 2, 5,
// 10, 20, ...: round values), the least k that keeps them half a character apart.
template <class At>
std::size_t Numbers_Stride(const std::vector<Pg_Tick>& ticks, double step, double angle, At at, double cw, double ch) {
  if (ticks.size() < 2 || !(step > 0)) return 1;
  const Point2 p0 = at(ticks[0].value), p1 = at(ticks[1].value);
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, gap = std::hypot(dx, dy);
  if (!(gap > 0)) return 1;
  std::size_t widest = 1;
  for (const Pg_Tick& t : ticks) widest = std::max(widest, Pg_Number(t.value, step).size());
  // the box of a number: its baseline along (cos, -sin) on the screen (y down), its height
  // across; a copy moved along the axis clears it after its width over the baseline's share
  // of the axis, or its height over the share across
  const double r = angle * M_PI / 180, ex = dx / gap, ey = dy / gap;
  const double along = std::abs(ex * std::cos(r) - ey * std::sin(r)), across = std::abs(ex * std::sin(r) + ey * std::cos(r));
  const double w = static_cast<double>(widest) * cw, need_along = along > 1e-9 ? w / along : 1e300,
               need_across = across > 1e-9 ? ch / across : 1e300;
  const double need = std::min(need_along, need_across) + 0.5 * cw;
  for (std::size_t k : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000})
    if (gap * static_cast<double>(k) >= need) return k;
  return 1000;
}

// The point of a value on the near edge of the floor that carries axis which (0: x, 1: y).
Point2 Floor_Edge_Point(const Frame& f, int which, double value) {
  const double su = f.sr >= 0 ? 1 : -1, sv = f.cr >= 0 ? 1 : -1;
  if (which == 0) return Project(f, Norm(value, f.m.u1, f.m.u2), -sv, -1, nullptr);
  return Project(f, -su, Norm(value, f.m.v1, f.m.v2), -1, nullptr);
}
// The unit direction on the screen across that edge, away from the floor (downwards where
// the floor is seen edge-on or the edge end-on).
Point2 Floor_Outward(const Frame& f, int which) {
  const double a = which == 0 ? f.m.u1 : f.m.v1, b = which == 0 ? f.m.u2 : f.m.v2;
  const Point2 p0 = Floor_Edge_Point(f, which, a), p1 = Floor_Edge_Point(f, which, b);
  const double dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::hypot(dx, dy);
  if (!(len > 1e-6)) return {0, 1};
  Point2 n{-dy / len, dx / len};
  const Point2 c = Project(f, 0, 0, -1, nullptr), mid{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
  const double side = (mid.x - c.x) * n.x + (mid.y - c.y) * n.y;
  if (std::abs(side) < 1 ? n.y < 0 : side < 0) n = {-n.x, -n.y};
  return n;
}
// What the numbers' layout depends on: the frame, the units and the view.
void View_Key(const Frame& f, double key[kView_Key]) {
  const double k[kView_Key] = {f.m.left, f.m.top, f.m.right, f.m.bottom, f.m.u1, f.m.u2, f.m.v1,
                               f.m.v2, f.z1, f.z2, f.cr, f.sr, f.ce, f.se};
  std::copy(k, k + kView_Key, key);
}

}  // namespace

void IPg3DAxes(std::string_view options) {
  Frame f;
  if (!Current_Frame(f)) return;
  // the three back walls: the floor and the two walls farthest from the viewer
  const double su = f.sr >= 0 ? 1 : -1, sv = f.cr >= 0 ? 1 : -1;   // the far side along u and v
  auto wall = [&](std::vector<std::array<double, 3>> c, std::uint32_t colour) {
    Primitive p = Styled_Primitive(Prim_Kind::Polygon);
    p.filled = true;
    p.exclusive_or = false;
    p.colour = colour;
    for (auto& q : c) p.points.push_back(Project(f, q[0], q[1], q[2], nullptr));
    Record_Primitive(std::move(p));
  };
  wall({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}}, V().grey[2]);
  wall({{su, -1, -1}, {su, 1, -1}, {su, 1, 1}, {su, -1, 1}}, V().grey[1]);
  wall({{-1, sv, -1}, {1, sv, -1}, {1, sv, 1}, {-1, sv, 1}}, V().grey[0]);
  Primitive e = Styled_Primitive(Prim_Kind::Segments);
  e.filled = false;
  e.line_type = 0;
  auto edge = [&](double u1, double v1, double w1, double u2, double v2, double w2) {
    e.points.push_back(Project(f, u1, v1, w1, nullptr));
    e.points.push_back(Project(f, u2, v2, w2, nullptr));
  };
  edge(-1, -sv, -1, 1, -sv, -1);   // the near x edge of the floor
  edge(-su, -1, -1, -su, 1, -1);   // the near y edge of the floor
  edge(su, sv, -1, su, sv, 1);     // the vertical back corner
  Record_Primitive(e);
  Drawn_Numbers& drawn = Numbers();
  drawn = Drawn_Numbers{};
  bool numbers = false;
  for (char c : options) numbers = numbers || c == 'N' || c == 'n';
  if (!numbers) return;
  drawn.valid = true;
  View_Key(f, drawn.key);
  double cw = 0, ch = 0;
  Char_Cell_Pixels(cw, ch);
  const double s = Raster_Text_Scale(cw, ch), gap = 0.5 * ch, margin = 0.5 * cw;
  auto box = [&](const std::string& text, double angle) {
    Text_Box b;
    b.hw = static_cast<double>(text.size()) * 3 * s;
    b.hh = 3.5 * s;
    b.ca = std::cos(angle * M_PI / 180);
    b.sa = std::sin(angle * M_PI / 180);
    return b;
  };
  // the floor axes: each number below its tick, its box a gap away from the near edge of the
  // floor however it is turned; an axis seen end-on has none. Where two numbers of the two
  // axes would meet (at the corner they share) the axis with more numbers leaves its one out.
  std::vector<std::string> texts[2];
  for (int which = 0; which < 2; ++which) {
    const double a = which == 0 ? f.m.u1 : f.m.v1, b = which == 0 ? f.m.u2 : f.m.v2;
    const double angle = which == 0 ? V().x_angle : V().y_angle;
    const std::vector<Pg_Tick> ticks = Axis_Ticks(a, b, which);
    const double step = ticks.size() >= 2 ? ticks[1].value - ticks[0].value : 0;
    auto at = [&](double value) { return Floor_Edge_Point(f, which, value); };
    const Point2 n = Floor_Outward(f, which);
    drawn.out[which] = n;
    const Point2 p0 = at(a), p1 = at(b);
    if (std::hypot(p1.x - p0.x, p1.y - p0.y) < 2 * ch) continue;
    const std::size_t every = Numbers_Stride(ticks, step, angle, at, cw, ch);
    for (const Pg_Tick& t : ticks) {
      if (every > 1 && std::llround(t.value / step) % static_cast<long long>(every) != 0) continue;
      texts[which].push_back(Pg_Number(t.value, step));
      Text_Box bx = box(texts[which].back(), angle);
      const Point2 e = at(t.value);
      const double d = gap + bx.Reach(n.x, n.y);
      bx.c = {e.x + n.x * d, e.y + n.y * d};
      drawn.floor[which].push_back(bx);
    }
  }
  std::vector<bool> keep[2] = {std::vector<bool>(texts[0].size(), true), std::vector<bool>(texts[1].size(), true)};
  const int fewer = texts[1].size() < texts[0].size() ? 1 : 0;
  for (std::size_t i = 0; i < texts[0].size(); ++i)
    for (std::size_t j = 0; j < texts[1].size(); ++j)
      if (keep[0][i] && keep[1][j] && Overlap(drawn.floor[0][i], drawn.floor[1][j], margin))
        (fewer == 1 ? keep[0][i] : keep[1][j]) = false;
  for (int which = 0; which < 2; ++which) {
    std::vector<Text_Box> kept;
    const Point2 n = drawn.out[which];
    for (std::size_t i = 0; i < texts[which].size(); ++i) {
      if (!keep[which][i]) continue;
      const Text_Box& bx = drawn.floor[which][i];
      kept.push_back(bx);
      // how far out from the edge the numbers reach
      const Point2 e = Floor_Edge_Point(f, which, which == 0 ? f.m.u1 : f.m.v1);
      drawn.reach[which] = std::max(drawn.reach[which], (bx.c.x - e.x) * n.x + (bx.c.y - e.y) * n.y + bx.Reach(n.x, n.y));
      // the anchor: the middle of the baseline, half the glyphs' height below the centre
      Text({bx.c.x + 3.5 * s * bx.sa, bx.c.y + 3.5 * s * bx.ca}, texts[which][i], Justify_Centre,
           which == 0 ? V().x_angle : V().y_angle);
    }
    drawn.floor[which] = std::move(kept);
  }
  // the vertical axis's numbers outside the box, beside its edge; its lowest leaves room for
  // a floor axis's number that stands there
  const std::vector<Pg_Tick> ticks = Axis_Ticks(f.z1, f.z2, 2);
  const double step = ticks.size() >= 2 ? ticks[1].value - ticks[0].value : 0;
  const bool right = Vertical_Edge_At_Right(f);
  auto up = [&](double value) { return Project(f, su, -sv, Norm(value, f.z1, f.z2), nullptr); };
  const std::size_t every = Numbers_Stride(ticks, step, 0, up, cw, ch);
  for (const Pg_Tick& t : ticks) {
    if (every > 1 && std::llround(t.value / step) % static_cast<long long>(every) != 0) continue;
    const Point2 p = up(t.value);
    const std::string text = Pg_Number(t.value, step);
    const Point2 anchor{p.x + (right ? 0.5 : -0.5) * cw, p.y + 0.3 * ch};
    Text_Box bx = box(text, 0);
    bx.c = {anchor.x + (right ? bx.hw : -bx.hw), anchor.y - bx.hh};
    bool clear = true;
    for (const auto& axis : drawn.floor)
      for (const Text_Box& o : axis) clear = clear && !Overlap(bx, o, margin);
    if (!clear) continue;
    drawn.vertical.push_back(bx);
    Text(anchor, text, right ? Justify_Left : Justify_Right, 0);
  }
}

void IPg3DLabels(std::string_view xc, std::string_view yc, std::string_view zc) {
  Frame f;
  if (!Current_Frame(f)) return;
  double cw = 0, ch = 0;
  Char_Cell_Pixels(cw, ch);
  const double s = Raster_Text_Scale(cw, ch), margin = 0.5 * cw;
  int width = 0, height = 0;
  Target_Size(Selected_Target_Kind(), Selected_Target_Id(), width, height);
  // the numbers IPg3DAxes drew for this view, if it drew them
  double key[kView_Key];
  View_Key(f, key);
  const Drawn_Numbers& drawn = Numbers();
  const bool have = drawn.valid && std::equal(key, key + kView_Key, drawn.key);
  const double su = f.sr >= 0 ? 1 : -1, sv = f.cr >= 0 ? 1 : -1;
  std::vector<Text_Box> taken;   // every number's box and the captions placed so far
  if (have) {
    for (const auto& axis : drawn.floor) taken.insert(taken.end(), axis.begin(), axis.end());
    taken.insert(taken.end(), drawn.vertical.begin(), drawn.vertical.end());
  }
  auto free = [&](const Text_Box& b) {
    for (const Text_Box& o : taken)
      if (Overlap(b, o, margin)) return false;
    return true;
  };
  // a box kept whole inside the picture
  auto inside = [&](Text_Box& b) {
    const double rx = b.Reach(1, 0) + 1, ry = b.Reach(0, 1) + 1;
    if (width > 2 * rx) b.c.x = std::clamp(b.c.x, rx, width - rx);
    if (height > 2 * ry) b.c.y = std::clamp(b.c.y, ry, height - ry);
  };
  // The first place for a caption's box from home, moved along (both ways if both) and then
  // farther out, that is inside the picture and clear of the numbers and the captions
  // placed before it; home if there is none.
  auto place = [&](Text_Box bx, Point2 home, Point2 along, Point2 out, bool both) {
    Text_Box best = bx;
    best.c = home;
    inside(best);
    bool found = false;
    for (int o = 0; o <= 8 && !found; ++o)
      for (int k = 0; k <= 80 && !found; ++k) {
        const double a_k = (both ? ((k + 1) / 2) * (k % 2 ? 1 : -1) : k) * 0.5 * ch, o_k = o * 0.5 * ch;
        Text_Box t = bx;
        t.c = {home.x + along.x * a_k + out.x * o_k, home.y + along.y * a_k + out.y * o_k};
        inside(t);
        if (free(t)) {
          best = t;
          found = true;
        }
      }
    taken.push_back(best);
    return best;
  };
  // A floor axis's caption beyond its numbers, out from the middle of its edge; where that
  // meets another axis's number or caption it moves along the edge, away from the corner
  // the two axes share.
  auto floor_caption = [&](std::string_view text, int which) {
    const double a = which == 0 ? f.m.u1 : f.m.v1, b = which == 0 ? f.m.u2 : f.m.v2;
    const Point2 n = have ? drawn.out[which] : Floor_Outward(f, which);
    const double reach = have ? drawn.reach[which] : 2 * ch;
    Text_Box bx;
    bx.hw = static_cast<double>(text.size()) * 3 * s;
    bx.hh = 3.5 * s;
    // the far end of the edge from the shared corner (u = -su on the x edge, v = -sv on y)
    const double corner = which == 0 ? (-su < 0 ? a : b) : (-sv < 0 ? a : b), far = corner == a ? b : a;
    const Point2 c0 = Floor_Edge_Point(f, which, corner), c1 = Floor_Edge_Point(f, which, far);
    const double len = std::hypot(c1.x - c0.x, c1.y - c0.y);
    if (len < 2 * ch) return;   // an axis seen end-on: no numbers, no caption
    const Point2 along{(c1.x - c0.x) / len, (c1.y - c0.y) / len};
    // the caption of an edge steeper than its diagonal reads upwards beside it
    const bool steep = std::abs(along.y) > std::abs(along.x);
    if (steep) {
      bx.ca = 0;
      bx.sa = 1;
    }
    const Point2 mid = Floor_Edge_Point(f, which, (a + b) / 2);
    const double d = reach + 0.6 * ch + bx.Reach(n.x, n.y);
    const Point2 home{mid.x + n.x * d, mid.y + n.y * d};
    const Text_Box best = place(bx, home, along, n, false);
    Text({best.c.x + 3.5 * s * best.sa, best.c.y + 3.5 * s * best.ca}, std::string(text), Justify_Centre, steep ? 90 : 0);
  };
  if (!xc.empty()) floor_caption(xc, 0);
  if (!yc.empty()) floor_caption(yc, 1);
  if (!zc.empty()) {
    // upright beside the vertical edge, beyond its widest number
    const Point2 p = Project(f, su, -sv, 0, nullptr);
    const bool right = Vertical_Edge_At_Right(f);
    double reach = 0;
    if (have)
      for (const Text_Box& o : drawn.vertical) reach = std::max(reach, std::abs(o.c.x - p.x) + o.hw);
    else
      reach = 6.5 * cw;
    Text_Box bx;
    bx.hw = static_cast<double>(zc.size()) * 3 * s;
    bx.hh = 3.5 * s;
    bx.ca = 0;
    bx.sa = 1;
    const double away = reach + 0.6 * ch + bx.hh;
    bx = place(bx, {p.x + (right ? away : -away), p.y}, {0, 1}, {right ? 1.0 : -1.0, 0}, true);
    Text({bx.c.x + 3.5 * s, bx.c.y}, std::string(zc), Justify_Centre, 90);
  }
}

void IPg3DCurve(int set, std::span<const double> x, std::span<const double> y, std::span<const double> z) {
  Frame f;
  if (!Current_Frame(f)) return;
  (void)set;
  Primitive p = Styled_Primitive(Prim_Kind::Polyline);
  p.filled = false;
  const std::size_t n = std::min({x.size(), y.size(), z.size()});
  for (std::size_t i = 0; i < n; ++i) {
    if (!(std::isfinite(x[i]) && std::isfinite(y[i]) && std::isfinite(z[i]))) continue;
    const double w = std::clamp(Norm(z[i], f.z1, f.z2), -1.0, 1.0);
    p.points.push_back(Project(f, Norm(x[i], f.m.u1, f.m.u2), Norm(y[i], f.m.v1, f.m.v2), w, nullptr));
  }
  if (p.points.size() >= 2) Record_Primitive(std::move(p));
}

void IPgSurf3Data(std::span<const double> z, int nx, int ny) {
  Frame f;
  if (!Current_Frame(f) || nx < 2 || ny < 2 || z.size() < static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny))
    return;
  const int sx = std::max(1, (nx + 159) / 160), sy = std::max(1, (ny + 159) / 160);
  std::vector<int> ix, iy;
  for (int i = 0; i < nx; i += sx) ix.push_back(i);
  if (ix.back() != nx - 1) ix.push_back(nx - 1);
  for (int j = 0; j < ny; j += sy) iy.push_back(j);
  if (iy.back() != ny - 1) iy.push_back(ny - 1);
  auto Z = [&](int i, int j) { return z[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(i)]; };
  struct Quad {
    double depth;
    Point2 p[4];
    double t, light, steep;
  };
  std::vector<Quad> quads;
  quads.reserve(ix.size() * iy.size());
  const double lx = 0.3, ly = -0.5, lz = 0.8;   // light from above and in front
  const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (std::size_t b = 0; b + 1 < iy.size(); ++b)
    for (std::size_t a = 0; a + 1 < ix.size(); ++a) {
      const int i0 = ix[a], i1 = ix[a + 1], j0 = iy[b], j1 = iy[b + 1];
      const double u0 = -1 + 2.0 * i0 / (nx - 1), u1 = -1 + 2.0 * i1 / (nx - 1);
      const double v0 = -1 + 2.0 * j0 / (ny - 1), v1 = -1 + 2.0 * j1 / (ny - 1);
      const double w[4] = {Norm(Z(i0, j0), f.z1, f.z2), Norm(Z(i1, j0), f.z1, f.z2), Norm(Z(i1, j1), f.z1, f.z2),
                           Norm(Z(i0, j1), f.z1, f.z2)};
      Quad q{};
      double d = 0;
      const double us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
      for (int k = 0; k < 4; ++k) {
        double dk = 0;
        q.p[k] = Project(f, us[k], vs[k], std::clamp(w[k], -1.0, 1.0), &dk);
        d += dk;
      }
      q.depth = d / 4;
      q.t = ((w[0] + w[1] + w[2] + w[3]) / 4 + 1) / 2;
      // the normal of the cell from its two diagonals
      const double ax = us[2] - us[0], ay = vs[2] - vs[0], az = (w[2] - w[0]) * 0.7;
      const double bx = us[3] - us[1], by = vs[3] - vs[1], bz = (w[3] - w[1]) * 0.7;
      double nxv = ay * bz - az * by, nyv = az * bx - ax * bz, nzv = ax * by - ay * bx;
      const double nn = std::sqrt(nxv * nxv + nyv * nyv + nzv * nzv);
      if (nn > 0) {
        nxv /= nn;
        nyv /= nn;
        nzv /= nn;
      }
      if (nzv < 0) {
        nxv = -nxv;
        nyv = -nyv;
        nzv = -nzv;
      }
      q.light = 0.35 + 0.65 * std::max(0.0, (nxv * lx + nyv * ly + nzv * lz) / ln);
      q.steep = 1 - nzv;
      quads.push_back(q);
    }
  // far parts first
  std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.depth > b.depth; });
  const View_State& s = V();
  for (const Quad& q : quads) {
    std::uint32_t c = 0;
    switch (s.style) {
      case 17: c = Shade(s.zmin_colour, q.light); break;
      case 33: c = Mix(s.zmin_colour, s.zmax_colour, q.t); break;
      case 513: c = Mix(s.zmin_colour, s.zmax_colour, q.t); break;
      case 2065: c = Shade(Mix(s.zmin_colour, s.zmax_colour, q.t), q.light); break;
      default: c = Shade(Mix(s.zmin_colour, s.zmax_colour, q.t), q.light); break;
    }
    Primitive p = Styled_Primitive(Prim_Kind::Polygon);
    p.filled = true;
    p.colour = c;
    p.points.assign(q.p, q.p + 4);
    const bool lattice = s.style == 17 || s.style == 33 || s.style == 2065 || (s.style == 513 && q.steep > 0.5);
    Record_Primitive(p);
    if (lattice) {
      p.filled = false;
      p.colour = s.lattice;
      p.line_width = 1;
      Record_Primitive(std::move(p));
    }
  }
}

}  // namespace kit
