// The optimised calculation modes in the cycles of a run: a rutile X-ray pattern in the
// basic mode (pseudo-Voigt, mode 5) and in the pseudo-Voigt mode (TCH profile, mode 10)
// takes the mode's own peak and profile routines; the profile agrees with the general road
// at the same model, its derivatives with central differences through the model, the
// normal equations are the same on one thread and on several, and a refinement from a
// perturbed start comes back to the model that made the pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/pcr_access.h"
#include "refine/run/calculation_modes.h"
#include "refine/run/cycle_records.h"
#include "refine/run/run_cycles.h"
#include "refine/run/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Move_Parameter;
using cycle_test::Put_Flat_Pattern;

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

struct Mode_Case {
  const char* code;
  int set_up_mode;   // what the set-up chooses for the one-phase file
  int mode;          // the mode the cycles are given
  Cw_Mode_Road road;
};

class Mode_Cycles : public cycle_test::Cycle_Test, public ::testing::WithParamInterface<Mode_Case> {
 protected:
  void Set_Up_Case() {
    const Mode_Case& c = GetParam();
    Put_Flat_Pattern(std::string(c.code) + ".dat", 20.0f, 0.02f, 80.0f);
    Set_Up_Run(c.code);
    ASSERT_EQ(Pattern_Calculation_Modes()[1], c.set_up_mode);
    Pattern_Calculation_Modes()[1] = c.mode;
    npar = pcr::H().Refined_Parameter_Count;
    ASSERT_EQ(npar, 18);
  }
  void TearDown() override {
    Pattern_Calculation_Modes().fill(0);
    cycle_test::Cycle_Test::TearDown();
  }
  // yc + bk of the pattern by its road at the current values.
  static std::vector<float> Profile(Cycle_Run& run) {
    Refresh_Cycle_Run(run);
    Cycle_Pattern& p = run.Patterns[0];
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    std::vector<float> out;
    for (std::size_t i = 0; i < p.x.size(); ++i) out.push_back(p.yc[i] + p.bk[i]);
    return out;
  }
  int npar = 0;
};

// At the same model the mode's profile is the general one: the same positions, widths,
// structure factors and corrections, and the same intensity factor L (the reflection list
// was made at this cell, so holding L fixed changes nothing yet). What remains is the
// single-precision arithmetic of two different orders of evaluation: 1e-4 of the highest
// count.
TEST_P(Mode_Cycles, ProfileAgreesWithTheGeneralRoad) {
  try {
    Set_Up_Case();
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    ASSERT_EQ(run.Patterns[0].Mode.Road, GetParam().road);
    // What the cycles leave in the run's arrays: the profile, the ranges of the points and
    // the peak data of each reflection.
    struct Stored {
      std::vector<float> yc, refs1, refs2, ff, corr;
      std::vector<int> kr;
    };
    auto stored = [&]() {
      Store_Cycle_Results(run);
      Stored s;
      Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
      Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
      for (std::size_t i = 1; i <= run.Patterns[0].x.size(); ++i) {
        s.yc.push_back(pa.YC(static_cast<std::int64_t>(i), 1));
        s.kr.push_back(pa.KR(static_cast<std::int64_t>(i), 1));
      }
      for (std::size_t e = 1; e <= run.Patterns[0].Refl.size(); ++e) {
        const auto n = static_cast<std::int64_t>(e);
        s.refs1.push_back(a.REFS(n, 1, 1));
        s.refs2.push_back(a.REFS(n, 2, 1));
        s.ff.push_back(a.FF(n, 1));
        s.corr.push_back(a.CORR(n, 1));
      }
      return s;
    };
    const std::vector<float> mode = Profile(run);
    const Stored mode_stored = stored();
    run.Patterns[0].Mode.Road = Cw_Mode_Road::General;
    const std::vector<float> general = Profile(run);
    const Stored general_stored = stored();
    EXPECT_EQ(mode_stored.kr, general_stored.kr);
    auto near = [](const std::vector<float>& u, const std::vector<float>& v, float rel, const char* what) {
      ASSERT_EQ(u.size(), v.size()) << what;
      ASSERT_FALSE(u.empty()) << what;
      float top = 0.0f;
      for (float x : v) top = std::max(top, std::abs(x));
      for (std::size_t i = 0; i < u.size(); ++i) EXPECT_NEAR(u[i], v[i], rel * top) << what << " " << i;
    };
    near(mode_stored.yc, general_stored.yc, 1.0e-4f, "YC");
    near(mode_stored.refs1, general_stored.refs1, 1.0e-5f, "FWHM");
    near(mode_stored.refs2, general_stored.refs2, 1.0e-6f, "2theta");
    near(mode_stored.ff, general_stored.ff, 1.0e-5f, "FF");
    near(mode_stored.corr, general_stored.corr, 1.0e-6f, "CORR");
    ASSERT_EQ(mode.size(), general.size());
    const float top = *std::max_element(general.begin(), general.end());
    ASSERT_GT(top, 0.0f);
    float worst = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < mode.size(); ++i)
      if (std::abs(mode[i] - general[i]) > worst) {
        worst = std::abs(mode[i] - general[i]);
        at = i;
      }
    EXPECT_LT(worst, 1.0e-4f * top) << "at x = " << run.Patterns[0].x[at] << ": " << mode[at] << " vs " << general[at];
  } catch (const setup_test::Stopped&) {
    FAIL() << "the set-up stopped";
  }
}

// Every refined kind of the file (zero, background, positions, thermal factors, occupancy,
// scale, widths, shape, cell, asymmetry) moves the mode's profile as its derivative says.
// The mode holds L fixed, so the differences need no help.
TEST_P(Mode_Cycles, DerivativesMatchCentralDifferences) {
  try {
    Set_Up_Case();
  } catch (const setup_test::Stopped&) {
    FAIL() << "the set-up stopped";
  }
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  Cycle_Pattern& p = run.Patterns[0];
  Normal_Equations ne;
  ne.Clear(npar);
  Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  struct Point {
    std::size_t i;
    std::vector<float> d;
  };
  std::vector<Point> points;
  std::vector<Pv_Profile_Reflection> buf;
  float ymax = 0.0f;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!p.Table.Has(static_cast<int>(i))) continue;
    Point pt{i, std::vector<float>(static_cast<std::size_t>(npar), 0.0f)};
    Calc_Mode_Point(p, i, buf, pt.d);
    if (p.Background_Derivatives) p.Background_Derivatives(static_cast<int>(i), p.x[i], pt.d);
    ymax = std::max(ymax, p.yc[i] + p.bk[i]);
    points.push_back(std::move(pt));
  }
  ASSERT_GT(points.size(), 100u);
  const auto base = Profile(run);
  for (int k = 1; k <= npar; ++k) {
    float slope = 0.0f;
    for (const Point& pt : points) slope = std::max(slope, std::abs(pt.d[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "parameter " << k << " (" << Name(k) << ") has no derivative";
    // Steps of a few sizes, the best one counts (single-precision positions round small
    // moves away; large ones leave the linear range).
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

// The normal matrix and vector of a profile pass are the same bits on one thread and on
// four.
TEST_P(Mode_Cycles, NormalEquationsAreBitwiseTheSameOnSeveralThreads) {
  try {
    Set_Up_Case();
  } catch (const setup_test::Stopped&) {
    FAIL() << "the set-up stopped";
  }
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  Cycle_Pattern& p = run.Patterns[0];
  auto pass = [&](int threads) {
    Normal_Equations ne;
    ne.Clear(npar);
    Refresh_Cycle_Run(run);
    Calc_Pattern_Cycle(p, npar, true, true, &ne, threads, 0);
    return ne;
  };
  const Normal_Equations one = pass(1), four = pass(4);
  ASSERT_EQ(one.VX.size(), four.VX.size());
  EXPECT_EQ(std::memcmp(one.VX.data(), four.VX.data(), one.VX.size() * sizeof(float)), 0);
  for (int a = 1; a <= npar; ++a)
    for (int b = a; b <= npar; ++b) {
      const float x = one.A(a, b), y = four.A(a, b);
      EXPECT_EQ(std::memcmp(&x, &y, sizeof(float)), 0) << a << " " << b;
    }
}

// A pattern made by the mode from the model, refined from a start with the cell, the
// oxygen position, the thermal factors, the scale, the widths and the zero moved: the
// cycles converge and give the model back.
TEST_P(Mode_Cycles, RefinementConvergesToTheModel) {
  try {
    Set_Up_Case();
  } catch (const setup_test::Stopped&) {
    FAIL() << "the set-up stopped";
  }
  {
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    const std::vector<float> truth = Profile(run);
    Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      pa.Y(static_cast<std::int64_t>(i) + 1, 1) = truth[i];
      pa.VAR(static_cast<std::int64_t>(i) + 1, 1) = std::max(truth[i], 1.0f);
    }
  }
  std::vector<float> truth(static_cast<std::size_t>(npar) + 1);
  for (int k = 1; k <= npar; ++k) truth[static_cast<std::size_t>(k)] = Model_Value(k);
  // Small moves of every kind: a refinement starts near its answer.
  for (int k = 1; k <= npar; ++k) {
    const std::string n = Name(k);
    const float t = truth[static_cast<std::size_t>(k)];
    float d = 0.02f * std::abs(t);
    if (n.find("Cell") != std::string::npos) d = 5.0e-4f * std::abs(t);
    if (n.find("Zero") != std::string::npos) d = 0.01f;
    if (t == 0.0f) d = 0.0f;
    Move_Parameter(k, d);
  }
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
  EXPECT_LT(Last_Cycle_Summary().Chi2_Final, 1.0e-3f * std::max(Last_Cycle_Summary().Chi2_Initial, 1.0f)) << said;
  for (int k = 1; k <= npar; ++k) {
    const float t = truth[static_cast<std::size_t>(k)];
    EXPECT_NEAR(Model_Value(k), t, 2.0e-3f * std::max(std::abs(t), 1.0f)) << Name(k);
  }
}

INSTANTIATE_TEST_SUITE_P(Rutile, Mode_Cycles,
                         ::testing::Values(Mode_Case{"rutile_basic_mode", 0, 5, Cw_Mode_Road::Basic},
                                           Mode_Case{"rutile_pv_mode", 10, 10, Cw_Mode_Road::Pseudo_Voigt},
                                           // The basic road also takes the TCH profile.
                                           Mode_Case{"rutile_pv_mode", 10, 5, Cw_Mode_Road::Basic}),
                         [](const auto& info) {
                           return std::string(info.param.code) + "_" + std::to_string(info.param.mode);
                         });

}  // namespace
}  // namespace rivano
