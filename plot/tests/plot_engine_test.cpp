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
#include "plot/main_window/excluded_dialogs.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    Open_Test_Root_Window();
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

TEST_F(Engine, Copy_Profile_Copies_Profile_One_Up_To_The_Limit) {
  std::string xy = "XYDATA\nTITLE one\nTEMP 0\nINTER 1.0 1.0 0 0.0\nCOMM a\nCOMM b\n";
  for (int i = 0; i < 20; ++i) xy += std::to_string(20 + i) + " " + std::to_string(100 + i) + " 10\n";
  for (const char* f : {"one.xy", "two.xy", "three.xy"}) Open_Data_Files(Write(f, xy));
  ASSERT_EQ(Profiles().nperfiles, 3);
  Copy_Profile();
  ASSERT_EQ(Profiles().nperfiles, 4);
  EXPECT_EQ(Profile(4).title.substr(0, 14), "Copy of one.xy");
  EXPECT_EQ(Record(4).prf_file, "<copy>");
  EXPECT_EQ(Profile_Kind(Record(4)), "COPY");
  EXPECT_EQ(Profile(4).y, Profile(1).y);
  Profiles().nperfiles = Max_Profiles;
  kit::headless::Set_Script("box ok\n");
  Copy_Profile();
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  EXPECT_TRUE(kit::headless::Transcript_Contains("The maximum number of profiles has been attained!"));
  Profiles().nperfiles = 4;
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

namespace {

using namespace grafel;

class Excluded : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    Register_Resources();
    init_configure();
    Set_Default_Preferences();
    kit::WindowOpen({.title = "g", .width = 800, .height = 500, .menu = Menu_Root});
    Profiles() = Profile_List{};
    Profiles().nperfiles = 2;
    for (int k = 1; k <= 2; ++k) Record(k).prf_file = "p" + std::to_string(k) + ".dat";
  }
};

TEST_F(Excluded, Insert_Into_Ticked_Profiles_With_Its_Refusals) {
  bool failed = false;
  std::string m;
  // called with 5 and 2, the dialog shows 2 to 5; profile 1 is full, both ticked
  Record(1).nexcl = 100;
  kit::headless::Set_Script("cell 121 1228 3 1 1\ncell 121 1228 3 2 1\npush 121 1\nbox ok\n");
  Insert_Excluded_Region_Dialog(5, 2, failed, m);
  EXPECT_FALSE(failed) << m;
  EXPECT_EQ(Record(1).nexcl, 100);
  ASSERT_EQ(Record(2).nexcl, 1);
  EXPECT_FLOAT_EQ(Record(2).excl_low[0], 2);
  EXPECT_FLOAT_EQ(Record(2).excl_high[0], 5);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Profile No     1 has too many Excluded Regions"));
  struct Case {
    std::string script, message;
  };
  const Case cases[] = {
      {"push 121 2\n", "Cancelled"},
      {"field 121 1225 3\nfield 121 1224 3\ncell 121 1228 3 2 1\npush 121 1\n", "ERROR: minimal X value >= maximal X value"},
      {"push 121 1333\npush 121 1\n", "ERROR: No profile selected to add excluded region"},
  };
  for (const Case& c : cases) {
    kit::headless::Set_Script(c.script);
    Insert_Excluded_Region_Dialog(1, 4, failed, m);
    EXPECT_TRUE(failed);
    EXPECT_EQ(m, c.message);
  }
  EXPECT_EQ(Record(2).nexcl, 1);
  // the administration: delete all after the confirmation
  kit::headless::Set_Script("push 110 1323\nbox ok\npush 110 1\n");
  Admin_Excluded_Regions();
  EXPECT_EQ(Record(1).nexcl, 0);
  EXPECT_EQ(Record(2).nexcl, 0);
  EXPECT_NE(Region_Item_Id(1, 100), Region_Item_Id(2, 0));
}

}  // namespace
