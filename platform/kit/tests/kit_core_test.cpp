// The kit's core model driven through the headless backend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/kit/backend.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/program_start.h"
#include "platform/os/os.h"

namespace {

struct Blocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const std::vector<kit::Dialog_Resource>& Dialogs() {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 102,
       .caption = "Selection Program",
       .rows = {
           {.id = 1008, .kind = Ctl_Edit, .rows = 40},
           {.id = 1021, .kind = Ctl_Real_Edit, .caption = "0.0000"},
           {.id = 1012, .kind = Ctl_Real_Edit, .caption = "0.00", .lo = 0, .hi = 0.34028e39,
            .format = "(F8.2)"},
           {.id = 1011, .kind = Ctl_Integer_Edit, .caption = "0"},
           {.id = 1006, .kind = Ctl_Check_Box, .caption = "Check centred lattices", .value = 1},
           {.id = 1029, .kind = Ctl_Radio, .caption = "Triclinic", .group = 1},
           {.id = 1031, .kind = Ctl_Radio, .caption = "Monoclinic", .group = 1},
           {.id = 1032, .kind = Ctl_Radio, .caption = "Orthorhombic", .group = 1},
           {.id = 1044, .kind = Ctl_Radio, .caption = "All", .group = 2, .value = 1},
           {.id = 1046, .kind = Ctl_Radio, .caption = "Type 1", .group = 2},
           {.id = 1005, .kind = Ctl_Menu, .items = {"Monoclinic", "Orthorhombic", "Cubic"}, .value = 1},
           {.id = 1017, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
           {.id = 1028, .kind = Ctl_Push_Button, .caption = "Run"},
           {.id = 2029, .kind = Ctl_Push_Button, .caption = "Exit", .flags = Ctl_Disabled},
           {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
           {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"},
           {.id = 1259, .kind = Ctl_Grid,
            .columns = {{.kind = Col_Real, .caption = "Shift", .format = "(F10.5)"},
                        {.kind = Col_Check_Box, .caption = "Ref"}},
            .rows = 2},
           {.id = 1300, .kind = Ctl_Tab, .pages = {124, 125}},
       }},
      {.id = 124, .caption = "Pattern 1", .rows = {{.id = 1400, .kind = Ctl_Real_Edit, .caption = "1.5406"}}},
      {.id = 125, .caption = "Pattern 2", .rows = {{.id = 1400, .kind = Ctl_Real_Edit, .caption = "0.7093"}}},
  };
  return d;
}

class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string&) {
      throw Blocked(reason);
    });
    kit::Kit_Init();
    kit::Register_Dialogs(Dialogs());
    kit::Set_Screen_Size(1920, 1080);
  }
  void TearDown() override { kit::headless::Set_Starved_Hook(nullptr); }
};

TEST_F(Kit, WindowsHaveHandlesAndTheCurrentOneMoves) {
  kit::WindowOpen({.title = "Rivano Program", .width = 1344, .height = 756});
  EXPECT_TRUE(kit::Window_Exists(0));
  EXPECT_EQ(kit::Window_Query(0).width, 1344);
  int a = -1, b = -1;
  kit::WindowOpenChild(a, {.title = "Info Window", .height = 540});
  kit::WindowOpenChild(b, {.title = "Plot"});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(kit::Current_Window(), 2);
  EXPECT_EQ(kit::Window_Query(1).height, 540);
  EXPECT_EQ(kit::Window_Query(1).parent, 0);
  kit::WindowCloseChild(1);
  EXPECT_FALSE(kit::Window_Exists(1));
  int c = -1;
  kit::WindowOpenChild(c, {.title = "Again"});
  EXPECT_EQ(c, 1);   // the freed handle is used again
  kit::WindowSelect(0);
  kit::WindowTitle("Renamed");
  EXPECT_EQ(kit::Window_Query(0).title, "Renamed");
  kit::WindowCloseChild(7);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_No_Window);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_None);   // cleared by the query
  EXPECT_TRUE(kit::headless::Transcript_Contains("child 1 open \"Info Window\""));
}

TEST_F(Kit, MenusKeepStatesAndAGreyedItemCannotBeChosen) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30001,
       .rows = {{.id = 40001, .caption = "Load", .status_text = "Load PCR File"},
                {.kind = Item_Popup, .caption = "Mode"},
                {.level = 1, .id = 40005, .caption = "Sequential"},
                {.level = 1, .id = 40006, .caption = "Normal", .status_text = "Normal Operation",
                 .checked = true},
                {.id = 40007, .caption = "Edit PCR", .enabled = false}}}};
  Register_Menus(menus);
  WindowOpen({.title = "Main", .width = 800, .height = 600, .menu = 30001});
  EXPECT_EQ(WMenuGetState(40006, Menu_Checked), 1);
  EXPECT_EQ(WMenuGetState(40005, Menu_Checked), 0);
  WMenuSetState(40005, Menu_Checked, 1);
  WMenuSetState(40006, Menu_Checked, 0);
  EXPECT_EQ(WMenuGetState(40005, Menu_Checked), 1);
  EXPECT_EQ(WMenuGetState(40006, Menu_Checked), 0);
  EXPECT_EQ(Menu_Status_Text(40001), "Load PCR File");
  EXPECT_EQ(WMenuGetState(49999, Menu_Enabled), -1);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);

  headless::Set_Script("menu 40001\nmenu 40007\n");
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Menu_Select);
  EXPECT_EQ(m.value1, 40001);
  EXPECT_THROW(WMessage(kind, m), Blocked);   // 40007 is greyed
  WMenuSetState(40007, Menu_Enabled, 1);
  headless::Set_Script("menu 40007\n");
  WMessage(kind, m);
  EXPECT_EQ(m.value1, 40007);
}

// A window holds a tool bar in each of its four positions; a button that only a tool bar
// has keeps an enabled and a checked state of its own, and a greyed one cannot be chosen.
TEST_F(Kit, ToolBarsByPositionAndTheStatesOfTheirOwnButtons) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {{.id = 30001, .rows = {{.id = 40001, .caption = "Load"}}}};
  static const std::vector<Toolbar_Resource> bars = {
      {.id = 30102, .buttons = {{.id = 40001, .tip = "Load"}}},
      {.id = 30103, .buttons = {{.id = 40001, .tip = "Load"}, {.id = 0}, {.id = 40021, .tip = "Focus"}}},
      {.id = 30104, .buttons = {{.id = 40133, .tip = "All left"}, {.id = 40105, .tip = "Shift"}}}};
  Register_Menus(menus);
  Register_Toolbars(bars);
  WindowOpen({.title = "Main", .width = 800, .height = 600, .menu = 30001});
  const int main = 0;
  WMenuToolbar(30102, 1);
  WMenuToolbar(30104, 4);
  EXPECT_EQ(Window_Toolbar(main, 1), 30102);
  EXPECT_EQ(Window_Toolbar(main, 4), 30104);
  ASSERT_EQ(Toolbar_Bars(main).size(), 2u);
  EXPECT_EQ(Toolbar_Bars(main)[1].position, 4);
  WMenuToolbar(30103, 1);                       // replaces the bar of its position only
  EXPECT_EQ(Window_Toolbar(main, 1), 30103);
  EXPECT_EQ(Window_Toolbar(main, 4), 30104);
  Kit_Set_Error(Err_None);
  WMenuToolbar(30199, 2);
  EXPECT_EQ(Kit_Error(), Err_No_Resource);
  WMenuToolbar(30102, 5);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  EXPECT_EQ(Window_Toolbar(main, 2), 0);

  // 40105 and 40021 are tool-bar buttons only; 40001 follows its menu item
  EXPECT_TRUE(Command_Exists(40105));
  EXPECT_FALSE(Command_Exists(40999));
  EXPECT_EQ(WMenuGetState(40105, Menu_Enabled), 1);
  WMenuSetState(40105, Menu_Enabled, 0);
  WMenuSetState(40021, Menu_Checked, 1);
  EXPECT_EQ(WMenuGetState(40105, Menu_Enabled), 0);
  EXPECT_EQ(WMenuGetState(40021, Menu_Checked), 1);
  EXPECT_EQ(WMenuGetState(40021, Menu_Enabled), 1);
  EXPECT_TRUE(Command_Greyed(40105));
  WMenuSetState(40001, Menu_Enabled, 0);
  EXPECT_TRUE(Command_Greyed(40001));
  EXPECT_EQ(Kit_Error(), Err_None);

  headless::Set_Script("menu 40133\nmenu 40105\n");
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);
  EXPECT_EQ(m.value1, 40133);
  EXPECT_THROW(WMessage(kind, m), Blocked);   // 40105 is greyed
  WMenuSetState(40105, Menu_Enabled, 1);
  headless::Set_Script("menu 40105\n");
  WMessage(kind, m);
  EXPECT_EQ(m.value1, 40105);

  WMenuToolbar(0, 4);                           // the navigation bar goes, and its buttons
  EXPECT_EQ(Window_Toolbar(main, 4), 0);
  EXPECT_FALSE(Command_Exists(40105));
  EXPECT_TRUE(Command_Exists(40021));
}

TEST_F(Kit, FieldsPutAndGetByKind) {
  using namespace kit;
  WDialogLoad(102);
  ASSERT_EQ(Current_Dialog(), 102);
  WDialogPutString(1008, "abc");
  std::string s;
  WDialogGetString(1008, s);
  EXPECT_EQ(s, "abc");

  double lambda = -1;
  WDialogGetReal(1021, lambda);
  EXPECT_DOUBLE_EQ(lambda, 0.0);
  WDialogPutReal(1021, 1.5406);
  WDialogGetReal(1021, lambda);
  EXPECT_DOUBLE_EQ(lambda, 1.5406);
  float f = 0;
  WDialogGetReal(1021, f);
  EXPECT_FLOAT_EQ(f, 1.5406f);

  WDialogPutInteger(1011, 42);
  int n = 0;
  WDialogGetInteger(1011, n);
  EXPECT_EQ(n, 42);

  int box = -1;
  WDialogGetCheckBox(1006, box);
  EXPECT_EQ(box, 1);
  WDialogPutCheckBox(1006, 0);
  WDialogGetCheckBox(1006, box);
  EXPECT_EQ(box, 0);

  int idx = -1;
  WDialogGetRadioButton(1031, idx);
  EXPECT_EQ(idx, 0);   // none chosen in group 1
  WDialogPutRadioButton(1032);
  WDialogGetRadioButton(1029, idx);
  EXPECT_EQ(idx, 3);
  WDialogGetRadioButton(1046, idx);
  EXPECT_EQ(idx, 1);   // group 2 untouched: "All" chosen at load

  int item = 0;
  std::string text;
  WDialogGetMenu(1005, item, text);
  EXPECT_EQ(item, 1);
  EXPECT_EQ(text, "Monoclinic");
  WDialogPutOption(1005, 3);
  WDialogGetMenu(1005, item, text);
  EXPECT_EQ(text, "Cubic");
  WDialogPutOption(1005, 4);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  std::vector<std::string> items = {"a", "b"};
  WDialogPutMenu(1005, items, 2);
  WDialogGetMenu(1005, item, text);
  EXPECT_EQ(text, "b");

  EXPECT_EQ(Field_State(1017), Field_Read_Only);
  WDialogFieldState(1017, Field_Disabled);
  EXPECT_EQ(Field_State(1017), Field_Disabled);
  EXPECT_EQ(Kit_Error(), Err_None);

  WDialogGetCheckBox(1008, box);   // an edit is not a check box
  EXPECT_EQ(Kit_Error(), Err_Field_Kind);
  WDialogGetString(9999, s);
  EXPECT_EQ(Kit_Error(), Err_No_Field);
}

TEST_F(Kit, BadNumbersSetTheErrorAndLeaveTheValue) {
  using namespace kit;
  WDialogLoad(102);
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1.5", true, 1.5},     {" -2.25 ", true, -2.25}, {"1.0d-3", true, 1e-3},
      {".5", true, 0.5},      {"+3", true, 3},          {"", false, 0},
      {"   ", false, 0},      {"1.2.3", false, 0},      {"abc", false, 0},
      {"1.5 x", false, 0},    {"nan", false, 0},        {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    WDialogPutString(1021, c.text);
    double v = 77;
    Kit_Clear_Error();
    WDialogGetReal(1021, v);
    int err = Kit_Error();
    EXPECT_EQ(err == Err_None, c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 77) << c.text;
  }
  WDialogPutString(1011, "12.5");
  int n = 5;
  WDialogGetInteger(1011, n);
  EXPECT_EQ(Kit_Error(), Err_Bad_Integer);
  EXPECT_EQ(n, 5);
  WDialogPutString(1011, "99999999999");
  WDialogGetInteger(1011, n);
  EXPECT_EQ(Kit_Error(), Err_Bad_Integer);
  // a value outside the field's range
  WDialogPutString(1012, "-1");
  double t = 3;
  WDialogGetReal(1012, t);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  EXPECT_DOUBLE_EQ(t, 3);
}

TEST_F(Kit, GridsAndTabPages) {
  using namespace kit;
  WDialogLoad(102);
  EXPECT_EQ(Grid_Rows(1259), 2);
  WGridRows(1259, 3);
  WGridPutCellReal(1259, 1, 3, 0.25);
  WGridPutCellCheckBox(1259, 2, 3, 1);
  double v = 0;
  WGridGetCellReal(1259, 1, 3, v);
  EXPECT_DOUBLE_EQ(v, 0.25);
  std::vector<int> ticks;
  WGridGetCheckBox(1259, 2, ticks);
  EXPECT_EQ(ticks, (std::vector<int>{0, 0, 1}));
  Kit_Clear_Error();
  WGridGetCellReal(1259, 1, 1, v);   // an empty cell is undefined
  EXPECT_EQ(Kit_Error(), Err_Bad_Real);
  WGridPutCellString(1259, 1, 4, "x");   // beyond the last row
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  WGridDeleteRows(1259, 1, 2);
  EXPECT_EQ(Grid_Rows(1259), 1);
  WGridGetCellReal(1259, 1, 1, v);
  EXPECT_DOUBLE_EQ(v, 0.25);

  // the pages of a tab control are loaded with their dialog
  EXPECT_TRUE(Dialog_Loaded(124));
  EXPECT_TRUE(Dialog_Loaded(125));
  EXPECT_EQ(Dialog_Current_Tab(1300), 124);
  WDialogSelect(125);
  double w = 0;
  WDialogGetReal(1400, w);
  EXPECT_DOUBLE_EQ(w, 0.7093);
  WDialogUnload(102);
  EXPECT_FALSE(Dialog_Loaded(125));
  EXPECT_EQ(Current_Dialog(), 0);
  WDialogGetReal(1400, w);
  EXPECT_EQ(Kit_Error(), Err_No_Dialog);
}

// A page the program disables cannot be turned to, by a click on its tab or by a script's
// "tab" line, which says why; its fields take no input, keep their values and are read by
// the program as before. The transcript records each change of a page's state.
// A script types into a grid cell only where a user could: not into a read-only or greyed
// cell, nor into a cell of a greyed grid (the grid's values stay as the program put them).
TEST_F(Kit, AScriptTypesIntoNoReadOnlyOrGreyedCell) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  WDialogLoad(102);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  WGridPutCellReal(1259, 1, 1, 0.5);
  WGridStateCell(1259, 1, 1, Field_Read_Only);
  WGridStateCell(1259, 2, 2, Field_Disabled);
  Message_Enable(Msg_Field_Changed, true);
  int kind = 0;
  Win_Message m;
  std::string reason;
  headless::Set_Starved_Hook([&](const std::string& r, const std::string&) {
    reason = r;
    throw Blocked(r);
  });
  const struct {
    const char* line;
    const char* why;
  } refused[] = {{"cell 102 1259 1 1 20", "is read-only"}, {"cell 102 1259 2 2 1", "is not enabled"}};
  for (const auto& c : refused) {
    headless::Set_Script(c.line);
    EXPECT_THROW(WMessage(kind, m), Blocked) << c.line;
    EXPECT_NE(reason.find(c.why), std::string::npos) << c.line << ": " << reason;
  }
  headless::Set_Script("cell 102 1259 1 2 0.25");
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Field_Changed);
  WDialogFieldState(1259, Field_Disabled);
  headless::Set_Script("cell 102 1259 1 2 0.75");
  EXPECT_THROW(WMessage(kind, m), Blocked);
  EXPECT_NE(reason.find("in a grid that is not enabled"), std::string::npos) << reason;
  double v = 0;
  WGridGetCellReal(1259, 1, 1, v);
  EXPECT_DOUBLE_EQ(v, 0.5);
  WGridGetCellReal(1259, 1, 2, v);
  EXPECT_DOUBLE_EQ(v, 0.25);
  Message_Enable(Msg_Field_Changed, false);
}

TEST_F(Kit, ADisabledTabPageCannotBeTurnedTo) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  WDialogLoad(102);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  EXPECT_EQ(Tab_Page_State(102, 1300, 125), 1);
  WDialogTabState(1300, 125, 0);
  EXPECT_EQ(Tab_Page_State(102, 1300, 125), 0);
  EXPECT_TRUE(headless::Transcript_Contains("tab 102 1300 page 125 disabled"));
  WDialogTabState(1300, 125, 0);   // no change, nothing more to record
  WDialogTabState(1300, 999, 0);   // a page the tab does not have
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  WDialogTabState(1300, 124, 2);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  EXPECT_EQ(Tab_Page_State(102, 1300, 999), -1);
  EXPECT_FALSE(Page_Reachable(125));
  EXPECT_TRUE(Page_Reachable(124));
  EXPECT_TRUE(Page_Reachable(102));

  EXPECT_FALSE(User_Choose(102, 1300, 125));
  EXPECT_FALSE(User_Choose(102, 1300, 777));   // not a page of the tab either
  EXPECT_EQ(Dialog_Current_Tab(1300), 124);
  int kind = 0;
  Win_Message m;
  std::string reason;
  headless::Set_Starved_Hook([&](const std::string& r, const std::string&) {
    reason = r;
    throw Blocked(r);
  });
  for (const char* line : {"tab 102 1300 125", "tab \"Selection Program\" 1300 \"Pattern 2\"", "field 125 1400 2.5"}) {
    headless::Set_Script(line);
    EXPECT_THROW(WMessage(kind, m), Blocked) << line;
    EXPECT_NE(reason.find("disabled"), std::string::npos) << line << ": " << reason;
  }
  // the program still reads and writes the page's fields
  WDialogSelect(125);
  double v = 0;
  WDialogGetReal(1400, v);
  EXPECT_DOUBLE_EQ(v, 0.7093);

  WDialogSelect(102);
  WDialogTabState(1300, 125, 1);
  EXPECT_TRUE(headless::Transcript_Contains("tab 102 1300 page 125 enabled"));
  Message_Enable(Msg_Field_Changed, true);
  headless::Set_Script("tab 102 1300 \"Pattern 2\"\nfield 125 1400 2.5\n");
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Tab_Changed);
  EXPECT_EQ(m.value1, 124);
  EXPECT_EQ(m.value2, 125);
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Field_Changed);
  EXPECT_EQ(m.win, 125);
}

// A dialog shown at a place the program gives stands there, kept on the screen; the
// transcript says where.
// Every window stands whole within the screen's free area, frame included: one asked for
// larger than the free area less the frame is made that large, one placed partly off it is
// moved back onto it; without a size a window takes three quarters of the screen, and on a
// small screen what the free area holds up to 1024 x 768. The transcript shows the size given.
TEST_F(Kit, WindowsOpenWholeWithinTheFreeAreaOfTheScreen) {
  using namespace kit;
  struct Case {
    int screen_w, screen_h;
    Screen_Rect free;     // width 0: the whole screen
    Window_Spec window;
    int x, y, width, height;
  };
  const Case cases[] = {
      // the frame (8, 32, 8, 8) of the headless screen is kept room for
      {800, 600, {}, {.title = "Kaleo Program", .width = 1000, .height = 750}, 0, 0, 784, 560},
      {800, 600, {}, {.title = "Symmetry Calculator", .x = 20, .y = 125}, 0, 0, 784, 560},
      {1600, 1000, {}, {.title = "Editor of PCR Files", .x = 200, .y = 125, .width = 1584, .height = 336}, 0, 125, 1584, 336},
      {1600, 1000, {}, {.title = "valorac GUI-Interface", .x = 200, .y = 125, .width = 767, .height = 960}, 200, 0, 767, 960},
      {1600, 1000, {}, {.title = "Rivano Suite ToolBar", .x = 10, .y = 10, .width = 1064, .height = 1}, 10, 10, 1064, 1},
      {1600, 1000, {}, {.title = "far", .x = 5000, .y = 4000, .width = 400, .height = 300}, 1184, 660, 400, 300},
      {1920, 1080, {}, {.title = "Grafel"}, 232, 115, 1440, 810},
      {1280, 800, {}, {.title = "Lumeno Ver-2.0"}, 120, 0, 1024, 760},
      // a panel at the top of the screen: nothing stands over it
      {1600, 1000, {0, 40, 1600, 960}, {.title = "Rivano Suite ToolBar", .x = 10, .y = 0, .width = 1064, .height = 1}, 10, 40, 1064, 1},
      {1600, 1000, {0, 40, 1600, 960}, {.title = "tall", .width = 600, .height = 2000}, 492, 40, 600, 920},
  };
  for (const Case& c : cases) {
    Set_Screen_Size(c.screen_w, c.screen_h);
    if (c.free.width > 0) Set_Screen_Free_Area(c.free);
    headless::Clear_Transcript();
    WindowOpen(c.window);
    const Window_Info i = Window_Query(0);
    EXPECT_EQ(i.x, c.x) << c.window.title << " on " << c.screen_w << "x" << c.screen_h;
    EXPECT_EQ(i.y, c.y) << c.window.title;
    EXPECT_EQ(i.width, c.width) << c.window.title;
    EXPECT_EQ(i.height, c.height) << c.window.title;
    EXPECT_TRUE(headless::Transcript_Contains("window 0 open \"" + c.window.title + "\" " + std::to_string(c.width) +
                                              "x" + std::to_string(c.height)))
        << headless::Transcript();
    WindowClose();
  }
  // child windows too, at the kit's place or the program's
  Set_Screen_Size(800, 600);
  WindowOpen({.title = "Selvane"});
  int info = -1, big = -1;
  WindowOpenChild(info, {.title = "Info Window", .height = 300});
  WindowOpenChild(big, {.title = "Rivano listing", .x = 700, .y = 500, .width = 900, .height = 700});
  EXPECT_EQ(Window_Query(info).x, 40);
  EXPECT_EQ(Window_Query(info).width, 400);
  EXPECT_EQ(Window_Query(big).x, 0);
  EXPECT_EQ(Window_Query(big).y, 0);
  EXPECT_EQ(Window_Query(big).width, 784);
  EXPECT_EQ(Window_Query(big).height, 560);
  WindowClose();
  // a free area smaller than a frame still gives a window of one pixel
  int x = 5, y = 5, w = 100, h = 100;
  Keep_Within({0, 0, 10, 10}, Default_Window_Frame, x, y, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  Set_Screen_Size(1920, 1080);
}

// The headless screen's size for a scripted program comes from RVS_KIT_SCREEN; one that is no
// size stops the start with the reason.
TEST_F(Kit, AScriptedProgramTakesTheScreenSizeItIsGiven) {
  using namespace kit;
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("kit_screen_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "events.txt") << "close 0\n";
  char name[] = "kit_test";
  char* argv[] = {name, nullptr};
  osys::Set_Env("RVS_KIT_SCRIPT", (dir / "events.txt").string());
  osys::Set_Env("RVS_KIT_SCREEN", "800x600");
  EXPECT_EQ(Start_Windowed_Program(1, argv, "kit_test", nullptr), 0);
  EXPECT_EQ(Screen_Width(), 800);
  EXPECT_EQ(Screen_Height(), 600);
  EXPECT_EQ(Screen_Free_Area().width, 800);
  for (const char* bad : {"800", "800x", "x600", "0x600", "800x600x", "800x-1", "99999999999x600", "800 x 600"}) {
    osys::Set_Env("RVS_KIT_SCRIPT", (dir / "events.txt").string());
    osys::Set_Env("RVS_KIT_SCREEN", bad);
    EXPECT_EQ(Start_Windowed_Program(1, argv, "kit_test", nullptr), 2) << bad;
  }
  osys::Set_Env("RVS_KIT_SCREEN", "");
  osys::Set_Env("RVS_KIT_SCRIPT", "");
  Set_Screen_Size(1920, 1080);
  std::filesystem::remove_all(dir);
}

TEST_F(Kit, ADialogShownAtAPlaceKeepsItOnTheScreen) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  WDialogLoad(102);
  WDialogShow(200, 100, 0, Dlg_Modeless);
  int x = -1, y = -1;
  EXPECT_TRUE(Dialog_Placed(102, x, y));
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);
  EXPECT_TRUE(headless::Transcript_Contains("dialog 102 show modeless at 200,100"));
  WDialogShow(5000, 4000, 0, Dlg_Modeless);
  EXPECT_TRUE(Dialog_Placed(102, x, y));
  EXPECT_LT(x, Screen_Width());
  EXPECT_LT(y, Screen_Height());
  WDialogShow(-1, -1, 0, Dlg_Modeless);   // the kit's own place again
  EXPECT_FALSE(Dialog_Placed(102, x, y));
}

TEST_F(Kit, ScriptedEventsAndSwitchedKinds) {
  using namespace kit;
  WindowOpen({.title = "Main", .width = 1200, .height = 800});
  WDialogLoad(102);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  headless::Set_Script(
      "# comments and blank lines are skipped\n\n"
      "mouse move 0 10 20\n"      // dropped: moves are off
      "field 102 1008 Fe2 O3\n"   // value set, message dropped: field changes are off
      "mouse down 0 100 799 3\n"
      "push 102 1028\n"
      "close 0\n");
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Mouse_Down);
  EXPECT_EQ(m.value1, 3);
  EXPECT_EQ(m.x, 100);
  EXPECT_DOUBLE_EQ(m.gy, 0.0);   // the bottom row of an 800-pixel window
  std::string s;
  WDialogGetString(1008, s);
  EXPECT_EQ(s, "Fe2 O3");
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Push_Button);
  EXPECT_EQ(m.win, 102);
  EXPECT_EQ(m.value1, 1028);
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Close_Request);
  EXPECT_FALSE(WMessagePeek(kind, m));

  Message_Enable(Msg_Field_Changed, true);
  Message_Enable(Msg_Mouse_Move, true);
  headless::Set_Script("field 102 1006 0\nmouse move 0 5 5\nfield 102 1005 2\n");
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Field_Changed);
  EXPECT_EQ(m.value1, 1006);
  int box = 1;
  WDialogGetCheckBox(1006, box);
  EXPECT_EQ(box, 0);
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Mouse_Move);
  WMessage(kind, m);
  int item = 0;
  WDialogGetMenu(1005, item);
  EXPECT_EQ(item, 2);

  // script faults fail the wait: a disabled button, a field of no loaded dialog
  for (const char* bad : {"push 102 2029", "field 555 1 x", "push 102", "warp 1 2", "close 5"}) {
    headless::Set_Script(bad);
    EXPECT_THROW(WMessage(kind, m), Blocked) << bad;
  }
}

// A script names menu items, dialogs, fields, list items and tab pages by the texts the
// user reads, as well as by their ids; a name that fits nothing, or several things, fails.
TEST_F(Kit, ScriptNamesControlsByTheirCaptions) {
  using namespace kit;
  static const std::vector<Menu_Resource> menus = {
      {.id = 30002,
       .rows = {{.kind = Item_Popup, .caption = "&File"},
                {.level = 1, .id = 40011, .caption = "&Open...\tCtrl+O"},
                {.level = 1, .id = 40012, .caption = "Save &As"},
                {.kind = Item_Popup, .caption = "&Model"},
                {.level = 1, .id = 40021, .caption = "Open"},
                {.level = 1, .kind = Item_Popup, .caption = "Cell"},
                {.level = 2, .id = 40022, .caption = "Reduce"}}}};
  static const std::vector<Toolbar_Resource> bars = {{.id = 31002, .buttons = {{.id = 40031, .tip = "Draw pattern"}}}};
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = 140,
       .caption = "Pattern settings",
       .rows = {{.id = 1501, .kind = Ctl_Label, .caption = "Title:"},
                {.id = 1502, .kind = Ctl_Edit},
                {.id = 1503, .kind = Ctl_Label, .caption = "Wavelength (A)"},
                {.id = 1504, .kind = Ctl_Real_Edit, .caption = "1.5406"},
                {.id = 1505, .kind = Ctl_Check_Box, .caption = "&Friedel law"},
                {.id = 1506, .kind = Ctl_Label, .caption = "Radiation"},
                {.id = 1507, .kind = Ctl_Menu, .items = {"X-rays", "Neutrons"}, .value = 1},
                {.id = 1508, .kind = Ctl_Push_Button, .caption = "&Calculate"},
                {.id = 1509, .kind = Ctl_Push_Button, .caption = "Close"},
                {.id = 1510, .kind = Ctl_Push_Button, .caption = "Close"},
                {.id = 1511, .kind = Ctl_Tab, .pages = {141, 142}}}},
      {.id = 141, .caption = "Pattern 1", .rows = {{.id = 1600, .kind = Ctl_Real_Edit}}},
      {.id = 142, .caption = "Pattern 2", .rows = {{.id = 1600, .kind = Ctl_Real_Edit}}},
  };
  Register_Menus(menus);
  Register_Toolbars(bars);
  Register_Dialogs(dialogs);
  WindowOpen({.title = "Main", .width = 800, .height = 600, .menu = 30002});
  WMenuToolbar(31002);
  WDialogLoad(140);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  headless::Set_Script(
      "menu \"Open...\"\n"            // ambiguous alone: File > Open and Model > Open
      "menu \"File > Open\"\n"
      "menu \"model>cell>reduce\"\n"
      "menu \"Draw pattern\"\n"
      "field \"Pattern settings\" \"Title\" Fe2 O3\n"
      "field \"Pattern settings\" \"wavelength (a)\" 0.7093\n"
      "field \"Pattern settings\" \"Friedel law\" 1\n"
      "field \"Pattern settings\" \"Radiation\" \"Neutrons\"\n"
      "tab 140 1511 \"Pattern 2\"\n"
      "push \"Pattern settings\" \"Calculate\"\n"
      "close dialog \"Pattern settings\"\n");
  int kind = 0;
  Win_Message m;
  EXPECT_THROW(WMessage(kind, m), Blocked);
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) {
    WMessage(kind, m);
    got.push_back(kind == Msg_Menu_Select || kind == Msg_Push_Button ? m.value1 : kind == Msg_Tab_Changed ? m.value2 : -kind);
  }
  EXPECT_EQ(got, (std::vector<int>{40011, 40022, 40031, 142, 1508}));
  WDialogSelect(140);
  std::string title;
  WDialogGetString(1502, title);
  EXPECT_EQ(title, "Fe2 O3");
  double lambda = 0;
  WDialogGetReal(1504, lambda);
  EXPECT_DOUBLE_EQ(lambda, 0.7093);
  int friedel = 0, radiation = 0;
  WDialogGetCheckBox(1505, friedel);
  WDialogGetMenu(1507, radiation);
  EXPECT_EQ(friedel, 1);
  EXPECT_EQ(radiation, 2);
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Close_Request);
  EXPECT_EQ(m.win, 140);

  for (const char* bad : {"menu \"Print\"", "push \"Pattern settings\" \"Close\"", "push \"Settings\" \"Calculate\"",
                          "field 140 \"Radiation\" \"Electrons\"", "tab 140 1511 \"Pattern 3\""}) {
    headless::Set_Script(bad);
    EXPECT_THROW(WMessage(kind, m), Blocked) << bad;
  }
}

// The script belongs to the program that starts with it: once read, a program it starts
// (the refinement run from the tool bar, the plotting program after a calculation) does not
// inherit it, nor the transcript's name; the rest of the environment it inherits.
TEST_F(Kit, AScriptedProgramKeepsItsScriptToItself) {
  using namespace kit;
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("kit_start_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "events.txt") << "menu 40001\nclose 0\n";
  osys::Set_Env("RVS_KIT_SCRIPT", (dir / "events.txt").string());
  osys::Set_Env("RVS_KIT_SCRIPTED_TOO", "kept");
  // the off-screen platform and checks of a scripted run are the script's too: a windowed
  // program started from it must not wait for ever on a screen nobody sees
  osys::Set_Env("QT_QPA_PLATFORM", "offscreen:configfile=screen.json");
  osys::Set_Env("RVS_KIT_CHECK", (dir / "check.txt").string());
  char name[] = "kit_test";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(Start_Windowed_Program(1, argv, "kit_test", nullptr), 0);
  EXPECT_EQ(headless::Remaining_Lines(), 2u);
  EXPECT_EQ(std::getenv("RVS_KIT_SCRIPT"), nullptr);
  EXPECT_EQ(IOsCommand({"/bin/sh", "-c",
                        "test -z \"$RVS_KIT_SCRIPT\" && test -z \"$QT_QPA_PLATFORM\" && test -z \"$RVS_KIT_CHECK\" && "
                        "test \"$RVS_KIT_SCRIPTED_TOO\" = kept"},
                       Os_Wait),
            0);
  osys::Set_Env("RVS_KIT_SCRIPTED_TOO", "");
  std::filesystem::remove_all(dir);
}

TEST_F(Kit, ModalDialogReturnsOnAPushButtonAndHoldsOtherWindows) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  WDialogLoad(102);
  headless::Set_Script("menu 40001\nexpose 0\nfield 102 1021 2.5\npush 102 1\nmenu 40002\n");
  WDialogShow(-1, -1, 0, Dlg_Modal);
  EXPECT_EQ(Exit_Button(), 1);
  EXPECT_FALSE(Dialog_Shown(102));
  EXPECT_TRUE(Dialog_Loaded(102));
  double v = 0;
  WDialogGetReal(1021, v);
  EXPECT_DOUBLE_EQ(v, 2.5);
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);   // the repaint request waited; the menu command could not be given
  EXPECT_EQ(kind, Msg_Expose);
  EXPECT_TRUE(headless::Transcript_Contains("dropped message 2 of window 0"));
  WMessage(kind, m);
  EXPECT_EQ(m.value1, 40002);

  headless::Set_Script("close dialog 102\n");
  WDialogShow(-1, -1, 0, Dlg_Modal);
  EXPECT_EQ(Exit_Button(), 2);   // closing counts as Cancel
}

// Escape: a modal dialog ends as with Cancel, a dialog standing as a window of its own is
// asked to close, but a window's content and the dialog of a hidden main window stay, so
// that Escape never ends a program.
TEST_F(Kit, EscapeClosesDialogsButNeverTheProgramsWindow) {
  using namespace kit;
  static const Dialog_Resource content[] = {
      {.id = 130, .caption = "Content", .rows = {{.id = 1001, .kind = Ctl_Edit}}}};
  Register_Dialogs(content);
  WindowOpen({.title = "Main", .dialog = 130});
  WDialogLoad(102);
  headless::Set_Script("escape 102\n");
  WDialogShow(-1, -1, 0, Dlg_Modal);
  EXPECT_EQ(Exit_Button(), 2);
  // a modeless dialog, then the window's content, then the same dialog standing for a
  // hidden main window
  WDialogSelect(102);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  headless::Set_Script("escape 102\nescape \"Content\"\nmenu 40001\n");
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Close_Request);
  EXPECT_EQ(m.win, 102);
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Menu_Select);   // the content's Escape queued nothing
  EXPECT_TRUE(headless::Transcript_Contains("dialog 130 escape: stays"));
  WindowOpen({.title = "Hidden", .flags = Win_Hidden});
  WDialogSelect(102);
  WDialogShow(-1, -1, 0, Dlg_Modeless);
  EXPECT_FALSE(Escape_Pressed(102));
  EXPECT_EQ(Queue_Length(), 0u);
  // a dialog that is not on the screen cannot be given the key
  WDialogHide();
  headless::Set_Script("escape 102\n");
  EXPECT_THROW(WMessage(kind, m), Blocked);
}

// Enter in a field of a tab page presses the default button of the dialog that holds the
// page (none: nothing); a spin box takes no number beyond the range given it at run time; a
// "meanwhile" action is taken at the program's next look at its messages.
TEST_F(Kit, EnterSpinBoxRangesAndActionsMeanwhile) {
  using namespace kit;
  static const Dialog_Resource d[] = {
      {.id = 140, .caption = "Outer", .rows = {{.id = 1170, .kind = Ctl_Tab, .pages = {141}},
                                              {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default}}},
      {.id = 141, .caption = "Page", .rows = {{.id = 1013, .kind = Ctl_Label, .caption = "Value:"}, {.id = 1309, .kind = Ctl_Real_Edit}}},
      {.id = 142, .caption = "Plain", .rows = {{.id = 1013, .kind = Ctl_Label, .caption = "Count:"},
                                              {.id = 1022, .kind = Ctl_Integer_Spinner, .lo = 1, .hi = 999},
                                              {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}};
  Register_Dialogs(d);
  WindowOpen({.title = "Main"});
  WDialogLoad(140);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  headless::Set_Script("field 141 1309 0.9\nreturn 141 1309\n");
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Push_Button);
  EXPECT_EQ(m.win, 140);
  EXPECT_EQ(m.value1, 1);
  WDialogLoad(142);
  WDialogRangeInteger(1022, 1, 2);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
  headless::Set_Script("return 142 1022\nfield 142 1022 2\nfield 142 1022 5\n");
  EXPECT_THROW(WMessage(kind, m), Blocked);   // Enter queued nothing; 2 is taken, 5 is not
  EXPECT_TRUE(headless::Transcript_Contains("the value does not fit the field"));
  headless::Set_Script("meanwhile menu 40001\n");
  EXPECT_TRUE(WMessagePeek(kind, m));
  EXPECT_EQ(kind, Msg_Menu_Select);
  EXPECT_EQ(m.value1, 40001);
}

// The values of a form, its tab pages with it, tell a change a user made.
TEST_F(Kit, DialogValuesFollowEveryField) {
  using namespace kit;
  WDialogLoad(102);
  const std::string at_load = Dialog_Values(102);
  EXPECT_FALSE(at_load.empty());
  EXPECT_TRUE(Dialog_Values(999).empty());
  WDialogPutString(1008, "typed");
  const std::string typed = Dialog_Values(102);
  EXPECT_NE(typed, at_load);
  WDialogPutString(1008, "");
  EXPECT_EQ(Dialog_Values(102), at_load);
  WGridPutCellReal(1259, 1, 2, 0.5);
  EXPECT_NE(Dialog_Values(102), at_load);
  WDialogLoad(102);
  WDialogSelect(125);
  WDialogPutReal(1400, 1.0);
  EXPECT_NE(Dialog_Values(102), at_load);   // a page of its tab control
}

// A program's standard error comes back for the window to show, and still reaches ours.
TEST_F(Kit, TheErrorsOfACommandComeBack) {
  std::string errors = "old";
  EXPECT_EQ(kit::IOsCommand({"/bin/sh", "-c", "echo out; echo 'Unknown command name: garb' >&2; exit 3"},
                            kit::Os_Wait, errors),
            3);
  EXPECT_EQ(errors, "Unknown command name: garb\n");
  EXPECT_EQ(kit::IOsCommand({"/bin/sh", "-c", "exit 0"}, kit::Os_Wait, errors), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(kit::IOsCommand({"/no/such/program"}, kit::Os_Wait, errors), -1);
}

TEST_F(Kit, ABlockingCallWithoutAnAnswerFailsWithTheTranscript) {
  using namespace kit;
  std::string got_reason, got_transcript;
  headless::Set_Starved_Hook([&](const std::string& r, const std::string& t) {
    got_reason = r;
    got_transcript = t;
    throw Blocked(r);
  });
  WindowOpen({.title = "Main"});
  WMessageBox(Box_Ok, Icon_Information, 1, "Done", "Information Message");   // OK by itself
  EXPECT_EQ(Exit_Button(), Exit_Ok);
  int kind = 0;
  Win_Message m;
  EXPECT_THROW(WMessage(kind, m), Blocked);
  EXPECT_NE(got_reason.find("no scripted message"), std::string::npos);
  EXPECT_NE(got_transcript.find("\"Information Message\" \"Done\""), std::string::npos);

  EXPECT_THROW(WMessageBox(Box_Yes_No, Icon_Question, 1, "Re-load?", "Question"), Blocked);
  headless::Set_Script("box ok\n");   // not a button of a yes/no box
  EXPECT_THROW(WMessageBox(Box_Yes_No, Icon_Question, 1, "Re-load?", "Question"), Blocked);
  headless::Set_Script("menu 1\n");   // the script has an event where an answer is due
  EXPECT_THROW(WMessageBox(Box_Yes_No, Icon_Question, 1, "Re-load?", "Question"), Blocked);
  headless::Set_Script("box yes\n");   // and an answer where a message is due
  EXPECT_THROW(WMessage(kind, m), Blocked);
  std::string name;
  headless::Set_Script("");
  EXPECT_THROW(WSelectFile("PCR files|*.pcr|", 0, name, "Select"), Blocked);
  WDialogLoad(102);
  EXPECT_THROW(WDialogShow(-1, -1, 0, Dlg_Modal), Blocked);
}

TEST_F(Kit, MessageBoxAnswersByButtonType) {
  using namespace kit;
  struct Case {
    int buttons;
    const char* answer;
    int code;
  };
  const Case cases[] = {
      {Box_Yes_No, "yes", Exit_Ok},          {Box_Yes_No, "no", Exit_No},
      {Box_Ok_Cancel, "ok", Exit_Ok},        {Box_Ok_Cancel, "cancel", Exit_Cancel},
      {Box_Yes_No_Cancel, "cancel", Exit_Cancel}, {Box_Retry_Cancel, "retry", Exit_Ok},
      {Box_Abort_Retry_Ignore, "ignore", Exit_No}, {Box_Abort_Retry_Ignore, "abort", Exit_Cancel},
      {Box_Ok, "ok", Exit_Ok},
  };
  for (const auto& c : cases) {
    headless::Set_Script(std::string("box ") + c.answer);
    WMessageBox(c.buttons, Icon_Question, 1, "text", "title");
    EXPECT_EQ(Exit_Button(), c.code) << c.buttons << " " << c.answer;
    EXPECT_EQ(headless::Remaining_Lines(), 0u);
  }
}

TEST_F(Kit, FileSelectionAnswersAndChecks) {
  using namespace kit;
  std::string dir = ::testing::TempDir() + "kit_select";
  osys::Make_Directory(dir);
  std::string file = dir + "/ab.pcr";
  { std::ofstream(file) << "x\n"; }
  std::string here = osys::Current_Directory();

  std::string name = "old";
  headless::Set_Script("file " + file + "\n");
  WSelectFile("PCR files|*.pcr;*.new|", Sel_Must_Exist | Sel_Change_Dir, name, "Select input PCR file");
  EXPECT_EQ(Exit_Button(), Exit_Ok);
  EXPECT_EQ(name, file);
  EXPECT_EQ(std::filesystem::path(osys::Current_Directory()), std::filesystem::path(dir));
  osys::Change_Directory(here);

  headless::Set_Script("file cancel\n");
  WSelectFile("PCR files|*.pcr|", 0, name, "t");
  EXPECT_EQ(Exit_Button(), Exit_Cancel);
  EXPECT_EQ(name, file);   // unchanged

  headless::Set_Script("file " + dir + "/missing.pcr\n");
  WSelectFile("PCR files|*.pcr|", Sel_Must_Exist, name, "t");
  EXPECT_EQ(Exit_Button(), Exit_Cancel);

  std::string folder;
  headless::Set_Script("dir " + dir + "\n");
  WSelectDir(0, folder, "Select Directory to Search");
  EXPECT_EQ(folder, dir);

  // A relative answer in a sub-folder, or a relative folder, where the selection goes to it:
  // the name stays the one of the script's folder.
  osys::Change_Directory(::testing::TempDir());
  const std::string top = osys::Current_Directory();
  headless::Set_Script("file kit_select/ab.pcr\n");
  WSelectFile("PCR files|*.pcr|", Sel_Must_Exist | Sel_Change_Dir, name, "Select input PCR file");
  EXPECT_EQ(Exit_Button(), Exit_Ok);
  EXPECT_EQ(std::filesystem::path(name), std::filesystem::path(top) / "kit_select/ab.pcr");
  EXPECT_TRUE(osys::File_Exists(name));
  osys::Change_Directory(top);
  headless::Set_Script("dir kit_select\n");
  WSelectDir(Sel_Change_Dir, folder, "Select Directory to Search");
  EXPECT_EQ(std::filesystem::path(folder), std::filesystem::path(top) / "kit_select");
  EXPECT_TRUE(osys::Directory_Exists(folder));
  osys::Change_Directory(here);

  EXPECT_EQ(Filter_Patterns("Data files|*.dat; *.xys|All|*.*|"),
            (std::vector<std::string>{"*.dat", "*.xys", "*.*"}));
}

TEST_F(Kit, EditorBufferInsertsAtPositions) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  int h = 0;
  WindowOpenChild(h, {.title = "Text"});
  WEditFile("", Edit_Modeless);
  EXPECT_EQ(Editor_Length(), 0);
  WEditPutTextPart("line 1\r\n", Editor_Length() + 1);
  WEditPutTextPart("line 2\r\n", Editor_Length() + 1);
  WEditPutTextPart(">", 1);
  WEditPutTextPart("!", 1000);   // outside the text: appended
  EXPECT_EQ(Editor_Text(h), ">line 1\r\nline 2\r\n!");
  EXPECT_EQ(Editor_Length(), 18);
  WindowSelect(0);
  EXPECT_EQ(Editor_Length(), 0);   // the root window has no editor
  WEditPutTextPart("x", 1);
  EXPECT_EQ(Kit_Error(), Err_No_Window);

  // a modal editor on a file returns when the script closes it
  std::string path = ::testing::TempDir() + "kit_edit.txt";
  { std::ofstream(path) << "abc\n"; }
  WindowSelect(h);
  headless::Set_Script("edit close\n");
  WEditFile(path, 0);
  EXPECT_EQ(Editor_Text(h), "abc\n");
  EXPECT_THROW(WEditFile(path, 0), Blocked);
}

TEST_F(Kit, ARootWindowCanStayOnTop) {
  using namespace kit;
  WindowOpen({.title = "bar", .x = 10, .y = 10, .width = 1064, .height = 1, .flags = Win_On_Top});
  EXPECT_EQ(Window_Query(0).flags & Win_On_Top, Win_On_Top);
  EXPECT_EQ(Window_Query(0).height, 1);
  EXPECT_TRUE(headless::Transcript_Contains("window 0 open \"bar\" 1064x1 on top"));
  WindowOpen({.title = "plain"});
  EXPECT_EQ(Window_Query(0).flags & Win_On_Top, 0);
  WindowClose();
}

TEST_F(Kit, CommandsRunFromArgumentVectors) {
  using namespace kit;
  std::vector<std::string> seen;
  bool waited = false;
  std::string input;
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options& o) {
    seen = argv;
    waited = o.wait;
    input = o.stdin_file;
    osys::Run_Result r;
    r.started = argv[0] != "nowhere";
    r.exit_status = 3;
    r.message = r.started ? "" : "not found";
    return r;
  });
  // a file name with blanks and shell characters stays one argument
  EXPECT_EQ(IOsCommand({"cardel", "my run; rm -rf x.pcr"}, Os_Wait), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"cardel", "my run; rm -rf x.pcr"}));
  EXPECT_TRUE(waited);
  EXPECT_TRUE(input.empty());
  EXPECT_EQ(IOsCommand({"cardel", "a.pcr"}), 0);
  EXPECT_FALSE(waited);
  // a waited console program given no input
  EXPECT_EQ(IOsCommand({"rivanoc", "a", "a", "lprompt"}, Os_Wait | Os_No_Input), 3);
  EXPECT_TRUE(waited);
  EXPECT_EQ(input, "/dev/null");
  EXPECT_EQ(IOsCommand({"nowhere"}, Os_Wait), -1);
  EXPECT_EQ(Kit_Error(), Err_Command);
  EXPECT_EQ(IOsCommand({}, 0), -1);
  osys::Set_Run_Hook(nullptr);
  EXPECT_TRUE(headless::Transcript_Contains("command \"cardel\" \"my run; rm -rf x.pcr\" -> 3"));

  EXPECT_EQ(Command_Words("xterm -geometry 140 -e \"my prog\" x"),
            (std::vector<std::string>{"xterm", "-geometry", "140", "-e", "my prog", "x"}));
  EXPECT_EQ(Command_Words("  "), (std::vector<std::string>{}));
  EXPECT_EQ(Command_Words("a \"\" b"), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(Kit, ControlUsesAreCheckedAgainstTheResources) {
  using namespace kit;
  const Control_Use uses[] = {
      {102, 1008, Ctl_Edit}, {102, 1021, Ctl_Real_Edit}, {102, 1006, Ctl_Edit},
      {102, 4242, Ctl_Push_Button}, {999, 1, Ctl_Push_Button}, {125, 1400, Ctl_Real_Edit},
  };
  EXPECT_EQ(Check_Control_Uses(uses),
            (std::vector<std::string>{"dialog 102: control 1006 is of another kind",
                                      "dialog 102: no control 4242", "no dialog 999"}));
}

TEST_F(Kit, ScriptsFromFilesAndTimerTicks) {
  using namespace kit;
  std::string path = ::testing::TempDir() + "kit_script.txt";
  { std::ofstream(path) << "timer 1\ntimer 2\nkey 0 65\n"; }
  ASSERT_TRUE(headless::Load_Script(path));
  EXPECT_FALSE(headless::Load_Script(path + ".missing"));
  EXPECT_EQ(headless::Remaining_Lines(), 3u);
  WindowOpen({.title = "Main"});
  Timer_Start(2, 30);
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);   // timer 1 is not running: its tick never arrives
  EXPECT_EQ(kind, Msg_Timer);
  EXPECT_EQ(m.value1, 2);
  Timer_Stop(2);
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Key_Down);
  EXPECT_EQ(m.value1, 65);
}

TEST_F(Kit, StatusBarTextsAreTrimmed) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  WStatusBarParts(5);
  WStatusBarText(2, " N=     12   ");
  EXPECT_EQ(Status_Bar_Text(0, 2), " N=     12");
  WStatusBarText(0, "x");
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
}

// Parts with widths and styles: the transcript shows them, a part without a width (or -1)
// shares what the others leave, widths adding up to more than the whole are proportions,
// and the plain division makes equal parts again.
TEST_F(Kit, StatusBarPartsWithWidthsAndStyles) {
  using namespace kit;
  WindowOpen({.title = "Main"});
  const int widths[] = {900, 5000, 720, 850, 290, 600, -1};
  const int styles[] = {0, 1, 0, 1, 0, 1, 0};
  WStatusBarParts(7, widths, styles);
  EXPECT_TRUE(headless::Transcript_Contains("status parts 0 7 widths 900 5000 720 850 290 600 -1 styles 0 1 0 1 0 1 0"))
      << headless::Transcript();
  EXPECT_EQ(Status_Bar_Styles(0), (std::vector<int>{0, 1, 0, 1, 0, 1, 0}));
  std::vector<double> f = Status_Bar_Fractions(0);
  ASSERT_EQ(f.size(), 7u);
  EXPECT_DOUBLE_EQ(f[1], 0.5);
  EXPECT_DOUBLE_EQ(f[6], 0.164);   // 10000 less the 8360 given
  WStatusBarText(4, "P n m a");
  EXPECT_EQ(Status_Bar_Text(0, 4), "P n m a");
  // fewer widths and styles than parts: the last two share the rest, plain
  const int two[] = {4500, 1500};
  WStatusBarParts(4, std::span<const int>(two));
  EXPECT_EQ(Status_Bar_Widths(0), (std::vector<int>{4500, 1500, -1, -1}));
  EXPECT_EQ(Status_Bar_Styles(0), (std::vector<int>{0, 0, 0, 0}));
  f = Status_Bar_Fractions(0);
  EXPECT_DOUBLE_EQ(f[2], 0.2);
  EXPECT_DOUBLE_EQ(f[3], 0.2);
  EXPECT_EQ(Status_Bar_Text(0, 4), "");   // a new division starts empty
  const int over[] = {15000, 5000};
  WStatusBarParts(2, std::span<const int>(over));
  f = Status_Bar_Fractions(0);
  EXPECT_DOUBLE_EQ(f[0], 0.75);
  EXPECT_DOUBLE_EQ(f[1], 0.25);
  WStatusBarParts(3);
  f = Status_Bar_Fractions(0);
  for (double x : f) EXPECT_DOUBLE_EQ(x, 1.0 / 3.0);
  EXPECT_EQ(Status_Bar_Widths(0), (std::vector<int>{-1, -1, -1}));
  // no window: an error, nothing divided
  Kit_Init();
  WStatusBarParts(2, std::span<const int>(two));
  EXPECT_EQ(Kit_Error(), Err_No_Window);
}

}  // namespace

namespace {

// Spinner steps: kept per spinner of the current dialog, refused for other fields and for
// steps that are not positive, forgotten by Kit_Init.
TEST_F(Kit, SpinnerStepsBelongToSpinners) {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 777,
       .caption = "Steps",
       .rows = {{.id = 1, .kind = Ctl_Real_Spinner, .caption = "0.5", .lo = 0, .hi = 10},
                {.id = 2, .kind = Ctl_Real_Edit, .caption = "0"}}}};
  Register_Dialogs(d);
  WDialogLoad(777);
  double small = 0, large = 0;
  EXPECT_FALSE(Spinner_Steps(777, 1, small, large));
  WDialogSpinnerStep(1, 0.1, 0.5);
  EXPECT_EQ(Kit_Error(), Err_None);
  ASSERT_TRUE(Spinner_Steps(777, 1, small, large));
  EXPECT_DOUBLE_EQ(small, 0.1);
  EXPECT_DOUBLE_EQ(large, 0.5);
  WDialogSpinnerStep(2, 0.1, 0.5);
  EXPECT_EQ(Kit_Error(), Err_Field_Kind);
  WDialogSpinnerStep(1, 0, 0.5);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  EXPECT_FALSE(Spinner_Steps(777, 2, small, large));
  Kit_Init();
  EXPECT_FALSE(Spinner_Steps(777, 1, small, large));
}

}  // namespace
