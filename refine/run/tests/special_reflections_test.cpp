// Reflections with their own five values (the Gaussian and Lorentzian width terms, the
// shift, the U term and the size term) in the cycles of a run: each marked reflection of a
// constant-wavelength or time-of-flight pattern points at its values, the profile's
// derivatives by each of them agree with central differences through the model, and a
// refinement brings a shifted and broadened reflection back, with the refined values in the
// rewritten control file and the cycle listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "refine/lsq/normal_equations.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/profile/cw_profile.h"
#include "refine/profile/tof_profile.h"
#include "refine/run/cycle_records.h"
#include "refine/run/run_cycles.h"
#include "refine/run/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Move_Parameter;
using cycle_test::Put_Flat_Pattern;
using Special_Reflections_Test = cycle_test::Cycle_Test;

float Model_Value(int k) {
  const Pcr_Model& m = Pcr_Model_State();
  for (const Refinable_Block* b : {static_cast<const Refinable_Block*>(&m.Atom_Parameters),
                                   static_cast<const Refinable_Block*>(&m.Phase_Pattern_Parameters),
                                   static_cast<const Refinable_Block*>(&m.Pattern_Global_Parameters)})
    for (std::size_t i = 0; i < b->Number.size(); ++i)
      if (b->Number[i] == k) return b->Value[i];
  return 0.0f;
}

std::string Name(int k) { return std::string(Dims().Arrays.Refinable_Parameters.NAMPAR(k).View()); }

// The intensity factors follow a moving peak (Lorentz-polarisation at 2theta, the factor at
// d for time of flight); the derivatives leave that out, so the differences keep each
// reflection's factor at its first value.
void Keep_Intensity_Factors(Cycle_Pattern& p) {
  if (p.Uni == 1) {
    auto kept = std::make_shared<std::map<int, float>>();
    p.Tof_Factor = [factor = p.Tof_Factor, kept](const Tof_Reflection& r, float d) {
      const auto it = kept->find(r.Entry);
      return it != kept->end() ? it->second : kept->emplace(r.Entry, factor(r, d)).first->second;
    };
    return;
  }
  auto kept = std::make_shared<std::map<std::pair<int, int>, float>>();
  p.Angle_Factor = [factor = p.Angle_Factor, kept](const Cw_Reflection& r, float sn, float cs, float tt) {
    const auto key = std::make_pair(r.Entry, r.K);
    const auto it = kept->find(key);
    return it != kept->end() ? it->second : kept->emplace(key, factor(r, sn, cs, tt)).first->second;
  };
}

std::vector<float> Profile(Cycle_Run& run) {
  Refresh_Cycle_Run(run);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  std::vector<float> out;
  for (std::size_t i = 0; i < p.x.size(); ++i) out.push_back(p.yc[i] + p.bk[i]);
  return out;
}

float Point_Profile(const Cycle_Pattern& p, std::size_t i, std::span<float> deriv) {
  if (p.Uni == 1)
    return Calc_Profile_Tof(p.x[i], p.Table.First[i], p.Table.Last[i], p.Tof, p.Tof_Phases, p.Tof_Peaks,
                            p.Tof_Refl, deriv);
  return Calc_Profile_Cw(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl, p.Peaks,
                         deriv)
      .yc;
}

// The special values of the pattern's reflections as the records hold them, by reflection.
std::vector<const std::array<Refined_Term, 5>*> Special_Of(const Cycle_Pattern& p) {
  std::vector<const std::array<Refined_Term, 5>*> out;
  if (p.Uni == 1)
    for (const Tof_Reflection& r : p.Tof_Refl) out.push_back(r.Special);
  else
    for (const Cw_Reflection& r : p.Refl) out.push_back(r.Special);
  return out;
}

// Every refined parameter moves the calculated profile (yc + bk) as its analytic derivative
// says, at every point that some peak reaches.
void Check_Profile_Derivatives(int npar) {
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  Keep_Intensity_Factors(p);
  Normal_Equations ne;
  ne.Clear(npar);
  Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  struct Point {
    std::size_t i;
    std::vector<float> d;
  };
  std::vector<Point> points;
  float ymax = 0.0f;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!p.Table.Has(static_cast<int>(i))) continue;
    Point pt{i, std::vector<float>(static_cast<std::size_t>(npar), 0.0f)};
    Point_Profile(p, i, pt.d);
    ymax = std::max(ymax, p.yc[i] + p.bk[i]);
    points.push_back(std::move(pt));
  }
  ASSERT_GT(points.size(), 100u);
  const auto base = Profile(run);
  for (int k = 1; k <= npar; ++k) {
    float slope = 0.0f;
    for (const Point& pt : points) slope = std::max(slope, std::abs(pt.d[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "parameter " << k << " (" << Name(k) << ") has no derivative";
    // Steps of a few sizes, the best one counts: large enough that the single-precision
    // positions do not round the move away, small enough that the profile is nearly linear.
    // A weak reflection has a small slope: steps from its value as well.
    const float reach = ymax / slope, v = std::abs(Model_Value(k));
    std::vector<float> steps{0.05f * reach, 0.01f * reach, 0.002f * reach};
    if (v != 0.0f) steps.insert(steps.end(), {3.0e-2f * v, 1.0e-2f * v, 1.0e-3f * v});
    double worst = 1.0e300, scale = 0.0;
    for (const float h : steps) {
      Move_Parameter(k, h);
      const auto up = Profile(run);
      Move_Parameter(k, -2.0f * h);
      const auto dn = Profile(run);
      Move_Parameter(k, h);
      double w = 0.0, sc = 0.0;
      for (const Point& pt : points) {
        const double u = up[pt.i], d = dn[pt.i], b = base[pt.i];
        const double num = (u - d) / (2.0 * h);
        sc = std::max(sc, std::abs(num));
        // A window edge passing the point makes the profile jump there.
        const double rounding = 8.0 * 1.2e-7 * std::abs(b) / h;
        if (std::abs((u - b) - (b - d)) / h > 0.5 * std::abs(num) + 1.0e-3 * slope + rounding) continue;
        w = std::max(w, std::abs(num - pt.d[static_cast<std::size_t>(k - 1)]));
      }
      if (sc > 0.0 && w / sc < worst / std::max(scale, 1e-30)) {
        worst = w;
        scale = sc;
      }
    }
    EXPECT_GT(scale, 0.0) << "parameter " << k << " (" << Name(k) << ") moves nothing";
    EXPECT_LT(worst, 1.0e-2 * scale) << "parameter " << k << " (" << Name(k) << ")";
  }
}

struct Special_Case {
  const char* code;
  float x0, step, x1;
  int npar;
  int marked;   // reflections of the pattern that carry special values
};

class Special_Derivatives : public Special_Reflections_Test,
                            public ::testing::WithParamInterface<Special_Case> {};

// Both patterns refine the scale and, of two special reflections, the Gaussian and
// Lorentzian terms and the shift of the first and the shift, U and size terms of the
// second: every one of the five values is a refined parameter of some reflection.
TEST_P(Special_Derivatives, EachSpecialValueMatchesCentralDifferences) {
  const Special_Case& c = GetParam();
  Put_Flat_Pattern(std::string(c.code) + ".dat", c.x0, c.step, c.x1);
  try {
    Set_Up_Run(c.code);
    ASSERT_EQ(pcr::H().Refined_Parameter_Count, c.npar);
    {
      Cycle_Run run;
      Build_Cycle_Run(run, c.npar);
      const Cycle_Pattern& p = run.Patterns[0];
      const auto sp = Special_Of(p);
      const int marked = static_cast<int>(std::count_if(sp.begin(), sp.end(), [](auto* s) { return s != nullptr; }));
      EXPECT_EQ(marked, c.marked);
      // The values, parameter numbers and multipliers of the model.
      const int b = Special_Reflection_Base(1, 1);
      auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
      for (const auto* s : sp) {
        if (!s) continue;
        const bool first = (*s)[0].number == 2;
        for (int m = 0; m < 5; ++m) {
          const int slot = b + (first ? 0 : 5) + m + 1;
          EXPECT_EQ((*s)[static_cast<std::size_t>(m)].value, pp.V(1, slot, 1)) << m;
          EXPECT_EQ((*s)[static_cast<std::size_t>(m)].number, pp.N(1, slot, 1)) << m;
        }
      }
    }
    for (int k = 2; k <= c.npar; ++k) EXPECT_NE(Name(k).find("_ref"), std::string::npos) << k << " " << Name(k);
    Check_Profile_Derivatives(c.npar);
  } catch (const setup_test::Stopped&) {
    std::string said;
    for (const auto& l : screen.lines) said += l + "\n";
    for (const auto& l : screen.boxes) said += l + "\n";
    FAIL() << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, Special_Derivatives,
                         ::testing::Values(Special_Case{"rutile_special", 20.0f, 0.02f, 80.0f, 7, 4},
                                           Special_Case{"rutile_tof_special", 5000.0f, 4.0f, 15000.0f, 7, 2}),
                         [](const auto& info) { return std::string(info.param.code); });

// A pattern calculated with one reflection shifted and broadened (and another shifted, with
// its U and size terms), refined from a start where all those values are 0: the values come
// back, and the rewritten control file and the listing of the last cycle show them.
TEST_F(Special_Reflections_Test, ShiftedAndBroadenedReflectionRefinesBack) {
  try {
    Put_Flat_Pattern("rutile_special.dat", 20.0f, 0.02f, 80.0f);
    Set_Up_Run("rutile_special");
  } catch (const setup_test::Stopped&) {
    FAIL() << "the set-up stopped";
  }
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 7);
  {
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    const std::vector<float> truth = Profile(run);
    Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      pa.Y(static_cast<std::int64_t>(i) + 1, 1) = truth[i];
      pa.VAR(static_cast<std::int64_t>(i) + 1, 1) = truth[i];
    }
  }
  std::vector<float> truth(static_cast<std::size_t>(npar) + 1);
  for (int k = 1; k <= npar; ++k) truth[static_cast<std::size_t>(k)] = Model_Value(k);
  Move_Parameter(1, 0.0005f);   // the scale, 5 %
  for (int k = 2; k <= npar; ++k) Move_Parameter(k, -truth[static_cast<std::size_t>(k)]);
  for (int k = 2; k <= npar; ++k) ASSERT_EQ(Model_Value(k), 0.0f) << Name(k);
  Clear(7);
  int abnormal = 0;
  try {
    Run_Refinement_Cycles(abnormal, npar);
  } catch (const setup_test::Stopped&) {
    FAIL() << "the cycles stopped";
  }
  std::string said;
  for (const auto& l : screen.lines) said += l + "\n";
  ASSERT_EQ(abnormal, 0) << said;
  EXPECT_LT(Last_Cycle_Summary().Chi2_Final, 1.0e-3f * Last_Cycle_Summary().Chi2_Initial) << said;
  for (int k = 1; k <= npar; ++k) {
    const float t = truth[static_cast<std::size_t>(k)];
    EXPECT_NEAR(Model_Value(k), t, 0.02f * std::abs(k == 1 ? 0.0005f : t)) << Name(k);
  }

  // The control file: the two lines of the special reflections with the refined values.
  Pcr_Text text;
  ASSERT_TRUE(Compose_Control_File(text));
  const auto& lines = text.Lines();
  const auto head = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.find("! Special reflections") == 0; });
  ASSERT_NE(head, lines.end());
  ASSERT_GE(lines.end() - head, 4);
  const int b = Special_Reflection_Base(1, 1);
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  for (int j = 0; j < 2; ++j) {
    const std::string& l = *(head + 2 + j);
    int h = 0, kk = 0, ll = 0, nvk = 0;
    float v[10] = {};
    ASSERT_EQ(std::sscanf(l.c_str(), "%d %d %d %d %f %f %f %f %f %f %f %f %f %f", &h, &kk, &ll, &nvk, &v[0], &v[1],
                          &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]),
              14)
        << l;
    EXPECT_EQ(h, j == 0 ? 1 : 2) << l;
    for (int m = 0; m < 5; ++m) {
      const int slot = b + 5 * j + m + 1;
      EXPECT_NEAR(v[2 * m], pp.V(1, slot, 1), 1.0e-4f) << l;
      EXPECT_NEAR(v[2 * m + 1], static_cast<float>(pp.N(1, slot, 1) * 10) + 1.0f * (pp.N(1, slot, 1) != 0), 1.0e-3f)
          << l;
    }
  }
  // The listing of the last cycle: the table of the special reflections with the values.
  const auto out = Records(7);
  const auto last = std::find_if(out.rbegin(), out.rend(), [](const std::string& l) {
    return l.find(" => Parameters of special reflections selected by the user:") != std::string::npos;
  });
  ASSERT_NE(last, out.rend());
  ASSERT_GE(last - out.rbegin(), 4);
  const std::string& row = *(last.base() + 1);
  int h = 0, kk = 0, ll = 0, nvk = 0;
  float shift = 0.0f, sigma = 0.0f, g = 0.0f, gs = 0.0f, lz = 0.0f, ls = 0.0f;
  ASSERT_EQ(std::sscanf(row.c_str(), "%d %d %d %d %f %f %f %f %f %f", &h, &kk, &ll, &nvk, &g, &gs, &lz, &ls, &shift,
                        &sigma),
            10)
      << row;
  EXPECT_EQ(h, 1);
  EXPECT_NEAR(g, Model_Value(2), 1.0e-5f) << row;
  EXPECT_NEAR(lz, Model_Value(3), 1.0e-5f) << row;
  EXPECT_NEAR(shift, Model_Value(4), 1.0e-5f) << row;
  EXPECT_GT(sigma, 0.0f) << row;
}

}  // namespace
}  // namespace rivano
