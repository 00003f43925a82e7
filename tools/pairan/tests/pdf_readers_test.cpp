// Observed G(r) files: the step of the points read is their grid spacing, the PDFgui layouts
// and their made-up deviations, XYSIGMA files and column files with headers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tools/pairan/pdf_readers.h"
#include "tools/pairan/tests/pairan_test_support.h"

namespace {

using namespace pairan;
using pairan_test::Pairan_Fixture;

std::string Grid_Lines(float r0, float dr, int n, int columns) {
  std::string t;
  for (int k = 0; k < n; ++k) {
    const float r = r0 + dr * static_cast<float>(k);
    char buf[96];
    if (columns == 4)
      std::snprintf(buf, sizeof buf, "%.4f %.5f 0.0 0.01\n", r, std::sin(r));
    else if (columns == 3)
      std::snprintf(buf, sizeof buf, "%.4f %.5f 0.02\n", r, std::sin(r));
    else
      std::snprintf(buf, sizeof buf, "%.4f %.5f\n", r, std::sin(r));
    t += buf;
  }
  return t;
}

class Readers : public Pairan_Fixture {};

TEST_F(Readers, PdfguiPointsInRangeWithTheGridStep) {
  PDF_Pattern p;
  p.Data_File = pairan_test::Write_Text("a.gr", "# header\n##### start data\n#L r G dr dG\n" + Grid_Lines(0.5f, 0.01f, 301, 4));
  bool ok = false;
  Read_PDFgui_Data(p, 1.0f, 3.0f, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.NPoints, 201);
  EXPECT_FLOAT_EQ(p.RMin, 1.0f);
  EXPECT_NEAR(p.RMax, 3.0f, 1e-5f);
  EXPECT_NEAR(p.DR, 0.01f, 1e-6f);   // the spacing, not (RMax - RMin) / (n + 1)
  EXPECT_FLOAT_EQ(p.Sigma[0], 0.01f);
  // Marker in column 1: two columns, deviations 5 % of G above a base 1 % of the range below.
  p.Data_File = pairan_test::Write_Text("b.gr", "#### start data\n1.0 -1.0\n2.0 3.0\n3.0 1.0\n");
  Read_PDFgui_Data(p, 0.0f, 10.0f, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.NPoints, 3);   // every data line is read
  EXPECT_NEAR(p.Sigma[1], 0.202f, 1e-5f);
  // No point in the range.
  std::string m;
  Read_PDFgui_Data(p, 20.0f, 30.0f, ok, &m);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(m.empty());
}

TEST_F(Readers, XySigmaAndColumnFiles) {
  PDF_Pattern p;
  p.Data_File = pairan_test::Write_Text("c.dat", "! comment\n" + Grid_Lines(1.0f, 0.05f, 40, 3));
  bool ok = false;
  Read_XYSigma_Data(p, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(p.NPoints, 40);
  EXPECT_FLOAT_EQ(p.Sigma[3], 0.02f);
  p.Data_File = pairan_test::Write_Text("d.dat", Grid_Lines(1.0f, 0.05f, 20, 3));
  std::string m;
  Read_XYSigma_Data(p, ok, &m);
  EXPECT_FALSE(ok);
  EXPECT_NE(m.find("fewer than 30"), std::string::npos);

  const std::string file = pairan_test::Write_Text("e.dat", "# a header\nr G sigma\n\n\n" + Grid_Lines(0.0f, 0.02f, 300, 3) +
                                                                 "7.0 0.5\n\n\n");
  std::vector<std::vector<float>> data;
  int rows = 0, cols = 0;
  Read_Column_File(file, data, rows, cols, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(rows, 301);
  EXPECT_EQ(cols, 3);
  EXPECT_FLOAT_EQ(data[300][2], 0.5f);   // a short line repeats its last number
  PDF_Pattern q;
  q.RMin = 1.0f;
  q.RMax = 3.0f;
  Keep_Column_Range(q, data, rows, cols);
  EXPECT_EQ(q.NPoints, 101);
  EXPECT_NEAR(q.DR, 0.02f, 1e-6f);
  // A file of one column (found by the fuzz target): r alone, G and sigma zero.
  Read_Column_File(pairan_test::Write_Text("f.dat", "1.0\n1.5\n2.0\n"), data, rows, cols, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(cols, 1);
  PDF_Pattern one;
  one.RMin = 1.0f;
  one.RMax = 2.0f;
  Keep_Column_Range(one, data, rows, cols);
  EXPECT_EQ(one.NPoints, 3);
  EXPECT_FLOAT_EQ(one.Sigma[1], 0.0f);
  Read_Column_File(pairan_test::Test_Dir() + "/missing.dat", data, rows, cols, ok, &m);
  EXPECT_FALSE(ok);
  EXPECT_EQ(m, "Error opening the file: " + pairan_test::Test_Dir() + "/missing.dat");
}

// 701 points from r = 1 to 8, point 351 damaged. A blank line, a D exponent (the list
// reading of the suite takes 1.0D0 as 1.0E0), a line past column 132 and a lone CR that
// ends a line are read whole (numpy.loadtxt reads the blank-line, long-line and CR-ended
// files whole too): 701 points. "1.2.3" and a lone CR inside a line (numpy refuses both)
// are refused, naming the file and the line. Each of them gave 350 points and no word.
TEST_F(Readers, EveryPointOfTheFileOrTheLineThatHasNone) {
  struct Case {
    const char* damage;
    int line;   // of the refusal, 0: read whole
  };
  const Case cases[] = {{"none", 0},  {"blank line", 0}, {"1.2.3", 1}, {"D0 exponent", 0},
                        {"long", 0},  {"CR inside", 1},   {"CR at the end", 0}, {"one value more", 1}};
  for (const int columns : {4, 3}) {
    const std::vector<std::string> head = columns == 4 ? std::vector<std::string>{"# header", "##### start data", "#L r G dr dG"}
                                                       : std::vector<std::string>{"! comment"};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.damage) + (columns == 4 ? " (PDFgui)" : " (XYSIGMA)"));
      std::vector<std::string> lines;
      std::string all = Grid_Lines(1.0f, 0.01f, 701, columns);
      for (std::size_t a = 0, b; (b = all.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(all.substr(a, b - a));
      std::string& l = lines[350];
      const std::string d = c.damage;
      float g351 = 0.0f;
      ASSERT_EQ(std::sscanf(l.c_str(), "%*f %f", &g351), 1);
      if (d == "blank line") lines.insert(lines.begin() + 350, "");
      if (d == "1.2.3") l = "1.2.3" + l.substr(l.find(' '));
      if (d == "D0 exponent") l.insert(l.find(' ', l.find(' ') + 1), "D0");
      if (d == "long") l = std::string(140, ' ') + l;
      if (d == "CR inside") l[l.find(' ')] = '\r';
      if (d == "CR at the end") l += "\r" + lines[351], lines.erase(lines.begin() + 351);
      // a row of five values among four columns, or of four among three, was taken without a word
      if (d == "one value more") l += " 0.5";
      std::string text;
      for (const std::string& h : head) text += h + "\n";
      for (const std::string& k : lines) text += k + "\n";
      PDF_Pattern p;
      p.Data_File = pairan_test::Write_Text(columns == 4 ? "damaged.gr" : "damaged.dat", text);
      bool ok = false;
      std::string m;
      if (columns == 4) Read_PDFgui_Data(p, 1.0f, 8.0f, ok, &m);
      else Read_XYSigma_Data(p, ok, &m);
      if (c.line > 0) {
        EXPECT_FALSE(ok);
        const std::string line = std::to_string(head.size() + 351);
        const std::string says = d == "one value more"
                                     ? " holds more values than the " + std::to_string(columns) + " columns of the file: '"
                                     : std::string(" cannot be read as a point (r, G");
        EXPECT_EQ(m.rfind("Line " + line + " of the file " + p.Data_File + says, 0), 0u) << m;
        continue;
      }
      ASSERT_TRUE(ok) << m;
      ASSERT_EQ(p.NPoints, 701);
      EXPECT_FLOAT_EQ(p.R[350], 4.5f);
      EXPECT_FLOAT_EQ(p.G_Obs[350], g351);
      EXPECT_NEAR(p.R[700], 8.0f, 1e-4f);
    }
  }
  // A closing text after the last point ends the data; a text with points after it would
  // drop them, and is refused.
  PDF_Pattern p;
  const std::string grid = Grid_Lines(1.0f, 0.05f, 40, 3);
  p.Data_File = pairan_test::Write_Text("closed.dat", grid + "end of data\n\n");
  bool ok = false;
  std::string m;
  Read_XYSigma_Data(p, ok, &m);
  ASSERT_TRUE(ok) << m;
  EXPECT_EQ(p.NPoints, 40);
  p.Data_File = pairan_test::Write_Text("inside.dat", grid.substr(0, grid.size() / 2) + "a text\n" + grid.substr(grid.size() / 2));
  Read_XYSigma_Data(p, ok, &m);
  EXPECT_FALSE(ok);
  EXPECT_EQ(m.rfind("Line 21 of the file " + p.Data_File + " cannot be read as a point (r, G, sigma): 'a text'", 0), 0u) << m;
}

// The plain column reader on the same damage, 701 points of three columns after a header
// ("#" and a line of titles): a blank line, a D exponent, a line pushed past column 100 and
// past 132, a lone CR that ends a line, a text line among the points, a text after the
// numbers and a row of r and G alone are read (the short row repeats its G as the third
// column); "1.2.3", "1.0-", a decimal comma, a fourth value and a lone CR inside a line are
// refused, naming the file and the line (numpy.loadtxt refuses these three as well, and the D exponent, which the suite
// reads). Each gave 701 rows before, the damaged ones with a 0 or the halves of a line as
// points, and a long line lost its last columns.
TEST_F(Readers, ColumnFileReadsEveryPointOrNamesTheLine) {
  struct Case {
    const char* damage;
    int line;   // of the refusal, 0: read whole
  };
  const Case cases[] = {{"none", 0},      {"blank line", 0},    {"1.2.3", 1},    {"1.0-", 1},       {"D0 exponent", 0},
                        {"past 100", 0},  {"past 132", 0},      {"CR inside", 1}, {"CR at the end", 0},
                        {"text line", 0}, {"text after", 0},    {"r and G", 0},   {"four values", 1}, {"1,5", 1}};
  const std::vector<std::string> head = {"# a header", "r G sigma"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    std::vector<std::string> lines;
    const std::string all = Grid_Lines(1.0f, 0.01f, 701, 3);
    for (std::size_t a = 0, b; (b = all.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(all.substr(a, b - a));
    std::string& l = lines[350];
    const std::string d = c.damage;
    float g351 = 0.0f;
    ASSERT_EQ(std::sscanf(l.c_str(), "%*f %f", &g351), 1);
    float s351 = 0.02f;
    if (d == "blank line") lines.insert(lines.begin() + 350, "");
    if (d == "1.2.3") l = "1.2.3" + l.substr(l.find(' '));
    if (d == "1.0-") l = l.substr(0, l.find(' ')) + "- " + l.substr(l.find(' ') + 1);
    if (d == "D0 exponent") l.insert(l.find(' ', l.find(' ') + 1), "D0");
    if (d == "past 100") l = std::string(90, ' ') + l;
    if (d == "past 132") l = std::string(140, ' ') + l;
    if (d == "CR inside") l[l.find(' ')] = '\r';
    if (d == "CR at the end") l += "\r" + lines[351], lines.erase(lines.begin() + 351);
    if (d == "text line") lines.insert(lines.begin() + 350, "next bank");
    if (d == "text after") l += " # the middle";
    if (d == "r and G") l = l.substr(0, l.rfind(' ')), s351 = g351;
    // a fourth value in a file of three columns was passed over; a decimal comma made G 1 and sigma 5
    if (d == "four values") l += " 0.5";
    // read list-directed, a decimal comma in sigma makes a fourth value, refused by the count
    if (d == "1,5") l = l.substr(0, l.rfind(' ')) + " 0,02";
    std::string text;
    for (const std::string& h : head) text += h + "\n";
    for (const std::string& k : lines) text += k + "\n";
    const std::string file = pairan_test::Write_Text("damaged.dat", text);
    std::vector<std::vector<float>> data;
    int rows = 0, cols = 0;
    bool ok = false;
    std::string m;
    Read_Column_File(file, data, rows, cols, ok, &m);
    if (c.line > 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(rows, 0);
      const std::string line = std::to_string(head.size() + 351);
      const std::string says = d == "four values" || d == "1,5" ? " holds more values than the 3 columns of the file: '"
                                                                : " cannot be read as a point (r, G, sigma): '";
      if (d == "1,5") EXPECT_NE(m.find("': is a decimal comma meant?"), std::string::npos) << m;
      EXPECT_EQ(m.rfind("Line " + line + " of the file " + file + says, 0), 0u) << m;
      continue;
    }
    ASSERT_TRUE(ok) << m;
    ASSERT_EQ(rows, 701);
    ASSERT_EQ(cols, 3);
    EXPECT_FLOAT_EQ(data[350][0], 4.5f);
    EXPECT_FLOAT_EQ(data[350][1], g351);
    EXPECT_FLOAT_EQ(data[350][2], s351);
    EXPECT_NEAR(data[700][0], 8.0f, 1e-4f);
    EXPECT_FLOAT_EQ(data[700][2], 0.02f);
  }
  // A closing text after the last point ends the data; a row of r alone in a file of two
  // columns is no point.
  const std::string grid = Grid_Lines(1.0f, 0.05f, 40, 2);
  std::vector<std::vector<float>> data;
  int rows = 0, cols = 0;
  bool ok = false;
  std::string m;
  Read_Column_File(pairan_test::Write_Text("closed.dat", grid + "%% end\n"), data, rows, cols, ok, &m);
  ASSERT_TRUE(ok) << m;
  EXPECT_EQ(rows, 40);
  const std::string alone = pairan_test::Write_Text("alone.dat", grid.substr(0, grid.size() / 2) + "3.0\n" + grid.substr(grid.size() / 2));
  Read_Column_File(alone, data, rows, cols, ok, &m);
  EXPECT_FALSE(ok);
  EXPECT_EQ(m, "Line 21 of the file " + alone + " cannot be read as a point (r, G): '3.0' (it ends before value 2)");
}

// A value that is no finite number, on any line: a last line "nan nan nan nan" was taken for
// a closing text and its point dropped (700 of 701 points, no word), and the column reader
// passed over a line of them as a comment wherever it stood. Each reader refuses the file,
// naming the line.
TEST_F(Readers, ValuesThatAreNoFiniteNumberAreRefusedOnEveryLine) {
  enum Reader { PDFgui, XYSigma, Columns };
  const struct {
    Reader reader;
    int line;          // of the 701 point lines, from 1
    const char* text;  // what stands there
  } cases[] = {
      {PDFgui, 701, "nan nan nan nan"}, {PDFgui, 351, "4.5 NaN 0.0 0.01"}, {PDFgui, 1, "1.0 0.5 0.0 inf"},
      {XYSigma, 701, "nan nan nan"},    {XYSigma, 351, "4.5 -Infinity 0.02"},
      {Columns, 701, "nan nan nan"},    {Columns, 351, "NaN 0.5 0.02"},      {Columns, 1, "1.0 0.5 inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int columns = c.reader == PDFgui ? 4 : 3;
    const std::vector<std::string> head = c.reader == PDFgui ? std::vector<std::string>{"# header", "##### start data"}
                                                             : std::vector<std::string>{"! comment"};
    std::vector<std::string> lines;
    const std::string all = Grid_Lines(1.0f, 0.01f, 701, columns);
    for (std::size_t a = 0, b; (b = all.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(all.substr(a, b - a));
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    std::string text;
    for (const std::string& h : head) text += h + "\n";
    for (const std::string& k : lines) text += k + "\n";
    const std::string file = pairan_test::Write_Text("not_finite.dat", text);
    bool ok = true;
    std::string m;
    PDF_Pattern p;
    p.Data_File = file;
    std::vector<std::vector<float>> data;
    int rows = 0, cols = 0;
    if (c.reader == PDFgui) Read_PDFgui_Data(p, 1.0f, 8.0f, ok, &m);
    if (c.reader == XYSigma) Read_XYSigma_Data(p, ok, &m);
    if (c.reader == Columns) Read_Column_File(file, data, rows, cols, ok, &m);
    EXPECT_FALSE(ok);
    EXPECT_EQ(m, "Line " + std::to_string(static_cast<int>(head.size()) + c.line) + " of the file " + file +
                     " holds a value that is no finite number: '" + c.text + "'");
  }
}

TEST_F(Readers, AllocationOfNoPoints) {
  PDF_Pattern p;
  Allocate_PDF_Pattern(p, 4);
  ASSERT_EQ(p.R.size(), 4u);
  Allocate_PDF_Pattern(p, 0);
  EXPECT_NE(screen_.find("    Attempt to allocate PDF_Pattern with 0-dimension "), std::string::npos);
  EXPECT_EQ(p.R.size(), 4u);
}

}  // namespace
