// Derived magnetic quantities, anisotropy tables, mode amplitudes and the closing analysis.
#include <gtest/gtest.h>

#include <cmath>

#include "refine/lsq/analysis_indicators.h"
#include "refine/lsq/anisotropy_report.h"
#include "refine/lsq/magnetic_derived.h"
#include "refine/lsq/mode_report.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/tests/report_test_util.h"

namespace rivano {
namespace {

using report_test::Contains;
using report_test::Index_Of;
using report_test::Index_Starting;

// Runs the report writers and the calculations behind them on hand-set values, then compares
// numbers with closed forms or central differences and text with exact lines. The fixture fills a
// slot store, points a Slot_Source at it and builds one orthogonal and one triclinic cell. A test
// passes these to a writer and reads back what was captured through Listing(), Summary() and
// Records(), calling Fresh() before the next report. The tests of the closing analysis build a
// Pattern_Analysis instead and hand the result of one writer to the next.
class Derived_Test : public report_test::Report_Test {
 public:
  void SetUp() override {
    Report_Test::SetUp();
    // The value encodes the slot number, so a printed figure tells which slot was read: 0.6400 is
    // slot 64 and 1.21 is slot 121. Shift 0.001 and deviation 0.002 are the same in these slots,
    // which makes a swapped column visible.
    for (int s = 1; s <= 200; ++s) st_.Set(s, 0.01f * static_cast<float>(s), 0.001f, 0.002f);
    // src_ borrows raw pointers into st_, so st_ has to stay alive and in place for as long as
    // src_ is used.
    src_ = {st_.value.data(), st_.shift.data(), st_.dev.data()};
    // Axes of 4, 5 and 6 differ so that a factor taken from the wrong axis changes the result.
    gemlat::Set_Cell_From_Params({4.0f, 5.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, ortho_, 'A');
    gemlat::Set_Cell_From_Params({4.0f, 5.0f, 6.0f}, {80.0f, 95.0f, 110.0f}, tric_, 'A');
  }
  report_test::Slot_Store<1800> st_;
  Slot_Source src_;
  gemlat::Cell_Type ortho_, tric_;
};

// ---------------------------------------------------------------- spherical moments

// Components of (Rm, phi, theta) in a cell, for the central differences of the Jacobian.
std::array<float, 3> Components(const gemlat::Cell_Type& cell, float rm, float phi, float theta) {
  Normal_Equations ne;
  // The slots below carry code 0, so the equations add nothing here and the cleared matrix just
  // satisfies the signature; M alone is returned.
  ne.Clear(1);
  return Spherical_Moment_Components(cell, {Refined_Slot{rm, 0, 0}, {phi, 0, 0}, {theta, 0, 0}}, ne).M;
}

TEST_F(Derived_Test, SphericalMomentDeviationsFollowTheJacobian) {
  // Rm refined alone: sigma(M_i) = |M_i / Rm| sigma(Rm); phi alone: the derivative by central
  // differences times sigma(phi), in a triclinic cell.
  Normal_Equations ne;
  ne.Clear(3);
  ne.A(1, 1) = 0.04f;   // sigma(Rm) = 0.2 with multiplier 1
  ne.A(2, 2) = 4.0f;    // sigma(phi) = 2 degrees with multiplier 1
  const float rm = 3.0f, phi = 30.0f, theta = 60.0f;
  // A Refined_Slot holds value, multiplier and code, the code being the 1-based row in the normal
  // equations. Only Rm has a code here, so the one variance that enters is A(1,1).
  Moment_Components r = Spherical_Moment_Components(tric_, {Refined_Slot{rm, 1, 1}, {phi, 0, 0}, {theta, 0, 0}}, ne);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.Sigma[i], std::fabs(r.M[i] / rm) * 0.2f, 1e-5f);
  r = Spherical_Moment_Components(tric_, {Refined_Slot{rm, 0, 0}, {phi, 1, 2}, {theta, 0, 0}}, ne);
  // The step is in degrees, like phi. The quotient is therefore a change per degree and can be
  // multiplied directly by the deviation of 2 degrees.
  const float h = 0.01f;
  const auto up = Components(tric_, rm, phi + h, theta), dn = Components(tric_, rm, phi - h, theta);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.Sigma[i], std::fabs((up[i] - dn[i]) / (2 * h)) * 2.0f, 2e-3f);
  // Rm = 0: every column vanishes, whatever is refined.
  r = Spherical_Moment_Components(tric_, {Refined_Slot{0, 1, 1}, {phi, 1, 2}, {theta, 0, 0}}, ne);
  // The comparison is exact on purpose: a deviation formed as M / Rm would be 0/0 here, and a NaN
  // fails EXPECT_EQ.
  for (float s : r.Sigma) EXPECT_EQ(s, 0.0f);
  // Nothing refined: no deviation.
  r = Spherical_Moment_Components(ortho_, {Refined_Slot{rm, 1, 0}, {phi, 1, 0}, {theta, 1, 0}}, ne);
  for (float s : r.Sigma) EXPECT_EQ(s, 0.0f);
  EXPECT_NEAR(r.M[2], rm * 0.5f, 1e-5f);   // along c (orthogonal cell): Rm cos(theta)
}

// ---------------------------------------------------------------- mode moments

TEST_F(Derived_Test, ModeMomentVarianceCarriesTheSquaredMultiplier) {
  Normal_Equations ne;
  ne.Clear(1);
  ne.A(1, 1) = 0.01f;
  // O1 has 0 in its second field and no mode naming it, and it must yield no entry, hence the
  // store size of 1 below.
  const std::vector<Mode_Moment_Atom> atoms{{"Fe1", 1, 0.5f, {0.0f, 0.0f, 0.0f}}, {"O1", 0, 1.0f, {}}};
  const std::vector<Symmetry_Mode> modes{{1, "Fe1", 0.5f, {0.0f, 0.0f, 1.0f}}};
  // A mode finds its amplitude at its own number - 1 + offset. Mode 1 with offset 1 takes amps[1];
  // without the offset it would take the 0 in front and the moment would vanish.
  const std::vector<Refined_Slot> amps{{0.0f, 0, 0}, {2.0f, 2.0f, 1}};   // offset 1: amplitude 2
  auto store = Write_Mode_Moments(ortho_, atoms, modes, amps, 1, ne, {true, true, false});
  ASSERT_EQ(store.size(), 1u);
  // Coefficient 0.5 times amplitude 2 times the c axis of 6 gives 6. The occupancy, also 0.5, does
  // not scale the moment; it is handed on separately.
  EXPECT_FLOAT_EQ(store[0].M[2], 0.5f * 2.0f * 6.0f);
  // m = 2: variance 4 RJAC (p w c)^2 = 4 x 0.01 x 9, so sigma = 0.6 (|m| RJAC would give 0.42).
  EXPECT_NEAR(store[0].Sigma[2], 0.6f, 1e-6f);
  EXPECT_FLOAT_EQ(store[0].Occupancy, 0.5f);
  // The module, along c, has the deviation of Mc (not Mc's over the length of c).
  EXPECT_EQ(Listing(), std::vector<std::string>{
                           " Fe1       0.0000  0.0000   0.0000  0.0000   6.0000  0.6000   6.0000   0.6000"});
  EXPECT_EQ(Summary().size(), 1u);
}

TEST_F(Derived_Test, ModeMomentDeviationsCarryTheCorrelationOfTheAmplitudes) {
  // Two amplitudes, 0.5 and 1.0, of Fe1 in the 4 x 5 x 6 cell: mode 1 along a (Ma += 4 A1),
  // mode 2 along a + b with coefficient 0.5 (Ma += 2 A2, Mb += 2.5 A2), so M = (4, 2.5, 0).
  // RJAC 0.01 and 0.04 with covariance -0.015: Var(Ma) = 16 x 0.01 + 4 x 0.04 - 2 x 8 x 0.015
  // = 0.08 (0.32 without the covariance), Var(Mb) = 0.25, Cov(Ma, Mb) = -0.15 + 0.2 = 0.05, and
  // along M/|M| = (4, 2.5, 0)/sqrt(22.25): Var(|M|) = (16 x 0.08 + 20 x 0.05 + 6.25 x 0.25) / 22.25.
  Normal_Equations ne;
  ne.Clear(2);
  ne.A(1, 1) = 0.01f;
  ne.A(2, 2) = 0.04f;
  // Both halves of the symmetric matrix are set, so the result does not depend on which triangle
  // the code reads.
  ne.A(1, 2) = ne.A(2, 1) = -0.015f;
  const std::vector<Mode_Moment_Atom> atoms{{"Fe1", 1, 1.0f, {0.0f, 0.0f, 0.0f}, {}}};
  const std::vector<Symmetry_Mode> modes{{1, "Fe1", 1.0f, {1.0f, 0.0f, 0.0f}}, {2, "Fe1", 0.5f, {1.0f, 1.0f, 0.0f}}};
  // With offset 0, mode 1 reads the first amplitude and mode 2 the second, and their codes 1 and 2
  // lead to the matching rows of the covariance.
  const std::vector<Refined_Slot> amps{{0.5f, 1.0f, 1}, {1.0f, 1.0f, 2}};
  auto store = Write_Mode_Moments(ortho_, atoms, modes, amps, 0, ne, {true, false, false});
  ASSERT_EQ(store.size(), 1u);
  EXPECT_NEAR(store[0].M[0], 4.0f, 1e-6f);
  EXPECT_NEAR(store[0].M[1], 2.5f, 1e-6f);
  EXPECT_NEAR(store[0].Sigma[0], std::sqrt(0.08f), 1e-6f);
  EXPECT_NEAR(store[0].Sigma[1], 0.5f, 1e-6f);
  // Neither mode has a component along c, so this is exactly zero and not merely small.
  EXPECT_EQ(store[0].Sigma[2], 0.0f);
  // sqrt(0.08) = 0.2828, |M| = 4.7170, sigma(|M|) = sqrt(3.8425 / 22.25) = 0.4156.
  EXPECT_EQ(Listing(), std::vector<std::string>{
                           " Fe1       4.0000  0.2828   2.5000  0.5000   0.0000  0.0000   4.7170   0.4156"});
}

// The result is the 1-based number of the phase whose name carries "magph" followed by that
// number, or 0 if there is none. The text may stand inside a longer name, but letters after the
// number spoil the match, as "magph3b" shows.
TEST(Mode_Phase, FoundByItsNameText) {
  const std::vector<int> jbt{6, 6, 6, -1};
  EXPECT_EQ(Find_Mode_Phase({"x", "y", "magph3", "mag"}, jbt, 4), 3);
  EXPECT_EQ(Find_Mode_Phase({"x", "y", "magph3b", "mag"}, jbt, 4), 0);
  EXPECT_EQ(Find_Mode_Phase({"nuc magph1 ", "magph2", "z", "mag"}, jbt, 4), 1);   // the lower one
  EXPECT_EQ(Find_Mode_Phase({"magph1", "b", "c", "d"}, {1, 6, 6, -1}, 4), 0);     // |Jbt| must be 6
  std::vector<std::string> names(12, "p");
  // Two digits guard against a prefix match: a search for "magph1" that ignored what follows would
  // be satisfied by "magph11" and give the wrong phase.
  names[10] = "magph11";
  std::vector<int> j12(12, 6);
  EXPECT_EQ(Find_Mode_Phase(names, j12, 12), 11);
}

TEST(Displaced_Positions, ModesMoveTheirAtoms) {
  const std::vector<Displaced_Atom> atoms{{"Ti1", {0.5f, 0.5f, 0.5f}}, {"O1", {0.5f, 0.5f, 0.0f}}};
  const std::vector<Symmetry_Mode> modes{{1, "Ti1", 0.5f, {0.0f, 0.0f, 0.1f}}, {2, "Ti1", 1.0f, {0.01f, 0.0f, 0.0f}}};
  // The shift of an atom is the sum over its modes of amplitude x coefficient x vector. For Ti1
  // that is 0.2 x 0.5 x 0.1 = 0.01 along z and 1.0 x 1.0 x 0.01 along x, so both coordinates go
  // from 0.50 to 0.51.
  const auto list = Displaced_Positions(atoms, modes, {{0.2f, 0, 0}, {1.0f, 0, 0}});
  std::array<float, 3> p{};
  ASSERT_TRUE(Displaced_Position_Of(list, "Ti1", p));
  EXPECT_FLOAT_EQ(p[0], 0.51f);
  EXPECT_FLOAT_EQ(p[2], 0.51f);
  // An atom that no mode names stays in the list at its undisplaced position, whereas a name
  // absent from the atoms makes the lookup return false.
  ASSERT_TRUE(Displaced_Position_Of(list, "O1", p));
  EXPECT_FLOAT_EQ(p[2], 0.0f);
  EXPECT_FALSE(Displaced_Position_Of(list, "Mn", p));
}

TEST_F(Derived_Test, MomentRestraintsAndCellMagnetisation) {
  // The sum and the Rms are printed as given, not divided again by the count of 2; SM/S2 is the
  // quotient of the next two arguments, 2 / 4 = 0.5.
  Write_Moment_Restraints({2, 0.5f, 0.1f}, 2.0f, 4.0f, {true, false, false});
  auto l = Listing();
  EXPECT_EQ(l[2], "         Sum{W(Mobs-Mcal)**2}/ 2 =   0.500         SM/S2 =     0.50000");
  EXPECT_EQ(l.back(), "   Rms=Sqrt{Sum[Mobs-Mcal]**2/ 2}=    0.1000");
  // Fresh() discards what has been captured so far. The whole-list comparisons and the fixed line
  // positions used in these tests hold only when a single report is in the capture.
  Fresh();
  // Identity and a two-fold along c on moments: the in-plane components cancel. The
  // occupancy 1 is that of a general position, two atoms in the cell: the cell holds 2 x 3
  // along c. The moment (2, 0, 3) is Mx = p1 and Mz = p2 + 0.5 p3 (p3 shared by a
  // constraint); the covariance of p1..p3 correlates p2 and p3.
  std::vector<std::array<std::array<int, 3>, 3>> ops{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                                     {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}};
  Normal_Equations ne;
  ne.Clear(3);
  const float cov[3][3] = {{0.01f, 0.002f, 0.0f}, {0.002f, 0.04f, -0.03f}, {0.0f, -0.03f, 0.09f}};
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l) ne.A(k, l) = cov[k - 1][l - 1];
  // The entry's own deviation of 0.2 along c must not be what is propagated: doubled over the two
  // operators it would give 0.400, while the covariance of p2 and p3 gives 0.361.
  Magnetisation_Entry e{{2.0f, 0.0f, 3.0f}, {0.1f, 0.0f, 0.2f}, 1.0f};
  // Each pair is a 1-based parameter and the derivative of the moment in it. The list has to agree
  // with the way the moment depends on p1 to p3, because the deviation is built from it.
  e.Derivatives = {{1, {1.0f, 0.0f, 0.0f}}, {2, {0.0f, 0.0f, 1.0f}}, {3, {0.0f, 0.0f, 0.5f}}};
  // The first flag is off and the second on, yet the text is expected in the listing as well as in
  // the summary.
  Write_Cell_Magnetisation(ortho_, {e}, ops, &ne, {false, true, false});
  // Var(Sz) = 4 (0.04 + 0.25 x 0.09 + 2 x 0.5 x -0.03) = 0.13, Sx cancels whatever its
  // deviation; the module 6 along c has the deviation of Sz.
  const std::vector<std::string> expect{
      "", "                                            Ma  (sMa)        Mb  (sMb)        Mc  (sMc)",
      " => Vector Magnetization per unit cell:   0.000( 0.000)    0.000( 0.000)    6.000( 0.361)",
      " => Module of Magnetization per unit cell:   6.000( 0.361)"};
  EXPECT_EQ(Summary(), expect);
  EXPECT_EQ(Listing(), expect);
  // An occupancy refined as p1 adds R M = (0, 0, 6) to the derivative in p1, which p1's
  // covariance with p2 (derivative 2) couples.
  e.Occupancy_Code = 1;
  e.Occupancy_Multiplier = 1.0f;
  const Cell_Magnetisation m = Calc_Cell_Magnetisation(ortho_, {e}, ops, &ne);
  // Traced: 0.13 from the moment, 36 x 0.01 = 0.36 from the occupancy and 2 x 6 x 2 x 0.002 =
  // 0.048 from their covariance, 0.538 in all. The covariance of p1 and p3 is zero, so p3 adds no
  // cross term.
  EXPECT_NEAR(m.Sigma[2], std::sqrt(0.13 + 36.0 * 0.01 + 2.0 * 6.0 * 2.0 * 0.002), 1e-6);
  // Neither the moment nor the occupancy gives an in-plane derivative once the two-fold has been
  // summed, so the zero is exact.
  EXPECT_EQ(m.Sigma[0], 0.0f);
  // Without a solution there is no deviation.
  EXPECT_EQ(Calc_Cell_Magnetisation(ortho_, {e}, ops, nullptr).Sigma[2], 0.0f);
  Fresh();
  Write_Cell_Magnetisation(ortho_, {{{0, 0, 0}, {0, 0, 0}, 1.0f}}, ops, &ne, {true, false, false});
  EXPECT_TRUE(Listing().empty());   // the final report only
}

// The magnetisation of a ferromagnetic component in a triclinic cell: its module's deviation
// is the deviation of the length along the vector, which central differences of the length
// in the refined parameters give.
TEST_F(Derived_Test, CellMagnetisationModuleFollowsItsDirection) {
  // With the identity alone nothing cancels, so the vector keeps three non-zero components and the
  // cell angles affect its length.
  const std::vector<std::array<std::array<int, 3>, 3>> ops{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  Normal_Equations ne;
  ne.Clear(2);
  ne.A(1, 1) = 0.02f;
  ne.A(2, 2) = 0.05f;
  ne.A(1, 2) = ne.A(2, 1) = 0.01f;
  // Builds moment and derivatives from the same p1 and p2: Ma = p1, Mb = 0.5 p1, Mc = p2. The two
  // must stay in step, since one side of the comparison uses the derivatives and the other only
  // the moments.
  auto entry = [](float p1, float p2) {
    Magnetisation_Entry e{{p1, 0.5f * p1, p2}, {}, 1.0f};
    e.Derivatives = {{1, {1.0f, 0.5f, 0.0f}}, {2, {0.0f, 0.0f, 1.0f}}};
    return e;
  };
  const Cell_Magnetisation m = Calc_Cell_Magnetisation(tric_, {entry(1.5f, 2.0f)}, ops, &ne);
  // The parameters are narrowed to float before use, so a much smaller step would be lost in
  // rounding; the relative tolerance of 2e-3 below leaves room for what remains.
  const double h = 1e-3;
  auto length = [&](double p1, double p2) {
    return static_cast<double>(Calc_Cell_Magnetisation(tric_, {entry(static_cast<float>(p1), static_cast<float>(p2))}, ops, nullptr).Module);
  };
  const double g1 = (length(1.5 + h, 2.0) - length(1.5 - h, 2.0)) / (2 * h);
  const double g2 = (length(1.5, 2.0 + h) - length(1.5, 2.0 - h)) / (2 * h);
  // The cross term counts twice, once for each off-diagonal element of the covariance.
  const double var = g1 * g1 * 0.02 + g2 * g2 * 0.05 + 2 * g1 * g2 * 0.01;
  EXPECT_NEAR(m.Module_Sigma, std::sqrt(var), 2e-3 * std::sqrt(var));
  EXPECT_NEAR(m.Sigma[0], std::sqrt(0.02), 1e-6);
  // Mb follows p1 with factor 0.5, so its deviation is half that of Ma.
  EXPECT_NEAR(m.Sigma[1], 0.5 * std::sqrt(0.02), 1e-6);
}

// ---------------------------------------------------------------- anisotropy tables

TEST_F(Derived_Test, AdditionalShiftModels) {
  Anisotropy_Report_Input in;
  in.Slots = src_;
  in.Additional_Shift = true;
  in.ModS = 113;
  Write_Anisotropy_Report(in, {true, true, false});
  auto l = Listing();
  const int d2 = Index_Of(l, " =>        D2_200");
  // Stops the test before the position is cast to an unsigned index; a failed search would
  // otherwise read outside the vector.
  ASSERT_GT(d2, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(d2 + 1)], "   0.6400  0.0010  0.0020");
  EXPECT_EQ(l[static_cast<std::size_t>(d2 + 2)], " =>        D4_400                   D4_220");
  // D4_400 comes from slot 70 and D4_220 from slot 71, not from the slots just after D2_200 at 64:
  // the quartic terms have their own place in the layout.
  EXPECT_EQ(l[static_cast<std::size_t>(d2 + 3)], "   0.7000  0.0010  0.0020   0.7100  0.0010  0.0020");
  auto s = Summary();
  EXPECT_EQ(s, (std::vector<std::string>{"", " => Additional Shift Parameters", ""}));
  Fresh();
  // Triclinic: the first line is six triples in F7.3.
  in.ModS = 101;
  Write_Anisotropy_Report(in, {true, false, false});
  l = Listing();
  const int t = Index_Starting(l, " =>        D2_200              D2_020");
  ASSERT_GT(t, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(t + 1)].substr(0, 25), "   0.640  0.001  0.002   ");
  EXPECT_NE(Index_Starting(l, " =>        D4_301"), -1);
  Fresh();
  in.ModS = -3;
  // A condition is h, k, l, n and an offset, and a negative ModS of -3 goes with three of them.
  // They take consecutive slots from 64, so the second prints 0.65 and the third 0.66.
  in.Shift_Conditions = {{{1, 0, 0, 2, 0}}, {{0, 1, 0, 2, 1}}, {{1, 1, 1, 3, 0}}};
  Write_Anisotropy_Report(in, {true, true, false});
  l = Listing();
  EXPECT_TRUE(Contains(l, "     1H +   0K +   0L =   2n +/-   0   Shift-param:     0.64000     0.00100     0.00200"));
  EXPECT_TRUE(Contains(l, "     1H +   1K +   1L =   3n +/-   0   Shift-param:     0.66000     0.00100     0.00200"));
  // The summary line leaves out the shift and keeps value and deviation.
  EXPECT_TRUE(Contains(Summary(), "     0H +   1K +   0L =   2n +/-   1   Shift-param:     0.65000     0.00200"));
}

TEST_F(Derived_Test, SizeModels) {
  struct Case {
    int model;
    const char* head;
  };
  // The models sit on both sides of the changes in behaviour: 14 prints nothing and 15 does, while
  // 30 has a heading of its own between 29 and 31. A null head means that the listing must be
  // empty.
  const Case cases[] = {{-1, nullptr}, {0, nullptr}, {14, nullptr}, {15, " => Spherical Harmonics coeff.(size):"},
                        {29, " => Spherical Harmonics coeff.(size):"},
                        {30, " => Quadratic form coefficients (size): h2  k2  l2  2hk  2hl  2kl"},
                        {31, " => Spherical Harmonics coeff.(size):"},
                        {-2, " => Size-broadening parameters + hkl-conditions:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Anisotropy_Report_Input in;
    in.Slots = src_;
    in.Size_Model = c.model;
    in.Size_Conditions = {{{1, 0, 0, 2, 0}}, {{0, 0, 1, 2, 0}}};
    Write_Anisotropy_Report(in, {true, true, false});
    auto l = Listing();
    if (!c.head) {
      EXPECT_TRUE(l.empty());
    } else {
      EXPECT_EQ(l[1], c.head);
      if (c.model == -2) {
        EXPECT_EQ(l[2], "     1.00 H +   0.00 K +   0.00 L =   2.00 n +/-   0.00   Size-param:     0.51000     0.00100"
                        "     0.00200");
        EXPECT_EQ(l.size(), 4u);
      } else {
        EXPECT_EQ(l.size(), 6u);
        EXPECT_EQ(l[2], "");
        // The last line starts at slot 57, six slots after the 0.51 with which the condition model
        // begins.
        EXPECT_EQ(l[5].substr(0, 44), "       0.570000      0.001000      0.002000 ");
      }
    }
    // Needed inside the loop, as the next case checks positions and the total number of lines.
    Fresh();
  }
}

TEST_F(Derived_Test, StrainModelsAndTheirRecords) {
  Anisotropy_Report_Input in;
  in.Slots = src_;
  in.Rpa = 1;
  in.Npr = 7;
  // Str 3 with the tetragonal quartic form: table, Lorentzian mixing, generalised size.
  in.Str = 3;
  in.Strain_Model = 4;
  Write_Anisotropy_Report(in, {true, true, false});
  auto l = Listing();
  const int t = Index_Of(l, " =>             S_400                        S_004                        S_220                        S_202");
  ASSERT_GT(t, 0);
  // Four triples of value, shift and deviation, 37 characters for each term.
  EXPECT_EQ(l[static_cast<std::size_t>(t + 1)].size(), 4u * 37u);
  const int mix = Index_Of(l, " =>   Lorentzian-Anisotropic-Strain Mixing Parameter");
  const int size = Index_Of(l, " => Generalized size parameters ==>");
  EXPECT_GT(mix, t);
  EXPECT_GT(size, mix);
  auto s = Summary();
  const int st = Index_Of(s, " =>    S_400       S_004       S_220       S_202");
  ASSERT_GT(st, 0);
  // The strain terms start at slot 18 and follow the order of the labels; the deviations stand on
  // the line below.
  EXPECT_EQ(s[static_cast<std::size_t>(st + 1)], "    0.180000    0.190000    0.200000    0.210000");
  EXPECT_EQ(s[static_cast<std::size_t>(st + 2)], "    0.002000    0.002000    0.002000    0.002000");
  // The strain values and deviations carry the keys GSTR and SIGM, and the generalised size terms,
  // slots 51 to 56, follow without a key. The comparison covers order and column widths too.
  EXPECT_EQ(Records(), (std::vector<std::string>{"GSTR     0.180000    0.190000    0.200000    0.210000",
                                                 "SIGM     0.002000    0.002000    0.002000    0.002000",
                                                 "    0.510000    0.520000    0.530000    0.540000    0.550000    0.560000",
                                                 "    0.002000    0.002000    0.002000    0.002000    0.002000    0.002000"}));
  Fresh();
  // Str 1 with Strain-Model 0: twelve general parameters and no mixing line.
  in.Str = 1;
  in.Strain_Model = 0;
  Write_Anisotropy_Report(in, {true, true, false});
  l = Listing();
  EXPECT_TRUE(Contains(l, " => Generalized strain parameters:"));
  EXPECT_FALSE(Contains(l, " =>   Lorentzian-Anisotropic-Strain Mixing Parameter"));
  EXPECT_EQ(Records().size(), 4u);
  // Here the record holds five values with five decimals, not four with six as for the tetragonal
  // form.
  EXPECT_EQ(Records()[0], "GSTR    0.18000   0.19000   0.20000   0.21000   0.22000");
  Fresh();
  // Triclinic: three label lines, the first two with their own number forms.
  in.Strain_Model = 1;
  Write_Anisotropy_Report(in, {false, true, false});
  s = Summary();
  const int tri = Index_Of(s, " =>    S_022       S_211       S_121       S_112       S_310");
  ASSERT_GT(tri, 0);
  // The line before the second label line holds the deviations of the first group, and the line
  // after it the values of the second, which start at slot 23.
  EXPECT_EQ(s[static_cast<std::size_t>(tri - 1)], "     0.00200     0.00200     0.00200     0.00200     0.00200");
  EXPECT_EQ(s[static_cast<std::size_t>(tri + 1)], "     0.23000     0.24000     0.25000     0.26000     0.27000");
  EXPECT_EQ(Records().size(), 6u);
  Fresh();
  // A model outside the table: the title alone; no records on a cycle that is not final.
  in.Strain_Model = 15;
  Write_Anisotropy_Report(in, {true, false, true});
  l = Listing();
  EXPECT_EQ(Index_Of(l, " => Generalized S_HKL strain parameters:"), 1);
  EXPECT_TRUE(Records().empty());
}

// ---------------------------------------------------------------- amplitudes, orientation, special reflections

TEST(Amplitude_Comment, Thresholds) {
  // The remark depends on 2 sigma / |amplitude|: 0.06 / 0.05 = 1.2 earns it, 0.06 / 0.08 = 0.75
  // does not. The sign of the amplitude plays no part.
  EXPECT_STREQ(Amplitude_Comment(0.05f, 0.03f), " => Amplitude candidate to be nullified");
  EXPECT_STREQ(Amplitude_Comment(-0.05f, 0.03f), " => Amplitude candidate to be nullified");
  EXPECT_STREQ(Amplitude_Comment(0.08f, 0.03f), "");
  // The ratio would be 1200 here, so the empty answer shows that an amplitude already close to
  // zero is exempt.
  EXPECT_STREQ(Amplitude_Comment(0.00005f, 0.03f), "");
  EXPECT_STREQ(Amplitude_Comment(0.05f, 0.0001f), "");
  EXPECT_STREQ(Amplitude_Comment(0.05f, 0.02f), "");   // 2 x 0.02 / 0.05 = 0.8
}

TEST_F(Derived_Test, AmplitudesWithTheMagneticHeading) {
  Amplitude_Report_Input in;
  in.Slots = src_;
  in.Jbt = -6;
  in.N = 2;
  // With no nuclear modes the magnetic heading comes before the first name, while the general
  // heading is still printed with nothing beneath it.
  in.Nuclear = 0;
  in.Names = {"GM1+", "mGM2"};
  Write_Amplitude_Report(in, {true, true, false});
  auto l = Listing();
  EXPECT_EQ(l, (std::vector<std::string>{"", "", " => Amplitudes of symmetry modes ==>",
                                         "        Name             Value         Shift         Sigma", "",
                                         " => Amplitudes of magnetic symmetry modes ==>", "",
                                         "    GM1+                0.980000      0.001000      0.002000",
                                         "    mGM2                0.990000      0.001000      0.002000"}));
  auto s = Summary();
  EXPECT_EQ(s.back(), " ");
  EXPECT_EQ(s[s.size() - 4], "     GM1+                0.980000      0.002000");
}

TEST_F(Derived_Test, MultiaxialOrientationAndSpecialReflections) {
  // After the axis come two value and deviation pairs, printed in that order.
  std::vector<Preferred_Direction> dirs{{{1, 0, 0}, 1.4f, 0.01f, 1.4f, 0.02f}, {{0, 0, 1}, 0.9f, 0.0f, -0.4f, 0.0f}};
  Write_Multiaxial_Orientation(3, 20, dirs, {true, false, false});
  auto l = Listing();
  EXPECT_EQ(l[3], "     Number of Preferred Orientation Directions:     2");
  EXPECT_EQ(l[4], "     Number of Steps for Integration of cones around (hkl):    20");
  EXPECT_EQ(l[7], "  0.00  0.00  1.00      0.9000   0.0000     -0.4000   0.0000");
  Fresh();
  // Phase 2 after three special reflections in phase 1: its parameters start at offset + 15.
  const int b = Special_Reflection_First_Slot(100, {3});
  EXPECT_EQ(b, 115);
  Write_Special_Reflections({{1, 0, 0, 0}, {1, 1, 0, 1}}, src_, b, false, {true, true, false});
  l = Listing();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[4].substr(0, 41), "   1   0   0    0     1.16000     0.00200");
  EXPECT_EQ(l[5].substr(0, 29), "   1   1   0    1     1.21000");
  // Nothing goes to the summary even though the second flag is set.
  EXPECT_TRUE(Summary().empty());
}

// ---------------------------------------------------------------- analysis

Pattern_Analysis Analysis() {
  // A common starting point for the analysis tests, which overwrite the fields they vary. Expected
  // figures in several tests are worked out from these numbers, so a change here moves them.
  Pattern_Analysis a;
  a.Uni = 0;
  a.Lambda1 = 1.5406f;
  a.Chi2nu = 2.0f;
  a.Scor = 1.5f;
  a.Hstep = 4.0f;
  a.Nint = 10;
  a.E = {60.0f, 50.0f, 40.0f};
  a.Nglob = 5;
  a.Nprof = 10;
  a.Npts_Bragg = 1000;
  a.Chi2B = 1200.7f;
  a.Rpa = 1;
  Phase_Analysis p;
  p.Contribution = 1;
  p.Nsym = 4;
  p.Volume = 100.0f;
  p.Frac = 0.75f;
  p.Nintdp = 20;
  p.Enref = {40.0f, 30.0f, 15.0f};
  p.Tmin = 30.0f;
  p.Hmin = 0.1f;
  p.A = 8.0f;
  a.Phases = {p};
  return a;
}

TEST_F(Derived_Test, PhaseIndicatorsAndScor) {
  Pattern_Analysis a = Analysis();
  Phase_Analysis idle;   // contribution 0: only the modified-Scott line
  idle.Enref = {8.0f, 0.0f, 0.0f};
  a.Phases.push_back(idle);
  // Same as the idle phase but with Irf 4. It gets no SCOR record: the expected list below ends
  // with SCOR2.
  Phase_Analysis single = idle;
  single.Irf = 4;
  a.Phases.push_back(single);
  std::vector<Phase_Indicators> ind;
  Write_Phase_Indicators(a, ind);
  // Must follow Write_Phase_Indicators, which fills ind; this step reads it.
  Write_Standard_Deviation_Analysis(a, ind);
  // 15 effective reflections over 20 parameters, Enref[2] / Nintdp.
  EXPECT_FLOAT_EQ(ind[0].R[2], 0.75f);
  // 15 - 20 would be negative, and the expected value is 1, so the degrees of freedom are kept
  // from falling below one. Dof[0] is the plain difference, 40 - 20 = 20.
  EXPECT_FLOAT_EQ(ind[0].Dof[2], 1.0f);
  EXPECT_FLOAT_EQ(ind[0].X[2], 8.0f);
  EXPECT_FLOAT_EQ(ind[0].Dof[0], 20.0f);
  auto s = Summary();
  const int row = Index_Starting(s, "       1");
  ASSERT_GT(row, 0);
  EXPECT_EQ(s[static_cast<std::size_t>(row)].substr(0, 37), "       1      30.00   0.1000   2.1111");
  // Phases without a contribution get no row in this table.
  EXPECT_EQ(Index_Starting(s, "       2"), -1);
  EXPECT_TRUE(Contains(s, "   Nref: Number \"independent\" contributing reflections"));
  EXPECT_TRUE(Contains(s, "R:p=1/n: Ratio Enref(Effective)/Nintdp <- \"Solvability Index\" "));
  // K = trunc(-985 + 1200.7) = 215; Scott(1) = |1 + 215 / 50| = 5.3.
  EXPECT_EQ(s[static_cast<std::size_t>(Index_Starting(s, "              Calculated"))],
            "              Calculated with Scott'S FORMULA     :     5.30    6.38    8.17");
  EXPECT_TRUE(Contains(s, " -> SCOR =   2.0000 {Pawley'S FORMULA}"));
  // Consistent with sqrt(X / (Dof Chi2nu)) for X = 8 and Chi2nu = 2: Dof of 20, 10 and 1 gives
  // 0.4472, 0.6325 and 2.
  EXPECT_TRUE(Contains(s, "    SCOR(p=1,1/2,1/4) =   0.4472  0.6325  2.0000"));
  EXPECT_TRUE(Contains(s, "    SCOR(p=1,1/2,1/4) =   2.0000  0.0000  0.0000"));   // the idle phase: sqrt(Enref/chi2nu)
  EXPECT_EQ(Records(), (std::vector<std::string>{"SCOR     1.5000", "SCOR1      0.45    0.63    2.00",
                                                 "SCOR2      2.00    0.00    0.00"}));
}

TEST(Scott_Estimates, KTruncatedTowardZero) {
  Pattern_Analysis a = Analysis();
  a.Nglob = 0;
  a.Nprof = 0;
  a.Npts_Bragg = 1000;
  a.Chi2B = 999.5f;
  // One above the Nint of 10, so the divisor is 1 and the estimate is simply |1 + K|.
  a.E = {11.0f, 11.0f, 11.0f};
  // K comes from -1000 + 999.5 = -0.5. Truncation gives 0 and an estimate of 1, where rounding
  // down would give -1 and an estimate of 0.
  EXPECT_FLOAT_EQ(Scott_Estimates(a)[0], 1.0f);
  a.Chi2B = 1200.7f;
  EXPECT_FLOAT_EQ(Scott_Estimates(a)[0], 201.0f);
}

TEST_F(Derived_Test, AdviceVerdicts) {
  struct Case {
    float chi2, rb, eclectic;
    bool po;
    int job;
    std::vector<std::string> last;   // the closing lines
  };
  // The paired rows differ in one input: with po set, job -1 replaces the good verdict by a
  // question about preferred orientation, while job 0 leaves it. The NaN row covers an R factor
  // that cannot be compared, since ordered comparisons with NaN are false.
  const Case cases[] = {
      {2.0f, 3.0f, 6.0f, false, 0, {" => Your refinement seems to be very good!"}},
      {4.0f, 4.0f, 6.0f, false, 0, {" => Your refinement seems to be rather good!"}},
      {3.0f, 4.0f, 6.0f, false, 0, {" => Your refinement could still be improved!"}},
      {2.0f, 10.0f, 6.0f, false, 0,
       {" => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
        "    a bad structural model and/or a rather poor statistic"}},
      {0.5f, 3.0f, 6.0f, false, 0, {"  number of parameters"}},
      {12.0f, 6.0f, 6.0f, false, 0, {"  Try to improve the peak shape model!"}},
      {12.0f, 20.0f, 3.0f, false, 0, {"  your intensity-affecting parameters could be rather inaccurate !", ""}},
      {2.0f, 3.0f, 6.0f, true, 0, {" => Your refinement seems to be very good!"}},
      {2.0f, 3.0f, 6.0f, true, -1, {"  Are you really dealing with a preferred orientation problem?"}},
      {2.0f, std::nanf(""), 6.0f, false, 0,
       {" => Your Chi-square is NOT HIGH but the model could be improved", "    if the statistic is good enough!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last.front());
    Pattern_Analysis a = Analysis();
    a.Chi2nu = c.chi2;
    a.wR = c.rb;
    a.Nint = 10;
    // The ratio wanted is E[1] / Nint, so it is multiplied by the Nint of 10 set just above.
    a.E[1] = c.eclectic * 10.0f;
    a.PO = c.po;
    a.Job = c.job;
    a.Nocc = {1, 2};
    a.Ndist = {0, 0};
    // Runs first because its return value is an input of the advice. Parameter 2 occurs twice here
    // but with no occurrence of distinct kind, so it is reported and the result stays 0.
    const int wsc = Write_Correlated_Parameters(a);
    EXPECT_EQ(wsc, 0);
    Write_Refinement_Advice(a, wsc);
    auto s = Summary();
    ASSERT_GE(s.size(), c.last.size());
    EXPECT_TRUE(Contains(s, "  -> The parameter:    2 appears   2 times"));
    // Counts from the end, because the number of lines ahead of the verdict differs between cases.
    for (std::size_t i = 0; i < c.last.size(); ++i) EXPECT_EQ(s[s.size() - c.last.size() + i], c.last[i]);
    Fresh();
  }
  // A parameter of distinct kind: the check line and no verdict.
  Pattern_Analysis a = Analysis();
  // With the default Chi2nu of 2 these are the figures of the first case, which earns "very good".
  // Only the correlation differs, which shows that the code 4 suppresses the verdict.
  a.wR = 3.0f;
  a.E[1] = 60.0f;
  a.Nocc = {1};
  a.Ndist = {1};
  const int wsc = Write_Correlated_Parameters(a);
  EXPECT_EQ(wsc, 4);
  Write_Refinement_Advice(a, wsc);
  auto s = Summary();
  EXPECT_EQ(s.back(), " => Please, check carefully what are you doing!");
  EXPECT_TRUE(Contains(s, " => WARNING!!!  Parameter:    1 -> correlation of distinct kind"));
}

}  // namespace
}  // namespace rivano
