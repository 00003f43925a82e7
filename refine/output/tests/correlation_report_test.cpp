#include "refine/output/correlation_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/pcr/pcr_access.h"
#include <fstream>

namespace rivano {
namespace {

// A covariance with unit variances: the off-diagonal elements are the correlations.
Final_Least_Squares Matrix(int np, const std::vector<std::array<double, 3>>& pairs) {
  Final_Least_Squares s;
  s.np = np;
  s.RJAC.assign(static_cast<std::size_t>(np * np), 0.0f);
  s.VX.assign(static_cast<std::size_t>(np), 0.0f);
  for (int i = 0; i < np; ++i) s.RJAC[static_cast<std::size_t>(i * np + i)] = 4.0f;   // sigma 2
  for (const auto& [i, j, c] : pairs) {
    const auto ii = static_cast<std::size_t>(i - 1), jj = static_cast<std::size_t>(j - 1), n = static_cast<std::size_t>(np);
    s.RJAC[ii * n + jj] = s.RJAC[jj * n + ii] = static_cast<float>(4.0 * c);
  }
  return s;
}

class Correlation_Test : public Model_Run_Test {
 protected:
  Correlation_Test() : Model_Run_Test("rvs_correlation_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    auto& rp = Dims().Arrays.Refinable_Parameters;
    const char* names[] = {"Scale_ph1_pat1", "Cell_A_ph1_pat1", "Zero_pat1"};
    for (int k = 1; k <= 3; ++k) rp.NAMPAR(k).Set(names[k - 1]);
  }
};

TEST_F(Correlation_Test, PairsAboveFiftyPercentOnly) {
  // 50.4 % rounds to 50 (no line), 50.5 % to 51; a negative correlation is never listed.
  auto m = Matrix(3, {{2, 3, -0.95}});
  // Variances 200 (exact in single precision) and covariances 100.8 and 101: 50.4 % and 50.5 %.
  for (int i = 0; i < 3; ++i) m.RJAC[static_cast<std::size_t>(4 * i)] = 200.0f;
  m.RJAC[1] = m.RJAC[3] = 100.8f;
  m.RJAC[2] = m.RJAC[6] = 101.0f;
  m.RJAC[5] = m.RJAC[7] = -190.0f;
  const auto l = Correlation_Lines(m, 1);
  const std::vector<std::string> expect = {
      "", "", " => Parameters with Correlation greater that 50% ==>",
      " -> Correlation of parameter: Scale_ph1_pat1            with: Zero_pat1             ->   51%"};
  EXPECT_EQ(l, expect);
  EXPECT_TRUE(Correlation_Lines(Matrix(1, {}), 1).empty());
  // A zero diagonal gives no line rather than a division by zero.
  auto z = Matrix(2, {{1, 2, 0.9}});
  z.RJAC[0] = 0.0f;
  EXPECT_EQ(Correlation_Lines(z, 1).size(), 3u);
}

TEST_F(Correlation_Test, MatrixListingWithManyParameters) {
  // 60 parameters: the column numbers take two records (50 and 10), each row one record.
  const auto l = Correlation_Lines(Matrix(60, {}), 3);
  ASSERT_GT(l.size(), 64u);
  EXPECT_EQ(l[1], " ==> Inverse of the LSQ matrix and final list of shifts:");
  EXPECT_EQ(l[3].size(), 4u + 50u * 11u);
  EXPECT_EQ(l[4].size(), 4u + 10u * 11u);
  EXPECT_EQ(l[5].substr(0, 4), "   1");
  EXPECT_EQ(l[5].size(), 4u + 60u * 11u + 14u);
  // 1000 parameters widen the count of the row format and the report goes on.
  const auto big = Correlation_Lines(Matrix(1000, {}), 3);
  EXPECT_EQ(big[23].size(), 4u + 1000u * 11u + 14u);
}

TEST_F(Correlation_Test, WrittenToTheListing) {
  pcr::H().Mat = 1;
  Final_Solution() = Matrix(3, {{2, 3, 0.8}});
  Write_Correlation_Report();
  units::Close(7);
  std::ifstream f("run.out");
  std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("Cell_A_ph1_pat1           with: Zero_pat1             ->   80%"), std::string::npos) << all;
  Final_Solution() = {};
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// Pairs at or beyond 0.99 in either sign are warned of, each with its sign; 0.989 is not.
// The listing above shows only positive correlations: the -1 of a scale against an
// occupancy was never seen.
TEST_F(Correlation_Test, StrongCorrelationsOfEitherSignAreWarnedOf) {
  const Final_Least_Squares s = Matrix(3, {{1, 2, -0.995}, {1, 3, 0.989}, {2, 3, 0.99}});
  const std::vector<std::string> w = Strong_Correlation_Warnings(s);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], " => WARNING: the correlation of Scale_ph1_pat1 with Cell_A_ph1_pat1 is -0.995: their deviations are "
                  "not meaningful (the data fix only a combination of the two)");
  EXPECT_NE(w[1].find("Cell_A_ph1_pat1 with Zero_pat1 is 0.990:"), std::string::npos) << w[1];
  EXPECT_TRUE(Strong_Correlation_Warnings(Matrix(1, {})).empty());
}

// A correlation beyond 1 by the rounding of the single-precision matrix is 1; one farther beyond
// (-1.001, 1.034 from a near-singular inverse) is no correlation: it is reported as the fault of
// the matrix, in the warnings and in the listing's lines, never printed as a correlation.
TEST_F(Correlation_Test, ACorrelationBeyondOneIsAFaultOfTheMatrix) {
  const Final_Least_Squares s = Matrix(3, {{1, 2, 1.000002}, {1, 3, -1.001}, {2, 3, 1.034}});
  const std::vector<std::string> w = Strong_Correlation_Warnings(s);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_NE(w[0].find("Scale_ph1_pat1 with Cell_A_ph1_pat1 is 1.000:"), std::string::npos) << w[0];
  EXPECT_EQ(w[1], " => WARNING: the covariance of Scale_ph1_pat1 and Zero_pat1 gives a correlation of -1.0010, beyond 1: the "
                  "inverse of the normal matrix is no covariance there (the equations are near singular), and their deviations "
                  "mean nothing");
  EXPECT_NE(w[2].find("Cell_A_ph1_pat1 and Zero_pat1 gives a correlation of 1.0340, beyond 1"), std::string::npos) << w[2];
  const std::vector<std::string> l = Correlation_Lines(s, 1);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[3], " -> Correlation of parameter: Scale_ph1_pat1            with: Cell_A_ph1_pat1       ->  100%");
  EXPECT_EQ(l[4], w[1]);
  EXPECT_EQ(l[5], w[2]);
  for (const std::string& line : w) EXPECT_EQ(line.find("-1.001:"), std::string::npos) << line;
}

}  // namespace
}  // namespace rivano
