// The cycle records built from a control file: the calculated profile and its derivatives
// with respect to every kind of refined value of a constant-wavelength X-ray pattern
// (background, zero and displacement, scale, widths, asymmetry, cell, coordinates,
// displacement and occupancy factors), against central differences of the profile itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/lsq/normal_equations.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/profile/cw_profile.h"
#include "refine/run/cycle_records.h"
#include "refine/run/run_cycles.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

std::string Data_Dir() { return std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/cycles/"; }

// A flat pattern of 100 counts on the grid of the control file (the profile does not depend
// on the observations; the derivatives need a measured pattern).
void Put_Flat_Pattern(const std::string& name, float x0, float step, float x1) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%10.4f%10.4f%10.4f\n", x0, step, x1);
  const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
  for (int i = 0; i < n; ++i) std::fprintf(f, "%8.1f%s", 1000.0, (i % 10 == 9) ? "\n" : " ");
  std::fprintf(f, "\n");
  std::fclose(f);
}

class Run_Cycles_Test : public setup_test::Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    gemlat::FindFMT_Error_Code = 0;
  }
  void TearDown() override {
    units::Close(1);
    gemlat::FindFMT_Error_Code = 0;
    Setup_Test::TearDown();
  }
  // Reads the control file `code`.pcr of the fixtures and sets the run up as the driver does.
  void Set_Up_Run(const std::string& code) {
    std::filesystem::copy_file(Data_Dir() + code + ".pcr", code + ".pcr");
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = code;
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(1, code + ".pcr", o), 0);
    Read_Control_File();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << (screen.lines.empty() ? "" : screen.lines.back());
    Setup_Run_Conditions();
    ASSERT_LE(gemlat::FindFMT_Error_Code, 0);
  }
};

// Moves every model value that parameter k drives by its multiplier times delta.
void Move_Parameter(int k, float delta) {
  Pcr_Model& m = Pcr_Model_State();
  auto move = [&](Refinable_Block& b) {
    for (std::size_t i = 0; i < b.Number.size(); ++i)
      if (b.Number[i] == k) b.Value[i] += b.Code[i] * delta;
  };
  move(m.Atom_Parameters);
  move(m.Phase_Pattern_Parameters);
  move(m.Pattern_Global_Parameters);
}

// yc + bk at every point of pattern 1 from the current values.
std::vector<float> Profile(Cycle_Run& run) {
  Refresh_Cycle_Run(run);
  Cycle_Pattern& p = run.Patterns[0];
  Calc_Pattern_Cycle(p, 0, true, false, nullptr, 1, 0);
  std::vector<float> y(p.x.size());
  for (std::size_t i = 0; i < y.size(); ++i) y[i] = p.yc[i] + p.bk[i];
  return y;
}

TEST_F(Run_Cycles_Test, ProfileDerivativesOfEveryRefinedKindMatchCentralDifferences) {
  Put_Flat_Pattern("rutile_codes.dat", 20.0f, 0.02f, 80.0f);
  Set_Up_Run("rutile_codes");
  const int npar = pcr::H().Refined_Parameter_Count;
  ASSERT_EQ(npar, 18);
  Cycle_Run run;
  Build_Cycle_Run(run, npar);
  Cycle_Pattern& p = run.Patterns[0];
  ASSERT_TRUE(p.Refined);
  ASSERT_GT(p.Refl.size(), 10u);
  Normal_Equations ne;
  ne.Clear(npar);
  Calc_Pattern_Cycle(p, npar, true, true, &ne, 1, 0);
  ASSERT_EQ(p.Table.Status, 0);

  // Points on peaks, on their flanks and between them (both wavelengths, low and high angle).
  float top = 0.0f;
  for (float v : p.yc) top = std::max(top, v);
  std::vector<std::size_t> points;
  for (std::size_t i = 0; i < p.x.size(); i += 7)
    if (p.Table.Has(static_cast<int>(i)) && p.yc[i] > 1.0e-3f * top) points.push_back(i);
  ASSERT_GT(points.size(), 20u);
  std::vector<std::vector<float>> analytic(points.size(), std::vector<float>(static_cast<std::size_t>(npar), 0.0f));
  for (std::size_t j = 0; j < points.size(); ++j) {
    const std::size_t i = points[j];
    Calc_Profile_Cw(p.x[i], p.Table.First[i], p.Table.Last[i], p.Number, p.Pat, p.Phases, p.Refl, p.Peaks,
                    analytic[j]);
    p.Background_Derivatives(static_cast<int>(i), p.x[i], analytic[j]);
  }

  float ymax = 0.0f;
  for (std::size_t j = 0; j < points.size(); ++j) ymax = std::max(ymax, p.yc[points[j]] + p.bk[points[j]]);
  for (int k = 1; k <= npar; ++k) {
    // The step moves the profile by about 2 % of its top: the positions are single precision,
    // so a smaller move of a peak would be lost in their rounding.
    float slope = 0.0f;
    for (const auto& a : analytic) slope = std::max(slope, std::abs(a[static_cast<std::size_t>(k - 1)]));
    ASSERT_GT(slope, 0.0f) << "parameter " << k << " has no derivative";
    // ... and by no more than 1 % of the value (the background is cut at 0).
    float v = 0.0f;
    const Pcr_Model& m = Pcr_Model_State();
    for (const Refinable_Block* b : {static_cast<const Refinable_Block*>(&m.Atom_Parameters),
                                     static_cast<const Refinable_Block*>(&m.Phase_Pattern_Parameters),
                                     static_cast<const Refinable_Block*>(&m.Pattern_Global_Parameters)})
      for (std::size_t i = 0; i < b->Number.size() && v == 0.0f; ++i)
        if (b->Number[i] == k) v = b->Value[i];
    const float h = std::min(0.02f * ymax / slope, std::max(0.01f * std::abs(v), 1.0e-3f));
    Move_Parameter(k, h);
    const std::vector<float> up = Profile(run);
    Move_Parameter(k, -2.0f * h);
    const std::vector<float> dn = Profile(run);
    Move_Parameter(k, h);
    double worst = 0.0, scale = 0.0;
    for (std::size_t j = 0; j < points.size(); ++j) {
      const std::size_t i = points[j];
      const double num = (static_cast<double>(up[i]) - dn[i]) / (2.0 * h);
      scale = std::max(scale, std::abs(num));
      worst = std::max(worst, std::abs(num - analytic[j][static_cast<std::size_t>(k - 1)]));
    }
    EXPECT_GT(scale, 0.0) << "parameter " << k << " moves nothing";
    EXPECT_LT(worst, 1.0e-2 * scale) << "parameter " << k;
  }
}

}  // namespace
}  // namespace rivano
