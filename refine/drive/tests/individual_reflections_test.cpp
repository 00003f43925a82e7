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

#include "refine/lsq/bragg_r_factors.h"
#include "refine/lsq/normal_equations.h"
#include "lib/peaks/tof_peak_shapes.h"
#include "refine/patterns/pattern_state.h"
#include "refine/output/end_of_run.h"
#include "refine/output/reflection_files.h"
#include "refine/output/reflection_lists.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/profile/cw_profile.h"
#include "refine/profile/tof_profile.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/drive/cycle_records.h"
#include "refine/sfac/model_strf.h"
#include "refine/drive/run_cycles.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Profile;
using cycle_test::Model_Value;
using cycle_test::Move_Parameter;
using cycle_test::Name;
using cycle_test::Put_Flat_Pattern;
using Special_Reflections_Test = cycle_test::Cycle_Test;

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
  std::vector<cycle_test::Profile_Point> points;
  float ymax = 0.0f;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (!p.Table.Has(static_cast<int>(i))) continue;
    cycle_test::Profile_Point pt{i, std::vector<float>(static_cast<std::size_t>(npar), 0.0f)};
    Point_Profile(p, i, pt.d);
    ymax = std::max(ymax, p.yc[i] + p.bk[i]);
    points.push_back(std::move(pt));
  }
  ASSERT_GT(points.size(), 100u);
  cycle_test::Expect_Derivatives_Match_Differences(points, ymax, npar, [&] { return Profile(run); });
}

struct Special_Case {
  const char* code;
  float x0, step, x1;
  int npar;
  int marked;   // reflections of the pattern that carry special values
};

class Special_Derivatives : public Special_Reflections_Test,
                            public ::testing::WithParamInterface<Special_Case> {};

// The TCH and time-of-flight patterns refine the scale and, of two special reflections, the
// Gaussian and Lorentzian terms and the shift of the first and the shift, U and size terms of
// the second: every one of the five values is a refined parameter of some reflection. The
// pseudo-Voigt pattern, whose peaks have no Lorentzian width, refines the Gaussian term and
// the shifts.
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
    const std::string said = Screen_Lines(true);
    FAIL() << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, Special_Derivatives,
                         ::testing::Values(Special_Case{"rutile_special", 20.0f, 0.02f, 80.0f, 7, 4},
                                           Special_Case{"rutile_special_pv", 20.0f, 0.02f, 80.0f, 4, 4},
                                           Special_Case{"rutile_tof_special", 5000.0f, 4.0f, 15000.0f, 7, 2}),
                         [](const auto& info) { return std::string(info.param.code); });

// A pattern calculated with one reflection shifted and broadened (and another shifted, with
// its U and size terms), refined from a start where all those values are 0: the values come
// back, and the rewritten control file and the listing of the last cycle show them.
TEST_F(Special_Reflections_Test, ShiftedAndBroadenedReflectionRefinesBack) {
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run("rutile_special", 20.0f, 0.02f, 80.0f));
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 7);
  {
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    const std::vector<float> truth = Profile(run);
    cycle_test::Observe_Profile(truth);
  }
  std::vector<float> truth(static_cast<std::size_t>(npar) + 1);
  for (int k = 1; k <= npar; ++k) truth[static_cast<std::size_t>(k)] = Model_Value(k);
  Move_Parameter(1, 0.0005f);   // the scale, 5 %
  for (int k = 2; k <= npar; ++k) Move_Parameter(k, -truth[static_cast<std::size_t>(k)]);
  for (int k = 2; k <= npar; ++k) ASSERT_EQ(Model_Value(k), 0.0f) << Name(k);
  Clear(7);
  int abnormal = 0;
  ASSERT_NO_FATAL_FAILURE(Run_Cycles(npar, abnormal));
  const std::string said = Screen_Lines();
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

// The Bragg R-factor of phase p in pattern 1 computed from what the cycles leave in the run's
// arrays: the peak data of each reflection (position, width, exponentials, mixing, d, the
// intensity factor, FF and CORR), the calculated profile, the background and the range of
// reflections of each point, with the back-to-back exponentials of shape 9.
float Time_Of_Flight_R_Bragg(int p, float zero, float dtt2, float wdt) {
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  const int npts = Pattern_Readers()(1).NPTS;
  const std::int64_t mx = Dims().Dimension_Limits.MaxREFLX;
  float ymax = 0.0f;
  for (int i = 1; i <= npts; ++i) ymax = std::max(ymax, pa.Y(i, 1));
  const float scale = Pcr_Model_State().Phase_Pattern_Parameters.V(p, 1, 1);
  int nref = 0;
  for (int q = 1; q <= pcr::H().Nph; ++q) nref += Reflection_Count()(q, 1);
  double sio = 0.0, sdi = 0.0;
  for (int W = 1; W <= nref; ++W) {
    if (Decode_Reflection_Code(a.IREFS(W, 1)).phase != p) continue;
    const float H = a.REFS(W, 1, 1), d = a.REFS(W, 4, 1), alpha = a.REFS(W, 5, 1), beta = a.REFS(W, 6, 1);
    const float M = a.REFS(W, 2, 1) + zero + dtt2 * d * d;
    const float lo = M - wdt * (H + 1.3862944f / alpha), hi = M + wdt * (H + 1.3862944f / beta);
    gemlat::Use_Lorentzian = a.HALFL(W, 1) > 0.001f;
    double sc = 0.0, so = 0.0;
    for (int i = 1; i <= npts; ++i) {
      const float x = pa.TXV(i, 1);
      const std::int64_t kr = pa.KR(i, 1);
      if (x < lo || x > hi || kr == 0 || kr == mx) continue;
      const float delta = x - M;
      if (delta * delta / (H * H) > wdt * wdt) continue;
      float om = 0.0f;
      gemlat::Calc_Back_To_Back_Gauss(delta, alpha, beta, H, a.GAM(W, 1), om);
      const float step = i < npts ? pa.TXV(i + 1, 1) - x : x - pa.TXV(i - 1, 1);
      const double g = static_cast<double>(step) * om;
      sc += g;
      const float yc = pa.YC(i, 1);
      so += std::abs(yc) > 1.0e-6f * ymax ? g * (pa.Y(i, 1) - pa.BK(i, 1)) / yc : g;
    }
    const double K = static_cast<double>(scale) * a.REFS(W, 3, 1) * a.FF(W, 1) * a.CORR(W, 1);
    const double io = std::max(1.0e-8, K * so), ic = std::max(1.0e-8, K * sc);
    sio += io;
    sdi += std::abs(io - ic);
  }
  return static_cast<float>(100.0 * sdi / std::max(1.0, sio));
}

// A time-of-flight pattern of a nuclear phase and a purely magnetic one, observed with the
// magnetic phase 30 % stronger than the model: the magnetic R-factor that the cycle lists for
// the magnetic phase (and the Bragg R-factor of the nuclear one) are the ones computed from
// the arrays the cycles leave.
TEST_F(Special_Reflections_Test, TimeOfFlightMagneticRFactorFollowsTheStoredArrays) {
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run("tof_magnetic", 5000.0f, 4.0f, 15000.0f));
  ASSERT_EQ(pcr::Pat(1).Uni, 1);
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const float magnetic_scale = pp.V(2, 1, 1);
  pp.V(2, 1, 1) = 1.3f * magnetic_scale;
  {
    Cycle_Run run;
    Build_Cycle_Run(run, 0);
    const std::vector<float> observed = Profile(run);
    cycle_test::Observe_Profile(observed, 1.0f);
  }
  pp.V(2, 1, 1) = magnetic_scale;
  Clear(7);
  int abnormal = 0;
  ASSERT_NO_FATAL_FAILURE(Run_Cycles(0, abnormal));
  ASSERT_EQ(abnormal, 0);
  // The last factors listed for each phase.
  const auto out = Records(7);
  std::map<int, std::pair<std::string, float>> listed;
  for (std::size_t j = 0; j + 1 < out.size(); ++j) {
    int p = 0;
    if (std::sscanf(out[j].c_str(), " => Phase:%d", &p) != 1) continue;
    const std::string& next = out[j + 1];
    const auto colon = next.find(':');
    if (colon == std::string::npos) continue;
    listed[p] = {next.substr(0, colon), std::strtof(next.c_str() + colon + 1, nullptr)};
  }
  ASSERT_EQ(listed.count(1), 1u);
  ASSERT_EQ(listed.count(2), 1u);
  EXPECT_EQ(listed[2].first, " => Magnetic R-factor");
  EXPECT_EQ(listed[1].first, " =>    Bragg R-factor");
  const float zero = 3.0f, dtt2 = -1.5f, wdt = 8.0f;
  const float magnetic = Time_Of_Flight_R_Bragg(2, zero, dtt2, wdt), nuclear = Time_Of_Flight_R_Bragg(1, zero, dtt2, wdt);
  EXPECT_GT(magnetic, 5.0f);
  EXPECT_NEAR(listed[2].second, magnetic, 0.005f * magnetic + 0.01f);
  EXPECT_NEAR(listed[1].second, nuclear, 0.005f * nuclear + 0.01f);
  EXPECT_LT(nuclear, magnetic);
  // The end of the run finds the same factors, from the profile with its background.
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= Pattern_Readers()(1).NPTS; ++i) pa.YC(i, 1) += pa.BK(i, 1);
  std::vector<float> fraction, sigma;
  Write_Final_Reflection_Lists(1, fraction, sigma);
  EXPECT_NEAR(Pcr_Model_State().Phases[1].Pp[0].R_Bragg, magnetic, 0.005f * magnetic);
  EXPECT_NEAR(Pcr_Model_State().Phases[0].Pp[0].R_Bragg, nuclear, 0.005f * nuclear + 0.01f);
}

// A nuclear and magnetic phase (k = 0) on a time-of-flight bank and on a constant-wavelength
// pattern: the magnetic part of each reflection's squared structure factor, which the
// structure-factor dispatch keeps apart, goes into the magnetic-part array (the background
// column holds the background alone); FF holds the sum.
struct Pattern_Case {
  const char* code;
  float x0, step, x1;
};

class Magnetic_Parts : public Special_Reflections_Test, public ::testing::WithParamInterface<Pattern_Case> {};

TEST_P(Magnetic_Parts, AreStoredApartAndSummedInFF) {
  const Pattern_Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run(c.code, c.x0, c.step, c.x1));
  Cycle_Run run;
  Build_Cycle_Run(run, 0);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  Store_Cycle_Results(run);
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, views, model);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  const auto npts = static_cast<std::int64_t>(p.x.size());
  const bool tof = p.Uni == 1;
  const std::size_t nref = tof ? p.Tof_Refl.size() : p.Refl.size();
  int both = 0;
  for (std::size_t j = 0; j < nref; ++j) {
    const Cw_Reflection& r = tof ? static_cast<const Cw_Reflection&>(p.Tof_Refl[j]) : p.Refl[j];
    if (tof ? !p.Tof_Peaks[j].Computed : !p.Peaks[j].Computed) continue;
    const Reflection_Vector v = tof ? Vector_Of<Tof_Slot>(r, p.Tof_Phases[0]) : Vector_Of<Cw_Slot>(r, p.Phases[0]);
    const Strf_Reflection sr = cycle_test::Profile_Road_Reflection(r, v);
    const Reflection_Strf_Result want = Calc_Reflection_Strf(model, sr, Strf_Road::Refinement, {}, false);
    ASSERT_TRUE(want.Computed);
    ASSERT_TRUE(want.Job.Keep_Magnetic_Part);
    const float mag = static_cast<float>(want.Magnetic_Part);
    EXPECT_NEAR(Magnetic_Part(r.Entry, 1), mag, 1.0e-5f * std::abs(mag) + 1.0e-6f) << j;
    EXPECT_NEAR(a.FF(r.Entry, 1), static_cast<float>(want.fc2), 1.0e-5f * std::abs(want.fc2) + 1.0e-6f) << j;
    if (mag > 1.0e-3f && a.FF(r.Entry, 1) > mag + 1.0e-3f) ++both;
  }
  EXPECT_GT(both, 10) << "reflections with a nuclear and a magnetic part";
  for (std::int64_t i = 1; i <= npts; ++i) ASSERT_FLOAT_EQ(pa.BK(i, 1), p.bk[static_cast<std::size_t>(i - 1)]) << i;
  for (std::int64_t i = npts + 1; i <= pa.BK.Extent(0); ++i) ASSERT_EQ(pa.BK(i, 1), 0.0f) << i;
}

INSTANTIATE_TEST_SUITE_P(Patterns, Magnetic_Parts,
                         ::testing::Values(Pattern_Case{"tof_nuclear_magnetic", 5000.0f, 4.0f, 15000.0f},
                                           Pattern_Case{"cw_nuclear_magnetic", 10.0f, 0.1f, 120.0f}),
                         [](const auto& info) { return std::string(info.param.code); });

// The time-of-flight resolution template of the end of the run: each reflection's line gives
// its own refined shift when it has one (5 and -4 microseconds for the two special
// reflections of the control file), 0 for the others.
TEST_F(Special_Reflections_Test, TimeOfFlightTemplateGivesTheSpecialShifts) {
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run("rutile_tof_special", 5000.0f, 4.0f, 15000.0f));
  Cycle_Run run;
  Build_Cycle_Run(run, 0);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  Store_Cycle_Results(run);
  // The d-spacing of each special reflection with its shift.
  std::map<int, float> shift_of_d;   // d in 1e-4 angstrom
  for (std::size_t j = 0; j < p.Tof_Refl.size(); ++j)
    if (p.Tof_Refl[j].Special && p.Tof_Peaks[j].Computed)
      shift_of_d[static_cast<int>(std::lround(p.Tof_Peaks[j].d * 1.0e4f))] = (*p.Tof_Refl[j].Special)[2].value;
  ASSERT_EQ(shift_of_d.size(), 2u);
  End_Of_Run().Tof_Template.fill(false);
  End_Of_Run().Tof_Template[0] = true;
  Open_Tof_Template();
  std::vector<float> fraction, sigma;
  Write_Final_Reflection_Lists(1, fraction, sigma);
  Close_Tof_Template();
  End_Of_Run().Tof_Template[0] = false;
  int lines = 0, special = 0;
  for (const std::string& l : File_Lines("TOF_irf_file.irf")) {
    float d = 0, s2 = 0, g = 0, al = 0, be = 0, shift = 0;
    if (std::sscanf(l.c_str(), "%f %f %f %f %f %f", &d, &s2, &g, &al, &be, &shift) != 6) continue;
    ++lines;
    float want = 0.0f;
    for (const auto& [dd, s] : shift_of_d)
      if (std::abs(dd * 1.0e-4f - d) < 1.0e-4f) {
        want = s;
        ++special;
      }
    EXPECT_NEAR(shift, want, 1.0e-4f) << l;
  }
  EXPECT_GT(lines, 10);
  EXPECT_EQ(special, 2);
}

// A purely magnetic phase of a constant-wavelength pattern: the cycle lists its factor as the
// magnetic R-factor.
TEST_F(Special_Reflections_Test, MagneticPhaseListsItsMagneticRFactor) {
  Put_Flat_Pattern("strf_magnetic_neutron.dat", 10.0f, 0.1f, 120.0f);
  Set_Up_Run("strf_magnetic_neutron", std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/");
  Cycle_Run run;
  Build_Cycle_Run(run, 0);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  std::vector<Rf_Pattern> patterns{Bragg_R_Pattern(p)};
  ASSERT_EQ(patterns[0].Phases.size(), 1u);
  EXPECT_EQ(patterns[0].Phases[0].Jbt, 1);
  Rf_Run r;
  r.Patterns = &patterns;
  Clear(7);
  ASSERT_TRUE(Calc_Bragg_R_Factors(r, true, 1));
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Magnetic R-factor:"));
  EXPECT_FALSE(Has(out, " =>    Bragg R-factor:"));
}

// Time-of-flight and energy-dispersive patterns observed from a model whose cell and widths
// differ from the one refined: the Bragg R-factor that the cycles form from their records
// (positions with the calibration, widths, exponentials) is the one the end of the run forms
// from the run's arrays.
struct Agreement_Case {
  const char* code;
  float x0, step, x1;
  int width_slot;   // the width term that is widened: Sig-1 (4) or U (3)
};

class Dispersive_R_Factors : public Special_Reflections_Test,
                             public ::testing::WithParamInterface<Agreement_Case> {};

TEST_P(Dispersive_R_Factors, CyclesAndEndOfRunAgree) {
  const Agreement_Case& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run(c.code, c.x0, c.step, c.x1));
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // Observed with the a and b terms 0.3 % larger and the peaks 10 % wider.
  const float a = pp.V(1, 6, 1), b = pp.V(1, 7, 1), wide = pp.V(1, c.width_slot, 1);
  pp.V(1, 6, 1) = 1.003f * a;
  pp.V(1, 7, 1) = 1.003f * b;
  pp.V(1, c.width_slot, 1) = 1.21f * wide;
  Cycle_Run run;
  Build_Cycle_Run(run, 0);
  const std::vector<float> observed = Profile(run);
  cycle_test::Observe_Profile(observed, 1.0f);
  pp.V(1, 6, 1) = a;
  pp.V(1, 7, 1) = b;
  pp.V(1, c.width_slot, 1) = wide;
  Cycle_Pattern& p = run.Patterns[0];
  p.y.assign(observed.begin(), observed.end());
  Refresh_Cycle_Run(run);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  std::vector<Rf_Pattern> patterns{Bragg_R_Pattern(p)};
  ASSERT_EQ(patterns[0].Uni, p.Uni);
  Rf_Run r;
  r.Patterns = &patterns;
  ASSERT_TRUE(Calc_Bragg_R_Factors(r, false, 1));
  const float cycles = patterns[0].Phases[0].R_Bragg;
  EXPECT_GT(cycles, 0.5f);
  Store_Cycle_Results(run);
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= Pattern_Readers()(1).NPTS; ++i) pa.YC(i, 1) += pa.BK(i, 1);
  std::vector<float> fraction, sigma;
  Write_Final_Reflection_Lists(1, fraction, sigma);
  EXPECT_NEAR(Pcr_Model_State().Phases[0].Pp[0].R_Bragg, cycles, 0.01f * cycles);
}

INSTANTIATE_TEST_SUITE_P(Patterns, Dispersive_R_Factors,
                         ::testing::Values(Agreement_Case{"rutile_tof", 5000.0f, 4.0f, 15000.0f, 4},
                                           Agreement_Case{"rutile_ed", 22.0f, 0.02f, 78.0f, 3}),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace rivano
