// The initial magnetic form factors of the run set-up for a control file of ours with a
// <j> expansion (MPOL, Fe3+ <j0>) and a p orbital (DIPO, hydrogen-like 2p, along its axis),
// read and set up as a run does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/initial_form_factors.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Initial_Form_Factors_Test : public Setup_Test {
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
  static std::string Messages() {
    std::string s;
    const auto& e = gemlat::FindFMT_Messages;
    for (int i = 0; i < e.Count && i < static_cast<int>(e.Lines.size()); ++i) s += e.Lines[static_cast<std::size_t>(i)] + "\n";
    return s;
  }
};

TEST_F(Initial_Form_Factors_Test, ListingOfAnMpolAndADipoAtom) {
  const std::string code = "initial_form_factors_neutron";
  std::filesystem::copy_file(std::string(RVS_SOURCE_DIR) + "/refine/run/tests/data/" + code + ".pcr", code + ".pcr");
  {
    // A flat pattern over the range of the control file.
    std::ofstream out(code + ".dat");
    out << "   10.0000    0.1000  120.0000\n";
    for (int i = 0; i < 1101; ++i) out << "  100.0" << ((i % 10 == 9) ? "\n" : " ");
    out << "\n";
  }
  Pcr_Context() = Pcr_Run_Context{};
  Pcr_Context().Code = code;
  Pcr_Context().Data_Name = code;
  Pcr_Context().Data_Ext = ".dat";
  units::Open_Options o;
  o.status = "old";
  ASSERT_EQ(units::Open(kPcrUnit, code + ".pcr", o), 0);
  Read_Control_File();
  units::Close(kPcrUnit);
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
  Setup_Run_Conditions();
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Messages();
  EXPECT_TRUE(screen.boxes.empty()) << screen.boxes.front();

  const std::vector<std::string> out = Records(7);
  auto block = [&](const std::string& head) -> std::vector<std::string> {
    for (std::size_t i = 0; i + 13 < out.size(); ++i)
      if (out[i] == head) return std::vector<std::string>(out.begin() + static_cast<long>(i) - 1, out.begin() + static_cast<long>(i) + 13);
    return {};
  };
  const std::string values_line =
      "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): ";
  // MPOL with c0 = 1: 0.269542 <j0>(s) of Fe3+; at s = 0.25 and 0.50, 0.16458 and 0.04714.
  const auto fe = block(" => Initial magnetic form-factor for atom: Fe3     MPOL");
  ASSERT_EQ(fe.size(), 14u);
  EXPECT_EQ(fe[0], "");
  EXPECT_EQ(fe[2], values_line);
  EXPECT_EQ(fe[3], "");
  EXPECT_EQ(fe[4].size(), 120u);
  EXPECT_EQ(fe[6].substr(48, 12), "     0.16458");
  EXPECT_EQ(fe[8].substr(108, 12), "     0.04714");
  EXPECT_EQ(fe[13].size(), 120u);
  // DIPO: the 2p orbital (Zeff 3) along its axis, 0.269542 (<j0> - 2 <j2>): -0.04944 at s = 0.25.
  const auto cu = block(" => Initial magnetic form-factor for atom: Cu1     DIPO");
  ASSERT_EQ(cu.size(), 14u);
  EXPECT_EQ(cu[2], values_line);
  EXPECT_EQ(cu[6].substr(48, 12), "    -0.04944");
  EXPECT_EQ(cu[4].substr(0, 12), "     0.26835");
}

}  // namespace
}  // namespace rivano
