#include "refine/lsq/phase_contributions.h"
#include "refine/lsq/fourier_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/stop.h"
#include "refine/base/message_sink.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

struct Stopped {};

float Gauss(float d, float H) { return 0.93943727f / H * std::exp(-2.7725887f * d * d / (H * H)); }

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The filter of the background cycles, called as the background filter calls it (twice the
// points as the count): against a direct evaluation of its formula with numpy.fft (20 values,
// window 6: M = 64, the first 32 values transformed, results at half scale).
TEST(Fourier_Filter, MatchesTheFormulaOfTheFilter) {
  std::vector<float> data(200, 0.0f);
  for (int i = 0; i < 20; ++i) data[static_cast<std::size_t>(i)] = std::sin(0.3f * i) + 0.05f * i * (i % 3);
  data[40 + 3] = 99.0f;   // beyond the count: replaced by the padding
  ASSERT_TRUE(Fourier_Filter_Points(data, 40, 6.0f, 200));
  const float expect[32] = {0.053420f, 0.182298f, 0.314093f, 0.454075f, 0.570218f,  0.608229f,  0.617073f,  0.611170f,
                            0.530149f, 0.420316f, 0.331848f, 0.202550f, 0.064155f,  -0.000609f, -0.062653f, -0.131979f,
                            -0.082830f, 0.017054f, 0.013007f, -0.011820f, 0.026371f, 0.028450f, -0.010716f, -0.005145f,
                            0.008613f, -0.004205f, -0.001118f, 0.003937f, -0.004369f, 0.003084f, 0.000607f, -0.009536f};
  for (int j = 0; j < 32; ++j) EXPECT_NEAR(data[static_cast<std::size_t>(j)], expect[j], 2e-5) << j;
  // Window 0: every weight 1, the values come back halved.
  std::vector<float> same(128, 0.0f);
  for (int i = 0; i < 20; ++i) same[static_cast<std::size_t>(i)] = 1.0f + 0.1f * static_cast<float>(i);
  ASSERT_TRUE(Fourier_Filter_Points(same, 40, 0.0f, 128));
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(same[static_cast<std::size_t>(i)], 0.5f * (1.0f + 0.1f * static_cast<float>(i)), 1e-5);
}

TEST(Fourier_Filter, TooSmallCapacityStops) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  std::vector<float> data(100, 1.0f);
  EXPECT_THROW(Fourier_Filter_Points(data, 40, 20.0f, 100), Stopped);   // needs 128
  osys::Set_Stop_Hook(nullptr);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0], "=> Too many points for Fourier filtering!");
}

// A residual of 5 everywhere; with window 0 the filter gives it back at half scale and the
// background takes it twice: the background gains the residual, 5, wherever it was not
// blanked (the full-scale filter of before doubled the residual).
struct Background_Case {
  const char* what;
  bool equal;
  std::vector<std::pair<float, float>> regions;
  std::vector<int> blanked;   // 1-based points left unchanged
};

TEST(Fourier_Filter, BackgroundBlanksTheExcludedRegions) {
  const Background_Case cases[] = {
      // The nearest points on an equal step; the points below each bound when searched.
      {"inside", true, {{10.23f, 10.57f}}, {3, 4, 5, 6, 7}},
      {"uneven inside", false, {{10.23f, 10.57f}}, {3, 4, 5, 6}},
      // A region reaching the last point ends the blanking: the next one is not blanked.
      {"stops at the end", true, {{10.87f, 12.0f}, {10.03f, 10.17f}}, {10, 11, 12, 13}},
      // A region not above the first abscissa is ignored.
      {"below", true, {{9.0f, 9.95f}}, {}},
      // Wholly beyond the last point: the search gives the last index on an uneven step.
      {"beyond, uneven", false, {{11.5f, 12.0f}}, {13}},
      {"beyond, equal", true, {{11.5f, 12.0f}}, {}},
  };
  for (const Background_Case& cs : cases) {
    Rf_Pattern p;
    for (int i = 0; i < 13; ++i) p.TXV.push_back(10.0f + 0.1f * i);
    p.Constant_Step = cs.equal;
    p.X0 = 10.0f;
    p.Step = 0.1f;
    p.BK.assign(13, 100.0f);
    p.YC.assign(13, 30.0f);
    p.Y.assign(13, 135.0f);
    p.Excluded = cs.regions;
    ASSERT_TRUE(Fourier_Filter_Background(p, 0.0f, 4 * 13)) << cs.what;
    for (int i = 1; i <= 13; ++i) {
      const bool blank = std::find(cs.blanked.begin(), cs.blanked.end(), i) != cs.blanked.end();
      EXPECT_NEAR(p.BK[static_cast<std::size_t>(i - 1)], blank ? 100.0f : 105.0f, 1e-3f) << cs.what << " point " << i;
    }
  }
  // With a wide window the blanked points still move with their neighbourhood.
  Rf_Pattern p;
  for (int i = 0; i < 13; ++i) p.TXV.push_back(10.0f + 0.1f * i);
  p.X0 = 10.0f;
  p.Step = 0.1f;
  p.BK.assign(13, 100.0f);
  p.YC.assign(13, 30.0f);
  p.Y.assign(13, 135.0f);
  p.Excluded = {{10.23f, 10.57f}};
  ASSERT_TRUE(Fourier_Filter_Background(p, 8.0f, 4 * (8 + 13)));
  EXPECT_GT(p.BK[6], 100.5f);
}

// Two phases, Gaussian peaks, scale 2, background 40.
struct Contribution_Fixture {
  Rf_Pattern p;
  Capture_Sink sink;
  // one file per test: the tests of this program may run at the same time in one folder
  std::string file = std::string("contrib_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sub";
  Contribution_Fixture() {
    Reset_Peak_Shapes();
    p.Number = 1;
    p.Wdt = 6.0f;
    p.X0 = 20.0f;
    p.Step = 0.05f;
    for (int i = 0; i < 25; ++i) p.TXV.push_back(20.0f + 0.05f * i);
    p.BK.assign(25, 40.0f);
    p.MaxREFLX = 10;
    p.KR.assign(25, 1 + 10 * 2);
    p.KR[0] = 0;         // no reflection
    p.KR[24] = 10;       // excluded
    p.Phases.resize(2);
    for (auto& ph : p.Phases) {
      ph.In_Pattern = true;
      ph.Scale = 2.0f;
    }
    Rf_Reflection a, b;
    a.IREFS = Encode_Irefs(1, 0, 1, 0, 0);
    a.REFS = {0.2f, 20.6f, 3.0f, 0, 0, 0};
    a.FF = 50.0f;
    a.Magnetic_Part = 5.0f;
    b.IREFS = Encode_Irefs(2, 0, 1, 1, 0);
    b.REFS = {0.2f, 20.5f, 3.0f, 0, 0, 0};
    b.FF = 1000.0f;
    p.Refl = {a, b};
  }
  bool Write(int Ipr, bool magnetic = false) {
    Set_Message_Sink(&sink);
    const bool ok = Write_Phase_Contributions(p, 1, magnetic, file, Ipr, "Phase one of the contribution test that is long");
    Set_Message_Sink(nullptr);
    return ok;
  }
  ~Contribution_Fixture() { std::remove(file.c_str()); }
};

TEST(Phase_Contributions, EqualStepFile) {
  Contribution_Fixture f;
  ASSERT_TRUE(f.Write(2));
  std::istringstream in(Read(f.file));
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "   20.0000  0.050000   21.2000   ! Phase No:   1 Phase one of the contribution ");
  std::vector<int> v;
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_LE(line.size(), 80u);
    for (std::size_t c = 0; c + 8 <= line.size(); c += 8) v.push_back(std::stoi(line.substr(c, 8)));
  }
  EXPECT_EQ(lines, 3);
  ASSERT_EQ(v.size(), 25u);
  EXPECT_EQ(v[0], 0);    // no reflection
  EXPECT_EQ(v[24], 0);   // excluded
  for (int i = 1; i < 24; ++i) {
    const float x = 20.0f + 0.05f * i;
    EXPECT_EQ(v[static_cast<std::size_t>(i)], static_cast<int>(std::lround(2.0f * 3.0f * 50.0f * Gauss(x - 20.6f, 0.2f)))) << i;
  }
  EXPECT_NE(f.sink.lines.back().find(" Contribution to Yi for phase:   1"), std::string::npos);
  // With the background, and with the magnetic part as the intensity.
  ASSERT_TRUE(f.Write(3, true));
  std::istringstream in2(Read(f.file));
  std::getline(in2, header);
  std::getline(in2, line);
  EXPECT_EQ(std::stoi(line.substr(0, 8)), 40);
  EXPECT_EQ(std::stoi(line.substr(8 * 8, 8)), static_cast<int>(std::lround(40.0f + 2.0f * 3.0f * 5.0f * Gauss(0.4f - 0.6f, 0.2f))));
}

TEST(Phase_Contributions, UnevenStepFiles) {
  Contribution_Fixture f;
  f.p.Constant_Step = false;
  f.p.Zero = 0.01f;
  f.p.SySin = 0.2f;
  f.p.SyCos = -0.1f;
  ASSERT_TRUE(f.Write(2));
  std::istringstream in(Read(f.file));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "! Phase No:   1 Phase one of the contribution ");
  std::getline(in, line);
  const float x = 20.0f;
  const float corr = 0.01f + 0.2f * std::sin(x / 2 / 57.29578f) - 0.1f * std::cos(x / 2 / 57.29578f);
  char expect[64];
  std::snprintf(expect, sizeof expect, "%14.6f%14.4f", x - corr, 0.0f);
  EXPECT_EQ(line, expect);
  // Time of flight on an uneven step: records of x - Zero; the peak sits at its stored
  // position plus the zero.
  f.p.Uni = 1;
  f.p.Zero = 0.1f;
  ASSERT_TRUE(f.Write(2));
  {
    std::istringstream t(Read(f.file));
    std::getline(t, line);
    for (int i = 0; i <= 12; ++i) std::getline(t, line);   // point 13, x = 20.6
    ASSERT_EQ(line.size(), 28u);
    EXPECT_EQ(line.substr(0, 14), "     20.500000");
    EXPECT_NEAR(std::stof(line.substr(14)), 2.0f * 3.0f * 50.0f * Gauss(-0.1f, 0.2f), 0.01f);
  }
  // Energy-dispersive on an uneven step: the header alone.
  f.p.Uni = 2;
  ASSERT_TRUE(f.Write(2));
  std::istringstream in2(Read(f.file));
  int lines = 0;
  while (std::getline(in2, line)) ++lines;
  EXPECT_EQ(lines, 1);
}

TEST(Phase_Contributions, FileThatCannotBeOpenedStops) {
  Contribution_Fixture f;
  f.file = "no_such_directory_xyz/run1.sub";
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  Set_Message_Sink(&f.sink);
  EXPECT_THROW(Write_Phase_Contributions(f.p, 1, false, f.file, 2, "x"), Stopped);
  Set_Message_Sink(nullptr);
  osys::Set_Stop_Hook(nullptr);
  ASSERT_EQ(f.sink.boxes.size(), 1u);
  EXPECT_EQ(f.sink.boxes[0].rfind(" => Error opening file: no_such_directory_xyz/run1.sub Unit: 23", 0), 0u) << f.sink.boxes[0];
  EXPECT_EQ(Phase_Contribution_File_Name("run", 3, 2, true), "run3_2.sub");
  EXPECT_EQ(Phase_Contribution_File_Name("run", 12, 2, false), "run12.sub");
}

}  // namespace
}  // namespace rivano
