/*
 * Checks, line by line, the text that the profile writers put in the listing, the summary and the
 * records. The fixture fills a slot table with numbers that name their own slot, so an expected
 * 0.170000 shows that the line was read from slot 17. A test alters a few fields of the shared
 * input, calls one or more writers and reads the text back through Listing, Summary or Records.
 * Blocks are found by their title and the lines below by a fixed offset, so a moved line or a
 * changed column width fails the comparison.
 */
#include "refine/lsq/profile_report.h"

#include <gtest/gtest.h>

#include "refine/lsq/tests/report_test_util.h"

namespace rivano {
namespace {

using report_test::Contains;
using report_test::Index_Of;
using report_test::Index_Starting;

class Profile_Report_Test : public report_test::Report_Test {
 public:
  void SetUp() override {
    Report_Test::SetUp();
    // Slot s: value s/100, shift s/10000, deviation s/1000.
    for (int s = 1; s <= 100; ++s) store_.Set(s, s * 0.01f, s * 0.0001f, s * 0.001f);
    // The arrays are handed over by address, so store_ has to live as long as in_ is used; as
    // members of one fixture they do.
    in_.Slots = {store_.value.data(), store_.shift.data(), store_.dev.data()};
    // Of the lengths only a has a shift, and of the angles only the fifth value, 100.5, which
    // tells its line from the two 90 degree lines around it.
    in_.Cell = {5.0f, 6.0f, 7.0f, 90.0f, 100.5f, 90.0f};
    in_.Cell_Shift = {0.001f, 0, 0, 0, 0.01f, 0};
    in_.Cell_Deviation = {0.0002f, 0.0003f, 0.0004f, 0, 0.002f, 0};
    in_.Npr = 7;
    in_.Rpa = 1;
  }
  // Nvk keeps the sign of n while |n| vectors are appended. The third component runs 0.0, 0.1, 0.2
  // and is the one with a shift and a deviation. Entries are added to those present, so a second
  // call in one test would leave more vectors than Nvk counts.
  void Vectors(int n) {
    in_.Nvk = n;
    for (int v = 0; v < std::abs(n); ++v) {
      in_.Vector.push_back({0.5f, 0.0f, 0.1f * static_cast<float>(v)});
      in_.Vector_Shift.push_back({0.0f, 0.0f, 0.001f});
      in_.Vector_Deviation.push_back({0.0f, 0.0f, 0.0005f});
      in_.K_Equivalent.push_back(0);
    }
  }
  report_test::Slot_Store<1800> store_;
  Profile_Report_Input in_;
};

TEST_F(Profile_Report_Test, ListingMainBlockWithAndWithoutIsotropicStrain) {
  struct Case {
    int str;
    bool tof;
    const char* shape_line;
    bool strain;
  };
  // Str 0 appears with both values of Tof and is what brings the strain block; Str 1 and 2 leave
  // it out. The four lines read slot 17, but the first row has narrower columns, two blanks
  // between numbers instead of four.
  const Case cases[] = {
      {0, false, " => Eta(p-Voigt) or m(Pearson VII):   0.170000  0.001700  0.017000", true},
      {1, false, " => Eta(p-Voigt) or m(Pearson VII):     0.170000    0.001700    0.017000", false},
      {0, true, " => T.O.F. extinct. parameter :     0.170000    0.001700    0.017000", true},
      {2, true, " => T.O.F. extinct. parameter :     0.170000    0.001700    0.017000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape_line);
    in_.Str = c.str;
    in_.Tof = c.tof;
    in_.Npr = 7;
    Write_Powder_Profile_Listing(in_);
    auto l = Listing();
    // Unit 7 is opened afresh for the next case: l[2] is compared with that case's own title,
    // which would fail if the text of the previous case still stood at the top.
    units::Close(7);
    units::Open(7, "run.out");
    const int top = Index_Of(l, " => Overall scale factor:      0.010000000     0.000100000     0.001000000");
    ASSERT_EQ(top, 1);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[2], c.shape_line);
    EXPECT_EQ(l[3], " => Overall tem. factor:     0.020000    0.000200    0.002000");
    const char* strain = c.tof ? " => Strain parameters s2,s1,s0: " : " => Strain parameters: ";
    EXPECT_EQ(Contains(l, strain), c.strain);
    // Cell: value, shift, deviation of a, then alpha; preferred orientation slots 12, 13.
    const int cell = Index_Of(l, " => Cell parameters: ");
    // An assertion, since a title not found gives -1 and the offsets below would then point at
    // unrelated lines.
    ASSERT_GT(cell, 0);
    EXPECT_EQ(l[static_cast<std::size_t>(cell + 1)], "        5.000000    0.001000    0.000200");
    // Cell value i stands at cell + 1 + i, so i = 4 is the 100.5 angle; after six values the next
    // title falls on cell + 7.
    EXPECT_EQ(l[static_cast<std::size_t>(cell + 5)], "      100.500000    0.010000    0.002000");
    EXPECT_EQ(l[static_cast<std::size_t>(cell + 7)], " => Preferred orientation: ");
    EXPECT_EQ(l[static_cast<std::size_t>(cell + 8)], "         0.120000    0.001200    0.012000");
    // The asymmetry (or shape) block starts with slot 14, then 35, 36, 37.
    EXPECT_EQ(l[static_cast<std::size_t>(cell + 11)], "         0.140000    0.001400    0.014000");
    EXPECT_EQ(l[static_cast<std::size_t>(cell + 12)], "         0.350000    0.003500    0.035000");
    // The size line closes the block with slots 34 and 51; the further shapes follow.
    const int size = Index_Starting(l, " => Size   parameters");
    ASSERT_GT(size, 0);
    EXPECT_EQ(l[static_cast<std::size_t>(size + 1)], "         0.340000    0.003400    0.034000");
    EXPECT_EQ(l[static_cast<std::size_t>(size + 2)], "         0.510000    0.005100    0.051000");
    // This title needs T.O.F. and Str 0 together, which the third case alone has.
    EXPECT_EQ(Contains(l, " => T.O.F. FWHM: GAM2,GAM1,GAM0: "), c.tof && c.str == 0);
    EXPECT_TRUE(Contains(l, c.tof ? " => Absorption parameters: " : " => Further shape parameters (S_L and D_L): "));
  }
}

// With Npr 11 the split block takes slots 46 to 50, one to a line, and the flag for the second
// wavelength adds widths that start at slot 43. One input goes through both writers, so the two
// layouts are checked against the same slots.
TEST_F(Profile_Report_Test, SplitPseudoVoigtAndSecondWavelengthBlocks) {
  in_.Npr = 11;
  in_.Second_Wavelength_Widths = true;
  Write_Powder_Profile_Listing(in_);
  Write_Powder_Profile_Summary(in_);
  auto l = Listing();
  const int split = Index_Of(l, " => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ");
  ASSERT_GT(split, 0);
  EXPECT_EQ(l[static_cast<std::size_t>(split + 1)], "         0.460000    0.004600    0.046000");
  EXPECT_EQ(l[static_cast<std::size_t>(split + 5)], "         0.500000    0.005000    0.050000");
  const int uvw = Index_Of(l, " => U,V,W for Lambda(2): ");
  ASSERT_GT(uvw, split);
  EXPECT_EQ(l[static_cast<std::size_t>(uvw + 1)], "      0.43000 0.00430 0.04300");
  // Three width lines, then the next title: the offset of 4 also proves that the block has no
  // further line.
  EXPECT_EQ(l[static_cast<std::size_t>(uvw + 4)], " => Further shape parameters : ");
  EXPECT_EQ(l[static_cast<std::size_t>(uvw + 5)], "       0.410000  0.004100  0.041000");
  auto s = Summary();
  const int ssplit = Index_Starting(s, " => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ");
  ASSERT_GT(ssplit, 0);
  // The summary leaves the shift out: 0.46000 is followed by the deviation 0.04600, where the
  // listing has 0.004600 in between.
  EXPECT_EQ(s[static_cast<std::size_t>(ssplit + 1)], "                              0.46000   0.04600");
  EXPECT_TRUE(Contains(s, " => U,V,W for Lambda(2)  : "));
  EXPECT_TRUE(Contains(s, " => Add. shape parameters: "));
}

TEST_F(Profile_Report_Test, SummaryOrderAndRecords) {
  Vectors(2);
  Write_Powder_Profile_Summary(in_);
  auto s = Summary();
  ASSERT_GE(s.size(), 12u);
  EXPECT_EQ(s[0], "");
  EXPECT_EQ(s[1], " => Cell parameters      :");
  EXPECT_EQ(s[2], "                              5.00000   0.00020");
  EXPECT_EQ(s[6], "                            100.50000   0.00200");
  EXPECT_EQ(s[8], " ");
  EXPECT_EQ(s[10], " => Propagation vectors [K]:");
  // A K_Equivalent of 0 gives the non-equivalent wording with the factor 1/2; the blanks at the
  // end belong to the fixed width of the comment and are compared too.
  EXPECT_EQ(s[12], "    1   0.50000   0.00000   0.00000 ->K non-equivalent to -K (1/2 * Fourier_C)          ");
  EXPECT_EQ(s[13], "        0.00000   0.00000   0.00050");
  const int main = Index_Starting(s, " => overall scale factor : ");
  // Two vectors take two lines each, values and then deviations, and fill s[12] to s[15]; the main
  // block can start only after them.
  ASSERT_GT(main, 15);
  EXPECT_EQ(s[static_cast<std::size_t>(main)], " => overall scale factor :      0.010000000     0.001000000");
  EXPECT_EQ(s[static_cast<std::size_t>(main + 1)], " => Eta(p-v) or m(p-vii) :    0.17000   0.01700");
  EXPECT_TRUE(Contains(s, " => Strain parameters    :    0.18000   0.01800"));
  EXPECT_TRUE(Contains(s, " => Size parameters (G,L):    0.34000   0.03400"));
  EXPECT_TRUE(Contains(s, "                              0.51000   0.05100"));

  // The whole list is compared, so an extra record fails as well as a missing one. Numbers come in
  // pairs of value and deviation without the shift, and slots need not be neighbours: ASYM joins
  // 14 with 35 to 37, and SIZE joins 34 with 51.
  auto r = Records();
  const std::vector<std::string> head{
      "CELL    5.00000   6.00000   7.00000  90.00000 100.50000  90.00000",
      "SIGM    0.00020   0.00030   0.00040   0.00000   0.00200   0.00000",
      "NNVK     2",
      "VECK 1   0.50000   0.00000   0.00000",
      "SIGM    0.00000   0.00000   0.00050",
      "VECK 2   0.50000   0.00000   0.10000",
      "SIGM    0.00000   0.00000   0.00050",
      "SCAL    0.010000000   0.001000000",
      "SHAP   0.17000  0.01700",
      "BOVE    0.0200   0.0020",
      "HUVW    0.0300   0.0030   0.0400   0.0040   0.0500   0.0050",
      "PREF    0.1200   0.0120   0.1300   0.0130",
      "ASYM    0.1400   0.0140   0.3500   0.0350   0.3600   0.0360   0.3700   0.0370",
      "XYPA    0.1500   0.0150   0.1600   0.0160",
      "STRA    0.1800   0.0180   0.1900   0.0190   0.2000   0.0200",
      "SIZE    0.3400   0.0340   0.5100   0.0510"};
  EXPECT_EQ(r, head);
}

// Called directly, the record writer starts at SCAL, without cell or vectors. SCAL, SHAP, BOVE,
// HUVW, PREF, ASYM, XYPA and STRA make eight; with Str 1 the last has no numbers and SIZE is not
// written.
TEST_F(Profile_Report_Test, ProfileRecordWithoutIsotropicStrainEndsAtStra) {
  in_.Str = 1;
  Write_Profile_Record(in_);
  auto r = Records();
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.back(), "STRA ");
  EXPECT_EQ(r.size(), 8u);
  // With Rpa 0 the summary adds no records, so the count stays at the eight already written.
  in_.Rpa = 0;
  Write_Powder_Profile_Summary(in_);
  EXPECT_EQ(Records().size(), 8u);
}

TEST_F(Profile_Report_Test, PropagationVectorsInListingAndSummary) {
  Vectors(4);
  in_.K_Equivalent = {0, 0, 1, 1};
  Write_Propagation_Vector_Listing(in_);
  in_.Rpa = 0;
  Write_Powder_Profile_Summary(in_);
  auto l = Listing();
  // A blank line, the heading and vectors 1 and 2 make four lines: the two vectors marked in
  // K_Equivalent have none here, though the summary below shows all four.
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "                                   Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz     sKz");
  EXPECT_EQ(l[2],
            " => Propagation Vector  1 [K]=  0.5000  0.0000  0.0000   0.0000  0.0000  0.0000   0.0000  0.0010  0.0005 "
            " -> K non-equivalent to -K (1/2 * Fourier_C)      ");
  EXPECT_EQ(l[3].substr(0, 26), " => Propagation Vector  2 ");
  auto s = Summary();
  int shown = 0;
  // The arrow stands at column 35 of a vector line, after 5 characters of number and three values
  // of 10. Deviation lines have no arrow, so the count is that of vectors.
  for (const auto& x : s) shown += x.find(" ->") == 35 ? 1 : 0;
  EXPECT_EQ(shown, 4);
  EXPECT_NE(Index_Starting(s, "    3   0.50000   0.00000   0.20000 -> K equivalent to -K "), -1);
}

TEST_F(Profile_Report_Test, VectorCommentsAndCounts) {
  // Jbt -5: blank comments; the listing is written for integrated intensities too, the
  // summary is not.
  Vectors(1);
  in_.Jbt = -5;
  in_.Jtyp = 4;
  Write_Propagation_Vector_Listing(in_);
  Write_Powder_Profile_Listing(in_);
  Write_Powder_Profile_Summary(in_);
  auto l = Listing();
  // Blank, heading and one vector make three lines, so the powder listing has added nothing for
  // Jtyp 4.
  ASSERT_EQ(l.size(), 3u);
  // 30 characters of title, 75 for nine numbers in three groups of 25, and 50 of comment: a blank
  // comment still keeps its width.
  EXPECT_EQ(l[2].size(), 30u + 75u + 50u);
  EXPECT_EQ(l[2].find_first_not_of(' ', 30 + 75), std::string::npos);
  EXPECT_TRUE(Summary().empty());
  EXPECT_TRUE(Records().empty());

  // A negative count: nothing listed, the summary title and its closing line, NNVK -1.
  in_.Jtyp = 0;
  // Vector still holds its one entry, so it is the sign of the count, not an empty list, that
  // keeps the vector out of the output.
  in_.Nvk = -1;
  Write_Propagation_Vector_Listing(in_);
  Write_Powder_Profile_Summary(in_);
  // Still the three lines from the first part, as the outputs accumulate within a test.
  EXPECT_EQ(Listing().size(), 3u);
  auto s = Summary();
  const int t = Index_Of(s, " => Propagation vectors [K]:");
  ASSERT_GT(t, 0);
  EXPECT_EQ(s[static_cast<std::size_t>(t + 1)], "");
  EXPECT_EQ(s[static_cast<std::size_t>(t + 2)], " ");
  EXPECT_EQ(Records()[2], "NNVK    -1");
}

// The three parameters are read from slots 95 to 97. The listing gives value, shift and deviation,
// the summary value and deviation.
TEST_F(Profile_Report_Test, PhaseDependentShifts) {
  in_.Ph_Shift = 1;
  Write_Phase_Shift_Report(in_, {true, true, false});
  EXPECT_EQ(Listing(), (std::vector<std::string>{"", "", " =>  Phase-dependent shift parameters ",
                                                 "       Zero_Ph:       0.950000      0.009500      0.095000",
                                                 "      SyCos_Ph:       0.960000      0.009600      0.096000",
                                                 "      SySin_Ph:       0.970000      0.009700      0.097000"}));
  EXPECT_EQ(Summary()[3], "       Zero_Ph:       0.950000      0.095000");
}

}  // namespace
}  // namespace rivano
