// The fixture of the single-crystal tests: a control file of ours (data/<code>.pcr) with its
// integrated-intensity file (data/<code>.int), read and set up as a run does, in a fresh
// folder with the screen captured and a stop that throws.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano::sxtal_test {

inline std::string Data_Path(const std::string& name) {
  return std::string(RVS_SOURCE_DIR) + "/refine/sxtal/tests/data/" + name;
}

class Sxtal_Test : public setup_test::Setup_Test {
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
  // Reads data/<code>.pcr with the intensity file of the same code and sets the run up.
  void Load(const std::string& code) {
    std::filesystem::copy_file(Data_Path(code + ".pcr"), code + ".pcr");
    if (std::filesystem::exists(Data_Path(code + ".int"))) std::filesystem::copy_file(Data_Path(code + ".int"), code + ".int");
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = code;
    Pcr_Context().Data_Name = code;
    Pcr_Context().Data_Ext = ".int";
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(kPcrUnit, code + ".pcr", o), 0);
    Read_Control_File();
    units::Close(kPcrUnit);
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
    Setup_Run_Conditions();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
    ASSERT_TRUE(Codes_Decoded);
  }
  static std::string Messages() {
    std::string s;
    const auto& e = gemlat::FindFMT_Messages;
    for (int i = 0; i < e.Count && i < static_cast<int>(e.Lines.size()); ++i) s += e.Lines[static_cast<std::size_t>(i)] + "\n";
    return s;
  }
};

}  // namespace rivano::sxtal_test
