// Special functions and splines. Reference values: scipy.special (j0, j1, jv, erf),
// mpmath quadrature of the Debye integral, scipy.interpolate.CubicSpline.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Checks Bessel, error and Debye functions, a Chebyshev sum, cubic splines, vector smoothing and
// points on a line against reference values or results worked out by hand. Failures are reported
// through the module-wide Math_Error flag and its blank-padded message, which stay set until
// Reset_Math_Error; the tests therefore reset before a case whose flag they read and again after
// provoking a failure. The spline tests work in two steps: a coefficient routine fills y2 with
// second derivatives, and the look-up then needs the same x, y and y2 together.
std::string Msg() { return std::string(ftext::Trim(Math_Error_Message)); }

TEST(Bessel, AgainstReference) {
  struct { float x; double j0, j1; } cases[] = {
      {0.5f, 0.938469807240813, 0.24226845767487387},   {2.0f, 0.22389077914123562, 0.5767248077568734},
      {7.9f, 0.1943618448412782, 0.21917939992175126},  {8.0f, 0.1716508071375539, 0.2346363468539146},
      {15.0f, -0.014224472826780597, 0.20510403861352278}, {-3.3f, -0.34429626039888467, -0.22066345298524112}};
  for (auto& c : cases) {
    EXPECT_NEAR(Bessel_J0(c.x), c.j0, 2e-7) << c.x;
    EXPECT_NEAR(Bessel_J1(c.x), c.j1, 2e-7) << c.x;
  }
  EXPECT_EQ(Bessel_J0(0.0f), 1.0f);
  // J0 differs from 1 by only about 2e-11 here, which single precision cannot hold. The true J1 is
  // about 4.5e-6 and could be held, so the exact 0 below pins a cut-off for tiny arguments.
  EXPECT_EQ(Bessel_J0(9.0E-6f), 1.0f);
  EXPECT_EQ(Bessel_J1(9.0E-6f), 0.0f);
  EXPECT_EQ(Bessel_J1(-2.0f), -Bessel_J1(2.0f));
  struct { int n; float x; double jn; } jn[] = {{2, 1.0f, 0.1149034849319005},   {3, 5.0f, 0.36483123061366696},
                                               {3, 1.0f, 0.019563353982668414}, {5, 2.5f, 0.01950162513450322},
                                               {10, 3.0f, 1.2928351645715883e-05}, {4, 20.0f, 0.13067093355486337}};
  // The tolerance is 2e-6 for values up to 0.1 and grows in proportion above that: 0.365 is
  // allowed about 7.3e-6.
  for (auto& c : jn) EXPECT_NEAR(Bessel_Jn(c.n, c.x), c.jn, 2e-6 * std::max(1.0, std::fabs(c.jn) * 10)) << c.n;
  // The absolute tolerance above is about 15% of this small value, so a relative check is needed
  // to test its digits.
  EXPECT_NEAR(Bessel_Jn(10, 3.0f) / 1.2928351645715883e-05, 1.0, 1e-4);
  EXPECT_EQ(Bessel_Jn(2, 0.0f), 0.0f);
  EXPECT_EQ(Bessel_Jn(3, -5.0f), -Bessel_Jn(3, 5.0f));   // upward recurrence
  EXPECT_EQ(Bessel_Jn(3, -1.0f), -Bessel_Jn(3, 1.0f));   // Miller's recurrence
  EXPECT_EQ(Bessel_Jn(2, -1.0f), Bessel_Jn(2, 1.0f));
  EXPECT_EQ(Bessel_Jn(0, 2.0f), Bessel_J0(2.0f));
  // A negative order follows J(-n) = (-1)^n J(n), so order -3 changes the sign.
  EXPECT_EQ(Bessel_Jn(-3, 1.0f), -Bessel_Jn(3, 1.0f));
}

TEST(Erf, BranchesAgainstReference) {
  struct { float x; double erf; } cases[] = {{0.1f, 0.1124629160182849}, {0.5f, 0.5204998778130465},
                                             {0.50001f, 0.5205086655948966}, {1.0f, 0.8427007929497148},
                                             {2.5f, 0.999593047982555},      {4.0f, 0.9999999845827421},
                                             {5.0f, 0.9999999999984626},     {5.7f, 0.9999999999999992}};
  for (auto& c : cases) {
    EXPECT_NEAR(Calc_Erf(c.x), c.erf, 3e-7) << c.x;
    EXPECT_NEAR(Calc_Erf(-c.x), -c.erf, 3e-7) << c.x;
  }
  // From about 4 onwards the true value already rounds to 1 in single precision, so these ends are
  // compared exactly.
  EXPECT_EQ(Calc_Erf(-6.0f), -1.0f);
  EXPECT_EQ(Calc_Erf(5.8f), 1.0f);
  EXPECT_EQ(Calc_Erf(0.0f), 0.0f);
}

TEST(Debye, OrdersOneToFour) {
  struct { int n; double x, d; } cases[] = {
      {1, 0.5, 0.88192715679060553},  {1, 3.0, 0.48043521957304284},   {1, 4.0, 0.38814802129793785},
      {1, 10.0, 0.16444346567994603}, {1, 50.0, 0.032898681336964529}, {2, 1.0, 0.70787847562782928},
      {2, 20.0, 0.012020564476446433}, {3, 2.0, 0.44112847372762418},  {3, 7.5, 0.043655021148884321},
      {4, 3.9, 0.15977597252253986},  {4, 40.0, 3.8884790817857545e-5}, {4, 100.0, 9.9545064493763513e-7}};
  for (auto& c : cases) {
    Reset_Math_Error();
    // The references run from 0.88 down to 1e-6, so the ratio is tested to give them the same
    // relative accuracy.
    EXPECT_NEAR(DEBYEN_dp(c.n, c.x) / c.d, 1.0, 1e-13) << c.n << " " << c.x;
    EXPECT_FALSE(Math_Error);
  }
  EXPECT_EQ(DEBYE1(0.0), 1.0);
  // For small x the function is close to 1 - 3x/8, which gives 1 - 3.75e-10 here.
  EXPECT_NEAR(DEBYE3(1.0E-9), 0.999999999625, 1e-15);   // the short series
  // The square of this argument overflows a double, and the true value, near 4.8e-400, is too
  // small for one; the result has to be a plain 0.
  EXPECT_EQ(DEBYE2(1.0E200), 0.0);
  EXPECT_NEAR(DEBYE4(1.0E3) / (99.54506449376352 / 1.0E12), 1.0, 1e-14);   // leading term alone
  Reset_Math_Error();
  EXPECT_EQ(DEBYE1(-1.0), 0.0);
  EXPECT_TRUE(Math_Error);
  EXPECT_EQ(Msg(), "DEBYE1 doesn't work with negative Argument");
  // The flag is still set from the DEBYE1 failure, so this also shows that a second failure
  // replaces the message.
  EXPECT_EQ(DEBYE4(-1.0), 0.0);
  EXPECT_EQ(Msg(), "DEBYE4 doesn't work with negative Argument");
  // the error stays set through calls that only set it
  EXPECT_NEAR(Cosd_sp(0.0f), 1.0f, 0.0f);
  EXPECT_TRUE(Math_Error);
  Reset_Math_Error();
}

TEST(Debye, AnyOrderAndNegativeArguments) {
  struct { int n; double x, d; } cases[] = {
      {2, -1.0, 1.3745451422944959}, {5, 1.0, 0.64210025802177902}, {5, -4.0, 3.467628079229263},
      {6, 3.0, 0.21939925252572458}, {2, -5.0, 3.5056624927234747}, {3, -6.0, 4.577581324733763},
      // beyond 2 pi the series does not converge: these come from the numerical integral
      {5, 7.0, 0.025580352299091089}, {8, 20.0, 1.2599006285568446e-5}, {5, 300.0, 2.5119581777393806e-10}};
  for (auto& c : cases) {
    Reset_Math_Error();
    EXPECT_NEAR(DEBYEN_dp(c.n, c.x) / c.d, 1.0, 1e-12) << c.n << " " << c.x;
    EXPECT_FALSE(Math_Error) << Msg();
    // The arguments in the table are whole numbers that a float holds exactly, so the looser bound
    // covers the rounding of the result and not of the input.
    EXPECT_NEAR(DEBYEN(c.n, static_cast<float>(c.x)) / c.d, 1.0, 2e-6) << c.n << " " << c.x;
  }
  Reset_Math_Error();
  EXPECT_EQ(DEBYEN(0, 1.0f), 0.0f);
  EXPECT_EQ(Msg(), "The order for Debye function was ZERO!");
  Reset_Math_Error();
  // Negative arguments work down to -2 pi, about -6.283: -6 passes above and -7 is refused with a
  // result of 0. Positive 7 is accepted by DEBYEN_dp, but the bare series below refuses it.
  EXPECT_EQ(DEBYEN_dp(2, -7.0), 0.0);
  EXPECT_EQ(Msg(), "The argument is negative and less than 2Pi");
  Reset_Math_Error();
  EXPECT_EQ(Calc_Debye_Series_dp(3, 7.0), 0.0);
  EXPECT_EQ(Math_Error_Message.substr(0, 64), "The absolute value of argument for DEBYEN was greater than 2PI  ");   // message ends in a blank
  Reset_Math_Error();
  EXPECT_NEAR(Calc_Debye_Series_dp(2, -1.0), 1.3745451422944959, 1e-15);
  EXPECT_FALSE(Math_Error);
}

TEST(Debye, ChebyshevSeriesBranches) {
  const double a[4] = {2.0, 0.5, 0.25, 0.125};   // sum a0/2 + a1 T1 + a2 T2 + a3 T3
  for (double t : {-0.9, -0.3, 0.0, 0.59, 0.6, 0.95}) {
    const double expect = 1.0 + 0.5 * t + 0.25 * (2 * t * t - 1) + 0.125 * (4 * t * t * t - 3 * t);
    // The first argument is the highest order, 3, and not the number of coefficients, 4. The first
    // coefficient counts half: at t = 0 the sum is 2/2 - 0.25 = 0.75.
    EXPECT_NEAR(Calc_Chebyshev_Series(3, a, t), expect, 1e-15) << t;
  }
}

// ---- splines
const std::vector<float> kX{0, 1, 2.5f, 3, 4.5f}, kY{1, 3, 2, -1, 0.5f};

TEST(Spline, NaturalAndClampedAgainstReference) {
  std::vector<float> y2(5);
  // An end slope this large asks for a natural end, where the second derivative is zero; the
  // checks on y2[0] and y2[4] confirm it. Ordinary values, as in the later call with 0.5 and -2,
  // are taken as the slopes themselves.
  Calc_Spline_Coeffs(kX, kY, 5, 2.0E30f, 2.0E30f, y2);
  // The last abscissa lies beyond the table and is extrapolated with the cubic of the last
  // interval. With zero curvature at the end node (4.5, 0.5), that cubic is antisymmetric about
  // it, so 4.0 and 5.0 give 0.5 - 1.7959 and 0.5 + 1.7959.
  const float xs[5] = {0.5f, 1.7f, 2.9f, 4.0f, 5.0f};
  const double nat[5] = {2.025537634408602, 3.8655133412982874, -0.46551971326164815, -1.2958980485862206,
                         2.2958980485862206};
  for (int i = 0; i < 5; ++i) {
    float v;
    Spline_Interpolate(kX, kY, y2, 5, xs[i], v);
    EXPECT_NEAR(v, nat[i], 2e-6) << xs[i];
  }
  EXPECT_EQ(y2[0], 0.0f);
  EXPECT_EQ(y2[4], 0.0f);
  Calc_Spline_Coeffs(kX, kY, 5, 0.5f, -2.0f, y2);
  const double d2[5] = {5.170411985018727, -1.3408239700374542, -9.644194756554313, 17.176029962546817,
                        -14.588014981273407};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(y2[i], d2[i], 2e-5) << i;
  const float xc[5] = {0.5f, 1.7f, 2.9f, 4.0f, -0.5f};
  const double cl[5] = {1.7606507490636705, 4.0454032459425715, -0.5289588014981266, 0.11766541822721654,
                        1.5319522471910114};
  for (int i = 0; i < 5; ++i) {
    float v;
    Spline_Interpolate(kX, kY, y2, 5, xc[i], v);
    EXPECT_NEAR(v, cl[i], 3e-6) << xc[i];
  }
  for (int k = 0; k < 5; ++k) {
    float v;
    Spline_Interpolate(kX, kY, y2, 5, kX[k], v);
    EXPECT_FLOAT_EQ(v, kY[k]);
  }
}

TEST(Spline, StraightLinesAndDerivative) {
  // The nodes lie on y = 2x + 1. Starting y2 at 9 shows that the zeros expected below were really
  // written.
  std::vector<float> x{0, 1, 3}, y{1, 3, 7}, y2(3, 9.0f);
  Calc_Spline_Coeffs(x, y, 3, 1.0E31f, 1.0E31f, y2);
  for (float v : y2) EXPECT_EQ(v, 0.0f);
  float v;
  Spline_Interpolate(x, y, y2, 3, 2.0f, v);
  EXPECT_FLOAT_EQ(v, 5.0f);
  std::vector<float> x2{1, 2}, yy{0, 4}, s2(2, 1.0f);
  // Two nodes leave only the straight line between them: slope 4 from (1, 0) gives 1 at 1.25.
  Calc_Spline_Coeffs_Secant(x2, yy, 2, s2);
  EXPECT_EQ(s2, (std::vector<float>{0, 0}));
  Spline_Interpolate(x2, yy, s2, 2, 1.25f, v);
  EXPECT_FLOAT_EQ(v, 1.0f);
  std::vector<float> dy(3);
  Calc_Spline_Coeffs_Secant(x, y, 3, y2);
  Spline_First_Derivative(x, y, 3, y2, dy);
  for (float d : dy) EXPECT_NEAR(d, 2.0f, 1e-5f);
}

TEST(Spline, EqualAbscissaeAreReportedNotDividedByZero) {
  Reset_Math_Error();
  std::vector<float> x{0, 1, 1, 2}, y{0, 1, 2, 3}, y2(4, 7.0f);
  Calc_Spline_Coeffs(x, y, 4, 0.0f, 0.0f, y2);
  EXPECT_TRUE(Math_Error);
  EXPECT_EQ(y2[1], 7.0f);   // untouched
  Reset_Math_Error();
  float v = -1;
  Spline_Interpolate(x, y, y2, 1, 0.5f, v);   // one node
  EXPECT_TRUE(Math_Error);
  EXPECT_TRUE(std::isfinite(v));
  Reset_Math_Error();
  Spline_Interpolate(x, y, std::span<const float>(y2).first(3), 4, 0.5f, v);   // y2 shorter than n
  EXPECT_TRUE(Math_Error);
  Reset_Math_Error();
  // A look-up tests the interval it uses, not the whole table: on equal end abscissae the
  // extrapolation reports them and gives the node's ordinate, never a division by zero;
  // inside the table bisection never stops on them.
  std::vector<float> xe{0, 0, 1, 2, 2}, ye{5, 6, 7, 8, 9}, z2(5, 0.0f);
  // With z2 all zero the look-up is linear: 0.5 lies halfway between (0, 6) and (1, 7) and gives
  // 6.5. Outside the table, the lower node of the equal pair supplies the ordinate, 5 on the left
  // and 8 on the right.
  const struct {
    float xv;
    bool error;
    float yv;
  } cases[] = {{-1.0f, true, 5.0f}, {3.0f, true, 8.0f}, {0.0f, false, 6.0f}, {0.5f, false, 6.5f},
               {1.5f, false, 7.5f}};
  for (const auto& c : cases) {
    Reset_Math_Error();
    Spline_Interpolate(xe, ye, z2, 5, c.xv, v);
    EXPECT_EQ(Math_Error, c.error) << c.xv;
    EXPECT_FLOAT_EQ(v, c.yv) << c.xv;
  }
  Reset_Math_Error();
}

TEST(Smooth, WeightsAndPasses) {
  std::vector<float> c(12, 3.0f);
  Smooth_Vector(c, 12, 3);
  // A constant vector must survive, at its ends too, which holds only if the weights used at each
  // position sum to 1.
  for (float v : c) EXPECT_FLOAT_EQ(v, 3.0f);
  std::vector<float> spike(20, 0.0f);
  // A spike of 32 makes the weights readable as whole numbers: 0 at the centre, then 10, 5 and 1
  // on either side, which add up to 32.
  spike[9] = 32.0f;
  Smooth_Vector(spike, 20, 1);
  EXPECT_EQ(spike[9], 0.0f);
  EXPECT_EQ(spike[8], 10.0f);
  EXPECT_EQ(spike[10], 10.0f);
  EXPECT_EQ(spike[7], 5.0f);
  EXPECT_EQ(spike[11], 5.0f);
  EXPECT_EQ(spike[6], 1.0f);
  EXPECT_EQ(spike[12], 1.0f);
  std::vector<float> y(20, 0.0f), ys(20, -1.0f);
  y[9] = 32.0f;
  Smooth_Vector(y, 20, 2, ys);   // with ys every pass starts from y again
  EXPECT_EQ(y[9], 32.0f);
  // Two chained passes would leave 110/32 = 3.4375 here; 10 is the result of a single pass.
  EXPECT_EQ(ys[8], 10.0f);
  Reset_Math_Error();
  std::vector<float> shorty{1, 2, 3};
  // Three values are fewer than the seven positions the weights span, so the call reports an error
  // and leaves the vector as it was.
  Smooth_Vector(shorty, 3, 1);
  EXPECT_TRUE(Math_Error);
  EXPECT_EQ(shorty, (std::vector<float>{1, 2, 3}));
  Reset_Math_Error();
}

TEST(PointsOnLine, Cases) {
  Matrix<float> p;
  // Both end points count among the points, so 4 points over a length of 3 are 1 apart. Row 0
  // holds x and row 1 holds y.
  Get_Points_On_Line2D({0, 0}, {3, 0}, 4, p);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(p(0, k), static_cast<float>(k));
    EXPECT_EQ(p(1, k), 0.0f);
  }
  Get_Points_On_Line2D({0, 0}, {3, 4}, 6, p);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(p(0, k), 0.6f * k, 2e-6f);
    EXPECT_NEAR(p(1, k), 0.8f * k, 2e-6f);
  }
  // The inner points are allowed rounding, but the last one must equal the given end exactly.
  EXPECT_EQ(p(0, 5), 3.0f);
  EXPECT_EQ(p(1, 5), 4.0f);
  Get_Points_On_Line2D({2, 5}, {2, 1}, 3, p);   // vertical, downwards
  EXPECT_FLOAT_EQ(p(1, 1), 3.0f);
  EXPECT_FLOAT_EQ(p(0, 1), 2.0f);
  Get_Points_On_Line2D({1, 1}, {1, 1}, 5, p);
  // Coincident ends give zeros; copies of the point (1, 1) would sum to 2.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(p(0, k) + p(1, k), 0.0f);
}

}  // namespace
