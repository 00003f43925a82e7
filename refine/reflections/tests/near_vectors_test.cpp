#include "refine/reflections/near_vectors.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace rivano {
namespace {

using V = std::array<float, 3>;

bool Within(const V& a, const V& b, float tol) {
  return std::fabs(a[0] - b[0]) <= tol && std::fabs(a[1] - b[1]) <= tol && std::fabs(a[2] - b[2]) <= tol;
}

// The grid answers what a search of the whole list answers: satellites of random indices
// (steps of 1/8, so that many fall exactly on cell edges and on each other), and queries
// on them, beside them within and beyond the tolerance, across cell edges.
TEST(Near_Vectors, AnswersAsTheWholeListDoes) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> idx(-40, 40);
  std::vector<V> stored;
  Near_Vectors near;
  for (int i = 0; i < 3000; ++i) {
    const V v{idx(gen) / 8.0f, idx(gen) / 8.0f, idx(gen) / 8.0f};
    near.Insert(v, static_cast<int>(stored.size()));
    stored.push_back(v);
  }
  std::uniform_real_distribution<float> off(-3.0e-4f, 3.0e-4f);
  for (const float tol : {1.0e-5f, 1.0e-4f, 2.0e-4f}) {
    for (int q = 0; q < 4000; ++q) {
      const V& base = stored[static_cast<std::size_t>(q % 3000)];
      V v = base;
      if (q % 3 != 0)
        for (float& c : v) c += off(gen);
      if (q % 7 == 0) v = {idx(gen) / 8.0f + 0.0625f, idx(gen) / 8.0f, 0.05f};   // nothing there
      bool whole = false;
      for (const V& w : stored) whole = whole || Within(v, w, tol);
      const bool grid = near.Any_Near(v, tol, [&](int j) { return Within(v, stored[static_cast<std::size_t>(j)], tol); });
      ASSERT_EQ(grid, whole) << tol << " " << v[0] << " " << v[1] << " " << v[2];
    }
  }
}

TEST(Near_Vectors, EdgesOfTheGrid) {
  const float tol = 1.0e-4f;
  const struct {
    V stored, query;
    bool found;
  } cases[] = {
      {{0.05f, 0.0f, 0.0f}, {0.04995f, 0.0f, 0.0f}, true},     // on both sides of a cell edge
      {{-0.05f, 0.0f, 0.0f}, {-0.04995f, 0.0f, 0.0f}, true},   // and of a negative one
      {{0.0f, 0.0f, 0.0f}, {-0.00005f, 0.00005f, -0.00005f}, true},
      {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.0002f}, false},      // beyond the tolerance
      {{9.0e5f, 0.0f, 0.0f}, {9.0e5f, 0.0f, 0.0f}, true},      // beyond the range of the cells
      {{-9.0e5f, 1.0f, 0.0f}, {-9.0e5f, 1.0f, 0.0f}, true},
  };
  for (const auto& c : cases) {
    Near_Vectors near;
    near.Insert(c.stored, 0);
    near.Insert({7.0f, 7.0f, 7.0f}, 1);
    EXPECT_EQ(near.Any_Near(c.query, tol, [&](int j) { return j == 0 && Within(c.query, c.stored, tol); }), c.found)
        << c.query[0] << " " << c.query[1] << " " << c.query[2];
  }
  // Not a number is near nothing, and an empty grid holds nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Near_Vectors near;
  EXPECT_FALSE(near.Any_Near({0, 0, 0}, tol, [](int) { return true; }));
  near.Insert({nan, 0.0f, 0.0f}, 0);
  EXPECT_FALSE(near.Any_Near({nan, 0.0f, 0.0f}, tol, [&](int) { return Within({nan, 0, 0}, {nan, 0, 0}, tol); }));
}

}  // namespace
}  // namespace rivano
