// The instrument (resolution) file named in the run header, read while the control file is
// read: what it gives takes precedence over the wavelength and range lines, and its
// faults stop the reading.
#include <string>

#include <gtest/gtest.h>

#include "refine/base/run_error.h"
#include "refine/pcr/tests/pcr_test_support.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {
namespace {

using testing::Msg;
using testing::Put_File;

class InstrumentFile : public testing::Pcr_Dir_Test {
 protected:
  static Pattern_Instrument& In() { return Pcr_Model_State().Head.Inst[0]; }
};

// One constant-wavelength pattern with Res 1 naming inst.irf, and a cubic phase.
std::string Control(const std::string& wavelength_line, const std::string& range, const std::string& tail = "") {
  return "COMM with an instrument file\n"
         " 0 7 1 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
         "inst.irf\n"
         " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n" +
         wavelength_line + " 1 0.1 1 1 1 1 " + range + "\n" +
         " 0\n"
         " 0 0 0 0 0 0 1.54 0 0\n"
         " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
         "Silicon\n"
         "   0   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   0\n"
         "F d -3 m\n"
         " 1.0 0.0 0.5 0 0 0 0\n 11.0 0 0 0 0 0\n"
         " 0.01 -0.01 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " 5.43 5.43 5.43 90 90 90\n 21.0 21.0 21.0 0 0 0\n"
         " 1 0 0 0 0 0\n 0 0 0 0 0 0\n" +
         tail;
}

const std::string kLine = " 1.54 1.54 0.0 40 8 0.91 0 0 0.3 0\n";

TEST_F(InstrumentFile, WhatTheFileGivesStaysAndRangesKeepTheLarger) {
  Put_File("a.dat", "");
  Pcr_Context().Data_Name = "a";
  Pcr_Context().Data_Ext = ".dat";
  Put_File("inst.irf",
           "test instrument\n"
           "WAVE 1.5406 1.5444 -0.5\n"
           "CTHM 0.8\n"
           "GEOM SYNC 0.95\n"
           "THRG 12.0 0.01 100.0\n"
           " 0.01 -0.02 0.03 0.0 0.05 0.0\n");
  ASSERT_EQ(Read_Text(Control(kLine, "10 0.02 150", " 0.01 0.02 0.03\n 0 0 0\n")), 0) << Msg(1) << "\n" << Msg(2);
  EXPECT_FALSE(Run_Errors().Run_Error_Flag);
  EXPECT_EQ(Resolution_Files()(1).UVWXYZ[0][1], -0.02f);
  // Wavelengths, Ratio with its sign, Cthm and Rpolarz from the file.
  EXPECT_FLOAT_EQ(In().Lambda[0], 1.5406f);
  EXPECT_FLOAT_EQ(In().Lambda[1], 1.5444f);
  EXPECT_FLOAT_EQ(In().Weight[1], 0.5f);
  EXPECT_EQ(In().Ratio_Sign, 1);
  EXPECT_FLOAT_EQ(In().Cthm, 0.8f);
  EXPECT_FLOAT_EQ(In().Rpolarz, 0.95f);
  EXPECT_FLOAT_EQ(In().Bkpos, 40.0f);   // not a value of the file
  // Each range value is the larger of the file's and the line's.
  EXPECT_FLOAT_EQ(In().Thmin, 12.0f);
  EXPECT_FLOAT_EQ(In().Step, 0.02f);
  EXPECT_FLOAT_EQ(In().Thmax, 150.0f);
  // Written back with the file's values, and read back to the same text.
  const std::string first = Text();
  EXPECT_NE(first.find(" 1.540600 1.544400 -0.50000"), std::string::npos) << first;
  ASSERT_EQ(Read_Text(first), 0) << Msg(1);
  EXPECT_EQ(Text(), first);
}

TEST_F(InstrumentFile, LineValuesWhereTheFileGivesNone) {
  Put_File("a.dat", "");
  Pcr_Context().Data_Name = "a";
  Pcr_Context().Data_Ext = ".dat";
  Put_File("inst.irf", "widths only\n 0.01 -0.02 0.03 0.0 0.05 0.0\n");
  ASSERT_EQ(Read_Text(Control(kLine, "10 0.02 120")), 0) << Msg(1) << "\n" << Msg(2);
  EXPECT_FLOAT_EQ(In().Lambda[0], 1.54f);
  EXPECT_FLOAT_EQ(In().Weight[1], 0.0f);
  EXPECT_FLOAT_EQ(In().Cthm, 0.91f);
  EXPECT_FLOAT_EQ(In().Rpolarz, 0.3f);
  // No range in the file: the line's range, even below the defaults.
  EXPECT_FLOAT_EQ(In().Thmin, 10.0f);
  EXPECT_FLOAT_EQ(In().Thmax, 120.0f);
}

TEST_F(InstrumentFile, AFaultyFileStopsTheReading) {
  Put_File("a.dat", "");
  Pcr_Context().Data_Name = "a";
  Pcr_Context().Data_Ext = ".dat";
  Put_File("inst.irf", "broken\n U V W\n");
  EXPECT_EQ(Read_Text(Control(kLine, "10 0.02 120")), 100);
  EXPECT_TRUE(Run_Errors().Run_Error_Flag);
  EXPECT_EQ(Msg(1), " Error reading the resolution file of pattern   1");
  EXPECT_NE(Msg(2).find("does not hold six numbers"), std::string::npos) << Msg(2);
  EXPECT_FALSE(Pcr_Model_State().Read_Complete);
  // A fault left by that file does not stop the next file.
  Put_File("inst.irf", "fine\n 0.01 -0.02 0.03 0.0 0.05 0.0\n");
  EXPECT_EQ(Read_Text(Control(kLine, "10 0.02 120")), 0) << Msg(1);
  EXPECT_FALSE(Run_Errors().Run_Error_Flag);
}


// A time-of-flight bank with a resolution file of kind 5: the calibration in use is the
// file's initial value plus the slot, the bank angle is the file's, and the comment lines
// carry the sums of the instrumental values and the shifts.
TEST_F(InstrumentFile, TimeOfFlightCalibrationAndWidthsFromTheFile) {
  Put_File("a.dat", "");
  Pcr_Context().Data_Name = "a";
  Pcr_Context().Data_Ext = ".dat";
  Put_File("bank.irf",
           "bank\n"
           "TOFRG 2000 5 90000\n"
           "D2TOF 6000 -1.5 3.0\n"
           "TWOTH 145\n"
           "SIGMA 10 20 30\n"
           "GAMMA 1 2 3\n"
           "ALFBE 0.1 0.2 0.3 0.4\n"
           "END\n");
  const std::string text =
      "COMM time of flight\n"
      " -1 9 1 0 0 0 0 0 0 0 0 5 0 0 0 1 0 0 0\n"
      "bank.irf\n"
      " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
      "  40.0  8.0  0\n"
      " 1 0.1 1 1 1 1  1000 5 100000 0 0\n"
      " 0\n"
      " 1.0 0.0 2.0 0.0 -0.5 0.0 90.0 0.0 0\n"
      " 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
      "Phase\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n"
      " 1.0 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
      " 1 2 3 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
      " 0.5 0.6 0.7 0 0\n 0 0 0 0 0\n"
      " 5 6 7 90 90 90\n 0 0 0 0 0 0\n"
      " 1 0 0.01 0.02 0.03 0.04\n 0 0 0 0 0 0\n"
      " 0 0 0 0\n";   // absorption
  ASSERT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
  EXPECT_FLOAT_EQ(In().Dtt1_Total, 6002.0f);
  EXPECT_FLOAT_EQ(In().Dtt2_Total, -2.0f);
  EXPECT_FLOAT_EQ(In().Bank_Two_Theta, 145.0f);   // the file's, not the 90 of the line
  EXPECT_FLOAT_EQ(In().Thmin, 2000.0f);
  EXPECT_FLOAT_EQ(In().Thmax, 100000.0f);
  const std::string first = Text();
  EXPECT_NE(first.find("!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are refined)\n"
                       "!       4.00000    6002.00000      -2.00000     145.00000\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("!    11.000     22.000     33.000 <- Instr. par. + shifts. Only shifts are refined\n"),
            std::string::npos);
  EXPECT_NE(first.find("!    1.500     2.600     3.700 <- Instr. par. + shifts. Only shifts are refined\n"),
            std::string::npos);
  EXPECT_NE(first.find("!  Instr. par. + shifts:    0.110000    0.220000    0.330000    0.440000 <- Only shifts are refined\n"),
            std::string::npos);
  ASSERT_EQ(Read_Text(first), 0) << Msg(1);
  EXPECT_EQ(Text(), first);
}

// Two patterns naming one instrument file read its two sections in pattern order.
TEST_F(InstrumentFile, PatternsSharingAFileReadItsSectionsInTurn) {
  Put_File("a.dat", "");
  Put_File("b.dat", "");
  Put_File("two.irf", "two sections\nWAVE 1.1 1.1 0\n 1 1 1 1 1 1\n 1 1 1 1 1 1\nWAVE 2.2 2.2 0\n 2 2 2 2 2 2\n");
  const std::string header =
      "T\nNPATT 2 1 1\nW_PAT 1 1\n 1 0 0 0 0 0 0\n"
      " 0 7 0 0 0 0 0 0 1 0 0 0 0 0\n 0 7 0 0 0 0 0 0 1 0 0 0 0 0\n"
      "a.dat\nb.dat\ntwo.irf\ntwo.irf\n 0 1 0 0 0 0\n 0 0 1 0 0 0 1 0 0 0 0\n 0 0 1 0 0 0 1 0 0 0 0\n"
      " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1.54 1.54 0 40 8 0.91 0 0 0 0\n";
  EXPECT_EQ(Read_Text(header), -1) << Msg(1) << "\n" << Msg(2);   // the file ends after the wavelength lines
  EXPECT_FALSE(Run_Errors().Run_Error_Flag) << Run_Errors().Run_Error_Text;
  const auto& inst = Pcr_Model_State().Head.Inst;
  EXPECT_FLOAT_EQ(inst[0].Lambda[0], 1.1f);
  EXPECT_FLOAT_EQ(inst[1].Lambda[0], 2.2f);
  EXPECT_EQ(Resolution_Files()(2).UVWXYZ[0][0], 2.0f);
}

}  // namespace
}  // namespace rivano
