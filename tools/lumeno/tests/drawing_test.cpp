// Hulls drawn headless: an octahedron seen along z covers the centre of the picture in its
// colour, the edges show in theirs, and a square-planar set is seen from both sides.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/kit/gl/gl_surface.h"
#include "tools/lumeno/hull_drawing.h"

namespace {

std::array<int, 3> Rgb(const kit::Image& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * im.width + x) * 3;
  return {im.rgb[i], im.rgb[i + 1], im.rgb[i + 2]};
}

kit::Image Draw(const std::vector<float>& pts, bool edges, float turn_x) {
  static kit::Gl_Surface s;
  if (!s.Is_Open()) {
    EXPECT_TRUE(s.Open(80, 80)) << s.Message();
  }
  s.Select();
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRotatef(turn_x, 1, 0, 0);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  lumeno::Hull_Drawing h;
  lumeno::chull3D(3, pts, edges, h);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  lumeno::Draw_Hull(h, {0.0f, 0.8f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, 3.0f);
  glEndList();
  glCallList(list);
  glDeleteLists(list, 1);
  return s.Read_Image();
}

TEST(HullDrawing, FacesAndEdgesHeadless) {
  const std::vector<float> octa = {1.5f, 0, 0, -1.5f, 0, 0, 0, 1.5f, 0, 0, -1.5f, 0, 0, 0, 1.5f, 0, 0, -1.5f};
  const kit::Image im = Draw(octa, true, 0);
  const auto centre = Rgb(im, 45, 45);
  EXPECT_EQ(centre[0], 0);   // lit green face, no red
  EXPECT_GT(centre[1], 20);
  EXPECT_EQ(Rgb(im, 2, 2), (std::array<int, 3>{255, 255, 255}));
  // The edge from (1.5, 0, 0) to (0, 1.5, 0) crosses the picture's diagonal at (0.75, 0.75).
  int red = 0;
  for (int d = -2; d <= 2; ++d) {
    const auto c = Rgb(im, 55 + d, 25 - d);
    red += c[0] > 200 && c[1] < 60;
  }
  EXPECT_GT(red, 0);
  // The square z = 0 seen from above and from below: the whole square, both sides (the
  // triangle of three of its corners would leave the upper-left quarter white).
  const std::vector<float> square = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  for (float turn : {0.0f, 180.0f}) {
    const kit::Image sq = Draw(square, false, turn);
    EXPECT_GT(Rgb(sq, 40, 40)[1], 20) << turn;
    EXPECT_GT(Rgb(sq, 25, 25)[1], 20) << turn;
    EXPECT_GT(Rgb(sq, 55, 55)[1], 20) << turn;
    EXPECT_EQ(Rgb(sq, 2, 2)[0], 255);
  }
}

}  // namespace
