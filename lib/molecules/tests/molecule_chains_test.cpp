/*
 * Places atoms from distances, angles and torsions, measures them back, and chains the single
 * conversions between Z-matrix, Cartesian, fractional and spherical coordinates. The chain tests
 * take the results of the single steps as their reference. A conversion given an output molecule
 * leaves the type and coordinates of its input alone and usually empties the output when it
 * refuses; without an output it works in place. The error flag is global, and some chains take an
 * old flag for a failure of their own first step, so its state before a call is part of a test
 * case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/molecules/molecule_conversions.h"
#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/tests/molecule_test_support.h"
#include "lib/molecules/zmatrix_atoms.h"

namespace gemlat {
namespace {

using test::Make_Cell;
using test::Make_Molecule;
using test::Trimmed_Message;

void Expect_Near(const Vec3f& a, const Vec3f& b, float tol) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << k;
}

// ------------------------------------------------------------------ one atom

TEST(ZmatrixAtom, PlacesAndMeasures) {
  // N1 is the origin, N2 lies on x and N3 in the xy plane at positive y. For {1.2, 110, 60} this
  // gives x = 1.2 cos 110 = -0.4104, y = 1.2 sin 110 cos 60 = 0.5638 and z = 1.2 sin 110 sin 60 =
  // 0.9766, so here the sign of the torsion is the sign of z.
  const Vec3f n1{0, 0, 0}, n2{1.5f, 0, 0}, n3{2.0f, 1.4f, 0};
  Vec3f p, z;
  Zmatrix_Atom_to_Cartesian({1.2f, 110, 60}, p, n1, n2, n3);
  Expect_Near(p, {-0.4104f, 0.5638f, 0.9766f}, 1e-4f);
  Cartesian_Atom_to_Zmatrix(z, p, n1, n2, n3);
  Expect_Near(z, {1.2f, 110, 60}, 2e-4f);
  Zmatrix_Atom_to_Cartesian({1.2f, 110, -60}, p, n1, n2, n3);
  EXPECT_NEAR(p[2], -0.9766f, 1e-4f);
  Cartesian_Atom_to_Zmatrix(z, p, n1, n2, n3);
  EXPECT_NEAR(z[2], -60.0f, 2e-4f);
  // Torsions are not reduced: 270 places as 90.
  Vec3f q;
  Zmatrix_Atom_to_Cartesian({1.2f, 110, 270}, p, n1, n2, n3);
  Zmatrix_Atom_to_Cartesian({1.2f, 110, 90}, q, n1, n2, n3);
  Expect_Near(p, q, 1e-6f);
  Cartesian_Atom_to_Zmatrix(z, p, n1, n2, n3);
  EXPECT_NEAR(z[2], 90.0f, 2e-4f);
  // 0 is cis to N3, 180 trans.
  Zmatrix_Atom_to_Cartesian({1, 100, 0}, p, n1, n2, n3);
  EXPECT_GT(p[1], 0.0f);
  Zmatrix_Atom_to_Cartesian({1, 100, 180}, p, n1, n2, n3);
  EXPECT_LT(p[1], 0.0f);
  Cartesian_Atom_to_Zmatrix(z, p, n1, n2, n3);
  // 180 and -180 are the same position, hence the absolute value. Near 180 a tiny error of the
  // cosine moves the angle by much, which the wide tolerance allows for.
  EXPECT_LT(std::fabs(std::fabs(z[2]) - 180.0f), 0.05f);
  // N1, N2, N3 on one line: no torsion.
  Cartesian_Atom_to_Zmatrix(z, {0, 1, 1}, n1, n2, {3, 0, 0});
  EXPECT_EQ(z[2], 0.0f);
  EXPECT_NEAR(z[1], 90.0f, 1e-4f);
  // An atom on N1 has no bond angle: 0.
  Cartesian_Atom_to_Zmatrix(z, n1, n1, n2, n3);
  EXPECT_EQ(z, (Vec3f{0, 0, 0}));
}

TEST(ZmatrixAtom, TorsionOfMinus180IsStoredAs180) {
  const Vec3f n1{0, 0, 0}, n2{1.5f, 0, 0}, n3{2.0f, 1.4f, 0};
  // With N3 at positive y, a point at negative y is trans. Offset 0 is the limit itself and is
  // stored as +180; offset 0.1 puts the point slightly below the plane, and its torsion has to
  // stay at -179.9, so the folding must not reach that far.
  for (float off : {0.0f, 0.1f}) {
    const float r = off * float(M_PI) / 180;
    Vec3f z;
    Cartesian_Atom_to_Zmatrix(z, {-0.4f, -std::cos(r), -std::sin(r)}, n1, n2, n3);
    if (off == 0.0f)
      EXPECT_EQ(z[2], 180.0f);
    else
      EXPECT_NEAR(z[2], -180.0f + off, 0.03f);
  }
}

// ------------------------------------------------------------------ Z-matrix to Cartesian

Molecule_Type Four_Atoms(float torsion) {
  // The 33, 44 and 55 are filler: atom 2 is defined by its distance and atom 3 by distance and
  // angle, so the conversion must ignore them.
  Molecule_Type m = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {1.5f, 33, 44}}, {"C", "C", {1, 90, 55}},
                                   {"D", "C", {1, 90, torsion}}},
                                  "Z");
  // References count from 1. Atom 2 carries references beyond the four atoms and atom 3 lacks its
  // second one; the conversion replaces the former by {1, 0, 0} and completes the latter to {2, 1,
  // 0}.
  m.Conn = {{0, 0, 0}, {7, 7, 7}, {2, 0, 0}, {3, 2, 1}};
  return m;
}

TEST(ZmatrixToCartesian, PlacesTheAtoms) {
  struct Case {
    float torsion;
    Vec3f atom4;
  } cases[] = {{90, {1.5f, 1, -1}}, {-90, {1.5f, 1, 1}}, {0, {0.5f, 1, 0}}, {180, {2.5f, 1, 0}}, {270, {1.5f, 1, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.torsion);
    Molecule_Type m = Four_Atoms(c.torsion), out;
    // Zmatrix_to_Cartesian neither stops at an old flag nor clears it on success, unlike the
    // chains that read a set flag as a failure.
    Set_Molecules_Error("earlier");
    Zmatrix_to_Cartesian(m, &out);
    EXPECT_EQ(Trimmed_Message(), "earlier");
    EXPECT_EQ(m.Coordinates_Type, "Z");
    EXPECT_EQ(m.Conn[1], (Vec3i{7, 7, 7}));
    EXPECT_EQ(out.Coordinates_Type, "C");
    EXPECT_EQ(out.Atom_Coords[1], (Vec3f{1.5f, 0, 0}));
    EXPECT_EQ(out.Conn[1], (Vec3i{1, 0, 0}));
    EXPECT_EQ(out.Conn[2], (Vec3i{2, 1, 0}));
    Expect_Near(out.Atom_Coords[2], {1.5f, 1, 0}, 1e-6f);
    Expect_Near(out.Atom_Coords[3], c.atom4, 2e-4f);
    EXPECT_EQ(out.Biso, m.Biso);
    EXPECT_EQ(out.Molecule_Name, m.Molecule_Name);
  }
  Molecule_Type m = Four_Atoms(0);
  // Measured from atom 1 instead, distance 1 and angle 60 give (cos 60, sin 60) = (0.5, 0.866),
  // and atom 2 is filled in as the second reference.
  m.Conn[2] = {1, 0, 0};
  m.Atom_Coords[2] = {1, 60, 0};
  m.Conn[3] = {3, 0, 1};  // a zero reference: the numbers pass unconverted
  Zmatrix_to_Cartesian(m);
  Expect_Near(m.Atom_Coords[2], {0.5f, 0.8660254f, 0}, 1e-6f);
  EXPECT_EQ(m.Conn[2], (Vec3i{1, 2, 0}));
  EXPECT_EQ(m.Atom_Coords[3], (Vec3f{1, 90, 0}));
  EXPECT_EQ(m.Coordinates_Type, "C");
}

TEST(ZmatrixToCartesian, ShortMoleculesAndBadReferences) {
  for (int n : {1, 2}) {
    // The arrays keep two atoms while N_Atoms says how many count, so the pass with n = 1 shows
    // that the conversion goes by N_Atoms. Atom 1 goes to the origin whatever its numbers were.
    Molecule_Type m = Make_Molecule({{"A", "C", {4, 5, 6}}, {"B", "C", {1.2f, 7, 8}}}, "Z");
    m.N_Atoms = n;
    Reset_Molecules_Error();
    Zmatrix_to_Cartesian(m);
    EXPECT_FALSE(Molecules_Error);
    EXPECT_EQ(m.Atom_Coords[0], Vec3f{});
    // Atom 2 goes on the x axis; beyond N_Atoms it is left untouched.
    EXPECT_EQ(m.Atom_Coords[1], (n == 2 ? Vec3f{1.2f, 0, 0} : Vec3f{1.2f, 7, 8}));
  }
  // 5 is beyond the four atoms and -1 below the range. Either one rejects the whole molecule,
  // where a zero reference lets the atom pass. The output starts filled, so N_Atoms of 0 proves
  // that it was emptied.
  for (Vec3i bad : {Vec3i{3, 2, 5}, Vec3i{-1, 2, 1}}) {
    Molecule_Type m = Four_Atoms(90), out = Four_Atoms(0);
    m.Conn[3] = bad;
    Reset_Molecules_Error();
    Zmatrix_to_Cartesian(m, &out);
    EXPECT_EQ(Trimmed_Message(), "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: D");
    EXPECT_EQ(out.N_Atoms, 0);
    EXPECT_EQ(m.Coordinates_Type, "Z");
  }
}

// ------------------------------------------------------------------ Cartesian to fractional and spherical

TEST(CartesianToFractional, OrientationAndCentre) {
  const Cell_Type cell = Make_Cell(10, 10, 10, 90, 90, 90);
  // In a cubic cell of edge 10 one unit along an axis is 0.1, added to the centre at 0.5. The rows
  // separate the two angle conventions: a second angle of 90 turns z towards x for "P" and towards
  // y for "E".
  struct Case {
    const char* kind;
    Vec3f orient;
    Vec3f atom, expected;
  } cases[] = {
      {"P", {0, 0, 0}, {1, 0, 0}, {0.6f, 0.5f, 0.5f}},  {"E", {0, 0, 0}, {1, 0, 0}, {0.6f, 0.5f, 0.5f}},
      {"P", {90, 0, 0}, {1, 0, 0}, {0.5f, 0.6f, 0.5f}}, {"E", {0, 90, 0}, {0, 0, 1}, {0.5f, 0.6f, 0.5f}},
      {"P", {0, 90, 0}, {0, 0, 1}, {0.6f, 0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    Molecule_Type m = Make_Molecule({{"A", "C", c.atom}});
    m.Crystal_Info = true;
    m.TypeAngles = c.kind;
    m.Orient = c.orient;
    m.Centre = {0.5f, 0.5f, 0.5f};
    Molecule_Type out;
    Reset_Molecules_Error();
    Cartesian_to_Fractional(m, cell, &out);
    ASSERT_FALSE(Molecules_Error);
    Expect_Near(out.Atom_Coords[0], c.expected, 1e-6f);
    EXPECT_EQ(out.Coordinates_Type, "F");
    EXPECT_TRUE(out.Euler_Matrix_Set);
    EXPECT_FALSE(m.Euler_Matrix_Set);
    // The stored matrix wins over the angles once set.
    out.Coordinates_Type = "C";
    // The coordinates are put back and the angles changed while the matrix stays, so an unchanged
    // result means that the new Orient was not read.
    out.Atom_Coords[0] = c.atom;
    out.Orient = {45, 45, 45};
    Molecule_Type again;
    Cartesian_to_Fractional(out, cell, &again);
    Expect_Near(again.Atom_Coords[0], c.expected, 1e-6f);
  }
  // And back through the fractional-to-Cartesian conversion.
  const Cell_Type mono = Make_Cell(7, 8, 9, 90, 110, 90);
  Molecule_Type m = Make_Molecule({{"A", "C", {0.3f, -1.1f, 0.8f}}, {"B", "C", {1.2f, 0.4f, -0.5f}}});
  m.Crystal_Info = true;
  m.TypeAngles = "E";
  m.Orient = {12, 34, 56};
  m.Centre = {0.1f, 0.2f, 0.3f};
  const Molecule_Type cart = m;
  // The first call stores the matrix in m and the second reads it back, so one rotation serves
  // both directions. The oblique cell also brings in terms that a rectangular one would leave at
  // zero.
  Cartesian_to_Fractional(m, mono);
  Fractional_to_Cartesian(m, mono);
  for (int i = 0; i < 2; ++i) Expect_Near(m.Atom_Coords[i], cart.Atom_Coords[i], 2e-6f);

  m = cart;
  m.Crystal_Info = false;
  Reset_Molecules_Error();
  Cartesian_to_Fractional(m, mono);
  EXPECT_EQ(Trimmed_Message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(m.Coordinates_Type, "C");
}

TEST(CartesianToSpherical, Angles) {
  Molecule_Type m = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {0, 0, 2}}, {"C", "C", {0, 0, -2}},
                                   {"D", "C", {0, 1, 0}}, {"E", "C", {-1, 0, 0}}, {"F", "C", {0, -1, 0}}});
  Molecule_Type out;
  Cartesian_to_Spherical(m, &out);
  // Each triple is distance, angle from z, and angle in the xy plane counted from x. Where the
  // last is undefined, at the origin and on the z axis, it is 0, and negative y gives -90 rather
  // than 270.
  const Vec3f expected[] = {{0, 0, 0}, {2, 0, 0}, {2, 180, 0}, {1, 90, 90}, {1, 90, 180}, {1, 90, -90}};
  for (int i = 0; i < 6; ++i) Expect_Near(out.Atom_Coords[i], expected[i], 1e-5f);
  EXPECT_EQ(out.Coordinates_Type, "S");
  EXPECT_EQ(m.Coordinates_Type, "C");
  Molecule_Type back;
  Spherical_to_Cartesian(out, &back);
  for (int i = 0; i < 6; ++i) Expect_Near(back.Atom_Coords[i], m.Atom_Coords[i], 1e-6f);
}

// ------------------------------------------------------------------ chains

Molecule_Type Placed_Peroxide(const char* type) {
  // Atom 1 sits at the origin, atom 2 on x and atom 3 in the xy plane at positive y, which is the
  // frame a Z-matrix is rebuilt in. The three types therefore describe the same placement and can
  // be compared coordinate by coordinate; moving one of these atoms out of that frame would break
  // the chain test.
  Molecule_Type m = Make_Molecule({{"O1", "O", {0, 0, 0}},
                                   {"O2", "O", {1.45f, 0, 0}},
                                   {"H3", "H", {-0.12f, 0.97f, 0}},
                                   {"H4", "H", {1.57f, -0.6f, 0.75f}}});
  m.Crystal_Info = true;
  m.TypeAngles = "P";
  m.Orient = {10, 20, 30};
  m.Centre = {0.4f, 0.3f, 0.2f};
  // type is a pointer, so it is wrapped in a string to compare the text and not the address.
  if (std::string(type) == "S") Cartesian_to_Spherical(m);
  if (std::string(type) == "Z") Cartesian_to_Zmatrix(m);
  return m;
}

TEST(ChainedConversions, DeliverTheResultOfBothSteps) {
  const Cell_Type cell = Make_Cell(6, 7, 8, 90, 90, 120);
  Reset_Molecules_Error();
  Molecule_Type c = Placed_Peroxide("C");
  Molecule_Type f;
  Cartesian_to_Fractional(c, cell, &f);
  Molecule_Type z = Placed_Peroxide("Z"), s = Placed_Peroxide("S");
  ASSERT_FALSE(Molecules_Error);

  Molecule_Type out;
  Zmatrix_to_Fractional(z, cell, &out);
  EXPECT_EQ(out.Coordinates_Type, "F");
  EXPECT_TRUE(out.Euler_Matrix_Set);
  // Ten times wider than for the spherical input, as these coordinates have been through measured
  // angles and torsions.
  for (int i = 0; i < 4; ++i) Expect_Near(out.Atom_Coords[i], f.Atom_Coords[i], 2e-5f);
  EXPECT_EQ(z.Coordinates_Type, "Z");

  Spherical_to_Fractional(s, cell, &out);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(out.Centre, s.Centre);
  for (int i = 0; i < 4; ++i) Expect_Near(out.Atom_Coords[i], f.Atom_Coords[i], 2e-6f);

  Zmatrix_to_Spherical(z, &out);
  EXPECT_EQ(out.Coordinates_Type, "S");
  for (int i = 0; i < 4; ++i) Expect_Near(out.Atom_Coords[i], s.Atom_Coords[i], 2e-4f);

  Fractional_to_Spherical(f, cell, &out);
  EXPECT_EQ(out.Coordinates_Type, "S");
  for (int i = 0; i < 4; ++i) Expect_Near(out.Atom_Coords[i], s.Atom_Coords[i], 2e-4f);

  Molecule_Type fz = f;
  // With the flag off the chain has to search the references itself and switch the flag on.
  fz.Connectivity_Set = false;
  Fractional_to_Zmatrix(fz, cell);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(fz.Coordinates_Type, "Z");
  EXPECT_TRUE(fz.Connectivity_Set);
  EXPECT_NEAR(fz.Atom_Coords[1][0], 1.45f, 1e-5f);
}

TEST(ChainedConversions, FailuresInsideTheChain) {
  const Cell_Type cell = Make_Cell(6, 7, 8, 90, 90, 120);
  // Zmatrix_to_Fractional has no tests: a free molecule comes back Cartesian.
  Reset_Molecules_Error();
  Molecule_Type z = Placed_Peroxide("Z");
  z.Crystal_Info = false;
  Molecule_Type out;
  Zmatrix_to_Fractional(z, cell, &out);
  // The message is that of the inner step, and the output holds the Cartesian half of the work
  // instead of being emptied.
  EXPECT_EQ(Trimmed_Message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(out.Coordinates_Type, "C");
  // ... and converts normally with an old flag, which it keeps.
  z.Crystal_Info = true;
  Set_Molecules_Error("earlier");
  Zmatrix_to_Fractional(z, cell, &out);
  EXPECT_EQ(out.Coordinates_Type, "F");
  EXPECT_EQ(Trimmed_Message(), "earlier");

  Reset_Molecules_Error();
  struct Case {
    const char* name;
    Molecule_Type input;
    bool flag_before;
    // Lambdas without captures convert to this pointer, which gives chains with different
    // parameter lists one signature.
    void (*run)(Molecule_Type&, const Cell_Type&, Molecule_Type*);
    const char* message;  // empty: success
  };
  Molecule_Type free_s = Placed_Peroxide("S");
  free_s.Crystal_Info = false;
  Molecule_Type free_f = Make_Molecule({{"A", "C", {0.1f, 0.1f, 0.1f}}, {"B", "C", {0.3f, 0.1f, 0.1f}},
                                        {"C", "C", {0.1f, 0.3f, 0.1f}}},
                                       "F");
  Molecule_Type two_f = Make_Molecule({{"A", "C", {0.1f, 0.1f, 0.1f}}, {"B", "C", {0.3f, 0.1f, 0.1f}}}, "F");
  Molecule_Type placed_two_f = two_f;
  placed_two_f.Crystal_Info = true;
  auto s2f = [](Molecule_Type& m, const Cell_Type& c, Molecule_Type* o) { Spherical_to_Fractional(m, c, o); };
  auto f2s = [](Molecule_Type& m, const Cell_Type& c, Molecule_Type* o) { Fractional_to_Spherical(m, c, o); };
  auto f2z = [](Molecule_Type& m, const Cell_Type& c, Molecule_Type* o) { Fractional_to_Zmatrix(m, c, o); };
  auto z2s = [](Molecule_Type& m, const Cell_Type&, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); };
  // (I) and (II) tell which step failed. A free spherical molecule passes step I, since crystal
  // information is needed only for the fractional step. Two placed atoms reach Cartesian
  // coordinates and then fall short of the three a Z-matrix needs; two free atoms already fail in
  // step I.
  Case cases[] = {
      {"free spherical to fractional", free_s, false, s2f,
       "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
      {"old flag, spherical to fractional", Placed_Peroxide("S"), true, s2f,
       "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!"},
      {"old flag, placed fractional to spherical", placed_two_f, true, f2s,
       "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
      {"old flag, Z-matrix to spherical", Placed_Peroxide("Z"), true, z2s,
       "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!"},
      {"placed two atoms to Z-matrix", placed_two_f, false, f2z,
       "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"free two atoms have no frame", two_f, false, f2s,
       "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
      // The re-orientation of a free molecule starts from a clear error state.
      {"old flag, free fractional to spherical", free_f, true, f2s, ""},
      {"old flag, free fractional to Z-matrix", free_f, true, f2z, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Molecule_Type before = c.input;
    // Starts with atoms so that an emptied output can be told from one that was never written.
    Molecule_Type o = Placed_Peroxide("C");
    if (c.flag_before)
      Set_Molecules_Error("earlier");
    else
      Reset_Molecules_Error();
    c.run(c.input, cell, &o);
    if (*c.message) {
      EXPECT_EQ(Trimmed_Message(), c.message);
      EXPECT_EQ(o.N_Atoms, 0);
    } else {
      EXPECT_FALSE(Molecules_Error) << Molecules_Error_Message;
      EXPECT_EQ(o.N_Atoms, before.N_Atoms);
    }
    // Holds for success and failure alike, as each row passes a separate output.
    EXPECT_EQ(c.input.Atom_Coords, before.Atom_Coords);
    EXPECT_EQ(c.input.Coordinates_Type, before.Coordinates_Type);
  }
}

}  // namespace
}  // namespace gemlat
