// FIX, VARY and EQUAL lines on a molecule and EQUAL lines on magnetic domain populations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/codes/tests/code_test_lines.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/molecule_codes.h"
#include "lib/codes/write_back.h"
#include "lib/codes/listings.h"
#include "platform/units/units.h"
#include <cstdio>
#include <fstream>
#include <functional>
#include "lib/symmetry/space_groups.h"

namespace gemlat {
namespace {

using code_tests::Trimmed;
using code_tests::Lines;



// Tests code lines on a single molecule, on magnetic domain populations and on a crystal that
// mixes free atoms with molecules. Lines go through a reader, which appends or deletes parameters
// in global vectors and writes parameter numbers and multipliers into the records; the tests then
// compare names, owners, bounds and numbers, and later the write-back and listings. Numbers stay
// consecutive, so each deletion moves all later ones down in every record that holds them. The
// fixtures therefore reset vectors, registered holders, error state and constraint count before
// each test.
class Molecule_Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinement_Vectors(60);
    Clear_Code_Holders();
    Reset_Codes_Error();
    Constraint_Count = 0;
    Set_SpaceGroup("P 21/c", spg_);
    // Comes before the loop, so that labels, coordinates and the other atom fields are written
    // into a record already set up for three atoms.
    Init_Molecule_Record(mol_, 3);
    const char* labels[] = {"C1", "O1", "N1"};
    for (int i = 0; i < 3; ++i) {
      mol_.Atom_Label[static_cast<std::size_t>(i)] = Fixed_Text(labels[i], 20);
      mol_.Atom_Coords[static_cast<std::size_t>(i)] = {0.1f + 0.1f * static_cast<float>(i), 0.23f, 0.31f};
      mol_.Biso[static_cast<std::size_t>(i)] = 1.5f;
      mol_.Occ[static_cast<std::size_t>(i)] = 1.0f;
    }
    mol_.Centre = {0.25f, 0.3f, 0.35f};
    mol_.Orient = {10.0f, 20.0f, 30.0f};
  }
  // Holders registered by a test point into it: none may outlive it.
  void TearDown() override { Clear_Code_Holders(); }
  // Hands over all the lines, counted from 1 to Nlines, in a single call, so groups and deletions
  // carry over from one line to the next.
  void Read(std::vector<std::string> text) {
    File_Line_List_Type f = Lines(std::move(text));
    Read_Refinement_Codes_Molecule(f, 1, f.Nlines, mol_, spg_);
  }
  std::vector<std::string> Names() const { return code_tests::Parameter_Names(); }
  Space_Group_Type spg_;
  Molecule_Type mol_;
};

// The codes the reader made are cleared by the clearing service: every parameter number and
// multiplier of the molecule goes to 0, its values stay.
TEST_F(Molecule_Codes, ClearingTheCodesZeroesWhatTheReaderSet) {
  // "biso" has no label of its own because "occ" follows it directly, so it covers all three
  // atoms, while "occ" covers O1 only.
  Read({"VARY all C1", "VARY biso occ O1"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  ASSERT_GT(Ref_Count, 0);
  ASSERT_NE(mol_.Coord_Param[0][0], 0);
  ASSERT_NE(mol_.Biso_Param[1], 0);
  // The clearing works on the molecule in place, so a copy is needed to show afterwards that
  // coordinates and centre kept their values.
  const Molecule_Type before = mol_;
  // The fifth place takes a single molecule; the fourth is the one for a molecular crystal.
  Clear_Refinement_Codes(nullptr, nullptr, nullptr, nullptr, &mol_);
  EXPECT_EQ(mol_.Centre_Param, Vec3i{});
  EXPECT_EQ(mol_.Orient_Param, Vec3i{});
  EXPECT_EQ(mol_.Centre_Codes, Vec3f{});
  EXPECT_EQ(mol_.Orient_Codes, Vec3f{});
  for (int i = 0; i < 3; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(mol_.Coord_Param[k], Vec3i{});
    EXPECT_EQ(mol_.Coord_Codes[k], Vec3f{});
    EXPECT_EQ(mol_.Biso_Param[k], 0);
    EXPECT_EQ(mol_.Occ_Param[k], 0);
    EXPECT_EQ(mol_.Biso_Codes[k], 0.0f);
    EXPECT_EQ(mol_.Occ_Codes[k], 0.0f);
    EXPECT_EQ(mol_.Atom_Coords[k], before.Atom_Coords[k]);
  }
  EXPECT_EQ(mol_.Centre, before.Centre);
}

TEST_F(Molecule_Codes, VaryLinesMakeTheirParametersInOrder) {
  // Centre and orientation names depend on how they were asked for: "cent" gives Xc_Mol, while
  // "all" gives Xc_entre_Mol. In Xc_C1 the atom only leads to the molecule, and one centre
  // parameter results. The thermal tensor names are accepted without an error but make no
  // parameter.
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> names;
  } cases[] = {
      {{"VARY xyz"}, {"X_C1", "Y_C1", "Z_C1", "X_O1", "Y_O1", "Z_O1", "X_N1", "Y_N1", "Z_N1"}},
      {{"VARY cent"}, {"Xc_Mol", "Yc_Mol", "Zc_Mol"}},
      {{"VARY orie"}, {"Theta_Mol", "Phi_Mol", "Chi_Mol"}},
      {{"VARY all C1"},
       {"X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Xc_entre_Mol", "Yc_entre_Mol", "Zc_entre_Mol",
        "Theta_Orient_Mol", "Phi_Orient_Mol", "Chi_Orient_Mol"}},
      {{"VARY Xc_C1"}, {"Xc_Mol"}},
      {{"VARY biso occ O1"}, {"B_C1", "B_O1", "B_N1", "Occ_O1"}},
      {{"VARY ther C1", "VARY Th_L_C1", "FIX Th_T_C1"}, {}},
      // "bani" ends the reading: the next line is not read.
      {{"VARY bani C1", "VARY cent"}, {}},
  };
  for (const Case& c : cases) {
    // Each case starts from empty vectors, since the expected names are the complete list.
    SetUp();
    Read(c.lines);
    SCOPED_TRACE(c.lines[0]);
    EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
    EXPECT_EQ(Names(), c.names);
  }
  SetUp();
  // One set of limits applies to every parameter the line makes. With three coordinates per atom,
  // index 4 is the second coordinate of the second atom.
  Read({"VARY xyz 0.0 1.0 0.01"});
  EXPECT_EQ(Ref_Bounds[4][0], 0.0f);
  EXPECT_EQ(Ref_Bounds[4][1], 1.0f);
  EXPECT_EQ(Ref_Bounds[4][2], 0.01f);
  EXPECT_EQ(Ref_Owners[4], 2);   // Y_O1 belongs to atom 2
  SetUp();
  Read({"VARY cent"});
  // Centre parameters belong to no single atom, so their owner is 0, while atom parameters carry
  // an atom number counted from 1.
  EXPECT_EQ(Ref_Owners[0], 0);
  EXPECT_EQ(mol_.Centre_Param[2], 3);
  EXPECT_EQ(mol_.Centre_Codes[2], 1.0f);
}

TEST_F(Molecule_Codes, FixRenumbersEveryLaterCodeOfTheMoleculeAndOfOtherHolders) {
  Atom_List_Type free_atoms;   // another record holding codes, registered beside the molecule
  free_atoms.N_Atoms = 1;
  free_atoms.Atoms.resize(1);
  // Each holder gives the vectors a callback that corrects its own record when parameter k is
  // deleted. Without the second one the free atom would keep number 5 after the vectors have
  // shrunk to two parameters.
  Register_Code_Holder(&mol_, [this](int k) { return Renumber_Molecule_Codes(k, mol_); });
  Register_Code_Holder(&free_atoms, [&free_atoms](int k) { return Renumber_Atom_Codes(k, free_atoms); });
  Read({"VARY cent", "VARY B_O1"});
  // A parameter of the free atom numbered after the molecule's.
  free_atoms.Atoms[0].Occ_Code = Append_Refinable_Parameter(1.0f, "Occ_", "Fe9", 0, 1, 0, 0, 1);
  free_atoms.Atoms[0].Occ_Mult = 1.0f;
  ASSERT_EQ(free_atoms.Atoms[0].Occ_Code, 5);
  // Three deletions below them move B_O1 from 4 to 1 and the free atom from 5 to 2. The centre
  // loses its multipliers as well as its numbers.
  Read({"FIX cent"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Names(), (std::vector<std::string>{"B_O1", "Occ_Fe9"}));
  EXPECT_EQ(mol_.Biso_Param[1], 1);
  EXPECT_EQ(mol_.Centre_Param[0], 0);
  EXPECT_EQ(mol_.Centre_Codes[0], 0.0f);
  EXPECT_EQ(free_atoms.Atoms[0].Occ_Code, 2);
}

TEST_F(Molecule_Codes, RefusalsGiveTheirMessage) {
  // The same mistake is reported differently by keyword: an unknown label gives "Atom label not
  // found" under VARY but "Incompatible relation" as an EQUAL reference. Th_L_C1 is a known name
  // that never gets a parameter, so as a reference it fails for lack of one.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"VARY Xc_Q9", " Atom label not found for Xc_Q9"},
      {"VARY B11_C1", "Option not defined"},
      {"VARY Bns_C1", "Option not defined"},
      {"VARY 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
      {"VARY Q_C1", "Code-name not found for Q_C1"},
      {"EQUAL B_C1 B_O1", "No refinable parameter was selected for B_C1"},
      {"EQUAL B_Q9 B_O1", "Incompatible relation: B_Q9"},
      {"EQUAL B11_C1 B_O1", "Incompatible Code-name for parameter name: B11_C1"},
      {"EQUAL Th_L_C1 B_O1", "No refinable parameter was selected for Th_L_C1"},
  };
  for (const Case& c : cases) {
    SetUp();
    Read({c.line});
    EXPECT_TRUE(Codes_Error) << c.line;
    EXPECT_EQ(Trimmed(Codes_Error_Message), c.message) << c.line;
  }
  // An atom number outside the molecule names no record.
  SetUp();
  // The molecule has three atoms, so 4 is the first number out of range.
  Set_Refinement_Code_Molecule(1, "var", 4, 0, 0, 0, 0, 0, mol_, spg_);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Number of atom no defined");
  // A molecule without atoms: a blank group calls nothing.
  Init_Molecule_Record(mol_, 0);
  // There is no SetUp in between, so the error of the refusal above has to be gone by the end of
  // this reading for the check below to pass.
  Read({"VARY cent"});
  EXPECT_FALSE(Codes_Error);
  EXPECT_EQ(Ref_Count, 0);
}

TEST_F(Molecule_Codes, EqualTiesAtomFieldsAndTheCentre) {
  // At first B_C1 is 1, B_N1 is 2 and the centre is 3 to 5. Tying B_N1 deletes 2 and moves the
  // centre to 2 to 4; tying Xc deletes 2 again and leaves Yc at 2 and Zc at 3. The factor 0.5
  // belongs only to the name before it. The last line has an unknown reference and adds no
  // constraint.
  Read({"VARY biso C1", "VARY biso N1", "VARY cent", "EQUAL B_C1 B_N1 0.5 Xc_O1 Th_S_C1", "EQUAL B_Q9 B_O1"});
  // B_N1 (parameter 2) is deleted, the centre moves down, Xc takes the reference's code.
  EXPECT_EQ(Names(), (std::vector<std::string>{"B_C1", "Yc_Mol", "Zc_Mol"}));
  EXPECT_EQ(mol_.Biso_Param[2], 1);
  EXPECT_EQ(mol_.Biso_Codes[2], 0.5f);
  EXPECT_EQ(mol_.Centre_Param[0], 1);
  EXPECT_EQ(mol_.Centre_Param[1], 2);
  EXPECT_EQ(Constraint_Count, 3);   // B_N1, Xc and the TLS name
}

// Works without a fixture or a registered holder: the domain is passed directly to the functions,
// which renumber it themselves. The loop gives the six populations parameters 1 to 6, domain by
// domain.
TEST(Domain_Codes, EqualTiesPopulationsAndDeletionRenumbers) {
  Allocate_Refinement_Vectors(10);
  Clear_Code_Holders();
  Constraint_Count = 0;
  Magnetic_Domain_Type d;
  d.Num_Domains = 3;
  d.Chirality = true;
  const char* labels[3][2] = {{"magd1a", "magd1b"}, {"magd2a", "magd2b"}, {"magd3a", "magd3b"}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      d.Lab[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = Fixed_Text(labels[i][j], 10);
      d.Pop[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 0.2f;
      const int p = Append_Refinable_Parameter(0.2f, "Pop_", labels[i][j], 0, 1, 0, 0, 0);
      // Pop_Param holds the number as a float and Pop_Code the multiplier. Both must be set for
      // the population to count as refined with factor 1.
      d.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = static_cast<float>(p);
      d.Pop_Code[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 1.0f;
    }
  // The text starts at the reference, without the EQUAL keyword. magd2a takes the factor 2.0 that
  // follows it, and magd3b has none. Deleting 3 moves magd3b from 6 to 5, and deleting that one
  // leaves four parameters.
  Read_Equal_Line_Domains("magd1a magd2a 2.0 magd3b", d);
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Ref_Count, 4);   // magd2a and magd3b lost their own parameters
  EXPECT_EQ(d.Pop_Param[1][0], 1.0f);
  EXPECT_EQ(d.Pop_Code[1][0], 2.0f);
  EXPECT_EQ(d.Pop_Param[2][1], 1.0f);
  EXPECT_EQ(d.Pop_Param[1][1], 3.0f);   // magd2b moved down from 4
  EXPECT_EQ(d.Pop_Param[2][0], 4.0f);   // magd3a from 5
  // The argument is a parameter number, not a domain number. Everything tied to parameter 1 loses
  // its code, so magd2a goes to 0 together with magd1a, and magd1b moves from 2 to 1.
  Delete_Domain_Code(1, d);
  EXPECT_EQ(d.Pop_Param[0][0], 0.0f);
  EXPECT_EQ(d.Pop_Param[1][0], 0.0f);
  EXPECT_EQ(d.Pop_Param[0][1], 1.0f);
  EXPECT_EQ(Ref_Count, 3);
  // Three stages fail in turn: a reference that is no known name, a dependent that is no known
  // name, and a dependent of the right form whose label is not in the list.
  Read_Equal_Line_Domains("mag1a magd2a", d);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "The name mag1a does not fit any known code-name of Gemlat");
  Read_Equal_Line_Domains("magd1b xyz", d);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "No Gemlat code-name was found for xyz");
  Read_Equal_Line_Domains("magd1b magd9z", d);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Domain population label not found for magd9z");
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// Two free atoms (O1, Fe1) and molecules of three (C1 C2 N1) and four (C1 O2 C3 H1) atoms.
class MolCrystal_Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinement_Vectors(80);
    Clear_Code_Holders();
    Reset_Codes_Error();
    Constraint_Count = 0;
    c_ = Molecular_Crystal_Type{};
    // The space group belongs to the crystal record, so it must be set after the record has been
    // reset to an empty one.
    Set_SpaceGroup("P 21/c", c_.SpG);
    c_.N_Free = 2;
    c_.Atoms.resize(2);
    const char* free_labels[] = {"O1", "Fe1"};
    for (int i = 0; i < 2; ++i) {
      Atom_Type& a = c_.Atoms[static_cast<std::size_t>(i)];
      a.Label = Fixed_Text(free_labels[i], 20);
      a.X = {0.11f + 0.2f * static_cast<float>(i), 0.27f, 0.33f};
      a.Occ = 1.0f;
      a.Biso = 0.5f;
      a.U = {0.01f, 0.012f, 0.014f, 0.001f, 0.002f, 0.003f};
    }
    // Both molecules have an atom C1, so a label alone does not name one atom, and the tests can
    // see which molecule a selector reaches.
    const std::vector<std::vector<const char*>> mols = {{"C1", "C2", "N1"}, {"C1", "O2", "C3", "H1"}};
    c_.N_Mol = 2;
    c_.Mol.resize(2);
    for (std::size_t m = 0; m < 2; ++m) {
      // Has to come before the fields of the molecule are filled, and it needs the atom count of
      // this molecule, three or four.
      Init_Molecule_Record(c_.Mol[m], static_cast<int>(mols[m].size()));
      for (std::size_t j = 0; j < mols[m].size(); ++j) {
        c_.Mol[m].Atom_Label[j] = Fixed_Text(mols[m][j], 20);
        c_.Mol[m].Atom_Coords[j] = {0.1f + 0.05f * static_cast<float>(j), 0.21f + 0.1f * static_cast<float>(m), 0.37f};
        c_.Mol[m].Occ[j] = 1.0f;
        c_.Mol[m].Biso[j] = 2.0f;
      }
      c_.Mol[m].Centre = {0.3f, 0.3f, 0.3f};
      c_.Mol[m].Orient = {1.0f, 2.0f, 3.0f};
    }
  }
  void Read(std::vector<std::string> text) {
    File_Line_List_Type f = Lines(std::move(text));
    Read_Refinement_Codes_MolCrystal(f, 1, f.Nlines, c_);
  }
  std::vector<std::string> Names() const { return code_tests::Parameter_Names(); }
  // The vector is allocated longer than needed; only its first Ref_Count entries belong to
  // existing parameters.
  std::vector<int> Owners() const { return {Ref_Owners.begin(), Ref_Owners.begin() + Ref_Count}; }
  Molecular_Crystal_Type c_;
};

// The codes the reader made for free atoms and molecules are all cleared.
TEST_F(MolCrystal_Codes, ClearingTheCodesZeroesFreeAtomsAndMolecules) {
  // Fills codes in both kinds of record, with "MOL" and no number standing for every molecule.
  Read({"VARY ATOMS xyz", "VARY MOL xyz", "VARY MOL cent"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  ASSERT_NE(c_.Atoms[0].X_Code[0], 0);
  ASSERT_NE(c_.Mol[1].Centre_Param[0], 0);
  // One pointer to the crystal covers its free atoms and all its molecules, so both loops below
  // must find zeros.
  Clear_Refinement_Codes(nullptr, nullptr, nullptr, &c_);
  for (const Atom_Type& a : c_.Atoms) {
    EXPECT_EQ(a.X_Code, (std::array<int32_t, 3>{}));
    EXPECT_EQ(a.X_Mult, (std::array<float, 3>{}));
  }
  for (const Molecule_Type& m : c_.Mol) {
    EXPECT_EQ(m.Centre_Param, Vec3i{});
    EXPECT_EQ(m.Centre_Codes, Vec3f{});
    for (const Vec3i& v : m.Coord_Param) EXPECT_EQ(v, Vec3i{});
    for (const Vec3f& v : m.Coord_Codes) EXPECT_EQ(v, Vec3f{});
  }
  EXPECT_FLOAT_EQ(c_.Atoms[0].X[0], 0.11f);
}

TEST_F(MolCrystal_Codes, SelectorsOptionsNamesAndOwners) {
  // Atom owners count through the whole crystal: free atoms are 1 and 2, the first molecule 3 to
  // 5, the second 6 to 9. C1 of molecule 2 is therefore 6. Parameters of a molecule as a whole
  // carry its negative number, -1 or -2. In the FIX case Occ_C1 is deleted and B_C2, owner 2 + 2 =
  // 4, moves up to be the only parameter.
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> names;
    std::vector<int> owners;
  } cases[] = {
      {{"VARY MOL1 xyz"},
       {"X_C1", "Y_C1", "Z_C1", "X_C2", "Y_C2", "Z_C2", "X_N1", "Y_N1", "Z_N1"},
       {3, 3, 3, 4, 4, 4, 5, 5, 5}},
      {{"VARY ATOMS xyz"}, {"X_O1", "Y_O1", "Z_O1", "X_Fe1", "Y_Fe1", "Z_Fe1"}, {1, 1, 1, 2, 2, 2}},
      {{"VARY MOL2 occ C1"}, {"Occ_C1"}, {6}},
      {{"VARY MOL2 occ C1", "VARY MOL1 biso C2", "FIX MOL2 occ C1"}, {"B_C2"}, {4}},
      {{"VARY MOL cent"},
       {"Xc_entre_Mol1", "Yc_entre_Mol1", "Zc_entre_Mol1", "Xc_entre_Mol2", "Yc_entre_Mol2", "Zc_entre_Mol2"},
       {-1, -1, -1, -2, -2, -2}},
      {{"VARY MOL Xc_C1"}, {"Xc_Mol1", "Xc_Mol2"}, {-1, -2}},
      {{"VARY MOL2 Xc_C1"}, {"Xc_entre_Mol2"}, {-2}},
      {{"VARY MOL2 orie"}, {"Theta_Orient_Mol2", "Phi_Orient_Mol2", "Chi_Orient_Mol2"}, {-2, -2, -2}},
      // Under every molecule the label of the last molecule holding it: C1 of molecule 2.
      {{"VARY MOL all C1"},
       {"X_C1", "Y_C1", "Z_C1", "Occ_C1", "B_C1", "Xc_entre_Mol1", "Yc_entre_Mol1", "Zc_entre_Mol1", "Xc_entre_Mol2",
        "Yc_entre_Mol2", "Zc_entre_Mol2", "Theta_Orient_Mol1", "Phi_Orient_Mol1", "Chi_Orient_Mol1",
        "Theta_Orient_Mol2", "Phi_Orient_Mol2", "Chi_Orient_Mol2"},
       {6, 6, 6, 6, 6, -1, -1, -1, -2, -2, -2, -1, -1, -1, -2, -2, -2}},
      {{"VARY ATOMS bani O1"}, {"B11_O1", "B22_O1", "B33_O1", "B12_O1", "B13_O1", "B23_O1"}, {1, 1, 1, 1, 1, 1}},
      {{"VARY MOL1 ther C1", "VARY MOL1 Th_L_C1"}, {}, {}},
      {{"VARY MOL1 xyz 0.0 1.0 0.01"},
       {"X_C1", "Y_C1", "Z_C1", "X_C2", "Y_C2", "Z_C2", "X_N1", "Y_N1", "Z_N1"},
       {3, 3, 3, 4, 4, 4, 5, 5, 5}},
  };
  for (const Case& k : cases) {
    // Resets vectors and crystal for each case, because names and owners are compared as complete
    // lists.
    SetUp();
    Read(k.lines);
    SCOPED_TRACE(k.lines[0]);
    EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
    EXPECT_EQ(Names(), k.names);
    EXPECT_EQ(Owners(), k.owners);
  }
  // Relies on the state left by the last case in the table, the one with limits. A new case has to
  // be inserted before it, or these two checks look at something else.
  EXPECT_EQ(Ref_Bounds[8][2], 0.01f);
  // The ninth parameter is the third coordinate of the third atom: 2 x 3 + 3 = 9.
  EXPECT_EQ(c_.Mol[0].Coord_Param[2][2], 9);
}

TEST_F(MolCrystal_Codes, RefusalsGiveTheirMessage) {
  // The field made is the number of parameters left after the refusal. A refused line does not
  // take back what it had already made, as the 11 for "all" on a free atom shows. Without ATOMS or
  // a MOL selector even a plain "FIX xyz O1" is refused.
  struct Case {
    const char* line;
    const char* message;
    int made;
  } cases[] = {
      {"VARY ATOMS cent O1", "Option Not defined", 0},
      {"VARY ATOMS Xc_O1", "Option Not defined", 0},
      {"VARY ATOMS all O1", "Option Not defined", 11},   // its own fields first
      {"VARY MOL1 bani C1", "Option Not defined", 0},
      {"VARY MOL1 B11_C1", "Option Not defined", 0},
      {"FIX xyz O1", "Option Not defined", 0},
      {"VARY MOL1 0.0 1.0 0.01", "Option Not defined", 0},
      {"VARY MOL3 xyz", "Molecule number out of range: MOL3", 0},
      {"VARY MOL1 xyz Q9", " Atom label not found for Q9", 0},
  };
  for (const Case& k : cases) {
    SetUp();
    Read({k.line});
    EXPECT_TRUE(Codes_Error) << k.line;
    EXPECT_EQ(Trimmed(Codes_Error_Message), k.message) << k.line;
    EXPECT_EQ(Ref_Count, k.made) << k.line;
  }
}

TEST_F(MolCrystal_Codes, EqualLines) {
  Read({"VARY ATOMS xyz O1", "VARY ATOMS xyz Fe1"});
  ASSERT_EQ(Ref_Count, 6);
  // O1 has 1 to 3 and Fe1 has 4 to 6. Parameter 4 is deleted, so the remaining Fe1 coordinates
  // become 4 and 5, and its x refers to 1 with the factor -1.
  Read({"EQUAL X_O1 X_Fe1 -1.0"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(c_.Atoms[1].X_Code[0], 1);
  EXPECT_EQ(c_.Atoms[1].X_Mult[0], -1.0f);
  EXPECT_EQ(Ref_Count, 5);
  // A reference numbered after the dependent: it moves down with the deletion.
  ASSERT_EQ(c_.Atoms[1].X_Code[2], 5);
  // Parameter 2 is deleted while the reference stands at 5. The reference moves to 4, and the tied
  // y of O1 must get that 4; a 5 saved before the deletion would point past the end.
  Read({"EQUAL Z_Fe1 Y_O1"});
  EXPECT_EQ(c_.Atoms[1].X_Code[2], 4);
  EXPECT_EQ(c_.Atoms[0].X_Code[1], 4);
  EXPECT_EQ(Constraint_Count, 2);
  // Anisotropic components copied component by component; centres and every molecule's angle.
  SetUp();
  // Bns names all six anisotropic components, so a single tie copies six numbers with the factor
  // 0.5. One EQUAL line can tie several names to its reference. MOL without a number reaches the
  // angle of both molecules.
  Read({"VARY ATOMS bani Fe1", "VARY MOL1 cent", "VARY MOL2 orie", "EQUAL B11_Fe1 Bns_O1 0.5",
        "EQUAL Xc_MOL1 Xc_MOL2 Yc_MOL2", "EQUAL Theta_MOL2 Phi_MOL"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(c_.Atoms[0].U_Code[k], c_.Atoms[1].U_Code[k]);
    EXPECT_EQ(c_.Atoms[0].U_Mult[k], 0.5f);
  }
  // Compared with the reference instead of fixed numbers, so the checks hold wherever the
  // deletions have moved it.
  EXPECT_EQ(c_.Mol[1].Centre_Param[0], c_.Mol[0].Centre_Param[0]);
  EXPECT_EQ(c_.Mol[1].Centre_Param[1], c_.Mol[0].Centre_Param[0]);
  EXPECT_EQ(c_.Mol[0].Orient_Param[1], c_.Mol[1].Orient_Param[0]);
  EXPECT_EQ(c_.Mol[1].Orient_Param[1], c_.Mol[1].Orient_Param[0]);
  EXPECT_EQ(Constraint_Count, 6 + 2 + 3);
  // These lines run on the codes left by the reading above. B11_Fe1 and Xc_MOL1 still have
  // parameters, so their lines get past the reference and fail on the dependent name. A molecule
  // suffix that is not a number, as in MOLX, is reported as out of range.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"EQUAL Xc_C1 Xc_MOL2", "Option no valid"},
      {"EQUAL C1 X_C2", "The name C1 does not fit any known code-name of Gemlat"},
      {"EQUAL X_C1", "EQUAL keyword needs two labels: X_C1"},
      {"EQUAL B11_Fe1 X_Q9", "Incompatible option for parameter name: X_Q9"},
      {"EQUAL B11_Fe1 C9", "No Gemlat code-name was found for C9"},
      {"EQUAL Xc_MOL7 Xc_MOL1", "Molecule number out of range: Xc_MOL7"},
      {"EQUAL Xc_MOL1 Yc_MOLX", "Molecule number out of range: Yc_MOLX"},
      {"EQUAL B_O1 B_Fe1", "No refinable parameter was selected for B_O1"},
  };
  for (const Case& k : cases) {
    // There is no SetUp here: resetting would remove the parameters those references need, and
    // other messages would appear.
    Read({k.line});
    EXPECT_EQ(Trimmed(Codes_Error_Message), k.message) << k.line;
  }
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST_F(MolCrystal_Codes, WriteBackOfValuesAndShifts) {
  // O1 takes 1 to 3, the centre of molecule 2 takes 4 to 6 and the B of C2 takes 7. The centre of
  // molecule 1 had no parameter, so the tie deletes none and the count stays 7.
  Read({"VARY ATOMS xyz O1", "VARY MOL2 cent", "VARY MOL1 biso C2", "EQUAL Xc_MOL2 Xc_MOL1 -1.0"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  ASSERT_EQ(Ref_Count, 7);
  // Parameter n gets the value 0.4 + 0.1 n, so 0.8 can only come from parameter 4 and 1.1 only
  // from 7. The shifts are all 0.01.
  for (int p = 0; p < 7; ++p) Ref_Values[static_cast<std::size_t>(p)] = 0.5f + 0.1f * static_cast<float>(p), Ref_Shifts[static_cast<std::size_t>(p)] = 0.01f;
  // The mode is given with a leading blank and still selects values.
  Apply_Refined_Values_MolCrystal(c_, " v");
  EXPECT_FALSE(Codes_Error);
  EXPECT_FLOAT_EQ(c_.Atoms[0].X[1], 0.6f);
  EXPECT_FLOAT_EQ(c_.Mol[1].Centre[0], 0.8f);
  EXPECT_FLOAT_EQ(c_.Mol[0].Centre[0], -0.8f);   // tied with -1
  EXPECT_FLOAT_EQ(c_.Mol[0].Biso[1], 1.1f);
  // Without a mode the shifts are added to the present values. The multiplier applies to the shift
  // too: -0.8 + (-1 x 0.01) = -0.81.
  Apply_Refined_Values_MolCrystal(c_);
  EXPECT_FLOAT_EQ(c_.Mol[0].Centre[0], -0.81f);
  // Acts on one molecule alone. Its y centre was set to 0.9, got 0.01 from the call above and gets
  // another 0.01 here, giving 0.92.
  Apply_Refined_Values_Molecule(c_.Mol[1], "s");
  EXPECT_FLOAT_EQ(c_.Mol[1].Centre[1], 0.92f);
  // A code the vectors do not hold: nothing is written.
  c_.Mol[1].T_Param[0] = 8;
  c_.Mol[1].T_Codes[0] = 1.0f;
  // Writing values would put the centre back to -0.8. It stays at -0.81 although the bad code sits
  // in the other molecule, so the whole crystal must be checked before anything is written.
  Apply_Refined_Values_MolCrystal(c_, "v");
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Number of Refinable parameters is wrong");
  EXPECT_FLOAT_EQ(c_.Mol[0].Centre[0], -0.81f);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// Uses a file and unit number of its own for the listing tests that follow.
std::vector<std::string> Listing(const std::function<void(int)>& write) {
  return code_tests::Listing("molecule_listing.txt", 42, write);
}

TEST_F(MolCrystal_Codes, ListingOfParametersAndRelations) {
  // Occ_O1 is 1 and the centre of molecule 2 is 2 to 4. Tying Yc deletes 3 and moves Zc down to 3,
  // which leaves three parameters for the five rows. Fe1 had no parameter and simply joins 1 with
  // factor 0.5.
  Read({"VARY ATOMS occ O1", "VARY MOL2 cent", "EQUAL Occ_O1 Occ_Fe1 0.5", "EQUAL Xc_MOL2 Yc_MOL2"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  const std::vector<std::string> got = Listing([this](int u) { Write_Refinable_Parameters_MolCrystal(c_, u); });
  // The T and TR columns of the layout overwrite what runs past them (Xc_entre_Mol2 cut at
  // column 33); the title counts the EQUAL relations, the lines list every field that is not
  // named as its parameter.
  const std::vector<std::string> want = {
      "",
      " =>  Refinable Parameters:     3",
      "",
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   Multiplier    N.Atom",
      " ===========================================================================================================================",
      "    Occ_O1       1        Occ_O1        1.0000        0.0000        0.0000        0.0000         0         1.000        1",
      "    Occ_Fe1      1        Occ_O1        1.0000        0.0000        0.0000        0.0000         0         0.500        1",
      "",
      "",
      "    Xc_entre     2        Xc_entre_Mol  0.3000        0.0000        0.0000        0.0000         0         1.000       -2",
      "    Yc_entre     2        Xc_entre_Mol  0.3000        0.0000        0.0000        0.0000         0         1.000       -2",
      "    Zc_entre     3        Zc_entre_Mol  0.3000        0.0000        0.0000        0.0000         0         1.000       -2",
      "",
      " => Constraints relations:     2",
      "",
      "       N.Constr     Name      Father    Factor",
      "    =============================================",
      "           1        Occ_Fe1   Occ_O1    0.5000",
      "           2        Xc_entre  Xc_entre  1.0000",
      "           3        Yc_entre  Xc_entre  1.0000",
  };
  // Compares the complete text, so the blank lines and cut names count as much as the numbers.
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST_F(Molecule_Codes, ListingOfAMoleculeItsAtomsThenItsOwnCodes) {
  // B_C1 is 1 and the angles are 2 to 4. B_O1 joins parameter 1 without having had its own, so
  // four parameters are listed in five rows.
  Read({"VARY biso C1", "VARY orie", "EQUAL B_C1 B_O1 0.5"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  const std::vector<std::string> got = Listing([this](int u) { Write_Refinable_Parameters_Molecule(mol_, u); });
  // Guards the fixed indexes below against a short listing.
  ASSERT_GE(got.size(), 12u);
  EXPECT_EQ(got[1], " => Refinable Parameters:     4");
  EXPECT_EQ(got[2], "");
  EXPECT_EQ(got[3], "");   // two blank lines after the title
  std::vector<std::string> names;
  for (const std::string& l : got)
    if (l.size() > 16 && l.compare(0, 4, "    ") == 0 && l[4] != ' ' && l[4] != '=' && l.find("N.Param") == std::string::npos &&
        l.find("Constr") == std::string::npos)
      names.push_back(Trimmed(l.substr(4, 12)));
  // The name column ends where the number column (T16) begins: Theta_Orient is cut.
  EXPECT_EQ(names, (std::vector<std::string>{"B_C1", "B_O1", "Theta_Orien", "Phi_Orient", "Chi_Orient"}));
  // The constraint table comes last, so its single relation, dependent name before reference name,
  // is the final line.
  EXPECT_EQ(got.back(), "           1        B_O1      B_C1      0.5000");
}

}  // namespace
}  // namespace gemlat
