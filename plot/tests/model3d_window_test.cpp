// Grafel's 3D model window in the program's own process, driven by headless event scripts:
// opened from the main window's command on patterns of our own, turned by the mouse, the
// wheel, the view dialog and the timer, its render methods, scale dialog, colours, model
// file, print file and information box, and the plot mode it gives back when it closes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/gl/gl_target.h"
#include "platform/kit/gl/w3d.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "plot/drawing/contour_map.h"
#include "plot/drawing/graphics.h"
#include "plot/image_windows/model3d_window.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;
namespace fs = std::filesystem;

// n patterns of 60 points (2theta 10 .. 39.5), a peak that grows from pattern to pattern on
// a flat background, measured at rising temperatures.
std::string Pattern(int k) {
  std::string xy = "XYDATA\nTITLE model pattern " + std::to_string(k) + "\nTEMP " + std::to_string(100 + 10 * k) +
                   ".0\nINTER 1.0 1.0 0 0.0\nCOMM ours\nCOMM ours\n";
  for (int i = 0; i < 60; ++i) {
    const double x = 10 + 0.5 * i, d = (x - 25) / 2.5;
    const double y = 20 + (50 + 15 * k) * std::exp(-0.5 * d * d) + 10 * std::exp(-0.5 * std::pow((x - 15) / 1.5, 2));
    char line[64];
    std::snprintf(line, sizeof line, "%.2f %.3f 1.0\n", x, y);
    xy += line;
  }
  return xy;
}

// The labels of the pictures are drawn in DejaVu Sans whatever else is installed.
constexpr const char* Label_Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Model3DWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fs::exists(Label_Font)) setenv("RVS_KIT_FONT", Label_Font, 1);
    Open_Test_Root_Window();
    kit::headless::Clear_Transcript();
    Xspace_Now() = Xspace_State{};
    dir_ = ::testing::TempDir() + "model3d_window/";
    osys::Make_Directory(dir_);
    Model_Colour = 160 + 256 * 50 + 65536 * 192;
    Edge_Colour = 0;
    Animation_Step = 4.0f;
  }
  void TearDown() override {
    if (Model3D_Window > 0) Model3D_Close();
    kit::Kit_Close();
  }
  void Load(int n) {
    for (int k = 1; k <= n; ++k) {
      const std::string f = dir_ + "p" + std::to_string(k) + ".xy";
      std::ofstream(f) << Pattern(k);
      Open_Data_Files(f);
    }
    ASSERT_EQ(Profiles().nperfiles, n);
    Set_PlotMode_Multi();
    Plot_ReMake();
  }
  // The window opened on the grid of the loaded patterns; false when GL is not there.
  bool Open(int n = 5) {
    Load(n);
    bool error = true;
    std::string m;
    Build_Contour_Grid(Win().ViewXmin, Win().ViewXmax, 1, n, error, m);
    EXPECT_FALSE(error) << m;
    return Model3D_Open();
  }
  // Runs the window's loop over the script; true when the window asked to close.
  static bool Pump(const std::string& script) {
    kit::headless::Set_Script(script);
    while (kit::headless::Remaining_Lines() > 0 || kit::Queue_Length() > 0) {
      int kind = 0;
      kit::Win_Message msg;
      kit::WMessage(kind, msg);
      if (!Model3D_Message(kind, msg)) return true;
    }
    return false;
  }
  static std::string W(const std::string& line) {
    return line + " " + std::to_string(Model3D_Window) + "\n";
  }
  static bool Saw(const std::string& text) { return kit::headless::Transcript_Contains(text); }
  // A command of the main window's menu.
  static void Command(int id) {
    kit::Win_Message msg;
    msg.value1 = id;
    ihand_winroot(kit::Msg_Menu_Select, msg);
  }
  std::string dir_;
};

#define OPEN_OR_SKIP(n)                                                          \
  do {                                                                           \
    if (!Open(n)) GTEST_SKIP() << "OpenGL is not available: " << kit::Wgl_Message(); \
  } while (0)

TEST_F(Model3DWindow, OpensFromTheMainWindowCommandAndGivesTheModeBack) {
  struct Case {
    int patterns;
    std::string mode;
    bool opens;
    int pattern_labels;   // texts on the pattern axis
  };
  // Four patterns or fewer: the first and last pattern label only; three patterns make no
  // grid: the builder's message and no window.
  const std::vector<Case> cases = {{5, "multi", true, 5}, {4, "multi_log", true, 2}, {6, "graph3dsurf", true, 5},
                                   {3, "multi", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patterns);
    Clear_All_Profiles();
    Set_PlotMode_None();
    Load(c.patterns);
    // The mode by its command: "Graph 2D", "Graph 2D (Log-Scale)", "Graph 3D Surface".
    Command(c.mode == "multi_log" ? 40226 : c.mode == "graph3dsurf" ? 40125 : 40027);
    ASSERT_EQ(State().PlotMode, c.mode);
    kit::headless::Clear_Transcript();
    // The window is the first child: handle 1.
    kit::headless::Set_Script("expose 1\nclose 1\n");
    Command(40022);
    if (!c.opens) {
      EXPECT_TRUE(Saw("ERROR: Data points along Y < 4"));
      EXPECT_FALSE(Saw("child 1 open"));
      continue;
    }
    if (Saw("The 3D model needs OpenGL")) GTEST_SKIP() << kit::headless::Transcript();
    EXPECT_TRUE(Saw("child 1 open \"Grafel-2006 Version: 0.50\" 800x600")) << kit::headless::Transcript();
    EXPECT_TRUE(Saw("status 1 5 \"Model 3D\""));
    EXPECT_TRUE(Saw("child 1 close"));
    EXPECT_EQ(Model3D_Window, -1);
    EXPECT_FALSE(kit::Window_Exists(1));
    EXPECT_EQ(State().PlotMode, c.mode);
    // The model that was shown: the 58 points of each pattern inside the view (the grid
    // leaves out the points on its limits), the two rods, the labels.
    const int nx = 58;
    EXPECT_EQ(kit::W3dInfo(kit::W3d_Vertices), nx * c.patterns + 2 * 20 * 8);
    EXPECT_EQ(kit::W3dInfo(kit::W3d_Facets), (nx - 1) * (c.patterns - 1) + 2 * 19 * 8);
    EXPECT_EQ(kit::W3dInfo(kit::W3d_Max_Vertices), std::max(3 * nx * c.patterns, nx * c.patterns + 320));
    EXPECT_EQ(kit::W3dInfo(kit::W3d_Texts), 5 + 1 + c.pattern_labels + 1);
    const auto& texts = kit::W3d_Current().texts;
    EXPECT_EQ(texts.back().text, "Temperature");   // the temperatures rise: the pattern axis
    EXPECT_EQ(texts[0].text, "10.5");
    EXPECT_EQ(texts[4].text, "39.0");
    // The log plot gives the model log intensities: the surface's highest point stays the
    // same (the scale), so look at the grid the window read.
    const float top = *std::max_element(Model3D_Grid_State().z.begin(), Model3D_Grid_State().z.end());
    // Smoothed once already at the opening, in the plot engine's grid too.
    ASSERT_EQ(Model3D_Grid_State().z.size(), Grid().z.size());
    for (std::size_t k = 0; k < Grid().z.size(); ++k)
      ASSERT_EQ(Model3D_Grid_State().z[k], static_cast<float>(Grid().z[k])) << k;
    // Point 11 of pattern 2 (the grid starts at the second point), on the flank of the small
    // peak: no longer the measured value.
    const double measured = c.mode == "multi_log" ? std::log(Profile(2).y[11]) : Profile(2).y[11];
    EXPECT_GT(std::fabs(Grid().z[static_cast<std::size_t>(nx + 10)] - measured), 1e-4);
    if (c.mode == "multi_log") EXPECT_LT(top, 6.0f);
    else EXPECT_GT(top, 50.0f);
  }
}

// The model is built on the pattern range of the contour view, with the intensities the
// last 2D graph or contour map was drawn with: logarithmic after their log commands, as
// recorded by them, whatever the plot mode is when the model is opened.
TEST_F(Model3DWindow, TakesTheContourRangeAndTheRecordedLogChoice) {
  Load(6);
  struct Step {
    const char* what;
    std::vector<int> commands;
    int first, last;   // the contour view's range (as a zoom of the map leaves it)
    bool log;
  };
  const std::vector<Step> steps = {
      {"contour (log) of patterns 2 to 5", {40227}, 2, 5, true},
      {"contour of patterns 3 to 6", {40031}, 3, 6, false},
      {"graph 2D (log) after the contour", {40031, 40226}, 2, 5, true},
      {"graph 3D after the log graph", {40226, 40028}, 1, 6, false},
      {"graph 2D after the log contour", {40227, 40027}, 1, 4, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    Win().FirstShownProfile = st.first;
    Win().LastShownProfile = st.last;
    for (int c : st.commands) Command(c);
    const int first = Win().FirstShownProfile, last = Win().LastShownProfile;
    EXPECT_EQ(first, st.first);
    EXPECT_EQ(last, st.last);
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("expose 1\nclose 1\n");
    Command(40022);
    if (Saw("The 3D model needs OpenGL")) GTEST_SKIP() << kit::headless::Transcript();
    ASSERT_TRUE(Saw("child 1 close")) << kit::headless::Transcript();
    const Model3D_Grid& g = Model3D_Grid_State();
    ASSERT_EQ(g.ny, last - first + 1);
    // The pattern axis holds the temperatures of the patterns shown (100 + 10 k).
    EXPECT_FLOAT_EQ(g.y_values.front(), 100.0f + 10.0f * first);
    EXPECT_FLOAT_EQ(g.y_values.back(), 100.0f + 10.0f * last);
    const float top = *std::max_element(g.z.begin(), g.z.end());
    if (st.log) EXPECT_LT(top, 6.0f);
    else EXPECT_GT(top, 50.0f);
  }
}

TEST_F(Model3DWindow, DragWheelDialogAndTimerTurnTheModel) {
  OPEN_OR_SKIP(5);
  const Model3D_View& v = Model3D_View_State();
  EXPECT_FLOAT_EQ(v.rotation, -45.0f);
  EXPECT_FLOAT_EQ(v.elevation, 22.5f);
  EXPECT_FLOAT_EQ(v.distance, 20.0f);
  const kit::Image first = kit::Wgl_Last_Frame();
  const bool moves_before = kit::Message_Enabled(kit::Msg_Mouse_Move);
  // A drag over the full width turns by 180 degrees (-45 + 180 = 135); over the full height
  // it would tilt by 180 but stops at -89.9.
  const std::string w = std::to_string(Model3D_Window);
  EXPECT_FALSE(Pump("umouse down " + w + " 1200 400 1\numouse move " + w + " 0 400\numouse up " + w + " 0 400 1\n"));
  EXPECT_FLOAT_EQ(v.rotation, 135.0f);
  EXPECT_FLOAT_EQ(v.elevation, 22.5f);
  EXPECT_GT(kit::Compare_Images(kit::Wgl_Last_Frame(), first, 8).differing, 1000);   // drawn again
  EXPECT_EQ(kit::Message_Enabled(kit::Msg_Mouse_Move), moves_before);   // no longer followed
  EXPECT_FALSE(Pump("umouse down " + w + " 0 0 1\numouse move " + w + " 0 800\numouse up " + w + " 0 800 1\n"));
  EXPECT_FLOAT_EQ(v.elevation, -89.9f);
  // Wheel notches: button 4 farther, button 5 nearer, within 2 .. 30.
  EXPECT_FALSE(Pump("mouse down " + w + " 10 10 4\nmouse down " + w + " 10 10 4\nmouse down " + w + " 10 10 5\n"));
  EXPECT_FLOAT_EQ(v.distance, 21.0f);
  const auto obs = Calc_Position(v.elevation, v.rotation, 21.0f);
  EXPECT_FLOAT_EQ(v.observer[1], obs[1]);
  // The view dialog: its sliders set the view; its fields and the status bar follow.
  EXPECT_FALSE(Pump(W("menu 40047") + "field 123 1263 30\nfield 123 1265 178\nfield 123 1262 12\npush 123 1257\n"));
  EXPECT_FLOAT_EQ(v.elevation, 30.0f);
  EXPECT_FLOAT_EQ(v.rotation, 178.0f);
  EXPECT_FLOAT_EQ(v.distance, 12.0f);
  EXPECT_TRUE(Saw("status " + w + " 3 \" Rotation :   178.00\""));
  EXPECT_TRUE(Saw("status " + w + " 4 \" Elevation :    30.00\""));
  EXPECT_TRUE(Saw("put 123 1269 \"    6.00\""));   // 12 sin 30, F8.2
  // The animation, fast: 178 + 5 goes round to -175; anticlockwise it comes back.
  EXPECT_FALSE(Pump(W("menu 40040") + "timer 1\n"));
  EXPECT_FLOAT_EQ(v.rotation, -175.0f);
  EXPECT_TRUE(kit::Timer_Running(1));
  EXPECT_FALSE(Pump(W("menu 40074") + "timer 1\ntimer 1\n"));
  EXPECT_FLOAT_EQ(v.rotation, 175.0f);
  EXPECT_FALSE(Pump(W("menu 40059")));
  EXPECT_FALSE(kit::Timer_Running(1));
  // The light dialog moves the light.
  EXPECT_FALSE(Pump(W("menu 40046") + "field 130 1258 90\nfield 130 1259 -90\npush 130 1257\n"));
  EXPECT_NEAR(v.light[1], 12.0f, 1e-4);
  EXPECT_NEAR(v.light[0], 0.0f, 1e-4);
  // Left turning, the animation stops with the window.
  EXPECT_FALSE(Pump(W("menu 40060")));
  EXPECT_FLOAT_EQ(Animation_Step, -2.0f);
  EXPECT_TRUE(Pump(W("menu 40041")));   // "Exit 3D OpenGL Model"
  Model3D_Close();
  EXPECT_FALSE(kit::Timer_Running(1));
  EXPECT_EQ(State().PlotMode, "multi");
}

TEST_F(Model3DWindow, FlatPatternsMakeNoModel) {
  for (int k = 1; k <= 4; ++k) {
    std::string xy = "XYDATA\nTITLE flat\nTEMP 0\nINTER 1.0 1.0 0 0.0\nCOMM a\nCOMM b\n";
    for (int i = 0; i < 20; ++i) xy += std::to_string(10 + i) + " 7.0 1.0\n";
    std::ofstream(dir_ + "flat" + std::to_string(k) + ".xy") << xy;
    Open_Data_Files(dir_ + "flat" + std::to_string(k) + ".xy");
  }
  Set_PlotMode_Multi();
  Plot_ReMake();
  kit::headless::Set_Script("box ok\n");
  kit::Win_Message msg;
  msg.value1 = 40022;
  ihand_winroot(kit::Msg_Menu_Select, msg);
  if (Saw("The 3D model needs OpenGL")) GTEST_SKIP();
  EXPECT_TRUE(Saw("\"ERROR: The 3D model needs intensities that are not all equal\"")) << kit::headless::Transcript();
  EXPECT_EQ(Model3D_Window, -1);
  EXPECT_TRUE(Saw("child 1 close"));
  EXPECT_EQ(State().PlotMode, "multi");
}

TEST_F(Model3DWindow, RenderMethodsCheckOneItem) {
  OPEN_OR_SKIP(5);
  EXPECT_EQ(kit::WMenuGetState(40054, kit::Menu_Checked), 1);
  EXPECT_EQ(kit::WMenuGetState(40051, kit::Menu_Enabled), 0);
  EXPECT_EQ(kit::WMenuGetState(40055, kit::Menu_Enabled), 0);
  for (int id : {40050, 40052, 40053, 40054}) {
    const kit::Image before = kit::Wgl_Last_Frame();
    EXPECT_FALSE(Pump(W("menu " + std::to_string(id))));
    EXPECT_EQ(Model3D_View_State().render_method, id - 40050);
    for (int k = 40050; k <= 40055; ++k) EXPECT_EQ(kit::WMenuGetState(k, kit::Menu_Checked), k == id ? 1 : 0) << k;
    if (id != 40054) {
      EXPECT_GT(kit::Compare_Images(kit::Wgl_Last_Frame(), before, 8).differing, 500) << id;
    }
  }
}

TEST_F(Model3DWindow, ScaleDialogAndColours) {
  OPEN_OR_SKIP(5);
  Model3D_View& v = Model3D_View_State();
  // 5.5 is refused whole: the other factors given with it are not taken either.
  EXPECT_FALSE(Pump(W("menu 40062") + "field 131 1308 2.0\nfield 131 1309 5.5\npush 131 1\nbox ok\n"));
  EXPECT_TRUE(Saw("\"Invalid value. Try again.\""));
  EXPECT_EQ(v.scale, (std::array<float, 3>{1, 1, 1}));
  EXPECT_FALSE(Pump(W("menu 40062") + "field 131 1310 abc\npush 131 1\nbox ok\n"));
  EXPECT_EQ(v.scale, (std::array<float, 3>{1, 1, 1}));
  // Accepted factors rebuild the model: x spans -1.5 sx .. 1.5 sx.
  EXPECT_FALSE(Pump(W("menu 40062") + "field 131 1308 2.0\nfield 131 1309 0.2\nfield 131 1310 5\npush 131 1\n"));
  EXPECT_EQ(v.scale, (std::array<float, 3>{2.0f, 0.2f, 5.0f}));
  EXPECT_FLOAT_EQ(kit::W3d_Current().vertices.front()[0], -3.0f);
  EXPECT_FLOAT_EQ(kit::W3d_Current().vertices.front()[2], -5.0f);
  // Cancel changes nothing.
  EXPECT_FALSE(Pump(W("menu 40062") + "field 131 1308 1\npush 131 2\n"));
  EXPECT_FLOAT_EQ(v.scale[0], 2.0f);

  // Colours: the selector's red, green and blue; a cancelled selection keeps the colour.
  EXPECT_FALSE(Pump(W("menu 40063") + "colour 10 20 30\n"));
  EXPECT_EQ(Model_Colour, 10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(kit::W3d_Current().Material_Colour(1), Model_Colour);
  EXPECT_FALSE(Pump(W("menu 40048") + "colour 0 255 0\n"));
  EXPECT_EQ(Edge_Colour, 256 * 255);
  EXPECT_FALSE(Pump(W("menu 40048") + "colour cancel\n"));
  EXPECT_EQ(Edge_Colour, 256 * 255);
  // The low-pass filter smooths the grid further each time.
  const std::vector<float> before = Model3D_Grid_State().z;
  EXPECT_FALSE(Pump(W("menu 40061")));
  EXPECT_NE(Model3D_Grid_State().z, before);
  EXPECT_EQ(static_cast<float>(Grid().z[100]), Model3D_Grid_State().z[100]);   // the plot's grid follows
  // The information box shows the kit's counts.
  EXPECT_FALSE(Pump(W("menu 40078") + "push 132 1\n"));
  EXPECT_TRUE(Saw("put 132 1246 " + std::to_string(58 * 5 + 320)));
  EXPECT_TRUE(Saw("put 132 1312 " + std::to_string(3 * 58 * 5)));
  // "Save as..." only points to the W3D item.
  EXPECT_FALSE(Pump(W("menu 40032") + "box ok\n"));
  EXPECT_TRUE(Saw("This option is not working presently, please use the W3D option. "));
}

TEST_F(Model3DWindow, SavesTheModelAsW3d) {
  OPEN_OR_SKIP(5);
  struct Case {
    std::string chosen, written;
  };
  for (const Case& c : std::vector<Case>{{"model.png", "model.w3d"}, {"surface", "surface.w3d"}}) {
    fs::remove(dir_ + c.written);
    EXPECT_FALSE(Pump(W("menu 40223") + "box ok\nfile " + dir_ + c.chosen + "\n"));
    EXPECT_TRUE(Saw("Save 3D model file"));
    EXPECT_TRUE(Saw("The file can be visualized with the utility: Voxim. \\nFrom Voxim you can change"));
    kit::W3d_Model back;
    std::string msg;
    ASSERT_TRUE(kit::W3dLoad(dir_ + c.written, back, msg)) << msg << " " << c.chosen;
    EXPECT_EQ(back.vertices.size(), static_cast<std::size_t>(kit::W3dInfo(kit::W3d_Vertices)));
    EXPECT_EQ(back.facets.size(), static_cast<std::size_t>(kit::W3dInfo(kit::W3d_Facets)));
    EXPECT_EQ(back.texts.size(), static_cast<std::size_t>(kit::W3dInfo(kit::W3d_Texts)));
    EXPECT_FALSE(fs::exists(dir_ + c.chosen) && c.chosen != c.written);
  }
  // A cancelled selection writes nothing; a folder that does not exist is reported.
  fs::remove(dir_ + "model.w3d");
  EXPECT_FALSE(Pump(W("menu 40223") + "box ok\nfile cancel\n"));
  EXPECT_FALSE(fs::exists(dir_ + "model.w3d"));
  EXPECT_FALSE(Pump(W("menu 40223") + "box ok\nfile /nonexistent_dir_m3d/x\nbox ok\n"));
  EXPECT_TRUE(Saw("The 3D model could not be written to /nonexistent_dir_m3d/x.w3d"));
}

TEST_F(Model3DWindow, PrintsToAPostScriptFile) {
  OPEN_OR_SKIP(5);
  const std::string ps = dir_ + "model3d.ps";
  fs::remove(ps);
  EXPECT_FALSE(Pump(W("menu 40039") + "file " + ps + "\n"));
  ASSERT_TRUE(fs::exists(ps)) << kit::headless::Transcript();
  std::ifstream f(ps);
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str().rfind("%!PS", 0), 0u);
  EXPECT_NE(ss.str().find("image"), std::string::npos);   // the rendered model as a picture
  EXPECT_NE(ss.str().find("Grafel-2006 Version: 0.50"), std::string::npos);   // the version label
  // The window draws on afterwards.
  EXPECT_FALSE(Pump(W("expose")));
  EXPECT_EQ(kit::Wgl_Target_Kind(), kit::Wgl_Window);
  // A name without a file: "Incorrect Filename ", nothing printed.
  kit::headless::Clear_Transcript();
  EXPECT_FALSE(Pump(W("menu 40039") + "file " + dir_ + "\nbox ok\n"));
  EXPECT_TRUE(Saw("\"Incorrect Filename \""));
  EXPECT_FALSE(Saw("hardcopy device"));
  // Another system tag: nothing printed either.
  Cfg().Os_Tag = "XXXX";
  EXPECT_FALSE(Pump(W("menu 40039") + "box ok\n"));
  EXPECT_TRUE(Saw("\"Error detecting the Operating System\""));
  Cfg().Os_Tag = "LINU";
}

TEST_F(Model3DWindow, AnUnknownPlotModeIsReportedNotAStop) {
  OPEN_OR_SKIP(5);
  State().PlotMode = "quickview";
  kit::headless::Set_Script("box ok\n");
  Model3D_Close();
  EXPECT_TRUE(Saw("\"Fault: /grafo_3dmodel/Model3D_Main/019\""));
  EXPECT_EQ(Model3D_Window, -1);
  EXPECT_EQ(kit::Current_Window(), 0);
  State().PlotMode = "multi";
}

TEST_F(Model3DWindow, MenuAndDialogsHoldWhatTheWindowUses) {
  Register_Model3D_Resources();
  using kit::Control_Use;
  const std::vector<Control_Use> uses = {
      {123, 1263, kit::Ctl_Trackbar},  {123, 1265, kit::Ctl_Trackbar},  {123, 1262, kit::Ctl_Trackbar},
      {123, 1268, kit::Ctl_Edit},      {123, 1269, kit::Ctl_Edit},      {123, 1270, kit::Ctl_Edit},
      {123, 1257, kit::Ctl_Push_Button}, {123, 1294, kit::Ctl_Picture}, {130, 1258, kit::Ctl_Trackbar},
      {130, 1259, kit::Ctl_Trackbar},  {130, 1271, kit::Ctl_Edit},      {130, 1272, kit::Ctl_Edit},
      {130, 1293, kit::Ctl_Edit},      {130, 1257, kit::Ctl_Push_Button}, {130, 1295, kit::Ctl_Picture},
      {131, 1308, kit::Ctl_Real_Edit}, {131, 1309, kit::Ctl_Real_Edit}, {131, 1310, kit::Ctl_Real_Edit},
      {131, 1, kit::Ctl_Push_Button},  {132, 1246, kit::Ctl_Integer_Edit}, {132, 1261, kit::Ctl_Integer_Edit},
      {132, 1312, kit::Ctl_Integer_Edit}, {132, 1313, kit::Ctl_Integer_Edit}, {132, 1, kit::Ctl_Push_Button}};
  EXPECT_TRUE(kit::Check_Control_Uses(uses).empty());
  EXPECT_EQ(kit::Find_Dialog_Resource(123)->caption, "Grafel 3D Obs. Control");
  EXPECT_EQ(kit::Find_Dialog_Resource(130)->caption, "Grafel 3D Light Control");
  EXPECT_EQ(kit::Find_Dialog_Resource(131)->caption, "Scaling model 3D");
  EXPECT_EQ(kit::Find_Dialog_Resource(132)->caption, "Info model");
  // Every command of menu 30002 with its caption.
  const std::vector<std::pair<int, std::string>> items = {
      {40032, "Save as..."}, {40223, "Save as W3D file"}, {40039, "Print...(low quality)"},
      {40041, "Exit 3D OpenGL Model"}, {40050, "Wireframe"}, {40051, "Wireframe / Hidden lines"},
      {40052, "Solid / unlit"}, {40053, "Lit / Flat shading"}, {40054, "Lit / Gouraud shading"},
      {40055, "Lit / Phong shading"}, {40046, "Light position"}, {40047, "View position"},
      {40062, "Scale factor"}, {40061, "LowPass Filter"}, {40063, "Color of model material"},
      {40048, "Color of edge lines"}, {40040, "High"}, {40060, "Medium"}, {40071, "Low"},
      {40073, "Clockwise"}, {40074, "Anti Clockwise"}, {40059, "Stop"}, {40065, "Grafel-2006 Web Site"},
      {40078, "Info model"}, {40066, "About..."}};
  int child = -1;
  kit::WindowOpenChild(child, {.title = "menu", .width = 100, .height = 100, .menu = 30002});
  kit::WindowSelect(child);
  for (const auto& [id, caption] : items) EXPECT_EQ(kit::Menu_Caption(id), caption) << id;
  kit::WindowCloseChild(child);
}

TEST_F(Model3DWindow, HelpItemsStartTheBrowserAndShowTheAboutBox) {
  OPEN_OR_SKIP(5);
  Cfg().Web_Navigator = "true --new-window";
  Cfg().Web_Address = "https://example.org/grafel page";
  EXPECT_FALSE(Pump(W("menu 40065")));
  EXPECT_TRUE(Saw("command \"true\" \"--new-window\" \"https://example.org/grafel page\" -> started"))
      << kit::headless::Transcript();
  EXPECT_FALSE(Pump(W("menu 40066") + "push 103 1\n"));
  EXPECT_TRUE(Saw("dialog 103 show"));
  EXPECT_TRUE(Saw("put 103 1230 \"Grafel-2006\""));
}

TEST_F(Model3DWindow, PictureOfTheWindow) {
  if (!fs::exists(Label_Font)) GTEST_SKIP() << "the picture's labels need " << Label_Font;
  OPEN_OR_SKIP(5);
  // Resized to 400 x 300 the model is drawn at that size.
  EXPECT_FALSE(Pump("resize " + std::to_string(Model3D_Window) + " 400 300\n"));
  const kit::Image im = kit::Wgl_Last_Frame();
  ASSERT_EQ(im.width, 400);
  ASSERT_EQ(im.height, 300);
  std::string why;
  EXPECT_TRUE(kit::Compare_Picture(im, std::string(RVS_TEST_DATA) + "/model3d_window.png", 24, 0.01,
                                   "model3d_window", why))
      << why;
}

}  // namespace
