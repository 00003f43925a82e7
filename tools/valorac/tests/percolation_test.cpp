// Percolation energies of landscapes of ours, the node merge of the isosurface points and
// the binary grid files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>

#include "lib/cell/cell_types.h"
#include "lib/maps/isosurface.h"
#include "lib/symmetry/grid_export.h"
#include "platform/units/units.h"
#include "tools/valorac/percolation.h"

using namespace valorac;
using gemlat::Array3;

namespace {

// Every test process works in a folder of its own: CTest runs the tests in parallel.
struct Own_Folder : ::testing::Environment {
  void SetUp() override { std::filesystem::current_path(::testing::TempDir()); }
};
const auto* const own_folder = ::testing::AddGlobalTestEnvironment(new Own_Folder);

}  // namespace

namespace {

constexpr double Pi = 3.14159265358979323846;

// low along x = y = 1/2, a barrier of 3 at z = 1/2 along c; 4 across the a and b faces
Array3<float> Channel(int n) {
  Array3<float> e(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        const double x = double(i) / n, y = double(j) / n, z = double(k) / n;
        e(i, j, k) = static_cast<float>(2 * (2 - std::cos(2 * Pi * (x - .5)) - std::cos(2 * Pi * (y - .5))) +
                                        1.5 * (1 - std::cos(2 * Pi * z)));
      }
  return e;
}

int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

// Percolating axes of the channel map against scipy.ndimage.label of the points below the
// level, the map tiled three cells along each axis (c from 3.5, a and b from 4.5 on the
// ladder 0, 0.5, ...): the isosurface graph agrees within one ladder step.
TEST(Percolation, Channel_Axes_Within_One_Ladder_Step_Of_Labelling) {
  const Array3<float> e = Channel(24);
  std::array<float, 3> perc{-1, -1, -1};
  PERCOL_ANALYSIS(e, 0, 0, 6, 0.5f, perc);
  EXPECT_GE(perc[2], 3.0f);
  EXPECT_LE(perc[2], 4.0f);
  for (int k : {0, 1}) {
    EXPECT_GE(perc[k], 4.0f);
    EXPECT_LE(perc[k], 5.0f);
  }
  // only c is open below 4: a and b keep the caller's values
  std::array<float, 3> low{-1, -1, -1};
  PERCOL_ANALYSIS(e, 0, 0, 3.9f, 0.5f, low);
  EXPECT_EQ(low[0], -1);
  EXPECT_EQ(low[1], -1);
  EXPECT_EQ(low[2], perc[2]);
  // e_min subtracted from what is stored; the ladder refined near the first result
  std::array<float, 3> fine{-1, -1, -1};
  const int c = 3;
  PERCOL_ANALYSIS(e, 1.0f, perc[2] + 1.0f - 0.5f, perc[2] + 1.01f, 0.1f, fine, &c);
  EXPECT_GT(fine[2], perc[2] - 0.55f);
  EXPECT_LE(fine[2], perc[2] + 0.001f);
}

TEST(Percolation, Axis_Stop_Ladder_And_Listing) {
  const Array3<float> e = Channel(16);
  std::array<float, 3> perc{-1, -1, -1};
  units::Reset_All();
  units::Open(9, "perc.lst", {.status = "replace"});
  const int lun = 9;
  PERCOL_ANALYSIS(e, 0, 0, 3.0f, 0.5f, perc, nullptr, &lun);   // c closed below 3: 7 levels
  units::Close(9);
  std::ifstream in("perc.lst");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Count(text, "Energy above the minimum = "), 7);
  EXPECT_NE(text.find("======== PERCOL_ANALYSIS ========"), std::string::npos);
  EXPECT_NE(text.find("Percolation along a: No"), std::string::npos);
  EXPECT_NE(text.find("Number of connected components found after  applying boundary conditions: "),
            std::string::npos);
  // axis 3: the scan stops at the first level where c percolates
  std::array<float, 3> c_only{-1, -1, -1};
  const int axis = 3;
  PERCOL_ANALYSIS(e, 0, 0, 10, 0.5f, c_only, &axis);
  EXPECT_GT(c_only[2], 0);
  EXPECT_EQ(c_only[0], -1);
  // a step of 0 analyses one level and returns
  std::array<float, 3> one{-1, -1, -1};
  PERCOL_ANALYSIS(e, 0, 5, 10, 0, one);
  EXPECT_EQ(one[2], 5.0f);
}

TEST(Percolation, Pocket_On_A_Face_Joined_And_Closed) {
  // a low sphere of radius 0.2 round (0, 1/2, 1/2): the cell face cuts its surface in two
  const int n = 20;
  Array3<float> e(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        double x = double(i) / n;
        if (x > 0.5) x -= 1;
        const double y = double(j) / n - 0.5, z = double(k) / n - 0.5;
        e(i, j, k) = static_cast<float>(std::min(10.0, 100 * (x * x + y * y + z * z)));
      }
  std::array<float, 3> perc{-1, -1, -1};
  PERCOL_ANALYSIS(e, 0, 4, 4, 1, perc);
  EXPECT_EQ(perc, (std::array<float, 3>{-1, -1, -1}));
  EXPECT_GE(Percol_Last.N_Comp, 2);
  EXPECT_EQ(Percol_Last.N_Super, 1);
  // the whole cell below or above the level: no surface
  PERCOL_ANALYSIS(e, 0, 20, 30, 5, perc);
  EXPECT_EQ(Percol_Last.Total, 0);
  EXPECT_EQ(perc, (std::array<float, 3>{-1, -1, -1}));
}

// The node merge through the cells of the spatial hash gives every point the node that
// the backward scan over all earlier points gives it.
TEST(Percolation, Node_Merge_Matches_The_Backward_Scan) {
  const Array3<float> e = Channel(12);
  gemlat::Matrix<float> pts(4, gemlat::Max_Points);
  const float lv[1] = {3.7f};
  int np[1] = {0};
  gemlat::Calc_Isosurface_Mesh(e, {12, 12, 12}, 1, lv, "TR", np, pts);
  ASSERT_GT(np[0], 100);
  std::vector<std::array<float, 3>> p(np[0]);
  for (int j = 0; j < np[0]; ++j) p[j] = {pts(0, j), pts(1, j), pts(2, j)};
  std::vector<Percol_Node_Type> nodes;
  Percol_Counts cnt;
  Percol_Build_Graph(p, {12, 12, 12}, nodes, cnt);
  // the scan j-1, j-2, ..., 1 on the wrapped points
  auto w = p;
  for (auto& q : w)
    for (float& c : q) c = c < 0 ? c + 1 : c > 1 ? c - 1 : c;
  const float tol = 0.01f / 12;
  std::vector<int> node(w.size(), 0);
  int nn = 0;
  for (std::size_t j = 0; j < w.size(); ++j) {
    int found = 0;
    for (std::size_t i = j; i-- > 0 && !found;)
      if (std::abs(w[i][0] - w[j][0]) < tol && std::abs(w[i][1] - w[j][1]) < tol && std::abs(w[i][2] - w[j][2]) < tol)
        found = node[i];
    node[j] = found ? found : ++nn;
  }
  EXPECT_EQ(cnt.Total, nn);
  EXPECT_EQ(cnt.Total, cnt.Interior + cnt.Face + cnt.Edge + cnt.Vertex);
  EXPECT_EQ(cnt.Int_Bonds % 2, 0);
  EXPECT_EQ(cnt.Ext_Bonds % 2, 0);
  // points at exactly 0 and exactly 1 stay two face nodes; lists grow past 12
  std::vector<std::array<float, 3>> q = {{0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, {0.2f, 0.5f, 0.5f}};
  Percol_Build_Graph(q, {10, 10, 10}, nodes, cnt);
  EXPECT_EQ(cnt.Total, 3);
  EXPECT_EQ(cnt.Face, 2);
  EXPECT_EQ(cnt.Ext_Bonds, 4);   // 0-1 and 1-0.2 across the face, counted at both ends
  EXPECT_EQ(cnt.Int_Bonds, 2);
  std::vector<std::array<float, 3>> fan;
  for (int t = 0; t < 20; ++t) {
    fan.push_back({0.5f, 0.5f, 0.5f});
    fan.push_back({0.3f, 0.3f + 0.01f * t, 0.4f});
    fan.push_back({0.3f, 0.3f + 0.01f * (t + 1), 0.4f});
  }
  Percol_Build_Graph(fan, {10, 10, 10}, nodes, cnt);
  EXPECT_EQ(nodes[1].N_Int, 21);
  EXPECT_EQ(static_cast<int>(nodes[1].Int_Neigh.size()), 21);
}

TEST(Percolation, Fifty_Cubed_Map_At_One_Level_Is_Quick) {
  const Array3<float> e = Channel(50);
  std::array<float, 3> perc{-1, -1, -1};
  const auto t0 = std::chrono::steady_clock::now();
  PERCOL_ANALYSIS(e, 0, 4.7f, 4.7f, 1, perc);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(perc[0], 0);
  EXPECT_LT(s, 5.0);   // about 0.1 s in a release build
  std::printf("50^3 level: %.3f s, %d nodes\n", s, Percol_Last.Total);
}

TEST(Grid_File, Written_And_Read_Back) {
  Array3<float> g(2, 3, 4);
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 2; ++i) g(i, j, k) = static_cast<float>(i + 10 * j + 100 * k);
  gemlat::Cell_Type cell;
  cell.Lengths = {3, 4, 5};
  cell.Angles = {90, 90, 120};
  units::Reset_All();
  gemlat::Write_Grid_Binary(g, cell, "a small grid", "small", 'P');
  Array3<float> back(5, 5, 5, 1.0f);   // already allocated: replaced
  std::string msg;
  ASSERT_TRUE(Read_Grid_Binary("small.pgrid", 11, back, msg)) << msg;
  ASSERT_EQ(back.size(), 24u);
  EXPECT_EQ(back.values()[0], 0.0f);
  EXPECT_EQ(back.values()[1], 1.0f);   // grid(2,1,1) second
  EXPECT_EQ(back.values(), g.values());
  EXPECT_EQ(Grid_File_Header.Nc, 4);
  EXPECT_FLOAT_EQ(Grid_File_Header.Angles[2], 120);
  EXPECT_EQ(Grid_File_Header.Title.rfind("a small grid", 0), 0u);
  // cut short: refused, the array left empty
  {
    std::ifstream in("small.pgrid", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream("short.pgrid", std::ios::binary) << bytes.substr(0, bytes.size() - 8);
    std::ofstream("stub.pgrid", std::ios::binary) << bytes.substr(0, 40);
  }
  EXPECT_FALSE(Read_Grid_Binary("short.pgrid", 11, back, msg));
  EXPECT_NE(msg.find("fewer values"), std::string::npos) << msg;
  EXPECT_EQ(back.size(), 0u);
  EXPECT_FALSE(Read_Grid_Binary("stub.pgrid", 11, back, msg));
  // dimensions whose product overflows 64-bit integers (found by the fuzz target)
  {
    std::string bytes(152, '\0');
    const std::int32_t big = 1 << 30;
    for (int i = 0; i < 3; ++i) std::memcpy(&bytes[112 + 4 * i], &big, 4);
    std::ofstream("huge.pgrid", std::ios::binary) << bytes;
  }
  EXPECT_FALSE(Read_Grid_Binary("huge.pgrid", 11, back, msg));
  EXPECT_NE(msg.find("fewer values"), std::string::npos) << msg;
  EXPECT_FALSE(Read_Grid_Binary("missing.pgrid", 11, back, msg));
  EXPECT_NE(msg.find("Cannot open"), std::string::npos);
}

TEST(Percolation, Mesh_Cut_At_The_Point_Limit_Is_Reported) {
  // a checkerboard: every cube crosses the level, far more points than the mesh keeps
  const int n = 40;
  Array3<float> e(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) e(i, j, k) = ((i + j + k) % 2) ? 1.0f : 0.0f;
  std::array<float, 3> perc{-1, -1, -1};
  PERCOL_ANALYSIS(e, 0, 0.5f, 0.5f, 1, perc);
  EXPECT_TRUE(Percol_Mesh_Cut);
  EXPECT_NE(Percol_Mesh_Message.find("more than 500000 points"), std::string::npos) << Percol_Mesh_Message;
  // a map within the limit clears the report
  PERCOL_ANALYSIS(Channel(12), 0, 3.7f, 3.7f, 1, perc);
  EXPECT_FALSE(Percol_Mesh_Cut);
}
