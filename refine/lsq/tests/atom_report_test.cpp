/*
 * Pins the exact text of the atom blocks of the cycle report, mostly in the listing and the
 * summary, down to column widths and rounding. A test fills a slot store with values, shifts and
 * deviations, ties it to an atom entry, calls one block writer and compares the captured lines.
 * The expected numbers follow from the scales, the degree flag and the atom's kind, so a change of
 * format or of unit shows up here. A test that writes twice calls Fresh() in between, because line
 * counts and positions are taken from the start of the output; the report model itself stays as
 * set.
 */
#include "refine/lsq/atom_report.h"

#include <gtest/gtest.h>

#include "refine/lsq/tests/report_test_util.h"

namespace rivano {
namespace {

using report_test::Contains;
using report_test::Index_Of;
using report_test::Index_Starting;

class Atom_Report_Test : public report_test::Report_Test {
 public:
  // The base set-up runs first, then every test gets a cubic cell of 5 A; the eigenvalue numbers
  // below depend on that edge.
  void SetUp() override {
    Report_Test::SetUp();
    gemlat::Set_Cell_From_Params({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, rep_.Cell, 'A');
  }
  // The entry takes pointers into the store, so the store must outlive it and slots set later are
  // still seen. Set the fields of the returned entry before the next Add, since push_back may move
  // the entries.
  Atom_Report_Entry& Add(const char* label, report_test::Slot_Store<64>& st) {
    Atom_Report_Entry e;
    e.Label = label;
    e.Slots = {st.value.data(), st.shift.data(), st.dev.data()};
    rep_.Atoms.push_back(e);
    return rep_.Atoms.back();
  }
  Atom_Phase_Report rep_;
  report_test::Slot_Store<64> a_, b_;
};

// A deviation of 1 or more is written whole (it was capped at 0.999999: 1.00000 in the
// listing, asterisks or 999 in the summary), with the digits of its decimal form (1.3 with
// five decimals is 130000, where the single-precision product gave 129999).
TEST_F(Atom_Report_Test, PositionsWithScalesWholeDeviationsAndRecords) {
  // The arguments after the slot number are value, shift and deviation. With the scale of 5 on x,
  // 0.25, 0.001 and 0.0005 are listed as 1.25, 0.005 and 0.0025.
  a_.Set(1, 0.25f, 0.001f, 0.0005f);
  a_.Set(2, 0.1f, 0.0f, 1.3f);
  a_.Set(3, 0.0f, 0.0f, 0.0f);
  a_.Set(4, 0.5f, 0.01f, 0.02f);
  a_.Set(5, 1.0f, 0.0f, 0.0f);
  auto& e = Add("Fe1", a_);
  e.In = 0;
  e.Fin = 0;
  e.Spc = 1;
  e.Mult = 8;
  rep_.Scale = {5.0f, 1.0f, 1.0f, 1.0f};
  Write_Atom_Positions(rep_, {true, true, true});
  EXPECT_EQ(Listing(), std::vector<std::string>{" Fe1      1.25000 0.00500 0.00250  0.10000 0.00000 1.30000  0.00000 "
                                                "0.00000 0.00000  0.50000 0.01000 0.02000  1.00000 0.00000 0.00000"});
  // Deviations in parentheses count units of the last decimal shown: 0.0025 at five decimals is
  // 250, and 0.02 at the three decimals of the occupancy-like fourth slot is 20.
  EXPECT_EQ(Summary(), std::vector<std::string>{" Fe1     1.25000( 250)  0.10000(130000)  0.00000(   0)  0.500( 20)  "
                                                "1.000(  0)    8"});
  // The records keep the unscaled values, 0.25000 and not 1.25000, and the deviation of 1.3 is
  // whole here too.
  EXPECT_EQ(Records(), (std::vector<std::string>{"ATOM Fe1      0.25000   0.10000   0.00000   0.50000   1.00000  0  0    1",
                                                 "SIGM        0.00050   1.30000   0.00000   0.02000   0.00000"}));
}

TEST_F(Atom_Report_Test, RigidBodyAnglesInDegreesOrAsStored) {
  rep_.Jbt = 4;
  // Stored in radians: 0.5 x 180/pi = 28.648, and the deviation 0.001 becomes 0.057, which the
  // summary shows as 57 units of its third decimal.
  a_.Set(7, 0.5f, 0.0f, 0.001f);
  a_.Set(8, 0.25f, 0.0f, 0.0f);
  auto& e = Add("C1", a_);
  e.DEG = 1;
  Write_Atom_Positions(rep_, {true, true, false});
  auto l = Listing();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "           28.648   0.000   0.057   14.324   0.000   0.000");
  auto s = Summary();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1], "          28.648(  57)   14.324(   0) ");
  // Without an active pattern the listing has no angle line; the summary keeps its line.
  Fresh();
  rep_.Any_Active_Pattern = false;
  rep_.Atoms[0].DEG = 0;
  Write_Atom_Positions(rep_, {true, true, false});
  EXPECT_EQ(Listing().size(), 1u);
  s = Summary();
  ASSERT_EQ(s.size(), 2u);
  // With DEG at 0 the stored 0.5 is kept at five decimals, so the same deviation of 0.001 now
  // reads 100.
  EXPECT_EQ(s[1], "         0.50000( 100)  0.25000(   0) ");
}

TEST_F(Atom_Report_Test, DisplacementWaves) {
  rep_.Displacement_Waves = true;
  // Slot k holds 0.01 (k - 18). A wave takes seven slots, so the second starts at slot 26 with
  // 0.08 and its second line at slot 29 with 0.11.
  for (int k = 19; k <= 40; ++k) a_.Set(k, 0.01f * static_cast<float>(k - 18), 0.001f, 0.002f);
  Add("O1", a_).Nki = 3;
  // Shifts and deviations are deliberately nonzero, so the zeros expected for O2 show that they
  // are not printed when Nki is 0.
  for (int k = 19; k <= 25; ++k) b_.Set(k, 0.0f, 0.5f, 0.5f);
  Add("O2", b_).Nki = 0;
  Write_Displacement_Waves(rep_, {true, true, false});
  auto l = Listing();
  const int first = Index_Starting(l, " O1");
  ASSERT_GT(first, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(first)],
            " O1       0.01000 0.00100 0.00200  0.02000 0.00100 0.00200  0.03000 0.00100 0.00200");
  EXPECT_EQ(l[static_cast<std::size_t>(first + 2)],
            "          0.08000 0.00100 0.00200  0.09000 0.00100 0.00200  0.10000 0.00100 0.00200");
  // Two lines per wave put the second line of the third wave at first + 5.
  EXPECT_NE(l[static_cast<std::size_t>(first + 5)].find("  <-- imaginary component+phase"), std::string::npos);
  // An atom without waves: two lines with zero shifts and deviations.
  EXPECT_EQ(l[static_cast<std::size_t>(first + 6)],
            " O2       0.00000 0.00000 0.00000  0.00000 0.00000 0.00000  0.00000 0.00000 0.00000");
  EXPECT_EQ(l.size(), static_cast<std::size_t>(first + 8));
  auto s = Summary();
  int labelled = 0;
  for (const auto& x : s) labelled += x.rfind(" O1 ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(labelled, 3);
  // The search restarts one past the first match, which gives the summary line of the second wave.
  const int w2 = Index_Starting(s, " O1", Index_Starting(s, " O1") + 1);
  EXPECT_EQ(s[static_cast<std::size_t>(w2)], " O1       0.08000( 200)  0.09000( 200)  0.10000( 200) ");
  EXPECT_EQ(s[static_cast<std::size_t>(w2 + 1)].substr(0, 16), "        0.11000(");
}

TEST_F(Atom_Report_Test, EigenAnalysisOfACubicAtom) {
  // The betas are passed times 10000, so 100 means 0.01. U = 0.01 x 25 / (2 pi^2) = 0.01267, B = 8
  // pi^2 U = 1.0, and the r.m.s. displacement is the root of U, 0.11254.
  Write_U_Eigen_Analysis(rep_.Cell, {100.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f});
  auto l = Listing();
  EXPECT_EQ(l[1], "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
  EXPECT_EQ(l[2].substr(0, 15), "        0.01267");
  EXPECT_TRUE(Contains(l, "    Isotropic temperature factor Uequiv(A**2):   0.0127"));
  EXPECT_TRUE(Contains(l, "    Isotropic temperature factor Bequiv(A**2):   1.0000"));
  const int rms = Index_Of(l, "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
  ASSERT_GT(rms, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(rms + 1)].substr(0, 15), "        0.11254");
  EXPECT_EQ(l.back(), " ");
}

TEST_F(Atom_Report_Test, EigenAnalysisWithANegativeEigenvalue) {
  Write_U_Eigen_Analysis(rep_.Cell, {100.0f, 100.0f, -50.0f, 0.0f, 0.0f, 0.0f});
  auto l = Listing();
  int warnings = 0;
  for (const auto& x : l) warnings += x == "   -> Matrix U non-positive definite! " ? 1 : 0;
  EXPECT_EQ(warnings, 1);
  // Uequiv from the raw eigenvalues: (2 x 0.012665 - 0.0063326) / 3.
  EXPECT_TRUE(Contains(l, "    Isotropic temperature factor Uequiv(A**2):   0.0063"));
  // A negative eigenvalue has no real root, so the r.m.s. table must be absent; -1 means no line
  // was found.
  EXPECT_EQ(Index_Starting(l, "     R.M.S."), -1);
}

TEST_F(Atom_Report_Test, AnisotropicSummaryFeedsTheEigenAnalysis) {
  for (int k = 13; k <= 15; ++k) a_.Set(k, 0.01f, 0.0f, 0.0001f);
  Add("Ba", a_);
  Write_Anisotropic_Block(rep_, {true, true, false});
  auto s = Summary();
  // The summary shows betas times 10000: 0.01 as 100.0, and on the next line the deviation 0.0001
  // as 1.0. The Bequiv of 1.0000 expected below shows that the eigenvalue analysis received the
  // same scaled betas.
  EXPECT_TRUE(Contains(s, " Ba        100.0   100.0   100.0     0.0     0.0     0.0"));
  EXPECT_TRUE(Contains(s, "             1.0     1.0     1.0     0.0     0.0     0.0"));
  auto l = Listing();
  EXPECT_TRUE(Contains(l, "    Isotropic temperature factor Bequiv(A**2):   1.0000"));
  EXPECT_EQ(l[1], " Atom         B11      DB11      SB11       B22      DB22      SB22       B33      DB33      SB33");
}

TEST_F(Atom_Report_Test, RigidBodyInternalCoordinates) {
  rep_.Jbt = 4;
  // The scale of 2 must leave the raw triples at 0.5; it appears only in the origin of the KIND 2
  // summary, where 0.5 becomes 1.00000 and 0.001 becomes 0.00200.
  rep_.Scale = {2.0f, 2.0f, 2.0f, 1.0f};
  for (int k = 9; k <= 15; ++k) a_.Set(k, 0.5f, 0.01f, 0.001f);
  auto& e = Add("R1", a_);
  Write_Anisotropic_Block(rep_, {true, false, false});
  auto l = Listing();
  // Seven raw triples: 9, 9 and 3 numbers.
  const int at = Index_Starting(l, " R1");
  ASSERT_GT(at, 0);
  EXPECT_EQ(l.size(), static_cast<std::size_t>(at + 3));
  EXPECT_EQ(l[static_cast<std::size_t>(at + 2)], "         0.500000  0.010000  0.001000");
  // KIND 2 in degrees: rho as stored, phi in degrees, z as stored, the origin scaled.
  Fresh();
  e.DEG = 1;
  e.KIND = 2;
  Write_Anisotropic_Block(rep_, {true, true, false});
  l = Listing();
  // The index found in the first write is reused, so the heading must take as many lines in both
  // writes.
  EXPECT_EQ(l[static_cast<std::size_t>(at)],
            " R1      0.500000  0.010000  0.001000    28.648     0.573     0.057     0.500     0.010     0.001");
  auto s = Summary();
  EXPECT_EQ(s.back(), "          1.00000   0.00200   1.00000   0.00200   1.00000   0.00200    28.648     0.057");
  // Another KIND in degrees writes nothing for the atom.
  Fresh();
  e.KIND = 5;
  Write_Anisotropic_Block(rep_, {true, true, false});
  EXPECT_EQ(Index_Starting(Listing(), " R1"), -1);
}

TEST_F(Atom_Report_Test, FormFactorsAndMoments) {
  // Value and deviation encode the slot number k as 0.001 k and 0.0001 k, so a printed number
  // tells which slot it came from.
  for (int k = 13; k <= 64; ++k) a_.Set(k, 0.001f * static_cast<float>(k), 0.0f, 0.0001f * static_cast<float>(k));
  auto& m = Add("Mn1", a_);
  m.Type = "MULT";
  m.N_t = 5;
  auto& d = Add("Mn2", a_);
  d.Type = "DIPO";
  d.N_t = 4;
  Write_Form_Factor_Block(rep_, {true, true, false});
  auto l = Listing();
  // MULT: moment f1 + f3, deviation the sum of theirs.
  EXPECT_TRUE(Contains(l, "        Magnetic Moment:     0.0400 (+/-     0.0040) Bohr magnetons"));
  // For DIPO the moment is f1 alone, slot 19: 0.0190. The MULT moment adds slots 19 and 21, 0.019
  // + 0.021 = 0.0400.
  EXPECT_TRUE(Contains(l, "        Magnetic Moment:     0.0190 (+/-     0.0019) Bohr magnetons"));
  // 18 further MULT parameters: two triples a line over nine lines.
  const int further = Index_Starting(l, "         0.033000");
  ASSERT_GT(further, 0);
  // The 18 parameters fill slots 33 to 50, two a line, so the ninth line begins with slot 49.
  EXPECT_EQ(Index_Starting(l, "         0.049000"), further + 8);
  const int ff = Index_Starting(l, " Mn1");
  ASSERT_GT(ff, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(ff)].size(), 7u + 72u);
  auto s = Summary();
  EXPECT_EQ(s[1], " =>Form-Factor Parameters and ADPs:");
  EXPECT_EQ(s[3], "Atom        f1        f2        f3        f4        f5        f6        f7");
  EXPECT_TRUE(Contains(s, "        Magnetic Moment:     0.0400 (+/-     0.0040) Bohr magnetons"));
  EXPECT_NE(Index_Starting(s, " Mn1      0.01300   0.01400"), -1);   // the betas of N_t = 5
}

// Truncation is toward zero, so -2.7 gives -2. Converting a float outside the range of int, or a
// NaN, is undefined in C++, hence the fixed results: the largest int for 1e30 and 0 for NaN.
TEST(Atom_Report_Numbers, IntegerPartIsHeldInRange) {
  EXPECT_EQ(Integer_Part(99999.9f), 99999);
  EXPECT_EQ(Integer_Part(-2.7f), -2);
  EXPECT_EQ(Integer_Part(1.0e30f), std::numeric_limits<int>::max());
  EXPECT_EQ(Integer_Part(std::nanf("")), 0);
}

}  // namespace
}  // namespace rivano
