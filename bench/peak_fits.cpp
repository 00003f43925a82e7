// One model-plus-Jacobian evaluation of a ten-peak constant-wavelength doublet fit over 4000
// points, asymmetry on (the fit's residual and Jacobian passes).
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/optim/lsq_types.h"
#include "plot/fit/cw_peak_fit.h"
#include "plot/fit/peak_fit_setup.h"

namespace {

// Fills the shared peak-fit setup with ten peaks, a doublet and a three-point background, turns it
// into the fit vector, and times the profile passes over it. The vector is filled from the setup,
// so the setup must be complete first.
void Setup() {
  using namespace grafel;
  Reset_Peak_Fit_Setup();
  Peak_Fit_Setup& s = Fit_Setup();
  s.Lambda1 = 1.5406f;
  s.Lambda2 = 1.5444f;
  s.ratio = 0.5f;
  s.S_L = 0.02f;
  s.D_L = 0.015f;
  s.glb = {0.02f, -0.01f, 0.01f, 0.001f, 0.3f, 0.005f};
  s.glb_code = {1, 1, 1, 1, 1, 1};
  s.S_L_code = s.D_L_code = 1;
  s.Nbac = 3;
  s.bkg[1] = {20, 100, 1};
  s.bkg[2] = {60, 90, 1};
  s.bkg[3] = {100, 80, 1};
  s.Npeak = 10;
  for (int k = 1; k <= 10; ++k) {
    // Peaks and background points are stored from index 1. The peaks run from 29.5 to 97, inside
    // the range of the points.
    auto& p = s.peaks[static_cast<std::size_t>(k)];
    p.position = 22.0f + 7.5f * static_cast<float>(k);
    p.intensity = 1000;
    p.active = 1;
    p.codes = {1, 1, 1, 1, 0, 0};
  }
  Fill_CW_Fit_Vector();
  // The model state repeats values of the setup: nbac, nact and bkg_x must agree with the three
  // background points and ten active peaks above. Element 0 of bkg_x is only a filler.
  CW_Fit_Model_State& st = CW_Model();
  st.Inst = 1;
  st.lambda_ratio = s.Lambda2 / s.Lambda1;
  st.asymmetry = true;
  st.dl_zero = false;
  st.nbac = 3;
  st.nact = 10;
  st.bkg_x = {0, 20, 60, 100};
}

void BM_CW_Doublet_Model_And_Jacobian(benchmark::State& state) {
  Setup();
  auto& v = grafel::Fit_Vector();
  std::vector<float> x(4000), yc, der;
  // Points from 20.02 to 100, within the background's 20 to 100.
  for (int i = 0; i < 4000; ++i) x[static_cast<std::size_t>(i)] = 20.0f + 0.02f * static_cast<float>(i + 1);
  for (auto _ : state) {
    // The first pass gives the profile only; the second, with der, adds the derivatives.
    grafel::CW_Profile_Pass(x, v, yc);
    grafel::CW_Profile_Pass(x, v, yc, &der);
    benchmark::DoNotOptimize(der.data());
  }
}
BENCHMARK(BM_CW_Doublet_Model_And_Jacobian)->Unit(benchmark::kMillisecond);

}  // namespace
