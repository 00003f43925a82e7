/*
 * Turns the six coefficients of the reciprocal quadratic form into a direct cell with standard
 * deviations. The model overload gathers value, parameter number and multiplier of each
 * coefficient, the next overload builds their covariance matrix, and Get_Cell_From_Covariances
 * does the conversion. Edges and angles are quotients of quadratic forms held as small Term
 * tables, so Quadratic yields each form together with its gradient and Variance propagates that
 * gradient. Results overwrite the input arrays, which is why they are collected in local arrays
 * first.
 */
#include "refine/lsq/cell_covariances.h"

#include <cmath>

#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr double kDeg = 180.0 / 3.14159265358979324;

using V6 = std::array<double, 6>;

// A quadratic sum of products c p_i p_j with its gradient.
struct Term {
  double c;
  int i, j;
};

// Each product adds to the gradient twice, once per factor. For a square both additions fall on
// the same element and give the factor 2: the term {-1, 3, 3} with D = 0.2 contributes -0.04 to
// the value and -0.4 to g[3].
template <std::size_t N>
double Quadratic(const std::array<Term, N>& q, const V6& p, V6& g) {
  g.fill(0.0);
  double v = 0.0;
  for (const Term& t : q) {
    v += t.c * p[static_cast<std::size_t>(t.i)] * p[static_cast<std::size_t>(t.j)];
    g[static_cast<std::size_t>(t.i)] += t.c * p[static_cast<std::size_t>(t.j)];
    g[static_cast<std::size_t>(t.j)] += t.c * p[static_cast<std::size_t>(t.i)];
  }
  return v;
}

// g^T V g from the diagonal and the upper part of V, times f.
double Variance(const Cell_Matrix& m, const V6& g, double f) {
  double s = 0.0;
  for (int j = 0; j < 6; ++j) {
    s += m[static_cast<std::size_t>(j + 6 * j)] * g[static_cast<std::size_t>(j)] * g[static_cast<std::size_t>(j)];
    for (int i = 0; i < j; ++i)
      s += 2.0 * m[static_cast<std::size_t>(i + 6 * j)] * g[static_cast<std::size_t>(i)] * g[static_cast<std::size_t>(j)];
  }
  // Rounding or a matrix that is not positive definite can make the sum slightly negative; it is
  // cut at 0 because the callers take its square root.
  return std::max(0.0, s) * f;
}

// The cofactors of the three edges (4BC - D^2, 4CA - E^2, 4AB - F^2) and the numerators of
// the cosines of alpha, beta, gamma (EF - 2AD, DF - 2BE, DE - 2CF); A..F are 0..5.
const std::array<std::array<Term, 2>, 3> Edge_Cofactor{{{{{4, 1, 2}, {-1, 3, 3}}},
                                                        {{{4, 2, 0}, {-1, 4, 4}}},
                                                        {{{4, 0, 1}, {-1, 5, 5}}}}};
const std::array<std::array<Term, 2>, 3> Cosine_Numerator{{{{{1, 4, 5}, {-2, 0, 3}}},
                                                           {{{1, 3, 5}, {-2, 1, 4}}},
                                                           {{{1, 3, 4}, {-2, 2, 5}}}}};
// The two edges whose cofactors form the denominator of each angle, and its cross coefficient.
constexpr int Angle_Edges[3][2] = {{1, 2}, {0, 2}, {0, 1}};
constexpr int Cross_Coefficient[3] = {3, 4, 5};

}  // namespace

float Quadratic_Form_Sigma(const Cell_Matrix& matrix, const std::array<float, 6>& gradient, float factor) {
  V6 g{};
  for (std::size_t i = 0; i < 6; ++i) g[i] = gradient[i];
  return static_cast<float>(std::sqrt(Variance(matrix, g, factor)));
}

bool Get_Cell_From_Covariances(Cell_Matrix& covariance, std::array<float, 6>& coefficients, float factor) {
  V6 p{};
  for (std::size_t i = 0; i < 6; ++i) p[i] = coefficients[i];
  const double f = factor;
  std::array<double, 6> value{}, sigma{};
  std::array<double, 3> cof{};
  std::array<V6, 3> dcof{};
  for (std::size_t e = 0; e < 3; ++e) cof[e] = Quadratic(Edge_Cofactor[e], p, dcof[e]);
  std::array<double, 3> num{};
  std::array<V6, 3> dnum{};
  for (std::size_t e = 0; e < 3; ++e) num[e] = Quadratic(Cosine_Numerator[e], p, dnum[e]);
  // Four times the determinant of the reciprocal metric; its gradient is (cofactors, numerators).
  const double delta = 4.0 * p[0] * p[1] * p[2] + p[3] * p[4] * p[5] - p[0] * p[3] * p[3] -
                       p[1] * p[4] * p[4] - p[2] * p[5] * p[5];
  const V6 ddelta{cof[0], cof[1], cof[2], num[0], num[1], num[2]};
  const bool lattice = std::isfinite(delta) && delta != 0.0;
  if (lattice) {
    for (std::size_t e = 0; e < 3; ++e) {
      // The squared edge is cofactor over delta. For A = B = C = 0.0625 and no cross terms the
      // cofactor is 0.015625 and delta 0.0009765625, so q = 16 and the edge is 4.
      const double q = cof[e] / delta;
      value[e] = std::sqrt(std::abs(q));
      V6 g{};
      for (std::size_t k = 0; k < 6; ++k) g[k] = (dcof[e][k] * delta - cof[e] * ddelta[k]) / (delta * delta);
      // g belongs to the squared edge, hence the division by twice the edge; a zero edge gets
      // deviation 0 instead of a division by zero.
      sigma[e] = value[e] > 0.0 ? std::sqrt(Variance(covariance, g, f)) / (2.0 * value[e]) : 0.0;
    }
    for (std::size_t a = 0; a < 3; ++a) {
      const std::size_t e1 = static_cast<std::size_t>(Angle_Edges[a][0]), e2 = static_cast<std::size_t>(Angle_Edges[a][1]);
      const double W = cof[e1] * cof[e2];
      const double N = num[a];
      double angle = 90.0, sd = 0.0;
      if (W > 0.0) {
        const double t = N * N / W;
        if (std::abs(t) > 1.0e-10) {
          // The tangent comes from the squared cosine t, and the sign of N then picks the side of
          // 90 degrees. With A = B = F and D = E = 0, gamma has t = 0.25 and N < 0: atan(sqrt(3))
          // is 60, so the angle is 120.
          angle = std::atan(std::sqrt(std::abs(1.0 - t) / t)) * kDeg;
          if (N < 0.0) angle = 180.0 - angle;
        }
        // cos = N / sqrt(W); d(angle) = -d(cos) / sin, smooth through 90 degrees.
        const double rw = std::sqrt(W);
        const double c = N / rw;
        const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
        if (s > 1.0e-12) {
          V6 g{};
          for (std::size_t k = 0; k < 6; ++k) {
            const double dW = dcof[e1][k] * cof[e2] + cof[e1] * dcof[e2][k];
            g[k] = dnum[a][k] / rw - N * dW / (2.0 * W * rw);
          }
          sd = std::sqrt(Variance(covariance, g, f)) / s * kDeg;
        }
      }
      const std::size_t x = static_cast<std::size_t>(Cross_Coefficient[a]);
      // An angle whose own cross coefficient has no variance is reported without deviation,
      // whatever the other coefficients propagate. The matrix must still hold the input variances
      // here.
      if (std::abs(covariance[x + 6 * x]) <= 1.0e-30f) sd = 0.0;
      value[3 + a] = angle;
      sigma[3 + a] = sd;
    }
    if (std::abs(value[0] - value[1]) < 1.0e-9) sigma[0] = sigma[1];
  }
  // Without a lattice this writes the zeros that value and sigma started with. The off-diagonal
  // elements keep the covariances of the coefficients.
  for (std::size_t i = 0; i < 6; ++i) {
    coefficients[i] = static_cast<float>(value[i]);
    covariance[i + 6 * i] = static_cast<float>(sigma[i]);
  }
  return lattice;
}

bool Get_Cell_Covariances(const std::array<Refined_Term, 6>& coefficients, const Normal_Equations& solution,
                          Cell_Matrix& covariance, std::array<float, 6>& cell) {
  auto refined = [&solution](const Refined_Term& v) { return v.number >= 1 && v.number <= solution.npar; };
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = 0; j < 6; ++j) {
      const Refined_Term &a = coefficients[i], &b = coefficients[j];
      // A coefficient moves by its multiplier times the parameter's shift, so covariances scale
      // with both multipliers. Two coefficients tied to the same parameter read the same diagonal
      // element and come out fully correlated.
      covariance[i + 6 * j] = refined(a) && refined(b) ? a.mult * b.mult * solution.A(a.number, b.number) : 0.0f;
    }
  for (std::size_t i = 0; i < 6; ++i) cell[i] = coefficients[i].value;
  return Get_Cell_From_Covariances(covariance, cell, 1.0f);
}

bool Get_Cell_Covariances(int pattern, Cell_Matrix& covariance, std::array<float, 6>& cell, int phase,
                          const Normal_Equations& solution) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  std::array<Refined_Term, 6> c{};
  if (phase >= 1 && phase <= lim::NPHT && pattern >= 1 && pattern <= pp.patterns)
    for (int i = 0; i < 6; ++i)
      c[static_cast<std::size_t>(i)] = {pp.V(phase, phase_slot::Cell + i, pattern),
                                        pp.N(phase, phase_slot::Cell + i, pattern),
                                        pp.C(phase, phase_slot::Cell + i, pattern)};
  return Get_Cell_Covariances(c, solution, covariance, cell);
}

}  // namespace rivano
