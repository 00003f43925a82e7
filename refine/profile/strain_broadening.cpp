/*
 * Computes the anisotropic strain broadening DST^2 of one reflection and its derivatives by the
 * strain parameters. STRAIN is the single-precision entry; Strain_Value does the work and uses Str
 * to choose between a quartic form in hkl, the square of a harmonic expansion, a set of special
 * models, and a model built on the spread of the cell parameters. Strain_Scale gives the factor
 * for the pattern's abscissa. Harmonic_Basis and Axis_Product also serve the size model, so a
 * change to their term order or conventions affects both. Nothing is kept between calls.
 */
#include "refine/profile/strain_broadening.h"

#include <cmath>

#include "lib/cell/cell_conversions.h"
#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"

namespace rivano {

namespace {

constexpr double Deg = 3.14159265358979323846 / 180.0;

// Legendre polynomials of even order, equal to 1 at t = 1. Odd orders are absent because
// broadening is the same along hkl and -hkl.
double P2(double t) { return (3 * t * t - 1) / 2; }
double P4(double t) { const double t2 = t * t; return (35 * t2 * t2 - 30 * t2 + 3) / 8; }
double P6(double t) {
  const double t2 = t * t;
  return (231 * t2 * t2 * t2 - 315 * t2 * t2 + 105 * t2 - 5) / 16;
}

// The quartic terms of the Laue class of Str 1 (n of them); false for a class code that
// has no quartic form.
bool Quartic_Terms(int model, double h, double k, double l, std::array<double, 15>& T, int& n) {
  // Q is the hexagonal index form, unchanged by the threefold rotation of h, k and -(h + k). The
  // order of terms within a class fixes which parameter multiplies which term, so it must not be
  // rearranged; entries beyond n are zero.
  const double h2 = h * h, k2 = k * k, l2 = l * l, Q = h2 + h * k + k2;
  switch (model) {
    case 1:
      T = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h2 * k * l, h * k2 * l, h * k * l2,
           h2 * h * k, h2 * h * l, h * k2 * k, h * l2 * l, k * l2 * l, k2 * k * l};
      n = 15;
      return true;
    case 2:
      // Unique axis b: the mixed terms are even in k, as the twofold axis requires. Class -2 is
      // the same with c as the unique axis and terms even in l.
      T = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k2 * l, h2 * h * l, h * l2 * l};
      n = 9;
      return true;
    case -2:
      T = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2, h * k * l2, h2 * h * k, h * k2 * k};
      n = 9;
      return true;
    case 3:
      T = {h2 * h2, k2 * k2, l2 * l2, h2 * k2, h2 * l2, k2 * l2};
      n = 6;
      return true;
    case 4:
    case 5:
      // h and k enter symmetrically, so (2,1,0) and (1,2,0) broaden alike.
      T = {h2 * h2 + k2 * k2, l2 * l2, h2 * k2, (h2 + k2) * l2};
      n = 4;
      return true;
    case 6:
    case 7:
      // The fourth term separates reflections such as (1,0,1) and (0,1,1), which the first three
      // cannot tell apart; the classes below leave it out.
      T = {Q * Q, l2 * l2, Q * l2, Trigonal_Quartic_Term(h, k, l)};
      n = 4;
      return true;
    case 8: case 9: case 10: case 11: case 12:
      T = {Q * Q, l2 * l2, Q * l2};
      n = 3;
      return true;
    case 13:
    case 14:
      T = {h2 * h2 + k2 * k2 + l2 * l2, h2 * k2 + h2 * l2 + k2 * l2};
      n = 2;
      return true;
    default:
      return false;
  }
}

// The spherical-harmonic basis of the class at the unit vector (x, y, z).
}  // namespace

// Fills Y with the n functions that the class leaves invariant, the first being the constant 1.
// The vector must have unit length, since the polynomials are written for x^2 + y^2 + z^2 = 1. An
// unknown class returns false and leaves Y and n untouched.
bool Harmonic_Basis(int model, double x, double y, double z, std::array<double, 15>& Y, int& n) {
  // C4 and S4 are the real and imaginary parts of (x + iy)^4, and C6 and S6 those of (x + iy)^6.
  // They carry the fourfold and sixfold dependence on azimuth about z.
  const double C4 = x * x * x * x - 6 * x * x * y * y + y * y * y * y;
  const double S4 = 4 * x * y * (x * x - y * y);
  const double x2 = x * x, y2 = y * y, z2 = z * z;
  const double C6 = (x2 - y2) * (x2 * x2 - 14 * x2 * y2 + y2 * y2);
  const double S6 = 2 * x * y * (3 * (x2 * x2 + y2 * y2) - 10 * x2 * y2);
  switch (model) {
    case 1:
      Y = {1, P2(z), 2 * x * z, 2 * y * z, x2 - y2, 2 * x * y};
      n = 6;
      return true;
    case 2: {
      // Here the polar axis is y, with c and s as the cosine and sine parts of twice the azimuth
      // about it. The products c * c - s * s and 2 * c * s are the parts of four times the
      // azimuth. Class -2 repeats this about z.
      const double c = z2 - x2, s = 2 * x * z;
      Y = {1, P2(y), c, s, P4(y), 0.77778 * (7 * y2 - 1) * c, 0.77778 * (7 * y2 - 1) * s, c * c - s * s, 2 * c * s};
      n = 9;
      return true;
    }
    case -2: {
      const double c = x2 - y2, s = 2 * x * y;
      Y = {1, P2(z), c, s, P4(z), 0.77778 * (7 * z2 - 1) * c, 0.77778 * (7 * z2 - 1) * s, c * c - s * s, 2 * c * s};
      n = 9;
      return true;
    }
    case 3: {
      const double c = x2 - y2;
      // The last term equals C4, written through c.
      Y = {1, P2(z), c, P4(z), 0.77778 * (7 * z2 - 1) * c, c * c - 4 * x2 * y2};
      n = 6;
      return true;
    }
    case 4:
      Y = {1, P2(z), P4(z), C4, S4, P6(z), 0.81675 * (11 * z2 - 1) * C4, 0.81675 * (11 * z2 - 1) * S4};
      n = 8;
      return true;
    case 5:
      Y = {1, P2(z), P4(z), C4, P6(z), 0.81675 * (11 * z2 - 1) * C4};
      n = 6;
      return true;
    case 6:
    case 8:
      // Both threefold functions appear, since without twofold axes across the threefold one
      // neither part is excluded.
      Y = {1, P2(z), P4(z), 3.0792 * x * (x2 - 3 * y2) * z, 3.0792 * y * (3 * x2 - y2) * z};
      n = 5;
      return true;
    case 7: case 9: case 10: {
      // The threefold terms are odd about the twofold axes. In the Cartesian frame (z along c,
      // y along b, so x along a*) the twofold axes of -31m lie along x, those of -3m1 and of
      // -3m R (along a) 30 degrees away: for these two classes the basis is taken in the frame
      // turned so that x runs along a, so that every class gets its own invariant functions.
      double u = x, v = y;
      // Class 10 stays in the common frame, while classes 7 and 9 are turned by 30 degrees about
      // z.
      if (model != 10) {
        u = 0.86602540378443865 * x - 0.5 * y;
        v = 0.5 * x + 0.86602540378443865 * y;
      }
      const double u2 = u * u, v2 = v * v;
      // C6 is invariant under both sets of axes and keeps the common frame.
      Y = {1, P2(z), P4(z), 3.0792 * v * (3 * u2 - v2) * z, P6(z), 1.41685 * v * (3 * u2 - v2) * (11 * z2 - 3) * z, C6};
      n = 7;
      return true;
    }
    case 11:
      // Class 12 differs from class 11 by dropping S6, which changes sign under its extra mirror
      // planes.
      Y = {1, P2(z), P4(z), P6(z), C6, S6};
      n = 6;
      return true;
    case 12:
      Y = {1, P2(z), P4(z), P6(z), C6};
      n = 5;
      return true;
    case 13:
    case 14: {
      // Sums of the fourth, sixth and eighth powers of the components; s8 is obtained from s4
      // squared minus the cross products.
      const double s4 = x2 * x2 + y2 * y2 + z2 * z2;
      const double s6 = x2 * x2 * x2 + y2 * y2 * y2 + z2 * z2 * z2;
      const double s8 = s4 * s4 - 2 * (x2 * x2 * y2 * y2 + x2 * x2 * z2 * z2 + y2 * y2 * z2 * z2);
      // Along (1,0,0) s4 is 1 and K41 is 1; along (1,1,1) s4 is 1/3 and K41 is -0.667.
      const double K41 = 2.5 * s4 - 1.5;
      const double K61 = 21.65625 * s6 + 8.4375 - 29.53125 * s4;
      const double K81 = (97.5 * s8 - 17.5 - 182 * s6 + 105 * s4) / 3;
      if (model == 13) {
        // K62 changes sign when two axes are swapped, so it is allowed in class 13 but not in
        // class 14. This shifts K81 from the fourth place to the fifth, and with it the parameter
        // that multiplies it.
        const double K62 = 10.392304 * ((x2 * x2 - z2 * z2) * y2 + (z2 * z2 - y2 * y2) * x2 + (y2 * y2 - x2 * x2) * z2);
        Y = {1, K41, K61, K62, K81};
        n = 5;
      } else {
        Y = {1, K41, K61, K81};
        n = 4;
      }
      return true;
    }
    default:
      return false;
  }
}

namespace {

// The cell-parameter distribution model: variance of M from the widths of the cell.
double Cell_Width_Model(const Strain_Model_Data& s, double h, double k, double l, double M, double c0,
                        std::array<double, Strain_Derivs>* d) {
  const auto& P = s.P;
  const double a = s.Cell.Lengths[0], b = s.Cell.Lengths[1], c = s.Cell.Lengths[2];
  const double M2 = M * M;
  if (s.Laue >= 6 && s.Laue <= 12) {
    // Derivatives of 1/d^2 = 4 (h^2 + hk + k^2) / (3 a^2) + l^2 / c^2 by a and c.
    const double Da = -8 * (h * h + h * k + k * k) / (3 * a * a * a), Dc = -2 * l * l / (c * c * c);
    // The correlation is stored as an angle, whose sine stays between -1 and 1 whatever value a
    // refinement gives it. At 0 the widths are independent; at 90 degrees the variance becomes (P1
    // Da + P2 Dc)^2.
    const double sr = std::sin(P[2] * Deg), cr = std::cos(P[2] * Deg);
    const double sig2 = P[0] * Da * P[0] * Da + 2 * sr * P[0] * P[1] * Da * Dc + P[1] * Dc * P[1] * Dc;
    if (d) {
      (*d)[0] = 2 * c0 * Da * (P[0] * Da + sr * P[1] * Dc) / M2;
      (*d)[1] = 2 * c0 * Dc * (P[1] * Dc + sr * P[0] * Da) / M2;
      (*d)[2] = 2 * c0 * Deg * cr * P[0] * P[1] * Da * Dc / M2;
    }
    return c0 * sig2 / M2;
  }
  // Monoclinic form, unique axis b. The derivative with respect to beta (in degrees) is that
  // of 1/d^2 = (h^2/a^2 + l^2/c^2 - 2hl cos(beta)/(ac)) / sin^2(beta) + k^2/b^2.
  const double beta = s.Cell.Angles[1] * Deg;
  // The form divides by sin(beta), so beta must be neither 0 nor 180 degrees.
  const double sb = std::sin(beta), cb = std::cos(beta), sb2 = sb * sb;
  std::array<double, 4> D{};
  D[0] = (-2 * h * h / (a * a * a) + 2 * h * l * cb / (a * a * c)) / sb2;
  D[1] = -2 * k * k / (b * b * b);
  D[2] = (-2 * l * l / (c * c * c) + 2 * h * l * cb / (a * c * c)) / sb2;
  // Takes M - k^2/b^2 as the h, l part of 1/d^2, so M must be computed from the same cell. Deg
  // makes this a derivative per degree.
  D[3] = Deg * (2 * h * l / (a * c * sb) - 2 * (M - k * k / (b * b)) * cb / sb);
  const std::array<double, 4> w{P[0], P[1], P[2], P[3]};
  // Correlation angles: P5 (a,b), P6 (a,c), P7 (a,beta), P8 (b,c), P9 (b,beta), P10 (c,beta).
  std::array<std::array<int, 4>, 4> slot{};
  // Numbers the pairs in reading order from index 4 after the four widths: (0,1) gets 4 and (2,3)
  // gets 9. Both halves are filled, so the derivative loop can look up a pair in either order.
  int next = 4;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) slot[i][j] = slot[j][i] = next++;
  double sig2 = 0;
  for (int i = 0; i < 4; ++i) {
    sig2 += (w[i] * D[i]) * (w[i] * D[i]);
    // Each pair is counted once in this loop, hence the factor 2.
    for (int j = i + 1; j < 4; ++j) sig2 += 2 * std::sin(P[slot[i][j]] * Deg) * w[i] * w[j] * D[i] * D[j];
  }
  if (d) {
    for (int i = 0; i < 4; ++i) {
      double sum = 0;
      // One row of the correlation matrix times the vector of scaled widths. The diagonal is 1 and
      // must not be looked up, since slot[i][i] holds 0, the index of a width.
      for (int j = 0; j < 4; ++j) sum += (i == j ? 1.0 : std::sin(P[slot[i][j]] * Deg)) * w[j] * D[j];
      (*d)[i] = 2 * c0 * D[i] * sum / M2;
      for (int j = i + 1; j < 4; ++j)
        (*d)[slot[i][j]] = 2 * c0 * Deg * std::cos(P[slot[i][j]] * Deg) * w[i] * w[j] * D[i] * D[j] / M2;
    }
  }
  // Dividing by M^2 makes this the variance of the relative change in 1/d^2.
  return c0 * sig2 / M2;
}

// The special models of Str 0.
double Special_Model(const Strain_Model_Data& s, double h, double k, double l, double M, const Metric_Matrix& GR,
                     double c0, std::array<double, Strain_Derivs>* d) {
  std::array<double, Strain_Derivs> g{};
  const auto& P = s.P;
  const double a = s.Cell.Lengths[0], b = s.Cell.Lengths[1], c = s.Cell.Lengths[2];
  const double gam2 = s.Cell.Angles[2] * Deg / 2;
  const double M2 = M * M, h2 = h * h, k2 = k * k, l2 = l * l;
  double v = 0;
  // Serves the models with a single parameter whose strain is P1 times a geometric factor t: the
  // value is the scaled square, and its derivative is 2 c0 P1 t^2.
  auto square_model = [&](double t) {
    v = c0 * (P[0] * t) * (P[0] * t);
    g[0] = 2 * c0 * P[0] * t * t;
  };
  switch (s.Strain_Model) {
    case 1: square_model(2 * std::abs(h2 - k2) / (a * a * M)); break;
    case 2: square_model(2 * h2 / (a * a * M)); break;
    case 3: {
      const double u = std::abs(h + k) / (a * std::cos(gam2));
      square_model(u * u / (2 * M));
      break;
    }
    case 4: {
      const double t1 = std::abs(h + k) / (a * std::cos(gam2)), t2 = std::abs(h - k) / (b * std::sin(gam2));
      const double t14 = t1 * t1 * t1 * t1, t24 = t2 * t2 * t2 * t2;
      v = c0 * (P[0] * P[0] * t14 + P[1] * P[1] * t24) / (16 * M2);
      g[0] = 2 * c0 * P[0] * t14 / (16 * M2);
      g[1] = 2 * c0 * P[1] * t24 / (16 * M2);
      break;
    }
    case 5: {
      const double x = h / a, y = k / b, x4 = x * x * x * x, y4 = y * y * y * y, xy = x * x * y * y;
      const double f = 4 * c0 / M2;
      // The variance of two correlated widths, with P3 used directly as the correlation
      // coefficient rather than as an angle.
      v = f * (P[0] * P[0] * x4 + 2 * P[0] * P[1] * P[2] * xy + P[1] * P[1] * y4);
      g[0] = f * (2 * P[0] * x4 + 2 * P[1] * P[2] * xy);
      g[1] = f * (2 * P[0] * P[2] * xy + 2 * P[1] * y4);
      g[2] = f * 2 * P[0] * P[1] * xy;
      break;
    }
    case 6: {
      const double x = h / a, y = k / b, z = l / c;
      const double x2 = x * x, y2 = y * y, z2 = z * z;
      const double f = 4 * c0 / M2;
      v = f * (P[0] * P[0] * x2 * x2 + P[1] * P[1] * y2 * y2 + P[2] * P[2] * z2 * z2 - 2 * P[0] * P[1] * x2 * y2 +
               2 * P[0] * P[2] * x2 * z2);
      g[0] = f * (2 * P[0] * x2 * x2 - 2 * P[1] * x2 * y2 + 2 * P[2] * x2 * z2);
      g[1] = f * (2 * P[1] * y2 * y2 - 2 * P[0] * x2 * y2);
      g[2] = f * (2 * P[2] * z2 * z2 + 2 * P[0] * x2 * z2);
      break;
    }
    case 7: {
      const double A = Axis_Product(GR, {h, k, l}, s.Axial_Strain_Vector);
      // A^2 over the product of the two squared lengths is the squared cosine of the angle between
      // hkl and the axis: the factor is 1 along the axis and 0 across it.
      square_model(A * A / (M * s.Axial_Strain_Length2));
      break;
    }
    case 8: {
      // Same scheme as model 5, with the hexagonal form Q in place of h^2.
      const double Q = h2 + h * k + k2, f = c0 / M2;
      v = f * (P[0] * P[0] * Q * Q + 2 * P[0] * P[1] * P[2] * Q * l2 + P[1] * P[1] * l2 * l2);
      g[0] = f * (2 * P[0] * Q * Q + 2 * P[1] * P[2] * Q * l2);
      g[1] = f * (2 * P[0] * P[2] * Q * l2 + 2 * P[1] * l2 * l2);
      g[2] = f * 2 * P[0] * P[1] * Q * l2;
      break;
    }
    case 9: {
      // Four dimensionless terms of a tetragonal phase: 1, l^4/N^2, T3, h^2k^2/N^2 with
      // T3 = (h^2 + k^2) l^2 / N^2, the fourth quartic invariant of 4/mmm, so that the model
      // gives one value for all the reflections of a 4/mmm form.
      const double N = h2 + k2 + l2, N2 = N * N;
      // The sum is linear in P, so the derivatives are the terms themselves. For (1,0,1) N is 2,
      // which makes the second and third terms 1/4 and the last one 0.
      g[0] = 1;
      g[1] = l2 * l2 / N2;
      g[2] = (h2 + k2) * l2 / N2;
      g[3] = h2 * k2 / N2;
      v = P[0] * g[0] + P[1] * g[1] + P[2] * g[2] + P[3] * g[3];
      break;
    }
    case 10: {
      const double f = c0 / M2;
      // Three widths with coefficients P4, P5 and P6 for the pairs hk, hl and kl.
      v = f * (P[0] * P[0] * h2 * h2 + P[1] * P[1] * k2 * k2 + P[2] * P[2] * l2 * l2 + 2 * P[0] * P[1] * P[3] * h2 * k2 +
               2 * P[0] * P[2] * P[4] * h2 * l2 + 2 * P[1] * P[2] * P[5] * k2 * l2);
      g[0] = f * (2 * P[0] * h2 * h2 + 2 * P[1] * P[3] * h2 * k2 + 2 * P[2] * P[4] * h2 * l2);
      g[1] = f * (2 * P[1] * k2 * k2 + 2 * P[0] * P[3] * h2 * k2 + 2 * P[2] * P[5] * k2 * l2);
      g[2] = f * (2 * P[2] * l2 * l2 + 2 * P[0] * P[4] * h2 * l2 + 2 * P[1] * P[5] * k2 * l2);
      g[3] = f * 2 * P[0] * P[1] * h2 * k2;
      g[4] = f * 2 * P[0] * P[2] * h2 * l2;
      g[5] = f * 2 * P[1] * P[2] * k2 * l2;
      break;
    }
    case 11: {
      const double f = c0 / M2, hkl2 = h * k * l2;
      // Adds a fourth width acting through hk, coupled to the third one by P8. The hkl2 term is
      // odd in h and k, so (1,1,1) and (1,-1,1) can broaden differently.
      v = f * (P[0] * P[0] * h2 * h2 + P[1] * P[1] * k2 * k2 + P[2] * P[2] * l2 * l2 + P[3] * P[3] * h2 * k2 +
               2 * P[0] * P[1] * P[4] * h2 * k2 + 2 * P[0] * P[2] * P[5] * h2 * l2 + 2 * P[1] * P[2] * P[6] * k2 * l2 +
               2 * P[2] * P[3] * P[7] * hkl2);
      g[0] = f * (2 * P[0] * h2 * h2 + 2 * P[1] * P[4] * h2 * k2 + 2 * P[2] * P[5] * h2 * l2);
      g[1] = f * (2 * P[1] * k2 * k2 + 2 * P[0] * P[4] * h2 * k2 + 2 * P[2] * P[6] * k2 * l2);
      g[2] = f * (2 * P[2] * l2 * l2 + 2 * P[0] * P[5] * h2 * l2 + 2 * P[1] * P[6] * k2 * l2 + 2 * P[3] * P[7] * hkl2);
      g[3] = f * (2 * P[3] * h2 * k2 + 2 * P[2] * P[7] * hkl2);
      g[4] = f * 2 * P[0] * P[1] * h2 * k2;
      g[5] = f * 2 * P[0] * P[2] * h2 * l2;
      g[6] = f * 2 * P[1] * P[2] * k2 * l2;
      g[7] = f * 2 * P[2] * P[3] * hkl2;
      break;
    }
    default:
      // Leaves before g is copied; the caller has already zeroed the derivatives.
      return 0.0;
  }
  // Replaces the whole array, and parameters a model does not use keep the 0 from g.
  if (d) *d = g;
  return v;
}

}  // namespace

// Scalar product of h and v in the metric GR. The factor 0.5 is there because the off-diagonal
// entries hold the full coefficient of a cross term such as hk, so with v = h the result is the
// quadratic form itself. The lower triangle of GR is not read.
double Axis_Product(const Metric_Matrix& GR, const std::array<double, 3>& h, const std::array<float, 3>& v) {
  double A = 0;
  for (int i = 0; i < 3; ++i) {
    A += GR[i][i] * h[i] * v[i];
    for (int j = i + 1; j < 3; ++j) A += 0.5 * GR[i][j] * (h[i] * v[j] + h[j] * v[i]);
  }
  return A;
}

double Trigonal_Quartic_Term(double h, double k, double l) {
  // Equals l (h - k)(2h + k)(h + 2k) / 3, which the threefold rotation leaves unchanged and an
  // exchange of h and k reverses: (1,0,1) gives 0.667 and (0,1,1) gives -0.667.
  return h * h * k * l - h * k * k * l + (h * h * h * l - k * k * k * l) / 1.5;
}

double Strain_Scale(int uni, double dtt1) {
  switch (uni) {
    case 0: return 1.8203743e-4;
    case 1: return 2.5e-9 * dtt1 * dtt1;
    case 2: return 1e-8 * dtt1;
    // An unknown unit gives 0, which removes the terms that are multiplied by this factor.
    default: return 0.0;
  }
}

double Strain_Value(const Strain_Model_Data& s, const std::array<double, 3>& hkl, double M,
                    const Metric_Matrix& GR, std::array<double, Strain_Derivs>* deriv) {
  const double c0 = Strain_Scale(s.Uni, s.Dtt1);
  // Must precede the branches, because several of them write the leading entries alone or return
  // without writing.
  if (deriv) deriv->fill(0.0);
  const double h = hkl[0], k = hkl[1], l = hkl[2];
  std::array<double, 15> T{};
  int n = 0;
  // Quartic_Terms runs when Str is 1, and a class code it refuses falls through to the cell-width
  // model at the end.
  if (s.Str == 1 && Quartic_Terms(s.Strain_Model, h, k, l, T, n)) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      sum += s.P[i] * T[i];
      // Both the terms and M^2 are of fourth order in hkl, so the strain is the same for (1,0,0)
      // and (2,0,0). The sum is not squared and can turn negative for some parameter values.
      if (deriv) (*deriv)[i] = c0 * T[i] / (M * M);
    }
    return c0 * sum / (M * M);
  }
  if (s.Str == 4) {
    const gemlat::Vec3f u = gemlat::Get_Cartesian_Unit_Vector(
        "R", gemlat::Vec3f{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}, s.Cell);
    // A class without a basis gives zero strain with zero derivatives.
    if (!Harmonic_Basis(s.Strain_Model, u[0], u[1], u[2], T, n)) return 0.0;
    double S = 0;
    for (int i = 0; i < n; ++i) S += s.P[i] * T[i];
    // The strain is the square of the expansion, so the chain rule brings in the factor 2 S. With
    // S = 0 the derivatives vanish too.
    if (deriv)
      for (int i = 0; i < n; ++i) (*deriv)[i] = 2 * c0 * S * T[i];
    return c0 * S * S;
  }
  if (s.Str == 0) return Special_Model(s, h, k, l, M, GR, c0, deriv);
  // Takes whatever the tests above did not handle, not one particular value of Str.
  return Cell_Width_Model(s, h, k, l, M, c0, deriv);
}

void STRAIN(const Strain_Model_Data& s, int iref, float h, float k, float l, float& dst2, float M,
            const Metric_Matrix& GR, std::span<float> deriv) {
  // iref serves this check alone; a MaxREFLT of 0 or less turns it off.
  if (s.MaxREFLT > 0 && iref > s.MaxREFLT) Show_Stop_Warning_Box("  Too many reflections passed to STRAIN!", true);
  std::array<double, Strain_Derivs> d{};
  // An empty span passes a null pointer, which skips the work on derivatives.
  dst2 = static_cast<float>(Strain_Value(s, {h, k, l}, M, GR, deriv.empty() ? nullptr : &d));
  // The caller's span may be longer or shorter than the internal array; entries past its end are
  // set to 0.
  for (std::size_t i = 0; i < deriv.size(); ++i) deriv[i] = i < d.size() ? static_cast<float>(d[i]) : 0.0f;
}

}  // namespace rivano
