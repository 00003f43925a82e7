// The sum by which a step is judged, on the windows of the step's base. A converged model of
// short windows (3 widths: the peaks' tails are cut where they still hold about a percent of
// the peak) is stepped 30 times from its base in small steps of a position and of a width
// parameter, each step a pass with the reflections ordered again. The counts of every pass
// jump where a point crosses a window's edge; those on the base windows move smoothly: their
// second differences along the steps stay at the level of the rounding of single precision,
// and so do those of the sum the step is judged by.
#include "refine/lsq/base_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

constexpr double kA = 1.0 / (9.1 * 9.1);   // the cubic metric term of a cell of 9.1 A

struct Stepped_Case {
  const char* name;
  int uni;      // 0 constant wavelength, 1 time of flight, 2 energy dispersive
  int npr;
  // The steps of the position (the zero) and of the width parameter.
  double position_step, width_step;
};

void PrintTo(const Stepped_Case& c, std::ostream* os) { *os << c.name; }

// The reflections of the cubic cell to d = 0.75 A, one for every h^2 + k^2 + l^2 (its
// multiplicity the number of indices that give it).
template <class R>
std::vector<R> Cubic_Reflections() {
  std::vector<int> mult(400, 0);
  for (int h = -19; h <= 19; ++h)
    for (int k = -19; k <= 19; ++k)
      for (int l = -19; l <= 19; ++l) {
        const int n = h * h + k * k + l * l;
        if (n > 0 && n < 400) ++mult[static_cast<std::size_t>(n)];
      }
  std::vector<R> out;
  for (int n = 1; n < 400; ++n) {
    if (mult[static_cast<std::size_t>(n)] == 0 || 1.0 / std::sqrt(n * kA) < 0.75) continue;
    R r;
    for (r.h = 0; r.h * r.h <= n; ++r.h)
      for (r.k = 0; r.k <= r.h; ++r.k)
        for (r.l = 0; r.l <= r.k; ++r.l)
          if (r.h * r.h + r.k * r.k + r.l * r.l == n) goto found;
    continue;
  found:
    r.Entry = static_cast<int>(out.size()) + 1;
    r.Multiplicity = static_cast<float>(mult[static_cast<std::size_t>(n)]);
    out.push_back(r);
  }
  return out;
}

// The pattern of a case at position offset dz and width offset dw from the base.
void Fill(Cycle_Pattern& p, const Stepped_Case& c, double dz, double dw) {
  const auto v = [](double x) { return Refined_Term{static_cast<float>(x), 0, 1.0f}; };
  p.Uni = c.uni;
  p.Intensity = [](int, const Cw_Reflection& r, float s2, std::vector<std::pair<int, float>>&) {
    return 0.4f * std::exp(-0.8f * s2) * (1.2f + std::cos(static_cast<float>(r.h * 3 + r.k * 5 + r.l)));
  };
  if (c.uni == 0) {
    Cw_Phase ph;
    ph.Npr = c.npr;
    ph[Cw_Slot::Scale] = v(1.0);
    ph[Cw_Slot::U] = v(0.004);
    ph[Cw_Slot::V] = v(-0.003);
    ph[Cw_Slot::W] = v(0.006 + dw);
    ph[Cw_Slot::Shape1] = v(0.5);
    ph[Cw_Slot::X] = v(c.npr == 7 ? 0.1 : 0.0);   // the tan(theta) Lorentzian of a TCH
    for (Cw_Slot s : {Cw_Slot::Cell_A, Cw_Slot::Cell_B, Cw_Slot::Cell_C}) ph[s] = v(kA);
    p.Phases = {ph};
    p.Pat.Lambda1 = p.Pat.Lambda2 = 1.54056f;
    p.Pat.Wdt = 3.0f;
    p.Pat.Zero = v(0.01 + dz);
    p.Angle_Factor = [](const Cw_Reflection& r, float, float, float) { return r.Multiplicity; };
    if (p.Refl.empty()) p.Refl = Cubic_Reflections<Cw_Reflection>();
  } else if (c.uni == 1) {
    Tof_Phase ph;
    ph.Npr = c.npr;
    ph[Tof_Slot::Scale] = v(1.0);
    for (Tof_Slot s : {Tof_Slot::Cell_A, Tof_Slot::Cell_B, Tof_Slot::Cell_C}) ph[s] = v(kA);
    ph[Tof_Slot::Sig1] = v(40.0 + dw);
    ph[Tof_Slot::Sig0] = v(4.0);
    ph[Tof_Slot::Gam1] = v(2.0);
    ph[Tof_Slot::Alph0] = v(0.02);
    ph[Tof_Slot::Alph1] = v(0.1);
    ph[Tof_Slot::Beta0] = v(0.03);
    ph[Tof_Slot::Beta1] = v(0.004);
    p.Tof_Phases = {ph};
    p.Tof = Tof_Pattern{};
    p.Tof.Zero = v(3.0 + dz);
    p.Tof.Dtt1 = v(6000.0);
    p.Tof.Wdt = 3.0f;
    p.Tof_Factor = [](const Tof_Reflection& r, float d) { return r.Multiplicity * d * d * d * d; };
    if (p.Tof_Refl.empty()) p.Tof_Refl = Cubic_Reflections<Tof_Reflection>();
  } else {
    Energy_Phase ph;
    ph.Npr = c.npr;
    ph[Energy_Slot::Scale] = v(1.0);
    for (Energy_Slot s : {Energy_Slot::Cell_A, Energy_Slot::Cell_B, Energy_Slot::Cell_C}) ph[s] = v(kA);
    ph[Energy_Slot::W] = v(0.02 + dw);
    ph[Energy_Slot::U] = v(1.0e-5);
    ph[Energy_Slot::X] = v(0.01);
    p.Energy_Phases = {ph};
    p.Energy = Energy_Pattern{};
    p.Energy.Zero = v(0.01 + dz);
    p.Energy.StE1 = v(60.0);
    p.Energy.Wdt = 3.0f;
    p.Tof_Factor = [](const Tof_Reflection& r, float) { return r.Multiplicity; };
    if (p.Tof_Refl.empty()) p.Tof_Refl = Cubic_Reflections<Tof_Reflection>();
  }
}

// The base: the case at its true values, observed without noise over a flat background.
Cycle_Pattern Base_Pattern(const Stepped_Case& c) {
  Cycle_Pattern p;
  const float x0 = c.uni == 0 ? 20.0f : c.uni == 1 ? 6000.0f : 22.0f;
  const float step = c.uni == 0 ? 0.01f : c.uni == 1 ? 3.0f : 0.01f;
  const float x1 = c.uni == 0 ? 110.0f : c.uni == 1 ? 12000.0f : 78.0f;
  for (float x = x0; x <= x1; x += step) p.x.push_back(x);
  p.Windows.Thmin = x0;
  p.Windows.Step = step;
  p.Windows.MaxOVERL = 100000;
  Fill(p, c, 0.0, 0.0);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  p.bk.assign(p.x.size(), 50.0f);
  p.y.resize(p.x.size());
  for (std::size_t i = 0; i < p.x.size(); ++i) p.y[i] = p.yc[i] + 50.0f;
  p.var = p.y;
  return p;
}

class Base_Windows_Steps : public ::testing::TestWithParam<Stepped_Case> {};

TEST_P(Base_Windows_Steps, SecondDifferencesOfTheJudgedCountsStayAtTheRounding) {
  const Stepped_Case& c = GetParam();
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Reset_Peak_Shapes();
  for (const bool width : {false, true}) {
    SCOPED_TRACE(width ? "width" : "position");
    std::vector<Cycle_Pattern> run{Base_Pattern(c)};
    Cycle_Pattern& p = run[0];
    // The base pass (the counts are the observations less the background: a converged model).
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    ASSERT_EQ(p.Table.Status, 0);
    Keep_Base_Windows(run);
    const float top = *std::max_element(p.yc.begin(), p.yc.end());
    std::vector<std::vector<float>> own, judged;
    std::vector<double> s_own, s_judged;
    int moved_points = 0;
    for (int k = 0; k <= 30; ++k) {
      const double d = k * (width ? c.width_step : c.position_step);
      Fill(p, c, width ? 0.0 : d, width ? d : 0.0);
      Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
      ASSERT_TRUE(p.Has_Base_Windows);
      const std::vector<float> change = Base_Window_Changes(p, Pattern_Window_Hooks(p));
      ASSERT_EQ(change.size(), p.yc.size());
      std::vector<float> j = p.yc;
      for (std::size_t i = 0; i < j.size(); ++i) {
        j[i] += change[i];
        moved_points += change[i] != 0.0f;
      }
      own.push_back(p.yc);
      judged.push_back(j);
      s_own.push_back(p.S);
      s_judged.push_back(p.S_Base_Windows);
    }
    // The steps carried window edges across points.
    EXPECT_GT(moved_points, 0);
    float jump = 0.0f, smooth = 0.0f;
    for (std::size_t k = 1; k + 1 < own.size(); ++k)
      for (std::size_t i = 0; i < p.x.size(); ++i) {
        jump = std::max(jump, std::abs(own[k + 1][i] - 2.0f * own[k][i] + own[k - 1][i]));
        smooth = std::max(smooth, std::abs(judged[k + 1][i] - 2.0f * judged[k][i] + judged[k - 1][i]));
      }
    // A few units of the last place of the highest count, against jumps of the tails.
    EXPECT_LT(smooth, 3.0e-6f * top) << "highest count " << top;
    EXPECT_GT(jump, 3.0e-4f * top) << "highest count " << top;
    // The judged sum is that of the judged counts, and at the base the pass's own.
    EXPECT_EQ(s_judged[0], s_own[0]);
    const std::vector<float>& last = judged.back();
    double s = 0.0;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      const double r = p.y[i] - last[i] - p.bk[i];
      s += r * r / p.var[i];
    }
    EXPECT_NEAR(s_judged.back(), s, 1.0e-5 * s);
    EXPECT_NE(s_judged.back(), s_own.back());
  }
  Set_Message_Sink(nullptr);
}

// A step undone: a table found since the base at the step's wider peaks goes back to the base's,
// windows and all; where the reflections no longer stand in the base's order it is kept.
TEST(Base_Tables, AnUndoneStepGoesBackToTheTableOfTheBase) {
  const Stepped_Case c{"pseudo_voigt", 0, 5, 0.0, 0.0};
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Reset_Peak_Shapes();
  std::vector<Cycle_Pattern> run{Base_Pattern(c)};
  Cycle_Pattern& p = run[0];
  Keep_Base_Windows(run);
  const Contribution_Table base = p.Table;
  // W ten times as large: the peaks some three times as wide, the table found again at them.
  Fill(p, c, 0.0, 0.054);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_NE(p.Table.First, base.First);
  const Contribution_Table wide = p.Table;
  const std::vector<Window_Reflection> wide_windows = p.Table_Windows;
  std::swap(p.Refl[0].Base_Index, p.Refl[1].Base_Index);
  Restore_Base_Tables(run);
  EXPECT_EQ(p.Table.First, wide.First);
  EXPECT_EQ(p.Table_Windows.front().H, wide_windows.front().H);
  std::swap(p.Refl[0].Base_Index, p.Refl[1].Base_Index);
  Restore_Base_Tables(run);
  EXPECT_EQ(p.Table.First, base.First);
  EXPECT_EQ(p.Table.Last, base.Last);
  EXPECT_EQ(p.Table_Windows.front().H, p.Base_Table_Windows.front().H);
  EXPECT_NE(p.Table_Windows.front().H, wide_windows.front().H);
  Set_Message_Sink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Base_Windows_Steps,
                         ::testing::Values(Stepped_Case{"pseudo_voigt", 0, 5, 2.0e-5, 1.0e-6},
                                           Stepped_Case{"tch_axial", 0, 7, 2.0e-5, 1.0e-6},
                                           Stepped_Case{"back_to_back", 1, 9, 2.0e-3, 2.0e-3},
                                           Stepped_Case{"energy_tch", 2, 7, 2.0e-5, 1.0e-6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rivano
