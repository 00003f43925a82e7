#include "refine/drive/final_structure_factors.h"

#include <gtest/gtest.h>

namespace rivano {
namespace {

// The phase of F = A + iB in [0, 2 pi); a centric F whose B is rounding noise is 0 or pi.
TEST(Structure_Factor_Phase, QuadrantsAndCentricValues) {
  constexpr double Pi = 3.14159265358979323846;
  struct Case {
    double A, B, phase;
  };
  for (const Case& c : {Case{38.0, 0.0, 0.0}, Case{-17.9, 0.0, Pi}, Case{0.0, 2.0, Pi / 2}, Case{0.0, -2.0, 1.5 * Pi},
                        Case{37.94, 3.5926, 0.0944101}, Case{-17.8887, -0.1102, 3.1477529},
                        Case{25.0, -1.0e-9, 0.0}, Case{0.0, 0.0, 0.0}})
    EXPECT_NEAR(Structure_Factor_Phase(c.A, c.B), c.phase, 1e-6) << c.A << " " << c.B;
}

}  // namespace
}  // namespace rivano
