// The run's files by option number, the screen lines and boxes, the clock texts, the stop
// and finish requests, and the run driver on control files of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/math/random_deviates.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/base/run_clock.h"
#include "refine/drive/run_driver.h"
#include "refine/pcr/run_files.h"
#include "refine/model/stop_request.h"

namespace fs = std::filesystem;
using namespace rivano;

namespace {

struct Stopped {
  int status;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Each test works in a folder of its own, with a capturing sink and a stop that throws.
class Run_Control : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    Set_Message_Sink(&sink_);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    Reset_Run_Files();
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = "run";
    // The header of a new model: the file names and the pattern switches (integrated
    // intensities choose the reflection file's name) that an earlier test's run read must
    // not steer the opens of this one.
    Pcr_Model_State().Head = Run_Header{};
    osys::Set_Env("RIVANO", "");
  }
  void TearDown() override {
    for (int u : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 24, 34, 66}) units::Close(u);
    Message_Unit = 6;
    osys::Set_Stop_Hook(nullptr);
    osys::Set_Clock(nullptr);
    Set_Message_Sink(nullptr);
    fs::current_path(old_);
  }
  // The status of the stop the call ends in; -1 when it returns.
  template <class F>
  int Stop_Status(F&& f) {
    try {
      f();
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
  // Runs code.pcr, which is to end normally.
  void Run_To_Its_End(const std::string& code) {
    sink_.boxes.clear();
    EXPECT_EQ(Stop_Status([&] { Run_Refinement({.Code = code}); }), -1)
        << code << ": " << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  }
  fs::path old_, dir_;
  Capture_Sink sink_;
};

struct Name_Case {
  int option, n, q;
  bool per_pattern;
  int unit;
  const char* name;
};

TEST_F(Run_Control, OptionsGiveTheirUnitAndName) {
  Pcr_Model_State().Head.Files[2].Data_Name = "d3";
  const std::vector<Name_Case> cases = {
      {3, 0, 0, false, 3, "run.sym"},      {8, 1, 0, false, 10, "run.hkl"},
      {11, 0, 1, false, 17, "run.prf"},    {11, 1, 0, false, 17, "run.prf"},
      {11, 1, -3, false, 17, "run3.prf"},  {14, 0, 0, false, 14, "run.sim"},
      {17, 0, 0, false, 21, "run.ins"},    {17, 2, 0, false, 21, "run.inp"},
      {18, 0, 2, false, 22, "run2.atm"},   {22, 3, 1, true, 26, "run1_3_cltr.int"},
      {22, 1, 1, true, 26, "run1_cltr.int"}, {8, 3, 0, true, 10, "run_3.hkl"},
      {8, 0, 0, true, 10, "run_.hkl"},     {8, 12, 0, true, 10, "run_12.hkl"},
      {8, 100, 0, true, 10, "run_100.hkl"}, {19, 2, 16, true, 23, "run16_2.sub"},
      {26, 0, 0, true, 32, "edma.input"},  {7, 1, 0, true, 9, "run_1.fou"},
  };
  for (const Name_Case& c : cases) {
    Run_Files().Per_Pattern_Names = c.per_pattern;
    Open_Run_File(c.option, c.n, c.q);
    EXPECT_FALSE(Run_Files().Open_Error) << c.name << ": " << Run_Files().Open_Error_Message;
    EXPECT_EQ(Run_Files().Run_File_Name, c.name);
    EXPECT_EQ(Run_Files().Current_Run_Unit, c.unit) << c.name;
    EXPECT_TRUE(units::Inquire_Unit(c.unit).opened) << c.name;
    EXPECT_TRUE(fs::exists(c.name)) << c.name;
    units::Close(c.unit);
  }
  Run_Files().Per_Pattern_Names = false;
  Open_Run_File(7, 0, 0, "msf");
  EXPECT_EQ(Run_Files().Run_File_Name, "run.msf");
}

TEST_F(Run_Control, PerPatternNamesComeOnlyWithOption1000) {
  Open_Run_File(8, 3, 0);
  EXPECT_EQ(Run_Files().Run_File_Name, "run.hkl");
  Open_Run_File(1000, 0, 0);
  EXPECT_TRUE(Run_Files().Per_Pattern_Names);
  Open_Run_File(8, 3, 0);
  EXPECT_EQ(Run_Files().Run_File_Name, "run_3.hkl");
  // Data files take no suffix.
  Pcr_Model_State().Head.Files[2].Data_Name = "obs";
  Put("obs.dat", "x\n");
  Open_Run_File(5, 3, 0);
  EXPECT_FALSE(Run_Files().Open_Error);
  EXPECT_EQ(Run_Files().Run_File_Name, "obs.dat");
}

TEST_F(Run_Control, DataFileExtensionsAreTriedInTurn) {
  Pattern_Files& f = Pcr_Model_State().Head.Files[0];
  f.Data_Name = "obs";
  Put("obs.xrdml", "x\n");
  Open_Run_File(5, 1, 0);
  EXPECT_FALSE(Run_Files().Open_Error);
  EXPECT_EQ(Run_Files().Current_Run_Unit, 4);
  EXPECT_EQ(f.Data_Ext, ".xrdml");
  // A given extension that is missing goes on with ".uxd", not ".dat".
  Put("obs.uxd", "x\n");
  Put("obs.dat", "x\n");
  f.Data_Ext = ".xy";
  Open_Run_File(5, 1, 0);
  EXPECT_EQ(Run_Files().Run_File_Name, "obs.uxd");
  EXPECT_EQ(f.Data_Ext, ".uxd");
  f.Data_Name = "none";
  f.Data_Ext.clear();
  Open_Run_File(5, 1, 0);
  EXPECT_TRUE(Run_Files().Open_Error);
  EXPECT_EQ(Run_Files().Open_Error_Message,
            " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=none Unit: 4");
}

TEST_F(Run_Control, ReflectionFileAlternativeSteersTheOutputName) {
  Pcr_Model_State().Head.Files[0].Data_Name = "obs";
  Put("run1.hkl", "x\n");
  Open_Run_File(6, 1, 1);
  EXPECT_EQ(Run_Files().Hkl_Alternative_Used, 0);
  units::Close(15);
  Open_Run_File(10, 1, 1);
  EXPECT_EQ(Run_Files().Run_File_Name, "run1.hkl");
  units::Close(16);
  fs::remove("run1.hkl");
  Put("hkl1.hkl", "x\n");
  Open_Run_File(6, 1, 1);
  EXPECT_FALSE(Run_Files().Open_Error);
  EXPECT_EQ(Run_Files().Hkl_Alternative_Used, 1);
  units::Close(15);
  Open_Run_File(10, 1, 1);
  EXPECT_EQ(Run_Files().Run_File_Name, "hkl_out1.hkl");
  units::Close(16);
  fs::remove("hkl1.hkl");
  Open_Run_File(6, 1, 2);
  EXPECT_EQ(Run_Files().Open_Error_Message, " => Error opening a (hkl)-file: run2.hkl,hkl2.hkl,obs.int Unit:15");
}

TEST_F(Run_Control, ControlFileOpenNeverEmptiesTheUsersFile) {
  Open_Run_File(1, 0, 0);
  EXPECT_TRUE(Run_Files().Open_Error);
  EXPECT_EQ(Run_Files().Open_Error_Message, " => Error opening file: run.pcr Unit: 1 (No such file or directory)");
  Clear_Open_Error();
  // A code beginning with "starting" creates a missing control file ...
  Pcr_Context().Code = "starting_model";
  Open_Run_File(1, 0, 0);
  EXPECT_FALSE(Run_Files().Open_Error);
  EXPECT_TRUE(fs::exists("starting_model.pcr"));
  units::Close(1);
  // ... but keeps an existing one as it is.
  Put("starting_model.pcr", "COMM my model\n");
  Open_Run_File(1, 0, 0);
  EXPECT_FALSE(Run_Files().Open_Error);
  std::string line;
  EXPECT_EQ(units::Read_Record(1, line), 0);
  EXPECT_EQ(line, "COMM my model");
  units::Close(1);
  EXPECT_EQ(Slurp("starting_model.pcr"), "COMM my model\n");
}

TEST_F(Run_Control, ListingThatCannotBeOpenedIsReported) {
  fs::create_directory("run.out");
  Open_Run_File(2, 0, 0);
  EXPECT_TRUE(Run_Files().Open_Error);
  EXPECT_EQ(Run_Files().Open_Error_Message, " => Error opening file: run.out Unit: 7 (Is a directory)");
  EXPECT_FALSE(units::Inquire_Unit(8).opened);
}

TEST_F(Run_Control, AppendingFilesAndFallbacks) {
  for (int k = 0; k < 2; ++k) {
    Open_Run_File(4, 0, 0);
    units::Write_Record(2, "rpa" + std::to_string(k));
    units::Close(2);
    Open_Run_File(9, 0, 0);
    units::Write_Record(11, "sav" + std::to_string(k));
    units::Close(11);
  }
  EXPECT_EQ(Slurp("run.rpa"), "rpa0\nrpa1\n");
  EXPECT_EQ(Slurp("run.sav"), "sav0\nsav1\n");
  Open_Run_File(20, 0, 0);
  EXPECT_EQ(Run_Files().Open_Error_Message, " => Error opening file: global.shp Unit:24 (No such file or directory)");
  // the next open starts without the earlier failure, whether or not its caller cleared it
  Put("global.shp", "x\n");
  Open_Run_File(20, 0, 0);
  EXPECT_FALSE(Run_Files().Open_Error);
  EXPECT_TRUE(Run_Files().Open_Error_Message.empty());
  Pcr_Model_State().Head.Files[0].Data_Name = "obs";
  Open_Run_File(12, 1, 0);
  EXPECT_EQ(Run_Files().Open_Error_Message, " => Error opening a BAC-file: run.bac   - or - obs.bac");
  for (int bad : {0, -5, 23, 27}) {
    Clear_Open_Error();
    Open_Run_File(bad, 0, 0);
    EXPECT_EQ(Run_Files().Open_Error_Message, " => Illegal option nopf:" + std::to_string(bad));
  }
}

TEST_F(Run_Control, LongNamesAreNotCutInTheMessage) {
  const std::string code = std::string(150, 'c');
  Pcr_Context().Code = code;
  Pcr_Model_State().Head.Files[0].Data_Name = "obs";
  Open_Run_File(12, 1, 0);
  EXPECT_EQ(Run_Files().Open_Error_Message, " => Error opening a BAC-file: " + code + ".bac   - or - obs.bac");
}

TEST_F(Run_Control, ScreenLinesAndValues) {
  Write_Screen_Line(" ");
  Write_Screen_Line("   ");
  Write_Screen_Line(" => Reading control file *.PCR ...   ");
  Write_Screen_Line(" Error reading the PCR file:");
  const std::string long_text(200, 'x');
  Write_Screen_Line(long_text);
  Write_Screen_Values(long_text, 5, 0.0f, 1);
  Write_Screen_Values(" ===================>>> CYCLE:", 3, 0.0f, 1);
  Write_Screen_Values("Text", 9, 2.5f, 0);
  Write_Screen_Values("Chi2:", 0, 1.25f, 2);
  Write_Screen_Values("Both:", 4, 1.25f, 3);
  ASSERT_EQ(sink_.lines.size(), 10u);
  EXPECT_EQ(sink_.lines[0], "  ");
  EXPECT_EQ(sink_.lines[1], "  ");
  EXPECT_EQ(sink_.lines[2], " => Reading control file *.PCR ...");
  EXPECT_EQ(sink_.lines[3], " =>  Error reading the PCR file:");
  EXPECT_EQ(sink_.lines[4], " => " + long_text);
  EXPECT_EQ(sink_.lines[5], " =>" + long_text.substr(0, 129));
  EXPECT_EQ(sink_.lines[6], "    ===================>>> CYCLE:       3");
  EXPECT_EQ(sink_.lines[7], " =>Text");
  EXPECT_EQ(sink_.lines[8], " =>Chi2:   1.25000");
  EXPECT_EQ(sink_.lines[9], " =>Both:       4and    1.25000");
}

TEST_F(Run_Control, LogUnitTakesEveryLine) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  ASSERT_EQ(units::Open(34, "run.log", o), 0);
  Message_Unit = 34;
  Write_Screen_Line("one");
  Write_Screen_Values("two", 2, 0.0f, 1);
  Message_Unit = 6;
  units::Close(34);
  EXPECT_TRUE(sink_.lines.empty());
  EXPECT_EQ(Slurp("run.log"), " => one\n =>two       2\n");
}

TEST_F(Run_Control, BoxesStopWithAFailureStatus) {
  EXPECT_EQ(Stop_Status([] { Show_Stop_Warning_Box(" Warning only   ", false); }), -1);
  EXPECT_EQ(Stop_Status([] { Show_Stop_Warning_Box(" Singular Matrix!! ", true); }), 1);
  ASSERT_EQ(sink_.boxes.size(), 2u);
  EXPECT_EQ(sink_.boxes[0], " Warning only");
  EXPECT_EQ(sink_.boxes[1], " Singular Matrix!!");
  Show_Error_Box("! Error opening the x.pcr  ");
  Show_Error_Box("text", "Own title   ");
  ASSERT_EQ(sink_.error_boxes.size(), 2u);
  EXPECT_EQ(sink_.error_boxes[0], "Error Message|! Error opening the x.pcr");
  EXPECT_EQ(sink_.error_boxes[1], "Own title|text");
}

TEST_F(Run_Control, DateTimeTexts) {
  osys::Set_Clock([] { return osys::Date_Time{2017, 3, 7, 14, 5, 9, 123}; });
  std::string date, time;
  Get_Date_Time_Text(date, time);
  EXPECT_EQ(date, "20170307  ");
  EXPECT_EQ(time, "140509.123");
  EXPECT_EQ(Date_Time_Text, "    Date: 07/03/2017  Time: 14:05:09.123" + std::string(30, ' '));
  EXPECT_EQ(Date_Time_Values[0], 2017);
  EXPECT_EQ(Date_Time_Values[7], 123);
}

TEST_F(Run_Control, ElapsedTimeAcrossMidnight) {
  osys::Date_Time now{2016, 12, 31, 23, 59, 0, 0};
  osys::Set_Clock([&] { return now; });
  Report_Cpu_Time(1);
  now = osys::Date_Time{2017, 1, 1, 0, 0, 10, 0};
  std::string d, t;
  Get_Date_Time_Text(d, t);   // a query between the marks changes nothing
  now = osys::Date_Time{2017, 1, 1, 0, 1, 0, 0};
  Report_Cpu_Time(7);         // ignored
  Report_Cpu_Time(2);
  ASSERT_EQ(sink_.lines.size(), 4u);
  EXPECT_EQ(sink_.lines[2], " =>               CPU Time:   120.000 seconds");
  EXPECT_EQ(sink_.lines[3], " =>                             2.000 minutes");
}

TEST_F(Run_Control, SeedRepeatsTheSequence) {
  const int seed[2] = {12345, 678};
  Init_Random_Seed(seed);
  const float a = gemlat::Random_Uniform(), b = gemlat::Random_Uniform();
  Init_Random_Seed(seed);
  EXPECT_EQ(gemlat::Random_Uniform(), a);
  EXPECT_EQ(gemlat::Random_Uniform(), b);
  const int other[2] = {12345, 679};
  Init_Random_Seed(other);
  EXPECT_NE(gemlat::Random_Uniform(), a);
}

// Seeds that differ start sequences that have nothing in common, small seeds as well as
// large ones: over many seeds each of the first draws spreads over [0, 1) and no two seeds
// give the same draw.
TEST_F(Run_Control, SeedsStartUnrelatedSequences) {
  std::vector<int> seeds;
  for (int s = 1; s <= 200; ++s) seeds.push_back(s);
  for (int s : {12345, 987654321, 2147483647, -1}) seeds.push_back(s);
  std::array<std::vector<float>, 3> draws;
  for (const int s : seeds) {
    std::array<int, 8> seed;
    seed.fill(s);
    EXPECT_EQ(Init_Random_Seed(seed), s);
    for (auto& d : draws) d.push_back(gemlat::Random_Uniform());
  }
  for (std::size_t k = 0; k < draws.size(); ++k) {
    SCOPED_TRACE(k + 1);
    double mean = 0;
    for (float v : draws[k]) mean += v;
    mean /= static_cast<double>(draws[k].size());
    EXPECT_NEAR(mean, 0.5, 0.06);
    std::vector<float> sorted = draws[k];
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_LT(sorted.front(), 0.05f);
    EXPECT_GT(sorted.back(), 0.95f);
  }
}

// A first integer of 0 takes a seed from the clock: another at every call, positive, and
// given back as the seed it gives the same numbers again.
TEST_F(Run_Control, ClockSeedCanBeGivenBack) {
  const std::array<int, 8> zero{};
  const int first = Init_Random_Seed(zero);
  const std::array<float, 3> a{gemlat::Random_Uniform(), gemlat::Random_Uniform(), gemlat::Random_Uniform()};
  const int second = Init_Random_Seed(zero);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(gemlat::Random_Uniform(), a[0]);
  std::array<int, 8> again;
  again.fill(first);
  EXPECT_EQ(Init_Random_Seed(again), first);
  for (float v : a) EXPECT_EQ(gemlat::Random_Uniform(), v);
}

TEST_F(Run_Control, StopAndFinishRequests) {
  Pcr_Model_State().Head.NCY = 7;
  Begin_Stop_Requests();
  int cycle = 3;
  Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, 3);
  // Texts that are no request, and a second line that is never read.
  for (const char* text : {"", "rivano stop required\n", "RIVANO STOP\n", "RIVANO STOP REQUIRED NOW\n",
                           "nothing\nRIVANO FINISH REQUIRED\n"}) {
    Put("rivano.tmp", text);
    EXPECT_EQ(Stop_Status([&] { Check_Stop_Request(cycle); }), -1) << text;
    EXPECT_EQ(cycle, 3) << text;
  }
  Put("rivano.tmp", "   RIVANO FINISH REQUIRED   \nmore\n");
  cycle = 1;
  Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, 8);
  Put("rivano.tmp", "RIVANO STOP REQUIRED\n");
  EXPECT_EQ(Stop_Status([&] { Check_Stop_Request(cycle); }), 1);
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0], "RIVANO INTERRUPTED");
  // RIVANO names the folder of the request; the current folder's file is then not read.
  fs::create_directory("suite");
  osys::Set_Env("RIVANO", (dir_ / "suite").string());
  Put("rivano.tmp", "RIVANO FINISH REQUIRED\n");
  cycle = 2;
  Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, 2);
  Put("suite/rivano.tmp", "RIVANO FINISH REQUIRED\n");
  Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, 8);
  osys::Set_Env("RIVANO", "");
}

TEST_F(Run_Control, RequestsOfAnEarlierRunAreGone) {
  Put("rivano.tmp", "RIVANO STOP REQUIRED\n");
  Begin_Stop_Requests();
  EXPECT_FALSE(fs::exists("rivano.tmp"));
  // One that could not be removed and is older than the run is no request either.
  Put("rivano.tmp", "RIVANO FINISH REQUIRED\n");
  fs::last_write_time("rivano.tmp", fs::last_write_time("rivano.tmp") - std::chrono::hours(1));
  int cycle = 2;
  Check_Stop_Request(cycle);
  EXPECT_EQ(cycle, 2);
  End_Stop_Requests();
  EXPECT_FALSE(fs::exists("rivano.tmp"));
}

TEST_F(Run_Control, BetweenCyclesReadsRequestsOnlyWithLs2MinusFour) {
  Pcr_Model_State().Head.NCY = 4;
  Begin_Stop_Requests();
  Put("rivano.tmp", "RIVANO FINISH REQUIRED\n");
  int cycle = 1;
  Pcr_Model_State().Head.Pat[0].Ls2 = 0;
  Run_Between_Cycles(cycle);
  EXPECT_EQ(cycle, 1);
  Pcr_Model_State().Head.Pat[0].Ls2 = -4;
  Run_Between_Cycles(cycle);
  EXPECT_EQ(cycle, 5);
  Pcr_Model_State().Head.Pat[0].Ls2 = 0;
}

// A small constant-wavelength pattern for the one-phase control file of the fixtures: a
// flat background and one peak, 10 to 59.95 degrees in steps of 0.05.
std::string Cw_Pattern() {
  std::string text = "  10.0  0.05  59.95\n";
  for (int i = 0; i < 1000; ++i) {
    const double x = 10.0 + 0.05 * i;
    const double y = 100.0 + 50.0 * std::exp(-((x - 30.0) / 0.2) * ((x - 30.0) / 0.2));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8.1f", y);
    text += buf;
    text += (i % 10 == 9) ? "\n" : " ";
  }
  return text;
}

// ---- the run driver

std::string Fixture(const std::string& name) {
  return std::string(RVS_SOURCE_DIR) + "/refine/pcr/tests/data/round_trip/" + name;
}

bool Has_Line(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l == text) return true;
  return false;
}

TEST_F(Run_Control, MissingControlFileStopsBeforeAnyListing) {
  EXPECT_EQ(Stop_Status([] { Run_Refinement({.Code = "absent"}); }), 1);
  ASSERT_EQ(sink_.boxes.size(), 1u);
  EXPECT_EQ(sink_.boxes[0], " => Error opening file: absent.pcr Unit: 1 (No such file or directory)");
  EXPECT_FALSE(fs::exists("absent.out"));
}

TEST_F(Run_Control, UnreadableControlFileShowsTheReadersLines) {
  Put("empty.pcr", "");
  EXPECT_EQ(Stop_Status([] { Run_Refinement({.Code = "empty"}); }), 1);
  EXPECT_TRUE(Has_Line(sink_.lines, " =>  Error reading the PCR file: empty.pcr"));
  EXPECT_TRUE(Has_Line(sink_.lines, " =>   Error reading the *.PCR at the first line"));
  ASSERT_FALSE(sink_.boxes.empty());
  EXPECT_EQ(sink_.boxes.back(), " Program interrupted");
}

TEST_F(Run_Control, OneRunFromStartLineToEndLine) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  Put("cw.dat", Cw_Pattern());
  Put("rivano.tmp", "RIVANO STOP REQUIRED\n");
  // What a multi-pattern run left in this process does not reach this one.
  Run_Files().Per_Pattern_Names = true;
  EXPECT_EQ(Stop_Status([] { Run_Refinement({.Code = "cw"}); }), -1) << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  EXPECT_FALSE(Run_Files().Per_Pattern_Names);
  EXPECT_FALSE(fs::exists("rivano.tmp"));
  EXPECT_FALSE(units::Inquire_Unit(7).opened);
  EXPECT_FALSE(units::Inquire_Unit(8).opened);
  ASSERT_GE(sink_.lines.size(), 6u);
  EXPECT_EQ(sink_.lines[0], "  ");
  EXPECT_EQ(sink_.lines[1].substr(0, 15), " => START Date:");
  EXPECT_EQ(sink_.lines[1].size(), 15u + 10u + 10u + 12u);
  EXPECT_EQ(sink_.lines[1].substr(25, 10), "  Time => ");
  EXPECT_EQ(sink_.lines[2], " => Reading control file *.PCR ...");
  EXPECT_EQ(sink_.lines.back().substr(0, 15), " => END   Date:");
  for (const std::string file : {"cw.out", "cw.sum"}) {
    const std::string text = Slurp(file);
    EXPECT_NE(text.find("\n\n        **********************************************************\n"
                        "        **            PROGRAM Rivano (Version 6.00)             **\n"),
              std::string::npos)
        << file;
    EXPECT_NE(text.find("\n => PCR file code: cw\n"), std::string::npos) << file;
    EXPECT_NE(text.find("              CPU Time:"), std::string::npos) << file;
    EXPECT_NE(text.find(" => Run finished at:     Date: "), std::string::npos) << file;
  }
  EXPECT_EQ(Slurp("cw.pcr"), Slurp(Fixture("cw_single.pcr")));
  // The run-parameters file (Rpa 2) is headed by the start of the run.
  units::Close(2);
  EXPECT_NE(Slurp("cw.rpa").find("\nDATE & TIME     Date: "), std::string::npos);
}

// The run reads the data file its request names, not the code's own; and what an earlier
// run of the process left in the run context, the end-of-run state or the temperature file
// (a series' run, here) does not reach it.
TEST_F(Run_Control, RequestNamesWhatTheRunReads) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  Put("obs.dat", Cw_Pattern());
  Pcr_Context() = Pcr_Run_Context{"other", true, true, "stale", ".xy"};
  End_Of_Run().Sequential_Run_Counter = 7;
  End_Of_Run().Sequential_Calc_Output = true;
  Temperature_File_Data() = {true, "temps.txt"};
  EXPECT_EQ(Stop_Status([] { Run_Refinement({.Code = "cw", .Data_Name = "obs"}); }), -1)
      << (sink_.boxes.empty() ? "" : sink_.boxes.back());
  const Pattern_Files& f = Pcr_Model_State().Head.Files[0];
  EXPECT_EQ(ftext::Trim(f.Data_Name), "obs");
  EXPECT_NE(Slurp("cw.out").find(" => DAT file code: obs -> "), std::string::npos);
  EXPECT_FALSE(fs::exists("other.out"));
  EXPECT_EQ(Pcr_Context().Code, "cw");
  EXPECT_FALSE(Pcr_Context().Sequential);
  EXPECT_FALSE(Pcr_Context().Multi_Pattern);
  EXPECT_EQ(End_Of_Run().Sequential_Run_Counter, 0);
  EXPECT_FALSE(End_Of_Run().Sequential_Calc_Output);
  EXPECT_FALSE(Temperature_File_Data().Temperature_File_Given);
  EXPECT_EQ(Slurp("cw.out").find("temps.txt"), std::string::npos);
}

// A code the decoder refuses (its parameter number beyond the limit) stops the run with
// the decoder's message; the control file is left as it was.
TEST_F(Run_Control, RefusedCodeStopsTheRunWithItsMessage) {
  std::string text = Slurp(Fixture("cw_single.pcr"));
  const std::size_t at = text.find("  0.01 11.0 ");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 12, "  0.01 99991.0 ");
  // Without automatic numbering (Aut 0) the codes not yet decoded used to become zeros.
  const std::string aut1 = "   0   7   1   4   2   2   1   0   3   0   0   0   0   2   0   0   0   0   1\n";
  const std::size_t h = text.find(aut1);
  ASSERT_NE(h, std::string::npos);
  text[h + aut1.size() - 2] = '0';
  Put("cw.pcr", text);
  Put("cw.dat", Cw_Pattern());
  EXPECT_EQ(Stop_Status([] { Run_Refinement({.Code = "cw"}); }), 1);
  EXPECT_TRUE(Has_Line(sink_.lines, " =>  Error during treating the content of the PCR file: cw.pcr"));
  bool code_line = false;
  for (const auto& l : sink_.lines) code_line = code_line || l.find("Error in a code:") != std::string::npos;
  EXPECT_TRUE(code_line);
  EXPECT_EQ(sink_.boxes.back(), " Program interrupted");
  EXPECT_EQ(Slurp("cw.pcr"), text);
}

// A profile-matching run writes its phase's reflections as CODE1.hkl, or as hkl_out1.hkl
// when that phase was read from hkl1.hkl. A run after one that read hkl1.hkl, in the same
// process, names its file as a run of a new process does.
TEST_F(Run_Control, ReflectionFileOfAnEarlierRunDoesNotNameThisRunsOutput) {
  const std::string matching = Slurp(std::string(RVS_TEST_DATA) + "/rutile_profile_matching.pcr");
  std::string reading = matching;
  const std::string phase_line = "   2   0   0 0.0 0.0 1.0   2   0   0";
  const std::size_t at = reading.find(phase_line);
  ASSERT_NE(at, std::string::npos);
  reading[at + phase_line.size() - 5] = '2';   // Irf 2: the reflections from a file
  const std::string data = std::string(RVS_SOURCE_DIR) + "/examples/rutile/rutile.dat";
  Put("pm.pcr", matching);
  Put("pmr.pcr", reading);
  fs::copy_file(data, "pm.dat");
  fs::copy_file(data, "pmr.dat");

  Run_To_Its_End("pm");
  const std::string first = Slurp("pm1.hkl");
  ASSERT_FALSE(first.empty());
  fs::rename("pm1.hkl", "hkl1.hkl");
  Run_To_Its_End("pmr");
  ASSERT_TRUE(fs::exists("hkl_out1.hkl"));
  EXPECT_FALSE(fs::exists("pmr1.hkl"));
  const std::string read_run = Slurp("hkl_out1.hkl");
  Run_To_Its_End("pm");
  ASSERT_TRUE(fs::exists("pm1.hkl"));
  EXPECT_EQ(Slurp("pm1.hkl"), first);
  EXPECT_EQ(Slurp("hkl_out1.hkl"), read_run);
}

// Two single-crystal calculations in turn, twice: one without a wavelength on the line of
// the calculation (it takes the instrument's), one with it. What the one run left (the
// wavelength of its phase, the points and range of its pattern) does not reach the other:
// a calculation reads no data, so its range is every angle, and each run writes the
// intensity file it wrote first, as a process of its own does.
TEST_F(Run_Control, CalculationsInTurnWriteWhatEachWritesAlone) {
  // Both control files are kept as they are (Pcr 2), so each run starts from its file.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  const std::string given =
      replaced(Slurp(Fixture("sxtal_calculation.pcr")), "\n   0   0   1   0   1   0", "\n   0   0   1   0   2   0");
  Put("given.pcr", given);
  Put("none.pcr", replaced(given, "\n 0.8405 1 0 0.0 0.0 1\n", "\n 0.0 1 0 0.0 0.0 1\n"));

  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  std::string first[2];
  for (int round = 0; round < 2; ++round)
    for (int k = 0; k < 2; ++k) {
      const std::string code = k == 0 ? "none" : "given";
      Run_To_Its_End(code);
      const std::string written = Slurp(code + ".int");
      if (round == 0) first[k] = written;
      else EXPECT_EQ(written, first[k]) << code;
    }
  // The shorter wavelength reaches more reflections.
  EXPECT_GT(lines(first[1]), lines(first[0]));
}

TEST_F(Run_Control, MultiPatternRunSwitchesOnPerPatternNamesAfterReading) {
  fs::copy_file(Fixture("multi_tof_ed_cw.pcr"), "mp.pcr");
  for (const char* d : {"a.dat", "b.dat", "c.dat"}) Put(d, "\n");
  // The set-up may stop on the patterns' auxiliary files: the names are settled before.
  Stop_Status([] { Run_Refinement({.Code = "mp"}); });
  EXPECT_TRUE(Run_Files().Per_Pattern_Names);
  EXPECT_TRUE(fs::exists("mp.out"));
  EXPECT_TRUE(fs::exists("mp.sum"));
  EXPECT_FALSE(fs::exists("mp_1.out"));
  Open_Run_File(11, 2, 0);
  EXPECT_EQ(Run_Files().Run_File_Name, "mp_2.prf");
}

}  // namespace
