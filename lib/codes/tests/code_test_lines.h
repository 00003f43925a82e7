// Line lists and names shared by the refinement-code tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "lib/codes/refinement_vectors.h"
#include "lib/io/structure_io.h"
#include "platform/units/units.h"

namespace gemlat::code_tests {

// Without trailing blanks.
inline std::string Trimmed(const std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// A line list of the texts, each blank-padded to 256 characters as read from a file.
inline File_Line_List_Type Lines(std::vector<std::string> text) {
  File_Line_List_Type f;
  for (std::string& t : text) {
    t.resize(std::max<std::size_t>(t.size(), 256), ' ');
    f.Line.push_back(t);
  }
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

// The names of parameters 1..Ref_Count, without trailing blanks.
inline std::vector<std::string> Parameter_Names() {
  std::vector<std::string> n;
  for (int p = 1; p <= Ref_Count; ++p) n.push_back(Trimmed(Ref_Names[static_cast<std::size_t>(p - 1)]));
  return n;
}

// The lines write puts on a unit, without trailing blanks. The file is named after the
// caller and lies in the test's own folder: the tests of this program run side by side.
inline std::vector<std::string> Listing(const std::string& name, int unit, const std::function<void(int)>& write) {
  const std::string file = ::testing::TempDir() + name;
  std::remove(file.c_str());
  units::Open(unit, file, {});
  write(unit);
  units::Close(unit);
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out.push_back(l);
  }
  return out;
}

}  // namespace gemlat::code_tests
