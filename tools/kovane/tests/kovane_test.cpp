// Kovane: the .sat reader, the search over special vectors and the grid, and the run of
// the program with its listing. Reference values of the grid search come from a numpy
// brute force over every parent (h, k, l) of the box, outside the program.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"
#include "platform/os/command_line.h"
#include "tools/kovane/kovane.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct Read_Outcome {
  int error;
  std::string screen, listing;
  kovane::Sat_Run run;
};

Read_Outcome Read(const std::string& text) {
  Read_Outcome o;
  std::ostringstream screen;
  o.error = kovane::Read_Sat_Lines(Split(text), "t.sat", o.run, screen, o.listing);
  o.screen = screen.str();
  return o;
}

const char* const Cubic_Half =
    "TITLE cubic test, k = (1/2,0,0)\n"
    "cell 5 5 5 90 90 90\n"
    "CWTOL 1.0 0.1\n"
    "NSOL 5\n"
    "K_COMMENSURATE\n"
    "D*_LIST 1\n"
    "0.1 1000 10\n";

// First-order satellites of k = (0.123, 0, 1/2) of the parents (0,0,1), (1,0,1), (0,1,1)
// and (1,1,1) of a cubic cell of 5 A, at five decimals.
const char* const Cubic_General =
    "TITLE cubic test, k = (0.123,0,1/2)\n"
    "CELL 5 5 5 90 90 90\n"
    "CWTOL 1.0 0.05\n"
    "LONG-OUTPUT\n"
    "K_RANGE 0 0.492 0 0 0 0.5\n"
    "K_DIV 4 7 2\n"
    "D*_LIST 4\n"
    "0.10298\n0.2019\n0.22496\n0.28419\n";

TEST(KovaneNames, FromTheArgument) {
  struct Case {
    const char* arg;
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"run7", "run7.sat", "run7.kup"}, Case{"run7.sat", "run7.sat", "run7.kup"},
                        Case{"a.b.sat", "a.b.sat", "a.b.kup"}, Case{"data.txt", "data.txt", "data.kup"},
                        Case{"run7  ", "run7.sat", "run7.kup"}}) {
    const auto f = kovane::Names_From_Argument(c.arg);
    EXPECT_EQ(f.input, c.in) << c.arg;
    EXPECT_EQ(f.output, c.out) << c.arg;
  }
}

TEST(KovaneRead, Keywords) {
  auto o = Read(Cubic_Half);
  ASSERT_EQ(o.error, 0) << o.screen;
  EXPECT_EQ(o.run.title.size(), 132u);
  EXPECT_EQ(o.run.title.substr(0, 31), "CUBIC TEST, K = (1/2,0,0)      ");
  EXPECT_NE(o.listing.find(" => Title: CUBIC TEST, K = (1/2,0,0)" + std::string(107, ' ') + "\n"),
            std::string::npos);
  EXPECT_EQ(o.run.nsol, 5);
  EXPECT_TRUE(o.run.commensurate);
  EXPECT_FLOAT_EQ(o.run.s[0], 0.1f);
  EXPECT_NEAR(o.run.p[0], 5.732f, 1e-3);

  // Lattice letters, tolerance defaults, a count that is no number.
  o = Read("CELL 5 5 5 90 90 90\nSPGR i 4/m\nCWTOL 1.5406\nNSOL many\n2THETA_LIST 2\n30\n20\n");
  ASSERT_EQ(o.error, 0) << o.screen;
  EXPECT_EQ(o.run.lattice, 4);
  EXPECT_FLOAT_EQ(o.run.lambda, 1.5406f);
  EXPECT_FLOAT_EQ(o.run.tolerance, 0.3f);
  EXPECT_EQ(o.run.nsol, 10);
  EXPECT_FLOAT_EQ(o.run.p[0], 20.0f);   // a decreasing 2-theta list is reversed
  o = Read("CELL 5 5 5 90 90 90\nSPGR -1\nTOFTOL 6200\nTOF_LIST 2\n3000\n4000\n");
  ASSERT_EQ(o.error, 0) << o.screen;
  EXPECT_EQ(o.run.lattice, 1);
  EXPECT_FLOAT_EQ(o.run.dtt1, 6200.0f);
  EXPECT_FLOAT_EQ(o.run.tolerance, 20.0f);
  EXPECT_FLOAT_EQ(o.run.p[0], 4000.0f);   // increasing times of flight are reversed
  EXPECT_TRUE(o.run.tof);
  // A 2-theta list before CWTOL is converted with the defaults.
  o = Read("CELL 5 5 5 90 90 90\n2THETA_LIST 1\n20\nCWTOL 1.5406 0.1\n");
  ASSERT_EQ(o.error, 0);
  EXPECT_NEAR(o.run.s[0], 2 * std::sin(10 * 0.017453292f), 1e-6);
  EXPECT_NEAR(o.run.e[0], 0.3f * 0.017453292f * std::cos(10 * 0.017453292f), 1e-7);
}

TEST(KovaneRead, TheSamePositionsAsDstarAndAsDGetTheSameWindow) {
  for (const char* mode : {"CWTOL 1.5406 0.2", "TOFTOL 6200 8"}) {
    auto dstar = Read(std::string("CELL 5 5 5 90 90 90\n") + mode + "\nD*_LIST 2\n0.25\n0.5\n");
    auto d = Read(std::string("CELL 5 5 5 90 90 90\n") + mode + "\nD_LIST 2\n4\n2\n");
    ASSERT_EQ(dstar.error, 0) << dstar.screen;
    ASSERT_EQ(d.error, 0) << d.screen;
    for (int i = 0; i < 2; ++i) {
      EXPECT_FLOAT_EQ(d.run.s[i], dstar.run.s[i]) << mode;
      EXPECT_NEAR(d.run.e[i], dstar.run.e[i], 1e-7) << mode;
      EXPECT_NEAR(d.run.p[i], dstar.run.p[i], 1e-3) << mode;
    }
  }
}

TEST(KovaneRead, Errors) {
  std::string list81 = "CELL 5 5 5 90 90 90\nD*_LIST 81\n";
  for (int i = 0; i < 81; ++i) list81 += "0.1\n";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", " => The file t.sat contains nothing"},
      {"CELLS 5 5 5 90 90 90\nD*_LIST 1\n0.1\n", " => No unit cell parameters have been provided!"},
      {"TITLE nothing\n", " => No unit cell parameters have been provided!"},
      {"CELL 5 5 5 90 90 90\n", " => No list of satellite peak positions has been provided!"},
      {"TITLE x\nD*_LIST 1\n0.1\nCELL 5 5 x 90 90 90\nK_RANGE 1 2\n",
       " => Error reading the cell parameters: line 4 of t.sat ('CELL 5 5 x 90 90 90'), 'x' is no number"},
      {"CELL 5 5 5 90 90 90\nHARMONIC two\n",
       " => Error reading the HARMONIC value: line 2 of t.sat ('HARMONIC two'), 'two' is no number"},
      {"CELL 5 5 5 90 90 90\nQ_LIST\n",
       " => Error reading the number of observation in Q_LIST: line 2 of t.sat ('Q_LIST'), it gives fewer than 1 value: value 1 is "
       "missing"},
      {"CELL 5 5 5 90 90 90\nD_LIST x\n",
       " => Error reading the number of observation in D_LIST: line 2 of t.sat ('D_LIST x'), 'x' is no number"},
      {"CELL 5 5 5 90 90 90\nK_RANGE 0 1 0 1\nD*_LIST 1\n0.1\n",
       " => Error reading the k-vectors range values: line 2 of t.sat ('K_RANGE 0 1 0 1'), it gives fewer than 6 values: "
       "value 5 is missing"},
      {"CELL 5 5 5 90 90 90\nK_DIV 10 10\nD*_LIST 1\n0.1\n",
       " => Error reading number of divisions of k-vector ranges: line 2 of t.sat ('K_DIV 10 10'), it gives fewer than 3 "
       "values: value 3 is missing"},
      // Limits of the list and of the conversion.
      {list81, " => The number of observations in D*_LIST must lie between 1 and 80: line 2 of t.sat ('D*_LIST 81')"},
      {"CELL 5 5 5 90 90 90\nD*_LIST 0\n",
       " => The number of observations in D*_LIST must lie between 1 and 80: line 2 of t.sat ('D*_LIST 0')"},
      {"CELL 5 5 5 90 90 90\nD*_LIST 3\n0.1\n0.2\n",
       " => The list D*_LIST announces more observations than the file holds: line 2 of t.sat ('D*_LIST 3')"},
      {"CELL 5 5 5 90 90 90\nD*_LIST 2\n0.1\nabc\n", " => No number on line  4 of the list of positions of t.sat: 'abc' is no number"},
      {"CELL 5 5 5 90 90 90\nCWTOL 1.5406 0.1\nD*_LIST 2\n0.5\n1.4\n",
       " => Observation  2 has d* above 2/lambda: no diffraction angle reaches it"},
      {"CELL 5 5 5 90 90 90\nD_LIST 1\n0\n", " => The position of observation  1 is not a positive number: line 3 of t.sat"},
      {"CELL 5 5 5 90 90 90\nTOF_LIST 1\n3000\n",
       " => The dtt1 of TOFTOL must be positive to convert the list of positions"},
      {"CELL 5 5 0 90 90 90\n", " => The cell parameters give no valid cell: line 1 of t.sat ('CELL 5 5 0 90 90 90')"},
      {"CELL 5 5 5 90 90 90\nNSOL 0\n", " => NSOL must lie between 1 and 6000: line 2 of t.sat ('NSOL 0')"},
      {"CELL 5 5 5 90 90 90\nK_RANGE 0 1 0 0 0 0\nK_DIV 0 1 1\nD*_LIST 1\n0.1\n",
       " => A k range needs at least one division in K_DIV"},
      // Grids beyond the bound of the search, however the divisions overflow.
      {"CELL 5 5 5 90 90 90\nK_DIV 100000 100000 100000\nD*_LIST 1\n0.1\n",
       " => The grid of K_RANGE and K_DIV exceeds 100000000 points: give fewer divisions"},
      {"CELL 5 5 5 90 90 90\nK_DIV 2147483647 2147483647 1\nD*_LIST 1\n0.1\n",
       " => The grid of K_RANGE and K_DIV exceeds 100000000 points: give fewer divisions"},
      {"CELL 5 5 5 90 90 90\nK_RANGE 0 1 0 0 0 0\nK_DIV 100000000 1 1\nD*_LIST 1\n0.1\n",
       " => The grid of K_RANGE and K_DIV exceeds 100000000 points: give fewer divisions"},
  };
  for (const Case& c : cases) {
    auto o = Read(c.text);
    EXPECT_EQ(o.error, 1) << c.text;
    EXPECT_EQ(o.screen, c.message + "\n") << c.text;
    EXPECT_TRUE(o.listing.empty()) << c.text;
  }
}

std::string Slurp(const std::filesystem::path& p);

// A value the file leaves out where the keyword has a default (NSOL that does not read,
// CWTOL or TOFTOL without their tolerance) is taken and said, with its line, on the screen
// and in the listing; they were taken without a word.
TEST(KovaneRead, DefaultsTakenAreSaid) {
  const auto o = Read("CELL 5 5 5 90 90 90\nNSOL many\nCWTOL 1.5406\nD*_LIST 1\n0.1\n");
  ASSERT_EQ(o.error, 0) << o.screen;
  EXPECT_EQ(o.run.nsol, 10);
  EXPECT_FLOAT_EQ(o.run.tolerance, 0.3f);
  for (const char* said : {" => NSOL, line 2 of t.sat ('NSOL many'): 'many' is no number; 10 is taken\n",
                           " => CWTOL, line 3 of t.sat ('CWTOL 1.5406'): it gives no tolerance (it gives fewer than 2 values: value 2 is "
                           "missing); 0.3 is taken\n"}) {
    EXPECT_NE(o.screen.find(said), std::string::npos) << o.screen;
    EXPECT_NE(o.listing.find(said), std::string::npos) << o.listing;
  }
  const auto t = Read("CELL 5 5 5 90 90 90\nTOFTOL 6200\nD*_LIST 1\n0.1\n");
  ASSERT_EQ(t.error, 0) << t.screen;
  EXPECT_NE(t.screen.find(" => TOFTOL, line 2 of t.sat ('TOFTOL 6200'): it gives no tolerance (it gives fewer than 2 values: value 2 is missing); 20.0 is taken"),
            std::string::npos);
  // a file that gives them says nothing of the kind
  const auto plain = Read(Cubic_Half);
  EXPECT_EQ(plain.screen.find(" is taken"), std::string::npos) << plain.screen;
}

// The values of a keyword line are read list-directed: commas and repeat counts as the
// blank-separated values read. A line of more values than its keyword reads is read for
// them and said; a decimal comma is named.
TEST(KovaneRead, ListDirectedValuesAndValuesTooMany) {
  const auto blank = Read(Cubic_Half);
  ASSERT_EQ(blank.error, 0) << blank.screen;
  std::string forms = Cubic_Half;
  forms.replace(forms.find("cell 5 5 5 90 90 90"), 19, "cell 3*5, 3*90");
  forms.replace(forms.find("CWTOL 1.0 0.1"), 13, "CWTOL 1.0,0.1,");
  const auto f = Read(forms);
  ASSERT_EQ(f.error, 0) << f.screen;
  EXPECT_EQ(f.run.cell, blank.run.cell);
  EXPECT_FLOAT_EQ(f.run.tolerance, 0.1f);
  EXPECT_EQ(f.listing, blank.listing);
  EXPECT_EQ(f.screen.find(" is read"), std::string::npos) << f.screen;

  // a decimal comma in the cell: said, and the cell it makes refused
  std::string comma = Cubic_Half;
  comma.replace(comma.find("cell 5 5 5 90 90 90"), 19, "cell 5,2 5,2 5,2 90 90 90");
  const auto c = Read(comma);
  EXPECT_EQ(c.error, 1);
  EXPECT_NE(c.screen.find(" => line 2 of t.sat holds 9 values where 6 are read: is a decimal comma meant?\n"),
            std::string::npos)
      << c.screen;
  // ... in a position, whose line is read for its first value: said, on the screen and in the listing
  std::string position = Cubic_Half;
  position.replace(position.find("0.1 1000 10"), 11, "0.1,5 1000 10");
  const auto p = Read(position);
  EXPECT_NE(p.screen.find(" => line 7 of t.sat holds 4 values where 1 is read: is a decimal comma meant?\n"),
            std::string::npos)
      << p.screen;
  EXPECT_NE(p.listing.find(" => line 7 of t.sat holds 4 values where 1 is read: is a decimal comma meant?\n"),
            std::string::npos);
  // a value more without a decimal comma: the rest is not used
  std::string extra = Cubic_Half;
  extra.replace(extra.find("NSOL 5"), 6, "NSOL 5 7");
  EXPECT_NE(Read(extra).screen.find(" => line 4 of t.sat holds 2 values where 1 is read: the rest is not used\n"),
            std::string::npos);
}

// The line a refusal names, and its token, are said on standard error too (it said that
// "some errors have been found", the lines above saying which).
TEST(KovaneRun, RefusalsOnStandardError) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "kovane_stderr";
  fs::create_directories(dir);
  std::ofstream(dir / "bad.sat") << "TITLE t\nCELL 5 5 5 90 90 9O\nD*_LIST 1\n0.1\n";
  std::ofstream(dir / "empty.sat").close();
  std::ofstream(dir / "negative.sat") << "TITLE t\nCELL 5 5 5 90 90 90\nCWTOL 1.5406 0.1\n2THETA_LIST 2\n20.5\n-3\n";
  osys::Run_Options opt;
  opt.stdin_file = "/dev/null";
  opt.working_directory = dir.string();
  opt.stdout_file = (dir / "screen.txt").string();
  const struct {
    const char* name;
    const char* said;
  } cases[] = {
      {"bad.sat", "kovane: bad.sat: Error reading the cell parameters: line 2 of bad.sat ('CELL 5 5 5 90 90 9O'), '9O' is no number"},
      {"empty.sat", "kovane: empty.sat: The file empty.sat contains nothing"},
      {"negative.sat", "kovane: negative.sat: The position of observation  1 is not a positive number: line 6 of negative.sat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    opt.stderr_file = (dir / "errors.txt").string();
    const auto run = osys::Run({KOVANE_PATH, c.name}, opt);
    ASSERT_TRUE(run.started) << run.message;
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(Slurp(dir / "errors.txt").find(c.said), std::string::npos) << Slurp(dir / "errors.txt");
  }
}

kovane::Search_Result Search(const std::string& text, std::string& screen, std::string& listing) {
  auto o = Read(text);
  EXPECT_EQ(o.error, 0) << o.screen;
  std::ostringstream out;
  listing.clear();
  auto result = kovane::Search_Propagation_Vectors(o.run, out, listing);
  screen = out.str();
  return result;
}

TEST(KovaneSearch, SpecialVectorOfACubicCell) {
  std::string screen, listing;
  const auto r = Search(Cubic_Half, screen, listing);
  ASSERT_EQ(r.solutions.size(), 5u);
  EXPECT_EQ(r.solutions[0].kx, 0.5f);   // vector 2 keeps the top
  EXPECT_EQ(r.solutions[1].ky, 0.5f);
  EXPECT_EQ(r.solutions[2].kz, 0.5f);
  EXPECT_EQ(r.solutions[3].r, 30.0f);
  EXPECT_EQ(r.special_best, 4);         // ties take the later special vector
  EXPECT_EQ(r.grid_points, 0);          // commensurate: no grid
  EXPECT_NE(screen.find(" => Testing 90 internal k-vectors\n"), std::string::npos);
  EXPECT_EQ(screen.find("continuing with general"), std::string::npos);
  EXPECT_NE(listing.find(" => A probable solution is the special kvector ks =(  0.0000  0.0000  0.5000)"),
            std::string::npos);
  // The satellite shown is the last parent that gives it: (1 0 0) - k, after (0 0 0) - k.
  EXPECT_NE(listing.find("     1  0  0   1      0.1000      0.1000      5.7320      5.7320      0.0000\n"),
            std::string::npos);
}

TEST(KovaneSearch, GridFindsTheGeneralVector) {
  std::string screen, listing;
  const auto r = Search(Cubic_General, screen, listing);
  EXPECT_EQ(r.grid_points, 15);   // ky has no range: 5 x 1 x 3 points
  ASSERT_GE(r.solutions.size(), 7u);
  EXPECT_FLOAT_EQ(r.solutions[0].kx, 0.123f);
  EXPECT_FLOAT_EQ(r.solutions[0].ky, 0.0f);
  EXPECT_FLOAT_EQ(r.solutions[0].kz, 0.5f);
  // numpy brute force: R = 0.0058 for (0.123, 0, 1/2), 0.3688 for the special vectors
  // 67 to 72, the only other admissible vectors below the threshold.
  EXPECT_NEAR(r.solutions[0].r, 0.0058, 5e-4);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(r.solutions[i].r, 0.3688, 5e-4) << i;
  EXPECT_EQ(r.solutions[7].r, 30.0f);
  EXPECT_EQ(r.special_best, 72);
  EXPECT_EQ(r.accepted, 7);
  EXPECT_NE(listing.find("  Solution:        7   k =( 0.1230 0.0000 0.5000)    R-Factor:   0.0058\n"),
            std::string::npos);
  EXPECT_NE(listing.find("     1  1  1   1      0.2842      0.2842"), std::string::npos);
  EXPECT_NE(listing.find("                                   k  = (  0.1230  0.0000  0.5000) \n"),
            std::string::npos);
}

TEST(KovaneSearch, ARangeTypedFromItsUpperEndIsTheSameGrid) {
  const std::string given = Cubic_General;
  const std::string ranges[] = {"K_RANGE 0.492 0 0 0 0.5 0", "K_RANGE 0 0.492 0 0 0.5 0",
                                "K_RANGE 0.492 0 0 0 0 0.5"};
  for (const std::string& range : ranges) {
    std::string text = given;
    text.replace(text.find("K_RANGE 0 0.492 0 0 0 0.5"), 25, range);
    std::string screen, listing;
    const auto r = Search(text, screen, listing);
    EXPECT_EQ(r.grid_points, 15) << range;
    ASSERT_GE(r.solutions.size(), 1u);
    EXPECT_FLOAT_EQ(r.solutions[0].kx, 0.123f) << range;
    EXPECT_FLOAT_EQ(r.solutions[0].kz, 0.5f) << range;
    EXPECT_NE(listing.find("for (Kxmin, Kxmax) = (  0.0000  0.4920)"), std::string::npos) << range;
  }
}

TEST(KovaneSearch, LatticeCentringOfTheParents) {
  // d* = 0.28 in a cell of 5 A keeps the satellites within -1..1; their parents reach one
  // step further for the special vectors of a P lattice (up to 0.5) and two for those of
  // the centred lattices (up to 1.5): boxes of 5^3 and 7^3 points.
  struct Case {
    const char* spgr;
    int parents;
  };
  for (const Case& c : {Case{"P", 125}, Case{"R", 115}, Case{"F", 91}, Case{"I", 171}, Case{"C", 175},
                        Case{"A", 175}, Case{"B", 175}}) {
    std::string screen, listing;
    const auto r = Search(std::string("CELL 5 5 5 90 90 90\nNO-OUTPUT\nK_COMMENSURATE\nSPGR ") + c.spgr +
                              "\nD*_LIST 1\n0.28\n",
                          screen, listing);
    EXPECT_EQ(r.parents, c.parents) << c.spgr;
  }
}

// k = (0, 0.35, 0) in an orthorhombic cell (tests/data/brute_force.py): seven satellites,
// then the eighth, (0 2 0) - k, whose parent lies beyond the index limit of the largest
// d* (K 1 from 1.65 b*): the limits are widened by the largest k searched, so both lists
// find k with the R-factor of a brute force over every parent.
TEST(KovaneSearch, ParentsBeyondTheLargestDstarGiveTheirSatellites) {
  struct Case {
    int n;
    double r;
  };
  const char* const satellites[] = {"0.04581", "0.08508", "0.17670", "0.18977",
                                    "0.19733", "0.20286", "0.20995", "0.21597"};
  for (const Case& c : {Case{7, 0.0108}, Case{8, 0.0115}}) {
    std::string text = "CELL 5.21 7.64 5.43 90 90 90\nCWTOL 1.5406 0.05\nNO-OUTPUT\n"
                       "K_RANGE 0 0 0 0.5 0 0\nK_DIV 1 50 1\nD*_LIST " + std::to_string(c.n) + "\n";
    for (int i = 0; i < c.n; ++i) text += std::string(satellites[i]) + "\n";
    std::string screen, listing;
    const auto r = Search(text, screen, listing);
    ASSERT_GE(r.accepted, 1) << c.n << "\n" << listing;
    EXPECT_FLOAT_EQ(r.solutions[0].kx, 0.0f) << c.n;
    EXPECT_FLOAT_EQ(r.solutions[0].ky, 0.35f) << c.n;
    EXPECT_FLOAT_EQ(r.solutions[0].kz, 0.0f) << c.n;
    EXPECT_NEAR(r.solutions[0].r, c.r, 2e-4) << c.n;
    EXPECT_EQ(r.hkl_max, (std::array<int, 3>{2, 2, 2})) << c.n;
    EXPECT_NE(listing.find(" => Calculated H,K,L(MAX) =  2  2  2\n"
                           "    (from the largest observed d*:  1  1  1, widened by the largest k searched, rounded up:"
                           "  1  1  1)\n"),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("No solution"), std::string::npos) << c.n;
    if (c.n == 8) {
      EXPECT_NE(listing.find("     0  2  0   1      0.2160      0.2160     19.1526     19.1527      0.0001\n"),
                std::string::npos)
          << listing;
    }
  }
  // The widening follows the vectors tried: the grid range times the harmonic order, and
  // the special vectors up to 1.5 of a centred lattice.
  struct Reach {
    const char* lines;
    std::array<int, 3> widen;
  };
  for (const Reach& w : {Reach{"K_RANGE -1.2 0.3 0 0.35 0 0\n", {2, 1, 1}},
                         Reach{"K_RANGE 0 0.3 0 0.35 0 0.4\nHARMONIC 3\n", {1, 2, 2}},
                         Reach{"SPGR I m m m\nK_RANGE 0 0.3 0 0 0 0\n", {2, 2, 2}},
                         Reach{"K_COMMENSURATE\n", {1, 1, 1}}}) {
    const auto o = Read(std::string("CELL 5 5 5 90 90 90\n") + w.lines + "D*_LIST 1\n0.1\n");
    ASSERT_EQ(o.error, 0) << w.lines << o.screen;
    EXPECT_EQ(kovane::Index_Widening(o.run), w.widen) << w.lines;
  }
}

TEST(KovaneSearch, HarmonicsOfManyParentsFitTheirArray) {
  // Over 25000 parents with a harmonic order: twice as many satellites as parents.
  std::string screen, listing;
  const auto r = Search("CELL 5 5 5 90 90 90\nHARMONIC 2\nNO-OUTPUT\nK_RANGE 0.1 0.1 0 0 0 0\n"
                        "TOFTOL 6200 8\nTOF_LIST 1\n1550\n",
                        screen, listing);
  EXPECT_EQ(r.parents, kovane::Max_Parents);
  EXPECT_EQ(r.grid_points, 1);
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(KovaneSearch, OutputModesOfTheGrid) {
  // One observation and a wide window: each of the 1000 grid points is admissible and
  // accepted.
  const std::string base =
      "CELL 5 5 5 90 90 90\nCWTOL 1.0 2.0\nNSOL 150\nK_RANGE 0.33 0.67 0 0 0 0\nK_DIV 999 1 1\n"
      "D*_LIST 1\n0.1\n";
  struct Case {
    const char* mode;
    int screen_lines, listing_lines;
  };
  for (const Case& c : {Case{"SHORT-OUTPUT", 10, 10}, Case{"LONG-OUTPUT", 1000, 1000}, Case{"NO-OUTPUT", 0, 0}}) {
    std::string screen, listing;
    const auto r = Search(base + c.mode + "\n", screen, listing);
    EXPECT_EQ(r.grid_points, 1000) << c.mode;
    EXPECT_EQ(Count(screen, "%  S:"), c.screen_lines) << c.mode;
    EXPECT_EQ(Count(listing, "\n  Solution: "), c.listing_lines) << c.mode;
    // NSOL 150 does not fit its field of two digits.
    EXPECT_NE(listing.find(" => List of the best ** solutions for  1 satellites"), std::string::npos);
    EXPECT_EQ(Count(listing, " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"), 1);
  }
}

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(KovaneProgram, RunsAndEndsOnEndOfInput) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "kovane_program_test";
  fs::create_directories(dir);
  const auto old = fs::current_path();
  fs::current_path(dir);
  { std::ofstream("half.sat") << Cubic_Half; }
  std::istringstream none;
  std::ostringstream screen;
  EXPECT_EQ(kovane::Run_Kovane("half", none, screen), 0);
  EXPECT_EQ(screen.str().find("Press <enter>"), std::string::npos);   // no terminal: no closing prompt
  {
    osys::Set_Terminal_Input(true);
    std::istringstream enter("\n");
    std::ostringstream at_terminal;
    EXPECT_EQ(kovane::Run_Kovane("half", enter, at_terminal), 0);
    EXPECT_NE(at_terminal.str().find(" => Press <enter> to finish "), std::string::npos);
    osys::Set_Terminal_Input(std::nullopt);
  }
  const std::string kup = Slurp("half.kup");
  EXPECT_NE(kup.find("   *            PROGRAM KOVANE               *\n"), std::string::npos);
  EXPECT_NE(kup.find("             CPU-hours  : "), std::string::npos);

  // Names asked at a terminal; an input that cannot be opened leaves no listing and a
  // failure status.
  osys::Set_Terminal_Input(true);
  std::istringstream answers("missing.sat\nout.kup\n\n");
  std::ostringstream screen2;
  EXPECT_EQ(kovane::Run_Kovane("", answers, screen2), 1);
  EXPECT_NE(screen2.str().find(" => Name of the  input file:  => Name of the output file: "), std::string::npos);
  EXPECT_NE(screen2.str().find(" => Warning! ... File: missing.sat, not found! \n => Some errors have been found "),
            std::string::npos);
  EXPECT_FALSE(fs::exists("out.kup"));

  // The listing never replaces the input it reads.
  { std::ofstream("same.kup") << Cubic_Half; }
  std::istringstream same("same.kup\nsame.kup\n");
  std::ostringstream screen3;
  EXPECT_EQ(kovane::Run_Kovane("", same, screen3), 1);
  EXPECT_EQ(Slurp("same.kup"), Cubic_Half);
  osys::Set_Terminal_Input(std::nullopt);

  // The program itself, with its input closed: the final prompt takes the end of input.
  osys::Run_Options opt;
  opt.stdin_file = "/dev/null";
  opt.stdout_file = (dir / "screen.txt").string();
  opt.working_directory = dir.string();
  fs::remove("half.kup");
  auto run = osys::Run({KOVANE_PATH, "half.sat"}, opt);
  ASSERT_TRUE(run.started) << run.message;
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(Slurp("half.kup").find("k  = (  0.5000  0.0000  0.0000)"), std::string::npos);
  run = osys::Run({KOVANE_PATH, "missing"}, opt);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(Slurp("screen.txt").find(" => Warning! ... File: missing.sat, not found! "), std::string::npos);
  // No argument and no terminal (standard input a file of names, or closed): no prompt; the
  // default names are taken and said.
  { std::ofstream("kovane.sat") << Cubic_Half; }
  { std::ofstream("names.txt") << "half.sat\nother.kup\n"; }
  for (const char* in : {"/dev/null", "names.txt"}) {
    SCOPED_TRACE(in);
    fs::remove("kovane.kup");
    opt.stdin_file = (dir / in).string();
    run = osys::Run({KOVANE_PATH}, opt);
    EXPECT_EQ(run.exit_status, 0);
    const std::string shown = Slurp("screen.txt");
    EXPECT_EQ(shown.find("Name of the"), std::string::npos) << shown;
    EXPECT_NE(shown.find(" => No file given and no terminal to ask at: the input is kovane.sat, the listing kovane.kup\n"),
              std::string::npos) << shown;
    EXPECT_NE(Slurp("kovane.kup").find("k  = (  0.5000  0.0000  0.0000)"), std::string::npos);
    EXPECT_FALSE(fs::exists("other.kup"));
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
