// The cell is refined through its reciprocal metric: a code on some lengths and angles moves
// those coded 0 where the coded terms of g* do not span the metric. The warning names what is
// coded, what moves with it and what to code as well; cells whose codes span their metric, as
// the Laue classes tie them, get none.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "refine/run/cell_metric_codes.h"

namespace rivano {
namespace {

struct Cell_Case {
  const char* name;
  std::array<float, 6> cell;
  std::array<int, 6> number;
  std::array<float, 6> multiplier;
  std::string says;   // after "is refined through its reciprocal metric: "; empty: no warning
};

TEST(Cell_Metric_Codes, WarnsWhereTheCodesLeaveValuesCodedZeroToMove) {
  const std::array<float, 6> rigid = {7.40f, 9.12f, 8.46f, 90.0f, 106.2f, 90.0f};
  const std::array<float, 6> amphibole = {9.847f, 18.047f, 5.275f, 90.0f, 104.65f, 90.0f};
  const Cell_Case cases[] = {
      {"cubic, a", {5.43f, 5.43f, 5.43f, 90, 90, 90}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}, ""},
      {"tetragonal, a alone", {4.59f, 4.59f, 2.96f, 90, 90, 90}, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, ""},
      {"orthorhombic, b alone", {5.44f, 7.64f, 5.38f, 90, 90, 90}, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, ""},
      // The hexagonal classes tie 2g*12 to g*11: gamma keeps its 120 degrees.
      {"hexagonal, a", {4.76f, 4.76f, 12.99f, 90, 90, 120}, {1, 1, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 1}, ""},
      {"hexagonal, c alone", {4.76f, 4.76f, 12.99f, 90, 90, 120}, {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, ""},
      {"monoclinic, b alone", rigid, {0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, ""},
      {"monoclinic, a, c and beta", rigid, {1, 0, 2, 0, 3, 0}, {1, 0, 1, 0, 1, 0}, ""},
      {"monoclinic, a alone", rigid, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
       "with a coded and c and beta not, c and beta move too; code c and beta as well"},
      {"C 2/m amphibole, a alone", amphibole, {4, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
       "with a coded and c and beta not, c and beta move too; code c and beta as well"},
      // With beta coded too c still moves: c sin(beta) is held, not c.
      {"monoclinic, a and beta", rigid, {1, 0, 0, 0, 2, 0}, {1, 0, 0, 0, 1, 0},
       "with a and beta coded and c not, c moves too; code c as well"},
      {"monoclinic, beta alone", rigid, {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0},
       "with beta coded and a and c not, a and c move too; code a and c as well"},
      // One parameter on a and c moves beta.
      {"monoclinic, a and c as one", rigid, {1, 0, 1, 0, 0, 0}, {1, 0, 1, 0, 0, 0},
       "with a and c coded and beta not, beta moves too; code beta as well"},
      {"rhombohedral axes, the length alone", {5.13f, 5.13f, 5.13f, 55.3f, 55.3f, 55.3f}, {1, 1, 1, 0, 0, 0},
       {1, 1, 1, 0, 0, 0},
       "with a, b and c coded and alpha, beta and gamma not, alpha, beta and gamma move too; code alpha, beta and gamma as well"},
      {"rhombohedral axes, length and angle", {5.13f, 5.13f, 5.13f, 55.3f, 55.3f, 55.3f}, {1, 1, 1, 2, 2, 2},
       {1, 1, 1, 1, 1, 1}, ""},
      {"triclinic, every value", {6.1f, 7.2f, 8.3f, 95.0f, 101.0f, 87.0f}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}, ""},
      {"triclinic, a alone", {6.1f, 7.2f, 8.3f, 95.0f, 101.0f, 87.0f}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0},
       "with a coded and b, c, alpha, beta and gamma not, b, c, alpha, beta and gamma move too; code b, c, alpha, beta and gamma as well"},
  };
  for (const Cell_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = Cell_Metric_Warning(2, 3, c.cell, c.number, c.multiplier);
    if (c.says.empty()) {
      EXPECT_EQ(line, "");
      EXPECT_TRUE(Uncoded_Cell_Values_That_Move(c.cell, c.number, c.multiplier).empty());
      continue;
    }
    EXPECT_EQ(line, " => WARNING: the cell of phase 2 in pattern 3 is refined through its reciprocal metric: " + c.says);
  }
}

// A cell that describes no metric (its angles cannot close) gets no warning and no crash.
TEST(Cell_Metric_Codes, CellOfNoMetricIsLeftAlone) {
  EXPECT_EQ(Cell_Metric_Warning(1, 1, {5.0f, 5.0f, 5.0f, 120.0f, 120.0f, 120.0f}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}), "");
  EXPECT_EQ(Cell_Metric_Warning(1, 1, {0.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f}, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}), "");
}

}  // namespace
}  // namespace rivano
