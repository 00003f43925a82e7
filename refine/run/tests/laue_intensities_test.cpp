// The Laue intensity pass and its evaluation on the Laue fixture of ours (one phase, two data
// sets, a refinable three-point spectrum): the normal vector against central differences of
// the weighted residual it minimises (atom, scale, spectrum, twin fraction), the same
// equations on any number of threads, groups of harmonics, the twinned pass with the pattern
// weight, the corrections and fundamental reflections of the untwinned one, and the final
// listing with its bad-reflection list and correction table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_error.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/laue_corrections.h"
#include "refine/sxtal/laue_intensities.h"
#include "refine/sxtal/laue_r_factors.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

std::vector<std::string> File_Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class Laue_Intensities_Test : public sxtal_test::Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    for (const char* f : {"laue_set1.int", "laue_set2.int"}) std::filesystem::copy_file(sxtal_test::Data_Path(f), f);
    // Parameters: x(Ni) 1, B(Ni) 2, the scale 3, the flux of the second spectrum point 4.
    Load("sx_laue_codes");
    Reset_Sc_Chi2_Intens();
    Reset_Sc_R_Factors();
    Reset_Laue_Corrections();
    Pcr_Model_State().Phases[0].Pp[0].RMu = {1.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    for (int u : {7, 8}) units::Close(u);
    Reset_Sc_Chi2_Intens();
    Reset_Sc_R_Factors();
    Reset_Laue_Corrections();
    Sxtal_Test::TearDown();
  }
  bool twinned_ = false;
  Sc_Intensity_Pass Run(int npar, Normal_Equations* ne, int threads = 1) {
    return twinned_ ? Calc_Laue_Intensities_Domains(1, npar, ne, threads, 2) : Calc_Laue_Intensities(1, npar, ne, threads, 2);
  }
  double S() { return Run(0, nullptr).Weighted_Residual; }
  Normal_Equations Equations(int npar, int threads = 1) {
    Normal_Equations ne;
    ne.Clear(npar);
    Run(npar, &ne, threads);
    return ne;
  }
  // VX = -1/2 dS/dq for each parameter, with values v(k) moved by h(k).
  void Check_Vector(int npar, const std::vector<float*>& v, const std::vector<float>& h) {
    const Normal_Equations ne = Equations(npar);
    for (std::size_t k = 0; k < v.size(); ++k) {
      const double d = sxtal_test::Central_Difference(*v[k], h[k], [&] { return S(); });
      EXPECT_GT(std::fabs(d), 1e-4) << k + 1;
      EXPECT_NEAR(ne.VX[k], -0.5 * d, 3e-3 * std::max(1.0, std::fabs(d))) << "parameter " << k + 1;
    }
  }
};

// The unique list of the fixture's phase (P 21 21 21, a 5, b 6, c 7, sin(theta)/lambda up to
// 0.5, Friedel pairs together, absences left out) holds the 145 reflections that cctbx's
// miller.build_set gives for it; the first ones by sin(theta)/lambda are those of cctbx.
TEST_F(Laue_Intensities_Test, UniqueListAgainstCctbx) {
  const Laue_Data_Type& L = Laue_Data();
  ASSERT_EQ(L.Laue_Nuniq[0], 145);
  std::vector<std::array<int, 3>> first;
  for (int j = 1; j <= 5; ++j) first.push_back(Laue_Data().Uniq_Hkl(j, 1));
  // cctbx: (0 1 1), (1 0 1), (1 1 0), (0 0 2), (1 1 1) by resolution; the program may list a
  // reflection as another member of its Friedel pair or of its Laue class.
  const std::vector<std::array<int, 3>> want = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 2}, {1, 1, 1}};
  for (std::size_t j = 0; j < want.size(); ++j) {
    std::array<int, 3> a = first[j], b = want[j];
    for (int& v : a) v = std::abs(v);
    EXPECT_EQ(a, b) << j;
  }
}

TEST_F(Laue_Intensities_Test, NormalVectorAgainstCentralDifferences) {
  auto& ap = Pcr_Model_State().Atom_Parameters;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  const Sc_Intensity_Pass pass = Run(0, nullptr);
  EXPECT_EQ(pass.Used, 8);   // ten read, two excluded (one of them not matched)
  Check_Vector(4, {&ap.V(1, 1), &ap.V(1, 4), &pp.V(1, 1, 1), &pcr::PG().V(42, 1)}, {1e-4f, 1e-2f, 1e-3f, 1e-3f});
  // Every observation of a unique reflection shares its F^2; the table of corrections holds
  // one entry per observation used, at its wavelength.
  const Laue_Data_Type& L = Laue_Data();
  EXPECT_EQ(L.Laue_Nobs, 8);
  EXPECT_FLOAT_EQ(A().FF(Max(), 1), A().FF(Max() - 7, 1));   // (1 2 3) and (1 -2 -3) in P 21 21 21
  EXPECT_FLOAT_EQ(L.Laue_Obs_Lambda[0], 1.2f);
}

TEST_F(Laue_Intensities_Test, SameEquationsOnAnyNumberOfThreads) {
  for (bool t : {false, true}) {
    twinned_ = t;
    const Normal_Equations one = Equations(4);
    for (int threads : {2, 8}) {
      const Normal_Equations many = Equations(4, threads);
      EXPECT_EQ(std::memcmp(one.RJAC.data(), many.RJAC.data(), one.RJAC.size() * sizeof(float)), 0) << threads;
      EXPECT_EQ(std::memcmp(one.VX.data(), many.VX.data(), one.VX.size() * sizeof(float)), 0) << threads;
    }
  }
}

// A group of harmonics: two members with a negative FOBS add their calculated values to the
// observation that closes them, whatever RMub, as the evaluation takes them; an unobserved
// closing value drops the group.
TEST_F(Laue_Intensities_Test, GroupsOfHarmonics) {
  const double all = S();
  const int used = Run(0, nullptr).Used;
  A().FOBS(Max(), 1) = -1.0f;       // (1 2 3) joins (-1 2 3)
  EXPECT_EQ(Run(0, nullptr).Used, used - 1);
  EXPECT_NE(S(), all);
  for (float rmub : {0.0f, -10.0f}) {
    Pcr_Model_State().Phases[0].Pp[0].RMu[1] = rmub;
    const Sc_Intensity_Pass pass = Run(0, nullptr);
    Calc_Laue_R_Factors(1, 1, 2, 2);
    EXPECT_EQ(pass.Used, used - 1) << rmub;
    EXPECT_EQ(Sc_R_Factors_Of(1, 1).Used, pass.Used) << rmub;
  }
  Pcr_Model_State().Phases[0].Pp[0].RMu[1] = 0.0f;
  A().FOBS(Max() - 1, 1) = 0.0f;    // (-1 2 3) unobserved (0 < RMub sigma): the group goes
  Pcr_Model_State().Phases[0].Pp[0].RMu[1] = 1.0f;
  EXPECT_EQ(Run(0, nullptr).Used, used - 2);
}

// The twinned pass: the pattern's weight among the run's patterns enters (as in the
// untwinned pass), the same
// corrections at each observation's wavelength, observations of two domains scaled by
// s0 f(d) with f(2) = 1 - f(1) refined; a phase without domains is scaled by its sets.
TEST_F(Laue_Intensities_Test, TwinnedPassWeightsAndFractions) {
  twinned_ = true;
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.N_Domains = 0;
  const double untwinned = S();
  twinned_ = false;
  EXPECT_NEAR(untwinned, S(), 1e-5 * untwinned);
  twinned_ = true;
  // Weights 2/3 and 1/3 of two patterns: the first weighs 4/3 of their mean.
  Run_Header& head = Pcr_Model_State().Head;
  const int npatt = head.NPATT;
  head.NPATT = 2;
  pcr::Files(2).Flag = 1;
  pcr::Files(1).W_PAT = 2.0f / 3.0f;
  pcr::Files(2).W_PAT = 1.0f / 3.0f;
  EXPECT_NEAR(S(), 4.0 / 3.0 * untwinned, 1e-5 * untwinned);
  twinned_ = false;
  EXPECT_NEAR(S(), 4.0 / 3.0 * untwinned, 1e-5 * untwinned);
  twinned_ = true;
  head.NPATT = npatt;
  pcr::Files(1).W_PAT = 1.0f;
  ph.N_Domains = 2;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 2, 1) = 0.3f;
  pp.N(1, 2, 1) = 5;
  A().ICOD(Max() - 1, 1) = 2;
  A().ICOD(Max() - 4, 1) = 2;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  Check_Vector(5, {&ap.V(1, 1), &ap.V(1, 4), &pp.V(1, 1, 1), &pcr::PG().V(42, 1), &pp.V(1, 2, 1)},
               {1e-4f, 1e-2f, 1e-3f, 1e-3f, 1e-3f});
}

// A phase of a job code that computes no structure factor (profile matching) gives F^2 = 0
// to every observation, never a value left from before; in the twinned pass an observation
// of a domain the phase does not have is not used, and the screen says so once.
TEST_F(Laue_Intensities_Test, NothingComputedAndUnknownDomains) {
  Pcr_Model_State().Phases[0].Jbt = 2;
  for (int k = 0; k < 10; ++k) A().FF(Max() - k, 1) = -7.0f;
  Run(0, nullptr);
  for (int k = 0; k < 10; ++k)
    if (A().ICOD(Max() - k, 1) != 0 && Dims().Arrays.Pattern_Arrays.KR(Max() - k, 1) != 0) EXPECT_EQ(A().FF(Max() - k, 1), 0.0f) << k;
  Pcr_Model_State().Phases[0].Jbt = 0;
  twinned_ = true;
  Pcr_Model_State().Phases[0].N_Domains = 2;
  const int used = Run(0, nullptr).Used;
  A().ICOD(Max(), 1) = 3;
  Capture_Sink screen;
  Message_Sink* was = Set_Message_Sink(&screen);
  EXPECT_EQ(Run(0, nullptr).Used, used - 1);
  Set_Message_Sink(was);
  int told = 0;
  for (const std::string& l : screen.lines) told += l.find("above the phase's") != std::string::npos;
  EXPECT_EQ(told, 1);
}

// The Fourier lines of a group: one per member with a code, however many members the group
// has; an excluded member adds none and leaves the others as they are; an observation of 0
// gives its lines the floor deviation, never inf or NaN.
TEST_F(Laue_Intensities_Test, FourierLinesOfAGroup) {
  pcr::Pat(1).Fou = 1;
  units::Open_Options o;
  o.status = "replace";
  for (const auto& [u, f] : {std::pair<int, const char*>{7, "laue.out"}, {8, "laue.sum"}, {9, "laue.fou"}})
    ASSERT_EQ(units::Open(u, f, o), 0);
  const int top = Max();
  A().FOBS(top, 1) = -1.0f;       // (1 2 3) and (-1 2 3) ...
  A().FOBS(top - 1, 1) = -1.0f;
  A().ICOD(top - 1, 1) = 0;       // ... (-1 2 3) excluded ...
  A().FOBS(top - 3, 1) = 0.0f;    // ... closed by (0 1 1) observed as 0
  Run(0, nullptr);
  Calc_Laue_R_Factors(1, 1, 1, 1);
  for (int u : {7, 8, 9}) units::Close(u);
  const std::vector<std::string> fou = File_Lines("laue.fou");
  ASSERT_GE(fou.size(), 3u);
  EXPECT_EQ(fou[0].substr(0, 16), " Phase no.:   1 ");
  EXPECT_EQ(fou[1].substr(0, 15), "    1    2    3");
  EXPECT_EQ(fou[2].substr(0, 15), "    0    1    1");
  for (const std::string& l : fou) {
    EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
    EXPECT_EQ(l.find("Inf"), std::string::npos) << l;
    EXPECT_EQ(l.find("*"), std::string::npos) << l;
  }
}

// Two phases in one Laue pattern (the fixture's phase taken twice, its observations shared
// out, six to the first and four to the second): the observation entries of the second
// phase follow those of the first instead of replacing them, and each phase's structure
// factors go to its own unique list.
TEST_F(Laue_Intensities_Test, TwoPhasesKeepTheirOwnEntries) {
  Pcr_Model& m = Pcr_Model_State();
  m.Head.Nph = 2;
  m.Phases[1] = m.Phases[0];
  m.Atoms[1] = m.Atoms[0];
  for (int s = 1; s <= lim::NAT_P; ++s) {
    m.Atom_Parameters.V(2, s) = m.Atom_Parameters.V(1, s);
    m.Atom_Parameters.N(2, s) = 0;
  }
  auto& pp = m.Phase_Pattern_Parameters;
  for (int s = 1; s <= lim::MPAR; ++s) pp.V(2, s, 1) = pp.V(1, s, 1);
  Int_Phase_Data& first = Integrated_Intensities()(1, 1);
  Integrated_Intensities()(2, 1) = first;
  first.Phase_Reflection_Count = 6;
  Integrated_Intensities()(2, 1).Phase_Reflection_Count = 4;
  Laue_Data_Type& L = Laue_Data();
  L.Laue_Nphases = 2;
  L.Laue_Phase_Used[1] = 1;
  L.Laue_Ordinal[1] = 2;
  L.Laue_Nuniq[1] = L.Laue_Nuniq[0];
  const auto per = static_cast<std::size_t>(L.Uniq_Extent);
  auto twice = [per](auto& v) { v.resize(2 * per); std::copy_n(v.begin(), per, v.begin() + static_cast<std::ptrdiff_t>(per)); };
  twice(L.Laue_Uniq_Hkl);
  twice(L.Laue_Uniq_Ivk);
  twice(L.Laue_Uniq_Stl);
  twice(L.Laue_Uniq_Used);
  L.Laue_Uniq_F2.assign(2 * static_cast<std::size_t>(L.F2_Extent), -1.0f);
  std::vector<float> lambdas;
  for (int i = Max(); i > Max() - 10; --i)
    if (A().ICOD(i, 1) != 0 && Dims().Arrays.Pattern_Arrays.KR(i, 1) != 0) lambdas.push_back(A().REFS(i, 5, 1));
  Run(0, nullptr);
  ASSERT_EQ(L.Laue_Nobs, static_cast<int>(lambdas.size()));
  for (std::size_t e = 0; e < lambdas.size(); ++e) EXPECT_FLOAT_EQ(L.Laue_Obs_Lambda[e], lambdas[e]) << e;
  // The second phase's list has the F^2 of the reflections its observations were matched to.
  int second = 0;
  for (int j = 1; j <= L.Laue_Nuniq[1]; ++j) second += L.Uniq_F2(j, 2) >= 0.0f;
  EXPECT_GT(second, 0);
  m.Head.Nph = 1;
}

// A reflection beyond the Bragg limit at its wavelength keeps an extinction of 1, and the pass
// shows the warning's text once at its end.
TEST_F(Laue_Intensities_Test, ExtinctionWarningShownOnce) {
  Profile_Of(1).Ext_Model = 1;
  Pcr_Model_State().Phase_Pattern_Parameters.V(1, 13, 1) = 0.5f;
  A().REFS(Max(), 5, 1) = 10.0f;   // (1 2 3) at 10 Angstrom: sin(theta) above 1
  // A run starts without a warning shown (a pass shows a warning once, or when it changes).
  Run_Warning_State() = Run_Warnings{};
  Capture_Sink screen;
  Message_Sink* was = Set_Message_Sink(&screen);
  Run(0, nullptr);
  Set_Message_Sink(was);
  int told = 0;
  for (const std::string& l : screen.lines)
    told += l.find("WARNING!: Extinction correction fixed to 1.0 for reflection:") != std::string::npos;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(Laue_Data().Laue_Obs_Ext[0], 1.0f);
}

// The observed-to-calculated ratio of the phase: twice the scale halves it; no observed
// group gives 0; a phase that does not take part keeps its entry.
TEST_F(Laue_Intensities_Test, ScaleRatioEstimate) {
  std::array<float, NPHT> ratio{};
  ratio[1] = 7.0f;
  Estimate_Laue_Scale_Ratios(1, ratio);
  const float r1 = ratio[0];
  EXPECT_GT(r1, 0.0f);
  EXPECT_EQ(ratio[1], 7.0f);
  Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1) *= 2.0f;
  Estimate_Laue_Scale_Ratios(1, ratio);
  EXPECT_NEAR(ratio[0], 0.5f * r1, 1e-5f * r1);
  Pcr_Model_State().Phases[0].Pp[0].RMu[1] = 1.0e6f;   // every observation below RMub sigma
  Estimate_Laue_Scale_Ratios(1, ratio);
  EXPECT_EQ(ratio[0], 0.0f);
}

// The final evaluation: the listing head, one row per observation with its correction, the
// factor block in .out and .sum, the bad-reflection list above 0.6 of the largest difference
// of the listing, and the corrections sorted by wavelength.
TEST_F(Laue_Intensities_Test, FinalListingAndCorrectionTable) {
  units::Open_Options o;
  o.status = "replace";
  ASSERT_EQ(units::Open(7, "laue.out", o), 0);
  ASSERT_EQ(units::Open(8, "laue.sum", o), 0);
  Sc_Npar_Phase(1) = 2;
  Run(0, nullptr);
  Calc_Laue_R_Factors(1, 1, 1, 1);
  units::Close(7);
  units::Close(8);
  const std::vector<std::string> out = File_Lines("laue.out");
  ASSERT_GE(out.size(), 12u);
  EXPECT_EQ(out[0], " => Ical= scale*Corr*F2=scale*Lp*Flux*Abs*Eff*Ext*F2");
  int rows = 0, excluded = 0;
  std::vector<float> ds;
  for (std::size_t i = 2; i < out.size() && !out[i].empty(); ++i, ++rows) {
    excluded += out[i].find(" Excl") != std::string::npos;
    ds.push_back(std::stof(out[i].substr(62, 14)));
  }
  EXPECT_EQ(rows, 10);      // the observation not matched to a unique reflection is listed too
  EXPECT_EQ(excluded, 2);
  // Chi2 = sum of (dif/sig)^2 over N - P.
  double chi2 = 0;
  for (float d : ds) chi2 += static_cast<double>(d) * d;
  EXPECT_NEAR(Sc_R_Factors_Of(1, 1).Chi2, chi2 / (Integrated_Intensities()(1, 1).Nobs - 2), 1e-3 * chi2);
  const std::vector<std::string> bad = File_Lines("sx_laue_codes_bad_refl.hkl");
  float max = 0;
  for (float d : ds) max = std::max(max, std::fabs(d));
  int want = 0;
  for (float d : ds) want += std::fabs(d) > 0.6f * max;
  EXPECT_EQ(static_cast<int>(bad.size()), 5 + want);
  const std::vector<std::string> corr = File_Lines(Laue_Correction_File);
  ASSERT_EQ(corr.size(), 9u);
  EXPECT_EQ(corr[0], "   h   k   l      Lambda        Flux   Absorption   Efficiency   Extinction");
  for (std::size_t i = 2; i < corr.size(); ++i) EXPECT_LE(std::stof(corr[i - 1].substr(12, 12)), std::stof(corr[i].substr(12, 12)));
  const std::string sum = File_Lines("laue.sum").size() > 3 ? File_Lines("laue.sum")[2] : "";
  EXPECT_EQ(sum, "     R-Factors and Chi2 for Integrated Intensity Pattern #  1");
  // The three files as a whole against their golden file (RVS_WRITE_GOLDEN=1 rewrites it).
  std::string all;
  for (const char* f : {"laue.out", "laue.sum", "sx_laue_codes_bad_refl.hkl", Laue_Correction_File}) {
    all += std::string("==== ") + f + "\n";
    for (const std::string& l : File_Lines(f)) all += l + "\n";
  }
  const std::string golden = sxtal_test::Data_Path("golden/listing_laue.txt");
  if (std::getenv("RVS_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << all;
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(all, expected.str());
}

}  // namespace
}  // namespace rivano
