/*
 * Cuts a flat section out of the loaded density map, derives contour levels for it and draws it
 * into a bitmap as lines, filled bands or a tilted 3D view. Draw_Map_Section drives the work:
 * Fill_Section writes the node values, their coordinates and the plot limits into the shared view
 * state, Compute_Levels reads them, and the 2D or 3D drawing follows, with the legend last. The
 * atom overlay, the frame and the pointer readout take their coordinates from that same state, so
 * they fit only the section filled last. Layers are numbered from 1 in the view state and from 0
 * in the arrays.
 */
#include "tools/ondara/section_draw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/kit/contour.h"
#include "platform/kit/graphics.h"
#include "platform/kit/presentation.h"
#include "platform/kit/view3d.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "lib/symmetry/atoms_in_cell.h"
#include "tools/ondara/map_model.h"

namespace ondara {

namespace {

// Cell axes (0 x, 1 y, 2 z) along the horizontal, vertical and depth directions of a view.
std::array<int, 3> View_Axes(int view) {
  // The three views are cyclic shifts of x, y, z, so the axes keep their handedness. A view number
  // outside 2 and 3 is treated as view 1.
  switch (view) {
    case 2: return {1, 2, 0};
    case 3: return {2, 0, 1};
    default: return {0, 1, 2};
  }
}
// Rho_Ext at horizontal index i, vertical index j, layer k (0-based) of a view.
float Ext_Value(int view, int i, int j, int k) {
  // This undoes View_Axes: in view 2 the horizontal index runs along y, the vertical along z and
  // the layer along x, hence r(k, i, j). Indices are not checked here, so callers test Ext_Ready
  // first.
  const auto& r = Map().Rho_Ext;
  switch (view) {
    case 2: return r(k, i, j);
    case 3: return r(j, k, i);
    default: return r(i, j, k);
  }
}
// The extended map must have one node more than the grid has intervals along each axis, because
// both limits carry a node. An array of another size does not belong to the present grid and must
// not be indexed with it.
bool Ext_Ready() {
  const Map_State& m = Map();
  return m.Ngrid[0] > 0 && m.Ngrid[1] > 0 && m.Ngrid[2] > 0 && m.Rho_Ext.nx() == m.Ngrid[0] + 1 &&
         m.Rho_Ext.ny() == m.Ngrid[1] + 1 && m.Rho_Ext.nz() == m.Ngrid[2] + 1;
}
// Section_Box holds the lower limits in elements 0 to 2 and the upper ones in 3 to 5, in the order
// horizontal, vertical, depth. It depends on the view axis and the map limits, so it has to be set
// again after either changes.
void Set_Section_Box() {
  View_State& v = View();
  const Map_State& m = Map();
  const auto ax = View_Axes(v.View_Axis);
  for (int d = 0; d < 3; ++d) {
    const auto a = static_cast<std::size_t>(ax[static_cast<std::size_t>(d)]);
    v.Section_Box[static_cast<std::size_t>(d)] = m.Map_Limits[a][0];
    v.Section_Box[static_cast<std::size_t>(d + 3)] = m.Map_Limits[a][1];
    // Without a grid the count is 0, and the maximum keeps the division defined. With limits 0 to
    // 1 and 50 intervals the step is 0.02.
    const int n = std::max(1, m.Ngrid[a]);
    v.Section_Step[static_cast<std::size_t>(d)] = std::fabs(m.Map_Limits[a][1] - m.Map_Limits[a][0]) / static_cast<float>(n);
  }
}
int Grid_Along(int view, int d) { return Map().Ngrid[static_cast<std::size_t>(View_Axes(view)[static_cast<std::size_t>(d)])]; }
// Palette colour (0xRRGGBB) as red + 256 green + 65536 blue.
int Kit_Colour(int palette) {
  // A negative palette answer becomes black. Red and blue change places while green stays where it
  // is: 0xFF8000 turns into 0x0080FF.
  const int c = std::max(0, kit::Palette_Colour(palette));
  return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
}
std::string Fixed(double value, int width, int decimals) {
  char b[64];
  // A number wider than the field widens the text instead of being cut to the width; only the
  // buffer size truncates it.
  std::snprintf(b, sizeof b, "%*.*f", width, decimals, value);
  return b;
}

}  // namespace

void Draw_Contour_2D(const char* h_title, const char* v_title);
void Draw_Contour_3D(const char* h_title, const char* v_title);
void Draw_Legend();

View_State& View() {
  // One state serves the whole program, created on the first call; callers get a reference, so a
  // change is seen by all of them at once.
  static View_State v;
  return v;
}

int Level_Palette_Colour(int level) {
  const int j = std::clamp(level, 1, kMax_Levels);
  const int c = Settings().Level_Style[static_cast<std::size_t>(j - 1)].Colour;
  // Levels count from 1. A style colour of 0 or beyond the palette means a default, taken from
  // consecutive entries: level 3 without a usable colour gets entry 199.
  return c > 0 && c < kit::kPalette_Size ? c : 196 + j;
}

// There is one more layer than depth intervals, as both end nodes count; 50 intervals give layers
// 1 to 51.
int Depth_Layers() { return Grid_Along(View().View_Axis, 2) + 1; }
// Each view direction has its own layer number, so changing the view and coming back finds the
// layer left there. The result is a reference, and the stepping functions write through it.
int& Current_Layer() {
  View_State& v = View();
  return v.View_Axis == 2 ? v.Layer_X : v.View_Axis == 3 ? v.Layer_Y : v.Layer_Z;
}
void Next_Layer() {
  // Stepping works on a single layer, so it first ends any summing of layers.
  View().Add_Layers = false;
  View().Nlayer_Ranges = 1;
  int& l = Current_Layer();
  // The number stops at the ends and does not wrap round. It also pulls a stale number back into
  // range after the grid has shrunk.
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
  // The order is 1, 2, 3 and back to 1. Summing and the sign filter are reset because their depth
  // ranges referred to the old view's depth axis.
  v.View_Axis = v.View_Axis % 3 + 1;
  v.Add_Layers = false;
  v.Nlayer_Ranges = 1;
  v.Sum_All = true;
  v.Sum_Positive = v.Sum_Negative = false;
}

void Fill_Axis_Section() {
  View_State& v = View();
  Set_Section_Box();
  // An empty section is the signal for nothing to draw; Draw_Map_Section tests for it after the
  // fill.
  if (!Ext_Ready()) {
    v.N1 = v.N2 = 0;
    v.Section.clear();
    return;
  }
  const int nh = Grid_Along(v.View_Axis, 0), nv = Grid_Along(v.View_Axis, 1), nd = Grid_Along(v.View_Axis, 2);
  v.N1 = nh + 1;
  v.N2 = nv + 1;
  // Values are stored row by row with the horizontal index running fastest: node (i, j) is at j *
  // N1 + i. They start at zero because layers are added up into them.
  v.Section.assign(static_cast<std::size_t>(v.N1) * static_cast<std::size_t>(v.N2), 0.0);
  if (!v.Add_Layers) v.Nlayer_Ranges = 1;
  // At most two depth ranges are summed. Layers that lie in both are added twice.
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
    // A range whose start lies above its end runs no layer and contributes nothing.
    for (int k = lo; k <= hi; ++k)
      for (int j = 0; j < v.N2; ++j)
        for (int i = 0; i < v.N1; ++i) {
          const float x = Ext_Value(v.View_Axis, i, j, k - 1);
          // Sum_All overrides the sign flags. Zero counts as positive, and a value that is
          // filtered out leaves the node's sum as it was.
          if (v.Sum_All || (v.Sum_Positive && x >= 0) || (v.Sum_Negative && x < 0))
            v.Section[static_cast<std::size_t>(j) * static_cast<std::size_t>(v.N1) + static_cast<std::size_t>(i)] += x;
        }
  }
}


namespace {

// In-plane Cartesian pair of a view: view 1 (X, Y), view 2 (Y, Z), view 3 (Z, X).
std::array<int, 2> Cart_Pair(int view) {
  // These are the Cartesian components that serve as horizontal and vertical axes when a section
  // is drawn in angstrom; they follow the same cyclic order as View_Axes.
  switch (view) {
    case 2: return {1, 2};
    case 3: return {2, 0};
    default: return {0, 1};
  }
}
V3 View_Frac(int view, double h, double v, double d) {
  const auto ax = View_Axes(view);
  V3 f{};
  // Puts view-ordered values back into cell order: in view 2 the triple (h, v, d) becomes x = d, y
  // = h, z = v.
  f[static_cast<std::size_t>(ax[0])] = static_cast<float>(h);
  f[static_cast<std::size_t>(ax[1])] = static_cast<float>(v);
  f[static_cast<std::size_t>(ax[2])] = static_cast<float>(d);
  return f;
}
// The same sign filter as in Fill_Axis_Section; the two must change together, or straight and
// oblique sections would sum differently.
bool Keep(const View_State& v, double x) { return v.Sum_All || (v.Sum_Positive && x >= 0) || (v.Sum_Negative && x < 0); }
// Layer index range of range r (1-based layers, clamped to 1..nd).
void Layer_Bounds(const View_State& v, int r, int nd, int& lo, int& hi) {
  const double dstep = v.Section_Step[2];
  if (!v.Add_Layers) {
    // Without summing, r is ignored and the layer may be nd + 1, the node on the upper limit;
    // summed ranges end at nd.
    lo = hi = std::clamp(Current_Layer(), 1, nd + 1);
    return;
  }
  const auto& rr = v.Layer_Range[static_cast<std::size_t>(r)];
  lo = dstep > 0 ? static_cast<int>(std::lround(rr[0] / dstep)) : 1;
  hi = dstep > 0 ? static_cast<int>(std::lround(rr[1] / dstep)) : 1;
  lo = std::clamp(lo, 1, nd);
  hi = std::clamp(hi, 1, nd);
}

void Fill_Plane_Section() {
  View_State& v = View();
  const Map_State& m = Map();
  // The summing options are set on a copy, so the plane kept in the view state is not altered by
  // drawing.
  Plane_State p = v.Plane;
  p.Add_Layers = v.Add_Layers;
  p.Add_From = v.Add_From;
  p.Add_To = v.Add_To;
  const gemlat::Array3<float> s = Resample_Plane_Section(m.Map_Cell, m.Rho, p);
  v.N1 = v.N2 = 50;
  v.Section.assign(2500, 0.0);
  for (int j = 0; j < 50; ++j)
    for (int i = 0; i < 50; ++i) v.Section[static_cast<std::size_t>(j * 50 + i)] = s(i, j, 0);
  // Fifty nodes span 49 intervals: a window 9.8 wide gets steps of 0.2. A window with almost no
  // width gets steps of 1, which keeps the nodes apart and the plot limits from coinciding.
  auto step = [](float a, float b) {
    const float d = std::fabs(b - a) / 49.0f;
    return d <= 1e-4f ? 1.0f : d;
  };
  const float dh = step(p.Box[0], p.Box[1]), dv = step(p.Box[2], p.Box[3]);
  v.Xs.resize(50);
  v.Ys.resize(50);
  for (int i = 0; i < 50; ++i) {
    v.Xs[static_cast<std::size_t>(i)] = p.Box[0] + static_cast<double>(i) * dh;
    v.Ys[static_cast<std::size_t>(i)] = p.Box[2] + static_cast<double>(i) * dv;
  }
  // The limits come from the node positions and not from the window's upper values, so they also
  // hold when the step was replaced by 1.
  v.Units = {p.Box[0], p.Box[2], p.Box[0] + 49.0 * dh, p.Box[2] + 49.0 * dv};
  // Corners go round in the order A (low, low), B (low, high), C (high, high), D (high, low), the
  // order the frame and the corner mask expect.
  const float c[8] = {p.Box[0], p.Box[2], p.Box[0], p.Box[3], p.Box[1], p.Box[3], p.Box[1], p.Box[2]};
  std::copy(std::begin(c), std::end(c), v.Section_Corners.begin());
}

// An oblique layer: the parallelogram of the section put on a Cartesian grid of twice the
// nodes, each point interpolated in the cell's period at the layer's depth.
void Fill_Oblique_Section() {
  View_State& v = View();
  const Map_State& m = Map();
  const int view = v.View_Axis;
  const int nh = Grid_Along(view, 0), nv = Grid_Along(view, 1), nd = Grid_Along(view, 2);
  const auto pair = Cart_Pair(view);
  // Layer 1 lies on the lower depth limit, hence the subtraction of 1 before multiplying by the
  // step.
  const double d = (std::clamp(Current_Layer(), 1, nd + 1) - 1) * static_cast<double>(v.Section_Step[2]) + v.Section_Box[2];
  // The section's corners in cell fractions, in the order A, B, C, D used for Section_Corners.
  const double hv[4][2] = {{v.Section_Box[0], v.Section_Box[1]}, {v.Section_Box[0], v.Section_Box[4]},
                           {v.Section_Box[3], v.Section_Box[4]}, {v.Section_Box[3], v.Section_Box[1]}};
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (int c = 0; c < 4; ++c) {
    const V3 cart = Frac_To_Cart(m.Map_Cell, View_Frac(view, hv[c][0], hv[c][1], d));
    const float x = cart[static_cast<std::size_t>(pair[0])], y = cart[static_cast<std::size_t>(pair[1])];
    v.Section_Corners[static_cast<std::size_t>(2 * c)] = x;
    v.Section_Corners[static_cast<std::size_t>(2 * c + 1)] = y;
    // The first corner starts the bounding box; starting from zero would wrongly pull the origin
    // into sections that lie away from it.
    xmin = c == 0 ? x : std::min(xmin, x);
    xmax = c == 0 ? x : std::max(xmax, x);
    ymin = c == 0 ? y : std::min(ymin, y);
    ymax = c == 0 ? y : std::max(ymax, y);
  }
  const auto& sc = v.Section_Corners;
  // Case 2 has A and D at the same height, so the lower edge is level; case 1 has A above or below
  // B, so the sides are upright; 0 is neither. Mask_Oblique_Corners chooses its triangles by it.
  v.Corner_Case = std::fabs(sc[7] - sc[1]) <= 1e-4f ? 2 : std::fabs(sc[2] - sc[0]) <= 1e-4f ? 1 : 0;
  // The divisors are not zero, because Fill_Section calls this only after Ext_Ready has found a
  // grid along each axis. With 40 intervals there are 80 steps and 81 nodes.
  const float xs = std::fabs(xmax - xmin) / static_cast<float>(2 * nh), ys = std::fabs(ymax - ymin) / static_cast<float>(2 * nv);
  v.Cart_Box = {xmin, xs, xmax, ymin, ys, ymax};
  v.N1 = 2 * nh + 1;
  v.N2 = 2 * nv + 1;
  v.Section.assign(static_cast<std::size_t>(v.N1) * static_cast<std::size_t>(v.N2), 0.0);
  v.Xs.resize(static_cast<std::size_t>(v.N1));
  v.Ys.resize(static_cast<std::size_t>(v.N2));
  for (int i = 0; i < v.N1; ++i) v.Xs[static_cast<std::size_t>(i)] = xmin + static_cast<double>(i) * xs;
  for (int j = 0; j < v.N2; ++j) v.Ys[static_cast<std::size_t>(j)] = ymin + static_cast<double>(j) * ys;
  v.Units = {xmin, ymin, xmax, ymax};
  const auto ax = View_Axes(view);
  // the Cartesian coordinate normal to the section, that of the layer's origin
  const V3 origin = Frac_To_Cart(m.Map_Cell, View_Frac(view, v.Section_Box[0], v.Section_Box[1], d));
  const int ranges = v.Add_Layers ? std::clamp(v.Nlayer_Ranges, 1, 2) : 1;
  for (int r = 0; r < ranges; ++r) {
    int lo = 1, hi = 1;
    Layer_Bounds(v, r, nd, lo, hi);
    for (int k = lo; k <= hi; ++k) {
      const double depth = (k - 1) * static_cast<double>(v.Section_Step[2]) + v.Section_Box[2];
      for (int j = 0; j < v.N2; ++j)
        for (int i = 0; i < v.N1; ++i) {
          // The grid covers the whole bounding rectangle, so nodes outside the parallelogram get
          // values too; the 2D drawing paints over them afterwards.
          V3 cart = origin;
          cart[static_cast<std::size_t>(pair[0])] = static_cast<float>(v.Xs[static_cast<std::size_t>(i)]);
          cart[static_cast<std::size_t>(pair[1])] = static_cast<float>(v.Ys[static_cast<std::size_t>(j)]);
          V3 f = Cart_To_Frac(m.Map_Cell, cart);
          // The in-plane fractions are the same for each summed layer; only this depth value
          // changes with k.
          f[static_cast<std::size_t>(ax[2])] = static_cast<float>(depth);
          const float x = Interpolate_Rho(f[0], f[1], f[2]);
          if (Keep(v, x)) v.Section[static_cast<std::size_t>(j) * static_cast<std::size_t>(v.N1) + static_cast<std::size_t>(i)] += x;
        }
    }
  }
}

}  // namespace

void Fill_Section() {
  View_State& v = View();
  const Map_State& m = Map();
  // The flag is cleared before any choice is made, since the atom overlay and the pointer readout
  // would otherwise take straight or plane sections for oblique ones.
  v.Oblique = false;
  if (!v.Add_Layers) v.Nlayer_Ranges = 1;
  // Plane mode takes precedence over the view axis. The oblique test follows, and the straight
  // section is what remains.
  if (v.Plane_Mode) {
    if (!Ext_Ready()) {
      v.N1 = v.N2 = 0;
      v.Section.clear();
      return;
    }
    Fill_Plane_Section();
    return;
  }
  // Fill_Oblique_Section reads the box and steps without setting them, so they must be current
  // before it is called.
  Set_Section_Box();
  if (Ext_Ready() && m.Oblique_View[static_cast<std::size_t>(std::clamp(v.View_Axis, 1, 3) - 1)] == 1) {
    v.Oblique = true;
    Fill_Oblique_Section();
    return;
  }
  Fill_Axis_Section();
  // If the extended map is not ready, N1 and N2 are 0 here and both coordinate lists end up empty,
  // like the section.
  v.Xs.resize(static_cast<std::size_t>(v.N1));
  v.Ys.resize(static_cast<std::size_t>(v.N2));
  for (int i = 0; i < v.N1; ++i) v.Xs[static_cast<std::size_t>(i)] = v.Section_Box[0] + i * static_cast<double>(v.Section_Step[0]);
  for (int j = 0; j < v.N2; ++j) v.Ys[static_cast<std::size_t>(j)] = v.Section_Box[1] + j * static_cast<double>(v.Section_Step[1]);
  if (v.Section_Box[3] < v.Section_Box[0]) std::reverse(v.Xs.begin(), v.Xs.end());
  v.Units = {v.Section_Box[0], v.Section_Box[1], v.Section_Box[3], v.Section_Box[4]};
}

namespace {
// Atoms after symmetry expansion, kept between drawings so that the expansion is not repeated for
// each one. The separate flag lets an empty list count as built.
gemlat::Atom_List_Type Cell_Atoms;
bool Cell_Atoms_Built = false;
}  // namespace

// Has to be called when the atoms or the space group change; until then the overlay keeps showing
// the list built earlier.
void Release_Cell_Atoms() {
  Cell_Atoms = gemlat::Atom_List_Type{};
  Cell_Atoms_Built = false;
}

// Tests each atom of the expanded cell, shifted by whole cells, against a box around the section
// and returns those inside in plot units. It relies on the box, steps and Oblique flag left by
// Fill_Section.
std::vector<Overlay_Atom> Atoms_Near_Section() {
  std::vector<Overlay_Atom> out;
  const View_State& v = View();
  const Map_State& m = Map();
  if (!Cell_Atoms_Built) {
    Cell_Atoms = gemlat::Atom_List_Type{};
    if (m.Map_Atoms.N_Atoms > 0) gemlat::Extend_Atom_List(m.Map_SpG, m.Map_Atoms, Cell_Atoms, true);
    Cell_Atoms_Built = true;
  }
  if (Cell_Atoms.N_Atoms <= 0) return out;
  const int view = std::clamp(v.View_Axis, 1, 3);
  const auto ax = View_Axes(view);
  std::array<float, 3> wlo{}, whi{};
  float depth = 0;
  if (v.Plane_Mode) {
    // In plane mode the box is in plane coordinates, the window itself and 0.1 to either side of
    // its depth.
    wlo = {v.Plane.Box[0], v.Plane.Box[2], v.Plane.Depth - 0.1f};
    whi = {v.Plane.Box[1], v.Plane.Box[3], v.Plane.Depth + 0.1f};
  } else {
    const int nd = Grid_Along(view, 2);
    depth = v.Section_Box[2] + static_cast<float>(std::clamp(Current_Layer(), 1, nd + 1) - 1) * v.Section_Step[2];
    // A single layer shows atoms up to one grid step above and below it; summed layers use the
    // limits of the sum.
    const float dlo = v.Add_Layers ? v.Add_From : depth - v.Section_Step[2];
    const float dhi = v.Add_Layers ? v.Add_To : depth + v.Section_Step[2];
    const float lo3[3] = {v.Section_Box[0], v.Section_Box[1], dlo}, hi3[3] = {v.Section_Box[3], v.Section_Box[4], dhi};
    for (int d = 0; d < 3; ++d) {
      // The limits are known in view order but stored in cell order, so that an atom's fractions
      // can be compared with them directly.
      wlo[static_cast<std::size_t>(ax[static_cast<std::size_t>(d)])] = lo3[d];
      whi[static_cast<std::size_t>(ax[static_cast<std::size_t>(d)])] = hi3[d];
    }
  }
  // The small allowance keeps atoms that lie on an upper limit from being lost to rounding.
  for (float& w : whi) w += 1e-4f;
  std::array<int, 3> t0{-1, -1, -1}, t1{1, 1, 1};
  if (!v.Plane_Mode)
    for (std::size_t a = 0; a < 3; ++a) {
      // Enough whole-cell shifts to reach the map limits: 0 to 1 gives shifts -1 to 1, and an
      // upper limit of 2.4 gives shifts up to 2. Plane mode keeps the fixed -1 to 1.
      t0[a] = static_cast<int>(std::lround(m.Map_Limits[a][0])) - 1;
      t1[a] = static_cast<int>(std::lround(m.Map_Limits[a][1]));
    }
  const auto pair = Cart_Pair(view);
  for (int n = 0; n < Cell_Atoms.N_Atoms; ++n) {
    const gemlat::Atom_Type& at = Cell_Atoms.Atoms[static_cast<std::size_t>(n)];
    std::string label = at.Label;
    while (!label.empty() && label.back() == ' ') label.pop_back();
    // For an empty label the search returns npos, which the minimum cuts to the length.
    label.erase(0, std::min(label.find_first_not_of(' '), label.size()));
    std::string up = ftext::Upper(label);
    // Labels beginning with PK in either case are taken as peaks and can be hidden; other atoms
    // are not affected by the switch.
    if (!v.Show_Peaks && up.rfind("PK", 0) == 0) continue;
    for (int tx = t0[0]; tx <= t1[0]; ++tx)
      for (int ty = t0[1]; ty <= t1[1]; ++ty)
        for (int tz = t0[2]; tz <= t1[2]; ++tz) {
          V3 p{at.X[0] + static_cast<float>(tx), at.X[1] + static_cast<float>(ty), at.X[2] + static_cast<float>(tz)};
          V3 w = p;
          if (v.Plane_Mode) w = Cart_To_Plane(v.Plane, Frac_To_Cart(m.Map_Cell, p));
          bool in = true;
          for (std::size_t a = 0; a < 3; ++a) in = in && w[a] >= wlo[a] && w[a] <= whi[a];
          if (!in) continue;
          Overlay_Atom o;
          o.label = label.substr(0, std::min<std::size_t>(20, label.size()));
          float s = 0;
          if (v.Plane_Mode) {
            o.x = w[0];
            o.y = w[1];
            s = w[2] - v.Plane.Depth;
          } else {
            // The position must be in the units the section was filled in: Cartesian for an
            // oblique section, cell fractions for a straight one.
            if (v.Oblique) {
              const V3 c = Frac_To_Cart(m.Map_Cell, p);
              o.x = c[static_cast<std::size_t>(pair[0])];
              o.y = c[static_cast<std::size_t>(pair[1])];
            } else {
              o.x = p[static_cast<std::size_t>(ax[0])];
              o.y = p[static_cast<std::size_t>(ax[1])];
            }
            s = p[static_cast<std::size_t>(ax[2])] - depth;
          }
          // The palette entry tells the side: 16 for an atom on the section within 0.0001, 192
          // above it, 128 below it.
          o.colour = std::fabs(s) <= 1e-4f ? 16 : s > 0 ? 192 : 128;
          out.push_back(o);
        }
  }
  return out;
}

std::string Section_Status_Text() {
  const View_State& v = View();
  const Map_State& m = Map();
  char b[160];
  if (v.Plane_Mode) {
    // A sum over several depths has no single plane equation, so a blank is returned.
    if (v.Add_Layers) return " ";
    const V3 n = v.Plane_Normal;
    const V3 p0 = Plane_To_Cart(v.Plane, {v.Plane.Box[0], v.Plane.Box[2], v.Plane.Depth});
    // A corner of the window is a point of the plane, and d is minus its product with the normal.
    // For the normal (0, 0, 1) and a corner at height 2.5 the constant is -2.500.
    const double d = -(static_cast<double>(n[0]) * p0[0] + static_cast<double>(n[1]) * p0[1] + static_cast<double>(n[2]) * p0[2]);
    std::string t = "Plane " + Fixed(n[0], 10, 3);
    // A negative number brings its own sign, so only the others get a plus.
    auto term = [&](double c, int w) { return c >= 0 ? "+ " + Fixed(c, w, 3) : Fixed(c, w, 3); };
    t = ftext::Trimmed(t) + " X";
    t = ftext::Trimmed(t) + " " + term(n[1], 10);
    t = ftext::Trimmed(t) + " Y";
    t = ftext::Trimmed(t) + " " + term(n[2], 10);
    t = ftext::Trimmed(t) + " Z";
    t = ftext::Trimmed(t) + " " + term(d, 12);
    t = ftext::Trimmed(t) + " = 0";
    return t.substr(0, 100);
  }
  static const char* const names[] = {"Z", "X", "Y"};
  const int view = std::clamp(v.View_Axis, 1, 3);
  const char* nm = names[view - 1];
  if (v.Add_Layers) {
    std::snprintf(b, sizeof b, " Add Layers %s           %7.4f <->%7.4f", nm, v.Add_From, v.Add_To);
    return b;
  }
  const auto d = static_cast<std::size_t>(View_Axes(view)[2]);
  const int layer = Current_Layer();
  // Layer 1 is the lower limit: with limit 0 and step 0.02, layer 11 is reported at 0.2000. The
  // total includes both end nodes.
  std::snprintf(b, sizeof b, " Layer %s: %3d/%3d           %s: %7.4f", nm, layer, m.Ngrid[d] + 1, nm,
                m.Map_Limits[d][0] + static_cast<float>(layer - 1) * m.Grid_Step[d]);
  return b;
}

// Works out the range first, then repairs it, then spaces the levels evenly inside it. It must run
// after Fill_Section, because summed layers take their range from the section. The note is left
// empty when nothing had to be adjusted.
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
    // When sigma cannot be used, the limits entered in sigma units are taken with the same numbers
    // as densities.
    if (v.Levels_In_Sigma && !in_sigma) {
      lo = v.Sigma_Level_Min;
      hi = v.Sigma_Level_Max;
    }
  } else {
    lo = std::numeric_limits<float>::max();
    hi = -std::numeric_limits<float>::max();
    // A NaN in the map changes neither limit, because comparisons with it are false and the
    // earlier value is kept.
    for (float x : m.Rho.values()) {
      lo = std::min<double>(lo, x);
      hi = std::max<double>(hi, x);
    }
    if (in_sigma) {
      lo /= m.Rho_Sigma;
      hi /= m.Rho_Sigma;
    }
  }
  // A sum of layers has a range quite unlike that of the single map values, so the section's own
  // extremes replace the limits, including those the user set.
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
    // Crossed limits are simply exchanged; only equal ones need widening.
    if (hi < lo) std::swap(lo, hi);
    if (hi == lo) {
      // The spread is a tenth of the value, but at least 0.001 so that zero works as well: 5 and 5
      // become 4.5 and 5.5, 0 and 0 become -0.001 and 0.001.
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
    // The end values themselves are not levels: four levels between 0 and 10 fall on 2, 4, 6 and
    // 8.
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
  // Mode 1 draws lines, 2 filled bands and 3 the tilted view. Any other mode returns before the
  // bitmap is touched.
  if (v.Plot_Mode < 1 || v.Plot_Mode > 3) return false;
  // Pointer_Readout refuses to answer until the 2D drawing has stored a new frame. The 3D drawing
  // stores none, so there is no readout over it.
  v.Frame_Set = false;
  kit::IGrSelect(kit::Target_Bitmap, bitmap);
  // The area is set to the whole bitmap before clearing, so that no plot area from an earlier
  // drawing limits it.
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(Kit_Colour(0));
  kit::IGrAreaClear();
  Fill_Section();
  if (v.Section.empty()) {
    // The window becomes the drawing target again, otherwise later output would land in the
    // bitmap.
    kit::IGrSelect(kit::Target_Window, 0);
    return false;
  }
  Compute_Levels(note);
  int W = 0, H = 0;
  kit::Target_Size(kit::Target_Bitmap, bitmap, W, H);
  if (W <= 0 || H <= 0) return false;
  const double avail_h = 0.68 * H;
  // With a legend the plot is narrower and moved left: its right edge reaches at most 0.45 + 0.34
  // = 0.79, short of the legend samples that begin at 0.84.
  const double avail_w = (v.Show_Legend ? 0.68 : 0.75) * W, centre = v.Show_Legend ? 0.45 : 0.5;
  double s = 0, fx = 0, fy = 0;
  if (v.Plane_Mode || v.Oblique) {
    // the drawing rectangle in angstrom, true to scale
    const double wa = std::fabs(v.Units[2] - v.Units[0]), ha = std::fabs(v.Units[3] - v.Units[1]);
    // The smaller scale lets both directions fit. For 10 by 5 angstrom in 1000 by 800 pixels
    // without a legend, s is min(75, 108.8) = 75 pixels per angstrom, and the half sizes are 0.375
    // and about 0.234.
    s = std::min(avail_w / wa, avail_h / ha);
    fx = wa * s * 0.5 / W;
    fy = ha * s * 0.5 / H;
  } else {
    const auto ax = View_Axes(v.View_Axis);
    // Straight sections are measured in cell fractions, so the cell lengths turn them into
    // angstrom and the picture keeps the cell's proportions.
    const double eh = m.Map_Cell.Lengths[static_cast<std::size_t>(ax[0])], ev = m.Map_Cell.Lengths[static_cast<std::size_t>(ax[1])];
    const double dh = std::fabs(v.Section_Box[3] - v.Section_Box[0]), dv = std::fabs(v.Section_Box[4] - v.Section_Box[1]);
    s = std::min(avail_w / (eh * dh), avail_h / (ev * dv));
    fx = dh * 0.5 * eh * s / W;
    fy = dv * 0.5 * ev * s / H;
  }
  // A section without extent can give an infinite or undefined scale, and the plot area is then
  // left unset.
  if (std::isfinite(s) && s > 0) kit::IPgArea(centre - fx, 0.5 - fy, centre + fx, 0.5 + fy);
  static const char* const titles[3][2] = {{"x/a", "y/b"}, {"y/b", "z/c"}, {"z/c", "x/a"}};
  const auto& t = titles[std::clamp(v.View_Axis, 1, 3) - 1];
  if (v.Plot_Mode == 3) {
    Draw_Contour_3D(t[0], t[1]);
  } else {
    Draw_Contour_2D(t[0], t[1]);
  }
  // The legend changes the graphics area and units to the whole bitmap, so it comes after
  // everything placed in plot units.
  if (v.Show_Legend) Draw_Legend();
  kit::WGrTextFont();
  kit::IGrSelect(kit::Target_Window, 0);
  return true;
}


void Draw_Contour_3D(const char* h_title, const char* v_title) {
  View_State& v = View();
  // the section seen with its vertical axis across: x runs along v, y along h
  const std::vector<double>& hs = v.Xs;
  const std::vector<double>& vs = v.Ys;
  // The limits are given vertical first, to match the exchanged axes of the curves below.
  kit::IPgUnits(v.Units[1], v.Units[0], v.Units[3], v.Units[2]);
  const int n = static_cast<int>(v.Levels.size());
  // One level spacing is left free below and above the stack: levels 2, 4, 6, 8 give a density
  // axis from 0 to 10. A single level uses a spacing of 1.
  const double step = n > 1 ? (v.Levels.back() - v.Levels.front()) / (n - 1) : 1.0;
  kit::IPgUnitsZ(v.Levels.front() - step, v.Levels.back() + step);
  float rot = v.View_Rotation;
  // A turn of 360 degrees or more, or an unreadable one, counts as none; negative angles are
  // brought into range, -90 becoming 270.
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
    // The pen is changed only when the level changes. Segments in mixed order would still be drawn
    // correctly, just with more changes.
    if (sg.level != current) {
      current = sg.level;
      const Level_Style_Type& st = Settings().Level_Style[static_cast<std::size_t>(current)];
      kit::IGrColourPalette(Level_Palette_Colour(current + 1));
      // Line types are stored from 1 while the pen counts from 0; a stored 0 also gives pen type
      // 0.
      kit::IGrLineType(std::max(0, st.Line_Type - 1));
      kit::IGrLineWidth(std::clamp(st.Line_Width, 1, 5));
    }
    const double z = v.Levels[static_cast<std::size_t>(sg.level)];
    // A segment's y goes on the x axis and its x on the y axis, with both ends at the height of
    // the level.
    const double xs[2] = {sg.y1, sg.y2}, ys[2] = {sg.x1, sg.x2}, zs[2] = {z, z};
    kit::IPg3DCurve(sg.level + 1, xs, ys, zs);
  }
  // The pen is put back to plain foreground so that the legend does not inherit the last level's
  // style.
  kit::IGrLineType(0);
  kit::IGrLineWidth(1);
  kit::IGrColourPalette(120);
}

namespace {

// Graphics units (0..1 of the bitmap, y up) of a point in plot units.
void Graphics_Of(double x, double y, double& gx, double& gy) { kit::Plot_To_Units(x, y, gx, gy); }

// The blanked corners of an oblique section: the triangles between its parallelogram and
// the bounding rectangle, in the background colour.
void Mask_Oblique_Corners() {
  const View_State& v = View();
  const auto& c = v.Section_Corners;   // A, B, C, D
  const double x1 = v.Units[0], y1 = v.Units[1], x2 = v.Units[2], y2 = v.Units[3];
  (void)x1;
  (void)x2;
  auto fill = [](std::initializer_list<std::array<double, 2>> pts) {
    std::vector<double> gx, gy;
    for (const auto& p : pts) {
      double a = 0, b = 0;
      Graphics_Of(p[0], p[1], a, b);
      gx.push_back(a);
      gy.push_back(b);
    }
    kit::IGrPolygonComplex(gx, gy);
  };
  kit::IGrColourPalette(0);
  kit::IGrFillPattern(kit::Fill_Solid);
  // With upright sides the gaps lie below and above. If D is higher than A, the lower triangle is
  // closed straight below D on the bottom border, otherwise below A.
  if (v.Corner_Case == 1) {
    // under edge A-D and over edge B-C, each closed by the corner on the edge's far side
    fill({{c[0], c[1]}, {c[6], c[7]}, {c[7] > c[1] ? c[6] : c[0], y1}});
    fill({{c[2], c[3]}, {c[4], c[5]}, {c[5] < c[3] ? c[4] : c[2], y2}});
  } else {
    // left of edge A-B and right of edge C-D
    fill({{c[0], c[1]}, {c[2], c[3]}, {x1, c[2] > c[0] ? c[3] : c[1]}});
    fill({{c[4], c[5]}, {c[6], c[7]}, {x2, c[6] < c[4] ? c[7] : c[5]}});
  }
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrColourPalette(120);
}

// The parallelogram of an oblique section (or the plane's window) with ticks at tenths
// of two of its edges and, outside the plane mode, its limits.
void Draw_Oblique_Frame() {
  const View_State& v = View();
  const auto& c = v.Section_Corners;
  kit::IGrColourPalette(120);
  for (int e = 0; e < 4; ++e) {
    // The remainder joins the last corner D back to A.
    const int a = e, b = (e + 1) % 4;
    kit::IPgJoin(c[static_cast<std::size_t>(2 * a)], c[static_cast<std::size_t>(2 * a + 1)], c[static_cast<std::size_t>(2 * b)],
                 c[static_cast<std::size_t>(2 * b + 1)]);
  }
  int W = 0, H = 0;
  // The target's size in pixels turns tick lengths and text offsets into graphics units, so they
  // look the same at any bitmap size.
  kit::Target_Size(kit::Selected_Target_Kind(), kit::Selected_Target_Id(), W, H);
  if (W <= 0 || H <= 0) return;
  for (int i = 0; i <= 10; ++i) {
    const double t = i / 10.0;
    // along A-D ticks pointing down, along A-B pointing left (4 pixels)
    double gx = 0, gy = 0;
    Graphics_Of(c[0] + t * (c[6] - c[0]), c[1] + t * (c[7] - c[1]), gx, gy);
    kit::IGrJoin(gx, gy, gx, gy - 4.0 / H);
    Graphics_Of(c[0] + t * (c[2] - c[0]), c[1] + t * (c[3] - c[1]), gx, gy);
    kit::IGrJoin(gx, gy, gx - 4.0 / W, gy);
  }
  if (v.Plane_Mode) return;
  char b[16];
  auto put = [&](double x, double y, double dx, double dy, double value) {
    double gx = 0, gy = 0;
    Graphics_Of(x, y, gx, gy);
    std::snprintf(b, sizeof b, "%4.1f", value);
    kit::IGrCharOut(gx + dx / W, gy + dy / H, b);
  };
  // The horizontal limits stand 15 pixels below A and D. The vertical ones stand 15 pixels left of
  // A and B and are right-justified so that they end before the edge; left justification is then
  // restored for later text.
  put(c[0], c[1], 0, -15, v.Section_Box[0]);
  put(c[6], c[7], 0, -15, v.Section_Box[3]);
  kit::IGrCharJustify(kit::Justify_Right);
  put(c[0], c[1], -15, 0, v.Section_Box[1]);
  put(c[2], c[3], -15, 0, v.Section_Box[4]);
  kit::IGrCharJustify(kit::Justify_Left);
}

void Draw_Atoms_And_Peaks() {
  int W = 0, H = 0;
  kit::Target_Size(kit::Selected_Target_Kind(), kit::Selected_Target_Id(), W, H);
  if (W <= 0) return;
  for (const Overlay_Atom& a : Atoms_Near_Section()) {
    double gx = 0, gy = 0;
    Graphics_Of(a.x, a.y, gx, gy);
    kit::IGrColourPalette(a.colour);
    kit::IGrFillPattern(kit::Fill_Solid);
    // The radius is 15 pixels expressed as a fraction of the bitmap's width.
    kit::IGrCircle(gx, gy, 15.0 / W);
    kit::IGrFillPattern(kit::Fill_Outline);
    kit::IGrColourPalette(120);
    kit::IGrCharOut(gx, gy, a.label);
  }
}

}  // namespace

void Draw_Contour_2D(const char* h_title, const char* v_title) {
  View_State& v = View();
  kit::IPgUnits(v.Units[0], v.Units[1], v.Units[2], v.Units[3]);
  // The relation between pixels and plot units is saved while the plot's units are in force, for
  // Pointer_Readout to use later.
  v.Frame_Set = kit::Current_Plot_Map(v.Frame);
  const int n = static_cast<int>(v.Levels.size());
  kit::IPgContourStyle(n, kit::Contour_Custom);
  for (int j = 0; j < n; ++j) {
    // Style entries count from 0 and contour levels from 1. Compute_Levels keeps the number of
    // levels within kMax_Levels.
    const Level_Style_Type& st = Settings().Level_Style[static_cast<std::size_t>(j)];
    kit::IPgContourColour(j + 1, Kit_Colour(Level_Palette_Colour(j + 1)));
    kit::IPgContourLineStyle(j + 1, st.Line_Type, st.Line_Width);
  }
  if (v.Plot_Mode == 1) kit::IPgContour2(v.Xs, v.Ys, v.Section, v.Levels);
  else kit::IPgConFill2(v.Xs, v.Ys, v.Section, v.Levels);
  // Atoms go over the contours, and the mask goes over both, so atoms in the blanked corners are
  // covered as well. The frame follows, so the mask cannot erase its edges.
  if (v.Show_Atoms) Draw_Atoms_And_Peaks();
  if (v.Oblique) Mask_Oblique_Corners();
  // axes, titles and legend in the foreground colour
  kit::IGrColourPalette(120);
  kit::IGrLineType(0);
  kit::IGrLineWidth(1);
  kit::WGrTextFont(0, 0, 0.012, 0.03);
  if (v.Plane_Mode || v.Oblique) {
    Draw_Oblique_Frame();
    // The axes of a free plane are not cell axes, so no cell axis titles are written.
    if (v.Plane_Mode) return;
  } else {
    kit::IPgXScale("TN");
    kit::IPgYScale("TN");
  }
  kit::IPgXLabel(h_title);
  kit::IPgYLabel(v_title, "C9");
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
    // Each level gets an equal strip between 0.1 and 0.9, the lowest at the bottom: four levels
    // are centred at 0.2, 0.4, 0.6 and 0.8.
    const double top = 0.9, bottom = 0.1, step = (top - bottom) / std::max(1, n);
    for (int j = 0; j < n; ++j) {
      const double y = bottom + (j + 0.5) * step;
      const Level_Style_Type& st = Settings().Level_Style[static_cast<std::size_t>(j)];
      kit::IGrColourPalette(Level_Palette_Colour(j + 1));
      // Filled plots show a colour box covering 60 percent of the strip's height, the others a
      // piece of line in the level's own style.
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
      // The label was padded to a fixed width; its leading blanks are dropped before it is
      // right-justified.
      kit::IGrCharOut(0.98, y, label.substr(std::min(label.find_first_not_of(' '), label.size())));
      kit::IGrCharJustify(kit::Justify_Left);
    }
  }
}

std::string Ascii_Section_Text() {
  View_State& v = View();
  const Map_State& m = Map();
  // The box is refreshed here, so the text does not depend on a drawing having been made first.
  Set_Section_Box();
  std::string title = m.Map_Title;
  // The title line is exactly 80 characters, cut or filled with blanks.
  title.resize(80, ' ');
  std::string out = title + "\n" + "CELL ";
  for (int i = 0; i < 3; ++i) out += Fixed(m.Map_Cell.Lengths[static_cast<std::size_t>(i)], 12, 5);
  for (int i = 0; i < 3; ++i) out += Fixed(m.Map_Cell.Angles[static_cast<std::size_t>(i)], 12, 5);
  out += "\n";
  if (!Ext_Ready()) return out;
  const int n1 = Grid_Along(v.View_Axis, 0) + 1, n2 = Grid_Along(v.View_Axis, 1) + 1;
  // The export is the current layer of the view axis, even while layers are summed or the plane
  // mode is on.
  const int k = std::clamp(Current_Layer(), 1, Depth_Layers()) - 1;
  // The vertical coordinate runs fastest, one node per line, which is the opposite of the order in
  // Section.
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
  // Equal frame edges would divide by zero below, and coordinate lists that do not match the
  // section would index outside it.
  if (!v.Frame_Set || v.Section.empty() || v.N1 < 2 || v.N2 < 2 || v.Frame.right == v.Frame.left || v.Frame.top == v.Frame.bottom ||
      v.Xs.size() != static_cast<std::size_t>(v.N1) || v.Ys.size() != static_cast<std::size_t>(v.N2))
    return false;
  const kit::Plot_Map& f = v.Frame;
  // Linear from pixels to plot units: with edges 100 and 600 and units 0 to 1, pixel 350 gives
  // 0.5.
  const double h = f.u1 + (x - f.left) / (f.right - f.left) * (f.u2 - f.u1);
  const double w = f.v1 + (y - f.bottom) / (f.top - f.bottom) * (f.v2 - f.v1);
  const auto ax = View_Axes(v.View_Axis);
  const auto d = static_cast<std::size_t>(ax[2]);
  const double layer_coord = m.Map_Limits[d][0] + (std::clamp(Current_Layer(), 1, Depth_Layers()) - 1) * static_cast<double>(m.Grid_Step[d]);
  std::array<double, 3> frac{};
  double fh = h, fv = w;
  if (v.Plane_Mode) {
    // Written as a negated range test so that an undefined coordinate is refused too.
    if (!(h >= v.Plane.Box[0] && h <= v.Plane.Box[1] && w >= v.Plane.Box[2] && w <= v.Plane.Box[3])) return false;
    const V3 c = Cart_To_Frac(m.Map_Cell, Plane_To_Cart(v.Plane, {static_cast<float>(h), static_cast<float>(w), v.Plane.Depth}));
    frac = {c[0], c[1], c[2]};
  } else {
    if (v.Oblique) {
      const auto pair = Cart_Pair(v.View_Axis);
      // Only the component normal to the section is kept from this point of the layer; the pointer
      // supplies the other two.
      V3 cart = Frac_To_Cart(m.Map_Cell, View_Frac(v.View_Axis, 0, 0, layer_coord));
      cart[static_cast<std::size_t>(pair[0])] = static_cast<float>(h);
      cart[static_cast<std::size_t>(pair[1])] = static_cast<float>(w);
      const V3 c = Cart_To_Frac(m.Map_Cell, cart);
      fh = c[static_cast<std::size_t>(ax[0])];
      fv = c[static_cast<std::size_t>(ax[1])];
    }
    // Limits may run downwards, so they are ordered before the test; the allowance of 0.0001 keeps
    // the edges readable.
    const double h0 = std::min(v.Section_Box[0], v.Section_Box[3]), h1 = std::max(v.Section_Box[0], v.Section_Box[3]);
    const double w0 = std::min(v.Section_Box[1], v.Section_Box[4]), w1 = std::max(v.Section_Box[1], v.Section_Box[4]);
    if (!(fh >= h0 - 1e-4 && fh <= h1 + 1e-4 && fv >= w0 - 1e-4 && fv <= w1 + 1e-4)) return false;
    frac[static_cast<std::size_t>(ax[0])] = fh;
    frac[static_cast<std::size_t>(ax[1])] = fv;
    frac[d] = layer_coord;
  }
  // bilinear in the section's nodes
  auto locate = [](const std::vector<double>& a, double u, int& i, double& t) {
    const int n = static_cast<int>(a.size());
    const double step = a[1] - a[0];
    const double g = step != 0 ? (u - a[0]) / step : 0.0;
    // The small addition keeps a value rounded just below a node from falling into the interval
    // before it. The cap at n - 2 leaves a right neighbour: the last of 51 nodes gives i = 49 and
    // t = 1.
    i = std::clamp(static_cast<int>(std::floor(g + 1e-4)), 0, n - 2);
    t = std::clamp(g - i, 0.0, 1.0);
  };
  int i = 0, j = 0;
  double ti = 0, tj = 0;
  // The search uses the plot coordinates h and w, since the node lists are in plot units, and not
  // the cell fractions shown in the text.
  locate(v.Xs, h, i, ti);
  locate(v.Ys, w, j, tj);
  auto at = [&](int a, int b) { return v.Section[static_cast<std::size_t>(b) * static_cast<std::size_t>(v.N1) + static_cast<std::size_t>(a)]; };
  const double rho = (at(i, j) * (1 - ti) + at(i + 1, j) * ti) * (1 - tj) + (at(i, j + 1) * (1 - ti) + at(i + 1, j + 1) * ti) * tj;
  char b[96];
  std::snprintf(b, sizeof b, "X:%7.3f   Y:%7.3f   Z:%7.3f   Density:%9.3f", frac[0], frac[1], frac[2], rho);
  text = b;
  return true;
}

bool Write_Ascii_Section(const std::string& path, std::string& message) {
  message.clear();
  // An empty path fails before any writing is tried. The message is filled only on failure.
  if (path.empty() || !osys::Write_File_Atomically(path, Ascii_Section_Text())) {
    message = "Opening the Ascii File";
    return false;
  }
  return true;
}

}  // namespace ondara
