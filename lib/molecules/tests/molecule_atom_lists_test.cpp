/*
 * Flattens molecules and molecular crystals into atom lists and sums up chemical formulas,
 * checking the results against small hand-built inputs. The list tests run a molecule through the
 * conversion to the requested coordinate type and then look at what the list atoms received.
 * Errors travel through the global flag Molecules_Error and its message, which outlive a call, so
 * a test resets them where an earlier failure could be read as a new one. The formula tests also
 * follow the shared element table, which is loaded and released around the calls.
 */
#include <gtest/gtest.h>

#include "lib/molecules/molecule_atom_lists.h"
#include "lib/molecules/molecule_conversions.h"
#include "lib/molecules/tests/molecule_test_support.h"
#include "lib/tables/chemical_tables.h"

namespace gemlat {
namespace {

using test::Atom_Spec;
using test::Make_Cell;
using test::Make_Molecule;
using test::Trimmed_Message;

// The codes and auxiliary numbers differ from atom to atom, so a value copied from the wrong index
// shows up. With Crystal_Info set and the centre at x = 0.5, H1 lands at 0.5 + 0.96/8 = 0.62 in a
// cell of edge 8.
Molecule_Type Crystal_Water() {
  Molecule_Type m = Make_Molecule({{"O1", "O", {0, 0, 0}}, {"H1", "H", {0.96f, 0, 0}}, {"H2", "H", {-0.24f, 0.93f, 0}}});
  m.Crystal_Info = true;
  m.Centre = {0.5f, 0.25f, 0.125f};
  m.TypeAngles = "P";
  m.Atom_Aux_A = {7, 8, 9};
  m.Coord_Codes[1] = {1, 0, 0};
  m.Coord_Param[1] = {12, 0, 0};
  m.Occ_Codes[2] = 3.0f;
  return m;
}

TEST(MoleculeToAtomList, FillsEveryAtomFromTheConvertedCopy) {
  const Cell_Type cell = Make_Cell(8, 8, 8, 90, 90, 90);
  const Molecule_Type m = Crystal_Water();
  Atom_List_Type list;
  Reset_Molecules_Error();
  Molecule_to_Atom_List(m, list, std::nullopt, &cell);  // "F" by default
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  ASSERT_EQ(list.N_Atoms, 3);
  // The conversion to fractional works on a copy, so the source must keep its letter.
  EXPECT_EQ(m.Coordinates_Type, "C");
  const Atom_Type& h = list.Atoms[1];
  // Strings arrive padded with blanks to fixed widths: 20 for Label, 4 for Sfac_Symbol, 2 for
  // Chem_Symbol.
  EXPECT_EQ(h.Label, "H1                  ");
  EXPECT_EQ(h.Sfac_Symbol, "H   ");
  EXPECT_EQ(h.Chem_Symbol, "H ");
  EXPECT_EQ(h.Int_Attr, 8);
  EXPECT_EQ(h.Mult, 1);
  EXPECT_TRUE(h.Active);
  EXPECT_EQ(h.Th_Type, "isotr");
  EXPECT_NEAR(h.X[0], 0.62f, 1e-6f);
  EXPECT_NEAR(h.X[1], 0.25f, 1e-6f);
  EXPECT_EQ(h.X_Mult, (Vec3f{1, 0, 0}));
  EXPECT_EQ(h.X_Code, (Vec3i{12, 0, 0}));
  EXPECT_EQ(h.Biso, 2.0f);
  EXPECT_EQ(h.Occ, 0.5f);
  EXPECT_EQ(list.Atoms[2].Occ_Mult, 3.0f);
  EXPECT_EQ(list.Atoms[2].U, (std::array<float, 6>{}));

  struct Case {
    std::optional<std::string_view> type;
    const char* stored;
    float x0;  // first coordinate of atom 2
  } cases[] = {
      {"  Z", "C", 0.96f},     // leading blanks: Z-matrix distance
      {"S", "C", 0.96f},       // spherical distance
      {"C", "C", 0.96f},       // no conversion
      {"z", "C", 0.96f},       // lower case: as stored
      {"", "C", 0.96f},        // blank: as stored
      {"Q", "C", 0.96f},
      {"F", "f", 0.96f},       // a type that is none of the four is never converted
  };
  for (const auto& c : cases) {
    Molecule_Type w = m;
    w.Coordinates_Type = c.stored;
    Reset_Molecules_Error();
    // Crystal_Water has atom 1 at the origin, so even its Z-matrix conversion gets by without a
    // cell.
    Molecule_to_Atom_List(w, list, c.type);  // no cell needed on these rows
    EXPECT_FALSE(Molecules_Error) << Molecules_Error_Message;
    ASSERT_EQ(list.N_Atoms, 3);
    EXPECT_NEAR(list.Atoms[1].X[0], c.x0, 1e-6f);
  }
}

TEST(MoleculeToAtomList, Failures) {
  Atom_List_Type list;
  Molecule_Type empty;
  Init_Molecule_Record(empty);
  Reset_Molecules_Error();
  Molecule_to_Atom_List(empty, list, "C");
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(list.N_Atoms, 0);

  Molecule_Type m = Crystal_Water();
  // No type means fractional, and that conversion cannot start without a cell.
  Molecule_to_Atom_List(m, list);
  EXPECT_EQ(Trimmed_Message(), "You need the Cell_Type on this routine");
  EXPECT_EQ(list.N_Atoms, 0);
  EXPECT_TRUE(list.Atoms.empty());

  const Cell_Type cell = Make_Cell(8, 8, 8, 90, 90, 90);
  m.Crystal_Info = false;
  Reset_Molecules_Error();
  Molecule_to_Atom_List(m, list, "F", &cell);
  EXPECT_EQ(Trimmed_Message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(list.N_Atoms, 0);
  // A flag already set reads as a failed conversion; rows without a conversion still fill.
  Molecule_to_Atom_List(m, list, "S");
  // The flag is still set from the failed fractional conversion, so the spherical request fills
  // nothing, while the request for the stored type needs no conversion and fills three.
  EXPECT_EQ(list.N_Atoms, 0);
  Molecule_to_Atom_List(m, list, "C");
  EXPECT_EQ(list.N_Atoms, 3);
}

TEST(MolecularCrystalToAtomList, FreeAtomsThenPlacedMolecules) {
  Molecular_Crystal_Type c;
  int nf = 2, nm = 4;
  Init_Molecular_Crystal(c, &nf, &nm);
  c.Cell = Make_Cell(8, 8, 8, 90, 90, 90);
  c.Atoms[0].Label = "Na1";
  c.Atoms[1].Label = "Cl1";
  c.Mol[0] = Crystal_Water();
  Molecule_Type five = Make_Molecule({{"M1", "C", {0.1f, 0.1f, 0.1f}}, {"M2", "C", {0.2f, 0.1f, 0.1f}},
                                      {"M3", "C", {0.1f, 0.2f, 0.1f}}, {"M4", "C", {0.1f, 0.1f, 0.2f}},
                                      {"M5", "C", {0.2f, 0.2f, 0.2f}}},
                                     "F");
  five.Crystal_Info = true;
  c.Mol[1] = Crystal_Water();
  c.Mol[1].Crystal_Info = false;  // not placed: contributes nothing
  c.Mol[3] = five;                // c.Mol[2] has no atoms
  Atom_List_Type list;
  Reset_Molecules_Error();
  Molecular_Crystal_to_Atom_List(c, list);
  ASSERT_FALSE(Molecules_Error);
  // Two free atoms, three of c.Mol[0], none of c.Mol[1] and c.Mol[2], five of c.Mol[3]: indices
  // 0-1, 2-4 and 5-9.
  ASSERT_EQ(list.N_Atoms, 10);
  EXPECT_EQ(list.Atoms[0].Label, "Na1");
  EXPECT_EQ(list.Atoms[2].Label.substr(0, 2), "O1");
  EXPECT_NEAR(list.Atoms[3].X[0], 0.62f, 1e-6f);
  EXPECT_EQ(list.Atoms[5].Label.substr(0, 2), "M1");
  EXPECT_EQ(list.Atoms[9].X, (Vec3f{0.2f, 0.2f, 0.2f}));  // already fractional: copied

  // A flag already set reads as a failure of the first placed molecule: the filling
  // stops there, the free atoms are in and the rest stays blank.
  Set_Molecules_Error("earlier");
  Molecular_Crystal_to_Atom_List(c, list);
  // The list keeps its full size of 10 even though just the two free atoms got their data, so
  // N_Atoms alone does not tell a complete list.
  EXPECT_EQ(list.N_Atoms, 10);
  EXPECT_EQ(list.Atoms[1].Label, "Cl1");
  EXPECT_EQ(list.Atoms[2].Label, std::string(20, ' '));
  EXPECT_EQ(list.Atoms[9].Label, std::string(20, ' '));

  Molecular_Crystal_Type none;
  Init_Molecular_Crystal(none);
  Molecular_Crystal_to_Atom_List(none, list);
  EXPECT_EQ(list.N_Atoms, 0);
  EXPECT_TRUE(list.Atoms.empty());
}

// Adds blanks up to n; a text longer than n would be cut by the same resize.
std::string Padded(const char* s, std::size_t n) {
  std::string r = s;
  r.resize(n, ' ');
  return r;
}

// Elements come out in a fixed order, in these rows H, C, O, Fe with D after O, not in the order
// of the atoms, and a count of 1 is written out. Case does not matter: Fe, FE and fe add up to
// Fe3, and 3 x 55.845 + 3 x 15.999 gives 215.53.
TEST(ChemicalFormula, AtomLists) {
  struct Case {
    std::vector<const char*> symbols;
    const char* formula;
    float weight;
  } cases[] = {
      {{"O ", "H ", "H "}, "H2O1", 18.015f},
      {{"C ", "H ", "H ", "H ", "H "}, "H4C1", 16.043f},
      {{"Fe", "O ", "FE", "o ", "fe", "O "}, "O3Fe3", 215.53f},
      {{"Fe"}, "Fe1", 55.845f},
      {{"D ", "O ", "D ", "D "}, "O1D3", 22.04f},
      {{"Xx", " O", "O1"}, "", 0.0f},  // not table symbols: left out silently
  };
  for (const auto& c : cases) {
    Atom_List_Type l;
    Allocate_Atom_List(static_cast<int>(c.symbols.size()), l);
    for (std::size_t i = 0; i < c.symbols.size(); ++i) l.Atoms[i].Chem_Symbol = c.symbols[i];
    // Loaded here so that the check after the call proves a release; the second call below then
    // starts without a table and has to load its own.
    Load_Element_Table();
    std::string formula(20, '?');
    float w = -1;
    Calc_Formula_Atom_List(l, formula, &w);
    EXPECT_EQ(formula, Padded(c.formula, 20));
    EXPECT_NEAR(w, c.weight, 0.02f) << c.formula;
    EXPECT_FALSE(Element_Table_Allocated());  // released after a call that found atoms
    std::string no_weight(20, ' ');
    Calc_Formula_Atom_List(l, no_weight);
    EXPECT_EQ(no_weight, formula);
  }
  // An empty list neither loads nor releases the table.
  Load_Element_Table();
  Atom_List_Type empty;
  std::string f(6, 'x');
  float w = 5;
  Calc_Formula_Atom_List(empty, f, &w);
  EXPECT_EQ(f, "      ");
  EXPECT_EQ(w, 0.0f);
  EXPECT_TRUE(Element_Table_Allocated());
  // A short formula is cut; counts beyond five digits are asterisks.
  Atom_List_Type glucose;
  Allocate_Atom_List(24, glucose);
  for (int i = 0; i < 24; ++i) glucose.Atoms[i].Chem_Symbol = i < 6 ? "C " : i < 12 ? "O " : "H ";
  std::string four(4, ' ');
  Calc_Formula_Atom_List(glucose, four);
  EXPECT_EQ(four, "H12C");
  // A string of length zero sets no width: it grows to the whole formula, where a length of 4 cuts
  // it.
  std::string whole;
  Calc_Formula_Atom_List(glucose, whole);
  EXPECT_EQ(whole, "H12C6O6");
  Atom_List_Type many;
  // 100000 has six digits, one too many, so C is followed by five asterisks and then four blanks
  // to fill ten characters.
  Allocate_Atom_List(100000, many);
  for (auto& a : many.Atoms) a.Chem_Symbol = "C ";
  std::string big(10, ' ');
  Calc_Formula_Atom_List(many, big);
  EXPECT_EQ(big, "C*****    ");
}

TEST(ChemicalFormula, MoleculesAndCrystals) {
  Molecule_Type m = Make_Molecule({{"a", "C1", {}}, {"b", "O1", {}}, {"c", "H1", {}}, {"d", "Fe3+", {}}});
  std::string f(12, ' ');
  float w = 0;
  // The molecule routine accepts a number or charge behind the symbol, so C1 and Fe3+ count as C
  // and Fe. The crystal routine below goes by two characters, and C1 is then no element.
  Calc_Formula_Molecule(m, f, &w);
  EXPECT_EQ(f, Padded("H1C1O1Fe1", 12));

  Molecular_Crystal_Type c;
  int nm = 2, nf = 1;
  Init_Molecular_Crystal(c, nullptr, &nm);
  c.Mol[0] = m;  // C1, O1, H1 are no table symbols here; Fe3+ gives "FE"
  Calc_Formula_Molecular_Crystal(c, f, &w);
  EXPECT_EQ(f, Padded("Fe1", 12));
  // Species array and N_Atoms shrink together, which keeps the count within the array.
  c.Mol[0].Atom_Species.pop_back();
  c.Mol[0].N_Atoms = 3;
  Calc_Formula_Molecular_Crystal(c, f, &w);
  EXPECT_EQ(f, Padded("", 12));
  EXPECT_EQ(w, 0.0f);
  Init_Molecular_Crystal(c, &nf);
  c.Atoms[0].Chem_Symbol = "Na";
  Calc_Formula_Molecular_Crystal(c, f, &w);
  EXPECT_EQ(f, Padded("Na1", 12));
  EXPECT_NEAR(w, 22.99f, 0.01f);
}

}  // namespace
}  // namespace gemlat
