// The detector-image window run headless from the main window's "Grafel 2D" command: its
// opening and leaving, the start screen, the message loop while the main window waits, and
// the numor panel over hand-written numors of our own (an R12new and a 2-frame R49).
//
// A run's script that does not close the window ends inside the window's loop: the test then
// looks at the open window (fields, pictures) and the run is unwound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "lib/instrument/numor_files.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_settings.h"
#include "plot/tests/detector_numors.h"
#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/detector_tools.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/images/ub_text.h"
#include "plot/drawing/graphics.h"
#include "plot/images/frame_views.h"
#include "plot/image_windows/detector_mouse.h"
#include "plot/image_windows/detector_panel.h"
#include "plot/image_windows/detector_window.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"

namespace grafel {
namespace {

namespace fs = std::filesystem;
using detector_test::Numor_Spec;
using detector_test::Write_Numor;

struct Starved : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DetectorWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    kit::headless::Clear_Transcript();
    Register_Resources();
    Set_Default_Preferences();
    kit::WindowOpen({.title = "Grafel", .width = 800, .height = 500, .menu = Menu_Root});
    kit::WStatusBarParts(5);
    Clear_All_Profiles();
    Set_PlotMode_None();
    Win() = Window_State{};
    Reset_Detector_State();
    gemlat::Reset_Numor_Error();
    User_UB_Set = false;
    Cfg().Numors_Read_Flag = false;
    root_ = fs::temp_directory_path() /
            ("detwin_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "R12");
    fs::create_directories(root_ / "data" / "R49");
    gemlat::Set_Data_Directory(root_.string());
  }
  void TearDown() override {
    kit::headless::Set_Starved_Hook(nullptr);
    // A run the script cut short inside the window never gave the main plot its frame back,
    // as the window's close does: the tests after this one plot in the frame of a new start.
    Win() = Window_State{};
    fs::remove_all(root_);
  }
  // The numors of "R12new" (the larger detector of R12) stand in the folder of R12.
  std::string R12new_Dir() const { return (root_ / "data" / "R12").string() + "/"; }
  std::string R49_Dir() const { return (root_ / "data" / "R49").string() + "/"; }
  // Two R12new numors (100 and 102) and a file that is not a numor.
  void Write_R12new() {
    Numor_Spec s;
    Write_Numor(R12new_Dir() + "000100", s);
    s.numor = 102;
    s.sx = 90;
    s.sy = 30;
    s.strong = 3;
    s.peak = 600;
    s.title = "Second numor";
    Write_Numor(R12new_Dir() + "000102", s);
    std::ofstream(R12new_Dir() + "notes.txt") << "not a numor\n";
  }
  void Write_R49() {
    Numor_Spec s;
    s.instrument = "R49";
    s.numor = 200;
    s.nx = 640;
    s.ny = 256;
    s.frames = 2;
    s.sx = 320;
    s.sy = 128;
    s.strong = 2;
    s.peak = 5000;
    Write_Numor(R49_Dir() + "000200", s);
  }

  // "Grafel 2D" from the main window's menu, then the script. True when the window was left
  // within the script; false when the script ran out inside it (at_end then looked at it).
  bool Run(const std::string& script, const std::function<void()>& at_end = {}) {
    blocked_.clear();
    // A run that ended inside the window left it open: closed here, as the user would.
    for (int* h : {&Cross_Window, &Zone3D_Window})
      if (*h > 0 && kit::Window_Exists(*h)) kit::WindowCloseChild(*h);
    Cross_Window = Zone3D_Window = -1;
    if (Window_2D > 0 && kit::Window_Exists(Window_2D)) kit::WindowCloseChild(Window_2D);
    Window_2D = Panel_Window = Main_Window = -1;
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    kit::Message_Enable(kit::Msg_Mouse_Up, false);
    kit::WindowSelect(0);
    kit::headless::Set_Starved_Hook([&](const std::string& reason, const std::string&) {
      blocked_ = reason;
      if (at_end) at_end();
      throw Starved(reason);
    });
    kit::headless::Set_Script("menu 40169\n" + script);
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    try {
      continue_ = ihand_winroot(kind, m);
    } catch (const Starved&) {
      return false;
    }
    return true;
  }

  static kit::Field_View Field(int id) {
    kit::Field_View v;
    EXPECT_TRUE(kit::Field_Query(Dialog_Numor_Panel, id, v)) << id;
    return v;
  }
  static std::string Text(int id) { return std::string(ftext::Trim(Field(id).text)); }
  static int Int(int id) {
    int v = -999;
    EXPECT_TRUE(kit::Parse_Integer(Field(id).text, v)) << id << " " << Field(id).text;
    return v;
  }
  static int State(int id) { return Field(id).state; }
  static kit::Image Pane_Picture() {
    const kit::Display_List* d = kit::Target_Display_List(kit::Target_Window, Main_Window);
    EXPECT_NE(d, nullptr);
    return d ? kit::Render(*d) : kit::Image{};
  }
  static void Expect_Picture(const kit::Image& im, const std::string& name) {
    std::string why;
    EXPECT_TRUE(kit::Compare_Picture(im, std::string(RVS_TEST_DATA) + "/" + name + ".png", 8, 0.01, name, why))
        << why;
  }

  fs::path root_;
  std::string blocked_;
  bool continue_ = false;
};

// ---------------------------------------------------------------- opening and leaving

TEST_F(DetectorWindowRun, OpensOnTheStartScreenAndLeavesToTheEmptyMainWindow) {
  const Window_State before = Win();
  EXPECT_FALSE(Run("", [&] {
    // A child window split into the panel and the graphics pane.
    EXPECT_EQ(Window_2D, 1);
    EXPECT_EQ(kit::Window_Query(Window_2D).title, "Graphics in 2D");
    EXPECT_EQ(kit::Window_Query(Window_2D).width, 1000);
    EXPECT_EQ(kit::Window_Query(Window_2D).height, 650);
    EXPECT_EQ(kit::Window_Panes(Window_2D), (std::vector<int>{Panel_Window, Main_Window}));
    EXPECT_EQ(kit::Window_Query(Panel_Window).dialog, Dialog_Numor_Panel);
    EXPECT_TRUE(kit::Dialog_Shown(Dialog_Numor_Panel));
    EXPECT_EQ(kit::Status_Bar_Count(Window_2D), 4);
    EXPECT_EQ(kit::Window_Toolbar(Window_2D, 1), 0);   // the tool bar comes with numors
    EXPECT_FALSE(Plot_Drawn);
    EXPECT_EQ(Cross_Window, -1);
    EXPECT_EQ(Zone3D_Window, -1);
    EXPECT_TRUE(kit::Message_Enabled(kit::Msg_Field_Changed));
    EXPECT_TRUE(kit::Message_Enabled(kit::Msg_Mouse_Up));
    // Only the instrument list is there to use.
    EXPECT_EQ(State(1577), kit::Field_Enabled);
    for (int id : {1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584, 1648, 1649, 1650, 1651, 1652, 1653, 1654,
                   2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020, 2024, 1586, 1587, 1588, 1641, 1589, 1596,
                   1591, 1590, 1657, 1658})
      EXPECT_EQ(State(id), kit::Field_Disabled) << id;
    const kit::Field_View years = Field(1626);
    ASSERT_GE(years.items.size(), 2u);
    EXPECT_EQ(years.items.front(), "----");
    EXPECT_EQ(years.items[1], "1973");
    EXPECT_EQ(years.items.back(), std::to_string(osys::Now().year));
    EXPECT_EQ(years.value, 1);
    EXPECT_EQ(Field(1627).value, 8);
    int fg = 0, bg = 0;
    ASSERT_TRUE(kit::Field_Colours(Dialog_Numor_Panel, 1592, fg, bg));
    EXPECT_EQ(bg, 255);
    Expect_Picture(Pane_Picture(), "start_screen");
  }));
  EXPECT_EQ(blocked_, "no scripted message left for the message wait");

  kit::headless::Clear_Transcript();
  ASSERT_TRUE(Run("close 1\nbox ok\n")) << blocked_;
  EXPECT_TRUE(continue_);
  const std::string t = kit::headless::Transcript();
  const std::size_t leave = t.find("\" Leaving 2D mode\""), closed = t.rfind("child 1 close");
  ASSERT_NE(leave, std::string::npos) << t;
  EXPECT_LT(leave, closed);
  EXPECT_FALSE(kit::Window_Exists(1));
  EXPECT_FALSE(kit::Window_Exists(2));
  EXPECT_FALSE(kit::Dialog_Loaded(Dialog_Numor_Panel));
  EXPECT_EQ(Window_2D, -1);
  EXPECT_TRUE(Mode_Is("none"));
  EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Field_Changed));
  EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Mouse_Up));
  EXPECT_EQ(kit::Current_Window(), 0);
  EXPECT_TRUE(Cfg().Numors_Read_Flag);   // set by the dispatcher when the window returns
  // The plot engine's geometry is the one it had; the main window shows its start screen.
  EXPECT_EQ(Win().FrameXmin, before.FrameXmin);
  EXPECT_EQ(Win().FrameYmax, before.FrameYmax);
  EXPECT_EQ(Win().UnitXmax, before.UnitXmax);
  EXPECT_EQ(Win().UnitYmax, before.UnitYmax);
  EXPECT_NE(Win().PlotBitmap, 0);
}

TEST_F(DetectorWindowRun, TheMainWindowWaitsWhileTheWindowRuns) {
  // Exit, Open data file and the main window's close box are all the main window's; none
  // of them acts (a file selector would need an answer the script does not give).
  ASSERT_TRUE(Run("menu 40005\nmenu 40014\nclose 0\nexpose 0\nclose 1\nbox ok\n")) << blocked_;
  EXPECT_TRUE(continue_);
  EXPECT_TRUE(kit::Window_Exists(0));
  EXPECT_FALSE(kit::headless::Transcript_Contains("select file"));
}

TEST_F(DetectorWindowRun, ExposeAndResizeBeforeAnyViewRedrawTheStartScreen) {
  EXPECT_FALSE(Run("expose 3\nresize 1 1200 700\n", [&] {
    EXPECT_EQ(kit::Window_Query(Main_Window).width, 870);
    EXPECT_EQ(kit::Window_Query(Main_Window).height, 700);
    const kit::Image im = Pane_Picture();
    EXPECT_EQ(im.width, 870);
    EXPECT_EQ(im.Pixel(5, 5), 0xC0C0C0u);   // the start screen's grey
    bool blue = false;
    for (int y = im.height * 3 / 10; y < im.height * 4 / 10; ++y)
      for (int x = 0; x < im.width && !blue; ++x) blue = im.Pixel(x, y) == 0x0000FFu;
    EXPECT_TRUE(blue);   // the program's name at 0.6 of the height
  }));
}

TEST_F(DetectorWindowRun, ResourcesHoldEveryControlTheWindowUses) {
  Register_Detector_Resources();
  EXPECT_TRUE(kit::Check_Control_Uses(Detector_Control_Uses()).empty());
  const kit::Dialog_Resource* d = kit::Find_Dialog_Resource(Dialog_Numor_Panel);
  ASSERT_NE(d, nullptr);
  const auto row = [&](int id) -> const kit::Control_Row* {
    for (const auto& r : d->rows)
      if (r.id == id) return &r;
    return nullptr;
  };
  ASSERT_NE(row(1577), nullptr);
  EXPECT_EQ(row(1577)->items, (std::vector<std::string>{"*** Select Instrument ***", "R8B", "R12", "R12new", "R41",
                                                        "R49", "MARBELO", "2D_MATRIX"}));
  EXPECT_EQ(row(1627)->items.back(), "---");
  EXPECT_EQ(row(1651)->value, 1);   // L-View chosen at start
  EXPECT_EQ(row(1656)->caption, "Load instrument settings");
  EXPECT_EQ(kit::Find_Dialog_Resource(Dialog_Numor_Progress)->caption, "Reading Numors...");
  // The tool bar: the tools of the window and their tips.
  kit::WindowOpenChild(Window_2D, {.title = "t"});
  kit::WMenuToolbar(Toolbar_2D);
  std::map<int, std::string> tips;
  for (const auto& b : kit::Toolbar_Buttons(Window_2D, nullptr))
    if (b.id) tips[b.id] = b.tip;
  EXPECT_EQ(tips, (std::map<int, std::string>{{40181, "Cross Section Plot"},
                                              {40182, "3D Plot"},
                                              {40183, "Linear intensity scale"},
                                              {40184, "Root square intensity scale"},
                                              {40185, "Logarithmic intensity scale"},
                                              {40186, "rectangle select"},
                                              {40187, "line select"},
                                              {40189, "Contour Plot"},
                                              {40190, "Omega Scan"}}));
}

// ---------------------------------------------------------------- instrument, directory, read

TEST_F(DetectorWindowRun, ChoosingAnInstrumentScansItsDirectory) {
  Write_R12new();
  EXPECT_FALSE(Run("field 165 1577 4\n", [&] {
    // "R12new" keeps its name and its 128 x 128 detector.
    EXPECT_EQ(Instrument_Name, ftext::Fixed("R12new", 12));
    EXPECT_EQ(Detector_NX, 128);
    EXPECT_EQ(Pixels_Per_Frame, 128 * 128);
    for (int id : {1620, 1626, 1627, 1628, 1579, 1578, 1582, 1583, 1584}) EXPECT_EQ(State(id), kit::Field_Enabled) << id;
    EXPECT_EQ(Text(1579), R12new_Dir());
    EXPECT_EQ(Int(1580), 100);
    EXPECT_EQ(Int(1581), 102);
    // "from" the smallest numor, "to" the numor of the middle entry of the listing.
    EXPECT_EQ(Int(1582), 100);
    EXPECT_EQ(Int(1583), 100);
  }));
  // An instrument whose folder is not there: the library's message and the hint, the
  // directory left blank.
  kit::headless::Clear_Transcript();
  fs::remove_all(root_ / "data" / "R49");
  EXPECT_FALSE(Run("field 165 1577 6\n", [&] {
    EXPECT_EQ(Detector_NX, 640);
    EXPECT_EQ(Text(1579), "");
  }));
  EXPECT_TRUE(kit::headless::Transcript_Contains("An instrument file should be given!"));
  // An instrument without a known detector enables nothing.
  EXPECT_FALSE(Run("field 165 1577 7\n", [&] {
    EXPECT_FALSE(Detector_Known);
    EXPECT_EQ(State(1628), kit::Field_Disabled);
    EXPECT_EQ(State(1584), kit::Field_Disabled);
  }));
}

TEST_F(DetectorWindowRun, ReadShowsTheFirstNumorAtItsStrongestFrame) {
  Write_R12new();
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1583 102\npush 165 1584\n", [&] {
    EXPECT_TRUE(Numors_Loaded);
    EXPECT_TRUE(Cfg().Numors_Read_Flag);
    EXPECT_EQ(Numors_Read, 2);
    EXPECT_EQ(Numor_Shown, 100);
    EXPECT_EQ(Current_Numor, 1);
    EXPECT_EQ(Current_Frame, 2);
    EXPECT_EQ(Frame_Count, 3);
    EXPECT_EQ(Int(1585), 100);
    EXPECT_EQ(Int(1586), 2);
    EXPECT_EQ(Int(1596), 3);
    EXPECT_EQ(Text(1588), "Our test crystal");
    EXPECT_EQ(Text(1587), "27-Dec-26    tester    local co");
    EXPECT_EQ(Text(1641), " => Q-scan: (  1.0  2.0  3.0) --> (  1.0  2.0  3.0)");
    EXPECT_EQ(Text(1590), "q-scan");
    EXPECT_EQ(Text(1591), "1.0000");
    EXPECT_EQ(Field(1589).text, "     30.0000     15.2000      0.0000      0.0000");
    int fg = 0, bg = 0;
    kit::Field_Colours(Dialog_Numor_Panel, 1592, fg, bg);
    EXPECT_EQ(bg, 65280);
    // First numor of two: back buttons off; frame 2 of 3: every frame button on.
    EXPECT_EQ(State(2023), kit::Field_Disabled);
    EXPECT_EQ(State(2017), kit::Field_Disabled);
    EXPECT_EQ(State(2019), kit::Field_Enabled);
    EXPECT_EQ(State(2021), kit::Field_Enabled);
    for (int id : {2022, 2016, 2018, 2020, 2024, 1648, 1653, 1654}) EXPECT_EQ(State(id), kit::Field_Enabled) << id;
    // The tool bar with its default marks; the numor's geometry is the 128 x 128 one.
    EXPECT_EQ(kit::Window_Toolbar(Window_2D, 1), Toolbar_2D);
    EXPECT_EQ(kit::WMenuGetState(40189, kit::Menu_Checked), 1);
    EXPECT_EQ(kit::WMenuGetState(40190, kit::Menu_Checked), 0);
    EXPECT_EQ(kit::WMenuGetState(40183, kit::Menu_Checked), 1);
    EXPECT_EQ(kit::WMenuGetState(40186, kit::Menu_Checked), 1);
    EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_X, 128);
    EXPECT_FLOAT_EQ(gemlat::Detector_Geometry.Pixel_Size_X, 1.0f);
  }));
  // The progress dialog and the busy cursor while the numors are read, the arrow after.
  const std::string t = kit::headless::Transcript();
  const std::size_t busy = t.find("cursor 3 busy\n"), shown = t.find("dialog 166 show"), gone = t.find("dialog 166 unload");
  ASSERT_NE(busy, std::string::npos) << t;
  EXPECT_LT(busy, shown);
  EXPECT_LT(shown, gone);
  const std::size_t arrow = t.find("cursor 3 0\n", gone);
  EXPECT_NE(arrow, std::string::npos);
  EXPECT_LT(busy, arrow);
  EXPECT_EQ(kit::Cursor_Shape_Of(0), kit::Cursor_Arrow);
}

TEST_F(DetectorWindowRun, NumorAndFrameButtons) {
  Write_R12new();
  const std::string read = "field 165 1577 4\nfield 165 1583 102\npush 165 1584\n";
  struct Case {
    const char* steps;
    int numor, frame;
    std::vector<int> on, off;
  } cases[] = {
      // Next: the last numor (its spot is in frame 3, the last frame).
      {"push 165 2019\n", 102, 3, {2023, 2017, 2022, 2016}, {2019, 2021, 2018, 2020}},
      {"push 165 2021\npush 165 2023\n", 100, 2, {2019, 2021}, {2023, 2017}},
      {"push 165 2019\npush 165 2017\n", 100, 2, {2019, 2021}, {2023, 2017}},
      {"push 165 2022\n", 100, 1, {2018, 2020}, {2022, 2016}},
      {"push 165 2020\n", 100, 3, {2022, 2016}, {2018, 2020}},
      {"push 165 2020\npush 165 2018\n", 100, 3, {2022, 2016}, {2018, 2020}},   // ">" on the last
      {"push 165 2022\npush 165 2016\n", 100, 1, {2018}, {2016}},               // "<" on the first
      {"push 165 2022\npush 165 2018\n", 100, 2, {2022, 2016, 2018, 2020}, {}},
      {"push 165 2022\npush 165 2024\n", 100, 2, {}, {}},                       // "^": the strongest
  };
  for (const auto& c : cases) {
    Reset_Detector_State();
    EXPECT_FALSE(Run(read + c.steps, [&] {
      EXPECT_EQ(Numor_Shown, c.numor) << c.steps;
      EXPECT_EQ(Int(1585), c.numor) << c.steps;
      EXPECT_EQ(Current_Frame, c.frame) << c.steps;
      EXPECT_EQ(Int(1586), c.frame) << c.steps;
      for (int id : c.on) EXPECT_EQ(State(id), kit::Field_Enabled) << c.steps << id;
      for (int id : c.off) EXPECT_EQ(State(id), kit::Field_Disabled) << c.steps << id;
    })) << c.steps;
  }
  // The angle line follows the frame: omega of frame 1 is 15.
  Reset_Detector_State();
  EXPECT_FALSE(Run(read + "push 165 2022\n", [&] {
    EXPECT_EQ(Field(1589).text, "     30.0000     15.0000      0.0000      0.0000");
  }));
}

TEST_F(DetectorWindowRun, TwoFrameR49Numor) {
  Write_R49();
  EXPECT_FALSE(Run("field 165 1577 6\npush 165 1584\n", [&] {
    EXPECT_EQ(Numors_Read, 1);
    EXPECT_EQ(Numor_Shown, 200);
    EXPECT_EQ(Frame_Count, 2);
    EXPECT_EQ(Current_Frame, 2);
    EXPECT_EQ(Int(1596), 2);
    EXPECT_EQ(gemlat::Detector_Geometry.Num_Pixels_X, 640);
    EXPECT_EQ(gemlat::Detector_Geometry.Detector_Type, 3);
    // One numor: no numor to step to.
    for (int id : {2023, 2017, 2019, 2021}) EXPECT_EQ(State(id), kit::Field_Disabled) << id;
    EXPECT_EQ(State(2022), kit::Field_Enabled);
    EXPECT_EQ(State(2018), kit::Field_Disabled);
  }));
}

TEST_F(DetectorWindowRun, ChangingTheRangeAsksForANewRead) {
  Write_R12new();
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1583 102\npush 165 1584\nfield 165 1583 100\n", [&] {
    int fg = 0, bg = 0;
    kit::Field_Colours(Dialog_Numor_Panel, 1592, fg, bg);
    EXPECT_EQ(bg, 255);
    EXPECT_EQ(State(1584), kit::Field_Enabled);
    EXPECT_EQ(Int(1582), 100);
    EXPECT_EQ(Int(1583), 100);
    for (int id : {2023, 1585, 2022, 1586, 1587, 1589, 1590}) EXPECT_EQ(State(id), kit::Field_Disabled) << id;
  }));
}

TEST_F(DetectorWindowRun, ReadRefusalsAndABadNumor) {
  Write_R12new();
  // "to" below "from": nothing to read.
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1582 102\nfield 165 1583 100\npush 165 1584\n", [&] {
    EXPECT_FALSE(Numors_Loaded);
    EXPECT_FALSE(Cfg().Numors_Read_Flag);
  }));
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"No Numors for allocating are present!!!\""));
  EXPECT_FALSE(kit::headless::Transcript_Contains("dialog 166 show"));
  // A numor whose counts are cut short: the reader's message, the records before it kept,
  // the indicator still red.
  std::ofstream(R12new_Dir() + "000101") << "RRRRRRRRRR\n       1       0       0\n";
  kit::headless::Clear_Transcript();
  Reset_Detector_State();
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1583 102\npush 165 1584\n", [&] {
    EXPECT_FALSE(Numors_Loaded);
    EXPECT_EQ(Numors_Read, 1);
    int fg = 0, bg = 0;
    kit::Field_Colours(Dialog_Numor_Panel, 1592, fg, bg);
    EXPECT_EQ(bg, 255);
    EXPECT_EQ(State(2019), kit::Field_Disabled);
    EXPECT_EQ(kit::Window_Toolbar(Window_2D, 1), 0);
  }));
  EXPECT_TRUE(kit::headless::Transcript_Contains("box information"));
  EXPECT_TRUE(kit::headless::Transcript_Contains("R12"));
}

TEST_F(DetectorWindowRun, SearchByNumorYearAndCycle) {
  Write_R12new();
  // The archive's folders are named in lower case, R12's numors by their second digit.
  fs::create_directories(root_ / "data" / "r12" / "r12_0");
  fs::copy_file(R12new_Dir() + "000102", root_ / "data" / "r12" / "r12_0" / "000102");
  ::setenv("KESDATA", root_.string().c_str(), 1);
  // A year without a cycle (and the reverse) searches nothing.
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1626 2\npush 165 1628\n"));
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Please, Select a Year and the Reactor cycle on the respective list!!\""));
  kit::headless::Clear_Transcript();
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1627 3\npush 165 1628\n"));
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Please, Select a Year and the Reactor cycle on the respective list!!\""));
  // A numor that is nowhere: the error, the search fields back to their start.
  kit::headless::Clear_Transcript();
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1620 555\npush 165 1628\n", [&] {
    EXPECT_EQ(Int(1620), 1);
    EXPECT_EQ(Field(1626).value, 1);
    EXPECT_EQ(Field(1627).value, 8);
  }));
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Given Numor not found! Please check it!\""));
  // Found (neither year nor cycle): its folder is scanned and "Read" reads exactly it.
  kit::headless::Clear_Transcript();
  EXPECT_FALSE(Run("field 165 1577 4\nfield 165 1620 102\npush 165 1628\npush 165 1584\n", [&] {
    EXPECT_EQ(Text(1579), (root_ / "data" / "r12" / "r12_0").string() + "/");
    EXPECT_EQ(Int(1582), 102);
    EXPECT_EQ(Int(1583), 102);
    EXPECT_EQ(Numors_Read, 1);
    EXPECT_EQ(Numor_Shown, 102);
  })) << kit::headless::Transcript();
  ::unsetenv("KESDATA");
}

// Every instrument of the panel's menu looks its numors up in the archive under the name
// its readers know: the folder that choosing it scans (data/NAME) and the path that the
// search finds a numor at (data/name/[name_digit/]numor). "R12new" is R12 with its larger
// detector: its numors are R12's, not in folders of a name the archive does not have.
TEST_F(DetectorWindowRun, EveryInstrumentFindsItsNumorsInTheArchive) {
  ::setenv("KESDATA", root_.string().c_str(), 1);
  struct Case {
    int item;
    const char* menu;
    std::string folder, archive;   // from the archive's root
  } cases[] = {
      {2, "R8B", "data/R8B", "data/r8b/012345"},
      {3, "R12", "data/R12", "data/r12/r12_1/012345"},
      {4, "R12new", "data/R12", "data/r12/r12_1/012345"},
      {5, "R41", "data/R41", "data/r41/012345"},
      {6, "R49", "data/R49", "data/r49/r49_1/012345"},
  };
  for (const Case& c : cases) {
    fs::create_directories(root_ / c.folder);
    fs::create_directories((root_ / c.archive).parent_path());
    std::ofstream(root_ / c.archive) << "a numor\n";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    kit::headless::Clear_Transcript();
    const std::string choose = "field 165 1577 " + std::to_string(c.item) + "\n";
    EXPECT_FALSE(Run(choose, [&] { EXPECT_EQ(Text(1579), (root_ / c.folder).string() + "/"); }));
    EXPECT_FALSE(kit::headless::Transcript_Contains("An instrument file should be given!")) << kit::headless::Transcript();
    EXPECT_FALSE(Run(choose + "field 165 1620 12345\npush 165 1628\n", [&] {
      EXPECT_EQ(Text(1579), (root_ / c.archive).parent_path().string() + "/");
      EXPECT_EQ(Int(1582), 12345);
    }));
    EXPECT_FALSE(kit::headless::Transcript_Contains("Given Numor not found!")) << kit::headless::Transcript();
  }
  ::unsetenv("KESDATA");
}

TEST_F(DetectorWindowRun, DataDirectoryChooserAndInstrumentFile) {
  Write_R12new();
  const fs::path other = root_ / "elsewhere";
  fs::create_directories(other);
  Numor_Spec s;
  s.numor = 7;
  Write_Numor((other / "000007").string(), s);
  EXPECT_FALSE(Run("field 165 1577 4\npush 165 1578\ndir " + other.string() + "\n", [&] {
    EXPECT_EQ(Text(1579), other.string() + "/");
    EXPECT_EQ(Int(1580), 7);
    EXPECT_EQ(Int(1581), 7);
    EXPECT_EQ(Int(1582), 7);
  }));
  // A folder of names that are not numbers, and an empty one: nothing to read.
  fs::create_directories(root_ / "words");
  std::ofstream(root_ / "words" / "alpha") << "a\n";
  std::ofstream(root_ / "words" / "beta.dat") << "b\n";
  fs::create_directories(root_ / "empty");
  struct Case {
    const char* folder;
    int smallest, largest;
  } cases[] = {{"words", 2147483647, -1}, {"empty", 0, 0}};
  for (const auto& c : cases) {
    EXPECT_FALSE(Run("field 165 1577 6\npush 165 1578\ndir " + (root_ / c.folder).string() + "\n", [&] {
      EXPECT_EQ(Int(1580), c.smallest) << c.folder;
      EXPECT_EQ(Int(1581), c.largest) << c.folder;
      for (int id : {1582, 1583, 1584}) EXPECT_EQ(State(id), kit::Field_Disabled) << c.folder << id;
    }));
  }
  // The settings check box opens the instrument file's fields; a file that is not an
  // instrument file gives the library's message and leaves the name field as it was.
  std::ofstream(root_ / "bad.geo") << "GEOM abc\n";
  kit::headless::Clear_Transcript();
  EXPECT_FALSE(Run("field 165 1656 1\npush 165 1658\nfile " + (root_ / "bad.geo").string() + "\n", [&] {
    EXPECT_TRUE(Load_Instr_Settings);
    EXPECT_EQ(State(1657), kit::Field_Read_Only);
    EXPECT_EQ(State(1658), kit::Field_Enabled);
    EXPECT_EQ(Text(1657), "");
  }));
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Error in file: " + (root_ / "bad.geo").string()));
  EXPECT_FALSE(gemlat::Numor_Error);
  // A readable instrument file: its name shown; with the settings taken from it, even an
  // item without a detector of its own gets the file's detector and name.
  std::ofstream(root_ / "ours.geo") << "NAME OURDIFF\nGEOM 2 4C\nDIM_XY 64.0 32.0 64 32\n";
  EXPECT_FALSE(Run("field 165 1656 1\npush 165 1658\nfile " + (root_ / "ours.geo").string() + "\nfield 165 1577 7\n", [&] {
    EXPECT_EQ(Text(1657), (root_ / "ours.geo").string());
    EXPECT_TRUE(Detector_Known);
    EXPECT_EQ(Detector_NX, 64);
    EXPECT_EQ(Detector_NY, 32);
    EXPECT_EQ(Pixels_Per_Frame, 64 * 32);
    EXPECT_EQ(Instrument_Name, ftext::Fixed("OURDIFF", 12));
    EXPECT_EQ(State(1628), kit::Field_Enabled);
  }));
  EXPECT_FALSE(Run("field 165 1656 1\nfield 165 1656 0\n", [&] {
    EXPECT_FALSE(Load_Instr_Settings);
    EXPECT_EQ(State(1657), kit::Field_Disabled);
    EXPECT_EQ(State(1658), kit::Field_Disabled);
  }));
}

// ---------------------------------------------------------------- reciprocal space

TEST_F(DetectorWindowRun, ReciprocalSpaceViewsAndProjection) {
  Write_R12new();
  const std::string read = "field 165 1577 4\nfield 165 1583 102\npush 165 1584\n";
  EXPECT_FALSE(Run(read + "field 165 1648 2\n", [&] {
    EXPECT_TRUE(Reciprocal_Mode);
    ASSERT_GT(Grid_NL, 0);
    EXPECT_EQ(Frame_Count, Grid_NL);
    EXPECT_EQ(Current_Frame, 1);
    EXPECT_EQ(Int(1596), Grid_NL);
    EXPECT_EQ(Int(1586), 1);
    for (int id : {1649, 1650, 1651, 1652, 1653, 1579, 1578}) EXPECT_EQ(State(id), kit::Field_Enabled) << id;
    for (int id : {2023, 2017, 2019, 2021}) EXPECT_EQ(State(id), kit::Field_Disabled) << id;
  }));
  // Along K: the frames are the grid's K planes.
  Reset_Detector_State();
  EXPECT_FALSE(Run(read + "field 165 1648 2\nfield 165 1650 1\npush 165 1652\n", [&] {
    EXPECT_TRUE(View_Along_K);
    EXPECT_EQ(Frame_Count, Grid_NK);
    EXPECT_EQ(State(2016), kit::Field_Disabled);
    EXPECT_EQ(State(2018), kit::Field_Enabled);
  })) << kit::headless::Transcript();
  // Projection: one frame, the frame buttons off; again: the planes back.
  Reset_Detector_State();
  EXPECT_FALSE(Run(read + "field 165 1648 2\npush 165 1652\npush 165 1653\n", [&] {
    EXPECT_TRUE(Projection_On);
    EXPECT_EQ(Frame_Count, 1);
    EXPECT_EQ(Int(1596), 1);
    for (int id : {2022, 2016, 2018, 2020}) EXPECT_EQ(State(id), kit::Field_Disabled) << id;
  }));
  Reset_Detector_State();
  EXPECT_FALSE(Run(read + "field 165 1648 2\npush 165 1652\npush 165 1653\npush 165 1653\n", [&] {
    EXPECT_FALSE(Projection_On);
    EXPECT_EQ(Frame_Count, Grid_NL);
    EXPECT_EQ(State(2018), kit::Field_Enabled);
  }));
  // Back to detector space after stepping through planes: the numor's frames again.
  Reset_Detector_State();
  EXPECT_FALSE(Run(read + "field 165 1648 2\npush 165 1652\npush 165 2020\nfield 165 1648 1\n", [&] {
    EXPECT_FALSE(Reciprocal_Mode);
    EXPECT_EQ(Frame_Count, 3);
    EXPECT_LE(Current_Frame, 3);
    EXPECT_EQ(Int(1596), 3);
    EXPECT_EQ(State(1652), kit::Field_Disabled);
    EXPECT_EQ(State(1653), kit::Field_Enabled);
  }));
}

TEST_F(DetectorWindowRun, ASecondOpeningStartsOnTheStartScreen) {
  Write_R12new();
  ASSERT_TRUE(Run("field 165 1577 4\nfield 165 1583 102\npush 165 1584\nclose 1\nbox ok\n")) << blocked_;
  ASSERT_EQ(SXTAL_Numors.size(), 2u);
  EXPECT_FALSE(Run("", [&] {
    EXPECT_FALSE(Plot_Drawn);
    EXPECT_EQ(SXTAL_Numors.size(), 2u);   // still in memory
    EXPECT_EQ(State(1585), kit::Field_Disabled);
    EXPECT_EQ(State(1628), kit::Field_Disabled);
    EXPECT_EQ(kit::Window_Toolbar(Window_2D, 1), 0);
    Expect_Picture(Pane_Picture(), "start_screen");
  }));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

// ---------------------------------------------------------------- pictures of the views

const char* const kReadR12new = "field 165 1577 4\nfield 165 1583 102\npush 165 1584\n";

TEST_F(DetectorWindowRun, PicturesOfFramesAndAnLCut) {
  Write_R12new();
  // The first numor at its strongest frame, then the next numor at its own.
  EXPECT_FALSE(Run(kReadR12new, [&] {
    EXPECT_TRUE(Plot_Drawn);
    Expect_Picture(Pane_Picture(), "r12new_numor100_frame2");
  }));
  EXPECT_FALSE(Run(std::string(kReadR12new) + "push 165 2019\n", [&] {
    EXPECT_EQ(Numor_Shown, 102);
    Expect_Picture(Pane_Picture(), "r12new_numor102_frame3");
  }));
  // Reciprocal space along L: the cut through the plane of the spot.
  EXPECT_FALSE(Run(std::string(kReadR12new) + "field 165 1648 2\nfield 165 1651 1\npush 165 1652\npush 165 2024\n", [&] {
    EXPECT_TRUE(View_Along_L);
    EXPECT_EQ(Frame_Count, Grid_NL);
    EXPECT_GT(Current_Frame, 1);
    EXPECT_EQ(Shown_Limits[0], H_Values.front());
    EXPECT_EQ(Shown_Limits[1], H_Values.back());
    EXPECT_EQ(Shown_Limits[2], K_Values.front());
    EXPECT_EQ(Shown_Limits[3], K_Values.back());
    Expect_Picture(Pane_Picture(), "r12new_l_cut");
  }));
}

TEST_F(DetectorWindowRun, PictureOfTheR49Frame) {
  Write_R49();
  EXPECT_FALSE(Run("field 165 1577 6\npush 165 1584\npush 165 2016\n", [&] {
    EXPECT_EQ(Current_Frame, 1);
    Expect_Picture(Pane_Picture(), "r49_frame1");
  }));
}

// A drag over the frame: the read-out in the status bar while the band moves, the zoom on
// release; an expose then redraws the same zoom, not the whole frame.
TEST_F(DetectorWindowRun, PointerReadOutZoomAndExposeKeepingTheZoom) {
  Write_R12new();
  const std::string drag = std::string(kReadR12new) +
                           "mouse down 3 200 200 1\nmouse move 3 300 350\nmouse up 3 300 350 1\n";
  std::array<float, 4> zoomed{};
  kit::Image zoom_picture;
  EXPECT_FALSE(Run(drag, [&] {
    const std::string hkl = kit::Status_Bar_Text(Window_2D, 1);
    EXPECT_EQ(hkl.rfind(" Last (h,k,l)-real :", 0), 0u) << hkl;
    EXPECT_EQ(kit::Status_Bar_Text(Main_Window, 2).rfind(" Int= ", 0), 0u);
    EXPECT_EQ(kit::Status_Bar_Text(Window_2D, 3).rfind(" X= ", 0), 0u);
    zoomed = Shown_Limits;
    EXPECT_GT(zoomed[0], 1.0f);
    EXPECT_LT(zoomed[1], 128.0f);
    EXPECT_LT(zoomed[3] - zoomed[2], 127.0f);
    const Plot_State_Record r = Get_Plot_State(1);
    EXPECT_EQ(r.plot_units_x[0], zoomed[0]);
    EXPECT_EQ(r.plot_units_y[1], zoomed[3]);
    zoom_picture = Pane_Picture();
  }));
  EXPECT_FALSE(Run(drag + "expose 3\n", [&] {
    EXPECT_EQ(Shown_Limits, zoomed);
    // The same picture right of the y-axis title (whose place the kit takes from the numbers
    // of the drawing before; it ends within the first 50 columns).
    const kit::Image now = Pane_Picture();
    ASSERT_EQ(now.width, zoom_picture.width);
    ASSERT_EQ(now.height, zoom_picture.height);
    long differing = 0;
    for (int y = 0; y < now.height; ++y)
      for (int x = 50; x < now.width; ++x) differing += now.Pixel(x, y) != zoom_picture.Pixel(x, y);
    EXPECT_EQ(differing, 0);
  }));
  // A resize of the graphics pane keeps it too, at the new size.
  EXPECT_FALSE(Run(drag + "resize 1 1100 700\n", [&] {
    EXPECT_EQ(Shown_Limits, zoomed);
    EXPECT_EQ(Pane_Picture().width, 770);
  }));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

TEST_F(DetectorWindowRun, ClosingDuringADragLeavesNoPointerMovesOn) {
  Write_R12new();
  ASSERT_TRUE(Run(std::string(kReadR12new) + "mouse down 3 200 200 1\nclose 1\nbox ok\n")) << blocked_;
  EXPECT_FALSE(Dragging);
  EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Mouse_Move));
  EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Mouse_Up));
  EXPECT_TRUE(Mode_Is("none"));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

bool Shows_Text(int win, const std::string& start) {
  const kit::Display_List* d = kit::Target_Display_List(kit::Target_Window, win);
  if (!d) return false;
  for (const auto& p : d->items)
    if (p.kind == kit::Prim_Kind::Text && p.text.rfind(start, 0) == 0) return true;
  return false;
}

// The cross-section window: a line drawn with the tool opens it (handle 4, after the window
// and its two panes); its close box closes it and the tool stays chosen; a resize of it in
// the omega-scan view draws its curve and the contour view in the graphics pane.
TEST_F(DetectorWindowRun, CrossSectionWindowCloseAndResize) {
  Write_R12new();
  const std::string line = std::string(kReadR12new) +
                           "menu 40181 1\nmouse down 3 200 200 1\nmouse move 3 400 300\nmouse up 3 400 300 1\n";
  EXPECT_FALSE(Run(line + "close 4\nexpose 3\n", [&] {
    EXPECT_EQ(Cross_Window, -1);
    EXPECT_FALSE(kit::Window_Exists(4));
    EXPECT_EQ(Subwindow_Kind, 1);
    EXPECT_TRUE(Shows_Text(Main_Window, "2D contour plot"));
  }));
  EXPECT_FALSE(Run(line + "menu 40190 1\nresize 4 300 320\n", [&] {
    ASSERT_EQ(Cross_Window, 4);
    EXPECT_EQ(View_Mode, 1);
    EXPECT_EQ(kit::Window_Query(Cross_Window).width, 300);
    EXPECT_FALSE(kit::Target_Display_List(kit::Target_Window, Cross_Window)->items.empty());
    EXPECT_TRUE(Shows_Text(Main_Window, "2D contour plot"));
  }));
  // Closing the detector window closes the cross-section window first.
  kit::headless::Clear_Transcript();
  ASSERT_TRUE(Run(line + "close 1\nbox ok\n")) << blocked_;
  const std::string t = kit::headless::Transcript();
  EXPECT_LT(t.find("child 4 close"), t.find("\" Leaving 2D mode\""));
  EXPECT_EQ(Cross_Window, -1);
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

std::string Read_All(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program itself, given its script through the environment: "Grafel 2D" from the File
// menu, an instrument, a read, a step, the window closed, then Exit.
TEST_F(DetectorWindowRun, TheProgramRunsTheWindowFromItsScript) {
  Write_R12new();
  const std::string dir = root_.string() + "/";
  std::ofstream(dir + "script") << "box ok\nmenu 40169\nfield 165 1577 4\nfield 165 1583 102\npush 165 1584\n"
                                   "push 165 2019\nclose 1\nbox ok\nmenu 40005\n";
  osys::Run_Options o;
  o.working_directory = dir;
  osys::Set_Env("RVS_KIT_SCRIPT", dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", dir + "transcript");
  osys::Set_Env("HOME", dir);
  osys::Set_Env("KESDATA", dir);
  const int status = osys::Run({GRAFEL_PATH}, o).exit_status;
  ::unsetenv("RVS_KIT_SCRIPT");
  ::unsetenv("RVS_KIT_TRANSCRIPT");
  ::unsetenv("KESDATA");
  const std::string t = Read_All(dir + "transcript");
  ASSERT_EQ(status, 0) << t;
  EXPECT_NE(t.find("child 1 open \"Graphics in 2D\" 1000x650"), std::string::npos) << t;
  EXPECT_NE(t.find("put 165 1585 102"), std::string::npos) << t;
  EXPECT_NE(t.find("\" Leaving 2D mode\""), std::string::npos) << t;
  EXPECT_LT(t.find("\" Leaving 2D mode\""), t.rfind("<- menu 40005"));
}

}  // namespace
}  // namespace grafel

namespace grafel {
namespace {

// "Preferences" opens the program's preferences on the 2D contour page; the panel hears its
// fields again afterwards, and a drawn view is drawn again with the new look.
TEST_F(DetectorWindowRun, PreferencesOnTheContourPageAndThePanelAfterThem) {
  Write_R12new();
  Register_Preferences_Dialogs();
  EXPECT_FALSE(Run("push 165 1597\npush 115 2\nfield 165 1577 4\n", [&] {
    EXPECT_TRUE(Mode_Is("graph_2dcontour"));
    EXPECT_TRUE(kit::Message_Enabled(kit::Msg_Field_Changed));
    EXPECT_EQ(Detector_NX, 128);
    EXPECT_EQ(Text(1579), R12new_Dir());
  }));
  EXPECT_TRUE(kit::headless::Transcript_Contains("dialog 115 load"));
  kit::headless::Clear_Transcript();
  EXPECT_FALSE(Run(std::string(kReadR12new) + "push 165 1597\npush 115 2\n", [&] {
    EXPECT_TRUE(Plot_Drawn);
    EXPECT_TRUE(Shows_Text(Main_Window, "2D contour plot"));
  }));
}

}  // namespace
}  // namespace grafel
