// The Qt backend under the offscreen platform: dialogs driven through real widgets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/kit/qt/qt_backend.h"
#include "platform/os/os.h"
#include "platform/units/tests/temp_dir.h"

namespace {

using units_test::Slurp;

const std::vector<kit::Dialog_Resource>& Dialogs() {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 102,
       .caption = "Selection Program",
       .rows = {
           {.id = 1007, .kind = Ctl_Group_Box, .caption = "General Information"},
           {.id = 1016, .kind = Ctl_Label, .caption = "CodeFile:"},
           {.id = 1008, .kind = Ctl_Edit},
           {.id = 1021, .kind = Ctl_Label, .caption = "Lambda:"},
           {.id = 1022, .kind = Ctl_Real_Edit, .caption = "0.0000"},
           {.id = 1004, .kind = Ctl_Label, .caption = "Crystallographic System:"},
           {.id = 1005, .kind = Ctl_Menu, .items = {"Monoclinic", "Orthorhombic", "Cubic"}, .value = 1},
           {.id = 1006, .kind = Ctl_Check_Box, .caption = "Check centred lattices", .value = 1},
           {.id = 1031, .kind = Ctl_Radio, .caption = "Monoclinic", .group = 1, .value = 1},
           {.id = 1032, .kind = Ctl_Radio, .caption = "Orthorhombic", .group = 1},
           {.id = 1028, .kind = Ctl_Push_Button, .caption = "Run"},
           {.id = 1029, .kind = Ctl_Push_Button, .caption = "Exit"},
       }},
      {.id = 146,
       .caption = "Refinement",
       .rows = {{.id = 1259, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Real, .caption = "Shift"}, {.kind = Col_Check_Box, .caption = "Ref"}},
                 .rows = 2},
                {.id = 1300, .kind = Ctl_Tab, .pages = {124, 125}},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}},
      {.id = 124, .caption = "Pattern 1", .rows = {{.id = 1400, .kind = Ctl_Real_Edit, .caption = "1.5406"}}},
      {.id = 125, .caption = "Pattern 2", .rows = {{.id = 1400, .kind = Ctl_Real_Edit, .caption = "0.7093"}}},
      {.id = 104, .caption = "", .rows = {{.id = 1001, .kind = Ctl_Picture}}},
      {.id = 105,
       .caption = "Series",
       .rows = {{.id = 1011, .kind = Ctl_Label, .caption = "Code:"},
                {.id = 1012, .kind = Ctl_Edit},
                {.id = 1013, .kind = Ctl_Label, .caption = "First:"},
                {.id = 1014, .kind = Ctl_Integer_Spinner, .lo = -99999999, .hi = 999999999},
                {.id = 1015, .kind = Ctl_Label, .caption = "Step:"},
                {.id = 1016, .kind = Ctl_Real_Edit}}},
      {.id = 103,
       .caption = "Confirm",
       .rows = {{.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
  };
  return d;
}

// True when one of the faults the checks found holds part.
bool Has_Fault(const std::vector<std::string>& faults, const std::string& part) {
  for (const std::string& f : faults)
    if (f.find(part) != std::string::npos) return true;
  return false;
}

class Qt_Kit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ASSERT_TRUE(kit::qt::Use());
  }
  void SetUp() override {
    kit::qt::Use();
    kit::Kit_Init();
    kit::Register_Dialogs(Dialogs());
  }
  void TearDown() override {
    kit::Kit_Close();
    kit::qt::Process_Events();
  }
  // The next message, which must already be queued by what the test did.
  static int Next(kit::Win_Message& m) {
    int kind = 0;
    kit::qt::Process_Events();
    if (!kit::WMessagePeek(kind, m)) return 0;
    return kind;
  }
};

TEST_F(Qt_Kit, DialogFieldsChangedThroughWidgetsReachTheProgram) {
  using namespace kit;
  WindowOpen({.title = "Selvane", .width = 640, .height = 400});
  WDialogLoad(102);
  WDialogPutReal(1022, 1.5406);
  WDialogPutString(1008, "fe");
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Message_Enable(Msg_Field_Changed, true);
  EXPECT_TRUE(qt::Dialog_Visible(102));
  EXPECT_EQ(qt::Widget_Text(102, 1022), "1.5406");   // what the program put is shown
  EXPECT_EQ(qt::Widget_Text(102, 1008), "fe");

  Win_Message m;
  while (Next(m)) {   // repaint and resize messages of the new window
  }

  ASSERT_TRUE(qt::Type_Into_Field(102, 1008, "2o3"));
  int kind = Next(m);
  EXPECT_EQ(kind, Msg_Field_Changed);
  EXPECT_EQ(m.win, 102);
  EXPECT_EQ(m.value1, 1008);
  while (Next(m)) {
  }
  std::string code;
  WDialogGetString(1008, code);
  EXPECT_EQ(code, "fe2o3");

  ASSERT_TRUE(qt::Click(102, 1006));   // un-tick the check box
  EXPECT_EQ(Next(m), Msg_Field_Changed);
  int ticked = 1;
  WDialogGetCheckBox(1006, ticked);
  EXPECT_EQ(ticked, 0);

  ASSERT_TRUE(qt::Click(102, 1032));
  while (Next(m)) {
  }
  int radio = 0;
  WDialogGetRadioButton(1031, radio);
  EXPECT_EQ(radio, 2);

  ASSERT_TRUE(qt::Choose_Item(102, 1005, 3));
  while (Next(m)) {
  }
  int item = 0;
  std::string text;
  WDialogGetMenu(1005, item, text);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(text, "Cubic");

  // a disabled field cannot be typed into; the program sees its state in the widget
  WDialogFieldState(1008, Field_Disabled);
  EXPECT_FALSE(qt::Widget_Enabled(102, 1008));
  EXPECT_FALSE(qt::Type_Into_Field(102, 1008, "x"));

  ASSERT_TRUE(qt::Click(102, 1028));
  kind = Next(m);
  EXPECT_EQ(kind, Msg_Push_Button);
  EXPECT_EQ(m.win, 102);
  EXPECT_EQ(m.value1, 1028);

  // the program's blocking wait returns the button pressed through Qt
  qt::After(20, [] { qt::Click(102, 1029); });
  WMessage(kind, m);
  while (kind != Msg_Push_Button) WMessage(kind, m);
  EXPECT_EQ(m.value1, 1029);

  std::string png = ::testing::TempDir() + "kit_qt_dialog.png";
  osys::Delete_File(png);
  ASSERT_TRUE(qt::Grab_Dialog(102, png));
  std::string data = Slurp(png);
  ASSERT_GT(data.size(), 100u);
  EXPECT_EQ(data.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(Qt_Kit, ModalDialogReturnsTheButtonPressed) {
  using namespace kit;
  WindowOpen({.title = "Main", .width = 320, .height = 200});
  WDialogLoad(103);
  qt::After(30, [] { qt::Click(103, 1); });
  WDialogShow(-1, -1, 0, Dlg_Modal);
  EXPECT_EQ(Exit_Button(), 1);
  EXPECT_FALSE(qt::Dialog_Visible(103));
}

// Escape typed where the focus is: the window's content stays (nothing is queued, so no
// program ends on it), a dialog of its own is asked to close, a modal one ends as Cancel.
TEST_F(Qt_Kit, EscapeNeverClosesTheProgramsWindow) {
  using namespace kit;
  WindowOpen({.title = "Main", .width = 400, .height = 300, .dialog = 102});
  qt::Process_Events();
  ASSERT_TRUE(qt::Type_Into_Field(102, 1008, "typed"));
  ASSERT_TRUE(qt::Press_Escape(102));
  Win_Message m;
  int kind = 0;
  bool closing = false;
  while ((kind = Next(m)) != 0) closing = closing || kind == Msg_Close_Request;
  EXPECT_FALSE(closing);
  EXPECT_TRUE(qt::Dialog_Visible(102));
  WDialogLoad(105);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  ASSERT_TRUE(qt::Press_Escape(105));
  EXPECT_EQ(Next(m), Msg_Close_Request);
  EXPECT_EQ(m.win, 105);
  WDialogLoad(103);
  qt::After(30, [] { qt::Press_Escape(103); });
  WDialogShow(-1, -1, 0, Dlg_Modal);
  EXPECT_EQ(Exit_Button(), 2);
}

// A click on the close box of window win: true when the program is asked to close it.
bool Close_Box_Asks(int win) {
  if (!kit::qt::Close_Window(win)) return false;
  kit::Win_Message m;
  int kind = 0;
  bool asked = false;
  while (kit::WMessagePeek(kind, m))
    if (kind == kit::Msg_Close_Request && m.win == win) asked = true;
  return asked;
}

TEST_F(Qt_Kit, CanvasShowsTheDisplayListAndEditorsShowText) {
  using namespace kit;
  WindowOpen({.title = "Plot", .width = 200, .height = 100});
  qt::Process_Events();
  IGrSelect(Target_Window, 0);
  IGrUnits(0, 0, 1, 1);
  IGrColour("Red");
  IGrFillPattern(Fill_Solid);
  IGrRectangle(0, 0, 1, 1);
  std::string png = ::testing::TempDir() + "kit_qt_window.png";
  ASSERT_TRUE(qt::Grab_Window(0, png));
  EXPECT_GT(Slurp(png).size(), 50u);

  int h = 0;
  WindowOpenChild(h, {.title = "Info Window", .height = 300});
  WEditFile("", Edit_Modeless | Edit_Read_Only);
  WEditPutTextPart("first line\r\n", Editor_Length() + 1);
  EXPECT_EQ(Editor_Text(h), "first line\r\n");
  EXPECT_TRUE(Close_Box_Asks(h));
  EXPECT_TRUE(Window_Exists(h));   // the program decides whether it closes
}

// A picture control that the program draws into (an OpenGL area): the widget tells the kit
// its size, shows the pixels the program put there, and reports the mouse over it.
TEST_F(Qt_Kit, PictureAreaShowsTheProgramsPixels) {
  using namespace kit;
  WindowOpen({.title = "Viewer", .width = 240, .height = 200, .dialog = 104});
  Message_Enable(Msg_Mouse_Move, true);
  qt::Process_Events();
  // a picture the program never draws into (a logo the suite has no picture of) takes no room
  EXPECT_FALSE(qt::Widget_Shown(104, 1001));
  Mark_Drawing_Area(104, 1001);   // the program chooses it as its drawing target (WglSelect)
  qt::Process_Events();
  EXPECT_TRUE(qt::Widget_Shown(104, 1001));
  int w = 0, h = 0;
  Field_Pixel_Size(104, 1001, w, h);
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 80);
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
  for (std::size_t i = 0; i < img->rgb.size(); i += 3) img->rgb[i + 1] = 200;   // green
  Set_Field_Picture(104, 1001, img);
  qt::Process_Events();
  std::string png = ::testing::TempDir() + "kit_qt_picture.png";
  ASSERT_TRUE(qt::Grab_Window(0, png));
  Image shot;
  ASSERT_TRUE(Read_PNG(png, shot));
  int green = 0;
  for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
    green += shot.rgb[i] < 30 && shot.rgb[i + 1] > 180 && shot.rgb[i + 2] < 30;
  EXPECT_GT(green, w * h / 2);
}

// A picture file put into a picture control is shown whole, scaled into the size the kit
// gives it (the size the headless transcript names too); a file that cannot be read, or a
// bitmap of the program's resources, leaves the control empty.
TEST_F(Qt_Kit, APictureFileIsShownScaledToItsControl) {
  using namespace kit;
  // 800 x 400: the left half red, the right half blue
  Image picture;
  picture.width = 800;
  picture.height = 400;
  picture.rgb.assign(800 * 400 * 3, 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 800; ++x) picture.rgb[(static_cast<std::size_t>(y) * 800 + x) * 3 + (x < 400 ? 0 : 2)] = 255;
  const std::string dir = ::testing::TempDir();
  ASSERT_TRUE(Write_BMP(picture, dir + "job.bmp"));
  std::ofstream(dir + "junk.png") << "not a picture\n";
  headless::Clear_Transcript();
  WindowOpen({.title = "Editor", .width = 640, .height = 480, .dialog = 104});
  qt::Process_Events();
  WDialogSelect(104);
  WDialogPutImage(1001, dir + "job.bmp");
  for (int i = 0; i < 3; ++i) qt::Process_Events();   // the window grows to its form after
  EXPECT_TRUE(headless::Transcript_Contains("picture 104 1001 \"" + dir + "job.bmp\" 800 x 400, shown 400 x 200"));
  int w = 0, h = 0;
  ASSERT_TRUE(qt::Field_Size(104, 1001, w, h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  const std::string png = dir + "kit_qt_picture_file.png";
  ASSERT_TRUE(qt::Grab_Dialog(104, png));
  Image shot;
  ASSERT_TRUE(Read_PNG(png, shot));
  long red = 0, blue = 0;
  for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
    red += shot.rgb[i] > 230 && shot.rgb[i + 1] < 25 && shot.rgb[i + 2] < 25;
    blue += shot.rgb[i] < 25 && shot.rgb[i + 1] < 25 && shot.rgb[i + 2] > 230;
  }
  // both halves whole, at a quarter of their pixels (the picture at half its size)
  EXPECT_NEAR(red, 200 * 200, 200 * 200 / 20);
  EXPECT_NEAR(blue, 200 * 200, 200 * 200 / 20);

  for (const std::string& empty : {dir + "junk.png", dir + "nosuch.png", std::string("1287")}) {
    WDialogPutImage(1001, dir + "job.bmp");
    qt::Process_Events();
    WDialogPutImage(1001, empty);
    qt::Process_Events();
    EXPECT_FALSE(qt::Widget_Shown(104, 1001)) << empty;
    EXPECT_EQ(Field_Picture(104, 1001), nullptr) << empty;
  }
  EXPECT_TRUE(headless::Transcript_Contains("junk.png\" not shown: not a PNG or BMP picture"));
  EXPECT_TRUE(headless::Transcript_Contains("nosuch.png\" not shown: cannot open "));
}

TEST_F(Qt_Kit, GridCellsAndTabPages) {
  using namespace kit;
  WindowOpen({.title = "Editor", .width = 400, .height = 300});
  WDialogLoad(146);
  WGridRows(1259, 3);
  WGridPutCellReal(1259, 1, 3, 0.25);
  WGridPutCellCheckBox(1259, 2, 3, 1);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Message_Enable(Msg_Field_Changed, true);
  Win_Message m;
  while (Next(m)) {
  }
  EXPECT_EQ(qt::Cell_Text(146, 1259, 1, 3), "0.25");
  EXPECT_EQ(qt::Cell_Text(146, 1259, 2, 3), "1");
  ASSERT_TRUE(qt::Edit_Cell(146, 1259, 1, 1, "0.5"));
  ASSERT_TRUE(qt::Edit_Cell(146, 1259, 2, 3, "0"));
  EXPECT_EQ(Next(m), Msg_Field_Changed);
  EXPECT_EQ(m.value1, 1259);
  while (Next(m)) {
  }
  double v = 0;
  WGridGetCellReal(1259, 1, 1, v);
  EXPECT_DOUBLE_EQ(v, 0.5);
  std::vector<int> ticks;
  WGridGetCheckBox(1259, 2, ticks);
  EXPECT_EQ(ticks, (std::vector<int>{0, 0, 0}));
  // a cell the program made read-only cannot be edited by the user
  WGridStateCell(1259, 1, 2, Field_Disabled);
  EXPECT_FALSE(qt::Edit_Cell(146, 1259, 1, 2, "9"));

  ASSERT_TRUE(qt::Choose_Tab(146, 1300, 2));
  EXPECT_EQ(Next(m), Msg_Tab_Changed);
  EXPECT_EQ(m.value1, 124);
  EXPECT_EQ(m.value2, 125);
  EXPECT_EQ(Dialog_Current_Tab(1300), 125);
  // fields of a page are put and read with the page selected
  WDialogSelect(125);
  WDialogPutReal(1400, 0.5594);
  EXPECT_EQ(qt::Widget_Text(125, 1400), "0.5594");
  ASSERT_TRUE(qt::Type_Into_Field(125, 1400, "1"));
  double w = 0;
  WDialogGetReal(1400, w);
  EXPECT_DOUBLE_EQ(w, 0.55941);
  WDialogUnload(146);
  EXPECT_FALSE(qt::Dialog_Visible(146));
}

// A page the program disables has its tab greyed: a click on it leaves the page shown, its
// fields take no typing, and the program hears nothing; enabled again, it turns as before.
TEST_F(Qt_Kit, ADisabledTabPageIsGreyedAndCannotBeTurnedTo) {
  using namespace kit;
  WindowOpen({.title = "Editor", .width = 400, .height = 300});
  WDialogLoad(146);
  WDialogTabState(1300, 125, 0);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Win_Message m;
  while (Next(m)) {
  }
  EXPECT_TRUE(qt::Tab_Shown_Enabled(146, 1300, 1));
  EXPECT_FALSE(qt::Tab_Shown_Enabled(146, 1300, 2));
  EXPECT_FALSE(qt::Choose_Tab(146, 1300, 2));
  EXPECT_EQ(qt::Tab_Shown(146, 1300), 1);
  EXPECT_EQ(Next(m), 0);
  EXPECT_EQ(Dialog_Current_Tab(1300), 124);
  EXPECT_FALSE(qt::Widget_Enabled(125, 1400));
  // the program may still show the page it disabled, and disabling the page shown keeps it
  WDialogSelect(146);
  WDialogTabState(1300, 124, 0);
  EXPECT_EQ(qt::Tab_Shown(146, 1300), 1);
  WDialogTabState(1300, 124, 1);
  WDialogTabState(1300, 125, 1);
  EXPECT_TRUE(qt::Tab_Shown_Enabled(146, 1300, 2));
  ASSERT_TRUE(qt::Choose_Tab(146, 1300, 2));
  EXPECT_EQ(Next(m), Msg_Tab_Changed);
  EXPECT_EQ(m.value2, 125);
  EXPECT_TRUE(qt::Widget_Enabled(125, 1400));
  // the program turns to a page and then disables the others: the page it chose is shown
  WDialogSelect(146);
  WDialogSetTab(1300, 124);
  WDialogTabState(1300, 125, 0);
  EXPECT_EQ(qt::Tab_Shown(146, 1300), 1);
  WDialogUnload(146);
}

// A dialog the program shows at a place stands with its frame there; one asked for beyond
// the screen's edge is moved back until it is all on the screen.
TEST_F(Qt_Kit, ADialogShownAtAPlaceStandsThereOnTheScreen) {
  using namespace kit;
  WindowOpen({.title = "Main", .x = 300, .y = 300, .width = 600, .height = 400});
  qt::Process_Events();
  WDialogLoad(105);
  WDialogShow(200, 100, 0, Dlg_Modeless);
  int x = 0, y = 0, w = 0, h = 0, fx = 0, fy = 0;
  // a window manager frames a new window a moment after it is shown
  for (int i = 0; i < 100; ++i) {
    qt::Process_Events();
    ASSERT_TRUE(qt::Dialog_Geometry(105, x, y, w, h));
    ASSERT_TRUE(qt::Dialog_Frame_Origin(105, fx, fy));
    if (std::getenv("DISPLAY") == nullptr || fx != x || fy != y) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(fx, 200);
  EXPECT_EQ(fy, 100);
  EXPECT_GE(x, 200);
  EXPECT_GE(y, 100);
  WDialogUnload(105);
  WDialogLoad(105);
  WDialogShow(Screen_Width() - 10, Screen_Height() - 10, 0, Dlg_Modeless);
  qt::Process_Events();
  ASSERT_TRUE(qt::Dialog_Geometry(105, x, y, w, h));
  EXPECT_LE(x + w, Screen_Width());
  EXPECT_LE(y + h, Screen_Height());
  EXPECT_GT(x, Screen_Width() / 2);
  WDialogUnload(105);
}

// A dialog the program gives no place stands under the main window's menu; when the screen
// ends first there and the room above the main window takes it whole, it stands there at its
// full height instead of being made shorter.
TEST_F(Qt_Kit, ADialogWithoutRoomUnderALowMainWindowStandsAboveItWhole) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {{.id = 30002, .rows = {{.id = 40001, .caption = "Load"}}}};
  Register_Menus(menus);
  const auto shown = [](int& x, int& y, int& w, int& h) {
    WDialogLoad(102);
    WDialogShow(-1, -1, 0, Dlg_Modeless);
    qt::Process_Events();
    ASSERT_TRUE(qt::Dialog_Geometry(102, x, y, w, h));
    WDialogUnload(102);
  };
  int x = 0, y = 0, w = 0, h = 0;
  WindowOpen({.title = "Main", .x = 50, .y = 0, .width = 400, .height = 120, .menu = 30002});
  qt::Process_Events();
  shown(x, y, w, h);
  const int whole = h;
  ASSERT_GT(whole, 150);
  WindowClose();
  const int top = Screen_Height() - 160;
  ASSERT_GT(top, whole);
  WindowOpen({.title = "Main", .x = 50, .y = top, .width = 400, .height = 120, .menu = 30002});
  qt::Process_Events();
  shown(x, y, w, h);
  EXPECT_EQ(h, whole);
  EXPECT_LE(y + h, top);
  EXPECT_GE(y, 0);
}

// A modal dialog that has room neither under the main window's menu nor above the main
// window, but that the screen holds whole, keeps its whole height over the lower part of the
// menu (which it holds back anyway); a modeless one is made shorter and scrolls.
TEST_F(Qt_Kit, AModalDialogTheScreenHoldsKeepsItsWholeHeight) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {{.id = 30002, .rows = {{.id = 40001, .caption = "Load"}}}};
  Register_Menus(menus);
  static std::vector<Dialog_Resource> tall = [] {
    Dialog_Resource d{.id = 161, .caption = "A tall form"};
    for (int k = 0; k < 80; ++k) d.rows.push_back({.id = 1100 + k, .kind = Ctl_Real_Edit, .caption = "0.0"});
    d.rows.push_back({.id = 1, .kind = Ctl_Push_Button, .caption = "OK"});
    return std::vector<Dialog_Resource>{d};
  }();
  Register_Dialogs(tall);
  int x = 0, y = 0, w = 0, h = 0;
  WDialogLoad(161);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  ASSERT_TRUE(qt::Dialog_Geometry(161, x, y, w, h));
  WDialogUnload(161);
  const int whole = h;
  // the main window low enough that the dialog does not fit under its menu, and too high
  // for it to stand above
  const int top = std::max(0, Screen_Height() - whole + 20);
  ASSERT_LT(top, whole);
  WindowOpen({.title = "Main", .x = 50, .y = top, .width = 400, .height = 120, .menu = 30002});
  qt::Process_Events();
  WDialogLoad(161);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  ASSERT_TRUE(qt::Dialog_Geometry(161, x, y, w, h));
  EXPECT_LT(h, whole);
  WDialogUnload(161);
  WDialogLoad(161);
  static int mx, my, mw, mh;   // where it stands while it runs
  mx = my = mw = mh = -1;
  qt::After(30, [] {
    qt::Dialog_Geometry(161, mx, my, mw, mh);
    qt::Click(161, 1);
  });
  WDialogShow(-1, -1, 0, Dlg_Modal);
  EXPECT_EQ(mh, whole);
  EXPECT_GE(my, 0);
  EXPECT_LE(my + mh, Screen_Height());
  WindowClose();
}

// The checks of the conformance runs find what a user cannot read or place: a field that
// shows its text cut, a label away from the field it names or from the button it tells
// of, a dialog without a title, a grid column without a heading, a main view that takes a
// small share of its window. A dialog as the kit lays it out has none of them.
TEST_F(Qt_Kit, TheChecksFindCutFieldsLostLabelsAndSmallViews) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 150,
       .caption = "Patterns Information",
       .rows = {{.id = 1011, .kind = Ctl_Label, .caption = "Cell Parameters:"},
                {.id = 1020, .kind = Ctl_Edit, .rows = 80},
                {.id = 1136, .kind = Ctl_Push_Button, .caption = "First Pattern"},
                {.id = 1057, .kind = Ctl_Label, .caption = "Initial"},
                {.id = 1137, .kind = Ctl_Push_Button, .caption = "Previous Pattern"},
                {.id = 1021, .kind = Ctl_Label, .caption = "Previous"},
                {.id = 1007, .kind = Ctl_Grid, .columns = {{.kind = Col_Real}, {.kind = Col_Real}}, .rows = 1},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}},
      {.id = 151, .caption = "", .rows = {{.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}},
      {.id = 152,
       .caption = "",
       .rows = {{.id = 1001, .kind = Ctl_Picture, .flags = Ctl_Drawing},
                {.id = 1002, .kind = Ctl_Radio, .caption = "Rotate", .group = 1, .value = 1}}},
  };
  Register_Dialogs(d);
  const auto has = Has_Fault;
  WDialogLoad(150);
  WDialogPutString(1020, "   7.1000   5.3000   8.9000   90.000   90.000   90.000");
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  std::vector<std::string> faults = qt::Screen_Faults();
  EXPECT_TRUE(has(faults, "grid 1007 has a column without a heading")) << faults.size();
  for (const char* laid_out : {"cut", "is not beside", "does not stand by"}) EXPECT_FALSE(has(faults, laid_out)) << laid_out;
  // the field narrower than its numbers, the labels moved away from their controls
  ASSERT_TRUE(qt::Fix_Widget_Geometry(150, 1020, -1, -1, 90, 0));
  ASSERT_TRUE(qt::Fix_Widget_Geometry(150, 1057, 0, 0, 0, 0));
  faults = qt::Screen_Faults();
  EXPECT_TRUE(has(faults, "field 1020 shows \"   7.1000   5.3000")) << (faults.empty() ? "" : faults[0]);
  EXPECT_TRUE(has(faults, "the label \"Initial\" does not stand by the button \"First Pattern\""));
  ASSERT_TRUE(qt::Fix_Widget_Geometry(150, 1020, 0, 110, 0, 0));
  faults = qt::Screen_Faults();
  EXPECT_TRUE(has(faults, "the label \"Cell Parameters:\" is not beside the field 1020"));
  WDialogUnload(150);

  WDialogLoad(151);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  EXPECT_TRUE(has(qt::Screen_Faults(), "dialog 151 \"\" has no title"));
  WDialogUnload(151);

  // the main view beside its panel takes most of the window; squeezed, it is found
  WindowOpen({.title = "Viewer", .width = 800, .height = 600, .dialog = 152});
  qt::Process_Events();
  EXPECT_FALSE(has(qt::Screen_Faults(), "of the client area"));
  ASSERT_TRUE(qt::Fix_Widget_Geometry(152, 1001, -1, -1, 200, 100));
  EXPECT_TRUE(has(qt::Screen_Faults(), "main view takes only"));
}

// A calculator's form beside its results in a window as wide as a small screen: the form
// scrolls up and down but not sideways, so that its first field and the button beside the
// next are whole in sight and the results keep their share (its long labels and its buttons
// take more lines); a field that stands out at the side of the form's pane is found.
TEST_F(Qt_Kit, AFormBesideItsResultsStandsWholeInANarrowWindow) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 153,
       .caption = "Calculator",
       .rows = {{.id = 1010, .kind = Ctl_Group_Box, .caption = "General Information"},
                {.id = 1007, .kind = Ctl_Label, .caption = "Magnetic Space Group:"},
                {.id = 1001, .kind = Ctl_Edit, .rows = 40},
                {.id = 1012, .kind = Ctl_Label, .caption = "(BNS symbol, OG symbol, number)          Setting:"},
                {.id = 1043, .kind = Ctl_Edit, .caption = "a,b,c;0,0,0", .rows = 90},
                {.id = 1009, .kind = Ctl_Push_Button, .caption = "Go!", .flags = Ctl_Default},
                {.id = 1014, .kind = Ctl_Label, .caption = "Centrosymmetry:"},
                {.id = 1028, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1003, .kind = Ctl_Group_Box, .caption = "Calculations"},
                {.id = 1006, .kind = Ctl_Push_Button, .caption = "Symbol Operators"},
                {.id = 1051, .kind = Ctl_Push_Button, .caption = "Metrics Data"},
                {.id = 1002, .kind = Ctl_Push_Button, .caption = "Wyckoff positions"},
                {.id = 1004, .kind = Ctl_Push_Button, .caption = "Systematic Extinctions"},
                {.id = 1040, .kind = Ctl_Push_Button, .caption = "Orbit of an Atom"},
                {.id = 1033, .kind = Ctl_Group_Box, .caption = "Output Information"},
                {.id = 1036, .kind = Ctl_Multi_Edit, .flags = Ctl_Read_Only},
                {.id = 1055, .kind = Ctl_Push_Button, .caption = "Exit"}}}};
  Register_Dialogs(d);
  const auto has = Has_Fault;
  WindowOpen({.title = "Calculator", .width = 784, .height = 560, .dialog = 153});
  WDialogPutString(1028, "Centrosymmetric, -1@the origin");
  qt::Process_Events();
  for (int f : {1001, 1043, 1009, 1028, 1006, 1051, 1002, 1004, 1040}) EXPECT_TRUE(qt::Field_Shown_Whole(153, f)) << f;
  const std::vector<std::string> faults = qt::Screen_Faults();
  for (const char* fault : {"cut", "of the client area"}) EXPECT_FALSE(has(faults, fault)) << fault << ": " << faults.size();
  ASSERT_TRUE(qt::Fix_Widget_Geometry(153, 1009, 2000, -1, 0, 0));
  EXPECT_TRUE(has(qt::Screen_Faults(), "the button \"Go!\" is cut at the side of its pane, which scrolls sideways"));
  WindowClose();
}

// A list whose items are wider than its narrow form: Qt makes it as wide as its items a
// moment after they change, outside the form's layout, and puts it back in the form at the
// next turn of the event loop, before the form is drawn. The checks look at the form as it
// is drawn, whenever that moment falls (on a busy machine, just before they look).
TEST_F(Qt_Kit, AListGivenNewItemsStandsWholeInANarrowForm) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 154,
       .caption = "Phase",
       .rows = {{.id = 1239, .kind = Ctl_Label, .caption = "Name of the phase in the control file:"},
                {.id = 1240, .kind = Ctl_Edit, .rows = 20},
                {.id = 1269, .kind = Ctl_Label, .caption = "What the refinement program does with the phase:"},
                {.id = 1270, .kind = Ctl_Menu, .items = {"Structural Model"}, .value = 1},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Phase", .width = 784, .height = 560, .dialog = 154});
  qt::Process_Events();
  int width = 0, height = 0;
  ASSERT_TRUE(qt::Field_Size(154, 1270, width, height));
  const int laid_out = width;
  const std::vector<std::string> items = {
      "Structural Model (Rietveld Method)",
      "Magnetic Phase with magnetic moments in spherical mode and a long description (Rietveld Method)",
      "Profile Matching with constant scale factor"};
  WDialogSelect(154);
  WDialogPutMenu(1270, items, 1);
  // the turns of the event loop until Qt has made the list as wide as its items
  bool widened = false;
  for (int turn = 0; turn < 2500 && !widened; ++turn) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    qt::Process_Events();
    widened = qt::Field_Size(154, 1270, width, height) && width > laid_out + 100;
  }
  ASSERT_TRUE(widened) << "the list kept its width " << width;
  for (const std::string& f : qt::Screen_Faults()) EXPECT_EQ(f.find("is cut at the side of its pane"), std::string::npos) << f;
  EXPECT_TRUE(qt::Field_Shown_Whole(154, 1270));
  WindowClose();
}

// Labels, group boxes and radio buttons without an id of their own each show their own
// caption and state: the last of them once showed the first one's ("Label:" before the
// multiplicity field, the second radio button of a group chosen), as the checks now find.
TEST_F(Qt_Kit, CaptionsWithoutAnIdShowTheirOwnTexts) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 109,
       .caption = "General",
       .rows = {{.kind = Ctl_Label, .caption = "Label:"},
                {.id = 1080, .kind = Ctl_Edit, .rows = 10},
                {.kind = Ctl_Group_Box, .caption = "Position"},
                {.kind = Ctl_Label, .caption = "x"},
                {.id = 1082, .kind = Ctl_Real_Edit, .caption = "0.0000"},
                {.kind = Ctl_Radio, .caption = "Isotropic", .group = 1, .value = 1},
                {.kind = Ctl_Radio, .caption = "Anisotropic", .group = 1},
                {.kind = Ctl_Label, .caption = "Multiplicity :"},
                {.id = 1085, .kind = Ctl_Integer_Edit, .caption = "0", .flags = Ctl_Disabled},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}}};
  Register_Dialogs(d);
  WDialogLoad(109);
  WDialogPutString(1080, "O1");
  WDialogPutInteger(1085, 4);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  for (const std::string& f : qt::Screen_Faults()) EXPECT_EQ(f.find(" shows "), std::string::npos) << f;
  EXPECT_EQ(qt::Widget_Text(109, 0), "Label:");   // the program's field 0 is the first row without an id
  EXPECT_EQ(qt::Widget_Text(109, 1085), "4");
  WDialogUnload(109);
}

TEST_F(Qt_Kit, WaitingForACommandKeepsTheEventLoopRunning) {
  using namespace kit;
  WindowOpen({.title = "Main", .width = 200, .height = 100});
  static bool timer_seen = false;
  timer_seen = false;
  qt::After(10, [] { timer_seen = true; });
  int status = IOsCommand({"sh", "-c", "sleep 0.2; exit 4"}, Os_Wait);
  EXPECT_EQ(status, 4);
  EXPECT_TRUE(timer_seen);   // Qt ran while the program waited
}

TEST_F(Qt_Kit, MenuCommandsComeThroughTheMenuBar) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30001,
       .rows = {{.id = 40001, .caption = "Load", .status_text = "Load PCR File"},
                {.kind = Item_Popup, .caption = "Mode"},
                {.level = 1, .id = 40005, .caption = "Sequential"},
                {.level = 1, .id = 40006, .caption = "Normal", .checked = true},
                {.id = 40007, .caption = "Edit PCR", .enabled = false}}}};
  Register_Menus(menus);
  WindowOpen({.title = "Rivano Program", .width = 400, .height = 300, .menu = 30001});
  Win_Message m;
  while (Next(m)) {
  }
  EXPECT_TRUE(qt::Menu_Shows_Checked(0, 40006));
  ASSERT_TRUE(qt::Trigger_Menu(0, 40005));
  EXPECT_EQ(Next(m), Msg_Menu_Select);
  EXPECT_EQ(m.value1, 40005);
  EXPECT_FALSE(qt::Menu_Shows_Checked(0, 40005));   // the program sets the marks
  WMenuSetState(40005, Menu_Checked, 1);
  WMenuSetState(40006, Menu_Checked, 0);
  EXPECT_TRUE(qt::Menu_Shows_Checked(0, 40005));
  EXPECT_FALSE(qt::Menu_Shows_Checked(0, 40006));
  EXPECT_FALSE(qt::Trigger_Menu(0, 40007));   // greyed
  WMenuSetState(40007, Menu_Enabled, 1);
  EXPECT_TRUE(qt::Trigger_Menu(0, 40007));
  EXPECT_EQ(Next(m), Msg_Menu_Select);
  EXPECT_EQ(m.value1, 40007);
}

}  // namespace

namespace {

TEST_F(Qt_Kit, FocusMovesBetweenFieldsAreReportedWhenAsked) {
  using namespace kit;
  WindowOpen({.title = "focus", .width = 640, .height = 400});
  WDialogLoad(102);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  Message_Enable(Msg_Field_Changed, true);
  Report_Focus_Moves(true);
  Win_Message m;
  while (Next(m)) {
  }
  ASSERT_TRUE(qt::Type_Into_Field(102, 1008, "a"));
  ASSERT_TRUE(qt::Type_Into_Field(102, 1022, "1"));
  bool moved = false;
  for (int kind = Next(m); kind; kind = Next(m))
    if (kind == Msg_Field_Changed && m.value1 == 1008 && m.value2 == 1022) moved = true;
  EXPECT_TRUE(moved);
  Report_Focus_Moves(false);
}

// A user who clicks into a number field and types replaces the value shown: the first
// click selects it (a click before the spin box's "0" once made a typed 1 into 10). A text
// field keeps what it holds, and a second click into a number field edits at the cursor.
TEST_F(Qt_Kit, TypingIntoAClickedNumberFieldReplacesItsValue) {
  using namespace kit;
  WindowOpen({.title = "series", .width = 640, .height = 400});
  WDialogLoad(105);
  WDialogPutString(1012, "s");
  WDialogPutInteger(1014, 0);
  WDialogPutReal(1016, 0.5);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  Win_Message m;
  while (Next(m)) {
  }
  ASSERT_TRUE(qt::Click_And_Type(105, 1014, "1"));
  ASSERT_TRUE(qt::Click_And_Type(105, 1016, "2.5"));
  ASSERT_TRUE(qt::Click_And_Type(105, 1012, "x"));
  while (Next(m)) {
  }
  EXPECT_EQ(qt::Widget_Text(105, 1014), "1");
  EXPECT_EQ(qt::Widget_Text(105, 1016), "2.5");
  EXPECT_EQ(qt::Widget_Text(105, 1012), "xs");   // the cursor where the click put it
  int first = -1;
  WDialogGetInteger(1014, first);
  EXPECT_EQ(first, 1);
  double step = 0;
  WDialogGetReal(1016, step);
  EXPECT_DOUBLE_EQ(step, 2.5);
  // once the field has the focus, a click puts the cursor before the 1
  ASSERT_TRUE(qt::Click_And_Type(105, 1014, ""));
  ASSERT_TRUE(qt::Click_And_Type(105, 1014, "2"));
  EXPECT_EQ(qt::Widget_Text(105, 1014), "21");
  WDialogGetInteger(1014, first);
  EXPECT_EQ(first, 21);
}

// The field a program gives the input focus before it shows its dialog has it once the
// dialog shows, its text selected: keys typed with no click replace what it shows. A field
// given the focus while the dialog is on the screen takes it at once.
TEST_F(Qt_Kit, TheFieldGivenTheFocusTakesTheKeysTyped) {
  using namespace kit;
  WindowOpen({.title = "series", .width = 640, .height = 400});
  WDialogLoad(105);
  WDialogPutString(1012, "s");
  WDialogPutInteger(1014, 4);
  WDialogPutReal(1016, 0.5);
  WDialogSetField(1014);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  Win_Message m;
  while (Next(m)) {
  }
  // The keys go into the dialog once the window system has made it the active window.
  for (int i = 0; i < 400 && !qt::Dialog_Active(105); ++i) {
    qt::Process_Events();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(qt::Dialog_Active(105));
  ASSERT_TRUE(qt::Type_Keys("7"));
  EXPECT_EQ(qt::Widget_Text(105, 1014), "7");
  WDialogSetField(1012);
  ASSERT_TRUE(qt::Type_Keys("code"));
  EXPECT_EQ(qt::Widget_Text(105, 1012), "code");
  EXPECT_EQ(qt::Widget_Text(105, 1014), "7");
  int first = 0;
  WDialogGetInteger(1014, first);
  EXPECT_EQ(first, 7);
}

}  // namespace

namespace {

// A split window under Qt: the first pane shows its dialog's widgets, the second is a canvas
// that shows what is drawn into the pane and reports its own size; the frame carries the
// tool bar and status bar asked for from a pane.
TEST_F(Qt_Kit, SplitWindowShowsADialogPaneAndADrawingPane) {
  using namespace kit;
  static const std::vector<Toolbar_Resource> bars = {{.id = 601, .buttons = {{.id = 7001, .tip = "Contour"}}}};
  Register_Toolbars(bars);
  WindowOpen({.title = "main", .width = 760, .height = 600});
  int win = -1, panel = -1, graphics = -1;
  // (inside the main window's client area, which shows nothing of its own)
  WindowOpenChild(win, {.title = "Graphics in 2D", .width = 700, .height = 400});
  WindowSplit(win, {.dialog = 102, .width = 300}, {}, panel, graphics);
  ASSERT_GT(graphics, 0);
  qt::Process_Events();
  EXPECT_TRUE(qt::Dialog_Visible(102));
  ASSERT_TRUE(qt::Click(102, 1028));
  Win_Message m;
  bool pushed = false;
  for (int k = Next(m); k != 0; k = Next(m))
    if (k == Msg_Push_Button && m.value1 == 1028) pushed = true;
  EXPECT_TRUE(pushed);
  WindowSelect(graphics);
  WStatusBarParts(2);
  WStatusBarText(1, "over the frame");
  WMenuToolbar(601);
  IGrSelect(Target_Window, graphics);
  IGrArea(0, 0, 1, 1);
  IGrUnits(0, 0, 1, 1);
  IGrColour("Red");
  IGrFillPattern(Fill_Solid);
  IGrRectangle(0, 0, 1, 1);
  qt::Process_Events();
  // The drawing pane's canvas tells the kit the size it got in the splitter.
  EXPECT_GT(Window_Query(graphics).width, 100);
  const std::string png = ::testing::TempDir() + "kit_qt_split.png";
  ASSERT_TRUE(qt::Grab_Window(win, png));
  Image shot;
  ASSERT_TRUE(Read_PNG(png, shot));
  long red = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) red += shot.Pixel(x, y) == 0xFF0000u;
  EXPECT_GT(red, 100L * 100L);
  // The pane's picture lies right of the panel.
  EXPECT_NE(shot.Pixel(5, shot.height / 2), 0xFF0000u);
  // A busy cursor asked for from the pane shows on the split window; no window of its own.
  {
    Busy_Cursor busy;
    EXPECT_EQ(qt::Window_Cursor(win), Cursor_Wait);
  }
  EXPECT_EQ(qt::Window_Cursor(win), Cursor_Arrow);
  EXPECT_EQ(qt::Window_Cursor(graphics), -1);
  WindowCloseChild(win);
  qt::Process_Events();
  EXPECT_FALSE(qt::Dialog_Visible(102));
}

// Status-bar parts with widths and styles as a user sees them: each part takes its share of
// the width, the sunken ones framed, the texts in their parts; a plain division makes them
// equal again.
TEST_F(Qt_Kit, StatusBarPartsTakeTheirWidthsAndStyles) {
  using namespace kit;
  WindowOpen({.title = "Kaleo Program", .width = 1000, .height = 300});
  const int widths[] = {900, 5000, 720, 850, 290, 600, -1};
  const int styles[] = {0, 1, 0, 1, 0, 1, 0};
  WStatusBarParts(7, widths, styles);
  WStatusBarText(1, "Cell Parameters:");
  WStatusBarText(4, "P n m a");
  qt::Process_Events();
  const std::vector<int> px = qt::Status_Part_Widths(0);
  ASSERT_EQ(px.size(), 7u);
  int total = 0;
  for (int v : px) total += v;
  ASSERT_GT(total, 500);
  // the widest part is the second, half of the bar; the last takes the rest (16.4 %)
  EXPECT_NEAR(static_cast<double>(px[1]) / total, 0.5, 0.03);
  // the first at least its share (9 %), wider where its caption needs it
  EXPECT_GE(static_cast<double>(px[0]) / total, 0.06);
  EXPECT_LE(static_cast<double>(px[0]) / total, 0.16);
  EXPECT_NEAR(static_cast<double>(px[6]) / total, 0.164, 0.03);
  EXPECT_EQ(qt::Status_Part_Sunken(0), (std::vector<bool>{false, true, false, true, false, true, false}));
  EXPECT_EQ(qt::Status_Part_Text(0, 1), "Cell Parameters:");
  EXPECT_EQ(qt::Status_Part_Text(0, 4), "P n m a");
  // a caption is shown whole, in a share measured for a narrower font too
  WStatusBarText(3, "Space group:");
  qt::Process_Events();
  for (int part : {1, 3, 4}) EXPECT_TRUE(qt::Status_Part_Shown_Whole(0, part)) << part;
  WStatusBarParts(2);
  qt::Process_Events();
  const std::vector<int> two = qt::Status_Part_Widths(0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0], two[1], 3);
  EXPECT_EQ(qt::Status_Part_Sunken(0), (std::vector<bool>{false, false}));
}

// A long task in the GUI thread: the window shows the wait cursor, and the progress dialog
// is on the screen with its bar moving while no message is taken.
TEST_F(Qt_Kit, BusyCursorAndProgressShownDuringALongTask) {
  using namespace kit;
  WindowOpen({.title = "Grafel", .width = 640, .height = 400});
  qt::Process_Events();
  EXPECT_EQ(qt::Window_Cursor(0), Cursor_Arrow);
  {
    Busy_Cursor busy;
    EXPECT_EQ(qt::Window_Cursor(0), Cursor_Wait);
    Progress p("Reading Numors...", 0, 4);
    EXPECT_TRUE(qt::Dialog_Visible(Kit_Progress_Dialog));
    for (int i = 1; i <= 4; ++i) p.Step(i);
    EXPECT_EQ(qt::Progress_Value(Kit_Progress_Dialog, 1), 4);
  }
  qt::Process_Events();
  EXPECT_FALSE(qt::Dialog_Visible(Kit_Progress_Dialog));
  EXPECT_EQ(qt::Window_Cursor(0), Cursor_Arrow);
}

}  // namespace

namespace {

// What the issue of the windowed programs on a display found, each as the kit shows it.
TEST_F(Qt_Kit, ReloadedContentDialogStaysInItsWindow) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 181, .rows = {{.id = 1002, .kind = Ctl_Push_Button, .caption = "General"},
                           {.id = 1010, .kind = Ctl_Label, .caption = "Title, type of job"}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Editor", .width = 600, .height = 400, .dialog = 181});
  WDialogLoad(181);   // the program loads its main dialog again to fill it
  qt::Process_Events();
  EXPECT_TRUE(Dialog_Shown(181));
  EXPECT_TRUE(qt::Dialog_Visible(181));
  ASSERT_TRUE(qt::Click(181, 1002));
  Win_Message m;
  int kind = 0;
  do kind = Next(m);
  while (kind != 0 && kind != Msg_Push_Button);
  EXPECT_EQ(kind, Msg_Push_Button);
  EXPECT_EQ(m.value1, 1002);
}

TEST_F(Qt_Kit, ToolBarButtonsShowTheirCommandsTextNeverItsNumber) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30011, .rows = {{.kind = Item_Popup, .caption = "&File"},
                             {.level = 1, .id = 40014, .caption = "&Open...\tCtrl+O"},
                             {.level = 1, .id = 40044, .caption = "Export"}}}};
  static const std::vector<Toolbar_Resource> bars = {
      {.id = 30012, .buttons = {{.id = 40014}, {.id = 40044, .tip = "Export the graph"}, {.id = 0},
                                {.id = 40122, .icon = "zoom"}, {.id = 40113}}}};
  Register_Menus(menus);
  Register_Toolbars(bars);
  WindowOpen({.title = "Plot", .width = 600, .height = 400, .menu = 30011});
  WMenuToolbar(30012);
  qt::Process_Events();
  EXPECT_EQ(qt::Toolbar_Texts(0), (std::vector<std::string>{"Open", "Export the graph", "zoom", "Command"}));
  // The checks find every button that tells nothing of what it does (neither a tip nor a
  // menu item of its command), on the bar shown and on a bar of the program not shown now
  // (a bar of another mode, whose buttons would read "Command" once it is shown).
  static const std::vector<Toolbar_Resource> other = {
      {.id = 30013, .buttons = {{.id = 40014}, {.id = 40155}, {.id = 40161, .tip = "Run the sequence"}}}};
  Register_Toolbars(other);
  std::vector<std::string> untold;
  for (const std::string& f : qt::Screen_Faults())
    if (f.find("has neither a tip nor a menu item") != std::string::npos) untold.push_back(f);
  EXPECT_EQ(untold, (std::vector<std::string>{
                        "fault: tool bar 30012: the button of command 40122 has neither a tip nor a menu item that tells what it does",
                        "fault: tool bar 30012: the button of command 40113 has neither a tip nor a menu item that tells what it does",
                        "fault: tool bar 30013: the button of command 40155 has neither a tip nor a menu item that tells what it does"}));
}

// Tool-bar buttons that tell their commands in words stand in rows as wide as the window, a
// group (the buttons between two separators) kept together: none hides behind the bar's
// overflow mark (which the checks would find), and a wider window has them in fewer rows. A
// window that shows a drawing gives its bars no more than a sixth of its height: what finds
// no room there is behind the mark, and the view keeps its room.
TEST_F(Qt_Kit, ToolBarButtonsStandInRowsAsWideAsTheWindow) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30021, .rows = {{.kind = Item_Popup, .caption = "&File"}, {.level = 1, .id = 40001, .caption = "E&xit"}}}};
  static std::vector<Toolbar_Resource> bars = {{.id = 30022}};
  if (bars[0].buttons.empty())
    for (int k = 0; k < 12; ++k) {
      if (k > 0 && k % 4 == 0) bars[0].buttons.push_back({.id = 0});
      bars[0].buttons.push_back({.id = 40100 + k, .tip = "Program " + std::to_string(k + 1)});
    }
  Register_Menus(menus);
  Register_Toolbars(bars);
  auto hidden = [] {
    for (const std::string& f : qt::Screen_Faults())
      if (f.find("behind its overflow mark") != std::string::npos) return true;
    return false;
  };
  WindowOpen({.title = "Editor", .width = 760, .height = 560, .menu = 30021});
  WMenuToolbar(30022);
  qt::Process_Events();
  EXPECT_EQ(qt::Toolbar_Texts(0).size(), 12u);
  EXPECT_FALSE(hidden());
  const int wide = qt::Main_Menu_Bottom();
  ASSERT_TRUE(qt::Resize_Window(0, 480, 560));
  EXPECT_FALSE(hidden());
  const int narrow = qt::Main_Menu_Bottom();
  EXPECT_GT(narrow, wide);
  ASSERT_TRUE(qt::Resize_Window(0, 760, 560));
  EXPECT_EQ(qt::Main_Menu_Bottom(), wide);
  // a low window that draws: the view keeps its room, its bars fewer rows
  ASSERT_TRUE(qt::Resize_Window(0, 300, 200));
  EXPECT_FALSE(hidden());
  EXPECT_LT(qt::Main_Menu_Bottom(), narrow);
}

TEST_F(Qt_Kit, ALongDialogFitsTheScreenAndScrolls) {
  using namespace kit;
  static std::vector<Dialog_Resource> d = {{.id = 115, .caption = "Preferences"}};
  if (d[0].rows.empty()) {
    for (int i = 0; i < 120; ++i) {
      d[0].rows.push_back({.id = 2000 + 2 * i, .kind = Ctl_Label, .caption = "Setting " + std::to_string(i + 1)});
      d[0].rows.push_back({.id = 2001 + 2 * i, .kind = Ctl_Edit});
    }
    for (int i = 0; i < 14; ++i) d[0].rows.push_back({.id = 3000 + i, .kind = Ctl_Push_Button, .caption = "Change"});
    d[0].rows.push_back({.id = 1, .kind = Ctl_Push_Button, .caption = "OK"});
  }
  Register_Dialogs(d);
  WDialogLoad(115);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(qt::Dialog_Geometry(115, x, y, w, h));
  EXPECT_LE(w, 1280);
  EXPECT_LE(h, 800);
  EXPECT_GT(h, 200);
  EXPECT_TRUE(qt::Click(115, 1));   // the buttons stay on the screen
}

TEST_F(Qt_Kit, ANewWindowKeepsClearOfTheMainMenu) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {{.id = 30021, .rows = {{.id = 40001, .caption = "Load"}}}};
  Register_Menus(menus);
  WindowOpen({.title = "Rivano Program", .x = 0, .y = 0, .width = 800, .height = 500, .menu = 30021});
  IGrSelect(Target_Window, 0);   // a root that draws: its children stand beside it
  IGrUnits(0, 0, 1, 1);
  IGrRectangle(0.2, 0.2, 0.8, 0.8);
  int child = -1;
  WindowOpenChild(child, {.title = "messages", .x = 40, .y = 10, .width = 400, .height = 300});
  qt::Process_Events();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(qt::Window_Geometry(child, x, y, w, h));
  EXPECT_TRUE(qt::Window_Stands_Alone(child));
  ASSERT_GT(qt::Main_Menu_Bottom(), 0);
  EXPECT_GT(y, qt::Main_Menu_Bottom());
}

// A window placed at the corner of the screen has its frame there, title bar and all, and
// its client area inside (a window known to the screen before it was framed once had its
// client area at the corner and its title bar above the screen's top, out of the user's
// reach).
TEST_F(Qt_Kit, AWindowAtTheCornerShowsItsTitleBar) {
  using namespace kit;
  WindowOpen({.title = "Rivano Suite ToolBar", .x = 0, .y = 0, .width = 600, .height = 80});
  int x = -1, y = -1, w = 0, h = 0;
  // a window manager frames a new window a moment after it is shown
  for (int i = 0; i < 100; ++i) {
    qt::Process_Events();
    ASSERT_TRUE(qt::Window_Geometry(0, x, y, w, h));
    if (std::getenv("DISPLAY") == nullptr || (x > 0 && y > 0)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(x, 0);
  EXPECT_GT(y, 0);
}

// A window brought to the front stands before the others: a child window inside its
// root's client area before the other child windows there (and shown again when its user
// made it small), a window of its own before the other windows, with the focus.
TEST_F(Qt_Kit, AWindowBroughtToTheFrontStandsBeforeTheOthers) {
  using namespace kit;
  auto wait_for_front = [](int win) {
    for (int i = 0; i < 100 && qt::Window_In_Front() != win; ++i) {
      qt::Process_Events();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return qt::Window_In_Front();
  };
  for (const bool draws : {false, true}) {
    SCOPED_TRACE(draws ? "windows of their own" : "inside the root's client area");
    WindowOpen({.title = "Frame", .x = 0, .y = 0, .width = 800, .height = 500});
    if (draws) {   // a root that draws: its children stand beside it
      IGrSelect(Target_Window, 0);
      IGrUnits(0, 0, 1, 1);
      IGrRectangle(0.2, 0.2, 0.8, 0.8);
    }
    int first = -1, second = -1;
    WindowOpenChild(first, {.title = "messages", .x = 40, .y = 40, .width = 400, .height = 300});
    WindowOpenChild(second, {.title = "pattern", .x = 80, .y = 80, .width = 400, .height = 300});
    qt::Process_Events();
    EXPECT_EQ(qt::Window_Stands_Alone(first), draws);
    EXPECT_EQ(Window_In_Front(), second);
    Window_To_Front(first);
    EXPECT_EQ(Window_In_Front(), first);
    EXPECT_EQ(wait_for_front(first), first);
    Window_To_Front(second);
    EXPECT_EQ(wait_for_front(second), second);
    WindowClose();
    qt::Process_Events();
  }
}

// A root window that shows nothing of its own (a frame for its child windows, as the
// refinement program's) holds them in its client area instead of standing empty beside
// them; once the root draws a picture, the children become windows of their own again.
TEST_F(Qt_Kit, ChildWindowsOfAnEmptyRootStandInItsClientArea) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {{.id = 30022, .rows = {{.id = 40001, .caption = "Load"}}}};
  Register_Menus(menus);
  WindowOpen({.title = "Frame", .x = 0, .y = 0, .width = 800, .height = 500, .menu = 30022});
  int child = -1;
  WindowOpenChild(child, {.title = "messages", .x = 40, .y = 10, .width = 400, .height = 300});
  WEditFile("", Edit_Modeless | Edit_Read_Only);
  WEditPutTextPart("a line of the run\r\n", Editor_Length() + 1);
  qt::Process_Events();
  int rx = 0, ry = 0, rw = 0, rh = 0, x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(qt::Window_Geometry(0, rx, ry, rw, rh));
  ASSERT_TRUE(qt::Window_Geometry(child, x, y, w, h));
  EXPECT_FALSE(qt::Window_Stands_Alone(child));
  EXPECT_GT(y, qt::Main_Menu_Bottom());
  EXPECT_GE(x, rx);
  EXPECT_LE(x + w, rx + rw);
  EXPECT_LE(y + h, ry + rh);
  EXPECT_TRUE(Close_Box_Asks(child));   // its close box still asks the program
  // a main window made smaller keeps the child inside it, its close box within reach; one
  // opened larger than the client area is made as large as it
  ASSERT_TRUE(qt::Resize_Window(0, 360, 240));
  ASSERT_TRUE(qt::Window_Geometry(0, rx, ry, rw, rh));
  ASSERT_TRUE(qt::Window_Geometry(child, x, y, w, h));
  EXPECT_GE(x, rx);
  EXPECT_LE(x + w, rx + rw);
  EXPECT_LE(y + h, ry + rh);
  int big = -1;
  WindowOpenChild(big, {.title = "pattern", .x = 200, .y = 100, .width = 3000, .height = 2000});
  qt::Process_Events();
  qt::Process_Events();
  ASSERT_TRUE(qt::Window_Geometry(big, x, y, w, h));
  EXPECT_FALSE(qt::Window_Stands_Alone(big));
  EXPECT_GE(x, rx);
  EXPECT_GE(y, qt::Main_Menu_Bottom());
  EXPECT_LE(x + w, rx + rw);
  EXPECT_LE(y + h, ry + rh);
  WindowCloseChild(big);
  // the root draws: the child stands beside it again
  WindowSelect(0);
  IGrSelect(Target_Window, 0);
  IGrUnits(0, 0, 1, 1);
  IGrColour("Red");
  IGrFillPattern(Fill_Solid);
  IGrRectangle(0, 0, 1, 1);
  qt::Process_Events();
  ASSERT_TRUE(qt::Window_Geometry(child, x, y, w, h));
  EXPECT_TRUE(qt::Window_Stands_Alone(child));
  EXPECT_GE(w, 100);
  WindowCloseChild(child);
  qt::Process_Events();
  EXPECT_FALSE(qt::Window_Geometry(child, x, y, w, h));
}

// A grid's column is as wide as its widest cell, so that no operator or atom line is cut
// (a column kept its heading's width once and showed "x+1/2,-y+..." cut off).
TEST_F(Qt_Kit, GridColumnsAreAsWideAsTheirCells) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 131, .caption = "Operators",
       .rows = {{.id = 1034, .kind = Ctl_Grid, .columns = {{.kind = Col_String, .caption = "Op"}}, .rows = 2}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Symmetry", .width = 400, .height = 300});
  WDialogLoad(131);
  WGridPutCellString(1034, 1, 1, "x");
  WGridPutCellString(1034, 1, 2, "-x+1/2, y+1/2, -z+1/2 ; 0, 0, 0  (a long operator)");
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  EXPECT_TRUE(qt::Cell_Shown_Whole(131, 1034, 1, 2));
  EXPECT_TRUE(qt::Cell_Shown_Whole(131, 1034, 1, 1));
}

// A dialog is as wide as the tabs of its tab control, also after the program has given a
// page a longer caption while the dialog is on the screen: no tab hides behind the bar's
// arrows (the check finds a bar squeezed narrower).
TEST_F(Qt_Kit, EveryTabOfADialogIsInSight) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 200, .caption = "Profile Parameters",
       .rows = {{.id = 1441, .kind = Ctl_Tab, .pages = {143, 266, 287}}, {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}},
      {.id = 143, .caption = "FWHM / Shape Parameters", .rows = {{.id = 1104, .kind = Ctl_Check_Box, .caption = "Second"}}},
      {.id = 266, .caption = "Asymmetry Parameters", .rows = {{.id = 1105, .kind = Ctl_Check_Box, .caption = "S_L"}}},
      {.id = 287, .caption = "Preferred Orientation", .rows = {{.id = 1106, .kind = Ctl_Check_Box, .caption = "G1"}}}};
  Register_Dialogs(d);
  auto scrolls = [] {
    for (const std::string& f : qt::Screen_Faults())
      if (f.find("scroll behind their arrows") != std::string::npos) return true;
    return false;
  };
  WDialogLoad(200);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  qt::Process_Events();
  EXPECT_FALSE(scrolls());
  WDialogSelect(266);
  WDialogTitle("Exponential Decay Parameters of a long caption");
  WDialogSelect(200);
  qt::Process_Events();
  qt::Process_Events();
  EXPECT_FALSE(scrolls());
  ASSERT_TRUE(qt::Fix_Widget_Geometry(200, 1441, -1, -1, 150, 0));
  EXPECT_TRUE(scrolls());
  WDialogUnload(200);
}

// A grid shows the columns the program gives it while it runs, not those of its resource: a
// profile function with fewer widths shows that many columns (the editor's showed 18 of
// which ten were empty), and a box column made a text column shows no box.
TEST_F(Qt_Kit, AGridShowsTheColumnsTheProgramGivesIt) {
  using namespace kit;
  WindowOpen({.title = "Editor", .width = 400, .height = 300});
  WDialogLoad(146);
  const std::vector<Grid_Column> cols = {{.kind = Col_Real, .caption = "U"}, {.kind = Col_Check_Box, .caption = "Ref"},
                                         {.kind = Col_Real, .caption = "V"}, {.kind = Col_Check_Box, .caption = "Ref"}};
  WGridColumns(1259, cols);
  WGridPutCellCheckBox(1259, 2, 1, 1);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  qt::Process_Events();
  EXPECT_EQ(qt::Cell_Text(146, 1259, 2, 1), "1");
  EXPECT_EQ(qt::Cell_Text(146, 1259, 4, 1), "0");
  const std::vector<Grid_Column> fewer = {{.kind = Col_Real, .caption = "W"}, {.kind = Col_String, .caption = "Note"}};
  WGridColumns(1259, fewer);
  WGridPutCellString(1259, 2, 1, "fixed");
  qt::Process_Events();
  EXPECT_EQ(qt::Cell_Text(146, 1259, 2, 1), "fixed");
  EXPECT_EQ(qt::Cell_Text(146, 1259, 3, 1), "");   // no third column
  for (const std::string& f : qt::Screen_Faults()) EXPECT_EQ(f.find("grid 1259"), std::string::npos) << f;
  WDialogUnload(146);
}

// Processes what the window system does with new windows: under a window manager, which
// frames a window a moment after it is shown, until it has done so.
void Settle_Windows() {
  kit::qt::Process_Events();
  if (std::getenv("DISPLAY") == nullptr) return;
  for (int i = 0; i < 15; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kit::qt::Process_Events();
  }
}

bool On_Free_Area(int x, int y, int width, int height) {
  const kit::Screen_Rect free = kit::Screen_Free_Area();
  return x >= free.x && y >= free.y && x + width <= free.x + free.width && y + height <= free.y + free.height;
}

// Every window and dialog stands whole on the screen, title bar and borders included: a form
// window placed so that it would end beyond the screen's edge and wider than the screen, a
// dialog taller than the screen (its fields scroll, its buttons stay in reach) and a child
// window asked for larger than the screen are moved and made smaller as far as needed.
TEST_F(Qt_Kit, WindowsAndDialogsStandWholeOnTheScreen) {
  using namespace kit;
  static std::vector<Dialog_Resource> d;
  std::vector<Control_Row> rows;
  for (int i = 0; i < 60; ++i) {
    rows.push_back({.id = 1100 + 2 * i, .kind = Ctl_Label, .caption = "Parameter " + std::to_string(i + 1) + ":"});
    rows.push_back({.id = 1101 + 2 * i, .kind = Ctl_Real_Edit, .caption = "0.0"});
  }
  rows.push_back({.id = 1, .kind = Ctl_Push_Button, .caption = "OK"});
  d = {{.id = 160, .caption = "Many Parameters", .rows = rows},
       {.id = 161, .caption = "", .rows = {{.id = 1001, .kind = Ctl_Label, .caption = std::string(300, 'W')},
                                          {.id = 1002, .kind = Ctl_Push_Button, .caption = "Run"}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Editor of PCR Files", .x = 200, .y = 125, .dialog = 161});
  Settle_Windows();
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(qt::Window_Frame_Geometry(0, x, y, w, h));
  EXPECT_TRUE(On_Free_Area(x, y, w, h)) << w << "x" << h << " at " << x << "," << y;
  EXPECT_GT(w, Screen_Free_Area().width * 9 / 10);   // as wide as the screen lets it be
  EXPECT_TRUE(qt::Widget_Shown(161, 1002));

  WDialogLoad(160);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  Settle_Windows();
  ASSERT_TRUE(qt::Dialog_Frame_Geometry(160, x, y, w, h));
  EXPECT_TRUE(On_Free_Area(x, y, w, h)) << w << "x" << h << " at " << x << "," << y;
  int bw = 0, bh = 0;
  EXPECT_TRUE(qt::Field_Size(160, 1, bw, bh));
  WDialogUnload(160);

  int child = -1;
  WindowOpenChild(child, {.title = "Rivano listing", .x = 100, .y = 100, .width = 5000, .height = 4000});
  WEditFile("", Edit_Modeless | Edit_Read_Only);
  Settle_Windows();
  EXPECT_TRUE(qt::Window_Stands_Alone(child));
  ASSERT_TRUE(qt::Window_Frame_Geometry(child, x, y, w, h));
  EXPECT_TRUE(On_Free_Area(x, y, w, h)) << w << "x" << h << " at " << x << "," << y;
  // the kit's model holds the size it gave it
  EXPECT_LE(Window_Query(child).width, Screen_Free_Area().width);
  WindowCloseChild(child);
}

// A form window its user has maximised keeps the whole screen when the program shows its form
// again (a file loaded again), puts longer texts into its fields and changes its status bar.
TEST_F(Qt_Kit, AMaximisedFormWindowKeepsTheWholeScreen) {
  using namespace kit;
  WindowOpen({.title = "Editor of PCR Files", .dialog = 105});
  Settle_Windows();
  ASSERT_TRUE(qt::Maximise_Window(0));
  Settle_Windows();
  if (!qt::Window_Maximised(0)) GTEST_SKIP() << "the platform does not maximise windows";
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(qt::Window_Geometry(0, x, y, w, h));
  WindowOpen({.title = "Editor of PCR Files", .dialog = 105});
  WDialogSelect(105);
  WDialogPutString(1012, std::string(120, 'x'));
  WStatusBarParts(3);
  WStatusBarText(1, "/tmp/rutile");
  Settle_Windows();
  qt::Process_Events();
  EXPECT_TRUE(qt::Window_Maximised(0));
  int x2 = 0, y2 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(qt::Window_Geometry(0, x2, y2, w2, h2));
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
}

// The status bar of a narrow window: every caption whole, a long value (a folder) in the room
// the captions leave, its start and end shown with an ellipsis and the whole of it as the
// part's tip; the program reads back what it put. In a wide window every text is whole.
TEST_F(Qt_Kit, AStatusBarKeepsItsCaptionsWholeInANarrowWindow) {
  using namespace kit;
  const int widths[] = {1200, 4350, 650, 1400, 410, 560, 425, -1};
  const std::string long_folder = "/tmp/rvs_conformance_00012345/conformance_rivbar_missing/qt/";
  for (const int width : {780, 560}) {
    const std::string folder = width > 600 ? "/tmp/rutile/" : long_folder;
    WindowOpen({.title = "Rivano Suite ToolBar", .width = width, .height = 80});
    WStatusBarParts(8, widths);
    WStatusBarText(1, "Working Directory:");
    WStatusBarText(2, folder);
    WStatusBarText(3, "Code File:");
    WStatusBarText(4, "rutile");
    WStatusBarText(5, "Type:");
    WStatusBarText(6, "PCR");
    WStatusBarText(7, "Date:");
    WStatusBarText(8, "30/12/2026");
    qt::Process_Events();
    for (int part : {1, 3, 4, 5, 6, 7, 8}) EXPECT_TRUE(qt::Status_Part_Shown_Whole(0, part)) << width << " " << part;
    EXPECT_EQ(qt::Status_Part_Shown_Whole(0, 2), width > 600) << width;
    EXPECT_EQ(qt::Status_Part_Text(0, 2), folder);
    for (const std::string& f : qt::Screen_Faults()) EXPECT_EQ(f.find("is cut"), std::string::npos) << f;
    WindowClose();
  }
}

// In a narrow window the fields beside a view scroll in a little over half of the width, and
// the view keeps the rest, enough to read.
TEST_F(Qt_Kit, AViewKeepsItsPartOfANarrowWindow) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 162,
       .caption = "",
       .rows = {{.id = 1001, .kind = Ctl_Picture, .flags = Ctl_Drawing},
                {.id = 1002, .kind = Ctl_Label, .caption = "Generators, separated by semicolons:"},
                {.id = 1003, .kind = Ctl_Edit, .caption = std::string(60, '0')},
                {.id = 1004, .kind = Ctl_Label, .caption = "(Hermann-Mauguin, Hall, IT Number)   Setting:"},
                {.id = 1005, .kind = Ctl_Edit, .caption = "a,b,c ;  0,0,0"}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Symmetry Calculator", .width = 760, .height = 500, .dialog = 162});
  qt::Process_Events();
  int vw = 0, vh = 0, x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(qt::Window_Geometry(0, x, y, w, h));
  ASSERT_TRUE(qt::Field_Size(162, 1001, vw, vh));
  EXPECT_GE(vw, w * 2 / 5) << vw << " of " << w;
}

}  // namespace

namespace {

// A message box under a title longer than its text is as wide as its title needs: the title
// bar a window manager draws shows it whole (the checks find no title cut), on the screen.
// Enter and Escape on it close it, each as its OK.
struct Box_Seen {
  int polls = 0, x = 0, y = 0, width = 0, height = 0;
  std::string title;
  std::vector<std::string> faults;
  bool closed_by_key = false;
};
Box_Seen g_box;
bool g_box_escape = false;
void Look_At_Box() {
  std::string title, text;
  Box_Seen& b = g_box;
  if (kit::qt::Message_Box_Shown(title, text) && kit::qt::Message_Box_Frame_Geometry(b.x, b.y, b.width, b.height)) {
    // framed by a window manager a moment after it is shown (offscreen at once)
    if (std::getenv("DISPLAY") == nullptr || ++b.polls > 20) {
      b.title = title;
      b.faults = kit::qt::Screen_Faults();
      // RVS_TEST_SCREEN_SHOTS names a folder for a picture of the screen with the box, to look at.
      if (const char* shots = std::getenv("RVS_TEST_SCREEN_SHOTS")) kit::qt::Grab_Screen(std::string(shots) + "/kit_box.png");
      b.closed_by_key = kit::qt::Press_Message_Box_Key(g_box_escape);
      return;
    }
  }
  kit::qt::After(20, Look_At_Box);
}

TEST_F(Qt_Kit, AMessageBoxShowsItsWholeTitleAndClosesByTheKeyboard) {
  using namespace kit;
  WindowOpen({.title = "Rivano Program", .x = 100, .y = 100, .width = 900, .height = 600});
  Settle_Windows();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Enter");
    g_box = Box_Seen{};
    g_box_escape = escape;
    kit::qt::After(20, Look_At_Box);
    WMessageBox(Box_Ok, Icon_Stop, 1, "Program interrupted", "Stop/Warning Box");
    EXPECT_TRUE(g_box.closed_by_key);
    EXPECT_EQ(g_box.title, "Stop/Warning Box");
    EXPECT_EQ(Exit_Button(), Exit_Ok);
    EXPECT_FALSE(Has_Fault(g_box.faults, "title")) << ::testing::PrintToString(g_box.faults);
    EXPECT_TRUE(On_Free_Area(g_box.x, g_box.y, g_box.width, g_box.height));
  }
  WindowClose();
}

}  // namespace

namespace {

// A value typed into a cell of a row that held nothing, in a column as narrow as its short
// heading ("X"), shows whole: the column grows to it, where it showed "0." over "5".
TEST_F(Qt_Kit, AValueTypedIntoANarrowColumnShowsWhole) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 170,
       .caption = "Atoms Information",
       .rows = {{.id = 1350, .kind = Ctl_Label, .caption = "Atoms:"},
                {.id = 1353, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_String, .caption = "Label"}, {.kind = Col_Real, .caption = "X"},
                             {.kind = Col_Check_Box, .caption = "Refine"}},
                 .rows = 1},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}}};
  Register_Dialogs(d);
  WDialogLoad(170);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  Settle_Windows();
  for (const char* typed : {"0.5", "-0.123456"}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(qt::Edit_Cell(170, 1353, 2, 1, typed));
    qt::Process_Events();
    EXPECT_EQ(qt::Cell_Text(170, 1353, 2, 1), typed);
    EXPECT_TRUE(qt::Cell_Shown_Whole(170, 1353, 2, 1));
    EXPECT_FALSE(Has_Fault(qt::Screen_Faults(), "cuts the text")) << ::testing::PrintToString(qt::Screen_Faults());
    if (const char* shots = std::getenv("RVS_TEST_SCREEN_SHOTS"))
      qt::Grab_Dialog(170, std::string(shots) + "/kit_cell_" + std::to_string(std::string(typed).size()) + ".png");
  }
  WDialogUnload(170);
}

// A new atom: the columns of an empty grid to fill are as wide as a value of their kind
// takes, so typing a value into one moves none of the cells to its right.
TEST_F(Qt_Kit, TypingIntoAnEmptyGridMovesNoCell) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 171,
       .caption = "Atoms Information",
       .rows = {{.id = 1350, .kind = Ctl_Label, .caption = "Atoms:"},
                {.id = 1353, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_String, .caption = "Atom"}, {.kind = Col_Real, .caption = "X", .format = "(f10.5)"},
                             {.kind = Col_Real, .caption = "Y", .format = "(f10.5)"}, {.kind = Col_Check_Box, .caption = "Refine"}},
                 .rows = 2},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}}}};
  Register_Dialogs(d);
  WDialogLoad(171);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  Settle_Windows();
  const int before[3] = {qt::Column_Width(171, 1353, 1), qt::Column_Width(171, 1353, 2), qt::Column_Width(171, 1353, 3)};
  for (const auto& [column, typed] : std::vector<std::pair<int, const char*>>{{1, "Ca1"}, {2, "0.01000"}, {3, "-0.25000"}}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(qt::Edit_Cell(171, 1353, column, 1, typed));
    qt::Process_Events();
    EXPECT_TRUE(qt::Cell_Shown_Whole(171, 1353, column, 1));
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(qt::Column_Width(171, 1353, c), before[c - 1]) << c;
  }
  WDialogUnload(171);
}

// Enter typed in a field of a tab page presses the default button of the dialog that holds
// the page; a spin box takes no number beyond the range the program gives it at run time; a
// dialog loaded for a window stands over that window.
TEST_F(Qt_Kit, EnterOnAPageRangesOfSpinBoxesAndADialogOverItsWindow) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 172,
       .caption = "Contribution",
       .rows = {{.id = 1170, .kind = Ctl_Tab, .pages = {173}},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
      {.id = 173, .caption = "Pattern 1",
       .rows = {{.id = 1013, .kind = Ctl_Label, .caption = "Brindley coefficient:"}, {.id = 1309, .kind = Ctl_Real_Edit}}},
      {.id = 174, .caption = "Pattern of the plot",
       .rows = {{.id = 1021, .kind = Ctl_Label, .caption = "Pattern:"},
                {.id = 1022, .kind = Ctl_Integer_Spinner, .lo = 1, .hi = 999},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Main", .width = 900, .height = 600});
  WDialogLoad(172);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Settle_Windows();
  Win_Message m;
  while (Next(m)) {
  }
  ASSERT_TRUE(qt::Type_Into_Field(173, 1309, "0.9"));
  ASSERT_TRUE(qt::Type_Keys("\n"));
  bool pressed = false;
  for (int kind; (kind = Next(m)) != 0;) pressed = pressed || (kind == Msg_Push_Button && m.win == 172 && m.value1 == 1);
  EXPECT_TRUE(pressed);
  WDialogUnload(172);

  WDialogLoad(174);
  WDialogRangeInteger(1022, 1, 2);
  WDialogPutInteger(1022, 1);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Settle_Windows();
  ASSERT_TRUE(qt::Type_Into_Field(174, 1022, "5"));
  qt::Process_Events();
  EXPECT_EQ(qt::Widget_Text(174, 1022), "1");
  WDialogUnload(174);
  // a range of one value given at run time holds too
  WDialogLoad(174);
  WDialogRangeInteger(1022, 1, 1);
  WDialogPutInteger(1022, 1);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Settle_Windows();
  ASSERT_TRUE(qt::Type_Into_Field(174, 1022, "5"));
  qt::Process_Events();
  EXPECT_EQ(qt::Widget_Text(174, 1022), "1");
  WDialogUnload(174);

  int child = -1;
  WindowOpenChild(child, {.title = "Generic graphics", .width = 500, .height = 400});
  WDialogLoad(174, child);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  Settle_Windows();
  EXPECT_TRUE(qt::Dialog_Over_Window(174, child));
  WDialogUnload(174);
}

}  // namespace
