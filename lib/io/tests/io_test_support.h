// Helpers of the lib/io tests: lines built from literals, files in the test's temporary
// folder, and the trimmed texts of the module's error message.
#pragma once

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/structure_io.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat::io_test {

// Working lines (132 characters) from the lines of a text.
inline std::vector<std::string> Lines(const std::string& text, std::size_t len = 132) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(ftext::Fixed(l, len));
  }
  return out;
}

inline int N(const std::vector<std::string>& l) { return static_cast<int>(l.size()); }

// The working lines of a fixture file of tests/data.
inline std::vector<std::string> Fixture(const std::string& name) {
  File_Line_List_Type list;
  Read_File_Line_List(std::string(RVS_TEST_DATA) + "/" + name, list);
  return Working_Lines(list);
}

inline std::string Msg() { return std::string(ftext::Trim(Structure_IO_Message)); }
inline std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    units::Reset_All();
    Reset_Structure_IO_Error();
  }
  void TearDown() override {
    units::Reset_All();
    for (const auto& p : made_) std::remove(p.c_str());
  }
  std::string Path(const std::string& name) {
    const std::string p = ::testing::TempDir() + name;
    made_.push_back(p);
    return p;
  }
  std::string Make(const std::string& name, const std::string& content) {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  static std::vector<std::string> File_Lines(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
  }
  std::vector<std::string> made_;
};

}  // namespace gemlat::io_test
