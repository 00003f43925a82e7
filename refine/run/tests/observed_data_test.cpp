/*
 * Checks how a pattern's observed intensities are read, corrected and weighted, and what the run
 * reports about them. The first test calls the correction formula directly on tables it builds.
 * The others write a small data file, set pattern 1's options and correction table, call the
 * reader, then look at the stored intensities and variances or at the records of units 7 and 8.
 * Options and table must be in place before the read, because the reader applies them as it loads
 * the points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/fortio/fortio.h"
#include "refine/patterns/pattern_state.h"
#include "refine/run/observed_data.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

// Corrections and reader state outlive a single read, so both are cleared for each test after the
// base fixture is set up; a leftover table would otherwise alter the next test's intensities.
class Observed_Data_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    Reset_Intensity_Corrections();
    Reset_Pattern_Readers();
  }
  // Pattern 1 reads x, y, sigma lines (no constant step).
  void Xy_File(const std::string& rows) {
    // The rows follow the XYDATA line and five filler header lines. Name and extension are set
    // separately and join to obs.dat.
    units_test::Put_File("obs.dat", "XYDATA\nh\nh\nh\nh\nh\n" + rows);
    pcr::Pat(1).Ins = 10;
    pcr::Files(1).Data_Name = "obs";
    pcr::Files(1).Data_Ext = ".dat";
  }
  static float Y(int i) { return Dims().Arrays.Pattern_Arrays.Y(i, 1); }
  static float VAR(int i) { return Dims().Arrays.Pattern_Arrays.VAR(i, 1); }
};

// The correction and its variance term for both codes, including the exponential pairs
// after the first three coefficients.
TEST(Intensity_Correction, CodesGiveTheirTerms) {
  // With x = 2, f = 2 + 0.5*2 + 0.25*4 = 4, and g sums the squared uncertainties times squared
  // powers of x: 0.1² + 0.2²*4 = 0.17.
  Intensity_Correction_Table t;
  t.Code = 1;
  t.Count = 3;
  t.B = {2.0f, 0.5f, 0.25f};
  t.A = {0.1f, 0.2f, 0.0f};
  float f, g;
  ASSERT_TRUE(Correction_At(t, 2.0f, f, g));
  EXPECT_FLOAT_EQ(f, 2.0f + 1.0f + 1.0f);
  EXPECT_FLOAT_EQ(g, 0.01f + 0.04f * 4.0f);

  // No coefficients is a valid table: the call succeeds with f = 0, and the caller has to deal
  // with the zero divisor.
  t.Count = 0;
  ASSERT_TRUE(Correction_At(t, 2.0f, f, g));
  EXPECT_EQ(f, 0.0f);

  struct Case {
    int n;
    float expect_f;
  };
  const float x = 1.5f, x2 = x * x;
  const float first = 1.0f + 3.0f * std::exp(-0.5f / x2) / std::pow(x, 5.0f);
  const float pair1 = 0.7f * std::exp(-0.2f * x2), pair2 = 0.4f * std::exp(-0.1f * x2);
  // A pair counts only when both its amplitude and its exponent are present, so 4 coefficients
  // give the same f as 3, and 6 the same as 5.
  const Case cases[] = {{3, first}, {4, first}, {5, first + pair1}, {6, first + pair1}, {7, first + pair1 + pair2}};
  for (const Case& c : cases) {
    Intensity_Correction_Table m;
    m.Code = 2;
    m.Count = c.n;
    m.B = {1.0f, 3.0f, 0.5f, 0.7f, 0.2f, 0.4f, 0.1f, 99.0f};   // entry 8 is never read
    ASSERT_TRUE(Correction_At(m, x, f, g)) << c.n;
    EXPECT_NEAR(f, c.expect_f, 1e-5f) << "n = " << c.n;
    EXPECT_GE(g, 0.0f);
  }

  // Uncertain amplitudes with large coefficients would make the term negative.
  Intensity_Correction_Table neg;
  neg.Code = 2;
  neg.Count = 5;
  neg.B = {1.0f, 3.0f, 0.5f, 50.0f, 0.01f};
  neg.A = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  ASSERT_TRUE(Correction_At(neg, x, f, g));
  EXPECT_EQ(g, 0.0f);

  Intensity_Correction_Table big;
  big.Code = 1;
  // An excessive count is refused through the return value, which the reader turns into a stop.
  big.Count = 151;
  EXPECT_FALSE(Correction_At(big, x, f, g));
}

TEST_F(Observed_Data_Test, CorrectionUsesTheUncorrectedIntensity) {
  Xy_File("1.0 100 10\n2.0 50 5\n3.0 0 1\n");
  pcr::Pat(1).Cor = 2;
  Intensity_Correction_Table& t = Intensity_Corrections(1);
  t.Form = 2;
  t.Code = 1;
  t.Count = 2;
  t.B[0] = 2.0f;
  t.A[0] = 1.0f;
  Read_Observed_Data(1);
  // Here f = 2 and g = 1, so Y is 100/2 and the variance 10²/2² + 1/100 = 25.01. Dividing g by the
  // corrected 50 would give 25.02.
  EXPECT_FLOAT_EQ(Y(1), 50.0f);
  EXPECT_FLOAT_EQ(VAR(1), 100.0f / 4.0f + 1.0f / 100.0f);
  EXPECT_FLOAT_EQ(Y(2), 25.0f);
  // A zero intensity keeps its divided variance and gets no term g / Y.
  EXPECT_TRUE(std::isfinite(VAR(3)));
  // The intensity read as 0 is held as 1.0e-5 and is still divided by f = 2.
  EXPECT_EQ(Y(3), 1.0e-5f / 2.0f);
  EXPECT_EQ(screen.boxes.size(), 0u);
}

TEST_F(Observed_Data_Test, FormOneAndZeroCorrectionsLeaveObservations) {
  Xy_File("1.0 100 10\n2.0 50 5\n");
  pcr::Pat(1).Cor = 2;
  Intensity_Correction_Table& t = Intensity_Corrections(1);
  t.Form = 1;
  t.Code = 1;
  t.Count = 1;
  t.B[0] = 2.0f;
  Read_Observed_Data(1);
  EXPECT_FLOAT_EQ(Y(1), 100.0f);

  // Only the reader state is cleared before the second read; the correction table keeps its code
  // and coefficient.
  Reset_Pattern_Readers();
  t.Form = 2;
  t.Count = 0;   // f = 0 everywhere
  Read_Observed_Data(1);
  EXPECT_FLOAT_EQ(Y(1), 100.0f);
  EXPECT_FLOAT_EQ(VAR(2), 25.0f);
  EXPECT_TRUE(Has(Records(7), "intensity correction zero or undefined at 2 points"));
}

TEST_F(Observed_Data_Test, TooManyCorrectionPointsStop) {
  Xy_File("1.0 100 10\n2.0 50 5\n");
  pcr::Pat(1).Cor = 2;
  Intensity_Correction_Table& t = Intensity_Corrections(1);
  t.Form = 2;
  t.Code = 1;
  t.Count = 151;
  EXPECT_THROW(Read_Observed_Data(1), Stopped);
  ASSERT_EQ(screen.boxes.size(), 1u);
}

TEST_F(Observed_Data_Test, WeightsProfileFlagAndRangeReport) {
  Xy_File("10.0 100 10\n10.5 50 5\n11.25 40 2\n");
  pcr::Pat(1).Iwg = 2;
  pcr::Pat(1).Prf = 1;
  pcr::Pat(1).Ste = 1;
  Read_Observed_Data(1);
  // Iwg = 2 gives unit variances in place of the squared sigmas 100 and 4.
  EXPECT_EQ(VAR(1), 1.0f);
  EXPECT_EQ(VAR(3), 1.0f);
  EXPECT_EQ(pcr::Pat(1).Prf, 1);   // uneven steps: the profile file takes its column layout, Prf stays
  ASSERT_FALSE(screen.lines.empty());
  EXPECT_EQ(screen.lines[0], " => Reading intensity file of pattern  1  obs.dat");
  const auto out = Records(7);
  const auto sum = Records(8);
  EXPECT_FALSE(Has(out, "reduced by a factor"));
  // The steps are 0.5 and 0.75, so the reported step is the mean, (11.25 - 10) / 2 = 0.625.
  const std::string values =
      "     2Thmin:      10.000000  2Thmax:      11.250000  Step:       0.625000  No. of points:      3";
  ASSERT_GE(sum.size(), 2u);
  EXPECT_EQ(sum[sum.size() - 2], " ==> Angular range, step and number of points:");
  EXPECT_EQ(sum.back(), values);
  EXPECT_EQ(out.back(), values);
}

TEST_F(Observed_Data_Test, TimeOfFlightRangeOnTwoLines) {
  Xy_File("1000 100 10\n1100 50 5\n");
  pcr::Pat(1).Uni = 1;
  pcr::Pat(1).Ste = 2;
  Read_Observed_Data(1);
  const auto out = Records(7);
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[out.size() - 4], " => The number of data points has been reduced by a factor of  2");
  EXPECT_EQ(out[out.size() - 3], " ==> T.O.F. range, and number of points:");
  const Observed_Pattern_Values& v = Pattern_Readers()(1);
  // The expected text is built from the stored limits, which ties the report to the reader's
  // state; the literal check below pins the actual minimum.
  EXPECT_EQ(out[out.size() - 2], fortio::Format("(A,F14.6,A,F14.6)", "    TOFmin: ", v.THMIN, "  TOFmax: ", v.THMAX));
  EXPECT_EQ(out.back(), fortio::Format("(A,I6)", "    No. of points: ", v.NPTS));
  EXPECT_EQ(out[out.size() - 2].substr(0, 26), "    TOFmin:    1000.000000");
}

}  // namespace
}  // namespace rivano
