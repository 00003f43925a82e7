#include "lib/reflections/fourier_transforms.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/text/fixed_text.h"

namespace gemlat {

int FFT_Status = 0;

namespace {

// Exponent m of n = 2^m for 1 <= m <= 20, else 0.
int Power_Of_Two_Exponent(std::size_t n) {
  for (int m = 1; m <= 20; ++m)
    if (n == (std::size_t{1} << m)) return m;
  return 0;
}

bool Is_Inverse_Mode(std::string_view mode) { return ftext::Equal(mode, "INV"); }

// Split-radix decimation-in-frequency transform (Sorensen, Heideman and Burrus), on the
// real and imaginary parts held apart, 1-based as the published algorithm.
void Split_Radix(std::span<Complex_F> v, int m, bool inverse) {
  const int n = static_cast<int>(v.size());
  std::vector<float> xs(n + 1), ys(n + 1);
  float* X = xs.data();
  float* Y = ys.data();
  for (int i = 1; i <= n; ++i) {
    X[i] = v[i - 1].real();
    Y[i] = v[i - 1].imag();
  }
  if (inverse)
    for (int i = 1; i <= n; ++i) Y[i] = -Y[i];

  int span = 2 * n;
  for (int k = 1; k <= m - 1; ++k) {
    span /= 2;
    const int quarter = span / 4;
    const float e = 6.28318548f / static_cast<float>(span);
    float a = 0.0f;
    for (int j = 1; j <= quarter; ++j) {
      const float a3 = 3.0f * a;
      const float cc1 = std::cos(a), ss1 = std::sin(a);
      const float cc3 = std::cos(a3), ss3 = std::sin(a3);
      a = static_cast<float>(j) * e;
      int is = j, id = 2 * span;
      do {
        for (int i0 = is; i0 <= n - 1; i0 += id) {
          const int i1 = i0 + quarter, i2 = i1 + quarter, i3 = i2 + quarter;
          float r1 = X[i0] - X[i2];
          X[i0] = X[i0] + X[i2];
          float r2 = X[i1] - X[i3];
          X[i1] = X[i1] + X[i3];
          float s1 = Y[i0] - Y[i2];
          Y[i0] = Y[i0] + Y[i2];
          float s2 = Y[i1] - Y[i3];
          Y[i1] = Y[i1] + Y[i3];
          const float s3 = r1 - s2;
          r1 = r1 + s2;
          s2 = r2 - s1;
          r2 = r2 + s1;
          X[i2] = r1 * cc1 - s2 * ss1;
          Y[i2] = -s2 * cc1 - r1 * ss1;
          X[i3] = s3 * cc3 + r2 * ss3;
          Y[i3] = r2 * cc3 - s3 * ss3;
        }
        is = 2 * id - span + j;
        id = 4 * id;
      } while (is < n);
    }
  }
  {
    int is = 1, id = 4;
    do {
      for (int i0 = is; i0 <= n; i0 += id) {
        const float r1 = X[i0];
        X[i0] = r1 + X[i0 + 1];
        X[i0 + 1] = r1 - X[i0 + 1];
        const float s1 = Y[i0];
        Y[i0] = s1 + Y[i0 + 1];
        Y[i0 + 1] = s1 - Y[i0 + 1];
      }
      is = 2 * id - 1;
      id = 4 * id;
    } while (is < n);
  }
  {
    int j = 1;
    for (int i = 1; i <= n - 1; ++i) {
      if (i < j) {
        std::swap(X[i], X[j]);
        std::swap(Y[i], Y[j]);
      }
      int k = n / 2;
      while (k < j) {
        j -= k;
        k /= 2;
      }
      j += k;
    }
  }
  if (inverse) {
    const float fn = static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
      X[i] = X[i] / fn;
      Y[i] = -Y[i] / fn;
    }
  }
  for (int i = 1; i <= n; ++i) v[i - 1] = Complex_F(X[i], Y[i]);
}

// Shared tail of the two convolutions: forward transforms of a and b, product, inverse.
std::vector<Complex_F> Convolve_Samples(std::vector<Complex_F>& a, std::vector<Complex_F>& b) {
  Calc_FFT_Complex_1D(a);
  Calc_FFT_Complex_1D(b);
  std::vector<Complex_F> c(a.size());
  for (std::size_t k = 0; k < a.size(); ++k) c[k] = a[k] * b[k];
  Calc_FFT_Complex_1D(c, "INV");
  return c;
}

}  // namespace

void Calc_FFT_Complex_1D(std::span<Complex_F> vector, std::string_view mode, int* status) {
  const int m = Power_Of_Two_Exponent(vector.size());
  if (status) *status = m == 0 ? 1 : 0;
  if (m == 0) return;
  Split_Radix(vector, m, Is_Inverse_Mode(mode));
}

std::vector<Complex_F> Get_FFT_Complex_1D(std::span<const Complex_F> vector, std::string_view mode) {
  std::vector<Complex_F> out(vector.begin(), vector.end());
  Calc_FFT_Complex_1D(out, mode);
  return out;
}

std::vector<float> Convolve_Profiles(const Profile_Function& f1, std::span<const float> par1,
                                     const Profile_Function& f2, std::span<const float> par2,
                                     const Profile_Grid_Type& grid) {
  const int n = grid.Npts;
  std::vector<float> r(n > 0 ? n : 0, 0.0f);
  if (n < 1 || Power_Of_Two_Exponent(static_cast<std::size_t>(n)) == 0) return r;
  const float h = (grid.Xmax - grid.Xmin) / static_cast<float>(n - 1);
  const int half = n / 2;
  std::vector<Complex_F> a(n), b(n);
  for (int k = 0; k < n; ++k) {
    const float x = grid.Xmin + static_cast<float>(k) * h;
    a[(k + half) % n] = Complex_F(f1(x, par1), 0.0f);
    b[k] = Complex_F(f2(x, par2), 0.0f);
  }
  std::vector<Complex_F> c = Convolve_Samples(a, b);
  r[0] = c[0].real();
  for (int k = 1; k < n; ++k) r[k] = 0.5f * (c[k].real() + c[k - 1].real());
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) sum += r[k];
  const float area = h * sum;
  if (area == 0.0f || !std::isfinite(area)) {
    std::fill(r.begin(), r.end(), 0.0f);
    return r;
  }
  for (float& v : r) v = v / area;
  return r;
}

std::vector<float> Convolve_Profiles_Symmetric(const Profile_Function& f1,
                                               std::span<const float> par1,
                                               const Profile_Function& f2,
                                               std::span<const float> par2, float range_factor,
                                               int npts) {
  if (npts < 1) return {};
  std::vector<float> result(npts, 0.0f);
  int N = 1 << 20;
  for (int p = 1; p <= 20; ++p)
    if ((1 << p) >= npts) {
      N = 1 << p;
      break;
    }
  const float c = (par1.empty() ? 0.0f : par1[0]) * range_factor;
  const float lowest = -c, width = 2.0f * c;
  const float h = width / static_cast<float>(N - 1);
  std::vector<Complex_F> a(N), b(N);
  std::vector<float> X(N);
  for (int k = 0; k < N; ++k) {
    const float x = lowest + static_cast<float>(k) * h;
    X[k] = x;
    a[(k + N / 2) % N] = Complex_F(f1(x, par1), 0.0f);
    b[k] = Complex_F(f2(x, par2), 0.0f);
  }
  std::vector<Complex_F> C = Convolve_Samples(a, b);
  std::vector<Complex_F> D(N);
  D[0] = C[0];
  for (int k = 1; k < N; ++k) D[k] = (C[k] + C[k - 1]) / 2.0f;
  float sum = 0.0f;
  for (int k = 0; k < N; ++k) sum += D[k].real();
  const float area = h * sum;
  if (area == 0.0f || !std::isfinite(area)) return result;
  for (Complex_F& d : D) d = d / area;
  if (npts == N) {
    for (int k = 0; k < N; ++k) result[k] = D[k].real();
    return result;
  }
  result[npts - 1] = D[N - 1].real();
  if (npts == 1) return result;
  const float hp = width / static_cast<float>(npts - 1);
  int j = 0;
  for (int m = 0; m <= npts - 2; ++m) {
    const float x = lowest + static_cast<float>(m) * hp;
    if (j <= N - 2) {
      for (int jp = j; jp <= N - 2; ++jp)
        if (X[jp] >= x) {
          j = jp;
          break;
        }
    }
    result[m] = D[j].real() + (x - X[j]) * (D[j + 1].real() - D[j].real()) / h;
  }
  return result;
}

// ---------------------------------------------------------------- mixed radix

namespace {

// Factor list of a length in the order of the mixed-radix algorithm: square factors,
// square-free factors, the square factors mirrored (64 -> 4 4 4, 12 -> 2 3 2, 100 -> 5 4 5).
std::vector<int> Radix_Factors(int n) {
  std::vector<int> f;
  while (n % 16 == 0) {
    f.push_back(4);
    n /= 16;
  }
  int j = 3;
  do {
    while (n % (j * j) == 0) {
      f.push_back(j);
      n /= j * j;
    }
    j += 2;
  } while (static_cast<std::int64_t>(j) * j <= n);
  std::size_t kt;
  if (n <= 4) {
    kt = f.size();
    if (n != 1) f.push_back(n);
  } else {
    if (n % 4 == 0) {
      f.push_back(2);
      n /= 4;
    }
    kt = f.size();
    for (int d = 2; d <= n; d = (d == 2 ? 3 : d + 2))
      if (n % d == 0) {
        f.push_back(d);
        n /= d;
      }
  }
  for (std::size_t k = kt; k-- > 0;) f.push_back(f[k]);
  return f;
}

// Recursive decimation in time over the factor list: out[0..n) receives the DFT of
// in[0], in[stride], ..., with twiddles w[j] = exp(sign 2 pi i j / N) of the full length N
// (tw_step = N/n).
void Mixed_Radix_Rec(const Complex_F* in, std::size_t stride, Complex_F* out, int n,
                     const int* fac, const std::vector<Complex_F>& w, std::size_t tw_step,
                     std::vector<Complex_F>& t) {
  if (n == 1) {
    out[0] = in[0];
    return;
  }
  const int p = fac[0];
  const int m = n / p;
  for (int q = 0; q < p; ++q)
    Mixed_Radix_Rec(in + q * stride, stride * p, out + static_cast<std::size_t>(q) * m, m, fac + 1, w,
                    tw_step * p, t);
  const std::size_t N = w.size();
  Complex_F* tq = t.data();
  for (int k = 0; k < m; ++k) {
    for (int q = 0; q < p; ++q) {
      const std::size_t e = (static_cast<std::size_t>(q) * k * tw_step) % N;
      tq[q] = out[static_cast<std::size_t>(q) * m + k] * w[e];
    }
    for (int r = 0; r < p; ++r) {
      Complex_F s = tq[0];
      for (int q = 1; q < p; ++q) {
        const std::size_t e = (static_cast<std::size_t>(q) * r * m * tw_step) % N;
        s += tq[q] * w[e];
      }
      out[static_cast<std::size_t>(r) * m + k] = s;
    }
  }
}

}  // namespace

void Calc_FFT_Mixed_Radix_Dim(std::span<Complex_F> data, int ntot, int n, int nspan, bool inverse,
                              int* status) {
  if (n < 2) return;
  if (ntot < 1 || nspan < n || nspan % n != 0 || ntot % nspan != 0 ||
      data.size() < static_cast<std::size_t>(ntot)) {
    if (status) *status = FFT_BAD_ARGUMENT;
    return;
  }
  try {
    std::vector<int> fac = Radix_Factors(n);
    int maxf = 1;
    for (int f : fac) maxf = std::max(maxf, f);
    const double rad = inverse ? 2.0 * M_PI : -2.0 * M_PI;
    std::vector<Complex_F> w(n);
    for (int j = 0; j < n; ++j) {
      const double a = rad * static_cast<double>(j) / n;
      w[j] = Complex_F(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
    std::vector<Complex_F> t(maxf), in(n), out(n);
    const std::size_t stride = static_cast<std::size_t>(nspan / n);
    for (std::size_t base = 0; base < static_cast<std::size_t>(ntot); base += nspan) {
      for (std::size_t i = 0; i < stride; ++i) {
        Complex_F* seq = data.data() + base + i;
        for (int k = 0; k < n; ++k) in[k] = seq[k * stride];
        Mixed_Radix_Rec(in.data(), 1, out.data(), n, fac.data(), w, 1, t);
        for (int k = 0; k < n; ++k) seq[k * stride] = out[k];
      }
    }
    if (status) *status = 0;
  } catch (const std::bad_alloc&) {
    if (status) *status = FFT_NO_MEMORY;
  }
}

void Calc_FFT_Mixed_Radix(std::span<Complex_F> data, std::span<const int> shape,
                          const std::vector<int>* dims, bool inverse, int* status) {
  const int r = static_cast<int>(shape.size());
  if (r < 1 || r > 7) {
    if (status) *status = FFT_BAD_ARGUMENT;
    return;
  }
  std::vector<int> list;
  if (dims) {
    for (std::size_t i = 0; i < dims->size() && i < static_cast<std::size_t>(r); ++i)
      list.push_back((*dims)[i]);
  } else {
    for (int d = 1; d <= r; ++d) list.push_back(d);
  }
  std::int64_t ntot = 1;
  for (int s : shape) {
    if (s < 1 || ntot * s > INT32_MAX) {
      if (status) *status = FFT_BAD_ARGUMENT;
      return;
    }
    ntot *= s;
  }
  for (int d : list)
    if (d < 1 || d > r) {
      if (status) *status = FFT_BAD_ARGUMENT;
      return;
    }
  if (data.size() < static_cast<std::size_t>(ntot)) {
    if (status) *status = FFT_BAD_ARGUMENT;
    return;
  }
  double big_n = 1.0;
  for (int d : list) big_n *= shape[d - 1];
  const float scale = std::sqrt(static_cast<float>(1.0 / big_n));
  for (std::int64_t i = 0; i < ntot; ++i) data[i] = Complex_F(data[i].real() * scale, data[i].imag() * scale);
  if (status) *status = 0;
  for (int d : list) {
    int nspan = 1;
    for (int k = 0; k < d; ++k) nspan *= shape[k];
    Calc_FFT_Mixed_Radix_Dim(data, static_cast<int>(ntot), shape[d - 1], nspan, inverse, status);
    if (status && *status != 0) return;
  }
}

std::vector<Complex_F> Calc_FFT_Rank(std::span<const Complex_F> array, std::span<const int> shape,
                                     const std::vector<int>* dims, bool inverse) {
  std::vector<Complex_F> out(array.begin(), array.end());
  FFT_Status = 0;
  Calc_FFT_Mixed_Radix(out, shape, dims, inverse, &FFT_Status);
  return out;
}

// ---------------------------------------------------------------- 3D power of two

namespace {

int Exponent_3D(int n) {
  for (int j = 3; j <= 20; ++j)
    if (n == (1 << j)) return j;
  return 0;
}

// The lines along one axis of a column-major grid: their length, the step between their
// values and between blocks of lines, the twiddles exp(sign 2 pi i j/n) (computed in double
// precision, rounded to float) and the bit-reversed order of the radix-2 transform.
struct Axis_Lines {
  int n = 0;
  std::size_t stride = 1, block = 0, count = 0;
  std::vector<float> wr, wi;
  std::vector<int> rev;

  Axis_Lines(const int len[3], int axis, int sign) : n(len[axis]) {
    for (int k = 0; k < axis; ++k) stride *= static_cast<std::size_t>(len[k]);
    block = stride * static_cast<std::size_t>(n);
    count = static_cast<std::size_t>(len[0]) * len[1] * len[2] / static_cast<std::size_t>(n);
    wr.resize(n / 2);
    wi.resize(n / 2);
    for (int j = 0; j < n / 2; ++j) {
      const double a = sign * 2.0 * M_PI * j / n;
      wr[j] = static_cast<float>(std::cos(a));
      wi[j] = static_cast<float>(std::sin(a));
    }
    rev.resize(n);
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int i = 0; i < n; ++i) {
      int r = 0;
      for (int b = 0; b < bits; ++b)
        if (i & (1 << b)) r |= 1 << (bits - 1 - b);
      rev[i] = r;
    }
  }
};

// The transform of the lines is radix-2 decimation in time after the bit-reversed gather,
// in place, with a divisor (the inverse's 1/N) applied to every value as the line is written
// back. Two roads give the same values:
//  - one line at a time in std::complex arithmetic (w * b, a - t, a + t), the plain road;
//  - four lines at once, one a lane, with the product written out as (wr br - wi bi,
//    wr bi + wi br), the very operations std::complex makes for it; std::complex redoes the
//    product only when both of its parts come out NaN, and a NaN reaches some value of the
//    line's result whatever follows, so a line whose results are all finite took no such
//    product and has the plain road's values. A line with a value that is not finite is
//    taken again by the plain road.
// A line whose values are all +0 is skipped by both: each butterfly then adds and subtracts
// w * (+0, +0), whose parts are zeros of either sign, to +0, and +0 + (+-0) and +0 - (+-0) are
// both +0, so the transform (and its division) gives back +0 everywhere.

using V4 = float __attribute__((vector_size(16)));
using M4 = std::int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

bool All_Plus_Zero(const Complex_F* p, int n, std::size_t stride) {
  if (stride == 1 && n % 2 == 0) {
    // Two values (four parts) at a time.
    M4 bits = {0, 0, 0, 0};
    for (int k = 0; k < n; k += 2) {
      M4 v;
      std::memcpy(&v, p + k, sizeof v);
      bits |= v;
    }
    return (bits[0] | bits[1] | bits[2] | bits[3]) == 0;
  }
  std::uint32_t bits = 0;
  for (int k = 0; k < n; ++k) {
    const Complex_F v = p[k * stride];
    bits |= std::bit_cast<std::uint32_t>(v.real()) | std::bit_cast<std::uint32_t>(v.imag());
  }
  return bits == 0;
}

void Plain_Line(Complex_F* p, const Axis_Lines& a, std::vector<Complex_F>& line, const float* divisor) {
  const int n = a.n;
  const std::size_t stride = a.stride;
  for (int k = 0; k < n; ++k) line[a.rev[k]] = p[k * stride];
  for (int size = 2; size <= n; size *= 2) {
    const int halfs = size / 2, step = n / size;
    for (int s = 0; s < n; s += size)
      for (int k = 0; k < halfs; ++k) {
        const Complex_F t = Complex_F(a.wr[k * step], a.wi[k * step]) * line[s + k + halfs];
        line[s + k + halfs] = line[s + k] - t;
        line[s + k] = line[s + k] + t;
      }
  }
  if (divisor) {
    const float fn = *divisor;
    for (int k = 0; k < n; ++k) p[k * stride] = Complex_F(line[k].real() / fn, line[k].imag() / fn);
  } else {
    for (int k = 0; k < n; ++k) p[k * stride] = line[k];
  }
}

// The butterflies of four lines held one a lane in xr, xi (bit-reversed order). The
// butterflies of a stage touch pairs of their own, so they go twiddle by twiddle.
void Butterflies(const Axis_Lines& a, V4* xr, V4* xi) {
  const int n = a.n;
  for (int size = 2; size <= n; size *= 2) {
    const int halfs = size / 2, step = n / size;
    for (int k = 0; k < halfs; ++k) {
      const float cr = a.wr[k * step], ci = a.wi[k * step];
      for (int i0 = k; i0 < n; i0 += size) {
        const int i1 = i0 + halfs;
        const V4 br = xr[i1], bi = xi[i1];
        const V4 tr = cr * br - ci * bi;
        const V4 ti = cr * bi + ci * br;
        const V4 ar = xr[i0], ai = xi[i0];
        xr[i1] = ar - tr;
        xi[i1] = ai - ti;
        xr[i0] = ar + tr;
        xi[i0] = ai + ti;
      }
    }
  }
}

// The lanes with a value that is not finite (x - x is 0 for a finite x and NaN for the
// others).
M4 Not_Finite_Lanes(int n, const V4* xr, const V4* xi) {
  M4 bad = {0, 0, 0, 0};
  for (int k = 0; k < n; ++k) {
    const V4 dr = xr[k] - xr[k], di = xi[k] - xi[k];
    bad |= (dr != dr) | (di != di);
  }
  return bad;
}

// Lines p[0..m) (m <= kLanes) at once; xr and xi hold n lanes each.
void Four_Lines(Complex_F* const* p, int m, const Axis_Lines& a, V4* xr, V4* xi, std::vector<Complex_F>& line,
                const float* divisor) {
  const int n = a.n;
  const std::size_t stride = a.stride;
  const V4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < n; ++k) {
    V4 r = zero, i = zero;
    for (int b = 0; b < m; ++b) {
      const Complex_F v = p[b][k * stride];
      r[b] = v.real();
      i[b] = v.imag();
    }
    xr[a.rev[k]] = r;
    xi[a.rev[k]] = i;
  }
  Butterflies(a, xr, xi);
  const M4 bad = Not_Finite_Lanes(n, xr, xi);
  const float fn = divisor ? *divisor : 1.0f;
  for (int b = 0; b < m; ++b) {
    if (bad[b] != 0) {
      Plain_Line(p[b], a, line, divisor);
      continue;
    }
    Complex_F* q = p[b];
    if (divisor) {
      for (int k = 0; k < n; ++k) q[k * stride] = Complex_F(xr[k][b] / fn, xi[k][b] / fn);
    } else {
      for (int k = 0; k < n; ++k) q[k * stride] = Complex_F(xr[k][b], xi[k][b]);
    }
  }
}

// Lines [first, last) of an axis whose lines lie one value apart (the first axis): taken
// four non-zero lines at a time.
void Transform_Lines(Complex_F* g, const Axis_Lines& a, std::size_t first, std::size_t last, const float* divisor) {
  const int n = a.n;
  std::vector<V4> xr(n), xi(n);
  std::vector<Complex_F> line(n);
  Complex_F* batch[kLanes];
  int m = 0;
  for (std::size_t q = first; q < last; ++q) {
    Complex_F* p = g + (q / a.stride) * a.block + q % a.stride;
    if (All_Plus_Zero(p, n, a.stride)) continue;
    batch[m++] = p;
    if (m == kLanes) {
      Four_Lines(batch, m, a, xr.data(), xi.data(), line, divisor);
      m = 0;
    }
  }
  if (m > 0) Four_Lines(batch, m, a, xr.data(), xi.data(), line, divisor);
}

// Groups [first, last) of four neighbouring lines of an axis whose lines lie side by side
// (the step between the values of a line a multiple of four): value k of the four is the
// four complex values from p + k * stride on. A group of +0 lines is skipped; the others are
// transformed whole (a line of +0 among them gives +0 back, as above).
void Transform_Groups(Complex_F* g, const Axis_Lines& a, std::size_t first, std::size_t last, const float* divisor) {
  const int n = a.n;
  const std::size_t stride = a.stride;
  std::vector<V4> xr(n), xi(n);
  std::vector<Complex_F> line(n);
  for (std::size_t group = first; group < last; ++group) {
    const std::size_t q = group * kLanes;
    Complex_F* const p = g + (q / stride) * a.block + q % stride;
    M4 bits = {0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
      M4 lo, hi;
      std::memcpy(&lo, p + k * stride, sizeof lo);
      std::memcpy(&hi, p + k * stride + 2, sizeof hi);
      bits |= lo | hi;
    }
    if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0) continue;
    for (int k = 0; k < n; ++k) {
      V4 lo, hi;
      std::memcpy(&lo, p + k * stride, sizeof lo);
      std::memcpy(&hi, p + k * stride + 2, sizeof hi);
      xr[a.rev[k]] = V4{lo[0], lo[2], hi[0], hi[2]};
      xi[a.rev[k]] = V4{lo[1], lo[3], hi[1], hi[3]};
    }
    Butterflies(a, xr.data(), xi.data());
    const M4 bad = Not_Finite_Lanes(n, xr.data(), xi.data());
    if ((bad[0] | bad[1] | bad[2] | bad[3]) != 0) {
      for (int b = 0; b < kLanes; ++b) {
        if (bad[b] != 0) {
          Plain_Line(p + b, a, line, divisor);
          continue;
        }
        const float fn = divisor ? *divisor : 1.0f;
        for (int k = 0; k < n; ++k)
          p[k * stride + b] = divisor ? Complex_F(xr[k][b] / fn, xi[k][b] / fn) : Complex_F(xr[k][b], xi[k][b]);
      }
      continue;
    }
    for (int k = 0; k < n; ++k) {
      V4 r = xr[k], i = xi[k];
      if (divisor) {
        r = r / *divisor;
        i = i / *divisor;
      }
      const V4 lo = {r[0], i[0], r[1], i[1]}, hi = {r[2], i[2], r[3], i[3]};
      std::memcpy(static_cast<void*>(p + k * stride), &lo, sizeof lo);
      std::memcpy(static_cast<void*>(p + k * stride + 2), &hi, sizeof hi);
    }
  }
}

}  // namespace

void Calc_FFT_3D(std::span<Complex_F> grid, int n1, int n2, int n3, int isign, int& status,
                 const FFT_Range_Runner& runner) {
  const int len[3] = {n1, n2, n3};
  for (int l : len)
    if (Exponent_3D(l) == 0) {
      status = 1;
      return;
    }
  const std::size_t total = static_cast<std::size_t>(n1) * n2 * n3;
  if (grid.size() < total || isign < -1 || isign > 1) {
    status = 1;
    return;
  }
  status = 0;
  if (isign == 0) return;
  // The inverse's 1/N is a division of every value by N, made as the last axis writes its
  // lines back.
  const float fn = static_cast<float>(total);
  Complex_F* const g = grid.data();
  for (int axis = 0; axis < 3; ++axis) {
    const Axis_Lines lines(len, axis, isign);
    const float* divisor = axis == 2 && isign == -1 ? &fn : nullptr;
    // Past the first axis the step between a line's values is at least 8, so the lines go
    // in groups of four neighbours.
    const bool grouped = lines.stride % kLanes == 0;
    const std::size_t count = grouped ? lines.count / kLanes : lines.count;
    const auto part = [&](std::size_t first, std::size_t last) {
      if (grouped)
        Transform_Groups(g, lines, first, last, divisor);
      else
        Transform_Lines(g, lines, first, last, divisor);
    };
    if (runner)
      runner(count, part);
    else
      part(0, count);
  }
}

}  // namespace gemlat
