#include "refine/profile/contributing_reflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {
namespace {

std::vector<float> Grid(float x0, float step, int n) {
  std::vector<float> x;
  for (int i = 0; i < n; ++i) x.push_back(x0 + step * static_cast<float>(i));
  return x;
}

TEST(BackgroundAtPoint, StoredAndTransformedFileBackground) {
  const auto x = Grid(10.0f, 0.02f, 6);
  const std::vector<float> bk = {1, 2, 4, 8, 16, 32};
  Point_Background p;
  EXPECT_EQ(Get_Background_At_Point(p, x, bk, 3), 4.0f);
  p.Transformed = true;
  p.Thmin = 10.0f;
  p.Step = 0.02f;
  EXPECT_EQ(Get_Background_At_Point(p, x, bk, 3), 4.0f);  // a = 1, b = c = d = 0
  p.d = 0.02f;  // one step: the next point's value, the last interval extrapolated at the end
  EXPECT_NEAR(Get_Background_At_Point(p, x, bk, 3), 8.0f, 1e-4f);
  EXPECT_NEAR(Get_Background_At_Point(p, x, bk, 6), 48.0f, 1e-3f);
  p.a = 2.0f;
  p.b = 1.0f;
  EXPECT_NEAR(Get_Background_At_Point(p, x, bk, 1), 5.0f, 1e-4f);
  // Tabulated abscissae: the first point ignores c and d.
  p.Constant_Step = false;
  EXPECT_FLOAT_EQ(Get_Background_At_Point(p, x, bk, 1), 3.0f);
  // A shift far beyond the table stays inside it (no overflow of the index).
  p.Constant_Step = true;
  p.d = 1.0e30f;
  EXPECT_TRUE(std::isfinite(Get_Background_At_Point(p, x, bk, 2)));
}

TEST(ContributingReflections, WindowsExcludedRegionsAndTheFirstPointRule) {
  Window_Pattern p;
  p.Wdt = 1.0f;
  p.Thmin = 10.0f;
  p.Step = 0.02f;
  const auto x = Grid(10.0f, 0.02f, 101);   // 10 .. 12
  const std::vector<Window_Phase> ph(1);
  std::vector<Window_Reflection> r = {
      {9.0f, 0.1f},     // wholly below the first point: nowhere
      {10.5f, 0.1f},    // points 21..31 (10.4 .. 10.6)
      {10.55f, 0.1f},   // 24..34
      {11.5f, 0.05f},   // 73..78
      {13.0f, 0.1f},    // wholly above the last point: nowhere
  };
  r[0].Phase = r[1].Phase = r[2].Phase = r[3].Phase = r[4].Phase = 1;
  p.Excluded = {{11.7f, 11.8f}, {9.0f, 9.5f}};
  const Contribution_Table t = Order_Contributing_Reflections(p, ph, r, x);
  ASSERT_EQ(t.Status, 0);
  EXPECT_FALSE(t.Has(19));
  // The first point reached sums from the first reflection on (a window that reaches no
  // point adds no work there).
  EXPECT_EQ(t.First[20], 0);
  EXPECT_EQ(t.Last[20], 1);
  EXPECT_EQ(t.First[22], 1);
  EXPECT_EQ(t.Last[22], 2);
  EXPECT_EQ(t.First[31], 2);
  EXPECT_FALSE(t.Has(34));
  EXPECT_EQ(t.First[72], 3);
  EXPECT_EQ(t.Last[77], 3);
  EXPECT_FALSE(t.Has(100));
  for (int k = 85; k <= 90; ++k) EXPECT_TRUE(t.Excluded[static_cast<std::size_t>(k)]) << k;
  EXPECT_FALSE(t.Excluded[84]);
  EXPECT_FALSE(t.Excluded[0]);   // a region below Thmin is ignored
}

// Many overlapped windows in no order of position, some reaching past either end of the
// points: each point's first and last reflection are those of the windows that reach it,
// as a look at every window for every point finds them.
TEST(ContributingReflections, FirstAndLastOfManyOverlappedWindowsInAnyOrder) {
  Window_Pattern p;
  p.Wdt = 1.0f;
  p.Thmin = 10.0f;
  p.Step = 0.02f;
  p.MaxOVERL = 100000;
  const int npts = 400;
  const auto x = Grid(10.0f, 0.02f, npts);
  const std::vector<Window_Phase> ph(1);
  std::vector<Window_Reflection> r;
  unsigned seed = 777u;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) & 0xffff) / 65536.0f;
  };
  for (int j = 0; j < 300; ++j) {
    Window_Reflection w{9.5f + 9.0f * rnd(), 0.01f + (j % 7 == 0 ? 2.0f : 0.3f) * rnd()};
    w.Phase = 1;
    r.push_back(w);
  }
  const Contribution_Table t = Order_Contributing_Reflections(p, ph, r, x);
  ASSERT_EQ(t.Status, 0);
  // The points of a window as the constant step places its ends.
  auto point = [&](float v) {
    const double q = (static_cast<double>(v) - p.Thmin) / p.Step + 1.5;
    return q > 0.0 ? static_cast<int>(std::min(q, npts + 1.0)) : 0;
  };
  std::vector<int> first(npts, -1), last(npts, -1);
  for (int j = 0; j < static_cast<int>(r.size()); ++j) {
    const float L = p.Wdt * r[static_cast<std::size_t>(j)].H;
    const int a = std::max(point(r[static_cast<std::size_t>(j)].T - L), 1);
    const int b = std::min(point(r[static_cast<std::size_t>(j)].T + L), npts);
    for (int k = a; k <= b; ++k) {
      if (first[static_cast<std::size_t>(k - 1)] < 0) first[static_cast<std::size_t>(k - 1)] = j;
      last[static_cast<std::size_t>(k - 1)] = j;
    }
  }
  // The first point whose first reflection is not the first sums from the first one on.
  for (int& f : first)
    if (f > 0) {
      f = 0;
      break;
    }
  int reached = 0;
  for (int k = 0; k < npts; ++k) {
    EXPECT_EQ(t.First[static_cast<std::size_t>(k)], first[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(t.Last[static_cast<std::size_t>(k)], last[static_cast<std::size_t>(k)]) << k;
    reached += first[static_cast<std::size_t>(k)] >= 0;
  }
  EXPECT_GT(reached, npts / 2);
}

TEST(ContributingReflections, NearestPointOfAConstantStep) {
  Window_Pattern p;
  p.Wdt = 1.0f;
  p.Thmin = 10.0f;
  p.Step = 0.02f;
  const auto x = Grid(10.0f, 0.02f, 50);
  const std::vector<Window_Phase> ph(1);
  // Window [10.009, ...] starts at point 1, [10.011, ...] at point 2.
  const std::vector<Window_Reflection> a = {{10.109f, 0.1f}}, b = {{10.111f, 0.1f}};
  EXPECT_EQ(Order_Contributing_Reflections(p, ph, a, x).First[0], 0);
  const Contribution_Table tb = Order_Contributing_Reflections(p, ph, b, x);
  EXPECT_FALSE(tb.Has(0));
  EXPECT_TRUE(tb.Has(1));
}

TEST(ContributingReflections, OverlapCountsOnlyWindowsReachingThePoint) {
  Window_Pattern p;
  p.Wdt = 1.0f;
  p.Thmin = 10.0f;
  p.Step = 0.02f;
  p.MaxOVERL = 3;
  const auto x = Grid(10.0f, 0.02f, 50);   // 10 .. 10.98
  const std::vector<Window_Phase> ph(1);
  std::vector<Window_Reflection> r;
  for (int i = 0; i < 10; ++i) r.push_back({5.0f + 0.1f * static_cast<float>(i), 0.05f});   // below
  r.push_back({10.5f, 0.05f});
  r.push_back({10.52f, 0.05f});
  r.push_back({10.54f, 0.05f});
  for (int i = 0; i < 10; ++i) r.push_back({20.0f + static_cast<float>(i), 0.05f});        // above
  EXPECT_EQ(Order_Contributing_Reflections(p, ph, r, x).Status, 0);   // exactly MaxOVERL
  r.push_back({10.53f, 0.05f});
  const Contribution_Table t = Order_Contributing_Reflections(p, ph, r, x);
  EXPECT_EQ(t.Status, 1);
  EXPECT_EQ(t.Overlap_Count, 4);
  // Nothing reaches any point.
  const std::vector<Window_Reflection> none = {{50.0f, 0.1f}};
  EXPECT_EQ(Order_Contributing_Reflections(p, ph, none, x).Status, 2);
}

// Windows far outside the points (an unreachable reflection is placed at -1e30) reach no
// point and never overflow the conversion to a point number, even with a tiny step.
TEST(ContributingReflections, FarWindowsReachNothingAndDoNotOverflow) {
  Window_Pattern p;
  p.Wdt = 2.0f;
  p.Thmin = 10.0f;
  p.Step = 1.0e-6f;
  p.MaxOVERL = 1;
  const auto x = Grid(10.0f, 1.0e-6f, 40);
  const std::vector<Window_Phase> ph(1);
  const std::vector<Window_Reflection> r = {{-1.0e30f, 1.0f}, {10.00002f, 1.0e-6f}, {1.0e30f, 1.0f},
                                            {3.0e38f, 1.0e30f}};
  const Contribution_Table t = Order_Contributing_Reflections(p, ph, r, x);
  EXPECT_EQ(t.Status, 0);
  for (int i = 0; i < 40; ++i)
    if (t.Has(i)) {
      EXPECT_EQ(t.Last[static_cast<std::size_t>(i)], 1) << i;
    }
}

// Time-of-flight windows widen by ln 4 / alpha below the peak and ln 4 / beta above it
// (back-to-back exponentials), and follow the full time of flight.
TEST(ContributingReflections, TimeOfFlightWindowsFollowTheExponentials) {
  Window_Pattern p;
  p.Uni = 1;
  p.Wdt = 1.0f;
  p.Thmin = 1000.0f;
  p.Step = 1.0f;
  p.Zero = 4.0f;
  p.Tof_Zero = 1.0f;
  p.Dtt2 = -2.0f;
  const auto x = Grid(1000.0f, 1.0f, 200);
  std::vector<Window_Phase> ph(1);
  ph[0].Npr = 9;
  // T = 1100 + 4 + 1 - 2 * 1.5^2 = 1100.5; window [T - (10 + ln4/0.1), T + (10 + ln4/0.02)].
  const std::vector<Window_Reflection> r = {{1100.0f, 10.0f, 10.0f, 1, 1.5f, 0.1f, 0.02f}};
  Contribution_Table t = Order_Contributing_Reflections(p, ph, r, x);
  auto reached = [&t](float xv) { return t.Has(static_cast<int>(xv - 1000.0f)); };
  EXPECT_TRUE(reached(1077.0f));
  EXPECT_FALSE(reached(1075.0f));
  EXPECT_TRUE(reached(1179.0f));
  EXPECT_FALSE(reached(1181.0f));
  // The pseudo-Voigt shape has no exponential tails.
  ph[0].Npr = 7;
  t = Order_Contributing_Reflections(p, ph, r, x);
  EXPECT_TRUE(reached(1091.0f));
  EXPECT_FALSE(reached(1089.0f));
  EXPECT_FALSE(reached(1112.0f));
}

TEST(ContributingReflections, StableOrderByPosition) {
  const std::vector<Window_Reflection> r = {{30.0f}, {20.0f}, {30.0f}, {10.0f}, {20.0f}};
  EXPECT_EQ(Order_By_Position(r), (std::vector<int>{3, 1, 4, 0, 2}));
}

// An excessive overlap in a cycle's calculation names the cycle on the screen and in the
// listing, then stops; without a cycle (before the cycles) the lines are the plain ones.
TEST(ContributingReflections, ExcessiveOverlapNamesItsCycle) {
  struct Stopped {};
  Capture_Sink sink;
  Message_Sink* before = Set_Message_Sink(&sink);
  osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  const std::string listing = (std::filesystem::path(::testing::TempDir()) / "overlap_cycle.out").string();
  Contribution_Table t;
  t.Status = 1;
  t.Overlap_Point = 12;
  t.Overlap_Count = 400;
  for (const int cycle : {3, 0}) {
    sink.lines.clear();
    ASSERT_EQ(units::Open(77, listing), 0);
    EXPECT_THROW(Report_Contribution_Failure(t, 1, 8.0f, 300, 77, cycle), Stopped);
    units::Close(77);
    std::ifstream in(listing);
    std::stringstream text;
    text << in.rdbuf();
    const bool named = cycle > 0;
    const std::string shown = named ? "Excessive peak overlap in cycle 3! (see *.OUT)" : "Excessive peak overlap! (see *.OUT)";
    EXPECT_EQ(std::count_if(sink.lines.begin(), sink.lines.end(),
                            [&](const std::string& l) { return l.find(shown) != std::string::npos; }),
              1);
    EXPECT_NE(text.str().find(named ? " => Excessive peak overlap for pattern   1 in cycle   3\n"
                                    : " => Excessive peak overlap for pattern   1\n"),
              std::string::npos)
        << text.str();
  }
  osys::Set_Stop_Hook(nullptr);
  Set_Message_Sink(before);
}

}  // namespace
}  // namespace rivano
