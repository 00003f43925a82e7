// A fixture for the stages of the run set-up: a fresh folder with units 7 and 8 open on
// files, captured screen lines and boxes, a stop that throws, a default model (one pattern,
// no phase, measured patterns) and the dynamic arrays allocated with small limits.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/run/pattern_run_flags.h"

namespace rivano::stage_test {

struct Stopped {
  int status;
};

class Stage_Test : public units_test::Temp_Dir_Test {
 protected:
  explicit Stage_Test(std::string prefix = "rvs_stage_") : Temp_Dir_Test(std::move(prefix)) {}
  Capture_Sink screen;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    Init_Phase_Pattern_Defaults();
    pcr::H().NPATT = 1;
    pcr::H().Nph = 0;
    pcr::H().Opt = false;
    for (auto& pat : pcr::H().Pat) pat.Job = 0;
    for (auto& f : pcr::H().Files) f = Pattern_Files{};   // the reset keeps file names
    Reset_Run_Flags();
    Reset_Pattern_Readers();
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Dimension_Limits.MaxPOINT = 2000;
    Dims().Dimension_Limits.MaxREFLX = 500;
    Allocate_Dynamic_Arrays();
    for (int u : {7, 8}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
  }
  void TearDown() override {
    for (int u : {2, 3, 7, 8}) units::Close(u);
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    units_test::Temp_Dir_Test::TearDown();
  }
  // The records written to a file so far (closing its unit first when one is given).
  std::vector<std::string> File_Lines(const std::string& name, int unit = -1) {
    if (unit >= 0) units::Close(unit);
    std::vector<std::string> lines;
    std::string cur;
    for (char c : units_test::Slurp(name)) {
      if (c == '\n') {
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
  }
  // The records on unit 7 or 8 so far; the unit is opened again for appending.
  std::vector<std::string> Records(int u) {
    const std::string name = "unit" + std::to_string(u) + ".txt";
    auto lines = File_Lines(name, u);
    units::Open_Options o;
    o.status = "old";
    o.position = "append";
    units::Open(u, name, o);
    return lines;
  }
  // Empties unit 7 or 8 (the next records start a new file).
  void Clear(int u) {
    units::Close(u);
    ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
  }
  // The last stop box without its leading blanks ("(no box)" when none was shown).
  std::string Last_Box() const {
    if (screen.boxes.empty()) return "(no box)";
    const std::string& b = screen.boxes.back();
    const auto k = b.find_first_not_of(' ');
    return k == std::string::npos ? std::string() : b.substr(k);
  }
  static bool Has(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& l : v)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
  static int Count(const std::vector<std::string>& v, const std::string& s) {
    int k = 0;
    for (const auto& l : v)
      if (l.find(s) != std::string::npos) ++k;
    return k;
  }
};

}  // namespace rivano::stage_test
