// The keyed R52 reader and its sectioned listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/instrument/keyed_numors.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/numor_reports.h"
#include "lib/instrument/tests/numor_writer.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;
using numor_test::Numor_Writer;

// Builds R52 numors with Numor_Writer, reads them with Read_Keyed_Numor_R52 and checks the groups
// of names and values as well as the listing that Write_Numor_Information makes of them. R52
// composes the file block by block in the order the reader expects, and the tests vary its text
// block and the number of real blocks. Errors come back through the global Numor_Error and its
// message. T and Msg drop trailing blanks only, so a leading blank in an expected text is meant.
std::string Msg() { return std::string(ftext::Trim(Numor_Error_Message)); }
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

std::string Temp(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / "rvs_keyed_numor_tests";
  fs::create_directories(d);
  return (d / name).string();
}

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gives a name its slot of 16 columns, padding with blanks or cutting; five slots fill a text line
// of 80 columns.
std::string Field16(const std::string& s) {
  std::string f = s;
  f.resize(16, ' ');
  return f;
}

// An R52 numor: A2 given, F1 with 12 named values on three text lines, F2..F4 without names,
// F5, F6, then the counts.
Numor_Writer R52(const std::string& a2, int f_blocks = 6) {
  Numor_Writer w;
  w.R(12345);
  // Cut by fixed columns of 4, 10 and 20 characters, not at blanks: the instrument is "R52 ", the
  // first header "V sample 2" and the second "7-Dec-26 10:00:00" with three blanks. The day is
  // split on purpose to show where the cut falls.
  w.A("R52 V sample 27-Dec-26 10:00:00   ");
  w.A(a2);
  w.S();
  std::string names1, names2;
  // The two leading blanks test that the reader moves names to the left of their slot; the names
  // of the second line have none.
  for (int k = 1; k <= 5; ++k) names1 += Field16("  value" + std::to_string(k));
  for (int k = 6; k <= 10; ++k) names2 += Field16("value" + std::to_string(k));
  std::vector<double> f1;
  // Twelve values against ten names, so the last two (5.5 and 6.0) are left without a name.
  for (int k = 1; k <= 12; ++k) f1.push_back(0.5 * k);
  w.F(f1, {"names of F1", names1, names2});
  // The number of blocks decides whether the file is accepted: six make a valid numor, while five
  // stop before the empty F6 and are refused.
  for (int m = 2; m <= f_blocks; ++m) {
    if (m == 5) w.F({1.0e6, 600}, {"", Field16("Monitor") + Field16("Time")});
    else if (m == 6) w.F({}, {});
    else w.F({static_cast<double>(m)});
  }
  w.J({3, 4, 5, 6});
  return w;
}

TEST(KeyedNumor, ShortTextBlockNamedValuesAndCounts) {
  const std::string p = Temp("r52_short");
  const std::string title = "Vanadium can, empty, at room temperature, for the normalisa";   // 60
  R52(title).Save(p);
  Keyed_Numor_Type r;
  Read_Keyed_Numor_R52(p, r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.numor, 12345);
  EXPECT_EQ(r.instrument, "R52 ");
  EXPECT_EQ(r.header_1, "V sample 2");
  EXPECT_EQ(T(r.header_2), "7-Dec-26 10:00:00");
  EXPECT_EQ(r.header_2.size(), 20u);
  EXPECT_EQ(T(r.title), title);
  // A text block of no more than 80 characters is taken whole as the title. The group still gets
  // its four standard entries, the title as the first value and blanks for those the file does not
  // give.
  ASSERT_EQ(r.group_1.count, 4);
  EXPECT_EQ(T(r.group_1.names[1]), "Local Contact");
  EXPECT_EQ(T(r.group_1.values[0]), title);
  EXPECT_EQ(T(r.group_1.values[3]), "");
  const auto& f1 = Real_Group(r, 2);
  ASSERT_EQ(f1.count, 12);
  EXPECT_EQ(T(f1.names[0]), "value1");   // left-adjusted
  EXPECT_EQ(T(f1.names[9]), "value10");
  EXPECT_EQ(T(f1.names[10]), "");
  EXPECT_EQ(T(f1.names[11]), "");
  EXPECT_FLOAT_EQ(f1.values[11], 6.0f);
  const auto& f2 = Real_Group(r, 3);
  ASSERT_EQ(f2.count, 1);
  EXPECT_EQ(T(f2.names[0]), "");
  // The group number is not simply the block number plus one: F1 to F4 go to groups 2 to 5, group
  // 6 holds integers and stays empty here, and so F5 is group 7 and F6 is group 8.
  EXPECT_EQ(Real_Group(r, 7).count, 2);
  EXPECT_EQ(T(Real_Group(r, 7).names[1]), "Time");
  EXPECT_EQ(Real_Group(r, 8).count, 0);
  EXPECT_EQ(r.group_6.count, 0);
  ASSERT_EQ(r.group_9.count, 4);
  // The four counts share a single name entry, so names must not be indexed by the position of a
  // count.
  EXPECT_EQ(r.group_9.names.size(), 1u);
  EXPECT_EQ(r.group_9.values[3], 6);

  // The sectioned listing; the empty sample status section is its header and a blank line.
  const std::string out = Temp("r52_short.txt");
  units::Open(41, out, {"replace", "write"});
  Write_Numor_Information(r, 41);
  units::Close(41);
  // Values without a name are left out: value 11 and 12 are missing from the optics section, and
  // the sections of F2 to F4 are empty although each block holds a number. The numor is filled
  // with zeros to six digits.
  const std::string want =
      "#### Numor Information ####\n"
      "Numor: 012345\n"
      "Instrument: R52                                  Date: 7-Dec-26 10:00:00\n"
      "Experimental Name: V sample 2\n"
      " \n"
      "#---- Sample Information ----#\n"
      "Name: " + title + "\n"
      "Local Contact: \n"
      "Experimentalist: \n"
      "Proposal Number: \n"
      " \n"
      "#---- Diffractometer Optics and Reactor Parameters ----#\n"
      "value1:  0.50000000    \n"
      "value2:   1.0000000    \n"
      "value3:   1.5000000    \n"
      "value4:   2.0000000    \n"
      "value5:   2.5000000    \n"
      "value6:   3.0000000    \n"
      "value7:   3.5000000    \n"
      "value8:   4.0000000    \n"
      "value9:   4.5000000    \n"
      "value10:   5.0000000    \n"
      " \n"
      "#---- Monochromator Motor Parameters ----#\n"
      " \n"
      "#---- Diffractometer Motor Parameters ----#\n"
      " \n"
      "#---- Detector and DAS Parameters ----#\n"
      " \n"
      "#---- Data Acquisition Parameters ----#\n"
      "Monitor:   1000000.0    \n"
      "Time:   600.00000    \n"
      " \n"
      "#---- Sample Status ----#\n"
      " \n"
      "#---- Counts Information ----#\n"
      " N. of Counts:        4\n"
      " \n";
  EXPECT_EQ(Slurp(out), want);
}

TEST(KeyedNumor, LongTextBlockSplitsAtTabsAndColons) {
  const std::string a2 = "Name: Vanadium rod\tLocal Contact: A. Smith\tExperimentalist: B. Jones\tno colon here\t"
                         "Proposal Number: 5-31-2600\t";
  // Guards the test's own input: at 80 characters or fewer the text would be read as a plain title
  // and nothing would be split.
  ASSERT_GT(a2.size(), 80u);
  const std::string p = Temp("r52_long");
  R52(a2).Save(p);
  Keyed_Numor_Type r;
  Read_Keyed_Numor_R52(p, r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(T(r.title), "");
  // The tab that ends the text adds no sixth entry.
  ASSERT_EQ(r.group_1.count, 5);
  EXPECT_EQ(T(r.group_1.names[0]), "Name");
  // The split is made right at the colon, so the blank after it remains at the front of the value.
  EXPECT_EQ(T(r.group_1.values[0]), " Vanadium rod");
  // A piece without a colon is kept as a value with a blank name instead of being dropped.
  EXPECT_EQ(T(r.group_1.names[3]), "");
  EXPECT_EQ(T(r.group_1.values[3]), "no colon here");
  // The piece that runs over the block's 80-column line is whole again.
  EXPECT_EQ(T(r.group_1.values[4]), " 5-31-2600");
  EXPECT_EQ(T(r.group_1.names[4]), "Proposal Number");

  // 81 characters with one tab: the first entry is the text before it.
  const std::string one = "Name: a very long sample name that needs the whole line" + std::string(10, ' ') + "\tx: " +
                          std::string(12, 'y');
  R52(one).Save(p);
  Read_Keyed_Numor_R52(p, r);
  ASSERT_EQ(r.group_1.count, 2);
  EXPECT_EQ(T(r.group_1.values[0]), " a very long sample name that needs the whole line");
}

TEST(KeyedNumor, RefusedFiles) {
  const std::string p = Temp("r52_five_f");
  R52("short", 5).Save(p);
  Keyed_Numor_Type r;
  // A leftover value, to show that a refused read clears the record instead of leaving the
  // previous numor in it.
  r.numor = 9;
  Read_Keyed_Numor_R52(p, r);
  EXPECT_EQ(Msg(), "This numor: " + p + " does not correspond with R52 Format");
  EXPECT_EQ(r.numor, 0);
  EXPECT_EQ(Real_Group(r, 2).count, 0);
  // Called with the earlier error still set: the new message has to replace the old one.
  Read_Keyed_Numor_R52(Temp("absent"), r);
  EXPECT_EQ(Msg(), " Problems trying to read the numor for R52 Instrument in file " + Temp("absent"));
}

TEST(KeyedNumor, R7BListingSections) {
  Keyed_Numor_Type r;
  ftext::Assign(r.instrument, "R7B");
  r.numor = 1234;
  // Two flags but one name: the unnamed second flag does not appear in the listing.
  r.group_6 = {2, {ftext::Fixed("flag a", 40), std::string(40, ' ')}, {1, 2}};
  // The listing rescales by entry: 1500 is printed as it is, the time as 120000 / 60000 = 2.000
  // and the monitor as 4000 / 1000 = 4.000.
  r.group_9 = {3, {ftext::Fixed("Counts", 40), ftext::Fixed("Time (min)", 40), ftext::Fixed("Monitor (k)", 40)},
               {1500, 120000, 4000}};
  const std::string out = Temp("r7b.txt");
  units::Open(42, out, {"replace", "write"});
  Write_Numor_Information(r, 42);
  units::Close(42);
  const std::string text = Slurp(out);
  EXPECT_NE(text.find("Numor: 001234\n"), std::string::npos);
  EXPECT_NE(text.find("#---- Data Acquisition Flags ----#\nflag a:      1\n \n"), std::string::npos) << text;
  EXPECT_NE(text.find("#---- Counts Information ----#\nCounts:       1500.    \nTime (min):       2.000    \n"
                      "Monitor (k):       4.000    \n \n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace gemlat
