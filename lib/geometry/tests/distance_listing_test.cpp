/*
 * Checks the two distance and angle listings through the global Neighbour_Table and through the
 * text they write. Each listing call refills that table, so the checks on it have to come before
 * the next call. Simple structures make the expected lengths, angles and counts easy to work out
 * by hand. The tests that write listings, restraints or CIF output use a fixture with a scratch
 * directory; the others look at the table, the error state or returned values.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "lib/geometry/distance_listing.h"
#include "lib/geometry/distances.h"
#include "lib/geometry/geometry_state.h"
#include "lib/geometry/tests/structures.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using test::Make_Structure;

// Counts the neighbours of atom i in one distance shell, both limits included. Atoms and
// neighbours are numbered from 1 in these accessors, with the neighbour index first.
int Count_Within(int i, float lo, float hi) {
  int n = 0;
  for (int l = 1; l <= Neighbour_Table.Count(i); ++l) {
    const float d = Neighbour_Table.Neighbour_Distance(l, i);
    if (d >= lo && d <= hi) ++n;
  }
  return n;
}

// Scratch directory for the tests that write files; its name carries the process id so that
// parallel test processes do not collide.
class ListingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("geom_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// Coordination numbers of known structures, both listings, compared with an independent
// neighbour search (ASE) on the same cells.
TEST(Listings, CoordinationOfKnownStructures) {
  struct Case {
    test::Structure s;
    float dmax;
    // Numbered from 1, as Neighbour_Table expects.
    int atom;
    float lo, hi;
    int count;
  };
  std::vector<Case> cases;
  cases.push_back({test::NaCl(), 3.5f, 1, 2.81f, 2.83f, 6});        // Na: 6 Cl at a/2
  cases.push_back({test::NaCl(), 4.1f, 1, 3.98f, 4.0f, 12});        // Na: 12 Na at a/sqrt(2)
  // The windows are narrow so that close shells stay apart: the four bonds at 1.948 A and the two
  // at 1.980 A of the same Ti are counted separately.
  cases.push_back({test::Rutile(), 3.0f, 1, 1.94f, 1.95f, 4});      // Ti: 4 O at 1.948
  cases.push_back({test::Rutile(), 3.0f, 1, 1.97f, 1.99f, 2});      // Ti: 2 O at 1.980
  cases.push_back({test::Rutile(), 3.0f, 1, 2.95f, 2.96f, 2});      // Ti: 2 Ti along c
  cases.push_back({test::Corundum(), 2.1f, 1, 1.84f, 1.87f, 3});    // Al: 3 O at 1.855
  cases.push_back({test::Corundum(), 2.1f, 1, 1.96f, 1.98f, 3});    // Al: 3 O at 1.972
  for (auto& c : cases) {
    Calc_Distance_Angle_Restraints(c.dmax, 0.0f, c.s.cell, c.s.spg, c.s.atoms);
    ASSERT_FALSE(Geometry_Error);
    EXPECT_EQ(Count_Within(c.atom, c.lo, c.hi), c.count) << c.s.spg.HM_Symbol << " " << c.lo;
    // The second listing refills the same table, so the count below belongs to it alone; the
    // result of the first had to be checked before this call.
    Calc_Distance_Angle_List(c.dmax, 0.0f, c.s.cell, c.s.spg, c.s.atoms);
    EXPECT_EQ(Count_Within(c.atom, c.lo, c.hi), c.count) << c.s.spg.HM_Symbol << " plain";
  }
}

// Every neighbour within 3.5 A, counted the same by ASE's neighbour list on these cells.
TEST(Listings, NeighbourCountsWithinALimit) {
  struct Case { test::Structure s; std::vector<int> counts; };
  std::vector<Case> cases;
  cases.push_back({test::NaCl(), {6, 6}});
  cases.push_back({test::Rutile(), {12, 18}});
  cases.push_back({test::Corundum(), {25, 20}});
  for (auto& c : cases) {
    Calc_Distance_Angle_Restraints(3.5f, 0.0f, c.s.cell, c.s.spg, c.s.atoms);
    for (std::size_t i = 0; i < c.counts.size(); ++i)
      EXPECT_EQ(Neighbour_Table.Count(static_cast<int>(i) + 1), c.counts[i]) << c.s.spg.HM_Symbol << " atom " << i + 1;
  }
}

TEST(Listings, SixImagesOfOneAtomInOrder) {
  // The nearest images lie at 3.0 A and the next at 3 x sqrt(2) = 4.24 A, so a limit of 3.2 A
  // leaves exactly six. The atom itself at zero distance is not listed.
  auto s = Make_Structure("P 1", {3, 3, 3}, {90, 90, 90}, {{"Fe_1", "Fe", 0, 0, 0, 3}});
  Calc_Distance_Angle_Restraints(3.2f, 0.0f, s.cell, s.spg, s.atoms);
  ASSERT_EQ(Neighbour_Table.Count(1), 6);
  // All six distances are equal, so the order shows how the translations are scanned: from -1 to
  // 1, with the first component slowest and the third fastest.
  const Vec3f order[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int l = 1; l <= 6; ++l) {
    EXPECT_EQ(Neighbour_Table.Neighbour_Translation(l, 1), order[l - 1]);
    EXPECT_NEAR(Neighbour_Table.Neighbour_Distance(l, 1), 3.0f, 1e-5f);
    EXPECT_EQ(Neighbour_Table.Neighbour_Operator(l, 1), 1);
  }
}

// Atoms given far outside the cell still find all their neighbours.
TEST(Listings, AtomsOutsideTheCellKeepTheirNeighbours) {
  auto s = Make_Structure("P 1", {3, 3, 3}, {90, 90, 90},
                          {{"A", "Fe", 7.0f, -6.0f, 0.0f, 3}, {"B", "O", -8.5f, 0.0f, 0.0f, -2}});
  // A reduces to the origin and B to x = 0.5. The raw coordinates need large translations to meet,
  // since -8.5 + 15 = 6.5 and -8.5 + 16 = 7.5 lie on either side of A at 7.0.
  Calc_Distance_Angle_Restraints(1.6f, 0.0f, s.cell, s.spg, s.atoms);
  EXPECT_EQ(Neighbour_Table.Count(1), 2);   // B at +-1.5 along a
  Calc_Distance_Angle_List(1.6f, 0.0f, s.cell, s.spg, s.atoms);
  EXPECT_EQ(Neighbour_Table.Count(1), 2);
}

TEST(Listings, TooManyDistancesStopsAtTheCapacity) {
  // With a 0.5 A cell and a 2.0 A limit, every lattice point within four steps counts. That makes
  // 256 images, well over the 125 entries held for an atom.
  auto s = Make_Structure("P 1", {0.5f, 0.5f, 0.5f}, {90, 90, 90}, {{"Fe1", "Fe", 0, 0, 0, 3}});
  Calc_Distance_Angle_List(2.0f, 0.0f, s.cell, s.spg, s.atoms);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), " => Too many distances around atom: Fe1");
  // On overflow the count stays at zero although the storage has been allocated, so a caller has
  // to look at Geometry_Error before trusting a count.
  EXPECT_EQ(Neighbour_Table.Count(1), 0);
  EXPECT_EQ(Neighbour_Table.Entries[0].size(), 125u);
  Calc_Distance_Angle_Restraints(2.0f, 0.0f, s.cell, s.spg, s.atoms);
  // The two blanks before the label differ from the message of the first routine, which shows that
  // this call wrote its own message.
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), " => Too many distances around atom:  Fe1");
}

// The listing's deviations use the cell's own frame: in an oblique cell they equal the
// deviation checked against numerical propagation.
TEST(Listings, DeviationsOfAnObliqueCell) {
  Cell_Type cell;
  const Vec3f ls{0.002f, 0.003f, 0.001f}, as{0.05f, 0.02f, 0.03f};
  Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 110.0f}, cell, std::nullopt, &ls, &as);
  auto s = Make_Structure("P 1", {5.1f, 6.2f, 7.3f}, {80, 95, 110}, {{"A", "Fe", 0.1f, 0.2f, 0.3f, 3}, {"B", "O", 0.35f, 0.1f, 0.45f, -2}});
  // The cell built above carries standard deviations of lengths and angles, so it replaces the one
  // made from the same six parameters by Make_Structure.
  s.cell = cell;
  s.atoms.Atoms[0].X_Std = {0.001f, 0.002f, 0.0015f};
  s.atoms.Atoms[1].X_Std = {0.002f, 0.001f, 0.001f};
  Calc_Distance_Angle_Restraints(2.5f, 0.0f, s.cell, s.spg, s.atoms);
  // The comparison below reads neighbour 1, so there must be at least one. The pair is about 1.81
  // A apart, inside the 2.5 A limit.
  ASSERT_GE(Neighbour_Table.Count(1), 1);
  Cr_Orth_Derivatives deriv{};
  // The derivatives are taken in the cell's own Cartesian frame, the same one the listing uses; in
  // an oblique cell the choice of axes enters the derivatives.
  Get_Cr_Orth_Derivatives(cell, deriv, cell.Cartesian_Frame);
  float d, sd;
  Calc_Distance_Sigma(cell, deriv, s.atoms.Atoms[0].X, s.atoms.Atoms[1].X, s.atoms.Atoms[0].X_Std,
                      s.atoms.Atoms[1].X_Std, d, sd);
  EXPECT_FLOAT_EQ(Neighbour_Table.Neighbour_Distance(1, 1), d);
  EXPECT_FLOAT_EQ(Neighbour_Table.Neighbour_Sigma(1, 1), sd);
}

// Names come out exactly six characters wide, which keeps the listing columns aligned: short ones
// are padded on both sides, and longer ones are cut, so labels that differ after the sixth
// character print alike.
TEST(Listings, PaddedNames) {
  EXPECT_EQ(Padded_Name("O"), "  O   ");
  EXPECT_EQ(Padded_Name("O12"), " O12  ");
  EXPECT_EQ(Padded_Name("Fe1234"), "Fe1234");
  EXPECT_EQ(Padded_Name("Fe12345678"), "Fe1234");
}

TEST_F(ListingFiles, ListingLayoutAndAngles) {
  // In this 2 A cell both oxygens lie 0.25 x 2 = 0.5 A from C, at right angles. The triangle
  // C-O1-O2 therefore has 90 degrees at C and 45 at each oxygen.
  auto s = Make_Structure("P 1", {2, 2, 2}, {90, 90, 90},
                          {{"C", "C", 0, 0, 0, 4}, {"O1", "O", 0.25f, 0, 0, -2}, {"O2", "O", 0, 0.25f, 0, -2}});
  const int unit = 31;
  ASSERT_EQ(units::Open(unit, Path("list.dis"), {.status = "replace", .action = "write"}), 0);
  Restraint_Options opt;
  opt.Lun = unit;
  Calc_Distance_Angle_Restraints(1.3f, 0.6f, s.cell, s.spg, s.atoms, opt);
  // The unit is closed before the file is read back, so that the whole listing is on disk.
  units::Close(unit);
  const auto lines = test::Read_Lines(Path("list.dis"));
  ASSERT_GT(lines.size(), 20u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], "    -------------------------------------------------------------------");
  EXPECT_EQ(lines[3], "    Distances less than  1.3000  to atom:   C     0.0000  0.0000  0.0000");
  // The first distance line: atoms 1 and 2, operator 1, O1 at a/4.
  auto it = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("    1   2   1", 0) == 0; });
  ASSERT_NE(it, lines.end());
  // The line is checked in three pieces, because the translation and the operator text follow the
  // distance and coordinates in columns of their own.
  EXPECT_EQ(it->substr(0, 69), "    1   2   1  (  C   )-( O1   ): 0.50000      0.2500  0.0000  0.0000");
  EXPECT_EQ(it->substr(69, 15), "  (0,0,0)      ");
  EXPECT_EQ(ftext::Trim(it->substr(84)), "x,y,z");
  // C-O1-O2 right angle with O1 and O2 at 0.5: 90 at C, 45 at each O.
  int right = 0, half = 0;
  // In each printed angle the middle label is the vertex. The whole file is searched and at least
  // one match is enough, since the place and number of such lines are not fixed by this test.
  for (const auto& l : lines) {
    if (l.find("( O1   )-(  C   )-( O2   ):") != std::string::npos && l.find(" 90.0") != std::string::npos) ++right;
    if (l.find("(  C   )-( O2   )-( O1   ):") != std::string::npos && l.find(" 45.0") != std::string::npos) ++half;
  }
  EXPECT_GE(right, 1);
  EXPECT_GE(half, 1);
}

// Bonds found around each of two atoms give one restraint; labels that share their first
// four characters are still told apart; the tables grow past any fixed size.
TEST_F(ListingFiles, RestraintsFileRemovesRepetitionsOnFullLabels) {
  // The atoms stand in a row at 0, 1.0 and 2.0 A with O1 in the middle. The Fe-Fe distance of 2.0
  // A is beyond the 1.5 A limit, so the two Fe-O bonds are the ones left.
  auto s = Make_Structure("P 1", {10, 10, 10}, {90, 90, 90},
                          {{"Fe101", "Fe", 0, 0, 0, 3}, {"Fe102", "Fe", 0.2f, 0, 0, 3}, {"O1", "O", 0.1f, 0.0f, 0, -2}});
  Restraint_Options opt;
  opt.Lun_Restraints = 32;
  opt.Restraints_File = Path("r.tpcr");
  Calc_Distance_Angle_Restraints(1.5f, 0.0f, s.cell, s.spg, s.atoms, opt);
  ASSERT_FALSE(Geometry_Error);
  const auto lines = test::Read_Lines(Path("r.tpcr"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], " FILE with lines for soft distance and angle constraints (restraints).");
  int dfix = 0;
  std::string total;
  for (const auto& l : lines) {
    // rfind with position 0 matches only at the start of a line, so a DFIX mentioned elsewhere in
    // the text is not counted.
    if (l.rfind("DFIX ", 0) == 0) ++dfix;
    if (l.rfind("=> Total number of independent distances:", 0) == 0) total = l;
  }
  // Fe101-O1 and Fe102-O1 at 1.0 A are two restraints (found twice each).
  EXPECT_EQ(dfix, 2);
  // The total printed at the end must agree with the number of DFIX lines written.
  EXPECT_EQ(total, "=> Total number of independent distances:     2");
}

TEST_F(ListingFiles, PlainListingWithInversionOperators) {
  // C lies on the inversion centre at the origin, with O1 and O2 at 0.5 x 2 = 1.0 A along two
  // axes. The O1-O2 distance of 1.41 A is over the 1.1 A limit.
  auto s = Make_Structure("P -1", {2, 2, 2}, {90, 90, 90},
                          {{"C", "C", 0, 0, 0, 4}, {"O1", "O", 0.5f, 0, 0, -2}, {"O2", "O", 0, 0.5f, 0, -2}});
  const int unit = 35;
  ASSERT_EQ(units::Open(unit, Path("plain.lis"), {.status = "replace", .action = "write"}), 0);
  Calc_Distance_Angle_List(1.1f, 1.1f, s.cell, s.spg, s.atoms, &unit);
  units::Close(unit);
  const auto lines = test::Read_Lines(Path("plain.lis"));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], " => Symmetry operators combined with inversion centre:");
  // Operator lines are 80 characters wide: 35 blanks and a field of 45. With a single operator to
  // show, the line after it is blank at that same width.
  EXPECT_EQ(lines[2], std::string(35, ' ') + ftext::Fixed(" => SYMM( 2): -x,-y,-z", 45));
  EXPECT_EQ(lines[3], std::string(80, ' '));
  auto find = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  EXPECT_TRUE(find("    (O1   )-(C    )-(O2   ):  90.000"));
  EXPECT_TRUE(find("    (C    )-(O2   )-(O1   ):  45.000"));
  EXPECT_TRUE(find("   -  Angles around atom: C      0.0000  0.0000  0.0000"));
  // Each O sits on a centre of inversion: its images through operator 2 coincide with the
  // ones through operator 1 and are listed once.
  EXPECT_EQ(Neighbour_Table.Count(1), 4);
}

TEST_F(ListingFiles, AngleRestraintsAndAfixLines) {
  // C-O1 and C-O2 are 1.0 A long and O1-O2 is 1.414 A. All three are inside the 1.5 A search
  // limit, but the last is over the Rdmax of 1.2 A.
  auto s = Make_Structure("P 1", {10, 10, 10}, {90, 90, 90},
                          {{"C", "C", 0, 0, 0, 4}, {"O1", "O", 0.1f, 0, 0, -2}, {"O2", "O", 0, 0.1f, 0, -2}});
  Restraint_Options opt;
  opt.Lun_Restraints = 34;
  opt.Restraints_File = Path("a.tpcr");
  opt.Rdmax = 1.2f;
  Calc_Distance_Angle_Restraints(1.5f, 1.5f, s.cell, s.spg, s.atoms, opt);
  const auto lines = test::Read_Lines(Path("a.tpcr"));
  auto find = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
  EXPECT_TRUE(find("=> Help for possible angle restraints around atom C                   "));
  EXPECT_TRUE(find("C       O1     O2      1   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  45.00   0.00"));
  EXPECT_TRUE(find("O1     C       O2      1   1   0.0000  0.0000  0.0000   0.0000  0.0000  0.0000  90.00   0.00"));
  // The angle at O1 has the 1.414 A side as one leg and is still written: Rdmax narrows the
  // distance restraints here, not the angles.
  EXPECT_TRUE(find("AFIX    45.000    0.000  C  O1  O2"));
  EXPECT_TRUE(find("AFIX    90.000    0.000  O1  C  O2"));
  EXPECT_TRUE(find("=> Total number of possible angle restraints:    10"));
  // O1-O2 at 1.414 is beyond Rdmax: two distance restraints only.
  EXPECT_TRUE(find("=> Total number of independent distance restraints:     2"));
  EXPECT_TRUE(find("  C     O1      1   0.00000   0.00000   0.00000      1.0000 0.0000"));
  EXPECT_TRUE(find("DFIX   1.00000  0.00000  C  O1"));
}

// A structure without atoms is valid input: no error is raised, the table reports zero atoms, and
// both files are still written, with a total of zero for the angle restraints.
TEST_F(ListingFiles, EmptyAtomList) {
  auto s = Make_Structure("P 1", {3, 3, 3}, {90, 90, 90}, {});
  const int unit = 36;
  ASSERT_EQ(units::Open(unit, Path("e.cif"), {.status = "replace", .action = "write"}), 0);
  Restraint_Options opt;
  opt.Lun_Cif = unit;
  opt.Lun_Restraints = 37;
  opt.Restraints_File = Path("e.tpcr");
  Calc_Distance_Angle_Restraints(3.0f, 2.0f, s.cell, s.spg, s.atoms, opt);
  units::Close(unit);
  EXPECT_FALSE(Geometry_Error);
  EXPECT_EQ(Neighbour_Table.Atom_Count, 0);
  const auto cif = test::Read_Lines(Path("e.cif"));
  EXPECT_EQ(std::count(cif.begin(), cif.end(), "loop_"), 1);   // the operators only
  const auto r = test::Read_Lines(Path("e.tpcr"));
  EXPECT_NE(std::find(r.begin(), r.end(), "=> Total number of possible angle restraints:     0"), r.end());
}

TEST_F(ListingFiles, CifLoopsAndSymmetryCodes) {
  // Inversion takes the atom from 0.1 to -0.1 on each axis, an image 0.2 x 4 x sqrt(3) = 1.39 A
  // away. The lattice translations of 4.0 A are also within the limit.
  auto s = Make_Structure("P -1", {4, 4, 4}, {90, 90, 90}, {{"Si1", "Si", 0.1f, 0.1f, 0.1f, 4}});
  const int unit = 33;
  ASSERT_EQ(units::Open(unit, Path("g.cif"), {.status = "replace", .action = "write"}), 0);
  Restraint_Options opt;
  opt.Lun_Cif = unit;
  Calc_Distance_Angle_Restraints(4.1f, 4.1f, s.cell, s.spg, s.atoms, opt);
  units::Close(unit);
  const auto lines = test::Read_Lines(Path("g.cif"));
  ASSERT_GT(lines.size(), 15u);
  EXPECT_EQ(lines[1], "#=============================================================================#");
  EXPECT_EQ(lines[5], "_symmetry_space_group_name_H-M       'P -1'");
  bool bond = false, angle = false;
  for (const auto& l : lines) {
    // In a CIF symmetry code the digits after the underscore are translations offset by 5, so
    // 2_555 is operator 2 with no translation: the inverted image at 1.39 A.
    bond = bond || (l.rfind("Si1   Si1  ", 0) == 0 && l.find("   2_555 ?") != std::string::npos);
    angle = angle || l == "   _geom_angle_publ_flag";
  }
  EXPECT_TRUE(bond);
  EXPECT_TRUE(angle);
}

TEST(Listings, TranslationRangeCoversFarImages) {
  int lo, hi;
  // Shifting 35.7 by -36 gives -0.3 and by -35 gives 0.7, each half a cell from 0.2. Both images
  // are equally near, so the range must contain both shifts.
  Translation_Range(0.2f, 35.7f, 3.0f, 5.0f, lo, hi);
  EXPECT_LE(lo, -36);
  EXPECT_GE(hi, -35);
  // A distance this large does not fit an int, and converting it directly would be undefined in
  // C++. The bounds therefore have to be limited first, here to within a million either way.
  Translation_Range(0.0f, 0.0f, 1.0e30f, 1.0f, lo, hi);
  EXPECT_GE(lo, -1000000);
  EXPECT_LE(hi, 1000000);
}

}  // namespace
}  // namespace gemlat
