// Kaleo driven headless: the settings file, the input reader and its files, the node and
// spot generators, the 2D and 3D drawings, the menu commands and mouse drags, and the
// unit-cell determination.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/cell/cell_types.h"
#include "lib/math/geometry_3d.h"
#include "lib/sfac/single_reflection.h"
#include "lib/symmetry/space_groups.h"
#include "lib/geometry/rotations.h"
#include "lib/instrument/sxtal_settings.h"
#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/kaleo/kaleo_cell_search.h"
#include "tools/kaleo/kaleo_dialogs.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_points.h"
#include "tools/kaleo/kaleo_program.h"
#include "tools/kaleo/kaleo_state.h"
#include "tools/kaleo/kaleo_views.h"

namespace fs = std::filesystem;
using namespace kaleo;

namespace {

const std::string Examples = std::string(RVS_SOURCE_DIR) + "/examples/kaleo";
const std::string Golden = std::string(RVS_SOURCE_DIR) + "/tools/kaleo/tests/data";

std::string Slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void Put(const std::string& f, const std::string& text) {
  std::ofstream out(f, std::ios::binary);
  out << text;
}

// A scratch folder with the example files, made the working directory for the test.
class Kaleo_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    dir_ = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& e : fs::directory_iterator(Examples)) fs::copy(e.path(), dir_ / e.path().filename());
    fs::current_path(dir_);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    Clear_Console();
    Open_Main_Window();
    kit::Set_Window_Size(Main_Window, 800, 600);
  }
  void TearDown() override { fs::current_path(old_dir_); }
  // Runs the event loop over the script (an exit is added), by default in a main window
  // opened anew, as the program has it at its start.
  void Run(const std::string& script, bool fresh = true) {
    if (fresh) {
      Open_Main_Window();
      kit::Set_Window_Size(Main_Window, 800, 600);
    }
    kit::headless::Set_Script(script + "\nmenu 40113\n");
    Run_Event_Loop();
  }
  const kit::Display_List& Window_List() { return *kit::Target_Display_List(kit::Target_Window, Main_Window); }
  // What the view shows: the 3D picture's own list while the 3D view is on (the window
  // holds its pixels), else the window's.
  const kit::Display_List& View_List() {
    if (St.View_3D && St.Plot_Bitmap > 0) return *kit::Target_Display_List(kit::Target_Bitmap, St.Plot_Bitmap);
    return Window_List();
  }
  int Count(kit::Prim_Kind kind, bool filled) {
    int n = 0;
    for (const auto& p : View_List().items)
      if (p.kind == kind && p.filled == filled) ++n;
    return n;
  }
  fs::path dir_, old_dir_;
};

// A command's check mark as the window shows it (menu item or tool-bar button).
bool Kit_Checked(int item) { return kit::WMenuGetState(item, kit::Menu_Checked) == 1; }

// A rendered picture against the stored one (PNG bytes of the kit's writer); with
// RVS_UPDATE_PICTURES set the stored picture is written instead.
void Expect_Picture(const kit::Image& img, const std::string& name) {
  ASSERT_TRUE(kit::Write_PNG(img, name));
  const std::string stored = Golden + "/" + name;
  if (std::getenv("RVS_UPDATE_PICTURES")) fs::copy_file(name, stored, fs::copy_options::overwrite_existing);
  EXPECT_TRUE(Slurp(name) == Slurp(stored)) << "the picture " << name << " differs from the stored one";
}

std::string Console_Text() {
  std::string s;
  for (const std::string& l : Console_Lines()) s += l + "\n";
  return s;
}

// ---------------------------------------------------------------- settings file

TEST_F(Kaleo_Test, SettingsFileKeepsTheLastFolderWhole) {
  const std::string home = (dir_ / "home").string();
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  // a folder whose name is longer than any fixed field
  const fs::path deep = dir_ / std::string(120, 'd') / std::string(90, 'e');
  fs::create_directories(deep);
  fs::current_path(deep);
  Read_Settings_File();   // starts in the scratch folder: no settings file yet
  Write_Settings_File();
  const std::string written = Slurp(home + "/.rvs/kaleo.set");
  EXPECT_EQ(written, Slurp(Golden + "/kaleo_set.golden").replace(Slurp(Golden + "/kaleo_set.golden").find("@DIR@"), 5,
                                                                  deep.string()));
  // the next start goes back to it, and a later "lastd" line wins over an earlier one
  fs::current_path(dir_);
  Read_Settings_File();
  EXPECT_EQ(fs::current_path(), deep);
  // The last "lastd" line counts, the text after its "=" (the whole line without one).
  const fs::path b = dir_ / "b", x = dir_ / "LASTD x";
  fs::create_directories(b);
  fs::create_directories(x);
  std::ofstream(home + "/.rvs/kaleo.set") << "! c\n  LastDirectory = /a\nlastdir=  " << b.string() << "  \nother = /c\n";
  fs::current_path(dir_);
  Read_Settings_File();
  EXPECT_EQ(fs::current_path(), b);
  EXPECT_EQ(St.Last_Dir, b.string());
  std::ofstream(home + "/.rvs/kaleo.set") << "  LASTD x\n";
  fs::current_path(dir_);
  Read_Settings_File();
  EXPECT_EQ(St.Last_Dir, "LASTD x");
  EXPECT_EQ(fs::current_path(), x);
  fs::current_path(dir_);
}

TEST_F(Kaleo_Test, NoHomeKeepsNoSettings) {
  const char* old = std::getenv("HOME");
  const std::string keep = old ? old : "";
  unsetenv("HOME");
  Read_Settings_File();
  EXPECT_TRUE(St.Settings_Path.empty());
  Write_Settings_File();
  EXPECT_FALSE(fs::exists("/.rvs/kaleo.set") && fs::last_write_time("/.rvs/kaleo.set") > fs::file_time_type::clock::now() - std::chrono::minutes(1));
  if (!keep.empty()) setenv("HOME", keep.c_str(), 1);
}

// ---------------------------------------------------------------- 2D view of the NaCl example

TEST_F(Kaleo_Test, OpensTheReflectionFileExampleInTheLayerView) {
  Run("menu 40007\nfile nacl.gmx");
  EXPECT_TRUE(St.View_2D);
  EXPECT_FALSE(St.View_3D);
  EXPECT_EQ(St.View_Dir, 3);
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, 258);
  EXPECT_EQ(kit::Status_Bar_Text(0, 2), "      5.6402      5.6402      5.6402   90.00   90.00   90.00");
  EXPECT_EQ(kit::Status_Bar_Text(0, 4), "F m -3 m");
  // the seven parts of the status bar, the values in the sunken ones, the labels kept
  EXPECT_TRUE(kit::headless::Transcript_Contains(
      "status parts 0 7 widths 900 5000 720 850 290 600 -1 styles 0 1 0 1 0 1 0"));
  EXPECT_EQ(kit::Status_Bar_Text(0, 1), "Cell Parameters:");
  EXPECT_EQ(kit::Status_Bar_Text(0, 5), "HKL:");
  EXPECT_EQ(St.Layer_Min[2], -6);
  EXPECT_EQ(St.Layer_Max[2], 6);
  EXPECT_EQ(St.Layer[2], 0);
  EXPECT_EQ(St.Plot_Title, "L= 0");
  // the five-column file keeps its observed values and gets |F|^2 of each reflection
  for (const auto& e : St.Obs_Reflections.Reflections) {
    float f2 = 0;
    gemlat::Calc_Structure_Factor_Hkl("S", "X", e.Hkl, e.SinTh_Lda * e.SinTh_Lda, St.Atoms, St.Space_Group, f2);
    ASSERT_FLOAT_EQ(e.Fc, f2);
  }
  // the layer l = 0 within d >= 0.9: the nodes h^2 + k^2 <= 39 (a* = 1/5.6402)
  int expect = 0;
  for (int h = -7; h <= 7; ++h)
    for (int k = -7; k <= 7; ++k)
      if ((h || k) && 5.6402 / std::sqrt(double(h * h + k * k)) >= 0.9) ++expect;
  EXPECT_EQ(St.Plot_Reflections.Num_Reflections, expect);
  // observed discs drawn: the reflections of l = 0 (all even), one disc each
  int in_layer = 0;
  for (const auto& e : St.Obs_Reflections.Reflections)
    if (e.Hkl[2] == 0) ++in_layer;
  int allowed = 0;
  for (int i = 0; i < St.Plot_Reflections.Num_Reflections; ++i)
    if (!gemlat::Is_Hkl_Absent(St.Plot_Reflections.Reflections[i].Hkl, St.Space_Group)) ++allowed;
  EXPECT_EQ(Count(kit::Prim_Kind::Ellipse, true), allowed + in_layer);
}

TEST_F(Kaleo_Test, LayerCommandsStopAtTheBoundsAndTheViewPicture) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40104\nmenu 40104\nmenu 40110\nmenu 40102");
  EXPECT_EQ(St.Layer[2], 1);
  EXPECT_EQ(St.Plot_Title, "L= 1");
  std::string many = "menu 40007\nfile nacl.gmx";
  for (int i = 0; i < 9; ++i) many += "\nmenu 40104";
  Run(many);
  EXPECT_EQ(St.Layer[2], 6);
  Run("menu 40007\nfile nacl.gmx\nmenu 40114\nmenu 40110\nmenu 40110");
  EXPECT_EQ(St.View_Dir, 1);
  EXPECT_EQ(St.Plot_Title, "H= -2");
  // the picture of the layer h = -2 against the stored one
  Expect_Picture(kit::Render(Window_List()), "layer_h-2.png");
}

TEST_F(Kaleo_Test, ExportWritesTheViewShownNamedAfterTheInput) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40008\nmenu 40009\nmenu 40112\nmenu 40008");
  ASSERT_TRUE(fs::exists("nacl.ps"));
  ASSERT_TRUE(fs::exists("nacl.emf"));
  EXPECT_EQ(Slurp("nacl.emf").substr(40, 4), " EMF");
  if (fs::exists("/usr/bin/emf2svg-conv")) {
    const osys::Run_Result r = osys::Run({"/usr/bin/emf2svg-conv", "-i", "nacl.emf", "-o", "nacl.svg"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(Slurp("nacl.svg").find("ellipse"), std::string::npos);
  }
  // the last export is of the 3D view: its discs are the observed reflections
  const std::string ps = Slurp("nacl.ps");
  std::size_t arcs = 0;
  for (std::size_t at = ps.find(" arc "); at != std::string::npos; at = ps.find(" arc ", at + 1)) ++arcs;
  EXPECT_EQ(arcs, static_cast<std::size_t>(St.Obs_Reflections.Num_Reflections));
  EXPECT_FALSE(fs::exists(".ps"));
  // Print hands the view shown to the print command as PostScript
  fs::create_directories("printed");
  kit::Set_Print_Command({"/bin/cp", "--target-directory=" + (dir_ / "printed").string()});
  Run("menu 40007\nfile nacl.gmx\nmenu 40107");
  kit::Set_Print_Command({});
  int printed = 0;
  for (const auto& e : fs::directory_iterator("printed")) printed += Slurp(e.path().string()).rfind("%!PS", 0) == 0;
  EXPECT_EQ(printed, 1);
}

TEST_F(Kaleo_Test, OpenForgetsThePreviousFile) {
  Put("second.gmx", "Title second\nSpgr P 1\nCell 4 4 4 90 90 90\nD_MIN 2.0\n");
  Run("menu 40007\nfile nacl.gmx\nmenu 40007\nfile second.gmx");
  EXPECT_EQ(St.Title, "second");
  EXPECT_TRUE(St.Hkl_File.empty());
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, 0);
  EXPECT_EQ(St.Atoms.N_Atoms, 0);
}

// A text saved in the ASCII editor's window of the input file is what the view then shows,
// read again at the next message while the window stays open and when it closes after the
// save it asked for; a text that cannot be read is said, and the view read before stays.
TEST_F(Kaleo_Test, TheInputFileSavedInTheEditorIsReadAgain) {
  const std::string head = "Title NaCl\nSpgr F m -3 m\nCell 5.6402 5.6402 5.6402 90 90 90\nAtom Na Na 0.0 0.0 0.0 1.20\n"
                           "Atom Cl Cl 0.5 0.5 0.5 1.20\nRADIATION X-rays\nWAVE 1.54056\nD_MIN 0.9\n";
  Put("nohkl.gmx", head);
  Run("menu 40007\nfile nohkl.gmx\nmenu 40115\nedit type HKLFIL nacl.hkl\\n\nedit save\nmenu 40104");
  EXPECT_EQ(St.Hkl_File, "nacl.hkl");
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, 258);
  EXPECT_TRUE(St.Show_Observed);

  Put("nohkl.gmx", head);
  Run("menu 40007\nfile nohkl.gmx\nmenu 40115\nedit type HKLFIL nacl.hkl\\n\nclose 1\nbox yes");
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, 258);
  EXPECT_NE(Slurp("nohkl.gmx").find("HKLFIL nacl.hkl"), std::string::npos);

  kit::headless::Clear_Transcript();
  Run("menu 40007\nfile nacl.gmx\nmenu 40104\nmenu 40115\nedit type CELL 3 3 3\\n\nedit save\nmenu 40104\nbox ok");
  EXPECT_TRUE(kit::headless::Transcript_Contains("The number of items for defining the Cell Parameters is wrong"))
      << kit::headless::Transcript();
  EXPECT_FALSE(St.Read_Error);
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, 258);
  EXPECT_EQ(St.Layer[2], 2);   // the layer stepped to before, and once more after the box
  EXPECT_EQ(kit::Status_Bar_Text(0, 2), "      5.6402      5.6402      5.6402   90.00   90.00   90.00");
}

// ---------------------------------------------------------------- the input reader

struct Bad_Input {
  const char* name;
  const char* gmx;
  const char* extra_file;
  const char* extra_text;
  const char* message;
};

TEST_F(Kaleo_Test, BadInputGivesTheReadersMessage) {
  const Bad_Input cases[] = {
      {"cell", "Title t\nSpgr P 1\nCell 4 4 4 90 90 90\nCELL 3 3 3\n", "", "",
       "The number of items for defining the Cell Parameters is wrong"},
      {"wave", "Spgr P 1\nCell 4 4 4 90 90 90\nWAVE 1.5 1.6\n", "", "", "Error reading the Wavelength"},
      {"dmin", "Spgr P 1\nCell 4 4 4 90 90 90\nD_MIN 0\n", "", "", "d_min must be a positive"},
      {"dmin_neg", "Spgr P 1\nCell 4 4 4 90 90 90\nDMIN -1\n", "", "", "d_min must be a positive"},
      {"hkl_missing", "Spgr P 1\nCell 4 4 4 90 90 90\nHKLFIL none.hkl\n", "", "",
       "Reflection file not found. Please check it!"},
      {"hkl_bad_line", "Spgr P 1\nCell 4 4 4 90 90 90\nHKLFIL bad.hkl\n", "bad.hkl",
       "1 0 0 10 1\n0 1 0 12 1\n1 1 0 x 1\n", "line 3 does not hold 5 numbers"},
      {"difgeom", "Spgr P 1\nCell 4 4 4 90 90 90\nDIFGEOM 1 2\n", "", "", "Error reading the Diffractometer Geometry"},
      {"angles", "Spgr P 1\nCell 4 4 4 90 90 90\nDIFGEOM 1\nANGFIL a.ang\n", "a.ang", "20 10 0 0\n20 10 0\n",
       "Error reading the angles for (4C+0D)"},
      {"geometry", "Spgr P 1\nCell 4 4 4 90 90 90\nANGFIL a.ang\n", "a.ang", "20 10 0 0\n",
       "Diffractometer Geometry not known!"},
      {"eld", "Spgr P 1\nCell 4 4 4 90 90 90\nELDFIL none.eld\n", "", "",
       "Electron diffraction file not found. Please check it!"},
      {"points", "Spgr P 1\nCell 4 4 4 90 90 90\nREFFIL p.ref\n", "p.ref", "1 2 3\n", "No valid reflections"},
      {"species", "Spgr P 1\nCell 4 4 4 90 90 90\nAtom Q1 Qq 0 0 0 1\nD_MIN 1.5\n", "", "", "was not found"},
      {"tiny_dmin", "Spgr P 1\nCell 40 40 40 90 90 90\nAtom C1 C 0 0 0 1\nD_MIN 0.05\n", "", "",
       "Too many reflections within d_min"},
  };
  for (const Bad_Input& c : cases) {
    SCOPED_TRACE(c.name);
    Put(std::string(c.name) + ".gmx", c.gmx);
    if (*c.extra_file) Put(c.extra_file, c.extra_text);
    kit::headless::Clear_Transcript();
    St.Input_File = std::string(c.name) + ".gmx";
    Read_Input_File();
    EXPECT_TRUE(St.Read_Error);
    EXPECT_TRUE(kit::headless::Transcript_Contains(c.message)) << kit::headless::Transcript();
  }
}

TEST_F(Kaleo_Test, ReflectionFileIsDecidedOnItsDataLines) {
  // a trailing blank line no longer throws the file away
  Put("five.hkl", "2 0 0 100 3\n1 1 1 50 2\n\n");
  Put("five.gmx", "Spgr F m -3 m\nCell 5.64 5.64 5.64 90 90 90\nAtom Na Na 0 0 0 1\nHKLFIL five.hkl\n");
  St.Input_File = "five.gmx";
  Read_Input_File();
  ASSERT_FALSE(St.Read_Error);
  ASSERT_EQ(St.Obs_Reflections.Num_Reflections, 2);
  EXPECT_EQ(St.Obs_Reflections.Reflections[1].Hkl, (Vec3i{1, 1, 1}));
  EXPECT_FLOAT_EQ(St.Obs_Reflections.Reflections[0].Fobs, 100.0f);
  EXPECT_GT(St.Obs_Reflections.Reflections[0].Fc, 0.0f);
  // six columns with atoms: the list of the structure, |F|^2 as for a file, d >= D_Min
  Put("six.hkl", "2 0 0 100 90 3\n");
  Put("six.gmx", "Spgr F m -3 m\nCell 5.64 5.64 5.64 90 90 90\nAtom Na Na 0 0 0 1\nD_MIN 1.0\nHKLFIL six.hkl\n");
  St.Input_File = "six.gmx";
  Read_Input_File();
  ASSERT_FALSE(St.Read_Error);
  int expect = 0;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l)
        if ((h || k || l) && (h & 1) == (k & 1) && (k & 1) == (l & 1) && 5.64 / std::sqrt(double(h * h + k * k + l * l)) >= 1.0)
          ++expect;
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, expect);
  for (const auto& e : St.Obs_Reflections.Reflections) {
    ASSERT_GE(1.0f / (2.0f * e.SinTh_Lda), 1.0f - 1e-4f);
    float f2 = 0;
    gemlat::Calc_Structure_Factor_Hkl("S", "X", e.Hkl, e.SinTh_Lda * e.SinTh_Lda, St.Atoms, St.Space_Group, f2);
    ASSERT_NEAR(e.Fc, f2, 1e-3f * f2);
  }
}

TEST_F(Kaleo_Test, CentricGroupOffTheOriginGetsTheFullSphere) {
  // P n -3 n origin choice 1 has its centre off the origin (Centred 0)
  Put("c0.gmx", "Spgr P n -3 n:1\nCell 6 6 6 90 90 90\nAtom Si Si 0.1 0.2 0.3 1\nD_MIN 1.2\n");
  St.Input_File = "c0.gmx";
  Read_Input_File();
  ASSERT_FALSE(St.Read_Error);
  ASSERT_EQ(St.Space_Group.Centred, 0);
  int expect = 0;
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = -6; l <= 6; ++l) {
        if (!(h || k || l) || 6.0 / std::sqrt(double(h * h + k * k + l * l)) < 1.2) continue;
        if (!gemlat::Is_Hkl_Absent({h, k, l}, St.Space_Group)) ++expect;
      }
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, expect);
}

TEST_F(Kaleo_Test, DetectorBlockAndCells) {
  Put("psd.gmx",
      "Title psd\nSpgr P 1\nCell 4 4 4 90 90 90\nCell 5 5 5 90 90 90\nCell 6 6 6 90 90 90\nCell 7 7 7 90 90 90\n"
      "  psd_data\nname_inst   LongInstrumentName\nnh_nv_pixels 1024 512\npixel_mm_hv x 2\nLAMBDA 0.7 0.8\n");
  St.Input_File = "psd.gmx";
  Read_Input_File();
  ASSERT_FALSE(St.Read_Error);
  EXPECT_EQ(St.N_Cells, 3);
  EXPECT_FLOAT_EQ(St.Cells[2].Lengths[0], 6.0f);
  EXPECT_EQ(gemlat::Detector_Geometry.Name, "LongInstrume");
  EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_X, 1024);
  EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_Z, 512);
  EXPECT_FLOAT_EQ(gemlat::Detector_Geometry.Pixel_Size_X, 2.5f);
  // the default taken is said, with the line
  EXPECT_NE(Console_Text().find(" => Line 10 of psd.gmx (pixel_mm_hv x 2) does not read ('x' is no number): the pixel sizes 2.5 1.5625 are taken"),
            std::string::npos)
      << Console_Text();
  EXPECT_FLOAT_EQ(St.Wavelength, 0.7f);
}

// A keyword stands first on its line: a title holding "cell" and "wave" hid the CELL lines
// (no second cell) and the WAVE line (the default wavelength).
TEST_F(Kaleo_Test, KeywordsInsideTheTitleAreNone) {
  Put("title.gmx", "Title a microwave cell\nSpgr P 1\nCell 4 4 4 90 90 90\nCell 5 5 5 90 90 90\nWAVE 0.9\n"
                   "D_MIN 1.5\n");
  St.Input_File = "title.gmx";
  Read_Input_File();
  ASSERT_FALSE(St.Read_Error) << kit::headless::Transcript();
  EXPECT_EQ(St.Title, "a microwave cell");
  EXPECT_EQ(St.N_Cells, 2);
  EXPECT_FLOAT_EQ(St.Cells[1].Lengths[0], 5.0f);
  EXPECT_FLOAT_EQ(St.Wavelength, 0.9f);
  EXPECT_FLOAT_EQ(St.D_Min, 1.5f);
}

// ---------------------------------------------------------------- plane file

TEST(Kaleo_Planes, ReadsSortsAndKeepsLabelsWithTheirPlanes) {
  std::istringstream in(
      "# comment\ncamera_constant 2.0\nreciprocal_bases\n"
      "1.0 5 90 ! first\n1.0 4 90 15 ! second\n0.5 3 80 20 L ! third\n3 4 0 0 C\n"
      "end_reciprocal_bases\nangular_tolerance abc\n");
  St.ED_Planes = {};
  Clear_Console();
  Read_ED_Planes(in);
  ASSERT_EQ(St.N_ED_Planes, 4);
  // scaled by the camera constant, sorted by |u1|, the leading run of equal |u1| by |u2|
  const float u1[4] = {2, 2, 2, 12}, u2[4] = {6, 8, 10, 10}, ref[4] = {20, 15, 0, 0};
  const char* labels[4] = {" third", " second", " first", " Input plane number:   4"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(St.ED_Planes[i].U1_Module, u1[i]);
    EXPECT_FLOAT_EQ(St.ED_Planes[i].U2_Module, u2[i]);
    EXPECT_FLOAT_EQ(St.ED_Planes[i].Ref_Angle, ref[i]);
    EXPECT_EQ(St.ED_Plane_Label[i], labels[i]);   // the labels move with their planes
    EXPECT_EQ(St.ED_Planes[i].Cent_Type, 'P');
    EXPECT_TRUE(St.ED_Planes[i].Visible);
  }
  EXPECT_NEAR(St.ED_Planes[3].Angle_U1_U2, 53.1301f, 1e-3f);   // the C net: 2 u1 and the diagonal
  EXPECT_FLOAT_EQ(St.Angular_Tolerance, 3.0f);
  EXPECT_NE(Console_Text().find(" => Error reading angular_tolerance, line-> angular_tolerance abc"), std::string::npos);
  // the listing
  Clear_Console();
  List_ED_Planes();
  EXPECT_EQ(Console_Text(), Slurp(Golden + "/planes_listing.golden"));
  // a letter other than P, C and L stays, and sets no lengths
  std::istringstream q("reciprocal_bases\n1 1 1 1 Q\n");
  St.ED_Planes = {};
  Read_ED_Planes(q);
  ASSERT_EQ(St.N_ED_Planes, 1);
  EXPECT_EQ(St.ED_Planes[0].Cent_Type, 'Q');
  EXPECT_FLOAT_EQ(St.ED_Planes[0].U1_Module, 0.0f);
  EXPECT_FLOAT_EQ(St.ED_Planes[0].Ref_Angle, 1.0f);
}

// A setting is a number by the rule of the suite's readers: 0x10 (read as 16 before) and
// 1e39 are none, and take the default with the message.
TEST(Kaleo_Planes, SettingsAreNumbersByTheRule) {
  for (const char* value : {"0x10", "1e39", "inf"}) {
    SCOPED_TRACE(value);
    std::istringstream in(std::string("camera_constant ") + value + "\nreciprocal_bases\n1.0 5 90\nend_reciprocal_bases\n");
    St.ED_Planes = {};
    Clear_Console();
    Read_ED_Planes(in);
    EXPECT_FLOAT_EQ(St.Camera_Constant, 1.0f);
    EXPECT_NE(Console_Text().find(std::string(" => Error reading camera_constant, line-> camera_constant ") + value),
              std::string::npos)
        << Console_Text();
  }
}

// A plane line that begins with a value and does not read ends the list, and says so with
// the line and the value: a damaged number after the first as well as a null or a short
// line. A line whose first word is no number (the end line) ends it without a word.
TEST(Kaleo_Planes, APlaneLineThatDoesNotReadIsTold) {
  const struct {
    std::string line, told;
  } cases[] = {
      {"0.25 0.2x 90 0 P", "(line 3 of p.eld: '0.2x' is no number for value 2 (u2), which has no value to keep)"},
      {std::string("0.25 0.20\0 90 0 P", 17), "line-> 0.25 0.20<NUL> 90 0 P (line 3 of p.eld: '0.20<NUL>' is no number for value 2 (u2)"},
      {"0.25 0.20 9o", "(line 3 of p.eld: '9o' is no number for value 3 (angle)"},
      {",0.25 0.2 90", "(line 3 of p.eld: value 1 (u1) is a null"},
      {"0.25 0.20", "(line 3 of p.eld: it ends before value 3 (angle)"},
      {"zone 2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::istringstream in("camera_constant 1.0\nreciprocal_bases\n" + c.line + "\n1 2 90\nend_reciprocal_bases\n");
    St.ED_Planes = {};
    Clear_Console();
    Read_ED_Planes(in, "p.eld");
    EXPECT_EQ(St.N_ED_Planes, 0);   // the list ends at the line: the plane after it is not read
    const std::string text = Console_Text();
    if (c.told.empty()) EXPECT_EQ(text.find("Error reading the reciprocal bases"), std::string::npos) << text;
    else EXPECT_NE(text.find(c.told), std::string::npos) << text;
  }
}

TEST(Kaleo_Planes, APlaneLineOfMoreNumbersThanItsPlaneTakesIsTold) {
  // The plane is read as before; the numbers it leaves are said, a decimal comma asked about.
  const struct {
    std::string line, told;
  } cases[] = {
      {"0,25 0,20 90 0 P", "line 3 of p.eld holds 6 values where 4 are read: is a decimal comma meant?"},
      {"0.25 0.20 9,5 0 C", "line 3 of p.eld holds 5 values where 4 are read: is a decimal comma meant?"},
      {"0.25 0.20 90 0 7", "line 3 of p.eld holds 5 values where 4 are read: the rest is not used"},
      {"0.25,0.20,90,0,P", ""},
      {"0.25 0.20 90 ! a label 1,5", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::istringstream in("camera_constant 1.0\nreciprocal_bases\n" + c.line + "\nend_reciprocal_bases\n");
    St.ED_Planes = {};
    Clear_Console();
    Read_ED_Planes(in, "p.eld");
    EXPECT_EQ(St.N_ED_Planes, 1);
    const std::string text = Console_Text();
    if (c.told.empty()) EXPECT_EQ(text.find("values where"), std::string::npos) << text;
    else EXPECT_NE(text.find(c.told), std::string::npos) << text;
  }
}

TEST(Kaleo_Planes, FortyPlanesAtMostAndSpotsOfOnePlane) {
  std::string text = "reciprocal_bases\n";
  for (int i = 0; i < 41; ++i) text += "1 1 90\n";
  std::istringstream in(text);
  Read_ED_Planes(in);
  EXPECT_EQ(St.N_ED_Planes, 40);
  // one square plane of unit vectors at d_min 1: the four nodes of length 1
  St.N_ED_Planes = 1;
  St.ED_Planes[0] = {};
  St.ED_Planes[0].U1_Module = St.ED_Planes[0].U2_Module = 1;
  St.ED_Planes[0].Angle_U1_U2 = 90;
  St.ED_Planes[0].Visible = true;
  St.Limits_XYZ = {-1, -1, -1, 1, 1, 1};
  Build_ED_Plane_Points(1.0f);
  EXPECT_EQ(St.N_Space_Rows, 25);
  ASSERT_EQ(St.N_Space_Points, 4);
  EXPECT_EQ(St.ED_Planes[0].Node_U1, 4);
  EXPECT_EQ(St.ED_Planes[0].Node_U2, 3);
  EXPECT_FLOAT_EQ(St.Space_Points[0][0], -1.0f);
  EXPECT_FLOAT_EQ(St.Space_Points[0][3], 10.0f);
  // a hidden plane gives no rows and no nodes
  St.ED_Planes[0].Visible = false;
  Build_ED_Plane_Points(1.0f);
  EXPECT_EQ(St.N_Space_Points, 0);
  EXPECT_EQ(St.ED_Planes[0].Node_U2, 0);
}

// ---------------------------------------------------------------- nodes and frames

TEST(Kaleo_Nodes, PlaneAndLatticeNodesOfACubicCell) {
  Reset_Kaleo_State();
  gemlat::Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, St.Cells[0]);
  Build_Plane_Nodes({1, 0, 0}, {0, 1, 0}, 1.1f);
  EXPECT_EQ(St.Plot_Points.size(), 169u);
  EXPECT_EQ(St.Plot_Reflections.Num_Reflections, 68);
  St.D_Min = 2.4f;
  Build_Lattice_Points();
  EXPECT_EQ(St.Plot_Points.size(), 343u);
  EXPECT_EQ(St.Plot_Reflections.Num_Reflections, 32);
  // frames: a* along x, Orient_B the direct lengths, spot size 0.7 a*
  St.N_Cells = 1;
  Update_Cell_Frames();
  EXPECT_NEAR(St.Lattice_Axes[0].v[1][0], 0.2f, 1e-6f);
  EXPECT_NEAR(St.Lattice_Axes[0].v[2][1], 0.2f, 1e-6f);
  EXPECT_NEAR(St.Lattice_Axes[0].v[3][2], 0.2f, 1e-6f);
  EXPECT_NEAR(St.Orient_B[0][0], 5.0f, 1e-4f);
  EXPECT_NEAR(St.Orient_B[1][1], 5.0f, 1e-4f);
  EXPECT_NEAR(St.Spot_Size, 0.14f, 1e-6f);
  // swapped plane vectors take the third vector (0, 0, -1)
  Mat3f b{};
  Calc_Plane_B_Matrix({0, 1, 0}, {1, 0, 0}, St.Cells[0], b);
  const Vec3f z = Mul(b, Vec3f{0, 0, -1});
  EXPECT_NEAR(z[2], 0.2f, 1e-6f);
  // a zero-length plane vector is refused with the message
  kit::headless::Clear_Transcript();
  Build_Plane_Nodes({0, 0, 0}, {0, 1, 0}, 1.0f);
  EXPECT_TRUE(St.Read_Error);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Number of estimated reflections was zero!"));
}

TEST(Kaleo_Nodes, PlaneMatrixKeepsTheMetricOfATriclinicCell) {
  // c* of this cell leans against b*: its frame must still be the cell's reciprocal lattice
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({5.1f, 6.3f, 7.7f}, {80, 95, 104}, cell);
  const Vec3f pairs[][2] = {{{1, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {0, 1, 2}}, {{0, 1, 0}, {1, 0, 0}}};
  for (const auto& p : pairs) {
    Mat3f b{};
    Calc_Plane_B_Matrix(p[0], p[1], cell, b);
    const Vec3f e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const Vec3f x = Mul(b, e[i]), y = Mul(b, e[j]);
        EXPECT_NEAR(x[0] * y[0] + x[1] * y[1] + x[2] * y[2], cell.GR[i][j], 1e-6f) << i << j;
      }
    const Vec3f u1 = Mul(b, p[0]), u2 = Mul(b, p[1]);
    EXPECT_NEAR(u1[1], 0.0f, 1e-6f);
    EXPECT_NEAR(u1[2], 0.0f, 1e-6f);
    EXPECT_NEAR(u2[2], 0.0f, 1e-6f);
    EXPECT_GE(u2[1], 0.0f);
  }
}

TEST(Kaleo_Nodes, AngleSetsOfTheBisectingGeometry) {
  Reset_Kaleo_State();
  St.Diff_Geometry = 0;
  St.Wavelength = 1.0f;
  St.Limits_XYZ = {-1, -1, -1, 1, 1, 1};
  St.Angle_Sets.assign(2, {});
  St.Angle_Sets[0][2] = 30;   // omega
  St.N_Angle_Sets = 2;        // the second stays at omega 0: the zero vector
  Angles_To_Space_Points();
  ASSERT_EQ(St.N_Space_Points, 2);
  EXPECT_NEAR(St.Space_Points[0][0], -1.0f, 1e-5f);
  EXPECT_NEAR(St.Space_Points[0][1], 0.0f, 1e-5f);
  EXPECT_NEAR(St.Space_Points[0][4], 1.0f, 1e-5f);
  EXPECT_TRUE(St.Point_In_Limits[0]);
  EXPECT_FLOAT_EQ(St.Space_Points[1][0], 0.0f);
}

// ---------------------------------------------------------------- 3D view and mouse

TEST_F(Kaleo_Test, ThreeDViewDrawsInDepthOrderAndTurnsWithTheMouse) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40112");
  ASSERT_TRUE(St.View_3D);
  const int n = St.N_Space_Points;
  ASSERT_EQ(n, St.Obs_Reflections.Num_Reflections);
  // the picture's discs, in drawing order, have non-decreasing depth: check by colour-free
  // count and by the projected positions of the first and last drawn
  EXPECT_EQ(Count(kit::Prim_Kind::Ellipse, true), n);
  Expect_Picture(kit::Render(Window_List()), "nacl_3d.png");
  const std::vector<std::array<float, 5>> before = St.Space_Points;
  // a drag over the whole width in X/Y rotation: 180 degrees about y in steps
  std::string drag = "menu 40007\nfile nacl.gmx\nmenu 40112\nmouse down 0 0 300 1";
  for (int x = 80; x <= 800; x += 80) drag += "\nmouse move 0 " + std::to_string(x) + " 300";
  drag += "\nmouse up 0 800 300 1";
  Run(drag);
  for (int r = 0; r < n; ++r) {
    ASSERT_NEAR(St.Space_Points[r][0], -before[r][0], 1e-4f);
    ASSERT_NEAR(St.Space_Points[r][1], before[r][1], 1e-4f);
    ASSERT_NEAR(St.Space_Points[r][2], -before[r][2], 1e-4f);
  }
  // keys: Ctrl turns only the free frames; Ctrl with Shift, or the right button, nothing
  const std::string open = "menu 40007\nfile nacl.gmx\nmenu 40112\n";
  Run(open + "mouse down 0 400 300 1\nmouse move 0 480 300 0 ctrl\nmouse up 0 480 300 1");
  EXPECT_EQ(St.Space_Points, before);
  Update_Cell_Frames();
  const auto frames = St.Free_Axes;
  Run(open + "mouse down 0 400 300 1\nmouse move 0 480 300 0 ctrl\nmouse up 0 480 300 1");
  EXPECT_NE(St.Free_Axes[0].v[1], frames[0].v[1]);
  Run(open + "mouse down 0 400 300 1\nmouse move 0 480 300 0 ctrl+shift\nmouse up 0 480 300 1\n"
      "mouse down 0 400 300 3\nmouse move 0 480 300\nmouse up 0 480 300 3");
  EXPECT_EQ(St.Space_Points, before);
  EXPECT_EQ(St.Free_Axes[0].v[1], frames[0].v[1]);
  const auto& points = before;
  // zoom mode: moving down shrinks by 0.9 and the zoom is recorded
  Run(open + "menu 40119\nmouse down 0 400 300 1\nmouse move 0 400 320\nmouse up 0 400 320 1");
  EXPECT_NEAR(St.Zoom_Factor, 0.9f, 1e-6f);
  EXPECT_NEAR(St.Space_Points[0][0], 0.9f * points[0][0], 1e-5f);
}

TEST_F(Kaleo_Test, ThreeDRedrawOrderAndFilters) {
  Reset_Kaleo_State();
  St.View_3D = true;
  St.Show_Observed = true;
  St.D_Min = 1.0f;
  St.Space_Points = {{0.1f, 0, 0.5f, 1, 2}, {0.2f, 0, -0.5f, 5, 1}, {0.3f, 0, 0, 9, 0.999f}, {0.4f, 0, 0.1f, 3, 3}};
  St.Point_In_Limits = {1, 1, 1, 0};
  St.N_Space_Points = 4;
  St.Plot_Scale = 100;
  Plot_Reciprocal_Space_3D();
  std::vector<double> xs;
  for (const auto& p : View_List().items)
    if (p.kind == kit::Prim_Kind::Ellipse) xs.push_back(p.points[0].x);
  // drawn by increasing depth: row 2 (z -0.5) then row 1 (z 0.5); row 3 is below d_min,
  // row 4 outside the limits
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_LT(xs[1] - xs[0], 0);
}

// ---------------------------------------------------------------- unit cell

TEST_F(Kaleo_Test, FindsTheOrthorhombicCellFromThePlanes) {
  Run("menu 40007\nfile ortho_planes.gmx\nmenu 40027");
  ASSERT_TRUE(St.ED_Present);
  EXPECT_NEAR(St.Cells[0].Lengths[0], 4.0f, 0.01f);
  EXPECT_NEAR(St.Cells[0].Lengths[1], 5.0f, 0.01f);
  EXPECT_NEAR(St.Cells[0].Lengths[2], 6.5f, 0.01f);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(St.Cells[0].Angles[i], 90.0f, 0.05f);
  std::ifstream gold(Golden + "/cell_report.golden");
  std::stringstream g;
  g << gold.rdbuf();
  // the report from the vector count on
  const std::string text = Console_Text();
  const std::size_t at = text.find(" => Number of spot + inter-spot vectors");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at), g.str());
  // The cell is shown in the window: the status bar and a box with the cells found.
  EXPECT_FALSE(kit::Status_Bar_Text(0, 2).empty());
  EXPECT_TRUE(kit::headless::Transcript_Contains(
      "Unit cell determined:\\na = 4.000  b = 5.000  c = 6.500\\nalpha = 90.00  beta = 90.00  gamma = 90.00"))
      << kit::headless::Transcript();
  EXPECT_TRUE(kit::headless::Transcript_Contains(
      "Cells found (best first):\\n-> Cell #   1:    4.000   5.000   6.500   90.00   90.00   90.00  RFactor:   0.0000  "
      "Cell-Type: Orthorhombic, Primitive cell"))
      << kit::headless::Transcript();
}

struct Known_Cell {
  const char* name;
  std::array<float, 6> cell;
  char centring;   // 'P', 'C' or 'F'
  std::array<float, 6> niggli;   // cctbx's Niggli cell of the primitive lattice
  std::array<float, 3> conventional_lengths;
};

TEST(Kaleo_Cell_Search, SpotSetsOfKnownLatticesGiveTheirNiggliCells) {
  const Known_Cell cases[] = {
      {"cF", {5.64f, 5.64f, 5.64f, 90, 90, 90}, 'F', {3.9881f, 3.9881f, 3.9881f, 60, 60, 60}, {5.64f, 5.64f, 5.64f}},
      {"mC", {9.8f, 5.6f, 7.2f, 90, 105, 90}, 'C', {5.6000f, 5.6436f, 7.2000f, 102.9863f, 90.0f, 119.7449f},
       {9.8f, 5.6f, 7.2f}},
      {"aP", {5.1f, 6.3f, 7.7f, 80, 95, 104}, 'P', {5.1000f, 6.3000f, 7.7000f, 80.0f, 85.0f, 76.0f}, {0, 0, 0}},
  };
  for (const Known_Cell& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Kaleo_State();
    Clear_Console();
    gemlat::Cell_Type cell;
    gemlat::Set_Cell_From_Params({c.cell[0], c.cell[1], c.cell[2]}, {c.cell[3], c.cell[4], c.cell[5]}, cell);
    Mat3f b{};
    Calc_Plane_B_Matrix({1, 0, 0}, {0, 1, 0}, cell, b);
    const Mat3f turn = Mul(gemlat::Calc_Rotation_Matrix_X(23, "D"), gemlat::Calc_Rotation_Matrix_Z(41, "D"));
    // the allowed nodes out to 0.45 1/angstrom, turned
    St.D_Min = 1.0f / 0.45f;
    for (int h = -6; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l) {
          if (!(h || k || l)) continue;
          if (c.centring == 'C' && (h + k) % 2 != 0) continue;
          if (c.centring == 'F' && !((h & 1) == (k & 1) && (k & 1) == (l & 1))) continue;
          const Vec3f v = Mul(turn, Mul(b, Vec3f{float(h), float(k), float(l)}));
          if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) > 0.45f) continue;
          St.Space_Points.push_back({v[0], v[1], v[2], 100, 1});
        }
    St.N_Space_Points = static_cast<int>(St.Space_Points.size());
    St.Point_In_Limits.assign(St.N_Space_Points, 1);
    ASSERT_TRUE(Determine_Unit_Cell());
    // one of the Niggli lines is cctbx's cell
    bool seen = false;
    for (const std::string& l : Console_Lines()) {
      if (l.rfind("Niggli Cell: ", 0) != 0) continue;
      std::istringstream in(l.substr(13));
      float p[6];
      for (float& x : p) in >> x;
      bool same = true;
      for (int i = 0; i < 6; ++i) same = same && std::fabs(p[i] - c.niggli[i]) < (i < 3 ? 0.01f : 0.1f);
      seen = seen || same;
    }
    EXPECT_TRUE(seen) << Console_Text();
    if (c.conventional_lengths[0] > 0) {
      // the conventional cell in any setting of its axes (C or A centring of the monoclinic one)
      std::array<float, 3> found{St.Cells[0].Lengths[0], St.Cells[0].Lengths[1], St.Cells[0].Lengths[2]};
      std::array<float, 3> known = c.conventional_lengths;
      std::sort(found.begin(), found.end());
      std::sort(known.begin(), known.end());
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(found[i], known[i], 0.01f);
    }
  }
}

TEST(Kaleo_Cell_Search, TooManySpotsAreRefused) {
  Reset_Kaleo_State();
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  St.N_Space_Points = Max_Cell_Search_Spots + 1;
  St.Space_Points.assign(St.N_Space_Points, {0.1f, 0.2f, 0.3f, 1, 1});
  St.Point_In_Limits.assign(St.N_Space_Points, 1);
  EXPECT_FALSE(Determine_Unit_Cell());
  EXPECT_TRUE(kit::headless::Transcript_Contains("Too many spots"));
}

TEST(Kaleo_Cell_Search, RFactorIsTheMeanDistanceFromIntegers) {
  Mat3f x{};
  x[0][0] = x[1][1] = x[2][2] = 1;
  EXPECT_FLOAT_EQ(Index_R_Factor(x, {{0.5f, -0.5f, 2.5f}, {1, 2, 3}}), 0.75f);
}

// ---------------------------------------------------------------- dialogs

TEST_F(Kaleo_Test, ResolutionDialogRefusesANonPositiveDMin) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40021\nfield 110 1040 0\npush 110 1\nmenu 40021\nfield 110 1040 0.5\npush 110 1");
  EXPECT_TRUE(kit::headless::Transcript_Contains("d_min must be a positive"));
  EXPECT_FLOAT_EQ(St.D_Min, 0.5f);
  EXPECT_FLOAT_EQ(St.Limits_XYZ[3], 2.0f);
  Run("menu 40020\nfield 109 1039 Q 9 9\npush 109 1");
  EXPECT_EQ(kit::Status_Bar_Text(0, 4), "F m -3 m");
}

TEST_F(Kaleo_Test, XyzLimitsTypedFromTheUpperEndAreTheSameBox) {
  struct Case {
    const char* name;
    float lo, hi;      // typed along each axis
    float min, max;    // kept
  } cases[] = {
      {"usual", -1.0f, 1.0f, -1.0f, 1.0f},
      {"reversed", 1.0f, -1.0f, -1.0f, 1.0f},
      {"equal", 0.0f, 0.0f, 0.0f, 0.0f},
      {"reversed, off the origin", 0.9f, 0.1f, 0.1f, 0.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string script = "menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40025\n";
    for (int r = 1; r <= 3; ++r)
      script += "cell 116 1063 1 " + std::to_string(r) + " " + std::to_string(c.lo) + "\ncell 116 1063 2 " +
                std::to_string(r) + " " + std::to_string(c.hi) + "\n";
    Run(script + "push 116 1");
    for (int r = 0; r < 3; ++r) {
      EXPECT_FLOAT_EQ(St.Limits_XYZ[r], c.min);
      EXPECT_FLOAT_EQ(St.Limits_XYZ[r + 3], c.max);
    }
  }
}

TEST_F(Kaleo_Test, PlanesDialogShowsHidesAndIndexesThePlanes) {
  Run("menu 40007\nfile ortho_planes.gmx\nmenu 40023\n"
      "field 112 1049 3\nfield 112 1048 1");
  ASSERT_TRUE(kit::Dialog_Loaded(Dlg_ED_Planes));
  for (int i = 0; i < St.N_ED_Planes; ++i) EXPECT_EQ(St.ED_Planes[i].Visible, i == 2) << i;
  for (int r = 0; r < St.N_Space_Points; ++r) ASSERT_FLOAT_EQ(St.Space_Points[r][3], 30.0f);
  // the grid says plane 1 is on again: a change reported with the focus in another field
  // does nothing, one with the focus in the grid takes it
  kit::WDialogSelect(Dlg_ED_Planes);
  kit::WGridPutCellCheckBox(1043, 3, 1, 1);
  St.Msg = {Dlg_ED_Planes, 1043, 1047};
  Handle_Dialog_Field();
  EXPECT_FALSE(St.ED_Planes[0].Visible);
  St.Msg = {Dlg_ED_Planes, 1043, 1043};
  Handle_Dialog_Field();
  EXPECT_TRUE(St.ED_Planes[0].Visible);
  // all planes again, one hidden, then the cell: the hidden plane has no node rows and
  // keeps its empty index cells
  Run("menu 40007\nfile ortho_planes.gmx\nmenu 40023\nfield 112 1047 1\ncell 112 1043 3 2 0\npush 112 1066");
  EXPECT_FALSE(St.ED_Planes[1].Visible);
  EXPECT_EQ(St.ED_Planes[1].Node_U2, 0);
  kit::WDialogSelect(Dlg_ED_Planes);
  std::string cell5, cell6, hidden;
  kit::WGridGetCellString(1043, 5, 1, cell5);
  kit::WGridGetCellString(1043, 6, 1, cell6);
  kit::WGridGetCellString(1043, 5, 2, hidden);
  EXPECT_EQ(cell5, "(  -1   0   0)  (   0   0   1)");
  EXPECT_EQ(cell6, "[   0   1   0]");
  EXPECT_EQ(hidden, "");
  // Exit unloads the dialog
  Run("menu 40007\nfile ortho_planes.gmx\nmenu 40023\npush 112 1037");
  EXPECT_FALSE(kit::Dialog_Loaded(Dlg_ED_Planes));
  EXPECT_FALSE(St.Angles_Dialog_Open);
}

TEST_F(Kaleo_Test, DynamicCellFollowsTheCrystalSystem) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40024\nfield 115 1057 10");
  // the c slider of a cubic cell is disabled; a change reported from it moves nothing
  kit::WDialogSelect(Dlg_Dynamic_Cell);
  kit::WDialogPutTrackbar(1059, 50);
  St.Msg = {Dlg_Dynamic_Cell, 1059, 1059};
  Handle_Dialog_Field();
  // cubic: the a slider moves b and c with it; the c slider moves nothing
  EXPECT_NEAR(St.Dyn_A, 5.6402f * 1.1f, 1e-4f);
  EXPECT_FLOAT_EQ(St.Dyn_B, St.Dyn_A);
  EXPECT_FLOAT_EQ(St.Dyn_C, St.Dyn_A);
  EXPECT_NEAR(St.Cells[0].Lengths[2], 5.6402f * 1.1f, 1e-4f);
  kit::WDialogSelect(Dlg_Dynamic_Cell);
  int pos = 0;
  kit::WDialogGetTrackbar(1058, pos);
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(kit::Field_State(1060), kit::Field_Disabled);
  // in a triclinic group the Fine box of gamma gives divisor 200 and the 20 % labels
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40020\nfield 109 1039 P 1\npush 109 1\n"
      "menu 40024\nfield 115 1512 1");
  EXPECT_EQ(St.Dyn_System, "Triclinic");
  EXPECT_FLOAT_EQ(St.Dyn_Divisor[5], 200.0f);
  EXPECT_FLOAT_EQ(St.Dyn_Divisor[4], 100.0f);
  std::string left;
  kit::WDialogGetString(1517, left);
  EXPECT_EQ(left, "-20%");
}

// The tool-bar buttons of the 2D view that a user direction cannot use are greyed on the bar
// itself, and stay greyed while the 3D bar stands in their place and after it.
TEST_F(Kaleo_Test, GreyedToolbarButtonsAreGreyedOnTheBar) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40103\npush 105 2");
  for (int item : {40104, 40110, 40109}) EXPECT_TRUE(kit::Command_Greyed(item)) << item;
  EXPECT_TRUE(Kit_Checked(40103));
  EXPECT_FALSE(Kit_Checked(40102));
  Run("menu 40007\nfile nacl.gmx\nmenu 40103\npush 105 2\nmenu 40112\nmenu 40117");
  EXPECT_TRUE(kit::Command_Greyed(40104));
  EXPECT_TRUE(Kit_Checked(40117));
  // Another plane direction gives them back.
  Run("menu 40007\nfile nacl.gmx\nmenu 40103\npush 105 2\nmenu 40114");
  for (int item : {40104, 40110, 40109}) EXPECT_FALSE(kit::Command_Greyed(item)) << item;
}

TEST_F(Kaleo_Test, ZoneAxisViewAndCellDialogs) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40103\nfield 105 1034 1 1 0\npush 105 1");
  EXPECT_EQ(St.View_Dir, 4);
  EXPECT_EQ(St.Zone_Axis, (Vec3i{1, 1, 0}));
  EXPECT_EQ(St.Plot_Title, "View [uvw]= 1   1   0");
  Run("menu 40007\nfile nacl.gmx\nmenu 40103\nfield 105 1034 1 1\npush 105 1");
  EXPECT_EQ(St.View_Dir, 3);
  // the cell list: only line 3 with several cells gives three cells
  Run("menu 40007\nfile nacl.gmx\nmenu 40019\nfield 111 1044 1\nfield 111 1045 7 7 7 90 90 90\npush 111 1");
  EXPECT_EQ(St.N_Cells, 3);
  EXPECT_FLOAT_EQ(St.Cells[2].Lengths[0], 7.0f);
  Run("menu 40007\nfile nacl.gmx\nmenu 40019\nfield 111 1042 5 5\npush 111 1");
  EXPECT_TRUE(kit::headless::Transcript_Contains("6 real numbers should be given for the cell parameters"));
  EXPECT_FLOAT_EQ(St.Cells[0].Lengths[0], 5.6402f);
  // resolution circles: circles 1 and 3 kept in order, a d_min change under 0.01 only redraws
  Run("menu 40007\nfile nacl.gmx\nmenu 40012\nfield 103 1005 0.905\n"
      "cell 103 1009 2 1 1\ncell 103 1009 3 1 2.0\ncell 103 1009 3 2 1.5\n"
      "cell 103 1009 2 3 1\ncell 103 1009 3 3 1.2\ncell 103 1009 7 1 1\ncell 103 1009 8 1 1.0\n"
      // the colour button of circle 6: a new colour from the chooser
      "enter 103 1009 10 1\ncell 103 1009 10 1 1\ncolour 10 20 30\npush 103 1\n"
      "menu 40111");
  ASSERT_EQ(St.N_Circles, 3);
  EXPECT_FLOAT_EQ(St.Circle_List[0].D_Spacing, 2.0f);
  EXPECT_FLOAT_EQ(St.Circle_List[1].D_Spacing, 1.2f);
  EXPECT_EQ(St.Circle_List[1].Colour, Rgb(0, 255, 255));
  EXPECT_FLOAT_EQ(St.Circle_List[2].D_Spacing, 1.0f);
  EXPECT_EQ(St.Circle_List[2].Colour, Rgb(10, 20, 30));
  EXPECT_NEAR(St.D_Min, 0.905f, 1e-6f);
}

TEST_F(Kaleo_Test, NodeIntensityMapOfThePointsAroundAPickedNode) {
  // a blob of measured points around 2 0 0, and points of other layers that stay out
  std::string pts;
  for (int i = -4; i <= 4; ++i)
    for (int j = -4; j <= 4; ++j) {
      const double h = 2 + 0.1 * i, k = 0.1 * j;
      pts += std::to_string(h) + " " + std::to_string(k) + " 0.0 " + std::to_string(100 * std::exp(-(i * i + j * j) / 8.0)) + "\n";
    }
  pts += "2.0 0.0 0.06 999\n2.0 0.0 0.05 1\n";
  Put("blob.ref", pts);
  Put("blob.gmx", Slurp("nacl.gmx") + "REFFIL blob.ref\n");
  Run("menu 40007\nfile blob.gmx");
  ASSERT_EQ(St.N_Ref_Points, 83);
  int node = -1;
  for (int i = 0; i < St.Plot_Reflections.Num_Reflections; ++i)
    if (St.Plot_Reflections.Reflections[i].Hkl == Vec3i{2, 0, 0}) node = i;
  ASSERT_GE(node, 0);
  const double px = St.Plot_Points[node][0] * St.Plot_Scale, py = St.Plot_Points[node][1] * St.Plot_Scale;
  const std::string at = std::to_string(px) + " " + std::to_string(py);
  Run("menu 40007\nfile blob.gmx\numouse down 0 " + at + " 1\numouse up 0 " + at + " 1\numouse down 0 " + at + " 3");
  EXPECT_EQ(St.Picked_Hkl, (Vec3i{2, 0, 0}));
  ASSERT_GT(St.Child_Window, 0);
  EXPECT_EQ(kit::Window_Query(St.Child_Window).title, "HKL 2  0  0");
  const kit::Display_List& map = *kit::Target_Display_List(kit::Target_Window, St.Child_Window);
  int contour_lines = 0;
  for (const auto& p : map.items)
    if (p.kind == kit::Prim_Kind::Segments || p.kind == kit::Prim_Kind::Polyline) ++contour_lines;
  EXPECT_GT(contour_lines, 0);
  // the 81 of the blob and the one at 0.05 across the layer; not the one at 0.06
  const int picked[3] = {2, 0, 0};
  EXPECT_EQ(Show_Node_Intensity_Map(picked), 82);
  // a drag in the child window turns the surface: 2 degrees a message, elevation within 0 .. 45
  const std::string child = std::to_string(St.Child_Window);
  Run("menu 40007\nfile blob.gmx\numouse move 0 " + at + "\nmouse down " + child + " 100 100 1\nmouse move " + child +
      " 120 100\nmouse move " + child + " 120 100\nmouse up " + child + " 120 100 1", false);
  // two moves: each turns by 2 degrees either way (the child's units are those of its last
  // picture, so only the step is fixed)
  EXPECT_TRUE(St.Surface_Azimuth == 0 || std::fabs(St.Surface_Azimuth) == 4) << St.Surface_Azimuth;
  EXPECT_TRUE(St.Surface_Elevation == 22.5f || std::fabs(St.Surface_Elevation - 22.5f) == 4) << St.Surface_Elevation;
  int quads = 0;
  for (const auto& p : kit::Target_Display_List(kit::Target_Window, St.Child_Window)->items)
    if (p.kind == kit::Prim_Kind::Polygon) ++quads;
  EXPECT_GE(quads, 49 * 49);
  // closing the child window keeps the program running
  Run("menu 40007\nfile blob.gmx\numouse down 0 " + at + " 1\numouse down 0 " + at + " 3\nclose " +
      std::to_string(St.Child_Window), false);
  EXPECT_EQ(St.Child_Window, -1);
}

TEST_F(Kaleo_Test, PointAndAngleFilesKeepTheirOwnCounts) {
  Put("p.ref", "0.1 0.2 0.3 10\n1 2 3\n0.3 0.2 0.1 20\n0.5 0.5 0.5 5\n");
  Put("a.ang", "20 10 0 0\n30 15 5 10\n");
  Put("both.gmx", "Spgr P 1\nCell 4 5 6 90 90 90\nWAVE 1.0\nDIFGEOM 1\nREFFIL p.ref\nANGFIL a.ang\n");
  Run("menu 40007\nfile both.gmx");
  EXPECT_EQ(St.N_Ref_Points, 3);
  EXPECT_EQ(St.N_Angle_Sets, 2);
  EXPECT_TRUE(St.View_3D);
  ASSERT_EQ(St.N_Space_Points, 2);
  EXPECT_EQ(St.N_Space_Rows, 2);
  // the observed list keeps its own count whatever the 3D rows are
  EXPECT_EQ(St.Obs_Reflections.Num_Reflections, 0);
  // the four-circle vector of 2theta 20, omega 10 at chi = phi = 0: length 2 sin(10)/lambda
  const auto& p = St.Space_Points[0];
  EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2 * std::sin(10 * M_PI / 180), 1e-4);
  // a file without a geometry opened while the 3D view is shown comes up in the layer view
  Run("menu 40007\nfile both.gmx\nmenu 40007\nfile nacl.gmx");
  EXPECT_TRUE(St.View_2D);
  EXPECT_FALSE(St.View_3D);
  EXPECT_EQ(St.N_Angle_Sets, 0);
}

TEST_F(Kaleo_Test, CloseEditorsAndTheCommandLineFolder) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40115\nmenu 40018\nfile nacl.hkl\nmenu 40010");
  EXPECT_FALSE(St.View_2D);
  EXPECT_TRUE(St.Input_File.empty());
  EXPECT_EQ(kit::WMenuGetState(40010, kit::Menu_Enabled), 0);
  EXPECT_EQ(kit::Status_Bar_Text(0, 2), "");
  int editors = 0;
  for (int w : kit::Open_Windows())
    if (w > 0 && kit::Window_Query(w).title == "Kaleo ASCII Editor") ++editors;
  EXPECT_EQ(editors, 2);
  const char* none[] = {"kaleo"};
  kit::Set_Arguments(1, none);
}

// The text window of the input file closes on its close box; a line typed in it is saved by
// its Save, or asked about when it closes (Cancel keeps the window, No drops the line).
TEST_F(Kaleo_Test, TheAsciiEditorSavesOrAsksAndClosesOnItsCloseBox) {
  const std::string before = Slurp((dir_ / "nacl.gmx").string());
  Run("menu 40007\nfile nacl.gmx\nmenu 40115\nedit type ! mine\\n\nclose 1\nbox cancel\nedit save\nclose 1\n"
      "menu 40115\nedit type ! dropped\nclose 1\nbox no\n");
  EXPECT_NE(kit::headless::Transcript().find("\"The text has changes that are not saved.\\r\\nSave them to nacl.gmx?\""),
            std::string::npos)
      << kit::headless::Transcript();
  EXPECT_EQ(Slurp((dir_ / "nacl.gmx").string()), before + "! mine\n");
  int editors = 0;
  for (int w : kit::Open_Windows())
    if (w > 0 && kit::Window_Query(w).title == "Kaleo ASCII Editor") ++editors;
  EXPECT_EQ(editors, 0);
}

// kaleo FILE.gmx opens the file at start, as File > Open does, whether the name is
// relative to the folder the program started in or absolute; a missing one is said.
TEST_F(Kaleo_Test, TheFileOnTheCommandLineIsOpened) {
  fs::create_directories(dir_ / "data");
  fs::copy_file(dir_ / "nacl.gmx", dir_ / "data" / "salt.gmx");
  fs::copy_file(dir_ / "nacl.hkl", dir_ / "data" / "nacl.hkl");
  for (const std::string& arg : {std::string("data/salt.gmx"), (dir_ / "data" / "salt.gmx").string()}) {
    fs::current_path(dir_);
    Reset_Kaleo_State();
    St.Start_Dir = dir_.string();
    const char* argv[] = {"kaleo", arg.c_str()};
    kit::Set_Arguments(2, argv);
    Get_Command_Line_File();
    Run("");
    EXPECT_EQ(St.Input_File, "salt.gmx") << arg;
    EXPECT_EQ(fs::current_path(), dir_ / "data") << arg;
    EXPECT_TRUE(St.View_2D) << arg;
    EXPECT_EQ(kit::Status_Bar_Text(0, 4), "F m -3 m") << arg;
  }
  fs::current_path(dir_);
  const char* missing[] = {"kaleo", "none.gmx"};
  kit::Set_Arguments(2, missing);
  St.Start_Dir = dir_.string();
  Get_Command_Line_File();
  Run("box ok");
  EXPECT_TRUE(kit::headless::Transcript_Contains("The file " + (dir_ / "none.gmx").string() + " given on the command line was not found"));
  EXPECT_TRUE(St.Input_File.empty());
  const char* none[] = {"kaleo"};
  kit::Set_Arguments(1, none);
  fs::current_path(dir_);
}

// A CELL line that gives no cell says what is wrong and where (not a count of zero
// reflections).
TEST_F(Kaleo_Test, ABadCellLineIsNamed) {
  std::string text = Slurp("nacl.gmx");
  const std::size_t at = text.find("Cell ");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, text.find('\n', at) - at, "Cell 5.64 0 5.64 90 90 90");
  Put("bad.gmx", text);
  Run("menu 40007\nfile bad.gmx\nbox ok");
  EXPECT_TRUE(kit::headless::Transcript_Contains("The CELL line of bad.gmx gives no usable cell:\\n  Cell 5.64 0 5.64 90 90 90"))
      << kit::headless::Transcript();
  EXPECT_FALSE(kit::headless::Transcript_Contains("Number of estimated reflections was zero!"));
}

TEST_F(Kaleo_Test, LayerViewBinsCirclesAndTitles) {
  Reset_Kaleo_State();
  St.View_2D = true;
  gemlat::Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, St.Cells[0]);
  gemlat::Set_SpaceGroup("P 1", St.Space_Group);
  St.D_Min = 0.9f;
  St.Plane_U1 = {1, 0, 0};
  St.Plane_U2 = {0, 1, 0};
  St.View_Dir = 3;
  Build_Plane_Nodes(St.Plane_U1, St.Plane_U2, St.D_Min);
  Set_Plot_Scale();
  // intensities 0 .. 180: bin width 10, 14.9 in bin 1, 15 in bin 2 (halves away from zero)
  const std::pair<Vec3i, float> obs[] = {{{1, 0, 0}, 0}, {{2, 0, 0}, 180}, {{1, 1, 0}, 14.9f}, {{2, 1, 0}, 15}};
  gemlat::Reset_Reflection_List(St.Obs_Reflections, 4);
  for (int i = 0; i < 4; ++i) {
    St.Obs_Reflections.Reflections[i].Hkl = obs[i].first;
    St.Obs_Reflections.Reflections[i].Fobs = obs[i].second;
  }
  St.Show_Observed = true;
  St.Res_Circles_On = true;
  St.N_Circles = 1;
  St.Circle_List[0] = {Rgb(0, 0, 255), 1.0f};
  Plot_Reciprocal_Plane();
  std::vector<const kit::Primitive*> spots, circles;
  for (const auto& p : Window_List().items) {
    if (p.kind != kit::Prim_Kind::Ellipse) continue;
    if (p.filled && p.rx > 1) spots.push_back(&p);
    if (!p.filled) circles.push_back(&p);
  }
  ASSERT_EQ(spots.size(), 4u);
  auto colour = [](int rgb) {   // the kit keeps 0xRRGGBB
    return static_cast<std::uint32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  };
  const int bins[4] = {1, 18, 1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(spots[i]->colour, colour(St.Level_Colours[bins[i] - 1])) << i;
    EXPECT_NEAR(spots[i]->rx, bins[i] * St.Spot_Size / 36 * St.Plot_Scale, 1e-3) << i;
  }
  // the circle of d = 1 passes through the node 4 0 0 (a* = 0.25)
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_NEAR(circles[0]->rx, 1.0 * St.Plot_Scale, 1e-3);
  EXPECT_EQ(St.Plot_Title, "L= 0");
  St.View_Dir = 2;
  St.Layer[1] = -3;
  Plot_Reciprocal_Plane();
  EXPECT_EQ(St.Plot_Title, "K= -3");
}

TEST(Kaleo_Resources, EveryControlTheCodeUsesExists) {
  kit::headless::Use();
  Open_Main_Window();
  using K = kit::Control_Kind;
  std::vector<kit::Control_Use> uses = {
      {Dlg_Circles, 1005, K::Ctl_Real_Edit},       {Dlg_Circles, 1009, K::Ctl_Grid},
      {Dlg_Zone_Axis, 1034, K::Ctl_Edit},          {Dlg_Cell_Ranges, 1035, K::Ctl_Grid},
      {Dlg_Cell_Ranges, 1036, K::Ctl_Grid},        {Dlg_Cell_Ranges, 1046, K::Ctl_Grid},
      {Dlg_Cell_Ranges, 1037, K::Ctl_Push_Button}, {Dlg_Space_Group, 1039, K::Ctl_Edit},
      {Dlg_Resolution, 1040, K::Ctl_Real_Edit},    {Dlg_Resolution, 1065, K::Ctl_Real_Edit},
      {Dlg_Resolution, 1041, K::Ctl_Real_Edit},    {Dlg_Unit_Cells, 1042, K::Ctl_Edit},
      {Dlg_Unit_Cells, 1043, K::Ctl_Edit},         {Dlg_Unit_Cells, 1045, K::Ctl_Edit},
      {Dlg_Unit_Cells, 1044, K::Ctl_Check_Box},    {Dlg_ED_Planes, 1043, K::Ctl_Grid},
      {Dlg_ED_Planes, 1047, K::Ctl_Check_Box},     {Dlg_ED_Planes, 1048, K::Ctl_Check_Box},
      {Dlg_ED_Planes, 1049, K::Ctl_Integer_Spinner}, {Dlg_ED_Planes, 1066, K::Ctl_Push_Button},
      {Dlg_ED_Planes, 1037, K::Ctl_Push_Button},   {Dlg_Dynamic_Cell, 1050, K::Ctl_Edit},
      {Dlg_Limits, 1063, K::Ctl_Grid},             {Dlg_Limits, 1064, K::Ctl_Check_Box},
      {Dlg_About, 1180, K::Ctl_Label},             {Dlg_About, 1181, K::Ctl_Label},
      {Dlg_About, 1179, K::Ctl_Label},             {Dlg_Dynamic_Cell, 2, K::Ctl_Push_Button}};
  const int dyn[6][5] = {{1051, 1057, 1507, 1513, 1524}, {1052, 1058, 1508, 1514, 1523},
                         {1053, 1059, 1510, 1516, 1522}, {1054, 1060, 1509, 1515, 1521},
                         {1055, 1061, 1511, 1518, 1520}, {1056, 1062, 1512, 1517, 1519}};
  for (const auto& d : dyn) {
    uses.push_back({Dlg_Dynamic_Cell, d[0], K::Ctl_Real_Edit});
    uses.push_back({Dlg_Dynamic_Cell, d[1], K::Ctl_Trackbar});
    uses.push_back({Dlg_Dynamic_Cell, d[2], K::Ctl_Check_Box});
    uses.push_back({Dlg_Dynamic_Cell, d[3], K::Ctl_Label});
    uses.push_back({Dlg_Dynamic_Cell, d[4], K::Ctl_Label});
  }
  EXPECT_TRUE(kit::Check_Control_Uses(uses).empty());
  for (int item : {40005, 40006, 40007, 40008, 40009, 40010, 40012, 40013, 40014, 40017, 40018, 40019, 40020, 40021,
                   40022, 40023, 40024, 40025, 40027, 40101, 40102, 40107, 40113, 40114, 40115})
    EXPECT_TRUE(kit::Menu_Item_Exists(item)) << item;
}

TEST_F(Kaleo_Test, CellFramesDialogChoosesFramesAndTheirRanges) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40109");
  ASSERT_TRUE(kit::Dialog_Loaded(Dlg_Cell_Ranges));
  EXPECT_TRUE(St.Show_Cell[0]);
  auto lines = [&] { return Count(kit::Prim_Kind::Polyline, false); };
  EXPECT_EQ(lines(), 3 + 3 * 7 * 7);   // the axes of cell 1 and its frame of -3 .. 3 rows
  // the lowest a* row of cell 1 raised to 0 in the range grid
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40109\ncell 106 1046 1 1 0");
  EXPECT_EQ(St.Cell_Ranges[0][0][0], 0);
  EXPECT_EQ(lines(), 3 + 7 * 7 + 2 * 4 * 7);
  // the frame switched off in the dialog, then Exit: the command unchecked, all cells move
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40109\ncell 106 1035 1 1 0\npush 106 1037");
  EXPECT_FALSE(St.Show_Cell[0]);
  EXPECT_EQ(lines(), 3);
  EXPECT_FALSE(kit::Dialog_Loaded(Dlg_Cell_Ranges));
  EXPECT_FALSE(Kit_Checked(40109));
  EXPECT_FALSE(St.Cell_Plot_Flag);
  EXPECT_TRUE(St.Move_Cell[0]);
  St.Cell_Ranges[0][0][0] = -3;
}

TEST_F(Kaleo_Test, ToolbarTogglesFlipTheirState) {
  // observed reflections, absences and resolution circles: each press flips its flag
  Run("menu 40007\nfile nacl.gmx\nmenu 40105\nmenu 40106\nmenu 40111");
  EXPECT_FALSE(St.Show_Observed);
  EXPECT_TRUE(St.Show_Absences);
  EXPECT_TRUE(St.Res_Circles_On);
  EXPECT_FALSE(Kit_Checked(40105));
  Run("menu 40007\nfile nacl.gmx\nmenu 40105\nmenu 40105\nmenu 40106\nmenu 40106");
  EXPECT_TRUE(St.Show_Observed);
  EXPECT_FALSE(St.Show_Absences);
  // the mouse modes are one radio group; "Locate new center" always goes back to X/Y turns
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40119\nmenu 40116");
  EXPECT_TRUE(St.Mode_Rotate_Z);
  EXPECT_FALSE(St.Mode_Zoom);
  EXPECT_TRUE(Kit_Checked(40116));
  EXPECT_FALSE(Kit_Checked(40119));
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40122");
  EXPECT_TRUE(St.Mode_Rotate_XY);
  EXPECT_EQ(St.Centre_Shift, (std::array<float, 2>{0, 0}));
  // the view commands: the 2D view again from the 3D one
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40117");
  EXPECT_TRUE(St.View_2D);
  EXPECT_EQ(St.Plot_Bitmap, 0);
}

TEST_F(Kaleo_Test, CancelledDMinStillUndoesTheZoom) {
  Run("menu 40007\nfile nacl.gmx\nmenu 40112");
  const auto frames = St.Free_Axes;
  Run("menu 40007\nfile nacl.gmx\nmenu 40112\nmenu 40119\nmouse down 0 400 300 1\nmouse move 0 400 280\n"
      "mouse move 0 400 260\nmouse up 0 400 260 1\nmenu 40021\npush 110 2");
  EXPECT_FLOAT_EQ(St.Zoom_Factor, 1.0f);
  for (int k = 1; k <= 3; ++k)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(St.Free_Axes[0].v[k][i], frames[0].v[k][i], 1e-6f);
  EXPECT_FLOAT_EQ(St.D_Min, 0.9f);
}

}  // namespace
