/*
 * Exercises the finite-difference solvers, the fit built on them, the Tikhonov variant, the report
 * writers and two small helpers. Fits run on synthetic data, and their values, deviations and
 * messages are checked. Reports go to a numbered unit that must be closed before Slurp reads the
 * file back for text searches and golden comparison. The writers take correlations from the global
 * Correlation_Matrix rather than from an argument, so a report test either follows a fit or fills
 * the shared matrices itself.
 */
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib/optim/lm_core.h"
#include "lib/optim/lm_fits.h"
#include "lib/optim/lsq_reports.h"
#include "lib/optim/lsq_types.h"
#include "lib/optim/tests/exp_fit_data.h"
#include "lib/optim/tests/golden.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using testing_golden::Expect_Golden;
using testing_golden::Slurp;

std::string Trim(const std::string& s) { return std::string(ftext::Trim(s)); }

// y = a exp(-b t) + c on 30 points, with a small fixed pattern of noise.
using optim_tests::Exp_Data;

// Gives names Par_1, Par_2 and so on, which end up in the listings and so in the golden files.
LSQ_State_Vector_Type Vector(std::vector<int> codes, std::vector<float> values) {
  return optim_tests::Exp_Vector(std::move(codes), std::move(values), "Par_");
}

TEST(LmdifCore, DifferenceStepsStopsAndShortEntries) {
  // Fdjac2: relative step sqrt(max(epsfcn, eps)).
  std::vector<float> seen;
  LM_Dif_Model probe = [&](int, int, std::span<float> x, std::span<float> f, int& iflag) {
    // Two values are stored per evaluation, and Fdjac2 makes one evaluation per column. Entries 0
    // and 1 belong to the step in column 1, entries 2 and 3 to the step in column 2.
    seen.push_back(x[0]);
    seen.push_back(x[1]);
    f[0] = x[0];
    f[1] = x[1];
    EXPECT_EQ(iflag, 1);
  };
  std::vector<float> x = {0.0f, 2.0f}, fv = {0.0f, 2.0f};
  Matrix<float> j(2, 2);
  int iflag = 1;
  Fdjac2(probe, 2, 2, x, fv, j, iflag, 0.0f);
  // With epsfcn 0 the single-precision epsilon, about 1.19e-7, takes over, and its square root is
  // 3.45e-4. A relative step on x = 0 would be zero, so the step is used as it stands.
  EXPECT_FLOAT_EQ(seen[0], 3.4526698e-04f);   // column 1 of x = 0: the absolute step
  seen.clear();
  Fdjac2(probe, 2, 2, x, fv, j, iflag, 1e-4f);
  // sqrt(1e-4) = 0.01, and 0.01 times 2 gives a step of 0.02.
  EXPECT_NEAR(seen[3] - 2.0f, 0.02f, 1e-6f);   // column 2 of x = 2: 1 percent
  // Each component is shifted in place during the differences, so it has to be put back
  // afterwards.
  EXPECT_EQ(x, (std::vector<float>{0.0f, 2.0f}));
  // A stop while the third column is being computed.
  int calls = 0;
  LM_Dif_Model stop = [&](int, int, std::span<float> xv, std::span<float> f, int& fl) {
    ++calls;
    for (int i = 0; i < 4; ++i) f[i] = xv[i % 3] - 1.0f;
    // Call 1 gives the residuals at the start and calls 2 to 4 the three difference columns, so
    // the stop arrives while x3[2] is displaced. The checks below want that component restored and
    // the stopping call counted in nfev.
    if (calls == 4) fl = -2;
  };
  std::vector<float> x3 = {3, 4, 5}, f4(4);
  Matrix<float> fj(4, 3);
  std::vector<int> ipvt(3);
  int info = 0, nfev = 0;
  Lmdif(stop, 4, 3, x3, f4, 1e-5f, 1e-5f, 0.0f, 100, 0.0f, 1, 100.0f, 0, info, nfev, fj, ipvt);
  EXPECT_EQ(info, -2);
  EXPECT_EQ(nfev, 4);
  EXPECT_EQ(x3, (std::vector<float>{3, 4, 5}));
  // Rosenbrock by the short entries.
  LM_Dif_Model rosen = [](int, int, std::span<float> xv, std::span<float> f, int&) {
    f[0] = 10.0f * (xv[1] - xv[0] * xv[0]);
    f[1] = 1.0f - xv[0];
  };
  std::vector<float> xr = {-1.2f, 1.0f}, fr(2);
  std::vector<int> ip2(2);
  Lmdif1(rosen, 2, 2, xr, fr, 1e-6f, 0, info, ip2);
  EXPECT_GE(info, 1);
  EXPECT_LE(info, 4);
  EXPECT_NEAR(xr[0], 1.0f, 1e-3f);
  EXPECT_NEAR(xr[1], 1.0f, 2e-3f);
  // The previous call moved xr to the minimum, so the start is set again.
  xr = {-1.2f, 1.0f};
  // A negative tolerance is improper input: info is 0 and xr keeps its values. The Lmder1 call
  // further down relies on this, as it starts from the same xr.
  Lmdif1(rosen, 2, 2, xr, fr, -1.0f, 0, info, ip2);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(xr[0], -1.2f);
  LM_Der_Model rosen_d = [](int, int, std::span<float> xv, std::span<float> f, Matrix<float>& jj, int& fl) {
    if (fl == 1) {
      f[0] = 10.0f * (xv[1] - xv[0] * xv[0]);
      f[1] = 1.0f - xv[0];
    } else if (fl == 2) {
      jj(0, 0) = -20.0f * xv[0];
      jj(0, 1) = 10.0f;
      jj(1, 0) = -1.0f;
      jj(1, 1) = 0.0f;
    }
  };
  Matrix<float> j2(2, 2);
  Lmder1(rosen_d, 2, 2, xr, fr, j2, 1e-6f, 0, info, ip2);
  EXPECT_GE(info, 1);
  EXPECT_NEAR(xr[0], 1.0f, 1e-4f);
}

// The returned model refers to d, which must stay alive for as long as the model is used. It
// expects x packed as a, b, c and returns observed minus calculated.
LM_Dif_Model Exp_Dif(const Exp_Data& d) {
  return [&d](int m, int, std::span<float> x, std::span<float> f, int&) {
    for (int i = 0; i < m; ++i) f[i] = d.y[i] - (x[0] * std::exp(-x[1] * d.t[i]) + x[2]);
  };
}

TEST(LevenbergMarquardtDif, FitListingAndCycles) {
  const Exp_Data d;
  // The fourth parameter has code 0: it is not passed to the model, keeps its value of 7 and gets
  // a deviation of 0.
  LSQ_State_Vector_Type vs = Vector({1, 1, 1, 0}, {4.0f, 0.5f, 0.5f, 7.0f});
  LSQ_Conditions_Type c;
  c.nfree = 3;
  c.ncyc = 0;   // raised to 200 (n + 1)
  c.tol = 1e-6f;
  float chi2 = 0;
  std::string msg(3000, ' ');
  const std::string path = ::testing::TempDir() + "lm_dif.lst";
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  ASSERT_EQ(units::Open(41, path, o), 0);
  Levenberg_Marquardt_Dif(Exp_Dif(d), 30, c, vs, chi2, msg, {}, 41);
  // Closing comes before reading, so that the whole listing is in the file.
  units::Close(41);
  // The limit is written back to the conditions: 200 (3 + 1) = 800.
  EXPECT_EQ(c.ncyc, 800);
  EXPECT_TRUE(c.reached) << Trim(msg);
  EXPECT_NEAR(vs.par_value[0], 5.0f, 0.03f);
  EXPECT_NEAR(vs.par_value[1], 0.7f, 0.01f);
  EXPECT_EQ(vs.par_value[3], 7.0f);
  EXPECT_EQ(vs.par_sigma[3], 0.0f);
  EXPECT_GT(vs.par_sigma[1], 0.0f);
  const std::string text = Slurp(path);
  EXPECT_NE(text.find("  Output pseudo-Jacobian for     3 free parameters"), std::string::npos);
  Expect_Golden(path, "lm_dif_listing.lst");
  EXPECT_NE(text.find("  Variances for     3 free parameters"), std::string::npos);
  // The report that follows this fit, on the same figures.
  const std::string rep = ::testing::TempDir() + "lm_dif_report.lst";
  ASSERT_EQ(units::Open(42, rep, o), 0);
  Write_LSQ_Final_Report_Model(chi2, 42, c, vs);
  // Listing twice shows that writing the report leaves the shared matrices as they were. If the
  // second report differed in length or content, the two halves of the file would not match.
  Write_LSQ_Final_Report_Model(chi2, 42, c, vs);   // a second call lists the same
  units::Close(42);
  const std::string r = Slurp(rep);
  const std::size_t half = r.size() / 2;
  EXPECT_EQ(r.substr(0, half), r.substr(half));
  EXPECT_NE(r.find("    #   Parameter name                       No.(Model)         Final-Value   Standard Deviation"),
            std::string::npos);
}

TEST(LevenbergMarquardtDif, SingularMatrixGivesNoDeviations) {
  // Ten parameters that enter only through their sum: singular to single precision after
  // normalisation (1.0001 on the diagonal, 1 elsewhere). The LU factors are no covariance.
  std::vector<float> t(20);
  for (int i = 0; i < 20; ++i) t[i] = 0.1f * (i + 1);
  LM_Dif_Model model = [&](int m, int n, std::span<float> x, std::span<float> f, int&) {
    float s = 0;
    for (int k = 0; k < n; ++k) s += x[k];
    for (int i = 0; i < m; ++i) f[i] = (s - 3.0f) * t[i];
  };
  const int n = 12;
  LSQ_State_Vector_Type vs = Vector(std::vector<int>(n, 1), std::vector<float>(n, 1.0f));
  LSQ_Conditions_Type c;
  c.nfree = n;
  c.ncyc = 1000;
  c.tol = 1e-6f;
  float chi2 = 0;
  std::string msg;
  // Clears what an earlier test may have left in the shared flag, so that a true value can only
  // come from this fit.
  LSQ_Error = false;
  Levenberg_Marquardt_Dif(model, 20, c, vs, chi2, msg);
  ASSERT_TRUE(LSQ_Error);
  for (int k = 0; k < n; ++k) EXPECT_EQ(vs.par_sigma[k], LSQ_No_Deviation) << k;
  EXPECT_NE(Trim(LSQ_Error_Message).find("no standard deviations"), std::string::npos);
}

TEST(Tikhonov, WellPosedRegularisedAndScaledInversion) {
  const Exp_Data d;
  LM_Der_Model model = [&](int m, int, std::span<float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const float e = std::exp(-x[1] * d.t[i]);
      if (iflag == 1) f[i] = d.y[i] - (x[0] * e + x[2]);
      if (iflag == 2) {
        j(i, 0) = -e;
        j(i, 1) = x[0] * d.t[i] * e;
        j(i, 2) = -1.0f;
      }
    }
  };
  LSQ_Conditions_Type c;
  c.nfree = 3;
  c.tol = 1e-6f;
  // The deviations array is longer than the number of parameters and is filled with 5, to show
  // that the unused entries 3 to 9 are reset to 0.
  std::vector<float> x = {4.0f, 0.5f, 0.5f}, sx(10, 5.0f);
  float chi2 = 0;
  std::string msg(256, ' ');
  LSQ_Error = false;
  Levenberg_Marquardt_Der_Tikhonov(model, 30, c, x, sx, chi2, false, msg);
  EXPECT_TRUE(c.reached);
  EXPECT_EQ(c.ncyc, 400);
  // A parameter of 0.0000 means that the final matrix was inverted without regularisation.
  EXPECT_EQ(Trim(msg).substr(0, 36), "Tikhonov regularization:  0.0000    ");
  EXPECT_FALSE(LSQ_Error);
  for (int k = 3; k < 10; ++k) EXPECT_EQ(sx[k], 0.0f);
  EXPECT_NEAR(Correlation_Matrix(1, 1), 1.0f, 1e-6f);
  // Kept as the reference for the rescaled problem at the end of this test.
  const float s_small = sx[1];

  // Two parameters entering only through their sum: regularised, deviations large but finite.
  LM_Der_Model sum = [&](int m, int, std::span<float> xv, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      if (iflag == 1) f[i] = d.y[i] - (xv[0] + xv[1]);
      // Both columns are -1 on 30 points, so all four elements of J^T J are 30 and its determinant
      // is 0.
      if (iflag == 2) j(i, 0) = j(i, 1) = -1.0f;
    }
  };
  // The first fit changed the conditions, so a fresh set keeps its results out of this one.
  c = LSQ_Conditions_Type{};
  c.nfree = 2;
  c.tol = 1e-6f;
  std::vector<float> x2 = {1.0f, 1.0f}, s2(2);
  Levenberg_Marquardt_Der_Tikhonov(sum, 30, c, x2, s2, chi2, false, msg);
  EXPECT_TRUE(LSQ_Error);
  EXPECT_EQ(Trim(LSQ_Error_Message),
            "Regularization (SVD,Tikhonov) of the final Curvature Matrix OK! ... bigger Standard Deviations");
  EXPECT_TRUE(std::isfinite(s2[0]));
  EXPECT_GT(s2[0], 10.0f);

  // Small-valued derivatives (1e-8): the plain curvature matrix has |det| far below 1e-36
  // and was called singular and regularised; scaled, it inverts, with the same deviations
  // relative to the parameter scale.
  LM_Der_Model tiny = [&](int m, int, std::span<float> xv, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const float s = 1e-8f;
      // With parameters 1e8 times larger, the factor s restores the values of the first model:
      // 4.0e8 acts as a = 4 and 0.5e8 as b = 0.5. The fit is therefore the same problem in other
      // units, and dividing by 1e8 must give the same b and the same deviation.
      if (iflag == 1) f[i] = d.y[i] - s * (xv[0] * std::exp(-1e-8f * xv[1] * d.t[i]) + xv[2]);
      if (iflag == 2) {
        const float e = std::exp(-1e-8f * xv[1] * d.t[i]);
        j(i, 0) = -s * e;
        j(i, 1) = s * xv[0] * 1e-8f * d.t[i] * e;
        j(i, 2) = -s;
      }
    }
  };
  c = LSQ_Conditions_Type{};
  c.nfree = 3;
  c.tol = 1e-6f;
  std::vector<float> x3 = {4.0e8f, 0.5e8f, 0.5e8f}, s3(3);
  // The regularised case above left the flag set; without this line the check after the fit would
  // see that old value.
  LSQ_Error = false;
  Levenberg_Marquardt_Der_Tikhonov(tiny, 30, c, x3, s3, chi2, false, msg);
  EXPECT_FALSE(LSQ_Error) << Trim(LSQ_Error_Message);
  EXPECT_NEAR(x3[1] / 1e8f, 0.7f, 0.01f);
  EXPECT_NEAR(s3[1] / 1e8f, s_small, 0.02f * s_small);
}

TEST(FinalReports, CorrelationListingsAndGolden) {
  LSQ_Conditions_Type c;
  c.nfree = 3;
  c.corrmax = 50;
  Correlation_Matrix.resize(3, 3);
  // The three pairs test the printed percentages: 0.875 becomes 88, -0.95 keeps its sign and is
  // selected by magnitude, and 1.0001, slightly above 1 as rounding can make it, is listed as 100.
  const float corr[3][3] = {{1, 0.875f, -0.95f}, {0.875f, 1, 1.0001f}, {-0.95f, 1.0001f, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Correlation_Matrix(i, j) = corr[i][j];
  const std::vector<float> v = {1.5f, -2.25f, 300.0f}, sv = {0.01f, 0.2f, 3.0f};
  const std::vector<std::string> names = {ftext::Fixed("Scale", 12), ftext::Fixed("Shift", 12), ftext::Fixed("Width", 12)};
  const std::string path = ::testing::TempDir() + "final_report.lst";
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  ASSERT_EQ(units::Open(43, path, o), 0);
  // Chi2 lies just above 1, which brings in the note about SQRT(Chi2); the second report, with
  // exactly 1, must not contain it.
  Write_LSQ_Final_Report(1.0001f, 43, c, v, sv, names);
  units::Close(43);
  const std::string text = Slurp(path);
  EXPECT_NE(text.find("    Correlation:  88 > 50% for parameters:          Scale & Shift       "), std::string::npos);
  EXPECT_NE(text.find("    Correlation: -95 > 50%"), std::string::npos);   // anticorrelations are listed
  EXPECT_NE(text.find("    Correlation: 100 > 50%"), std::string::npos);
  EXPECT_NE(text.find("mutiplied by SQRT(Chi2)"), std::string::npos);
  Expect_Golden(path, "final_report.lst");
  // One parameter forms no pairs, so nothing may be listed although the matrix still holds large
  // off-diagonal elements.
  c.nfree = 1;
  ASSERT_EQ(units::Open(43, path, o), 0);
  Write_LSQ_Final_Report(1.0f, 43, c, v, sv, names);
  units::Close(43);
  const std::string one = Slurp(path);
  EXPECT_NE(one.find(" => There is no correlations greater than 50% "), std::string::npos);
  EXPECT_EQ(one.find("mutiplied"), std::string::npos);
}

TEST(MarquardtReport, AgreementFactorsFileAndGolden) {
  // Two free parameters (codes 0 1 0 1) anticorrelated by -80 percent.
  LSQ_State_Vector_Type vs = Vector({0, 1, 0, 1}, {1.0f, 2.0f, 3.0f, 4.0f});
  vs.par_sigma[1] = 0.1f;
  vs.par_sigma[3] = 0.2f;
  Free_Par_Name[0] = ftext::Fixed("Par_2", 40);
  Free_Par_Name[1] = ftext::Fixed("Par_4", 40);
  Curvature_Matrix.resize(2, 2);
  Curvature_Matrix(0, 0) = 4.0f;
  Curvature_Matrix(1, 1) = 9.0f;
  Curvature_Matrix(0, 1) = Curvature_Matrix(1, 0) = 0.0f;
  // The inverse of the normalised curvature matrix of a -80% correlation.
  Correlation_Matrix.resize(2, 2);
  // Normalised curvature with 0.8 off the diagonal has the determinant 1 - 0.64 = 0.36, so its
  // inverse has 1/0.36 on the diagonal and -0.8/0.36 beside it. Dividing by the diagonal gives the
  // -80 percent looked for in the listing.
  Correlation_Matrix(0, 0) = Correlation_Matrix(1, 1) = 1.0f / 0.36f;
  Correlation_Matrix(0, 1) = Correlation_Matrix(1, 0) = -0.8f / 0.36f;
  LSQ_Conditions_Type c;
  c.nfree = 2;
  c.corrmax = 50;
  const std::vector<float> x = {1, 2, 3, 4}, y = {10, 20, 40, 10}, yc = {11, 19, 38, 10}, w = {0.1f, 0.05f, 0.025f, 0.0f};
  const std::string dir = ::testing::TempDir() + "marquardt_fit";
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  // The report writes LM_fit.xy into the current directory, so the test moves to a directory of
  // its own and returns to the old one afterwards.
  std::filesystem::current_path(dir);
  // A caller's file on unit 22 stays open through the report.
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  ASSERT_EQ(units::Open(22, "callers_file.txt", o), 0);
  ASSERT_EQ(units::Open(44, "fit_report.lst", o), 0);
  Output_Marquardt_Fit(1.25f, 0.0f, 4, x, y, yc, w, 44, c, vs, true);
  units::Close(44);
  // The report writes a second file of its own, and this must not take over or close a unit that
  // the caller has in use.
  EXPECT_TRUE(units::Inquire_Unit(22).opened);
  units::Close(22);
  std::filesystem::current_path(cwd);
  const std::string text = Slurp(dir + "/fit_report.lst");
  EXPECT_NE(text.find("  Final value of Marquardt F-Lambda =            0.000"), std::string::npos);
  EXPECT_NE(text.find("    Correlation: -80 > 50%"), std::string::npos);
  // Rfact = 100 * 4 / 80; w = 1/y but 0 for the last point: Rwfact = 100 sqrt(0.25 / 70)
  // and Rex = 100 sqrt(2 / 70) with 70 = sum w y^2 (the sum of y, 80, would be wrong here).
  EXPECT_NE(text.find("  Rfact=    5.000   Rwfact=    5.976   Rex=   16.903"), std::string::npos) << text;
  Expect_Golden(dir + "/fit_report.lst", "marquardt_fit_report.lst");
  Expect_Golden(dir + "/LM_fit.xy", "LM_fit.xy");
  const std::string xy = Slurp(dir + "/LM_fit.xy");
  // The last point has weight 0, for which 1/sqrt(w) is not finite, and no such value may reach
  // the file.
  EXPECT_EQ(xy.find("Infinity"), std::string::npos);
}

TEST(LsqUtilities, WeightedChi2AndBoxConstraints) {
  const std::vector<float> a = {3, 1}, w = {0.5f, 4}, b = {1, 1};
  // 0.5 (3 - 1)^2 + 4 (1 - 1)^2 = 2.
  EXPECT_FLOAT_EQ(Calc_Weighted_Chi2(1, 2, a, w, b), 2.0f);
  LSQ_State_Vector_Type vs = Vector({1, 1, 1, 0}, {2.0f, -2.0f, 0.0f, 5.0f});
  LSQ_Conditions_Type c;
  c.percent = 10;
  for (int k = 0; k < 3; ++k) Free_Par_Name[k] = ftext::Fixed(k == 1 ? std::string(39, 'N') : "P" + std::to_string(k), 40);
  // At 10 percent the first parameter may move within 1.8 to 2.2 and the second within -2.2 to
  // -1.8. Both proposals lie outside, and each goes back to its current value, not to the edge of
  // the range.
  std::vector<float> x = {2.3f, -2.5f, 100.0f}, sa = {1, 1, 1};
  bool changed = false;
  Apply_Box_Constraints(x, sa, changed, c, vs);
  EXPECT_TRUE(changed);
  EXPECT_EQ(x[0], 2.0f);
  EXPECT_EQ(x[1], -2.0f);
  EXPECT_EQ(x[2], 100.0f);   // a current value of 0 is never limited
  // A parameter held back gets a deviation of 0, while one that was not limited keeps its own.
  EXPECT_EQ(sa[0], 0.0f);
  EXPECT_EQ(sa[2], 1.0f);
  EXPECT_EQ(Trim(Free_Par_Name[0]), "P0-*");
  // The mark has two characters, but a name of 39 leaves room for one in the field of 40, so just
  // the first is kept.
  EXPECT_EQ(Free_Par_Name[1], std::string(39, 'N') + "-");
  // 2.15 is within 10 percent of 2, so nothing is limited. The flag is still true from the first
  // call, so the call itself must set it to false.
  x = {2.15f, -2.0f, 0.0f};
  Apply_Box_Constraints(x, sa, changed, c, vs);
  EXPECT_FALSE(changed);
}

}  // namespace
}  // namespace gemlat
