// The live plot of the windowed refinement program: one picture of a 70,000-point pattern
// with 3,000 reflections of two phases drawn into its bitmap and shown, on the headless kit
// (the display list that a backend paints), and the same picture rasterised. And a whole
// windowed run of the rutile example (rivanow driven by a script: start, run with its live
// plot and text window, Exit) against the console program's run of it, taken in turns; the
// counter "windowed_over_console" is the ratio of their times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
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

// The folder of the suite's programs: bin/ beside this program's folder.
std::string Program_Folder() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return {};
  self.resize(static_cast<std::size_t>(n));
  return (std::filesystem::path(self).parent_path().parent_path() / "bin").string();
}

void BM_Windowed_Run_Against_Console(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("rvs_bench_windowed_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  fs::copy_file(ex / "rutile.dat", dir / "rutile.dat");
  std::ofstream(dir / "script.txt") << "menu 40004\n";
  const std::string bin = Program_Folder();
  if (!fs::exists(bin + "/rivanow") || !fs::exists(bin + "/rivanoc")) {
    state.SkipWithError("rivanow or rivanoc not built");
    return;
  }
  setenv("HOME", (dir / "home").c_str(), 1);
  osys::Run_Options o;
  o.working_directory = dir.string();
  o.stdout_file = "/dev/null";
  auto timed = [&](const std::vector<std::string>& argv) {
    fs::copy_file(ex / "rutile.pcr", dir / "rutile.pcr", fs::copy_options::overwrite_existing);
    const auto t0 = std::chrono::steady_clock::now();
    osys::Run(argv, o);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double windowed = 0, console = 0;
  for (auto _ : state) {
    console += timed({bin + "/rivanoc", "rutile"});
    setenv("RVS_KIT_SCRIPT", (dir / "script.txt").c_str(), 1);
    windowed += timed({bin + "/rivanow", "rutile.pcr"});
    unsetenv("RVS_KIT_SCRIPT");
  }
  state.counters["console_ms"] = benchmark::Counter(1e3 * console / static_cast<double>(state.iterations()));
  state.counters["windowed_ms"] = benchmark::Counter(1e3 * windowed / static_cast<double>(state.iterations()));
  state.counters["windowed_over_console"] = windowed / console;
  fs::remove_all(dir);
}
BENCHMARK(BM_Windowed_Run_Against_Console)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
