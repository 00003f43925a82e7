#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/phase_commands.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/pcr/tests/phase_block_support.h"

namespace rivano {
namespace {

using testing::kPatternBlock;
using testing::Get_File;
using testing::Msg;
using testing::Phase;

// The run header with Aut 1 (the constraints on), or with Aut 0.
std::string Head(int aut) {
  std::string h = testing::kHead;
  const std::string job = " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
  h.replace(h.find(job), job.size(), job.substr(0, job.size() - 1) + std::to_string(aut));
  return h;
}

class Constraints : public testing::Phase_Block_Test {
 protected:
  static float Cell_Code(int s) { return Pcr_Model_State().Phase_Pattern_Parameters.C(1, s, 1); }
  std::string Stable(const std::string& text) {
    EXPECT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
    const std::string first = Text();
    EXPECT_EQ(Read_Text(first), 0) << first << Msg(1);
    EXPECT_EQ(Text(), first);
    EXPECT_EQ(Read_Text(first), 0);
    return first;
  }
};

// Site codes, cubic cell codes, the betas of N_t -2, and atoms on one site.
const std::string kCubicAtoms =
    "Na Na 0 0 0 1 1 0 0 0 0\n 1 1 1 1 0\n"
    "Cl Cl 0.1 0 0 1 1 0 0 0 0\n 1 1 1 0 0\n"
    "O O 0.2 0.2 0.2 0.5 1 0 0 -2 0\n 0 0 0 21 0\n"
    "S S 0.1 0 0 1 1 0 0 0 0\n 0 0 0 0 0\n";

TEST_F(Constraints, SitesCellAndBetasWithAut) {
  std::string block = kPatternBlock;
  block.replace(block.find(" 0 0 0 0 0 0\n 1 0 0"), 13, " 1 0 0 0 0 0\n");
  Stable(Head(1) + Phase("Cubic", 4, 0, 0, "P m -3 m") + kCubicAtoms + block);
  // Na at the origin is fixed; Cl at x,0,0 keeps x only.
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(C(1, s), 0.0f) << s;
  EXPECT_GT(C(2, 1), 10.0f);
  EXPECT_EQ(C(2, 2), 0.0f);
  EXPECT_EQ(C(2, 3), 0.0f);
  // O became anisotropic, its B turned into betas with their codes.
  EXPECT_EQ(A(3).N_t, 2);
  EXPECT_EQ(V(3, 4), 0.0f);
  EXPECT_GT(V(3, 13), 0.0f);
  EXPECT_FLOAT_EQ(C(3, 13), 21.0f);
  // S on the site of Cl takes its codes.
  EXPECT_EQ(C(4, 1), C(2, 1));
  // The cubic cell: b and c follow a.
  EXPECT_GT(Cell_Code(6), 10.0f);
  EXPECT_EQ(Cell_Code(7), Cell_Code(6));
  EXPECT_EQ(Cell_Code(8), Cell_Code(6));
}

// A code far beyond any parameter number: the numbering after it stays finite (the
// decoding refuses such numbers later).
TEST_F(Constraints, HugeCodesKeepTheNumberingInRange) {
  std::string block = kPatternBlock;
  block.replace(block.find(" 0 0 0 0 0 0\n 1 0 0"), 13, " 1 0 0 0 0 0\n");
  const std::string atoms = "Na Na 0.1 0 0 1 1 0 0 0 0\n 3e30 1 1 2147483710 0\n";
  ASSERT_EQ(Read_Text(Head(1) + Phase("Cubic", 1, 0, 0, "P m -3 m") + atoms + block), 0) << Msg(1);
  // The numbering goes on from parameter 100000 at most, where a code word keeps its
  // multiplier: the codes it gives are written and read back as they are.
  EXPECT_GE(Cell_Code(6), 1.0e6f);
  EXPECT_LT(Cell_Code(6), 1.0e6f + 100.0f);
  const std::string first = Text();
  ASSERT_EQ(Read_Text(first), 0) << first << Msg(1);
  EXPECT_EQ(Text(), first);
  // Commands that number new parameters after a code of parameter 199999999: read, written
  // and read again, the text is the same.
  ASSERT_EQ(Read_Text(Get_File(std::string(RVS_TEST_DATA) + "/huge_codes_automatic_constraints.pcr")), 0) << Msg(1);
  const std::string again = Text();
  ASSERT_EQ(Read_Text(again), 0) << again << Msg(1);
  EXPECT_EQ(Text(), again);
}

TEST_F(Constraints, NothingWithoutAut) {
  Read_Text(Head(0) + Phase("Cubic", 4, 0, 0, "P m -3 m") + kCubicAtoms + kPatternBlock);
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << Msg(1);
  EXPECT_EQ(C(1, 1), 1.0f);
  EXPECT_EQ(A(3).N_t, -2);
  EXPECT_EQ(C(2, 2), 1.0f);
}

TEST_F(Constraints, CommandsOfThePhase) {
  const std::string commands =
      "COMMANDS\nVARY xyz 0.5\nVARY xyz_O1 b_Fe1\nFIX_   Cu\nSAME     Fe -0.5 O 0.8 Zn\nFIX x_O2\nEND\n";
  const std::string atoms =
      "Fe1 Fe 0.11 0.12 0.13 1 1 0 0 0 0\n 0 0 0 0 0\n"
      "O1 O 0.21 0.22 0.23 1 1 0 0 0 0\n 0 0 0 0 0\n"
      "O2 O 0.31 0.32 0.33 1 1 0 0 0 0\n 0 0 0 0 0\n"
      "Cu1 Cu 0.41 0.42 0.43 1 1 0 0 0 0\n 31 41 51 61 0\n";
  const std::string first = Stable(Head(1) + Phase("Cmds DLIM 1 0.85 DLIM 2 x", 4, 0, 0, "P 1", commands) + atoms + kPatternBlock);
  // VARY xyz 0.5: every coordinate refined with multiplier 0.5, except the fixed x of O2.
  EXPECT_NEAR(std::fabs(C(1, 1)) - 10.0f * std::floor(std::fabs(C(1, 1)) / 10.0f), 0.5f, 1e-4f);
  EXPECT_EQ(C(3, 1), 0.0f);
  EXPECT_GT(C(3, 2), 10.0f);
  // FIX_ Cu: every code of Cu1 is 0.
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(C(4, s), 0.0f);
  // SAME Fe -0.5 O 0.8: Fe takes B 0.5 and one code, both O atoms share another.
  EXPECT_FLOAT_EQ(V(1, 4), 0.5f);
  EXPECT_FLOAT_EQ(V(2, 4), 1.0f);
  EXPECT_EQ(C(2, 4), C(3, 4));
  EXPECT_NE(C(1, 4), C(2, 4));
  EXPECT_NEAR(std::fmod(C(2, 4), 10.0f), 1.0f, 1e-4f);
  // The SAME line is written without its minus sign.
  EXPECT_NE(first.find("SAME     Fe  0.5 O 0.8 Zn\n"), std::string::npos) << first;
  // b_Fe1 numbers the B of Fe1 before SAME gives it the code of its pair.
  EXPECT_GT(C(1, 4), 10.0f);
  // DLIM on the name: the first pair applied, the second not.
  EXPECT_FLOAT_EQ(Dlim()[0][0], 0.85f);
  bool warned = false;
  for (const auto& l : sink_.lines) warned = warned || l.find("Dlim not applied!") != std::string::npos;
  EXPECT_TRUE(warned);
}

// A DLIM pair that applies no d-limit says why in one sentence, naming its line of the file.
TEST_F(Constraints, DlimThatAppliesNoLimitSaysWhy) {
  struct Case {
    const char* command;
    const char* why;
  } cases[] = {
      {"DLIM 1 /", "the pair after DLIM, a slash ends the values before value 2 (dlim): no d-limit is applied"},
      {"DLIM ,0.85", "the pair after DLIM, value 1 (n_pat) is a null: no d-limit is applied"},
      {"DLIM 1 x", "the pair after DLIM cannot be read ('x' is no number): no d-limit is applied"},
      {"DLIM 0 0.85", "the pair after DLIM gives the pattern 0, outside 1..80: no d-limit is applied"},
  };
  const std::string atoms = "Fe1 Fe 0.11 0.12 0.13 1 1 0 0 0 0\n 0 0 0 0 0\n";
  for (const Case& c : cases) {
    sink_.lines.clear();
    const std::string commands = std::string("COMMANDS\n") + c.command + "\nEND\n";
    EXPECT_EQ(Read_Text(Head(1) + Phase("Cmds", 1, 0, 0, "P 1", commands) + atoms + kPatternBlock), 0) << Msg(1);
    bool told = false;
    for (const std::string& l : sink_.lines) told = told || (l.find("line 13 of ") != std::string::npos && l.find(c.why) != std::string::npos);
    EXPECT_TRUE(told) << c.command;
    EXPECT_EQ(Dlim()[0][0], 0.0f) << c.command;
  }
}

// A code whose multiplier is zero ("80": parameter 8 times 0) refines nothing: the site
// constraints drop it, and the commands that refine what is not refined take it as they take
// a zero. The file written after the constraints reads back to itself either way.
TEST_F(Constraints, CodesOfZeroMultiplierAreUnrefinedForTheCommands) {
  const auto Multiplier = [](float c) { return std::fabs(c) - 10.0f * std::floor(std::fabs(c) / 10.0f); };
  struct Case {
    const char* name;
    std::string commands, atom;
    int slot;        // the slot whose code is looked at
    bool refined;    // it is refined after the constraints
  } cases[] = {
      {"coordinate, VARY of the label", "COMMANDS\nVARY xyz_O1\nEND\n", "O1 O 0.21 0.22 0.23 1 1 0 0 0 0\n 0 080 0 0 0\n", 2,
       true},
      {"coordinate, VARY xyz", "COMMANDS\nVARY xyz 0.5\nEND\n", "O1 O 0.21 0.22 0.23 1 1 0 0 0 0\n 0 80 0 0 0\n", 2, true},
      {"coordinate, multiplier below the tolerance", "COMMANDS\nVARY xyz\nEND\n",
       "O1 O 0.21 0.22 0.23 1 1 0 0 0 0\n 0 80.0004 0 0 0\n", 2, true},
      {"coordinate, no command", "", "O1 O 0.21 0.22 0.23 1 1 0 0 0 0\n 0 80 0 0 0\n", 2, false},
      {"beta of an atom made anisotropic, VARY b", "COMMANDS\nVARY b\nEND\n",
       "O1 O 0.21 0.22 0.23 1 1 0 0 -2 0\n 0 0 0 80 0\n", 13, true},
      {"beta, VARY b", "COMMANDS\nVARY b\nEND\n",
       "O1 O 0.21 0.22 0.23 0 1 0 0 2 0\n 0 0 0 0 0\n 0.01 0.01 0.01 0 0 0\n 80 0 0 0 0 0\n", 13, true},
      {"beta, multiplier below the tolerance, VARY b", "COMMANDS\nVARY b\nEND\n",
       "O1 O 0.21 0.22 0.23 0 1 0 0 2 0\n 0 0 0 0 0\n 0.01 0.01 0.01 0 0 0\n 80.005 0 0 0 0 0\n", 13, true},
      // B is not constrained: its code stays as given.
      {"isotropic B, VARY b", "COMMANDS\nVARY b\nEND\n", "O1 O 0.21 0.22 0.23 1 1 0 0 0 0\n 0 0 0 80 0\n", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stable(Head(1) + Phase("Cmds", 1, 0, 0, "P m -3 m", c.commands) + c.atom + kPatternBlock);
    const float code = C(1, c.slot);
    if (c.refined) {
      EXPECT_GT(std::fabs(code), 10.0f);
      EXPECT_GE(Multiplier(code), 0.001f) << code;
    } else if (c.slot <= 3) {
      EXPECT_EQ(code, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(code, 80.0f);
    }
  }
}

TEST_F(Constraints, OppositePropagationVectors) {
  const std::string atoms = "Fe Fe 1 1 0 0 0 0.5 1 1 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n";
  const std::string vectors = " 0.1 0 0\n 0.5 0 0\n";
  const std::string text = Head(1) + Phase("Mag", 1, 1, 0, "P 1", "", 0, -1) + atoms + kPatternBlock + vectors;
  EXPECT_EQ(Read_Text(text), 0) << Msg(1) << Msg(2);
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  ASSERT_EQ(ph.Nvk, 2);
  EXPECT_FLOAT_EQ(ph.Propagation_Vectors[1][0], -0.1f);
  EXPECT_GT(ph.Propagation_Vector_Codes[0][0], 10.0f);
  EXPECT_FLOAT_EQ(ph.Propagation_Vector_Codes[1][0], -ph.Propagation_Vector_Codes[0][0]);
  const std::string first = Text();
  EXPECT_EQ(Read_Text(first), 0) << first << Msg(1);
  EXPECT_EQ(Text(), first);
}

}  // namespace
}  // namespace rivano
