// The kit's own rasteriser of display lists, and the PNG (zlib) and JPEG (libjpeg) writers.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <jpeglib.h>
}

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {

namespace {

// A 5 x 7 font for the characters 32..126: seven rows per glyph, bit 4 the leftmost column.
const unsigned char kFont[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A},
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03},
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08},
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x08}, {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00},
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08},
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00},
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04},
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11},
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E},
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E},
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F},
    {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}, {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}, {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E},
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}, {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01},
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E},
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}, {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}, {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02},
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08},
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00},
};

// Draws pixels into an image it refers to but does not own. Each primitive is bracketed by Begin
// and End. Ordinary drawing writes at once in Plot, while exclusive-or drawing only collects
// pixels in Plot and applies them in End, so a pixel hit several times by one primitive is still
// inverted once.
class Canvas {
 public:
  explicit Canvas(Image& img) : img_(img) {}

  void Begin(const Primitive& p) {
    colour_ = p.colour;
    xor_ = p.exclusive_or;
    // Only the list is emptied here. The mask needs no clearing, because End has already set the
    // marks of the previous primitive back to zero.
    touched_.clear();
    // the mask of touched pixels is needed only by exclusive-or drawing
    if (xor_ && mask_.empty()) mask_.assign(std::size_t(img_.width) * img_.height, 0);
  }
  // Applies the collected exclusive-or pixels. With colour 0xFFFFFF a byte 0x20 becomes 0xDF, and
  // drawing the same primitive again brings back 0x20. The marks are reset pixel by pixel, so the
  // cost follows the pixels touched and not the size of the picture.
  void End() {
    if (!xor_) return;
    std::uint8_t r = (colour_ >> 16) & 0xFF, g = (colour_ >> 8) & 0xFF, b = colour_ & 0xFF;
    for (std::size_t i : touched_) {
      std::uint8_t* px = &img_.rgb[i * 3];
      px[0] ^= r;
      px[1] ^= g;
      px[2] ^= b;
      mask_[i] = 0;
    }
  }
  // Clips to the picture, so the drawing routines may pass coordinates that lie outside it.
  void Plot(int x, int y) {
    if (x < 0 || y < 0 || x >= img_.width || y >= img_.height) return;
    std::size_t i = std::size_t(y) * img_.width + x;
    if (xor_) {
      if (!mask_[i]) {
        mask_[i] = 1;
        touched_.push_back(i);
      }
      return;
    }
    std::uint8_t* px = &img_.rgb[i * 3];
    px[0] = (colour_ >> 16) & 0xFF;
    px[1] = (colour_ >> 8) & 0xFF;
    px[2] = colour_ & 0xFF;
  }
  // Both ends are inclusive, and x1 below x0 draws nothing. The ends are clipped before the loop,
  // so a span reaching far outside the picture costs no more than one row.
  void Span(int y, int x0, int x1) {
    if (y < 0 || y >= img_.height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, img_.width - 1);
    for (int x = x0; x <= x1; ++x) Plot(x, y);
  }
  int Width() const { return img_.width; }
  int Height() const { return img_.height; }

 private:
  Image& img_;
  // One byte per pixel, allocated at the first exclusive-or primitive and all zero between
  // primitives. Its size is fixed then, so the image must not change its dimensions while the
  // canvas is in use.
  std::vector<std::uint8_t> mask_;
  // Indices of the pixels marked in mask_, each listed once. End walks this list.
  std::vector<std::size_t> touched_;
  std::uint32_t colour_ = 0;
  bool xor_ = false;
};

// Besides NaN and infinity this refuses coordinates of 1e7 and more, so the later conversions to
// int stay in range.
bool Finite(const Point2& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) < 1e7 && std::abs(p.y) < 1e7;
}

// Even-odd fill of a polygon, sampled at pixel centres.
void Fill_Polygon(Canvas& c, const std::vector<Point2>& pts) {
  if (pts.size() < 3) return;
  // A single bad point drops the whole polygon, since its neighbours' edges would have no meaning.
  for (auto& p : pts)
    if (!Finite(p)) return;
  double ymin = pts[0].y, ymax = pts[0].y;
  for (auto& p : pts) {
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  // Only rows inside the picture are scanned, however tall the polygon is.
  int y0 = std::max(0, static_cast<int>(std::floor(ymin)));
  int y1 = std::min(c.Height() - 1, static_cast<int>(std::ceil(ymax)));
  std::vector<double> xs;
  for (int y = y0; y <= y1; ++y) {
    double sy = y + 0.5;
    xs.clear();
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const Point2& a = pts[i];
      const Point2& b = pts[(i + 1) % pts.size()];
      // Each edge includes its upper end and excludes its lower one. A vertex lying exactly on the
      // sample line is therefore not counted twice where an outline passes through it, and the
      // crossings stay even in number. A horizontal edge never passes the test, which also keeps
      // b.y - a.y from being zero in the division.
      if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
        xs.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings are taken in pairs: inside from the first to the second, outside from there
    // to the third, and so on.
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // A pixel is filled when its centre lies between the crossings. Crossings at 2.0 and 5.0
      // give xa = 2 and xb = 4, which are the centres 2.5, 3.5 and 4.5. A very narrow gap may hold
      // no centre, and then xb is less than xa.
      int xa = static_cast<int>(std::ceil(xs[k] - 0.5));
      int xb = static_cast<int>(std::floor(xs[k + 1] - 0.5));
      if (xb >= xa) c.Span(y, xa, xb);
    }
  }
}

// Tells whether the pixel numbered step of a line is drawn. For type 3 the pattern repeats every
// 14 pixels: 0 to 5 on, 6 to 8 off, 9 on, 10 to 13 off. Types not listed are solid.
bool Dash_On(int type, int step) {
  switch (type) {
    case 1: return (step % 4) < 2;          // dotted
    case 2: return (step % 10) < 6;         // dashed
    case 3: return (step % 14) < 6 || (step % 14) == 9;   // dash-dot
    case 4: return (step % 18) < 6 || (step % 18) == 9 || (step % 18) == 13;   // dash-dot-dot
    default: return true;
  }
}

// Bresenham's line with both end pixels included. The dash counter belongs to the caller, so a
// pattern can run on from one segment to the next.
void Thin_Line(Canvas& c, Point2 a, Point2 b, int type, int& step) {
  int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
  int x1 = static_cast<int>(std::floor(b.x)), y1 = static_cast<int>(std::floor(b.y));
  // dy is kept negative, so that err can hold the sum of both distances and one loop serves all
  // directions.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // The bound limits the work for lines reaching far outside the picture: at most 40000 pixels are
  // walked.
  for (int guard = 0; guard < 40000; ++guard) {
    // The counter advances for gaps as well as for drawn pixels. A line of no length still visits
    // its one pixel.
    if (Dash_On(type, step++)) c.Plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    // Taken once before both tests, because the first may change err. From (0,0) to (4,2) err
    // starts at 2 and the walk visits (0,0), (1,1), (2,1), (3,2) and (4,2).
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Draws thin segments with Thin_Line and wider ones as filled quads. The line type has an effect
// only up to a width of 1.5; wider lines are solid.
void Polyline(Canvas& c, const std::vector<Point2>& pts, double width, int type, bool closed) {
  std::size_t n = pts.size();
  if (n < 2) return;
  for (auto& p : pts)
    if (!Finite(p)) return;
  // A closed line has one more segment, from the last point back to the first, which the modulo
  // below supplies.
  std::size_t segs = closed ? n : n - 1;
  int step = 0;
  for (std::size_t i = 0; i < segs; ++i) {
    Point2 a = pts[i], b = pts[(i + 1) % n];
    if (width <= 1.5) {
      Thin_Line(c, a, b, type, step);
      continue;
    }
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    double h = width / 2;
    // A segment without length has no direction to divide by, so it becomes a square with sides
    // equal to the line width.
    if (len < 1e-9) {
      Fill_Polygon(c, {{a.x - h, a.y - h}, {a.x + h, a.y - h}, {a.x + h, a.y + h}, {a.x - h, a.y + h}});
      continue;
    }
    // The normal, scaled to half the width. From (0,0) to (10,0) at width 4 it is (0,2) and the
    // extension is (2,0), so the quad spans x from -2 to 12 and y from -2 to 2.
    double nx = -dy / len * h, ny = dx / len * h;
    // a segment as a quad, its ends extended by half the width so corners join
    double ex = dx / len * h, ey = dy / len * h;
    Fill_Polygon(c, {{a.x - ex + nx, a.y - ey + ny}, {b.x + ex + nx, b.y + ey + ny},
                     {b.x + ex - nx, b.y + ey - ny}, {a.x - ex - nx, a.y - ey - ny}});
  }
}

// Turns an ellipse into a polygon about its first point, for the fill and outline routines. An
// empty result means there is nothing to draw.
std::vector<Point2> Ellipse_Points(const Primitive& p) {
  std::vector<Point2> v;
  if (p.points.empty()) return v;
  double rx = p.rx, ry = p.ry;
  // Must come before the point count, which converts the radii to int.
  if (!std::isfinite(rx) || !std::isfinite(ry) || rx > 1e6 || ry > 1e6) return v;
  // Larger ellipses get more points: radii 50 and 30 give 128. Any sum of radii below 10.625 gives
  // the minimum of 16.
  int n = std::clamp(static_cast<int>((rx + ry) * 1.6), 16, 2048);
  v.reserve(n);
  if (n == 16) {
    // the smallest ellipses (the most numerous: markers and dots of point clouds) take
    // the same cosines and sines from a table computed once
    static const auto unit = [] {
      std::array<std::pair<double, double>, 16> u{};
      for (int i = 0; i < 16; ++i) {
        double t = 2 * M_PI * i / 16;
        u[i] = {std::cos(t), std::sin(t)};
      }
      return u;
    }();
    for (const auto& [cs, sn] : unit) v.push_back({p.points[0].x + rx * cs, p.points[0].y + ry * sn});
    return v;
  }
  for (int i = 0; i < n; ++i) {
    double t = 2 * M_PI * i / n;
    v.push_back({p.points[0].x + rx * std::cos(t), p.points[0].y + ry * std::sin(t)});
  }
  return v;
}

// Glyphs of the Windows-1252 letters the captions use beyond ASCII.
const unsigned char* Extra_Glyph(unsigned char ch) {
  static const unsigned char micro[7] = {0x00, 0x00, 0x11, 0x11, 0x13, 0x1D, 0x10};      // 181
  static const unsigned char angstrom[7] = {0x04, 0x00, 0x0E, 0x11, 0x1F, 0x11, 0x11};   // 197
  static const unsigned char degree[7] = {0x0C, 0x12, 0x12, 0x0C, 0x00, 0x00, 0x00};     // 176
  switch (ch) {
    case 181: return micro;
    case 197: return angstrom;
    case 176: return degree;
    // A null result makes Text leave the cell blank but still advance by one character.
    default: return nullptr;
  }
}

void Text(Canvas& c, const Primitive& p) {
  if (p.points.empty() || !Finite(p.points[0])) return;
  // The font's scale: the height's whole pixels, less when the text would take more than
  // the width it is given, and less again when a level line would not fit in the picture.
  double s = Raster_Text_Scale(p.char_width, p.char_height);
  const double a = p.angle * M_PI / 180.0;
  const double ca = std::cos(a), sa = std::sin(a);
  // The length available along the baseline: the width for level text, the height for vertical
  // text. Zero stands for any other angle and means no limit.
  const double room = std::abs(sa) < 1e-9 ? c.Width() - 2 : std::abs(ca) < 1e-9 ? c.Height() - 2 : 0;
  // A character takes 6 units, five columns and a gap. Fifty characters at scale 2 need 600
  // pixels; with a room of 300 the scale falls to 1. It is not reduced below 0.5, so very long
  // text may still run out of the picture.
  if (!p.text.empty() && room > 0 && p.text.size() * 6.0 * s > room) s = std::max(0.5, room / (p.text.size() * 6.0));
  const double w = static_cast<double>(p.text.size()) * 6 * s;
  // Glyph cells are laid out along the baseline from the anchor, then turned about it.
  double start = 0;
  if (p.justify == Justify_Centre) start = -std::floor(w / 2);
  else if (p.justify == Justify_Right) start = -w;
  // The anchor is put on a whole pixel so that the font's cells fall evenly on the pixel grid.
  const double ax = std::round(p.points[0].x), ay = std::round(p.points[0].y);
  const bool upright = std::abs(sa) < 1e-9 && ca > 0;
  const bool bold = (p.style & 1) != 0, italic = (p.style & 2) != 0, under = (p.style & 4) != 0;
  auto put = [&](double u, double v) {   // u along the baseline, v downwards from it
    // v is negative above the baseline, so the glyph leans right: its top edge, at -7 units, moves
    // by 1.75 units.
    if (italic) u += (-v) * 0.25;
    if (upright) {
      c.Plot(static_cast<int>(ax + u), static_cast<int>(ay + v));
      return;
    }
    // y grows downwards: a turn anticlockwise on the screen
    const double X = ax + u * ca + v * sa, Y = ay - u * sa + v * ca;
    c.Plot(static_cast<int>(std::floor(X)), static_cast<int>(std::floor(Y)));
  };
  // The pixels of the font unit [u0, u0 + s) x [v0, v0 + s), at least one.
  auto unit = [&](double u0, double v0) {
    // Both edges are rounded by the same formula, so neighbouring units meet without gap or
    // overlap. At scale 1.5 the units starting at 0 and 1.5 cover pixels 0 to 1 and pixel 2.
    const int ua = static_cast<int>(std::floor(u0 + 0.5)), va = static_cast<int>(std::floor(v0 + 0.5));
    const int ub = std::max(ua + 1, static_cast<int>(std::floor(u0 + s + 0.5)));
    const int vb = std::max(va + 1, static_cast<int>(std::floor(v0 + s + 0.5)));
    for (int v = va; v < vb; ++v)
      for (int u = ua; u < ub; ++u) put(u, v);
  };
  double x = start;
  for (unsigned char ch : p.text) {
    // The loop variable is unsigned, so codes above 127 reach Extra_Glyph as positive numbers.
    const unsigned char* g = ch >= 32 && ch <= 126 ? kFont[ch - 32] : Extra_Glyph(ch);
    if (g) {
      for (int r = 0; r < 7; ++r)
        for (int col = 0; col < 5 + (bold ? 1 : 0); ++col) {
          bool on = col < 5 && (g[r] & (0x10 >> col));
          // Bold is the glyph combined with itself moved one column right, which is why the loop
          // has a sixth column.
          if (bold && col > 0) on = on || (g[r] & (0x10 >> (col - 1)));
          // Rows run from -7 units to -1 unit, so the glyph stands on the baseline at v = 0.
          if (on) unit(x + col * s, (r - 7) * s);
        }
    }
    x += 6 * s;
  }
  // The underline is one unit thick and leaves one unit free below the baseline.
  if (under)
    for (double u = 0; u < w; u += s) unit(start + u, s);
}

// The pixel offsets of a marker shape of half size r about its centre pixel.
std::vector<std::pair<int, int>> Marker_Stamp(int marker, double r, bool filled) {
  std::vector<std::pair<int, int>> out;
  // The half size is rounded up with a pixel to spare. For r = 3, R is 4 and the image is 9 by 9;
  // the odd size gives it a true centre pixel.
  const int R = std::clamp(static_cast<int>(std::ceil(r)) + 1, 1, 200);
  const int n = 2 * R + 1;
  Image img;
  img.width = img.height = n;
  img.rgb.assign(std::size_t(n) * n * 3, 0);
  Canvas cv(img);
  Primitive ink;
  // White ink on a black image, so that one byte per pixel is enough to read the shape back.
  ink.colour = 0xFFFFFF;
  cv.Begin(ink);
  const double c = R + 0.5;
  std::vector<Point2> poly;
  for (const Point2& q : Marker_Shape(marker, r)) poly.push_back({c + q.x, c + q.y});
  // For these two markers the points are taken in pairs, each pair a stroke of its own, so they
  // are neither filled nor joined up.
  if (marker == 226 || marker == 227) {
    int step = 0;
    for (std::size_t i = 0; i + 1 < poly.size(); i += 2) Thin_Line(cv, poly[i], poly[i + 1], 0, step);
  } else if (filled) {
    Fill_Polygon(cv, poly);
    // A tiny shape can miss every pixel centre, so the middle pixel is set directly.
    if (poly.empty() || r < 1) cv.Plot(R, R);
  } else {
    Polyline(cv, poly, 1, 0, true);
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (img.rgb[(std::size_t(y) * n + x) * 3]) out.push_back({x - R, y - R});
  // The stamp is never empty: a marker without a shape still shows as one pixel.
  if (out.empty()) out.push_back({0, 0});
  return out;
}

// The shape is rasterised once and then copied to every point, which is cheap for many points and
// makes all markers of the primitive identical pixel for pixel.
void Markers(Canvas& c, const Primitive& p) {
  if (p.marker == 0) return;
  const auto stamp = Marker_Stamp(p.marker, p.rx, p.filled);
  for (const Point2& q : p.points) {
    // Points are independent here, so a bad one is skipped without losing the others.
    if (!Finite(q)) continue;
    const int x = static_cast<int>(std::floor(q.x)), y = static_cast<int>(std::floor(q.y));
    for (auto [dx, dy] : stamp) c.Plot(x + dx, y + dy);
  }
}

// libjpeg reports a fatal error by a call that must not return: jump back to the writer.
struct Jpeg_Error {
  // Must stay the first member: libjpeg holds a pointer to it, and Jpeg_Error_Exit casts that
  // pointer back to the whole structure.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void Jpeg_Error_Exit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Jpeg_Error*>(cinfo->err)->jump, 1);
}

// Most significant byte first, as PNG wants it: 320 becomes 00 00 01 40.
void Put_U32(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 24) & 0xFF);
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
// Appends one PNG chunk. The length counts the data alone, while the checksum covers the four type
// letters and the data.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put_U32(out, static_cast<std::uint32_t>(data.size()));
  std::string td = std::string(type, 4) + data;
  out += td;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()));
  Put_U32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<Point2> Marker_Shape(int marker, double r) {
  std::vector<Point2> v;
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
  if (!(r > 0) || !std::isfinite(r)) r = 0.5;
  r = std::min(r, 200.0);
  switch (marker) {
    case Marker_Circle: {
      const int n = std::clamp(static_cast<int>(r * 4), 12, 96);
      for (int i = 0; i < n; ++i)
        v.push_back({r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n)});
      break;
    }
    // Offsets are relative to the marker's centre with y growing downwards, so a negative y is
    // above it.
    case Marker_Square: v = {{-r, -r}, {r, -r}, {r, r}, {-r, r}}; break;
    case Marker_Triangle: v = {{0, -r}, {r, 0.8 * r}, {-r, 0.8 * r}}; break;
    case Marker_Diamond: v = {{0, -r}, {r, 0}, {0, r}, {-r, 0}}; break;
    case Marker_Triangle_Down: v = {{0, r}, {-r, -0.8 * r}, {r, -0.8 * r}}; break;
    // This shape and the cross are two separate strokes given as pairs of ends, not an outline.
    case Marker_Plus: v = {{-r, 0}, {r, 0}, {0, -r}, {0, r}}; break;
    case Marker_Cross: v = {{-r, -r}, {r, r}, {-r, r}, {r, -r}}; break;
    default: break;
  }
  return v;
}

// Returns the colour as 0xRRGGBB. A position outside the image gives 0, which cannot be told from
// black.
std::uint32_t Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const std::uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
  return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Lays down the background, then the base picture, then the items in list order, so later items
// cover earlier ones.
Image Render(const Display_List& list) {
  Image img;
  // Negative sizes become 0, and the upper limit keeps the buffer to about 805 million bytes.
  img.width = std::clamp(list.width, 0, 16384);
  img.height = std::clamp(list.height, 0, 16384);
  img.rgb.resize(std::size_t(img.width) * img.height * 3);
  // Filling the background is skipped when the base picture's rectangle spans the whole image.
  const bool covered = list.base && list.base_x <= 0 && list.base_y <= 0 &&
                       list.base_x + list.base->width >= img.width && list.base_y + list.base->height >= img.height;
  if (!covered) {
    const std::uint8_t bg[3] = {std::uint8_t((list.background >> 16) & 0xFF), std::uint8_t((list.background >> 8) & 0xFF),
                                std::uint8_t(list.background & 0xFF)};
    for (std::size_t i = 0; i < img.rgb.size(); i += 3) {
      img.rgb[i] = bg[0];
      img.rgb[i + 1] = bg[1];
      img.rgb[i + 2] = bg[2];
    }
  }
  // Must precede the drawing below, which takes addresses inside the buffer.
  if (img.width == 0 || img.height == 0) return img;
  // The base is copied only if its buffer matches its stated size, since the row copies rely on
  // that.
  if (list.base && list.base->rgb.size() == std::size_t(list.base->width) * list.base->height * 3) {
    const Image& b = *list.base;
    for (int y = 0; y < b.height; ++y) {
      const int ty = y + list.base_y;
      if (ty < 0 || ty >= img.height) continue;
      // Clips the row on both sides. With base_x = -5, a base 20 wide and an image 10 wide, x0 is
      // 0 and x1 is 10, and the copy starts at column 5 of the base.
      const int x0 = std::max(0, list.base_x), x1 = std::min(img.width, list.base_x + b.width);
      if (x1 <= x0) continue;
      std::memcpy(&img.rgb[(std::size_t(ty) * img.width + x0) * 3],
                  &b.rgb[(std::size_t(y) * b.width + (x0 - list.base_x)) * 3], std::size_t(x1 - x0) * 3);
    }
  }
  Canvas c(img);
  for (const Primitive& p : list.items) {
    c.Begin(p);
    switch (p.kind) {
      case Prim_Kind::Polyline:
        Polyline(c, p.points, p.line_width, p.line_type, false);
        break;
      case Prim_Kind::Polygon:
        if (p.filled) Fill_Polygon(c, p.points);
        else Polyline(c, p.points, p.line_width, p.line_type, true);
        break;
      case Prim_Kind::Ellipse: {
        // The outline below is drawn with line type 0, so ellipses are solid whatever line type
        // the primitive has.
        auto pts = Ellipse_Points(p);
        if (p.filled) Fill_Polygon(c, pts);
        else Polyline(c, pts, p.line_width, 0, true);
        break;
      }
      case Prim_Kind::Fill_Rect:
        // The two points are opposite corners in any order.
        if (p.points.size() == 2 && Finite(p.points[0]) && Finite(p.points[1])) {
          int x0 = static_cast<int>(std::lround(std::min(p.points[0].x, p.points[1].x)));
          // The right and bottom edges are exclusive: corners at x = 2 and 5 fill columns 2 to 4.
          // Rectangles sharing an edge therefore neither overlap nor leave a gap.
          int x1 = static_cast<int>(std::lround(std::max(p.points[0].x, p.points[1].x))) - 1;
          int y0 = static_cast<int>(std::lround(std::min(p.points[0].y, p.points[1].y)));
          int y1 = static_cast<int>(std::lround(std::max(p.points[0].y, p.points[1].y))) - 1;
          for (int y = std::max(0, y0); y <= std::min(y1, img.height - 1); ++y) c.Span(y, x0, x1);
        }
        break;
      case Prim_Kind::Text:
        Text(c, p);
        break;
      case Prim_Kind::Segments: {
        // One dash counter serves all thin segments of the primitive, so the pattern carries over
        // from pair to pair. Wide segments do not use it.
        int step = 0;
        for (std::size_t i = 0; i + 1 < p.points.size(); i += 2) {
          if (!Finite(p.points[i]) || !Finite(p.points[i + 1])) continue;
          if (p.line_width <= 1.5) Thin_Line(c, p.points[i], p.points[i + 1], p.line_type, step);
          else Polyline(c, {p.points[i], p.points[i + 1]}, p.line_width, p.line_type, false);
        }
        break;
      }
      case Prim_Kind::Markers:
        Markers(c, p);
        break;
    }
    c.End();
  }
  return img;
}

// Returns the whole file as bytes, or an empty string if the image is empty, its buffer has the
// wrong size or compression fails.
std::string Encode_PNG(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != std::size_t(image.width) * image.height * 3)
    return {};
  std::string raw;
  std::size_t row = std::size_t(image.width) * 3;
  raw.reserve((row + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';   // filter type 0 (none)
    raw.append(reinterpret_cast<const char*>(&image.rgb[y * row]), row);
  }
  // The worst-case size is reserved first. compress2 then replaces zlen with the real length, to
  // which the buffer is cut.
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zlen, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    return {};
  z.resize(zlen);
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put_U32(ihdr, static_cast<std::uint32_t>(image.width));
  Put_U32(ihdr, static_cast<std::uint32_t>(image.height));
  ihdr += '\x08';   // bit depth
  ihdr += '\x02';   // colour type: RGB
  ihdr += '\0';     // compression
  ihdr += '\0';     // filter
  ihdr += '\0';     // interlace
  // The order matters: PNG requires IHDR first and IEND last.
  Chunk(out, "IHDR", ihdr);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", "");
  return out;
}

// A failed encoding and a failed write are reported in the same way, by Err_File.
bool Write_PNG(const Image& image, std::string_view file) {
  const std::string out = Encode_PNG(image);
  if (out.empty() || !osys::Write_File_Atomically(file, out)) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}

namespace {
// Appends the lowest bytes of v, least significant first: 54 in four bytes is 36 00 00 00.
void Put_LE(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
bool Valid(const Image& image) {
  return image.width > 0 && image.height > 0 && image.rgb.size() == std::size_t(image.width) * image.height * 3;
}
bool Save(std::string_view file, const std::string& bytes) {
  if (!osys::Write_File_Atomically(file, bytes)) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}
}  // namespace

bool Write_BMP(const Image& image, std::string_view file) {
  if (!Valid(image)) {
    Kit_Set_Error(Err_File);
    return false;
  }
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const std::size_t row = (std::size_t(image.width) * 3 + 3) / 4 * 4;
  const std::uint32_t data = static_cast<std::uint32_t>(row * image.height);
  std::string out = "BM";
  // The file size: 14 bytes of file header and 40 of information header, then the pixels. The same
  // 54 is written below as the offset of the pixel data.
  Put_LE(out, 54 + data, 4);
  Put_LE(out, 0, 4);
  Put_LE(out, 54, 4);
  Put_LE(out, 40, 4);
  Put_LE(out, static_cast<std::uint32_t>(image.width), 4);
  Put_LE(out, static_cast<std::uint32_t>(image.height), 4);   // rows from the bottom
  Put_LE(out, 1, 2);
  Put_LE(out, 24, 2);
  Put_LE(out, 0, 4);
  Put_LE(out, data, 4);
  Put_LE(out, 2835, 4);
  Put_LE(out, 2835, 4);
  Put_LE(out, 0, 4);
  Put_LE(out, 0, 4);
  for (int y = image.height - 1; y >= 0; --y) {
    const std::uint8_t* p = &image.rgb[std::size_t(y) * image.width * 3];
    for (int x = 0; x < image.width; ++x) {
      // BMP stores blue first, so the three bytes are written in reverse.
      out += static_cast<char>(p[3 * x + 2]);
      out += static_cast<char>(p[3 * x + 1]);
      out += static_cast<char>(p[3 * x]);
    }
    out.append(row - std::size_t(image.width) * 3, '\0');
  }
  return Save(file, out);
}

bool Write_PCX(const Image& image, std::string_view file) {
  // The header holds the picture's bounds in 16 bits, hence the limit on the size.
  if (!Valid(image) || image.width > 65535 || image.height > 65535) {
    Kit_Set_Error(Err_File);
    return false;
  }
  const int bpl = (image.width + 1) / 2 * 2;   // bytes per plane line, even
  std::string out;
  out += '\x0A';   // manufacturer
  out += '\x05';   // version
  out += '\x01';   // run-length encoding
  out += '\x08';   // bits per pixel and plane
  Put_LE(out, 0, 2);
  Put_LE(out, 0, 2);
  // The bounds are inclusive, so the last column and row are stored, not the width and height.
  Put_LE(out, static_cast<std::uint32_t>(image.width - 1), 2);
  Put_LE(out, static_cast<std::uint32_t>(image.height - 1), 2);
  Put_LE(out, 72, 2);
  Put_LE(out, 72, 2);
  out.append(48, '\0');   // 16-colour palette, unused
  out += '\0';
  out += '\x03';   // planes
  Put_LE(out, static_cast<std::uint32_t>(bpl), 2);
  Put_LE(out, 1, 2);
  // Fills the header up to its fixed 128 bytes; the pixel data must start right after it.
  out.append(58, '\0');
  // One row as three planes, red, green and blue. The buffer is reused, but the padding byte of an
  // odd width is never written and stays zero.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(bpl) * 3, 0);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c)
        line[static_cast<std::size_t>(c * bpl + x)] = image.rgb[(std::size_t(y) * image.width + x) * 3 + c];
    std::size_t i = 0;
    while (i < line.size()) {   // runs never cross a plane line
      const std::size_t plane_end = (i / bpl + 1) * bpl;
      std::size_t j = i + 1;
      while (j < plane_end && line[j] == line[i] && j - i < 63) ++j;
      const std::size_t n = j - i;
      // The top two bits mark a count, leaving six bits and so runs of at most 63. Five bytes 0x20
      // become C5 20. A single byte of 0xC0 or more also needs a count, as in C1 C8, or a reader
      // would take it for one.
      if (n > 1 || line[i] >= 0xC0) out += static_cast<char>(0xC0 | n);
      out += static_cast<char>(line[i]);
      i = j;
    }
  }
  return Save(file, out);
}

bool Write_JPEG(const Image& image, std::string_view file, int quality) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() != std::size_t(image.width) * image.height * 3) {
    Kit_Set_Error(Err_File);
    return false;
  }
  jpeg_compress_struct cinfo;
  Jpeg_Error jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  // Replaces the library's default handler, which would end the process.
  jerr.mgr.error_exit = Jpeg_Error_Exit;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(jerr.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    Kit_Set_Error(Err_File);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The quality is brought into 1 to 100, and TRUE keeps the quantisation tables within baseline
  // JPEG.
  jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::size_t row = std::size_t(image.width) * 3;
  // jpeg_write_scanlines advances next_scanline itself, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = const_cast<JSAMPROW>(&image.rgb[cinfo.next_scanline * row]);
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  // Flushes the remaining data and settles buffer and size, so it must come before they are read.
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out because the library's buffer is allocated with malloc and has to be
  // freed here.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  if (!osys::Write_File_Atomically(file, out)) {
    Kit_Set_Error(Err_File);
    return false;
  }
  return true;
}

}  // namespace kit
