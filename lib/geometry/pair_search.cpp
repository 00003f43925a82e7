/*
 * Finds the images of atoms that may lie within a search radius of a point by sorting them once
 * into bins over the cell and then visiting only the bins near the point. The constructor measures
 * the radius in cell fractions and fills the bins with a counting sort; where it returns early,
 * binned_ stays false and For_Each runs its plain loops. Binned_Candidates walks the bins,
 * recovers the translation behind each entry, drops what lies outside Box and sorts the rest into
 * the order of those loops. The search mode is read in the constructor, so it must be set before
 * the object is built.
 */
#include "lib/geometry/pair_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/geometry/distance_listing.h"

namespace gemlat {

namespace {

Pair_Search_Mode search_mode = Pair_Search_Mode::Automatic;

// Positions farther than this many cells from the origin go to the search of every pair:
// the margins that cover single-precision rounding grow with the coordinates.
constexpr double kFar = 64.0;
constexpr int kMax_Bins_Per_Axis = 1024;

// A margin, in cell fractions, that covers the single-precision rounding of the
// positions and of the plane test the callers apply.
double Margin(double x0, double reach) { return 1.0e-3 * (1.0 + std::fabs(x0) + reach); }

// Rounds towards minus infinity, where / rounds towards zero. With 4 bins, bin -1 gives -1, which
// makes it bin 3 of the cell before; plain division would give cell 0 and bin -1.
int64_t Floor_Div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

void Set_Pair_Search_Mode(Pair_Search_Mode mode) { search_mode = mode; }

Image_Search::Image_Search(const Cell_Type& cell, float dmax, int natoms, int nops, std::vector<Vec3f> images,
                           std::vector<Vec3f> centring, bool centring_box)
    : dmax_(dmax),
      natoms_(std::max(natoms, 0)),
      nops_(std::max(nops, 0)),
      images_(std::move(images)),
      centring_(std::move(centring)),
      centring_box_(centring_box) {
  if (centring_.empty()) centring_.push_back(Vec3f{});
  for (int m = 0; m < 3; ++m) {
    spacing_[m] = 1.0f / cell.Recip_Lengths[m];
    reach_[m] = spacing_[m] > 0.0f ? static_cast<double>(dmax) / spacing_[m] : 0.0;
  }
  const std::size_t nimages = static_cast<std::size_t>(natoms_) * static_cast<std::size_t>(nops_);
  // With fewer images than atoms times operators, Image() would read past the end, so the object
  // is left with no atoms and For_Each finds nothing.
  if (images_.size() < nimages) {
    natoms_ = 0;
    return;
  }
  if (search_mode == Pair_Search_Mode::All_Pairs || nimages == 0) return;
  for (int m = 0; m < 3; ++m)
    if (!std::isfinite(reach_[m]) || reach_[m] <= 0.0) return;
  const std::size_t nv = centring_.size();
  const std::size_t nsources = nimages * nv;
  if (nsources > static_cast<std::size_t>(INT32_MAX / 2)) return;
  // Written as a negated <= so that NaN, for which <= is false, is turned away too.
  for (const Vec3f& y : images_)
    for (int m = 0; m < 3; ++m)
      if (!(std::fabs(y[m]) <= kFar)) return;
  for (const Vec3f& v : centring_)
    for (int m = 0; m < 3; ++m)
      if (!(std::fabs(v[m]) <= kFar)) return;

  // Bins at least as wide as the search radius, no more of them than about twice the
  // sources (a search radius much shorter than the distances between atoms needs no
  // finer bins).
  for (int m = 0; m < 3; ++m)
    nb_[m] = static_cast<int>(std::clamp(std::floor(1.0 / reach_[m]), 1.0, static_cast<double>(kMax_Bins_Per_Axis)));
  // Halving only widens bins, so none becomes narrower than the radius. With 10 sources the limit
  // is 28: 7 x 7 x 7 bins become 3 x 7 x 7, 3 x 3 x 7 and then 3 x 3 x 3 = 27.
  const double most = 2.0 * static_cast<double>(nsources) + 8.0;
  while (static_cast<double>(nb_[0]) * nb_[1] * nb_[2] > most) {
    int* big = std::max_element(nb_, nb_ + 3);
    *big = std::max(1, *big / 2);
  }
  const std::size_t nbins = static_cast<std::size_t>(nb_[0]) * nb_[1] * nb_[2];

  std::vector<int32_t> bin_of(nsources);
  std::vector<double> p(3 * nsources);
  bin_start_.assign(nbins + 1, 0);
  for (std::size_t q = 0; q < nsources; ++q) {
    const Vec3f& y = images_[q / nv];
    const Vec3f& v = centring_[q % nv];
    std::size_t b = 0;
    // Axis 2 is folded in first, which gives (b2 * nb1 + b1) * nb0 + b0. Binned_Candidates
    // computes the same index, so the two must change together.
    for (int m = 2; m >= 0; --m) {
      const double x = static_cast<double>(y[m]) + static_cast<double>(v[m]);
      p[3 * q + m] = x;
      const double r = x - std::floor(x);
      // A tiny negative x such as -1e-20 gives r = 1.0 after rounding, which without the min would
      // land one bin past the last.
      const int bm = std::min(nb_[m] - 1, static_cast<int>(r * nb_[m]));
      b = b * static_cast<std::size_t>(nb_[m]) + static_cast<std::size_t>(bm);
    }
    bin_of[q] = static_cast<int32_t>(b);
    // Counting one slot up lets the running sum below leave the first entry of bin b in
    // bin_start_[b] and its end in bin_start_[b + 1].
    ++bin_start_[b + 1];
  }
  for (std::size_t b = 0; b < nbins; ++b) bin_start_[b + 1] += bin_start_[b];
  source_.resize(nsources);
  reduced_.resize(3 * nsources);
  shift_.resize(3 * nsources);
  std::vector<int32_t> fill(bin_start_.begin(), bin_start_.end() - 1);
  for (std::size_t q = 0; q < nsources; ++q) {
    const int32_t at = fill[static_cast<std::size_t>(bin_of[q])]++;
    source_[static_cast<std::size_t>(at)] = static_cast<int32_t>(q);
    for (int m = 0; m < 3; ++m) {
      const double x = p[3 * q + m];
      const double f = std::floor(x);
      reduced_[3 * static_cast<std::size_t>(at) + m] = x - f;
      shift_[3 * static_cast<std::size_t>(at) + m] = static_cast<int32_t>(f);
    }
  }
  binned_ = true;
}

void Image_Search::Box(const Vec3f& x0, const Vec3f& y, int lo[3], int hi[3]) const {
  for (int m = 0; m < 3; ++m) Translation_Range(x0[m], y[m], dmax_, spacing_[m], lo[m], hi[m], centring_box_);
}

// For_Each passes the object's own scratch_ as out, so its callback must not start another search
// on the same object.
bool Image_Search::Binned_Candidates(const Vec3f& x0, std::vector<Image_Candidate>& out) const {
  out.clear();
  for (int m = 0; m < 3; ++m)
    if (!(std::fabs(x0[m]) <= kFar)) return false;
  const int nv = static_cast<int>(centring_.size());
  int64_t blo[3], bhi[3];
  double lim[3];
  for (int m = 0; m < 3; ++m) {
    const double x = x0[m];
    lim[m] = reach_[m] + Margin(x, reach_[m]);
    // Bin numbers here run on past the cell. With 7 bins, x = 0.05 and lim = 0.15 they go from -1
    // to 1, and -1 becomes bin 6 with translation -1. A radius longer than the cell meets the same
    // bin several times, under different translations.
    blo[m] = static_cast<int64_t>(std::floor((x - lim[m]) * nb_[m]));
    bhi[m] = static_cast<int64_t>(std::floor((x + lim[m]) * nb_[m]));
  }
  for (int64_t B2 = blo[2]; B2 <= bhi[2]; ++B2) {
    const int64_t T2 = Floor_Div(B2, nb_[2]);
    const int64_t b2 = B2 - T2 * nb_[2];
    for (int64_t B1 = blo[1]; B1 <= bhi[1]; ++B1) {
      const int64_t T1 = Floor_Div(B1, nb_[1]);
      const int64_t b1 = B1 - T1 * nb_[1];
      for (int64_t B0 = blo[0]; B0 <= bhi[0]; ++B0) {
        const int64_t T0 = Floor_Div(B0, nb_[0]);
        const int64_t b0 = B0 - T0 * nb_[0];
        const std::size_t bin = static_cast<std::size_t>((b2 * nb_[1] + b1) * nb_[0] + b0);
        const double T[3] = {static_cast<double>(T0), static_cast<double>(T1), static_cast<double>(T2)};
        for (int32_t e = bin_start_[bin]; e < bin_start_[bin + 1]; ++e) {
          const std::size_t at = static_cast<std::size_t>(e);
          const double* r = &reduced_[3 * at];
          if (std::fabs(r[0] + T[0] - x0[0]) > lim[0] || std::fabs(r[1] + T[1] - x0[1]) > lim[1] ||
              std::fabs(r[2] + T[2] - x0[2]) > lim[2])
            continue;
          const int32_t q = source_[at];
          const int32_t image = q / nv;
          Image_Candidate c;
          c.Atom = image / nops_ + 1;
          c.Operator = image % nops_ + 1;
          c.Centring = q % nv;
          const int64_t Ts[3] = {T0, T1, T2};
          int lo[3], hi[3];
          Box(x0, images_[static_cast<std::size_t>(image)], lo, hi);
          bool inside = true;
          for (int m = 0; m < 3; ++m) {
            // The translation must apply to the image as stored, not as reduced: -0.25 is kept as
            // 0.75 with shift -1, so T = 0 means n = 1.
            const int64_t n = Ts[m] - shift_[3 * at + m];
            inside = inside && n >= lo[m] && n <= hi[m];
            c.T[m] = static_cast<int32_t>(n);
          }
          if (inside) out.push_back(c);
        }
      }
    }
  }
  // The keys follow the loop nesting in For_Each. No two candidates share all of them, so the
  // unstable sort still gives one fixed order.
  std::sort(out.begin(), out.end(), [](const Image_Candidate& a, const Image_Candidate& b) {
    if (a.Atom != b.Atom) return a.Atom < b.Atom;
    if (a.Operator != b.Operator) return a.Operator < b.Operator;
    if (a.T[0] != b.T[0]) return a.T[0] < b.T[0];
    if (a.T[1] != b.T[1]) return a.T[1] < b.T[1];
    if (a.T[2] != b.T[2]) return a.T[2] < b.T[2];
    return a.Centring < b.Centring;
  });
  return true;
}

}  // namespace gemlat
