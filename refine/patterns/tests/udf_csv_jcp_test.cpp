// The PANalytical UDF and JCP and the Philips CSV readers.
#include <gtest/gtest.h>

#include <algorithm>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

// The vendor readers: Refused reads a file the reader must stop on and gives the last
// screen line ("" when it read the file).
class Vendor_Test : public Patterns_Test {
 protected:
  std::string Refused(const std::string& text, const std::string& ext) {
    sink_.lines.clear();
    One_File(13, text, 0, ext);
    if (Read() != "Program interrupted" || sink_.lines.empty()) return "";
    return sink_.lines.back();
  }
};

TEST_F(Patterns_Test, UdfHeaderAndEightCountsARecord) {
  const std::string head = "SampleIdent,Quartz ,/\nLabdaAlpha1,   1.54060,/\nDataAngleRange,   10.0000,   10.1400,/\n";
  One_File(13, head + "ScanStepSize,    0.020,/\nRawScan\n"
               "     100,     200,     300,     400,     500,     600,     700,       0\n", 0, ".UDF");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 8);
  EXPECT_EQ(P().Constant_Step_Flag, 1);
  EXPECT_NEAR(TXV(8), 10.14f, 1e-5f);
  EXPECT_FLOAT_EQ(Y(7), 700.0f);
  EXPECT_FLOAT_EQ(VAR(8), 1.0f);
  EXPECT_NE(Listing().find(" -> Scan step size:   0.020000"), std::string::npos);

  // Eleven points: a full record and one of three.
  One_File(13, "DataAngleRange,10.0,10.2,/\nScanStepSize,0.02,/\nRawScan\n"
               "1,2,3,4,5,6,7,8\n     9,    10,    11\n", 0, ".udf");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 11);
  EXPECT_FLOAT_EQ(Y(11), 11.0f);
}

// The points are those of the file's lines; "No. of points" must agree with them, and a line
// that is no point is refused with its number rather than ending the data.
TEST_F(Vendor_Test, CsvPointsAreThoseOfItsLines) {
  std::string text = "Title 1,Corundum\nK-Alpha1 wavelength,1.5406\nData angle range,10.0,12.0\n"
                     "Scan step size,0.02\nNo. of points,45\n[Scan points]\nAngle,Intensity\n";
  for (int i = 1; i <= 45; ++i) text += std::to_string(10.0 + 0.02 * (i - 1)) + "," + std::to_string(i) + "\r\n";
  One_File(13, text, 0, ".csv");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 45);
  EXPECT_EQ(P().Constant_Step_Flag, 0);
  EXPECT_NEAR(TXV(45), 10.88f, 1e-4f);
  EXPECT_FLOAT_EQ(Y(45), 45.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 12.0f);   // as in the header

  const struct {
    std::string text;
    const char* screen;
  } cases[] = {
      {text.substr(0, text.find("10.880000")), "data.csv: No. of points 45, but the file holds 44 points"},
      {text + "10.9,46\n", "data.csv: No. of points 45, but the file holds 46 points"},
      {"Data angle range,10.0,12.0\nScan step size,0.02\nNo. of points,3\n[Scan points]\nA\n10.0 5\n10.02 6\n"
       "10.04 x\n",
       "data.csv: line 8 is no point, an angle and an intensity ('x' is no number): 10.04 x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    EXPECT_EQ(Refused(c.text, ".csv"), std::string(" =>  Error reading a profile CSV-DATA file: ") + c.screen);
  }
}

// A CSV line of more fields than the angle and the intensity is refused naming the line: a
// decimal comma ("10.04,9,3" for 9.3) would make one of them, and what followed the two
// would not be read. A tab parts the two as a blank does.
TEST_F(Vendor_Test, CsvLinesOfMoreFieldsAreRefused) {
  const std::string head = "Data angle range,10.0,10.06\nScan step size,0.02\nNo. of points,4\n[Scan points]\nAngle,Intensity\n";
  for (const char* line : {"10.04,9,3\n", "10.04,9\t3.0\n", "10.04 9 3\n"}) {
    SCOPED_TRACE(line);
    const std::string m = Refused(head + "10.0,5\n10.02,7\n" + line + "10.06,11\n", ".csv");
    EXPECT_EQ(m.rfind(" =>  Error reading a profile CSV-DATA file: data.csv: line 8 is no point, an angle and an intensity (", 0), 0u) << m;
  }
  One_File(13, head + "10.0,5\n10.02\t7\n10.04 9\n10.06,11\n", 0, ".csv");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 4);
  EXPECT_FLOAT_EQ(Y(2), 7.0f);
  // A text after the two values is passed over; a number after them is not.
  One_File(13, head + "10.0,5 counts\n10.02 7 cps\n10.04,9,counts\n10.06,11\n", 0, ".csv");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 4);
  EXPECT_FLOAT_EQ(Y(1), 5.0f);
  EXPECT_FLOAT_EQ(Y(2), 7.0f);
  EXPECT_FLOAT_EQ(Y(3), 9.0f);
  // A NUL in a value is shown, not printed raw.
  EXPECT_EQ(Refused(head + "10.0,5\n10.02,15" + std::string(1, '\0') + "0\n", ".csv"),
            " =>  Error reading a profile CSV-DATA file: data.csv: line 7 is no point, an angle and an intensity ('15<NUL>0' "
            "is no number): 10.02,15<NUL>0");
}

// The points of a UDF file are those its header's range and step give; its records must
// hold them all, and no more.
TEST_F(Vendor_Test, UdfRecordsHoldTheHeadersPoints) {
  const std::string head = "DataAngleRange,10.0,10.2,/\nScanStepSize,0.02,/\nRawScan\n";   // 11 points
  const struct {
    std::string text;
    const char* screen;
  } cases[] = {
      {head + "1,2,3,4,5,6,7,8\n",
       "data.udf: the header's range and step give 11 points, but its data records hold 8"},
      {head + "1,2,3,4,5,6,7,8\n     9,    10,/\n",
       "data.udf: line 5 ('9,    10,/') holds 2 of its 3 values: the header's range and step give 11 points, but its "
       "data records hold 10"},
      {head + "1,2,3,4,5,6,7,8\n9,10,11\n12,13\n",
       "data.udf: the header's range and step give 11 points, but its data records hold 13"},
      {head + "1,2,3,x,5,6,7,8\n9,10,11\n", "data.udf: line 4 holds 'x', which is no number: 1,2,3,x,5,6,7,8"},
      {head + "1,2,3,4,5,6,7,1E\n9,10,11\n", "data.udf: line 4 holds '1E', which is no number: 1,2,3,4,5,6,7,1E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    EXPECT_EQ(Refused(c.text, ".udf"), std::string(" =>  Error reading a profile UDF-DATA file: ") + c.screen);
  }
  // The data end with the closing "/" (on the last record or on a line of its own); a file
  // whose data do not may have been cut after a whole record: read, with a warning.
  const std::string warning = " => WARNING: the data of data.udf do not end with the closing \"/\" of the format: "
                              "the file may be cut";
  for (const char* end : {"9,10,11,/\n", "9,10,11/\n", "9,10,11,\n/\n", "9,10,11\n"}) {
    SCOPED_TRACE(end);
    sink_.lines.clear();
    const std::size_t before = Listing().size();
    One_File(13, head + "1,2,3,4,5,6,7,8\n" + end, 0, ".udf");
    ASSERT_EQ(Read(), "");
    EXPECT_EQ(P().NPTS, 11);
    EXPECT_FLOAT_EQ(Y(11), 11.0f);
    const bool closed = std::string(end) != "9,10,11\n";
    EXPECT_EQ(Listing().find(warning, before) == std::string::npos, closed);
    EXPECT_EQ(std::find(sink_.lines.begin(), sink_.lines.end(), warning) == sink_.lines.end(), closed);
  }
}

// The points are those of the records; a count (before or after the data block) only says
// how many values of the last record are points.
TEST_F(Patterns_Test, JcpPointsAreThoseOfItsRecords) {
  const std::string head = "## TITLE= quartz\n## FIRSTX= 20.000\n## LASTX= 20.280\n## DELTAX= 0.02\n";
  std::string data;
  for (int j = 0; j < 3; ++j) {
    data += fortio::Format("(F9.3,1X,5F11.3)", 20.0 + 0.1 * j, 1.0 + 5 * j, 2.0 + 5 * j, 3.0 + 5 * j,
                           4.0 + 5 * j, 5.0 + 5 * j) + "\n";
  }
  for (int npts : {11, 13, 15}) {
    SCOPED_TRACE(npts);
    One_File(13, head + "## NPOINTS= " + std::to_string(npts) + "\n## XYDATA= X++<Y..Y>\n" + data + "## END=\n", 0,
             ".jcp");
    ASSERT_EQ(Read(), "");
    EXPECT_EQ(P().NPTS, npts);
    EXPECT_NEAR(TXV(4), 20.06f, 1e-5f);
    EXPECT_NEAR(TXV(11), 20.2f, 1e-5f);
    EXPECT_FLOAT_EQ(Y(11), 11.0f);
    EXPECT_FLOAT_EQ(Y(npts), static_cast<float>(npts));
    EXPECT_FLOAT_EQ(VAR(npts), static_cast<float>(npts));
  }
  // "## LASTX=" without the blank is not the key; the count may follow the data block.
  One_File(13, "## FIRSTX= 20.000\n## LASTX=20.280\n## DELTAX= 0.02\n## XYDATA= X++<Y..Y>\n" + data +
               "## NPOINTS= 12\n## END=\n", 0, ".jcp");
  P().THMAX = 99.0f;
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(P().THMAX, 99.0f);
  EXPECT_EQ(P().NPTS, 12);
}

// A count that disagrees with the records, before or after them, is refused with the file
// and both numbers; so are a record that is no record and a file with no count.
TEST_F(Vendor_Test, JcpCountsThatDisagreeWithTheRecords) {
  std::string data;
  for (int j = 0; j < 100; ++j)
    data += fortio::Format("(F9.3,1X,5F11.3)", 10.0 + 0.1 * j, 10.0, 20.0, 30.0, 40.0, 50.0) + "\n";
  data += fortio::Format("(F9.3,1X,F11.3)", 20.0, 60.0) + "\n";   // 501 points, the last one alone
  const std::string head = "## TITLE= x\n## FIRSTX= 10.000\n## DELTAX= 0.02\n";
  const struct {
    std::string text;
    const char* screen;
  } cases[] = {
      {head + "## NPOINTS= 501\n## XYDATA= X++<Y..Y>\n" + data + "## NPOINTS= 50000000\n## END=\n",
       "## NPOINTS= 50000000, but its data block holds 501 values in 101 records"},
      {head + "## XYDATA= X++<Y..Y>\n" + data + "## NPOINTS= 502\n## END=\n",
       "## NPOINTS= 502, but its data block holds 501 values in 101 records"},
      {head + "## NPOINTS= 496\n## XYDATA= X++<Y..Y>\n" + data + "## END=\n",
       "## NPOINTS= 496, but its data block holds 501 values in 101 records"},
      {head + "## NPOINTS= 12\n## XYDATA= X++<Y..Y>\n" + data.substr(0, 3 * 66) + "## NPOINTS= 13\n## END=\n",
       "## NPOINTS= 12 and ## NPOINTS= 13 disagree"},
      {head + "## XYDATA= X++<Y..Y>\n" + data + "## END=\n", "no ## NPOINTS= in the file"},
      {head + "## NPOINTS= 6\n## XYDATA= X++<Y..Y>\n   10.000     1.000     2.0x\n## END=\n",
       "line 6, columns 22-32, '   2.0x', is no number, is no data record"},
      {head + "## NPOINTS= 6\n## XYDATA= X++<Y..Y>\n" + data.substr(0, 65) + " 7.000\n## END=\n",
       "line 6 holds text beyond column 65"},
      // "7<TAB>68" in a field of 11 columns with three implied decimals was read as 0.768
      {head + "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n   10.000      10.000       7\t68      30.000      40.000      50.000\n"
              "## END=\n",
       "line 6 holds a tab in column 30, inside its fixed columns"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    const std::string last = Refused(c.text, ".jcp");
    EXPECT_EQ(last.rfind(" =>  Error reading a profile JCP-DATA file: ", 0), 0u) << last;
    EXPECT_NE(last.find(".jcp: " + std::string(c.screen)), std::string::npos) << last;
  }
  // The same file with its count right reads its 501 points; more records than the arrays
  // hold are too many points, whatever the count says.
  One_File(13, head + "## XYDATA= X++<Y..Y>\n" + data + "## NPOINTS= 501\n## END=\n", 0, ".jcp");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 501);
  EXPECT_FLOAT_EQ(Y(501), 60.0f);
  EXPECT_NEAR(TXV(500), 19.9f + 0.08f, 1e-3f);
  One_File(13, head + "## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n" + data + data + "## END=\n", 0, ".jcp");
  EXPECT_EQ(Read(), "Too many points");
}

TEST_F(Vendor_Test, UdfCsvJcpRefusals) {
  struct Case {
    const char* ext;
    std::string text;
    std::string screen;
  };
  const std::vector<Case> cases = {
      {".udf", "SampleIdent,x,/\n", "UDF-DATA file: end of file!"},
      {".udf", "DataAngleRange,10,11,/\nRawScan\n1 2\n", "UDF-DATA file: no ScanStepSize, before RawScan"},
      {".udf", "DataAngleRange,10,11,/\nScanStepSize,0,/\nRawScan\n1 2\n", "UDF-DATA file: no usable scan step in the header"},
      {".udf", "DataAngleRange,a,b,/\nScanStepSize,1,/\nRawScan\n1 2\n",
       "UDF-DATA file: data.udf: line 1 holds 'a,b', where 'a' is no number"},
      {".udf", "DataAngleRange,10,11,/\nScanStepSize,1.e,/\nRawScan\n1 2\n",
       "UDF-DATA file: data.udf: line 2 holds '1.e', where '1.e' is no number"},
      {".csv", "Data angle range,10,1,5\n", "CSV-DATA file: data.csv: line 1 holds '10,1,5', where 2 numbers must stand"},
      {".csv", "Data angle range,10,12\nScan step size,0.02\n[Scan points]\nA\n10,1\n",
       "CSV-DATA file: no No. of points before [Scan points]"},
      {".csv", "Scan step size,0.02\nNo. of points,5\n", "CSV-DATA file: end of file!"},
      {".csv", "Scan step size,0.02\nNo. of points,5\n[Scan points]\nA\n10,1\n",
       "CSV-DATA file: data.csv: No. of points 5, but the file holds 1 point"},
      {".jcp", "## DELTAX= 0.02\n## NPOINTS= 6\n## XYDATA= X++<Y..Y>\n   20.000      1.000      2.000      3.000      4.000      5.000\n",
       "JCP-DATA file: end of file!"},
      {".jcp", "## DELTAX= 0.02\n## END=\n", "JCP-DATA file: no ## XYDATA= X++<Y..Y> block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    sink_.boxes.clear();
    EXPECT_EQ(Refused(c.text, c.ext), " =>  Error reading a profile " + c.screen);
  }
  One_File(13, "DataAngleRange,0,100,/\nScanStepSize,0.01,/\nRawScan\n1 2\n", 0, ".udf");
  EXPECT_EQ(Read(), "Too many points");
  One_File(13, "Scan step size,0.02\nNo. of points,601\n[Scan points]\n", 0, ".csv");
  EXPECT_EQ(Read(), "Too many points");
}

}  // namespace
}  // namespace patterns_test
