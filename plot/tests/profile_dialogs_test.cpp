// The transformation dialogs of the Profiles menu and the offset and scaling mouse modes:
// the scaling map and its refusal at a reference equal to the present value, offsets that
// move the excluded regions, a grid of as many rows as profiles, the shift steps, the
// normalisation refusals, and the gestures with their confirmation texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/drawing/graphics.h"
#include "plot/io/data_files.h"
#include "plot/state/plot_state.h"
#include "plot/main_window/profile_dialogs.h"
#include "plot/main_window/calc_mode.h"
#include "plot/main_window/playing.h"
#include "plot/main_window/profile_lists.h"
#include "plot/main_window/profile_mouse.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

// Fixture for the tests of the Profiles menu. Opening the window loads no patterns, so each test
// calls Load with the number it needs. The patterns, their records and the plot state are reached
// through global accessors. A test that changes them directly must also renew the limits and the
// plot, as the scaling tests do.
class Profiles_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Open_Test_Root_Window(1200, 800);
    kit::headless::Clear_Transcript();
  }
  // n patterns of 11 points, x 10..20, y 100..200 (+ 10 k), one excluded region 12..13.
  void Load(int n) {
    // Profiles and records are numbered from 1, while the points and the excluded regions inside
    // them count from 0.
    for (int k = 1; k <= n; ++k) {
      Diffraction_Pattern_Type& p = Profile(k);
      // The fresh value empties x and y, so the push_back calls below cannot append to points left
      // from an earlier Load.
      p = Diffraction_Pattern_Type{};
      p.npts = 11;
      for (int i = 0; i <= 10; ++i) {
        p.x.push_back(10.0f + i);
        // Profile 1 runs from 110 to 210 and profile 3 from 130 to 230. The values rise with i,
        // which is why the first and last points can serve as ymin and ymax below.
        p.y.push_back(100.0f + 10.0f * i + 10.0f * k);
      }
      p.xmin = 10;
      p.xmax = 20;
      p.ymin = p.y.front();
      p.ymax = p.y.back();
      // The monitors differ on purpose: with three profiles they are 1000, 2000 and 3000, whose
      // average equals that of profile 2.
      p.monitor = 1000.0f * k;
      p.scattering_variable = "2theta";
      Record(k) = Prf_Record{};
      Record(k).file_kind = "DATA";
      Record(k).prf_file = "p" + std::to_string(k) + ".dat";
      Record(k).nexcl = 1;
      Record(k).excl_low[0] = 12;
      Record(k).excl_high[0] = 13;
    }
    Profiles().nperfiles = n;
    Xspace_Now().Xspace = "2theta";
    Uniform_Profiles = true;
    Plot_ReMake();
  }
  static bool Has(const std::string& t) { return kit::headless::Transcript_Contains(t); }
  // The file name without trailing blanks. For a name that is empty or all blanks,
  // find_last_not_of gives npos, adding 1 wraps it to 0, and the result is an empty string.
  static std::string Trim_Name(int k) {
    const std::string& f = Record(k).prf_file;
    return f.substr(0, f.find_last_not_of(' ') + 1);
  }
  // Builds the mouse message for a point given in plot coordinates. The target window and its
  // units are selected first, then the point is converted to the window position that the mouse
  // handlers receive. Set up the view before calling this.
  static kit::Win_Message At(double px, double py, int button = 1) {
    kit::Win_Message m;
    kit::IGrSelect(kit::Target_Window, 0);
    Window_Units();
    kit::Plot_To_Units(px, py, m.gx, m.gy);
    m.value1 = button;
    return m;
  }
};

TEST_F(Profiles_Test, Scaling_Map_Keeps_The_Reference_And_Refuses_A_Present_Value_Equal_To_It) {
  struct Case {
    double r, p, n, x, mapped;
  };
  // Each map keeps r in place and takes p to n, so the slope is (n - r) / (p - r). For r = 5, p =
  // 10, n = 20 that is s = 3 and o = -10: x = 5 stays 5 and x = 10 becomes 20. The last case has p
  // below the reference, with s = 1/3.
  for (const Case& c : {Case{0, 10, 20, 7, 14}, Case{5, 10, 20, 5, 5}, Case{5, 10, 20, 10, 20}, Case{2, -1, 1, 2, 2}}) {
    double s = 0, o = 0;
    std::string m;
    ASSERT_TRUE(Scaling_Map(c.r, c.p, c.n, s, o, m));
    EXPECT_DOUBLE_EQ(s * c.x + o, c.mapped);
  }
  double s = 0, o = 0;
  std::string m;
  // With r equal to p the slope would divide by zero, so the call must return false and fill in a
  // message.
  EXPECT_FALSE(Scaling_Map(3, 3, 5, s, o, m));
  EXPECT_FALSE(m.empty());
  // typed in the dialog: the refusal is said and the dialog waits; Cancel leaves all as it was
  Load(2);
  // The fields repeat the 3, 3, 5 of the direct call above. The first push of button 1 is refused,
  // so the script still needs button 2 to close the dialog.
  kit::headless::Set_Script(
      "field 154 1417 0\nfield 154 1418 3\nfield 154 1419 3\nfield 154 1420 5\npush 154 1332\npush 154 1\npush 154 2\n");
  Profile_Dialog_Command(40124);
  EXPECT_TRUE(Has("The present value equals the reference value"));
  EXPECT_FLOAT_EQ(Profile(1).x[0], 10);
}

TEST_F(Profiles_Test, Offset_Dialog_Moves_The_Chosen_Profiles_And_Their_Regions) {
  // more profiles than the grid used to hold: every one has its row
  Load(400);
  Record(2).file_kind = "MONO";
  // The script asks for an offset of 1 in x and 10 in y, so the first point of profile 1 goes from
  // (10, 110) to (11, 120).
  kit::headless::Set_Script("field 105 1343 0\nfield 105 1341 1\nfield 105 1342 10\npush 105 1332\npush 105 1\n");
  Profile_Dialog_Command(40149);
  EXPECT_EQ(State().MoveMode, 0);
  EXPECT_FLOAT_EQ(Profile(1).x[0], 11);
  EXPECT_FLOAT_EQ(Profile(1).xmax, 21);
  EXPECT_FLOAT_EQ(Profile(1).y[0], 120);
  // The region 12..13 becomes 13..14 and so still covers the same points; left behind, it would
  // exclude their neighbours.
  EXPECT_FLOAT_EQ(Record(1).excl_low[0], 13);
  EXPECT_FLOAT_EQ(Record(1).excl_high[0], 14);
  EXPECT_FLOAT_EQ(Profile(2).x[0], 10);   // "MONO": not chosen by Select all
  EXPECT_FLOAT_EQ(Profile(400).x[0], 11);
  // nothing chosen
  kit::headless::Set_Script("push 152 1\n");
  Profile_Dialog_Command(40115);
  EXPECT_TRUE(Has("No files have been selected for scaling Y. Operation cancelled"));
  // manual: the mouse mode with the prompt
  kit::headless::Set_Script("push 154 1332\npush 154 1\n");
  Profile_Dialog_Command(40124);
  EXPECT_EQ(State().MoveMode, 5);
  EXPECT_TRUE(Has("Select pivot reference point to scaling X"));
}

TEST_F(Profiles_Test, Shift_Steps_And_Normalisation) {
  Load(3);
  // Profile k is raised by (k - 1) times the step: with 100, the first points 110, 120 and 130
  // become 110, 220 and 330.
  kit::headless::Set_Script("field 143 1335 100\npush 143 1\n");
  Profile_Dialog_Command(40141);
  EXPECT_FLOAT_EQ(Profile(1).y[0], 110);
  EXPECT_FLOAT_EQ(Profile(2).y[0], 220);
  EXPECT_FLOAT_EQ(Profile(3).y[0], 330);
  kit::headless::Set_Script("field 143 1335 150\npush 143 1\n");
  Profile_Dialog_Command(40141);
  // A new step replaces the old one instead of adding to it: 120 + 150 = 270, where adding to the
  // shifted 220 would give 370.
  EXPECT_FLOAT_EQ(Profile(2).y[0], 270);
  EXPECT_FLOAT_EQ(Profile(3).y[0], 430);
  // normalisation to a typed 0: the average monitor (2000)
  kit::headless::Set_Script("field 146 1346 0\npush 146 1\n");
  Profile_Dialog_Command(40026);
  // The factor is the average divided by the profile's own monitor: 2000 / 1000 = 2 here, and 2000
  // / 2000 = 1 for profile 2, which keeps its shifted 270.
  EXPECT_FLOAT_EQ(Profile(1).y[0], 110 * 2.0f);
  EXPECT_FLOAT_EQ(Profile(2).ymin, 270);
  // the refusals, before any dialog
  struct Refusal {
    std::function<void()> set;
    int cmd;
    const char* message;
  };
  // The rows build on each other, because no state is reset between them. The second must report
  // non-uniform profiles although the monitor of profile 2 is still 0, and the last sets nothing
  // because it relies on prf_loaded from the third. Reordering the rows changes what they test.
  for (const Refusal& r : {Refusal{[] { Profile(2).monitor = 0; }, 40026, "some profile has no valid monitor"},
                           Refusal{[] { Uniform_Profiles = false; }, 40026, "non-uniform profiles"},
                           Refusal{[] { Profiles().prf_loaded = true; }, 40026, "Profile PRF in memory. Operation not permitted"},
                           Refusal{[] {}, 40141, "Profile PRF in memory. Operation not permitted"}}) {
    r.set();
    bool failed = false;
    std::string m;
    if (r.cmd == 40026) Normalize_Profiles_Monitor(failed, m);
    else Shift_Profiles(failed, m);
    EXPECT_TRUE(failed);
    EXPECT_NE(m.find(r.message), std::string::npos) << r.message;
  }
}

TEST_F(Profiles_Test, Offset_By_A_Dragged_Arrow) {
  Load(2);
  Set_PlotMode_Multi();
  Plot_Refresh();
  // Indexed by profile number with element 0 as padding, so only profile 1 is selected and profile
  // 2 must stay where it is.
  std::vector<int> sel = {0, 1, 0};
  State().MoveMode = 3;
  Win().ViewYmin = Win().AxisYmin;
  kit::headless::Set_Script("box ok\n");
  // The arrow from (12, 150) to (14, 200) is an offset of 2 in x and 50 in y. The results are
  // compared with a tolerance because the points pass through window units and back.
  const kit::Win_Message a = At(12, 150), b = At(14, 200);
  MouseMovement_OffsetAlign(kit::Msg_Mouse_Down, a, sel);
  MouseMovement_OffsetAlign(kit::Msg_Mouse_Move, b, sel);
  MouseMovement_OffsetAlign(kit::Msg_Mouse_Up, b, sel);
  EXPECT_EQ(State().MoveMode, 0);
  EXPECT_TRUE(Has("the relative position:    2.000 ,     50.0")) << kit::headless::Transcript();
  EXPECT_NEAR(Profile(1).x[0], 12, 1e-3);
  EXPECT_NEAR(Profile(1).y[0], 160, 1e-2);
  EXPECT_NEAR(Record(1).excl_low[0], 14, 1e-3);
  EXPECT_FLOAT_EQ(Profile(2).x[0], 10);
}

TEST_F(Profiles_Test, Scaling_X_By_Reference_And_Drag_And_A_Reference_At_Zero_Refused) {
  Load(1);
  for (float& x : Profile(1).x) x += 10;   // 20..30
  Profile(1).xmin = 20;
  Profile(1).xmax = 30;
  Plot_ReMake();
  std::vector<int> sel = {0, 1};
  State().MoveMode = 5;
  kit::headless::Set_Script("box ok\n");
  // The first click, pressed and released at 22, sets the reference. The second press drags it to
  // 23.1, a factor of 23.1 / 22 = 1.05 about zero, so the first point goes from 20 to 21.
  const kit::Win_Message p = At(22, 150), q = At(22, 150), e = At(23.1, 150);
  MouseMovement_ScaleX(kit::Msg_Mouse_Move, p, sel);
  MouseMovement_ScaleX(kit::Msg_Mouse_Down, p, sel);
  MouseMovement_ScaleX(kit::Msg_Mouse_Up, q, sel);   // the reference
  MouseMovement_ScaleX(kit::Msg_Mouse_Down, p, sel);
  MouseMovement_ScaleX(kit::Msg_Mouse_Move, e, sel);
  MouseMovement_ScaleX(kit::Msg_Mouse_Up, e, sel);
  EXPECT_EQ(State().MoveMode, 0);
  EXPECT_TRUE(Has("X' = 1.0500X0.0000")) << kit::headless::Transcript();
  EXPECT_NEAR(Profile(1).x[0], 21, 1e-3);
  EXPECT_EQ(Scaling_Equation("X", 1.05f), "X' = 1.0500X0.0000");
  // a first click moved vertically: refused
  State().MoveMode = 5;
  kit::headless::Clear_Transcript();
  // Press and release are 40 apart in y, so this does not count as a click on a reference.
  MouseMovement_ScaleX(kit::Msg_Mouse_Down, At(25, 150), sel);
  MouseMovement_ScaleX(kit::Msg_Mouse_Up, At(25, 190), sel);
  EXPECT_TRUE(Has("Error selecting X ref. Try again!"));
  // A press of button 3 leaves the scaling mode.
  MouseMovement_ScaleX(kit::Msg_Mouse_Down, At(25, 150, 3), sel);
  EXPECT_EQ(State().MoveMode, 0);
}

TEST_F(Profiles_Test, Scaling_Y_With_The_Reference_At_Zero_Is_Refused) {
  Load(1);
  for (float& y : Profile(1).y) y -= 150;   // -40..60
  Profile(1).ymin = -40;
  Profile(1).ymax = 60;
  Plot_ReMake();
  // The view must take in both 0 and 30 and be redrawn before At converts those positions.
  Win().ViewYmin = -50;
  Win().ViewYmax = 70;
  Plot_Refresh();
  std::vector<int> sel = {0, 1};
  State().MoveMode = 4;
  // Point 3 is at 140 - 150 = -10. Point 4 lies at 0 and would not show a scaling, since any
  // factor leaves it there.
  const float before = Profile(1).y[3];
  // With the reference at 0, the drag to 30 would need the factor 30 / 0.
  const kit::Win_Message z = At(15, 0);
  MouseMovement_ScaleY(kit::Msg_Mouse_Move, z, sel);
  MouseMovement_ScaleY(kit::Msg_Mouse_Down, z, sel);
  MouseMovement_ScaleY(kit::Msg_Mouse_Up, z, sel);
  MouseMovement_ScaleY(kit::Msg_Mouse_Down, z, sel);
  MouseMovement_ScaleY(kit::Msg_Mouse_Move, At(15, 30), sel);
  MouseMovement_ScaleY(kit::Msg_Mouse_Up, At(15, 30), sel);
  EXPECT_TRUE(Has("The Y reference is at 0")) << kit::headless::Transcript();
  EXPECT_FLOAT_EQ(Profile(1).y[3], before);
  EXPECT_EQ(State().MoveMode, 0);
}

}  // namespace

namespace {

using namespace grafel;

// In the scripts a cell line gives dialog, grid, column, row and value, so the two cells tick rows
// 2 and 4.
TEST_F(Profiles_Test, Delete_Keeps_The_Order_Of_The_Rest_And_No_Returns_To_The_Grid) {
  Load(5);
  // profiles 2 and 4 ticked; No first (back to the grid, ticks kept), then OK and Yes
  kit::headless::Set_Script("cell 138 1220 2 2 1\ncell 138 1220 2 4 1\npush 138 1\nbox no\npush 138 1\nbox yes\n");
  Profile_List_Command(40037);
  EXPECT_TRUE(Has("The following profiles will be delete:"));
  // The remaining profiles close up to 1..3: the old 3 becomes 2 and the old 5 becomes 3.
  ASSERT_EQ(Profiles().nperfiles, 3);
  EXPECT_EQ(Trim_Name(1), "p1.dat");
  EXPECT_EQ(Trim_Name(2), "p3.dat");
  EXPECT_EQ(Trim_Name(3), "p5.dat");
  // all of them: an empty window in plot mode none
  kit::headless::Set_Script("push 138 1409\npush 138 1\nbox yes\n");
  Profile_List_Command(40037);
  EXPECT_EQ(Profiles().nperfiles, 0);
  EXPECT_TRUE(Mode_Is("none"));
}

TEST_F(Profiles_Test, Sort_By_Custom_Keys_And_By_Temperature) {
  Load(3);
  for (int k = 1; k <= 3; ++k) Profile(k).tsample = 100.0f * k;
  // the custom column typed 3, 1, 2: ascending gives p2, p3, p1; then temperature descending
  kit::headless::Set_Script("cell 142 1290 4 1 3\ncell 142 1290 4 2 1\ncell 142 1290 4 3 2\nfield 142 1023 1\n"
                            "push 142 1320\nfield 142 1022 1\nfield 142 1291 1\npush 142 1320\npush 142 1\n");
  // Both sorts happen in one dialog, and the later one, by temperature, decides the final order
  // p3, p2, p1.
  Sort_Profiles_Dialog();
  EXPECT_EQ(Trim_Name(1), "p3.dat");   // the highest temperature first
  EXPECT_EQ(Trim_Name(3), "p1.dat");
  kit::headless::Set_Script("cell 142 1290 4 1 3\ncell 142 1290 4 2 1\ncell 142 1290 4 3 2\nfield 142 1023 1\n"
                            "push 142 1320\npush 142 1\n");
  // The typed keys belong to the rows as they stand now, not to the original profile numbers.
  // Field 1291 is not set this time, and the order is ascending again.
  Sort_Profiles_Dialog();   // p3 p2 p1 with keys 3 1 2: p2, p1, p3
  EXPECT_EQ(Trim_Name(1), "p2.dat");
  EXPECT_EQ(Trim_Name(2), "p1.dat");
  EXPECT_EQ(Trim_Name(3), "p3.dat");
}

TEST_F(Profiles_Test, Show_Sets_The_Shown_Flags) {
  Load(3);
  kit::headless::Set_Script("push 119 1408\ncell 119 1033 3 2 1\npush 119 1\npush 119 2\n");
  Profile_List_Command(40023);
  EXPECT_FALSE(State().ProfileVisible[1]);
  EXPECT_TRUE(State().ProfileVisible[2]);
  EXPECT_FALSE(State().ProfileVisible[3]);
  EXPECT_TRUE(State().ShowYcalc);   // no profile file: the curve flags stay
}

}  // namespace

namespace {

using namespace grafel;

TEST_F(Profiles_Test, Playing_Without_Repeat_Stops_At_The_Last_Profile) {
  Load(3);
  kit::headless::Set_Script("field 147 1353 0\npush 147 1348\ntimer 147\ntimer 147\ntimer 147\npush 147 1351\n");
  Profile_List_Command(40158);
  const std::string t = kit::headless::Transcript();
  // Each search starts where the previous name was found, so the names must appear in this order.
  // A name that is missing gives npos, and the searches after it then fail too.
  const std::size_t a = t.find("p1.dat"), b = t.find("p2.dat", a), c = t.find("p3.dat", b);
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  EXPECT_NE(c, std::string::npos);
  EXPECT_EQ(t.find("p1.dat", c), std::string::npos) << t;   // no repeat: it stays at 3
  EXPECT_FALSE(kit::Timer_Running(147));
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(State().ProfileVisible[static_cast<std::size_t>(k)]);   // restored
  // reverse and repeat: a step from profile 1 goes to the last one
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("field 147 1355 1\npush 147 1354\npush 147 1351\n");
  Profile_List_Command(40158);
  const std::string u = kit::headless::Transcript();
  // Looks for p3.dat only after the first p1.dat; if p1.dat is missing the search starts at npos
  // and the check fails.
  EXPECT_NE(u.find("p3.dat", u.find("p1.dat")), std::string::npos) << u;
}

TEST_F(Profiles_Test, Spectral_Line_Wavelengths_From_The_Anode_Table_Or_Typed) {
  Load(1);
  // Close to the Cu line but not equal to it: the dialog recognises the anode, and OK then stores
  // the table's 1.54059 in place of 1.5406.
  Lambda1(Profile(1)) = 1.5406f;
  kit::headless::Set_Script("push 191 1\n");
  Spectral_Lines_Settings();   // Cu chosen: its three lines
  EXPECT_FLOAT_EQ(Lambda1(Profile(1)), 1.54059f);
  EXPECT_FLOAT_EQ(Lambda2(Profile(1)), 1.54431f);
  EXPECT_FLOAT_EQ(Calc_State().Lambda_Kbeta, 1.3922f);
  // K-beta typed 0: refused, the dialog stays; then Mo chosen
  kit::headless::Set_Script("cell 191 1713 1 3 0\npush 191 1\nfield 191 1712 5\npush 191 1\n");
  Spectral_Lines_Settings();
  EXPECT_TRUE(Has("One or more values were zeros!"));
  EXPECT_FLOAT_EQ(Lambda1(Profile(1)), 0.70932f);
  // 1.60 matches no anode: "User define" with an empty grid
  Lambda1(Profile(1)) = 1.60f;
  kit::headless::Set_Script("push 191 1\npush 191 2\n");
  Spectral_Lines_Settings();
  EXPECT_TRUE(Has("Some values were undefined"));
  EXPECT_FLOAT_EQ(Lambda1(Profile(1)), 1.60f);
  // typed texts that are no wavelength a float holds are undefined; a Fortran D exponent reads
  struct Typed {
    const char* text;
    bool taken;
  };
  // 1e300 is beyond the range of a float, 0x1p0 is a hexadecimal form, inf is not finite and "1.5
  // 2" has text after the number. Blanks around a number are accepted.
  for (const Typed& c : {Typed{"1e300", false}, Typed{"0x1p0", false}, Typed{"inf", false}, Typed{"1.5 2", false},
                         Typed{" 1.5406D0 ", true}}) {
    // Without this, the refusal message of an earlier case would still be found when the accepted
    // one is checked.
    kit::headless::Clear_Transcript();
    Lambda1(Profile(1)) = 1.60f;
    // The second and third cells hold valid wavelengths, so the first alone decides whether the
    // values are taken.
    kit::headless::Set_Script(std::string("cell 191 1713 1 1 ") + c.text + "\ncell 191 1713 1 2 1.5444\n"
                              "cell 191 1713 1 3 1.3922\npush 191 1\npush 191 2\n");
    Spectral_Lines_Settings();
    EXPECT_EQ(Has("Some values were undefined"), !c.taken) << c.text;
    EXPECT_FLOAT_EQ(Lambda1(Profile(1)), c.taken ? 1.5406f : 1.60f) << c.text;
  }
}

}  // namespace
