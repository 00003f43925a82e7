// Linked into every test program: gives the process a temporary folder of its own, so that
// tests which write fixed file names under ::testing::TempDir() do not meet the same files
// of another test running at the same time (CTest runs tests in parallel, and several
// builds of the suite may test at once). GoogleTest reads TEST_TMPDIR on each call.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct Test_Temp_Dir {
  std::string dir;
  Test_Temp_Dir() {
    const char* base = getenv("TEST_TMPDIR");
    std::string tmpl = (base && *base ? std::string(base) : std::string("/tmp")) + "/rvs-test-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return;  // keep GoogleTest's default folder
    dir = tmpl;
    setenv("TEST_TMPDIR", dir.c_str(), 1);
  }
  ~Test_Temp_Dir() {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const Test_Temp_Dir temp_dir;

}  // namespace
