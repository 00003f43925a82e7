/*
 * Checks contour lines and resampled boxes and sections of maps against values that can be found
 * without the code under test. The contour test compares crossings on the grid lines, then reuses
 * its segment array and running count to show that later calls append. The resampling test reads a
 * map whose values spell out their own indices, so a wrong axis or a wrong wrap shows up as a
 * wrong number.
 */
#include <cmath>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "lib/maps/map_sections.h"

namespace gemlat {
namespace {

TEST(ContourSegments, AgreeWithIndependentContouring) {
  // contourpy (serial) on the same grid: 15 distinct crossing points on the grid lines for
  // each level; three of them for level 0.13 are (0.1472, 0), (0.1693, 0.5), (1, 1.374).
  const int ni = 7, nj = 6;
  // The spacing is uneven on purpose of the check: a contour that took the grid as regular would
  // miss the expected crossings.
  const std::vector<float> x = {0, 1, 2.5f, 3, 4, 5.5f, 6}, y = {0, 0.5f, 1.5f, 2, 3, 4};
  Matrix<float> d(ni, nj);
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j < nj; ++j)
      d(i, j) = static_cast<float>(std::sin(double(x[i]) * 0.9) * std::cos(double(y[j]) * 1.1) + 0.1 * double(x[i]));
  const std::vector<float> z = {0.13f, 0.57f};
  Matrix<float> seg(3, 2000);
  int np = 0;
  // The index bounds count from 1 although the matrix is read from 0. The count goes in as well as
  // out, so it must start at zero.
  Calc_Contour_Segments(d, 1, ni, 1, nj, x, y, z, 2, np, seg);
  ASSERT_GT(np, 0);
  // Points are stored in pairs, the two ends of a segment.
  EXPECT_EQ(np % 2, 0);
  for (int k = 1; k <= 2; ++k) {
    std::set<std::pair<long, long>> on_lines;
    for (int p = 0; p < np; ++p) {
      if (seg(2, p) != static_cast<float>(k)) continue;
      const float px = seg(0, p), py = seg(1, p);
      bool on = false;
      // Segment ends inside a grid cell depend on how the cell is divided, so just those on a grid
      // line are compared.
      for (float g : x) on = on || std::fabs(px - g) < 1e-5f;
      for (float g : y) on = on || std::fabs(py - g) < 1e-5f;
      // Rounding to 1e-4 makes one key of an end shared by adjoining segments.
      if (on) on_lines.insert({std::lround(px * 1e4), std::lround(py * 1e4)});
    }
    EXPECT_EQ(on_lines.size(), 15u) << "level " << k;
    if (k == 1) {
      EXPECT_EQ(on_lines.count({1472, 0}), 1u);
      EXPECT_EQ(on_lines.count({1693, 5000}), 1u);
      EXPECT_EQ(on_lines.count({10000, 13740}), 1u);
    }
  }
  // A second call appends; a grid outside the levels adds nothing.
  const int first = np;
  Matrix<float> flat(2, 2, 5.0f);
  Calc_Contour_Segments(flat, 1, 2, 1, 2, std::vector<float>{0, 1}, std::vector<float>{0, 1}, z, 2, np, seg);
  EXPECT_EQ(np, first);
  Matrix<float> cell(2, 2);
  cell(0, 0) = 0;
  cell(0, 1) = 0;
  cell(1, 0) = 1;
  cell(1, 1) = 1;
  const std::vector<float> half = {0.5f};
  Calc_Contour_Segments(cell, 1, 2, 1, 2, std::vector<float>{0, 1}, std::vector<float>{0, 1}, half, 1, np, seg);
  EXPECT_EQ(np - first, 4);
  for (int p = first; p < np; ++p) EXPECT_FLOAT_EQ(seg(0, p), 0.5f);
  // A full array drops further segments.
  Matrix<float> tiny(3, 3);
  int nt = 0;
  Calc_Contour_Segments(d, 1, ni, 1, nj, x, y, z, 2, nt, tiny);
  // Three columns have room for one segment of two points; the column left over cannot hold
  // another pair.
  EXPECT_EQ(nt, 2);
}

// With n up to 10 each value names its own indices: 345 is the point (3, 4, 5).
Array3<float> Numbered_Map(int n) {
  Array3<float> rho(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) rho(i, j, k) = 100.0f * i + 10.0f * j + k;
  return rho;
}

TEST(MapResampling, BoxesAndSections) {
  const int n = 8;
  const Array3<float> rho = Numbered_Map(n);
  Array3<float> box;
  // An upper limit a hair above 1 must still give n + 1 planes, the last of which repeats plane 0.
  Extract_Rho_Box(rho, {n, n, n}, {0, 1.000004f, 0, 1, 0, 1}, box);
  ASSERT_EQ(box.nx(), n + 1);
  EXPECT_EQ(box(n, 3, 2), rho(0, 3, 2));
  EXPECT_EQ(box(5, 6, 7), rho(5, 6, 7));
  Extract_Rho_Box(rho, {n, n, n}, {-0.25f, 0.75f, 0, 1, 0, 0.5f}, box);
  EXPECT_FLOAT_EQ(box(0, 2, 0), rho(6, 2, 0));   // x = -0.25 is the grid plane at 0.75
  EXPECT_FLOAT_EQ(box(2, 2, 1), rho(0, 2, 0) + 0.5f * (rho(0, 2, 1) - rho(0, 2, 0)));   // z halfway
  Matrix<float> sec;
  // Nine samples from 0 to 1 are 1/8 apart and fall on the grid points, so the section should
  // return map values, with sample 8 wrapping to 0.
  Calc_Rho_Section(rho, {n, n, n}, 1, 1, {0, 0, 1, 1}, {n + 1, n + 1}, sec);
  for (int a = 0; a <= n; ++a)
    for (int b = 0; b <= n; ++b) EXPECT_NEAR(sec(a, b), rho(a % n, b % n, 0), 2e-3f) << a << "," << b;
  Matrix<float> sec2;
  Calc_Rho_Section(rho, {n, n, n}, 1, n + 1, {0, 0, 1, 1}, {n + 1, n + 1}, sec2);
  EXPECT_EQ(sec2(3, 4), sec(3, 4));   // layer n + 1 reads layer 1
  Calc_Rho_Section(rho, {n, n, n}, 2, 3, {0, 0, 0.5f, 0.5f}, {5, 5}, sec);
  EXPECT_NEAR(sec(4, 4), rho(2, 4, 4), 1e-3f);   // u along axis 2, v along axis 3, layer 3 of axis 1
}

}  // namespace
}  // namespace gemlat
