/*
 * Checks the text the instrument, calibration and background reports write for pattern 1. Each
 * test sets switches in the shared header and fills numbered slots with a value, shift and
 * deviation, then calls one report and compares up to three outputs: the listing, the summary and
 * the keyed records. The model state is global while the shifts belong to the fixture, so a test
 * depends on the reset in SetUp and, between cases, on clearing the outputs but not the model.
 */
#include "refine/lsq/pattern_report.h"

#include <gtest/gtest.h>

#include "refine/lsq/tests/report_test_util.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

using report_test::Contains;
using report_test::Index_Of;

// Pattern numbers count from 1 in the report calls and in the slot tables V, N and C, but the
// header arrays Pat and Inst count from 0, so pattern 1 is element 0 there.
class Pattern_Report_Test : public report_test::Report_Test {
 public:
  void SetUp() override {
    Report_Test::SetUp();
    // The header outlives a test. Without this reset a MORE of 3 left by one background test would
    // still be set in the next, which does not set it.
    Pcr_Model_State().Head = Run_Header{};
    Init_Phase_Pattern_Defaults();
  }
  static Pattern_Header& Pat() { return Pcr_Model_State().Head.Pat[0]; }
  static Pattern_Instrument& Inst() { return Pcr_Model_State().Head.Inst[0]; }
  // Global slot s of pattern 1: value, shift and deviation, refined when k != 0.
  void Slot(int s, float v, float sh, float d, int k = 0) {
    auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
    pg.V(s, 1) = v;
    pg.N(s, 1) = k;
    pg.C(s, 1) = k != 0 ? 1.0f : 0.0f;
    // Shift and Deviation are indexed by the slot number itself, not by slot minus one.
    sh_.Shift[static_cast<std::size_t>(s)] = sh;
    sh_.Deviation[static_cast<std::size_t>(s)] = d;
  }
  // Cuts each record to its four-letter key and the blank after it, so "BACK    7.000" gives "BACK
  // ".
  static std::vector<std::string> Keys(const std::vector<std::string>& records) {
    std::vector<std::string> k;
    for (const auto& r : records) k.push_back(r.substr(0, 5));
    return k;
  }
  Slot_Shifts<300> sh_;
  // The switches stand in the order listing, summary, records.
  const Report_Switches all_{true, true, true};
};

// Listing lines carry value, shift and deviation; summary lines drop the shift. The ratio in slot
// 13 appears in the listing but has no record, and the three microabsorption pairs of slots 10 to
// 12 share one MICR record.
TEST_F(Pattern_Report_Test, ZeroWavelengthRatioAndMicroabsorption) {
  Slot(1, 0.0123f, 0.001f, 0.0005f, 1);
  Slot(9, 1.5406f, 0.0001f, 0.00002f, 2);
  Slot(13, 0.5f, 0.0f, 0.001f, 3);
  Slot(10, 0.5f, 0.01f, 0.02f, 4);
  Slot(11, 0.1f, 0.0f, 0.0f);
  Slot(12, 0.2f, 0.0f, 0.0f);
  Inst().MORE = 1;
  Write_Instrument_Report(1, sh_, all_);
  const auto l = Listing();
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " => Zero-point:     0.0123    0.0010    0.0005");
  EXPECT_EQ(l[2], " => Refined wavelength:   1.540600  0.000100  0.000020");
  EXPECT_EQ(l[3], " => Refined ratio(Lamba2/Lambda1):   0.500000  0.000000  0.001000");
  EXPECT_EQ(l[5], " => Microabsorption parameters ==> ");
  EXPECT_EQ(l[6], "      0.50000     0.01000     0.02000");
  const auto s = Summary();
  EXPECT_EQ(s[1], " => Zero-point:     0.0123    0.0005");
  EXPECT_EQ(s[2], " => Refined wavelength:   1.540600  0.000020");
  EXPECT_EQ(s[6], "                                  0.50000     0.02000");
  EXPECT_EQ(s[7], "                                  0.10000     0.00000");
  EXPECT_EQ(Records(), (std::vector<std::string>{"ZERO    0.01230   0.00050", "LAMB    1.54060   0.00002",
                                                 "MICR    0.50000   0.02000   0.10000   0.00000   0.20000   0.00000"}));
}

TEST_F(Pattern_Report_Test, UnrefinedWavelengthAndNoMicroabsorption) {
  Slot(1, 0.0f, 0.0f, 0.0f);
  Inst().MORE = 2;
  Write_Instrument_Report(1, sh_, {true, false, true});
  // The empty line and the zero-point line: slot 9 is not refined here, and a MORE of 2 does not
  // bring the microabsorption block that 1 does.
  EXPECT_EQ(Listing().size(), 2u);
  EXPECT_TRUE(Summary().empty());
  EXPECT_EQ(Records(), std::vector<std::string>{"ZERO    0.00000   0.00000"});
}

TEST_F(Pattern_Report_Test, CalibrationTermsByPatternType) {
  struct Case {
    int uni, npr, job, iwg;
    std::vector<std::string> listing;
  };
  // Uni picks the family of lines, and Npr 10 adds five thermal lines, zero here because their
  // slots are not filled. With Uni 0 the first line reads Cos(2theta) for Job 1 or Iwg -2, but
  // Cos( theta) for Job 0 with Iwg 1. The stars are a field overflow: 7000.5000 needs nine
  // characters and the field has eight.
  const Case cases[] = {
      {1, 7, 0, 0,
       {"", " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):   7000.50      1.25      0.50",
        " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):     -1.50      0.00      0.10"}},
      {1, 10, 0, 0,
       {"", " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):   7000.50      1.25      0.50",
        " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):     -1.50      0.00      0.10",
        " => T.O.F.- Zero-Thermal component      :    0.0000    0.0000    0.0000",
        " => T.O.F.- dtt1t(    TOFo=dtt1t*dsp   ):    0.0000    0.0000    0.0000",
        " => T.O.F.- dtt2t(TOF= TOFo - dtt2t/dsp):    0.0000    0.0000    0.0000",
        " => T.O.F.- X-cross-over (in 1/dsp)     :    0.0000    0.0000    0.0000",
        " => T.O.F.- Width of cross-over in  dsp :    0.0000    0.0000    0.0000"}},
      {2, 0, 0, 0,
       {"", " => Energy-StE1 (       Eo=StE1*s       ):  7000.50000     1.25000     0.50000",
        " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):    -1.50000     0.00000     0.10000"}},
      {0, 0, 1, 0,
       {"", " => Cos(2theta)-shift parameter : ********  1.2500  0.5000",
        " => Sin(2theta)-shift parameter :  -1.5000  0.0000  0.1000"}},
      {0, 0, 0, -2, {"", " => Cos(2theta)-shift parameter : ********  1.2500  0.5000"}},
      {0, 0, 0, 1, {"", " => Cos( theta)-shift parameter : ********  1.2500  0.5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing[1]);
    Pat().Uni = c.uni;
    Pat().Npr = c.npr;
    Pat().Job = c.job;
    Pat().Iwg = c.iwg;
    Slot(2, 7000.5f, 1.25f, 0.5f, 1);
    Slot(3, -1.5f, 0.0f, 0.1f, 2);
    Write_Calibration_Report(1, sh_, {true, false, false});
    const auto l = Listing();
    ASSERT_GE(l.size(), c.listing.size());
    // Compares just the leading lines a case gives, so the last two cases say nothing about the
    // line after the cosine one.
    for (std::size_t i = 0; i < c.listing.size(); ++i) EXPECT_EQ(l[i], c.listing[i]);
    if (c.uni == 1 && c.npr == 7) {
      EXPECT_EQ(l.size(), 3u);   // no thermal lines
    }
    Fresh();
  }
  // The summary of a two-theta pattern has no empty line before the first line.
  Write_Calibration_Report(1, sh_, {false, true, false});
  EXPECT_EQ(Summary(), (std::vector<std::string>{" => Cos( theta)-shift parameter : ********  0.5000",
                                                 " => Sin(2theta)-shift parameter :  -1.5000  0.1000"}));
}

TEST_F(Pattern_Report_Test, BackgroundModelsAndTheirRecords) {
  struct Case {
    int nba, sign, more;
    const char* head;
    int listing_rows;   // value lines under the listing heading
    std::vector<std::string> keys;
  };
  // The sign of the background matters as much as Nba: Nba 1 gives a polynomial with BACK, BACQ
  // and BACD records at -1, but four transforming coefficients with BACT at 1. Nba 4 at 1 is an
  // interpolation, which writes no records.
  const Case cases[] = {
      {0, 1, 0, " => Background Polynomial Parameters ==>", 6, {"BACK ", "SIGM "}},
      {3, -1, 0, " => Background Polynomial Parameters ==>", 12, {"BACK ", "SIGM ", "BACK ", "SIGM "}},
      {1, -1, 0, " => Background Polynomial Parameters ==>", 6,
       {"BACK ", "SIGM ", "BACQ ", "SIGM ", "BACD ", "SIGM "}},
      {4, -1, 0, " =>  Cosine Fourier Background Parameters ==>", 18, {"BACK ", "SIGM ", "BACK ", "SIGM "}},
      {5, -1, 0, " =>  Chebychev Polynomials Background Parameters ==>", 24, {"BACK ", "SIGM ", "BACK ", "SIGM "}},
      {1, 1, 0, " => Background transforming coefficients ==>", 4, {"BACT ", "SIGM "}},
      {4, 1, 3, " => Background Parameters (linear interpolation)  ==>", 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head + std::to_string(c.nba));
    Pat().Nba = c.nba;
    Pat().Background_Sign = c.sign;
    Inst().MORE = c.more;
    Inst().Background_Profile_Count = 2;
    // Slots 14 to 37 are 24 values, as many as the longest case (Nba 5) lists, one to a row.
    for (int s = 14; s <= 37; ++s) Slot(s, 0.5f * static_cast<float>(s), 0.01f, 0.25f, s);
    Write_Background_Report(1, sh_, all_);
    const auto l = Listing();
    const int h = Index_Of(l, c.head);
    ASSERT_GE(h, 0);
    int rows = 0;
    // A row block ends at a line of three characters or fewer, or at the next " =>" heading. The
    // length is tested first, so that l[i][1] is not read from an empty line.
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < l.size() && l[i].size() > 3 && l[i][1] != '='; ++i)
      ++rows;
    EXPECT_EQ(rows, c.listing_rows);
    EXPECT_EQ(Keys(Records()), c.keys);
    // Checked both ways: the heading must appear with MORE 3 and be absent otherwise.
    EXPECT_EQ(Contains(l, " => Additional background coefficients (linear combination of user-given profiles)"),
              c.more == 3);
    Fresh();
  }
}

TEST_F(Pattern_Report_Test, BackgroundLinesInDetail) {
  for (int s = 14; s <= 37; ++s) Slot(s, 0.5f * static_cast<float>(s), 0.01f, 0.25f, s);
  // Second polynomial set: both extra records hold the pairs.
  Pat().Nba = 3;
  Pat().Background_Sign = -1;
  Write_Background_Report(1, sh_, all_);
  auto r = Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "BACK    7.000       7.500       8.000       8.500       9.000       9.500    ");
  // Key plus two fields of 12 characters: slot 20 holds 0.5 * 20 = 10 and its deviation 0.25. The
  // first set, slots 14 to 19, ends at 9.5.
  EXPECT_EQ(r[2].substr(0, 5 + 24), "BACK    10.00      0.2500    ");
  EXPECT_EQ(r[2].substr(5), r[3].substr(5));
  auto l = Listing();
  // The shift 0.01 is below 0.1 and so takes the exponent form, while 7 and 0.25 stay in plain
  // decimals.
  EXPECT_EQ(l[1], "       7.0000     0.10000E-01 0.25000    ");

  // Background file transform: the summary holds values, then deviations.
  Fresh();
  Pat().Nba = 1;
  Pat().Background_Sign = 1;
  Write_Background_Report(1, sh_, {false, true, false});
  // The summary heading has two blanks before the arrow where the listing heading has one.
  EXPECT_EQ(Summary(), (std::vector<std::string>{"", " => Background transforming coefficients  ==>", "",
                                                 "         a/Sa          b/Sb          c/Sc          d/Sd ", "",
                                                 "       7.00000       7.50000       8.00000       8.50000",
                                                 "       0.25000       0.25000       0.25000       0.25000", " "}));
}

}  // namespace
}  // namespace rivano
