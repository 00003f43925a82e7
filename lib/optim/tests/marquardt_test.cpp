/*
 * Fits a straight line, with a third parameter held fixed, through the array and record forms of
 * the Marquardt least-squares fit, and checks the results. Each test builds synthetic points and a
 * starting state, passes them with a model callback to the fit, then inspects the refined
 * parameters, the conditions and the text written to unit 51. The fixture opens that unit before a
 * test and closes it afterwards, so the listing can be read back while the unit is still open. The
 * error flag and message are globals that outlive a single fit.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/optim/marquardt_fits.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

// A file that cannot be opened gives an empty string, so a search for expected text then fails.
std::string Slurp(const std::string& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The fixed parameter sits between the two refined ones on purpose: code that confuses a position
// among the refined parameters with a position in the full list would touch the 7.
LSQ_State_Vector_Type Two_Parameters(float a, float b) {
  LSQ_State_Vector_Type vs;
  vs.np = 3;
  vs.par_value[0] = a;
  vs.par_value[1] = 7.0f;   // fixed
  vs.par_value[2] = b;
  vs.par_code[0] = 1;
  vs.par_code[2] = 1;
  vs.par_name[0] = ftext::Fixed("Intercept", 40);
  vs.par_name[1] = ftext::Fixed("Fixed", 40);
  vs.par_name[2] = ftext::Fixed("Slope", 40);
  return vs;
}

struct Line_Data {
  std::vector<float> x, y, w, yc;
  explicit Line_Data(int n) {
    for (int i = 0; i < n; ++i) {
      x.push_back(0.5f * i);
      // The scatter is deterministic and sums to zero over every five points: i = 0 to 4 gives
      // -0.1, 0, 0.1, -0.05, 0.05. The fit therefore stays close to intercept 3 and slope 2.
      y.push_back(3.0f + 2.0f * x.back() + 0.05f * ((i * 7) % 5 - 2));
      w.push_back(1.0f);
      yc.push_back(0.0f);
    }
  }
};

class MarquardtFit : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "marquardt.lst";
    units::Open_Options o;
    // Replacing the file keeps text from an earlier test from satisfying a search in this one.
    o.status = "replace";
    o.action = "write";
    ASSERT_EQ(units::Open(51, path_, o), 0);
  }
  void TearDown() override { units::Close(51); }
  std::string Listing() {
    // The unit is still open here, so buffered text must reach the file before it is read.
    units::Flush(51);
    return Slurp(path_);
  }
  std::string path_;
};

// The array form sees only the refined parameters, packed: a[1] is the slope stored at
// par_value[2]. An empty der means that only the value is wanted.
Marquardt_Array_Model Line_Model() {
  return [](int&, float xv, float& yc, std::span<const float> a, std::span<float> der) {
    yc = a[0] + a[1] * xv;
    if (!der.empty()) {
      der[0] = 1.0f;
      der[1] = xv;
    }
  };
}

TEST_F(MarquardtFit, ArrayFamilyConvergesWithLinesAndReport) {
  Line_Data d(30);
  LSQ_State_Vector_Type vs = Two_Parameters(1.0f, 1.0f);
  LSQ_Conditions_Type c;
  c.ncyc = 20;
  float chi2 = 0;
  std::vector<std::string> lines(22, std::string(100, ' '));
  std::vector<std::string> screen;
  units::Set_Output_Sink(units::STDOUT_UNIT, [&](std::string_view t, bool) { screen.emplace_back(t); });
  Marquardt_Fit_Arrays(Line_Model(), d.x, d.y, d.w, d.yc, 30, c, vs, 51, chi2, &lines);
  // The sink holds a reference to the local screen vector, so it must be removed before the test
  // returns.
  units::Set_Output_Sink(units::STDOUT_UNIT, {});
  EXPECT_TRUE(c.reached);
  EXPECT_EQ(c.nfree, 2);
  EXPECT_NEAR(vs.par_value[0], 3.0f, 0.05f);
  EXPECT_NEAR(vs.par_value[2], 2.0f, 0.01f);
  EXPECT_EQ(vs.par_value[1], 7.0f);
  EXPECT_EQ(vs.par_sigma[1], 0.0f);
  EXPECT_GT(vs.par_sigma[2], 0.0f);
  EXPECT_TRUE(screen.empty());
  EXPECT_EQ(lines[0].substr(0, 14), " => Cycle No.:");
  const std::string text = Listing();
  EXPECT_NE(text.find(" => Marquardt Least Squares Fitting for  20 cycles"), std::string::npos);
  EXPECT_NE(text.find(" => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)"), std::string::npos);
  EXPECT_NE(text.find(" => Cycle No.:    1  Chi2 ="), std::string::npos);
  EXPECT_NE(text.find("      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS"), std::string::npos);
}

TEST_F(MarquardtFit, RejectedLastTrialReportsTheAcceptedModel) {
  // Every step away from the start makes the model worse: the lambda schedule runs out.
  // The report showed the rejected trial's chi-square and calculated values; it now shows
  // those of the parameters kept.
  // The start is (0, 0), so that every trial, however small, moves the parameters.
  Line_Data d(10);
  LSQ_State_Vector_Type vs = Two_Parameters(0.0f, 0.0f);
  Marquardt_Array_Model jumpy = [](int&, float xv, float& yc, std::span<const float> a, std::span<float> der) {
    const bool start = a[0] == 0.0f && a[1] == 0.0f;
    // Any move from (0, 0) adds 1000 to every calculated value, far above the data, which stay
    // below 13, so no trial can lower chi-square.
    yc = a[0] + a[1] * xv + (start ? 0.0f : 1000.0f);
    if (!der.empty()) {
      der[0] = 1.0f;
      der[1] = xv;
    }
  };
  LSQ_Conditions_Type c;
  c.ncyc = 5;
  float chi2 = 0;
  Marquardt_Fit_Arrays(jumpy, d.x, d.y, d.w, d.yc, 10, c, vs, 51, chi2);
  EXPECT_FALSE(c.reached);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d.yc[i], 0.0f) << i;
  float s = 0;
  for (int i = 0; i < 10; ++i) s += d.y[i] * d.y[i];
  // With unit weights and yc = 0, chi-square is the sum of y squared over 10 points - 2 refined
  // parameters = 8.
  EXPECT_NEAR(chi2, s / 8.0f, 1e-4f * s);
  EXPECT_NE(Listing().find(" => Marquardt convergence not reached (F-lambda increased too much)."), std::string::npos);
}

TEST_F(MarquardtFit, PerfectFitConvergesAndBadCountsAreRefused) {
  Line_Data d(12);
  // Multiples of 0.5 make these values exact in float, so the residuals are exactly zero and chi2
  // can be compared with 0 without a tolerance.
  for (int i = 0; i < 12; ++i) d.y[i] = 3.0f + 2.0f * d.x[i];
  LSQ_State_Vector_Type vs = Two_Parameters(3.0f, 2.0f);
  LSQ_Conditions_Type c;
  c.ncyc = 10;
  float chi2 = 5;
  Marquardt_Fit_Arrays(Line_Model(), d.x, d.y, d.w, d.yc, 12, c, vs, 51, chi2);
  EXPECT_TRUE(c.reached);   // a chi-square of 0 converges once it stops changing
  EXPECT_EQ(chi2, 0.0f);
  LSQ_Error = false;
  // Two points for two refined parameters leave no degree of freedom. The flag is cleared first,
  // and reached is still true from the previous fit, so both checks depend on this call.
  Marquardt_Fit_Arrays(Line_Model(), d.x, d.y, d.w, d.yc, 2, c, vs, 51, chi2);
  EXPECT_TRUE(LSQ_Error);
  EXPECT_FALSE(c.reached);
  EXPECT_NE(std::string(ftext::Trim(LSQ_Error_Message)).find("must exceed"), std::string::npos);
  // Fewer lines than cycles: the extra lines are dropped, and the listing says so.
  Line_Data e(30);
  vs = Two_Parameters(1.0f, 1.0f);
  c.ncyc = 6;
  std::vector<std::string> two(2, std::string(80, ' '));
  c.constr = false;
  Marquardt_Fit_Arrays(Line_Model(), e.x, e.y, e.w, e.yc, 30, c, vs, 51, chi2, &two);
  EXPECT_NE(Listing().find("dropped"), std::string::npos);
}

TEST_F(MarquardtFit, RecordFamilyKeepsTheValuesBeforeTheConvergingCycle) {
  Line_Data ld(30);
  LSQ_Data_Type d;
  d.nobs = 30;
  d.x = ld.x;
  d.y = ld.y;
  d.w = ld.w;
  d.yc = ld.yc;
  d.yc[0] = 0.0f;
  LSQ_State_Vector_Type vs = Two_Parameters(1.0f, 1.0f);
  // Unlike the array form, this model indexes the full parameter list, so the slope and its
  // derivative are both at index 2.
  Marquardt_State_Model model = [](int&, float xv, float& yc, LSQ_State_Vector_Type& v, bool calder) {
    yc = v.par_value[0] + v.par_value[2] * xv;
    EXPECT_EQ(v.par_value[1], 7.0f);
    if (calder) {
      v.par_aux[0] = 1.0f;
      v.par_aux[2] = xv;
    }
  };
  LSQ_Conditions_Type c;
  c.ncyc = 30;
  float chi2 = 0;
  Marquardt_Fit_Record(model, d, c, vs, 51, chi2);
  EXPECT_TRUE(c.reached);
  EXPECT_NEAR(vs.par_value[0], 3.0f, 0.05f);
  EXPECT_NEAR(LSQ_New_Value[2], 2.0f, 0.01f);
  EXPECT_GT(vs.par_sigma[0], 0.0f);
  // iweight 1: w = 1/yc, except where yc is 0.
  LSQ_Data_Type z = d;
  // The starting weight of 2 differs from both expected outcomes of the reweighting: point 0 has
  // yc = 0 and keeps 2, while point 2 has x = 1, so yc = 1 and its weight becomes 1.
  z.w.assign(30, 2.0f);
  int ifail = 0, nt = 0;
  float lam = 0.001f;
  LSQ_Conditions_Type cw;
  cw.iweight = 1;
  cw.nfree = 2;
  LSQ_State_Vector_Type v0 = Two_Parameters(0.0f, 1.0f);
  Marquardt_Cycle_Record(model, z, cw, v0, lam, chi2, ifail, nt);
  EXPECT_EQ(z.w[0], 2.0f);   // yc(1) = 0 + 1 * 0
  EXPECT_FLOAT_EQ(z.w[2], 1.0f / z.x[2]);
}

}  // namespace
}  // namespace gemlat
