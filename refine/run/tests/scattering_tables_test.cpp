/*
 * Checks how atoms are turned into numbered scattering species and how tabulated factors are
 * interpolated. A test describes its phases, Run sets one of them up in pattern 1, and the results
 * are read from the shared species table and the records of unit 7. Species accumulate in that
 * table from one set-up to the next, so a test that wants numbering from 1 again calls
 * Reset_Scattering_Species_Counts first. That reset also takes in the declared species, which must
 * therefore be in the model before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/tables/chemical_tables.h"
#include "lib/tables/scattering_tables.h"
#include "refine/model/scattering_tables.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

// One atom as a test states it. The n_t of 1 is given to the atoms with magnetic types and goes to
// the record's N_t unchanged.
struct Atom_Spec {
  const char* label;
  const char* type;
  int n_t = 0;
};

// Loads the element, anomalous, X-ray and magnetic tables before each test, because the lookups
// compare atom types with their entries, and starts from reset species counts.
class Scattering_Species_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    gemlat::Load_Element_Table();
    gemlat::Load_Anomalous_Scattering_Table();
    gemlat::Load_Xray_Form_Factor_Table();
    gemlat::Load_Magnetic_Form_Factor_Tables();
    Reset_Scattering_Species_Counts();
  }
  // Phases of the model, each with its atoms and Jbt.
  void Phases(const std::vector<std::pair<int, std::vector<Atom_Spec>>>& phases) {
    Pcr_Model& m = Pcr_Model_State();
    pcr::H().Nph = static_cast<int>(phases.size());
    // The atoms of all phases lie in one list, so this index runs on across phases: with two atoms
    // in the first phase, the second begins at atom 3.
    int a = 0;
    for (std::size_t p = 0; p < phases.size(); ++p) {
      m.Phases[p].Jbt = phases[p].first;
      m.Phases[p].Nat = static_cast<int>(phases[p].second.size());
      for (const Atom_Spec& s : phases[p].second) {
        Atom_Record& r = m.Atoms[static_cast<std::size_t>(a++)];
        r.Label = s.label;
        r.Type = s.type;
        r.N_t = s.n_t;
      }
    }
  }
  // Sets up phase p in pattern 1; the stop box text when it stopped.
  std::string Run(int p, int jtyp, int column = 3) {
    // A stop arrives here as an exception, so a failing set-up returns its box text to the test
    // and an empty string means that it ran through.
    try {
      Setup_Scattering_Species(1, p, Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Nat,
                               std::abs(pcr::Pat(1).Nsc), column, jtyp);
      return "";
    } catch (const Stopped&) {
      return Last_Box();
    }
  }
  static Scattering_Species_Pattern& T() { return Scattering_Species_Table()(1); }
  // Atom and species numbers count from 1. The result is 0 for an atom without a chemical species,
  // and negative for a user-supplied object, whose species is then the absolute value.
  static int Species(int atom) { return Scattering_Species_Table().Scattering_Species[static_cast<std::size_t>(atom - 1)][0]; }
  static int Magnetic(int atom) { return Scattering_Species_Table().Magnetic_Species[static_cast<std::size_t>(atom - 1)][0]; }
  static std::string Name(int s) { return T().Name[static_cast<std::size_t>(s - 1)]; }
  static float Length(int s) { return T().Real_Term[static_cast<std::size_t>(s - 1)]; }
  // The expected length comes from the loaded element table, so the tests hold no number of their
  // own; -1 tells that no entry has the symbol FE.
  static float Iron_Length() {
    for (const auto& e : gemlat::Element_Table)
      if (e.Symbol == "FE") return e.Scattering_Length;
    return -1.0f;
  }
};

TEST(Scattering_Table_Interpolation, EndsInnerPointsAndOnePointTables) {
  Scattering_Species_Pattern& t = Scattering_Species_Table()(2);
  // Clearing the whole record leaves species 3 without points, which the last check relies on.
  t = Scattering_Species_Pattern{};
  t.Points[0] = 3;
  t.Abscissa[0] = {100.0f, 200.0f, 400.0f};
  t.Block[0] = {10.0f, 6.0f, 2.0f};
  t.Points[1] = 1;
  t.Abscissa[1] = {300.0f};
  t.Block[1] = {7.0f};
  // Between points the factor is linear: at 150 it is 10 + (6 - 10) * 50/100 = 8, at 300 it is 6 +
  // (2 - 6) * 100/200 = 4. Beyond either end the end value holds, and a table of one point gives
  // its value everywhere.
  struct Case {
    int species;
    float x, f;
  } cases[] = {{1, 50.0f, 10.0f}, {1, 100.0f, 10.0f}, {1, 150.0f, 8.0f}, {1, 200.0f, 6.0f},
               {1, 300.0f, 4.0f}, {1, 400.0f, 2.0f}, {1, 900.0f, 2.0f}, {2, 0.0f, 7.0f}, {2, 999.0f, 7.0f}};
  for (const Case& c : cases) {
    float f = -1.0f;
    Interpolate_Scattering_Table(2, c.x, c.species, f);
    EXPECT_FLOAT_EQ(f, c.f) << c.species << " at " << c.x;
  }
  // Starting from -1 shows that the 0 is really written and not just left over.
  float f = -1.0f;
  Interpolate_Scattering_Table(2, 10.0f, 3, f);   // no points
  EXPECT_EQ(f, 0.0f);
}

TEST_F(Scattering_Species_Test, XrayPhasesShareTheirSpecies) {
  Phases({{0, {{"Fe1", "fe+3"}, {"O1", "O"}}}, {0, {{"O2", "o"}, {"Si", "SI"}}}});
  ASSERT_EQ(Run(1, 0), "");
  ASSERT_EQ(Run(2, 0), "");
  // Four atoms give three species, because the "o" of the second phase finds the "O" of the first
  // regardless of case.
  EXPECT_EQ(T().Count, 3);
  EXPECT_EQ(Name(1), "fe+3");
  EXPECT_EQ(Species(3), Species(2));
  EXPECT_EQ(Species(4), 3);
  const auto& b = T().Block[0];
  // Slot 9 is the sum of the even slots 0 to 8. Slot 10 is the atomic number, 26 for iron whatever
  // the charge in the name.
  EXPECT_FLOAT_EQ(b[9], b[0] + b[2] + b[4] + b[6] + b[8]);
  EXPECT_EQ(b[10], 26.0f);
  // Iron is entry 26 of the table, hence index 25, and Run's default column 3 is index 2.
  EXPECT_FLOAT_EQ(T().Real_Term[0], gemlat::Anomalous_Scattering_Table[25].Fp[2]);
  const auto out = Records(7);
  int oxygen_lines = 0;
  for (const auto& l : out) oxygen_lines += l.rfind(" O    ", 0) == 0;
  // The second phase lists only the species it adds, so oxygen appears once.
  EXPECT_EQ(oxygen_lines, 1);
  EXPECT_TRUE(Has(out, " FE+3 "));
}

TEST_F(Scattering_Species_Test, XrayNamesMustMatchTheTableLabel) {
  // The charge must be written as in the table: "fe+3" is found in the test above, "Fe3+" is not.
  Phases({{0, {{"Fe1", "Fe3+"}}}});
  EXPECT_EQ(Run(1, 0), "Some scattering coefficients NOT FOUND");
  EXPECT_TRUE(Has(Records(7), " => Scattering coefficients NOT FOUND for * Fe3+ *"));
}

TEST_F(Scattering_Species_Test, ElectronsWriteMottBetheLinesAndNoDispersion) {
  Phases({{0, {{"C1", "C"}}}});
  ASSERT_EQ(Run(1, 4), "");
  EXPECT_EQ(T().Real_Term[0], 0.0f);
  EXPECT_EQ(T().Imag_Term[0], 0.0f);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "Mott-Bethe formula"));
  EXPECT_TRUE(Has(out, "   0.0000   0.0000"));
}

TEST_F(Scattering_Species_Test, NeutronTypesMatchByTheirFirstTwoCharacters) {
  Phases({{0, {{"Fe1", "Fe"}, {"Fe2", "fe"}, {"Fe3", "FE2"}}}});
  ASSERT_EQ(Run(1, 1), "");
  // The three spellings stay separate species although they share one length: the species are told
  // apart by the full name, the length is looked up by two characters in either case.
  EXPECT_EQ(T().Count, 3);
  for (int s = 1; s <= 3; ++s) EXPECT_FLOAT_EQ(Length(s), Iron_Length());
  EXPECT_EQ(Name(2), "fe  ");

  Reset_Scattering_Species_Counts();
  // The first two characters are "O2", which is no element symbol, so the set-up stops instead of
  // falling back to oxygen.
  Phases({{0, {{"O1", "O2-"}}}});
  EXPECT_EQ(Run(1, 1), "Some scattering length NOT FOUND");
  EXPECT_TRUE(Has(screen.lines, " => Scattering length NOT FOUND for *O2-  *"));
}

TEST_F(Scattering_Species_Test, MagneticAtomsGetChemicalAndMagneticSpecies) {
  Phases({{10, {{"Fe1", "MFE3", 1}, {"V1", "MV3", 1}}}});
  ASSERT_EQ(Run(1, 1), "");
  // The chemical symbol is taken from inside the magnetic type: MFE3 gives FE and MV3 gives V,
  // while the form factor is kept as a species under the full type.
  EXPECT_EQ(Name(Species(1)), "FE  ");
  EXPECT_FLOAT_EQ(Length(Species(1)), Iron_Length());
  EXPECT_EQ(Name(Species(2)), "V   ");
  ASSERT_GT(Magnetic(1), 0);
  EXPECT_EQ(Name(Magnetic(1)), "MFE3");
  EXPECT_TRUE(Has(Records(7), " => Magnetic form-factor coeff. (A,a,B,b,C,c,D)"));

  // With job 0 the same phase gets the chemical species alone, its name now in lower case, and no
  // magnetic one.
  Reset_Scattering_Species_Counts();
  ASSERT_EQ(Run(1, 0), "");
  EXPECT_EQ(Name(Species(1)), "fe  ");
  EXPECT_EQ(Magnetic(1), 0);
}

TEST_F(Scattering_Species_Test, NeutronObjectsTakeTheChemicalSpeciesOfTheirLabel) {
  Phases({{0, {{"Fe1", "SPHE"}, {"Xx1", "SPHE"}}}});
  ASSERT_EQ(Run(1, 1), "");
  ASSERT_LT(Species(1), 0);
  EXPECT_EQ(Name(-Species(1)), "FE  ");
  EXPECT_FLOAT_EQ(Length(-Species(1)), Iron_Length());
  ASSERT_LT(Species(2), 0);
  // A label that names no element does not stop the set-up: the object keeps a species of length
  // 0, and only Fe1 gets a Fermi length line.
  EXPECT_EQ(Length(-Species(2)), 0.0f);
  EXPECT_EQ(Scattering_Species_Table().Object_Count[0], 2);
  const auto out = Records(7);
  int fermi = 0;
  for (const auto& l : out) fermi += l.find("Fermi length") != std::string::npos;
  EXPECT_EQ(fermi, 1);
  EXPECT_TRUE(Has(out, " Fe1   SPHE   Form-factor of an user-supplied object"));
}

TEST_F(Scattering_Species_Test, ThirtyFirstSpeciesStops) {
  // H to Ga are 31 different elements, one more than the table holds.
  static const char* const symbols[] = {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na",
                                        "Mg", "Al", "Si", "P", "S", "Cl", "Ar", "K", "Ca", "Sc", "Ti",
                                        "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga"};
  std::vector<Atom_Spec> atoms;
  for (const char* s : symbols) atoms.push_back({s, s});
  for (int jtyp : {0, 1}) {
    Reset_Scattering_Species_Counts();
    // Cleared for each job, so the box of the first pass cannot satisfy the second.
    screen.boxes.clear();
    Phases({{0, atoms}});
    EXPECT_EQ(Run(1, jtyp), "Too many chemical species") << jtyp;
    EXPECT_TRUE(Has(screen.lines, " => Maximum number of chemical species:  30"));
  }
}

TEST_F(Scattering_Species_Test, DeclaredSpeciesComeFirstAndLoadByName) {
  pcr::Pat(1).Nsc = 1;
  Scattering_Entry e;
  e.Name = "Mn";
  e.Kind = 2;
  pcr::Inst(1).Scattering = {e};
  // Called after the entry is in place, so that the declared species takes number 1; the atom "mn"
  // then finds it and O becomes number 2.
  Reset_Scattering_Species_Counts();
  Load_Xray_Coefficients_By_Name(1, 1);
  EXPECT_EQ(Name(1), "mn  ");
  EXPECT_EQ(T().Block[0][10], 25.0f);
  Phases({{0, {{"Mn1", "mn"}, {"O1", "O"}}}});
  ASSERT_EQ(Run(1, 0), "");
  EXPECT_EQ(Species(1), 1);
  EXPECT_EQ(Species(2), 2);

  T().Name[0] = "Qq  ";
  try {
    Load_Xray_Coefficients_By_Name(1, 1);
    ADD_FAILURE() << "no stop";
  } catch (const Stopped&) {
  }
  EXPECT_EQ(Last_Box(), "Some scattering coefficients NOT FOUND");
}

// A table given out of order is put in order when the run starts, so every abscissa finds
// its interval; species numbers outside the list give 0.
TEST_F(Scattering_Species_Test, DeclaredTablesAreOrderedAndBadNumbersGiveZero) {
  pcr::Pat(1).Nsc = -1;
  Scattering_Entry e;
  e.Name = "Tb";
  e.Table = {{300.0f, 2.0f}, {100.0f, 6.0f}, {200.0f, 4.0f}};
  pcr::Inst(1).Scattering = {e};
  Reset_Scattering_Species_Counts();
  EXPECT_TRUE(Has(screen.lines, "sorted by its abscissae"));
  // In order the points are (100, 6), (200, 4), (300, 2), so 150 gives 5 and 250 gives 3.
  float f = -1.0f;
  Interpolate_Scattering_Table(1, 150.0f, 1, f);
  EXPECT_FLOAT_EQ(f, 5.0f);
  Interpolate_Scattering_Table(1, 250.0f, 1, f);
  EXPECT_FLOAT_EQ(f, 3.0f);
  // Below, negative and one past the 30 species: each must write 0 over the -1.
  for (int s : {0, -2, 31}) {
    f = -1.0f;
    Interpolate_Scattering_Table(1, 150.0f, s, f);
    EXPECT_EQ(f, 0.0f) << s;
  }
}

TEST_F(Scattering_Species_Test, MagneticOnlyPhaseHasFormFactorsWithoutLengths) {
  Phases({{1, {{"Fe1", "MFE3", 1}}}});
  ASSERT_EQ(Run(1, 1), "");
  // No chemical species is made, so the form factor itself takes number 1.
  EXPECT_EQ(Species(1), 0);
  ASSERT_EQ(Magnetic(1), 1);
  EXPECT_EQ(Name(1), "MFE3");
  const auto out = Records(7);
  EXPECT_FALSE(Has(out, " => Scattering lengths:"));
  EXPECT_TRUE(Has(out, " => Magnetic form-factor coeff. (A,a,B,b,C,c,D)"));
}

// The magnetic tables are loaded by the first lookup of a run: a set-up that finds them
// freed (as every run starts) gives the species, coefficients and lines of one that finds
// them loaded.
TEST_F(Scattering_Species_Test, MagneticTablesLoadAtTheFirstLookup) {
  Phases({{10, {{"Fe1", "MFE3", 1}, {"V1", "MV3", 1}, {"Co1", "MCO2", 1}}}});
  ASSERT_EQ(Run(1, 1), "");
  // A copy, not a reference: the second set-up overwrites the table that T() refers to.
  const Scattering_Species_Pattern loaded = T();
  const auto loaded_lines = Records(7);
  const int m1 = Magnetic(1), m3 = Magnetic(3);

  gemlat::Free_Magnetic_Form_Factor_Tables();
  ASSERT_TRUE(gemlat::Magnetic_J0_Table.empty());
  Reset_Scattering_Species_Counts();
  ASSERT_EQ(Run(1, 1), "");
  EXPECT_FALSE(gemlat::Magnetic_J0_Table.empty());
  EXPECT_FALSE(gemlat::Magnetic_J6_Table.empty());
  EXPECT_EQ(Magnetic(1), m1);
  EXPECT_EQ(Magnetic(3), m3);
  // Every slot is compared, also those no species uses.
  for (std::size_t s = 0; s < loaded.Name.size(); ++s) {
    EXPECT_EQ(T().Name[s], loaded.Name[s]) << s;
    EXPECT_EQ(T().Block[s], loaded.Block[s]) << s;
  }
  const auto lines = Records(7);
  // The comparison below steps back from the end by the size of the first listing, which is valid
  // only if there are at least that many lines.
  ASSERT_GE(lines.size(), loaded_lines.size());
  // The second set-up repeats the lines of the first after them.
  EXPECT_TRUE(std::equal(loaded_lines.begin(), loaded_lines.end(), lines.end() - static_cast<std::ptrdiff_t>(loaded_lines.size()),
                         lines.end()) ||
              lines == loaded_lines);
}

}  // namespace
}  // namespace rivano
