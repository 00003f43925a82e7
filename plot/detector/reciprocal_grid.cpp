// The reciprocal-space grid.
#include "plot/detector/reciprocal_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/instrument/sxtal_settings.h"
#include "platform/fortio/fortio.h"

namespace grafel {

// One grid is shared by the whole program; a rebuild changes it in place, so a reference taken
// earlier sees the new contents.
Reciprocal_Grid& Recip_Grid() {
  static Reciprocal_Grid g;
  return g;
}

namespace {

// Takes pixel and frame numbers counted from 1 and multiplies the vector z of that point by the
// current inverse UB matrix, so the detector geometry and the UB matrix must be set beforehand.
// The pixel call takes y before x.
gemlat::Vec3f Hkl(const gemlat::SXTAL_Numor_Type& n, int x, int y, int f) {
  gemlat::Vec3f z{};
  int ierr = 0;
  gemlat::Calc_Z1_From_Pixel(y, x, f, n, z, &ierr);
  const auto& u = gemlat::Current_UB_Inv;
  return {u[0][0] * z[0] + u[0][1] * z[1] + u[0][2] * z[2], u[1][0] * z[0] + u[1][1] * z[1] + u[1][2] * z[2],
          u[2][0] * z[0] + u[2][1] * z[1] + u[2][2] * z[2]};
}

long Nint(double v) { return static_cast<long>(std::lround(v)); }

}  // namespace

bool Build_Reciprocal_Grid(const gemlat::SXTAL_Numor_Type& n, std::string& message) {
  Reciprocal_Grid& g = Recip_Grid();
  // Clearing first means that the early refusal below leaves an empty grid and not the one of the
  // previous numor.
  g = Reciprocal_Grid{};
  const int NX = gemlat::Detector_Geometry.Num_Pixels_X, NY = gemlat::Detector_Geometry.Num_Pixels_Z;
  const int Nf = n.counts_cols;
  // The frames must hold the detector's pixels: never index past a frame.
  if (NX < 2 || NY < 2 || Nf < 2 || static_cast<long long>(NX) * NY > n.counts_rows) {
    message = "The numor's frames do not hold the detector's pixels (or have fewer than two frames): no reciprocal grid";
    return false;
  }
  g.lo = n.hkl_min;
  g.hi = n.hkl_max;
  // The corner pixels of the first and last frame can only widen the limits taken from the numor.
  const int corners[8][3] = {{1, 1, 1}, {1, NY, 1}, {NX, 1, 1}, {NX, NY, 1}, {1, 1, Nf}, {1, NY, Nf}, {NX, 1, Nf}, {NX, NY, Nf}};
  for (const auto& c : corners) {
    const auto h = Hkl(n, c[0], c[1], c[2]);
    for (int a = 0; a < 3; ++a) {
      g.lo[a] = std::min(g.lo[a], h[a]);
      g.hi[a] = std::max(g.hi[a], h[a]);
    }
  }
  // With the minimum of 2 pixels this gives cx = 1, so the neighbour cx + 1 = 2 is still on the
  // detector; the same holds for the frames.
  const int cx = NX / 2, cy = NY / 2, cf = std::max(Nf / 2, 1);
  const auto h0 = Hkl(n, cx, cy, cf), hx = Hkl(n, cx + 1, cy, cf), hy = Hkl(n, cx, cy + 1, cf), hf = Hkl(n, cx, cy, cf + 1);
  std::array<long, 3> div{};
  for (int a = 0; a < 3; ++a) {
    // The first step is the largest change that one pixel in x, one pixel in y or one frame makes
    // at the centre.
    g.step[a] = std::max({std::fabs(hx[a] - h0[a]), std::fabs(hy[a] - h0[a]), std::fabs(hf[a] - h0[a])});
    g.range[a] = g.hi[a] - g.lo[a];
    // The negated test also catches a NaN step, which a plain "<= 0" would let through.
    if (!(g.step[a] > 0.0f) || !std::isfinite(g.step[a])) {
      g = Reciprocal_Grid{};
      message = "The measurement has no step along one of h, k, l: no reciprocal grid";
      return false;
    }
    div[a] = Nint(g.range[a] / g.step[a]);
  }
  g.report.push_back(fortio::Format_List("       h-min(r.l.u.) : ", g.lo[0], g.lo[1], g.lo[2]));
  g.report.push_back(fortio::Format_List("       h-max(r.l.u.) : ", g.hi[0], g.hi[1], g.hi[2]));
  g.report.push_back(fortio::Format_List("     h-range(r.l.u.) : ", g.range[0], g.range[1], g.range[2]));
  g.report.push_back(fortio::Format_List("   Initial divisions : ", static_cast<int>(div[0]), static_cast<int>(div[1]), static_cast<int>(div[2])));
  g.report.push_back(fortio::Format_List("     h-steps(r.l.u.) : ", g.step[0], g.step[1], g.step[2]));
  // No factor to inverse angstrom is known here: the line is left out.
  const double cells = static_cast<double>(div[0]) * div[1] * div[2];
  // Scales the three steps alike so that the cells come to about the number of measured values:
  // 8000 cells for 1000 values give s = 2, which halves each division and leaves 1000 cells.
  const double s = std::cbrt(cells / (static_cast<double>(Nf) * NY * NX));
  for (int a = 0; a < 3; ++a) {
    if (s > 0) g.step[a] = static_cast<float>(g.step[a] * s);
    div[a] = g.step[a] > 0 ? Nint(g.range[a] / g.step[a]) : 0;
  }
  // The product is taken in double, so it cannot overflow, and the limit is tested before any cell
  // is allocated.
  if (div[0] < 1 || div[1] < 1 || div[2] < 1 || static_cast<double>(div[0]) * div[1] * div[2] > 5.0e7) {
    g = Reciprocal_Grid{};
    message = "The reciprocal grid would be empty: no reciprocal grid";
    return false;
  }
  g.Grid_NH = static_cast<int>(div[0]);
  g.Grid_NK = static_cast<int>(div[1]);
  g.Grid_NL = static_cast<int>(div[2]);
  for (int i = 0; i < g.Grid_NH; ++i) g.H_Values.push_back(g.lo[0] + static_cast<float>(i) * g.step[0]);
  for (int i = 0; i < g.Grid_NK; ++i) g.K_Values.push_back(g.lo[1] + static_cast<float>(i) * g.step[1]);
  for (int i = 0; i < g.Grid_NL; ++i) g.L_Values.push_back(g.lo[2] + static_cast<float>(i) * g.step[2]);
  const std::size_t ncell = static_cast<std::size_t>(g.Grid_NH) * g.Grid_NK * g.Grid_NL;
  g.Grid_HKL.assign(ncell, 0.0f);
  std::vector<int> count(ncell, 0);
  // Takes indices from 1, with h running fastest, in the same order as At().
  auto cell = [&](int i, int j, int m) { return (static_cast<std::size_t>(m - 1) * g.Grid_NK + (j - 1)) * g.Grid_NH + (i - 1); };
  for (int f = 1; f <= Nf; ++f)
    for (int y = 1; y <= NY; ++y)
      for (int x = 1; x <= NX; ++x) {
        const int p = (y - 1) * NX + x;
        const float v = std::trunc(n.cnt(p, f));
        const auto h = Hkl(n, x, y, f);
        // Rounds to the nearest grid value: 2.4 steps above lo gives 2, hence cell 3.
        const long i = Nint((h[0] - g.lo[0]) / g.step[0]) + 1, j = Nint((h[1] - g.lo[1]) / g.step[1]) + 1,
                   m = Nint((h[2] - g.lo[2]) / g.step[2]) + 1;
        // A point at the upper limit can fall one past the end: with 10 divisions, 10 steps above
        // lo gives cell 11, and the point is dropped.
        if (i < 1 || i > g.Grid_NH || j < 1 || j > g.Grid_NK || m < 1 || m > g.Grid_NL) continue;
        const std::size_t c = cell(static_cast<int>(i), static_cast<int>(j), static_cast<int>(m));
        g.Grid_HKL[c] += v;
        ++count[c];
      }
  for (std::size_t c = 0; c < ncell; ++c)
    if (count[c]) g.Grid_HKL[c] /= static_cast<float>(count[c]);
  // The filling reads from a copy, so a cell filled here never feeds its neighbour. Border cells
  // are left out because they lack some of the six neighbours.
  const std::vector<float> copy = g.Grid_HKL;
  for (int m = 2; m < g.Grid_NL; ++m)
    for (int j = 2; j < g.Grid_NK; ++j)
      for (int i = 2; i < g.Grid_NH; ++i)
        if (copy[cell(i, j, m)] < 0.001f)
          g.Grid_HKL[cell(i, j, m)] = (copy[cell(i - 1, j, m)] + copy[cell(i + 1, j, m)] + copy[cell(i, j - 1, m)] +
                                       copy[cell(i, j + 1, m)] + copy[cell(i, j, m - 1)] + copy[cell(i, j, m + 1)]) / 6.0f;
  return true;
}

}  // namespace grafel
