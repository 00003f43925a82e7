/*
 * Checks bond-valence sums, costs and energy maps against numbers worked out for small structures.
 * A typical test loads atoms into a set, builds its species table, sets the pair parameters for
 * those species, fills the neighbour table with a distance pass and then runs the calculation.
 * That order matters, because the pair parameters are indexed by the species found in the set. The
 * parameter matrices, the neighbour table and the error flag with its message are globals that
 * outlive a call, so tests refill or reset them before relying on them. Results are read from
 * output arguments, from those globals, or from the text files the routines write.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "lib/geometry/bond_valence.h"
#include "lib/geometry/distance_listing.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/tests/structures.h"
#include "lib/tables/bond_valence_tables.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

// Fixture that gives each test a scratch directory and a cleared error state. The static and const
// helpers keep no results between calls; what does persist sits in the library's globals.
class BondValence : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("bvs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // The error flag is global, so a failure provoked by one test would otherwise still be set at
    // the start of the next.
    Reset_Bond_Valence_Error();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static void Load(const test::Structure& s, BVS_Atom_Set_Type& a, int extra = 0) {
    // The set is emptied before it is allocated again, so one variable can be loaded repeatedly.
    // Only the first N_Atoms entries are filled; extra adds unfilled ones behind them.
    Deallocate_BVS_Atom_Set(a);
    Allocate_BVS_Atom_Set(s.atoms.N_Atoms + extra, a);
    for (int i = 0; i < s.atoms.N_Atoms; ++i) a.Atom[i] = s.atoms.Atoms[i];
  }

  // Bond-valence sums of every atom, read back from the listing.
  std::vector<float> Sums(const test::Structure& s, float dmax = 3.5f) {
    BVS_Atom_Set_Type a;
    Load(s, a);
    Build_Species_Table(a, s.spg.Multiplicity);
    EXPECT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
    Set_BVS_Table(a);
    EXPECT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
    // This pass fills the global neighbour table that Calc_BVS then works from. A dmax shorter
    // than the bonds would leave the atoms without neighbours and change the sums.
    Calc_Distance_Angle_Restraints(dmax, 0.0f, s.cell, s.spg, s.atoms);
    const int unit = 41;
    units::Open(unit, Path("out.bvs"), {.status = "replace", .action = "write"});
    Calc_BVS(a, unit, std::nullopt, {}, Path("code"));
    units::Close(unit);
    std::vector<float> sums;
    // The slice may run into the bracketed deviation after the number, as in "3.128(  0)". strtof
    // skips the leading blanks and stops at the bracket, so the value is still read correctly.
    for (const auto& l : test::Read_Lines(Path("out.bvs")))
      if (l.find("Sums:") != std::string::npos) sums.push_back(std::strtof(l.substr(48, 9).c_str(), nullptr));
    return sums;
  }
  std::filesystem::path dir_;
};

// Sums of known structures with the published parameters (values worked out by hand
// from d0, B0 = 0.37 and the bond lengths of each cell).
TEST_F(BondValence, SumsOfKnownStructures) {
  struct Case { test::Structure s; std::vector<float> sums; };
  std::vector<Case> cases;
  // In NaCl each ion has six bonds of a/2 = 2.82 A, each worth about 0.1635, which gives 0.981 for
  // both ions.
  cases.push_back({test::NaCl(), {0.981f, 0.981f}});
  cases.push_back({test::MgO(), {1.965f, 1.965f}});
  // The three sums fit together: Sr has 12 bonds of 2.109/12 = 0.176 and Ti has 6 of 4.138/6 =
  // 0.690. An oxygen has four of the first and two of the second, 0.703 + 1.379 = 2.082.
  cases.push_back({test::SrTiO3(), {2.109f, 4.138f, 2.082f}});
  cases.push_back({test::Rutile(), {4.069f, 2.034f}});
  for (auto& c : cases) {
    const auto sums = Sums(c.s);
    ASSERT_EQ(sums.size(), c.sums.size()) << c.s.spg.HM_Symbol;
    // The listing prints three decimals, so the tolerance has to cover the rounding of both the
    // printed and the expected value.
    for (std::size_t i = 0; i < sums.size(); ++i) EXPECT_NEAR(sums[i], c.sums[i], 0.0015f) << c.s.spg.HM_Symbol;
  }
}

// The expected lines follow from six equal Fe-O bonds of 2.0 A. One bond is worth exp((1.759 -
// 2.0)/0.37) = 0.521, and six of them make 3.128. Equal bonds also mean zero distortion and a zero
// equal-valence index.
TEST_F(BondValence, ListingAndSummaryOfOneOctahedron) {
  auto s = test::Octahedron();
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a, s.spg.Multiplicity);
  const std::vector<std::string> lines{"FE+3 O-2 1.759 0.37"};
  Set_BVS_Table(a);
  Calc_Distance_Angle_Restraints(2.1f, 0.0f, s.cell, s.spg, s.atoms);
  const int unit = 42;
  units::Open(unit, Path("oct.bvs"), {.status = "replace", .action = "write"});
  // With nullopt as the last argument the summary goes to "summary.bvs" in the working directory,
  // not to a file named after a code as in the other tests.
  Calc_BVS(a, unit, 1, lines, std::nullopt);
  units::Close(unit);
  const auto out = test::Read_Lines(Path("oct.bvs"));
  auto has = [&](const std::string& text) {
    return std::find(out.begin(), out.end(), text) != out.end();
  };
  EXPECT_TRUE(has("   (read from external conditions)"));
  EXPECT_TRUE(has(" (Fe1 )-(O1  ) :  2.0000(   0)   0.521(  0)"));
  EXPECT_TRUE(has(" Coordination number:     6      Eff.Coor. number:  6.00  for atom: Fe1 "));
  EXPECT_TRUE(has(" Average distance  :  2.0000(   0)  Distortion:     0.000 xE-04"));
  // Charge 3 shared over six bonds is 0.5 each. Solving for the length gives 1.759 - 0.37 ln 0.5 =
  // 2.0155.
  EXPECT_TRUE(has(" Predicted distance:  2.0155        Single bond-valence S= 0.500"));
  EXPECT_TRUE(has("                                         Sums:    3.128(  0)"));
  // The sum exceeds the charge by 3.128 - 3 = 0.128, which is 4.268 % of 3.
  EXPECT_TRUE(has(" Deviation from the Valence Sum Rule (r1,%dev):   0.128   4.268"));
  EXPECT_TRUE(has(" Deviation from the Equal Valence Rule    (r2):   0.000"));
  const auto summary = test::Read_Lines("summary.bvs");
  ASSERT_EQ(summary.size(), 11u);   // heads, four atoms, four indices
  EXPECT_EQ(summary[0], "  Subroutine Calc_BVS (version: March-2005)");
  EXPECT_EQ(summary[1], "  Title: Summary of Bond-Valence calculations ");
  EXPECT_EQ(summary[3].substr(0, 32), "    Fe1       6.00  2.0000(   0)");
  // This file lies outside the scratch directory, so TearDown does not remove it.
  std::filesystem::remove("summary.bvs");
}

// The tolerance on the sum of the radii decides what is bonded; an atom left without a
// bond is reported and gives no summary line.
TEST_F(BondValence, NonCoordinatedAtom) {
  // The oxygen sits at 0.5 x 6 = 3.0 A from the iron. The 3.2 A distance limit puts the pair into
  // the neighbour table, so what rejects it as a bond is the radius test, not the search.
  auto s = test::Make_Structure("P 1", {6, 6, 6}, {90, 90, 90}, {{"Fe1", "Fe", 0, 0, 0, 3}, {"O1", "O", 0.5f, 0, 0, -2}});
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a, s.spg.Multiplicity, 1.0f);
  Set_BVS_Table(a);
  Calc_Distance_Angle_Restraints(3.2f, 0.0f, s.cell, s.spg, s.atoms);
  const int unit = 43;
  units::Open(unit, Path("nc.bvs"), {.status = "replace", .action = "write"});
  Calc_BVS(a, unit, std::nullopt, {}, Path("nc"));
  units::Close(unit);
  const auto out = test::Read_Lines(Path("nc.bvs"));
  EXPECT_NE(std::find(out.begin(), out.end(), "  => Warning!! atom: Fe1                  is non-coordinated"), out.end());
  EXPECT_NE(std::find(out.begin(), out.end(), "     Increase the tolerance factor for ionic radii"), out.end());
  const auto summary = test::Read_Lines(Path("nc_sum.bvs"));
  EXPECT_EQ(summary.size(), 7u);   // three heads and the four indices
  EXPECT_EQ(summary[1], "  Title: Summary of Bond-Valence calculations for file: " + Path("nc") + ".gmx");
  // With the default tolerance (20 %) the pair at 3.0 A is still not bonded (radii sum
  // about 2.05 A), but a tolerance of 50 % reaches it.
  a.Tol = 50.0f;
  // The neighbour table of the earlier pass is used again; only the tolerance differs. With 50 %
  // the limit is about 2.05 x 1.5 = 3.08 A, just past the 3.0 A pair, whereas 20 % stops at 2.46
  // A.
  units::Open(unit, Path("nc2.bvs"), {.status = "replace", .action = "write"});
  Calc_BVS(a, unit, std::nullopt, {}, Path("nc2"));
  units::Close(unit);
  // Three heads, one line for each of the two atoms now bonded, and four indices.
  EXPECT_EQ(test::Read_Lines(Path("nc2_sum.bvs")).size(), 9u);
}

// Follows one structure through both cost functions, changing one switch at a time. The later
// calls depend on the parameters, distances and atom flags left by the earlier ones, so the steps
// cannot be reordered freely.
TEST_F(BondValence, FiguresOfMerit) {
  auto s = test::Octahedron();
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a, s.spg.Multiplicity);
  Set_BVS_Table(a);
  ASSERT_FLOAT_EQ(BVS_d0(0, 1), 1.759f);
  // The limit of 2.9 A takes in the O-O contacts at 2.83 A as well as the Fe-O bonds at 2.0 A.
  // Without those contacts both the repulsion and the Coulomb energy expected below would have no
  // terms.
  Calc_Distance_Angle_Restraints(2.9f, 0.0f, s.cell, s.spg, s.atoms);
  const double bond = std::exp((1.759 - 2.0) / 0.37);
  // Residuals of sum minus charge: 6 x 0.5213 - 3 = 0.128 for iron and 2 x 0.5213 - 2 = -0.957 for
  // oxygen. The factors of 3 below count the three oxygens beside one iron in the cell.
  const double r_fe = 6 * bond - 3, r_o = 2 * bond - 2;
  float gii = 0, rep = -1;
  // The repulsion expected below has 6 x 4 = 24 terms: three oxygens with eight oxygen contacts
  // each. Each term is (0.8 x 2.8 / 2.83) to the 18th power, about 0.015, so the total is about
  // 0.36.
  Cost_BVS(a, gii, &rep);
  // This index comes to 75 for any bond value between 0.5 and 1, since (6b - 3) + 3(2 - 2b) = 3.
  // The check on BVS_d0 above and the squared form below are what tie the test to the parameters.
  EXPECT_NEAR(gii, 100.0 * (std::fabs(r_fe) + 3 * std::fabs(r_o)) / 4.0, 1e-3);
  EXPECT_FLOAT_EQ(a.Atom[0].Vars[2], 6.0f);
  EXPECT_FLOAT_EQ(a.Atom[1].Vars[2], 2.0f);
  // The O-O contacts at 2.83 A repel; the cation has no like-signed neighbour here.
  EXPECT_NEAR(rep, 6 * 4 * std::pow(0.8 * 2.8 / (2.0 * std::sqrt(2.0)), 18.0), 1e-3);
  // The last argument switches from the mean absolute residual to the root mean square, about
  // 83.15 here.
  Cost_BVS(a, gii, nullptr, true);
  EXPECT_NEAR(gii, 100.0 * std::sqrt((r_fe * r_fe + 3 * r_o * r_o) / 4.0), 1e-3);
  a.Atom[0].Vars[4] = 1.0f;   // excluded
  // With the iron excluded its residual drops out of the sum, but the divisor stays 4, giving
  // about 71.8.
  Cost_BVS(a, gii);
  EXPECT_NEAR(gii, 100.0 * 3 * std::fabs(r_o) / 4.0, 1e-3);
  float energy = 0;
  // Vars[4] of the iron is still 1, yet its residual is counted again here: the exclusion acts in
  // Cost_BVS, not in this function.
  Cost_BVS_Coulomb(a, gii, energy);
  EXPECT_NEAR(gii, 100.0 * (std::fabs(r_fe) + 3 * std::fabs(r_o)) / 4.0, 1e-3);
  const double oo = 2.0 * std::sqrt(2.0);
  // The charge product of two O-2 ions is 4, and the 24 O-O contacts each add 4/2.83 plus the
  // steep term, about 53.95 in all. The Fe-O attraction does not enter this energy.
  EXPECT_NEAR(energy, 3 * 8 * (4.0 / oo + std::pow(2.8 / oo, 18.0)), 1e-2);
  float s_val, s_sig;
  Calc_Bond_Valence(1.759f, 0.37f, 2.0f, 0.002f, s_val, s_sig);
  EXPECT_NEAR(s_val, bond, 1e-6);
  // The deviation is the derivative of the exponential, s x sigma / B0 = 0.5213 x 0.002 / 0.37,
  // about 0.0028.
  EXPECT_NEAR(s_sig, bond * 0.002 / 0.37, 1e-7);
}

// Species come out with cations first and anions after them, each group in alphabetical order,
// with symbols raised to capitals and padded to four characters. Charges are rounded to whole
// numbers: -0.5 becomes -1 and is accepted.
TEST_F(BondValence, SpeciesTable) {
  auto s = test::Make_Structure("P 1", {5, 5, 5}, {90, 90, 90},
                                {{"Fe2", "Fe", 0, 0, 0, 2}, {"Fe3", "fe", 0.1f, 0, 0, 3}, {"O1", "O", 0.2f, 0, 0, -2},
                                 {"Ca1", "Ca", 0.3f, 0, 0, 2}, {"X", "Cl", 0.4f, 0, 0, -0.5f}});
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a);
  ASSERT_FALSE(Bond_Valence_Error);
  EXPECT_EQ(a.Species, (std::vector<std::string>{"CA+2", "FE+2", "FE+3", "CL-1", "O-2 "}));
  EXPECT_EQ(a.N_Cations, 3);
  EXPECT_EQ(a.N_Anions, 2);
  // Indices[0] counts species from 1, while the Species and Radius arrays are read from 0, so
  // oxygen is species 5 here and Radius[4] below.
  EXPECT_EQ(a.Atom[2].Indices[0], 5);
  EXPECT_FLOAT_EQ(a.Radius[4], 1.40f);
  EXPECT_FLOAT_EQ(a.Radius[3], 1.67f);

  // A charge of 0.4 rounds to zero, and an atom without a charge is refused.
  a.Atom[4].Charge = 0.4f;
  Build_Species_Table(a);
  EXPECT_TRUE(Bond_Valence_Error);
  EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), " The Atom X                   has not charge");
}

// Site occupancies follow each atom's own site; a partly filled first atom no longer
// scales the others, and a zero multiplicity is refused instead of dividing by zero.
TEST_F(BondValence, SiteOccupancies) {
  BVS_Atom_Set_Type a;
  Allocate_BVS_Atom_Set(2, a);
  for (int i = 0; i < 2; ++i) {
    a.Atom[i].Chem_Symbol = i == 0 ? "Fe" : "O ";
    a.Atom[i].Charge = i == 0 ? 3.0f : -2.0f;
  }
  a.Atom[0].Mult = 4;
  a.Atom[0].Occ = 0.5f;
  a.Atom[1].Mult = 8;
  a.Atom[1].Occ = 0.5f;
  // Vars[0] is Occ times the group multiplicity over the atom's own: 0.5 x 8 / 4 = 1 for the first
  // atom and 0.5 x 8 / 8 = 0.5 for the second. The cell then holds 4 x 1 + 8 x 0.5 = 8 atoms.
  Build_Species_Table(a, 8);
  EXPECT_FLOAT_EQ(a.Atom[0].Vars[0], 1.0f);
  EXPECT_FLOAT_EQ(a.Atom[1].Vars[0], 0.5f);
  EXPECT_FLOAT_EQ(a.N_Atoms_UCell, 8.0f);
  a.Atom[0].Occ = 0.25f;
  Build_Species_Table(a, 8);
  EXPECT_FLOAT_EQ(a.Atom[0].Vars[0], 0.5f);
  EXPECT_FLOAT_EQ(a.Atom[1].Vars[0], 0.5f);
  // Halving the first occupancy removes two of its four atoms: 4 x 0.5 + 8 x 0.5 = 6.
  EXPECT_FLOAT_EQ(a.N_Atoms_UCell, 6.0f);
  a.Atom[0].Occ = 0.0f;
  Build_Species_Table(a, 8);
  EXPECT_FALSE(Bond_Valence_Error);
  EXPECT_FLOAT_EQ(a.Atom[1].Vars[0], 0.5f);
  a.Atom[1].Mult = 0;
  Build_Species_Table(a, 8);
  EXPECT_TRUE(Bond_Valence_Error);
  Reset_Bond_Valence_Error();
  // With no group multiplicity given, the expected value is the atom's own Occ of 0.5, although
  // its Mult is still zero.
  Build_Species_Table(a);
  EXPECT_FLOAT_EQ(a.Atom[1].Vars[0], 0.5f);
}

TEST_F(BondValence, MoreThanFiftySpeciesIsReported) {
  BVS_Atom_Set_Type a;
  Allocate_BVS_Atom_Set(60, a);
  const char* el[] = {"Li", "Na", "K ", "Rb", "Cs", "Be", "Mg", "Ca", "Sr", "Ba"};
  // Ten elements times six charges make 60 distinct species; i = 37, for example, is Ca with
  // charge 4. Repeated pairs would merge and might stay under the limit of 50.
  for (int i = 0; i < 60; ++i) {
    a.Atom[i].Chem_Symbol = el[i % 10];
    a.Atom[i].Charge = static_cast<float>(i / 10 + 1);
    a.Atom[i].Indices[0] = 99;
  }
  Build_Species_Table(a);
  EXPECT_TRUE(Bond_Valence_Error);
  EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), " More than 50 different species in the atom set");
}

// One set of atoms, the parameter lines offered for it and the message expected from the setup.
struct Setup_Case {
  std::vector<test::Site> sites;
  std::vector<std::string> lines;
  // Separates a call with no lines argument, which searches the internal tables, from a call with
  // an empty list. The first and third cases below differ in this alone and expect different
  // messages.
  bool use_lines;
  const char* message;   // empty: no error
};

TEST_F(BondValence, ParameterSetupErrors) {
  const std::vector<Setup_Case> cases = {
      {{{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}}, {}, false, " Cation not found on the internal list: FE+5"},
      {{{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}}, {"fe+5 o-2 1.75"}, true, ""},
      {{{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}}, {}, true,
       " Bond-Valence parameters not found for pair: FE+5-O-2 "},
      {{{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}}, {"O-2 F-1 1.75"}, true,
       "The given Cation or Anion cannot be found in the atom list"},
      {{{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}}, {"FE+5"}, true, ""},
      {{{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}}, {"FE+5 O-2 abc"}, true,
       " The value abc cannot be read as a number in the line: FE+5 O-2 abc"},
      // A pair that the tables hold no value for (AG+2 with oxygen).
      {{{"Ag", "Ag", 0, 0, 0, 2}, {"O", "O", .5f, 0, 0, -2}}, {}, false,
       " Bond-Valence parameters not found for pair: AG+2-O-2 "},
      // A record that no source provides.
      {{{"Bi", "Bi", 0, 0, 0, 2}, {"O", "O", .5f, 0, 0, -2}}, {}, false,
       " Bond-Valence parameters not found for pair: BI+2-O-2 "},
  };
  for (const auto& c : cases) {
    auto s = test::Make_Structure("P 1", {5, 5, 5}, {90, 90, 90}, c.sites);
    BVS_Atom_Set_Type a;
    Load(s, a);
    Build_Species_Table(a);
    // Clears the global state after the species table is built, so the flag and message checked
    // below come from Set_BVS_Table.
    Reset_Bond_Valence_Error();
    if (c.use_lines)
      Set_BVS_Table(a, static_cast<int>(c.lines.size()), c.lines);
    else
      Set_BVS_Table(a);
    const std::string want = c.message;
    if (want == "FE+5") continue;
    // A line naming one species without a partner or value fails with its own message, which is
    // checked here instead of through the case's message field.
    if (c.lines.size() == 1 && c.lines[0] == "FE+5") {
      EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), "Cation-Anion D0,b parameters must be provided");
      continue;
    }
    EXPECT_EQ(Bond_Valence_Error, !want.empty()) << want;
    EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), ftext::Trim(want));
  }
  // The line's value with the default B0, reference 0.
  auto s = test::Make_Structure("P 1", {5, 5, 5}, {90, 90, 90}, {{"Fe", "Fe", 0, 0, 0, 5}, {"O", "O", .5f, 0, 0, -2}});
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a);
  // The anion may come first in the line. The values are then read with the indices in either
  // order, (0, 1) and (1, 0).
  const std::vector<std::string> lines{"O-2 FE+5 1.75 0.40"};
  Reset_Bond_Valence_Error();
  Set_BVS_Table(a, 1, lines);
  EXPECT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
  EXPECT_FLOAT_EQ(BVS_d0(0, 1), 1.75f);
  EXPECT_FLOAT_EQ(BVS_B0(1, 0), 0.40f);
  EXPECT_EQ(BV_Pair_Ref(0, 1), 0);
}

TEST_F(BondValence, EnergyLandscapeParameters) {
  struct Case { const char* cation; float q; float nc, rmin, d0, alpha; };
  for (const Case c : {Case{"H", 1, 1.923f, 1.12768f, 1.8858f, 2.188184f},
                       Case{"Fe", 3, 5.733f, 1.86647f, 1.17861f, 2.380952f}}) {
    auto s = test::Make_Structure("P 1", {5, 5, 5}, {90, 90, 90}, {{"M", c.cation, 0, 0, 0, c.q}, {"O", "O", .5f, 0, 0, -2}});
    BVS_Atom_Set_Type a;
    Load(s, a);
    Build_Species_Table(a);
    // The last argument selects a different parameter source from the plain call. The Fe-S pair
    // further down shows this: with the flag the pair is reported missing, without it the anion.
    Set_BVEL_Table(a, std::nullopt, {}, true);
    ASSERT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
    EXPECT_NEAR(BVEL_Nc(0, 1), c.nc, 1e-4f);
    EXPECT_NEAR(BVEL_Rmin(0, 1), c.rmin, 1e-4f);
    EXPECT_NEAR(BVEL_D0(1, 0), c.d0, 1e-4f);
    EXPECT_NEAR(BVEL_Alpha(0, 1), c.alpha, 1e-5f);
    EXPECT_EQ(BV_Pair_Ref(0, 1), 33);
  }
  auto s = test::Make_Structure("P 1", {5, 5, 5}, {90, 90, 90}, {{"M", "Fe", 0, 0, 0, 3}, {"S", "S", .5f, 0, 0, -2}});
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a);
  Set_BVEL_Table(a, std::nullopt, {}, true);
  EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), " Bond-Valence parameters not found for pair: FE+3-S-2");
  Reset_Bond_Valence_Error();
  Set_BVEL_Table(a);
  EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), " Anion not found on the internal list: S-2");
}

// Runs the same map with one and with four threads, then goes through the optional outputs and the
// refused inputs. The parameters set once at the top serve all the maps until BVEL_D0 is emptied
// for the last case.
TEST_F(BondValence, EnergyMapIsTheSameOnAnyNumberOfThreads) {
  // Li+ in rock salt LiF-like cell: the test ion is the lithium of the structure.
  auto s = test::Make_Structure("F m -3 m", {4.03f, 4.03f, 4.03f}, {90, 90, 90},
                                {{"Li", "Li", 0, 0, 0, 1}, {"O", "O", 0.5f, 0.5f, 0.5f, -2}, {"Mg", "Mg", 0.25f, 0.25f, 0.25f, 2, 0.1f}});
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a, s.spg.Multiplicity);
  Set_BVEL_Table(a);
  ASSERT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
  Array3<float> one, four;
  float delta = 0.5f, vol = 0, emin = 0;
  int npix = 0;
  const bool density = true;
  Set_BV_Map_Threads(1);
  Calc_BVEL_Map(a, s.spg, s.cell, Path("m1"), 10, 10, 10, "li+1", 6.0f, &delta, &vol, &emin, &npix, &density, &one);
  ASSERT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
  Set_BV_Map_Threads(4);
  // The species name is accepted in either case. This call leaves every optional output but the
  // grid null, and then no m4.map is written.
  Calc_BVEL_Map(a, s.spg, s.cell, Path("m4"), 10, 10, 10, "LI+1", 6.0f, nullptr, nullptr, nullptr, nullptr, nullptr,
                &four);
  Set_BV_Map_Threads(0);
  ASSERT_EQ(one.size(), 1000u);
  ASSERT_EQ(four.size(), 1000u);
  // The comparison is of raw bytes, without a tolerance, so a sum whose order of additions
  // depended on the number of threads could fail it.
  EXPECT_EQ(std::memcmp(one.values().data(), four.values().data(), 1000 * sizeof(float)), 0);
  // The lowest energy sits at the lithium site, the origin, a grid point.
  EXPECT_NEAR(emin, one(0, 0, 0), 1e-4f);
  EXPECT_GT(npix, 0);
  // The volume is the number of counted grid points times one grid cell, (4.03/10)^3 = 0.0655
  // cubic A.
  EXPECT_NEAR(vol, npix * std::pow(0.403f, 3), 1e-3f);
  EXPECT_TRUE(std::filesystem::exists(Path("m1_bvel.pgrid")));
  EXPECT_TRUE(std::filesystem::exists(Path("m1.map")));
  EXPECT_FALSE(std::filesystem::exists(Path("m4.map")));
  const auto map = test::Read_Lines(Path("m1.map"));
  EXPECT_EQ(map[0], "BVEL Map Calculations using valorac Program");
  EXPECT_EQ(map[1], "BVEL Map for species LI+1");

  Calc_BVEL_Map(a, s.spg, s.cell, Path("m5"), 2, 2, 2, "NA+1", 6.0f);
  EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), "The point atom NA+1 is not in the Species Table");
  Reset_Bond_Valence_Error();
  // The grid starts with eight values, so the size check below shows that a zero dimension empties
  // it instead of leaving the old contents.
  Array3<float> g(2, 2, 2);
  Calc_BVEL_Map(a, s.spg, s.cell, Path("m6"), 0, 2, 2, "LI+1", 6.0f, nullptr, nullptr, nullptr, nullptr, nullptr, &g);
  EXPECT_EQ(g.size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(Path("m6_bvel.pgrid")));
  // The point-list form of the map file: one line per grid point with its term count.
  const bool points = false;
  Calc_BVEL_Map(a, s.spg, s.cell, Path("m8"), 2, 2, 1, "LI+1", 6.0f, nullptr, nullptr, nullptr, nullptr, &points);
  const auto list = test::Read_Lines(Path("m8.map"));
  auto head = std::find(list.begin(), list.end(), "    X         Y         Z        Energy(eV)   #Contr.Terms");
  ASSERT_NE(head, list.end());
  // The heading plus 2 x 2 x 1 = 4 points. The second point has x = 0.5 with y and z still zero,
  // so x runs fastest.
  EXPECT_EQ(list.end() - head, 5);
  EXPECT_EQ(*(head - 1), "GRID      2     2     1     0     1     0     1     0     0");
  EXPECT_EQ((head + 2)->substr(0, 30), "   0.50000   0.00000   0.00000");
  // Without the energy-landscape parameters of the set's species there is no map.
  BVEL_D0 = Matrix<float>();
  // The parameter matrix was emptied just above, and the map is refused before any output file is
  // created.
  Calc_BVEL_Map(a, s.spg, s.cell, Path("m7"), 2, 2, 2, "LI+1", 6.0f);
  EXPECT_EQ(ftext::Trim(Bond_Valence_Error_Message), " The parameters of the species are not set for the map");
  EXPECT_FALSE(std::filesystem::exists(Path("m7_bvel.pgrid")));
}

TEST_F(BondValence, SumMapFindsTheEmptySite) {
  auto s = test::NaCl();
  BVS_Atom_Set_Type a;
  Load(s, a);
  Build_Species_Table(a, s.spg.Multiplicity);
  Set_BVS_Table(a);
  Set_BV_Map_Threads(3);
  float delta = 0.2f, vol = 0.0f;
  Calc_BVS_Map(a, s.spg, s.cell, Path("bvs"), 8, 8, 8, "NA+1", 4.0f, &delta, &vol);
  Set_BV_Map_Threads(0);
  ASSERT_FALSE(Bond_Valence_Error) << Bond_Valence_Error_Message;
  EXPECT_GT(vol, 0.0f);
  // Only points within the valence window 1 +- 0.2 keep their sum.
  const auto window = test::Read_Lines(Path("bvs.map"));
  // Values start on the line after this marker, in fields 14 characters wide.
  auto at = std::find(window.begin(), window.end(), "DENSITY_MAP");
  ASSERT_NE(at, window.end());
  int kept = 0, values = 0;
  for (++at; at != window.end(); ++at)
    for (std::size_t c = 0; c + 14 <= at->size(); c += 14) {
      const float v = std::strtof(at->substr(c, 14).c_str(), nullptr);
      ++values;
      // Points outside the window are written as zero, so a zero is not counted as kept.
      if (v == 0.0f) continue;
      ++kept;
      EXPECT_LE(std::fabs(v - 1.0f), 0.2f + 1e-4f);
    }
  EXPECT_EQ(values, 512);
  EXPECT_GT(kept, 0);
  // One grid cell is (5.64/8)^3 = 0.350 cubic A, so the reported volume has to match the number of
  // nonzero values in the file.
  EXPECT_NEAR(vol, kept * std::pow(5.64f / 8, 3), 1e-2f);
  // Without a delta the map file takes another form: a numbered list of positions instead of the
  // density block.
  Calc_BVS_Map(a, s.spg, s.cell, Path("bvs2"), 8, 8, 8, "NA+1", 4.0f);
  const auto map = test::Read_Lines(Path("bvs2.map"));
  bool listed = false;
  for (const auto& l : map) listed = listed || l.rfind("#   1  Position: (", 0) == 0;
  EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace gemlat
