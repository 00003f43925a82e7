/*
 * Checks the analytic-Jacobian least-squares code at two levels: Lmder, Qrfac and Qrsolv on small
 * problems with known answers, then Levenberg_Marquardt_Der on parameter vectors. The models
 * follow one protocol, in which iflag 1 asks for residuals, iflag 2 for the Jacobian, and a
 * negative value set by the model stops the fit. Core tests see a packed x, while the fits start
 * from an LSQ_State_Vector_Type whose codes choose what goes into x. Part of a fit's result lands
 * in shared globals such as Curvature_Matrix, Free_Par_Name and LSQ_Error, which the tests read
 * straight after the call that filled them.
 */
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "lib/math/general_maths.h"
#include "lib/optim/lm_core.h"
#include "lib/optim/lm_fits.h"
#include "lib/optim/lsq_types.h"
#include "lib/optim/tests/exp_fit_data.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

std::string Trim(const std::string& s) { return std::string(ftext::Trim(s)); }

// A test problem: residuals and Jacobian as plain functions of x.
struct Problem {
  // The sizes bind the rest: x0 has n entries, f writes m residuals, and j fills an m by n matrix
  // with 0-based indices.
  const char* name;
  int m, n;
  std::vector<float> x0;
  std::function<void(const float*, float*)> f;
  std::function<void(const float*, Matrix<float>&)> j;
};

// Adapts a Problem to the iflag protocol. The lambda keeps a reference to p, so the Problem must
// outlive the model. The counter goes up on every call, also on progress calls, where iflag is
// neither 1 nor 2 and so neither residuals nor Jacobian are touched.
LM_Der_Model Model_Of(const Problem& p, int* calls = nullptr) {
  return [&p, calls](int, int, std::span<float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag) {
    if (calls) ++*calls;
    if (iflag == 1) p.f(x.data(), fvec.data());
    if (iflag == 2) p.j(x.data(), fjac);
  };
}

const float s5 = std::sqrt(5.0f), s10 = std::sqrt(10.0f);

// The order matters: the solver test pairs these problems with its reference minima by index, and
// the input test takes element 0.
std::vector<Problem> Minpack_Problems() {
  std::vector<Problem> v;
  v.push_back({"Rosenbrock", 2, 2, {-1.2f, 1.0f},
               [](const float* x, float* f) {
                 // At the start (-1.2, 1) the residuals are 10 (1 - 1.44) = -4.4 and 2.2, a sum of
                 // squares of 24.2; both vanish at (1, 1).
                 f[0] = 10.0f * (x[1] - x[0] * x[0]);
                 f[1] = 1.0f - x[0];
               },
               [](const float* x, Matrix<float>& j) {
                 j(0, 0) = -20.0f * x[0];
                 j(0, 1) = 10.0f;
                 j(1, 0) = -1.0f;
                 j(1, 1) = 0.0f;
               }});
  v.push_back({"Powell singular", 4, 4, {3.0f, -1.0f, 0.0f, 1.0f},
               [](const float* x, float* f) {
                 f[0] = x[0] + 10.0f * x[1];
                 f[1] = s5 * (x[2] - x[3]);
                 f[2] = (x[1] - 2.0f * x[2]) * (x[1] - 2.0f * x[2]);
                 f[3] = s10 * (x[0] - x[3]) * (x[0] - x[3]);
               },
               [](const float* x, Matrix<float>& j) {
                 // Only 8 of the 16 entries are assigned below, so the others must be cleared on
                 // each call, whatever the matrix held before. At the solution x = 0 the last two
                 // rows vanish too, leaving rank 2; this slows convergence and is why this problem
                 // gets the loosest tolerance on x.
                 for (int r = 0; r < 4; ++r)
                   for (int c = 0; c < 4; ++c) j(r, c) = 0.0f;
                 j(0, 0) = 1.0f;
                 j(0, 1) = 10.0f;
                 j(1, 2) = s5;
                 j(1, 3) = -s5;
                 j(2, 1) = 2.0f * (x[1] - 2.0f * x[2]);
                 j(2, 2) = -4.0f * (x[1] - 2.0f * x[2]);
                 j(3, 0) = 2.0f * s10 * (x[0] - x[3]);
                 j(3, 3) = -2.0f * s10 * (x[0] - x[3]);
               }});
  // This function has a zero at (5, 4), but from the start used here the expected end is the local
  // minimum near (11.41, -0.897) with a sum of squares of 48.98. Changing x0 can therefore change
  // which reference applies.
  v.push_back({"Freudenstein-Roth", 2, 2, {0.5f, -2.0f},
               [](const float* x, float* f) {
                 f[0] = -13.0f + x[0] + ((5.0f - x[1]) * x[1] - 2.0f) * x[1];
                 f[1] = -29.0f + x[0] + ((x[1] + 1.0f) * x[1] - 14.0f) * x[1];
               },
               [](const float* x, Matrix<float>& j) {
                 j(0, 0) = 1.0f;
                 j(0, 1) = x[1] * (10.0f - 3.0f * x[1]) - 2.0f;
                 j(1, 0) = 1.0f;
                 j(1, 1) = x[1] * (2.0f + 3.0f * x[1]) - 14.0f;
               }});
  // The residuals are also zero at (10, 1, -1) and wherever x[0] = x[1] with x[2] = 0. The
  // reference (1, 10, 1) thus holds for this starting point and not for the function in general.
  v.push_back({"Box 3D", 10, 3, {0.0f, 10.0f, 20.0f},
               [](const float* x, float* f) {
                 for (int i = 0; i < 10; ++i) {
                   const float t = 0.1f * (i + 1);
                   f[i] = std::exp(-t * x[0]) - std::exp(-t * x[1]) - x[2] * (std::exp(-t) - std::exp(-10.0f * t));
                 }
               },
               [](const float* x, Matrix<float>& j) {
                 for (int i = 0; i < 10; ++i) {
                   const float t = 0.1f * (i + 1);
                   j(i, 0) = -t * std::exp(-t * x[0]);
                   j(i, 1) = t * std::exp(-t * x[1]);
                   j(i, 2) = -(std::exp(-t) - std::exp(-10.0f * t));
                 }
               }});
  return v;
}

TEST(LmderCore, MinpackProblemsAgreeWithIndependentSolver) {
  // Minima from scipy.optimize.least_squares(method='lm') in double precision: the sum of
  // squares and the solution, to float tolerances.
  struct Ref {
    std::vector<float> x;
    float ssq;
    float tol_x;
  } refs[] = {
      {{1.0f, 1.0f}, 0.0f, 1e-4f},
      {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 2e-2f},
      {{11.41103657f, -0.89678687f}, 48.98426161764897f, 1e-2f},   // a flat valley in single precision
      {{1.0f, 10.0f, 1.0f}, 0.0f, 1e-3f},
  };
  const auto problems = Minpack_Problems();
  for (std::size_t k = 0; k < problems.size(); ++k) {
    const Problem& p = problems[k];
    std::vector<float> x = p.x0, fvec(p.m);
    Matrix<float> fjac(p.m, p.n);
    std::vector<int> ipvt(p.n);
    // No accepted result equals the preset -99, so an info that is never written fails the range
    // check below.
    int info = -99, nfev = 0, njev = 0;
    Lmder(Model_Of(p), p.m, p.n, x, fvec, fjac, 1e-6f, 1e-6f, 0.0f, 2000, 1, 100.0f, 0, info, nfev, njev, ipvt);
    // The lower bound rejects 0, which reports improper input, and negative values, which report a
    // stop by the model. Whether the right minimum was reached is decided by the sum of squares
    // and x below.
    EXPECT_GE(info, 1) << p.name;
    EXPECT_LE(info, 8) << p.name;
    float ssq = 0;
    for (float f : fvec) ssq += f * f;
    // The tolerance is absolute for small sums and relative for large ones: 0.001 when the
    // reference is 0, about 0.049 when it is 48.98.
    EXPECT_NEAR(ssq, refs[k].ssq, 1e-3f * std::max(1.0f, refs[k].ssq)) << p.name;
    for (int j = 0; j < p.n; ++j) EXPECT_NEAR(x[j], refs[k].x[j], refs[k].tol_x) << p.name << " x" << j;
    EXPECT_GT(nfev, 0);
    EXPECT_GT(njev, 0);
  }
}

TEST(LmderCore, ImproperInputAndStops) {
  const Problem p = Minpack_Problems()[0];
  struct Case {
    const char* what;
    int m, n, maxfev, mode;
    float tol, factor;
  } cases[] = {
      {"n 0", 2, 0, 100, 1, 1e-5f, 100.0f},  {"m < n", 1, 2, 100, 1, 1e-5f, 100.0f},
      {"negative tol", 2, 2, 100, 1, -1.0f, 100.0f}, {"maxfev 0", 2, 2, 0, 1, 1e-5f, 100.0f},
      {"factor 0", 2, 2, 100, 1, 1e-5f, 0.0f}, {"mode 2", 2, 2, 100, 2, 1e-5f, 100.0f},
  };
  // Each case spoils one argument of an otherwise valid call. The presets of -1 prove that info
  // and nfev are written, and the 7 in fvec proves that no residuals were computed. The 1 after
  // the factor switches progress calls on, which accounts for the single call counted.
  for (const Case& c : cases) {
    std::vector<float> x = p.x0, fvec(2, 7.0f);
    Matrix<float> fjac(2, 2);
    std::vector<int> ipvt(2);
    int info = -1, nfev = -1, njev = -1, calls = 0;
    Lmder(Model_Of(p, &calls), c.m, c.n, x, fvec, fjac, c.tol, c.tol, 0.0f, c.maxfev, c.mode, c.factor, 1, info, nfev,
          njev, ipvt);
    EXPECT_EQ(info, 0) << c.what;
    EXPECT_EQ(nfev, 0) << c.what;
    EXPECT_EQ(calls, 1) << c.what;   // the final progress call only
    EXPECT_EQ(x, p.x0) << c.what;
    EXPECT_EQ(fvec[0], 7.0f) << c.what;
  }
  // A model that stops from its Jacobian call.
  LM_Der_Model stop = [&](int m, int n, std::span<float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
    Model_Of(p)(m, n, x, f, j, iflag);
    // The Jacobian is still computed before the stop is signalled. Residuals are requested first,
    // so the stop comes at the first Jacobian request, and the negative value must come back
    // unchanged as info.
    if (iflag == 2) iflag = -3;
  };
  std::vector<float> x = p.x0, fvec(2);
  Matrix<float> fjac(2, 2);
  std::vector<int> ipvt(2);
  int info = 0, nfev = 0, njev = 0;
  Lmder(stop, 2, 2, x, fvec, fjac, 1e-5f, 1e-5f, 0.0f, 100, 1, 100.0f, 0, info, nfev, njev, ipvt);
  EXPECT_EQ(info, -3);
  // Zero residuals at the start: the gradient test holds even with gtol 0.
  Problem zero = p;
  zero.x0 = {1.0f, 1.0f};
  x = zero.x0;
  Lmder(Model_Of(zero), 2, 2, x, fvec, fjac, 0.0f, 0.0f, 0.0f, 100, 1, 100.0f, 0, info, nfev, njev, ipvt);
  EXPECT_EQ(info, 4);
  // The evaluation at the starting point is enough, as no trial step follows once the gradient is
  // found to be zero.
  EXPECT_EQ(nfev, 1);
}

TEST(LmderCore, QrfacFactorsWithPivoting) {
  // A = Q R P^T: R^T R equals P^T A^T A P, and the diagonal of R does not grow.
  Matrix<float> a(4, 3);
  const float v[4][3] = {{1, 2, 0}, {0, 5, 1}, {3, 1, 0}, {1, 0, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) a(i, j) = v[i][j];
  // Qrfac overwrites its matrix with the factors, so the original is kept in a for the comparison.
  Matrix<float> q = a;
  std::vector<int> ipvt(3);
  std::vector<float> rdiag(3), acnorm(3);
  Qrfac(4, 3, q, true, ipvt, rdiag, acnorm);
  EXPECT_EQ(ipvt[0], 2);   // the column of largest norm first
  // The column norms are sqrt(11), sqrt(30) and 1. Column 2 therefore becomes the first pivot,
  // while acnorm stays in the original column order.
  EXPECT_NEAR(acnorm[1], std::sqrt(30.0f), 1e-5f);
  // Magnitudes are compared because the diagonal elements of R may be negative.
  for (int j = 0; j + 1 < 3; ++j) EXPECT_GE(std::fabs(rdiag[j]), std::fabs(rdiag[j + 1]));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float rtr = 0, ata = 0;
      for (int k = 0; k <= std::min(i, j); ++k) {
        // The strict upper triangle of R is in q, but its diagonal is in rdiag; the diagonal of q
        // must not be read as R. Summing up to min(i, j) is enough since R is zero below the
        // diagonal.
        const float ri = k == i ? rdiag[i] : q(k, i), rj = k == j ? rdiag[j] : q(k, j);
        rtr += ri * rj;
      }
      // Pivots are 1-based column numbers, hence the - 1. For i = j = 0 this sums the squares of
      // column 2, giving 30, which rdiag[0] squared must match.
      for (int r = 0; r < 4; ++r) ata += a(r, ipvt[i] - 1) * a(r, ipvt[j] - 1);
      EXPECT_NEAR(rtr, ata, 1e-4f) << i << "," << j;
    }
}

// ------------------------------------------------------------------ the state-vector fit
// y = a exp(-b t) + c, with the parameter vector's codes choosing what is fitted.
using optim_tests::Exp_Data;

// Both vectors need the same length, because the shared helper takes the count from the codes and
// indexes the values with it.
LSQ_State_Vector_Type Exp_Vector(std::vector<int> codes, std::vector<float> values) {
  return optim_tests::Exp_Vector(std::move(codes), std::move(values), "p");
}

TEST(LevenbergMarquardtDer, FlagCodesNamesAndDeviations) {
  LSQ_Conditions_Type c;
  EXPECT_EQ(c.corrmax, 50);
  EXPECT_FALSE(c.reached);
  const Exp_Data d;
  // Parameters: unused, a, unused, b, c; codes 0 1 0 1 1.
  LSQ_State_Vector_Type vs = Exp_Vector({0, 1, 0, 1, 1}, {9.0f, 4.0f, 8.0f, 0.5f, 0.5f});
  LM_Der_Model model = [&](int m, int, std::span<float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const float e = std::exp(-x[1] * d.t[i]);
      if (iflag == 1) f[i] = d.y[i] - (x[0] * e + x[2]);
      if (iflag == 2) {
        // The residual is observed minus calculated, so these are the derivatives of the model
        // with the sign reversed. The b term comes out positive because d/db of exp(-b t) is
        // itself negative.
        j(i, 0) = -e;
        j(i, 1) = x[0] * d.t[i] * e;
        j(i, 2) = -1.0f;
      }
    }
  };
  // Must agree with the three non-zero codes: x then holds a, b, c packed, taken from positions 1,
  // 3 and 4 of the vector.
  c.nfree = 3;
  c.ncyc = 200;
  c.tol = 1e-6f;
  float chi2 = 0;
  std::string msg(256, ' ');
  std::vector<float> res(30);
  Levenberg_Marquardt_Der(model, 30, c, vs, chi2, false, msg, res);
  EXPECT_TRUE(c.reached) << Trim(msg);
  EXPECT_EQ(msg.size(), 256u);
  EXPECT_EQ(Trim(msg).substr(0, 13), "Initial Chi2:");
  EXPECT_NEAR(vs.par_value[1], 5.0f, 0.02f);
  EXPECT_NEAR(vs.par_value[3], 0.7f, 0.01f);
  EXPECT_NEAR(vs.par_value[4], 1.0f, 0.02f);
  EXPECT_EQ(vs.par_value[0], 9.0f);
  EXPECT_EQ(vs.par_sigma[0], 0.0f);
  EXPECT_EQ(vs.par_sigma[2], 0.0f);
  EXPECT_GT(vs.par_sigma[1], 0.0f);
  EXPECT_EQ(Trim(Free_Par_Name[0]), "p2");
  EXPECT_EQ(Trim(Free_Par_Name[1]), "p4");
  EXPECT_EQ(Trim(Free_Par_Name[2]), "p5");
  float ssq = 0;
  for (float r : res) ssq += r * r;
  // 30 observations less 3 free parameters leave 27 degrees of freedom.
  EXPECT_NEAR(chi2, ssq / 27.0f, 1e-6f);
  // The deviations are those of (J^T J)^-1 without a chi-square factor.
  ASSERT_EQ(Curvature_Matrix.rows(), 3u);
  Matrix<float> inv;
  bool singular = true;
  Invert_Matrix(Curvature_Matrix, inv, singular);
  ASSERT_FALSE(singular);
  // Two numberings meet here: b is the second free parameter, so element (1, 1) of the matrix, but
  // position 3 of the state vector.
  EXPECT_NEAR(vs.par_sigma[3], std::sqrt(inv(1, 1)), 2e-3f * std::sqrt(inv(1, 1)));
}

TEST(LevenbergMarquardtDer, NumberedCodesAndUnusedParameter) {
  // y = (p1 + p2/2) t: numbered codes 1 1 with multipliers 1 and 2; code 2 drives a
  // parameter the model ignores (zero Jacobian column).
  std::vector<float> t(10), y(10);
  for (int i = 0; i < 10; ++i) {
    t[i] = 1.0f + i;
    y[i] = 3.0f * t[i];
  }
  LSQ_State_Vector_Type vs = Exp_Vector({1, 1, 2}, {1.0f, 2.0f, 5.0f});
  vs.numbered_codes = true;
  vs.par_mult[1] = 2.0f;
  LM_Der_Model model = [&](int m, int, std::span<float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      if (iflag == 1) f[i] = y[i] - 2.0f * x[0] * t[i];
      if (iflag == 2) {
        j(i, 0) = -2.0f * t[i];
        j(i, 1) = 0.0f;
      }
    }
  };
  LSQ_Conditions_Type c;
  c.nfree = 2;
  c.ncyc = 100;
  c.tol = 1e-6f;
  float chi2 = 0;
  std::string msg(256, ' ');
  Levenberg_Marquardt_Der(model, 10, c, vs, chi2, false, msg);
  // Parameters sharing a code move by one common shift s times their multiplier. From p1 = 1 and
  // p2 = 2, the sum p1 + p2/2 = 2 + 2s must reach 3, so s = 0.5, p1 = 1.5 and p2 = 3. Along this
  // path p2/2 equals p1, which is why the model can use 2 x[0].
  const float s = vs.par_value[0] - 1.0f;
  EXPECT_NEAR(vs.par_value[0], 1.5f, 1e-4f);
  EXPECT_NEAR(vs.par_value[1], 2.0f + 2.0f * s, 1e-4f);
  EXPECT_FLOAT_EQ(vs.par_sigma[1], 2.0f * vs.par_sigma[0]);
  EXPECT_EQ(vs.par_value[2], 5.0f);
  // A zero column carries no information, yet the result stays finite: the expected deviation is
  // that of a diagonal element of 1.00001, about 0.999995.
  EXPECT_FLOAT_EQ(vs.par_sigma[2], std::sqrt(1.0f / 1.00001f));
  // A negative multiplier gives a negative deviation.
  vs = Exp_Vector({1, 1, 2}, {1.0f, 2.0f, 5.0f});
  vs.numbered_codes = true;
  vs.par_mult[1] = -1.0f;
  Levenberg_Marquardt_Der(model, 10, c, vs, chi2, false, msg);
  EXPECT_LT(vs.par_sigma[1], 0.0f);
}

TEST(LevenbergMarquardtDer, ImproperInputMessage) {
  LSQ_State_Vector_Type vs = Exp_Vector({1}, {2.0f});
  LSQ_Conditions_Type c;
  c.nfree = 0;
  c.tol = 0.0001f;
  float chi2 = 0;
  std::string msg(256, ' ');
  // Fails the test if it is called at all: the input must be refused before the model is
  // evaluated.
  LM_Der_Model none = [](int, int, std::span<float>, std::span<float>, Matrix<float>&, int&) { FAIL(); };
  Levenberg_Marquardt_Der(none, 100, c, vs, chi2, false, msg);
  EXPECT_EQ(Trim(msg),
            "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:     0, number of "
            "observations:   100, tolerance:  0.0001000");
  EXPECT_EQ(chi2, 1.0e35f);
  EXPECT_FALSE(c.reached);
  EXPECT_EQ(vs.par_value[0], 2.0f);
}

TEST(LevenbergMarquardtDer, SingularFinalMatrixGivesNoDeviations) {
  // Nine parameters that enter the model only through their sum: the normalised curvature
  // matrix is singular to single precision. The fit must not report convergence with
  // deviations of 0: every deviation is the no-deviation value and the message says so.
  std::vector<float> t(20);
  for (int i = 0; i < 20; ++i) t[i] = 0.1f * (i + 1);
  // All columns of the Jacobian are equal, so every normalised off-diagonal element is 1. The sum
  // starts at 9 and can still reach 3, so the fit itself succeeds and only the final inversion
  // breaks down.
  LM_Der_Model model = [&](int m, int n, std::span<float> x, std::span<float> f, Matrix<float>& j, int& iflag) {
    float s = 0;
    for (int k = 0; k < n; ++k) s += x[k];
    for (int i = 0; i < m; ++i) {
      if (iflag == 1) f[i] = (s - 3.0f) * t[i];
      if (iflag == 2)
        for (int k = 0; k < n; ++k) j(i, k) = t[i];
    }
  };
  LSQ_State_Vector_Type vs = Exp_Vector({1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1});
  LSQ_Conditions_Type c;
  c.nfree = 9;
  c.ncyc = 100;
  c.tol = 1e-6f;
  float chi2 = 0;
  std::string msg(256, ' ');
  // The flag is shared by all fits in the program, so it is cleared to make sure that the value
  // tested belongs to this call.
  LSQ_Error = false;
  Levenberg_Marquardt_Der(model, 20, c, vs, chi2, false, msg);
  EXPECT_TRUE(LSQ_Error);
  EXPECT_EQ(Trim(LSQ_Error_Message), " Singular Matrix at the end of LM_Der for calculating std deviations ...");
  EXPECT_FALSE(c.reached);
  EXPECT_EQ(Trim(msg).substr(0, 22), "Final Singular Matrix!");
  for (int k = 0; k < 9; ++k) EXPECT_EQ(vs.par_sigma[k], LSQ_No_Deviation);
  float s = 0;
  for (int k = 0; k < 9; ++k) s += vs.par_value[k];
  // Only the sum is determined by the data; the single values are not, so they are not compared.
  EXPECT_NEAR(s, 3.0f, 1e-4f);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST(QrsolvAlone, DiagonalTermRankAndPivots) {
  // D = 0: R z = Q^T b, permuted by the pivots.
  Matrix<float> r(3, 3, 0.0f);
  r(0, 0) = 2;
  r(0, 1) = 1;
  r(1, 1) = 4;
  r(1, 2) = 1;
  r(2, 2) = 5;
  const std::vector<int> ipvt = {3, 1, 2};
  std::vector<float> x(3), sd(3);
  Qrsolv(3, r, ipvt, std::vector<float>{0, 0, 0}, std::vector<float>{4, 9, 10}, x, sd);
  // z = (1.125, 1.75, 2) solves R z = (4, 9, 10) from the bottom up; x(ipvt(j)) = z(j).
  EXPECT_FLOAT_EQ(x[2], 1.125f);
  EXPECT_FLOAT_EQ(x[0], 1.75f);
  EXPECT_FLOAT_EQ(x[1], 2.0f);
  EXPECT_EQ(sd[0], 2.0f);
  EXPECT_EQ(r(0, 1), 1.0f);   // the upper triangle is unchanged
  // R = I, D = 0 except diag(ipvt(1)) = 1, qtb = (2, 0, 0): x(ipvt(1)) = 1.
  Matrix<float> id(3, 3, 0.0f);
  for (int k = 0; k < 3; ++k) id(k, k) = 1;
  // The diagonal term is indexed by original parameter, not by pivot position. With ipvt(1) = 3
  // the third entry joins the first row of R, giving (1 + 1) x = 2 and so x = 1.
  std::vector<float> d = {0, 0, 1};
  Qrsolv(3, id, ipvt, d, std::vector<float>{2, 0, 0}, x, sd);
  EXPECT_FLOAT_EQ(x[2], 1.0f);
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_EQ(x[1], 0.0f);
  // A zero diagonal of R at position 2 with D = 0: the components from 2 on are 0.
  Matrix<float> sing(3, 3, 0.0f);
  sing(0, 0) = 1;
  sing(2, 2) = 1;
  const std::vector<int> plain = {1, 2, 3};
  // Component 3 has a non-zero diagonal and right-hand side, yet must be 0 as well: the first zero
  // on the diagonal sets the rank, and everything from there on is dropped.
  Qrsolv(3, sing, plain, std::vector<float>{0, 0, 0}, std::vector<float>{3, 1, 1}, x, sd);
  EXPECT_EQ(x[0], 3.0f);
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_EQ(x[2], 0.0f);
}

}  // namespace
}  // namespace gemlat
