// The plotting program's pattern operations that run while the user watches: the Fourier
// smoothing of 65,536 points, and one update of the HKL generator's markers (a 20 A
// orthorhombic cell, 2theta 5-120 degrees, copper radiation), as a track bar moves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/kit/headless.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/smoothing.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

void BM_Fourier_Smoothing_65536(benchmark::State& st) {
  std::vector<float> base(65536);
  for (std::size_t i = 0; i < base.size(); ++i)
    base[i] = 200.0f + 50.0f * std::sin(0.01f * static_cast<float>(i)) + 7.0f * std::sin(2.3f * static_cast<float>(i));
  for (auto _ : st) {
    std::vector<float> y = base;
    Smooth_Fourier_Window(y, static_cast<int>(y.size()), 10.0f);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_Fourier_Smoothing_65536)->Unit(benchmark::kMillisecond);

void BM_HKL_Generator_Update(benchmark::State& st) {
  kit::headless::Use();
  Register_HKLGen_Dialogs();
  Xspace_Now().Xspace = "2theta";
  Diffraction_Pattern_Type& p = Profile(1);
  p = Diffraction_Pattern_Type{};
  for (int i = 0; i < 5750; ++i) {
    p.x.push_back(5.0f + 0.02f * static_cast<float>(i));
    p.y.push_back(100.0f);
  }
  p.npts = 5750;
  Lambda1(p) = 1.5406f;
  Profiles().nperfiles = 1;
  HKLGen_Model& g = HKLGen();
  g.HKLGen_Symbol = "P m m m";
  g.HKLGen_CrystalSys = "Orthorhombic";
  g.HKLGen_Cell = {20, 19, 21, 90, 90, 90};
  kit::WDialogLoad(156);
  Put_Cell_HKLGen_Dialog();
  int count = 0;
  for (auto _ : st) {
    bool error = true;
    std::string m;
    Update_HKLGen_Reflections(5.0f, 120.0f, error, m);
    count = g.HKLGen_Nref;
    benchmark::DoNotOptimize(count);
  }
  st.counters["markers"] = count;
  kit::WDialogUnload(156);
  Profiles().nperfiles = 0;
}
BENCHMARK(BM_HKL_Generator_Update)->Unit(benchmark::kMillisecond);

}  // namespace
