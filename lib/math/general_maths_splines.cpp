// General_Maths: cubic splines, smoothing of sampled curves and points on a segment, in
// single precision. Degenerate input that would divide by zero (fewer than two nodes,
// equal neighbouring abscissae, too short vectors) is reported through Math_Error.
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"

namespace gemlat {

namespace {

// Every spline routine needs n >= 2 nodes in every array: a test of the sizes alone.
bool Spline_Arrays_Ok(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n,
                      const char* name) {
  // The test n < 2 comes first, so a negative n is rejected before the casts could turn it into a
  // huge size.
  if (n < 2 || x.size() < static_cast<std::size_t>(n) || y.size() < static_cast<std::size_t>(n) ||
      y2.size() < static_cast<std::size_t>(n)) {
    Set_Math_Error(std::string(name) + ": fewer than two nodes, or arrays shorter than n");
    return false;
  }
  return true;
}

// The table of the nodes, tested once where it is built (the coefficients) or walked whole
// (the derivative at the nodes): the arrays and distinct neighbouring abscissae. A look-up
// does not walk the table again; it tests the one interval it uses.
bool Spline_Nodes_Ok(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n,
                     const char* name) {
  if (!Spline_Arrays_Ok(x, y, y2, n, name)) return false;
  // The comparison is exact and covers direct neighbours only. A descending table passes, and so
  // does one out of order, as long as no two adjacent values are equal.
  for (int i = 1; i < n; ++i)
    if (x[i] == x[i - 1]) {
      Set_Math_Error(std::string(name) + ": two neighbouring abscissae are equal");
      return false;
    }
  return true;
}

// Solves the tridiagonal system for the second derivatives in two sweeps. Going up, y2 temporarily
// holds the elimination factors and u the reduced right-hand sides; going down, y2 is overwritten
// with the result. The end conditions enter only through y2_1 and u_1 (first row) and qn and un
// (last row): zeros in a pair make the second derivative zero at that end.
void Spline_Solve(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2, float y2_1,
                  float u_1, float qn, float un) {
  std::vector<float> u(n);
  y2[0] = y2_1;
  u[0] = u_1;
  for (int i = 1; i < n - 1; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0f) / p;
    u[i] = (6.0f * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  // With n = 2 the loop above does not run and this line works on u[0] and y2[0] alone, which is
  // why two nodes are the minimum.
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
  // This must run downwards: y2[k] still holds its factor, while y2[k + 1] is already a final
  // second derivative.
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// The interval of xv by bisection over the whole table: klo and khi (1-based), khi = klo + 1.
void Spline_Interval(std::span<const float> x, int n, float xv, int& klo, int& khi) {
  // For x = 0, 1, 2, 3, 4 and xv = 2.5 the pair goes from (1, 5) to (3, 5) to (3, 4). On an
  // ascending table, a value below the first node ends at (1, 2) and one above the last at (n - 1,
  // n), so the end cubics extrapolate.
  klo = 1;
  khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xv < x[k - 1]) khi = k;
    else klo = k;
  }
}

// Evaluates the cubic of one interval. The weights a and b add up to 1; at a node one is 1 and the
// other 0, so the second-derivative terms vanish and the ordinate itself comes back. The caller
// must make sure that the two abscissae differ, since h is a divisor.
float Spline_Value_In(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int klo,
                      int khi, float xv) {
  const float h = x[khi - 1] - x[klo - 1];
  const float a = (x[khi - 1] - xv) / h;
  const float b = (xv - x[klo - 1]) / h;
  return a * y[klo - 1] + b * y[khi - 1] +
         ((a * a * a - a) * y2[klo - 1] + (b * b * b - b) * y2[khi - 1]) * (h * h) / 6.0f;
}

// Look-up without tests of its own, for callers that have already passed the whole table through
// Spline_Nodes_Ok.
float Spline_Value(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n,
                   float xv) {
  int klo = 0, khi = 0;
  Spline_Interval(x, n, xv, klo, khi);
  return Spline_Value_In(x, y, y2, klo, khi, xv);
}

}  // namespace

void Calc_Spline_Coeffs(std::span<const float> x, std::span<const float> y, int n, float slope_first,
                        float slope_last, std::span<float> y2) {
  if (!Spline_Nodes_Ok(x, y, y2, n, "Calc_Spline_Coeffs")) return;
  float y21 = 0.0f, u1 = 0.0f, qn = 0.0f, un = 0.0f;
  // A slope above 1.0E30 is a flag, not a slope: the zeros set above then stay and the second
  // derivative is zero at this end. Any other value is imposed as the first derivative. Each end
  // is decided separately.
  if (!(slope_first > 1.0E30f)) {
    y21 = -0.5f;
    u1 = (3.0f / (x[1] - x[0])) * ((y[1] - y[0]) / (x[1] - x[0]) - slope_first);
  }
  if (!(slope_last > 1.0E30f)) {
    qn = 0.5f;
    un = (3.0f / (x[n - 1] - x[n - 2])) * (slope_last - (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]));
  }
  Spline_Solve(x, y, n, y2, y21, u1, qn, un);
}

void Calc_Spline_Coeffs_Secant(std::span<const float> x, std::span<const float> y, int n, std::span<float> y2) {
  if (!Spline_Nodes_Ok(x, y, y2, n, "Calc_Spline_Coeffs_Secant")) return;
  // These are the constants of the prescribed-slope case with u_1 and un at zero. That is what the
  // formulas in Calc_Spline_Coeffs give when each end slope equals the secant of its end interval,
  // because the difference of secant and slope drops out.
  Spline_Solve(x, y, n, y2, -0.5f, 0.0f, 0.5f, 0.0f);
}

void Spline_Interpolate(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n,
                        float xv, float& yv) {
  if (!Spline_Arrays_Ok(x, y, y2, n, "Spline_Interpolate")) {
    // yv is set even on failure: to the first ordinate if there is one, otherwise to zero.
    yv = (n >= 1 && !y.empty()) ? y[0] : 0.0f;
    return;
  }
  int klo = 0, khi = 0;
  Spline_Interval(x, n, xv, klo, khi);
  // On ascending abscissae bisection never stops on two equal ones inside the table; beyond
  // its ends (or in a table out of order) it can.
  if (x[khi - 1] == x[klo - 1]) {
    Set_Math_Error("Spline_Interpolate: two neighbouring abscissae are equal");
    yv = y[klo - 1];
    return;
  }
  yv = Spline_Value_In(x, y, y2, klo, khi, xv);
}

// Takes the slope at each node as a central difference of the spline, half an interval to either
// side, rather than by differentiating the cubic. With nodes at 0 and 2, h is 2 and the slope at 0
// comes from the values at 1 and -1. The outer points at both ends of the table are therefore
// extrapolated.
void Spline_First_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2,
                             std::span<float> dy) {
  if (!Spline_Nodes_Ok(x, y, y2, n, "Spline_First_Derivative")) return;
  if (dy.size() < static_cast<std::size_t>(n)) {
    Set_Math_Error("Spline_First_Derivative: the derivative array is shorter than n");
    return;
  }
  for (int i = 0; i < n; ++i) {
    // The last node has no interval to its right and borrows the one to its left.
    const float h = i < n - 1 ? x[i + 1] - x[i] : x[n - 1] - x[n - 2];
    const float hi = Spline_Value(x, y, y2, n, x[i] + h / 2.0f);
    const float lo = Spline_Value(x, y, y2, n, x[i] - h / 2.0f);
    dy[i] = (hi - lo) / h;
  }
}

void Smooth_Vector(std::span<float> y, int n, int passes, std::span<float> ys) {
  if (passes < 1) return;
  // Six points are the least the end formulas can use: t[2] reads v(6) and t[n - 3] reads v(n -
  // 5), which is v(1) when n is 6.
  if (n < 6 || y.size() < static_cast<std::size_t>(n) || (!ys.empty() && ys.size() < static_cast<std::size_t>(n))) {
    Set_Math_Error("Smooth_Vector: at least 6 points are needed, within the arrays given");
    return;
  }
  std::vector<float> t(n);
  auto v = [&](int i) { return y[i - 1]; };
  for (int pass = 0; pass < passes; ++pass) {
    // Neighbours at distance 1, 2 and 3 weigh 10, 5 and 1, and the point itself takes no part.
    // Each divisor is the sum of the weights present: 16 at the ends, 26 and 31 next to them and
    // 32 inside, so a constant curve keeps its level.
    t[0] = (10.0f * v(2) + 5.0f * v(3) + v(4)) * 0.0625f;
    t[1] = (10.0f * (v(1) + v(3)) + 5.0f * v(4) + v(5)) / 26.0f;
    t[2] = (10.0f * (v(2) + v(4)) + 5.0f * (v(1) + v(5)) + v(6)) / 31.0f;
    for (int i = 4; i <= n - 3; ++i)
      t[i - 1] = (10.0f * (v(i - 1) + v(i + 1)) + 5.0f * (v(i - 2) + v(i + 2)) + v(i - 3) + v(i + 3)) * 0.03125f;
    t[n - 3] = (10.0f * (v(n - 1) + v(n - 3)) + 5.0f * (v(n) + v(n - 4)) + v(n - 5)) / 31.0f;
    t[n - 2] = (10.0f * (v(n) + v(n - 2)) + 5.0f * v(n - 3) + v(n - 4)) / 26.0f;
    t[n - 1] = (10.0f * v(n - 1) + 5.0f * v(n - 2) + v(n - 3)) * 0.0625f;
    if (ys.empty()) {
      // The copy waits until t is complete, because the formulas above still need the unsmoothed
      // neighbours.
      for (int i = 0; i < n; ++i) y[i] = t[i];
    } else {
      for (int i = 0; i < n; ++i) ys[i] = t[i];
    }
  }
}

void Get_Points_On_Line2D(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n,
                          Matrix<float>& points) {
  // A matrix that is already large enough keeps its size, so it may have more columns than n; the
  // surplus ones are zeroed below.
  if (points.rows() < 2 || points.cols() < static_cast<std::size_t>(std::max(n, 0)))
    points.resize(2, static_cast<std::size_t>(std::max(n, 0)));
  // The early returns for n <= 1 and for end points at most 1.0E-4 apart leave these zeros as the
  // result.
  for (std::size_t j = 0; j < points.cols(); ++j) points(0, j) = points(1, j) = 0.0f;
  if (n <= 1) return;
  const float dx = p2[0] - p1[0], dy = p2[1] - p1[1];
  const float d = std::sqrt(dx * dx + dy * dy);
  if (d <= 1.0E-4f) return;
  points(0, 0) = p1[0];
  points(1, 0) = p1[1];
  points(0, n - 1) = p2[0];
  points(1, n - 1) = p2[1];
  if (n == 2) return;
  const float nm1 = static_cast<float>(n - 1);
  if (std::fabs(dy) <= 1.0E-4f) {
    const float step = std::fabs(dx) / nm1;
    for (int k = 1; k < n - 1; ++k) {
      points(0, k) = p2[0] > p1[0] ? points(0, k - 1) + step : points(0, k - 1) - step;
      points(1, k) = p1[1];
    }
  } else if (std::fabs(dx) <= 1.0E-4f) {
    // A vertical segment needs its own branch, since the slope dy / dx below would divide by zero
    // or by almost nothing.
    const float step = std::fabs(dy) / nm1;
    for (int k = 1; k < n - 1; ++k) {
      points(0, k) = p1[0];
      points(1, k) = p2[1] > p1[1] ? points(1, k - 1) + step : points(1, k - 1) - step;
    }
  } else {
    // Intersects the line y = m * x + c with a circle of radius r around p1, which gives a
    // quadratic in x. From (0, 0) to (3, 4) with n = 6, the first inner point has r = 1 and comes
    // out as (0.6, 0.8).
    const float m = dy / dx;
    const float c = p1[1] - m * p1[0];
    const float qa = 1.0f + m * m;
    const float qb = 2.0f * (m * (c - p1[1]) - p1[0]);
    for (int k = 1; k < n - 1; ++k) {
      const float r = d * static_cast<float>(k) / nm1;
      const float qc = p1[0] * p1[0] + (p1[1] - c) * (p1[1] - c) - r * r;
      // Rounding can push the discriminant slightly below zero; the clamp keeps the root from
      // becoming NaN.
      const float disc = std::sqrt(std::max(qb * qb - 4.0f * qa * qc, 0.0f));
      float x = (-qb + disc) / (2.0f * qa);
      // The larger root lies to the right of p1. If p2 is to the left, the range from p1 to p2 is
      // empty in this test, so the smaller root is taken.
      if (!(x >= p1[0] && x <= p2[0])) x = (-qb - disc) / (2.0f * qa);
      points(0, k) = x;
      points(1, k) = m * x + c;
    }
  }
}

}  // namespace gemlat
