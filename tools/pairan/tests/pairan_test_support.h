// Helpers of the Pairan tests: input files written to the test's own folder, the screen
// captured, the stop routines turned into an exception.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "tools/pairan/gmx_input.h"
#include "tools/pairan/pair_tables.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/phase_pdf.h"

namespace pairan_test {

// Carries the status given to the stop hook; as an exception it unwinds to the test, so nothing
// after the stop runs.
struct Stopped {
  int status;
};

inline std::string Test_Dir() {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "pairan";
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline std::string Write_Text(const std::string& name, const std::string& text) {
  const std::string path = Test_Dir() + "/" + name;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned; an earlier file of that name is overwritten.
  std::ofstream(path) << text;
  return path;
}

inline std::string Read_Text(const std::string& path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Screen captured, input at its end, stops thrown as Stopped.
class Pairan_Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink holds this fixture's address, so TearDown has to remove it before the fixture is
    // destroyed.
    units::Set_Output_Sink(units::STDOUT_UNIT, [this](std::string_view t, bool advance) {
      screen_ += std::string(t);
      if (advance) screen_ += '\n';
    });
    units::Set_Input_Source([](std::string&) { return false; });
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    pairan::Show_Cpu_Times = false;
    pairan::Reset_PDF_Data();
  }
  void TearDown() override {
    units::Close(pairan::Lun_Out);
    osys::Set_Stop_Hook(nullptr);
    units::Set_Input_Source(nullptr);
    units::Set_Output_Sink(units::STDOUT_UNIT, nullptr);
    pairan::Show_Cpu_Times = true;
  }
  // Reads code.gmx holding text, with the listing on unit 1; builds the pair tables.
  bool Load(const std::string& code, const std::string& text) {
    // Clears what an earlier Load left, so one test can load several inputs in turn.
    pairan::Reset_PDF_Data();
    Write_Text(code + ".gmx", text);
    units::Open_Options opt;
    opt.status = "replace";
    opt.action = "write";
    units::Open(pairan::Lun_Out, Test_Dir() + "/" + code + "_pdf.out", opt);
    bool ok = false;
    pairan::Read_GMX_Input(Test_Dir() + "/" + code, "GMX", ok);
    // The tables are built only after a successful read; false means either step failed.
    if (ok) ok = pairan::Set_Pair_Tables();
    return ok;
  }
  static void Grid(pairan::PDF_Pattern& pat, float rmin, float dr, float rmax) {
    pat.RMin = rmin;
    pat.DR = dr;
    pat.RMax = rmax;
    // Rounding keeps the end point when the float quotient falls just short of a whole number:
    // 2.40 to 2.41 by 0.01 gives 1 + 1 = 2 points. dr must not be zero.
    pat.NPoints = static_cast<int>(std::lround((rmax - rmin) / dr)) + 1;
    pat.R.resize(static_cast<std::size_t>(pat.NPoints));
    // Each r comes from its index, not a running sum, so rounding errors do not pile up.
    for (int k = 0; k < pat.NPoints; ++k) pat.R[static_cast<std::size_t>(k)] = rmin + static_cast<float>(k) * dr;
  }
  std::string screen_;
};

}  // namespace pairan_test
