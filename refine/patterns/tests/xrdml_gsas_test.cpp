// The PANalytical XRDML and the GSAS readers.
#include <gtest/gtest.h>

#include <algorithm>

#include "patterns_test_support.h"

namespace patterns_test {
namespace {

std::string Xrdml(const std::vector<std::string>& scans, const std::string& axis = "2Theta") {
  std::string s = "<?xml version=\"1.0\"?>\r\n<xrdMeasurements>\r\n<xrdMeasurement>\r\n";
  for (const std::string& counts : scans) {
    s += "<scan>\r\n<dataPoints>\r\n<positions axis=\"" + axis + "\" unit=\"deg\">\r\n";
    s += "  <startPosition>10.0</startPosition>\r\n  <endPosition>12.0</endPosition>\r\n</positions>\r\n";
    s += "<intensities unit=\"counts\">" + counts + "</intensities>\r\n</dataPoints>\r\n</scan>\r\n";
  }
  return s + "</xrdMeasurement>\r\n</xrdMeasurements>\r\n";
}

TEST_F(Patterns_Test, XrdmlSumsTheScansOnTheFirstAxis) {
  One_File(13, Xrdml({"5 6 7 8 0"}), 0, ".xrdml");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 5);
  EXPECT_FLOAT_EQ(P().STEP, 0.5f);
  EXPECT_FLOAT_EQ(TXV(4), 11.5f);
  EXPECT_FLOAT_EQ(Y(3), 7.0f);
  EXPECT_FLOAT_EQ(VAR(3), 7.0f);
  EXPECT_FLOAT_EQ(Y(5), 0.0f);
  EXPECT_FLOAT_EQ(VAR(5), 1.0f);
  EXPECT_NE(Listing().find("      Extension:  .xrdml"), std::string::npos);

  // Two scans; an extension in another case.
  One_File(13, Xrdml({" 5 6 7 8 9 ", "1 1 1 1 1 "}), 0, ".XRDml");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 5);
  EXPECT_FLOAT_EQ(Y(5), 10.0f);
  EXPECT_FLOAT_EQ(VAR(1), 6.0f);
  // A second scan longer than the first: its last count would be dropped from the sum.
  One_File(13, Xrdml({" 5 6 7 8 9 ", "1 1 1 1 1 100"}), 0, ".xrdml");
  EXPECT_EQ(Read(), "Program interrupted");
  const std::string said =
      " =>  Error reading a profile XRDML-DATA file: scan 2 of data.xrdml holds more counts than the 5 of the first scan";
  EXPECT_NE(std::find(sink_.lines.begin(), sink_.lines.end(), said), sink_.lines.end())
      << (sink_.lines.empty() ? "" : sink_.lines.back());
}

TEST_F(Patterns_Test, XrdmlLongRecordsAreReadWhole) {
  // A record far beyond any fixed buffer: every count is read.
  std::string counts;
  for (int i = 0; i < 500; ++i) counts += std::string(600, ' ') + "3";
  One_File(13, Xrdml({counts}), 0, ".xrdml");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 500);
  EXPECT_FLOAT_EQ(Y(500), 3.0f);
}

TEST_F(Patterns_Test, XrdmlRefusals) {
  const std::string pre = "Error reading a profile XRDML-DATA file: ";
  std::string many;
  for (int i = 0; i <= Max_Points; ++i) many += "1 ";
  const auto doc = [](const std::string& body) { return "<?xml version=\"1.0\"?>\n<x>\n" + body + "</x>\n"; };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Xrdml({"1 2 3"}, "Omega"),
       "end of file while trying to read Wavelength: data.xrdml holds no element <positions axis=\"2Theta\" unit=\"deg\">"},
      {doc("<positions axis=\"2Theta\" unit=\"deg\">\n</positions>\n"),
       "<startPosition> string not found! in data.xrdml after its 2theta axis (line 3)"},
      {doc("<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n</positions>\n"),
       "<endPosition> string not found! in data.xrdml after its 2theta axis (line 3)"},
      {doc("<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>x</startPosition>\n</positions>\n"),
       "the start position is not a number"},
      {doc("<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>1</startPosition>\n"
           "<endPosition>2</endPosition>\n</positions>\n"),
       "<intensities unit=\"counts\"> string not found! data.xrdml holds no counts"},
      {doc("<intensities unit=\"counts\">1 2 3</intensities>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
           "<startPosition>1</startPosition>\n<endPosition>2</endPosition>\n</positions>\n"),
       "<intensities unit=\"counts\"> string not found! data.xrdml holds the counts of scan 1 before its 2theta axis"},
      {Xrdml({"5 6 7", "1 2"}),
       "error reading the intensities: scan 2 (line 19 of data.xrdml) holds 2 counts, fewer than the 3 of the first "
       "scan"},
      {Xrdml({"5 6 x"}), "error reading the intensities: scan 1 (line 10 of data.xrdml) holds 'x' for count 3, which "
                         "is no number"},
      {Xrdml({"5 1.2.3 7"}), "error reading the intensities: scan 1 (line 10 of data.xrdml) holds '1.2.3' for count 2, "
                             "which is no number"},
      {Xrdml({"5"}), "a scan needs at least two points"},
      {Xrdml({many}), ""},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(line);
    sink_.boxes.clear();
    sink_.lines.clear();
    One_File(13, text, 0, ".xrdml");
    if (line.empty()) {
      EXPECT_EQ(Read(), "Too many points");
      continue;
    }
    EXPECT_EQ(Read(), "Program interrupted");
    ASSERT_FALSE(sink_.lines.empty());
    EXPECT_EQ(sink_.lines.back(), " =>  " + pre + line);
  }
}

// A file that is not well-formed XML is refused with its line and column: cut inside its
// data (its closing tags lost, the cut count was taken as a value and the points spread
// over the whole range), a tag closed out of order, an attribute without quotes, a bare '&',
// a control character, text after the root element.
TEST_F(Patterns_Test, XrdmlThatIsNotWellFormedIsRefused) {
  const std::string pre = " =>  Error reading a profile XRDML-DATA file: data.xrdml is not well-formed XML: ";
  std::string counts;
  for (int i = 1; i <= 300; ++i) counts += std::to_string(100 + i) + " ";
  const std::string whole = Xrdml({counts});
  const std::size_t half = whole.find("250 ");
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {whole.substr(0, half + 2), "line 10, column 626: the file ends inside <intensities> opened at line 10: the file "
                                  "may be cut"},
      {whole.substr(0, whole.find("</scan>")), "line 11, column 14: the file ends inside <scan> opened at line 4: the "
                                                "file may be cut"},
      {whole.substr(0, whole.find("</xrdMeasurements>")),
       "line 13, column 18: the file ends inside <xrdMeasurements> opened at line 2: the file may be cut"},
      {Xrdml({"1 2 3</dataPoints><intensities>"}),
       "line 10, column 33: the closing tag </dataPoints> where <intensities> (opened at line 10) is open"},
      {Xrdml({"1 2 3"}, "2Theta\" unit=deg x=\""),
       "line 6, column 31: the value of the attribute unit is not in quotes"},
      {Xrdml({"1 2 & 3"}), "line 10, column 32: an '&' that begins no reference (write &amp;)"},
      {Xrdml({std::string("1 2 \0 3", 7)}), "line 10, column 32: a control character (code 0), which XML does not allow"},
      {Xrdml({"1 2 3"}) + "trailing words\n", "line 15, column 1: text after the root element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    sink_.lines.clear();
    One_File(13, c.text, 0, ".xrdml");
    EXPECT_EQ(Read(), "Program interrupted");
    ASSERT_FALSE(sink_.lines.empty());
    EXPECT_EQ(sink_.lines.back(), pre + c.fault);
  }
  // The same file whole reads its 300 points; so do comments, a CDATA section, references
  // and an empty element.
  One_File(13, whole, 0, ".xrdml");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 300);
  EXPECT_FLOAT_EQ(Y(300), 400.0f);
  std::string extras = whole;
  extras.insert(extras.find("<xrdMeasurement>"), "<!-- a comment -- no, this one is fine -->\n");
  One_File(13, extras, 0, ".xrdml");
  EXPECT_EQ(Read(), "Program interrupted");   // "--" inside a comment
  extras = whole;
  extras.insert(extras.find("<xrdMeasurement>"),
                "<!-- made by us -->\n<comment><![CDATA[a < b & c]]> &amp; &#x41; &#66;</comment>\n<empty a='1' b=\"2\"/>\n");
  One_File(13, extras, 0, ".xrdml");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 300);
}

// Counts written with a comment, a CDATA section, character references or entities of the
// internal subset are the text XML gives for them (each fixture read by Python's XML parser
// gives the same five counts); entities that refer to themselves, are not declared, are
// external, or blow the file up are refused with what they are.
TEST_F(Patterns_Test, XrdmlCountsAreReadAsXmlGivesThem) {
  const auto with = [](const std::string& subset, const std::string& counts) {
    std::string s = Xrdml({counts});
    s.insert(s.find("<xrdMeasurements>"), "<!DOCTYPE xrdMeasurements [" + subset + "]>\r\n");
    return s;
  };
  std::string laughs = "<!ENTITY l0 \"1 \">";
  for (int k = 1; k <= 9; ++k)
    laughs += "<!ENTITY l" + std::to_string(k) + " \"" + [k] {
      std::string t;
      for (int j = 0; j < 10; ++j) t += "&l" + std::to_string(k - 1) + ";";
      return t;
    }() + "\">";
  const struct {
    std::string text;
    std::string said;   // "" when the counts 5 6 7 8 9 are read
  } cases[] = {
      {Xrdml({"5 6 <!-- a comment -->7 8 9"}), ""},
      {Xrdml({"5 6<!-- a comment\r\n over two lines --> 7 8 9"}), ""},
      {Xrdml({"5 6 <![CDATA[7 8]]> 9"}), ""},
      {Xrdml({"5&#32;6 &#55; &#x38;&#x20;9"}), ""},
      {Xrdml({"5 6 7<?counter pause?> 8 9"}), ""},
      {Xrdml({"5 6\r\n7 8\r\n9"}), ""},
      {with("<!ENTITY mid \"6 7 8\">", "5 &mid; 9"), ""},
      {with("<!ENTITY a '&#55; &b;'><!ENTITY b \"8\"><!-- b after a: read where it is used -->", "5 6 &a; 9"), ""},
      {with("<!ENTITY mid \"6 7 8\">", "5 &undeclared; 9"), "line 11, column 30: the entity &undeclared; is not declared"},
      {with("<!ENTITY a \"6 &b;\"><!ENTITY b \"&a; 7\">", "5 &a; 8 9"), "line 11, column 30: the entity &a; refers to itself"},
      {with("<!ENTITY a SYSTEM \"counts.txt\">", "5 &a; 9"), "line 11, column 30: the entity &a; is an external file, which is not read"},
      {with(laughs, "&l9;"),
       "line 11, column 28: the entity &l9; would expand the file over a hundredfold, past 8 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(c.text.find("<intensities"), 80));
    sink_.lines.clear();
    One_File(13, c.text, 0, ".xrdml");
    if (!c.said.empty()) {
      EXPECT_EQ(Read(), "Program interrupted");
      ASSERT_FALSE(sink_.lines.empty());
      EXPECT_EQ(sink_.lines.back(), " =>  Error reading a profile XRDML-DATA file: data.xrdml is not well-formed XML: " + c.said);
      continue;
    }
    ASSERT_EQ(Read(), "") << (sink_.lines.empty() ? "" : sink_.lines.back());
    ASSERT_EQ(P().NPTS, 5);
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(Y(i), 4.0f + static_cast<float>(i));
  }
  // An element among the counts is no count: refused, not read as its text.
  One_File(13, Xrdml({"5 6 <b>7</b> 8 9"}), 0, ".xrdml");
  EXPECT_EQ(Read(), "Program interrupted");
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_EQ(sink_.lines.back(),
            " =>  Error reading a profile XRDML-DATA file: scan 1 (line 10 of data.xrdml) holds the element <b> among its counts");
}

// The tags are read as XML reads them: an axis attribute written with an internal entity
// (axis="&ax;", which Python's XML parser reads as 2Theta) was refused with "end of file while
// trying to read Wavelength"; a character reference or single quotes are the same attribute.
TEST_F(Patterns_Test, XrdmlTagsAreReadAsXmlReadsThem) {
  for (const std::string& axis : {std::string("&ax;"), std::string("2&#84;heta")}) {
    SCOPED_TRACE(axis);
    std::string text = Xrdml({"5 6 7 8 9"}, axis);
    text.insert(text.find("<xrdMeasurements>"), "<!DOCTYPE xrdMeasurements [<!ENTITY ax \"2Theta\">]>\r\n");
    One_File(13, text, 0, ".xrdml");
    ASSERT_EQ(Read(), "") << (sink_.lines.empty() ? "" : sink_.lines.back());
    EXPECT_EQ(P().NPTS, 5);
    EXPECT_FLOAT_EQ(P().THMAX, 12.0f);
    EXPECT_FLOAT_EQ(Y(5), 9.0f);
  }
  std::string quoted = Xrdml({"5 6 7 8 9"});
  const std::string tag = "<positions axis=\"2Theta\" unit=\"deg\">";
  quoted.replace(quoted.find(tag), tag.size(), "<positions  axis='2Theta'\r\n unit='deg' >");
  One_File(13, quoted, 0, ".xrdml");
  ASSERT_EQ(Read(), "") << (sink_.lines.empty() ? "" : sink_.lines.back());
  EXPECT_EQ(P().NPTS, 5);
}

TEST_F(Patterns_Test, MeasuredXrdmlFileMatchesAnIndependentReader) {
  std::filesystem::copy_file(std::string(RVS_TEST_DATA) + "/empyrean.xrdml", "empyrean.xrdml");
  rivano::Pcr_Model_State().Head.NPATT = 1;
  Pattern(1, 13, "empyrean", ".xrdml");
  ASSERT_EQ(Read(), "");
  // What xyconv (libxy) reads from the same file.
  EXPECT_EQ(P().NPTS, 196);
  EXPECT_FLOAT_EQ(P().THMIN, 30.05f);
  EXPECT_FLOAT_EQ(P().THMAX, 41.75f);
  EXPECT_NEAR(TXV(2), 30.11f, 1e-4f);
  double sum = 0.0;
  for (int i = 1; i <= P().NPTS; ++i) sum += Y(i);
  EXPECT_EQ(sum, 1814.0);
  EXPECT_FLOAT_EQ(P().Y_Max, 22.0f);
  EXPECT_FLOAT_EQ(Y(1), 8.0f);
  EXPECT_FLOAT_EQ(Y(196), 6.0f);
}

std::string Bank(const std::string& items) { return fortio::Format("(A,A)", "BANK ", items); }

TEST_F(Patterns_Test, GsasConstantWavelengthAndTimeOfFlightBanks) {
  const std::string head = "Title line\r\nInstrument parameter file: x.prm\r\n";
  One_File(12, head + Bank("1 3 1 CONST 1000.0 2.0 0 0 STD") + "\r\n 1   10. 2   20. 0    0.\r\n", 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_FLOAT_EQ(P().THMIN, 10.0f);
  EXPECT_FLOAT_EQ(P().STEP, 0.02f);
  EXPECT_NEAR(P().THMAX, 10.04f, 1e-5f);
  EXPECT_EQ(IWW(2), 2);
  EXPECT_EQ(IWW(3), 1);
  EXPECT_FLOAT_EQ(Y(3), 1.0f);
  EXPECT_FLOAT_EQ(VAR(2), 10.0f);
  EXPECT_NE(Listing().find("    Title line"), std::string::npos);

  rivano::Pcr_Model_State().Head.Pat[0].Job = -1;
  One_File(12, Bank("1 3 1 CONST 1000.0 2.0 0 0") + "\n     10.     20.      0.\n", 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_FLOAT_EQ(P().THMIN, 1000.0f);
  EXPECT_FLOAT_EQ(P().STEP, 2.0f);
  EXPECT_FLOAT_EQ(Y(2), 20.0f);
  EXPECT_FLOAT_EQ(VAR(3), 1.0f);
}

TEST_F(Patterns_Test, GsasEsdAndAltBanks) {
  P().TOF_Range_Min = 1000.0f;
  P().TOF_Range_Max = 5000.0f;
  rivano::Pcr_Model_State().Head.Pat[0].Job = -1;
  std::string esd = Bank("1 4 1 CONST 500.0 1500.0 0 0 ESD") + "\n";
  esd += "    10.0     1.0    20.0     2.0    30.0     3.0    40.0     4.0\n";
  One_File(12, esd, 0, ".gsa");
  ASSERT_EQ(Read(), "");
  // Abscissae 500, 2000, 3500, 5000: the range keeps the last three.
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_FLOAT_EQ(P().THMIN, 2000.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 5000.0f);
  EXPECT_FLOAT_EQ(VAR(1), 4.0f);
  EXPECT_NEAR(P().Variance_Scale, (0.1f + 0.2f + 0.3f + 0.4f) / 4, 1e-6f);

  P().TOF_Range_Min = P().TOF_Range_Max = 0.0f;
  // RALF: times of flight over 32, intensities per unit of time; 1234 without a point in
  // a 5-column sigma field is 0.1234.
  std::string ralf = Bank("1 4 1 RALF 3200 320 0 0 ALT") + "\n";
  ralf += "   32000 2.0000 1234   35200 4.0000.2000   38400 6.0000.3000   44800 8.0000.4000\n";
  One_File(12, ralf, 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 3);
  EXPECT_EQ(P().Constant_Step_Flag, 0);
  EXPECT_FLOAT_EQ(TXV(1), 1000.0f);
  EXPECT_FLOAT_EQ(Y(1), 1000.0f * 2.0f / 100.0f);
  EXPECT_FLOAT_EQ(VAR(1), (1000.0f * 0.1234f / 100.0f) * (1000.0f * 0.1234f / 100.0f));
  EXPECT_FLOAT_EQ(Y(3), 1000.0f * 6.0f / 200.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 1200.0f);
  EXPECT_FLOAT_EQ(P().THMIN, 100.0f);
}

// The banks of one file read in sequence; a blank line before the next BANK line is passed
// over (lines of data there are not read, with a warning: see GsasRecordsAfterTheBlock...).
TEST_F(Patterns_Test, GsasTwoBanksOfOneFileInSequence) {
  std::string file = "two banks\n";
  file += Bank("1 3 1 CONST 1000.0 2.0 0 0 STD") + "\n 1   10. 1   20. 1   30.\n\n";
  file += Bank("2 2 1 CONST 2000.0 4.0 0 0 STD") + "\n 1   40. 1   50.\n";
  units_test::Put_File("two.gsa", file);
  Pattern(1, 12, "two", ".gsa");
  Pattern(2, 12, "two", ".gsa");
  ASSERT_EQ(Read(1), "");
  ASSERT_EQ(Read(2), "");
  EXPECT_EQ(P(2).NPTS, 2);
  EXPECT_FLOAT_EQ(P(2).THMIN, 20.0f);
  EXPECT_FLOAT_EQ(Y(2, 2), 50.0f);
  const std::string listing = Listing();
  EXPECT_EQ(listing.find(" => Heading of GSAS file:"), listing.rfind(" => Heading of GSAS file:"));
}

TEST_F(Patterns_Test, GsasRefusals) {
  const std::string data = "\n 1   10. 1   20. 1   30.\n";
  std::string nine_pairs;   // a full record short of its tenth point
  for (int i = 1; i <= 9; ++i) nine_pairs += " 1   10.";
  const std::string ten_pairs = nine_pairs + " 1   10.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\nb\nc\nd\ne\nf\ng\n" + Bank("1 3 1 CONST 1 1 0 0") + data,
       "=> Error in the input GSAS-file: BANK not found! data.gsa holds no BANK line among its first 7 lines"},
      {"", "=> Error in the input GSAS-file: BANK not found! data.gsa is empty"},
      {Bank("1") + data, "=> Error in the input GSAS-file: BANK line without the number of points"},
      {Bank("1 x 1 CONST") + data, "=> Error in the input GSAS-file: unreadable BANK line"},
      {Bank("1 3 1 RALF 1 1 0 0") + data, "=> Only BINTYP=CONST is allowed for standard data"},
      {Bank("1 3 1 RALF 1 1 0 0 ESD") + data, "=> Only BINTYP=CONST is allowed for ESD data"},
      {Bank("1 3 1 LOG6 1 1 0 0 ALT") + data, "=> Only BINTYP=RALF or CONST is allowed for ALT data"},
      {Bank("1 3 1 CONST 1 1 0 0 std") + data,
       "=> Unknown DATTYP in the input GSAS-file: std (STD, ESD or ALT expected)"},
      // The block ends before its last point: the line where it ends is named.
      {Bank("1 13 1 CONST 1 1 0 0") + data + Bank("2 3 1 CONST 1 1 0 0") + data,
       "=> Error in the input GSAS-file: the data block ends before its last point at line 2 of data.gsa, a record "
       "short of its points: the block holds 3 points, but NCHAN gives 13"},
      {Bank("1 13 1 CONST 1 1 0 0") + "\n" + ten_pairs + "\n" + Bank("2 3 1 CONST 1 1 0 0") + data,
       "=> Error in the input GSAS-file: the data block ends before its last point at the BANK line 3 of data.gsa: the "
       "block holds 10 points, but NCHAN gives 13"},
      {Bank("1 3 1 CONST 1 1 0 0 ESD") + "\n",
       "=> Error in the input GSAS-file: the data block ends before its last point at the end of data.gsa after line 1: "
       "the block holds 0 points, but NCHAN gives 3"},
      {Bank("1 13 1 CONST 1 1 0 0") + "\n" + ten_pairs + "\n",
       "=> Error in the input GSAS-file: the data block ends before its last point at the end of data.gsa after line 2: "
       "the block holds 10 points, but NCHAN gives 13"},
      // a record short of its last point, which the format would read as a zero count
      {Bank("1 4 1 CONST 1 1 0 0") + data,
       "=> Error in the input GSAS-file: the data block ends before its last point at line 2 of data.gsa, a record "
       "short of its points: the block holds 3 points, but NCHAN gives 4"},
      {Bank("1 12 1 CONST 1 1 0 0") + "\n" + nine_pairs + "\n 1   10. 1   20. 1   30.\n",
       "=> Error in the input GSAS-file: the data block ends before its last point at line 2 of data.gsa, a record "
       "short of its points: the block holds 9 points, but NCHAN gives 12"},
      // a blank record inside the block
      {Bank("1 13 1 CONST 1 1 0 0") + "\n" + ten_pairs + "\n\n 1   10. 1   20. 1   30.\n",
       "=> Error in the input GSAS-file: the data block ends before its last point at line 3 of data.gsa, a blank "
       "record: the block holds 10 points, but NCHAN gives 13"},
      // a count that is no number, or none the single-precision reals hold, names its line
      {Bank("1 3 1 CONST 1 1 0 0") + "\n 1  10. 11.2.3  1  30.\n",
       "=> Error in the input GSAS-file: unreadable record in the data block: line 2 of data.gsa holds '11.2.3' for "
       "point 2, which is no number of the format (10(I2,F6.0)) (columns 11-16, '.2.3  ', is no number)"},
      // a tab inside the fixed columns (read as a blank, it joined 7 and 68 into 768)
      {Bank("1 3 1 CONST 1 1 0 0") + "\n 1  10. 1  7\t68 1  30.\n",
       "=> Error in the input GSAS-file: unreadable record in the data block: line 2 of data.gsa holds '1  7<TAB>68' "
       "for point 2, which is no number of the format (10(I2,F6.0)) (column 13 holds a tab, which stands for one "
       "column here)"},
      {Bank("1 3 1 CONST 1 1 0 0 ESD") + "\n     10.      1.     20.   1e999     30.      1.\n",
       "=> Error in the input GSAS-file: unreadable record in the data block: line 2 of data.gsa holds '20.   1e999' "
       "for point 2, which is no number of the format (10F8.0) (columns 25-32, '   1e999', is too large for a 4-byte "
       "real)"},
      {Bank("1 3 1 CONST 1 1 0 0 ESD") + "\n     10.      1.     20.      1.     30.\n",
       "=> Error in the input GSAS-file: the data block ends before its last point at line 2 of data.gsa, a record "
       "short of its points: the block holds 2 points, but NCHAN gives 3"},
      {Bank("1 601 1 CONST 1 1 0 0") + data, "Too many points"},
      {Bank("1 1 1 CONST 1 1 0 0") + data, "=> Error in the input GSAS-file: a bank needs at least two points"},
  };
  for (const auto& [text, box] : cases) {
    SCOPED_TRACE(box);
    sink_.boxes.clear();
    One_File(12, text, 0, ".gsa");
    EXPECT_EQ(Read(), box);
  }
}

// GSAS writes whole records of 80 columns: the last record of a bank is padded to its ten
// values (five pairs of ESD, four triplets of ALT), and the points are NCHAN of them, as in
// the public test files that hold 6001 points in 601 records.
TEST_F(Patterns_Test, GsasLastRecordPaddedToItsFullWidth) {
  // Counts 100 + i at 10 + 0.02 (i - 1) degrees, the last of 601 records padded with zeros.
  const auto std_bank = [](int nchan) {
    std::string f = "PbSO4-like title\r\n" + Bank(std::to_string(1) + " " + std::to_string(nchan) + " " +
                                                  std::to_string((nchan + 9) / 10) + " CONST 1000.00 2.00 0 0 STD") + "\r\n";
    for (int i = 1; i <= (nchan + 9) / 10 * 10; ++i) {
      f += i <= nchan ? fortio::Format("(I2,F6.0)", 1, 100.0f + static_cast<float>(i)) : fortio::Format("(I2,F6.0)", 0, 0.0f);
      if (i % 10 == 0) f += "\r\n";
    }
    return f;
  };
  One_File(12, std_bank(591), 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 591);
  EXPECT_FLOAT_EQ(Y(591), 691.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 10.0f + 590 * 0.02f);
  // The same with a record that holds its ten points.
  One_File(12, std_bank(590), 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 590);

  // Time of flight: ten intensities of 8 columns a record.
  rivano::Pcr_Model_State().Head.Pat[0].Job = -1;
  std::string tof = Bank("1 12 2 CONST 1000.0 2.0 0 0 STD") + "\n";
  for (int i = 1; i <= 20; ++i) tof += fortio::Format("(F8.0)", i <= 12 ? 10.0f * i : 0.0f) + (i % 10 == 0 ? "\n" : "");
  One_File(12, tof, 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 12);
  EXPECT_FLOAT_EQ(Y(12), 120.0f);
  // ESD: five pairs a record, the last one padded.
  std::string esd = Bank("1 7 2 CONST 500.0 10.0 0 0 ESD") + "\n";
  for (int i = 1; i <= 10; ++i)
    esd += fortio::Format("(2F8.0)", i <= 7 ? 10.0f * i : 0.0f, i <= 7 ? 2.0f : 0.0f) + (i % 5 == 0 ? "\n" : "");
  One_File(12, esd, 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 7);
  EXPECT_FLOAT_EQ(Y(7), 70.0f);
  EXPECT_FLOAT_EQ(VAR(7), 4.0f);
  // ALT: four triplets a record, the last one padded.
  std::string alt = Bank("1 5 2 CONST 32000 320 0 0 ALT") + "\n";
  for (int i = 1; i <= 8; ++i)
    alt += (i <= 5 ? fortio::Format("(F8.0,F7.4,F5.4)", 32000.0f + 320.0f * (i - 1), 1.0f * i, 0.5f)
                   : fortio::Format("(F8.0,F7.4,F5.4)", 0.0f, 0.0f, 0.0f)) + (i % 4 == 0 ? "\n" : "");
  One_File(12, alt, 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 5);
  EXPECT_FLOAT_EQ(TXV(5), (32000.0f + 4 * 320.0f) / 32.0f);
  EXPECT_FLOAT_EQ(Y(5), 5.0f);
}

// A bank whose file repeats its last record after the NCHAN points (as a distributed neutron
// file does) was refused; the bank is its NCHAN points, and the listing and the screen name
// the lines after the block that were not read and their count. The next bank of the file
// still reads.
TEST_F(Patterns_Test, GsasRecordsAfterTheBlockAreNamedAndNotRead) {
  // 595 counts in 60 records, the last of five points written twice, after a title line.
  std::string f = "Neutron pattern, last record written twice\n" + Bank("1 595 60 CONST 1000.00 5.00 0 0 STD") + "\n";
  std::string last;
  for (int i = 1; i <= 595; ++i) {
    const std::string pair = fortio::Format("(I2,F6.0)", 1, 200.0f + static_cast<float>(i));
    (i > 590 ? last : f) += pair;
    if (i % 10 == 0) f += "\n";
  }
  f += last + "\n" + last + "\n";
  One_File(12, f, 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 595);
  EXPECT_FLOAT_EQ(Y(595), 795.0f);
  EXPECT_FLOAT_EQ(P().THMAX, 10.0f + 594 * 0.05f);
  const std::string warning =
      " => WARNING: the GSAS-file data.gsa holds 1 line after the 595 points (NCHAN) of its data block, not read: line 63";
  EXPECT_NE(Listing().find(warning + "\n"), std::string::npos) << Listing();
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(std::find(sink_.lines.begin(), sink_.lines.end(), warning), sink_.lines.end());

  // Two banks, three lines of values and a blank one between the first block and the
  // second BANK line: both banks read.
  std::string two = "two banks\n" + Bank("1 3 1 CONST 1000.0 2.0 0 0 STD") + "\n 1   10. 1   20. 1   30.\n";
  two += " 1   40. 1   50.\n\n 1   60.\n 1   70.\n" + Bank("2 2 1 CONST 2000.0 4.0 0 0 STD") + "\n 1   80. 1   90.\n";
  units_test::Put_File("two.gsa", two);
  sink_.lines.clear();
  Pattern(1, 12, "two", ".gsa");
  Pattern(2, 12, "two", ".gsa");
  ASSERT_EQ(Read(1), "");
  ASSERT_EQ(Read(2), "");
  EXPECT_EQ(P(1).NPTS, 3);
  EXPECT_FLOAT_EQ(Y(3, 1), 30.0f);
  EXPECT_EQ(P(2).NPTS, 2);
  EXPECT_FLOAT_EQ(Y(2, 2), 90.0f);
  EXPECT_EQ(sink_.lines, (std::vector<std::string>{" => WARNING: the GSAS-file two.gsa holds 3 lines after the 3 points "
                                                   "(NCHAN) of its data block, not read: lines 4 to 7"}));
}

// A record written twice in the middle of a bank moved every later point one record on,
// and the warning named the last line, not the repeated one: the BANK line's record count
// shows the record too many, and the bank is refused naming the record that repeats.
TEST_F(Patterns_Test, GsasRecordWrittenTwiceInsideTheBlockIsNamed) {
  std::string f = "Neutron pattern, record 30 written twice\n" + Bank("1 595 60 CONST 1000.00 5.00 0 0 STD") + "\n";
  std::string record;
  for (int i = 1; i <= 595; ++i) {
    record += fortio::Format("(I2,F6.0)", 1, 200.0f + static_cast<float>(i));
    if (i % 10 != 0 && i != 595) continue;
    f += record + "\n";
    if (i == 300) f += record + "\n";
    record.clear();
  }
  One_File(12, f, 0, ".gsa");
  EXPECT_EQ(Read(), "=> Error in the input GSAS-file: the GSAS-file data.gsa holds 61 records in a block whose BANK "
                    "line gives 60: line 33 repeats line 32");
}

// Equal records in a flat stretch are no repeat where the block holds the BANK line's count:
// a comment line after the last record was counted as a record, and a valid file was refused
// as "holds 61 records ...: line 33 repeats line 32". The comment is no record; the count
// that really exceeds the BANK line's is still refused with the record that repeats.
TEST_F(Patterns_Test, GsasCommentAfterTheLastRecordIsNoRecord) {
  const auto bank = [](bool flat, int repeat_at) {
    std::string f = "Flat stretch\n" + Bank("1 600 60 CONST 1000.00 5.00 0 0 STD") + "\n";
    for (int r = 1; r <= 60; ++r) {
      std::string record;
      for (int i = 1; i <= 10; ++i)
        record += fortio::Format("(I2,F6.0)", 1, flat && r >= 30 && r <= 31 ? 300.0f : 200.0f + static_cast<float>(10 * r + i));
      f += record + "\n";
      if (r == repeat_at) f += record + "\n";
    }
    return f + "# written by hand after the bank\n";
  };
  One_File(12, bank(true, 0), 0, ".gsa");
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(P().NPTS, 600);
  EXPECT_FLOAT_EQ(Y(300), 300.0f);
  EXPECT_FLOAT_EQ(Y(600), 810.0f);
  One_File(12, bank(false, 45), 0, ".gsa");
  EXPECT_EQ(Read(), "=> Error in the input GSAS-file: the GSAS-file data.gsa holds 61 records in a block whose BANK "
                    "line gives 60: line 48 repeats line 47");
}

}  // namespace
}  // namespace patterns_test
