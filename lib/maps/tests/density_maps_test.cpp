#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lib/cell/cell_types.h"
#include "lib/maps/density_maps.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

TEST(RhoStatistics, ValuesFlatMapsAndEmptyExtent) {
  Array3<float> one(1, 1, 1, 3.5f);
  float mx = 0, mn = 0, mean = 0, sig = 9;
  Calc_Rho_Statistics(one, mx, mn, mean, sig);
  EXPECT_FALSE(Err_Maps);
  EXPECT_EQ(mx, 3.5f);
  EXPECT_EQ(mn, 3.5f);
  EXPECT_EQ(mean, 3.5f);
  EXPECT_EQ(sig, 0.0f);
  // Variance below 1e-4: a deviation of 0.
  Array3<float> flat(4, 4, 4, 1.0f);
  flat(1, 2, 3) = 1.05f;
  Calc_Rho_Statistics(flat, mx, mn, mean, sig);
  EXPECT_EQ(sig, 0.0f);
  Array3<float> m(2, 1, 2);
  m(0, 0, 0) = 1;
  m(1, 0, 0) = 2;
  m(0, 0, 1) = 3;
  m(1, 0, 1) = 6;
  Calc_Rho_Statistics(m, mx, mn, mean, sig);
  EXPECT_EQ(mean, 3.0f);
  EXPECT_FLOAT_EQ(sig, std::sqrt(50.0f / 4.0f - 9.0f));
  Array3<float> empty(3, 3, 0);
  mx = mn = mean = sig = -7;
  Calc_Rho_Statistics(empty, mx, mn, mean, sig);
  EXPECT_TRUE(Err_Maps);
  EXPECT_EQ(std::string(ftext::Trim(Err_Maps_Mess)), "Some dimension on Rho is zero");
  EXPECT_EQ(mx, -7.0f);
  EXPECT_EQ(sig, -7.0f);
  Calc_Rho_Statistics(one, mx, mn, mean, sig);
  EXPECT_FALSE(Err_Maps);
}

TEST(MapInterpolation, CornersAndCentres) {
  EXPECT_EQ(Calc_Linear_Interpolation(0.25f, 2.0f, 6.0f), 3.0f);
  EXPECT_EQ(Calc_Linear_Interpolation(2.0f, 2.0f, 6.0f), 10.0f);   // extrapolates
  struct C {
    float t, u, want;
  } cases[] = {{0, 0, 1}, {1, 0, 3}, {0, 1, 2}, {1, 1, 7}, {0.5f, 0.5f, 3.25f}};
  for (const C& c : cases) EXPECT_FLOAT_EQ(Calc_Bilinear_Interpolation(c.t, c.u, 1, 2, 3, 7), c.want);
  const float v[8] = {1, 2, 3, 4, 5, 6, 7, 20};
  auto tri = [&](float t, float u, float w) {
    return Calc_Trilinear_Interpolation(t, u, w, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  };
  EXPECT_FLOAT_EQ(tri(0, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(tri(0, 0, 1), 2.0f);
  EXPECT_FLOAT_EQ(tri(0, 1, 0), 3.0f);
  EXPECT_FLOAT_EQ(tri(1, 0, 0), 5.0f);
  EXPECT_FLOAT_EQ(tri(1, 1, 1), 20.0f);
  EXPECT_FLOAT_EQ(tri(0.5f, 0.5f, 0.5f), 48.0f / 8.0f);
}

// ------------------------------------------------------------------ peaks
Cell_Type Cubic(float a) {
  Cell_Type cell;
  Set_Cell_From_Params({a, a, a}, {90, 90, 90}, cell);
  return cell;
}

// Gaussians of 0.6 A on a 10 A cell, minimum images, on an n^3 grid.
Array3<float> Gaussian_Map(int n, const std::vector<std::array<float, 4>>& centres) {
  Array3<float> rho(n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) {
        float s = 0;
        for (const auto& c : centres) {
          float d2 = 0;
          const float g[3] = {static_cast<float>(i) / n, static_cast<float>(j) / n, static_cast<float>(k) / n};
          for (int a = 0; a < 3; ++a) {
            float d = g[a] - c[a];
            d -= std::round(d);
            d2 += d * d * 100.0f;
          }
          s += c[3] * std::exp(-d2 / (2.0f * 0.36f));
        }
        rho(i, j, k) = s;
      }
  return rho;
}

TEST(PeakSearch, MaximaAgreeWithIndependentFilter) {
  // Local maxima over the 18-point neighbourhood (wrap mode) from scipy.ndimage's
  // maximum_filter on the same map, highest first, as 0-based grid indices (no corner
  // point of these Gaussians rises above them: the 26 neighbours give the same).
  const int want[4][3] = {{5, 7, 10}, {17, 4, 13}, {11, 19, 2}, {22, 15, 19}};
  const std::vector<std::array<float, 4>> centres = {
      {0.2f, 0.3f, 0.4f, 10.0f}, {0.7f, 0.15f, 0.55f, 7.0f}, {0.45f, 0.8f, 0.1f, 5.0f}, {0.93f, 0.62f, 0.81f, 3.0f}};
  const Array3<float> rho = Gaussian_Map(24, centres);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  const Cell_Type cell = Cubic(10.0f);
  Matrix<float> peaks(5, 6, 7.0f);
  int npeaks = 6;
  Search_Rho_Peaks(rho, spg, cell, npeaks, peaks);
  EXPECT_FALSE(Err_Maps);
  ASSERT_EQ(npeaks, 4);
  for (int p = 0; p < 4; ++p) {
    for (int a = 0; a < 3; ++a) {
      // The quadratic fit of ln(rho) is exact for a Gaussian, up to the integer scaling.
      EXPECT_NEAR(peaks(a, p), centres[p][a], 0.006f) << p << " " << a;
      EXPECT_EQ(static_cast<int>(std::lround(peaks(a, p) * 24)) % 24, want[p][a]) << p << " " << a;
    }
    EXPECT_EQ(peaks(3, p), rho(want[p][0], want[p][1], want[p][2]));
  }
  for (int r = 0; r < 5; ++r) EXPECT_EQ(peaks(r, 4), 0.0f);   // cleared at the start
  EXPECT_EQ(peaks(4, 0), 0.0f);
}

TEST(PeakSearch, SpikesPlateausAndMinima) {
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  const Cell_Type cell = Cubic(10.0f);
  Array3<float> rho(10, 10, 10, 0.0f);
  rho(3, 4, 5) = 8.0f;   // a spike: no shift
  rho(7, 1, 1) = 5.0f;   // a plateau of two along x
  rho(8, 1, 1) = 5.0f;
  rho(1, 8, 8) = -20.0f;   // a deep minimum, larger in magnitude than the highest maximum
  Matrix<float> peaks(4, 5);
  int n = 5;
  Search_Rho_Peaks(rho, spg, cell, n, peaks);
  ASSERT_EQ(n, 2);
  EXPECT_NEAR(peaks(0, 0), 0.3f, 1e-6f);   // the grid point itself (reduced through x + 10)
  EXPECT_NEAR(peaks(1, 0), 0.4f, 1e-6f);
  EXPECT_NEAR(peaks(2, 0), 0.5f, 1e-6f);
  EXPECT_EQ(peaks(3, 0), 8.0f);
  EXPECT_NEAR(peaks(0, 1), 0.7f, 0.05f);   // the first point of the plateau
  n = 5;
  Search_Rho_Peaks(rho, spg, cell, n, peaks, true);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(peaks(3, 0), -20.0f);
  // All zero: no scale, no peak.
  Array3<float> zero(4, 4, 4, 0.0f);
  n = 3;
  Search_Rho_Peaks(zero, spg, cell, n, peaks);
  EXPECT_EQ(n, 0);
}

// Maxima of the map's own values over all 26 neighbours. Heights that the old scaling to
// 1000 rounded alike (5.1 and 5.4 beside 1000) made the lower point a maximum; a point above
// its 18 face and edge neighbours but below a corner one passed; a hole beside the flank of
// a maximum was hidden by the flank's larger magnitude. A caller's refinement sets the
// height listed or drops the peak.
TEST(PeakSearch, MaximaOfTheValuesOverEveryNeighbour) {
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  const Cell_Type cell = Cubic(10.0f);
  struct Point {
    int i, j, k;
    float v;
  };
  struct Case {
    const char* what;
    bool absolute;
    std::vector<Point> points;
    std::vector<float> listed;   // heights, in the order found
  };
  const Case cases[] = {
      {"rounded alike", false, {{2, 2, 2, 1000.0f}, {6, 5, 5, 5.1f}, {7, 5, 5, 5.4f}}, {1000.0f, 5.4f}},
      {"corner neighbour", false, {{2, 2, 2, 1000.0f}, {5, 5, 5, 400.0f}, {6, 6, 6, 450.0f}}, {1000.0f, 450.0f}},
      {"hole by a flank", true, {{3, 5, 5, 100.0f}, {4, 5, 5, 50.0f}, {5, 5, 5, -30.0f}, {6, 5, 5, -10.0f}},
       {100.0f, -30.0f}},
  };
  for (const Case& c : cases) {
    Array3<float> rho(12, 12, 12, 0.0f);
    for (const Point& p : c.points) rho(p.i, p.j, p.k) = p.v;
    Matrix<float> peaks(4, 5);
    int n = 5;
    Search_Rho_Peaks(rho, spg, cell, n, peaks, c.absolute);
    ASSERT_EQ(n, static_cast<int>(c.listed.size())) << c.what;
    for (int p = 0; p < n; ++p) EXPECT_EQ(peaks(3, p), c.listed[static_cast<std::size_t>(p)]) << c.what << " " << p;
  }
  Array3<float> rho(12, 12, 12, 0.0f);
  rho(2, 2, 2) = 10.0f;
  rho(8, 8, 8) = 5.0f;
  const Peak_Refiner refine = [](Vec3f& x, float& height) {
    if (height < 8.0f) return false;
    x = {0.25f, 0.5f, 0.75f};
    height = 12.5f;
    return true;
  };
  Matrix<float> peaks(4, 5);
  int n = 5;
  Search_Rho_Peaks(rho, spg, cell, n, peaks, std::nullopt, &refine);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(peaks(0, 0), 0.25f);
  EXPECT_EQ(peaks(2, 0), 0.75f);
  EXPECT_EQ(peaks(3, 0), 12.5f);
}

TEST(PeakSearch, DuplicatesAcrossTheCellFace) {
  // Two peaks 0.02 A apart across the face x = 0 are one peak: the comparison takes the
  // nearest lattice translation.
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  const Cell_Type cell = Cubic(10.0f);
  Matrix<float> peaks(4, 3);
  int count = 0;
  Add_Unique_Peak({0.001f, 0.5f, 0.5f, 9.0f}, spg, cell, count, peaks);
  Add_Unique_Peak({0.999f, 0.5f, 0.5f, 8.0f}, spg, cell, count, peaks);
  EXPECT_EQ(count, 1);
  // A symmetry image within 0.25 A of a listed peak is a duplicate too.
  Space_Group_Type p21c;
  Set_SpaceGroup("P 21/c", p21c);
  count = 0;
  Add_Unique_Peak({0.1f, 0.1f, 0.1f, 9.0f}, p21c, cell, count, peaks);
  Add_Unique_Peak({0.9f, 0.6f, 0.4f, 8.0f}, p21c, cell, count, peaks);   // -x, 1/2+y, 1/2-z of it
  EXPECT_EQ(count, 1);
  Add_Unique_Peak({0.3f, 0.2f, 0.1f, 7.0f}, p21c, cell, count, peaks);
  Add_Unique_Peak({0.35f, 0.22f, 0.12f, 6.0f}, p21c, cell, count, peaks);
  Add_Unique_Peak({0.6f, 0.1f, 0.3f, 5.0f}, p21c, cell, count, peaks);   // the list is full
  EXPECT_EQ(count, 3);
  // The stored image lies in the asymmetric unit.
  for (int p = 0; p < count; ++p)
    for (int a = 0; a < 3; ++a) {
      EXPECT_GE(peaks(a, p), p21c.Asym_Unit[a][0]);
      EXPECT_LE(peaks(a, p), p21c.Asym_Unit[a][1] + 1e-5f);
    }
}

TEST(PeakSearch, RefinedCoordinatesNearTheFaceBecomeZero) {
  // A maximum whose fitted position is 0.9995 or 0.0004 is returned at 0.
  Array3<int> map(1000, 3, 3, 1);
  map(0, 1, 1) = 1000;
  map(999, 1, 1) = 999;
  map(1, 1, 1) = 998;
  const Vec3f x = Refine_Peak_Position(map, 1, 2, 2);
  EXPECT_EQ(x[0], 0.0f);
  EXPECT_NEAR(x[1], 1.0f / 3.0f, 1e-6f);
}

}  // namespace
}  // namespace gemlat
