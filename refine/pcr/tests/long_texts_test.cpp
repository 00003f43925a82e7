// Texts as long as the reader takes them, and one character beyond: the control file that
// the writer makes from them reads back to the same model and the same text.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Msg;
using testing::Put_File;

std::string Messages() {
  std::string s;
  for (int k = 1; k <= gemlat::FindFMT_Messages.Count; ++k) s += Msg(k) + "\n";
  return s;
}

class LongTexts : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  // Reads a whole file, writes it, reads that text and writes again; the first text
  // written, empty when a step failed (with a test failure).
  std::string Round_Trip(const std::string& text, const std::string& what) {
    if (Read_Text(text) != 0) {
      ADD_FAILURE() << what << ": first reading\n" << Messages();
      return {};
    }
    Pcr_Text first;
    EXPECT_TRUE(Compose_Control_File(first));
    EXPECT_FALSE(first.Overflow()) << what << ": " << first.Overflow_Line();
    if (Read_Text(first.Joined()) != 0) {
      ADD_FAILURE() << what << ": second reading\n" << first.Joined() << Messages();
      return {};
    }
    EXPECT_EQ(Text(), first.Joined()) << what;
    return first.Joined();
  }
  Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
};

const std::string kHead =
    "COMM long texts\n"
    "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
    "   1   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
    "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
    " 2.4 2.4 0 40 8 0.91 0 0 0 0\n"
    "  5  0.10  1.00  1.00  1.00  1.00     10.0000   0.050000   150.0000   0.000   0.000\n"
    "  0\n"
    " 0.0 0.0 0.0 0.0 0.0 0.0 2.4 0.0 0\n"
    " 10 0 0 0 0 0\n"
    " 0 0 0 0 0 0\n";
const std::string kProfile =
    " 1.0 0.0 0.0 0 0 0 0\n"
    " 81 0 0 0 0 0\n"
    " 0.1 -0.1 0.1 0 0 0 0 0\n"
    " 0 0 0 0 0 0 0\n"
    " 5 6 7 90 90 90\n"
    " 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0 0 0\n";

// The helix of the magnetic examples with its two domain lines given in full.
std::string Helix(const std::string& domain1, const std::string& domain2) {
  return kHead + "!-------\nHelix\nCOMMANDS\n" + domain1 + "\n" + domain2 + "\nEND COMMANDS\n" +
         " 2 0 0 0 0 0 1 0 0 0 0 0 -1 0 1\n 0 0 0 0 1 0 1 0 0 0 0 2 0 0\nP 1\n"
         "Fe1 MFE3 1 1 0.1 0.2 0.3 0.5 1.0 1.5 0.5 0.5 # moment\n 0 0 0 0 0 61 0 0\n 0.1 0.2 0.3 0.6 0 0 0.25\n"
         " 0 0 0 0 0 0 71\nFe2 MFE3 1 1 -0.5 -0.25 0.5 0.5 1.0 1 1 1\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " 0 0 0 0 0 0 0\n" + kProfile +
         " 1 0 0 1 0.01 0 0 0 0.5 91 0 0 0 0\n 0 1 0 -1 0.02 0 0 0 0 0 0 0 0 0\n 0.1 0.0 0.0\n 101 0 0\n"
         "! Chiral fraction + code\n 0.7 111\nFe1 2.5 0.1\n";
}

// A domain line of 132 characters (the reader's width) with its populations, codes and TWIN
// keeps them all when its populations are written in their fields.
TEST_F(LongTexts, MagneticDomainLines) {
  for (std::size_t pad : {0u, 60u, 90u, 96u}) {
    const std::string d1 = "MAGDOM  u,v,w,0.5" + std::string(pad, ' ') + ": 0.6 0.4 11 21";
    const std::string d2 = "MAGDOM -u,v,-w,0.5" + std::string(pad, ' ') + ": 0.4 0.6 0 0 TWIN";
    const std::string first = Round_Trip(Helix(d1, d2), "pad " + std::to_string(pad));
    const auto& set = Pcr_Model_State().Domain_Sets[0];
    ASSERT_EQ(set.domains.size(), 2u) << pad;
    EXPECT_TRUE(set.twin) << pad << first;
    EXPECT_TRUE(set.chirality) << pad;
    EXPECT_FLOAT_EQ(set.domains[0].population[1], 0.4f) << pad << first;
    EXPECT_FLOAT_EQ(set.domains[0].code[1], 21.0f) << pad << first;
    // Lines that fit keep the layout; the others lose the blanks before the ":" first.
    const bool fits = pad + 19 + 36 <= 132;
    EXPECT_EQ(first.find("MAGDOM -u,v,-w,0.5" + std::string(pad, ' ') + ":   0.40000   0.60000") != std::string::npos, fits)
        << pad << first;
  }
  // An operator text that fills the line leaves no room for the populations in any width:
  // the model is not written as a control file that would read otherwise.
  // (The reader takes 30 characters of the operator: the "x" is not read.)
  const std::string op = "MAGDOM  u,v,w,0.5" + std::string(95, ' ') + "x:";
  ASSERT_EQ(Read_Text(Helix(op + "0.6 0.4 11 21", "MAGDOM -u,v,-w,0.5: 0.4 0.6 0 0 TWIN")), 0) << Messages();
  Pcr_Text out;
  ASSERT_TRUE(Compose_Control_File(out));
  EXPECT_TRUE(out.Overflow());
  EXPECT_EQ(out.Overflow_Text(), "A magnetic domain line");
  Put_File("run.pcr", "old text\n");
  EXPECT_FALSE(Save_Control_Text(out, "run.pcr", "run.new", true));
  EXPECT_EQ(testing::Get_File("run.pcr"), "old text\n");
  EXPECT_EQ(Msg(1), " A magnetic domain line is too long for the line that holds it:");
}

// A structural mode phase (Jbt 6) with n amplitudes and the given text after the count on
// the amplitude line.
std::string Mode_Phase(const std::string& name, int n, const std::string& states) {
  std::string t = kHead + "!-------\n" + name + "\n 2 0 0 0 0 0 6 0 0 0 0 0 0 0 0\nP n m a\n"
                  "Mn  Mn  0.0 0.0 0.5 0.3 0.5 0 0 0 0\n 0 0 0 0 0\nO1  O   0.25 0.25 0.0 0.5 0.5 0 0 0 0\n 0 0 0 0 0\n"
                  "V_MODES 1\n 1 O1 GM4+ 0.1 0.0 0.0 1.0\nA_MODES " + std::to_string(n) + " " + states + "\n";
  for (int m = 1; m <= n; ++m) t += " A" + std::to_string(m) + " 0.01 0\n";
  return t + kProfile;
}

// The states of the amplitudes as a list of modes: as many entries as the line holds, with
// numbers of three digits and a sign, fill 512 columns only when written one blank apart.
TEST_F(LongTexts, AmplitudeLineOfModeNumbers) {
  for (int entries : {3, 50, 99}) {
    std::string list = std::to_string(entries);
    for (int k = 1; k <= entries; ++k) list += " " + std::to_string(k % 2 ? -(100 + k) : 100 + k);
    const std::string first = Round_Trip(Mode_Phase("Distorted perovskite", 250, list), std::to_string(entries));
    const Phase_Modes& md = Modes_Of(1);
    ASSERT_EQ(md.N_amplitudes, 250);
    EXPECT_EQ(md.States[0], -1);
    EXPECT_EQ(md.States[100], 0);     // mode 101: fixed
    EXPECT_EQ(md.States[101], 1);     // mode 102: refined
    EXPECT_EQ(md.States[99 + entries], entries % 2 ? 0 : 1) << entries;
    EXPECT_EQ(md.States[100 + entries], -1) << entries;
    for (const std::string& l : {first}) {
      const std::size_t at = l.find("A_MODES");
      ASSERT_NE(at, std::string::npos);
      EXPECT_LE(l.find('\n', at) - at, 512u) << entries << l.substr(at, l.find('\n', at) - at);
    }
  }
}

// A structural mode phase's name gets "FIX xyz" in columns 32-38 or one blank after the
// name; where the 164 columns of the name line leave no room for that, in place of "VARY
// xyz" or straight after the name. A name that leaves no room at all is not cut.
TEST_F(LongTexts, ModePhaseNames) {
  const struct {
    std::string name, written;
  } cases[] = {
      {"Perovskite", "Perovskite                     FIX xyz"},
      {std::string(156, 'n'), std::string(156, 'n') + " FIX xyz"},
      {std::string(157, 'n'), std::string(157, 'n') + "FIX xyz"},
      {"P VARY xyz " + std::string(153, 'n'), "P FIX xyz  " + std::string(153, 'n')},
      {"P VARY xyz " + std::string(140, 'n'), "P          " + std::string(140, 'n') + " FIX xyz"},
  };
  for (const auto& c : cases) {
    Round_Trip(Mode_Phase(c.name, 3, "1 1 1"), c.name);
    EXPECT_EQ(Ph(1).Phase_Name, c.written);
  }
  // 158 characters: the keyword cannot stand on the name line.
  ASSERT_EQ(Read_Text(Mode_Phase(std::string(158, 'n'), 3, "1 1 1")), 0) << Messages();
  Pcr_Text out;
  ASSERT_TRUE(Compose_Control_File(out));
  EXPECT_EQ(out.Overflow_Text(), "The phase name");
  EXPECT_EQ(out.Overflow_Line(), std::string(158, 'n') + " FIX xyz");
}

// The operator lines of a symmetry block are kept as the reader takes them: an operator
// standing after many blanks is written back whole.
TEST_F(LongTexts, SymmetryTextLines) {
  const std::string block =
      kHead + "!-------\nText\n 0 0 0 0 0 0 15 0 3 0 0 0 0 0 0\nC 1\n   2   1   2   1   1\nSYMM x,y,z\n"
              "dsym u,v,w,0\nmsym u,v,w,0.5\n";
  for (std::size_t indent : {0u, 200u, 240u, 250u}) {
    const std::string op = std::string(indent, ' ') + "SYMM -x,y+1/2,-z";
    const std::string text = block + op + "\ndsym -u,v,-w,0\nmsym -u,v,-w,0\n" + kProfile;
    const std::string first = Round_Trip(text, std::to_string(indent));
    EXPECT_NE(first.find("\n" + op + "\n"), std::string::npos) << indent;
    EXPECT_EQ(Symmetry_Of(1).Operator_Text.size(), 2u) << indent;
  }
}

}  // namespace
}  // namespace rivano
