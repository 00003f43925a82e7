// FIX, VARY and EQUAL lines on a molecule and EQUAL lines on magnetic domain populations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/codes/atom_codes.h"
#include "lib/codes/molecule_codes.h"
#include "lib/symmetry/space_groups.h"

namespace gemlat {
namespace {

std::string Trimmed(const std::string& s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

File_Line_List_Type Lines(std::vector<std::string> text) {
  File_Line_List_Type f;
  for (std::string& t : text) {
    t.resize(std::max<std::size_t>(t.size(), 256), ' ');
    f.Line.push_back(t);
  }
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

class Molecule_Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinement_Vectors(60);
    Clear_Code_Holders();
    Reset_Codes_Error();
    Set_SpaceGroup("P 21/c", spg_);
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
  void Read(std::vector<std::string> text) {
    File_Line_List_Type f = Lines(std::move(text));
    Read_Refinement_Codes_Molecule(f, 1, f.Nlines, mol_, spg_);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (int i = 0; i < Ref_Count; ++i) n.push_back(Trimmed(Ref_Names[static_cast<std::size_t>(i)]));
    return n;
  }
  Space_Group_Type spg_;
  Molecule_Type mol_;
};

TEST_F(Molecule_Codes, VaryLinesMakeTheirParametersInOrder) {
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
    SetUp();
    Read(c.lines);
    SCOPED_TRACE(c.lines[0]);
    EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
    EXPECT_EQ(Names(), c.names);
  }
  SetUp();
  Read({"VARY xyz 0.0 1.0 0.01"});
  EXPECT_EQ(Ref_Bounds[4][0], 0.0f);
  EXPECT_EQ(Ref_Bounds[4][1], 1.0f);
  EXPECT_EQ(Ref_Bounds[4][2], 0.01f);
  EXPECT_EQ(Ref_Owners[4], 2);   // Y_O1 belongs to atom 2
  SetUp();
  Read({"VARY cent"});
  EXPECT_EQ(Ref_Owners[0], 0);
  EXPECT_EQ(mol_.Centre_Param[2], 3);
  EXPECT_EQ(mol_.Centre_Codes[2], 1.0f);
}

TEST_F(Molecule_Codes, FixRenumbersEveryLaterCodeOfTheMoleculeAndOfOtherHolders) {
  Atom_List_Type free_atoms;   // another record holding codes, registered beside the molecule
  free_atoms.N_Atoms = 1;
  free_atoms.Atoms.resize(1);
  Register_Code_Holder(&mol_, [this](int k) { return Renumber_Molecule_Codes(k, mol_); });
  Register_Code_Holder(&free_atoms, [&free_atoms](int k) { return Renumber_Atom_Codes(k, free_atoms); });
  Read({"VARY cent", "VARY B_O1"});
  // A parameter of the free atom numbered after the molecule's.
  free_atoms.Atoms[0].Occ_Code = Append_Refinable_Parameter(1.0f, "Occ_", "Fe9", 0, 1, 0, 0, 1);
  free_atoms.Atoms[0].Occ_Mult = 1.0f;
  ASSERT_EQ(free_atoms.Atoms[0].Occ_Code, 5);
  Read({"FIX cent"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Names(), (std::vector<std::string>{"B_O1", "Occ_Fe9"}));
  EXPECT_EQ(mol_.Biso_Param[1], 1);
  EXPECT_EQ(mol_.Centre_Param[0], 0);
  EXPECT_EQ(mol_.Centre_Codes[0], 0.0f);
  EXPECT_EQ(free_atoms.Atoms[0].Occ_Code, 2);
}

TEST_F(Molecule_Codes, RefusalsGiveTheirMessage) {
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
  Set_Refinement_Code_Molecule(1, "var", 4, 0, 0, 0, 0, 0, mol_, spg_);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Number of atom no defined");
  // A molecule without atoms: a blank group calls nothing.
  Init_Molecule_Record(mol_, 0);
  Read({"VARY cent"});
  EXPECT_FALSE(Codes_Error);
  EXPECT_EQ(Ref_Count, 0);
}

TEST_F(Molecule_Codes, EqualTiesAtomFieldsAndTheCentre) {
  Read({"VARY biso C1", "VARY biso N1", "VARY cent", "EQUAL B_C1 B_N1 0.5 Xc_O1 Th_S_C1", "EQUAL B_Q9 B_O1"});
  // B_N1 (parameter 2) is deleted, the centre moves down, Xc takes the reference's code.
  EXPECT_EQ(Names(), (std::vector<std::string>{"B_C1", "Yc_Mol", "Zc_Mol"}));
  EXPECT_EQ(mol_.Biso_Param[2], 1);
  EXPECT_EQ(mol_.Biso_Codes[2], 0.5f);
  EXPECT_EQ(mol_.Centre_Param[0], 1);
  EXPECT_EQ(mol_.Centre_Param[1], 2);
  EXPECT_EQ(Constraint_Count, 3);   // B_N1, Xc and the TLS name
}

TEST(Domain_Codes, EqualTiesPopulationsAndDeletionRenumbers) {
  Allocate_Refinement_Vectors(10);
  Clear_Code_Holders();
  Magnetic_Domain_Type d;
  d.Num_Domains = 3;
  d.Chirality = true;
  const char* labels[3][2] = {{"magd1a", "magd1b"}, {"magd2a", "magd2b"}, {"magd3a", "magd3b"}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      d.Lab[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = Fixed_Text(labels[i][j], 10);
      d.Pop[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 0.2f;
      const int p = Append_Refinable_Parameter(0.2f, "Pop_", labels[i][j], 0, 1, 0, 0, 0);
      d.Pop_Param[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = static_cast<float>(p);
      d.Pop_Code[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 1.0f;
    }
  Read_Equal_Line_Domains("magd1a magd2a 2.0 magd3b", d);
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Ref_Count, 4);   // magd2a and magd3b lost their own parameters
  EXPECT_EQ(d.Pop_Param[1][0], 1.0f);
  EXPECT_EQ(d.Pop_Code[1][0], 2.0f);
  EXPECT_EQ(d.Pop_Param[2][1], 1.0f);
  EXPECT_EQ(d.Pop_Param[1][1], 3.0f);   // magd2b moved down from 4
  EXPECT_EQ(d.Pop_Param[2][0], 4.0f);   // magd3a from 5
  Delete_Domain_Code(1, d);
  EXPECT_EQ(d.Pop_Param[0][0], 0.0f);
  EXPECT_EQ(d.Pop_Param[1][0], 0.0f);
  EXPECT_EQ(d.Pop_Param[0][1], 1.0f);
  EXPECT_EQ(Ref_Count, 3);
  Read_Equal_Line_Domains("mag1a magd2a", d);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "The name mag1a does not fit any known code-name of Gemlat");
  Read_Equal_Line_Domains("magd1b xyz", d);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "No Gemlat code-name was found for xyz");
  Read_Equal_Line_Domains("magd1b magd9z", d);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Domain population label not found for magd9z");
}

}  // namespace
}  // namespace gemlat
