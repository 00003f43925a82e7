// The sequential mode's argument-line grammar, the plain-digit format of a number and the
// numbering of a series decided on its smaller number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "refine/drive/sequential_mode.h"

namespace fs = std::filesystem;

namespace {

TEST(SequentialMode, IntegerWidthFormatWritesPlainDigits) {
  struct Case {
    int n;
    const char* format;
    int digits;
  } cases[] = {
      {1, "(a,i1)", 1},        {9, "(a,i1)", 1},          {10, "(a,i2)", 2},   {99999999, "(a,i8)", 8},
      {100000000, "(a,i9)", 9}, {0, "(a,i1)", 1},         {-7, "(a,i2)", 2},   {-120, "(a,i4)", 4},
  };
  for (const Case& c : cases) {
    int d = 0;
    EXPECT_EQ(rivano::Integer_Width_Format(c.n, &d), c.format) << c.n;
    EXPECT_EQ(d, c.digits) << c.n;
  }
}

TEST(SequentialMode, ArgumentLines) {
  struct Case {
    const char* line;
    bool ok;
    const char* code;
    const char* data;
    const char* ext;
    int first, last;
    const char* options;   // the five options as Y/N
    int count;
    const char* temperature;   // "" when none is given
  } cases[] = {
      {"xx yy 1 3 Y N N N N", true, "xx", "yy", ".dat", 1, 3, "YNNNN", 0, ""},
      {"xx yy.uxd 12 10 y n y n y", true, "xx", "yy", ".uxd", 12, 10, "YNYNY", 0, ""},
      // Blanks between the option letters do not count.
      {"xx yy 1 3 YNYNN", true, "xx", "yy", ".dat", 1, 3, "YNYNN", 0, ""},
      {"xx yy 1 3 Y N Y N N", true, "xx", "yy", ".dat", 1, 3, "YNYNN", 0, ""},
      {"xx scan.xye_long 0 4 N N N N N 7", true, "xx", "scan", ".xye_l", 0, 4, "NNNNN", 7, ""},
      {"xx yy 1 5 Y N N N N -temp  my t.dat", true, "xx", "yy", ".dat", 1, 5, "YNNNN", 0, "my t.dat"},
      // "-temp" right after the numbers is five option characters and names no file.
      {"xx yy 1 5 -temp t.dat", true, "xx", "yy", ".dat", 1, 5, "NNNNN", 0, ""},
      // The line ends before the options: all unset.
      {"xx yy 1 5", true, "xx", "yy", ".dat", 1, 5, "NNNNN", 0, ""},
      {"xx", false, "", "", "", 0, 0, "", 0, ""},
      {"xx yy", false, "", "", "", 0, 0, "", 0, ""},
      {"xx yy a b", false, "", "", "", 0, 0, "", 0, ""},
      // Codes in quotes: a name with a blank; an empty or blank one names no file.
      {"\"x x\" \"y y.uxd\" 1 2", true, "x x", "y y", ".uxd", 1, 2, "NNNNN", 0, ""},
      {"\"\" yy 1 3 N N N N N", false, "", "", "", 0, 0, "", 0, ""},
      {"\"   \" yy 1 3", false, "", "", "", 0, 0, "", 0, ""},
      {"xx \"\" 1 3", false, "", "", "", 0, 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    rivano::Sequential_Settings s;
    std::string rest;
    ASSERT_EQ(rivano::Parse_Sequential_Line(c.line, s, rest), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(s.Control_Code, c.code) << c.line;
    EXPECT_EQ(s.Data_Template, c.data) << c.line;
    EXPECT_EQ(s.Data_Extension, c.ext) << c.line;
    EXPECT_EQ(s.First, c.first) << c.line;
    EXPECT_EQ(s.Last, c.last) << c.line;
    std::string o;
    for (bool b : {s.Save_PRF_Files, s.Save_HKL_Files, s.Save_MIC_Files, s.Save_DIS_Files, s.Save_CALC_Files})
      o += b ? 'Y' : 'N';
    EXPECT_EQ(o, c.options) << c.line;
    EXPECT_EQ(s.Start_Count, c.count) << c.line;
    EXPECT_EQ(s.Temperature_File_Given, *c.temperature != '\0') << c.line;
    EXPECT_EQ(s.Temperature_File, c.temperature) << c.line;
  }
  // The console's form: the character after the options answers its closing prompt.
  rivano::Sequential_Settings k;
  std::string rest;
  ASSERT_TRUE(rivano::Parse_Sequential_Line("xx yy 1 5 Y Y Y Y Y n 7", k, rest, true));
  EXPECT_FALSE(k.Final_Enter_Prompt);
  EXPECT_EQ(k.Start_Count, 7);
}

TEST(SequentialMode, NumberingIsDecidedOnTheSmallerNumber) {
  const fs::path dir = fs::path(::testing::TempDir()) / "sequential_numbering";
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto touch = [&](const std::string& n) { std::ofstream(dir / n) << "x\n"; };
  for (const char* n : {"scan008.dat", "scan009.dat", "scan010.dat", "x1.dat", "x12.dat", "z0.dat", "z1.dat",
                        "p-2.dat", "q0000.dat", "w2.dat", "w3.dat", "v003.dat", "v0003.dat", "v4.dat", "u5.xye", "u6.dat",
                        "t2.dat", "t02.dat"})
    touch(n);
  struct Case {
    const char* data;
    int first, last;
    int width;
  } cases[] = {
      {"scan", 8, 12, 3},    // scan8.dat is missing; the three-digit form is found
      {"scan", 10, 8, 3},    // decided on 8 although the series starts at 10
      {"x", 1, 12, 0},       // plain digits
      {"z", 0, 1, 0},        // a series that starts at 0 has plain digits too
      {"p", -2, 1, 0},
      {"q", 0, 3, 4},        // 0 with leading zeros to four digits
      // The first file is missing: the numbering of the first number whose file is there,
      // passed over as a missing middle file is.
      {"w", 1, 3, 0},
      {"w", 3, 1, 0},
      {"v", 1, 5, 4},        // 3 in four digits first, the wider form; a later plain file aside
      {"t", 1, 3, 0},        // plain digits before leading zeros
      {"u", 1, 5, -1},       // a number beyond the series, or another extension, is no file of it
      {"none", 1, 3, -1},
  };
  for (const Case& c : cases) {
    rivano::Sequential_Settings s;
    s.Data_Template = (dir / c.data).string();
    s.First = c.first;
    s.Last = c.last;
    std::string tried;
    EXPECT_EQ(rivano::Sequential_Number_Width(s, false, &tried), c.width) << c.data;
    if (c.width < 0) EXPECT_EQ(tried, s.Data_Template + "01.dat");
  }
  rivano::Sequential_Settings m;
  m.Data_Template = (dir / "none").string();
  EXPECT_EQ(rivano::Sequential_Number_Width(m, true), 0);   // a multi-pattern file: plain
  m.Data_Template = "yy";
  EXPECT_EQ(rivano::Sequential_Data_Code(m, 7, 3), "yy007");
  EXPECT_EQ(rivano::Sequential_Data_Code(m, 120, 0), "yy120");
  EXPECT_EQ(rivano::Sequential_Data_Code(m, 0, 0), "yy0");
}

TEST(SequentialMode, CopiesNameEachPhaseAsTheRunsFilesDo) {
  rivano::Sequential_Settings s;
  s.Control_Code = "xx";
  s.Save_HKL_Files = s.Save_DIS_Files = true;
  const auto c = rivano::Sequential_Copies(s, "scan01", 12, false, {"scan01"});
  ASSERT_EQ(c.size(), 25u);
  // The reflection list of every phase (Hkl), then the file of each profile-matching phase.
  EXPECT_EQ(c[0], (std::pair<std::string, std::string>{"xx.hkl", "scan01.hkl"}));
  EXPECT_EQ(c[1], (std::pair<std::string, std::string>{"xx1.hkl", "scan01_1.hkl"}));
  EXPECT_EQ(c[2], (std::pair<std::string, std::string>{"xx_1.dis", "scan01_1.dis"}));
  // Phases from 10 on keep both digits (not a copy of phase 1 named twice).
  EXPECT_EQ(c[19], (std::pair<std::string, std::string>{"xx10.hkl", "scan01_10.hkl"}));
  EXPECT_EQ(c[24], (std::pair<std::string, std::string>{"xx_12.dis", "scan01_12.dis"}));
  // A multi-pattern file: the profile and reflection files of each pattern under its own
  // data file's name; the microstructure files under the series' name.
  rivano::Sequential_Settings m;
  m.Control_Code = "mp";
  m.Save_PRF_Files = m.Save_HKL_Files = m.Save_MIC_Files = true;
  const auto d = rivano::Sequential_Copies(m, "multi_pattern3", 1, true, {"xr3", "nt3"});
  const std::vector<std::pair<std::string, std::string>> want = {
      {"mp_1.prf", "xr3.prf"},         {"mp_2.prf", "nt3.prf"},
      {"mp_1.hkl", "xr3.hkl"},         {"mp_2.hkl", "nt3.hkl"},
      {"mp1_1.hkl", "xr3_1.hkl"},      {"mp1_2.hkl", "nt3_1.hkl"},
      {"mp1.mic", "multi_pattern3_1.mic"}, {"mp_strain_1.str", "multi_pattern3_strain_1.str"},
      {"mp_size_1.siz", "multi_pattern3_size_1.siz"},
  };
  EXPECT_EQ(d, want);
  EXPECT_TRUE(rivano::Sequential_Copies(rivano::Sequential_Settings{}, "d", 3, false, {"d"}).empty());
}

}  // namespace
