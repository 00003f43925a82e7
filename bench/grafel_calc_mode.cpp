// The plotting program's calculation mode: a pointer move over a pattern of 10,000 points
// with 300 peaks, 300 background points and 300 fit peaks: the picture put back and the
// overlay of the sub-mode drawn over it (and, apart, with the window then rasterised).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/main_window/calc_mode.h"
#include "plot/drawing/graphics.h"
#include "plot/ops/detection.h"
#include "plot/ops/profile_list.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

void Set_Up(int sub) {
  Open_Test_Root_Window(1200, 800);
  Diffraction_Pattern_Type& p = Profile(1);
  p = Diffraction_Pattern_Type{};
  p.npts = 10000;
  for (int i = 0; i < p.npts; ++i) {
    const float x = 10.0f + 0.01f * static_cast<float>(i);
    p.x.push_back(x);
    p.y.push_back(100.0f + 1000.0f * std::pow(std::sin(0.5f * x), 40.0f));
  }
  p.x_allocated = p.y_allocated = true;
  p.xmin = p.x.front();
  p.xmax = p.x.back();
  p.ymin = 100;
  p.ymax = 1100;
  p.scattering_variable = "2theta";
  Record(1) = Prf_Record{};
  Record(1).file_kind = "DATA";
  Record(1).prf_file = "pattern.dat";
  Profiles().nperfiles = 1;
  Xspace_Now().Xspace = "2theta";
  Plot_ReMake();
  Set_PlotMode_Calculation(sub);
  Calculation_Lists& l = Calc_Lists();
  Fit_Tables& t = Fit_Table();
  l.npeaks = l.nbkg_points = t.nfit_peaks = Max_Peaks;
  for (int i = 1; i <= Max_Peaks; ++i) {
    const float x = 10.0f + 0.33f * static_cast<float>(i);
    const auto u = static_cast<std::size_t>(i);
    l.peak_list[u] = {x, 900.0f, 0.1f};
    l.bkg_points[u] = {x + 0.1f, 100.0f};
    t.fit_peaks[u] = {x, 900.0f, -1.0f, x - 0.05f, 500.0f, 0.1f, 0.0f, -1.0f};
  }
  t.fit_range_low = {10.0f, 100.0f, -1.0f};
  t.fit_range_high = {110.0f, 100.0f, -1.0f};
  (void)kit::Bitmap_Raster(Win().PlotBitmap);   // drawn once, as at the first showing
}

// The move: the read-out, the picture put back and the overlay drawn over it.
void Pointer_Move(benchmark::State& state) {
  Set_Up(static_cast<int>(state.range(0)));
  kit::Win_Message m;
  m.gx = 600;
  m.gy = 400;
  for (auto _ : state) {
    ihand_winroot(kit::Msg_Mouse_Move, m);
    Plot_Restore_Bitmap();
    benchmark::DoNotOptimize(kit::Target_Display_List(kit::Target_Window, 0)->items.size());
  }
}
// The same with what the window then shows rasterised by the headless backend.
void Pointer_Move_Rendered(benchmark::State& state) {
  Set_Up(static_cast<int>(state.range(0)));
  kit::Win_Message m;
  m.gx = 600;
  m.gy = 400;
  for (auto _ : state) {
    ihand_winroot(kit::Msg_Mouse_Move, m);
    Plot_Restore_Bitmap();
    benchmark::DoNotOptimize(kit::Render(*kit::Target_Display_List(kit::Target_Window, 0)).rgb.data());
  }
}
// A drag with the four spectral lines shown: each move draws the lines again where they were
// and at the pointer, in exclusive-or mode, with no redraw of the graph (the window's list is
// put back every 64 moves so that it does not grow without bound).
void Spectral_Lines_Drag(benchmark::State& state) {
  Set_Up(0);
  Set_PlotMode_Single();
  Lambda1(Profile(1)) = 1.5406f;
  Lambda2(Profile(1)) = 1.5444f;
  Calc_State().Lambda_Kbeta = 1.3922f;
  Calc_State().SpectralLinesOn = true;
  Calc_State().SpectralLineShown = {1, 1, 1, 1};
  kit::Win_Message m;
  m.gx = 600;
  m.gy = 400;
  m.value1 = 1;
  ihand_winroot(kit::Msg_Mouse_Down, m);
  int k = 0;
  for (auto _ : state) {
    m.gx = 400 + (k % 400);
    ihand_winroot(kit::Msg_Mouse_Move, m);
    if (++k % 64 == 0) {
      state.PauseTiming();
      Plot_Restore_Bitmap();
      state.ResumeTiming();
    }
  }
  ihand_winroot(kit::Msg_Mouse_Up, m);
}
BENCHMARK(Spectral_Lines_Drag)->Unit(benchmark::kMillisecond);

// sub-modes 1 (range, 300 background points and 300 fit peaks), 2 (300 peaks), 3 (300
// background points)
BENCHMARK(Pointer_Move)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Pointer_Move_Rendered)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
