// The viewer program driven headless by event scripts: file commands (with a saved scene
// read back, a failed open, a failed save, Close and the file name), the exported picture,
// the continuous re-reading, the magnetic list, the list commands, the dialogs and the
// mouse; and the bundled structures rendered against their committed pictures.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "platform/kit/gl/gl_surface.h"
#include "platform/kit/gl/gl_target.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/scene.h"
#include "tools/lumeno/scene_gl.h"
#include "tools/lumeno/viewer.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

bool Gl_Available() {
  static int ok = -1;
  if (ok < 0) {
    kit::Gl_Surface s;
    ok = s.Open(8, 8) ? 1 : 0;
  }
  return ok == 1;
}

// A working folder of its own for each test, left again at the end.
class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Gl_Available()) GTEST_SKIP() << "no OpenGL";
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("lumeno_viewer_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    if (old_.empty()) return;
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Runs the program on the script with the arguments; the transcript afterwards.
  std::string Run(const std::string& script, const std::vector<std::string>& args = {}) {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("resize 0 300 240\n" + script);
    std::vector<const char*> argv{"lumeno"};
    for (const auto& a : args) argv.push_back(a.c_str());
    kit::Set_Arguments(static_cast<int>(argv.size()), argv.data());
    status_ = lumeno::Run_Lumeno();
    return kit::headless::Transcript();
  }
  fs::path old_, dir_;
  int status_ = -1;
};

const std::string Src = RVS_SOURCE_DIR;

TEST(ViewerPieces, CommandLineNames) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"\"rutile\"", "rutile.lmv"},   {"  rutile ", "rutile.lmv"},
                        {"x.GMX", "x.GMX"},            {"a.lmv.bak", "a.lmv.bak"},
                        {"My.LmV", "My.LmV"},          {"\"dir/chain\"", "dir/chain.lmv"}};
  for (const auto& c : cases) EXPECT_EQ(lumeno::Command_Line_File(c.in), c.out) << c.in;
}

TEST(ViewerPieces, TrackballAndViewMatrix) {
  auto near = [](lumeno::Vec3 a, lumeno::Vec3 b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << i;
  };
  near(lumeno::Trackball_Vector(100, 100, 200, 200), {0, 0, 1});
  near(lumeno::Trackball_Vector(200, 0, 200, 200), {0.70711f, 0.70711f, 0});
  EXPECT_FLOAT_EQ(lumeno::Trackball_Vector(-500, 100, 200, 200)[0], -1);
  EXPECT_FLOAT_EQ(lumeno::Trackball_Vector(-5, 100, 200, 200)[0], -1);
  const auto id = lumeno::Quaternion_To_Matrix({1, 0, 0, 0});
  const auto x = lumeno::Quaternion_To_Matrix({0, 1, 0, 0});
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(id[static_cast<std::size_t>(5 * i)], 1);
    EXPECT_FLOAT_EQ(x[static_cast<std::size_t>(5 * i)], i == 0 || i == 3 ? 1.0f : -1.0f);
  }
  const auto q0 = lumeno::Trackball_Rotation({0, 0, 1}, {0, 0, 1});
  EXPECT_EQ(q0, (lumeno::Quaternion{1, 0, 0, 0}));
  // A drag of length 0.8 turns by 90 degrees.
  const float s = 0.4f, c = std::sqrt(1 - s * s);
  const auto q = lumeno::Trackball_Rotation({-s, 0, c}, {s, 0, c});
  EXPECT_NEAR(2 * std::acos(q[0]) * 180 / 3.14159265f, 90, 1e-3);
  EXPECT_NEAR(q[2], std::sin(3.14159265f / 4), 1e-5);
}

TEST(ViewerPieces, GlyphQualityAndViewport) {
  kit::Gl_Surface s;
  if (!s.Open(80, 60)) GTEST_SKIP() << s.Message();
  lumeno::Forget_GL_Lists();
  lumeno::Glyphs() = lumeno::Glyph_Parameters{};
  lumeno::Set_Glyph_Quality(5);
  lumeno::Set_Glyph_Quality(61);
  EXPECT_EQ(lumeno::Glyphs().Sphere_Slices, 20);
  lumeno::Set_Glyph_Quality(6);
  lumeno::Set_Coarse_Quality();
  EXPECT_EQ(lumeno::Glyphs().Bond_Slices, 2);
  lumeno::Set_Full_Quality();
  EXPECT_EQ(lumeno::Glyphs().Bond_Slices, 6);
  lumeno::Set_Arrow_Head_Radius(6);   // thinner than the shaft: refused
  EXPECT_FLOAT_EQ(static_cast<float>(lumeno::Glyphs().Arrow_Head_Radius), 0.27f);
  lumeno::Set_Arrow_Head_Length(30);
  EXPECT_FLOAT_EQ(static_cast<float>(lumeno::Glyphs().Arrow_Shaft_Length), 0.7f);
  lumeno::Set_Arrow_Head_Length(96);
  EXPECT_FLOAT_EQ(static_cast<float>(lumeno::Glyphs().Arrow_Shaft_Length), 0.7f);
  lumeno::Glyphs() = lumeno::Glyph_Parameters{};
  // The square viewport of the larger side, centred on the smaller one, a wide view's and a
  // tall one's (the box at the middle of the view), moved by the view's translation.
  lumeno::Reset_Scene();
  struct Case {
    int w, h, tx, ty;
    GLint x, y, side;
  };
  for (const Case c : {Case{800, 600, 0, 0, 0, -100, 800}, Case{600, 800, 0, 0, -100, 0, 800},
                       Case{310, 495, 0, 0, -92, 0, 495}, Case{500, 500, 0, 0, 0, 0, 500},
                       Case{800, 600, 30, -20, 30, -120, 800}}) {
    lumeno::View().View_Width = c.w;
    lumeno::View().View_Height = c.h;
    lumeno::View().View_Translation = {c.tx, c.ty};
    lumeno::Render_Frame();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], c.x) << c.w << "x" << c.h;
    EXPECT_EQ(vp[1], c.y) << c.w << "x" << c.h;
    EXPECT_EQ(vp[2], c.side);
    EXPECT_EQ(vp[3], c.side);
    // the middle of the viewport is the middle of the view
    EXPECT_NEAR(vp[0] + vp[2] / 2.0, c.tx + c.w / 2.0, 1.0);
    EXPECT_NEAR(vp[1] + vp[3] / 2.0, c.ty + c.h / 2.0, 1.0);
  }
  lumeno::View() = lumeno::View_State{};
  lumeno::Forget_GL_Lists();
}

// The bundled structures drawn at 300 x 240, turned a little, against their pictures.
TEST(ViewerPieces, BundledStructuresMatchTheirPictures) {
  kit::Gl_Surface s;
  if (!s.Open(300, 240)) GTEST_SKIP() << s.Message();
  for (const char* name : {"rutile", "chain"}) {
    lumeno::Reset_Scene();
    lumeno::Forget_GL_Lists();
    lumeno::View() = lumeno::View_State{};
    lumeno::View().View_Width = 300;
    lumeno::View().View_Height = 240;
    lumeno::View().View_Matrix = lumeno::Quaternion_To_Matrix({0.5f, 0.5f, 0.5f, 0.5f});   // a view left from before
    lumeno::Lmv_Model m;
    std::string msg;
    ASSERT_TRUE(lumeno::Read_Lmv_File(Src + "/tools/lumeno/examples/" + name + ".lmv", m, msg)) << msg;
    ASSERT_TRUE(lumeno::Load_Scene(m, true, msg)) << msg;
    // Setting up GL unturns the view: the turn is given after it, as a file's view is.
    lumeno::Init_GL_Scene();
    for (int k = 0; k < 16; ++k) EXPECT_EQ(lumeno::View().View_Matrix[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
    lumeno::View().View_Matrix = lumeno::Quaternion_To_Matrix({0.9659258f, 0.1830127f, 0.1830127f, 0.0f});
    lumeno::Render_Frame();
    const kit::Image im = s.Read_Image();
    // The scene itself exactly, the picture within a tolerance.
    const std::string dump = lumeno::Scene_Dump_Text(), golden = std::string(RVS_TEST_DATA) + "/" + name + "_scene.txt";
    if (std::getenv("RVS_UPDATE_PICTURES")) Write(golden, dump);
    EXPECT_EQ(dump, Read(golden)) << name;
    EXPECT_TRUE(kit::Compare_Picture(im, std::string(RVS_TEST_DATA) + "/" + name + "_frame.png", 16, 0.01,
                                     std::string("lumeno_") + name + "_frame", msg))
        << msg;
  }
  lumeno::View() = lumeno::View_State{};
  lumeno::Forget_GL_Lists();
}

// Deleting the last atom leaves the frame drawing none (its list is compiled empty).
TEST(ViewerPieces, DeletingTheLastNodeEmptiesItsList) {
  kit::Gl_Surface s;
  if (!s.Open(60, 60)) GTEST_SKIP() << s.Message();
  lumeno::Reset_Scene();
  lumeno::Forget_GL_Lists();
  lumeno::Add_Scene_Atom("Fe1", "Fe", {0, 0, 0}, 0.5f, 1, false, nullptr);
  EXPECT_EQ(lumeno::Render_Frame(), 8);   // held at 0.0001: the eight corners of the box
  lumeno::Delete_Scene_Atom(2);
  EXPECT_EQ(lumeno::Render_Frame(), 8);
  lumeno::Delete_Scene_Atom(1);
  EXPECT_EQ(lumeno::Render_Frame(), 0);
  const kit::Image im = s.Read_Image();
  for (std::size_t i = 0; i < im.rgb.size(); ++i) ASSERT_EQ(im.rgb[i], 230) << i;   // background 0.9
  lumeno::Forget_GL_Lists();
}

TEST_F(Viewer, SavedSceneReadsBackAndCloseForgetsTheFile) {
  // Potassium magnetic atoms and labels of ten characters: the file written reads back.
  Write("k.lmv",
        "CELL 5 5 5 90 90 90\nSPACEG P m -3 m\nATOM Potassium1 K 0.1 0.2 0.3 RADIUS 0.5\nATOM O1 O 0.5 0 0\n"
        "BOND Potassium1 O1 0 3.0\n{\nLATTICE P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
        "MATOM Potassium1 K 0.1 0.2 0.3\nSKP 1 1 1 0 0 0 0 0 0 COLOR 1 0 0 1\n}\n");
  const std::string t = Run(
      "mouse down 0 150 120 1\nmouse move 0 170 120\nmouse up 0 170 120 1\n"   // a turn
      "menu 40004\n"              // save over the file
      "menu 40006\nbox no\n"      // close
      "menu 40004\nfile cancel\n" // save: no file any more, so the name is asked
      "menu 40007\n",
      {"k"});
  EXPECT_EQ(status_, 0);
  lumeno::Lmv_Model m;
  std::string msg;
  ASSERT_TRUE(lumeno::Read_Lmv_File("k.lmv", m, msg)) << msg;
  ASSERT_EQ(m.Atoms.size(), 2u);
  EXPECT_EQ(m.Atoms[0].Label, "Potassium1");
  EXPECT_EQ(m.Atoms[0].Symbol, "K");
  ASSERT_EQ(m.Mag_Atoms.size(), 1u);
  EXPECT_EQ(m.Mag_Atoms[0].Label, "Potassium1");
  EXPECT_EQ(m.Kvectors.size(), 1u);
  EXPECT_EQ(m.Bonds.size(), 1u);
  EXPECT_EQ(m.Space_Group, "P m -3 m");
  EXPECT_NE(m.View[0], 1.0f);   // the turned view was saved
  // ... as its angle and unit axis on the ROTAX line, (A,F9.3,3F9.5).
  std::istringstream lines(Read("k.lmv"));
  std::string line;
  while (std::getline(lines, line) && line.rfind("ROTAX ", 0) != 0) {
  }
  ASSERT_EQ(line.size(), 6u + 9u + 27u) << line;
  const double vn = std::sqrt(double(m.View[1]) * m.View[1] + double(m.View[2]) * m.View[2] + double(m.View[3]) * m.View[3]);
  EXPECT_NEAR(std::stod(line.substr(6, 9)), 2.0 * std::acos(double(m.View[0])) * 180.0 / M_PI, 2e-3) << line;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(std::stod(line.substr(15 + 9 * k, 9)), m.View[k + 1] / vn, 2e-5) << line;
  EXPECT_NE(t.find("select file \"Save Lumeno files\""), std::string::npos) << t;
  EXPECT_TRUE(lumeno::Viewer().Current_File.empty());
  EXPECT_TRUE(lumeno::Scene().Atoms.empty());
  EXPECT_EQ(lumeno::Scene().Spg.Multiplicity, 1);
}

TEST_F(Viewer, FailedOpenIsReportedAndLeavesTheScene) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  Write("bad.lmv", "SPACEG Q 9 9\nATOM A1 Fe 0 0 0\n");
  const std::string t = Run("menu 40003\nfile bad.lmv\nbox ok\nmenu 40007\n", {"rutile.lmv"});
  EXPECT_NE(t.find("box exclamation ok \"Lumeno\" \" The space group \\\"Q 9 9\\\" cannot be built"), std::string::npos) << t;
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 2u);
  EXPECT_EQ(lumeno::Scene().Spg.Multiplicity, 16);
  EXPECT_EQ(lumeno::Viewer().Current_File, "rutile.lmv");
  const std::string t2 = Run("menu 40007\n", {"missing"});
  EXPECT_NE(t2.find("Cannot open the file missing.lmv"), std::string::npos) << t2;
}

// A file with no structure in it (text, an empty file, bytes of another kind) is refused at
// once with the reason, and the structure shown, its file and its menus stay as they were.
TEST_F(Viewer, AJunkFileIsRefusedAndTheStructureStays) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  const std::vector<std::pair<std::string, std::string>> junk = {
      {"words.lmv", "these are not the lines of a structure\nnor is this one\n"},
      {"empty.lmv", ""},
      {"bytes.lmv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}};
  for (const auto& [name, text] : junk) {
    Write(name, text);
    const std::string t = Run("menu 40003\nfile " + name + "\nbox ok\nmenu 40007\n", {"rutile.lmv"});
    EXPECT_EQ(status_, 0) << name << "\n" << t;
    EXPECT_NE(t.find("\" No structure in " + name + ": it has no CELL, ATOM or MATOM line\""), std::string::npos)
        << name << "\n" << t;
    EXPECT_EQ(lumeno::Scene().Atoms.size(), 2u) << name;
    EXPECT_EQ(lumeno::Scene().Spg.Multiplicity, 16) << name;
    ASSERT_TRUE(lumeno::Scene().Cell.has_value()) << name;
    EXPECT_NEAR(lumeno::Scene().Cell->Cell_Length[0], 4.5941, 1e-3) << name;
    EXPECT_EQ(lumeno::Viewer().Current_File, "rutile.lmv") << name;
  }
  // read continuously, a file rewritten as junk keeps the structure too, and says nothing
  Write("rutile2.lmv", Read("rutile.lmv"));
  const std::string t = Run("field 101 1208 1\nmenu 40007\n", {"rutile2"});
  Write("rutile2.lmv", "not a structure\n");
  lumeno::Poll_Structure_File();
  lumeno::Poll_Structure_File();
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 2u);
  lumeno::Viewer().Read_Continuously = false;
}

// "Edit *.lmv file": what is typed is saved whole by the window's Save, and closing a
// changed text asks (Cancel keeps it, No drops it); the close box of a magnetic list opened
// before it closes that list, not the text window.
TEST_F(Viewer, TheEditWindowSavesWhatWasTypedOrAsks) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  const std::string before = Read("rutile.lmv");
  std::string t = Run("menu 40121\nedit type ! a note\\n\nedit save\nclose 1\nmenu 40007\n", {"rutile.lmv"});
  EXPECT_EQ(status_, 0) << t;
  EXPECT_NE(t.find("child 1 open \"Edition of file: rutile.lmv\""), std::string::npos) << t;
  EXPECT_NE(t.find("edit 1 saved \"rutile.lmv\""), std::string::npos) << t;
  EXPECT_EQ(Read("rutile.lmv"), before + "! a note\n");
  EXPECT_FALSE(lumeno::Viewer().Edit_Window_Open);
  // typed again and closed: Cancel keeps the window, No drops the text
  t = Run("menu 40121\nedit type more\nclose 1\nbox cancel\nclose 1\nbox no\nmenu 40007\n", {"rutile.lmv"});
  EXPECT_EQ(status_, 0) << t;
  EXPECT_NE(t.find("The text has changes that are not saved."), std::string::npos) << t;
  EXPECT_NE(t.find("edit 1 changes dropped"), std::string::npos) << t;
  EXPECT_EQ(Read("rutile.lmv"), before + "! a note\n");
  // a magnetic list first (window 1), then the text window (window 2)
  fs::copy_file(Src + "/tools/lumeno/examples/chain.lmv", "chain.lmv");
  t = Run("menu 40017\nmenu 40121\nclose 1\nmenu 40121\nclose 2\nmenu 40007\n", {"chain"});
  EXPECT_EQ(status_, 0) << t;
  const std::size_t closed = t.find("<- close 1\nchild 1 close");
  EXPECT_NE(closed, std::string::npos) << t;
  EXPECT_NE(t.find("<- close 2\nchild 2 close", closed), std::string::npos) << t;
  EXPECT_FALSE(lumeno::Viewer().Edit_Window_Open);
}

// A text saved in the edit window is the scene once the window is closed: a later Save writes
// what was typed, not the scene read before it.
TEST_F(Viewer, TheSceneTakesTheTextSavedInTheEditWindow) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  const std::string t = Run("menu 40121\nedit type \\nATOM X1 Cl 0.5 0.5 0.5 COLOR 0.0 1.0 0.0 1.0 RADIUS 0.5\\n\n"
                            "edit save\nclose 1\nmenu 40004\nmenu 40007\n",
                            {"rutile.lmv"});
  EXPECT_EQ(status_, 0) << t;
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 3u) << t;
  EXPECT_NE(Read("rutile.lmv").find("X1"), std::string::npos) << Read("rutile.lmv") << t;
}

TEST_F(Viewer, FailedSaveIsReported) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  setenv("RIVANO", "/opt/rivano", 1);
  const std::string t = Run("menu 40005\nfile no/such/folder/x.lmv\nbox ok\n"
                            "menu 40121\nmenu 40121\nmenu 40004\nbox ok\nmenu 40024\npush 103 9\nmenu 40007\n",
                            {"rutile"});
  unsetenv("RIVANO");
  // Edit twice: one text window. Help from the menu and from a dialog's help button.
  std::size_t edits = 0, helps = 0;
  for (std::size_t p = t.find("Edition of file: rutile.lmv"); p != std::string::npos;
       p = t.find("Edition of file: rutile.lmv", p + 1))
    ++edits;
  for (std::size_t p = t.find("help \"/opt/rivano/Html/lumeno.html\""); p != std::string::npos;
       p = t.find("help \"/opt/rivano/Html/lumeno.html\"", p + 1))
    ++helps;
  EXPECT_EQ(edits, 1u) << t;
  EXPECT_EQ(helps, 2u) << t;
  EXPECT_NE(t.find("Error opening the file no/such/folder/x.lmv"), std::string::npos) << t;
  // While the file is open in the text window it is not saved over.
  EXPECT_NE(t.find("The file is being edited! Please close the file before saving!"), std::string::npos) << t;
  EXPECT_EQ(Read("rutile.lmv"), Read(Src + "/tools/lumeno/examples/rutile.lmv"));
}

TEST_F(Viewer, ExportDrawsThePictureIntoTheBitmap) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  Run("menu 40028\nfile picture.bmp\nmenu 40004\nmenu 40007\n", {"rutile"});
  const std::string bmp = Read("picture.bmp");
  ASSERT_EQ(bmp.size(), 54u + 600u * 480u * 3u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // Not one colour: the scene was drawn into it.
  int blue = 0;
  for (std::size_t i = 54; i + 2 < bmp.size(); i += 3) {
    const auto b = static_cast<unsigned char>(bmp[i]), g = static_cast<unsigned char>(bmp[i + 1]),
               r = static_cast<unsigned char>(bmp[i + 2]);
    if (b > 150 && r < 80 && g < 80) ++blue;
  }
  EXPECT_GT(blue, 2000);
  const kit::Image& last = kit::Wgl_Last_Frame();
  EXPECT_EQ(last.width, 300);   // frames after the export go to the window's area again
  // The export did not change the file in use: Save still wrote the structure file.
  lumeno::Lmv_Model m;
  std::string msg;
  EXPECT_TRUE(lumeno::Read_Lmv_File("rutile.lmv", m, msg)) << msg;
}

TEST_F(Viewer, ContinuousReadingPollsTheFile) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  const std::string t = Run("field 101 1208 1\ntimer 1\nmenu 40007\n", {"rutile"});
  EXPECT_NE(t.find("READ CONTINUOUS"), std::string::npos) << t;
  ASSERT_EQ(lumeno::Scene().Atoms.size(), 2u);
  // Another program rewrites the file: it is read once it has stayed the same for a tick.
  auto& v = lumeno::Viewer();
  ASSERT_TRUE(v.Read_Continuously);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Write("rutile.lmv", Read("rutile.lmv") + "ATOM Ti2 Ti 0.5 0 0\n");
  lumeno::Poll_Structure_File();
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 2u);
  lumeno::Poll_Structure_File();
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 3u);
  lumeno::Poll_Structure_File();   // unchanged since: nothing more
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 3u);
  // A file that breaks half way keeps the scene.
  Write("rutile.lmv", "SPACEG Q 9 9\n");
  lumeno::Poll_Structure_File();
  lumeno::Poll_Structure_File();
  EXPECT_EQ(lumeno::Scene().Atoms.size(), 3u);
  v.Read_Continuously = false;
}

TEST_F(Viewer, MagneticListLeavesTheFolderAlone) {
  fs::copy_file(Src + "/tools/lumeno/examples/chain.lmv", "chain.lmv");
  const std::string t = Run("menu 40017\nclose 1\nmenu 40007\n", {"chain"});
  EXPECT_NE(t.find("Lumeno Magnetic list"), std::string::npos) << t;
  // No splash box stands over the window: the structure is drawn at once.
  EXPECT_EQ(t.find("dialog 119"), std::string::npos) << t;
  EXPECT_EQ(t.find("wait 2000 ms"), std::string::npos) << t;
  EXPECT_GE(lumeno::Viewer().Frames_Drawn, 1);
  EXPECT_NE(t.find("edit 1 open"), std::string::npos) << t;
  EXPECT_FALSE(fs::exists("temp.dat"));
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(Viewer, ToolBarListCommands) {
  Write("h.lmv", "CELL 5 5 5 90 90 90\nATOM H1 H 0 0 0\nATOM D1 D 0.5 0 0\nATOM Ho1 Ho 0 0.5 0\nATOM h2 h 0 0 0.5\n"
                 "BOND H1 D1 0 3\n");
  // what the lists hid is a change of the file: Exit asks, and No drops it
  Run("menu 40111\nmenu 40109\nmenu 40103\nmenu 40102\nmenu 40107\nmenu 40002\nmenu 40115\nmenu 40007\nbox no\n",
      {"h"});
  const auto& a = lumeno::Scene().Atoms;
  ASSERT_EQ(a.size(), 4u);
  EXPECT_TRUE(a[0].Hidden);
  EXPECT_TRUE(a[1].Hidden);
  EXPECT_FALSE(a[2].Hidden);
  EXPECT_FALSE(a[3].Hidden);
  EXPECT_TRUE(lumeno::Scene().Bonds[0].Hidden);
  EXPECT_FALSE(lumeno::Scene().Cell->Hidden);
  EXPECT_TRUE(lumeno::Scene().Cell->Multiple);
  EXPECT_TRUE(lumeno::Scene().Axes.Hidden);
  // Before any cell the cell commands do nothing.
  Run("menu 40103\nmenu 40007\n");
  EXPECT_FALSE(lumeno::Scene().Cell.has_value());
}

TEST_F(Viewer, DialogsEditTheScene) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  Run("menu 40015\n"
      "field 107 1069 3\n"                    // -New atom-
      "field 109 1080 Fe9\nfield 109 1081 Fe\nfield 109 1082 0.25\nfield 109 1083 0.5\nfield 109 1084 0\n"
      "push 107 1070\n"
      "field 107 1069 1\nfield 114 1101 0\n"  // hide Ti1 at once
      "menu 40016\nfield 112 1139 2\n"        // -New bond-
      "field 115 1145 1\nfield 115 1168 Ti1\nfield 115 1169 Ti1\nfield 115 1150 3.5\npush 112 1142\n"
      "field 112 1139 1\npush 112 1140\n"     // delete the file's bond
      "menu 40012\nfield 110 1117 0.5\npush 110 1120\nfield 110 1113 1\nfield 110 1119 0.25\npush 110 1120\n"
      "menu 40013\nfield 102 1008 P 1\npush 102 1\n"
      "menu 40021\nfield 105 1029 5.0\npush 105 1\n"
      "field 103 1017 2.0\n"
      "field 117 1175 12\n"
      "menu 40029\nclose dialog 117\n"
      "menu 40007\nbox no\n",   // the edits not saved: Exit asks
      {"rutile"});
  const auto& s = lumeno::Scene();
  ASSERT_EQ(s.Atoms.size(), 3u);
  EXPECT_EQ(s.Atoms[2].Label, "Fe9");
  EXPECT_TRUE(s.Atoms[2].Default_Colour);
  EXPECT_TRUE(s.Atoms[0].Hidden);
  ASSERT_EQ(s.Bonds.size(), 1u);
  EXPECT_EQ(s.Bonds[0].Label1, "Ti1");
  EXPECT_FALSE(s.Bonds[0].Is_Conn);
  ASSERT_EQ(s.Model.Kvectors.size(), 1u);
  EXPECT_EQ(s.Model.Kvectors[0], (std::array<float, 3>{0.5f, 0, 0.25f}));
  EXPECT_EQ(s.Spg.Multiplicity, 1);
  EXPECT_EQ(s.Atoms[0].Equiv_Positions.size(), 1u);
  EXPECT_FLOAT_EQ(s.Cell->Cell_Length[0], 5.0f);
  EXPECT_FLOAT_EQ(s.Box_Limits[1], 2.0f);
  EXPECT_EQ(lumeno::View().Shininess, 12);
  EXPECT_FALSE(kit::Dialog_Shown(117));   // its close box hid it
  double small = 0, large = 0;
  ASSERT_TRUE(kit::Spinner_Steps(114, 1103, small, large));
  EXPECT_DOUBLE_EQ(small, 0.1);
  EXPECT_DOUBLE_EQ(large, 0.5);
  ASSERT_TRUE(kit::Spinner_Steps(116, 1156, small, large));
  EXPECT_DOUBLE_EQ(large, 0.3);
}

// While the atoms dialog is on the screen the atom selected in it is marked in the view by
// three lines across the box (along c, the view, a point): in the frame, a horizontal line
// in the colour of a and a vertical one in that of b cross at the atom; the new-atom entry
// and a hidden dialog mark nothing.
TEST_F(Viewer, TheSelectedAtomIsMarkedAcrossTheBox) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  // The last frame drawn before Exit.
  auto frame = [this](const std::string& script) {
    Run("menu 40015\n" + script + "menu 40007\n", {"rutile"});
    return kit::Wgl_Last_Frame();
  };
  const kit::Image marked = frame("");   // the dialog opens on the last atom, O1 at (0.3049, 0.3049, 0)
  const kit::Image none = frame("field 107 1069 3\n");                       // -New atom-
  const kit::Image again = frame("field 107 1069 3\nfield 107 1069 2\n");
  const kit::Image hidden = frame("push 107 2\n");                           // Cancel hides the dialog
  ASSERT_GT(marked.width, 0);
  EXPECT_EQ(again.rgb, marked.rgb);
  EXPECT_EQ(hidden.rgb, none.rgb);
  EXPECT_NE(marked.rgb, none.rgb);
  // The pixels the mark changes: a row of red ones and a column of green ones.
  std::map<int, int> red_rows, green_columns;
  int changed = 0;
  for (int y = 0; y < marked.height; ++y)
    for (int x = 0; x < marked.width; ++x) {
      const std::uint32_t p = marked.Pixel(x, y);
      if (p == none.Pixel(x, y)) continue;
      ++changed;
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 200 && g < 80 && b < 80) ++red_rows[y];
      if (g > 200 && r < 80 && b < 80) ++green_columns[x];
    }
  ASSERT_GT(changed, 0);
  auto longest = [](const std::map<int, int>& m) {
    std::pair<int, int> best{-1, 0};
    for (const auto& [at, n] : m)
      if (n > best.second) best = {at, n};
    return best;
  };
  const auto [row, row_n] = longest(red_rows);
  const auto [column, column_n] = longest(green_columns);
  EXPECT_GT(row_n, marked.width / 4) << row;
  EXPECT_GT(column_n, marked.height / 4) << column;
  // O1 lies at 0.3049 of the way along a and b: left of the centre and below it.
  EXPECT_LT(column, marked.width / 2);
  EXPECT_GT(row, marked.height / 2);
}

TEST_F(Viewer, MouseZoomAndMove) {
  fs::copy_file(Src + "/tools/lumeno/examples/rutile.lmv", "rutile.lmv");
  Run("field 101 1003 1\nmouse down 0 100 100 1\nmouse move 0 140 100\nmouse up 0 140 100 1\n"
      "field 101 1004 1\nmouse down 0 100 100 1\nmouse move 0 110 90\nmouse up 0 110 90 1\n"
      "mouse move 0 200 200\nmenu 40007\n",
      {"rutile"});
  EXPECT_FLOAT_EQ(lumeno::View().View_Zoom, 0.95f);   // sideways: zooms out
  EXPECT_EQ(lumeno::View().View_Translation, (std::array<int, 2>{10, 10}));
  Run("field 101 1004 1\nmouse down 0 100 100 1\nmouse move 0 110 90\nmouse up 0 110 90 1\npush 101 1005\nmenu 40007\n",
      {"rutile"});
  EXPECT_EQ(lumeno::View().View_Translation, (std::array<int, 2>{0, 0}));
}

}  // namespace
