// Report blocks of Laue globals, restraints and integrated-intensity scales.
#include <gtest/gtest.h>

#include <cmath>

#include "refine/dims/dims_state.h"
#include "refine/lsq/intensity_scale_report.h"
#include "refine/lsq/laue_report.h"
#include "refine/lsq/restraint_report.h"
#include "refine/lsq/restraints.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/lsq/shift_application.h"
#include "refine/lsq/tests/report_test_util.h"

namespace rivano {
namespace {

using report_test::Contains;
using report_test::Index_Of;
using report_test::Index_Starting;

// Fixture whose slot s holds the value 0.01 * s, with shift 0.001 and deviation 0.002 throughout.
// A printed value therefore names its slot: 0.41000 can only come from slot 41. Tests check slot
// numbering this way, so changing the fill changes the expected lines of nearly every block that
// reads slots.
class Blocks_Test : public report_test::Report_Test {
 public:
  void SetUp() override {
    Report_Test::SetUp();
    for (int s = 1; s <= 100; ++s) st_.Set(s, 0.01f * static_cast<float>(s), 0.001f, 0.002f);
    // The source refers to the arrays of st_ and does not copy them, so a later st_.Set is seen
    // through it, which DomainFractions relies on.
    src_ = {st_.value.data(), st_.shift.data(), st_.dev.data()};
  }
  report_test::Slot_Store<1800> st_;
  Slot_Source src_;
};

// ---------------------------------------------------------------- Laue and single-crystal globals

TEST_F(Blocks_Test, LaueGlobalsByModel) {
  Laue_Report_Input in;
  in.Slots = src_;
  // No model at all: one line to each file.
  Write_Laue_Globals_Report(in, {true, true, false});
  EXPECT_EQ(Listing(), std::vector<std::string>{
                           " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS"});
  Fresh();
  // A histogram of 20 points: twenty lines in the listing, one triple a line in the summary.
  in.Inc_Spect = 20;
  // Wavelengths run from 0.6 to 2.5, one for each of the 20 histogram points.
  for (int k = 1; k <= 20; ++k) in.Wavelength.push_back(0.5f + 0.1f * static_cast<float>(k));
  Write_Laue_Globals_Report(in, {true, true, false});
  auto l = Listing();
  const int h = Index_Of(l, "    Wavelength       Flux          Shift          Sigma ");
  ASSERT_GT(h, 0);
  // Heading at h plus 20 rows: the size also proves that nothing follows the histogram in the
  // listing.
  EXPECT_EQ(l.size(), static_cast<std::size_t>(h + 21));
  // The first flux is 0.41, so the histogram coefficients begin at slot 41.
  EXPECT_EQ(l[static_cast<std::size_t>(h + 1)], "        0.60000        0.41000        0.00100        0.00200");
  auto s = Summary();
  const int sh = Index_Of(s, " =>  Histogram coefficients for interpolating the incident spectrum ");
  ASSERT_GT(sh, 0);
  EXPECT_EQ(s[static_cast<std::size_t>(sh + 1)], "        0.60000        0.41000        0.00200");
  // The summary leaves out the shift, and its second point stands two lines below the first, not
  // one.
  EXPECT_EQ(s[static_cast<std::size_t>(sh + 3)], "        0.70000        0.42000        0.00200");
  Fresh();
  // Spectrum code 2: header only; detector efficiency with the polarisation note (Job 0).
  in.Inc_Spect = 2;
  in.Det_Eff = 1;
  Write_Laue_Globals_Report(in, {true, false, false});
  l = Listing();
  EXPECT_EQ(l[0], " => Global parameters of Laue pattern");
  EXPECT_TRUE(Contains(l, "    The First coefficient is the synchrotron polarisation: rho "));
  EXPECT_TRUE(Contains(l, " Values:      0.01000     0.02000     0.03000     0.04000     0.05000     0.06000"));
  EXPECT_TRUE(Contains(l, " Sigmas:      0.00200     0.00200     0.00200     0.00200     0.00200     0.00200"));
  // Index_Starting gives -1 when no line begins with the text, so a code of 2 must not be taken
  // for a histogram of two points.
  EXPECT_EQ(Index_Starting(l, " =>  Histogram"), -1);
  Fresh();
  // Not the listing cycle: nothing at all.
  Write_Laue_Globals_Report(in, {false, false, false});
  EXPECT_TRUE(Listing().empty());
}

TEST_F(Blocks_Test, LaueAbsorptionModels) {
  Laue_Report_Input in;
  in.Slots = src_;
  in.Abs_Model = 1;
  Write_Laue_Globals_Report(in, {true, false, false});
  auto l = Listing();
  // Slots 13 to 16 come on a line of their own, without the \"Values\" prefix counted below.
  EXPECT_TRUE(Contains(l, "     0.13000     0.14000     0.15000     0.16000"));
  int values = 0;
  // rfind with position 0 matches only at the start of the line, making it a prefix test. Four
  // rows of six values ending at slot 40 correspond to slots 17 to 40.
  for (const auto& x : l) values += x.rfind(" Values: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(values, 4);
  EXPECT_TRUE(Contains(l, " Values:      0.35000     0.36000     0.37000     0.38000     0.39000     0.40000"));
  Fresh();
  in.Abs_Model = 2;
  Write_Laue_Globals_Report(in, {true, false, false});
  l = Listing();
  EXPECT_TRUE(Contains(l, " -> Absorption Coefficients for pseudo-spherical correction "));
  EXPECT_TRUE(Contains(l, " Shifts:      0.00100     0.00100     0.00100     0.00100     0.00100     0.00100"));
}

// ---------------------------------------------------------------- restraints

TEST_F(Blocks_Test, DistanceAndAngleRestraints) {
  Restraint_Block d;
  d.Count = 1;
  d.Lines.push_back({{"Si1", "O1"}, 1.61f, 1.6f, 0.01f});
  d.N = 1;
  d.M = 2.0f;
  d.Rms = 0.01f;
  // The arguments after the block are Chi2 and S2. The weighted sum M = 2 gives SM = 1.5 * 2 = 3,
  // and SM / S2 = 3 / 300 = 0.01. The line itself shows (1.61 - 1.60) / 0.01 = 1.
  Write_Distance_Restraints(d, 1.5f, 300.0f, {true, true, false});
  const std::vector<std::string> expect{"",
                                        " => Distance  restraints:      Dobs     Dcalc  diff/sigma",
                                        "",
                                        "    (Si1    - O1    ):          1.61000   1.60000     1.00000",
                                        "",
                                        " => Restraints(dist):",
                                        "         Sum{W(Dobs-Dcal)**2}/  1 =    2.00         SM/S2 =     0.01000",
                                        "    SM= Chi2*Sum{W(Dobs-Dcal)**2} =    3.00    ",
                                        "    S2=      Sum{w(yobs-ycal)**2} =    300.    ",
                                        "   Rms=Sqrt{Sum[Dobs-Dcal]**2/  1}=    0.0100"};
  EXPECT_EQ(Listing(), expect);
  EXPECT_EQ(Summary(), expect);
  Fresh();
  // A negative count: header and sums only; an angle restraint with three labels.
  d.Count = -1;
  Write_Distance_Restraints(d, 1.5f, 300.0f, {true, false, false});
  EXPECT_EQ(Index_Starting(Listing(), "    (Si1"), -1);
  Restraint_Block a;
  a.Count = 1;
  // Three labels select the angle layout; the last column is (109.5 - 108) / 1 = 1.5.
  a.Lines.push_back({{"O1", "Si1", "O2"}, 109.5f, 108.0f, 1.0f});
  Write_Angle_Restraints(a, 1.0f, 10.0f, {true, false, false});
  auto l = Listing();
  EXPECT_TRUE(Contains(l, "    (O1     - Si1    - O2    ):    109.50    108.00     1.50000"));
  EXPECT_TRUE(Contains(l, "    S2=      Sum{w(yobs-ycal)**2}     =    10.0    "));
  // Nothing when the phase has none.
  Fresh();
  Write_Angle_Restraints(Restraint_Block{}, 1.0f, 10.0f, {true, true, false});
  EXPECT_TRUE(Listing().empty());
}

TEST_F(Blocks_Test, LinearRestraintEquationLines) {
  // The fields are the name, observed value, calculated value, deviation and the coefficient-value
  // pairs. The figure after the equals sign is the calculated value as passed in; the equation
  // text does not sum the terms.
  Linear_Restraint_Line x12{"occ", 1.0f, 0.98f, 0.01f, {{1.0f, 0.6f}, {-1.0f, 0.38f}}};
  EXPECT_EQ(Linear_Restraint_Equation(1, x12),
            "    - Equation# 1 ->    1.00000*   0.60000+  -1.00000*   0.38000 =    0.98000        Obs:   1.00000");
  Linear_Restraint_Line ten{"sum10", 1.0f, 1.0f, 0.01f, {}};
  for (int t = 0; t < 10; ++t) ten.Terms.push_back({0.1f, 1.0f});
  const std::string e = Linear_Restraint_Equation(12, ten);
  // The plus sign separates terms, so the last one must not leave it in front of the equals sign.
  EXPECT_EQ(e.find("+ = "), std::string::npos);
  // Ten terms make a line longer than 256 characters; it is written whole.
  EXPECT_EQ(e.substr(e.size() - 46), "*   1.00000 =    1.00000        Obs:   1.00000");
  // The parts are a 21-character lead, ten terms of 22 less the final plus, \" = \", the
  // calculated value, the \"Obs:\" label and the observed value: 275 characters in all.
  EXPECT_EQ(e.size(), 21u + 10u * 22u - 1u + 3u + 10u + 12u + 10u);

  // The numbers are LR = 4, the weighted sum 2 and S2 = 8, hence LR/S2 = 0.5. The row shows (1.00
  // - 0.98) / 0.01 = 2.
  Write_Linear_Restraints({x12}, 4.0f, 2.0f, 8.0f, {true, true, false});
  auto l = Listing();
  EXPECT_EQ(l[4], "    Indentifier: occ              1.00000   0.98000     2.00000");
  EXPECT_TRUE(Contains(l, "         Sum{W(Vobs-Vcal)**2}/  1 =    2.00         LR/S2 =     0.50000"));
  auto s = Summary();
  // Rows for single equations belong to the listing; the summary gets only the sums.
  EXPECT_EQ(Index_Starting(s, "    Indentifier"), -1);
  EXPECT_TRUE(Contains(s, " => Sum Restraints(linear):"));
  Fresh();
  Write_Linear_Restraints({x12}, 4.0f, 2.0f, 8.0f, {false, false, false});
  EXPECT_TRUE(Listing().empty());
}

TEST_F(Blocks_Test, ValueBeforeTheCycleFromTheRecordedShift) {
  // Dims() is global, so whatever is allocated is released before the limits change; the new
  // arrays are then sized from MaxPARAM.
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Dimension_Limits.MaxPARAM = 5;
  Allocate_Dynamic_Arrays();
  Cycle_Shift_Pass pass;
  // Six entries for five parameters, because parameter numbers start at 1 and index the vector
  // directly.
  pass.Recorded_Shift.assign(6, 0.0f);
  Dims().Arrays.Refinable_Parameters.VALX(2) = 0.75f;
  pass.Recorded_Shift[2] = 0.05f;
  // The stored value already includes the shift of the cycle: 0.75 - 0.05 = 0.70. Numbers outside
  // the recorded range, such as 0 and 99, give 0 and touch no array.
  EXPECT_FLOAT_EQ(Value_Before_Cycle(pass, 2), 0.70f);
  EXPECT_FLOAT_EQ(Value_Before_Cycle(pass, 0), 0.0f);
  EXPECT_FLOAT_EQ(Value_Before_Cycle(pass, 99), 0.0f);
  // Puts the shared state back in the same order, releasing the arrays before the limits are
  // cleared, and returns the memory total to its static amount.
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Array_Memory_Total = Static_Array_Memory;
}

TEST_F(Blocks_Test, RestraintBlocksFromTheRestraintStep) {
  Phase_Restraints r;
  Distance_Restraint d;
  d.Labels = {"Si1", "O1"};
  d.Distance = 1.61f;
  d.Sigma = 0.01f;
  r.Distances.push_back(d);
  Angle_Restraint a;
  a.Labels = {"O1", "Si1", "O2"};
  a.Angle = 109.5f;
  a.Sigma = 1.0f;
  r.Angles.push_back(a);
  Phase_Restraint_Results res;
  res.Distance = {1.6f};
  res.Angle = {108.0f};
  // Count, weighted sum and Rms for the distances; the angle sums stay at their defaults, which is
  // why N is 0 for the angle block.
  res.Distances = {1, 2.0f, 0.01f};
  const Restraint_Block db = Distance_Report_Block(1, r, res);
  ASSERT_EQ(db.Lines.size(), 1u);
  EXPECT_FLOAT_EQ(db.Lines[0].Calc, 1.6f);
  EXPECT_EQ(db.N, 1);
  EXPECT_FLOAT_EQ(db.M, 2.0f);
  const Restraint_Block ab = Angle_Report_Block(1, r, res);
  EXPECT_EQ(ab.Lines[0].Labels[2], "O2");
  EXPECT_FLOAT_EQ(ab.Lines[0].Calc, 108.0f);
  EXPECT_EQ(ab.N, 0);
  // An angle the step did not compute reads 0.
  r.Angles.push_back(a);
  EXPECT_FLOAT_EQ(Angle_Report_Block(2, r, res).Lines[1].Calc, 0.0f);

  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Dimension_Limits.MaxPARAM = 5;
  Allocate_Dynamic_Arrays();
  Cycle_Shift_Pass pass;
  pass.Recorded_Shift.assign(6, 0.0f);
  Dims().Arrays.Refinable_Parameters.VALX(1) = 0.65f;
  pass.Recorded_Shift[1] = 0.05f;
  Dims().Arrays.Refinable_Parameters.VALX(2) = 0.38f;
  // Here the deviation comes before the calculated value, the reverse of Linear_Restraint_Line.
  // The last two lists pair each coefficient with a parameter number.
  Linear_Restraint lin{"occ", 1.0f, 0.01f, 0.98f, {1.0f, -1.0f}, {1, 2}};
  const auto lines = Linear_Report_Lines({lin}, pass);
  ASSERT_EQ(lines.size(), 1u);
  // The terms show values from before the cycle: 0.65 - 0.05 = 0.60 for parameter 1, and 0.38
  // unchanged for parameter 2, whose recorded shift is 0.
  EXPECT_EQ(Linear_Restraint_Equation(1, lines[0]),
            "    - Equation# 1 ->    1.00000*   0.60000+  -1.00000*   0.38000 =    0.98000        Obs:   1.00000");
  Deallocate_Dynamic_Arrays();
  Dims().Dimension_Limits = Dimension_Limits_Type{};
  Dims().Array_Memory_Total = Static_Array_Memory;
}

// ---------------------------------------------------------------- integrated-intensity scales

// The heading names the cell too: its block follows, with value, shift and deviation in
// the listing and value and deviation in the summary (the heading stood over nothing).
TEST_F(Blocks_Test, ScaleFactorGroupsLambdaHalfAndTheCell) {
  Intensity_Scale_Input in;
  in.Slots = src_;
  // Eight scale factors need two groups of six. The second is headed 7:12 although only two of its
  // factors are in use, and the third must be absent.
  in.Scale_Factors = 8;
  in.Cell = {5.4423f, 7.6401f, 5.3796f, 90.0f, 90.0f, 90.0f};
  in.Cell_Shift = {0.0001f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  in.Cell_Deviation = {0.0002f, 0.0003f, 0.0004f, 0.0f, 0.0f, 0.0f};
  Write_Intensity_Scale_Report(in, {true, true, false});
  auto l = Listing();
  EXPECT_TRUE(Contains(l, " => Scale factors ( 1: 6): "));
  const int g2 = Index_Of(l, " => Scale factors ( 7:12): ");
  ASSERT_GT(g2, 0);
  // Scale factor 7 reads slot 20, so the groups are not contiguous in the slots; slot 13 belongs
  // to the extinction terms checked below.
  EXPECT_EQ(l[static_cast<std::size_t>(g2 + 1)], "             0.200000        0.001000        0.002000");
  EXPECT_FALSE(Contains(l, " => Scale factors (13:18): "));
  const int lambda = Index_Of(l, " => Lambda/2 param: ");
  ASSERT_GT(lambda, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(lambda + 1)], "              0.350000        0.001000        0.002000");
  const int cell = Index_Of(l, " => Cell parameters: ");
  ASSERT_GT(cell, lambda);
  EXPECT_EQ(l[static_cast<std::size_t>(cell + 1)], "        5.442300    0.000100    0.000200");
  // Rows follow a, b, c, alpha, beta, gamma, so the sixth is gamma.
  EXPECT_EQ(l[static_cast<std::size_t>(cell + 6)], "       90.000000    0.000000    0.000000");
  auto s = Summary();
  EXPECT_EQ(s[1], " ==> OVERALL PARAMETERS:");
  EXPECT_TRUE(Contains(s, " => Scale factors ( 7:12): "));
  EXPECT_TRUE(Contains(s, "             0.130000        0.002000"));   // first extinction pair
  EXPECT_EQ(Index_Starting(s, " => Lambda/2"), -1);
  const int scell = Index_Of(s, " => Cell parameters      :");
  ASSERT_GT(scell, 0);
  // The second row under the summary heading is b, with its deviation and no shift.
  EXPECT_EQ(s[static_cast<std::size_t>(scell + 2)], "                              7.64010   0.00030");
  Fresh();
  in.Laue = true;
  Write_Intensity_Scale_Report(in, {true, false, false});
  EXPECT_FALSE(Contains(Listing(), " => Lambda/2 param: "));
}

TEST_F(Blocks_Test, DomainFractions) {
  Intensity_Scale_Input in;
  in.Slots = src_;
  in.N_Domains = 2;
  // Slot 2 holds the fraction of the first domain. The second is the remainder, 1 - 0.3 = 0.7, and
  // so carries the same deviation of 0.03.
  st_.Set(2, 0.3f, 0.0f, 0.03f);
  Domain_Fractions d = Compute_Domain_Fractions(in);
  EXPECT_FLOAT_EQ(d.Fraction[0], 0.3f);
  EXPECT_FLOAT_EQ(d.Fraction[1], 0.7f);
  EXPECT_FLOAT_EQ(d.Sigma[1], 0.03f);
  Write_Intensity_Scale_Report(in, {true, true, false});
  auto l = Listing();
  const int f = Index_Of(l, " => Domain Fractions ( 1: 5): ");
  ASSERT_GT(f, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(f + 5)], "             0.120000        0.001000        0.002000");   // slot 12
  EXPECT_TRUE(Contains(l, " => Domain Fraction  (  2):         0.700000        0.030000"));
  auto s = Summary();
  int lines = 0;
  // Counts the summary's own spelling, with a small f; the listing writes \"Domain Fraction\".
  for (const auto& x : s) lines += x.rfind(" => Domain fraction (", 0) == 0 ? 1 : 0;
  EXPECT_EQ(lines, 2);
  EXPECT_TRUE(Contains(s, " => Domain fraction (  1):          0.300000        0.030000"));
  // One domain: fraction 1, deviation 0.
  in.N_Domains = 1;
  d = Compute_Domain_Fractions(in);
  EXPECT_FLOAT_EQ(d.Fraction[0], 1.0f);
  EXPECT_FLOAT_EQ(d.Sigma[0], 0.0f);
}

}  // namespace
}  // namespace rivano
