// The quick-view window driven as the user drives it: a folder scanned (an unreadable file
// named in the "Attention" box), paged, zoomed by mouse, and its profile set into the main
// window; the limits of the folder list and of the main window's store.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"
#include "plot/quickview/quick_view.h"

using namespace grafel;

namespace {

const std::string kPrf = std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/";

class Quick_View : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    kit::headless::Clear_Transcript();
    Set_Default_Preferences();
    Clear_All_Profiles();
    State().PlotMode = "none";
    QuickView() = QuickView_State{};
    kit::Window_Spec root;
    root.width = 800;
    root.height = 500;
    kit::WindowOpen(root);
    dir_ = ::testing::TempDir() + "grafel_quick_view/";
    osys::Make_Directory(dir_);
  }
  // Runs the script through the window's handler until the script is used up.
  void Run(const std::string& script) {
    kit::headless::Set_Script(script);
    while (kit::headless::Remaining_Lines() > 0) {
      int kind = 0;
      kit::Win_Message m;
      kit::WMessage(kind, m);
      if (QuickView().QuickView_Open && m.win == QuickView().QuickView_Window) ihand_winqvprf(kind, m);
    }
  }
  std::string Status(int part) { return kit::Status_Bar_Text(QuickView().QuickView_Window, part); }
  std::string dir_;
};

TEST_F(Quick_View, A_Folder_Is_Scanned_Paged_Zoomed_And_Handed_To_The_Main_Window) {
  const std::string f = dir_ + "four/";
  osys::Make_Directory(f);
  osys::Copy_File(kPrf + "rutile_prf3.prf", f + "a.prf");
  osys::Copy_File(kPrf + "rutile_prf-3.prf", f + "b.prf");
  osys::Copy_File(kPrf + "rutile_prf1.prf", f + "c.prf");
  osys::Copy_File(kPrf + "rutile_two_phases_prf3.prf", f + "d.prf");
  std::ofstream(f + "e.lnt") << "not a profile\n";
  Open_QuickView_Window();
  const int w = QuickView().QuickView_Window;
  ASSERT_GT(w, 0);
  EXPECT_TRUE(kit::Command_Greyed(40131));
  const std::string W = " " + std::to_string(w);
  Run("menu 40127" + W + "\ndir " + f + "\nbox ok\n");
  const std::string t = kit::headless::Transcript();
  EXPECT_NE(t.find("Unknown format files:"), std::string::npos) << t;
  EXPECT_NE(t.find("e.lnt"), std::string::npos) << t;
  EXPECT_EQ(QuickView().QuickView_Count, 4);
  EXPECT_EQ(Status(2), "( 1 / 004 )");
  EXPECT_NE(Status(1).find("a.prfTemperature:"), std::string::npos) << Status(1);
  EXPECT_TRUE(kit::Command_Greyed(40103));
  EXPECT_FALSE(kit::Command_Greyed(40131));
  EXPECT_FALSE(kit::Command_Greyed(40126));
  {
    std::string msg;
    const kit::Image img = kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, QuickView().QuickView_Bitmap));
    EXPECT_TRUE(kit::Compare_Picture(img, std::string(RVS_TEST_DATA) + "/quick_view.png", 8, 0.002,
                                     dir_ + "quick_view", msg))
        << msg;
  }
  // Zoom by a drag, then paging keeps the zoom; a right click goes back to the whole profile.
  const auto full = QuickView().Full_Limits;
  Run("umouse down" + W + " 400 300 1\numouse move" + W + " 600 500 1\numouse up" + W + " 600 500 1\n");
  const auto zoom = QuickView().Drawn_Limits;
  EXPECT_GT(zoom[0], full[0]);
  EXPECT_LT(zoom[1], full[1]);
  Run("menu 40131" + W + "\n");
  EXPECT_EQ(Status(2), "( 002 / 004 )");
  EXPECT_FLOAT_EQ(QuickView().Drawn_Limits[0], zoom[0]);
  Run("menu 40103" + W + "\n");
  EXPECT_EQ(Status(2), "( 001 / 004 )");
  EXPECT_TRUE(kit::Command_Greyed(40103));
  // A drag shorter than 0.02 in x does not zoom.
  Run("umouse down" + W + " 500 300 1\numouse up" + W + " 500.001 500 1\n");
  EXPECT_FLOAT_EQ(QuickView().Drawn_Limits[0], zoom[0]);
  Run("umouse down" + W + " 500 300 3\n");
  EXPECT_EQ(QuickView().Drawn_Limits, full);
  // The pointer read-out.
  Run("umouse move" + W + " 600 400\n");
  EXPECT_EQ(Status(3).substr(0, 3), "X= ");
  // Set into the main window: refused in a mode that cannot take it, added in mode none.
  State().PlotMode = "calculation";
  Run("menu 40126" + W + "\nbox ok\n");
  EXPECT_NE(kit::headless::Transcript().find("Unable to add profile to main"), std::string::npos);
  EXPECT_EQ(Profiles().nperfiles, 0);
  State().PlotMode = "none";
  Run("menu 40126" + W + "\n");
  EXPECT_EQ(Profiles().nperfiles, 1);
  EXPECT_EQ(Profile(1).npts, QuickView().QuickView_Profile.npts);
  // The close box in mode none switches the mouse messages off.
  kit::Message_Enable(kit::Msg_Mouse_Move, true);
  State().PlotMode = "none";
  Run("close" + W + "\n");
  EXPECT_FALSE(QuickView().QuickView_Open);
  EXPECT_FALSE(kit::Window_Exists(w));
  EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Mouse_Move));
}

TEST_F(Quick_View, Folder_And_Store_Limits) {
  // No profile file; more files than the list and its three-digit counter hold.
  const std::string none = dir_ + "none/";
  osys::Make_Directory(none);
  Open_QuickView_Window();
  const std::string W = " " + std::to_string(QuickView().QuickView_Window);
  Run("menu 40127" + W + "\ndir " + none + "\nbox ok\n");
  EXPECT_NE(kit::headless::Transcript().find("No PRF/LNT file in the selected directory"), std::string::npos);
  const std::string many = dir_ + "many/";
  osys::Make_Directory(many);
  for (int i = 0; i < QuickView_Max_Files + 1; ++i) std::ofstream(many + std::to_string(i) + ".prf") << "x\n";
  Run("menu 40127" + W + "\ndir " + many + "\nbox ok\n");
  EXPECT_NE(kit::headless::Transcript().find("Too many PRF/LNT (> 999) files in the selected directory"),
            std::string::npos);
  // One readable file: paging stays off; a full main store refuses the profile.
  const std::string one = dir_ + "one/";
  osys::Make_Directory(one);
  osys::Copy_File(kPrf + "rutile_prf3.prf", one + "r.prf");
  Run("menu 40127" + W + "\ndir " + one + "\n");
  EXPECT_TRUE(kit::Command_Greyed(40103));
  EXPECT_TRUE(kit::Command_Greyed(40131));
  EXPECT_FALSE(kit::Command_Greyed(40126));
  Profiles().nperfiles = Max_Profiles;
  Run("menu 40126" + W + "\nbox ok\n");
  EXPECT_NE(kit::headless::Transcript().find("The maximum number of profiles has been attained!"), std::string::npos);
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  Profiles().nperfiles = 0;
  EXPECT_EQ(QuickView_Temperature_Text(300.0f), "   Temperature:   300.00 K --    26.84 C");
}

}  // namespace
