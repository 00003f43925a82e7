/*
 * Feeds atom lines of magnetic phases to the control-file reader and checks what they become in
 * the model, in the warnings and in the text written back. A test joins a common head, a phase
 * block and its atom lines, reads them, and then looks up values with V, codes with C and atom
 * fields with A. Slot numbers are the meeting point of these checks: they name a place in the
 * model, which need not follow the order of columns in the file. The model outlives a single
 * reading, so the last test reads several files in a row to see that nothing is left behind.
 */
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/atom_lines.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/pcr/tests/phase_block_support.h"

namespace rivano {
namespace {

using testing::kHead;
using testing::Msg;
using testing::Phase;

class MagneticAtoms : public testing::Phase_Block_Test {
 protected:
  // Counts the sink's lines that contain the text; a line with two matches still adds 1. Nothing
  // is emptied here, so lines from earlier readings count too. That is why the tests expect 2 for
  // a value that is warned about once when the text is read and again when the written text is
  // read.
  int Warnings(const std::string& text) const {
    int n = 0;
    for (const auto& l : sink_.lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

// Two propagation vectors, both equal to their opposites, closing the per-pattern lines.
const std::string kTwoVectors = " 0 0 0\n 0 0 0\n 0.5 0 0\n 0 0 0\n";

TEST_F(MagneticAtoms, MomentLinesAndUsedVectors) {
  const std::string atoms =
      "Fe1 MFE3 1 1 0.1 0.2 0.3 0.5 1.0 15.0 0.5 0.5 # moment\n 11 21 31 0 0 41 0 0\n"
      " 0.1 0.2 0.3 0.6 0 0 0.25\n 0 0 0 0 0 0 51\n"
      "Fe2 MFE3 0 2 -0.5 -0.25 0.5 0.5 1.0 1 1 1\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  // The closing 2 declares two propagation vectors, so Vek 1 and 2 are both in range; the lines of
  // kTwoVectors supply them after the pattern block.
  std::string text = kHead + Phase("Mag", 2, 1, 0, "P 1", "", 0, 2) + atoms;
  EXPECT_EQ(Read_Text(text + testing::kPatternBlock + kTwoVectors), 0) << Msg(1) << Msg(2) << Msg(3);
  const std::string first = Text();
  EXPECT_EQ(Read_Text(first), 0) << first << Msg(1);
  EXPECT_EQ(Text(), first);
  EXPECT_EQ(A(1).N_t, 1);
  // Vek is kept as given even though this atom has Mag 0; only the list of used vectors leaves it
  // out.
  EXPECT_EQ(A(2).Vek, 2);
  // Negative coordinates stay apart from the number before them.
  EXPECT_NE(first.find("Fe2    MFE3  0  2 -0.50000 -0.25000  0.50000"), std::string::npos) << first;
  // The sixth number of the first code line, 41, belongs to Rx, so 15.0 and 41 share slot 6. On
  // the moment line slots and columns part: the seventh number, 0.25 (MagPh), goes to slot 12,
  // while the fourth, 0.6 (beta11), goes to slot 13.
  EXPECT_FLOAT_EQ(V(1, 6), 15.0f);
  EXPECT_FLOAT_EQ(C(1, 6), 41.0f);
  EXPECT_FLOAT_EQ(V(1, 12), 0.25f);
  EXPECT_FLOAT_EQ(C(1, 12), 51.0f);
  EXPECT_FLOAT_EQ(V(1, 13), 0.6f);
  // Atom 2 has Mag 0: vector 2 stays unused.
  EXPECT_EQ(Atom_Section_Data().Used_Vector[0], (std::vector<int>{1}));
  // Rx is 15.0, above the limit of 14, and beta11 is 0.6, above 0.5; both survive the writing, so
  // the second reading warns again.
  EXPECT_EQ(Warnings("Some magnetic moment component of atom Fe1    exceeds 14 muB!"), 2);
  EXPECT_EQ(Warnings("Some anisotropic Beta of atom Fe1    exceeds 0.5!"), 2);
  EXPECT_NE(first.find("!Atom   Typ  Mag Vek    X      Y      Z       Biso    Occ      Rx      Ry      Rz\n"
                       "!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh\n"
                       "Fe1    MFE3  1  1  0.10000  0.20000  0.30000  0.50000  1.00000  15.000   0.500   0.500  # moment\n"
                       "                     11.00   21.00   31.00    0.00     0.00   41.00    0.00    0.00\n"
                       "     0.100   0.200   0.300   0.600   0.000   0.000  0.25000\n"
                       "      0.00    0.00    0.00    0.00    0.00    0.00    51.00\n"),
            std::string::npos)
      << first;
}

TEST_F(MagneticAtoms, ConeFormWithoutVectors) {
  // A cone phase (Jbt 5): no moment test; without propagation vectors every Vek is 0.
  const std::string atoms = "Co Co 1 3 0 0 0 0.5 -0.5 20 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  const std::string first = Round_Trip(kHead + Phase("Cone", 1, 5, 0, "P 1") + atoms);
  // The atom line asks for vector 3, but the phase declares none: the number is dropped to 0 and
  // written as 0. With vectors declared, the same 3 is an error, as the next test shows.
  EXPECT_EQ(A(1).Vek, 0);
  EXPECT_EQ(Warnings("Warning"), 0);
  EXPECT_NE(first.find("Occ      Mom     Phic   Phase\n!   Phi & Theta  of Cone-axis + unused params\nCo     Co    1  0 "),
            std::string::npos)
      << first;
}

TEST_F(MagneticAtoms, VectorOutOfRange) {
  const std::string atoms = "Fe Fe 1 3 0 0 0 0.5 1 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  // Two vectors are declared and the atom asks for the third, so the reading ends with code 100
  // and the message carries the atom's name and the refused number.
  EXPECT_EQ(Read_Text(kHead + Phase("Mag", 1, 1, 0, "P 1", "", 0, 2) + atoms), 100);
  EXPECT_EQ(Msg(1), " Propagation vector (Vek) of atom Fe:3");
}

// The nuclear-and-magnetic layout: N_type blocks, aspherical form factors with their
// local frames (by angle and axis, and by atoms), and SASH records.
const std::string kNuclearMagnetic =
    "Fe1 MFE3 1 0 0.1 0.2 0.3 0.5 -0.2 3 0  # both\n 11 0 0 0 0\n"
    " 1 2 3 0 0 0 0.5\n 21 0 0 0 0 0 0\n 0.01 0.02 0.03 0 0 0.7\n 31 0 0 0 0 0 99\n"
    "O1 MULT 0 0 0.5 0 0 1 1 4 9\n 0 0 0 0 0\n"
    " 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 8 9 10 11 12 13 14\n 0 0 0 0 0 0 0\n 15 16 17 18 19 20 21\n 0 0 0 0 0 0 0\n"
    " 22 23 24 25 26 27 28\n 0 0 0 0 0 0 0\n 29 30 31 32\n 0 0 0 0\n"
    " 4 4 4 4 4 4\n 0 0 0 0\n"
    "Cu1 QUAD 0 0 0 0.5 0 1 1 5 0\n 0 0 0 0 0\n"
    " 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 8 9 10 11\n 0 0 0 0\n 3 1\n 1 2 O1 O2 Fe1 Cu1\n"
    " 0.001 0.002 0.003 0 0 0\n 0 0 0 0 0 0\n"
    "S1 SASH 0 0 0 0 0 0.5 1 4 0\n 0 0 0 0 0\n 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 8 9 10 11 12 13 14\n 0 0 0 0 0 0 0\n"
    "ylmp 1 1 0 0 0 1 0 0 0 1\n 2 0 1\n";

TEST_F(MagneticAtoms, NuclearMagneticLayout) {
  const std::string first = Round_Trip(kHead + Phase("NucMag", 4, 10, 0, "P 1") + kNuclearMagnetic);
  // Atom 1 has N_type 3, a moment and betas: the seventh number of its moment line goes to slot
  // 12, and its six betas fill slots 13 to 18, the last being 0.7.
  EXPECT_FLOAT_EQ(V(1, 12), 0.5f);
  EXPECT_FLOAT_EQ(C(1, 13), 31.0f);
  EXPECT_FLOAT_EQ(V(1, 18), 0.7f);
  // Form-factor coefficient n stands in slot 18 + n. The MULT atom has 7+7+7+7+4 = 32 of them,
  // ending in slot 50; the QUAD atom has 7+4 = 11, ending in slot 29, so its slot 30 must stay 0.
  EXPECT_FLOAT_EQ(V(2, 50), 32.0f);
  EXPECT_FLOAT_EQ(V(3, 29), 11.0f);
  EXPECT_FLOAT_EQ(V(3, 30), 0.0f);
  const auto& frames = Atom_Section_Data().Frames[0];
  ASSERT_EQ(frames.size(), 2u);
  // Spc ends as a position counted from 1, whatever the last column of the atom line held (9, 0
  // and 0 here). Frames and SASH records are counted separately, so atoms 2 and 4 both have 1.
  EXPECT_EQ(A(2).Spc, 1);
  EXPECT_EQ(A(3).Spc, 2);
  EXPECT_EQ(A(4).Spc, 1);   // its SASH record
  // The input gives angle and axis as 0 0 0 0; an axis of no length becomes 0 0 1, and that is
  // also what is written back.
  EXPECT_EQ(frames[0].Axis, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(frames[0].Exponents, (std::array<int, 6>{4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(frames[1].By_Atoms, -1);
  // The line naming the atoms is kept as text without its leading blank. Only two exponent
  // entries, 3 and 1, are given for this frame, and the remaining four are 0.
  EXPECT_EQ(frames[1].Frame_Line, "1 2 O1 O2 Fe1 Cu1");
  EXPECT_EQ(frames[1].Exponents, (std::array<int, 6>{3, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Warnings("Occupation factor of atom Fe1    is negative !"), 2);
  EXPECT_EQ(Warnings("Some anisotropic Beta of atom Fe1    exceeds 0.5!"), 2);
  EXPECT_NE(first.find("! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):\n  4  4  4  4  4  4\n"
                       "! Angle and axis of rotation matrix to local orthogonal frame\n  0.0000    0.0000  0.0000  1.0000\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("! Exponent(n) & Radial Model :\n  3  1\n"
                       "! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame\n"
                       "1 2 O1 O2 Fe1 Cu1\n"),
            std::string::npos);
  EXPECT_NE(first.find("! Phi(21-)    A(20+)  Phi(20+)      Zeff\n   8.00000   9.00000  10.00000  11.00000\n"), std::string::npos);
  EXPECT_NE(first.find("ylmp  1"), std::string::npos);
}

// Modulated atoms: the moment and two modulation lines, one of them without a vector flag.
TEST_F(MagneticAtoms, ModulatedAtoms) {
  const std::string atoms =
      "Mn Mn 1 0 0.1 0.2 0.3 0.5 -0.1 1 2 # mod\n 11 0 0 0 0\n"
      " 15 0 0 0 0 0 0.25\n 0 0 0 0 0 0 0\n"
      " 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0 2\n 21 0 0 0 0 0 0\n"
      " 1.1 1.2 1.3 1.4 1.5 1.6 1.7 1 1\n 0 0 0 0 0 0 31\n";
  const std::string first = Round_Trip(kHead + Phase("Modulated", 1, 15, 0, "P 1") + atoms);
  EXPECT_EQ(A(1).Nki, 2);
  // Each modulation line takes seven slots from 19 on: the first fills 19 to 25, the second 26 to
  // 32, and the codes use the same numbers.
  EXPECT_FLOAT_EQ(V(1, 19), 0.1f);
  EXPECT_FLOAT_EQ(C(1, 19), 21.0f);
  EXPECT_FLOAT_EQ(V(1, 32), 1.7f);
  EXPECT_FLOAT_EQ(C(1, 32), 31.0f);
  EXPECT_EQ(A(1).Dvek[0], 2);
  // The first modulation line ends in 0 2 and the second in 1 1. Both entries are expected as 1
  // here, yet the text written back still shows the 0.
  EXPECT_EQ(Atom_Section_Data().Modulation_Vector[0], (std::vector<int>{1, 1}));
  EXPECT_EQ(Warnings("Occupation factor of atom Mn     is negative !"), 2);
  EXPECT_EQ(Warnings("Some magnetic moment component of atom Mn     exceeds 14 muB!"), 2);
  EXPECT_NE(first.find("   0.10000   0.20000   0.30000   0.40000   0.50000   0.60000   0.70000    0    2 <-DepPar\n"),
            std::string::npos)
      << first;
  // Seven modulation lines are refused from the count on the atom line itself, so the text needs
  // none of them.
  EXPECT_EQ(Read_Text(kHead + Phase("Modulated", 1, 15, 0, "P 1") + "Mn Mn 1 0 0 0 0 0 1 0 7\n 0 0 0 0 0\n"), 100);
  EXPECT_EQ(Msg(1), " Number of modulation lines (Nki) of atom Mn:7");
}

// A magnetic and anisotropic modulated atom (N_type 3): its betas, after its moment, are
// read and written back with their codes, and its modulation line after them.
TEST_F(MagneticAtoms, ModulatedMagneticAnisotropicAtomKeepsItsBetas) {
  const std::string atoms =
      "Mn Mn 1 0 0.1 0.2 0.3 0.5 1.0 3 1\n 11 0 0 0 0\n"
      " 2.5 0 0 0 0 0 0.25\n 21 0 0 0 0 0 0\n"
      " 0.004 0.005 0.006 0.001 -0.002 0.0003\n 31 41 51 0 61 0\n"
      " 0.1 0.2 0.3 0.4 0.5 0.6 0.7 1 1\n 0 0 0 0 0 0 71\n";
  const std::string first = Round_Trip(kHead + Phase("Modulated", 1, 15, 0, "P 1") + atoms);
  EXPECT_EQ(A(1).N_t, 3);
  EXPECT_FLOAT_EQ(V(1, 6), 2.5f);
  const float betas[6] = {0.004f, 0.005f, 0.006f, 0.001f, -0.002f, 0.0003f};
  const float codes[6] = {31, 41, 51, 0, 61, 0};
  // Betas keep slots 13 to 18 in this layout too, directly below the modulation slots that start
  // at 19; slot s pairs with entry s - 13 of the two arrays.
  for (int s = 13; s <= 18; ++s) {
    EXPECT_FLOAT_EQ(V(1, s), betas[s - 13]) << "slot " << s;
    EXPECT_FLOAT_EQ(C(1, s), codes[s - 13]) << "slot " << s;
  }
  EXPECT_FLOAT_EQ(V(1, 19), 0.1f);
  EXPECT_FLOAT_EQ(C(1, 25), 71.0f);
  // The betas and their codes must stand between the moment and the modulation line, since the
  // reader takes the lines in that order.
  EXPECT_NE(first.find("   0.00400   0.00500   0.00600   0.00100  -0.00200   0.00030 <-Betas\n"
                       "     31.00     41.00     51.00      0.00     61.00      0.00\n"
                       "   0.10000   0.20000   0.30000   0.40000   0.50000   0.60000   0.70000    1    1 <-DepPar\n"),
            std::string::npos)
      << first;
}

// The symmetry blocks, local frames, vector flags and d-spacing limits of one file do not
// reach the next.
TEST_F(MagneticAtoms, NextFileStartsClean) {
  Round_Trip(kHead + Phase("NucMag", 4, 10, 0, "P 1") + kNuclearMagnetic);
  // The checks for filled data come before the last reading; without them, the later checks for
  // emptiness would pass even if nothing had ever been stored.
  ASSERT_FALSE(Atom_Section_Data().Frames[0].empty());
  // This second file fills what the first does not: a symmetry block, used vectors, and a
  // d-spacing limit given by DLIM in the phase name.
  std::string text = kHead + Phase("Mag DLIM 1 0.9", 2, 1, 0, "P 1", "", 1, 2) + "   1   1   1   1\n"
                     "  1 0 0 0.0   0 1 0 0.0   0 0 1 0.0\n -1 0 0 0 -1 0 0 0 -1 0.0\n"
                     "Fe1 MFE3 1 1 0.1 0.2 0.3 0.5 1.0 1 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                     "Fe2 MFE3 0 2 0 0 0 0.5 1.0 1 1 1\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  EXPECT_EQ(Read_Text(text + testing::kPatternBlock + kTwoVectors), 0) << Msg(1);
  ASSERT_FALSE(Symmetry_Of(1).Ops.empty());
  ASSERT_FALSE(Atom_Section_Data().Used_Vector[0].empty());
  // A phase with no atoms, symmetry block or vectors supplies nothing that could overwrite the old
  // data, so the values below are empty or 0 only if reading clears them.
  Read_Text(kHead + Phase("Plain", 0, 0, 0, "P 1") + testing::kPatternBlock);
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Msg(1);
  EXPECT_TRUE(Atom_Section_Data().Frames[0].empty());
  EXPECT_TRUE(Atom_Section_Data().Used_Vector[0].empty());
  EXPECT_TRUE(Symmetry_Of(1).Symmetry_Text.empty());
  EXPECT_EQ(Symmetry_Of(1).MagMat, 0);
  EXPECT_EQ(Dlim()[0][0], 0.0f);
}

}  // namespace
}  // namespace rivano
