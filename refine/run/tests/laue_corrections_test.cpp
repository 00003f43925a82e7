// The correction factor of a Laue observation on the Laue fixture of ours: each incident-
// spectrum model (the Chebyshev flux against numpy.polynomial.chebyshev, the fixed histogram
// at and past its ends, the refinable histogram at its points and outside it, said once),
// the detector efficiency, the extinction with its negative parameter raised, and the
// relative derivatives against central differences of the factor.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/model/laue_pattern_report.h"
#include "refine/sxtal/laue_corrections.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

class Laue_Corrections_Test : public sxtal_test::Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    for (const char* f : {"laue_set1.int", "laue_set2.int"}) std::filesystem::copy_file(sxtal_test::Data_Path(f), f);
    Load("sx_laue");
    Reset_Laue_Corrections();
    i_ = Max();
    A().REFS(i_, 3, 1) = 1.25f;   // Lorentz factor
    A().BETI(i_, 1) = 30.0f;      // nu
    A().IHKL(i_, 1) = 0;
    deriv_.assign(8, 0.0f);
  }
  void TearDown() override {
    Reset_Laue_Corrections();
    Sxtal_Test::TearDown();
  }
  static Pattern_Instrument& In() { return pcr::Inst(1); }
  float Corr(float lambda, float F2 = 10.0f) {
    std::fill(deriv_.begin(), deriv_.end(), 0.0f);
    Calc_Laue_Corrections(1, i_, 1, {1.0f, 2.0f, 3.0f}, 0.3f, lambda, F2, 1, deriv_);
    return A().CORR(i_, 1);
  }
  // (1/CORR) dCORR/dv by central differences.
  double Relative(float& v, float lambda, float h) {
    const double c = Corr(lambda);
    return sxtal_test::Central_Difference(v, h, [&] { return static_cast<double>(Corr(lambda)); }) / c;
  }
  int i_ = 0;
  std::vector<float> deriv_;
};

// Without any of the three models the factor is the extinction alone: the Lorentz factor is
// 1; H = 0 takes the Lorentz factor and nothing else.
TEST_F(Laue_Corrections_Test, NoModelIsTheExtinctionAlone) {
  In().Inc_Spect = In().Abs_Model = In().Det_Eff = 0;
  EXPECT_FLOAT_EQ(Corr(1.5f), 1.0f);
  Profile_Of(1).Ext_Model = 1;
  Pcr_Model_State().Phase_Pattern_Parameters.V(1, 13, 1) = -0.5f;
  const float y = Corr(1.5f);
  EXPECT_FLOAT_EQ(Pcr_Model_State().Phase_Pattern_Parameters.V(1, 13, 1), 1.0e-5f);
  EXPECT_LT(y, 1.0f);
  In().Det_Eff = 2;
  Calc_Laue_Corrections(1, i_, 1, {0.0f, 0.0f, 0.0f}, 0.0f, 1.5f, 10.0f, 1, deriv_);
  EXPECT_FLOAT_EQ(A().CORR(i_, 1), 1.25f);
}

// Det_Eff 0: E = 1/cos nu (nu 60 gives 2); Chebyshev efficiency 1 at the normalisation
// wavelength and the numpy value elsewhere, with its derivatives.
TEST_F(Laue_Corrections_Test, DetectorEfficiency) {
  In().Inc_Spect = 0;
  In().Det_Eff = 0;
  In().Abs_Model = 1;   // read, never applied: it only leaves the all-zero case
  A().BETI(i_, 1) = 60.0f;
  EXPECT_NEAR(Corr(1.5f), 1.25f * 2.0f, 1e-5f);
  A().BETI(i_, 1) = 30.0f;
  In().Det_Eff = 1;
  In().Lambda_min = 0.8f;
  In().Lambda_max = 3.2f;
  In().Lambda_norm = 2.0f;
  auto& pg = pcr::PG();
  for (int i = 1; i <= 12; ++i) pg.V(i, 1) = 0.05f * static_cast<float>(i) * (i % 2 == 1 ? 1.0f : -1.0f);
  EXPECT_NEAR(Corr(2.0f), 1.25f, 1e-5f);
  EXPECT_NEAR(Corr(1.1f) / 1.25f, 1.1731627943602225, 2e-5);
  pg.N(3, 1) = 2;
  Corr(1.1f);
  const float d = deriv_[1];
  EXPECT_NEAR(d, Relative(pg.V(3, 1), 1.1f, 1e-3f), 1e-3 * std::abs(d) + 1e-5);
}

// Exponential of Chebyshev polynomials: only the leading non-zero coefficients count (c4 = 0
// ends them, c5 is left out); 1 at the normalisation wavelength; the numpy values; a
// wavelength beyond the range is held at its end; derivatives by c1 and c3.
TEST_F(Laue_Corrections_Test, ChebyshevSpectrum) {
  In().Inc_Spect = 1;
  In().Det_Eff = 2;
  In().Lambda_min = 0.8f;
  In().Lambda_max = 3.2f;
  In().Lambda_norm = 2.0f;
  auto& pg = pcr::PG();
  const float c[5] = {0.3f, -0.2f, 0.1f, 0.0f, 0.5f};
  for (int i = 0; i < 5; ++i) pg.V(41 + i, 1) = c[i];
  EXPECT_NEAR(Corr(2.0f), 1.25f, 1e-5f);
  EXPECT_NEAR(Corr(1.1f) / 1.25f, 1.4825298698743645, 2e-5);
  EXPECT_NEAR(Corr(2.9f) / 1.25f, 1.0578621162102273, 2e-5);
  const float end = Corr(3.2f);
  EXPECT_TRUE(std::isfinite(Corr(3.6f)));
  EXPECT_FLOAT_EQ(Corr(3.6f), end);
  pg.N(41, 1) = 1;
  pg.N(43, 1) = 3;
  Corr(1.1f);
  const float d1 = deriv_[0], d3 = deriv_[2];
  EXPECT_NEAR(d1, Relative(pg.V(41, 1), 1.1f, 1e-3f), 1e-3 * std::abs(d1) + 1e-5);
  EXPECT_NEAR(d3, Relative(pg.V(43, 1), 1.1f, 1e-3f), 1e-3 * std::abs(d3) + 1e-5);
}

// The fixed histogram: linear between its points, the first segment extended below it, and
// its last value at and past its last wavelength (never a value beyond it).
TEST_F(Laue_Corrections_Test, FixedHistogramEnds) {
  In().Inc_Spect = 2;
  In().Det_Eff = 2;
  Laue_Histogram_State& h = Laue_Histograms();
  h.Histogram_Lambdas.assign(1, {1.0f, 2.0f, 3.0f});
  h.Points.assign(1, 3);
  auto& bk = Dims().Arrays.Pattern_Arrays.BK;
  bk(1, 1) = 10.0f;
  bk(2, 1) = 20.0f;
  bk(3, 1) = 30.0f;
  bk(4, 1) = 1.0e30f;   // past the histogram
  const std::vector<std::pair<float, float>> cases = {{1.5f, 15.0f}, {0.5f, 5.0f}, {3.0f, 30.0f}, {3.5f, 30.0f}};
  for (const auto& [lambda, flux] : cases) EXPECT_NEAR(Corr(lambda), 1.25f * flux, 1e-4f) << lambda;
  Reset_Laue_Histograms();
}

// The refinable histogram: at its first and last points the whole derivative goes to that
// point; between two points it is shared; outside it the flux is 1 and the screen says so
// once for the pattern, however many observations fall there.
TEST_F(Laue_Corrections_Test, RefinableHistogram) {
  In().Det_Eff = 2;
  ASSERT_EQ(In().Inc_Spect, 3);
  auto& pg = pcr::PG();
  pg.V(41, 1) = 2.0f;
  pg.V(42, 1) = 4.0f;
  pg.V(43, 1) = 3.0f;
  pg.N(41, 1) = 1;
  pg.N(42, 1) = 2;
  pg.N(43, 1) = 3;
  EXPECT_NEAR(Corr(0.8f), 1.25f * 2.0f, 1e-5f);
  EXPECT_NEAR(deriv_[0], 1.0f / 2.0f, 1e-6f);
  EXPECT_EQ(deriv_[1], 0.0f);
  EXPECT_NEAR(Corr(3.2f), 1.25f * 3.0f, 1e-5f);
  EXPECT_NEAR(deriv_[2], 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(Corr(1.4f), 1.25f * 3.0f, 1e-5f);
  EXPECT_NEAR(deriv_[0], Relative(pg.V(41, 1), 1.4f, 1e-3f), 1e-3);
  EXPECT_NEAR(deriv_[1], Relative(pg.V(42, 1), 1.4f, 1e-3f), 1e-3);
  Capture_Sink screen;
  Message_Sink* was = Set_Message_Sink(&screen);
  EXPECT_NEAR(Corr(3.3f), 1.25f, 1e-6f);
  EXPECT_NEAR(Corr(0.5f), 1.25f, 1e-6f);
  Set_Message_Sink(was);
  EXPECT_EQ(deriv_[0], 0.0f);
  ASSERT_EQ(screen.lines.size(), 1u);
  EXPECT_NE(screen.lines[0].find("Error in Incident_Spectrum_Interpolate"), std::string::npos);
}

// Isotropic extinction: its relative derivative against central differences; a reflection
// beyond the Bragg limit keeps its other factors with an extinction of 1.
TEST_F(Laue_Corrections_Test, ExtinctionDerivative) {
  In().Inc_Spect = 0;
  In().Det_Eff = 0;
  Profile_Of(1).Ext_Model = 1;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.V(1, 13, 1) = 0.8f;
  pp.N(1, 13, 1) = 4;
  Corr(1.5f, 400.0f);
  const float d = deriv_[3];
  EXPECT_LT(d, 0.0f);
  float& x = pp.V(1, 13, 1);
  const double c = Corr(1.5f, 400.0f);
  const double num = sxtal_test::Central_Difference(x, 1e-3f, [&] { return static_cast<double>(Corr(1.5f, 400.0f)); }) / c;
  EXPECT_NEAR(d, num, 1e-3 * std::abs(d) + 1e-6);
  In().Abs_Model = 1;
  std::fill(deriv_.begin(), deriv_.end(), 0.0f);
  Calc_Laue_Corrections(1, i_, 1, {1.0f, 2.0f, 3.0f}, 0.8f, 1.5f, 400.0f, 1, deriv_);
  EXPECT_NEAR(A().CORR(i_, 1), 1.25f / std::cos(30.0f / 57.29578f), 1e-5f);
  EXPECT_EQ(deriv_[3], 0.0f);
}

}  // namespace
}  // namespace rivano
