/*
 * Runs the single-pattern reader on small files built as strings and compares the filled record
 * with values that can be worked out by hand. The tests hand Read a file name, the file's text and
 * a mode word, then look at Err_Patterns before they trust points, deviations or labels. That
 * flag, its message Err_Patterns_Mess and Patterns_Bank_Label are shared between calls, so they
 * have to be checked before the next read. The cases go from mode words and free format to the
 * GSAS layouts and then to XY and XYSIGMA files, with refused files beside accepted ones.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/tests/patterns_test_support.h"
#include "platform/fortio/fortio.h"

namespace gemlat {
namespace {

using testing_patterns::Read;
using testing_patterns::Read_Unit;
using testing_patterns::Trim;

// A free-format file: header, range line, intensities.
std::string Free_File(float x0, float st, float x1, int n, const std::string& rest = "") {
  // Three F10.4 fields fill columns 1 to 30 and rest follows at once, so a caller that wants a gap
  // must begin rest with a blank. The count n is not tied to the range: a consistent file needs
  // (x1 - x0) / st + 1 values, and another n provokes the count refusal.
  std::string s = "My sample\n" + fortio::Format("(3F10.4)", x0, st, x1) + rest + "\n";
  for (int i = 0; i < n; ++i) s += std::to_string(100 + i) + (i % 10 == 9 ? "\n" : " ");
  return s + "\n";
}

TEST(PatternDispatcher, CodesLabelsAndNames) {
  const std::string xys = "XYDATA\nTITLE t\nCOND\nFILE\nTEMP 300\nINTER 1 1 0 0\n1 10 2\n2 20 2\n3 30 2\n";
  // The mode is matched without regard to case, but the label keeps the word as it was typed, so a
  // and b carry different labels for the same file.
  Diffraction_Pattern_Type a = Read("a.xys", xys, "xysigma");
  EXPECT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  // Trim leaves leading blanks alone, so the blank before the code 10 is part of the expected
  // text, as are the leading blanks of the messages compared further down.
  EXPECT_EQ(Trim(a.format_label), " 10  - xysigma");
  EXPECT_EQ(Trim(a.radiation_kind), "unknown");
  EXPECT_EQ(Trim(a.scattering_variable), "2theta");
  EXPECT_EQ(Trim(a.file_path).back(), '/');   // split at the last "/" of a Linux path
  EXPECT_EQ(Trim(a.file_name), "a.xys");
  Diffraction_Pattern_Type b = Read("a.xys", xys, "XYSIGMA");
  EXPECT_EQ(b.npts, a.npts);
  EXPECT_EQ(Trim(b.format_label), " 10  - XYSIGMA");

  // Both output strings go in at their full width of 512 blanks. A bare name gets the current
  // directory as its path, and a backslash path keeps its last separator, so path followed by name
  // gives the second input back.
  std::string name(512, ' '), path(512, ' ');
  Split_Pattern_File_Name("data.dat", name, path);
  EXPECT_EQ(Trim(name), "data.dat");
  EXPECT_EQ(Trim(path), ".\\");
  Split_Pattern_File_Name("C:\\runs\\x.dat", name, path);
  EXPECT_EQ(Trim(name), "x.dat");
  EXPECT_EQ(Trim(path), "C:\\runs\\");

  // The reader is called directly because Read takes the text of a file, and this case needs a
  // name with no file behind it.
  Diffraction_Pattern_Type m;
  Read_Diffraction_Pattern(::testing::TempDir() + "no_such_file.dat", m);
  EXPECT_TRUE(Err_Patterns);
  EXPECT_NE(Trim(Err_Patterns_Mess).find("doesn't exist"), std::string::npos);
}

TEST(PatternDispatcher, FreeFormatAbscissaNames) {
  // The upper end of the range decides the abscissa name here: 181 gives TOF, while the ranges
  // ending at 60 and 150 below give 2theta. The count is consistent, (181 - 1) / 1 + 1 = 181.
  Diffraction_Pattern_Type p = Read("f.dat", Free_File(1, 1, 181, 181), "DEFAULT");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(Trim(p.scattering_variable), "TOF");
  EXPECT_EQ(Trim(p.legend_x), "TOF(micro-seconds)");
  EXPECT_EQ(Trim(p.format_label), "  0  - Free format");
  EXPECT_TRUE(p.constant_step);
  // (60 - 10) / 0.05 + 1 = 1001 points. The text after the range could also serve as a title, so
  // this read fixes which of the two wins.
  Diffraction_Pattern_Type q = Read("f.dat", Free_File(10, 0.05f, 60, 1001, " a title"), "");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(q.npts, 1001);
  EXPECT_EQ(Trim(q.scattering_variable), "2theta");
  EXPECT_EQ(Trim(q.title), "My sample");   // the header line came first
  std::string fives;
  for (int i = 0; i < 1001; ++i) fives += "5 ";
  // With no header line the title comes from the range line. The ninth character compared below is
  // the blank padding that follows the eight characters taken from the file.
  Diffraction_Pattern_Type r = Read("f.dat", "10 0.05 60 a title\n" + fives + "\n", "");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(r.title.substr(0, 9), " a title ");   // the text after the range, blank included
  Diffraction_Pattern_Type s = Read("f.dat", Free_File(10, 1, 150, 141), "");
  EXPECT_EQ(Trim(s.scattering_variable), "2theta");
  // Nine intensities agree with the range, (10.4 - 10) / 0.05 + 1 = 9, so this refusal concerns
  // the range line and not the count.
  Diffraction_Pattern_Type t = Read("f.dat", Free_File(10, 0.05f, 10.4f, 9), "");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
  Read("f.dat", Free_File(10, 1, 30, 5), "");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error in Intensity file, Number of intensities values is wrong!! f.dat holds 5, but its header gives 21 points");
  // Eight lines stand before the range line, one more than the seven the reader accepts.
  Read("f.dat", "a\nb\nc\nd\ne\nf\ng\nh\n10 1 30\n", "");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
  // A value that is no number, or no finite one, is refused naming the file, its line and the
  // word (the refusal said "Number of intensities values is wrong!!", naming nothing).
  const struct {
    const char* third;
    const char* said;
  } bad[] = {{"1.2.3", "'1.2.3' is no number"}, {"5 NaN 5", "'NaN' is no finite number"},
             {"5 5 1e39", "'1e39' is too large for a 4-byte real"}, {"-inf", "'-inf' is no finite number"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.third);
    Read("f.dat", std::string("My sample\n10 1 30\n5 5 5 5 5 5 5\n5 5 5 5 5 5 5\n") + b.third + "\n5 5 5 5 5\n", "");
    EXPECT_TRUE(Err_Patterns);
    EXPECT_EQ(Trim(Err_Patterns_Mess), std::string(" Error in Intensity file f.dat, line 5: ") + b.said);
  }
}

TEST(PatternDispatcher, SigmaBlocksAndStandardDeviations) {
  // The range gives (19.9 - 10) / 0.1 + 1 = 100 points, written as ten blocks of one line of
  // intensities followed by one line of their deviations. A reader that did not alternate the
  // lines would take zeros as intensities.
  std::string s = "! a title\n! more\n10 0.1 19.9\n";
  for (int g = 0; g < 10; ++g) {
    std::string y, e;
    for (int i = 0; i < 10; ++i) {
      y += fortio::Format("(F8.1)", 4.0f + g);
      e += fortio::Format("(F8.1)", 0.0f);
    }
    s += y + "\n" + e + "\n";
  }
  Diffraction_Pattern_Type p = Read("n.dat", s, "NLS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 100);
  EXPECT_EQ(Trim(p.title), "! a title");
  // Each deviation in the file is 0. The first point keeps it, while the later ones checked come
  // back as 1.
  EXPECT_EQ(p.sigma[0], 0.0f);
  EXPECT_EQ(p.sigma[1], 1.0f);
  EXPECT_EQ(p.sigma[99], 1.0f);
  EXPECT_FLOAT_EQ(p.x[99], 19.9f);
  EXPECT_EQ(Trim(p.radiation_kind), "xrays_cw");
  // Std_Dev: the variance 4 of a free-format point returns 2.
  Diffraction_Pattern_Type q = Read("f.dat", "t\n10 1 30\n" + std::string("4 ") + std::string(40, ' ') + [] {
    std::string v;
    for (int i = 0; i < 20; ++i) v += "9 ";
    return v;
  }() + "\n", "", true);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_FALSE(q.sigma_is_variance);
  EXPECT_EQ(q.sigma[0], 2.0f);
  EXPECT_EQ(q.sigma[1], 3.0f);
}

TEST(PatternDispatcher, PanalyticalWithAnotherExtensionIsAnError) {
  // Nothing can be read from data.txt: the dispatcher says so instead of reporting a
  // pattern of no points as read.
  Diffraction_Pattern_Type p = Read("data.txt", "1 2 3\n", "PANALYTICAL");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(p.npts, 0);
  // The label is filled in even though the read failed, so a label is no sign that data were read.
  EXPECT_EQ(Trim(p.format_label), " 13  - PANALYTICAL");
}

// ------------------------------------------------------------------ GSAS
std::string Std_Pairs(const std::vector<std::pair<int, float>>& v) {
  // Each pair takes 2 + 6 = 8 columns, so ten pairs make a record of 80. The single test for the
  // line end closes a short last record without adding an empty line when the count is a multiple
  // of ten.
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    s += fortio::Format("(I2,F6.0)", v[i].first, v[i].second);
    if (i % 10 == 9 || i + 1 == v.size()) s += "\n";
  }
  return s;
}

TEST(PatternGSAS, ConstantWavelengthStd) {
  std::vector<std::pair<int, float>> pts(12, {1, 10.0f});
  // The first number of a pair divides the variance: 50 counts with 2 give 50 / 2 = 25. A 0 there
  // is taken as 1, so the first point keeps a variance of 50 instead of a division by zero.
  pts[0] = {0, 50.0f};
  pts[1] = {2, 50.0f};
  const std::string f = "A title\nInstrument parameter x.prm\nBANK 1 12 2 CONST 1000 5 0 0 STD\n" + Std_Pairs(pts);
  Diffraction_Pattern_Type p = Read("g.gsa", f, "GSAS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 12);
  // Constant-wavelength positions are in hundredths of a degree: 1000 becomes 10, the step 5
  // becomes 0.05, and the twelfth point lies at 10 + 11 * 0.05 = 10.55.
  EXPECT_FLOAT_EQ(p.xmin, 10.0f);
  EXPECT_FLOAT_EQ(p.step, 0.05f);
  EXPECT_FLOAT_EQ(p.x[11], 10.55f);
  EXPECT_EQ(p.sigma[0], 50.0f);
  EXPECT_EQ(p.sigma[1], 25.0f);
  EXPECT_EQ(Trim(p.radiation_kind), "constant_wavelength");
  EXPECT_EQ(Trim(p.title), "A title");
}

TEST(PatternGSAS, BanksLayoutsAndFailures) {
  // Time of flight, bank 2 after bank 1.
  std::string tof = "T\nBANK 1 3 1 CONST 100 2 0 0 STD\n" + fortio::Format("(3F8.0)", 1.f, 2.f, 3.f) +
                    "\nBANK 2 3 1 CONST 1000 10 0 0 STD\n" + fortio::Format("(3F8.0)", 7.f, 8.f, 9.f) + "\n";
  // An F8.0 field covers the same eight columns as the I2,F6.0 pair, with the I2 part left blank.
  // For time of flight the start of 1000 is kept as it is, not divided by 100.
  Diffraction_Pattern_Type p = Read("g.gsa", tof, "GSASTOF2");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(Trim(Patterns_Bank_Label), "TOF2");
  EXPECT_EQ(p.y[0], 7.0f);
  EXPECT_FLOAT_EQ(p.xmin, 1000.0f);
  EXPECT_EQ(Trim(p.scattering_variable), "TOF");
  // "GSASTOF" alone: bank 1; eight words are read as STD.
  Diffraction_Pattern_Type q = Read("g.gsa", tof, "GSASTOF");
  // The label is compared without Trim here, so its fixed width of four characters is checked too.
  EXPECT_EQ(Patterns_Bank_Label, "TOF ");
  EXPECT_EQ(q.y[0], 1.0f);
  Read("g.gsa", tof, "GSASTOF5");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file, BANK number:  5 not found!");
  // ESD: deviation 3 gives variance 9.
  Diffraction_Pattern_Type e =
      Read("g.gsa", "T\nBANK 1 2 1 CONST 1000 5 0 0 ESD\n" + fortio::Format("(4F8.0)", 10.f, 3.f, 20.f, 4.f) + "\n", "GSAS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(e.sigma[0], 9.0f);
  EXPECT_EQ(e.sigma[1], 16.0f);
  // ALT-RALF: n records give n - 1 points.
  std::string alt = "T\nBANK 1 5 2 RALF 3200 32 0 0 ALT\n";
  // A record takes 8 + 7 + 5 = 20 columns, so four fill a line of 80 and the fifth starts a new
  // one.
  for (int i = 0; i < 5; ++i) {
    alt += fortio::Format("(F8.0,F7.0,F5.0)", 3200.0f + 320.0f * i, 20.0f, 2.0f);
    if (i % 4 == 3) alt += "\n";
  }
  Diffraction_Pattern_Type r = Read("g.gsa", alt + "\n", "GSAS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(r.npts, 4);
  // The arrays keep room for all five records while npts is 4, so code that walks the points must
  // stop at npts and not at the size of x.
  EXPECT_EQ(r.x.size(), 5u);
  // Abscissae are stored in units of 1/32, so a difference of 320 is a width of 10. Intensity and
  // deviation are scaled by 1000 and divided by that width: 20 gives 2000, and 2 gives 200, which
  // is then squared.
  EXPECT_FLOAT_EQ(r.y[0], 20.0f * 1000.0f / 10.0f);
  EXPECT_FLOAT_EQ(r.sigma[0], 200.0f * 200.0f);
  EXPECT_FLOAT_EQ(r.xmax, r.x[3]);
  EXPECT_FALSE(r.constant_step);
  // Fields written without a decimal point carry the layout's implied decimals (four for the
  // intensity and its deviation), as the refinement program reads the same file.
  const std::string alt_const = "T\nBANK 1 2 1 CONST 100 5 0 0 ALT\n    3200  20000 2000    3360  25000 3000\n";
  Diffraction_Pattern_Type ac = Read("g.gsa", alt_const, "GSAS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  // With CONST both records give a point, unlike RALF, and nothing is divided by a width. The
  // second abscissa is 3360 / 32 = 105, the intensity 20000 reads as 2.0000 and the deviation 2000
  // as 0.2000.
  EXPECT_EQ(ac.npts, 2);
  EXPECT_FLOAT_EQ(ac.x[1], 105.0f);
  EXPECT_FLOAT_EQ(ac.y[0], 2.0f);
  EXPECT_FLOAT_EQ(ac.y[1], 2.5f);
  EXPECT_FLOAT_EQ(ac.sigma[0], 0.2f * 0.2f);
  EXPECT_FLOAT_EQ(ac.sigma[1], 0.3f * 0.3f);

  struct Bad {
    const char* what;
    std::string file;
    const char* mess;
  } bad[] = {
      {"BANK on line 8", "1\n2\n3\n4\n5\n6\n7\nBANK 1 2 1 CONST 1 1 0 0\n",
       " => Error in the input GSAS-file: BANK not found! g.gsa holds no BANK line among its first 7 lines"},
      {"empty", "", " => Error in the input GSAS-file: BANK not found! g.gsa is empty"},
      {"NCHAN 0", "T\nBANK 1 0 1 CONST 1 1 0 0\n", " Error in Intensity file, check your instr parameter!"},
      {"bad NCHAN", "T\nBANK 1 x 1 CONST 1 1 0 0\n", " Error in Intensity file, check your instr parameter!"},
      {"STD RALF", "T\nBANK 1 2 1 RALF 1 1 0 0 STD\n", " => Only BINTYP=CONST is allowed for ESD data"},
      {"ALT LOG", "T\nBANK 1 2 1 LOG 1 1 0 0 ALT\n", " =>  Only BINTYP=RALF or CONST is allowed for ALT data"},
  };
  // Messages are compared whole, so a changed blank fails the test; what names the case that
  // broke.
  for (const Bad& b : bad) {
    Read("g.gsa", b.file, "GSAS");
    EXPECT_TRUE(Err_Patterns) << b.what;
    EXPECT_EQ(Trim(Err_Patterns_Mess), b.mess) << b.what;
  }
}

// The last record of a bank is padded to its 80 columns: NCHAN points are read, as the
// refinement program reads the same file; a count that is no number names its line.
TEST(PatternGSAS, PaddedLastRecordAndUnreadableCounts) {
  // Three records hold 30 pairs, but only the first 23 are points; the seven zero pairs are
  // padding. Reading them as data would move xmax beyond 10 + 22 * 0.05 = 11.1.
  std::vector<std::pair<int, float>> pts;
  for (int i = 1; i <= 30; ++i) pts.emplace_back(i <= 23 ? 1 : 0, i <= 23 ? 100.0f + static_cast<float>(i) : 0.0f);
  Diffraction_Pattern_Type p = Read("g.gsa", "T\nBANK 1 23 3 CONST 1000 5 0 0 STD\n" + Std_Pairs(pts), "GSAS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 23);
  EXPECT_EQ(p.y[22], 123.0f);
  EXPECT_FLOAT_EQ(p.xmax, 10.0f + 22 * 0.05f);
  // An ESD point takes two F8.0 fields, so five pairs fill the 80 columns: three points and two
  // pairs of padding.
  std::string esd = "T\nBANK 1 3 1 CONST 1000 5 0 0 ESD\n";
  for (int i = 1; i <= 5; ++i) esd += fortio::Format("(2F8.0)", i <= 3 ? 10.0f * i : 0.0f, i <= 3 ? 3.0f : 0.0f);
  Diffraction_Pattern_Type e = Read("g.gsa", esd + "\n", "GSAS");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(e.npts, 3);
  EXPECT_EQ(e.sigma[2], 9.0f);

  // Columns are cut before numbers are read, so the message quotes the whole eight-column field of
  // point 2, count and intensity together, without its outer blanks.
  Read("g.gsa", "T\nBANK 1 3 1 CONST 1000 5 0 0 STD\n 1  10. 11.2.3  1  30.\n", "GSAS");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error in Intensity file: line 3 of g.gsa holds '11.2.3' for point 2, which is no number of the GSAS format "
            "(10(I2,F6.0))");
  // The tab takes one column of the field and is spelled out in the message, where it would
  // otherwise look like a blank.
  Read("g.gsa", "T\nBANK 1 3 1 CONST 1000 5 0 0 STD\n 1  10. 1  7\t68 1  30.\n", "GSAS");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error in Intensity file: line 3 of g.gsa holds '1  7<TAB>68' for point 2, which is no number of the GSAS "
            "format (10(I2,F6.0))");
  // In the ESD layout a point is 16 columns wide, so the message quotes the valid intensity 20.
  // along with the deviation that is too large.
  Read("g.gsa", "T\nBANK 1 2 1 CONST 1000 5 0 0 ESD\n     10.      3.     20.   1e999\n", "GSAS");
  EXPECT_EQ(Trim(Err_Patterns_Mess),
            " Error in Intensity file: line 3 of g.gsa holds '20.   1e999' for point 2, which is no number of the GSAS "
            "format (10F8.0)");
}

TEST(PatternGSAS, NothingReadIsNotSuccess) {
  // Another TYPE reads nothing; a data block that ends early leaves points unread; equal
  // neighbouring RALF abscissae would divide by zero. Each is reported.
  Read("g.gsa", "T\nBANK 1 2 1 CONST 1 1 0 0 FXYE\n1 2\n", "GSAS");
  EXPECT_TRUE(Err_Patterns);
  // The header promises 30 points and one record of ten follows. The read fails, but the ten
  // values already stored are left in the pattern.
  Diffraction_Pattern_Type p = Read("g.gsa", "T\nBANK 1 30 3 CONST 1000 5 0 0 STD\n" + Std_Pairs(std::vector<std::pair<int, float>>(10, {1, 5.f})), "GSAS");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(p.y[9], 5.0f);   // what was read stays
  // The first two abscissae are both 3200, which gives the first point a width of 0.
  std::string alt = "T\nBANK 1 3 1 RALF 3200 32 0 0 ALT\n" +
                    fortio::Format("(3(F8.0,F7.0,F5.0))", 3200.f, 1.f, 1.f, 3200.f, 1.f, 1.f, 3232.f, 1.f, 1.f) + "\n";
  Read("g.gsa", alt, "GSAS");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_NE(Trim(Err_Patterns_Mess).find("equal abscissae"), std::string::npos);
  for (float v : p.y) EXPECT_TRUE(std::isfinite(v));
}

// ------------------------------------------------------------------ XY and XYSIGMA
std::string Xys(const std::string& inter, const std::string& data) {
  return "XYDATA\nTITLE My title\nCOND: x\n# a comment\nFILE: f\nTEMP 295.5\n" + inter + "\n" + data;
}

TEST(PatternXYSigma, HeaderVariancesAndEndOfData) {
  std::string data;
  for (int i = 0; i < 12; ++i) data += fortio::Format("(3F10.3)", 10.0f + i, 100.0f + i, i == 3 ? 0.0f : 2.0f) + "\n";
  // A line of three zeros after the twelve points ends the data, so the point at 55 must not be
  // counted.
  data += "0 0 0\n55 1 1\n";
  std::string header;
  Diffraction_Pattern_Type p = Read("a.xys", Xys("INTER 1 1 0 0", data), "XYSIGMA", false, &header);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 12);
  EXPECT_EQ(Trim(p.title), "My title");
  EXPECT_EQ(p.tsample, 295.5f);
  EXPECT_EQ(p.tsetting, 295.5f);
  EXPECT_EQ(p.sigma[0], 4.0f);
  EXPECT_EQ(p.sigma[3], 1.0f);   // a zero deviation among others
  EXPECT_FLOAT_EQ(p.step, 1.0f);
  // The points are evenly spaced, yet constant_step stays false for a file that was not resampled.
  EXPECT_FALSE(p.constant_step);
  EXPECT_NE(header.find("COND: x"), std::string::npos);
  // The header text contains a null character, so it has to be handled by its length; as a C
  // string it would be cut there.
  EXPECT_NE(header.find('\0'), std::string::npos);
  // 0 0 0 as the fifth point stays a point; all deviations 0 give |y|.
  std::string d2 = "1 -5 0\n2 6 0\n3 7 0\n4 8 0\n0 0 0\n6 9 0\n";
  Diffraction_Pattern_Type q = Read("a.xys", Xys("INTER 1 2 0 0", d2), "XYSIGMA");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  // Six points show that the zeros did not end the data this early. With no usable deviation in
  // the file, the variance is the absolute scaled intensity: -5 * 2 = -10 gives 10, and the zero
  // point keeps 0.
  EXPECT_EQ(q.npts, 6);
  EXPECT_EQ(q.y[0], -10.0f);   // fac_y 2
  EXPECT_EQ(q.sigma[0], 10.0f);
  EXPECT_EQ(q.sigma[4], 0.0f);
  // fac_y 2 quadruples the variances given.
  Diffraction_Pattern_Type r = Read("a.xys", Xys("INTER 1 2 0 0", "1 5 1\n2 6 1\n"), "XYSIGMA");
  EXPECT_EQ(r.sigma[0], 4.0f);
}

// A line longer than the units read (a comment of more than 1048576 characters) ended the
// file there, the points after it lost without a word: the reading fails, naming the line,
// in every reader of the library.
TEST(PatternXYSigma, LineLongerThanTheUnitsReadIsNamed) {
  std::string data;
  for (int i = 0; i < 12; ++i) {
    if (i == 6) data += "#" + std::string(1048580, ' ') + "\n";
    data += fortio::Format("(3F10.3)", 10.0f + i, 100.0f + i, 2.0f) + "\n";
  }
  const std::string why = "cannot be read: a line is longer than 1048576 characters";
  Read("a.xys", Xys("INTER 1 1 0 0", data), "XYSIGMA");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file: line 14 of a.xys " + why);
  std::string xy;
  for (int i = 0; i < 12; ++i) xy += (i == 4 ? std::string(1048580, ' ') + "\n" : "") + std::to_string(10 + i) + " 100\n";
  Read("b.xy", xy, "XY");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file: line 5 of b.xy " + why);
  Read("c.uxd", "_2THETA=10\n_STEPSIZE=0.02\n_COUNTS\n1 2 3\n" + std::string(1048580, '4') + "\n5 6\n", "SOCABIM");
  EXPECT_TRUE(Err_Patterns);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error in Intensity file: line 5 of c.uxd " + why);
}

TEST(PatternXYSigma, Resampling) {
  std::string data;
  for (int i = 0; i <= 1000; ++i) data += fortio::Format("(F9.3,F9.2,F6.2)", 10.0f + 0.01f * i, 100.0f + i, 3.0f) + "\n";
  Diffraction_Pattern_Type p = Read("a.xys", Xys("INTER 1 1 1 0.02", data), "XYSIGMA");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 501);
  EXPECT_FLOAT_EQ(p.x[1], 10.02f);
  EXPECT_FLOAT_EQ(p.xmax, 20.0f);
  EXPECT_NEAR(p.y[250], 600.0f, 0.05f);   // a straight line stays straight
  EXPECT_NEAR(p.sigma[250], 9.0f, 1e-3f);
  EXPECT_TRUE(p.constant_step);
  // With 2 in the third place the requested step of 0.02 is not applied, and the measured points
  // and their step of 0.01 remain.
  Diffraction_Pattern_Type q = Read("a.xys", Xys("INTER 1 1 2 0.02", data), "XYSIGMA");
  EXPECT_EQ(q.npts, 1001);
  EXPECT_NEAR(q.step, 0.01f, 1e-5f);
}

TEST(PatternXYSigma, PlainXyAndGr) {
  std::string header;
  Diffraction_Pattern_Type p =
      Read("b.xy", "Some title\n! comment\nLegend_X 2theta\nScattering variable: Q\n1.0 5\n2.0 6\n3.0 7\n", "XYSIGMA", false, &header);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.npts, 3);
  EXPECT_EQ(Trim(p.title), "Some title");
  EXPECT_EQ(Trim(p.legend_x), "2theta");   // the blank after the word is skipped
  EXPECT_EQ(Trim(p.scattering_variable), "Q");
  // Without a third column the intensity itself is the variance.
  EXPECT_EQ(p.sigma[1], 6.0f);
  EXPECT_EQ(header.find("1.0 5"), std::string::npos);
  Diffraction_Pattern_Type g = Read("c.gr", "#S 1 title=nickel\n#L r(A) G(r) dr dG\n1.0 0.5 0.01 0.1\n1.1 0.7 0.01 0.2\n", "XYSIGMA");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(g.npts, 2);
  EXPECT_EQ(Trim(g.title), "nickel");
  EXPECT_EQ(Trim(g.scattering_variable), "Distance");
  // The variance comes from the fourth column, dG, and not the third: 0.2 squared is 0.04.
  EXPECT_FLOAT_EQ(g.sigma[1], 0.04f);
  EXPECT_EQ(Trim(g.radiation_kind), "");
  // A file without points is an error both for a plain file and for one with a complete XYDATA
  // header.
  Read("d.xy", "title only\n! c\n", "XYSIGMA");
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error reading a profile DATA file of XYSigma format");
  Read("d.xys", Xys("INTER 1 1 0 0", "! nothing\n"), "XYSIGMA");
  EXPECT_TRUE(Err_Patterns);
}

}  // namespace
}  // namespace gemlat
