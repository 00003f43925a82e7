// Ondara's window driven headless: an input file opened, the Fourier engine (a stub started
// by its argument vector) run once per command with its exit status checked, the map it
// wrote read, a failed run leaving no map shown, the listing viewed, bad files refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "lib/symmetry/space_groups.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/ondara_window.h"

namespace {

namespace fs = std::filesystem;

const char* kInput =
    " Title  Rutile Fobs\n Cell  4.5937  4.5937  2.9587   90.00   90.00   90.00\n Spgr P 42/M N M\n"
    " Fourier fobs\n File fou rutile.fou\n File bin\n Form h k l fo fc sf ph\n End\n";

// The stub engine writes a small map and a listing beside the input file.
void Write_Engine_Output(const std::string& base) {
  ondara::Map_State& m = ondara::Map();
  m = ondara::Map_State{};
  m.Map_Title = "Rutile Fobs";
  gemlat::Set_Cell_From_Params({4.5937f, 4.5937f, 2.9587f}, {90, 90, 90}, m.Map_Cell);
  gemlat::Set_SpaceGroup("P 42/m n m", m.Map_SpG);
  m.Ngrid = {4, 4, 3};
  m.Rho = gemlat::Array3<float>(4, 4, 3, 1.5f);
  for (int a = 0; a < 3; ++a) {
    m.Map_Limits[static_cast<std::size_t>(a)] = {0.0f, 1.0f};
    m.Grid_Step[static_cast<std::size_t>(a)] = 1.0f / static_cast<float>(m.Ngrid[static_cast<std::size_t>(a)]);
  }
  m.Npeaks = 2;   // a search that found nothing: no list follows
  std::string msg;
  ASSERT_TRUE(ondara::Write_Binary_Map(base + ".bin", msg)) << msg;
  std::ofstream(base + ".fout") << " Listing of the Fourier engine\n";
}

class Ondara_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("ondaraw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream("rutile.inp") << kInput;
    // The settings and last-directory files of the run go to a home of the test's own.
    old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir_.c_str(), 1);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string& transcript) {
      ADD_FAILURE() << reason << "\n" << transcript;
      throw std::runtime_error("starved");
    });
    osys::Set_Run_Hook([this](const std::vector<std::string>& argv, const osys::Run_Options&) {
      runs_.push_back(argv);
      osys::Run_Result r;
      r.started = engine_present_;
      r.exit_status = engine_status_;
      if (engine_present_ && engine_status_ == 0 && write_map_) Write_Engine_Output("rutile");
      return r;
    });
  }
  void TearDown() override {
    osys::Set_Run_Hook(nullptr);
    kit::headless::Set_Starved_Hook(nullptr);
    fs::current_path(old_);
    if (!old_home_.empty()) setenv("HOME", old_home_.c_str(), 1);
  }
  std::string old_home_;
  void Run(const std::string& script, std::vector<std::string> args = {}) {
    kit::headless::Set_Script(script);
    try {
      ondara::Run_Ondara(args);
    } catch (const std::runtime_error&) {
    }
  }
  fs::path dir_, old_;
  std::vector<std::vector<std::string>> runs_;
  bool engine_present_ = true, write_map_ = true;
  int engine_status_ = 0;
};

TEST_F(Ondara_Window, OpenRunOnceAndViewTheListing) {
  // a run that ends well draws its map; leaving the graphics mode gives the menu back
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nmenu 40033\nmenu 40008\nmenu 40024\n");
  ASSERT_EQ(runs_.size(), 1u) << kit::headless::Transcript();   // once per command
  EXPECT_EQ(runs_[0], (std::vector<std::string>{"fourier", "rutile.inp"}));
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  EXPECT_EQ(ondara::Map().Npeaks, 0);   // the search found none: the map opens all the same
  EXPECT_TRUE(kit::headless::Transcript_Contains("Map 4 x 4 x 3 read from rutile.bin")) << kit::headless::Transcript();
  EXPECT_TRUE(kit::headless::Transcript_Contains("View of calculations"));
  EXPECT_EQ(ondara::Program().Job.Column_Order[5], 6);
  // The exit keeps the working directory for the next start.
  std::ifstream in(dir_ / ".ondara_dir");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(fs::path(kept), fs::current_path());
}

TEST_F(Ondara_Window, AFailedRunShowsNoMap) {
  Write_Engine_Output("rutile");   // the map of an earlier run
  engine_status_ = 3;
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("fourier ended with status 3")) << kit::headless::Transcript();
  EXPECT_FALSE(ondara::Program().Map_Loaded);
  // A run that ends well but writes no new map does not show the old one either.
  engine_status_ = 0;
  write_map_ = false;
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("no new binary map rutile.bin")) << kit::headless::Transcript();
  EXPECT_FALSE(ondara::Program().Map_Loaded);
  // No engine on the machine.
  engine_present_ = false;
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("the program fourier could not be started")) << kit::headless::Transcript();
}

TEST_F(Ondara_Window, CommandLineFilesAndKinds) {
  Run("menu 40033\nmenu 40024\n", {"rutile.inp"});   // an input file: the engine runs at once
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  runs_.clear();
  Run("menu 40033\nmenu 40024\n", {"rutile.bin"});   // a map: shown without a run
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  std::ofstream("job.v2.txt") << "x\n";
  Run("menu 40026\nfile job.v2.txt\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("Input file type is unknown")) << kit::headless::Transcript();
  Run("box ok\nmenu 40024\n", {"none.inp"});
  EXPECT_TRUE(kit::headless::Transcript_Contains("Input Control File Not Found")) << kit::headless::Transcript();
  // A kind from the last "." of the name: job.v2.inp is an input file.
  std::ofstream("job.v2.inp") << kInput;
  Run("menu 40026\nfile job.v2.inp\nmenu 40027\nfile saved\nmenu 40024\n");
  EXPECT_TRUE(fs::exists("saved.inp")) << kit::headless::Transcript();
  EXPECT_EQ(ondara::File_Kind_Of("a.b.inp"), 0);
  EXPECT_EQ(ondara::File_Kind_Of("dir.x/map"), -1);
}

}  // namespace

#include "platform/kit/graphics.h"
#include "tools/ondara/settings_file.h"

namespace {

TEST(Ondara_Settings, WrittenReadBackAndApplied) {
  namespace fs = std::filesystem;
  const fs::path home = fs::path(::testing::TempDir()) / "ondara_home";
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  kit::Kit_Init();
  ondara::Default_Settings();
  ondara::Settings().Level_Colour_Set = 3;
  ondara::Settings().User_Colours[0] = {255, 0, 0};
  ondara::Settings().Level_Style[4] = {201, 2, 3};
  ondara::Settings().Browser_Command = "firefox";
  ASSERT_TRUE(ondara::Write_Settings_File("ONDARA", true));
  std::ifstream in(home / ".rvs" / "ondara.set");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\n  3\n            255    0    1\n"), std::string::npos) << text.str();
  ondara::Default_Settings();
  ondara::Read_Settings_File("ONDARA", true);
  EXPECT_EQ(ondara::Settings().Level_Colour_Set, 3);
  EXPECT_EQ(ondara::Settings().User_Colours[0], (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ondara::Settings().Level_Style[4].Line_Type, 2);
  EXPECT_EQ(ondara::Settings().Browser_Command, "firefox");
  ondara::Apply_Settings_Colours();
  EXPECT_EQ(kit::Palette_Colour(197), 0xFF0000);
  // A second data line of two numbers keeps the colour set.
  std::ofstream(home / ".rvs" / "ondara.set") << "! c\n 16777215 0\n 2 2\n";
  ondara::Default_Settings();
  ondara::Read_Settings_File("ONDARA", true);
  EXPECT_EQ(ondara::Settings().Level_Colour_Set, 1);
  // The last directory: the toolbar's later non-empty LastD line wins; without one, none.
  fs::create_directories(home / "work");
  std::ofstream(home / ".rvs" / "trv.set") << "  LastDirectory = \n  LastDirectory = " << (home / "work").string() << "\n";
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(ondara::Last_Directory("", true), (home / "work").string());
  fs::current_path(cwd);
  std::ofstream(home / ".rvs" / "trv.set") << "! nothing\n";
  std::ofstream(home / ".ondara_dir") << "/tmp\n";
  EXPECT_EQ(ondara::Last_Directory("", true), "");
  fs::current_path(cwd);
  if (!old_home.empty()) setenv("HOME", old_home.c_str(), 1);
}

}  // namespace
