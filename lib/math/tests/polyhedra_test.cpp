// Polyhedron volumes, centres and planes.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/math/geometry_3d.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Checks volumes, centroids, barycentres and plane fits on small figures whose answers can be
// worked out by hand. The routines report failure through the shared Math3D_Error flag and
// Math3D_Error_Message, so a test reads them straight after the call concerned, with Msg trimming
// the text for comparison. There is no fixture to clear that state: several tests make a failing
// call and then expect a good one to leave the flag false.
std::string Msg() { return std::string(ftext::Trim(Math3D_Error_Message)); }

// Eight corners at plus or minus 1, z varying fastest. The side is 2, hence the expected volume of
// 2 * 2 * 2 = 8.
std::vector<Vec3f> Cube() {
  std::vector<Vec3f> v;
  for (float x : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float z : {-1.0f, 1.0f}) v.push_back({x, y, z});
  return v;
}
// One vertex on each half axis. The coordinate planes cut the solid into 8 corner tetrahedra of
// volume 1/6, which gives the 4/3 expected below.
const std::vector<Vec3f> kOcta{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

TEST(Polyhedra, Volumes) {
  EXPECT_NEAR(Calc_Polyhedron_Volume(8, Cube(), {0, 0, 0}), 8.0f, 1e-5f);
  // The last argument is a point inside the solid. Moving it off centre must not change the
  // volume.
  EXPECT_NEAR(Calc_Polyhedron_Volume(8, Cube(), {0.3f, -0.2f, 0.1f}), 8.0f, 1e-5f);
  EXPECT_NEAR(Calc_Polyhedron_Volume(6, kOcta, {0, 0, 0}), 4.0f / 3.0f, 1e-6f);
  const std::vector<Vec3f> tet{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_NEAR(Calc_Polyhedron_Volume(4, tet, {0.25f, 0.25f, 0.25f}), 1.0f / 6.0f, 1e-6f);
  EXPECT_FALSE(Math3D_Error);
  // The count argument decides, not the vector's length: tet holds four points, but 3 is refused.
  EXPECT_EQ(Calc_Polyhedron_Volume(3, tet, {0, 0, 0}), 0.0f);
  EXPECT_EQ(Msg(), "The number of vertices for polyhedron volume is less than 4");
  // a repeated vertex makes degenerate triangles: they are skipped, not divided by zero
  std::vector<Vec3f> rep = tet;
  rep.push_back(tet[1]);
  const float v = Calc_Polyhedron_Volume(5, rep, {0.25f, 0.25f, 0.25f});
  EXPECT_TRUE(std::isfinite(v));
}

TEST(Polyhedra, CentroidAndBarycentre) {
  Vec3f c, b;
  // The two results differ here. The centroid (1, 1, 0) is the point equally far from the
  // vertices, sqrt(2) from each, while the barycentre is their mean, 2/3 in x.
  Calc_Polyhedron_Centroid(3, std::vector<Vec3f>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, c, b);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_NEAR(c[0], 1.0f, 1e-6f);
  EXPECT_NEAR(c[1], 1.0f, 1e-6f);
  EXPECT_NEAR(c[2], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(b[0], 2.0f / 3.0f);
  std::vector<Vec3f> shifted = kOcta;
  for (auto& p : shifted) p = {p[0] + 1, p[1] + 2, p[2] + 3};
  Calc_Polyhedron_Centroid(6, shifted, c, b);
  EXPECT_FALSE(Math3D_Error);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(c[k], k + 1.0f, 1e-4f);
    EXPECT_NEAR(b[k], k + 1.0f, 1e-6f);
  }
  // The corners of a square lie in one plane, so a whole line of points is equally far from them
  // and no single solution exists.
  Calc_Polyhedron_Centroid(4, std::vector<Vec3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, c, b);
  EXPECT_EQ(Msg(), "Determinant is singular to calculate Centroid point");
  EXPECT_EQ(c, (Vec3f{0, 0, 0}));
  Calc_Polyhedron_Centroid(3, std::vector<Vec3f>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, c, b);
  EXPECT_EQ(Math3D_Error_Message.substr(0, 56), "Imposible to define a Plane with the three given points ");
  Calc_Polyhedron_Centroid(2, std::vector<Vec3f>{{0, 0, 0}, {1, 1, 1}}, c, b);
  EXPECT_EQ(Msg(), "Centroid calculation needs 3 vertives as minimum");

  // Starting from 9 shows that a failing call overwrites both outputs with zeros.
  Vec3f bary{9, 9, 9}, sb{9, 9, 9};
  Calc_Baricenter(0, std::vector<Vec3f>{}, bary, {}, &sb);
  EXPECT_EQ(Msg(), "Number of Points for Baricenter calculations was zero or negative!");
  EXPECT_EQ(bary, (Vec3f{0, 0, 0}));
  EXPECT_EQ(sb, (Vec3f{0, 0, 0}));
  const std::vector<Vec3f> pts{{0, 0, 0}, {2, 4, 6}}, sig{{0.1f, -0.2f, 0.3f}, {0.3f, 0.2f, 0.1f}};
  Calc_Baricenter(2, pts, bary, sig, &sb);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_EQ(bary, (Vec3f{1, 2, 3}));
  // The y deviations are -0.2 and 0.2. A signed mean would give 0, so this value shows that their
  // signs do not cancel.
  EXPECT_NEAR(sb[1], 0.2f, 1e-7f);
  Calc_Baricenter(2, pts, bary, sig);   // standard deviations without sbary
  EXPECT_EQ(bary, (Vec3f{1, 2, 3}));
}

TEST(Planes, ThreePoints) {
  float a, b, c, d;
  Reset_Math3D_Error();
  Get_Plane_From_Three_Points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(d, 0.0f);
  Get_Plane_From_Three_Points({0, 0, 2}, {1, 0, 2}, {0, 1, 2}, a, b, c, d);
  // The plane is a*x + b*y + c*z + d = 0 with a unit normal, so z = 2 gives d = -2.
  EXPECT_EQ(d, -2.0f);
  EXPECT_FALSE(Math3D_Error);
  // collinear points: reported, zeros returned
  Get_Plane_From_Three_Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, a, b, c, d);
  EXPECT_TRUE(Math3D_Error);
  EXPECT_EQ(a + b + c + d, 0.0f);
}

TEST(Planes, BestPlane) {
  const std::vector<Vec3f> sq{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  const std::vector<Vec3f> sg(4, Vec3f{0.01f, 0.01f, 0.01f});
  std::array<float, 4> plane, sp;
  Get_Plane_From_Points(4, sq, sg, plane, &sp);
  EXPECT_FALSE(Math3D_Error) << Msg();
  EXPECT_EQ(plane, (std::array<float, 4>{0, 0, 1, -1}));
  // a tilted plane x + 2y - 2z = 3 (normal (1,2,-2)/3) through six points
  std::vector<Vec3f> tilt;
  // Solving the plane equation for z places all six points exactly on it.
  for (float x : {0.0f, 1.0f, 2.0f})
    for (float y : {0.0f, 1.5f}) tilt.push_back({x, y, (x + 2 * y - 3) / 2});
  const std::vector<Vec3f> ts(6, Vec3f{0.01f, 0.01f, 0.01f});
  Get_Plane_From_Points(6, tilt, ts, plane, &sp);
  EXPECT_FALSE(Math3D_Error) << Msg();
  // A normal and its opposite describe the same plane, so the sign is fixed by plane[0] before
  // comparing. The constant is then -3/3 = -1.
  const float sgn = plane[0] > 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(sgn * plane[0], 1.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(sgn * plane[1], 2.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(sgn * plane[2], -2.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(sgn * plane[3], -1.0f, 1e-4f);
  for (float s : sp) EXPECT_TRUE(std::isfinite(s));
  // fractional coordinates need the matrix
  Get_Plane_From_Points(4, sq, sg, plane, &sp, "  F");
  EXPECT_EQ(Msg(), "You need pass the Metric array to convert Fractional to Orthogonal coordinates!");
  EXPECT_EQ(plane, (std::array<float, 4>{0, 0, 0, 0}));
  // Doubling each axis moves the square from z = 1 to z = 2, hence d = -2 below.
  const Mat3f m{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  Get_Plane_From_Points(4, sq, sg, plane, nullptr, "f", &m);
  EXPECT_FALSE(Math3D_Error);
  EXPECT_NEAR(plane[3], -2.0f, 1e-5f);
  Get_Plane_From_Points(2, sq, sg, plane);
  EXPECT_EQ(Msg(), "The number of Points is less than 3!");
  // zero standard deviations: no infinite weights
  const std::vector<Vec3f> zero(6, Vec3f{0, 0, 0});
  Get_Plane_From_Points(6, tilt, zero, plane, &sp);
  EXPECT_FALSE(Math3D_Error) << Msg();
  EXPECT_NEAR(std::fabs(plane[0]), 1.0f / 3.0f, 1e-4f);
  // With zero deviations given for the points, the plane's own deviations must come back as
  // exactly 0.
  for (float s : sp) EXPECT_EQ(s, 0.0f);
  // three points on a line
  Get_Plane_From_Points(3, std::vector<Vec3f>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, sg, plane);
  EXPECT_TRUE(Math3D_Error);
  EXPECT_EQ(plane, (std::array<float, 4>{0, 0, 0, 0}));
}

}  // namespace
