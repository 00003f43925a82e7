// The initial magnetic form factors of the run set-up for a control file of ours with a
// <j> expansion (MPOL, Fe3+ <j0>) and a p orbital (DIPO, hydrogen-like 2p, along its axis),
// read and set up as a run does.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/text/text_utilities.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/initial_form_factors.h"
#include "refine/run/run_setup.h"
#include "refine/model/scattering_tables.h"
#include "refine/run/tests/control_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Initial_Form_Factors_Test : public control_test::Control_File_Test {
 protected:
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
  ASSERT_NO_FATAL_FAILURE(Read_Control(code, ".dat"));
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

// Models that can give nothing are named on the listing and the screen: a p orbital whose
// tabulated radial function has no <j> expansion in the tables (the set-up gives orbital
// atoms none), and a multipole term of a radial power beyond the factorials.
TEST_F(Initial_Form_Factors_Test, WarningsForModelsThatGiveNothing) {
  pcr::H().Nph = 1;
  Pcr_Model_State().Phases[0].Nat = 2;
  Reset_Atom_Sections();
  Reset_Scattering_Species_Counts();
  auto& frames = Atom_Section_Data().Frames[0];
  struct Atom_Case {
    const char* label;
    const char* type;
    std::array<int, 6> radial;
  } atoms[] = {{"Cu1", "DIPO", {0, 1, 0, 0, 0, 0}}, {"Ni1", "MULT", {11, 0, 0, 0, 0, 0}}};
  for (int g = 1; g <= 2; ++g) {
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)];
    a.Label = atoms[g - 1].label;
    a.Type = atoms[g - 1].type;
    frames.emplace_back();
    frames.back().Exponents = atoms[g - 1].radial;
    a.Spc = g;
  }
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(1, 19) = 1.0f;
  ap.V(1, 23) = 1.0f;
  ap.V(2, 19) = 1.0f;
  ap.V(2, 20) = 3.0f;
  Write_Initial_Magnetic_Form_Factors(1, 1);
  const auto out = Records(7);
  EXPECT_EQ(Count(out, " => WARNING! Atom Cu1   : no <j> expansion in the scattering tables for its tabulated radial "
                       "function; its form factor is zero"),
            1);
  EXPECT_EQ(Count(out, " => WARNING! Atom Ni1   : Multipole radial power n above 10: the term is left out"), 1);
  EXPECT_EQ(Count(out, "     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000     0.00000"), 20);
  EXPECT_EQ(Count(screen.lines, "WARNING! Atom"), 2);
  Reset_Atom_Sections();
}

}  // namespace
}  // namespace rivano
