/*
 * Runs the neighbour searches on small cells whose distances can be worked out by hand and checks
 * counts, order, translations and printed lines. Calc_Neighbour_Table and Update_Neighbour_Table
 * leave their result in the global Neighbour_Table, while P1_dist fills the record it is given.
 * Atom and neighbour numbers passed to the table count from 1, but indices into Atoms, Entries and
 * the record's arrays count from 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "lib/geometry/geometry_state.h"
#include "lib/geometry/neighbour_search.h"
#include "lib/geometry/tests/structures.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

using test::Make_Structure;

// At 3.1 only the six images one edge (3.0) away count; the face diagonal is 4.24. Translations
// rise with x slowest and z fastest, so (-1, 0, 0) comes first and (1, 0, 0) last.
TEST(NeighbourTable, SixImagesInLoopOrder) {
  auto s = Make_Structure("P 1", {3, 3, 3}, {90, 90, 90}, {{"A", "Fe", 0, 0, 0, 3}});
  Deallocate_Coordination_Arrays();
  Calc_Neighbour_Table(10, 3.1f, s.cell, s.spg, s.atoms);
  ASSERT_EQ(Neighbour_Table.Count(1), 6);
  const Vec3f order[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int l = 1; l <= 6; ++l) EXPECT_EQ(Neighbour_Table.Neighbour_Translation(l, 1), order[l - 1]);
  Calc_Neighbour_Table(10, 0.0005f, s.cell, s.spg, s.atoms);
  EXPECT_EQ(Neighbour_Table.Count(1), 0);
}

// Images far from the cell (operators with large translations, atoms given outside
// [0, 1)) are reached: the translation range follows each image.
TEST(NeighbourTable, ImagesOutsideTheCellAreFound) {
  auto s = Make_Structure("P 1", {2, 2, 2}, {90, 90, 90}, {{"A", "Fe", 0, 0, 0, 3}, {"B", "O", 4.25f, 0, 0, -2}});
  // B sits at 4.25 * 2 = 8.5 along x. Four cells back it is 0.5 from A; its next nearest image is
  // 1.5 away, past the limit.
  Calc_Neighbour_Table(10, 0.6f, s.cell, s.spg, s.atoms);
  EXPECT_EQ(Neighbour_Table.Count(1), 1);
  EXPECT_NEAR(Neighbour_Table.Neighbour_Distance(1, 1), 0.5f, 1e-5f);
  EXPECT_EQ(Neighbour_Table.Neighbour_Translation(1, 1), (Vec3f{-4, 0, 0}));
}

TEST(NeighbourTable, UpdateAfterOneAtomMoves) {
  auto s = Make_Structure("P 1", {10, 10, 10}, {90, 90, 90},
                          {{"A1", "Fe", 0.1f, 0.1f, 0.1f, 3}, {"A2", "Fe", 0.5f, 0.5f, 0.5f, 3},
                           {"A3", "Fe", 0.3f, 0.1f, 0.1f, 3}, {"A4", "Fe", 0.8f, 0.8f, 0.8f, 3},
                           {"A5", "Fe", 0.3f, 0.3f, 0.1f, 3}});
  Calc_Neighbour_Table(10, 2.5f, s.cell, s.spg, s.atoms);
  EXPECT_EQ(Neighbour_Table.Count(3), 2);   // A1 and A5
  EXPECT_EQ(Neighbour_Table.Count(5), 1);   // A3 only: A1 is 2.83 away
  const auto before4 = Neighbour_Table.Entries[3];
  s.atoms.Atoms[2].X = {0.6f, 0.5f, 0.5f};  // A3 moves next to A2
  // Atom 3 here is Atoms[2], moved above. The old pair has to go from both rows, A3's and A5's. A3
  // is now 1.0 from A2, its one neighbour.
  Update_Neighbour_Table(3, 10, 2.5f, s.cell, s.spg, s.atoms);
  for (int l = 1; l <= Neighbour_Table.Count(5); ++l) EXPECT_NE(Neighbour_Table.Neighbour_Atom(l, 5), 3);
  for (int l = 1; l <= Neighbour_Table.Count(3); ++l) EXPECT_NE(Neighbour_Table.Neighbour_Atom(l, 3), 5);
  EXPECT_EQ(Neighbour_Table.Count(3), 1);
  EXPECT_EQ(Neighbour_Table.Neighbour_Atom(1, 3), 2);
  EXPECT_EQ(Neighbour_Table.Count(4), static_cast<int>(before4.size()));
  Update_Neighbour_Table(99, 10, 2.5f, s.cell, s.spg, s.atoms);   // outside the list: nothing
}

TEST(P1Dist, NeighboursDistinctDistancesAndMatrix) {
  EXPECT_EQ(P1_Neighbour_Limit(3.0f), 45);
  EXPECT_EQ(P1_Neighbour_Limit(2.0f), 12);
  Cell_Type cell;
  Set_Cell_From_Params({3, 3, 3}, {90, 90, 90}, cell);
  Space_Group_Type spg;
  Set_SpaceGroup("P 1", spg);
  Cell_Atoms_Neighbours_Type rec;
  rec.Count = 1;
  rec.Label = {ftext::Fixed("Fe_1", 20)};
  rec.Position = {{0, 0, 0}};
  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("p1_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const int unit = 51;
  units::Open(unit, (dir / "p1.lis").string(), {.status = "replace", .action = "write"});
  P1_dist(3.1f, cell, spg, rec, &unit);
  units::Close(unit);
  EXPECT_FALSE(Geometry_Error);
  EXPECT_EQ(rec.Neighbour_Count[0], 6);
  // Six bonds of the same pair and length make one distinct entry. The pair holds the label parts
  // before "_", each padded to 4 characters.
  EXPECT_EQ(rec.Distinct_Count, 1);
  EXPECT_NEAR(rec.Distinct_Distance[0], 3.0f, 1e-5f);
  EXPECT_EQ(rec.Distinct_Pair[0].substr(0, 8), "Fe  Fe  ");
  const auto lines = test::Read_Lines((dir / "p1.lis").string());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "  1    6");
  std::filesystem::remove_all(dir);

  // Labels without "_" never match a known pair: each bond is a distinct entry.
  rec.Label = {ftext::Fixed("Fe1", 20)};
  P1_dist(3.1f, cell, spg, rec);
  EXPECT_EQ(rec.Distinct_Count, 6);
  // A far atom given well outside the cell is still reached.
  Cell_Atoms_Neighbours_Type two;
  two.Count = 2;
  two.Label = {ftext::Fixed("A_1", 20), ftext::Fixed("B_1", 20)};
  two.Position = {{0, 0, 0}, {7.5f, 0, 0}};
  P1_dist(1.6f, cell, spg, two);
  // B is at 7.5 * 3 = 22.5. Moved by -8 or -7 cells it lies 1.5 to either side of A, so A has two
  // neighbours, the lower translation first.
  EXPECT_EQ(two.Neighbour_Count[0], 2);
  EXPECT_EQ(two.Neighbour_Translation[0][0], (Vec3f{-8, 0, 0}));
  // Too many bonds for the limit.
  Set_Cell_From_Params({0.5f, 0.5f, 0.5f}, {90, 90, 90}, cell);
  // A sphere of radius 2 has the volume of about 268 of these cells, so the bonds far exceed the
  // limit of 12 checked above.
  P1_dist(2.0f, cell, spg, rec);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), "Too many connected atoms! in sub. P1_dist");
}

TEST(DistanceList, OperatorBlockAndBonds) {
  auto s = Make_Structure("P 1 21/c 1", {5, 6, 7}, {90, 100, 90}, {{"Si1", "Si", 0.1f, 0.2f, 0.3f, 4}});
  const auto path = std::filesystem::temp_directory_path() / ("dl_" + std::to_string(::getpid()) + ".lis");
  const int unit = 52;
  units::Open(unit, path.string(), {.status = "replace", .action = "write"});
  Calc_Distance_List(unit, 4.0f, s.cell, s.spg, s.atoms);
  // The unit is closed before the file is read back, so that buffered text is not missed.
  units::Close(unit);
  const auto lines = test::Read_Lines(path.string());
  std::filesystem::remove(path);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(lines[1].substr(0, 20), " => SYMM( 3): -x,-y,");
  // Two operators share a line, the second starting at offset 35.
  EXPECT_EQ(lines[1].substr(35, 10), " => SYMM( ");
  EXPECT_EQ(lines[2], std::string(80, ' '));
  // Counts the lines that begin with the atom pair 1 1; with a single atom in the list, bonds join
  // it to its own images.
  int bonds = 0;
  for (const auto& l : lines)
    if (l.rfind("    1   1", 0) == 0) ++bonds;
  EXPECT_GT(bonds, 0);
}

}  // namespace
}  // namespace gemlat
