/*
 * Builds a scaled surface of vertices, facets and labels from an intensity grid, and keeps the
 * viewpoint from which it is seen. The drag, wheel and timer functions change the angles or
 * distance in Model3D_View and end by recomputing the observer, so the stored position follows
 * them. Build_Model3D takes only the scale from the view: turning needs a redraw, while a new
 * scale or a smoothed grid needs a new build. Model3D_Command carries out no drawing or smoothing
 * itself but returns flags for its caller.
 */
#include "plot/images/model3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/ops/smoothing.h"

namespace grafel {

int Model_Colour = 160 + 256 * 50 + 65536 * 192;
int Edge_Colour = 0;
// Degrees per timer tick; the sign is the direction of turning.
float Animation_Step = 4.0f;

namespace {
constexpr float Deg = 3.14159265358979f / 180.0f;
}

// Angles are in degrees and y points up: with both angles 0 and distance 20 the position is (0, 0,
// 20), and a rotation of 90 moves it to the x axis.
std::array<float, 3> Calc_Position(float e, float r, float d) {
  return {d * std::cos(e * Deg) * std::sin(r * Deg), d * std::sin(e * Deg), d * std::cos(e * Deg) * std::cos(r * Deg)};
}

void Calc_Observer_Position(Model3D_View& v) { v.observer = Calc_Position(v.elevation, v.rotation, v.distance); }
void Calc_Light_Position(Model3D_View& v) {
  v.light = Calc_Position(v.light_elevation, v.light_rotation, v.light_distance);
}

void Drag_Model3D(Model3D_View& v, float x0, float y0, float x, float y, float width, float height) {
  if (width != 0.0f) {
    // A drag across the full width turns by 180 degrees; 200 to the right in a width of 800 gives
    // -45. A width of 0 is skipped because it is the divisor.
    v.rotation += (x0 - x) * 180.0f / width;
    while (v.rotation > 180.0f) v.rotation -= 360.0f;
    while (v.rotation < -180.0f) v.rotation += 360.0f;
  }
  if (height != 0.0f) {
    v.elevation += (y0 - y) * 180.0f / height;
    // Stops short of the pole, where cos e is 0 and the rotation would no longer move the
    // observer.
    if (v.elevation >= 90.0f) v.elevation = 89.9f;
    if (v.elevation <= -90.0f) v.elevation = -89.9f;
  }
  Calc_Observer_Position(v);
}

void Wheel_Model3D(Model3D_View& v, int button) {
  if (button == 4) v.distance = std::min(v.distance + 1.0f, 30.0f);
  else if (button == 5) v.distance = std::max(v.distance - 1.0f, 2.0f);
  Calc_Observer_Position(v);
}

void Tick_Model3D(Model3D_View& v) {
  v.rotation += Animation_Step;
  // Restarts at a fixed angle instead of subtracting 360, so with a step of 4 each further turn
  // repeats -176, -172 and so on up to 180.
  if (v.rotation > 180.0f) v.rotation = Animation_Step - 180.0f;
  else if (v.rotation < -180.0f) v.rotation = 180.0f + Animation_Step;
  Calc_Observer_Position(v);
}

void Smooth_Model3D_Grid(Model3D_Grid& g) {
  if (g.nx < 1 || g.ny < 1 || g.z.size() < static_cast<std::size_t>(g.nx) * g.ny) return;
  // The points of one pattern are contiguous, so this pass smooths them directly in g.z.
  for (int j = 0; j < g.ny; ++j)
    Smooth_Savitzky_Golay5(std::span<float>(g.z.data() + static_cast<std::size_t>(j) * g.nx, static_cast<std::size_t>(g.nx)));
  // Values of one point across the patterns lie nx apart, so they are gathered in a buffer,
  // smoothed and written back. This pass works on the result of the first.
  std::vector<float> row(static_cast<std::size_t>(g.ny));
  for (int i = 0; i < g.nx; ++i) {
    for (int j = 0; j < g.ny; ++j) row[static_cast<std::size_t>(j)] = g.z[static_cast<std::size_t>(j) * g.nx + i];
    Smooth_Savitzky_Golay5(row);
    for (int j = 0; j < g.ny; ++j) g.z[static_cast<std::size_t>(j) * g.nx + i] = row[static_cast<std::size_t>(j)];
  }
}

namespace {

std::string Label(float v) { return std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(F20.1)", v)))); }

}  // namespace

bool Build_Model3D(const Model3D_Grid& g, const Model3D_View& v, Model3D& m, std::string& message) {
  m = Model3D{};
  // Negative sizes count as 0 before the unsigned product, which would otherwise become huge.
  const std::size_t n = static_cast<std::size_t>(std::max(g.nx, 0)) * static_cast<std::size_t>(std::max(g.ny, 0));
  if (g.nx < 2 || g.ny < 2 || g.z.size() < n || g.x_values.size() < static_cast<std::size_t>(g.nx) ||
      g.y_values.size() < static_cast<std::size_t>(g.ny)) {
    message = "The 3D model needs at least two points in each of two patterns";
    return false;
  }
  const auto [zmin_it, zmax_it] = std::minmax_element(g.z.begin(), g.z.begin() + static_cast<std::ptrdiff_t>(n));
  const float zmin = *zmin_it, zmax = *zmax_it;
  // The height formula divides by this range, so it must be positive and finite; the negated
  // comparison also refuses NaN.
  if (!(zmax > zmin) || !std::isfinite(zmax - zmin)) {
    message = "The 3D model needs intensities that are not all equal";
    return false;
  }
  const float sx = v.scale[0], sy = v.scale[1], sz = v.scale[2];
  m.x.resize(n);
  m.y.resize(n);
  m.z.resize(n);
  for (int j = 1; j <= g.ny; ++j)
    for (int i = 1; i <= g.nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j - 1) * g.nx + (i - 1);
      // The surface spans 3 sx across and 2 sz in depth, centred on 0: five points at scale 1 lie
      // at -1.5, -0.75, 0, 0.75 and 1.5.
      m.x[k] = -1.5f * sx + static_cast<float>(i - 1) * 3.0f * sx / static_cast<float>(g.nx - 1);
      m.z[k] = -sz + static_cast<float>(j - 1) * 2.0f * sz / static_cast<float>(g.ny - 1);
      // Heights span 2.5 sy with a third of it below 0: at scale 1 the minimum lies at -0.83 and
      // the maximum at 1.67.
      m.y[k] = (g.z[k] - zmin) * 2.5f * sy / (zmax - zmin) - 2.5f * sy / 3.0f;
    }
  for (int j = 1; j < g.ny; ++j)
    for (int i = 1; i < g.nx; ++i) {
      // Number of the cell's first vertex, counted from 1. With nx = 3, j = 2 and i = 1 it is 4,
      // and the closed facet is 4, 5, 8, 7, 4.
      const int a = (j - 1) * g.nx + i;
      m.facets.push_back({a, a + 1, a + 1 + g.nx, a + g.nx, a});
    }
  const float x1 = g.x_values.front(), xn = g.x_values[static_cast<std::size_t>(g.nx - 1)];
  for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) m.x_labels.push_back(Label(x1 + f * (xn - x1)));
  const int ny = g.ny;
  // Integer quarters of the pattern count: 10 patterns give 1, 2, 5, 7 and 10.
  const int at[5] = {1, ny / 4, ny / 2, 3 * ny / 4, ny};
  for (int q = 0; q < 5; ++q) {
    const bool inner = q > 0 && q < 4;
    // With four patterns or fewer the quarters would repeat one, as 1, 1, 2, 3, 4 for four. The
    // blank is still stored because Model3D_To_Kit places label q at q / 4 of the axis.
    if (inner && ny <= 4) m.y_labels.push_back("");
    else m.y_labels.push_back(Label(g.y_values[static_cast<std::size_t>(std::max(at[q], 1) - 1)]));
  }
  m.x_caption = std::string(ftext::Trim(g.x_caption.substr(0, 40)));
  m.y_caption = std::string(ftext::Trim(g.y_caption.substr(0, 30)));
  // Kept with the model because the axes are placed from it later, when the view's scale may
  // already differ from the one built with.
  m.scale = v.scale;
  m.materials = {Model_Colour, 30 + 256 * 212 + 65536 * 192, 192, 256 * 192, 65536 * 192, 0};
  return true;
}

std::string Model3D_File_Name(const std::string& chosen) {
  const std::string t(ftext::Trim(chosen));
  // Only a "." of the file's own name starts an extension, not one of its folders.
  const std::size_t slash = t.find_last_of("/\\");
  const std::size_t dot = t.rfind('.');
  // "run.dat" becomes "run.w3d", while "set.1/run" keeps its folder and becomes "set.1/run.w3d".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return t + ".w3d";
  return t.substr(0, dot + 1) + "w3d";
}

bool Set_Model3D_Scale(Model3D_View& v, const std::array<float, 3>& s) {
  // One bad factor, NaN included, refuses all three and leaves the view's scale unchanged.
  for (float f : s)
    if (!(f >= 0.2f && f <= 5.0f)) return false;
  v.scale = s;
  return true;
}

}  // namespace grafel

namespace grafel {

Model3D_Action Model3D_Command(int id, Model3D_View& v) {
  Model3D_Action a;
  if (id >= 40050 && id <= 40055) {
    // The six consecutive ids map to methods 0 to 5, so 40054 selects 4.
    v.render_method = id - 40050;
    a.redraw = true;
    return a;
  }
  switch (id) {
    case 40032:
      a.info = "This option is not working presently, please use the W3D option. ";
      break;
    case 40041:
      a.leave = true;
      break;
    case 40061:
      // Smoothing changes the grid, so the model has to be built again before it is drawn.
      a.smooth = a.rebuild = a.redraw = true;
      break;
    case 40040:
    case 40060:
    case 40071: {
      const float s = id == 40040 ? 5.0f : id == 40060 ? 2.0f : 1.0f;
      // A new speed keeps the direction: at -2, choosing 5 gives -5.
      Animation_Step = Animation_Step < 0 ? -s : s;
      a.timer_on = true;
      break;
    }
    case 40073:
      Animation_Step = std::fabs(Animation_Step);
      break;
    case 40074:
      Animation_Step = -std::fabs(Animation_Step);
      break;
    case 40059:
      a.timer_off = true;
      break;
    default:
      break;
  }
  return a;
}

}  // namespace grafel
