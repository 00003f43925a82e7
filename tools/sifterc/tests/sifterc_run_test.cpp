// sifterc: the reflection-file kinds, the twin law, and whole runs of the program with
// their listing, integrated-intensity and reject files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "tools/sifterc/sifterc.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() / ("sifterc_run_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Folder() { if (!getenv("KEEP")) fs::remove_all(dir); }
  std::string operator/(const std::string& name) const { return (dir / name).string(); }
};

struct Outcome {
  int status;
  std::string screen;
};

Outcome Run_Program(const std::string& argument, const std::string& answers = "\n") {
  std::istringstream in(answers);
  std::ostringstream screen;
  units::Reset_All();
  const int status = sifterc::Run_Sifterc(argument, in, screen);
  return {status, screen.str()};
}

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// ------------------------------------------------------------ reflection-file kinds

TEST(ReflectionKinds, LayoutsOfTheFileKinds) {
  struct Case {
    int kind;
    std::string text;
    int n;
    std::array<float, 3> h;
    float intensity, sigma, two_theta;
    std::array<float, 3> angles;
    int numor;
  };
  const std::vector<Case> cases = {
      // Two lines per reflection; the last reflection keeps without its second line.
      {2,
       "   101  1.000  0.000  0.000    100.00      5.00   10.00   20.00   30.00\n"
       "second line\n"
       "   102  0.000  1.000  0.000     50.00      2.00    1.00    2.00    3.00\n",
       2, {1, 0, 0}, 100, 5, -1, {10, 20, 30}, 101},
      // The file's own layout in line 2, its wavelength in line 3.
      {3, "title\n(3i4,2f8.2,i4,4f8.2)\n 1.2\n   1   0   0  100.00    5.00   1   12.00    6.00    1.00    2.00\n"
          "   0   1   0   50.00    2.00   1   13.00    6.50    1.00    2.00\n",
       2, {1, 0, 0}, 100, 5, 12, {6, 1, 2}, 0},
      // A tenth character "." fixes the layout.
      {5, "   101  1.00  0.00  0.00    100.  5.   12.00    6.00    1.00    2.00\n", 1, {1, 0, 0}, 100, 5,
       12, {6, 1, 2}, 101},
      {6, " 101  1.00  0.00  0.00    100.00      5.00   12.00    6.00    1.00    2.00\n", 1, {1, 0, 0},
       100, 5, 12, {6, 1, 2}, 101},
      {9, "   101    1.0000    0.0000    0.0000    100.00      5.00   12.00    6.00    1.00    2.00\n", 1,
       {1, 0, 0}, 100, 5, 12, {6, 1, 2}, 101},
      // Flipping ratios: omega, gamma, nu become angles 1, 3 and 2.
      {8, "     101   1.000   0.000   0.000  10.000  20.000   5.000      1.25      0.02\n", 1, {1, 0, 0}, 1.25f,
       0.02f, -1, {10, 5, 20}, 101},
  };
  for (const auto& c : cases) {
    sifterc::Reduction_Options opt;
    opt.hkl_type = c.kind;
    std::vector<sifterc::Reflection> list;
    std::ostringstream screen;
    if (c.kind == 2 || c.kind == 8) {
      opt.cell = {5, 5, 5, 90, 90, 90};
      opt.has_cell = true;
      opt.wave = 1.0f;
      opt.has_wave = true;
    }
    ASSERT_EQ(sifterc::Read_Reflection_Lines(Split(c.text), opt, list, screen), 0) << c.kind;
    ASSERT_EQ(static_cast<int>(list.size()), c.n) << c.kind << screen.str();
    const auto& r = list[0];
    EXPECT_EQ(r.h, c.h) << c.kind;
    EXPECT_FLOAT_EQ(r.intensity, c.intensity) << c.kind;
    EXPECT_FLOAT_EQ(r.sigma, c.sigma) << c.kind;
    if (c.two_theta >= 0) EXPECT_FLOAT_EQ(r.two_theta, c.two_theta) << c.kind;
    else EXPECT_NEAR(r.two_theta, 11.4783f, 1e-3) << c.kind;  // d = 5 A at 1 A: 2 asin(0.1)
    EXPECT_EQ(r.angles, c.angles) << c.kind;
    EXPECT_EQ(r.numor, c.numor) << c.kind;
  }
}

TEST(ReflectionKinds, Kind3WavelengthKind5LayoutAndKind7Header) {
  // Kind 3 with a cell and a wavelength recomputes two-theta with the file's wavelength.
  sifterc::Reduction_Options opt;
  opt.hkl_type = 3;
  opt.cell = {5, 5, 5, 90, 90, 90};
  opt.has_cell = true;
  opt.wave = 3.0f;
  opt.has_wave = true;
  std::vector<sifterc::Reflection> list;
  std::ostringstream screen;
  ASSERT_EQ(sifterc::Read_Reflection_Lines(
                Split("t\n(3i4,2f8.2,i4,4f8.2)\n1.0\n   1   0   0  100.00    5.00   1   99.00    1.00    1.00    2.00\n"),
                opt, list, screen), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR(list[0].two_theta, 11.4783f, 1e-3);
  EXPECT_FLOAT_EQ(opt.wave, 1.0f);

  // Kind 5 builds its layout from the distance between the first two points.
  opt = {};
  opt.hkl_type = 5;
  screen.str("");
  ASSERT_EQ(sifterc::Read_Reflection_Lines(
                Split("   101 1.000 0.000 0.000    100.00      5.00   12.00    6.00    1.00    2.00\n"), opt, list,
                screen), 0);
  EXPECT_EQ(screen.str(), "=> Will use format (i6,3f6.3,2f10.2,4f8.2)\n");

  // Kind 7: the header to the first "(" line and the next are copied, the vectors of the
  // header are added to the indices of their arm, comment lines are copied and skipped,
  // the sort key is sin(theta)/lambda, and 0 0 0 with arm 0 ends the list.
  opt = {};
  opt.hkl_type = 7;
  opt.cell = {4, 4, 4, 90, 90, 90};
  opt.has_cell = true;
  opt.has_kvec = true;
  sifterc::Reflection_File_Extras ex;
  ASSERT_EQ(sifterc::Read_Reflection_Lines(
                Split("SXD title\n(3i4,i4,2f10.2,i4,4f8.4)\n  1.0 0 0\n1\n 1 0.5 0.0 0.0\n"
                      "   1   0   0   1    100.00      5.00   1  1.0000 20.0000  0.9000  0.1000\n"
                      "# a note\n"
                      "   0   0   0   0      1.00      1.00   1  1.0000 20.0000  0.9000  0.1000\n"
                      "   2   0   0   1    100.00      5.00   1  1.0000 20.0000  0.9000  0.1000\n"),
                opt, list, screen, &ex), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].h, (std::array<float, 3>{1.5f, 0, 0}));
  EXPECT_NEAR(list[0].two_theta, 1.5f / 8.0f, 1e-6);
  EXPECT_EQ(list[0].arm, 1);
  EXPECT_FLOAT_EQ(list[0].tbar, 0.1f);
  EXPECT_EQ(ex.layout, "(3i4,i4,2f10.2,i4,4f8.4)");
  ASSERT_EQ(ex.int_header.size(), 6u);
  EXPECT_EQ(ex.int_header[5].substr(0, 8), "# a note");
  EXPECT_EQ(ex.int_header[0].size(), 132u);
}

// ------------------------------------------------------------ twin law

TEST(TwinLaw, FinalMatricesAndContributions) {
  std::ostringstream screen;
  units::Reset_All();
  const fs::path log = fs::temp_directory_path() / ("sifterc_twin_" + std::to_string(getpid()) + ".out");
  units::Open(31, log.string());
  gemlat::Cell_Type cubic;
  gemlat::Set_Cell_From_Params({4, 4, 4}, {90, 90, 90}, cubic);

  // Kind 2 with P(1) = 2 I: the final matrices are P(n)/2, D(1) the identity.
  sifterc::Twin_Law t2;
  t2.kind = 2;
  t2.n_domains = 2;
  t2.dmat[0] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  t2.dmat[1] = {0, 2, 0, 2, 0, 0, 0, 0, -2};
  t2.complete = true;
  sifterc::Set_Twin_Law(t2, 31, nullptr, screen);
  EXPECT_EQ(t2.final_d[0], (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(t2.final_d[1], (std::array<float, 9>{0, 1, 0, 1, 0, 0, 0, 0, -1}));

  // Kind 3: domain 2 with a along b and b along -a gives (h k l) -> (k -h l); kind 4 with
  // the same turn about z derives the same matrix.
  sifterc::Twin_Law t3;
  t3.kind = 3;
  t3.n_domains = 2;
  t3.dmat[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  t3.dmat[1] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  t3.complete = true;
  sifterc::Set_Twin_Law(t3, 31, &cubic, screen);
  sifterc::Twin_Law t4 = t3;
  t4.kind = 4;
  t4.dmat[1] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // +90 degrees about z
  t4.axis_angle[1] = {0, 0, 1, 90};
  sifterc::Set_Twin_Law(t4, 31, &cubic, screen);
  for (const auto* t : {&t3, &t4}) {
    std::array<std::array<float, 3>, sifterc::Max_Domains> hn{};
    std::array<int, sifterc::Max_Domains> flags{};
    sifterc::Get_Twin_Contributions(*t, {1, 2, 3}, 0.01f, hn, flags, nullptr, nullptr, screen);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 1);
    EXPECT_NEAR(hn[1][0], 2, 1e-5);
    EXPECT_NEAR(hn[1][1], -1, 1e-5);
    EXPECT_NEAR(hn[1][2], 3, 1e-5);
  }
  // Kind 3 without a cell: the console error, matrices as read, no inverses.
  sifterc::Twin_Law t3n = t3;
  t3n.final_made = false;
  sifterc::Set_Twin_Law(t3n, 31, nullptr, screen);
  EXPECT_TRUE(Has(screen.str(), " => Message Error:  => Error: fow TWIN_typ=3, cell must be given!"));

  // Kind 1: only domains whose transform is integral contribute, domain 1 included; a
  // group that forbids the transform gives -1.
  sifterc::Twin_Law t1;
  t1.kind = 1;
  t1.n_domains = 2;
  t1.dmat[0] = {0.5f, 0, 0, 0, 1, 0, 0, 0, 1};
  t1.dmat[1] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  t1.complete = true;
  sifterc::Set_Twin_Law(t1, 31, nullptr, screen);
  std::array<std::array<float, 3>, sifterc::Max_Domains> hn{};
  std::array<int, sifterc::Max_Domains> flags{};
  sifterc::Get_Twin_Contributions(t1, {1, 0, 0}, 0.01f, hn, flags, nullptr, nullptr, screen);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  gemlat::Space_Group_Type icentred;
  gemlat::Set_SpaceGroup("I m -3 m", icentred);
  sifterc::Get_Twin_Contributions(t1, {1, 0, 0}, 0.01f, hn, flags, nullptr, &icentred, screen);
  EXPECT_EQ(flags[1], -1);

  // The report: UB transformed by T and its inverse.
  sifterc::Twin_Law tu = t2;
  tu.final_made = false;
  tu.dmat[0] = {2, 0, 0, 0, 2, 0, 0, 0, 2};
  tu.has_ubm = true;
  tu.ubm = {0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.25f};
  tu.has_trf = true;
  tu.trf = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  sifterc::Set_Twin_Law(tu, 31, nullptr, screen);
  EXPECT_FLOAT_EQ(tu.ubm[0], 0.5f);
  EXPECT_FLOAT_EQ(tu.ub_inverse[0], 2.0f);
  units::Close(31);
  const std::string text = Slurp(log);
  fs::remove(log);
  EXPECT_TRUE(Has(text, " => Type of the twin-law:  TWIN_typ=2 \n"
                        "         The input indices are given w.r.t. the super-lattice. It is   \n"));
  EXPECT_TRUE(Has(text, " => Transformed UB-Matrix:   \n                      0.50000   0.00000   0.00000\n"));
  EXPECT_TRUE(Has(text, " => Inverse of UB-Matrix:   \n                      2.00000   0.00000   0.00000\n"));
  EXPECT_TRUE(Has(text, " => Matrices for domain Number:   2\n"
                        "            0.00000   1.00000   0.00000        0.00000   1.00000   0.00000\n"));
}

TEST(TwinLaw, FinalMatricesAgainstNumpy) {
  // numpy: kind 2, D(2) = P(2) P(1)^-1 and its inverse; kind 3 in a monoclinic cell,
  // D(2) = GD (A(2)^-1)^T A(1)^T GR with the direction rows scaled to a, b, c.
  std::ostringstream screen;
  units::Reset_All();
  const fs::path log = fs::temp_directory_path() / ("sifterc_twin_np_" + std::to_string(getpid()) + ".out");
  units::Open(31, log.string());
  sifterc::Twin_Law t2;
  t2.kind = 2;
  t2.n_domains = 2;
  t2.dmat[0] = {2, 0, 0, 0, 1, 0, 0, 0, 1};
  t2.dmat[1] = {0, 1, 0, 1, 1, 0, 0, 0, -1};
  t2.complete = true;
  sifterc::Set_Twin_Law(t2, 31, nullptr, screen);
  const float d2[9] = {0, 1, 0, 0.5f, 1, 0, 0, 0, -1}, i2[9] = {-2, 2, 0, 1, 0, 0, 0, 0, -1};
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(t2.final_d[1][k], d2[k], 1e-5) << k;
    EXPECT_NEAR(t2.inverse[1][k], i2[k], 1e-5) << k;
  }
  gemlat::Cell_Type mono;
  gemlat::Set_Cell_From_Params({5, 6, 7}, {90, 100, 90}, mono);
  sifterc::Twin_Law t3;
  t3.kind = 3;
  t3.n_domains = 2;
  t3.dmat[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  t3.dmat[1] = {0.9f, 0.1f, 0, 0, 1, 0.2f, 0.1f, 0, 1};
  t3.complete = true;
  sifterc::Set_Twin_Law(t3, 31, &mono, screen);
  const float d3[9] = {0.98199f, 0.04575f, -0.07428f, -0.13746f, 1.01754f, -0.00736f, 0.03625f, -0.23804f, 1.02469f};
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(t3.final_d[0][k], k % 4 == 0 ? 1.0f : 0.0f, 1e-5) << k;
    EXPECT_NEAR(t3.final_d[1][k], d3[k], 1e-4) << k;
  }
  units::Close(31);
  fs::remove(log);
}

TEST(TwinLaw, ReflectionAngles) {
  std::ostringstream screen;
  float tt, om, ch, ph;
  // UB = I/4: (1 0 0) has |z| = 0.25; at 1 A sin(theta) = 0.125.
  const std::array<float, 9> ub = {0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.25f};
  ASSERT_TRUE(sifterc::Calc_Reflection_Angles(ub, {0, 1, 1}, 1.0f, tt, om, ch, ph, 0, screen));
  EXPECT_NEAR(tt, 2 * std::asin(0.125 * std::sqrt(2.0)) * 180 / M_PI, 1e-4);
  EXPECT_FLOAT_EQ(om, tt / 2);
  EXPECT_NEAR(ch, 45, 1e-4);
  EXPECT_NEAR(ph, 90, 1e-4);
  ASSERT_TRUE(sifterc::Calc_Reflection_Angles(ub, {0, 1, 1}, 1.0f, tt, om, ch, ph, 2, screen));
  EXPECT_NEAR(ch, 135, 1e-4);
  EXPECT_NEAR(ph, -90, 1e-4);
  EXPECT_FALSE(sifterc::Calc_Reflection_Angles(ub, {9, 0, 0}, 1.0f, tt, om, ch, ph, 0, screen));
  EXPECT_TRUE(Has(screen.str(), "Reciprocal vector outside resolution sphere!"));
  EXPECT_FLOAT_EQ(tt, 0);
}

// ------------------------------------------------------------ whole runs

const char* const Monoclinic_Hkl =
    // P 1 21/c 1: (0 1 0) is absent; (1 2 3) and (-1 2 -3) are equivalent, (1 -2 3) too.
    "1 2 3 100 5\n"
    "-1 2 -3 110 5\n"
    "1 -2 3 104 4\n"
    "0 1 0 3 1\n"
    "2 0 0 500 10\n"
    "0 2 1 40 2\n";

TEST(SiftercRun, ReductionWritesTheThreeFiles) {
  Folder f;
  Put(f / "mono.hkl", Monoclinic_Hkl);
  Put(f / "mono.red", "TITLE monoclinic test\nINPFIL" + (f / "mono.hkl") + "\nOUTFIL" + (f / "res") +
                          "\nSPGR P 1 21/c 1\nCELL 5 6 7 90 100 90\nWAVE 1.54\nHKL_T 1\nSCALE 2\n");
  const auto o = Run_Program(f / "mono");
  ASSERT_EQ(o.status, 0) << o.screen;
  // The control file named with its extension is the same file.
  EXPECT_EQ(Run_Program(f / "mono.red").status, 0);
  EXPECT_TRUE(Has(o.screen, " => Total number of reflections read:      6\n"));
  EXPECT_TRUE(Has(o.screen, " => Number of valid independent   reflections:          3\n"));
  EXPECT_TRUE(Has(o.screen, " => Number of rejected (absences) reflections:          1\n"));
  EXPECT_TRUE(!Has(o.screen, "Press <cr>"));
  const std::string out = Slurp(f / "res.out");
  EXPECT_TRUE(Has(out, " => A scale factor   2.0000 has been applied to intensities and sigmas \n"));
  EXPECT_TRUE(Has(out, " => Input Space Group Symbol: P 1 21/c 1\n"));
  EXPECT_TRUE(Has(out, "    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION\n"));
  EXPECT_TRUE(Has(out, "      No   h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta\n"));
  const std::string in = Slurp(f / "res.int");
  const auto lines = Split(in);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0].size(), 132u);
  EXPECT_EQ(lines[0].substr(0, 21), "TITLE monoclinic test");
  EXPECT_EQ(lines[1], "(3i4,2F14.4,i5,4f8.2)");
  EXPECT_EQ(lines[2], "  1.54000   0   0");
  // The weighted mean of the group of three (scaled by 2): weights 1/100, 1/100, 1/64.
  const double w = 1 / 100.0 + 1 / 100.0 + 1 / 64.0;
  const double mean = (200 / 100.0 + 220 / 100.0 + 208 / 64.0) / w;
  bool found = false;
  for (std::size_t i = 3; i < lines.size(); ++i)
    if (const auto& l = lines[i]; l.size() > 26 && std::fabs(std::stod(l.substr(12, 14)) - mean) < 1e-3) found = true;
  EXPECT_TRUE(found) << in;
  const std::string rej = Slurp(f / "res.rej");
  EXPECT_TRUE(Has(rej, "   0   1   0       6.000       2.000")) << rej;
  EXPECT_EQ(std::distance(fs::directory_iterator(f.dir), fs::directory_iterator()), 5);   // nothing more
}

// A run whose listing cannot be written whole (a limit on the size of files, as "ulimit -f"
// sets it, in a child process) replaces none of the three files of an earlier run, and names
// the listing, not a temporary, with the reason.
TEST(SiftercRun, FailedWriteKeepsTheFilesOfTheEarlierRun) {
  Folder f;
  Put(f / "mono.hkl", Monoclinic_Hkl);
  Put(f / "mono.red", "TITLE monoclinic test\nINPFIL" + (f / "mono.hkl") + "\nOUTFIL" + (f / "res") +
                          "\nSPGR P 1 21/c 1\nCELL 5 6 7 90 100 90\nWAVE 1.54\nHKL_T 1\n");
  for (const char* e : {"out", "int", "rej"}) Put(f / (std::string("res.") + e), "earlier\n");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim;
        lim.rlim_cur = lim.rlim_max = 1024;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const auto o = Run_Program(f / "mono");
        std::fprintf(stderr, "%s", o.screen.c_str());
        std::exit(o.status);
      },
      ::testing::ExitedWithCode(1),
      "output files could not be put in place: Error writing to file '[^']*/res.out' on unit [0-9]+: File too large");
  for (const char* e : {"out", "int", "rej"}) EXPECT_EQ(Slurp(f / (std::string("res.") + e)), "earlier\n") << e;
  EXPECT_EQ(std::distance(fs::directory_iterator(f.dir), fs::directory_iterator()), 5);
}

TEST(SiftercRun, StopsLeaveNoOutputFiles) {
  Folder f;
  // Fewer than three reflections: TOO LOW, and the files of an earlier run stay as they were.
  Put(f / "two.hkl", "1 2 3 100 5\n2 0 0 50 2\n");
  Put(f / "res.out", "earlier listing\n");
  Put(f / "two.red", "T\nINPFIL" + (f / "two.hkl") + "\nOUTFIL" + (f / "res") +
                         "\nSPGR P 1\nCELL 5 6 7 90 100 90\nWAVE 1.54\n");
  auto o = Run_Program(f / "two more words");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.screen, " => The number of reflections is TOO LOW! ... there is a problem!\n")) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Last read line: WAVE 1.54\n"));
  // The reading is told in the user's terms: the file, its kind and format, the line where
  // it stopped, and the kind that reads free-format numbers.
  EXPECT_TRUE(Has(o.screen, " => The reflection file " + (f / "two.hkl") + " was read as HKL_T 1\n")) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => The reading stopped at its line: 2 0 0 50 2\n")) << o.screen;
  EXPECT_FALSE(Has(o.screen, "HKL_T 1 reads them"));
  // Free-format numbers read in the fixed columns of HKL_T 0: the kind that reads them.
  Put(f / "free.hkl", "1 2 3 100.5 5.5\n2 0 0 50.25 2.5\n0 2 0 50.5 2.5\n1 1 1 75.0 3.0\n");
  Put(f / "free.red", "T\nINPFIL" + (f / "free.hkl") + "\nOUTFIL" + (f / "res") +
                          "\nSPGR P 1\nCELL 5 6 7 90 100 90\nWAVE 1.54\nHKL_T 0\n");
  o = Run_Program(f / "free");
  EXPECT_EQ(o.status, 1) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => The reflection file " + (f / "free.hkl") + " was read as HKL_T 0 with the format (3i4,2f8.2)\n"))
      << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Its lines hold h, k, l, intensity and sigma as free-format numbers: HKL_T 1 reads them\n"))
      << o.screen;
  EXPECT_EQ(Slurp(f / "res.out"), "earlier listing\n");
  EXPECT_FALSE(fs::exists(f / "res.int"));
  EXPECT_EQ(std::distance(fs::directory_iterator(f.dir), fs::directory_iterator()), 5);   // nothing more

  // A kind outside 0 to 9 reads nothing; the cell is asked for before anything is read.
  struct Case {
    std::string red, message;
  };
  const std::vector<Case> cases = {
      {"HKL_T 1\nWAVE 1.54\n", "  => UNIT CELL not GIVEN! Modify your input file.\n"},
      {"HKL_T 0\nCELL 5 5 5 90 90 90\n", "  => WAVELENGTH not GIVEN! Modify your input file.\n"},
  };
  for (const auto& c : cases) {
    Put(f / "c.red", "T\nINPFIL" + (f / "two.hkl") + "\nOUTFIL" + (f / "res") + "\nSPGR P 1\n" + c.red);
    o = Run_Program(f / "c");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(Has(o.screen, c.message)) << o.screen;
  }
  // Missing files: the control file, the reflection file, the output folder.
  o = Run_Program(f / "none");
  EXPECT_TRUE(Has(o.screen, " => (1)File: " + (f / "none.red") + " not found! (Err:")) << o.screen;
  Put(f / "m.red", "T\nINPFIL" + (f / "absent.hkl") + "\nOUTFIL" + (f / "res") + "\n");
  o = Run_Program(f / "m");
  EXPECT_TRUE(Has(o.screen, " => (2)File: " + (f / "absent.hkl") + " not found! (err:")) << o.screen;
  Put(f / "m.red", "T\nINPFIL" + (f / "two.hkl") + "\nOUTFIL" + (f / "no/such/res") + "\n");
  o = Run_Program(f / "m");
  EXPECT_TRUE(Has(o.screen, " (3)File (replace): " + (f / "no/such/res.out"))) << o.screen;
  // A symbol that names no group stops with the reason.
  Put(f / "g.hkl", Monoclinic_Hkl);
  Put(f / "m.red", "T\nINPFIL" + (f / "g.hkl") + "\nOUTFIL" + (f / "res") +
                       "\nSPGR Q 99\nCELL 5 6 7 90 100 90\nWAVE 1.54\n");
  o = Run_Program(f / "m");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.screen, " => The space group cannot be built from the symbol 'Q 99'")) << o.screen;
}

// What stops a run is said on standard error as on the screen: the control line and its
// value refused, the reflection file that gave too few reflections with the line and the
// token that stopped its reading, an empty file by its name (standard error said that "the
// reduction failed (the lines above say why)").
TEST(SiftercRun, RefusalsOnStandardError) {
  Folder f;
  Put(f / "empty.hkl", "");
  Put(f / "text.hkl", "Lorem ipsum dolor\nsit amet\n");
  Put(f / "bad.hkl", "1 2 3 100 5\n2 0 0 1E 2\n0 2 0 50 2\n");
  const std::string head = "T\nINPFIL";
  const std::string rest = "\nOUTFIL" + (f / "res") + "\nSPGR P 1\nWAVE 1.54\n";
  const struct {
    std::string red, said;
  } cases[] = {
      {head + (f / "empty.hkl") + rest + "CELL 5 6 x 90 100 90\n",
       "sifterc: Error reading the value of CELL in line 6 of " + (f / "c.red") + " ('CELL 5 6 x 90 100 90'): 'x' is no number"},
      {head + (f / "empty.hkl") + rest + "CELL 5 6 7 90 100 90\n",
       "sifterc: the reflection file " + (f / "empty.hkl") + " gave 0 reflections read as HKL_T 1: the file is empty"},
      {head + (f / "text.hkl") + rest + "CELL 5 6 7 90 100 90\n",
       "sifterc: the reflection file " + (f / "text.hkl") + " gave 0 reflections read as HKL_T 1: The reading of the reflections stopped at line 1 of " +
           (f / "text.hkl") + " ('Lorem ipsum dolor'): 'Lorem' is no number"},
      {head + (f / "bad.hkl") + rest + "CELL 5 6 7 90 100 90\n",
       "sifterc: the reflection file " + (f / "bad.hkl") + " gave 1 reflection read as HKL_T 1: The reading of the reflections stopped at line 2 of " +
           (f / "bad.hkl") + " ('2 0 0 1E 2'): '1E' is no number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.red);
    Put(f / "c.red", c.red);
    testing::internal::CaptureStderr();
    const Outcome o = Run_Program(f / "c");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(errors.find(c.said), std::string::npos) << errors << o.screen;
  }
}

// The free-format lines are read list-directed: a decimal comma makes two values of one. In
// a .red line it is read for the values its keyword takes and said (on the screen and in the
// listing); an HKL_T 1 reflection is one read, and the line that holds one value more than it
// takes is said in the same words, the reading going on at the next line. Commas that part
// the five values of a reflection are no decimal commas, and nothing is said.
TEST(SiftercRun, DecimalCommasAreSaid) {
  Folder f;
  Put(f / "four.hkl", "1 2 3 100 5\n2 0 0 50 2\n0 2 0 50 2\n1 1 1 75 3\n0 0 2 60 2\n");
  Put(f / "c.red", "T\nINPFIL" + (f / "four.hkl") + "\nOUTFIL" + (f / "res") +
                       "\nSPGR P 1\nCELL 5 6 7 90 100 90\nWAVE 1.54\nSCALE 1,5\n");
  Outcome o = Run_Program(f / "c");
  EXPECT_EQ(o.status, 0) << o.screen;
  const std::string note = " => line 7 of " + (f / "c.red") + " holds 2 values where 1 is read: is a decimal comma meant?";
  EXPECT_TRUE(Has(o.screen, note + "\n")) << o.screen;
  EXPECT_TRUE(Has(Slurp(f / "res.out"), note));

  Put(f / "comma.hkl", "1 2 3 100 5\n2 0 0 50 2\n0 2 0 50,5 2\n1 1 1 75 3\n0,0,2,60,2\n");
  Put(f / "d.red", "T\nINPFIL" + (f / "comma.hkl") + "\nOUTFIL" + (f / "res") +
                       "\nSPGR P 1\nCELL 5 6 7 90 100 90\nWAVE 1.54\n");
  o = Run_Program(f / "d");
  EXPECT_EQ(o.status, 0) << o.screen;
  const std::string comma = " => line 3 of " + (f / "comma.hkl") + " holds 6 values where 5 are read: is a decimal comma meant?";
  EXPECT_TRUE(Has(o.screen, comma + "\n")) << o.screen;
  EXPECT_TRUE(Has(Slurp(f / "res.out"), comma));
  EXPECT_FALSE(Has(o.screen, "line 5 of")) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Total number of reflections read:      5")) << o.screen;
}

// An HKL_T 1 reflection is one list-directed read: a slash ends its values, the variables
// after it keeping those of the reflection before, and the next reflection is read from the
// next line; a null keeps its value the same way. The first reflection has nothing to keep:
// a null there stops the reading at its line, naming the value. A .red value the line does
// not give is refused where the keyword has none to keep (CELL), and taken from the default
// with a word where it has one (SCALE 1.0).
TEST(SiftercRun, NullsAndSlashesKeepTheValuesBefore) {
  Folder f;
  const std::string red_head = "T\nINPFIL" + (f / "r.hkl") + "\nOUTFIL" + (f / "res") + "\nSPGR P 1\nWAVE 1.54\n";
  const std::string cell = "CELL 5 6 7 90 100 90\n";
  Put(f / "r.red", red_head + cell);
  Put(f / "r.hkl", "1 2 3 100 5\n2 0 0 50 /\n0 2 0 60 2\n1 1 1,,3\n0 0 2 60 2\n");
  Outcome o = Run_Program(f / "r");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Total number of reflections read:      5")) << o.screen;
  const std::string ints = Slurp(f / "res.int");
  EXPECT_TRUE(Has(ints, "   2   0   0       50.0000        5.0000")) << ints;   // sigma of 1 2 3
  EXPECT_TRUE(Has(ints, "   1   1   1       60.0000        3.0000")) << ints;   // intensity of 0 2 0

  Put(f / "r.hkl", "1 2 3 100,,\n2 0 0 50 2\n0 2 0 60 2\n");
  testing::internal::CaptureStderr();
  o = Run_Program(f / "r");
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(o.status, 1) << o.screen;
  EXPECT_TRUE(Has(errors, "stopped at line 1 of " + (f / "r.hkl") + " ('1 2 3 100,,'): value 5 (sigma) is a null")) << errors;

  for (const char* line : {"CELL 5 6 7 90 100 1*", "CELL 5,6,7,90,100,,", "CELL 5 6 7 90 100 /", "CELL ,6,7,90,100,90",
                           "CELL 5 6 7 90 100"}) {
    SCOPED_TRACE(line);
    Put(f / "r.red", red_head + line + "\n");
    testing::internal::CaptureStderr();
    o = Run_Program(f / "r");
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.status, 1) << o.screen;
    const std::string value = line[5] == ',' ? "value 1 (a)" : "value 6 (gamma)";
    EXPECT_TRUE(Has(errors, "Error reading the value of CELL in line 6 of " + (f / "r.red") + " ('" + line + "'): ")) << errors;
    EXPECT_TRUE(Has(errors, value)) << errors;
  }
  // A second CELL line keeps the values of the first where it gives none.
  Put(f / "r.hkl", "1 2 3 100 5\n2 0 0 50 2\n0 2 0 60 2\n");
  Put(f / "r.red", red_head + cell + "CELL 5 6 7.5 2*\nSCALE ,\n");
  o = Run_Program(f / "r");
  EXPECT_EQ(o.status, 1) << o.screen;   // one value short: it ends before gamma
  Put(f / "r.red", red_head + cell + "CELL 5 6 7.5 3*\nSCALE ,\n");
  o = Run_Program(f / "r");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Has(Slurp(f / "res.out"), "7.5")) << o.screen;
  const std::string said = " => line 8 of " + (f / "r.red") + " ('SCALE ,'): value 1 is a null: its default 1 is taken";
  EXPECT_TRUE(Has(o.screen, said + "\n")) << o.screen;
  EXPECT_TRUE(Has(Slurp(f / "res.out"), said)) << o.screen;
}

// A line that cannot be read ends the reading of HKL_T 0 (1.2.3, 1e999, a NUL byte on line
// 12 of the 24 of NiO: 11 of its 23 reflections read): the reduction of those is kept, but
// the line is named with the lines left after it, the run does not say O.K. and ends with 1.
// A line that cannot be read with nothing after it ends the file as before. CR-only line
// ends read as the other readers of the suite read them.
TEST(SiftercRun, UnreadableReflectionLineIsNamedAndFailsTheRun) {
  Folder f;
  const std::vector<std::string> nio = Split(Slurp(fs::path(SIFTERC_TEST_DATA) / "nio_kind0.hkl"));
  ASSERT_EQ(nio.size(), 24u);
  const auto with_line = [&](std::size_t at, const std::string& text, const char* end = "\n") {
    std::string t;
    for (std::size_t i = 0; i < nio.size(); ++i) t += (i + 1 == at ? text : nio[i]) + end;
    return t;
  };
  const std::string red = "NiO\nINPFIL" + (f / "nio.hkl") + "\nOUTFIL" + (f / "res") +
                          "\nSPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nWAVE 1.2\nHKL_T 0\n";
  Put(f / "nio.red", red);
  const struct {
    std::string line;
    const char* why;
  } bad[] = {
      {"   1   1   1 1.2.3     106.52", "it cannot be read in the format (3i4,2f8.2): columns 13-20, ' 1.2.3  ', is no number"},
      {"   1   1   1   1e999  106.52",
       "it cannot be read in the format (3i4,2f8.2): columns 13-20, '   1e999', is too large for a 4-byte real"},
      {std::string("   1   1   1 \0 3500.00  106.52", 30),
       "it cannot be read in the format (3i4,2f8.2): columns 13-20, ' <NUL> 3500.', holds a blank inside its number"},
      // a tab is one column where it stands for several: the fields after it were read shifted
      {"   1   1   1\t3500.00  106.52",
       "it holds a tab at column 13, among the fixed columns of the format (3i4,2f8.2); write blanks instead"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.why);
    Put(f / "nio.hkl", with_line(12, b.line));
    const auto o = Run_Program(f / "nio");
    EXPECT_EQ(o.status, 1) << o.screen;
    EXPECT_TRUE(Has(o.screen, " => Total number of reflections read:     11\n")) << o.screen;
    std::string shown = ftext::Trim_Line(b.line);
    if (const std::size_t nul = shown.find('\0'); nul != std::string::npos) shown.replace(nul, 1, "<NUL>");
    if (const std::size_t tab = shown.find('\t'); tab != std::string::npos) shown.replace(tab, 1, "<TAB>");
    const std::string note = " => The reading of the reflections stopped at line 12 of " + (f / "nio.hkl") + " ('" + shown + "'): " + b.why +
                             "; 12 non-blank lines after it were not read";
    EXPECT_TRUE(Has(o.screen, note + "\n")) << o.screen;
    EXPECT_FALSE(Has(o.screen, "O.K.!, look")) << o.screen;
    EXPECT_TRUE(Has(o.screen, " => Program finished, NOT O.K.: the reflection file was not read whole")) << o.screen;
    const std::string out = Slurp(f / "res.out");
    EXPECT_TRUE(Has(out, note + "\n")) << out;
    EXPECT_TRUE(Has(out, " => The run failed: the reflection file " + (f / "nio.hkl") +
                             " was read only up to its line 12: 12 non-blank lines after it were not read\n"));
  }
  // The whole file, with LF or CR line ends, reads its 23 reflections and is O.K.
  for (const char* end : {"\n", "\r"}) {
    Put(f / "nio.hkl", with_line(0, "", end));
    const auto o = Run_Program(f / "nio");
    EXPECT_EQ(o.status, 0) << o.screen;
    EXPECT_TRUE(Has(o.screen, " => Total number of reflections read:     23\n")) << o.screen;
    EXPECT_TRUE(Has(o.screen, " => Program finished O.K.!, look in output files!\n"));
  }
  // The control file with CR line ends too.
  std::string red_cr = red;
  for (char& c : red_cr) if (c == '\n') c = '\r';
  Put(f / "nio.red", red_cr);
  EXPECT_EQ(Run_Program(f / "nio").status, 0);
  Put(f / "nio.red", red);
  // An unreadable last line in place of the end line: named, nothing after it, O.K.
  Put(f / "nio.hkl", with_line(24, "end of the reflections"));
  const auto o = Run_Program(f / "nio");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Has(o.screen, "stopped at line 24 of " + (f / "nio.hkl") + " ('end of the reflections'): it cannot be read in the format "
                            "(3i4,2f8.2): columns 1-4, 'end ', is no number; no line follows it\n")) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Program finished O.K.!, look in output files!\n"));
  // Free format: an item that is no number on line 5 of 7.
  Put(f / "free.hkl", "1 1 1 3500 106\n2 0 0 3700 112\n0 2 0 3710 112\n0 0 2 3690 111\n2 2 x 100 4\n"
                      "2 2 0 2500 90\n0 2 2 2510 90\n");
  Put(f / "free.red", "NiO\nINPFIL" + (f / "free.hkl") + "\nOUTFIL" + (f / "res") +
                          "\nSPGR F m -3 m\nCELL 4.17 4.17 4.17 90 90 90\nWAVE 1.2\nHKL_T 1\n");
  const auto fr = Run_Program(f / "free");
  EXPECT_EQ(fr.status, 1) << fr.screen;
  EXPECT_TRUE(Has(fr.screen, "stopped at line 5 of " + (f / "free.hkl") + " ('2 2 x 100 4'): 'x' is no number; 2 non-blank lines after "
                             "it were not read\n")) << fr.screen;
}

TEST(SiftercRun, InteractiveQuestions) {
  Folder f;
  Put(f / "i.hkl", Monoclinic_Hkl);
  // Free format needs a cell, which an interactive run never has.
  auto o = Run_Program("", f / "i.hkl\n" + (f / "res") + "\nY\n0.5 0\n0\nn\n1\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.screen, " => Give the propagation vector: \n"));
  EXPECT_TRUE(Has(o.screen, "  => UNIT CELL not GIVEN! Modify your input file.\n")) << o.screen;
  // A kind with its own two-theta reduces; the group is asked after the reading.
  Put(f / "k4.col",
      "   101   1   2   3    100.00      5.00   20.00   10.00    0.00    0.00\n"
      "   102  -1   2  -3    110.00      5.00   20.05   10.00    0.00    0.00\n"
      "   103   2   0   0    500.00     10.00   30.00   15.00    0.00    0.00\n");
  o = Run_Program("", f / "k4.col\n" + (f / "res") + "\nn\nn\n4\nP 1 21/c 1\n\n");
  EXPECT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Give the symbol (H-M,Hall,number) of the space group: "));
  EXPECT_TRUE(Has(o.screen, " => Number of valid independent   reflections:          2\n")) << o.screen;
  EXPECT_TRUE(Has(Slurp(f / "res.out"), " Control file: interactive\n"));
  // A malformed number ends the run with a message.
  o = Run_Program("", "a\nb\nn\nn\nfour\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.screen, " => Error reading the answer: four"));
}

TEST(SiftercRun, PropagationVectorTwinAndPowderLayouts) {
  Folder f;
  // k = (1/2 0 0) in P -1: satellites 1.5 0 0 and -1.5 0 0 belong to arm 1 (k ~ -k).
  Put(f / "k.hkl", "1.5 0 0 100 5\n-1.5 0 0 104 5\n0.5 1 0 50 2\n2 0 0 300 9\n");
  const std::string head = "T\nINPFIL" + (f / "k.hkl") + "\nOUTFIL" + (f / "res") +
                           "\nCELL 5 6 7 90 90 90\nWAVE 1.0\nKVEC 0.5 0 0\nSPGR P -1\n";
  Put(f / "k.red", head);
  auto o = Run_Program(f / "k");
  ASSERT_EQ(o.status, 0) << o.screen;
  auto lines = Split(Slurp(f / "res.int"));
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1], "(3i4,i5,2F14.4,i5,4f8.2)");
  EXPECT_EQ(lines[3], "     1  ! Number of Propagation vectors (star_k)");
  EXPECT_EQ(lines[4], "   1    0.5000    0.0000    0.0000");
  std::string body;
  for (std::size_t i = 5; i < lines.size(); ++i) body += lines[i] + "\n";
  EXPECT_TRUE(Has(body, "   1   0   0    1")) << body;   // 1.5 0 0 = (1 0 0) + k
  EXPECT_TRUE(Has(body, "   2   0   0    0")) << body;   // no arm
  EXPECT_TRUE(Has(Slurp(f / "res.out"), "  No      hr      kr      lr    NEqv"));

  // Domain averaging; POWDE with KVEC writes the powder layout.
  Put(f / "k.red", head + "DOMAIN\n");
  o = Run_Program(f / "k");
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Number of domain-averaged reflections    : "));
  lines = Split(Slurp(f / "res.int"));
  EXPECT_EQ(lines[3], "     1  ! Number of Propagation vectors (Domain averaged for all k in the star)");
  Put(f / "k.red", head + "POWDER\n");
  o = Run_Program(f / "k");
  ASSERT_EQ(o.status, 0) << o.screen;
  lines = Split(Slurp(f / "res.int"));
  EXPECT_EQ(lines[1], "Intensities to be read from Rivano JBT=-3, IRF=2");

  // Twin kind 1 of three domains: P(1) halves h, P(2) halves h and k, P(3) swaps h and
  // half of k.
  Put(f / "t.hkl", "1 0 0 100 5\n2 0 0 80 4\n1 1 0 60 3\n");
  Put(f / "t.red", "T\nINPFIL" + (f / "t.hkl") + "\nOUTFIL" + (f / "res") +
                       "\nCELL 5 5 5 90 90 90\nWAVE 1.0\nSPGR P 1\nTWIN\nTWIN_typ 1\n"
                       "TWIN_mat 0.5 0 0 0 1 0 0 0 1\nTWIN_mat 0.5 0 0 0 0.5 0 0 0 1\n"
                       "TWIN_mat 0 0.5 0 1 0 0 0 0 1\nTWIN_end\n");
  o = Run_Program(f / "t");
  ASSERT_EQ(o.status, 0) << o.screen;
  EXPECT_TRUE(Has(o.screen, " => Indices have been transformed according to TWIN commands \n"));
  EXPECT_TRUE(Has(o.screen, " => Number of domain rejected reflections    :          1\n")) << o.screen;
  const std::string in = Slurp(f / "res.int");
  // (1 0 0): only domain 3 contributes, one line naming domain 3.
  EXPECT_TRUE(Has(in, "\n   0   1   0      100.0000        5.0000    3")) << in;
  // (2 0 0): domains 1, 2 and 3; the -1.0 lines of 3 and 2 come first.
  EXPECT_TRUE(Has(in, "\n   0   2   0       -1.0000        0.0000    3\n"
                      "   1   0   0       -1.0000        0.0000    2\n"
                      "   1   0   0       80.0000        4.0000    1")) << in;
  const std::string rej = Slurp(f / "res.rej");
  EXPECT_TRUE(Has(rej, " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:")) << rej;
  EXPECT_TRUE(Has(rej, " => Reflection:  1.00  1.00  0.00     60.00      3.00 has been rejected for the present TWIN LAW"));
}

TEST(SiftercRun, FlippingRatiosWriteThePolarisationLine) {
  Folder f;
  Put(f / "r.bpbres",
      "     101   1.000   0.000   0.000  10.000  20.000   5.000      1.25      0.02\n"
      "     102   0.000   1.000   0.000  10.000  25.000   5.000      1.40      0.02\n"
      "     103   0.000   0.000   1.000  10.000  30.000   5.000      0.80      0.02\n");
  Put(f / "r.red", "T\nINPFIL" + (f / "r.bpbres") + "\nOUTFIL" + (f / "res") +
                       "\nCELL 5 6 7 90 90 90\nWAVE 0.84\nHKL_T 8\nSPGR P 1\n");
  const auto o = Run_Program(f / "r");
  ASSERT_EQ(o.status, 0) << o.screen;
  const auto lines = Split(Slurp(f / "res.int"));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[1], "(3i4,2f10.6,i5,f8.5,3f8.2,a)");
  EXPECT_EQ(lines[2], "! Lambda   itypd    ipow    Polarp    Polarm  UB_mat  Ext  read_strf");
  EXPECT_EQ(lines[3], "  0.84000    2       0      0.9400    0.9400    0      0       0");
  // q = 1 - z3^2/|z|^2 lies in [0, 1].
  const float q = std::stof(lines[4].substr(37, 8));
  EXPECT_GE(q, 0.0f);
  EXPECT_LE(q, 1.0f);
}

}  // namespace
