// What the reader keeps per phase and per file: symmetry-mode tables of the phase that has
// the modes, restraint ends matched to the atoms of their phase, and nothing of one file
// left for the next.
#include <string>

#include <gtest/gtest.h>

#include "lib/symmetry/lattice_centring.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/tests/pcr_test_support.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {
namespace {

using testing::Msg;

std::string Head(int nph) {
  return "COMM state\n"
         " 0 7 " + std::to_string(nph) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
         " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
         " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
         " 1 0.1 1 1 1 1 10 0.02 120\n"
         " 0\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}
const std::string kPatternBlock =
    " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 5 6 7 90 90 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
// A phase of one Fe atom: plain (Jbt 0) or described by n polarisation vectors (Jbt 6).
std::string Fe_Phase(int vectors) {
  std::string s = "Fe phase\n " + std::string(vectors ? "1 0 0 0 0 0 6" : "1 0 0 0 0 0 0") + " 0 0 0 0 0 0 0 0\nP 1\n"
                  "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n";
  if (vectors) {
    s += "V_MODES " + std::to_string(vectors) + "\n";
    for (int v = 1; v <= vectors; ++v) s += " " + std::to_string(v) + " Fe GM1+ 1 0 0 1\n";
    s += "A_MODES " + std::to_string(vectors) + " " + std::to_string(vectors) + "\n";
    for (int v = 1; v <= vectors; ++v) s += " A" + std::to_string(v) + " 0.1 0\n";
  }
  return s + kPatternBlock;
}

class ReaderState : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  int Warnings(const std::string& text) const {
    int n = 0;
    for (const auto& l : sink_.lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(ReaderState, ModeTablesBelongToThePhaseThatHasModes) {
  // Modes in phase 2 only, and a later mode phase with more vectors than an earlier one.
  for (const std::string& text : {Head(2) + Fe_Phase(0) + Fe_Phase(2), Head(3) + Fe_Phase(1) + Fe_Phase(0) + Fe_Phase(3)}) {
    ASSERT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2);
    const std::string first = Text();
    ASSERT_EQ(Read_Text(first), 0) << Msg(1);
    EXPECT_EQ(Text(), first);
    EXPECT_TRUE(Mode_Blocks().Mode_Phase_Flag);
  }
  EXPECT_EQ(Modes_Of(1).N_vector_modes, 1);
  EXPECT_TRUE(Modes_Of(2).Vectors.empty());
  ASSERT_EQ(Modes_Of(3).Vectors.size(), 3u);
  EXPECT_EQ(Modes_Of(3).Vectors[2].Nm, 3);
  EXPECT_EQ(Pcr_Model_State().Phases[2].Furth, 3);
  // The next file without modes keeps none of them, nor the reflection counts of a run,
  // down to a single value left in the last phase.
  Reflection_Count()(2, 1) = 57;
  Modes_Of(16).States.back() = 5;
  Modes_Of(15).Max_Magnetic_Amplitude = 3.0f;
  ASSERT_EQ(Read_Text(Head(1) + Fe_Phase(0)), 0) << Msg(1);
  EXPECT_EQ(Reflection_Count()(2, 1), 0);
  EXPECT_FALSE(Mode_Blocks().Mode_Phase_Flag);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(Modes_Of(p).N_vector_modes, 0);
    EXPECT_EQ(Modes_Of(p).N_amplitudes, 0);
    EXPECT_TRUE(Modes_Of(p).Amplitude_Names.empty());
  }
  for (int p = 1; p <= 16; ++p) EXPECT_TRUE(Modes_Of(p) == Phase_Modes{}) << "phase " << p;
}

TEST_F(ReaderState, RestraintEndsMatchTheAtomsOfTheirPhase) {
  // Phase 2 has atoms O1 and Fe; its restraints name Fe, O1, a label of phase 1 and one of
  // no phase.
  const std::string phase2 =
      "Second\n 2 3 1 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n"
      "O1 O 0.5 0.5 0.5 0.5 1 0 0 0 0\n 0 0 0 0 0\n"
      "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n" +
      kPatternBlock +
      "Fe     O1       1   0.00000   0.00000   0.00000   2.00000   0.01000\n"
      "Fe     Mn1      1   0.00000   0.00000   0.00000   2.00000   0.01000\n"
      "Zz     Fe       1   0.00000   0.00000   0.00000   2.00000   0.01000\n"
      "O1     Fe     O1       1   1  0.0 0.0 0.0  0.0 0.0 0.0  90.0 1.0\n";
  const std::string phase1 = "First\n 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\nMn1 Mn 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n" +
                             kPatternBlock;
  ASSERT_EQ(Read_Text(Head(2) + phase1 + phase2), 0) << Msg(1) << "\n" << Msg(2);
  const Phase_Restraints& r = Restraints_Of(2);
  ASSERT_EQ(r.Distances.size(), 3u);
  // Run-wide numbers: Mn1 is atom 1, O1 atom 2, Fe atom 3.
  EXPECT_EQ(r.Distances[0].Atoms, (std::array<int, 2>{3, 2}));
  EXPECT_EQ(r.Distances[1].Atoms, (std::array<int, 2>{3, 0}));   // Mn1 is not an atom of phase 2
  EXPECT_EQ(r.Distances[2].Atoms, (std::array<int, 2>{0, 3}));
  ASSERT_EQ(r.Angles.size(), 1u);
  EXPECT_EQ(r.Angles[0].Atoms, (std::array<int, 3>{2, 3, 2}));
  EXPECT_EQ(Warnings("WARNING: the distance restraint atom Mn1 matches no atom of phase 2"), 1);
  EXPECT_EQ(Warnings("WARNING: the distance restraint atom Zz matches no atom of phase 2"), 1);
  EXPECT_EQ(Warnings("matches no atom"), 2);
  // Read again with the restraint ends renamed: no number of the first reading is kept.
  std::string renamed = Head(2) + phase1 + phase2;
  renamed.replace(renamed.find("Fe     O1 "), 10, "Xx     O1 ");
  ASSERT_EQ(Read_Text(renamed), 0) << Msg(1);
  EXPECT_EQ(Restraints_Of(2).Distances[0].Atoms, (std::array<int, 2>{0, 2}));
  // A restraint line that ends before its labels is a malformed line (blank labels would be
  // written back as a line that no longer reads).
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"Fe     Mn1      1   0.00000   0.00000   0.00000   2.00000   0.01000", "Fe"},
           {"O1     Fe     O1       1   1  0.0 0.0 0.0  0.0 0.0 0.0  90.0 1.0", "O1     Fe"}}) {
    std::string cut = Head(2) + phase1 + phase2;
    cut.replace(cut.find(from), from.size(), to);
    EXPECT_EQ(Read_Text(cut), 100) << to;
    EXPECT_EQ(Msg(1).rfind(" Missing atom label of a", 0), 0u) << Msg(1);
  }
}


TEST_F(ReaderState, QuirksThatStoredFilesRelyOn) {
  for (const char* title : {"COMM t", "comm t"}) {
    std::string text = Head(1) + Fe_Phase(0);
    text.replace(0, text.find('\n'), title);
    text.replace(text.find(" 40 8 0.91"), 10, " 40 2 0.91");
    ASSERT_EQ(Read_Text(text), 0) << Msg(1);
    // Wdt below 3 is read as 3, and written so.
    EXPECT_FLOAT_EQ(Pcr_Model_State().Head.Inst[0].Wdt, 3.0f);
    // Only "COMM" in capitals keeps the single-pattern form on writing.
    const bool single = std::string(title).rfind("COMM", 0) == 0;
    EXPECT_EQ(Text().find("\nNPATT ") == std::string::npos, single) << title;
  }
}

TEST_F(ReaderState, ShubnikovGroupTextSetsTheLatticeOfTheSymmetryModule) {
  // One centring and one anti-centring translation: three lattice points with the null one.
  // The file ends at the atom line, so the lattice left is the one the group text set.
  const std::string text = Head(1) + "Shubnikov\n 1 0 0 0 0 0 10 0 2 0 0 0 0 0 0\n"
                           "P2'  number: 3.3  <--Magnetic Space Group\n"
                           "N_Clat\n2 1 1 1\nCentring vectors\n 0.5 0.5 0\nAnti-Centring vectors\n 0 0 0.5\n"
                           "OP x,y,z,+1\nOP -x,y,-z,-1\n!Atom Typ\n";
  gemlat::Reset_Current_Lattice();
  EXPECT_EQ(Read_Text(text), -1) << Msg(1) << "\n" << Msg(2);
  EXPECT_EQ(gemlat::Current_Num_Lattice, 3);
  EXPECT_EQ(gemlat::Current_Lattice_Vectors[1], (gemlat::Vec3f{0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(gemlat::Current_Lattice_Vectors[2], (gemlat::Vec3f{0.0f, 0.0f, 0.5f}));
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  EXPECT_EQ(ph.Space_Group.Num_Lattice, 3);
}

TEST_F(ReaderState, DataFileNamesBelongToTheirFile) {
  testing::Put_File("b.dat", "");
  // Two patterns named; the header alone (the file then ends).
  Read_Text("T\nNPATT 2 1 1\nW_PAT 1 1\n 1 0 0 0 0 0 0\n 0 7 0 0 0 0 0 0 0 0 0 0 0 0\n"
            " 0 7 0 0 0 0 0 0 0 0 0 0 0 0\na.dat\nb.dat\n 0 1 0 0 0 0\n 0 0 0 0 0 0 1 0 0 0 0\n"
            " 0 0 0 0 0 0 1 0 0 0 0\n");
  ASSERT_EQ(Pcr_Model_State().Head.Files[1].Data_Name, "b");
  // The next file has one pattern: the second name is gone, the first is the run's.
  ASSERT_EQ(Read_Text(Head(1) + Fe_Phase(0)), 0) << Msg(1);
  EXPECT_EQ(Pcr_Model_State().Head.Files[1].Data_Name, "");
  EXPECT_EQ(Pcr_Model_State().Head.Files[1].Data_Ext, "");
  EXPECT_EQ(Pcr_Model_State().Head.Files[0].Data_Name, "a");
}

}  // namespace
}  // namespace rivano
