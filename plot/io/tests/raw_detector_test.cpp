// Multi-detector raw data files: one 2theta profile per detector, the offsets and the
// efficiencies of the header, the header's failures, and the room the list must have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/headless.h"
#include "plot/io/raw_detector_files.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

// A raw file of n detectors: efficiencies 1 + d/10 (detector 3 at 0), shifts d/100, and
// rows of counts 10 d + line number, with a blank line between the rows.
std::string Raw(int n, int rows, int header_lines = 12) {
  std::string eff, shift;
  for (int d = 1; d <= n; ++d) {
    eff += d == 3 ? " 0.0" : " " + std::to_string(1.0 + d / 10.0);
    shift += " " + std::to_string(d / 100.0);
  }
  const std::string head[12] = {"Our multi-detector scan", "  lambda :  1.5940  A", "free", eff, shift,
                                "alpha1 10'", "monitor 1000", "omega 0", "T 300", "owner us", "free", "2theta counts..."};
  std::string s;
  for (int i = 0; i < header_lines; ++i) s += head[i] + "\n";
  if (header_lines < 12) return s;
  for (int k = 0; k < rows; ++k) {
    s += std::to_string(10.0 + 0.1 * k);
    for (int d = 1; d <= n; ++d) s += " " + std::to_string(10 * d + k);
    s += " 999\n\n";
  }
  return s;
}

struct Raw_Files : ::testing::Test {
  std::filesystem::path dir;
  std::vector<std::string> errors;
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / "raw";
    std::filesystem::create_directories(dir);
    kit::headless::Use();
    Profiles().nperfiles = 0;
    Xspace_Now() = Xspace_State{};
    Efficiency_Correction = false;
  }
  void TearDown() override {
    for (int k = 1; k <= Profiles().nperfiles; ++k) Clear_Data_Profile(Profile(k));
    Profiles().nperfiles = 0;
  }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
    return (dir / name).string();
  }
  void Open(const std::string& name, const std::string& script) {
    kit::headless::Set_Script(script);
    Open_Raw_Data_File(name, [this](const std::string& m) { errors.push_back(m); });
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << kit::headless::Transcript();
  }
};

TEST(Raw_Detector_Count, From_The_Name) {
  struct Case { const char* name; int n; };
  const Case cases[] = {{"a.h66", 70}, {"a.5k7o", 20}, {"a.5k7", 50}, {"run.5k7o.5k7", 20}, {"A.H66", 50},
                        {"x.h66.5k7o", 20}};
  for (const Case& c : cases) EXPECT_EQ(Raw_Detector_Count(c.name), c.n) << c.name;
}

TEST_F(Raw_Files, One_Profile_Per_Detector_With_Offsets_And_Efficiencies) {
  const std::string f = Write("name.5k7o", Raw(20, 300));
  Open(f, "field 158 1525 1\npush 158 1\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_TRUE(Efficiency_Correction);
  ASSERT_EQ(Profiles().nperfiles, 20);
  const Diffraction_Pattern_Type& p1 = Profile(1);
  EXPECT_EQ(p1.title.substr(0, 32), "Detector No.      1 of name.5k7o");
  EXPECT_EQ(p1.npts, 300);
  EXPECT_FLOAT_EQ(p1.x[0], 10.0f - 0.01f);
  EXPECT_FLOAT_EQ(p1.y[5], 15.0f / 1.1f);
  EXPECT_FLOAT_EQ(Profile(3).y[5], 35.0f);   // an efficiency of 0 leaves the counts undivided
  EXPECT_FLOAT_EQ(Lambda1(p1), 1.594f);
  EXPECT_FLOAT_EQ(p1.xmax, 10.0f + 0.1f * 299 - 0.01f);
  EXPECT_FLOAT_EQ(Profile(20).ymax, (200.0f + 299) / 3.0f);
  EXPECT_EQ(Record(2).prf_file.substr(0, 9), "name.5k7o");
  EXPECT_EQ(Record(2).prf_dir, dir.string());
  EXPECT_EQ(Profile_Kind(Record(2)), "RAW");
  EXPECT_TRUE(p1.sigma.empty());
  // Without the correction the counts are undivided; the new profiles are appended.
  Open(f, "push 158 1\n");
  EXPECT_FALSE(Efficiency_Correction);
  ASSERT_EQ(Profiles().nperfiles, 40);
  EXPECT_FLOAT_EQ(Profile(21).y[5], 15.0f);
}

TEST_F(Raw_Files, Failures_Leave_The_List_As_It_Was) {
  struct Case { std::string file; const char* message; };
  const Case cases[] = {
      {Write("short.h66", Raw(70, 5, 11)), "ERROR: Reading line #12: descriptors: short.h66 ends after line 11, before line 12"},
      {Write("two.h66", Raw(70, 5, 2)), "ERROR: Reading line #4: two.h66 ends after line 2, before line 4"},
      {Write("empty.5k7", ""), "ERROR: Reading line #1: empty.5k7 is empty"},
      {(dir / "none.5k7").string(), "ERROR 00: File not found"},
  };
  for (const Case& c : cases) {
    errors.clear();
    Open(c.file, "push 158 1\n");
    ASSERT_EQ(errors.size(), 1u) << c.file;
    EXPECT_EQ(errors[0], c.message);
    EXPECT_EQ(Profiles().nperfiles, 0);
  }
  errors.clear();
  Open(std::string("a.5k7") + '\0' + "b.5k7", "");
  EXPECT_EQ(errors[0], "Trying to select more than one file!");
  // A list without room for every detector refuses the file.
  const std::string f = Write("full.h66", Raw(70, 5));
  Profiles().nperfiles = Max_Profiles - 69;
  errors.clear();
  Open(f, "push 158 1\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "The maximum number of profiles has been attained!");
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles - 69);
  Profiles().nperfiles = Max_Profiles - 70;
  errors.clear();
  Open(f, "push 158 1\n");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
}

// A null keeps the count of the line before and a slash the counts after it; a line of
// shifts that ends early gives those it holds, the others 0, and is told with its line.
TEST_F(Raw_Files, Values_A_Line_Does_Not_Give) {
  std::vector<std::string> lines;
  {
    std::istringstream in(Raw(20, 2));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  lines[4] = "0.01 0.02";
  lines[14] = "10.1,,2*99 /";
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  Efficiency_Correction = true;
  int n = 0;
  bool error = true;
  std::string message;
  Read_Raw_Detector_File(Write("kept.5k7o", text), 20, n, error, message);
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(n, 20);
  EXPECT_FLOAT_EQ(Profile(1).x[1], 10.1f - 0.01f);
  EXPECT_FLOAT_EQ(Profile(3).x[1], 10.1f);   // no shift given
  EXPECT_FLOAT_EQ(Profile(1).y[1], 10.0f / 1.1f);
  EXPECT_FLOAT_EQ(Profile(2).y[1], 99.0f / 1.2f);
  EXPECT_FLOAT_EQ(Profile(3).y[1], 99.0f);
  EXPECT_FLOAT_EQ(Profile(4).y[1], 40.0f / 1.4f);
  ASSERT_EQ(Raw_Data_Notes().size(), 1u);
  EXPECT_EQ(Raw_Data_Notes()[0],
            "line 5 of kept.5k7o: the 20 detector shifts cannot all be read (it ends before value 3): those it does not "
            "give are taken as 0");
  Profiles().nperfiles = n;
}

// Lines of counts that end early are told one by one for the first five, then by their count
// and the last of them: thousands of them give a few lines of a box, not thousands.
TEST_F(Raw_Files, Many_Short_Lines_Are_Told_By_Their_Count) {
  std::string text;
  {
    std::istringstream in(Raw(20, 1));
    std::string l;
    for (int k = 0; k < 12 && std::getline(in, l); ++k) text += l + "\n";
  }
  for (int k = 0; k < 40; ++k) text += std::to_string(10 + k) + ".0 1 2 3\n";
  int n = 0;
  bool error = true;
  std::string message;
  Read_Raw_Detector_File(Write("short.5k7o", text), 20, n, error, message);
  ASSERT_FALSE(error) << message;
  Profiles().nperfiles = n;
  ASSERT_EQ(Raw_Data_Notes().size(), 6u);
  EXPECT_EQ(Raw_Data_Notes()[0],
            "line 13 of short.5k7o: the 2theta and the 20 counts cannot all be read (it ends before value 5): those it does "
            "not give are taken from the line before");
  EXPECT_EQ(Raw_Data_Notes()[5],
            "35 more lines of short.5k7o do not give the 2theta and all the counts, the last of them line 52: those they do "
            "not give are taken from the line before");
  EXPECT_FLOAT_EQ(Profile(20).y[39], Profile(20).y[0]);   // the count of the line before, from the first line
}

}  // namespace
