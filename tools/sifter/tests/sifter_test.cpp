// Sifter driven by scripts of user actions: the .red document through its dialog, the
// reader and writer, the twin grid, and a run of sifterc with its listing shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/sifter/sifter.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Sifter_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("sifter_window_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([this](const std::string& reason, const std::string&) {
      blocked_ = reason;
      throw std::runtime_error(reason);
    });
  }
  void TearDown() override {
    osys::Set_Run_Hook(nullptr);
    kit::headless::Set_Starved_Hook(nullptr);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  int Run(const std::string& script, std::vector<std::string> args = {}) {
    kit::headless::Set_Script(script);
    try {
      return sifter::Run_Sifter(args);
    } catch (const std::runtime_error& e) {
      if (!expect_block_) ADD_FAILURE() << e.what() << "\n" << kit::headless::Transcript();
      kit::Kit_Close();
      return -99;
    }
  }
  bool Said(const std::string& text) { return kit::headless::Transcript_Contains(text); }
  fs::path dir_, old_;
  std::string blocked_;
  bool expect_block_ = false;
};

const char* const Nio_Red =
    "TITLE nickel oxide\n"
    "INPFIL nio.hkl\n"
    "OUTFIL nio_out\n"
    "CELL 4.17 4.17 4.17 90 90 90\n"
    "SPGR F m -3 m\n"
    "WAVE 0.8\n"
    "HKL_T 1\n"
    "! a comment\n"
    "KVEC 0.5 0.5 0.5\n"
    "DOMAIN\n"
    "WARN 0.3\n"
    "TWIN\n"
    "  TWIN_nam  two domains ! the law\n"
    "TWIN_typ 1\n"
    "TWIN_mat 1 0 0 0 1 0 0 0 1\n"
    "twin_mat 2 0 0 0 2 0 0 0 2\n"
    "TWIN_mat 0 1 0 1 0 0 0 0 1\n"
    "TWIN_mac D10\n"
    "TWIN_end\n";

TEST_F(Sifter_Window, StartsOnAFileShowsItAndSavesItBack) {
  std::ofstream(dir_ / "nio.red.bak") << Nio_Red;
  EXPECT_EQ(Run("menu 40004\nfile " + (dir_ / "copy.red").string() + "\nmenu 40007\n",
                {(dir_ / "nio.red.bak").string()}), 0);
  const sifter::Program_State& s = sifter::State();
  EXPECT_EQ(s.file_name, "copy.red");
  EXPECT_EQ(s.code, "copy");
  EXPECT_TRUE(Said("status 0 2 " + std::string("\"") + (dir_.string() + "/") + "\"")) << kit::headless::Transcript();
  // The status bar names the input file; the form's code is the output files' (nio_out).
  EXPECT_TRUE(Said("status 0 3 \"Input File:\""));
  EXPECT_TRUE(Said("status 0 4 \"nio.red.bak\""));
  EXPECT_TRUE(Said("status 0 4 \"copy.red\""));
  EXPECT_TRUE(Said("status parts 0 6 widths 1000 5500 650 1400 420 -1 styles 0 0 0 0 0 0"));
  const sifter::Red_Document& d = sifter::Document();
  EXPECT_EQ(d.title, "nickel oxide");
  EXPECT_EQ(d.reflection_file, "nio.hkl");
  EXPECT_EQ(d.output_code, "nio_out");
  EXPECT_EQ(d.space_group, "F m -3 m");
  EXPECT_TRUE(d.has_kvec && d.domain && d.twin);
  EXPECT_EQ(d.n_domains, 2);   // the lower-case item is skipped
  // The blank after the key is none of the text; a second one, typed, is.
  EXPECT_EQ(d.twin_name, " two domains ! the law");
  EXPECT_EQ(d.diffractometer, "D10");
  EXPECT_FLOAT_EQ(d.domain_matrix[1][1], 1.0f);
  // The dialog shows the document in its edit descriptors.
  EXPECT_TRUE(Said("put 102 1006 \"    4.170000    4.170000    4.170000       90.0000     90.0000     90.0000\""))
      << kit::headless::Transcript();
  EXPECT_TRUE(Said("put 102 1021 \"    0.5000    0.5000    0.5000\""));
  EXPECT_TRUE(Said("put 102 1016 0.80000"));
  EXPECT_TRUE(Said("put 102 1045 \"\"")) << kit::headless::Transcript();   // no scale factor given
  EXPECT_TRUE(Said("put 102 1004 \"nio_out\""));
  // Saved with nothing changed: the file as it was, its comment, its WARN line and the
  // lower-case item the form does not hold among them.
  EXPECT_EQ(Slurp(dir_ / "copy.red"), Nio_Red);
}

// File > Save (and the tool-bar button, the same command) writes the open file without a
// chooser, which would only ask whether to replace that very file; Save As asks for a name
// and the file chosen is the open one from then on.
TEST_F(Sifter_Window, SaveWritesTheOpenFileAndSaveAsAsksForAName) {
  std::ofstream(dir_ / "job.red") << "TITLE first\nINPFIL a.hkl\nOUTFIL job\nCELL 5 5 5 90 90 90\nHKL_T 0\n";
  EXPECT_EQ(Run("field 102 1002 second\nmenu \"File > Save\"\nfield 102 1002 third\nmenu \"Save a sifterc File\"\n"
                "menu \"Save As\"\nfile other.red\nfield 102 1002 fourth\nmenu 40005\nmenu 40007\n",
                {"job.red"}),
            0)
      << kit::headless::Transcript();
  EXPECT_EQ(Slurp(dir_ / "job.red").substr(0, 12), "TITLE third\n");
  EXPECT_EQ(Slurp(dir_ / "other.red").substr(0, 13), "TITLE fourth\n");
  EXPECT_EQ(sifter::State().file_name, "other.red");
  const std::string t = kit::headless::Transcript();
  const std::string chooser = "select file \"Save sifterc Files\" in";
  ASSERT_NE(t.find(chooser), std::string::npos) << t;
  EXPECT_EQ(t.find(chooser), t.rfind(chooser)) << t;   // one chooser: Save As's
}

// Save writes the file that was read with what the form changed: the form's record at the
// place of a key it changed (the last of its lines, the others dropped), a key new to the
// file before the first key the writer puts after it, a key it cleared gone; every other
// line (comments, STATI, WARN, TWIN_rot, keys of its own) as the file had it. A file of one
// reduction (the example's, with its sigmas by propagation, STATI) run again after a change
// of its title gives the same intensities and sigmas.
TEST_F(Sifter_Window, SaveKeepsEveryLineTheFormLeft) {
  const std::string file =
      "TITLE nickel oxide\n"
      "INPFIL nio.hkl\n"
      "OUTFIL nio\n"
      "! the reflections: h k l intensity sigma\n"
      "HKL_T 1\n"
      "CELL 4.1 4.1 4.1 90 90 90\n"
      "SPGR F m -3 m\n"
      "CELL 4.17 4.17 4.17 90 90 90\n"
      "WAVE 1.2\n"
      "STATI\n"
      "WARN 0.3\n"
      "DOMAIN\n"
      "TWIN\n"
      "# the law\n"
      "TWIN_nam two domains\n"
      "TWIN_typ 1\n"
      "TWIN_rot 0 0 1 90\n"
      "TWIN_mat 1 0 0 0 1 0 0 0 1\n"
      "TWIN_mac D10\n"
      "TWIN_end\n"
      "! end of the file\n";
  std::ofstream(dir_ / "job.red") << file;
  // The title, the cell (given twice), a transformation matrix (new to the file) and the
  // twin law's name.
  EXPECT_EQ(Run("field 102 1002 edited title\nfield 102 1006 4.2 4.2 4.2 90 90 90\nfield 102 1019 1 0 0 0 1 0 0 0 1\n"
                "field 102 1027 three domains\nmenu 40005\nmenu 40007\n",
                {"job.red"}),
            0);
  EXPECT_EQ(Slurp(dir_ / "job.red"),
            "TITLE edited title\n"
            "INPFIL nio.hkl\n"
            "OUTFIL nio\n"
            "! the reflections: h k l intensity sigma\n"
            "HKL_T 1\n"
            "SPGR F m -3 m\n"
            "CELL     4.200000    4.200000    4.200000     90.0000     90.0000     90.0000\n"
            "WAVE 1.2\n"
            "STATI\n"
            "WARN 0.3\n"
            "TRANSF       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000      0.0000      1.0000\n"
            "DOMAIN\n"
            "TWIN\n"
            "# the law\n"
            "TWIN_nam three domains\n"
            "TWIN_typ 1\n"
            "TWIN_rot 0 0 1 90\n"
            "TWIN_mat 1 0 0 0 1 0 0 0 1\n"
            "TWIN_mac D10\n"
            "TWIN_end\n"
            "! end of the file\n")
      << kit::headless::Transcript();
  // The file read back is the form that was saved.
  EXPECT_EQ(sifter::State().file_source, Slurp(dir_ / "job.red"));

  // The example: a title changed, saved, and sifterc run on it.
  for (const char* f : {"nio.red", "nio.hkl"}) fs::copy_file(fs::path(RVS_SOURCE_DIR) / "tools/sifterc/examples" / f, dir_ / f);
  auto reduce = [&] {
    osys::Run_Options o;
    o.working_directory = dir_.string();
    o.stdin_file = "/dev/null";
    o.stdout_file = (dir_ / "screen.txt").string();
    EXPECT_EQ(osys::Run({SIFTERC_PATH, "nio"}, o).exit_status, 0);
    const std::string out = Slurp(dir_ / "nio.int");
    return out.substr(out.find('\n'));   // all but the title
  };
  const std::string before = reduce();
  EXPECT_NE(before.find("   1   1   1      158.5218        2.7560"), std::string::npos) << before;
  EXPECT_EQ(Run("field 102 1002 NiO again\nmenu 40005\nmenu 40007\n", {"nio.red"}), 0);
  const std::string red = Slurp(dir_ / "nio.red");
  EXPECT_NE(red.find("\nSTATI\n"), std::string::npos) << red;
  EXPECT_NE(red.find("\n! the reflections"), std::string::npos) << red;
  EXPECT_EQ(reduce(), before);
}

TEST_F(Sifter_Window, NewDocumentChecksAndMissingFiles) {
  // A new document needs a cell; the wavelength and scale, never given, are not written.
  EXPECT_EQ(Run("menu 40002\nfield 102 1004 job\nmenu 40005\n"
                "field 102 1006 5 5 5 90 90 90\n"
                "field 102 1021 0.5 0\nmenu 40005\n"
                "field 102 1021 \nmenu 40005\nfile job.red\n"
                "menu 40012\n"
                "menu 40007\n"), 0);
  EXPECT_TRUE(Said("\"Bad Cell Parameters were introduced!\"")) << kit::headless::Transcript();
  EXPECT_TRUE(Said("\"Incorrect Propagation Vector!\""));
  EXPECT_EQ(Slurp(dir_ / "job.red"),
            "TITLE \n"
            "INPFIL \n"
            "OUTFIL job\n"
            "CELL     5.000000    5.000000    5.000000     90.0000     90.0000     90.0000\n"
            "HKL_T    0\n");
  // The output code of a new document is blank until the file is read again.
  EXPECT_TRUE(Said("\"The file .out does not exist!\""));
}

TEST_F(Sifter_Window, BadFilesAndTheDomainGrid) {
  // An illegal twin kind at start-up: the box, and the window stays on an empty document.
  std::ofstream(dir_ / "bad.red") << "TITLE x\nINPFIL a\nOUTFIL b\nTWIN\nTWIN_typ 4\nTWIN_end\n";
  EXPECT_EQ(Run("menu 40007\n", {"bad.red"}), 0);
  EXPECT_TRUE(Said("bad.red, line 5: Illegal TWIN_typ: It should be 1,2 or 3!\"")) << kit::headless::Transcript();
  // Opening an unreadable file from the menu keeps the program running, with Save greyed.
  kit::headless::Clear_Transcript();
  std::ofstream(dir_ / "odd.red") << "TITLE x\nCELL 1 2 three\n";
  expect_block_ = true;
  EXPECT_EQ(Run("menu 40003\nfile " + (dir_ / "odd.red").string() + "\nmenu 40005\n"), -99);
  expect_block_ = false;
  EXPECT_TRUE(Said("A value cannot be read in the line: CELL 1 2 three")) << kit::headless::Transcript();
  EXPECT_NE(blocked_.find("menu item 40005 is greyed"), std::string::npos) << blocked_;

  // The spinner: raising it from 3 to 4 adds a fourth row; lowering it from 3 to 2 leaves
  // the third row out of the document; a row of two numbers is refused.
  std::ofstream(dir_ / "t.red") << "TITLE t\nINPFIL a\nOUTFIL b\nCELL 5 5 5 90 90 90\nTWIN\nTWIN_typ 2\n"
                                   "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
                                   "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n";
  auto count = [&](const fs::path& p) {
    const std::string t = Slurp(p);
    int n = 0;
    for (std::size_t at = t.find("TWIN_mat"); at != std::string::npos; at = t.find("TWIN_mat", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(Run("field 102 1037 4\ncell 102 1038 1 4 0 1 0 1 0 0 0 0 -1\nmenu 40004\nfile four.red\nmenu 40007\n",
                {"t.red"}), 0);
  EXPECT_EQ(count(dir_ / "four.red"), 4);
  EXPECT_NE(Slurp(dir_ / "four.red").find("TWIN_mat       0.0000      1.0000      0.0000      1.0000"), std::string::npos);
  kit::headless::Clear_Transcript();
  EXPECT_EQ(Run("field 102 1037 2\nmenu 40004\nfile two.red\ncell 102 1038 1 1 1 2 3\nmenu 40005\nmenu 40007\nbox no\n",
                {"t.red"}), 0);
  EXPECT_EQ(count(dir_ / "two.red"), 2);
  EXPECT_TRUE(Said("\"Bad TWIN Matrix parameters!\"")) << kit::headless::Transcript();
}

TEST_F(Sifter_Window, ADecimalCommaThatMakesMoreValuesIsRefused) {
  // "0,5" reads as two values: a line left with more than it reads is refused, naming the
  // file and the line; commas that only part the values read are no decimal commas.
  struct Case {
    const char* line;
    const char* said;   // nullptr: the file reads
  } cases[] = {
      {"KVEC 0,5 0,5 0",
       "r.red, line 5: Error reading the propagation vector! (it holds 5 values where 3 are read: is a decimal comma meant?)"},
      {"SCALE 0,5",
       "r.red, line 5: A value cannot be read in the line: SCALE 0,5 (it holds 2 values where 1 is read: is a decimal "
       "comma meant?)"},
      {"CELL 4,17 4,17 4,17 90 90 90", "r.red, line 5: A value cannot be read in the line: CELL 4,17 4,17 4,17"},
      {"KVEC 0.5,0.5,0", nullptr},
      {"SCALE 0.5 2", nullptr},
  };
  for (const Case& c : cases) {
    kit::headless::Clear_Transcript();
    std::ofstream(dir_ / "r.red") << "TITLE t\nINPFIL a\nOUTFIL b\nCELL 5 5 5 90 90 90\n" << c.line << "\n";
    EXPECT_EQ(Run("menu 40007\n", {"r.red"}), 0) << c.line;
    if (c.said)
      EXPECT_TRUE(Said(c.said)) << c.line << "\n" << kit::headless::Transcript();
    else
      EXPECT_FALSE(Said("Error Message")) << c.line << "\n" << kit::headless::Transcript();
  }
}

TEST_F(Sifter_Window, RunShowsTheListingHelpAndAbout) {
  std::ofstream(dir_ / "mono.hkl") << "1 2 3 100 5\n-1 2 -3 110 5\n1 -2 3 104 4\n0 1 0 3 1\n2 0 0 500 10\n";
  std::ofstream(dir_ / "mono.red") << "TITLE monoclinic\nINPFIL mono.hkl\nOUTFIL mono\nCELL 5 6 7 90 100 90\n"
                                       "SPGR P 1 21/c 1\nWAVE 1.54\nHKL_T 1\n";
  std::vector<std::vector<std::string>> runs;
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options& opt) {
    runs.push_back(argv);
    std::vector<std::string> real = argv;
    real[0] = SIFTERC_PATH;
    osys::Run_Options o = opt;
    o.stdin_file = "/dev/null";
    o.stdout_file = (dir_ / "screen.txt").string();
    osys::Set_Run_Hook(nullptr);
    osys::Run_Result r = osys::Run(real, o);
    return r;
  });
  setenv("RIVANO", "/opt/suite", 1);
  EXPECT_EQ(Run("menu 40008\nedit close\nmenu 40014\nedit close\nmenu 40010\nmenu 40011\npush 103 1\n"
                "menu 40007\n",
                {"mono.red"}), 0);
  unsetenv("RIVANO");
  ASSERT_EQ(runs.size(), 1u) << kit::headless::Transcript();
  EXPECT_EQ(runs[0], (std::vector<std::string>{"sifterc", "mono"}));
  EXPECT_TRUE(Said("command \"sifterc\" \"mono\" -> 0") || Said("command sifterc mono -> 0"))
      << kit::headless::Transcript();
  EXPECT_TRUE(Said("child 1 open \"sifterc Text Editor\"")) << kit::headless::Transcript();
  EXPECT_TRUE(Said("\"mono.out\"")) << kit::headless::Transcript();
  EXPECT_TRUE(Said("\"mono.rej\""));
  EXPECT_TRUE(Said("help \"/opt/suite/Html/sifterc.html\""));
  EXPECT_TRUE(Said("Version: July - 2010"));
  EXPECT_TRUE(fs::exists(dir_ / "mono.int"));
  EXPECT_NE(Slurp(dir_ / "screen.txt").find(" => Program finished O.K.!"), std::string::npos);
}

TEST_F(Sifter_Window, RunSavesAnEditedFileFirstAndShowsAFailure) {
  std::vector<std::string> runs;
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options& opt) {
    runs.push_back(argv[0] + " " + argv[1] + (opt.stdin_file.empty() ? "" : " <" + opt.stdin_file));
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 1;
    return r;
  });
  // A file run as it was read is not written again: its comments and the keys the dialog
  // does not show (STATI) stay for sifterc.
  const std::string as_given = "TITLE job\nINPFIL none.hkl\nOUTFIL job\n! cubic\nCELL 5 5 5 90 90 90\nSTATI\n";
  std::ofstream(dir_ / "job.red") << as_given;
  EXPECT_EQ(Run("menu 40008\nmenu 40007\n", {"job.red"}), 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Slurp(dir_ / "job.red"), as_given);
  runs.clear();
  // The title typed is in the file sifterc is given; its failure is said.
  EXPECT_EQ(Run("field 102 1002 edited title\nmenu 40008\nmenu 40007\n", {"job.red"}), 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].substr(0, 11), "sifterc job");
  EXPECT_NE(runs[0].find(" <"), std::string::npos);   // no input for the child
  EXPECT_EQ(Slurp(dir_ / "job.red").substr(0, 19), "TITLE edited title\n");
  EXPECT_TRUE(Said("sifterc stopped with an error (status 1)")) << kit::headless::Transcript();
}

// A run of sifterc that fails (a reflection 'nan' at line 3 of nio.hkl) after one that ended
// well: the box gives its status with what sifterc said, on its standard error and in its last
// lines, and the listing of the run before is not shown as this run's.
TEST_F(Sifter_Window, AFailedRunSaysWhyAndShowsNoEarlierListing) {
  for (const char* f : {"nio.red", "nio.hkl"}) fs::copy_file(fs::path(RVS_SOURCE_DIR) / "tools/sifterc/examples" / f, dir_ / f);
  // The next start of sifterc runs the program itself, with the options the window gives it.
  auto run_sifterc = [] {
    osys::Set_Run_Hook([](const std::vector<std::string>& argv, const osys::Run_Options& opt) {
      std::vector<std::string> real = argv;
      real[0] = SIFTERC_PATH;
      osys::Set_Run_Hook(nullptr);
      return osys::Run(real, opt);
    });
  };
  run_sifterc();
  EXPECT_EQ(Run("menu 40008\nedit close\nmenu 40007\n", {"nio.red"}), 0);
  ASSERT_TRUE(Said("child 1 open \"sifterc Text Editor\"")) << kit::headless::Transcript();
  const std::string good_listing = Slurp(dir_ / "nio.out");
  ASSERT_FALSE(good_listing.empty());
  {
    std::string hkl = Slurp(dir_ / "nio.hkl");
    std::size_t at = 0;
    for (int line = 1; line < 3; ++line) at = hkl.find('\n', at) + 1;
    const std::size_t end = hkl.find('\n', at);
    std::istringstream fields(hkl.substr(at, end - at));
    std::string h, k, l, i, sigma;
    fields >> h >> k >> l >> i >> sigma;
    hkl.replace(at, end - at, h + " " + k + " " + l + " nan " + sigma);
    std::ofstream(dir_ / "nio.hkl") << hkl;
  }
  // What sifterc says of it, run by hand.
  osys::Run_Options o;
  o.stdin_file = "/dev/null";
  o.stdout_file = (dir_ / "by_hand_out.txt").string();
  o.stderr_file = (dir_ / "by_hand_err.txt").string();
  const int status = osys::Run({SIFTERC_PATH, "nio"}, o).exit_status;
  ASSERT_NE(status, 0);
  EXPECT_EQ(Slurp(dir_ / "nio.out"), good_listing);   // the refused run wrote none
  kit::headless::Clear_Transcript();
  run_sifterc();
  EXPECT_EQ(Run("menu 40008\nmenu 40007\n", {"nio.red"}), 0);
  const std::string t = kit::headless::Transcript();
  EXPECT_FALSE(Said("child 1 open \"sifterc Text Editor\"")) << t;
  const std::size_t box = t.find("\"Error Message\" \"sifterc stopped with an error (status " + std::to_string(status) + ") on nio.red:");
  ASSERT_NE(box, std::string::npos) << t;
  const std::string text = t.substr(box, t.find('\n', box) - box);
  std::istringstream err(Slurp(dir_ / "by_hand_err.txt"));
  for (std::string line; std::getline(err, line);)
    if (!line.empty()) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_NE(text.find("'nan'"), std::string::npos) << text;
  EXPECT_NE(text.find("(nio.out is not of this run: it is not shown)"), std::string::npos) << text;
  // Shown afterwards, by View > Output File or the tool bar's "View the final Output
  // Information", the earlier listing says in its title what it is; a run that writes its
  // listing shows it plainly again.
  kit::headless::Clear_Transcript();
  run_sifterc();
  EXPECT_EQ(Run("menu 40008\nmenu 40012\nedit close\nmenu \"View the final Output Information\"\nedit close\nmenu 40007\n",
                {"nio.red"}),
            0);
  const std::string marked = "child 1 open \"sifterc Text Editor - nio.out: an earlier run's listing: the last run stopped with an error and wrote none\"";
  const std::string again = kit::headless::Transcript();
  const std::size_t first = again.find(marked);
  ASSERT_NE(first, std::string::npos) << again;
  EXPECT_NE(again.find(marked, first + 1), std::string::npos) << again;
  std::ofstream(dir_ / "nio.hkl") << Slurp(fs::path(RVS_SOURCE_DIR) / "tools/sifterc/examples/nio.hkl");
  kit::headless::Clear_Transcript();
  run_sifterc();
  EXPECT_EQ(Run("menu 40008\nedit close\nmenu 40009\nedit close\nmenu 40007\n", {"nio.red"}), 0);
  EXPECT_FALSE(Said("earlier run's listing")) << kit::headless::Transcript();
  const std::string plain = kit::headless::Transcript();
  const std::size_t button = plain.find("<- menu 40009");
  ASSERT_NE(button, std::string::npos) << plain;
  EXPECT_EQ(plain.find("child 1 open \"sifterc Text Editor\"", button), plain.find('\n', button) + 1) << plain;
}

// Nothing typed or opened is lost: an edited document asks before Exit, New or the close
// box (Cancel stays, No drops it, Yes saves it into its file); Escape keeps the
// form; a file that is no .red file is said with its name and line and leaves the
// document open before as it was.
TEST_F(Sifter_Window, ClosingAsksAndAJunkFileKeepsTheDocument) {
  std::ofstream(dir_ / "job.red") << "TITLE first\nINPFIL a.hkl\nOUTFIL job\nCELL 5 5 5 90 90 90\nHKL_T 0\n";
  const std::string before = Slurp(dir_ / "job.red");
  EXPECT_EQ(Run("field 102 1002 edited title\nescape 102\nclose 0\nbox cancel\nmenu 40007\nbox no\n", {"job.red"}), 0);
  EXPECT_TRUE(Said("dialog 102 escape: stays")) << kit::headless::Transcript();
  EXPECT_TRUE(Said("The document has changes that are not saved.\\r\\nSave them to job.red?"));
  EXPECT_EQ(Slurp(dir_ / "job.red"), before);
  kit::headless::Clear_Transcript();
  // Yes saves into the file the question names, asking nothing more.
  EXPECT_EQ(Run("field 102 1002 edited title\nmenu 40002\nbox yes\nmenu 40007\n", {"job.red"}), 0);
  EXPECT_EQ(Slurp(dir_ / "job.red"), "TITLE edited title\nINPFIL a.hkl\nOUTFIL job\nCELL 5 5 5 90 90 90\nHKL_T 0\n");
  EXPECT_FALSE(Said("select file")) << kit::headless::Transcript();
  kit::headless::Clear_Transcript();
  EXPECT_EQ(Run("close 0\n", {"job.red"}), 0);
  EXPECT_FALSE(Said("not saved"));

  for (const char* junk : {"garbage\nmore garbage\n", "TITLE x\nCELL 1 2 three\n", "TITLE x\n\x01\x7f\x02\n"}) {
    std::ofstream(dir_ / "junk.red") << junk;
    kit::headless::Clear_Transcript();
    EXPECT_EQ(Run("menu 40003\nfile " + (dir_ / "junk.red").string() + "\nmenu 40005\nmenu 40007\n",
                  {"job.red"}),
              0)
        << junk;
    EXPECT_TRUE(Said((dir_ / "junk.red").filename().string())) << kit::headless::Transcript();
    EXPECT_EQ(sifter::State().file_name, "job.red");
    // Each turn saves job.red again: the title stays as it was typed.
    EXPECT_EQ(sifter::Document().title, "edited title");
    EXPECT_EQ(Slurp(dir_ / "job.red").substr(0, 19), "TITLE edited title\n");
  }
}

// A text saved in the window of View "Input File *.red" is what the form then holds: Save
// writes it, not the form's older values.
TEST_F(Sifter_Window, TheFormTakesTheTextSavedInTheInputFileWindow) {
  std::ofstream(dir_ / "job.red") << "TITLE first\nINPFIL a.hkl\nOUTFIL job\nCELL 5 5 5 90 90 90\nHKL_T 0\n";
  EXPECT_EQ(Run("menu 40013\nedit type KVEC 0.5 0.5 0.5\\n\nedit close\nbox yes\nmenu 40005\nmenu 40007\n",
                {"job.red"}),
            0);
  const std::string red = Slurp(dir_ / "job.red");
  EXPECT_NE(red.find("KVEC"), std::string::npos) << red << kit::headless::Transcript();
  EXPECT_FALSE(Said("The document has changes")) << kit::headless::Transcript();
}

// The texts a user stores (the title, the space group, and the twin law's name,
// diffractometer and space group) come back exactly as they were saved, however often the
// file is saved and opened again: blank, one word, blanks typed before the text, the
// longest each field holds. sifterc reads the same file: the title heads its .int file, the
// symbols and the twin law's name are those of its listing.
TEST_F(Sifter_Window, StoredTextsComeBackAsSavedRoundAfterRound) {
  std::ofstream(dir_ / "nio.hkl") << Slurp(fs::path(RVS_SOURCE_DIR) / "tools/sifterc/examples/nio.hkl");
  struct Texts {
    std::string title, space_group, twin_name, diffractometer, twin_spg;
  };
  const std::string symbol_first = "F m -3 m            ";   // sifterc takes 20 characters
  const std::vector<Texts> cases = {
      {"", "", "", "", ""},
      {"nickel", "225", "twofold", "D10", "225"},
      {"   three blanks typed first", "  F m -3 m", "  two domains", " D10", "  F m -3 m"},
      {" " + std::string(78, 'T') + "e", symbol_first + std::string(40, 's'), std::string(80, 'n'),
       std::string(20, 'd'), symbol_first + std::string(20, 'g')},
  };
  auto left_trimmed = [](std::string t) {
    t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Texts& c = cases[i];
    const std::string code = "r" + std::to_string(i), file = code + ".red";
    auto document_holds_the_texts = [&](const std::string& when) {
      const sifter::Red_Document& d = sifter::Document();
      EXPECT_EQ(d.title, c.title) << when;
      EXPECT_EQ(d.space_group, c.space_group) << when;
      EXPECT_EQ(d.twin_name, c.twin_name) << when;
      EXPECT_EQ(d.diffractometer, c.diffractometer) << when;
      EXPECT_EQ(d.twin_spg, c.twin_spg) << when;
    };
    ASSERT_EQ(Run("field 102 1004 " + code + "\nfield 102 1002 " + c.title +
                  "\nfield 102 1006 4.17 4.17 4.17 90 90 90\nfield 102 1008 " + c.space_group +
                  "\nfield 102 1016 1.2\nfield 102 1011 nio.hkl\nfield 102 1014 2\nfield 102 1025 1"
                  "\nfield 102 1027 " + c.twin_name + "\nfield 102 1034 " + c.diffractometer +
                  "\nfield 102 1032 " + c.twin_spg +
                  "\nfield 102 1037 1\ncell 102 1038 1 1 1 0 0 0 1 0 0 0 1\nmenu 40005\nfile " + file +
                  "\nmenu 40007\n"),
              0);
    document_holds_the_texts("typed, case " + std::to_string(i));
    const std::string saved = Slurp(dir_ / file);
    EXPECT_EQ(saved.rfind("TITLE " + c.title + "\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("\nTWIN_nam " + c.twin_name + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nTWIN_mac " + c.diffractometer + "\n"), std::string::npos) << saved;
    for (int round = 1; round <= 3; ++round) {
      kit::headless::Clear_Transcript();
      ASSERT_EQ(Run("menu 40005\nmenu 40007\n", {file}), 0);
      const std::string when = "case " + std::to_string(i) + ", round " + std::to_string(round);
      document_holds_the_texts(when);
      EXPECT_TRUE(Said("put 102 1002 \"" + c.title + "\"")) << when << "\n" << kit::headless::Transcript();
      EXPECT_EQ(Slurp(dir_ / file), saved) << when;
    }
    if (c.space_group.empty()) continue;   // no symbol, no reduction
    osys::Run_Options o;
    o.working_directory = dir_.string();
    o.stdin_file = "/dev/null";
    o.stdout_file = (dir_ / (code + ".screen")).string();
    ASSERT_EQ(osys::Run({SIFTERC_PATH, code}, o).exit_status, 0) << Slurp(dir_ / (code + ".screen"));
    std::istringstream intensities(Slurp(dir_ / (code + ".int")));
    std::string first;
    std::getline(intensities, first);
    EXPECT_EQ(first.substr(0, first.find_last_not_of(' ') + 1), "TITLE " + c.title);
    const std::string listing = Slurp(dir_ / (code + ".out"));
    EXPECT_NE(listing.find(" => Input Space Group Symbol: " + left_trimmed(left_trimmed(c.space_group).substr(0, 20)) + "\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find(" => Name of the twin-law: " + left_trimmed(c.twin_name) + "\n"), std::string::npos) << listing;
  }
}

// A reflection file name fills the 256 characters of its field: it is read from the whole
// line (sifterc reads it so), not its first 132 columns, and saved as read.
TEST_F(Sifter_Window, LongReflectionFileNamesReadBackWhole) {
  for (std::size_t n : {118u, 125u, 126u, 200u, 256u}) {
    const std::string name = std::string(n - 4, 'h') + ".hkl";
    const std::string text = "TITLE long\nINPFIL " + name + "\nOUTFIL long\nCELL 5 5 5 90 90 90\n";
    std::ofstream(dir_ / "long.red") << text;
    ASSERT_EQ(Run("menu 40005\nmenu 40007\n", {"long.red"}), 0);
    EXPECT_EQ(sifter::Document().reflection_file, name) << n;
    EXPECT_NE(Slurp(dir_ / "long.red").find("\nINPFIL " + name + "\n"), std::string::npos) << n;
  }
}

// Values that fill their whole field (five digits before the point of F12.6) would run into
// the next field: the file takes them in exponent form, and what is written reads back.
TEST_F(Sifter_Window, WideValuesReadBack) {
  std::ofstream(dir_ / "wide.red") << "TITLE wide\nINPFIL a\nOUTFIL b\nCELL 4.5 33333.33 5 90 90 90\n"
                                      "KVEC 0.5 12345678 0\n";
  sifter::Clear_Red_Document();
  sifter::State() = sifter::Program_State{};
  sifter::State().file_name = (dir_ / "wide.red").string();
  sifter::Load_Red_Document();
  ASSERT_EQ(sifter::State().end_request, 0);
  const std::string text = sifter::Red_Document_Text(sifter::Document());
  std::ofstream(dir_ / "again.red") << text;
  sifter::Clear_Red_Document();
  sifter::State().file_name = (dir_ / "again.red").string();
  sifter::Load_Red_Document();
  EXPECT_EQ(sifter::State().end_request, 0) << text;
  // The exponent form keeps six digits.
  EXPECT_NEAR(sifter::Document().cell[1], 33333.33f, 0.05f) << text;
  EXPECT_FLOAT_EQ(sifter::Document().cell[0], 4.5f) << text;
  EXPECT_NEAR(sifter::Document().kvec[1], 12345678.0f, 50.0f) << text;
  EXPECT_NE(text.find("3.33333E+04"), std::string::npos) << text;
}

}  // namespace

// A .red that ends in a block of NULs (a file not written whole) is read to the NULs, and
// what Save writes of it reads back as the form saved: the NULs are not written again, nor
// are they when the merge is given the file's bytes themselves (the merged title line held
// them, and the file saved stopped the reading).
TEST_F(Sifter_Window, AFileEndingInNulsIsSavedWithoutThem) {
  const std::string bytes[] = {std::string("TITLETW0N_ty \0\0\r", 16), std::string("TITLE t\nHKL_T 1\n\0\0\0\0\0\0", 22),
                               std::string("TITLE t\nCELL 4 4 4 90 90 90\0\0\0\n", 31)};
  for (const std::string& b : bytes) {
    SCOPED_TRACE(b);
    std::ofstream(dir_ / "job.red", std::ios::binary) << b;
    sifter::Clear_Red_Document();
    sifter::State() = sifter::Program_State{};
    sifter::State().file_name = (dir_ / "job.red").string();
    sifter::Load_Red_Document();
    ASSERT_EQ(sifter::State().end_request, 0) << kit::headless::Transcript();
    const std::string read = sifter::Red_Document_Text(sifter::Document());
    sifter::Document().title = "a title typed";
    const std::string merged = sifter::Merged_Red_Text(b, read, sifter::Red_Document_Text(sifter::Document()));
    EXPECT_EQ(merged.find('\0'), std::string::npos) << merged;
    sifter::Save_Red_Document();
    const std::string saved = Slurp(dir_ / "job.red");
    EXPECT_EQ(saved.find('\0'), std::string::npos);
    const std::string form = sifter::Red_Document_Text(sifter::Document());
    sifter::Clear_Red_Document();
    sifter::Load_Red_Document();
    ASSERT_EQ(sifter::State().end_request, 0) << saved << kit::headless::Transcript();
    EXPECT_EQ(sifter::Red_Document_Text(sifter::Document()), form);
  }
}
