/*
 * Exercises the operating-system services against real files, child processes and environment
 * variables. Tests work with relative names inside a temporary folder, and the fixtures put back
 * the process-wide state that the tests replace: the run hook, the clock, the executable folder
 * and RIVANO. File tests check the outcome and also what a failure leaves behind, namely the old
 * target whole and no temporary file. Process tests start small system programs and read their
 * results through exit status, redirected files or files the child makes. The last fixture builds
 * a small installed layout to check where programs and data are looked for.
 */
#include "platform/os/os.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"

namespace fs = std::filesystem;

namespace {

using units_test::Put_File;
using units_test::Slurp;

// The run hook and the clock belong to the whole process, so they are cleared both before and
// after a test; one left in place would change the tests that follow. Both are cleared before the
// base class takes down the folder.
class Os : public units_test::Temp_Dir_Test {
 protected:
  Os() : Temp_Dir_Test("rvs_os_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    osys::Set_Run_Hook(nullptr);
    osys::Set_Clock(nullptr);
  }
  void TearDown() override {
    osys::Set_Run_Hook(nullptr);
    osys::Set_Clock(nullptr);
    Temp_Dir_Test::TearDown();
  }
};

TEST_F(Os, TagAndEnvironment) {
  EXPECT_STREQ(osys::OS_Tag(), "LINU");
  EXPECT_EQ(osys::Separator(), '/');
  EXPECT_TRUE(osys::Set_Env("RVS_TEST_VAR", "some value"));
  EXPECT_EQ(osys::Get_Env("RVS_TEST_VAR"), "some value");
  // A variable set to an empty text is still set: Get_Env gives an empty string here and nullopt
  // after unsetenv, and callers can tell the two apart.
  EXPECT_TRUE(osys::Set_Env("RVS_TEST_VAR", ""));
  EXPECT_EQ(osys::Get_Env("RVS_TEST_VAR"), "");
  ::unsetenv("RVS_TEST_VAR");
  EXPECT_EQ(osys::Get_Env("RVS_TEST_VAR"), std::nullopt);
  // The environment stores "name=value", so a name that holds '=' or is empty cannot be set.
  EXPECT_FALSE(osys::Set_Env("A=B", "x"));
  EXPECT_FALSE(osys::Set_Env("", "x"));
  EXPECT_EQ(osys::Get_Env(""), std::nullopt);
}

TEST_F(Os, Directories) {
  EXPECT_TRUE(osys::Make_Directory("a/b/c"));
  EXPECT_TRUE(osys::Directory_Exists("a/b/c"));
  EXPECT_TRUE(osys::Make_Directory("a/b"));   // already there
  Put_File("plain", "x");
  // An existing folder counts as success, but a plain file of that name does not, since no
  // directory is there afterwards.
  EXPECT_FALSE(osys::Make_Directory("plain"));
  EXPECT_FALSE(osys::Last_Error().empty());
  EXPECT_FALSE(osys::Directory_Exists("plain"));
  EXPECT_FALSE(osys::Directory_Exists("nowhere"));

  // This moves the whole process, so relative names from here on start at a/b. The expected path
  // is made canonical because the temporary folder may be reached through a symbolic link.
  ASSERT_TRUE(osys::Change_Directory("a/b"));
  EXPECT_EQ(fs::path(osys::Current_Directory()), fs::canonical(dir_ / "a/b"));
  EXPECT_FALSE(osys::Change_Directory("no/such/dir"));
  EXPECT_NE(osys::Last_Error().find("no/such/dir"), std::string::npos);
}

TEST_F(Os, ListDirectoryWildcardsSorted) {
  // The files are made out of order, and with both b.txt and B.txt, to show that sorting goes by
  // character code: B.txt comes before a.dat.
  for (const char* f : {"b.txt", "a.dat", "c.txt", "x1.txt", "x22.txt", "B.txt"}) Put_File(f, "12345");
  fs::create_directory("sub.txt");
  struct Case {
    const char* pattern;
    // Matching covers the whole name and minds case. A ? stands for exactly one character, so
    // "x?.txt" takes x1.txt but not x22.txt, and "*.TXT" takes nothing. Folders are matched like
    // files, which is why sub.txt appears.
    std::vector<std::string> names;
  } cases[] = {
      {"*", {"B.txt", "a.dat", "b.txt", "c.txt", "sub.txt", "x1.txt", "x22.txt"}},
      {"*.txt", {"B.txt", "b.txt", "c.txt", "sub.txt", "x1.txt", "x22.txt"}},
      {"x?.txt", {"x1.txt"}},
      {"x*", {"x1.txt", "x22.txt"}},
      {"*2*", {"x22.txt"}},
      {"?.*", {"B.txt", "a.dat", "b.txt", "c.txt"}},
      {"*.TXT", {}},
      {"a.dat", {"a.dat"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pattern);
    std::vector<std::string> got;
    for (const auto& e : osys::List_Directory(".", k.pattern)) got.push_back(e.name);
    EXPECT_EQ(got, k.names);
  }
  auto all = osys::List_Directory(dir_.string());
  ASSERT_EQ(all.size(), 7u);
  // In sorted order index 4 is sub.txt, after B.txt, a.dat, b.txt and c.txt; index 0 is B.txt with
  // its five bytes.
  EXPECT_TRUE(all[4].is_directory);
  EXPECT_EQ(all[0].size, 5u);
  EXPECT_TRUE(osys::List_Directory("missing").empty());
}

TEST_F(Os, CopyDeleteRenameAttributes) {
  Put_File("src", "source text\n");
  ::chmod("src", 0640);
  Put_File("dst", "a much longer old target text that must not survive\n");
  ASSERT_TRUE(osys::Copy_File("src", "dst"));
  EXPECT_EQ(Slurp("dst"), "source text\n");
  // The copy takes the mode of its source, 0640, and not the one the old target had.
  EXPECT_EQ(fs::status("dst").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(osys::Copy_File("src", "./src"));   // onto itself: left as it is
  EXPECT_EQ(Slurp("src"), "source text\n");
  // A copy that cannot read its source must fail before it touches the target; dst still holds the
  // earlier copy.
  EXPECT_FALSE(osys::Copy_File("missing", "dst"));
  EXPECT_NE(osys::Last_Error().find("missing"), std::string::npos);
  EXPECT_EQ(Slurp("dst"), "source text\n");
  fs::create_directory("d");
  EXPECT_FALSE(osys::Copy_File("src", "d"));
  EXPECT_FALSE(osys::Copy_File("src", "no/dir/dst"));
  EXPECT_EQ(osys::List_Directory(".", ".*").size(), 0u);   // no temporary left behind

  EXPECT_TRUE(osys::Rename_File("dst", "moved"));
  EXPECT_FALSE(osys::File_Exists("dst"));
  EXPECT_TRUE(osys::File_Exists("moved"));
  EXPECT_FALSE(osys::Rename_File("dst", "again"));

  // the whole text as its bytes stand; nothing of a file that is not there or a folder
  std::ofstream("bytes", std::ios::binary) << std::string("a\r\nb\0c\rd", 9);
  // The length 9 covers the eight bytes written out and the literal's closing zero. A reader that
  // stopped at a zero byte would return four bytes, and one that translated line ends would lose a
  // carriage return.
  EXPECT_EQ(osys::File_Text("bytes"), std::string("a\r\nb\0c\rd", 9));
  EXPECT_EQ(osys::File_Text("missing"), "");
  EXPECT_EQ(osys::File_Text("d"), "");

  // File_Exists and Delete_File deal with files, not folders: d is reported as no file and
  // survives the attempt to delete it.
  EXPECT_FALSE(osys::File_Exists("d"));
  EXPECT_FALSE(osys::Delete_File("d"));
  EXPECT_TRUE(fs::exists("d"));
  EXPECT_TRUE(osys::Delete_File("moved"));
  EXPECT_FALSE(osys::Delete_File("moved"));

  // The first entry is the access time, the second the modification time. The expected value ends
  // in 987, so the 987654321 nanoseconds are cut to whole milliseconds; rounding would give 988.
  // Taking the access time by mistake would give 123.
  struct timespec times[2] = {{1600000000, 123456789}, {1600000000, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "src", times, 0), 0);
  osys::File_Attributes a = osys::Get_Attributes("src");
  EXPECT_TRUE(a.exists);
  EXPECT_FALSE(a.is_directory);
  EXPECT_EQ(a.size, 12u);
  EXPECT_EQ(a.modified_ms, 1600000000987LL);
  EXPECT_TRUE(osys::Get_Attributes("d").is_directory);
  EXPECT_FALSE(osys::Get_Attributes("none").exists);
}

TEST_F(Os, WriteFileAtomically) {
  ASSERT_TRUE(osys::Write_File_Atomically("settings.set", "first\n"));
  EXPECT_EQ(Slurp("settings.set"), "first\n");
  ::chmod("settings.set", 0600);
  // The rename puts a new file in the old one's place, so the mode 0600 set above survives only
  // because it is carried over to the temporary file.
  ASSERT_TRUE(osys::Write_File_Atomically("settings.set", "second, longer than the first\n"));
  EXPECT_EQ(Slurp("settings.set"), "second, longer than the first\n");
  EXPECT_EQ(fs::status("settings.set").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // An empty text is valid content: the file stays, with length zero.
  ASSERT_TRUE(osys::Write_File_Atomically("settings.set", ""));
  EXPECT_EQ(Slurp("settings.set"), "");
  EXPECT_FALSE(osys::Write_File_Atomically("no/dir/x.set", "x"));
  EXPECT_FALSE(osys::Last_Error().empty());
  fs::create_directory("d");
  EXPECT_FALSE(osys::Write_File_Atomically("d", "x"));
  EXPECT_TRUE(fs::is_directory("d"));
  auto left = osys::List_Directory(".");
  ASSERT_EQ(left.size(), 2u);   // d and settings.set, no temporary files
}

TEST_F(Os, FileReplacementInTwoHalves) {
  ASSERT_TRUE(osys::Write_File_Atomically("run.pcr", "old\n"));
  ::chmod("run.pcr", 0640);
  {
    auto r = osys::Begin_File_Replacement("run.pcr", "new text\n");
    ASSERT_TRUE(r);
    // Until it completes, the old file is there whole, beside the temporary one.
    EXPECT_EQ(Slurp("run.pcr"), "old\n");
    // The two entries are run.pcr and its temporary file, which lies in the same folder so that a
    // rename can put it in place.
    EXPECT_EQ(osys::List_Directory(".").size(), 2u);
    EXPECT_TRUE(r->Complete());
    // A repeated call must answer true without a second rename, as the temporary file is already
    // gone.
    EXPECT_TRUE(r->Complete());   // once done, done
  }
  EXPECT_EQ(Slurp("run.pcr"), "new text\n");
  EXPECT_EQ(fs::status("run.pcr").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Flushed but not completed: the old file stays until Complete, and a replacement left
  // pending is abandoned when the object goes or by Abandon_File_Replacements (as the stop
  // of the program does), whichever comes first: the old file stays, no temporary is left.
  ASSERT_TRUE(osys::Write_File_Atomically("a.txt", "old a"));
  {
    auto r = osys::Begin_File_Replacement("a.txt", "a");
    ASSERT_TRUE(r);
    // A successful flush does not touch the target; the block then ends without Complete, and the
    // destructor drops the new text.
    EXPECT_TRUE(r->Flushed());
    EXPECT_EQ(Slurp("a.txt"), "old a");
  }
  EXPECT_EQ(Slurp("a.txt"), "old a");
  auto b = osys::Begin_File_Replacement("b.txt", "b");
  auto c = osys::Begin_File_Replacement("c.txt", "c");
  // The objects b and c outlive this call. They must remember that they were abandoned, so the
  // later Complete and Flushed answer false instead of working on a removed file.
  osys::Abandon_File_Replacements();
  EXPECT_FALSE(fs::exists("b.txt"));
  EXPECT_FALSE(fs::exists("c.txt"));
  EXPECT_FALSE(b->Complete());
  EXPECT_FALSE(c->Flushed());
  // An abandoned replacement does not block its target: the same names can be started again while
  // the old objects still exist.
  auto b2 = osys::Begin_File_Replacement("b.txt", "b");
  auto c2 = osys::Begin_File_Replacement("c.txt", "c");
  EXPECT_TRUE(b2->Complete());
  EXPECT_TRUE(c2->Complete());
  EXPECT_EQ(Slurp("b.txt"), "b");
  EXPECT_EQ(Slurp("c.txt"), "c");
  // Refused at the start: nothing pending, nothing left behind.
  fs::create_directory("d");
  // A target that is already a directory is refused before any work is pending, so the caller gets
  // null rather than an object that fails later.
  EXPECT_FALSE(osys::Begin_File_Replacement("d", "x"));
  EXPECT_FALSE(osys::Begin_File_Replacement("no/dir/x.set", "x"));
  EXPECT_FALSE(osys::Last_Error().empty());
  // The target turned into a directory meanwhile: the rename fails, the temporary goes.
  auto e = osys::Begin_File_Replacement("e.txt", "e");
  ASSERT_TRUE(e);
  // The check at the start has already passed, so this failure can show up only at the rename,
  // which cannot put a file over a directory.
  fs::create_directory("e.txt");
  EXPECT_FALSE(e->Complete());
  EXPECT_NE(osys::Last_Error().find("e.txt"), std::string::npos);
  EXPECT_TRUE(fs::is_directory("e.txt"));
  EXPECT_EQ(osys::List_Directory(".").size(), 6u);   // run.pcr a b c d e, no temporary files
}

TEST_F(Os, ClockAndCpuTime) {
  // A fixed time shows that Now takes its answer from the replacement; clearing it brings back the
  // system clock, for which the test can check ranges but no exact values.
  osys::Set_Clock([] { return osys::Date_Time{2024, 2, 29, 23, 59, 58, 999}; });
  osys::Date_Time t = osys::Now();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.millisecond, 999);
  osys::Set_Clock(nullptr);
  t = osys::Now();
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LE(t.millisecond, 999);
  double c0 = osys::Cpu_Seconds();
  // With volatile the compiler must carry out each addition, so the loop uses measurable processor
  // time instead of being removed.
  volatile double s = 0;
  for (int k = 0; k < 20000000; ++k) s = s + k * 1e-9;
  EXPECT_GT(osys::Cpu_Seconds(), c0);
}

TEST_F(Os, RunExitStatusesAndFailures) {
  // In a row with started false the status stays -1, since there was no program to give one. The
  // shell that kills itself with signal 9 did start, and gives 128 + 9 = 137. The file /etc/passwd
  // exists but may not be executed, which is a different error from a missing program.
  struct Case {
    std::vector<std::string> argv;
    bool started;
    int status;
    const char* message;
  } cases[] = {
      {{"/bin/sh", "-c", "exit 3"}, true, 3, ""},
      {{"true"}, true, 0, ""},
      {{"false"}, true, 1, ""},
      {{"/bin/sh", "-c", "kill -9 $$"}, true, 128 + 9, ""},
      {{"rvs-no-such-program"}, false, -1, "Cannot start rvs-no-such-program: No such file"},
      {{"/no/such/dir/prog"}, false, -1, "No such file"},
      {{"/etc/passwd"}, false, -1, "Permission denied"},
      {{}, false, -1, "No program"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.argv.empty() ? std::string("(empty)") : k.argv.back());
    osys::Run_Result r = osys::Run(k.argv);
    EXPECT_EQ(r.started, k.started);
    EXPECT_EQ(r.exit_status, k.status);
    // The message is looked for as a part of the text. An empty one is found in any text, so the
    // rows that start do not check it.
    EXPECT_NE(r.message.find(k.message), std::string::npos) << r.message;
  }
}

TEST_F(Os, RunTakesArgumentsLiterallyAndRedirects) {
  osys::Run_Options o;
  o.stdout_file = "out.txt";
  // No shell sees these arguments. With one, ';' would start a second command that makes pwned,
  // and $HOME and * would be expanded; echo instead returns them unchanged, joined by blanks.
  osys::Run_Result r = osys::Run({"/bin/echo", "a; touch pwned", "$HOME", "*"}, o);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(Slurp("out.txt"), "a; touch pwned $HOME *\n");
  EXPECT_FALSE(fs::exists("pwned"));

  Put_File("in.txt", "line one\nline two\n");
  o.stdin_file = "in.txt";
  o.stdout_file = "copy.txt";
  r = osys::Run({"cat"}, o);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_EQ(Slurp("copy.txt"), "line one\nline two\n");

  // A redirection that cannot be opened counts as a failed start, and the message names the file
  // so the user can tell it from a missing program.
  o.stdin_file = "missing.txt";
  r = osys::Run({"cat"}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.message.find("missing.txt"), std::string::npos) << r.message;
  // The bad input is cleared first; otherwise its error could hide the one expected from the
  // output file.
  o.stdin_file.clear();
  o.stdout_file = "no/dir/out.txt";
  r = osys::Run({"true"}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.message.find("no/dir/out.txt"), std::string::npos) << r.message;
}

TEST_F(Os, RunInWorkingDirectory) {
  fs::create_directory("work");
  osys::Run_Options o;
  o.working_directory = "work";
  // Output lands in pwd.txt beside work, while the child's own made_here lands inside work: the
  // redirection is resolved here, the child's names in its working directory.
  o.stdout_file = "pwd.txt";   // relative to this process's directory
  osys::Run_Result r = osys::Run({"/bin/sh", "-c", "pwd; touch made_here"}, o);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_EQ(Slurp("pwd.txt"), fs::canonical("work").string() + "\n");
  EXPECT_TRUE(fs::exists("work/made_here"));
  o.working_directory = "absent";
  r = osys::Run({"true"}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.message.find("absent"), std::string::npos) << r.message;
}

TEST_F(Os, RunWithoutWaitingLeavesNoZombie) {
  osys::Run_Options o;
  o.wait = false;
  // The child sleeps for a second, so a return within 900 milliseconds with flag.txt still absent
  // shows that Run did not wait for it.
  auto t0 = std::chrono::steady_clock::now();
  osys::Run_Result r = osys::Run({"/bin/sh", "-c", "sleep 1; echo done > flag.txt"}, o);
  ASSERT_TRUE(r.started) << r.message;
  EXPECT_GT(r.pid, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900));
  EXPECT_FALSE(fs::exists("flag.txt"));
  // Nothing is left for this process to reap: not the program, not a helper.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  // ECHILD means that this process has no children at all; a child still running would have made
  // waitpid return 0. errno has to be read before another call can change it.
  EXPECT_EQ(errno, ECHILD);
  // Polls up to 100 times at 50 milliseconds, about five seconds, so a slow machine does not fail
  // the test. The text is compared, not just the file's presence, because the shell creates the
  // file before echo fills it.
  for (int k = 0; k < 100 && Slurp("flag.txt") != "done\n"; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Slurp("flag.txt"), "done\n");

  // A failed start is reported even when the program is not waited for.
  r = osys::Run({"rvs-no-such-program"}, o);
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.message.find("No such file"), std::string::npos);
}

TEST_F(Os, RunSeesWhatUnitsHaveWritten) {
  ASSERT_EQ(units::Open(10, "data.txt"), 0);
  // Unit 10 stays open and the test does not flush it. The child can read the record only because
  // Run flushes the units before it starts the program.
  ASSERT_EQ(units::Write_Record(10, "written before the run"), 0);
  osys::Run_Options o;
  o.stdout_file = "seen.txt";
  ASSERT_TRUE(osys::Run({"cat", "data.txt"}, o).started);
  EXPECT_EQ(Slurp("seen.txt"), "written before the run\n");
}

TEST_F(Os, RunHookReplacesStartUp) {
  std::vector<std::string> seen;
  std::string seen_dir;
  // The hook refers to local variables of this test, so it must not be called once the test has
  // ended; TearDown removes it. The status 7 coming back shows that the hook's result is handed on
  // and no editor is started.
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options& o) {
    seen = argv;
    seen_dir = o.working_directory;
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 7;
    return r;
  });
  osys::Run_Options o;
  o.working_directory = "w";
  osys::Run_Result r = osys::Run({"editor", "file.txt"}, o);
  EXPECT_EQ(r.exit_status, 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"editor", "file.txt"}));
  EXPECT_EQ(seen_dir, "w");
}

}  // namespace

namespace {

// The programs of the suite are taken from the running program's own folder first, then
// from PATH; the suite's data defaults to the Docs folder beside the executables.
class Suite_Folders : public Os {
 protected:
  // RIVANO is taken out so that the search for a default can be tested whatever the caller's
  // environment holds. Its text is copied first, because the pointer from getenv need not stay
  // valid once the environment changes.
  void SetUp() override {
    Os::SetUp();
    const char* r = std::getenv("RIVANO");
    had_rivano_ = r != nullptr;
    if (r) rivano_ = r;
    ::unsetenv("RIVANO");
  }
  void TearDown() override {
    osys::Set_Executable_Folder("");
    if (had_rivano_) ::setenv("RIVANO", rivano_.c_str(), 1);
    else ::unsetenv("RIVANO");
    Os::TearDown();
  }
  // Put_File alone leaves a file that cannot be executed, as the notes case relies on; the owner's
  // execute permission is what makes this script count as a program.
  static void Executable(const fs::path& p) {
    Put_File(p.string(), "#!/bin/sh\nexit 0\n");
    fs::permissions(p, fs::perms::owner_all);
  }
  // Tells a variable that was not set from one set to an empty text, so that TearDown restores the
  // right one of the two.
  bool had_rivano_ = false;
  std::string rivano_;
};

}  // namespace

TEST_F(Suite_Folders, ProgramsBesideTheExecutableComeFirst) {
  // The executable's own folder by default: this test program's.
  EXPECT_EQ(fs::path(osys::Executable_Folder()), fs::canonical("/proc/self/exe").parent_path());
  const fs::path bin = fs::absolute("prefix/bin");
  fs::create_directories(bin);
  Executable(bin / "cardel");
  Put_File((bin / "notes").string(), "not a program");
  osys::Set_Executable_Folder(bin.string());
  EXPECT_EQ(osys::Suite_Program("cardel"), (bin / "cardel").string());
  // Not there (or not executable): the bare name, which PATH resolves.
  EXPECT_EQ(osys::Suite_Program("fourier"), "fourier");
  // The file is in the folder but lacks execute permission, so it is passed over. Suite_Program
  // then falls back to the bare name, whereas Find_Program below gives an empty text.
  EXPECT_EQ(osys::Suite_Program("notes"), "notes");
  // A path stays a path.
  EXPECT_EQ(osys::Suite_Program("./cardel"), "./cardel");
  EXPECT_EQ(osys::Suite_Command({"cardel", "x.pcr"}), (std::vector<std::string>{(bin / "cardel").string(), "x.pcr"}));
  EXPECT_TRUE(osys::Suite_Command({}).empty());
  // Found beside the executable, then on PATH; a program that is nowhere is not found.
  EXPECT_EQ(osys::Find_Program("cardel"), (bin / "cardel").string());
  EXPECT_EQ(osys::Find_Program("notes"), "");
  EXPECT_EQ(osys::Find_Program("no-such-program-of-the-suite"), "");
  EXPECT_EQ(osys::Find_Program((bin / "cardel").string()), (bin / "cardel").string());
  EXPECT_EQ(osys::Find_Program((bin / "notes").string()), "");
  const fs::path other = fs::absolute("elsewhere");
  fs::create_directories(other);
  Executable(other / "fourier");
  const std::optional<std::string> old_path = osys::Get_Env("PATH");
  // The first folder of PATH does not exist; the search has to pass over it and go on to the
  // second.
  osys::Set_Env("PATH", "/nonexistent:" + other.string());
  EXPECT_EQ(osys::Find_Program("fourier"), (other / "fourier").string());
  if (old_path) osys::Set_Env("PATH", *old_path);
  // Started from there with an empty PATH.
  const std::optional<std::string> path = osys::Get_Env("PATH");
  // With no PATH to search, the start works only through the full name that Suite_Command puts in.
  // The script names /bin/sh by its full path, so it needs no PATH either.
  osys::Set_Env("PATH", "");
  const osys::Run_Result r = osys::Run(osys::Suite_Command({"cardel"}));
  if (path) osys::Set_Env("PATH", *path);
  EXPECT_TRUE(r.started) << r.message;
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(Suite_Folders, DataFolderDefaultsToTheInstalledData) {
  const fs::path prefix = fs::absolute("prefix");
  fs::create_directories(prefix / "bin");
  osys::Set_Executable_Folder((prefix / "bin").string());
  // No Docs beside the executables: no default, and RIVANO stays unset.
  EXPECT_EQ(osys::Suite_Data_Folder(), "");
  osys::Default_Suite_Data_Folder();
  EXPECT_EQ(osys::Get_Env("RIVANO"), std::nullopt);
  // The installed layout: <prefix>/bin and <prefix>/Docs.
  fs::create_directories(prefix / "Docs");
  // The bin folder has no Docs yet, so its parent is taken. The result is the folder that holds
  // Docs, not Docs itself.
  EXPECT_EQ(osys::Suite_Data_Folder(), prefix.string());
  // Docs in the executables' own folder.
  fs::create_directories(prefix / "bin" / "Docs");
  // Both folders now hold Docs, and the executables' own folder is taken before its parent.
  EXPECT_EQ(osys::Suite_Data_Folder(), (prefix / "bin").string());
  // A blank RIVANO counts as unset; a set one wins and is never replaced.
  osys::Set_Env("RIVANO", "  ");
  EXPECT_EQ(osys::Suite_Data_Folder(), (prefix / "bin").string());
  osys::Default_Suite_Data_Folder();
  // The blank value is overwritten with the folder found, so programs started later inherit a
  // usable one.
  EXPECT_EQ(osys::Get_Env("RIVANO"), (prefix / "bin").string());
  osys::Set_Env("RIVANO", "/elsewhere");
  osys::Default_Suite_Data_Folder();
  // The set value is returned as it stands, though the test makes no Docs folder there.
  EXPECT_EQ(osys::Suite_Data_Folder(), "/elsewhere");
}
