// The cycle records of time-of-flight and energy-dispersive patterns built from a control
// file: the calculated profile's derivatives with respect to every kind of refined value
// (background, calibration, scale, widths, exponentials, cell, coordinates, displacement
// factors) against central differences of the profile itself, and the peak data that go
// back into the run's arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/resolution_file.h"
#include "refine/profile/tof_profile.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/run_cycles.h"
#include "refine/run/run_setup.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Profile;
using cycle_test::Model_Value;
using cycle_test::Move_Parameter;
using cycle_test::Put_Flat_Pattern;
using Dispersive_Records_Test = cycle_test::Cycle_Test;

// The count of point i with its derivatives (deriv empty: none).
float Point_Profile(const Cycle_Pattern& p, std::size_t i, std::span<float> deriv) {
  if (p.Uni == 1)
    return Calc_Profile_Tof(p.x[i], p.Table.First[i], p.Table.Last[i], p.Tof, p.Tof_Phases, p.Tof_Peaks,
                            p.Tof_Refl, deriv);
  return Calc_Profile_Energy(p.x[i], p.Table.First[i], p.Table.Last[i], p.Energy, p.Energy_Phases,
                             p.Energy_Peaks, p.Tof_Refl, deriv);
}

// The derivatives leave out how the intensity factor follows a moving d-spacing: the
// differences are taken with each reflection's factor kept at its starting value.
void Keep_Intensity_Factors(Cycle_Pattern& p) {
  auto kept = std::make_shared<std::map<int, float>>();
  p.Tof_Factor = [factor = p.Tof_Factor, kept](const Tof_Reflection& r, float d) {
    const auto it = kept->find(r.Entry);
    return it != kept->end() ? it->second : kept->emplace(r.Entry, factor(r, d)).first->second;
  };
}

// Every refined parameter moves the calculated profile (yc + bk) as its analytic
// derivative says, at points on the peaks, their flanks and between them.
void Check_Profile_Derivatives(int npar) {
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  ASSERT_EQ(run.Patterns.size(), 1u);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  Keep_Intensity_Factors(p);
  ASSERT_GT(p.Tof_Refl.size(), 10u);
  Normal_Equations ne;
  ne.Clear(npar);
  Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  float top = 0.0f, ymax = 0.0f;
  for (float v : p.yc) top = std::max(top, v);
  ASSERT_GT(top, 0.0f);
  struct Point {
    std::size_t i;
    std::vector<float> d;
  };
  std::vector<Point> points;
  for (std::size_t i = 0; i < p.x.size(); i += 5) {
    if (!p.Table.Has(static_cast<int>(i)) || !(p.yc[i] > 1.0e-3f * top)) continue;
    Point pt{i, std::vector<float>(static_cast<std::size_t>(npar), 0.0f)};
    Point_Profile(p, i, pt.d);
    if (p.Background_Derivatives) p.Background_Derivatives(static_cast<int>(i), p.x[i], pt.d);
    ymax = std::max(ymax, p.yc[i] + p.bk[i]);
    points.push_back(std::move(pt));
  }
  ASSERT_GT(points.size(), 40u);
  const auto base = Profile(run);
  for (int k = 1; k <= npar; ++k) {
    float slope = 0.0f;
    for (const Point& pt : points) slope = std::max(slope, std::abs(pt.d[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "parameter " << k << " ("
                           << Dims().Arrays.Refinable_Parameters.NAMPAR(k).View() << ") has no derivative";
    const float v = Model_Value(k);
    // Steps of a few sizes, the best one counts: large enough that the single-precision
    // times of flight do not round the move away, small enough that the profile is nearly
    // linear over it.
    const float reach = ymax / slope;
    std::vector<float> steps{0.1f * reach, 0.02f * reach, 0.004f * reach};
    if (v != 0.0f)
      steps.insert(steps.end(), {3.0e-2f * std::abs(v), 1.0e-2f * std::abs(v), 1.0e-3f * std::abs(v), 2.5e-4f * std::abs(v)});
    double worst = 1.0e300, scale = 0.0;
    int used = 0;
    for (const float h : steps) {
      Move_Parameter(k, h);
      const auto up = Profile(run);
      Move_Parameter(k, -2.0f * h);
      const auto dn = Profile(run);
      Move_Parameter(k, h);
      double w = 0.0, sc = 0.0;
      int u_count = 0;
      for (const Point& pt : points) {
        const double u = up[pt.i], d = dn[pt.i], b = base[pt.i];
        const double num = (u - d) / (2.0 * h);
        sc = std::max(sc, std::abs(num));
        // A window edge passing the point makes the profile jump there; the rounding of the
        // single-precision profile is no jump.
        const double rounding = 8.0 * 1.2e-7 * std::abs(b) / h;
        if (std::abs((u - b) - (b - d)) / h > 0.5 * std::abs(num) + 1.0e-3 * slope + rounding) continue;
        ++u_count;
        w = std::max(w, std::abs(num - pt.d[static_cast<std::size_t>(k - 1)]));
      }
      if (u_count > static_cast<int>(points.size()) / 2 && w / std::max(sc, 1e-30) < worst / std::max(scale, 1e-30)) {
        worst = w;
        scale = sc;
        used = u_count;
      }
    }
    const std::string name(Dims().Arrays.Refinable_Parameters.NAMPAR(k).View());
    EXPECT_GT(scale, 0.0) << "parameter " << k << " (" << name << ") moves nothing";
    EXPECT_GT(used, static_cast<int>(points.size()) / 2) << "parameter " << k << " (" << name << ")";
    EXPECT_LT(worst, 2.0e-2 * scale) << "parameter " << k << " (" << name << ")";
  }
}

// Time of flight: background, zero, Dtt1, Dtt2, coordinates and B, scale, Sig-1, Sig-0,
// Gam-1, cell, alph0, beta0, alph1, beta1. Energy: background, zero, StE1, StE2,
// coordinates and B, scale, U, W, X, Y, cell.
struct Derivative_Case {
  const char* code;
  float x0, step, x1;
  int npar;
};

class Dispersive_Derivatives : public Dispersive_Records_Test,
                               public ::testing::WithParamInterface<Derivative_Case> {};

TEST_P(Dispersive_Derivatives, EveryRefinedKindMatchesCentralDifferences) {
  const Derivative_Case& c = GetParam();
  Put_Flat_Pattern(std::string(c.code) + ".dat", c.x0, c.step, c.x1);
  try {
    Set_Up_Run(c.code);
    ASSERT_EQ(pcr::H().Refined_Parameter_Count, c.npar);
    Check_Profile_Derivatives(c.npar);
  } catch (const setup_test::Stopped&) {
    const std::string said = Screen_Lines(true);
    FAIL() << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, Dispersive_Derivatives,
                         ::testing::Values(Derivative_Case{"rutile_tof", 5000.0f, 4.0f, 15000.0f, 19},
                                           Derivative_Case{"rutile_ed", 22.0f, 0.02f, 78.0f, 16}),
                         [](const auto& info) { return std::string(info.param.code); });

// After the cycles the run's arrays hold each reflection's peak data in the cycles' order:
// position, d-spacing and exponentials, the widths, the intensity, and the range of
// reflections of every point.
TEST_F(Dispersive_Records_Test, TimeOfFlightPeakDataGoBackIntoTheArrays) {
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run("rutile_tof", 5000.0f, 4.0f, 15000.0f));
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  Store_Cycle_Results(run);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  const float dtt1 = p.Tof.Dtt1.value;
  EXPECT_FLOAT_EQ(dtt1, 6000.0f);
  int computed = 0;
  for (std::size_t j = 0; j < p.Tof_Refl.size(); ++j) {
    const Tof_Peak& pk = p.Tof_Peaks[j];
    const int e = p.Tof_Refl[j].Entry;
    ASSERT_EQ(e, static_cast<int>(j) + 1);
    if (!pk.Computed) continue;
    ++computed;
    EXPECT_FLOAT_EQ(a.REFS(e, 2, 1), pk.T0);
    EXPECT_NEAR(a.REFS(e, 2, 1), dtt1 * a.REFS(e, 4, 1), 1.0e-4f * a.REFS(e, 2, 1));
    EXPECT_FLOAT_EQ(a.REFS(e, 5, 1), 0.02f + 0.1f / pk.d);
    EXPECT_FLOAT_EQ(a.REFS(e, 6, 1), 0.03f + 0.004f / (pk.d * pk.d * pk.d * pk.d));
    EXPECT_NEAR(a.HALFG(e, 1), 4.0f + 40.0f * pk.d * pk.d, 1.0e-3f);
    EXPECT_NEAR(a.HALFL(e, 1), pk.d, 1.0e-5f);
    EXPECT_FLOAT_EQ(a.FF(e, 1) * a.CORR(e, 1), pk.FF);
    if (e > 1) {
      EXPECT_LE(a.REFS(e - 1, 2, 1), a.REFS(e, 2, 1));
    }
  }
  EXPECT_GT(computed, 10);
  const std::int64_t mx = a.MLT.Extent(0);
  int reached = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const std::int64_t kr = pa.KR(static_cast<std::int64_t>(i) + 1, 1);
    EXPECT_FLOAT_EQ(pa.YC(static_cast<std::int64_t>(i) + 1, 1), p.yc[i]);
    if (!p.Table.Has(static_cast<int>(i))) continue;
    ++reached;
    EXPECT_EQ(kr % mx, p.Table.First[i] + 1);
    EXPECT_EQ(kr / mx, p.Table.Last[i] + 1);
  }
  EXPECT_GT(reached, 100);
}

TEST_F(Dispersive_Records_Test, EnergyPeakDataGoBackIntoTheArrays) {
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run("rutile_ed", 22.0f, 0.02f, 78.0f));
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  ASSERT_EQ(p.Uni, 2);
  EXPECT_FLOAT_EQ(p.Energy.StE1.value, 60.0f);
  EXPECT_FLOAT_EQ(p.Energy.Zero.value, 0.05f);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  Store_Cycle_Results(run);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  int computed = 0;
  for (std::size_t j = 0; j < p.Tof_Refl.size(); ++j) {
    const Energy_Peak& pk = p.Energy_Peaks[j];
    const int e = p.Tof_Refl[j].Entry;
    ASSERT_EQ(e, static_cast<int>(j) + 1);
    if (!pk.Computed) continue;
    ++computed;
    const float d = a.REFS(e, 4, 1), e1 = 60.0f / d;
    EXPECT_FLOAT_EQ(d, pk.d);
    EXPECT_NEAR(a.REFS(e, 2, 1), e1, 1.0e-4f * e1);
    // HG^2 = W + V E1 + U E1^2, HL = X E1 + Y.
    EXPECT_NEAR(a.HALFG(e, 1), std::sqrt(0.02f + 1.0e-5f * e1 * e1), 1.0e-5f);
    EXPECT_NEAR(a.HALFL(e, 1), 0.001f * e1 + 0.01f, 1.0e-5f);
    EXPECT_FLOAT_EQ(a.FF(e, 1) * a.CORR(e, 1), pk.FF);
    if (e > 1) {
      EXPECT_LE(a.REFS(e - 1, 2, 1), a.REFS(e, 2, 1));
    }
  }
  EXPECT_GT(computed, 10);
}

// With a resolution file the calibration and the widths in use are the refined shifts plus
// the file's initial values; what is refined (numbers and multipliers) stays the shift.
TEST_F(Dispersive_Records_Test, ResolutionValuesAreAddedToTheRefinedShifts) {
  for (const char* code : {"rutile_tof", "rutile_ed"}) {
    SCOPED_TRACE(code);
    const bool tof = std::string(code) == "rutile_tof";
    try {
      if (tof)
        Put_Flat_Pattern("rutile_tof.dat", 5000.0f, 4.0f, 15000.0f);
      else
        Put_Flat_Pattern("rutile_ed.dat", 22.0f, 0.02f, 78.0f);
      Set_Up_Run(code);
    } catch (const setup_test::Stopped&) {
      FAIL() << "the set-up stopped";
    }
    Tof_Resolution& r = Resolution_Files()(1).Tof;
    r = Tof_Resolution{};
    r.Zero_i = 0.5f;
    r.Dtt1_i = 2.0f;
    r.Dtt2_i = 0.25f;
    r.Sig1_i = 3.0f;
    r.Alpha0_i = 0.01f;
    r.Beta1_i = 0.002f;
    pcr::Pat(1).Res = 1;
    Cycle_Run run;
    Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
    const Cycle_Pattern& p = run.Patterns[0];
    if (tof) {
      EXPECT_FLOAT_EQ(p.Tof.Zero.value, 3.0f);
      EXPECT_FLOAT_EQ(p.Tof.Res_Zero, 0.5f);
      EXPECT_FLOAT_EQ(p.Tof.Dtt1.value, 6002.0f);
      EXPECT_FLOAT_EQ(p.Tof.Dtt2.value, -1.25f);
      const Tof_Phase& ph = p.Tof_Phases[0];
      EXPECT_FLOAT_EQ(ph[Tof_Slot::Sig1].value, 43.0f);
      EXPECT_FLOAT_EQ(ph[Tof_Slot::Alph0].value, 0.03f);
      EXPECT_FLOAT_EQ(ph[Tof_Slot::Beta1].value, 0.006f);
      EXPECT_FLOAT_EQ(ph[Tof_Slot::Sig0].value, 4.0f);
      EXPECT_EQ(ph[Tof_Slot::Sig1].number, 11);
      EXPECT_EQ(p.Tof.Dtt1.number, 2);
    } else {
      // The zero of the peak energies and of their windows.
      EXPECT_FLOAT_EQ(p.Energy.Zero.value, 0.55f);
      EXPECT_FLOAT_EQ(p.Energy.StE1.value, 62.0f);
      EXPECT_FLOAT_EQ(p.Energy.StE2.value, 0.25f);
      EXPECT_EQ(p.Energy.StE1.number, 2);
    }
    Reset_Resolution_Files();
    units::Close(1);
  }
}

// The cycles of a run refine a time-of-flight or an energy-dispersive pattern: calculated
// from the control file's values, observed as calculated, and refined from a start off in
// scale, cell, coordinate and widths (and an exponential for time of flight), the values
// come back.
struct Refinement_Case {
  const char* code;
  float x0, step, x1;
  int npar;
  std::map<int, float> moves;   // parameter number: move from the true value
  std::vector<std::string> names = {};   // the listing's names of parameters 1, 2, ... (empty: not checked)
};

class Dispersive_Refinement : public Dispersive_Records_Test,
                              public ::testing::WithParamInterface<Refinement_Case> {};

TEST_P(Dispersive_Refinement, PatternRefinesBackToItsModel) {
  const Refinement_Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run(c.code, c.x0, c.step, c.x1));
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, c.npar);
  // Every refined parameter named as its kind names it (the energy's widths U, W, X and Y
  // were blank and StE2 was Dtt2 of time of flight).
  if (!c.names.empty()) {
    ASSERT_EQ(static_cast<int>(c.names.size()), npar);
    for (int k = 1; k <= npar; ++k)
      EXPECT_EQ(ftext::Trimmed(std::string(Dims().Arrays.Refinable_Parameters.NAMPAR(k).View())),
                c.names[static_cast<std::size_t>(k - 1)])
          << "parameter " << k;
  }
  {
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    const std::vector<float> truth = Profile(run);
    cycle_test::Observe_Profile(truth);
  }
  std::vector<float> true_values(static_cast<std::size_t>(npar) + 1);
  for (int k = 1; k <= npar; ++k) true_values[static_cast<std::size_t>(k)] = Model_Value(k);
  const std::map<int, float>& moves = c.moves;
  for (const auto& [k, dv] : moves) Move_Parameter(k, dv);
  int abnormal = 0;
  ASSERT_NO_FATAL_FAILURE(Run_Cycles(npar, abnormal));
  const std::string said = Screen_Lines();
  EXPECT_EQ(abnormal, 0) << said;
  EXPECT_LT(Last_Cycle_Summary().Chi2_Final, 1.0e-3f * Last_Cycle_Summary().Chi2_Initial);
  for (const auto& [k, dv] : moves) {
    const float t = true_values[static_cast<std::size_t>(k)];
    EXPECT_NEAR(Model_Value(k), t, 0.02f * std::abs(dv)) << Dims().Arrays.Refinable_Parameters.NAMPAR(k).View();
  }
}

// The normal equations of a time-of-flight and an energy-dispersive pattern are bitwise
// the same on one thread and on several.
TEST_F(Dispersive_Records_Test, NormalEquationsAreTheSameOnSeveralThreads) {
  for (const Derivative_Case& c : {Derivative_Case{"rutile_tof", 5000.0f, 4.0f, 15000.0f, 19},
                                   Derivative_Case{"rutile_ed", 22.0f, 0.02f, 78.0f, 16}}) {
    SCOPED_TRACE(c.code);
    ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run(c.code, c.x0, c.step, c.x1));
    Cycle_Run run;
    Build_Cycle_Run(run, c.npar);
    Normal_Equations one, many;
    one.Clear(c.npar);
    many.Clear(c.npar);
    Calc_Pattern_Cycle(run.Patterns[0], c.npar, true, true, &one, 1, 0);
    const double s1 = run.Patterns[0].S;
    Calc_Pattern_Cycle(run.Patterns[0], c.npar, true, true, &many, 6, 0);
    EXPECT_EQ(run.Patterns[0].S, s1);
    EXPECT_LT(std::count(one.VX.begin(), one.VX.end(), 0.0f), c.npar);
    EXPECT_EQ(one.VX, many.VX);
    EXPECT_EQ(one.RJAC, many.RJAC);
    units::Close(1);
  }
}

// Time of flight: scale, the 1/d^2 terms of a and c (0.05 % and 0.1 % in the cell), O x,
// Sig-1 and alph0; energy: scale, a and c, O x, W and X (the numbers of the control files),
// and the names of its parameters.
INSTANTIATE_TEST_SUITE_P(
    Patterns, Dispersive_Refinement,
    ::testing::Values(Refinement_Case{"rutile_tof_refine", 5000.0f, 4.0f, 15000.0f, 18,
                                      {{10, -16.0f}, {2, 5.0e-5f}, {15, -1.2e-4f}, {8, -0.0028f}, {11, 4.0f}, {16, 0.003f}}},
                      Refinement_Case{"rutile_ed_refine", 22.0f, 0.02f, 78.0f, 15,
                                      {{10, -0.0008f}, {2, 5.0e-5f}, {15, -1.2e-4f}, {8, -0.0028f}, {12, 0.004f}, {13, 0.0002f}},
                                      {"Zero_pat1", "Cell_A_ph1_pat1", "StE2_pat1", "Bck_0_pat1", "Bck_1_pat1",
                                       "Bck_2_pat1", "Biso_Ti_ph1", "X_O_ph1", "Biso_O_ph1", "Scale_ph1_pat1",
                                       "U-ED_ph1_pat1", "W-ED_ph1_pat1", "X-ED_ph1_pat1", "Y-ED_ph1_pat1",
                                       "Cell_C_ph1_pat1"}}),
    [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace rivano
