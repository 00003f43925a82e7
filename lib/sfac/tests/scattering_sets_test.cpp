// Scattering sets (additional factors and the species of a structure) and the listings of
// the module.
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/sfac/scattering_sets.h"
#include "lib/sfac/structure_factors.h"
#include "lib/sfac/tests/sfac_test_support.h"

namespace gemlat {
namespace {

using testing::Atoms;

// Each case gets a fresh set, so a count can only come from its own lines. A refused input must
// leave a count of 0 as well as a message, and an input with no keyword line at all is a success
// with no species.
TEST(AdditionalFactors, KeywordLines) {
  struct Case {
    std::vector<std::string> lines;
    bool ok;
    std::string message;
    int count;
  };
  // The nine numbers are four a values, four b values and c, in that order, so 2.24 lands in a[3],
  // 5.34 in b[0] and 1.09 in c.
  const std::string xco = "xcoeff_Mn 11.28 7.35 3.02 2.24 5.34 0.34 17.87 83.75 1.09";
  // Keywords match in either case and after leading blanks. Commas may part the values but not the
  // keyword from its first value. The long lines test the limits: 140 letters B hold no "B_" and
  // are ignored, while the refused line is quoted only up to 132 characters, the two of "B_" and
  // 130 of the 140 x.
  const std::vector<Case> cases = {
      {{}, true, "", 0},
      {{"TITLE quartz", "SPGR P 32 2 1"}, true, "", 0},
      {{"b_fe 0.945 0.0"}, true, "", 1},
      {{"   DELT_Fe -1.1 3.2", "B_Fe 0.945 0.01", xco}, true, "", 3},
      // the values are parted by blanks or commas
      {{"B_Fe 0.945,0.01"}, true, "", 1},
      {{"B_Fe 0.945"}, false, "Error reading scattering length on line containing: B_Fe 0.945", 0},
      {{"B_Fe,0.945,0.0"}, false, "Error reading scattering length on line containing: B_Fe,0.945,0.0", 0},
      {{"DELT_Fe 1.0 x"}, false, "Error reading anomalous scattering terms on line containing: DELT_Fe 1.0 x", 0},
      {{"XCOEFF_O 1 2 3"}, false, "Error reading X-ray scattering coefficients on line containing: XCOEFF_O 1 2 3", 0},
      {{std::string(140, 'B')}, true, "", 0},
      {{"B_" + std::string(140, 'x')}, false,
       "Error reading scattering length on line containing: B_" + std::string(130, 'x'), 0},
  };
  for (const Case& c : cases) {
    Scattering_Set_Type set;
    bool ok = false;
    // The old text shows that a successful call clears the message instead of leaving it alone.
    std::string msg = "old";
    Read_Additional_Scattering_Factors(c.lines, set, ok, msg);
    // An empty case has no lines[0] to show, so it needs a text of its own.
    SCOPED_TRACE(c.lines.empty() ? std::string("(none)") : c.lines[0]);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(set.Species_Count, c.count);
  }
  Scattering_Set_Type set;
  bool ok = false;
  std::string msg;
  Read_Additional_Scattering_Factors({"b_fe 0.945 0.0", xco, "XCOEFF_Oxygen 1 2 3 4 5 6 7 8 9"}, set, ok, msg);
  ASSERT_TRUE(ok);
  // Species follow the order of the lines and keep the case they were typed in. A symbol is cut to
  // four characters and padded to six, so Oxygen becomes "Oxyg" and two blanks.
  EXPECT_EQ(set.Species_Symbol, (std::vector<std::string>{"fe    ", "Mn    ", "Oxyg  "}));
  EXPECT_FLOAT_EQ(set.Br[0], 0.945f);
  EXPECT_EQ(set.Bi[0], 0.0f);
  const Xray_Form_Type& mn = set.Xray_Coefficients[1];
  EXPECT_EQ(mn.Symb, "Mn  ");
  // A keyword line carries no atomic number, so Z stays 0.
  EXPECT_EQ(mn.Z, 0);
  EXPECT_FLOAT_EQ(mn.a[3], 2.24f);
  EXPECT_FLOAT_EQ(mn.b[0], 5.34f);
  EXPECT_FLOAT_EQ(mn.c, 1.09f);
  // Manganese came from an XCOEFF line only; quantities that no line gives stay at zero.
  EXPECT_EQ(set.Br[1], 0.0f);
  // At s = 0 every exponential is 1, so the b values drop out and the factor is the sum of the a
  // values plus c, here 24.98.
  EXPECT_FLOAT_EQ(Calc_Xray_Form_Factor(0.0f, mn.a, mn.b, mn.c), 11.28f + 7.35f + 3.02f + 2.24f + 1.09f);

  // Twenty keyword lines are accepted, the twenty-first is one too many.
  std::vector<std::string> many(20, "B_Fe 0.9 0");
  Read_Additional_Scattering_Factors(many, set, ok, msg);
  EXPECT_TRUE(ok);
  // The twenty lines are identical, so repeated species are counted line by line and not merged.
  EXPECT_EQ(set.Species_Count, 20);
  many.push_back("DELT_O 0.1 0.2");
  Read_Additional_Scattering_Factors(many, set, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "The number of additional scattering factors is limited to  20 !!!");
  // The set still held 20 species from the call before; going over the limit empties it rather
  // than keeping the first twenty.
  EXPECT_EQ(set.Species_Count, 0);
}

// First the grouping of atoms into species and the tabulated values are checked, then the
// replacement by additional factors, then the two lookups that can fail. The same set is passed to
// every build, so each call has to replace what the last one left.
TEST(ScatteringSpecies, SpeciesGoByElement) {
  // The three irons differ in label, in the case of the element and in the scattering symbol, yet
  // they must end up as one species.
  Atom_List_Type atoms = Atoms({{"Fe1", "fe", "Fe+2", {0.1f, 0.2f, 0.3f}, 1, 0.3f},
                                {"Fe2", "FE", "Fe+3", {0.3f, 0.1f, 0.2f}, 1, 0.3f},
                                {"Fe3", "Fe", "Fe1", {0.2f, 0.3f, 0.1f}, 1, 0.3f},
                                {"O1", "O", "O", {0.4f, 0.3f, 0.1f}, 1, 0.3f}});
  Scattering_Set_Type set;
  bool ok = false;
  std::string msg;
  Build_Scattering_Species(atoms, set, ok, msg, 1.54f);
  ASSERT_TRUE(ok) << msg;
  ASSERT_EQ(set.Species_Count, 2);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "Fe") << "normalised by the element table";
  // Indices[0] holds the species number counted from 1, while the arrays of the set count from 0:
  // the third iron has 1 and its data are at [0].
  EXPECT_EQ(atoms.Atoms[2].Indices[0], 1);
  EXPECT_EQ(atoms.Atoms[3].Indices[0], 2);
  // The coefficients of the first atom's symbol; the symbol of the last atom.
  EXPECT_EQ(set.Xray_Coefficients[0].Symb, "fe+2");
  EXPECT_EQ(set.Species_Symbol[0], "Fe1   ");
  EXPECT_EQ(set.Xray_Coefficients[0].Z, 26);
  EXPECT_FLOAT_EQ(set.Dfp[0], -1.179f);
  EXPECT_FLOAT_EQ(set.Br[1], 0.5803f);

  // Fe1 alone is looked up as fe; nonzero additional values replace the tabulated ones.
  Atom_List_Type one = Atoms({{"Fe1", "Fe", "Fe1", {0, 0, 0}, 1, 0}});
  Scattering_Set_Type extra;
  // Each line mixes in zeros to show which values replace the table: the second length is 0, the
  // four a values are 0 beside nonzero b and c, and the first dispersion term is 0.
  Read_Additional_Scattering_Factors({"B_Fe1 0.5 0.0", "XCOEFF_Fe1 0 0 0 0 1 1 1 1 3", "DELT_Fe1 0 0.75"}, extra, ok,
                                     msg);
  ASSERT_TRUE(ok);
  // No wavelength is passed, so the dispersion terms checked below can only come from the
  // additional set.
  Build_Scattering_Species(one, set, ok, msg, std::nullopt, std::nullopt, &extra);
  ASSERT_TRUE(ok) << msg;
  EXPECT_EQ(set.Xray_Coefficients[0].Symb, "fe  ");
  EXPECT_FLOAT_EQ(set.Br[0], 0.5f);
  EXPECT_EQ(set.Bi[0], 0.0f);
  // Only the a values can count in that sum: with the b values and c it would be 7, not 0.
  EXPECT_FLOAT_EQ(set.Xray_Coefficients[0].a[0], 11.7695f) << "coefficients summing to zero are kept";
  EXPECT_EQ(set.Dfp[0], 0.0f);
  EXPECT_FLOAT_EQ(set.Dfpp[0], 0.75f);

  // Missing data: the message names the species.
  Atom_List_Type unknown = Atoms({{"Q", "Qq", "Qq", {0, 0, 0}, 1, 0}});
  Build_Scattering_Species(unknown, set, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "The Fermi Length of Species QQ   was not found");
  // Iron has a scattering length, so this atom gets past the lookup that stopped the one before
  // and fails on the unknown ion instead.
  Atom_List_Type no_xray = Atoms({{"Fe", "Fe", "Fe+9", {0, 0, 0}, 1, 0}});
  Build_Scattering_Species(no_xray, set, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "Error: X-ray scattering form factor coefficients not found for fe+9");
}

// The listings against files of our own: the X-ray and electron tables of a list, the
// species tables, the structure-factor list and the scattering set.
TEST(Listings, GoldenFiles) {
  // All listings are joined into one text, so the golden file depends on the order of the calls
  // below as well as on their content.
  const Space_Group_Type g = testing::Group("P 42/m n m");
  Atom_List_Type atoms = Atoms({{"Ti", "Ti", "Ti+4", {0, 0, 0}, 0.125f, 0.42f},
                                {"O", "O", "O-2", {0.3048f, 0.3048f, 0}, 0.25f, 0.55f}});
  Reflection_List_Type refs = testing::Reflections({{1, 1, 0, 0.1539297f, 0, 0}, {1, 0, 1, 0.2010121f, 0, 0}});
  std::string text;
  for (const char* mode : {"XRA", "ELE", "NUC"}) {
    // For each mode the tables are set up before the calculation, and the calculation runs before
    // the list is written, because the list prints what the calculation stored in refs.
    text += testing::Listing([&](int lun) { Setup_Reflection_SF_Tables(refs, atoms, g, mode, 1.54f, lun); });
    Calc_Structure_Factors_Reflist(atoms, g, refs, mode, 1.54f);
    text += testing::Listing([&](int lun) { Write_Structure_Factors_List(lun, refs, mode); });
  }
  text += testing::Listing([&](int lun) { Setup_Structure_Factor_Tables(atoms, "XRA", std::nullopt, lun); });
  // An empty list must still produce its headings.
  text += testing::Listing([&](int lun) { Write_Structure_Factors_List(lun, Reflection_List_Type{}); });
  Scattering_Set_Type set;
  bool ok = false;
  std::string msg;
  text += testing::Listing([&](int lun) { Build_Scattering_Species(atoms, set, ok, msg, 0.71f, lun); });
  EXPECT_TRUE(ok) << msg;
  EXPECT_EQ(text, testing::Golden("listings.txt"));
  // EXPECT_EQ does not end the test, so on a mismatch the whole text is printed between markers.
  if (text != testing::Golden("listings.txt")) std::cout << "<<<" << text << ">>>";
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST(Listings, TitleOfTheStructureFactorList) {
  const Reflection_List_Type none;
  struct Case {
    // The mode is compared with its case: "nuc" gives neutrons, but "Nuc" falls through to the
    // X-ray title like "XRA".
    const char* mode;
    const char* title;
  } cases[] = {{"nuc", "(NEUTRONS)"}, {"ele", "(ELECTRONS)"}, {"Nuc", "(X-RAYS)"}, {"XRA", "(X-RAYS)"}};
  for (const Case& c : cases) {
    const std::string text = testing::Listing([&](int lun) { Write_Structure_Factors_List(lun, none, c.mode); });
    EXPECT_EQ(text.substr(0, 2), "\n\n") << c.mode;
    EXPECT_NE(text.find(std::string("STRUCTURE FACTORS") + c.title), std::string::npos) << c.mode;
  }
  // The 000 reflection is listed with a d-spacing of 0.
  Reflection_List_Type origin = testing::Reflections({{0, 0, 0, 0.0f, 0, 0}});
  const std::string text = testing::Listing([&](int lun) { Write_Structure_Factors_List(lun, origin); });
  // The relation d = 1/(2s) has no finite value at s = 0, so a plain zero is printed. The 1 is the
  // multiplicity that Reflections() gives each entry.
  EXPECT_NE(text.find("   0   0   0    1       0.00000       0.00000"), std::string::npos) << text;
}

}  // namespace
}  // namespace gemlat
