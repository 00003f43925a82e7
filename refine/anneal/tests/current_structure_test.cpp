// The viewer frames of the searches: the current structure of a symmetry-mode phase (the
// heading lines, the mode-displaced positions in their columns, the colour names turned into
// their values, the bond, connectivity and polyhedron directives), simann.lmv replaced whole,
// and the magnetic lines of the .snl frames (operators once per search, copies in the cell,
// moments and phases).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "refine/anneal/anneal_frames.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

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
  EXPECT_EQ(l[5], "Atom O1     O   0.50000     0.50000     -0.01250   color  0.00 0.39 0.00 1.00");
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

namespace rivano {
namespace {

TEST(Magnetic_Frame_Lines, ReductionIntoTheCell) {
  struct Case {
    float x, p;
    int shift;
  } cases[] = {{-0.2f, 0.8f, 1}, {1.3f, 0.3f, -1}, {0.25f, 0.25f, 0}, {-3.75f, 0.25f, 4},
               {0.999995f, 0.0f, -1},   // the upper face: no endless back and forth
               {1e12f, 1e12f, 0}};
  for (const Case& c : cases) {
    std::array<float, 3> p{};
    std::array<int, 3> t{};
    Reduce_Into_Cell({c.x, 0.5f, 0.5f}, p, t);
    EXPECT_NEAR(p[0], c.p, 1e-5f) << c.x;
    EXPECT_EQ(t[0], c.shift) << c.x;
  }
  // Coordinates that are not finite are kept, with no shift.
  std::array<float, 3> p{};
  std::array<int, 3> t{};
  Reduce_Into_Cell({INFINITY, -INFINITY, NAN}, p, t);
  EXPECT_TRUE(std::isinf(p[0]) && std::isinf(p[1]) && std::isnan(p[2]));
  EXPECT_EQ(t, (std::array<int, 3>{0, 0, 0}));
}

class Magnetic_Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    Init_Phase_Pattern_Defaults();
    Pcr_Model& m = Pcr_Model_State();
    m.Atom_Parameters.Size_For_Atom_Limit();
    for (Atom_Record& a : m.Atoms) a = Atom_Record{};
    Phase_Record& ph = m.Phases[0];
    ph.Jbt = 1;
    ph.Nat = 1;
    ph.Irf = {};
    ph.Cell.Lengths = {5, 6, 7};
    ph.Cell.Angles = {90, 90, 90};
    ph.Propagation_Vectors = {{0.5f, 0.0f, 0.0f}};
    gemlat::Space_Group_Type& g = ph.Space_Group;
    g.Multiplicity = 2;
    g.Operators.assign(2, gemlat::Sym_Oper_Type{});
    g.Operators[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    g.Operators[1].Rot = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
    g.Operators[1].Tr = {0.0f, 0.5f, 0.0f};
    g.Operator_Texts = {"x,y,z", "-x,y+1/2,-z"};
    Phase_Symmetry& sy = Symmetry_Of(1);
    sy.Cen = 2;
    sy.Ops.assign(2, Phase_Operator{});
    sy.Ops[0].Magnetic_Rotation = {1};
    sy.Ops[0].Magnetic_Phase = {0.0f};
    sy.Ops[1].Magnetic_Rotation = {-3};
    sy.Ops[1].Magnetic_Phase = {0.25f};
    Atom_Record& a = m.Atoms[0];
    a.Label = "Fe1";
    a.Type = "MFE3";
    a.Mag = 1;
    a.Vek = 1;
    const float v[12] = {-0.2f, 0.1f, 0.3f, 0.5f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.1f};
    for (int s = 1; s <= 12; ++s) m.Atom_Parameters.V(1, s) = v[s - 1];
    Reset_Magnetic_Structure_Lines();
  }
};

// A centric phase of two operators writes four: each copy of the atom in the cell with its
// moment turned by the operator's rotation code and its phase shifted by the operator's
// phase and by k.T of the cell it was brought back from; the operators are written in the
// first frame of a search only, and the stored phase is not changed.
TEST_F(Magnetic_Frame, CopiesMomentsAndPhases) {
  const std::vector<std::string> first = Magnetic_Structure_Lines(1, 0);
  ASSERT_EQ(first.size(), 4u + 8u);
  EXPECT_EQ(first[0], "MULT   4  2");
  EXPECT_EQ(first[1], "SYMM x,y,z" + std::string(45, ' '));
  EXPECT_EQ(first[3], "     4");
  const std::vector<std::string> atoms(first.begin() + 4, first.end());
  const std::vector<std::string> expected = {
      "ATOM Fe1         0.80000     0.10000     0.30000     MFE3",
      "Sk_j           1.00000     2.00000     0.00000     0.00000     0.00000     0.50000  0.60000",
      "ATOM Fe1         0.20000     0.60000     0.70000     MFE3",
      "Sk_j           1.00000    -2.00000     0.00000     0.00000     0.00000     0.50000  1.35000",
      "ATOM Fe1         0.20000     0.90000     0.70000     MFE3",
      "Sk_j           1.00000     2.00000     0.00000     0.00000     0.00000     0.50000  1.10000",
      "ATOM Fe1         0.80000     0.40000     0.30000     MFE3",
      "Sk_j           1.00000    -2.00000     0.00000     0.00000     0.00000     0.50000  0.85000",
  };
  EXPECT_EQ(atoms, expected);
  EXPECT_FLOAT_EQ(Pcr_Model_State().Atom_Parameters.V(1, 12), 0.1f);
  // The next frame starts with the count; the atoms are written the same.
  const std::vector<std::string> second = Magnetic_Structure_Lines(1, 0);
  ASSERT_EQ(second.size(), 1u + 8u);
  EXPECT_EQ(second[0], "     4");
  EXPECT_EQ(std::vector<std::string>(second.begin() + 1, second.end()), expected);
  // A new search writes its operators again.
  Reset_Magnetic_Structure_Lines();
  EXPECT_EQ(Magnetic_Structure_Lines(1, 0)[0], "MULT   4  2");
}

}  // namespace
}  // namespace rivano
