/*
 * Exercises the last checks of the run set-up, the choice of a calculation mode for each pattern
 * and the rescaling of intensities by flipping factors. The tests write straight into the shared
 * model, header and pattern arrays instead of reading a control file, then call the routine and
 * look at what it left there and on the listing, unit 7. Because that state is global, the
 * fixtures reset it before a test, and a test that calls a routine again changes only the values
 * that matter for the next call.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/calculation_modes.h"
#include "refine/run/final_checks.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

// Run turns a stop into the text of its last box, so a test compares one string and an empty one
// means that the checks ran to their end.
class Final_Checks_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    Reset_Pattern_Readers();
    Reflection_Count() = Reflection_Counts{};
    Reset_Integrated_Intensities();
    // A mode that the checks do not themselves set would survive as 7, so the later comparisons
    // with 0 show that they cleared it.
    Pattern_Calculation_Modes().fill(7);
    gemlat::Load_Element_Table();
  }
  std::string Run() {
    try {
      Final_Setup_Checks();
      return "";
    } catch (const Stopped&) {
      return Last_Box();
    }
  }
  // Point i lies at 10 + 0.1 i, so the first is at 10.1. Calling it again also puts counts and
  // variances back to 4, which undoes an earlier repair.
  static void Points(int n, int p = 1) {
    Pattern_Readers()(p).NPTS = n;
    for (int i = 1; i <= n; ++i) {
      Dims().Arrays.Pattern_Arrays.TXV(i, p) = 10.0f + 0.1f * static_cast<float>(i);
      Dims().Arrays.Pattern_Arrays.VAR(i, p) = 4.0f;
      Dims().Arrays.Pattern_Arrays.Y(i, p) = 4.0f;
    }
  }
  static void One_Phase(int nat = 1) {
    pcr::H().Nph = 1;
    Pcr_Model_State().Phases[0].Nat = nat;
    Pcr_Model_State().Phases[0].Phase_Contribution[0] = 1;
  }
};

// Four parameters are declared but the codes reach only 1 and 2, so 3 and 4 are holes. Both must
// be listed before the stop, not just the first.
TEST_F(Final_Checks_Test, HolesAreListedThenStop) {
  One_Phase();
  Points(3);
  pcr::H().Refined_Parameter_Count = 4;
  Pcr_Model& m = Pcr_Model_State();
  m.Pattern_Global_Parameters.N(1, 1) = 1;
  m.Atom_Parameters.N(1, 2) = 2;
  m.Atom_Parameters.N(1, 3) = 1;   // already used by a global parameter
  EXPECT_EQ(Run(), "Hole(s) in the Normal Matrix");
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Hole in the matrix!, element   3 in the Normal matrix is missing"));
  EXPECT_TRUE(Has(out, " => Hole in the matrix!, element   4 in the Normal matrix is missing"));
  // The stop says which: no value has the code of either.
  EXPECT_TRUE(Has(out, " => Parameter no.   3 is refined, but no point of the patterns depends on it: no value of the "
                       "control file has its code; fix it, or number the codes again"));
  // The atom has two refined values, but code 1 already belongs to the global parameter, so only
  // code 2 is counted for the phase.
  EXPECT_EQ(Phase_Refined_Atom_Counts()[0], 1);

  // A parameter used only by a magnetic domain is found.
  m.Phases[0].Domain_Set_Of_Phase = 1;
  // The codes of the two domain numbers are 3 and 4, exactly the two holes, so the same model now
  // passes.
  Magnetic_Domain d;
  d.number = {3.0f, 4.0f};
  m.Domain_Sets[0].domains = {d};
  screen.boxes.clear();
  EXPECT_EQ(Run(), "");
}

// The limit is inclusive: a variance of 1.0e-6 marks zero counts and is repaired, while 1.1e-6 is
// left as it is.
TEST_F(Final_Checks_Test, ZeroCountsRepairedOnlyInPowderRefinements) {
  Points(3);
  Dims().Arrays.Pattern_Arrays.VAR(1, 1) = 1.0e-6f;
  Dims().Arrays.Pattern_Arrays.VAR(2, 1) = 1.1e-6f;
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.Y(1, 1), 1.0f);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.VAR(1, 1), 1.0e6f);
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.VAR(2, 1), 1.1e-6f);
  EXPECT_TRUE(Has(Records(7), " => Zero counts at step no.      1 at 2theta/TOF/E(KeV):        10.1000  Intensity fixed to 1.0 and variance to 1E6"));
  // After a refinement set-up the element table is released; the calculated pattern further down
  // keeps it.
  EXPECT_FALSE(gemlat::Element_Table_Allocated());
  EXPECT_EQ(Pattern_Calculation_Modes()[1], 0);

  pcr::H().Cry = 2;   // a search: no repair, but the budget still counts
  Points(3);
  Dims().Arrays.Pattern_Arrays.VAR(1, 1) = 0.0f;
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Dims().Arrays.Pattern_Arrays.VAR(1, 1), 0.0f);
  // 1990 points and 10 reflections make 2000, which already stops the run.
  Points(1990);
  Reflection_Count()(1, 1) = 10;
  One_Phase();
  EXPECT_EQ(Run(), "Too many reflections or too many points!");
}

// The integrated intensities count with every reflection read, observed or not.
TEST_F(Final_Checks_Test, PointBudgetIncludesEquality) {
  // The phase brings 500 + 100 = 600 reflections. With 1399 points the sum is 1999 and passes;
  // with 1400 it is 2000 and stops. Counting the 40 observed ones instead of the 100 would give
  // 1940 and let the second case through.
  One_Phase();
  Reflection_Count()(1, 1) = 500;
  Integrated_Intensities()(1, 1).Phase_Reflection_Count = 100;
  Integrated_Intensities()(1, 1).Nobs = 40;
  Points(2000 - 600 - 1);
  EXPECT_EQ(Run(), "");
  Points(2000 - 600);
  EXPECT_EQ(Run(), "Too many reflections or too many points!");
}

// A calculated pattern skips the hole check, but its points and reflections must still
// fit, the symmetry file is closed and no stale calculation mode survives.
TEST_F(Final_Checks_Test, CalculatedPatternStillChecksTheBudget) {
  One_Phase();
  pcr::Pat(1).Job = 2;
  // In a refinement these three parameters without any code would be reported as holes.
  pcr::H().Refined_Parameter_Count = 3;   // no table uses them
  pcr::H().Sym = 1;
  ASSERT_EQ(units::Open(3, "run.sym"), 0);
  Points(100);
  EXPECT_EQ(Run(), "");
  EXPECT_FALSE(units::Inquire_Unit(3).opened);
  EXPECT_EQ(Pattern_Calculation_Modes()[1], 0);
  EXPECT_TRUE(gemlat::Element_Table_Allocated());   // left for the calculation

  // With the 100 points still set, the sum is 2050.
  Reflection_Count()(1, 1) = 1950;
  EXPECT_EQ(Run(), "Too many reflections or too many points!");
}

// A phase with Jbt -2 and Irf 0 leaves the checks with Irf 2, so later steps see a changed control
// value.
TEST_F(Final_Checks_Test, ProfileMatchingPhasesTakeReadIntensities) {
  One_Phase();
  Pcr_Model_State().Phases[0].Jbt = -2;
  Pcr_Model_State().Phases[0].Irf[0] = 0;
  Points(3);
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Pcr_Model_State().Phases[0].Irf[0], 2);
}

class Calculation_Modes_Test : public Setup_Test {
 protected:
  // Phase and pattern numbers count from 1 here and are shifted to the zero-based records. The
  // call only adds a contribution to pattern p and never removes one to another pattern.
  void Phase(int j, int jbt, int npr, int jtyp, int p = 1) {
    Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(j - 1)];
    ph.Jbt = jbt;
    ph.Phase_Contribution[static_cast<std::size_t>(p - 1)] = 1;
    ph.Pp[static_cast<std::size_t>(p - 1)].Npr = npr;
    ph.Pp[static_cast<std::size_t>(p - 1)].Jtyp = jtyp;
  }
};

// The table varies one thing at a time. With Npr 5 a single phase stays general, while 16 phases
// get a special mode, 5 or 1 according to Jtyp. Strain in the first phase alone sends the whole
// pattern back to general. With Npr 7 even one phase gets a mode, 10, and 16 phases get 15.
TEST_F(Calculation_Modes_Test, ModesOfPatterns) {
  pcr::H().Opt = false;
  Calculation_Modes();
  auto out = Records(7);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], " ");
  EXPECT_EQ(out[1], " => No optimization for routine tasks");

  struct Case {
    int npr, jtyp, phases, strain;
    int mode;
    const char* name;
  } cases[] = {{7, 0, 1, 0, 10, "CM_PSEUDO_VOIGT"}, {5, 0, 1, 0, 0, "CM_GENERAL"},
               {5, 0, 16, 0, 5, "CM_XRAYS"},        {5, 1, 16, 0, 1, "CM_NEUTRONS_N"},
               {5, 0, 16, 1, 0, "CM_GENERAL"},      {7, 0, 16, 0, 15, "PV_XRAYS"}};
  pcr::H().Opt = true;
  for (const Case& c : cases) {
    Init_Phase_Pattern_Defaults();
    pcr::H().Opt = true;
    pcr::H().NPATT = 1;
    pcr::H().Nph = c.phases;
    for (int j = 1; j <= NPHT; ++j) Profile_Of(j).Strain_Model = 0;
    for (int j = 1; j <= c.phases; ++j) Phase(j, 0, c.npr, c.jtyp);
    Profile_Of(1).Strain_Model = c.strain;
    Records(7);
    // Each case needs an empty listing, since the checks below count its records and read them by
    // position.
    units::Close(7);
    std::filesystem::remove("unit7.txt");
    units::Open(7, "unit7.txt");
    Calculation_Modes();
    EXPECT_EQ(Pattern_Calculation_Modes()[1], c.mode) << c.name;
    out = Records(7);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1], " => Optimizations for routine tasks applied:");
    EXPECT_EQ(out[2], std::string(" => Calculation mode for patter#:   1  ") + c.name);
  }
}

TEST_F(Calculation_Modes_Test, PhaseKeepsItsModeForPatternsItSkips) {
  pcr::H().Opt = true;
  pcr::H().NPATT = 2;
  pcr::H().Nph = 16;
  for (int j = 1; j <= 16; ++j) Phase(j, 0, 5, 1, 2);
  // Phase 1 contributes only to pattern 1, with the same simple neutron setting.
  Pcr_Model_State().Phases[0].Phase_Contribution[1] = 0;
  // The helper leaves pattern 2 alone, which is why that contribution had to be cleared by hand.
  // The other 15 phases still decide the mode of pattern 2.
  Phase(1, 0, 5, 1, 1);
  Calculation_Modes();
  EXPECT_EQ(Pattern_Calculation_Modes()[2], 1);
}

// Factors within half of 1 change nothing; a factor that is not positive (no reference
// sum) would wipe out the scale and is ignored.
TEST_F(Final_Checks_Test, FlippingFactorsRescaleRefinedIntensities) {
  One_Phase();
  Pcr_Model& m = Pcr_Model_State();
  m.Phases[0].Irf[0] = 4;
  auto& pp = m.Phase_Pattern_Parameters;
  struct Case {
    float x, scale;
  } cases[] = {{1.4f, 2.0f}, {1.6f, 3.2f}, {0.0f, 2.0f}, {0.4f, 0.8f}};
  // From a scale of 2, the factor 1.4 is within 0.5 of 1 and changes nothing, 1.6 gives 3.2 and
  // 0.4 gives 0.8. The values are set again in each pass because the call changes them in place.
  for (const Case& c : cases) {
    pp.V(1, 1, 1) = 2.0f;
    pp.N(1, 1, 1) = 1;
    pp.V(1, 2, 1) = 5.0f;   // not refined: stays
    pp.N(1, 2, 1) = 0;
    Phase_Flip_Factors()[0] = c.x;
    Rescale_After_Flipping(1, 1);
    EXPECT_FLOAT_EQ(pp.V(1, 1, 1), c.scale) << c.x;
    EXPECT_FLOAT_EQ(pp.V(1, 2, 1), 5.0f);
  }
  EXPECT_TRUE(Has(Records(7), "gives no factor for phase  1"));

  // Scale fixed: the moments of a magnetic phase take the square root.
  m.Phases[0].Jbt = 10;
  // Without a refined scale the factor goes to the refined values 6 to 11 of the atom. Magnetic
  // intensity goes with the square of the moment, so a factor of 4 multiplies each by 2.
  pp.N(1, 1, 1) = 0;
  m.Atoms[0].N_t = 1;
  for (int s = 6; s <= 11; ++s) {
    m.Atom_Parameters.V(1, s) = 1.0f;
    m.Atom_Parameters.N(1, s) = s;
  }
  Phase_Flip_Factors()[0] = 4.0f;
  Rescale_After_Flipping(1, 6);
  for (int s = 6; s <= 11; ++s) EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, s), 2.0f) << s;
}

}  // namespace
}  // namespace rivano
