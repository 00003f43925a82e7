/*
 * Builds the background curve of a pattern in layers: a base curve (point list, Chebyshev, Fourier
 * or polynomial), then Debye-like terms, then user-given profiles, and last the zeroing of values
 * outside the observed range. The value and derivative routines choose the base through the same
 * function and share the helpers for reduced variables, so a change to a helper reaches both.
 * Adding a term, or moving one to other coefficients, means editing both routines alike, since
 * each spells out its own indices.
 */
#include "refine/profile/background_models.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace rivano {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kToRad = 0.0174532925f;
// The layout of b follows from these counts: Chebyshev uses b(2) to b(24) after the constant b(1),
// Fourier b(2) to b(18), the Debye-like terms six amplitudes from b(13) and six distances from
// b(19), and the profiles b(278) to b(300).
constexpr int kChebyshevTerms = 23;
constexpr int kFourierTerms = 17;
constexpr int kDebyeTerms = 6;
constexpr int kFirstProfileCoefficient = 278;
constexpr int kMaxCoefficients = 300;

float B(const Background_Model& m, int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= m.b.size() ? m.b[static_cast<std::size_t>(k - 1)]
                                                              : 0.0f;
}

enum class Base { Points, Chebyshev, Fourier, Polynomial };

// Refined points win over the code, so a list with a refined height is interpolated even when the
// code is -4 or -5. Every code not named here falls to the polynomial.
Base Base_Model(const Background_Model& m) {
  if (m.Refined_Points) return Base::Points;
  if (m.Nba_Sign < 0 && m.Nba == 5) return Base::Chebyshev;
  if (m.Nba_Sign < 0 && m.Nba == 4) return Base::Fourier;
  return Base::Polynomial;
}

float Chebyshev_Argument(const Background_Model& m, float x) {
  // A pattern of one abscissa has no range: the series is taken at its centre.
  if (!(m.Xmax > m.Xmin)) return 0.0f;
  // Maps the range onto [-1, 1]: with Xmin = 10 and Xmax = 110, x = 85 gives 0.5, whose arc cosine
  // is 60 degrees, so term k is cos(k * 60 degrees). The clamp matters because acos gives NaN for
  // an argument that rounding pushes just past 1.
  const float u = (x - (m.Xmin + m.Xmax) / 2.0f) * 2.0f / (m.Xmax - m.Xmin);
  return std::clamp(u, -1.0f, 1.0f);
}

float Fourier_Factor(const Background_Model& m) {
  // Time-of-flight abscissae are far larger than angles, so they are rescaled to put Xmax at 180:
  // with Xmax = 20000, x = 10000 counts as 90 degrees.
  return m.Uni == 1 && m.Xmax != 0.0f ? 180.0f / m.Xmax : 1.0f;
}

// x' and t of the polynomial; a zero reference position gives t = 0.
void Polynomial_Variables(const Background_Model& m, float x, float& xp, float& t) {
  xp = std::max(x, 0.1f);
  // With Bkpos = 40, x = 50 gives t = 0.25. When t is 0, only b(1) and the inverse terms are left
  // in the polynomial.
  t = m.Bkpos != 0.0f ? xp / m.Bkpos - 1.0f : 0.0f;
}

// Q in reciprocal angstrom from x, 0 when it cannot be formed.
float Scattering_Vector(const Background_Model& m, float x) {
  switch (m.Uni) {
    case 0:
      // x is 2theta in degrees, so half of it goes into the sine. The callers take a result of 0
      // as a sign to leave out the Debye-like terms.
      return m.Lambda > 0.0f ? 4.0f * kPi * std::sin(0.5f * x * kToRad) / m.Lambda : 0.0f;
    case 1:
      return x != 0.0f ? 2.0f * kPi * m.Conversion / x : 0.0f;
    case 2:
      return m.Conversion != 0.0f ? 2.0f * kPi * x / m.Conversion : 0.0f;
    case 3:
      return x;
    case 4:
      return 2.0f * kPi * x;  // S = 1/d
    default:
      return 0.0f;
  }
}

int Profile_Terms(const Background_Model& m) {
  if (m.Corrections != 2 && m.Corrections != 3) return 0;
  // The upper limit is 23, the number of coefficients from b(278) to b(300); a larger count would
  // index past the end of the derivative array.
  return std::clamp(m.Profile_Count, 0, kMaxCoefficients - kFirstProfileCoefficient + 1);
}

float Profile_Value(const Background_Model& m, int k, int i, int npts) {
  // The curves lie end to end with npts as stride: curve 2, point 3 of 100 is element 102. A curve
  // that is cut short reads as 0.
  const std::size_t at = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(npts) +
                         static_cast<std::size_t>(i - 1);
  return at < m.profiles.size() ? m.profiles[at] : 0.0f;
}

void Fill_Point_List(const Background_Model& m, std::span<const float> txv, std::span<float> bk) {
  const int npts = static_cast<int>(txv.size());
  const int n = std::min<int>(m.Nba, static_cast<int>(m.positions.size()));
  if (n < 1 || npts < 1) return;
  std::vector<float> p(m.positions.begin(), m.positions.begin() + n), h(static_cast<std::size_t>(n));
  for (int k = 1; k <= n; ++k) h[static_cast<std::size_t>(k - 1)] = B(m, k);
  int c = 1;
  if (p[0] >= m.Xmin) {
    if (m.Constant_Step && m.Step > 0.0f) {
      // Adding 1.5 gives the nearest 1-based point: Xmin = 10, Step = 0.02 and a first position of
      // 10.1 give 6.5, hence point 6, which lies at 10.1. The comparison with npts comes before
      // the cast because an out-of-range double cannot be converted to int.
      const double v = static_cast<double>(p[0] - m.Xmin) / m.Step + 1.5;
      c = v >= npts ? npts : std::max(1, static_cast<int>(v));
    } else {
      // The last point at or below p(1).
      c = std::max(1, static_cast<int>(std::upper_bound(txv.begin(), txv.end(), p[0]) - txv.begin()));
    }
    std::fill(bk.begin(), bk.begin() + c, h[0]);
  }
  // A list that ends inside the pattern is extended at constant height to xmax, so points after
  // its last position find a segment with zero slope.
  if (p[static_cast<std::size_t>(n - 1)] <= m.Xmax) {
    p.push_back(m.Xmax);
    h.push_back(h.back());
  }
  const int nl = static_cast<int>(p.size());
  // Carrying the start index from point to point avoids a full search each time, but relies on txv
  // and the positions both ascending.
  int start = 2;
  for (int i = c; i <= npts; ++i) {
    const float x = txv[static_cast<std::size_t>(i - 1)];
    // At or beyond the last point of the list the background is its height (the point at
    // xmax itself would otherwise keep the value of the previous cycle).
    if (nl >= 2 && x >= p.back()) {
      bk[static_cast<std::size_t>(i - 1)] = h.back();
      continue;
    }
    for (int k = start; k <= nl; ++k) {
      const float pk = p[static_cast<std::size_t>(k - 1)], pk1 = p[static_cast<std::size_t>(k - 2)];
      if (pk - x > 0.0f) {
        const float hk = h[static_cast<std::size_t>(k - 1)], hk1 = h[static_cast<std::size_t>(k - 2)];
        // Positions that nearly coincide would make the slope blow up, so such a segment takes its
        // left-hand height.
        const float slope = std::abs(pk - pk1) <= 1.0e-4f ? 0.0f : (hk - hk1) / (pk - pk1);
        bk[static_cast<std::size_t>(i - 1)] = hk1 + (x - pk1) * slope;
        // The next point searches from the segment before this one, never below the first.
        start = std::max(2, k - 1);
        break;
      }
    }
  }
}

}  // namespace

void Set_Background_Flags(const Background_Model& m, bool& recompute, bool& table) {
  recompute = m.Nba == 0 ||
              (m.Nba_Sign < 0 && (m.Nba == 1 || m.Nba == 3 || m.Nba == 4 || m.Nba == 5)) ||
              m.Refined_Points;
  table = m.Nba == 1 && m.Nba_Sign > 0;
}

void Compute_Background(const Background_Model& m, std::span<const float> txv,
                        std::span<float> bk) {
  // Only the length common to both spans is computed. This npts is also the stride into the
  // profiles, so they must be laid out for that length.
  const int npts = static_cast<int>(std::min(txv.size(), bk.size()));
  txv = txv.first(static_cast<std::size_t>(npts));
  const Base base = Base_Model(m);
  if (base == Base::Points) {
    Fill_Point_List(m, txv, bk);
  } else {
    for (int i = 1; i <= npts; ++i) {
      const float x = txv[static_cast<std::size_t>(i - 1)];
      float v = B(m, 1);
      if (base == Base::Chebyshev) {
        const float a = std::acos(Chebyshev_Argument(m, x));
        for (int k = 1; k <= kChebyshevTerms; ++k) v += B(m, k + 1) * std::cos(static_cast<float>(k) * a);
      } else if (base == Base::Fourier) {
        const float f = Fourier_Factor(m);
        for (int k = 1; k <= kFourierTerms; ++k)
          v += B(m, k + 1) * std::cos(static_cast<float>(k) * f * x * kToRad);
      } else {
        float xp, t;
        Polynomial_Variables(m, x, xp, t);
        // The start value b(1) is dropped here because the loop adds it again as its k = 0 term.
        v = 0.0f;
        float tm = 1.0f;
        for (int k = 0; k <= 8; ++k) {
          v += B(m, k + 1) * tm;
          tm *= t;
        }
        v += B(m, 10) / xp + B(m, 11) / (xp * xp) + B(m, 12) / (xp * xp * xp);
      }
      bk[static_cast<std::size_t>(i - 1)] = v;
    }
  }
  if (m.Nba == 1 && m.Nba_Sign < 0 && (base == Base::Points || base == Base::Polynomial)) {
    for (int i = 1; i <= npts; ++i) {
      const float Q = Scattering_Vector(m, txv[static_cast<std::size_t>(i - 1)]);
      if (!(Q > 0.0f)) continue;
      float s = 0.0f;
      for (int k = 1; k <= kDebyeTerms; ++k) {
        const float qr = Q * B(m, 18 + k);
        // sin(qr)/qr tends to 1 as qr goes to 0, so a term with zero distance adds its bare
        // amplitude.
        s += B(m, 12 + k) * (qr != 0.0f ? std::sin(qr) / qr : 1.0f);
      }
      bk[static_cast<std::size_t>(i - 1)] += s;
    }
  }
  if (const int np = Profile_Terms(m); np > 0) {
    for (int i = 1; i <= npts; ++i)
      for (int k = 1; k <= np; ++k)
        bk[static_cast<std::size_t>(i - 1)] += B(m, kFirstProfileCoefficient - 1 + k) * Profile_Value(m, k, i, npts);
  }
  // This has to follow all additions: a polynomial of -5 with +8 from the Debye-like terms is a
  // valid 3, which an earlier test would have turned into 8.
  if (std::abs(m.Job) < 2) {
    for (float& v : bk)
      if (v < 0.0f || v > m.Max_Observed) v = 0.0f;
  }
}

void Background_Coefficient_Derivatives(const Background_Model& m, float x, int point,
                                        int npts, std::span<float> d) {
  std::fill(d.begin(), d.end(), 0.0f);
  // A span that is too short comes back all zero, with no partial set of derivatives.
  if (d.size() < static_cast<std::size_t>(kMaxCoefficients)) return;
  const Base base = Base_Model(m);
  if (base == Base::Chebyshev) {
    const float a = std::acos(Chebyshev_Argument(m, x));
    d[0] = 1.0f;
    for (int k = 1; k <= kChebyshevTerms; ++k) d[static_cast<std::size_t>(k)] = std::cos(static_cast<float>(k) * a);
  } else if (base == Base::Fourier) {
    const float f = Fourier_Factor(m);
    d[0] = 1.0f;
    for (int k = 1; k <= kFourierTerms; ++k)
      d[static_cast<std::size_t>(k)] = std::cos(static_cast<float>(k) * f * x * kToRad);
  } else if (base == Base::Polynomial) {
    // The same x' = max(x, 0.1) as the value, so that the inverse terms stay finite at x = 0.
    float xp, t;
    Polynomial_Variables(m, x, xp, t);
    float tm = 1.0f;
    for (int k = 0; k <= 8; ++k) {
      d[static_cast<std::size_t>(k)] = tm;
      tm *= t;
    }
    d[9] = 1.0f / xp;
    d[10] = 1.0f / (xp * xp);
    d[11] = 1.0f / (xp * xp * xp);
  }
  if (m.Nba == 1 && m.Nba_Sign < 0 && base != Base::Chebyshev && base != Base::Fourier) {
    const float Q = Scattering_Vector(m, x);
    if (Q > 0.0f) {
      for (int k = 1; k <= kDebyeTerms; ++k) {
        const float r = B(m, 18 + k), qr = Q * r;
        const float sinc = qr != 0.0f ? std::sin(qr) / qr : 1.0f;
        d[static_cast<std::size_t>(11 + k)] = sinc;
        // Derivative of amplitude * sin(Qr)/(Qr) with respect to r, reusing sinc. It tends to 0 as
        // r goes to 0, which is the value set there.
        d[static_cast<std::size_t>(17 + k)] = r != 0.0f ? B(m, 12 + k) * (std::cos(qr) - sinc) / r : 0.0f;
      }
    }
  }
  if (const int np = Profile_Terms(m); np > 0 && point >= 1 && point <= npts) {
    for (int k = 1; k <= np; ++k)
      d[static_cast<std::size_t>(kFirstProfileCoefficient - 2 + k)] = Profile_Value(m, k, point, npts);
  }
}

}  // namespace rivano
