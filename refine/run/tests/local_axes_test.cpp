#include <gtest/gtest.h>

#include "lib/cell/cell_types.h"
#include "refine/model/local_axes.h"
#include "refine/run/tests/phase_atoms.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Local_Axes_Test : public Setup_Test {
 protected:
  void Cubic(float a) {
    testing::Set_Phase_Atoms({a, a, a}, {90, 90, 90}, {{"A", {0, 0, 0}}, {"B", {0.5f, 0, 0}}, {"C", {0, 0.5f, 0}}});
  }
  static float Det(const gemlat::Mat3f& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  void Monoclinic() { testing::Set_Monoclinic_Four_Atoms(); }
  gemlat::Mat3f Axes(std::string_view line) {
    gemlat::Mat3f r{};
    Set_Local_Axes_From_Atoms(0, 1, line, r, static_cast<int>(line.size()));
    return r;
  }
};

TEST_F(Local_Axes_Test, RightAndLeftHandedFrames) {
  for (float a : {4.0f, 7.5f}) {   // a cubic cell: the frame does not depend on the edge
    Cubic(a);
    const gemlat::Mat3f r = Axes("1 2 A B A C");
    const gemlat::Mat3f want{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], want[i][j], 1e-6f);
    EXPECT_NEAR(Det(r), 1.0f, 1e-6f);
  }
  const gemlat::Mat3f l = Axes("2 1 A B A C");
  EXPECT_NEAR(l[0][1], 1.0f, 1e-6f);   // column 2 holds A->B
  EXPECT_NEAR(l[1][0], 1.0f, 1e-6f);   // column 1 holds n x u
  EXPECT_NEAR(Det(l), -1.0f, 1e-6f);
  EXPECT_TRUE(Records(7).empty());
}

TEST_F(Local_Axes_Test, UnusableLinesGiveTheUnitMatrix) {
  Cubic(5.0f);
  const char* lines[] = {
      "3 3 A B A C",   // equal indices
      "1 4 A B A C",   // index out of range
      "x 2 A B A C",   // not an integer
      "1 2 A A A C",   // coincident atoms
      "1 2 A B A B",   // parallel directions
      "1 2 A b A C",   // labels are compared exactly
      "1 2 A B A",     // a word missing
  };
  // A good line first, so that nothing of it can leak into the bad ones.
  Axes("2 3 A B A C");
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const gemlat::Mat3f r = Axes(line);
    EXPECT_EQ(r, (gemlat::Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  }
  const auto out = Records(7);
  ASSERT_EQ(out.size(), 2u * std::size(lines));
  EXPECT_EQ(out[0], "  => WARNING! The given atom information cannot be used for calculating the rotation matrix");
  EXPECT_EQ(out[1], "     The input line is:3 3 A B A C -> The rotation matrix is fixed to be the unit matrix");
}

// In an oblique cell the same two atoms named twice differ from parallel by rounding
// alone: that is no frame either, and every frame given is orthonormal.
TEST_F(Local_Axes_Test, ObliqueCellFramesAreOrthonormal) {
  Monoclinic();
  EXPECT_EQ(Axes("3 1 O3 Cu1 O3 Cu1"), (gemlat::Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(Records(7).size(), 2u);
  for (const char* line : {"1 2 Cu1 O1 O2 O3", "3 1 O3 Cu1 O1 O2", "2 3 O2 O3 Cu1 O1"}) {
    SCOPED_TRACE(line);
    const gemlat::Mat3f r = Axes(line);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float dot = 0;
        for (int k = 0; k < 3; ++k) dot += r[k][i] * r[k][j];
        EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-6f) << i << j;
      }
  }
  EXPECT_EQ(Records(7).size(), 2u);
}

}  // namespace
}  // namespace rivano
