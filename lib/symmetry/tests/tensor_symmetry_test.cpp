/*
 * Checks the codes, multipliers and values that Get_Tensor_Symmetry_Codes gives the six components
 * of a symmetric tensor at a site, held in the order 11, 22, 33, 12, 13, 23. Run_Site builds a
 * group from its symbol, starts from unit multipliers and hands back what the call left in its
 * arguments, which the first test compares with the expected constraints. The second test supplies
 * the stabiliser itself, carries one counter through two calls and catches the printed listing in
 * an output sink.
 */
#include "lib/symmetry/tensor_symmetry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

Space_Group_Type Group(const char* symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

struct Out {
  std::array<float, 6> val;
  std::array<int, 6> codes;
  std::array<float, 6> mults;
  int counter;
};

// The default values all differ, so a tied component shows whose value it took. With the counter
// at 10, the first new code is 11.
Out Run_Site(const char* group, Vec3f x, std::array<float, 6> val = {17, 29, 43, 53, 71, 83}) {
  const Space_Group_Type g = Group(group);
  Out o{val, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, 10};
  Get_Tensor_Symmetry_Codes(x, o.val, g, o.counter, o.codes, o.mults);
  return o;
}

TEST(TensorSymmetry, SiteSymmetries) {
  struct Case {
    const char* group;
    Vec3f x;
    std::array<float, 6> mults;
  };
  // Among the off-diagonal terms, a two-fold axis along b keeps only 13, along c only 12 and along
  // a only 23.
  const Case cases[] = {
      {"P 1", {0.1f, 0.2f, 0.3f}, {1, 1, 1, 1, 1, 1}},
      {"P -1", {0, 0, 0}, {1, 1, 1, 1, 1, 1}},
      {"P 1 2 1", {0, 0.3f, 0}, {1, 1, 1, 0, 1, 0}},
      {"P 1 1 2", {0, 0, 0.3f}, {1, 1, 1, 1, 0, 0}},
      {"P 2 1 1", {0.3f, 0, 0}, {1, 1, 1, 0, 0, 1}},
      {"P 2 2 2", {0, 0, 0}, {1, 1, 1, 0, 0, 0}},
      {"P 4", {0, 0, 0.1f}, {1, 1, 1, 0, 0, 0}},
      {"P 3", {0, 0, 0.1f}, {1, 1, 1, 0.5f, 0, 0}},
      {"P 6", {0, 0, 0.1f}, {1, 1, 1, 0.5f, 0, 0}},
      {"P 2 3", {0.2f, 0.2f, 0.2f}, {1, 1, 1, 1, 1, 1}},
      {"P 2 3", {0, 0, 0}, {1, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    const Out o = Run_Site(c.group, c.x);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(o.mults[i], c.mults[i]) << i;
  }
  // Four-fold axis: values tied and zeroed, codes from the counter.
  Out o = Run_Site("P 4", {0, 0, 0.1f});
  EXPECT_EQ(o.val, (std::array<float, 6>{17, 17, 43, 0, 0, 0}));
  // The counter moves on by six, one for each starting multiplier of 1, although only 11 and 13
  // survive the ties.
  EXPECT_EQ(o.codes, (std::array<int, 6>{11, 11, 13, 0, 0, 0}));
  EXPECT_EQ(o.counter, 16);
  // Three-fold axis on hexagonal axes: the 12 component is half the 11 component.
  o = Run_Site("P 3", {0, 0, 0.1f});
  EXPECT_EQ(o.val[3], 8.5f);
  EXPECT_EQ(o.codes[3], 11);
  // Body diagonal: aaaddd.
  o = Run_Site("P 2 3", {0.2f, 0.2f, 0.2f});
  EXPECT_EQ(o.val, (std::array<float, 6>{17, 17, 17, 53, 53, 53}));
}

TEST(TensorSymmetry, GivenStabiliserAndListing) {
  const Space_Group_Type g = Group("P 4");
  std::array<float, 6> val{1, 2, 3, 4, 5, 6};
  std::array<int, 6> codes{0, 0, 0, 0, 0, 0};
  std::array<float, 6> mults{1, 0.005f, 1, 1, 1, 1};
  int counter = 0;
  // Order 1 (the identity only): unconstrained; a multiplier of at most 0.01 gets no number.
  std::vector<int> stab{1, 2, 3, 4};
  // The order limits how much of the list is used: entries 2 to 4 of stab play no part here.
  int order = 1;
  Get_Tensor_Symmetry_Codes({0, 0, 0}, val, g, counter, codes, mults, &order, &stab);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(codes, (std::array<int, 6>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(val, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  // An order beyond the array, and entries that are no operator, are not followed.
  order = 1000;
  std::vector<int> bad{1, 3, 99, -4};
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  const int unit = 6;
  // The counter stays at 5, so the free components are now numbered from 6.
  codes = {0, 0, 0, 0, 0, 0};
  mults = {1, 1, 1, 1, 1, 1};
  Get_Tensor_Symmetry_Codes({0, 0, 0}, val, g, counter, codes, mults, &order, &bad, &unit);
  // The sink refers to the local lines, so it is removed before they go out of scope.
  units::Set_Output_Sink(6, {});
  ASSERT_EQ(lines.size(), 6u);
  // Only operator 3 (the two-fold axis -x,-y,z) is followed: abcd00.
  EXPECT_EQ(g.Operator_Texts[2].substr(0, 8), "-x,-y,z ");
  EXPECT_EQ(lines[0], "     Codes on TensVal       :      6    7    8    9    0    0");
  EXPECT_EQ(lines[1], "     Codes and multipliers:  a b c d 0 0   1.000  1.000  1.000  1.000  0.000  0.000");
  EXPECT_EQ(lines[2], "     Tensor_TOT matrix:  ");
  EXPECT_EQ(lines[3], "                           34.0000     14.0000      0.0000");
}

}  // namespace
}  // namespace gemlat
