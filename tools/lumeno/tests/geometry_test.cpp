// The viewer's vector and quaternion routines, and the convex hull of coordination
// polyhedra (against scipy.spatial.ConvexHull, values committed below).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tools/lumeno/convex_hull.h"
#include "tools/lumeno/vector_quaternion.h"

namespace {

using lumeno::Quaternion;
using lumeno::Vec3;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

const float kC45 = std::cos(3.14159265f / 4);

TEST(Quaternions, AxisAngleProductAndRotation) {
  Quaternion q = lumeno::Quaternion_From_Axis_Angle(90, {0, 0, 2});
  EXPECT_NEAR(q[0], kC45, 1e-6);
  EXPECT_NEAR(q[3], kC45, 1e-6);
  EXPECT_EQ(q[1], 0.0f);
  EXPECT_EQ(lumeno::Quaternion_From_Axis_Angle(30, {0, 0, 0}), (Quaternion{1, 0, 0, 0}));
  float angle = -1;
  Vec3 axis{9, 9, 9};
  lumeno::Quaternion_To_Axis_Angle({1, 0, 0, 0}, angle, axis);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(axis, (Vec3{0, 0, 0}));
  lumeno::Quaternion_To_Axis_Angle({kC45, 0, kC45, 0}, angle, axis);
  EXPECT_NEAR(angle, 90.0f, 1e-4);
  EXPECT_NEAR(axis[1], 1.0f, 1e-5);
  // Rotations about x and y: the two orders differ in the sign of z.
  const Quaternion qx = lumeno::Quaternion_From_Axis_Angle(90, {1, 0, 0});
  const Quaternion qy = lumeno::Quaternion_From_Axis_Angle(90, {0, 1, 0});
  const Quaternion a = lumeno::Quaternion_Product(qx, qy), b = lumeno::Quaternion_Product(qy, qx);
  EXPECT_NEAR(a[3], -b[3], 1e-6);
  EXPECT_GT(std::fabs(a[3]), 0.1f);
  Vec3 out;
  lumeno::Rotate_By_Quaternion(out, {kC45, 0, 0, kC45}, {1, 0, 0});
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
  EXPECT_NEAR(out[1], 1.0f, 1e-6);
  // Axis and angle survive the round trip.
  lumeno::Quaternion_To_Axis_Angle(lumeno::Quaternion_From_Axis_Angle(37.5f, {1, 2, 2}), angle, axis);
  EXPECT_NEAR(angle, 37.5f, 1e-3);
  EXPECT_NEAR(axis[0], 1.0f / 3, 1e-4);
  EXPECT_NEAR(axis[2], 2.0f / 3, 1e-4);
}

double Hull_Volume(const lumeno::Hull_Drawing& h) {
  double v = 0;
  for (const auto& t : h.Triangles) {
    const Vec3 &a = t[0], &b = t[1], &c = t[2];
    v += (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6.0;
  }
  return v;
}

// Every normal points away from the centroid of the hull.
void Expect_Outward(const lumeno::Hull_Drawing& h, const Vec3& inside) {
  for (std::size_t i = 0; i < h.Triangles.size(); ++i) {
    const Vec3 d = {h.Triangles[i][0][0] - inside[0], h.Triangles[i][0][1] - inside[1], h.Triangles[i][0][2] - inside[2]};
    EXPECT_GT(lumeno::Vec_Dot(d, h.Normals[i]), 0.0f) << i;
  }
}

TEST(ConvexHull, SolidsAgainstScipy) {
  struct Case {
    const char* name;
    std::vector<float> pts;
    std::size_t triangles, edges;
    double volume;
  };
  const std::vector<float> random14 = {
      1.220f,  1.232f,  0.061f,  -0.857f, -1.784f, -0.467f, -0.366f, -1.819f, -1.805f, 1.997f,  0.609f,
      -1.062f, -0.260f, 1.897f,  1.591f,  1.377f,  -0.430f, -0.028f, 0.707f,  -1.757f, 0.222f,  -0.914f,
      1.519f,  -1.743f, 0.717f,  1.480f,  -1.091f, 1.582f,  1.489f,  -1.926f, 0.830f,  -1.995f, 0.013f,
      -0.253f, -1.187f, -0.700f, 1.225f,  -0.734f, -1.404f, 0.794f,  -0.206f, 1.196f};
  std::vector<float> cube;
  for (int i = 0; i < 8; ++i) cube.insert(cube.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  std::vector<float> octa = {0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};   // centre first
  std::vector<float> dup = cube;
  dup.insert(dup.end(), {1, 1, 1, 0.5f, 0.5f, 0.5f, 0.2f, 0.7f, 0.4f});
  const Case cases[] = {
      // scipy: ConvexHull(points).nsimplex, .volume
      {"random 14", random14, 20, 30, 16.921744},
      {"tetrahedron", {1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1}, 4, 6, 8.0 / 3},
      {"cube", cube, 12, 12, 1.0},
      {"octahedron and centre", octa, 8, 12, 4.0 / 3},
      {"cube, duplicate and inner points", dup, 12, 12, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumeno::Hull_Drawing h;
    lumeno::chull3D(3, c.pts, true, h);
    EXPECT_FALSE(lumeno::Hull_Error);
    EXPECT_EQ(h.Triangles.size(), c.triangles);
    EXPECT_EQ(h.Edges.size(), c.edges);
    EXPECT_NEAR(Hull_Volume(h), c.volume, 1e-4);
    Vec3 mid{0, 0, 0};
    const std::size_t n = c.pts.size() / 3;
    for (std::size_t i = 0; i < n; ++i)
      for (int a = 0; a < 3; ++a) mid[a] += c.pts[3 * i + a] / n;
    Expect_Outward(h, mid);
  }
  // scipy's hull vertices of the random set: 0-7, 9, 10, 12, 13 (8 and 11 inside).
  lumeno::Hull_Drawing h;
  lumeno::chull3D(3, random14, false, h);
  std::set<int> on;
  for (const auto& t : h.Triangles)
    for (const auto& v : t)
      for (int i = 0; i < 14; ++i)
        if (v[0] == random14[3 * i] && v[1] == random14[3 * i + 1] && v[2] == random14[3 * i + 2]) on.insert(i);
  EXPECT_EQ(on, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13}));
  EXPECT_TRUE(h.Edges.empty());
}

// The neighbours of a centre in a cell of a 0.59 A edge: images of one site that differ
// from the planes y = +-1.4007 by rounding alone. Taken as outside those planes, each such
// image made faces that overlap, and the set repeated (bonds listed twice) gave a million
// triangles. Expected: hull_reference.py (tests/tools), which finds the faces apart.
TEST(ConvexHull, NearlyCoplanarImagesGiveOneHull) {
  const std::vector<float> images = {
      -0.181141064f, -1.4007417f, -1.47944999f, -0.115908682f, -1.4007417f, -1.47944999f, -0.115908749f, -1.40074182f, 0.00029589f,
      -0.181141183f, -1.40074193f, 1.47944999f, -0.181141123f, -1.40074182f, 0.00029589f, -0.115908816f, -1.40074193f, 1.47944999f,
      -0.478191197f, 1.40074193f, -1.47944999f, -0.412958801f, 1.40074193f, -1.47944999f, -0.41295886f, 1.40074182f, 0.0f,
      -0.478191316f, 1.4007417f, 1.47944999f, -0.478191257f, 1.40074182f, 0.00029589f, -0.41295892f, 1.4007417f, 1.47944999f,
      0.41295892f, -1.4007417f, -1.47944999f, 0.478191316f, -1.4007417f, -1.47944999f, 0.478191257f, -1.40074182f, 0.00029589f,
      0.412958801f, -1.40074193f, 1.47944999f, 0.41295886f, -1.40074182f, 0.00029589f, 0.478191197f, -1.40074193f, 1.47944999f,
      0.115908816f, 1.40074193f, -1.47944999f, 0.181141183f, 1.40074193f, -1.47944999f, 0.181141123f, 1.40074182f, 0.0f,
      0.115908682f, 1.4007417f, 1.47944999f, 0.115908749f, 1.40074182f, 0.00029589f, 0.181141064f, 1.4007417f, 1.47944999f,
      1.07229125f, -1.40074182f, 0.00029589f, 1.00705898f, -1.40074182f, 0.00029589f, 0.775241137f, 1.40074182f, 0.0f,
      0.71000874f, 1.40074182f, 0.00029589f,
  };
  for (int copies : {1, 4}) {
    SCOPED_TRACE(copies);
    std::vector<float> pts;
    for (int k = 0; k < copies; ++k) pts.insert(pts.end(), images.begin(), images.end());
    lumeno::Hull_Drawing h;
    lumeno::chull3D(3, pts, true, h);
    EXPECT_FALSE(lumeno::Hull_Error) << lumeno::Hull_Message;
    EXPECT_LT(h.Triangles.size(), 2 * images.size() / 3);
    EXPECT_NEAR(Hull_Volume(h), 7.9278321, 1e-4);
    Expect_Outward(h, {0.3f, 0.0f, 0.0f});
  }
}

// A square-planar centre: the planar hull (the whole square, both sides, its four edges),
// not the triangle of three of its corners.
TEST(ConvexHull, FlatSetGivesItsPlanarHull) {
  const std::vector<float> square = {0, 0, 0, 2, 0, 0, 2, 0, 2, 0, 0, 2, 1, 0, 1};
  lumeno::Hull_Drawing h;
  lumeno::chull3D(3, square, true, h);
  EXPECT_TRUE(lumeno::Hull_Error);
  EXPECT_EQ(Trimmed(lumeno::Hull_Message), "The Hull is coplanar.");
  EXPECT_TRUE(h.Planar);
  EXPECT_EQ(h.Triangles.size(), 4u);   // two triangles, each from both sides
  EXPECT_EQ(h.Edges.size(), 4u);
  double area = 0;
  for (std::size_t i = 0; i < h.Triangles.size(); i += 2) area += 0.5 * lumeno::Vec_Norm(h.Normals[i]);
  EXPECT_NEAR(area, 4.0, 1e-5);
  EXPECT_NEAR(h.Normals[0][1], -h.Normals[1][1], 1e-6);
}

TEST(ConvexHull, Failures) {
  lumeno::Hull_Drawing h;
  lumeno::chull3D(3, std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, true, h);
  EXPECT_EQ(Trimmed(lumeno::Hull_Message), " At least 4 points are required for 3D convex Hull");
  lumeno::chull3D(2, std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}, true, h);
  EXPECT_EQ(Trimmed(lumeno::Hull_Message), " Points not of dimension 3");
  lumeno::chull3D(3, std::vector<float>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, true, h);
  EXPECT_TRUE(lumeno::Hull_Error);
  EXPECT_EQ(Trimmed(lumeno::Hull_Message), "All points are collinear.");
  EXPECT_TRUE(h.Triangles.empty());
  // The message stays through a later good hull.
  lumeno::chull3D(3, std::vector<float>{1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1}, true, h);
  EXPECT_FALSE(lumeno::Hull_Error);
  EXPECT_EQ(Trimmed(lumeno::Hull_Message), "All points are collinear.");
  EXPECT_EQ(lumeno::Hull_Message.size(), 120u);
}

}  // namespace
