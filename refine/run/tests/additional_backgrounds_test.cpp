/*
 * Checks how extra background profiles are read from files into their shared table, and the limit
 * on points that a Fourier window puts to the test. The fixture brings the model, the table and
 * the messages into a known state, sends the listing to a file and screen messages to a capture,
 * and turns a stop into an exception. A case then describes a pattern, writes small background
 * files in a temporary folder, runs the setup and looks at the table, the messages or the listing.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <tuple>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/additional_backgrounds.h"

namespace rivano {
namespace {

struct Stopped {};

class Additional_Background_Test : public units_test::Temp_Dir_Test {
 protected:
  Additional_Background_Test() : Temp_Dir_Test("rvs_addbac_") {}
  Capture_Sink screen;
  // MaxPOINT belongs to the shared dimensions and one case changes it, so the old value is put
  // back in TearDown.
  int saved_maxpoint = 0;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    // The table outlives a test case, and a larger one left by an earlier case would upset the
    // checks on its size.
    Reset_Additional_Backgrounds();
    Pcr_Model_State().Head.NPATT = 1;
    for (int n = 1; n <= 2; ++n) Pattern_Readers()(n).NPTS = 0;
    saved_maxpoint = Dims().Dimension_Limits.MaxPOINT;
    ASSERT_EQ(units::Open(7, "out.txt"), 0);
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  }
  void TearDown() override {
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    Dims().Dimension_Limits.MaxPOINT = saved_maxpoint;
    Reset_Additional_Backgrounds();
    units::Close(7);
    // Unit 99 is the one the background files are read through; closing it here keeps a failed
    // case from holding it open into the next.
    units::Close(99);
    units_test::Temp_Dir_Test::TearDown();
  }
  // Describes pattern n; data is the name from which a file name such as run1_2.bac is formed when
  // the profile has no name of its own.
  void Pattern(int n, int points, int more, int profiles, const std::string& data = "run1") {
    Pattern_Readers()(n).NPTS = points;
    auto& in = Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)];
    in.MORE = more;
    in.Background_Profile_Count = profiles;
    Pcr_Model_State().Head.Files[static_cast<std::size_t>(n - 1)].Data_Name = data;
  }
  static void File(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream f(name);
    for (const auto& l : lines) f << l << "\n";
  }
  // Closes unit 7 so that the written lines are in the file before it is read; call it after the
  // last listing output.
  std::vector<std::string> Listing() {
    units::Close(7);
    std::vector<std::string> r;
    std::ifstream in("out.txt");
    for (std::string l; std::getline(in, l);) r.push_back(l);
    return r;
  }
};

// 2050 is just over 2048, so the next power of two, 4096, is what MaxPOINT has to hold. A limit of
// 4000 stops, 4096 itself passes, and with Nba 3 or a positive sign even a limit of 10 is
// accepted.
TEST_F(Additional_Background_Test, FourierWindowAgainstMaxPoint) {
  struct Case {
    int nba, sign, maxpoint;
    bool stops;
  };
  // NPTS 1000, FWINDOW 24.5: L = 2050, M = 4096.
  const Case cases[] = {{2, -1, 4000, true}, {2, -1, 4096, false}, {2, 1, 10, false}, {3, -1, 10, false}};
  for (const Case& c : cases) {
    screen.lines.clear();
    auto& h = Pcr_Model_State().Head.Pat[0];
    h.Nba = c.nba;
    h.Background_Sign = c.sign;
    Pattern_Readers()(1).NPTS = 1000;
    Pcr_Model_State().Head.Inst[0].Fourier_Window = 24.5f;
    Dims().Dimension_Limits.MaxPOINT = c.maxpoint;
    if (c.stops) {
      EXPECT_THROW(Check_Fourier_Window(1), Stopped);
      ASSERT_EQ(screen.lines.size(), 4u);
      EXPECT_NE(screen.lines[2].find("4096"), std::string::npos) << screen.lines[2];
      EXPECT_EQ(screen.boxes.back(), " You should diminish your maximum 2Theta/TOF/En !");
    } else {
      EXPECT_NO_THROW(Check_Fourier_Window(1));
      EXPECT_TRUE(screen.lines.empty());
    }
  }
}

// The first profile has a name, first, and the second falls back on the data name and its number,
// run1_2.bac.
TEST_F(Additional_Background_Test, ProfilesReadNamedAndReported) {
  Pcr_Model_State().Head.NPATT = 2;
  Pattern(1, 3, 3, 2);
  Pattern(2, 5, 1, 4);   // MORE 1: no profile, and its count does not size the table
  Pcr_Model_State().Head.Inst[0].Background_Profile_Codes[0] = "first";
  Pcr_Model_State().Pattern_Global_Parameters.Size_For(2);
  Pcr_Model_State().Pattern_Global_Parameters.V(291, 1) = 0.5f;
  // The values may run over several lines, and 3*4.5 in the next file is the Fortran repeat form
  // for three values of 4.5.
  File("first.bac", {"header", "1 2", "3"});
  File("run1_2.bac", {"header", "3*4.5"});
  Setup_Additional_Backgrounds(1);
  Setup_Additional_Backgrounds(2);
  auto& t = Additional_Background_Profiles();
  ASSERT_TRUE(t.Allocated());
  // Points is the larger NPTS, the 5 of pattern 2, though that pattern reads no profile; Profiles
  // is the 2 of pattern 1.
  EXPECT_EQ(t.Points, 5);
  EXPECT_EQ(t.Profiles, 2);
  EXPECT_EQ(t.Patterns, 2);
  EXPECT_FLOAT_EQ(t(3, 1, 1), 3.0f);
  EXPECT_FLOAT_EQ(t(2, 2, 1), 4.5f);
  const auto out = Listing();
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[1], " => Additional background profiles read :  2");
  EXPECT_EQ(out[3], "      0.5000      0.0000");
  EXPECT_EQ(out[6], "    Background profile #1 read from file: first.bac");
  EXPECT_EQ(out[7], "    Background profile #2 read from file: run1_2.bac");
  EXPECT_EQ(out[8], " ");
}

// A table sized by one run is sized again when a later run has more points or profiles.
TEST_F(Additional_Background_Test, LaterLargerRunGrowsTheTable) {
  Pattern(1, 2, 2, 1);
  File("run1_1.bac", {"h", "1 2"});
  Setup_Additional_Backgrounds(1);
  EXPECT_EQ(Additional_Background_Profiles().Points, 2);

  Pattern(1, 6, 2, 2);
  File("run1_1.bac", {"h", "1 2 3", "4 5 6"});
  File("run1_2.bac", {"h", "6*7"});
  Setup_Additional_Backgrounds(1);
  auto& t = Additional_Background_Profiles();
  EXPECT_EQ(t.Points, 6);
  EXPECT_EQ(t.Profiles, 2);
  // The sixth point lies beyond the first size of 2 points, so reading it back in both profiles
  // shows that the new size is in use.
  EXPECT_FLOAT_EQ(t(6, 1, 1), 6.0f);
  EXPECT_FLOAT_EQ(t(6, 2, 1), 7.0f);
}

TEST_F(Additional_Background_Test, BadFilesStopOrNullifyPoints) {
  Pattern(1, 3, 2, 1);
  // Missing file.
  EXPECT_THROW(Setup_Additional_Backgrounds(1), Stopped);
  EXPECT_EQ(screen.lines.back().find(" Error opening the file: run1_1.bac") != std::string::npos, true);
  EXPECT_EQ(screen.boxes.back(), " Error opening additional background file: run1_1.bac");
  // The unit has to be free again even when the run stops, or the next open on 99 would clash.
  EXPECT_FALSE(units::Inquire_Unit(99).opened);

  // A field that is not a number, a null and a slash: the line and why; the file ending
  // before the values (in the last of them, after the title or at once): where it ends.
  for (const auto& [lines, where, why] :
       {std::tuple<std::vector<std::string>, std::string, std::string>{{"h", "1 x 3"}, "line 2 of run1_1.bac", "'x' is no number"},
        {{"h", "1,,3"}, "line 2 of run1_1.bac", "value 2 is a null"},
        {{"h", "1 2 /"}, "line 2 of run1_1.bac", "a slash ends the values before value 3"},
        {{"h", "1", "2"}, "the file run1_1.bac ends after its line 3", "it ends before value 3"},
        {{"h"}, "the file run1_1.bac ends after its line 1", "it ends before value 1"},
        {{}, "the file run1_1.bac is empty", "it ends before value 1"}}) {
    SCOPED_TRACE(where + why);
    File("run1_1.bac", lines);
    EXPECT_THROW(Setup_Additional_Backgrounds(1), Stopped);
    EXPECT_EQ(screen.boxes.back(), " Error reading background profile in the file: run1_1.bac");
    EXPECT_NE(std::find(screen.lines.begin(), screen.lines.end(),
                        " => " + where + ": the 3 values of the background profile cannot be read (" + why + ")"),
              screen.lines.end())
        << ::testing::PrintToString(screen.lines);
    EXPECT_FALSE(units::Inquire_Unit(99).opened);
  }

  // Ins 10: six header lines, one point a line; a bad or missing point is 0 and reported.
  Pcr_Model_State().Head.Pat[0].Ins = 10;
  File("run1_1.bac", {"1", "2", "3", "4", "5", "6", "10.0 8.5", "10.1 oops"});
  screen.lines.clear();
  EXPECT_NO_THROW(Setup_Additional_Backgrounds(1));
  auto& t = Additional_Background_Profiles();
  EXPECT_FLOAT_EQ(t(1, 1, 1), 8.5f);
  EXPECT_FLOAT_EQ(t(2, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(t(3, 1, 1), 0.0f);
  // Two lines per bad point: the nullified note and the warning that gives the reason.
  ASSERT_EQ(screen.lines.size(), 4u);
  EXPECT_NE(screen.lines[0].find("nullified at point:      2"), std::string::npos);
  EXPECT_EQ(screen.lines[1],
            " => WARNING: line 8 of run1_1.bac: the background of point 2 cannot be read ('oops' is no number): it is taken as 0");
  EXPECT_NE(screen.lines[2].find("nullified at point:      3"), std::string::npos);
  EXPECT_EQ(screen.lines[3], " => WARNING: line 8 of run1_1.bac: the file ends after this line: the background of point 3 is taken as 0");
  // An empty file: said so, not as the end of a line 0.
  File("run1_1.bac", {});
  screen.lines.clear();
  EXPECT_NO_THROW(Setup_Additional_Backgrounds(1));
  ASSERT_EQ(screen.lines.size(), 4u);
  EXPECT_EQ(screen.lines[1], " => WARNING: the file run1_1.bac is empty: the background of points 1 to 3 is taken as 0");
  // A null abscissa takes nothing from the point; a null or a slash before the background
  // is a point without one.
  File("run1_1.bac", {"1", "2", "3", "4", "5", "6", ",8.5", "10.1,,", "10.2 /"});
  screen.lines.clear();
  EXPECT_NO_THROW(Setup_Additional_Backgrounds(1));
  EXPECT_FLOAT_EQ(t(1, 1, 1), 8.5f);
  ASSERT_EQ(screen.lines.size(), 4u);
  EXPECT_EQ(screen.lines[1],
            " => WARNING: line 8 of run1_1.bac: the background of point 2 cannot be read (value 2 is a null): it is taken as 0");
  EXPECT_EQ(screen.lines[3], " => WARNING: line 9 of run1_1.bac: the background of point 3 cannot be read (a slash ends the "
                             "values before value 2): it is taken as 0");

  // A line longer than the units read, in the header lines or among the points (which
  // would all be nullified after it), stops the run naming it; in both layouts.
  const std::string huge(1048580, ' ');
  for (const auto& [ins, lines, line] :
       {std::tuple<int, std::vector<std::string>, int>{10, {"1", "2", huge, "4", "5", "6", "10.0 8.5", "10.1 2"}, 3},
        {10, {"1", "2", "3", "4", "5", "6", "10.0 8.5", huge, "10.2 2"}, 8},
        {0, {"h", "1 2", huge, "3"}, 3}}) {
    SCOPED_TRACE(line);
    Pcr_Model_State().Head.Pat[0].Ins = ins;
    File("run1_1.bac", lines);
    EXPECT_THROW(Setup_Additional_Backgrounds(1), Stopped);
    EXPECT_EQ(screen.lines.back(), " => Line " + std::to_string(line) +
                                       " of the file run1_1.bac cannot be read: a line is longer than 1048576 characters");
    EXPECT_EQ(screen.boxes.back(), " Error reading additional background file: run1_1.bac");
    EXPECT_FALSE(units::Inquire_Unit(99).opened);
  }

  // An integrated-intensity pattern reads nothing.
  Pcr_Model_State().Head.Pat[0].Int = true;
  // With the file gone, an attempt to open it would stop the run, so the lack of an exception
  // shows that nothing was read.
  std::filesystem::remove("run1_1.bac");
  EXPECT_NO_THROW(Setup_Additional_Backgrounds(1));
}

}  // namespace
}  // namespace rivano
