// Sablon's window driven headless by scripted menus, dialogs, file selections and answers:
// a job from the template calculated, its data file and listing written, the plotter
// started by its argument vector; the save of a job read from a CIF file asks before it
// replaces another job file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// Neutron |F|^2 of tests/data/bitio_aniso.cif (Bi and O with U_ij) by
// tests/data/make_aniso_structure_factors.py: gemmi's operators and scattering lengths,
// numpy's sum over the images of each site with their own tensors. The pattern of U = 0
// was off by up to 17 % of the strongest line: 0 0 15 had 6.80 for 1.35.
struct Square {
  int h, k, l;
  double f2;
};
const Square kAniso[] = {{0, 0, 1, 0.311803},  {0, 0, 2, 1.772616},  {1, 0, 0, 4.021466},  {1, 1, 0, 0.047797},
                         {1, 1, 1, 7.734988},  {1, 0, 5, 3.223730},  {0, 0, 10, 3.060169}, {2, 2, 6, 0.169364},
                         {4, 0, 0, 3.769172},  {0, 0, 15, 1.350422}, {3, 1, 8, 0.653834},  {2, 1, 11, 0.148672}};
// The same with z of Bi typed as 0.40010 and its Biso as 1.0 (isotropic from then on).
const Square kTyped[] = {{0, 0, 1, 0.317149},  {0, 0, 2, 1.791988},  {1, 0, 0, 3.998174},  {1, 1, 0, 0.042917},
                         {1, 1, 1, 7.709320},  {1, 0, 5, 3.700771},  {0, 0, 10, 4.725990}, {2, 2, 6, 0.267442},
                         {4, 0, 0, 3.484919},  {0, 0, 15, 3.258644}, {3, 1, 8, 0.549206},  {2, 1, 11, 0.537572}};

// The |F|^2 of the last calculation against a table; indices up to the Laue class 4/mmm.
void Expect_Squares(const Square (&table)[12], const std::string& what) {
  for (const Square& e : table) {
    bool found = false;
    for (const auto& r : sablon::Calculation().Reflections.Reflections) {
      const int a = std::abs(r.Hkl[0]), b = std::abs(r.Hkl[1]);
      if (std::max(a, b) != std::max(e.h, e.k) || std::min(a, b) != std::min(e.h, e.k) || std::abs(r.Hkl[2]) != e.l)
        continue;
      found = true;
      EXPECT_NEAR(r.Fc * r.Fc, e.f2, 2e-4 * std::max(e.f2, 1.0)) << what << ": " << e.h << " " << e.k << " " << e.l;
    }
    EXPECT_TRUE(found) << what << ": " << e.h << " " << e.k << " " << e.l;
  }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Every way the program reads the structure: the CIF with U_ij, the CIF with B_ij, job
// files with Beta and with U_ij lines, and the job file the program saves from the CIF.
// The calculation through the dialog takes the tensors and the six decimals of z as read
// (the dialog's grid shows a Biso and five decimals).
TEST_F(Sablon_Window, AnisotropicDisplacementsAndCoordinatesAsRead) {
  const std::string cif = Slurp(fs::path(RVS_TEST_DATA) / "bitio_aniso.cif");
  std::ofstream("bi_u.cif") << cif;
  std::string b = Replaced(cif, "_atom_site_aniso_U_", "_atom_site_aniso_B_");
  b = Replaced(b, "Bi1 0.010 0.010 0.040", "Bi1 0.7895684 0.7895684 3.1582734");
  b = Replaced(b, "O1 0.030 0.005 0.010", "O1 2.3687051 0.3947842 0.7895684");
  std::ofstream("bi_b.cif") << b;
  const std::string head = "Title  BiTiO\nCell 3.9 3.9 12.5 90 90 90\nSpgr P 4/m m m\nJobtype neutrons\n";
  std::ofstream("bi_beta.gmx") << head
                               << "Atom Bi1 Bi 0.5 0.5 0.400098 0.0 0.125\nBeta 0.01297778 0.01297778 0.005053237 0 0 0\n"
                                  "Atom Ti1 Ti 0 0 0 0.7895684 0.0625\n"
                                  "Atom O1 O 0.5 0 0 0.0 0.125\nBeta 0.03893335 0.006488892 0.001263309 0 0 0\n";
  std::ofstream("bi_uij.gmx") << head
                              << "Atom Bi1 Bi 0.5 0.5 0.400098 0.0 0.125\nU_ij 0.010 0.010 0.040 0 0 0\n"
                                 "Atom Ti1 Ti 0 0 0 0.7895684 0.0625\n"
                                 "Atom O1 O 0.5 0 0 0.0 0.125\nU_ij 0.030 0.005 0.010 0 0 0\n";
  // The group by its sixteen operators, no symbol.
  std::string symm = "Title  BiTiO\nCell 3.9 3.9 12.5 90 90 90\nJobtype neutrons\n";
  for (const char* op : {"x,y,z", "-x,-y,z", "-y,x,z", "y,-x,z", "-x,y,-z", "x,-y,-z", "y,x,-z", "-y,-x,-z", "-x,-y,-z",
                         "x,y,-z", "y,-x,-z", "-y,x,-z", "x,-y,z", "-x,y,z", "-y,-x,z", "y,x,z"})
    symm += std::string("Symm ") + op + "\n";
  std::ofstream("bi_symm.gmx") << symm << Slurp("bi_uij.gmx").substr(head.size());
  for (const char* name : {"bi_u.cif", "bi_b.cif", "bi_beta.gmx", "bi_uij.gmx", "bi_symm.gmx"}) {
    Run(std::string("menu 40002\nfile ") + name + "\nmenu 40009\nmenu 40008\n");
    Expect_Squares(kAniso, name);
    ASSERT_GE(sablon::Calculation().Atoms.N_Atoms, 1) << name;
    EXPECT_EQ(sablon::Calculation().Atoms.Atoms[0].X[2], 0.400098f) << name;
  }
  // Saved as a job and read back: the same structure factors, the job file keeps z whole and
  // the tensors as betas.
  Run("menu 40002\nfile bi_u.cif\nmenu 40003\nmenu 40002\nfile bi_u.gmx\nmenu 40009\nmenu 40008\n");
  Expect_Squares(kAniso, "bi_u.gmx");
  const std::string job = Slurp("bi_u.gmx");
  EXPECT_NE(job.find("\nAtom Bi1       Bi        0.5000        0.5000      0.400098      0.0000      0.1250\n"),
            std::string::npos)
      << job;
  EXPECT_NE(job.find("\nBeta  0.01297"), std::string::npos) << job;
  // The job of a group without a symbol keeps its operators.
  Run("menu 40002\nfile bi_symm.gmx\nmenu 40006\nfile bi_again.gmx\nmenu 40002\nfile bi_again.gmx\nmenu 40009\nmenu 40008\n");
  Expect_Squares(kAniso, "bi_again.gmx");
  EXPECT_NE(Slurp("bi_again.gmx").find("\nSymm -y,-x,z\n"), std::string::npos) << Slurp("bi_again.gmx");
}

// A field typed over takes what was typed: z of Bi as 0.40010 and its Biso as 1.0 (the atom
// is then isotropic); the other atoms keep their tensors.
TEST_F(Sablon_Window, TypedAtomFieldsReplaceWhatWasRead) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "bitio_aniso.cif", "bi_u.cif");
  Run("menu 40002\nfile bi_u.cif\ncell 102 1034 5 1 0.40010\ncell 102 1034 6 1 1.0\nmenu 40009\nmenu 40008\nbox no\n");
  Expect_Squares(kTyped, "typed");
  const auto& atoms = sablon::Calculation().Atoms.Atoms;
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].Th_Type, "isotr");
  EXPECT_EQ(atoms[2].Th_Type, "aniso");
}

// A supercell of undisplaced atoms (RandomB 0) gives the pattern of the cell, N1 N2 N3 times
// (m |F|^2 / V of a cell N1 N2 N3 times larger): every image of an anisotropic atom carries
// its own tensor on the supercell's axes.
TEST_F(Sablon_Window, UndisplacedSupercellGivesThePatternOfTheCell) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "bitio_aniso.cif", "bi_u.cif");
  Run("menu 40002\nfile bi_u.cif\nmenu 40009\nmenu 40008\n");
  const std::vector<float> cell(sablon::Calculation().Pattern.ycalc.begin(),
                                sablon::Calculation().Pattern.ycalc.begin() + sablon::Calculation().Pattern.npts);
  ASSERT_FALSE(cell.empty());
  const float top = *std::max_element(cell.begin(), cell.end());
  Run("menu 40002\nfile bi_u.cif\nfield 102 1037 1\nfield 102 1031 0\n"
      "cell 102 1028 1 1 2\ncell 102 1028 2 1 1\ncell 102 1028 3 1 2\nmenu 40009\nmenu 40008\nbox no\n");
  ASSERT_EQ(sablon::Calculation().Atoms.N_Atoms, 4 * 5) << kit::headless::Transcript();
  const auto& super = sablon::Calculation().Pattern;
  ASSERT_EQ(super.npts, static_cast<int>(cell.size()));
  for (std::size_t i = 0; i < cell.size(); ++i)
    ASSERT_NEAR(super.ycalc[i], 4.0f * cell[i], 4.0f * 2e-4f * top) << "2theta " << super.x[i];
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
