/*
 * Checks that a conventional cell is recovered from a primitive one. Each main case builds a known
 * centred cell, reduces it to its primitive cell, finds the two-fold axes and passes them on to
 * Get_Conventional_Cell, which must name the family and centring and return the starting metric.
 * The other tests hand over unusable axis lists or tight tolerances, where the routine must refuse
 * with a message. The number of axes picks the crystal family, so the angular tolerance of the
 * axis search affects the outcome as much as the length tolerance does.
 */
#include "lib/cell/conventional_cell.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/cell/cell_reduction.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// Discards the centring matrix: the routine under test has to find the way back from the metric
// alone.
Cell_Type Primitive(Vec3f l, Vec3f a, const char* centring) {
  Cell_Type c, p;
  Set_Cell_From_Params(l, a, c, 'A');
  Mat3f m;
  Get_Primitive_Cell(centring, c, p, m);
  return p;
}

struct Result {
  std::string message;
  bool ok;
  Cell_Type cell;
  Mat3i t;
  int n_axes;
};

// Both steps share one axis list, which also carries the cell and the angular tolerance. A null
// ltol leaves the length tolerance to the routine's own default, which differs from the 0.3 used
// here.
Result Convention(const Cell_Type& p, float axis_tol = 3.0f, std::optional<float> ltol = 0.3f) {
  Twofold_Axes_List_Type ax;
  Get_Twofold_Axes(p, axis_tol, ax);
  Result r;
  r.message = std::string(80, ' ');
  Get_Conventional_Cell(ax, r.cell, r.t, r.message, r.ok, ltol);
  r.message = std::string(ftext::Trim(r.message));
  r.n_axes = ax.N_Axes;
  return r;
}

void Expect_Cell(const Cell_Type& c, Vec3f l, Vec3f a) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.Lengths[i], l[i], 2e-3) << "length " << i;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.Angles[i], a[i], 2e-2) << "angle " << i;
}

TEST(ConventionalCell, FamiliesAndCentrings) {
  struct Case {
    Vec3f l, a;
    const char* centring;
    const char* message;
    Vec3f cl, ca;
  };
  // In the rhombohedral case the hexagonal axes are 2 * 5 * sin(40) = 6.428 and 5 * sqrt(3 + 6
  // cos(80)) = 10.052.
  const Case cases[] = {
      {{4, 4, 4}, {90, 90, 90}, "P", "Cubic, Primitive cell", {4, 4, 4}, {90, 90, 90}},
      {{4, 4, 4}, {90, 90, 90}, "I", "Cubic, I-centred cell", {4, 4, 4}, {90, 90, 90}},
      {{4, 4, 4}, {90, 90, 90}, "F", "Cubic, F-centred cell", {4, 4, 4}, {90, 90, 90}},
      {{4, 4, 6}, {90, 90, 90}, "P", "Tetragonal, Primitive cell", {4, 4, 6}, {90, 90, 90}},
      {{4, 4, 6}, {90, 90, 90}, "I", "Tetragonal, I-centred cell", {4, 4, 6}, {90, 90, 90}},
      {{4, 4, 6}, {90, 90, 120}, "P", "Hexagonal, Primitive cell", {4, 4, 6}, {90, 90, 120}},
      {{4, 5, 6}, {90, 90, 90}, "P", "Orthorhombic, Primitive cell", {4, 5, 6}, {90, 90, 90}},
      {{4, 5, 6}, {90, 90, 90}, "C", "Orthorhombic, C-centred cell", {4, 5, 6}, {90, 90, 90}},
      {{4, 5, 6}, {90, 90, 90}, "I", "Orthorhombic, I-centred cell", {4, 5, 6}, {90, 90, 90}},
      {{4, 5, 6}, {90, 90, 90}, "F", "Orthorhombic, F-centred cell", {4, 5, 6}, {90, 90, 90}},
      {{4, 5, 6}, {90, 100, 90}, "P", "Monoclinic, primitive cell", {4, 5, 6}, {90, 100, 90}},
      {{5, 5, 5}, {80, 80, 80}, "P", "Rhombohedral, obverse setting cell", {6.428f, 6.428f, 10.052f}, {90, 90, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = Convention(Primitive(c.l, c.a, c.centring));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, c.message);
    Expect_Cell(r.cell, c.cl, c.ca);
  }
  // Matrices named by the cases.
  Result r = Convention(Primitive({4, 5, 6}, {90, 100, 90}, "P"));
  // Reversing both a and c keeps beta at 100 degrees and the determinant at +1.
  EXPECT_EQ(r.t, (Mat3i{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}));
  r = Convention(Primitive({5, 5, 5}, {80, 80, 80}, "P"));
  // The rows are a - b, b - c and a + b + c. The determinant is 3, since the hexagonal cell holds
  // three lattice points.
  EXPECT_EQ(r.t, (Mat3i{{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}}));
  // Monoclinic C: the primitive cell of the C lattice with the same axes.
  r = Convention(Primitive({4, 5, 6}, {90, 100, 90}, "C"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Monoclinic, C-centred cell");
}

TEST(ConventionalCell, Refusals) {
  // Two axes: a wrong number.
  Twofold_Axes_List_Type ax;
  Cell_Type cell;
  Mat3i t;
  bool ok = true;
  // No lattice has exactly two two-fold axes: the possible counts are 0, 1, 3, 5, 7 and 9.
  ax.N_Axes = 2;
  std::string msg(40, '?');
  Get_Conventional_Cell(ax, cell, t, msg, ok);
  EXPECT_FALSE(ok);
  // The question marks must be gone: the routine overwrites the rest of the buffer with blanks.
  EXPECT_EQ(ftext::Trim(msg), "Wrong number of two-fold axes!   2");
  EXPECT_EQ(t, (Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

  // Nearly cubic: nine axes at 5 degrees, but no triple of equal lengths within 0.2.
  Cell_Type c;
  // Row [011] and the normal to plane (011) are 3.5 degrees apart, within the 5 allowed, but the
  // edges differ by 0.25, more than 0.2.
  Set_Cell_From_Params({4, 4, 4.25f}, {90, 90, 90}, c, 'A');
  Result r = Convention(c, 5.0f, 0.2f);
  EXPECT_EQ(r.n_axes, 9);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Pseudo-cubic but tolerance too small ...");
  Set_Cell_From_Params({4, 4, 4.1f}, {90, 90, 90}, c, 'A');
  r = Convention(c, 3.0f, std::nullopt);  // absent length tolerance: 0.2
  EXPECT_EQ(r.n_axes, 9);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Cubic, Primitive cell");
  // The edges differ by 0.1 and are accepted, yet they come back as measured, not averaged to a
  // true cube.
  Expect_Cell(r.cell, {4, 4, 4.1f}, {90, 90, 90});
}

TEST(ConventionalCell, MonoclinicCandidateListIsBounded) {
  // At a very large angular tolerance nearly every row counts as perpendicular to the axis:
  // the candidate list is full and the routine refuses instead of writing past it.
  Cell_Type c;
  Set_Cell_From_Params({4, 5, 6}, {90, 100, 90}, c, 'A');
  Twofold_Axes_List_Type ax;
  Get_Twofold_Axes(c, 3.0f, ax);
  ASSERT_EQ(ax.N_Axes, 1);
  // Raised after the search, so the list still has its single axis and the monoclinic branch is
  // taken; the wide tolerance then acts just on the test for perpendicular rows.
  ax.Tolerance = 80.0f;
  Cell_Type out;
  Mat3i t;
  bool ok = true;
  std::string msg;
  Get_Conventional_Cell(ax, out, t, msg, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "Too many lattice rows perpendicular to the two-fold axis! Lower the tolerance");
}

}  // namespace
}  // namespace gemlat
