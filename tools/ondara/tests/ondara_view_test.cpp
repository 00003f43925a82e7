// Ondara's view dialogs and overlays: the depth ranges of a sum of layers, the plane through
// three points, the oblique section of a hexagonal cell, the atoms near a section with the
// side they are on, the isosurface (its box, a surface cut at the capacity of the point
// list) and the structure-links file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/picture.h"
#include "tools/ondara/settings_file.h"
#include "platform/kit/kit.h"
#include "tools/ondara/isosurface_view.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/ondara_window.h"
#include "tools/ondara/section_draw.h"
#include "tools/ondara/view_dialogs.h"

namespace {

using namespace ondara;

void Cell_Map(int n, float a, float gamma, float (*f)(float, float, float)) {
  Map_State& m = Map();
  m = Map_State{};
  gemlat::Set_Cell_From_Params({a, a, a}, {90, 90, gamma}, m.Map_Cell);
  gemlat::Set_SpaceGroup("P 1", m.Map_SpG);
  m.Ngrid = {n, n, n};
  m.Rho = gemlat::Array3<float>(n, n, n, 0.0f);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) m.Rho(i, j, k) = f(float(i) / n, float(j) / n, float(k) / n);
  for (std::size_t a3 = 0; a3 < 3; ++a3) {
    m.Map_Limits[a3] = {0.0f, 1.0f};
    m.Grid_Step[a3] = 1.0f / static_cast<float>(n);
  }
  m.Oblique_View = {std::fabs(gamma - 90) > 1e-4f ? 1 : 0, 0, 0};
  double s = 0, s2 = 0;
  for (float x : m.Rho.values()) {
    s += x;
    s2 += double(x) * x;
  }
  const double nn = double(n) * n * n;
  m.Rho_Mean = static_cast<float>(s / nn);
  m.Rho_Sigma = static_cast<float>(std::sqrt(std::max(0.0, s2 / nn - (s / nn) * (s / nn))));
  m.Rho_Min = *std::min_element(m.Rho.values().begin(), m.Rho.values().end());
  m.Rho_Max = *std::max_element(m.Rho.values().begin(), m.Rho.values().end());
  Build_Extended_Map();
  View() = View_State{};
}

TEST(Ondara_View, AddedLayerRanges) {
  struct Case {
    float from, to;
    bool ok;
    int n;
    float r[2][2];
    float kept[2];
    const char* message;
  } cases[] = {
      {0.2f, 1.5f, true, 2, {{0.2f, 1}, {0, 0.5f}}, {0.2f, 1.5f}, ""},
      {1.2f, 1.7f, true, 1, {{0.2f, 0.7f}, {0, 0}}, {0.2f, 0.7f}, ""},
      {0.6f, 0.1f, true, 1, {{0.1f, 0.6f}, {0, 0}}, {0.1f, 0.6f}, ""},
      {-0.3f, -0.1f, true, 1, {{0.7f, 0.9f}, {0, 0}}, {0.7f, 0.9f}, ""},
      {-0.5f, 0.4f, true, 2, {{0, 0.4f}, {0.5f, 1}}, {-0.5f, 0.4f}, ""},
      {-0.9f, 1.5f, false, 1, {}, {}, "Interval exceeds 2 units"},
      {-0.2f, 1.5f, false, 1, {}, {}, "Upper conditions exceed the unit"},
  };
  for (const Case& c : cases) {
    Layer_Sum s;
    std::string msg;
    EXPECT_EQ(Layer_Ranges(c.from, c.to, s, msg), c.ok) << c.from << " " << c.to;
    EXPECT_EQ(msg, c.message);
    if (!c.ok) continue;
    EXPECT_EQ(s.Nranges, c.n) << c.from << " " << c.to;
    for (int r = 0; r < c.n; ++r)
      for (int k = 0; k < 2; ++k) EXPECT_NEAR(s.Range[r][k], c.r[r][k], 1e-6) << c.from << " " << c.to << " " << r;
    EXPECT_NEAR(s.From, c.kept[0], 1e-6);
    EXPECT_NEAR(s.To, c.kept[1], 1e-6);
  }
}

TEST(Ondara_View, PlaneThroughThreePoints) {
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({5, 6, 7}, {90, 90, 90}, cell);
  Plane_Choice c;
  std::string msg;
  // the xy face needs no plane; three points on a line give none
  EXPECT_FALSE(Plane_From_Points(cell, {V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0}}, 5, c, msg));
  EXPECT_EQ(msg, "For these points you don't need define a plane");
  EXPECT_FALSE(Plane_From_Points(cell, {V3{0, 0, 0}, V3{0.5f, 0.5f, 0.5f}, V3{1, 1, 1}}, 5, c, msg));
  EXPECT_EQ(msg, "The points aren't defining a plane");
  // points so far out that the normal overflows: no plane either (no NaN angles)
  EXPECT_FALSE(Plane_From_Points(cell, {V3{-1e30f, 2, 3}, V3{0.1f, 0.2f, 0}, V3{0, 0, 1}}, 5, c, msg));
  EXPECT_EQ(msg, "The points aren't defining a plane");
  // the (1 1 0) diagonal plane: normal along (-c, c, 0) x ..., the points at depth 0 of its frame
  ASSERT_TRUE(Plane_From_Points(cell, {V3{0, 0, 0}, V3{1, 1, 0}, V3{0, 0, 1}}, 2, c, msg)) << msg;
  for (const V3& f : {V3{0, 0, 0}, V3{1, 1, 0}, V3{0, 0, 1}, V3{0.5f, 0.5f, 0.3f}}) {
    const V3 q = Cart_To_Plane(c.Plane, Frac_To_Cart(cell, f));
    EXPECT_NEAR(q[2], c.Plane.Depth, 1e-4);
  }
  EXPECT_NEAR(c.Plane.Box[1] - c.Plane.Box[0], 4, 1e-5);
  EXPECT_EQ(c.Text[1], "1.0000   1.0000   0.0000");
  // a point field with two numbers is the origin
  EXPECT_EQ(Point_From_Text("0.5 0.25"), (V3{0, 0, 0}));
  EXPECT_EQ(Point_From_Text(" 0.5 0.25 1"), (V3{0.5f, 0.25f, 1}));
}

TEST(Ondara_View, PlaneSectionSamplesTheMapOnThePlane) {
  // a density that depends on z only: a plane through z = 0.25 reads it flat
  Cell_Map(16, 6, 90, [](float, float, float z) { return std::cos(6.2831853f * z); });
  View_State& v = View();
  Plane_Choice c;
  std::string msg;
  ASSERT_TRUE(Plane_From_Points(Map().Map_Cell, {V3{0, 0, 0.25f}, V3{1, 0, 0.25f}, V3{0, 0, 0.75f}}, 3, c, msg)) << msg;
  // the plane x-z at y = 0 ... contains z, so the section varies along one of its axes
  v.Plane = c.Plane;
  v.Plane_Normal = c.Normal;
  v.Plane_Mode = true;
  Fill_Section();
  ASSERT_EQ(v.N1, 50);
  ASSERT_EQ(v.Section.size(), 2500u);
  for (int j = 0; j < 50; j += 7)
    for (int i = 0; i < 50; i += 7) {
      const V3 f = Cart_To_Frac(Map().Map_Cell, Plane_To_Cart(v.Plane, {float(v.Xs[i]), float(v.Ys[j]), v.Plane.Depth}));
      EXPECT_NEAR(f[1], 0, 1e-3);
      EXPECT_NEAR(v.Section[j * 50 + i], Interpolate_Rho(f[0], f[1], f[2]), 2e-3);
    }
  EXPECT_NE(Section_Status_Text().find("Plane "), std::string::npos);
  EXPECT_NE(Section_Status_Text().find(" = 0"), std::string::npos);
}

TEST(Ondara_View, ObliqueSectionOfAHexagonalCell) {
  Cell_Map(12, 5, 120, [](float x, float y, float) { return std::cos(6.2831853f * x) + 0.5f * std::sin(6.2831853f * y); });
  View_State& v = View();
  Fill_Section();
  ASSERT_TRUE(v.Oblique);
  EXPECT_EQ(v.N1, 25);
  EXPECT_EQ(v.N2, 25);
  // b lies along the Cartesian y axis: the edge A-B is upright
  EXPECT_EQ(v.Corner_Case, 1);
  // the bounding rectangle of the corners: x from 0 to 5 sin 60, y from -2.5 (a leans back) to 5
  EXPECT_NEAR(v.Cart_Box[0], 0, 1e-4);
  EXPECT_NEAR(v.Cart_Box[2], 5 * std::sqrt(3.0) / 2, 1e-4);
  EXPECT_NEAR(v.Cart_Box[3], -2.5, 1e-4);
  EXPECT_NEAR(v.Cart_Box[5], 5, 1e-4);
  // every node holds the map at its fractional point, the far corner by periodicity
  const auto& cell = Map().Map_Cell;
  for (int j = 0; j < v.N2; j += 5)
    for (int i = 0; i < v.N1; i += 3) {
      const V3 f = Cart_To_Frac(cell, {float(v.Xs[i]), float(v.Ys[j]), 0});
      const double expect = std::cos(6.2831853 * f[0]) + 0.5 * std::sin(6.2831853 * f[1]);
      EXPECT_NEAR(v.Section[j * v.N1 + i], expect, 0.05) << i << " " << j;
    }
}

TEST(Ondara_View, AtomsNearTheSectionAndTheirSide) {
  Cell_Map(10, 5, 90, [](float, float, float) { return 0.0f; });
  Map_State& m = Map();
  m.Map_Atoms = gemlat::Atom_List_Type{};
  m.Map_Atoms.N_Atoms = 4;
  m.Map_Atoms.Atoms.resize(4);
  const char* labels[] = {"Ti1", "O1", "pk1", "Far"};
  const V3 xs[] = {{0.5f, 0.5f, 0.5f}, {0.3f, 0.2f, 0.55f}, {0.1f, 0.1f, 0.5f}, {0.3f, 0.3f, 0.8f}};
  for (int i = 0; i < 4; ++i) {
    m.Map_Atoms.Atoms[i].Label = labels[i];
    m.Map_Atoms.Atoms[i].X = {xs[i][0], xs[i][1], xs[i][2]};
    m.Map_Atoms.Atoms[i].Occ = 1;
  }
  Release_Cell_Atoms();
  View_State& v = View();
  v.Layer_Z = 6;   // z = 0.5
  Fill_Section();
  auto find = [](const std::vector<Overlay_Atom>& a, const std::string& l) {
    int n = 0, colour = -1;
    for (const auto& x : a)
      if (x.label == l) {
        ++n;
        colour = x.colour;
      }
    return std::pair<int, int>{n, colour};
  };
  std::vector<Overlay_Atom> a = Atoms_Near_Section();
  EXPECT_EQ(find(a, "Ti1"), (std::pair<int, int>{1, 16}));
  EXPECT_EQ(find(a, "O1"), (std::pair<int, int>{1, 192}));
  EXPECT_EQ(find(a, "pk1").first, 0);   // peaks only when asked for, whatever their case
  EXPECT_EQ(find(a, "Far").first, 0);
  v.Show_Peaks = true;
  a = Atoms_Near_Section();
  EXPECT_EQ(find(a, "pk1").first, 1);
  // an atom on a face appears on both faces of the box
  m.Map_Atoms.Atoms[0].X = {0, 0.5f, 0.5f};
  Release_Cell_Atoms();
  a = Atoms_Near_Section();
  EXPECT_EQ(find(a, "Ti1").first, 2);
  v.Layer_Z = 5;   // z = 0.4: the atoms at 0.5 lie above it
  EXPECT_EQ(find(Atoms_Near_Section(), "Ti1").second, 192);
}

TEST(Ondara_View, IsosurfaceCentredOnItsPoints) {
  // a ball at the centre of the cell: one closed surface around it
  Cell_Map(20, 10, 90, [](float x, float y, float z) {
    return std::exp(-30 * ((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) + (z - 0.5f) * (z - 0.5f)));
  });
  Iso_State& s = Iso();
  s = Iso_State{};
  Nodes() = Structure_Nodes{};
  ASSERT_TRUE(Compute_Surface(false));
  ASSERT_GT(s.Iso_Npoints, 0);
  // centred on the mean of its points, which is the ball's centre
  EXPECT_NEAR(s.Iso_Centre[0], 5, 0.05);
  EXPECT_NEAR(s.Iso_Centre[2], 5, 0.05);
  double mean = 0;
  for (int i = 0; i < s.Iso_Npoints; ++i) mean += s.Iso_Points(0, i);
  EXPECT_NEAR(mean / s.Iso_Npoints, 0, 1e-3);
  Fit_Window(true);
  EXPECT_LT(s.Iso_Window[0], 0);
  EXPECT_GT(s.Iso_Window[1], 0);
  // a level above the map gives an empty surface, painted as a cleared picture
  Iso().Iso_Sigma_Level = 50;
  EXPECT_TRUE(Compute_Surface(false));
  EXPECT_EQ(Iso().Iso_Npoints, 0);
  // a map of one value (sigma zero) has no surface; points all at one depth take one colour
  Cell_Map(8, 10, 90, [](float, float, float) { return 2.0f; });
  ASSERT_EQ(Map().Rho_Sigma, 0.0f);
  Iso().Iso_Sigma_Level = 1.5f;
  EXPECT_TRUE(Compute_Surface(false));
  EXPECT_EQ(Iso().Iso_Npoints, 0);
  EXPECT_EQ(Colour_Ramp_Index(2, 2, 2), 95);
}

TEST(Ondara_View, StructureLinksFile) {
  gemlat::Atom_List_Type atoms;
  atoms.N_Atoms = 2;
  atoms.Atoms.resize(2);
  atoms.Atoms[0].X = {0.1f, 0.2f, 0.3f};
  atoms.Atoms[1].X = {0.5f, 0.5f, 0.5f};
  gemlat::Space_Group_Type spg;
  gemlat::Set_SpaceGroup("P -1", spg);
  Structure_Nodes n;
  std::string msg;
  ASSERT_TRUE(Parse_Bond_File({"! two atoms", "1 1 1 2", " 1 2 2 1 3", "2 1 0"}, atoms, spg, n, msg)) << msg;
  EXPECT_EQ(n.Nnodes, 3);
  ASSERT_EQ(n.Node_Frac.size(), 3u);
  EXPECT_NEAR(n.Node_Frac[1][0], -0.1f, 1e-6);   // the inversion
  EXPECT_EQ(n.Links[1], (std::vector<int>{1, 3}));
  // a single line is nothing to read; faults are refused with their message
  EXPECT_FALSE(Parse_Bond_File({"! only a comment"}, atoms, spg, n, msg));
  EXPECT_TRUE(msg.empty());
  const std::vector<std::vector<std::string>> bad = {
      {"! x", "3 1 0"}, {"! x", "1 5 0"}, {"! x", "1 1 2 1"}, {"! x", "1 1 1 7"}, {"! x", "! y", "1 1 0"},
      {"1 1 0", "1 1 0"}, {"! x", "1 1 11 1 1 1 1 1 1 1 1 1 1 1"}, {"! x", "one two"}};
  for (const auto& f : bad) {
    EXPECT_FALSE(Parse_Bond_File(f, atoms, spg, n, msg)) << f.back();
    EXPECT_FALSE(msg.empty()) << f.back();
  }
}

// Pictures of the drawings: a 400 x 300 bitmap rasterised and compared with the reference.
struct Picture {
  int bitmap = 0;
  Picture() {
    kit::Kit_Init();
    kit::headless::Use();
    Default_Settings();
    Apply_Settings_Colours();
    kit::IGrPaletteRGB(0, 0, 0, 0);
    kit::IGrPaletteRGB(120, 255, 255, 255);
    kit::WBitmapCreate(bitmap, 400, 300);
  }
  ~Picture() { kit::WBitmapDestroy(bitmap); }
  kit::Image Image() const { return kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, bitmap)); }
  void Compare(const kit::Image& im, const std::string& name) const {
    std::string msg;
    EXPECT_TRUE(kit::Compare_Picture(im, std::string(RVS_SOURCE_DIR) + "/tools/ondara/tests/data/" + name + ".png", 16, 0.002,
                                     ::testing::TempDir() + "/" + name, msg))
        << msg;
  }
};

TEST(Ondara_View, ObliqueSectionWithItsAtomsDrawn) {
  Cell_Map(18, 5, 120, [](float x, float y, float) {
    const float dx = x - 0.5f, dy = y - 0.5f;
    return std::exp(-20 * (dx * dx + dy * dy - dx * dy));
  });
  Map_State& m = Map();
  m.Map_Atoms.N_Atoms = 2;
  m.Map_Atoms.Atoms.resize(2);
  m.Map_Atoms.Atoms[0].Label = "Co";
  m.Map_Atoms.Atoms[0].X = {0.5f, 0.5f, 0};
  m.Map_Atoms.Atoms[1].Label = "O";
  m.Map_Atoms.Atoms[1].X = {0, 0, 0.04f};
  m.Map_Atoms.Atoms[0].Occ = m.Map_Atoms.Atoms[1].Occ = 1;
  Release_Cell_Atoms();
  Picture pic;
  View().Plot_Mode = 2;
  View().Nlevels = 5;
  View().Show_Atoms = true;
  std::string note;
  ASSERT_TRUE(Draw_Map_Section(pic.bitmap, note)) << note;
  ASSERT_TRUE(View().Oblique);
  const kit::Image im = pic.Image();
  // the blanked corners of the rectangle lie outside the cell: background there
  const kit::Plot_Map& f = View().Frame;
  const auto corner = f.Pixel(View().Cart_Box[0] + 0.2, View().Cart_Box[3] + 0.2);   // lower left, under edge A-D
  EXPECT_EQ(im.Pixel(static_cast<int>(corner.x), static_cast<int>(corner.y)) & 0xFFFFFFu, 0u);
  // the atom on the section in colour 16, the one just above it in 192
  const auto co = f.Pixel(Frac_To_Cart(m.Map_Cell, {0.5f, 0.5f, 0})[0] - 0.15, Frac_To_Cart(m.Map_Cell, {0.5f, 0.5f, 0})[1] - 0.15);
  EXPECT_EQ(im.Pixel(static_cast<int>(co.x), static_cast<int>(co.y)) & 0xFFFFFFu, static_cast<std::uint32_t>(kit::Palette_Colour(16)));
  const auto o = f.Pixel(Frac_To_Cart(m.Map_Cell, {1, 1, 0})[0] - 0.15, Frac_To_Cart(m.Map_Cell, {1, 1, 0})[1] - 0.15);
  EXPECT_EQ(im.Pixel(static_cast<int>(o.x), static_cast<int>(o.y)) & 0xFFFFFFu, static_cast<std::uint32_t>(kit::Palette_Colour(192)));
  pic.Compare(im, "oblique_atoms");
  // the pointer over the section reads the fractional point and the density there
  const V3 at = Frac_To_Cart(m.Map_Cell, {0.4f, 0.55f, 0});
  const auto p = f.Pixel(at[0], at[1]);
  std::string text;
  ASSERT_TRUE(Pointer_Readout(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), text));
  float x = 0, y = 0, z = 0, rho = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "X:%f Y:%f Z:%f Density:%f", &x, &y, &z, &rho), 4) << text;
  EXPECT_NEAR(x, 0.4, 0.01);
  EXPECT_NEAR(y, 0.55, 0.01);
  EXPECT_NEAR(z, 0, 1e-6);
  EXPECT_NEAR(rho, Interpolate_Rho(x, y, 0), 0.03);
  // outside the cell's parallelogram (a blanked corner) there is no read-out
  EXPECT_FALSE(Pointer_Readout(static_cast<int>(corner.x), static_cast<int>(corner.y), text));
}

TEST(Ondara_View, PlaneSectionDrawn) {
  // peaks at the corners and the centre of the cell: the (1 -1 0) diagonal plane through
  // the origin holds them both
  Cell_Map(24, 4.6f, 90, [](float x, float y, float z) {
    auto g = [](float dx, float dy, float dz) {
      dx -= std::round(dx);
      dy -= std::round(dy);
      dz -= std::round(dz);
      return std::exp(-60 * (dx * dx + dy * dy + dz * dz));
    };
    return 2 * g(x, y, z) + g(x - 0.5f, y - 0.5f, z - 0.5f);
  });
  Plane_Choice c;
  std::string msg;
  ASSERT_TRUE(Plane_From_Points(Map().Map_Cell, {V3{0, 0, 0}, V3{1, 1, 0}, V3{0, 0, 1}}, 4, c, msg)) << msg;
  Picture pic;
  View_State& v = View();
  v.Plane = c.Plane;
  v.Plane_Normal = c.Normal;
  v.Plane_Mode = true;
  v.Plot_Mode = 2;
  v.Nlevels = 6;
  std::string note;
  ASSERT_TRUE(Draw_Map_Section(pic.bitmap, note)) << note;
  const kit::Image im = pic.Image();
  // the origin's peak shows the highest band
  const V3 o = Cart_To_Plane(v.Plane, {0, 0, 0});
  const auto px = View().Frame.Pixel(o[0], o[1]);
  EXPECT_EQ(im.Pixel(static_cast<int>(px.x), static_cast<int>(px.y)) & 0xFFFFFFu, static_cast<std::uint32_t>(kit::Palette_Colour(202)));
  pic.Compare(im, "plane_section");
}

TEST(Ondara_View, ObliqueSectionNormalToX) {
  // alpha of 110 degrees: the y-z sections lean, their edge along y lies flat
  Cell_Map(12, 5, 90, [](float, float y, float z) { return std::cos(6.2831853f * (y - z)); });
  gemlat::Set_Cell_From_Params({5, 5, 5}, {110, 90, 90}, Map().Map_Cell);
  Build_Extended_Map();
  Map().Oblique_View = {0, 1, 0};
  Picture pic;
  View_State& v = View();
  v.View_Axis = 2;
  v.Plot_Mode = 2;
  v.Nlevels = 4;
  std::string note;
  ASSERT_TRUE(Draw_Map_Section(pic.bitmap, note)) << note;
  ASSERT_TRUE(v.Oblique);
  EXPECT_EQ(v.Corner_Case, 1);   // c along the Cartesian z axis: the edge A-B stands upright
  const kit::Image im = pic.Image();
  // the corners of the rectangle under A-D and over B-C are blanked, the middle is not
  const auto low = v.Frame.Pixel(v.Cart_Box[0] + 0.2, v.Cart_Box[3] + 0.2);
  const auto high = v.Frame.Pixel(v.Cart_Box[2] - 0.2, v.Cart_Box[5] - 0.2);
  const auto mid = v.Frame.Pixel((v.Cart_Box[0] + v.Cart_Box[2]) / 2, (v.Cart_Box[3] + v.Cart_Box[5]) / 2);
  EXPECT_EQ(im.Pixel(static_cast<int>(low.x), static_cast<int>(low.y)) & 0xFFFFFFu, 0u);
  EXPECT_EQ(im.Pixel(static_cast<int>(high.x), static_cast<int>(high.y)) & 0xFFFFFFu, 0u);
  EXPECT_NE(im.Pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)) & 0xFFFFFFu, 0u);
  // the section's nodes hold the map at their points: the cell's y - z stripes
  for (int j = 0; j < v.N2; j += 4)
    for (int i = 0; i < v.N1; i += 4) {
      const V3 f = Cart_To_Frac(Map().Map_Cell, {0, float(v.Xs[i]), float(v.Ys[j])});
      EXPECT_NEAR(v.Section[j * v.N1 + i], std::cos(6.2831853 * (f[1] - f[2])), 0.08) << i << " " << j;
    }
  pic.Compare(im, "oblique_x");
}

TEST(Ondara_View, IsosurfacePaintedByDepth) {
  Cell_Map(20, 10, 90, [](float x, float y, float z) {
    return std::exp(-30 * ((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) + (z - 0.5f) * (z - 0.5f)));
  });
  Iso() = Iso_State{};
  Nodes() = Structure_Nodes{};
  ASSERT_TRUE(Compute_Surface(false));
  Fit_Window(true);
  Picture pic;
  Draw_Isosurface(pic.bitmap);
  const kit::Image im = pic.Image();
  // the near and far faces of the ball take the two ends of the colour ramp
  std::set<std::uint32_t> colours;
  for (const kit::Primitive& p : kit::Target_Display_List(kit::Target_Bitmap, pic.bitmap)->items) colours.insert(p.colour);
  EXPECT_TRUE(colours.count(static_cast<std::uint32_t>(kit::Palette_Colour(83))));
  EXPECT_TRUE(colours.count(static_cast<std::uint32_t>(kit::Palette_Colour(95))));
  EXPECT_NE(im.Pixel(200, 150) & 0xFFFFFFu, 0u);   // the ball covers the middle
  EXPECT_EQ(im.Pixel(5, 5) & 0xFFFFFFu, 0u);
  pic.Compare(im, "isosurface_ball");
  // a surface with no points leaves the picture cleared
  Iso().Iso_Sigma_Level = 100;
  ASSERT_TRUE(Compute_Surface(false));
  Draw_Isosurface(pic.bitmap);
  EXPECT_EQ(pic.Image().Pixel(200, 150) & 0xFFFFFFu, 0u);
}

TEST(Ondara_View, EveryControlTheDialogsUseExists) {
  kit::Kit_Init();
  Register_Resources();
  std::vector<kit::Control_Use> uses = {
      {116, 1147, kit::Ctl_Edit}, {116, 1002, kit::Ctl_Tab}, {116, 1, kit::Ctl_Push_Button}, {116, 2, kit::Ctl_Push_Button},
      {102, 1028, kit::Ctl_Edit}, {102, 1078, kit::Ctl_Edit}, {102, 1049, kit::Ctl_Edit}, {102, 1063, kit::Ctl_Check_Box},
      {102, 1082, kit::Ctl_Push_Button}, {104, 1020, kit::Ctl_Integer_Edit}, {104, 1017, kit::Ctl_Menu}, {104, 1018, kit::Ctl_Menu},
      {104, 1021, kit::Ctl_Radio}, {104, 1022, kit::Ctl_Radio}, {104, 1023, kit::Ctl_Radio}, {106, 1016, kit::Ctl_Menu},
      {106, 1014, kit::Ctl_Real_Edit}, {106, 1015, kit::Ctl_Real_Edit}, {106, 1019, kit::Ctl_Radio}, {106, 1024, kit::Ctl_Radio},
      {118, 1003, kit::Ctl_Radio}, {118, 1004, kit::Ctl_Radio}, {118, 1005, kit::Ctl_Radio}, {118, 1006, kit::Ctl_Edit},
      {118, 1271, kit::Ctl_Push_Button}, {118, 1268, kit::Ctl_Integer_Edit}, {118, 1007, kit::Ctl_Grid}, {115, 1050, kit::Ctl_Edit},
      {115, 1271, kit::Ctl_Push_Button}, {115, 1077, kit::Ctl_Real_Edit}, {115, 1149, kit::Ctl_Real_Edit},
      {115, 1150, kit::Ctl_Real_Edit}, {109, 1031, kit::Ctl_Check_Box}, {109, 1030, kit::Ctl_Integer_Edit},
      {109, 1123, kit::Ctl_Edit}, {105, 1064, kit::Ctl_Check_Box}, {105, 1118, kit::Ctl_Check_Box},
      {110, 1071, kit::Ctl_Real_Edit}, {110, 1076, kit::Ctl_Real_Edit}, {108, 1115, kit::Ctl_Real_Edit},
      {108, 1173, kit::Ctl_Real_Edit}, {108, 1098, kit::Ctl_Radio}, {108, 1099, kit::Ctl_Radio}, {108, 1100, kit::Ctl_Radio},
      {101, 1095, kit::Ctl_Edit}, {101, 1096, kit::Ctl_Edit}, {101, 1097, kit::Ctl_Edit}, {101, 1059, kit::Ctl_Real_Spinner},
      {112, 1198, kit::Ctl_Radio}, {112, 1221, kit::Ctl_Radio}, {112, 1242, kit::Ctl_Radio}, {117, 1246, kit::Ctl_Integer_Spinner},
      {117, 1245, kit::Ctl_Integer_Spinner}, {117, 1247, kit::Ctl_Radio}, {117, 1250, kit::Ctl_Radio},
      {117, 1254, kit::Ctl_Push_Button}, {114, 1088, kit::Ctl_Integer_Spinner}, {114, 1243, kit::Ctl_Push_Button},
      {114, 1244, kit::Ctl_Push_Button}, {120, 1256, kit::Ctl_Real_Edit}, {121, 1260, kit::Ctl_Real_Edit},
      {121, 1261, kit::Ctl_Real_Edit}, {121, 1263, kit::Ctl_Real_Edit}};
  for (int id : {1008, 1009, 1010, 1011, 1012, 1013}) uses.push_back({103, id, kit::Ctl_Real_Edit});
  for (int id : {1025, 1026, 1027}) uses.push_back({106, id, kit::Ctl_Integer_Edit});
  for (int id : {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137}) uses.push_back({115, id, kit::Ctl_Integer_Edit});
  for (int id : {1119, 1122, 1126}) uses.push_back({105, id, kit::Ctl_Real_Edit});
  for (int k = 0; k < 20; ++k) uses.push_back({112, 1222 + k, kit::Ctl_Push_Button});
  EXPECT_EQ(kit::Check_Control_Uses(uses), std::vector<std::string>{});
}

}  // namespace
