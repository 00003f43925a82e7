// The 3D model window: view arithmetic, the model built from the pattern grid, the low-pass
// filter, the save name and the model the kit saves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/gl/w3d.h"
#include "plot/images/model3d.h"

namespace grafel {
namespace {

namespace fs = std::filesystem;

Model3D_Grid Gaussian_Grid(int nx, int ny) {
  Model3D_Grid g;
  g.nx = nx;
  g.ny = ny;
  for (int i = 1; i <= nx; ++i) g.x_values.push_back(10.0f + 0.5f * static_cast<float>(i - 1));
  for (int j = 1; j <= ny; ++j) g.y_values.push_back(static_cast<float>(j));
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const float d = (static_cast<float>(i) - nx / 2.0f) / (nx / 10.0f);
      g.z.push_back(100.0f * std::exp(-0.5f * d * d) * (1.0f + 0.05f * static_cast<float>(j)) + 5.0f);
    }
  return g;
}

TEST(Model3DView, DragWheelAndTimer) {
  Model3D_View v;
  Calc_Observer_Position(v);
  EXPECT_NEAR(v.observer[1], 20.0f * std::sin(22.5f * 3.14159265f / 180.0f), 1e-4);
  // A drag over the full width turns by 180 degrees (wrapped into -180..180); over the full
  // height it tilts by 180 degrees but stops at 89.9.
  Drag_Model3D(v, 800, 0, 0, 0, 800, 600);
  EXPECT_FLOAT_EQ(v.rotation, 135.0f);
  Drag_Model3D(v, 0, 600, 0, 0, 800, 600);
  EXPECT_FLOAT_EQ(v.elevation, 89.9f);
  Drag_Model3D(v, 0, 0, 0, 1200, 800, 600);
  EXPECT_FLOAT_EQ(v.elevation, -89.9f);
  v.rotation = 178.0f;
  Animation_Step = 5.0f;
  Tick_Model3D(v);
  EXPECT_FLOAT_EQ(v.rotation, -175.0f);
  Animation_Step = -5.0f;
  v.rotation = -178.0f;
  Tick_Model3D(v);
  EXPECT_FLOAT_EQ(v.rotation, 175.0f);
  Animation_Step = 4.0f;
  v.distance = 29.5f;
  Wheel_Model3D(v, 4);
  EXPECT_FLOAT_EQ(v.distance, 30.0f);
  v.distance = 2.5f;
  Wheel_Model3D(v, 5);
  EXPECT_FLOAT_EQ(v.distance, 2.0f);
}

TEST(Model3DView, ScaleNameAndLabels) {
  Model3D_View v;
  EXPECT_FALSE(Set_Model3D_Scale(v, {0.1f, 1.0f, 1.0f}));
  EXPECT_FALSE(Set_Model3D_Scale(v, {1.0f, 5.5f, 1.0f}));
  EXPECT_EQ(v.scale, (std::array<float, 3>{1, 1, 1}));
  EXPECT_TRUE(Set_Model3D_Scale(v, {0.2f, 5.0f, 2.0f}));
  EXPECT_EQ(Model3D_File_Name("model.png"), "model.w3d");
  // A "." in a folder's name is no extension: the model stays in the folder chosen.
  EXPECT_EQ(Model3D_File_Name("runs.2026/model"), "runs.2026/model.w3d");
  EXPECT_EQ(Model3D_File_Name("runs.2026/model.x"), "runs.2026/model.w3d");
  EXPECT_EQ(Model3D_File_Name("model"), "model.w3d");

  Model3D m;
  std::string msg;
  Model3D_View unit;
  auto g = Gaussian_Grid(9, 4);
  ASSERT_TRUE(Build_Model3D(g, unit, m, msg));
  EXPECT_EQ(m.y_labels, (std::vector<std::string>{"1.0", "", "", "", "4.0"}));
  EXPECT_EQ(m.x_labels, (std::vector<std::string>{"10.0", "11.0", "12.0", "13.0", "14.0"}));
  g = Gaussian_Grid(9, 8);
  ASSERT_TRUE(Build_Model3D(g, unit, m, msg));
  EXPECT_EQ(m.y_labels, (std::vector<std::string>{"1.0", "2.0", "4.0", "6.0", "8.0"}));
  EXPECT_EQ(m.facets.size(), 8u * 7u);
  EXPECT_EQ(m.facets[0], (std::array<int, 5>{1, 2, 11, 10, 1}));
  // The spans: x -1.5..1.5, z -1..1, intensity -0.833..1.667.
  EXPECT_FLOAT_EQ(m.x.front(), -1.5f);
  EXPECT_FLOAT_EQ(m.x[8], 1.5f);
  EXPECT_FLOAT_EQ(m.z.back(), 1.0f);
  EXPECT_NEAR(*std::max_element(m.y.begin(), m.y.end()), 2.5f - 2.5f / 3.0f, 1e-5);
  EXPECT_NEAR(*std::min_element(m.y.begin(), m.y.end()), -2.5f / 3.0f, 1e-5);
  EXPECT_EQ(m.materials[0], 160 + 256 * 50 + 65536 * 192);

  // Grids that make no surface are refused.
  Model3D_Grid flat = Gaussian_Grid(5, 3);
  for (float& z : flat.z) z = 1.0f;
  EXPECT_FALSE(Build_Model3D(flat, unit, m, msg));
  EXPECT_FALSE(Build_Model3D(Gaussian_Grid(1, 3), unit, m, msg));
  EXPECT_FALSE(Build_Model3D(Gaussian_Grid(5, 1), unit, m, msg));
  EXPECT_FALSE(msg.empty());
}

TEST(Model3DView, LowPassFilterSmoothsFurtherEachTime) {
  Model3D_Grid g = Gaussian_Grid(11, 7);
  g.z[5 * 11 + 5] += 50.0f;   // a spike
  const float before = g.z[5 * 11 + 5];
  Smooth_Model3D_Grid(g);
  const float once = g.z[5 * 11 + 5];
  Smooth_Model3D_Grid(g);
  EXPECT_LT(once, before);
  EXPECT_LT(g.z[5 * 11 + 5], once);
  // The corners keep their values (five-point ends).
  EXPECT_FLOAT_EQ(g.z[0], Gaussian_Grid(11, 7).z[0]);
}

// The model the window saves: the kit's current model as Model3D_To_Kit leaves it, written
// whole by the kit's save and read back.
TEST(Model3DView, TheKitsModelSavesWhole) {
  Model3D m;
  std::string msg;
  ASSERT_TRUE(Build_Model3D(Gaussian_Grid(3, 2), Model3D_View{}, m, msg));
  ASSERT_TRUE(Model3D_To_Kit(m, msg)) << msg;
  const fs::path p = fs::temp_directory_path() / "detimg_model_test.w3d";
  ASSERT_TRUE(kit::W3dSave(p.string()));
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  EXPECT_EQ(text.rfind("W3D 2\n", 0), 0u);
  // Read back: the surface's six vertices and two facets of material 1 first, then the two
  // axis rods (20 profile points turned in 8 steps each) in material 6 and the labels: the
  // five of the scattering variable and, with two patterns, the first and last of the
  // pattern axis.
  kit::W3d_Model back;
  ASSERT_TRUE(kit::W3dLoad(p.string(), back, msg)) << msg;
  ASSERT_EQ(back.vertices.size(), 6u + 2u * 20u * 8u);
  EXPECT_EQ(back.facets.size(), 2u + 2u * 19u * 8u);
  EXPECT_EQ(back.facets[0], (std::vector<int>{1, 2, 5, 4}));
  EXPECT_EQ(back.facet_material[1], 1);
  EXPECT_EQ(back.facet_material.back(), 6);
  for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(back.vertices[k], (std::array<float, 3>{m.x[k], m.y[k], m.z[k]}));
  ASSERT_EQ(back.texts.size(), 7u);
  EXPECT_EQ(back.texts[0].text, "10.0");
  EXPECT_EQ(back.texts[6].text, "2.0");
  EXPECT_EQ(back.Material_Colour(1), 160 + 256 * 50 + 65536 * 192);
  EXPECT_EQ(back.Material_Colour(6), 0);
  EXPECT_FALSE(fs::exists(p.string() + ".tmp"));
  fs::remove(p);
}

// The axes in the kit's model: each a rod of 20 profile points turned in 8 steps, radius
// 0.005 with rings of radius 0.025 and length 0.005 at the ends, the quarter points and the
// middle, beside the surface; the labels at the rings.
TEST(Model3DView, AxisRodsAndLabelsBesideTheSurface) {
  Model3D m;
  std::string msg;
  Model3D_View v;
  v.scale = {2.0f, 1.0f, 1.5f};
  Model3D_Grid g = Gaussian_Grid(9, 8);
  g.x_caption = "2theta (deg)";
  g.y_caption = "Patterns";
  ASSERT_TRUE(Build_Model3D(g, v, m, msg));
  ASSERT_TRUE(Model3D_To_Kit(m, msg)) << msg;
  const kit::W3d_Model& k = kit::W3d_Current();
  const std::size_t surface = 72;
  ASSERT_EQ(k.vertices.size(), surface + 2 * 160);
  const float base = *std::min_element(m.y.begin(), m.y.end());
  auto profile = [](float length) {
    const float w = 0.005f;
    std::vector<float> along;
    for (int q = 0; q <= 4; ++q) {
      const float a = q == 0 ? 0.0f : q == 4 ? length - w : length * static_cast<float>(q) / 4.0f - w / 2;
      along.insert(along.end(), {a, a, a + w, a + w});
    }
    return along;
  };
  const std::vector<float> along_x = profile(6.0f), along_z = profile(3.0f);
  const float radius[4] = {0.005f, 0.025f, 0.025f, 0.005f};
  // The scattering-variable rod: along x from -1.5 sx, in front of the surface (z > sz);
  // the pattern rod along z from -sz, at its left (x < -1.5 sx).
  for (std::size_t ring = 0; ring < 20; ++ring)
    for (std::size_t s = 0; s < 8; ++s) {
      const auto& p = k.vertices[surface + ring * 8 + s];
      EXPECT_NEAR(p[0] + 3.0f, along_x[ring], 1e-5) << ring;
      EXPECT_NEAR(std::hypot(p[1] - base, p[2] - (1.5f + 0.1f)), radius[ring % 4], 1e-5) << ring;
      const auto& r = k.vertices[surface + 160 + ring * 8 + s];
      EXPECT_NEAR(r[2] + 1.5f, along_z[ring], 1e-5) << ring;
      EXPECT_NEAR(std::hypot(r[1] - base, r[0] - (-3.0f - 0.1f)), radius[ring % 4], 1e-5) << ring;
    }
  // Facets: the surface's quadrilaterals, then 19 x 8 per rod, all of material 6.
  EXPECT_EQ(k.facets.size(), 56u + 2u * 152u);
  EXPECT_EQ(std::count(k.facet_material.begin(), k.facet_material.end(), 6), 304);
  // Labels: five on each axis and the two captions, centred under their rings.
  ASSERT_EQ(k.texts.size(), 12u);
  for (int q = 0; q < 5; ++q) {
    EXPECT_NEAR(k.texts[static_cast<std::size_t>(q)].at[0], -3.0f + 1.5f * q, 1e-5);
    EXPECT_EQ(k.texts[static_cast<std::size_t>(q)].justify, 1);
    EXPECT_NEAR(k.texts[static_cast<std::size_t>(6 + q)].at[2], -1.5f + 0.75f * q, 1e-5);
  }
  EXPECT_EQ(k.texts[5].text, "2theta (deg)");
  EXPECT_EQ(k.texts[11].text, "Patterns");
  EXPECT_EQ(k.Material_Colour(2), 30 + 256 * 212 + 65536 * 192);
}

TEST(Model3DView, MenuCommands) {
  Model3D_View v;
  EXPECT_TRUE(Model3D_Command(40051, v).redraw);
  EXPECT_EQ(v.render_method, 1);
  Animation_Step = -4.0f;
  EXPECT_TRUE(Model3D_Command(40060, v).timer_on);
  EXPECT_FLOAT_EQ(Animation_Step, -2.0f);   // the direction is kept
  Model3D_Command(40073, v);
  EXPECT_FLOAT_EQ(Animation_Step, 2.0f);
  Model3D_Command(40040, v);
  EXPECT_FLOAT_EQ(Animation_Step, 5.0f);
  Model3D_Command(40074, v);
  EXPECT_FLOAT_EQ(Animation_Step, -5.0f);
  EXPECT_TRUE(Model3D_Command(40059, v).timer_off);
  const Model3D_Action f = Model3D_Command(40061, v);
  EXPECT_TRUE(f.smooth && f.rebuild && f.redraw);
  EXPECT_EQ(Model3D_Command(40032, v).info, "This option is not working presently, please use the W3D option. ");
  EXPECT_TRUE(Model3D_Command(40041, v).leave);
  Animation_Step = 4.0f;
}

}  // namespace
}  // namespace grafel
