// Message boxes, their echo to a unit, the fatal stop and the Info Window, shown through
// the kit's headless backend.
#include "platform/kit/message_windows.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/units/units.h"

namespace {

struct Stopped : std::runtime_error {
  explicit Stopped(int s) : std::runtime_error("stop"), status(s) {}
  int status;
};
struct Blocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Message_Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& r, const std::string&) { throw Blocked(r); });
    kit::Kit_Init();
    kit::Set_Screen_Size(1920, 1080);
    kit::WindowOpen({.title = "Main"});
    gemlat::Reset_Message_Windows();
    osys::Set_Stop_Hook([](int status) { throw Stopped(status); });
    // one file per test: the tests run as parallel processes
    path_ = ::testing::TempDir() + "message_windows_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    ASSERT_EQ(units::Open(7, path_, {.status = "replace"}), 0);
  }
  void TearDown() override {
    units::Close(7);
    osys::Set_Stop_Hook(nullptr);
    kit::headless::Set_Starved_Hook(nullptr);
  }
  // The records written to unit 7 so far.
  std::vector<std::string> Echo() {
    units::Flush(7);
    std::ifstream in(path_);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  std::string path_;
};

using Lines = std::vector<std::string>;

TEST_F(Message_Windows, BoxesUseTheirCodesAndTitles) {
  using namespace kit::headless;
  gemlat::Info_Message("Done");
  gemlat::Warning_Message("Check the cell");
  gemlat::Error_Message("Error Reading the PIK file!");
  EXPECT_TRUE(Transcript_Contains("box information ok \"Information Message\" \"Done\""));
  EXPECT_TRUE(Transcript_Contains("box exclamation ok \"Warning Message\" \"Check the cell\""));
  EXPECT_TRUE(Transcript_Contains("box exclamation ok \"Error Message\" \"Error Reading the PIK file!\""));
  EXPECT_EQ(Echo(), Lines{});   // no unit, no echo

  Set_Script("box no\nbox yes\n");
  gemlat::Show_Titled_Message("Re-load the control file?", "File changed");
  EXPECT_EQ(kit::Exit_Button(), kit::Exit_No);
  gemlat::Show_Titled_Notice("Stop the search?");
  EXPECT_EQ(kit::Exit_Button(), kit::Exit_Ok);
  std::string title80 = "File changed" + std::string(68, ' ');
  EXPECT_TRUE(Transcript_Contains("box question yes/no \"" + title80 + "\" \"Re-load"));
  EXPECT_TRUE(Transcript_Contains("box stop yes/no \"" + std::string(80, ' ') + "\" \"Stop the search?\""));

  // a title of 100 characters is cut to its first 80
  std::string long_title = std::string(80, 'T') + std::string(20, 'x');
  Set_Script("box yes\n");
  gemlat::Show_Titled_Message("q", long_title);
  EXPECT_EQ(gemlat::Titled_Message_Title(), std::string(80, 'T'));
  // the yes/no boxes wait for the user
  EXPECT_THROW(gemlat::Show_Titled_Notice("again?", "t"), Blocked);
}

TEST_F(Message_Windows, EchoRecordsFollowTheBoxes) {
  gemlat::Info_Message("Done", 7);
  EXPECT_EQ(Echo(), (Lines{"  ", "  Done", "  "}));
  units::Rewind(7);
  gemlat::Warning_Message("cell not standard    ", 7);
  EXPECT_EQ(Echo(), (Lines{" ****", " **** WARNING: cell not standard", " ****"}));
  units::Rewind(7);
  gemlat::Error_Message("singular matrix  ", 7, "Invert_Matrix   ");
  EXPECT_EQ(Echo(), (Lines{" ****", " **** ERROR: singular matrix", " ****", "  ",
                           " **** Subroutine: Invert_Matrix"}));
  // the box comes before the echo; the routine name is never in the box
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Error Message\" \"singular matrix  \""));
  EXPECT_FALSE(kit::headless::Transcript_Contains("Invert_Matrix"));
  ASSERT_EQ(units::Open(7, path_, {.status = "replace"}), 0);
  gemlat::Error_Message("no unit", std::nullopt, "Some_Routine");
  EXPECT_EQ(Echo(), Lines{});
}

TEST_F(Message_Windows, FatalErrorsStopWithAFailureStatus) {
  int status = -1;
  try {
    gemlat::Error_Message("cannot go on", 7, std::nullopt, true);
  } catch (const Stopped& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Echo(), (Lines{" ****", " **** ERROR: cannot go on", " ****", "  ", "",
                           " **** The Program Will Stop Here."}));
  // without a unit the box is shown and the program still stops
  kit::headless::Clear_Transcript();
  status = -1;
  try {
    gemlat::Error_Message("cannot go on", std::nullopt, std::nullopt, true);
  } catch (const Stopped& s) {
    status = s.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(kit::headless::Transcript_Contains("\"Error Message\" \"cannot go on\""));
  // fatal false goes on
  EXPECT_NO_THROW(gemlat::Error_Message("minor", 7, std::nullopt, false));
}

TEST_F(Message_Windows, InfoWindowOpensOnFirstUseAndAppendsLines) {
  EXPECT_FALSE(gemlat::Info_Window_Open);
  EXPECT_EQ(gemlat::Info_Window_Handle, -1);
  gemlat::Write_Info_Window("Peak 1: 2theta = 25.3   ");
  ASSERT_TRUE(gemlat::Info_Window_Open);
  int h = gemlat::Info_Window_Handle;
  ASSERT_GT(h, 0);
  kit::Window_Info w = kit::Window_Query(h);
  EXPECT_EQ(w.title, "Info Window");
  EXPECT_EQ(w.height, 540);
  EXPECT_EQ(kit::Current_Window(), 0);   // the main window is current again
  gemlat::Write_Info_Window("   ");            // blanks only: an empty line
  gemlat::Write_Info_Window("Peak 2", 1);      // the mode matters only when opening
  EXPECT_EQ(kit::Editor_Text(h), "Peak 1: 2theta = 25.3\r\n\r\nPeak 2\r\n");
  EXPECT_EQ(gemlat::Info_Window_Handle, h);

  gemlat::Close_Info_Window();
  EXPECT_FALSE(kit::Window_Exists(h));
  EXPECT_FALSE(gemlat::Info_Window_Open);
  EXPECT_EQ(gemlat::Info_Window_Handle, -1);
  kit::headless::Clear_Transcript();
  gemlat::Close_Info_Window();   // not open: the kit is not called
  EXPECT_FALSE(kit::headless::Transcript_Contains("close"));

  // a fresh, empty window after a close, half the height of a 1081-pixel screen
  kit::Set_Screen_Size(1920, 1081);
  gemlat::Write_Info_Window("again");
  EXPECT_EQ(kit::Window_Query(gemlat::Info_Window_Handle).height, 541);
  EXPECT_EQ(kit::Editor_Text(gemlat::Info_Window_Handle), "again\r\n");

  // a window closed behind the module's back is opened again rather than losing lines
  kit::WindowCloseChild(gemlat::Info_Window_Handle);
  gemlat::Write_Info_Window("still here");
  EXPECT_TRUE(kit::Window_Exists(gemlat::Info_Window_Handle));
  EXPECT_EQ(kit::Editor_Text(gemlat::Info_Window_Handle), "still here\r\n");
}

TEST_F(Message_Windows, InfoWindowModesChooseTheEditor) {
  gemlat::Write_Info_Window("x", 1);
  EXPECT_TRUE(kit::Editor_Exists(gemlat::Info_Window_Handle));
  gemlat::Close_Info_Window();
  gemlat::Write_Info_Window("x", 5);   // no editor: the window opens, the line has nowhere to go
  EXPECT_TRUE(gemlat::Info_Window_Open);
  EXPECT_FALSE(kit::Editor_Exists(gemlat::Info_Window_Handle));
  EXPECT_TRUE(kit::headless::Transcript_Contains("child 1 open \"Info Window\""));
}

}  // namespace
