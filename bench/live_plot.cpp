// The live plot of the windowed refinement program: one picture of a 70,000-point pattern
// with 3,000 reflections of two phases drawn into its bitmap and shown, on the headless kit
// (the display list that a backend paints), and the same picture rasterised.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "refine/gui/live_plot.h"

namespace {

rivanow::Plot_Data Large_Pattern() {
  rivanow::Plot_Data d;
  const int n = 70000;
  for (int i = 0; i < n; ++i) {
    const float x = 5.0f + 0.002f * static_cast<float>(i);
    const float y = 100.0f + 900.0f * std::pow(std::sin(x * 1.3f), 40.0f);
    d.X.push_back(x);
    d.Yobs.push_back(y + 5.0f * std::sin(static_cast<float>(i)));
    d.Ycalc.push_back(y);
  }
  for (int j = 0; j < 3000; ++j) d.Ticks.push_back({5.0f + 0.0466f * static_cast<float>(j), 1 + j % 2});
  d.Phases = 2;
  d.Caption = "Cycle:  1     Chi2:  1.00    large.dat";
  return d;
}

void Setup() {
  kit::headless::Use();
  kit::Kit_Init();
  kit::Window_Spec w;
  w.title = "main";
  w.width = 1344;
  w.height = 756;
  kit::WindowOpen(w);
}

void BM_Live_Plot_Draw(benchmark::State& state) {
  Setup();
  const rivanow::Plot_Data d = Large_Pattern();
  const rivanow::Plot_Range r = rivanow::Locate_Plot_Range(d);
  for (auto _ : state) {
    rivanow::Draw_Plot(d, r);
    benchmark::DoNotOptimize(rivanow::Plot_Bitmap());
  }
}
BENCHMARK(BM_Live_Plot_Draw)->Unit(benchmark::kMillisecond);

void BM_Live_Plot_Draw_And_Render(benchmark::State& state) {
  Setup();
  const rivanow::Plot_Data d = Large_Pattern();
  const rivanow::Plot_Range r = rivanow::Locate_Plot_Range(d);
  for (auto _ : state) {
    rivanow::Draw_Plot(d, r);
    const kit::Image im = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, rivanow::Plot_Bitmap()));
    benchmark::DoNotOptimize(im.rgb.data());
  }
}
BENCHMARK(BM_Live_Plot_Draw_And_Render)->Unit(benchmark::kMillisecond);

}  // namespace
