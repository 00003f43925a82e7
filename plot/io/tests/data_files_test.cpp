// Opening measured pattern files: the format keys and the extension rule, the chooser
// dialog, one or many files at once, the checks and what survives a failure.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/headless.h"
#include "plot/io/data_files.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

// The lib's copies of the two instrument files of the shared data.
const std::string kPatterns = std::string(RVS_SOURCE_DIR) + "/lib/patterns/tests/data/";
const std::string kLibData = std::string(RVS_SOURCE_DIR) + "/lib/patterns/tests/data/";

std::string Dir() { return ::testing::TempDir(); }
std::string Write(const std::string& name, const std::string& text) {
  std::ofstream(Dir() + name, std::ios::binary) << text;
  return Dir() + name;
}
std::string Trimmed(const std::string& s) {
  const std::size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

// An XY file of n points from x0 in steps of 0.02, counts 100 + i.
std::string Xy(int n, float x0 = 10.0f, float step = 0.02f) {
  std::string s = "Our ramp\n";
  for (int i = 0; i < n; ++i) s += fortio::Format("(F10.4,F10.1)", x0 + step * i, 100.0f + i) + "\n";
  return s;
}

struct Load_Fixture : ::testing::Test {
  std::vector<std::string> errors, warnings;
  Recent_List recent{"-", "-", "-", "-", "-"};
  Data_Load_Hooks hooks;
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    Profile_List& l = Profiles();
    for (int k = 1; k <= l.nperfiles; ++k) {
      Clear_Data_Profile(Profile(k));
      Clear_Prf_Record(Record(k));
    }
    l.nperfiles = 0;
    Xspace_Now() = Xspace_State{};
    Uniform_Profiles = false;
    std::fill(Profile_Has_Calc.begin(), Profile_Has_Calc.end(), false);
    Data_Format_Index = 1;
    errors.clear();
    warnings.clear();
    hooks.error = [this](const std::string& m) { errors.push_back(m); };
    hooks.warning = [this](const std::string& m) { warnings.push_back(m); };
    hooks.recent_changed = [] {};
  }
  void Open(const std::string& name, const std::string& script = "") {
    kit::headless::Set_Script(script);
    Open_Data_Files(name, recent, hooks);
  }
  std::string Key_Of(int k) { return Trimmed(Record(k).file_kind.substr(10)); }
  std::string Kind_Of(int k) { return Trimmed(Record(k).file_kind.substr(0, 10)); }
};

TEST(Data_Format_Keys, Keys_Buttons_And_Extensions) {
  const std::vector<std::string> keys = {"FreeFormat", "R7B",     "NLS",         "H63",         "R7A",
                                         "R7AOLD",     "DMC",     "SOCABIM",     "XYSIGMA",     "GSAS",
                                         "GSASTOF",    "PANALYTICAL", "TIMEVARIABLE", "ISIS"};
  ASSERT_EQ(Data_Format_Keys.size(), keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    EXPECT_EQ(Data_Format_Keys[k].size(), 15u);
    EXPECT_EQ(Trimmed(Data_Format_Keys[k]), keys[k]);
  }
  struct Case { const char* name; int index; };
  const Case cases[] = {{"a.csv", 12}, {"a.UDF", 12}, {"b/a.jcp", 12}, {"a.XrdMl", 12}, {"a.xy", 9},
                        {"a.Xye", 9},  {"a.XYS", 9},  {"a.uxd", 8},    {"a.sim", 1},     {"a.dat", 0},
                        {"noext", 0},  {"a.b.xy", 9}, {"a.xyzzzzzzzzzz", 0}};
  for (const Case& c : cases) EXPECT_EQ(Data_Format_From_Extension(c.name), c.index) << c.name;
  EXPECT_EQ(Data_Format_From_Extension(std::string("a.xy\0zz", 7)), 9);
}

// Each button of the chooser hands its key to the pattern reader: a file of that format
// loads with the key in its record; the formats without a fixture of ours at least reach
// their reader with their key (its refusal names the file).
TEST_F(Load_Fixture, The_Chooser_Buttons_Select_The_Fourteen_Keys) {
  const int buttons[14] = {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1599, 1601, 1600, 1602};
  const std::string gsas = "T\nBANK 1 3 1 CONST 1000 5 0 0 STD\n" + fortio::Format("(3F8.0)", 10.f, 20.f, 30.f) + "\n";
  const std::string tv = "Title\n2\n3\n4\n10.0 1.0 11.0\n" + fortio::Format("(2(F6.0,F10.0))", 1.0f, 10.0f, 3.0f, 30.0f) + "\n";
  struct Case { int index; std::string file; int npts; };
  const std::vector<Case> loads = {
      {1, kLibData + "free.dat", -1}, {9, kLibData + "xysigma.xys", -1}, {10, Write("g.gsa", gsas), 3},
      {13, Write("tv.dat", tv), 2}};
  for (const Case& c : loads) {
    SetUp();
    SCOPED_TRACE(c.file);
    const std::string copy = Write("chosen_" + std::to_string(c.index) + ".dat", [&] {
      std::ifstream in(c.file, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }());
    Open(copy, "field 104 " + std::to_string(buttons[c.index - 1]) + " 1\npush 104 1\n");
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(Profiles().nperfiles, 1);
    EXPECT_EQ(Data_Format_Index, c.index);
    EXPECT_EQ(Key_Of(1), Trimmed(Data_Format_Keys[static_cast<std::size_t>(c.index - 1)]));
    EXPECT_EQ(Kind_Of(1), "DATA");
    if (c.npts > 0) EXPECT_EQ(Profile(1).npts, c.npts);
  }
  // SOCABIM and PANALYTICAL come from their extensions (the next test); the others: the chosen key reaches the reader, which refuses our XY text by name.
  for (int index : {2, 3, 4, 5, 6, 7, 11}) {
    SetUp();
    Open(Write("other.dat", "garbage line\n"), "field 104 " + std::to_string(buttons[index - 1]) + " 1\npush 104 1\n");
    EXPECT_EQ(Data_Format_Index, index);
    EXPECT_EQ(Profiles().nperfiles, 0);
    ASSERT_EQ(errors.size(), 1u) << index << " " << errors[0] << " / " << errors.back();
    EXPECT_EQ(errors[0].rfind("ERROR in file: other.dat\r", 0), 0u) << errors[0];
  }
  // Cancel loads nothing and keeps the format.
  SetUp();
  Data_Format_Index = 5;
  Open(Write("c.dat", Xy(5)), "push 104 2\n");
  EXPECT_EQ(Profiles().nperfiles, 0);
  EXPECT_EQ(Data_Format_Index, 5);
  EXPECT_TRUE(errors.empty());
}

// A GSAS bank whose file repeats its last record after the NCHAN points loads those points
// (it was refused), and the warning box names the line that was not read; a file without
// such lines says nothing.
TEST_F(Load_Fixture, A_Gsas_Bank_With_Its_Last_Record_Repeated_Loads_With_A_Warning) {
  const std::string last = fortio::Format("(2(I2,F6.0))", 1, 110.0f, 1, 120.0f) + "\n";
  std::string bank = "T\nBANK 1 12 2 CONST 1000 5 0 0 STD\n";
  for (int i = 1; i <= 10; ++i) bank += fortio::Format("(I2,F6.0)", 1, 10.0f * static_cast<float>(i));
  bank += "\n" + last;
  Open(Write("twice.dat", bank + last), "field 104 1011 1\npush 104 1\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(Profiles().nperfiles, 1);
  EXPECT_EQ(Profile(1).npts, 12);
  EXPECT_FLOAT_EQ(Profile(1).y[11], 120.0f);
  EXPECT_EQ(warnings, (std::vector<std::string>{"WARNING in file: twice.dat\rthe GSAS-file twice.dat holds 1 line after "
                                                "the 12 points (NCHAN) of its data block, not read: line 5"}));
  warnings.clear();
  Open(Write("once.dat", bank), "field 104 1011 1\npush 104 1\n");
  EXPECT_EQ(Profiles().nperfiles, 2);
  EXPECT_TRUE(warnings.empty());
}

// A .dat file of a series proposes the format its first lines show, chosen in the dialog;
// a file that shows none proposes the last format chosen (which OK takes as it is).
TEST_F(Load_Fixture, The_Chooser_Proposes_The_Format_Of_The_File_And_Then_The_Last_One) {
  struct Case {
    std::string file;
    int format;
  };
  const std::vector<Case> cases = {
      {kLibData + "free.dat", 1},
      {std::string(RVS_SOURCE_DIR) + "/examples/rutile/rutile.dat", 1},
      {Write("ramp.dat", Xy(6)), 9},
      {Write("bank.dat", "T\nBANK 1 3 1 CONST 1000 5 0 0 STD\n   10   20   30\n"), 10},
      {Write("words.dat", "some words\nmore words\n"), 0},
      {Write("two.dat", "1 2\n"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Data_Format_From_Content(c.file), c.format) << c.file;
  EXPECT_EQ(Data_Format_From_Content(Dir() + "no-such-file.dat"), 0);
  // A series of x y files: the button of XYSIGMA is chosen in the dialog, OK takes it.
  Data_Format_Index = 1;
  Open(Write("s01.dat", Xy(5)), "push 104 1\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 104 1010 1")) << kit::headless::Transcript();
  EXPECT_EQ(Data_Format_Index, 9);
  ASSERT_EQ(Profiles().nperfiles, 1);
  // A file that shows no format: the last choice is proposed.
  Open(Write("s02.dat", "some words\nmore words\n"), "push 104 2\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 104 1010 1"));
  EXPECT_EQ(Data_Format_Index, 9);
}

// The two instrument files read as xyconv reads them: the number of points, the first and
// last abscissa and counts, and the sum of the counts.
TEST_F(Load_Fixture, Instrument_Files_Read_As_An_Independent_Reader_Does) {
  struct Ref { const char* name; int n; float x0, y0, x1, y1; double sum; };
  const Ref refs[] = {{"BT86_.UXD", 2374, 3.0f, 187.0f, 40.0f, 269.0f, 918372.0},
                      {"empyrean.xrdml", 196, 30.05f, 8.0f, 41.75f, 6.0f, 1814.0}};
  for (const Ref& r : refs) {
    SetUp();
    Open(kPatterns + r.name);
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_EQ(Profiles().nperfiles, 1);
    const Diffraction_Pattern_Type& p = Profile(1);
    ASSERT_EQ(p.npts, r.n);
    EXPECT_NEAR(p.x[0], r.x0, 1e-4);
    EXPECT_NEAR(p.x[static_cast<std::size_t>(r.n - 1)], r.x1, 1e-3);
    EXPECT_FLOAT_EQ(p.y[0], r.y0);
    EXPECT_FLOAT_EQ(p.y[static_cast<std::size_t>(r.n - 1)], r.y1);
    double s = 0;
    for (int i = 0; i < r.n; ++i) s += p.y[static_cast<std::size_t>(i)];
    EXPECT_DOUBLE_EQ(s, r.sum);
    EXPECT_EQ(Trimmed(Record(1).prf_file), r.name);
    EXPECT_EQ(recent[0], kPatterns + r.name);
  }
}

TEST_F(Load_Fixture, A_Multiple_Selection_Loads_The_Last_Name_First_In_One_Format) {
  Write("A.xy", Xy(5, 10.0f));
  Write("B.dat", Xy(6, 10.0f));
  Write("C.xye", Xy(7, 10.0f));
  std::string sel = Dir();
  if (sel.back() == '/') sel.pop_back();
  sel += std::string(1, '\0') + "A.xy" + '\0' + "B.dat" + '\0' + "C.xye" + '\0' + '\0';
  Open(sel);   // the list as the file selector returns it
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(Profiles().nperfiles, 3);
  EXPECT_EQ(Profile(1).npts, 7);   // C first
  EXPECT_EQ(Profile(2).npts, 6);   // B.dat read as XYSIGMA, the format of the last name
  EXPECT_EQ(Profile(3).npts, 5);
  EXPECT_EQ(Key_Of(2), "XYSIGMA");
  EXPECT_TRUE(Uniform_Profiles);
  // One more file later: the list is no longer uniform.
  Open(Write("D.xy", Xy(4)));
  EXPECT_EQ(Profiles().nperfiles, 4);
  EXPECT_FALSE(Uniform_Profiles);
}

TEST_F(Load_Fixture, A_Failing_Check_Keeps_The_Files_Read_Before_And_Stops) {
  Write("A.xy", Xy(5));
  Write("B.xy", Xy(5, 10.0f, -0.02f));   // x falls: x(1) >= x(npts)
  Write("C.xy", Xy(5));
  std::string sel = Dir();
  if (sel.back() == '/') sel.pop_back();
  sel += std::string(1, '\0') + "A.xy" + '\0' + "B.xy" + '\0' + "C.xy";
  Uniform_Profiles = true;
  Open(sel);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(Profiles().nperfiles, 1);
  EXPECT_EQ(Trimmed(Record(1).prf_file), "C.xy");
  EXPECT_TRUE(Uniform_Profiles);   // the end step did not run
  EXPECT_TRUE(errors[0] == "ERROR Opening file: B.xy\rx(1)>=x(npts)" ||
              errors[0] == "ERROR Opening file: B.xy\rxmin value >= xmax value")
      << errors[0];
  // A missing file: the library's message after the name; the loaded profile stays.
  Open(Dir() + "missing.xy");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].rfind("ERROR in file: missing.xy\r", 0), 0u);
  EXPECT_EQ(Profiles().nperfiles, 1);
}

TEST_F(Load_Fixture, A_Calculated_Column_Makes_A_Refinement_Profile_Among_The_First_Twenty) {
  std::string xys = "XYDATA\nTITLE calc\n";
  for (int i = 0; i < 12; ++i) xys += fortio::Format("(4F10.3)", 10.0f + i, 100.0f + i, 4.0f, 90.0f + i) + "\n";
  const std::string f = Write("calc.xys", xys);
  Open(f);
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(Kind_Of(1), "RIETV");
  EXPECT_TRUE(Profile_Has_Calc[1]);
  // Beyond the twentieth profile the same file is plain data, and the newest profile keeps
  // its variances after the end-of-list purge.
  Profiles().nperfiles = 20;
  Open(f);
  ASSERT_EQ(Profiles().nperfiles, 21);
  EXPECT_EQ(Kind_Of(21), "DATA");
  EXPECT_FALSE(Profile_Has_Calc[21]);
  ASSERT_TRUE(Profile(21).has_sigma);
  ASSERT_GE(Profile(21).sigma.size(), 12u);
  EXPECT_FLOAT_EQ(Profile(21).sigma[0], Profile(1).sigma[0]);
}

TEST_F(Load_Fixture, Banks_Of_A_Multi_Pattern_File_And_The_Full_List) {
  const std::string banks = "Multi-bank test\nBANK 1 3 3 CONST\n1000 1.0 0.1\n1010 2.0 0.2\n1030 3.0 0.1\n"
                            "BANK 2 3 3\n2000 4.0 0.1\n2020 5.0 0.1\n2040 6.0 0.1\n"
                            "BANK 3 3 3\n3000 4.0 0.1\n3020 5.0 0.1\n3040 6.0 0.1\n";
  const std::string f = Write("banks.raw", banks);
  Open(f, "field 104 1602 1\npush 104 1\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  ASSERT_EQ(Profiles().nperfiles, 3);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(Trimmed(Record(k).prf_file), "banks.raw");
    EXPECT_EQ(Key_Of(k), "ISIS");
  }
  EXPECT_TRUE(warnings.empty());
  // An intensity factor that does not read keeps its value: the banks load, and the user is told.
  Profiles().nperfiles = 0;
  Open(Write("factor.raw", "Multi-bank test\nfac_y abc\n" + banks.substr(banks.find("BANK 1"))),
       "field 104 1602 1\npush 104 1\n");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Profiles().nperfiles, 3);
  EXPECT_EQ(warnings, (std::vector<std::string>{"WARNING in file: factor.raw\rline 2 of factor.raw: the intensity factor "
                                                "after fac_y cannot be read ('abc' is no number): it stays 1000.00000"}));
  Profiles().nperfiles = 0;
  Open(f, "field 104 1602 1\npush 104 1\n");
  // With 1999 profiles loaded, the same file adds one bank and stops at the limit.
  Profiles().nperfiles = Max_Profiles - 1;
  Open(f, "field 104 1602 1\npush 104 1\n");
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "The maximum number of profiles has been attained!");
  // A full list refuses the next file and changes nothing.
  Open(Write("one.xy", Xy(5)));
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  EXPECT_EQ(errors.size(), 2u);
  Profiles().nperfiles = 0;
}

}  // namespace
