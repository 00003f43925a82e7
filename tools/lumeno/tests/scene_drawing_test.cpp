// A rutile structure file drawn headless along c: the titanium in the body centre sits in
// the middle of the picture, the corners of the picture stay background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/symop_texts.h"
#include "platform/kit/picture.h"
#include "platform/kit/gl/gl_surface.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/scene_drawing.h"

namespace {

std::vector<gemlat::Sym_Oper_Type> Rutile_Group() {
  std::vector<gemlat::Sym_Oper_Type> ops;
  for (const char* t : {"x,y,z", "-y+1/2,x+1/2,z+1/2", "-x,-y,z", "y+1/2,-x+1/2,z+1/2",
                        "x+1/2,-y+1/2,-z+1/2", "-y,-x,-z", "-x+1/2,y+1/2,-z+1/2", "y,x,-z",
                        "-x,-y,-z", "y+1/2,-x+1/2,-z+1/2", "x,y,-z", "-y+1/2,x+1/2,-z+1/2",
                        "-x+1/2,y+1/2,z+1/2", "y,x,z", "x+1/2,-y+1/2,z+1/2", "-y,-x,z"})
    ops.push_back(gemlat::Read_Symop(t));
  return ops;
}

// The bundled rutile file, turned by 30 degrees about a and b, against its committed
// picture (a few levels of difference allowed for the rasteriser).
TEST(SceneDrawing, BundledRutileMatchesItsPicture) {
  const std::string src = RVS_SOURCE_DIR;
  lumeno::Lmv_Model m;
  std::string msg;
  ASSERT_TRUE(lumeno::Read_Lmv_File(src + "/tools/lumeno/examples/rutile.lmv", m, msg)) << msg;
  EXPECT_EQ(m.Space_Group, "P 42/m n m");
  ASSERT_EQ(m.Atoms.size(), 2u);
  m.View = {0.9330127f, 0.25f, 0.25f, -0.0669873f};
  auto ops = Rutile_Group();
  kit::Gl_Surface s;
  if (!s.Open(160, 160)) GTEST_SKIP() << s.Message();
  lumeno::Draw_Scene(m, ops, false);
  kit::Image im = s.Read_Image();
  EXPECT_TRUE(kit::Compare_Picture(im, src + "/tools/lumeno/tests/data/rutile_view.png", 12, 0.01,
                                   "lumeno_rutile_view", msg))
      << msg;
}

TEST(SceneDrawing, RutileAlongC) {
  const std::string text =
      "BKG 1 1 1 1\nCELL 4.5941 4.5941 2.9589 90 90 90\nBOX -0.01 1.01 -0.01 1.01 -0.01 1.01\n"
      "SPACEG P 42/m n m\nATOM Ti1 Ti 0 0 0 COLOR 0 0 1 1 RADIUS 1.2\n"
      "ATOM O1 O 0.3049 0.3049 0 COLOR 1 0 0 1 RADIUS 0.8\n";
  lumeno::Lmv_Model m;
  std::string msg;
  ASSERT_TRUE(lumeno::Read_Lmv_Text(text, m, msg)) << msg;
  std::vector<gemlat::Sym_Oper_Type> ops;
  for (const char* t : {"x,y,z", "-y+1/2,x+1/2,z+1/2", "-x,-y,z", "y+1/2,-x+1/2,z+1/2",
                        "x+1/2,-y+1/2,-z+1/2", "-y,-x,-z", "-x+1/2,y+1/2,-z+1/2", "y,x,-z",
                        "-x,-y,-z", "y+1/2,-x+1/2,-z+1/2", "x,y,-z", "-y+1/2,x+1/2,-z+1/2",
                        "-x+1/2,y+1/2,z+1/2", "y,x,z", "x+1/2,-y+1/2,z+1/2", "-y,-x,z"})
    ops.push_back(gemlat::Read_Symop(t));
  kit::Gl_Surface s;
  if (!s.Open(96, 96)) GTEST_SKIP() << s.Message();
  // 9 titanium (8 corners and the body centre) and 6 oxygen inside the box.
  EXPECT_EQ(lumeno::Draw_Scene(m, ops, false), 15);
  kit::Image im = s.Read_Image();
  auto rgb = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * im.width + x) * 3;
    return std::array<int, 3>{im.rgb[i], im.rgb[i + 1], im.rgb[i + 2]};
  };
  auto c = rgb(48, 48);
  EXPECT_GT(c[2], 100);
  EXPECT_LT(c[0], 60);
  EXPECT_EQ(rgb(1, 1), (std::array<int, 3>{255, 255, 255}));
  // Some oxygen shows.
  int red = 0;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      auto p = rgb(x, y);
      if (p[0] > 100 && p[1] < 60 && p[2] < 60) ++red;
    }
  EXPECT_GT(red, 50);
}

}  // namespace
