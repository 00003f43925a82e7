#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "refine/pcr/pcr_model.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {
namespace {

constexpr int kMax = 8, kPatterns = 2;

class Reflection_Sort : public ::testing::Test {
 protected:
  void SetUp() override {
    Alloc(a.REFS, 3, {kMax, 6, kPatterns});
    for (auto* r : {&a.FF, &a.CORR, &a.GAM, &a.ASFA, &a.BSFA, &a.FHASEN, &a.HALFL, &a.HALFG,
                    &a.CCI, &a.GGI, &a.SL_I, &a.DL_I, &a.ALFI, &a.BETI})
      Alloc(*r, 2, {kMax, kPatterns, 1});
    Alloc(a.IREFS, 2, {kMax, kPatterns, 1});
    for (auto* i : {&a.MLT, &a.IHKL, &a.ICOD}) Alloc(*i, 2, {kMax, kPatterns, 1});
    Alloc(a.SPEC_REF, 2, {kMax, kPatterns, 1});
  }
  template <class T>
  void Alloc(Dyn_Array<T>& x, int rank, std::array<std::int64_t, 3> ext) {
    ASSERT_TRUE(x.Allocate(sizeof(T), rank, ext, 1));
  }
  // Entry i of pattern 2 gets position pos and tag i in every array.
  void Put(int i, float pos) {
    a.REFS(i, 2, 2) = pos;
    for (int c : {1, 3, 4, 5, 6}) a.REFS(i, c, 2) = static_cast<float>(100 * c + i);
    for (auto* r : {&a.FF, &a.CORR, &a.GAM, &a.ASFA, &a.BSFA, &a.FHASEN, &a.HALFL, &a.HALFG,
                    &a.CCI, &a.GGI, &a.SL_I, &a.DL_I, &a.ALFI, &a.BETI})
      (*r)(i, 2) = static_cast<float>(i);
    a.IREFS(i, 2) = i;
    for (auto* n : {&a.MLT, &a.IHKL, &a.ICOD}) (*n)(i, 2) = i;
    a.SPEC_REF(i, 2) = i;
  }
  Reflection_Arrays_Type a;
};

TEST_F(Reflection_Sort, CarriesEveryArrayAndKeepsEqualPositionsInOrder) {
  // Entries 1 and 7 belong to other phases and stay put.
  const float pos[] = {99, 30, 10, 20, 10, 5, -1};
  for (int i = 1; i <= 7; ++i) Put(i, pos[i - 1]);
  Sort_Arrays_Choice choice;
  choice.Profile_Widths = true;
  choice.Resolution = true;
  Sort_Reflection_Range(a, 2, 2, 5, choice);
  const int order[] = {1, 6, 3, 5, 4, 2, 7};   // 10 at entries 3 and 5 keep their order
  for (int i = 1; i <= 7; ++i) {
    const int t = order[i - 1];
    EXPECT_EQ(a.REFS(i, 2, 2), pos[t - 1]) << i;
    EXPECT_EQ(a.REFS(i, 4, 2), static_cast<float>(400 + t));
    EXPECT_EQ(a.IREFS(i, 2), t);
    EXPECT_EQ(a.MLT(i, 2), t);
    EXPECT_EQ(a.ICOD(i, 2), t);
    EXPECT_EQ(a.FHASEN(i, 2), static_cast<float>(t));
    EXPECT_EQ(a.HALFG(i, 2), static_cast<float>(t));
    EXPECT_EQ(a.SPEC_REF(i, 2), t);
    EXPECT_EQ(a.SL_I(i, 2), static_cast<float>(t));
    // Time-of-flight terms only travel in time-of-flight patterns.
    EXPECT_EQ(a.ALFI(i, 2), static_cast<float>(i));
  }
  // Pattern 1 is untouched.
  EXPECT_EQ(a.IREFS(1, 1), 0);
}

TEST_F(Reflection_Sort, OptionalArraysStayWithoutWidths) {
  const float pos[] = {3, 2, 1};
  for (int i = 1; i <= 3; ++i) Put(i, pos[i - 1]);
  Sort_Reflection_Range(a, 2, 1, 3, Sort_Arrays_Choice{});
  EXPECT_EQ(a.IREFS(1, 2), 3);
  EXPECT_EQ(a.HALFL(1, 2), 1.0f);
  // The special-reflection mark goes with ICOD, which gives the slots of its values.
  EXPECT_EQ(a.ICOD(1, 2), 3);
  EXPECT_EQ(a.SPEC_REF(1, 2), 3);
}

TEST_F(Reflection_Sort, NotANumberGoesLastAndBadRangesAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pos[] = {nan, 2, nan, 1};
  for (int i = 1; i <= 4; ++i) Put(i, pos[i - 1]);
  Sort_Reflection_Range(a, 2, 1, 4, Sort_Arrays_Choice{});
  EXPECT_EQ(a.IREFS(1, 2), 4);
  EXPECT_EQ(a.IREFS(2, 2), 2);
  EXPECT_EQ(a.IREFS(3, 2), 1);
  EXPECT_EQ(a.IREFS(4, 2), 3);
  // A range beyond the arrays, or a pattern that is not there, changes nothing.
  Sort_Reflection_Range(a, 2, 6, 5, Sort_Arrays_Choice{});
  Sort_Reflection_Range(a, 3, 1, 4, Sort_Arrays_Choice{});
  Sort_Reflection_Range(a, 2, 1, 1, Sort_Arrays_Choice{});
  EXPECT_EQ(a.IREFS(1, 2), 4);
}

// The widths travel by the phase's profile function in the pattern, not the pattern's: a phase
// of Npr 7 in a pattern of Npr 5 carries HALFL and HALFG with its reflections, one of Npr 5 in
// a pattern of 7 does not; a phase's 0 takes the pattern's, and the whole pattern takes 7.
TEST(Reflection_Sort_Choice, ProfileWidthsFollowThePhasesFunction) {
  Init_Phase_Pattern_Defaults();
  Pcr_Model& m = Pcr_Model_State();
  struct Case {
    int pattern_npr, phase_npr, phase;
    bool widths;
  };
  for (const Case& c : {Case{5, 7, 1, true}, Case{7, 5, 1, false}, Case{7, 0, 1, true}, Case{5, 0, 1, false},
                        Case{5, 5, 1000, true}}) {
    m.Head.Pat[0].Npr = c.pattern_npr;
    m.Phases[0].Pp[0].Npr = c.phase_npr;
    m.Head.Pat[0].Res = 1;
    m.Head.Pat[0].Uni = 1;
    const Sort_Arrays_Choice choice = Reflection_Sort_Choice(1, c.phase);
    EXPECT_EQ(choice.Profile_Widths, c.widths) << c.pattern_npr << " " << c.phase_npr << " " << c.phase;
    EXPECT_TRUE(choice.Resolution);
    EXPECT_TRUE(choice.Tof);
  }
  Init_Phase_Pattern_Defaults();
}

// A list made anew is put back as it was: the entries the pattern listed (in every column of
// REFS too) or the whole column, the other pattern untouched either way.
TEST_F(Reflection_Sort, ACopyOfThePatternsEntriesPutsThemBack) {
  for (const int entries : {5, -1}) {
    SCOPED_TRACE(entries);
    for (int i = 1; i <= kMax; ++i) Put(i, static_cast<float>(i));
    a.IREFS(3, 1) = 77;
    const Pattern_Reflections_Copy c = Copy_Pattern_Reflections(a, 2, entries);
    for (int i = 1; i <= kMax; ++i) Put(i, -1.0f);
    for (int i = 1; i <= kMax; ++i) a.IREFS(i, 2) = -i;
    Restore_Pattern_Reflections(a, c);
    const int kept = entries < 0 ? kMax : entries;
    for (int i = 1; i <= kept; ++i) {
      EXPECT_EQ(a.REFS(i, 2, 2), static_cast<float>(i)) << i;
      EXPECT_EQ(a.REFS(i, 5, 2), static_cast<float>(500 + i)) << i;
      EXPECT_EQ(a.IREFS(i, 2), i) << i;
      EXPECT_EQ(a.HALFL(i, 2), static_cast<float>(i)) << i;
    }
    // Beyond the entries copied, what the new list left there stays.
    for (int i = kept + 1; i <= kMax; ++i) EXPECT_EQ(a.IREFS(i, 2), -i) << i;
    EXPECT_EQ(a.IREFS(3, 1), 77);
  }
}

}  // namespace
}  // namespace rivano
