// Fetchor: whole runs on numors of our own (made by the instrument library's test writer),
// from the command line and from a directive file.
#include <cctype>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/fetchor/fetchor_run.h"
#include "tools/fetchor/fetchor_settings.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Fetchor_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    // A hyphen in the folder's path, as temporary folders often have one: a path given as
    // one argument is one value.
    dir_ = fs::temp_directory_path() /
           ("fetchor-run-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    const fs::path src = FETCHOR_DATA_DIR;
    fs::copy_file(src / "r52_012345.Z", dir_ / "data" / "012345.Z");
    // A second numor: the same measurement under the number 12346.
    std::string text = Slurp(src / "r52_012345");
    text.replace(text.find("   12345"), 8, "   12346");
    std::ofstream(dir_ / "data" / "012346") << text;
    fs::copy_file(src / "r7a_004711", dir_ / "data" / "004711");
    fs::copy_file(src / "r12_001200", dir_ / "data" / "001200");
    fs::copy_file(src / "r8b_000099", dir_ / "data" / "000099");
    fs::create_directories(dir_ / "work");
    fs::current_path(dir_ / "work");
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  int Run(const std::vector<std::string>& args) {
    std::istringstream in("\n");
    std::ostringstream out;
    const int status = fetchor::Run_Fetchor(args, in, out);
    console_ = out.str();
    return status;
  }
  std::vector<std::string> Words(const std::string& text) {
    std::istringstream is(text);
    std::vector<std::string> w;
    for (std::string x; is >> x;) w.push_back(x);
    return w;
  }
  bool Said(const std::string& t) const { return console_.find(t) != std::string::npos; }
  fs::path dir_, old_;
  std::string console_;
};

TEST_F(Fetchor_Run, UsageAndDirectiveFileErrors) {
  EXPECT_EQ(Run({}), 0);
  EXPECT_TRUE(Said("  FETCHOR PROGRAM\n"));
  EXPECT_FALSE(Said("Press <enter>"));   // no terminal: no closing prompt
  EXPECT_EQ(Run({"-fil"}), 1);
  EXPECT_TRUE(Said(" => Message Error:  Need the name of the file for Instructions!!"));
  EXPECT_EQ(Run({"-fil", "none.txt"}), 1);
  EXPECT_TRUE(Said(" File with instructions to run the program not found: none.txt"));
  std::ofstream("empty.txt").close();
  EXPECT_EQ(Run({"-fil", "empty.txt"}), 1);
  EXPECT_TRUE(Said(" Problems reading the instructions to run the program!"));
  // A command that does not parse: a wrong command line, which is shown.
  EXPECT_EQ(Run(Words("-ins r52 -num 12345")), 2);
  EXPECT_TRUE(Said(" => The input cmdline was: -ins r52 -num 12345"));
  // None of these wrong command lines leaves a file behind, not even the log.
  EXPECT_EQ(Run(Words("some words")), 2);
  EXPECT_FALSE(fs::exists("fetchor.log"));
}

TEST_F(Fetchor_Run, NumorsToPatternFiles) {
  const std::string data = (dir_ / "data").string();
  // One numor compressed and one as it stands; a missing one is reported and left out.
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12345 12347 -cod van -zer 0.1")), 0) << console_;
  EXPECT_TRUE(Said("The Numor " + data + "/012347 doesn't exist")) << console_;
  EXPECT_TRUE(Said(" => Writing file: van_012345.xys"));
  EXPECT_TRUE(Said(" => Writing file: van_012346.xys"));
  EXPECT_TRUE(fs::exists("van_012345.xys"));
  EXPECT_TRUE(fs::exists("van_012346.xys"));
  EXPECT_FALSE(fs::exists("012345"));   // the expanded copy is not left in the working folder
  const std::string log = Slurp("fetchor.log");
  EXPECT_NE(log.find(" --------------------------------------------- \n"), std::string::npos);
  EXPECT_NE(log.find(" => Final command line: \n   -ins r52 -dir"), std::string::npos) << log;
  EXPECT_NE(log.find(" => Allocated arrays for:      2 numors"), std::string::npos) << log;
  EXPECT_NE(log.find(" => Program Fetchor finished normally"), std::string::npos);
  // The data folder the current one: its folder holds afterwards what it held and the
  // patterns, not the expanded copy of the compressed numor.
  fs::current_path(dir_ / "data");
  EXPECT_EQ(Run(Words("-ins r52 -dir ./ -num 12345 12346 -cod here -zer 0.1")), 0) << console_;
  EXPECT_TRUE(fs::exists("here_012345.xys"));
  EXPECT_EQ(Slurp("here_012345.xys").substr(Slurp("here_012345.xys").find("! Scatt")),
            Slurp(dir_ / "work" / "van_012345.xys").substr(Slurp(dir_ / "work" / "van_012345.xys").find("! Scatt")));
  EXPECT_FALSE(fs::exists("012345"));
  EXPECT_TRUE(fs::exists("012345.Z"));
  for (const char* f : {"here_012345.xys", "here_012346.xys", "fetchor.log"}) fs::remove(f);
  fs::current_path(dir_ / "work");
  // Adding: one file of both.
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12345 12346 -cod van -add -fmt 0")), 0) << console_;
  EXPECT_TRUE(fs::exists("van_0001.dat"));
  // A numor the library cannot read is reported and left out; the numors after it are read
  // into the records it left and give the patterns they give alone.
  std::ofstream(dir_ / "data" / "012344") << "junk\nnot a numor\n";
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12344 12346 -cod bad -zer 0.1")), 0) << console_;
  EXPECT_TRUE(Said(" => Message Error: This numor: " + data + "/012344 does not correspond with R52 Format")) << console_;
  EXPECT_NE(Slurp("fetchor.log").find(" => Allocated arrays for:      2 numors"), std::string::npos);
  for (const char* n : {"012345", "012346"}) {
    const std::string alone = Slurp(std::string("van_") + n + ".xys"), after = Slurp(std::string("bad_") + n + ".xys");
    ASSERT_NE(after.find("! Scatt"), std::string::npos) << n;
    EXPECT_EQ(after.substr(after.find("! Scatt")), alone.substr(alone.find("! Scatt"))) << n;
  }
}

// Each argument of the command line is one value: a folder whose name holds hyphens or a
// blank was cut at its first hyphen ("The Directory /data/with/ doesn't exist!"). A directive
// line typed as one text is still cut at its hyphens, a quoted value kept whole.
TEST_F(Fetchor_Run, EachArgumentIsOneValue) {
  fs::create_directories(dir_ / "raw-data 2024" / "r-52");
  fs::copy_file(dir_ / "data" / "012345.Z", dir_ / "raw-data 2024" / "r-52" / "012345.Z");
  const std::string folder = (dir_ / "raw-data 2024" / "r-52").string();
  EXPECT_EQ(Run({"-ins", "r52", "-dir", folder, "-num", "12345", "-cod", "my-van", "-zer", "0.1"}), 0) << console_;
  EXPECT_TRUE(fs::exists("my-van_012345.xys")) << console_;
  // -num 12340 12346 -3: a negative number after two numors skips their multiples
  EXPECT_EQ(Run({"-ins", "r52", "-dir", (dir_ / "data").string(), "-num", "12345", "12346", "-5", "-cod", "skip"}), 0)
      << console_;
  EXPECT_TRUE(fs::exists("skip_012346.xys"));
  EXPECT_FALSE(fs::exists("skip_012345.xys"));
  // typed as one text in a directive file: quoted, the folder is one value
  std::ofstream("one.txt") << "-ins r52 -dir \"" << folder << "\" -num 12345 -cod text\n";
  EXPECT_EQ(Run({"-fil", "one.txt"}), 0) << console_;
  EXPECT_TRUE(fs::exists("text_012345.xys")) << console_;
  const std::vector<std::string> pieces = fetchor::Argument_Pieces({"-dir", "/a-b/c d/", "-num", "1", "2", "-3"});
  EXPECT_EQ(pieces, (std::vector<std::string>{"-dir \"/a-b/c d/\"", "-num 1 2", "-3"}));
  // a negative number is the value of the directive before it, but after -num
  EXPECT_EQ(fetchor::Argument_Pieces({"-zer", "-0.1", "-xmin", "-5", "-num", "7", "9", "-2"}),
            (std::vector<std::string>{"-zer -0.1", "-xmin -5", "-num 7 9", "-2"}));
  EXPECT_EQ(Run({"-ins", "r52", "-dir", folder, "-num", "12345", "-cod", "neg", "-zer", "-0.1"}), 0) << console_;
  EXPECT_TRUE(fs::exists("neg_012345.xys")) << console_;
}

TEST_F(Fetchor_Run, InformationAndDirectiveFile) {
  const std::string data = (dir_ / "data").string();
  // A directive line is cut at its hyphens: the folder, whose path may hold one, is quoted.
  std::ofstream("run.txt") << "-ins r52 -dir \"" << data << "\" &\n -num 12345 -cod one\n"
                           << "-ins r52 -dir \"" << data << "\" -num 12346 -cod two\n";
  EXPECT_EQ(Run({"-fil", "run.txt"}), 0) << console_;
  EXPECT_TRUE(fs::exists("one_012345.xys"));
  EXPECT_TRUE(fs::exists("two_012346.xys"));
  EXPECT_TRUE(Said(" => Number of processed lines:  2"));
  EXPECT_TRUE(Said(" => No more lines in run.txt to process"));
  // -inf: the heading and one line a numor, then the end.
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12345 12346 -inf -yc 2014 3")), 0) << console_;
  const std::string info = Slurp("info_data_r52.inf");
  EXPECT_EQ(info.rfind("  INFORMATION ABOUT NUMORS 012345 TO 012346 OF CYCLE000003 AND YEAR 002014 FROM R52\n", 0), 0u)
      << info;
  EXPECT_NE(info.find("   12345  "), std::string::npos) << info;
  EXPECT_TRUE(Said(" => The information about read Numors are in file: info_data_r52.inf"));
}

TEST_F(Fetchor_Run, RefusalsOfTheCommandAndOfAnEmptyPattern) {
  const std::string data = (dir_ / "data").string();
  // "-fil" inside a folder name is not the directive-file form.
  fs::create_directories(dir_ / "x-filter");
  fs::copy_file(dir_ / "data" / "012346", dir_ / "x-filter" / "012346");
  EXPECT_EQ(Run(Words("-ins r52 -dir \"" + (dir_ / "x-filter").string() + "\" -num 12346 -cod q")), 0) << console_;
  EXPECT_TRUE(fs::exists("q_012346.xys"));
  // Numors are named by six digits.
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 999999 1000000")), 2);
  EXPECT_TRUE(Said("Numors above 999999 cannot be named by six digits!"));
  // A numor that is no R8B scan gives no pattern: said, no file, a failure status.
  EXPECT_EQ(Run(Words("-ins r8b -dir " + data + " -num 99 -cod r8")), 1) << console_;
  EXPECT_TRUE(Said("No file r8_000099.xys")) << console_;
  EXPECT_FALSE(fs::exists("r8_000099.xys"));
  // Numors that are not there are left out of a retrieval, each named; one that reads none
  // of its numors writes no pattern file, only fetchor.log with the reason, and fails.
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12346 12347 -cod gap")), 0) << console_;
  EXPECT_TRUE(Said("The Numor " + data + "/012347 doesn't exist")) << console_;
  EXPECT_TRUE(fs::exists("gap_012346.xys"));
  fs::remove("fetchor.log");
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 500 501 -cod none")), 1) << console_;
  const std::string why = "No numor of 000500 to 000501 could be read: no pattern file written";
  EXPECT_TRUE(Said(why)) << console_;
  EXPECT_FALSE(Said("finished normally")) << console_;
  EXPECT_NE(Slurp("fetchor.log").find(why), std::string::npos);
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    EXPECT_NE(e.path().filename().string().rfind("none", 0), 0u) << e.path();
}

TEST_F(Fetchor_Run, AnAngleWindowFromItsUpperEndOrHoldingNoPoint) {
  const std::string data = (dir_ / "data").string();
  auto points = [](const std::string& file) {   // the point lines: all but the header
    std::istringstream in(Slurp(file));
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      const auto c = line.find_first_not_of(' ');
      n += c != std::string::npos && std::isdigit(static_cast<unsigned char>(line[c]));
    }
    return n;
  };
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12345 -cod up -xmin 10 -xmax 20")), 0) << console_;
  const int forward = points("up_012345.xys");
  EXPECT_EQ(forward, 2);   // 13.5 and 17.5
  EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12345 -cod down -xmin 20 -xmax 10")), 0) << console_;
  EXPECT_EQ(points("down_012345.xys"), forward);
  EXPECT_EQ(Slurp("down_012345.xys").substr(Slurp("down_012345.xys").find("! Scatt")),
            Slurp("up_012345.xys").substr(Slurp("up_012345.xys").find("! Scatt")));
  // A window between two points (the points lie 4 degrees apart), given either way round,
  // writes nothing and fails.
  struct Case { const char* window; };
  const Case cases[] = {{"-xmin 10.01 -xmax 10.02"}, {"-xmin 50 -xmax 50"}, {"-xmin 51 -xmax 50"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(Words("-ins r52 -dir " + data + " -num 12345 -cod none " + c.window)), 1) << c.window << console_;
    EXPECT_TRUE(Said("No file none_012345.xys:  No point of the pattern lies between the limits to write")) << console_;
    EXPECT_FALSE(fs::exists("none_012345.xys")) << c.window;
  }
}

TEST_F(Fetchor_Run, SingleCrystalNumorsAskForTheVolume) {
  // The box is asked for on the console; the input ends, so no volume file is written
  // and the run still ends normally.
  const std::string data = (dir_ / "data").string();
  EXPECT_EQ(Run(Words("-ins r12 -dir " + data + " -num 1200")), 0) << console_;
  EXPECT_TRUE(Said(" => Now we have to construct I(qh,qk,ql)")) << console_;
  EXPECT_TRUE(Said(" => Cell parameters: "));
  EXPECT_TRUE(Said(" => Enter (h,k,l)min: "));
  EXPECT_TRUE(Said("no volume is built"));
  EXPECT_TRUE(Said(" => Program Fetchor finished normally"));
}

}  // namespace
