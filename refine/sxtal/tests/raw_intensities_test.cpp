// The raw-intensity reader: placement, filters, use codes, sums, report and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/sxtal/tests/raw_test_support.h"

namespace rivano {
namespace {

using Raw_File = raw_test::Raw_Test;

// The two data sets of the fixture crystal, read for phase 1: every filter and use code.
TEST_F(Raw_File, TwoDataSetsWithEveryFilter) {
  ASSERT_EQ(Read(), "");
  EXPECT_TRUE(Screen_Has(" => Reading Laue intensities from file " + raw_test::Data("laue_set1.int")));
  EXPECT_TRUE(Screen_Has(" => Reading Laue intensities from file " + raw_test::Data("laue_set2.int")));
  // Set 1 ends at "0 0 0"; set 2 loses (3 3 3) to d < dmin and ends at a line one value short,
  // before (1 1 0), which the run says.
  struct Row {
    int h, k, l, icod, set;
    float F2, sF2, d, lambda;
  };
  const Row rows[] = {
      {1, 2, 3, 1, 1, 100.0f, 5.0f, 1.7283f, 1.2f},    // d equal to dmin is kept
      {-1, 2, 3, 1, 1, 80.0f, 4.0f, 1.7283f, 0.8f},    // lambda at Lambda_min is inside
      {1, 0, 0, 0, 1, 50.0f, 2.0f, 5.0f, 1.5f},        // absent in P 21 21 21
      {0, 1, 1, 1, 1, 4.0f, 2.0f, 4.5555f, 3.2f},      // lambda at Lambda_max is inside
      {2, 1, 1, 1, 1, 40.0f, 2.0f, 2.1917f, 2.0f},     // sF2 0 stored as 2
      {1, 1, 1, 0, 1, 30.0f, 3.0f, 3.3674f, 3.5f},     // outside the wavelength window
      {0, 1, 2, 1, 1, 3.9f, 2.0f, 3.0232f, 1.0f},
      {1, -2, -3, 1, 2, 90.0f, 3.0f, 1.7283f, 1.3f},
      {2, 0, 0, 1, 2, 20.0f, 1.0f, 2.5f, 2.5f},
  };
  ASSERT_EQ(D().Phase_Reflection_Count, 9);
  auto& iww = Dims().Arrays.Pattern_Arrays.IWW;
  for (int j = 1; j <= 9; ++j) {
    const Row& r = rows[j - 1];
    const int n = Slot(j);
    SCOPED_TRACE(j);
    const Reflection_Code_Fields f = Code(n, 1);
    EXPECT_EQ(f.h, r.h);
    EXPECT_EQ(f.k, r.k);
    EXPECT_EQ(f.l, r.l);
    EXPECT_EQ(f.phase, 1);
    EXPECT_GT(A().IREFS(n, 1), 0);
    EXPECT_EQ(A().ICOD(n, 1), r.icod);
    EXPECT_EQ(A().IHKL(n, 1), 0);
    EXPECT_EQ(A().Code_ph(n, 1), 1);
    EXPECT_EQ(iww(n, 1), r.set);
    EXPECT_FLOAT_EQ(A().FOBS(n, 1), r.F2);
    EXPECT_FLOAT_EQ(A().SIGM(n, 1), r.sF2);
    EXPECT_FLOAT_EQ(A().HALFL(n, 1), r.d);
    EXPECT_FLOAT_EQ(A().REFS(n, 4, 1), 0.5f / r.d);
    EXPECT_FLOAT_EQ(A().REFS(n, 5, 1), r.lambda);
    EXPECT_FLOAT_EQ(A().REFS(n, 3, 1), 4.0f * (r.d / r.lambda) * (r.d / r.lambda));
  }
  // The raw columns of the first line of each set.
  EXPECT_FLOAT_EQ(A().HALFG(Slot(1), 1), 0.11f);
  EXPECT_FLOAT_EQ(A().ALFI(Slot(1), 1), 0.55f);
  EXPECT_FLOAT_EQ(A().BETI(Slot(1), 1), 12.0f);
  EXPECT_FLOAT_EQ(A().SL_I(Slot(1), 1), 0.81f);
  EXPECT_FLOAT_EQ(A().DL_I(Slot(1), 1), 0.91f);
  EXPECT_FLOAT_EQ(A().BETI(Slot(8), 1), 30.0f);
  EXPECT_FLOAT_EQ(A().DL_I(Slot(8), 1), 0.72f);
  // Nothing below the block.
  EXPECT_EQ(A().IREFS(Slot(10), 1), 0);

  // Observed (F2 >= 2 sF2, use code not 0): 100, 80, 4 (at the limit), 40, 90, 20.
  const Int_Phase_Data& d = D();
  EXPECT_EQ(d.Nobs, 6);
  EXPECT_EQ(d.Fundamental.N, 6);
  EXPECT_EQ(d.Satellite.N, 0);
  EXPECT_EQ(d.Itypdata, 0);
  EXPECT_FLOAT_EQ(static_cast<float>(d.All.SumF2), 334.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(d.All.SumF2w), 400.0f + 400.0f + 4.0f + 400.0f + 900.0f + 400.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(d.Fundamental.SumF2), 334.0f);
  const float sumf = 10.0f + std::sqrt(80.0f) + 2.0f + std::sqrt(40.0f) + std::sqrt(90.0f) + std::sqrt(20.0f);
  EXPECT_NEAR(d.All.SumF, sumf, 1e-4);
  EXPECT_NEAR(d.Fundamental.SumF, sumf, 1e-4);
  EXPECT_NEAR(d.Mean_Variance, (25.0 + 16.0 + 4.0 + 4.0 + 9.0 + 1.0) / 6.0, 1e-5);

  const std::vector<std::string> out = Listing();
  const std::string told = " => WARNING: line 7 of the raw intensity file " + raw_test::Data("laue_set1.int") +
                           ": reflection (   2   1   1) has no usable sigma (0.0000): 2.0000 is used";
  EXPECT_TRUE(Screen_Has(told));
  const std::vector<std::string> expected = {
      "",
      " => Reading Laue (or monochromatic) raw intensity data:",
      " => Only reflections with d > dmin:  1.7283 Angstroms are considered",
      " -> Reflection: (   1   0   0) with intensity:       50.00(        2.00)  of set  1 is forbidden (excluded)",
      // The sigma 0 of (2 1 1) is named with its file and line, in the listing and on the screen.
      told,
      " -> Reflection: (   1   1   1) with intensity:       30.00(        3.00)  of set  1 is excluded",
      "    because it is outside then considered wavelength range. Observed Lambda = 3.50000",
      " => WARNING: line 6 of " + raw_test::Data("laue_set2.int") +
          ": the line cannot be read as a reflection (the line needs 12 values, it holds 11: value 12 is missing): '0   2   0    10.0   1.0   "
          "0.24  3.0000  0.68  36.0  2.60  0.77': the data set ends there, the line of data after it is not read",
      " -> Reflections included only when F2> 2.0* sF2",
      " -> Nobserv (I>n*sigma):      6 -> Total Number of reflections:          9",
      fortio::Format("(3(A,F12.1))", " -> SumF:", sumf, " SumF2:", 334.0f, " SumF2w:", 2504.0f),
      "",
      " => Weighting Scheme:",
      " => Conventional weight: w(H)=1.0/Variance(GobsH)",
      "",
  };
  EXPECT_EQ(out, expected);
}

// The later phases of the pattern read nothing and pass with an empty block; a new run reads
// the data sets again.
TEST_F(Raw_File, SecondPhaseOfThePatternReadsNothing) {
  ASSERT_EQ(Read(1, 1), "");
  sink_.lines.clear();
  s.Dmin = 0.0f;
  ASSERT_EQ(Read(1, 2), "");
  EXPECT_FALSE(Screen_Has("Reading Laue intensities"));
  EXPECT_EQ(D(2).Phase_Reflection_Count, 0);
  EXPECT_EQ(D(2).Nobs, 0);
  EXPECT_EQ(D(2).All.SumF, 0.0);
  EXPECT_TRUE(Listing_Has(" -> Nobserv (I>n*sigma):      0 -> Total Number of reflections:          0"));
  EXPECT_EQ(D(1).Phase_Reflection_Count, 9);

  Reset_Raw_Intensities();
  ASSERT_EQ(Read(1, 1), "");
  // dmin 0 now: (3 3 3) is kept as well.
  EXPECT_EQ(D(1).Phase_Reflection_Count, 10);
}

// Phases 9 to 16 carry the phase in a negative code.
TEST_F(Raw_File, HighPhaseNumbersGiveNegativeCodes) {
  ASSERT_EQ(Read(1, 9), "");
  EXPECT_LT(A().IREFS(Slot(1), 1), 0);
  EXPECT_EQ(Code(Slot(1), 1).phase, 9);
  EXPECT_EQ(Code(Slot(1), 1).h, 1);
}

// An absent reflection keeps use code 1 unless the phase's job is 0, 4 or 10; then magnetic
// symmetry or representations make it -1, and otherwise it is excluded.
TEST_F(Raw_File, UseCodeOfAnAbsentReflectionByJob) {
  struct Case {
    int jbt;
    bool mag;
    int ireps, icod;
  };
  const Case cases[] = {{0, false, 0, 0},  {4, false, 0, 0},  {10, false, 0, 0}, {0, true, 0, -1},
                        {10, false, 2, -1}, {-10, false, 0, 1}, {1, false, 0, 1},  {15, false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jbt);
    Reset_Raw_Intensities();
    s.Jbt = c.jbt;
    s.Mag_Symmetry = c.mag;
    s.Ireps = c.ireps;
    ASSERT_EQ(Read_Text("absent\n 1 0 0  50 2  0 5.0 0 0 1.5 0 0\n"), "");
    EXPECT_EQ(A().ICOD(Slot(1), 1), c.icod);
  }
}

// Optional columns: the propagation-vector index and the phase code (14 values a line).
TEST_F(Raw_File, SatellitesAndPhaseCodes) {
  s.Nvk = 1;
  s.Multiphase = true;
  s.Dmin = 0.0f;
  s.Rmub = 1.0f;
  ASSERT_EQ(Read_Text("satellites\n"
                      " 1 2 3 0  100 5  0 1.7283 0 0 1.2 0 0  1.9\n"
                      " 1 2 3 1   50 5  0 1.7283 0 0 1.2 0 0  2.0\n"
                      " 0 0 0 1   50 5  0 3.0    0 0 1.2 0 0 -3.7   values after the last are ignored\n"
                      " 0 0 0 0\n"
                      " 2 0 0 0   20 1  0 2.5    0 0 1.2 0 0  1\n"),
            "");
  ASSERT_EQ(D().Phase_Reflection_Count, 3);
  EXPECT_EQ(A().IHKL(Slot(1), 1), 0);
  EXPECT_EQ(A().IHKL(Slot(2), 1), 1);
  EXPECT_EQ(A().IHKL(Slot(3), 1), 1);
  EXPECT_EQ(A().Code_ph(Slot(1), 1), 1);
  EXPECT_EQ(A().Code_ph(Slot(2), 1), 2);
  EXPECT_EQ(A().Code_ph(Slot(3), 1), -3);
  const Int_Phase_Data& d = D();
  EXPECT_EQ(d.Nobs, 3);
  EXPECT_EQ(d.Fundamental.N, 1);
  EXPECT_EQ(d.Satellite.N, 2);
  EXPECT_FLOAT_EQ(static_cast<float>(d.Fundamental.SumF2), 100.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(d.Satellite.SumF2), 100.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(d.Satellite.SumF2w), 200.0f);
  EXPECT_NEAR(d.Satellite.SumF, 2.0 * std::sqrt(50.0), 1e-4);
  EXPECT_NEAR(d.Fundamental.SumF, 10.0, 1e-5);
}

// The weighting report by scheme; unit weights divide the weighted sums by the mean variance
// (the fundamental and satellite ones only for a phase with propagation vectors).
TEST_F(Raw_File, WeightingSchemes) {
  const std::string text = "w\n 1 2 3 0 100 5 0 1.7283 0 0 1.2 0 0\n 1 2 3 1 40 2 0 1.7283 0 0 1.2 0 0\n";
  struct Case {
    int iwg, nvk;
    std::vector<std::string> tail;
    float sumf2w, fund_f2w;
  };
  const Case cases[] = {
      {0, 0, {" => Conventional weight: w(H)=1.0/Variance(GobsH)", ""}, 400.0f, 400.0f},
      {3, 0, {" => Conventional weight: w(H)=1.0/Variance(GobsH)", ""}, 400.0f, 400.0f},
      {2, 0, {" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)", ""}, 400.0f, 400.0f},
      {1, 0, {" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance",
              "    Mean Variance for unit Weighting:        25.0"}, 16.0f, 400.0f},
      {1, 1, {" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance",
              "    Mean Variance for unit Weighting:        14.5"}, 800.0f / 14.5f, 400.0f / 14.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iwg * 10 + c.nvk);
    Reset_Raw_Intensities();
    units::Open_Options fresh;
    fresh.status = "replace";
    ASSERT_EQ(units::Open(7, "run.out", fresh), 0);
    s.Iwg = c.iwg;
    s.Nvk = c.nvk;
    s.Dmin = 0.0f;
    ASSERT_EQ(Read_Text(c.nvk ? text : "w\n 1 2 3 100 5 0 1.7283 0 0 1.2 0 0\n"), "");
    const std::vector<std::string> out = Listing();
    ASSERT_GE(out.size(), c.tail.size());
    const std::vector<std::string> tail(out.end() - static_cast<long>(c.tail.size()), out.end());
    EXPECT_EQ(tail, c.tail);
    EXPECT_FLOAT_EQ(static_cast<float>(D().All.SumF2w), c.sumf2w);
    EXPECT_FLOAT_EQ(static_cast<float>(D().Fundamental.SumF2w), c.fund_f2w);
  }
}

// A line is read list-directed: commas and repeat counts as blanks and values; the values
// after the last one used are passed over, and a line that holds more is told (a decimal
// comma makes two values of one, and the values after it shift: the run says so before it
// stops on what they became). An intensity or a deviation whose square no real holds is
// refused at its line, where it made the first Chi2 no finite number.
TEST_F(Raw_File, ListFormsLinesOfMoreValuesAndIntensitiesTooLarge) {
  s.Dmin = 0.0f;
  Reset_Raw_Intensities();
  sink_.lines.clear();
  units_test::Put_File("a.int", "set\n 1,2,3,100,5,0,1.7283,0,0,1.2,0,0\n 2 0 0 20 1 0 2.5 2*0 2.5 0 0\n"
                                " 0 2 0 10 1 0 3.0 0 0 2.6 0 0 9,5\n");
  s.Files = {"a.int"};
  ASSERT_EQ(Read(), "");
  EXPECT_EQ(D().Phase_Reflection_Count, 3);
  EXPECT_TRUE(Screen_Has(" => WARNING: line 4 of a.int holds 14 values where 12 are read: is a decimal comma meant?"));
  Reset_Raw_Intensities();
  sink_.lines.clear();
  units_test::Put_File("a.int", "set\n 1 2 3 100 5 0 1.7283 0 0 1.2 0 0\n 0 2 0  10 1 0 3,0 0 0 2.6 0 1\n");
  EXPECT_EQ(Read(), "Wrong d-spacing or wavelength in the raw intensity file");
  EXPECT_TRUE(Screen_Has(" => WARNING: line 3 of a.int holds 13 values where 12 are read: is a decimal comma meant?"));
  for (const char* big : {"1.0e38", "-2e19"}) {
    SCOPED_TRACE(big);
    Reset_Raw_Intensities();
    sink_.lines.clear();
    units_test::Put_File("a.int", std::string("set\n 1 2 3 100 5 0 1.7283 0 0 1.2 0 0\n 0 2 0 ") + big + " 1 0 3.0 0 0 2.6 0 1\n");
    EXPECT_EQ(Read(), "Error reading a raw intensity file");
    EXPECT_TRUE(Screen_Has(" Raw intensity file a.int, line       3: cannot be read as a reflection (the intensity F2 " +
                           ftext::Trimmed_Both(fortio::Format("(ES12.4)", std::strtof(big, nullptr))) +
                           " is too large: its square is beyond a 4-byte real)"));
  }
}

// Lines that end their data set: "0 0 0" (the reflections after it are not read), and after
// the last reflection blank lines or a closing text; the next set is still read.
TEST_F(Raw_File, LinesThatEndADataSet) {
  struct Case {
    const char* what;
    const char* line;
    const char* after;
  };
  const Case cases[] = {
      {"empty line", "", ""},
      {"blank lines", "      ", "\n   \n"},
      {"closing text", "end of the first set", "written by hand\n"},
      {"comment mark after blanks", "  ! not a comment", ""},
      {"zero reflection", " 0 0 0", " 0 2 0 10 1 0 3.0 0 0 2.6 0 0\n"},
      {"zero reflection of four values", " 0 0 0 0 0 0 0 0 0 0 0 0", " 0 2 0 10 1 0 3.0 0 0 2.6 0 0\n"},
  };
  s.Dmin = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset_Raw_Intensities();
    units_test::Put_File("a.int", std::string("first set\n 1 2 3 100 5 0 1.7283 0 0 1.2 0 0\n 2 0 0 20 1 0 2.5 0 0 2.5 0 0\n") +
                                      c.line + "\n" + c.after);
    units_test::Put_File("b.int", "second set\n 0 1 1 4 2 0 4.5555 0 0 3.2 0 0\n");
    s.Files = {"a.int", "b.int"};
    ASSERT_EQ(Read(), "");
    ASSERT_EQ(D().Phase_Reflection_Count, 3);
    EXPECT_EQ(Code(Slot(3), 1).l, 1);
    EXPECT_EQ(Dims().Arrays.Pattern_Arrays.IWW(Slot(3), 1), 2);
  }
}

// A line of data whose value the rule for numbers refuses, or a text that reflections
// follow, stops the run naming the file, the line and the value: it ended its set, the
// reflections after it lost without a word. A line of data short of its values ends its set
// as its Part says, and the run says so, naming the line and the lines of data not read.
TEST_F(Raw_File, LinesOfDataThatDoNotReadStopTheRunOrEndTheSetSaidSo) {
  struct Case {
    const char* what;
    const char* line;
    const char* why;
    bool stops;
  };
  const Case cases[] = {
      {"one value too few", " 0 2 0  10 1 0 3.0 0 0 2.6 0", "the line needs 12 values, it holds 11: value 12 is missing", false},
      {"slash before the last value", " 0 2 0  10 1 0 3.0 0 0 2.6 0 /",
       "the line needs 12 values: a slash ends the values before value 12", false},
      {"a null", " 0 2 0  10,,0 3.0 0 0 2.6 0 1", "the line needs 12 values: value 5 is a null", false},
      {"not a finite number", " 0 2 0  10 1 0 3.0 0 0 NaN 0 1", "'NaN' is no finite number", true},
      {"real index", " 0 2.5 0  10 1 0 3.0 0 0 2.6 0 1", "'2.5' is no number", true},
      {"text", "second half", "'second' is no number", true},
  };
  s.Dmin = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset_Raw_Intensities();
    sink_.lines.clear();
    units_test::Put_File("a.int", std::string("first set\n 1 2 3 100 5 0 1.7283 0 0 1.2 0 0\n") + c.line +
                                      "\n 2 0 0 20 1 0 2.5 0 0 2.5 0 0\n");
    s.Files = {"a.int"};
    std::string screen;
    if (c.stops) {
      EXPECT_EQ(Read(), "Error reading a raw intensity file");
      for (const std::string& l : sink_.lines) screen += l + "\n";
      EXPECT_TRUE(Screen_Has(" Raw intensity file a.int, line       3: cannot be read as a reflection (" + std::string(c.why)))
          << screen;
    } else {
      EXPECT_EQ(Read(), "");
      EXPECT_EQ(D().Phase_Reflection_Count, 1);
      for (const std::string& l : sink_.lines) screen += l + "\n";
      EXPECT_NE(screen.find(" => WARNING: line 3 of a.int: the line cannot be read as a reflection (" + std::string(c.why)),
                std::string::npos)
          << screen;
      EXPECT_NE(screen.find("the data set ends there, the line of data after it is not read"), std::string::npos) << screen;
    }
    EXPECT_FALSE(units::Inquire_Unit(15).opened);
  }
}

// Lines the arrays cannot take, and files that are missing or empty, stop the run.
TEST_F(Raw_File, StopsOnLinesTheArraysCannotTake) {
  struct Case {
    const char* what;
    int nvk;
    const char* text;
    const char* box;
    const char* screen;
  };
  const Case cases[] = {
      {"index beyond the code", 0, "t\n 40000 0 0 1 1 0 2.0 0 0 1.2 0 0\n",
       "Reflection indices out of range in the raw intensity file", "line       2: indices out of range"},
      {"propagation vector not of the phase", 1, "t\n 1 0 0 2 1 1 0 2.0 0 0 1.2 0 0\n",
       "Wrong propagation vector number in the raw intensity file", "no propagation vector number 2"},
      {"negative propagation vector", 1, "t\n 1 0 0 -1 1 1 0 2.0 0 0 1.2 0 0\n",
       "Wrong propagation vector number in the raw intensity file", "no propagation vector number -1"},
      {"d of zero", 0, "t\n! c\n 1 0 0 1 1 0 0.0 0 0 1.2 0 0\n",
       "Wrong d-spacing or wavelength in the raw intensity file", "line       3: the d-spacing"},
      {"negative wavelength", 0, "t\n 1 0 0 1 1 0 2.0 0 0 -1.2 0 0\n",
       "Wrong d-spacing or wavelength in the raw intensity file", "the d-spacing and the wavelength"},
      {"title only", 0, "t\n", "Zero reflections!!",
       " No reflection read: Probably the format given in the INT file is wrong"},
      {"empty file", 0, "", "Zero reflections!!", " No reflection read"},
      // A line longer than the units read ended the set there, its reflections after it lost.
      {"a line longer than the units read", 0,
       "t\n 1 0 0 1 1 0 2.0 0 0 1.2 0 0\n                                  \n 2 0 0 1 1 0 2.0 0 0 1.2 0 0\n",
       "Error reading a raw intensity file",
       " => Line 3 of the file set.int cannot be read: a line is longer than 1048576 characters"},
      {"a title longer than the units read", 0, "                                  \n 1 0 0 1 1 0 2.0 0 0 1.2 0 0\n",
       "Error reading a raw intensity file",
       " => Line 1 of the file set.int cannot be read: a line is longer than 1048576 characters"},
  };
  s.Dmin = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset_Raw_Intensities();
    sink_.lines.clear();
    s.Nvk = c.nvk;
    // The blank line of 34 characters stands for one of more than 1048576.
    std::string text = c.text;
    if (const std::size_t at = text.find(std::string(34, ' ') + "\n"); at != std::string::npos)
      text.replace(at, 34, std::string(1048580, ' '));
    EXPECT_EQ(Read_Text(text), c.box);
    EXPECT_TRUE(Screen_Has(c.screen));
    EXPECT_FALSE(units::Inquire_Unit(15).opened);
  }
  Reset_Raw_Intensities();
  s.Files = {"missing.int"};
  EXPECT_EQ(Read(), "Error opening a raw intensity file");
  EXPECT_TRUE(Screen_Has(" => Error opening the raw intensity file: missing.int"));
  Reset_Raw_Intensities();
  s.Files.clear();
  EXPECT_EQ(Read(), "Zero reflections!!");
}

class Raw_Capacity : public raw_test::Raw_Test {
 protected:
  Raw_Capacity() : Raw_Test(5) {}
};

// More observations than slots, or too few slots left beside the generated reflections of
// the earlier phases or the points of the pattern: the capacity stop after the whole read.
TEST_F(Raw_Capacity, TooManyReflections) {
  std::string five = "five\n";
  for (int i = 1; i <= 5; ++i) five += " " + std::to_string(i) + " 1 1 10 1 0 1.0 0 0 1.2 0 0\n";
  struct Case {
    const char* what;
    std::string text;
    int generated, npts;
  };
  const Case cases[] = {
      {"one line too many", five + " 6 1 1 10 1 0 1.0 0 0 1.2 0 0\n", 0, 0},
      {"slots of the earlier phase", five, 1, 0},
      {"points of the pattern", five, 0, 6001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset_Raw_Intensities();
    sink_.lines.clear();
    Reflection_Count()(1, 1) = c.generated;
    s.Npts = c.npts;
    s.Dmin = 0.0f;
    EXPECT_EQ(Read_Text(c.text, 1, 2), "Too many reflections");
    EXPECT_TRUE(Screen_Has("Too many reflections, more than :       5"));
    EXPECT_TRUE(Listing_Has(" -> Too many reflections!!! More than :       5"));
    EXPECT_FALSE(Raw_Data_Read()[0]);
  }
  // Exactly full: accepted.
  Reset_Raw_Intensities();
  Reflection_Count()(1, 1) = 0;
  s.Npts = 6000;
  EXPECT_EQ(Read_Text(five, 1, 2), "");
  EXPECT_EQ(D(2).Phase_Reflection_Count, 5);
  EXPECT_EQ(Code(1, 1).h, 5);
}

}  // namespace
}  // namespace rivano
