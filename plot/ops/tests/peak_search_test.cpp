// The background and peak search on synthetic patterns of our own (pseudo-Voigt peaks on a
// quadratic background with Poisson noise of a fixed seed), with positions found
// independently by a reference peak finder, and on small made-up cases of its rules.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "plot/ops/peak_search.h"

namespace {

using namespace grafel;

Diffraction_Pattern_Type Pattern(const std::vector<float>& x, const std::vector<float>& y) {
  Diffraction_Pattern_Type p;
  p.npts = static_cast<int>(x.size());
  p.x = x;
  p.y = y;
  p.file_name = "ours.xy";
  p.format_label = "XYSIGMA";
  return p;
}

Diffraction_Pattern_Type Synthetic() {
  std::ifstream in(std::string(RVS_TEST_DATA) + "/synthetic_peaks.xy");
  std::string line;
  std::getline(in, line);
  std::vector<float> x, y;
  float a = 0, b = 0;
  while (in >> a >> b) {
    x.push_back(a);
    y.push_back(b);
  }
  return Pattern(x, y);
}

std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Search : ::testing::Test {
  std::string dir = ::testing::TempDir();
  void SetUp() override { Search_Params() = Search_Parameters{}; }
};

TEST_F(Search, Finds_The_Peaks_A_Reference_Finder_Finds) {
  const Diffraction_Pattern_Type p = Synthetic();
  ASSERT_EQ(p.npts, 2501);
  Detection_Result r;
  Search_Peaks_And_Background(p, 10.0f, 60.0f, " ", r, "2theta", dir);
  ASSERT_FALSE(peaks_error) << peaks_error_mess;
  // scipy.signal.find_peaks on the net counts (height and prominence 5 % of the highest).
  const float reference[] = {15.0f, 22.3f, 31.7f, 40.22f, 47.5f, 54.98f};
  float highest = 0;
  for (int i = 0; i < r.count; ++i) highest = std::max(highest, r.intensities[i] - r.backgrounds[i]);
  for (float ref : reference) {
    bool found = false;
    for (int i = 0; i < r.count; ++i) found = found || std::fabs(r.positions[i] - ref) <= 0.02f;
    EXPECT_TRUE(found) << ref;
  }
  for (int i = 0; i < r.count; ++i) {
    if (r.intensities[i] - r.backgrounds[i] < 0.05f * highest) continue;
    bool known = false;
    for (float ref : reference) known = known || std::fabs(r.positions[i] - ref) <= 0.02f;
    EXPECT_TRUE(known) << "extra peak at " << r.positions[i];
  }
  for (int i = 1; i < r.count; ++i) EXPECT_LT(r.positions[i - 1], r.positions[i]);
  const std::string aps = Read(dir + "peak.aps");
  const std::string head = "! Data file: ours.xy\n! Format:    XYSIGMA\n! peak_position   peak_intensity   background\n";
  EXPECT_EQ(aps.substr(0, head.size()), head);
  std::istringstream lines(aps);
  std::string l;
  int data = 0;
  for (int k = 0; std::getline(lines, l); ++k)
    if (k >= 3) {
      EXPECT_EQ(l.size(), 45u);
      ++data;
    }
  EXPECT_EQ(data, r.count);

  // Background points: inside the range, ascending, never the end points, near the
  // quadratic background under the noise.
  Detection_Result b;
  Search_Peaks_And_Background(p, 10.0f, 60.0f, "background", b, "2theta", dir);
  ASSERT_FALSE(peaks_error) << peaks_error_mess;
  ASSERT_GE(b.count, 2);
  EXPECT_TRUE(b.backgrounds.empty());
  for (int i = 0; i < b.count; ++i) {
    const float x = b.positions[i];
    EXPECT_GT(x, 10.0f);
    EXPECT_LT(x, 60.0f);
    if (i > 0) EXPECT_LT(b.positions[i - 1], x);
    EXPECT_NEAR(b.intensities[i], 300 - 3 * x + 0.02f * x * x, 60.0f) << x;
  }
  const std::string bhead = "! Data file: ours.xy\n! Format:    XYSIGMA\n! position      background_value\n";
  EXPECT_EQ(Read(dir + "background.xy").substr(0, bhead.size()), bhead);
}

// The two result files of the search on our synthetic pattern, whole, against committed
// ones (a changed value of any peak or background point shows here).
TEST_F(Search, The_Result_Files_Match_The_Committed_Ones) {
  const Diffraction_Pattern_Type p = Synthetic();
  for (const char* mode : {" ", "background"}) {
    Detection_Result r;
    Search_Peaks_And_Background(p, 10.0f, 60.0f, mode, r, "2theta", dir);
    ASSERT_FALSE(peaks_error) << peaks_error_mess;
  }
  for (const char* name : {"peak.aps", "background.xy"}) {
    const std::string golden = std::string(RVS_TEST_DATA) + "/synthetic_" + name;
    const std::string got = Read(dir + name);
    if (got != Read(golden)) {
      std::ofstream(golden + ".new", std::ios::binary) << got;
      ADD_FAILURE() << name << " differs from " << golden << " (see " << golden << ".new)";
    }
  }
}

TEST_F(Search, Too_Few_Points_Fail_In_Every_Mode_And_A_New_Search_Starts_Clean) {
  const Diffraction_Pattern_Type few = Pattern({1, 2, 3}, {5, 1, 5});
  for (const char* mode : {"background", " ", "satellites"}) {
    Diffraction_Pattern_Type q = few;
    q.ycalc = {0, 0, 0};
    q.background = {0, 0, 0};
    Detection_Result r;
    Search_Peaks_And_Background(q, 0.0f, 10.0f, mode, r, "2theta", dir);
    EXPECT_TRUE(peaks_error) << mode;
    EXPECT_EQ(peaks_error_mess, " The number of determined background points is too low, peak search impossible!");
    EXPECT_EQ(r.count, 0);
  }
  Detection_Result r;
  Search_Peaks_And_Background(Synthetic(), 10.0f, 60.0f, " ", r, "2theta", dir);
  EXPECT_FALSE(peaks_error);
  EXPECT_TRUE(peaks_error_mess.empty());
  // A satellite search on a profile without a calculated pattern is refused, not read.
  Search_Peaks_And_Background(Synthetic(), 10.0f, 60.0f, "satellites", r, "2theta", dir);
  EXPECT_TRUE(peaks_error);
}

// Two peaks at 30.000 and 30.077 degrees (sine ratio about 1.0025) whose net heights are in
// the ratio 0.5: with Cu doublets only the first stays, with single peaks both; outside
// 2theta the positions are no angles, so both stay and the search says why.
TEST_F(Search, K_Alpha2_Partners_Go_Only_In_2theta) {
  std::vector<float> x, y;
  for (int i = 0; i <= 1000; ++i) {
    const float t = 28.0f + 0.004f * i;
    auto g = [&](float c, float h) { return h * std::exp(-4 * std::log(2.0f) * (t - c) * (t - c) / (0.02f * 0.02f)); };
    x.push_back(t);
    y.push_back(100.0f + g(30.0f, 1000.0f) + g(30.077f, 500.0f));
  }
  const Diffraction_Pattern_Type p = Pattern(x, y);
  struct Case { int type; const char* xspace; int count; bool note; };
  const Case cases[] = {{1, "2theta", 2, false}, {2, "2theta", 1, false}, {2, "d-space", 2, true}};
  for (const Case& c : cases) {
    Search_Params().peak_type = c.type;
    Detection_Result r;
    Search_Peaks_And_Background(p, 28.0f, 32.0f, " ", r, c.xspace, dir);
    ASSERT_FALSE(peaks_error) << peaks_error_mess;
    ASSERT_EQ(r.count, c.count) << c.type << " " << c.xspace;
    EXPECT_NEAR(r.positions[0], 30.0f, 0.004f);
    EXPECT_EQ(!peaks_note.empty(), c.note);
  }
}

TEST_F(Search, Satellites_Search_The_Residual_Put_Back_On_Its_Background) {
  Diffraction_Pattern_Type p = Synthetic();
  // The refinement explains everything but the peak at 40.2; where the residual would be
  // negative it counts as 0.
  p.ycalc = p.y;
  p.background.assign(p.y.size(), 0.0f);
  for (std::size_t i = 0; i < p.y.size(); ++i) {
    const float x = p.x[i];
    p.background[i] = 300 - 3 * x + 0.02f * x * x;
    if (std::fabs(x - 40.2f) < 1.0f) p.ycalc[i] = p.background[i];
    else p.ycalc[i] = p.y[i] + 5.0f;   // over-calculated: residual below the background
  }
  Detection_Result r;
  Search_Peaks_And_Background(p, 10.0f, 60.0f, "satellites", r, "2theta", dir);
  ASSERT_FALSE(peaks_error) << peaks_error_mess;
  bool found = false;
  for (int i = 0; i < r.count; ++i) found = found || std::fabs(r.positions[i] - 40.22f) <= 0.04f;
  EXPECT_TRUE(found);
}

}  // namespace
