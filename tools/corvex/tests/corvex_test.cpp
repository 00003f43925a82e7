// Corvex: the file names, the refusals, and the whole .tpcr of a fractional molecule with
// a frame along the cell axes (golden file of ours).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/corvex/corvex.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CorvexNames, InputAndOutput) {
  struct Case {
    std::vector<std::string> args;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {{"benzene"}, "benzene.gmx", "benzene.tpcr"},
      {{"benzene.gmx", "out"}, "benzene.gmx", "out.tpcr"},
      // The extension is the text after the last "." of the file name.
      {{"a.b.gmx"}, "a.b.gmx", "a.b.tpcr"},
      {{"./x.gmx"}, "./x.gmx", "./x.tpcr"},
      {{"run.1/mol"}, "run.1/mol.gmx", "run.1/mol.tpcr"},
  };
  for (const Case& c : cases) {
    std::istringstream none;
    std::ostringstream screen;
    const auto f = corvex::Get_File_Names(c.args, none, screen);
    EXPECT_FALSE(f.error);
    EXPECT_EQ(f.input, c.in) << c.args[0];
    EXPECT_EQ(f.output, c.out) << c.args[0];
  }
  std::istringstream answers("water\n\n");
  std::ostringstream screen;
  const auto f = corvex::Get_File_Names({}, answers, screen);
  EXPECT_EQ(f.output, "water.tpcr");
  EXPECT_EQ(screen.str(), " =>  Input Data File (.gmx ):  => Output Data File (.tpcr): ");
}

struct CorvexRun : ::testing::Test {
  fs::path old, dir;
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("corvex_test_" + std::string(
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  int Run(const std::vector<std::string>& args, std::string& screen) {
    std::istringstream none;
    std::ostringstream out;
    const int status = corvex::Run_Corvex(args, none, out);
    screen = out.str();
    return status;
  }
};

TEST_F(CorvexRun, FrameAlongTheCellAxesGolden) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "ammonia.gmx", "ammonia.gmx");
  std::string screen;
  ASSERT_EQ(Run({"ammonia"}, screen), 0) << screen;
  EXPECT_EQ(Slurp("ammonia.tpcr"), Slurp(fs::path(RVS_TEST_DATA) / "ammonia.tpcr"));
  EXPECT_NE(screen.find(" => Program finished ... see output file: ammonia.tpcr"), std::string::npos);
  EXPECT_FALSE(fs::exists("ammonia.tpcr.part"));
}

TEST_F(CorvexRun, ZmatrixMoleculeInAMonoclinicCellGolden) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "water.gmx", "water.gmx");
  std::string screen;
  ASSERT_EQ(Run({"water.gmx"}, screen), 0) << screen;
  const std::string tpcr = Slurp("water.tpcr");
  EXPECT_EQ(tpcr, Slurp(fs::path(RVS_TEST_DATA) / "water.tpcr"));
  // Independent values (numpy, with gemmi's orthogonalization matrix of 8 9 10 90 100 90):
  // the frame z along P1 - P3, x towards P2, the Z-matrix atoms placed in it, in
  // fractional coordinates; O-H 0.960 A twice and H-O-H 104.50 degrees from them.
  EXPECT_NE(tpcr.find("   8.00000   0.00000  -1.73648"), std::string::npos);
  EXPECT_NE(tpcr.find("   0.00000   0.00000   9.84808"), std::string::npos);
  EXPECT_NE(tpcr.find("H1   H       0.25000  0.35667  0.25000"), std::string::npos);
  EXPECT_NE(tpcr.find("H2   H       0.27049  0.22329  0.34438"), std::string::npos);
}

TEST_F(CorvexRun, FramesBelongToTheMoleculeBeforeThem) {
  // A frame before the first block is passed over; the one after the second block is the
  // second molecule's; twelve blocks give ten molecules; the later cell line holds.
  std::string text = "CELL 5 5 5 90 90 90\nxyz_frame 0.5 0 0 0 0.5 0 0 0 0\nCELL 6 6 6 90 90 90\nCELL 7 7\n";
  for (int i = 1; i <= 12; ++i) {
    text += "MOLE 1 m" + std::to_string(i) + " F\nX X 0.1 0.2 0.3\n";
    if (i == 2) text += "   XYZ_FRAME 0.5 0 0  0 0.5 0  0 0 0\n";
  }
  { std::ofstream("many.gmx") << text; }
  std::string screen;
  ASSERT_EQ(Run({"many"}, screen), 0) << screen;
  EXPECT_NE(screen.find(" => Number of molecules read: 10\n"), std::string::npos);
  EXPECT_NE(screen.find("No XYZ_Frame instruction has been given for molecule #           1\n"), std::string::npos);
  EXPECT_EQ(screen.find("No XYZ_Frame instruction has been given for molecule #           2\n"), std::string::npos);
  EXPECT_NE(screen.find("No XYZ_Frame instruction has been given for molecule #          10\n"), std::string::npos);
  const std::string tpcr = Slurp("many.tpcr");
  EXPECT_NE(tpcr.find(" => INPUT MOLECULE # 2\n"), std::string::npos);
  EXPECT_EQ(tpcr.find(" => INPUT MOLECULE # 1\n"), std::string::npos);
  EXPECT_NE(tpcr.find("a =       6.0000"), std::string::npos);
}

// A frame or cell line whose values do not read is passed over as before, and said, with
// its line and why, on the screen and in the output file: the molecule's blocks went
// missing without a word.
TEST_F(CorvexRun, LinesPassedOverAreSaid) {
  { std::ofstream("said.gmx") << "CELL 5 5 5 90 90 90\nCELL 7 7\nMOLE 1 m F\nX X 0.1 0.2 0.3\n"
                                 "xyz_frame 0.5 0 0 0 0.5 0 0 0 x\nxyz_frame 0.5 0 0 0 0.5 0 0 0 0\n"; }
  std::string screen;
  ASSERT_EQ(Run({"said"}, screen), 0) << screen;
  const std::string tpcr = Slurp("said.tpcr");
  for (const char* said :
       {" => Line 5 of said.gmx ('xyz_frame 0.5 0 0 0 0.5 0 0 0 x'): the nine values of the frame cannot be read ('x' "
        "is no number): the line is passed over\n",
        " => Line 2 of said.gmx ('CELL 7 7'): the six values of the cell cannot be read (it ends before value 3): the line is "
        "passed over\n"}) {
    EXPECT_NE(screen.find(said), std::string::npos) << screen;
    EXPECT_NE(tpcr.find(said), std::string::npos) << tpcr;
  }
  // the next frame line is the molecule's
  EXPECT_NE(tpcr.find(" => INPUT MOLECULE # 1\n"), std::string::npos);
}

// The cell and the frame are read list-directed: commas and repeat counts as blanks give the
// same blocks ("CELL 8,9,10,90,100,90" passed the frame line over, and the molecule's blocks
// went missing); a line of more values than the pass reads is said, a decimal comma named.
TEST_F(CorvexRun, CellAndFrameInListForms) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "water.gmx", "water.gmx");
  std::string screen;
  ASSERT_EQ(Run({"water"}, screen), 0) << screen;
  const std::string blank = Slurp("water.tpcr");
  std::string text = Slurp("water.gmx");
  text.replace(text.find("CELL 8 9 10 90 100 90"), 21, "CELL 8,9,10,90,100,90");
  text.replace(text.find("xyz_frame 0.3 0.25 0.25  0.25 0.35 0.25  0.25 0.25 0.25"), 55,
               "xyz_frame 0.3,0.25,0.25, 0.25,0.35,0.25, 3*0.25");
  { std::ofstream("listed.gmx") << text; }
  ASSERT_EQ(Run({"listed"}, screen), 0) << screen;
  std::string listed = Slurp("listed.tpcr");
  EXPECT_EQ(listed, blank);
  // a decimal comma
  text.replace(text.find("CELL 8,9,10,90,100,90"), 21, "CELL 8,5 9 10 90 100 90");
  { std::ofstream("comma.gmx") << text; }
  Run({"comma"}, screen);
  EXPECT_NE(screen.find(" => line 2 of comma.gmx holds 7 values where 6 are read: is a decimal comma meant?\n"),
            std::string::npos)
      << screen;
}

TEST_F(CorvexRun, AFrameWithoutACellOrWithoutAPlaneWritesNothing) {
  const std::string molecule = "MOLE 1 m F\nX X 0.1 0.2 0.3\n";
  const std::string frame = "xyz_frame 0.5 0 0  0 0.5 0  0 0 0\n";
  struct Case {
    std::string cell, frame, message;
  };
  const Case cases[] = {
      {"", frame, " => The xyz_frame of molecule #1 needs the cell (no valid CELL line)"},
      {"CELL 0 5 5 90 90 90\n", frame, " => The xyz_frame of molecule #1 needs the cell (no valid CELL line)"},
      {"CELL nan 5 5 90 90 90\n", frame, " => The xyz_frame of molecule #1 needs the cell (no valid CELL line)"},
      {"CELL 5 5 5 90 180 90\n", frame, " => The xyz_frame of molecule #1 needs the cell (no valid CELL line)"},
      {"CELL 5 5 5 90 90 90\n", "xyz_frame 0 0 0  0 0.5 0  0 0 0\n",
       " => The xyz_frame points of molecule #1 fix no frame"},   // P1 = P3
      {"CELL 5 5 5 90 90 90\n", "xyz_frame 0.5 0 0  0.25 0 0  0 0 0\n",
       " => The xyz_frame points of molecule #1 fix no frame"},   // P2 on the line P1-P3
      {"CELL 5 5 5 90 90 90\n", "xyz_frame 0.5 0 0  0.5 0 0  0.5 0 0\n",
       " => The xyz_frame points of molecule #1 fix no frame"},
  };
  for (const Case& c : cases) {
    { std::ofstream("f.gmx") << c.cell << molecule << c.frame; }
    { std::ofstream("f.tpcr") << "keep"; }
    std::string screen;
    EXPECT_EQ(Run({"f"}, screen), 1) << c.cell << c.frame << screen;
    EXPECT_NE(screen.find(c.message + "\n"), std::string::npos) << screen;
    EXPECT_EQ(Slurp("f.tpcr"), "keep") << c.cell << c.frame;
  }
  // The same molecule in a valid cell with a frame, and without a frame and cell, is converted.
  { std::ofstream("g.gmx") << "CELL 5 5 5 90 90 90\n" << molecule << frame; }
  std::string screen;
  EXPECT_EQ(Run({"g"}, screen), 0) << screen;
  EXPECT_EQ(Slurp("g.tpcr").find("NaN"), std::string::npos);
  { std::ofstream("h.gmx") << molecule; }
  EXPECT_EQ(Run({"h"}, screen), 0) << screen;
}

TEST_F(CorvexRun, Refusals) {
  std::string screen;
  // Three arguments: a wrong command line, no molecule, no file.
  EXPECT_EQ(Run({"a", "b", "c"}, screen), 2);
  EXPECT_EQ(screen, "  => No molecule is loaded!... program interrupted!\n");   // a free-format line
  // The input is never replaced by the output.
  const std::string text = Slurp(fs::path(RVS_TEST_DATA) / "ammonia.gmx");
  { std::ofstream("m.tpcr") << text; }
  EXPECT_EQ(Run({"m.tpcr"}, screen), 1);
  EXPECT_EQ(Slurp("m.tpcr"), text);
  EXPECT_NE(screen.find("would replace the input file"), std::string::npos);
  // A missing input: a message, no output file.
  EXPECT_EQ(Run({"missing"}, screen), 1);
  EXPECT_EQ(screen, " => The input file missing.gmx cannot be opened\n");
  EXPECT_FALSE(fs::exists("missing.tpcr"));
  // No molecule block: the reader's message, and an existing output stays as it was.
  { std::ofstream("empty.gmx") << "CELL 5 5 5 90 90 90\n"; }
  { std::ofstream("empty.tpcr") << "keep"; }
  EXPECT_EQ(Run({"empty"}, screen), 1);
  EXPECT_NE(screen.find("  Error in read_molecule: "), std::string::npos);
  EXPECT_NE(screen.find(" => No molecule is loaded!... program interrupted!"), std::string::npos);
  EXPECT_EQ(Slurp("empty.tpcr"), "keep");
}

// A line longer than the units read ended the molecules there: a second molecule after it
// was lost and the run ended with status 0. Anywhere in the file (inside a block, between
// blocks, after the cell) it is refused, naming the file and the line, and nothing is written;
// the molecule reader says it too, for the first block as for a later one.
TEST_F(CorvexRun, ALineLongerThanTheUnitsReadIsNamed) {
  const std::string text = Slurp(fs::path(RVS_TEST_DATA) / "ammonia.gmx");
  const std::string huge = "!" + std::string(1048580, ' ') + "\n";
  const std::size_t atoms = text.find("H1"), frame = text.find("XYZ_FRAME");
  const struct {
    std::string text;
    int line;
    bool reader_says;
  } cases[] = {
      {text.substr(0, atoms) + huge + text.substr(atoms), 5, true},
      {text + huge + text.substr(text.find("MOLE")), 9, true},
      {text.substr(0, frame) + huge + text.substr(frame), 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    { std::ofstream("long.gmx") << c.text; }
    std::string screen;
    EXPECT_EQ(Run({"long"}, screen), 1);
    const std::string why = "Line " + std::to_string(c.line) + " of the file long.gmx cannot be read: a line is longer "
                            "than 1048576 characters";
    EXPECT_NE(screen.find(" => " + why + "\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("  Error in read_molecule: " + why) != std::string::npos, c.reader_says) << screen;
    EXPECT_FALSE(fs::exists("long.tpcr"));
  }
}

}  // namespace
