// The agreement factors of a single-crystal phase after a cycle: the Chi2 is the weighted sum
// the intensity pass minimised (scheme 2 included) over the degrees of freedom, RF2 from the
// observations' sum, zero sums give factors of 0, and the values kept per pattern and phase
// start afresh with each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/run/tests/sxtal_test_support.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/drive/run_cycles.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

class Sc_R_Factors_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_perovskite");
    Reset_Sc_Chi2_Intens();
    Reset_Sc_R_Factors();
    Pcr_Model_State().Phases[0].Pp[0].RMu = {1.0f, 0.0f, 0.0f};
  }
  void TearDown() override {
    Reset_Sc_Chi2_Intens();
    Reset_Sc_R_Factors();
    Sxtal_Test::TearDown();
  }
};

// For every scheme the evaluated Chi2 is the pass's weighted residual over N - P, and it is
// what the next pass reads.
TEST_F(Sc_R_Factors_Test, ChiSquareIsTheSumTheCyclesMinimise) {
  Sc_Npar_Phase(1) = 2;
  const int nobs = Integrated_Intensities()(1, 1).Nobs;
  ASSERT_EQ(nobs, 6);
  for (int iwg : {0, 2}) {
    pcr::Pat(1).Iwg = iwg;
    const Sc_Intensity_Pass pass = Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
    Calc_Sc_R_Factors(1, 1, 2, 0);
    const Sc_Factors& f = Sc_R_Factors_Of(1, 1);
    EXPECT_EQ(f.Used, 6);
    EXPECT_NEAR(f.Chi2, pass.Weighted_Residual / 4.0, 1e-4 * f.Chi2) << iwg;
    EXPECT_EQ(Sc_Chi2_Intens(1, 1), f.Chi2);
    // RF2 = 100 sum|o - G| / sum o over the observations read (sum 380).
    double d = 0;
    const int top = Max();
    const float s = Pcr_Model_State().Phase_Pattern_Parameters.V(1, 1, 1);
    for (int k = 0; k < 6; ++k) d += std::fabs(A().FOBS(top - k, 1) - s * A().FF(top - k, 1) * A().CORR(top - k, 1));
    EXPECT_NEAR(f.RF2, 100.0 * d / 380.0, 1e-3 * f.RF2);
  }
}

// The pass fits exactly the observations the evaluation counts, with the same calculated
// values: a negative line of single reflections, a line without use code, a negative RMub
// and clusters of groups alike (the counts and the weighted sums agree).
TEST_F(Sc_R_Factors_Test, TheFitTakesWhatTheListingCounts) {
  Sc_Npar_Phase(1) = 0;
  const int top = Max();
  struct Case {
    const char* what;
    int ipow;
    float rmub;
    int slot;      // slot below the top whose line is changed
    float fobs;    // its observation (kept when 0)
    int icod;      // its use code
    int used;      // observations the evaluation counts
  } cases[] = {
      {"negative single reflection", 0, 0.0f, 2, -3.0f, 1, 5},
      {"negative single reflection, negative RMub", 0, -10.0f, 2, -3.0f, 1, 6},
      {"negative member of a group", 1, 0.0f, 2, -3.0f, 1, 5},
      {"negative member, negative RMub", 1, -10.0f, 2, -3.0f, 1, 5},
      {"no use code", 0, 0.0f, 2, 0.0f, 0, 5},
      {"no use code closing a group", 1, 0.0f, 3, 0.0f, 0, 4},
  };
  const std::vector<float> fobs = [&] {
    std::vector<float> v;
    for (int k = 0; k < 6; ++k) v.push_back(A().FOBS(top - k, 1));
    return v;
  }();
  for (const Case& c : cases) {
    for (int k = 0; k < 6; ++k) {
      A().FOBS(top - k, 1) = fobs[static_cast<std::size_t>(k)];
      A().ICOD(top - k, 1) = 1;
    }
    Integrated_Intensities()(1, 1).iPow = c.ipow;
    Pcr_Model_State().Phases[0].Pp[0].RMu[1] = c.rmub;
    if (c.fobs != 0.0f) A().FOBS(top - c.slot, 1) = c.fobs;
    A().ICOD(top - c.slot, 1) = c.icod;
    // The group case: the line before the one without use code is a member it would close.
    if (c.icod == 0 && c.ipow != 0) A().FOBS(top - c.slot + 1, 1) = -1.0f;
    const Sc_Intensity_Pass pass = Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
    Calc_Sc_R_Factors(1, 1, 2, 0);
    const Sc_Factors& f = Sc_R_Factors_Of(1, 1);
    EXPECT_EQ(f.Used, c.used) << c.what;
    EXPECT_EQ(pass.Used, f.Used) << c.what;
    const int nobs = Integrated_Intensities()(1, 1).Nobs;
    EXPECT_NEAR(pass.Weighted_Residual, static_cast<double>(f.Chi2) * nobs, 1e-4 * pass.Weighted_Residual) << c.what;
  }
}

// Sums of zero (no observation counted, no degree of freedom) give factors of 0.
TEST_F(Sc_R_Factors_Test, ZeroSumsGiveZeroFactors) {
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  Sc_Npar_Phase(1) = 6;   // N - P = 0
  auto& id = Integrated_Intensities()(1, 1);
  id.All.SumF2 = 0;
  id.All.SumF = 0;
  for (int k = 0; k < 6; ++k) A().FOBS(Max() - k, 1) = 0.0f;   // sum w Fo^2 = 0
  Calc_Sc_R_Factors(1, 1, 2, 0);
  const Sc_Factors& f = Sc_R_Factors_Of(1, 1);
  for (float v : {f.RF2, f.RF, f.RF2w, f.Chi2}) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(v, 0.0f);
  }
}

// The largest normalised difference of the cycle report stays with its own pattern and
// phase; a cycle's statistics do not replace it; a new run forgets the Chi2 and the factors.
TEST_F(Sc_R_Factors_Test, ReportMaximumPerPhaseAndResetPerRun) {
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  Calc_Sc_R_Factors(1, 1, 0, 0);
  const float report = Sc_R_Factors_Of(1, 1).Max_Delta_Sigma;
  EXPECT_GT(report, 0.0f);
  EXPECT_EQ(Sc_R_Factors_Of(2, 1).Max_Delta_Sigma, 0.0f);
  A().FOBS(Max(), 1) *= 3.0f;
  Calc_Sc_R_Factors(1, 1, 2, 0);
  EXPECT_EQ(Sc_R_Factors_Of(1, 1).Max_Delta_Sigma, report);
  EXPECT_GT(Sc_Chi2_Intens(1, 1), 0.0f);
  Reset_Sc_Chi2_Intens();
  Reset_Sc_R_Factors();
  EXPECT_EQ(Sc_Chi2_Intens(1, 1), 0.0f);
  EXPECT_EQ(Sc_R_Factors_Of(1, 1).Chi2, 0.0f);
}

// Two runs in one process from the same values: with RMuc above 0.9 the second run's first
// cycle rescales nothing by the first run's Chi2 (nothing of it survives), so both start
// from the same Chi2 and reach the same values.
TEST_F(Sc_R_Factors_Test, NextRunStartsWithoutTheLastChi2) {
  Pcr_Model_State().Phases[0].Pp[0].RMu = {1.0f, 0.0f, 1.0f};
  units::Open_Options o;
  o.status = "replace";
  ASSERT_EQ(units::Open(7, "run.out", o), 0);
  ASSERT_EQ(units::Open(8, "run.sum", o), 0);
  Pcr_Model_State().Head.NCY = 2;
  const Pcr_Model start = Pcr_Model_State();
  float first[2] = {0, 0}, x[2] = {0, 0};
  for (int run = 0; run < 2; ++run) {
    Pcr_Model_State() = start;
    int abnormal = 0;
    Run_Refinement_Cycles(abnormal, Pcr_Model_State().Head.Refined_Parameter_Count);
    ASSERT_EQ(abnormal, 0);
    first[run] = Last_Cycle_Summary().Chi2_Initial;
    x[run] = Pcr_Model_State().Atom_Parameters.V(1, 1);
    EXPECT_GT(Sc_Chi2_Intens(1, 1), 0.1f);   // what a next run must not take over
  }
  units::Close(7);
  units::Close(8);
  EXPECT_GT(first[0], 0.0f);
  EXPECT_EQ(first[0], first[1]);
  EXPECT_EQ(x[0], x[1]);
}

// The profile list's text and order against the way they were first made: the whole extra
// text cut and stripped, and a stable sort of the entries themselves.
TEST(Sc_Profile_List, TextAndOrderAsFirstMade) {
  auto old_text = [](std::string_view field) {
    std::string t = ("  " + std::string(ftext::Trim(field))).substr(0, 60);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  };
  const std::string x58(58, 'x');
  const std::vector<std::string> fields = {
      "",
      std::string(60, ' '),
      "a",
      " a",
      "   lead and trail   ",
      x58,
      x58 + "y",
      x58 + "yz",
      std::string(57, 'x') + " y",
      std::string(56, 'x') + "  y",
      std::string(58, ' ') + "yz",
      std::string(59, ' ') + "z",
      "k= 1 tw=2  T=4.2K" + std::string(43, ' '),
      std::string(30, 'a') + std::string(20, ' ') + std::string(10, 'b'),
      std::string(50, 'a') + std::string(8, ' ') + "bb",
      std::string(100, 'q'),
      "tab\tend\t",
  };
  for (const std::string& f : fields) {
    EXPECT_EQ(Sc_Prf_Text(f), old_text(f)) << "[" << f << "]";
    Text_Field<60> field;
    field.Set(f);
    EXPECT_EQ(Sc_Prf_Text(field.View()), old_text(field.View())) << "[" << f << "]";
  }

  struct Entry {
    float s;
    std::string text;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<float>> lists = {
      {},
      {0.3f},
      {0.5f, 0.1f, 0.3f, 0.1f, 0.5f, 0.2f},
      {0.0f, -0.0f, 0.0f, -0.0f},
      {0.2f, nan, 0.1f, 0.2f, nan, 0.05f, 0.1f},
      std::vector<float>(40, 0.25f),
  };
  std::vector<std::vector<float>> all = lists;
  std::vector<float> mixed;
  for (int k = 0; k < 221; ++k) mixed.push_back(static_cast<float>((k * 37) % 53) * 0.01f);
  all.push_back(mixed);
  mixed[100] = nan;
  all.push_back(mixed);
  for (const std::vector<float>& s : all) {
    std::vector<Entry> entries;
    std::vector<Sc_Sort_Key> keys;
    for (std::size_t k = 0; k < s.size(); ++k) {
      entries.push_back({s[k], std::to_string(k)});
      keys.push_back({s[k], static_cast<int>(k)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& c) { return a.s < c.s; });
    Sc_Stable_Sort_Keys(keys);
    ASSERT_EQ(keys.size(), entries.size());
    for (std::size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(std::to_string(keys[k].Place), entries[k].text) << k;
  }
}

// The magnetic vectors of the final listing as first computed, for every structure factor.
void Old_Magnetic_Vectors(const Sc_Phase_Metric& pm, const std::array<std::complex<float>, 3>& m,
                          const std::array<float, 3>& H, float s, std::array<float, 6>& msf, std::array<float, 6>& miv) {
  std::array<std::complex<double>, 3> M{};
  for (std::size_t x = 0; x < 3; ++x) M[x] = std::complex<double>(m[x]);
  for (std::size_t x = 0; x < 3; ++x) {
    msf[2 * x] = static_cast<float>(M[x].real());
    msf[2 * x + 1] = static_cast<float>(M[x].imag());
  }
  if (s <= 0.0f) return;
  std::array<double, 3> v{}, e{};
  for (std::size_t x = 0; x < 3; ++x) v[x] = H[x] / (2.0 * s);
  for (std::size_t x = 0; x < 3; ++x)
    for (std::size_t y = 0; y < 3; ++y) e[x] += pm.GR[x][y] * v[y];
  for (int part = 0; part < 2; ++part) {
    std::array<double, 3> u{};
    double tau = 0.0;
    for (std::size_t k = 0; k < 3; ++k) {
      u[k] = (part == 0 ? M[k].real() : M[k].imag()) / pm.a[k];
      tau += u[k] * v[k];
    }
    for (std::size_t k = 0; k < 3; ++k)
      miv[2 * k + static_cast<std::size_t>(part)] = static_cast<float>(pm.a[k] * (u[k] - tau * e[k]));
  }
}

// The listing's magnetic vectors, which pass over a structure factor of positive zeros, are
// those of the full computation: over metrics (cubic to triclinic, singular, not finite),
// structure factors (zeros of both signs, tiny, general), scattering vectors and s (zero,
// negative, tiny, infinite, NaN), and with the outputs starting from zeros or from values.
TEST(Sc_Magnetic_Listing, VectorsAsTheFullComputation) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::array<float, 6>> metrics = {
      {0.0657f, 0.0657f, 0.0657f, 0.0f, 0.0f, 0.0f},      {0.0338f, 0.0323f, 0.0170f, 0.0f, 0.0f, 0.0f},
      {0.0441f, 0.0441f, 0.0121f, 0.0f, 0.0f, 0.0441f}, {0.05f, 0.04f, 0.03f, 0.004f, -0.006f, 0.002f},
      {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},               {1e-12f, 1e-12f, 1e-12f, 0.0f, 0.0f, 0.0f},
      {0.05f, -0.04f, 0.03f, 0.0f, 0.0f, 0.0f},           {0.05f, inf, 0.03f, 0.0f, 0.0f, 0.0f},
      {0.05f, 0.04f, nan, 0.0f, 0.0f, 0.0f},              {3e38f, 3e38f, 3e38f, 0.0f, 0.0f, 0.0f},
  };
  using C = std::complex<float>;
  const std::vector<std::array<C, 3>> factors = {
      {C(0.0f, 0.0f), C(0.0f, 0.0f), C(0.0f, 0.0f)},   {C(-0.0f, 0.0f), C(0.0f, 0.0f), C(0.0f, 0.0f)},
      {C(0.0f, 0.0f), C(0.0f, -0.0f), C(0.0f, 0.0f)},  {C(0.0f, 0.0f), C(0.0f, 0.0f), C(1e-45f, 0.0f)},
      {C(1.5f, -0.25f), C(0.0f, 0.0f), C(-2.0f, 0.5f)}, {C(nan, 0.0f), C(0.0f, 0.0f), C(0.0f, 0.0f)},
  };
  const std::vector<std::array<float, 3>> vectors = {
      {0.0f, 0.0f, 0.0f},     {1.0f, 2.0f, 3.0f}, {-3.0f, 0.5f, 7.0f},
      {1e30f, 0.0f, -1e30f}, {inf, 0.0f, 1.0f},  {0.0f, nan, 1.0f}};
  const std::vector<float> sines = {0.0f, -0.1f, 1e-45f, 0.25f, 0.7f, inf, nan};
  auto bits = [](const std::array<float, 6>& a) {
    std::array<std::uint32_t, 6> b{};
    for (std::size_t k = 0; k < 6; ++k) b[k] = std::bit_cast<std::uint32_t>(a[k]);
    return b;
  };
  int zeros = 0;
  for (const auto& mt : metrics) {
    const Sc_Phase_Metric pm = Sc_Metric_Of(mt);
    for (const auto& m : factors)
      for (const auto& H : vectors)
        for (float s : sines)
          for (float start : {0.0f, -0.0f, 4.0f}) {
            std::array<float, 6> msf_old, miv_old, msf_new, miv_new;
            msf_old.fill(start);
            miv_old.fill(start);
            msf_new = msf_old;
            miv_new = miv_old;
            Old_Magnetic_Vectors(pm, m, H, s, msf_old, miv_old);
            Sc_Magnetic_Vectors(pm, m, H, s, msf_new, miv_new);
            ASSERT_EQ(bits(msf_new), bits(msf_old)) << mt[0] << " " << m[0] << " " << H[0] << " " << s << " " << start;
            ASSERT_EQ(bits(miv_new), bits(miv_old)) << mt[0] << " " << m[0] << " " << H[0] << " " << s << " " << start;
            zeros += bits(miv_old) == std::array<std::uint32_t, 6>{};
          }
  }
  EXPECT_GT(zeros, 0);
}

}  // namespace
}  // namespace rivano
