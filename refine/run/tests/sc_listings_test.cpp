// The final listing of a single-crystal phase: one golden file per layout (F^2 of single
// reflections, of groups, of constant-wavelength and time-of-flight powder clusters,
// flipping ratios with and without Fou 6) holding what the evaluation writes to the listing,
// the bad-reflection list, the profile list and the Fourier lines; the bad-reflection
// threshold of each pattern and phase; the factor blocks of the cycle report.
//
// The golden files are written from the program (RVS_WRITE_GOLDEN=1 rewrites them) and were
// checked when made: the factors against the sums of the listed rows recomputed with numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/model/stop_request.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_live_plot.h"
#include "refine/sxtal/sc_r_factors.h"
#include "refine/run/tests/sxtal_test_support.h"

namespace rivano {
namespace {

using sxtal_test::Sxtal_Test;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Sc_Listings_Test : public Sxtal_Test {
 protected:
  void SetUp() override {
    Sxtal_Test::SetUp();
    Load("sx_perovskite");
    Reset_Sc_Chi2_Intens();
    Reset_Sc_R_Factors();
    Pcr_Model_State().Phases[0].Pp[0].RMu = {1.0f, 0.0f, 0.0f};
    Sc_Npar_Phase(1) = 2;
  }
  void TearDown() override {
    for (int u : {7, 8, 9}) units::Close(u);
    Reset_Sc_Chi2_Intens();
    Reset_Sc_R_Factors();
    Sxtal_Test::TearDown();
  }
  static void Open(int unit, const std::string& name) {
    units::Open_Options o;
    o.status = "replace";
    ASSERT_EQ(units::Open(unit, name, o), 0);
  }
  // The pass, the cycle report and the final listing; what they wrote, file by file.
  std::string Final_Listing(bool fourier) {
    Open(7, "listing.out");
    Open(8, "listing.sum");
    if (fourier) Open(9, "listing.fou");
    Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
    Calc_Sc_R_Factors(1, 1, 0, 0);
    units::Close(7);
    Open(7, "listing.out");
    Calc_Sc_R_Factors(1, 1, 1, 1);
    for (int u : {7, 8, 9}) units::Close(u);
    std::string all;
    for (const char* f : {"listing.out", "listing.sum", "sx_perovskite_bad_refl.hkl", "sx_perovskite.prf", "listing.fou",
                          "sx_perovskite_dys.mem"})
      if (std::filesystem::exists(f)) all += std::string("==== ") + f + "\n" + Slurp(f);
    return all;
  }
  static void Golden(const std::string& name, const std::string& got) {
    const std::string path = sxtal_test::Data_Path("golden/" + name);
    if (std::getenv("RVS_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << got;
    EXPECT_EQ(got, Slurp(path)) << name;
  }
};

// One case per layout, on the perovskite observations with the data kind and the output
// switches of the case (set values: the flipping layouts list the values as they stand).
struct Layout_Case {
  const char* name;
  int ipow, itypdata, fou, prf;
};
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name; }

class Sc_Layouts : public Sc_Listings_Test, public ::testing::WithParamInterface<Layout_Case> {};

TEST_P(Sc_Layouts, ListingAgainstItsGoldenFile) {
  const Layout_Case& c = GetParam();
  Int_Phase_Data& id = Integrated_Intensities()(1, 1);
  id.iPow = c.ipow;
  id.Itypdata = c.itypdata;
  pcr::Pat(1).Fou = c.fou;
  pcr::Pat(1).Prf = c.prf;
  if (c.ipow != 0) {
    // (0 2 0) and (2 0 0) are members of the cluster that (1 2 1) closes.
    A().FOBS(Max() - 1, 1) = -1.0f;
    A().FOBS(Max() - 2, 1) = -1.0f;
  }
  // Powder clusters take their kinematic factor as the correction.
  if (std::abs(c.ipow) == 2)
    for (int k = 0; k < 6; ++k) A().REFS(Max() - k, 1, 1) = 0.5f + 0.1f * static_cast<float>(k);
  if (c.itypdata == 2)
    for (int k = 0; k < 6; ++k) {
      A().FOBS(Max() - k, 1) = 1.0f + 0.1f * static_cast<float>(k);
      A().SIGM(Max() - k, 1) = 0.02f;
      A().ALFI(Max() - k, 1) = 0.5f * static_cast<float>(k);
      A().BETI(Max() - k, 1) = 0.05f;
    }
  Golden(std::string("listing_") + c.name + ".txt", Final_Listing(c.fou != 0));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Sc_Layouts,
                         ::testing::Values(Layout_Case{"intensities", 0, 0, 4, 1}, Layout_Case{"groups", 1, 0, 5, 0},
                                           Layout_Case{"cw_clusters", 2, 0, 1, 0}, Layout_Case{"tof_clusters", -2, 0, 3, 0},
                                           Layout_Case{"flipping", 0, 2, 4, 1}, Layout_Case{"flipping_fou6", 0, 2, 6, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The bad-reflection list of a phase takes 0.6 times the largest normalised difference of
// that pattern and phase in the last cycle report, not that of the phase reported last (here
// a phase without observations, whose largest difference is 0: with one threshold for the
// run every observation would be listed).
TEST_F(Sc_Listings_Test, BadReflectionThresholdOfItsOwnPhase) {
  Open(7, "listing.out");
  Open(8, "listing.sum");
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  Calc_Sc_R_Factors(1, 1, 0, 0);
  const float max = Sc_R_Factors_Of(1, 1).Max_Delta_Sigma;
  ASSERT_GT(max, 0.0f);
  Calc_Sc_R_Factors(1, 2, 0, 0);
  EXPECT_EQ(Sc_R_Factors_Of(2, 1).Max_Delta_Sigma, 0.0f);
  Calc_Sc_R_Factors(1, 1, 1, 1);
  units::Close(7);
  units::Close(8);
  std::istringstream in(Slurp("sx_perovskite_bad_refl.hkl"));
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  ASSERT_GT(rows.size(), 5u);
  EXPECT_LT(rows.size(), 5u + 6u);
  for (std::size_t i = 5; i < rows.size(); ++i) {
    const float ds = std::stof(rows[i].substr(rows[i].size() - 14));
    EXPECT_GT(std::abs(ds), 0.6f * max) << rows[i];
  }
  EXPECT_EQ(Sc_R_Factors_Of(1, 1).Max_Delta_Sigma, max);
}

// Below RMub sigma an observation is listed as excluded with a difference of 0, out of every
// sum and of the bad-reflection list.
TEST_F(Sc_Listings_Test, ExcludedObservationIsMarked) {
  Pcr_Model_State().Phases[0].Pp[0].RMu[1] = 1.0f;
  A().SIGM(Max(), 1) = 200.0f;   // (1 1 1): 100 below 1 sigma
  const std::string all = Final_Listing(false);
  EXPECT_NE(all.find("   1   1   1   0     1     100.0000"), std::string::npos);
  std::istringstream in(all);
  bool found = false;
  for (std::string l; std::getline(in, l);)
    if (l.rfind("   1   1   1   0     1     100.0000", 0) == 0 && l.find(" Excl") != std::string::npos) {
      found = true;
      EXPECT_NE(l.find("        0.0000"), std::string::npos) << l;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(Sc_R_Factors_Of(1, 1).Used, 5);
}

// A purely magnetic phase with MAG_MERGE gets its merged intensity file from the final
// listing; without the keyword there is none.
class Sc_Merged_Test : public Sxtal_Test {};
TEST_F(Sc_Merged_Test, MagneticPhaseWithMagMergeWritesItsMergedFile) {
  Load("sx_helimag");
  units::Open_Options o;
  o.status = "replace";
  ASSERT_EQ(units::Open(7, "listing.out", o), 0);
  ASSERT_EQ(units::Open(8, "listing.sum", o), 0);
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  Calc_Sc_R_Factors(1, 1, 1, 1);
  EXPECT_FALSE(std::filesystem::exists("sx_helimag_1_1_merged.int"));
  Commands_Of(1).Mag_Merge = true;
  Calc_Sc_R_Factors(1, 1, 1, 1);
  Commands_Of(1).Mag_Merge = false;
  units::Close(7);
  units::Close(8);
  EXPECT_TRUE(std::filesystem::exists("sx_helimag_1_1_merged.int"));
}

// The live plot of a pattern with Ls2 4: the counted observations as points (observed,
// calculated, sin(theta)/lambda), their number as the pattern's, and the plot drawn with
// the evaluation's argument; another plot option draws nothing.
TEST_F(Sc_Listings_Test, LivePlotOfTheObservations) {
  std::vector<int> drawn;
  Between_Cycles().Update_Live_Plot = [&drawn](int c) { drawn.push_back(c); };
  Calc_Sc_Intensities(1, 0, nullptr, 1, 2);
  pcr::Pat(1).Ls2 = 0;   // the reader's default for the plotted pattern is 4
  Calc_Sc_R_Factors(1, 1, 2, 3);
  EXPECT_TRUE(drawn.empty());
  pcr::Pat(1).Ls2 = 4;
  Calc_Sc_R_Factors(1, 1, 2, 3);
  Between_Cycles().Update_Live_Plot = nullptr;
  EXPECT_EQ(drawn, std::vector<int>{3});
  EXPECT_EQ(Pattern_Readers()(1).NPTS, 6);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  EXPECT_EQ(pa.Y(1, 1), 100.0f);                       // (1 1 1), the first of the walk
  EXPECT_FLOAT_EQ(pa.TXV(1, 1), A().REFS(Max(), 4, 1));
  EXPECT_NEAR(pa.YC(1, 1), 40.9273f, 1e-3f);
}

// The live plot keeps the points its arrays hold for the pattern, and none when one of the
// arrays is missing; a pattern with another plot option keeps none.
TEST_F(Sc_Listings_Test, LivePlotKeepsWhatItsArraysHold) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  Real_Array y, yc, txv;
  ASSERT_TRUE(y.Allocate(sizeof(float), 2, {3, 1, 1}, 1));
  ASSERT_TRUE(yc.Allocate(sizeof(float), 2, {5, 1, 1}, 1));
  ASSERT_TRUE(txv.Allocate(sizeof(float), 2, {4, 1, 1}, 1));
  y.Swap(pa.Y);
  yc.Swap(pa.YC);
  txv.Swap(pa.TXV);
  auto fill = [](int points) {
    Sc_Live_Plot plot(1);
    for (int k = 1; k <= points; ++k) plot.Add(static_cast<float>(k), 10.0f * k, 0.5f * k);
    plot.Finish(0);
    return Pattern_Readers()(1).NPTS;
  };
  EXPECT_EQ(fill(2), 2);
  EXPECT_EQ(fill(6), 3);   // the shortest of the three
  EXPECT_EQ(pa.Y(3, 1), 3.0f);
  EXPECT_EQ(pa.YC(3, 1), 30.0f);
  EXPECT_EQ(pa.TXV(3, 1), 1.5f);
  EXPECT_EQ(pa.YC(4, 1), 0.0f);
  pcr::Pat(1).Ls2 = 0;
  Pattern_Readers()(1).NPTS = 17;
  EXPECT_EQ(fill(2), 17);   // not plotted: the points stay as they were
  pcr::Pat(1).Ls2 = 4;
  pa.TXV.Release();
  EXPECT_EQ(fill(2), 0);
  y.Swap(pa.Y);
  yc.Swap(pa.YC);
  txv.Swap(pa.TXV);
}

}  // namespace
}  // namespace rivano
