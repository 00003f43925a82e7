/*
 * Checks how atoms, occupancies and space-group multiplicities of a phase become a cell mass, an
 * ATZ value, a density and a printed formula. The fixture fills phase 1 of the shared model, with
 * Phase first and Atom after it. The tests then call Write_Atomic_Masses or Write_Cell_Content and
 * compare the returned values, the site occupations left in shared state and the text recorded for
 * units 7 and 8. Expected masses come from the same element table, so no atomic mass is written
 * out here.
 */
#include <gtest/gtest.h>

#include <string>

#include "lib/symmetry/space_groups.h"
#include "lib/tables/chemical_tables.h"
#include "platform/fortio/fortio.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/model/atomic_masses.h"
#include "refine/run/cell_content.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

float Mass(const char* el) {
  float m = 0.0f;
  gemlat::Get_Atomic_Mass(el, m);
  return m;
}

// Sequential is cleared before and after each test because it decides whether a given ATZ
// survives, and one test switches it on.
class Cell_Mass_Test : public stage_test::Stage_Test {
 protected:
  // A reference, not a copy: what the helpers write is what the tested functions find by phase
  // number.
  Pcr_Model& m = Pcr_Model_State();
  void SetUp() override {
    Stage_Test::SetUp();
    pcr::H().Nph = 1;
    Pcr_Context().Sequential = false;
  }
  void TearDown() override {
    Pcr_Context().Sequential = false;
    Stage_Test::TearDown();
  }
  // Sets the volume of a cubic cell but not its lengths; a test that needs an axis length must set
  // it itself. Zeroing Nat makes the next Atom call start again at the first slot, so a test can
  // build several phases in turn.
  void Phase(const char* symbol, float a) {
    Phase_Record& ph = m.Phases[0];
    gemlat::Set_SpaceGroup(symbol, ph.Space_Group);
    ph.Cell.Direct_Volume = a * a * a;
    ph.Nat = 0;
  }
  // Atom records count from 0 and parameter rows from 1, so the first atom is Atoms[0] and row 1.
  // Columns 1 to 3 hold the coordinates and column 5 the occupancy.
  void Atom(const char* label, const char* type, float x, float y, float z, float occ, int nt = 0) {
    Phase_Record& ph = m.Phases[0];
    const int a = ++ph.Nat;
    Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
    at.Label = label;
    at.Type = type;
    at.N_t = nt;
    m.Atom_Parameters.V(a, 1) = x;
    m.Atom_Parameters.V(a, 2) = y;
    m.Atom_Parameters.V(a, 3) = z;
    m.Atom_Parameters.V(a, 5) = occ;
  }
  // Both sites have multiplicity 4 against 192 for the general position, so full occupancy as a
  // ratio m/M is 4/192 = 1/48.
  void Rock_Salt(float occ) {
    Phase("F m -3 m", 5.64f);
    Atom("Na", "NA", 0, 0, 0, occ);
    Atom("Cl", "CL", 0.5f, 0.5f, 0.5f, occ);
  }
};

TEST_F(Cell_Mass_Test, RockSaltWithOccupanciesAsMultiplicityRatios) {
  Rock_Salt(1.0f / 48.0f);
  const float want = 4 * (Mass("NA") + Mass("CL"));
  int p = 1;
  float cm = 0, atz = 0;
  Write_Atomic_Masses(p, cm, atz);
  EXPECT_NEAR(cm, want, 1e-3f * want);
  EXPECT_NEAR(atz, want, 1e-3f * want);   // f = 1
  EXPECT_EQ(Site_Occupations().Mult[0], 4);
  EXPECT_NEAR(Site_Occupations().Occupation[1], 1.0f, 1e-6f);

  Write_Cell_Content(1);
  EXPECT_NEAR(m.Phases[0].ATZ, want, 1e-3f * want);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "    The given occupation factors have been obtained mutiplying m/M by       1.0000"));
  EXPECT_TRUE(Has(out, "      -> Atom: NA  ,  Chemical element: NA  Atomic Mass: "));
  EXPECT_TRUE(Has(out, "4.0000 NA + 4.0000 CL   "));
  EXPECT_TRUE(Has(out, "100.0000 Na : 100.0000 Cl   "));
  // The factor turns atomic mass units per cubic angstrom into g/cm3: about 233.8 over 179.4 gives
  // roughly 2.16.
  const float rho = 1.66058f * want / (5.64f * 5.64f * 5.64f);
  EXPECT_TRUE(Has(out, fortio::Format("(A,F10.4,A)", " => The density (volumic mass) of the compound is: ", rho, " g/cm3")));
  EXPECT_TRUE(Has(Records(8), " => The density (volumic mass) of phase  1 is: "));
}

// Occupancies of 1 instead of 1/48 are 48 times m/M. The cell mass is normalised by the first site
// and stays the same, while ATZ carries the factor squared, 48 * 48 = 2304.
TEST_F(Cell_Mass_Test, RockSaltWithFullOccupancies) {
  Rock_Salt(1.0f);
  const float want = 4 * (Mass("NA") + Mass("CL"));
  int p = 1;
  float cm = 0, atz = 0;
  Write_Atomic_Masses(p, cm, atz);
  EXPECT_NEAR(cm, want, 1e-3f * want);
  EXPECT_NEAR(atz, 48.0f * 48.0f * want, 1e-3f * 48 * 48 * want);
  Write_Cell_Content(1);
  EXPECT_NEAR(m.Phases[0].ATZ, 48.0f * 48.0f * want, 1e-3f * 48 * 48 * want);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "obtained mutiplying m/M by      48.0000"));
  EXPECT_TRUE(Has(out, "4.0000 NA + 4.0000 CL   "));
}

// Two atoms at one position share the site, so the normaliser is 0.5 + 0.5 = 1. Dividing by the
// first atom alone would double both contents.
TEST_F(Cell_Mass_Test, MixedFirstSiteCountsBothAtoms) {
  Phase("P 1", 4.0f);
  Atom("Fe", "FE", 0.1f, 0.2f, 0.3f, 0.5f);
  Atom("Co", "CO", 0.1f, 0.2f, 0.3f, 0.5f);
  int p = 1;
  float cm = 0, atz = 0;
  Write_Atomic_Masses(p, cm, atz);
  EXPECT_FLOAT_EQ(Site_Occupations().First_Site[0], 1.0f);
  EXPECT_NEAR(cm, 0.5f * (Mass("FE") + Mass("CO")), 1e-3f);
  Write_Cell_Content(1);
  EXPECT_TRUE(Has(Records(7), "0.5000 FE + 0.5000 CO   "));
}

// The element comes from the type in "MFE3" and "O2-", in either letter case, but from the label
// for "MULT", which names no element.
TEST_F(Cell_Mass_Test, ElementFromTheFormFactorKind) {
  Phase("P 1", 4.0f);
  Atom("Fe1", "MFE3", 0, 0, 0, 1.0f, 1);
  Atom("Cu1", "MULT", 0.5f, 0, 0, 1.0f, 4);
  Atom("O1", "o2-", 0, 0.5f, 0, 1.0f, 4);
  Atom("X", "O2-", 0, 0, 0.5f, 1.0f);
  // Parameter 20 of the third atom comes back as its weight, 2; the first two atoms, where it is
  // not set here, give 1.
  m.Atom_Parameters.V(3, 20) = 2.0f;
  float w = 0;
  EXPECT_EQ(Atom_Element(1, w), "FE");
  EXPECT_EQ(w, 1.0f);
  EXPECT_EQ(Atom_Element(2, w), "CU");
  EXPECT_EQ(w, 1.0f);
  EXPECT_EQ(Atom_Element(3, w), "O ");
  EXPECT_EQ(w, 2.0f);
  EXPECT_EQ(Atom_Element(4, w), "O ");
}

// A small given value (1.5) is replaced by the calculated one, and so is 500 in a sequential run;
// 500 in a normal run is kept.
TEST_F(Cell_Mass_Test, GivenAtzKeptOnlyInANormalRun) {
  struct Case {
    float given;
    bool sequential, kept;
  } cases[] = {{1.5f, false, false}, {500.0f, true, false}, {500.0f, false, true}};
  for (const Case& c : cases) {
    Rock_Salt(1.0f / 48.0f);
    // Set afresh for each case, since the previous call may have overwritten it.
    m.Phases[0].ATZ = c.given;
    Pcr_Context().Sequential = c.sequential;
    Write_Cell_Content(1);
    if (c.kept)
      EXPECT_EQ(m.Phases[0].ATZ, c.given);
    else
      EXPECT_NEAR(m.Phases[0].ATZ, 4 * (Mass("NA") + Mass("CL")), 0.1f);
  }
  // The records of all three passes add up: one kept value and two suggestions.
  const auto out = Records(7);
  EXPECT_EQ(Count(out, "    The value of ATZ given in the input PCR file will be used for quantitative analysis"), 1);
  EXPECT_EQ(Count(out, " => The suggested value of ATZ is"), 2);
}

TEST_F(Cell_Mass_Test, PartialOccupationAndEmptyPhases) {
  Phase("P 1", 4.0f);
  Atom("Fe", "FE", 0, 0, 0, 1.0f);
  // Relative to the full first site, oxygen fills only half of its position, which brings the
  // message.
  Atom("O", "O", 0.5f, 0.5f, 0.5f, 0.5f);
  Write_Cell_Content(1);
  EXPECT_TRUE(Has(Records(7), "    The phase contains sites partially occupied"));

  // An empty first site cannot normalise anything: zeros and a warning, no division.
  Phase("P 1", 4.0f);
  Atom("Fe", "FE", 0, 0, 0, 0.0f);
  int p = 1;
  // Starting from 1 shows that the zeros are written by the call.
  float cm = 1, atz = 1;
  Write_Atomic_Masses(p, cm, atz);
  EXPECT_EQ(cm, 0.0f);
  EXPECT_EQ(atz, 0.0f);
  Write_Cell_Content(1);
  EXPECT_TRUE(Has(Records(7), " => WARNING: the first site of the phase is empty"));

  Phase("P 1", 4.0f);
  Write_Atomic_Masses(p, cm, atz);
  EXPECT_EQ(cm, 0.0f);
}


// A layered phase gives its stacking coordinate in angstroms: the cell content makes it a
// fraction after the average occupation, and the normalisation and the occupation numbers
// then see the sites where the fractions put them. At 2.5 A on a 10 A axis the atom lies
// at 0 0 z on a centre of P -1 (z = 2.5 read as a fraction) and is general at z = 0.25.
TEST_F(Cell_Mass_Test, LayerCoordinatesMoveTheSitesBeforeTheNormalisation) {
  Phase("P -1", 10.0f);
  // The conversion divides by the axis length: 2.5 / 10 = 0.25 and 5 / 10 = 0.5.
  m.Phases[0].Cell.Lengths = {10.0f, 10.0f, 10.0f};
  Atom("Fe", "FE", 0.0f, 0.0f, 2.5f, 1.0f);
  Atom("O", "O", 0.3f, 0.1f, 5.0f, 1.0f);
  Commands_Of(1).Layer_Axis = 3;
  Atom_Section_Data().Layer_Fractional[0] = false;
  Write_Cell_Content(1);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(1, 3), 0.25f);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.V(2, 3), 0.5f);
  EXPECT_EQ(Site_Occupations().Mult[0], 2);
  EXPECT_EQ(Site_Occupations().Mult[1], 2);
  EXPECT_FLOAT_EQ(Site_Occupations().First_Site[0], 1.0f);
  EXPECT_FLOAT_EQ(Site_Occupations().Occupation[0], 1.0f);
  Commands_Of(1).Layer_Axis = 0;
}

}  // namespace
}  // namespace rivano
