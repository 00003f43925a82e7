// The preferences file and the recent-files list, in the program's own process.
#include <gtest/gtest.h>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include "plot/io/recent_files.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/quickview/quick_view.h"
#include "platform/kit/graphics.h"

namespace {

using namespace grafel;

class Preferences_File : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    init_configure();
    Prefs() = Preferences{};
    Set_Default_Preferences();
  }
};

TEST_F(Preferences_File, Written_File_Reads_Back_Line_By_Line) {
  Prefs().Profile[3].Line_Colour = RGB(1, 2, 3);
  Prefs().Title_Multi = "My multi title";
  Prefs().Hide_Negative = false;
  Prefs().Contour_Custom_Colours[19] = 77;
  Prefs().Width = 1024;
  Cfg().Refinement_Exe = "/opt/suite/bin/a-refinement-build-of-our-own";   // neither name, over 30 characters
  Cfg().Console_Prefix = "xterm -T <console> -e";                           // holds "<"
  const std::string text = Preferences_Text();
  int lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 59);
  Set_Default_Preferences();
  Cfg().Refinement_Exe = "rivanow";
  Cfg().Console_Prefix = "xterm -e";
  Prefs().Width = 800;
  bool failed = true;
  std::string msg;
  Read_Preferences_Text(text, failed, msg);
  ASSERT_FALSE(failed) << msg;
  EXPECT_EQ(Prefs().Profile[3].Line_Colour, RGB(1, 2, 3));
  EXPECT_EQ(Prefs().Title_Multi, "My multi title");
  EXPECT_FALSE(Prefs().Hide_Negative);
  EXPECT_EQ(Prefs().Contour_Custom_Colours[19], 77);
  EXPECT_EQ(Prefs().Width, 1024);
  EXPECT_EQ(Cfg().Refinement_Exe, "/opt/suite/bin/a-refinement-build-of-our-own");
  EXPECT_EQ(Cfg().Console_Prefix, "xterm -T <console> -e");
  EXPECT_EQ(Preferences_Text(), text);
}

// The lines as gfortran writes the same values with the same edit lists.
TEST_F(Preferences_File, Default_Lines_Match_Gfortran) {
  const std::string text = Preferences_Text();
  std::vector<std::string> l;
  for (std::size_t a = 0, e; a < text.size(); a = e + 1) {
    e = text.find('\n', a);
    l.push_back(text.substr(a, e - a));
  }
  ASSERT_EQ(l.size(), 59u);
  EXPECT_EQ(l[3], "  800  500   8571010  16711680  T");
  EXPECT_EQ(l[5], "  F  T");
  EXPECT_EQ(l[16], "       255         0         1       255         2         5  T");
  EXPECT_EQ(l[41], "     32768         1  F");
  EXPECT_EQ(l[42], "  12632256  T  F  T  T");
  Prefs().Width = 123456;
  EXPECT_EQ(Preferences_Text().substr(Preferences_Text().find("<-- Main window Preferences -->\n") + 32, 33),
            "*****  500   8571010  16711680  T");
}

TEST_F(Preferences_File, Older_Files_Damaged_Files_And_Their_Messages) {
  // An older file without lines 14 and 15: both given back, the values kept.
  std::string text = Preferences_Text();
  std::vector<std::string> lines;
  for (std::size_t a = 0, e; a < text.size(); a = e + 1) {
    e = text.find('\n', a);
    lines.push_back(text.substr(a, e - a));
  }
  std::string older;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i != 13 && i != 14) older += lines[i] + "\n";
  Cfg().Refinement_Exe = "keep-me";
  bool failed = true;
  std::string msg;
  Read_Preferences_Text(older, failed, msg);
  EXPECT_FALSE(failed) << msg;
  EXPECT_EQ(Cfg().Refinement_Exe, "keep-me");
  struct Case {
    std::size_t keep;   // lines kept
    const char* message;
  };
  const Case cases[] = {{0, "Error reading line 1 of header"},
                        {3, "Error reading main window preferences values"},
                        {28, "Error reading title section graphic 2D"},
                        {42, "Error reading PRF preferences values"},
                        {58, "Error reading QuickView preferences values"}};
  for (const Case& c : cases) {
    std::string cut;
    for (std::size_t i = 0; i < c.keep; ++i) cut += lines[i] + "\n";
    Read_Preferences_Text(cut, failed, msg);
    EXPECT_TRUE(failed);
    EXPECT_EQ(msg, c.message);
  }
  // A width beyond I5 writes asterisks, and the next read reports the line.
  Prefs().Width = 123456;
  Read_Preferences_Text(Preferences_Text(), failed, msg);
  EXPECT_EQ(msg, "Error reading main window preferences values");
  Read_Preferences_File("/no/such/file", failed, msg);
  EXPECT_EQ(msg, "Unable to read setting file");
}

TEST_F(Preferences_File, The_Dialog_Keeps_Marker_Types_A_Row_Cannot_Show_And_Applies_Changes) {
  Register_Resources();
  Register_Preferences_Dialogs();
  kit::WindowOpen({.title = "g", .width = 800, .height = 500, .menu = Menu_Root});
  Prefs().Profile[2].Marker_Type = 7;   // custom5 in row 3, a row of six entries
  Prefs().Profile[8].Marker_Type = 8;
  // row 2: line style "-None-"; row 5: match off, then its marker colour; Apply; Exit
  kit::headless::Set_Script(
      "field 116 1205 1\nfield 116 1128 0\npush 116 1203\ncolour 0 0 0\n"
      "field 118 1563 /opt/rivano-suite/bin/a-refinement-program-of-our-own\nfield 118 1236 0\n"
      "field 125 1442 2\npush 125 1506\nfield 125 1281 5\npush 114 1066\ncolour 1 2 3\n"
      "push 115 1\npush 115 2\n");
  Open_Preferences_Dialog();
  EXPECT_EQ(Prefs().Profile[2].Marker_Type, 7);
  EXPECT_EQ(Prefs().Profile[8].Marker_Type, 8);
  EXPECT_EQ(Prefs().Profile[0].Marker_Type, 2);
  EXPECT_EQ(Prefs().Profile[1].Line_Style, -1);
  EXPECT_FALSE(Prefs().Profile[4].Match_Colour);
  EXPECT_EQ(Prefs().Profile[4].Marker_Colour, 0);
  EXPECT_EQ(Prefs().Profile[4].Line_Colour, RGB(255, 0, 255));
  EXPECT_FALSE(kit::Dialog_Loaded(115));
  // the environment: a program path over 30 characters kept whole, the editor switch at once
  EXPECT_EQ(Cfg().Refinement_Exe, "/opt/rivano-suite/bin/a-refinement-program-of-our-own");
  EXPECT_FALSE(Prefs().Use_Internal_Editor);
  // the contour page: granularity 8 with palette A, the custom fill; the surface lattice
  EXPECT_EQ(Prefs().Contour_Granularity, 8);
  EXPECT_EQ(Prefs().Contour_Graph_Type, 5);
  EXPECT_EQ(Prefs().Contour_Custom_Colours[0], RGB(255, 255, 192));
  EXPECT_EQ(Prefs().Contour_Custom_Colours[7], RGB(255, 0, 0));
  EXPECT_EQ(Prefs().Contour_Custom_Colours[8], RGB(103, 254, 213));   // beyond the granularity: kept
  EXPECT_EQ(Prefs().Surf3D_Lattice_Colour, RGB(1, 2, 3));
}

// The page the dialog opens on and the pages it disables follow the plot mode: in the 2D
// contour, 3D and 3D surface modes "Profiles Data" (116) and "Profile PRF" (117) cannot be
// turned to, by a click or a script's tab line; in the other modes every page can.
TEST_F(Preferences_File, The_Plot_Mode_Chooses_The_Page_And_The_Disabled_Pages) {
  Register_Resources();
  Register_Preferences_Dialogs();
  kit::WindowOpen({.title = "g", .width = 800, .height = 500, .menu = Menu_Root});
  // Patterns that are no profile file (a test before this one may have loaded one): the
  // pattern modes open on "Profiles Data".
  Profiles().prf_loaded = false;
  struct Case {
    const char* mode;
    int page;        // shown at opening (0: the first, "Environment")
    bool off;        // 116 and 117 disabled
  };
  const Case cases[] = {{"none", 0, false},          {"single", 111, false},        {"multi_log", 111, false},
                        {"graph2dcontour", 125, true}, {"graph_2dcontour", 125, true}, {"graph3d", 112, true},
                        {"graph3dsurf", 114, true},    {"calculation", 0, false}};
  for (const Case& c : cases) {
    State().PlotMode = c.mode;
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("push 115 2\n");
    Open_Preferences_Dialog();
    const std::string t = kit::headless::Transcript();
    EXPECT_EQ(t.find("tab 115 1075 page 116 disabled") != std::string::npos, c.off) << c.mode << "\n" << t;
    EXPECT_EQ(t.find("tab 115 1075 page 117 disabled") != std::string::npos, c.off) << c.mode;
    if (c.page) EXPECT_NE(t.find("tab 115 1075 page " + std::to_string(c.page) + " shown"), std::string::npos) << c.mode;
    else EXPECT_EQ(t.find("tab 115 1075 page"), std::string::npos) << c.mode;
    // a script that turns to the profiles' page: refused where it is disabled
    std::string reason;
    kit::headless::Set_Starved_Hook([&](const std::string& r, const std::string&) {
      reason = r;
      throw std::runtime_error(r);
    });
    kit::headless::Set_Script("tab 115 1075 116\npush 115 2\n");
    if (c.off) {
      EXPECT_THROW(Open_Preferences_Dialog(), std::runtime_error) << c.mode;
      EXPECT_NE(reason.find("page 116 of tab 1075 of dialog 115 is disabled"), std::string::npos) << reason;
      kit::WDialogUnload(115);
    } else {
      Open_Preferences_Dialog();
      EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << c.mode;
    }
    kit::headless::Set_Starved_Hook(nullptr);
  }
}

// With the quick view open the dialog opens on its tab whatever the mode, and Apply draws
// the quick view again in the colours applied; the dialog opened for a window (the generic
// graphics) stands over it.
TEST_F(Preferences_File, The_Quick_View_Gets_Its_Tab_And_Its_Colours_On_Apply) {
  Register_Resources();
  Register_Preferences_Dialogs();
  kit::WindowOpen({.title = "g", .width = 800, .height = 500, .menu = Menu_Root});
  State().PlotMode = "single";
  Open_QuickView_Window();
  ASSERT_TRUE(QuickView().QuickView_Open);
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("push 113 1071\ncolour 10 20 30\npush 115 1\npush 115 2\n");
  Open_Preferences_Dialog();
  EXPECT_TRUE(kit::headless::Transcript_Contains("tab 115 1075 page 113 shown")) << kit::headless::Transcript();
  EXPECT_EQ(Prefs().QuickView_Background, RGB(10, 20, 30));
  const kit::Display_List* qv = kit::Target_Display_List(kit::Target_Bitmap, QuickView().QuickView_Bitmap);
  ASSERT_NE(qv, nullptr);
  EXPECT_EQ(kit::Render(*qv).Pixel(3, 3), 0x0A141Eu);
  kit::WindowCloseChild(QuickView().QuickView_Window);
  QuickView() = QuickView_State{};
  int generic = -1;
  kit::WindowOpenChild(generic, {.title = "Generic graphics", .width = 500, .height = 400});
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("push 115 2\n");
  Open_Preferences_Dialog(generic);
  EXPECT_TRUE(kit::headless::Transcript_Contains("dialog 115 load over window " + std::to_string(generic)));
  EXPECT_FALSE(kit::headless::Transcript_Contains("page 113 shown"));
}

TEST_F(Preferences_File, A_Failed_Write_Is_Reported_And_Linux_Opens_Files_With_Xdg_Open) {
  EXPECT_EQ(Cfg().File_Manager, "xdg-open");
  EXPECT_EQ(Cfg().Pdf_Reader, "xdg-open");
  const std::string home = ::testing::TempDir() + "pref_home";
  std::filesystem::remove_all(home);   // nothing of an earlier run in it
  osys::Make_Directory(home);
  std::ofstream(home + "/.rvs") << "a file where the settings folder should be";
  const auto old = osys::Get_Env("HOME");
  osys::Set_Env("HOME", home);
  int error = 0;
  std::string msg;
  Write_Preferences_File(error, msg, "global");
  EXPECT_EQ(error, -1);
  EXPECT_EQ(msg, "Unable to write setting file");
  osys::Delete_File(home + "/.rvs");
  Write_Preferences_File(error, msg, "global");
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(osys::File_Exists(home + "/.rvs/grafe050.set"));
  if (old) osys::Set_Env("HOME", *old);
}

TEST(Recent_Files, Rules_Of_The_List_And_Its_File) {
  Recent_List l = {"A", "B", "C", "D", "E"};
  Add_Recent_File(l, "A");
  EXPECT_EQ(l, (Recent_List{"A", "B", "C", "D", "E"}));
  Add_Recent_File(l, "D");
  EXPECT_EQ(l, (Recent_List{"D", "B", "C", "A", "E"}));
  Add_Recent_File(l, "N");
  EXPECT_EQ(l, (Recent_List{"N", "D", "B", "C", "A"}));
  Add_Recent_File(l, "n");
  EXPECT_EQ(l[0], "n");
  // The whole path is used, however long: a cut one would name another file.
  const std::string dir = ::testing::TempDir() + std::string(230, 'd') + "/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  ASSERT_TRUE(osys::Make_Directory(dir));
  ASSERT_TRUE(Write_Recent_Files_List(l, dir + "grafel.mlf"));
  Recent_List back = {"-", "-", "-", "-", "-"};
  Read_Recent_Files_List(back, dir + "grafel.mlf");
  EXPECT_EQ(back, l);
  EXPECT_FALSE(Write_Recent_Files_List(l, "/no/such/folder/grafel.mlf"));
  Recent_List two = {"-", "-", "-", "-", "-"};
  Parse_Recent_Files(two, "x\r\n\n");
  EXPECT_EQ(two, (Recent_List{"x", "", "-", "-", "-"}));
}

}  // namespace

// The "All" row of "Profiles Data": its menus open on "------", "---" and "--------" before
// the slots' entries; a style chosen there goes to every slot, whose rows then offer all six
// styles, and "-None-" greys the thirteen pitch menus; a pitch and a marker type go to every
// slot alike; each menu goes back to its first entry.
TEST_F(Preferences_File, The_All_Row_Sets_Every_Slot) {
  Register_Resources();
  Register_Preferences_Dialogs();
  kit::WindowOpen({.title = "g", .width = 800, .height = 500, .menu = Menu_Root});
  State().PlotMode = "none";
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("field 116 1189 7\nfield 116 1190 4\nfield 116 1193 9\npush 115 1\npush 115 2\n");
  Open_Preferences_Dialog();
  std::string t = kit::headless::Transcript();
  for (const char* filled : {"put 116 1189 menu 7 1", "put 116 1190 menu 6 1", "put 116 1193 menu 9 1",
                             "put 116 1108 menu 5 ", "put 116 1108 menu 6 6", "put 116 1213 menu 8 8"})
    EXPECT_NE(t.find(filled), std::string::npos) << filled << "\n" << t;
  for (const Profile_Style& s : Prefs().Profile) {
    EXPECT_EQ(s.Line_Style, 4);   // DotDotDash
    EXPECT_EQ(s.Line_Pitch, 3);
    EXPECT_EQ(s.Marker_Type, 8);  // custom6
  }
  // "-None-": no line in any slot, and no pitch to choose
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("field 116 1189 2\npush 115 1\npush 115 2\n");
  Open_Preferences_Dialog();
  t = kit::headless::Transcript();
  for (const char* greyed : {"state 116 1109 0", "state 116 1181 0", "state 116 1190 0"})
    EXPECT_NE(t.find(greyed), std::string::npos) << greyed << "\n" << t;
  for (const Profile_Style& s : Prefs().Profile) EXPECT_EQ(s.Line_Style, -1);
}
