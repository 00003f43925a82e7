/*
 * Checks the text that the linear restraint report and the output options report leave on units 7
 * and 8, and the run1.rpa and run1.sym files made on request. The tests set switches in the global
 * control-file state, call the writer and compare the records. Because that state is shared, the
 * fixture resets the restraint tail and the run files before each test and clears the run code
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/pcr/pcr_io.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/run/restraints_output_options.h"
#include "refine/pcr/run_files.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

using stage_test::Stopped;

class Output_Options_Test : public stage_test::Stage_Test {
 protected:
  void SetUp() override {
    Stage_Test::SetUp();
    Reset_Restraints_Tail();
    Reset_Run_Files();
    Pcr_Context().Code = "run1";
    // The first four characters of the title are dropped on output: the .sym file holds " my
    // title", and the .rpa file puts TITL in their place.
    pcr::H().Title = "COMM my title";
    pcr::Pat(1).Job = 0;
  }
  void TearDown() override {
    Pcr_Context().Code.clear();
    Stage_Test::TearDown();
  }
};

TEST_F(Output_Options_Test, LinearRestraintLines) {
  Write_Linear_Restraints();
  // Without any linear restraints declared, not even the heading is written.
  EXPECT_TRUE(Records(7).empty());

  pcr::H().NLI = 2;
  Linear_Restraint one;
  one.Identifier = "Occ";
  one.Coefficients = {1.0f};
  one.Parameters = {5};
  one.Value = 0.5f;
  one.Sigma = 0.01f;
  // The copy keeps Value 0.5 and Sigma 0.01, which is why both expected restraint lines end in the
  // same numbers.
  Linear_Restraint two = one;
  two.Identifier = "Sum";
  two.Coefficients = {1.0f, -0.5f};
  two.Parameters = {12, 13};
  Restraints_Tail().Tail.Linear = {one, two};
  Write_Linear_Restraints();
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " ==>  GLOBAL LINEAR RESTRAINTS"));
  EXPECT_TRUE(Has(out, " =>  A set of  2 linear restraints have been provided:"));
  EXPECT_TRUE(Has(out, "    Restraint named: Occ      with   1 coefficients"));
  // One term is printed per coefficient, paired by position with its parameter number. Terms are
  // joined by a plus sign even when the next coefficient is negative, as the line for "Sum" shows.
  EXPECT_TRUE(Has(out, "  1.0000 * Par(  5) ->   0.50000+/-   0.01000"));
  EXPECT_TRUE(Has(out, "  1.0000 * Par( 12) + -0.5000 * Par( 13) ->   0.50000+/-   0.01000"));
}

TEST_F(Output_Options_Test, RunParametersHeader) {
  pcr::H().Rpa = 2;
  pcr::H().NPATT = 3;
  pcr::H().Nph = 2;
  for (int n = 1; n <= 3; ++n) {
    pcr::Files(n).Data_Name = "d" + std::to_string(n);
    pcr::Pat(n).Job = n - 1;
    pcr::Pat(n).Nba = 7;
  }
  Run_Start_Date_Text() = "Date: 01/02/2026  Time: 10:11:12";
  Write_Output_Options();
  const auto rpa = File_Lines("run1.rpa", 2);
  ASSERT_GE(rpa.size(), 20u);
  EXPECT_EQ(rpa[0], "TITL  my title");
  EXPECT_EQ(rpa[1], "FILES => PCR-file : run1");
  // A 20-character lead is followed by a field of 512 characters per pattern, so the name of
  // pattern 2 starts at 20 + 512 = 532.
  EXPECT_EQ(rpa[2].size(), 20u + 3 * 512);
  EXPECT_EQ(rpa[2].substr(20 + 512, 2), "d2");
  EXPECT_EQ(rpa[3].size(), 12u + 70);
  EXPECT_EQ(Count(rpa, "GLB1 "), 4);
  EXPECT_EQ(rpa[5], "GLB1     2       0       0       0       0");
  EXPECT_EQ(rpa[8], "GLB1     1       7       7       0       0       0");
  EXPECT_EQ(Count(rpa, "OUT1 "), 4);
  // Six matches 3 patterns times 2 phases; the three OUT3 records below match the patterns alone.
  EXPECT_EQ(Count(rpa, "OUT2 "), 6);
  EXPECT_EQ(Count(rpa, "OUT3 "), 3);
  EXPECT_EQ(rpa.back().substr(0, 5), "OUT3 ");
}

TEST_F(Output_Options_Test, NoRunParametersFileWithoutRpa) {
  Write_Output_Options();
  EXPECT_FALSE(units::File_Exists("run1.rpa"));
  EXPECT_FALSE(units::File_Exists("run1.sym"));
  pcr::H().Sym = 1;
  Write_Output_Options();
  EXPECT_EQ(File_Lines("run1.sym", 3), std::vector<std::string>{" my title"});
}

TEST_F(Output_Options_Test, OptionLines) {
  Pattern_Header& p = pcr::Pat(1);
  p.Ipr = 1;
  p.Ls1 = 1;
  p.Ls3 = 1;
  p.Ins = 0;
  pcr::H().Nph = 1;
  pcr::H().Mat = 1;
  // A single refined parameter gives no correlation matrix even with Mat set; the second half of
  // the test raises the count to 2 and the line appears.
  pcr::H().Refined_Parameter_Count = 1;
  Write_Output_Options();
  auto out = Records(7);
  EXPECT_TRUE(Has(out, " ==> INPUT/OUTPUT OPTIONS:"));
  EXPECT_TRUE(Has(out, " => Output Obs and Calc intensities on last cycle"));
  EXPECT_TRUE(Has(out, " => Print reflection list"));
  EXPECT_TRUE(Has(out, " => Generate file *.PRF for plot"));
  EXPECT_FALSE(Has(out, " => Output Correlation Matrix"));
  EXPECT_FALSE(Has(out, " => Print merged reflection list"));   // one phase: no merged list
  // The writer changes the model here: it clears the merged-list switch itself when there is one
  // phase, so code that runs later sees 0.
  EXPECT_EQ(p.Ls3, 0);
  EXPECT_TRUE(Has(out, " => Data supplied in free format for pattern:  1"));
  EXPECT_TRUE(Has(out, " => Base of peaks: 2.0*HW*  8.0000"));
  EXPECT_TRUE(Has(Records(8), " => Base of peaks: 2.0*HW*  8.0000"));

  pcr::H().Refined_Parameter_Count = 2;
  p.Ins = 99;
  Write_Output_Options();
  out = Records(7);
  EXPECT_TRUE(Has(out, " => Output Correlation Matrix"));
  // The message about the unknown Ins value goes to unit 8 and must stay out of unit 7.
  EXPECT_FALSE(Has(out, "Invalid instr"));
  EXPECT_TRUE(Has(Records(8), " => Invalid instr parameter for pattern:  1"));
}

TEST_F(Output_Options_Test, IntegratedIntensityRunHasOnlyTheGlobalOptions) {
  pcr::H().Cry = 1;
  pcr::Pat(1).Ipr = 1;
  Write_Output_Options();
  const auto out = Records(7);
  // Comparing the whole list proves that the pattern's Ipr switch, set above, adds no line when
  // Cry is 1.
  EXPECT_EQ(out, (std::vector<std::string>{" ==> INPUT/OUTPUT OPTIONS:", " => Generate new input file *.PCR"}));
}

TEST_F(Output_Options_Test, UnwritableRunParametersFileStops) {
  pcr::H().Rpa = 1;
  // The directory does not exist, so opening the file fails. The run must stop with one message
  // box that names the full path.
  Pcr_Context().Code = "no_such_dir/run1";
  EXPECT_THROW(Write_Output_Options(), Stopped);
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_NE(screen.boxes[0].find("no_such_dir/run1.rpa"), std::string::npos);
}

}  // namespace
}  // namespace rivano
