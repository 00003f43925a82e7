// Restraint rows of the fit: residuals of distances and angles under symmetry codes, their
// Jacobian rows against central differences of the residuals, the torsion cost and the
// table of the distances of an asymmetric unit.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/geometry/distances.h"
#include "lib/symmetry/space_groups.h"
#include "tools/pairan/restraints.h"

namespace {

using namespace pairan;

// Three atoms in a monoclinic cell, enough for bonds, one angle and symmetry images. Copies are
// independent, so a test can shift one without touching the others.
struct Model {
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  Model() {
    gemlat::Set_Cell_From_Params({6.1f, 7.3f, 8.2f}, {90.0f, 103.0f, 90.0f}, cell);
    gemlat::Set_SpaceGroup("P 1 21/c 1", spg);
    gemlat::Allocate_Atom_List(3, atoms);
    const gemlat::Vec3f x[3] = {{0.11f, 0.23f, 0.31f}, {0.27f, 0.18f, 0.36f}, {0.05f, 0.64f, 0.22f}};
    const char* l[3] = {"C1", "C2", "O3"};
    for (int i = 0; i < 3; ++i) {
      auto& a = atoms.Atoms[static_cast<std::size_t>(i)];
      a.Label = l[i];
      a.X = x[i];
      for (int c = 0; c < 3; ++c) {
        // Codes number the parameters from 1, and 0 means fixed: the first atom gets 1 to 3, the
        // third gets 4 to 6. That is why the Jacobian below has six columns.
        a.X_Code[static_cast<std::size_t>(c)] = i == 1 ? 0 : 3 * (i == 2 ? 1 : 0) + c + 1;   // atom 2 fixed
        a.X_Mult[static_cast<std::size_t>(c)] = 1.0f;
      }
    }
  }
  // Parameter p (from 1) moved by h.
  void Shift(int p, float h) {
    // A code may be shared, so every coordinate that carries p moves, each by its own multiplier
    // times h.
    for (auto& a : atoms.Atoms)
      for (int c = 0; c < 3; ++c)
        if (a.X_Code[static_cast<std::size_t>(c)] == p) a.X[static_cast<std::size_t>(c)] += a.X_Mult[static_cast<std::size_t>(c)] * h;
  }
};

TEST(Restraints, DistanceAndAngleRowsAndTheirJacobian) {
  Model m;
  // The restraint tables are shared state outside the model: the calls below read them by index
  // from 1 and write Calc back into them.
  Dist_Restraints = {{1.5f, 0, 0.02f, 1, 2, ""}, {2.9f, 0, 0.05f, 1, 3, "2_565"}, {1.2f, 0, 0.01f, 2, 2, "2_556"}};
  Ang_Restraints = {{109.5f, 0, 1.0f, 2, 1, 3, "", "2_565"}};
  std::vector<float> f(6, 0.0f);
  float cost = 0.0f;
  // Restraints 1 to 3 fill rows 1 to 3, so the angle below starts at row 4. Rows 5 and 6 stay
  // unused.
  Distance_Restraint_Residuals(1, 3, 1, m.cell, m.atoms, m.spg, &f, &cost, nullptr);
  EXPECT_NEAR(Dist_Restraints[0].Calc, gemlat::Calc_Distance_Frac_sp(m.atoms.Atoms[0].X, m.atoms.Atoms[1].X, m.cell), 1e-6f);
  // A residual is target minus calculated value, divided by sigma: a distance of 1.46 against 1.5
  // with sigma 0.02 would give 2.
  EXPECT_NEAR(f[0], (1.5f - Dist_Restraints[0].Calc) / 0.02f, 1e-4f);
  EXPECT_NEAR(cost, f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 1e-3f * cost);
  Angle_Restraint_Residuals(1, 1, 4, m.cell, m.atoms, m.spg, &f, &cost, nullptr);
  EXPECT_GT(Ang_Restraints[0].Calc, 0.0f);
  const std::vector<float> f0 = f;
  // The fill of 7 makes stale entries visible: a zero in row 3 can only come from the call itself.
  Jacobian J(6, std::vector<float>(6, 7.0f));
  Distance_Restraint_Residuals(1, 3, 1, m.cell, m.atoms, m.spg, nullptr, nullptr, &J);
  Angle_Restraint_Residuals(1, 1, 4, m.cell, m.atoms, m.spg, nullptr, nullptr, &J);
  // Row 3 restrains atom 2 to itself: its coordinates are fixed, the row is zero.
  for (float v : J[2]) EXPECT_EQ(v, 0.0f);
  for (int p = 1; p <= 6; ++p) {
    const float h = 1e-3f;
    // Fresh copies for each parameter keep the shifts from adding up.
    Model up = m, down = m;
    up.Shift(p, h);
    down.Shift(p, -h);
    std::vector<float> fu(6), fd(6);
    Distance_Restraint_Residuals(1, 3, 1, up.cell, up.atoms, up.spg, &fu, nullptr, nullptr);
    Angle_Restraint_Residuals(1, 1, 4, up.cell, up.atoms, up.spg, &fu, nullptr, nullptr);
    Distance_Restraint_Residuals(1, 3, 1, down.cell, down.atoms, down.spg, &fd, nullptr, nullptr);
    Angle_Restraint_Residuals(1, 1, 4, down.cell, down.atoms, down.spg, &fd, nullptr, nullptr);
    for (int row = 1; row <= 2; ++row) {
      const double c = (fu[static_cast<std::size_t>(row - 1)] - fd[static_cast<std::size_t>(row - 1)]) / (2.0 * h);
      // The tolerance is relative for slopes above 1 and absolute below, where a relative one
      // would be too strict near zero.
      EXPECT_NEAR(J[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(p - 1)], c, 2e-3 * std::max(1.0, std::fabs(c)))
          << "row " << row << " parameter " << p;
    }
    // The angle's central difference of 0.01 A against one of a smaller step.
    const double c = (fu[3] - fd[3]) / (2.0 * h);
    EXPECT_NEAR(J[3][static_cast<std::size_t>(p - 1)], c, 5e-3 * std::max(1.0, std::fabs(c))) << "angle, parameter " << p;
  }
  // An empty range touches nothing and costs nothing.
  std::vector<float> g(3, 5.0f);
  // First 2 with last 1 is the empty range. The cost still holds an earlier result, so the zero
  // has to be written, while the residuals must keep their 5.
  Distance_Restraint_Residuals(2, 1, 1, m.cell, m.atoms, m.spg, &g, &cost, nullptr);
  EXPECT_EQ(cost, 0.0f);
  EXPECT_EQ(g, (std::vector<float>{5.0f, 5.0f, 5.0f}));
  (void)f0;
}

TEST(Restraints, TorsionPointsAndPairTable) {
  Model m;
  // Atom 1 stands at both ends of the torsion, and the symmetry code sets the two ends apart.
  Tor_Restraints = {{60.0f, 0, 5.0f, 1, 2, 3, 1, "", "", "2_565"}};
  const float c = Torsion_Restraint_Cost(m.cell, m.atoms, m.spg);
  EXPECT_NEAR(c, std::pow((60.0f - Tor_Restraints[0].Calc) / 5.0f, 2.0f), 1e-3f * std::max(1.0f, c));
  gemlat::Mat3f g{};
  // With a unit metric, fractional and Cartesian coordinates agree, so the axes x and y must meet
  // at 90 degrees.
  g[0][0] = g[1][1] = g[2][2] = 1.0f;
  EXPECT_NEAR(Calc_Angle_Points_Metric({1, 0, 0}, {0, 0, 0}, {0, 1, 0}, g), 90.0f, 1e-4f);
  // The first point lies on the vertex, so one arm has no length and the angle is undefined; the
  // expected answer is 0, not NaN.
  EXPECT_EQ(Calc_Angle_Points_Metric({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, g), 0.0f);
  std::vector<float> d;
  std::vector<std::string> l1, l2;
  int n = 0;
  Phase_Pair_Distances(m.cell, m.atoms, d, n, l1, l2);
  // Three atoms give the pairs 1-2, 1-3 and 2-3, in that order. The assertion stops the test
  // before the labels are indexed if the count differs.
  ASSERT_EQ(n, 3);
  EXPECT_EQ(l1[1].substr(0, 2), "C1");
  EXPECT_EQ(l2[1].substr(0, 2), "O3");
  EXPECT_EQ(l1[2].substr(0, 2), "C2");
}

}  // namespace
