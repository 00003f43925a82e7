// The detector-image window's graphics pane under the mouse and its tool bar: read-out of
// position, intensity and hkl, rubber-band zoom, cross-section line and 3D zone, the
// tool bar's check marks, the "Reading UB-Matrix" dialog and the zone-surface window.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/instrument/tests/sxtal_numor_writer.h"
#include "platform/kit/gl/gl_target.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/detector_tools.h"
#include "plot/images/frame_views.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/images/ub_text.h"
#include "plot/state/config.h"
#include "plot/image_windows/detector_mouse.h"
#include "plot/image_windows/detector_window.h"

namespace grafel {
namespace {

namespace fs = std::filesystem;

// The orientation the tests give the numors (a UB of our own, not singular).
const gemlat::Mat3f Test_UB = {{{0.08f, 0.01f, -0.02f}, {0.015f, -0.07f, 0.03f}, {0.02f, 0.025f, 0.09f}}};

// A numor of 32 x 32 pixels written with the block writer: phi 30, chi -20, gamma 40,
// wavelength 1.2; frame f scans omega 10 + f and holds counts 100 f + pixel number, so the
// strongest pixel is in the last frame.
void Write_Numor(const std::string& path, int numor, int frames, int angles, const std::string& scan) {
  numor_test::Sxtal_Numor n;
  n.numor = numor;
  n.n_pixels = 32 * 32;
  n.n_frames = frames;
  n.n_angles = angles;
  n.scan_type = scan;
  numor_test::Numor_Writer w;
  w.R(n.numor);
  std::string a1 = "R12 27-Dec-26 user      local contact ";
  w.A(a1);
  std::string a2 = n.title;
  a2.resize(72, ' ');
  a2 += scan;
  a2.resize(80, ' ');
  w.A(a2);
  w.I(n.Header_I());
  std::vector<double> f(50, 0.0);
  f[3] = 30.0;    // phi
  f[4] = -20.0;   // chi
  f[5] = 15.0;    // omega
  f[6] = 40.0;    // gamma
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) f[static_cast<std::size_t>(8 + 3 * i + j)] = Test_UB[i][j];
  f[17] = 1.2;   // wavelength
  w.F(f);
  for (int k = 1; k <= frames; ++k) n.Frame(w, k);
  w.Save(path);
}

// " Int= " and the value written (F10.2).
std::string Int_Text(double v) {
  char b[40];
  std::snprintf(b, sizeof b, " Int= %10.2f", v);
  return b;
}

void Expect_Limits(const std::array<float, 4>& got, const std::array<float, 4>& want, float tolerance = 1e-3f) {
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(got[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], tolerance) << k;
}

class DetectorMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::Kit_Init();
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    Reset_Detector_State();
    Reset_Tool_States();
    gemlat::Reset_Numor_Error();
    User_UB_Set = false;
    User_UB = {};
    Plot_Drawn = false;
    Dragging = false;
    Cross_Window = Zone3D_Window = -1;
    Cfg().Os_Tag = "LINU";
    kit::Window_Spec w;
    w.title = "Graphics in 2D";
    w.width = 1000;
    w.height = 650;
    kit::WindowOpenChild(Window_2D, w);
    kit::WStatusBarParts(4);
    w.title = "graphics pane";
    w.width = 800;
    w.height = 600;
    kit::WindowOpenChild(Main_Window, w);
    kit::WindowSelect(Window_2D);
    Reset_Plot_State(1);
    dir_ = fs::temp_directory_path() / ("detmouse_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads numor 1200 (R12, 32 x 32) and draws its frame: the window's state as after "Read".
  void Load(int frames = 3, int angles = 4, const std::string& scan = "omega") {
    Write_Numor((dir_ / "001200").string(), 1200, frames, angles, scan);
    ASSERT_TRUE(Choose_Instrument(3));
    Scan_Data_Directory(dir_.string() + "/", false);
    ASSERT_TRUE(Read_Numor_Range(dir_.string() + "/", 1200, 1200))
        << (Detector_Messages.empty() ? "" : Detector_Messages[0]);
    ASSERT_TRUE(Set_Numor_Geometry(SXTAL_Numors[0]));
    Redraw_2D_Views();
    ASSERT_TRUE(Plot_Drawn);
  }

  // A mouse message on a window at a point in plot units of the plot drawn there.
  static kit::Win_Message At(int win, double x, double y, int button = 1) {
    kit::Win_Message m;
    m.win = win;
    m.value1 = button;
    kit::IGrSelect(kit::Target_Window, win);
    kit::Plot_To_Units(x, y, m.gx, m.gy);
    return m;
  }
  static void Drag(double x0, double y0, double x1, double y1) {
    Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Main_Window, x0, y0));
    Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 0.5 * (x0 + x1), 0.5 * (y0 + y1)));
    const kit::Win_Message up = At(Main_Window, x1, y1);   // before the release redraws
    Handle_Image_Mouse(kit::Msg_Mouse_Move, up);
    Handle_Image_Mouse(kit::Msg_Mouse_Up, up);
  }
  static std::string Part(int k) { return kit::Status_Bar_Text(Window_2D, k); }
  static int Xor_Items(int win) {
    int n = 0;
    for (const auto& p : kit::Target_Display_List(kit::Target_Window, win)->items) n += p.exclusive_or ? 1 : 0;
    return n;
  }
  static bool Shows_Text(int win, const std::string& text) {
    for (const auto& p : kit::Target_Display_List(kit::Target_Window, win)->items)
      if (p.kind == kit::Prim_Kind::Text && p.text.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path dir_;
};

TEST_F(DetectorMouse, ReadoutGivesPositionIntensityAndPixelHkl) {
  // hkl = UB^-1 z1 by numpy (double precision) from the flat-detector pixel formulas and
  // the goniometer chain Phi^T Chi^T Omega^T z_lab: D 488 mm, pitch 2 mm, 32 x 32 pixels,
  // lambda 1.2. Frames of four scanned angles make a q-scan (gamma, omega, chi, phi of
  // frame f = 10 + f, 20 + f, 30 + f, 40 + f); a record of two (five values per frame) is
  // an omega scan (omega 10 + f, the numor's phi 30, chi -20, gamma 40).
  struct Case {
    int angles, frame, i, j;
    double intensity;
    double h, k, l;
  } cases[] = {{4, 2, 10, 25, 978, 1.353853, -0.999331, 1.377858},
               {4, 3, 3, 7, 495, 1.848680, -1.711020, 1.144816},
               {4, 1, 32, 1, 132, 0.977269, -1.069201, 0.178012},
               {2, 2, 10, 25, 978, 6.275778, -2.618730, -2.535407}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angles) + " angles, frame " + std::to_string(c.frame));
    Reset_Detector_State();
    Load(3, c.angles);
    Current_Frame = c.frame;
    Redraw_2D_Views();
    Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, c.i, c.j));
    char x[32], y[32];
    std::snprintf(x, sizeof x, " X= %10.4f", static_cast<double>(c.i));
    std::snprintf(y, sizeof y, " Y= %10.4f", static_cast<double>(c.j));
    EXPECT_EQ(Part(3), x);
    EXPECT_EQ(Part(4), y);
    EXPECT_EQ(Part(2), Int_Text(c.intensity));
    char hkl[80];
    std::snprintf(hkl, sizeof hkl, " Last (h,k,l)-real :%10.3f%10.3f%10.3f", c.h, c.k, c.l);
    EXPECT_EQ(Part(1), hkl);
    EXPECT_NEAR(Last_HKL[0], c.h, 2e-3);
    EXPECT_NEAR(Last_HKL[1], c.k, 2e-3);
    EXPECT_NEAR(Last_HKL[2], c.l, 2e-3);
  }
  // A pointer between pixels reads the nearest one.
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 9.6, 25.4));
  EXPECT_EQ(Part(2), Int_Text(978));
  EXPECT_EQ(Part(3), " X=     9.6000");

  // Outside the plot every part is blanked.
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 40, 10));
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(ftext::Trim(Part(k)), "") << k;

  // An unknown detector shows position and intensity only.
  Detector_Known = false;
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 3, 7));
  EXPECT_EQ(ftext::Trim(Part(1)), "");
  EXPECT_EQ(Part(3), " X=     3.0000");

  // A pixel the geometry cannot map (no frame angles) shows no stale hkl.
  Detector_Known = true;
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 3, 7));
  ASSERT_NE(ftext::Trim(Part(1)), "");
  SXTAL_Numors[0].fv_rows = 3;
  SXTAL_Numors[0].frame_values.resize(static_cast<std::size_t>(3 * SXTAL_Numors[0].fv_cols));
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 3, 7));
  EXPECT_EQ(ftext::Trim(Part(1)), "");
  EXPECT_EQ(Part(2), Int_Text(395));
}

TEST_F(DetectorMouse, ReciprocalSpaceReadoutTakesTheAxesAndThePlane) {
  Load();
  // A small grid of our own: H 0..3, K 10..12, L -1..0.5, value = cell number.
  Grid_NH = 4;
  Grid_NK = 3;
  Grid_NL = 4;
  H_Values = {0, 1, 2, 3};
  K_Values = {10, 11, 12};
  L_Values = {-1, -0.5f, 0, 0.5f};
  Grid_HKL.resize(48);
  for (int n = 0; n < 48; ++n) Grid_HKL[static_cast<std::size_t>(n)] = static_cast<float>(n + 1);
  Reciprocal_Mode = true;
  struct Case {
    bool h, k, l;
    int plane;
    float x, y;
    const char* hkl;
    double intensity;
  } cases[] = {
      // The cell is the count of axis values at or below the pointer (at least 1): a
      // pointer on an axis value is in that value's cell. Along L at plane 3 (l = 0) the
      // pointer (1.2, 11) is in cell (2, 2) of the cut, grid cell (2, 2, 3) = 30; along K at
      // plane 2 (k = 11), (2, -0.5) is in (3, 2): grid (3, 2, 2) = 19; along H at plane 4
      // (h = 3), (11.9, 0.45) is in (2, 3): grid (4, 2, 3) = 32.
      {false, false, true, 3, 1.2f, 11.0f, " Last (h,k,l)-real :     1.200    11.000     0.000", 30},
      {false, true, false, 2, 2.0f, -0.5f, " Last (h,k,l)-real :     2.000    11.000    -0.500", 19},
      {true, false, false, 4, 11.9f, 0.45f, " Last (h,k,l)-real :     3.000    11.900     0.450", 32},
  };
  for (const Case& c : cases) {
    View_Along_H = c.h;
    View_Along_K = c.k;
    View_Along_L = c.l;
    Current_Frame = c.plane;
    Redraw_2D_Views();
    Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, c.x, c.y));
    EXPECT_EQ(Part(1), c.hkl) << c.plane;
    EXPECT_EQ(Part(2), Int_Text(c.intensity)) << c.plane;
  }
  // The right button shows the view's whole axes again (along H: K across, L up).
  Draw_Contour_View(10.5f, 11.5f, -0.5f, 0.25f);
  Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Main_Window, 11, 0, 3));
  Expect_Limits(Shown_Limits, {10, 12, -1, 0.5f});
  EXPECT_EQ(Zoom_Limits, Shown_Limits);
}

TEST_F(DetectorMouse, OmegaScanReadoutAndRightClickKeepTheCurve) {
  Load();
  Handle_2D_Toolbar_Command(40190);
  ASSERT_EQ(View_Mode, 1);
  EXPECT_TRUE(Shows_Text(Main_Window, "Omega Scan"));
  // Frame totals 100 f: the curve spans 0.9 x 100 .. 1.1 x 300.
  EXPECT_FLOAT_EQ(Shown_Limits[0], 1.0f);
  EXPECT_FLOAT_EQ(Shown_Limits[1], 3.0f);
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 2.3, 250));
  EXPECT_EQ(Part(1), " Numor=     1200");
  EXPECT_EQ(Part(2), " Frame=    2");
  EXPECT_EQ(Part(3), Int_Text(250));
  const Plot_State_Record scan = Get_Plot_State(2);
  EXPECT_EQ(scan.plot_units_x, (std::array<float, 2>{1, 3}));
  EXPECT_NEAR(scan.plot_units_y[0], 90.0f, 1e-3);
  EXPECT_NEAR(scan.plot_units_y[1], 330.0f, 1e-3);
  // The right button shows the whole curve again, not the frame's contour map.
  Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Main_Window, 2, 200, 3));
  EXPECT_TRUE(Shows_Text(Main_Window, "Omega Scan"));
  EXPECT_FLOAT_EQ(Shown_Limits[1], 3.0f);
  // A drag in the scan view redraws the scan only.
  Drag(1.5, 150, 2.5, 250);
  EXPECT_TRUE(Shows_Text(Main_Window, "Omega Scan"));
  EXPECT_FLOAT_EQ(Shown_Limits[0], 1.0f);
  EXPECT_FLOAT_EQ(Shown_Limits[1], 3.0f);
}

TEST_F(DetectorMouse, ZoomRules) {
  Load();
  const std::array<float, 4> full = {1, 32, 1, 32};
  ASSERT_EQ(Shown_Limits, full);
  struct Case {
    const char* what;
    std::array<float, 4> shown_before;   // limits drawn before the drag
    double x0, y0, x1, y1;
    std::array<float, 4> shown_after;
  } cases[] = {
      {"a drag zooms", full, 5, 6, 20, 25, {5, 20, 6, 25}},
      {"either direction", full, 20, 25, 5, 6, {5, 20, 6, 25}},
      {"a click keeps the limits", {3, 30, 2, 28}, 10, 10, 10.01, 20, {3, 30, 2, 28}},
      {"released outside: nothing", {3, 30, 2, 28}, 10, 10, 31, 20, {3, 30, 2, 28}},
      {"y within the data range", {2, 30, -4, 40}, 10, -3, 20, 39, {10, 20, 1, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Draw_Contour_View(c.shown_before[0], c.shown_before[1], c.shown_before[2], c.shown_before[3]);
    const auto zoom_before = Zoom_Limits;
    Drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_FALSE(Dragging);
    Expect_Limits(Shown_Limits, c.shown_after);
    Expect_Limits(Zoom_Limits, std::string(c.what).find("outside") != std::string::npos ? zoom_before : c.shown_after);
    // The band was drawn in exclusive-or mode and drawn again to erase it.
    EXPECT_EQ(Xor_Items(Main_Window) % 2, 0);
    EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Mouse_Move));
  }
  // The band follows the pointer while dragging: three outlines so far, one left standing.
  Draw_Contour_View(1, 32, 1, 32);
  Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Main_Window, 4, 4));
  EXPECT_TRUE(Dragging);
  EXPECT_TRUE(kit::Message_Enabled(kit::Msg_Mouse_Move));
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 8, 9));
  EXPECT_EQ(Xor_Items(Main_Window), 3);
  // A press outside the plot starts nothing; the right button shows the whole frame again.
  Handle_Image_Mouse(kit::Msg_Mouse_Up, At(Main_Window, 40, 9));
  Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Main_Window, 40, 9));
  EXPECT_FALSE(Dragging);
  Draw_Contour_View(5, 9, 5, 9);
  Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Main_Window, 6, 6, 3));
  EXPECT_EQ(Shown_Limits, full);
  EXPECT_EQ(Zoom_Limits, full);
}

TEST_F(DetectorMouse, ScriptedPointerInPixelsReachesThePlot) {
  // The pointer as the kit reports it (pixels of the 800 x 600 pane, y from the top): the
  // contour view's plot area spans 0.15 .. 0.85 across and 0.15 .. 0.9 up; a pixel is
  // about 0.07 plot units.
  Load();
  const std::string m = std::to_string(Main_Window);
  kit::headless::Set_Script("mouse move " + m + " 400 300\nmouse down " + m + " 200 450 1\nmouse move " + m +
                            " 600 150\nmouse up " + m + " 600 150 1\n");
  kit::Message_Enable(kit::Msg_Mouse_Move, true);
  for (int n = 0; n < 4; ++n) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    Handle_Image_Mouse(kind, msg);
    if (n == 0) {
      EXPECT_EQ(Part(3).substr(0, 8), " X=    1");
      EXPECT_NEAR(std::stod(Part(3).substr(4)), 1 + 31 * 0.35 / 0.70, 0.1);
      EXPECT_NEAR(std::stod(Part(4).substr(4)), 1 + 31 * 0.35 / 0.75, 0.1);
    }
  }
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  Expect_Limits(Shown_Limits, {1 + 31 * 0.1f / 0.7f, 1 + 31 * 0.6f / 0.7f, 1 + 31 * 0.1f / 0.75f, 1 + 31 * 0.6f / 0.75f},
                0.1f);
}

TEST_F(DetectorMouse, ToolBarMarksViewsAndChildWindows) {
  kit::WindowSelect(Window_2D);
  std::vector<kit::Toolbar_Button> buttons;
  for (int id = 40181; id <= 40190; ++id) buttons.push_back({id, "tool", ""});
  const std::vector<kit::Toolbar_Resource> bars = {{39990, buttons}};
  kit::Register_Toolbars(bars);
  kit::WMenuToolbar(39990);
  if (!kit::Find_Dialog_Resource(165)) {
    // The panel's frame fields, as far as the tool bar sets them.
    std::vector<kit::Control_Row> rows;
    for (int f : {2022, 2016, 2018, 2020, 2024}) rows.push_back({.id = f, .kind = kit::Ctl_Push_Button, .caption = "f"});
    rows.push_back({.id = 1586, .kind = kit::Ctl_Integer_Edit});
    const std::vector<kit::Dialog_Resource> d = {{165, "panel", rows}};
    kit::Register_Dialogs(d);
  }
  kit::WDialogLoad(165);
  Load();
  auto checked = [](int id) { return kit::WMenuGetState(id, kit::Menu_Checked); };
  struct Step {
    int id;
    int view, sub, scale, select;
    std::vector<int> on, off;
  } steps[] = {
      {40181, 0, 1, 0, 1, {40181, 40187, 40189, 40183}, {40182, 40186, 40190}},
      {40182, 0, 2, 0, 0, {40182, 40186}, {40181, 40187}},
      {40182, 0, 0, 0, 0, {40186}, {40181, 40182}},
      {40184, 0, 0, 2, 0, {40184}, {40183, 40185}},
      {40185, 0, 0, 1, 0, {40185}, {40183, 40184}},
      {40186, 0, 0, 1, 0, {40185, 40186}, {40187}},
      {40188, 0, 0, 1, 0, {40185}, {}},
      {40190, 1, 0, 1, 0, {40190, 40186}, {40189, 40181, 40182}},
      {40181, 1, 0, 1, 0, {40190}, {40181}},   // the scan view ignores both
      {40182, 1, 0, 1, 0, {40190}, {40182}},
      {40183, 1, 0, 0, 0, {40183, 40190}, {40184, 40185}},
      {40189, 0, 0, 0, 0, {40189, 40186}, {40190}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    Handle_2D_Toolbar_Command(s.id);
    EXPECT_EQ(View_Mode, s.view);
    EXPECT_EQ(Subwindow_Kind, s.sub);
    EXPECT_EQ(Intensity_Scale, s.scale);
    EXPECT_EQ(Select_Mode, s.select);
    for (int id : s.on) EXPECT_EQ(checked(id), 1) << id;
    for (int id : s.off) EXPECT_EQ(checked(id), 0) << id;
  }
  // The square-root scale redraws the frame: counts 300 + pixel of the strongest frame.
  Handle_2D_Toolbar_Command(40184);
  EXPECT_FLOAT_EQ(Image[0], std::sqrt(301.0f));
  Handle_2D_Toolbar_Command(40183);
  EXPECT_FLOAT_EQ(Image[0], 301.0f);

  // The scan view takes frame 1 and disables the frame fields; the contour view takes the
  // strongest frame and enables 1586 and 2024 again.
  kit::WDialogSelect(165);
  Handle_2D_Toolbar_Command(40190);
  EXPECT_EQ(Current_Frame, 1);
  kit::WDialogSelect(165);
  for (int f : {2022, 2016, 2018, 2020, 2024, 1586}) EXPECT_EQ(kit::Field_State(f), kit::Field_Disabled) << f;
  int frame = 0;
  kit::WDialogGetInteger(1586, frame);
  EXPECT_EQ(frame, 1);
  Handle_2D_Toolbar_Command(40189);
  EXPECT_EQ(Current_Frame, 3);
  kit::WDialogSelect(165);
  EXPECT_EQ(kit::Field_State(1586), kit::Field_Enabled);
  EXPECT_EQ(kit::Field_State(2024), kit::Field_Enabled);
  // The frame buttons follow the frame: the last one leads back ("<<", "<"), not on.
  EXPECT_EQ(kit::Field_State(2022), kit::Field_Enabled);
  EXPECT_EQ(kit::Field_State(2018), kit::Field_Disabled);

  // Unchecking a child window's tool closes the window.
  Handle_2D_Toolbar_Command(40181);
  Drag(4, 4, 28, 20);
  ASSERT_GT(Cross_Window, 0);
  const int cross = Cross_Window;
  Handle_2D_Toolbar_Command(40181);
  EXPECT_EQ(Cross_Window, -1);
  EXPECT_FALSE(kit::Window_Exists(cross));
  EXPECT_EQ(kit::Selected_Target_Id(), Main_Window);
  // A command that is not the tool bar's does nothing.
  const auto marks = Tool_Checked;
  Handle_2D_Toolbar_Command(40169);
  Handle_2D_Toolbar_Command(40191);
  EXPECT_EQ(Tool_Checked, marks);
}

TEST_F(DetectorMouse, CrossSectionLineOpensTheWindowAndRightClickClosesIt) {
  Load();
  Handle_2D_Toolbar_Command(40181);
  Drag(4.5, 4.25, 28, 20);
  ASSERT_GT(Cross_Window, 0);
  const kit::Window_Info w = kit::Window_Query(Cross_Window);
  EXPECT_EQ(w.width, 220);
  EXPECT_EQ(w.height, 280);
  // 50 points from (4.5, 4.25) to (28, 20); the profile of the strongest frame (counts
  // 300 + pixel) starts between pixels (4, 4) = 400, (5, 4), (4, 5) and (5, 5):
  // 400 + 0.5 x 1 + 0.25 x 32.
  EXPECT_NEAR(Line_Points[0], 4.5f, 1e-4);
  EXPECT_NEAR(Line_Points[1], 4.25f, 1e-4);
  EXPECT_NEAR(Line_Points[98], 28.0f, 1e-4);
  EXPECT_NEAR(Line_Points[99], 20.0f, 1e-4);
  EXPECT_NEAR(Line_Profile[0], 408.5f, 2e-3);
  EXPECT_TRUE(Shows_Text(Cross_Window, "Cross Section"));
  // The plot states: record 1 the whole frame of the contour view (its z range the frame's
  // counts 301 .. 1324), record 3 the cross-section plot over the line's x.
  const Plot_State_Record contour = Get_Plot_State(1), cross_plot = Get_Plot_State(3);
  EXPECT_NEAR(contour.plot_x[0], 0.15f, 1e-5);
  EXPECT_NEAR(contour.plot_x[1], 0.85f, 1e-5);
  EXPECT_NEAR(contour.plot_y[1], 0.9f, 1e-5);
  EXPECT_EQ(contour.plot_units_x, (std::array<float, 2>{1, 32}));
  EXPECT_EQ(contour.z, (std::array<float, 2>{301, 1324}));
  EXPECT_NEAR(cross_plot.plot_x[1], 0.9f, 1e-5);
  EXPECT_NEAR(cross_plot.plot_units_x[0], 4.5f, 1e-4);
  EXPECT_NEAR(cross_plot.plot_units_x[1], 28.0f, 1e-4);
  // A second line reuses the window.
  Drag(2, 30, 30, 2);
  const int cross = Cross_Window;
  EXPECT_NEAR(Line_Points[0], 2.0f, 1e-4);
  EXPECT_EQ(kit::Open_Windows().size(), 3u);
  // The status bar is still the window's after the child opened.
  Handle_Image_Mouse(kit::Msg_Mouse_Move, At(Main_Window, 3, 7));
  EXPECT_EQ(Part(2), Int_Text(495));
  // The right button in the cross-section window closes it and leaves the main view alone.
  const auto shown = Shown_Limits;
  const std::size_t items = kit::Target_Display_List(kit::Target_Window, Main_Window)->items.size();
  Handle_Image_Mouse(kit::Msg_Mouse_Down, At(Cross_Window, 10, 300, 3));
  EXPECT_EQ(Cross_Window, -1);
  EXPECT_FALSE(kit::Window_Exists(cross));
  EXPECT_EQ(Shown_Limits, shown);
  EXPECT_EQ(kit::Target_Display_List(kit::Target_Window, Main_Window)->items.size(), items);
  EXPECT_EQ(Subwindow_Kind, 1);
  // A redraw with the window closed draws the main view only.
  Redraw_2D_Views();
  EXPECT_EQ(Cross_Window, -1);
  EXPECT_EQ(kit::Selected_Target_Id(), Main_Window);
}

TEST_F(DetectorMouse, UBDialogReadsRowsAndReportsAnUnreadableThird) {
  Load();
  // OK on the preset: the current numor's rows, with line breaks.
  kit::headless::Set_Script("push 181 1\n");
  Edit_UB_Matrix();
  EXPECT_TRUE(User_UB_Set);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(User_UB[i][j], Test_UB[i][j], 1e-6f) << i << j;
  EXPECT_FALSE(kit::Dialog_Loaded(181));
  EXPECT_EQ(kit::Find_Dialog_Resource(181)->caption, "Reading UB-Matrix");

  struct Case {
    const char* os;
    bool user_set_before;
    const char* script;
    bool set_after;
    gemlat::Mat3f ub_after;
    bool error;
  } cases[] = {
      // One line without a break: rows 1 and 2 stay, row 3 takes the first three numbers.
      {"LINU", false, "field 181 1655 1 2 3 4 5 6 7 8 9\npush 181 1\n", true,
       {{{9, 9, 9}, {8, 8, 8}, {1, 2, 3}}}, false},
      {"LINU", false, "field 181 1655 1 2 x\npush 181 1\n", false, {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}}, true},
      {"LINU", true, "field 181 1655 1 2 x\npush 181 1\n", true, {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}}, true},
      // Cancel, and the frame's close box, change nothing; other messages are waited out.
      {"LINU", false, "menu 40183\nexpose 1\nfield 181 1655 1 2 3\npush 181 2\n", false,
       {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}}, false},
      {"LINU", false, "field 181 1655 1 2 3\nclose dialog 181\n", false, {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}}, false},
      // The preset of a typed matrix, with the system's own line break, reads back.
      {"WIND", true, "push 181 1\n", true, {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Cfg().Os_Tag = c.os;
    User_UB = {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}};
    User_UB_Set = c.user_set_before;
    Detector_Messages.clear();
    kit::headless::Set_Script(c.script);
    Edit_UB_Matrix();
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
    EXPECT_EQ(User_UB_Set, c.set_after);
    EXPECT_EQ(User_UB, c.ub_after);
    ASSERT_EQ(Detector_Messages.size(), c.error ? 1u : 0u);
    if (c.error) {
      EXPECT_EQ(Detector_Messages[0], " Error reading the UB-Matrix");
    }
    EXPECT_FALSE(kit::Dialog_Loaded(181));
  }
  // Nothing loaded and nothing typed: the text starts empty, and OK on it is an error.
  Cfg().Os_Tag = "LINU";
  Numors_Loaded = false;
  User_UB_Set = false;
  Detector_Messages.clear();
  kit::headless::Set_Script("push 181 1\n");
  Edit_UB_Matrix();
  EXPECT_FALSE(User_UB_Set);
  EXPECT_EQ(Detector_Messages.size(), 1u);
}

TEST_F(DetectorMouse, ZoneSurfaceWindowTurnsAndCloses) {
  Load();
  Handle_2D_Toolbar_Command(40182);
  ASSERT_EQ(Subwindow_Kind, 2);
  // Too small a zone: the window opens and stays empty with the message; no loop runs.
  Drag(5, 5, 7, 20);
  ASSERT_GT(Zone3D_Window, 0);
  const int zone = Zone3D_Window;
  EXPECT_EQ(kit::Window_Query(zone).width, 220);
  EXPECT_EQ(kit::Window_Query(zone).height, 280);
  ASSERT_EQ(Detector_Messages.size(), 1u);
  EXPECT_EQ(Detector_Messages[0], "You need to increase the zone to PLOT");
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);

  // A zone of 12 x 10 pixels over a bump of counts of our own (2 + 20 exp(-r^2 / 18) about
  // pixel (14, 14) in the frame shown) in the open window: drawn, turned by a drag, brought
  // nearer by the wheel down to the nearest distance and farther again, and the close
  // request ends the loop.
  gemlat::SXTAL_Numor_Type& rec = SXTAL_Numors[0];
  for (int j = 1; j <= 32; ++j)
    for (int i = 1; i <= 32; ++i)
      rec.cnt((j - 1) * 32 + i, Current_Frame) =
          2.0f + 20.0f * std::exp(-static_cast<float>((i - 14) * (i - 14) + (j - 14) * (j - 14)) / 18.0f);
  Detector_Messages.clear();
  const std::string z = std::to_string(zone);
  std::string script = "expose " + z + "\nresize " + z + " 240 200\nmouse down " + z + " 100 100 1\nmouse move " + z + " 60 120\nmouse up " +
                       z + " 60 120 1\nmouse move " + z + " 10 10\n";
  for (int k = 0; k < 13; ++k) script += "mouse down " + z + " 5 5 4\n";
  for (int k = 0; k < 10; ++k) script += "mouse down " + z + " 5 5 5\n";
  kit::headless::Set_Script(script + "close " + z + "\n");
  Drag(8, 9, 20, 19);
  EXPECT_TRUE(Detector_Messages.empty()) << Detector_Messages[0];
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  EXPECT_EQ(Zone3D_Window, -1);
  EXPECT_FALSE(kit::Window_Exists(zone));
  EXPECT_EQ(kit::Selected_Target_Id(), Main_Window);
  // After the resize to 240 x 200 pixels: turned by (100 - 60) x 180 / 240 about the
  // vertical and (120 - 100) x 180 / 240 about the horizontal axis; the eye, first at 3 x 22 (the strongest count), stopped at 10 and
  // went back by 10 x 5.
  EXPECT_NEAR(Zone_Surface_View.turn_vertical, 40.0 * 180 / 240, 1e-4);
  EXPECT_NEAR(Zone_Surface_View.turn_horizontal, 20.0 * 180 / 240, 1e-4);
  EXPECT_FLOAT_EQ(Zone_Surface_View.distance, 60.0f);
  ASSERT_EQ(Zone_Picture.width, 240);
  ASSERT_EQ(Zone_Picture.height, 200);
  std::string why;
  EXPECT_TRUE(kit::Compare_Picture(Zone_Picture, std::string(RVS_TEST_DATA) + "/zone_window.png", 24, 0.01,
                                   "zone_window", why))
      << why;

  // A frame without a positive count keeps the eye at the wheel's nearest distance (three
  // times the strongest count would put it in the zone). The window reopens with the
  // lowest free handle, the one just closed.
  for (float& c : rec.counts) c = 0.0f;
  kit::headless::Set_Script("close " + z + "\n");
  Drag(8, 9, 20, 19);
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  EXPECT_EQ(Zone3D_Window, -1);
  EXPECT_FLOAT_EQ(Zone_Surface_View.distance, 10.0f);
  // The right button in the zone window left open and empty by too small a zone releases
  // its OpenGL target and closes it.
  Drag(5, 5, 20, 6);
  ASSERT_GT(Zone3D_Window, 0);
  const int empty = Zone3D_Window;
  EXPECT_EQ(kit::Wgl_Target_Kind(), kit::Wgl_Window);
  kit::Win_Message right;
  right.win = empty;
  right.value1 = 3;
  Handle_Image_Mouse(kit::Msg_Mouse_Down, right);
  EXPECT_EQ(Zone3D_Window, -1);
  EXPECT_FALSE(kit::Window_Exists(empty));
  EXPECT_EQ(kit::Wgl_Target_Kind(), kit::Wgl_Release);
  EXPECT_EQ(kit::Selected_Target_Id(), Main_Window);
}

}  // namespace
}  // namespace grafel
