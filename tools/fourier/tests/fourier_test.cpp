// The Fourier-map engine: names, instructions, reflection files and grid, the synthesis
// against numpy FFTs of cctbx structure factors (values committed below), peaks, the binary
// map, the maximum-entropy import, and how a failed run ends.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
void Put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Each test works in a folder of its own.
class Fourier : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    units::Set_Output_Sink(units::STDOUT_UNIT, [this](std::string_view t, bool) { screen_ += std::string(t) + "\n"; });
  }
  void TearDown() override {
    units::Set_Output_Sink(units::STDOUT_UNIT, nullptr);
    fs::current_path(old_);
  }
  void Fixture(const std::string& name) { fs::copy_file(fs::path(RVS_TEST_DATA) / name, dir_ / name); }
  // Runs the steps up to the map in this process (the state stays for inspection).
  void Map_Steps(const std::string& inp) {
    fourier::Init_Fourier_State();
    ASSERT_TRUE(fourier::Get_Fourier_Arguments({inp}));
    fourier::Open_Fourier_Files();
    ASSERT_FALSE(fourier::State().Fourier_Error);
    fourier::Read_Fourier_Instructions();
    ASSERT_FALSE(fourier::State().Fourier_Error) << Listing();
    fourier::Read_Reflections_And_Atoms();
    ASSERT_FALSE(fourier::State().Fourier_Error) << Listing();
    fourier::Calc_Fourier_Map();
    ASSERT_FALSE(fourier::State().Fourier_Error) << Listing();
    fourier::Close_Fourier_Files();
  }
  std::string Listing() {
    fourier::Close_Fourier_Files();
    return Slurp(fourier::State().Output_File);
  }
  fs::path dir_, old_;
  std::string screen_;
};

const char* kRutile =
    "TITLE Rutile TiO2 calculated map\n"
    "CELL 4.594 4.594 2.959 90 90 90\n"
    "SPGR P 42/m n m\n"
    "ATOM Ti1 0 0 0\n"
    "ATOM O1 0.3053 0.3053 0\n";

const char* kMono =
    "CELL 5.5 7.2 9.1 90 104.5 90\n"
    "SPGR P 1 21/c 1\n";

struct Map_Point {
  int i, j, k;
  double rho;
};

// numpy: real(fftn(C))/V (for the Patterson maps C holds |F|^2 at every equivalent index,
// with no phase shift from the translations), C holding every P1 equivalent and Friedel mate of the written
// coefficients (cctbx expand_to_p1 + generate_bijvoet_mates), on the grid fourier chooses.
TEST_F(Fourier, MapsAgreeWithNumpyFftOfCctbxCoefficients) {
  struct Case {
    const char* head;
    const char* fou;
    const char* type;
    std::array<int, 3> grid;
    double max, min;
    std::vector<Map_Point> points;
  };
  const Case cases[] = {
      {kRutile, "rutile.fou", "FOUR FCAL", {32, 32, 16}, 77.009937, -5.661438,
       {{0, 0, 0, 77.009937}, {1, 2, 3, -1.493727}, {5, 5, 0, -1.401337}, {10, 10, 0, 23.147225},
        {16, 16, 8, 77.009937}, {3, 7, 1, 1.845538}}},
      {kRutile, "rutile.fou", "FOUR PATT FCSQ", {32, 32, 16}, 1738.187506, 0,
       {{0, 0, 0, 1738.187506}, {1, 2, 3, 100.570630}, {5, 5, 0, -46.353103}, {10, 10, 0, 429.048163},
        {16, 16, 8, 1487.335950}, {3, 7, 1, -2.122842}}},
      {kMono, "mono.fou", "FOUR FOBS", {32, 32, 64}, 57.057662, -4.713762,
       {{0, 0, 0, -1.240251}, {1, 2, 3, -0.337825}, {5, 5, 0, -1.436020}, {10, 10, 0, 0.994886},
        {16, 16, 32, -1.247178}, {3, 7, 1, -1.490339}}},
      {kMono, "mono.fou", "FOUR PATT FOSQ", {32, 32, 64}, 3622.324378, 0,
       {{0, 0, 0, 3622.324378}, {1, 2, 3, 876.808441}, {5, 5, 0, 24.712298}, {10, 10, 0, -57.847318},
        {16, 16, 32, -114.038063}, {3, 7, 1, 128.016551}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fou) + " " + c.type);
    if (!fs::exists(c.fou)) Fixture(c.fou);
    Put("m.inp", std::string(c.head) + c.type + "\nFILE FOU " + c.fou + "\nEND\n");
    Map_Steps("m");
    const fourier::Fourier_State& s = fourier::State();
    EXPECT_EQ(s.Grid_N, c.grid);
    const double tol = 1e-5 * c.max;
    EXPECT_NEAR(s.Rho_Max, c.max, tol);
    if (c.min != 0) {
      EXPECT_NEAR(s.Rho_Min, c.min, tol);
    }
    for (const Map_Point& p : c.points) EXPECT_NEAR(s.RHO(p.i, p.j, p.k), p.rho, tol) << p.i << " " << p.j << " " << p.k;
  }
}

// Peaks of a calculated map sit on the atoms, those of a Patterson map on the interatomic
// vectors, within one grid step.
TEST_F(Fourier, PeaksOnAtomsAndOnInteratomicVectors) {
  Fixture("rutile.fou");
  struct Case {
    const char* type;
    std::vector<std::array<float, 3>> expected;
  };
  // Ti-O (0.3053, 0.3053, 0) and O-O (0.6106, 0.6106, 0) ~ (0.3894, 0.3894, 0) with the
  // Ti-Ti vector (0.5, 0.5, 0.5).
  const Case cases[] = {
      {"FOUR FCAL", {{0, 0, 0}, {0.3053f, 0.3053f, 0}}},
      {"FOUR PATT FCSQ", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.3053f, 0.3053f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Put("p.inp", std::string(kRutile) + c.type + "\nFILE FOU rutile.fou\nSCAN 6\n");
    Map_Steps("p");
    fourier::Search_Map_Peaks();
    const fourier::Fourier_State& s = fourier::State();
    ASSERT_FALSE(s.Fourier_Error);
    for (const auto& e : c.expected) {
      bool found = false;
      for (int p = 0; p < s.Npeaks_Found && !found; ++p) {
        // Compare with every image under the group (peaks come back in the asymmetric unit).
        for (const auto& op : s.SpG.Operators) {
          bool near = true;
          for (int a = 0; a < 3; ++a) {
            float x = op.Tr[a];
            for (int b = 0; b < 3; ++b) x += op.Rot[a][b] * e[b];
            float d = x - s.PEAKS(a, p);
            d -= std::round(d);
            near = near && std::fabs(d) <= 1.0f / s.Grid_N[a];
          }
          found = found || near;
        }
      }
      EXPECT_TRUE(found) << e[0] << " " << e[1] << " " << e[2];
    }
  }
}

// One reflection (1,0,0) with F = V in P 1 gives 2 cos(2 pi x); phase 90 gives 2 sin,
// largest at x = 1/4: the sign of the exponent. F000 adds Scale * F000 / V.
TEST_F(Fourier, SingleReflectionFixesSignAndF000) {
  struct Case {
    float phase, f000, scale;
    int at;
    double value;
  };
  const Case cases[] = {{0, 0, 1, 0, 2.0}, {90, 0, 1, 8, 2.0}, {90, 0, 1, 24, -2.0},
                        {0, 1000, 1, 16, -2.0 + 1.0}, {0, 0, 3, 0, 6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    // V = 1000: a cube of 10 A.
    std::ostringstream fou;
    fou << "   1   0   0 1000.0 1000.0 " << c.phase << "\n";
    Put("one.fou", fou.str());
    std::ostringstream inp;
    inp << "CELL 10 10 10 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU one.fou\nGRID 32 32 32\nF000 " << c.f000 << " "
        << c.scale << "\n";
    Put("one.inp", inp.str());
    Map_Steps("one");
    const fourier::Fourier_State& s = fourier::State();
    ASSERT_EQ(s.Grid_N[0], 32);   // the given grid: larger than 2 hmax
    const int i = c.at;
    EXPECT_NEAR(s.RHO(i, 3, 5), c.value, 1e-5);
  }
}

// Names of the run: the code is the input name without the extension of the file name.
TEST_F(Fourier, NamesFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char *input, *code, *listing, *bin;
  };
  const Case cases[] = {
      {{"abc"}, "abc.inp", "abc", "abc.fout", "abc.bin"},
      {{"abc.inp", "out"}, "abc.inp", "abc", "out.fout", "abc.bin"},
      {{"abc.inp", "out.txt"}, "abc.inp", "abc", "out.txt", "abc.bin"},
      {{"./x.inp"}, "./x.inp", "./x", "./x.fout", "./x.bin"},
      {{"run.v2/map"}, "run.v2/map.inp", "run.v2/map", "run.v2/map.fout", "run.v2/map.bin"},
      {{"a.b.inp"}, "a.b.inp", "a.b", "a.b.fout", "a.b.bin"},
  };
  for (const Case& c : cases) {
    fourier::Init_Fourier_State();
    ASSERT_TRUE(fourier::Get_Fourier_Arguments(c.args));
    const fourier::Fourier_State& s = fourier::State();
    EXPECT_EQ(s.Input_File, c.input);
    EXPECT_EQ(s.Code, c.code);
    EXPECT_EQ(s.Output_File, c.listing);
    EXPECT_EQ(s.Bin_File, c.bin);
    EXPECT_EQ(s.Peaks_File, s.Code + ".pks");
  }
  fourier::Init_Fourier_State();
  EXPECT_FALSE(fourier::Get_Fourier_Arguments({"a", "b", "c"}));
  EXPECT_NE(screen_.find(" => Message Error: Wrong arguments in command line"), std::string::npos);
}

// Every bad instruction or file gives its message in the listing, a failed verdict and a
// non-zero status.
TEST_F(Fourier, ErrorsEndTheRunWithTheirMessage) {
  Fixture("rutile.fou");
  Put("empty.fou", "! nothing here\nheader\n");
  struct Case {
    std::string lines;
    const char* message;
  };
  const std::string ok = std::string(kRutile) + "FOUR FCAL\n";
  const Case cases[] = {
      {"CELL 4 4 4 90 90\n", "Cell Parameters in Input File"},
      {ok + "GRID 32 32\n", "In Grid values"},
      {ok + "FORM h k l fobs sigma\n", "In the format instructions"},
      {ok + "FORM\n", "You are using an incorrect format for reading data..."},
      {ok + "FOUR PATT XX\n", "Patterson type wrong"},
      {ok + "FOUR XYZ\n", "Fourier Synthesis Type Wrong"},
      {ok + "FILE FOU\n", "A reflections file name must follow FILE FOU"},
      {ok + "FILE ATOM\n", "An atoms file name must follow FILE ATOM"},
      {ok + "FILE FOU nothere.fou\n", "Opening the HKL - F's Data File: nothere.fou"},
      {ok + "FILE ATOM x.atm\n", "Atom command incompatible with atoms file"},
      {ok + "ATOM\n", "Name of the atom not found"},
      {ok + "ATOM 12 0 0 0\n", "Name of the atom not found"},
      {ok + "ATOM Fe 0 0\n", "Coordinates of the atom are wrong"},
      {ok + "BLAH 1\n", "Unknown command name: blah"},
      {ok + "LIST DIST 2.0\n", "In List Dist values"},
      {ok + "REFL SMAX\n", "Write the value for Smax"},
      {ok + "TRAN MATR 1 0\n", "In U transformation matrix"},
      {ok + "TRAN MATR 1 0 0\n0 1\n", "Invalid format for transformation U matrix"},
      {ok + "FOUR FOBS MEM none.den\n", "File with Maximum Entropy Density doesn't exist!"},
      {std::string(kRutile) + "FILE FOU rutile.fou\n", "You need give the type of Fourier synthesis"},
      {"SPGR P 1\nFOUR FCAL\n", "You must provide cell parameters"},
      {ok, "You must provide a Reflections File"},
      {ok + "FILE FOU empty.fou\n", "No reflections read from the Reflections File"},
      {ok + "FILE FOU rutile.fou\nSCAN 0\n", "Number of peaks to found is zero"},
      {ok + "FILE FOU rutile.fou\nFILE BIN nodir/map.bin\n", "Opening the Binary File: nodir/map.bin"},
      {ok + "FILE FOU rutile.fou\nFORM fo fc h k\n", "No defined HKL-index"},
      // A grid beyond 2^20 points on an axis, and a grid beyond the memory limit.
      {ok + "FILE FOU rutile.fou\nGRID 2000000 64 64\n", "Grid dimension beyond 2^20 points along an axis: 2000000"},
      {ok + "FILE FOU rutile.fou\nGRID 1024 1024 1024\n", "Grid of 1073741824 points is beyond the limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Put("e.inp", c.lines);
    EXPECT_EQ(fourier::Run_Fourier({"e.inp"}), 1);
    const std::string out = Slurp("e.fout");
    EXPECT_NE(out.find(std::string(" => Message Error: ") + c.message), std::string::npos) << out;
    EXPECT_NE(out.find("Fourier Program finished in Error"), std::string::npos);
  }
}

// A failed run exits non-zero (as a program) and leaves the exports and the map of an
// earlier good run alone.
TEST_F(Fourier, FailedRunKeepsEarlierFilesAndExitsNonZero) {
  Fixture("rutile.fou");
  Put("r.inp", std::string(kRutile) + "FOUR FCAL\nFILE FOU rutile.fou\nFILE BIN\nSCAN 3\n");
  osys::Run_Options o;
  o.working_directory = dir_.string();
  o.stdout_file = (dir_ / "screen.txt").string();
  EXPECT_EQ(osys::Run({FOURIER_PATH, "r"}, o).exit_status, 0);
  const std::vector<std::string> kept = {"r.vts", "r.pdb", "r.pgrid", "r.bin"};
  std::vector<std::string> before;
  for (const auto& f : kept) {
    ASSERT_TRUE(fs::exists(f)) << f;
    before.push_back(Slurp(f));
  }
  Put("r.inp", std::string(kRutile) + "FOUR FCAL\nFILE FOU rutile.fou\nGRID 8 8\nFILE BIN\n");
  EXPECT_EQ(osys::Run({FOURIER_PATH, "r"}, o).exit_status, 1);
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Slurp(kept[i]), before[i]) << kept[i];
  EXPECT_NE(Slurp("r.fout").find("In Grid values"), std::string::npos);
  EXPECT_FALSE(fs::exists("r.bin.part"));
  // A missing instruction file: on the screen, non-zero.
  EXPECT_EQ(osys::Run({FOURIER_PATH, "none"}, o).exit_status, 1);
  EXPECT_NE(Slurp("screen.txt").find("Input Control File does not exist"), std::string::npos);
}

// The rutile run writes the golden binary map byte for byte, and the peak file.
TEST_F(Fourier, RutileBinaryMapAndPeakFile) {
  Fixture("rutile.fou");
  Put("rutile.inp", std::string(kRutile) + "FOUR FCAL\nFILE FOU rutile.fou\nSCAN 5\nLIST DIST\nFILE BIN\nEND\nGRID 1\n");
  EXPECT_EQ(fourier::Run_Fourier({"rutile"}), 0) << Slurp("rutile.fout");
  EXPECT_EQ(Slurp("rutile.bin"), Slurp(fs::path(RVS_TEST_DATA) / "rutile.bin"));
  EXPECT_EQ(Slurp("rutile.pks"), Slurp(fs::path(RVS_TEST_DATA) / "rutile.pks"));
  const std::string out = Slurp("rutile.fout");
  EXPECT_NE(out.find("       Type: Fourier Fc     "), std::string::npos);
  EXPECT_NE(out.find("       Reflections used:       45"), std::string::npos);
  EXPECT_NE(out.find("       Fourier Program finished OK"), std::string::npos);
}

// Instruction details: lower-case title, long lines read whole, phases into [0, 360),
// the A, B columns, the "Phase" heading of a second phase, headers and comments.
TEST_F(Fourier, InstructionsAndReflectionLines) {
  const std::string longname = std::string(120, 'r') + ".fou";
  Put(longname,
      "! comment\n# another\nheader one\nheader two\n"
      "   1   0   0   5.0   0.0   -90.0  1.0  2.0\n"
      "   0   1   0   4.0   0.0   450.0  0.0  3.0\n"
      "   0   0   1   3.0   0.0    10.0  0.0  0.0\n"
      "   1   1   0   2.0   0.0     0.0  0.0  0.0\n"
      "Phase no. 2\n"
      "   2   0   0   9.0   9.0     0.0  0.0  0.0\n");
  Put("i.inp", "TITL My Structure\nCELL 10 10 30.1 90 90 90\nSPGR P 1\nFOUR USER\nFORM h k l fo sfo ph a b\nFILE FOU " +
                   longname + "\n");
  Map_Steps("i");
  const fourier::Fourier_State& s = fourier::State();
  EXPECT_EQ(s.Title, "my structure");
  ASSERT_EQ(s.Refl_List.size(), 4u);
  EXPECT_FLOAT_EQ(s.Refl_List[0].Phase, 270.0f);
  EXPECT_FLOAT_EQ(s.Refl_List[1].Phase, 90.0f);
  // No Fcalc column: from A and B.
  EXPECT_FLOAT_EQ(s.Refl_List[0].Fcalc, std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(s.Refl_List[1].Fcalc, 3.0f);
  EXPECT_FLOAT_EQ(s.Refl_List[0].Sigma_Fobs, 0.0f);
  EXPECT_EQ(s.Synthesis_Type, 6);
  // Grid: 10 A -> 40 -> 64; 30.1 A -> 120 -> 128.
  EXPECT_EQ(s.Grid_N, (std::array<int, 3>{64, 64, 128}));

  struct Grid_Case {
    const char* grid;
    std::array<int, 3> expect;
    bool message;
  };
  const Grid_Case grids[] = {{"GRID 30 40 50", {32, 64, 64}, false}, {"GRID 2 32 32", {64, 64, 128}, true}};
  for (const Grid_Case& g : grids) {
    Put("g.inp", std::string("CELL 10 10 30.1 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU ") + longname + "\n" + g.grid + "\n");
    Map_Steps("g");
    EXPECT_EQ(fourier::State().Grid_N, g.expect) << g.grid;
    EXPECT_EQ(Listing().find("Modifying your Grid dimensions: Grid > 2 H max") != std::string::npos, g.message);
  }
}

// The density of a maximum-entropy program: half of the cell along a, filled by the centre
// of symmetry; and reoriented axes.
TEST_F(Fourier, MaximumEntropyDensityImport) {
  Put("half.den",
      "test density\n   2   2   2\n 0.000 0.500  1.000 0.000 0.000\n 0.000 1.000  0.000 1.000 0.000\n"
      " 0.000 1.000  0.000 0.000 1.000\nvalues\n"
      "     1.000     2.000     3.000     4.000     5.000     6.000     7.000     8.000\n");
  Put("h.inp", "CELL 4 4 4 90 90 90\nSPGR P -1\nFOUR FOBS MEM half.den\n");
  fourier::Init_Fourier_State();
  ASSERT_TRUE(fourier::Get_Fourier_Arguments({"h"}));
  fourier::Open_Fourier_Files();
  fourier::Read_Fourier_Instructions();
  fourier::Read_Reflections_And_Atoms();
  fourier::Read_Mem_Density();
  const fourier::Fourier_State& s = fourier::State();
  ASSERT_FALSE(s.Fourier_Error) << Listing();
  EXPECT_EQ(s.Grid_N, (std::array<int, 3>{4, 2, 2}));
  EXPECT_FLOAT_EQ(s.Map_Limits[1], 1.0f);
  // -1 maps (1/4, 0, 0) to (3/4, 0, 0) and (1/4, 1/2, 1/2) to (3/4, 1/2, 1/2).
  EXPECT_FLOAT_EQ(s.RHO(1, 0, 0), 2.0f);
  EXPECT_FLOAT_EQ(s.RHO(3, 0, 0), 2.0f);
  EXPECT_FLOAT_EQ(s.RHO(3, 1, 1), 8.0f);
  EXPECT_FLOAT_EQ(s.RHO(0, 1, 1), 7.0f);
  fourier::Close_Fourier_Files();

  // Directions (0 1 0), (0 0 1), (1 0 0): RHO(i, j, k) = block(j, k, i).
  std::string vals;
  char buf[16];
  for (int n = 0; n < 8; ++n) {
    std::snprintf(buf, sizeof buf, "%10.3f", static_cast<float>(n + 1));
    vals += buf;
  }
  Put("rot.den", "rotated\n   2   2   2\n 0.000 1.000  0.000 1.000 0.000\n 0.000 1.000  0.000 0.000 1.000\n"
                 " 0.000 1.000  1.000 0.000 0.000\nvalues\n" + vals + "\n");
  Put("o.inp", "CELL 4 4 4 90 90 90\nSPGR P 1\nFOUR FOBS MEM rot.den\n");
  fourier::Init_Fourier_State();
  ASSERT_TRUE(fourier::Get_Fourier_Arguments({"o"}));
  fourier::Open_Fourier_Files();
  fourier::Read_Fourier_Instructions();
  fourier::Read_Reflections_And_Atoms();
  fourier::Read_Mem_Density();
  ASSERT_FALSE(s.Fourier_Error) << Listing();
  // block(p, q, r) = 1 + p + 2q + 4r.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) EXPECT_FLOAT_EQ(s.RHO(i, j, k), 1.0f + j + 2 * k + 4 * i);
  fourier::Close_Fourier_Files();

  // A short file, a bad value and an upper limit of 0: messages, no crash.
  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
      {"t\n   2   2   2\n 0.000 0.500  1.000 0.000 0.000\n", "ends early"},
      {"t\n   2   2   2\n 0.000 0.500  1.000 0.000 0.000\n 0.000 1.000  0.000 1.000 0.000\n"
       " 0.000 1.000  0.000 0.000 1.000\nv\n     1.000      abc\n", "Wrong density value"},
      {"t\n   2   2   2\n 0.000 0.000  1.000 0.000 0.000\n 0.000 1.000  0.000 1.000 0.000\n"
       " 0.000 1.000  0.000 0.000 1.000\nv\n     1.000\n", "Upper limit of the Maximum Entropy Density is zero"},
      {"t\n  -2   2   2\n", "Wrong grid counts"},
      {"t\n   2   2   2\n 0.000 1.000  1.000 0.000 0.000\n 0.000 1.000  1.000 0.000 0.000\n"
       " 0.000 1.000  0.000 0.000 1.000\nv\n     1.000\n", "Two axes of the Maximum Entropy Density are the same"},
  };
  for (const Bad& b : bad) {
    Put("bad.den", b.text);
    Put("b.inp", "CELL 4 4 4 90 90 90\nSPGR P -1\nFOUR FOBS MEM bad.den\n");
    EXPECT_EQ(fourier::Run_Fourier({"b"}), 1);
    EXPECT_NE(Slurp("b.fout").find(b.message), std::string::npos) << b.text;
  }
}

}  // namespace
