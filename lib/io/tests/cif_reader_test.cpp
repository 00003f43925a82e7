#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/cif_items.h"
#include "lib/io/cif_reader.h"
#include "lib/io/structure_io.h"
#include "lib/io/structure_files.h"
#include "lib/io/tests/io_test_support.h"
#include "lib/symmetry/sym_operators.h"

namespace gemlat {
namespace {

using io_test::Lines;
using io_test::N;
using io_test::Fixture;
using io_test::Msg;
using io_test::T;


struct Read_Result {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

Read_Result Read(const std::vector<std::string>& l, int phase = 1) {
  Reset_Structure_IO_Error();
  Read_Result r;
  Read_Cif_Structure(l, N(l), r.cell, r.spg, r.atoms, std::nullopt, phase);
  return r;
}

// Values checked against an independent CIF parser on the same file: the block after
// data_global (a data_ line inside a text field is no block), the beta angle given on the
// line after its item, tab-separated values, CR LF line ends, an unquoted operator loop
// with sequence numbers, a 16-column atom loop, "?" and "." values.
TEST(CifReader, DatabaseStyleBlock) {
  const auto l = Fixture("mono_test.cif");
  Read_Result r = Read(l);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(r.cell.Lengths[0], 5.4321f);
  EXPECT_FLOAT_EQ(r.cell.Lengths_Std[0], 0.0012f);
  EXPECT_FLOAT_EQ(r.cell.Lengths[2], 10.1234f);
  EXPECT_FLOAT_EQ(r.cell.Angles[1], 101.25f);
  EXPECT_FLOAT_EQ(r.cell.Angles_Std[1], 0.02f);
  EXPECT_EQ(r.spg.SG_Number, 14);
  EXPECT_EQ(r.spg.Multiplicity, 4);
  ASSERT_EQ(r.atoms.N_Atoms, 5);
  const Atom_Type& fe1 = r.atoms.Atoms[0];
  EXPECT_EQ(T(fe1.Label), "Fe1");
  EXPECT_EQ(fe1.Chem_Symbol, "Fe");
  EXPECT_EQ(fe1.Sfac_Symbol, "Fe3+");
  EXPECT_FLOAT_EQ(fe1.X[0], 0.12345f);
  EXPECT_FLOAT_EQ(fe1.X_Std[0], 0.00006f);
  EXPECT_EQ(fe1.Mult, 4);
  EXPECT_FLOAT_EQ(fe1.Occ, 1.0f);
  EXPECT_EQ(fe1.Th_Type, "aniso");
  EXPECT_EQ(fe1.U_Type, "beta");
  const float astar = r.cell.Recip_Lengths[0];
  EXPECT_NEAR(fe1.U[0], 2 * M_PI * M_PI * 0.0110 * astar * astar, 1e-7);
  const Atom_Type& fe2 = r.atoms.Atoms[1];
  EXPECT_EQ(fe2.Mult, 2);
  EXPECT_FLOAT_EQ(fe2.Occ, 0.5f);   // occupancy 1 on a site of multiplicity 2 of 4
  const Atom_Type& o1 = r.atoms.Atoms[2];
  EXPECT_FLOAT_EQ(o1.Occ, 0.5f);
  EXPECT_FLOAT_EQ(o1.X_Std[0], 0.1f);
  EXPECT_NEAR(o1.Biso, kEight_Pi2 * 0.015f, 1e-5);
  EXPECT_EQ(o1.Th_Type, "isotr");
  const Atom_Type& o2 = r.atoms.Atoms[3];   // tabs, "?" U and "." occupancy
  EXPECT_FLOAT_EQ(o2.X[0], 0.7f);
  EXPECT_FLOAT_EQ(o2.Biso, 0.0f);
  EXPECT_FLOAT_EQ(o2.Occ, 1.0f);

  r = Read(l, 2);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(r.spg.SG_Number, 225);
  ASSERT_EQ(r.atoms.N_Atoms, 2);
  EXPECT_EQ(r.atoms.Atoms[0].Chem_Symbol, "Na");   // from the label
  EXPECT_EQ(r.atoms.Atoms[0].Sfac_Symbol, "Na  ");
  EXPECT_NEAR(r.atoms.Atoms[0].Biso, 1.2f, 1e-6);
  EXPECT_NEAR(r.atoms.Atoms[0].Biso_Std, 0.1f, 1e-6);
  EXPECT_NEAR(r.atoms.Atoms[1].U_Eq, 1.5f / kEight_Pi2, 1e-7);
}

TEST(CifReader, ItemReadersOnTheFixture) {
  const auto l = Fixture("mono_test.cif");
  int n = 1;
  std::array<float, 6> c{}, s{};
  Read_Cif_Cell(l, n, N(l), c, &s);
  EXPECT_FLOAT_EQ(c[4], 101.25f);
  EXPECT_FLOAT_EQ(s[4], 0.02f);
  EXPECT_EQ(Lines("x")[0].size(), 132u);
  EXPECT_TRUE(T(l[static_cast<std::size_t>(n - 1)]).starts_with("_cell_angle_gamma"));
  std::string text(40, ' ');
  n = 1;
  Read_Cif_Chemical_Name(l, n, N(l), text);
  EXPECT_EQ(T(text), "invented oxide");
  n = 1;
  Read_Cif_Title(l, n, N(l), text);
  EXPECT_EQ(T(text), "Test structure of an invented compound");
  std::array<std::string, 15> el;
  std::array<float, 15> num{};
  int ne = 0;
  n = 1;
  Read_Cif_Chemical_Formula(l, n, N(l), ne, el, num);
  ASSERT_EQ(ne, 3);
  EXPECT_EQ(el[0], "Fe");
  EXPECT_FLOAT_EQ(num[0], 2.0f);
  EXPECT_EQ(el[2], "H");
  EXPECT_FLOAT_EQ(num[2], 0.5f);
  n = 1;
  Read_Cif_Hall(l, n, N(l), text);
  EXPECT_EQ(T(text), "-P 2ybc");
  float t = 0, st = 0, w = 0;
  n = 1;
  Read_Cif_Temp(l, n, N(l), t, st);
  EXPECT_FLOAT_EQ(t, 100.0f);
  EXPECT_FLOAT_EQ(st, 2.0f);
  n = 1;
  Read_Cif_Wave(l, n, N(l), w);
  EXPECT_FLOAT_EQ(w, 0.71073f);
  int z = 0;
  n = 1;
  Read_Cif_Z(l, n, N(l), z);
  EXPECT_EQ(z, 4);
  std::vector<std::string> ops(8, std::string(60, ' '));
  int nops = 0;
  n = 1;
  Read_Cif_Symm(l, n, N(l), nops, ops);
  ASSERT_EQ(nops, 4);
  EXPECT_EQ(T(ops[1]), "-x,y+1/2,-z+1/2");
  std::vector<std::string> two(2);
  Read_Cif_Symm(l, n = 1, N(l), nops, two);   // no more than the array holds
  EXPECT_EQ(nops, 2);
}

TEST(CifReader, BlocksAndFailures) {
  // data_global, then blocks a and b
  const auto l = Lines("data_global\n_x 1\ndata_a\n_cell_length_a 3\ndata_b\n_cell_length_a 4\n");
  int first = 0, last = 0;
  EXPECT_EQ(Get_Cif_Block_Range(l, N(l), 1, first, last), 2);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 5);
  Get_Cif_Block_Range(l, N(l), 2, first, last);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 6);
  Get_Cif_Block_Range(l, N(l), 3, first, last);
  EXPECT_EQ(first, 6);
  EXPECT_EQ(last, 6);
  const auto none = Lines("_cell_length_a 3\n_cell_length_b 3\n");
  EXPECT_EQ(Get_Cif_Block_Range(none, N(none), 1, first, last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);

  std::string many;
  for (int i = 0; i < 250; ++i) many += "data_b" + std::to_string(i) + "\n";
  Read(Lines(many));
  EXPECT_EQ(Msg(), " => Too many phases in this file");

  // a phase the file does not hold, or a block without atom loop
  Read(l, 7);
  EXPECT_EQ(Msg(), " Error reading atoms");
  Read_Result r = Read(Lines("_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\nloop_\n_atom_site_label\n"
                             "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 0 0 0\n"));
  EXPECT_EQ(Msg(), " => No Space Group/No Symmetry information in this file");
  EXPECT_EQ(r.atoms.N_Atoms, 1);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 0);
  // a length missing: no full cell, each one named; a length or an angle given without a
  // value, as no number or out of range: the item named with its line
  const std::string atoms_p1 = "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                               "_atom_site_fract_y\n_atom_site_fract_z\nC1 0 0 0\n";
  const struct {
    const char* cell;
    const char* message;
  } partial[] = {
      {"_cell_length_a 5\n", " => No full cell in this file: no positive value for _cell_length_b, _cell_length_c"},
      {"_cell_length_a 5\n_cell_length_b ?\n_cell_length_c 7(1)\n", " => _cell_length_b (line 2): no value ('?')"},
      {"_cell.length_a 5\n_cell.length_b 6\n_cell.length_c -7\n",
       " => _cell_length_c (line 3): -7 is no cell length: it must be positive"},
      {"_cell_length_a 5\n_cell_length_b nan\n_cell_length_c 7\n", " => _cell_length_b (line 2): 'nan' is not a number"},
      {"_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 0\n",
       " => _cell_angle_beta (line 4): 0 is no cell angle: it must lie between 0 and 180 degrees"},
      {"_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_alpha inf\n",
       " => _cell_angle_alpha (line 4): 'inf' is not a number"},
      {"_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_gamma 120.1(2\n",
       " => _cell_angle_gamma (line 4): '120.1(2' is not a number"},
      {"_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_gamma .\n",
       " => _cell_angle_gamma (line 4): no value ('.')"},
  };
  for (const auto& c : partial) {
    SCOPED_TRACE(c.cell);
    Read(Lines(c.cell + atoms_p1));
    EXPECT_EQ(Msg(), c.message);
  }
  // atoms and symmetry but no cell length: no structure
  Read(Lines("_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
             "_atom_site_fract_z\nC1 0 0 0\n"));
  EXPECT_EQ(Msg(), " => No cell in this file: no _cell_length_a, _cell_length_b or _cell_length_c item");
  EXPECT_FLOAT_EQ(r.cell.Lengths[0], 5.0f);
  EXPECT_FLOAT_EQ(r.cell.Lengths[1], 6.0f);
  // an error left set by the caller stops the reader before the cell is built
  Set_Structure_IO_Error("earlier");
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Cif_Structure(l, N(l), cell, spg, atoms);
  EXPECT_EQ(Msg(), "earlier");
  EXPECT_FLOAT_EQ(cell.Lengths[0], 0.0f);
}

// An item given twice in a block, in any case or as a loop name and an item, is refused
// naming both lines, as gemmi and PyCifRW refuse it (the reader kept the first); so is an
// item given in its dot and its underscore form, which the reader takes for one. A text field
// that no line closes is named (it hid the atom loop: "Error reading atoms"). Items repeated
// in other blocks or save frames, in a quoted value or inside a text field are no repeats.
TEST(CifReader, ItemGivenTwiceAndTextFieldLeftOpen) {
  const std::string p1 = "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                         "_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n";
  const std::string cell = "_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n";
  const struct {
    std::string text;
    const char* message;   // empty: read
  } cases[] = {
      {"data_t\n" + cell + "_cell_length_a 5.5\n" + p1,
       " => The item _cell_length_a is given twice: lines 2 and 5 (a data block gives each item once)"},
      {"data_t\n" + cell + "_CELL_LENGTH_B 6.5\n" + p1,
       " => The item _CELL_LENGTH_B is given twice: lines 3 and 5 (a data block gives each item once)"},
      {"data_t\n" + cell + "_cell.length_c 7.5\n" + p1,
       " => The item _cell.length_c is given twice: lines 4 and 5 (a data block gives each item once)"},
      {"data_t\n" + cell + "_atom_site_fract_x 0.5\n" + p1,
       " => The item _atom_site_fract_x is given twice: lines 5 and 9 (a data block gives each item once)"},
      {"data_t\n" + cell + "_cell_length_a 5 _cell_angle_beta 90 _cell_angle_beta 91\n" + p1,
       " => The item _cell_length_a is given twice: lines 2 and 5 (a data block gives each item once)"},
      {"data_t\n" + cell + "_note\n;\nno closing line\n" + p1,
       " => The text field opened at line 6 (a line beginning with ';') is not closed: no line beginning with ';' "
       "follows it"},
      {"data_t\n" + cell + p1 + "data_u\n" + cell + p1, ""},
      {"data_t\n" + cell + "_title '_cell_length_a 9'\n_note\n;\n_cell_length_a 9\n;\n" + p1, ""},
      {"data_t\n" + cell + "save_one\n_cell_length_a 1\nsave_\nsave_two\n_cell_length_a 2\nsave_\n" + p1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Read_Result r = Read(Lines(c.text));
    if (*c.message == 0) {
      ASSERT_FALSE(Structure_IO_Error) << Msg();
      EXPECT_EQ(r.atoms.N_Atoms, 1);
      EXPECT_FLOAT_EQ(r.cell.Lengths[0], 5.0f);
      continue;
    }
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), c.message);
  }
}

const char* kLoopHead =
    "data_t\n_cell_length_a 8\n_cell_length_b 8\n_cell_length_c 8\n"
    "_symmetry_space_group_name_H-M 'P m m m'\n"
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "_atom_site_occupancy\n";

TEST(CifReader, SymbolsAndOperatorsQuotedOrNot) {
  struct Case {
    const char* symmetry;
    int number;
    int multiplicity;
  } cases[] = {
      {"_symmetry_space_group_name_H-M 'P 21/c'\n", 14, 4},
      {"_symmetry_space_group_name_H-M P 21/c\n", 14, 4},                  // unquoted
      {"_space_group_name_H-M_alt\n'P 1 21/c 1'\n", 14, 4},                // on the next line
      {"_symmetry_space_group_name_H-M ?\n_space_group_name_Hall '-P 2ybc'\n", 14, 4},
      {"_space_group_name_Hall -P 2ybc\n", 14, 4},                          // unquoted Hall
      {"loop_\n_space_group_symop_operation_xyz\n'x, y, z'\n'-x, -y, -z'\n", 2, 2},
      {"loop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n-x,-y,z\n\n", 3, 2},
      {"loop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n1 x,y,z\n2 -x, -y, -z\n", 2, 2},
      // a name the space-group module cannot build gives way to the operators
      {"_symmetry_space_group_name_H-M 'P 99/q'\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symmetry);
    const std::string text = std::string("data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n") + c.symmetry +
                             "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                             "_atom_site_fract_z\nC1 0.1 0.2 0.3\n";
    const Read_Result r = Read(Lines(text));
    EXPECT_FALSE(Structure_IO_Error) << Msg();
    EXPECT_EQ(r.spg.SG_Number, c.number);
    EXPECT_EQ(r.spg.Multiplicity, c.multiplicity);
  }
}

TEST(CifReader, HermannMauguinSettingSuffix) {
  struct Case {
    const char* value;
    const char* symbol;
  } cases[] = {
      {"'R -3 R'", "R -3 :R"}, {"'R -3 :H'", "R -3"},     {"'R -3 H'", "R -3"},
      {"'R -3 :R'", "R -3 :R"}, {"'P n -3 n S1'", "P n -3 n :1"}, {"'P n n n Z'", "P n n n"},
      {"'R 3 2 HR'", "R 3 2"}, {"'P 1'", "P 1"},          {"?", ""},
      {"'R -3 RS'", "R -3 :R"}, {"'P 4/n H'", "P 4/n"},   {"'H'", ""},
  };
  for (const Case& c : cases) {
    const auto l = Lines(std::string("_symmetry_space_group_name_H-M ") + c.value + "\n");
    int n = 1;
    std::string sym(20, ' ');
    Read_Cif_HM(l, n, 1, sym);
    EXPECT_EQ(T(sym), c.symbol) << c.value;
  }
}

TEST(CifReader, AtomLoops) {
  // occupancy scaled by site / general multiplicity; a comment inside the loop; a record
  // split over two lines; a missing occupancy
  Read_Result r = Read(Lines(std::string(kLoopHead) +
                             "Fe1 0.3 0 0 0.5\n"         // site of multiplicity 2 of 8
                             "# comment\n"
                             "Fe2\n0.5 0.5 0 1\n"
                             "Fe3 0.5 0.5 0.5 .\n"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(r.atoms.N_Atoms, 3);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[0].Occ, 0.125f);
  EXPECT_EQ(T(r.atoms.Atoms[1].Label), "Fe2");
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].Occ, 0.125f);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[2].Occ, 0.125f);   // "." counts as a full site

  // a record is complete once it holds a value for every column of the loop, recognised
  // or not: thirteen values over two lines are one atom
  std::string head13 = "data_t\n_cell_length_a 8\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n";
  for (const char* item : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                           "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
                           "_atom_site_adp_type", "_atom_site_calc_flag", "_atom_site_refinement_flags",
                           "_atom_site_disorder_group", "_atom_site_Wyckoff_symbol", "_atom_site_symmetry_multiplicity"})
    head13 += std::string(item) + "\n";
  r = Read(Lines(head13 + "C1 C 0.1 0.2 0.3 0.01 1\nUiso d . . a 1\n"));
  ASSERT_EQ(r.atoms.N_Atoms, 1);
  EXPECT_NEAR(r.atoms.Atoms[0].Biso, kEight_Pi2 * 0.01f, 1e-5);
  // a name of another category inside the loop is one more column
  r = Read(Lines("data_t\n_cell_length_a 8\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                 "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_shelx_site_extra\n"
                 "_atom_site_occupancy\nC1 0.1 0.2 0.3 x 0.5\nC2 0.4 0.5 0.6\ny 0.25\n"));
  ASSERT_EQ(r.atoms.N_Atoms, 2);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[0].Occ, 0.5f);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].X[2], 0.6f);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].Occ, 0.25f);
  // an unfinished last record is refused, the loop and the record's line named
  r = Read(Lines(head13 + "C1 C 0.1 0.2 0.3 0.01 1\nUiso d . . a 1\nC2 C 0.5 0.5\n"));
  EXPECT_EQ(Msg(), " => Loop _atom_site_label: its 17 values are not a whole number of records of 13; "
                   "the record of line 20 has 4");

  // anisotropic records: the atom of that label, else the first that agrees on four characters
  const std::string aniso =
      "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
      "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n";
  r = Read(Lines(std::string(kLoopHead) + "Fe1a1 0.1 0.1 0.1 1\n\n" + aniso + "Fe1a2 0.01 0.02 0.03 0 0 0\n"));
  EXPECT_EQ(r.atoms.Atoms[0].Th_Type, "aniso");
  r = Read(Lines(std::string(kLoopHead) + "Fe1a1 0.1 0.1 0.1 1\nFe1a2 0.2 0.2 0.2 1\n\n" + aniso +
                 "Fe1a2 0.01 0.02 0.03 0 0 0\n"));
  EXPECT_EQ(r.atoms.Atoms[0].Th_Type, "isotr");
  EXPECT_EQ(r.atoms.Atoms[1].Th_Type, "aniso");
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].Biso, 0.0f);
  // a record of a label that no atom has, not even in its first four characters, is refused
  r = Read(Lines(std::string(kLoopHead) + "Fe1a1 0.1 0.1 0.1 1\n\n" + aniso + "XX 1 1 1 0 0 0\n"));
  EXPECT_EQ(Msg(), " => Loop _atom_site_aniso_label (line 22): 'XX' names no atom of the _atom_site_ loop");
  // the tensor given as B_ij (8 pi^2 U_ij) is the same tensor: it was left out once, and the
  // atom had the B of its U_iso_or_equiv, or none
  r = Read(Lines(std::string(kLoopHead) + "Fe1 0.1 0.1 0.1 1\n\n" + aniso + "Fe1 0.01 0.02 0.03 0 0 0.004\n"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  const std::array<float, 6> from_u = r.atoms.Atoms[0].U;
  std::string b_loop = aniso;
  for (std::size_t at = b_loop.find("aniso_U_"); at != std::string::npos; at = b_loop.find("aniso_U_")) b_loop[at + 6] = 'B';
  const float e = kEight_Pi2;
  r = Read(Lines(std::string(kLoopHead) + "Fe1 0.1 0.1 0.1 1\n\n" + b_loop + "Fe1 " + std::to_string(0.01f * e) + " " +
                 std::to_string(0.02f * e) + " " + std::to_string(0.03f * e) + " 0 0 " + std::to_string(0.004f * e) + "\n"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(r.atoms.Atoms[0].Th_Type, "aniso");
  EXPECT_EQ(r.atoms.Atoms[0].U_Type, "beta");
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(r.atoms.Atoms[0].U[k], from_u[k], 1e-6f * std::max(1.0f, from_u[k])) << k;
  EXPECT_GT(from_u[0], 0.0f);
  // a loop that gives some of the six components is refused (its atoms had tensors of zeros)
  std::string partial = aniso;
  partial.erase(partial.find("_atom_site_aniso_U_23\n"), 22);
  r = Read(Lines(std::string(kLoopHead) + "Fe1 0.1 0.1 0.1 1\n\n" + partial + "Fe1 0.01 0.02 0.03 0 0\n"));
  EXPECT_EQ(Msg(), " => Loop _atom_site_aniso_ (line 15): only some of the six _atom_site_aniso_U_ij (or B_ij) of a tensor");

  // no label column: the atoms are named after their type
  r = Read(Lines("_cell_length_a 5\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_type_symbol\n"
                 "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO2- 0 0 0\nFe 0.5 0.5 0.5\n"));
  ASSERT_EQ(r.atoms.N_Atoms, 2);
  EXPECT_EQ(T(r.atoms.Atoms[0].Label), "O2-1");
  EXPECT_EQ(T(r.atoms.Atoms[1].Label), "Fe2");
  EXPECT_EQ(r.atoms.Atoms[1].Chem_Symbol, "Fe");

  // the Read_Cif_Atoms entry: n_ini comes back where the scan stopped
  const auto l = Lines(std::string(kLoopHead) + "C1 0 0 0 1\n\n_other 1\n");
  int n_ini = 1, n = 0;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Cif_Atoms(l, n_ini, N(l), n, atoms);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(n_ini, 14);   // the next name: a blank line is white space
}

// The loops of a block in any order: a tensors' loop before the atoms' loop (as files of
// mineral databases write them) gives the atoms and tensors of the other order, in the
// underscore and in the dot form of the names; a block whose only site loop is the tensors'
// still has no atoms.
TEST(CifReader, TensorLoopBeforeTheAtomLoop) {
  const std::string head = "data_ni\n_cell_length_a 3.524\n_cell_length_b 3.524\n_cell_length_c 3.524\n"
                           "_symmetry_space_group_name_H-M 'F m -3 m'\n";
  const std::string aniso = "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                            "_atom_site_aniso_U_23\nNi1 0.005 0.005 0.005 0 0 0\n";
  const std::string sites = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                            "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
                            "Ni1 Ni 0 0 0 0.005\n";
  const Read_Result after = Read(Lines(head + sites + aniso));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(after.atoms.N_Atoms, 1);
  ASSERT_EQ(after.atoms.Atoms[0].Th_Type, "aniso");
  std::string dotted = aniso + sites;
  for (std::size_t at = dotted.find("_atom_site_"); at != std::string::npos; at = dotted.find("_atom_site_", at + 1))
    dotted[at + 10] = '.';
  for (const std::string& text : {head + aniso + sites, head + dotted}) {
    SCOPED_TRACE(text);
    const Read_Result before = Read(Lines(text));
    ASSERT_FALSE(Structure_IO_Error) << Msg();
    ASSERT_EQ(before.atoms.N_Atoms, 1);
    const Atom_Type& a = before.atoms.Atoms[0];
    EXPECT_EQ(T(a.Label), "Ni1");
    EXPECT_EQ(a.Th_Type, "aniso");
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(a.U[k], after.atoms.Atoms[0].U[k]) << k;
    EXPECT_FLOAT_EQ(a.Occ, after.atoms.Atoms[0].Occ);
  }
  Read(Lines(head + aniso));
  EXPECT_EQ(Msg(), " Error reading atoms");
}

TEST(CifItems, DefaultsAndRules) {
  const auto l = Lines(
      "_cell_angle_beta 101.2(1)\n"
      "_diffrn_ambient_pressure 101.3(5)\n"
      "_diffrn_radiation_wavelength 1.54 1.55\n"
      "_chemical_formula_sum 'Fe2.5 C12'\n"
      "_publ_section_title\n"
      "; ?\n"
      "_chemical_name_systematic ?\n");
  int n = 1;
  std::array<float, 6> c{}, s{};
  Read_Cif_Cell(l, n, N(l), c, &s);
  EXPECT_FLOAT_EQ(c[3], 90.0f);
  EXPECT_FLOAT_EQ(c[4], 101.2f);
  EXPECT_FLOAT_EQ(s[4], 0.1f);
  EXPECT_EQ(n, 1);   // no gamma item
  float p = 0, sp = 0, w = 0;
  Read_Cif_Pressure(l, n = 1, N(l), p, sp);
  EXPECT_FLOAT_EQ(p, 1.013e-4f);
  EXPECT_FLOAT_EQ(sp, 5.0e-7f);
  Read_Cif_Pressure(l, n = 3, N(l), p, sp);
  EXPECT_FLOAT_EQ(p, 0.0f);
  EXPECT_FLOAT_EQ(sp, 1.0e-5f);
  Read_Cif_Wave(l, n = 1, N(l), w);
  EXPECT_FLOAT_EQ(w, 0.71073f);
  std::array<std::string, 4> el;
  std::array<float, 4> num{};
  int ne = 0;
  Read_Cif_Chemical_Formula(l, n = 1, N(l), ne, el, num);
  ASSERT_EQ(ne, 2);
  EXPECT_EQ(el[0], "Fe");
  EXPECT_FLOAT_EQ(num[0], 2.5f);
  EXPECT_EQ(el[1], "C");
  EXPECT_FLOAT_EQ(num[1], 12.0f);
  const auto unq = Lines("_chemical_formula_sum C6H12O6\n_chemical_formula_sum 'Si O2 C6 H12 O6'");
  Read_Cif_Chemical_Formula(unq, n = 1, 1, ne, el, num);
  EXPECT_EQ(ne, 1);   // one word: read as one element
  Read_Cif_Chemical_Formula(unq, n = 2, 2, ne, el, num);
  EXPECT_EQ(ne, 4);   // cut to the caller's array
  std::string title(30, 'x');
  Read_Cif_Title(l, n = 1, N(l), title);
  EXPECT_EQ(T(title), "");
  Read_Cif_Chemical_Name(l, n = 1, N(l), title);
  EXPECT_EQ(T(title), "");
  int z = -1, nops = -1;
  Read_Cif_Z(l, n = 1, N(l), z);
  EXPECT_EQ(z, 0);
  std::vector<std::string> ops(4);
  Read_Cif_Symm(l, n = 1, N(l), nops, ops);
  EXPECT_EQ(nops, 0);
}


// Fixtures read as an independent CIF parser (gemmi 0.5.7, read_small_structure) reads
// them; its values are the literals below.
// The operators Read_Cif_Symm lists, trimmed.
std::vector<std::string> Listed_Operators(const std::vector<std::string>& l) {
  std::vector<std::string> ops(8, std::string(60, ' '));
  int nops = 0, n = 1;
  Read_Cif_Symm(l, n, N(l), nops, ops);
  ops.resize(static_cast<std::size_t>(std::max(nops, 0)));
  for (std::string& o : ops) o = T(o);
  return ops;
}

struct Gemmi_Site {
  const char* label;
  const char* type;
  float x, y, z, occ, u;   // u: Uiso, or Ueq as the file gives it
};

void Expect_Sites(const Read_Result& r, std::initializer_list<Gemmi_Site> sites, int general) {
  ASSERT_EQ(r.atoms.N_Atoms, static_cast<int>(sites.size()));
  int k = 0;
  for (const Gemmi_Site& g : sites) {
    SCOPED_TRACE(g.label);
    const Atom_Type& a = r.atoms.Atoms[static_cast<std::size_t>(k++)];
    EXPECT_EQ(T(a.Label), g.label);
    EXPECT_EQ(T(a.Sfac_Symbol), g.type);
    EXPECT_FLOAT_EQ(a.X[0], g.x);
    EXPECT_FLOAT_EQ(a.X[1], g.y);
    EXPECT_FLOAT_EQ(a.X[2], g.z);
    EXPECT_NEAR(a.Occ * static_cast<float>(general) / static_cast<float>(a.Mult), g.occ, 1e-6);
    EXPECT_NEAR(a.U_Eq, g.u, 1e-7);
  }
}

// Records wrapped over several lines in the atom, anisotropic and operator loops, with
// columns the reader does not take between those it takes.
TEST(CifReader, RecordsWrappedOverLines) {
  const Read_Result r = Read(Fixture("wrapped_records.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(r.spg.SG_Number, 14);
  EXPECT_EQ(r.spg.Multiplicity, 4);
  EXPECT_TRUE(Structure_IO_Notes.empty());   // the symbol gives the listed operators
  EXPECT_FLOAT_EQ(r.cell.Angles[1], 104.52f);
  Expect_Sites(r, {{"Cu1", "Cu2+", 0.25f, 0.1234f, 0.3765f, 1.0f, 0.011f},
                   {"O1", "O2-", 0.1234f, 0.4567f, 0.089f, 0.85f, 0.015f},
                   {"O2", "O2-", 0.6543f, 0.2345f, 0.789f, 1.0f, 0.0201f}},
               4);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[0].X_Std[0], 0.00012f);
  // gemmi: Cu1 U11..U23 = 0.01 0.012 0.011 0.0005 0.003 -0.001 (CIF order 11 22 33 23 13 12
  // in the file); O1 0.014 0.016 0.015 -0.001 0.004 0.002
  const Atom_Type& cu = r.atoms.Atoms[0];
  const Atom_Type& o1 = r.atoms.Atoms[1];
  EXPECT_EQ(cu.Th_Type, "aniso");
  EXPECT_EQ(o1.Th_Type, "aniso");
  EXPECT_EQ(r.atoms.Atoms[2].Th_Type, "isotr");
  const float as = r.cell.Recip_Lengths[0], bs = r.cell.Recip_Lengths[1], cs = r.cell.Recip_Lengths[2];
  const double tp2 = 2 * M_PI * M_PI;
  // U_12 and U_23 read by name whatever the column order
  EXPECT_NEAR(cu.U[0], tp2 * 0.0100 * as * as, 1e-7);
  EXPECT_NEAR(cu.U[2], tp2 * 0.0110 * cs * cs, 1e-7);
  EXPECT_NEAR(cu.U[3], tp2 * 0.0005 * as * bs, 1e-7);
  EXPECT_NEAR(cu.U[5], tp2 * -0.0010 * bs * cs, 1e-7);
  EXPECT_NEAR(o1.U[4], tp2 * 0.0040 * as * cs, 1e-7);
  EXPECT_NEAR(o1.U[5], tp2 * 0.0020 * bs * cs, 1e-7);

  EXPECT_EQ(Listed_Operators(Fixture("wrapped_records.cif")),
            (std::vector<std::string>{"x, y, z", "-x, y+1/2, -z+1/2", "-x, -y, -z", "x, -y-1/2, z-1/2"}));
}

// A text field inside a loop record is one of its values.
TEST(CifReader, TextFieldInALoopRecord) {
  const Read_Result r = Read(Fixture("text_field_loop.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  // gemmi: C1 (0.1, 0.2, 0.3) occupancy 0.5, C2 (0.4, 0.5, 0.6) occupancy 0.75
  ASSERT_EQ(r.atoms.N_Atoms, 2);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[0].X[2], 0.3f);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[0].Occ, 0.5f);
  EXPECT_EQ(T(r.atoms.Atoms[1].Label), "C2");
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].X[0], 0.4f);
  EXPECT_FLOAT_EQ(r.atoms.Atoms[1].Occ, 0.75f);
}

// Lines longer than 132 characters are read whole: a 142-character line and a
// 137-character one whose Uiso lies beyond column 132.
TEST(CifReader, LinesLongerThanTheWorkingLine) {
  const std::vector<Gemmi_Site> expected = {{"Ti1", "Ti4+", 0.0f, 0.0f, 0.0f, 1.0f, 0.0061f},
                                            {"O1", "O2-", 0.30478f, 0.30478f, 0.0f, 1.0f, 0.0075f}};
  const Read_Result r = Read(Fixture("long_lines.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  Expect_Sites(r, {expected[0], expected[1]}, r.spg.Multiplicity);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 2);
  EXPECT_EQ(r.atoms.Atoms[1].Mult, 4);
  // the same through the file entry point
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Structure_File(std::string(RVS_TEST_DATA) + "/long_lines.cif", cell, spg, atoms, "cif");
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(atoms.N_Atoms, 2);
  EXPECT_NEAR(atoms.Atoms[1].U_Eq, 0.0075f, 1e-7);
}

// Columns in any order, quoted labels and types (a quote inside a quoted value).
TEST(CifReader, ShuffledColumnsAndQuotedValues) {
  const Read_Result r = Read(Fixture("shuffled_quoted.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(r.spg.SG_Number, 221);
  // gemmi gives Uiso = B / 8 pi^2: 0.0056993, 0.0037995, 0.0078524
  Expect_Sites(r, {{"Sr 1", "Sr2+", 0.5f, 0.5f, 0.5f, 1.0f, 0.0056993f},
                   {"Ti's", "Ti4+", 0.0f, 0.0f, 0.0f, 0.98f, 0.0037995f},
                   {"O 1", "O2-", 0.5f, 0.0f, 0.0f, 1.0f, 0.0078524f}},
               48);
  EXPECT_EQ(r.atoms.Atoms[2].Mult, 3);
}

// A symbol and an operator list that give different groups: F d 3 m without origin
// choice is built in origin choice 2, the file lists the 192 operators of origin choice 1
// (written by gemmi for "F d -3 m:1"). The operators make the group, and a note says so.
TEST(CifReader, OperatorsOverASymbolThatDisagrees) {
  Read_Result r = Read(Fixture("spinel_origin1.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(r.spg.Multiplicity, 192);
  ASSERT_EQ(r.atoms.N_Atoms, 3);
  // orbit sizes under the file's operators (gemmi): 8a, 16d, 32e
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 8);
  EXPECT_EQ(r.atoms.Atoms[1].Mult, 16);
  EXPECT_EQ(r.atoms.Atoms[2].Mult, 32);
  ASSERT_EQ(Structure_IO_Notes.size(), 1u);
  EXPECT_EQ(Structure_IO_Notes[0],
            " => The symbol 'F d 3 m' does not give the operators listed in the file: the group is built from "
            "the 192 operators of the file");

  // the symbol with its origin choice gives the same operators: the symbol's group, no note
  auto l = Fixture("spinel_origin1.cif");
  for (std::string& line : l)
    if (line.starts_with("_symmetry_space_group_name_H-M")) line = ftext::Fixed("_symmetry_space_group_name_H-M 'F d -3 m:1'", 132);
  r = Read(l);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_TRUE(Structure_IO_Notes.empty());
  EXPECT_EQ(r.spg.SG_Number, 227);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 8);

  // a damaged operator, or operators that make no group, are refused naming the line,
  // whatever symbol the file gives besides (the symbol once took their place with a note)
  const struct {
    const char* ops;
    const char* message;
  } refused[] = {
      {"'x,y,z'\n'x,y'\n", " => The operator 'x,y' of line 9 cannot be read: it holds 2 components, not 3"},
      {"'x,y,z'\n'-y,x-y,z'\n'-y,x,z'\n",
       " => The operators make no space group (Dimension of Table exceeded (II):    49)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.ops);
    r = Read(Lines(std::string("data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                               "_symmetry_space_group_name_H-M 'P -1'\n") +
                   "loop_\n_symmetry_equiv_pos_as_xyz\n" + c.ops + "\n" +
                   "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n"));
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), c.message);
  }
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// Loop records laid out across lines in any way: nine sites of five values written 13
// values to a line, two anisotropic records sharing a line.
TEST(CifReader, RecordsEndingAndStartingWithinALine) {
  const Read_Result r = Read(Fixture("records_across_lines.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(r.atoms.N_Atoms, 9);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const Atom_Type& a = r.atoms.Atoms[static_cast<std::size_t>(i)];
    EXPECT_EQ(T(a.Label), "Ti" + std::to_string(i + 1));
    EXPECT_EQ(T(a.Sfac_Symbol), "Ti4+");
    EXPECT_FLOAT_EQ(a.X[0], 0.05f * static_cast<float>(i + 1));
    EXPECT_NEAR(a.X[1], 0.1f + 0.03f * static_cast<float>(i), 1e-6);
    EXPECT_NEAR(a.X[2], 0.9f - 0.07f * static_cast<float>(i), 1e-6);
  }
  EXPECT_EQ(r.atoms.Atoms[0].Th_Type, "aniso");
  EXPECT_EQ(r.atoms.Atoms[1].Th_Type, "aniso");
  EXPECT_EQ(r.atoms.Atoms[2].Th_Type, "isotr");
  const float cs = r.cell.Recip_Lengths[2];
  EXPECT_NEAR(r.atoms.Atoms[1].U[2], 2 * M_PI * M_PI * 0.031 * cs * cs, 1e-7);

  // Operators of a loop of two columns, two records to a line, one written with blanks.
  EXPECT_EQ(Listed_Operators(Lines("data_t\nloop_\n_space_group_symop_id\n_space_group_symop_operation_xyz\n"
                                   "1 x,y,z 2 -x,-y,-z\n3 -x, y, -z\n4 x,-y,z\n")),
            (std::vector<std::string>{"x,y,z", "-x,-y,-z", "-x, y, -z", "x,-y,z"}));
}

// Data names in their dot form: the cell, the operator loop, the atoms and their tensors,
// the single items. With a Hall name that gives fewer operators, the listed ones make the
// group.
TEST(CifReader, DotFormNames) {
  const auto l = Fixture("dot_names.cif");
  const Read_Result r = Read(l);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(r.cell.Lengths[1], 6.0f);
  EXPECT_FLOAT_EQ(r.cell.Angles[1], 104.5f);
  EXPECT_EQ(r.spg.Multiplicity, 4);
  ASSERT_EQ(Structure_IO_Notes.size(), 1u);
  EXPECT_NE(Structure_IO_Notes[0].find("the group is built from the 4 operators of the file"), std::string::npos);
  Expect_Sites(r, {{"Cu1", "Cu2+", 0.1f, 0.2f, 0.3f, 1.0f, 0.010f}, {"O1", "O2-", 0.4f, 0.1f, 0.2f, 0.5f, 0.020f}}, 4);
  EXPECT_EQ(r.atoms.Atoms[0].Th_Type, "aniso");
  EXPECT_EQ(r.atoms.Atoms[1].Th_Type, "isotr");
  std::string hall;
  int n = 1;
  Read_Cif_Hall(l, n, N(l), hall);
  EXPECT_EQ(T(hall), "P 1");
  int z = 0;
  Read_Cif_Z(l, n = 1, N(l), z);
  EXPECT_EQ(z, 4);
  float lambda = 0, t = 0, st = 0;
  Read_Cif_Wave(l, n = 1, N(l), lambda);
  EXPECT_FLOAT_EQ(lambda, 1.5406f);
  Read_Cif_Temp(l, n = 1, N(l), t, st);
  EXPECT_FLOAT_EQ(t, 120.0f);
  EXPECT_FLOAT_EQ(st, 2.0f);

  // Only the dot-form operator loop: the group comes from it.
  std::vector<std::string> only;
  for (const std::string& line : l)
    if (!line.starts_with("_space_group.name_Hall")) only.push_back(line);
  const Read_Result o = Read(only);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(o.spg.Multiplicity, 4);
  EXPECT_EQ(o.atoms.Atoms[0].Mult, 4);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// Blank lines inside the operator, atom and anisotropic loops are white space, and a value
// may stand lines below its name: the file reads as an independent CIF parser (gemmi 0.5.7)
// reads it, five sites, eight operators, every site anisotropic.
TEST(CifReader, BlankLinesInsideLoops) {
  const auto l = io_test::Fixture("pbso4_blank_lines.cif");
  Read_Result r = Read(l);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(r.cell.Lengths[1], 5.398f);
  EXPECT_FLOAT_EQ(r.cell.Lengths_Std[1], 0.0002f);
  EXPECT_FLOAT_EQ(r.cell.Angles[1], 90.0f);
  EXPECT_EQ(r.spg.Multiplicity, 8);
  EXPECT_EQ(r.spg.SG_Number, 62);
  EXPECT_EQ(Listed_Operators(l).size(), 8u);
  Expect_Sites(r, {{"Pb1", "Pb", 0.1879f, 0.25f, 0.167f, 1.0f, 0.015f},
                   {"S1", "S", 0.0633f, 0.25f, 0.6842f, 1.0f, 0.009f},
                   {"O1", "O", 0.9083f, 0.25f, 0.5953f, 1.0f, 0.018f},
                   {"O2", "O", 0.1934f, 0.25f, 0.5437f, 1.0f, 0.017f},
                   {"O3", "O", 0.0811f, 0.0272f, 0.8089f, 1.0f, 0.016f}},
               8);
  for (const Atom_Type& a : r.atoms.Atoms) EXPECT_EQ(a.Th_Type, "aniso") << a.Label;
}

// The charge of an atom is the oxidation state its type symbol carries (Ti4+, O2-, O-2,
// Na+), or the oxidation number the block's atom-type loop gives that type; a type without
// either has none. The two forms must agree, and a type has one number.
TEST(CifReader, ChargesOfTheAtomTypes) {
  const Read_Result r = Read(Fixture("charged_types.cif"));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  const std::pair<const char*, float> want[] = {
      {"Ti1", 4},   {"O1", -2}, {"Fe1", 3},   {"Cl1", -1}, {"O2", -2},  {"Na1", 1}, {"Cl2", -1}, {"Fe2", 2.5f},
      {"Ti2", 4},   {"Ow", -2}, {"Ti3", 0},   {"H1", 0},   {"Sn1", 0},  {"X1", 0},  {"O3", 0},   {"O4", 0},
      {"Mn1", 3},   {"V1", 5}};
  ASSERT_EQ(r.atoms.N_Atoms, static_cast<int>(std::size(want)));
  for (std::size_t k = 0; k < std::size(want); ++k) {
    const Atom_Type& a = r.atoms.Atoms[k];
    EXPECT_EQ(T(a.Label), want[k].first);
    EXPECT_FLOAT_EQ(a.Charge, want[k].second) << a.Label << " " << a.Sfac_Symbol;
  }
  EXPECT_EQ(r.atoms.Atoms[0].Chem_Symbol, "Ti");
  EXPECT_EQ(r.atoms.Atoms[4].Chem_Symbol, "O ");
  // One Cu site of type symbol `site` after the atom-type items `types`: given once, outside
  // a loop, or as a loop.
  auto cu = [](const std::string& types, const char* site) {
    return Lines("_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_symmetry_space_group_name_H-M 'P 1'\n" + types +
                 "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                 "_atom_site_fract_z\nCu1 " + site + " 0 0 0\n");
  };
  const std::string loop = "loop_\n_atom_type_symbol\n_atom_type_oxidation_number\n";
  struct Case {
    std::string types;
    const char* site;
    float charge;          // when read
    const char* message;   // when refused: the item, the type and the line
  };
  const Case cases[] = {
      {"_atom_type_symbol Cu\n_atom_type_oxidation_number 2\n", "Cu", 2, nullptr},
      {loop + "Cu2+ 2.0\n", "Cu2+", 2, nullptr},   // the two forms agree
      {"_atom_type_symbol Cu\n_atom_type_oxidation_number two\n", "Cu", 0,
       " => _atom_type_oxidation_number of Cu (line 6): 'two' is not a number"},
      {loop + "Cu2+ 1\n", "Cu2+", 0,
       " => _atom_type_oxidation_number of Cu2+ (line 8): 1 disagrees with the charge +2 its symbol carries"},
      {loop + "Cu 2\nCu 1\n", "Cu", 0,
       " => _atom_type_oxidation_number of Cu (line 9): the type is given two oxidation numbers, +2 and +1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types);
    const Read_Result got = Read(cu(c.types, c.site));
    if (c.message) {
      EXPECT_TRUE(Structure_IO_Error);
      EXPECT_EQ(Msg(), c.message);
    } else {
      ASSERT_FALSE(Structure_IO_Error) << Msg();
      EXPECT_FLOAT_EQ(got.atoms.Atoms[0].Charge, c.charge);
    }
  }
}

// A loop whose values are not a whole number of its records, a value that is no number
// where one is needed, and "?" or "." where no default stands: refused, the loop or the
// item named with its line. Where a default stands ("." occupancy, "?" U) it is taken.
TEST(CifReader, DamagedLoopsAndValues) {
  const auto fixture = io_test::Fixture("pbso4_blank_lines.cif");
  std::string text;
  for (const std::string& line : fixture) text += std::string(T(line)) + "\n";
  auto with = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) t.replace(at, from.size(), to);
    return t;
  };
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      // a truncated file: the last record cut
      {text.substr(0, text.find("0.0020(5) 0.0010(5) -0.0030(5)")),
       " => Loop _atom_site_aniso_label: its 32 values are not a whole number of records of 7; line 61 holds 4"},
      // one value missing: O2 without its z (its U would become z, the next label its U)
      {with("0.25 0.54370(40)", "0.25"),
       " => Loop _atom_site_label: its 34 values are not a whole number of records of 7; line 43 holds 6"},
      // one value too many
      {with("S1 S 0.06330(9)", "S1 S 1 0.06330(9)"),
       " => Loop _atom_site_label: its 36 values are not a whole number of records of 7; line 40 holds 8"},
      // an operator lost
      {with("6 x+1/2,y,-z+1/2", "6"),
       " => Loop _symmetry_equiv_pos_site_id: its 15 values are not a whole number of records of 2; line 27 holds 1"},
      {with("0.90830(30)", "nan"), " => _atom_site_fract_x of O1 (line 42): 'nan' is not a number"},
      // a number without a digit was read as 0 (a lone "." is the null value, below)
      {with("0.90830(30)", "-."), " => _atom_site_fract_x of O1 (line 42): '-.' is not a number"},
      {with("0.90830(30)", "-.E1"), " => _atom_site_fract_x of O1 (line 42): '-.E1' is not a number"},
      {with("0.0160(4)", "inf"), " => _atom_site_U_iso_or_equiv of O3 (line 45): 'inf' is not a number"},
      {with("0.18790(2)", "0.18820(5"), " => _atom_site_fract_x of Pb1 (line 39): '0.18820(5' is not a number"},
      {with("0.02720(30)", "?"), " => _atom_site_fract_y of O3 (line 45): no value ('?')"},
      {with("0.0220(9)", "."), " => _atom_site_aniso_U_22 of O1 (line 58): no value ('.')"},
      {with("8.4820(3)", "?"), " => _cell_length_a (line 5): no value ('?')"},
      // a tensor of an atom the file does not hold
      {with("O3 0.0180(6)", "O4 0.0180(6)"),
       " => Loop _atom_site_aniso_label (line 61): 'O4' names no atom of the _atom_site_ loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Read(Lines(c.text));
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), c.message);
  }
  // a full site for an unknown occupancy, no U for an unknown one
  const Read_Result r = Read(Lines(with("0.0170(6) 1", "? .")));
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_FLOAT_EQ(r.atoms.Atoms[3].Occ, 0.5f);   // a full site of multiplicity 4 of 8
  EXPECT_FLOAT_EQ(r.atoms.Atoms[3].U_Eq, 0.0f);
  // a monoclinic cell with beta = 0 is refused, not read as 90
  Read(Lines("_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 0.0\n"
             "_symmetry_space_group_name_H-M 'P 21/c'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
             "_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\n"));
  EXPECT_EQ(Msg(), " => _cell_angle_beta (line 4): 0.0 is no cell angle: it must lie between 0 and 180 degrees");
}

}  // namespace
}  // namespace gemlat
