// The kit's 3D model layer: building a model (vertices, facets, materials, revolutions,
// texts), its counts, the .w3d file written whole and read back (both versions, and the
// faults a reader must refuse), and the render methods drawn headless.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/gl/gl_surface.h"
#include "platform/kit/gl/gl_target.h"
#include "platform/kit/gl/w3d.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace {

namespace fs = std::filesystem;

constexpr int Red = 255, Blue = 65536 * 255, Grey = 192 + 256 * 192 + 65536 * 192;

// The view of a new process: a new model keeps the observer, the light, the opening, the
// background and the edge colour that an earlier test set.
void Default_View() {
  kit::W3dObserver(0, 0, 20);
  kit::W3dLight(0, 8.5f, 8.5f);
  kit::W3dFieldOfView(30);
  kit::W3dBackground(Grey);
  kit::W3dEdgeColour(0);
}

// A square of side 2 about the origin in the plane z = 0, material 1 red, and a small
// triangle of material 2 (blue) in front of its lower left corner, in the default view.
void Square_Model() {
  Default_View();
  kit::W3dStart(8, 4, 30);
  const float x[] = {-1, 1, 1, -1, -0.9f, -0.5f, -0.9f};
  const float y[] = {-1, -1, 1, 1, -0.9f, -0.9f, -0.5f};
  const float z[] = {0, 0, 0, 0, 0.5f, 0.5f, 0.5f};
  EXPECT_EQ(kit::W3dVertices(x, y, z), 1);
  kit::W3dMaterial(1, Red);
  kit::W3dMaterial(2, Blue);
  kit::W3dMaterialN(1);
  const int quad[] = {1, 2, 3, 4, 1};   // closed outline: the repeat is dropped
  EXPECT_TRUE(kit::W3dFacet(quad));
  kit::W3dMaterialN(2);
  const int tri[] = {5, 6, 7};
  EXPECT_TRUE(kit::W3dFacet(tri));
}

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(W3dModel, BuildsCountsAndRefusesBadFacets) {
  Square_Model();
  const kit::W3d_Model& m = kit::W3d_Current();
  ASSERT_EQ(m.facets.size(), 2u);
  EXPECT_EQ(m.facets[0], (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(m.facet_material, (std::vector<int>{1, 2}));
  EXPECT_EQ(m.Material_Colour(2), Blue);
  EXPECT_EQ(m.Material_Colour(9), 128 + 256 * 128 + 65536 * 128);
  // Refused facets add nothing.
  std::vector<int> long_facet;
  for (int k = 0; k < 65; ++k) long_facet.push_back(1 + k % 7);
  const std::vector<std::vector<int>> bad = {{1, 2}, {1, 2, 1}, {1, 2, 8}, {0, 1, 2}, long_facet};
  for (const auto& f : bad) {
    EXPECT_FALSE(kit::W3dFacet(f)) << f.size();
    EXPECT_EQ(kit::Kit_Error(), kit::Err_Out_Of_Range);
  }
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Facets), 2);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Vertices), 7);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Max_Vertices), 8);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Max_Facets), 4);

  // A rod: 3 profile points turned in 8 steps gives 3 rings of 8 vertices and 2 x 8 quads;
  // the room grows past what the start gave.
  const float r[] = {0.1f, 0.2f, 0.1f}, h[] = {0, 0.5f, 1};
  EXPECT_TRUE(kit::W3dRevolve(r, h, 8, {1, 2, 3}, {0, 0, 2}));
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Vertices), 7 + 24);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Facets), 2 + 16);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Max_Vertices), 31);
  // The middle ring lies at half the axis' length with the radius of its profile point.
  for (int q = 0; q < 8; ++q) {
    const auto& v = m.vertices[static_cast<std::size_t>(7 + 8 + q)];
    EXPECT_NEAR(v[2], 3.5f, 1e-6);
    EXPECT_NEAR(std::hypot(v[0] - 1, v[1] - 2), 0.2, 1e-6);
  }
  EXPECT_FALSE(kit::W3dRevolve(std::span<const float>(r, 1), std::span<const float>(h, 1), 8, {0, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(kit::W3dRevolve(r, h, 2, {0, 0, 0}, {1, 0, 0}));
  EXPECT_FALSE(kit::W3dRevolve(r, h, 8, {0, 0, 0}, {0, 0, 0}));
  kit::W3dText({.text = "2theta", .at = {0, -1, 1}, .height = 0.2f});
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Texts), 1);
  EXPECT_EQ(m.texts[0].material, 2);   // the current material
  // A new model starts empty.
  kit::W3dStart(3, 1);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Vertices), 0);
  EXPECT_EQ(kit::W3dInfo(kit::W3d_Texts), 0);
}

TEST(W3dModel, SavesWholeAndReadsBack) {
  Square_Model();
  kit::W3dEdgeColour(65280);
  kit::W3dText({.text = "  two blanks first", .at = {0.5f, -1.25f, 1e-7f}, .height = 0.08f, .turn = -90,
                .tilt = 12.5f, .justify = 2});
  kit::W3dText({.text = "", .at = {0, 0, 0}});
  const fs::path p = fs::temp_directory_path() / "w3d_test_model.w3d";
  fs::remove(p);
  ASSERT_TRUE(kit::W3dSave(p.string())) << kit::W3d_Message();
  const std::string text = Read(p);
  EXPECT_EQ(text.rfind("W3D 2\ncounts 7 2 2 2\nbackground 12632256\nedge 65280\nmaterial 1 255\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nf 1 4 1 2 3 4\nf 2 3 5 6 7\n"), std::string::npos);
  EXPECT_NE(text.find("\nv -0.899999976 -0.899999976 0.5\n"), std::string::npos);
  for (const auto& e : fs::directory_iterator(p.parent_path()))
    EXPECT_EQ(e.path().filename().string().find("w3d_test_model.w3d."), std::string::npos) << e.path();

  kit::W3d_Model back;
  std::string msg;
  ASSERT_TRUE(kit::W3dLoad(p.string(), back, msg)) << msg;
  const kit::W3d_Model& m = kit::W3d_Current();
  EXPECT_EQ(back.vertices, m.vertices);   // floats round-trip exactly
  EXPECT_EQ(back.facets, m.facets);
  EXPECT_EQ(back.facet_material, m.facet_material);
  EXPECT_EQ(back.materials, m.materials);
  EXPECT_EQ(back.edge, 65280);
  ASSERT_EQ(back.texts.size(), 2u);
  EXPECT_EQ(back.texts[0].text, "  two blanks first");
  EXPECT_EQ(back.texts[0].at, m.texts[0].at);
  EXPECT_FLOAT_EQ(back.texts[0].turn, -90);
  EXPECT_EQ(back.texts[0].justify, 2);
  EXPECT_EQ(back.texts[1].text, "");
  // Written again from what was read, the file is the same.
  EXPECT_EQ(kit::W3d_Text_Of(back), text);

  // A folder that does not exist: refused, nothing left behind; the old file stays.
  EXPECT_FALSE(kit::W3dSave("/nonexistent_dir_w3d/m.w3d"));
  EXPECT_EQ(kit::Kit_Error(), kit::Err_File);
  kit::W3dStart(0, 0);
  EXPECT_FALSE(kit::W3dSave(""));
  EXPECT_EQ(Read(p), text);
  fs::remove(p);
  EXPECT_FALSE(kit::W3dLoad(p.string(), back, msg));
  EXPECT_NE(msg.find("cannot be read"), std::string::npos);
}

TEST(W3dModel, ReadsTheFirstVersion) {
  // As the 3D model window wrote its files before the kit's writer: counts, the colours of
  // materials 1 .. 6, the vertices, then quadrilaterals with their material, closed.
  const std::string v1 =
      "W3D 1\n4 1\n12595872 12637214 192 49152 12582912 0 \n0 0 0\n1 0 0\n1 1 0\r\n0 1 0.5\n1 1 2 3 4\n";
  kit::W3d_Model m;
  std::string msg;
  ASSERT_TRUE(kit::W3d_Parse(v1, m, msg)) << msg;
  EXPECT_EQ(m.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(m.vertices[3][2], 0.5f);
  EXPECT_EQ(m.facets, (std::vector<std::vector<int>>{{1, 2, 3, 4}}));
  EXPECT_EQ(m.Material_Colour(1), 12595872);
  EXPECT_EQ(m.Material_Colour(6), 0);
  EXPECT_EQ(m.materials.size(), 6u);
  const std::string closed = "W3D 1\n3 1\n255\n0 0 0\n1 0 0\n1 1 0\n1 1 2 3 1\n";
  ASSERT_TRUE(kit::W3d_Parse(closed, m, msg)) << msg;
  EXPECT_EQ(m.facets[0], (std::vector<int>{1, 2, 3}));
}

TEST(W3dModel, RefusesDamagedFiles) {
  const std::string good =
      "W3D 2\ncounts 3 1 1 1\nbackground 0\nedge 0\nmaterial 1 255\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 3 1 2 3\n"
      "t 1 0 0 0 0.1 0 0 1 label\nend\n";
  kit::W3d_Model m;
  std::string msg;
  ASSERT_TRUE(kit::W3d_Parse(good, m, msg)) << msg;
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string text, why;
  };
  const std::vector<Case> cases = {
      {"", "empty file"},
      {"W3D 3\n", "not a W3D model file"},
      {"PNG\n", "not a W3D model file"},
      {with("counts 3 1 1 1", "counts 3 1 1"), "bad counts"},
      {with("counts 3 1 1 1", "counts 99999999999 1 1 1"), "bad counts"},   // more than the lines
      {with("counts 3 1 1 1", "counts 4 1 1 1"), "bad vertex"},
      {with("v 1 0 0", "v 1 nan 0"), "bad vertex"},
      {with("v 1 0 0", "v 1 1e39 0"), "bad vertex"},
      {with("v 1 0 0", "v 1 0"), "bad vertex"},
      {with("f 1 3 1 2 3", "f 1 3 1 2 4"), "facet vertex out of range"},
      {with("f 1 3 1 2 3", "f 1 3 0 2 3"), "facet vertex out of range"},
      {with("f 1 3 1 2 3", "f 1 4 1 2 3"), "bad facet"},
      {with("f 1 3 1 2 3", "f 1 2 1 2"), "bad facet"},
      {with("material 1 255", "material 1 16777216"), "bad material"},
      {with("t 1 0 0 0 0.1 0 0 1 label", "t 1 0 0 0 0.1 0 0 3 label"), "bad text"},
      {with("end\n", ""), "no end line"},
      {good + "v 0 0 0\n", "text after the model"},
      {"W3D 1\n2 1\n255\n0 0 0\n1 0 0\n1 1 2 2 3\n", "facet vertex out of range"},
      {"W3D 1\n2 0\n255 x\n0 0 0\n1 0 0\n", "bad material colour"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(kit::W3d_Parse(c.text, m, msg)) << c.text;
    EXPECT_NE(msg.find(c.why), std::string::npos) << msg << " for\n" << c.text;
    EXPECT_TRUE(m.vertices.empty());
  }
  // Comments and blank lines are skipped.
  ASSERT_TRUE(kit::W3d_Parse("# a model\n\n" + with("end\n", "# done\nend\n\n"), m, msg)) << msg;
}

std::array<int, 3> Rgb(const kit::Image& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * im.width + x) * 3;
  return {im.rgb[i], im.rgb[i + 1], im.rgb[i + 2]};
}

TEST(W3dRender, MethodsDrawTheModelInTheSelectedTarget) {
  kit::headless::Use();
  kit::Kit_Init();
  kit::WindowOpen({.title = "w3d", .width = 100, .height = 100});
  int bitmap = -1;
  kit::WBitmapCreate(bitmap, 80, 80);
  if (!kit::WglSelect(kit::Wgl_Bitmap, bitmap)) GTEST_SKIP() << kit::Wgl_Message();
  Square_Model();
  kit::W3dBackground(Grey);
  kit::W3dEdgeColour(0);
  // Straight in front, from a distance where the square fills most of the frame.
  kit::W3dObserver(0, 0, 4.5f);
  kit::W3dLight(0, 0, 6);
  struct Case {
    int method;
    std::array<int, 3> centre;
  };
  // Wireframe leaves the centre as background; hidden lines fill it with the background;
  // solid fills it red; lit, the light straight ahead keeps it close to red.
  for (const Case& c : std::vector<Case>{{0, {192, 192, 192}}, {1, {192, 192, 192}}, {2, {255, 0, 0}}}) {
    ASSERT_TRUE(kit::W3dRender(c.method));
    ASSERT_TRUE(kit::WglSwapBuffers());
    const kit::Image im = kit::Wgl_Last_Frame();
    ASSERT_EQ(im.width, 80);
    EXPECT_EQ(Rgb(im, 40, 40), c.centre) << "method " << c.method;
    EXPECT_EQ(Rgb(im, 1, 1), (std::array<int, 3>{192, 192, 192})) << "method " << c.method;
    // The blue triangle in front, at the lower left.
    int blue = 0;
    for (int y = 40; y < 80; ++y)
      for (int x = 0; x < 40; ++x) blue += Rgb(im, x, y) == std::array<int, 3>{0, 0, 255};
    if (c.method == 2) {
      EXPECT_GT(blue, 20);
    }
    // Hidden lines: outlines in the edge colour (black) somewhere.
    if (c.method >= 1) {
      int black = 0;
      for (int x = 0; x < 80; ++x) black += Rgb(im, x, 40) == std::array<int, 3>{0, 0, 0};
      EXPECT_GE(black, 2) << "method " << c.method;
    }
  }
  for (int method : {3, 4, 5}) {
    ASSERT_TRUE(kit::W3dRender(method));
    const kit::Image im = (kit::WglSwapBuffers(), kit::Wgl_Last_Frame());
    const auto c = Rgb(im, 40, 40);
    EXPECT_GT(c[0], 200) << method;
    EXPECT_LT(c[1], 40) << method;
    // The light behind the square leaves only the ambient part.
    kit::W3dLight(0, 0, -6);
    ASSERT_TRUE(kit::W3dRender(method));
    kit::WglSwapBuffers();
    EXPECT_LT(Rgb(kit::Wgl_Last_Frame(), 40, 40)[0], 120) << method;
    kit::W3dLight(0, 0, 6);
  }
  // Looking straight down works too (no degenerate view).
  kit::W3dObserver(0, 5, 0);
  ASSERT_TRUE(kit::W3dRender(2));
  kit::WglSwapBuffers();
  EXPECT_EQ(Rgb(kit::Wgl_Last_Frame(), 40, 10), (std::array<int, 3>{192, 192, 192}));   // seen edge-on
  kit::WglSelect(kit::Wgl_Release);
  kit::WBitmapDestroy(bitmap);
  kit::Kit_Close();
}

TEST(W3dRender, TextsAndRodsAreDrawn) {
  kit::Gl_Surface s;
  if (!s.Open(120, 60)) GTEST_SKIP() << s.Message();
  Default_View();
  kit::W3dStart(0, 0);
  kit::W3dMaterial(6, 0);
  kit::W3dMaterialN(6);
  kit::W3dBackground(16777215);
  const float r[] = {0.05f, 0.05f}, h[] = {0, 3};
  ASSERT_TRUE(kit::W3dRevolve(r, h, 8, {-1.5f, -0.8f, 0}, {1, 0, 0}));
  kit::W3dText({.text = "12.5", .at = {0, 0.2f, 0}, .height = 0.8f});
  kit::W3dObserver(0, 0, 5);
  ASSERT_TRUE(kit::W3dRender(4));
  const kit::Image im = s.Read_Image();
  // Dark pixels in the upper half (the text, centred) and in the lower half (the rod).
  int upper = 0, lower = 0, left = 0, right = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      if (Rgb(im, x, y)[0] < 100) {
        (y < 30 ? upper : lower) += 1;
        if (y < 30) (x < 60 ? left : right) += 1;
      }
    }
  EXPECT_GT(upper, 30);
  EXPECT_GT(lower, 30);
  EXPECT_GT(left, 10);   // centred: on both sides of the middle
  EXPECT_GT(right, 10);
}

// Where a point of the model lands: the pixel computed apart (numpy: the look-at frame and
// the perspective of a 30 degree vertical opening) for the point (0.7, 0.4, -0.3) seen from
// (3, 2, 6) in a 160 x 120 frame is (104.88, 47.87), counted from the upper left.
TEST(W3dRender, ThePerspectivePlacesPointsWhereExpected) {
  kit::Gl_Surface s;
  if (!s.Open(160, 120)) GTEST_SKIP() << s.Message();
  Default_View();
  kit::W3dStart(4, 1);
  const float h = 0.05f;
  const float x[] = {0.7f - h, 0.7f + h, 0.7f + h, 0.7f - h}, y[] = {0.4f - h, 0.4f - h, 0.4f + h, 0.4f + h},
              z[] = {-0.3f, -0.3f, -0.3f, -0.3f};
  kit::W3dVertices(x, y, z);
  kit::W3dMaterial(1, 0);
  const int quad[] = {1, 2, 3, 4};
  kit::W3dFacet(quad);
  kit::W3dBackground(16777215);
  kit::W3dObserver(3, 2, 6);
  kit::W3dFieldOfView(30);
  ASSERT_TRUE(kit::W3dRender(2));
  const kit::Image im = s.Read_Image();
  double sx = 0, sy = 0;
  int n = 0;
  for (int py = 0; py < im.height; ++py)
    for (int px = 0; px < im.width; ++px)
      if (Rgb(im, px, py)[0] < 128) {
        sx += px + 0.5;
        sy += py + 0.5;
        ++n;
      }
  ASSERT_GT(n, 0);
  EXPECT_NEAR(sx / n, 104.88, 0.75);
  EXPECT_NEAR(sy / n, 47.87, 0.75);
  // A narrower opening magnifies about the centre of the frame.
  kit::W3dFieldOfView(15);
  ASSERT_TRUE(kit::W3dRender(2));
  const kit::Image zoomed = s.Read_Image();
  int m = 0;
  for (int py = 0; py < zoomed.height; ++py)
    for (int px = 0; px < zoomed.width; ++px) m += Rgb(zoomed, px, py)[0] < 128;
  EXPECT_GT(m, 3 * n);   // about four times the area
}

TEST(W3dRender, NeedsAContext) {
  kit::Gl_Surface s;
  if (!s.Open(8, 8)) GTEST_SKIP() << s.Message();
  s.Close();
  Square_Model();
  EXPECT_FALSE(kit::W3dRender(4));
  EXPECT_FALSE(kit::W3d_Message().empty());
}

}  // namespace
