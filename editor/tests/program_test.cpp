// The cardel program itself: headless under an event script, refused without a display.
#include "editor/tests/editor_test_support.h"

namespace cardel::test {
namespace {

// The built editor is started here as a process of its own, so its script and transcript are
// passed through environment variables and its work is judged by exit status and by the files it
// leaves. One test edits, saves and refines an example; the other expects a refusal when there is
// neither a script nor a display.
class Program : public Editor_Test {};

TEST_F(Program, AScriptedRunEditsSavesAndTheRefinementRunsTheFile) {
  Copy_Example("perovskite");
  // Dialog 174 is closed before 104, and both before menu 40008 saves and 40005 exits.
  Put(dir_ / "script.txt",
      "push 181 1030\nfield 104 1045 5\npush 263 1034\ncell 174 1353 3 3 0.567\npush 174 1\npush 104 1\n"
      "menu 40008\nmenu 40005\n");
  osys::Run_Options o;
  o.working_directory = dir_.string();
  o.stdout_file = (dir_ / "cardel.out").string();
  o.stdin_file = "/dev/null";
  osys::Set_Env("RVS_KIT_SCRIPT", (dir_ / "script.txt").string());
  osys::Set_Env("RVS_KIT_TRANSCRIPT", (dir_ / "transcript.txt").string());
  const osys::Run_Result r = osys::Run({CARDEL_PATH, Work("perovskite.pcr").string()}, o);
  // Cleared before the first ASSERT, which would return early and leave the variables set for
  // whatever runs next in this process.
  osys::Set_Env("RVS_KIT_SCRIPT", "");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", "");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_status, 0) << Slurp(dir_ / "transcript.txt");
  const std::string saved = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(saved.find("\n  5  0.01"), std::string::npos);
  EXPECT_NE(saved.find("O1     O       0.56700"), std::string::npos);
  EXPECT_NE(Slurp(dir_ / "transcript.txt").find("status 0 2 \"Profiles:  1\""), std::string::npos);
  EXPECT_NE(Slurp(dir_ / "transcript.txt").find("status parts 0 5 widths 6400 900 900 900 900 styles 0 0 0 0 0"),
            std::string::npos);
  // The settings file of the run, with the folder the editor worked in.
  EXPECT_NE(Slurp(dir_ / "home" / ".rvs" / "cardel.set").find("  LastDirectory = " + Work("").parent_path().string()),
            std::string::npos);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Program, WithoutScriptOrDisplayItSaysSoAndFails) {
  osys::Run_Options o;
  o.working_directory = dir_.string();
  o.stdout_file = (dir_ / "cardel.out").string();
  o.stdin_file = "/dev/null";
  // The display variables are emptied too, so the result does not depend on the session the tests
  // run in.
  for (const char* v : {"RVS_KIT_SCRIPT", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) osys::Set_Env(v, "");
  const osys::Run_Result r = osys::Run({CARDEL_PATH}, o);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exit_status, 2);
}

}  // namespace
}  // namespace cardel::test
