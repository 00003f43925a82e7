// The Fourier-map engine: names, instructions, reflection files and grid, the synthesis
// against numpy FFTs of cctbx structure factors (values committed below), peaks, the binary
// map, the maximum-entropy import, and how a failed run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
std::string Trim_Blanks(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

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
  // Runs the steps up to an imported maximum-entropy density in this process.
  void Mem_Steps(const std::string& inp) {
    fourier::Init_Fourier_State();
    ASSERT_TRUE(fourier::Get_Fourier_Arguments({inp}));
    fourier::Open_Fourier_Files();
    fourier::Read_Fourier_Instructions();
    fourier::Read_Reflections_And_Atoms();
    fourier::Read_Mem_Density();
    ASSERT_FALSE(fourier::State().Fourier_Error) << Listing();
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

// The shortest distance (A) from x to any image of y under the group, lattice translations
// counted.
double Distance_To_Images(const fourier::Fourier_State& s, const std::array<float, 3>& x, const std::array<float, 3>& y) {
  double best = 1e30;
  for (const auto& op : s.SpG.Operators) {
    double d[3];
    for (int a = 0; a < 3; ++a) {
      double v = op.Tr[a];
      for (int b = 0; b < 3; ++b) v += op.Rot[a][b] * y[b];
      d[a] = x[a] - v;
      d[a] -= std::round(d[a]);
    }
    double q = 0.0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) q += d[a] * s.Cell.GD[a][b] * d[b];
    best = std::min(best, std::sqrt(std::max(q, 0.0)));
  }
  return best;
}

// Every listed peak, maxima and holes alike, is an extremum of the synthesis itself (the
// Fourier sum between the grid points), listed at its position with the sum there: the
// extrema come from trust-region Newton steps on the sum of the cctbx coefficients of the
// .fou files (tests/data/make_fou.py). The grid values were low by up to 5.6 % (corundum
// Al 42.16 for 44.69), points that are no extremum were listed, and holes beside the flank
// of an atom were missed.
TEST_F(Fourier, PeaksAreTheExtremaOfTheSynthesis) {
  struct Extremum {
    float x, y, z;
    double rho;
  };
  struct Case {
    const char* head;
    const char* fou;
    int must;   // the first extrema that must be listed
    std::vector<Extremum> extrema;
  };
  const Case cases[] = {
      {"CELL 4.7589 4.7589 12.991 90 90 120\nSPGR R -3 c\n", "corundum.fou", 8,
       {{0.00000f, 0.00000f, 0.14843f, 44.6866}, {0.00000f, 0.30369f, 0.25000f, 21.4790},
        {0.00000f, 0.00000f, 0.08798f, -6.8103}, {0.00000f, 0.00000f, 0.28928f, -5.6924},
        {0.09507f, 0.18361f, 0.16295f, -5.2295}, {0.31550f, 0.00082f, 0.80518f, -4.4023},
        {0.89633f, 0.44011f, 0.08827f, -4.1754}, {0.90747f, 0.81349f, 0.16209f, -4.0094},
        {0.04350f, 0.91162f, 0.96933f, -3.3472}, {0.38527f, 0.19674f, 0.35245f, -3.2391},
        {0.41421f, 0.38506f, 0.03119f, -3.1106}, {0.84268f, 0.50394f, 0.44513f, -2.8594},
        {0.14301f, 0.89506f, 0.94666f, -2.8189}, {0.09063f, 0.66462f, 0.81992f, 2.8032},
        {0.29498f, 0.03742f, 0.41463f, -2.4188}, {0.36941f, 0.79561f, 0.23366f, 1.9477},
        {0.42678f, 0.33302f, 0.17246f, 1.9415},  {0.19307f, 0.98960f, 0.99202f, 1.8639},
        {0.56186f, 0.04497f, 0.21269f, 1.8047},  {0.00000f, 0.00000f, 0.00000f, 1.6347},
        {0.31481f, 0.81724f, 0.38352f, 1.4781},  {0.04847f, 0.04847f, 0.25000f, 1.3369},
        {0.71845f, 0.88454f, 0.89018f, 1.1098},  {0.17065f, 0.17198f, 0.79362f, 0.8928}}},
      {"CELL 5.1507 5.2028 5.3156 90 99.196 90\nSPGR P 1 21/c 1\n", "zro2.fou", 10,
       {{0.27507f, 0.03862f, 0.20911f, 166.9617}, {0.06948f, 0.16273f, 0.83721f, 24.9998},
        {0.43989f, 0.75227f, 0.48263f, 22.2491},  {0.26097f, 0.95455f, 0.32745f, -15.0768},
        {0.72308f, 0.45570f, 0.41142f, -14.9974}, {0.25421f, 0.12359f, 0.32771f, -14.5068},
        {0.29988f, 0.37140f, 0.59616f, -14.3634}, {0.18523f, 0.56283f, 0.75079f, -14.3627},
        {0.40094f, 0.45338f, 0.80397f, -13.8961}, {0.36590f, 0.58139f, 0.73536f, -13.7605},
        {0.37698f, 0.15176f, 0.21926f, -11.0147}, {0.15070f, 0.05143f, 0.10189f, -10.9444},
        {0.41755f, 0.02924f, 0.17287f, -10.4560}, {0.04327f, 0.63320f, 0.80290f, -9.8764},
        {0.17883f, 0.20871f, 0.59911f, -9.4886},  {0.00716f, 0.30835f, 0.65379f, -9.4331},
        {0.08257f, 0.16698f, 0.98757f, -9.4044},  {0.04757f, 0.55298f, 0.46369f, -9.1140},
        {0.17626f, 0.04588f, 0.90944f, -9.0681},  {0.45674f, 0.20576f, 0.06815f, -9.0033},
        {0.52228f, 0.83328f, 0.57171f, -8.9598},  {0.46993f, 0.70676f, 0.24172f, -8.8348},
        {0.13601f, 0.61477f, 0.10380f, -7.9666},  {0.35712f, 0.04122f, 0.50704f, -7.9196}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fou);
    Fixture(c.fou);
    Put("x.inp", std::string(c.head) + "FOUR FCAL\nFILE FOU " + c.fou + "\nSCAN 16\n");
    Map_Steps("x");
    fourier::Search_Map_Peaks();
    const fourier::Fourier_State& s = fourier::State();
    ASSERT_FALSE(s.Fourier_Error);
    ASSERT_EQ(s.Npeaks_Found, 16);
    const double tol = 5e-5 * std::fabs(c.extrema[0].rho) + 2e-4;
    std::vector<bool> listed(c.extrema.size(), false);
    for (int p = 0; p < s.Npeaks_Found; ++p) {
      const std::array<float, 3> x = {s.PEAKS(0, p), s.PEAKS(1, p), s.PEAKS(2, p)};
      std::size_t e = 0;
      while (e < c.extrema.size() && Distance_To_Images(s, x, {c.extrema[e].x, c.extrema[e].y, c.extrema[e].z}) > 0.002) ++e;
      ASSERT_LT(e, c.extrema.size()) << "peak " << p + 1 << " at " << x[0] << " " << x[1] << " " << x[2] << " ("
                                     << s.PEAKS(4, p) << ") is no extremum of the synthesis";
      EXPECT_NEAR(s.PEAKS(4, p), c.extrema[e].rho, tol) << "peak " << p + 1;
      listed[e] = true;
    }
    for (int e = 0; e < c.must; ++e) EXPECT_TRUE(listed[static_cast<std::size_t>(e)]) << c.extrema[static_cast<std::size_t>(e)].rho;
  }
}

// A centrosymmetric structure with an anomalous scatterer: F = A + iB with B the f'' part,
// the phases off 0 and 180 degrees, as the refinement writes them. The map is the real
// part of the series over every index (F(-h) = F(h) with the centre at the origin), summed
// here directly: its peaks are on the atoms (the f'' part once moved Fe 0.07 A off its
// site) with the heights of that sum, and every peak listed is an extremum of it.
TEST_F(Fourier, CentrosymmetricMapOfAnomalousScatterersIsTheRealSeries) {
  struct Site {
    std::array<double, 3> x;
    double f, f2, b;
  };
  const std::vector<Site> sites = {{{0.12, 0.21, 0.33}, 26.0, 3.2, 4.0}, {{0.35, 0.05, 0.15}, 8.0, 0.0, 4.5}};
  const double a = 5.1, b = 6.2, c = 7.3, beta = 101.5 * M_PI / 180.0;
  // Reciprocal metric of the monoclinic cell (b unique).
  const double sb = std::sin(beta), cb = std::cos(beta);
  const double gr[3][3] = {{1 / (a * a * sb * sb), 0, -cb / (a * c * sb * sb)},
                           {0, 1 / (b * b), 0},
                           {-cb / (a * c * sb * sb), 0, 1 / (c * c * sb * sb)}};
  const double volume = a * b * c * sb;
  struct Term {
    std::array<int, 3> h;
    double re, im;
  };
  std::vector<Term> terms;
  std::ostringstream fou;
  fou << "! a P -1 structure with Fe, f'' 3.2\n  fe_p1\n";
  for (int h = -11; h <= 11; ++h)
    for (int k = -13; k <= 13; ++k)
      for (int l = 0; l <= 15; ++l) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;   // one of h and -h, no 000
        const int hv[3] = {h, k, l};
        double q = 0.0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q += hv[i] * gr[i][j] * hv[j];
        const double s2 = q / 4.0;
        if (s2 > 1.0) continue;
        double re = 0.0, im = 0.0;
        for (const Site& t : sites) {
          const double arg = 2 * M_PI * (h * t.x[0] + k * t.x[1] + l * t.x[2]);
          const double w = 2.0 * std::cos(arg) * std::exp(-t.b * s2);   // x and -x
          re += t.f * w;
          im += t.f2 * w;
        }
        terms.push_back({{h, k, l}, re, im});
        const double mod = std::hypot(re, im);
        char line[80];
        std::snprintf(line, sizeof line, "%4d%4d%4d %12.5f %12.5f %10.4f\n", h, k, l, mod, mod,
                      std::atan2(im, re) * 180.0 / M_PI);
        fou << line;
      }
  Put("fe.fou", fou.str());
  // The file's rounding: the sum is made of the amplitudes and phases as written.
  std::vector<Term> written;
  {
    std::istringstream in(fou.str());
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    for (Term t; std::getline(in, line);) {
      std::istringstream w(line);
      double fo, fc, ph;
      w >> t.h[0] >> t.h[1] >> t.h[2] >> fo >> fc >> ph;
      t.re = fc * std::cos(ph * M_PI / 180.0);
      t.im = fc * std::sin(ph * M_PI / 180.0);
      written.push_back(t);
    }
  }
  auto rho = [&](const std::array<double, 3>& x) {
    double sum = 0.0;
    for (const Term& t : written) sum += 2.0 * t.re * std::cos(2 * M_PI * (t.h[0] * x[0] + t.h[1] * x[1] + t.h[2] * x[2]));
    return sum / volume;
  };
  Put("fe.inp", "CELL 5.1 6.2 7.3 90 101.5 90\nSPGR P -1\nFOUR FCAL\nFILE FOU fe.fou\nGRID 48 60 72\nSCAN 10\n");
  Map_Steps("fe");
  fourier::Search_Map_Peaks();
  const fourier::Fourier_State& s = fourier::State();
  ASSERT_FALSE(s.Fourier_Error);
  ASSERT_GE(s.Npeaks_Found, 2);
  const double top = rho(sites[0].x);
  for (std::size_t t = 0; t < sites.size(); ++t) {
    const std::array<float, 3> x = {s.PEAKS(0, t), s.PEAKS(1, t), s.PEAKS(2, t)};
    const std::array<float, 3> site = {static_cast<float>(sites[t].x[0]), static_cast<float>(sites[t].x[1]),
                                       static_cast<float>(sites[t].x[2])};
    EXPECT_LE(Distance_To_Images(s, x, site), 0.005) << "atom " << t + 1;
  }
  for (int p = 0; p < s.Npeaks_Found; ++p) {
    const std::array<double, 3> x = {s.PEAKS(0, p), s.PEAKS(1, p), s.PEAKS(2, p)};
    SCOPED_TRACE("peak " + std::to_string(p + 1) + " at " + std::to_string(x[0]) + " " + std::to_string(x[1]) + " " +
                 std::to_string(x[2]));
    EXPECT_NEAR(s.PEAKS(4, p), rho(x), 2e-4 * top);
    // The slope along each axis per angstrom, against that of a point 0.002 A off the top.
    const double lengths[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      std::array<double, 3> up = x, down = x;
      const double step = 1e-4;
      up[static_cast<std::size_t>(i)] += step;
      down[static_cast<std::size_t>(i)] -= step;
      EXPECT_LE(std::fabs(rho(up) - rho(down)) / (2 * step * lengths[i]), 1e-2 * top) << "axis " << i;
    }
  }
}

// A density of a few cosines on a grid of 12 (no power of two: imported, not synthesised)
// has one maximum and one minimum, between the grid points: both found where the cosines
// put them, with their values.
TEST_F(Fourier, PeaksOfAnImportedDensityBetweenTheGridPoints) {
  std::string vals;
  char buf[16];
  int column = 0;
  for (int k = 0; k < 12; ++k)
    for (int j = 0; j < 12; ++j)
      for (int i = 0; i < 12; ++i) {
        const double pi2 = 2.0 * 3.14159265358979;
        const double v = 5.0 * std::cos(pi2 * (i / 12.0 - 0.3)) + 3.0 * std::cos(pi2 * (j / 12.0 - 0.2)) +
                         2.0 * std::cos(pi2 * (k / 12.0 - 0.1));
        std::snprintf(buf, sizeof buf, "%10.6f", v);   // 8 fields of 10 a line
        vals += buf;
        if (++column % 8 == 0) vals += "\n";
      }
  Put("cos.den", "cosines\n  12  12  12\n 0.000 1.000  1.000 0.000 0.000\n 0.000 1.000  0.000 1.000 0.000\n"
                 " 0.000 1.000  0.000 0.000 1.000\nvalues\n" + vals);
  Put("c.inp", "CELL 6 7 8 90 90 90\nSPGR P 1\nFOUR FOBS MEM cos.den\nSCAN 5\n");
  Mem_Steps("c");
  const fourier::Fourier_State& s = fourier::State();
  ASSERT_EQ(s.Grid_N, (std::array<int, 3>{12, 12, 12}));
  fourier::Search_Map_Peaks();
  ASSERT_EQ(s.Npeaks_Found, 2);
  const double want[2][4] = {{0.3, 0.2, 0.1, 10.0}, {0.8, 0.7, 0.6, -10.0}};
  for (int p = 0; p < 2; ++p) {
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(s.PEAKS(a, p), want[p][a], 2e-5) << p << " " << a;
    EXPECT_NEAR(s.PEAKS(4, p), want[p][3], 2e-4) << p;
  }
  fourier::Close_Fourier_Files();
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
  Put("text.fou", "Lorem ipsum\ndolor sit\namet, consectetur\nadipiscing elit\nsed do\n");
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
      {ok + "FILE FOU empty.fou\n", "No reflections read from the Reflections File empty.fou"},
      {ok + "FILE FOU text.fou\n",
       "In the Reflections File... text.fou: line 4 is the fourth line before the reflections that holds no reflection"},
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

// A reflection file whose F are all 0.0000 (or whose reflections are all outside the limits)
// gives no map: the run says why and ends in error, as a program with status 1 and the reason
// on standard error. Fobs equal to Fcalc everywhere is a true zero difference: said, not an
// error.
TEST_F(Fourier, EmptyMapEndsTheRunWithItsReason) {
  Fixture("zero_f.fou");
  Fixture("rutile.fou");
  struct Case {
    const char* lines;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"FOUR FOBS\nFILE FOU zero_f.fou\n", 1, "Every Fobs of the 10 reflections in zero_f.fou is zero: the map would be empty"},
      {"FOUR FCAL\nFILE FOU zero_f.fou\nSCAN 5\nFILE BIN\n", 1, "Every Fcalc of the 10 reflections"},
      {"FOUR PATT FOSQ\nFILE FOU zero_f.fou\n", 1, "Every Fobs of the 10"},
      {"FOUR PATT FCSQ\nFILE FOU zero_f.fou\n", 1, "Every Fcalc of the 10"},
      {"FOUR DIFF\nFILE FOU zero_f.fou\n", 1, "Every Fobs and Fcalc of the 10"},
      {"FOUR FOBS\nFILE FOU zero_f.fou\nF000 80\n", 1, "Every Fobs of the 10"},
      {"FOUR USER\nFORM h k l fo fc ph a b\nFILE FOU zero_f.fou\n", 1, "Every A and B of the 10"},
      {"FOUR FCAL\nFILE FOU rutile.fou\nREFL SMAX 0.05\n", 1,
       "No reflection of the 45 read is within the sin(theta)/lambda limits and the sigma cut"},
      // rutile.fou holds Fobs = Fcalc: a difference map of zero is the right answer.
      {"FOUR DIFF\nFILE FOU rutile.fou\n", 0,
       "Fobs equals Fcalc for every reflection used: the difference map is zero everywhere"},
  };
  osys::Run_Options o;
  o.working_directory = dir_.string();
  o.stdout_file = (dir_ / "screen.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    fs::remove("z.bin");
    Put("z.inp", std::string(kRutile) + c.lines);
    // standard error into errors.txt: the program is the shell's first argument
    EXPECT_EQ(osys::Run({"/bin/sh", "-c", "exec \"$0\" z 2>errors.txt", FOURIER_PATH}, o).exit_status, c.status);
    const std::string out = Slurp("z.fout");
    const std::string said = (c.status ? " => Message Error: " : " => ") + std::string(c.message);
    EXPECT_NE(out.find(said), std::string::npos) << out;
    // the screen points to the listing for an error, and shows the note of a run that went on
    const std::string screen = c.status ? " => Message Error: The run failed: see z.fout" : said;
    EXPECT_NE(Slurp("screen.txt").find(screen), std::string::npos) << Slurp("screen.txt");
    if (c.status) {
      EXPECT_NE(out.find("Fourier Program finished in Error"), std::string::npos);
      EXPECT_NE(Slurp("errors.txt").find("fourier: z.inp: " + std::string(c.message)), std::string::npos)
          << Slurp("errors.txt");
      EXPECT_FALSE(fs::exists("z.bin"));
    } else {
      EXPECT_NE(out.find("Fourier Program finished OK"), std::string::npos);
      EXPECT_TRUE(Slurp("errors.txt").empty()) << Slurp("errors.txt");
    }
  }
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
  // The statistics of the map: without F000 the synthesis averages to zero.
  const std::size_t mean = out.find("\n       Average Den: ");
  ASSERT_NE(mean, std::string::npos) << out;
  const std::string line = out.substr(mean + 1, out.find('\n', mean + 1) - mean - 1);
  EXPECT_EQ(line.substr(37, 13), "  Sigma Den: ") << line;
  EXPECT_NEAR(std::stod(line.substr(20, 12)), 0.0, 1e-3) << line;
  EXPECT_EQ(out.find(" Mean Den: "), std::string::npos);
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

// A damaged number on a line of the list (1E, 1,5, -.) was read as another value (1, the 1
// before the comma, 0) with exit 0, and a line of tab-separated columns took other values or
// was refused without its line. Tabs part the columns as blanks do; a damaged word stops the
// run naming the file, the line and the word.
TEST_F(Fourier, ReflectionLinesByTheRuleForNumbers) {
  const std::string head = "header one\n   1   0   0   5.0   0.0   0.0\n";
  Put("t.fou", head + "   0\t1\t0\t4.0\t0.0\t90.0\n   0   0   1   3.0   0.0   10.0\n");
  Put("t.inp", "CELL 10 10 10 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU t.fou\n");
  Map_Steps("t");
  ASSERT_EQ(fourier::State().Refl_List.size(), 3u) << Listing();
  EXPECT_FLOAT_EQ(fourier::State().Refl_List[1].Fobs, 4.0f);
  EXPECT_FLOAT_EQ(fourier::State().Refl_List[1].Phase, 90.0f);
  for (const char* word : {"1E", "1,5", "-.", "1.2.3", "nan", "1e39"}) {
    SCOPED_TRACE(word);
    Put("d.fou", head + "   0   1   0   " + word + "   0.0   90.0\n   0   0   1   3.0   0.0   10.0\n");
    Put("d.inp", "CELL 10 10 10 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU d.fou\n");
    EXPECT_EQ(fourier::Run_Fourier({"d.inp"}), 1);
    const std::string out = Slurp("d.fout");
    EXPECT_NE(out.find(" => Message Error: In the Reflections File d.fou: line 3 ('0   1   0   " + std::string(word) +
                       "   0.0   90.0') holds '" + word + "', which is "),
              std::string::npos)
        << out;
  }
}

// h, k and l are whole numbers: 2.9 was read as 2, and -0.5 as 0, which made the line 0 0 0
// and ended the list without a word, and 20e-1 as 20. Such a line stops the run naming the
// file, the line and the index; indices with a sign, and reals of a whole value (2.0, 20e-1,
// 0.2e1), are whole numbers.
TEST_F(Fourier, IndicesAreWholeNumbers) {
  const std::string head = "header one\n   1   0   0   5.0   0.0   0.0\n";
  Put("w.fou", head + "  +2  -1  -0   4.0   0.0   90.0\n   2.0   20e-1   0.2e1   4.0   0.0   90.0\n"
                      "   0   0   1   3.0   0.0   10.0\n");
  Put("w.inp", "CELL 10 10 10 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU w.fou\n");
  Map_Steps("w");
  ASSERT_EQ(fourier::State().Refl_List.size(), 4u) << Listing();
  EXPECT_EQ(fourier::State().Refl_List[1].H, (std::array<int, 3>{2, -1, 0}));
  EXPECT_EQ(fourier::State().Refl_List[2].H, (std::array<int, 3>{2, 2, 2}));
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"   2.9   1   0   4.0   0.0   90.0", "holds the index h '2.9', which is no whole number"},
      {"   0  -0.5   0   4.0   0.0   90.0", "holds the index k '-0.5', which is no whole number"},
      {"   1   0   2.5e0   4.0   0.0   90.0", "holds the index l '2.5e0', which is no whole number"},
      {"   1   0   3e10   4.0   0.0   90.0", "holds the index l '3e10', which is too large for an integer"},
      {"   1   0   99999999999   4.0   0.0   90.0", "holds the index l '99999999999', which is too large for an integer"},
      // a reflection line holds 15 numbers at most: more are lines run together
      {" 1 0 0 4 0 90 0 1 0 3 0 10 1 1 0 2",
       "holds 16 numbers, where a reflection line holds 15 at most"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Put("d.fou", head + c.line + "\n   0   0   1   3.0   0.0   10.0\n");
    Put("d.inp", "CELL 10 10 10 90 90 90\nSPGR P 1\nFOUR FOBS\nFILE FOU d.fou\n");
    EXPECT_EQ(fourier::Run_Fourier({"d.inp"}), 1);
    const std::string out = Slurp("d.fout");
    EXPECT_NE(out.find(" => Message Error: In the Reflections File d.fou: line 3 ('" +
                       std::string(Trim_Blanks(c.line)) + "') " + c.said),
              std::string::npos)
        << out;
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
  Mem_Steps("h");
  const fourier::Fourier_State& s = fourier::State();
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
  Mem_Steps("o");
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
      // a tab among the fixed columns shifted the values after it
      {"t\n   2   2   2\n 0.000\t0.500  1.000 0.000 0.000\n", "Line 3 of the Maximum Entropy Density file bad.den holds "
                                                             "a tab at column 7, among its fixed columns"},
      {"t\n   2   2   2\n 0.000 1.000  1.000 0.000 0.000\n 0.000 1.000  0.000 1.000 0.000\n"
       " 0.000 1.000  0.000 0.000 1.000\nv\n\t1.000\n", "Line 7 of the Maximum Entropy Density file bad.den holds a tab"},
  };
  for (const Bad& b : bad) {
    Put("bad.den", b.text);
    Put("b.inp", "CELL 4 4 4 90 90 90\nSPGR P -1\nFOUR FOBS MEM bad.den\n");
    EXPECT_EQ(fourier::Run_Fourier({"b"}), 1);
    EXPECT_NE(Slurp("b.fout").find(b.message), std::string::npos) << b.text;
  }
}

}  // namespace
