// Fetchor: the reciprocal-space volume of single-crystal numors.
#include "tools/fetchor/z_hkl_volume.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "lib/instrument/sxtal_settings.h"
#include "platform/os/os.h"

namespace fetchor {
namespace {

// Asks for a box and a number of divisions in h, k and l, averages the detector counts of the
// numors into that grid and writes it behind a short header. The offered range comes from the
// detector corners, turned into h, k, l by the inverse of the current UB matrix; the same
// conversion later sorts the pixels into voxels. The UB matrix and detector geometry are shared
// state and must be set before the call. An empty name tells the caller that no volume was
// written.
gemlat::Vec3f Apply(const gemlat::Mat3f& m, const gemlat::Vec3f& v) {
  gemlat::Vec3f o{};
  for (int i = 0; i < 3; ++i) o[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return o;
}

// Sending the low byte first makes the file little-endian on whatever machine writes it; 1.0f,
// bits 3F800000, goes out as 00 00 80 3F.
void Put_F32(std::string& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}
void Put_I32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}

// Three numbers of the next answer line(s); false at the end of the input. A line that
// does not hold them is asked again.
template <class T>
bool Ask_Three(std::istream& in, std::ostream& console, const char* prompt, std::array<T, 3>& v) {
  for (;;) {
    console << prompt << std::flush;
    std::string line;
    if (!std::getline(in, line)) return false;
    // Commas count as blanks, so "1,2,3" is accepted; a decimal comma therefore splits one number
    // into two.
    for (char& c : line)
      if (c == ',') c = ' ';
    std::istringstream is(line);
    // Reading as double with a bound of 1e9 keeps the later cast to int in range. For T = int the
    // fraction is dropped, so 2.9 becomes 2.
    std::array<double, 3> d{};
    if (is >> d[0] >> d[1] >> d[2] && std::isfinite(d[0]) && std::isfinite(d[1]) && std::isfinite(d[2]) &&
        std::fabs(d[0]) < 1e9 && std::fabs(d[1]) < 1e9 && std::fabs(d[2]) < 1e9) {
      for (int i = 0; i < 3; ++i) v[i] = static_cast<T>(d[i]);
      return true;
    }
    console << "\n => Three numbers are needed\n";
  }
}

}  // namespace

std::string Build_Z_hkl_Volume(const std::vector<gemlat::SXTAL_Numor_Type>& numors, int n, std::istream& in,
                               std::ostream& console) {
  // n may exceed the vector, and the test below also guards numors[0] and numors[n - 1].
  n = std::min<int>(n, static_cast<int>(numors.size()));
  if (n < 1) {
    console << " => No numor to build the volume from\n";
    return {};
  }
  char buf[256];
  std::array<float, 6> direct{}, recip{};
  gemlat::Calc_Cell_From_UB(gemlat::Current_UB, std::nullopt, &direct, &recip);
  std::snprintf(buf, sizeof buf, " => Cell parameters: %10.4f%10.4f%10.4f%8.2f%8.2f%8.2f", direct[0], direct[1],
                direct[2], direct[3], direct[4], direct[5]);
  console << buf << "\n";
  const gemlat::Mat3f& ubi = gemlat::Current_UB_Inv;
  const int NP1 = gemlat::Detector_Geometry.Num_Pixels_X, NP2 = gemlat::Detector_Geometry.Num_Pixels_Z;
  // Starts from the limits stored in the first numor and only widens them, using the detector
  // corners in the first and last frame of each numor used.
  std::array<float, 3> lo = numors[0].hkl_min, hi = numors[0].hkl_max;
  for (int i = 0; i < n; ++i) {
    const int nf = numors[i].n_frames;
    // Triples are (p, q, frame) as in the filling loop: p runs to NP2 and q to NP1, which matters
    // when the detector is not square.
    const int corners[8][3] = {{1, 1, 1},  {1, NP1, 1},  {NP2, 1, 1},  {NP2, NP1, 1},
                               {1, 1, nf}, {1, NP1, nf}, {NP2, 1, nf}, {NP2, NP1, nf}};
    for (const auto& c : corners) {
      gemlat::Vec3f z{};
      gemlat::Calc_Z1_From_Pixel(c[0], c[1], c[2], numors[i], z);
      const gemlat::Vec3f h = Apply(ubi, z);
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], h[a]);
        hi[a] = std::max(hi[a], h[a]);
      }
    }
  }
  std::array<float, 3> umin{}, umax{};
  for (;;) {
    std::snprintf(buf, sizeof buf, " => HKL range, hmin=(%8.3f%8.3f%8.3f)   hmax=(%8.3f%8.3f%8.3f)", lo[0], lo[1],
                  lo[2], hi[0], hi[1], hi[2]);
    console << "\n" << buf << "\n";
    if (!Ask_Three(in, console, " => Enter (h,k,l)min: ", umin) ||
        !Ask_Three(in, console, " => Enter (h,k,l)max: ", umax)) {
      console << "\n => The console input ended: no volume is built\n";
      return {};
    }
    // Both corners must lie inside the range, and the range warning wins when both faults apply.
    // Equal limits count as flat because the step D, a divisor later, would be zero.
    bool out = false, flat = false;
    for (int a = 0; a < 3; ++a) {
      out = out || umin[a] < lo[a] || umin[a] > hi[a] || umax[a] < lo[a] || umax[a] > hi[a];
      flat = flat || umax[a] <= umin[a];
    }
    if (out) console << " => Warning! given hmin,hmax out of range!\n";
    else if (flat) console << " => Warning! All hmin components have to be lower than hmax components!\n";
    else break;
  }
  std::array<int, 3> N{};
  for (;;) {
    if (!Ask_Three(in, console, " => Enter the number of divisions for h,k and l: ", N)) {
      console << "\n => The console input ended: no volume is built\n";
      return {};
    }
    if (N[0] < 1 || N[1] < 1 || N[2] < 1) {
      console << " => Warning! The numbers of divisions have to be 1 or more!\n";
      continue;
    }
    // Computed in double because the product can overflow an int. 500 * 500 * 500 divisions give
    // exactly 5.0e8 and pass. The limit counts one array, while Z, W, S and the output string each
    // reach that size.
    const double bytes = 4.0 * N[0] * N[1] * N[2];
    if (bytes > 5.0e8) {
      console << " => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ...\n";
      continue;
    }
    break;
  }
  std::array<float, 3> D{};
  for (int a = 0; a < 3; ++a) D[a] = (umax[a] - umin[a]) / static_cast<float>(N[a]);
  console << "    Number of divisions : " << N[0] << " " << N[1] << " " << N[2] << "\n";
  console << "        h-steps(r.l.u.) : " << D[0] << " " << D[1] << " " << D[2] << "\n";
  console << "      h-steps(1/angstr) : " << D[0] * recip[0] << " " << D[1] * recip[1] << " " << D[2] * recip[2] << "\n";

  const std::size_t total = static_cast<std::size_t>(N[0]) * N[1] * N[2];
  std::vector<float> Z(total, 0.0f), W(total, 0.0f);
  auto at = [&](int I, int J, int K) {
    return (static_cast<std::size_t>(K - 1) * N[1] + (J - 1)) * N[0] + (I - 1);
  };
  for (int i = 0; i < n; ++i) {
    const auto& r = numors[i];
    for (int f = 1; f <= r.n_frames; ++f) {
      if (f > r.counts_cols) break;
      for (int q = 1; q <= NP1; ++q)
        for (int p = 1; p <= NP2; ++p) {
          // p runs fastest in the counts too: with NP2 = 4, p = 2 and q = 3 give row 10.
          const int pixel = (q - 1) * NP2 + p;
          if (pixel > r.counts_rows) continue;
          const float c = std::trunc(r.cnt(pixel, f));
          gemlat::Vec3f z{};
          gemlat::Calc_Z1_From_Pixel(p, q, f, r, z);
          gemlat::Vec3f x = Apply(ubi, z);
          for (int a = 0; a < 3; ++a) x[a] -= umin[a];
          const long I = std::lround(x[0] / D[0]), J = std::lround(x[1] / D[1]), K = std::lround(x[2] / D[2]);
          if (I < 1 || I > N[0] || J < 1 || J > N[1] || K < 1 || K > N[2]) continue;
          const std::size_t v = at(static_cast<int>(I), static_cast<int>(J), static_cast<int>(K));
          W[v] += 1.0f;
          Z[v] += c;
        }
    }
  }
  // Turns sums into means; voxels that no pixel reached keep 0 and are not divided.
  for (std::size_t v = 0; v < total; ++v)
    if (W[v] != 0) Z[v] /= W[v];
  // Interior voxels that are practically zero take the mean of their six neighbours: a single
  // neighbour of 12 gives 2. Reading from the copy S keeps a filled voxel from feeding the next
  // one. An axis with fewer than 3 divisions has no interior, so nothing is filled.
  const std::vector<float> S = Z;
  for (int K = 2; K <= N[2] - 1; ++K)
    for (int J = 2; J <= N[1] - 1; ++J)
      for (int I = 2; I <= N[0] - 1; ++I)
        if (S[at(I, J, K)] < 0.001f)
          Z[at(I, J, K)] = (S[at(I - 1, J, K)] + S[at(I + 1, J, K)] + S[at(I, J - 1, K)] + S[at(I, J + 1, K)] +
                            S[at(I, J, K - 1)] + S[at(I, J, K + 1)]) / 6.0f;

  // Named after the first and last numor used, padded to six digits: 12345 gives 012345.
  std::snprintf(buf, sizeof buf, "Z_hkl_%06d_%06d.bin", numors[0].numor, numors[n - 1].numor);
  const std::string name = buf;
  std::string bytes;
  bytes.reserve(112 + 4 * total);
  std::string title = "Z_HKL Binary File";
  title.resize(80, ' ');
  bytes += title;
  // These five floats and three integers follow the 80-byte title, so the voxels start at byte
  // 112.
  for (int a = 0; a < 3; ++a) Put_F32(bytes, 100.0f * recip[a]);
  Put_F32(bytes, recip[3]);
  Put_F32(bytes, recip[4]);
  for (int a = 0; a < 3; ++a) Put_I32(bytes, N[a]);
  for (float v : Z) Put_F32(bytes, v);
  if (!osys::Write_File_Atomically(name, bytes)) {
    console << " => The file " << name << " could not be written: " << osys::Last_Error() << "\n";
    return {};
  }
  return name;
}

}  // namespace fetchor
