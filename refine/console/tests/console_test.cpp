// The console program: its command line, its writers, its prompts (which never wait on an
// input that is not a terminal), a whole run and the sequential mode's argument line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "lib/text/console_messages.h"
#include "refine/console/console_messages.h"
#include "refine/console/console_program.h"
#include "refine/console/console_sequential.h"
#include "refine/patterns/pattern_state.h"
#include "refine/run/pattern_temperature.h"
#include "refine/drive/run_driver.h"
#include "refine/model/stop_request.h"

namespace fs = std::filesystem;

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

std::string Fixture(const std::string& name) {
  return std::string(RVS_SOURCE_DIR) + "/refine/pcr/tests/data/round_trip/" + name;
}

// A small constant-wavelength pattern for the one-phase control file of the fixtures: a
// flat background and one peak, 10 to 120 degrees in steps of 0.05 (the range of the
// fixture's background points: a refined point without data makes the matrix singular and
// the run end with a failure status).
std::string Cw_Pattern() {
  std::string text = "  10.0  0.05  120.0\n";
  for (int i = 0; i < 2201; ++i) {
    const double x = 10.0 + 0.05 * i;
    const double y = 100.0 + 50.0 * std::exp(-((x - 30.0) / 0.2) * ((x - 30.0) / 0.2));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8.1f", y);
    text += buf;
    text += (i % 10 == 9) ? "\n" : " ";
  }
  return text;
}

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::path(::testing::TempDir()) / ("console_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    units::Set_Output_Sink(6, [this](std::string_view t, bool advance) {
      // A prompt is a line of its own here: on a terminal the answer ends it.
      (void)advance;
      out_.emplace_back(t);
    });
    units::Set_Input_Source([this](std::string& r) {
      ++reads_;
      if (next_ >= answers_.size()) return false;
      r = answers_[next_++];
      return true;
    });
    rivanoc::Console().Interactive = true;
    osys::Set_Env("RIVANO", "");
  }
  void TearDown() override {
    units::Close(34);
    units::Close(1);
    rivano::Message_Unit = 6;
    units::Set_Output_Sink(6, nullptr);
    units::Set_Input_Source(nullptr);
    osys::Set_Stop_Hook(nullptr);
    rivano::Set_Message_Sink(nullptr);
    rivano::Between_Cycles() = rivano::Between_Cycles_Hooks{nullptr, [](int& c) { rivano::Check_Stop_Request(c); }};
    fs::current_path(old_);
  }
  int Run(const std::vector<std::string>& args) {
    try {
      rivanoc::Run_Console_Program(args);
    } catch (const Stopped& s) {
      return s.status;
    }
    return -1;
  }
  bool Has(const std::string& line, bool prefix = false) const {
    for (const auto& l : out_)
      if (l == line || (prefix && l.rfind(line, 0) == 0)) return true;
    return false;
  }
  fs::path old_, dir_;
  std::vector<std::string> out_, answers_;
  std::size_t next_ = 0;
  int reads_ = 0;
};

TEST(Console_Command_Line, CodesExtensionsAndRemainder) {
  struct Case {
    std::vector<std::string> args;
    const char *control, *data, *ext, *rest;
  };
  const std::vector<Case> cases = {
      {{"xx"}, "xx", "xx", "", ""},
      {{"xx.pcr", "yy.uxd", "lprompt"}, "xx", "yy", ".uxd", "lprompt"},
      {{"xx", "yy", "run1"}, "xx", "yy", "", "run1"},
      {{"xx", "yy", "lprompt", "extra"}, "xx", "yy", "", "lprompt extra"},
      {{"my dir/xx", "my dir/yy"}, "my dir/xx", "my dir/yy", "", ""},
      {{"../data/xx", "../data/yy.dat"}, "../data/xx", "../data/yy", ".dat", ""},
      {{"a.b.pcr", "d.xrdmlx"}, "a.b", "d", ".xrdml", ""},
      // A name with a blank is one word wherever it stands, and so is every later word.
      {{"rutile", "rutile obs.dat"}, "rutile", "rutile obs", ".dat", ""},
      {{"rutile", "rutile obs.dat", "lprompt"}, "rutile", "rutile obs", ".dat", "lprompt"},
      {{"my dir/xx", "yy.uxd", "my log"}, "my dir/xx", "yy", ".uxd", "my log"},
      {{"xx", "yy", "lprompt", "my log"}, "xx", "yy", "", "lprompt my log"},
      {{"my dir/xx"}, "my dir/xx", "my dir/xx", "", ""},
  };
  for (const Case& c : cases) {
    const rivanoc::Run_Codes r = rivanoc::Split_Command_Line(rivanoc::Join_Arguments(c.args));
    EXPECT_EQ(r.Control_Code, c.control) << c.args[0];
    EXPECT_EQ(r.Data_Code, c.data) << c.args[0];
    EXPECT_EQ(r.Data_Extension, c.ext) << c.args[0];
    EXPECT_EQ(r.Remainder, c.rest) << c.args[0];
  }
  EXPECT_EQ(rivanoc::Join_Arguments({"my dir/xx", "b"}), "\"my dir/xx\" b");
  EXPECT_EQ(rivanoc::Join_Arguments({std::string(300, 'a')}).size(), 256u);
}

TEST_F(Console, WritersAndPrefixes) {
  rivanoc::Install_Console_Services();
  rivano::Write_Screen_Line("Reading");
  rivano::Write_Screen_Line(" => Data Files : ");
  rivano::Write_Screen_Line("==> own");
  rivano::Write_Screen_Line("");
  rivano::Write_Screen_Values("Cycle", 3, 0.0f, 1);
  rivano::Write_Screen_Values(" => Chi2:", 0, 1.5f, 2);
  rivano::Write_Screen_Values("Both  ", 2, -0.25f, 3);
  rivano::Show_Stop_Warning_Box("Warning", false);
  const std::vector<std::string> expected = {" => Reading", " => Data Files :", "==> own", "  ",
                                             " => Cycle       3", "  => Chi2:          1.5000",
                                             " => Both       2 and          -0.2500", " => Warning"};
  EXPECT_EQ(out_, expected);
  // The hooks between cycles do nothing: a finish request is never read.
  std::ofstream("rivano.tmp") << "RIVANO FINISH REQUIRED\n";
  int cycle = 2;
  rivano::Run_Between_Cycles(cycle);
  EXPECT_EQ(cycle, 2);
}

TEST_F(Console, FatalLibraryErrorGoesToTheUnitAndFails) {
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  ASSERT_EQ(units::Open(34, "x.log", o), 0);
  int status = -1;
  try {
    gemlat::Error_Message_Console("bad radial function", 34, "Radial_Function", true);
  } catch (const Stopped& s) {
    status = s.status;
  }
  units::Close(34);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(Slurp("x.log"),
            " => Error in Subroutine: Radial_Function\n => Message Error: bad radial function\n"
            " => Fatal error: the program stops here.\n");
}

TEST_F(Console, NoCodeAtThePromptEndsWithAFailure) {
  answers_ = {""};
  EXPECT_EQ(Run({}), 1);
  EXPECT_TRUE(Has("  ==> Give the code of the files (xx for xx.pcr): "));
  EXPECT_TRUE(Has(" =>   No input file has been provided!"));
  EXPECT_FALSE(Has(" => END"));
}

// Without a terminal the code of the run is still the first line of standard input (a pipe,
// a file), and no other prompt reads it; an end of input there is no code.
TEST_F(Console, NonTerminalInputGivesTheCodeOnly) {
  rivanoc::Console().Interactive = false;
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("cw.dat") << Cw_Pattern();
  answers_ = {"cw", "more"};
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(reads_, 1);
  EXPECT_TRUE(Has(" => PCR  File  : cw"));
  answers_.clear();
  next_ = 0;
  out_.clear();
  EXPECT_EQ(Run({}), 1);
  EXPECT_TRUE(Has(" =>   No input file has been provided!"));
}

TEST_F(Console, OneRunWithArguments) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("obs.uxd") << Cw_Pattern();
  EXPECT_EQ(Run({"cw.pcr", "obs.uxd", "lprompt"}), 0);
  EXPECT_TRUE(Has("            - obs.uxd") || Has(" =>             - obs.uxd")) << out_.size();
  EXPECT_TRUE(Has(" => PCR file code: cw") || fs::exists("cw.out"));
  EXPECT_TRUE(Has(" => PCR  File  : cw"));
  EXPECT_TRUE(Has("  ==> Please press <Enter> to finish ...  "));
  ASSERT_FALSE(out_.empty());
  EXPECT_EQ(out_.back(), " => END");
  EXPECT_EQ(reads_, 1);
}

// Data that stop short of a refined background point: the matrix is singular, the cycles end
// abnormally, nothing is written for the run, and the program says so by its status.
TEST_F(Console, RunWhoseCyclesEndAbnormallyFails) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  const std::string full = Cw_Pattern();
  std::ofstream("cw.dat") << "  10.0  0.05  59.95\n" << full.substr(full.find('\n') + 1, 1000 * 9);
  EXPECT_EQ(Run({"cw"}), 1);
  EXPECT_FALSE(fs::exists("cw.prf"));
  EXPECT_FALSE(fs::exists("cw.new"));
}

// A sequential summary (Rpa -3) that cannot be opened loses the run's block: the run ends
// with the error, as for any output that cannot be written, and the control file stays.
TEST_F(Console, RunWhoseSequentialSummaryCannotBeWrittenFails) {
  std::string pcr = Slurp(Fixture("cw_single.pcr"));
  const std::string flags = "   0   0   1   0   1   0   0   0   1   1   0   2   0   0   0   0   0\n";
  ASSERT_NE(pcr.find(flags), std::string::npos);
  pcr.replace(pcr.find(flags), flags.size(), "   0   0   1   0   1   0   0   0   1   1   0  -3   0   0   0   0   0\n");
  std::ofstream("cw.pcr") << pcr;
  std::ofstream("cw.dat") << Cw_Pattern();
  fs::create_directories("cw.seq");
  EXPECT_EQ(Run({"cw"}), 1);
  EXPECT_TRUE(Has(" => Error opening file: cw.seq Unit:35 (", true));
  EXPECT_EQ(Slurp("cw.pcr"), pcr);
}

TEST_F(Console, RequestFileIsNeitherReadNorRemoved) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("cw.dat") << Cw_Pattern();
  std::ofstream("rivano.tmp") << "RIVANO STOP REQUIRED\n";
  EXPECT_EQ(Run({"cw"}), 0);
  EXPECT_EQ(Slurp("rivano.tmp"), "RIVANO STOP REQUIRED\n");
}

TEST_F(Console, LogFileTakesTheRun) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("yy.dat") << Cw_Pattern();
  EXPECT_EQ(Run({"cw", "yy", "run1"}), 0);
  EXPECT_TRUE(Has(" =>                        PCR file: cw.pcr"));
  EXPECT_TRUE(Has(" =>                        DAT file: yy.dat"));
  EXPECT_TRUE(Has(" =>     Rivano log-output in file: run1.log"));
  EXPECT_FALSE(Has(" => END"));
  units::Close(34);
  const std::string log = Slurp("run1.log");
  EXPECT_NE(log.find(" =>         ** PROGRAM Rivano.2k (Version 6.00 - Mar2017-KES) **\n"), std::string::npos);
  EXPECT_NE(log.find(" => START Date:"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 8), " => END\n");
}

TEST_F(Console, SameProblemAgainThenEnd) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("cw.dat") << Cw_Pattern();
  // The reader asks for the data file in the first turn only.
  answers_ = {"cw", "", "s", ""};
  EXPECT_EQ(Run({}), 0);
  int runs = 0;
  for (const auto& l : out_)
    if (l == " => PCR  File  : cw") ++runs;
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(reads_, 4);
  EXPECT_EQ(out_.back(), " => END");
}

// Files whose names hold a blank, as the launchers of the suite pass them (one argument
// each): the run reads them and writes its files beside the control file, and the log named
// by a third word takes its name without the quotes of the joined line.
TEST_F(Console, NamesWithBlanksRun) {
  fs::create_directories("my dir");
  fs::copy_file(Fixture("cw_single.pcr"), "my dir/cw.pcr");
  std::ofstream("my dir/cw obs.dat") << Cw_Pattern();
  EXPECT_EQ(Run({"my dir/cw", "my dir/cw obs.dat", "my log"}), 0);
  EXPECT_TRUE(Has(" =>                        PCR file: my dir/cw.pcr"));
  EXPECT_TRUE(Has(" =>                        DAT file: my dir/cw obs.dat"));
  units::Close(34);
  const std::string log = Slurp("my log.log");
  EXPECT_NE(log.find(" =>             - my dir/cw obs.dat"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 8), " => END\n");
  EXPECT_TRUE(fs::exists("my dir/cw.prf"));
  EXPECT_NE(Slurp("my dir/cw.out").find("cw obs.dat"), std::string::npos);
}

TEST_F(Console, DataFileWithABlankBesideTheControlFile) {
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("cw obs.dat") << Cw_Pattern();
  EXPECT_EQ(Run({"cw", "cw obs.dat"}), 0);
  EXPECT_TRUE(Has(" =>             - cw obs.dat"));
  EXPECT_TRUE(fs::exists("cw.prf"));
}

TEST_F(Console, MissingControlFileFails) {
  EXPECT_EQ(Run({"absent"}), 1);
  EXPECT_TRUE(Has(" => Error opening file: absent.pcr Unit: 1 (No such file or directory)"));
}

TEST(Console_Sequential, ArgumentLines) {
  rivanoc::Sequential_Settings s;
  std::string rest;
  ASSERT_TRUE(rivanoc::Parse_Sequential_Line("xx yy 1 3 Y N N N N", s, rest));
  EXPECT_EQ(s.Control_Code, "xx");
  EXPECT_EQ(s.Data_Template, "yy");
  EXPECT_EQ(s.Data_Extension, ".dat");
  EXPECT_EQ(s.First, 1);
  EXPECT_EQ(s.Last, 3);
  EXPECT_TRUE(s.Save_PRF_Files);
  EXPECT_FALSE(s.Save_HKL_Files);
  EXPECT_TRUE(s.Final_Enter_Prompt);

  rivanoc::Sequential_Settings u;
  ASSERT_TRUE(rivanoc::Parse_Sequential_Line("xx yy.uxd 10 1 N N N N N n", u, rest));
  EXPECT_EQ(u.Data_Extension, ".uxd");
  EXPECT_EQ(u.First, 10);
  EXPECT_EQ(u.Last, 1);
  EXPECT_FALSE(u.Final_Enter_Prompt);

  rivanoc::Sequential_Settings t;
  ASSERT_TRUE(rivanoc::Parse_Sequential_Line("xx yy 1 5 Y N N N N -temp t.dat", t, rest));
  EXPECT_TRUE(t.Temperature_File_Given);
  EXPECT_EQ(t.Temperature_File, "t.dat");
  EXPECT_TRUE(t.Final_Enter_Prompt);
  EXPECT_EQ(t.Start_Count, 0);

  rivanoc::Sequential_Settings c;
  ASSERT_TRUE(rivanoc::Parse_Sequential_Line("xx yy 1 5 Y Y Y Y Y n 7", c, rest));
  EXPECT_TRUE(c.Save_CALC_Files);
  EXPECT_FALSE(c.Final_Enter_Prompt);
  EXPECT_EQ(c.Start_Count, 7);

  // Names with blanks stand in double quotes in the joined line; a folder's dots are no
  // extension.
  rivanoc::Sequential_Settings q;
  const std::string joined = osys::Join_Command_Words(
      {"my dir/xx", "../my data/y y", "1", "3", "Y", "N", "N", "N", "N", "n", "-temp", "my t.dat"}, 256);
  ASSERT_TRUE(rivanoc::Parse_Sequential_Line(joined, q, rest)) << joined;
  EXPECT_EQ(q.Control_Code, "my dir/xx");
  EXPECT_EQ(q.Data_Template, "../my data/y y");
  EXPECT_EQ(q.Data_Extension, ".dat");
  EXPECT_EQ(q.First, 1);
  EXPECT_EQ(q.Last, 3);
  EXPECT_TRUE(q.Save_PRF_Files);
  EXPECT_FALSE(q.Final_Enter_Prompt);
  EXPECT_EQ(q.Temperature_File, "my t.dat");
  ASSERT_TRUE(rivanoc::Parse_Sequential_Line("xx ../data/yy.uxd 1 2 N N N N N", q, rest));
  EXPECT_EQ(q.Data_Template, "../data/yy");
  EXPECT_EQ(q.Data_Extension, ".uxd");

  rivanoc::Sequential_Settings bad;
  EXPECT_FALSE(rivanoc::Parse_Sequential_Line("xx", bad, rest));
  EXPECT_EQ(rest, "xx");
  EXPECT_FALSE(rivanoc::Parse_Sequential_Line("xx yy a b", bad, rest));
  EXPECT_EQ(rest, "a b");

  rivanoc::Sequential_Settings z;
  z.Data_Template = "yy";
  EXPECT_EQ(rivanoc::Sequential_Data_Code(z, 7, 3), "yy007");
  EXPECT_EQ(rivanoc::Sequential_Data_Code(z, 120, 0), "yy120");
}

TEST_F(Console, SequentialSeriesKeepsTheProfileFiles) {
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  for (int n = 1; n <= 3; ++n) std::ofstream("yy00" + std::to_string(n) + ".dat") << Cw_Pattern();
  EXPECT_EQ(Run({"seq", "xx", "yy", "1", "3", "Y", "N", "N", "N", "N", "n"}), 0);
  EXPECT_TRUE(Has("    -- Running Rivano (Version 6.00 - Mar2017-KES) in sequential mode ... "));
  int lines = 0;
  for (const auto& l : out_)
    if (l.find("## Rivano processing yy00") != std::string::npos) {
      ++lines;
      EXPECT_EQ(l.substr(69, 9), ": Chi2 = ") << l;
    }
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(Has(" => Number of processed files:     3"));
  EXPECT_FALSE(fs::exists("xx.out"));
  EXPECT_TRUE(fs::exists("xx.log"));
}

// A series whose data files are not there refines nothing: it says so and is no success.
TEST_F(Console, SequentialSeriesWithoutItsDataFilesFails) {
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  EXPECT_EQ(Run({"seq", "xx", "nodata", "1", "3", "N", "N", "N", "N", "N", "n"}), 1);
  EXPECT_TRUE(Has(" => Abnormal end... Illegal format of names of data files! "));
  EXPECT_TRUE(Has(" => No data file of the series is there: nodata1.dat to nodata3.dat, nor with leading zeros"));
  EXPECT_FALSE(Has(" => Normal end...Details in xx.log file"));
}

// The program's own path, its screen and its standard error apart: a series whose first
// data file is missing (named and passed over, as a missing middle one is), whose third has
// a letter in a count (the reader's reason and the run named, the series going on with the
// fourth from the control file the second run left), and the count of what it processed.
// The stopped run is no success of the series: its end says so, with status 1.
TEST_F(Console, SequentialSeriesPassesOverAMissingFirstFileAndARunThatStops) {
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  std::string bad = Cw_Pattern();
  std::size_t at = 0;
  for (int k = 0; k < 100; ++k) at = bad.find('\n', at) + 1;   // line 101: its first count
  bad.replace(at + 4, 1, "x");
  for (int n : {2, 4}) std::ofstream("yy" + std::to_string(n) + ".dat") << Cw_Pattern();
  std::ofstream("yy3.dat") << bad;
  osys::Run_Options o;
  o.stdin_file = "/dev/null";
  o.stdout_file = "out.txt";
  o.stderr_file = "err.txt";
  const osys::Run_Result r = osys::Run({RIVANOC_PATH, "seq", "xx", "yy", "1", "4", "Y", "N", "N", "N", "N", "n"}, o);
  const std::string out = Slurp("out.txt"), err = Slurp("err.txt");
  EXPECT_EQ(r.exit_status, 1) << out;
  const std::string missing = " => The data file yy1.dat does not exist: number 1 of the series is passed over\n";
  const std::string reason = "cannot be read as the Ins flag says: the reading stopped at line 101:";
  const std::string stopped =
      " => The run of the data file yy3.dat (number 3 of the series) stopped on an error, given in xx.log: it is passed over\n";
  for (const std::string* text : {&out, &err}) {
    EXPECT_NE(text->find(missing), std::string::npos) << *text;
    EXPECT_NE(text->find(reason), std::string::npos) << *text;
    EXPECT_NE(text->find(stopped), std::string::npos) << *text;
  }
  EXPECT_NE(out.find("      ## Rivano processing yy2.dat"), std::string::npos) << out;
  EXPECT_NE(out.find("      ## Rivano processing yy4.dat"), std::string::npos) << out;
  EXPECT_EQ(out.find("## Rivano processing yy3.dat"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Number of processed files:     2\n"), std::string::npos) << out;
  EXPECT_NE(err.find(" => Number of files whose run stopped on an error:     1\n"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists("yy2.prf"));
  EXPECT_TRUE(fs::exists("yy4.prf"));
  EXPECT_FALSE(fs::exists("yy3.prf"));   // no copy of the run before under its name
  // The log holds the reason where the stopped run's messages end, and goes on after it.
  const std::string log = Slurp("xx.log");
  const std::size_t why = log.find(reason), named = log.find(stopped), fourth = log.find("yy4.dat");
  EXPECT_TRUE(why != std::string::npos && named != std::string::npos && fourth != std::string::npos && why < named &&
              named < fourth)
      << log;
}

// "-temp" names the file from which every run of the series takes its pattern's
// temperature (the line that names the data file and holds TSAMP).
TEST_F(Console, SequentialSeriesReadsTheTemperatureFile) {
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  for (int n = 1; n <= 2; ++n) std::ofstream("yy00" + std::to_string(n) + ".dat") << Cw_Pattern();
  // Comments are passed over by the check and by each run's look-up alike, also where they
  // name a data file with TSAMP.
  std::ofstream("t.dat") << "! yy001.dat TSAMP was not logged\n# yy002.dat TSAMP 999.0 old value\n"
                            "yy001.dat TSAMP 150.5\nyy002.dat TSAMP 160.25\n";
  const std::vector<std::string> words = {"seq", "xx", "yy", "1", "2", "N", "N", "N", "N", "N", "n", "-temp", "t.dat"};
  // The program's command line takes -temp and its file, as the sequential line does.
  std::ostringstream out, err;
  EXPECT_EQ(osys::Standard_Options(words, rivanoc::Usage(), out, err), std::nullopt) << err.str();
  EXPECT_EQ(Run(words), 0);
  EXPECT_TRUE(Has(" => Number of processed files:     2"));
  EXPECT_FLOAT_EQ(rivano::Pattern_Readers()(1).TSAMP, 160.25f);
  EXPECT_FALSE(rivano::Temperature_File_Data().Temperature_File_Given);
}

// A temperature file that does not name the data files with TSAMP is refused before the first
// run, by its line; a data file of the series that is not there is named and passed over, and
// the count at the end is of the files processed, whatever number the count of runs starts at.
TEST_F(Console, SequentialSeriesRefusesATemperatureFileOfAnotherLayout) {
  // Each refusal on standard error too.
  auto series_error = [](const std::string& file) {
    osys::Run_Options o;
    o.stdin_file = "/dev/null";
    o.stdout_file = "out.txt";
    o.stderr_file = "err.txt";
    const osys::Run_Result r =
        osys::Run({RIVANOC_PATH, "seq", "xx", "yy", "1", "2", "N", "N", "N", "N", "N", "n", "-temp", file}, o);
    EXPECT_EQ(r.exit_status, 1) << file;
    return Slurp("err.txt");
  };
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  for (int n = 1; n <= 2; ++n) std::ofstream("yy00" + std::to_string(n) + ".dat") << Cw_Pattern();
  std::ofstream("t.dat") << "! one temperature per line\n10\n20\n";
  EXPECT_EQ(Run({"seq", "xx", "yy", "1", "2", "N", "N", "N", "N", "N", "n", "-temp", "t.dat"}), 1);
  EXPECT_TRUE(Has(" => The temperature file t.dat, line 2, gives no data file with its temperature: 10"));
  EXPECT_TRUE(Has("    Each line of the file names a data file and gives its temperature after TSAMP, as: DATA1.dat TSAMP 10.0"));
  EXPECT_FALSE(Has(" => Number of processed files:     2"));
  EXPECT_FALSE(fs::exists("xx.prf"));
  EXPECT_NE(series_error("t.dat").find(" => The temperature file t.dat, line 2, gives no data file with its temperature: 10\n"),
            std::string::npos);
  out_.clear();
  EXPECT_EQ(Run({"seq", "xx", "yy", "1", "2", "N", "N", "N", "N", "N", "n", "-temp", "none.dat"}), 1);
  EXPECT_TRUE(Has(" => The temperature file none.dat cannot be opened: ", true));
  EXPECT_NE(series_error("none.dat").find(" => The temperature file none.dat cannot be opened: "), std::string::npos);
  // A data file of the series without a line of its own is found before the first run, as a
  // line without the layout is: it got the temperature 0 and ran.
  std::ofstream("t2.dat") << "yy002.dat TSAMP 160.25\n";
  out_.clear();
  EXPECT_EQ(Run({"seq", "xx", "yy", "1", "2", "N", "N", "N", "N", "N", "n", "-temp", "t2.dat"}), 1);
  const std::string no_line = " => The temperature file t2.dat has no line for the data file yy001.dat (number 1 of the series)";
  EXPECT_TRUE(Has(no_line));
  EXPECT_TRUE(Has(" => Abnormal end... the series is not run"));
  EXPECT_FALSE(Has(" => Number of processed files:     1"));
  EXPECT_FALSE(fs::exists("xx.prf"));
  EXPECT_NE(series_error("t2.dat").find(no_line + "\n"), std::string::npos);
}

// A run whose cycles end on a singular matrix is a failed run of the series: named with its
// data file, nothing kept under its name, no block in the .seq (whose numbering goes on), the
// next run from the control file the last complete run left; a result file that cannot be
// kept is named; either makes the series end with status 1, its end saying so on the screen
// and in the log. A template that is a folder ("scans/") numbers the files in it, its first
// one missing.
TEST_F(Console, SequentialSeriesFailsARunWithoutResultsAndACopyNotKept) {
  std::string pcr = Slurp(Fixture("cw_single.pcr"));
  const std::string flags = "   0   0   1   0   1   0   0   0   1   1   0   2   0   0   0   0   0\n";
  ASSERT_NE(pcr.find(flags), std::string::npos);
  pcr.replace(pcr.find(flags), flags.size(), "   0   0   1   0   1   0   0   0   1   1   0  -3   0   0   0   0   0\n");
  fs::create_directories("scans");
  std::ofstream("scans/xx.pcr") << pcr;
  const std::string full = Cw_Pattern();
  for (int n : {2, 4, 5}) std::ofstream("scans/" + std::to_string(n) + ".dat") << full;
  // Data that stop short of a refined background point.
  std::ofstream("scans/3.dat") << "  10.0  0.05  59.95\n" << full.substr(full.find('\n') + 1, 1000 * 9);
  fs::create_directories("scans/5.prf");   // in the way of the copy of run 5's profile
  osys::Run_Options o;
  o.stdin_file = "/dev/null";
  o.stdout_file = "out.txt";
  o.stderr_file = "err.txt";
  const osys::Run_Result r =
      osys::Run({RIVANOC_PATH, "seq", "scans/xx", "scans/", "1", "5", "Y", "N", "N", "N", "Y", "n"}, o);
  const std::string out = Slurp("out.txt"), err = Slurp("err.txt"), log = Slurp("scans/xx.log");
  EXPECT_EQ(r.exit_status, 1) << out;
  const std::string failed =
      " => The run of the data file scans/3.dat (number 3 of the series) stopped on an error, given in scans/xx.log: it is "
      "passed over\n";
  const std::string not_kept = " => The file scans/xx.prf of the run of scans/5.dat cannot be kept as scans/5.prf: ";
  for (const std::string* text : {&out, &err, &log}) {
    EXPECT_NE(text->find(failed), std::string::npos) << *text;
    EXPECT_NE(text->find(not_kept), std::string::npos) << *text;
    EXPECT_NE(text->find(" => Number of files whose run stopped on an error:     1\n"), std::string::npos) << *text;
    EXPECT_NE(text->find(" => Number of result files that could not be kept:     1\n"), std::string::npos) << *text;
  }
  EXPECT_NE(err.find("Singular matrix"), std::string::npos) << err;
  for (const std::string* text : {&out, &log}) {
    EXPECT_NE(text->find(" => Number of processed files:     3\n"), std::string::npos) << *text;
    EXPECT_NE(text->find(" => Abnormal end...Details in scans/xx.log file\n"), std::string::npos) << *text;
    EXPECT_EQ(text->find(" => Normal end...Details"), std::string::npos) << *text;
  }
  EXPECT_EQ(out.find("## Rivano processing scans/3.dat"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists("scans/2.prf"));
  EXPECT_TRUE(fs::exists("scans/4.prf"));
  EXPECT_FALSE(fs::exists("scans/3.prf"));
  EXPECT_FALSE(fs::exists("scans/3.calc"));
  EXPECT_TRUE(fs::exists("scans/4.calc"));
  const std::string seq = Slurp("scans/xx.seq");
  EXPECT_NE(seq.find("NEW_REFINEMENT       scans/4"), std::string::npos) << seq;
  EXPECT_EQ(seq.find("scans/3"), std::string::npos) << seq;
  std::vector<std::string> parval;
  std::istringstream lines(seq);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("PARVAL", 0) == 0) parval.push_back(l.substr(0, 12));
  EXPECT_EQ(parval, (std::vector<std::string>{"PARVAL     0", "PARVAL     1", "PARVAL     2"})) << seq;
}

// An error of the control file (a field that is no number, or no file at all) is met by the
// first run and ends the series there: said once, naming the control file, not blamed on the
// data files, with status 1.
TEST_F(Console, SequentialSeriesEndsOnAnErrorOfItsControlFile) {
  std::string pcr = Slurp(Fixture("cw_single.pcr"));
  const std::string ncy = "  5  0.10  1.00";
  ASSERT_NE(pcr.find(ncy), std::string::npos);
  pcr.replace(pcr.find(ncy), ncy.size(), " 5x  0.10  1.00");
  std::ofstream("xx.pcr") << pcr;
  for (int n = 1; n <= 3; ++n) std::ofstream("yy" + std::to_string(n) + ".dat") << Cw_Pattern();
  for (const std::string code : {"xx", "nothere"}) {
    osys::Run_Options o;
    o.stdin_file = "/dev/null";
    o.stdout_file = "out.txt";
    o.stderr_file = "err.txt";
    const osys::Run_Result r = osys::Run({RIVANOC_PATH, "seq", code, "yy", "1", "3", "N", "N", "N", "N", "N", "n"}, o);
    const std::string out = Slurp("out.txt"), err = Slurp("err.txt");
    EXPECT_EQ(r.exit_status, 1) << out;
    const std::string ends = " => The series stops: the run of its control file " + code +
                             ".pcr stopped before the data file yy1.dat was read, on an error given in " + code +
                             ".log; numbers 1 to 3 are not run\n";
    for (const std::string* text : {&out, &err}) {
      EXPECT_NE(text->find(ends), std::string::npos) << *text;
      EXPECT_EQ(text->find("The run of the data file"), std::string::npos) << *text;
      EXPECT_EQ(text->find("Check the input code for data files"), std::string::npos) << *text;
    }
    const std::string why = code == "xx" ? " Error reading the PCR file: xx.pcr" : " => Error opening file: nothere.pcr";
    EXPECT_NE(err.find(why), std::string::npos) << err;
    EXPECT_EQ(err.find(why), err.rfind(why)) << err;   // once
    EXPECT_NE(out.find(" => Abnormal end...Details in " + code + ".log file"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists("yy1.prf"));
  }
}

// A series whose summary CODE.seq cannot be written (a folder stands in its place) fails
// every run with that reason on standard error and ends abnormally, with status 1.
TEST_F(Console, SequentialSeriesWhoseSummaryCannotBeWrittenFails) {
  std::string pcr = Slurp(Fixture("cw_single.pcr"));
  const std::string flags = "   0   0   1   0   1   0   0   0   1   1   0   2   0   0   0   0   0\n";
  ASSERT_NE(pcr.find(flags), std::string::npos);
  pcr.replace(pcr.find(flags), flags.size(), "   0   0   1   0   1   0   0   0   1   1   0   0   0   0   0   0   0\n");
  std::ofstream("xx.pcr") << pcr;
  for (int n = 1; n <= 2; ++n) std::ofstream("yy" + std::to_string(n) + ".dat") << Cw_Pattern();
  fs::create_directories("xx.seq");
  osys::Run_Options o;
  o.stdin_file = "/dev/null";
  o.stdout_file = "out.txt";
  o.stderr_file = "err.txt";
  const osys::Run_Result r = osys::Run({RIVANOC_PATH, "seq", "xx", "yy", "1", "2", "N", "N", "N", "N", "N", "n"}, o);
  const std::string out = Slurp("out.txt"), err = Slurp("err.txt"), log = Slurp("xx.log");
  EXPECT_EQ(r.exit_status, 1) << out;
  EXPECT_NE(err.find(" => Error opening file: xx.seq Unit:35 ("), std::string::npos) << err;
  EXPECT_NE(err.find(" => Number of files whose run stopped on an error:     2\n"), std::string::npos) << err;
  for (const std::string* text : {&out, &log}) {
    EXPECT_NE(text->find(" => Number of processed files:     0\n"), std::string::npos) << *text;
    EXPECT_NE(text->find(" => Abnormal end...Details in xx.log file\n"), std::string::npos) << *text;
    EXPECT_EQ(text->find(" => Normal end...Details"), std::string::npos) << *text;
  }
}

TEST_F(Console, SequentialSeriesNamesAMissingDataFileAndCountsWhatItProcessed) {
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  for (int n : {1, 3}) std::ofstream("yy00" + std::to_string(n) + ".dat") << Cw_Pattern();
  EXPECT_EQ(Run({"seq", "xx", "yy", "1", "3", "N", "N", "N", "N", "N", "n", "10"}), 0);
  EXPECT_TRUE(Has(" => The data file yy002.dat does not exist: number 2 of the series is passed over"));
  EXPECT_TRUE(Has(" => Number of processed files:     2"));
  EXPECT_EQ(rivano::Sequential_File_Number(), 12);   // the runs are numbered on from 10
}

// The letter for .hkl has each run of a Rietveld series write its reflection list (the file's
// Hkl is 0), kept under the data file's name; the control file keeps Hkl 0.
TEST_F(Console, SequentialSeriesKeepsTheReflectionListsItIsAskedFor) {
  fs::copy_file(Fixture("cw_single.pcr"), "xx.pcr");
  for (int n = 1; n <= 2; ++n) std::ofstream("yy00" + std::to_string(n) + ".dat") << Cw_Pattern();
  EXPECT_EQ(Run({"seq", "xx", "yy", "1", "2", "N", "Y", "N", "N", "N", "n"}), 0);
  for (const char* f : {"yy001.hkl", "yy002.hkl"}) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_NE(Slurp("yy002.hkl").find(" Code h   k   l  Mult     D(A)      2T"), std::string::npos);
  const std::string flags = "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
  const std::string pcr = Slurp("xx.pcr");
  ASSERT_NE(pcr.find(flags), std::string::npos) << pcr;
  std::istringstream line(pcr.substr(pcr.find(flags) + flags.size()));
  std::vector<int> v(17);
  for (int& x : v) line >> x;
  EXPECT_EQ(v[13], 0);   // Hkl as the file gave it
}

// A series whose control file and data files have blanks in their names, given word by
// word as the plotting program's sequential dialog passes them.
TEST_F(Console, SequentialSeriesOfNamesWithBlanks) {
  fs::create_directories("my dir");
  fs::copy_file(Fixture("cw_single.pcr"), "my dir/x x.pcr");
  for (int n = 1; n <= 2; ++n) std::ofstream("my dir/y y" + std::to_string(n) + ".dat") << Cw_Pattern();
  EXPECT_EQ(Run({"seq", "my dir/x x", "my dir/y y", "1", "2", "Y", "N", "N", "N", "N", "n"}), 0);
  EXPECT_TRUE(Has(" => Number of processed files:     2"));
  EXPECT_TRUE(fs::exists("my dir/y y1.prf"));
  EXPECT_TRUE(fs::exists("my dir/y y2.prf"));
  EXPECT_TRUE(fs::exists("my dir/x x.log"));
}

TEST_F(Console, SequentialCommandLineErrorStops) {
  EXPECT_EQ(Run({"seq", "xx"}), 1);
  EXPECT_TRUE(Has("  ==> Error in command line! cmd_line=xx"));
  // On standard error too, for a number that is none and for a line that ends early.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"seq", "xx", "yy", "a", "3", "N", "N", "N", "N", "N", "n"},
                                               std::vector<std::string>{"seq", "xx", "yy", "1"}}) {
    osys::Run_Options o;
    o.stdin_file = "/dev/null";
    o.stdout_file = "out.txt";
    o.stderr_file = "err.txt";
    std::vector<std::string> args{RIVANOC_PATH};
    args.insert(args.end(), words.begin(), words.end());
    EXPECT_EQ(osys::Run(args, o).exit_status, 1);
    const std::string line = words[3] == "a" ? "  ==> Error in command line! cmd_line=a 3 N N N N N n\n"
                                              : "  ==> Error in command line! cmd_line=1\n";
    EXPECT_NE(Slurp("out.txt").find(line), std::string::npos) << Slurp("out.txt");
    EXPECT_NE(Slurp("err.txt").find(line), std::string::npos) << Slurp("err.txt");
  }
  // A code in quotes that holds nothing or blanks names no file: the line is refused, no
  // ".log" is written and no run starts.
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"seq", "\"\"", "yy", "1", "3", "N", "N", "N", "N", "N", "n"}, "\"\" yy 1 3 N N N N N n"},
      {{"seq", "\" \"", "yy", "1", "3"}, "\"\" \"\" yy 1 3"},   // the word with its blank is quoted again
      {{"seq", "xx", "\"\"", "1", "3"}, "\"\" 1 3"},
  };
  for (const auto& c : cases) {
    out_.clear();
    EXPECT_EQ(Run(c.args), 1) << c.line;
    EXPECT_TRUE(Has("  ==> Error in command line! cmd_line=" + c.line)) << (out_.empty() ? "" : out_.back());
    EXPECT_FALSE(fs::exists(".log"));
    EXPECT_FALSE(fs::exists("xx.log"));
  }
}

// The program itself, with an input that stays open and never brings a line: a run whose code
// the command line gives does not wait on it. Without a code the program reads it from its
// standard input, a pipe as well as a terminal (echo cw | rivanoc); an input that ends before a
// line gives none, and the program says so and fails.
TEST_F(Console, ProgramReadsItsCodeFromAPipeAndWaitsOnNothingElse) {
  ASSERT_EQ(mkfifo("in.fifo", 0600), 0);
  const int keep = open("in.fifo", O_RDWR | O_NONBLOCK);
  ASSERT_GE(keep, 0);
  fs::copy_file(Fixture("cw_single.pcr"), "cw.pcr");
  std::ofstream("cw.dat") << Cw_Pattern();
  osys::Run_Options o;
  o.stdin_file = "in.fifo";
  o.stdout_file = "out.txt";
  const osys::Run_Result with = osys::Run({RIVANOC_PATH, "cw", "cw", "lprompt"}, o);
  EXPECT_EQ(with.exit_status, 0) << Slurp("out.txt");
  EXPECT_NE(Slurp("out.txt").find(" => END"), std::string::npos);
  close(keep);
  std::ofstream("code.txt") << "cw\n";
  o.stdin_file = "code.txt";
  fs::remove("cw.sum");
  const osys::Run_Result piped = osys::Run({RIVANOC_PATH}, o);
  EXPECT_EQ(piped.exit_status, 0) << Slurp("out.txt");
  EXPECT_NE(Slurp("out.txt").find(" => END"), std::string::npos);
  EXPECT_TRUE(fs::exists("cw.sum"));
  std::ofstream("empty.txt") << "";
  o.stdin_file = "empty.txt";
  const osys::Run_Result ended = osys::Run({RIVANOC_PATH}, o);
  EXPECT_EQ(ended.exit_status, 1);
  EXPECT_NE(Slurp("out.txt").find("No input file has been provided!"), std::string::npos) << Slurp("out.txt");
}

}  // namespace
