// The magnetic CIF reader, on files written for these tests and on small line sets for
// its rules and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "lib/magnetic/magnetic_cif.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "lib/math/general_maths.h"
#include "lib/math/geometry_3d.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }
std::string Data(const char* f) { return std::string(RVS_TEST_DATA) + "/" + f; }

// The atoms of two readings of one structure, atom by atom.
void Expect_Same_Atoms(const Magnetic_Atom_List_Type& got, const Magnetic_Atom_List_Type& want) {
  ASSERT_EQ(got.N_Atoms, want.N_Atoms);
  for (int i = 0; i < want.N_Atoms; ++i) {
    EXPECT_EQ(got.Atoms[i].Label, want.Atoms[i].Label);
    EXPECT_EQ(got.Atoms[i].X, want.Atoms[i].X);
    EXPECT_FLOAT_EQ(got.Atoms[i].Occ, want.Atoms[i].Occ);
    EXPECT_EQ(got.Atoms[i].Rk[0], want.Atoms[i].Rk[0]);
  }
}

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

// A line longer than the units read inside the atom loop used to end the file there (no
// atom at all): it is refused, naming the file and the line.
// The occupancy of a special position becomes its share of the general position, and its
// deviation with it (the deviation was kept as the file gives it).
TEST(Magnetic_Cif, OccupancyDeviationScaledWithItsValue) {
  std::ifstream in(Data("anti_c.mcif"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string row = "Fe2 Fe3+ 0.00000 0.00000 0.00000 0.0040 1.0";
  const std::size_t at = text.find(row);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, row.size(), "Fe2 Fe3+ 0.00000 0.00000 0.00000 0.0040 0.88(4)");
  const std::string path = ::testing::TempDir() + "occupancy_deviation.mcif";
  std::ofstream(path, std::ios::binary) << text;
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_File(path, cell, g, atoms);
  std::remove(path.c_str());
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  ASSERT_EQ(atoms.N_Atoms, 3);
  EXPECT_EQ(atoms.Atoms[1].Mult, 4);   // of 8
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ, 0.44f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Occ_Std, 0.02f);
}

TEST(Magnetic_Cif, LineLongerThanTheUnitsReadIsNamed) {
  std::ifstream in(Data("anti_c.mcif"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("Fe2 Fe3+");
  ASSERT_NE(at, std::string::npos);
  text.insert(at, "#" + std::string(1048577, ' ') + "\n");
  const std::string path = ::testing::TempDir() + "long_line.mcif";
  std::ofstream(path, std::ios::binary) << text;
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_File(path, cell, g, atoms);
  EXPECT_TRUE(Mag_Error);
  EXPECT_EQ(T(Mag_Error_Message), " => Line 51 of the file " + path + " cannot be read: a line is longer than 1048576 "
                                  "characters");
  EXPECT_EQ(atoms.N_Atoms, 0);
  std::remove(path.c_str());
}

// A cell item given twice (the reader kept the last without a word) is refused, naming both
// lines; so is a text field that no line closes.
TEST(Magnetic_Cif, ItemGivenTwiceIsRefused) {
  std::ifstream in(Data("anti_c.mcif"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t a = text.find("_cell_length_a");
  ASSERT_NE(a, std::string::npos);
  const int a_line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(a), '\n')) + 1;
  const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {text + "_cell_length_a 11.0\n", " => The item _cell_length_a is given twice: lines " + std::to_string(a_line) +
                                           " and " + std::to_string(lines + 1) + " (a data block gives each item once)"},
      {text + "_note\n;\nleft open\n", " => The text field opened at line " + std::to_string(lines + 2) +
                                          " (a line beginning with ';') is not closed: no line beginning with ';' follows it"},
  };
  for (const auto& c : cases) {
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    std::vector<std::string> l;
    std::istringstream s(c.text);
    for (std::string x; std::getline(s, x);) l.push_back(x);
    Read_Magnetic_Cif_Lines(l, "twice.mcif", cell, g, atoms);
    EXPECT_TRUE(Mag_Error);
    EXPECT_EQ(T(Mag_Error_Message), c.message);
  }
}

// The inside of a text field (";" ... ";") is a value, not items: a comment quoting an
// earlier cell and atom loop gave the cell length 99 and a fourth atom. Read as the file
// without the field, as gemmi 0.5 reads it (a = 10.5050(3), atoms Fe1 Fe2 O1).
TEST(Magnetic_Cif, TextFieldsHoldNoItems) {
  std::ifstream in(Data("anti_c.mcif"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = text.find("_cell_angle_gamma  90\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 22, "_publ_section_comment\n;\nAn earlier refinement started from\n_cell_length_a 99.0\nloop_\n"
                       "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                       "_atom_site_fract_z\nX9 Fe3+ 0.5 0.5 0.5\n;\n");
  const std::string path = ::testing::TempDir() + "text_field.mcif";
  std::ofstream(path, std::ios::binary) << text;
  Cell_Type cell, plain_cell;
  Magnetic_Space_Group_Type g, plain_g;
  Magnetic_Atom_List_Type atoms, plain;
  Read_Magnetic_Cif_File(Data("anti_c.mcif"), plain_cell, plain_g, plain);
  Read_Magnetic_Cif_File(path, cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_FLOAT_EQ(cell.Lengths[0], 10.505f);
  EXPECT_FLOAT_EQ(cell.Lengths_Std[0], 0.0003f);
  EXPECT_EQ(g.Multip, plain_g.Multip);
  ASSERT_EQ(atoms.N_Atoms, 3);
  Expect_Same_Atoms(atoms, plain);
  std::remove(path.c_str());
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
      {{"data_t", "_cell_length_a 5.0", "_cell_length_b 5.0", "_cell_length_c 5.0"},
       " No symmetry operators have been provided in the MCIF file t"},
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
       " Error reading the loop _atom_site_moment.label: its values are not a whole number of records of 4; the "
       "record of line 19 has 3"},
      {With_Ops({"loop_", "_atom_type_symbol", "_atom_type_x"}, {"1 x,y,z,+1"}), " Error reading the _atom_type_symbol in loop"},
      {With_Ops({}, {"1 x,y,z,+1", "2 9x,y,z,+1"}),
       " The operator '9x,y,z' of line 6 of t cannot be read: its rotation is none of a space group"},
      {With_Ops({}, {"1 x,y,z,+1", "2 x,y,z+2/1.000,+1"}),
       " The operator 'x,y,z+2/1.000' of line 6 of t cannot be read: the fraction 2/1.000 holds a decimal point"},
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


// Propagation vectors in the forms published files write, and the forms refused with the
// file's line.
TEST(Magnetic_Cif, PropagationVectorForms) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  auto with_vector = [](const std::string& row) {
    // line 10 holds the vector's record
    return With_Ops({"loop_", "_magnetic_propagation_vector.seq_id", "_magnetic_propagation_vector.kxkykz",
                     row.c_str()},
                    {"1 x,y,z,+1"});
  };
  struct Good {
    const char* row;
    Vec3f k;
  } good[] = {
      {"k1 [0 0 0]", {0, 0, 0}},
      {"k1 [1/2 0 0]", {0.5f, 0, 0}},
      {"k1 [1/2,1/2,0]", {0.5f, 0.5f, 0}},
      {"k1 [1/2, 0, -1/3]", {0.5f, 0, -1.0f / 3}},
      {"k1 0,0,0", {0, 0, 0}},
      {"k1 0 0 0", {0, 0, 0}},
      {"k1 1/2 +1/4 0.125", {0.5f, 0.25f, 0.125f}},
      {"k1 '[0.1234(5) 0 1/2]'", {0.1234f, 0, 0.5f}},
      {"k1 \"0 1/2 0\"", {0, 0.5f, 0}},
      {"k1\n[0 0 1/2]", {0, 0, 0.5f}},   // the record wrapped
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.row);
    std::vector<std::string> l = with_vector("");
    l.pop_back();
    std::string row = c.row;
    for (std::size_t nl; (nl = row.find('\n')) != std::string::npos; row = row.substr(nl + 1)) l.push_back(row.substr(0, nl));
    l.push_back(row);
    Read_Magnetic_Cif_Lines(l, "t", cell, g, atoms);
    ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
    ASSERT_EQ(g.Num_Kvec, 1);
    EXPECT_EQ(T(g.Kvec_Label[0]), "k1");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(g.Kvec[0][i], c.k[i]) << i;
  }
  for (const char* bad : {"k1 [1/2 0]", "k1 [1/2 0 0", "k1 1/2 0 0]", "k1 a b c", "k1 1/0 0 0", "k1 1/2,,0",
                          "k1 [1/2 0 0 0]", "k1 0.5.1 0 0", "k1 1/2/3 0 0", "k1 ,0,0,0", "k1 (0,0,0)"}) {
    SCOPED_TRACE(bad);
    Read_Magnetic_Cif_Lines(with_vector(bad), "t", cell, g, atoms);
    EXPECT_TRUE(Mag_Error);
    EXPECT_EQ(T(Mag_Error_Message), std::string(" Error reading the propagation vector in line 10: ") + bad);
  }
}

// Records wrapped over lines in the operator, centring, atom and moment loops, and a line
// longer than 132 characters, read whole.
TEST(Magnetic_Cif, WrappedRecordsAndLongLines) {
  const std::string pad(120, ' ');
  const std::vector<std::string> l = {
      "data_t", "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz",
      "1", "x,y,z,+1", "2 -x,-y,-z,+1", "",
      "loop_", "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz",
      "1 x,y,z,+1", "2", "x+1/2,y+1/2,z,-1", "",
      "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
      "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
      "Fe1 Fe3+ 0.1 0.2", "  0.3 0.005 1.0",
      "Fe2 Fe3+" + pad + "0.25 0.25 0.5 0.004 1.0", "",
      "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x", "_atom_site_moment.crystalaxis_y",
      "_atom_site_moment.crystalaxis_z", "Fe1 1.5", "0 2.0", "Fe2" + pad + "0 3.1 0"};
  ASSERT_GT(l[25].size(), 132u);
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_Lines(l, "t", cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Magnetic_Kind, 4);
  EXPECT_EQ(g.aLatt[0], (Vec3f{0.5f, 0.5f, 0}));
  ASSERT_EQ(atoms.N_Atoms, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].X[2], 0.3f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Biso, 0.005f * 78.95683f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].X[2], 0.5f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Biso, 0.004f * 78.95683f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Rk[0][0], 1.5f);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Rk[0][2], 2.0f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Rk[0][1], 3.1f);
}

// A grey group written by hand, its records wrapped: P-11' from x,y,z,-1 in the centring
// loop, and three propagation vectors in three forms.
TEST(Magnetic_Cif, GreyGroupFile) {
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_File(Data("grey_wrapped.mcif"), cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g.Multip, 4);
  EXPECT_EQ(g.Magnetic_Kind, 2);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Ops, 1);
  ASSERT_EQ(g.Num_Kvec, 3);
  EXPECT_EQ(g.Kvec[0], (Vec3f{0.5f, 0, 0}));
  EXPECT_EQ(g.Kvec[1], (Vec3f{0, 0.5f, 0}));
  EXPECT_FLOAT_EQ(g.Kvec[2][2], 1.0f / 3);
  ASSERT_EQ(atoms.N_Atoms, 2);
  EXPECT_FLOAT_EQ(atoms.Atoms[0].X[2], 0.3f);
  EXPECT_EQ(atoms.Atoms[0].Mult, 2);
  EXPECT_EQ(atoms.Atoms[1].Mult, 1);
}

// The grey (type II) groups of the magnetic database in its order, and the number of
// operators of each with its primed half, as spglib 2.0.2 gives them
// (get_magnetic_symmetry_from_database of each type-II group).
constexpr int kGrey_Groups[230] = {
    2, 5, 9, 15, 21, 26, 32, 40, 45, 50, 58, 66, 73, 83, 93, 100, 106, 115, 124, 130,
    137, 144, 148, 152, 156, 165, 177, 186, 198, 210, 222, 234, 243, 255, 264, 271, 279, 286, 294, 302,
    310, 318, 323, 328, 334, 340, 348, 356, 364, 376, 388, 404, 420, 436, 452, 464, 476, 492, 504, 516,
    532, 540, 556, 568, 580, 590, 600, 610, 620, 626, 632, 638, 647, 653, 662, 668, 674, 680, 686, 690,
    694, 700, 704, 712, 720, 728, 736, 742, 748, 756, 764, 772, 780, 788, 796, 804, 812, 818, 824, 832,
    840, 848, 856, 864, 872, 880, 888, 894, 900, 906, 912, 920, 928, 936, 944, 952, 960, 968, 976, 982,
    988, 994, 1000, 1012, 1024, 1036, 1048, 1060, 1072, 1084, 1096, 1108, 1120, 1132, 1144, 1156, 1168, 1180, 1192, 1202,
    1212, 1222, 1232, 1235, 1238, 1241, 1244, 1248, 1252, 1256, 1260, 1264, 1268, 1272, 1276, 1280, 1284, 1288, 1292, 1296,
    1300, 1304, 1310, 1316, 1322, 1328, 1334, 1340, 1344, 1348, 1352, 1356, 1360, 1364, 1368, 1374, 1380, 1386, 1392, 1398,
    1404, 1410, 1416, 1422, 1428, 1434, 1440, 1446, 1452, 1458, 1464, 1474, 1484, 1494, 1504, 1507, 1510, 1512, 1515, 1517,
    1521, 1525, 1529, 1533, 1536, 1540, 1543, 1547, 1551, 1555, 1559, 1562, 1566, 1570, 1573, 1577, 1581, 1584, 1588, 1592,
    1595, 1601, 1607, 1613, 1619, 1625, 1631, 1637, 1643, 1648};
constexpr int kGrey_Orders[230] = {
    2, 4, 4, 4, 8, 4, 4, 8, 8, 8, 8, 16, 8, 8, 16, 8, 8, 8, 8, 16,
    16, 32, 16, 16, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16,
    16, 32, 32, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    16, 16, 32, 32, 32, 32, 32, 32, 64, 64, 32, 32, 32, 32, 8, 8, 8, 8, 16, 16,
    8, 16, 16, 16, 16, 16, 32, 32, 16, 16, 16, 16, 16, 16, 16, 16, 32, 32, 16, 16,
    16, 16, 16, 16, 16, 16, 32, 32, 32, 32, 16, 16, 16, 16, 16, 16, 16, 16, 32, 32,
    32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 64, 64,
    64, 64, 6, 6, 6, 18, 12, 36, 12, 12, 12, 12, 12, 12, 36, 12, 12, 12, 12, 36,
    36, 24, 24, 24, 24, 72, 72, 12, 12, 12, 12, 12, 12, 12, 24, 24, 24, 24, 24, 24,
    24, 24, 24, 24, 24, 24, 24, 24, 24, 24, 48, 48, 48, 48, 24, 96, 48, 24, 48, 48,
    48, 192, 192, 96, 48, 96, 48, 48, 192, 192, 96, 48, 48, 96, 48, 192, 96, 48, 192, 96,
    96, 96, 96, 96, 384, 384, 384, 384, 192, 192};

// Index of the operator (R, t mod 1, theta) in the group, -1 when absent.
int Find(const Magnetic_Space_Group_Type& g, const Mat3i& r, const Vec3f& t, int theta) {
  for (int i = 0; i < g.Multip; ++i) {
    if (g.Sym_Ops[i].Rot != r || static_cast<int>(g.Msym_Ops[i].Phase) != theta) continue;
    Vec3f d{};
    for (int k = 0; k < 3; ++k) d[k] = t[k] - g.Sym_Ops[i].Tr[k];
    if (Is_Integer_Vector(std::span<const float>(d))) return i;
  }
  return -1;
}

// A magnetic CIF of the grey group m as published files write one: the operators of the
// group modulo its lattice, and a centring loop with each lattice translation twice, with
// and without time reversal (x,y,z,-1 among them).
std::string Grey_Group_Mcif(const Magnetic_Space_Group_Type& m, bool hexagonal) {
  std::string f = "data_grey\n_space_group_magn.number_BNS " + T(m.BNS_Number) + "\n_space_group_magn.name_BNS \"" +
                  T(m.BNS_Symbol) + "\"\n_cell_length_a 5.0\n_cell_length_b 5.0\n_cell_length_c 7.0\n"
                  "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma " + (hexagonal ? "120" : "90") +
                  "\n\nloop_\n_space_group_symop_magn_operation.id\n_space_group_symop_magn_operation.xyz\n";
  std::vector<int> kept;
  for (int i = 0; i < m.Multip; ++i) {
    bool seen = false;
    for (int j : kept)
      for (int l = 0; l < m.Num_Lat && !seen; ++l) {
        if (m.Sym_Ops[i].Rot != m.Sym_Ops[j].Rot) continue;
        Vec3f d{};
        for (int k = 0; k < 3; ++k) d[k] = m.Sym_Ops[i].Tr[k] - m.Sym_Ops[j].Tr[k] - m.Latt[l][k];
        seen = Is_Integer_Vector(std::span<const float>(d));
      }
    if (seen) continue;
    kept.push_back(i);
    f += std::to_string(kept.size()) + " " + Get_Symop_Text(m.Sym_Ops[i].Rot, m.Sym_Ops[i].Tr) + ",+1\n";
  }
  f += "\nloop_\n_space_group_symop_magn_centering.id\n_space_group_symop_magn_centering.xyz\n";
  int id = 0;
  for (int l = 0; l < m.Num_Lat; ++l)
    for (const char* theta : {",+1", ",-1"})
      f += std::to_string(++id) + " " + Get_Symop_Text(Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, m.Latt[l]) + theta + "\n";
  return f;
}

// Every grey group read from a magnetic CIF written from the database's own operators:
// the operators come back with their primed half, in the number spglib gives.
TEST(Magnetic_Cif, EveryGreyGroupWithItsPrimedHalf) {
  osys::Set_Env("RIVANO", RVS_SUITE_DIR);
  const std::string path = ::testing::TempDir() + "grey_group.mcif";
  int k = 0;
  for (int n = 1; n <= Mag_Db_Num_Groups; ++n) {
    Magnetic_Space_Group_Type m;
    Set_Shubnikov_Group(std::to_string(n), "", m, nullptr, nullptr, true);
    ASSERT_FALSE(Mag_Error) << n << ": " << T(Mag_Error_Message);
    if (m.Magnetic_Kind != 2) continue;
    ASSERT_LT(k, 230);
    ASSERT_EQ(n, kGrey_Groups[k]);
    SCOPED_TRACE(T(m.BNS_Symbol));
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << Grey_Group_Mcif(m, Mag_Db_Hexagonal_Group(n));
    }
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_Cif_File(path, cell, g, atoms);
    ASSERT_FALSE(Mag_Error) << n << ": " << T(Mag_Error_Message);
    ASSERT_EQ(g.Multip, kGrey_Orders[k]) << n;
    ASSERT_EQ(g.Multip, 2 * m.Multip) << n;
    EXPECT_EQ(g.Magnetic_Kind, 2) << n;
    EXPECT_EQ(g.Msym_Ops[0].Phase, 1.0f) << n;
    for (int i = 0; i < m.Multip; ++i)
      for (const int theta : {1, -1})
        ASSERT_GE(Find(g, m.Sym_Ops[i].Rot, m.Sym_Ops[i].Tr, theta), 0)
            << n << ": " << T(m.Symop_Text[i]) << (theta < 0 ? "'" : "") << " missing";
    for (int i = 0; i < g.Multip; ++i) {
      // The moment rotation is theta det(R) R.
      const int d = Determinant3_I(g.Sym_Ops[i].Rot) * static_cast<int>(g.Msym_Ops[i].Phase);
      Mat3i expect = g.Sym_Ops[i].Rot;
      for (auto& row : expect)
        for (int& x : row) x *= d;
      ASSERT_EQ(g.Msym_Ops[i].Rot, expect) << n << " operator " << i + 1;
    }
    ++k;
  }
  EXPECT_EQ(k, 230);
  std::remove(path.c_str());
  Free_Magnetic_Database();
}

}  // namespace

namespace {

// The operators of a group as a sorted list of (rotation, translation modulo 1, time
// reversal), to compare groups read in different orders.
std::vector<std::string> Operator_Set(const Magnetic_Space_Group_Type& g) {
  std::vector<std::string> out;
  for (int i = 0; i < g.Multip; ++i) {
    Vec3f t = g.Sym_Ops[i].Tr;
    for (float& x : t) x -= std::floor(x + 1.0e-4f);
    out.push_back(Get_Symop_Text(g.Sym_Ops[i].Rot, t) + (g.Msym_Ops[i].Phase < 0 ? "'" : ""));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A magnetic CIF of the four operators of 2/c (or two of 2_1) and the centring rows given,
// with an atom on a general position.
std::vector<std::string> Centred_File(const std::vector<std::string>& operators, const std::vector<std::string>& centrings) {
  std::vector<std::string> l = {"data_t", "_cell_length_a 9.0", "_cell_length_b 5.0", "_cell_length_c 7.0",
                                "_cell_angle_alpha 90", "_cell_angle_beta 100", "_cell_angle_gamma 90", "",
                                "loop_", "_space_group_symop_magn_operation.id", "_space_group_symop_magn_operation.xyz"};
  for (std::size_t k = 0; k < operators.size(); ++k) l.push_back(std::to_string(k + 1) + " " + operators[k]);
  l.insert(l.end(), {"", "loop_", "_space_group_symop_magn_centering.id", "_space_group_symop_magn_centering.xyz"});
  for (std::size_t k = 0; k < centrings.size(); ++k) l.push_back(std::to_string(k + 1) + " " + centrings[k]);
  l.insert(l.end(), {"", "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                     "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy", "Fe1 Fe3+ 0.11 0.23 0.37 1.0"});
  return l;
}

}  // namespace

// The order of a loop's rows carries no meaning: the identity translation may stand
// anywhere in the centring loop (or be missing), and the group, its kind and the
// occupancies of a general position come out the same in every order.
TEST(Magnetic_Cif, CentringRowsInAnyOrder) {
  const std::vector<std::string> c2c = {"x,y,z,+1", "-x,y,-z+1/2,+1", "-x,-y,-z,+1", "x,-y,z+1/2,+1"};
  struct Case {
    const char* name;
    std::vector<std::string> operators, centrings;
    int multip, kind, mult;   // mult: the images of a general position
  };
  const std::vector<Case> cases = {
      {"C2/c1'", c2c, {"x,y,z,+1", "x+1/2,y+1/2,z,+1", "x,y,z,-1", "x+1/2,y+1/2,z,-1"}, 16, 2, 8},
      {"P2_11'", {"x,y,z,+1", "-x,y+1/2,-z,+1"}, {"x,y,z,-1", "x,y,z,+1"}, 4, 2, 2},
      {"P_C2/c", c2c, {"x+1/2,y+1/2,z,-1", "x,y,z,+1"}, 8, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows = c.centrings;
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> first;
    int orders = 0;
    do {
      Cell_Type cell;
      Magnetic_Space_Group_Type g;
      Magnetic_Atom_List_Type atoms;
      Read_Magnetic_Cif_Lines(Centred_File(c.operators, rows), "t", cell, g, atoms);
      ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
      std::string order;
      for (const std::string& r : rows) order += r + "; ";
      ASSERT_EQ(g.Multip, c.multip) << order;
      EXPECT_EQ(g.Magnetic_Kind, c.kind) << order;
      EXPECT_EQ(T(g.Symop_Text[0]), "x,y,z") << order;
      ASSERT_EQ(atoms.N_Atoms, 1);
      EXPECT_EQ(atoms.Atoms[0].Mult, c.mult) << order;
      EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, static_cast<float>(c.mult) / static_cast<float>(c.multip)) << order;
      if (first.empty()) first = Operator_Set(g);
      EXPECT_EQ(Operator_Set(g), first) << order;
      ++orders;
    } while (std::next_permutation(rows.begin(), rows.end()));
    EXPECT_EQ(orders, c.centrings.size() == 4 ? 24 : 2);
  }
  // Without the identity row the operators stand for themselves once.
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_Lines(Centred_File(c2c, {"x+1/2,y+1/2,z,-1"}), "t", cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g.Multip, 8);
}

// Records laid out in any way over the lines: two on one line, one over three lines; the
// cell and atom names in their dot form.
TEST(Magnetic_Cif, RecordsSharingLines) {
  const std::vector<std::string> l = {
      "data_t", "_cell.length_a 5", "_cell.length_b 6", "_cell.length_c 7", "_cell.angle_alpha 90",
      "_cell.angle_beta 90", "_cell.angle_gamma 90", "loop_", "_space_group_symop_magn_operation.id",
      "_space_group_symop_magn_operation.xyz", "1 x,y,z,+1 2 -x,-y,-z,+1", "",
      "loop_", "_atom_site.label", "_atom_site.type_symbol", "_atom_site.fract_x", "_atom_site.fract_y",
      "_atom_site.fract_z", "Fe1 Fe3+ 0.1 0.2 0.3 Fe2 Fe3+", "0.4 0.5", "0.6 'O 1' O 0.7 0.8 0.9", "",
      "loop_", "_atom_site_moment.label", "_atom_site_moment.crystalaxis_x", "_atom_site_moment.crystalaxis_y",
      "_atom_site_moment.crystalaxis_z", "Fe1 1 2 3 Fe2 4 5 6"};
  Cell_Type cell;
  Magnetic_Space_Group_Type g;
  Magnetic_Atom_List_Type atoms;
  Read_Magnetic_Cif_Lines(l, "t", cell, g, atoms);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g.Multip, 2);
  EXPECT_FLOAT_EQ(cell.Lengths[2], 7.0f);
  ASSERT_EQ(atoms.N_Atoms, 3);
  EXPECT_EQ(T(atoms.Atoms[1].Label), "Fe2");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].X[2], 0.6f);
  EXPECT_EQ(T(atoms.Atoms[2].Label), "O 1");
  EXPECT_FLOAT_EQ(atoms.Atoms[2].X[0], 0.7f);
  EXPECT_FLOAT_EQ(atoms.Atoms[1].Rk[0][2], 6.0f);
}

namespace {

// Blank lines inside the operator, centring, atom and moment loops are white space, a value
// may stand lines below its name, and a centring row given twice is one centring: the file
// reads as anti_c.mcif.
TEST(Magnetic_Cif, BlankLinesAndACentringGivenTwice) {
  Cell_Type c1, c2;
  Magnetic_Space_Group_Type g1, g2;
  Magnetic_Atom_List_Type a1, a2;
  Read_Magnetic_Cif_File(Data("anti_c.mcif"), c1, g1, a1);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  Read_Magnetic_Cif_File(Data("anti_c_blank_lines.mcif"), c2, g2, a2);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(g2.Multip, g1.Multip);
  EXPECT_EQ(g2.Multip, 8);
  EXPECT_EQ(g2.Num_aLat, g1.Num_aLat);
  ASSERT_EQ(a2.N_Atoms, 3);
  Expect_Same_Atoms(a2, a1);
  EXPECT_FLOAT_EQ(a2.Atoms[1].Rk[0][1], 3.1f);
  EXPECT_FLOAT_EQ(c2.Lengths[1], 5.012f);   // its value two lines below the name
}

// A loop whose values are not a whole number of its records, a value that is no number
// where one is needed, and an angle of 0 are refused with the loop or the item and the line.
TEST(Magnetic_Cif, DamagedLoopsAndValues) {
  std::vector<std::string> base;
  {
    std::ifstream in(Data("anti_c_blank_lines.mcif"));
    for (std::string l; std::getline(in, l);) base.push_back(l);
  }
  auto with = [&](const std::string& from, const std::string& to) {
    std::vector<std::string> l = base;
    bool found = false;
    for (std::string& line : l)
      if (const std::size_t at = line.find(from); at != std::string::npos && !found) {
        line.replace(at, from.size(), to);
        found = true;
      }
    EXPECT_TRUE(found) << from;
    return l;
  };
  std::vector<std::string> cut = base;
  cut.back() = "Fe2 0.0 3.1";   // a truncated file
  // a moment constraint loop after the moments, with rows of the given labels
  auto constrained = [&](const std::vector<std::string>& labels) {
    std::vector<std::string> l = base;
    for (const char* h : {"", "loop_", "_magnetic_atom_site_moment_symmetry_constraints_label",
                          "_atom_site_magnetic_moment_symmetry_constraints_mxmymz"})
      l.push_back(h);
    for (const std::string& label : labels) l.push_back(label + " mx,my,0");
    return l;
  };
  const struct {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {cut, " Error reading the loop _atom_site_moment.label: its values are not a whole number of records of 4; "
            "the record of line 59 has 3"},
      {with("0.3000 0.0050(4)", "0.0050(4)"),
       " Error reading the loop _atom_site_label: its values are not a whole number of records of 7; the record of "
       "line 49 has 6"},
      {with("4 x,-y+1/2,z+1/2,-1", "4"),
       " Error reading the loop _space_group_symop_magn_operation.id: its values are not a whole number of records "
       "of 2; the record of line 28 has 1"},
      {with("0.25 0.1 0.4", "nan 0.1 0.4"),
       " Error reading _atom_site_fract_x of the magnetic atom O1 (line 49 of t): 'nan'"},
      {with("1.50(10) 0.0 2.0(2)", "1.50(10) inf 2.0(2)"),
       " Error reading magnetic moment #   1 (line 57 of t): 'inf' is not a number"},
      {with("0.1000(2) 0.2000(3)", "0.1000(2) 0.20(3"),
       " Error reading _atom_site_fract_y of the magnetic atom Fe1 (line 46 of t): '0.20(3'"},
      {with("_cell_angle_beta   96.25(1)", "_cell_angle_beta   0"),
       " Error reading the magnetic unit cell parameter 'beta' -> a cell angle must lie between 0 and 180 degrees"},
      {with("  5.0120(2)", "  ?"),
       " Error reading the magnetic unit cell parameter 'b' -> no value '?'"},
      // a moment or a constraint of an atom the file does not hold
      {with("Fe2 0.0 3.1", "Fe3 0.0 3.1"),
       " Error reading the magnetic_atom_site_moment loop (line 59): 'Fe3' names no atom of the atom-site loop"},
      {constrained({"Fe1", "Fe9"}),
       " Error reading the magnetic_atom_site_moment_symmetry_constraints loop (line 65): 'Fe9' names no atom of "
       "the atom-site loop"},
      // more rows than the reader holds
      {constrained(std::vector<std::string>(49, "Fe1")),
       " Error reading the loop _magnetic_atom_site_moment_symmetry_constraints_label: more than 48 rows (line 112)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Cell_Type cell;
    Magnetic_Space_Group_Type g;
    Magnetic_Atom_List_Type atoms;
    Read_Magnetic_Cif_Lines(c.lines, "t", cell, g, atoms);
    EXPECT_TRUE(Mag_Error);
    EXPECT_EQ(T(Mag_Error_Message), c.message);
  }
}

}  // namespace
