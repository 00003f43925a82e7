#include "refine/reflections/near_vectors.h"

#include <algorithm>
#include <cmath>

namespace rivano {

namespace {
// Cell indices are kept within 21 bits each (an index of 10^6 is a component of 50 000 at
// the usual cell): beyond, vectors share the border cells, which only adds candidates; a
// component that is not a number goes with the origin and is left to the test.
constexpr std::int64_t kHalfRange = std::int64_t{1} << 20;
}  // namespace

std::int64_t Near_Vectors::Index(double x) const {
  const double c = std::floor(x / cell_);
  const double lim = static_cast<double>(kHalfRange - 1);
  return std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -lim, lim)) : 0;
}

std::int64_t Near_Vectors::Key(std::int64_t a, std::int64_t b, std::int64_t c) {
  return ((a + kHalfRange) << 42) | ((b + kHalfRange) << 21) | (c + kHalfRange);
}

void Near_Vectors::Insert(const std::array<float, 3>& v, int index) {
  cells_[Key(Index(v[0]), Index(v[1]), Index(v[2]))].push_back(index);
}

}  // namespace rivano
