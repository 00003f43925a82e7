// Isosurface mesh of a density map by cube configurations.
#include "lib/maps/isosurface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/maps/density_maps.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

// Turns a density map into isosurface points, one cube of grid points at a time. The eight corner
// values, compared with the level, give an 8-bit index; the index picks a table entry, and the
// entry names the cube edges whose midpoints go into the point list. The mesh uses indices 128 to
// 255 for triangles and 0 to 127 for polygons, folding an index into its half by complement.
// Isosurface_Table is shared, writable state that each mesh call refills from the constant table,
// and a full point list is reported through Err_Maps.
std::array<std::array<int, 14>, 256> Isosurface_Table{};

namespace {

constexpr int kTable[256][14] = {
#include "lib/maps/isosurface_table.inc"
};

// Each row has exactly one 0.5, on the axis its edge runs along. Get_Cube_Edge_Crossing finds the
// component to replace by that value, so the fixed coordinates must stay 0 or 1.
constexpr float kMid[12][3] = {{0.5f, 0, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}, {0, 0.5f, 0}, {0.5f, 0, 1}, {1, 0.5f, 1},
                               {0.5f, 1, 1}, {0, 0.5f, 1}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f}};
// The corner at coordinate 0 and the corner at coordinate 1 along each edge (1-based).
constexpr int kEnds[12][2] = {{1, 2}, {2, 3}, {4, 3}, {1, 4}, {5, 6}, {6, 7}, {8, 7}, {5, 8}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};
// Points per group, indexed by the type of a table entry. An entry has room for 12 edge numbers,
// so groups times points must not exceed 12.
constexpr int kPoints[7] = {0, 3, 4, 7, 10, 4, 7};

inline int Wrap(int i, int n) {
  int r = (i - 1) % n;
  if (r < 0) r += n;
  return r;
}

inline int Nint(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

int Get_Cube_Index(const std::array<int, 8>& flags, bool triangles) {
  int idx = 0;
  for (int n = 0; n < 8; ++n)
    if (flags[n] == 1) idx += 1 << n;
  // The complement swaps the corners above and below the level but cuts the same edges. With only
  // corner 1 set the index is 1, which stays 1 for polygons and becomes 254 for triangles.
  if (triangles && idx <= 127) idx = 255 - idx;
  if (!triangles && idx >= 128) idx = 255 - idx;
  return idx;
}

std::array<int, 8> Get_Cube_Corners(int index) {
  std::array<int, 8> c{};
  for (int n = 0; n < 8; ++n) c[n] = (index >> n) & 1;
  return c;
}

Vec3f Get_Cube_Edge_Midpoint(int edge) {
  if (edge < 1 || edge > 12) return {0, 0, 0};
  return {kMid[edge - 1][0], kMid[edge - 1][1], kMid[edge - 1][2]};
}

Vec3f Get_Cube_Edge_Crossing(int edge, float level, float c1, float c2, float c3, float c4, float c5, float c6,
                             float c7, float c8) {
  if (edge < 1 || edge > 12) return {0, 0, 0};
  const float c[8] = {c1, c2, c3, c4, c5, c6, c7, c8};
  const float a = c[kEnds[edge - 1][0] - 1], b = c[kEnds[edge - 1][1] - 1];
  // The fraction runs from the corner at coordinate 0 to the one at 1: values 2 and 6 at level 3
  // give 0.25, so edge 2 yields (1, 0.25, 0). Nearly equal ends fall back to the middle instead of
  // dividing by almost zero. The fraction is not clamped, so a level outside the two values gives
  // a point off the edge.
  const float t = std::fabs(b - a) <= 1.0e-5f ? 0.5f : (level - a) / (b - a);
  Vec3f p = Get_Cube_Edge_Midpoint(edge);
  for (float& v : p)
    if (v == 0.5f) v = t;
  return p;
}

void Init_Isosurface_Table() {
  for (int e = 0; e < 256; ++e)
    for (int k = 0; k < 14; ++k) Isosurface_Table[e][k] = kTable[e][k];
}

void Calc_Isosurface_Mesh(const Array3<float>& rho, const std::array<int, 3>& ngrid, int nlevels,
                          std::span<const float> levels, std::string_view mode, std::span<int> npoints,
                          Matrix<float>& points, const std::array<float, 6>* limits, const std::array<int, 3>* steps) {
  Init_Isosurface_Table();
  const int n1 = ngrid[0], n2 = ngrid[1], n3 = ngrid[2];
  // Cleared before the checks, so a call that returns early still reports zero points for each
  // level.
  for (int& c : npoints) c = 0;
  if (nlevels < 1 || n1 < 1 || n2 < 1 || n3 < 1 || rho.nx() < n1 || rho.ny() < n2 || rho.nz() < n3) return;
  nlevels = std::min<int>(nlevels, static_cast<int>(std::min(levels.size(), npoints.size())));
  const float d1 = 1.0f / n1, d2 = 1.0f / n2, d3 = 1.0f / n3;
  float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
  if (limits)
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min((*limits)[2 * a], (*limits)[2 * a + 1]);
      hi[a] = std::max((*limits)[2 * a], (*limits)[2 * a + 1]);
    }
  // Indices count from 1 and the range is padded: with 10 steps and limits 0 to 1, i runs from -1
  // to 11, so cubes start at -0.2 and the last one ends at 1.1.
  const int i0 = Nint(lo[0] / d1) - 1, i1 = Nint(hi[0] / d1) + 1;
  const int j0 = Nint(lo[1] / d2) - 1, j1 = Nint(hi[1] / d2) + 1;
  const int k0 = Nint(lo[2] / d3) - 1, k1 = Nint(hi[2] / d3) + 1;
  const int sx = steps ? std::max(1, (*steps)[0]) : 1, sy = steps ? std::max(1, (*steps)[1]) : 1,
            sz = steps ? std::max(1, (*steps)[2]) : 1;
  // Number of cube starts from i0 through i1 in strides of sx: -1 to 11 with stride 3 gives 5
  // cubes, at -1, 2, 5, 8 and 11.
  const int nx = (i1 - i0 + sx) / sx, ny = (j1 - j0 + sy) / sy, nz = (k1 - k0 + sz) / sz;
  const float ex = sx * d1, ey = sy * d2, ez = sz * d3;
  const bool tri = mode.size() >= 2 && ((mode[0] == 'T' && mode[1] == 'R') || (mode[0] == 't' && mode[1] == 'r'));
  // A matrix with fewer than 4 rows gets capacity 0, so the first group raises the error and
  // nothing is written out of range.
  const int cap = static_cast<int>(std::min<std::size_t>(points.rows() >= 4 ? points.cols() : 0, Max_Points));
  // Runs on across levels, so the points of a level start after the sum of the earlier npoints.
  int ntr = 0;
  for (int l = 0; l < nlevels; ++l) {
    const float level = levels[l];
    for (int ix = 0; ix < nx; ++ix) {
      const int i = i0 + ix * sx;
      const int ia = Wrap(i, n1), ib = Wrap(i + sx, n1);
      for (int jy = 0; jy < ny; ++jy) {
        const int j = j0 + jy * sy;
        const int ja = Wrap(j, n2), jb = Wrap(j + sy, n2);
        for (int kz = 0; kz < nz; ++kz) {
          const int k = k0 + kz * sz;
          const int ka = Wrap(k, n3), kb = Wrap(k + sz, n3);
          // The corner order must match kEnds and the table: around the lower face, then the same
          // way around the upper one.
          const float c[8] = {rho(ia, ja, ka), rho(ib, ja, ka), rho(ib, jb, ka), rho(ia, jb, ka),
                              rho(ia, ja, kb), rho(ib, ja, kb), rho(ib, jb, kb), rho(ia, jb, kb)};
          int idx = 0;
          for (int q = 0; q < 8; ++q)
            if (c[q] >= level) idx |= 1 << q;
          if (tri && idx <= 127) idx = 255 - idx;
          if (!tri && idx >= 128) idx = 255 - idx;
          const auto& ent = Isosurface_Table[idx];
          const int groups = ent[0], type = ent[1], m = kPoints[type];
          for (int g = 0; g < groups; ++g) {
            // Tested for a whole group, so no polygon is stored in part. Err_Maps is not cleared
            // in this function; call Reset_Maps_Error first to tell a new overflow from an old
            // error.
            if (ntr + m > cap) {
              Err_Maps = true;
              Err_Maps_Mess = ftext::Fixed("The number of points (ntr+" + std::to_string(m) +
                                               ") is higher than Max_Points: 500000!", 150);
              break;   // the rest of this cube is dropped; later cubes go on
            }
            for (int q = 0; q < m; ++q) {
              const int edge = ent[2 + g * m + q];
              const float* mp = kMid[edge - 1];
              // Uses the unwrapped i, so a surface crossing a cell face stays in one piece: i = 0
              // on a 10-step axis gives -0.05 for edge 1, although its values were read from the
              // wrapped points.
              points(0, ntr) = (i - 1) * d1 + mp[0] * ex;
              points(1, ntr) = (j - 1) * d2 + mp[1] * ey;
              points(2, ntr) = (k - 1) * d3 + mp[2] * ez;
              points(3, ntr) = static_cast<float>(type);
              ++ntr;
              ++npoints[l];
            }
          }
        }
      }
    }
  }
}

}  // namespace gemlat
