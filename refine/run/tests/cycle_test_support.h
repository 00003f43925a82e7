// A fixture for the tests of the cycle records: a control file of ours read and set up as
// the run driver does, a flat observed pattern on its grid, and the moves of a refined
// parameter through the model.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano::cycle_test {

inline std::string Data_Dir() { return std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/cycles/"; }

// A flat pattern of 1000 counts from x0 to x1 (the profile does not depend on the
// observations; the derivatives need a measured pattern).
inline void Put_Flat_Pattern(const std::string& name, float x0, float step, float x1) {
  std::FILE* f = std::fopen(name.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%.4f %.4f %.4f\n", x0, step, x1);
  const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
  for (int i = 0; i < n; ++i) std::fprintf(f, "%8.1f%s", 1000.0, (i % 10 == 9) ? "\n" : " ");
  std::fprintf(f, "\n");
  std::fclose(f);
}

// Moves every model value that parameter k drives by its multiplier times delta.
inline void Move_Parameter(int k, float delta) {
  Pcr_Model& m = Pcr_Model_State();
  for (Refinable_Block* b : {static_cast<Refinable_Block*>(&m.Atom_Parameters),
                             static_cast<Refinable_Block*>(&m.Phase_Pattern_Parameters),
                             static_cast<Refinable_Block*>(&m.Pattern_Global_Parameters)})
    for (std::size_t i = 0; i < b->Number.size(); ++i)
      if (b->Number[i] == k) b->Value[i] += b->Code[i] * delta;
}

class Cycle_Test : public setup_test::Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    gemlat::FindFMT_Error_Code = 0;
  }
  void TearDown() override {
    units::Close(1);
    gemlat::FindFMT_Error_Code = 0;
    Setup_Test::TearDown();
  }
  // Reads the control file `code`.pcr of folder `dir` (with the data files beside it) and
  // sets the run up as the driver does.
  void Set_Up_Run(const std::string& code, const std::string& dir = Data_Dir()) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".dat" || e.path().filename() == code + ".pcr")
        std::filesystem::copy_file(e.path(), e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = code;
    units::Open_Options o;
    o.status = "old";
    ASSERT_EQ(units::Open(1, code + ".pcr", o), 0);
    Read_Control_File();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << (screen.lines.empty() ? "" : screen.lines.back());
    Setup_Run_Conditions();
    ASSERT_LE(gemlat::FindFMT_Error_Code, 0);
  }
};

}  // namespace rivano::cycle_test
