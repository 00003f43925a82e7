// The headless OpenGL surface: fixed-function drawing, display lists and GLU quadrics read
// back as a kit image, with rows from the top.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "platform/kit/gl/gl_surface.h"

namespace {

std::array<int, 3> Rgb(const kit::Image& im, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * im.width + x) * 3;
  return {im.rgb[i], im.rgb[i + 1], im.rgb[i + 2]};
}

TEST(GlSurface, DrawsAndReadsBackFixedFunctionScenes) {
  kit::Gl_Surface s;
  ASSERT_TRUE(s.Open(64, 48)) << s.Message();
  EXPECT_NE(s.Renderer().find("Compatibility"), std::string::npos) << s.Renderer();
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A red triangle over the lower half: the bottom row is red, the top row blue.
  glColor3f(1, 0, 0);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 0);
  glEnd();
  // A green sphere in a display list at the upper left.
  GLUquadric* q = gluNewQuadric();
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  gluSphere(q, 0.2, 12, 12);
  glEndList();
  gluDeleteQuadric(q);
  glColor3f(0, 1, 0);
  glPushMatrix();
  glTranslatef(-0.5f, 0.5f, 0);
  glCallList(list);
  glPopMatrix();
  const kit::Image im = s.Read_Image();
  ASSERT_EQ(im.width, 64);
  ASSERT_EQ(im.height, 48);
  EXPECT_EQ(Rgb(im, 62, 46), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Rgb(im, 1, 1), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(Rgb(im, 16, 12), (std::array<int, 3>{0, 255, 0}));

  ASSERT_TRUE(s.Resize(20, 10));
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const kit::Image small = s.Read_Image();
  EXPECT_EQ(small.width, 20);
  EXPECT_EQ(Rgb(small, 19, 9), (std::array<int, 3>{255, 255, 255}));
  EXPECT_FALSE(s.Resize(0, 10));
  EXPECT_FALSE(s.Message().empty());
}

TEST(GlSurface, RefusesBadSizes) {
  kit::Gl_Surface s;
  EXPECT_FALSE(s.Open(0, 10));
  EXPECT_FALSE(s.Open(10, 9000));
  EXPECT_FALSE(s.Is_Open());
  EXPECT_TRUE(s.Read_Image().rgb.empty());
}

}  // namespace

// The OpenGL targets: a picture control of the current dialog receives each frame at the
// size the backend gives it, a bitmap takes the frame as its pixels (so the saved image is
// what was drawn), and targets that do not exist are refused.
#include "platform/kit/gl/gl_target.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace {

TEST(GlTarget, ControlsAndBitmapsReceiveTheFrames) {
  kit::headless::Use();
  kit::Kit_Init();
  static const std::vector<kit::Dialog_Resource> dialogs = {
      {.id = 501, .caption = "", .rows = {{.id = 11, .kind = kit::Ctl_Picture}, {.id = 12, .kind = kit::Ctl_Edit}}}};
  kit::Register_Dialogs(dialogs);
  kit::WindowOpen(kit::Window_Spec{.title = "gl", .width = 64, .height = 40, .dialog = 501});
  kit::WDialogSelect(501);
  EXPECT_FALSE(kit::WglSelect(kit::Wgl_Control, 12));   // not a picture control
  EXPECT_FALSE(kit::Wgl_Message().empty());
  if (!kit::WglSelect(kit::Wgl_Control, 11, 2)) GTEST_SKIP() << kit::Wgl_Message();
  int w = 0, h = 0;
  kit::Wgl_Target_Size(w, h);
  EXPECT_EQ(w, 64);   // the content of the main window has the window's size
  EXPECT_EQ(h, 40);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(kit::WglSwapBuffers());
  auto pic = kit::Field_Picture(501, 11);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, 64);
  EXPECT_EQ(Rgb(*pic, 3, 3), (std::array<int, 3>{255, 0, 0}));
  // The backend tells another size: the next selection draws at that size.
  kit::Set_Field_Pixel_Size(501, 11, 30, 20);
  ASSERT_TRUE(kit::WglSelect(kit::Wgl_Control, 11));
  kit::Wgl_Target_Size(w, h);
  EXPECT_EQ(w, 30);

  int bitmap = -1;
  kit::WBitmapCreate(bitmap, 24, 16);
  EXPECT_FALSE(kit::WglSelect(kit::Wgl_Bitmap, bitmap + 7));
  ASSERT_TRUE(kit::WglSelect(kit::Wgl_Bitmap, bitmap));
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(kit::WglSwapBuffers());
  auto raster = kit::Bitmap_Raster(bitmap);
  ASSERT_TRUE(raster);
  EXPECT_EQ(Rgb(*raster, 5, 5), (std::array<int, 3>{0, 0, 255}));
  // A child window: the frame has the window's size and becomes its picture.
  int child = -1;
  kit::WindowOpenChild(child, {.title = "GL", .width = 40, .height = 30});
  ASSERT_GT(child, 0);
  EXPECT_FALSE(kit::WglSelect(kit::Wgl_Window, child + 7));
  ASSERT_TRUE(kit::WglSelect(kit::Wgl_Window, child));
  kit::Wgl_Target_Size(w, h);
  int cw = 0, ch = 0;
  kit::Target_Size(kit::Target_Window, child, cw, ch);
  EXPECT_EQ(w, cw);
  EXPECT_EQ(h, ch);
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ASSERT_TRUE(kit::WglSwapBuffers());
  const kit::Display_List* list = kit::Target_Display_List(kit::Target_Window, child);
  ASSERT_TRUE(list);
  const kit::Image shown = kit::Render(*list);
  EXPECT_EQ(Rgb(shown, 4, 4), (std::array<int, 3>{0, 255, 0}));
  kit::WindowCloseChild(child);
  kit::WglSelect(kit::Wgl_Release);
  EXPECT_FALSE(kit::WglSwapBuffers());
  EXPECT_EQ(kit::Wgl_Target_Kind(), kit::Wgl_Release);
  kit::WBitmapDestroy(bitmap);
  kit::Kit_Close();
}

}  // namespace

// Extruded text: the letters cover part of the picture in their lit colour, the advance
// grows with the text, and a text drawn while a list is compiled comes back with the list.
#include "platform/kit/gl/gl_text.h"

namespace {

TEST(GlText, ExtrudedLettersAreDrawnAndCompiled) {
  kit::Gl_Surface s;
  if (!s.Open(96, 48)) GTEST_SKIP() << s.Message();
  if (!kit::WglTextFont(102, 0.1)) GTEST_SKIP() << kit::Wgl_Text_Message();
  EXPECT_FALSE(kit::Wgl_Text_Font_File().empty());
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  auto frame = [&](bool listed) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 2, -0.25, 0.75, -5, 5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float red[4] = {1, 0, 0, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, red);
    double advance = 0;
    if (listed) {
      const GLuint l = glGenLists(1);
      glNewList(l, GL_COMPILE);
      advance = kit::WglTextString("Ab");
      glEndList();
      glCallList(l);
      glDeleteLists(l, 1);
    } else {
      advance = kit::WglTextString("Ab");
    }
    EXPECT_GT(advance, 0.4);
    EXPECT_LT(advance, 1.0);
    EXPECT_DOUBLE_EQ(kit::Wgl_Text_Advance("Ab"), advance);   // measured without drawing
    kit::Image im = s.Read_Image();
    int red_pixels = 0;
    for (int y = 0; y < im.height; ++y)
      for (int x = 0; x < im.width; ++x) {
        auto c = Rgb(im, x, y);
        red_pixels += c[0] > 120 && c[1] < 60 && c[2] < 60;
      }
    return red_pixels;
  };
  const int direct = frame(false), listed = frame(true);
  EXPECT_GT(direct, 150);
  EXPECT_EQ(direct, listed);
  EXPECT_DOUBLE_EQ(kit::WglTextString(""), 0);
}

}  // namespace
