// Shared fixture of the editor's tests: a scratch folder with copies of the examples, the
// headless kit with a script, HOME pointing into the scratch folder (so the settings file
// is the test's own), and the editor run in this process until the script's exit.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "editor/shell/editor_shell.h"
#include "editor/frame/settings.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace cardel::test {

namespace fs = std::filesystem;

struct Blocked : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
inline void Put(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class Editor_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = osys::Current_Directory();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(::testing::TempDir()) / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "work");
    old_home_ = osys::Get_Env("HOME").value_or("");
    osys::Set_Env("HOME", (dir_ / "home").string());
    osys::Set_Env("RIVANO", "");
    osys::Change_Directory(dir_.string());
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string& transcript) {
      throw Blocked(reason + "\n" + transcript);
    });
  }
  void TearDown() override {
    kit::headless::Set_Starved_Hook(nullptr);
    osys::Set_Run_Hook(nullptr);
    osys::Change_Directory(old_dir_);
    osys::Set_Env("HOME", old_home_);
  }
  // Copies an example folder's files into work/.
  void Copy_Example(const std::string& name) {
    for (const auto& e : fs::directory_iterator(fs::path(RVS_SOURCE_DIR) / "examples" / name))
      fs::copy_file(e.path(), dir_ / "work" / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  fs::path Work(const std::string& file) const { return dir_ / "work" / file; }
  // Runs the editor with the arguments and the script (an exit is appended when the script
  // does not end the editor itself).
  int Run_Editor(const std::vector<std::string>& args, const std::string& script) {
    kit::headless::Set_Script(script);
    return Editor_Main(args);
  }
  // Runs the refinement program on a control file of work/ (its code name); the exit
  // status, with its screen in out.
  int Refine(const std::string& code, std::string* out = nullptr) {
    osys::Run_Options o;
    o.working_directory = (dir_ / "work").string();
    o.stdout_file = (dir_ / "refine.out").string();
    o.stdin_file = "/dev/null";
    const osys::Run_Result r = osys::Run({RIVANOC_PATH, code}, o);
    if (out) *out = Slurp(dir_ / "refine.out");
    return r.started ? r.exit_status : -1;
  }
  bool Saw(const std::string& text) const { return kit::headless::Transcript_Contains(text); }

  fs::path dir_;
  std::string old_dir_, old_home_;
};

}  // namespace cardel::test
