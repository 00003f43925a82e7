#include "refine/output/magnetic_strf_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {
namespace {

// A cubic magnetic phase (a = 4) with three reflections: (1,0,0) and (0,1,0) at the same
// 2theta with equal F2, and (2,0,0) beyond Thmax.
class Mstf_Test : public Model_Run_Test {
 protected:
  Mstf_Test() : Model_Run_Test("rvs_mstf_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    Pcr_Context().Code = "run";
    auto& ph = Pcr_Model_State().Phases[0];
    ph.Phase_Name = "Magnetic cubic";
    gemlat::Set_Cell_From_Params({4.0f, 4.0f, 4.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell);
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 10;
    obs.THMIN = 5.0f;
    obs.THMAX = 40.0f;
    obs.TSAMP = 10.0f;
    pcr::Inst(1).Lambda[0] = 1.6f;
    auto& ra = Dims().Arrays.Reflection_Arrays;
    const int hkl[3][3] = {{1, 0, 0}, {0, 1, 0}, {2, 0, 0}};
    const float t[3] = {20.0f, 20.0005f, 45.0f};
    for (int i = 1; i <= 3; ++i) {
      Reflection_Code_Fields f;
      f.h = hkl[i - 1][0];
      f.k = hkl[i - 1][1];
      f.l = hkl[i - 1][2];
      f.phase = 1;
      f.wavelength = 1;
      ASSERT_TRUE(Encode_Reflection_Code(f, ra.IREFS(i, 1)));
      ra.REFS(i, 2, 1) = t[i - 1];
      // A 2theta pattern keeps sin^2(theta) there: d = 4 / (h + k + l) at 1.6 A.
      const float s = 1.6f * static_cast<float>(f.h + f.k + f.l) / 8.0f;
      ra.REFS(i, 4, 1) = s * s;
      ra.FF(i, 1) = 50.0f;
      ra.BSFA(i, 1) = 45.0f;
      ra.MLT(i, 1) = 6;
    }
    // M of (1,0,0) along a, parallel to its scattering vector; M of (0,1,0) along a.
    ra.Mhv(1, 1) = {2.0f, 0.0f};
    ra.Mhv(1, 2) = {2.0f, 1.0f};
  }
};

TEST_F(Mstf_Test, ReflectionListingMergesAndExcludes) {
  const auto l = Magnetic_Reflection_Lines(1, 3, 1);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "! Phase No:   1 Magnetic cubic                ");
  // Two entries; RF2 over the counted one: 100 |100 - 90| / 90.
  EXPECT_EQ(l[1], "       2       0   10.00 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =  11.11");
  EXPECT_EQ(l[2], "   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
  EXPECT_EQ(l[3], "   0   1   0   12        90.000       100.000     4.00000                    ");
  EXPECT_EQ(l[4], "   2   0   0    6        45.000        50.000     2.00000   Excluded from RF2");
}

TEST_F(Mstf_Test, InteractionVectorsAndFiles) {
  const auto m = Magnetic_Strf_Lines(1, 3, 1);
  ASSERT_EQ(m.size(), 8u);
  EXPECT_EQ(m[3].size(), 191u);
  EXPECT_EQ(m[4].size(), 205u);
  auto values = [](const std::string& row) {
    std::istringstream in(row);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
  };
  // (1,0,0): M along the scattering vector, no interaction vector.
  const auto r1 = values(m[5]);
  ASSERT_EQ(r1.size(), 20u);
  EXPECT_DOUBLE_EQ(r1[4], 1.0);    // Qx
  EXPECT_DOUBLE_EQ(r1[7], 2.0);    // MRx
  for (int j = 13; j < 19; ++j) EXPECT_DOUBLE_EQ(std::abs(r1[static_cast<std::size_t>(j)]), 0.0) << j;
  EXPECT_NEAR(r1[19], 4.0, 1e-5);   // d-spacing
  // (0,1,0): M along a is perpendicular to its scattering vector and stays whole.
  const auto r2 = values(m[6]);
  ASSERT_EQ(r2.size(), 20u);
  EXPECT_DOUBLE_EQ(r2[13], 2.0);   // MpRx
  EXPECT_DOUBLE_EQ(r2[16], 1.0);   // MpIx
  Commands_Of(1).Save_Mag_Strf = true;
  Write_Magnetic_Strf_File(1, 3, 1);
  EXPECT_TRUE(std::filesystem::exists("run_ph1.mstf"));
  EXPECT_TRUE(std::filesystem::exists("run1.hkl"));
  Commands_Of(1).Save_Mag_Strf = false;
}

}  // namespace
}  // namespace rivano
