/*
 * Checks the reader that spreads the banks of one file over a vector of patterns. Two_Banks builds
 * the usual input, and npat goes in as the number of patterns available and comes back as the
 * number of banks read. It must therefore be set again before a read that needs the full room.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "lib/patterns/multibank_readers.h"
#include "lib/patterns/tests/patterns_test_support.h"

namespace gemlat {
namespace {

using testing_patterns::Temp_File;
using testing_patterns::Trim;

// Only the first BANK line carries the type; the second has none and takes over RALF, as the
// counts of 2 and 2 below show.
std::string Two_Banks(bool ralf, const std::string& header = "") {
  return "Multi-bank test\n" + header + "BANK 1 3 3 " + (ralf ? "RALF" : "CONST") +
         "\n1000 1.0 0.1\n1010 2.0 0.2\n1030 3.0 0.1\n" + "BANK 2 3 3\n2000 4.0 0.1\n2020 5.0 0.1\n2040 6.0 0.1\n";
}

TEST(MultiBank, IsisBanksRalfAndFactor) {
  std::vector<Diffraction_Pattern_Type> pats(7);
  int npat = 7;
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(false)), pats, npat, "isis");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  ASSERT_EQ(npat, 2);
  EXPECT_EQ(pats[0].npts, 3);
  EXPECT_EQ(pats[1].npts, 3);
  // Without fac_y, values are multiplied by 1000: 2.0 gives 2000, and the deviation 0.2 gives 200,
  // squared.
  EXPECT_EQ(pats[0].y[1], 2000.0f);
  EXPECT_FLOAT_EQ(pats[0].sigma[1], 200.0f * 200.0f);
  // The spacings are 10 and 20, so step is their mean, (1030 - 1000) / 2 = 15.
  EXPECT_FLOAT_EQ(pats[0].step, 15.0f);
  EXPECT_EQ(Trim(pats[1].title), "Multi-bank test");
  // Patterns beyond the two banks read are labelled as well.
  EXPECT_EQ(Trim(pats[6].radiation_kind), "neutrons_tof");
  EXPECT_EQ(Trim(pats[0].format_label), " 14  - isis");
  EXPECT_EQ(Trim(pats[0].file_path).back(), '/');
  npat = 7;
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(true)), pats, npat, "ISIS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  // RALF uses the last abscissa only as the end of the previous channel, so three records give two
  // points.
  EXPECT_EQ(pats[0].npts, 2);
  EXPECT_EQ(pats[1].npts, 2);
  EXPECT_FLOAT_EQ(pats[0].y[0], 1000.0f / 10.0f);
  EXPECT_FLOAT_EQ(pats[1].y[1], 5000.0f / 20.0f);
  npat = 7;
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(false, "fac_y 1.0\n")), pats, npat, "ISIS");
  EXPECT_EQ(pats[0].y[0], 1.0f);
  EXPECT_EQ(pats[0].sigma[0], 1.0f);   // (F s)^2 below 0.1 gives F
  std::string eight = "T\n";
  // Eight banks do not fit in seven patterns; npat then keeps the value it was given.
  for (int b = 0; b < 8; ++b) eight += "BANK " + std::to_string(b + 1) + "\n100 1 0.1\n";
  npat = 7;
  Read_Diffraction_Patterns(Temp_File("banks.dat", eight), pats, npat, "ISIS");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file, wrong number of patterns !");
  EXPECT_EQ(npat, 7);
  Read_Diffraction_Patterns(Temp_File("banks.dat", "T\nBANK 1\n1 x 2\n"), pats, npat, "ISIS");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error reading an ISIS profile DATA file: line 3 of banks.dat holds no x, y and sigma ('x' is no number)");
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(false)), pats, npat, "FOO");
  EXPECT_EQ(Trim(Err_Patterns_Mess), "Invalid Mode");
}

TEST(MultiBank, ModesThatReadNothingAreReported) {
  std::vector<Diffraction_Pattern_Type> pats(2);
  int npat = 2;
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(false)), pats, npat, "GSAS");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(pats[0].file_name), "banks.dat");
  EXPECT_EQ(pats[0].npts, 0);
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(false)), pats, npat, "xysigma");
  EXPECT_TRUE(Err_Patterns);
  // This call follows a failed one without a reset between them, so the reader itself must clear
  // the earlier error.
  Read_Diffraction_Patterns(Temp_File("banks.dat", Two_Banks(false)), pats, npat);
  EXPECT_FALSE(Err_Patterns);   // no mode: the names only, as asked
}

}  // namespace
}  // namespace gemlat
