// A page of the quick-view window: the next profile of a folder of 500 profile files of
// 10,000 points each read and drawn (the whole should stay well under 100 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/state/plot_state.h"
#include "plot/quickview/quick_view.h"

namespace {

// The text of the points is built once and written to every file, so the files differ only in the
// run number of their first line. With 10,000 points x runs from 10.00 to 109.99 and crosses one
// Gaussian peak at 40. The zero-padded names make alphabetical order the same as numerical order.
void Write_Folder(const std::string& dir, int files, int points) {
  std::filesystem::create_directories(dir);
  std::string body;
  char line[128];
  for (int i = 0; i < points; ++i) {
    const double x = 10.0 + 0.01 * i;
    // The i % 7 term is the whole difference between the second and third columns, so the fourth
    // column, y - c - 500, stays between -500 and -494.
    const double y = 100 + 5000 * std::exp(-0.5 * std::pow((x - 40) / 0.05, 2)) + (i % 7);
    const double c = 100 + 5000 * std::exp(-0.5 * std::pow((x - 40) / 0.05, 2));
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", x, y, c, y - c - 500, 100.0);
    body += line;
  }
  for (int f = 0; f < files; ++f) {
    char name[64];
    std::snprintf(name, sizeof name, "/run%04d.prf", f);
    std::ofstream out(dir + name);
    out << " series run " << f << "\n";
    std::snprintf(line, sizeof line, "  1  %5d     1.54056     1.54439     0.01500     0.00000     0.00000    0\n", points);
    out << line << "     0     0     0\n 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n" << body;
  }
}

void BM_Quick_View_Page(benchmark::State& state) {
  kit::headless::Use();
  kit::Kit_Init();
  grafel::Set_Default_Preferences();
  const std::string dir = "/tmp/rvs_bench_quick_view_" + std::to_string(::getpid());
  Write_Folder(dir, 500, 10000);
  kit::Window_Spec root;
  root.width = 800;
  root.height = 500;
  kit::WindowOpen(root);
  grafel::Open_QuickView_Window();
  grafel::QuickView_State& q = grafel::QuickView();
  const std::string W = " " + std::to_string(q.QuickView_Window);
  // Queues the script, then pumps messages until no line of it is left. Messages for other windows
  // are taken off the queue and dropped.
  auto run = [&](const std::string& script) {
    kit::headless::Set_Script(script);
    while (kit::headless::Remaining_Lines() > 0) {
      int kind = 0;
      kit::Win_Message m;
      kit::WMessage(kind, m);
      if (m.win == q.QuickView_Window) grafel::ihand_winqvprf(kind, m);
    }
  };
  // the trace lines of the scan and of paging are not wanted here
  std::fflush(stdout);
  // The real stdout is kept in a spare descriptor. Both flushes matter: the one above sends
  // earlier text to the real stdout, and the one after the loop sends buffered trace lines to
  // /dev/null before the descriptor is put back.
  const int saved = ::dup(1);
  if (std::FILE* null = std::fopen("/dev/null", "w")) {
    ::dup2(::fileno(null), 1);
    std::fclose(null);
  }
  run("menu 40127" + W + "\ndir " + dir + "\n");
  // After this error the timed loop makes no pass, but the code below it still runs, so stdout is
  // restored and the folder removed.
  if (q.QuickView_Count != 500 || q.QuickView_Profile.npts != 10000) state.SkipWithError("the folder was not read");
  for (auto _ : state) {
    // At 500 of 500 the index goes back to 1, so the page command is not sent from the last
    // profile.
    if (q.QuickView_Index >= q.QuickView_Count) q.QuickView_Index = 1;
    run("menu 40131" + W + "\n");
  }
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Quick_View_Page)->Unit(benchmark::kMillisecond);

}  // namespace
