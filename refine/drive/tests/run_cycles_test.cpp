// The cycle records built from a control file: the calculated profile and its derivatives
// with respect to every kind of refined value of a constant-wavelength X-ray pattern
// (background, zero and displacement, scale, widths, asymmetry, cell, coordinates,
// displacement and occupancy factors), against central differences of the profile itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/base/thread_pool.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/cw_profile.h"
#include "refine/reflections/reflection_code.h"
#include "refine/drive/cycle_records.h"
#include "refine/drive/final_structure_factors.h"
#include "refine/sfac/model_strf.h"
#include "refine/drive/run_cycles.h"
#include "refine/run/run_setup.h"
#include "refine/drive/tests/cycle_test_support.h"

namespace rivano {
namespace {

using cycle_test::Move_Parameter;
using cycle_test::Put_Flat_Pattern;
using Run_Cycles_Test = cycle_test::Cycle_Test;

// yc + bk at every point of every built pattern from the current values.
std::vector<std::vector<float>> Profiles(Cycle_Run& run) {
  Refresh_Cycle_Run(run);
  std::vector<std::vector<float>> out;
  for (Cycle_Pattern& p : run.Patterns) {
    out.emplace_back();
    if (!p.Refined) continue;
    Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
    for (std::size_t i = 0; i < p.x.size(); ++i) out.back().push_back(p.yc[i] + p.bk[i]);
  }
  return out;
}

// Every refined parameter of the run moves the calculated profile (yc + bk) of its patterns
// as its analytic derivative says, at points on the peaks, their flanks and between them.
void Check_Profile_Derivatives(int npar) {
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  struct Point {
    std::size_t pattern, i;
    std::vector<float> d;
  };
  std::vector<Point> points;
  float ymax = 0.0f;
  for (std::size_t q = 0; q < run.Patterns.size(); ++q) {
    Cycle_Pattern& p = run.Patterns[q];
    ASSERT_TRUE(p.Refined) << "pattern " << q + 1;
    // The derivatives leave out how the Lorentz-polarisation factor follows a moving peak: the
    // differences are taken with each reflection's factor kept at its starting value.
    auto kept = std::make_shared<std::map<std::pair<int, int>, float>>();
    p.Angle_Factor = [factor = p.Angle_Factor, kept](const Cw_Reflection& r, float sn, float cs, float tt) {
      const auto key = std::make_pair(r.Entry, r.K);
      const auto it = kept->find(key);
      return it != kept->end() ? it->second : kept->emplace(key, factor(r, sn, cs, tt)).first->second;
    };
    ASSERT_GT(p.Refl.size(), 10u);
    Normal_Equations ne;
    ne.Clear(npar);
    Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
    ASSERT_EQ(p.Table.Status, 0);
    float top = 0.0f;
    for (float v : p.yc) top = std::max(top, v);
    const std::size_t before = points.size();
    for (std::size_t i = 0; i < p.x.size(); i += 7) {
      if (!p.Table.Has(static_cast<int>(i)) || !(p.yc[i] > 1.0e-3f * top)) continue;
      Point pt{q, i, std::vector<float>(static_cast<std::size_t>(npar), 0.0f)};
      Calc_Profile_Cw(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl, p.Peaks, pt.d);
      if (p.Background_Derivatives) p.Background_Derivatives(static_cast<int>(i), p.x[i], pt.d);
      ymax = std::max(ymax, p.yc[i] + p.bk[i]);
      points.push_back(std::move(pt));
    }
    ASSERT_GT(points.size() - before, 20u) << "pattern " << q + 1;
  }
  const Pcr_Model& m = Pcr_Model_State();
  const auto base = Profiles(run);
  for (int k = 1; k <= npar; ++k) {
    float slope = 0.0f;
    for (const Point& pt : points) slope = std::max(slope, std::abs(pt.d[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "parameter " << k << " has no derivative";
    float v = 0.0f;
    for (const Refinable_Block* b : {static_cast<const Refinable_Block*>(&m.Atom_Parameters),
                                     static_cast<const Refinable_Block*>(&m.Phase_Pattern_Parameters),
                                     static_cast<const Refinable_Block*>(&m.Pattern_Global_Parameters)})
      for (std::size_t i = 0; i < b->Number.size() && v == 0.0f; ++i)
        if (b->Number[i] == k) v = b->Value[i];
    // Steps of a few sizes, the best one counts: large enough that the single-precision
    // positions do not round the move away, small enough that the profile is nearly linear
    // over it (a coordinate moves the structure factor far from linearly).
    const float reach = ymax / slope;
    std::vector<float> steps{0.1f * reach, 0.02f * reach, 0.004f * reach};
    if (v != 0.0f) steps.insert(steps.end(), {1.0e-3f * std::abs(v), 2.5e-4f * std::abs(v)});
    double worst = 1.0e300, scale = 0.0;
    int used = 0;
    for (const float h : steps) {
      Move_Parameter(k, h);
      const auto up = Profiles(run);
      Move_Parameter(k, -2.0f * h);
      const auto dn = Profiles(run);
      Move_Parameter(k, h);
      double w = 0.0, sc = 0.0;
      int u_count = 0;
      for (const Point& pt : points) {
        const double u = up[pt.pattern][pt.i], d = dn[pt.pattern][pt.i], b = base[pt.pattern][pt.i];
        const double num = (u - d) / (2.0 * h);
        sc = std::max(sc, std::abs(num));
        // A peak's window edge that passes the point makes the profile jump there: the
        // one-sided differences then disagree, and the point says nothing of the derivative.
        if (std::abs((u - b) - (b - d)) / h > 0.5 * std::abs(num) + 1.0e-3 * slope) continue;
        ++u_count;
        w = std::max(w, std::abs(num - pt.d[static_cast<std::size_t>(k - 1)]));
      }
      if (u_count > static_cast<int>(points.size()) / 2 && w / std::max(sc, 1e-30) < worst / std::max(scale, 1e-30)) {
        worst = w;
        scale = sc;
        used = u_count;
      }
    }
    EXPECT_GT(scale, 0.0) << "parameter " << k << " moves nothing";
    EXPECT_GT(used, static_cast<int>(points.size()) / 2) << "parameter " << k;
    EXPECT_LT(worst, 2.0e-2 * scale) << "parameter " << k << " ("
                                     << Dims().Arrays.Refinable_Parameters.NAMPAR(k).View() << ")";
  }
}

TEST_F(Run_Cycles_Test, ProfileDerivativesOfEveryRefinedKindMatchCentralDifferences) {
  Put_Flat_Pattern("rutile_codes.dat", 20.0f, 0.02f, 80.0f);
  Set_Up_Run("rutile_codes");
  ASSERT_EQ(pcr::H().Refined_Parameter_Count, 18);
  Check_Profile_Derivatives(18);
}

// Two phases: the cycles order the reflections of both by position; the run's arrays follow
// that order, and each point's range of contributing reflections (KR) names the entries of
// the peaks that reach it, with their intensities.
TEST_F(Run_Cycles_Test, ArraysTakeTheOrderOfTheCyclesAndThePointsTheirRanges) {
  Put_Flat_Pattern("rutile_silicon.dat", 10.0f, 0.05f, 100.0f);
  Set_Up_Run("rutile_silicon", std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/");
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_EQ(p.Phases.size(), 2u);
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);
  Store_Cycle_Results(run);
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  const int n = static_cast<int>(p.Refl.size());
  bool mixed = false;
  for (int e = 1; e <= n; ++e) {
    EXPECT_EQ(p.Refl[static_cast<std::size_t>(e - 1)].Entry, e);
    const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(e, 1));
    EXPECT_EQ(f.phase, p.Refl[static_cast<std::size_t>(e - 1)].Phase);
    EXPECT_EQ(f.h, p.Refl[static_cast<std::size_t>(e - 1)].h);
    if (e > 1) {
      EXPECT_LE(a.REFS(e - 1, 2, 1), a.REFS(e, 2, 1));
      mixed = mixed || Decode_Reflection_Code(a.IREFS(e - 1, 1)).phase != f.phase;
    }
    EXPECT_FLOAT_EQ(a.FF(e, 1) * a.CORR(e, 1), p.Peaks[static_cast<std::size_t>(e - 1)].FF);
  }
  EXPECT_TRUE(mixed) << "the two phases' reflections interleave";
  const std::int64_t mx = a.MLT.Extent(0);
  int reached = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    const std::int64_t kr = Dims().Arrays.Pattern_Arrays.KR(static_cast<std::int64_t>(i) + 1, 1);
    if (!p.Table.Has(static_cast<int>(i))) {
      EXPECT_EQ(kr, 0);
      continue;
    }
    ++reached;
    EXPECT_EQ(kr % mx, p.Table.First[i] + 1);
    EXPECT_EQ(kr / mx, p.Table.Last[i] + 1);
  }
  EXPECT_GT(reached, 100);
}

// A magnetic phase: its reflections take the magnetic structure factor that the dispatch of the
// family chooses for them (they had no intensity before).
TEST_F(Run_Cycles_Test, MagneticPhaseTakesItsStructureFactorFromTheDispatch) {
  Put_Flat_Pattern("strf_magnetic_neutron.dat", 10.0f, 0.1f, 120.0f);
  Set_Up_Run("strf_magnetic_neutron", std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/");
  Cycle_Run run;
  Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_FALSE(p.Refl.empty());
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  Strf_Phase_Views views;
  Strf_Phase_Model model;
  Strf_Phase_Model_From_Model(1, 1, views, model);
  int computed = 0;
  for (std::size_t j = 0; j < p.Refl.size(); ++j) {
    const Cw_Peak& pk = p.Peaks[j];
    if (!pk.Computed) continue;
    const Cw_Reflection& r = p.Refl[j];
    const Reflection_Vector v = Vector_Of<Cw_Slot>(r, p.Phases[0]);
    const Strf_Reflection sr = cycle_test::Profile_Road_Reflection(r, v);
    const Reflection_Strf_Result want = Calc_Reflection_Strf(model, sr, Strf_Road::Refinement, {}, false);
    ASSERT_TRUE(want.Computed);
    EXPECT_NEAR(pk.FF, want.fc2, 1e-4 * std::abs(want.fc2) + 1e-6) << j;
    if (pk.FF > 0.0f) ++computed;
  }
  EXPECT_GT(computed, 5);
}

// A phase whose structure factor the cycles cannot form (a rigid-body phase), or a pattern of
// integrated intensities, stops the run with what is missing instead of refining the rest.
TEST_F(Run_Cycles_Test, WhatTheCyclesCannotComputeStopsTheRun) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"rigid_body_minus_4", [] { Pcr_Model_State().Phases[0].Jbt = -4; },
       " => Phase  1 (Jbt =  -4): its structure factor is not available in this program"},
      {"integrated_intensities", [] { pcr::Pat(1).Int = true; },
       " => Pattern  1: refinement against integrated intensities is not available in this program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.boxes.clear();
    Put_Flat_Pattern("rutile_codes.dat", 20.0f, 0.02f, 80.0f);
    Set_Up_Run("rutile_codes");
    c.spoil();
    int abnormal = 0;
    bool stopped = false;
    try {
      Run_Refinement_Cycles(abnormal, pcr::H().Refined_Parameter_Count);
    } catch (const setup_test::Stopped&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped);
    ASSERT_FALSE(screen.boxes.empty());
    EXPECT_EQ(screen.boxes.back(), c.said);
  }
}

// A calculation (Job 2) applies no shift: its one profile pass is the final profile, and the
// structure factors and the profile are not computed a second time. A refinement computes
// the profile again from the values its last shifts left.
TEST_F(Run_Cycles_Test, CalculationKeepsTheProfileOfItsOnePass) {
  for (const int job : {2, 0}) {
    SCOPED_TRACE(job);
    Put_Flat_Pattern("rutile_codes.dat", 20.0f, 0.02f, 80.0f);
    Set_Up_Run("rutile_codes");
    pcr::Pat(1).Job = job;
    pcr::H().NCY = 1;
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, job == 0 ? pcr::H().Refined_Parameter_Count : 0);
    EXPECT_EQ(abnormal, 0);
    EXPECT_EQ(Last_Cycle_Summary().Final_Profile, job == 0);
  }
}

// A pass without derivatives whose model the run may end with keeps the structure factor of
// every reflection of a phase with its own nuclear table at the s^2 of the reflection's
// d-spacing, and the end of the run takes those instead of forming them again: the same bits
// as it forms itself, for a constant-wavelength pattern with two wavelengths, a time-of-flight
// and an energy-dispersive one. A refresh of the tables (a moved atom) leaves them out.
TEST_F(Run_Cycles_Test, KeptEndOfRunStructureFactorsAreThoseTheEndForms) {
  struct Case {
    const char* code;
    float x0, step, x1;
  };
  for (const Case& c : {Case{"rutile_codes", 20.0f, 0.02f, 80.0f}, Case{"rutile_tof", 5000.0f, 4.0f, 15000.0f},
                        Case{"rutile_ed", 22.0f, 0.02f, 78.0f}}) {
    SCOPED_TRACE(c.code);
    ASSERT_NO_FATAL_FAILURE(Set_Up_Flat_Run(c.code, c.x0, c.step, c.x1));
    const int npar = pcr::H().Refined_Parameter_Count;
    Cycle_Run run;
    Build_Cycle_Run(run, npar);
    Cycle_Pattern& p = run.Patterns[0];
    Cycle_Pattern_Data& d = run.Data[0];
    const bool dispersive = p.Uni != 0;
    const std::size_t nref = dispersive ? p.Tof_Refl.size() : p.Refl.size();
    ASSERT_GT(nref, 10u);
    // The arrays the end of the run fills, as bits.
    auto end_of_run = [&] {
      Store_Cycle_Results(run);
      Store_Final_Structure_Factors(run);
      const Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
      std::vector<std::uint32_t> bits;
      for (std::size_t j = 0; j < nref; ++j) {
        const int e = dispersive ? p.Tof_Refl[j].Entry : p.Refl[j].Entry;
        for (const float v : {a.ASFA(e, 1), a.BSFA(e, 1), a.FHASEN(e, 1)}) {
          std::uint32_t u;
          std::memcpy(&u, &v, sizeof u);
          bits.push_back(u);
        }
      }
      return bits;
    };
    d.Keep_Final_Strf = true;
    Calc_Pattern_Cycle(p, npar, true, false, nullptr, 1, 0);
    int kept = 0;
    for (std::size_t j = 0; j < nref; ++j) {
      const Cw_Reflection& r = dispersive ? p.Tof_Refl[j] : p.Refl[j];
      const bool computed = p.Uni == 1 ? p.Tof_Peaks[j].Computed : p.Uni == 2 ? p.Energy_Peaks[j].Computed : p.Peaks[j].Computed;
      if (!computed) continue;
      const float dsp = p.Uni == 1 ? p.Tof_Peaks[j].d : p.Uni == 2 ? p.Energy_Peaks[j].d : p.Peaks[j].d;
      const double ss = 0.25 / (static_cast<double>(dsp) * dsp);
      EXPECT_NE(d.Kept_Final_Strf(j, r.Phase, {r.h, r.k, r.l}, ss), nullptr) << r.h << " " << r.k << " " << r.l;
      ++kept;
    }
    EXPECT_GT(kept, 10);
    const std::vector<std::uint32_t> taken = end_of_run();
    ++d.Strf_Generation;   // the end of the run forms every one itself
    const std::vector<std::uint32_t> formed = end_of_run();
    EXPECT_TRUE(taken == formed);
    // An atom moved and the tables refreshed: the kept values are those of another model.
    d.Strf_Generation -= 1;
    const Pcr_Model& m = Pcr_Model_State();
    const auto atom = std::find_if(m.Atom_Parameters.Number.begin(), m.Atom_Parameters.Number.end(),
                                   [](int n) { return n > 0; });
    ASSERT_NE(atom, m.Atom_Parameters.Number.end());
    Move_Parameter(*atom, 0.05f);
    Refresh_Cycle_Run(run);
    EXPECT_FALSE(end_of_run() == formed);
  }
}

// The peak data of a pattern on several threads: the corrections the intensity function
// keeps by entry (preferred orientation and a wavelength-dependent term, so that the two
// wavelengths of one entry differ) are those of one thread, entry by entry, as are the
// intensities and the profile.
TEST_F(Run_Cycles_Test, PeakPassOnSeveralThreadsKeepsTheCorrectionsOfOneThread) {
  Put_Flat_Pattern("rutile_codes.dat", 20.0f, 0.02f, 80.0f);
  Set_Up_Run("rutile_codes");
  const Cycle_Phase_Sources saved = Cycle_Phase_Source();
  Cycle_Phase_Source().Corrections = [saved](int pattern, int phase) {
    PO_Settings po = saved.Corrections(pattern, phase);
    po.Pref1.Value = 0.35f;
    po.Axes[0].P = {1.0f, 1.0f, 0.0f};
    po.P0_mabs.Value = 0.9f;
    po.Cp_mabs.Value = 0.2f;
    po.Tau_mabs.Value = 0.5f;
    po.Lambda_rat.Value = 1.01f;
    return po;
  };
  struct Result {
    std::vector<float> corr, ff, yc;
  };
  auto pass = [](int threads, bool parallel) {
    Set_Run_Threads(threads);
    Cycle_Run run;
    Build_Cycle_Run(run, pcr::H().Refined_Parameter_Count);
    Cycle_Pattern& p = run.Patterns[0];
    EXPECT_TRUE(p.Parallel_Peaks);
    p.Parallel_Peaks = parallel;
    Normal_Equations ne;
    ne.Clear(run.npar);
    Calc_Pattern_Cycle(p, run.npar, true, true, &ne, threads, 0);
    Result r;
    r.corr = run.Data[0].Corr;
    for (const Cw_Peak& pk : p.Peaks) r.ff.push_back(pk.FF);
    r.yc = p.yc;
    return r;
  };
  const Result one = pass(1, false);
  ASSERT_GT(one.corr.size(), 10u);
  EXPECT_TRUE(std::any_of(one.corr.begin() + 1, one.corr.end(), [](float c) { return c != 1.0f; }));
  for (int threads : {2, 7}) {
    SCOPED_TRACE(threads);
    const Result m = pass(threads, true);
    EXPECT_TRUE(one.corr == m.corr);
    EXPECT_TRUE(one.ff == m.ff);
    EXPECT_TRUE(one.yc == m.yc);
  }
  Set_Run_Threads(0);
  Cycle_Phase_Source() = saved;
}

// The examples: X-ray with a doublet and asymmetry, neutron with an anisotropic atom on a
// special position, and the joint refinement of one phase on both.
class Example_Derivatives : public Run_Cycles_Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(Example_Derivatives, MatchCentralDifferences) {
  const std::string name = GetParam();
  Set_Up_Run(name, std::string(RVS_SOURCE_DIR) + "/examples/" + name + "/");
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_GT(npar, 10);
  Check_Profile_Derivatives(npar);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example_Derivatives, ::testing::Values("rutile", "perovskite", "joint", "magnetic"));

}  // namespace
}  // namespace rivano
