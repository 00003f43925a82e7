#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fortio/fortio.h"
#include "refine/pcr/pattern_parameters.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Last_Msg;
using testing::Msg;
using testing::Put_File;

// Fixtures end where the first phase block should begin.
bool At_Phase_Blocks() {
  return gemlat::FindFMT_Error_Code == 100 && Msg(1).find("Error reading the phase name") != std::string::npos;
}

class PatternSections : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat", "b.dat", "c.dat", "d.dat", "laue1.hkl", "laue2.hkl", "flux.his"});
  }
  Pattern_Global_Parameter_Array& PG() { return Pcr_Model_State().Pattern_Global_Parameters; }
  Pattern_Instrument& Inst(int q) { return Pcr_Model_State().Head.Inst[static_cast<std::size_t>(q - 1)]; }
};

const std::string kJob1 = "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
const std::string kOut1 = "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n"
                          "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n";

// Constant wavelength: wavelength line with VARY and FIX, points, regions, both kinds of
// scattering-factor entries, polynomial background.
const std::string kCw =
    "COMM constant wavelength\n" + kJob1 +
    "   0   7   1   4   2   2   0   0   0   0   0   0   0   0   0   0   0   0   0\n" + kOut1 +
    "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n"
    " 1.540560 1.544390 -0.50000   40.000  2.0000  0.9100 -0.3000   80.00    0.0000  0.0000\n"
    "!\n"
    "VARY backgd ratio zero\n"
    "FIX sysin\n"
    "!\n"
    "  5  0.10  1.00  1.00  1.00  1.00     10.0000   0.020000   120.0000   0.000   0.000\n"
    "!2Theta/TOF/E(Kev)   Background\n"
    "     12.0000       100.0000          0.00\n"
    "     30.0000       110.0000          0.00\n"
    "     60.0000       120.0000         -7.00\n"
    "     90.0000       130.0000          0.00\n"
    "! Excluded regions\n"
    "  0.00  11.00\n"
    " 25.00  35.00\n"
    "! Additional scattering factors\n"
    "FE   0.1 0.2 1\n"
    " 1.5 2.5 0 0 0 0 0 0 0\n"
    " 11.7 5.2 7.0 0.4 3.5 15.3 1.2 99.1 1.5\n"
    "O2-  0.01 0.02 2\n"
    "!\n"
    "  3    !Number of refined parameters\n"
    "  0.01 11.0 0.0 0.0 0.0 5.0 1.5406 0.0 0\n";

const std::string kMultiHead =
    "Four patterns\n"
    "NPATT      4       1 1 1 1\n"
    "W_PAT  1 1 1 1\n"
    " 1 0 0 0 0 0 0\n"
    "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";

// Time of flight (Npr 10, MORE 1, Chebychev -5 with its last pair absent), energy
// dispersive (Npr 10, StE1 from the bank), constant wavelength with Debye-like and with
// profile files, and one with the Fourier window.
const std::string kMulti =
    kMultiHead +
    "   1  10  -5   0  -2   0   0   0   0   0   1   0   0   0\n"
    "   0  10   1   0   0   0   0   0   0   0   2   0   0   0\n"
    "   0   7  -1   0   0   0   0   0   0   0   0   0   0   0\n"
    "   0   7  -2   0   0   0   0   0   0   0   0   0   0   0\n"
    "a.dat\nb.dat\nc.dat\nd.dat\n"
    " 0 1 0 0 0 0\n"
    " 0 0 1 0 0 0 1 0 0 0 0\n 0 0 1 0 0 0 1 0 0 0 0\n 0 0 1 0 0 0 1 0 0 0 0\n 0 0 1 0 0 0 1 0 0 0 0\n"
    "  1000.0  8.0  0\n"
    "VARY dtt1t P0 back_4\n"
    "  30.0  8.0  0\n"
    " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
    " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
    " 3 0.1 1 1 1 1\n"
    " 1000 5 100000\n 10 0.01 100\n 1 0.02 120 0 0\n 2 0.01 100 0 0\n"
    "! scattering: a table and a neutron length\n"
    "B11  0.665 0.0 1\n 0.0 1.0\n 0.5 0.9\n -100\n"
    "Si   0.415 0.0 0\n"
    "  0\n"
    // pattern 1 (TOF)
    " 0.0 0.0 6000.0 0.0 -2.0 0.0 145.0 0.0 1\n"
    " 1 2 3 4 5\n 0 0 0 0 0\n"
    " 0.5 0.0 0.1 0.0 0.2 0.0\n"
    " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n 13 14 15 16 17 18\n 0 0 0 0 0 0\n"
    "! the last pair is absent\n"
    // pattern 2 (ED)
    " 0.0 0.0 0.0 0.0 0.0 0.0 10.0 0.0 2\n"
    " 0 0 0 0 0\n 0 0 0 0 0\n"
    " 2 0.5 0.25 0 0 0 0 0 0 0 0\n 0 0\n"
    "! Codes of files containing additional background profiles\n"
    " prof1 prof2\n"
    " 1.0 0.0 0.0 0.0\n 0 0 0 0\n"
    // pattern 3 (CW, Debye-like)
    " 0 0 0 0 0 0 0 0 0\n"
    " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    // pattern 4 (CW, Fourier filtering)
    " 0 0 0 0 0 0 0 0 0\n"
    " 20.0\n";

const std::string kLaue =
    "COMM Laue\n" + kJob1 +
    "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0\n" + kOut1 +
    "    2    4    1    1   0.0  0.8  0.0\n"
    "! files\n# another comment\n  laue1.hkl\nlaue2.hkl\n"
    "VARY eff_3 abs_2 multiphase\n"
    "FIX flux_3\n"
    " 0.7 1.0 1.0\n 0.8 1.2 21.0\n 1.0 1.4 0.0\n 1.2 1.3 0.0\n"
    " 1 2 3 4\n 0 0 0 0\n"
    " 1 2 3 4 5 6\n 7 8 9 10 11 12\n 1 2 3 4 5 6\n 7 8 9 10 11 12\n"
    " 0.9 0 0 0 0 0\n 0 0 0 0 0 0\n"
    "  2 0.1 1 1 1 1\n"
    "  0\n";

const std::string kFluxFile =
    "COMM Laue with a flux file\n" + kJob1 +
    "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0\n" + kOut1 +
    "    1    2    0    0   0.0  0.8  0.0\nlaue1.hkl\n"
    "! the spectrum\nnot this line\nW_HISTOGRAM   flux.his\n"
    "  2 0.1 1 1 1 1\n"
    "  0\n";

TEST_F(PatternSections, EveryPatternKindReadsBackToTheSameText) {
  for (const std::string* f : {&kCw, &kMulti, &kLaue, &kFluxFile}) {
    ASSERT_NE(Read_Text(*f), 0);
    ASSERT_TRUE(At_Phase_Blocks()) << *f << Msg(1) << Msg(2) << Msg(3) << Msg(4);
    const std::string first = Text();
    ASSERT_NE(Read_Text(first), 0);
    ASSERT_TRUE(At_Phase_Blocks()) << first << Msg(1) << Msg(2) << Msg(3) << Msg(4);
    EXPECT_EQ(Text(), first);
  }
}

TEST_F(PatternSections, ConstantWavelengthValuesAndKeywords) {
  ASSERT_NE(Read_Text(kCw), 0);
  ASSERT_TRUE(At_Phase_Blocks());
  const Pattern_Instrument& in = Inst(1);
  EXPECT_FLOAT_EQ(in.Weight[1], 0.5f);
  EXPECT_EQ(in.Ratio_Sign, 1);
  EXPECT_EQ(in.Iabscor, 4);
  EXPECT_FLOAT_EQ(in.muR, 0.3f);
  EXPECT_FLOAT_EQ(in.muR2, 0.3f);   // 0 < Ratio < 1 and no second muR
  EXPECT_FLOAT_EQ(in.Wdt, 3.0f);
  EXPECT_FLOAT_EQ(PG().V(13, 1), 0.5f);   // VARY ratio
  EXPECT_FLOAT_EQ(PG().C(13, 1), 1.0f);
  // VARY backgd: the points outside the excluded regions; a refined code is kept.
  EXPECT_FLOAT_EQ(PG().C(14, 1), 1.0f);   // 12 lies outside 0-11
  EXPECT_FLOAT_EQ(PG().C(15, 1), 0.0f);   // 30 inside 25-35
  EXPECT_FLOAT_EQ(PG().C(16, 1), -7.0f);
  EXPECT_FLOAT_EQ(PG().C(17, 1), 1.0f);
  EXPECT_TRUE(in.Background_Refined);
  EXPECT_EQ(Pcr_Model_State().Head.Refined_Parameter_Count, 3);
  EXPECT_FLOAT_EQ(PG().C(1, 1), 11.0f);   // VARY zero keeps a code already given
  EXPECT_FLOAT_EQ(PG().C(3, 1), 0.0f);    // FIX sysin
  ASSERT_EQ(in.Scattering.size(), 2u);
  EXPECT_EQ(in.Scattering[0].Name, "FE");
  EXPECT_FLOAT_EQ(in.Scattering[0].Coeff[8], 1.5f);
  ASSERT_EQ(in.Extra_Pairs.size(), 1u);
  EXPECT_EQ(in.Scattering[1].Name, "O2-");   // only kind 0 names are lowered
  const std::string out = Text();
  EXPECT_NE(out.find(" 1.540560 1.544390 -0.50000   40.000  3.0000  0.9100 -0.3000   80.00    0.0000  0.3000\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("     60.0000       120.0000         -7.00\n"), std::string::npos) << out;
  EXPECT_NE(out.find("     1.50000      2.50000      0.00000"), std::string::npos) << out;   // the extra pair stays
}

// An excluded region given from its high end is the same region: the background point at 30
// inside it stays fixed under VARY backgd, and the region is written back low end first.
// (Read as it stood, 35 to 25 excluded nothing and the run fitted the points it named.)
TEST_F(PatternSections, ExcludedRegionsGivenEitherWayRound) {
  struct Case {
    const char* line;
    float lo, hi, code_at_30;
  } cases[] = {
      {" 25.00  35.00\n", 25.0f, 35.0f, 0.0f},
      {" 35.00  25.00\n", 25.0f, 35.0f, 0.0f},
      {" 30.00  30.00\n", 30.0f, 30.0f, 0.0f},
      {" 40.00  31.00\n", 31.0f, 40.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = kCw;
    text.replace(text.find(" 25.00  35.00\n"), 14, c.line);
    ASSERT_NE(Read_Text(text), 0);
    ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
    ASSERT_EQ(Inst(1).Excluded.size(), 2u);
    EXPECT_FLOAT_EQ(Inst(1).Excluded[1][0], c.lo);
    EXPECT_FLOAT_EQ(Inst(1).Excluded[1][1], c.hi);
    EXPECT_FLOAT_EQ(PG().C(15, 1), c.code_at_30);
    EXPECT_NE(Text().find(fortio::Format("(2F12.2)", c.lo, c.hi)), std::string::npos) << Text();
  }
}

TEST_F(PatternSections, TimeOfFlightAndEnergyDispersiveCalibration) {
  ASSERT_NE(Read_Text(kMulti), 0);
  ASSERT_TRUE(At_Phase_Blocks()) << Msg(1) << Msg(2) << Msg(3);
  EXPECT_FLOAT_EQ(Inst(1).Bank_Two_Theta, 145.0f);
  EXPECT_NEAR(PG().V(9, 1), 2.0 * std::sin(72.5 * M_PI / 180.0), 1e-6);
  EXPECT_FLOAT_EQ(PG().C(5, 1), 1.0f);   // VARY dtt1t: Dtt1t ...
  EXPECT_FLOAT_EQ(PG().C(2, 1), 1.0f);   // ... and Dtt1
  EXPECT_FLOAT_EQ(PG().C(10, 1), 1.0f);  // P0
  for (int s = 14; s <= 17; ++s) EXPECT_FLOAT_EQ(PG().C(s, 1), 1.0f) << s;   // back_4
  EXPECT_FLOAT_EQ(PG().C(18, 1), 0.0f);
  EXPECT_FLOAT_EQ(PG().V(32, 1), 0.0f);  // the absent pair keeps its values
  EXPECT_EQ(Pcr_Model_State().Head.Pat[0].Prf, 3);
  EXPECT_NEAR(PG().V(2, 2), 12.398419 / (2.0 * std::sin(5.0 * M_PI / 180.0)), 1e-3);
  EXPECT_EQ(Inst(2).Background_Profile_Count, 2);
  EXPECT_EQ(Inst(2).Background_Profile_Codes[1], "prof2");
  EXPECT_FLOAT_EQ(PG().V(32, 3), 1.0f);  // Debye-like terms below 1e-5 become 1
  EXPECT_FLOAT_EQ(Inst(4).Fourier_Window, 20.0f);
  ASSERT_EQ(Inst(1).Scattering.size(), 2u);
  EXPECT_EQ(Inst(1).Scattering[0].Table.size(), 2u);
  EXPECT_EQ(Inst(1).Scattering[1].Name, "Si");   // neutron length: kept as written
}

// SinTheta/L(min) and (max) given the other way round are the same range, low end first
// (as they stood, the intensity files kept no reflection and the run stopped on "Zero
// reflections!!").
TEST_F(PatternSections, LaueRangeGivenEitherWayRound) {
  struct Case {
    const char* line;
    float lo, hi;
  } cases[] = {{"    2    4    1    1   0.0  0.8  0.0\n", 0.0f, 0.8f},
               {"    2    4    1    1   0.8  0.0  0.0\n", 0.0f, 0.8f},
               {"    2    4    1    1   0.5  0.5  0.0\n", 0.5f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string text = kLaue;
    text.replace(text.find("    2    4    1    1   0.0  0.8  0.0\n"), 37, c.line);
    ASSERT_NE(Read_Text(text), 0);
    ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
    EXPECT_FLOAT_EQ(Inst(1).Thmin, c.lo);
    EXPECT_FLOAT_EQ(Inst(1).Thmax, c.hi);
  }
}

// Names as long as the reader takes (80 columns for an intensity file, 68 after the
// histogram keyword and its blank) are written so that they read back whole.
TEST_F(PatternSections, LongFileNamesReadBackWhole) {
  // The spectrum file's name may fill the 69 columns after the keyword.
  const std::pair<std::size_t, std::size_t> lengths[] = {{74, 66}, {75, 67}, {76, 68}, {79, 69}, {80, 69}};
  for (const auto& [laue, spectrum] : lengths) {
    const std::string hkl = std::string(laue - 4, 'h') + ".hkl", his = std::string(spectrum - 4, 'f') + ".his";
    Put_File(hkl, "");
    Put_File(his, "");
    const std::string text = "COMM long names\n" + kJob1 +
        "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0\n" + kOut1 +
        "    1    2    0    0   0.0  0.8  0.0\n" + hkl + "\nW_HISTOGRAM" + his + "\n  2 0.1 1 1 1 1\n  0\n";
    ASSERT_NE(Read_Text(text), 0);
    ASSERT_TRUE(At_Phase_Blocks()) << laue << Msg(1);
    const std::string first = Text();
    ASSERT_NE(Read_Text(first), 0);
    ASSERT_TRUE(At_Phase_Blocks()) << laue << first << Msg(1);
    EXPECT_EQ(Inst(1).Intensity_Files, std::vector<std::string>{hkl}) << laue;
    EXPECT_EQ(Inst(1).Histogram_File, his);
    EXPECT_EQ(Text(), first);
  }
}

TEST_F(PatternSections, LaueBlockKeywordsAndFiles) {
  ASSERT_NE(Read_Text(kLaue), 0);
  ASSERT_TRUE(At_Phase_Blocks()) << Msg(1) << Msg(2) << Msg(3);
  const Pattern_Instrument& in = Inst(1);
  EXPECT_EQ(in.Intensity_Files, (std::vector<std::string>{"laue1.hkl", "laue2.hkl"}));
  EXPECT_FLOAT_EQ(in.Delta_SinT_Lamb, 0.01f);
  EXPECT_FLOAT_EQ(in.Lambda_min, 0.7f);
  EXPECT_FLOAT_EQ(in.Lambda_max, 1.2f);
  EXPECT_TRUE(in.Multiphase);
  for (int s = 1; s <= 3; ++s) EXPECT_FLOAT_EQ(PG().C(s, 1), 1.0f) << s;   // eff_3
  EXPECT_FLOAT_EQ(PG().C(4, 1), 0.0f);
  EXPECT_FLOAT_EQ(PG().C(17, 1), 1.0f);   // abs_2
  EXPECT_FLOAT_EQ(PG().C(30, 1), 1.0f);
  EXPECT_FLOAT_EQ(PG().C(41, 1), 1.0f);   // FIX flux_3 clears from slot 43 on
  EXPECT_FLOAT_EQ(PG().C(42, 1), 21.0f);
  EXPECT_FLOAT_EQ(PG().C(43, 1), 0.0f);
  ASSERT_NE(Read_Text(kFluxFile), 0);
  ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
  EXPECT_EQ(Inst(1).Histogram_File, "flux.his");
}

// A count after eff_, flux_ or abs_ that its keyword cannot take is said, naming the file and
// its line: one above the coefficients there are is taken as their number, any other is
// ignored. A negative count on the FIX line once reached the codes before the keyword's own
// (a FIX flux_-30 or abs_-5 fixed the absorption codes that abs_2 set refined).
TEST_F(PatternSections, LaueKeywordCountsOutsideTheirRangeAreSaid) {
  struct Case {
    std::string vary, fix, note;
    std::vector<std::pair<int, float>> codes;   // slot, code after the reading
  } cases[] = {
      {"VARY eff_15 abs_2", "FIX flux_3", "line 11 of run.pcr: the count after eff_ on the VARY line, 15, is outside 0 to 11: it is taken as 11",
       {{1, 1.0f}, {11, 1.0f}, {12, 0.0f}}},
      {"VARY flux_300", "FIX abs_3", "line 11 of run.pcr: the count after flux_ on the VARY line, 300, is outside 0 to 260: it is taken as 260",
       {{41, 1.0f}, {300, 1.0f}}},
      {"VARY abs_13", "FIX flux_3", "line 11 of run.pcr: the count after abs_ on the VARY line, 13, is outside 1 to 12: abs_ is ignored",
       {{17, 0.0f}, {29, 0.0f}}},
      {"VARY eff_3 abs_2", "FIX flux_-30", "line 12 of run.pcr: the count after flux_ on the FIX line, -30, is outside 0 to 260: flux_ is ignored",
       {{3, 1.0f}, {17, 1.0f}, {30, 1.0f}, {42, 21.0f}}},
      {"VARY eff_3 abs_2", "FIX abs_-5", "line 12 of run.pcr: the count after abs_ on the FIX line, -5, is outside 0 to 12: abs_ is ignored",
       {{17, 1.0f}, {18, 1.0f}, {29, 1.0f}, {30, 1.0f}}},
  };
  for (const Case& c : cases) {
    std::string text = kLaue;
    text.replace(text.find("VARY eff_3 abs_2 multiphase"), 27, c.vary);
    text.replace(text.find("FIX flux_3"), 10, c.fix);
    sink_.lines.clear();
    ASSERT_NE(Read_Text(text), 0) << c.vary << " / " << c.fix;
    ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
    bool said = false;
    for (const std::string& l : sink_.lines) said = said || l == " => WARNING: " + c.note;
    EXPECT_TRUE(said) << c.note;
    for (const auto& [slot, code] : c.codes) EXPECT_FLOAT_EQ(PG().C(slot, 1), code) << c.vary << " / " << c.fix << ": slot " << slot;
  }
}

TEST_F(PatternSections, FaultsAndCountsFromTheFile) {
  struct Case {
    std::string text;
    int code;
    std::string message;   // expected in message line 1
  } cases[] = {
      {"COMM t\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + kOut1 +
           " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1 0.1 1 1 1 1 1 0.02 100\n 0\n 0 0 0 0 0 0 0 0 2\n"
           " 11 1 1 1 1 1 1 1 1 1 1\n",
       100, " Too many profiles contributing to background of pattern#   1"},
      {"COMM t\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + kOut1 +
           " 1.54 1.54 0 40 8 0.91 0 0 0 0\nVARY back_9\n 1 0.1 1 1 1 1 1 0.02 100\n 0\n 0 0 0 0 0 0 0 0 0\n"
           " 1 2 3 4 5 6\n 0 0 0 0 0 0\n",
       100, " Count after back_ on the VARY line of pattern 1:9"},
      {"COMM t\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 10 0 0 0\n" + kOut1 + " 1 0 0 0 0 1 0\nnone.hkl\n", 100,
       " The LAUE reflection file: none.hkl does not exist! -> Pattern#  1"},
      {"COMM t\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 10 0 0 0\n" + kOut1 + " 101 0 0 0 0 1 0\n", 100,
       " Number of intensity files (Laue_Sets):101"},
      {"COMM t\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + kOut1 +
           " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1 0.1 1 1 1 1 1 0.02 100\n 5000\n",
       100, " Number of refined parameters:5000"},
      {"COMM t\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + kOut1 +
           " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1 0.1 1 1 1 1 1 0.02 100\n 0\n 0 0 0 0 0 0 0 0 0\n 1 2 3\n",
       -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read_Text(c.text), c.code) << c.text;
    if (!c.message.empty()) {
      EXPECT_EQ(Msg(1), c.message) << c.text;
    }
  }
}

TEST_F(PatternSections, RunKindsThatHaveNoPatternBlock) {
  // Cry 4: no pattern block, count and limits 0; Job 2 sets the count to 0.
  const std::string sx = "COMM sx\n" + kJob1 + " 0 7 1 0 0 0 0 0 0 0 0 0 0 3 4 0 0 0 0\n" + kOut1 +
                         " 1 0.1 1 1 1 1\n 12\n";
  ASSERT_NE(Read_Text(sx), 0);
  ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
  EXPECT_EQ(Pcr_Model_State().Head.Refined_Parameter_Count, 0);
  EXPECT_EQ(Pcr_Model_State().Head.Nre, 0);
  const std::string pm = "COMM pm\n" + kJob1 + " 2 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n" + kOut1 +
                         " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1 0.1 1 1 1 1 1 0.02 100\n 12\n 0 0 0 0 0 0 0 0 0\n"
                         " 1 2 3 4 5 6\n 0 0 0 0 0 0\n";
  ASSERT_NE(Read_Text(pm), 0);
  ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
  EXPECT_EQ(Pcr_Model_State().Head.Refined_Parameter_Count, 0);
}

TEST(PatternAngles, SingleSinesOfBankAngles) {
  EXPECT_NEAR(Asind_sp(0.95f), 71.8051f, 1e-3);
  EXPECT_EQ(Asind_sp(1.5f), 90.0f);
  EXPECT_EQ(Asind_sp(-1.5f), -90.0f);
  EXPECT_NEAR(Sind_sp(30.0f), 0.5f, 1e-7);
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// The VARY and FIX lines of one file are not carried into the next one read in the process.
TEST_F(PatternSections, VaryAndFixTextsDoNotSurviveTheNextFile) {
  ASSERT_NE(Read_Text(kCw), 0);
  ASSERT_TRUE(Inst(1).Vary);
  std::string plain = kCw;
  plain.replace(plain.find("VARY backgd ratio zero\n"), 23, "");
  plain.replace(plain.find("FIX sysin\n"), 10, "");
  ASSERT_NE(Read_Text(plain), 0);
  ASSERT_TRUE(At_Phase_Blocks()) << Msg(1);
  EXPECT_FALSE(Inst(1).Vary);
  EXPECT_FALSE(Inst(1).Fix);
  EXPECT_EQ(Text().find("VARY"), std::string::npos);
}

}  // namespace
}  // namespace rivano
