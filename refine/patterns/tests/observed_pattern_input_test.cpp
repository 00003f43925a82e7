// Entry, dispatch and common tail of the observed-pattern input, and the free, two-axis
// and old R7B count formats.
#include <gtest/gtest.h>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

using rivano::Pcr_Model_State;

// Each test writes small data files to a temporary directory, reads them through Read(), and
// checks the shared pattern arrays or the text of the stop box. One_File sets up a run of one
// pattern; Pattern is called directly for several patterns or an absent file. A stop is thrown out
// of the reader, and Read() turns it into the last box's text without leading blanks, so an empty
// string means the file was accepted and most refusals are compared in full. Unit 4 carries the
// data file and unit 7 the listing.
const char* const Intensity_Error = "Error on Intensity file, check your instr parameter!";

TEST_F(Patterns_Test, FreeFormatHeaderWithTemperatureAndCommonTail) {
  // The read is expected to put a DATT record on unit 2, so that unit is opened before Read() and
  // closed before run.rpa is compared.
  Pcr_Model_State().Head.Rpa = 1;
  ASSERT_EQ(units::Open(2, "run.rpa"), 0);
  // Comments and two unreadable lines before the header are tolerated; CR LF line ends.
  std::string text = "! comment\r\n# another\r\nrun 17 of the night\r\nsample: corundum\r\n"
                     "2.0 0.05 12.0 TSAMP 300.5\r\n" + Free_Values(201, 10.0f, 1.0f);
  One_File(0, text);
  ASSERT_EQ(Read(), "");
  // (12.0 - 2.0) / 0.05 + 1 = 201 points, and the intensities 10, 11, ... therefore end at 10 +
  // 200 = 210.
  EXPECT_EQ(P().NPTS, 201);
  EXPECT_FLOAT_EQ(P().THMIN, 2.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 12.0f);
  EXPECT_FLOAT_EQ(P().TSAMP, 300.5f);
  EXPECT_EQ(P().Constant_Step_Flag, 1);
  EXPECT_FLOAT_EQ(P().Variance_Scale, 1.0f);
  EXPECT_FLOAT_EQ(Y(1), 10.0f);
  EXPECT_FLOAT_EQ(Y(201), 210.0f);
  // Free-format data carry no divisors; with a divisor of 1 the variance equals the count itself.
  EXPECT_FLOAT_EQ(VAR(37), Y(37));
  EXPECT_FLOAT_EQ(TXV(201), 12.0f);
  EXPECT_NEAR(TXV(202), 12.05f, 1e-4f);   // one step beyond the last point
  EXPECT_FLOAT_EQ(P().Y_Max, 210.0f);
  EXPECT_EQ(IWW(5), 1);
  // The calculated column must be zero up to the array limit, not just up to NPTS.
  for (int i = 1; i <= Max_Points; ++i) ASSERT_EQ(A().YC(i, 1), 0.0f);
  EXPECT_FALSE(units::Inquire_Unit(4).opened);
  EXPECT_NE(Listing().find(" => Reading Intensity data  =>>"), std::string::npos);
  units::Close(2);
  EXPECT_EQ(units_test::Slurp("run.rpa"), "DATT        0   0      300.50\n");
}

TEST_F(Patterns_Test, FreeFormatTemperatureTextAndBankLine) {
  One_File(0, "2.0 0.5 3.0 TSAMP room\n1 2 3\n");
  // A leftover temperature is planted so that the 0 expected below must come from the read: text
  // after TSAMP replaces the old value instead of leaving it.
  P().TSAMP = 77.0f;
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_EQ(P().TSAMP, 0.0f);

  // The 16 characters of the BANK text and 30 blanks fill columns 1 to 46, which puts the start
  // and step in their fixed place.
  std::string bank = "BANK 2 300 CONST" + std::string(30, ' ');   // columns 47 on
  bank += " 1000.0 2.5 0 0 ESD\n";
  One_File(0, bank + Free_Values(300, 1.0f, 1.0f));
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(rivano::Pattern_Readers().Bank_Number, 2);
  EXPECT_EQ(P().NPTS, 300);
  // 1000.0 + 299 * 2.5 = 1747.5, the position of the last of 300 points.
  EXPECT_FLOAT_EQ(P().THMAX, 1747.5f);
}

TEST_F(Patterns_Test, RefusedFilesStopWithTheFormatsMessage) {
  // The ninth line is a valid range line, yet the file must be refused: eight unreadable lines
  // exhaust the search for a header, while two are accepted in the first test.
  const std::string eight_bad = "a\nb\nc\nd\ne\nf\ng\nh\n2 1 4\n1 2 3 4\n";
  // 0 to 10 by 0.01 gives 1001 points against arrays of 600. The huge range asks for about 1e60
  // points, more than an int or a float can hold, and must still end in the same message rather
  // than in an overflowed count.
  const std::vector<Refusal> cases = {
      {"empty file", 0, "", "End of file *.DAT"},
      {"comments only", 0, "! a\n# b\n", "End of file *.DAT"},
      {"eight unreadable lines", 0, eight_bad, Intensity_Error},
      {"truncated intensities", 0, "1.0 1.0 10.0\n1 2 3\n", Intensity_Error},
      {"text among intensities", 0, "1.0 1.0 4.0\n1 2 x 4\n", Intensity_Error},
      {"zero step", 0, "1.0 0.0 10.0\n1 2 3\n", Intensity_Error},
      {"one point", 0, "2.0 0.05 2.0\n5\n", Intensity_Error},
      {"descending range", 0, "12.0 0.05 2.0\n5\n", Intensity_Error},
      {"more points than the arrays", 0, "0.0 0.01 10.0\n1 2\n", "Too many points"},
      {"huge range", 0, "0 1e-30 1e30\n1\n", "Too many points"},
      {"BANK without numbers", 0, "BANK one two\n1 2 3\n", Intensity_Error},
      {"two-axis truncated pairs", 1, "10 1 20\n 1 100.\n", Intensity_Error},
      {"two-axis zero step", 1, "10 0 20\n 1 100.\n", Intensity_Error},
      {"two-axis too many", 1, "0 0.01 100\n 1 100.\n", "Too many points"},
      {"old R7B short", 2, "date\ntitle\n1 2\nl3\nl4\n  5.000   10.   20.\n", Intensity_Error},
      {"unknown instrument code", 15, "1 1 3\n1 2 3\n", "Invalid INSTR parameter"},
      {"negative instrument code", -1, "1 1 3\n1 2 3\n", "Invalid INSTR parameter"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a case that stopped with no box of its own would be judged by the box of the
    // case before it.
    sink_.boxes.clear();
    One_File(c.ins, c.text);
    EXPECT_EQ(Read(), c.box);
  }
}

TEST_F(Patterns_Test, TooManyPointsIsReportedOnListingAndScreen) {
  One_File(0, "0.0 0.01 10.0\n1 2\n");
  ASSERT_EQ(Read(), "Too many points");
  EXPECT_NE(Listing().find(" => Program can handle  600 points, \n"
                           "                       1001 points were input"),
            std::string::npos);
  ASSERT_FALSE(sink_.lines.empty());
  // The screen gets on one line what the listing splits over two.
  EXPECT_EQ(sink_.lines.back(), " => Program can handle  600 points,  1001 points were input");
}

TEST_F(Patterns_Test, MissingDataFileNamesTheExtensionsTried) {
  Pattern(1, 0, "absent", ".dat");
  const std::string box = Read();
  EXPECT_NE(box.find("absent"), std::string::npos);
  EXPECT_NE(box.find(".xrdml"), std::string::npos);
}

TEST_F(Patterns_Test, ExtensionIsTriedAsWrittenThenUpperThenLowerCase) {
  units_test::Put_File("run1.DAT", "1 1 3\n4 5 6\n");
  Pattern(1, 0, "run1", ".dat");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().Data_File_Extension, ".DAT");
  // No extension given: .dat first, then the vendor extensions.
  units_test::Put_File("run2.uxd", "x");
  // The mixed-case .Dat is neither .dat nor .DAT, so it is passed over and the .uxd file is the
  // one opened.
  units_test::Put_File("run2.Dat", "1 1 3\n4 5 6\n");
  std::string message;
  Pattern(1, 0, "run2", "");
  // Only the opening is tested, since run2.uxd holds no pattern; the file stays open on unit 4 and
  // is closed here by hand.
  ASSERT_TRUE(rivano::Open_Data_File(1, message));
  EXPECT_EQ(P().Data_File_Extension, ".uxd");
  units::Close(4);
}

TEST_F(Patterns_Test, VendorExtensionsAreNotPassedOverSilently) {
  // An extension in a letter case no table lists must not leave the previous pattern's data.
  for (const char* ext : {".cSV", ".abc"}) {
    SCOPED_TRACE(ext);
    sink_.boxes.clear();
    One_File(13, "1,2\n", 0, ext);
    EXPECT_NE(Read(), "");
  }
}

TEST_F(Patterns_Test, PointReductionKeepsEveryKthPoint) {
  One_File(0, "1.0 0.1 10.9\n" + Free_Values(100, 1.0f, 1.0f), 3);
  ASSERT_EQ(Read(), "");
  // 100 / 3 rounds down to 33. Points 1, 4, 7, ... are kept, so the last is point 1 + 32 * 3 = 97,
  // and point 100 is dropped although it would fit the sequence.
  EXPECT_EQ(P().NPTS, 33);
  EXPECT_NEAR(P().STEP, 0.3f, 1e-6f);
  EXPECT_NEAR(P().THMAX, 1.0f + 32 * 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(Y(2), 4.0f);
  EXPECT_FLOAT_EQ(Y(33), 97.0f);
  EXPECT_NEAR(TXV(2), 1.3f, 1e-5f);
  EXPECT_FLOAT_EQ(P().Y_Max, 100.0f);   // over the points as read
  // A factor above the number of points leaves none: the run stops.
  One_File(0, "1.0 0.1 1.2\n" + Free_Values(3, 1.0f, 1.0f), 4);
  EXPECT_EQ(Read(), "=> The point-reduction factor Ste = 4 leaves no point of the 3 read");
}

TEST_F(Patterns_Test, PatternsOfOneFileAreReadInSequence) {
  std::string file = "BANK 1 3" + std::string(38, ' ') + "  100.0  10.0\n1 2 3\n" +
                     "BANK 2 4" + std::string(38, ' ') + "  200.0  20.0\n4 5 6 7\n";
  units_test::Put_File("tof.dat", file);
  Pattern(1, 0, "tof", ".dat");
  Pattern(2, 0, "tof", ".dat");
  Pattern(3, 0, "tof", ".dat");
  ASSERT_EQ(Read(1), "");
  // Pattern 2 names the same file, so it stays open at the position reached; reopening it would
  // give pattern 2 the first bank again.
  EXPECT_TRUE(rivano::Pattern_Readers().Data_File_Kept_Open);
  EXPECT_TRUE(units::Inquire_Unit(4).opened);
  ASSERT_EQ(Read(2), "");
  EXPECT_EQ(P(2).NPTS, 4);
  EXPECT_FLOAT_EQ(Y(1, 2), 4.0f);
  // Bank 2 has 4 points from 200.0 in steps of 20.0: 200 + 3 * 20 = 260.
  EXPECT_FLOAT_EQ(P(2).THMAX, 260.0f);
  // The file holds no third bank: the third pattern stops instead of keeping old data.
  EXPECT_EQ(Read(3), "End of file *.DAT");

  // The same name with another extension closes the file and opens the other one.
  units_test::Put_File("tof.xy", "1 1 2\n8 9\n");
  Pattern(2, 0, "tof", ".xy");
  // Pattern() only ever raises NPATT, so the earlier 3 has to be lowered explicitly for pattern 2
  // to be the last.
  Pcr_Model_State().Head.NPATT = 2;
  // The run starts over at pattern 1, so neither the reader state nor an open unit 4 may carry
  // over from the reads above.
  rivano::Reset_Pattern_Readers();
  units::Close(4);
  ASSERT_EQ(Read(1), "");
  EXPECT_FALSE(units::Inquire_Unit(4).opened);
  ASSERT_EQ(Read(2), "");
  EXPECT_FLOAT_EQ(Y(2, 2), 9.0f);
  EXPECT_FALSE(units::Inquire_Unit(4).opened);   // the last pattern closes its file
}

// A read starts pattern 2 from an empty calculated column and, in the free format, from
// divisors of 1 on its points, whatever an earlier read left there; pattern 1 keeps its
// columns.
TEST_F(Patterns_Test, ReadClearsWhatAnEarlierReadLeft) {
  units_test::Put_File("data.dat", "1.0 0.1 20.9\n" + Free_Values(200, 5.0f, 1.0f));
  Pattern(1, 0, "data", ".dat");
  Pattern(2, 0, "data", ".dat");
  // Both columns get nonzero values at every index, so anything the read fails to clear, or clears
  // in the wrong column, shows up.
  for (int i = 1; i <= Max_Points; ++i) {
    for (int n : {1, 2}) {
      A().YC(i, n) = static_cast<float>(i);
      A().IWW(i, n) = 7;
    }
  }
  ASSERT_EQ(Read(2), "");
  EXPECT_EQ(P(2).NPTS, 200);
  int yc = 0, iww = 0;
  for (int i = 1; i <= Max_Points; ++i) {
    yc += A().YC(i, 2) != 0.0f;
    // Divisors are checked on the 200 points read only, whereas the calculated column is checked
    // to the end of the array.
    iww += i <= 200 ? IWW(i, 2) != 1 : 0;
    ASSERT_EQ(A().YC(i, 1), static_cast<float>(i));
    ASSERT_EQ(IWW(i, 1), 7);
  }
  EXPECT_EQ(yc, 0);
  EXPECT_EQ(iww, 0);
}

TEST_F(Patterns_Test, TwoAxisCountsFloorTheDivisorAndIntensity) {
  // Ten pairs a line, each I2 then F6.0; a real without a point is a whole number.
  std::string text = "10.0 0.1\n10.9\n";
  // The first pair has divisor 0 and intensity 0, and both are raised to 1. The second has divisor
  // 2 and intensity 100, so its variance is 100 / 2 = 50.
  text += " 0   0.0 2  100. 1    50 1 7.5   1   5.0 1   6.0 1   7.0 1   8.0 1   9.0 3  10.0\n";
  One_File(1, text);
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 10);
  EXPECT_EQ(IWW(1), 1);
  EXPECT_FLOAT_EQ(Y(1), 1.0f);
  EXPECT_FLOAT_EQ(VAR(1), 1.0f);
  EXPECT_EQ(IWW(2), 2);
  EXPECT_FLOAT_EQ(VAR(2), 50.0f);
  EXPECT_FLOAT_EQ(Y(3), 50.0f);
  EXPECT_FLOAT_EQ(Y(4), 7.5f);
  EXPECT_FLOAT_EQ(Y(5), 5.0f);
  EXPECT_EQ(IWW(10), 3);
  EXPECT_FLOAT_EQ(VAR(10), 10.0f / 3.0f);
  EXPECT_NEAR(TXV(10), 10.9f, 1e-5f);
  // A short line would read as zeros to its end, and the points on the next line would be
  // lost: the file is refused instead.
  One_File(1, "10.0 0.1\n10.9\n 0   0.0 2  100. 1    50 1 7.5  \n"
              " 1   1.0 1   2.0 1   3.0 1   4.0 1   5.0 1   6.0 1   7.0 1   8.0 1   9.0 1  10.0\n");
  EXPECT_EQ(Read(), "Error on Intensity file, check your instr parameter!");
}

TEST_F(Patterns_Test, OldR7BHasFourHundredChannels) {
  ASSERT_EQ(units::Open(8, "run.sum"), 0);
  std::string text = "12-JAN-86\nNi powder\n  3  4711\nline three\nline four\n";
  // Each of the 40 lines is a 7-column field and ten F6.0 values, and channel i holds the value i,
  // so a shifted channel is visible in the result.
  for (int l = 1; l <= 40; ++l) {
    text += l == 1 ? "  5.000" : " 99.999";
    for (int j = 1; j <= 10; ++j) text += fortio::Format("(F6.0)", static_cast<float>((l - 1) * 10 + j));
    text += "\n";
  }
  One_File(2, text);
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 400);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
  // The file gives no range: 400 channels from 10.0 to 89.8 correspond to a step of 79.8 / 399 =
  // 0.2.
  EXPECT_FLOAT_EQ(P().THMAX, 89.8f);
  EXPECT_NEAR(TXV(400), 89.8f, 1e-4f);
  // The end channels take their neighbour's value: channel 1 held 1 and reads 2, and channel 400
  // held 400 and reads 399.
  EXPECT_FLOAT_EQ(Y(1), 2.0f);
  EXPECT_FLOAT_EQ(Y(2), 2.0f);
  EXPECT_FLOAT_EQ(Y(400), 399.0f);
  EXPECT_EQ(P().Numor, 4711);
  EXPECT_FLOAT_EQ(P().TSAMP, 4711.0f);
  EXPECT_EQ(rivano::Pattern_Readers().Bank_Number, 1);
  units::Close(8);
  EXPECT_EQ(units_test::Slurp("run.sum"), " -> Numor & Tsample:   4711 4711.00\n");
  EXPECT_NE(Listing().find(" => Numor:    4711 Title of experiment: Ni powder"), std::string::npos);
}

TEST_F(Patterns_Test, VariableCountingTimeIsNormalised) {
  const std::string head = "run TSAMP 4.2\nl2\nl3\nl4\n10.0 0.1 10.1\n";
  for (int ins : {11, -11}) {
    SCOPED_TRACE(ins);
    // The pairs are time, then count. The normalizing time is the mean (1 + 3) / 2 = 2, which
    // gives 100 * 2 / 1 = 200 and 600 * 2 / 3 = 400.
    One_File(ins, head + "    1.      100.    3.      600.\n");
    ASSERT_EQ(Read(), "");
    EXPECT_EQ(P().NPTS, 2);
    EXPECT_FLOAT_EQ(Y(1), 200.0f);
    EXPECT_FLOAT_EQ(Y(2), 400.0f);
    EXPECT_FLOAT_EQ(VAR(2), 400.0f);
    EXPECT_FLOAT_EQ(P().TSAMP, 4.2f);
    EXPECT_EQ(A().BK(1, 1), 0.0f);
  }
  EXPECT_NE(Listing().find(" => Variable time data collection, Normalizing Time:     2.0000"), std::string::npos);
  // Normalizing divides by each point's time, so a zero time stops the run with a message of its
  // own.
  One_File(11, head + "    1.      100.    0.      600.\n");
  EXPECT_EQ(Read(), "Zero time in *.DAT");
  One_File(11, head);   // no data record
  EXPECT_EQ(Read(), "Error on Intensity file, check your instr parameter!");
  One_File(11, "run TSAMP warm\nl2\nl3\nl4\n10.0 0.1 10.1\n    1.       100.    3.       600.\n");
  EXPECT_EQ(Read(), "Error on Intensity file, check your instr parameter!");
}

}  // namespace
}  // namespace patterns_test
