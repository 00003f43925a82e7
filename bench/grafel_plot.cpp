// The plotting program's hot paths: reading a large Prf=3 profile file, rebuilding the plot
// of 20 patterns of 10,000 points at 1200 x 800, putting the picture back with a 28-tick
// highlight and its info box, and the contour grid and map of 200 patterns of 5,000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/drawing/contour_map.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/io/prf_reader.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

// A Prf=3 text as the refinement program writes it: 70,000 points, 3,000 reflections.
std::string Large_Prf() {
  std::string t = " large pattern  CELL: 4.0 4.0 4.0 90 90 90  SPGR: P 1  TEMP: 0.00\n";
  char line[160];
  // The 70000 points and 3000 reflections declared in these header lines must match the two loops
  // below; Read_Prf_70000 checks both counts after each read.
  std::snprintf(line, sizeof line, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 1, 70000, 1.54056, 1.54439, 0.0, 0.0, 0.0, 0);
  t += line;
  t += "  3000     0     0\n";
  t += " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  for (int i = 0; i < 70000; ++i) {
    // x runs from 5 to 144.998. The even power keeps y between 100 and 1000 and turns the sine
    // into narrow peaks about 2.42 apart.
    const double x = 5.0 + 0.002 * i, y = 100 + 900 * std::pow(std::sin(x * 1.3), 40);
    // The fourth column is the difference of 3 moved down by 250, so it reads -247.0 in each row.
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", x, y + 3, y, 3.0 - 250, 90.0);
    t += line;
  }
  // A reflection row keeps its tabs and leaves the four columns after the position blank, so the
  // later fields stay in their own columns. The last position, 5 + 0.0466 * 2999 = 144.75, still
  // lies inside the pattern.
  for (int j = 0; j < 3000; ++j) {
    std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n",
                  5.0 + 0.0466 * j, 0, j % 7, j % 5, j % 3, 0, 1);
    t += line;
  }
  return t;
}

// The text is made once before the timed loop, so building it is not measured. p and r are kept
// between passes, and the count check fails if a pass adds to the counts an earlier one left.
void Read_Prf_70000(benchmark::State& state) {
  const std::string text = Large_Prf();
  Diffraction_Pattern_Type p;
  Prf_Record r;
  for (auto _ : state) {
    // Starting at -1 makes a read that leaves the status untouched count as failed.
    int status = -1;
    std::string msg;
    Read_Prf_Text("large.prf", text, p, r, status, msg);
    if (status != 0 || p.npts != 70000 || r.nrefl != 3000) state.SkipWithError(msg.c_str());
    benchmark::DoNotOptimize(p.x.data());
  }
}
BENCHMARK(Read_Prf_70000)->Unit(benchmark::kMillisecond);

void Open_Window() {
  Open_Test_Root_Window(1200, 800);
}

void Load_Series(int patterns, int points) {
  Profile_List& l = Profiles();
  for (int k = 1; k <= patterns; ++k) {
    Diffraction_Pattern_Type& p = Profile(k);
    // The points are appended below, so the profile has to start empty: the benchmark library may
    // call the loading function more than once.
    p = Diffraction_Pattern_Type{};
    p.npts = points;
    for (int i = 0; i < points; ++i) {
      const float x = 10.0f + 0.01f * static_cast<float>(i);
      p.x.push_back(x);
      p.y.push_back(100.0f + 1000.0f * std::exp(-0.5f * std::pow((x - 30.0f - 0.05f * static_cast<float>(k)) / 0.3f, 2.0f)) +
                    20.0f * std::sin(static_cast<float>(i)));
    }
    p.x_allocated = p.y_allocated = true;
    p.xmin = p.x.front();
    p.xmax = p.x.back();
    // These limits follow from the formula above instead of a scan: 100 - 20 for the ripple's
    // lowest point and 100 + 1000 + 20 for the highest.
    p.ymin = 80;
    p.ymax = 1120;
    p.scattering_variable = "2theta";
    p.tsample = 300.0f - static_cast<float>(k);
    Record(k) = Prf_Record{};
    Record(k).file_kind = "DATA";
    Record(k).prf_file = "pattern" + std::to_string(k) + ".dat";
  }
  l.nperfiles = patterns;
  Xspace_Now().Xspace = "2theta";
}

void Plot_ReMake_20x10000(benchmark::State& state) {
  Open_Window();
  Load_Series(20, 10000);
  for (auto _ : state) {
    State().PlotMode = "multi";
    Plot_ReMake();
    // the picture as a backend shows it
    benchmark::DoNotOptimize(kit::Bitmap_Raster(Win().PlotBitmap).get());
  }
}
BENCHMARK(Plot_ReMake_20x10000)->Unit(benchmark::kMillisecond);

// Load_Series renews Record(1), so the 28 reflections appended here do not pile up over repeated
// calls. They lie from 30.00 to 30.27, around the box's position of 30.1.
void Restore_With_Highlight(benchmark::State& state) {
  Open_Window();
  Load_Series(1, 10000);
  Profile_List& l = Profiles();
  Prf_Record& r = Record(1);
  r.file_kind = "PRF";
  r.nphases = 1;
  r.nrefl = 28;
  for (int j = 0; j < 28; ++j) {
    r.refl_pos.push_back(30.0f + 0.01f * static_cast<float>(j));
    r.refl_phase.push_back(1);
    r.refl_code.push_back(0);
    r.refl_label.push_back(" (  1  1  0) ph: 1  Lambda:  1");
  }
  l.prf_loaded = true;
  Plot_ReMake();
  std::vector<int> list(28);
  // The entries run from 1 to 28, while the reflection vectors are filled from index 0.
  for (int j = 0; j < 28; ++j) list[static_cast<std::size_t>(j)] = j + 1;
  const std::vector<std::string> texts(28, " (  1  1  0) ph: 1  Lambda:  1");
  (void)kit::Bitmap_Raster(Win().PlotBitmap);   // drawn once, as at the first showing
  for (auto _ : state) {
    // The picture is put back first, so the highlight and box of one pass do not add to those of
    // the pass before.
    Plot_Restore_Bitmap();
    Draw_Selected_Prf_Ticks(28, list);
    Draw_Cursor_Info_Box(30.1, 500, 28, 30, texts);
    // what the window shows: the kept picture and the highlight over it
    benchmark::DoNotOptimize(kit::Render(*kit::Target_Display_List(kit::Target_Window, 0)).rgb.data());
  }
}
BENCHMARK(Restore_With_Highlight)->Unit(benchmark::kMillisecond);

void Contour_200x5000(benchmark::State& state) {
  Open_Window();
  Load_Series(200, 5000);
  for (auto _ : state) {
    bool error = true;
    std::string m;
    // The limits 10 to 60 span the series' x range of 10 to 59.99, and 1 to 200 takes in each
    // loaded pattern. The same four limits go to the drawing call.
    Build_Contour_Grid(10, 60, 1, 200, error, m);
    if (error) state.SkipWithError(m.c_str());
    Set_PlotMode_Graph2dContour();
    plot_graph2dcontour(10, 60, 1, 200);
    benchmark::DoNotOptimize(kit::Bitmap_Raster(Win().PlotBitmap).get());
  }
}
BENCHMARK(Contour_200x5000)->Unit(benchmark::kMillisecond);

}  // namespace
