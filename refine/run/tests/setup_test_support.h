// A fixture for the run set-up stages: a fresh folder with units 7 and 8 open on files,
// captured screen lines and boxes, a stop that throws, a default model and the dynamic
// arrays allocated with small limits.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/pcr/pcr_access.h"
#include "refine/run/message_sink.h"

namespace rivano::setup_test {

struct Stopped {
  int status;
};

class Setup_Test : public units_test::Temp_Dir_Test {
 protected:
  Setup_Test() : Temp_Dir_Test("rvs_setup_") {}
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
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Dimension_Limits.MaxPOINT = 2000;
    Dims().Dimension_Limits.MaxREFLX = 500;
    Allocate_Dynamic_Arrays();
    for (int u : {7, 8}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
  }
  void TearDown() override {
    Deallocate_Dynamic_Arrays();
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    units_test::Temp_Dir_Test::TearDown();
  }
  // The records written so far on unit u (the unit is closed and opened again for append).
  std::vector<std::string> Records(int u) {
    const std::string name = "unit" + std::to_string(u) + ".txt";
    units::Close(u);
    std::vector<std::string> lines;
    std::string text = units_test::Slurp(name), cur;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    if (!cur.empty()) lines.push_back(cur);
    units::Open_Options o;
    o.status = "old";
    o.position = "append";
    units::Open(u, name, o);
    return lines;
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
};

}  // namespace rivano::setup_test
