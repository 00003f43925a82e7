// Kaleo's 3D view over 50,000 points: one step of a mouse drag (turn every point, sort by
// depth, rebuild the picture's display list, put it into the window, where the kit
// rasterises it), and the turn, sort and display list alone.
#include <benchmark/benchmark.h>

#include <random>

#include "lib/math/geometry_3d.h"

#include "platform/kit/backend.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "tools/kaleo/kaleo_program.h"
#include "tools/kaleo/kaleo_state.h"
#include "tools/kaleo/kaleo_views.h"

namespace {

void Set_Up(int n) {
  kit::headless::Use();
  kaleo::Set_Console_Echo(false);
  kaleo::Open_Main_Window();
  kaleo::Reset_Kaleo_State();
  kit::Set_Window_Size(0, 1000, 750);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1, 1);
  kaleo::St.Space_Points.resize(n);
  for (auto& p : kaleo::St.Space_Points) p = {u(rng), u(rng), u(rng), 50 + 50 * u(rng), 2};
  kaleo::St.Point_In_Limits.assign(n, 1);
  kaleo::St.N_Space_Points = n;
  kaleo::St.Limits_XYZ = {-1, -1, -1, 1, 1, 1};
  kaleo::St.View_3D = true;
  kaleo::St.Show_Observed = true;
  kaleo::St.Mode_Rotate_XY = true;
  kaleo::St.Button_Held = true;
  kaleo::Set_Plot_Scale();
  kaleo::New_Plot_Bitmap();
}

void BM_Kaleo_Drag_Step(benchmark::State& state) {
  Set_Up(static_cast<int>(state.range(0)));
  int x = 500;
  for (auto _ : state) {
    kaleo::St.Press_Gx = x;
    kaleo::St.Press_Gy = 300;
    x += 3;
    kaleo::St.Msg = {0, 0, kit::Mouse_Left, 0, 0, x, 302};
    kaleo::Handle_Mouse_Move();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Kaleo_Drag_Step)->Arg(50000)->Unit(benchmark::kMillisecond);

// The redraw without showing the picture: the turn, the depth sort and the display list
// (what the drag step adds to the kit's rasterising of the picture for the window).
void BM_Kaleo_Turn_Sort_List(benchmark::State& state) {
  Set_Up(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (auto& p : kaleo::St.Space_Points) {
      const gemlat::Vec3f v = gemlat::Rotate_Vector_Y(gemlat::Vec3f{p[0], p[1], p[2]}, 0.5f);
      p[0] = v[0];
      p[1] = v[1];
      p[2] = v[2];
    }
    kaleo::Draw_3D_Picture();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Kaleo_Turn_Sort_List)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
