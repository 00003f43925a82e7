// The current structure of a symmetry-mode phase for the viewer: the heading lines, the
// mode-displaced positions in their columns, the colour names turned into their values and
// the bond, connectivity and polyhedron directives after the atoms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine/anneal/anneal_frames.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

class Current_Structure : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_Phase_Pattern_Defaults();
    Pcr_Model& m = Pcr_Model_State();
    m.Atom_Parameters.Size_For_Atom_Limit();
    for (Atom_Record& a : m.Atoms) a = Atom_Record{};
    Phase_Record& ph = m.Phases[0];
    ph.Jbt = 6;
    ph.Nat = 3;
    ph.Space_Group.HM_Symbol = "P m -3 m";
    ph.Cell.Lengths = {3.9f, 3.9f, 3.9f};
    ph.Cell.Angles = {90, 90, 90};
    Atom(1, "Ti1", "TI", {0.5f, 0.5f, 0.5f}, "# COLOR RED       BOND Ti1 O1 1.5 2.2 CONN O1 Ti1 0.0 2.1");
    Atom(2, "O1", "O", {0.5f, 0.5f, 0.0f}, "# color DARKGREEN POLY Ti1 O1");
    Atom(3, "Sr1", "SR", {0.0f, 0.0f, 0.0f}, "# COLOR RED 2");
    Phase_Modes& md = Modes_Of(1);
    md.Vectors = {{1, "Ti1", "GM4-", 1.0f, {0.0f, 0.0f, 0.1f}}, {1, "O1", "GM4-", -0.5f, {0.0f, 0.0f, 0.1f}}};
    md.N_vector_modes = 2;
    m.Phase_Pattern_Parameters.V(1, 98, 1) = 0.25f;
  }
  static void Atom(int row, const std::string& label, const std::string& type, std::array<float, 3> x,
                   const std::string& comment) {
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(row - 1)];
    a.Label = label;
    a.Type = type;
    a.Comment = comment;
    for (int k = 0; k < 3; ++k) Pcr_Model_State().Atom_Parameters.V(row, k + 1) = x[static_cast<std::size_t>(k)];
  }
};

TEST_F(Current_Structure, LinesOfAModePhase) {
  const std::vector<std::string> l = Current_Structure_Lines(1);
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[0], "!Title: Current Structure output by Simulated Annealing");
  EXPECT_EQ(l[1], "SPACEG P m -3 m            " + std::string(53, ' '));
  EXPECT_EQ(l[2].substr(0, 41), "CELL      3.90000     3.90000     3.90000");
  EXPECT_EQ(l[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  // Ti moves by 0.025 along z, O by -0.0125; the colour names become R G B 1.0.
  EXPECT_EQ(l[4], "Atom Ti1    TI  0.50000     0.50000     0.52500   COLOR  1.00 0.00 0.00 1.00");
  EXPECT_EQ(l[5], "Atom O1     O   0.50000     0.50000     -0.0125   color  0.00 0.39 0.00 1.00");
  // A name followed by other text within its nine characters is not a colour.
  EXPECT_EQ(l[6], "Atom Sr1    SR  0.00000     0.00000     0.00000   COLOR RED 2");
  EXPECT_EQ(l[7], "BOND Ti1 O1 1.5 2.2 CONN O1 Ti1 0.0 2.1");
  EXPECT_EQ(l[8], "CONN O1 Ti1 0.0 2.1");
  EXPECT_EQ(l[9], "POLY Ti1 O1");
  // No atoms, no lines.
  Pcr_Model_State().Phases[0].Nat = 0;
  EXPECT_TRUE(Current_Structure_Lines(1).empty());
}

// With Ls2 4 the frame of a mode phase goes to simann.lmv, written beside it and renamed:
// a viewer rereading the file finds the last whole frame, never a part.
TEST_F(Current_Structure, FrameFileIsReplacedWhole) {
  pcr::Pat(1).Ls2 = 4;
  std::filesystem::remove("simann.lmv");
  std::ofstream("simann.lmv") << "an older frame\n";
  Write_Structure_Frame(1, 0);
  EXPECT_FALSE(std::filesystem::exists("simann.lmv.tmp"));
  std::ifstream in("simann.lmv");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "!Title: Current Structure output by Simulated Annealing");
  pcr::Pat(1).Ls2 = 0;
  std::filesystem::remove("simann.lmv");
}

}  // namespace
}  // namespace rivano
