// Refinements through the cycles of a run of phases described by symmetry modes and by
// magnetic space groups: the pattern is calculated from the control file's model and
// observed as calculated, the refinement starts off in amplitudes, moments and positions,
// and the values come back; the normal equations are the same on one thread and several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/run_cycles.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Profile;
using cycle_test::Model_Value;

struct Refinement_Case {
  const char* code;
  int npar;
  std::map<int, float> moves;   // parameter number: move from the true value
};

class Group_Refinement : public cycle_test::Cycle_Test, public ::testing::WithParamInterface<Refinement_Case> {
 protected:
  void Load(const std::string& code) {
    cycle_test::Put_Flat_Pattern(code + ".dat", 10.0f, 0.05f, 120.0f);
    try {
      Set_Up_Run(code, std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/");
    } catch (const setup_test::Stopped&) {
      FAIL() << "the set-up of " << code << " stopped";
    }
  }
};

TEST_P(Group_Refinement, PatternRefinesBackToItsModel) {
  const Refinement_Case& c = GetParam();
  Load(c.code);
  if (HasFatalFailure()) return;
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, c.npar);
  {
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    const std::vector<float> truth = Profile(run);
    ASSERT_GT(*std::max_element(truth.begin(), truth.end()), 1000.0f);
    cycle_test::Observe_Profile(truth);
  }
  std::vector<float> true_values(static_cast<std::size_t>(npar) + 1);
  for (int k = 1; k <= npar; ++k) true_values[static_cast<std::size_t>(k)] = Model_Value(k);
  for (const auto& [k, dv] : c.moves) cycle_test::Move_Parameter(k, dv);
  int abnormal = 0;
  // Negative shifts after a zero one are halved by the oscillation damping, so a value
  // that comes back from above takes about twenty cycles.
  Pcr_Model_State().Head.NCY = 20;
  ASSERT_NO_FATAL_FAILURE(Run_Cycles(npar, abnormal));
  const std::string said = Screen_Lines();
  EXPECT_EQ(abnormal, 0) << said;
  EXPECT_LT(Last_Cycle_Summary().Chi2_Final, 1.0e-3f * Last_Cycle_Summary().Chi2_Initial);
  for (const auto& [k, dv] : c.moves) {
    const float t = true_values[static_cast<std::size_t>(k)];
    EXPECT_NEAR(Model_Value(k), t, 0.02f * std::abs(dv)) << "parameter " << k;
  }
}

// The normal equations of the calculated pattern, derivatives of every refined value
// included, are bitwise the same on one thread and on six.
TEST_P(Group_Refinement, NormalEquationsAreTheSameOnSeveralThreads) {
  const Refinement_Case& c = GetParam();
  Load(c.code);
  if (HasFatalFailure()) return;
  Cycle_Run run;
  Build_Cycle_Run(run, c.npar);
  Normal_Equations one, many;
  one.Clear(c.npar);
  many.Clear(c.npar);
  Calc_Pattern_Cycle(run.Patterns[0], c.npar, true, true, &one, 1, 0);
  const double s1 = run.Patterns[0].S;
  Refresh_Cycle_Run(run);
  Calc_Pattern_Cycle(run.Patterns[0], c.npar, true, true, &many, 6, 0);
  EXPECT_EQ(run.Patterns[0].S, s1);
  EXPECT_EQ(std::count(one.VX.begin(), one.VX.end(), 0.0f), 0);
  EXPECT_EQ(one.VX, many.VX);
  EXPECT_EQ(one.RJAC, many.RJAC);
}

// Modes: the three amplitudes (multipliers 1, 0.5 and -1) and a Biso; a magnetic group:
// a coordinate and the three moment components; magnetic modes: the structural amplitude
// and both magnetic ones.
INSTANTIATE_TEST_SUITE_P(
    Phases, Group_Refinement,
    ::testing::Values(Refinement_Case{"strf_modes_xray", 6, {{1, 0.2f}, {4, 0.05f}, {5, 0.06f}, {6, 0.04f}}},
                      Refinement_Case{"strf_group_neutron", 8, {{1, 0.005f}, {4, 0.3f}, {5, -0.2f}, {6, 0.2f}}},
                      Refinement_Case{"strf_group_modes_neutron", 6, {{4, 0.1f}, {5, 0.3f}, {6, -0.2f}}}),
    [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace rivano
