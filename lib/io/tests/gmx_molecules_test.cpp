#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/gmx_molecules.h"
#include "lib/io/tests/io_test_support.h"
#include "lib/molecules/molecule_types.h"

namespace gemlat {
namespace {

using io_test::Lines;
using io_test::N;
using io_test::Msg;
using io_test::T;


const char* kHead =
    "Title  Two waters\n"
    "Cell 10 10 10 90 90 90\n"
    "Spgr P 1\n"
    "Atom Fe1 Fe 0.5 0.5 0.5\n";
const char* kWater =
    "MOLEX 3 Water C\n"
    " 0.1 0.2 0.3 0 0 0 P N\n"
    " 0 0 0 0 0 0\n"
    "O1 O 0 0 0\n"
    "H1 H 0.96 0 0\n"
    "H2 H -0.24 0.93 0\n";

class Molecules : public io_test::Files {};

TEST_F(Molecules, BlocksFramesAndFreeAtoms) {
  const std::string text = std::string(kHead) + kWater +
                           "XYZ_FRAME 0.2 0.2 0.2  0.1 0.3 0.2  0.1 0.2 0.2\n" + "! MOLE in passing\n" + kWater;
  Molecular_Crystal_Type crystal;
  Read_Molecular_Crystal_File(Make("mol.gmx", text), crystal);
  ASSERT_FALSE(Structure_IO_Error) << Msg() << crystal.N_Mol;
  EXPECT_EQ(crystal.N_Free, 1);
  EXPECT_EQ(crystal.SpG.Multiplicity, 1);
  ASSERT_EQ(crystal.N_Mol, 2);
  const Molecule_Type& m1 = crystal.Mol[0];
  EXPECT_EQ(m1.N_Atoms, 3);
  EXPECT_TRUE(m1.Euler_Matrix_Set);
  EXPECT_TRUE(m1.Crystal_Info);
  EXPECT_FLOAT_EQ(m1.Centre[0], 0.1f);   // p0 of the frame
  EXPECT_FLOAT_EQ(m1.Centre[1], 0.2f);
  const Molecule_Type& m2 = crystal.Mol[1];
  EXPECT_FLOAT_EQ(m2.Centre[0], 0.1f);   // as its block gave
  EXPECT_FLOAT_EQ(m2.Centre[2], 0.3f);
  EXPECT_TRUE(m2.Crystal_Info);           // the crystal has a cell

  // written and read back
  const std::string out = Path("mol_out.gmx");
  ASSERT_EQ(units::Open(22, out, {.status = "replace"}), 0);
  Write_GMX_Molecular(22, crystal, "again");
  units::Close(22);
  const auto lines = File_Lines(out);
  int molex = 0, empty = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("MOLEX")) {
      ++molex;
      EXPECT_EQ(lines[i - 1], "");
      EXPECT_EQ(lines[i], "MOLEX    3  Water  C");
      EXPECT_EQ(lines[i + 4].substr(0, 12), "!Atom   Type");
    }
    empty += lines[i].empty();
  }
  EXPECT_EQ(molex, 2);
  Molecular_Crystal_Type back;
  Read_Molecular_Crystal_File(out, back);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(back.N_Mol, 2);
  EXPECT_EQ(back.N_Free, 1);
  EXPECT_NEAR(back.Mol[0].Atom_Coords[1][0], crystal.Mol[0].Atom_Coords[1][0], 1e-5);
}

TEST_F(Molecules, FailuresAndUntouchedMolecules) {
  // the second block fails: one molecule stays, with the molecules library's message
  const std::string bad = std::string(kHead) + kWater + "MOLEX x Broken C\n" + kWater;
  Molecular_Crystal_Type crystal;
  Read_Molecular_Crystal_File(Make("bad.gmx", bad), crystal);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(crystal.N_Mol, 1);
  EXPECT_EQ(crystal.N_Free, 0);
  // a phase without molecule lines leaves the molecules of the crystal alone
  const auto l = Lines(kHead);
  crystal.N_Mol = 1;
  Read_GMX_Molecules(l, N(l), crystal);
  EXPECT_EQ(crystal.N_Mol, 1);
  EXPECT_EQ(crystal.Mol.size(), 1u);
  // the letters MOLE inside a line (a title, a comment, a label) begin no block
  const auto lt = Lines(std::string("Title MOLECULE of water\n# MOLEX 3 in a comment\nAtom MOLE1 O 0 0 0\n") + kWater);
  Read_GMX_Molecules(lt, N(lt), crystal);
  EXPECT_FALSE(Structure_IO_Error) << Msg();
  ASSERT_EQ(crystal.N_Mol, 1);
  EXPECT_EQ(crystal.Mol[0].N_Atoms, 3);
  // a molecular crystal whose title names its molecules and which has none is read whole
  Molecular_Crystal_Type titled;
  Read_Molecular_Crystal_File(Make("titled.gmx", std::string("Title Molecular crystal without molecules\n") + kHead),
                              titled);
  EXPECT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(titled.N_Mol, 0);
  EXPECT_EQ(titled.N_Free, 1);
  // no free atoms: the molecular-crystal writer writes no "No atoms" line
  Molecular_Crystal_Type empty;
  const std::string out = Path("empty.gmx");
  ASSERT_EQ(units::Open(22, out, {.status = "replace"}), 0);
  Write_GMX_Molecular_Crystal(empty, 22);
  Write_GMX_Free_Atoms(empty, 22);
  units::Close(22);
  const auto lines = File_Lines(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "!  No atoms ...");
}

}  // namespace
}  // namespace gemlat
