// The spin-density map: the grid sizes from the cell, NN_GRID and the reflections, the map
// of a few structure factors spread over two operators against numpy.fft.fftn of the same
// grid (rho(x) = sum F(h) exp(-2 pi i h.x) / V), and grids too large to be made.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "refine/spin/spin_density_map.h"

namespace rivano {
namespace {

TEST(Spin_Density_Map, Grid_Sizes) {
  struct Case {
    std::array<float, 3> lengths;
    std::array<int, 3> nn, largest;
    std::array<int, 3> expected;
  } cases[] = {
      {{10, 10, 10}, {0, 0, 0}, {20, 20, 20}, {64, 64, 64}},     // 0.2 A steps: 50 nodes
      {{6, 6, 6}, {12, 12, 12}, {12, 12, 12}, {32, 32, 32}},     // 2K >= 12: 25 nodes
      {{6, 6, 6}, {12, 12, 12}, {5, 5, 5}, {16, 16, 16}},        // 12 nodes
      {{4, 7, 30}, {0, 0, 0}, {2, 3, 4}, {32, 64, 256}},
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {8, 8, 8}},              // at least 8
  };
  for (const Case& c : cases) EXPECT_EQ(Spin_Map_Grid_Size(c.lengths, c.nn, c.largest), c.expected);
}

TEST(Spin_Density_Map, Map_Against_An_Independent_Transform) {
  std::vector<Spin_Map_Operator> ops(2);
  ops[0].R = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  ops[1].R = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  ops[1].t = {0, 0.5f, 0};
  const std::vector<Spin_Map_Reflection> refl{
      {{1, 0, 0}, {2.0f, 1.0f}}, {{1, 2, 1}, {-0.5f, 0.3f}}, {{0, 1, 2}, {0.7f, -0.2f}}};
  const Spin_Map_Result m = Spin_Density_Grid(refl, ops, 100.0f, {8, 8, 8});
  ASSERT_TRUE(m.Ok) << m.Message;
  ASSERT_EQ(m.Rho.size(), 512u);
  struct Node {
    int i, j, k;
    double rho;
  } nodes[] = {{0, 0, 0, 0.0200000}, {1, 0, 0, 0.0000000}, {3, 5, 2, -0.0509117}, {7, 1, 4, 0.0339411},
               {2, 6, 7, -0.0338579}};
  for (const Node& n : nodes)
    EXPECT_NEAR(m.Rho[static_cast<std::size_t>(n.i + 8 * (n.j + 8 * n.k))], n.rho, 2e-6) << n.i << n.j << n.k;
  // No magnetic reflections: a map of zeros.
  const Spin_Map_Result zero = Spin_Density_Grid({}, ops, 100.0f, {8, 8, 8});
  ASSERT_TRUE(zero.Ok);
  for (float v : zero.Rho) ASSERT_EQ(v, 0.0f);
}

// A grid beyond 2^24 nodes (a long axis with a fine NN_GRID, whose product of sizes would
// not even fit an int) is not made: the message says so and no map comes back.
// The phase factor of an operator's translation gives the bits of cos and sin of the phase,
// the zero phase of an operator without translation (of either sign) among them.
TEST(Spin_Density_Map, Phase_Factor_Is_Cos_And_Sin) {
  const double two_pi = 6.283185307179586;
  std::vector<double> phases{0.0, -0.0, 1e-300, -5e-324, 0x1p-27, -0.25 * two_pi, -0.5 * two_pi, -two_pi,
                             -1.5 * two_pi, 3.0, -1e6, std::nan(""), std::numeric_limits<double>::infinity()};
  for (int h = -6; h <= 6; ++h)
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f / 3.0f, 1.0f / 6.0f}) phases.push_back(-two_pi * (static_cast<float>(h) * t));
  for (double ph : phases) {
    const std::complex<float> f = Spin_Map_Phase_Factor(ph);
    const float c = static_cast<float>(std::cos(ph)), s = static_cast<float>(std::sin(ph));
    EXPECT_EQ(std::memcmp(&f, &c, sizeof c), 0) << ph;
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&f) + sizeof c, &s, sizeof s), 0) << ph;
  }
  // The same in double precision, as the map's structure factors take a zero phase.
  for (double zero : {0.0, -0.0}) {
    volatile double z = zero;
    const double c = std::cos(z), s = std::sin(z);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0) << zero;
  }
}

TEST(Spin_Density_Map, Too_Large_Grids_Give_No_Map) {
  const std::array<int, 3> n = Spin_Map_Grid_Size({5000, 5000, 5000}, {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(n, (std::array<int, 3>{32768, 32768, 32768}));
  const Spin_Map_Result m = Spin_Density_Grid({}, {}, 100.0f, n);
  EXPECT_FALSE(m.Ok);
  EXPECT_TRUE(m.Rho.empty());
  EXPECT_EQ(m.Message, " => The spin-density grid of 32768 x 32768 x 32768 nodes is beyond 16777216 nodes: no map written");
}

}  // namespace
}  // namespace rivano

#include <filesystem>
#include <fstream>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/output/spin_density_map.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/scattering_tables.h"

namespace rivano {
namespace {

// The map file of a phase without magnetic atoms: the run's code with "_dens" and ".pgrid",
// written whole; the Fourier file the run holds open on unit 9 stays open.
TEST(Spin_Density_Map, FileOfAPhaseWithoutMagneticAtoms) {
  Capture_Sink screen;
  Set_Message_Sink(&screen);
  Init_Phase_Pattern_Defaults();
  Reset_Scattering_Species_Counts();
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[0];
  ph.Nat = 0;
  gemlat::Set_Cell_From_Params({6.0f, 6.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell);
  gemlat::Set_SpaceGroup("P -1", ph.Space_Group);
  Pcr_Context().Code = "spinmap";
  std::filesystem::remove("spinmap_dens.pgrid");
  ASSERT_EQ(units::Open(9, "spinmap.fou"), 0);
  Write_Spin_Density_Map(1, 1, 0, 0);
  EXPECT_TRUE(units::Inquire_Unit(9).opened);
  units::Close(9);
  std::filesystem::remove("spinmap.fou");
  ASSERT_TRUE(std::filesystem::exists("spinmap_dens.pgrid"));
  // 6 A at 0.2 A steps: 30 nodes, 32 after the power of two, 4 bytes a value.
  EXPECT_GT(std::filesystem::file_size("spinmap_dens.pgrid"), 32u * 32u * 32u * 4u);
  EXPECT_FALSE(std::filesystem::exists("spinmap_dens.pgrid.tmp"));
  std::filesystem::remove("spinmap_dens.pgrid");
  Set_Message_Sink(nullptr);
}

}  // namespace
}  // namespace rivano
