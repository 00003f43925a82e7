// Sablon's window driven headless by scripted menus, dialogs, file selections and answers:
// a job from the template calculated, its data file and listing written, the plotter
// started by its argument vector; the save of a job read from a CIF file asks before it
// replaces another job file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/sablon/powder_pattern.h"
#include "tools/sablon/sablon_window.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Sablon_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("sablonw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile.cif", dir_ / "rutile.cif");
    old_ = fs::current_path();
    fs::current_path(dir_);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([this](const std::string& reason, const std::string& transcript) {
      if (expect_starved_) starved_ = reason;
      else ADD_FAILURE() << reason << "\n" << transcript;
      throw std::runtime_error("starved");
    });
    osys::Set_Run_Hook([this](const std::vector<std::string>& argv, const osys::Run_Options&) {
      started_.push_back(argv);
      osys::Run_Result r;
      r.started = true;
      r.exit_status = 0;
      return r;
    });
    sablon::Set_Supercell_Seed_Hook([] { return 5u; });
  }
  void TearDown() override {
    osys::Set_Run_Hook(nullptr);
    kit::headless::Set_Starved_Hook(nullptr);
    sablon::Set_Supercell_Seed_Hook(nullptr);
    fs::current_path(old_);
  }
  void Run(const std::string& script) {
    kit::headless::Set_Script(script);
    try {
      sablon::Run_Sablon({});
    } catch (const std::runtime_error&) {
    }
  }
  fs::path dir_, old_;
  std::vector<std::vector<std::string>> started_;
  bool expect_starved_ = false;
  std::string starved_;
};

TEST(Sablon_Resources, EveryControlTheCodeUsesExistsWithItsKind) {
  kit::Kit_Init();
  sablon::Register_Resources();
  using namespace sablon;
  const kit::Control_Use uses[] = {
      {kMain_Dialog, kFld_Title, kit::Ctl_Edit},           {kMain_Dialog, kFld_Spgr, kit::Ctl_Edit},
      {kMain_Dialog, kFld_Cell, kit::Ctl_Grid},            {kMain_Dialog, kFld_Super_On, kit::Ctl_Check_Box},
      {kMain_Dialog, kFld_RandomB, kit::Ctl_Real_Edit},    {kMain_Dialog, kFld_Supercell, kit::Ctl_Grid},
      {kMain_Dialog, kFld_Natoms, kit::Ctl_Integer_Spinner}, {kMain_Dialog, kFld_Atoms, kit::Ctl_Grid},
      {kMain_Dialog, kFld_Xrays, kit::Ctl_Radio},          {kMain_Dialog, kFld_Neutrons, kit::Ctl_Radio},
      {kMain_Dialog, kFld_Lambda, kit::Ctl_Real_Edit},     {kMain_Dialog, kFld_UVWX, kit::Ctl_Grid},
      {kMain_Dialog, kFld_Range, kit::Ctl_Grid},           {kMain_Dialog, kFld_Background, kit::Ctl_Real_Edit},
      {kMain_Dialog, kFld_Ls, kit::Ctl_Real_Edit},         {kMain_Dialog, kFld_Gs, kit::Ctl_Real_Edit},
      {kMain_Dialog, kFld_Work_Dir, kit::Ctl_Edit},        {kMain_Dialog, kFld_Browse, kit::Ctl_Push_Button},
      {kMain_Dialog, kFld_Output, kit::Ctl_Edit},          {kMain_Dialog, kFld_Atoms_List, kit::Ctl_Check_Box},
      {kMain_Dialog, kFld_Refl_List, kit::Ctl_Check_Box},
  };
  EXPECT_TRUE(kit::Check_Control_Uses(uses).empty());
  for (int item : {kMenu_Open, kMenu_Save, kMenu_New, kMenu_Close, kMenu_Save_As, kMenu_Print, kMenu_Exit, kMenu_Calculate,
                   kMenu_Manual, kMenu_About, kMenu_View, kMenu_Template})
    EXPECT_TRUE(kit::Menu_Resource_Exists(kMain_Menu)) << item;
}

TEST_F(Sablon_Window, JobCommandsAreGreyedBeforeAJob) {
  expect_starved_ = true;
  Run("menu 40009\n");
  EXPECT_NE(starved_.find("menu item 40009 is greyed"), std::string::npos) << starved_;
  starved_.clear();
  Run("menu 40003\n");
  EXPECT_NE(starved_.find("menu item 40003 is greyed"), std::string::npos) << starved_;
}

TEST_F(Sablon_Window, TemplateJobCalculatedAndPlotted) {
  Run("menu 40014\nfile SrTiO3_Template.gmx\n"
      "menu 40009\n"
      "menu 40013\nedit close\n"
      "menu 40008\n");
  EXPECT_TRUE(fs::exists("SrTiO3_Template.gmx"));
  ASSERT_TRUE(fs::exists("SrTiO3_Template_sablon.dat")) << kit::headless::Transcript();
  ASSERT_TRUE(fs::exists("SrTiO3_Template.powder"));
  EXPECT_NE(Slurp("SrTiO3_Template.powder").find(" => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"),
            std::string::npos);
  ASSERT_EQ(started_.size(), 1u) << kit::headless::Transcript();
  EXPECT_EQ(started_[0], (std::vector<std::string>{"grafel-2006", "SrTiO3_Template_sablon.dat"}));
  EXPECT_TRUE(kit::headless::Transcript_Contains("Sablon Text Editor")) << kit::headless::Transcript();
}

// A template named without an extension is saved as a .gmx job and read back into the
// form.
TEST_F(Sablon_Window, TemplateWithoutExtensionIsSavedAsAGmxJob) {
  Run("menu 40014\nfile plain\nmenu 40008\n");
  EXPECT_TRUE(fs::exists("plain.gmx"));
  EXPECT_FALSE(fs::exists("plain"));
  EXPECT_FALSE(kit::headless::Transcript_Contains("unknown")) << kit::headless::Transcript();
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 102 1002 \"Powder diffraction pattern calculation for SrTiO3\""))
      << kit::headless::Transcript();
}

// An X-ray calculation's data file is titled for X-rays; a structure opened after another
// job writes its own data file, not the one of the job before.
TEST_F(Sablon_Window, AnXrayCalculationIsTitledForXrays) {
  Run("menu 40014\nfile before\nmenu 40002\nfile rutile.cif\nmenu 40009\nmenu 40008\n");
  EXPECT_TRUE(fs::exists("rutile_sablon.dat")) << kit::headless::Transcript();
  EXPECT_FALSE(fs::exists("before_sablon.dat"));
  fs::remove("rutile_sablon.dat");
  // A job of the program's own start: the default title, for X-rays.
  sablon::Job() = sablon::Sablon_Job{};
  sablon::Set_Default_Conditions();
  Run("menu 40002\nfile rutile.cif\nfield 102 1014 1\nmenu 40009\nmenu 40008\nbox no\n");   // the edit not saved: Exit asks
  ASSERT_TRUE(fs::exists("rutile_sablon.dat")) << kit::headless::Transcript();
  const std::string data = Slurp("rutile_sablon.dat");
  EXPECT_NE(data.find("Default Powder Pattern (X-rays)"), std::string::npos) << data.substr(0, 200);
  EXPECT_EQ(data.find("(neutrons)"), std::string::npos);
}

TEST_F(Sablon_Window, SavingAJobReadFromACifAsksBeforeReplacingAnotherJobFile) {
  std::ofstream("rutile.gmx") << "a job file of another calculation\n";
  Run("menu 40002\nfile rutile.cif\n"
      "menu 40003\nbox no\n"
      "menu 40008\n");
  EXPECT_EQ(Slurp("rutile.gmx"), "a job file of another calculation\n");
  Run("menu 40002\nfile rutile.cif\n"
      "menu 40003\nbox yes\n"
      "menu 40008\n");
  EXPECT_NE(Slurp("rutile.gmx").find("Spgr P 42/m n m"), std::string::npos) << Slurp("rutile.gmx");
}

// A file that cannot be read is named and leaves the job open before; an edited job asks
// before Exit (Cancel stays), a calculation alone is no edit.
TEST_F(Sablon_Window, AJunkFileKeepsTheJobAndExitAsksAboutEdits) {
  std::ofstream("junk.gmx") << "garbage that is no structure\nCell 1 2 x\n";
  Run("menu 40002\nfile rutile.cif\nmenu 40002\nfile junk.gmx\nmenu 40009\n"
      "field 102 1002 An edited title\nmenu 40008\nbox cancel\nmenu 40008\nbox no\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("The file junk.gmx cannot be read: ")) << kit::headless::Transcript();
  EXPECT_EQ(sablon::Job().Code, "rutile");
  EXPECT_TRUE(fs::exists("rutile_sablon.dat"));
  EXPECT_TRUE(kit::headless::Transcript_Contains("The job has changes that are not saved.\\r\\nSave them to rutile.gmx?"));
}

TEST_F(Sablon_Window, DialogValuesAreCheckedBeforeACalculation) {
  // A step of 0 in the range grid: the error box, nothing calculated.
  Run("menu 40002\nfile rutile.cif\n"
      "cell 102 1019 2 1 0\n"
      "menu 40009\nbox ok\n"
      "menu 40008\nbox no\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("Problem reading Thmin, Step, Thmax parameters!")) << kit::headless::Transcript();
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(fs::exists("rutile_sablon.dat"));
}

}  // namespace

namespace {

TEST(Sablon_Program, RunsAScriptAndNeedsADisplayWithoutOne) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "sablon_program";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script.txt") << "menu 40014\nfile SrTiO3_Template.gmx\nmenu 40009\nmenu 40008\n";
  setenv("RVS_KIT_SCRIPT", (dir / "script.txt").c_str(), 1);
  setenv("RVS_KIT_TRANSCRIPT", (dir / "transcript.txt").c_str(), 1);
  osys::Run_Options opt;
  opt.working_directory = dir.string();
  opt.stdin_file = "/dev/null";
  opt.stdout_file = (dir / "out.txt").string();
  osys::Run_Result r = osys::Run({SABLON_PATH}, opt);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(fs::exists(dir / "SrTiO3_Template_sablon.dat"));
  EXPECT_TRUE(fs::exists(dir / "SrTiO3_Template.powder"));
  std::ifstream in(dir / "transcript.txt");
  std::stringstream t;
  t << in.rdbuf();
  EXPECT_NE(t.str().find("grafel-2006"), std::string::npos) << t.str();
  unsetenv("RVS_KIT_SCRIPT");
  unsetenv("RVS_KIT_TRANSCRIPT");
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  r = osys::Run({SABLON_PATH}, opt);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(r.exit_status, 2);
}

}  // namespace

namespace {

// The range grid shows the step as a user writes it, read back as the same value.
TEST(Sablon_Step, ShownAsAUserWritesIt) {
  const std::vector<std::pair<float, std::string>> cases = {
      {0.05f, "0.05"}, {0.025f, "0.025"}, {0.01f, "0.01"}, {0.0001f, "0.0001"}, {0.2f, "0.2"}, {1.0f, "1"}};
  for (const auto& [step, text] : cases) {
    EXPECT_EQ(sablon::Step_Text(step), text);
    double back = 0;
    ASSERT_TRUE(kit::Parse_Real(sablon::Step_Text(step), back));
    EXPECT_EQ(static_cast<float>(back), step);
  }
}

}  // namespace
