/*
 * Checks that the refinement codes given to coordinates and betas agree with the site symmetry of
 * the atom. A code packs a parameter number and a multiplier as 10 * number + multiplier, its sign
 * belonging to the multiplier: 21 is parameter 2 times 1, -11 is parameter 1 times -1. Tables of
 * chosen sites give expected codes directly, while a sweep over the Wyckoff table works out the
 * expected freedom from the rotation matrices, independently of the constraint routine. The count
 * ml is passed by reference and moves on when a new parameter is numbered.
 */
#include <array>
#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/tables/wyckoff_table.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/site_constraints.h"

namespace rivano {
namespace {

using gemlat::Space_Group_Type;
using gemlat::Vec3f;

Space_Group_Type Group(const std::string& symbol) {
  Space_Group_Type spg;
  gemlat::Set_SpaceGroup(symbol, spg);
  // A bad symbol shows only in this global flag. The expectation does not end the test, so spg is
  // returned and used even after a failure.
  EXPECT_FALSE(gemlat::Symmetry_Error) << symbol;
  return spg;
}

Vec3f Codes_At(const std::string& symbol, Vec3f x, Vec3f codes, std::array<std::string, 3>* report = nullptr) {
  const Space_Group_Type spg = Group(symbol);
  // Starts above the highest parameter in the tables (41 is parameter 4), so a newly numbered
  // parameter could not coincide with one of theirs.
  int ml = 10;
  Get_atompos_ctr(x, spg, ml, codes, nullptr, report);
  return codes;
}

TEST(SiteCodes, PositionsOnSpecialSites) {
  // A zero input code does not hold a coordinate that the site ties to another: at x,2x,z the
  // input {31, 0, 41} gives y the code 32, parameter 3 with multiplier 2, and at 2x,x,z it gives
  // 30.5, multiplier 0.5.
  struct Case {
    const char* group;
    Vec3f x, in, out;
  } cases[] = {
      {"P 1", {0.1f, 0.2f, 0.3f}, {21, 31, 41}, {21, 31, 41}},
      {"P 1 2/m 1", {0.1f, 0.0f, 0.3f}, {21, 31, 41}, {21, 0, 41}},            // mirror x,0,z
      {"P -1", {0.0f, 0.0f, 0.0f}, {21, 31, 41}, {0, 0, 0}},                   // inversion centre
      {"P m -3 m", {0.1f, 0.1f, 0.1f}, {21, 0, 0}, {21, 21, 21}},              // x,x,x
      {"P 6/m m m", {0.1f, 0.2f, 0.3f}, {31, 0, 41}, {31, 32, 41}},            // x,2x,z
      {"P 6/m m m", {0.2f, 0.1f, 0.3f}, {31, 0, 41}, {31, 30.5f, 41}},         // 2x,x,z
      {"P 42/m n m", {0.1f, 0.9f, 0.0f}, {11, 21, 31}, {11, -11, 0}},          // 136 g: x,-x,0
      {"P -6 m 2", {0.1f, 0.9f, 0.0f}, {11, 21, 31}, {11, -11, 0}},            // 187 j: x,-x,0
      {"P -6 m 2", {0.1f, 0.9f, 0.5f}, {11, 21, 31}, {11, -11, 0}},            // 187 k: x,-x,1/2
      {"P -6 m 2", {0.1f, 0.9f, 0.3f}, {11, 21, 31}, {11, -11, 31}},           // x,-x,z: y-z not linked
      {"P m -3 m", {0.0f, 0.2f, 0.2f}, {11, 21, 0}, {0, 21, 21}},              // 0,y,y with x fixed
      {"P m -3 m", {0.0f, 0.2f, 0.8f}, {11, 21, 0}, {0, 21, -21}},             // 0,y,-y
  };
  for (const Case& c : cases) {
    const Vec3f out = Codes_At(c.group, c.x, c.in);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-4) << c.group << " " << c.x[0] << "," << c.x[1] << "," << c.x[2] << " coordinate " << i;
  }
  // A multiplier-only code at a general position gets the next number.
  int ml = 4;
  // With ml = 4, the code 1.0 takes parameter 5 and becomes 51, 0 stays unrefined, and -0.5 takes
  // parameter 6 and becomes -(60 + 0.5) = -60.5, which leaves ml at 6.
  Vec3f codes{1.0f, 0.0f, -0.5f};
  Get_atompos_ctr({0.1f, 0.2f, 0.3f}, Group("P 1"), ml, codes);
  EXPECT_EQ(codes, (Vec3f{51.0f, 0.0f, -60.5f}));
  EXPECT_EQ(ml, 6);
  std::array<std::string, 3> text;
  Codes_At("P 6/m m m", {0.1f, 0.2f, 0.3f}, {31, 0, 41}, &text);
  EXPECT_EQ(text, (std::array<std::string, 3>{"  a", " 2a", "  c"}));
}

// Every member of the orbit of every special position of every tabulated setting: a shift
// of the refined parameters along the codes keeps the atom on its site, and the site keeps
// as many parameters as its free directions.
TEST(SiteCodes, ShiftsAlongTheCodesKeepEverySpecialSite) {
  gemlat::Load_Wyckoff_Table();
  // Unrelated values, so that a representative does not land by accident on a site of higher
  // symmetry than its row describes.
  const Vec3f free_values{0.1234f, 0.3171f, 0.4329f};
  // Indexed by parameter number, so entry 0 is unused. The shifts differ from each other, so that
  // coordinates wrongly given separate parameters do not move together by chance.
  const float delta[4] = {0.0f, 0.0013f, 0.0029f, 0.0041f};
  int members = 0, faults = 0;
  std::string first_fault;
  for (const auto& row : gemlat::Wyckoff_Table) {
    Space_Group_Type spg;
    gemlat::Set_SpaceGroup(row.HM_Symbol, spg);
    // Settings that cannot be built are passed over without a fault; the lower bound on members at
    // the end keeps the test from succeeding on an almost empty sweep.
    if (gemlat::Symmetry_Error || spg.Multiplicity == 0) continue;
    for (int w = 0; w < row.Num_Orbit; ++w) {
      const gemlat::Sym_Oper_Type t = gemlat::Read_Symop(row.Orbit[static_cast<std::size_t>(w)]);
      Vec3f rep{};
      for (int i = 0; i < 3; ++i) {
        // The orbit entry is read as an operator, and applying it to the free values, Rot *
        // free_values + Tr, gives a point of the site: "x,0,z" becomes 0.1234, 0, 0.4329.
        rep[i] = t.Tr[i];
        for (int j = 0; j < 3; ++j) rep[i] += static_cast<float>(t.Rot[i][j]) * free_values[j];
      }
      int mult = 0;
      std::vector<Vec3f> orbit;
      gemlat::Get_Orbit(gemlat::Reduce_Modulo_Lattice(rep), spg, mult, orbit);
      for (const Vec3f& p : orbit) {
        ++members;
        Site_Stabilizer s;
        gemlat::Get_Stabilizer(p, spg, s.N, s.ptr, s.atr);
        // Parameters 1 to 3, one for each coordinate, with ml set to the last number used.
        Vec3f codes{11, 21, 31};
        int ml = 3;
        Get_atompos_ctr(p, spg, ml, codes, &s);
        Vec3f d{};
        std::set<int> params;
        for (int i = 0; i < 3; ++i) {
          const float c = codes[i];
          const int n = static_cast<int>(std::fabs(c) / 10.0f);
          // For -11, n is 1 and the remainder 1 takes the sign of the code, so m is -1.
          const float m = (std::fabs(c) - 10.0f * n) * (c < 0 ? -1.0f : 1.0f);
          if (n > 0) params.insert(n);
          // A number above 3 has no entry in delta and shifts nothing, but it still counts in
          // params and so in the comparison with the rank.
          d[i] = n > 0 && n <= 3 ? m * delta[n] : 0.0f;
        }
        bool ok = true;
        int rank_free = 3;
        // Free directions: the dimension of the common null space of R - I.
        std::vector<std::array<double, 3>> rows;
        for (int k = 1; k < s.N; ++k) {
          // The pointers in s.ptr count operators from 1, hence the subtraction.
          const auto& R = spg.Operators[static_cast<std::size_t>(s.ptr[static_cast<std::size_t>(k)] - 1)].Rot;
          for (int i = 0; i < 3; ++i) {
            double r = 0;
            // The atom stays on its site when R * d = d for each stabilizer rotation. The
            // translations drop out because p itself is already mapped onto itself, modulo the
            // lattice.
            for (int j = 0; j < 3; ++j) r += (R[i][j] - (i == j ? 1 : 0)) * d[j];
            if (std::fabs(r) > 1e-6) ok = false;
            rows.push_back({double(R[i][0] - (i == 0)), double(R[i][1] - (i == 1)), double(R[i][2] - (i == 2))});
          }
        }
        // rank by elimination
        int rank = 0;
        // Gauss-Jordan elimination, where piv equal to rows.size() means the column has no pivot.
        // At a general position rows is empty, the rank is 0 and three directions are free; a
        // mirror normal to y gives R - I = diag(0, -2, 0), rank 1 and two free directions.
        for (int col = 0; col < 3; ++col) {
          std::size_t piv = rows.size();
          for (std::size_t r = static_cast<std::size_t>(rank); r < rows.size(); ++r)
            if (std::fabs(rows[r][static_cast<std::size_t>(col)]) > 1e-9) piv = r;
          if (piv == rows.size()) continue;
          std::swap(rows[piv], rows[static_cast<std::size_t>(rank)]);
          for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r == static_cast<std::size_t>(rank)) continue;
            const double f = rows[r][static_cast<std::size_t>(col)] / rows[static_cast<std::size_t>(rank)][static_cast<std::size_t>(col)];
            for (int c2 = 0; c2 < 3; ++c2) rows[r][static_cast<std::size_t>(c2)] -= f * rows[static_cast<std::size_t>(rank)][static_cast<std::size_t>(c2)];
          }
          ++rank;
        }
        rank_free = 3 - rank;
        // The shift test alone would accept codes that are all zero, so the number of distinct
        // parameters must also match the free directions.
        if (static_cast<int>(params.size()) != rank_free) ok = false;
        if (!ok) {
          ++faults;
          if (first_fault.empty())
            first_fault = row.HM_Symbol + " " + row.Orbit[static_cast<std::size_t>(w)] + " member " +
                          std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
        }
      }
    }
  }
  EXPECT_GT(members, 12000);
  EXPECT_EQ(faults, 0) << first_fault;
}

TEST(SiteCodes, BetasOnSpecialSites) {
  struct Case {
    const char* group;
    Vec3f x;
    const char* text;
  } cases[] = {
      {"P 1 2 1", {0.0f, 0.2f, 0.0f}, "abc0e0"},    // two-fold along b
      {"P 4", {0.0f, 0.0f, 0.2f}, "aac000"},        // four-fold along c
      {"P m -3 m", {0.1f, 0.1f, 0.1f}, "aaaddd"},   // three-fold x,x,x
      {"P 1", {0.1f, 0.2f, 0.3f}, "abcdef"},
      {"P 6/m m m", {0.0f, 0.0f, 0.2f}, "aaca00"},  // six-fold along c
  };
  for (const Case& c : cases) {
    std::array<float, 6> betas{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
    // Code j starts with parameter j + 1, so a letter of the expected text names both the beta
    // that leads a group and its parameter: "a" is 1 and "c" is 3.
    std::array<float, 6> codes{11, 21, 31, 41, 51, 61};
    int ml = 6;
    std::string text;
    get_atombet_ctr(c.x, betas, Group(c.group), ml, codes, nullptr, &text);
    EXPECT_EQ(text, c.text) << c.group;
    for (int j = 0; j < 6; ++j) {
      const char L = c.text[j];
      if (L == '0') {
        EXPECT_EQ(betas[j], 0.0f) << c.group << j;
        EXPECT_EQ(codes[j], 0.0f) << c.group << j;
      } else {
        // The division drops the multiplier, so this compares only which parameter each beta
        // follows.
        EXPECT_EQ(static_cast<int>(codes[j] / 10), L - 'a' + 1) << c.group << j;
      }
    }
  }
  // Four-fold: beta22 follows beta11.
  std::array<float, 6> b{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, k{11, 21, 31, 41, 51, 61};
  int ml = 6;
  get_atombet_ctr({0.0f, 0.0f, 0.2f}, b, Group("P 4"), ml, k);
  EXPECT_EQ(b, (std::array<float, 6>{0.01f, 0.01f, 0.03f, 0, 0, 0}));
  EXPECT_EQ(k, (std::array<float, 6>{11, 11, 31, 0, 0, 0}));
  // Zero codes: nothing changes, not even the betas.
  std::array<float, 6> b0 = b, k0{};
  get_atombet_ctr({0.0f, 0.0f, 0.2f}, b0, Group("P 4"), ml, k0);
  EXPECT_EQ(b0, b);
  // The table's multiplier replaces the input one; a code with no multiplier stays 0.
  std::array<float, 6> b1{}, k1{-21.5f, 0, 0, 0, 0, 0};
  // The input -21.5 keeps parameter 2 but loses both its sign and its 0.5, giving 21.
  get_atombet_ctr({0.1f, 0.2f, 0.3f}, b1, Group("P 1"), ml, k1);
  EXPECT_EQ(k1, (std::array<float, 6>{21, 0, 0, 0, 0, 0}));
}

TEST(SiteCodes, IsotropicBToBetas) {
  Pcr_Model& m = Pcr_Model_State();
  // With a = 4 and B = 1, beta11 is B / (4 * a^2) = 1 / 64 = 0.015625, and the right angles make
  // the mixed betas zero. This writes to the shared model, whose Phases[0] is phase 1 in the calls
  // below.
  gemlat::Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, m.Phases[0].Cell, 'A');
  std::array<float, 6> betas, codes;
  Convert_Biso_To_Betas(1, 1.0f, 41.0f, betas, codes);
  EXPECT_NEAR(betas[0], 0.015625f, 1e-7);
  EXPECT_NEAR(betas[2], 0.015625f, 1e-7);
  EXPECT_NEAR(betas[3], 0.0f, 1e-9);
  // The code of B goes to the first beta alone; the others get a bare multiplier of 1, with no
  // parameter number yet. A zero code leaves all six at 0.
  EXPECT_EQ(codes, (std::array<float, 6>{41, 1, 1, 1, 1, 1}));
  Convert_Biso_To_Betas(1, 1.0f, 0.0f, betas, codes);
  EXPECT_EQ(codes, (std::array<float, 6>{}));
}

}  // namespace
}  // namespace rivano
