// The detection commands driven as a user drives them: their dialogs answered by a script,
// the lists they fill, and what a cancel or a failed search leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/kit/headless.h"
#include "plot/ops/detection.h"
#include "plot/ops/peak_search.h"

namespace {

using namespace grafel;

// Reads the test pattern into profile 1. The first line of the file is thrown away, the rest is
// taken as pairs of position and intensity until a read fails. Only x and y are filled, so a test
// that needs ycalc or background has to supply them.
void Load_Synthetic() {
  std::ifstream in(std::string(RVS_TEST_DATA) + "/synthetic_peaks.xy");
  std::string line;
  std::getline(in, line);
  Diffraction_Pattern_Type& p = Profile(1);
  // The profile is program-wide, so it starts from a fresh value; otherwise push_back would add to
  // the points of an earlier test.
  p = Diffraction_Pattern_Type{};
  float a = 0, b = 0;
  while (in >> a >> b) {
    p.x.push_back(a);
    p.y.push_back(b);
  }
  p.npts = static_cast<int>(p.x.size());
  Lambda1(p) = 1.5406f;
  Profiles().nperfiles = 1;
}

// Search parameters, lists, fit wavelengths and the profile are shared by the whole program, so
// SetUp resets each of them before a test. The data is loaded after the change to the temporary
// directory, so a relative RVS_TEST_DATA would be looked up there.
struct Detection : ::testing::Test {
  std::filesystem::path old;
  void SetUp() override {
    old = std::filesystem::current_path();
    std::filesystem::current_path(::testing::TempDir());
    kit::headless::Use();
    Search_Params() = Search_Parameters{};
    Calc_Lists() = Calculation_Lists{};
    Fit_Lambdas() = Fit_Wavelengths{};
    Load_Synthetic();
  }
  void TearDown() override {
    std::filesystem::current_path(old);
    Profiles().nperfiles = 0;
  }
};

TEST_F(Detection, Peaks_Satellites_And_Background_Fill_Their_Lists) {
  // Starts as true so that the assertion passes only if the command itself clears it.
  bool failed = true;
  std::string msg;
  // The script must be set before the command, which runs its dialog to the end before it returns.
  // Button 1 accepts dialog 148, button 2 cancels it.
  kit::headless::Set_Script("push 148 1\n");
  Auto_Detect_Peaks(10.0f, 60.0f, "2theta", failed, msg);
  ASSERT_FALSE(failed) << msg;
  Calculation_Lists& l = Calc_Lists();
  EXPECT_GE(l.npeaks, 6);
  // Entries count from 1, so the first pair compared is 1 and 2. Positions must rise strictly: two
  // peaks at one position would fail.
  for (int i = 2; i <= l.npeaks; ++i) EXPECT_LT(l.peak_list[i - 1][0], l.peak_list[i][0]);
  // Single peaks: both fit wavelengths are the first profile's, the ratio 1.
  EXPECT_FLOAT_EQ(Fit_Lambdas().fit_lambda1, 1.5406f);
  EXPECT_FLOAT_EQ(Fit_Lambdas().fit_lambda2, 1.5406f);
  EXPECT_FLOAT_EQ(Fit_Lambdas().fit_ka_ratio, 1.0f);
  // The satellite command leaves the fit wavelengths alone.
  Fit_Lambdas().fit_lambda1 = 9.0f;
  // The loader leaves these two curves empty; here they get one zero per measured point.
  Profile(1).ycalc.assign(Profile(1).y.size(), 0.0f);
  Profile(1).background.assign(Profile(1).y.size(), 0.0f);
  kit::headless::Set_Script("push 148 1\n");
  Auto_Detect_Satellites(10.0f, 60.0f, "2theta", failed, msg);
  ASSERT_FALSE(failed) << msg;
  EXPECT_FLOAT_EQ(Fit_Lambdas().fit_lambda1, 9.0f);
  kit::headless::Set_Script("field 149 1358 0.08\npush 149 1\n");
  Auto_Detect_Background(10.0f, 60.0f, failed, msg);
  ASSERT_FALSE(failed) << msg;
  EXPECT_GE(l.nbkg_points, 2);
  EXPECT_FLOAT_EQ(Search_Params().bkg_threshold, 0.08f);
  for (int i = 2; i <= l.nbkg_points; ++i) EXPECT_LT(l.bkg_points[i - 1][0], l.bkg_points[i][0]);
}

TEST_F(Detection, Cancel_Changes_Nothing_And_A_Failed_Search_Keeps_The_Lists_And_The_Choice) {
  Calc_Lists().npeaks = 1;
  // A made-up peak as a marker: a search that touched the list would change the count or the 20.0.
  Calc_Lists().peak_list[1] = {20.0f, 100.0f, 10.0f};
  bool failed = false;
  std::string msg;
  // Type and threshold are both altered before the cancel, so the values expected below are those
  // SetUp put there, not the typed ones.
  kit::headless::Set_Script("field 148 1022 1\nfield 148 1356 0.5\npush 148 2\n");
  Auto_Detect_Peaks(10.0f, 60.0f, "2theta", failed, msg);
  EXPECT_TRUE(failed);
  EXPECT_EQ(msg, "Cancelled");
  EXPECT_EQ(Search_Params().peak_type, 1);
  EXPECT_FLOAT_EQ(Search_Params().peak_threshold, 0.02f);
  EXPECT_EQ(Calc_Lists().npeaks, 1);
  // Mo doublets chosen, then a range of too few points: the search fails, the list stays,
  // and the type stays Mo for the next opening of the dialog.
  kit::headless::Set_Script("field 148 1022 1\npush 148 1\n");
  Auto_Detect_Peaks(10.0f, 10.05f, "2theta", failed, msg);
  EXPECT_TRUE(failed);
  EXPECT_EQ(msg, " The number of determined background points is too low, peak search impossible!");
  EXPECT_EQ(Search_Params().peak_type, 3);
  EXPECT_EQ(Calc_Lists().npeaks, 1);
  EXPECT_FLOAT_EQ(Calc_Lists().peak_list[1][0], 20.0f);
}

TEST_F(Detection, Doublets_Outside_2theta_Keep_Every_Peak_And_Say_Why) {
  bool failed = true;
  std::string msg;
  // Emptied before each run, so a message found later can come only from that run.
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("field 148 1021 1\npush 148 1\n");
  Auto_Detect_Peaks(10.0f, 60.0f, "d-space", failed, msg);
  ASSERT_FALSE(failed) << msg;
  EXPECT_TRUE(kit::headless::Transcript_Contains("K-alpha2 partners are removed only in 2theta: all peaks are kept"));
  // Copied now because the next search overwrites the count. That run only presses OK and relies
  // on the doublet choice kept from this one.
  const int kept = Calc_Lists().npeaks;
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("push 148 1\n");
  Auto_Detect_Peaks(10.0f, 60.0f, "2theta", failed, msg);
  ASSERT_FALSE(failed) << msg;
  EXPECT_FALSE(kit::headless::Transcript_Contains("K-alpha2 partners"));
  // Equality is allowed, since removing partners can lower the count but need not.
  EXPECT_LE(Calc_Lists().npeaks, kept);
}

TEST_F(Detection, The_Fit_Table_Starts_From_The_Detected_Peaks_And_The_Background_Ends) {
  Profile(1).scattering_variable = "2theta";
  Profile(1).scattering_variable.resize(20, ' ');
  Calculation_Lists& l = Calc_Lists();
  std::vector<std::string> errors, infos;
  auto err = [&](const std::string& m) { errors.push_back(m); };
  auto inf = [&](const std::string& m) { infos.push_back(m); };
  // No background points: the plotted range on the pattern becomes the two points.
  l.npeaks = 2;
  // Each entry holds position, height and background level. For the second peak the half height is
  // (5142 - 225) / 2 + 225 = 2683.5, and its left point lies half a width below 31.7.
  l.peak_list[1] = {22.3f, 1085.0f, 240.0f};
  l.peak_list[2] = {31.7f, 5142.0f, 225.0f};
  Auto_Detect_Fit_Peaks(20.0f, 50.0f, "2theta", err, inf);
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(l.nbkg_points, 2);
  EXPECT_FLOAT_EQ(l.bkg_points[1][0], 20.0f);
  EXPECT_FLOAT_EQ(l.bkg_points[2][0], 50.0f);
  const Fit_Tables& t = Fit_Table();
  EXPECT_FLOAT_EQ(t.fit_range_low[0], 20.0f);
  EXPECT_FLOAT_EQ(t.fit_range_low[1], l.bkg_points[1][1]);
  EXPECT_FLOAT_EQ(t.fit_range_high[2], -1.0f);
  ASSERT_EQ(t.nfit_peaks, 2);
  // The synthetic peaks were made 0.18 and 0.20 degrees wide.
  EXPECT_NEAR(t.fit_peaks[1][5], 0.18f, 0.04f);
  EXPECT_NEAR(t.fit_peaks[2][5], 0.20f, 0.04f);
  EXPECT_FLOAT_EQ(t.fit_peaks[2][3], 31.7f - t.fit_peaks[2][5] / 2);
  EXPECT_FLOAT_EQ(t.fit_peaks[2][4], (5142.0f - 225.0f) / 2 + 225.0f);
  EXPECT_FLOAT_EQ(t.fit_peaks[1][2], -1.0f);
  EXPECT_FLOAT_EQ(t.fit_peaks[1][7], -1.0f);
  // Background points at 12, 35 and 70: the range runs between the outer ones.
  l.nbkg_points = 3;
  l.bkg_points[1] = {12.0f, 270.0f};
  l.bkg_points[2] = {35.0f, 220.0f};
  l.bkg_points[3] = {70.0f, 200.0f};
  Auto_Detect_Fit_Peaks(20.0f, 50.0f, "2theta", err, inf);
  EXPECT_FLOAT_EQ(Fit_Table().fit_range_low[0], 12.0f);
  EXPECT_FLOAT_EQ(Fit_Table().fit_range_high[0], 70.0f);
  EXPECT_FLOAT_EQ(Fit_Table().fit_range_high[1], 200.0f);
  // No peaks yet: the detection runs first; its cancel stops silently.
  l.npeaks = 0;
  // The empty peak list makes the fit command open dialog 148, so the script answers that dialog.
  kit::headless::Set_Script("push 148 2\n");
  Auto_Detect_Fit_Peaks(20.0f, 50.0f, "2theta", err, inf);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(l.npeaks, 0);
  kit::headless::Set_Script("push 148 1\n");
  Auto_Detect_Fit_Peaks(10.0f, 60.0f, "2theta", err, inf);
  EXPECT_TRUE(errors.empty());
  EXPECT_GE(l.npeaks, 6);
  // One table row per detected peak, each with a width above zero.
  EXPECT_EQ(Fit_Table().nfit_peaks, l.npeaks);
  for (int i = 1; i <= Fit_Table().nfit_peaks; ++i) EXPECT_GT(Fit_Table().fit_peaks[i][5], 0.0f);
}

TEST(Sort_Positions, Companions_Move_With_Their_Keys) {
  // Element 0 is unused and the count 4 covers elements 1 to 4. The keys 30, 10, 20, 10 become 10,
  // 10, 20, 30, and the first companion 3, 1, 2, 9 becomes 1, 9, 2, 3.
  std::vector<float> keys = {0, 30, 10, 20, 10}, c1 = {0, 3, 1, 2, 9}, c2 = {0, -3, -1, -2, -9};
  Sort_Positions_Ascending(keys, c1, 4, &c2);
  EXPECT_EQ(keys, (std::vector<float>{0, 10, 10, 20, 30}));
  EXPECT_EQ(c1, (std::vector<float>{0, 1, 9, 2, 3}));   // equal keys keep their order
  EXPECT_EQ(c2, (std::vector<float>{0, -1, -9, -2, -3}));
  std::vector<float> one = {0, 5}, o1 = {0, 1};
  // The second companion may be left out, and a single element stays as it is.
  Sort_Positions_Ascending(one, o1, 1);
  EXPECT_EQ(one[1], 5.0f);
}

}  // namespace
