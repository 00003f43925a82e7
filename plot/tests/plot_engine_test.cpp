// The plot engine and the loaders in the program's own process: views of no height or width
// are widened before units are set, and a profile file joins the window's x-space through
// the check of a new profile (converted or refused).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "plot/graphics.h"
#include "plot/plot_state.h"
#include "plot/resources.h"
#include "plot/start_up.h"

namespace {

using namespace grafel;

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    Register_Resources();
    init_configure();
    Set_Default_Preferences();
    kit::WindowOpen({.title = "g", .width = 800, .height = 500, .menu = Menu_Root});
    kit::WStatusBarParts(5);
    Clear_All_Profiles();
    Set_PlotMode_None();
    Xspace_Now() = Xspace_State{};
    dir_ = ::testing::TempDir() + "engine/";
    osys::Make_Directory(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + name) << text;
    return dir_ + name;
  }
  std::string dir_;
};

TEST_F(Engine, Flat_Data_And_A_Log_Top_Below_One_Are_Widened) {
  std::string xy = "XYDATA\nTITLE flat\nTEMP 0\nINTER 1.0 1.0 0 0.0\nCOMM a\nCOMM b\n";
  for (int i = 0; i < 20; ++i) xy += std::to_string(10 + i) + " 0.5 0.1\n";
  Open_Data_Files(Write("flat.xy", xy));
  ASSERT_EQ(Profiles().nperfiles, 1);
  kit::Kit_Clear_Error();
  Plot_ReMake();
  const Window_State& w = Win();
  EXPECT_GT(w.AxisYmax, w.AxisYmin);   // flat intensities: a view of no height, widened
  EXPECT_GT(w.AxisXmax, w.AxisXmin);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_None);
  // a horizontal zoom drag leaves no height either
  Win().ViewYmin = Win().ViewYmax = 0.5f;
  Plot_Refresh();
  EXPECT_GT(w.AxisYmax, w.AxisYmin);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_None);
  // log mode with every intensity below 1: ln of the top is not above 0
  Open_Data_Files(Write("flat2.xy", xy));
  Set_PlotMode_Multi(true);
  Plot_Refresh();
  EXPECT_GT(w.AxisYmax, w.AxisYmin);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_None);
}

TEST_F(Engine, A_Profile_File_Of_Another_Xspace_Is_Refused_Or_Converted) {
  // a 2theta pattern first
  std::string xy = "XYDATA\nTITLE tt\nTEMP 0\nINTER 1.0 1.0 0 0.0\nCOMM a\nCOMM b\n";
  for (int i = 0; i < 20; ++i) xy += std::to_string(20 + i) + " 100 10\n";
  Open_Data_Files(Write("tt.xy", xy));
  ASSERT_EQ(Xspace_Now().Xspace, "2theta");
  // a time-of-flight profile file: refused, with the check's message
  std::string tof = "Title: tof\n  1      2     1.54056     1.54439     0.00000  7000.00000     0.00000    1\n0 0 0\n"
                    " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  tof += "  10000.0000\t   100.0\t    90.0\t    10.0\t    50.0\n  10010.0000\t   100.0\t    90.0\t    10.0\t    50.0\n";
  kit::headless::Set_Script("box ok\n");
  Open_Prf_File(Write("tof.prf", tof));
  EXPECT_EQ(Profiles().nperfiles, 1);
  EXPECT_FALSE(Profiles().prf_loaded);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Present space: 2theta, file in TOF,"));
  // in d-space a 2theta profile file is converted as it comes
  Lambda1(Profile(1)) = 1.54056f;
  int ierr = -1;
  std::string m;
  Convert_Xspace("d-space", ierr, m);
  ASSERT_EQ(ierr, 0) << m;
  Open_Prf_File(std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/rutile_prf3.prf");
  ASSERT_EQ(Profiles().nperfiles, 2);
  const auto& p = Profile(2);
  EXPECT_NEAR(p.x[0], 1.54056 / (2 * std::sin((37.0 - 0.015) / 2 * M_PI / 180)), 1e-4);   // reversed: d ascends
  EXPECT_LT(p.x.front(), p.x.back());
  EXPECT_EQ(Xspace_Now().Xspace, "d-space");
}

}  // namespace
