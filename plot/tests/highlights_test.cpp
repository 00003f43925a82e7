// Reflections under the pointer in the program's own process: the search, the highlight and
// info box over the picture, a smaller set redrawn, a redraw forgetting the highlight, and
// the clipboard log of a click.
#include <gtest/gtest.h>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/main_window/mouse.h"
#include "plot/state/mode_state.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

class Highlights : public ::testing::Test {
 protected:
  void SetUp() override {
    Open_Test_Root_Window();
    // The calculation mode's switches of a new session: with the spectral lines on (a test
    // before this one), a click draws those lines instead of logging reflections.
    Calc_State() = Calc_Mode_State{};
    Prefs().Live_Reflections = true;
    Open_Prf_File(std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/rutile_prf3.prf");
    Plot_ReMake();
  }
  // A pointer message at plot point (x, y).
  kit::Win_Message At(double x, double y) {
    const Window_State& w = Win();
    kit::Win_Message m;
    m.gx = 180 + 840 * (x - w.AxisXmin) / (w.AxisXmax - w.AxisXmin);
    m.gy = 120 + 560 * (y - w.AxisYmin) / (w.AxisYmax - w.AxisYmin);
    return m;
  }
  double Band() {
    const Window_State& w = Win();
    return w.TickBandBase + 0.5 * (w.TickTop[1] + w.TickBottom[1]);
  }
  int Window_Texts(const std::string& part) {
    int n = 0;
    for (const auto& p : kit::Target_Display_List(kit::Target_Window, 0)->items)
      if (p.kind == kit::Prim_Kind::Text && p.text.find(part) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(Highlights, A_Smaller_Set_And_A_Redraw_Draw_The_Box_Again) {
  ASSERT_EQ(State().PlotMode, "single");
  // 27.47: both lines of the (1 1 0) doublet within 2 % of the view width
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(27.47, Band()));
  EXPECT_EQ(Found().NFoundRefl, 2);
  EXPECT_EQ(Window_Texts("(  1  1  0)"), 2);
  // 27.25: only the first; the same first entry, yet another set: one line now
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(27.25, Band()));
  EXPECT_EQ(Found().NFoundRefl, 1);
  EXPECT_EQ(Window_Texts("(  1  1  0)"), 1);
  // a full redraw removes the highlight from the screen; the same place draws it again
  Plot_Refresh();
  EXPECT_EQ(Window_Texts("(  1  1  0)"), 0);
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(27.25, Band()));
  EXPECT_EQ(Window_Texts("(  1  1  0)"), 1);
  // above the band nothing is found, and the highlight goes
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(27.25, 5000));
  EXPECT_EQ(Found().NFoundRefl, 0);
  EXPECT_EQ(Window_Texts("(  1  1  0)"), 0);
}

TEST_F(Highlights, A_Click_Logs_The_Reflections_Newest_First) {
  kit::Message_Enable(kit::Msg_Mouse_Up, true);
  for (double x : {27.47, 36.1}) {
    MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(x, Band()));
    kit::Win_Message m = At(x, Band());
    m.value1 = 1;
    MouseMovement_Plot2D(kit::Msg_Mouse_Down, m);
    MouseMovement_Plot2D(kit::Msg_Mouse_Up, m);
  }
  ASSERT_TRUE(Clipboard_Loaded());
  kit::WDialogSelect(128);
  std::string log;
  kit::WDialogGetString(1264, log);
  // each group from its last reflection down, the newest group on top
  EXPECT_EQ(log.substr(0, 13), "2)    36.1716") << log;
  EXPECT_NE(log.find("1)    36.0788 (  1  0  1) ph: 1  Lambda:  1\r\n---------\r\n2)"), std::string::npos) << log;
  EXPECT_NE(log.find("1)    27.4354 (  1  1  0)"), std::string::npos) << log;
  // "Clear" twice leaves it open and empty, another button leaves it alone, "Close" unloads it
  for (int i = 0; i < 2; ++i) Handle_Clipboard_Dialog(kit::Msg_Push_Button, 1266);
  Handle_Clipboard_Dialog(kit::Msg_Push_Button, 1);
  ASSERT_TRUE(Clipboard_Loaded());
  kit::WDialogSelect(128);
  kit::WDialogGetString(1264, log);
  EXPECT_EQ(log.find_first_not_of(" "), std::string::npos) << log;
  Handle_Clipboard_Dialog(kit::Msg_Push_Button, 1267);
  EXPECT_FALSE(Clipboard_Loaded());
}

// The fields of the pointer read-out (N I6, X f12.4, Y f12.1), of the clipboard log (I4,
// F10.4) and of the pointed pattern (A,I4) as gfortran writes the same single-precision values:
// rounding of ties, negative zeros, and asterisks when the field is too narrow.
TEST(Read_Out_Fields, As_Gfortran_Writes_Them) {
  struct Real_Case {
    float v;
    const char* format;
    const char* text;
  };
  const Real_Case reals[] = {
      {22.0f, "(f12.4)", "     22.0000"},     {-0.00004f, "(f12.4)", "     -0.0000"},
      {1.0e9f, "(f12.4)", "************"},    {123456.78f, "(f12.4)", " 123456.7812"},
      {0.00005f, "(f12.4)", "      0.0000"},   {-99999.99f, "(f12.4)", " -99999.9922"},
      {36.07875f, "(f12.4)", "     36.0788"},  {98.0f, "(f12.1)", "        98.0"},
      {1.0e12f, "(f12.1)", "************"},    {-0.04f, "(f12.1)", "        -0.0"},
      {12345678.0f, "(f12.1)", "  12345678.0"}, {0.05f, "(f12.1)", "         0.1"},
      {-0.05f, "(f12.1)", "        -0.1"},     {22.0f, "(F10.4)", "   22.0000"},
      {-0.00004f, "(F10.4)", "   -0.0000"},    {1.0e9f, "(F10.4)", "**********"},
      {123456.78f, "(F10.4)", "**********"},   {36.07875f, "(F10.4)", "   36.0788"},
  };
  for (const Real_Case& c : reals)
    EXPECT_EQ(kit::Real_To_String(static_cast<double>(c.v), c.format), c.text) << c.v << " " << c.format;
  struct Int_Case {
    int v;
    const char* format;
    const char* text;
  };
  const Int_Case ints[] = {
      {100, "(I6)", "   100"}, {-5, "(I6)", "    -5"},  {999999, "(I6)", "999999"}, {1000000, "(I6)", "******"},
      {-99999, "(I6)", "-99999"}, {3, "(I4)", "   3"}, {9999, "(I4)", "9999"},     {10000, "(I4)", "****"},
      {-999, "(I4)", "-999"},
  };
  for (const Int_Case& c : ints) EXPECT_EQ(kit::IntegerToString(c.v, c.format), c.text) << c.v << " " << c.format;
  EXPECT_EQ("Pointed Pattern " + kit::IntegerToString(3, "(I4)"), "Pointed Pattern    3");
  EXPECT_EQ("Pointed Pattern " + kit::IntegerToString(12345, "(I4)"), "Pointed Pattern ****");
}

// A contour zoom over a falling temperature series finds its patterns in the series' order.
TEST(Contour_Zoom, Falling_Temperatures_Give_The_Patterns_Between_Them) {
  Profiles() = Profile_List{};
  Profiles().nperfiles = 4;
  const float t[4] = {300, 250, 200, 150};
  for (int k = 1; k <= 4; ++k) Profile(k).tsample = t[k - 1];
  int first = 0, last = 0;
  // 260 to 190: from 250 (pattern 2) down to the pattern at or below 190, 150 (pattern 4),
  // as a rising series takes the one at or below its lower end
  Temperature_Pattern_Range(260, 190, first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 4);
  for (int k = 1; k <= 4; ++k) Profile(k).tsample = t[4 - k];   // rising: 150 .. 300
  Temperature_Pattern_Range(190, 260, first, last);
  EXPECT_EQ(first, 1);   // at or below 150..200: pattern 1, raised to 1
  EXPECT_EQ(last, 3);
}

}  // namespace
