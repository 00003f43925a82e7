// Fetchor: R8B numors re-binned into the image and integrated over a band of cells.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/fetchor/r8b_integration.h"

namespace fs = std::filesystem;

namespace {

// A numor of nf frames, the bank moving by step degrees from bank0, every cell counting c
// per monitor 1000.
gemlat::Powder_Numor_Type Numor(int numor, int nf, float bank0, float step, float c) {
  gemlat::Powder_Numor_Type r;
  r.numor = numor;
  r.title = "a test numor                    ";
  r.n_frames = nf;
  r.wavelength = 1.594f;
  r.conditions = {300, 301, 302, 0, 0};
  gemlat::Allocate_Frame_Values(r, 6, nf);
  gemlat::Allocate_Counts(r, 128 * 128, nf);
  for (int j = 1; j <= nf; ++j) {
    r.fv(2, j) = 1000.0f;
    r.fv(4, j) = bank0 + step * static_cast<float>(j - 1);
    for (int p = 1; p <= 128 * 128; ++p) r.cnt(p, j) = c;
  }
  return r;
}

struct Result {
  gemlat::Diffraction_Pattern_Type pattern;
  std::string console;
  std::string image;
  bool error;
  std::string message;
};

Result Integrate(const std::vector<gemlat::Powder_Numor_Type>& list, const float* P = nullptr,
                 std::vector<bool> active = {}) {
  if (active.empty()) active.assign(list.size(), true);
  const fs::path image = fs::temp_directory_path() / ("r8b_test_" + std::to_string(getpid()) + ".bin");
  fs::remove(image);
  Result r;
  std::ostringstream out;
  std::array<bool, 128> excluded{};
  fetchor::Reset_R8B_Tables();
  fetchor::Integrate_R8B_Numors(list, static_cast<int>(list.size()), active, excluded, r.pattern, nullptr, P,
                                nullptr, out, image.string());
  r.console = out.str();
  r.error = gemlat::Numor_Error;
  r.message = gemlat::Numor_Error_Message;
  std::ifstream in(image, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  r.image = b.str();
  fs::remove(image);
  return r;
}

std::int32_t I32(const std::string& s, std::size_t at) {
  std::uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + b])) << (8 * b);
  return static_cast<std::int32_t>(u);
}

TEST(R8B, ImageGridAndBand) {
  // 25 frames 0.05 degrees apart pass; the grid has 25 x 128 points, the image file
  // 8 + 512 x 3200 bytes, the pattern 3199 points starting at 0.05.
  const auto r = Integrate({Numor(1001, 25, 160.0f, 0.05f, 10.0f)});
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.image.size(), 8u + 512u * 3200u);
  EXPECT_EQ(I32(r.image, 0), 128);
  EXPECT_EQ(I32(r.image, 4), 3200);
  EXPECT_EQ(r.pattern.npts, 3199);
  EXPECT_FLOAT_EQ(r.pattern.x[0], 0.05f);
  EXPECT_FLOAT_EQ(r.pattern.xmax, 161.2f);
  EXPECT_EQ(r.pattern.x[1] - r.pattern.x[0], r.pattern.step);
  EXPECT_NE(r.console.find(" => Vertical Integration between cells:    1 128\n"), std::string::npos) << r.console;
  // Uniform counts: every column holding data is the uniform count times the 128 cells of
  // a column (the column normalisation), and so is the integrated pattern.
  float top = 0;
  for (int i = 0; i < r.pattern.npts; ++i) top = std::max(top, r.pattern.y[i]);
  EXPECT_NEAR(top, 1280.0f, 1e-2);
  std::int32_t image_top = 0;
  for (std::size_t at = 8; at < r.image.size(); at += 4) image_top = std::max(image_top, I32(r.image, at));
  EXPECT_EQ(image_top, 1280);
  EXPECT_EQ(r.pattern.title.substr(0, 12), "a test numor");
  EXPECT_FLOAT_EQ(r.pattern.tsample, 302.0f);

  struct Band {
    float P;
    const char* line;
  };
  for (const Band b : {Band{50, "   33  96"}, Band{0, "   64  65"}, Band{150, "    1 128"}}) {
    const auto q = Integrate({Numor(1001, 2, 100.0f, 0.05f, 1.0f)}, &b.P);
    EXPECT_NE(q.console.find(std::string(" => Vertical Integration between cells: ") + (b.line + 1)), std::string::npos)
        << b.P << q.console;
  }
}

TEST(R8B, AgainstANumpyReimplementation) {
  // Two frames of the bank at 160.0 and 160.5 degrees with monitors 1000 and 2000, cell k
  // of detector d counting 10 + d + 0.1 k + 5 j in frame j (stored pair by pair, the even
  // detector from its far end). The values come from a numpy re-implementation of the
  // re-binning and the vertical integration in double precision.
  gemlat::Powder_Numor_Type r = Numor(7, 2, 160.0f, 0.5f, 0.0f);
  r.fv(2, 2) = 2000.0f;
  for (int j = 1; j <= 2; ++j)
    for (int p = 0; p < 64; ++p) {
      const int d1 = 2 * p + 1, d2 = 2 * p + 2;
      for (int k = 1; k <= 128; ++k) r.cnt(256 * p + k, j) = 10.0f + d1 + 0.1f * k + 5.0f * j;
      for (int u = 0; u < 128; ++u) r.cnt(256 * p + 129 + u, j) = 10.0f + d2 + 0.1f * (128 - u) + 5.0f * j;
    }
  const auto res = Integrate({r});
  ASSERT_FALSE(res.error) << res.message;
  EXPECT_EQ(res.pattern.npts, 255);
  EXPECT_NEAR(res.pattern.step, 0.629f, 1e-6);
  struct Point {
    int q;
    double y, var;
    int count;
  };
  for (const Point pt : {Point{2, 10202.453333, 43530.467556, 30}, Point{3, 13525.616738, 33293.825818, 52},
                         Point{128, 11414.8576, 5707.4288, 128}, Point{253, 2636.423975, 2595.863607, 130},
                         Point{254, 2294.4627, 2294.4627, 128}, Point{255, 2873.6, 4485.619512, 82}}) {
    EXPECT_NEAR(res.pattern.y[pt.q - 1], pt.y, 2e-4 * pt.y) << pt.q;
    EXPECT_NEAR(res.pattern.sigma[pt.q - 1], pt.var, 2e-4 * pt.var) << pt.q;
    EXPECT_EQ(res.pattern.merged_count[pt.q - 1], pt.count) << pt.q;
  }
  // The image (cell fastest), rounded: cell 64 of column 128 and cell 128 of column 255.
  EXPECT_EQ(I32(res.image, 8 + 4 * (127 * 128 + 63)), 11408);
  EXPECT_EQ(I32(res.image, 8 + 4 * (254 * 128 + 127)), 3686);
}

TEST(R8B, Refusals) {
  struct Case {
    std::vector<gemlat::Powder_Numor_Type> list;
    std::vector<bool> active;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{}, {}, " Number of Numors in the List is zero!"},
      {{Numor(1, 2, 100, 0.05f, 1)}, {false}, " Number of active Numors in the List was zero!"},
      {{Numor(1, 27, 100, 0.05f, 1)}, {true}, " The number of frames and step for each frame are incompatible with this routine!"},
  };
  for (const auto& c : cases) {
    const auto r = Integrate(c.list, nullptr, c.active);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
    EXPECT_TRUE(r.image.empty());
    EXPECT_EQ(r.pattern.npts, 0);
  }
  // A single frame always passes.
  EXPECT_FALSE(Integrate({Numor(1, 1, 100, 0.05f, 1)}).error);
}

}  // namespace
