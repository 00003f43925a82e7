/*
 * Checks three lattice searches that start from a finished cell: twofold axes within an angular
 * tolerance, two basis vectors perpendicular to a zone axis, and the naming of the crystal family.
 * Cells come from Make, which goes through Set_Cell_From_Params. The basis search reports failure
 * through its ok argument, whereas the family search uses the shared Metrics_Error, which is reset
 * before each case.
 */
#include "lib/cell/lattice_axes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// Frame 'A' is fixed here because the cubic test expects the a axis along Cartesian x, as (4, 0,
// 0).
Cell_Type Make(Vec3f l, Vec3f a) {
  Cell_Type c;
  Set_Cell_From_Params(l, a, c, 'A');
  return c;
}

TEST(TwofoldAxes, CountsOfTheHolohedries) {
  struct Case {
    Vec3f l, a;
    int n;
  };
  // The counts follow the lattice symmetry: triclinic 0, monoclinic 1, orthorhombic 3,
  // rhombohedral 3, tetragonal 5, hexagonal 7, cubic 9.
  const Case cases[] = {
      {{4, 5, 6}, {81, 97, 104}, 0},  {{4, 5, 6}, {90, 100, 90}, 1}, {{4, 5, 6}, {90, 90, 90}, 3},
      {{5, 5, 5}, {80, 80, 80}, 3},   {{4, 4, 6}, {90, 90, 90}, 5},  {{4, 4, 6}, {90, 90, 120}, 7},
      {{4, 4, 4}, {90, 90, 90}, 9},
  };
  for (const auto& c : cases) {
    Twofold_Axes_List_Type ax;
    Get_Twofold_Axes(Make(c.l, c.a), 3.0f, ax);
    EXPECT_EQ(ax.N_Axes, c.n) << c.l[0] << c.l[1] << c.l[2] << " " << c.a[0] << " " << c.a[1] << " " << c.a[2];
    EXPECT_EQ(ax.Tolerance, 3.0f);
    for (int i = 1; i < ax.N_Axes; ++i) EXPECT_LE(ax.Axis_Length[i - 1], ax.Axis_Length[i]);
    // Slots from N_Axes up to the capacity must read as zero, so no stale axis can be taken for a
    // result.
    for (int i = ax.N_Axes; i < kMax_Twofold_Axes; ++i) {
      EXPECT_EQ(ax.Direct_Row[i], (Vec3i{0, 0, 0}));
      EXPECT_EQ(ax.Axis_Length[i], 0.0f);
    }
  }
}

TEST(TwofoldAxes, CubicDetailsAndOrder) {
  Twofold_Axes_List_Type ax;
  const Cell_Type c = Make({4, 4, 4}, {90, 90, 90});
  Get_Twofold_Axes(c, 3.0f, ax);
  ASSERT_EQ(ax.N_Axes, 9);
  // Axes are sorted by length: three cube edges of 4, then six face diagonals of 4 * sqrt(2) =
  // 5.657.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ax.Axis_Length[i], 4.0f, 1e-5);
  for (int i = 3; i < 9; ++i) EXPECT_NEAR(ax.Axis_Length[i], 5.657f, 1e-3);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(ax.Deviation[i], 0.0f, 1e-4);
    // Dot_Index is the absolute value of the integer product of a direct row and its reciprocal
    // normal, so opposite signs of the two do not matter.
    const Vec3i& u = ax.Direct_Row[i];
    const Vec3i& h = ax.Recip_Normal[i];
    EXPECT_EQ(std::abs(u[0] * h[0] + u[1] * h[1] + u[2] * h[2]), ax.Dot_Index[i]);
  }
  EXPECT_EQ(ax.Cart_A, (Vec3f{4, 0, 0}));

  // Orthorhombic: a, b, c in that order; a row and its opposite are never both listed.
  Get_Twofold_Axes(Make({4, 5, 6}, {90, 90, 90}), 3.0f, ax);
  ASSERT_EQ(ax.N_Axes, 3);
  EXPECT_EQ(ax.Direct_Row[0], (Vec3i{1, 0, 0}));
  EXPECT_EQ(ax.Direct_Row[1], (Vec3i{0, 1, 0}));
  EXPECT_EQ(ax.Direct_Row[2], (Vec3i{0, 0, 1}));
  Get_Twofold_Axes(Make({4, 5, 6}, {90, 100, 90}), 3.0f, ax);
  ASSERT_EQ(ax.N_Axes, 1);
  EXPECT_EQ(ax.Direct_Row[0], (Vec3i{0, 1, 0}));
  // A rhombohedral lattice: three axes of equal length.
  Get_Twofold_Axes(Make({5, 5, 5}, {80, 80, 80}), 3.0f, ax);
  ASSERT_EQ(ax.N_Axes, 3);
  EXPECT_NEAR(ax.Axis_Length[0], ax.Axis_Length[2], 1e-4);
  // A slightly distorted cell: pseudo-tetragonal at 3 degrees, monoclinic at 0.1.
  const Cell_Type d = Make({4, 4.02f, 6}, {90, 90, 90.5f});
  Get_Twofold_Axes(d, 3.0f, ax);
  EXPECT_EQ(ax.N_Axes, 5);
  Get_Twofold_Axes(d, 0.1f, ax);
  ASSERT_EQ(ax.N_Axes, 1);
  // Gamma is 0.5 degrees off 90, which exceeds the 0.1 tolerance; only c, perpendicular to both a
  // and b, remains.
  EXPECT_EQ(ax.Direct_Row[0], (Vec3i{0, 0, 1}));
  Get_Twofold_Axes(d, 0.0f, ax);
  // At zero tolerance rounding may reject even the exact axis, so either 0 or 1 is accepted.
  EXPECT_LE(ax.N_Axes, 1);
}

TEST(PerpendicularBasis, ZoneLaw) {
  const Cell_Type c = Make({5, 4, 6}, {90, 90, 90});
  Zone_Basis_Type zb;
  bool ok = false;
  Get_Perpendicular_Basis(1.0f, {0, 0, 1}, c, zb, ok);
  EXPECT_TRUE(ok);
  // The shorter vector comes first. In reciprocal space a* = 1/5 is shorter than b* = 1/4, so (1,
  // 0, 0) leads; the direct-lattice case below has b = 4 before a = 5 and the order turns round.
  EXPECT_EQ(zb.Basis_1, (Vec3i{1, 0, 0}));
  EXPECT_EQ(zb.Basis_2, (Vec3i{0, 1, 0}));
  EXPECT_EQ(zb.Zone_Axis, (Vec3i{0, 0, 1}));

  // The zone axis may be the record's own field.
  zb.Zone_Axis = {1, 1, 0};
  Get_Perpendicular_Basis(1.0f, zb.Zone_Axis, c, zb, ok);
  EXPECT_TRUE(ok);
  // Zone law for the axis (1, 1, 0): h * 1 + k * 1 + l * 0 must be zero.
  for (const Vec3i& b : {zb.Basis_1, zb.Basis_2}) EXPECT_EQ(b[0] + b[1], 0);

  Get_Perpendicular_Basis(1.0f, {0, 0, 0}, c, zb, ok);
  EXPECT_FALSE(ok);
  // A zero axis fails and overwrites the earlier basis with these fixed vectors, so a caller has
  // to go by ok and not by the contents.
  EXPECT_EQ(zb.Basis_1, (Vec3i{71, 121, 113}));
  EXPECT_EQ(zb.Basis_2, (Vec3i{117, 91, -111}));

  // Direct lattice: vectors no longer than the limit.
  Get_Perpendicular_Basis(6.0f, {0, 0, 1}, c, zb, ok, true);
  EXPECT_TRUE(ok);
  EXPECT_EQ(zb.Basis_1, (Vec3i{0, 1, 0}));
  EXPECT_EQ(zb.Basis_2, (Vec3i{1, 0, 0}));
  // A candidate whose squared length equals the bound is kept: limit 5 keeps a = 5.
  Get_Perpendicular_Basis(5.0f, {0, 0, 1}, c, zb, ok, true);
  EXPECT_TRUE(ok);
  // b = 4 is within 4.5 but a = 5 is not, and one vector alone does not make a basis.
  Get_Perpendicular_Basis(4.5f, {0, 0, 1}, c, zb, ok, true);
  EXPECT_FALSE(ok);
}

TEST(CrystalFamily, Table) {
  struct Case {
    Vec3f l, a;
    const char *family, *symbol, *system;
  };
  // A null family marks cells that must be refused, such as equal edges in the first and third
  // place, or a 120 degree angle between unequal edges.
  const Case cases[] = {
      {{5, 5, 5}, {90, 90, 90}, "Cubic", "c", "Cubic"},
      {{5, 5, 5}, {80, 80, 80}, "Hexagonal", "h", "Trigonal"},
      {{5, 5, 7}, {90, 90, 120}, "Hexagonal", "h", "Hexagonal"},
      {{5, 6, 7}, {80, 90, 90}, "Triclinic", "a", "Triclinic"},
      {{5, 6, 7}, {90, 100, 90}, "Monoclinic", "m", "Monoclinic"},
      {{5, 5, 7}, {90, 90, 90}, "Tetragonal", "t", "Tetragonal"},
      {{5, 6, 7}, {90, 90, 90}, "Orthorhombic", "o", "Orthorhombic"},
      {{5, 7, 5}, {90, 90, 90}, nullptr, nullptr, nullptr},
      {{5, 6, 7}, {90, 90, 120}, nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    Reset_Metrics_Error();
    // The lengths of the strings give the field widths, and the 'x' filling shows that the whole
    // field is rewritten, blanks included, on success and on failure.
    std::string family(12, 'x'), symbol(1, 'x'), system(12, 'x');
    Get_Crystal_Family(Make(c.l, c.a), family, symbol, system);
    if (c.family) {
      EXPECT_FALSE(Metrics_Error);
      EXPECT_EQ(family, ftext::Fixed(c.family, 12));
      EXPECT_EQ(symbol, c.symbol);
      EXPECT_EQ(system, ftext::Fixed(c.system, 12));
    } else {
      EXPECT_TRUE(Metrics_Error);
      EXPECT_EQ(ftext::Trim(Metrics_Error_Message), " Error obtaining Crystal Familiy");
      EXPECT_EQ(family, std::string(12, ' '));
      EXPECT_EQ(symbol, " ");
    }
  }
}

}  // namespace
}  // namespace gemlat
