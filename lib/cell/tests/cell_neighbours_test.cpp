/*
 * Covers the storage rules of the neighbour record and its exchange with atom lists. Allocation
 * sets the atom count and the number of neighbour slots per atom, and later calls reuse or enlarge
 * the arrays. The exchange tests plant marker values in the target first, so that fields which a
 * copy must leave alone can be told from those it overwrites.
 */
#include "lib/cell/cell_neighbours.h"

#include <gtest/gtest.h>

namespace gemlat {
namespace {

TEST(CellNeighbours, AllocationCapacity) {
  Cell_Neighbours_Type r;
  Allocate_Cell_Neighbours(2, 4, 3.5f, r);
  EXPECT_EQ(r.N_Atoms, 8);
  // Slots per atom are round(0.74048 (3.5/1.1)^3) = round(23.85) = 24; the atom count is 2 * 4 =
  // 8.
  EXPECT_EQ(r.Max_Coord(), 24);
  EXPECT_EQ(r.Labels.size(), 8u);
  // Rows are neighbour slots and columns are atoms.
  EXPECT_EQ(r.Neighbour_Pos.rows(), 24u);
  EXPECT_EQ(r.Neighbour_Pos.cols(), 8u);
  EXPECT_EQ(r.Dist_List.size(), 24u * 8u);
  EXPECT_EQ(r.Labels[7], std::string(20, ' '));
  Cell_Neighbours_Type s;
  Allocate_Cell_Neighbours(2, 4, 1.0f, s);
  // The distance formula gives just 1 slot here, so the 8 atoms set the capacity.
  EXPECT_EQ(s.Max_Coord(), 8);  // the number of atoms wins
}

TEST(CellNeighbours, ReallocationClearsAndGrowsOnlyWhenNeeded) {
  Cell_Neighbours_Type r;
  Allocate_Cell_Neighbours(2, 4, 3.5f, r);
  r.Labels[0] = "Fe1_1               ";
  r.Neighbour_Dist(3, 5) = 2.5f;
  r.N_Dist = 7;
  // Same sizes again: shapes kept, contents cleared, N_Dist kept.
  Allocate_Cell_Neighbours(2, 4, 3.5f, r);
  EXPECT_EQ(r.Max_Coord(), 24);
  EXPECT_EQ(r.Labels.size(), 8u);
  EXPECT_EQ(r.Labels[0], std::string(20, ' '));
  EXPECT_EQ(r.Neighbour_Dist(3, 5), 0.0f);
  EXPECT_EQ(r.N_Dist, 7);
  // Fewer atoms: shapes kept.
  Allocate_Cell_Neighbours(1, 4, 3.5f, r);
  // After shrinking, N_Atoms is the valid count and the array sizes are not: loops must run to 4,
  // not 8.
  EXPECT_EQ(r.N_Atoms, 4);
  EXPECT_EQ(r.Labels.size(), 8u);
  // More atoms and a longer distance: every array grows to hold them.
  Allocate_Cell_Neighbours(5, 8, 6.0f, r);
  EXPECT_EQ(r.N_Atoms, 40);
  EXPECT_GE(r.Labels.size(), 40u);
  EXPECT_GE(r.Xyz.size(), 40u);
  EXPECT_GE(r.Free_Vars.size(), 40u);
  EXPECT_GE(r.N_Neighbours.size(), 40u);
  EXPECT_EQ(r.Max_Coord(), 120);  // round(0.74048 (6/1.1)^3) = 120
  EXPECT_GE(r.Neighbour_Atoms.cols(), 40u);
  EXPECT_GE(r.Neighbour_Pos.cols(), 40u);
  EXPECT_GE(r.Dist_List.size(), 120u * 40u);
  EXPECT_GE(r.Dist_Labels.size(), 120u * 40u);
  r.Neighbour_Pos(119, 39) = {1, 2, 3};  // the last slot of the last atom exists
  Deallocate_Cell_Neighbours(r);
  EXPECT_TRUE(r.Labels.empty());
  EXPECT_EQ(r.Max_Coord(), 0);
  // Releasing empties the arrays but keeps the count, so N_Atoms does not show whether storage
  // exists.
  EXPECT_EQ(r.N_Atoms, 40);
  Cell_Neighbours_Type z;
  Allocate_Cell_Neighbours(-3, 2, 2.0f, z);  // negative sizes count as zero
  EXPECT_EQ(z.N_Atoms, 0);
}

TEST(CellNeighbours, ExchangeWithAtomLists) {
  Cell_Neighbours_Type r;
  Allocate_Cell_Neighbours(2, 1, 1.0f, r);
  r.Labels[0] = "Fe1_3               ";
  r.Labels[1] = "O12                 ";
  r.Xyz[1] = {0.1f, 0.2f, 0.3f};
  r.Charges[1] = -2.0f;
  r.Moments[0] = 4.5f;
  r.Free_Vars[1][9] = 7.0f;
  Atom_List_Type l;
  Allocate_Atom_List(2, l);
  // Markers: Vars[10] must survive the copy, while Biso must be reset by it.
  l.Atoms[1].Vars[10] = 99.0f;
  l.Atoms[1].Biso = 3.0f;
  Cell_Neighbours_to_Atom_List(r, l);
  EXPECT_EQ(l.N_Atoms, 2);
  EXPECT_EQ(l.Atoms[0].Chem_Symbol, "Fe");
  // The symbol is the first two characters of the label, whether or not the second is a digit.
  EXPECT_EQ(l.Atoms[1].Chem_Symbol, "O1");
  EXPECT_EQ(l.Atoms[1].X, (Vec3f{0.1f, 0.2f, 0.3f}));
  // Occupancy, Biso and multiplicity are given fixed values, 1, 0 and 1, and not taken from the
  // record.
  EXPECT_EQ(l.Atoms[1].Occ, 1.0f);
  EXPECT_EQ(l.Atoms[1].Biso, 0.0f);
  EXPECT_EQ(l.Atoms[1].Mult, 1);
  EXPECT_EQ(l.Atoms[1].Charge, -2.0f);
  EXPECT_EQ(l.Atoms[0].Moment, 4.5f);
  EXPECT_EQ(l.Atoms[1].Vars[9], 7.0f);
  EXPECT_EQ(l.Atoms[1].Vars[10], 99.0f);  // beyond the ten free variables: untouched

  Cell_Neighbours_Type back;
  Allocate_Cell_Neighbours(2, 1, 1.0f, back);
  // This marker shows that the way back carries labels, positions and free variables but leaves
  // charges alone.
  back.Charges[0] = 5.0f;
  Atom_List_to_Cell_Neighbours(l, back);
  EXPECT_EQ(back.Labels[1], r.Labels[1]);
  EXPECT_EQ(back.Xyz[1], r.Xyz[1]);
  EXPECT_EQ(back.Free_Vars[1][9], 7.0f);
  EXPECT_EQ(back.Charges[0], 5.0f);  // not copied

  // A list too short for the record is not written past its end.
  Atom_List_Type small;
  Allocate_Atom_List(1, small);
  Cell_Neighbours_to_Atom_List(r, small);
  // The target is not enlarged either; the caller must allocate it for the record's atom count
  // first.
  EXPECT_EQ(small.Atoms.size(), 1u);
}

TEST(CellNeighbours, CopyAndUeq) {
  Atom_List_Type l;
  Allocate_Atom_List(2, l);
  l.Atoms[0].Label = "Cu1                 ";
  l.Atoms[1].U = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  Atom_List_Type c;
  Allocate_Atom_List(5, c);
  Copy_Atom_List(l, c);
  ASSERT_EQ(c.N_Atoms, 2);
  // The target takes the source's size, dropping from 5 atoms to 2.
  ASSERT_EQ(c.Atoms.size(), 2u);
  EXPECT_EQ(c.Atoms[0].Label, l.Atoms[0].Label);
  c.Atoms[0].Label = "Zn1                 ";
  EXPECT_EQ(l.Atoms[0].Label.substr(0, 3), "Cu1");  // independent
  Cell_Type cell;
  Set_Cell_From_Params({4, 5, 6}, {90, 90, 90}, cell, 'A');
  Calc_Atom_List_Ueq(cell, l);
  EXPECT_NEAR(l.Atoms[1].U_Eq, 0.02f, 1e-7);
  // The first atom's U was never set, and its zero tensor gives zero.
  EXPECT_EQ(l.Atoms[0].U_Eq, 0.0f);
}

}  // namespace
}  // namespace gemlat
