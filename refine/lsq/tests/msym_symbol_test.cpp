/*
 * Checks the text that tells how a symmetry operator, with or without time inversion, changes a
 * magnetic moment (u,v,w). The operators are built from integer rotation rows, and the text is
 * compared both in fixed-width fields and in a string that starts empty.
 */
#include "refine/lsq/msym_symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivano {
namespace {

gemlat::Sym_Oper_Type Op(std::array<std::array<int, 3>, 3> rows) {
  gemlat::Sym_Oper_Type op;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) op.Rot[i][j] = rows[i][j];
  op.Tr = {0.5f, 0.25f, 0.0f};   // never part of the moment text
  return op;
}

TEST(Msym_Symbol, AxialVectorTextsOfTypicalOperators) {
  struct Case {
    const char* what;
    std::array<std::array<int, 3>, 3> r;
    int theta;
    const char* text;
  };
  // A moment is an axial vector: the rows are multiplied by theta and by the sign of the
  // determinant. For the mirror, -1 times (u,-v,w) gives -u,v,-w. Only the sign counts, so
  // determinant 2 leaves 2u,v,w unscaled, and determinant 0 does not wipe out the text.
  const std::vector<Case> cases = {
      {"identity", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1, "u,v,w"},
      {"inversion leaves moments", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, 1, "u,v,w"},
      {"two-fold about b", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, 1, "-u,v,-w"},
      {"mirror perpendicular to b", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, 1, "-u,v,-w"},
      {"identity with time inversion", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, -1, "-u,-v,-w"},
      {"mirror with time inversion", {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, -1, "u,-v,w"},
      {"hexagonal three-fold", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, 1, "-v,u-v,w"},
      {"entry 2 keeps its integer", {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1, "2u,v,w"},
      {"determinant 0 keeps theta", {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, -1, "-u,-u,-w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text(20, ' ');
    Get_Msym_Symbol(Op(c.r), c.theta, text);
    // The field must keep its width; the padding blanks are removed only for the comparison.
    ASSERT_EQ(text.size(), 20u);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), c.text);
  }
}

TEST(Msym_Symbol, ShortFieldKeepsTheFirstCharactersAndEmptyTakesAll) {
  const auto op = Op({{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}});
  std::string shortf(5, ' ');
  Get_Msym_Symbol(op, 1, shortf);
  // The cut falls wherever the field ends, even inside a component.
  EXPECT_EQ(shortf, "-v,u-");
  std::string all;
  Get_Msym_Symbol(op, 1, all);
  EXPECT_EQ(all, "-v,u-v,w");
}

}  // namespace
}  // namespace rivano
