// The candidate images of a neighbour search. Every search of the geometry library
// looks, around each central atom x0, at the images y(k, s) = operator s applied to atom
// k, each shifted by whole cell translations t (and by the centring vectors v, added
// innermost), and keeps those within the distance limit. The search of every pair runs
// over every atom, operator and translation that can reach x0 (Translation_Range); its
// cost grows with the square of the atoms.
//
// Image_Search gives the same candidates in the same order from a cell list: the images,
// brought into the cell, are sorted into bins about as wide as the search radius, and
// around x0 only the bins (with the translations each needs) that can hold an image
// within reach along every axis are looked at. The candidates are handed over sorted as
// the search of every pair meets them (atom, operator, translation along a, b, c,
// centring vector), and only those the search of every pair would also look at (its
// translation box) are handed over, so the tests a caller applies to them accept
// exactly the neighbours they always did, in the same order.
//
// Where the positions are too far from the cell for the cell list (beyond 10^4 cells, or
// not numbers) the candidates come from the search of every pair.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace gemlat {

// Which search gives the candidates: the cell list where it can be used (the default) or
// always the search of every pair (kept to check the other against).
enum class Pair_Search_Mode { Automatic, All_Pairs };
void Set_Pair_Search_Mode(Pair_Search_Mode mode);

// One candidate: the atom k and operator s (from 1), the translation and the centring
// vector (from 0).
struct Image_Candidate {
  int32_t Atom;
  int32_t Operator;
  int32_t T[3];
  int32_t Centring;
};

class Image_Search {
 public:
  // images[(k - 1) * nops + (s - 1)]: the image of atom k by operator s; centring: the
  // vectors added innermost (at least one, the first usually 0); centring_box: whether the
  // translation box of an image allows for the centring vectors (Translation_Range).
  Image_Search(const Cell_Type& cell, float dmax, int natoms, int nops, std::vector<Vec3f> images,
               std::vector<Vec3f> centring, bool centring_box);

  const Vec3f& Image(int k, int s) const {
    return images_[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nops_) + static_cast<std::size_t>(s - 1)];
  }
  const Vec3f& Centring(int v) const { return centring_[static_cast<std::size_t>(v)]; }
  int Atoms() const { return natoms_; }
  int Operators() const { return nops_; }
  bool Uses_Cell_List() const { return binned_; }

  // Calls f(const Image_Candidate&) for every candidate around x0, in the order of the
  // search of every pair; f returns false to stop the search.
  template <class F>
  void For_Each(const Vec3f& x0, F&& f) const {
    if (binned_ && Binned_Candidates(x0, scratch_)) {
      for (const Image_Candidate& c : scratch_)
        if (!f(c)) return;
      return;
    }
    Image_Candidate c{};
    for (int k = 1; k <= natoms_; ++k)
      for (int s = 1; s <= nops_; ++s) {
        int lo[3], hi[3];
        Box(x0, Image(k, s), lo, hi);
        c.Atom = k;
        c.Operator = s;
        for (c.T[0] = lo[0]; c.T[0] <= hi[0]; ++c.T[0])
          for (c.T[1] = lo[1]; c.T[1] <= hi[1]; ++c.T[1])
            for (c.T[2] = lo[2]; c.T[2] <= hi[2]; ++c.T[2])
              for (c.Centring = 0; c.Centring < static_cast<int>(centring_.size()); ++c.Centring)
                if (!f(c)) return;
      }
  }

 private:
  void Box(const Vec3f& x0, const Vec3f& y, int lo[3], int hi[3]) const;
  // The candidates of the cell list around x0, sorted; false when x0 is too far out for
  // it (the caller then takes the search of every pair).
  bool Binned_Candidates(const Vec3f& x0, std::vector<Image_Candidate>& out) const;

  float dmax_;
  int natoms_, nops_;
  std::vector<Vec3f> images_, centring_;
  bool centring_box_;
  Vec3f spacing_{};   // distance between lattice planes along each axis (1 / a*)
  double reach_[3]{};  // the search radius in cell fractions along each axis
  bool binned_ = false;
  // The cell list: the sources (image and centring vector) by bin.
  int nb_[3]{1, 1, 1};
  std::vector<int32_t> bin_start_;       // nb0 * nb1 * nb2 + 1
  std::vector<int32_t> source_;          // source number: ((k - 1) * nops + s - 1) * nv + v
  std::vector<double> reduced_;          // 3 per entry: the position brought into [0, 1)
  std::vector<int32_t> shift_;           // 3 per entry: the whole cells taken off
  mutable std::vector<Image_Candidate> scratch_;
};

}  // namespace gemlat
