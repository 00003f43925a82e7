#include <limits>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "tools/selvane/selection_run.h"
#include "lib/tables/spgr_settings_table.h"

namespace fs = std::filesystem;
using namespace selvane;

namespace {

// Each test works in a folder of its own, so the listings of parallel runs never meet.
class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("selvane_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static std::string Read(const std::string& name) {
    std::ifstream f(name);
    std::stringstream b;
    b << f.rdbuf();
    return b.str();
  }
  fs::path dir_, old_;
};

std::string Fixture(const std::string& name) {
  std::ifstream f(std::string(SELVANE_DATA_DIR) + "/" + name);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

}  // namespace

TEST(ReflectionReader, FixedColumnsImpliedDecimalsFreeFormatAndCifLoop) {
  Selection_Settings s;
  Reflection_Data d;
  std::string err;
  // Fixed columns: no point means two implied decimals; a line that cannot be read ends the list.
  ASSERT_TRUE(Read_Reflection_List("   1   0   0   12345   123.4\n   0   2   0   123.4     1.0\nend\n   1 1 1\n",
                                   s, d, err));
  ASSERT_EQ(d.n_ref, 2);
  EXPECT_FLOAT_EQ(d.intensity[0], 123.45f);
  EXPECT_FLOAT_EQ(d.sigma[0], 123.4f);
  EXPECT_FLOAT_EQ(d.intensity[1], 123.4f);
  EXPECT_FLOAT_EQ(d.i_max, 123.45f);

  s.hkl_format = 1;
  ASSERT_TRUE(Read_Reflection_List("1,0,0 10.5 1\n 2 0 0 7 0.5\n", s, d, err));
  ASSERT_EQ(d.n_ref, 2);
  EXPECT_EQ(d.h[1], 2);

  // CIF loop: the rows after the header; a row of zero indices ends the list uncounted.
  s.hkl_format = 2;
  std::string cif = "data_x\nloop_\n_refln_index_h\n_refln_F_squared_sigma\n"
                    "   1    0    0   100.00     1.00\n   0    1    1    50.00     2.00\n"
                    "   0    0    0     0.00     0.00\n   2    0    0     9.00     1.00\n";
  ASSERT_TRUE(Read_Reflection_List(cif, s, d, err));
  EXPECT_EQ(d.n_ref, 2);
  // Nonius layout: two lines a reflection, five implied decimals.
  std::string nonius = "loop_\n_refln_F_squared_sigma\n_refln_nonius_diffracted_cos_cstar\n"
                       "   1    0    0 10000000   100000\nskipped line\n   0    2    0  2000000   100000\nx\n";
  ASSERT_TRUE(Read_Reflection_List(nonius, s, d, err));
  ASSERT_EQ(d.n_ref, 2);
  EXPECT_FLOAT_EQ(d.intensity[0], 100.0f);
  EXPECT_EQ(d.k[1], 2);
  // A file that gives no reflection is refused by its name: a header that ends the file, an
  // empty file, a file of text (they gave an empty list, and the run a notice of too few
  // good reflections that named no file).
  s.hkl_file = "r.hkl";
  const struct {
    int format;
    const char* text;
    const char* message;
  } none[] = {
      {2, "loop_\n_refln_F_squared_sigma\n", "The file r.hkl holds no reflection"},
      {2, "", "The file r.hkl is empty: it holds no reflection"},
      {2, "Lorem ipsum dolor\nsit amet\n", "The file r.hkl holds no reflection"},
      {0, "", "The file r.hkl is empty: it holds no reflection"},
      {1, "\n   \n", "The file r.hkl is empty: it holds no reflection"},
      {2, "loop_\n_refln_F_squared_sigma\n   0    0    0     0.00     0.00\n", "The file r.hkl holds no reflection"},
  };
  for (const auto& c : none) {
    SCOPED_TRACE(c.text);
    s.hkl_format = c.format;
    EXPECT_FALSE(Read_Reflection_List(c.text, s, d, err));
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(d.n_ref, 0);
  }
}

// A line of data whose value is no number by the readers' rule stops the reading naming the
// file, the line, the columns of a fixed-column field and the token, where strtod took 0x10
// as 16, a comma parted 1,5 in the layouts that have no comma, or the list ended there with
// the reflections after the line lost. Text after the list still ends it.
TEST(ReflectionReader, ValuesThatAreNoNumberStopTheReadingNamingWhere) {
  struct Case { int format; bool powder; std::string text, message; } cases[] = {
      {0, false, "   1   0   0   10.50    1.00\n   2   0   0   0x100    1.00\n",
       "The reflection file r.hkl, line 2: columns 13-20, '   0x100', is no number"},
      {0, false, "   1   0   0   10.50    1.00\n   2   0   0  1.2.30    1.00\n",
       "The reflection file r.hkl, line 2: columns 13-20, '  1.2.30', is no number"},
      {0, false, "   1   0   0   10.50    1.00\n   2   0   0   1e39     1.00\n",
       "The reflection file r.hkl, line 2: columns 13-20, '   1e39 ', is too large for a 4-byte real"},
      {0, false, "   1   0   0   10.50    1.00\n   2   0   0\t  7.00    1.00\n",
       "The reflection file r.hkl, line 2: columns 13-20, '<TAB>  7.00 ' (a tab), is no number"},
      {1, false, "1 0 0 10.5 1\n2 0 0 0x10 1\n", "The reflection file r.hkl, line 2: '0x10' is no number"},
      {1, false, "1 0 0 10.5 1\n2 0 0 nan 1\n", "The reflection file r.hkl, line 2: 'nan' is no finite number"},
      {2, false, "loop_\n_refln_F_squared_sigma\n   1    0    0   100.00     1.00\n   0    1    1   1E        2.00\n",
       "The reflection file r.hkl, line 4: columns 15-23, '   1E    ', is no number"},
      {0, true, "t\n5\n1 0 0 2 10 1 10 0.1\n1 1 0 2 20 1 1,5 0.1\n1 1 1 2 30 1 14 0.1\n1 1 1 2 30 1 14 0.1\n1 1 1 2 30 1 14 0.1\n",
       "The reflection file r.hkl, line 4: '1,5' is no number"},
      {0, true, "t\n0x10\n", "Error reading the number of reflections in file r.hkl, line 2: '0x10' is no number"},
  };
  for (const Case& c : cases) {
    Selection_Settings s;
    s.hkl_file = "r.hkl";
    s.hkl_format = c.format;
    s.powder = c.powder;
    s.max_angle = 90;
    Reflection_Data d;
    std::string err;
    EXPECT_FALSE(Read_Reflection_List(c.text, s, d, err)) << c.text;
    EXPECT_EQ(err, c.message) << c.text;
  }
  // A line of more values than a reflection takes is read for its five, and said: a decimal
  // comma (1,5) makes two values of one.
  {
    Selection_Settings f;
    f.hkl_file = "r.hkl";
    f.hkl_format = 1;
    Reflection_Data d;
    std::string err;
    ASSERT_TRUE(Read_Reflection_List("1 0 0 10.5 1\n2 0 0 7 1,5\n0 2 0 3 1 2 3\n", f, d, err)) << err;
    ASSERT_EQ(d.n_ref, 3);
    EXPECT_FLOAT_EQ(d.sigma[1], 1.0f);
    EXPECT_EQ(d.notes, (std::vector<std::string>{
                           " => line 2 of r.hkl holds 6 values where 5 are read: is a decimal comma meant?",
                           " => line 3 of r.hkl holds 7 values where 5 are read: the rest is not used"}));
  }
  // A tab parts free-format values as a blank does; a text after the list ends it.
  Selection_Settings s;
  s.hkl_format = 1;
  Reflection_Data d;
  std::string err;
  ASSERT_TRUE(Read_Reflection_List("1 0 0\t10.5 1\n2,0,0 7 0.5\nend of the list\n", s, d, err)) << err;
  ASSERT_EQ(d.n_ref, 2);
  EXPECT_FLOAT_EQ(d.intensity[0], 10.5f);
}

TEST(ReflectionReader, PowderCountsAndAngleLimit) {
  Selection_Settings s;
  s.powder = true;
  Reflection_Data d;
  std::string err;
  EXPECT_FALSE(Read_Reflection_List("t\nfour\n", s, d, err));
  EXPECT_EQ(err, "Error reading the number of reflections in file , line 2: 'four' is no number");
  EXPECT_FALSE(Read_Reflection_List("t\n4\n", s, d, err));
  EXPECT_EQ(err, "The number of reflections read  4 is too low!");
  std::string five = "My powder\n5\n1 0 0 2 10 1 10 0.1\n1 1 0 2 20 1 12 0.1\n1 1 1 2 30 1 14 0.1\n"
                     "2 0 0 2 40 1 16 0.1\n2 1 0 2 500 1 45 0.1\n";
  ASSERT_TRUE(Read_Reflection_List(five, s, d, err));
  EXPECT_EQ(s.title, "My powder");
  EXPECT_EQ(d.n_ref, 4);                  // the peak beyond 40 + 1.5 FWHM ends the list...
  EXPECT_FLOAT_EQ(d.i_max, 500.0f);       // ...and still enters the largest intensity
}

TEST_F(SelectionTest, OurPnmaListRanksPnmaFirst) {
  Write("pnma.hkl", Fixture("pnma.hkl"));
  Selection_Settings s;
  s.code = "pnma";
  s.hkl_file = "pnma";  // ".hkl" appended
  s.crys_sys = 'O';
  s.threshold = 0.5f;
  Run_Result r = Select_Space_Groups(s);
  ASSERT_EQ(r.kind, Run_Result::Done) << r.message;
  ASSERT_FALSE(r.accepted_records.empty());
  const auto& top = gemlat::Spgr_Settings_Table[r.accepted_records[0] - 1];
  EXPECT_EQ(top.Number, 62);
  EXPECT_EQ(top.HM_Symbol.substr(0, 7), "P N M A");
  std::string listing = Read("pnma.spg");
  // Counts of consistent absences from cctbx (is_sys_absent over the same list and threshold):
  // Pnma and Pn21a 32 (the same conditions), Pnmm:1 18, Pmma 14, P212121 9, P21212 5, P2221 4;
  // -P 2ab 2a makes four observed reflections absent and is not listed.
  for (const char* line : {"        62                   P n m a               -P 2ac 2n            32",
                           "        33                   P n 21 a              P -2ac -2n           32",
                           "        59                   P n m m:1             P 2bc 2 -1bc         18",
                           "        51                   P m m a               -P 2a 2a             14",
                           "        19                   P 21 21 21            P 2ac 2ab             9",
                           "        18                   P 21 21 2             P 2 2ab               5",
                           "        17                   P 2 2 21              P 2c 2                4"})
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  EXPECT_EQ(listing.find("-P 2ab 2a"), std::string::npos);
  // The order of the table: the index sort's permutation of the counts, read from its end.
  // Equal counts stand as that quicksort leaves them (a separate implementation of the sort
  // gives the same), not in table order: the three settings of 14 read 26, 28, 51.
  std::vector<int> numbers;
  std::istringstream rows(listing.substr(listing.find("Absences")));
  for (std::string line; std::getline(rows, line);)
    if (line.size() > 70 && std::isdigit(static_cast<unsigned char>(line[9]))) numbers.push_back(std::stoi(line.substr(0, 10)));
  EXPECT_EQ(numbers, (std::vector<int>{62, 33, 59, 31, 26, 28, 51, 19, 18, 17, 25, 16, 47}));
  EXPECT_NE(listing.find("a total of  13 groups are possible"), std::string::npos);
  EXPECT_NE(listing.find("Number of Space Group tested: 247"), std::string::npos);
  EXPECT_FALSE(fs::exists("pnma.spg.tmp"));
}

TEST_F(SelectionTest, TooFewGoodReflectionsKeepsTheDialogAndWritesNothing) {
  // Four strong reflections are too few; five are enough.
  std::string four = "   1   0   0  100.00    1.00\n   0   1   0  100.00    1.00\n   0   0   1  100.00    1.00\n"
                     "   1   1   0  100.00    1.00\n   1   1   1    2.00    1.00\n";
  Write("x.hkl", four);
  Write("x.spg", "the listing of an earlier run\n");
  Selection_Settings s;
  s.code = "x";
  s.hkl_file = "x.hkl";
  Run_Result r = Select_Space_Groups(s);
  EXPECT_EQ(r.kind, Run_Result::Notice);
  EXPECT_EQ(r.message, "Too few GOOD reflections! \r\nHumm..., re-measure your crystal!");
  EXPECT_EQ(Read("x.spg"), "the listing of an earlier run\n");  // untouched
  EXPECT_FLOAT_EQ(s.threshold, 3.0f);                             // still in percent
  Write("x.hkl", four + "   2   0   0  100.00    1.00\n");
  r = Select_Space_Groups(s);
  EXPECT_EQ(r.kind, Run_Result::Done) << r.message;
  EXPECT_NE(Read("x.spg").find("Monoclinic"), std::string::npos);
}

TEST_F(SelectionTest, RunsRefusedBeforeTheyStart) {
  Selection_Settings s;
  s.code = "y";
  s.hkl_file = "missing";
  Run_Result r = Select_Space_Groups(s);
  EXPECT_EQ(r.kind, Run_Result::Error);
  EXPECT_EQ(r.message, "Sorry, not found the reflection file missing.hkl");
  Write("p.dat", "t\n5\n");
  s.hkl_file = "p.dat";
  s.powder = true;
  for (float lambda : {0.0f, -1.5f}) {
    s.lambda = lambda;
    r = Select_Space_Groups(s);
    EXPECT_EQ(r.kind, Run_Result::Error);
    EXPECT_EQ(r.message, "The wavelength must be positive for powder data");
  }
  // A cell that gives no volume, or one too large for the angle, is refused at the start.
  s.crys_sys = 'O';
  s.lambda = 1.5406f;
  struct Cell_Case {
    float a, beta, max_angle;
    const char* message;
  };
  const char* no_volume = "The cell must give a volume for powder data (lengths and angles above 0)";
  const char* too_many = "The cell and the maximum angle give more than 5000000 reflections: lower the maximum angle";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Cell_Case cells[] = {{0.0f, 90.0f, 40.0f, no_volume},   {-7.1f, 90.0f, 40.0f, no_volume},
                             {nan, 90.0f, 40.0f, no_volume},    {7.1f, 0.0f, 40.0f, no_volume},
                             {7.1f, 180.0f, 40.0f, no_volume},  {1e30f, 90.0f, 40.0f, too_many},
                             {1e5f, 90.0f, 40.0f, too_many},    {1e4f, 90.0f, 200.0f, too_many},
                             {7.1f, 90.0f, 200.0f, nullptr}};
  for (const Cell_Case& c : cells) {
    s.cell[0] = c.a; s.cell[1] = 5.3f; s.cell[2] = 8.9f;
    s.angles[0] = 90.0f; s.angles[1] = c.beta; s.angles[2] = 90.0f;
    s.max_angle = c.max_angle;
    r = Select_Space_Groups(s);
    if (!c.message) {   // the usual cell reaches the list (which gives no reflection)
      EXPECT_EQ(r.message, "The file p.dat holds no reflection") << r.message;
      continue;
    }
    EXPECT_EQ(r.kind, Run_Result::Error) << c.a << " " << c.beta;
    EXPECT_EQ(r.message, c.message) << c.a << " " << c.beta;
  }
  s.lambda = 1.5f;
  s.crys_sys = ' ';
  r = Select_Space_Groups(s);
  EXPECT_EQ(r.message, "Please, choose a crystal system for the run");
  EXPECT_FALSE(fs::exists("y.spg"));
}

// A keyword value in free format: blanks or commas part the values ("THRE 0.5," was refused as
// no number); a line of more values than its keyword reads is read for its first, and said.
TEST_F(SelectionTest, KeywordValuesInFreeFormat) {
  Write("k.gmx", "TITL t\nTHRE 0.5,\nNSIG 2,5\nLAMB 1.54\n");
  Selection_Settings s;
  s.input_file = "k.gmx";
  std::string message;
  bool notice = false;
  std::vector<std::string> notes;
  ASSERT_TRUE(Read_Selection_Input(s, message, notice, &notes)) << message;
  EXPECT_FLOAT_EQ(s.threshold, 0.5f);
  EXPECT_FLOAT_EQ(s.nsigma, 2.0f);
  EXPECT_FLOAT_EQ(s.lambda, 1.54f);
  EXPECT_EQ(notes, (std::vector<std::string>{" => line 3 of k.gmx holds 2 values where 1 is read: is a decimal comma meant?"}));
}

TEST(ReflectionHeader, PatternLambdaCellAndSpaceGroupMarks) {
  File_Header h = Inspect_Reflection_Header("Pattern of x  Lambda: 1.54056 CELL: 5.43 5.43 5.43 90 90 90",
                                            " SPGr: P n m a <- group");
  EXPECT_TRUE(h.powder);
  ASSERT_TRUE(h.has_lambda);
  EXPECT_FLOAT_EQ(h.lambda, 1.54056f);
  EXPECT_EQ(h.cell_text, "5.43 5.43 5.43 90 90 90");
  EXPECT_EQ(h.crys_entry, 2);
  // Without "<-" the symbol is not taken; a plain single-crystal list announces nothing.
  h = Inspect_Reflection_Header("   1   0   0  100.00    1.00", " SPGr: F m -3 m");
  EXPECT_FALSE(h.powder);
  EXPECT_FALSE(h.has_lambda);
  EXPECT_FALSE(h.has_cell);
  EXPECT_EQ(h.crys_entry, 0);
  EXPECT_EQ(Inspect_Reflection_Header("", "SPGr: F m -3 m <-").crys_entry, 6);
}

TEST_F(SelectionTest, PowderRunRanksByMerit) {
  // Well separated peaks of an orthorhombic cell; 0 0 1 and 1 0 0 are missing (weak).
  Write("p.dat", "Our powder\n8\n"
                 "1 0 0 2    1.0 1  8.0 0.1\n0 1 1 4  900.0 1 11.0 0.1\n1 1 0 4  500.0 1 14.0 0.1\n"
                 "0 0 2 2  300.0 1 17.0 0.1\n1 1 1 8  700.0 1 20.0 0.1\n0 2 0 2  400.0 1 23.0 0.1\n"
                 "2 0 0 2  600.0 1 26.0 0.1\n1 2 1 8  100.0 1 29.0 0.1\n");
  Selection_Settings s;
  s.code = "p";
  s.hkl_file = "p.dat";
  s.powder = true;
  s.crys_sys = 'O';
  s.lambda = 1.5406f;
  s.cell[0] = 7.1f; s.cell[1] = 5.3f; s.cell[2] = 8.9f;
  s.angles[0] = s.angles[1] = s.angles[2] = 90.0f;
  Run_Result r = Select_Space_Groups(s);
  ASSERT_EQ(r.kind, Run_Result::Done) << r.message;
  const std::string listing = Read("p.spg");
  EXPECT_NE(listing.find("Hall Symbol         Merit "), std::string::npos) << listing;
  EXPECT_NE(listing.find("    Maximum angle       :  40.0000"), std::string::npos);
  // Merits fall down the table: the setting with fewest distinct peaks first.
  std::vector<double> merits;
  std::istringstream in(listing.substr(listing.find("Merit")));
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 70 && std::isdigit(static_cast<unsigned char>(line[9]))) merits.push_back(std::stod(line.substr(66)));
  ASSERT_EQ(static_cast<int>(merits.size()), r.n_acc);
  ASSERT_GT(r.n_acc, 1);
  for (size_t i = 1; i < merits.size(); ++i) EXPECT_GE(merits[i - 1], merits[i]);
  EXPECT_DOUBLE_EQ(merits.back(), 1.0);
}

TEST(CifItems, WavelengthOnItsLineOrInALoopAndTheCellSetting) {
  EXPECT_EQ(Get_Cif_Item("data_x\n_diffrn_radiation_wavelength 0.71073\n", "wave"), "0.71073");
  const std::string loop = "loop_\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n0.71073 a\n"
                           "_symmetry_cell_setting 'orthorhombic'\n";
  EXPECT_EQ(Get_Cif_Item(loop, "WAVE"), "0.71073 a");
  EXPECT_EQ(Get_Cif_Item(loop, "symmetry"), "orthorhombic");
  EXPECT_EQ(Cell_Setting_Entry(Get_Cif_Item(loop, "symmetry")), 2);
  EXPECT_EQ(Get_Cif_Item("_diffrn_radiation_wavelength ?\n", "wave"), "");
  EXPECT_EQ(Get_Cif_Item(loop, "cell"), "");
  EXPECT_EQ(Cell_Setting_Entry("Rhombohedral "), 4);
  EXPECT_EQ(Cell_Setting_Entry("triclinic"), 0);
}
