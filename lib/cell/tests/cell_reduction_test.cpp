/*
 * Exercises cell transformation, primitive cells, the search for a matrix between two cells, and
 * Niggli reduction. Failures are reported through the shared Metrics_Error flag and
 * Metrics_Error_Message, which the tests read straight after a call and before the next one can
 * change them. Expected cells are compared by lengths and angles, which do not depend on the
 * Cartesian frame. Expected matrices are compared exactly, which also fixes which of several
 * equivalent solutions is returned.
 */
#include "lib/cell/cell_reduction.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

Cell_Type Make(Vec3f l, Vec3f a) {
  Cell_Type c;
  Set_Cell_From_Params(l, a, c);
  return c;
}

// Exact comparison works because the expected entries are small whole numbers, which floats hold
// without rounding.
void Expect_Matrix(const Mat3f& m, const Mat3f& e) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(m[i][j], e[i][j]) << i << "," << j;
}

// Angles get ten times the length tolerance, so the default allows 0.01 degrees.
void Expect_Cell(const Cell_Type& c, Vec3f l, Vec3f a, float tol = 1e-3f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.Lengths[i], l[i], tol) << "length " << i;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.Angles[i], a[i], 10 * tol) << "angle " << i;
}

// Trimming drops the trailing padding but keeps the leading blank that the expected texts begin
// with.
std::string Message() { return std::string(ftext::Trim(Metrics_Error_Message)); }

TEST(TransformCell, RowAndColumnConventions) {
  const Cell_Type c = Make({4, 5, 6}, {90, 90, 90});
  const Mat3f m{{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}};
  Cell_Type n;
  Transform_Cell(c, m, n);
  EXPECT_FALSE(Metrics_Error);
  // By rows the new a is a + b: its length is sqrt(16 + 25) = 6.4031 and its angle to b is
  // atan(4/5) = 38.66 degrees.
  Expect_Cell(n, {6.4031f, 5, 6}, {90, 90, 38.66f});
  Transform_Cell(c, m, n, "IT");
  // By columns the new b is a + b instead, at atan(5/4) = 51.34 degrees from a.
  Expect_Cell(n, {4, 6.4031f, 6}, {90, 90, 51.34f});
  Transform_Cell(c, m, n, "it");
  Expect_Cell(n, {4, 6.4031f, 6}, {90, 90, 51.34f});
  // Mixed case is not recognised and falls back to the row convention.
  Transform_Cell(c, m, n, "It");
  Expect_Cell(n, {6.4031f, 5, 6}, {90, 90, 38.66f});
}

TEST(TransformCell, SingularMatrixIsReported) {
  const Cell_Type c = Make({4, 5, 6}, {90, 90, 90});
  // Lengths of 7 serve as a marker: a refused transformation must not touch its output.
  Cell_Type n = Make({7, 7, 7}, {90, 90, 90});
  // Two equal rows would give gamma = 0, which the setter would take as 90 degrees.
  const Mat3f singular[] = {Mat3f{{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, Mat3f{}, Mat3f{{{1, 1, 0}, {2, 2, 0}, {0, 0, 1}}}};
  for (const Mat3f& m : singular) {
    Transform_Cell(c, m, n);
    EXPECT_TRUE(Metrics_Error);
    EXPECT_EQ(Message(), " Singular transformation matrix: the transformed cell has no volume");
    EXPECT_EQ(n.Lengths[0], 7.0f);  // untouched
  }
}

TEST(PrimitiveCell, CentringTable) {
  const Cell_Type f = Make({4, 4, 4}, {90, 90, 90});
  Cell_Type p;
  Mat3f m;
  // A leading blank and lower case are accepted. The new edges are half face diagonals, 4/sqrt(2)
  // = 2.8284, and the volume is 64/4 = 16.
  Get_Primitive_Cell(" f", f, p, m);
  EXPECT_FALSE(Metrics_Error);
  Expect_Cell(p, {2.8284f, 2.8284f, 2.8284f}, {60, 60, 60});
  EXPECT_EQ(m[0][0], 0.5f);
  EXPECT_EQ(m[1][1], 0.5f);
  EXPECT_NEAR(p.Direct_Volume, 16.0f, 1e-3);
  // Same as the row-convention transformation by that matrix.
  Cell_Type t;
  Transform_Cell(f, m, t);
  Expect_Cell(t, {p.Lengths[0], p.Lengths[1], p.Lengths[2]}, {p.Angles[0], p.Angles[1], p.Angles[2]}, 1e-4f);

  const Cell_Type h = Make({5, 5, 12}, {90, 90, 120});
  Get_Primitive_Cell("R", h, p, m);
  // The R cell holds three lattice points, so the primitive cell has a third of its volume and
  // three equal edges.
  EXPECT_NEAR(p.Direct_Volume, h.Direct_Volume / 3.0f, 1e-2);
  EXPECT_NEAR(p.Lengths[0], p.Lengths[1], 1e-4);
  EXPECT_NEAR(p.Lengths[1], p.Lengths[2], 1e-4);

  Cell_Type ct = Make({4, 5, 6}, {90, 100, 90});
  // Set by hand to show that P copies the whole cell, standard deviations included.
  ct.Lengths_Std = {0.1f, 0.2f, 0.3f};
  Get_Primitive_Cell("P", ct, p, m);
  Expect_Matrix(m, Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  EXPECT_EQ(p.Lengths_Std, ct.Lengths_Std);
  EXPECT_EQ(p.GD, ct.GD);
  for (const char* letter : {"A", "B", "C", "I"}) {
    Get_Primitive_Cell(letter, ct, p, m);
    EXPECT_NEAR(p.Direct_Volume, ct.Direct_Volume / 2.0f, 1e-3) << letter;
  }
}

TEST(TransformationMatrix, SearchOrderAndFailure) {
  const Cell_Type c = Make({6, 4, 5}, {90, 90, 90});
  const Cell_Type t = Make({4, 5, 6}, {90, 90, 90});
  Mat3f m;
  bool found = false;
  Get_Transformation_Matrix(c, t, m, found);
  EXPECT_TRUE(found);
  // With right angles, sign changes give many matrices that fit equally well; this one, with
  // determinant +1, fixes the order of the search.
  Expect_Matrix(m, Mat3f{{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}});
  const Cell_Type far = Make({40, 50, 60}, {90, 90, 90});
  Get_Transformation_Matrix(c, far, m, found, 0.1f);
  EXPECT_FALSE(found);
  // On failure the matrix still holds values that do not map one cell onto the other, so callers
  // must test found before using it.
  Expect_Matrix(m, Mat3f{{{2, 2, 1}, {2, 1, 2}, {1, 2, -1}}});
}

TEST(Niggli, ReducedCellsAndMatrices) {
  struct Case {
    std::array<float, 6> in, out;
    Mat3f matrix;
  };
  // The angle for which b = 3a plus a unit vector perpendicular to a. Reduction takes 3a off b and
  // leaves a cube of edge 1.
  const float g3 = static_cast<float>(std::acos(3.0 / std::sqrt(10.0)) * 180.0 / M_PI);
  const Case cases[] = {
      {{5, 5, 5, 90, 90, 90}, {5, 5, 5, 90, 90, 90}, Mat3f{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
      {{6, 4, 5, 90, 90, 90}, {4, 5, 6, 90, 90, 90}, Mat3f{{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}}},
      {{4.1f, 5.2f, 6.3f, 80, 85, 95}, {4.1f, 5.2f, 6.3f, 100, 95, 95}, Mat3f{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
      {{1, std::sqrt(10.0f), 1, 90, 90, g3}, {1, 1, 1, 90, 90, 90}, Mat3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in[0] * 1000 + c.in[3]);
    // A copy, because the call overwrites its parameters with the reduced ones.
    std::array<float, 6> p = c.in;
    Cell_Type red;
    Mat3f m;
    Niggli_Vector v;
    Niggli_Cell_From_Params(p, &v, &red, &m);
    EXPECT_FALSE(Metrics_Error) << Message();
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(p[i], c.out[i], i < 3 ? 1e-3 : 1e-2) << i;
    Expect_Cell(red, {c.out[0], c.out[1], c.out[2]}, {c.out[3], c.out[4], c.out[5]});
    // In the third case reversing a and b turns alpha 80 into 100 and beta 85 into 95 while gamma
    // stays 95, so all three angles end up obtuse.
    Expect_Matrix(m, c.matrix);
    // The vector is scaled by c squared: for the cell 6, 4, 5 its first element is 16/36.
    EXPECT_NEAR(v[0], c.out[0] * c.out[0] / (c.out[2] * c.out[2]), 1e-4);
  }
}

TEST(Niggli, PassLimit) {
  for (int n : {120, 50}) {
    // Here b is n times a plus a unit perpendicular vector, so reduction has to shear n multiples
    // of a off b. With 120 it runs out of passes; with 50 it finishes.
    const float b = std::sqrt(static_cast<float>(n * n + 1));
    const float g = static_cast<float>(std::acos(n / std::sqrt(n * n + 1.0)) * 180.0 / M_PI);
    std::array<float, 6> p{1, b, 1, 90, 90, g};
    Niggli_Cell_From_Params(p);
    if (n == 120) {
      EXPECT_TRUE(Metrics_Error);
      EXPECT_EQ(Message(), " The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
      EXPECT_EQ(p[1], b);  // left as it was
    } else {
      EXPECT_FALSE(Metrics_Error) << Message();
      EXPECT_NEAR(p[0], 1, 1e-3);
      EXPECT_NEAR(p[1], 1, 1e-3);
      // The tolerance is loose because the small reduced cell comes from differences of numbers
      // near 2500 held in single precision.
      EXPECT_NEAR(p[5], 90, 0.1);
    }
  }
}

TEST(Niggli, EntryRoutines) {
  // An angle must be smaller than the sum of the other two: 125 exceeds 60 + 60, while 119 does
  // not.
  float a = 6, b = 4, c = 5, al = 60, be = 60, ga = 125;
  Niggli_Cell_From_Lengths_Angles(a, b, c, al, be, ga);
  EXPECT_TRUE(Metrics_Error);
  EXPECT_EQ(Message(), " The provided angles cannot set a unit cell!");
  ga = 119;
  Niggli_Cell_From_Lengths_Angles(a, b, c, al, be, ga);
  EXPECT_FALSE(Metrics_Error) << Message();

  // Set again because the successful call above, made without an output cell, replaced the inputs.
  a = 6, b = 4, c = 5, al = 90, be = 90, ga = 90;
  Cell_Type red;
  Niggli_Cell_From_Lengths_Angles(a, b, c, al, be, ga, nullptr, &red);
  EXPECT_EQ(a, 6.0f);  // inputs kept when the cell is asked for
  Expect_Cell(red, {4, 5, 6}, {90, 90, 90});
  Niggli_Cell_From_Lengths_Angles(a, b, c, al, be, ga);
  EXPECT_NEAR(a, 4.0f, 1e-4);
  EXPECT_NEAR(c, 6.0f, 1e-4);

  Cell_Type cell = Make({6, 4, 5}, {90, 90, 90});
  Niggli_Cell_From_Cell(cell, nullptr, &red);
  EXPECT_EQ(cell.Lengths[0], 6.0f);
  Niggli_Cell_From_Cell(cell);
  EXPECT_NEAR(cell.Lengths[0], 4.0f, 1e-4);

  std::array<float, 6> p{6, 4, 5, 90, 90, 90};
  Niggli_Cell_From_Params(p, nullptr, &red);
  // Unlike the two routines above, this one overwrites its parameters even when an output cell is
  // given.
  EXPECT_NEAR(p[0], 4.0f, 1e-4);
  Expect_Cell(red, {4, 5, 6}, {90, 90, 90});

  // The third vector is the sum of the first two, so the three span no volume.
  Niggli_Cell_From_Vectors({1, 0, 0}, {0, 1, 0}, {1, 1, 0}, nullptr, &red);
  EXPECT_TRUE(Metrics_Error);
  EXPECT_EQ(Message(), " The three input vectors are nor linearly independent!");
  Mat3f m;
  Niggli_Cell_From_Vectors({1, 0, 0}, {1, 1, 0}, {0, 0, 2}, nullptr, &red, &m);
  EXPECT_FALSE(Metrics_Error) << Message();
  Expect_Cell(red, {1, 1, 2}, {90, 90, 90});

  // The core alone: a matrix without a cell argument is left untouched.
  Niggli_Matrix n{{{36, 16, 25}, {0, 0, 0}}};
  Mat3f untouched{};
  untouched[0][0] = 42;
  Niggli_Vector v;
  Niggli_Cell_NiggliMat(n, &v, nullptr, &untouched);
  EXPECT_EQ(untouched[0][0], 42.0f);
  EXPECT_EQ(n[0][0], 16.0f);
  EXPECT_EQ(n[0][2], 36.0f);
  EXPECT_NEAR(v[1], 25.0f / 36.0f, 1e-6);
}

}  // namespace
}  // namespace gemlat
