// A child window split into a dialog pane and a drawing pane, driven headless.
#include <gtest/gtest.h>

#include "platform/kit/backend.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"

namespace {

void Register() {
  using namespace kit;
  static const std::vector<Dialog_Resource> d = {
      {.id = 501,
       .caption = "Panel",
       .rows = {{.id = 10, .kind = Ctl_Integer_Edit, .caption = "0"},
                {.id = 11, .kind = Ctl_Push_Button, .caption = "Read"}}},
  };
  static const std::vector<Toolbar_Resource> t = {{.id = 601, .buttons = {{.id = 7001, .tip = "Contour"}}}};
  Register_Dialogs(d);
  Register_Toolbars(t);
}

class WindowSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::Kit_Init();
    Register();
    kit::WindowOpen({.title = "main", .width = 800, .height = 600});
    kit::WindowOpenChild(win_, {.title = "Graphics in 2D", .width = 1000, .height = 650});
    kit::WindowSplit(win_, {.style = 1024, .dialog = 501, .width = 300}, {.style = 1056}, panel_, graphics_);
  }
  int win_ = -1, panel_ = -1, graphics_ = -1;
};

TEST_F(WindowSplit, PanesAreWindowsOfTheirOwn) {
  ASSERT_GT(panel_, 0);
  ASSERT_GT(graphics_, 0);
  EXPECT_NE(panel_, graphics_);
  EXPECT_EQ(kit::Window_Panes(win_), (std::vector<int>{panel_, graphics_}));
  const kit::Window_Info p = kit::Window_Query(panel_), g = kit::Window_Query(graphics_);
  EXPECT_EQ(p.pane_of, win_);
  EXPECT_EQ(g.pane_of, win_);
  EXPECT_EQ(kit::Window_Query(win_).pane_of, -1);
  EXPECT_EQ(kit::Pane_Style(panel_), 1024);
  EXPECT_EQ(kit::Pane_Style(graphics_), 1056);
  EXPECT_EQ(kit::Pane_Style(win_), -1);
  // Side by side, filling the window.
  EXPECT_EQ(p.width, 300);
  EXPECT_EQ(g.x, 300);
  EXPECT_EQ(g.width, 700);
  EXPECT_EQ(g.height, 650);
  // The first pane shows its dialog, modeless; the second has none.
  EXPECT_EQ(p.dialog, 501);
  EXPECT_EQ(g.dialog, 0);
  EXPECT_TRUE(kit::Dialog_Shown(501));
  // The drawing pane is a target of its own, the size of the pane.
  kit::IGrSelect(kit::Target_Window, graphics_);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_None);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrColourN(255);
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrRectangle(0, 0, 0.5, 1);
  int w = 0, h = 0;
  kit::Target_Size(kit::Target_Window, graphics_, w, h);
  EXPECT_EQ(w, 700);
  EXPECT_EQ(h, 650);
  const kit::Image im = kit::Render(*kit::Target_Display_List(kit::Target_Window, graphics_));
  EXPECT_EQ(im.Pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(im.Pixel(690, 10), 0xFFFFFFu);
  EXPECT_EQ(kit::Target_Display_List(kit::Target_Window, panel_)->items.size(), 0u);
  kit::WindowSelect(graphics_);
  EXPECT_EQ(kit::Current_Window(), graphics_);
}

TEST_F(WindowSplit, BarsOfAPaneBelongToTheSplitWindow) {
  kit::WindowSelect(graphics_);
  kit::WStatusBarParts(4);
  kit::WStatusBarText(2, " Int= 12.00");
  kit::WMenuToolbar(601);
  EXPECT_EQ(kit::Status_Bar_Count(win_), 4);
  EXPECT_EQ(kit::Status_Bar_Text(win_, 2), " Int= 12.00");
  EXPECT_EQ(kit::Status_Bar_Text(graphics_, 2), " Int= 12.00");   // read through the pane too
  EXPECT_EQ(kit::Window_Toolbar(win_, 1), 601);
  EXPECT_EQ(kit::Window_Toolbar(graphics_, 1), 601);
  kit::WMenuSetState(7001, kit::Menu_Checked, 1);
  EXPECT_EQ(kit::WMenuGetState(7001, kit::Menu_Checked), 1);
  EXPECT_EQ(kit::Status_Bar_Count(0), 0);   // the main window keeps its own
}

TEST_F(WindowSplit, MessagesNameTheirPane) {
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::headless::Set_Script(
      "mouse down " + std::to_string(graphics_) + " 100 200 1\nexpose " + std::to_string(graphics_) +
      "\npush 501 11\nfield 501 10 42\nresize " + std::to_string(win_) + " 1200 700\n");
  int kind = 0;
  kit::Win_Message m;
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Mouse_Down);
  EXPECT_EQ(m.win, graphics_);
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Expose);
  EXPECT_EQ(m.win, graphics_);
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Push_Button);
  EXPECT_EQ(m.win, 501);
  EXPECT_EQ(m.value1, 11);
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Field_Changed);
  kit::WDialogSelect(501);
  int v = 0;
  kit::WDialogGetInteger(10, v);
  EXPECT_EQ(v, 42);
  // A resize of the window lays the panes out again and tells each of them.
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Resize);
  EXPECT_EQ(m.win, win_);
  kit::WMessage(kind, m);
  EXPECT_EQ(m.win, panel_);
  kit::WMessage(kind, m);
  EXPECT_EQ(kind, kit::Msg_Resize);
  EXPECT_EQ(m.win, graphics_);
  EXPECT_EQ(m.value1, 900);
  EXPECT_EQ(m.value2, 700);
  EXPECT_EQ(kit::Window_Query(panel_).width, 300);
  // Narrower than the first pane: the first gives way, the second keeps 32 pixels.
  kit::Set_Window_Size(win_, 200, 100);
  EXPECT_EQ(kit::Window_Query(panel_).width, 168);
  EXPECT_EQ(kit::Window_Query(graphics_).width, 32);
}

TEST_F(WindowSplit, ClosingOrSplittingAgainReplacesThePanes) {
  // Splitting again replaces both panes; the first pane without a width takes a third.
  int p1 = -1, p2 = -1;
  kit::WindowSplit(win_, {.dialog = 501}, {}, p1, p2);
  EXPECT_EQ(kit::Window_Panes(win_), (std::vector<int>{p1, p2}));
  EXPECT_EQ(kit::Window_Query(p1).width, 333);
  EXPECT_TRUE(kit::Dialog_Shown(501));
  // Closing the window closes its panes and unloads their dialogs.
  kit::WindowCloseChild(win_);
  EXPECT_FALSE(kit::Window_Exists(win_));
  EXPECT_FALSE(kit::Window_Exists(p1));
  EXPECT_FALSE(kit::Window_Exists(p2));
  EXPECT_FALSE(kit::Dialog_Loaded(501));
  EXPECT_TRUE(kit::Window_Exists(0));
  // A window that is not there, or a pane, cannot be split.
  int a = 0, b = 0;
  kit::WindowSplit(99, {}, {}, a, b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_No_Window);
  int w2 = -1, q1 = -1, q2 = -1;
  kit::WindowOpenChild(w2, {.title = "again", .width = 600, .height = 400});
  kit::WindowSplit(w2, {}, {}, q1, q2);
  kit::WindowSplit(q1, {}, {}, a, b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_No_Window);
  EXPECT_TRUE(kit::headless::Transcript_Contains("split " + std::to_string(w2) + " panes"));
}

}  // namespace
