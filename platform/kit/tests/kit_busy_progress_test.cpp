// The kit's services for long tasks in the GUI thread (busy cursor, progress shown without
// blocking) and the multiple file selection, driven through the headless backend.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/kit/backend.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace {

struct Blocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A backend that counts what the kit asks it to show, answering like the headless one.
class Counting : public kit::Backend {
 public:
  const char* Name() const override { return "counting"; }
  bool Wait(std::string_view w) override { return kit::Headless_Backend().Wait(w); }
  int Message_Box(const kit::Box_Request& r) override { return kit::Headless_Backend().Message_Box(r); }
  int Select(kit::Select_Request& r) override { return kit::Headless_Backend().Select(r); }
  int Select_Colour(int& rgb) override { return kit::Headless_Backend().Select_Colour(rgb); }
  int Modal_Editor(int win) override { return kit::Headless_Backend().Modal_Editor(win); }
  void No_Answer(std::string_view reason) override { kit::Headless_Backend().No_Answer(reason); }
  void Show_Now() override { ++paints; }
  void Cursor_Changed(int win) override { cursors.push_back({win, kit::Cursor_Shape_Of(win)}); }
  void Dialog_Shown(int dialog, int kind) override { shown.push_back({dialog, kind}); }
  int paints = 0;
  std::vector<std::pair<int, int>> cursors, shown;
};

class KitLongTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string&) { throw Blocked(reason); });
    kit::Kit_Init();
    kit::WindowOpen({.title = "Main", .width = 800, .height = 500});
    kit::Set_Backend(&backend);
  }
  void TearDown() override {
    kit::Set_Backend(nullptr);
    kit::headless::Set_Starved_Hook(nullptr);
  }
  Counting backend;
};

TEST_F(KitLongTasks, BusyCursorShowsTheWaitShapeAndRestoresTheOldOne) {
  kit::WindowSelect(0);
  kit::WCursorShape(kit::Cursor_Cross);
  {
    kit::Busy_Cursor busy;
    EXPECT_EQ(kit::Cursor_Shape(), kit::Cursor_Wait);
    {
      kit::Busy_Cursor inner;   // nested: still busy, no second change
      EXPECT_EQ(kit::Cursor_Shape(), kit::Cursor_Wait);
    }
    EXPECT_EQ(kit::Cursor_Shape(), kit::Cursor_Wait);
  }
  EXPECT_EQ(kit::Cursor_Shape(), kit::Cursor_Cross);
  const std::vector<std::pair<int, int>> expected = {{0, kit::Cursor_Cross}, {0, kit::Cursor_Wait}, {0, kit::Cursor_Cross}};
  EXPECT_EQ(backend.cursors, expected);
  EXPECT_TRUE(kit::headless::Transcript_Contains("cursor 0 busy"));

  // A child window current when the task starts keeps its own cursor; the root's is untouched.
  int child = -1;
  kit::WindowOpenChild(child, {.title = "Child"});
  kit::WindowSelect(child);
  {
    kit::Busy_Cursor busy;
    EXPECT_EQ(kit::Cursor_Shape_Of(child), kit::Cursor_Wait);
    EXPECT_EQ(kit::Cursor_Shape_Of(0), kit::Cursor_Cross);
    kit::WindowCloseChild(child);   // the window goes during the task: nothing to restore
  }
  EXPECT_EQ(kit::Cursor_Shape_Of(0), kit::Cursor_Cross);
}

TEST_F(KitLongTasks, ProgressIsShownModelessAndKeepsTheWindowsPainted) {
  // The program's own dialog with a progress bar, a dialog of the program current meanwhile.
  const std::vector<kit::Dialog_Resource> dialogs = {
      {.id = 166, .caption = "Reading Numors...", .rows = {{.id = 1595, .kind = kit::Ctl_Progress_Bar}}},
      {.id = 150, .caption = "Panel", .rows = {{.id = 1001, .kind = kit::Ctl_Integer_Edit}}}};
  kit::Register_Dialogs(dialogs);
  kit::WDialogLoad(150);
  {
    kit::Progress p(166, 1595, 1, 5);
    EXPECT_TRUE(kit::Dialog_Shown(166));
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0], std::make_pair(166, static_cast<int>(kit::Dlg_Modeless)));
    EXPECT_EQ(kit::Current_Dialog(), 150);   // the task's dialog stays current
    const int before = backend.paints;
    for (int i = 1; i <= 5; ++i) p.Step(i);
    EXPECT_EQ(p.Value(), 5);
    // The last value is always painted; the steps between at most every 40 ms.
    EXPECT_GE(backend.paints, before + 1);
    kit::WDialogSelect(166);
    int v = 0;
    kit::WDialogGetTrackbar(1595, v);
    EXPECT_EQ(v, 5);
    kit::WDialogSelect(150);
    p.Step(99);   // beyond the range: held at its end
    EXPECT_EQ(p.Value(), 5);
  }
  EXPECT_FALSE(kit::Dialog_Loaded(166));
  EXPECT_EQ(kit::Current_Dialog(), 150);
  EXPECT_TRUE(kit::headless::Transcript_Contains("progress 166 3/5"));

  // The kit's own dialog takes the caption given; the script is not consulted (no blocking).
  kit::headless::Set_Script("");
  {
    kit::Progress p("Reading numors", 0, 2);
    EXPECT_TRUE(kit::Dialog_Shown(kit::Kit_Progress_Dialog));
    EXPECT_EQ(kit::Find_Dialog_Resource(kit::Kit_Progress_Dialog)->caption, "Reading numors");
    p.Step(1);
    p.Step(2);
  }
  EXPECT_FALSE(kit::Dialog_Loaded(kit::Kit_Progress_Dialog));

  // A dialog without a resource: the progress does nothing and does not fail.
  {
    kit::Progress p(777, 1, 0, 3);
    p.Step(2);
    EXPECT_EQ(p.Value(), 2);
  }
  EXPECT_EQ(kit::Current_Dialog(), 150);
}

TEST_F(KitLongTasks, MultipleFileSelectionGivesFolderAndNames) {
  using kit::Sel_Change_Dir, kit::Sel_Multiple, kit::Sel_Must_Exist;
  const std::string dir = ::testing::TempDir() + "kit_multi";
  osys::Make_Directory(dir);
  const std::string here = osys::Current_Directory();
  struct Case {
    std::string script;
    int flags;
    std::string name;   // expected result
  };
  const std::vector<Case> cases = {
      {"files " + dir + "|012345|012346.Z", Sel_Multiple | Sel_Change_Dir,
       dir + std::string(1, '\0') + "012345" + std::string(1, '\0') + "012346.Z" + std::string(1, '\0')},
      {"files " + dir + "/|012345", Sel_Multiple, dir + "/012345"},   // one name: its full path
      {"file " + dir + "/012345", Sel_Multiple | Sel_Must_Exist, dir + "/012345"},
  };
  for (const Case& c : cases) {
    kit::headless::Set_Script(c.script);
    std::string name;
    kit::WSelectFile("Numor Data File |*.*;*.Z|", c.flags, name, "Select Numors to open");
    EXPECT_EQ(kit::Exit_Button(), kit::Exit_Ok) << c.script;
    EXPECT_EQ(name, c.name) << c.script;
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  }
  // The folder of a multiple selection becomes the current one (not its parent).
  kit::headless::Set_Script("files " + dir + "|a|b");
  std::string name;
  kit::WSelectFile("Numor Data File |*.*;*.Z|", Sel_Multiple | Sel_Change_Dir, name, "Select Numors to open");
  EXPECT_EQ(std::filesystem::path(osys::Current_Directory()), std::filesystem::path(dir));
  osys::Change_Directory(here);
  // Several names for a selector without multiple selection, or no name at all: refused.
  for (const std::string s : {"files " + dir + "|a|b", "files " + dir}) {
    kit::headless::Set_Script(s);
    EXPECT_THROW(kit::WSelectFile("All|*.*|", s == "files " + dir ? Sel_Multiple : 0, name, "t"), Blocked) << s;
  }
}

}  // namespace
