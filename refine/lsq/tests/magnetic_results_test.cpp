/*
 * Runs the magnetic step of a refinement cycle on a small model held in global state, and checks
 * the shifted values, the returned report, the magnetisation store and the text written to units
 * 7, 8 and 2. A test fills atom slots and links some to parameters, whose variances and
 * corrections sit in the fixture's normal equations; Run then applies the shifts and writes the
 * results. The helix conditions and the modulus calculation are also called directly. Expected
 * lines are compared as exact text, so one blank or digit changed in a format fails a test.
 */
#include "refine/lsq/magnetic_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

// One magnetic phase of one pattern, with an orthorhombic cell 4 x 5 x 6, the listing on
// unit 7, the summary on unit 8 and the run-parameter file on unit 2.
class Magnetic_Test : public Model_Run_Test {
 public:
  Magnetic_Test() : Model_Run_Test("rvs_magnetic_", true) {}
  void SetUp() override {
    // The base goes first because it replaces the run header with a fresh one; the parameter count
    // set below would be lost the other way round.
    Model_Run_Test::SetUp();
    // Flags, store, symmetry and hooks live outside the fixture, so what one test leaves in them
    // would otherwise reach the next.
    Reset_Magnetic_Flags();
    Reset_Magnetisation_Store();
    Reset_Phase_Symmetry();
    Magnetic_Hooks() = Magnetic_Report_Hooks{};
    H().Refined_Parameter_Count = 8;
    // Sized to match Refined_Parameter_Count; a test may use parameters 1 to 8.
    ne_.Clear(8);
    Phase_Record& ph = Ph();
    ph.Jbt = 1;
    ph.Nat = 1;
    ph.Phase_Contribution[0] = 1;
    ph.Constrained_Cell[0] = {4.0f, 5.0f, 6.0f, 90.0f, 90.0f, 90.0f};
    gemlat::Set_Cell_From_Params({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell, 'A');
    Atom(1, "Fe1", 1);
  }
  void TearDown() override {
    Model_Run_Test::TearDown();
  }
  static Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  static void Atom(int g, const char* label, int nt) {
    // Atom numbers g count from 1, as in V(g, s), while the Atoms vector counts from 0.
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)];
    a.Label = label;
    a.N_t = nt;
  }
  static float& V(int g, int s) { return Pcr_Model_State().Atom_Parameters.V(g, s); }
  // Slot s of atom g driven by parameter k (multiplier m) with variance var and correction vx.
  void Refine(int g, int s, int k, float m, float var, float vx) {
    // With multiplier m the slot moves by m times vx, and its deviation is m times the square root
    // of var. Only the diagonal element is set here, so parameters linked this way have no
    // covariance between them.
    auto& ap = Pcr_Model_State().Atom_Parameters;
    ap.C(g, s) = m;
    ap.N(g, s) = k;
    ne_.A(k, k) = var;
    ne_.VX[static_cast<std::size_t>(k - 1)] = vx;
  }
  Magnetic_Report Run(int spherical, bool listing = true, bool final = true) {
    // The pass is started anew before each write, so a test can call Run repeatedly; the model
    // keeps the values the previous Run left.
    Begin_Cycle_Shifts(pass_, ne_);
    return Write_Magnetic_Cycle_Results(pass_, 1, spherical, listing, final);
  }
  static std::string Read(int unit, const char* file) {
    // Closing comes first so that the text is complete on disk before it is read. The unit stays
    // closed afterwards: a test that wants more output from it must open it again, as the domain
    // test does with run2.out.
    units::Close(unit);
    return units_test::Slurp(file);
  }

  Normal_Equations ne_;
  Cycle_Shift_Pass pass_;
};

TEST_F(Magnetic_Test, DomainPopulationsAreShiftedAndRenormalised) {
  Pcr_Model& md = Pcr_Model_State();
  Ph().Domain_Set_Of_Phase = 1;
  // Without atoms the run has only the domain populations to shift.
  Ph().Nat = 0;
  Magnetic_Domain_Set& ds = md.Domain_Sets[0];
  ds.domains.resize(2);
  ds.domains[0].population = {0.7f, 0.0f};
  ds.domains[1].population = {0.3f, 0.0f};
  ds.domains[0].code = {-1.0f, 0.0f};   // a negative multiplier: the deviation keeps its sign
  ds.domains[0].number = {1.0f, 0.0f};
  ds.domains[1].code = {1.0f, 0.0f};
  ds.domains[1].number = {2.0f, 0.0f};
  ne_.A(1, 1) = 0.0004f;
  ne_.VX[0] = -0.05f;                   // -1 x -0.05: +0.05
  ne_.A(2, 2) = 0.0001f;
  ne_.VX[1] = 0.2f;                     // overwritten by the renormalisation
  Run(0);
  // Domain 1 goes from 0.70 to 0.75. Domain 2 would reach 0.30 + 0.20 = 0.50, but as the last one
  // it is set to 1 - 0.75 = 0.25. The listing still prints its shift as 0.20000, the correction
  // before renormalisation.
  EXPECT_FLOAT_EQ(ds.domains[0].population[0], 0.75f);
  EXPECT_FLOAT_EQ(ds.domains[1].population[0], 0.25f);
  const std::string out = Read(7, "run.out");
  EXPECT_NE(out.find("\n\n ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): \n\n"
                     "      Domain # 1 Pop:     0.75000     0.05000    -0.02000\n"
                     "      Domain # 2 Pop:     0.25000     0.20000     0.01000\n \n"),
            std::string::npos) << out;
  EXPECT_NE(Read(8, "run.sum").find("      Domain # 1 Pop:     0.75000    -0.02000\n"), std::string::npos);

  // Chirality: the last partner takes what the others leave.
  ds.chirality = true;
  // The four populations are filled as 0.4, 0.1, 0.3 and 0.9. The last is discarded and becomes 1
  // - 0.8 = 0.2, which shows that its starting value has no influence.
  ds.domains[0].population = {0.4f, 0.1f};
  ds.domains[1].population = {0.3f, 0.9f};
  ne_.VX[0] = 0.0f;
  ne_.VX[1] = 0.0f;
  ASSERT_EQ(units::Open(7, "run2.out"), 0);
  ASSERT_EQ(units::Open(8, "run2.sum"), 0);
  Run(0);
  EXPECT_FLOAT_EQ(ds.domains[1].population[1], 1.0f - 0.4f - 0.3f - 0.1f);
  EXPECT_NE(Read(7, "run2.out").find(" Chir-Domain # 2 Pop:     0.20000"), std::string::npos);
}

TEST_F(Magnetic_Test, RangeRulesOfMomentValues) {
  struct Case {
    const char* what;
    int jbt, hel, spherical, slot;
    float start, shift, expect;
  };
  // Each result is start + shift, then the rule: 360 + 5.5 = 365.5 wraps to 5.5, -370 to -10, a
  // phase of 1.25 to 0.25 and -1.5 to -0.5. The wrap keeps the sign. The floor for a small modulus
  // is 0.001, or 0.0001 with a helix. The last row uses slot 7 again, but with spherical 0 it
  // holds a length and 365.5 must survive.
  const std::vector<Case> cases = {
      {"spherical Rphi above 360", -1, 0, 1, 7, 360.0f, 5.5f, 5.5f},
      {"spherical Rphi below -360", -1, 0, 1, 7, -360.0f, -10.0f, -10.0f},
      {"magnetic phase keeps its fraction", 1, 0, 0, 12, 1.0f, 0.25f, 0.25f},
      {"negative magnetic phase", 1, 0, 0, 12, -1.0f, -0.5f, -0.5f},
      {"Jbt < 0: small Rm to 0.001", -1, 0, 1, 6, 0.0f, 0.0004f, 0.001f},
      {"helix: 0.0004 stays", -1, 2, 1, 6, 0.0f, 0.0004f, 0.0004f},
      {"helix: 0.00005 to 0.0001", -1, 2, 1, 6, 0.0f, 0.00005f, 0.0001f},
      {"helix: Phi modulo 360", -1, 2, 1, 9, 300.0f, 100.0f, 40.0f},
      {"Cartesian Rx is not an angle", 1, 0, 0, 7, 360.0f, 5.5f, 365.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ph().Jbt = c.jbt;
    Ph().Hel = c.hel;
    // All the moment slots restart from 1, so values changed by the previous case cannot affect
    // this one.
    for (int s = 6; s <= 15; ++s) V(1, s) = 1.0f;
    V(1, c.slot) = c.start;
    ne_.Clear(8);
    Pcr_Model_State().Atom_Parameters.N(1, c.slot) = 0;
    Refine(1, c.slot, 1, 1.0f, 0.01f, c.shift);
    Run(c.spherical, false, false);
    EXPECT_NEAR(V(1, c.slot), c.expect, 1e-4f);
    EXPECT_NEAR(Dims().Arrays.Refinable_Parameters.VALX(1), c.expect, 1e-4f);   // recorded after the rules
    // Clearing the normal equations does not undo a link stored in the model. Left in place, this
    // slot would still follow parameter 1 when the next case gives that parameter to another slot.
    Pcr_Model_State().Atom_Parameters.N(1, c.slot) = 0;
    Pcr_Model_State().Atom_Parameters.C(1, c.slot) = 0.0f;
  }
}

TEST_F(Magnetic_Test, HelixConditions) {
  // A start value that none of the solved cases gives, so the test can tell a written Iz from one
  // left alone.
  float iz = 7.0f;
  // Orthogonal cell, real part along c, imaginary along a: Iz = 0.
  EXPECT_TRUE(Helix_Cartesian({0.0f, 0.0f, 2.0f, 1.0f, 0.0f, 3.0f}, 0.0f, 0.0f, 0.0f, iz));
  EXPECT_FLOAT_EQ(iz, 0.0f);
  // Monoclinic beta: Iz from the metric.
  const float cb = std::cos(100.0f * 3.14159265f / 180.0f);
  // The factor of Iz is Rx cos(beta) + Rz, here about -0.174 + 1 = 0.826. It is not zero, so the
  // condition can be solved, and Iz becomes 0 because the other terms vanish.
  EXPECT_TRUE(Helix_Cartesian({1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}, 0.0f, cb, 0.0f, iz));
  EXPECT_FLOAT_EQ(iz, -(0.0f + 0.0f) / (cb + 1.0f));
  // A real part perpendicular to c in an orthogonal cell leaves Iz free: kept.
  iz = 7.0f;
  EXPECT_FALSE(Helix_Cartesian({1.0f, 1.0f, 0.0f, 1.0f, -1.0f, 0.0f}, 0.0f, 0.0f, 0.0f, iz));
  EXPECT_FLOAT_EQ(iz, 7.0f);

  struct Case {
    float rphi, rtheta, itheta0;
    bool ok;
    float iphi, itheta;
  };
  // The azimuth follows from cos(Iphi - Rphi) = -cot(Rtheta) cot(Itheta). For 60 and 60 this is
  // -1/3, hence 109.47 degrees on top of Rphi. In the fourth row 20 and 150 are 130 apart, so no
  // azimuth can make the vectors perpendicular; Itheta is brought back to 20 + 90 = 110, and the
  // cosine is then 1, giving Iphi = Rphi.
  const std::vector<Case> cases = {
      {10.0f, 90.0f, 90.0f, true, 100.0f, 90.0f},
      {10.0f, 30.0f, 30.0f, true, 190.0f, 30.0f},     // -cot^2(30) = -3: clamped to -1
      {10.0f, 60.0f, 60.0f, true, 10.0f + 109.47122f, 60.0f},
      {10.0f, 20.0f, 150.0f, true, 10.0f, 110.0f},    // more than 90 apart
      {10.0f, 0.0f, 45.0f, false, 55.0f, 45.0f},      // along c: azimuth free, kept
  };
  for (const Case& c : cases) {
    // Both angles are passed by reference and may be rewritten, so each case works on copies of
    // its start values.
    float iphi = 55.0f, itheta = c.itheta0;
    EXPECT_EQ(Helix_Spherical(c.rphi, c.rtheta, iphi, itheta), c.ok) << c.rtheta;
    EXPECT_NEAR(iphi, c.iphi, 1e-3f) << c.rtheta;
    EXPECT_NEAR(itheta, c.itheta, 1e-4f) << c.rtheta;
  }
}

TEST_F(Magnetic_Test, UndeterminedHelixKeepsTheModelFiniteAndWarns) {
  // Slots 6 to 8 hold the real part and 9 to 11 the imaginary one. With R = (1, 0, 0) in this
  // orthogonal cell Iz drops out of R.I = 0, so dividing by Rz would give no finite value; the old
  // 0.5 has to stay.
  Ph().Hel = 1;
  for (int s : {6, 7, 8, 9, 10, 11}) V(1, s) = 0.0f;
  V(1, 6) = 1.0f;
  V(1, 10) = 1.0f;
  V(1, 11) = 0.5f;
  Refine(1, 8, 1, 1.0f, 0.01f, 0.0f);   // Rz refined and stays 0
  Run(0);
  EXPECT_FLOAT_EQ(V(1, 11), 0.5f);
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("helix condition undetermined"), std::string::npos);
  // Along c the condition holds: Iz makes I perpendicular to R.
  V(1, 8) = 2.0f;
  V(1, 9) = 1.0f;
  Run(0);
  EXPECT_FLOAT_EQ(V(1, 11), -(1.0f * 1.0f) / 2.0f);   // -(Rx Ix) / Rz
}

TEST_F(Magnetic_Test, CartesianMomentLinesRecordsAndStore) {
  V(1, 5) = 0.5f;
  V(1, 6) = 3.0f;
  V(1, 7) = 0.0f;
  V(1, 8) = 4.0f;
  V(1, 12) = 0.0f;
  Refine(1, 6, 1, 1.0f, 0.0004f, 0.0f);   // sigma 0.02
  Refine(1, 8, 2, 1.0f, 0.0009f, 0.0f);   // sigma 0.03
  H().Rpa = 1;
  const Magnetic_Report r = Run(0);
  // |M| = 5; sM = sqrt(3^2 0.0004 + 4^2 0.0009) / 5.
  const float sm = std::sqrt(9.0f * 0.0004f + 16.0f * 0.0009f) / 5.0f;
  ASSERT_EQ(r.Modulus.size(), 1u);
  EXPECT_FLOAT_EQ(r.Modulus[0], 5.0f);
  EXPECT_FLOAT_EQ(r.Modulus_Sigma[0], sm);
  EXPECT_FLOAT_EQ(r.Occupancy[0], 0.5f);
  EXPECT_FLOAT_EQ(Magnetisation_Store(1, 1).M[2], 4.0f);
  EXPECT_FLOAT_EQ(Magnetisation_Store(1, 1).Sigma[0], 0.02f);
  const std::string sum = Read(8, "run.sum");
  // Deviations in brackets count units of the last printed decimal: 0.020 beside three decimals is
  // 20, and 0.0268 beside four is 268.
  EXPECT_NE(sum.find(" ==> MAGNETIC MOMENT PARAMETERS:\n\n"
                     "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     MPhas   sMPhas\n\n"
                     " Fe1      3.000( 20)   0.000(  0)   4.000( 30)    5.0000( 268)    0.0000(   0)\n"),
            std::string::npos) << sum;
  const std::string rpa = Read(2, "run.rpa");
  EXPECT_EQ(rpa, "MOMR Fe1      3.00000   0.00000   4.00000   5.00000   0.00000\n"
                 "SIGM        0.02000   0.00000   0.03000   0.02683   0.00000\n");
  const std::string out = Read(7, "run.out");
  EXPECT_NE(out.find(" Fe1       3.000  0.000  0.020   0.000  0.000  0.000   4.000  0.000  0.030   5.0000   0.0268  0.0000 0.0000 0.0000\n"),
            std::string::npos) << out;
}

TEST_F(Magnetic_Test, ModulusDeviationWholeZeroMomentAndNegativeVariance) {
  V(1, 6) = 0.1f;
  // The variance is 0.9025, whose root is 0.95. In units of the fourth decimal that is 9500, which
  // fills the four-digit bracket completely.
  Refine(1, 6, 1, 1.0f, 0.0095f * 0.0095f * 10000.0f, 0.0f);   // sigma 0.95 of |M| 0.1: 9.5
  H().Rpa = 1;
  Magnetic_Report r = Run(0);
  // The deviation is reported whole (it was capped at 0.9999).
  EXPECT_FLOAT_EQ(r.Modulus_Sigma[0], 0.95f);
  EXPECT_NE(Read(8, "run.sum").find("0.1000(9500)"), std::string::npos);
  EXPECT_NE(Read(2, "run.rpa").find("   0.95000"), std::string::npos);

  // A zero moment: the modulus has deviation 0, not a division by zero.
  float mod = 1.0f, sigma = 1.0f;
  bool negative = false;
  gemlat::Cell_Type cell = Ph().Cell;
  Moment_Modulus(cell, {90.0f, 90.0f, 90.0f}, {0.0f, 0.0f, 0.0f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, mod, sigma, negative);
  EXPECT_EQ(mod, 0.0f);
  EXPECT_EQ(sigma, 0.0f);
  // A covariance that is not positive: |V| and the flag.
  Moment_Modulus(cell, {90.0f, 90.0f, 90.0f}, {1.0f, 0.0f, 0.0f}, {-0.04f, 0, 0, 0, 0, 0, 0, 0, 0}, mod, sigma,
                 negative);
  EXPECT_TRUE(negative);
  EXPECT_FLOAT_EQ(sigma, 0.2f);
}

TEST_F(Magnetic_Test, SkippedAtomsRealPartsAndSwitches) {
  Ph().Nat = 3;
  Atom(1, "O1", 0);     // no moment
  Atom(2, "Mn1", 1);
  Atom(3, "Mn2", 1);
  // Index 2 is atom 3, Mn2. It points to vector 1, which is flagged below as equal to its
  // opposite, so only its real part counts.
  Pcr_Model_State().Atoms[2].Vek = 1;
  Ph().Nvk = 1;
  Magnetic_Flags(1).Vector_Self_Opposite = {1};
  for (int g : {2, 3}) {
    V(g, 6) = 1.0f;
    V(g, 9) = 2.0f;   // an imaginary part: the phase's level is 2
  }
  H().Rpa = 1;
  Magnetic_Report r = Run(0, true, false);   // listing only
  // The atom without a moment has no entry at all: the first entry carries atom number 2 but
  // running count 1.
  ASSERT_EQ(r.Shifts.Atoms.size(), 2u);
  EXPECT_EQ(r.Shifts.Atoms[0].Atom, 2);
  EXPECT_EQ(r.Shifts.Atoms[0].Counted, 1);
  EXPECT_TRUE(r.Shifts.Atoms[1].Real_Only);
  const std::string out = Read(7, "run.out");
  EXPECT_EQ(out.find(" O1"), std::string::npos);
  EXPECT_NE(out.find(" Mn1"), std::string::npos);
  // Mn1 shows its imaginary part, Mn2 (vector equal to its opposite) does not.
  std::size_t count = 0;
  for (std::size_t at = out.find("-> Imaginary components"); at != std::string::npos;
       at = out.find("-> Imaginary components", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  // Unit 8 and unit 2 are open and Rpa is set, yet nothing may be written to them when the cycle
  // is not the final one.
  EXPECT_TRUE(Read(8, "run.sum").empty());
  EXPECT_TRUE(Read(2, "run.rpa").empty());
}

TEST_F(Magnetic_Test, SphericalAndBasisFunctionLines) {
  Ph().Jbt = -1;
  // In spherical mode slots 6, 7 and 8 are the modulus, phi and theta, not three components.
  V(1, 6) = 2.5f;
  V(1, 7) = 30.0f;
  V(1, 8) = 60.0f;
  V(1, 12) = 0.25f;
  Refine(1, 6, 1, 1.0f, 0.0001f, 0.0f);
  H().Rpa = 1;
  Run(1);
  const std::string sph = Read(8, "run.sum");
  EXPECT_NE(sph.find(" Fe1       2.500( 10)   30.000(  0)   60.000(  0)    0.2500(   0)\n"),
            std::string::npos) << sph;
  // Then its components along a, b, c, which the magnetisation store keeps with the
  // occupancy: in this orthorhombic cell the Cartesian components of the spherical moment.
  const Magnetisation_Entry& e = Magnetisation_Store(1, 1);
  // Expected components: 2.5 sin 60 cos 30 = 1.875, 2.5 sin 60 sin 30 = 1.083 and 2.5 cos 60 =
  // 1.25.
  const float st = std::sin(60.0f * 3.14159265f / 180.0f), ct = std::cos(60.0f * 3.14159265f / 180.0f);
  const float cp = std::cos(30.0f * 3.14159265f / 180.0f), sp = std::sin(30.0f * 3.14159265f / 180.0f);
  EXPECT_NEAR(std::hypot(std::hypot(e.M[0], e.M[1]), e.M[2]), 2.5f, 1e-4f);
  EXPECT_NEAR(e.M[0], 2.5f * st * cp, 1e-3f);
  EXPECT_NEAR(e.M[1], 2.5f * st * sp, 1e-3f);
  EXPECT_NEAR(e.M[2], 2.5f * ct, 1e-3f);
  // The expected line is formatted from the stored entry itself, so the summary and the store have
  // to agree.
  EXPECT_NE(sph.find(fortio::Format("(1X,A,1X,3(F8.3,'(',F6.3,')',1X))", "    ", e.M[0], e.Sigma[0], e.M[1],
                                    e.Sigma[1], e.M[2], e.Sigma[2])),
            std::string::npos) << sph;
  EXPECT_EQ(Read(2, "run.rpa"), "SPHR Fe1      2.50000  30.00000  60.00000   0.25000\n"
                                "SIGM        0.01000   0.00000   0.00000   0.00000\n");

  // Basis functions: coefficients with their deviations in units of the fourth decimal.
  Ph().Jbt = 1;
  Ph().Isy = -2;
  Symmetry_Of(1).N_Bas = 3;
  Symmetry_Of(1).Ci_Indicators = {0, 1, 0};
  for (int s = 6; s <= 15; ++s) V(1, s) = 0.0f;
  // Slot 6 is still linked to parameter 1 from the first half, with deviation 0.01; that is why C1
  // is printed with 100 in brackets.
  V(1, 6) = 1.5f;
  V(1, 12) = 0.125f;
  ASSERT_EQ(units::Open(8, "run2.sum"), 0);
  Run(0);
  const std::string sum = Read(8, "run2.sum");
  EXPECT_NE(sum.find("  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients\n"
                     "        C1:0    C2:1    C3:0  \n \n"),
            std::string::npos) << sum;
  EXPECT_NE(sum.find("   Fe1    C1=   1.5000( 100) C2=   0.0000(   0) C3=   0.0000(   0)\n"), std::string::npos) << sum;
  EXPECT_NE(sum.find("          Phase/2pi=   0.1250(   0)"), std::string::npos) << sum;
}

TEST_F(Magnetic_Test, MagnetisationStoreKeepsTheFirst48AtomsAndSaysSo) {
  Ph().Nat = 49;
  for (int g = 1; g <= 49; ++g) {
    Atom(g, "M", 1);
    // Each atom gets its own number as moment, so a value stored under the wrong atom would be
    // noticed.
    V(g, 6) = static_cast<float>(g);
  }
  const Magnetic_Report r = Run(0, false, false);
  // The limit concerns the store only; the report still covers all 49 atoms.
  EXPECT_EQ(r.Shifts.Atoms.size(), 49u);
  EXPECT_FLOAT_EQ(Magnetisation_Store(1, 48).M[0], 48.0f);
  int warned = 0;
  // The comparison adds 1 for each matching message, so the total also catches a warning that is
  // repeated.
  for (const std::string& l : sink_.lines) warned += l.find("more than 48 magnetic atoms") != std::string::npos;
  EXPECT_EQ(warned, 1);
}

}  // namespace
}  // namespace rivano
