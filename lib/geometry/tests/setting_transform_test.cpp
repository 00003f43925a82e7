/*
 * Checks how points and atoms are carried into another cell or space group. Point sets are
 * transformed by a matrix and an origin shift, tagged by symmetry orbit, and atom orbits are split
 * again under a subgroup. A zero matrix serves throughout as the one that cannot be inverted; the
 * point routine reports it through ifail, the atom routine through the global error state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/geometry/geometry_state.h"
#include "lib/geometry/setting_transform.h"
#include "lib/geometry/tests/structures.h"
#include "lib/symmetry/atoms_in_cell.h"

namespace gemlat {
namespace {

const Mat3f kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

void Expect_Near(const Vec3f& a, const Vec3f& b) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}

TEST(PointsInNewCell, IdentityAndDoubledCell) {
  Point_Set_Type in, out;
  int status = 0;
  Allocate_Point_Set(2, in, status);
  in.Count = 2;
  in.Label = {"Fe1", "O1"};
  in.Position = {{0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}};
  int ifail = -1;
  Get_Points_In_New_Cell(kIdentity, {0, 0, 0}, in, out, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(out.Count, 2);
  // Labels get the running number of the point and are padded to 12 characters.
  EXPECT_EQ(out.Label[0], "Fe1_1       ");
  EXPECT_EQ(out.Label[1], "O1_2        ");

  Point_Set_Type one, doubled;
  Allocate_Point_Set(1, one, status);
  one.Count = 1;
  one.Label = {"A"};
  one.Position = {{0.1f, 0.2f, 0.3f}};
  // Doubling a halves x and brings in a second lattice copy: 0.1 becomes 0.05, and (0.1 + 1) / 2
  // gives 0.55.
  Get_Points_In_New_Cell(Mat3f{{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, one, doubled, ifail);
  ASSERT_EQ(doubled.Count, 2);
  Expect_Near(doubled.Position[0], {0.05f, 0.2f, 0.3f});
  Expect_Near(doubled.Position[1], {0.55f, 0.2f, 0.3f});

  Point_Set_Type untouched;
  Get_Points_In_New_Cell(Mat3f{}, {0, 0, 0}, one, untouched, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(untouched.Count, 0);
}

TEST(OrbitTags, InversionPairs) {
  Space_Group_Type spg;
  Set_SpaceGroup("P -1", spg);
  Point_Set_Type p;
  int status = 0;
  Allocate_Point_Set(8, p, status);
  p.Count = 8;
  int n = 0;
  // 0.9 is -0.1 modulo the lattice, so inversion pairs point i with point 9 - i, counted from 1,
  // and the tags mirror about the middle.
  for (float x : {0.1f, 0.9f})
    for (float y : {0.1f, 0.9f})
      for (float z : {0.1f, 0.9f}) p.Position[n++] = {x, y, z};
  Set_Orbit_Tags(spg, p);
  EXPECT_EQ(p.Tag, (std::vector<int32_t>{1, 2, 3, 4, 4, 3, 2, 1}));
}

TEST(SimilarAtoms, SameGroupAndSubgroup) {
  Reset_Geometry_Error();
  auto s = test::Make_Structure("P 4/m m m", {4, 4, 4}, {90, 90, 90},
                                {{"Fe1", "Fe", 0, 0, 0, 3}, {"O1", "O", 0.5f, 0, 0, -2}});
  Atom_Orbit_List_Type orbits;
  // The orbits filled here are the input of the calls below.
  Write_Atoms_In_Cell(s.spg, s.cell, s.atoms, orbits);
  Atom_List_Type out;
  Get_Similar_Atom_List(s.spg, orbits, kIdentity, {0, 0, 0}, out);
  ASSERT_FALSE(Geometry_Error) << Geometry_Error_Message;
  ASSERT_EQ(out.N_Atoms, 2);
  EXPECT_EQ(ftext::Trim(out.Atoms[0].Label), "Fe1");
  EXPECT_EQ(out.Atoms[1].Mult, 2);
  // Two sites out of the 16 operations of the group.
  EXPECT_FLOAT_EQ(out.Atoms[1].Occ, 2.0f / 16.0f);

  // In P m m m the oxygen sites on a and on b are two orbits.
  Space_Group_Type sub;
  Set_SpaceGroup("P m m m", sub);
  // Without the fourfold axis (1/2, 0, 0) and (0, 1/2, 0) are no longer equivalent; the second
  // orbit gets the suffix "a". The last argument makes the call write similar_debug.lis.
  Get_Similar_Atom_List(sub, orbits, kIdentity, {0, 0, 0}, out, "It", true);
  ASSERT_EQ(out.N_Atoms, 3);
  EXPECT_EQ(ftext::Trim(out.Atoms[1].Label), "O1");
  EXPECT_EQ(ftext::Trim(out.Atoms[2].Label), "O1a");
  EXPECT_EQ(out.Atoms[2].Mult, 1);
  const auto dbg = test::Read_Lines("similar_debug.lis");
  ASSERT_GE(dbg.size(), 3u);
  EXPECT_EQ(dbg[0], "  Debugging SIMILAR calculations  ");
  std::filesystem::remove("similar_debug.lis");

  // The list still holds three atoms from the call before, so a count of 0 shows that a failure
  // empties it.
  Get_Similar_Atom_List(sub, orbits, Mat3f{}, {0, 0, 0}, out);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), "Inversion Matrix Failed on: Change_Setting_SG");
  EXPECT_EQ(out.N_Atoms, 0);
  Reset_Geometry_Error();
  Get_Similar_Atom_List(sub, Atom_Orbit_List_Type{}, kIdentity, {0, 0, 0}, out);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message),  " Error allocating PL for        0 values");
}

}  // namespace
}  // namespace gemlat
