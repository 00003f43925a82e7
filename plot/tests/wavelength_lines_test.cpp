// The spectral lines under the pointer: while the left button is held the ticked lines follow
// the pointer in exclusive-or mode (each move removes the last ones), outside the x axis they
// stay, the release removes them and nothing is zoomed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "plot/main_window/calc_mode.h"
#include "plot/drawing/graphics.h"
#include "plot/main_window/mouse.h"
#include "plot/ops/profile_list.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

// 2theta of the same d-spacing at another wavelength (single precision, as numpy's float32
// arcsin of float32 sin(t/2) * lk / l1 gives it)
TEST(Spectral_Lines, Two_Theta_At_Another_Wavelength) {
  struct Case {
    float t, l1, lk, expected;
  };
  const Case cases[] = {
      {30, 1.5406f, 1.5444f, 30.075740814208984f},    // K-alpha2
      {30, 1.5406f, 1.39222f, 27.052566528320312f},   // K-beta
      {30, 1.5406f, 1.4763f, 28.720367431640625f},    // W L-alpha1
      {120, 1.5406f, 1.7f, 145.73643493652344f},
      {30, 1.5406f, 1.5406f, 30.0f},
      {170, 1.5406f, 2.0f, 180.0f},                   // no such angle: the arc-sine gives 90
      {-170, 1.5406f, 2.0f, -180.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TwoTheta_Other_Lambda(c.t, c.l1, c.lk), c.expected, 2e-5) << c.t << " " << c.lk;
}

class Lines : public ::testing::Test {
 protected:
  void SetUp() override {
    Open_Test_Root_Window();
    Prefs().Live_Reflections = false;
    Calc_State() = Calc_Mode_State{};
    Reset_Fit_Hooks();
    Open_Prf_File(std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/rutile_prf3.prf");
    Plot_ReMake();
    Lambda1(Profile(1)) = 1.5406f;
    Lambda2(Profile(1)) = 1.5444f;
    Calc_State().Lambda_Kbeta = 1.39222f;
  }
  kit::Win_Message At(double x, double y) {
    const Window_State& w = Win();
    kit::Win_Message m;
    m.gx = 180 + 840 * (x - w.AxisXmin) / (w.AxisXmax - w.AxisXmin);
    m.gy = 120 + 560 * (y - w.AxisYmin) / (w.AxisYmax - w.AxisYmin);
    m.value1 = 1;
    return m;
  }
  double Mid_Y() { return 0.5 * (Win().AxisYmin + Win().AxisYmax); }
  // the window as it is seen
  static kit::Image Screen() { return kit::Render(*kit::Target_Display_List(kit::Target_Window, 0)); }
  // pixel column of plot x in an 800 pixel wide window
  int Column(double x) {
    const Window_State& w = Win();
    return static_cast<int>(std::lround(800 * (0.15 + 0.7 * (x - w.AxisXmin) / (w.AxisXmax - w.AxisXmin))));
  }
  // pixels of the column around px, between the frame's rows, that are the bare picture's
  // exclusive-or the colour c
  static int Coloured(const kit::Image& img, const kit::Image& bare, int px, std::uint32_t c) {
    int n = 0;
    for (int x = px - 1; x <= px + 1; ++x)
      for (int y = 100; y < 400; ++y) n += img.Pixel(x, y) == (bare.Pixel(x, y) ^ c) ? 1 : 0;
    return n;
  }
  static int Xor_Lines() {
    int n = 0;
    for (const auto& p : kit::Target_Display_List(kit::Target_Window, 0)->items)
      n += p.exclusive_or && p.kind == kit::Prim_Kind::Polyline && p.points.size() == 2 ? 1 : 0;
    return n;
  }
};

TEST_F(Lines, Follow_The_Held_Button_Stay_Outside_The_Axis_And_Go_On_Release) {
  ASSERT_TRUE(Mode_Is("single"));
  Calculation_Command(40220);
  for (int cmd : {40216, 40217, 40218, 40219}) Calculation_Command(cmd);
  Calculation_Command(40218);   // K-beta unticked again
  const Window_State before = Win();
  const kit::Image bare = Screen();
  MouseMovement_Plot2D(kit::Msg_Mouse_Down, At(28, Mid_Y()));
  EXPECT_EQ(Xor_Lines(), 3);   // K-alpha1, K-alpha2, L-alpha1: no rectangle
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(34, Mid_Y()));
  EXPECT_EQ(Xor_Lines(), 9);   // the three at 28 drawn again (removed) and three at 34
  const kit::Image shown = Screen();
  // the lines at 34 are there, those at 28 are gone
  EXPECT_GT(Coloured(shown, bare, Column(34), 0xFFFF00), 200);
  EXPECT_EQ(Coloured(shown, bare, Column(28), 0xFFFF00), 0);
  const float ka2 = TwoTheta_Other_Lambda(34, 1.5406f, 1.5444f), w = TwoTheta_Other_Lambda(34, 1.5406f, 1.4763f);
  EXPECT_GT(Coloured(shown, bare, Column(ka2), 0xFF00FF), 100);
  EXPECT_GT(Coloured(shown, bare, Column(w), 0x00FFFF), 100);
  const float kb = TwoTheta_Other_Lambda(34, 1.5406f, 1.39222f);
  EXPECT_EQ(Coloured(shown, bare, Column(kb), 0x00C000), 0);
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(shown, std::string(RVS_TEST_DATA) + "/wavelength_lines.png", 8, 0.002,
                                   ::testing::TempDir() + "wavelength_lines", msg))
      << msg;
  // beyond the x axis: nothing drawn, the lines stay at 34
  kit::Win_Message out = At(34, Mid_Y());
  out.gx = 1100;
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, out);
  EXPECT_EQ(Xor_Lines(), 9);
  // the release removes them and does not zoom, even after a long drag
  MouseMovement_Plot2D(kit::Msg_Mouse_Up, At(36, Mid_Y()));
  EXPECT_EQ(Xor_Lines(), 12);
  const kit::Image after = Screen();
  const kit::Picture_Difference d = kit::Compare_Images(after, bare, 0);
  EXPECT_TRUE(d.same_size);
  EXPECT_EQ(d.differing, 0);
  EXPECT_EQ(Win().ViewXmin, before.ViewXmin);
  EXPECT_EQ(Win().ViewXmax, before.ViewXmax);
  // a move without a button draws nothing
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(30, Mid_Y()));
  EXPECT_EQ(Xor_Lines(), 12);
}

TEST_F(Lines, Off_The_Drag_Is_The_Zoom_Rectangle_Again) {
  Calculation_Command(40220);
  Calculation_Command(40216);
  Calculation_Command(40221);
  MouseMovement_Plot2D(kit::Msg_Mouse_Down, At(28, Mid_Y()));
  MouseMovement_Plot2D(kit::Msg_Mouse_Move, At(34, Win().AxisYmin + 0.1 * (Win().AxisYmax - Win().AxisYmin)));
  EXPECT_EQ(Xor_Lines(), 0);
  MouseMovement_Plot2D(kit::Msg_Mouse_Up, At(34, Win().AxisYmin + 0.1 * (Win().AxisYmax - Win().AxisYmin)));
  EXPECT_NEAR(Win().ViewXmin, 28, 0.1);
  EXPECT_NEAR(Win().ViewXmax, 34, 0.1);
}

}  // namespace
