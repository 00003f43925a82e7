/*
 * Compares the Igor text file of one pattern, line by line, with the waves and plot commands
 * expected for a small refinement. The fixture sets points, phases, reflections, an excluded
 * region and R factors in the global state, from which Igor_File_Lines builds the text. Date and
 * time are passed in as strings, which keeps the expected text fixed. Further tests change the job
 * type and the numbers of phases and regions, and the last one sends the file through unit 17.
 */
#include "refine/output/igor_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "refine/dims/dims_state.h"
#include "refine/lsq/tests/model_run_test.h"
#include "refine/output/tests/output_test_support.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivano {
namespace {

// Four points (one outside the range), two phases with one reflection each, one excluded
// region; the largest intensity 1000 gives g = 33 and q = 8.
class Igor_Test : public Model_Run_Test {
 protected:
  Igor_Test() : Model_Run_Test("rvs_igor_") {}
  void SetUp() override {
    Model_Run_Test::SetUp();
    Pcr_Context().Code = "run";
    // The leading COMM is dropped from the title: the file shows \"Igor test\".
    H().Title = "COMMIgor test";
    H().Nph = 2;
    Pcr_Model_State().Phases[0].Phase_Name = "First phase";
    Pcr_Model_State().Phases[1].Phase_Name = "Second";
    auto& pat = pcr::Pat(1);
    pat.Job = 0;
    pat.Nex = 1;
    // The region starts below THMIN, so its wave is cut to the range and runs from 10.00 to 10.05.
    pcr::Inst(1).Excluded = {{9.0f, 10.05f}};
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 4;
    obs.THMIN = 10.0f;
    obs.STEP = 0.1f;
    // The range ends at 10.2 although NPTS is 4: the point at 10.3 is still listed in the waves,
    // but the bottom axis stops at 10.20.
    obs.THMAX = 10.2f;
    auto& pa = Dims().Arrays.Pattern_Arrays;
    const float x[] = {10.0f, 10.1f, 10.2f, 10.3f}, y[] = {100.0f, 1000.0f, 150.0f, 5000.0f}, yc[] = {90.0f, 980.0f, 160.0f, 10.0f};
    for (int i = 1; i <= 4; ++i) {
      pa.TXV(i, 1) = x[i - 1];
      pa.Y(i, 1) = y[i - 1];
      pa.YC(i, 1) = yc[i - 1];
    }
    ASSERT_TRUE(output_tests::Two_Phase_Reflections(0.1f));
    // The zero of the pattern; the expected ticks at 10.110 and 10.210 include it.
    pcr::PG().V(1, 1) = 0.01f;
    Pattern_Stats(1).A.Rwp = 6.0f;
    // Chi2 in the text box comes from these two: (6 / 4) squared is 2.25.
    Pattern_Stats(1).A.Rexp = 4.0f;
  }
};

TEST_F(Igor_Test, RefinementFile) {
  // With g = 33 and q = 8, the ticks of phase 2 are shifted by -(33 + 8) = -41 and, being -33
  // long, end at -74, the level of the excluded region. The difference curve goes lower, by its
  // largest size within the range, 20.
  const auto l = Igor_File_Lines(1, 2, 2, 4, "27/12/2026", "10:11:12.3");
  const std::vector<std::string> expect = {
      "IGOR",
      "WAVES     TwoTheta,       Iobs,   Icalc,  Diff",
      "BEGIN",
      "      10.000      100.00       90.00       10.00",
      "      10.100     1000.00      980.00       20.00",
      "      10.200      150.00      160.00      -10.00",
      "      10.300     5000.00       10.00     4990.00",   // outside the range: no part in the levels
      "END",
      "WAVES     Phase1, tik1",
      "BEGIN",
      "      10.110        -33",
      "END",
      "WAVES     Phase2, tik2",
      "BEGIN",
      "      10.210        -33",
      "END",
      "WAVES Excrg1, excl1",
      "BEGIN",
      "       10.00        -74",
      "       10.05        -74",
      "END",
      "X Silent 1",
      "X DefaultFont Times",
      "X Display Iobs, Icalc, Diff vs TwoTheta",
      "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)",
      "X SetAxis bottom    10.00,    10.20",
      "X Modify lsize(Iobs)=2",
      "X Modify offset(Diff)={0,   -102}",   // -INT(20 + 2 (33 + 8))
      "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)",
      "X Modify mirror(left)=2, mirror(bottom)=2",
      "X Modify gfSize=12",
      "X Append excl1 vs Excrg1",
      "X Modify mode(excl1)=7, hbFill(excl1)=4",
      "X Modify rgb(excl1)=(6421,62320,64794)",
      "X Append tik1 vs Phase1",
      "X Modify mode(tik1)=1",
      "X Append tik2 vs Phase2",
      "X Modify mode(tik2)=1",
      "X Modify offset(tik2)={0,   -41}",
      "X TextBox /F=2/S=3/A=RT \"Files: run\\rDate of fit: \\Z09 27/12/2026/ 10:11:12.3\\Z12\\rFirst phase\\rSecond\\rChi2 =    2.25\"",
      "X Label left \"\\Z14Intensity\"",
      "X Label bottom \"\\Z142-Theta (in degrees)\"",
      "X TileWindows/O=1/C",
      "X ShowInfo",
      "X | Title of data set: Igor test",
      "X | Date of run: 27/12/2026 / 10:11:12.3",
      "X Beep",
      "X Beep",
  };
  EXPECT_EQ(l, expect);
}

TEST_F(Igor_Test, CalculationTimeOfFlightAndManyPhases) {
  // Job 2 is a calculation without observed data: the waves keep only position and Icalc, and no
  // axis range is set.
  pcr::Pat(1).Job = 2;
  auto l = Igor_File_Lines(1, 2, 2, 4, "d", "t");
  EXPECT_EQ(l[1], "WAVES     TwoTheta,       Icalc");
  EXPECT_EQ(l[3], "      10.000       90.00");
  EXPECT_NE(std::find(l.begin(), l.end(), "X Display Icalc vs TwoTheta"), l.end());
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("X SetAxis", 0) == 0; }), 0);
  // Job -1 brings the observed columns back and changes the name of the position wave and the axis
  // label to time of flight.
  pcr::Pat(1).Job = -1;
  l = Igor_File_Lines(1, 2, 2, 4, "d", "t");
  EXPECT_EQ(l[1], "WAVES     TOF,       Iobs,   Icalc,  Diff");
  EXPECT_NE(std::find(l.begin(), l.end(), "X Label bottom \"\\Z14 TOF(in micro-seconds)\""), l.end());
  // Phases 10 to 16 and a tenth region take two-digit numbers: every wave keeps its own name.
  H().Nph = 12;
  pcr::Pat(1).Nex = 10;
  // The ten regions lie wholly beyond the range of the pattern, and a numbered wave is still
  // expected for the tenth.
  pcr::Inst(1).Excluded.assign(10, {20.0f, 21.0f});
  // The third argument follows Nph. The fixture has reflections for two phases only, yet phases 11
  // and 12 must have their waves and ticks.
  l = Igor_File_Lines(1, 2, 12, 4, "d", "t");
  EXPECT_NE(std::find(l.begin(), l.end(), "WAVES     Phase12, tik12"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "WAVES Excrg10, excl10"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "X Append tik11 vs Phase11"), l.end());
  // A number too wide for its field is printed as asterisks, which would give two waves the same
  // name.
  for (const auto& s : l) EXPECT_EQ(s.find('*'), std::string::npos) << s;
}

TEST_F(Igor_Test, WrittenOnTheProfileUnitAndClosed) {
  // The writer expects unit 17 to be open already; it writes there and closes the unit itself.
  ASSERT_EQ(units::Open(17, "run.prf"), 0);
  Write_Igor_File(1, 2, 2, 4);
  EXPECT_FALSE(units::Inquire_Unit(17).opened);
  std::ifstream f("run.prf");
  std::string first;
  std::getline(f, first);
  EXPECT_EQ(first, "IGOR");
}

}  // namespace
}  // namespace rivano
