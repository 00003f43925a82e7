/*
 * Evaluates the size and the strain of a phase along reciprocal vectors, and the files written
 * from them, against known values. Phase gives each test the same cell, on which the test sets its
 * own widths and deviations. The first two tests call Size_Along and Strain_Along directly and
 * touch no file. The fixture tests run Write_Size_File and Write_Strain_File inside a temporary
 * working directory, then read the text lines and the binary grid back by relative name.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/profile/size_strain_files.h"

namespace rivano {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.141592653589793;
constexpr int kUnit = 24;

// An orthorhombic phase; the metric coefficients are 1/a^2, 1/b^2, 1/c^2.
Size_Strain_Phase_Data Phase(int uni) {
  Size_Strain_Phase_Data d;
  d.Cell_Constants = {4, 5, 6, 90, 90, 90};
  gemlat::Set_Cell_From_Params({4, 5, 6}, {90, 90, 90}, d.Cell, 'A');
  d.GR = {{{1 / 16.0f, 0, 0}, {0, 1 / 25.0f, 0}, {0, 0, 1 / 36.0f}}};
  d.Uni = uni;
  d.Lambda1 = 1.5406f;
  // The Strain and Size parts hold their own copies of the cell and of Uni, so a change to either
  // in the phase has to be repeated in both.
  d.Strain.Cell = d.Cell;
  d.Strain.Uni = uni;
  d.Strain.Dtt1 = 5000;
  d.Size.Cell = d.Cell;
  d.Size.Uni = uni;
  d.Size.Lambda = {1.5406f, 1.5444f};
  d.Size.Dtt1 = 5000;
  return d;
}

TEST(SizeStrainAlong, IsotropicSizeIsTheSameEverywhere) {
  Size_Strain_Phase_Data d = Phase(0);
  d.Y.Value = 0.1f;
  const auto mcr = Cartesian_To_Reciprocal(d.Cell);
  // A Lorentzian of FWHM Y/cos(theta) degrees: size = 360 lambda / (pi^2 Y).
  const double want = 360 * 1.5406 / (kPi * kPi * 0.1);
  float last = 10;
  // Each direction has length 1, for example 0.48^2 + 0.6^2 + 0.64^2 = 1, and the matrix turns it
  // into a vector H of length 1/A: (0, 0, 1) becomes (0, 0, 6) because c = 6.
  for (auto u : {std::array<float, 3>{0, 0, 1}, {1, 0, 0}, {0.6f, 0.8f, 0}, {0.48f, 0.6f, 0.64f}}) {
    std::array<float, 3> H{};
    for (int i = 0; i < 3; ++i) H[i] = mcr[i][0] * u[0] + mcr[i][1] * u[1] + mcr[i][2] * u[2];
    EXPECT_NEAR(H[0] * H[0] / 16 + H[1] * H[1] / 25 + H[2] * H[2] / 36, 1.0, 1e-5);   // |H| = 1/A
    // For Y = 0.1 the expected size is about 562 A, so the tolerance is near 0.006 A.
    EXPECT_NEAR(Size_Along(d, H, last).Value, want, want * 1e-5);
  }
}

// The deviations are those of first-order propagation, |d value / d p| sigma(p), checked
// against central differences of the value for one parameter at a time. The width and the
// mixing parameter are combined as independent; each case keeps one of the two widths at
// zero, where the mixing parameter does not move and the propagation is exact.
TEST(SizeStrainAlong, DeviationsFollowTheDerivativeOfTheValue) {
  // No component is zero, so the direction lies off the axes: |H|^2 = 0.25/16 + 0.36/25 + 0.16/36
  // = 0.0345.
  const std::array<float, 3> H{0.5f, 0.6f, 0.4f};
  using Ref = std::function<float&(Size_Strain_Phase_Data&)>;
  // The value and its deviation need separate accessors because they do not always sit together:
  // the second size coefficient is Size.Q[1], its deviation Q[1].Sigma.
  struct Case {
    const char* what;
    int uni;
    bool strain, gaussian;   // gaussian: the Lorentzian width is zero, else the Gaussian one
    Ref value, sigma;
  };
  const Case cases[] = {
      {"size Y", 0, false, false, [](auto& d) -> float& { return d.Y.Value; }, [](auto& d) -> float& { return d.Y.Sigma; }},
      {"size Q2", 0, false, false, [](auto& d) -> float& { return d.Size.Q[1]; },
       [](auto& d) -> float& { return d.Q[1].Sigma; }},
      {"size GauSiz", 0, false, true, [](auto& d) -> float& { return d.GauSiz.Value; },
       [](auto& d) -> float& { return d.GauSiz.Sigma; }},
      {"strain U", 0, true, true, [](auto& d) -> float& { return d.U.Value; }, [](auto& d) -> float& { return d.U.Sigma; }},
      {"strain P1 (Gaussian)", 0, true, true, [](auto& d) -> float& { return d.Strain.P[0]; },
       [](auto& d) -> float& { return d.P[0].Sigma; }},
      {"strain P1 (Lorentzian)", 0, true, false, [](auto& d) -> float& { return d.Strain.P[0]; },
       [](auto& d) -> float& { return d.P[0].Sigma; }},
      {"strain X", 0, true, false, [](auto& d) -> float& { return d.X.Value; }, [](auto& d) -> float& { return d.X.Sigma; }},
      {"tof strain Ug", 1, true, true, [](auto& d) -> float& { return d.P4.Value; },
       [](auto& d) -> float& { return d.P4.Sigma; }},
      {"tof strain P1", 1, true, true, [](auto& d) -> float& { return d.Strain.P[0]; },
       [](auto& d) -> float& { return d.P[0].Sigma; }},
  };
  for (const Case& c : cases) {
    // A fresh phase for each case leaves the parameter under test as the only one given a
    // deviation, so the result has a single contribution.
    Size_Strain_Phase_Data d = Phase(c.uni);
    d.Strain.Str = 0;
    d.Strain.Strain_Model = 2;
    d.Strain.P[0] = 40.0f;
    d.Size.Str = 2;
    if (c.gaussian) {
      d.GauSiz.Value = 0.002f;
      d.U.Value = 0.004f;
      d.P4.Value = 3.0f;
      // Xi decides which width the strain of P[0] enters: 0 puts it into the Gaussian one, 1 into
      // the Lorentzian one. Any value between would fill both and break the condition that one
      // width stays zero.
      d.Xi.Value = 0.0f;
    } else {
      d.Y.Value = 0.05f;
      d.Size.Q = {0.02f, 0.01f, 0.03f, 0, 0, 0};
      d.X.Value = 0.01f;
      d.Xi.Value = 1.0f;
    }
    // The variable last restarts at 10 in each evaluation, so both shifted values and the tested
    // one begin alike.
    auto value = [&](Size_Strain_Phase_Data& x) {
      float last = 10;
      return c.strain ? Strain_Along(x, H).Value : Size_Along(x, H, last).Value;
    };
    // The step is 3 % of the parameter, 1.2 for P[0] = 40; the floor of 1e-3 keeps it above zero
    // for a parameter at zero.
    const float p = c.value(d), h = std::max(std::fabs(p), 1e-3f) * 3e-2f;
    Size_Strain_Phase_Data up = d, down = d;
    c.value(up) = p + h;
    c.value(down) = p - h;
    // The slope is multiplied by the deviation that c.sigma receives below, 4 for P[0] = 40. The
    // absolute value is needed because a size falls as its width grows, while a deviation has no
    // sign.
    const double want = std::fabs((double(value(up)) - double(value(down))) / (2 * h)) * 0.1 *
                        std::max(std::fabs(p), 1e-3f);
    c.sigma(d) = 0.1f * std::max(std::fabs(p), 1e-3f);
    float last = 10;
    const float sigma = c.strain ? Strain_Along(d, H).Sigma : Size_Along(d, H, last).Sigma;
    // A parameter without effect would give 0 on both sides and pass the next check, so the slope
    // must differ from zero.
    EXPECT_GT(want, 0) << c.what;
    // For a value that goes as 1/p, a 3 % step errs by about 0.03^2 = 9e-4 of the slope, which
    // fits within 3e-3.
    EXPECT_NEAR(sigma, want, 3e-3 * want) << c.what;
  }
}

// The writers create their files in the working directory, so each test moves into a directory of
// its own; the process id in its name keeps parallel runs apart.
class SizeStrainFiles : public ::testing::Test {
 protected:
  fs::path dir, old;
  void SetUp() override {
    units::Reset_All();
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("rvs_siz_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    units::Reset_All();
    // The working directory is restored first, since the next line deletes the one the test ran
    // in.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // A file that cannot be opened gives an empty list, which the size assertions catch before any
  // line is indexed.
  static std::vector<std::string> Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // The 61^3 grid at the end of a .bin diagram, x outermost.
  static std::vector<float> Grid(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> g(61 * 61 * 61);
    // The grid is taken from the end, the last 61^3 * 4 = 907924 bytes, so the length of the
    // header before it does not matter.
    std::memcpy(g.data(), bytes.data() + bytes.size() - g.size() * 4, g.size() * 4);
    return g;
  }
  static float At(const std::vector<float>& g, int i, int j, int k) { return g[(i * 61 + j) * 61 + k]; }
};

TEST_F(SizeStrainFiles, SizeFileAndItsDiagram) {
  Size_Strain_Phase_Data d = Phase(0);
  d.Y = {0.1f, 0.01f, "Y-par_pat1_ph1"};
  d.Q[2] = {0, 0.5f, "Size3_ph1"};
  Write_Size_File(kUnit, d, "run", 1, 20000, "Run title");
  std::vector<std::string> l = Lines("run_size_1.siz");
  // 26 header lines precede one line for each of 91 * 361 = 32851 directions; phi runs fastest and
  // includes both 0 and 360.
  ASSERT_EQ(l.size(), 26u + 91 * 361);
  EXPECT_EQ(l[1], "  " + std::string(80, '-'));
  EXPECT_EQ(l[4], "    4.0000    5.0000    6.0000   90.0000   90.0000   90.0000");
  EXPECT_EQ(l[7], "        Isotropic Lorentzian size parameter:   0.100000   +/-  0.010000");
  EXPECT_EQ(l[11], "             P( 3)  :     0.000000   +/-    0.500000    Size3_ph1           ");
  // A term is listed even when its value is 0. Its name fills 20 columns, and the unnamed term on
  // the line before is padded to the same 76.
  EXPECT_EQ(l[10].size(), 76u);
  EXPECT_EQ(l[20], "           4.000000      0.000000      0.000000");
  EXPECT_EQ(l[25], " " + std::string(92, '-'));
  EXPECT_EQ(l[26].substr(0, 16), "    0.00    0.00");
  EXPECT_EQ(l[26].substr(16, 20), l[26 + 360].substr(16, 20));   // phi 0 and 360
  EXPECT_EQ(l[26].substr(36), "   0.000   0.000   6.000        0.00000  0.00000  1.00000");
  // A ball of radius 1/1.05: (0.9, 0, 0) inside, (1, 0, 0) outside, the lower half as the upper.
  const std::vector<float> g = Grid("run_size_1.bin");
  // Index i stands for the coordinate (i - 30) / 30: 57 gives 0.9, 3 gives -0.9, 60 gives 1 and 0
  // gives -1.
  EXPECT_EQ(At(g, 57, 30, 30), 20.0f);
  EXPECT_EQ(At(g, 60, 30, 30), 0.0f);
  EXPECT_EQ(At(g, 30, 30, 3), 20.0f);
  EXPECT_EQ(At(g, 30, 30, 0), 0.0f);
  EXPECT_TRUE(fs::exists("run_size_1.vts"));
  EXPECT_TRUE(fs::exists("run_size_1.ggrid"));
  std::ifstream bin("run_size_1.bin", std::ios::binary);
  std::string title(85, ' ');
  bin.read(title.data(), 85);
  EXPECT_EQ(title, std::string("Average-Size Diagram") + std::string(60, ' ') + "04.06");

  // With the cap 0 every size is 0 with deviation 0.
  Write_Size_File(kUnit, d, "run", 12, 0, "Run title");
  l = Lines("run_size_12.siz");
  // Every 997th line is sampled, 33 in all; 997 is no multiple of 361, so phi changes from sample
  // to sample.
  for (std::size_t i = 26; i < l.size(); i += 997) EXPECT_EQ(l[i].substr(16, 20), "    0.0000    0.0000") << l[i];
}

// Uni = 2 gives zero strain in all sampled directions although P47 and P[0] are set; the header
// still lists the value of P47.
TEST_F(SizeStrainFiles, StrainFileOfAnEnergyPatternIsZero) {
  Size_Strain_Phase_Data d = Phase(2);
  d.P47.Value = 0.5f;
  d.Strain.Str = 0;
  d.Strain.Strain_Model = 2;
  d.Strain.P[0] = 40;
  Write_Strain_File(kUnit, d, "run", 2, "Run title");
  std::vector<std::string> l = Lines("run_strain_2.str");
  ASSERT_EQ(l.size(), 33u + 91 * 361);
  EXPECT_EQ(l[0], "  FILE containing strain along any direction in space");
  EXPECT_EQ(l[7], "        Isotropic Lorentzian strain:   0.500000   +/-  0.000000");
  for (std::size_t i = 33; i < l.size(); i += 1001) EXPECT_EQ(l[i].substr(16, 20), "    0.0000    0.0000") << l[i];
  const std::vector<float> g = Grid("run_strain_2.bin");
  EXPECT_EQ(At(g, 30, 30, 30), 20.0f);   // r = 0 <= 0: the centre only
  EXPECT_EQ(At(g, 31, 30, 30), 0.0f);
  std::ifstream bin("run_strain_2.bin", std::ios::binary);
  std::string title(21, ' ');
  bin.read(title.data(), 21);
  EXPECT_EQ(title, " Micro-Strain Diagram");
}

}  // namespace
}  // namespace rivano
