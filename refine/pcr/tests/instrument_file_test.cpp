// The instrument (resolution) file named in the run header, read while the control file is
// read: what it gives takes precedence over the wavelength and range lines, and its
// faults stop the reading.
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/tests/pcr_test_support.h"
#include "refine/profile/resolution_file.h"
#include "refine/run/run_error.h"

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

}  // namespace
}  // namespace rivano
