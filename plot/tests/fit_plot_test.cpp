// The plot of a finished peak fit: the fitted pattern shown as a refinement profile with one
// row of ticks, the individual peak curves beside it, within the fit's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/main_window/calc_mode.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/main_window/fit_commands.h"
#include "plot/drawing/graphics.h"
#include "plot/ops/detection.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

TEST(FitPlot, FitResultShownOnceAsARefinementProfile) {
  Open_Test_Root_Window(1200, 800);
  Calc_Lists() = Calculation_Lists{};
  Calc_State() = Calc_Mode_State{};
  Reset_Fit_Hooks();
  Profile_List& l = Profiles();
  l.nperfiles = 1;
  auto& p = Profile(1);
  for (int i = 0; i <= 200; ++i) {
    const float x = 20.0f + 0.1f * static_cast<float>(i);
    p.x.push_back(x);
    p.y.push_back(100.0f + 900.0f * std::exp(-std::pow((x - 30.0f) / 0.2f, 2.0f)));
    p.sigma.push_back(p.y.back());
  }
  p.npts = static_cast<int>(p.x.size());
  p.xmin = p.x.front();
  p.xmax = p.x.back();
  p.ymin = 100;
  p.ymax = 1000;
  p.scattering_variable = "2theta";
  Record(1).prf_file = "peaks.xy";
  Record(1).file_kind = "DATA";
  Set_PlotMode_Single();
  Plot_ReMake();
  // A fit stand-in: the calculated curve, one individual curve and the plot record.
  Fit_Hooks().setup_cw = [] { return true; };
  Fit_Hooks().run_cw = [](const std::string&, int& status) {
    auto& q = Profile(1);
    q.ycalc = q.y;
    const int k = ++Profiles().nperfiles;
    Profile(k) = q;
    Record(k).prf_file = "Peak_number:  1";
    std::vector<float> yo, yc;
    for (std::size_t i = 0; i < q.x.size(); ++i)
      if (q.x[i] > 21.0f && q.x[i] < 39.0f) {
        yo.push_back(q.y[i]);
        yc.push_back(q.ycalc[i] + 10.0f);
      }
    Fill_Fit_Plot(21.0f, 39.0f, yo, yc, {30.01f}, 2);
    status = 0;
  };
  Set_PlotMode_Calculation(1);
  Start_Peak_Fit(1);
  ASSERT_EQ(l.nperfiles, 2);
  const Prf_Record& r = Record(1);
  EXPECT_TRUE(l.prf_loaded);
  EXPECT_EQ(l.ProfilePRFactive, 1);
  EXPECT_EQ(r.nphases, 1);
  ASSERT_EQ(r.nrefl, 1);
  EXPECT_FLOAT_EQ(r.refl_pos[0], 30.01f);
  EXPECT_EQ(r.refl_label[0], "Peak #   1");
  EXPECT_EQ(r.refl_phase[0], 1);
  // Limits: lowest 100, highest 1010 (observed or calculated), span 910.
  const Window_State& w = Win();
  EXPECT_FLOAT_EQ(w.ViewXmin, 21.0f);
  EXPECT_FLOAT_EQ(w.ViewXmax, 39.0f);
  EXPECT_NEAR(w.ViewYmin, 100.0f - 0.3f * 910.0f, 0.05f);
  EXPECT_NEAR(w.ViewYmax, 1010.0f + 0.05f * 910.0f, 0.05f);
  EXPECT_NEAR(w.TickBandBase, 100.0f - 0.14f * 910.0f, 0.05f);
  EXPECT_EQ(w.NTickRows, 1);
  EXPECT_NEAR(w.TickTop[1], 0.14f * 910.0f * 18.0f / 28.0f, 0.05f);
  EXPECT_NEAR(w.TickBottom[1], 0.14f * 910.0f * 11.0f / 28.0f, 0.05f);
  const Plot_State& s = State();
  EXPECT_TRUE(s.ShowYcalc && s.ShowYdiff && s.ShowReflections);
  EXPECT_TRUE(s.ProfileHasYcalc[1]);
  EXPECT_TRUE(Calc_State().FitDone);
  EXPECT_FALSE(Fit_Plot().present);
  // A start cancelled in its dialog shows nothing again: the limits the user set stay.
  Win().ViewYmin = 5;
  Fit_Hooks().setup_cw = [] { return false; };
  Start_Peak_Fit(1);
  EXPECT_FLOAT_EQ(Win().ViewYmin, 5.0f);
  // Clearing the fit takes the curves and the refinement view away.
  Calculation_Command(40146);
  EXPECT_EQ(l.nperfiles, 1);
  EXPECT_FALSE(l.prf_loaded);
  EXPECT_FALSE(Calc_State().FitDone);
  Reset_Fit_Hooks();   // the program's own fit for the tests after this one
}

}  // namespace
