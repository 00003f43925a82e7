/*
 * Checks the cube table, the single-cube helpers and the mesh builder against results worked out
 * apart from them: the cut edges of all 256 corner patterns, crossings placed by hand on one edge,
 * and counts on small periodic maps. Isosurface_Table is shared state, and the first test fills it
 * before reading an entry. The mesh tests reuse one point array from call to call, so their loops
 * stop at the count of the latest call. The error flag is shared too and is reset before the
 * overflow case.
 */
#include <cmath>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "lib/maps/density_maps.h"
#include "lib/maps/isosurface.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// Row k holds the two corners, counted from 1, that edge k + 1 joins. The last two rows break the
// pattern: edge 11 joins 4 and 8, edge 12 joins 3 and 7.
const int kEdgeCorners[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}, {1, 5}, {2, 6}, {4, 8}, {3, 7}};
// Indexed by the type in the second number of a table entry: how many edge numbers one group of
// that type takes up. Type 0 belongs to the empty entries.
const int kPointsOfType[7] = {0, 3, 4, 7, 10, 4, 7};

// An entry is the group count, the type, then the edge numbers. Entry 252 has two groups of three,
// 2 4 9 and 2 9 10, and the set drops the repeats to leave 2, 4, 9, 10.
std::set<int> Edges_Of(int e) {
  const auto& t = Isosurface_Table[e];
  std::set<int> s;
  for (int k = 0; k < t[0] * kPointsOfType[t[1]]; ++k) s.insert(t[2 + k]);
  return s;
}

TEST(IsosurfaceTable, EveryRuleAndTheGivenEntries) {
  Init_Isosurface_Table();
  int types[7] = {0};
  for (int e = 0; e < 256; ++e) {
    const auto& t = Isosurface_Table[e];
    const auto c = Get_Cube_Corners(e);
    std::set<int> cut;
    // An edge is cut when its two corners lie on different sides of the level, which needs no
    // knowledge of how the table was built.
    for (int k = 0; k < 12; ++k)
      if (c[kEdgeCorners[k][0] - 1] != c[kEdgeCorners[k][1] - 1]) cut.insert(k + 1);
    EXPECT_EQ(Edges_Of(e), cut) << "entry " << e;   // exactly the cut edges, each at least once
    EXPECT_LE(t[0] * kPointsOfType[t[1]], 12) << e;
    for (int k = 2 + t[0] * kPointsOfType[t[1]]; k < 14; ++k) EXPECT_EQ(t[k], 0) << e;
    // Swapping inside and outside turns entry e into 255 - e and leaves the same edges cut, though
    // the two entries may group them differently.
    EXPECT_EQ(Edges_Of(e), Edges_Of(255 - e)) << e;
    if (e == 0 || e == 255) {
      EXPECT_EQ(t[0], 0);
    } else if (e < 128) {
      ++types[t[1]];
      if (t[1] == 5) {
        EXPECT_EQ(t[0], 2) << e;
      }
    } else {
      // The upper half is made of separate triangles. Four of them use 12 edge numbers, which fill
      // positions 2 to 13 of the entry.
      EXPECT_EQ(t[1], 1) << e;
      EXPECT_GE(t[0], 1) << e;
      EXPECT_LE(t[0], 4) << e;
    }
  }
  // The six counts add up to 127, the number of entries from 1 to 127, so none of those can be
  // left with type 0.
  EXPECT_EQ(types[1], 45);
  EXPECT_EQ(types[2], 18);
  EXPECT_EQ(types[3], 45);
  EXPECT_EQ(types[4], 12);
  EXPECT_EQ(types[5], 4);
  EXPECT_EQ(types[6], 3);
  for (int e : {27, 39, 78, 114}) EXPECT_EQ(Isosurface_Table[e][1], 5) << e;
  for (int e : {31, 55, 59}) EXPECT_EQ(Isosurface_Table[e][1], 6) << e;
  struct Given {
    int entry, groups, type;
    std::vector<int> edges;
  } given[] = {
      {1, 1, 1, {1, 4, 9}}, {254, 1, 1, {1, 4, 9}}, {3, 1, 2, {2, 4, 9, 10}}, {252, 2, 1, {2, 4, 9, 2, 9, 10}},
      {7, 1, 3, {9, 10, 12, 3, 4, 9, 12}}, {248, 3, 1, {3, 4, 12, 4, 9, 12, 9, 10, 12}}, {15, 1, 2, {9, 10, 12, 11}},
      {240, 2, 1, {9, 10, 11, 10, 11, 12}}, {228, 4, 1, {2, 3, 5, 2, 5, 8, 2, 5, 10, 3, 8, 11}},
      {30, 1, 4, {5, 8, 9, 10, 11, 12, 1, 10, 11, 4}}, {31, 1, 6, {5, 10, 8, 11, 12, 10, 8}},
      {90, 4, 1, {1, 4, 9, 2, 3, 12, 5, 6, 10, 7, 8, 11}}, {165, 4, 1, {1, 4, 9, 2, 3, 12, 5, 6, 10, 7, 8, 11}},
      {127, 1, 1, {7, 8, 11}}, {128, 1, 1, {7, 8, 11}},
  };
  // Compares the edge numbers in their stored order, which the set comparison above cannot see.
  for (const Given& g : given) {
    const auto& t = Isosurface_Table[g.entry];
    EXPECT_EQ(t[0], g.groups) << g.entry;
    EXPECT_EQ(t[1], g.type) << g.entry;
    for (std::size_t k = 0; k < g.edges.size(); ++k) EXPECT_EQ(t[2 + k], g.edges[k]) << g.entry << " edge " << k;
  }
  // On an ambiguous face the two corners of the minority side are cut off apart: corners 1
  // and 3 above (entry 5) give two triangles, not a band.
  EXPECT_EQ(Isosurface_Table[5][0], 2);
  EXPECT_EQ(Isosurface_Table[5][1], 1);
}

TEST(IsosurfaceCube, IndexCornersMidpointsAndCrossings) {
  // Corner 1 is the lowest bit. The flag gives the complement, so the two answers for the same
  // corners add up to 255.
  EXPECT_EQ(Get_Cube_Index({1, 0, 0, 0, 0, 0, 0, 0}, false), 1);
  EXPECT_EQ(Get_Cube_Index({1, 0, 0, 0, 0, 0, 0, 0}, true), 254);
  EXPECT_EQ(Get_Cube_Index({1, 1, 1, 1, 1, 1, 1, 1}, false), 0);
  EXPECT_EQ(Get_Cube_Index({1, 1, 1, 1, 1, 1, 1, 1}, true), 255);
  EXPECT_EQ(Get_Cube_Corners(0b10000101), (std::array<int, 8>{1, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Get_Cube_Edge_Midpoint(8), (Vec3f{0, 0.5f, 1}));
  // There is no edge 13; a number outside 1 to 12 is expected to give the origin.
  EXPECT_EQ(Get_Cube_Edge_Midpoint(13), (Vec3f{0, 0, 0}));
  // The level 0.5 lies a quarter of the way from 0 to 2, so x is 0.25. With the two values
  // exchanged it is 0.75.
  EXPECT_EQ(Get_Cube_Edge_Crossing(1, 0.5f, 0, 2, 0, 0, 0, 0, 0, 0), (Vec3f{0.25f, 0, 0}));
  EXPECT_EQ(Get_Cube_Edge_Crossing(1, 0.5f, 2, 0, 0, 0, 0, 0, 0, 0), (Vec3f{0.75f, 0, 0}));
  EXPECT_EQ(Get_Cube_Edge_Crossing(3, 1.0f, 0, 0, 0, 4, 0, 0, 0, 0), (Vec3f{0.75f, 1, 0}));   // corner 4 at x = 0
  EXPECT_EQ(Get_Cube_Edge_Crossing(12, 1.0f, 0, 0, 3, 3, 0, 0, 3, 0), (Vec3f{1, 1, 0.5f}));   // a flat edge
}

// Each term has period 1 along the cell axes, so the value at grid point n would equal the one at
// 0 and the map can be continued past its faces.
Array3<float> Cos_Map(int n) {
  Array3<float> rho(n, n, n);
  const double pi2 = 6.283185307179586;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const double x = double(i) / n, y = double(j) / n, z = double(k) / n;
        rho(i, j, k) = static_cast<float>(std::cos(pi2 * x) + std::cos(pi2 * y) * 0.8 + std::cos(pi2 * (z + 0.1)) * 0.6 +
                                          0.3 * std::sin(pi2 * (x + y)));
      }
  return rho;
}

TEST(IsosurfaceMesh, CutEdgesAgreeWithMarchingCubes) {
  // skimage.measure.marching_cubes on the same 8^3 map, padded periodically, level 0.35:
  // its vertices lie on 226 distinct grid edges of the cell.
  const int n = 8;
  const Array3<float> rho = Cos_Map(n);
  Matrix<float> pts(4, 20000);
  std::array<int, 1> np{};
  const float level = 0.35f;
  for (const char* mode : {"POLY", "TRIANGLES"}) {
    Calc_Isosurface_Mesh(rho, {n, n, n}, 1, std::span<const float>(&level, 1), mode, np, pts);
    std::set<std::tuple<int, int, int, int>> edges;
    for (int p = 0; p < np[0]; ++p) {
      // A vertex on a grid edge has two coordinates on grid planes and one between them. The odd
      // one out gives the axis, and its floor gives the lower end of the edge.
      int cell[3], axis = -1;
      for (int a = 0; a < 3; ++a) {
        const float g = pts(a, p) * n;
        const float r = std::round(g);
        if (std::fabs(g - r) < 1e-3f) {
          // The remainder is taken twice because it keeps the sign in C++: -1 % 8 is -1, and
          // adding 8 before the second remainder gives 7.
          cell[a] = ((static_cast<int>(r) % n) + n) % n;
        } else {
          axis = a;
          cell[a] = ((static_cast<int>(std::floor(g)) % n) + n) % n;
        }
      }
      ASSERT_GE(axis, 0);
      // The set merges vertices shared by neighbouring polygons and periodic images of the same
      // edge.
      edges.insert({cell[0], cell[1], cell[2], axis});
    }
    EXPECT_EQ(edges.size(), 226u) << mode;
  }
}

TEST(IsosurfaceMesh, SinglePointLevelsLimitsStepsAndOverflow) {
  const int n = 6;
  Array3<float> rho(n, n, n, 0.0f);
  Matrix<float> pts(4, 5000);
  std::array<int, 2> np{};
  const float levels[2] = {0.5f, 2.0f};
  Calc_Isosurface_Mesh(rho, {n, n, n}, 2, levels, "POLY", np, pts);
  EXPECT_EQ(np[0], 0);
  rho(2, 3, 4) = 1.0f;
  Calc_Isosurface_Mesh(rho, {n, n, n}, 1, levels, "POLY", np, pts);
  // One triangle for each cube with the point or a periodic image of it as a corner: the
  // origins run from -1 to 7, so along z (point 5 of 6) the image at -1 adds a layer.
  EXPECT_EQ(np[0], 2 * 2 * 3 * 3);
  // The fourth row carries the number of the level, counted from 1, and not its value of 0.5.
  for (int p = 0; p < np[0]; ++p) EXPECT_EQ(pts(3, p), 1.0f);
  int poly = np[0];
  Calc_Isosurface_Mesh(rho, {n, n, n}, 1, levels, "tr", np, pts);
  EXPECT_EQ(np[0], poly);
  // Two levels: the points of level 1 first.
  rho(0, 0, 0) = 3.0f;
  // The point of height 1 passes the first level alone; the new point of height 3 passes both, so
  // the second count comes from it.
  Calc_Isosurface_Mesh(rho, {n, n, n}, 2, levels, "POLY", np, pts);
  EXPECT_GT(np[0], 0);
  EXPECT_GT(np[1], 0);
  // Limits in either order mean the same; steps of 2 put the vertices on grid points.
  std::array<int, 2> a{}, b{};
  const std::array<float, 6> l1 = {0.5f, 0.0f, 0, 1, 0, 1}, l2 = {0.0f, 0.5f, 0, 1, 0, 1};
  Calc_Isosurface_Mesh(rho, {n, n, n}, 1, levels, "POLY", a, pts, &l1);
  Calc_Isosurface_Mesh(rho, {n, n, n}, 1, levels, "POLY", b, pts, &l2);
  EXPECT_EQ(a[0], b[0]);
  const std::array<int, 3> st = {2, 2, 2};
  Calc_Isosurface_Mesh(rho, {n, n, n}, 1, levels, "POLY", a, pts, nullptr, &st);
  for (int p = 0; p < a[0]; ++p)
    for (int ax = 0; ax < 3; ++ax) {
      const float g = pts(ax, p) * n;
      // The middle of an edge two steps long is one whole step from either end. A vertex
      // interpolated at 0.5 between 3 and 0 would lie 5/3 steps from the higher point and fail
      // here.
      EXPECT_NEAR(g, std::round(g), 1e-4f);
    }
  // More points than the array holds: the flag, nothing stored beyond it.
  Matrix<float> small(4, 10, -7.0f);
  // Clears the flag so that the check below speaks for the next call and not for an earlier one.
  Reset_Maps_Error();
  Calc_Isosurface_Mesh(rho, {n, n, n}, 1, levels, "POLY", a, small);
  EXPECT_TRUE(Err_Maps);
  EXPECT_LE(a[0], 10);
  EXPECT_EQ(std::string(ftext::Trim(Err_Maps_Mess)), "The number of points (ntr+3) is higher than Max_Points: 500000!");
}

}  // namespace
}  // namespace gemlat
