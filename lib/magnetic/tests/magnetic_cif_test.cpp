// The magnetic CIF reader, on files written for these tests and on small line sets for
// its rules and errors.
#include <gtest/gtest.h>

#include <vector>

#include "lib/magnetic/magnetic_cif.h"
#include "lib/magnetic/magnetic_groups.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }
std::string Data(const char* f) { return std::string(RVS_TEST_DATA) + "/" + f; }

TEST(Magnetic_Cif, DottedItemsWithCentringLoop) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_File(Data("anti_c.mcif"), cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(T(g.BNS_Number), "14.80");
  EXPECT_EQ(T(g.BNS_Symbol), "C_a2_1'/c'");
  EXPECT_FALSE(g.Standard_Setting);
  EXPECT_EQ(T(g.Trn_From_Parent), "2a,b,c;0,0,0");
  EXPECT_EQ(g.Parent_Number, 14);
  EXPECT_TRUE(g.Magnetic_Cell);
  EXPECT_FLOAT_EQ(cell.Lengths[0], 10.505f);
  EXPECT_FLOAT_EQ(cell.Lengths_Std[0], 0.0003f);
  EXPECT_FLOAT_EQ(cell.Angles[1], 96.25f);
  // Four operators times two centring rows; the completion finds the anti-translation
  // and the inversion at the origin.
  ASSERT_EQ(g.Multip, 8);
  EXPECT_EQ(g.Magnetic_Kind, 4);
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_EQ(g.aLatt[0], (Vec3f{0.5f, 0.5f, 0}));
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Ops, 2);
  EXPECT_EQ(T(g.Symop_Text[0]), "x,y,z");
  ASSERT_EQ(g.Num_Kvec, 1);
  EXPECT_EQ(T(g.Kvec_Label[0]), "k1");
  EXPECT_EQ(g.Kvec[0], (Vec3f{0.5f, 0, 0}));
  ASSERT_EQ(g.Num_Irreps, 1);
  EXPECT_EQ(T(g.Irrep_Id[0]), "mY2");
  EXPECT_EQ(g.Irrep_Dim[0], 2);
  EXPECT_EQ(T(g.Irrep_Action[0]), "primary");

  ASSERT_EQ(atoms.N_Atoms, 3);
  const auto& fe1 = atoms.Atoms[0];
  EXPECT_EQ(T(fe1.Label), "Fe1");
  EXPECT_EQ(T(fe1.Chem_Symbol), "Fe");
  EXPECT_EQ(T(fe1.Sfac_Symbol), "Fe3+");
  EXPECT_FLOAT_EQ(fe1.X_Std[1], 0.0003f);
  EXPECT_FLOAT_EQ(fe1.Biso, 0.005f * 78.95683f);
  EXPECT_EQ(fe1.Mult, 8);
  EXPECT_FLOAT_EQ(fe1.Occ, 1.0f);
  EXPECT_FLOAT_EQ(fe1.Rk[0][0], 1.5f);
  EXPECT_FLOAT_EQ(fe1.Rk_Std[0][2], 0.2f);
  EXPECT_EQ(fe1.Moment, 99.0f);
  // A special position: fewer images, the occupancy scaled by multiplicity / Multip.
  EXPECT_EQ(atoms.Atoms[1].Mult, 4);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.5f);
  EXPECT_EQ(T(atoms.Atoms[2].Chem_Symbol), "O");
  EXPECT_EQ(atoms.Atoms[2].Moment, 0.0f);
  EXPECT_GT(fe1.Indices[0], 0);   // form factor MFE3 found
}

TEST(Magnetic_Cif, OlderItemsFourFieldOperators) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_File(Data("old_style.mcif"), cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_TRUE(g.Standard_Setting);         // an unquoted yes is taken too
  EXPECT_EQ(T(g.Parent_Symbol), "P2");     // an unquoted symbol is kept whole
  EXPECT_EQ(T(g.BNS_Symbol), "P2'");
  ASSERT_EQ(g.Multip, 2);
  EXPECT_EQ(g.Magnetic_Kind, 3);
  EXPECT_EQ(g.Msym_Ops[1].Phase, -1.0f);
  EXPECT_EQ(T(g.Msymop_Text[1]), "mx,-my,mz");
  // The moment loop right after the atom loop (no blank line) is read as a loop.
  ASSERT_EQ(atoms.N_Atoms, 1);
  const auto& ho = atoms.Atoms[0];
  EXPECT_EQ(T(ho.Chem_Symbol), "Ho");
  EXPECT_FLOAT_EQ(ho.Biso, 0.79f);
  EXPECT_FLOAT_EQ(ho.Rk[0][0], 1.0f);
  EXPECT_FLOAT_EQ(ho.Rk[0][1], 0.0f);   // the constraint mx,0,mz
  EXPECT_FLOAT_EQ(ho.Rk[0][2], 3.0f);
  EXPECT_EQ(T(ho.Info), "mx,0,mz");
  EXPECT_TRUE(g.Moment_Constraints);
  EXPECT_GT(ho.Indices[0], 0);           // JHO3
}

std::vector<std::string> With_Ops(std::initializer_list<const char*> extra, std::initializer_list<const char*> ops) {
  std::vector<std::string> l = {"data_t", "loop_", "_space_group_symop_magn_operation.id",
                                "_space_group_symop_magn_operation.xyz"};
  for (const char* o : ops) l.emplace_back(o);
  l.emplace_back("");
  for (const char* e : extra) l.emplace_back(e);
  return l;
}

TEST(Magnetic_Cif, OperatorRulesAndErrors) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  // Moment operators derived from the operator and its time inversion.
  Read_Magnetic_Cif_Lines(With_Ops({}, {"1 x,y,z,+1", "2 -x,-y,-z,+1", "3 -x,-y,z,-1", "4 x,y,-z,-1"}), "t", cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_FALSE(g.Magnetic_Cell);
  EXPECT_EQ(atoms.N_Atoms, 0);
  ASSERT_EQ(g.Multip, 4);
  for (int i = 0; i < 4; ++i) {
    if (T(g.Symop_Text[i]) == "-x,-y,-z") {
      EXPECT_EQ(T(g.Msymop_Text[i]), "mx,my,mz");   // det -1 times -1
    } else if (T(g.Symop_Text[i]) == "-x,-y,z") {
      EXPECT_EQ(T(g.Msymop_Text[i]), "mx,my,-mz");   // primed twofold
    }
  }

  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  const Case cases[] = {
      {{"data_t", "_cell_length_a 5.0"}, " No symmetry operators have been provided in the MCIF file t"},
      {With_Ops({}, {"1 x,y,z"}), " Error reading the time inversion in line: 1 x,y,z"},
      {With_Ops({}, {"1 -x,y,z,+1"}), "The identity operator is not provided in the mCIF file"},
      {With_Ops({}, {"1 x,y,z,+1", "2 -x,y,-z,+1", "3 x+1/2,y+1/2,z,+1"}), " Warning! Multip=   3 Calculated Multip:    4"},
      {With_Ops({"_parent_space_group.IT_number  abc"}, {"1 x,y,z,+1"}), " Error reading the number of the parent space group"},
      {With_Ops({"_cell_length_a  x.y"}, {"1 x,y,z,+1"}), " Error reading the magnetic unit cell parameter 'a'"},
      {With_Ops({"loop_", "_atom_site_label", "_atom_site_fract_x", "Fe1 0.1"}, {"1 x,y,z,+1"}),
       " Error reading the asymmetric unit of magnetic atoms"},
      {With_Ops({"loop_", "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                 "Fe1 0.1 0.2 0.3", "", "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x",
                 "_atom_site_moment.crystalaxis_y", "_atom_site_moment.crystalaxis_z", "Fe1 1 2"},
                {"1 x,y,z,+1"}),
       " Error reading magnetic moment #   1 -> 4-5 items expected in this line: 'Label mx my mz', read: Fe1 1 2"},
      {With_Ops({"loop_", "_atom_type_symbol", "_atom_type_x"}, {"1 x,y,z,+1"}), " Error reading the _atom_type_symbol in loop"},
      {With_Ops({}, {"1 x,y,z,+1", "2 9x,y,z,+1"}), " Error reading the operator in line: 2 9x,y,z,+1"},
  };
  for (const Case& c : cases) {
    Read_Magnetic_Cif_Lines(c.lines, "t", cell, g, atoms);
    EXPECT_TRUE(Mag_Error) << c.message;
    EXPECT_EQ(T(Mag_Error_Message).substr(0, std::string(c.message).size()), c.message);
  }
}

TEST(Magnetic_Cif, VectorsAndFormFactorLabels) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  auto l = With_Ops({"loop_", "_magnetic_propagation_vector_seq_id", "_magnetic_propagation_vector_kx",
                     "_magnetic_propagation_vector_ky", "_magnetic_propagation_vector_kz", "k1 0.5 0 1/3", "",
                     "loop_", "_irrep_id", "_irrep_dimension", "mX1 2", "? 1", "",
                     "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                     "_atom_site_fract_z", "Mn1 Mn3+ 0.1 0.2 0.3", "Fe1 Fe 0.1 0.2 0.3", "X1 Ho3+ 0.1 0.2 0.3",
                     "Q1 Qq 0.1 0.2 0.3"},
                    {"1 x,y,z,+1"});
  Read_Magnetic_Cif_Lines(l, "t", cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g.Num_Irreps, 0);   // an id "?" drops the representations
  ASSERT_EQ(g.Num_Kvec, 1);
  EXPECT_FLOAT_EQ(g.Kvec[0][0], 0.5f);
  EXPECT_FLOAT_EQ(g.Kvec[0][2], 1.0f / 3);
  ASSERT_EQ(atoms.N_Atoms, 4);
  for (int a = 0; a < 3; ++a) EXPECT_GT(atoms.Atoms[a].Indices[0], 0) << a;
  EXPECT_EQ(atoms.Atoms[3].Indices[0], 0);
  EXPECT_EQ(atoms.Atoms[0].Mult, 1);
}

}  // namespace
