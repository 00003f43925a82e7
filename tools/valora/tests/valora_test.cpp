// Valora driven by scripted events: loading a structure file into the dialog, the checks
// of the dialog, saving, running valorac (the program built with it), the result files,
// VESTA (a stub of ours) and the CIF import.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/valora/valora_model.h"
#include "tools/valora/valora_window.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

bool Has(const std::string& t, const std::string& s) { return t.find(s) != std::string::npos; }

struct Valora : ::testing::Test {
  fs::path dir, old;
  std::string old_home, old_path;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("valora_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "home");
    for (const char* f : {"phase1.gmx", "symm.gmx", "rutile.gmx", "rutile.cif"})
      fs::copy_file(fs::path(RVS_TEST_DATA) / f, dir / f);
    old = fs::current_path();
    fs::current_path(dir);
    old_home = osys::Get_Env("HOME").value_or("");
    old_path = osys::Get_Env("PATH").value_or("");
    osys::Set_Env("HOME", (dir / "home").string());
    osys::Set_Env("PATH", fs::path(VALORAC_PROGRAM).parent_path().string() + ":" + old_path);
  }
  void TearDown() override {
    osys::Set_Env("HOME", old_home);
    osys::Set_Env("PATH", old_path);
    fs::current_path(old);
    fs::remove_all(dir);
  }
  std::string Run(const std::vector<std::string>& args, const std::string& script) {
    return Run_Whole(args, script + "menu 40004\n");
  }
  // A script that ends the program itself.
  std::string Run_Whole(const std::vector<std::string>& args, const std::string& script) {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script(script);
    EXPECT_EQ(valora::Run_Valora(args), 0);
    return kit::headless::Transcript();
  }
};

// The file of the command line fills the dialog: indented keywords, DMAX with one value (both defaults),
// TOL without one, OUTMAP ONDA, the energy-landscape map and its percolation energy (which
// the dialog used to leave empty), the parameter and viewer lines; DMAXIMUM is no keyword.
TEST_F(Valora, LoadFillsTheDialog) {
  const std::string t = Run({"phase1.gmx"}, "");
  EXPECT_EQ(valora::Current_Code(), "phase1");
  for (const char* s : {"put 101 1002 \"phase1\"", "put 101 1004 \"Li in rutile channels\"",
                        "put 101 1012 \"4.5937 4.5937 2.9587 90 90 90\"", "put 101 1006 \"P 42/m n m\"",
                        "put 101 1014 \" 3.200 0.000\"", "put 101 1016 \"  20.000\"", "put 101 1049 \"2.5\"",
                        "put 101 1047 1", "put 101 1028 1", "put 101 1039 1", "put 101 1029 \"24 24 16 LI+1 8.0 0.5\"",
                        "put 101 1041 \"my_restraints.tpcr\"", "put 101 1020 3", "put 101 1025 1", "put 101 1035 1",
                        "put 101 1044 0"})
    EXPECT_TRUE(Has(t, s)) << s << "\n" << t;
  const valora::Input_Model& m = valora::Model();
  ASSERT_EQ(m.bvpar_lines.size(), 1u);
  EXPECT_EQ(m.bvpar_lines[0], "TI+4 O-2 1.81438 0.31");
  EXPECT_EQ(m.lmv_lines[0], "conn Ti O 0.0 2.4");
  EXPECT_EQ(m.atom_lines[2], "O2 O2- 0.1 0.1 0 0.5");
  // a folder with a dot in its name: the name is cut at its last dot
  fs::create_directories(dir / "run.1");
  fs::copy_file(dir / "phase1.gmx", dir / "run.1" / "phase1.gmx");
  EXPECT_TRUE(Has(Run({(dir / "run.1" / "phase1.gmx").string()}, ""), "put 101 1004 \"Li in rutile channels\""));
  // a name without a dot starts empty; a missing file says so
  EXPECT_FALSE(Has(Run({"phase1"}, ""), "put 101 1002 \"phase1\""));
  EXPECT_TRUE(Has(Run({"none.gmx"}, ""), "Operation Cancelled: the file none.gmx does not exist"));
}

// Save writes the model back whole; the percolation energy loaded from the file is written
// again after its keyword; the file read back gives the same dialog.
TEST_F(Valora, SaveWritesTheInstructions) {
  Run({"phase1.gmx"}, "field 101 1002 saved\nmenu 40008\n");
  const std::string f = Read(dir / "saved.gmx");
  EXPECT_EQ(f,
            "Title Li in rutile channels\n"
            "!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma\n"
            "Cell  4.5937 4.5937 2.9587 90 90 90\n"
            "!     Space Group\n"
            "Spgr  P 42/m n m\n"
            "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n"
            "Atom Ti1 Ti4+ 0 0 0 0.4\n"
            "Atom O1 O2- 0.3048 0.3048 0 0.5\n"
            "Atom O2 O2- 0.1 0.1 0 0.5\n"
            "!   valorac instructions \n"
            "!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
            "estimation\n"
            "BVEL 24 24 16 LI+1 8.0 0.5\n"
            "PERCOLATION   2.5\n"
            "OUTMAP ONDA\n"
            "BVPARM TI+4 O-2 1.81438 0.31\n"
            "LMV_CMD conn Ti O 0.0 2.4\n");
  EXPECT_FALSE(fs::exists(dir / "saved.gmx.tmp"));
  // No map with distances and restraints: their lines and DMAX/TOL of 135 characters
  Run({"rutile.gmx"}, "field 101 1011 1\nfield 101 1040 2.4 80\nmenu 40008\n");
  const std::string r = Read(dir / "rutile.gmx");
  EXPECT_TRUE(Has(r, "DISTANCE \nRESTRAINTS \nRESTR_FILE   GMLT_Restraints.tpcr\nRESTDA   2.4 80\n")) << r;
  EXPECT_TRUE(Has(r, "\nDMAX " + std::string(" 3.000 0.000") + std::string(118, ' ') + "\n"));
  EXPECT_TRUE(Has(r, "\nTOL  " + std::string("   30.00") + std::string(122, ' ') + "\n")) << r;
  // a bond-valence map: SOFTBVS always, no DISTANCE, restraints, DMAX or TOL
  Run({"rutile.gmx"}, "field 101 1031 1\nfield 101 1029 40 40 40 LI+1 4.0 0.1\nmenu 40008\n");
  const std::string b = Read(dir / "rutile.gmx");
  EXPECT_TRUE(Has(b, "SOFTBVS\n!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.)"));
  EXPECT_TRUE(Has(b, "MAP 40 40 40 LI+1 4.0 0.1\n"));
  for (const char* no : {"DISTANCE", "RESTRAINTS", "DMAX", "TOL"}) EXPECT_FALSE(Has(b, no)) << no;
}

// The checks of the dialog, each with its message; Save and Run do nothing then, and Run
// no longer reloads the file over what was typed.
TEST_F(Valora, ChecksStopSaveAndRun) {
  // the form keeps what was typed, so leaving it asks: No drops it
  auto Run = [this](const std::vector<std::string>& args, const std::string& script) {
    return Run_Whole(args, script + "menu 40004\nbox no\n");
  };
  const std::string before = Read(dir / "rutile.gmx");
  std::string t = Run({"rutile.gmx"}, "field 101 1002\nfield 101 1004 a title typed\nmenu 40002\n"
                                        "field 101 1006\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "Codefil is not defined"));
  EXPECT_TRUE(Has(t, "Space Group is not defined"));
  EXPECT_FALSE(Has(t, "command"));
  EXPECT_EQ(Read(dir / "rutile.gmx"), before);
  EXPECT_EQ(valora::Model().title, "a title typed");   // the typed title is still there
  t = Run({"rutile.gmx"}, "field 101 1020 3\nmenu 40008\nfield 101 1025 2\nmenu 40008\nfield 101 1035 2\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "Maybe some cells of the Atom information lines are not defined"));
  EXPECT_TRUE(Has(t, "Maybe some cells of the BVS parameters grids are not defined"));
  EXPECT_TRUE(Has(t, "Maybe some cells of the LMV commands grids are not defined"));
  EXPECT_EQ(Read(dir / "rutile.gmx"), before);
  // a number of atoms the kit cannot read as an integer is reported by the kit's error
  t = Run({"rutile.gmx"}, "field 101 1020 two\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "Maybe some cells of the Atom information lines are not defined")) << t;
  EXPECT_EQ(Read(dir / "rutile.gmx"), before);
  // the number of atoms set to 0 leaves a disabled grid
  t = Run({"rutile.gmx"}, "field 101 1020 0\n");
  EXPECT_TRUE(Has(t, "<- field 101 1020 0\nstate 101 1013 0")) << t;
}

// Run: the file saved, valorac run by its argument vector and waited for, the .bvs shown,
// the file loaded again; a valorac that fails is reported with its status.
TEST_F(Valora, RunValorac) {
  std::string t = Run({"rutile.gmx"}, "menu 40002\nedit close\nmenu 40014\nedit close\nmenu 40010\n");
  EXPECT_TRUE(Has(t, "valorac\" \"rutile\" -> 0")) << t;
  EXPECT_TRUE(Has(t, "child 1 open \"valorac Text Editor\""));
  EXPECT_TRUE(Has(t, "open \"rutile.bvs\""));
  EXPECT_TRUE(fs::exists(dir / "rutile.bvs"));
  EXPECT_TRUE(Has(t, "open \"rutile_sum.bvs\"")) << t;
  EXPECT_TRUE(Has(t, "The file GMLT_Restraints.tpcr does not exist!"));
  EXPECT_TRUE(Has(t, "valorac Program is running..."));
  // a group valorac refuses
  t = Run({"rutile.gmx"}, "field 101 1006 Q 9 9\nmenu 40002\nedit close\n");
  EXPECT_TRUE(Has(t, "The program valorac stopped with an error (status")) << t;
}

// Run-VESTA: the program of the settings line (its path quoted or not) with the project
// file, not waited for; a lower-case key is no VESTA line; a missing project file is said.
TEST_F(Valora, RunVesta) {
  const fs::path stub = dir / "home" / "vesta stub";
  std::ofstream(stub) << "#!/bin/sh\necho \"$@\" > \"$HOME/vesta_args\"\n";
  fs::permissions(stub, fs::perms::owner_all);
  fs::create_directories(dir / "home" / ".rvs");
  std::ofstream(dir / "home" / ".rvs" / "trv.set") << "! settings of ours\nvesta = nothing\nVESTA = " << stub.string() << "\n";
  std::string t = Run({"rutile.gmx"}, "menu 40015\n");
  EXPECT_TRUE(Has(t, "The file: rutile_str.vesta does not exist!"));
  std::ofstream(dir / "rutile_str.vesta") << "#VESTA_FORMAT_VERSION 3\n";
  t = Run({"rutile.gmx"}, "menu 40015\n");
  EXPECT_TRUE(Has(t, "command \"" + stub.string() + "\" \"rutile_str.vesta\" -> started")) << t;
  for (int i = 0; i < 200 && !fs::exists(dir / "home" / "vesta_args"); ++i) ::usleep(10000);
  EXPECT_EQ(Read(dir / "home" / "vesta_args"), "rutile_str.vesta\n");
  // without a VESTA line nothing starts, and the box says where to set one
  std::ofstream(dir / "home" / ".rvs" / "trv.set") << "vesta = " << stub.string() << "\n";
  t = Run({"rutile.gmx"}, "menu 40015\n");
  EXPECT_FALSE(Has(t, "command"));
  EXPECT_TRUE(Has(t, "No VESTA program is set: give its path in a line VESTA = /path/to/VESTA of " +
                         (dir / "home" / ".rvs" / "trv.set").string()))
      << t;
}

// Nothing typed is lost: Escape leaves the form as it is, the close box and Exit ask
// about an edited title (Cancel stays, No drops it, Yes saves it), an unchanged form
// closes at once, and a file that cannot be read leaves the open one as it was.
TEST_F(Valora, ClosingAsksAboutChangesAndAFailedOpenKeepsTheFile) {
  const std::string before = Read(dir / "rutile.gmx");
  std::string t = Run_Whole({"rutile.gmx"}, "field 101 1004 An edited title\nescape 101\nclose 0\nbox cancel\n"
                                            "menu 40004\nbox no\n");
  EXPECT_TRUE(Has(t, "dialog 101 escape: stays")) << t;
  EXPECT_TRUE(Has(t, "The form has changes that are not saved.\\r\\nSave them to rutile.gmx?")) << t;
  EXPECT_EQ(Read(dir / "rutile.gmx"), before);
  t = Run_Whole({"rutile.gmx"}, "field 101 1004 An edited title\nclose 0\nbox yes\n");
  EXPECT_TRUE(Has(Read(dir / "rutile.gmx"), "Title An edited title\n")) << Read(dir / "rutile.gmx");
  t = Run_Whole({"rutile.gmx"}, "close 0\n");
  EXPECT_FALSE(Has(t, "not saved")) << t;
  // New and Open ask too; a Yes whose checks fail keeps the form
  t = Run_Whole({"rutile.gmx"}, "field 101 1002\nmenu 40005\nbox yes\nmenu 40005\nbox no\nmenu 40004\n");
  EXPECT_TRUE(Has(t, "Codefil is not defined")) << t;
  EXPECT_TRUE(Has(t, "Save them to a new file?")) << t;

  // a file that is no structure file: its name and the reason, and rutile stays open
  std::ofstream(dir / "junk.gmx") << "garbage\nCell 1 2 x\n";
  t = Run({"rutile.gmx"}, "menu 40006\nfile junk.gmx\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "The file junk.gmx cannot be read: ")) << t;
  EXPECT_TRUE(Has(t, "select file \"valorac GUI-Interface\"")) << t;   // the chooser has its window's title
  EXPECT_EQ(valora::Current_Code(), "rutile");
  EXPECT_EQ(Read(dir / "junk.gmx"), "garbage\nCell 1 2 x\n");
  EXPECT_TRUE(Has(Read(dir / "rutile.gmx"), "Title An edited title\n"));
  // a CIF that cannot be read keeps the file too
  std::ofstream(dir / "junk.cif") << "data_x\n";
  t = Run({"rutile.gmx"}, "menu 40013\nfile junk.cif\n");
  EXPECT_TRUE(Has(t, "The file junk.cif cannot be read: ")) << t;
  EXPECT_EQ(valora::Current_Code(), "rutile");
}

// Symmetry given by operators: the box set, the list in the operators dialog, no group
// check, and the operators written again on saving.
TEST_F(Valora, SymmetryOperators) {
  std::string t = Run({"symm.gmx"}, "push 101 1043\npush 107 1\nfield 101 1006\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "put 101 1044 1"));
  EXPECT_TRUE(Has(t, "put 107 1046 \"Symm  x,y,z\\r Symm  -x,-y,z\\r "));
  EXPECT_FALSE(Has(t, "Space Group is not defined"));
  const std::string f = Read(dir / "symm.gmx");
  EXPECT_TRUE(Has(f, "!     Symmetry operators\nSymm  x,y,z\nSymm  -x,-y,z\n")) << f;
  EXPECT_FALSE(Has(f, "Spgr"));
}

// Import CIF: the file <code>_gmx.gmx written and loaded; Save as cancelled writes under the
// current code; File > New empties the dialog.
TEST_F(Valora, ImportCifSaveAsAndNew) {
  std::string t = Run({}, "menu 40013\nfile " + (dir / "rutile.cif").string() + "\n");
  const std::string g = Read(dir / "rutile_gmx.gmx");
  EXPECT_EQ(g.rfind("Title   GMX-file imported from CIF-file:rutile.cif\n", 0), 0u) << g;
  EXPECT_TRUE(Has(g, "\nDISTANCE\nDMAX   3.200  0.000\n"));
  EXPECT_TRUE(Has(t, "put 101 1002 \"rutile_gmx\""));
  EXPECT_TRUE(Has(t, "put 101 1020 2"));
  EXPECT_EQ(valora::Current_Code(), "rutile_gmx");
  Run({"rutile_gmx.gmx"}, "menu 40009\nfile cancel\n");
  EXPECT_TRUE(Has(Read(dir / "rutile_gmx.gmx"), "!   valorac instructions"));   // saved again by Save as
  std::ofstream(dir / "empty.cif") << "data_x\n_cell_length_a 4\n";
  t = Run({}, "menu 40013\nfile " + (dir / "empty.cif").string() + "\n");
  EXPECT_TRUE(Has(t, "Error Message")) << t;
  EXPECT_FALSE(fs::exists(dir / "empty_gmx.gmx"));
  t = Run({"rutile.gmx"}, "menu 40005\n");
  EXPECT_TRUE(Has(t.substr(t.find("<- menu 40005")), "put 101 1002 \"\""));
  // Browse puts the chosen folder into the dialog (blank when cancelled); Help needs the
  // suite's folder
  osys::Set_Env("RIVANO", dir.string());
  t = Run({}, "push 101 1023\ndir " + (dir / "home").string() + "\npush 101 1023\ndir cancel\nmenu 40003\n");
  EXPECT_TRUE(Has(t, "put 101 1022 \"" + (dir / "home").string() + "\"\n"));
  EXPECT_TRUE(Has(t, "<- dir cancel\nselect dir \"Select Working Directory\" -> cancel\nput 101 1022 \"\"")) << t;
  EXPECT_TRUE(Has(t, "help \"" + (dir / "Html" / "valorac.html").string() + "\""));
}

// The model alone: names split at the last dot, a keyword file with more atom lines than
// atoms read.
TEST(Valora_Model, NamesAndReading) {
  std::string path, code;
  valora::Split_Name("/data/run.2/phase.one.gmx", path, code);
  EXPECT_EQ(path, "/data/run.2/phase.one");
  EXPECT_EQ(code, "phase.one");
  valora::Split_Name("/data/run.2/phase", path, code);
  EXPECT_EQ(path, "/data/run.2/phase");
  EXPECT_EQ(code, "phase");
}

// A space-group symbol that gives no group is refused at reading: saved, the file would
// hold no symmetry at all.
TEST(Valora_Model, SymbolWithoutAGroupIsRefused) {
  const fs::path file = fs::temp_directory_path() / ("valora_bad_" + std::to_string(getpid()) + ".gmx");
  std::ofstream(file) << "Title rutile\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 4x/m n m\n"
                         "Atom Ti1 Ti4+ 0 0 0 0.5\nAtom O1 O2- 0.3048 0.3048 0 0.5\n";
  valora::Input_Model m;
  valora::Reset_Model(m);
  std::string message;
  std::vector<std::string> notes;
  EXPECT_FALSE(valora::Read_Input_File(file.string(), m, message, notes));
  // the structure reader refuses it and says why
  EXPECT_EQ(message, " Problems reading the Space Group symbol/number: Wrong Hall symbol: P 4X/M N M (character / not allowed)");
  std::ofstream(file) << "Title rutile\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                         "Atom Ti1 Ti4+ 0 0 0 0.5\nAtom O1 O2- 0.3048 0.3048 0 0.5\n";
  EXPECT_TRUE(valora::Read_Input_File(file.string(), m, message, notes)) << message;
  EXPECT_GE(valora::Input_File_Lines(m).size(), 6u);
  fs::remove(file);
}

}  // namespace
