// Gridding of scattered points: values at the nodes of a regular grid from the points
// around each node.
#include <algorithm>
#include <cmath>

#include "platform/kit/graphics.h"

namespace kit {

namespace {
struct Gridding_Settings {
  double half_x = 0, half_y = 0;   // half the search box of a node
  double missing = -1.0e5;
};
Gridding_Settings& Settings() {
  static Gridding_Settings s;
  return s;
}
}  // namespace

void IPgGridSettings(double dx, double dy, double missing) {
  Settings().half_x = std::fabs(dx) * 0.5;
  Settings().half_y = std::fabs(dy) * 0.5;
  Settings().missing = missing;
}

void IPgXYZToGrid(std::span<const double> x, std::span<const double> y, std::span<const double> z, int nx, int ny,
                  double x1, double y1, double x2, double y2, std::vector<double>& grid) {
  grid.assign(static_cast<std::size_t>(std::max(nx, 0)) * static_cast<std::size_t>(std::max(ny, 0)),
              Settings().missing);
  if (nx < 1 || ny < 1) return;
  const std::size_t n = std::min({x.size(), y.size(), z.size()});
  const double sx = nx > 1 ? (x2 - x1) / (nx - 1) : 0, sy = ny > 1 ? (y2 - y1) / (ny - 1) : 0;
  // a box no smaller than one grid step, so that every point reaches a node
  const double hx = std::max(Settings().half_x, std::fabs(sx) * 0.5);
  const double hy = std::max(Settings().half_y, std::fabs(sy) * 0.5);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double gx = x1 + i * sx, gy = y1 + j * sy;
      double wsum = 0, zsum = 0;
      bool exact = false;
      for (std::size_t p = 0; p < n; ++p) {
        const double dx = x[p] - gx, dy = y[p] - gy;
        if (std::fabs(dx) > hx || std::fabs(dy) > hy || !std::isfinite(z[p])) continue;
        const double d2 = dx * dx + dy * dy;
        if (d2 == 0) {
          zsum = exact ? zsum : 0;
          wsum = exact ? wsum : 0;
          exact = true;
          zsum += z[p];
          wsum += 1;
          continue;
        }
        if (exact) continue;
        zsum += z[p] / d2;
        wsum += 1 / d2;
      }
      if (wsum > 0) grid[static_cast<std::size_t>(j) * nx + i] = zsum / wsum;
    }
}

}  // namespace kit
