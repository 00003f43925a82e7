// Fetchor: re-binning and vertical integration of R8B numors.
#include "tools/fetchor/r8b_integration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "lib/math/general_maths.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace fetchor {
namespace {

// Turns the counts of 128 detectors with 128 cells into an image of cell against 2theta and then
// into one pattern. Integrate_R8B_Numors scales counts by monitor and efficiency, sums them on a
// common angle grid, writes the image and averages cells along the curved diffraction cones. The
// efficiencies and active flags are shared tables that outlive a call: a calibration replaces
// them, and later calls without one use them until Reset_R8B_Tables is called.
constexpr int kCells = 128, kDetectors = 128;
constexpr std::size_t per_cell_table() { return static_cast<std::size_t>(kCells) * kDetectors; }

// Holds one efficiency for each cell at (detector - 1) * 128 + (cell - 1), and C uses the same
// order. The reference leads to the shared table, so writing through it affects later calls.
std::vector<float>& E() {
  static std::vector<float> e(kCells * kDetectors, 1.0f);
  return e;
}
std::vector<char>& C() {
  static std::vector<char> c(kCells * kDetectors, 1);
  return c;
}

// Also cuts a text longer than n, so the result has exactly n characters.
std::string Padded(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Writes the low byte first whatever the byte order of the machine: 300 becomes the bytes 2C 01 00
// 00.
void Put_I32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}

}  // namespace

void Reset_R8B_Tables() {
  std::fill(E().begin(), E().end(), 1.0f);
  std::fill(C().begin(), C().end(), 1);
}

// Refusals go through Set_Numor_Error and leave the pattern empty, since it is filled after the
// last check. A null M takes the monitor of the first active numor's first frame as reference, a
// null P means 100 percent, and a null calibration means detectors 1.25 degrees apart.
void Integrate_R8B_Numors(const std::vector<gemlat::Powder_Numor_Type>& numors, int n,
                          const std::vector<bool>& active, const std::array<bool, 128>& excluded,
                          gemlat::Diffraction_Pattern_Type& pattern, const float* M, const float* P,
                          const gemlat::Calibration_Type* calibration, std::ostream& console,
                          const std::string& image_file) {
  pattern = gemlat::Diffraction_Pattern_Type{};
  const double t0 = osys::Cpu_Seconds();
  gemlat::Reset_Numor_Error();
  n = std::min<int>(n, static_cast<int>(numors.size()));
  if (n < 1) return gemlat::Set_Numor_Error(" Number of Numors in the List is zero!");
  std::vector<int> act;
  for (int i = 0; i < n && i < static_cast<int>(active.size()); ++i)
    if (active[i]) act.push_back(i);
  if (act.empty()) return gemlat::Set_Numor_Error(" Number of active Numors in the List was zero!");

  // The sizes are checked before the tables are replaced, because the loops below index them
  // without further tests and a refused calibration must not disturb them.
  if (calibration) {
    if (calibration->num_det != kDetectors || calibration->num_cells != kCells ||
        calibration->effic.size() != per_cell_table() || calibration->active.size() != per_cell_table() ||
        calibration->positions.size() != static_cast<std::size_t>(kDetectors))
      return gemlat::Set_Numor_Error(" The calibration does not describe 128 detectors of 128 cells!");
    E() = calibration->effic;
    C() = calibration->active;
  }
  float Mn = M ? *M : 1.0f;
  for (std::size_t a = 0; a < act.size(); ++a) {
    const auto& r = numors[act[a]];
    if (a == 0 && !M && r.n_frames >= 1 && r.fv_rows >= 2) Mn = r.fv(2, 1);
    // S is the path of the detector bank over the frames of one numor; more than 1.25 degrees, the
    // nominal spacing of two detectors, is refused.
    double S = 0;
    for (int j = 1; j < r.n_frames; ++j) S += std::fabs(r.fv(4, j + 1) - r.fv(4, j));
    if (S > 1.25) return gemlat::Set_Numor_Error(" The number of frames and step for each frame are incompatible with this routine!");
  }
  int nfmax = 0;
  for (int i : act) nfmax = std::max(nfmax, numors[i].n_frames);
  if (nfmax < 1) return gemlat::Set_Numor_Error(" The active Numors hold no frame!");
  for (int i : act) {
    const auto& r = numors[i];
    if (r.n_frames > 0 && (r.fv_rows < 4 || r.fv_cols < r.n_frames || r.counts_rows < kCells * kDetectors ||
                           r.counts_cols < r.n_frames))
      return gemlat::Set_Numor_Error(" The Numor " + std::to_string(r.numor) + " does not hold the R8B frames!");
  }
  const int na = static_cast<int>(act.size());
  const std::size_t per_frame = static_cast<std::size_t>(kCells) * kDetectors;
  // A(j, k, d, m): frame j, cell k, detector d, active numor m.
  std::vector<float> A(static_cast<std::size_t>(nfmax) * per_frame * na, 0.0f);
  auto a_at = [&](int j, int k, int d, int m) -> float& {
    return A[((static_cast<std::size_t>(m) * kDetectors + (d - 1)) * kCells + (k - 1)) * nfmax + (j - 1)];
  };
  std::vector<float> B(static_cast<std::size_t>(nfmax) * kDetectors * na, 0.0f);
  auto b_at = [&](int j, int d, int m) -> float& {
    return B[(static_cast<std::size_t>(m) * kDetectors + (d - 1)) * nfmax + (j - 1)];
  };
  const auto& e = E();
  for (int m = 0; m < na; ++m) {
    const auto& r = numors[act[m]];
    for (int j = 1; j <= r.n_frames; ++j) {
      const float mon = r.fv(2, j);
      // A frame with monitor 0 gets factor 0 instead of a division by zero.
      const float f = mon != 0 ? Mn / mon : 0.0f;
      // Counts are stored in blocks of 256 for two detectors, the second one from its top cell
      // down. For p = 0, count 1 is cell 1 of detector 1, count 129 is cell 128 of detector 2 and
      // count 256 is its cell 1.
      for (int p = 0; p < 64; ++p) {
        const int d1 = 2 * p + 1, d2 = 2 * p + 2;
        for (int k = 1; k <= 128; ++k) {
          const float eff = e[(d1 - 1) * kCells + (k - 1)];
          a_at(j, k, d1, m) = eff != 0 ? r.cnt(256 * p + k, j) * f / eff : 0.0f;
        }
        for (int u = 0; u <= 127; ++u) {
          const float eff = e[(d2 - 1) * kCells + (128 - u - 1)];
          a_at(j, 128 - u, d2, m) = eff != 0 ? r.cnt(256 * p + 129 + u, j) * f / eff : 0.0f;
        }
      }
    }
  }
  float Bmax = -1e30f;
  for (int m = 0; m < na; ++m) {
    const auto& r = numors[act[m]];
    for (int j = 1; j <= r.n_frames; ++j) {
      const float bank = r.fv(4, j);
      b_at(j, 1, m) = bank;
      for (int d = 1; d <= kDetectors; ++d) {
        // Without a calibration the angles fall by 1.25 from one detector to the next, so detector
        // 128 stands 158.75 degrees below the bank angle.
        if (calibration) b_at(j, d, m) = bank + calibration->positions[d - 1];
        else if (d > 1) b_at(j, d, m) = b_at(j, d - 1, m) - 1.25f;
        Bmax = std::max(Bmax, b_at(j, d, m));
      }
    }
  }
  const int npts = nfmax * 128;
  // The step is a whole number of thousandths of a degree. With 25 frames and Bmax 160, npts is
  // 3200, 160000 / 3199 rounds to 50, and the grid runs from 0.05 to 160 in steps of 0.05.
  const long istep = std::lround(Bmax * 1000.0f / static_cast<float>(npts - 1));
  if (!(Bmax > 0) || istep < 1)
    return gemlat::Set_Numor_Error(" The detector angles of the Numors give no 2theta range!");
  const float s = static_cast<float>(istep) * 0.001f;
  std::vector<float> X(npts);
  for (int i = 1; i <= npts; ++i) X[i - 1] = 0.001f * static_cast<float>(50 + (i - 1) * istep);
  std::vector<float> Img(static_cast<std::size_t>(kCells) * npts, 0.0f), Var(Img.size(), 0.0f);
  std::vector<int> Cnt(npts, 0);
  const auto& c = C();
  for (int m = 0; m < na; ++m) {
    const auto& r = numors[act[m]];
    for (int i = 1; i <= kDetectors; ++i) {
      if (excluded[i - 1]) continue;
      for (int j = 1; j <= kCells; ++j) {
        if (!c[(i - 1) * kCells + (j - 1)]) continue;
        for (int k = 1; k <= r.n_frames; ++k) {
          const int ip = gemlat::Locate_Real(X, b_at(k, i, m));
          // The first frame has no predecessor and is paired with itself; dB is then 0 and its
          // value is used as it stands.
          const int kp = std::max(k - 1, 1);
          const float b0 = b_at(kp, i, m);
          const float dB = b_at(k, i, m) - b0;
          float v = a_at(k, j, i, m);
          // Frames more than 0.1 apart are interpolated to the grid angle: between 10.0 and 10.2,
          // a grid point at 10.15 takes a quarter of the earlier value and three quarters of the
          // later.
          if (std::fabs(dB) > 0.1f) v = a_at(kp, j, i, m) + (X[ip - 1] - b0) / dB * (a_at(k, j, i, m) - a_at(kp, j, i, m));
          Img[static_cast<std::size_t>(ip - 1) * kCells + (j - 1)] += v;
          Cnt[ip - 1] += 1;
        }
      }
    }
  }
  const int Nc = static_cast<int>(std::count(c.begin(), c.end(), 1));
  for (int ip = 1; ip <= npts; ++ip) {
    // Evens out how often a step was hit: with Nc 16384, 128 hits give the factor 128 and 256 hits
    // give 64. An empty step divides by 1 and stays 0.
    const float g = static_cast<float>(Nc) / static_cast<float>(std::max(Cnt[ip - 1], 1));
    for (int j = 0; j < kCells; ++j) {
      float& im = Img[static_cast<std::size_t>(ip - 1) * kCells + j];
      im *= g;
      // The image value already carries g once, so this gives the raw sum times g squared, the
      // variance of a count scaled by g.
      Var[static_cast<std::size_t>(ip - 1) * kCells + j] = im * g;
    }
  }
  // The image, rounded, written whole.
  std::string bytes;
  bytes.reserve(8 + 4 * Img.size());
  Put_I32(bytes, kCells);
  Put_I32(bytes, npts);
  // The clamp keeps the rounded value inside 32 bits. The file holds the two sizes, then the 128
  // cells of one angle step after another.
  for (float v : Img) Put_I32(bytes, static_cast<std::int32_t>(std::lround(std::clamp(v, -2.1e9f, 2.1e9f))));
  if (!osys::Write_File_Atomically(image_file, bytes))
    return gemlat::Set_Numor_Error(" The image file " + image_file + " could not be written!");

  gemlat::Allocate_Diffraction_Pattern(pattern, npts);
  const auto& first = numors[0];
  pattern.title = Padded(ftext::Trimmed(first.title), 180);
  pattern.radiation_kind = Padded("neutron", 20);
  pattern.scattering_variable = Padded("2theta", 20);
  pattern.format_label = Padded("R8B", 20);
  pattern.xmin = 0.05f;
  pattern.xmax = Bmax;
  pattern.step = s;
  pattern.constant_step = true;
  pattern.monitor = first.n_frames >= 1 && first.fv_rows >= 2 ? first.fv(2, 1) : 0.0f;
  pattern.conversion[0] = first.wavelength;
  pattern.tsample = first.conditions[2];
  pattern.tsetting = first.conditions[0];
  // One point fewer than allocated; the loops below stop at the same point.
  pattern.npts = npts - 1;
  pattern.x = X;
  std::fill(pattern.y.begin(), pattern.y.end(), 0.0f);
  std::fill(pattern.sigma.begin(), pattern.sigma.end(), 0.0f);
  pattern.merged_count.assign(npts, 0);
  pattern.has_y = pattern.has_sigma = true;
  pattern.sigma_is_variance = true;

  const float Pv = P ? *P : 100.0f;
  // h is half the number of cells used: 31.25 percent gives 20, so cells 45 to 84 contribute, 40
  // in all. At least the two middle cells remain.
  const int h = std::clamp(static_cast<int>(std::lround(Pv * 0.64f)), 1, 64);
  std::array<float, 128> T{};
  for (int j = 1; j <= 128; ++j) {
    // Cell heights run from -150 to 150 at a distance of 1500; T is the cosine of the elevation
    // angle.
    const float z = -150.0f + static_cast<float>(j - 1) * 2.3622048f;
    T[j - 1] = std::cos(std::atan2(z, 1500.0f));
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, " => Vertical Integration between cells: %4d%4d", 65 - h, 64 + h);
  console << buf << "\n";
  for (int ip = 1; ip <= npts - 1; ++ip) {
    const float cx = gemlat::Cosd_sp(X[ip - 1]);
    for (int j = 65 - h; j <= 64 + h; ++j) {
      // The cosine of the true scattering angle is the product of the in-plane and elevation
      // cosines. Cell 1 at 10 degrees gives about 11.5, which with a step of 0.05 goes to point
      // 230.
      const float t = gemlat::Acosd_sp(T[j - 1] * cx);
      const long q = std::lround((t - 0.05f) / s) + 1;
      if (q < 1 || q > npts - 1) continue;
      pattern.y[q - 1] += Img[static_cast<std::size_t>(ip - 1) * kCells + (j - 1)];
      pattern.sigma[q - 1] += Var[static_cast<std::size_t>(ip - 1) * kCells + (j - 1)];
      pattern.merged_count[q - 1] += 1;
    }
  }
  for (int q = 1; q <= npts - 1; ++q) {
    // Makes the sums means; a variance takes the square of the weight, so 40 merged values divide
    // it by 1600.
    const float w = 1.0f / static_cast<float>(std::max(pattern.merged_count[q - 1], 1));
    pattern.y[q - 1] *= w;
    pattern.sigma[q - 1] *= w * w;
  }
  std::snprintf(buf, sizeof buf, " => CPU-time for calculating and writing image and diff-pat: %8.2f seconds",
                osys::Cpu_Seconds() - t0);
  console << buf << "\n";
}

}  // namespace fetchor
