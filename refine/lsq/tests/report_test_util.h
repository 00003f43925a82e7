// A fixture for the report blocks: a fresh directory with the listing on unit 7, the
// summary on unit 8 and the run-parameter file on unit 2, read back as lines.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"

namespace rivano::report_test {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string l;
  while (std::getline(ss, l)) out.push_back(l);
  return out;
}

class Report_Test : public units_test::Temp_Dir_Test {
 public:
  Report_Test() : Temp_Dir_Test("rvs_report_") {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    ASSERT_EQ(units::Open(7, "run.out"), 0);
    ASSERT_EQ(units::Open(8, "run.sum"), 0);
    ASSERT_EQ(units::Open(2, "run.rpa"), 0);
  }
  std::vector<std::string> Read(int unit, const char* name) {
    units::Close(unit);
    auto l = Lines(units_test::Slurp(name));
    units::Open(unit, name, units::Open_Options{"unknown", "readwrite", "sequential", "formatted", "append"});
    return l;
  }
  // Every unit closed, the three files removed and opened again empty.
  void Fresh() {
    for (int u : {7, 8, 2}) units::Close(u, "delete");
    units::Open(7, "run.out");
    units::Open(8, "run.sum");
    units::Open(2, "run.rpa");
  }
  std::vector<std::string> Listing() { return Read(7, "run.out"); }
  std::vector<std::string> Summary() { return Read(8, "run.sum"); }
  std::vector<std::string> Records() { return Read(2, "run.rpa"); }
};

// Slot storage for a Slot_Source: values, shifts and deviations indexed by slot.
template <int N>
struct Slot_Store {
  std::array<float, N> value{};
  std::array<float, N + 1> shift{}, dev{};
  void Set(int s, float v, float sh, float d) {
    value[static_cast<std::size_t>(s - 1)] = v;
    shift[static_cast<std::size_t>(s)] = sh;
    dev[static_cast<std::size_t>(s)] = d;
  }
};

inline bool Contains(const std::vector<std::string>& lines, const std::string& l) {
  for (const auto& x : lines)
    if (x == l) return true;
  return false;
}
inline int Index_Of(const std::vector<std::string>& lines, const std::string& l) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == l) return static_cast<int>(i);
  return -1;
}
inline int Index_Starting(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace rivano::report_test
