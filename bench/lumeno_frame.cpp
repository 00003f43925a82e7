// A viewer frame in the headless GL layer: 2,000 lit atoms (sphere display list, 16 x 12)
// and 3,000 bonds (cylinders, 8 sides) at 600 x 480, drawn from one compiled scene list and
// read back as a picture. The viewer's budget is 0.2 s a frame in llvmpipe.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "platform/kit/gl/gl_surface.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/scene.h"
#include "tools/lumeno/scene_gl.h"

namespace {

void BM_Lumeno_Frame_2000_Atoms(benchmark::State& state) {
  kit::Gl_Surface s;
  if (!s.Open(600, 480)) {
    state.SkipWithError(s.Message().c_str());
    return;
  }
  GLUquadric* q = gluNewQuadric();
  const GLuint sphere = glGenLists(3);
  glNewList(sphere, GL_COMPILE);
  gluSphere(q, 0.35, 16, 12);
  glEndList();
  const GLuint cylinder = sphere + 1;
  glNewList(cylinder, GL_COMPILE);
  gluCylinder(q, 0.08, 0.08, 1.0, 8, 1);
  glEndList();
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-10.0f, 10.0f), d(0.0f, 360.0f);
  const GLuint scene = sphere + 2;
  glNewList(scene, GL_COMPILE);
  const float colour[4] = {0.6f, 0.3f, 0.2f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour);
  for (int a = 0; a < 2000; ++a) {
    glPushMatrix();
    glTranslatef(u(rng), u(rng), u(rng));
    glCallList(sphere);
    glPopMatrix();
  }
  for (int b = 0; b < 3000; ++b) {
    glPushMatrix();
    glTranslatef(u(rng), u(rng), u(rng));
    glRotatef(d(rng), 0.3f, 0.5f, 0.8f);
    glScalef(1.0f, 1.0f, 1.8f);
    glCallList(cylinder);
    glPopMatrix();
  }
  glEndList();
  gluDeleteQuadric(q);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  for (auto _ : state) {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-14, 14, -11.2, 11.2, -30, 30);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(25.0f, 1, 1, 0);
    glCallList(scene);
    kit::Image im = s.Read_Image();
    benchmark::DoNotOptimize(im.rgb.data());
  }
}
BENCHMARK(BM_Lumeno_Frame_2000_Atoms)->Unit(benchmark::kMillisecond);

// The viewer's own frame: rock salt over 6 x 6 x 6 cells, 2,197 atoms and 6,084 Na-Cl
// bonds at 600 x 480. "Compile" rebuilds the scene's display lists first (a file just read,
// a box changed), "Call" only calls them (a turn of the view).
void Rock_Salt_Scene() {
  lumeno::Lmv_Model m;
  std::string msg;
  lumeno::Read_Lmv_Text("CELL 5.64 5.64 5.64 90 90 90\nBOX -0.01 6.01 -0.01 6.01 -0.01 6.01\nSPACEG F m -3 m\n"
                        "ATOM Na1 Na 0 0 0\nATOM Cl1 Cl 0.5 0.5 0.5\nBOND Na1 Cl1 0 3\n",
                        m, msg);
  lumeno::Reset_Scene();
  lumeno::Load_Scene(m, true, msg);
  lumeno::View().View_Width = 600;
  lumeno::View().View_Height = 480;
  lumeno::View().View_Matrix = lumeno::Quaternion_To_Matrix({0.9659258f, 0.1830127f, 0.1830127f, 0.0f});
}

void BM_Lumeno_Viewer_Frame(benchmark::State& state) {
  kit::Gl_Surface s;
  if (!s.Open(600, 480)) {
    state.SkipWithError(s.Message().c_str());
    return;
  }
  lumeno::Forget_GL_Lists();
  Rock_Salt_Scene();
  lumeno::Init_GL_Scene();
  const bool compile = state.range(0) == 1;
  int spheres = lumeno::Render_Frame();
  for (auto _ : state) {
    if (compile) lumeno::Scene().Box_Changed = true;
    spheres = lumeno::Render_Frame();
    kit::Image im = s.Read_Image();
    benchmark::DoNotOptimize(im.rgb.data());
  }
  state.counters["atoms"] = spheres;
  lumeno::Forget_GL_Lists();
}
BENCHMARK(BM_Lumeno_Viewer_Frame)->Arg(0)->Arg(1)->ArgName("compile")->Unit(benchmark::kMillisecond);

}  // namespace
