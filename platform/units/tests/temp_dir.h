// Shared pieces of the tests that work on files: whole-file reads and writes, and a
// fixture that gives every test a fresh temporary directory and a clean unit table.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/units/units.h"

namespace units_test {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void Put_File(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Makes <prefix>XXXXXX in the temporary folder (TMPDIR, which the test programs set to a
// folder of their own) before each test and removes it after; with enter, the test
// also runs inside it (the working directory is put back afterwards). The unit table is
// reset on both sides.
class Temp_Dir_Test : public ::testing::Test {
 protected:
  explicit Temp_Dir_Test(std::string prefix, bool enter = true) : prefix_(std::move(prefix)), enter_(enter) {}
  void SetUp() override {
    if (enter_) old_ = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix_ + "XXXXXX")).string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    if (enter_) std::filesystem::current_path(dir_);
    units::Reset_All();
  }
  void TearDown() override {
    units::Reset_All();
    if (enter_) std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_, dir_;

 private:
  std::string prefix_;
  bool enter_;
};

}  // namespace units_test
