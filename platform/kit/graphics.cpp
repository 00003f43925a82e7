// Graphics state per target and the recording of primitives into display lists.
#include <unistd.h>

#include "platform/kit/graphics.h"
#include "platform/os/os.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "platform/kit/backend.h"
#include "platform/kit/kit.h"
#include "platform/kit/presentation.h"
#include "platform/kit/charts.h"
#include "platform/kit/view3d.h"
#include "platform/text/fixed_text.h"

namespace kit {

namespace {

// The drawing state of one window or bitmap. A point passes through nested ranges: plot units to a
// fraction of the plot frame, that to user units, then to a fraction of the area and to pixels.
// With the defaults, user units equal fractions of the target, so (0.5, 0.5) is its centre.
struct Target {
  Display_List list;
  // A cache of the list as pixels. Null means it has to be rendered again, so code that changes
  // what a bitmap shows must reset or replace it.
  std::shared_ptr<const Image> raster;            // bitmaps: the rendered picture, if current
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;      // area, fractions, y up
  double ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;      // user units
  double px1 = 0, py1 = 0, px2 = 1, py2 = 1;      // plot frame, fractions of the area
  double pu1 = 0, pv1 = 0, pu2 = 1, pv2 = 1;      // plot units
  int xscale = Scale_Linear, yscale = Scale_Linear;
  // Held as 0xRRGGBB, the reverse byte order of the r + 256 g + 65536 b numbers that callers pass
  // to IGrColourN.
  std::uint32_t colour = 0;
  int fill = Fill_Outline;
  int fill_density = 3, fill_direction = 1;
  int mode = Plot_Normal;
  int line_type = 0;
  double line_width = 1;
  double char_w = 0.02, char_h = 0.04;
  int family = 0, style = 0;
  double char_angle = 0;
  int justify = Justify_Left;
  // Kept as user-unit numbers, so a change of units between IGrMoveTo and IGrLineTo moves the
  // point on the target.
  double cx = 0, cy = 0;                          // current point, user units
};

// The selected target is the pair (kind, id), looked up afresh on each call instead of held as a
// pointer, so a window that has closed is noticed. Entries in windows appear on first use; entries
// in bitmaps come from WBitmapCreate.
struct Graphics_State {
  std::map<int, Target> windows;
  std::map<int, Target> bitmaps;
  int kind = Target_Window, id = 0;
  int hard_device = Hard_PostScript;
  std::map<int, int> hard_options;
  std::string hard_file;
  int hard_bitmap = 0;                 // the open hard copy's target, 0 none
  int saved_kind = Target_Window, saved_id = 0;
};
// A function-local static is built on the first call, so the state exists however early the kit is
// used. Graphics_Reset assigns a fresh value to this same object.
Graphics_State& G() {
  static Graphics_State g;
  return g;
}

// Returns the state of a target, or null when it does not exist. Asking about a closed window also
// discards its state, so a later window with that id starts from the defaults.
Target* Find_Target(int kind, int id) {
  Graphics_State& g = G();
  if (kind == Target_Window) {
    if (!Window_Exists(id)) {
      g.windows.erase(id);
      return nullptr;
    }
    // The index operator creates a default Target the first time a window is used. The size is
    // then copied in on each lookup, so after a resize new primitives use the new size while those
    // already recorded keep their old pixel positions.
    Target& t = g.windows[id];
    Window_Info i = Window_Query(id);
    t.list.width = i.width;
    t.list.height = i.height;
    return &t;
  }
  auto it = g.bitmaps.find(id);
  return it == g.bitmaps.end() ? nullptr : &it->second;
}
// Looks up the selected target and sets Err_No_Window when it is gone. The drawing calls then
// simply return, so callers learn of it from the kit's error and not from a result.
Target* Cur() {
  Target* t = Find_Target(G().kind, G().id);
  if (!t) Kit_Set_Error(Err_No_Window);
  return t;
}

// User units to pixels (y down) of the target.
Point2 To_Pixel(const Target& t, double x, double y) {
  // Example: a 400 x 300 target, whole area, units 0..10 both ways. The point (5, 2.5) has
  // fractions 0.5 and 0.25, hence X = 200 and Y = 75 from the bottom, returned as y = 225 from the
  // top. A zero unit range gives fraction 0, the area's left or lower edge.
  double W = t.list.width, H = t.list.height;
  double du = t.ux2 - t.ux1, dv = t.uy2 - t.uy1;
  double fx = du != 0 ? (x - t.ux1) / du : 0;
  double fy = dv != 0 ? (y - t.uy1) / dv : 0;
  double X = (t.ax1 + fx * (t.ax2 - t.ax1)) * W;
  double Y = (t.ay1 + fy * (t.ay2 - t.ay1)) * H;
  return {X, H - Y};
}
// Pixels per user unit across. It is negative when the units run right to left, which is why
// callers take the absolute value of a scaled radius.
double Pixel_Scale_X(const Target& t) {
  double du = t.ux2 - t.ux1;
  return du != 0 ? (t.ax2 - t.ax1) * t.list.width / du : 0;
}
double Pixel_Scale_Y(const Target& t) {
  double dv = t.uy2 - t.uy1;
  return dv != 0 ? (t.ay2 - t.ay1) * t.list.height / dv : 0;
}

// Copies the current style into the primitive, so later changes of colour, pen or font do not
// alter what is already recorded. Only a solid fill sets filled; hatching is turned into line
// segments by Add_Hatch instead.
Primitive Base(const Target& t, Prim_Kind k) {
  Primitive p;
  p.kind = k;
  p.colour = t.colour;
  p.exclusive_or = t.mode == Plot_Xor;
  p.line_width = t.line_width;
  p.line_type = t.line_type;
  p.filled = t.fill == Fill_Solid;
  // Character sizes are fractions of the area: 0.04 of a 300 pixel high area is 12 pixels. The
  // floors of 4 and 2 pixels keep text from vanishing in a small area.
  p.char_height = std::max(4.0, t.char_h * (t.ay2 - t.ay1) * t.list.height);
  p.char_width = std::max(2.0, t.char_w * (t.ax2 - t.ax1) * t.list.width);
  p.justify = t.justify;
  p.angle = t.char_angle;
  p.family = t.family;
  p.style = t.style;
  return p;
}
// Appends to the list, drops the stale raster and tells the backend. The id reported comes from
// the selection and not from t, so t must be the selected target. Bitmaps are reported as negative
// ids to tell them from windows.
void Add(Target& t, Primitive p) {
  t.raster.reset();
  t.list.items.push_back(std::move(p));
  Current_Backend().Graphics_Changed(G().kind == Target_Window ? G().id : -G().id);
}

bool Hatched(const Target& t) { return t.fill == Fill_Hatched || t.fill == Fill_Crosshatch; }

// The hatch lines inside a polygon (pixels), as segment pairs. Lines lie on a grid fixed to
// the target, so neighbouring shapes hatch continuously and a shape drawn twice in
// exclusive-or mode draws the same pixels twice.
void Hatch_Lines(const std::vector<Point2>& poly, double spacing, double angle_deg,
                 std::vector<Point2>& out) {
  // Works in rotated coordinates: u runs along the hatch lines and v across them. Each line is
  // then a constant v, and its crossings with the polygon's edges are sorted by u and joined in
  // pairs.
  if (poly.size() < 3) return;
  const double a = angle_deg * M_PI / 180.0;
  // The sine is negated because pixel y grows downwards; 45 degrees thus rises to the right on the
  // screen.
  const double dx = std::cos(a), dy = -std::sin(a);   // along the line (y down)
  const double nx = -dy, ny = dx;                      // across it
  std::vector<double> vs(poly.size()), us(poly.size());
  double vmin = 1e300, vmax = -1e300;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    // One NaN or infinite corner gives up the whole hatch, since the limits of the loop below
    // would have no meaning.
    if (!std::isfinite(poly[i].x) || !std::isfinite(poly[i].y)) return;
    us[i] = poly[i].x * dx + poly[i].y * dy;
    vs[i] = poly[i].x * nx + poly[i].y * ny;
    vmin = std::min(vmin, vs[i]);
    vmax = std::max(vmax, vs[i]);
  }
  // Bounds the work for shapes reaching far outside the target: at a spacing of 4 pixels, an
  // extent above 80000 pixels across the lines gets no hatch.
  if ((vmax - vmin) / spacing > 20000) return;
  std::vector<double> cross;
  // Counting k from the target's origin, not from the shape, puts the lines on the shared grid.
  // With spacing 10 and v from 23 to 47, k runs 3 and 4 and the lines lie at 30.25 and 40.25.
  for (double k = std::ceil(vmin / spacing); k * spacing <= vmax; k += 1) {
    const double v = k * spacing + 0.25;   // off the pixel grid's diagonals
    cross.clear();
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const std::size_t j = (i + 1) % poly.size();
      // One end is tested with <= and the other with >, so a line through a corner where the
      // outline passes on counts one crossing, not two: for edges 0 to 5 and 5 to 9 at v = 5 only
      // the second counts. Edges parallel to the lines are skipped, so the division below is never
      // by zero.
      if ((vs[i] <= v && vs[j] > v) || (vs[j] <= v && vs[i] > v))
        cross.push_back(us[i] + (v - vs[i]) / (vs[j] - vs[i]) * (us[j] - us[i]));
    }
    std::sort(cross.begin(), cross.end());
    // Crossings pair up as enter and leave (the even-odd rule), so concave shapes get several
    // pieces per line and areas enclosed twice stay empty.
    for (std::size_t m = 0; m + 1 < cross.size(); m += 2) {
      // Turns (u, v) back into x and y. The two direction vectors are perpendicular and of unit
      // length, so the inverse is just this sum.
      out.push_back({cross[m] * dx + v * nx, cross[m] * dy + v * ny});
      out.push_back({cross[m + 1] * dx + v * nx, cross[m + 1] * dy + v * ny});
    }
  }
}

// A shape in pixels filled with the target's hatch: one segments primitive.
void Add_Hatch(Target& t, const std::vector<Point2>& poly) {
  static const double kSpacing[5] = {24, 16, 10, 6, 4};
  static const double kAngle[5] = {45, 45, -45, 0, 90};
  const double spacing = kSpacing[std::clamp(t.fill_density, 1, 5) - 1];
  const double angle = kAngle[std::clamp(t.fill_direction, 1, 4)];
  Primitive p = Base(t, Prim_Kind::Segments);
  // The hatch has its own thin pen, whatever line width and type are set. Colour and exclusive-or
  // mode still come from the target through Base.
  p.filled = false;
  p.line_width = 1;
  p.line_type = 0;
  Hatch_Lines(poly, spacing, angle, p.points);
  // The second set of lines goes into the same primitive, so a crosshatched shape is still a
  // single item in the list.
  if (t.fill == Fill_Crosshatch) Hatch_Lines(poly, spacing, angle + 90, p.points);
  Add(t, std::move(p));
}

// An ellipse as a polygon for hatching. An oversized or non-finite radius gives an empty outline,
// which Hatch_Lines treats as nothing to hatch.
std::vector<Point2> Ellipse_Outline(Point2 c, double rx, double ry) {
  std::vector<Point2> v;
  if (!std::isfinite(rx) || !std::isfinite(ry) || rx > 1e6 || ry > 1e6) return v;
  // The number of sides follows the size: radii of 50 give 160 sides, about 2 pixels each on a
  // circumference of 314. The limits keep tiny ellipses round and huge ones affordable.
  const int n = std::clamp(static_cast<int>((rx + ry) * 1.6), 16, 2048);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    v.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return v;
}

// The position of v between a and b as a fraction, not held within 0..1, so values outside the
// limits land outside the frame. On a log axis from 1 to 1000 the value 10 gives 1/3. A value or
// limit without a logarithm gives 0, the start of the axis.
double Plot_Axis(double v, double a, double b, int scale, double& out_frac) {
  if (scale == Scale_Log) {
    if (v <= 0 || a <= 0 || b <= 0 || a == b) return out_frac = 0;
    out_frac = (std::log10(v) - std::log10(a)) / (std::log10(b) - std::log10(a));
  } else {
    out_frac = b != a ? (v - a) / (b - a) : 0;
  }
  return out_frac;
}

}  // namespace

// ---- targets
void IGrSelect(int kind, int id) {
  if (kind != Target_Window && kind != Target_Bitmap) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  // The target is checked before the selection changes, so a failed call leaves the previous one
  // selected.
  if (!Find_Target(kind, id)) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  G().kind = kind;
  G().id = id;
}
int Selected_Target_Kind() { return G().kind; }
int Selected_Target_Id() { return G().id; }

// Makes a bitmap with default units and style but does not select it. On failure the handle is -1.
void WBitmapCreate(int& handle, int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    Kit_Set_Error(Err_Out_Of_Range);
    handle = -1;
    return;
  }
  // Takes the lowest free number, so handles are reused: with 1 and 3 in use, the next is 2.
  int h = 1;
  while (G().bitmaps.count(h)) ++h;
  Target t;
  t.list.width = width;
  t.list.height = height;
  G().bitmaps[h] = t;
  handle = h;
}
void WBitmapDestroy(int handle) {
  G().bitmaps.erase(handle);
  // The selection must not be left on an erased bitmap, so it falls back to window 0.
  if (G().kind == Target_Bitmap && G().id == handle) {
    G().kind = Target_Window;
    G().id = 0;
  }
}
// Renders the list when no valid raster is cached and shares the result. Later drawing drops only
// the target's own reference, so a holder of the returned image keeps the picture as it was.
std::shared_ptr<const Image> Bitmap_Raster(int handle) {
  auto it = G().bitmaps.find(handle);
  if (it == G().bitmaps.end()) return nullptr;
  Target& t = it->second;
  if (!t.raster) t.raster = std::make_shared<const Image>(Render(t.list));
  return t.raster;
}
void WBitmapPut(int handle, int x, int y) {
  auto it = G().bitmaps.find(handle);
  // The bitmap goes to the current window, which need not be the target chosen with IGrSelect.
  Target* w = Find_Target(Target_Window, Current_Window());
  if (it == G().bitmaps.end() || !w) {
    Kit_Set_Error(Err_No_Window);
    return;
  }
  // The bitmap replaces the window's content, becoming the base picture under whatever is drawn
  // next. As the base is a finished raster, drawing into the bitmap afterwards does not change the
  // window.
  w->list.items.clear();
  w->list.background = it->second.list.background;
  w->list.base = Bitmap_Raster(handle);
  w->list.base_x = x;
  w->list.base_y = y;
  Current_Backend().Graphics_Changed(Current_Window());
}
bool Set_Window_Image(int win, const Image& image) {
  Target* w = Find_Target(Target_Window, win);
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    return false;
  }
  w->list.items.clear();
  w->list.base = std::make_shared<const Image>(image);
  w->list.base_x = w->list.base_y = 0;
  Current_Backend().Graphics_Changed(win);
  return true;
}
// Copies the current window's picture into a new bitmap. Units, area and style are not copied; the
// bitmap has the defaults.
void WBitmapGet(int& handle) {
  Target* w = Find_Target(Target_Window, Current_Window());
  if (!w) {
    Kit_Set_Error(Err_No_Window);
    handle = -1;
    return;
  }
  // A window with no size yet still yields a 1 x 1 bitmap, because WBitmapCreate refuses zero.
  WBitmapCreate(handle, std::max(1, w->list.width), std::max(1, w->list.height));
  if (handle > 0) G().bitmaps[handle].list = w->list;
  if (handle > 0 && w->list.base) {
    // the window's picture as pixels: its raster and what lies over it
    Target& b = G().bitmaps[handle];
    b.raster = std::make_shared<const Image>(Render(w->list));
    b.list.items.clear();
    b.list.base = b.raster;
    b.list.base_x = b.list.base_y = 0;
  }
}
bool Bitmap_Exists(int handle) { return G().bitmaps.count(handle) != 0; }

namespace {
// What is known of one dialog field used for pictures, keyed by (dialog, field). An image either
// comes from the program or, with from_file set, from a picture file, and the two are treated
// differently by Is_Drawing_Area and Forget_Picture_Files.
struct Picture_Field {
  std::shared_ptr<const Image> image;
  int width = 0, height = 0;
  bool drawn_into = false;   // the program chose it as a drawing target
  bool from_file = false;    // image is a picture file's, scaled to the control
};
std::map<std::pair<int, int>, Picture_Field>& Picture_Fields() {
  static std::map<std::pair<int, int>, Picture_Field> p;
  return p;
}
}  // namespace

void Set_Field_Picture(int dialog, int field, std::shared_ptr<const Image> image) {
  Picture_Field& p = Picture_Fields()[{dialog, field}];
  p.image = std::move(image);
  p.from_file = false;
  Current_Backend().Dialog_Changed(dialog, field);
}
void Set_Field_Picture_File(int dialog, int field, std::shared_ptr<const Image> image) {
  Picture_Field& p = Picture_Fields()[{dialog, field}];
  // Must come before the move below, which leaves image null. A null image clears the file mark as
  // well.
  p.from_file = image != nullptr;
  p.image = std::move(image);
  Current_Backend().Dialog_Changed(dialog, field);
}
bool Is_Picture_File(int dialog, int field) {
  auto it = Picture_Fields().find({dialog, field});
  return it != Picture_Fields().end() && it->second.from_file && it->second.image;
}
void Forget_Picture_Files(int dialog) {
  auto& all = Picture_Fields();
  for (auto it = all.begin(); it != all.end();) {
    // Removes the whole record, the remembered pixel size included. Erase returns the following
    // iterator, as the erased one may not be advanced.
    if (it->first.first == dialog && it->second.from_file) it = all.erase(it);
    else ++it;
  }
}
// The largest size that keeps the proportions and fits the room, never above the picture's own. A
// picture of 800 x 600 in a room of 400 x 400 has scale 0.5 and becomes 400 x 300. A size or room
// that is not positive gives 0 x 0.
void Fit_Picture(int width, int height, int room_w, int room_h, int& fit_w, int& fit_h) {
  fit_w = fit_h = 0;
  if (width <= 0 || height <= 0 || room_w <= 0 || room_h <= 0) return;
  const double s = std::min({1.0, double(room_w) / width, double(room_h) / height});
  // A very flat or narrow picture could round to nothing: 1000 x 1 in 100 x 100 has a height of
  // 0.1, raised here to 1 pixel.
  fit_w = std::clamp(static_cast<int>(std::lround(width * s)), 1, room_w);
  fit_h = std::clamp(static_cast<int>(std::lround(height * s)), 1, room_h);
}
std::shared_ptr<const Image> Field_Picture(int dialog, int field) {
  auto it = Picture_Fields().find({dialog, field});
  return it == Picture_Fields().end() ? nullptr : it->second.image;
}
void Mark_Drawing_Area(int dialog, int field) {
  Picture_Field& p = Picture_Fields()[{dialog, field}];
  // Only the first marking notifies the backend; repeated selections of the same field cause no
  // further dialog updates.
  if (p.drawn_into) return;
  p.drawn_into = true;
  Current_Backend().Dialog_Changed(dialog, field);
}
// True for a field chosen as a drawing target, and also for one that holds an image set by the
// program. A picture file alone does not make a drawing area.
bool Is_Drawing_Area(int dialog, int field) {
  auto it = Picture_Fields().find({dialog, field});
  return it != Picture_Fields().end() && (it->second.drawn_into || (it->second.image && !it->second.from_file));
}
void Set_Field_Pixel_Size(int dialog, int field, int width, int height) {
  Picture_Field& p = Picture_Fields()[{dialog, field}];
  p.width = std::max(0, width);
  p.height = std::max(0, height);
}
// Takes the first size known: the one recorded for the field, then that of window 0 if it is open
// with this dialog, then 400 x 300. A recorded zero counts as not known.
void Field_Pixel_Size(int dialog, int field, int& width, int& height) {
  auto it = Picture_Fields().find({dialog, field});
  if (it != Picture_Fields().end() && it->second.width > 0 && it->second.height > 0) {
    width = it->second.width;
    height = it->second.height;
    return;
  }
  const Window_Info w = Window_Query(0);
  if (w.open && w.dialog == dialog && w.width > 0 && w.height > 0) {
    width = w.width;
    height = w.height;
  } else {
    width = 400;
    height = 300;
  }
}
bool Set_Bitmap_Image(int handle, const Image& image) {
  auto it = G().bitmaps.find(handle);
  if (it == G().bitmaps.end()) {
    Kit_Set_Error(Err_No_Window);
    return false;
  }
  Target& t = it->second;
  // The image must match the bitmap exactly and hold three bytes per pixel, 15000 for 100 x 50.
  // The cast makes the product std::size_t, wide enough for large images.
  if (image.width != t.list.width || image.height != t.list.height ||
      image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    Kit_Set_Error(Err_Out_Of_Range);
    return false;
  }
  // Raster and base share one copy of the image. The base is needed because the next primitive
  // drops the raster, which is then rendered again from the base and the new items.
  t.raster = std::make_shared<const Image>(image);
  t.list.items.clear();
  t.list.base = t.raster;
  t.list.base_x = t.list.base_y = 0;
  return true;
}
void Target_Size(int kind, int id, int& width, int& height) {
  Target* t = Find_Target(kind, id);
  width = t ? t->list.width : 0;
  height = t ? t->list.height : 0;
}
// The pointer leads into the target's own state, so it must not be kept past the target's
// destruction or Graphics_Reset.
const Display_List* Target_Display_List(int kind, int id) {
  Target* t = Find_Target(kind, id);
  return t ? &t->list : nullptr;
}

// ---- area, units
void IGrArea(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  // The corners may come in either order and are cut to the target: (0.8, 0.1) and (0.2, 1.5) give
  // 0.2..0.8 across and 0.1..1 up.
  auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
  t->ax1 = c(std::min(x1, x2));
  t->ax2 = c(std::max(x1, x2));
  t->ay1 = c(std::min(y1, y2));
  t->ay2 = c(std::max(y1, y2));
}
void IGrUnits(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  // Equal limits would leave no scale to divide by, so they are refused and the old units stay.
  // Reversed limits are accepted and kept in order, which flips the axis.
  if (x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) ||
      !std::isfinite(y2)) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  t->ux1 = x1;
  t->uy1 = y1;
  t->ux2 = x2;
  t->uy2 = y2;
}
void Get_Units(double& x1, double& y1, double& x2, double& y2) {
  Target* t = Cur();
  if (!t) return;
  x1 = t->ux1;
  y1 = t->uy1;
  x2 = t->ux2;
  y2 = t->uy2;
}
void IGrColourN(int rgb) {
  Target* t = Cur();
  if (!t) return;
  // Swaps red and blue into the stored order: 255, pure red, becomes 0xFF0000.
  int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  t->colour = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
void IGrColourRGB(int red, int green, int blue) {
  auto c = [](int v) { return std::clamp(v, 0, 255); };
  IGrColourN(c(red) + 256 * c(green) + 65536 * c(blue));
}
// Ignores case and blanks, so "Light Grey" finds lightgrey. The result is 0xRRGGBB, or -1 for an
// unknown name; it is not in the byte order IGrColourN expects.
int Colour_By_Name(std::string_view name) {
  std::string n;
  for (char ch : name)
    if (ch != ' ') n += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  static const std::pair<const char*, int> table[] = {
      {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x00C000},
      {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"magenta", 0xFF00FF}, {"cyan", 0x00FFFF},
      {"grey", 0x808080},   {"gray", 0x808080},   {"orange", 0xFF8000},  {"brown", 0x804000},
      {"pink", 0xFF80C0},   {"purple", 0x800080}, {"lightgrey", 0xC0C0C0}, {"darkgrey", 0x404040},
  };
  for (auto& [k, v] : table)
    if (n == k) return v;
  return -1;
}
bool IGrColour(std::string_view name) {
  int c = Colour_By_Name(name);
  if (c < 0) {
    Kit_Set_Error(Err_Out_Of_Range);
    return false;
  }
  Target* t = Cur();
  if (!t) return false;
  // Stored directly, since the table already has the target's byte order. Through IGrColourN blue,
  // 0x0000FF, would turn into red.
  t->colour = static_cast<std::uint32_t>(c);
  return true;
}
int Current_Colour() {
  Target* t = Cur();
  if (!t) return 0;
  std::uint32_t c = t->colour;
  return int((c >> 16) & 0xFF) + 256 * int((c >> 8) & 0xFF) + 65536 * int(c & 0xFF);
}
void IGrBackground(int rgb) {
  Target* t = Cur();
  if (!t) return;
  // Only the cached raster is dropped. Nothing is cleared and the backend is not told, so a window
  // needs a further drawing call to report the change.
  t->raster.reset();
  int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  t->list.background = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
// Paints the area with the background as an ordinary filled rectangle. It is built without Base,
// so exclusive-or mode, hatching and the current colour do not affect it.
void IGrAreaClear() {
  Target* t = Cur();
  if (!t) return;
  Primitive p;
  p.kind = Prim_Kind::Fill_Rect;
  p.filled = true;
  p.colour = t->list.background;
  double W = t->list.width, H = t->list.height;
  p.points = {{t->ax1 * W, H - t->ay2 * H}, {t->ax2 * W, H - t->ay1 * H}};
  // When the area is the whole target, nothing drawn earlier can show through, so the list is
  // emptied first. This keeps a program that clears before each redraw from growing the list
  // without end. The exact comparison works because IGrArea clamps to exactly 0 and 1.
  if (t->ax1 == 0 && t->ay1 == 0 && t->ax2 == 1 && t->ay2 == 1) {
    t->list.items.clear();
    t->list.base.reset();
  }
  Add(*t, p);
}
// Empties the whole target whatever its area, base picture included. Units, style and background
// colour stay.
void IGrClear() {
  Target* t = Cur();
  if (!t) return;
  t->list.items.clear();
  t->list.base.reset();
  t->raster.reset();
  Current_Backend().Graphics_Changed(G().kind == Target_Window ? G().id : -G().id);
}
void IGrPlotMode(int mode) {
  if (Target* t = Cur()) t->mode = mode == Plot_Xor ? Plot_Xor : Plot_Normal;
}
void IGrFillPattern(int style, int density, int direction) {
  if (Target* t = Cur()) {
    t->fill = style;
    t->fill_density = std::clamp(density, 1, 5);
    t->fill_direction = std::clamp(direction, 1, 4);
  }
}
void IGrLineType(int type) {
  if (Target* t = Cur()) t->line_type = type;
}
void IGrLineWidth(double pixels) {
  if (Target* t = Cur()) t->line_width = std::clamp(pixels, 0.5, 100.0);
}

// ---- primitives
void IGrMoveTo(double x, double y) {
  if (Target* t = Cur()) {
    t->cx = x;
    t->cy = y;
  }
}
void IGrLineTo(double x, double y) {
  Target* t = Cur();
  if (!t) return;
  IGrJoin(t->cx, t->cy, x, y);
}
void IGrJoin(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  Primitive p = Base(*t, Prim_Kind::Polyline);
  // Base may have set filled from the current pattern; an open line must not be filled.
  p.filled = false;
  p.points = {To_Pixel(*t, x1, y1), To_Pixel(*t, x2, y2)};
  // The end becomes the current point, which lets successive IGrLineTo calls chain.
  t->cx = x2;
  t->cy = y2;
  Add(*t, std::move(p));
}
void IGrPolyLine(std::span<const double> x, std::span<const double> y) {
  Target* t = Cur();
  if (!t) return;
  std::size_t n = std::min(x.size(), y.size());
  if (n < 2) return;
  Primitive p = Base(*t, Prim_Kind::Polyline);
  p.filled = false;
  for (std::size_t i = 0; i < n; ++i) p.points.push_back(To_Pixel(*t, x[i], y[i]));
  t->cx = x[n - 1];
  t->cy = y[n - 1];
  Add(*t, std::move(p));
}
void IGrRectangle(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  Primitive p = Base(*t, Prim_Kind::Polygon);
  p.points = {To_Pixel(*t, x1, y1), To_Pixel(*t, x2, y1), To_Pixel(*t, x2, y2),
              To_Pixel(*t, x1, y2)};
  // A hatched shape is recorded as its hatch lines alone, without an outline.
  if (Hatched(*t)) return Add_Hatch(*t, p.points);
  Add(*t, std::move(p));
}
void IGrCircle(double x, double y, double radius) {
  Target* t = Cur();
  if (!t) return;
  Primitive p = Base(*t, Prim_Kind::Ellipse);
  p.points = {To_Pixel(*t, x, y)};
  // The horizontal scale serves both radii, so a circle stays round when the two axes have
  // different units. In a 400 pixel wide area of 10 units, radius 1 is 40 pixels.
  p.rx = std::abs(radius * Pixel_Scale_X(*t));
  p.ry = p.rx;
  if (Hatched(*t)) return Add_Hatch(*t, Ellipse_Outline(p.points[0], p.rx, p.ry));
  Add(*t, std::move(p));
}
void IGrEllipse(double x, double y, double radius, double ratio) {
  Target* t = Cur();
  if (!t) return;
  Primitive p = Base(*t, Prim_Kind::Ellipse);
  p.points = {To_Pixel(*t, x, y)};
  p.rx = std::abs(radius * Pixel_Scale_X(*t));
  // Unlike in IGrCircle, the vertical radius uses the vertical scale, so ratio 1 looks round only
  // if both axes have the same pixels per unit.
  p.ry = std::abs(radius * ratio * Pixel_Scale_Y(*t));
  if (Hatched(*t)) return Add_Hatch(*t, Ellipse_Outline(p.points[0], p.rx, p.ry));
  Add(*t, std::move(p));
}
void IGrPolygonComplex(std::span<const double> x, std::span<const double> y) {
  Target* t = Cur();
  if (!t) return;
  std::size_t n = std::min(x.size(), y.size());
  if (n < 3) return;
  Primitive p = Base(*t, Prim_Kind::Polygon);
  for (std::size_t i = 0; i < n; ++i) p.points.push_back(To_Pixel(*t, x[i], y[i]));
  if (Hatched(*t)) return Add_Hatch(*t, p.points);
  Add(*t, std::move(p));
}
void IGrArrow(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  IGrJoin(x1, y1, x2, y2);
  Point2 a = To_Pixel(*t, x1, y1), b = To_Pixel(*t, x2, y2);
  double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  // Ends that coincide give no direction to point the head in; the line itself is already
  // recorded.
  if (len < 1e-9) return;
  // The head is at most 12 pixels long and at most a third of the arrow, and as wide as it is
  // long. A 30 pixel arrow gets a 10 pixel head reaching 5 pixels to either side. It is worked out
  // in pixels, so the units do not distort it.
  double ux = dx / len, uy = dy / len, head = std::min(12.0, len / 3);
  Primitive p = Base(*t, Prim_Kind::Polygon);
  p.filled = true;
  p.points = {b,
              {b.x - head * ux + 0.5 * head * uy, b.y - head * uy - 0.5 * head * ux},
              {b.x - head * ux - 0.5 * head * uy, b.y - head * uy + 0.5 * head * ux}};
  Add(*t, std::move(p));
}
void WGrTextFont(int family, int style, double width, double height) {
  Target* t = Cur();
  if (!t) return;
  t->family = family;
  t->style = style;
  // A width or height of zero or less keeps the previous size, so a caller can change the font
  // alone.
  if (width > 0) t->char_w = width;
  if (height > 0) t->char_h = height;
}
void IGrCharJustify(int justify) {
  if (Target* t = Cur()) t->justify = std::clamp(justify, 0, 2);
}
void IGrCharRotate(double degrees) {
  // The remainder keeps its sign: 450 becomes 90 and -450 becomes -90. NaN and infinity become 0.
  if (Target* t = Cur()) t->char_angle = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0;
}
// Uses the same formula and floors as Base, so text laid out with this cell matches the text
// recorded. Without a target both are 0.
void Char_Cell_Pixels(double& width, double& height) {
  width = height = 0;
  Target* t = Cur();
  if (!t) return;
  width = std::max(2.0, t->char_w * (t->ax2 - t->ax1) * t->list.width);
  height = std::max(4.0, t->char_h * (t->ay2 - t->ay1) * t->list.height);
}
// The scale for a cell 6 wide and 8 high. The height is rounded to a whole factor, kept if the
// width fits within 5 percent. Height 20 gives 3, needing 18 pixels: with a cell width of 18 it
// stays 3, with 12 it drops to 2. An unset width leaves the height to decide.
double Raster_Text_Scale(double char_width, double char_height) {
  const double s = std::max(1.0, std::round(char_height / 8.0));
  if (!(char_width > 0) || 6.0 * s <= char_width * 1.05) return s;
  return std::max(0.5, char_width / 6.0);
}
void IGrCharOut(double x, double y, std::string_view text) {
  Target* t = Cur();
  if (!t) return;
  Primitive p = Base(*t, Prim_Kind::Text);
  p.filled = true;
  p.points = {To_Pixel(*t, x, y)};
  p.text = std::string(text);
  p.char_height = std::max(4.0, t->char_h * (t->ay2 - t->ay1) * t->list.height);
  p.char_width = std::max(2.0, t->char_w * (t->ax2 - t->ax1) * t->list.width);
  p.justify = t->justify;
  p.angle = t->char_angle;
  p.family = t->family;
  p.style = t->style;
  Add(*t, std::move(p));
}

// ---- plot frame
void IPgArea(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  // The corners are sorted but, unlike those of IGrArea, not limited to 0..1.
  t->px1 = std::min(x1, x2);
  t->px2 = std::max(x1, x2);
  t->py1 = std::min(y1, y2);
  t->py2 = std::max(y1, y2);
}
void IPgUnits(double x1, double y1, double x2, double y2) {
  Target* t = Cur();
  if (!t) return;
  // Signs are not checked against a log scale here; the conversions deal with limits that have no
  // logarithm.
  if (x1 == x2 || y1 == y2) {
    Kit_Set_Error(Err_Out_Of_Range);
    return;
  }
  t->pu1 = x1;
  t->pv1 = y1;
  t->pu2 = x2;
  t->pv2 = y2;
}
void IPgScale(int x_scale, int y_scale) {
  if (Target* t = Cur()) {
    t->xscale = x_scale;
    t->yscale = y_scale;
  }
}
void IPgAxisLimits(double& x1, double& y1, double& x2, double& y2) {
  Target* t = Cur();
  if (!t) return;
  x1 = t->pu1;
  y1 = t->pv1;
  x2 = t->pu2;
  y2 = t->pv2;
}
// With a frame from 0.1 to 0.9, plot units 0..100 and user units 0..1, the plot value 25 has
// fraction 0.25 and lands at 0.1 + 0.25 * 0.8 = 0.3.
void Plot_To_Units(double px, double py, double& x, double& y) {
  Target* t = Cur();
  if (!t) return;
  double fx = 0, fy = 0;
  Plot_Axis(px, t->pu1, t->pu2, t->xscale, fx);
  Plot_Axis(py, t->pv1, t->pv2, t->yscale, fy);
  double ux = t->ux1 + (t->px1 + fx * (t->px2 - t->px1)) * (t->ux2 - t->ux1);
  double uy = t->uy1 + (t->py1 + fy * (t->py2 - t->py1)) * (t->uy2 - t->uy1);
  x = ux;
  y = uy;
}
// The inverse of Plot_To_Units: in the same example 0.3 gives 25 again. On a log scale the
// fraction is applied between the logarithms of the limits.
void Units_To_Plot(double x, double y, double& px, double& py) {
  Target* t = Cur();
  if (!t) return;
  double fx = ((x - t->ux1) / (t->ux2 - t->ux1) - t->px1) / (t->px2 - t->px1);
  double fy = ((y - t->uy1) / (t->uy2 - t->uy1) - t->py1) / (t->py2 - t->py1);
  auto back = [](double f, double a, double b, int scale) {
    if (scale == Scale_Log && a > 0 && b > 0)
      return std::pow(10.0, std::log10(a) + f * (std::log10(b) - std::log10(a)));
    return a + f * (b - a);
  };
  px = back(fx, t->pu1, t->pu2, t->xscale);
  py = back(fy, t->pv1, t->pv2, t->yscale);
}
// Only the ends are converted, so the line is straight on the target even where a log scale would
// bend the true curve.
void IPgJoin(double x1, double y1, double x2, double y2) {
  double a = 0, b = 0, c = 0, d = 0;
  Plot_To_Units(x1, y1, a, b);
  Plot_To_Units(x2, y2, c, d);
  IGrJoin(a, b, c, d);
}

// ---- pointer conversion for the backends
void Pixel_To_Units(int win, int px, int py, double& gx, double& gy) {
  Target* t = Find_Target(Target_Window, win);
  if (!t || t->list.width <= 0 || t->list.height <= 0) {
    // Without a usable window the pixel numbers are passed through as they are.
    gx = px;
    gy = py;
    return;
  }
  double W = t->list.width, H = t->list.height;
  double fx = (px / W - t->ax1) / (t->ax2 - t->ax1);
  // Rows count from 0 at the top, so the last row, 299 of 300, is height 0. Units_To_Pixel
  // subtracts the same 1 to make the two agree.
  double fy = ((H - py - 1) / H - t->ay1) / (t->ay2 - t->ay1);
  gx = t->ux1 + fx * (t->ux2 - t->ux1);
  gy = t->uy1 + fy * (t->uy2 - t->uy1);
}
void Units_To_Pixel(int win, double gx, double gy, int& px, int& py) {
  Target* t = Find_Target(Target_Window, win);
  if (!t) {
    px = static_cast<int>(gx);
    py = static_cast<int>(gy);
    return;
  }
  Point2 p = To_Pixel(*t, gx, gy);
  px = static_cast<int>(std::lround(p.x));
  py = static_cast<int>(std::lround(p.y)) - 1;
}

// ---- for the kit's drawing modules
bool Target_Pixel(double x, double y, Point2& p) {
  Target* t = Cur();
  if (!t) return false;
  p = To_Pixel(*t, x, y);
  return true;
}
Primitive Styled_Primitive(Prim_Kind kind) {
  Target* t = Cur();
  if (!t) {
    // Gives the caller a plain primitive to go on filling; Record_Primitive will drop it if there
    // is still no target.
    Primitive p;
    p.kind = kind;
    return p;
  }
  return Base(*t, kind);
}
// The points must already be pixels, as Target_Pixel or Plot_Map::Pixel give them; no conversion
// happens here.
void Record_Primitive(Primitive p) {
  if (Target* t = Cur()) Add(*t, std::move(p));
}
Point2 Plot_Map::Pixel(double x, double y) const {
  auto frac = [](double v, double a, double b, int scale) {
    if (scale == Scale_Log) {
      // NaN marks a point that cannot be placed, where Plot_Axis would put it at the axis start.
      // The negated comparisons catch NaN input too.
      if (!(v > 0) || !(a > 0) || !(b > 0) || a == b) return std::nan("");
      return (std::log10(v) - std::log10(a)) / (std::log10(b) - std::log10(a));
    }
    return b != a ? (v - a) / (b - a) : 0.0;
  };
  return {left + frac(x, u1, u2, xscale) * (right - left),
          bottom + frac(y, v1, v2, yscale) * (top - bottom)};
}
// A snapshot of the plot frame in pixels and its scales, for converting many points without
// looking up the target each time. It does not follow later changes of area, units or size, so
// take it again after them.
bool Current_Plot_Map(Plot_Map& m) {
  Target* t = Cur();
  if (!t) return false;
  const double ux = t->ux1 + t->px1 * (t->ux2 - t->ux1), ux2 = t->ux1 + t->px2 * (t->ux2 - t->ux1);
  const double uy = t->uy1 + t->py1 * (t->uy2 - t->uy1), uy2 = t->uy1 + t->py2 * (t->uy2 - t->uy1);
  const Point2 a = To_Pixel(*t, ux, uy), b = To_Pixel(*t, ux2, uy2);
  m.left = a.x;
  m.bottom = a.y;
  m.right = b.x;
  m.top = b.y;
  m.u1 = t->pu1;
  m.v1 = t->pv1;
  m.u2 = t->pu2;
  m.v2 = t->pv2;
  m.xscale = t->xscale;
  m.yscale = t->yscale;
  return true;
}

bool IGrSaveImage(std::string_view file) { return Save_Target(G().kind, G().id, file); }

void IGrHardCopySelect(int set, int device) {
  (void)set;
  G().hard_device = device;
}
void IGrHardCopyOptions(int option, int value) { G().hard_options[option] = value; }
int Hardcopy_Option(int option) {
  const auto it = G().hard_options.find(option);
  return it == G().hard_options.end() ? 0 : it->second;
}
void WHardcopyOptions(int set, std::string* file) {
  (void)set;
  if (file) G().hard_file = *file;
}
bool Hardcopy_Open() { return G().hard_bitmap != 0; }
// Works in two steps. A call with anything but "S" opens a hard copy: a hidden bitmap becomes the
// selected target and collects the drawing. A call with "S" writes its list in the chosen format,
// destroys the bitmap and selects the former target again.
void IGrHardCopy(std::string_view what) {
  Graphics_State& g = G();
  std::string w(what);
  while (!w.empty() && w.back() == ' ') w.pop_back();
  if (w == "S" || w == "s") {
    if (!g.hard_bitmap) return;
    std::string file = g.hard_file;
    while (!file.empty() && file.back() == ' ') file.pop_back();
    std::size_t slash = file.find_last_of('/');
    std::size_t dot = file.find_last_of('.');
    // A dot counts as an extension only after the last slash: "out.d/plot" has none and becomes
    // "out.d/plot.ps".
    bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // This refers into the hard copy's bitmap, so all writing must be finished before
    // WBitmapDestroy below.
    const Display_List& dl = *Target_Display_List(Target_Bitmap, g.hard_bitmap);
    bool ok = false;
    switch (g.hard_device) {
      case Hard_PostScript:
        ok = !file.empty() && Write_PostScript(dl, has_ext ? file : file + ".ps");
        break;
      case Hard_SVG:
        ok = !file.empty() && Write_SVG(dl, has_ext ? file : file + ".svg");
        break;
      case Hard_Metafile: {
        // the enhanced metafile when asked for (option 27 = 2) or named .emf
        std::string ext = ftext::Lower(has_ext ? file.substr(dot + 1) : std::string());
        if (Hardcopy_Option(27) == 2 || ext == "emf")
          ok = !file.empty() && Write_EMF(dl, has_ext ? file : file + ".emf");
        else
          ok = !file.empty() && Write_WMF(dl, has_ext ? file : file + ".wmf");
        break;
      }
      case Hard_Printer: {
        // printed to a file named in the print-options dialog, or else as PostScript handed
        // to the print command and removed afterwards
        if (std::string named = Take_Print_File(); !named.empty()) {
          file = named;
          ok = Write_PostScript(dl, named);
          break;
        }
        std::string dir = IOsVariable("TMPDIR");
        if (dir.empty()) dir = "/tmp";
        static int serial = 0;
        // The process number and a running count give different names to plots of several
        // processes and to successive plots of one.
        const std::string ps = dir + "/rvs-plot-" + std::to_string(static_cast<long>(::getpid())) + "-" +
                               std::to_string(++serial) + ".ps";
        file = ps;
        // Printing is tried only if the file was written. It is deleted next in either case, so
        // Print_PostScript_File must be done with it when it returns.
        ok = Write_PostScript(dl, ps) && Print_PostScript_File(ps);
        osys::Delete_File(ps);
        break;
      }
      case Hard_Bitmap: {
        std::string f = has_ext ? file : file + ".png";
        // The extension selects the format, and one not listed here gets PNG data under the name
        // as given.
        std::string ext = ftext::Lower(f.substr(f.find_last_of('.') + 1));
        Image img = Render(dl);
        if (file.empty()) break;
        if (ext == "jpg" || ext == "jpeg") ok = Write_JPEG(img, f);
        else if (ext == "bmp") ok = Write_BMP(img, f);
        else if (ext == "pcx") ok = Write_PCX(img, f);
        else ok = Write_PNG(img, f);
        break;
      }
      case Hard_DXF:
        ok = !file.empty() && Write_DXF(dl, has_ext ? file : file + ".dxf");
        break;
      case Hard_CGM:
        ok = !file.empty() && Write_CGM(dl, has_ext ? file : file + ".cgm");
        break;
      default:
        break;
    }
    std::string why;
    if (g.hard_device == Hard_Printer) why = ": the print command failed";
    Note("hardcopy device " + std::to_string(g.hard_device) + " " + Quote(file) +
         (ok ? " written" : " not written" + why));
    // A missing file name, a failed writer and an unknown device all end here, as ok is still
    // false.
    if (!ok) Kit_Set_Error(Err_File);
    // Destroying the selected bitmap moves the selection to window 0, so the saved target has to
    // be restored after this and not before.
    WBitmapDestroy(g.hard_bitmap);
    g.hard_bitmap = 0;
    g.kind = g.saved_kind;
    g.id = g.saved_id;
    return;
  }
  // Opening again while a hard copy is open discards the earlier one unwritten.
  if (g.hard_bitmap) WBitmapDestroy(g.hard_bitmap);
  // An empty name keeps the file set through WHardcopyOptions or the previous opening.
  if (!w.empty()) g.hard_file = w;
  int width = 1200, height = 800;
  Target_Size(g.kind, g.id, width, height);
  // Target_Size overwrites the starting values with 0 when the target is gone, so the default size
  // is set again.
  if (width <= 0 || height <= 0) {
    width = 1200;
    height = 800;
  }
  g.saved_kind = g.kind;
  g.saved_id = g.id;
  int h = 0;
  // The bitmap starts with default units, area and style, so a program must set its own after
  // opening, before it draws.
  WBitmapCreate(h, width, height);
  // If the bitmap cannot be made, no hard copy is open and the selection is unchanged: drawing
  // continues on the former target, and a later "S" does nothing.
  g.hard_bitmap = h > 0 ? h : 0;
  if (h > 0) {
    g.kind = Target_Bitmap;
    g.id = h;
  }
}

// Returns the drawing side of the kit to its starting state. Bitmaps and an unfinished hard copy
// are dropped, and handles from before are no longer valid. Picture fields live outside
// Graphics_State and are cleared separately.
void Graphics_Reset() {
  G() = Graphics_State{};
  Picture_Fields().clear();
  Presentation_Reset();
  Charts_Reset();
  View3D_Reset();
  Palette_Reset();
}

}  // namespace kit
