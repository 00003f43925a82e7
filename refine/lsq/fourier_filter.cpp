/*
 * Smooths a curve in place by damping its Fourier harmonics. Fourier_Filter_Points pads the data,
 * calls Real_Fft forward, weights the spectrum and calls Real_Fft back; Real_Fft in turn runs
 * Complex_Fft on half as many complex values. The transforms do not test that a length is a power
 * of two, which the filter ensures by doubling, and they return without a word when the span is
 * too short.
 */
#include "refine/lsq/fourier_filter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "refine/base/message_sink.h"

namespace rivano {

namespace {
constexpr double Pi = 3.14159265358979323846;
}  // namespace

void Complex_Fft(std::span<float> y, int nn, int dir) {
  if (nn < 1 || y.size() < 2 * static_cast<std::size_t>(nn)) return;
  float* d = y.data() - 1;   // d[1 .. 2 nn]
  const long n = 2L * nn;
  long j = 1;
  for (long i = 1; i < n; i += 2) {
    // Bit-reversal order: swapping only when j > i exchanges each pair once. For nn = 4 the second
    // and third complex values change places.
    if (j > i) {
      std::swap(d[j], d[i]);
      std::swap(d[j + 1], d[i + 1]);
    }
    long m = nn;
    while (m >= 2 && j > m) {
      j -= m;
      m >>= 1;
    }
    j += m;
  }
  long mmax = 2;
  while (n > mmax) {
    const long step = mmax << 1;
    const double theta = 2.0 * Pi / (static_cast<double>(dir) * static_cast<double>(mmax));
    const double wtemp = std::sin(0.5 * theta);
    // wpr is cos(theta) - 1 written through the half-angle sine, which keeps its digits when theta
    // is small.
    const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (long m = 1; m < mmax; m += 2) {
      for (long i = m; i <= n; i += step) {
        const long k = i + mmax;
        const float tr = static_cast<float>(wr * d[k] - wi * d[k + 1]);
        const float ti = static_cast<float>(wr * d[k + 1] + wi * d[k]);
        d[k] = d[i] - tr;
        d[k + 1] = d[i + 1] - ti;
        d[i] += tr;
        d[i + 1] += ti;
      }
      // The old wr is needed for wi after wr has been overwritten.
      const double w0 = wr;
      wr = wr + wr * wpr - wi * wpi;
      wi = wi + wi * wpr + w0 * wpi;
    }
    mmax = step;
  }
}

void Real_Fft(std::span<float> y, int m, int dir) {
  if (m < 4 || y.size() < static_cast<std::size_t>(m)) return;
  float* d = y.data() - 1;   // d[1 .. m]
  const float c1 = 0.5f;
  float c2 = 0.0f;
  double theta = Pi / static_cast<double>(m >> 1);
  if (dir == 1) {
    c2 = -0.5f;
    Complex_Fft(y, m >> 1, 1);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  const double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
  double wr = 1.0 + wpr, wi = wpi;
  const int np3 = m + 3;
  // Harmonic i - 1 is handled with its mirror m/2 - (i - 1): for m = 16, i = 2 pairs F(1) at d[3],
  // d[4] with F(7) at d[15], d[16]. The middle one, F(4), needs no change.
  for (int i = 2; i <= (m >> 2); ++i) {
    const int i1 = i + i - 1, i2 = 1 + i1, i3 = np3 - i2, i4 = 1 + i3;
    const float h1r = c1 * (d[i1] + d[i3]);
    const float h1i = c1 * (d[i2] - d[i4]);
    const float h2r = -c2 * (d[i2] + d[i4]);
    const float h2i = c2 * (d[i1] - d[i3]);
    d[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
    d[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
    d[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
    d[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    const double w0 = wr;
    wr = wr + wr * wpr - wi * wpi;
    wi = wi + wi * wpr + w0 * wpi;
  }
  if (dir == 1) {
    // F(0) and F(m/2) are both real, so they share the first complex place.
    const float h1r = d[1];
    d[1] = h1r + d[2];
    d[2] = h1r - d[2];
  } else {
    const float h1r = d[1];
    d[1] = c1 * (h1r + d[2]);
    d[2] = c1 * (h1r - d[2]);
    Complex_Fft(y, m >> 1, -1);
  }
}

bool Fourier_Filter_Points(std::span<float> y, int n, float w, int capacity) {
  n = std::max(n, 0);
  const float sum = static_cast<float>(n) + 2.0f * w;
  // A sum that is not finite asks for more than any real buffer holds and so ends in the stop box.
  // For n = 3000 and w = 50 the sum 3100 gives M = 4096.
  const long long nmin = std::isfinite(sum) ? static_cast<long long>(std::max(sum, 0.0f)) : (1LL << 40);
  long long M = 2;
  while (M < nmin && M < (1LL << 40)) M *= 2;
  M = std::max<long long>(M, 8);   // the real transform needs at least 4 values
  const long long room = std::min<long long>(capacity, static_cast<long long>(y.size()));
  if (M > room) {
    Show_Stop_Warning_Box("=> Too many points for Fourier filtering!", true);
    return false;
  }
  const int H = static_cast<int>(M / 2);
  const float K = (w / static_cast<float>(M)) * (w / static_cast<float>(M));
  for (long long i = n; i < M; ++i) y[static_cast<std::size_t>(i)] = 0.0f;
  Real_Fft(y, H, 1);
  const float fh = static_cast<float>(H);
  y[0] /= fh;
  float f = 1.0f;
  for (int j = 1; j <= H - 1; ++j) {
    float& re = y[static_cast<std::size_t>(2 * j)];
    float& im = y[static_cast<std::size_t>(2 * j + 1)];
    // This tests the weight of the previous j. Once it is zero it is no longer updated, so the
    // rest are cleared: with M = 16 and w = 8, j = 2 gets weight 0 and j = 3 onward come here.
    if (std::abs(f) <= 1.0e-8f) {
      re = im = 0.0f;
      continue;
    }
    f = std::max(0.0f, (1.0f - K * static_cast<float>(j) * static_cast<float>(j)) / fh);
    re *= f;
    im *= f;
  }
  y[1] *= std::max(0.0f, (1.0f - 0.25f * w * w) / fh);
  Real_Fft(y, H, -1);
  return true;
}

}  // namespace rivano
