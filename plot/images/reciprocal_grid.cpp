/*
 * Resamples a record's counts from pixels and frames onto a regular grid in h, k and l. The corner
 * pixels give the extent and the neighbours of the centre pixel the steps, which are then rescaled
 * to give about as many cells as measured values; the counts are averaged per cell and small gaps
 * filled. Pixel_HKL does each mapping with the library's current orientation, so that and the
 * detector geometry must be set first. Cell (i, j, m), counted from 1, lies at ((m - 1) * NK + j -
 * 1) * NH + i - 1, so h runs fastest.
 */
#include "plot/images/reciprocal_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/instrument/sxtal_settings.h"
#include "platform/fortio/fortio.h"
#include "plot/images/detector_state.h"

namespace grafel {

int Grid_NH = 0, Grid_NK = 0, Grid_NL = 0;
std::vector<float> H_Values, K_Values, L_Values;
std::vector<float> Grid_HKL;
std::vector<std::string> Grid_Report;

namespace {

// Nearest integer, halves away from zero; values no grid can hold give -1.
long long Nint(double v) {
  // As a cell count -1 is later raised to 0, and as an offset it gives index 0, which the range
  // test drops.
  if (!std::isfinite(v) || std::fabs(v) > 1.0e9) return -1;
  return std::llround(v);
}

void Clear_Grid() {
  Grid_NH = Grid_NK = Grid_NL = 0;
  H_Values.clear();
  K_Values.clear();
  L_Values.clear();
  Grid_HKL.clear();
}

}  // namespace

bool Pixel_HKL(const gemlat::SXTAL_Numor_Type& numor, int x, int y, int f, std::array<float, 3>& hkl) {
  gemlat::Vec3f z1{};
  int ierr = 0;
  // The library call takes y before x.
  gemlat::Calc_Z1_From_Pixel(y, x, f, numor, z1, &ierr);
  if (ierr != 0) {
    hkl = {0, 0, 0};
    return false;
  }
  const gemlat::Mat3f& u = gemlat::Current_Orientation.ub_inverse;
  // The inverse UB matrix takes the scattering vector z1 back to Miller indices.
  for (int r = 0; r < 3; ++r) hkl[r] = u[r][0] * z1[0] + u[r][1] * z1[1] + u[r][2] * z1[2];
  return true;
}

bool Build_Reciprocal_Grid(const gemlat::SXTAL_Numor_Type& numor) {
  // Clearing comes first, so each refusal below leaves an empty grid rather than the previous
  // record's.
  Clear_Grid();
  Grid_Report.clear();
  const int nxg = gemlat::Detector_Geometry.Num_Pixels_X, nyg = gemlat::Detector_Geometry.Num_Pixels_Z;
  const int nf = numor.n_frames;
  // The frames must hold the geometry's pixels: a record of another detector would be
  // indexed past its columns.
  const long long ppf = static_cast<long long>(nxg) * nyg;
  if (nxg < 1 || nyg < 1 || nf < 1 || ppf != numor.n_pixels || numor.counts_rows < ppf ||
      numor.counts_cols < nf ||
      numor.counts.size() < static_cast<std::size_t>(numor.counts_rows) * static_cast<std::size_t>(nf)) {
    Detector_Message(2, "The numor's frames do not match the detector geometry: no reciprocal-space grid");
    return false;
  }
  // The extent starts from the record's own limits, and the corners can only widen it.
  std::array<float, 3> lo = numor.hkl_min, hi = numor.hkl_max, h{};
  const int cx[2] = {1, nxg}, cy[2] = {1, nyg}, cf[2] = {1, nf};
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int c = 0; c < 2; ++c) {
        // Corner order (1,1,1), (1,NY,1), (NX,1,1), (NX,NY,1), then the same at frame Nf.
        if (!Pixel_HKL(numor, cx[b], cy[c], cf[a], h)) {
          Detector_Message(2, "The detector geometry cannot map the numor's pixels: no reciprocal-space grid");
          return false;
        }
        for (int q = 0; q < 3; ++q) {
          lo[q] = std::min(lo[q], h[q]);
          hi[q] = std::max(hi[q], h[q]);
        }
      }
  // Steps from the centre and its neighbours; a direction with a single pixel or frame has
  // no neighbour and gives no step.
  const int x0 = std::max(1, nxg / 2), y0 = std::max(1, nyg / 2), f0 = std::max(1, nf / 2);
  std::array<float, 3> hc{}, step{0, 0, 0};
  Pixel_HKL(numor, x0, y0, f0, hc);
  const int nb[3][3] = {{x0 + 1, y0, f0}, {x0, y0 + 1, f0}, {x0, y0, f0 + 1}};
  const int lim[3] = {nxg, nyg, nf};
  for (int d = 0; d < 3; ++d) {
    // Row d of nb moves only coordinate d, so nb[d][d] is the one that can pass its limit.
    if (nb[d][d] > lim[d]) continue;
    Pixel_HKL(numor, nb[d][0], nb[d][1], nb[d][2], h);
    // Keeps the largest change any of the three moves causes: changes in h of 0.01, 0.002 and 0.03
    // give a step of 0.03.
    for (int q = 0; q < 3; ++q) step[q] = std::max(step[q], std::fabs(h[q] - hc[q]));
  }
  std::array<float, 3> range{};
  std::array<long long, 3> n{};
  for (int q = 0; q < 3; ++q) {
    range[q] = hi[q] - lo[q];
    // The step is a divisor from here on; the negated comparison refuses NaN as well as 0.
    if (!(step[q] > 0.0f) || !std::isfinite(step[q])) {
      Detector_Message(2, "Zero step of the reciprocal-space grid along " + std::string(1, "HKL"[q]) +
                              ": no reciprocal-space grid");
      return false;
    }
    n[q] = Nint(range[q] / step[q]);
  }
  auto line = [](const char* label, auto a, auto b, auto c) { return fortio::Format_List(label, a, b, c); };
  Grid_Report.push_back(line("       h-min(r.l.u.) : ", lo[0], lo[1], lo[2]));
  Grid_Report.push_back(line("       h-max(r.l.u.) : ", hi[0], hi[1], hi[2]));
  Grid_Report.push_back(line("     h-range(r.l.u.) : ", range[0], range[1], range[2]));
  Grid_Report.push_back(line("   Initial divisions : ", static_cast<int>(n[0]), static_cast<int>(n[1]),
                             static_cast<int>(n[2])));
  Grid_Report.push_back(line("     h-steps(r.l.u.) : ", step[0], step[1], step[2]));
  // Steps in inverse angstrom: no cell is known to the window, so the r.l.u. steps are
  // scaled by nothing and the line prints zeros, as the grid's report always has.
  Grid_Report.push_back(line("   h-steps(1/angstr) : ", 0.0f, 0.0f, 0.0f));
  for (const auto& l : Grid_Report) std::printf("%s\n", l.c_str());
  std::fflush(stdout);

  const double cells = static_cast<double>(n[0]) * static_cast<double>(n[1]) * static_cast<double>(n[2]);
  const double values = static_cast<double>(nf) * nyg * nxg;
  if (cells > 0) {
    // The cube root spreads the correction over three axes. With 80 x 80 x 80 = 512000 cells for
    // 64000 values s is 2, the steps double and 40 x 40 x 40 = 64000 cells remain.
    const float s = static_cast<float>(std::cbrt(cells / values));
    for (int q = 0; q < 3; ++q) {
      step[q] *= s;
      n[q] = Nint(range[q] / step[q]);
    }
  }
  // A range smaller than half a step leaves that axis (and the grid) empty.
  for (int q = 0; q < 3; ++q)
    if (n[q] < 0) n[q] = 0;
  // Multiplied as doubles so that the test itself cannot overflow, and made before the sizes are
  // set or memory is taken.
  if (static_cast<double>(n[0]) * n[1] * n[2] > 2.0e8) {
    Detector_Message(2, "The reciprocal-space grid would be too large: no reciprocal-space grid");
    return false;
  }
  Grid_NH = static_cast<int>(n[0]);
  Grid_NK = static_cast<int>(n[1]);
  Grid_NL = static_cast<int>(n[2]);
  std::vector<float>* axes[3] = {&H_Values, &K_Values, &L_Values};
  for (int q = 0; q < 3; ++q) {
    axes[q]->resize(static_cast<std::size_t>(n[q]));
    // Computed from the index rather than by adding steps, so rounding errors do not build up
    // along the axis.
    for (long long i = 0; i < n[q]; ++i) (*axes[q])[static_cast<std::size_t>(i)] = lo[q] + static_cast<float>(i) * step[q];
  }
  const std::size_t total = static_cast<std::size_t>(n[0] * n[1] * n[2]);
  Grid_HKL.assign(total, 0.0f);
  // An empty grid still counts as success here; Build_Reciprocal_Image is what reports it.
  if (total == 0) return true;
  std::vector<int> count(total, 0);
  for (int f = 1; f <= nf; ++f)
    for (int y = 1; y <= nyg; ++y)
      for (int x = 1; x <= nxg; ++x) {
        const int p = (y - 1) * nxg + x;
        const float c = numor.cnt(p, f);
        // A count that is not finite enters as 0 but is still counted in its cell's mean.
        const float v = std::isfinite(c) ? std::trunc(c) : 0.0f;
        if (!Pixel_HKL(numor, x, y, f, h)) continue;
        // Picks the nearest cell: an offset of 0.12 with a step of 0.05 is 2.4 steps, which rounds
        // to 2 and gives index 3.
        const long long i = Nint((h[0] - lo[0]) / step[0]) + 1, j = Nint((h[1] - lo[1]) / step[1]) + 1,
                        m = Nint((h[2] - lo[2]) / step[2]) + 1;
        // Keeps the index inside Grid_HKL; a pixel that rounds past either end of an axis is left
        // out.
        if (i < 1 || i > n[0] || j < 1 || j > n[1] || m < 1 || m > n[2]) continue;
        const std::size_t k = static_cast<std::size_t>(((m - 1) * n[1] + (j - 1)) * n[0] + (i - 1));
        Grid_HKL[k] += v;
        ++count[k];
      }
  for (std::size_t k = 0; k < total; ++k)
    if (count[k] != 0) Grid_HKL[k] /= static_cast<float>(count[k]);
  // One pass of gap filling from a copy: empty interior cells take the mean of their six
  // face neighbours.
  const std::vector<float> copy = Grid_HKL;
  const long long NH = n[0], NK = n[1];
  auto at = [&](long long i, long long j, long long m) {
    return copy[static_cast<std::size_t>(((m - 1) * NK + (j - 1)) * NH + (i - 1))];
  };
  // Starting at 2 and stopping before the last gives every visited cell six neighbours; an axis
  // with fewer than three cells gets no filling.
  for (long long m = 2; m < n[2]; ++m)
    for (long long j = 2; j < n[1]; ++j)
      for (long long i = 2; i < n[0]; ++i)
        if (at(i, j, m) < 0.001f)
          Grid_HKL[static_cast<std::size_t>(((m - 1) * NK + (j - 1)) * NH + (i - 1))] =
              (at(i - 1, j, m) + at(i + 1, j, m) + at(i, j - 1, m) + at(i, j + 1, m) + at(i, j, m - 1) +
               at(i, j, m + 1)) / 6.0f;
  return true;
}

}  // namespace grafel
