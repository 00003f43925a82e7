// Helpers of the pattern tests: fixtures written to the test's temporary folder.
#pragma once

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "lib/patterns/diffraction_patterns.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat::testing_patterns {

inline std::string Temp_File(const std::string& name, const std::string& content) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

inline std::string Trim(const std::string& s) { return std::string(ftext::Trim(s)); }

// Reads content through the dispatcher with the mode, from a file of that name.
inline Diffraction_Pattern_Type Read(const std::string& name, const std::string& content,
                                     const std::string& mode, bool std_dev = false,
                                     std::string* header = nullptr) {
  Diffraction_Pattern_Type p;
  Read_Diffraction_Pattern(Temp_File(name, content), p, mode, header, std_dev);
  return p;
}

// Calls a reader on content open on a free unit.
template <class Reader>
Diffraction_Pattern_Type Read_Unit(const std::string& content, Reader reader) {
  const std::string path = Temp_File("unit_fixture.dat", content);
  const int u = units::Free_Unit();
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  EXPECT_EQ(units::Open(u, path, o), 0);
  Diffraction_Pattern_Type p;
  reader(u, p);
  units::Close(u);
  return p;
}

}  // namespace gemlat::testing_patterns
