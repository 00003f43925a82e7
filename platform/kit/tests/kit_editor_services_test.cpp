// Kit services of the control-file editor: grid cell events, spinner and colour cells,
// field colours, menu items added at run time, dialog height and group captions changed
// while a dialog runs, file size and time, and printing a text file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/kit/backend.h"
#include "platform/kit/headless.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace {

// Runs the kit without a screen: each test loads a dialog or menu, feeds user actions in as a
// script, takes the resulting messages with WMessage, and reads the state back through query
// calls. The fixture installs the hooks before a test and clears them after it, because the kit
// keeps them globally. Blocked is what the starved hook throws, so a script line that is refused
// ends WMessage with an exception the test can expect.
struct Blocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The table is a function-local static, so the reference handed to Register_Dialogs stays valid
// from one test to the next.
const std::vector<kit::Dialog_Resource>& Dialogs() {
  using namespace kit;
  // The tests count grid columns and rows from 1: column 3 is the whole-number spinner from 0 to
  // 6, column 4 the real spinner from 0 to 1, column 5 the colour cell. Changing this order, a
  // range or the height of 200 changes the numbers they expect.
  static const std::vector<Dialog_Resource> d = {
      {.id = 300,
       .caption = "Atoms",
       .rows = {{.id = 1001, .kind = Ctl_Integer_Edit, .caption = "2"},
                {.id = 1002, .kind = Ctl_Group_Box, .caption = "Instrumental"},
                {.id = 1003, .kind = Ctl_Label, .caption = "x"},
                {.id = 1004, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Real, .caption = "X", .format = "(F10.5)"},
                             {.kind = Col_Check_Box, .caption = "R"},
                             {.kind = Col_Integer_Spinner, .caption = "N", .lo = 0, .hi = 6},
                             {.kind = Col_Real_Spinner, .caption = "Occ", .format = "(F8.4)", .lo = 0, .hi = 1},
                             {.kind = Col_Colour, .caption = "Colour"}},
                 .rows = 3},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK"}},
       .height = 200},
  };
  return d;
}

class Editor_Services : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    // Only the reason is kept as the exception's text; the hook's second argument is ignored.
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string&) { throw Blocked(reason); });
    kit::Kit_Init();
    kit::Register_Dialogs(Dialogs());
  }
  // Runs after a failed ASSERT as well. The print test's run hook captures local variables by
  // reference, so it must not outlive that test.
  void TearDown() override {
    kit::headless::Set_Starved_Hook(nullptr);
    osys::Set_Run_Hook(nullptr);
    kit::Set_Print_Command({});
  }
};

TEST_F(Editor_Services, GridEventsReportTheCellLeftAndTheCellEntered) {
  using namespace kit;
  WDialogLoad(300);
  Message_Enable(Msg_Field_Changed, true);
  // A cell line gives dialog, field, column, row and value, with the column before the row. The
  // first three lines produce the three messages checked in the loop; the fourth is the refused
  // one.
  headless::Set_Script(
      "enter 300 1004 1 1\n"
      "cell 300 1004 1 2 0.25\n"
      "cell 300 1004 3 2 4\n"
      "cell 300 1004 3 2 7\n"      // outside the spinner's range: refused
      "cell 300 1004 3 2 2.5\n"    // an integer spinner takes whole numbers only
      "cell 300 1004 4 3 0.5\n"
      "cell 300 1004 5 1 65535\n");
  int kind = 0;
  Win_Message m;
  struct Step { int cl, rl, ce, re; };
  // No cell is current at first, so the first move leaves (0, 0). After that each step leaves the
  // cell the one before it entered: (1, 1), then (1, 2).
  const Step steps[] = {{0, 0, 1, 1}, {1, 1, 1, 2}, {1, 2, 3, 2}};
  for (const Step& s : steps) {
    WMessage(kind, m);
    ASSERT_EQ(kind, Msg_Field_Changed);
    EXPECT_EQ(m.win, 300);
    EXPECT_EQ(m.value1, 1004);
    EXPECT_EQ(m.column_left, s.cl);
    EXPECT_EQ(m.row_left, s.rl);
    EXPECT_EQ(m.column_entered, s.ce);
    EXPECT_EQ(m.row_entered, s.re);
  }
  EXPECT_THROW(WMessage(kind, m), Blocked);   // the value 7 does not fit: the script fails there
  // Each remaining case is loaded as a script of its own, since WMessage stopped at the refused
  // line.
  headless::Set_Script("cell 300 1004 3 2 2.5\n");
  EXPECT_THROW(WMessage(kind, m), Blocked);
  headless::Set_Script("cell 300 1004 4 3 0.5\ncell 300 1004 5 1 65535\n");
  // Both refused entries aimed at the cell that was already current, so this move still leaves
  // from column 3.
  WMessage(kind, m);
  EXPECT_EQ(m.column_left, 3);
  EXPECT_EQ(m.column_entered, 4);
  WMessage(kind, m);
  int col = 0, row = 0;
  WGridGetCurrentCell(1004, col, row);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(row, 1);
  // Starting from -1 keeps a getter that stores nothing from passing. The 4 typed first is
  // expected, so neither 7 nor 2.5 has replaced it.
  int n = -1, rgb = -1;
  WGridGetCellInteger(1004, 3, 2, n);
  EXPECT_EQ(n, 4);
  WGridGetCellColour(1004, 5, 1, rgb);
  EXPECT_EQ(rgb, 65535);
  double occ = 0;
  WGridGetCellReal(1004, 4, 3, occ);
  EXPECT_DOUBLE_EQ(occ, 0.5);
  // Put outside the range is held at the range's ends; a colour call on another kind fails.
  WGridPutCellInteger(1004, 3, 1, 9);
  // 9 comes back as 6, the column's hi. Values put by the program are held at the range's ends,
  // while typed ones beyond it are refused.
  WGridGetCellInteger(1004, 3, 1, n);
  EXPECT_EQ(n, 6);
  WGridPutCellReal(1004, 4, 1, -2.0);
  std::string text;
  WGridGetCellString(1004, 4, 1, text);
  // -2.0 is held at 0. F8.4 describes a field eight characters wide, yet the text has six, so it
  // comes back without leading blanks.
  EXPECT_EQ(text, "0.0000");
  // Column 1 holds reals, so the call only sets the error; the same call on column 5 below
  // succeeds.
  WGridPutCellColour(1004, 1, 1, 255);
  EXPECT_EQ(Kit_Error(), Err_Field_Kind);
  WGridPutCellColour(1004, 5, 2, 255);
  WGridGetCellColour(1004, 5, 2, rgb);
  EXPECT_EQ(rgb, 255);
  // The switch names no dialog and TearDown does not reset it, so the test turns it off itself.
  Message_Enable(Msg_Field_Changed, false);
}

TEST_F(Editor_Services, FieldColoursHeightAndCaptionsChangeWhileTheDialogRuns) {
  using namespace kit;
  WDialogLoad(300);
  int fg = 0, bg = 0;
  // Both colours read -1 until one is set.
  ASSERT_TRUE(Field_Colours(300, 1001, fg, bg));
  EXPECT_EQ(fg, -1);
  EXPECT_EQ(bg, -1);
  // The WDialog calls name a field but no dialog: they act on the one loaded above, so WDialogLoad
  // has to come first.
  WDialogColour(1001, -1, 65535);
  ASSERT_TRUE(Field_Colours(300, 1001, fg, bg));
  EXPECT_EQ(bg, 65535);
  EXPECT_EQ(Dialog_Height(300), 200);
  WDialogHeight(120);
  EXPECT_EQ(Dialog_Height(300), 120);
  // A height of 0 is refused and the 120 set before stays.
  WDialogHeight(0);
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  EXPECT_EQ(Dialog_Height(300), 120);
  WDialogGroupCaption(1002, "Time of flight");
  Field_View v;
  ASSERT_TRUE(Field_Query(300, 1002, v));
  EXPECT_EQ(v.text, "Time of flight");
  WDialogGroupCaption(1001, "no");   // an edit field has no caption
  EXPECT_EQ(Kit_Error(), Err_Field_Kind);
  WDialogLoad(300);   // a reload gives the resource's look again
  EXPECT_EQ(Dialog_Height(300), 200);
  ASSERT_TRUE(Field_Colours(300, 1001, fg, bg));
  EXPECT_EQ(bg, -1);
}

TEST_F(Editor_Services, MenuItemsAreInsertedAfterAnItemAndChosenLikeOthers) {
  using namespace kit;
  // Rows form a flat list in display order, and level gives the nesting depth.
  static const std::vector<Menu_Resource> menus = {
      {.id = 30001,
       .rows = {{.kind = Item_Popup, .id = 40003, .caption = "Tools"},
                {.level = 1, .kind = Item_Popup, .id = 40042, .caption = "User Defined"},
                {.level = 2, .id = 40043, .caption = "Empty"},
                {.level = 1, .id = 40013, .caption = "Rivano"},
                {.id = 40005, .caption = "E&xit"}}}};
  Register_Menus(menus);
  WindowOpen({.title = "Main", .menu = 30001});
  // The new item goes directly after the named one and takes its level, here 2.
  WMenuInsertItem(40043, 40145, "Notes");
  // An item added at run time can itself be the one to insert after.
  WMenuInsertItem(40145, 40146, "Plot");
  WMenuInsertItem(40043, 40146, "Twice");    // the id is in the menu already
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  WMenuInsertItem(49999, 40147, "Nowhere");
  EXPECT_EQ(Kit_Error(), Err_Out_Of_Range);
  std::vector<Menu_Row> rows = Menu_Rows(0);
  // Five rows from the resource and two inserted; the count also shows that the two refused calls
  // added nothing. Items 40145 and 40146 follow 40043 at index 2, which moves 40013 from index 3
  // to 5.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[3].id, 40145);
  EXPECT_EQ(rows[3].level, 2);
  EXPECT_EQ(rows[4].id, 40146);
  EXPECT_EQ(rows[5].id, 40013);
  // Popups with ids take states too.
  WMenuSetState(40042, Menu_Enabled, 0);
  EXPECT_EQ(WMenuGetState(40042, Menu_Enabled), 0);
  // Enabled again before the script chooses 40146, which lies inside this popup.
  WMenuSetState(40042, Menu_Enabled, 1);
  headless::Set_Script("menu 40146\n");
  int kind = 0;
  Win_Message m;
  WMessage(kind, m);
  EXPECT_EQ(kind, Msg_Menu_Select);
  EXPECT_EQ(m.value1, 40146);
  WMenuDeleteItem(40146);
  EXPECT_FALSE(Menu_Item_Exists(40146));
}

TEST_F(Editor_Services, FileSizeAndLocalTime) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kit-info-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(dir);
  const std::string file = (dir / "a.pcr").string();
  { std::ofstream(file) << "12345\n"; }
  // The two blanks are not part of the name on disk, so the file is found only if trailing blanks
  // are dropped.
  const kit::File_Info info = kit::IOsFileInfo(file + "  ");
  // Five digits and the newline.
  EXPECT_EQ(info.size, 6);
  const osys::Date_Time now = osys::Now();
  EXPECT_EQ(info.year, now.year);
  EXPECT_GE(info.month, 1);
  // 60 is allowed because a leap second can be reported that way.
  EXPECT_LE(info.second, 60);
  const kit::File_Info none = kit::IOsFileInfo((dir / "none.pcr").string());
  // A missing file is told by size -1 and year 0, not by an exception.
  EXPECT_EQ(none.size, -1);
  EXPECT_EQ(none.year, 0);
  EXPECT_EQ(kit::IOsFileInfo(dir.string()).size, -1);   // a folder is no file
  fs::remove_all(dir);
}

TEST_F(Editor_Services, ATextFileIsPrintedAsPostScriptByArgumentVector) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "kit-print-test";
  fs::create_directories(dir);
  const std::string file = (dir / "my job (1).pcr").string();
  {
    std::ofstream out(file);
    // Every line carries characters that PostScript strings must escape, and a carriage return
    // that must not reach the output.
    for (int i = 1; i <= 30; ++i) out << "line " << i << " (a\\b)\r\n";
  }
  std::vector<std::string> seen;
  std::string ps;
  // Stands in for running the command. It has to read the file during the call, because the file
  // is gone once WPrintTextFile returns.
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options&) {
    seen = argv;
    std::ifstream in(argv.back());
    ps.assign(std::istreambuf_iterator<char>(in), {});
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 0;
    return r;
  });
  kit::Set_Print_Command({"lp", "-d", "office"});
  kit::WPrintOptions(5, 2);
  kit::WPrintOptions(101, 25);
  ASSERT_TRUE(kit::WPrintTextFile(file));
  // Three words of the command and the PostScript path, which is added as the last argument.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "lp");
  EXPECT_EQ(seen[2], "office");
  EXPECT_NE(seen[3].find(".ps"), std::string::npos);
  EXPECT_FALSE(fs::exists(seen[3]));   // the temporary PostScript file is removed
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);       // 30 lines at 25 a page
  // Parentheses and the backslash each get a backslash in front, so (a\b) is written as \(a\\b\).
  EXPECT_NE(ps.find("(line 30 \\(a\\\\b\\)) show"), std::string::npos);
  EXPECT_EQ(ps.find('\r'), std::string::npos);
  EXPECT_NE(ps.find("%%EOF"), std::string::npos);

  // A print command that fails, or a file that cannot be read, is told.
  osys::Set_Run_Hook([&](const std::vector<std::string>&, const osys::Run_Options&) {
    osys::Run_Result r;
    r.started = true;
    // The command starts but exits with 1, so a started process alone does not count as printed.
    r.exit_status = 1;
    return r;
  });
  EXPECT_FALSE(kit::WPrintTextFile(file));
  EXPECT_EQ(kit::Kit_Error(), kit::Err_Command);
  EXPECT_FALSE(kit::WPrintTextFile((dir / "none.txt").string()));
  EXPECT_EQ(kit::Kit_Error(), kit::Err_File);
  EXPECT_FALSE(kit::IGrHardcopyTextFile((dir / "none.txt").string()));   // the graphics side's name for it
  EXPECT_EQ(kit::Kit_Error(), kit::Err_File);
  // 5 is refused for this option and the earlier 25 stays in force.
  kit::WPrintOptions(101, 5);
  EXPECT_EQ(kit::Kit_Error(), kit::Err_Out_Of_Range);
  EXPECT_EQ(kit::Print_Option(101), 25);
  // An empty command does not leave printing without one: Print_Command still returns something
  // afterwards.
  kit::Set_Print_Command({});
  EXPECT_FALSE(kit::Print_Command().empty());
  fs::remove_all(dir);
}

}  // namespace
