/*
 * Checks output code that takes its data as plain structures and arguments: the packed reflection
 * codes, the compact and column layouts of the profile file, the choice of a new control file, and
 * the summaries of refined parameters. The profile tests each start from a new Small_Pattern and
 * change only what their case needs. Whole lines are compared in many places, because widths,
 * blanks and tabs are part of the formats. Only the sequential summary goes to disk, in a
 * temporary directory that is removed at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/output/control_file_save.h"
#include "refine/output/profile_file.h"

namespace {

using rivano::Profile_Pattern;

// A consistent pattern: three points from 10 to 10.1, and one reflection that is both counted in
// its phase and present in Refl. The two are separate, so a test that changes the number of
// reflections decides for each whether it follows.
Profile_Pattern Small_Pattern() {
  Profile_Pattern p;
  p.Title = "Test run";
  p.Cell = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f};
  p.Space_Group = "P n m a";
  p.Temperature = 295.0f;
  p.Thmin = 10.0f;
  p.Step = 0.05f;
  p.Thmax = 10.1f;
  p.Lambda1 = 1.5406f;
  p.Lambda2 = 1.5444f;
  p.Zero = 0.01f;
  p.X = {10.0f, 10.05f, 10.1f};
  p.Yobs = {100.0f, 250.5f, 120.0f};
  p.Ycal = {98.0f, 252.0f, 119.0f};
  p.Back = {90.0f, 91.0f, 92.0f};
  rivano::Profile_Phase ph;
  ph.Reflections = 1;
  p.Phases.push_back(ph);
  rivano::Profile_Reflection r;
  EXPECT_TRUE(rivano::Profile_Reflection_Code(1, -2, 3, 0, 1, r.Code));
  r.Position = 10.05f;
  p.Refl.push_back(r);
  return p;
}

TEST(Profile_Code, PacksAndUnpacksEveryPhase) {
  struct Case { int h, k, l, type, phase; };
  // The cases reach the ends of the ranges: indices -128 and 127, type 7, phases 1 and 16. Phases
  // 8 and 9 stand on either side of the change of sign.
  const Case cases[] = {{0, 0, 0, 0, 1}, {1, -2, 3, 1, 8}, {-128, 127, 5, 7, 9}, {12, 0, -7, 2, 16}};
  for (const auto& c : cases) {
    std::int32_t code = 0;
    ASSERT_TRUE(rivano::Profile_Reflection_Code(c.h, c.k, c.l, c.type, c.phase, code));
    EXPECT_EQ(code < 0, c.phase > 8);
    int h, k, l, t, ph;
    rivano::Unpack_Profile_Code(code, h, k, l, t, ph);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(t, c.type);
    EXPECT_EQ(ph, c.phase);
  }
  // The starting value 5 shows that a failed call sets the code to 0 instead of leaving it alone.
  std::int32_t code = 5;
  EXPECT_FALSE(rivano::Profile_Reflection_Code(128, 0, 0, 0, 1, code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(rivano::Profile_Reflection_Code(0, 0, 0, 0, 17, code));
}

TEST(Profile_File, TitleDropsLeadingComm) {
  auto p = Small_Pattern();
  // The four letters go even when they are part of a longer word: COMMENT leaves ENT.
  p.Title = "COMMENT";
  const std::string line = rivano::Profile_Title_Line(p);
  EXPECT_EQ(line.rfind("ENT    CELL:    5.00000   6.00000   7.00000   90.0000   90.0000   90.0000"
                       "   SPGR: P n m a                TEMP:    295.00", 0), 0u)
      << line;
  EXPECT_EQ(line.back(), '0');
}

TEST(Profile_File, CompactLayout) {
  auto p = Small_Pattern();
  // The packed code holds each index plus 128 in its own byte: (1 -2 3) gives 129, 126 and 131,
  // and 134217728 is 2 to the power 27, for phase 1. The position stays 10.050, without the zero,
  // which has its own field in the fourth line.
  const auto lines = rivano::Profile_File_Lines(p, 0, 0.01f, 252.0f);
  const std::vector<std::string> expect = {
      rivano::Profile_Title_Line(p),
      "3111   1.0000   0.0100",
      "  10.100  10.000 0.05000       8       0",
      "  1      3   1.54060   1.54440   0.01000   0.00000   0.00000",
      "    1    0",
      "100.000 250.500 120.000",
      " 98.000 252.000 119.000",
      " " + std::to_string(134217728 + (129 << 16) + (126 << 8) + 131),
      "  10.050",
      "       0",
  };
  EXPECT_EQ(lines, expect);
}

TEST(Profile_File, CompactEdgeLayouts) {
  // Nine phases: two count lines; no reflections: empty code and position lines; a
  // propagation vector: its line and the index list.
  auto p = Small_Pattern();
  p.Refl.clear();
  p.Phases.assign(9, rivano::Profile_Phase{});
  // The count is written as given, although Refl is empty.
  p.Phases[8].Reflections = 4;
  p.Phases[8].Kvec = {{0.5f, 0.0f, 0.5f}};
  p.Excluded = {{0.0f, 5.0f}};
  const auto lines = rivano::Profile_File_Lines(p, 1, 0.0f, 1.0e5f);
  ASSERT_EQ(lines.size(), 14u);
  // Each phase has a pair of numbers, reflections and propagation vectors. Eight pairs fill a
  // line, so phase 9 goes on the next one as 4 and 1.
  EXPECT_EQ(lines[4], "    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0    0");
  EXPECT_EQ(lines[5], "    4    1");
  // A maximum of 1.0E5 leaves no decimals; 250.5 lies exactly halfway and is rounded to the even
  // 250.
  EXPECT_EQ(lines[6], "   100.    250.    120.");
  EXPECT_EQ(lines[8], "");   // codes
  EXPECT_EQ(lines[9], "");   // positions
  EXPECT_EQ(lines[10], "       1");
  EXPECT_EQ(lines[11], "    0.00    5.00");
  EXPECT_EQ(lines[12], "   0.50000   0.00000   0.50000");
  EXPECT_EQ(lines[13], "");  // indices
}

TEST(Profile_File, ColumnScaleAndDecimals) {
  struct Case { float ymax; const char* yobs; };
  // s and F8.d from the largest intensity: 999999 keeps s = 1 (F8.0), 1.0E6 gives s = 0.1
  // (a = 1.0E5, F8.0), 2.0E9 gives s = 1.0E-4 (a = 2.0E5).
  const Case cases[] = {{999999.0f, "    100."}, {1.0e6f, "     10."}, {2.0e9f, "      0."}, {50.0f, "100.0000"}};
  // The maximum is passed in, not found from the points: 50 gives four decimals although the first
  // point is 100, which just fills the eight characters.
  for (const auto& c : cases) {
    auto p = Small_Pattern();
    int prf = 3;
    const auto lines = rivano::Profile_File_Column_Lines(p, 0, 90.0f, c.ymax, prf);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK");
    EXPECT_EQ(lines[4].substr(0, 21), "     10.0000\t" + std::string(c.yobs)) << c.ymax;
  }
}

TEST(Profile_File, ColumnLayouts) {
  auto p = Small_Pattern();
  p.Excluded = {{10.05f, 10.05f}};
  int prf = 3;
  auto lines = rivano::Profile_File_Column_Lines(p, 0, 90.0f, 252.0f, prf);
  // title, line 4, counts with Nex (I6), region, heading, 3 points, 1 reflection
  ASSERT_EQ(lines.size(), 9u);
  // The three counts are one reflection, no propagation vector and one excluded region.
  EXPECT_EQ(lines[2], "     1     0     1");
  EXPECT_EQ(lines[3], "      10.05000      10.05000");
  // a = 252: F8.3, difference offset 63, background offset 22.5; the point on the region
  // limit has D = -63.
  EXPECT_EQ(lines[5], "     10.0000\t 100.000\t  98.000\t -61.000\t  67.500");
  // Outside a region this difference would be 250.5 - 252 - 63 = -64.5; in the region the -1.5 is
  // left out and only the offset remains.
  EXPECT_EQ(lines[6], "     10.0500\t 250.500\t 252.000\t -63.000\t  68.500");
  // Here the zero is added to the position, 10.05 + 0.01, and the four fields for intensities stay
  // blank but keep their tabs.
  EXPECT_EQ(lines[8], "     10.0600\t        \t        \t        \t        \t       0\t(  1 -2  3)\t  0  0");

  // -3: reflections on the point lines; nref = npts - 1 leaves one plain point line.
  p = Small_Pattern();
  // The list and the count grow together, so that two of the three point lines carry a reflection.
  p.Refl.push_back(p.Refl[0]);
  p.Phases[0].Reflections = 2;
  prf = -3;
  lines = rivano::Profile_File_Column_Lines(p, 0, 90.0f, 252.0f, prf);
  EXPECT_EQ(prf, -3);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "    2    0    0");
  EXPECT_NE(lines[4].find("\t     10.0600\t       0\t(  1 -2  3)\t  0  0"), std::string::npos) << lines[4];
  EXPECT_EQ(lines[6].find('('), std::string::npos);

  // -3 with more reflections than points becomes 3.
  p.Phases[0].Reflections = 4;
  // The layout changes by the count, 4 against 3 points; Refl still holds two reflections.
  prf = -3;
  lines = rivano::Profile_File_Column_Lines(p, 0, 90.0f, 252.0f, prf);
  // The layout number is passed by reference, so the caller learns of the change. The count line
  // then has fields of six characters, not the five of -3.
  EXPECT_EQ(prf, 3);
  EXPECT_EQ(lines[2], "     4     0     0");
  prf = 2;
  EXPECT_TRUE(rivano::Profile_File_Column_Lines(p, 0, 90.0f, 252.0f, prf).empty());
}

// The reflection counts of the column layouts are read back in free format: from 100,000
// reflections on a count gets the field it needs, with a blank before it, instead of
// asterisks (the -3 layout becomes 3 with more reflections than points).
TEST(Profile_File, ColumnCountsWidenForLargeCounts) {
  struct Case {
    int prf, first, second;
    const char* line;
  };
  // All fields of the line share one width, the digits of the largest count plus a blank but at
  // least six: 99999 still fits in six, 123456 needs seven, and 1000000 in the second phase makes
  // the first field eight wide too.
  const Case cases[] = {
      {3, 99999, 7, " 99999     7     0     0     0"},
      {3, 123456, 7, " 123456      7      0      0      0"},
      {3, 123456, 1000000, "  123456 1000000       0       0       0"},
      {-3, 123456, 7, " 123456      7      0      0      0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto p = Small_Pattern();
    p.Phases[0].Reflections = c.first;
    rivano::Profile_Phase second;
    second.Reflections = c.second;
    p.Phases.push_back(second);
    p.Refl.clear();   // the counts alone are checked; no reflection lines
    int prf = c.prf;
    const auto lines = rivano::Profile_File_Column_Lines(p, 0, 90.0f, 252.0f, prf);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], c.line);
    // Reading with blanks as the only separators fails if two counts run together.
    std::istringstream in(lines[2]);
    long long a = 0, b = 0;
    ASSERT_TRUE(in >> a >> b);
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
  }
}

TEST(Control_Save, DivertsOnlyARefinementWhoseChi2Grew) {
  // The two Chi2 values are the earlier one, c0, and the new one, c1; divert is the expected
  // answer.
  struct Case { int pcr, cry; bool all_refined; float c0, c1; bool seq; bool divert; };
  // A Chi2 that is not a number, before or after, must divert. Comparisons with it are false, so a
  // plain test for growth, c1 >= 1.2 * c0, would miss it.
  const float nan = std::nanf("");
  const Case cases[] = {
      {1, 0, true, 10.0f, 11.9f, false, false},
      {1, 0, true, 10.0f, 12.0f, false, true},    // exactly 1.2 times
      {1, 0, true, 10.0f, 30.0f, true, false},    // sequential mode overwrites
      {1, 0, false, 10.0f, 30.0f, false, false},  // a calculated pattern
      {1, 3, true, 10.0f, 30.0f, false, false},   // annealing
      {1, -2, true, 10.0f, 30.0f, false, false},
      {1, 1, true, 10.0f, 30.0f, false, true},
      {2, 0, true, 10.0f, 30.0f, false, false},   // already .new, no warning
      {0, 0, true, 10.0f, 30.0f, false, false},
      {1, 0, true, nan, 5.0f, false, true},
      {1, 0, true, 5.0f, nan, false, true},
  };
  for (const auto& c : cases) {
    rivano::Control_Save_Inputs in{c.pcr, c.cry, c.all_refined, c.c0, c.c1, c.seq};
    EXPECT_EQ(rivano::Divert_To_New_File(in), c.divert) << c.pcr << " " << c.cry << " " << c.c0 << " " << c.c1;
  }
}

TEST(Run_Summaries, ParameterListAndSequentialBlock) {
  std::vector<rivano::Refined_Parameter_Line> pars = {{"Scale_ph1_pat1", 0.05f, 0.2f}, {"Cell_A_ph1_pat1", 5.4321f, 0.0012f}};
  auto list = rivano::Refined_Parameter_List(pars, 0);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0], "");
  EXPECT_EQ(list[1], "     " + std::string(65, '-'));
  EXPECT_EQ(list[2], "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  EXPECT_EQ(list[4], "");
  // 0.05 is not exact in single precision, and eight digits show it as 0.50000001E-01. Values
  // below 0.1 take the exponent; 0.2 does not and leaves blanks in its place.
  EXPECT_EQ(list[5], "      ->  Parameter number    1 : Scale_ph1_pat1          0.50000001E-01( +/-    0.20000000     )");
  // The second argument sets the length of the rule: 65 dashes for 0 and 87 for 3.
  EXPECT_EQ(rivano::Refined_Parameter_List(pars, 3)[1], "     " + std::string(87, '-'));

  rivano::Sequential_Block_Inputs in;
  // The trailing blanks of the name must not reach the first line of the block.
  in.Data_Name = "run01   ";
  in.Npar = 2;
  in.Npatt = 1;
  in.Nph = 1;
  in.Run_Counter = 3;
  in.Tsamp = {10.0f};
  in.Numor = {1234};
  in.Chi2 = 1.5f;
  in.R_Bragg = {4.5f};
  in.R_F = {3.0f};
  in.Volume = {160.0f};
  in.Volume_Sigma = {0.01f};
  in.Weight_Fraction = {100.0f};
  in.Weight_Sigma = {0.0f};
  in.Pars = pars;
  const auto block = rivano::Sequential_Summary_Block(in);
  ASSERT_EQ(block.size(), 11u);
  EXPECT_EQ(block[0], "NEW_REFINEMENT       run01");
  EXPECT_EQ(block[1], "NUMPAR     2");
  // The run counter, the sample temperature and the Numor value share this line.
  EXPECT_EQ(block[4], "PARVAL     3     10.0000     1234");
  EXPECT_EQ(block[6], "     1         R_Bragg(%):     4.5000000         3.0000000    ");
  // A value with a deviation more than twice its size is written as it is, with its deviation.
  EXPECT_EQ(block[9], "     1Scale_ph1_pat1          0.50000001E-01    0.20000000    ");

  // Rpa -3 starts the file and becomes -2; the next run appends.
  const auto dir = std::filesystem::temp_directory_path() / "rivano_output_seq";
  std::filesystem::create_directories(dir);
  const std::string code = (dir / "series").string();
  // A file left by an earlier, interrupted run is removed first.
  std::filesystem::remove(code + ".seq");
  int rpa = -3;
  ASSERT_TRUE(rivano::Write_Sequential_Summary(code, rpa, in));
  EXPECT_EQ(rpa, -2);
  ASSERT_TRUE(rivano::Write_Sequential_Summary(code, rpa, in));
  // Setting -3 again must discard the two blocks already written. The restart leaves one and the
  // next call appends one, so two are counted below; if -3 appended, there would be four.
  rpa = -3;
  ASSERT_TRUE(rivano::Write_Sequential_Summary(code, rpa, in));
  ASSERT_TRUE(rivano::Write_Sequential_Summary(code, rpa, in));
  std::ifstream f(code + ".seq");
  int blocks = 0;
  // A block has one line that begins with this word, so counting those lines counts the blocks.
  for (std::string l; std::getline(f, l);) blocks += l.rfind("NEW_REFINEMENT", 0) == 0;
  EXPECT_EQ(blocks, 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
