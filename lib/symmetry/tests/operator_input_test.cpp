// The rule by which operator texts are read: the forms a user types (blanks anywhere between
// terms, either case, fractions first or last, decimals), the damaged ones refused with why,
// and whole lists in which one operator is mistyped refused naming that operator and its line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

namespace gemlat {
namespace {

struct Text_Case {
  const char* text;
  const char* read_as;   // the operator read, written back; "" when refused
  const char* why;       // part of the refusal, or of the note ("" when none is said)
};

TEST(Operator_Input, FormsTypedAreReadOrRefusedWithWhy) {
  const std::vector<Text_Case> cases = {
      {" X , Y , Z ", "x,y,z", ""},
      {"- x + 1/2, - y , z + 0.5", "-x+1/2,-y,z+1/2", ""},
      {"-x+1/2,-y,z+0.5", "-x+1/2,-y,z+1/2", ""},
      {"1/2-X,Y+1/2,-Z", "-x+1/2,y+1/2,-z", ""},
      {"-y,x-y,z+ 1 / 3", "-y,x-y,z+1/3", ""},
      {"-y,x-y,z+.3333", "-y,x-y,z+1/3", "within 0.005 of a 24th"},
      {"x,y,z-2/3", "x,y,z+1/3", ""},
      {"x,y,z+0.3", "x,y,z+3/10", "no 24th is within 0.005"},
      {"z+2/ 1.000,x,y", "", "holds a decimal point"},
      {"x,y,z+1/31/3", "", "holds two slashes"},
      {"x+1/2+1/4,y,z", "", "two translations"},
      {"x,y", "", "2 components"},
      {"x,y,z,x", "", "4 components"},
      {"x1/2,y,z", "", "a number follows a term without a sign"},
      {"+-x,y,z", "", "a sign follows a sign"},
      {"x-x,y,z", "", "stands twice"},
      {"x,y,z+", "", "a sign ends a component"},
      {"x,,z", "", "blank"},
      {"x,y,z+1/0", "", "denominator 0"},
      {"x,y,z+1/25", "", "no fraction of the cell"},
      {"x,y,z+1/500", "", "no fraction of the cell"},
      {"x,y,z+0.002", "x,y,z", "within 0.005 of a 24th"},
      {"x,y,z+0.4321", "", "no fraction of the cell"},
      {"x,y,z+7/48", "", "no fraction of the cell"},
      {"x,y,z+2/ 4", "x,y,z+1/2", ""},
      {"x,x,z", "", "none of a space group"},
      {"x;y;z", "", "1 component, not 3"},
      {"x y z", "", "1 component, not 3"},
      {"x,y,z#1", "", "belongs to no operator"},
  };
  for (const Text_Case& c : cases) {
    SCOPED_TRACE(c.text);
    Sym_Oper_Type op;
    std::vector<std::string> notes;
    std::string error;
    const bool read = Read_Operator_Text(c.text, "typed.gmx", 7, op, notes, error);
    if (*c.read_as == '\0') {
      ASSERT_FALSE(read);
      EXPECT_NE(error.find(c.why), std::string::npos) << error;
      EXPECT_NE(error.find("line 7 of typed.gmx"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    Sym_Oper_Type want;
    ASSERT_TRUE(Read_Operator_Text(c.read_as, "", 0, want, notes, error)) << error;
    EXPECT_EQ(op.Rot, want.Rot);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(op.Tr[k] - want.Tr[k], std::round(op.Tr[k] - want.Tr[k]), 1e-6f);
    if (*c.why == '\0') {
      EXPECT_TRUE(notes.empty()) << notes.front();
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes.front().find(c.why), std::string::npos) << notes.front();
      EXPECT_NE(notes.front().find("line 7 of typed.gmx"), std::string::npos) << notes.front();
    }
  }
}

// A whole list of P n m a, one operator of it mistyped: the refusal names that operator and
// its line, whether the mistake shows alone, with one other operator or only with several.
TEST(Operator_Input, AMistypedOperatorOfAWholeListIsNamed) {
  const std::vector<std::string> pnma = {"x,y,z",    "-x+1/2,-y,z+1/2", "-x,y+1/2,-z",     "x+1/2,-y+1/2,-z+1/2",
                                         "-x,-y,-z", "x+1/2,y,-z+1/2",  "x,-y+1/2,z",      "-x+1/2,y+1/2,z+1/2"};
  struct Mistake {
    std::size_t at;
    const char* typed;
  };
  for (const Mistake& m : {Mistake{5, "x+1/2,y,-z+1/3"}, Mistake{5, "x+1/2,y,-z+0.3"}, Mistake{7, "-x+1/2,y+1/2,z"},
                           Mistake{1, "-x+1/2,-y,z+1/4"}}) {
    SCOPED_TRACE(m.typed);
    std::vector<std::string> texts = pnma;
    texts[m.at] = m.typed;
    std::vector<int> lines;
    for (std::size_t k = 0; k < texts.size(); ++k) lines.push_back(static_cast<int>(k) + 20);
    Space_Group_Type spg;
    std::vector<std::string> notes;
    std::string error;
    const Operator_List_Verdict v =
        Build_Operator_Group(texts, lines, "m.cif", Operator_List_Kind::Generators, false, spg, notes, error);
    EXPECT_NE(v, Operator_List_Verdict::Group);
    EXPECT_NE(error.find("m.cif"), std::string::npos) << error;
    EXPECT_NE(error.find(std::string(m.typed) + " (line " + std::to_string(m.at + 20) + ")"), std::string::npos) << error;
  }
  // The list as it should be is the group.
  Space_Group_Type spg;
  std::vector<std::string> notes;
  std::string error;
  EXPECT_EQ(Build_Operator_Group(pnma, {}, "m.cif", Operator_List_Kind::Whole_List, true, spg, notes, error),
            Operator_List_Verdict::Group)
      << error;
  EXPECT_EQ(spg.Multiplicity, 8);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
}  // namespace gemlat
