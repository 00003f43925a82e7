/*
 * Runs the writers of the data file lines and of the pattern conditions on a small model, and
 * compares the listing (unit 7), the summary (unit 8) and the captured screen with the expected
 * text. Besides writing text, Write_Pattern_Conditions sets run flags, loads the intensity
 * corrections from a .cor file and reads the numerical profile, so the tests look at that shared
 * state too. Input it refuses ends the run, seen here as a Stopped exception together with one
 * message box. Most of the cases concern the two forms of the corrections file, chosen by Cor = 1
 * or Cor = 2.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/text/fixed_text.h"
#include "refine/run/numerical_profile.h"
#include "refine/run/observed_data.h"
#include "refine/run/search_method_notes.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/pattern_conditions.h"
#include "refine/pcr/run_files.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

using stage_test::Stopped;

class Pattern_Conditions_Test : public stage_test::Stage_Test {
 protected:
  void SetUp() override {
    Stage_Test::SetUp();
    // The correction tables outlive a test, so they are emptied before each one to keep counts
    // from an earlier file out of the checks.
    Reset_Intensity_Corrections();
    pcr::H().Title = "Test run";
    pcr::Files(1).Data_Name = "pat1";
    pcr::Pat(1).Job = 0;
    Reset_Run_Files();
    // The corrections file is looked up as pat1.cor, the name the tests below give to Put_File.
    // TearDown clears the code again because the context is shared.
    Pcr_Context().Code = "pat1";
  }
  void TearDown() override {
    Pcr_Context().Code.clear();
    Stage_Test::TearDown();
  }
};

// With no patterns the listing stays empty, and the summary gets the title alone, without its
// leading word COMM.
TEST_F(Pattern_Conditions_Test, NoPatternStillWritesTheTitleToTheSummary) {
  pcr::H().NPATT = 0;
  pcr::H().Title = "COMM  A title after its word";
  Write_Data_File_Lines();
  Write_Pattern_Conditions();
  const auto sum = Records(8);
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_EQ(sum[0], " => Title:  A title after its word");
  EXPECT_TRUE(Records(7).empty());
}

TEST_F(Pattern_Conditions_Test, DataFileLineJoinsCodeAndExtension) {
  pcr::H().NPATT = 2;
  pcr::Files(2).Data_Name = "second";
  pcr::Files(2).Data_Ext = ".xy";
  // Only the second pattern gets a contribution of its own; the first is expected to print 1.00000
  // without one being set here.
  pcr::Files(2).W_PAT = 0.5f;
  Write_Data_File_Lines();
  const auto out = Records(7);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], " => DAT file code: pat1 -> Relative contribution:   1.00000");
  EXPECT_EQ(out[1], " => DAT file code: second.xy -> Relative contribution:   0.50000");
  // One record for the title, as in the test without patterns, and one for each of the two data
  // files.
  EXPECT_EQ(Records(8).size(), 3u);
}

TEST_F(Pattern_Conditions_Test, PowderXrayBlock) {
  Pattern_Header& p = pcr::Pat(1);
  p.Iwg = 7;
  p.Npr = 7;
  // A value of this size is a number of points to interpolate between, and the background line
  // below repeats it as 10. Small values such as 1, 2 or 3 select a background form instead.
  p.Nba = 10;
  p.Nor = 1;
  Write_Pattern_Conditions();
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1"));
  EXPECT_TRUE(Has(out, "    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)"));
  EXPECT_TRUE(Has(out, " => March-Dollase model for preferred orientation"));
  EXPECT_TRUE(Has(out, " => T-C-H Pseudo-Voigt function "));
  EXPECT_TRUE(Has(out, " => Global Refinement of X-ray powder diffraction data"));
  EXPECT_TRUE(Has(out, " => Conventional weights: w=1.0/Variance(yobs)"));
  EXPECT_TRUE(Has(out, " => Background linearly interpolated between the   10 points given"));
  EXPECT_TRUE(Has(out, " => The   7th default profile function was selected"));
  // The flag is a result of the call in the same way as the text: the X-ray kind follows from Job
  // = 0, set in SetUp.
  EXPECT_TRUE(Run_Flags(1).X_Ray_Pattern);
  EXPECT_TRUE(Has(Records(8), " => The   7th default profile function was selected"));
}

// The sign alone changes the method: the same 10 points are joined linearly when it is positive
// and by cubic splines when it is negative.
TEST_F(Pattern_Conditions_Test, NegativeInterpolatedBackgroundIsNotLinear) {
  pcr::Pat(1).Nba = 10;
  pcr::Pat(1).Background_Sign = -1;
  Write_Pattern_Conditions();
  const auto out = Records(7);
  EXPECT_FALSE(Has(out, "linearly interpolated"));
  EXPECT_TRUE(Has(out, " => Background interpolated by cubic splines between the   10 points given"));
}

TEST_F(Pattern_Conditions_Test, IntegratedIntensityRunStopsAfterTheCorrectionsLine) {
  pcr::H().Cry = 1;
  pcr::Pat(1).Cor = 1;
  units_test::Put_File("pat1.cor", "header\n1 2\n3 4\n");
  Write_Pattern_Conditions();
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Refinement/Calculation of X-ray integrated intensity data (Laue or Monochromatic)"));
  // The corrections line has to be the last record: for integrated intensities the block ends
  // there, before the weights that a powder pattern lists.
  EXPECT_EQ(out.back(), " => Intensities corrections in file *.cor");
  EXPECT_FALSE(Has(out, "weights"));
  EXPECT_EQ(Intensity_Corrections(1).Count, 2);
}

TEST_F(Pattern_Conditions_Test, SpecialBackgroundFlag) {
  struct Case {
    int nba, sign;
    bool special;
  } cases[] = {{1, 1, true}, {1, -1, false}, {2, -1, true}, {3, -1, true}, {2, 1, false}, {0, 1, false},
               {10, -1, false}};
  // The cases share one flag, and one that expects false follows directly on one that expects
  // true, so each call has to set the flag afresh and not merely raise it.
  for (const Case& c : cases) {
    pcr::Pat(1).Nba = c.nba;
    pcr::Pat(1).Background_Sign = c.sign;
    Write_Pattern_Conditions();
    EXPECT_EQ(Run_Flags(1).Special_Background, c.special) << c.nba << " " << c.sign;
  }
}

TEST_F(Pattern_Conditions_Test, InvalidJobStops) {
  pcr::Pat(1).Job = -5;
  EXPECT_THROW(Write_Pattern_Conditions(), Stopped);
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_EQ(screen.boxes[0], " Invalid JOBTYP");
}

// In this form no count is given in the file, so the table's capacity of 150 is the limit. Of the
// 160 pairs the last 10 are dropped and the run goes on, whereas a stated count of 151 in the
// second form stops it.
TEST_F(Pattern_Conditions_Test, PairsOfTheFirstCorrectionFormStopAt150) {
  std::string text = "header\n";
  for (int k = 1; k <= 160; ++k) text += std::to_string(k) + " " + std::to_string(2 * k) + " 99\n";
  units_test::Put_File("pat1.cor", text);
  pcr::Pat(1).Cor = 1;
  Write_Pattern_Conditions();
  const Intensity_Correction_Table& t = Intensity_Corrections(1);
  EXPECT_EQ(t.Count, 150);
  // Pair 150 is the line "150 300 99" and lands at index 149.
  EXPECT_EQ(t.A[149], 150.0f);
  EXPECT_EQ(t.B[149], 300.0f);
  EXPECT_EQ(t.B[0], 2.0f);   // the third value of a line is not read
}

TEST_F(Pattern_Conditions_Test, SecondCorrectionFormReadsCoefficientsAndDeviations) {
  pcr::Pat(1).Cor = 2;
  // The second line gives form 2, code 1 and 3 corrections. Form 2 takes two numbers per
  // correction, coefficient then deviation, and reads on across line ends: 1.5 with 0.1, 2.5 with
  // 0.2, 3.5 with 0.3.
  units_test::Put_File("pat1.cor", "header\n2 1 3\n1.5 0.1 2.5\n 0.2 3.5 0.3\n");
  Write_Pattern_Conditions();
  const Intensity_Correction_Table& t = Intensity_Corrections(1);
  EXPECT_EQ(t.Form, 2);
  EXPECT_EQ(t.Code, 1);
  ASSERT_EQ(t.Count, 3);
  EXPECT_FLOAT_EQ(t.B[2], 3.5f);
  EXPECT_FLOAT_EQ(t.A[2], 0.3f);

  // Form 1 has a coefficient only, so two corrections need two numbers. The second call also shows
  // that the count of 3 from the earlier file is replaced.
  units_test::Put_File("pat1.cor", "header\n1 1 2\n1.5\n2.5\n");
  Write_Pattern_Conditions();
  EXPECT_EQ(Intensity_Corrections(1).Count, 2);
  EXPECT_FLOAT_EQ(Intensity_Corrections(1).B[1], 2.5f);
}

// A line longer than the units read (the header, a pair) ended the table of the first form
// there, or left it empty: the run stops naming it.
TEST_F(Pattern_Conditions_Test, ALineLongerThanTheUnitsReadStops) {
  pcr::Pat(1).Cor = 1;
  // Four characters more than the 1048576 that the message gives as the limit.
  const std::string huge(1048580, ' ');
  for (const auto& [text, line] : {std::pair<std::string, int>{huge + "\n1 2\n", 1}, {"header\n1 2\n" + huge + "\n3 4\n", 3}}) {
    SCOPED_TRACE(line);
    units_test::Put_File("pat1.cor", text);
    screen.boxes.clear();
    EXPECT_THROW(Write_Pattern_Conditions(), Stopped);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0], " Error reading the intensity corrections in file: pat1.cor");
    EXPECT_TRUE(Has(screen.lines, " => Line " + std::to_string(line) +
                                      " of the file pat1.cor cannot be read: a line is longer than 1048576 characters"));
    // The corrections unit has to be closed even though the call ended in an exception; otherwise
    // it would still be open when the next case writes and reads pat1.cor.
    EXPECT_FALSE(units::Inquire_Unit(25).opened);
  }
}

// A pair of the first form that does not read ended the table there, the pairs after it lost
// without a word: it stops the run naming its line and the value refused. Blank lines or a
// text after the last pair still end the table.
TEST_F(Pattern_Conditions_Test, PairsThatDoNotReadStopTheRun) {
  pcr::Pat(1).Cor = 1;
  const struct {
    const char* line;
    const char* says;   // empty: the table ends after the line, with count pairs
    int count = 2;
    const char* note = "";   // what the run says of the line
  } cases[] = {
      {"", ""},
      {"end of the table", ""},
      // read list-directed: the pair 3 5, the rest of the line not used, and told
      {"3,5 4", "", 3, " => WARNING: line 4 of pat1.cor holds 3 values where 2 are read: is a decimal comma meant?"},
      {"3, 5", "", 3},
      {"3 1E", "Line 4 of the file pat1.cor is no pair of the corrections ('3 1E'): '1E' is no number"},
      {"3", "Line 4 of the file pat1.cor is no pair of the corrections ('3'): it holds fewer than 2 values: value 2 is missing"},
      {"next pairs", "Line 4 of the file pat1.cor is no pair of the corrections ('next pairs'): 'next' is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    units_test::Put_File("pat1.cor", std::string("header\n1 2\n3 4\n") + c.line + (*c.says ? "\n5 6\n" : "\n\n"));
    screen.boxes.clear();
    // Without this a warning from an earlier case could satisfy the check of the current one.
    screen.lines.clear();
    if (*c.says == 0) {
      Write_Pattern_Conditions();
      EXPECT_EQ(Intensity_Corrections(1).Count, c.count);
      if (*c.note) {
        EXPECT_TRUE(Has(screen.lines, c.note)) << ::testing::PrintToString(screen.lines);
      }
      continue;
    }
    EXPECT_THROW(Write_Pattern_Conditions(), Stopped);
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_EQ(screen.boxes[0], " Error reading the intensity corrections in file: pat1.cor");
    EXPECT_TRUE(Has(screen.lines, std::string(" => ") + c.says)) << ::testing::PrintToString(screen.lines);
    EXPECT_FALSE(units::Inquire_Unit(25).opened);
  }
}

// Counts beyond the table, short tables, a missing file: the run stops with a message that
// names the line, or where the file ends and the value missing.
TEST_F(Pattern_Conditions_Test, BadCorrectionFilesStop) {
  pcr::Pat(1).Cor = 2;
  // The value number in a message counts all numbers after the form line. With two per correction,
  // correction 3 has its coefficient at value 5 and its deviation at value 6; with one per
  // correction, it is value 3. A count may run from 0 to 150, so 151 and -1 are both refused,
  // before any correction is looked at.
  const struct {
    const char* text;
    const char* box;
    std::string says;   // on the screen (empty: the box says it all)
  } cases[] = {
      {"header\n1 1 151\n", "out of range (0 to 150): 151 at line 2 of file: pat1.cor", ""},
      {"header\n1 1 -1\n", "out of range", ""},
      {"header\n2 1 3\n1 2 3 4\n", "Error reading",
       " => the file pat1.cor ends after its line 3: the 3 corrections cannot be read (it ends before value 5, the "
       "coefficient of correction 3)"},
      {"header\n2 1 3\n1 2 3 4 5\n", "Error reading",
       " => the file pat1.cor ends after its line 3: the 3 corrections cannot be read (it ends before value 6, the "
       "deviation of correction 3)"},
      {"header\n1 1 3\n1 2\n", "Error reading",
       " => the file pat1.cor ends after its line 3: the 3 corrections cannot be read (it ends before value 3)"},
      {"header\n2 1 2\n1 2\n3 x\n", "Error reading", " => line 4 of pat1.cor: the 2 corrections cannot be read ('x' is no number)"},
      {"header\nx y z\n", "Error reading the form",
       " => line 2 of pat1.cor: the form, code and number of corrections cannot be read ('x' is no number)"},
      {"header\n2 1\n", "Error reading the form",
       " => the file pat1.cor ends after its line 2: the form, code and number of corrections cannot be read (it ends before "
       "value 3)"},
      {"header\n", "Error reading the form",
       " => the file pat1.cor ends after its line 1: the form, code and number of corrections cannot be read (it ends before "
       "value 1)"},
      {"", "Error reading the form",
       " => the file pat1.cor is empty: the form, code and number of corrections cannot be read (it ends before value 1)"},
  };
  for (const auto& c : cases) {
    units_test::Put_File("pat1.cor", c.text);
    screen.boxes.clear();
    screen.lines.clear();
    EXPECT_THROW(Write_Pattern_Conditions(), Stopped) << c.text;
    ASSERT_EQ(screen.boxes.size(), 1u);
    EXPECT_NE(screen.boxes[0].find(c.box), std::string::npos) << screen.boxes[0];
    if (!c.says.empty()) EXPECT_TRUE(Has(screen.lines, c.says)) << c.text << ::testing::PrintToString(screen.lines);
  }
  // With pat1.cor gone, the box names cor.cor as the file that could not be opened, so neither
  // file may exist in the test folder at this point.
  std::remove("pat1.cor");
  screen.boxes.clear();
  EXPECT_THROW(Write_Pattern_Conditions(), Stopped);
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_NE(screen.boxes[0].find("Error opening file: cor.cor"), std::string::npos) << screen.boxes[0];
}

// The second form read list-directed: the form line and the coefficients with commas and
// repeat counts; a last line that holds more numbers than are read is told.
TEST_F(Pattern_Conditions_Test, CorrectionsOfTheSecondFormInTheListForms) {
  pcr::Pat(1).Cor = 2;
  units_test::Put_File("pat1.cor", "header\n2,1,3\n1.5,0.1, 2*2.5\n3.5 0.3 4,5\n");
  screen.lines.clear();
  Write_Pattern_Conditions();
  const Intensity_Correction_Table& t = Intensity_Corrections(1);
  EXPECT_EQ(t.Count, 3);
  EXPECT_EQ(std::vector<float>(t.B.begin(), t.B.begin() + 3), (std::vector<float>{1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(std::vector<float>(t.A.begin(), t.A.begin() + 3), (std::vector<float>{0.1f, 2.5f, 0.3f}));
  EXPECT_TRUE(Has(screen.lines, " => WARNING: line 4 of pat1.cor holds 4 values where 2 are read: is a decimal comma meant?"))
      << ::testing::PrintToString(screen.lines);
}

// Index of the first record holding s (-1 when none).
int Index(const std::vector<std::string>& v, const std::string& s) {
  // The text may stand anywhere in a record, so callers can leave out the end of a long line.
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].find(s) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// Neutron and electron patterns get their data-kind lines at the head of their blocks, in
// the listing and the summary.
TEST_F(Pattern_Conditions_Test, DataKindLinesOfNeutronAndElectronPatterns) {
  pcr::H().NPATT = 3;
  // Job -1 with Uni 1 gives neutron powder data by time of flight, Job 4 electron data, and Job 1
  // with Int set neutron integrated intensities. Int belongs to one pattern, so the three kinds
  // can stand in one run.
  pcr::Pat(1).Job = -1;
  pcr::Pat(1).Uni = 1;
  pcr::Pat(2).Job = 4;
  pcr::Pat(3).Job = 1;
  pcr::Pat(3).Int = true;
  Write_Pattern_Conditions();
  for (int u : {7, 8}) {
    SCOPED_TRACE(u);
    const auto out = Records(u);
    const int p1 = Index(out, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  1");
    const int powder = Index(out, " => Global Refinement of neutron powder data");
    const int tof = Index(out, " => Neutron Time-Of-Flight data");
    const int p2 = Index(out, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  2");
    const int electron = Index(out, " => Global Refinement of Electron diffraction data");
    const int p3 = Index(out, " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:  3");
    const int integrated = Index(out, " => Refinement/Calculation of Neutron integrated intensity");
    // Index gives -1 for a text not found. As p1 must be at least 0 and each later position must
    // be greater than the one before, the chain proves that every line is present as well as in
    // order.
    EXPECT_GE(p1, 0);
    EXPECT_LT(p1, powder);
    // The time-of-flight line must follow the powder line directly, with no record between them.
    EXPECT_EQ(tof, powder + 1);
    EXPECT_LT(tof, p2);
    EXPECT_LT(p2, electron);
    EXPECT_LT(electron, p3);
    EXPECT_LT(p3, integrated);
  }
  EXPECT_EQ(std::string(ftext::Trim(Data_Kind_Text(1))), " => Neutron Time-Of-Flight data");
}

// The numerical peak shape of profile function 8 is read with the conditions of the first
// pattern that uses it; a run without that function never looks for the file.
TEST_F(Pattern_Conditions_Test, NumericalProfileReadForProfileFunctionEight) {
  // The profile is shared by the whole process; a profile already marked as read would make the
  // check for an unread one fail.
  Reset_Numerical_Profile();
  Write_Pattern_Conditions();
  EXPECT_FALSE(Numerical_Profile().Read);
  {
    // The stream lives in a block of its own, so the file is closed and complete before the next
    // call reads it.
    std::ofstream f("global.shp");
    f << "shape of our own\n2 1\n0.5\n-0.1 1 2\n0.1 3 4\n";
  }
  pcr::H().NPATT = 2;
  pcr::Files(2).Data_Name = "pat2";
  pcr::Pat(2).Job = 0;
  // Only the second pattern uses function 8, so the read has to happen while the conditions of a
  // later pattern are written, not just for pattern 1.
  pcr::Pat(2).Npr = 8;
  Clear(7);
  Write_Pattern_Conditions();
  EXPECT_TRUE(Numerical_Profile().Read);
  EXPECT_EQ(Numerical_Profile().NP, 2);
  // The 4 is the last number of the second point's line, "0.1 3 4", so both points were read to
  // their ends.
  EXPECT_FLOAT_EQ(Numerical_Profile().Value[1][0][1], 4.0f);
  Reset_Numerical_Profile();
}

}  // namespace
}  // namespace rivano
