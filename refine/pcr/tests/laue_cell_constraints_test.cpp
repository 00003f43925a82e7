/*
 * Checks how a phase's Laue class number and setting text tie its six cell values and their
 * refinement codes, and what the same call derives from the result. Input travels through the
 * global model and working cell: Constrain writes both, makes the call and reads both back. The
 * tests then look at the reciprocal terms in Q, the cell stored with the phase, the numbering of
 * new codes and the failure path.
 */
#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "lib/text/text_utilities.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

using Six = std::array<float, 6>;

struct Result {
  Six cell, codes;
};

// Works on phase 1 only, whose cell codes sit at parameter indices 6 to 11 in the order of the
// cell values. A non-null ml is a counter that the call reads and advances. Success is expected
// here, so a cell meant to fail needs a direct call.
Result Constrain(int laue, const std::string& setting, Six cell, Six codes, int* ml = nullptr, int pattern = 1) {
  Pcr_Model& m = Pcr_Model_State();
  m.Phases[0].Laue = laue;
  m.Phases[0].Table_Setting = setting;
  for (int k = 0; k < 6; ++k) m.Phase_Pattern_Parameters.C(1, 6 + k, pattern) = codes[static_cast<std::size_t>(k)];
  Working_Cell().Cell = cell;
  EXPECT_TRUE(Apply_Laue_Cell_Constraints(1, pattern, ml));
  Result r{Working_Cell().Cell, {}};
  for (int k = 0; k < 6; ++k) r.codes[static_cast<std::size_t>(k)] = m.Phase_Pattern_Parameters.C(1, 6 + k, pattern);
  return r;
}

class LaueCell : public ::testing::Test {
 protected:
  void SetUp() override {
    Pcr_Model_State().Head.NPATT = 2;
    Init_Phase_Pattern_Defaults();
  }
};

TEST_F(LaueCell, TheTableOfClasses) {
  // All values and codes differ, so a copied one shows its source: in class 4, b turns from 4.9 to
  // 5.0 and its code from 21 to 11.
  const Six cell{5.0f, 4.9f, 7.0f, 90.2f, 91.0f, 89.9f};
  const Six codes{11, 21, 31, 41, 51, 61};
  struct Case {
    int laue;
    const char* setting;
    Six cell, codes;
  } cases[] = {
      {1, "", cell, codes},
      {2, "b", {5.0f, 4.9f, 7.0f, 90, 91.0f, 90}, {11, 21, 31, 0, 51, 0}},
      {2, "-b1", {5.0f, 4.9f, 7.0f, 90, 91.0f, 90}, {11, 21, 31, 0, 51, 0}},
      {2, "c", {5.0f, 4.9f, 7.0f, 90, 90, 89.9f}, {11, 21, 31, 0, 0, 61}},
      {2, "a", {5.0f, 4.9f, 7.0f, 90.2f, 90, 90}, {11, 21, 31, 41, 0, 0}},
      {2, "x", cell, codes},
      {3, "", {5.0f, 4.9f, 7.0f, 90, 90, 90}, {11, 21, 31, 0, 0, 0}},
      {4, "", {5.0f, 5.0f, 7.0f, 90, 90, 90}, {11, 11, 31, 0, 0, 0}},
      {6, "", {5.0f, 5.0f, 5.0f, 90.2f, 90.2f, 90.2f}, {11, 11, 11, 41, 41, 41}},
      {11, "", {5.0f, 5.0f, 7.0f, 90, 90, 120}, {11, 11, 31, 0, 0, 11}},
      {14, "", {5.0f, 5.0f, 5.0f, 90, 90, 90}, {11, 11, 11, 0, 0, 0}},
      {0, "", cell, codes},
      {15, "", cell, codes},
  };
  for (const Case& c : cases) {
    const Result r = Constrain(c.laue, c.setting, cell, codes);
    EXPECT_EQ(r.cell, c.cell) << c.laue << c.setting;
    EXPECT_EQ(r.codes, c.codes) << c.laue << c.setting;
  }
  // Hexagonal class with a only refined: gamma follows a.
  const Result h = Constrain(11, "", {3, 3, 5, 90, 90, 120}, {21, 0, 31, 0, 0, 0});
  // The zero code of b is replaced by a's 21 as well.
  EXPECT_EQ(h.codes, (Six{21, 21, 31, 0, 0, 21}));
}

TEST_F(LaueCell, ReciprocalTermsAndThePhaseCellOfTheFirstPattern) {
  Constrain(5, "", {4.0f, 4.1f, 6.0f, 90, 90, 90}, {});
  const gemlat::Mat3f& Q = Working_Cell().Q;
  EXPECT_NEAR(Q[0][0], 1.0 / 16.0, 1e-7);
  EXPECT_NEAR(Q[2][2], 1.0 / 36.0, 1e-7);
  EXPECT_NEAR(Q[0][1], 0.0, 1e-7);
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  ASSERT_TRUE(ph.Cell_Stored);
  EXPECT_FLOAT_EQ(ph.Cell.Lengths[0], 4.0f);
  // A second pattern: constrained, Q recomputed, the phase's cell kept.
  Constrain(11, "", {3.0f, 3.1f, 5.0f, 90, 90, 120}, {}, nullptr, 2);
  EXPECT_NEAR(Working_Cell().Q[0][1], 2.0 * (2.0 / 3.0) / 9.0, 1e-6);   // 2 g*12 = g*11 = 4/(3 a^2)
  EXPECT_NEAR(Working_Cell().Q[0][0], 4.0 / 27.0, 1e-6);
  EXPECT_FLOAT_EQ(ph.Cell.Lengths[0], 4.0f);
}

// With the counter at 40, a code of 1.0 takes number 41 and becomes 10 * 41 + 1 = 411. The result
// is the same for -0.5, so neither sign nor size survives.
TEST_F(LaueCell, NumberingOfMultiplierOnlyCodes) {
  int ml = 40;
  Result r = Constrain(1, "", {5, 5, 5, 90, 90, 90}, {1.0f, 0, 0, 0, 0, 0}, &ml);
  EXPECT_EQ(r.codes[0], 411.0f);
  EXPECT_EQ(ml, 41);
  ml = 40;
  r = Constrain(1, "", {5, 5, 5, 90, 90, 90}, {-0.5f, 0, 0, 0, 0, 0}, &ml);
  EXPECT_EQ(r.codes[0], 411.0f);
  ml = 40;
  // Tied values share one number: the lengths take 41 and the angles 42, so the counter moves by
  // two, not six.
  r = Constrain(7, "", {5, 5, 5, 80, 80, 80}, {0.5f, 0, 0, 1.0f, 0, 0}, &ml);
  EXPECT_EQ(r.codes, (Six{411, 411, 411, 421, 421, 421}));
  EXPECT_EQ(ml, 42);
  ml = 40;
  r = Constrain(3, "", {5, 5, 5, 90, 90, 90}, {0.005f, 0, 0, 0, 0, 0}, &ml);   // below 0.01: kept
  EXPECT_EQ(r.codes[0], 0.005f);
  EXPECT_EQ(ml, 40);
}

TEST_F(LaueCell, ACellThatCannotCloseIsReported) {
  // Class 1 leaves the angles alone, so gamma stays at 180, where a and b are antiparallel and the
  // cell volume is zero.
  Pcr_Model_State().Phases[0].Laue = 1;
  Working_Cell().Cell = {5, 5, 5, 90, 90, 180};
  EXPECT_FALSE(Apply_Laue_Cell_Constraints(1, 1));
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_FALSE(Pcr_Model_State().Phases[0].Cell_Stored);
}

}  // namespace
}  // namespace rivano
