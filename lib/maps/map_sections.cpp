// Contour segments (the CONREC scheme) and map resampling.
#include "lib/maps/map_sections.h"

#include <algorithm>
#include <cmath>

#include "lib/maps/density_maps.h"

namespace gemlat {

// Draws contour lines on a two-dimensional grid and resamples a periodic map into boxes and plane
// sections. For contours, each grid cell is split into four triangles around its centre, and the
// signs of the vertex values relative to a level select a case that says where the segment enters
// and leaves. For resampling, each coordinate is brought into the cell, Cell_Of turns it into a
// grid interval and a fraction, and the surrounding grid values are interpolated linearly, with
// the last interval closing on the first grid point.
float Calc_Zero_Crossing(int p1, int p2, const std::array<float, 5>& h, const std::array<float, 5>& c) {
  // Root of the straight line through two points: h of -1 and 3 at coordinates 0 and 4 give 1. The
  // two h must differ; the cases of kCase that call this have strictly opposite signs at the two
  // points.
  return (h[p2] * c[p1] - h[p1] * c[p2]) / (h[p2] - h[p1]);
}

namespace {

// Case by the signs at m1 (column), m2 and m3 (rows: m3 then m2), each -1, 0, +1.
constexpr int kCase[3][3][3] = {
    {{0, 0, 9}, {0, 1, 5}, {7, 4, 8}},
    {{0, 3, 6}, {2, 3, 2}, {6, 3, 0}},
    {{8, 4, 7}, {5, 1, 0}, {9, 0, 0}},
};

// Zero is tested exactly, because a vertex lying on the level is used as a segment end itself,
// with no interpolation.
int Sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

}  // namespace

void Calc_Contour_Segments(const Matrix<float>& d, int ilb, int iub, int jlb, int jub, std::span<const float> x,
                           std::span<const float> y, std::span<const float> z, int nc, int& npoints,
                           Matrix<float>& segments) {
  nc = std::min<int>(nc, static_cast<int>(z.size()));
  // Nothing is reset here: npoints keeps its value on an early return, and the caller sets it to 0
  // before the first of a series of calls.
  if (nc < 1 || iub <= ilb || jub <= jlb) return;
  const int ni = iub - ilb + 1, nj = jub - jlb + 1;
  if (static_cast<int>(d.rows()) < ni || static_cast<int>(d.cols()) < nj || static_cast<int>(x.size()) < ni ||
      static_cast<int>(y.size()) < nj)
    return;
  const int cap = segments.rows() >= 3 ? std::min<int>(Max_Contour_Points, static_cast<int>(segments.cols())) : 0;
  const int di[5] = {0, 0, 1, 1, 0}, dj[5] = {0, 0, 0, 1, 1};
  for (int j = jub - 1; j >= jlb; --j) {
    for (int i = ilb; i <= iub - 1; ++i) {
      const int a = i - ilb, b = j - jlb;
      const float v1 = d(a, b), v2 = d(a + 1, b), v3 = d(a + 1, b + 1), v4 = d(a, b + 1);
      const float dmin = std::min({v1, v2, v3, v4}), dmax = std::max({v1, v2, v3, v4});
      // Skips cells outside the whole range of levels. It looks only at the first and last level,
      // so z must be in ascending order.
      if (!(dmax >= z[0] && dmin <= z[nc - 1])) continue;
      for (int k = 1; k <= nc; ++k) {
        const float lev = z[k - 1];
        // Both ends count, so a cell that only touches the level is examined. A flat cell exactly
        // on the level yields its four sides, and a side lying on the level is stored once by each
        // cell that shares it.
        if (!(dmin <= lev && lev <= dmax)) continue;
        std::array<float, 5> h{}, xh{}, yh{};
        const float vals[5] = {0, v1, v2, v3, v4};
        for (int m = 1; m <= 4; ++m) {
          h[m] = vals[m] - lev;
          xh[m] = x[a + di[m]];
          yh[m] = y[b + dj[m]];
        }
        // Point 0 is the cell centre, with the mean of the corners as its value. Corners 1 to 4
        // follow the cell's outline, so consecutive ones share a side.
        h[0] = 0.25f * (h[1] + h[2] + h[3] + h[4]);
        xh[0] = 0.5f * (x[a] + x[a + 1]);
        yh[0] = 0.5f * (y[b] + y[b + 1]);
        int sh[5];
        for (int m = 0; m < 5; ++m) sh[m] = Sign(h[m]);
        for (int m = 1; m <= 4; ++m) {
          const int m1 = m, m2 = 0, m3 = m == 4 ? 1 : m + 1;
          // Corner values 1, 3, 3, 1 at level 2 give h = -1, 1, 1, -1 and centre 0. Triangles 1
          // and 3 take case 5, each joining the centre to the middle of a side, and triangles 2
          // and 4 take case 0, so the contour is a straight line in two pieces.
          const int cs = kCase[sh[m3] + 1][sh[m2] + 1][sh[m1] + 1];
          if (cs == 0) continue;
          auto px = [&](int p) { return xh[p]; };
          auto py = [&](int p) { return yh[p]; };
          auto cx = [&](int p, int q) { return Calc_Zero_Crossing(p, q, h, xh); };
          auto cy = [&](int p, int q) { return Calc_Zero_Crossing(p, q, h, yh); };
          float x1, y1, x2, y2;
          switch (cs) {
            case 1: x1 = px(m1); y1 = py(m1); x2 = px(m2); y2 = py(m2); break;
            case 2: x1 = px(m2); y1 = py(m2); x2 = px(m3); y2 = py(m3); break;
            case 3: x1 = px(m3); y1 = py(m3); x2 = px(m1); y2 = py(m1); break;
            case 4: x1 = px(m1); y1 = py(m1); x2 = cx(m2, m3); y2 = cy(m2, m3); break;
            case 5: x1 = px(m2); y1 = py(m2); x2 = cx(m3, m1); y2 = cy(m3, m1); break;
            case 6: x1 = px(m3); y1 = py(m3); x2 = cx(m1, m2); y2 = cy(m1, m2); break;
            case 7: x1 = cx(m1, m2); y1 = cy(m1, m2); x2 = cx(m2, m3); y2 = cy(m2, m3); break;
            case 8: x1 = cx(m2, m3); y1 = cy(m2, m3); x2 = cx(m3, m1); y2 = cy(m3, m1); break;
            default: x1 = cx(m3, m1); y1 = cy(m3, m1); x2 = cx(m1, m2); y2 = cy(m1, m2); break;
          }
          // A segment needs two free columns; testing for both keeps the pairs intact.
          if (npoints > cap - 2) continue;   // the array is full: the segment is dropped
          segments(0, npoints) = x1;
          segments(1, npoints) = y1;
          segments(2, npoints) = static_cast<float>(k);
          segments(0, npoints + 1) = x2;
          segments(1, npoints + 1) = y2;
          segments(2, npoints + 1) = static_cast<float>(k);
          npoints += 2;
        }
      }
    }
  }
}

namespace {

float Into_Cell(float v) {
  // Values next to 0 or 1 are snapped first, and 1 stays 1 instead of becoming 0. After that only
  // one period is added or removed, so -0.25 becomes 0.75, but the input must lie between -1 and 2
  // to end up in the cell.
  if (std::fabs(v) <= 1.0e-5f) return 0.0f;
  if (std::fabs(v - 1.0f) <= 1.0e-5f) return 1.0f;
  if (v < 0.0f) v += 1.0f;
  if (v > 1.0f) v -= 1.0f;
  return v;
}

// The cell (1-based) and fraction of a coordinate in 0..1 on n steps.
void Cell_Of(float v, int n, float tol, bool zero_small, int& l, float& t) {
  // The last interval is the fallback when no interval matches.
  l = n;
  for (int c = 1; c <= n; ++c) {
    const float lo = static_cast<float>(c - 1) / n, hi = static_cast<float>(c) / n;
    // Intervals are open below, so the tolerance on the lower end is what places v = 0 in interval
    // 1. A value on an inner grid line may fall on either side of it; fraction 1 of one interval
    // and fraction 0 of the next give the same interpolated value.
    if (std::fabs(lo - v) <= tol || (lo < v && v <= hi)) {
      l = c;
      break;
    }
  }
  // With 10 steps, v = 0.37 lies in interval 4 and gives a fraction of 0.7.
  t = (v - static_cast<float>(l - 1) / n) * n;
  if (zero_small && std::fabs(t) <= 1.0e-5f) t = 0.0f;
}

}  // namespace

void Extract_Rho_Box(const Array3<float>& rho, const std::array<int, 3>& ngrid, const std::array<float, 6>& lim,
                     Array3<float>& box) {
  const int n1 = ngrid[0], n2 = ngrid[1], n3 = ngrid[2];
  if (n1 < 1 || n2 < 1 || n3 < 1 || rho.nx() < n1 || rho.ny() < n2 || rho.nz() < n3) return;
  // The box is replaced before the map is read, so it must not be the same object as rho. Its size
  // follows the grid, not the limits: narrower limits give a finer spacing.
  box = Array3<float>(n1 + 1, n2 + 1, n3 + 1);
  const bool unit = std::fabs(lim[0]) <= 1.0e-5f && std::fabs(lim[1] - 1.0f) <= 1.0e-5f &&
                    std::fabs(lim[2]) <= 1.0e-5f && std::fabs(lim[3] - 1.0f) <= 1.0e-5f &&
                    std::fabs(lim[4]) <= 1.0e-5f && std::fabs(lim[5] - 1.0f) <= 1.0e-5f;
  // The whole cell is copied without interpolation, and the modulo repeats the first plane as the
  // closing one.
  if (unit) {
    for (int i = 0; i <= n1; ++i)
      for (int j = 0; j <= n2; ++j)
        for (int k = 0; k <= n3; ++k) box(i, j, k) = rho(i % n1, j % n2, k % n3);
    return;
  }
  // The steps go upward from the first limit of each pair, so the lower limit comes first.
  const float sx = std::fabs(lim[1] - lim[0]) / n1, sy = std::fabs(lim[3] - lim[2]) / n2,
              sz = std::fabs(lim[5] - lim[4]) / n3;
  for (int i = 0; i <= n1; ++i) {
    int l;
    float tx;
    Cell_Of(Into_Cell(lim[0] + i * sx), n1, 1.0e-5f, true, l, tx);
    // The far neighbour wraps: interval 10 of 10 lies between offsets 9 and 0.
    const int l0 = l - 1, l1 = l % n1;
    for (int j = 0; j <= n2; ++j) {
      int m;
      float ty;
      Cell_Of(Into_Cell(lim[2] + j * sy), n2, 1.0e-5f, true, m, ty);
      const int m0 = m - 1, m1 = m % n2;
      for (int k = 0; k <= n3; ++k) {
        int q;
        float tz;
        Cell_Of(Into_Cell(lim[4] + k * sz), n3, 1.0e-5f, true, q, tz);
        const int q0 = q - 1, q1 = q % n3;
        box(i, j, k) = Calc_Trilinear_Interpolation(tx, ty, tz, rho(l0, m0, q0), rho(l0, m0, q1), rho(l0, m1, q0),
                                                    rho(l0, m1, q1), rho(l1, m0, q0), rho(l1, m0, q1), rho(l1, m1, q0),
                                                    rho(l1, m1, q1));
      }
    }
  }
}

void Calc_Rho_Section(const Array3<float>& rho, const std::array<int, 3>& ngrid, int axis, int layer,
                      const std::array<float, 4>& lim, const std::array<int, 2>& npts, Matrix<float>& section) {
  const int nu = npts[0], nv = npts[1];
  if (nu < 1 || nv < 1) return;
  // Sized and zeroed before the remaining checks, so a bad axis, a single point along a side or a
  // grid larger than the map leaves a section of zeros.
  section.resize(nu, nv, 0.0f);
  if (axis < 1 || axis > 3 || nu < 2 || nv < 2) return;
  // The three axes follow in cyclic order: axis 2 puts u along y, v along z and the layer along x.
  const int au = axis - 1, av = axis % 3, al = (axis + 1) % 3;
  const int nug = ngrid[au], nvg = ngrid[av], nlg = ngrid[al];
  if (nug < 1 || nvg < 1 || nlg < 1 || rho.nx() < ngrid[0] || rho.ny() < ngrid[1] || rho.nz() < ngrid[2]) return;
  // Layers 1 to nlg are kept. Layer nlg + 1, the far face of the cell, leaves remainder 0 and
  // becomes layer 1, as do zero and negative numbers.
  int lay = layer % (nlg + 1);
  if (lay <= 0) lay = 1;
  if (lay > nlg) lay = 1;
  auto at = [&](int cu, int cv) {   // 1-based indices along u and v in the layer
    int idx[3];
    idx[au] = cu - 1;
    idx[av] = cv - 1;
    idx[al] = lay - 1;
    return rho(idx[0], idx[1], idx[2]);
  };
  for (int a = 1; a <= nu; ++a) {
    float u = lim[0] + (a - 1) * (lim[2] - lim[0]) / (nu - 1) + 10.0f;
    // Leaves a fraction of at least 0 and below 1, so a limit of 1 reads the grid at 0, which is
    // the same point of the periodic map.
    u -= std::floor(u);
    int c;
    float tu;
    Cell_Of(u, nug, 1.0e-4f, false, c, tu);
    const int c1 = c == nug ? 1 : c + 1;
    for (int b = 1; b <= nv; ++b) {
      float v = lim[1] + (b - 1) * (lim[3] - lim[1]) / (nv - 1) + 10.0f;
      v -= std::floor(v);
      int dd;
      float tv;
      Cell_Of(v, nvg, 1.0e-4f, false, dd, tv);
      const int d1 = dd == nvg ? 1 : dd + 1;
      const float q00 = at(c, dd), q10 = at(c1, dd), q01 = at(c, d1), q11 = at(c1, d1);
      // The bilinear form of Calc_Bilinear_Interpolation, with tu along u and tv along v;
      // fractions of 0.5 give the mean of the four values.
      section(a - 1, b - 1) = q00 + tu * (q10 - q00) + tv * (q01 - q00) + tu * tv * (q00 - q01 - q10 + q11);
    }
  }
}

}  // namespace gemlat
