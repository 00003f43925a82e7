#include "refine/output/reflection_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/units/tests/temp_dir.h"
#include "refine/patterns/pattern_state.h"
#include "refine/reflections/reflection_file_input.h"
#include "refine/reflections/tests/reflections_test_support.h"

namespace rivano {
namespace {

Reflection_File_Phase Phase() {
  Reflection_File_Phase ph;
  ph.Number = 1;
  ph.Name = "Corundum";
  ph.Space_Group = "R -3 c";
  ph.Cell = {4.76f, 4.76f, 12.99f, 90.0f, 90.0f, 120.0f};
  ph.Reflections = 12;
  ph.Numor = 7;
  ph.Tsamp = 295.0f;
  ph.Lambda1 = 1.5406f;
  ph.ATZ = 611.77f;
  return ph;
}

Reflection_File_Row Row() {
  Reflection_File_Row r;
  r.h = 1;
  r.k = 0;
  r.l = 4;
  r.Mult = 6;
  r.Two_Theta = 35.15f;
  r.Hw = 0.08f;
  r.d = 2.5f;
  r.FF = 400.0f;
  r.Asfa = 16.0f;
  r.Bsfa = 12.0f;
  r.Phi = 0.5f;
  r.Icalc = 1000.0f;
  r.Iobs = 1010.0f;
  r.Sigma = 20.0f;
  r.Fcalc = 20.0f;
  r.Fobs = 20.1f;
  r.Sigma_F = 0.2f;
  r.D = 1.0f;
  r.s = 0.01f;
  r.LSK = 2.0f;
  return r;
}

TEST(Fourier_File, LinesByFou) {
  const auto ph = Phase();
  auto r = Row();
  struct Case { int fou; const char* line; };
  const Case cases[] = {
      // The phase in degrees (0.5 rad).
      {1, "    1    0    4   20.0000   28.6479   20.1000    0.2000"},
      {-1, "    1    0    4   20.0000   28.6479   20.0000    0.2000"},
      // SHELX HKLF 3 fields: the decimals that fit eight columns.
      {2, "   1   0   4 20.1000  0.2000"},
      {7, "   1   0   4 20.1000  0.2000"},
      {-2, "   1   0   4 20.0000  0.2000"},
      {3, "   1   0   4     16.0000     12.0000     20.0000 0.20000"},
      {4, "   1   0   4     20.0000     20.0000     28.6479"},
      {6, "   1   0   4     17.5517      9.5885      0.2000"},
  };
  for (const auto& c : cases) {
    const auto lines = Fourier_Row_Lines(c.fou, ph, r);
    ASSERT_EQ(lines.size(), 1u) << c.fou;
    EXPECT_EQ(lines[0], c.line) << c.fou;
  }
  EXPECT_TRUE(Fourier_Row_Lines(5, ph, r).empty());
  EXPECT_EQ(Fourier_Phase_Lines(5, ph).size(), 1u);   // phase line but no rows
  // The SHELX reflection files hold reflection lines only.
  for (int fou : {2, -2, 7}) EXPECT_TRUE(Fourier_Phase_Lines(fou, ph).empty()) << fou;
  r.c = 2;
  EXPECT_TRUE(Fourier_Row_Lines(1, ph, r).empty());
  // A tiny modulus with a tiny deviation gets deviation 1.
  r = Row();
  r.Asfa = r.Bsfa = 0.001f;
  EXPECT_EQ(Fourier_Row_Lines(-2, ph, r)[0], "   1   0   4  0.0014  1.0000");
}

TEST(Reflection_File, HeadsAndRows) {
  auto ph = Phase();
  const auto head = Reflection_File_Head(1, true, ph);
  ASSERT_EQ(head.size(), 3u);
  EXPECT_EQ(head[0], ">Phase no.:   1 Corundum            12 reflections, N&T:        7  295.00    (The # of eff. reflections may be lower)");
  EXPECT_EQ(head[1], "!  SPGR: R -3 c;  CELL:      4.76000     4.76000    12.99000    90.00000    90.00000   120.00000");
  EXPECT_EQ(head[2], " Code h   k   l  Mult     D(A)      2T         HW          Iobs       Icalc     io-ic");
  EXPECT_EQ(Reflection_File_Head(-2, true, ph), std::vector<std::string>{">  h   k   l          Fwhm         F2 "});
  EXPECT_EQ(Reflection_File_Head(5, true, ph).back().substr(0, 4), "   h");

  const auto r = Row();
  EXPECT_EQ(Reflection_File_Rows(1, true, false, ph, r)[0],
            "  1   1   0   4     6  2.500000    35.150  0.080000      1010.0      1000.0        10.0");
  EXPECT_EQ(Reflection_File_Rows(1, false, false, ph, r)[0],
            "   1   0   4    6      1000.00     20.0000     35.1500  2.500000  2.513274");
  auto r2 = r;
  r2.c = 2;
  EXPECT_TRUE(Reflection_File_Rows(1, false, false, ph, r2).empty());
  EXPECT_EQ(Reflection_File_Rows(1, true, false, ph, r2).size(), 1u);
  EXPECT_EQ(Reflection_File_Rows(4, true, false, ph, r)[0], "   1   0   4      400.0000       10.0000   1");
  ph.Kvec = {{0.5f, 0.0f, 0.0f}};
  auto r3 = r;
  r3.Ivk = 1;
  EXPECT_EQ(Reflection_File_Rows(4, true, false, ph, r3)[0], "   1   0   4   1      400.0000       10.0000   1");
}


// The per-phase file of a profile matching is the reflection list its next run reads (Irf 2),
// value by value: a value too wide for its F field (an intensity or deviation of 1e11 and more
// came out as asterisks, "0.001****...", or ran into the value before it) is written in a
// wider field led by a blank, and the next run reads the intensity written. A row whose
// values fit keeps its columns.
class Profile_Matching_File : public reflections_test::Reflections_Test {
 protected:
  void SetUp() override {
    Reflections_Test::SetUp();
    Generation_Pattern& pat = s.Gen.Pattern;
    pat.Uni = 0;
    pat.Xmin = 10.0f;
    pat.Step = 0.05f;
    pat.Xmax = 100.0f;
    pat.Lambda = {1.5406f, 0.0f};
    s.Gen.Phase.Group = reflections_test::Group("F m -3 m");
    s.Gen.Phase.Cell = reflections_test::Cell(4.05f, 4.05f, 4.05f);
    s.Gen.Phase.P[1] = 1.0f;
    s.Gen.Phase.Jbt = 2;
    s.Gen.Phase.Irf = 2;
    s.File_Name = "phase1.hkl";
  }
  Reflection_File_Setup s;
};

TEST_F(Profile_Matching_File, EveryValueWrittenReadsBack) {
  Reflection_File_Phase ph = Phase();
  ph.Cell = {4.05f, 4.05f, 4.05f, 90.0f, 90.0f, 90.0f};
  ph.Space_Group = "F m -3 m";
  Reflection_File_Row r;
  r.h = r.k = r.l = 1;
  r.Mult = 8;
  r.Two_Theta = 38.47f;
  r.Hw = 0.1f;
  EXPECT_EQ(Phase_Reflection_Row(ph, r, 1000.0f, 20.0f),
            std::vector<std::string>{"   1   1   1    8       1000.000         20.000      38.4700       0.1000"});
  const std::vector<std::string> head = Phase_Reflection_Head(ph);
  const auto intensity_read = [&](float Q, float sigma_Q) {
    std::string text;
    for (const std::string& l : head) text += l + "\n";
    const std::vector<std::string> row = Phase_Reflection_Row(ph, r, Q, sigma_Q);
    EXPECT_EQ(row.size(), 1u);
    if (row.empty()) return -1.0f;
    EXPECT_EQ(row[0].find('*'), std::string::npos) << row[0];
    units_test::Put_File(s.File_Name, text + row[0] + "\n");
    Reflection_Count() = Reflection_Counts{};
    EXPECT_EQ(Run([&] { Read_Reflection_List(s, 1, 4000, 1); }), "") << row[0];
    EXPECT_EQ(Reflection_Count()(1, 1), 1) << row[0];
    return A().FF(1, 1);
  };
  const float per_unit = intensity_read(1000.0f, 20.0f) / 1000.0f;
  ASSERT_GT(per_unit, 0.0f);
  const struct {
    float Q, sigma;
  } cases[] = {
      {2.5e11f, 20.0f},           // the intensity beyond its field
      {0.0f, 3.0e12f},            // the deviation beyond its field: 0.001 and asterisks
      {12345678848.0f, 20.0f},    // an intensity that fills its field, run into the multiplicity
      {1000.0f, 12345678848.0f},  // a deviation that fills its field, run into the intensity
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Q);
    EXPECT_FLOAT_EQ(intensity_read(c.Q, c.sigma), std::max(0.001f, c.Q) * per_unit);
  }
}

// The next run reads h k l (Nk) Mult and the intensity of each row, and passes over its
// deviation, position and width, which the file's layout holds: a row as written says
// nothing; a number beyond the layout is told, naming the file and the line.
TEST_F(Profile_Matching_File, TheRowsWrittenReadBackWithoutANote) {
  Reflection_File_Row r;
  r.h = r.k = r.l = 1;
  r.Mult = 8;
  r.Two_Theta = 38.47f;
  r.Hw = 0.1f;
  for (const bool kvec : {false, true}) {
    SCOPED_TRACE(kvec);
    Reflection_File_Phase ph = Phase();
    ph.Cell = {4.05f, 4.05f, 4.05f, 90.0f, 90.0f, 90.0f};
    ph.Space_Group = "F m -3 m";
    if (kvec) {
      ph.Kvec = {{0.0f, 0.0f, 0.0f}};
      s.Gen.Phase.K = {{0.0f, 0.0f, 0.0f}};
    }
    std::string text;
    for (const std::string& l : Phase_Reflection_Head(ph)) text += l + "\n";
    const std::string row = Phase_Reflection_Row(ph, r, 1000.0f, 20.0f).at(0);
    for (const auto& [line, told] : {std::pair{row, false}, std::pair{row + " 7", true}}) {
      SCOPED_TRACE(line);
      units_test::Put_File(s.File_Name, text + line + "\n" + line + "\n");
      Reflection_Count() = Reflection_Counts{};
      sink_.lines.clear();
      ASSERT_EQ(Run([&] { Read_Reflection_List(s, 1, 4000, 1); }), "");
      EXPECT_EQ(Reflection_Count()(1, 1), 2);
      const int at = static_cast<int>(Phase_Reflection_Head(ph).size()) + 1;
      const std::string note = "line " + std::to_string(at) + " of " + s.File_Name + " holds " +
                               std::to_string(kvec ? 10 : 9) + " values where " + std::to_string(kvec ? 6 : 5) +
                               " are read: the rest is not used";
      EXPECT_EQ(Screen_Has(note), told);
      EXPECT_EQ(Screen_Has("of " + s.File_Name + " holds"), told);
    }
    s.Gen.Phase.K.clear();
  }
}

class Tof_Template_Test : public units_test::Temp_Dir_Test {
 public:
  Tof_Template_Test() : Temp_Dir_Test("rvs_tof_template_") {}
};

TEST_F(Tof_Template_Test, BankBlockLinesAndTail) {
  Reset_Pattern_Readers();
  auto& obs = Pattern_Readers()(1);
  obs.THMIN = 1000.0f;
  obs.STEP = 5.0f;
  obs.THMAX = 20000.0f;
  Open_Tof_Template();
  ASSERT_NE(Tof_Template_Unit(), 0);
  Write_Tof_Bank_Block(1);
  Write_Tof_Template_Line(1.0f, 10.0f, 1.0f, 0.1f, 0.02f, 0.0f);
  Write_Tof_Template_Line(1.0008f, 10.0f, 1.0f, 0.1f, 0.02f, 0.0f);   // within 0.001: no line
  Write_Tof_Template_Line(1.0015f, 11.0f, 1.0f, 0.1f, 0.02f, 0.5f);
  Write_Tof_Bank_Tail(1);
  Close_Tof_Template();
  EXPECT_EQ(Tof_Template_Unit(), 0);
  std::vector<std::string> l;
  std::ifstream in("TOF_irf_file.irf");
  for (std::string s; std::getline(in, s);) l.push_back(s);
  ASSERT_EQ(l.size(), 17u);
  EXPECT_EQ(l[0], "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
  EXPECT_EQ(l[2], "! ----------------------------------------------------  Bank 1");
  EXPECT_EQ(l[6], "TOFRG    1000.00000       5.00000   20000.00000");
  EXPECT_EQ(l[13], "     1.00000      10.00000       1.00000       0.10000       0.02000       0.00000");
  EXPECT_EQ(l[14].substr(0, 12), "     1.00150");
  EXPECT_EQ(l[15], "NPOINTS     2   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
  EXPECT_EQ(l[16], "END");
}

}  // namespace
}  // namespace rivano
