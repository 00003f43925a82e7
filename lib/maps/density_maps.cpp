// Density-map statistics, interpolation and the peak search.
#include "lib/maps/density_maps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/geometry/distances.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

bool Err_Maps = false;
std::string Err_Maps_Mess(150, ' ');

void Reset_Maps_Error() {
  Err_Maps = false;
  Err_Maps_Mess.assign(150, ' ');
}

namespace {
void Set_Maps_Error(std::string_view m) {
  Err_Maps = true;
  Err_Maps_Mess = ftext::Fixed(m, 150);
}
}  // namespace

void Calc_Rho_Statistics(const Array3<float>& rho, float& rho_max, float& rho_min, float& rho_mean,
                         float& rho_sigma) {
  Reset_Maps_Error();
  if (rho.size() == 0) {
    Set_Maps_Error("Some dimension on Rho is zero");
    return;
  }
  const std::vector<float>& v = rho.values();
  float hi = v[0], lo = v[0], sum = 0.0f, sum2 = 0.0f;
  for (float a : v) {
    hi = std::max(hi, a);
    lo = std::min(lo, a);
    sum += a;
  }
  for (float a : v) sum2 += a * a;
  const float n = static_cast<float>(v.size());
  rho_max = hi;
  rho_min = lo;
  rho_mean = sum / n;
  const float var = sum2 / n - rho_mean * rho_mean;
  rho_sigma = var > 1.0e-4f ? std::sqrt(var) : 0.0f;
}

float Calc_Linear_Interpolation(float t, float a, float b) { return (1.0f - t) * a + t * b; }

float Calc_Bilinear_Interpolation(float t, float u, float c00, float c01, float c10, float c11) {
  return c00 + t * (c10 - c00) + u * (c01 - c00) + t * u * (c00 - c01 - c10 + c11);
}

float Calc_Trilinear_Interpolation(float t, float u, float w, float c000, float c001, float c010, float c011,
                                   float c100, float c101, float c110, float c111) {
  const float g0 = Calc_Bilinear_Interpolation(t, u, c000, c010, c100, c110);
  const float g1 = Calc_Bilinear_Interpolation(t, u, c001, c011, c101, c111);
  return g0 + w * (g1 - g0);
}

namespace {

// Periodic image of a 1-based index in 1..n, as a 0-based offset.
inline int Wrap(int i, int n) {
  i = (i - 1) % n;
  if (i < 0) i += n;
  return i;
}

inline float Frac10(float c) {
  const float v = c + 10.0f;
  return v - std::floor(v);
}

inline int Nint(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

namespace {

// The quadratic fit of ln(max(sign v, 1)) over the 19 points around (i, j, k), for a map of
// integers or of reals on the same scale (sign -1: the fit of a minimum).
template <typename T>
Vec3f Refine_Position(const Array3<T>& map, int i, int j, int k, float sign = 1.0f) {
  const int n1 = map.nx(), n2 = map.ny(), n3 = map.nz();
  auto f = [&](int a, int b, int c) {
    const float v = sign * static_cast<float>(map(Wrap(i + a, n1), Wrap(j + b, n2), Wrap(k + c, n3)));
    return std::log(std::max(v, 1.0f));
  };
  const int pairs[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  float gx = 0, gy = 0, gz = 0;
  for (const auto& p : pairs) {
    gx += f(1, p[0], p[1]) - f(-1, p[0], p[1]);
    gy += f(p[0], 1, p[1]) - f(p[0], -1, p[1]);
    gz += f(p[0], p[1], 1) - f(p[0], p[1], -1);
  }
  gx /= 10.0f;
  gy /= 10.0f;
  gz /= 10.0f;
  const float hxy = (f(1, 1, 0) - f(1, -1, 0) - f(-1, 1, 0) + f(-1, -1, 0)) / 4.0f;
  const float hxz = (f(1, 0, 1) - f(1, 0, -1) - f(-1, 0, 1) + f(-1, 0, -1)) / 4.0f;
  const float hyz = (f(0, 1, 1) - f(0, 1, -1) - f(0, -1, 1) + f(0, -1, -1)) / 4.0f;
  const float f0 = f(0, 0, 0);
  // Second derivative along the axis of the offsets (a, b, c) = e1; the others follow by
  // exchanging the axes.
  auto h_axis = [&](auto g) {
    const float along = g(-1, 0, 0) + g(1, 0, 0);
    const float side = g(0, 1, 0) + g(0, -1, 0) + g(0, 0, 1) + g(0, 0, -1);
    const float edge = g(1, 1, 0) + g(1, -1, 0) + g(-1, 1, 0) + g(-1, -1, 0) + g(1, 0, 1) + g(1, 0, -1) +
                       g(-1, 0, 1) + g(-1, 0, -1);
    const float cross = g(0, 1, 1) + g(0, 1, -1) + g(0, -1, 1) + g(0, -1, -1);
    return (along - 10.0f * f0 - 6.0f * side + 5.0f * edge - 2.0f * cross) / 21.0f;
  };
  const float hxx = h_axis([&](int a, int b, int c) { return f(a, b, c); });
  const float hyy = h_axis([&](int a, int b, int c) { return f(b, a, c); });
  const float hzz = h_axis([&](int a, int b, int c) { return f(b, c, a); });
  // d = -H^-1 g by cofactors.
  const float c11 = hyy * hzz - hyz * hyz, c12 = hxz * hyz - hxy * hzz, c13 = hxy * hyz - hxz * hyy;
  const float c22 = hxx * hzz - hxz * hxz, c23 = hxy * hxz - hxx * hyz, c33 = hxx * hyy - hxy * hxy;
  const float det = hxx * c11 + hxy * c12 + hxz * c13;
  float dx = -(c11 * gx + c12 * gy + c13 * gz) / det;
  float dy = -(c12 * gx + c22 * gy + c23 * gz) / det;
  float dz = -(c13 * gx + c23 * gy + c33 * gz) / det;
  if (!(std::fabs(dx) <= 1.0f && std::fabs(dy) <= 1.0f && std::fabs(dz) <= 1.0f)) dx = dy = dz = 0.0f;
  Vec3f x = {Frac10(static_cast<float>(i - 1) / n1 + dx / n1), Frac10(static_cast<float>(j - 1) / n2 + dy / n2),
             Frac10(static_cast<float>(k - 1) / n3 + dz / n3)};
  for (float& c : x)
    if (std::fabs(c) < 0.001f || std::fabs(c - 1.0f) < 0.001f) c = 0.0f;
  return x;
}

}  // namespace

Vec3f Refine_Peak_Position(const Array3<int>& map, int i, int j, int k) { return Refine_Position(map, i, j, k); }

namespace {

bool In_Asu(const Vec3f& p, const Space_Group_Type& spg) {
  for (int a = 0; a < 3; ++a)
    if (!(p[a] >= spg.Asym_Unit[a][0] && p[a] <= spg.Asym_Unit[a][1] + 1.0e-5f)) return false;
  return true;
}

Vec3f Image(const Sym_Oper_Type& op, const Vec3f& x) {
  Vec3f y = Apply_Symop(op, x);
  for (float& c : y) c = Frac10(c);
  return y;
}

}  // namespace

void Add_Unique_Peak(const std::array<float, 4>& peak, const Space_Group_Type& spg, const Cell_Type& cell,
                     int& count, Matrix<float>& peaks) {
  const int m = spg.Multiplicity;
  const Vec3f x = {peak[0], peak[1], peak[2]};
  Vec3f img = x;
  for (float& c : img) c = Frac10(c);
  for (int s = 0; s < m; ++s) {
    img = Image(spg.Operators[s], x);
    if (In_Asu(img, spg)) break;
  }
  if (count >= static_cast<int>(peaks.cols())) return;   // no free column
  for (int p = 0; p < count; ++p) {
    const Vec3f q = {peaks(0, p), peaks(1, p), peaks(2, p)};
    for (int s = 0; s < m; ++s) {
      const Vec3f y = Image(spg.Operators[s], q);
      // The nearest lattice translation of the difference: peaks at 0.001 and 0.999 are
      // neighbours across the cell face.
      Vec3f d;
      for (int a = 0; a < 3; ++a) {
        d[a] = img[a] - y[a];
        d[a] -= std::round(d[a]);
      }
      if (Calc_Distance_Frac_sp(Vec3f{0.0f, 0.0f, 0.0f}, d, cell) <= 0.25f) return;
    }
  }
  for (int a = 0; a < 3; ++a) peaks(a, count) = img[a];
  peaks(3, count) = peak[3];
  ++count;
}

void Search_Rho_Peaks(const Array3<float>& rho, const Space_Group_Type& spg, const Cell_Type& cell, int& npeaks,
                      Matrix<float>& peaks, std::optional<bool> absolute, const Peak_Refiner* refine) {
  Reset_Maps_Error();
  for (std::size_t r = 0; r < peaks.rows(); ++r)
    for (std::size_t c = 0; c < peaks.cols(); ++c) peaks(r, c) = 0.0f;
  const int wanted = std::min<int>(npeaks, static_cast<int>(peaks.cols()));
  int count = 0;
  const int n1 = rho.nx(), n2 = rho.ny(), n3 = rho.nz();
  if (rho.size() == 0 || wanted < 1 || peaks.rows() < 4) {
    npeaks = 0;
    return;
  }
  const std::vector<float>& v = rho.values();
  float big = 0.0f;
  for (float a : v) big = std::max(big, std::fabs(a));
  if (!(big > 0.0f) || !std::isfinite(big)) {
    npeaks = 0;
    return;
  }
  const float s = 1000.0f / big;
  const bool abs_mode = absolute.value_or(false);
  // The map scaled so that its largest magnitude is 1000. The values are not rounded:
  // rounding made plateaus of points of different height, and a point of such a plateau
  // that is lower than its neighbour passed for a maximum.
  Array3<float> map(n1, n2, n3);
  std::vector<float>& mv = map.values();
  for (std::size_t q = 0; q < v.size(); ++q) mv[q] = std::isfinite(v[q]) ? v[q] * s : 0.0f;
  auto first = [](int n, float lo) { return lo >= 0.0f ? Nint(n * lo) + 1 : Nint(n * lo); };
  auto last = [](int n, float hi) { return std::min(Nint(n * hi) + 1, n); };
  // The box of the asymmetric unit, one point wider on each side where it does not span
  // the axis: an extremum between grid points on a symmetry element has equivalent grid
  // points of one value, which the rounding of the map parts, and the highest of them may
  // lie just outside the box (the one inside is then no maximum).
  const auto widen = [](int& lo, int& hi, int n) {
    if (hi - lo + 1 >= n) return;
    lo -= 1;
    hi = std::min(hi + 1, lo + n - 1);
  };
  int i0 = first(n1, spg.Asym_Unit[0][0]), i1 = last(n1, spg.Asym_Unit[0][1]);
  int j0 = first(n2, spg.Asym_Unit[1][0]), j1 = last(n2, spg.Asym_Unit[1][1]);
  int k0 = first(n3, spg.Asym_Unit[2][0]), k1 = last(n3, spg.Asym_Unit[2][1]);
  widen(i0, i1, n1);
  widen(j0, j1, n2);
  widen(k0, k1, n3);
  // A maximum is higher than every one of its 26 neighbours, strictly against those that
  // come before it in the scan order k, j, i and at least as high as those after it, so a
  // plateau of equal values gives one maximum. With absolute a negative point is a peak
  // when it is a minimum in the same way: its magnitude is a local maximum of |rho| within
  // the hole, and no positive flank of a nearby maximum hides it. The test does not depend
  // on the threshold: the peaks of the box are found once, in scan order, and each pass
  // takes those above its threshold in that order.
  struct Candidate {
    int i, j, k;
    float v, sign;
  };
  std::vector<Candidate> maxima;
  for (int k = k0; k <= k1; ++k) {
    const int kk[3] = {Wrap(k - 1, n3), Wrap(k, n3), Wrap(k + 1, n3)};
    for (int j = j0; j <= j1; ++j) {
      const int jj[3] = {Wrap(j - 1, n2), Wrap(j, n2), Wrap(j + 1, n2)};
      for (int i = i0; i <= i1; ++i) {
        const int ii[3] = {Wrap(i - 1, n1), Wrap(i, n1), Wrap(i + 1, n1)};
        const float sign = abs_mode && map(ii[1], jj[1], kk[1]) < 0.0f ? -1.0f : 1.0f;
        const float vv = sign * map(ii[1], jj[1], kk[1]);
        if (!(vv > 0.0f)) continue;   // no pass takes a value of 0 or less
        bool is_max = true;
        for (int c = 0; c < 3 && is_max; ++c)
          for (int b = 0; b < 3 && is_max; ++b)
            for (int a = 0; a < 3 && is_max; ++a) {
              if (a == 1 && b == 1 && c == 1) continue;
              const float nv = sign * map(ii[a], jj[b], kk[c]);
              const bool before = c < 1 || (c == 1 && (b < 1 || (b == 1 && a < 1)));
              is_max = before ? vv > nv : vv >= nv;
            }
        if (is_max) maxima.push_back({ii[1] + 1, jj[1] + 1, kk[1] + 1, vv, sign});
      }
    }
  }
  for (int L = 1000; L >= 0 && count < wanted; L -= 10) {
    for (const Candidate& c : maxima) {
      if (count >= wanted) break;
      if (!(c.v > static_cast<float>(L))) continue;
      Vec3f pos = Refine_Position(map, c.i, c.j, c.k, c.sign);
      float height = rho(c.i - 1, c.j - 1, c.k - 1);
      if (refine && *refine && !(*refine)(pos, height)) continue;
      Add_Unique_Peak({pos[0], pos[1], pos[2], height}, spg, cell, count, peaks);
    }
  }
  npeaks = count;
}

}  // namespace gemlat
