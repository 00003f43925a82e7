/*
 * Converts positions between fractional, Cartesian and plane coordinates, and samples a periodic
 * density grid over a 50 x 50 plane. Resample_Plane_Section takes each plane point through
 * Plane_To_Cart and Cart_To_Frac, wraps the result into one cell and blends the eight grid nodes
 * around it. Nothing is kept between calls: cell, grid and plane all come in as arguments.
 */
#include "tools/ondara/section_sampling.h"

#include <algorithm>
#include <cmath>

namespace ondara {

namespace {

constexpr float kTol = 1.0e-4f;
constexpr float kRad = 0.017453292f;

// Magnitudes up to 1e-4 become exactly 0, so rounding residue does not survive a transform.
float Snap(float v) { return std::fabs(v) <= kTol ? 0.0f : v; }
V3 Snap(V3 v) {
  for (float& c : v) c = Snap(c);
  return v;
}
V3 Mul(const gemlat::Mat3f& m, const V3& x) {
  return Snap(V3{m[0][0] * x[0] + m[0][1] * x[1] + m[0][2] * x[2], m[1][0] * x[0] + m[1][1] * x[1] + m[1][2] * x[2],
                 m[2][0] * x[0] + m[2][1] * x[1] + m[2][2] * x[2]});
}
// Into [0, 1) by whole cells (any distance from the cell).
float Wrap(float u) {
  float w = u - std::floor(u);
  // For a tiny negative u such as -1e-9 the subtraction rounds to 1.0 in float; that is the same
  // point as 0.
  if (w >= 1.0f) w = 0.0f;
  return w;
}
// The interval of a wrapped coordinate along n nodes, its upper node and the weight.
void Interval(float f, int n, int& lo, int& hi, float& t) {
  int k = static_cast<int>(std::floor(f * static_cast<float>(n)));
  if (k >= n) k = n - 1;
  if (k < 0) k = 0;
  t = f * static_cast<float>(n) - static_cast<float>(k);
  if (std::fabs(t) <= kTol) t = 0.0f;
  lo = k;
  // The neighbour above the last node is the first one: f = 0.95 with n = 8 gives 7.6, so lo = 7,
  // t = 0.6 and hi = 0.
  hi = (k + 1) % n;
}

}  // namespace

V3 Frac_To_Cart(const gemlat::Cell_Type& cell, const V3& x) { return Mul(cell.Cr_Orth_cel, x); }
V3 Cart_To_Frac(const gemlat::Cell_Type& cell, const V3& c) { return Mul(cell.Orth_Cr_cel, c); }

V3 Rotate_About_X(const V3& v, float a) {
  const float c = std::cos(a * kRad), s = std::sin(a * kRad);
  return Snap(V3{v[0], c * v[1] + s * v[2], -s * v[1] + c * v[2]});
}
V3 Rotate_About_Y(const V3& v, float a) {
  const float c = std::cos(a * kRad), s = std::sin(a * kRad);
  return Snap(V3{c * v[0] - s * v[2], v[1], s * v[0] + c * v[2]});
}
V3 Rotate_About_Z(const V3& v, float a) {
  const float c = std::cos(a * kRad), s = std::sin(a * kRad);
  return Snap(V3{c * v[0] + s * v[1], -s * v[0] + c * v[1], v[2]});
}

V3 Cart_To_Plane(const Plane_State& p, const V3& c) { return Rotate_About_Y(Rotate_About_Z(c, p.Phi), p.Theta); }
// Undoes Cart_To_Plane with negated angles in the opposite order, Theta before Phi.
V3 Plane_To_Cart(const Plane_State& p, const V3& v) { return Rotate_About_Z(Rotate_About_Y(v, -p.Theta), -p.Phi); }

gemlat::Array3<float> Resample_Plane_Section(const gemlat::Cell_Type& cell, const gemlat::Array3<float>& rho,
                                             const Plane_State& plane) {
  gemlat::Array3<float> section(50, 50, 1, 0.0f);
  const int n[3] = {rho.nx(), rho.ny(), rho.nz()};
  // Interval takes a remainder by n, so an empty grid has to leave here, with a section of zeros.
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) return section;
  float lo = plane.Depth, hi = plane.Depth;
  if (plane.Add_Layers) {
    // The signs of Add_From and Add_To are ignored: both are distances from Depth, below and above
    // it.
    lo = plane.Depth - std::fabs(plane.Add_From);
    hi = plane.Depth + std::fabs(plane.Add_To);
  }
  // A step too small to use becomes 1. With lo == hi the second layer then lies past hi and the
  // loop stops after one, where a step of 0 would sum the same plane eleven times.
  auto step = [](float s) { return s <= kTol ? 1.0f : s; };
  const float dh = step(std::fabs(plane.Box[1] - plane.Box[0]) / 49.0f);
  const float dv = step(std::fabs(plane.Box[3] - plane.Box[2]) / 49.0f);
  const float dd = step(std::fabs(hi - lo) / 10.0f);
  for (int layer = 0; layer <= 10; ++layer) {
    const float t = lo + static_cast<float>(layer) * dd;
    // The tolerance keeps the eleventh layer when rounding puts lo + 10 * dd just past hi.
    if (t > hi + kTol) break;
    for (int i = 0; i < 50; ++i)
      for (int j = 0; j < 50; ++j) {
        const V3 cart = Plane_To_Cart(plane, {plane.Box[0] + static_cast<float>(i) * dh, plane.Box[2] + static_cast<float>(j) * dv, t});
        const V3 f = Cart_To_Frac(cell, cart);
        int l[3], u[3];
        float w[3];
        for (int a = 0; a < 3; ++a) Interval(Wrap(f[static_cast<std::size_t>(a)]), n[a], l[a], u[a], w[a]);
        float v = 0.0f;
        // Bits 0, 1 and 2 of c choose the lower or upper node along x, y and z; the eight weights
        // add up to 1.
        for (int c = 0; c < 8; ++c) {
          const int ix = (c & 1) ? u[0] : l[0], iy = (c & 2) ? u[1] : l[1], iz = (c & 4) ? u[2] : l[2];
          const float wt = ((c & 1) ? w[0] : 1 - w[0]) * ((c & 2) ? w[1] : 1 - w[1]) * ((c & 4) ? w[2] : 1 - w[2]);
          v += wt * rho(ix, iy, iz);
        }
        section(i, j, 0) += v;
      }
    if (!plane.Add_Layers) break;
  }
  return section;
}

int Colour_Ramp_Index(float u, float b, float c) {
  if (!(c != b)) return 95;
  // A straight line through 95 at b and 83 at c: with b = 1 and c = 3, u = 2 gives (83 + 95) / 2 =
  // 89.
  const float r = ((u - b) * 83.0f - (u - c) * 95.0f) / (c - b);
  return static_cast<int>(std::min(95.0f, r));
}

}  // namespace ondara
