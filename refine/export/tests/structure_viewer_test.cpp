#include "refine/export/structure_viewer_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/export/moment_routines.h"
#include "refine/export/tests/export_test_support.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

std::string Field(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// ------------------------------------------------------------ moment and position routines

TEST(Moment_Routines, IntervalIncludesBothEndsAndRefusesNaN) {
  EXPECT_TRUE(In_Interval(1.0f, 1.0f, 2.0f));
  EXPECT_TRUE(In_Interval(2.0f, 1.0f, 2.0f));
  EXPECT_FALSE(In_Interval(2.5f, 1.0f, 2.0f));
  EXPECT_FALSE(In_Interval(std::nanf(""), 1.0f, 2.0f));
  EXPECT_FALSE(In_Interval(1.5f, std::nanf(""), 2.0f));
}

TEST(Moment_Routines, SphericalMomentOnOrthogonalAndHexagonalAxes) {
  Moment_Vector out{};
  Spherical_To_Crystal_Moment(2.0f, 30.0f, 60.0f, 90.0f, out);
  EXPECT_NEAR(out[0], 2.0f * std::sin(M_PI / 3) * std::cos(M_PI / 6), 1e-6);
  EXPECT_NEAR(out[1], 2.0f * std::sin(M_PI / 3) * std::sin(M_PI / 6), 1e-6);
  EXPECT_NEAR(out[2], 1.0f, 1e-6);
  // In-plane moment along y of the frame, gamma 120: components (1/sqrt3, 2/sqrt3, 0) * m.
  Spherical_To_Crystal_Moment(3.0f, 90.0f, 90.0f, 120.0f, out);
  EXPECT_NEAR(out[0], 3.0f / std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(out[1], 6.0f / std::sqrt(3.0f), 1e-5);
  EXPECT_NEAR(out[2], 0.0f, 1e-6);
  // sin gamma = 0 has no oblique form: the frame components come back, never inf or NaN.
  Spherical_To_Crystal_Moment(1.0f, 45.0f, 90.0f, 180.0f, out);
  for (float c : out) EXPECT_TRUE(std::isfinite(c));
}

TEST(Moment_Routines, MomentFromSphericalAgreesWithTheFrameOfTheCell) {
  // Hexagonal cell in the frame with x along a: the Cartesian-to-crystal matrix scaled by
  // the lengths gives what the oblique formula gives.
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({4.0f, 4.0f, 7.0f}, {90.0f, 90.0f, 120.0f}, cell, 'A');
  const Moment_Matrix m = Moment_Matrix_From_Rows(cell.Orth_Cr_cel);
  const Moment_Vector s = {4.0f, 4.0f, 7.0f};
  for (float phi : {0.0f, 35.0f, 130.0f})
    for (float theta : {20.0f, 90.0f}) {
      Moment_Vector a{}, b{};
      Get_Moment_From_Spherical(2.5f, phi, theta, m, s, a);
      Spherical_To_Crystal_Moment(2.5f, phi, theta, 120.0f, b);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 2e-5) << phi << " " << theta << " " << i;
    }
}

TEST(Moment_Routines, OperatorAndRelativePosition) {
  // Column order: element (i, j) at i + 3 j; a fourfold about z: x' = -y, y' = x.
  const Moment_Matrix r = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const Moment_Vector x = {0.1f, 0.2f, 0.3f}, t = {0.5f, 0.0f, std::nanf("")};
  Moment_Vector out{};
  Apply_Symmetry_Operator(r, x, out, t, 0);
  EXPECT_FLOAT_EQ(out[0], -0.2f);
  EXPECT_FLOAT_EQ(out[1], 0.1f);
  EXPECT_FLOAT_EQ(out[2], 0.3f);   // n = 0 never touches t, even a NaN one
  Apply_Symmetry_Operator(r, x, out, {0.5f, 0.0f, 0.25f}, 1);
  EXPECT_FLOAT_EQ(out[0], 0.3f);
  EXPECT_FLOAT_EQ(out[2], 0.55f);
  const Moment_Matrix id = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Moment_Vector y = x;
  Transform_Relative_Position(id, {0, 0, 0}, y);
  EXPECT_EQ(y, x);
  Transform_Relative_Position(id, x, y = x);
  EXPECT_EQ(y, (Moment_Vector{0, 0, 0}));
  // The transpose of M: with M the fourfold, (1, 0, 0) - 0 goes to (0, -1, 0).
  y = {1, 0, 0};
  Transform_Relative_Position(r, {0, 0, 0}, y);
  EXPECT_FLOAT_EQ(y[0], 0.0f);
  EXPECT_FLOAT_EQ(y[1], -1.0f);
}

// ------------------------------------------------------------ structure file

TEST_F(Export_Test, PlainPhaseFile) {
  Orthorhombic_Phase();
  Ph().Phase_Name = "LaMnO3 VIEW 1 1 0 BKG WHITE";
  Profile_Of(1).Cell_Info = "#Cell Info BOX -0.1 1.1 -0.1 1.1 -0.1 1.1";
  At(1).Comment = "# COLOR gold BOND La O 2.0 3.0";
  At(2).Comment = "# POLY O La";
  const std::vector<std::string> expect = {
      "!   FILE for Lumeno: generated automatically by Rivano ",
      "!Title: " + Field("LaMnO3 VIEW 1 1 0 BKG WHITE", 164),
      "SPACEG P n m a             ",
      "CELL     5.400000    7.600000    5.500000  90.0000  90.0000  90.0000  Cell Info ",
      Field("BOX -0.1 1.1 -0.1 1.1 -0.1 1.1", 80 - 11),
      "VIEW 1 1 0",
      "BKG  1.00 1.00 1.00 1.00",
      "ATOM La      La      0.05000  0.25000  0.99000   COLOR  1.00 0.84 0.00 1.00",
      "ATOM O1      O-      0.49000  0.25000  0.07000  ",
      Field("BOND La O 2.0 3.0", 80 - 13),
      Field("POLY O La", 80 - 2),
  };
  EXPECT_EQ(Structure_Viewer_Lines(1, 0, 0), expect);
  // Through a unit the caller opened: the same lines, nothing opened or closed here.
  ASSERT_TRUE(Open_Structure_Viewer_File(1, 131));
  Write_Structure_Viewer_File(1, 0, 131, 0);
  EXPECT_TRUE(units::Inquire_Unit(131).opened);
  units::Close(131);
  EXPECT_EQ(Lines_Of("job1.lmv"), expect);
}

TEST_F(Export_Test, ViewAndBackgroundOfTheName) {
  Orthorhombic_Phase();
  struct Case {
    const char* name;
    std::vector<std::string> lines;   // the lines after the box
  };
  const Case cases[] = {
      {"LaMnO3 VIEW 1 1 0 BKG white", {"VIEW 1 1 0", "BKG  white"}},   // case kept: no colour
      {"LaMnO3 bkg white", {"BKG  1.00 1.00 1.00 1.00"}},              // searched upper-cased
      {"X rotax 1 0 0 ROTXYZ 10 20 30", {"ROTXYZ 10 20 30"}},          // the later keyword wins
      {"X VIEW 0 0 1 BKG DEEPPINK", {"VIEW 0 0 1", "BKG  1.00 0.08 0.57 1.00"}},
      {"Plain name", {}},
  };
  for (const Case& c : cases) {
    Ph().Phase_Name = c.name;
    const auto lines = Structure_Viewer_Lines(1, 0, 0);
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> tail(lines.begin() + 5, lines.end() - 2);
    EXPECT_EQ(tail, c.lines) << c.name;
  }
}

TEST_F(Export_Test, CellLineAndBox) {
  Orthorhombic_Phase();
  struct Case {
    const char* comment;
    const char* cell_tail;
    const char* box;
  };
  const Case cases[] = {
      {"#Cell Info box 0 1 0 1 0 1", "Cell Info ", "box 0 1 0 1 0 1"},
      {"#Just a note", "Just a note", "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 "},
      {"", " DISPLAY MULTIPLE", "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 "},
      {"#BOX 0 2 0 2 0 2", " ", "BOX 0 2 0 2 0 2"},
  };
  for (const Case& c : cases) {
    Profile_Of(1).Cell_Info = c.comment;
    // Mode -10 trims the texts; the full-width form is checked in PlainPhaseFile.
    Ph().Jbt = 10;
    const auto lines = Structure_Viewer_Lines(1, 0, -10);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], std::string("CELL     5.400000    7.600000    5.500000  90.0000  90.0000  90.0000  ") +
                            (std::string(c.cell_tail) == " " ? "" : std::string(c.cell_tail) == "Cell Info " ? "Cell Info" : c.cell_tail))
        << c.comment;
    EXPECT_EQ(lines[4], c.box) << c.comment;
  }
}

TEST_F(Export_Test, ElementSymbolsOfSpecies) {
  Orthorhombic_Phase();
  Ph().Nat = 1;
  struct Case {
    const char* species;
    int nt;
    const char* symbol;
  };
  // Mode -10 takes characters 2-3 of magnetic atoms (N_t 1 or 3).
  const Case cases[] = {{"FE+3", 0, "Fe  "}, {"O-2", 0, "O-  "}, {"V5+", 0, "V   "}, {"MFE3", 1, "Fe  "},
                        {"MMN4", 3, "Mn  "}, {"cl", 0, "Cl  "}};
  Ph().Jbt = 10;
  Ph().Isy = 0;
  for (const Case& c : cases) {
    At(1).Type = c.species;
    At(1).N_t = c.nt;
    const auto lines = Structure_Viewer_Lines(1, 0, -10);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[5].substr(13, 4), c.symbol) << c.species;
  }
}

TEST_F(Export_Test, MagneticBlockOfAComponentsPhase) {
  Orthorhombic_Phase();
  Ph().Jbt = 1;
  Ph().Nvk = 2;
  Ph().Propagation_Vectors = {{0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f}};
  Ph().Minus_K = 'Y';   // given as Nvk -1: one vector written
  Ph().Nat = 3;
  Symmetry_Of(1).Cen = 2;
  Symmetry_Of(1).Symmetry_Text = {"SYMM  -x, y, -z+1/2", "MSYM  -u, v, -w, 0.0"};
  Set_Atom(1, "Mn1", "MMN3", {0.0f, 0.0f, 0.5f}, "# COLOR red", 1);
  Set_Atom(2, "Mn1b", "MMN3", {0.0f, 0.0f, 0.5f}, "# ENVELOP 1 2 3", 1);
  Set_Atom(3, "Mn2", "MMN3", {0.5f, 0.0f, 0.5f}, "", 1);
  At(1).Vek = 0;
  At(2).Vek = 2;
  At(1).Mag = 1;
  At(2).Mag = 1;
  At(3).Mag = 1;
  for (int s = 6; s <= 12; ++s) P(1, s) = 0.5f * static_cast<float>(s - 5);
  P(2, 6) = -1.0f;
  P(3, 8) = 2.0f;
  const std::vector<std::string> expect = {
      "!   FILE for Lumeno: generated automatically by Rivano ",
      "!Title: " + Field("LaMnO3", 164),
      "SPACEG P n m a             ",
      "CELL     5.400000    7.600000    5.500000  90.0000  90.0000  90.0000   DISPLAY MULTIPLE",
      "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ",
      " ",
      "{",
      "LATTICE P",
      "K     0.50000   0.00000   0.00000",
      "SYMM -x,y,-z+1/2",
      "MSYM -u,v,-w,0.0",
      "SYMM x,-y,z+1/2",
      "MSYM -u,v,-w,0.0",
      "MATOM Mn1     Mn      0.00000  0.00000  0.50000  SCALE 1.0 GROUP ",
      "SKP           1  1  0.50000  1.00000  1.50000    2.00000  2.50000  3.00000    3.50000   COLOR  1.00 0.00 0.00 1.00",
      "SKP           2  1 -1.00000  0.00000  0.00000    0.00000  0.00000  0.00000    0.00000  ",
      "MATOM Mn2     Mn      0.50000  0.00000  0.50000  SCALE 1.0 GROUP ENVELOP 1 2 3",
      "SKP           1  1  0.00000  0.00000  2.00000    0.00000  0.00000  0.00000    0.00000  ",
      "}",
  };
  EXPECT_EQ(Structure_Viewer_Lines(1, 0, -1), expect);
}

TEST_F(Export_Test, MagneticBlockIntoAnEarlierPhaseFile) {
  // Phase 2 (purely magnetic) goes at the end of phase 1's file: mode 1, the block alone;
  // Cen 1 in mode -1 writes the lattice letter and " 1".
  Orthorhombic_Phase();
  Ph(2).Jbt = -1;
  Ph(2).Nat = 1;
  Ph(2).Space_Group_Symbol = "C m c m";
  Symmetry_Of(2).Cen = 1;
  Set_Cell(2, {5.4f, 7.6f, 5.5f, 90.0f, 90.0f, 90.0f});
  Set_Atom(3, "Fe", "MFE3", {0.0f, 0.0f, 0.0f}, "# POLY Fe O", 1);
  P(3, 6) = 2.0f;    // modulus
  P(3, 7) = 0.0f;    // phi
  P(3, 8) = 90.0f;   // theta: along x (a)
  const auto block = Structure_Viewer_Lines(2, 2, 1);
  ASSERT_EQ(block.size(), 9u);
  EXPECT_EQ(block[0], " ");
  EXPECT_EQ(block[2], "LATTICE C");
  EXPECT_EQ(block[3], "K     0.00000   0.00000   0.00000");
  EXPECT_EQ(block[6], "MATOM Fe      Fe      0.00000  0.00000  0.00000  SCALE 1.0 GROUP ");
  // In mode j the atom text stops at POLY; the moment is 2 along a in cell-axis components.
  EXPECT_EQ(block[7].substr(0, 27), "SKP           1  0  2.00000");
  EXPECT_EQ(block[7].substr(45), "    0.00000  0.00000  0.00000    0.00000  ");
  const auto own = Structure_Viewer_Lines(2, 2, -1);
  EXPECT_EQ(own[2], "SPACEG C 1");
}

TEST_F(Export_Test, ConeBlockWithIrfZero) {
  Orthorhombic_Phase();
  Ph().Jbt = 5;
  Ph().Nat = 1;
  Ph().Nvk = 1;
  Ph().Propagation_Vectors = {{0.0f, 0.0f, 0.25f}};
  Set_Atom(1, "Mn", "MMN3", {0.0f, 0.0f, 0.5f}, "# cone", 1);
  P(1, 6) = 2.0f;    // Mom
  P(1, 7) = 30.0f;   // Phic
  P(1, 8) = 0.1f;    // phase
  P(1, 9) = 0.0f;    // cone axis along z
  P(1, 10) = 0.0f;
  P(1, 12) = 0.05f;
  const auto lines = Structure_Viewer_Lines(1, 0, -1);
  const std::vector<std::string> block(lines.begin() + 5, lines.end());
  const std::vector<std::string> expect = {
      " ",
      "{",
      "LATTICE P",
      "K     0.00000   0.00000   0.00000",
      "K     0.00000   0.00000   0.25000",
      "SYMM  x,y,z",
      "MSYM  u,v,w,0.0",
      "MATOM Mn      Mn      0.00000  0.00000  0.50000  SCALE 1.0 GROUP ",
      // cos Phic along the axis on vector 1; the rotating part on vector 2 with phase
      // k.r + 0.1 + 0.05 = 0.275, the line ending after the phase in mode -1.
      "SKP           1  1  0.00000  0.00000  1.73205    0.00000  0.00000  0.00000    0.00000   cone",
      // (the signed zeros of the frame are written as a Fortran edit writes them)
      "SKP           2  1  1.00000 -0.00000 -0.00000    0.00000  1.00000 -0.00000    0.27500",
      "}",
  };
  EXPECT_EQ(block, expect);
}

TEST_F(Export_Test, NuclearAndMagneticPhaseWithGenerators) {
  Orthorhombic_Phase();
  Ph().Jbt = 10;
  Ph().Isy = -1;
  Ph().Space_Group_Symbol = "I m m a";
  Symmetry_Of(1).Cen = 2;
  Symmetry_Of(1).Symmetry_Text = {"SYMM -x, -y+1/2, z", "MSYM u, v, w, 0.0"};
  At(2).N_t = 1;
  At(2).Type = "MO2";
  const auto lines = Structure_Viewer_Lines(1, 0, -10);
  const std::vector<std::string> head(lines.begin(), lines.begin() + 7);
  const std::vector<std::string> expect = {
      "!   FILE for Lumeno: generated automatically by Rivano ",
      "!Title: LaMnO3",
      "GENR -x,-y+1/2,z",
      "GENR -x,-y,-z",
      "GENR x+1/2,y+1/2,z+1/2",
      "CELL     5.400000    7.600000    5.500000  90.0000  90.0000  90.0000   DISPLAY MULTIPLE",
      "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ",
  };
  EXPECT_EQ(head, expect);
  // Both atoms as ATOM lines (the magnetic one with characters 2-3 of its species), then
  // the block with only the magnetic atom.
  EXPECT_EQ(lines[7].substr(0, 17), "ATOM La      La  ");
  EXPECT_EQ(lines[8].substr(0, 17), "ATOM O1      O   ");
  int matoms = 0;
  for (const auto& l : lines) matoms += l.rfind("MATOM", 0) == 0;
  EXPECT_EQ(matoms, 1);
  EXPECT_EQ(lines.back(), "}");
}

TEST_F(Export_Test, ViewerFileThatCannotBeOpened) {
  Orthorhombic_Phase();
  Pcr_Context().Code = "no_such_dir/job";
  EXPECT_FALSE(Open_Structure_Viewer_File(1, 131));
  EXPECT_FALSE(units::Inquire_Unit(131).opened);
  // Writing to a unit nobody opened leaves no file behind.
  Write_Structure_Viewer_File(1, 0, 131, 0);
  EXPECT_FALSE(units::Inquire_Unit(131).opened);
  bool said = false;
  for (const auto& l : sink_.lines) said = said || l.find("cannot be opened") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// After a cycle with Ls2 5 every phase is written anew and its file closed; a purely
// magnetic phase named in phase 1 goes into phase 1's file, phase -6 gets the plain mode.
using export_test::Export_Test;
using export_test::Lines_Of;

TEST_F(Export_Test, CycleViewerFiles) {
  Orthorhombic_Phase();
  Ph(1).Phase_Name = "LaMnO3 magph2";
  H().Nph = 3;
  Ph(2).Jbt = 1;
  Ph(2).Nat = 0;
  Ph(2).Space_Group_Symbol = "P n m a";
  Ph(3).Jbt = -6;
  Ph(3).Nat = 0;
  Ph(3).Space_Group_Symbol = "P 1";
  Write_Cycle_Viewer_Files();
  for (int u = 131; u <= 133; ++u) EXPECT_FALSE(units::Inquire_Unit(u).opened);
  EXPECT_FALSE(std::filesystem::exists("job2.lmv"));
  const auto one = Lines_Of("job1.lmv");
  EXPECT_NE(std::find(one.begin(), one.end(), "{"), one.end());
  const auto three = Lines_Of("job3.lmv");
  ASSERT_GE(three.size(), 3u);
  EXPECT_EQ(three[2], "SPACEG P 1                 ");   // mode 0, not the -10 of the end of the run
  EXPECT_EQ(std::find(three.begin(), three.end(), "{"), three.end());
}

}  // namespace
}  // namespace rivano
