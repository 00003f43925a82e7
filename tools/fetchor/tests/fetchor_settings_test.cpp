// Fetchor: the directives of a command, the directive file and the usage text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/fetchor/fetchor_settings.h"

namespace fs = std::filesystem;

namespace {

// Holds the outcome of one parse: the return value, the console text and the settings as the
// parser left them, which are filled in for a refused command too.
struct Parsed {
  bool ok;
  std::string console;
  fetchor::Retrieval_Settings s;
};

// A folder of this test process, removed when the process ends.
struct Scratch_Dir {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder. The member is initialised before the constructor body runs, so the path is set when
  // the folder is made.
  fs::path p = fs::temp_directory_path() / ("fetchor_dir_" + std::to_string(getpid()));
  Scratch_Dir() { fs::create_directories(p); }
  ~Scratch_Dir() {
    // The overload with an error code reports a failed removal without throwing; an exception
    // leaving a destructor would end the process.
    std::error_code e;
    fs::remove_all(p, e);
  }
};

// The folder is made at the first call and removed at process exit, so the tests share it and what
// one writes there is still present for the next.
fs::path Data_Dir() {
  static const Scratch_Dir d;
  return d.p;
}

// The starting settings are taken by value: the caller's copy stays as it was, and passing the
// settings of an earlier result imitates a second command in the same run.
Parsed Parse(const std::string& command, fetchor::Retrieval_Settings start = {}) {
  Parsed p;
  p.s = start;
  std::ostringstream out;
  p.ok = fetchor::Parse_Directives(command, p.s, out);
  p.console = out.str();
  return p;
}

TEST(Directives, NumorBlocksAndSteps) {
  // The quotes are needed because a command given as one text is cut at its hyphens, and the path
  // of the temporary folder may hold one.
  const std::string dir = " -dir \"" + Data_Dir().string() + "\"";
  struct Case {
    std::string num;
    bool ok;
    int blocks, first, last, step, modulus;
  };
  // The count of numbers decides their meaning: two are a range, put in ascending order (200 100
  // gives 100 to 200), and four are two ranges. A third number is a step when positive (1 5 10 is
  // 1 to 5 in steps of 10) and a modulus to skip when negative (-3 leaves the step at 1 and sets
  // the modulus to 3).
  const std::vector<Case> cases = {
      {"-num 12345", true, 1, 12345, 12345, 1, 0},
      {"-num 200 100", true, 1, 100, 200, 1, 0},
      {"-num 100 200 -3", true, 1, 100, 200, 1, 3},
      {"-num 100 200 3", true, 1, 100, 200, 3, 0},
      {"-num 1 5 10 20", true, 2, 1, 5, 1, 0},
      {"-num 1 5 10", true, 1, 1, 5, 10, 0},
      {"-num 1 2 3 4 5 6 7", false, 0, 0, 0, 0, 0},
      {"-num 0 5", false, 0, 0, 0, 0, 0},
      {"-num", false, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse("-ins r7b" + dir + " " + c.num);
    EXPECT_EQ(p.ok, c.ok) << c.num << p.console;
    // The zeros in the refused rows are never compared.
    if (!c.ok) continue;
    EXPECT_EQ(p.s.n_blocks, c.blocks) << c.num;
    EXPECT_EQ(p.s.block_first[0], c.first) << c.num;
    EXPECT_EQ(p.s.block_last[0], c.last) << c.num;
    EXPECT_EQ(p.s.step, c.step) << c.num;
    // The flag has to agree with the modulus: set for -3, clear where the modulus is 0.
    EXPECT_EQ(p.s.skip_multiples, c.modulus > 0) << c.num;
    EXPECT_EQ(p.s.skip_modulus, c.modulus) << c.num;
  }
  EXPECT_NE(Parse("-ins r7b" + dir + " -num 1 2 3 4 5 6 7").console.find(
                " => Message Error: The number of blocks for Numors are wrong!"),
            std::string::npos);
  EXPECT_NE(Parse("-ins r7b" + dir + " -num 0 5").console.find("Numors numbers are not valid!"), std::string::npos);
}

TEST(Directives, SettingsChecksAndKeptFields) {
  const std::string dir = Data_Dir().string();
  // The instrument keeps its case and names the code; keywords are case-blind.
  Parsed p = Parse("-ins r7b -DIR \"" + dir + "\" -num 12345");
  ASSERT_TRUE(p.ok) << p.console;
  EXPECT_EQ(p.s.instrument, "r7b");
  EXPECT_EQ(p.s.code, "r7b");
  EXPECT_TRUE(p.s.powder_instrument);
  // The folder was given without a final slash and comes back with one.
  EXPECT_EQ(p.s.data_folder, dir + "/");
  EXPECT_FALSE(Parse("-ins R12 -dir \"" + dir + "\" -num 1").s.powder_instrument);

  struct Case {
    std::string directives;
    std::string message;   // empty: accepted
  };
  const std::vector<Case> cases = {
      {"-instrument r7b -dir \"" + dir + "\" -num 1", " Command line: -instrument r7b"},
      {"-dir \"" + dir + "\" -num 1", "Instrument name was not provided!"},
      {"-ins r7b -dir \"" + dir + "\"", "No numors were written!"},
      {"-ins r7b -num 5", "The folder of the numors (-dir) has to be given!"},
      {"-ins r7b -dir \"" + dir + "/none\" -num 5", "  The Directory " + dir + "/none/  doesn't exist!"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -add X", "The correct format for 'add' is: -add T dT  or -add N n"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -add T", "The correct format for 'add' is: -add T dT "},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -fmt", "Code not valid for Output Format!"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -cod", "The Codefile is empty!"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -lab K", "At the moment the only option is -label T"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -cal /no/such/file", "  The calibration file is not found in /no/such/file"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -dex 1 200", "Detectors to be excluded are numbered 1 to 128!"},
      // Numbers past the range of int stay past it, whatever their sign.
      {"-ins r7b -dir \"" + dir + "\" -num 1E30", "Numors above 999999 cannot be named by six digits!"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 1E30", "Numors above 999999 cannot be named by six digits!"},
      {"-ins r7b -dir \"" + dir + "\" -num 5 -dex 1 1E30", "Detectors to be excluded are numbered 1 to 128!"},
      {"no directive", "Not valid arguments on the command line"},
  };
  for (const auto& c : cases) {
    const Parsed q = Parse(c.directives);
    EXPECT_FALSE(q.ok) << c.directives;
    // The expected text is searched for as a part of the output, so a row may give only the
    // beginning of its message, but it must follow the error prefix directly.
    EXPECT_NE(q.console.find(" => Message Error: " + c.message), std::string::npos) << c.directives << "\n" << q.console;
  }

  // Values: add windows and blocks, year and cycle, normalisations, limits on the console.
  p = Parse("-ins r7b -dir \"" + dir + "\" -num 5 -add T 0.001 -yc 2014 3 -tor 60 -xmin 10 -zer 0.1 -cex 5 6400 -per 50");
  ASSERT_TRUE(p.ok) << p.console;
  // A window of 0.001 is raised to 0.01.
  EXPECT_FLOAT_EQ(p.s.dT, 0.01f);
  EXPECT_TRUE(p.s.year_cycle_given);
  // The value given with -tor is stored with its sign turned: 60 becomes -60.
  EXPECT_FLOAT_EQ(p.s.signed_normalisation, -60.0f);
  // Cells are numbered from 1 in the directive and from 0 in the table, so cell 6400 is element
  // 6399.
  EXPECT_TRUE(p.s.excluded_cells[6399]);
  EXPECT_NE(p.console.find(" => Minimum Twotheta output:   10.000 degrees\n"), std::string::npos);
  // A cycle of 7, like the year 1970 below, leaves the flag unset although both numbers are
  // present.
  EXPECT_FALSE(Parse("-ins r7b -dir \"" + dir + "\" -num 5 -yc 2014 7").s.year_cycle_given);
  EXPECT_FALSE(Parse("-ins r7b -dir \"" + dir + "\" -num 5 -yc 1970 1").s.year_cycle_given);
  // A block size of 0 becomes 1; left at 0, it would make Group_Numors put all numors into one
  // file.
  EXPECT_EQ(Parse("-ins r7b -dir \"" + dir + "\" -num 5 -add N 0").s.numors_per_file, 1);
  // A count too large for int is held at the largest 32-bit value instead of wrapping round.
  EXPECT_EQ(Parse("-ins r7b -dir \"" + dir + "\" -num 5 -add N 1E30").s.numors_per_file, 2147483647);
  EXPECT_FALSE(Parse("-ins r7b -dir \"" + dir + "\" -num 5 -yc 2014 1E30").s.year_cycle_given);
  // Kept fields carry over to the next command; reset ones start afresh.
  const Parsed next = Parse("-ins r7a -dir \"" + dir + "\" -num 7", p.s);
  ASSERT_TRUE(next.ok);
  EXPECT_FLOAT_EQ(next.s.zero_shift, 0.1f);
  EXPECT_TRUE(next.s.min_given);
  EXPECT_TRUE(next.s.excluded_cells[4]);
  // The previous command had set both -add and -tor, so these two checks show a real reset, with
  // -1 as the normalisation of a command that names none.
  EXPECT_FALSE(next.s.add);
  EXPECT_FLOAT_EQ(next.s.normalisation, -1.0f);

  // A folder with a hyphen works in double quotes only.
  fs::create_directories(Data_Dir() / "a-b");
  // The folder has to exist for this pair to mean anything: the quotes are then the only
  // difference between acceptance and refusal.
  EXPECT_TRUE(Parse("-ins r7b -dir \"" + dir + "/a-b\" -num 5").ok);
  EXPECT_FALSE(Parse("-ins r7b -dir " + dir + "/a-b -num 5").ok);

  // A UB file: three rows and a wavelength; a missing file is only a warning.
  std::ofstream(Data_Dir() / "ub.raf") << "0.1 0 0\n0 0.1 0\n0 0 0.1\n1.25\n";
  // The stream that wrote the UB file was a temporary, closed at the end of its statement, so the
  // whole text is on disk before it is parsed.
  p = Parse("-ins r12 -dir \"" + dir + "\" -num 5 -mat \"" + (Data_Dir() / "ub.raf").string() + "\"");
  ASSERT_TRUE(p.ok);
  EXPECT_TRUE(p.s.ub_from_file && p.s.wave_from_file);
  // Element 4 is the centre of the nine; as the matrix is diagonal, this holds whether they are
  // stored by rows or by columns.
  EXPECT_FLOAT_EQ(p.s.ub[4], 0.1f);
  EXPECT_FLOAT_EQ(p.s.wave, 1.25f);
  p = Parse("-ins r12 -dir \"" + dir + "\" -num 5 -mat /no/such.raf");
  EXPECT_TRUE(p.ok);
  EXPECT_NE(p.console.find("The UB-matrix file does not exist!"), std::string::npos);
}

TEST(DirectiveFile, CommandsOverLinesAndTheirEnd) {
  // A final & joins the next line to the command, with the blanks around the join reduced to one.
  fetchor::Directive_File f({"-ins r7b &", "  -dir /x &", "-num 5", "", "-ins r7a -num 6", "# stop", "-ins x"});
  std::string c;
  ASSERT_TRUE(f.Next(c));
  EXPECT_EQ(c, "-ins r7b -dir /x -num 5");
  // Commands are counted, not lines of text: three joined lines make 1.
  EXPECT_EQ(f.Processed_Lines(), 1);
  EXPECT_FALSE(f.Next(c));   // the empty line ends the run
  // The empty line that ends the run is counted too, and the r7a command after it is not reached.
  EXPECT_EQ(f.Processed_Lines(), 2);
  fetchor::Directive_File g({"-ins r7b", "-ins r7a &", "-num 1"});
  ASSERT_TRUE(g.Next(c));
  ASSERT_TRUE(g.Next(c));
  // The first command had no &, so it ended at its own line and nothing of it is carried into the
  // second.
  EXPECT_EQ(c, "-ins r7a -num 1");
  EXPECT_FALSE(g.Next(c));
  // Next returns false both at the end of the commands and for an input without any; Nothing_Read
  // tells the two apart.
  EXPECT_FALSE(g.Nothing_Read());
  fetchor::Directive_File empty({});
  EXPECT_FALSE(empty.Next(c));
  EXPECT_TRUE(empty.Nothing_Read());
}

TEST(Usage, TheTextAsShown) {
  std::ostringstream out;
  fetchor::Write_Usage(out);
  const std::string t = out.str();
  // 40 is the exact length of the expected heading, line ends included (3 + 18 + 19), so a changed
  // heading needs a new count here.
  EXPECT_EQ(t.substr(0, 40), "  \n  FETCHOR PROGRAM\n  ================\n");
  EXPECT_NE(t.find("  -per   value               : Percentage of vertical cells to add for integration (R8B)\n"),
            std::string::npos);
  EXPECT_NE(t.find("  fetchor  -fil run_r52\n"), std::string::npos);
}

}  // namespace
