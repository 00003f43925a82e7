#include "refine/lsq/phase_contributions.h"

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

// The filter against a direct discrete Fourier transform of the zero-padded data.
TEST(Fourier_Filter, MatchesDirectTransform) {
  const int n = 40;
  const float w = 6.0f;
  const int N = 64;   // smallest power of two not below 40 + 12
  std::vector<float> data(200, 0.0f);
  for (int i = 0; i < n; ++i) data[static_cast<std::size_t>(i)] = std::sin(0.3f * i) + 0.05f * i * (i % 3);
  std::vector<float> orig(data.begin(), data.begin() + N);
  data[static_cast<std::size_t>(n) + 3] = 99.0f;   // beyond n: replaced by the padding
  ASSERT_TRUE(Fourier_Filter_Points(data, n, w, 0, 200));
  for (int j = 0; j < N; ++j) {
    std::complex<double> s = 0;
    for (int k = 0; k < N; ++k) {
      std::complex<double> a = 0;
      for (int i = 0; i < N; ++i) a += static_cast<double>(orig[static_cast<std::size_t>(i)]) * std::polar(1.0, -2 * M_PI * k * i / N);
      const int h = std::min(k, N - k);
      const double f = std::max(0.0, 1.0 - std::pow(h * w / N, 2));
      s += f * a * std::polar(1.0, 2 * M_PI * k * j / N);
    }
    EXPECT_NEAR(data[static_cast<std::size_t>(j)], s.real() / N, 1e-4) << j;
  }
  // Window 0 keeps the data.
  std::vector<float> same(orig);
  same.resize(128, 0.0f);
  ASSERT_TRUE(Fourier_Filter_Points(same, n, 0.0f, 0, 128));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(same[static_cast<std::size_t>(i)], orig[static_cast<std::size_t>(i)], 1e-5);
}

TEST(Fourier_Filter, TooSmallCapacityStops) {
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  std::vector<float> data(100, 1.0f);
  EXPECT_THROW(Fourier_Filter_Points(data, 40, 20.0f, 0, 100), Stopped);   // needs 128
  osys::Set_Stop_Hook(nullptr);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0], "=> Too many points for Fourier filtering!");
}

// A residual of 5 everywhere; with window 0 the filter keeps it, so the background gains
// 10 wherever the residual was not blanked.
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
      EXPECT_NEAR(p.BK[static_cast<std::size_t>(i - 1)], blank ? 100.0f : 110.0f, 1e-3f) << cs.what << " point " << i;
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
