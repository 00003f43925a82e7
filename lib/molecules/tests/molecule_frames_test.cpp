/*
 * Checks the molecule records, the rotation matrix and the two routines that reorder atoms and
 * orient a molecule in its own Cartesian frame. The tests build small molecules with the support
 * helpers, call a routine, then compare arrays, matrices and the error text. Failures are reported
 * through the shared Molecules_Error flag and its padded message, which stay set until a later
 * call clears them, so the order of calls inside a test matters. Reference atoms are given by
 * numbers that start at 1, while the arrays are indexed from 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/tests/molecule_test_support.h"

namespace gemlat {
namespace {

using test::Make_Molecule;
using test::Trimmed_Message;

// Uses EXPECT rather than ASSERT, so one call reports all the elements that differ, with their row
// and column.
void Expect_Matrix_Near(const Mat3f& a, const Mat3f& b, float tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a[i][j], b[i][j], tol) << i << "," << j;
}

// ------------------------------------------------------------------ records

TEST(MoleculeRecords, InitialiseSizesAllArraysAndBlanksTexts) {
  Molecule_Type m = Make_Molecule({{"A", "C", {1, 2, 3}}, {"B", "O", {4, 5, 6}}});
  // Dirty a field and a flag first, so the checks below show that initialising overwrites old
  // contents and does not merely rely on a fresh record.
  m.Euler_Matrix[0][0] = 1.0f;
  m.Connectivity_Set = true;
  Init_Molecule_Record(m, 3);
  EXPECT_EQ(m.N_Atoms, 3);
  EXPECT_EQ(m.Molecule_Name, std::string(80, ' '));
  EXPECT_EQ(m.TypeAngles, " ");
  EXPECT_EQ(m.Coordinates_Type, " ");
  EXPECT_EQ(m.TypeThermal, "   ");
  EXPECT_FALSE(m.Connectivity_Set);
  EXPECT_EQ(m.Euler_Matrix, Mat3f{});  // zeros, not the identity
  // ASSERT stops the test here if the size is wrong, because the next line reads index 2.
  ASSERT_EQ(m.Atom_Aux_D.size(), 3u);
  EXPECT_EQ(m.Atom_Aux_D[2], Aux_Ten{});
  EXPECT_EQ(m.Atom_Label[0], std::string(20, ' '));
  EXPECT_EQ(m.Atom_Species[2], std::string(4, ' '));
  EXPECT_EQ(m.Conn.size(), 3u);
  EXPECT_EQ(m.Atom_Coords[0], Vec3f{});

  // A negative count is treated as zero. The record still holds three atoms on the first pass, so
  // this also shows that the arrays shrink.
  for (int n : {0, -2}) {
    Init_Molecule_Record(m, n);
    EXPECT_EQ(m.N_Atoms, 0);
    EXPECT_TRUE(m.Atom_Coords.empty() && m.Conn.empty() && m.Atom_Label.empty());
  }
  Init_Molecule_Record(m);
  EXPECT_TRUE(m.Biso.empty());
  // The default record holds zero-length texts, the initialised one blanks.
  EXPECT_TRUE(Molecule_Type{}.Coordinates_Type.empty());
}

TEST(MoleculeRecords, CopiesShareNothing) {
  Molecule_Type a = Make_Molecule({{"A", "C", {1, 2, 3}}});
  Molecule_Type b = a;
  b.Atom_Coords[0][0] = 9.0f;
  b.Atom_Label[0] = "changed";
  EXPECT_EQ(a.Atom_Coords[0][0], 1.0f);
  // Only the first character is compared, so blanks that pad the label do not matter.
  EXPECT_EQ(a.Atom_Label[0].substr(0, 1), "A");
  Molecule_Type empty;
  // Assigning an empty record over a filled one must drop the old atoms, not keep them.
  b = empty;
  EXPECT_TRUE(b.Atom_Coords.empty());
}

TEST(MoleculeRecords, CrystalInitialisation) {
  Molecular_Crystal_Type c;
  int nm = 2, nf = 4;
  // The counts are passed by pointer and a null one means zero: here no free atoms and two
  // molecules, which have no atoms yet but already carry blank names.
  Init_Molecular_Crystal(c, nullptr, &nm);
  EXPECT_EQ(c.N_Mol, 2);
  EXPECT_EQ(c.N_Free, 0);
  EXPECT_TRUE(c.Atoms.empty());
  ASSERT_EQ(c.Mol.size(), 2u);
  EXPECT_EQ(c.Mol[1].N_Atoms, 0);
  EXPECT_EQ(c.Mol[1].Molecule_Name, std::string(80, ' '));
  // The second call leaves out the molecule count, so the two molecules from the first call must
  // disappear.
  Init_Molecular_Crystal(c, &nf);
  EXPECT_EQ(c.N_Free, 4);
  EXPECT_TRUE(c.Mol.empty());
  EXPECT_EQ(c.Atoms[3].Th_Type, "isotr");
}

TEST(MoleculeRecords, ErrorStateIsPaddedAndReset) {
  Set_Molecules_Error("boom");
  EXPECT_TRUE(Molecules_Error);
  // The message has a fixed width of 150 characters whatever the text, and resetting restores 150
  // blanks, not an empty string. Comparisons with plain text therefore go through Trimmed_Message.
  EXPECT_EQ(Molecules_Error_Message.size(), 150u);
  Reset_Molecules_Error();
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(Molecules_Error_Message, std::string(150, ' '));
}

// ------------------------------------------------------------------ rotation matrix

TEST(RotationMatrix, IdentityPolarAndEulerShift) {
  Mat3f m, id{};
  for (int i = 0; i < 3; ++i) id[i][i] = 1.0f;
  // Both conventions give the identity at zero. Euler zeros act as polar 90, 0, -90, where the two
  // turns about z cancel.
  for (const char* kind : {"P", "E"}) {
    Calc_Molecule_Rotation_Matrix(kind, 0, 0, 0, m);
    Expect_Matrix_Near(m, id, 1e-7f);
  }
  // Euler angles are the polar ones shifted by +90 and -90.
  Mat3f e, p;
  Calc_Molecule_Rotation_Matrix("E", 23.0f, 47.0f, -112.0f, e);
  Calc_Molecule_Rotation_Matrix("P", 113.0f, 47.0f, -202.0f, p);
  Expect_Matrix_Near(e, p, 2e-7f);
  // Only an upper-case E selects Euler angles.
  for (const char* kind : {"e", " ", "X", ""}) {
    Calc_Molecule_Rotation_Matrix(kind, 23.0f, 47.0f, -112.0f, m);
    Mat3f q;
    Calc_Molecule_Rotation_Matrix("P", 23.0f, 47.0f, -112.0f, q);
    // Compared without a tolerance: any other text must give exactly the polar result for the same
    // angles.
    EXPECT_EQ(m, q) << kind;
  }
}

TEST(RotationMatrix, AxesAndOrthogonality) {
  Mat3f m;
  // A quarter turn about y: the third column becomes (1, 0, 0), so the molecule's z axis lands on
  // x, and its x axis lands on -z.
  Calc_Molecule_Rotation_Matrix("P", 0, 90, 0, m);
  Expect_Matrix_Near(m, Mat3f{{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, 1e-7f);
  // The third column of the polar matrix is the molecule's z axis (THE from z, PHI azimuth).
  Calc_Molecule_Rotation_Matrix("P", 30, 60, 77, m);
  EXPECT_NEAR(m[0][2], std::sin(60 * M_PI / 180) * std::cos(30 * M_PI / 180), 1e-6);
  EXPECT_NEAR(m[1][2], std::sin(60 * M_PI / 180) * std::sin(30 * M_PI / 180), 1e-6);
  EXPECT_NEAR(m[2][2], 0.5, 1e-6);
  // Euler third column (-s(bet) s(alp), s(bet) c(alp), c(bet)).
  Calc_Molecule_Rotation_Matrix("E", 30, 60, 77, m);
  EXPECT_NEAR(m[0][2], -std::sin(60 * M_PI / 180) * std::sin(30 * M_PI / 180), 1e-6);
  EXPECT_NEAR(m[1][2], std::sin(60 * M_PI / 180) * std::cos(30 * M_PI / 180), 1e-6);
  // Angles outside 0-360 act as the reduced ones.
  Mat3f r;
  // One turn added or removed per angle: -330 is 30, 420 is 60 and 437 is 77.
  Calc_Molecule_Rotation_Matrix("P", -330, 420, 437, m);
  Calc_Molecule_Rotation_Matrix("P", 30, 60, 77, r);
  Expect_Matrix_Near(m, r, 2e-6f);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      // Sums over rows, so this is the dot product of columns i and j: 1 for a column with itself,
      // 0 otherwise.
      for (int k = 0; k < 3; ++k) s += m[k][i] * m[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6);
    }
}

// ------------------------------------------------------------------ Fix_Reference

Molecule_Type Labelled(int n) {
  // Atoms lie on the parabola (i, i*i, 1), so no three are on one line and any three different
  // ones can define a frame. The name table limits n to 7.
  std::vector<test::Atom_Spec> atoms;
  static const char* names[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7"};
  for (int i = 0; i < n; ++i) atoms.push_back({names[i], "C", {float(i), float(i * i), 1.0f}});
  return Make_Molecule(atoms);
}

// Two characters are enough because the labels from Labelled are A1 to A7.
std::string Order(const Molecule_Type& m) {
  std::string s;
  for (int i = 0; i < m.N_Atoms; ++i) s += m.Atom_Label[i].substr(0, 2) + " ";
  return s;
}

TEST(FixReference, Reorders) {
  // The origin, X and plane atoms take places 1 to 3, and the others follow in their old order.
  // With 2, 5, 1 out of six atoms, A3, A4 and A6 close the list.
  struct Case {
    int n, o, x, p;
    const char* order;
  } cases[] = {
      {4, 1, 2, 3, "A1 A2 A3 A4 "},
      {4, 3, 1, 2, "A3 A1 A2 A4 "},
      {6, 2, 5, 1, "A2 A5 A1 A3 A4 A6 "},
      {7, 5, 2, 7, "A5 A2 A7 A1 A3 A4 A6 "},
  };
  for (const auto& c : cases) {
    Molecule_Type m = Labelled(c.n);
    // Leave an old error behind, so that the check below proves a successful call clears it.
    Set_Molecules_Error("old");
    Fix_Reference(m, nullptr, c.o, c.x, c.p);
    EXPECT_FALSE(Molecules_Error);
    EXPECT_EQ(Order(m), c.order);
  }
  // Every per-atom array moves with its atom.
  Molecule_Type m = Labelled(4), out;
  // With an output record the input keeps its order and only the copy is rearranged. Atom 3 comes
  // first there, with its own Biso, auxiliary values and coordinates.
  Fix_Reference(m, &out, 3, 1, 2);
  EXPECT_EQ(Order(m), "A1 A2 A3 A4 ");
  EXPECT_EQ(out.Biso[0], 3.0f);
  EXPECT_EQ(out.Atom_Aux_D[0][3], 102);
  EXPECT_EQ(out.Atom_Coords[0], (Vec3f{2, 4, 1}));
  EXPECT_EQ(out.Molecule_Name, m.Molecule_Name);
}

TEST(FixReference, RenumbersConnectivityOfEveryAtom) {
  Molecule_Type m = Labelled(4);
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  // Copied before the flag is raised, so this molecule shows the other case: rows move with their
  // atoms but the numbers inside them stay as they were.
  Molecule_Type plain = m;
  m.Connectivity_Set = true;
  Fix_Reference(m, nullptr, 4, 1, 2);
  EXPECT_EQ(Order(m), "A4 A1 A2 A3 ");
  // Old atoms 1, 2, 3, 4 become 2, 3, 4, 1. The row {3, 2, 1} of A4 thus turns into {4, 3, 2},
  // while 0 means no reference and stays 0.
  EXPECT_EQ(m.Conn, (std::vector<Vec3i>{{4, 3, 2}, {0, 0, 0}, {2, 0, 0}, {3, 2, 0}}));
  Fix_Reference(plain, nullptr, 4, 1, 2);
  EXPECT_EQ(plain.Conn, (std::vector<Vec3i>{{3, 2, 1}, {0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));

  // Atoms behind the moved one refer to atoms whose numbers changed: they follow too.
  Molecule_Type z = Labelled(5);
  z.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {3, 2, 1}};
  z.Connectivity_Set = true;
  Fix_Reference(z, nullptr, 3, 1, 2);
  EXPECT_EQ(Order(z), "A3 A1 A2 A4 A5 ");
  // Atoms 4 and 5 keep their places, but 3 is now 1, 2 is now 3 and 1 is now 2, so {3, 2, 1}
  // becomes {1, 3, 2}.
  EXPECT_EQ(z.Conn[4], (Vec3i{1, 3, 2}));
  EXPECT_EQ(z.Conn[3], (Vec3i{1, 3, 2}));
}

TEST(FixReference, Errors) {
  struct Case {
    int o, x, p;
    const char* message;
  } cases[] = {
      {2, 2, 2, "The atom defining origin and X axis is the same"},
      {1, 3, 3, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {2, 1, 2, "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {0, 1, 2, "Error in Fix_Reference: a reference atom number is outside the molecule"},
      {1, 2, 9, "Error in Fix_Reference: a reference atom number is outside the molecule"},
      {-1, 2, 3, "Error in Fix_Reference: a reference atom number is outside the molecule"},
  };
  for (const auto& c : cases) {
    // The output starts with two atoms, so the checks below show that a failed call empties it
    // while the input keeps its order.
    Molecule_Type m = Labelled(4), out = Labelled(2);
    Fix_Reference(m, &out, c.o, c.x, c.p);
    EXPECT_TRUE(Molecules_Error);
    EXPECT_EQ(Trimmed_Message(), c.message);
    EXPECT_EQ(Order(m), "A1 A2 A3 A4 ");
    EXPECT_EQ(out.N_Atoms, 0);
    EXPECT_TRUE(out.Atom_Coords.empty());
  }
  // A short molecule with the default numbers is legal and moves nothing.
  Molecule_Type two = Labelled(2);
  Fix_Reference(two);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(Order(two), "A1 A2 ");
  // Output requested for a molecule without atoms.
  Molecule_Type none, out = Labelled(2);
  Fix_Reference(none, &out);
  EXPECT_EQ(Trimmed_Message(), "Error in Fix_Reference: The optional variable was not dimensioned!");
  EXPECT_EQ(out.N_Atoms, 0);
  // Without an output record an empty molecule is no error, and the call also clears the one left
  // by the call before.
  Fix_Reference(none);
  EXPECT_FALSE(Molecules_Error);
}

// ------------------------------------------------------------------ Fix_Orient_Cartesian

TEST(FixOrientCartesian, PutsReferenceAtomsOnTheAxes) {
  Molecule_Type m = Make_Molecule({{"A1", "C", {0.3f, -1.2f, 2.0f}},
                                   {"A2", "C", {1.7f, 0.4f, -0.6f}},
                                   {"A3", "C", {-0.8f, 2.2f, 1.1f}},
                                   {"A4", "C", {2.5f, 1.5f, 0.5f}},
                                   {"A5", "C", {1.0f, 1.0f, 1.0f}},
                                   {"A6", "C", {-2.0f, 0.1f, 0.7f}},
                                   {"A7", "C", {0.9f, -0.3f, -1.9f}}},
                                  "F");
  const Molecule_Type before = m;
  Molecule_Type out;
  Mat3f frame;
  Fix_Orient_Cartesian(m, &out, 5, 2, 7, &frame);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  EXPECT_EQ(m.Atom_Coords, before.Atom_Coords);
  EXPECT_EQ(Order(out), "A5 A2 A7 A1 A3 A4 A6 ");
  EXPECT_EQ(out.Coordinates_Type, "F");  // not examined, not changed
  // The origin atom must be exactly zero, whereas the rotated atoms below are allowed rounding.
  EXPECT_EQ(out.Atom_Coords[0], Vec3f{});
  EXPECT_NEAR(out.Atom_Coords[1][1], 0.0f, 1e-6f);
  EXPECT_NEAR(out.Atom_Coords[1][2], 0.0f, 1e-6f);
  // The signs matter as well as the zeros: X atom on the positive x side and plane atom at
  // positive y leave a single right-handed orientation.
  EXPECT_GT(out.Atom_Coords[1][0], 0.0f);
  EXPECT_NEAR(out.Atom_Coords[2][2], 0.0f, 1e-6f);
  EXPECT_GT(out.Atom_Coords[2][1], 0.0f);
  // Distances are kept: old atom k is new atom map[k].
  const int map[7] = {4, 2, 5, 6, 1, 7, 3};
  for (int a = 0; a < 7; ++a)
    for (int b = 0; b < 7; ++b)
      EXPECT_NEAR(test::Dist(out.Atom_Coords[map[a] - 1], out.Atom_Coords[map[b] - 1]),
                  test::Dist(before.Atom_Coords[a], before.Atom_Coords[b]), 2e-6f);
  // Right-handed orthonormal frame, first column from atom 5 to atom 2.
  const Vec3f d = {1.7f - 1.0f, 0.4f - 1.0f, -0.6f - 1.0f};
  const float l = test::Dist(d, Vec3f{});
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(frame[i][0], d[i] / l, 1e-6f);
  // Distances alone would also hold for a mirror image. A determinant of +1 rather than -1 rules
  // that out.
  const float det = frame[0][0] * (frame[1][1] * frame[2][2] - frame[1][2] * frame[2][1]) -
                    frame[0][1] * (frame[1][0] * frame[2][2] - frame[1][2] * frame[2][0]) +
                    frame[0][2] * (frame[1][0] * frame[2][1] - frame[1][1] * frame[2][0]);
  EXPECT_NEAR(det, 1.0f, 1e-6f);
  // Old coordinates are frame . new ones plus the origin atom.
  for (int i = 0; i < 3; ++i) {
    const Vec3f& n = out.Atom_Coords[3];  // old atom 1
    const float back = frame[i][0] * n[0] + frame[i][1] * n[1] + frame[i][2] * n[2] + before.Atom_Coords[4][i];
    EXPECT_NEAR(back, before.Atom_Coords[0][i], 3e-6f);
  }
}

TEST(FixOrientCartesian, MoleculeAlreadyInItsFrameComesBack) {
  // A is at the origin, B on positive x and C in the XY plane with positive y, so the default
  // references already satisfy the frame and the in-place call must change nothing.
  Molecule_Type m = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {1.5f, 0, 0}}, {"C", "C", {0.4f, 1.1f, 0}},
                                   {"D", "C", {0.2f, 0.3f, 0.9f}}});
  const Molecule_Type before = m;
  Fix_Orient_Cartesian(m);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Atom_Coords[i][k], before.Atom_Coords[i][k], 1e-6f);
}

TEST(FixOrientCartesian, RefusesMoleculesWithoutAFrame) {
  struct Case {
    std::vector<test::Atom_Spec> atoms;
    const char* message;
  } cases[] = {
      {{}, "Error in Fix_Reference: The optional variable was not dimensioned!"},
      {{{"A", "C", {0, 0, 0}}, {"B", "C", {1, 0, 0}}},
       "Error in Fix_Orient_Cartesian: three atoms are needed to fix the frame"},
      {{{"A", "C", {0, 0, 0}}, {"B", "C", {1, 0, 0}}, {"C", "C", {2, 0, 0}}},
       "Error in Fix_Orient_Cartesian: the reference atoms are coincident or on one line"},
      {{{"A", "C", {1, 1, 1}}, {"B", "C", {1, 1, 1}}, {"C", "C", {2, 0, 0}}},
       "Error in Fix_Orient_Cartesian: the reference atoms are coincident or on one line"},
  };
  for (auto& c : cases) {
    Molecule_Type m = Make_Molecule(c.atoms), out = Labelled(3);
    const Molecule_Type before = m;
    Mat3f frame{};
    // The empty optionals select the default reference atoms. After a failure the input is
    // unchanged, the output is emptied and the frame is still zero.
    Fix_Orient_Cartesian(m, &out, std::nullopt, std::nullopt, std::nullopt, &frame);
    EXPECT_TRUE(Molecules_Error);
    EXPECT_EQ(Trimmed_Message(), c.message);
    EXPECT_EQ(m.Atom_Coords, before.Atom_Coords);
    EXPECT_EQ(out.N_Atoms, 0);
    EXPECT_EQ(frame, Mat3f{});
  }
  Molecule_Type m = Labelled(4);
  Fix_Orient_Cartesian(m, nullptr, 2, 2, 3);
  // Errors about the reference numbers reach the caller with the text Fix_Reference gives them.
  EXPECT_EQ(Trimmed_Message(), "The atom defining origin and X axis is the same");
}

}  // namespace
}  // namespace gemlat
