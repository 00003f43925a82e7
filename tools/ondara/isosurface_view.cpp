/*
 * Cuts the density map at a sigma level and paints the result, keeping the surface in Iso() and
 * the optional bond structure in Nodes(), with the grid and cell taken from Map(). Parsing and
 * surface computation both end in centred Cartesian coordinates, which the drag code then turns
 * and scales in place. Drawing therefore only projects what is stored, using x and y for position
 * and z for depth. Iso_Axes collects the same turns, so freshly computed coordinates can be
 * brought back to the current orientation.
 */
#include "tools/ondara/isosurface_view.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>

#include "lib/maps/density_maps.h"
#include "lib/maps/isosurface.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "tools/ondara/map_model.h"

namespace ondara {

Iso_State& Iso() {
  static Iso_State s;
  return s;
}
Structure_Nodes& Nodes() {
  static Structure_Nodes n;
  return n;
}

namespace {

std::string Left(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}
// The buffer is allocated once, 4 x 500000 floats, and reused by later surfaces; only a wrong
// shape causes a new allocation.
void Ensure_Capacity() {
  Iso_State& s = Iso();
  if (s.Iso_Points.rows() != 4 || s.Iso_Points.cols() != static_cast<std::size_t>(kIso_Capacity))
    s.Iso_Points = gemlat::Matrix<float>(4, kIso_Capacity, 0.0f);
}
V3 Point(int i) {
  const auto& p = Iso().Iso_Points;
  const auto c = static_cast<std::size_t>(i);
  return {p(0, c), p(1, c), p(2, c)};
}
// Row 3, the group code, is left alone, so turning, centring or scaling a point never changes how
// the polygons are grouped.
void Set_Point(int i, const V3& v) {
  auto& p = Iso().Iso_Points;
  const auto c = static_cast<std::size_t>(i);
  p(0, c) = v[0];
  p(1, c) = v[1];
  p(2, c) = v[2];
}

}  // namespace

// Works in two passes because a node may link to a node on a later line: the first collects the
// numbers, the second checks them. The line "3 1 2 4 5" is atom 3 under operator 1 with two links,
// to nodes 4 and 5. `out` is assigned only after every check has passed.
bool Parse_Bond_File(const std::vector<std::string>& lines, const gemlat::Atom_List_Type& atoms,
                     const gemlat::Space_Group_Type& spg, Structure_Nodes& out, std::string& message) {
  message.clear();
  if (lines.size() < 2) return false;
  Structure_Nodes n;
  n.Nnodes = static_cast<int>(lines.size()) - 1;
  std::vector<std::vector<int>> numbers;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string t = Left(lines[l].substr(0, std::min<std::size_t>(150, lines[l].size())));
    if (t.rfind('!', 0) == 0) {
      if (l != 0) {
        message = "The structure links file has a comment line among its nodes";
        return false;
      }
      continue;
    }
    if (l == 0) {
      message = "The structure links file does not begin with a comment line";
      return false;
    }
    float r[16] = {};
    int v[16] = {};
    int count = 0;
    gemlat::GETNUM(t, r, v, count);
    // The upper bound keeps v + count inside the 16-element array. A valid line has at most 3 + 10
    // = 13 numbers, so 14 to 16 pass here and are refused by the link count check below.
    if (count < 3 || count > 16) {
      message = "Wrong node line " + std::to_string(l + 1) + " of the structure links file";
      return false;
    }
    numbers.emplace_back(v, v + count);
  }
  const int nat = atoms.N_Atoms, nop = static_cast<int>(spg.Operators.size());
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const auto& v = numbers[k];
    const int atom = v[0], op = v[1], m = v[2];
    const std::string where = " on line " + std::to_string(k + 2) + " of the structure links file";
    if (atom < 1 || atom > nat || atom > static_cast<int>(atoms.Atoms.size())) {
      message = "No atom " + std::to_string(atom) + where;
      return false;
    }
    if (op < 1 || op > nop) {
      message = "No symmetry operator " + std::to_string(op) + where;
      return false;
    }
    if (m < 0 || m > 10 || static_cast<int>(v.size()) != 3 + m) {
      message = "Wrong number of links" + where;
      return false;
    }
    std::vector<int> links(v.begin() + 3, v.end());
    for (int j : links)
      if (j < 1 || j > n.Nnodes) {
        message = "No node " + std::to_string(j) + where;
        return false;
      }
    n.Atom.push_back(atom);
    n.Links.push_back(links);
    const gemlat::Vec3f x = gemlat::Apply_Symop(spg.Operators[static_cast<std::size_t>(op - 1)],
                                                atoms.Atoms[static_cast<std::size_t>(atom - 1)].X);
    n.Node_Frac.push_back({x[0], x[1], x[2]});
  }
  // Only placeholders: the Cartesian positions need the map cell and are filled by
  // Centre_Structure_View.
  n.Node_Cart.assign(n.Node_Frac.size(), V3{});
  n.Show_Structure = true;
  out = std::move(n);
  return true;
}

// Starting again from the fractional positions discards any turn or zoom held in Node_Cart.
// Rotate_Structure_View can restore the turns from Iso_Axes, but not the zoom.
void Centre_Structure_View() {
  Structure_Nodes& n = Nodes();
  const Map_State& m = Map();
  n.Node_Cart.resize(n.Node_Frac.size());
  V3 c{};
  for (std::size_t i = 0; i < n.Node_Frac.size(); ++i) {
    n.Node_Cart[i] = Frac_To_Cart(m.Map_Cell, n.Node_Frac[i]);
    for (std::size_t a = 0; a < 3; ++a) c[a] += n.Node_Cart[i][a];
  }
  if (!n.Node_Cart.empty())
    for (float& x : c) x /= static_cast<float>(n.Node_Cart.size());
  n.Node_Centre = c;
  for (V3& p : n.Node_Cart)
    for (std::size_t a = 0; a < 3; ++a) p[a] -= c[a];
}

void Read_Bond_File(const std::string& file) {
  std::vector<std::string> lines;
  if (!units::Read_Whole_Lines(file, lines)) return;
  // One comment line and at most 100000 nodes.
  if (lines.size() > 100001) lines.resize(100001);
  Structure_Nodes n;
  std::string message;
  const Map_State& m = Map();
  if (!Parse_Bond_File(lines, m.Map_Atoms, m.Map_SpG, n, message)) {
    if (!message.empty()) kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, message, "Error Message");
    return;
  }
  Nodes() = std::move(n);
  Centre_Structure_View();
  // the view box from the centred nodes
  Structure_Nodes& s = Nodes();
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (std::size_t i = 0; i < s.Node_Cart.size(); ++i) {
    const V3& p = s.Node_Cart[i];
    // The first node seeds the extent, so the zero initial values do not pull the origin into the
    // box.
    x0 = i ? std::min(x0, p[0]) : p[0];
    x1 = i ? std::max(x1, p[0]) : p[0];
    y0 = i ? std::min(y0, p[1]) : p[1];
    y1 = i ? std::max(y1, p[1]) : p[1];
  }
  const float w = x1 - x0, h = y1 - y0;
  Iso().Iso_Window = {x0 - 0.2f * w, x1 + 0.2f * w, y0 - 0.2f * h, y1 + 0.2f * h};
}

// Each row of Iso_Axes is the image of one original axis, so with row 0 at (0, 1, 0) the point (1,
// 0, 0) goes to (0, 1, 0). It expects coordinates that have not been turned yet; calling it twice
// applies the rotation twice. Nodes and surface are turned together, so with a structure shown
// both must be freshly centred.
void Rotate_Structure_View() {
  const auto& e = Iso().Iso_Axes;
  auto turn = [&](const V3& p) {
    return V3{p[0] * e[0][0] + p[1] * e[1][0] + p[2] * e[2][0], p[0] * e[0][1] + p[1] * e[1][1] + p[2] * e[2][1],
              p[0] * e[0][2] + p[1] * e[1][2] + p[2] * e[2][2]};
  };
  Structure_Nodes& n = Nodes();
  if (n.Show_Structure)
    for (V3& p : n.Node_Cart) p = turn(p);
  for (int i = 0; i < Iso().Iso_Npoints; ++i) Set_Point(i, turn(Point(i)));
}

bool Compute_Surface(bool in_box) {
  Iso_State& s = Iso();
  const Map_State& m = Map();
  Ensure_Capacity();
  s.Iso_Npoints = 0;
  s.Iso_Cut = false;
  if (m.Ngrid[0] < 1 || m.Ngrid[1] < 1 || m.Ngrid[2] < 1) return true;
  // A level of 1.5 with a sigma of 0.4 and a mean of 0.1 cuts the map at a density of 0.7.
  const float level = s.Iso_Sigma_Level * m.Rho_Sigma + m.Rho_Mean;
  const float levels[1] = {level};
  int np[1] = {0};
  // Err_Maps is a shared flag: cleared before the call so an older error is not taken for a cut,
  // and after it so this one does not reach later callers.
  gemlat::Reset_Maps_Error();
  gemlat::Calc_Isosurface_Mesh(m.Rho, m.Ngrid, 1, levels, "TT", np, s.Iso_Points, in_box ? &s.Iso_Box : nullptr);
  s.Iso_Cut = gemlat::Err_Maps;
  gemlat::Reset_Maps_Error();
  // Every later loop indexes Iso_Points up to this count, so it must stay within the capacity.
  s.Iso_Npoints = std::clamp(np[0], 0, kIso_Capacity);
  V3 c{};
  for (int i = 0; i < s.Iso_Npoints; ++i) {
    const V3 p = Frac_To_Cart(m.Map_Cell, Point(i));
    Set_Point(i, p);
    for (std::size_t a = 0; a < 3; ++a) c[a] += p[a];
  }
  // With a structure shown, Iso_Centre is used as it already stands, so that the surface is not
  // shifted to its own mean; otherwise the mean of the vertices becomes the centre.
  if (!Nodes().Show_Structure) {
    if (s.Iso_Npoints > 0)
      for (float& x : c) x /= static_cast<float>(s.Iso_Npoints);
    s.Iso_Centre = c;
  }
  for (int i = 0; i < s.Iso_Npoints; ++i) {
    V3 p = Point(i);
    for (std::size_t a = 0; a < 3; ++a) p[a] -= s.Iso_Centre[a];
    Set_Point(i, p);
  }
  return !s.Iso_Cut;
}

void Fit_Window(bool margin) {
  Iso_State& s = Iso();
  // Without points there is no extent, and the previous window stays.
  if (s.Iso_Npoints <= 0) return;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  for (int i = 0; i < s.Iso_Npoints; ++i) {
    const V3 p = Point(i);
    x0 = i ? std::min(x0, p[0]) : p[0];
    x1 = i ? std::max(x1, p[0]) : p[0];
    y0 = i ? std::min(y0, p[1]) : p[1];
    y1 = i ? std::max(y1, p[1]) : p[1];
  }
  const float f = margin ? 0.2f : 0.0f;
  s.Iso_Window = {x0 - f * (x1 - x0), x1 + f * (x1 - x0), y0 - f * (y1 - y0), y1 + f * (y1 - y0)};
}

void Draw_Isosurface(int bitmap) {
  Iso_State& s = Iso();
  kit::IGrSelect(kit::Target_Bitmap, bitmap);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground([] {
    const int c = std::max(0, kit::Palette_Colour(0));
    // Swaps the first and third colour bytes: 0x112233 becomes 0x332211.
    return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
  }());
  kit::IGrAreaClear();
  auto w = s.Iso_Window;
  // An empty range would give units of zero width; only the local copy is widened, not Iso_Window.
  if (!(w[1] > w[0])) w[1] = w[0] + 1;
  if (!(w[3] > w[2])) w[3] = w[2] + 1;
  kit::IGrUnits(w[0], w[2], w[1], w[3]);
  const Structure_Nodes& n = Nodes();
  kit::IGrColourPalette(120);
  if (n.Show_Structure && n.Nnodes > 0 && n.Node_Cart.size() == n.Links.size()) {
    std::vector<int> order(n.Node_Cart.size());
    std::iota(order.begin(), order.end(), 0);
    // Nodes with smaller z come first, so links starting at larger z are painted over them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return n.Node_Cart[a][2] < n.Node_Cart[b][2]; });
    for (int i : order)
      for (int j : n.Links[static_cast<std::size_t>(i)]) {
        const auto k = static_cast<std::size_t>(j - 1);
        // A link is drawn from its end with the smaller z, so one listed at both nodes is normally
        // drawn once; at equal z it is drawn from both.
        if (k >= n.Node_Cart.size() || n.Node_Cart[k][2] < n.Node_Cart[static_cast<std::size_t>(i)][2]) continue;
        kit::IGrJoin(n.Node_Cart[static_cast<std::size_t>(i)][0], n.Node_Cart[static_cast<std::size_t>(i)][1], n.Node_Cart[k][0],
                     n.Node_Cart[k][1]);
      }
  }
  float zmin = 0, zmax = 0;
  for (int i = 0; i < s.Iso_Npoints; ++i) {
    const float z = s.Iso_Points(2, static_cast<std::size_t>(i));
    zmin = i ? std::min(zmin, z) : z;
    zmax = i ? std::max(zmax, z) : z;
  }
  kit::IGrFillPattern(kit::Fill_Solid);
  double pen_x = 0, pen_y = 0;
  auto poly = [&](int first, int count) {
    double xs[4], ys[4];
    for (int q = 0; q < count; ++q) {
      const V3 p = Point(first + q);
      xs[q] = p[0];
      ys[q] = p[1];
    }
    kit::IGrPolygonComplex(std::span<const double>(xs, static_cast<std::size_t>(count)),
                           std::span<const double>(ys, static_cast<std::size_t>(count)));
    pen_x = xs[count - 1];
    pen_y = ys[count - 1];
  };
  int i = 0;
  while (i < s.Iso_Npoints) {
    const int code = static_cast<int>(std::lround(s.Iso_Points(3, static_cast<std::size_t>(i))));
    // Points used by each group code: code 4 takes two triangles and a quadrilateral, 3 + 3 + 4 =
    // 10, and code 5 a triangle and one line end, 3 + 1 = 4. Index 0 is a filler.
    static const int size[7] = {1, 3, 4, 7, 10, 4, 7};
    // An unknown code, or a group running past the last point, advances by a single point, so the
    // loop still ends and poly never reads beyond the valid points.
    if (code < 1 || code > 6 || i + size[code] > s.Iso_Npoints) {
      ++i;
      continue;
    }
    // The whole group takes one colour, from the depth of its first point.
    kit::IGrColourPalette(Colour_Ramp_Index(s.Iso_Points(2, static_cast<std::size_t>(i)), zmin, zmax));
    switch (code) {
      case 1: poly(i, 3); break;
      case 2: poly(i, 4); break;
      case 3: poly(i, 3); poly(i + 3, 4); break;
      case 4: poly(i, 3); poly(i + 3, 3); poly(i + 6, 4); break;
      case 5: {
        poly(i, 3);
        const V3 p = Point(i + 3);
        // The line continues from the last vertex of the polygon just drawn, which poly left in
        // pen_x and pen_y.
        kit::IGrJoin(pen_x, pen_y, p[0], p[1]);
        break;
      }
      case 6: {
        poly(i, 3);
        poly(i + 3, 3);
        const V3 p = Point(i + 6);
        kit::IGrJoin(pen_x, pen_y, p[0], p[1]);
        break;
      }
      default: break;
    }
    i += size[code];
  }
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrColourPalette(120);
  kit::IGrSelect(kit::Target_Window, 0);
  kit::WBitmapPut(bitmap);
}

void Iso_Drag(int button, int dx, int dy, int w, int h) {
  if (w <= 0 || h <= 0 || (dx == 0 && dy == 0)) return;
  Iso_State& s = Iso();
  Structure_Nodes& n = Nodes();
  // the pointer's motion as a fraction of the view, upwards positive
  const float ah = 45.0f * static_cast<float>(dx) / static_cast<float>(w);
  // A drag across the full view is 45 degrees, so 200 pixels of 800 give 11.25. The sign is
  // reversed because pixel rows grow downwards.
  const float av = -45.0f * static_cast<float>(dy) / static_cast<float>(h);
  auto all = [&](auto f) {
    if (n.Show_Structure)
      for (V3& p : n.Node_Cart) p = f(p);
    for (int i = 0; i < s.Iso_Npoints; ++i) Set_Point(i, f(Point(i)));
  };
  if (button == 1) {
    if (dx != 0) {
      all([&](const V3& p) { return Rotate_About_Y(p, ah); });
      // The axes must receive exactly the turn given to the points, or Rotate_Structure_View would
      // restore another orientation.
      for (V3& e : s.Iso_Axes) e = Rotate_About_Y(e, ah);
    }
    if (dy != 0) {
      all([&](const V3& p) { return Rotate_About_X(p, -av); });
      for (V3& e : s.Iso_Axes) e = Rotate_About_X(e, -av);
    }
  } else if (button == 3) {
    if (dx != 0) {
      all([&](const V3& p) { return Rotate_About_Z(p, -ah); });
      for (V3& e : s.Iso_Axes) e = Rotate_About_Z(e, -ah);
    }
    if (dy != 0) {
      // Only the direction of the drag counts: each call scales by five percent whatever the
      // distance. Iso_Axes is not scaled, so it stays a pure rotation.
      const float f = av > 0 ? 1.05f : 0.95f;
      all([&](const V3& p) { return V3{p[0] * f, p[1] * f, p[2] * f}; });
    }
  }
}

}  // namespace ondara
