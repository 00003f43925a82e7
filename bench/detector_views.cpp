// Grafel's detector-image window and 3D model: a 640 x 256 detector numor of 20 frames
// binned onto the reciprocal-space grid, and the 3D model of 200 patterns of 2,000 points
// built and rendered headless.
#include <cmath>

#include <benchmark/benchmark.h>

#include "lib/instrument/sxtal_settings.h"
#include "platform/kit/gl/gl_surface.h"
#include "platform/kit/gl/w3d.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/model3d.h"
#include "plot/images/reciprocal_grid.h"

namespace {

// Builds synthetic inputs for two image paths and times them. The record made here goes through
// the geometry setup once and is then binned again on each pass into the global grid. The 3D
// benchmark makes a height grid and a view, and on each pass turns them into a model, hands that
// to the kit's 3D layer, renders it and reads the picture back, so the copy out of the surface is
// timed too.
gemlat::SXTAL_Numor_Type R49_Record() {
  const int nx = 640, ny = 256, nf = 20;
  gemlat::SXTAL_Numor_Type r;
  r.numor = 49001;
  r.n_pixels = nx * ny;
  r.n_frames = nf;
  ftext::Assign(r.scan_type, "omega");
  r.angles = {0.0f, 0.0f, 20.0f, 40.0f, 0.0f};
  r.wavelength = 1.3f;
  r.ub_matrix = {{{0.15f, 0, 0}, {0, 0.15f, 0}, {0, 0, 0.1f}}};
  r.fv_rows = 7;
  r.fv_cols = nf;
  r.frame_values.assign(static_cast<std::size_t>(7 * nf), 0.0f);
  // Row 4 is the one that varies between frames, from 20.1 to 22.0 in steps of 0.1; the other rows
  // stay zero.
  for (int f = 1; f <= nf; ++f) r.fv(4, f) = 20.0f + 0.1f * static_cast<float>(f);
  r.counts_rows = r.n_pixels;
  r.counts_cols = nf;
  r.counts.resize(static_cast<std::size_t>(r.n_pixels) * nf);
  // 7 and 1000 share no factor, so any 1000 consecutive entries take each value from 0 to 999
  // once.
  for (std::size_t p = 0; p < r.counts.size(); ++p) r.counts[p] = static_cast<float>((p * 7) % 1000);
  return r;
}

void BM_Bin_R49_Reciprocal_Grid(benchmark::State& state) {
  const gemlat::SXTAL_Numor_Type r = R49_Record();
  grafel::Instrument_Name = ftext::Fixed("R49", 12);
  // The instrument name and the geometry are global state, set before the first grid is built.
  grafel::Set_Numor_Geometry(r);
  for (auto _ : state) {
    if (!grafel::Build_Reciprocal_Grid(r)) state.SkipWithError("no grid");
    benchmark::DoNotOptimize(grafel::Grid_HKL.data());
  }
}
BENCHMARK(BM_Bin_R49_Reciprocal_Grid)->Unit(benchmark::kMillisecond);

void BM_Model3D_200x2000(benchmark::State& state) {
  grafel::Model3D_Grid g;
  g.nx = 2000;
  g.ny = 200;
  for (int i = 0; i < g.nx; ++i) g.x_values.push_back(10.0f + 0.05f * static_cast<float>(i));
  for (int j = 0; j < g.ny; ++j) g.y_values.push_back(static_cast<float>(j + 1));
  for (int j = 0; j < g.ny; ++j)
    for (int i = 0; i < g.nx; ++i)
      g.z.push_back(10.0f + 100.0f * std::exp(-0.5f * std::pow((static_cast<float>(i % 250) - 125.0f) / 8.0f, 2.0f)) *
                                (1.0f + 0.002f * static_cast<float>(j)));
  grafel::Model3D_View v;
  grafel::Calc_Observer_Position(v);
  grafel::Calc_Light_Position(v);
  grafel::Model3D m;
  std::string msg;
  kit::Gl_Surface surface;
  // The surface must be open before anything is rendered or read back, so a failure returns ahead
  // of the loop.
  if (!surface.Open(800, 600)) {
    state.SkipWithError(surface.Message().c_str());
    return;
  }
  kit::Image im;
  for (auto _ : state) {
    // What the 3D model window does: the model into the kit's 3D layer, rendered there.
    if (!grafel::Build_Model3D(g, v, m, msg) || !grafel::Model3D_To_Kit(m, msg)) state.SkipWithError(msg.c_str());
    kit::W3dObserver(v.observer[0], v.observer[1], v.observer[2]);
    kit::W3dLight(v.light[0], v.light[1], v.light[2]);
    kit::W3dFieldOfView(v.field_of_view);
    if (!kit::W3dRender(v.render_method)) state.SkipWithError(kit::W3d_Message().c_str());
    im = surface.Read_Image();
    benchmark::DoNotOptimize(im.rgb.data());
  }
}
BENCHMARK(BM_Model3D_200x2000)->Unit(benchmark::kMillisecond);

}  // namespace
