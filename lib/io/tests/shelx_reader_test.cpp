#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/cell/cell_conversions.h"
#include "lib/io/cif_reader.h"
#include "lib/io/shelx_reader.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/io/tests/io_test_support.h"

namespace gemlat {
namespace {

using io_test::Lines;
using io_test::N;
using io_test::Fixture;
using io_test::T;


const Atom_Type* Find(const Atom_List_Type& l, const std::string& label) {
  for (int i = 0; i < l.N_Atoms; ++i)
    if (T(l.Atoms[static_cast<std::size_t>(i)].Label) == label) return &l.Atoms[static_cast<std::size_t>(i)];
  return nullptr;
}

TEST(ShelxReader, ResultFile) {
  const auto l = Fixture("riding.res");
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Shx_Structure(l, N(l), cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error);
  EXPECT_FLOAT_EQ(cell.Lengths[1], 8.0f);
  EXPECT_FLOAT_EQ(cell.Angles[1], 100.0f);
  EXPECT_FLOAT_EQ(cell.Angles_Std[1], 0.01f);
  EXPECT_EQ(spg.Multiplicity, 4);
  EXPECT_EQ(spg.SG_Number, 14);
  ASSERT_EQ(atoms.N_Atoms, 8);
  EXPECT_FLOAT_EQ(Find(atoms, "C2")->Occ, 0.5f);

  const Atom_Type* o1 = Find(atoms, "O1");
  ASSERT_TRUE(o1);
  EXPECT_EQ(o1->Chem_Symbol, "O ");
  EXPECT_FLOAT_EQ(o1->Occ, 1.0f);
  EXPECT_FLOAT_EQ(o1->U_Eq, 0.02f);
  EXPECT_NEAR(o1->Biso, kEight_Pi2 * 0.02f, 1e-6);
  EXPECT_EQ(o1->Mult, 4);

  const Atom_Type* c1 = Find(atoms, "C1");
  ASSERT_TRUE(c1);
  EXPECT_EQ(c1->Th_Type, "aniso");
  EXPECT_EQ(c1->U_Type, "beta");
  // U33 U23 U13 U12 on the continuation line
  const Tensor6 u = Convert_Beta_To_U(c1->U, cell);
  EXPECT_NEAR(u[2], 0.03f, 1e-7);
  EXPECT_NEAR(u[3], 0.003f, 1e-7);
  EXPECT_NEAR(u[4], 0.002f, 1e-7);
  EXPECT_NEAR(u[5], 0.001f, 1e-7);
  const float ueq_c1 = Calc_Ueq_From_U(cell, {0.01f, 0.02f, 0.03f, 0.003f, 0.002f, 0.001f});
  EXPECT_NEAR(c1->U_Eq, ueq_c1, 1e-7);

  // riding hydrogens after an anisotropic parent, the hydrogen in between passed over
  EXPECT_NEAR(Find(atoms, "H1A")->U_Eq, 1.2f * ueq_c1, 1e-7);
  EXPECT_NEAR(Find(atoms, "H1B")->U_Eq, 1.5f * ueq_c1, 1e-7);
  // ... and after an isotropic parent: 1.2 times its U
  const Atom_Type* h1n = Find(atoms, "H1N");
  EXPECT_NEAR(h1n->U_Eq, 1.2f * 0.03f, 1e-7);
  EXPECT_NEAR(h1n->Biso, kEight_Pi2 * 1.2f * 0.03f, 1e-5);

  // fixed coordinate and free variables
  const Atom_Type* n1 = Find(atoms, "N1");
  EXPECT_FLOAT_EQ(n1->X[0], 0.25f);
  EXPECT_FLOAT_EQ(n1->Occ, 0.6f);
  EXPECT_NEAR(h1n->Occ, 0.4f, 1e-6);
  // the peak line of eight words
  const Atom_Type* q1 = Find(atoms, "Q1");
  ASSERT_TRUE(q1);
  EXPECT_EQ(q1->Chem_Symbol, "C ");
  // the UNIT line after SFAC is not reached: the scan starts at FVAR
  EXPECT_EQ(Find(atoms, "UNIT"), nullptr);
}

TEST(ShelxReader, LatticeCodes) {
  struct Case {
    const char* latt;
    int multiplicity;
  } cases[] = {{"LATT -1", 1}, {"LATT 1", 2}, {"LATT 4", 8}, {"LATT -5", 2}, {"LATT -2", 2}, {"", 2}};
  for (const Case& c : cases) {
    const auto l = Lines(std::string("CELL 1.54 5 5 5 90 90 90\n") + c.latt + "\nSFAC C\nC1 1 0 0 0\n");
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Read_Shx_Structure(l, N(l), cell, spg, atoms);
    EXPECT_EQ(spg.Multiplicity, c.multiplicity) << c.latt;
  }
}

TEST(ShelxReader, ItemsAndOddLines) {
  const auto l = Lines(
      "TITL  my title\n"
      "CELL 5 6 7 90 90 90\n"            // six numbers: no wavelength, the cell stays zero
      "SFAC C H\n"
      "UNIT 4 8 12 2\n"
      "C1 1 0.1 0.2 0.3 11 0.02\n");
  int n = 1;
  std::array<float, 6> c6{};
  float lambda = -1;
  Read_Shx_Cell(l, n, N(l), c6, nullptr, &lambda);
  EXPECT_FLOAT_EQ(c6[0], 0.0f);
  EXPECT_FLOAT_EQ(lambda, 0.0f);
  std::string title(20, ' ');
  Read_Shx_Titl(l, n = 1, N(l), title);
  EXPECT_EQ(T(title), "my title");
  std::vector<std::string> sym(15);
  std::vector<float> num(15);
  std::span<float> nums(num);
  int nt = 0;
  Read_Shx_Sfac_Unit(l, n = 1, N(l), nt, sym, &nums);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(sym[1], "H");
  EXPECT_FLOAT_EQ(num[3], 2.0f);
  std::vector<float> fv(3);
  int nfv = 0;
  Read_Shx_Fvar(l, n = 1, N(l), fv, nfv);
  EXPECT_EQ(nfv, 1);
  EXPECT_FLOAT_EQ(fv[2], 1.0f);
  const auto f = Lines("FVAR 0.5 0.1 0.2 0.3 0.4\n");
  Read_Shx_Fvar(f, n = 1, 1, fv, nfv);
  EXPECT_EQ(nfv, 3);   // cut to the array
  EXPECT_FLOAT_EQ(fv[2], 0.2f);
  // the structure of a file whose cell stays zero is refused
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Shx_Structure(l, N(l), cell, spg, atoms);
  EXPECT_TRUE(Structure_IO_Error);
  // without FVAR the atom scan starts at SFAC; the UNIT line is an instruction, no atom
  auto with_cell = l;
  with_cell[1] = ftext::Fixed("CELL 0.7 5 6 7 90 90 90", with_cell[1].size());
  Reset_Structure_IO_Error();
  Read_Shx_Structure(with_cell, N(with_cell), cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  ASSERT_EQ(atoms.N_Atoms, 1);
  EXPECT_EQ(T(atoms.Atoms[0].Label), "C1");
  EXPECT_FLOAT_EQ(atoms.Atoms[0].Occ, 1.0f);
  // SYMM lines: n_ini comes back after the last one
  const auto s = Lines("LATT 1\nSYMM -x,y,-z\nREM\nSYMM x,-y,z\nSFAC C\n");
  std::vector<std::string> ops(1);
  int nops = 0;
  Read_Shx_Symm(s, n = 1, N(s), nops, ops);
  EXPECT_EQ(nops, 1);   // only as many as the array holds
  EXPECT_EQ(n, 5);
}


// An atom line is read in the format's 80 columns: text beyond them is reported with the
// line (here the isotropic U beyond column 80), blanks beyond them are not.
TEST(ShelxReader, AtomLinesBeyondEightyColumns) {
  const std::string head = "TITL long\nCELL 0.71 5 6 7 90 90 90\nSFAC C\nUNIT 4\nFVAR 1.0\n";
  const std::string atom = "C1 1 0.1 0.2 0.3 11.0";
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Shx_Structure(Lines(head + atom + std::string(60, ' ') + "0.02\nHKLF 4\n", 160), 7, cell, spg, atoms);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(T(Structure_IO_Message).substr(0, 39), " => Line 6 holds text beyond column 80,");
  Reset_Structure_IO_Error();
  Read_Shx_Structure(Lines(head + atom + " 0.02" + std::string(90, ' ') + "\nHKLF 4\n", 160), 7, cell, spg, atoms);
  EXPECT_FALSE(Structure_IO_Error) << T(Structure_IO_Message);
  ASSERT_EQ(atoms.N_Atoms, 1);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// A file whose lines end in a lone CR reads as one with LF line ends; a file that yields no
// cell (no CELL instruction, or its lines run together) is refused with a message.
TEST(ShelxReader, CrLineEndsAndNoCell) {
  const std::string data = std::string(RVS_TEST_DATA) + "/";
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Reset_Structure_IO_Error();
  Read_Structure_File(data + "cr_only.res", cell, spg, atoms, "shx");
  ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  EXPECT_FLOAT_EQ(cell.Lengths[1], 6.0f);
  EXPECT_FLOAT_EQ(cell.Angles[1], 95.0f);
  EXPECT_EQ(spg.Multiplicity, 2);
  ASSERT_EQ(atoms.N_Atoms, 2);
  EXPECT_EQ(T(atoms.Atoms[1].Label), "O1");
  EXPECT_FLOAT_EQ(atoms.Atoms[1].X[0], 0.4f);

  for (const char* text : {"TITL no cell\nSFAC C\nC1 1 0.1 0.2 0.3 11.0 0.02\nEND\n", ""}) {
    SCOPED_TRACE(text);
    Reset_Structure_IO_Error();
    const auto l = Lines(text);
    Read_Shx_Structure(l, N(l), cell, spg, atoms);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_NE(std::string(Structure_IO_Message).find("No cell in this file"), std::string::npos) << Structure_IO_Message;
  }
  // A CELL line of too few values is named.
  Reset_Structure_IO_Error();
  const auto l = Lines("CELL 0.7 5 6\nEND\n");
  Read_Shx_Structure(l, N(l), cell, spg, atoms);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(T(Structure_IO_Message),
            " => Line 1 (CELL): 'CELL 0.7 5 6' gives no cell: the wavelength and six cell parameters are needed, the "
            "lengths above 0");
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// An atom line the reader cannot read whole is refused with its line, not passed over:
// text beyond column 80 however long the line, a coordinate that is no number, a type
// beyond the SFAC list or with no SFAC list at all, a cut line or continuation, an angle
// of 0. Several SFAC lines make one list, and a one-line anisotropic atom is read.
TEST(ShelxReader, AtomLinesReadWholeOrRefused) {
  const std::string head = "TITL t\nCELL 0.71 5 6 7 90 100 90\nLATT 1\nSFAC C O\nUNIT 4 8\nFVAR 1.0\n";
  const auto read = [](const std::string& text) {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Reset_Structure_IO_Error();
    const auto l = Lines(text, 200);
    Read_Shx_Structure(l, N(l), cell, spg, atoms);
    return atoms;
  };
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {head + "O1 2 0.1 0.2 0.3 11.0 0.02" + std::string(90, ' ') + "1.0\nHKLF 4\n",
       " => Line 7 holds text beyond column 80, which this format does not read: O1 2 0.1 0.2 0.3 11.0 0.02..."},
      {head + "O1 2 nan 0.2 0.3 11.0 0.02\nHKLF 4\n", " => Line 7 (atom O1): 'nan' is not a number"},
      // a number without a digit was read as 0
      {head + "O1 2 -. 0.2 0.3 11.0 0.02\nHKLF 4\n", " => Line 7 (atom O1): '-.' is not a number"},
      {head + "O1 2 0.1 0.2 -.E1 11.0 0.02\nHKLF 4\n", " => Line 7 (atom O1): '-.E1' is not a number"},
      {head + "O1 99 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n",
       " => Line 7 (atom O1): scattering type 99 is not in the SFAC list of 2"},
      {head + "O1 2 0.1 0.2\nHKLF 4\n",
       " => Line 7 (atom O1): the atom line is cut: x, y and z must follow the scattering type"},
      {head + "C1 1 0.1 0.2 0.3 11.0 0.01 0.02 =\n  0.03 0.001\nHKLF 4\n",
       " => Line 7 (atom C1): 10 words on lines 7 to 8: an atom holds 5 to 8 words, or 12 (its line continued with '=' "
       "after any word)"},
      {head + "C1 1 0.1 0.2 0.3 11.0 0.01 0.02 0.03 0.04 0.05\nHKLF 4\n",
       " => Line 7 (atom C1): 11 words: an atom holds 5 to 8 words, or 12 (its line continued with '=' after any word)"},
      {head + "C1 1 0.1 0.2 0.3 11.0 0.01 0.02 =\n",
       " => Line 7 (atom C1): the line ends with '=', but no line follows to continue it"},
      {head + "C1 1 0.1 0.2 0.3 11.0 0.01 0.02 0.03 =\n  0.004 0.005 x\nHKLF 4\n",
       " => Line 7 (atom C1): 'x' is not a number"},
      {"TITL t\nCELL 0.71 5 6 7 90 90 90\nUNIT 4\nO1 2 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n",
       " => Line 4 (atom O1): the atom has a scattering type, but the file has no SFAC instruction "
       "before it"},
      {"TITL t\nCELL 0.71 5 6 7 0 90 90\nSFAC C\nC1 1 0.1 0.2 0.3\n",
       " => Line 2 (CELL): the angle alpha of 0 degrees is no cell angle: it must lie between 0 and 180"},
      // a scattering type that is no number dropped the atom without a word
      {head + "O1 3x 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n",
       " => Line 7 (atom O1): the scattering type '3x' is not a number: an atom line gives the number of its type in "
       "the SFAC list"},
      {head + "C1 1 0.1 0.2 0.3 11.0 0.02\nO1 a 0.1 0.2 0.3\nHKLF 4\n",
       " => Line 8 (atom O1): the scattering type 'a' is not a number: an atom line gives the number of its type in "
       "the SFAC list"},
      {head + std::string("O1 \0 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n", 33),
       " => Line 7 (atom O1): the scattering type '<NUL>' is not a number: an atom line gives the number of its type "
       "in the SFAC list"},
      {head + "O1 1e999 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n",
       " => Line 7 (atom O1): the scattering type '1e999' is not a number: an atom line gives the number of its type "
       "in the SFAC list"},
      // a second CELL was passed over; a length of 1e999 was read as infinity
      {head + "CELL 0.71 5.1 6 7 90 100 90\nO1 2 0.1 0.2 0.3 11.0 0.02\nHKLF 4\n",
       " => Lines 2 and 7: two CELL instructions; a file holds one cell"},
      {"TITL t\nCELL 0.71 1e999 6 7 90 100 90\nSFAC C\nC1 1 0.1 0.2 0.3\n",
       " => Line 2 (CELL): the length a '1e999' is no finite number"},
      {"TITL t\nCELL 0.71 5 6 7 90 1e999 90\nSFAC C\nC1 1 0.1 0.2 0.3\n",
       " => Line 2 (CELL): the angle beta '1e999' is no finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    read(c.text);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(T(Structure_IO_Message), T(c.message));
  }
  // two SFAC lines, a one-line anisotropic atom, instructions with continuations passed over
  const Atom_List_Type atoms =
      read("TITL t\nCELL 0.71 5 6 7 90 100 90\nSFAC C H\nSFAC O\nUNIT 4 8 2\nL.S. 4\nWGHT 0.1 =\n  0.2\n"
           "FVAR 1.0\nO1 3 0.1 0.2 0.3 11.0 0.01 0.02 0.03 0.004 0.005 0.006\nHKLF 4\nEND\n"
           "REM peaks of a result file after END\nQ1 1 0.5 0.5 0.5 11.0 0.05 1.23\n");
  ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  ASSERT_EQ(atoms.N_Atoms, 2);
  // A line of another program's text (its second word no number, no x, y and z after it)
  // is no atom line.
  const Atom_List_Type with_text = read(head + "O1 2 0.1 0.2 0.3 11.0 0.02\nXPLOR note made 0.5 by hand\nHKLF 4\n");
  ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  EXPECT_EQ(with_text.N_Atoms, 1);
  EXPECT_EQ(atoms.Atoms[0].Chem_Symbol, "O ");
  EXPECT_EQ(atoms.Atoms[0].Th_Type, "aniso");
  EXPECT_EQ(T(atoms.Atoms[1].Label), "Q1");
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// SHELX continues an atom line with "=" after any of its words: an anisotropic atom written
// U11 U22 U33 = and U23 U13 U12 on the next line (as refinement programs write them) was
// refused for its 10 words. Every cut of the twelve words reads as the one-line atom.
TEST(ShelxReader, AtomLinesContinuedAfterAnyWord) {
  const std::string head = "TITL t\nCELL 0.71 5 6 7 90 100 90\nLATT -1\nSFAC C O\nUNIT 4 8\nFVAR 1.0\n";
  const char* one_line = "O1 2 0.1234 0.2345 0.3456 11.0 0.011 0.022 0.033 0.004 0.005 0.006";
  const auto read = [&head](const std::string& atom) {
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Reset_Structure_IO_Error();
    const auto l = Lines(head + atom + "\nC1 1 0.5 0.5 0.5 11.0 0.02\nHKLF 4\n");
    Read_Shx_Structure(l, N(l), cell, spg, atoms);
    return atoms;
  };
  const Atom_List_Type want = read(one_line);
  ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  ASSERT_EQ(want.N_Atoms, 2);
  for (const char* cut : {"O1 2 0.1234 0.2345 0.3456 11.0 0.011 0.022 0.033 =\n    0.004 0.005 0.006",
                          "O1 2 0.1234 0.2345 0.3456 11.0 0.011 0.022 =\n    0.033 0.004 0.005 0.006",
                          "O1 2 0.1234 0.2345 0.3456 =\n    11.0 0.011 0.022 0.033 0.004 0.005 0.006",
                          "O1 2 0.1234 0.2345 0.3456 11.0 =\n    0.011 0.022 0.033 =\n    0.004 0.005 0.006",
                          "O1 2 0.1234 0.2345 0.3456 11.0 0.011 0.022 0.033=\n    0.004 0.005 0.006"}) {
    SCOPED_TRACE(cut);
    const Atom_List_Type got = read(cut);
    ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
    ASSERT_EQ(got.N_Atoms, 2);
    EXPECT_EQ(got.Atoms[0].Th_Type, "aniso");
    EXPECT_EQ(got.Atoms[0].X, want.Atoms[0].X);
    EXPECT_EQ(got.Atoms[0].U, want.Atoms[0].U);
    EXPECT_EQ(got.Atoms[0].Occ, want.Atoms[0].Occ);
    EXPECT_EQ(T(got.Atoms[1].Label), "C1");
  }
  // an isotropic atom continued after z
  const Atom_List_Type iso = read("O1 2 0.1234 0.2345 0.3456 =\n   11.0 0.025");
  ASSERT_FALSE(Structure_IO_Error) << Structure_IO_Message;
  EXPECT_EQ(iso.Atoms[0].Th_Type, "isotr");
  EXPECT_FLOAT_EQ(iso.Atoms[0].U_Eq, 0.025f);
}

}  // namespace
}  // namespace gemlat
