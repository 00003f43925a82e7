/*
 * Checks the basic geometry helpers against small cases worked by hand: storage for neighbours and
 * point sets, angles, reduction to a standard range, and distances and angles with their standard
 * deviations. The neighbour storage and the error flag are globals (Neighbour_Table,
 * Geometry_Error), so a test reads its result there after the call. The deviation tests depend on
 * order: set the cell, take the derivatives in that cell's own frame, then ask for the values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/cell/cell_conversions.h"
#include "lib/geometry/distances.h"
#include "lib/geometry/geometry_state.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

// The expected capacities are the larger of n * multip and (2.5 * dmax)^3 cut to an integer: 50
// atoms give max(100, 125) = 125, 100 atoms give max(200, 125) = 200, and no atoms at 3.0 give 421
// from 421.875.
TEST(CoordinationArrays, CapacityFromAtomsOrDistance) {
  struct Case { int n, multip; float dmax; int capacity; };
  for (const Case c : {Case{50, 2, 2.0f, 125}, Case{100, 2, 2.0f, 200}, Case{0, 48, 3.0f, 421},
                       Case{1, 1, 3.2f, 512}}) {
    int cap = -1;
    Allocate_Coordination_Arrays(c.n, c.multip, c.dmax, cap);
    EXPECT_EQ(cap, c.capacity) << c.n << " " << c.dmax;
    EXPECT_EQ(Neighbour_Table.Max_Neighbours, c.capacity);
    EXPECT_EQ(Neighbour_Table.Atom_Count, c.n);
    EXPECT_EQ(Neighbour_Table.Neighbour_Count.size(), static_cast<std::size_t>(c.n));
  }
}

TEST(CoordinationArrays, StorageGrowsPerAtomAndReallocationClears) {
  int cap = 0;
  // A large cell: the capacity is large but nothing is reserved for it.
  Allocate_Coordination_Arrays(2000, 192, 3.5f, cap);
  EXPECT_EQ(cap, 384000);
  EXPECT_TRUE(Neighbour_Table.Entries[0].empty());
  // Store counts neighbours and atoms from 1, Entries counts from 0. Storing neighbour 3 first
  // lengthens the row of atom 1 to 3 and leaves blank entries before it.
  ASSERT_TRUE(Neighbour_Table.Store(3, 1, Neighbour_Entry{7, 2, 1.5f, 0.01f, {1, 0, 0}}));
  EXPECT_EQ(Neighbour_Table.Entries[0].size(), 3u);
  EXPECT_EQ(Neighbour_Table.Neighbour_Atom(3, 1), 7);
  EXPECT_EQ(Neighbour_Table.Neighbour_Distance(2, 1), 0.0f);   // between stored entries
  EXPECT_EQ(Neighbour_Table.Neighbour_Atom(1, 5000), 0);       // outside the table
  EXPECT_FALSE(Neighbour_Table.Store(cap + 1, 1, Neighbour_Entry{}));
  Allocate_Coordination_Arrays(3, 1, 1.0f, cap);
  EXPECT_EQ(Neighbour_Table.Neighbour_Atom(3, 1), 0);
  Deallocate_Coordination_Arrays();
  Deallocate_Coordination_Arrays();
  EXPECT_EQ(Neighbour_Table.Atom_Count, 0);
  EXPECT_EQ(Neighbour_Table.Max_Neighbours, 0);
}

TEST(PointSet, AllocationKeepsSizeAndClears) {
  Point_Set_Type p;
  int status = -1;
  Allocate_Point_Set(0, p, status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(p.Label.empty());
  Allocate_Point_Set(4, p, status);
  EXPECT_EQ(status, 0);
  p.Count = 3;
  p.Tag[2] = 9;
  p.Position[1] = {1, 2, 3};
  // The set is already allocated, so the requested 10 is ignored: the 4 places stay and their
  // contents and Count are reset. A new size needs Deallocate_Point_Set first.
  Allocate_Point_Set(10, p, status);
  EXPECT_EQ(p.Tag.size(), 4u);
  EXPECT_EQ(p.Count, 0);
  EXPECT_EQ(p.Tag[2], 0);
  EXPECT_EQ(p.Position[1][1], 0.0f);
  EXPECT_EQ(p.Label[0], std::string(12, ' '));
  // Released, the arrays are empty and the count stays; the next allocation takes the new size.
  p.Count = 2;
  Deallocate_Point_Set(p);
  EXPECT_TRUE(p.Label.empty() && p.Tag.empty() && p.Position.empty());
  EXPECT_EQ(p.Count, 2);
  Deallocate_Point_Set(p);
  Allocate_Point_Set(10, p, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p.Position.size(), 10u);
}

TEST(Distances, DihedralSignsAndDegenerateCases) {
  const Vec3f p1{0, 1, 0}, p2{0, 0, 0}, p3{0, 0, 1};
  // The axis p2-p3 runs along z and p1 lies on +y, so (-0.866, 0.5) is 60 degrees away and the
  // side of x gives the sign. Exactly opposite points give -180, not +180.
  EXPECT_NEAR(Calc_Dihedral_Angle(p1, p2, p3, {-0.866025f, 0.5f, 1}), -60.0f, 1e-3f);
  EXPECT_NEAR(Calc_Dihedral_Angle(p1, p2, p3, {0.866025f, 0.5f, 1}), 60.0f, 1e-3f);
  EXPECT_EQ(Calc_Dihedral_Angle(p1, p2, p3, {0, -1, 1}), -180.0f);
  // The first point lies on the axis and spans no plane with it; the result is then 0.
  EXPECT_EQ(Calc_Dihedral_Angle({0, 0, 2}, p2, p3, {0, 1, 1}), 0.0f);
}

TEST(Distances, AngleReduction) {
  struct Case { float x, r; };
  // Whole turns are added or removed: 4.0 - 2 pi = -2.2831853 and -20 + 6 pi = -1.150444. The
  // float 3.1415927 lies just above pi, so it wraps to the negative end.
  for (const Case c : {Case{3.0f, 3.0f}, Case{4.0f, -2.2831852f}, Case{-3.5f, 2.7831852f},
                       Case{-20.0f, -1.150444f}, Case{3.1415927f, -3.1415925f}})
    EXPECT_NEAR(Reduce_Angle_Pi(c.x), c.r, 2e-6f) << c.x;
  const std::vector<float> v{4.0f, -3.5f};
  const auto r = Reduce_Angles_Pi(v);
  EXPECT_NEAR(r[0], -2.2831852f, 2e-6f);
  // These values equal the signed remainder of x + 10 by 1: -0.25 gives 9.75, then 0.75, but -12.5
  // gives -2.5, then -0.5. Input below -10 can stay negative.
  EXPECT_EQ(Reduce_Coordinate_Modulo_Geom(-0.25f), 0.75f);
  EXPECT_EQ(Reduce_Coordinate_Modulo_Geom(1.0f), 0.0f);
  EXPECT_EQ(Reduce_Coordinate_Modulo_Geom(-12.5f), -0.5f);
  const std::vector<float> x{-0.25f, 1.0f, -12.5f, 3.75f, 0.0f};
  const std::vector<float> rx = Reduce_Modulo_Lattice_Geom(x);
  ASSERT_EQ(rx.size(), x.size());
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(rx[i], Reduce_Coordinate_Modulo_Geom(x[i])) << x[i];
  EXPECT_TRUE(Reduce_Modulo_Lattice_Geom(std::vector<float>{}).empty());
}

TEST(Distances, VectorAnglesAndCartesianSpherical) {
  const std::vector<float> x{1, 0, 0}, y{0, 2, 0}, mx{-1, 0, 0};
  Matrix<float> g(3, 3);
  g(0, 0) = g(1, 1) = g(2, 2) = 1.0f;
  EXPECT_NEAR(Calc_Angle_Vectors_Metric(x, y), 90.0f, 1e-5f);
  EXPECT_NEAR(Calc_Angle_Vectors_Metric(x, y, &g), 90.0f, 1e-5f);
  EXPECT_NEAR(Calc_Angle_Vectors_Metric(x, mx), 180.0f, 1e-5f);
  const std::vector<int> ix{1, 1, 0}, iy{1, 0, 0};
  EXPECT_NEAR(Calc_Angle_Vectors_Metric_Int(ix, iy), 45.0f, 1e-4f);
  // With "S" the triples are a radius and two angles in degrees, here the unit vectors along x and
  // y. The unknown letter gives 0, and with no letter the triples are Cartesian.
  EXPECT_NEAR(Calc_Distance_Cart_Sph({1, 90, 0}, {1, 90, 90}, "S"), std::sqrt(2.0f), 1e-6f);
  EXPECT_EQ(Calc_Distance_Cart_Sph({1, 90, 0}, {1, 90, 90}, "X"), 0.0f);
  EXPECT_NEAR(Calc_Distance_Cart_Sph({0, 0, 0}, {3, 4, 0}), 5.0f, 1e-6f);
}

// Distance and angle deviations against central differences of the value itself.
TEST(Distances, SigmasMatchNumericalPropagation) {
  Cell_Type cell;
  const Vec3f ls{0.002f, 0.003f, 0.001f}, as{0.05f, 0.02f, 0.03f};
  Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 110.0f}, cell, std::nullopt, &ls, &as);
  // The derivatives in the frame of the cell's own matrix (here z along c), as the
  // listing takes them; those of another frame do not match the cell's matrix.
  Cr_Orth_Derivatives deriv{};
  Get_Cr_Orth_Derivatives(cell, deriv, cell.Cartesian_Frame);
  const Vec3f x0{0.1f, 0.2f, 0.3f}, x1{0.35f, 0.1f, 0.45f}, s0{0.001f, 0.002f, 0.0015f}, s1{0.002f, 0.001f, 0.001f};
  float d, sd;
  Calc_Distance_Sigma(cell, deriv, x0, x1, s0, s1, d, sd);
  EXPECT_NEAR(d, Calc_Distance_Frac_sp(x0, x1, cell), 1e-6f);
  // Numerical propagation in double precision.
  auto dist = [&](const double p[12]) {
    Cell_Type c;
    Set_Cell_From_Params({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])},
                         {static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])}, c);
    return static_cast<double>(Calc_Distance_Frac_dp({p[6], p[7], p[8]}, {p[9], p[10], p[11]}, c));
  };
  // Order of the variables: three lengths, three angles, then the two positions. The list of
  // deviations below follows it and has to repeat ls, as, s0 and s1.
  double p[12] = {5.1, 6.2, 7.3, 80, 95, 110, 0.1, 0.2, 0.3, 0.35, 0.1, 0.45};
  const double sig[12] = {0.002, 0.003, 0.001, 0.05, 0.02, 0.03, 0.001, 0.002, 0.0015, 0.002, 0.001, 0.001};
  double var = 0.0;
  for (int k = 0; k < 12; ++k) {
    // The cell parameters are rounded to float inside dist, where values near 110 are about 8e-6
    // apart, so they need the wider step. Positions stay double.
    const double h = k < 6 ? 1e-2 : 1e-4;
    double q[12];
    std::copy(p, p + 12, q);
    q[k] = p[k] + h;
    const double up = dist(q);
    q[k] = p[k] - h;
    const double dn = dist(q);
    const double der = (up - dn) / (2 * h);
    // The variables count as independent: squared contributions add up without covariance terms.
    var += der * der * sig[k] * sig[k];
  }
  EXPECT_NEAR(sd, std::sqrt(var), 2e-4 * std::sqrt(var));

  float zd, zs;
  Calc_Distance_Sigma(cell, deriv, x0, x1, Vec3f{}, Vec3f{}, zd, zs);
  Cell_Type exact;
  Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {80.0f, 95.0f, 110.0f}, exact);
  Calc_Distance_Sigma(exact, deriv, x0, x1, Vec3f{}, Vec3f{}, zd, zs);
  EXPECT_EQ(zs, 0.0f);
}

TEST(Distances, AngleSigmaIncludesTheSineOfTheAngle) {
  Cell_Type cell;
  Set_Cell_From_Params({10, 10, 10}, {90, 90, 90}, cell);
  Cr_Orth_Derivatives deriv{};
  Get_Cr_Orth_Derivatives(cell, deriv, cell.Cartesian_Frame);
  const Vec3f s{0.001f, 0.001f, 0.001f};
  // A 60 degree angle: the deviation of the cosine divided by sin 60.
  const Vec3f x0{0.2f, 0, 0}, x1{0, 0, 0}, x2{0.1f, 0.1732051f, 0};
  float ang, sang;
  Calc_Angle_Sigma(cell, deriv, x0, x1, x2, s, s, s, ang, sang);
  EXPECT_FALSE(Geometry_Error);
  EXPECT_NEAR(ang, 60.0f, 1e-3f);
  // The vertex is x1: a and b meet there and c lies opposite. All three sides are 2 long in this
  // cell of edge 10.
  float a, sa, b, sb, c, sc;
  Calc_Distance_Sigma(cell, deriv, x0, x1, s, s, a, sa);
  Calc_Distance_Sigma(cell, deriv, x2, x1, s, s, b, sb);
  Calc_Distance_Sigma(cell, deriv, x0, x2, s, s, c, sc);
  const double cos_sigma = std::sqrt(std::pow(sc * c / a / b, 2) + std::pow(sa / a, 2) + std::pow(sb / b, 2));
  EXPECT_NEAR(sang, cos_sigma / std::sin(60.0 * M_PI / 180.0) * 57.29577951308232, 1e-4);

  // The first point falls on the vertex, so one side is 0 and the angle has no value: the flag is
  // set and both outputs are cleared.
  Calc_Angle_Sigma(cell, deriv, x0, x0, x2, s, s, s, ang, sang);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(ftext::Trim(Geometry_Error_Message), "Some of the distances between atoms are zero!");
  EXPECT_EQ(ang, 0.0f);
  EXPECT_EQ(sang, 0.0f);
  // A good call has to clear the flag left by the failed one.
  Calc_Angle_Sigma(cell, deriv, x0, x1, x2, s, s, s, ang, sang);
  EXPECT_FALSE(Geometry_Error);
}

}  // namespace
}  // namespace gemlat
