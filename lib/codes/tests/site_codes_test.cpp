// Anisotropic displacement codes of atoms on special positions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "lib/codes/site_codes.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

namespace gemlat {
namespace {

Space_Group_Type Group(const std::string& symbol) {
  Space_Group_Type spg;
  Set_SpaceGroup(symbol, spg);
  EXPECT_FALSE(Symmetry_Error) << symbol;
  return spg;
}

struct Site_Case {
  const char* group;
  Vec3f x;
  int adp_free;   // independent components (cctbx adp_constraints)
  int xyz_free;   // independent coordinates (cctbx site_constraints)
};

// Reference counts computed with cctbx's site_symmetry over the listed sites.
const Site_Case kSites[] = {
{"P 1", {0.1f, 0.2f, 0.3f}, 6, 3},  // x,y,z
{"P m -3 m", {0.0f, 0.0f, 0.0f}, 1, 0},  // 0,0,0
{"F m -3 m", {0.1f, 0.1f, 0.1f}, 2, 1},  // x,x,x
{"P 4/m m m", {0.0f, 0.0f, 0.0f}, 2, 0},  // 0,0,0
{"P 4/m m m", {0.1f, 0.1f, 0.0f}, 3, 1},  // x,x,0
{"P 4/m m m", {0.1f, 0.1f, 0.3f}, 4, 2},  // x,x,z
{"P 6/m m m", {0.0f, 0.0f, 0.0f}, 2, 0},  // 0,0,0
{"P 6/m m m", {0.1f, 0.0f, 0.0f}, 3, 1},  // x,0,0
{"P 6/m m m", {0.1f, 0.2f, 0.3f}, 4, 2},  // x,2*x,z
{"P 6/m m m", {0.2f, 0.1f, 0.3f}, 4, 2},  // x,1/2*x,z
{"P m m m", {0.0f, 0.0f, 0.0f}, 3, 0},  // 0,0,0
{"P 1 2/m 1", {0.0f, 0.0f, 0.0f}, 4, 0},  // 0,0,0
{"P m -3 m", {0.1f, 0.0f, 0.0f}, 2, 1},  // x,0,0
{"P m -3 m", {0.0f, 0.2f, 0.2f}, 3, 1},  // 0,y,y
{"P m -3 m", {0.1f, 0.1f, 0.1f}, 2, 1},  // x,x,x
{"P m -3 m", {0.0f, 0.2f, 0.8f}, 3, 1},  // 0,y,-y+1
{"P 1 1 2/m", {0.0f, 0.0f, 0.0f}, 4, 0},  // 0,0,0
{"P 2/m 1 1", {0.0f, 0.0f, 0.0f}, 4, 0},  // 0,0,0
{"P 42/m n m", {0.1f, 0.9f, 0.0f}, 3, 1},  // x,-x+1,0
{"P -6 m 2", {0.1f, 0.9f, 0.3f}, 4, 2},  // x,-x+1,z
{"R -3 m", {0.0f, 0.0f, 0.3f}, 2, 1},  // 0,0,z
{"P 6/m m m", {0.1f, 0.2f, 0.0f}, 3, 1},  // x,2*x,0
};

// With all six components asked for, the distinct codes are the site's independent
// components, and the returned tensor is left unchanged by every stabiliser operator.
TEST(SiteCodes, FreeComponentsMatchTheReferenceAndTheTensorIsInvariant) {
  for (const Site_Case& c : kSites) {
    SCOPED_TRACE(std::string(c.group) + " at " + std::to_string(c.x[0]) + "," +
                 std::to_string(c.x[1]) + "," + std::to_string(c.x[2]));
    const Space_Group_Type spg = Group(c.group);
    std::array<float, 6> betas{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f};
    std::array<int32_t, 6> codes{};
    std::array<float, 6> mults{1, 1, 1, 1, 1, 1};
    int numcode = 0;
    std::string letters;
    get_atombet_ctr(c.x, betas, spg, numcode, codes, mults, nullptr, &letters);
    EXPECT_EQ(numcode, 6);
    std::set<int> distinct;
    for (int k = 0; k < 6; ++k) {
      if (codes[k] != 0) distinct.insert(codes[k]);
      EXPECT_EQ(codes[k] == 0, mults[k] == 0.0f) << letters;
    }
    EXPECT_EQ(static_cast<int>(distinct.size()), c.adp_free) << letters;
    const Site_Relations rel = Get_Site_Relations(spg, Site_Stabilizer_Of(c.x, spg));
    int xyz_free = 0;
    for (bool f : rel.free) xyz_free += f;
    EXPECT_EQ(xyz_free, c.xyz_free);
    const Site_Stabilizer s = Site_Stabilizer_Of(c.x, spg);
    const double b[3][3] = {{betas[0], betas[3], betas[4]},
                            {betas[3], betas[1], betas[5]},
                            {betas[4], betas[5], betas[2]}};
    for (int op = 1; op < s.N; ++op) {
      const Mat3i& R = spg.Operators[static_cast<std::size_t>(s.ptr[static_cast<std::size_t>(op)] - 1)].Rot;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double v = 0;
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) v += R[i][p] * b[p][q] * R[j][q];
          EXPECT_NEAR(v, b[i][j], 1e-6) << letters << " operator " << op;
        }
    }
  }
}

TEST(SiteCodes, SelectionAndExistingCodes) {
  const Space_Group_Type cubic = Group("P m -3 m");
  // Nothing selected: no new number, the tensor still takes the site's form.
  std::array<float, 6> betas{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  std::array<int32_t, 6> codes{};
  std::array<float, 6> mults{};
  int numcode = 7;
  std::string letters;
  get_atombet_ctr({0, 0, 0}, betas, cubic, numcode, codes, mults, nullptr, &letters);
  EXPECT_EQ(letters, "aaa000");
  EXPECT_EQ(numcode, 7);
  EXPECT_EQ(codes, (std::array<int32_t, 6>{}));
  EXPECT_EQ(betas, (std::array<float, 6>{0.01f, 0.01f, 0.01f, 0, 0, 0}));
  EXPECT_EQ(mults, (std::array<float, 6>{1, 1, 1, 0, 0, 0}));

  // All six: the count rises by six, 22 and 33 follow 11.
  codes = {};
  mults = {1, 1, 1, 1, 1, 1};
  numcode = 0;
  get_atombet_ctr({0, 0, 0}, betas, cubic, numcode, codes, mults);
  EXPECT_EQ(numcode, 6);
  EXPECT_EQ(codes, (std::array<int32_t, 6>{1, 1, 1, 0, 0, 0}));

  // An existing code stays unless the site ties it: x,x,x ties 22, 33 to 11 and the
  // off-diagonal ones to 12.
  betas = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  codes = {4, 9, 0, 5, 0, 0};
  mults = {1, 1, 0, 1, 0, 0};
  numcode = 9;
  get_atombet_ctr({0.1f, 0.1f, 0.1f}, betas, cubic, numcode, codes, mults, nullptr, &letters);
  EXPECT_EQ(letters, "aaaddd");
  EXPECT_EQ(numcode, 9);
  EXPECT_EQ(codes, (std::array<int32_t, 6>{4, 4, 4, 5, 5, 5}));
  EXPECT_EQ(betas[2], 0.01f);
  EXPECT_EQ(betas[5], 0.004f);

  // 0,y,-y: 22 and 33 equal, 12 and 13 zero, 23 free.
  betas = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  codes = {};
  mults = {1, 1, 1, 1, 1, 1};
  numcode = 0;
  get_atombet_ctr({0.0f, 0.2f, 0.8f}, betas, cubic, numcode, codes, mults, nullptr, &letters);
  EXPECT_EQ(letters, "abb00f");
  EXPECT_EQ(codes, (std::array<int32_t, 6>{1, 2, 2, 0, 0, 6}));
  EXPECT_EQ(betas, (std::array<float, 6>{0.01f, 0.02f, 0.02f, 0, 0, 0.006f}));

  // A general position is left alone.
  const Space_Group_Type p1 = Group("P 1");
  betas = {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  const auto before = betas;
  codes = {0, 3, 0, 0, 0, 0};
  mults = {1, 1, 0, 0, 0, 0};
  numcode = 3;
  std::array<std::array<double, 3>, 3> tot{};
  get_atombet_ctr({0.1f, 0.2f, 0.3f}, betas, p1, numcode, codes, mults, nullptr, &letters, &tot);
  EXPECT_EQ(letters, "abcdef");
  EXPECT_EQ(betas, before);
  EXPECT_EQ(codes, (std::array<int32_t, 6>{4, 3, 0, 0, 0, 0}));
  EXPECT_EQ(tot[0][0], 17.0);
  EXPECT_EQ(tot[1][2], 5.0);
}

}  // namespace
}  // namespace gemlat
