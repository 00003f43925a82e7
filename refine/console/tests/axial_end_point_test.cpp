// A refinement of the axial-divergence lengths S_L and D_L ends at the least-squares
// minimum. The rutile model with S_L 0.030 and D_L 0.015 below 80 degrees
// (data/axial/rutile_axial_sim.pcr, a calculation with counting noise) is refined with its
// 14 usual parameters and the two lengths from a start with the lengths at 0.020 and 0.025.
// At the end every refined parameter moved alone by its standard deviation, either way,
// raises the weighted sum of squares, and the parabola through the three sums has its lowest
// point within a quarter of a deviation of the end point. (The sum is skewed along the
// lengths, which moves that parabola's vertex by about 0.1 deviations; and it is not smooth
// on a finer scale: where the peak positions and the lengths move, the single-precision
// profile has small steps that make it rough by about one unit.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

// The values in the order of the parameter numbers of the refinement: zero, four background
// coefficients, scale, U, V, W, a, c, x(O), B(Ti), B(O), S_L, D_L.
using Values = std::array<double, 16>;

// The control file of the model at the given values: the refinement of all 16 (refine) or a
// calculation of the pattern and its sums at these values.
std::string Control_File(const Values& v, bool refine) {
  auto f = [](const char* format, auto... a) {
    char b[256];
    std::snprintf(b, sizeof b, format, a...);
    return std::string(b);
  };
  auto c = [refine](const char* codes, const char* zeros) { return std::string(refine ? codes : zeros) + "\n"; };
  std::string t;
  t += "COMM rutile TiO2, Cu Ka1/Ka2 X-ray, axial divergence: the lengths refined\n";
  t += "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n";
  t += "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
  t += "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana\n";
  t += "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   0   0   0\n";
  t += "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR\n";
  t += " 1.540560 1.544390  0.50000   70.000 15.0000  0.0000  0.0000   80.00    0.0000  0.0000\n";
  t += "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0\n";
  t += refine ? " 40" : "  1";
  t += "  0.01  1.00  1.00  1.00  1.00    10.0000   0.020000   130.0000   0.000   0.000\n";
  t += "!\n";
  t += refine ? "  16" : "   0";
  t += "    !Number of refined parameters\n";
  t += "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE\n";
  t += f("%9.6f", v[0]) + (refine ? "  11.0" : "   0.0") + "  0.00000   0.0  0.00000   0.0 0.000000    0.00   0\n";
  t += "!   Background coefficients/codes\n";
  t += f("%12.5f%12.5f%12.5f%12.5f       0.000       0.000\n", v[1], v[2], v[3], v[4]);
  t += c("       21.00       31.00       41.00       51.00        0.00        0.00",
         "        0.00        0.00        0.00        0.00        0.00        0.00");
  t += "!-------------------------------------------------------------------------------\n";
  t += "TiO2 rutile\n";
  t += "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n";
  t += "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        159.764   0   7   0\n";
  t += "!\n";
  t += "P 42/m n m                <--Space group symbol\n";
  t += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
  t += f("Ti     Ti     0.00000  0.00000  0.00000%9.6f   0.12500   0   0   0    0\n", v[12]);
  t += c("                 0.00     0.00     0.00   131.00      0.00",
         "                 0.00     0.00     0.00     0.00      0.00");
  t += f("O      O    %9.6f%9.6f  0.00000%9.6f   0.25000   0   0   0    0\n", v[11], v[11], v[13]);
  t += c("               121.00   121.00     0.00   141.00      0.00",
         "                 0.00     0.00     0.00     0.00      0.00");
  t += "!-------> Profile Parameters for Pattern #  1\n";
  t += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
  t += f("%12.8f    0.00000   0.00000   0.00000   0.00000   0.00000       0\n", v[5]);
  t += c("    61.00000     0.000     0.000     0.000     0.000     0.000",
         "     0.00000     0.000     0.000     0.000     0.000     0.000");
  t += "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model\n";
  t += f("%11.7f%11.7f%11.7f   0.012000   0.000000   0.000000   0.000000    0\n", v[6], v[7], v[8]);
  t += c("     71.000     81.000     91.000      0.000      0.000      0.000      0.000",
         "      0.000      0.000      0.000      0.000      0.000      0.000      0.000");
  t += "!     a          b         c        alpha      beta       gamma      #Cell Info\n";
  t += f("%11.7f%11.7f%11.7f  90.000000  90.000000  90.000000\n", v[9], v[9], v[10]);
  t += c("  101.00000  101.00000  111.00000    0.00000    0.00000    0.00000",
         "    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000");
  t += "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n";
  t += f("  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000%9.6f%9.6f\n", v[14], v[15]);
  t += c("     0.00     0.00     0.00     0.00     0.00     0.00   151.00   161.00",
         "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00");
  return t;
}

// The weighted sum of squares of a run from its .prf (the observed counts, then the
// calculated ones, with the weights 1/y of the counts).
double Sum_Of_Squares(const fs::path& prf) {
  std::istringstream in(Slurp(prf));
  std::string line;
  for (int i = 0; i < 3; ++i) std::getline(in, line);
  std::getline(in, line);
  std::istringstream head(line);
  int pattern = 0, n = 0;
  head >> pattern >> n;
  std::getline(in, line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  if (n <= 0 || v.size() < 2 * static_cast<std::size_t>(n)) return -1.0;
  double s = 0.0;
  for (int i = 0; i < n; ++i)
    if (v[i] > 0) s += (v[i] - v[n + i]) * (v[i] - v[n + i]) / v[i];
  return s;
}

TEST(Axial_End_Point, LengthsRefinedEndAtTheMinimum) {
  const fs::path dir = fs::temp_directory_path() / ("rivano_axial_end_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(RVS_TEST_DATA) / "axial" / "rutile_axial_sim.pcr", dir / "rutile_axial_sim.pcr");
  ASSERT_EQ(Wait(Start(dir, {"rutile_axial_sim"})), 0) << Slurp(dir / "console.txt");
  fs::copy_file(dir / "rutile_axial_sim.sim", dir / "axial.dat");

  const Values start = {0.010, 150, -40, 60, 0, 0.0125, 0.012, -0.008, 0.0045, 4.5940, 2.9589, 0.3048, 0.42, 0.55,
                        0.020, 0.025};
  std::ofstream(dir / "axial.pcr", std::ios::binary) << Control_File(start, true);
  ASSERT_EQ(Wait(Start(dir, {"axial"})), 0) << Slurp(dir / "console.txt");
  const std::string console = Slurp(dir / "console.txt");
  EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  EXPECT_EQ(console.find("=> WARNING: "), std::string::npos) << console;
  const std::vector<Refined> got = Refined_Parameters(Slurp(dir / "axial.out"));
  ASSERT_EQ(got.size(), 16u);
  Values end{};
  for (std::size_t k = 0; k < 16; ++k) end[k] = got[k].value;

  // The sums at the end and at the 32 moved points, side by side in folders of their own.
  std::vector<fs::path> dirs;
  std::vector<pid_t> pids;
  auto calculate = [&](const Values& v) {
    const fs::path d = dir / ("at_" + std::to_string(dirs.size()));
    fs::create_directories(d);
    fs::copy_file(dir / "axial.dat", d / "axial.dat");
    std::ofstream(d / "axial.pcr", std::ios::binary) << Control_File(v, false);
    dirs.push_back(d);
    pids.push_back(Start(d, {"axial"}));
  };
  calculate(end);
  for (std::size_t k = 0; k < 16; ++k)
    for (const double f : {-1.0, 1.0}) {
      Values v = end;
      v[k] += f * got[k].sigma;
      calculate(v);
    }
  std::vector<double> sums;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    ASSERT_EQ(Wait(pids[i]), 0) << Slurp(dirs[i] / "console.txt");
    sums.push_back(Sum_Of_Squares(dirs[i] / "axial.prf"));
    ASSERT_GT(sums.back(), 0.0) << dirs[i];
  }
  const double s0 = sums[0];
  for (std::size_t k = 0; k < 16; ++k) {
    const double lo = sums[1 + 2 * k] - s0, hi = sums[2 + 2 * k] - s0;
    SCOPED_TRACE("parameter " + std::to_string(k + 1) + ": " + std::to_string(got[k].value) + " +/- " +
                 std::to_string(got[k].sigma));
    EXPECT_GT(lo, 0.0);
    EXPECT_GT(hi, 0.0);
    // vertex of the parabola through (-1, lo), (0, 0), (1, hi), in deviations
    const double vertex = 0.5 * (lo - hi) / (lo + hi);
    EXPECT_LT(std::abs(vertex), 0.25) << lo << " " << hi;
  }
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
