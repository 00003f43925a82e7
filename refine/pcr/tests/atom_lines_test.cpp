#include <array>
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/atom_lines.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/tests/phase_block_support.h"

namespace rivano {
namespace {

using testing::Msg;

using testing::After_Atoms;
using testing::kHead;
using testing::Phase;

class AtomLines : public testing::Phase_Block_Test {};

// Every nuclear line kind in one phase: betas, form factors with SASH records of both
// kinds (twelve klj pairs), betas after form factors, comments with CONN, N_t -2, and the
// cell-transformation lines.
const std::string kNuclear =
    kHead + Phase("Nuclear", 5, 0, 2, "P m m m") +
    "Fe1    Fe+3   0.1 0.2 0.3 0.5 1.0 0 0 2 1  # CONN FE+3 o-2 bond\n"
    "   11.0 21.0 31.0 0 0\n"
    " 0.01 0.02 0.03 0.004 0.6 0\n 41 51 61 71 81 0\n"
    "S1 SASH 0.5 0.5 0.5 0.3 0.25 0 0 4 7\n 0 0 0 0 0\n"
    " 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 8 9 10 11 12 13 14\n 0 0 0 0 0 0 0\n"
    "YLMP 2 0 0 0 0 0 0 0 0 0\n 1 0 1 2 -1 0\n"
    "S2 SASH 0.1 0.1 0.1 0.3 0.25 0 0 5 0\n 0 0 0 0 0\n"
    " 1 2 3 4 5 6 7\n 0 0 0 0 0 0 0\n 8 9 10 11 12 13 14\n 0 0 0 0 0 0 0\n"
    "klj 12 0 1 0 -1 0 0 0 0 1\n 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10 10 11 11 12 12\n"
    " 0.001 0.002 0.003 0 0 0\n 0 0 0 0 0 0\n"
    "O1 O 0.5 0 0 1.2 1 0 0 -2 0 #CONN fe3+ o\n 0 0 0 0 0\n"
    "O2 O 1.25 0 0 -1.0 -0.5 0 0 0 0\n 0 0 0 0 0\n"
    " 2 0 0 0.5\n 0 1 0 0\n 0 0 1 0.25\n";

TEST_F(AtomLines, NuclearLayoutReadsAndWritesBack) {
  const std::string first = Round_Trip(kNuclear);
  ASSERT_TRUE(After_Atoms());
  EXPECT_EQ(A(1).Label, "Fe1");
  EXPECT_EQ(A(1).Type, "Fe+3");
  EXPECT_EQ(A(1).Comment, "# CONN Fe   O   bond");
  EXPECT_FLOAT_EQ(C(1, 3), 31.0f);
  EXPECT_FLOAT_EQ(V(1, 17), 0.6f);
  EXPECT_FLOAT_EQ(C(1, 17), 81.0f);
  // SASH atoms take their record numbers as Spc; the kinds are kept in lower case and a
  // frame of small values becomes the identity.
  EXPECT_EQ(A(2).Spc, 1);
  EXPECT_EQ(A(3).Spc, 2);
  const auto& sash = Atom_Section_Data().Sash[0];
  ASSERT_EQ(sash.size(), 2u);
  EXPECT_EQ(sash[0].Kind, "ylmp");
  EXPECT_EQ(sash[0].Frame, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(sash[0].Terms[1], (std::array<int, 3>{2, -1, 0}));
  EXPECT_EQ(sash[1].Kind, "klj");
  EXPECT_EQ(sash[1].N, 12);
  EXPECT_EQ(sash[1].Terms[11], (std::array<int, 3>{12, 12, 0}));
  EXPECT_FLOAT_EQ(V(3, 13), 0.001f);
  EXPECT_FLOAT_EQ(V(2, 32), 14.0f);
  // fe3+: the two-letter symbol Fe, then the single character 3 whose sign is blanked.
  EXPECT_EQ(A(4).Comment, "#CONN Fe3  o");
  EXPECT_EQ(A(4).N_t, -2);
  const auto& tr = Atom_Section_Data().Transform[0];
  EXPECT_FLOAT_EQ(tr.M[0][0], 2.0f);
  EXPECT_FLOAT_EQ(tr.T[2], 0.25f);
  // Warnings: X 1.25, the beta 0.6; none for Biso -1.0 or Occ -0.5.
  int coord = 0, beta = 0, other = 0;
  for (const auto& l : sink_.lines) {
    if (l.find("Fractional coordidate of atom O2     exceeds 1.2!") != std::string::npos) ++coord;
    else if (l.find("Some anisotropic Beta of atom Fe1    exceeds 0.5!") != std::string::npos) ++beta;
    else if (l.find("Warning") != std::string::npos) ++other;
  }
  EXPECT_EQ(coord, 2);   // once per reading
  EXPECT_EQ(beta, 2);
  EXPECT_EQ(other, 0);
  // The written lines.
  EXPECT_NE(first.find("Fe1    Fe+3    0.10000  0.20000  0.30000  0.50000   1.00000   0   0   2    1  # CONN Fe   O   bond\n"
                       "                 11.00    21.00    31.00     0.00      0.00\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("ylmp  2  1.0000  0.0000  0.0000  0.0000  1.0000  0.0000  0.0000  0.0000  1.0000\n"
                       "   1  0  1   2 -1  0\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("    1  1    2  2    3  3    4  4    5  5    6  6    7  7    8  8    9  9   10 10   11 11   12 12\n"),
            std::string::npos);
  EXPECT_NE(first.find(" <- Betas 11,22,33,12,13,21\n"), std::string::npos);
  EXPECT_NE(first.find("! IT convention : (a',b',c') = (a, b, c) . M \n   2.0   0.0   0.0   0.5000\n"), std::string::npos);
  // An atom whose N_t is -2 has no beta lines, on the file or written.
  const std::size_t o1 = first.find("O1 ");
  ASSERT_NE(o1, std::string::npos);
  EXPECT_EQ(first.substr(first.find('\n', first.find('\n', o1) + 1) + 1, 3), "O2 ");
  // An atom without comment ends after Spc and two blanks.
  EXPECT_NE(first.find("   0   0   0    0  \n"), std::string::npos);
}

TEST_F(AtomLines, ProfileMatchingAndReflectionFilePhases) {
  // Jbt 2 with atoms: every code of its atoms becomes 0. Jbt 3 has no atom lines at all.
  std::string text = kHead + Phase("Profile", 1, 2, 0, "P 1") + "C C 0 0 0 1 1 0 0 0 0\n 11 21 31 41 51\n";
  Round_Trip(text);
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(C(1, s), 0.0f);
  text = kHead + Phase("Le Bail", 3, 3, 0, "P 1");
  EXPECT_EQ(Round_Trip(text).find("!Atom"), std::string::npos);
  EXPECT_EQ(A(1).Label, "");
}

TEST_F(AtomLines, FaultsStopWithTheLine) {
  const std::string base = kHead + Phase("F", 1, 0, 0, "P 1");
  const std::string ff = " 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  struct Case {
    std::string text;
    int code;
    std::string message;
  } cases[] = {
      {base + "S SASH 0 0 0 0 1 0 0 4 0\n" + ff + "abc 1 0 0 0 0 0 0 0 0 0\n 1 1 1\n", 100,
       " Error in the type of SASH! allowed types: ylmp or klj !"},
      {base + "S SASH 0 0 0 0 1 0 0 4 0\n" + ff + "ylmp 13 0 0 0 0 0 0 0 0 0\n 1 1 1\n", 100,
       " Number of SASH terms of atom S:13"},
      {base + "Fe Fe 0 0 0 0 1 0.5 0 0 0\n 0 0 0 0 0\n", 3, ""},
      {base + "Fe Fe 0 0 0 0 1 0 0 0 0\n", -1, ""},
      {base + " Fe\n 0 0 0 0 0\n", 100, " An atom line needs a label and a scattering type. Phase:   1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read_Text(c.text), c.code) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(Msg(1), c.message);
    }
  }
  // The malformed atom line is line 14 of its file.
  Read_Text(cases[2].text);
  EXPECT_NE(testing::Last_Msg().find("line:     14"), std::string::npos) << testing::Last_Msg();
}

// A SASH frame of values beyond the range of int is a frame given, not one of small values
// that becomes the identity (nor a conversion past the ends of int).
TEST_F(AtomLines, SashFrameBeyondTheRangeOfIntIsKept) {
  const std::string ff = " 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  const std::string text = kHead + Phase("F", 1, 0, 0, "P 1") + "S SASH 0 0 0 0 1 0 0 4 0\n" + ff +
                           "ylmp 1 3e9 0 0 0 -3e9 0 0 0 1e30\n 1 1 1\n" + testing::kPatternBlock;
  ASSERT_EQ(Read_Text(text), 0) << Msg(1);
  const auto& sash = Atom_Section_Data().Sash[0];
  ASSERT_EQ(sash.size(), 1u);
  EXPECT_EQ(sash[0].Frame, (std::array<float, 9>{3e9f, 0, 0, 0, -3e9f, 0, 0, 0, 1e30f}));
  // and a frame of small values still becomes the identity
  ASSERT_EQ(Read_Text(kHead + Phase("F", 1, 0, 0, "P 1") + "S SASH 0 0 0 0 1 0 0 4 0\n" + ff +
                      "ylmp 1 0.2 0 0 0 0.3 0 0 0 0.4\n 1 1 1\n" + testing::kPatternBlock),
            0)
      << Msg(1);
  EXPECT_EQ(Atom_Section_Data().Sash[0][0].Frame, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(AtomComments, ConnNormalisation) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"# CONN FE+3 o-2 x", "# CONN Fe   O   x"},
      {"#conn fe3+ o", "#conn Fe3  o"},
      {"# CONN o s", "# CONN O S"},
      {"# CONN ca", "# CONN Ca"},
      {"# no instruction fe", "# no instruction fe"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    Normalise_Conn_Comment(s);
    EXPECT_EQ(std::string(ftext::Trim(s)), c.out) << c.in;
  }
}

// The COMMANDS block after a phase name: lines kept as written, keywords decoded.
TEST_F(AtomLines, CommandsBlock) {
  const std::string commands =
      "!\nCOMMANDS\nCONTENT Fe 4 O 6\nLAYER_B 3  MAG_ONLY\n! a comment kept\n nn_grid 10 20 30 layer_a 2\nEND\n";
  const std::string text = kHead + Phase("Cmd", 1, 0, 0, "P 1", commands) + "O1 O 0.5 1.5 0 0 1 0 0 0 0\n 0 0 0 0 0\n";
  const std::string first = Round_Trip(text);
  const Phase_Commands& pc = Commands_Of(1);
  EXPECT_EQ(pc.Command_Count(), 4);
  EXPECT_EQ(pc.Command_Lines[2], "! a comment kept");
  EXPECT_TRUE(pc.Content_Given);
  ASSERT_EQ(Phase_Command_Data().Content.size(), 2u);
  EXPECT_EQ(Phase_Command_Data().Content[1].Symbol, "O");
  EXPECT_EQ(Phase_Command_Data().Content[1].Number, 6);
  EXPECT_EQ(Phase_Command_Data().Content[0].Z, 26);
  // The last layer keyword read wins; MAG_ONLY beside LAYER_B is not handled.
  EXPECT_EQ(pc.Layer_Axis, 1);
  EXPECT_EQ(pc.Layer_Order, 2);
  EXPECT_FALSE(pc.Mag_Only);
  EXPECT_EQ(pc.Density_Grid, (std::array<int, 3>{10, 20, 30}));
  EXPECT_NE(first.find("Cmd\n!\nCOMMANDS\nCONTENT Fe 4 O 6\nLAYER_B 3  MAG_ONLY\n! a comment kept\n"
                       " nn_grid 10 20 30 layer_a 2\nEND COMMANDS\n"),
            std::string::npos)
      << first;
  // Y 1.5 is checked (the stacking axis is a); a layered coordinate is not.
  int warned = 0;
  for (const auto& l : sink_.lines) warned += l.find("Fractional coordidate") != std::string::npos;
  EXPECT_EQ(warned, 2);
}

TEST_F(AtomLines, MagneticDomainsAndTheirPopulations) {
  const std::string commands =
      "COMMANDS\nMAGDOM  u,v,w,0 : 0.6 0.4 11.0 21.0\nMAGDOM -u,v,-w,0.5: 0.3 0.7 31.0 41.0 TWIN\n"
      "MAGDOMT -x,y,-z+1/2 : 0.2 0.8 0 0\nEND COMMANDS\n";
  const std::string text = kHead + Phase("Dom", 0, 0, 0, "P 1", commands);
  const std::string first = Round_Trip(text);
  const Magnetic_Domain_Set& set = Pcr_Model_State().Domain_Sets[0];
  EXPECT_EQ(Pcr_Model_State().Phases[0].Domain_Set_Of_Phase, 1);
  ASSERT_EQ(set.domains.size(), 3u);
  EXPECT_TRUE(set.chirality);
  EXPECT_TRUE(set.twin);
  EXPECT_TRUE(set.translations);
  EXPECT_EQ(set.domains[1].rotation[0][0], -1);
  EXPECT_FLOAT_EQ(set.domains[2].translation[2], 0.5f);
  EXPECT_FLOAT_EQ(set.domains[1].population[1], 0.7f);
  EXPECT_NE(first.find("MAGDOM  u,v,w,0 :   0.60000   0.40000   11.00   21.00    TWIN\n"), std::string::npos) << first;
  // The last population of the last domain is fixed on writing.
  EXPECT_NE(first.find("MAGDOMT -x,y,-z+1/2 :   0.20000   0.80000    0.00    0.00    TWIN\n"), std::string::npos);
}

// A field of an atom line that cannot be read is named with its atom and phase: by its
// label, or by its number in the layouts read before the label is known.
TEST_F(AtomLines, ARefusedFieldNamesItsAtom) {
  struct Case {
    std::string text, field;
  } cases[] = {
      {kHead + Phase("N", 1, 0, 0, "P 1") + "O1 O 0.5 0 0 x 1 0 0 0 0\n 0 0 0 0 0\n", "Biso of atom 1 of phase 1 (field 6"},
      {kHead + Phase("N", 1, 0, 0, "P 1") + "O1 O 0.5 0 0 0.5 1 0 0 0 0\n 0 0 0 y 0\n", "Code(Biso) of atom O1 of phase 1 (field 4"},
      {kHead + Phase("NucMag", 1, 10, 0, "P 1") + "Fe1 MFE3 1 0 0.1 0.2 0.3 x -0.2 3 0\n 0 0 0 0 0\n",
       "Biso of atom 1 of phase 1 (field 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_NE(Read_Text(c.text), 0);
    std::string all;
    for (int k = 1; k <= 5; ++k) all += Msg(k) + "\n";
    EXPECT_NE(all.find(" => The field refused: " + c.field), std::string::npos) << all;
  }
}

TEST_F(AtomLines, CommandFaults) {
  struct Case {
    std::string commands;
    std::string message;
  } cases[] = {
      {"COMMANDS\nNN_GRID 1 x\nEND\n", " Error reading the grid for density map in phase number:   1"},
      {"COMMANDS\nLAYER_C\nEND\n", " Error reading the order of the supercell in layered structure. Phase:   1"},
      {"COMMANDS\nMAGDOM u,v,w,0 0.5 1\nEND\n", " Error reading population of magnetic domains. Phase:   1"},
      {"COMMANDS\nFILE_HKL 2 x.hkl\nEND\n", " Pattern number of the FILE_HKL command of phase 1:2"},
      {"COMMANDS\nFILE_HKL my file.hkl\nEND\n", " => Error opening the file my file.hkl when checking space group"},
      {"COMMANDS\nCONTENT Fe 1\n", " End of file inside the COMMANDS block of Phase:   1"},
  };
  for (const Case& c : cases) {
    const int jbt = c.commands.find("FILE_HKL") != std::string::npos ? 3 : 0;
    EXPECT_EQ(Read_Text(kHead + Phase("F", 0, jbt, 0, "P 1", c.commands)), 100) << c.commands;
    EXPECT_EQ(Msg(1), c.message);
  }
  std::string many = "COMMANDS\n";
  for (int k = 0; k < 21; ++k) many += "MAG_MERGE\n";
  EXPECT_EQ(Read_Text(kHead + Phase("F", 0, 0, 0, "P 1", many + "END\n")), 100);
  EXPECT_EQ(Msg(1), " Too many command lines for Phase:   1 # limited to:  20");
}

// The cell on the second line of a reflection file: the blank after "CELL:" is passed over,
// a number written right after the colon is read whole, and a line that gives no cell keeps
// the control file's, said naming the file and its line 2.
TEST_F(AtomLines, ReflectionFileCellAfterTheColon) {
  struct Case {
    const char* line;
    bool found;
    float a;   // the first edge taken
  } cases[] = {
      {"!  SPGR: P 1;  CELL:      7.10000     7.10000     7.20000    90.00000    90.00000    90.00000", true, 7.1f},
      {"CELL:7.1 7.1 7.2 90 90 90", true, 7.1f},
      {"CELL:17.1 7.1 7.2 90 90 90", true, 17.1f},
      {"CELL:-7.1 7.1 7.2 90 90 90", true, -7.1f},
      {"CELL:.5 7.1 7.2 90 90 90", true, 0.5f},
      {"CELL:,7.1 7.1 7.2 90 90 90", true, 7.1f},
      {"CELL:", false, 5.0f},
      {"CELL: 7.1 7.1 7.2 /", false, 5.0f},
  };
  for (const Case& c : cases) {
    testing::Put_File("cell.hkl", std::string("reflections\n") + c.line + "\n   1   0   0   6   100.00\n");
    sink_.lines.clear();
    std::array<float, 6> cell{5, 5, 5, 90, 90, 90};
    bool found = false;
    ASSERT_TRUE(Hkl_File_Cell("cell.hkl", cell, found)) << c.line;
    EXPECT_EQ(found, c.found) << c.line;
    EXPECT_FLOAT_EQ(cell[0], c.a) << c.line;
    bool told = false;
    for (const std::string& l : sink_.lines) told = told || l.find("line 2 of cell.hkl: the cell after CELL:") != std::string::npos;
    EXPECT_EQ(told, !c.found) << c.line;
  }
}

TEST_F(AtomLines, ReflectionFileGivesTheSymbol) {
  testing::Put_File("my file.hkl", "title\n Space group: P 21 21 21 ; cell\n");
  const std::string text = kHead + Phase("Hkl", 0, 3, 0, "P 1", "COMMANDS\nFILE_HKL my file.hkl\nEND\n");
  Round_Trip(text);
  EXPECT_EQ(Commands_Of(1).Hkl_File_Name[0], "my file.hkl");
  EXPECT_EQ(Pcr_Model_State().Phases[0].Space_Group_Symbol, "P 21 21 21");
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// Nothing of the atoms, commands or domains of one file reaches the next one read.
TEST_F(AtomLines, NextFileStartsClean) {
  const std::string commands = "COMMANDS\nLAYER_A 2\nMAGDOM  u,v,w,0 : 0.6 11.0\nEND\n";
  Read_Text(kHead + Phase("One", 0, 0, 0, "P 1", commands));
  ASSERT_TRUE(After_Atoms());
  Read_Text(kNuclear);
  ASSERT_TRUE(After_Atoms());
  ASSERT_EQ(Atom_Section_Data().Sash[0].size(), 2u);
  Read_Text(kHead + Phase("Two", 0, 0, 0, "P 1"));
  ASSERT_TRUE(After_Atoms());
  EXPECT_EQ(Commands_Of(1).Command_Count(), 0);
  EXPECT_EQ(Commands_Of(1).Layer_Axis, 0);
  EXPECT_TRUE(Pcr_Model_State().Domain_Sets[0].domains.empty());
  EXPECT_EQ(Pcr_Model_State().Phases[0].Domain_Set_Of_Phase, 0);
  EXPECT_TRUE(Atom_Section_Data().Sash[0].empty());
  EXPECT_EQ(Atom_Section_Data().Transform[0].M[0][0], 1.0f);
  EXPECT_EQ(A(1).Comment, "");
  EXPECT_EQ(Text().find("COMMANDS"), std::string::npos);
}

}  // namespace
}  // namespace rivano
