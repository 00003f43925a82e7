/*
 * Checks how the working range and the dispersion column are chosen, and what the scattering
 * set-up of a phase leaves behind. The first two tests call plain functions. The others fill the
 * global model, run Setup_Phase_Scattering or Close_Phase_Setup, and read the results from the
 * pattern profile, the reflection arrays, the species table and the captured output. Because this
 * state outlives a test, the fixture resets much of it first, and some tests also put back what
 * they changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "lib/text/text_utilities.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/phase_commands.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/pattern_run_flags.h"
#include "refine/run/phase_scattering.h"
#include "refine/model/scattering_tables.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

TEST(Working_Range, ExcludedEndsAndEmptyRanges) {
  struct Case {
    float lo0, hi0;
    int nex;
    float ex[2][2];
    float low, high;
  } cases[] = {
      {0, 0, 1, {{0, 10}}, 10, 120},                  // excluded start
      {0, 0, 2, {{0, 10}, {110, 130}}, 10, 110},      // both ends excluded
      {0, 0, 0, {}, 5, 120},                          // (0, 0) takes the data range
      {20, 100, 0, {}, 20, 100},                      // a wide working range stays
      {1, 200, 0, {}, 5, 120},                        // clipped to the data
      {50, 50.5f, 0, {}, 5, 120},                     // narrower than 1 % of Thmax
  };
  for (const Case& c : cases) {
    float low = c.lo0, high = c.hi0;
    // Low and high go in as the requested range and come back as the range in use, for data from 5
    // to 120. The excluded region 0 to 10 covers the start at 5 and moves it to 10; 110 to 130
    // covers the end at 120 and moves it to 110. A request of 50 to 50.5 is 0.5 wide, less than 1
    // % of 120 (1.2), so the data range replaces it.
    Set_Working_Range(5.0f, 120.0f, c.ex, c.nex, low, high);
    EXPECT_FLOAT_EQ(low, c.low) << c.lo0 << " " << c.nex;
    EXPECT_FLOAT_EQ(high, c.high) << c.hi0 << " " << c.nex;
  }
}

TEST(Anomalous_Column, FromTheWavelength) {
  EXPECT_EQ(Anomalous_Column_Of(1.5406f), 3);
  EXPECT_EQ(Anomalous_Column_Of(2.29f), 1);
  EXPECT_EQ(Anomalous_Column_Of(0.71f), 4);
  EXPECT_EQ(Anomalous_Column_Of(0.40f), 6);
}

class Phase_Scattering_Test : public Setup_Test {
 protected:
  // The limits 10 and 100 given to the reader are the ones expected back as Low and High of the
  // pattern profile.
  void SetUp() override {
    Setup_Test::SetUp();
    gemlat::Load_Element_Table();
    gemlat::Load_Anomalous_Scattering_Table();
    gemlat::Load_Xray_Form_Factor_Table();
    gemlat::Load_Magnetic_Form_Factor_Tables();
    Reset_Scattering_Species_Counts();
    Reset_Pattern_Profiles();
    Reflection_Count() = Reflection_Counts{};
    Reset_Pattern_Readers();
    Pattern_Readers()(1).THMIN = 10.0f;
    Pattern_Readers()(1).THMAX = 100.0f;
    pcr::H().Nph = 1;
    Phase_Record& ph = Pcr_Model_State().Phases[0];
    ph.Phase_Contribution[0] = 1;
    ph.Nat = 1;
    Pcr_Model_State().Atoms[0].Label = "O1";
    Pcr_Model_State().Atoms[0].Type = "O";
  }
  // Turns a stop into a value that can be compared: the text of the last message box after
  // Stopped, an empty string after a normal return.
  std::string Run() {
    try {
      Setup_Phase_Scattering(1);
      return "";
    } catch (const Stopped&) {
      return Last_Box();
    }
  }
};

TEST_F(Phase_Scattering_Test, PreparesWidthsSpeciesAndWeightsReflections) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // Slots 3 and 4 reach the first two UVW entries, and slot 43 holds the separate first width for
  // the second wavelength.
  pp.V(1, 3, 1) = 0.1f;
  pp.V(1, 4, 1) = -0.2f;
  pp.V(1, 5, 1) = 0.3f;
  pp.V(1, 43, 1) = 0.9f;
  // The reflections are the test's own: the pattern is left out of the generation.
  pcr::Files(1).Flag = 0;
  Reflection_Count()(1, 1) = 2;
  auto& r = Dims().Arrays.Reflection_Arrays;
  // The set-up multiplies this value by the multiplicity in place: 1.5 times 4 gives 6, and 2.0
  // times 6 gives 12.
  r.REFS(1, 3, 1) = 1.5f;
  r.MLT(1, 1) = 4;
  r.REFS(2, 3, 1) = 2.0f;
  r.MLT(2, 1) = 6;
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(Pattern_Profile(1).UVW[1][0], 0.1f);   // no separate widths for lambda(2)
  EXPECT_FLOAT_EQ(Pattern_Profile(1).UVW[0][1], -0.2f);
  EXPECT_FLOAT_EQ(r.REFS(1, 3, 1), 6.0f);
  EXPECT_FLOAT_EQ(r.REFS(2, 3, 1), 12.0f);
  EXPECT_FLOAT_EQ(Pattern_Profile(1).Low, 10.0f);
  EXPECT_FLOAT_EQ(Pattern_Profile(1).High, 100.0f);
  EXPECT_EQ(Scattering_Species_Table()(1).Count, 1);

  // With Ratio_Sign 1 the second wavelength takes its width from slot 43, so 0.9 replaces the 0.1
  // shared before. Just the width is checked after this run, since REFS already holds the products
  // of the first one.
  pcr::Inst(1).Ratio_Sign = 1;
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(Pattern_Profile(1).UVW[1][0], 0.9f);
}

TEST_F(Phase_Scattering_Test, ProfileMatchingPhaseHasNoScatteringTables) {
  Pcr_Model_State().Phases[0].Jbt = 3;
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Scattering_Species_Table()(1).Count, 0);
  EXPECT_FALSE(Has(Records(7), "Scattering coefficients from internal table"));
}

// Without scattering tables an atom with a density model still gets its initial form
// factors listed (a p orbital with a Slater radial function needs no table).
TEST_F(Phase_Scattering_Test, ProfileMatchingPhaseStillListsInitialFormFactors) {
  Pcr_Model_State().Phases[0].Jbt = 3;
  Atom_Record& a = Pcr_Model_State().Atoms[0];
  a.Label = "Cu1";
  a.Type = "DIPO";
  Reset_Atom_Sections();
  Atom_Section_Data().Frames[0].emplace_back();
  Atom_Section_Data().Frames[0].back().Exponents = {0, -1, 0, 0, 0, 0};
  a.Spc = 1;
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(1, 19) = 1.0f;   // Occ
  ap.V(1, 23) = 1.0f;   // A(10+)
  ap.V(1, 25) = 4.0f;   // Zeff
  ASSERT_EQ(Run(), "");
  const auto out = Records(7);
  EXPECT_FALSE(Has(out, "Scattering coefficients from internal table"));
  EXPECT_EQ(Count(out, " => Initial magnetic form-factor for atom: Cu1     DIPO"), 1);
  // The model is global and this fixture's own SetUp rewrites just the label and type of the atom,
  // so the density model and its parameters are removed here.
  Reset_Atom_Sections();
  a.Type = "O";
  a.Spc = 0;
  for (int s : {19, 23, 25}) ap.V(1, s) = 0.0f;
}

TEST_F(Phase_Scattering_Test, IllegalIrfStops) {
  Pcr_Model_State().Phases[0].Irf[0] = 5;
  EXPECT_EQ(Run(), "Illegal IRF value");
  // The fixture starts the count at zero, so a zero here shows that the stop comes before any
  // species is entered.
  EXPECT_EQ(Scattering_Species_Table()(1).Count, 0);
}

TEST_F(Phase_Scattering_Test, CodeErrorEndsTheSetUp) {
  EXPECT_TRUE(Close_Phase_Setup());
  EXPECT_FALSE(Has(screen.lines, "error after modifying codes"));
  pcr::PG().C(1, 1) = 1.0e9f;   // a parameter number far beyond the run's limit
  EXPECT_FALSE(Close_Phase_Setup());
  EXPECT_TRUE(Has(screen.lines, " => W A R N I N G : error after modifying codes!"));
  // Both the code value and the library's error code are global; left as they are, they would
  // carry the error into later tests.
  pcr::PG().C(1, 1) = 0.0f;
  gemlat::FindFMT_Error_Code = 0;
}

// Integrated-intensity X-ray phases take the dispersion column of their own wavelength
// (none exceeded: the last column); others the pattern's column.
TEST_F(Phase_Scattering_Test, DispersionColumnOfThePhaseOrThePattern) {
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  const auto& oxygen = gemlat::Anomalous_Scattering_Table[7];
  ph.Irf[0] = 4;
  // The reflection input reads the phase's intensity file, which gives the wavelength.
  Commands_Of(1).Hkl_File_Name[0] = "phase.int";
  // The third line carries the wavelength, 0.4000, which must arrive in Lambda before the
  // dispersion terms are chosen.
  units_test::Put_File("phase.int", "Single crystal\n(3i4,2f10.2)\n  0.4000  0  0\n   1   0   0    100.00      4.00\n");
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(Integrated_Intensities()(1, 1).Lambda, 0.40f);
  // Fp counts from 0, so this is the fifth entry. Anomalous_Column_Of gives 6 for the same 0.40,
  // so the phase's own choice and the pattern's choice are separate rules.
  EXPECT_FLOAT_EQ(Scattering_Species_Table()(1).Real_Term[0], oxygen.Fp[4]);

  // Emptying the species table makes the next run enter oxygen again, now with the pattern's
  // column: 2, counted from 1, is Fp[1].
  Reset_Scattering_Species_Counts();
  ph.Irf[0] = 0;
  Run_Flags(1).Anomalous_Column = 2;
  ASSERT_EQ(Run(), "");
  EXPECT_FLOAT_EQ(Scattering_Species_Table()(1).Real_Term[0], oxygen.Fp[1]);
  Run_Flags(1).Anomalous_Column = 0;
  Integrated_Intensities()(1, 1).Lambda = 0.0f;
  Commands_Of(1).Hkl_File_Name[0].clear();
}

}  // namespace
}  // namespace rivano
