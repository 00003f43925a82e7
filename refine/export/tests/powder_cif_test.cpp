#include "refine/export/powder_cif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/patterns/pattern_state.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

// Five points from 10 to 10.2 degrees, an excluded region [10.05, 10.1] and three
// reflections: one inside, one outside the range, one satellite of a phase 12.
class Powder_Cif_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    pcr::Files(1).Data_Name = "sample2";
    pcr::Pat(1).Job = 0;
    pcr::Pat(1).Uni = 0;
    pcr::Inst(1).Lambda[0] = 1.5406f;
    pcr::PG().V(1, 1) = 0.01f;
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 5;
    obs.THMIN = 10.0f;
    obs.STEP = 0.05f;
    obs.THMAX = 10.2f;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    const float y[] = {100.0f, -4.0f, 250.0f, 120.0f, 110.0f};
    for (int i = 1; i <= 5; ++i) {
      pa.TXV(i, 1) = 10.0f + 0.05f * static_cast<float>(i - 1);
      pa.Y(i, 1) = y[i - 1];
      pa.VAR(i, 1) = std::abs(y[i - 1]);
      pa.YC(i, 1) = 98.0f + static_cast<float>(i);
      pa.BK(i, 1) = 90.0f;
    }
    Pattern_Stats(1).A.Rp = 5.5f;
    Ph(12).Nvk = 1;
    Ph(12).Propagation_Vectors = {{0.5f, 0.0f, 0.0f}};
    Reflection_Count() = Reflection_Counts{};
    Reflection_Count()(1, 1) = 3;
    Reflection_Count()(12, 1) = 1;
    auto& ra = Dims().Arrays.Reflection_Arrays;
    auto put = [&ra](int k, int h, int kk, int l, int phase, float t, int sat, int wavelength = 1) {
      Reflection_Code_Fields f;
      f.h = h;
      f.k = kk;
      f.l = l;
      f.phase = phase;
      f.wavelength = wavelength;
      ASSERT_TRUE(Encode_Reflection_Code(f, ra.IREFS(k, 1)));
      ra.REFS(k, 2, 1) = t;
      // A 2theta pattern keeps sin^2(theta) there: d = 1.2345 at 1.5406 A.
      const float s = 1.5406f / (2.0f * 1.2345f);
      ra.REFS(k, 4, 1) = s * s;
      ra.MLT(k, 1) = 6;
      ra.IHKL(k, 1) = sat;
      ra.FOBS(k, 1) = 12.5f;
      ra.FF(k, 1) = 12.0f;
      ra.FHASEN(k, 1) = 3.14159265f;
    };
    put(1, 1, 1, 0, 1, 10.03f, 0);
    put(2, 2, 0, 0, 1, 30.0f, 0);   // outside the measured range
    put(3, 1, 0, 2, 12, 10.17f, 1);
    put(4, 1, 1, 0, 1, 10.04f, 0, 2);   // the second wavelength's entry of 1 1 0
  }
};

using export_test::After;

TEST_F(Powder_Cif_Test, PointsAndReflections) {
  pcr::Pat(1).Nex = 1;
  pcr::Inst(1).Excluded = {{10.05f, 10.1f}};
  Write_Powder_Cif_Blocks("sample2_prof.cif", 1);
  // The file stays open for a later block.
  int unit = -1;
  EXPECT_TRUE(units::Inquire_Name("sample2_prof.cif", unit));
  EXPECT_EQ(unit, 61);
  units::Close(61);
  const auto l = Lines_Of("sample2_prof.cif");
  EXPECT_EQ(After(l, "#==============================================", 1),
            std::vector<std::string>{"# Powder diffraction pattern number   1"});
  EXPECT_NE(std::find(l.begin(), l.end(), "data_sample2"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_pd_block_id    sample2"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_diffrn_radiation_probe                x-rays "), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_diffrn_radiation_wavelength            1.5406"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_pd_proc_2theta_range_min       9.990000"), l.end());
  // Points 2 and 3 lie in the excluded region (10.1 on its limit): the numbers jump.
  const auto pts = After(l, "_pd_proc_intensity_bkg_calc", 5);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(pts[0], " ");
  EXPECT_EQ(pts[1], "     1     9.9900    100(10)            99.0000           90.0000" + std::string(132 - 65, ' '));
  EXPECT_EQ(pts[2].substr(0, 33), "     4    10.1400    120(11)     ");
  EXPECT_EQ(pts[3].substr(0, 6), "     5");
  EXPECT_EQ(pts[4], "_pd_proc_number_of_points      3");
  // The reflection outside the range is left out, and the entry of the second wavelength
  // (a reflection is listed once, with its d-spacing); the satellite of phase 12 carries its
  // propagation vector in the indices.
  const auto refl = After(l, "      _refln_d_spacing         ", 3);
  ASSERT_EQ(refl.size(), 3u);
  // F^2 observed: FF (12) times the observed share, FOBS = FF/D = 12.5 giving 12.5^2/12.
  EXPECT_EQ(refl[0], "   1   1   0  6  1  o         13.0208       12.0000  180.00   1.23450");
  EXPECT_EQ(refl[1], "   1.50   0.00   2.00  6 12  o         13.0208       12.0000  180.00   1.23450");
  EXPECT_EQ(refl[2], " ");
  EXPECT_EQ(l.back().size(), 35u);
  // Every name of the template has its value (the block reads as CIF: gemmi 0.5.7 and
  // PyCifRW found the three points and two reflections above).
  const std::string device = "_diffrn_measurement_device_type ?";
  EXPECT_NE(std::find(l.begin(), l.end(), device + std::string(92 - device.size(), ' ')), l.end());
}

// A data file whose name holds blanks names a block of one token (gemmi and PyCifRW refused
// "data_my sample 2"), and its block identifier is that token.
TEST_F(Powder_Cif_Test, DataNameWithBlanksMakesOneBlockCode) {
  pcr::Files(1).Data_Name = "my sample  2";
  const auto l = Powder_Cif_Lines(1);
  EXPECT_NE(std::find(l.begin(), l.end(), "data_my_sample_2"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_pd_block_id    my_sample_2"), l.end());
}

TEST_F(Powder_Cif_Test, NegativeCountsBlankNameAndNoProbe) {
  pcr::Files(1).Data_Name = "";
  pcr::Pat(1).Job = -1;
  pcr::Pat(1).Uni = 1;
  const auto l = Powder_Cif_Lines(1);
  EXPECT_NE(std::find(l.begin(), l.end(), "data_profile"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_pd_block_id      ?"), l.end());
  for (const auto& s : l) {
    EXPECT_EQ(s.rfind("_diffrn_radiation_probe", 0), std::string::npos);
    EXPECT_EQ(s.rfind("_diffrn_radiation_wavelength", 0), std::string::npos);
    EXPECT_EQ(s.rfind("_pd_meas_2theta_range", 0), std::string::npos);
  }
  // Without a d-spacing constant the d column is unknown, never a division by zero.
  const auto pts = After(l, "_pd_proc_intensity_bkg_calc", 3);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].substr(0, 20), "     1          ?   ");
  // A negative observed intensity: the minus sign follows position 20.
  EXPECT_EQ(pts[2].substr(17, 6), "   -4(");
}

TEST_F(Powder_Cif_Test, SecondCallAppendsToTheOpenFile) {
  Write_Powder_Cif_Blocks("sample2_prof.cif", 1);
  Write_Powder_Cif_Blocks("sample2_prof.cif", 1);
  units::Close(61);
  const auto l = Lines_Of("sample2_prof.cif");
  EXPECT_EQ(std::count(l.begin(), l.end(), "data_sample2"), 2);
  // A new call for a closed file starts it afresh.
  Write_Powder_Cif_Blocks("sample2_prof.cif", 1);
  units::Close(61);
  const auto again = Lines_Of("sample2_prof.cif");
  EXPECT_EQ(std::count(again.begin(), again.end(), "data_sample2"), 1);
}

}  // namespace
}  // namespace rivano
