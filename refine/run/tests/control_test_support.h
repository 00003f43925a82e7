// The fixture of the set-up tests that read a control file of ours: the format-error flag
// cleared around each test, the control file's unit closed after it, and the reading of
// <code>.pcr from the working directory as the run does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano::control_test {

class Control_File_Test : public setup_test::Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    gemlat::FindFMT_Error_Code = 0;
  }
  void TearDown() override {
    units::Close(kPcrUnit);
    gemlat::FindFMT_Error_Code = 0;
    Setup_Test::TearDown();
  }
  // Reads <code>.pcr of the working directory, its data file named after the code with the
  // extension data_ext, and closes the file again.
  void Read_Control(const std::string& code, const std::string& data_ext) {
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = code;
    Pcr_Context().Data_Name = code;
    Pcr_Context().Data_Ext = data_ext;
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(kPcrUnit, code + ".pcr", o), 0);
    Read_Control_File();
    units::Close(kPcrUnit);
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
  }
  // The format-error lines of the last reading.
  static std::string Messages() {
    std::string s;
    const auto& e = gemlat::FindFMT_Messages;
    for (int i = 0; i < e.Count && i < static_cast<int>(e.Lines.size()); ++i) s += e.Lines[static_cast<std::size_t>(i)] + "\n";
    return s;
  }
};

// s^2 = 1/(4 d^2) of reflection h of phase 1 from the phase's reciprocal metric.
inline double Ss_Of(const std::array<double, 3>& h) {
  const auto& gr = Pcr_Model_State().Phases[0].Cell.GR;
  double q = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += h[i] * gr[i][j] * h[j];
  return 0.25 * q;
}

}  // namespace rivano::control_test
