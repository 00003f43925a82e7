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
#include "refine/drive/cycle_records.h"
#include "refine/drive/run_cycles.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Profile;
using cycle_test::Model_Value;
using cycle_test::Move_Parameter;
using cycle_test::Name;
using cycle_test::Put_Flat_Pattern;

struct Mode_Case {
  const char* code;
  int set_up_mode;   // what the set-up chooses for the one-phase file
  int mode;          // the mode the cycles are given
  Cw_Mode_Road road;
};

class Mode_Cycles : public cycle_test::Cycle_Test, public ::testing::WithParamInterface<Mode_Case> {
 protected:
  // Sets the case up with the calculation mode it asks for; a stop fails the test.
  void Set_Up_Case() {
    const Mode_Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run(c.code, 20.0f, 0.02f, 80.0f));
    ASSERT_EQ(Pattern_Calculation_Modes()[1], c.set_up_mode);
    Pattern_Calculation_Modes()[1] = c.mode;
    npar = pcr::H().Refined_Parameter_Count;
    ASSERT_EQ(npar, 18);
  }
  void TearDown() override {
    Pattern_Calculation_Modes().fill(0);
    cycle_test::Cycle_Test::TearDown();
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
    ASSERT_NO_FATAL_FAILURE(Set_Up_Case());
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
  ASSERT_NO_FATAL_FAILURE(Set_Up_Case());
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  Cycle_Pattern& p = run.Patterns[0];
  Normal_Equations ne;
  ne.Clear(npar);
  Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  std::vector<cycle_test::Profile_Point> points;
  std::vector<Pv_Profile_Reflection> buf;
  float ymax = 0.0f;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!p.Table.Has(static_cast<int>(i))) continue;
    cycle_test::Profile_Point pt{i, std::vector<float>(static_cast<std::size_t>(npar), 0.0f)};
    Calc_Mode_Point(p, i, buf, pt.d);
    if (p.Background_Derivatives) p.Background_Derivatives(static_cast<int>(i), p.x[i], pt.d);
    ymax = std::max(ymax, p.yc[i] + p.bk[i]);
    points.push_back(std::move(pt));
  }
  ASSERT_GT(points.size(), 100u);
  cycle_test::Expect_Derivatives_Match_Differences(points, ymax, npar, [&] { return Profile(run); });
}

// The normal matrix and vector of a profile pass are the same bits on one thread and on
// four.
TEST_P(Mode_Cycles, NormalEquationsAreBitwiseTheSameOnSeveralThreads) {
  ASSERT_NO_FATAL_FAILURE(Set_Up_Case());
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
  ASSERT_NO_FATAL_FAILURE(Set_Up_Case());
  {
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    const std::vector<float> truth = Profile(run);
    cycle_test::Observe_Profile(truth, 1.0f);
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
  ASSERT_NO_FATAL_FAILURE(Run_Cycles(npar, abnormal));
  const std::string said = Screen_Lines();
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
