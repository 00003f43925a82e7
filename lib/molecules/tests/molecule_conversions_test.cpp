/*
 * Turns molecules between Cartesian, Z-matrix, spherical and fractional coordinates and checks the
 * numbers, the bond search behind the Z-matrix and the refusals. Expected values come from listed
 * reference geometries, from arithmetic in the tests or from converting back. Cartesian to
 * Z-matrix needs references for the atoms, taken from Conn when Connectivity_Set is on and
 * otherwise found by Connectivity; for a crystal molecule it also fits centre and orientation to
 * the first atoms. Results are reported through the global error flag and message, which a test
 * resets before it relies on a clear state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/molecules/molecule_connectivity.h"
#include "lib/molecules/molecule_conversions.h"
#include "lib/molecules/molecule_frames.h"
#include "lib/molecules/tests/molecule_test_support.h"

namespace gemlat {
namespace {

using test::Atom_Spec;
using test::Make_Cell;
using test::Make_Molecule;
using test::Trimmed_Message;

// Geometries optimised with a force field by an independent chemistry toolkit; the
// expected Z-matrices below were measured by that toolkit on the same coordinates, for
// the references our connectivity chooses (its torsion sign is the IUPAC one, ours the
// opposite).
const std::vector<Atom_Spec> kWater = {
    {"O1", "O", {0.0068f, 0.3978f, 0.0000f}},
    {"H2", "H", {-0.7668f, -0.1857f, 0.0000f}},
    {"H3", "H", {0.7599f, -0.2120f, 0.0000f}}};
// The one torsion of this molecule is about 129 degrees, far from 0 and 180, so a wrong sign
// cannot hide.
const std::vector<Atom_Spec> kPeroxide = {
    {"O1", "O", {-0.6285f, 0.2324f, 0.3500f}},
    {"O2", "O", {0.6431f, 0.1818f, -0.3534f}},
    {"H3", "H", {-1.1676f, -0.1690f, -0.3578f}},
    {"H4", "H", {1.1529f, -0.2452f, 0.3611f}}};
// The carbons are numbered in order around the ring and the hydrogens follow in the same order, H7
// on C1 up to H12 on C6. Closing the ring puts atom 6 next to two earlier atoms, 1 and 5.
const std::vector<Atom_Spec> kBenzene = {
    {"C1", "C", {1.0721f, 0.8919f, -0.0260f}},   {"C2", "C", {1.3087f, -0.4825f, -0.0045f}},
    {"C3", "C", {0.2366f, -1.3744f, 0.0215f}},   {"C4", "C", {-1.0721f, -0.8919f, 0.0260f}},
    {"C5", "C", {-1.3087f, 0.4825f, 0.0045f}},   {"C6", "C", {-0.2366f, 1.3744f, -0.0215f}},
    {"H7", "H", {1.9073f, 1.5868f, -0.0462f}},   {"H8", "H", {2.3283f, -0.8584f, -0.0080f}},
    {"H9", "H", {0.4210f, -2.4453f, 0.0383f}},   {"H10", "H", {-1.9073f, -1.5868f, 0.0462f}},
    {"H11", "H", {-2.3283f, 0.8584f, 0.0080f}},  {"H12", "H", {-0.4210f, 2.4453f, -0.0383f}}};

// conn holds references counted from 1, with 0 for those an atom does not have; zmat holds
// distance, angle and torsion in that order. Both need one entry per atom, since the test walks
// them by atom index.
struct Zmatrix_Case {
  const char* name;
  const std::vector<Atom_Spec>* atoms;
  std::vector<Vec3i> conn;
  std::vector<Vec3f> zmat;
};

// The torsions are listed in our sign, since the test compares them without negating. In benzene
// atom 6 is measured from atom 1 with atom 5 as second reference: the triangle C1-C6-C5 has 120
// degrees at C6 and two equal sides, which leaves 30 degrees at C1.
const Zmatrix_Case kZmatrixCases[] = {
    {"water", &kWater, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}},
     {{0, 0, 0}, {0.96898f, 0, 0}, {0.96903f, 103.9762f, 0}}},
    {"peroxide", &kPeroxide, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {2, 1, 3}},
     {{0, 0, 0}, {1.45406f, 0, 0}, {0.97608f, 96.7713f, 0}, {0.97608f, 96.7691f, 129.3679f}}},
    {"benzene", &kBenzene,
     {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {1, 5, 4}, {1, 6, 5}, {2, 1, 3}, {3, 4, 5},
      {4, 5, 6}, {5, 4, 10}, {6, 1, 5}},
     {{0, 0, 0},
      {1.39478f, 0, 0},
      {1.39483f, 119.9994f, 0},
      {1.39482f, 120.0021f, 0},
      {1.39478f, 119.9985f, 0},
      {1.39482f, 29.9991f, 180.0f},
      {1.08667f, 119.9988f, 179.9966f},
      {1.08669f, 119.9978f, 179.9996f},
      {1.08679f, 120.0009f, -179.9971f},
      {1.08667f, 120.0027f, 179.9966f},
      {1.08669f, 119.9978f, -0.0030f},
      {1.08679f, 120.0009f, 179.9971f}}},
};

// Distance between two angles on the circle. For 179.9966 and -179.9971 the plain difference is
// 359.9937, and 360 minus that leaves 0.0063, so torsions on either side of 180 count as close.
float Angle_Gap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d);
}

TEST(ZmatrixRoundTrip, AgreesWithIndependentToolkitAndRebuildsTheMolecule) {
  for (const auto& c : kZmatrixCases) {
    SCOPED_TRACE(c.name);
    Reset_Molecules_Error();
    Molecule_Type cart = Make_Molecule(*c.atoms), z;
    Cartesian_to_Zmatrix(cart, &z);
    ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
    EXPECT_EQ(z.Coordinates_Type, "Z");
    EXPECT_TRUE(z.Connectivity_Set);
    // The references are searched in the source itself, which keeps them although the converted
    // molecule goes to z.
    EXPECT_TRUE(cart.Connectivity_Set);
    EXPECT_EQ(cart.Coordinates_Type, "C");
    EXPECT_EQ(z.Conn, c.conn);
    for (std::size_t i = 0; i < c.zmat.size(); ++i) {
      EXPECT_NEAR(z.Atom_Coords[i][0], c.zmat[i][0], 2e-5f) << i;
      EXPECT_NEAR(z.Atom_Coords[i][1], c.zmat[i][1], 2e-3f) << i;
      // Torsions near 180 carry the single-precision arc cosine's few hundredths.
      EXPECT_LT(Angle_Gap(z.Atom_Coords[i][2], c.zmat[i][2]), 0.03f) << i;
      // A torsion at the lower end is stored as +180, so nothing at or below -179.999 may appear.
      EXPECT_GT(z.Atom_Coords[i][2], -179.999f);
    }
    Molecule_Type back;
    Zmatrix_to_Cartesian(z, &back);
    ASSERT_FALSE(Molecules_Error);
    EXPECT_EQ(back.Coordinates_Type, "C");
    const int n = cart.N_Atoms;
    // The rebuilt molecule has atom 1 at the origin and its own axes, so distances are compared
    // rather than coordinates. Distances are blind to a mirror image; the second Z-matrix below,
    // with its signed torsions, is not.
    for (int a = 0; a < n; ++a)
      for (int b = a + 1; b < n; ++b)
        EXPECT_NEAR(test::Dist(back.Atom_Coords[a], back.Atom_Coords[b]),
                    test::Dist(cart.Atom_Coords[a], cart.Atom_Coords[b]), 2e-3f)
            << a << "-" << b;
    // Measured back, the same Z-matrix (the torsion convention is one throughout).
    Molecule_Type again;
    // Keeps the references carried over from z. A new search on the rebuilt coordinates could
    // choose others, and the rows would no longer be comparable.
    back.Connectivity_Set = true;
    Cartesian_to_Zmatrix(back, &again);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(again.Atom_Coords[i][0], z.Atom_Coords[i][0], 1e-4f);
      EXPECT_NEAR(again.Atom_Coords[i][1], z.Atom_Coords[i][1], 5e-3f);
      EXPECT_LT(Angle_Gap(again.Atom_Coords[i][2], z.Atom_Coords[i][2]), 0.05f);
    }
  }
}

// A crystal molecule whose first atom is well away from its centre, in a monoclinic
// cell: fractional -> Z-matrix -> fractional must give back every atom.
TEST(ZmatrixRoundTrip, CrystalMoleculeKeepsItsAtomsThroughTheNewCentre) {
  const Cell_Type cell = Make_Cell(8.1f, 9.3f, 10.2f, 90.0f, 104.5f, 90.0f);
  Mat3f e;
  Calc_Molecule_Rotation_Matrix("P", 31.0f, 52.0f, 68.0f, e);
  const Vec3f centre = {0.25f, 0.30f, 0.10f};
  // Shifts C1 to (1.7721, 0.4919, 0.2740), about 1.86 from the centre, so a conversion that left
  // the centre in place could not pass.
  const Vec3f offset = {0.7f, -0.4f, 0.3f};
  std::vector<Atom_Spec> atoms = kBenzene;
  // Builds the fractional coordinates by hand: add the offset, turn with the matrix, convert with
  // Orth_Cr_cel and add the centre. No conversion routine takes part, so an error in one cannot
  // cancel itself out in the expected values.
  for (auto& a : atoms) {
    double cart[3], rot[3];
    for (int k = 0; k < 3; ++k) cart[k] = a.x[k] + offset[k];
    for (int r = 0; r < 3; ++r) rot[r] = e[r][0] * cart[0] + e[r][1] * cart[1] + e[r][2] * cart[2];
    for (int r = 0; r < 3; ++r)
      a.x[r] = static_cast<float>(centre[r] + cell.Orth_Cr_cel[r][0] * rot[0] + cell.Orth_Cr_cel[r][1] * rot[1] +
                                  cell.Orth_Cr_cel[r][2] * rot[2]);
  }
  Molecule_Type frac = Make_Molecule(atoms, "F");
  frac.Crystal_Info = true;
  frac.TypeAngles = "P";
  frac.Orient = {31.0f, 52.0f, 68.0f};
  frac.Centre = centre;

  Reset_Molecules_Error();
  Molecule_Type z, back;
  // A Z-matrix is rebuilt with atom 1 at the origin, atom 2 on x and atom 3 in the xy plane, so
  // the old centre and matrix no longer fit it. Both are replaced in z, and the way back depends
  // on the new pair belonging together.
  Fractional_to_Zmatrix(frac, cell, &z);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  EXPECT_TRUE(z.Euler_Matrix_Set);
  // The centre moved to atom 1.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(z.Centre[k], atoms[0].x[k], 1e-5f);
  Zmatrix_to_Fractional(z, cell, &back);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  EXPECT_EQ(back.Coordinates_Type, "F");
  for (std::size_t i = 0; i < atoms.size(); ++i)
    // About 1e-3 Angstrom: the single-precision torsions of the chain (a centre placed
    // with the wrong matrix is off by a tenth of the cell).
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.Atom_Coords[i][k], atoms[i].x[k], 1e-4f) << i << "," << k;

  // The polar angles stored in Orient rebuild the new orientation matrix.
  Mat3f rebuilt;
  Calc_Molecule_Rotation_Matrix("P", z.Orient[0], z.Orient[1], z.Orient[2], rebuilt);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i][j], z.Euler_Matrix[i][j], 2e-5f);
}

// ------------------------------------------------------------------ fractional to Cartesian

TEST(FractionalToCartesian, CrystalMode) {
  Cell_Type cell = Make_Cell(10.0f, 12.0f, 8.0f, 90, 90, 90);
  Molecule_Type m = Make_Molecule({{"A", "C", {0.5f, 0.5f, 0.5f}}, {"B", "C", {0.6f, 0.25f, 0.75f}}}, "F");
  m.Crystal_Info = true;
  m.Centre = {0.5f, 0.5f, 0.5f};
  m.Euler_Matrix_Set = true;
  // Writes the diagonal alone, so the matrix has to start as zeros for this to give the identity.
  for (int i = 0; i < 3; ++i) m.Euler_Matrix[i][i] = 1.0f;
  m.Orient = {10, 20, 30};  // not read: the stored matrix is used
  m.Coord_Codes[1] = {11, 0, 21};
  Set_Molecules_Error("earlier");
  Molecule_Type out;
  Fractional_to_Cartesian(m, cell, &out);
  EXPECT_EQ(Trimmed_Message(), "earlier");  // a success leaves the old state
  EXPECT_EQ(m.Coordinates_Type, "F");
  EXPECT_EQ(out.Coordinates_Type, "C");
  EXPECT_EQ(out.Atom_Coords[0], Vec3f{});
  // Difference to the centre times the edge: (0.6 - 0.5) x 10 = 1, (0.25 - 0.5) x 12 = -3, (0.75 -
  // 0.5) x 8 = 2.
  EXPECT_NEAR(out.Atom_Coords[1][0], 1.0f, 1e-5f);
  EXPECT_NEAR(out.Atom_Coords[1][1], -3.0f, 1e-5f);
  EXPECT_NEAR(out.Atom_Coords[1][2], 2.0f, 1e-5f);
  EXPECT_EQ(out.Coord_Codes[1], (Vec3f{11, 0, 21}));
  EXPECT_EQ(out.Centre, m.Centre);
  EXPECT_TRUE(out.Crystal_Info);

  // Without a stored matrix, the one of the angles is computed and kept.
  m.Euler_Matrix_Set = false;
  // Clearing the old identity makes sure that the matrix found afterwards was computed by the
  // call.
  m.Euler_Matrix = Mat3f{};
  m.TypeAngles = "E";
  Fractional_to_Cartesian(m, cell);
  Mat3f e;
  Calc_Molecule_Rotation_Matrix("E", 10, 20, 30, e);
  EXPECT_TRUE(m.Euler_Matrix_Set);
  EXPECT_EQ(m.Euler_Matrix, e);
  EXPECT_EQ(m.Coordinates_Type, "C");
}

TEST(FractionalToCartesian, FreeModeReframesAndClearsTheErrorState) {
  Cell_Type cell = Make_Cell(5.0f, 6.0f, 7.0f, 80, 95, 100);
  Molecule_Type m = Make_Molecule(
      {{"A", "C", {0.1f, 0.2f, 0.3f}}, {"B", "C", {0.3f, 0.2f, 0.3f}}, {"C", "C", {0.2f, 0.4f, 0.3f}},
       {"D", "C", {0.2f, 0.3f, 0.5f}}},
      "F");
  m.Centre = {0.9f, 0.9f, 0.9f};  // plays no part
  Set_Molecules_Error("earlier");
  Fractional_to_Cartesian(m, cell);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(Molecules_Error_Message, std::string(150, ' '));
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_EQ(m.Atom_Coords[0], Vec3f{});
  EXPECT_NEAR(m.Atom_Coords[1][1], 0.0f, 1e-6f);
  EXPECT_NEAR(m.Atom_Coords[1][2], 0.0f, 1e-6f);
  EXPECT_NEAR(m.Atom_Coords[2][2], 0.0f, 1e-6f);
  EXPECT_GT(m.Atom_Coords[2][1], 0.0f);
  EXPECT_NEAR(m.Atom_Coords[1][0], 1.0f, 1e-5f);  // 0.2 of a = 5

  // Fewer than three atoms, or three on one line, have no frame: refused, not delivered.
  for (auto atoms : {std::vector<Atom_Spec>{{"A", "C", {0.1f, 0.1f, 0.1f}}},
                     std::vector<Atom_Spec>{{"A", "C", {0.1f, 0.1f, 0.1f}}, {"B", "C", {0.2f, 0.1f, 0.1f}}},
                     std::vector<Atom_Spec>{
                         {"A", "C", {0.1f, 0.1f, 0.1f}}, {"B", "C", {0.2f, 0.1f, 0.1f}}, {"C", "C", {0.3f, 0.1f, 0.1f}}}}) {
    // No reset is needed between the rounds, since this mode clears the state itself. out starts
    // as a copy with atoms, so N_Atoms of 0 shows that it was emptied, while f keeps its type.
    Molecule_Type f = Make_Molecule(atoms, "F"), out = f;
    Fractional_to_Cartesian(f, cell, &out);
    EXPECT_TRUE(Molecules_Error) << atoms.size();
    EXPECT_EQ(f.Coordinates_Type, "F");
    EXPECT_EQ(out.N_Atoms, 0);
  }
}

// The opening checks of the single conversions: letter (exact upper case) before atoms.
TEST(ConversionChecks, TypeThenAtoms) {
  Cell_Type cell = Make_Cell(5, 5, 5, 90, 90, 90);
  struct Case {
    const char* name;
    char letter;
    // One signature for conversions whose cell and output parameters come in different orders;
    // each lambda passes on what its conversion takes.
    void (*run)(Molecule_Type&, Molecule_Type*, const Cell_Type&);
    // The texts are compared to the letter, so every row carries the exact wording of its own
    // conversion.
    const char* wrong_type;
    const char* no_atoms;
  } cases[] = {
      {"F2C", 'F', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Fractional_to_Cartesian(m, c, o); },
       "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
       "Error in Fractional_to_Cartesian: No atoms are defined"},
      {"S2C", 'S', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type&) { Spherical_to_Cartesian(m, o); },
       "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Cartesian: No atoms are defined"},
      {"C2Z", 'C', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Cartesian_to_Zmatrix(m, o, &c); },
       "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
      {"S2Z", 'S', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Spherical_to_Zmatrix(m, o, &c); },
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_ZMatrix: No atoms are defined"},
      {"Z2C", 'Z', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type&) { Zmatrix_to_Cartesian(m, o); },
       "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
       "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
      {"C2F", 'C', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Cartesian_to_Fractional(m, c, o); },
       "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"C2S", 'C', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type&) { Cartesian_to_Spherical(m, o); },
       "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Spherical: No atoms are defined"},
      {"Z2F", 'Z', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Zmatrix_to_Fractional(m, c, o); },
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Fractional: No atoms found"},
      {"Z2S", 'Z', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type&) { Zmatrix_to_Spherical(m, o); },
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Spherical: No atoms found"},
      {"S2F", 'S', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Spherical_to_Fractional(m, c, o); },
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Fractional: No atoms are defined"},
      {"F2S", 'F', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Fractional_to_Spherical(m, c, o); },
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Spherical: No atoms are defined"},
      {"F2Z", 'F', [](Molecule_Type& m, Molecule_Type* o, const Cell_Type& c) { Fractional_to_Zmatrix(m, c, o); },
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Zmatrix: No atoms are defined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Adding 32 turns an ASCII capital into its small letter, so f is tried where F is wanted.
    const char lower[2] = {static_cast<char>(c.letter + 32), 0};
    // A valid letter other than the row's own: F for the Cartesian rows, C for the rest.
    const char other[2] = {c.letter == 'C' ? 'F' : 'C', 0};
    for (const char* wrong : {lower, other, " "}) {
      Molecule_Type m;  // no atoms either: the letter is tested first
      Init_Molecule_Record(m);
      m.Coordinates_Type = wrong;
      // Filled beforehand, so the empty output found below can only come from the refusal.
      Molecule_Type out = Make_Molecule(kWater);
      Reset_Molecules_Error();
      c.run(m, &out, cell);
      EXPECT_EQ(Trimmed_Message(), c.wrong_type);
      EXPECT_EQ(out.N_Atoms, 0);
      EXPECT_TRUE(out.Atom_Coords.empty());
    }
    Molecule_Type m;
    Init_Molecule_Record(m);
    m.Coordinates_Type = std::string(1, c.letter);
    Reset_Molecules_Error();
    // With nullptr the conversion works in place, which runs the refusal without an output to
    // empty.
    c.run(m, nullptr, cell);
    EXPECT_EQ(Trimmed_Message(), c.no_atoms);
    // A record claiming more atoms than its arrays hold is refused, never read beyond.
    Molecule_Type short_one = Make_Molecule(kWater, std::string(1, c.letter).c_str());
    // The arrays hold three atoms and seven are claimed. The check below asks for the flag alone,
    // not for a certain wording.
    short_one.N_Atoms = 7;
    Reset_Molecules_Error();
    c.run(short_one, nullptr, cell);
    EXPECT_TRUE(Molecules_Error);
  }
}

// ------------------------------------------------------------------ spherical to Cartesian

TEST(SphericalToCartesian, FormulaAndCarriedFields) {
  // Triples are distance, angle from z and angle around z, in degrees. Distance 0 gives the origin
  // whatever the angles 35 and 77, and angle 0 puts atom 2 on z whatever its 200.
  Molecule_Type m = Make_Molecule({{"A", "C", {0, 35, 77}},
                                   {"B", "C", {2, 0, 200}},
                                   {"C", "C", {1, 90, 0}},
                                   {"D", "C", {1, 180, 0}},
                                   {"E", "C", {-1.5f, 60, 30}}},
                                  "S");
  m.Coord_Codes[2] = {1, 2, 3};
  Molecule_Type out;
  Spherical_to_Cartesian(m, &out);
  EXPECT_EQ(m.Coordinates_Type, "S");
  EXPECT_EQ(out.Coordinates_Type, "C");
  EXPECT_EQ(out.Atom_Coords[0], Vec3f{});
  EXPECT_EQ(out.Atom_Coords[1][2], 2.0f);
  EXPECT_EQ(out.Atom_Coords[2][0], 1.0f);
  EXPECT_EQ(out.Atom_Coords[2][1], 0.0f);
  // The cosine of 90 degrees in double is about 6e-17 and survives the cast to float.
  // EXPECT_FLOAT_EQ compares relative to the size of the value, so a result rounded to 0 would
  // fail.
  EXPECT_FLOAT_EQ(out.Atom_Coords[2][2], 6.123234e-17f);  // no exact zero at 90 degrees
  EXPECT_FLOAT_EQ(out.Atom_Coords[3][0], 1.2246469e-16f);
  EXPECT_EQ(out.Atom_Coords[3][2], -1.0f);
  // -1.5 x cos 60 = -0.75.
  EXPECT_NEAR(out.Atom_Coords[4][2], -0.75f, 1e-6f);  // a negative distance goes through the origin
  EXPECT_EQ(out.Coord_Codes[2], (Vec3f{1, 2, 3}));
  Spherical_to_Cartesian(m);
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_EQ(m.Atom_Coords, out.Atom_Coords);
}

// ------------------------------------------------------------------ connectivity

TEST(Connectivity, WorkedExamples) {
  // The first reference is an earlier bonded atom. In methane atoms 4 and 5 start from the carbon
  // and take hydrogens 2 and 3, its other partners, to define angle and torsion. In the line a
  // step of 1.6 is a bond and 3.2 is not, so atom 4 goes back through 3, 2, 1.
  struct Case {
    const char* name;
    std::vector<Atom_Spec> atoms;
    std::vector<Vec3i> conn;
  } cases[] = {
      {"water", {{"O1", "O", {0, 0, 0}}, {"H2", "H", {0.96f, 0, 0}}, {"H3", "H", {-0.2404f, 0.9294f, 0}}},
       {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
      {"line",
       {{"A", "C", {0, 0, 0}}, {"B", "C", {1.6f, 0, 0}}, {"C", "C", {3.2f, 0, 0}}, {"D", "C", {4.8f, 0, 0}}},
       {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}}},
      {"methane",
       {{"C1", "C", {0, 0, 0}},
        {"H2", " H", {0.63f, 0.63f, 0.63f}},
        {"H3", "H", {-0.63f, -0.63f, 0.63f}},
        {"H4", "H", {-0.63f, 0.63f, -0.63f}},
        {"H5", "H", {0.63f, -0.63f, -0.63f}}},
       {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 3}}},
      {"two atoms", {{"A", "C", {0, 0, 0}}, {"B", "C", {1, 0, 0}}}, {{0, 0, 0}, {1, 0, 0}}},
      {"one atom", {{"A", "C", {5, 5, 5}}}, {{0, 0, 0}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule_Type m = Make_Molecule(c.atoms);
    Reset_Molecules_Error();
    Connectivity(m);
    EXPECT_FALSE(Molecules_Error) << Molecules_Error_Message;
    EXPECT_EQ(m.Conn, c.conn);
  }
}

TEST(Connectivity, BondRule) {
  // Limits included; H-H never bonds; " H" is hydrogen, "h" and "D" are not.
  struct Case {
    const char *s1, *s2;
    float d, dmin, dmax;
    bool bonded;
  } cases[] = {
      {"C", "C", 1.0f, 1.0f, 3.0f, true},  {"C", "C", 3.0f, 0.6f, 3.0f, true},
      {"C", "C", 1.0f, 0.6f, 0.9f, false}, {"H", " H", 1.0f, 0.6f, 3.0f, false},
      {"h", "H", 1.0f, 0.6f, 3.0f, true},  {"D", "H", 1.0f, 0.6f, 3.0f, true},
  };
  for (const auto& c : cases) {
    Molecule_Type m = Make_Molecule({{"A", c.s1, {0, 0, 0}}, {"B", c.s2, {c.d, 0, 0}}});
    Reset_Molecules_Error();
    Connectivity(m, c.dmin, c.dmax);
    // Two atoms without a bond leave atom 2 without a reference, which is an error, so the flag
    // tells whether the pair was bonded. In the first row 1.0 equals the lower limit, in the
    // second 3.0 equals the upper one.
    EXPECT_EQ(!Molecules_Error, c.bonded) << c.s1 << c.s2 << c.d;
    if (!c.bonded) {
      EXPECT_EQ(Trimmed_Message(), "Error in Connectivity: Some Index are zeros");
    }
  }
}

TEST(Connectivity, LongChainsAndCrowdedMolecules) {
  // A zigzag chain: every atom refers to the three before it.
  std::vector<Atom_Spec> chain;
  // Neighbours are sqrt(1.3 x 1.3 + 0.8 x 0.8) = 1.53 apart, within the limit of 1.6 set below;
  // second neighbours are 2.6 apart and outside it. The one earlier partner of an atom is
  // therefore the atom just before it.
  for (int i = 0; i < 60; ++i) chain.push_back({"C", "C", {1.3f * i, (i % 2) * 0.8f, 0.0f}});
  Molecule_Type m = Make_Molecule(chain);
  Reset_Molecules_Error();
  Connectivity(m, 0.6f, 1.6f);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  // i counts from 1 like the references; the first three atoms have fewer than three earlier atoms
  // and are left out.
  for (int i = 4; i <= 60; ++i) EXPECT_EQ(m.Conn[i - 1], (Vec3i{i - 1, i - 2, i - 3})) << i;
  // Limits that make every pair of 2100 coincident atoms a bond are refused, not run
  // into the memory.
  Molecule_Type crowd = Make_Molecule(std::vector<Atom_Spec>(2100, Atom_Spec{"C", "C", {1, 1, 1}}));
  // A lower limit of 0 admits the distance 0, which makes 2100 x 2099 / 2 = 2203950 pairs count as
  // bonds.
  Connectivity(crowd, 0.0f, 3.0f);
  EXPECT_EQ(Trimmed_Message(), "Error in Connectivity: too many bonds in the molecule for the distance limits");
}

TEST(Connectivity, RenumbersOnceWhenAnAtomHasNoEarlierPartner) {
  // Bonds 1-3 and 2-3 only: order (1, 3, 2).
  Molecule_Type m = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {2.8f, 0, 0}}, {"C", "C", {1.4f, 0.3f, 0}}},
                                  "C");
  // A mark on old atom 3 that has to travel with it to position 2, as do its label and Biso. A
  // field left behind by the renumbering would end up on another atom.
  m.Coord_Codes[2] = {7, 8, 9};
  Reset_Molecules_Error();
  // Pairs 1-3 and 2-3 are 1.43 apart, while 1-2 is 2.8 and beyond the limit of 2.0. Atom 2 thus
  // has no earlier partner until atom 3 moves in front of it.
  Connectivity(m, 0.6f, 2.0f);
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(m.Atom_Label[1].substr(0, 1), "C");
  EXPECT_EQ(m.Biso[1], 3.0f);
  EXPECT_EQ(m.Coord_Codes[1], (Vec3f{7, 8, 9}));
  EXPECT_EQ(m.Conn, (std::vector<Vec3i>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));

  // Bonds 1-5, 5-3, 3-2, 2-4: order (1, 5, 3, 4, 2), and new atom 4 still has no earlier
  // partner. The renumbering stays, the connectivity is not written.
  const float s = 1.5f;
  Molecule_Type f = Make_Molecule({{"A1", "C", {0, 0, 0}},
                                   {"A2", "C", {3 * s, 0, 0}},
                                   {"A3", "C", {2 * s, 0, 0}},
                                   {"A4", "C", {4 * s, 0, 0}},
                                   {"A5", "C", {s, 0, 0}}});
  // A mark that tells an untouched connectivity from a written one.
  f.Conn.assign(5, Vec3i{9, 9, 9});
  Connectivity(f, 0.6f, 1.6f);
  EXPECT_EQ(Trimmed_Message(), "Error in Connectivity: Some Index are zeros");
  std::string order;
  for (const auto& l : f.Atom_Label) order += l.substr(0, 2);
  // Along the line the atoms read A1, A5, A3, A2, A4. A4 is bonded to A2 alone, which now comes
  // after it, and no second renumbering is tried.
  EXPECT_EQ(order, "A1A5A3A4A2");
  EXPECT_EQ(f.Conn[2], (Vec3i{9, 9, 9}));

  // An atom with no bond at all is kept, after the placed ones, and then reported.
  Molecule_Type g = Make_Molecule({{"A1", "C", {0, 0, 0}}, {"A2", "C", {20, 0, 0}}, {"A3", "C", {1.5f, 0, 0}}});
  Reset_Molecules_Error();
  // The default limits bond A1 to A3 at 1.5, so A3 moves up to second place; A2 at 20 is out of
  // reach of both.
  Connectivity(g);
  EXPECT_EQ(Trimmed_Message(), "Error in Connectivity: Some Index are zeros");
  EXPECT_EQ(g.Atom_Label[2].substr(0, 2), "A2");
  EXPECT_EQ(g.N_Atoms, 3);

  Molecule_Type z = Make_Molecule(kWater, "c");
  // The type letter is tested exactly here too: a small c is refused.
  Connectivity(z);
  EXPECT_EQ(Trimmed_Message(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
  Molecule_Type none;
  Init_Molecule_Record(none);
  none.Coordinates_Type = "C";
  Reset_Molecules_Error();
  // No atoms is no error for Connectivity, in contrast to the conversions, which refuse an empty
  // molecule.
  Connectivity(none);
  EXPECT_FALSE(Molecules_Error);
}

// ------------------------------------------------------------------ Cartesian to Z-matrix

TEST(CartesianToZmatrix, CrystalOrientationAndCentre) {
  // Atom 1 within the origin bound converts without a cell, farther it needs one.
  Molecule_Type m = Make_Molecule(kPeroxide);
  // Shifts O1 to (0.001, 0.001, 0.001), close enough to the origin to count as there. The later
  // step to x = 0.011 is too far.
  for (auto& x : m.Atom_Coords) x = {x[0] + 0.6285f + 0.001f, x[1] - 0.2324f + 0.001f, x[2] - 0.35f + 0.001f};
  m.Crystal_Info = true;
  m.TypeAngles = "E";
  m.Orient = {20, 30, 40};
  Reset_Molecules_Error();
  Molecule_Type z;
  Cartesian_to_Zmatrix(m, &z);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  EXPECT_EQ(z.TypeAngles, "E");  // kept, although Orient now holds polar angles
  EXPECT_TRUE(z.Euler_Matrix_Set);
  EXPECT_EQ(z.Centre, m.Centre);
  Mat3f polar;
  // TypeAngles still says "E", so the angles have to be read as "P" explicitly. Rebuilding the
  // matrix from the stored type and the stored angles would mix the two conventions.
  Calc_Molecule_Rotation_Matrix("P", z.Orient[0], z.Orient[1], z.Orient[2], polar);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(polar[i][j], z.Euler_Matrix[i][j], 2e-5f);

  m.Atom_Coords[0][0] += 0.01f;
  // The first conversion switched this on in m. Switching it off lets the last check show that the
  // search ran before the missing cell stopped the conversion.
  m.Connectivity_Set = false;
  Cartesian_to_Zmatrix(m, &z);
  EXPECT_EQ(Trimmed_Message(),
            "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
  EXPECT_EQ(z.N_Atoms, 0);
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_TRUE(m.Connectivity_Set);  // the connectivity step has been made

  // A crystal molecule whose first three atoms are on one line has no new orientation.
  Molecule_Type line = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {1.2f, 0, 0}}, {"C", "C", {2.4f, 0, 0}}});
  line.Crystal_Info = true;
  Reset_Molecules_Error();
  Cartesian_to_Zmatrix(line, &z);
  EXPECT_EQ(Trimmed_Message(),
            "Error in Cartesian_to_Zmatrix: the first three atoms are on one line, no orientation");
  EXPECT_EQ(z.N_Atoms, 0);
  line.Crystal_Info = false;  // a free one converts: atom 3 at 180 degrees
  Reset_Molecules_Error();
  Cartesian_to_Zmatrix(line, &z);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_NEAR(z.Atom_Coords[2][1], 180.0f, 1e-3f);

  // A free molecule keeps its placement fields whatever the cell.
  Molecule_Type free_one = Make_Molecule(kPeroxide);
  free_one.Orient = {1, 2, 3};
  free_one.Centre = {0.1f, 0.2f, 0.3f};
  const Cell_Type cell = Make_Cell(5, 6, 7, 90, 90, 90);
  Reset_Molecules_Error();
  // In place, with a cell that a free molecule has no use for: orientation and centre stay, and no
  // matrix is stored.
  Cartesian_to_Zmatrix(free_one, nullptr, &cell);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(free_one.Coordinates_Type, "Z");
  EXPECT_EQ(free_one.Orient, (Vec3f{1, 2, 3}));
  EXPECT_EQ(free_one.Centre, (Vec3f{0.1f, 0.2f, 0.3f}));
  EXPECT_FALSE(free_one.Euler_Matrix_Set);
}

// A crystal molecule lying in the crystal's xy plane: its new frame is a pure rotation
// about z, and the polar angles stored for it must keep that rotation's sign.
TEST(CartesianToZmatrix, RotationAboutZAloneKeepsItsSign) {
  for (float turn : {-30.0f, 50.0f, 170.0f}) {
    const float c = std::cos(turn * float(M_PI) / 180), s = std::sin(turn * float(M_PI) / 180);
    // Atom 2 lies along the turned x axis and atom 3 is 1.2 away from it along the turned y axis,
    // so the new frame is the crystal frame turned by exactly this angle.
    Molecule_Type m = Make_Molecule({{"A", "C", {0, 0, 0}},
                                     {"B", "C", {1.5f * c, 1.5f * s, 0}},
                                     {"C", "C", {1.5f * c - 1.2f * s, 1.5f * s + 1.2f * c, 0}}});
    m.Crystal_Info = true;
    m.TypeAngles = "P";
    Reset_Molecules_Error();
    Cartesian_to_Zmatrix(m);
    ASSERT_FALSE(Molecules_Error);
    // With the second angle at 0 the first and third turn about the same axis, so only their sum
    // is determined. It must carry the sign: -30 may not come back as 30.
    EXPECT_NEAR(m.Orient[0] + m.Orient[2], turn, 1e-3f);
    EXPECT_EQ(m.Orient[1], 0.0f);
    Mat3f rebuilt;
    Calc_Molecule_Rotation_Matrix("P", m.Orient[0], m.Orient[1], m.Orient[2], rebuilt);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i][j], m.Euler_Matrix[i][j], 2e-6f);
  }
}

TEST(CartesianToZmatrix, StoredConnectivityAndItsFaults) {
  Molecule_Type m = Make_Molecule(kPeroxide);
  m.Connectivity_Set = true;
  // With Connectivity_Set on, the references are taken as they stand and no search is made. The
  // search would measure atom 3 from atom 1, so a distance to atom 2 shows that the stored row was
  // used.
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 3}};  // atom 3 measured from atom 2
  Reset_Molecules_Error();
  Molecule_Type z;
  Cartesian_to_Zmatrix(m, &z);
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(z.Conn[2], (Vec3i{2, 1, 0}));
  EXPECT_NEAR(z.Atom_Coords[2][0], test::Dist(m.Atom_Coords[2], m.Atom_Coords[1]), 1e-6f);
  EXPECT_EQ(z.Conn[3], (Vec3i{1, 2, 3}));
  // Atom 4 needs three references among the four atoms, so 0, 9 and -1 are each refused. Zero is
  // an error in this direction, whereas Zmatrix_to_Cartesian lets an atom with a zero reference
  // pass.
  for (Vec3i bad : {Vec3i{1, 2, 0}, Vec3i{1, 2, 9}, Vec3i{-1, 2, 3}}) {
    m.Conn[3] = bad;
    Cartesian_to_Zmatrix(m, &z);
    // The message is compared untrimmed because the label goes in with its full width: 67
    // characters of text and 20 for H4 with its blanks make 87.
    EXPECT_EQ(Molecules_Error_Message.substr(0, 87),
              "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: H4                  ");
    EXPECT_EQ(z.N_Atoms, 0);
  }
  for (int n : {1, 2}) {
    Molecule_Type few = Make_Molecule(std::vector<Atom_Spec>(kWater.begin(), kWater.begin() + n));
    Cartesian_to_Zmatrix(few);
    EXPECT_EQ(Trimmed_Message(), "Error in Cartesian_to_Zmatrix: You need at least three atoms");
  }
  // A connectivity that cannot be completed.
  Molecule_Type far = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {1.5f, 0, 0}}, {"C", "C", {30, 0, 0}}});
  Reset_Molecules_Error();
  Cartesian_to_Zmatrix(far);
  // The bond search fails because C is 30 away from A, and its own message about zero indices is
  // replaced by this one.
  EXPECT_EQ(Trimmed_Message(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
  // A torsion within 0.001 of -180 is stored as 180.
  Molecule_Type t = Make_Molecule({{"A", "C", {0, 0, 0}},
                                   {"B", "C", {1.5f, 0, 0}},
                                   {"C", "C", {-0.5f, 1.4f, 0}},
                                   {"D", "C", {2.0f, -1.4f, 0}}});
  t.Connectivity_Set = true;
  // Atoms 3 and 4 lie in one plane on opposite sides of the line through atoms 1 and 2, so the
  // torsion is trans. Fixed references make sure that it is this torsion which gets measured.
  t.Conn = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {2, 1, 3}};
  Reset_Molecules_Error();
  Cartesian_to_Zmatrix(t);
  EXPECT_EQ(t.Atom_Coords[3][2], 180.0f);
}

// ------------------------------------------------------------------ spherical to Z-matrix

TEST(SphericalToZmatrix, ChainAndItsMessages) {
  Molecule_Type c = Make_Molecule(kPeroxide), s, z, direct;
  Cartesian_to_Spherical(c, &s);
  Reset_Molecules_Error();
  Spherical_to_Zmatrix(s, &z);
  ASSERT_FALSE(Molecules_Error) << Molecules_Error_Message;
  EXPECT_EQ(s.Coordinates_Type, "S");
  EXPECT_EQ(z.Coordinates_Type, "Z");
  // One step from the Cartesian source serves as the reference; the tolerance of 2e-3 leaves room
  // for the detour through spherical coordinates.
  Cartesian_to_Zmatrix(c, &direct);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(z.Atom_Coords[i][k], direct.Atom_Coords[i][k], 2e-3f);

  // A flag already set is read as a failure of the first step.
  Set_Molecules_Error("earlier");
  Spherical_to_Zmatrix(s, &z);
  EXPECT_EQ(Trimmed_Message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!");
  EXPECT_EQ(z.N_Atoms, 0);
  // Two atoms pass the first step and fail in the second.
  Molecule_Type two = Make_Molecule({{"A", "C", {0, 0, 0}}, {"B", "C", {1, 2, 3}}}, "S");
  Reset_Molecules_Error();
  Spherical_to_Zmatrix(two, &z);
  // A failing step is reported under the name of the chain, so the cause, fewer than three atoms,
  // no longer shows in the message.
  EXPECT_EQ(Trimmed_Message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
  EXPECT_EQ(two.Coordinates_Type, "S");
  // A crystal molecule with atom 1 off the origin needs the cell.
  Molecule_Type x = s;
  // O1 is about 0.76 from the origin. The same data converted without a cell above as a free
  // molecule; with Crystal_Info on, the centre has to follow atom 1, and that takes the cell.
  x.Crystal_Info = true;
  Reset_Molecules_Error();
  Spherical_to_Zmatrix(x, &z);
  EXPECT_EQ(Trimmed_Message(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!");
  const Cell_Type cell = Make_Cell(5, 6, 7, 90, 90, 90);
  Reset_Molecules_Error();
  // Here the result replaces x itself, so its letter changes to Z, while the failed call before
  // left x usable as input.
  Spherical_to_Zmatrix(x, nullptr, &cell);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_EQ(x.Coordinates_Type, "Z");
}

}  // namespace
}  // namespace gemlat
