// Linked into every test program: gives the process a temporary folder of its own, so that
// tests which write fixed file names under ::testing::TempDir() do not meet the same files
// of another test running at the same time (CTest runs tests in parallel, and several
// builds of the suite may test at once). GoogleTest reads TEST_TMPDIR on each call; TMPDIR
// names the same folder, so that std::filesystem::temp_directory_path() (and the programs a
// test starts) write there too, never beside other users' files in /tmp.
//
// The folder goes when the process ends after tests that all passed; after a failure it is
// kept, and named on standard error, so that the files a failed test wrote can be looked at.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct Test_Temp_Dir {
  std::string dir;
  pid_t owner = 0;
  Test_Temp_Dir() {
    const char* base = getenv("TEST_TMPDIR");
    std::string tmpl = (base && *base ? std::string(base) : std::string("/tmp")) + "/rvs_test_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return;  // keep GoogleTest's default folder
    dir = tmpl;
    owner = getpid();
    setenv("TEST_TMPDIR", dir.c_str(), 1);
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~Test_Temp_Dir() {
    // A child forked by a test (a death test, a program started by fork) ends with its own
    // exit: the folder is the parent's to remove.
    if (dir.empty() || getpid() != owner) return;
    if (::testing::UnitTest::GetInstance()->Failed()) {
      std::fprintf(stderr, "the files of the failed test are kept in %s\n", dir.c_str());
      return;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Test_Temp_Dir temp_dir;

}  // namespace
