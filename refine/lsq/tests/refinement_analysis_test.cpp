/*
 * Runs Write_Refinement_Analysis on a small pattern and checks both the record it returns and the
 * text it writes. The fixture builds the pattern p_; a test edits it, mostly adds reflections
 * through Refl, runs the analysis and then reads the record or the files behind units 8 and 2. The
 * call also changes its input: each phase's D goes in as a weight and comes back as a fraction of
 * the sum, so some tests set D again before a second run. The text is read after the run, because
 * reading it closes the unit.
 */
#include "refine/lsq/refinement_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/tests/temp_dir.h"
#include "refine/pcr/pcr_model.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivano {
namespace {

// A 2theta pattern of 100 points from 10 degrees in steps of 0.1, the summary on unit 8
// and the run-parameter file on unit 2.
class Analysis_Test : public units_test::Temp_Dir_Test {
 public:
  Analysis_Test() : Temp_Dir_Test("rvs_analysis_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    // The control-file model is shared between tests, so the header and the phase-pattern values
    // are reset before this pattern is built.
    Pcr_Model_State().Head = Run_Header{};
    Init_Phase_Pattern_Defaults();
    ASSERT_EQ(units::Open(8, "run.sum"), 0);
    ASSERT_EQ(units::Open(2, "run.rpa"), 0);
    p_.n = 1;
    p_.Constant_Step = true;
    p_.Thmin = 10.0f;
    p_.Step = 0.1f;
    Points(100);
    p_.Phases.resize(1);
    p_.Phases[0].D = 1.0f;
    p_.SumY = 1000.0f;
    p_.SumYnet = 500.0f;
    p_.Rp = 10.0f;
    p_.cRp = 15.0f;
  }
  void TearDown() override {
    units::Close(8);
    units::Close(2);
    Temp_Dir_Test::TearDown();
  }
  // Restarts the pattern with n points. KR = 0 means that no reflection reaches the point, so a
  // call made after Refl would discard the ranges that Refl has stored.
  void Points(int n) {
    p_.Y.assign(static_cast<std::size_t>(n), 100.0f);
    p_.VAR.assign(static_cast<std::size_t>(n), 100.0f);
    p_.YC.assign(static_cast<std::size_t>(n), 0.0f);
    p_.BK.assign(static_cast<std::size_t>(n), 0.0f);
    p_.KR.assign(static_cast<std::size_t>(n), 0);
  }
  // A reflection at 2theta t of width h and phase k; every point gets first..last = all.
  void Refl(float t, float h, int k = 1, int component = 1) {
    // The last field is the d-spacing by Bragg's law for a wavelength of 1.5406: at t = 60 the
    // half angle is 30 degrees, 2 sin 30 = 1 and d = 1.5406.
    p_.Refl.push_back({k, component, h, t, 1.5406f / (2.0f * std::sin(t * 0.5f * 3.14159265f / 180.0f))});
    // k counts from 1 and the phase must already exist, so Phases is sized before the first
    // reflection is added.
    p_.Phases[static_cast<std::size_t>(k - 1)].Reflection_Count += 1;
    // KR packs two reflection numbers as first + MaxREFLX * last; after the second call it is 1 +
    // 2 * MaxREFLX. A test that wants other KR values has to set them after its last Refl.
    const int all = 1 + p_.MaxREFLX * static_cast<int>(p_.Refl.size());
    for (int& kr : p_.KR) kr = all;
  }
  // Closes the unit first so that the whole summary is in the file. A test that runs the analysis
  // again for its text must open unit 8 itself.
  std::string Summary() {
    units::Close(8);
    return units_test::Slurp("run.sum");
  }
  std::string Rpa() {
    units::Close(2);
    return units_test::Slurp("run.rpa");
  }

  Analysis_Pattern p_;
};

// A reflection adds D / max(S, 1), where S sums D over the reflections within its window of p * H,
// itself included. For the pair 0.08 apart the windows are 0.2, 0.1 and 0.05: at the first two
// levels each adds 1/2 and E is 1, at the third each adds 1 and E is 2. N is the plain count and
// stays 2.
TEST_F(Analysis_Test, EffectiveNumbersOfReflectionsAccountForOverlap) {
  struct Case {
    const char* what;
    std::vector<float> frac;             // D of each phase
    std::vector<std::array<float, 3>> r; // position, width, phase
    std::array<float, 3> E;              // levels 1, 0.5, 0.25
    int N;
  };
  const std::vector<Case> cases = {
      {"separated", {1.0f}, {{12.0f, 0.2f, 1}, {14.0f, 0.2f, 1}, {16.0f, 0.2f, 1}}, {3, 3, 3}, 3},
      // 0.4 H apart: inside the windows of 1 and 0.5, outside that of 0.25.
      {"pair at 0.4 H", {1.0f}, {{12.0f, 0.2f, 1}, {12.08f, 0.2f, 1}}, {1, 1, 2}, 2},
      {"pair closer than 0.25 H", {1.0f}, {{12.0f, 0.2f, 1}, {12.02f, 0.2f, 1}}, {1, 1, 1}, 2},
      {"two phases at one position", {0.3f, 0.7f}, {{12.0f, 0.2f, 1}, {12.0f, 0.2f, 2}}, {1, 1, 1}, 2},
      {"two phases far apart", {0.3f, 0.7f}, {{12.0f, 0.2f, 1}, {16.0f, 0.2f, 2}}, {1, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p_.Refl.clear();
    // New phases for each case: the previous run replaced D by fractions and Refl raised the
    // reflection counts.
    p_.Phases.assign(c.frac.size(), Analysis_Phase{});
    for (std::size_t k = 0; k < c.frac.size(); ++k) p_.Phases[k].D = c.frac[k];
    for (const auto& r : c.r) Refl(r[0], r[1], static_cast<int>(r[2]));
    const Analysis_Record a = Write_Refinement_Analysis(p_);
    EXPECT_EQ(a.N, c.N);
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(a.E[static_cast<std::size_t>(l)], c.E[static_cast<std::size_t>(l)], 1e-5f) << l;
  }
}

TEST_F(Analysis_Test, PerPhaseCountsSharpestReflectionAndLoneFraction) {
  p_.Phases.assign(2, Analysis_Phase{});
  p_.Phases[0].D = 3.0f;   // fraction 0.3
  p_.Phases[1].D = 7.0f;
  Refl(12.0f, 0.3f, 1);
  Refl(14.0f, 0.2f, 1);
  Refl(14.02f, 0.2f, 1);    // overlaps the one before at every level
  Refl(18.0f, 0.25f, 2);
  const Analysis_Record a = Write_Refinement_Analysis(p_);
  EXPECT_NEAR(p_.Phases[0].D, 0.3f, 1e-6f);   // D now holds the fraction
  EXPECT_EQ(a.Nref[0], 3);
  EXPECT_EQ(a.Nref[1], 1);
  // A lone reflection of fraction 0.3 adds 0.3, since it divides by max(0.3, 1); each of
  // the overlapping pair of phase 1 divides by max(0.6, 1) and adds 0.3 too; the phase-2
  // reflection adds 0.7.
  EXPECT_NEAR(a.E[0], 0.3f + 0.6f + 0.7f, 1e-5f);
  // The first index is the phase and the second the level. Phase 1 has three reflections adding
  // 0.3 each and phase 2 one adding 0.7, together the 1.6 of E[0].
  EXPECT_NEAR(a.Enref[0][0], 0.9f, 1e-5f);
  EXPECT_NEAR(a.Enref[1][2], 0.7f, 1e-5f);
  EXPECT_FLOAT_EQ(a.Hmin[0], 0.2f);   // first of the two equal widths
  EXPECT_FLOAT_EQ(a.Tmin[0], 14.0f);
  EXPECT_FLOAT_EQ(a.Hmin[1], 0.25f);
  // The mean runs over the reflections of both phases without weights: 0.95 / 4 = 0.2375, which is
  // 2.375 steps of 0.1.
  EXPECT_NEAR(a.Havg, (0.3f + 0.2f + 0.2f + 0.25f) / 4.0f, 1e-6f);
  EXPECT_NEAR(a.Hstep, a.Havg / 0.1f, 1e-4f);
}

TEST_F(Analysis_Test, NoObservedIntensityGivesNoShareInsteadOfNotANumber) {
  // No D is set here, so the fractions have no sum to divide by; they must come out as 0 and not
  // as the NaN of 0 / 0.
  p_.Phases.assign(2, Analysis_Phase{});
  Refl(12.0f, 0.3f, 1);
  Refl(18.0f, 0.25f, 2);
  const Analysis_Record a = Write_Refinement_Analysis(p_);
  for (const float f : a.frac) EXPECT_EQ(f, 0.0f);
  EXPECT_TRUE(std::isfinite(a.wR));
  EXPECT_TRUE(std::isfinite(a.E[0]));
}

TEST_F(Analysis_Test, SecondWavelengthAndExcludedRegionsAreNotCounted) {
  p_.Excluded = {{13.5f, 14.0f}};
  Refl(12.0f, 0.2f);
  Refl(12.02f, 0.2f, 1, 2);   // lambda2 partner: neither counted nor a neighbour
  Refl(13.7f, 0.2f);          // inside the region
  Refl(14.5f, 0.2f);          // 0.5 beyond the region; 8 x 0.2 = 1.6 reaches it
  Analysis_Record a = Write_Refinement_Analysis(p_);
  EXPECT_EQ(a.N, 2);
  // The partner at 12.02 is within 0.05 of the first reflection; taken as a neighbour it would
  // halve that contribution and give 1.5.
  EXPECT_NEAR(a.E[2], 2.0f, 1e-6f);
  // jfirst and jlast are places in the full list, uncounted reflections included, so the last one
  // is 4 although N is 2.
  EXPECT_EQ(a.jfirst, 1);
  EXPECT_EQ(a.jlast, 4);
  // Now a reflection is dropped when its range touches the region, not just when its centre is
  // inside. 14.5 - 0.8 = 13.7 is below 14.0, so the fourth goes; 12.0 + 0.8 = 12.8 stays short of
  // 13.5, so the first remains.
  p_.Dum = 3;
  p_.Wdt = 4.0f;              // peak ranges of 0.8
  p_.Phases[0].D = 1.0f;
  a = Write_Refinement_Analysis(p_);
  EXPECT_EQ(a.N, 1);
  EXPECT_EQ(a.jlast, 1);
}

TEST_F(Analysis_Test, QuarterResidualsAndWhichPointsAreSimulated) {
  Points(10);
  p_.KR = {1, 1, 1, 1, 0, 1, 1, 1, 1, p_.MaxREFLX};   // point 5 unreached, point 10 excluded
  for (int i = 0; i < 10; ++i) p_.Y[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  p_.BK.assign(10, 0.5f);
  Analysis_Record a = Write_Refinement_Analysis(p_);
  // q = 2: points 1-2, 3-4, 5-6, 7-10; Y - YC - BK = i - 0.5.
  EXPECT_FLOAT_EQ(a.U[0], 0.5f + 1.5f);
  EXPECT_FLOAT_EQ(a.U[1], 2.5f + 3.5f);
  EXPECT_FLOAT_EQ(a.U[2], 5.5f);         // point 5 has no reflection
  // The last quarter also takes the points left over by the whole-number division 10 / 4 = 2.
  // Point 10 is excluded, which leaves points 7 to 9.
  EXPECT_FLOAT_EQ(a.U[3], 6.5f + 7.5f + 8.5f);
  EXPECT_EQ(a.Simulated_Points, 8);
  // With the background recomputed, a point that no reflection reaches enters the residual too, so
  // point 5 adds its 4.5 to the third quarter.
  p_.Recompute_Bkg = true;
  // The limits lie half a step to either side of the point, so rounding in 10.0 + 0.1 cannot
  // change which point is hit.
  p_.Excluded = {{10.05f, 10.15f}};       // point 2 (10.1)
  a = Write_Refinement_Analysis(p_);
  EXPECT_FLOAT_EQ(a.U[0], 0.5f);
  EXPECT_FLOAT_EQ(a.U[2], 4.5f + 5.5f);
  EXPECT_EQ(a.Simulated_Points, 8);
}

TEST_F(Analysis_Test, ExpectedRFactorsRepeatAndPointsWithoutVarianceStayFinite) {
  // The fixture leaves KR at 0, with which no point would be simulated.
  for (int& kr : p_.KR) kr = 1;
  for (std::size_t i = 0; i < p_.Y.size(); ++i) {
    p_.Y[i] = 50.0f + static_cast<float>(i);
    p_.VAR[i] = p_.Y[i];
  }
  p_.VAR[7] = 0.0f;          // would give Poisson(infinity)
  p_.Y[8] = -3.0f;           // s below 1e-4 uses s = 1
  p_.VAR[8] = 4.0f;
  const Analysis_Record a = Write_Refinement_Analysis(p_);
  // Has to come before run2.sum is opened, since it closes unit 8.
  const std::string first = Summary();
  EXPECT_TRUE(std::isfinite(a.dev));
  EXPECT_GT(a.dev, 0.0f);
  EXPECT_EQ(a.Points_Without_Variance, 1);
  // Of the 100 points only the one without variance is left out; the negative one is still
  // simulated.
  EXPECT_EQ(a.Simulated_Points, 99);
  EXPECT_FLOAT_EQ(a.ExpRp, 100.0f * a.dev / 1000.0f);
  EXPECT_FLOAT_EQ(a.ExpcRp, 100.0f * a.dev / 500.0f);
  // The same data, the same draws: a second run writes the same summary.
  ASSERT_EQ(units::Open(8, "run2.sum"), 0);
  p_.Phases[0].D = 1.0f;
  const Analysis_Record b = Write_Refinement_Analysis(p_);
  units::Close(8);
  // Exact equality is meant: the random sequence must start afresh in each call instead of
  // continuing from the last one.
  EXPECT_EQ(a.dev, b.dev);
  EXPECT_EQ(first, units_test::Slurp("run2.sum"));
}

TEST_F(Analysis_Test, ParametersAreClassifiedByTheFirstSlotThatHoldsThem) {
  Pcr_Model& md = Pcr_Model_State();
  md.Head.Nph = 2;
  md.Phases[0].Nat = 1;
  md.Phases[1].Nat = 1;
  md.Phases[0].Nvk = 1;
  // Parameter 4 is the second component of the first propagation vector; it gets class 3.
  md.Phases[0].Propagation_Vector_Numbers = {{0, 4, 0}};
  md.Pattern_Global_Parameters.N(1, 1) = 1;          // zero
  md.Phase_Pattern_Parameters.N(1, 95, 1) = 1;       // the same parameter as a phase shift
  md.Phase_Pattern_Parameters.N(1, 1, 1) = 2;        // scale: profile table, class 2
  md.Phase_Pattern_Parameters.N(2, 12, 1) = 3;       // Pref1 of phase 2
  md.Atom_Parameters.N(1, 1) = 5;                    // x of the atom of phase 1
  md.Atom_Parameters.N(2, 4) = 6;                    // B of the atom of phase 2
  md.Atom_Parameters.N(1, 2) = 6;                    // shared with phase 1: found there first
  p_.NPAR = 7;                                       // 7 is held nowhere
  p_.Phases.assign(2, Analysis_Phase{});
  p_.Phases[0].D = p_.Phases[1].D = 1.0f;
  const Analysis_Record a = Write_Refinement_Analysis(p_);
  // Entry 0 is padding, so cls[w] belongs to parameter w. Nglob counts class 1, Nprof classes 2
  // and 3 (parameters 2 and 4) and Nint class 4 (parameters 3, 5 and 6). Parameter 7 enters none
  // of them.
  const std::vector<int> cls = {0, 1, 2, 4, 3, 4, 4, 0};
  for (int w = 1; w <= 7; ++w) EXPECT_EQ(a.Class[static_cast<std::size_t>(w)], cls[static_cast<std::size_t>(w)]) << w;
  EXPECT_EQ(a.Nglob, 1);
  EXPECT_EQ(a.Nprof, 2);
  EXPECT_EQ(a.Nint, 3);
  EXPECT_TRUE(a.PO);
  EXPECT_EQ(a.Nocc[1], 2);
  EXPECT_EQ(a.Ndist[1], 1);   // its profile-table occurrence
  EXPECT_EQ(a.Nocc[6], 2);
  EXPECT_EQ(a.Ndist[6], 0);
  // A parameter counts for the phase where it is found first: phase 1 gets 2 and 4 as profile and
  // 5 and 6 as intensity parameters, which leaves phase 2 with 3 alone.
  EXPECT_EQ(a.Nprofp[0], 2);
  EXPECT_EQ(a.Nintdp[0], 2);
  EXPECT_EQ(a.Nintdp[1], 1);
  EXPECT_FLOAT_EQ(a.Ratio[0], a.E[0] / 3.0f);
}

TEST_F(Analysis_Test, SummaryBlockAndRunParameterRecords) {
  p_.Rpa = 1;
  // Both positions lie beyond the last point at 19.9 and still count, so the printed limits come
  // from the reflections and not from the points.
  Refl(30.0f, 0.2f);
  Refl(60.0f, 0.3f);
  // Must follow Refl, which fills KR for every point.
  for (int& kr : p_.KR) kr = 0;    // nothing simulated: dev = 0
  p_.chi2nu = 2.5f;
  p_.Phases[0].B = 4.0f;
  p_.Phases[0].C = 3.0f;
  Write_Refinement_Analysis(p_);
  const std::string s = Summary();
  for (const char* line : {
           "\n\n       ----------------------------------------------------\n"
           "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -\n"
           "       ----------------------------------------------------\n\n\n"
           " => GLOBAL INDICATORS:\n\n",
           "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         30.000        60.000\n",
           "    D (angstroms  ) =>     2.9762    1.5406\n",
           "    The average FWHM is:   0.2500  Fwhm(av)/step =   2.5000\n",
           "  Weighted Average Bragg R-factor:     4.00\n",
           "  Reduced Chi-square :     2.50\n\n",
           " => Total number of \"independent\" reflections:      2\n",
           "                      at level p=0.50  :   2.0\n",
           "   \"nearest\" is weighted by the corresponding \"x(s)\" \n\n",
           "    Number of intensity-affecting refined parameters:      0\n"
           "      (Preferred orientation belongs to this class)   \n",
           "      Ratio ( Optimistic view,p=0.25):    2.0\n"}) {
    EXPECT_NE(s.find(line), std::string::npos) << line << "\n--- in:\n" << s;
  }
  const std::string r = Rpa();
  // The effective number 2 is divided by no intensity parameters at all, and the ratio is given as
  // 2.00 instead of infinity.
  EXPECT_NE(r.find("REFL     2    2.00    2.00    2.00\nREFP     0    0    0\nSOLV     2.00    2.00    2.00\n"),
            std::string::npos) << r;
  // rfind from position 0 can match only at the start, so EXRP has to be the first record.
  EXPECT_EQ(r.rfind("EXRP ", 0), 0u);
}

TEST_F(Analysis_Test, NoRunParameterRecordsWithoutRpaAndNoCountedReflection) {
  p_.Excluded = {{0.0f, 100.0f}};
  Refl(30.0f, 0.2f);
  const Analysis_Record a = Write_Refinement_Analysis(p_);
  // The region covers the one reflection, so the mean width has no terms and must be 0.
  EXPECT_EQ(a.N, 0);
  EXPECT_EQ(a.Havg, 0.0f);
  EXPECT_TRUE(Rpa().empty());
  EXPECT_NE(Summary().find("    s (angstroms-1) =>     0.0000    0.0000\n"), std::string::npos);
}

TEST_F(Analysis_Test, StatisticsComeFromThePatternsStoredStatistics) {
  Pattern_Statistics& st = Pattern_Stats(1);
  // A copy, because st refers to statistics shared with other tests. It is put back as soon as p_
  // has taken the values.
  const Pattern_Statistics saved = st;
  st.A.SumYobs = 2000.0f;
  st.A.SumYnet = 800.0f;
  st.A.Rp = 7.5f;
  st.A.cRp = 12.0f;
  st.B.Chi2 = 1.8f;
  st.B.Residual = 450.0f;
  st.Scor = 2.2f;
  Take_Pattern_Statistics(p_);
  st = saved;
  EXPECT_EQ(p_.SumY, 2000.0f);
  EXPECT_EQ(p_.SumYnet, 800.0f);
  EXPECT_EQ(p_.Rp, 7.5f);
  EXPECT_EQ(p_.cRp, 12.0f);
  EXPECT_EQ(p_.chi2nu, 1.8f);
  EXPECT_EQ(p_.chi2B, 450.0f);
  EXPECT_EQ(p_.Scor, 2.2f);
  for (int& kr : p_.KR) kr = 1;
  const Analysis_Record a = Write_Refinement_Analysis(p_);
  EXPECT_FLOAT_EQ(a.ExpRp, 100.0f * a.dev / 2000.0f);
  EXPECT_NE(Summary().find("  Expected cRp(background   corrected): " + fortio::Format("(F8.2)", a.ExpcRp) +
                           " Observed->    12.00\n"),
            std::string::npos);
}

}  // namespace
}  // namespace rivano
