// Near_Vectors: the three-vectors a reflection generation has accepted, by the cell of a grid
// they fall in, so that the test of a new vector against them (the same vector, its opposite
// or an equivalent, within a tolerance) looks at the few stored near it instead of walking
// the whole list for every new one. Any_Near calls a test for the vectors of the cells that
// the box of half-width tol about q meets, which hold every vector within tol of q in each
// component; the test decides, so the answer is the one a search of the whole list gives.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace rivano {

class Near_Vectors {
 public:
  // Cells of the given edge: much larger than the tolerances asked, much smaller than the
  // distance between reflections (0.05 suits both for indices and propagation vectors).
  explicit Near_Vectors(double cell = 0.05) : cell_(cell > 0.0 ? cell : 1.0) {}
  void Insert(const std::array<float, 3>& v, int index);
  // True as soon as test(index) is true for a stored vector within tol of q in each
  // component (vectors a little farther may be offered too).
  template <class Test>
  bool Any_Near(const std::array<float, 3>& q, float tol, Test&& test) const {
    if (cells_.empty()) return false;
    std::array<std::int64_t, 3> lo{}, hi{};
    // The box is widened a little so that no rounding of its edges leaves a cell out.
    const double t = 1.01 * static_cast<double>(tol) + 1.0e-12;
    for (std::size_t k = 0; k < 3; ++k) {
      lo[k] = Index(static_cast<double>(q[k]) - t);
      hi[k] = Index(static_cast<double>(q[k]) + t);
    }
    for (std::int64_t a = lo[0]; a <= hi[0]; ++a)
      for (std::int64_t b = lo[1]; b <= hi[1]; ++b)
        for (std::int64_t c = lo[2]; c <= hi[2]; ++c) {
          const auto it = cells_.find(Key(a, b, c));
          if (it == cells_.end()) continue;
          for (const int index : it->second)
            if (test(index)) return true;
        }
    return false;
  }

 private:
  std::int64_t Index(double x) const;
  static std::int64_t Key(std::int64_t a, std::int64_t b, std::int64_t c);
  double cell_;
  std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

}  // namespace rivano
