// The refinement and PDF runs of the root window: the rutile example refined by the built
// console program and its new profile loaded; a run that fails or writes no new profile
// file loads nothing; a .new control file replaces the .pcr only when the user agrees; the
// sequential dialog's argument string and script; the PDF run's command line.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/picture.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "plot/generic/generic_plot.h"
#include "plot/drawing/graphics.h"
#include "plot/launch/launchers.h"
#include "plot/state/plot_state.h"
#include "plot/main_window/refinement_runs.h"
#include "plot/state/resources.h"
#include "plot/start_up.h"
#include "plot/tests/test_window.h"

namespace {

using namespace grafel;

std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Runs_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Open_Test_Root_Window();
    here_ = osys::Current_Directory();
    dir_ = ::testing::TempDir() + "runs_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    osys::Make_Directory(dir_);
    const std::string ex = std::string(RVS_SOURCE_DIR) + "/examples/rutile/";
    ASSERT_TRUE(osys::Copy_File(ex + "rutile.pcr", dir_ + "rutile.pcr"));
    ASSERT_TRUE(osys::Copy_File(ex + "rutile.dat", dir_ + "rutile.dat"));
    kit::headless::Clear_Transcript();
  }
  void TearDown() override {
    osys::Set_Run_Hook(nullptr);
    osys::Change_Directory(here_);
  }
  void Hook(int status, bool write_prf) {
    osys::Set_Run_Hook([this, status, write_prf](const std::vector<std::string>& argv, const osys::Run_Options&) {
      argv_ = argv;
      if (write_prf) std::ofstream("rutile.prf") << "not a profile\n";
      osys::Run_Result r;
      r.started = true;
      r.exit_status = status;
      return r;
    });
  }
  static bool Has(const char* t) { return kit::headless::Transcript_Contains(t); }
  std::string dir_, here_;
  std::vector<std::string> argv_;
};

TEST_F(Runs_Test, Run_Rivano_On_The_Rutile_Example_Loads_The_New_Profile) {
  Cfg().Refinement_Exe = RIVANOC_PATH;
  Cfg().Console_Prefix = "";
  // a stale profile file from an earlier run is not taken for the result: the run rewrites it
  kit::headless::Set_Script("file " + dir_ + "rutile.pcr\n");
  ASSERT_TRUE(Run_Command(40135));
  EXPECT_FALSE(Has("Error loading PRF file")) << kit::headless::Transcript();
  ASSERT_EQ(Profiles().nperfiles, 1);
  EXPECT_TRUE(Profiles().prf_loaded);
  EXPECT_TRUE(Mode_Is("single"));
  EXPECT_GT(Profile(1).npts, 100);
  EXPECT_NE(Record(1).prf_file.find("rutile.prf"), std::string::npos);
  EXPECT_EQ(Cfg().Last_Control_File, "rutile.pcr");
  EXPECT_TRUE(Has("lprompt"));   // the console build with its closing prompt (no console window)
  // the new profile as the window shows it
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(kit::Render(*kit::Target_Display_List(kit::Target_Window, 0)),
                                   std::string(RVS_TEST_DATA) + "/rutile_run.png", 8, 0.002, dir_ + "rutile_run", msg))
      << msg;
}

TEST_F(Runs_Test, A_Failed_Run_Or_No_New_Profile_File_Loads_Nothing) {
  Cfg().Refinement_Exe = "rivanoc";
  Cfg().Console_Prefix = "xterm -e";
  // a profile file from before the run
  std::ofstream(dir_ + "rutile.prf") << "a profile file of an earlier run\n";
  struct Case {
    int status;
    bool writes;
    const char* message;
  };
  for (const Case& k : {Case{3, true, "The refinement program ended with status 3: no profile is loaded"},
                        Case{0, false, "wrote no new profile file rutile.prf: no profile is loaded"},
                        Case{0, true, "Unknown PRF Format"}}) {
    Hook(k.status, k.writes);
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("file " + dir_ + "rutile.pcr\n");
    Run_Command(40135);
    EXPECT_TRUE(Has(k.message)) << kit::headless::Transcript();
    EXPECT_TRUE(Has("Error loading PRF file ..."));
    EXPECT_EQ(Profiles().nperfiles, 0);
    EXPECT_FALSE(Profiles().prf_loaded);
  }
  EXPECT_EQ(argv_, (std::vector<std::string>{"xterm", "-e", "rivanoc", "rutile", "rutile", "lprompt"}));
}

TEST_F(Runs_Test, Command_Lines_Of_The_Single_Run) {
  std::ofstream(dir_ + "my run.pcr") << "COMM x\n! Job Npr Nph\n!Job\n   2   5   1\n";
  std::ofstream(dir_ + "multi.pcr") << "COMM x\nNPATT 2 1 1\n";
  std::ofstream(dir_ + "plain.pcr") << "COMM x\n";
  std::ofstream(dir_ + "plain.int") << "x\n";
  struct Case {
    std::string file, exe, prefix;
    std::vector<std::string> argv;
  };
  const std::vector<Case> cases = {
      {"my run.pcr", "rivanow", "xterm -e", {"rivanow", "my run"}},           // job 2: no data file
      {"multi.pcr", "rivanoc", "xterm -e", {"xterm", "-e", "rivanoc", "multi", "lprompt"}},
      {"plain.pcr", "rivanow.exe", "", {"rivanow.exe", "plain", "plain"}},    // the .int found
  };
  for (const Case& k : cases) {
    Hook(1, false);
    argv_.clear();
    Cfg().Refinement_Exe = k.exe;
    Cfg().Console_Prefix = k.prefix;
    kit::headless::Set_Script("file " + dir_ + k.file + "\n");
    Run_Command(40135);
    EXPECT_EQ(argv_, k.argv) << k.file;
  }
  EXPECT_EQ(Cfg().Last_Data_File, dir_ + "plain.int");
}

TEST_F(Runs_Test, A_New_File_Replaces_The_Control_File_Only_When_The_User_Agrees) {
  std::ofstream(dir_ + "rutile.new") << "NEW CONTROL FILE\n";
  const std::string old = Read(dir_ + "rutile.pcr");
  Hook(1, false);
  kit::headless::Set_Script("file " + dir_ + "rutile.new\nbox no\n");
  Run_Command(40135);
  EXPECT_TRUE(Has("Warning"));
  EXPECT_TRUE(argv_.empty());   // No cancels the run
  EXPECT_EQ(Read(dir_ + "rutile.pcr"), old);
  kit::headless::Set_Script("file " + dir_ + "rutile.new\nbox yes\n");
  Run_Command(40135);
  EXPECT_FALSE(argv_.empty());
  EXPECT_EQ(Read(dir_ + "rutile.pcr"), "NEW CONTROL FILE\n");
}

// A suite folder of the test's own that holds the program named (a stub).
std::string Suite_With(const std::string& dir, const std::string& program) {
  const std::string suite = dir + "suite";
  osys::Make_Directory(suite);
  std::ofstream(suite + "/" + program) << "#!/bin/sh\n";
  std::filesystem::permissions(suite + "/" + program, std::filesystem::perms::owner_all);
  return suite;
}

TEST_F(Runs_Test, Sequential_Dialog_Gives_The_Argument_String_And_Its_Script) {
  const std::string suite = Suite_With(dir_, "rivanoc");
  Cfg().Suite_Folder = suite;
  Cfg().Refinement_Exe = "rivanoc";
  Hook(0, false);
  // typed, not browsed: the script is named from the control file given
  kit::headless::Set_Script("field 151 1326 " + dir_ + "run1\nfield 151 1407 f\nfield 151 1401 1\nfield 151 1402 25\n"
                            "field 151 1403 1\nfield 151 1736 1\npush 151 1\n");
  ASSERT_TRUE(Run_Command(40161));
  const std::string args = "seq " + dir_ + "run1 f      1     25 Y N N N N";
  EXPECT_EQ(Read(dir_ + "run1_RVseq.sh"), "rivanoc " + args + "\n");
  EXPECT_EQ(argv_, (std::vector<std::string>{suite + "/rivanoc", "seq", dir_ + "run1", "f", "1", "25", "Y", "N", "N", "N",
                                             "N"}));
  // the temperature file browsed: its folder cut at "/" as well as "\"; a name with a blank
  // stays one argument and stands quoted in the script
  std::ofstream(dir_ + "temps.txt") << "300\n";
  kit::headless::Set_Script("field 151 1326 " + dir_ + "my run\nfield 151 1407 f\nfield 151 1401 3\n"
                            "field 151 1402 4\nfield 151 1736 1\npush 151 1711\nfile " + dir_ + "temps.txt\npush 151 1\n");
  std::string a, m;
  bool failed = true;
  std::vector<std::string> w;
  Prepare_Sequential_Run(a, failed, m, &w);
  ASSERT_FALSE(failed);
  EXPECT_EQ(a, "seq " + dir_ + "my run f      3      4 N N N N N -temp temps.txt");
  EXPECT_EQ(w[1], dir_ + "my run");
  EXPECT_EQ(Read(dir_ + "my run_RVseq.sh"), "rivanoc seq '" + dir_ + "my run' f      3      4 N N N N N -temp temps.txt\n");
  // a number wider than its six columns goes whole, never as asterisks
  kit::headless::Set_Script("field 151 1326 run2\nfield 151 1407 f\nfield 151 1401 999999\nfield 151 1402 1234567\n"
                            "push 151 1\n");
  Prepare_Sequential_Run(a, failed, m, &w);
  ASSERT_FALSE(failed);
  EXPECT_EQ(a, "seq run2 f 999999 1234567 N N N N N");
  EXPECT_EQ(w[3], "999999");
  EXPECT_EQ(w[4], "1234567");
  // Cancel starts nothing
  argv_.clear();
  kit::headless::Set_Script("push 151 2\n");
  Prepare_Sequential_Run(a, failed, m);
  EXPECT_TRUE(failed);
  EXPECT_EQ(m, "Cancelled");
  kit::headless::Set_Script("push 151 2\n");
  Run_Command(40161);
  EXPECT_TRUE(argv_.empty());
}

TEST_F(Runs_Test, The_PDF_Run_Names_Its_Profile_From_The_File_Given) {
  Cfg().Suite_Folder = "";
  Cfg().Console_Prefix = "xterm -e";
  Hook(0, false);
  ASSERT_TRUE(osys::Change_Directory(dir_));
  std::string f = dir_ + "model";   // no "."
  bool failed = false;
  Run_PDF_Calculation(f, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(f, "model");
  EXPECT_EQ(argv_, (std::vector<std::string>{"xterm", "-e", "Pairan", "model", "calcp"}));
  EXPECT_TRUE(Has("wrote no new profile file model.prf"));
}

// "Run Vintor" of the structure-file builder and of the menu: Pairan runs with "calcp" on the
// file (no second file dialog after the builder), its profile is shown in the single mode;
// a failed run says so and leaves the plot empty.
TEST_F(Runs_Test, Run_Vintor_From_The_Builder_And_The_Menu_Shows_The_New_Profile) {
  const std::string suite = Suite_With(dir_, "Pairan");
  Cfg().Suite_Folder = suite;
  Cfg().Console_Prefix = "xterm -e";
  const std::string prf = std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/rutile_prf3.prf";
  std::vector<std::vector<std::string>> runs;
  int status = 0;
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options&) {
    runs.push_back(argv);
    if (status == 0) std::ofstream("cell.prf", std::ios::binary) << Read(prf);   // written now
    osys::Run_Result r;
    r.started = true;
    r.exit_status = status;
    return r;
  });
  ASSERT_TRUE(osys::Change_Directory(dir_));
  auto menu = [](int cmd) {
    kit::Win_Message m;
    m.value1 = cmd;
    ihand_winroot(kit::Msg_Menu_Select, m);
  };
  // the builder: a typed crystal saved as cell.gmx, then run
  kit::headless::Set_Script("field 184 1709 4.59 4.59 2.96 90 90 90\nfield 184 1373 P 42/m n m\n"
                            "field 184 1687 Atom Ti Ti 0 0 0 0.4 1.0\nfield 184 1707 " + dir_ + "cell.gmx\npush 184 1708\n");
  menu(40213);
  ASSERT_EQ(runs.size(), 1u) << kit::headless::Transcript();
  EXPECT_EQ(runs[0], (std::vector<std::string>{"xterm", "-e", suite + "/Pairan", "cell.gmx", "calcp"}));
  EXPECT_FALSE(Has("Run Vintor program")) << kit::headless::Transcript();
  ASSERT_EQ(Profiles().nperfiles, 1) << kit::headless::Transcript();
  EXPECT_TRUE(Profiles().prf_loaded);
  EXPECT_TRUE(Mode_Is("single"));
  EXPECT_FALSE(Has("Error loading PRF file"));
  // the menu: the file dialog, then the same sequence (which starts from an empty plot)
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("file " + dir_ + "cell.gmx\n");
  menu(40207);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(Profiles().nperfiles, 1) << kit::headless::Transcript();
  EXPECT_TRUE(Mode_Is("single"));
  EXPECT_TRUE(Has(("command \"xterm\" \"-e\" \"" + suite + "/Pairan\" \"cell.gmx\" \"calcp\" -> 0").c_str()));
  // a failed run: its status, the sequence's message, nothing loaded and no plot mode
  status = 4;
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("file " + dir_ + "cell.gmx\n");
  menu(40207);
  EXPECT_TRUE(Has("The PDF program ended with status 4: no profile is loaded")) << kit::headless::Transcript();
  EXPECT_TRUE(Has("Error loading PRF file ..."));
  EXPECT_EQ(Profiles().nperfiles, 0);
  EXPECT_TRUE(Mode_Is("none"));
  // a cancelled file dialog starts nothing
  kit::headless::Set_Script("file cancel\n");
  menu(40207);
  EXPECT_EQ(runs.size(), 3u);
}

// A real series: the dialog's arguments handed to the built console program over three
// copies of the rutile pattern at 100, 200 and 300 K; the summary it wrote is then read in the
// generic window ("View result of sequential refinements") with the cell length chosen, and
// the values drawn are those of the summary, one block per run.
TEST_F(Runs_Test, A_Sequential_Series_Of_The_Console_Program_Is_Viewed_In_The_Generic_Window) {
  Cfg().Suite_Folder = "";
  Cfg().Refinement_Exe = RIVANOC_PATH;
  ASSERT_TRUE(osys::Change_Directory(dir_));
  // the control file asks for the summary of each run (Rpa -3)
  std::istringstream pcr(Read("rutile.pcr"));
  std::string text, line;
  for (int n = 1; std::getline(pcr, line); ++n)
    text += (n == 5 ? std::string("   0   0   1   0   1   0   0   0   0   1   0  -3   0   0   0   0   1") : line) + "\n";
  std::ofstream("xx.pcr") << text;
  for (const char* f : {"yy001.dat", "yy002.dat", "yy003.dat"}) ASSERT_TRUE(osys::Copy_File("rutile.dat", f));
  std::ofstream("t.dat") << "yy001.dat TSAMP 100.0\nyy002.dat TSAMP 200.0\nyy003.dat TSAMP 300.0\n";
  kit::headless::Set_Script("field 151 1326 xx\nfield 151 1407 yy\nfield 151 1401 1\nfield 151 1402 3\n"
                            "field 151 1403 1\nfield 151 1674 t.dat\npush 151 1\n");
  ASSERT_TRUE(Run_Command(40161));
  EXPECT_TRUE(Has("command \"" RIVANOC_PATH "\" \"seq\" \"xx\" \"yy\" \"1\" \"3\" \"Y\" \"N\" \"N\" \"N\" \"N\" "
                  "\"-temp\" \"t.dat\" -> 0"))
      << kit::headless::Transcript();
  // the summary as the console program wrote it: the temperature and the cell length per run
  std::istringstream seq(Read("xx.seq"));
  std::vector<float> t, a, sa;
  while (std::getline(seq, line)) {
    std::istringstream w(line);
    std::string k, name;
    if (line.rfind("PARVAL", 0) == 0) {
      int i = 0;
      float v = 0;
      w >> k >> i >> v;
      t.push_back(v);
    } else if (line.find("Cell_A_ph1_pat1") != std::string::npos) {
      float v = 0, e = 0;
      w >> k >> v >> e;   // "10Cell_A_ph1_pat1" then the value and its sigma
      a.push_back(v);
      sa.push_back(e);
    }
  }
  ASSERT_EQ(t, (std::vector<float>{100, 200, 300}));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[0], 4.59, 0.01);
  // the window: the summary chosen, the temperature along x, the cell length with error bars
  kit::headless::Set_Script("file xx.seq\nenter 175 1633 1 1\ncell 175 1633 1 1 1\n"
                            "enter 175 1634 1 15\ncell 175 1634 1 15 1\nenter 175 1634 3 15\ncell 175 1634 3 15 1\n"
                            "push 175 1\nmenu 40195 1\nfile " + dir_ + "series.ps\nmenu 40205 1\n");
  kit::Win_Message m;
  m.value1 = 40155;
  ihand_winroot(kit::Msg_Menu_Select, m);
  const Generic_Plot_Type& g = Generic_Plot();
  ASSERT_EQ(g.N_Plots, 1) << kit::headless::Transcript();
  EXPECT_EQ(g.Curve_Name[0], "Cell_A_ph1_pat1");
  ASSERT_EQ(g.N_Points[0], 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g.Xv(i, 0), t[static_cast<std::size_t>(i)]);
    EXPECT_EQ(g.Yv(i, 0), a[static_cast<std::size_t>(i)]);
    EXPECT_EQ(g.Sv(i, 0), sa[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(Read(dir_ + "series.ps").substr(0, 4), "%!PS");
}

}  // namespace
