// The pattern exports (.dat, .xys) written through their scripted dialogs and compared with
// committed files, the resampling against scipy, and the resolution-file reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/kit/headless.h"
#include "plot/io/irf_reader.h"
#include "plot/io/pattern_export.h"
#include "plot/ops/profile_list.h"

namespace {

using namespace grafel;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
std::string Pad(const std::string& s, std::size_t n) {
  std::string t = s;
  t.resize(n, ' ');
  return t;
}
void Expect_Golden(const std::string& produced, const std::string& golden_name) {
  const std::string golden = std::string(RVS_TEST_DATA) + "/" + golden_name;
  const std::string got = Slurp(produced);
  if (got != Slurp(golden)) {
    std::ofstream(golden + ".new", std::ios::binary) << got;
    ADD_FAILURE() << produced << " differs from " << golden << " (see " << golden << ".new)";
  }
}

TEST(Pattern_Export, Resampling_Against_A_Clamped_Spline_And_The_Decimals) {
  // scipy.interpolate.CubicSpline with the first and last secant slopes as end slopes.
  const std::vector<float> x = {10.0f, 10.1f, 10.25f, 10.3f, 10.5f, 10.62f, 10.8f, 10.9f, 11.1f, 11.2f};
  const std::vector<float> y = {100, 120, 180, 260, 150, 110, 105, 140, 130, 100};
  const double want[] = {100.0, 120.3927, 207.0417, 256.6176, 129.0544, 103.7845, 104.9999, 147.1502, 138.3796, 100.0};
  const std::vector<float> r = Resample_Constant_Step(x, y, 10, 10.0f, 11.2f);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(r[i], want[i], 2e-3 * std::max(1.0, want[i] / 100)) << i;
  struct Case { float top; int decimals; };
  const Case cases[] = {{99.4f, 4}, {99.6f, 3}, {-0.6f, 1}, {-0.4f, 4}, {0.0f, 4}, {999.4f, 3},
                        {999.5f, 2}, {9999.4f, 2}, {9999.5f, 1}, {123456.0f, 1}};
  for (const Case& c : cases) EXPECT_EQ(Dat_Decimals(c.top), c.decimals) << c.top;
}

struct Export : ::testing::Test {
  std::filesystem::path dir;
  std::vector<std::string> errors;
  void SetUp() override {
    // A new folder: the exports an earlier test wrote would be asked about as files to replace.
    dir = std::filesystem::path(::testing::TempDir()) / "exports";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    kit::headless::Use();
    Export_Error_Hook = [this](const std::string& m) { errors.push_back(m); };
    Profile_List& l = Profiles();
    std::fill(l.profile_selected.begin(), l.profile_selected.end(), true);
    for (int k : {1, 2}) {
      Diffraction_Pattern_Type& p = Profile(k);
      p = Diffraction_Pattern_Type{};
      p.title = Pad(k == 1 ? "First scan" : "Second scan", 180);
      p.scattering_variable = Pad("2theta", 20);
      for (int i = 0; i < 23; ++i) {
        p.x.push_back(20.0f + 0.05f * static_cast<float>(i) + (i % 4 == 1 ? 0.01f : 0.0f));
        p.y.push_back(k * (50.0f + 3.0f * static_cast<float>(i * (22 - i))));
        p.sigma.push_back(p.y.back());
      }
      p.npts = 23;
      p.xmin = p.x.front();
      p.xmax = p.x.back();
    }
    l.nperfiles = 2;
  }
  void TearDown() override {
    Export_Error_Hook = nullptr;
    Profiles().nperfiles = 0;
  }
  void Run(void (*command)(), const std::string& script) {
    kit::headless::Set_Script(script);
    command();
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << kit::headless::Transcript();
  }
};

TEST_F(Export, Free_Format_File) {
  Profiles().profile_selected[1] = false;   // only the second profile is ticked
  const std::string base = (dir / "second").string();
  Run(Write_Dat_File, "file " + base + "\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  Expect_Golden(base + ".dat", "second.dat");
  // "No" keeps the file; a profile of one point is refused after the name.
  std::ofstream(base + ".dat") << "keep";
  Run(Write_Dat_File, "file " + base + ".dat\nbox no\n");
  EXPECT_EQ(Slurp(base + ".dat"), "keep");
  Profile(2).npts = 1;
  Run(Write_Dat_File, "file " + (dir / "one.dat").string() + "\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Number of Points to Save was Wrong!");
  EXPECT_FALSE(std::filesystem::exists(dir / "one.dat"));
  // A folder with a point: the name is kept as it is.
  Profile(2).npts = 23;
  std::filesystem::create_directories(dir / "my.data");
  Run(Write_Dat_File, "file " + (dir / "my.data" / "run1").string() + "\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "my.data" / "run1"));
  // Nothing ticked: a message, nothing asked.
  Profiles().profile_selected[2] = false;
  Run(Write_Dat_File, "");
  EXPECT_EQ(errors.back(), "No profile is selected to save");
  Profiles().profile_selected[2] = true;
  Run(Write_Dat_File, "file " + (dir / "no/such/x.dat").string() + "\n");
  EXPECT_EQ(errors.back(), "Unable to write Free Format Pattern File!");
}

TEST_F(Export, Xy_File_With_A_Window_And_A_Background_Line) {
  const std::string f = (dir / "first.xys").string();
  Run(Write_Xys_File, "field 199 1291 20.2\nfield 199 1292 20.8\nfield 199 1293 0.5\nfield 199 1294 -3\npush 199 1\n"
                      "file " + f + "\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  std::string text = Slurp(f);
  // The file name line holds the folder of this run: compare the rest.
  const std::size_t a = text.find("! File name: "), b = text.find('\n', a);
  ASSERT_NE(a, std::string::npos);
  EXPECT_EQ(text.substr(a, b - a), "! File name: " + f);
  text.replace(a, b - a, "! File name: first.xys");
  std::ofstream(f + ".cmp") << text;
  // xyconv (libxy) reads the committed file as text columns: 13 points, the first
  // 20.2 258.9 16.3095, the last 20.8 330.6 18.3848.
  Expect_Golden(f + ".cmp", "first.xys");
  // The whole range with no background: every point unchanged (read back as columns, as
  // xyconv reads them: 23 points, first 20.0000 50.0000 7.0711, last 21.1000 50.0000 7.0711).
  Run(Write_Xys_File, "push 199 1\nfile " + f + "\nbox yes\n");
  text = Slurp(f);
  EXPECT_NE(text.find("\n       20.0000           50.0000          7.0711\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n       21.1000           50.0000          7.0711\n"), std::string::npos) << text;
  int points = 0;
  for (std::size_t p = text.find("\n  "); p != std::string::npos; p = text.find("\n  ", p + 1)) ++points;
  EXPECT_EQ(points, 23);
  // Cancel in the dialog asks nothing more; a profile without variances, or with a
  // negative one, is refused before anything is asked.
  Run(Write_Xys_File, "push 199 2\n");
  Profile(1).sigma[4] = -1.0f;
  Run(Write_Xys_File, "");
  EXPECT_EQ(errors.back(), "The profile has a negative variance at point 5: the XY file cannot be written");
  Profile(1).sigma.clear();
  Run(Write_Xys_File, "");
  EXPECT_EQ(errors.back(), "The profile has no variances: the XY file cannot be written");
}

TEST(Irf_Reader, Keywords_Tables_And_Their_Limits) {
  std::vector<std::string> reported;
  Irf_Error_Hook = [&](const std::string& m) { reported.push_back(m); };
  std::string text =
      "  Resolution of run 12 ireso 6\n"
      "! a comment\n"
      "JOBT XR\n"
      "   wave 1.5 1.5 0.0\n"
      "PROF 7 0.1 0.2 0.3\n"
      "GEOM SYNC 0.95\n"
      "THRG 5.0 0.05 120.0\n"
      "TOFRG 1000 2 20000\n"
      "D2TOF 7000.5\n"
      "RKK 0.12\n"
      "ASYM 0.01 0.02\n"
      "SIGMA 1 2 3\n"
      "ALFBE 1 2 3\n"
      "150\n"
      "1 2 3\n"
      "4 5 6\n"
      "1 2 3 4 5 6\n";
  Irf_Resolution_Type r;
  ASSERT_TRUE(Read_Irf_Text(text, r));
  EXPECT_EQ(r.title, "Resolution of run 12 ireso 6");
  EXPECT_EQ(r.ireso, 6);
  EXPECT_TRUE(r.jobt);
  EXPECT_EQ(r.job_kind, 1);
  EXPECT_TRUE(r.wave);
  EXPECT_FLOAT_EQ(r.wavelengths[0], 1.5f);
  EXPECT_TRUE(r.prof);
  EXPECT_EQ(r.profile_function, 7);
  EXPECT_FLOAT_EQ(r.profile_values[2], 0.3f);
  EXPECT_TRUE(r.geom);
  EXPECT_EQ(r.geometry_kind, 3);
  EXPECT_FLOAT_EQ(r.geometry_value, 0.95f);
  EXPECT_FLOAT_EQ(r.range[2], 20000.0f);   // the later of THRG and TOFRG
  EXPECT_FALSE(r.d2tof);                   // ireso 6 asks two values
  EXPECT_FLOAT_EQ(r.d2tof_values[0], 7000.5f);
  EXPECT_TRUE(r.rkk);
  EXPECT_FLOAT_EQ(r.rkk_value, 0.12f);
  EXPECT_TRUE(r.asym && r.sigma);
  EXPECT_FALSE(r.alfbe);                   // four values asked, three given
  EXPECT_EQ(r.table_length, 150);
  EXPECT_EQ(r.table_rows, 2);
  EXPECT_FLOAT_EQ(r.table[1][2], 6.0f);
  EXPECT_TRUE(r.six);
  EXPECT_EQ(r.six_rows, 1);
  EXPECT_TRUE(reported.empty());
  struct Case { const char* line; int job; bool jobt; int geom; float geom_value; };
  const Case cases[] = {{"JOBT XRAY", 0, false, 0, 0}, {"JOBT TOFC", 6, true, 0, 0}, {"JOBT XRCu", 2, true, 0, 0},
                        {"GEOM   SYNC 0.95", 0, false, 3, 0.95f}, {"geom dsp1 0.7", 0, false, 4, 0.7f},
                        {"GEOM TRMF 0.3", 0, false, 6, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Read_Irf_Text(std::string("Title IRESO 6\n") + c.line + "\n", r));
    EXPECT_EQ(r.ireso, 0);   // the word in capitals is not taken
    EXPECT_EQ(r.job_kind, c.job) << c.line;
    EXPECT_EQ(r.jobt, c.jobt) << c.line;
    EXPECT_EQ(r.geometry_kind, c.geom) << c.line;
    EXPECT_FLOAT_EQ(r.geometry_value, c.geom_value) << c.line;
  }
  // More rows than the record holds: the first ones kept, one message each.
  std::string big = "title\n";
  for (int i = 0; i < 65; ++i) big += std::to_string(i) + " 1 2\n";
  for (int i = 0; i < 3; ++i) big += "1 2 3 4 5 " + std::to_string(i) + "\n";
  ASSERT_TRUE(Read_Irf_Text(big, r));
  EXPECT_EQ(r.table_rows, 60);
  EXPECT_FLOAT_EQ(r.table[59][0], 59.0f);
  EXPECT_EQ(r.six_rows, 2);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_FALSE(Read_Irf_Text("", r));
  Irf_Error_Hook = nullptr;
}

// A keyword line of NaN (WAVE nan 1.5 0.5) was taken, a decimal comma or a word ended the
// values there and the rest kept their earlier values: the file is refused, naming the line,
// its text and the word.
TEST(Irf_Reader, ValuesTheRuleRefusesAreNamed) {
  Irf_Resolution_Type r;
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"WAVE nan 1.5 0.5", "line 2 holds 'WAVE nan 1.5 0.5', where 'nan' is no finite number"},
      {"WAVE 1.54056 abc 0.5", "line 2 holds 'WAVE 1.54056 abc 0.5', where 'abc' is no number"},
      {"RKK inf", "line 2 holds 'RKK inf', where 'inf' is no finite number"},
      {"0.01 -0.02 1e39 0 0 0", "line 2 holds '0.01 -0.02 1e39 0 0 0', where '1e39' is too large for a 4-byte real"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string why;
    EXPECT_FALSE(Read_Irf_Text(std::string("title\n") + c.line + "\n", r, &why));
    EXPECT_EQ(why, c.why);
  }
}

// A decimal comma parts values, as a list-directed read takes them: the line reads, and the
// file's reading tells it, naming the file and the line.
TEST(Irf_Reader, ADecimalCommaIsTold) {
  std::vector<std::string> reported;
  Irf_Error_Hook = [&](const std::string& m) { reported.push_back(m); };
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "irf_comma";
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "comma.irf").string()) << "title\nWAVE 1,54056 1,54439 0,5\n";
  int status = 1;
  Read_Irf_File((dir / "comma.irf").string(), status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "The IRF file comma.irf, line 2 ('WAVE 1,54056 1,54439 0,5') holds 6 numbers, of which its keyword "
                         "reads 3: is a decimal comma meant?");
  Irf_Error_Hook = nullptr;
}

TEST(Irf_Reader, File_Names) {
  std::vector<std::string> reported;
  Irf_Error_Hook = [&](const std::string& m) { reported.push_back(m); };
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "irf";
  std::filesystem::create_directories(dir);
  std::ofstream((dir / "inst.irf").string()) << "Our instrument\nWAVE 1.54 1.54 0\n";
  int status = 1;
  Read_Irf_File((dir / "inst").string(), status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Irf_Resolution.wave);
  Read_Irf_File((dir / "inst.res").string(), status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(reported.back(), "Error when opening the IRF File: " + (dir / "inst.res").string());
  EXPECT_FALSE(Irf_Resolution.wave);
  Read_Irf_File((dir / "none").string(), status);
  EXPECT_EQ(reported.back(), "Error when opening the IRF File: " + (dir / "none.irf").string());
  std::ofstream((dir / "empty.irf").string());
  Read_Irf_File((dir / "empty.irf").string(), status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(reported.back(), "Error reading IRF File: " + (dir / "empty.irf").string());
  Irf_Error_Hook = nullptr;
}

}  // namespace
