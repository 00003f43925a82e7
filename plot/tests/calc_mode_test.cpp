// The calculation mode: its lists edited by clicks (peaks, background points, the fitting
// range and fit peaks), the overlay drawn over the picture, its menu commands, the fit start
// and the runs offered after peaks are saved; and the command lines of the launchers.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "plot/main_window/calc_mode.h"
#include "plot/drawing/graphics.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/launch/launchers.h"
#include "plot/ops/detection.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

std::vector<std::vector<std::string>>& Runs() {
  static std::vector<std::vector<std::string>> r;
  return r;
}

// A test of the fit commands in the test folder (the detections write their peak list into
// the working folder), leaving the fit set-up of the tests after it as it found it.
struct Fit_Scope {
  explicit Fit_Scope(const std::string& dir) { EXPECT_TRUE(osys::Change_Directory(dir)); }
  ~Fit_Scope() {
    osys::Change_Directory(here);
    Fit_Setup() = setup;
    Fit_Conditions() = conditions;
    Fit_Vector() = vector;
    Set_Fit_Space_Probe(nullptr);
  }
  std::string here = osys::Current_Directory();
  Peak_Fit_Setup setup = Fit_Setup();
  gemlat::LSQ_Conditions_Type conditions = Fit_Conditions();
  gemlat::LSQ_State_Vector_Type vector = Fit_Vector();
};

class Calc : public ::testing::Test {
 protected:
  void SetUp() override {
    Open_Test_Root_Window(1200, 800);
    Xspace_Now() = Xspace_State{};
    Calc_Lists() = Calculation_Lists{};
    Fit_Table() = Fit_Tables{};
    Calc_State() = Calc_Mode_State{};
    Reset_Fit_Hooks();
    dir_ = ::testing::TempDir() + "calc_mode/";
    osys::Make_Directory(dir_);
    Runs().clear();
    osys::Set_Run_Hook([](const std::vector<std::string>& argv, const osys::Run_Options&) {
      Runs().push_back(argv);
      osys::Run_Result r;
      r.started = argv[0].find("missing") == std::string::npos;
      r.exit_status = 0;
      return r;
    });
    kit::headless::Clear_Transcript();
  }
  // The program's own fit again: a stand-in of a test holds references to its locals.
  void TearDown() override {
    osys::Set_Run_Hook(nullptr);
    Reset_Fit_Hooks();
  }
  // One 2theta pattern from 10 to 50 degrees: a peak at 30 on a flat background of 100.
  void Load_Pattern(const std::string& xvar = "2theta") {
    std::string xy = "XYDATA\nTITLE calc\nTEMP 0\nINTER 1.0 1.0 0 0.0\nCOMM a\nCOMM b\n";
    for (int i = 0; i <= 400; ++i) {
      const double x = 10 + 0.1 * i;
      xy += std::to_string(x) + " " + std::to_string(100 + 1000 * std::exp(-std::pow((x - 30) / 0.3, 2))) + " 10\n";
    }
    const std::string f = dir_ + "calc.xy";
    std::ofstream(f) << xy;
    Open_Data_Files(f);
    ASSERT_EQ(Profiles().nperfiles, 1);
    Profile(1).scattering_variable = xvar;
    Plot_ReMake();
    Win().ViewXmin = 10;
    Win().ViewXmax = 50;
    Win().ViewYmin = 0;
    Win().ViewYmax = 1200;
  }
  // A time-of-flight pattern from 5000 to 9000: three peaks on a background of 50.
  void Load_Tof_Pattern() {
    std::string xy = "XYDATA\nTITLE tof\nTEMP 0\nINTER 1.0 1.0 0 0.0\nCOMM a\nCOMM b\n";
    for (int i = 0; i <= 1000; ++i) {
      const double x = 5000 + 4.0 * i;
      double y = 50;
      for (auto [c, h] : {std::pair{6000.0, 800.0}, {7200.0, 1200.0}, {8100.0, 600.0}}) y += h * std::exp(-std::pow((x - c) / 15, 2));
      xy += std::to_string(x) + " " + std::to_string(y) + " 10\n";
    }
    const std::string f = dir_ + "tof.xy";
    std::ofstream(f) << xy;
    Open_Data_Files(f);
    ASSERT_EQ(Profiles().nperfiles, 1);
    Profile(1).scattering_variable = "TOF";
    Plot_ReMake();
    Win().ViewXmin = 5000;
    Win().ViewXmax = 9000;
    Win().ViewYmin = 0;
    Win().ViewYmax = 1500;
  }
  static int Count(kit::Prim_Kind k) {
    const kit::Display_List* l = kit::Target_Display_List(kit::Target_Window, 0);
    int n = 0;
    if (l)
      for (const auto& p : l->items) n += p.kind == k ? 1 : 0;
    return n;
  }
  static bool Has(const char* t) { return kit::headless::Transcript_Contains(t); }
  void Expect_Refused_Fit_Keeps_Everything(bool tof);
  std::string dir_;
};

TEST_F(Calc, Peak_Clicks_Insert_With_Neighbour_Widths_And_Delete_Within_One_Percent) {
  Load_Pattern();
  Calculation_Lists& l = Calc_Lists();
  l.npeaks = 2;
  l.peak_list[1] = {20, 500, 0.1f};
  l.peak_list[2] = {30, 800, 0.3f};
  MouseClick_Peak(25, 600, true, false);   // between: the mean width
  ASSERT_EQ(l.npeaks, 3);
  EXPECT_FLOAT_EQ(l.peak_list[2][0], 25);
  EXPECT_FLOAT_EQ(l.peak_list[2][2], 0.2f);
  MouseClick_Peak(40, 300, true, false);   // beyond the last: its width
  EXPECT_FLOAT_EQ(l.peak_list[4][0], 40);
  EXPECT_FLOAT_EQ(l.peak_list[4][2], 0.3f);
  MouseClick_Peak(15, 300, true, false);   // below the first: the mean of peaks 1 and 2
  EXPECT_FLOAT_EQ(l.peak_list[1][0], 15);
  EXPECT_FLOAT_EQ(l.peak_list[1][2], 0.15f);
  // the view is 40 wide: 0.36 away deletes, 0.44 away does not
  MouseClick_Peak(40.44f, 0, false, true);
  EXPECT_EQ(l.npeaks, 5);
  EXPECT_TRUE(Has("No peaks found in this position for removing"));
  MouseClick_Peak(40.36f, 0, false, true);
  EXPECT_EQ(l.npeaks, 4);
  // both switches on or both off: nothing
  MouseClick_Peak(33, 1, true, true);
  MouseClick_Peak(33, 1, false, false);
  EXPECT_EQ(l.npeaks, 4);
  // the limit
  l.npeaks = 299;
  for (int i = 1; i <= 299; ++i) l.peak_list[static_cast<std::size_t>(i)] = {10.0f + 0.1f * i, 1, 0.1f};
  MouseClick_Peak(45, 1, true, false);
  EXPECT_EQ(l.npeaks, 300);
  kit::headless::Clear_Transcript();
  MouseClick_Peak(46, 1, true, false);
  EXPECT_EQ(l.npeaks, 300);
  EXPECT_TRUE(Has("The limit number of peaks has been attained!"));
}

TEST_F(Calc, Background_Clicks_Keep_X_Ascending_And_Delete_Only_Within_Both_Tolerances) {
  Load_Pattern();
  Calculation_Lists& l = Calc_Lists();
  for (float x : {40.0f, 20.0f, 30.0f}) MouseClick_Background(x, 100, true, false);
  ASSERT_EQ(l.nbkg_points, 3);
  EXPECT_FLOAT_EQ(l.bkg_points[1][0], 20);
  EXPECT_FLOAT_EQ(l.bkg_points[3][0], 40);
  // x within 1% (0.4) but y 1.1% (13.2) away: not deleted; 0.9% (10.8): deleted
  MouseClick_Background(30.2f, 113.2f, false, true);
  EXPECT_EQ(l.nbkg_points, 3);
  EXPECT_TRUE(Has("No background point found in this position for removing"));
  MouseClick_Background(30.2f, 110.8f, false, true);
  EXPECT_EQ(l.nbkg_points, 2);
  EXPECT_FLOAT_EQ(l.bkg_points[2][0], 40);
  l.nbkg_points = 300;
  MouseClick_Background(45, 1, true, false);
  EXPECT_EQ(l.nbkg_points, 300);
  EXPECT_TRUE(Has("The limit number of background points has been attained!"));
}

TEST_F(Calc, Fitting_Range_Then_Fit_Peaks_Added_And_Deleted) {
  Load_Pattern();
  Fit_Tables& t = Fit_Table();
  MouseClick_FitPeak(25, 100, false);
  EXPECT_NE(t.fit_range_low[2], 0.0f);
  MouseClick_FitPeak(20, 100, false);   // left of the low point: refused, asked again
  EXPECT_TRUE(Has("ERROR: The maximal X-value CANNOT"));
  EXPECT_TRUE(Has("be lower than the minimal X-value"));
  EXPECT_EQ(t.fit_range_high[2], 0.0f);
  MouseClick_FitPeak(35, 100, false);
  EXPECT_NE(t.fit_range_high[2], 0.0f);
  EXPECT_FLOAT_EQ(t.fit_range_high[0], 35);
  MouseClick_FitPeak(40, 500, false);   // outside the range: nothing
  EXPECT_EQ(t.nfit_peaks, 0);
  MouseClick_FitPeak(30, 1100, false);
  ASSERT_EQ(t.nfit_peaks, 1);
  const auto& f = t.fit_peaks[1];
  EXPECT_FLOAT_EQ(f[0], 30);
  EXPECT_NE(f[2], 0.0f);
  EXPECT_NE(f[7], 0.0f);
  EXPECT_GT(f[5], 0.3f);   // the FWHM of the Gaussian of 1/e half-width 0.3 is 0.4996
  EXPECT_LT(f[5], 0.7f);
  EXPECT_FLOAT_EQ(f[4], 100 + 0.5f * (1100 - 100));
  EXPECT_FLOAT_EQ(f[3], 30 - 0.5f * f[5]);
  EXPECT_TRUE(Has("A peak was added"));
  MouseClick_FitPeak(30.009f, 1100, false);   // within 0.1% of the range width (0.01)
  EXPECT_EQ(t.nfit_peaks, 0);
  EXPECT_TRUE(Has("A peak was deleted"));
  // time of flight: no width, no half-width point
  MouseClick_FitPeak(28, 300, true);
  ASSERT_EQ(t.nfit_peaks, 1);
  EXPECT_EQ(t.fit_peaks[1][7], 0.0f);
  // a full table takes neither additions nor deletions
  t.nfit_peaks = 300;
  MouseClick_FitPeak(28, 300, true);
  EXPECT_EQ(t.nfit_peaks, 300);
  EXPECT_TRUE(Has("The maximum number of peaks to fit was reached!"));
}

TEST_F(Calc, Overlay_Is_Drawn_Over_The_Picture_Per_Sub_Mode) {
  Load_Pattern();
  Calculation_Lists& l = Calc_Lists();
  Fit_Tables& t = Fit_Table();
  struct Case {
    int sub;
    std::function<void()> fill;
    int ellipses, polylines;
  };
  const std::vector<Case> cases = {
      // fitting: the low point alone is one (doubled) dot
      {1, [&] { t.fit_range_low = {20, 100, -1}; }, 2, 0},
      // both range points, no background point, no fit peak: the low dot only
      {1, [&] { t.fit_range_high = {40, 100, -1}; }, 2, 0},
      // two background points and one fit peak with its half-width point: dots 1 + 2 + 1 + 2,
      // the background line, the peak's line to the background, the width line
      {1, [&] {
         l.nbkg_points = 2;
         l.bkg_points[1] = {20, 100};
         l.bkg_points[2] = {40, 100};
         t.fit_peaks[1] = {30, 1100, -1, 29.75f, 600, 0.5f, 0, -1};
         t.nfit_peaks = 1;
       }, 12, 3},
      // a fit peak whose flag 1 is off ends the fit peaks, even with filled ones after it
      {1, [&] {
         t.fit_peaks[1][2] = 0;
         t.fit_peaks[2] = {35, 500, -1};
         t.nfit_peaks = 2;
       }, 6, 1},
      // a finished fit: nothing of its set-up
      {1, [&] { Calc_State().FitDone = true; }, 0, 0},
      // background with one point: nothing; with two: one line, two dots
      {3, [&] { l.nbkg_points = 1; }, 0, 0},
      {3, [&] { l.nbkg_points = 2; }, 4, 1},
      // peaks: one line per peak
      {2, [&] {
         l.npeaks = 3;
         l.peak_list[1] = {20, 500, 0.1f};
         l.peak_list[2] = {30, 800, 0.1f};
         l.peak_list[3] = {40, 600, 0.1f};
       }, 0, 3},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    cases[k].fill();
    Set_PlotMode_Calculation(cases[k].sub);
    Plot_Restore_Bitmap();
    EXPECT_EQ(Count(kit::Prim_Kind::Ellipse), cases[k].ellipses) << "case " << k;
    EXPECT_EQ(Count(kit::Prim_Kind::Polyline), cases[k].polylines) << "case " << k;
  }
  // the peak lines start at the bottom of the view window, not at zero intensity
  Win().ViewYmin = 50;
  Plot_Restore_Bitmap();
  const kit::Display_List* dl = kit::Target_Display_List(kit::Target_Window, 0);
  ASSERT_NE(dl, nullptr);
  double py0 = 0, py50 = 0;
  // the first line's lower end lies on the frame's bottom edge (y 0.85 of the window height)
  for (const auto& p : dl->items)
    if (p.kind == kit::Prim_Kind::Polyline) {
      py50 = std::max(p.points[0].y, p.points[1].y);
      break;
    }
  py0 = 0.85 * 800;
  EXPECT_NEAR(py50, py0, 1.5);
  // the picture itself holds none of it: a repaint outside the calculation mode shows no line
  Set_PlotMode_Calculation(0);
  Set_PlotMode_Single();
  Plot_Restore_Bitmap();
  EXPECT_EQ(Count(kit::Prim_Kind::Polyline), 0);
}

TEST_F(Calc, Commands_Reset_The_Fitting_Once_And_Start_The_Right_Fit) {
  Load_Pattern("Distance");
  int cw = 0, tof = 0;
  std::string file;
  Fit_Hooks().setup_cw = [&] { return true; };
  Fit_Hooks().setup_tof = [&] { return true; };
  Fit_Hooks().run_cw = [&](const std::string& f, int& s) { ++cw; file = f; s = 0; };
  Fit_Hooks().run_tof = [&](const std::string&, int& s) { ++tof; s = 1; };
  Fit_Table().fit_range_low = {20, 100, -1};
  Calculation_Command(40095);   // the first Enable empties the set-up
  EXPECT_EQ(Fit_Table().fit_range_low[2], 0.0f);
  EXPECT_TRUE(Has("Select the range for fitting procedure on two Background points"));
  EXPECT_EQ(State().CalcMode, 1);
  Fit_Table().fit_range_low = {20, 100, -1};
  Calculation_Command(40099);   // Disabled keeps it
  EXPECT_EQ(State().CalcMode, 0);
  Calculation_Command(40095);
  EXPECT_NE(Fit_Table().fit_range_low[2], 0.0f);
  Calculation_Command(40146);   // Clear all asks for the reset again
  EXPECT_EQ(Fit_Table().fit_range_low[2], 0.0f);
  EXPECT_TRUE(Calc_State().Fit_Reset_Pending);
  // "Distance" takes the constant-wavelength fit; "tof" the time-of-flight one; "Energy" none
  Calculation_Command(40150);
  EXPECT_EQ(cw, 1);
  EXPECT_EQ(file, Record(1).prf_file.substr(0, Record(1).prf_file.find_last_not_of(' ') + 1));
  Profile(1).scattering_variable = "TOF";
  Calculation_Command(40150);
  EXPECT_EQ(tof, 1);
  Profile(1).scattering_variable = "Energy";
  Calculation_Command(40150);
  EXPECT_TRUE(Has("Fitting procedure is not available for this type of data"));
  EXPECT_EQ(cw + tof, 2);
  // a cancelled set-up ends the start before the fit
  Profile(1).scattering_variable = "2theta";
  Fit_Hooks().setup_cw = [] { return false; };
  Calculation_Command(40150);
  EXPECT_EQ(cw, 1);
}

// Each automatic detection leaves its peak list for the time-of-flight set-up to take over:
// the set-up that opens next proposes the coefficient 5000, a Sig-1 from the peaks' mean
// width (refined) and no width shifts. Its Cancel leaves the list waiting, its OK takes it
// over once: the set-up after it keeps the user's coefficient. "Clear all" of the peaks
// drops a list not yet taken over.
TEST_F(Calc, Time_Of_Flight_Set_Up_Takes_Over_Each_Detected_Peak_List_Once) {
  Fit_Scope scope(dir_);
  Load_Tof_Pattern();
  Peak_Fit_Setup seen;
  int runs = 0;
  Fit_Hooks().run_tof = [&](const std::string&, int& status) {
    seen = Fit_Setup();
    ++runs;
    status = 1;
  };
  auto start = [](const std::string& answer) {
    kit::headless::Set_Script(answer);
    Calculation_Command(40150);
  };
  for (int detection : {40194, 40092}) {
    SCOPED_TRACE(detection);
    runs = 0;
    Calculation_Command(40146);
    Calculation_Command(40147);
    Calculation_Command(40095);
    if (detection == 40092) {   // the peak detection finds peaks only: the background by mouse
      MouseClick_Background(5100, 50, true, false);
      MouseClick_Background(8900, 50, true, false);
    }
    Fit_Setup().d2tof = 6100;
    Fit_Setup().glb_code[3] = 0;
    Fit_Setup().peaks[10].codes[2] = 1;   // a shift code left beyond the peaks of the list
    kit::headless::Set_Script("push 148 1\n");
    Calculation_Command(detection);
    ASSERT_EQ(Calc_Lists().npeaks, 3) << kit::headless::Transcript();
    EXPECT_TRUE(Calc_State().Peaks_Detected);
    start("push 178 2\n");   // Cancel
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(Calc_State().Peaks_Detected);
    EXPECT_FLOAT_EQ(Fit_Setup().d2tof, 6100.0f);
    start("push 178 1\n");   // OK: taken over
    ASSERT_EQ(runs, 1) << kit::headless::Transcript();
    EXPECT_FALSE(Calc_State().Peaks_Detected);
    EXPECT_FLOAT_EQ(seen.d2tof, 5000.0f);
    EXPECT_EQ(seen.glb_code[3], 1);
    const Fit_Tables& t = Fit_Table();
    ASSERT_EQ(t.nfit_peaks, 3);
    double mean = 0;
    for (int k = 1; k <= 3; ++k) mean += t.fit_peaks[static_cast<std::size_t>(k)][5] / 3.0;
    const double sig1 = std::pow(10000.0 / ((t.fit_range_high[0] - t.fit_range_low[0]) * 2.35482), 2) * mean;
    EXPECT_GT(mean, 0.0);
    EXPECT_NEAR(seen.glb[3], sig1, 1e-4 * sig1);
    for (std::size_t k = 1; k <= 10; ++k) {
      EXPECT_EQ(seen.peaks[k].codes[2], 0) << k;
      EXPECT_EQ(seen.peaks[k].shift_width, 0.0f) << k;
    }
    // taken over once: the next set-up keeps the coefficient the user has
    Fit_Setup().d2tof = 6100;
    start("push 178 1\n");
    ASSERT_EQ(runs, 2);
    EXPECT_FLOAT_EQ(seen.d2tof, 6100.0f);
  }
  // a set-up read from a peak file keeps the file's values: the detected list still waits
  kit::headless::Set_Script("push 148 1\n");
  Calculation_Command(40147);
  Calculation_Command(40092);
  EXPECT_TRUE(Calc_State().Peaks_Detected);
  const std::string pik = dir_ + "bank1.pik";
  ASSERT_TRUE(osys::Copy_File(std::string(RVS_SOURCE_DIR) + "/plot/fit/tests/data/bank1.pik", pik));
  kit::headless::Set_Script("file " + pik + "\npush 178 1\n");
  Calculation_Command(40224);
  ASSERT_EQ(runs, 3) << kit::headless::Transcript();
  EXPECT_FLOAT_EQ(seen.d2tof, 6000.5f);
  EXPECT_FLOAT_EQ(seen.glb[3], 0.4f);
  EXPECT_TRUE(Calc_State().Peaks_Detected);
  // a list dropped before a set-up took it over is not taken over
  Calculation_Command(40147);
  EXPECT_FALSE(Calc_State().Peaks_Detected);
}

// A fit refused the memory of its work space says so in an error box and ends with its error
// flag: nothing fitted or drawn, its parameters, the profiles and their points as they were,
// the listing with its set-up only. The program goes on: the same start fits once the memory
// is there.
void Calc::Expect_Refused_Fit_Keeps_Everything(bool tof) {
  Fit_Scope scope(dir_);
  if (tof) Load_Tof_Pattern();
  else Load_Pattern();
  const std::string answer = tof ? "push 178 1\nbox ok\n" : "push 170 1\nbox ok\n";
  const std::string message =
      tof ? "Error allocating Space for TOF Fitting Procedure!" : "Error allocating Space for Fitting Procedure!";
  kit::headless::Set_Script("push 148 1\n");
  Calculation_Command(40095);
  Calculation_Command(40194);
  ASSERT_GE(Fit_Table().nfit_peaks, 1) << kit::headless::Transcript();
  const Diffraction_Pattern_Type before = Profile(1);
  const Window_State view = Win();
  std::vector<float> values;
  std::size_t asked = 0;
  Set_Fit_Space_Probe([&](std::size_t bytes) {
    values.assign(Fit_Vector().par_value.begin(), Fit_Vector().par_value.end());
    asked = bytes;
    throw std::bad_alloc();
  });
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script(answer);
  Calculation_Command(40150);
  EXPECT_TRUE(Has(message.c_str())) << kit::headless::Transcript();
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  EXPECT_GT(asked, 0u);
  ASSERT_EQ(Profiles().nperfiles, 1);
  EXPECT_EQ(Profile(1).x, before.x);
  EXPECT_EQ(Profile(1).y, before.y);
  EXPECT_EQ(Profile(1).ycalc, before.ycalc);
  EXPECT_EQ(Profile(1).has_ycalc, before.has_ycalc);
  EXPECT_TRUE(std::equal(values.begin(), values.end(), Fit_Vector().par_value.begin()));
  EXPECT_EQ(Win().ViewXmin, view.ViewXmin);
  EXPECT_EQ(Win().ViewXmax, view.ViewXmax);
  const std::string out = dir_ + (tof ? "tof_pf.out" : "calc_pf.out");
  auto listing = [&] {
    std::ifstream in(out);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_NE(listing().find(" => Total number of refined parameters:"), std::string::npos) << listing();
  EXPECT_EQ(listing().find("Chi2"), std::string::npos) << listing();
  // the memory there: the same start fits
  Set_Fit_Space_Probe(nullptr);
  kit::headless::Clear_Transcript();
  // (the constant-wavelength peaks get a width, W of 0.01, and stop at the first question)
  kit::headless::Set_Script(tof ? answer : "cell 170 1615 5 1 0.01\npush 170 1\nbox no\nbox ok\n");
  Calculation_Command(40150);
  EXPECT_FALSE(Has(message.c_str()));
  EXPECT_NE(listing().find(" => Final   Chi2:"), std::string::npos) << kit::headless::Transcript();
  EXPECT_EQ(Profiles().nperfiles, 1);
  EXPECT_EQ(Profile(1).y, before.y);
  EXPECT_NE(Profile(1).ycalc, before.ycalc);
}

TEST_F(Calc, A_Constant_Wavelength_Fit_Refused_Its_Memory_Keeps_The_Profiles) { Expect_Refused_Fit_Keeps_Everything(false); }
TEST_F(Calc, A_Time_Of_Flight_Fit_Refused_Its_Memory_Keeps_The_Profiles) { Expect_Refused_Fit_Keeps_Everything(true); }

TEST_F(Calc, Peak_Switches_Disabled_Commands_And_Spectral_Lines) {
  Load_Pattern();
  Calculation_Command(40096);
  EXPECT_EQ(State().CalcMode, 2);
  Calculation_Command(40093);
  EXPECT_TRUE(Calc_State().Peak_Insert);
  EXPECT_FALSE(Calc_State().Peak_Delete);
  EXPECT_TRUE(Has("Peaks allocation: Insert peak"));
  Calculation_Command(40094);
  EXPECT_FALSE(Calc_State().Peak_Insert);
  EXPECT_TRUE(Calc_State().Peak_Delete);
  // Disabled of the peak detection resets the fitting set-up
  Fit_Table().fit_range_low = {20, 100, -1};
  Calculation_Command(40097);
  EXPECT_EQ(Fit_Table().fit_range_low[2], 0.0f);
  EXPECT_TRUE(Mode_Is("single"));
  // spectral lines: a wavelength below 0.1 opens the settings at once
  int settings = 0;
  Fit_Hooks().spectral_settings = [&] { ++settings; };
  Lambda1(Profile(1)) = 1.5406f;
  Lambda2(Profile(1)) = 1.5444f;
  Calc_State().Lambda_Kbeta = 0.0f;
  Calculation_Command(40220);
  EXPECT_EQ(settings, 1);
  EXPECT_EQ(kit::WMenuGetState(40220, kit::Menu_Enabled), 0);
  EXPECT_EQ(kit::WMenuGetState(40218, kit::Menu_Enabled), 1);
  Calculation_Command(40218);
  EXPECT_EQ(Calc_State().SpectralLineShown[2], 1);
  Calculation_Command(40218);
  EXPECT_EQ(Calc_State().SpectralLineShown[2], 0);
  EXPECT_EQ(kit::WMenuGetState(40218, kit::Menu_Checked), 0);
  Calculation_Command(40217);
  Calculation_Command(40221);
  EXPECT_EQ(Calc_State().SpectralLineShown[1], 0);
  EXPECT_EQ(kit::WMenuGetState(40217, kit::Menu_Enabled), 0);
}

TEST_F(Calc, A_Scripted_Click_In_Calculation_Mode_Inserts_A_Peak) {
  Load_Pattern();
  Calculation_Command(40096);
  Calculation_Command(40093);
  Calc_Lists().npeaks = 0;
  // a press and release at one place in the middle of the plot area (graphics units)
  kit::headless::Set_Script("umouse down 0 600 400 1\numouse up 0 600 400 1\n");
  kit::Message_Enable(kit::Msg_Mouse_Up, true);
  for (int i = 0; i < 2; ++i) {
    kit::Win_Message m;
    int kind = 0;
    kit::WMessage(kind, m);
    ihand_winroot(kind, m);
  }
  ASSERT_EQ(Calc_Lists().npeaks, 1);
  EXPECT_NEAR(Calc_Lists().peak_list[1][0], 30, 0.1);
  // and the overlay shows it on the window
  EXPECT_EQ(Count(kit::Prim_Kind::Polyline), 1);
}

}  // namespace

namespace {

using namespace grafel;

// The command lines of the launchers, as argument vectors: a name holding blanks is one
// argument, a blank suite folder leaves the program to the path.
TEST_F(Calc, Launcher_Command_Lines) {
  Config& c = Cfg();
  c.Suite_Folder = "/suite";
  c.Last_Control_File = dir_ + "my run.pcr";
  std::ofstream(dir_ + "my run.pcr") << "x\n";
  std::ofstream(dir_ + "my run.gmx") << "x\n";
  std::ofstream(dir_ + "my run1.lmv") << "x\n";
  c.Console_Prefix = "xterm -e";
  Prefs().Use_Internal_Editor = false;
  const std::string gmx = dir_ + "my run.gmx", lmv = dir_ + "my run1.lmv";
  std::ofstream(dir_ + "peaks b.inp") << "x\n";
  std::ofstream(dir_ + "peaks.inp") << "x\n";
  // The suite folder holds the programs that it names (stubs).
  const std::string suite = dir_ + "suite";
  osys::Make_Directory(suite);
  for (const char* p : {"cardel", "valora", "ondara", "lumeno", "dicvol06", "treor90", "kovane", "Fetchor"}) {
    std::ofstream(suite + "/" + p) << "#!/bin/sh\n";
    std::filesystem::permissions(suite + "/" + p, std::filesystem::perms::owner_all);
  }
  struct Case {
    int cmd;
    std::string script, suite;
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases = {
      {40128, "", suite, {"xterm"}},
      {40132, "", suite, {"xdg-open"}},
      {40104, "", suite, {"gedit", dir_ + "my run.pcr"}},
      {40117, "", suite, {suite + "/cardel", dir_ + "my run.pcr"}},
      {40117, "", "", {"cardel", dir_ + "my run.pcr"}},
      {40129, "", suite, {suite + "/valora", gmx}},
      {40134, "", suite, {suite + "/ondara"}},   // no .inp beside the control file
      {40108, "", suite, {suite + "/lumeno", lmv}},
      {40142, "", "", {"modanaw"}},
      {40188, "file " + dir_ + "peaks.inp\n", suite, {suite + "/dicvol06", dir_ + "peaks.inp"}},
      {40193, "file " + dir_ + "peaks b.inp\n", suite, {suite + "/treor90", dir_ + "peaks b.inp"}},
      {40178, "file " + dir_ + "peaks.inp\n", suite, {"xterm", "-e", suite + "/kovane", dir_ + "peaks.inp"}},
      {40197, "file " + dir_ + "peaks b.inp\n", suite, {"xterm", "-e", suite + "/Fetchor", "-fil", dir_ + "peaks b.inp"}},
      {40197, "file " + dir_ + "peaks.inp\n", suite, {suite + "/Fetchor", "-fil", dir_ + "peaks.inp"}},
      {40130, "", suite, {"firefox", "https://rivano-suite.example.org"}},
      {40080, "", suite, {"firefox", "https://rivano-suite.example.org/download"}},
      {40079, "", suite, {"firefox", "https://rivano-suite.example.org/download"}},
  };
  for (const Case& k : cases) {
    Runs().clear();
    c.Suite_Folder = k.suite;
    kit::headless::Set_Script(k.script);
    EXPECT_TRUE(Launch_Command(k.cmd)) << k.cmd;
    ASSERT_EQ(Runs().size(), 1u) << k.cmd;
    EXPECT_EQ(Runs()[0], k.argv) << k.cmd;
  }
  // with no control file the suite programs start without one
  c.Last_Control_File = std::string(512, ' ');
  c.Suite_Folder = suite;
  Runs().clear();
  Launch_Command(40117);
  Launch_Command(40129);
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[0], std::vector<std::string>{suite + "/cardel"});
  EXPECT_EQ(Runs()[1], std::vector<std::string>{suite + "/valora"});
  // with none, "Edit a PCR file" edits the control file the user chooses
  Runs().clear();
  kit::headless::Set_Script("file " + dir_ + "my run.pcr\n");
  Launch_Command(40104);
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0], (std::vector<std::string>{"gedit", dir_ + "my run.pcr"}));
  // a cancelled file dialog starts nothing
  Runs().clear();
  kit::headless::Set_Script("file cancel\n");
  Launch_Command(40188);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(Calc, Launch_Failures_Are_Reported_And_A_Failed_Ito_Copy_Starts_Nothing) {
  Config& c = Cfg();
  c.Suite_Folder = dir_;
  // a program that does not start
  Launch({"missing-program", "x"});
  EXPECT_TRUE(Has("The program missing-program could not be started"));
  // a missing document
  Runs().clear();
  Launch_Command(40085);
  EXPECT_TRUE(Has("Rivano_Manual.pdf was not found"));
  EXPECT_TRUE(Runs().empty());
  // the runs after peaks were saved: the bare commands, waited for
  std::ofstream(dir_ + "p.ito") << "ito input\n";
  const std::string here = osys::Current_Directory();
  ASSERT_TRUE(osys::Change_Directory(dir_));
  Run_Indexing_Program(Indexing_Program::Dicvol, dir_ + "p b.dic");
  Run_Indexing_Program(Indexing_Program::Ito, dir_ + "p.ito");
  ASSERT_EQ(Runs().size(), 2u);
  EXPECT_EQ(Runs()[0], (std::vector<std::string>{"dicvol06", dir_ + "p b.dic"}));
  EXPECT_EQ(Runs()[1], (std::vector<std::string>{"ito15", "ito_inp.dat"}));
  std::ifstream in(dir_ + "ito_inp.dat");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "ito input");
  // a copy that fails (the source is gone): reported, and ITO15 does not run on the old file
  Runs().clear();
  Run_Indexing_Program(Indexing_Program::Ito, dir_ + "gone.ito");
  EXPECT_TRUE(Has("could not be copied to ito_inp.dat"));
  EXPECT_TRUE(Runs().empty());
  kit::headless::Set_Script("file " + dir_ + "gone.ito\n");
  Launch_Command(40192);
  EXPECT_TRUE(Runs().empty());
  osys::Change_Directory(here);
}

}  // namespace

namespace {

using namespace grafel;

TEST_F(Calc, About_Box_Shows_Name_Version_And_Date) {
  kit::headless::Set_Script("push 103 1\n");
  EXPECT_TRUE(Launch_Command(40018));
  EXPECT_TRUE(Has("Grafel-2006"));
  EXPECT_TRUE(Has("Version: 0.50                 June 2013"));
}

}  // namespace
