/*
 * Checks restraints through their derivatives and through what they add to the least-squares
 * equations, up to a model built from the control file. Analytic gradients and matrix terms are
 * compared with central differences of the computed values or with results worked out by hand. An
 * applied restraint is expected to add w * diff * D to VX and w * D * D to the upper triangle of
 * A, where w = chi2 / sigma^2, diff = target - computed and D is the derivative by parameter.
 * Parameters count from 1, so parameter p is VX[p - 1] but A(p, p).
 */
#include "refine/lsq/restraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

// Degrees per radian, 180 / pi.
constexpr double kDeg = 57.295779513082321;

// None of the cell angles is 90 degrees, so every cross term of the metric is non-zero and a
// gradient that dropped one would fail the comparison.
Restraint_Phase Triclinic(const Phase_Restraints* r) {
  Restraint_Phase ph;
  ph.Cell = {5.1f, 6.3f, 7.7f, 78.0f, 103.5f, 111.0f};
  // Only the pointer is kept, so the restraints must outlive the phase, and later changes to them
  // show through it.
  ph.Restraints = r;
  return ph;
}

// Central differences of f at x along each fractional axis.
Restraint_Vec Numeric_Gradient(const std::function<double(const Restraint_Vec&)>& f, Restraint_Vec x) {
  Restraint_Vec g{};
  const double h = 1.0e-6;
  for (int i = 0; i < 3; ++i) {
    const double x0 = x[i];
    x[i] = x0 + h;
    const double fp = f(x);
    x[i] = x0 - h;
    const double fm = f(x);
    // Put back from x0 instead of adding h again, so no rounding error is carried to the next
    // axis.
    x[i] = x0;
    g[i] = (fp - fm) / (2.0 * h);
  }
  return g;
}

// The tolerance is absolute for expected components up to 1 in size and relative above that.
void Expect_Near_Vec(const Restraint_Vec& a, const Restraint_Vec& b, double tol, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol * std::max(1.0, std::abs(b[i]))) << what << " component " << i;
}

// Every operator kind: identity, inversion, cubic threefold, hexagonal rotations with and
// without inversion; the gradients of d and of the angle against central differences.
TEST(Restraint_Geometry, GradientsMatchCentralDifferencesInATriclinicCell) {
  const int ops[] = {1, -1, 5, -14, 26, -33, 24};
  const Restraint_Vec x1{0.12, 0.31, 0.27}, x2{0.41, 0.05, 0.38}, x3{-0.2, 0.22, 0.6};
  for (int s : ops) {
    for (int s3 : {1, -9, 30}) {
      Phase_Restraints pr;
      Distance_Restraint dr;
      dr.Operator = s;
      dr.Translation = {0.5f, -1.0f, 0.0f};
      pr.Distances = {dr};
      Angle_Restraint ar;
      ar.Operators = {s, s3};
      ar.Translations = {std::array<float, 3>{0.0f, 0.5f, 0.0f}, std::array<float, 3>{1.0f, 0.0f, -0.5f}};
      pr.Angles = {ar};
      const Restraint_Phase ph = Triclinic(&pr);
      const std::string tag = "op " + std::to_string(s) + "/" + std::to_string(s3);

      double d = 0;
      Restraint_Vec g1{}, g2{};
      Calc_Restraint_Distance(ph, 1, x1, x2, d, g1, g2);
      // Only the distance is wanted for the differences; the gradients of these calls are thrown
      // away.
      auto dist = [&](const Restraint_Vec& a, const Restraint_Vec& b) {
        double dd = 0;
        Restraint_Vec u{}, v{};
        Calc_Restraint_Distance(ph, 1, a, b, dd, u, v);
        return dd;
      };
      ASSERT_GT(d, 0.5);
      // The function returns d times the gradient, which is the gradient of d^2 / 2, so it is
      // divided by d before the comparison. The assertion above keeps d away from 0.
      for (int i = 0; i < 3; ++i) {
        g1[i] /= d;
        g2[i] /= d;
      }
      Expect_Near_Vec(g1, Numeric_Gradient([&](const Restraint_Vec& y) { return dist(y, x2); }, x1), 1e-6, tag + " d/dx1");
      Expect_Near_Vec(g2, Numeric_Gradient([&](const Restraint_Vec& y) { return dist(x1, y); }, x2), 1e-6, tag + " d/dx2");

      double th = 0;
      Restraint_Vec a1{}, a2{}, a3{};
      Calc_Restraint_Angle(ph, 1, x1, x2, x3, th, a1, a2, a3);
      auto ang = [&](const Restraint_Vec& p, const Restraint_Vec& q, const Restraint_Vec& r) {
        double t = 0;
        Restraint_Vec u{}, v{}, w{};
        Calc_Restraint_Angle(ph, 1, p, q, r, t, u, v, w);
        return t;
      };
      // The derivative of an angle has its sine in the denominator, which vanishes at 0 and 180
      // degrees, so the comparison is made well away from both.
      ASSERT_GT(th, 5.0);
      ASSERT_LT(th, 175.0);
      Expect_Near_Vec(a1, Numeric_Gradient([&](const Restraint_Vec& y) { return ang(y, x2, x3); }, x1), 1e-5, tag + " th/dx1");
      Expect_Near_Vec(a2, Numeric_Gradient([&](const Restraint_Vec& y) { return ang(x1, y, x3); }, x2), 1e-5, tag + " th/dx2");
      Expect_Near_Vec(a3, Numeric_Gradient([&](const Restraint_Vec& y) { return ang(x1, x2, y); }, x3), 1e-5, tag + " th/dx3");
    }
  }
}

TEST(Restraint_Geometry, AngleValueAndStraightAngle) {
  Phase_Restraints pr;
  Angle_Restraint ar;
  ar.Operators = {1, 1};
  pr.Angles = {ar};
  Restraint_Phase ph;
  ph.Cell = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
  // The number 1 passed to the calls below selects the angle restraint, and with it the operators,
  // from this set.
  ph.Restraints = &pr;
  double th = 0;
  Restraint_Vec g1{}, g2{}, g3{};
  // The second point is the vertex. Both arms are 0.25 * 4 = 1 long and perpendicular, and the
  // result is in degrees.
  Calc_Restraint_Angle(ph, 1, {0.25, 0, 0}, {0, 0, 0}, {0, 0.25, 0}, th, g1, g2, g3);
  EXPECT_NEAR(th, 90.0, 1e-9);
  // A straight angle: the value, but no gradient (it is not differentiable there).
  Calc_Restraint_Angle(ph, 1, {0.25, 0, 0}, {0, 0, 0}, {-0.25, 0, 0}, th, g1, g2, g3);
  EXPECT_NEAR(th, 180.0, 1e-6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g1[i] + g2[i] + g3[i], 0.0);
}

// The model of the normal-equation tests: three atoms of one triclinic phase; parameters
// shared between atoms (atom 2's x is -1 times atom 1's x, atom 3's y is 0.5 times atom
// 1's y), and some coordinates not refined.
struct Shared_Model {
  Phase_Restraints pr;
  Restraint_Model m;
  std::vector<double> base;   // parameter values

  Shared_Model() {
    m.npar = 6;
    // Entry 0 is padding, so that base[p] is the value of parameter p.
    base = {0.0, 0.15, 0.31, 0.27, 0.05, 0.38, 0.6};   // [p]
    m.Atoms.resize(3);
    // atom counts from 1 and the component c from 0; p = 0 marks a coordinate that is not refined.
    auto set = [&](int atom, int c, int p, float mult) {
      m.Atoms[static_cast<std::size_t>(atom - 1)].X[static_cast<std::size_t>(c)] = {0.0f, p, mult};
    };
    set(1, 0, 1, 1.0f);
    set(1, 1, 2, 1.0f);
    set(1, 2, 3, 1.0f);
    set(2, 0, 1, -1.0f);
    set(2, 1, 4, 1.0f);
    set(2, 2, 5, 1.0f);
    set(3, 0, 0, 1.0f);
    set(3, 1, 2, 0.5f);
    set(3, 2, 6, 1.0f);
    // Place skips coordinates without a parameter, so this value is written directly.
    m.Atoms[2].X[0].value = 0.8f;
    m.Phases = {Triclinic(&pr)};
    m.Phases[0].Atom_Count = 3;
    Place(base);
  }
  // Coordinates from the parameter values (coordinate = mult * value + fixed part 0).
  void Place(const std::vector<double>& p) {
    // With the base values atom 2's x becomes -1 * 0.15 = -0.15 and atom 3's y becomes 0.5 * 0.31
    // = 0.155.
    for (auto& a : m.Atoms)
      for (auto& x : a.X)
        if (x.number > 0) x.value = static_cast<float>(x.mult * p[static_cast<std::size_t>(x.number)]);
  }
};

// The full derivative vector of each restraint, checked through what it adds to the normal
// equations: VX(p) = w diff D_p and RJAC(p, q) = w D_p D_q (p <= q), D from central
// differences of the computed value with respect to the parameters (shared ones move every
// coordinate they drive).
TEST(Soft_Restraints, FullOuterProductWhenAtomsShareParameters) {
  // make puts a single restraint into the model, and angle tells whether its result is read from
  // the angles or from the distances.
  struct Case {
    const char* what;
    std::function<void(Phase_Restraints&)> make;
    bool angle;
  };
  const Case cases[] = {
      {"distance 1-2 under -1 + t",
       [](Phase_Restraints& pr) {
         Distance_Restraint d;
         d.Atoms = {1, 2};
         d.Operator = -1;
         d.Translation = {1.0f, 0.0f, 1.0f};
         d.Distance = 2.0f;
         d.Sigma = 0.02f;
         pr.Distances = {d};
       },
       false},
      {"distance 1-3 under 5",
       [](Phase_Restraints& pr) {
         Distance_Restraint d;
         d.Atoms = {3, 1};
         d.Operator = 5;
         d.Distance = 3.0f;
         d.Sigma = 0.05f;
         pr.Distances = {d};
       },
       false},
      {"angle 1-2-3",
       [](Phase_Restraints& pr) {
         Angle_Restraint a;
         a.Atoms = {1, 2, 3};
         a.Operators = {-1, 26};
         a.Translations = {std::array<float, 3>{1.0f, 0.0f, 1.0f}, std::array<float, 3>{0.0f, 0.0f, 0.0f}};
         a.Angle = 100.0f;
         a.Sigma = 0.5f;
         pr.Angles = {a};
       },
       true},
      {"angle 3-1-2 (vertex at atom 1)",
       [](Phase_Restraints& pr) {
         Angle_Restraint a;
         a.Atoms = {3, 1, 2};
         a.Operators = {1, -14};
         a.Angle = 60.0f;
         a.Sigma = 1.0f;
         pr.Angles = {a};
       },
       true},
  };
  for (const Case& cs : cases) {
    Shared_Model sm;
    cs.make(sm.pr);
    Capture_Sink sink;
    Set_Message_Sink(&sink);
    const float chi2 = 3.0f;
    // Computes the restrained quantity at parameter values p by a full run into scratch equations,
    // so ne is not touched. It leaves the coordinates at p.
    auto value = [&](const std::vector<double>& p) {
      sm.Place(p);
      Normal_Equations scratch;
      scratch.Clear(sm.m.npar);
      Apply_Soft_Restraints(sm.m, scratch, chi2);
      return static_cast<double>(cs.angle ? sm.m.Results[0].Angle[0] : sm.m.Results[0].Distance[0]);
    };
    std::vector<double> D(7, 0.0);
    for (int k = 1; k <= 6; ++k) {
      std::vector<double> p = sm.base;
      // Far larger than the 1e-6 used for the gradients in double precision: the coordinates are
      // stored as float here, and a tiny step would be lost in their rounding.
      const double h = 1e-3;
      p[static_cast<std::size_t>(k)] += h;
      const double fp = value(p);
      p[static_cast<std::size_t>(k)] -= 2 * h;
      const double fm = value(p);
      D[static_cast<std::size_t>(k)] = (fp - fm) / (2 * h);
    }
    // The last difference left parameter 6 displaced, so the coordinates go back to the base
    // values before the run that is checked.
    sm.Place(sm.base);
    Normal_Equations ne;
    ne.Clear(sm.m.npar);
    Apply_Soft_Restraints(sm.m, ne, chi2);
    // The sink is local to this pass of the loop, so it is detached before it goes out of scope,
    // and ahead of the assertion below, which can leave the test early.
    Set_Message_Sink(nullptr);
    const float computed = cs.angle ? sm.m.Results[0].Angle[0] : sm.m.Results[0].Distance[0];
    const float target = cs.angle ? sm.pr.Angles[0].Angle : sm.pr.Distances[0].Distance;
    const float sigma = cs.angle ? sm.pr.Angles[0].Sigma : sm.pr.Distances[0].Sigma;
    // For the first case w = 3 / 0.02^2 = 7500; for the angle with sigma 0.5 it is 12.
    const double w = chi2 / (sigma * sigma), diff = target - computed;
    double scale = 0;
    for (double x : D) scale = std::max(scale, std::abs(x));
    // The tolerances below scale with the largest derivative, so a restraint that hardly depends
    // on the parameters would prove nothing.
    ASSERT_GT(scale, 0.1) << cs.what;
    for (int p = 1; p <= 6; ++p) {
      EXPECT_NEAR(ne.VX[static_cast<std::size_t>(p - 1)], w * diff * D[static_cast<std::size_t>(p)],
                  2e-3 * w * std::abs(diff) * scale)
          << cs.what << " VX(" << p << ")";
      for (int q = 1; q <= 6; ++q) {
        // D must be summed over all coordinates a parameter drives before the product is formed.
        // With contributions 1 and -0.5 to one parameter the diagonal needs (1 - 0.5)^2 = 0.25,
        // while squaring them one by one gives 1.25. Terms below the diagonal stay 0.
        const double expect = q >= p ? w * D[static_cast<std::size_t>(p)] * D[static_cast<std::size_t>(q)] : 0.0;
        EXPECT_NEAR(ne.A(p, q), expect, 2e-3 * w * scale * scale) << cs.what << " RJAC(" << p << "," << q << ")";
      }
    }
    const Restraint_Statistics& st = cs.angle ? sm.m.Results[0].Angles : sm.m.Results[0].Distances;
    EXPECT_EQ(st.N, 1);
    // With one restraint the weighted mean is its own w * diff^2, and the rms is the size of diff.
    EXPECT_NEAR(st.Mean_Weighted, w * diff * diff, 1e-3 * w * diff * diff);
    EXPECT_NEAR(st.Rms, std::abs(diff), 1e-5);
  }
}

// An atom and its own image under -1: the distance is the metric length of 2x, and both
// ends move with the same parameters.
TEST(Soft_Restraints, DistanceToOwnImage) {
  Phase_Restraints pr;
  Distance_Restraint d;
  d.Atoms = {1, 1};
  d.Operator = -1;
  d.Distance = 1.0f;
  d.Sigma = 0.1f;
  pr.Distances = {d};
  Restraint_Model m;
  m.npar = 1;
  m.Atoms.resize(1);
  m.Atoms[0].X = {Refined_Term{0.1f, 1, 1.0f}, Refined_Term{0.0f, 0, 1.0f}, Refined_Term{0.0f, 0, 1.0f}};
  Restraint_Phase ph;
  ph.Cell = {4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f};
  ph.Restraints = &pr;
  m.Phases = {ph};
  Normal_Equations ne;
  ne.Clear(1);
  Apply_Soft_Restraints(m, ne, 1.0f);
  EXPECT_NEAR(m.Results[0].Distance[0], 0.8f, 1e-6);
  // d = 2 a x: D = 2a = 8, w = 100, diff = 0.2.
  EXPECT_NEAR(ne.VX[0], 100.0f * 0.2f * 8.0f, 1e-2);
  // Each end contributes 4 to the derivative. Adding the ends first gives 8^2 = 64; separate
  // squares would give only 32.
  EXPECT_NEAR(ne.A(1, 1), 100.0f * 64.0f, 1e-2);
}

// An atom number of 0 or an operator of 0 makes a restraint unusable. It is reported and passed
// over, and the run goes on with the next one.
TEST(Soft_Restraints, SkippedRestraintsWarnAndAddNothing) {
  Phase_Restraints pr;
  Distance_Restraint d;
  d.Atoms = {0, 1};
  d.Operator = 1;
  d.Sigma = 0.1f;
  Distance_Restraint bad_op = d;
  bad_op.Atoms = {1, 1};
  bad_op.Operator = 0;
  pr.Distances = {d, bad_op};
  Angle_Restraint a;
  a.Atoms = {1, 0, 1};
  a.Operators = {1, 1};
  a.Sigma = 1.0f;
  pr.Angles = {a};
  Restraint_Model m;
  m.npar = 1;
  m.Atoms.resize(1);
  // A refined coordinate, so that a restraint applied in spite of the warning could show up in VX
  // and A.
  m.Atoms[0].X[0] = {0.1f, 1, 1.0f};
  Restraint_Phase ph;
  ph.Restraints = &pr;
  m.Phases = {ph};
  Normal_Equations ne;
  ne.Clear(1);
  Capture_Sink sink;
  Set_Message_Sink(&sink);
  Apply_Soft_Restraints(m, ne, 1.0f);
  Set_Message_Sink(nullptr);
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(sink.lines[0], " => Warning distance constraint:   1 not applied!");
  // Restraints are numbered from 1 within their own kind, so the angle after two distances is
  // again number 1.
  EXPECT_EQ(sink.lines[1], " => Warning distance constraint:   2 not applied!");
  EXPECT_EQ(sink.lines[2], " => Warning angle constraint:   1 not applied!");
  // With no restraint applied the mean and the rms are 0 and not the result of a division by zero.
  EXPECT_EQ(m.Results[0].Distances.N, 0);
  EXPECT_EQ(m.Results[0].Distances.Mean_Weighted, 0.0f);
  EXPECT_EQ(m.Results[0].Distances.Rms, 0.0f);
  EXPECT_EQ(ne.VX[0], 0.0f);
  EXPECT_EQ(ne.A(1, 1), 0.0f);
}

// Moments: a label matching two atoms restrains both; in a magnetic phase the size of the
// moment in the oblique metric is restrained with its full gradient; in other phases M1.
TEST(Soft_Restraints, MomentRestraints) {
  Phase_Restraints pr;
  pr.Moments = {Moment_Restraint{"Fe1", 4.0f, 0.1f}};
  Restraint_Model m;
  m.npar = 4;
  m.Atoms.resize(3);
  m.Atoms[0].Label = "Fe1";
  m.Atoms[0].N_t = 1;
  m.Atoms[0].M = {Refined_Term{3.0f, 1, 1.0f}, Refined_Term{1.0f, 2, 1.0f}, Refined_Term{0.5f, 0, 1.0f}};
  m.Atoms[1].Label = "Fe1";
  m.Atoms[1].N_t = 2;   // not magnetic: left alone
  m.Atoms[1].M = m.Atoms[0].M;
  m.Atoms[2].Label = "Fe1";
  m.Atoms[2].N_t = 1;
  m.Atoms[2].M = {Refined_Term{-2.0f, 3, 1.0f}, Refined_Term{2.0f, 4, -1.0f}, Refined_Term{1.0f, 0, 1.0f}};
  Restraint_Phase ph = Triclinic(&pr);
  ph.Atom_Count = 3;
  ph.Jbt = 1;
  m.Phases = {ph};
  const double ca = std::cos(78.0 / kDeg), cb = std::cos(103.5 / kDeg), cg = std::cos(111.0 / kDeg);
  // Length of a moment given by components along the unit cell axes. For (3, 1, 0.5) it is about
  // 2.76 in this cell, against 3.20 if the axes were perpendicular.
  auto size = [&](double a, double b, double c) {
    return std::sqrt(a * a + b * b + c * c + 2 * a * b * cg + 2 * a * c * cb + 2 * b * c * ca);
  };
  Normal_Equations ne;
  ne.Clear(4);
  Apply_Soft_Restraints(m, ne, 2.0f);
  EXPECT_EQ(m.Results[0].Moments.N, 2);
  // chi2 / sigma^2 = 2 / 0.1^2 = 200.
  const double w = 2.0 / 0.01;
  struct Atom_Case {
    int atom;
    int p1, p2;
    float m2;
  };
  // Here atom counts from 0 and p1 and p2 from 1; m2 is the multiplier that links the second
  // component to its parameter.
  for (const Atom_Case& ac : {Atom_Case{0, 1, 2, 1.0f}, Atom_Case{2, 3, 4, -1.0f}}) {
    const auto& M = m.Atoms[static_cast<std::size_t>(ac.atom)].M;
    const double h = 1e-5;
    const double m0 = size(M[0].value, M[1].value, M[2].value);
    const double d1 = (size(M[0].value + h, M[1].value, M[2].value) - size(M[0].value - h, M[1].value, M[2].value)) / (2 * h);
    // By the chain rule the multiplier enters the derivative once. For the third atom it is -1, so
    // raising parameter 4 lowers that component.
    const double d2 = ac.m2 * (size(M[0].value, M[1].value + h, M[2].value) - size(M[0].value, M[1].value - h, M[2].value)) / (2 * h);
    const double diff = 4.0 - m0;
    EXPECT_NEAR(ne.VX[static_cast<std::size_t>(ac.p1 - 1)], w * diff * d1, 1e-3 * w);
    EXPECT_NEAR(ne.VX[static_cast<std::size_t>(ac.p2 - 1)], w * diff * d2, 1e-3 * w);
    EXPECT_NEAR(ne.A(ac.p1, ac.p2), w * d1 * d2, 1e-3 * w);
    EXPECT_NEAR(ne.A(ac.p1, ac.p1), w * d1 * d1, 1e-3 * w);
  }
  // A nuclear phase restrains M1 alone.
  m.Phases[0].Jbt = 0;
  // The equations accumulate, so the magnetic contributions are cleared before the second run.
  ne.Clear(4);
  Apply_Soft_Restraints(m, ne, 2.0f);
  // 200 * 1 = 200. The second atom shares parameter 1 and has the same M1, so restraining it as
  // well would double this.
  EXPECT_NEAR(ne.VX[0], w * (4.0 - 3.0), 1e-2);
  EXPECT_NEAR(ne.A(1, 1), w, 1e-2);
  EXPECT_EQ(ne.VX[1], 0.0f);
  // M1 is compared with its sign: from -2 to 4 the difference is 6, which gives 1200.
  EXPECT_NEAR(ne.VX[2], w * (4.0 + 2.0), 1e-2);
}

TEST(Linear_Restraints, DifferenceOfTwoParameters) {
  std::vector<Linear_Restraint> lin(1);
  lin[0].Value = 0.0f;
  lin[0].Sigma = 0.01f;
  lin[0].Coefficients = {1.0f, -1.0f};
  lin[0].Parameters = {3, 1};
  Restraint_Model m;
  m.npar = 3;
  // In the model VALX starts at parameter 1, so parameter 3 is the third entry.
  m.VALX = {0.1f, 0.0f, 0.3f};
  // Held by pointer: the computed value is written back into lin, where the test reads it.
  m.Linear = &lin;
  Normal_Equations ne;
  ne.Clear(3);
  Apply_Linear_Restraints(m, ne, 2.0f);
  EXPECT_FLOAT_EQ(lin[0].Linear_Restraint_Value, 0.2f);
  // The value is 0.3 - 0.1 = 0.2 against a target of 0, so diff = -0.2, and w = 2 / 0.01^2 =
  // 20000. The coefficients 1 and -1 are the derivatives and give the two entries opposite signs.
  EXPECT_NEAR(ne.VX[2], 20000.0f * -0.2f, 1e-2);
  EXPECT_NEAR(ne.VX[0], 20000.0f * 0.2f, 1e-2);
  EXPECT_FLOAT_EQ(ne.A(1, 1), 20000.0f);
  EXPECT_FLOAT_EQ(ne.A(3, 3), 20000.0f);
  // The restraint names parameter 3 before parameter 1, yet the product is stored with the smaller
  // number as the row, in the upper triangle.
  EXPECT_FLOAT_EQ(ne.A(1, 3), -20000.0f);
  EXPECT_EQ(ne.A(3, 1), 0.0f);
  EXPECT_NEAR(m.Linear_Restraint_Sum, 20000.0f * 0.04f, 1e-2);

  // An empty list must also reset the sum, which still holds the 800 of the run before, and leave
  // the matrix at zero.
  lin.clear();
  ne.Clear(3);
  Apply_Linear_Restraints(m, ne, 2.0f);
  EXPECT_EQ(m.Linear_Restraint_Sum, 0.0f);
  for (float v : ne.RJAC) EXPECT_EQ(v, 0.0f);
}

// The record built from the control-file model: the second phase's atoms follow the first
// phase's, the moments come from slots 6-8, the restraints and VALX are the model's.
TEST(Restraint_Model_From_Pcr, ReadsTheControlFileModel) {
  // The model is shared state, so it is reset here and again at the end of the test.
  Init_Phase_Pattern_Defaults();
  Pcr_Model& md = Pcr_Model_State();
  md.Head.Nph = 2;
  md.Phases[0].Nat = 1;
  md.Phases[1].Nat = 2;
  md.Phases[1].Jbt = 1;
  md.Phases[1].Cell.Lengths = {4.0f, 5.0f, 6.0f};
  md.Phases[1].Cell.Angles = {90.0f, 90.0f, 90.0f};
  auto& ap = md.Atom_Parameters;
  ap.V(2, 1) = 0.1f;
  ap.N(2, 1) = 2;
  ap.C(2, 1) = 1.0f;
  ap.V(3, 1) = 0.4f;
  // The same parameter with the opposite sign: when it grows, atoms 2 and 3 move towards each
  // other along x.
  ap.N(3, 1) = 2;
  ap.C(3, 1) = -1.0f;
  ap.V(3, 8) = 2.5f;
  ap.N(3, 8) = 1;
  ap.C(3, 8) = 0.5f;
  md.Atoms[2].Label = "Fe";
  md.Atoms[2].N_t = 1;
  Distance_Restraint d;
  d.Atoms = {2, 3};
  d.Operator = 1;
  d.Distance = 1.0f;
  d.Sigma = 0.1f;
  Restraints_Of(2).Distances = {d};
  Restraints_Tail().Tail.Linear.resize(1);
  Restraints_Tail().Tail.Linear[0].Coefficients = {2.0f};
  Restraints_Tail().Tail.Linear[0].Parameters = {2};
  Restraints_Tail().Tail.Linear[0].Sigma = 1.0f;
  // Unlike the model's VALX, this array is indexed by the parameter number itself, so entry 2 is
  // parameter 2.
  Start_Values().VALX[2] = 0.75f;

  Restraint_Model m = Restraint_Model_From_Pcr(2);
  ASSERT_EQ(m.Atoms.size(), 3u);
  ASSERT_EQ(m.Phases.size(), 2u);
  // First_Atom counts from 1: the single atom of phase 1 comes before it. The Atoms vector counts
  // from 0, so the last atom of phase 2 is Atoms[2].
  EXPECT_EQ(m.Phases[1].First_Atom, 2);
  EXPECT_EQ(m.Phases[1].Atom_Count, 2);
  EXPECT_EQ(m.Atoms[2].M[2].number, 1);
  EXPECT_EQ(m.Atoms[2].M[2].mult, 0.5f);
  EXPECT_EQ(m.Atoms[2].M[2].value, 2.5f);
  EXPECT_EQ(m.Atoms[2].Label, "Fe");
  EXPECT_TRUE(m.Has_Soft());
  Normal_Equations ne;
  ne.Clear(2);
  Apply_Soft_Restraints(m, ne, 1.0f);
  // (0.4 - 0.1) * 4 = 1.2 along the first axis, found under Results[1] because the restraint
  // belongs to phase 2.
  EXPECT_NEAR(m.Results[1].Distance[0], 1.2f, 1e-5f);
  // d = a (x3 - x2) with x2 = p2 and x3 = -p2: dd/dp2 = -2a = -8.
  EXPECT_NEAR(ne.VX[1], 100.0f * -0.2f * -8.0f, 1e-2f);
  Apply_Linear_Restraints(m, ne, 1.0f);
  // 2 * 0.75 = 1.5, written through the model's pointer into the control-file restraints
  // themselves.
  EXPECT_FLOAT_EQ(Restraints_Tail().Tail.Linear[0].Linear_Restraint_Value, 1.5f);
  // Set back separately so that the starting value does not reach other tests.
  Start_Values().VALX[2] = 0.0f;
  Init_Phase_Pattern_Defaults();
}

}  // namespace
}  // namespace rivano
