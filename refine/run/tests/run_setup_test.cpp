#include <gtest/gtest.h>

#include <fstream>

#include "lib/cell/cell_conversions.h"
#include "lib/math/general_maths.h"
#include "lib/symmetry/space_groups.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "refine/patterns/pattern_state.h"
#include "refine/run/additional_backgrounds.h"
#include "refine/run/calculation_modes.h"
#include "refine/model/laue_pattern_report.h"
#include "refine/run/numerical_profile.h"
#include "refine/run/run_setup.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Run_Setup_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    Reset_Pattern_Readers();
    gemlat::FindFMT_Error_Code = 0;
  }
  void TearDown() override {
    gemlat::FindFMT_Error_Code = 0;
    Setup_Test::TearDown();
  }
};

// With no pattern and no phase every stage runs through to the calculation modes, and the
// tables loaded at the start are released again at the end.
TEST_F(Run_Setup_Test, EmptyRunGoesThroughToTheEnd) {
  pcr::H().NPATT = 0;
  Setup_Run_Conditions();
  EXPECT_TRUE(Has(screen.lines, "End of preliminary calculations !"));
  EXPECT_FALSE(gemlat::Element_Table_Allocated());
  EXPECT_TRUE(screen.boxes.empty());
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => No optimization for routine tasks"));
}

TEST_F(Run_Setup_Test, CalculatedPatternEndsAfterThePreliminaries) {
  pcr::Pat(1).Job = 2;
  pcr::Inst(1).Thmax = 20.0f;   // a calculated grid of 951 points
  Setup_Run_Conditions();
  EXPECT_TRUE(Has(screen.lines, "End of preliminary calculations !"));
  EXPECT_FALSE(Has(Records(7), "optimization"));
  EXPECT_TRUE(gemlat::Element_Table_Allocated());
}

// A code the decoder refuses ends the set-up at once: the driver stops the run with the
// decoder's messages, and the codes are not encoded again from a half-decoded model (which
// used to turn the refused code into 0 and let the run go on as if nothing had happened).
TEST_F(Run_Setup_Test, RefusedCodeEndsTheSetupBeforeAnyReport) {
  pcr::Pat(1).Job = 2;
  pcr::Inst(1).Thmax = 20.0f;
  pcr::PG().C(1, 1) = 1.0e7f;   // a parameter number far beyond MaxPARAM
  pcr::PG().C(2, 1) = 21.0f;    // a good code after it, not yet decoded
  Setup_Run_Conditions();
  EXPECT_GT(gemlat::FindFMT_Error_Code, 0);
  EXPECT_FALSE(Has(screen.lines, "End of preliminary calculations !"));
  EXPECT_FLOAT_EQ(pcr::PG().C(1, 1), 1.0e7f);
  EXPECT_FLOAT_EQ(pcr::PG().C(2, 1), 21.0f);
  EXPECT_FALSE(Has(Records(7), "CONDITIONS OF THIS RUN"));
}

// What an earlier run read (background profiles, histograms, the numerical peak shape)
// is forgotten when the next run starts.
TEST_F(Run_Setup_Test, TablesOfAnEarlierRunAreResetAtTheStart) {
  Numerical_Profile().Read = true;
  Numerical_Profile().NP = 3;
  Laue_Histograms().Points = {12};
  Additional_Background_Profiles().Points = 4;
  Additional_Background_Profiles().Profiles = 1;
  Additional_Background_Profiles().Patterns = 1;
  Additional_Background_Profiles().Values.assign(4, 1.0f);
  pcr::H().NPATT = 0;
  Setup_Run_Conditions();
  EXPECT_FALSE(Numerical_Profile().Read);
  EXPECT_EQ(Numerical_Profile().NP, 0);
  EXPECT_TRUE(Laue_Histograms().Points.empty());
  EXPECT_FALSE(Additional_Background_Profiles().Allocated());
}

// The initial background by kind: the polynomial serves Nba 0, -1 (with the Debye-like
// terms added to it) and -3; the additional profiles are added with their coefficients.
TEST_F(Run_Setup_Test, InitialBackgroundByKind) {
  {
    std::ofstream f("prof.bac");
    f << "a profile of our own\n";
    for (int i = 1; i <= 11; ++i) f << i << (i % 4 == 0 ? "\n" : " ");
    f << "\n";
  }
  struct Case {
    const char* name;
    int nba, sign, more;
    float first, last;   // background at 10 and at 20 degrees
  } cases[] = {
      {"polynomial", 0, 1, 0, 10.0f, 10.0f},
      {"polynomial and Debye terms", 1, -1, 0, 15.0f, 15.0f},
      {"polynomial with 12 terms", 3, -1, 0, 10.0f, 10.0f},
      {"polynomial and one additional profile", 0, 1, 2, 12.0f, 32.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Deallocate_Dynamic_Arrays();
    Allocate_Dynamic_Arrays();
    pcr::Pat(1).Job = 2;
    pcr::Pat(1).Nba = c.nba;
    pcr::Pat(1).Background_Sign = c.sign;
    pcr::Pat(1).Ins = 0;
    pcr::Inst(1).Thmin = 10.0f;
    pcr::Inst(1).Step = 1.0f;
    pcr::Inst(1).Thmax = 20.0f;
    pcr::Inst(1).Bkpos = 10.0f;
    pcr::Inst(1).MORE = c.more;
    pcr::Inst(1).Background_Profile_Count = 1;
    pcr::Inst(1).Background_Profile_Codes[0] = "prof";
    pcr::PG().V(14, 1) = 10.0f;   // B1
    pcr::PG().V(26, 1) = 5.0f;    // Debye amplitude A1 ...
    pcr::PG().V(32, 1) = 0.0f;    // ... at distance 0
    pcr::PG().V(291, 1) = 2.0f;   // coefficient of the additional profile
    Setup_Run_Conditions();
    auto& bk = Dims().Arrays.Pattern_Arrays.BK;
    ASSERT_EQ(Pattern_Readers()(1).NPTS, 11);
    EXPECT_NEAR(bk(1, 1), c.first, 1e-4f);
    EXPECT_NEAR(bk(11, 1), c.last, 1e-4f);
  }
}

// The atom tables work with a maths tolerance of 0.001; every phase, whatever its kind,
// leaves the report with the default tolerance again.
TEST_F(Run_Setup_Test, EveryPhaseResetsTheMathsTolerance) {
  for (int jbt : {0, 2, 5}) {
    SCOPED_TRACE(jbt);
    pcr::Pat(1).Job = 2;
    pcr::Inst(1).Thmax = 20.0f;
    pcr::H().Nph = 1;
    Phase_Record& ph = Pcr_Model_State().Phases[0];
    ph = Phase_Record{};
    ph.Jbt = jbt;
    ph.Phase_Contribution[0] = 1;
    ph.Space_Group_Symbol = "P 1";
    gemlat::Set_SpaceGroup("P 1", ph.Space_Group);
    gemlat::Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, ph.Cell);
    ph.Constrained_Cell[0] = {5, 5, 5, 90, 90, 90};
    gemlat::Set_Math_Tolerance_Default();
    screen.boxes.clear();
    try {
      Setup_Run_Conditions();
    } catch (const setup_test::Stopped&) {
      ADD_FAILURE() << Last_Box();
    }
    EXPECT_FLOAT_EQ(gemlat::Math_Tolerance, 1.0e-5f);
  }
}

}  // namespace
}  // namespace rivano
