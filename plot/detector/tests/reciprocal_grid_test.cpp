// The reciprocal-space grid of a detector numor.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_geometry.h"
#include "lib/instrument/sxtal_numors.h"
#include "lib/instrument/sxtal_settings.h"
#include "plot/detector/reciprocal_grid.h"

namespace grafel {
namespace {

// Makes a scan whose fourth angle rises by 0.5 per frame from 18.5. The counts are 10 * f + p % 7,
// so ten frames span 10 to 106, the limits checked on the cells.
gemlat::SXTAL_Numor_Type Numor(int frames, int nx, int ny) {
  gemlat::SXTAL_Numor_Type n;
  n.scan_type = "omega   ";
  n.angles = {0, 0, 20.0f, 40.0f, 0};
  n.n_frames = frames;
  n.n_angles = 4;
  n.n_pixels = nx * ny;
  gemlat::Allocate_Counts(n, nx * ny, frames);
  gemlat::Allocate_Frame_Values(n, 7, frames);
  for (int f = 1; f <= frames; ++f) {
    n.fv(4, f) = 18.0f + 0.5f * static_cast<float>(f);
    for (int p = 1; p <= nx * ny; ++p) n.cnt(p, f) = static_cast<float>(10 * f + p % 7);
  }
  return n;
}

// Sets state that the builder reads globally, so it must run before Build_Reciprocal_Grid.
void Geometry(int nx, int ny) {
  const float dist = 500, pix = 2;
  const int flat = 2;
  gemlat::Set_Detector_Geometry(&dist, &pix, &pix, &nx, &ny, &flat);
  gemlat::Set_Current_UB_Matrix(1.2f, {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}});
}

TEST(ReciprocalGrid, CellsAboutTheMeasuredValuesAndEveryPixelNearest) {
  const int nx = 8, ny = 6, nf = 10;
  Geometry(nx, ny);
  const auto n = Numor(nf, nx, ny);
  std::string message;
  ASSERT_TRUE(Build_Reciprocal_Grid(n, message)) << message;
  const Reciprocal_Grid& g = Recip_Grid();
  const double cells = static_cast<double>(g.Grid_NH) * g.Grid_NK * g.Grid_NL;
  // 8 * 6 * 10 = 480 values allow between 144 and 1440 cells; rounding the divisions keeps the
  // number from being exact.
  EXPECT_GT(cells, 0.3 * nx * ny * nf);
  EXPECT_LT(cells, 3.0 * nx * ny * nf);
  // One line each for the minimum, maximum, range, divisions and steps.
  EXPECT_EQ(g.report.size(), 5u);
  EXPECT_EQ(g.H_Values.size(), static_cast<std::size_t>(g.Grid_NH));
  EXPECT_FLOAT_EQ(g.H_Values[1] - g.H_Values[0], g.step[0]);
  // Every cell holds a mean of counts between the smallest and largest count (or 0).
  for (float v : g.Grid_HKL) EXPECT_TRUE(v == 0.0f || (v >= 10.0f && v <= 106.0f)) << v;
}

TEST(ReciprocalGrid, RefusesFramesShorterThanTheDetectorAndSingleFrames) {
  Geometry(8, 6);
  std::string message;
  EXPECT_FALSE(Build_Reciprocal_Grid(Numor(10, 4, 6), message));   // 24 pixels for 48
  // The grid is shared between tests, so this also shows that a refusal clears what an earlier
  // build left.
  EXPECT_TRUE(Recip_Grid().Grid_HKL.empty());
  // One frame has no neighbour to take a step from.
  EXPECT_FALSE(Build_Reciprocal_Grid(Numor(1, 8, 6), message));
}

}  // namespace
}  // namespace grafel
