#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/kit/headless.h"
#include "tools/selvane/selvane_dialog.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

// The dialog driven by a script: browse our Pnma list, a bad cell, then a good run.
TEST(SelvaneDialog, BrowseRunAndTheInputChecks) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_dialog_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  {
    std::ifstream in(std::string(SELVANE_DATA_DIR) + "/pnma.hkl");
    std::ofstream out("pnma.hkl");
    out << in.rdbuf();
  }
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script(
      "field 102 1020 7.1 5.3 8.9 90 90 90\n"
      "push 102 1028\n"                          // no file yet
      "push 102 1003\nfile " + (dir / "pnma.hkl").string() + "\n"
      "field 102 1020 7.1 5.3 8.9 90 90\n"
      "push 102 1028\n"                          // five numbers
      "field 102 1020 7.1 5.3 8.9 90 90 90\n"
      "field 102 1005 2\n"
      "field 102 1024 4\n"                       // powder: spinner off, angle fields on
      "field 102 1024 1\n"
      "push 102 1028\n"
      "push 102 1029\n");
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string t = kit::headless::Transcript();
  fs::current_path(old);
  const std::string listing = Read(dir / "pnma.spg");
  fs::remove_all(dir);
  EXPECT_NE(t.find("Bad Cell Parameters!"), std::string::npos) << t;
  EXPECT_NE(t.find("Please, Check your Input Information. Try again!"), std::string::npos);
  EXPECT_EQ(selvane::Last_Settings().code, "pnma");
  EXPECT_EQ(selvane::Last_Settings().crys_sys, 'O');
  EXPECT_NE(t.find("Program finished OK!"), std::string::npos);
  EXPECT_NE(listing.find("        62                   P n m a"), std::string::npos) << listing;
}

}  // namespace
